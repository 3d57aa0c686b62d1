/* Shared by the object, lamp and camera files of the kernel only. */
#pragma once

#include "id_types.h"

struct Main;
struct ModifierData;

/* Modifier type indices the object code tests for. */
#define QKE_MODIFIER_HOOK 9
#define QKE_MODIFIER_SOFTBODY 10
#define QKE_MODIFIER_PARTICLE_SYSTEM 19
#define QKE_MODIFIER_PARTICLE_INSTANCE 20
#define QKE_MODIFIER_CLOTH 22
#define QKE_MODIFIER_COLLISION 23

/* The current main database, or null. */
Main *qke_object_main(void);
/* A library block becomes local: no library, flags 0, a unique name in its list. */
void qke_id_become_local(ID *id);
/* The modifier's type index; -1 without the geometry kernel. */
int qke_modifier_type(const ModifierData *md);
/* A new modifier of md's type with md's settings; null without the geometry kernel. */
ModifierData *qke_modifier_duplicate(const ModifierData *md);
