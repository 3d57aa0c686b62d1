/* Particle edit mode's fills of the slots lower modules keep for it. */
#include "ED_physics.h"
#include "particle_edit_intern.h"

#include "HOOK_registry.h"
#include "WM_undo_api.h"

void ED_physics_hooks_install(void)
{
  HOOK_SET(WM_undo_hooks, particle_push, PE_undo_add);
  HOOK_SET(WM_undo_hooks, particle_step,
           [](Scene *scene, int step) { pe_undo_move(scene, step); });
  ED_physics_operators_install();
}
