/* The particle update callbacks every particle-related definition shares: they ask the
 * particle systems for the right amount of recomputation and queue the particle notifier. */
#include "rna_internal.h"
#include "rna_services.h"
#include "RNA_access.h"

#include "QKE_depsgraph.h"

#include "notifier_codes.h"
#include "particle_types.h"

#include <cstring>

namespace {

constexpr unsigned int NOTE_PARTICLE = NOTIFY_OBJECT | 0x00190000u;

/* A system's own pointer carries the request in its recalc field; any other owner passes it
 * along with the data tag. */
void particle_request(PointerRNA *ptr, int recalc)
{
  const bool system = ptr->type && strcmp(RNA_struct_identifier_get(ptr->type), "ParticleSystem") == 0;
  if (system) {
    static_cast<ParticleSystem *>(ptr->data)->recalc = short(recalc);
  }
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, system ? 2 : 2 | recalc);
  }
}

}  // namespace

void rna_particle_update_redo(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  particle_request(ptr, 8);
  rna_notifier_add_global(NOTE_PARTICLE, ptr->owner_id);
}

void rna_particle_update_reset(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  particle_request(ptr, 16);
  rna_notifier_add_global(NOTE_PARTICLE, ptr->owner_id);
}

void rna_particle_update_reset_sort(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  particle_request(ptr, 16);
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  rna_notifier_add_global(NOTE_PARTICLE, ptr->owner_id);
}
