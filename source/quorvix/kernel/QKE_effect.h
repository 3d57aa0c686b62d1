/* Effector weights and the legacy object records of old documents: the effects (wave, build
 * and the old particle effect) and the hooks, action strips, constraint channels and
 * object-level fluid settings that the current model replaced.
 *
 * Main thread only; every function accepts null and then does nothing (or returns null). */
#pragma once

struct BulletSoftBody;
struct Effect;
struct EffectorWeights;
struct Group;
struct ListBase;
struct Object;
struct PartDeflect;
struct PartEff;

/* New weights (tag "EffectorWeights") limited to group (may be null), every field weight and the
 * global gravity 1.0; the caller owns them (MEM_free_block). Null on no memory. */
EffectorWeights *QKE_effector_weights_create(Group *group);

/* New force-field and collision settings (tag "PartDeflect") of the field type (0 for none)
 * with their defaults; the generator seed comes from the clock. Null on no memory. */
PartDeflect *QKE_partdeflect_create(int type);
/* A copy of the settings with its own user of their texture and no generator yet. Null for null
 * or on no memory. */
PartDeflect *QKE_partdeflect_duplicate(const PartDeflect *pd);
/* Drops the settings' texture user and frees their generator and the record. Null: nothing. */
void QKE_partdeflect_free(PartDeflect *pd);
/* New game-engine soft-body settings (tag "bulletsoftbody") with their defaults, for an
 * object's bsoft. Null on no memory. */
BulletSoftBody *QKE_bulletsoftbody_new(void);

/* The first effect of ob's legacy effect list that is an old particle effect, or null. */
PartEff *QKE_object_first_particle_effect(Object *ob);
/* Unlinks and frees every effect of the list (a particle effect with its computed keys); the
 * list ends empty. Group users are left alone: version patching frees effects before library
 * linking, while their group is still a stored address. */
void QKE_object_free_effects(ListBase *effects);
/* Frees the legacy records an object can still hold after reading an old document: effects,
 * hooks (with their index arrays), action strips (with their modifiers), constraint channels
 * and the object-level fluid settings; strips drop their action's user, channels their
 * curves'. Part of the object free (library linking has resolved those pointers). */
void QKE_object_release_legacy_data(Object *ob);
