/* Particle edit mode's own undo stack: each step a full copy of the points and keys with the
 * hair or cached frames they point into. */
#include "particle_edit_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_ptcache.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cstdio>
#include <cstring>

namespace {

// Only the bytes of the block are copied, so pointers inside the copy still refer to the source's
// sub-blocks until the caller replaces them. Null in gives null out, so absent arrays need no test
// by the callers.
template <typename T> T *dup_or_null(const T *block)
{
  return block ? static_cast<T *>(MEM_duplicate_block(block)) : nullptr;
}

// The key arrays are duplicated too, but the position, velocity, rotation and time pointers inside
// each copied key still aim at whatever the source keys used. pe_undo_step_restore re-aims them
// after it has copied a step back.
PTCacheEditPoint *points_dup(const PTCacheEditPoint *points, int count)
{
  PTCacheEditPoint *copy = dup_or_null(points);
  if (copy) {
    for (int p = 0; p < count; p++) {
      copy[p].keys = dup_or_null(points[p].keys);
    }
  }
  return copy;
}

// count has to match the array as it was made, because the key arrays are reached through it.
// Callers therefore free before they overwrite point_count.
void points_free(PTCacheEditPoint *points, int count)
{
  if (!points) {
    return;
  }
  for (int p = 0; p < count; p++) {
    if (points[p].keys) {
      MEM_free_block(points[p].keys);
    }
  }
  MEM_free_block(points);
}

ParticleData *particles_dup(const ParticleData *particles, int count)
{
  ParticleData *copy = dup_or_null(particles);
  if (copy) {
    for (int p = 0; p < count; p++) {
      copy[p].hair = dup_or_null(particles[p].hair);
    }
  }
  return copy;
}

void particles_free(ParticleData *particles, int count)
{
  if (!particles) {
    return;
  }
  for (int p = 0; p < count; p++) {
    if (particles[p].hair) {
      MEM_free_block(particles[p].hair);
    }
  }
  MEM_free_block(particles);
}

// The list head in to is overwritten without freeing what it held, so pass an empty or already
// freed list. A frame that can't be copied is reported and left out, and the rest keep their
// order.
void frames_dup(ListBase *to, const ListBase *from)
{
  to->first = to->last = nullptr;
  for (const PTCacheMem *pm = static_cast<const PTCacheMem *>(from->first); pm; pm = pm->next) {
    PTCacheMem *copy = static_cast<PTCacheMem *>(MEM_duplicate_block(pm));
    if (!copy) {
      std::fprintf(stderr, "particle edit: no memory to copy cached frame %d\n", pm->frame);
      continue;
    }
    // The block copy brought along the source's links and, below, its read cursors. Both lead back
    // into the source, so they are cleared here; the cursors stay null until the frame is bound.
    copy->next = copy->prev = nullptr;
    for (int s = 0; s < PTCACHE_DATA_SLOTS; s++) {
      copy->data[s] = pm->data[s] ? MEM_duplicate_block(pm->data[s]) : nullptr;
      copy->cur[s] = nullptr;
    }
    copy->index_array = dup_or_null(pm->index_array);
    QVI_list_push_back(to, copy);
  }
}

Object *active_object(Scene *scene)
{
  return scene && scene->basact ? scene->basact->object : nullptr;
}

// Steps are dropped from the tail until step is the last one, so step has to be in the list:
// otherwise the loop runs until the list is empty.
void free_steps_after(PTCacheEdit *edit, PTCacheEditUndoStep *step)
{
  while (edit->undo_steps.last && edit->undo_steps.last != step) {
    PTCacheEditUndoStep *last = static_cast<PTCacheEditUndoStep *>(edit->undo_steps.last);
    QVI_list_unlink(&edit->undo_steps, last);
    pe_undo_step_free(last);
  }
}

}  // namespace

// Expects a zeroed step: a particle system fills particles and leaves frames empty, a cache does
// the reverse, and pe_undo_step_free releases both.
void pe_undo_step_store(PTCacheEdit *edit, PTCacheEditUndoStep *step)
{
  step->point_count = edit->point_count;
  if (ParticleSystem *psys = edit->system) {
    step->particles = particles_dup(psys->particles, psys->totpart);
    step->system_flag = psys->flag;
  }
  else if (edit->cache_id.cache) {
    frames_dup(&step->frames, &edit->cache_id.cache->mem_cache);
  }
  step->points = points_dup(edit->points, edit->point_count);
}

// The live arrays are freed with their current counts before those counts change. The step's data
// is duplicated rather than handed over, so the same step can be restored again by a later undo or
// redo.
void pe_undo_step_restore(PTCacheEdit *edit, PTCacheEditUndoStep *step)
{
  ParticleSystem *psys = edit->system;
  if (psys) {
    particles_free(psys->particles, psys->totpart);
    psys->particles = nullptr;
  }
  points_free(edit->points, edit->point_count);
  if (edit->mirror_partners) {
    MEM_free_block(edit->mirror_partners);
    edit->mirror_partners = nullptr;
  }

  edit->points = points_dup(step->points, step->point_count);
  // A failed copy leaves a count of zero, so the loops below have no points to visit.
  edit->point_count = edit->points ? step->point_count : 0;

  if (psys) {
    psys->particles = particles_dup(step->particles, step->point_count);
    psys->totpart = psys->particles ? step->point_count : 0;
    for (int p = 0; p < edit->point_count && p < psys->totpart; p++) {
      ParticleData &pa = psys->particles[p];
      PTCacheEditPoint &point = edit->points[p];
      for (int k = 0; k < point.key_count && k < pa.totkey; k++) {
        // The copied key still holds the address it had when the step was stored. It is aimed at
        // the new hair array, so that moving a key moves the hair.
        point.keys[k].position = pa.hair[k].co;
        point.keys[k].time = &pa.hair[k].time;
      }
    }
    psys->flag = step->system_flag;
    return;
  }
  PointCache *cache = edit->cache_id.cache;
  if (!cache) {
    return;
  }
  // Frames go after the points here, and the new keys must not be read through their old pointers
  // until the loop below has re-aimed them.
  QKE_ptcache_free_frames(&cache->mem_cache);
  frames_dup(&cache->mem_cache, &step->frames);
  for (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first); pm; pm = pm->next) {
    // frames_dup left the cursors null; they have to be set before the loop reads cur.
    QKE_ptcache_mem_bind(pm);
    for (int p = 0; p < edit->point_count; p++) {
      /* Frames with an index array hold only some points: find this one's element. */
      if (pm->index_array ? !QKE_ptcache_mem_seek(pm, p) : p >= pm->totpoint) {
        continue;
      }
      PTCacheEditPoint &point = edit->points[p];
      for (int k = 0; k < point.key_count; k++) {
        PTCacheEditKey &key = point.keys[k];
        // A key belongs to the frame its own time truncates to: own_time 12.0 picks frame 12,
        // whose cursors then supply the addresses for this point.
        if (int(key.own_time) == pm->frame) {
          key.position = static_cast<float *>(pm->cur[PTCACHE_DATA_LOCATION]);
          key.velocity = static_cast<float *>(pm->cur[PTCACHE_DATA_VELOCITY]);
          key.rotation = static_cast<float *>(pm->cur[PTCACHE_DATA_ROTATION]);
          key.time = &key.own_time;
        }
      }
      // Without an index array the elements lie in point order, so the cursors step once per
      // point, after the keys have taken their addresses. With one, the seek places them instead.
      if (!pm->index_array) {
        QKE_ptcache_mem_advance(pm);
      }
    }
  }
}

void pe_undo_step_free(PTCacheEditUndoStep *step)
{
  if (!step) {
    return;
  }
  particles_free(step->particles, step->point_count);
  points_free(step->points, step->point_count);
  QKE_ptcache_free_frames(&step->frames);
  MEM_free_block(step);
}

// Call it after the edit: the step records the state as it now is, and current_undo marks the step
// that matches the live data.
void PE_undo_add(Scene *scene, const char *name)
{
  PTCacheEdit *edit = PE_find_edit(scene, active_object(scene));
  if (!edit) {
    return;
  }
  // A new edit after some undos makes the undone steps unreachable, so they are freed before the
  // new one is appended.
  if (edit->current_undo) {
    free_steps_after(edit, edit->current_undo);
  }
  PTCacheEditUndoStep *step = MEM_calloc_struct<PTCacheEditUndoStep>("particle undo file");
  if (!step) {
    std::fprintf(stderr, "particle edit: no memory for the undo step \"%s\"\n", name ? name : "");
    return;
  }
  // Copying one byte less than the buffer keeps the zero from the calloc as terminator when a long
  // name is cut.
  std::strncpy(step->name, name ? name : "", sizeof(step->name) - 1);
  edit->current_undo = step;
  QVI_list_push_back(&edit->undo_steps, step);

  const int undosteps = QKE_userdef.undosteps;
  int i = 0;
  for (PTCacheEditUndoStep *s = static_cast<PTCacheEditUndoStep *>(edit->undo_steps.last); s;
       s = s->prev, i++) {
    // Counting from the newest, the step that fills the limit loses everything before it. With
    // undosteps 3 and five steps, the walk stops at i = 2 and frees the two oldest. A limit of 0
    // never matches, so nothing is trimmed.
    if (undosteps == i + 1) {
      while (s->prev) {
        PTCacheEditUndoStep *older = s->prev;
        QVI_list_unlink(&edit->undo_steps, older);
        pe_undo_step_free(older);
      }
      break;
    }
  }
  pe_undo_step_store(edit, step);
}

// Direction 0 reloads the current step, 1 goes back and any other value goes forward. Going back
// needs a previous step, so the oldest one is the floor. The result is 1 whenever edit data
// exists, even if no step was there to move to.
int pe_undo_move(Scene *scene, int direction)
{
  Object *ob = active_object(scene);
  PTCacheEdit *edit = PE_find_edit(scene, ob);
  if (!edit) {
    return 0;
  }
  PTCacheEditUndoStep *current = edit->current_undo;
  const bool debug = QKE_globals.flags & QKE_GFLAG_DEBUG;
  if (direction == 0) {
    if (current) {
      pe_undo_step_restore(edit, current);
    }
  }
  else if (direction == 1) {
    if (current && current->prev) {
      if (debug) {
        std::printf("undo %s\n", current->name);
      }
      edit->current_undo = current->prev;
      pe_undo_step_restore(edit, edit->current_undo);
    }
  }
  else if (current && current->next) {
    pe_undo_step_restore(edit, current->next);
    edit->current_undo = current->next;
    if (debug) {
      std::printf("redo %s\n", edit->current_undo->name);
    }
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  return 1;
}

void PE_undo_back(Scene *scene)
{
  pe_undo_move(scene, 1);
}

void PE_undo_forward(Scene *scene)
{
  pe_undo_move(scene, -1);
}
