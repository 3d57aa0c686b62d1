/* What the physics buttons' operators take from the context, and their shared definition. */
#pragma once

#include "notifier_codes.h"

struct Object;
struct ParticleSystem;
struct PointCache;
struct ID;
struct bContext;
struct wmOperator;
struct wmOperatorType;

/* The "object" context pointer, or null. */
Object *physics_context_object(bContext *C);
/* The "particle_system" context pointer, or null; its owning object into r_ob (may be null). */
ParticleSystem *physics_context_system(bContext *C, Object **r_ob);
/* The "point_cache" context pointer, or null; its owner data block into r_owner (may be null). */
PointCache *physics_context_point_cache(bContext *C, ID **r_owner);

/* Flags register and undo; description null takes the window manager's default. */
void physics_operator_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                             const char *description, int (*exec)(bContext *, wmOperator *),
                             bool (*poll)(bContext *));
