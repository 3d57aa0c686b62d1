/* The smoke solver's fill of the slot the renderer keeps for it. */
#include "creator_intern.h"

#include "HOOK_registry.h"
#include "RE_texture_caches.h"
#include "smoke_API.h"

#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"

/* The grids of ob's first smoke domain with a running simulation. */
static int smoke_texture_grids(Object *ob, RE_SmokeGrids *out)
{
  // A smoke modifier that fails the test below does not end the search; a later one in the list
  // can still supply the grids.
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_SMOKE) {
      continue;
    }
    SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
    SmokeDomainSettings *sds = smd->domain;
    if (!(smd->type & MOD_SMOKE_TYPE_DOMAIN) || !sds || !sds->fluid) {
      continue;
    }
    FLUID_3D *fluid = sds->fluid;
    for (int a = 0; a < 3; a++) {
      // Both sizes start as the domain's own, which is right for density as long as no
      // high-resolution grid replaces it.
      out->res[a] = out->density_res[a] = sds->res[a];
    }
    out->density = smoke_solver_density(fluid);
    // Density and density_res must change together, while res goes on describing heat and
    // velocity, which stay on the base grid.
    if ((sds->flags & MOD_SMOKE_HIGHRES) && sds->wt) {
      out->density = smoke_upres_density(sds->wt);
      smoke_upres_resolution(sds->wt, out->density_res);
    }
    out->heat = smoke_solver_heat(fluid);
    out->velocity[0] = smoke_solver_velocity_x(fluid);
    out->velocity[1] = smoke_solver_velocity_y(fluid);
    out->velocity[2] = smoke_solver_velocity_z(fluid);
    return 1;
  }
  // Nothing has been written to out on this path, so the result must be tested before out is read.
  return 0;
}

void creator_smoke_install(void)
{
  HOOK_SET(RE_physics_texture_hooks, smoke_grids, smoke_texture_grids);
}
