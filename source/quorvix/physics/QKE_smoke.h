/* The settings records of a smoke modifier: a domain, a flow or a collider, by the modifier's
 * type. Main thread only. */
#pragma once

struct SmokeDomainSettings;
struct SmokeModifierData;

/* Frees the domain (with its caches and effector weights), flow and collision settings of smd
 * and clears the pointers; a flow's particle system is only unlinked. Null: nothing. */
void QKE_smoke_modifier_free_settings(SmokeModifierData *smd);
/* Creates the settings of smd's type with their defaults: a domain for bit 0x1 (tag
 * "SmokeDomain", two disk caches of step 1), else a flow for bit 0x2 ("SmokeFlow"), else a
 * collider for bit 0x4 ("SmokeColl"); a record of that kind already there is freed first. */
void QKE_smoke_modifier_create_settings(SmokeModifierData *smd);

struct DerivedMesh;
struct Object;
struct Scene;

/* The smoke modifier kernel: the role records and the frame step of domains, flows and
 * colliders. Main thread (or a bake's worker), one object at a time. */

/* The record of smd's role with its defaults (a domain, else a flow, else a collider). */
void smokeModifier_make_settings(SmokeModifierData *smd);
/* Type, time and the user settings of source onto target (fresh records of its role). */
void smokeModifier_copy_settings(SmokeModifierData *source, SmokeModifierData *target);
/* Frees every record with its simulation; null does nothing. */
void smokeModifier_release(SmokeModifierData *smd);
/* Discards the simulation and keeps the settings: a domain loses its solver, turbulence and
 * shadow (both caches become outdated, time -1); a collider its samples. Null: nothing. */
void smokeModifier_clear_simulation(SmokeModifierData *smd);
/* Deletes only the domain's turbulence. Null: nothing. */
void smokeModifier_drop_turbulence(SmokeModifierData *smd);
/* Prepares the role for the scene's frame; 0 when a domain's box is flat or its grids cannot
 * be had (the domain stays idle), else 1. */
int smokeModifier_init(SmokeModifierData *smd, Object *ob, Scene *scene, DerivedMesh *dm);
/* Advances the role to the scene's current frame, through the point caches for a domain. */
void smokeModifier_step_frame(SmokeModifierData *smd, Scene *scene, Object *ob, DerivedMesh *dm);
/* Deletes a domain's solver and turbulence and frees its shadow. */
void smokeModifier_domain_release(SmokeDomainSettings *sds);

/* Fills the smoke slots of the lower modules and of this one (called by the physics install). */
void QKE_physics_smoke_hooks_install(void);
