/* The smoke kernel's and the smoke solver's fills of the slots lower modules keep for them. */
#include "QKE_smoke.h"

#include "HOOK_registry.h"
#include "MOD_simulation_hooks.h"
#include "QKE_ptcache.h"
#include "RNA_physics_services.h"
#include "smoke_API.h"

void QKE_physics_smoke_hooks_install(void)
{
  HOOK_SET(QKE_smoke_solver_hooks, domain_release, smokeModifier_domain_release);
  HOOK_SET(QKE_smoke_cache_hooks, solver_arrays,
           [](FLUID_3D *fluid, float *g[10], unsigned char **obstacles) {
             smoke_solver_arrays(fluid, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7],
                                 &g[8], &g[9], obstacles);
           });
  HOOK_SET(QKE_smoke_cache_hooks, upres_arrays, [](WTURBULENCE *wt, float *g[5]) {
    smoke_upres_arrays(wt, &g[0], &g[1], &g[2], &g[3], &g[4]);
  });
  HOOK_SET(QKE_ptcache_reset_hooks, smoke_clear, [](void *smd) {
    smokeModifier_clear_simulation(static_cast<SmokeModifierData *>(smd));
  });
  HOOK_SET(QKE_ptcache_reset_hooks, smoke_drop_turbulence, [](void *smd) {
    smokeModifier_drop_turbulence(static_cast<SmokeModifierData *>(smd));
  });
  HOOK_SET(MOD_simulation_hooks, smoke_copy_settings, smokeModifier_copy_settings);
  HOOK_SET(MOD_simulation_hooks, smoke_release, smokeModifier_release);
  HOOK_SET(MOD_simulation_hooks, smoke_step_frame, smokeModifier_step_frame);
  HOOK_SET(RNA_physics_hooks, smoke_restart, smokeModifier_clear_simulation);
}
