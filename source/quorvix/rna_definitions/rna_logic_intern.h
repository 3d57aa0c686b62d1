/* Run-time helpers shared by the sensor and actuator definitions. */
#pragma once

#include "RNA_types.h"

struct Object;
struct bContext;

/* The object whose brick ptr is, or else the context's active object; null without either. */
Object *rna_logic_brick_object(bContext *C, PointerRNA *ptr);
/* Empties both names unless the armature owning ptr has a pose channel named posechannel, and
 * the constraint name unless that channel has a constraint of that name. Both hold 32 bytes. */
void rna_logic_armature_names_check(PointerRNA *ptr, char *posechannel, char *constraint);
