/* The particle update callbacks every particle-related definition shares: they ask the
 * particle systems for the right amount of recomputation and queue the particle notifier. */
#include "rna_internal.h"
#include "QKE_particle_system.h"
#include "rna_prototypes_gen.h"
#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_modifier.h"
#include "QVI_listbase.h"

#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

#include <cstdio>

namespace
{

constexpr unsigned int NOTE_PARTICLE = NOTIFY_OBJECT | NDATA_PARTICLE;

/* A system's own pointer carries the request in its recalc field; any other owner passes it
 * along with the data tag. */
void particle_request(PointerRNA *ptr, int recalc)
{
  const bool system = ptr->type == &RNA_ParticleSystem;
  if (system) {
    static_cast<ParticleSystem *>(ptr->data)->recalc = short(recalc);
  }
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, system ? 2 : 2 | recalc);
  }
}

void particle_notify(PointerRNA *ptr)
{
  rna_notifier_add_global(NOTE_PARTICLE, ptr->owner_id);
}

/* The current system of the target's owner object, whose request a target change makes. */
ParticleSystem *target_owner_system(PointerRNA *ptr)
{
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  return ob ? QKE_particlesystem_current(ob) : nullptr;
}

} // namespace

void rna_particle_update_redo(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  particle_request(ptr, PSYS_RECALC_REDO);
  particle_notify(ptr);
}

void rna_particle_update_reset(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  particle_request(ptr, PSYS_RECALC_RESET);
  particle_notify(ptr);
}

void rna_particle_update_children(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  particle_request(ptr, PSYS_RECALC_CHILD);
  particle_notify(ptr);
}

void rna_particle_update_type(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  particle_request(ptr, PSYS_RECALC_RESET | PSYS_RECALC_TYPE);
  particle_notify(ptr);
}

void rna_particle_update_physics(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  particle_request(ptr, PSYS_RECALC_RESET | PSYS_RECALC_PHYS);
  particle_notify(ptr);
}

void rna_particle_update_redo_sort(Main *main, Scene *scene, PointerRNA *ptr)
{
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  rna_particle_update_redo(main, scene, ptr);
}

void rna_particle_update_reset_sort(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  particle_request(ptr, PSYS_RECALC_RESET);
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  particle_notify(ptr);
}

void rna_particle_update_path_timing(Main *main, Scene *scene, PointerRNA *ptr)
{
  ParticleSettings *part = static_cast<ParticleSettings *>(ptr->data);
  const float start = part->sta;
  const float span = part->lifetime + part->end - part->sta;
  if (part->draw & PART_ABS_PATH_TIME) {
    part->path_start = part->path_start * span + start;
    part->path_end = start + span * part->path_end;
  } else if (span != 0.0f) {
    part->path_start = (part->path_start - start) / span;
    part->path_end = (part->path_end - start) / span;
  }
  rna_particle_update_redo(main, scene, ptr);
}

void rna_particle_update_hair_dynamics(Main *main, Scene *scene, PointerRNA *ptr)
{
  ParticleSystem *psys =
      ptr->type == &RNA_ParticleSystem ? static_cast<ParticleSystem *>(ptr->data) : nullptr;
  if (!psys || psys->clmd) {
    particle_notify(ptr);
    return;
  }
  auto *clmd = reinterpret_cast<ClothModifierData *>(QKE_modifier_create(MODIFIER_TYPE_CLOTH));
  if (!clmd || !clmd->sim_parms || !clmd->coll_parms) {
    fprintf(stderr, "particles: no cloth data for the hair of \"%s\"\n", psys->name);
    if (clmd) {
      QKE_modifier_destroy(&clmd->modifier);
    }
    particle_notify(ptr);
    return;
  }
  /* Hair dynamics run on the system's own caches, freed with the system: the cloth data's
   * fresh, empty cache goes. */
  QVI_list_free_links(&clmd->ptcaches);
  clmd->point_cache = psys->pointcache;
  psys->clmd = clmd;
  /* Hair keeps to its rest shape through the pin springs, not a goal, and strands do not
   * collide with each other. */
  clmd->sim_parms->goalspring = 0.0f;
  clmd->sim_parms->flags |= 0x8 | 0x2000;
  clmd->coll_parms->flags &= ~0x4;
  rna_particle_update_redo(main, scene, ptr);
}

void rna_particle_target_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  if (ptr->type == &RNA_ParticleTarget) {
    ParticleTarget *pt = static_cast<ParticleTarget *>(ptr->data);
    Object *owner = reinterpret_cast<Object *>(ptr->owner_id);
    Object *ob = pt->ob && pt->ob != owner ? pt->ob : owner;
    const bool found = ob && QVI_list_link_at(&ob->particlesystem, pt->psys - 1);
    pt->flag = found ? short(pt->flag | PTARGET_VALID) : short(pt->flag & ~PTARGET_VALID);
    if (ParticleSystem *psys = target_owner_system(ptr)) {
      psys->recalc = PSYS_RECALC_RESET;
    }
    if (owner) {
      DAG_tag_id_and_flush(&owner->id, 2);
    }
    if (scene) {
      DAG_sort_scene_bases(scene);
    }
  }
  particle_notify(ptr);
}

void rna_particle_target_update_timing(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->type != &RNA_ParticleTarget) {
    return;
  }
  if (ParticleSystem *psys = target_owner_system(ptr)) {
    psys->recalc = PSYS_RECALC_REDO;
  }
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
  particle_notify(ptr);
}
