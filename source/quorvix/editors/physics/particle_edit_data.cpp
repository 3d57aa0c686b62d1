/* Finding, creating and freeing an object's particle edit data, its emitter field and the bounds
 * of its selection. */
#include "particle_edit_intern.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_context.h"
#include "QKE_object_bounds.h"
#include "QKE_particle.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_path.h"
#include "QKE_ptcache.h"
#include "QVI_kdtree.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_resources.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstring>

// Looks up, builds, measures and frees the edit data of hair systems and of particle, soft body
// and cloth caches. A lookup walks the object's caches, settles which type the scene's settings
// ask for and takes the first that fits, building its edit data on request. The build makes one
// point per hair or cached point and aims the keys at the existing hair or frame data instead of
// copying it. It then stores lengths, runs the update and starts the undo list. The result hangs
// off the particle system or the cache, next to a callback that frees it.
PEHooks PE_hooks;
HOOK_TABLE_BEGIN(PEHooks, PE_hooks)
  HOOK_SLOT(mirror_faces_x)
HOOK_TABLE_END(PE_hooks)

namespace {

// Local types, separate from the PE_TYPE values in the settings. The two smoke types have no edit
// type: a lookup counts them but never picks them, since cache_type_of_edit_type returns one of
// the first three kinds.
enum { CACHE_SOFTBODY = 0, CACHE_PARTICLES = 1, CACHE_CLOTH = 2, CACHE_SMOKE = 3,
       CACHE_SMOKE_HIGH = 4 };

/* One cache of an object, in the order the physics kernel lists them. */
struct CacheRef {
  int type;
  PointCache *cache;
  ParticleSystem *psys;
};

// Calls fn on the soft body cache, then the particle systems, then the modifiers, until fn returns
// false. The order matters to callers that stop at the first match. The cache in the record may be
// null, so fn has to check it.
template <typename Fn> void foreach_cache(Object *ob, Fn &&fn)
{
  if (ob->soft) {
    if (!fn(CacheRef{CACHE_SOFTBODY, ob->soft->pointcache, nullptr})) {
      return;
    }
  }
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    // A system without settings is passed over, so callers may read psys->part unchecked.
    if (psys->part && !fn(CacheRef{CACHE_PARTICLES, psys->pointcache, psys})) {
      return;
    }
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_CLOTH) {
      if (!fn(CacheRef{CACHE_CLOTH, reinterpret_cast<ClothModifierData *>(md)->point_cache,
                       nullptr})) {
        return;
      }
    }
    else if (md->type == MODIFIER_TYPE_SMOKE) {
      const SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
      if ((smd->type & MOD_SMOKE_TYPE_DOMAIN) && smd->domain) {
        // A smoke domain reports two caches, which by itself makes the count in PE_find_edit_ex
        // larger than one. If fn stops at the first, the second is not visited.
        if (!fn(CacheRef{CACHE_SMOKE, smd->domain->point_cache[0], nullptr}) ||
            !fn(CacheRef{CACHE_SMOKE_HIGH, smd->domain->point_cache[1], nullptr})) {
          return;
        }
      }
    }
  }
}

int cache_type_of_edit_type(int edittype)
{
  switch (edittype) {
    case PE_TYPE_SOFTBODY:
      return CACHE_SOFTBODY;
    case PE_TYPE_CLOTH:
      return CACHE_CLOTH;
    default:
      return CACHE_PARTICLES;
  }
}

}  // namespace

// Returns a pointer into the scene's own tool settings, so writes through it last; null without a
// scene or tool settings.
ParticleEditSettings *PE_scene_settings(Scene *scene)
{
  return scene && scene->toolsettings ? &scene->toolsettings->particle : nullptr;
}

// Asks for existing edit data without creating it, so polling allocates no edit data. The lookup
// still writes the scene, the object and possibly the edit type into the settings.
int PE_mode_poll(const bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  return scene && ob && (ob->mode & OB_MODE_PARTICLE_EDIT) && PE_find_edit(scene, ob);
}

// Runs in two passes: the first counts the caches to settle the edit type, the second finds the
// cache of that type. With create set, missing edit data is built on the way; the result can still
// be null when the cache does not qualify or memory runs out.
PTCacheEdit *PE_find_edit_ex(Scene *scene, Object *ob, int create)
{
  ParticleEditSettings *pset = PE_scene_settings(scene);
  if (!pset || !ob) {
    return nullptr;
  }
  pset->scene = scene;
  pset->object = ob;

  int count = 0;
  int only_type = -1;
  // only_type ends up as the type of the last cache visited, so it means something only when count
  // is 1.
  foreach_cache(ob, [&](const CacheRef &ref) {
    count++;
    only_type = ref.type;
    return true;
  });
  // With a single cache there is no choice to make, so the setting follows it: an object with just
  // a cloth cache switches to PE_TYPE_CLOTH. With two or more, or none, the user's setting stands.
  if (count == 1) {
    if (only_type == CACHE_SOFTBODY) {
      pset->edittype = PE_TYPE_SOFTBODY;
    }
    else if (only_type == CACHE_PARTICLES) {
      pset->edittype = PE_TYPE_PARTICLES;
    }
    else if (only_type == CACHE_CLOTH) {
      pset->edittype = PE_TYPE_CLOTH;
    }
  }

  const int wanted = cache_type_of_edit_type(pset->edittype);
  PTCacheEdit *edit = nullptr;
  CacheRef found{};
  bool matched = false;
  foreach_cache(ob, [&](const CacheRef &ref) {
    if (ref.type != wanted) {
      return true;
    }
    PointCache *cache = ref.cache;
    if (ref.type == CACHE_PARTICLES) {
      ParticleSystem *psys = ref.psys;
      // Of several particle systems the current one is edited; returning true moves the search on
      // to the next.
      if (!(psys->flag & PSYS_CURRENT)) {
        return true;
      }
      // Hair is edited in one of two places. Once its dynamics are baked the cached frames are
      // edited, otherwise the hair keys of the system itself.
      const bool baked_dynamics = (psys->flag & PSYS_HAIR_DYNAMICS) && cache &&
                                  (cache->flag & PTCACHE_BAKED);
      if (psys->part->type == PART_HAIR && !baked_dynamics) {
        if (create && !psys->edit && (psys->flag & PSYS_HAIR_DONE)) {
          // The null cache is what makes PE_create_particle_edit take its hair branch.
          PE_create_particle_edit(scene, ob, nullptr, psys);
        }
        edit = psys->edit;
      }
      else if (psys->part->type == PART_HAIR) {
        if (create && cache && !cache->edit) {
          // The system is left out here, so the fill applies no birth and death test to the points
          // of baked hair dynamics.
          PE_create_particle_edit(scene, ob, cache, nullptr);
        }
        edit = cache ? cache->edit : nullptr;
      }
      else {
        if (create && cache && !cache->edit && (cache->flag & PTCACHE_BAKED)) {
          // The system goes along so that the fill can compare cached frames with each particle's
          // birth and death times.
          PE_create_particle_edit(scene, ob, cache, psys);
        }
        edit = cache ? cache->edit : nullptr;
      }
    }
    else {
      if (create && cache && !cache->edit && (cache->flag & PTCACHE_BAKED)) {
        PE_create_particle_edit(scene, ob, cache, nullptr);
      }
      edit = cache ? cache->edit : nullptr;
    }
    found = ref;
    matched = true;
    return false; /* the first match decides, also when it has no edit data */
  });
  // The identifier is written again on each successful lookup, so it follows the object and cache
  // found this time even when the edit data is older.
  if (matched && edit) {
    edit->cache_id.owner = ob;
    edit->cache_id.cache = found.cache;
    edit->cache_id.type = found.type;
    /* As the kernel's identifier: non-hair particle caches store velocities per second. */
    edit->cache_id.flag =
        found.psys && found.psys->part->type != PART_HAIR ? PTCACHE_VEL_PER_SEC : 0;
  }
  return edit;
}

PTCacheEdit *PE_find_edit(Scene *scene, Object *ob)
{
  return PE_find_edit_ex(scene, ob, 0);
}

PTCacheEdit *PE_find_or_create_edit(Scene *scene, Object *ob)
{
  return PE_find_edit_ex(scene, ob, 1);
}

void PE_on_active_system_changed(Scene *scene, Object *ob)
{
  if (ob && ob->mode == OB_MODE_PARTICLE_EDIT) {
    PE_find_or_create_edit(scene, ob);
  }
}

// Cache edits have no system, so for them just the edit's own flag is set. Returns 0 when there is
// nothing to mark.
int PE_mark_edited(PTCacheEdit *edit)
{
  if (!edit) {
    return 0;
  }
  edit->edited = 1;
  if (edit->system) {
    edit->system->flag |= PSYS_EDITED;
  }
  return 1;
}

int PE_mesh_mirror_enabled(Object *ob)
{
  return ob && ob->type == OB_MESH && ob->data &&
                 (static_cast<Mesh *>(ob->data)->editflag & ME_EDIT_MIRROR_X)
             ? 1
             : 0;
}

// The mesh is borrowed from the modifier and must not be freed by the caller. Null arguments and a
// system without a modifier give null.
DerivedMesh *pe_emitter_mesh(Object *ob, ParticleSystem *psys)
{
  if (!ob || !psys) {
    return nullptr;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  return psmd ? psmd->dm : nullptr;
}

void pe_point_world_matrix(Object *ob, PTCacheEdit *edit, int point, float mat[4][4])
{
  ParticleSystem *psys = edit->system;
  // The range test comes before psys->particles is indexed. Callers can therefore multiply by the
  // matrix for any kind of edit, as identity leaves the position unchanged.
  if (!psys || (psys->flag & PSYS_GLOBAL_HAIR) || point >= psys->totpart) {
    QVI_m4_identity(mat);
    return;
  }
  QKE_particle_hair_to_world_matrix(ob, pe_emitter_mesh(ob, psys), psys->part->from,
                                    &psys->particles[point], mat);
}

void pe_build_emitter_field(Object *ob, ParticleSystem *psys)
{
  PTCacheEdit *edit = psys ? psys->edit : nullptr;
  DerivedMesh *dm = pe_emitter_mesh(ob, psys);
  if (!edit || !dm) {
    return;
  }
  // The old field is dropped before the face count is checked, so a mesh that has lost its faces
  // ends with no field instead of an outdated one.
  if (edit->emitter_faces) {
    MEM_free_block(edit->emitter_faces);
    edit->emitter_faces = nullptr;
  }
  if (edit->emitter_tree) {
    QVI_kdtree_delete(edit->emitter_tree);
    edit->emitter_tree = nullptr;
  }
  const int totface = dm->faceCount(dm);
  if (totface <= 0) {
    return;
  }
  const MVert *verts = dm->vertArray(dm);
  const MFace *faces = dm->faceArray(dm);
  // Six floats per face: the centre at 6 * f and the normal at 6 * f + 3, so face 2 uses entries
  // 12 to 17. The loop below adds onto these entries and relies on them starting at zero.
  edit->emitter_faces = MEM_calloc_array<float>(size_t(totface) * 6, "emitter cosnos");
  edit->emitter_tree = QVI_kdtree_create(totface);
  // The faces and the tree exist together or not at all; when one allocation fails the other is
  // released and both pointers are cleared.
  if (!edit->emitter_faces || !edit->emitter_tree) {
    std::fprintf(stderr, "particle edit: no memory for the emitter field of %d faces\n", totface);
    if (edit->emitter_faces) {
      MEM_free_block(edit->emitter_faces);
      edit->emitter_faces = nullptr;
    }
    QVI_kdtree_delete(edit->emitter_tree);
    edit->emitter_tree = nullptr;
    return;
  }
  for (int f = 0; f < totface; f++) {
    const MFace &mf = faces[f];
    const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    // A fourth corner index of 0 marks a triangle, so the last entry of corners is then not read.
    const int n = mf.v4 ? 4 : 3;
    float *co = edit->emitter_faces + 6 * f;
    float *no = co + 3;
    for (int c = 0; c < n; c++) {
      const MVert &v = verts[corners[c]];
      for (int i = 0; i < 3; i++) {
        co[i] += v.co[i];
        no[i] += float(v.no[i]);
      }
    }
    // A triangle with corners at x = 0, 3 and 6 sums to 9 and gets its centre at about 3. The
    // normal needs no such factor because it is normalized afterwards.
    const float scale = n == 4 ? 0.25f : 0.3333f;
    for (int i = 0; i < 3; i++) {
      co[i] *= scale;
    }
    QVI_v3_normalize(no);
    // The face number is the tree index, so a hit leads straight back to the face's six floats.
    QVI_kdtree_add_point(edit->emitter_tree, f, co, nullptr);
  }
  // The tree is built after the last point is added, which makes it ready for searches.
  QVI_kdtree_build(edit->emitter_tree);
}

static void free_edit_callback(PTCacheEdit *edit)
{
  PE_free_edit_data(edit);
}

// Returns an edit with zeroed points, or null with nothing left allocated. The zeroes matter: the
// cache fill reads null keys as not allocated yet and counts key_count up from 0.
static PTCacheEdit *edit_alloc(int point_count)
{
  PTCacheEdit *edit = MEM_calloc_struct<PTCacheEdit>("PE_create_particle_edit");
  if (!edit) {
    return nullptr;
  }
  edit->points = MEM_calloc_array<PTCacheEditPoint>(size_t(point_count), "PTCacheEditPoints");
  if (!edit->points) {
    MEM_free_block(edit);
    return nullptr;
  }
  edit->point_count = point_count;
  return edit;
}

/* Points the edit's keys at the system's hair keys. */
static int edit_points_from_hair(PTCacheEdit *edit, ParticleSystem *psys)
{
  const short world = (psys->flag & PSYS_GLOBAL_HAIR) ? 0 : EDIT_KEY_WORLD;
  for (int p = 0; p < edit->point_count; p++) {
    ParticleData &pa = psys->particles[p];
    PTCacheEditPoint &point = edit->points[p];
    point.key_count = pa.totkey;
    point.flag |= EDIT_POINT_RECALC;
    if (pa.totkey <= 0) {
      continue;
    }
    point.keys = MEM_calloc_array<PTCacheEditKey>(size_t(pa.totkey), "ParticleEditKeys");
    if (!point.keys) {
      // Points filled so far keep their key arrays; the caller releases them through
      // PE_free_edit_data, which skips points whose keys are null.
      return 0;
    }
    for (int k = 0; k < pa.totkey; k++) {
      PTCacheEditKey &key = point.keys[k];
      // Position and time point into the hair array itself, so moving an edit key moves the hair.
      // Code that replaces pa.hair must aim these pointers at the new array, as pe_mirror_hair
      // does.
      key.position = pa.hair[k].co;
      key.time = &pa.hair[k].time;
      key.flag = short(pa.hair[k].editflag | world);
    }
  }
  return 1;
}

/* Between two cached frames a particle is either not yet born or already dead. */
static bool frame_outside_life(const PTCacheMem *pm, const ParticleData &pa)
{
  // The neighbouring frames are tested, so one frame beyond each end of the life is kept. With
  // frames 1, 10, 20 and 30 and a life from 12 to 15, frame 1 is dropped because 10 < 12 and frame
  // 30 because 20 >= 15, while 10 and 20 stay.
  const PTCacheMem *next = pm->next;
  const PTCacheMem *prev = pm->prev;
  return (next && float(next->frame) < pa.time) || (prev && float(prev->frame) >= pa.dietime);
}

static int edit_points_from_cache(PTCacheEdit *edit, PointCache *cache, ParticleSystem *psys)
{
  // No point can have more keys than there are cached frames, so this is the size of each key
  // array, even for points present in fewer frames.
  const int totframe = QVI_list_count(&cache->mem_cache);
  for (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first); pm; pm = pm->next) {
    // Sets up the frame's pm->cur pointers, which the seek and advance calls below move and from
    // which the keys take their addresses.
    QKE_ptcache_mem_bind(pm);
    for (int p = 0; p < edit->point_count; p++) {
      // An indexed frame may lack some points: an entry of 0, an index past the array or a failed
      // seek means that p gets no key from this frame.
      if (pm->index_array) {
        const int len = int(MEM_block_length(pm->index_array) / sizeof(int));
        if (p >= len || pm->index_array[p] == 0 || !QKE_ptcache_mem_seek(pm, p)) {
          continue;
        }
      }
      else {
        // Without an index the frame holds its points in order from 0, so the first p past
        // totpoint ends the frame.
        if (p >= pm->totpoint) {
          break;
        }
        if (psys && p < psys->totpart && frame_outside_life(pm, psys->particles[p])) {
          // The data pointers must move past the skipped point too, or later points would read its
          // data.
          QKE_ptcache_mem_advance(pm);
          continue;
        }
      }
      PTCacheEditPoint &point = edit->points[p];
      // Keys are allocated at a point's first appearance, so a point found in no frame keeps null
      // keys and a count of 0.
      if (!point.keys) {
        point.keys = MEM_calloc_array<PTCacheEditKey>(size_t(totframe), "ParticleEditKeys");
        if (!point.keys) {
          return 0;
        }
        point.flag |= EDIT_POINT_RECALC;
      }
      if (point.key_count >= totframe) {
        continue;
      }
      PTCacheEditKey &key = point.keys[point.key_count++];
      // These addresses lie inside the cached frame, so the frames must outlive the edit data.
      key.position = static_cast<float *>(pm->cur[PTCACHE_DATA_LOCATION]);
      key.velocity = static_cast<float *>(pm->cur[PTCACHE_DATA_VELOCITY]);
      key.rotation = static_cast<float *>(pm->cur[PTCACHE_DATA_ROTATION]);
      key.own_time = float(pm->frame);
      // The time pointer refers to the key itself. Copying the key array byte by byte leaves it
      // aimed at the old array until it is set again.
      key.time = &key.own_time;
      QKE_ptcache_mem_advance(pm);
    }
  }
  return 1;
}

// Does nothing when neither source qualifies or edit data is already there, so repeated calls are
// harmless. Failures are printed and leave the owner without edit data; callers find out by
// looking at its edit pointer.
void PE_create_particle_edit(Scene *scene, Object *ob, PointCache *cache, ParticleSystem *psys)
{
  const bool hair = !cache && psys && psys->part && psys->part->type == PART_HAIR &&
                    pe_emitter_mesh(ob, psys);
  // Disk caches are refused, since the keys are filled from the list of frames held in memory.
  if (!hair && !(cache && !(cache->flag & PTCACHE_DISK_CACHE))) {
    return;
  }
  if ((hair && psys->edit) || (!hair && cache->edit)) {
    return;
  }
  PTCacheEdit *edit = nullptr;
  if (hair) {
    edit = edit_alloc(psys->totpart);
    if (!edit) {
      std::fprintf(stderr, "particle edit: no memory for the edit data of \"%s\"\n", psys->name);
      return;
    }
    psys->edit = edit;
    psys->free_edit = free_edit_callback;
    edit->system = psys;
    if (!edit_points_from_hair(edit, psys)) {
      std::fprintf(stderr, "particle edit: no memory for the keys of \"%s\"\n", psys->name);
      // Freeing the edit does not reset the owner's pointers, so they are cleared by hand.
      PE_free_edit_data(edit);
      psys->edit = nullptr;
      psys->free_edit = nullptr;
      return;
    }
  }
  else {
    // The first frame gives the number of points; without any frame there is nothing to edit.
    const PTCacheMem *first = static_cast<const PTCacheMem *>(cache->mem_cache.first);
    if (!first) {
      return;
    }
    edit = edit_alloc(first->totpoint);
    if (!edit) {
      std::fprintf(stderr, "particle edit: no memory for the edit data of cache \"%s\"\n",
                   cache->name);
      return;
    }
    cache->edit = edit;
    cache->free_edit = free_edit_callback;
    if (!edit_points_from_cache(edit, cache, psys)) {
      std::fprintf(stderr, "particle edit: no memory for the keys of cache \"%s\"\n",
                   cache->name);
      PE_free_edit_data(edit);
      cache->edit = nullptr;
      cache->free_edit = nullptr;
      return;
    }
  }
  UI_theme_color_get_bytes3(THC_EDGE_SELECT, edit->select_colour);
  UI_theme_color_get_bytes3(THC_WIRE, edit->plain_colour);
  pe_store_lengths(edit);
  // Comes after psys->edit is set, because the field is stored there and the call returns early
  // without it.
  if (hair) {
    pe_build_emitter_field(ob, psys);
  }
  PE_update_after_edit(scene, ob, 1);
  // Empties the list so that "Original" is added as the first step, the state that undo leads back
  // to.
  while (edit->undo_steps.first) {
    PTCacheEditUndoStep *step = static_cast<PTCacheEditUndoStep *>(edit->undo_steps.first);
    QVI_list_unlink(&edit->undo_steps, step);
    pe_undo_step_free(step);
  }
  edit->current_undo = nullptr;
  PE_undo_add(scene, "Original");
}

// Widens min and max in place, so the caller must have initialized them. Returns 0 when there is
// no edit data, and 1 even if nothing is selected.
int PE_selection_bounds(Scene *scene, float min[3], float max[3])
{
  Object *ob = scene && scene->basact ? scene->basact->object : nullptr;
  PTCacheEdit *edit = PE_find_edit(scene, ob);
  if (!edit) {
    return 0;
  }
  int selected = 0;
  for (int p = 0; p < edit->point_count; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    float mat[4][4];
    // Each hair may have its own space, so the matrix is fetched per point and not once for the
    // whole edit.
    pe_point_world_matrix(ob, edit, p, mat);
    for (int k = 0; k < point.key_count; k++) {
      const PTCacheEditKey &key = point.keys[k];
      if ((key.flag & EDIT_KEY_SELECTED) && !(key.flag & EDIT_KEY_HIDDEN)) {
        float co[3];
        QVI_m4_transform_point_to(co, mat, key.position);
        for (int i = 0; i < 3; i++) {
          min[i] = std::min(min[i], co[i]);
          max[i] = std::max(max[i], co[i]);
        }
        selected++;
      }
    }
  }
  // With no visible selected key the bounds of the whole object are used instead.
  if (!selected) {
    QKE_object_expand_min_max(ob, min, max);
  }
  return 1;
}

// Releases the edit and what it owns. The hair and cached frames behind the keys' pointers belong
// to the system or cache and stay.
void PE_free_edit_data(PTCacheEdit *edit)
{
  if (!edit) {
    return;
  }
  while (edit->undo_steps.first) {
    PTCacheEditUndoStep *step = static_cast<PTCacheEditUndoStep *>(edit->undo_steps.first);
    QVI_list_unlink(&edit->undo_steps, step);
    pe_undo_step_free(step);
  }
  edit->current_undo = nullptr;
  if (edit->points) {
    for (int p = 0; p < edit->point_count; p++) {
      if (edit->points[p].keys) {
        MEM_free_block(edit->points[p].keys);
      }
    }
    MEM_free_block(edit->points);
  }
  if (edit->mirror_partners) {
    MEM_free_block(edit->mirror_partners);
  }
  if (edit->emitter_faces) {
    MEM_free_block(edit->emitter_faces);
  }
  QVI_kdtree_delete(edit->emitter_tree);
  QKE_particle_edit_paths_free(edit);
  MEM_free_block(edit);
}
