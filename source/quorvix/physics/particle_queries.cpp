/* Small shared queries and upkeep of particle systems and settings: dupli weights, making
 * settings local, edit state, gravity, the lattice deformer, freeing paths and draw data. */
#include <cstring>

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_lattice.h"
#include "QKE_main.h"
#include "QKE_particle.h"
#include "QKE_particle_edit.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"

#include "group_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

// Slots start out null and stay so until a handler is registered through the table below, so test
// a slot before calling it, as QKE_particle_free_draw_data does.
QKE_ParticleDrawHooks QKE_particle_draw_hooks = {};
HOOK_TABLE_BEGIN(QKE_ParticleDrawHooks, QKE_particle_draw_hooks)
  HOOK_SLOT(draw_data_release)
  HOOK_SLOT(draw_data_outdate)
HOOK_TABLE_END(QKE_particle_draw_hooks)

static bool group_has_object(const Group *group, const Object *ob)
{
  for (const GroupObject *go = static_cast<const GroupObject *>(group->gobject.first); go;
       go = go->next) {
    if (go->ob == ob) {
      return true;
    }
  }
  return false;
}

// Brings the weight list in line with the dupli group. With a group of A, B, C and weights for B
// and D, D is freed, B keeps its count, and A and C are appended with a count of 1, giving B, A,
// C.
ParticleDupliWeight *QKE_particle_dupli_weights_sync(ParticleSettings *part)
{
  if (!part) {
    return nullptr;
  }
  // Counts do not survive a switch to another draw type or an empty group: the whole list goes,
  // and later weights start again at 1.
  if (part->ren_as != PART_DRAW_GR || !part->dup_group || !part->dup_group->gobject.first) {
    QVI_list_free_links(&part->dupliweights);
    return nullptr;
  }
  ParticleDupliWeight *dw = static_cast<ParticleDupliWeight *>(part->dupliweights.first);
  while (dw) {
    // Read before the unlink, which frees dw.
    ParticleDupliWeight *next = dw->next;
    if (!group_has_object(part->dup_group, dw->ob)) {
      QVI_list_unlink_free(&part->dupliweights, dw);
    }
    dw = next;
  }
  // An object listed twice in the group still gets one weight, because the second pass finds the
  // entry just appended. If an allocation fails, that object goes without a weight until the next
  // sync.
  for (GroupObject *go = static_cast<GroupObject *>(part->dup_group->gobject.first); go;
       go = go->next) {
    bool found = false;
    for (dw = static_cast<ParticleDupliWeight *>(part->dupliweights.first); dw; dw = dw->next) {
      found = found || dw->ob == go->ob;
    }
    if (found) {
      continue;
    }
    dw = MEM_calloc_struct<ParticleDupliWeight>("ParticleDupliWeight");
    if (!dw) {
      continue;
    }
    dw->ob = go->ob;
    dw->count = 1;
    QVI_list_push_back(&part->dupliweights, dw);
  }
  for (dw = static_cast<ParticleDupliWeight *>(part->dupliweights.first); dw; dw = dw->next) {
    if (dw->flag & PART_DUPLIW_CURRENT) {
      return dw;
    }
  }
  if (ParticleDupliWeight *first = static_cast<ParticleDupliWeight *>(part->dupliweights.first)) {
    first->flag |= PART_DUPLIW_CURRENT;
  }
  return nullptr;
}

static void particlesettings_become_local(ParticleSettings *part)
{
  part->id.lib = nullptr;
  part->id.flag = 0;
  QKE_id_assign_unique_name(nullptr, &part->id, nullptr);
}

// Settings with one user, or with local users only, are turned local in place. When linked objects
// use them too, the local systems move to a duplicate and the linked ones keep the original.
void QKE_particlesettings_make_local(ParticleSettings *part)
{
  if (!part || !part->id.lib) {
    return;
  }
  if (part->id.us == 1) {
    particlesettings_become_local(part);
    return;
  }
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  bool local_user = false, library_user = false;
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (psys->part == part) {
        (ob->id.lib ? library_user : local_user) = true;
      }
    }
  }
  // No object of this file uses the settings, so they stay linked.
  if (!local_user) {
    return;
  }
  if (!library_user) {
    particlesettings_become_local(part);
    return;
  }
  ParticleSettings *copy = QKE_particlesettings_duplicate(part);
  if (!copy) {
    return;
  }
  // Counting starts from zero because the loop adds one user for each system it moves. With 5
  // users, 2 of them local systems, the copy ends at 2 and the original at 3.
  copy->id.us = 0;
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->id.lib) {
      continue;
    }
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (psys->part == part) {
        psys->part = copy;
        copy->id.us++;
        part->id.us--;
      }
    }
  }
}

// Holds only for the current system of the active object, and only while that object is in
// particle edit mode.
int QKE_particle_in_edit_mode(Scene *scene, ParticleSystem *psys)
{
  if (!scene || !psys || !scene->basact) {
    return 0;
  }
  Object *ob = scene->basact->object;
  if (!ob || !(ob->mode & OB_MODE_PARTICLE_EDIT) || QKE_particlesystem_current(ob) != psys) {
    return 0;
  }
  // Edit data hangs either on the system itself or on its point cache. While renderdata is set by
  // QKE_particle_render_set, the answer is 0 even if edit data exists.
  const bool edit = psys->edit || (psys->pointcache && psys->pointcache->edit);
  return edit && !psys->renderdata ? 1 : 0;
}

static int edit_is_edited(const PTCacheEdit *edit)
{
  return edit && edit->edited ? 1 : 0;
}

// Hair records its edits on the system, by flag or edit data; the other types record them on the
// point cache.
int QKE_particle_hair_edited(ParticleSystem *psys)
{
  if (!psys) {
    return 0;
  }
  if (psys->part && psys->part->type == PART_HAIR) {
    return (psys->flag & PSYS_EDITED) || edit_is_edited(psys->edit) ? 1 : 0;
  }
  return psys->pointcache && edit_is_edited(psys->pointcache->edit) ? 1 : 0;
}

// Both the scene switch and a nonzero gravity weight are needed; a negative weight counts as using
// gravity.
int QKE_particle_uses_gravity(Scene *scene, ParticleSystem *psys)
{
  const ParticleSettings *part = psys ? psys->part : nullptr;
  return scene && (scene->physics_settings.flag & PHYS_GLOBAL_GRAVITY) && part &&
                 part->effector_weights && part->effector_weights->global_gravity != 0.0f ?
             1 :
             0;
}

Object *QKE_particle_lattice_object(Scene *scene, Object *ob, ParticleSystem *psys)
{
  if (!ob || !psys || QKE_particle_in_edit_mode(scene, psys)) {
    return nullptr;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  if (!psmd) {
    return nullptr;
  }
  // The search starts after the particle modifier, so lattices earlier in the stack are ignored.
  // The first lattice modifier decides: if it is unusable, later ones are not tried.
  for (ModifierData *md = psmd->modifier.next; md; md = md->next) {
    if (md->type == MODIFIER_TYPE_LATTICE) {
      Object *lattice = reinterpret_cast<LatticeModifierData *>(md)->object;
      /* A modifier pointing at anything but a lattice with its data deforms nothing. */
      if (!lattice || lattice->type != OB_LATTICE || !lattice->data) {
        return nullptr;
      }
      QKE_lattice_deform_prepare(lattice, ob);
      return lattice;
    }
  }
  return nullptr;
}

// Each output may be null and is then skipped; key itself must be valid.
void QKE_particle_key_from(const ParticleKey *key, float loc[3], float vel[3], float rot[4],
                           float *time)
{
  if (loc) {
    memcpy(loc, key->co, sizeof(key->co));
  }
  if (vel) {
    memcpy(vel, key->vel, sizeof(key->vel));
  }
  if (rot) {
    memcpy(rot, key->rot, sizeof(key->rot));
  }
  if (time) {
    *time = key->time;
  }
}

/* A path array and the key buffers its entries point into. */
static void path_arrays_free(ParticleCacheKey ***paths, ListBase *buffers)
{
  if (*paths) {
    MEM_free_block(*paths);
    *paths = nullptr;
  }
  // The links hold the pointers to the key buffers, so the buffers must go before the links do.
  for (LinkData *ld = static_cast<LinkData *>(buffers->first); ld; ld = ld->next) {
    if (ld->data) {
      MEM_free_block(ld->data);
    }
  }
  QVI_list_free_links(buffers);
}

// Pointer, list and count are all reset, so a second call finds nothing to free.
void QKE_particle_free_child_path_cache(ParticleSystem *psys)
{
  if (!psys) {
    return;
  }
  path_arrays_free(&psys->childcache, &psys->childcachebufs);
  psys->totchildcache = 0;
}

// Either argument may be null. Child paths are dropped along with the parent paths, so a caller
// that wants to keep them must move them out first, as QKE_particle_render_set does.
void QKE_particle_free_path_cache(ParticleSystem *psys, PTCacheEdit *edit)
{
  if (edit) {
    QKE_particle_edit_paths_free(edit);
  }
  if (!psys) {
    return;
  }
  path_arrays_free(&psys->pathcache, &psys->pathcachebufs);
  psys->totcached = 0;
  QKE_particle_free_child_path_cache(psys);
}

void QKE_particle_free_draw_data(ParticleSystem *psys)
{
  // Without a registered hook the draw data is left as it is.
  if (psys && psys->pdd && QKE_particle_draw_hooks.draw_data_release) {
    QKE_particle_draw_hooks.draw_data_release(psys);
  }
}
