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

/* The smoke solver's release of a domain's run-time state (its grids, the high-resolution
 * turbulence and the shadow); only that solver makes them. Unset: the domain has none. */
struct QKE_SmokeSolverHooks {
  void (*domain_release)(SmokeDomainSettings *domain);
};
extern QKE_SmokeSolverHooks QKE_smoke_solver_hooks;
