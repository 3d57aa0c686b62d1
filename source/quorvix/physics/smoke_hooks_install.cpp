/* The smoke kernel's and the smoke solver's fills of the slots lower modules keep for them. */
#include "QKE_smoke.h"

#include "HOOK_registry.h"
#include "MOD_simulation_hooks.h"
#include "QKE_ptcache.h"
#include "smoke_API.h"

void QKE_physics_smoke_hooks_install(void)
{
  HOOK_SET(MOD_simulation_hooks, smoke_copy_settings, smokeModifier_copy_settings);
  HOOK_SET(MOD_simulation_hooks, smoke_release, smokeModifier_release);
  HOOK_SET(MOD_simulation_hooks, smoke_step_frame, smokeModifier_step_frame);
}
