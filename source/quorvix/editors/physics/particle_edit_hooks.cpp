/* Particle edit mode's fills of the slots lower modules keep for it. */
#include "ED_particle.h"

#include "HOOK_registry.h"
#include "RNA_particle_edit_services.h"

static RNA_ParticleEditOf particle_edit_of_object(Scene *scene, Object *ob)
{
  PTCacheEdit *edit = scene && ob ? PE_edit_current(scene, ob) : nullptr;
  return RNA_ParticleEditOf{edit, edit ? edit->system : nullptr};
}

void ED_physics_hooks_install(void)
{
  HOOK_SET(RNA_particle_edit_hooks, edit_of_object, particle_edit_of_object);
}
