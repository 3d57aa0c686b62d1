/* The brushes that change how many hairs or keys there are: cut shortens or removes the hairs the
 * brush circle crosses, add grows new hairs on the emitter under the mouse. */
#include "ED_particle_tool.h"
#include "particle_edit_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_particle.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_hair.h"
#include "QKE_particle_path.h"
#include "QKE_particle_state.h"
#include "QKE_particle_system.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void project_unclipped(const ParticleEditToolData *data, const float co[3], short out[2])
{
  if (data->region && PE_view_hooks.project_short_unclipped) {
    PE_view_hooks.project_short_unclipped(data->region, co, out);
  }
  else {
    // Without a projection all points share one far-off position. Path segments then have zero
    // length, for which cut_point finds no crossing.
    out[0] = out[1] = 12000;
  }
}

void free_if_set(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

}  // namespace

// Lengthens the particle and edit point arrays together; the new entries at the end are zeroed.
// Starting from 100 hairs, an extra of 5 leaves 100 to 104 for the caller to fill. Pointers into
// the old arrays are invalid after success.
bool pe_grow_hair_arrays(PTCacheEdit *edit, int extra, const char *particles_tag, const char *points_tag)
{
  ParticleSystem *psys = edit->system;
  const int total = psys->totpart + extra;
  ParticleData *particles = MEM_calloc_array<ParticleData>(size_t(total), particles_tag);
  PTCacheEditPoint *points = MEM_calloc_array<PTCacheEditPoint>(size_t(total), points_tag);
  // Both blocks are obtained before either old one is touched, so a failure leaves the system and
  // its edit data as they were.
  if (!particles || !points) {
    std::fprintf(stderr, "particle edit: no memory to add %d hairs to \"%s\"\n", extra,
                 psys->name);
    free_if_set(particles);
    free_if_set(points);
    return false;
  }
  if (psys->totpart > 0) {
    // A shallow copy: the hair and key blocks now belong to the new entries, which is why only the
    // outer arrays are freed below.
    std::memcpy(particles, psys->particles, sizeof(ParticleData) * size_t(psys->totpart));
  }
  if (edit->point_count > 0) {
    std::memcpy(points, edit->points, sizeof(PTCacheEditPoint) * size_t(edit->point_count));
  }
  free_if_set(psys->particles);
  free_if_set(edit->points);
  // The partner table was made for the old set of hairs, so it is dropped rather than carried
  // over.
  if (edit->mirror_partners) {
    MEM_free_block(edit->mirror_partners);
    edit->mirror_partners = nullptr;
  }
  psys->particles = particles;
  edit->points = points;
  psys->totpart = total;
  edit->point_count = total;
  return true;
}

namespace {

void cut_point(ParticleEditToolData *data, int p)
{
  PTCacheEdit *edit = data->edit;
  PTCacheEditPoint &point = edit->points[p];
  // Strength acts as a chance per hair and step: with cutfac 0.3 about three in ten hairs pass.
  // The number is drawn before the hidden test, so hidden hairs use up a draw too.
  const float r = QVI_rand_global_float();
  if (data->cutfac < r || (point.flag & EDIT_POINT_HIDDEN)) {
    return;
  }
  const ParticleCacheKey *path = edit->paths[p];
  const int steps = path ? path[0].steps : -1;
  if (steps <= 0 || !data->mouse) {
    return;
  }
  const float mx = float(data->mouse[0]), my = float(data->mouse[1]);
  const float rad2 = data->rad * data->rad;
  short s[2];
  project_unclipped(data, path[0].co, s);
  float ox = float(s[0]) - mx, oy = float(s[1]) - my;
  // A visible root inside the circle leaves nothing to keep. The hair is only tagged, as removing
  // it now would shift the indices while points are being visited.
  if (ox * ox + oy * oy < rad2 && pe_key_depth_visible(data, path[0].co)) {
    point.flag |= EDIT_POINT_TAGGED;
    return;
  }
  float px = float(s[0]), py = float(s[1]);
  for (int k = 1; k <= steps; k++) {
    project_unclipped(data, path[k].co, s);
    const float cx = float(s[0]), cy = float(s[1]);
    if (pe_key_depth_visible(data, path[k].co)) {
      const float dx = cx - px, dy = cy - py;
      ox = px - mx;
      oy = py - my;
      const float dd = dx * dx + dy * dy;
      const float cross = dx * oy - ox * dy;
      // Discriminant of the segment's line against the brush circle, positive when the line
      // crosses it. A zero-length segment gives 0, so the division by dd below is never reached
      // with dd at zero.
      const float D = dd * rad2 - cross * cross;
      if (D > 0.0f) {
        // Takes the entry point, the smaller root. From (-5, 0) to (5, 0) with the mouse at the
        // origin and radius 3, D is 900 and t becomes 20 / 100 = 0.2, which is x = -3.
        float t = -(dx * ox + dy * oy + std::sqrt(D));
        if (t > 0.0f) {
          t /= dd;
          if (t < 1.0f) {
            // Turns the position in the segment into a fraction of the whole path: t = 0.5 in
            // segment 4 of 10 gives 0.35.
            const float c = (t + float(k - 1)) / float(steps);
            if (c >= 0.0f) {
              pe_resample_hair_to_time(data->ob, data->scene, p, c);
              point.flag |= EDIT_POINT_RECALC;
            }
            else {
              point.flag |= EDIT_POINT_TAGGED;
            }
            // Segments are walked from the root, so the first crossing found is the one that
            // shortens the hair and later ones no longer matter.
            return;
          }
        }
      }
    }
    // Also advanced past segments whose end is not visible, so the next segment starts from its
    // true neighbour.
    px = cx;
    py = cy;
  }
}

/* The screen offset of one add try: none for a single hair, else a random point of the disc. */
void add_offset(int count, int size, int &dx, int &dy)
{
  dx = dy = 0;
  if (count == 1) {
    return;
  }
  // Starts outside the disc to force at least one draw, then repeats until a point falls inside. A
  // size of 0 skips the loop and leaves no offset.
  dx = dy = size;
  while (dx * dx + dy * dy > size * size) {
    dx = int((2.0f * QVI_rand_global_float() - 1.0f) * float(size));
    dy = int((2.0f * QVI_rand_global_float() - 1.0f) * float(size));
  }
}

/* Up to count hits on the faces of dm under the brush, each with its face, weights and face of
 * the evaluated mesh. */
int add_hits(ParticleEditToolData *data, DerivedMesh *dm, DerivedMesh *evaluated, int count,
             int size, ParticleData *hits)
{
  Object *ob = data->ob;
  int n = 0;
  for (int i = 0; i < count; i++) {
    int dx, dy;
    add_offset(count, size, dx, dy);
    if (!data->region || !PE_view_hooks.view_line) {
      continue;
    }
    const float mouse[2] = {float(data->mouse[0] + dx), float(data->mouse[1] + dy)};
    float start[3], end[3];
    PE_view_hooks.view_line(data->region, data->v3d, mouse, start, end);
    // The mesh is tested in object space; pe_brush_add_hairs has brought ob->imat up to date
    // before calling this.
    QVI_m4_transform_point(ob->imat, start);
    QVI_m4_transform_point(ob->imat, end);
    float min_d = 2.0f;
    // The slot advances only on a hit, so a miss is overwritten by the next try and the first n
    // entries are the valid ones.
    ParticleData &hit = hits[n];
    if (QKE_particle_intersect_mesh(data->scene, ob, dm, nullptr, start, end, &min_d, &hit.num,
                                    hit.fuv, nullptr, nullptr, 0.0f, nullptr)) {
      hit.num_dmcache = QKE_particle_dm_face_lookup(ob, evaluated, hit.num, hit.fuv, nullptr);
      n++;
    }
  }
  return n;
}

/* Keys of a new hair through the old hairs nearest to its root: their paths weighted by
 * distance, shifted onto the new root. World space. */
void interpolate_keys(ParticleSimContext *sim, KDTree *tree, ParticleData *pa, HairKey *hair,
                      int keys, float dt)
{
  float root[3];
  QKE_particle_on_emitter(sim->psmd, sim->psys->part->from, pa->num, pa->num_dmcache, pa->fuv,
                          pa->foffset, root, nullptr, nullptr, nullptr, nullptr, nullptr);
  KDTreeNearestHit near[3];
  const int found = QVI_kdtree_find_n_nearest(tree, 3, root, nullptr, near);
  if (found <= 0) {
    return;
  }
  // The last neighbour is taken as the farthest and sets the scale. Distances 0, 1 and 2 give raw
  // weights 1, 1/8 and 1/64, which normalise to about 0.88, 0.11 and 0.01.
  const float dmax = near[found - 1].dist;
  float w[3], wsum = 0.0f;
  for (int i = 0; i < found; i++) {
    /* Roots at one place weigh alike. */
    w[i] = dmax > 0.0f ? std::pow(2.0f, -6.0f * near[i].dist / dmax) : 1.0f;
    wsum += w[i];
  }
  for (int i = 0; i < found; i++) {
    w[i] /= wsum;
  }
  float offset[3] = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < keys; k++) {
    const float t = (pa->time + float(k) * dt) / 100.0f;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < found; i++) {
      ParticleKey state = {};
      state.time = t;
      QKE_particle_on_path(sim, near[i].index, &state, 0);
      QVI_v3_madd(sum, sum, state.co, w[i]);
    }
    // The shift is fixed at the first key and reused for the rest, so the hair starts exactly at
    // its own root and keeps the blended shape. pa->state must already hold the root position.
    if (k == 0) {
      QVI_v3_sub(offset, pa->state.co, sum);
    }
    QVI_v3_add(hair[k].co, sum, offset);
    hair[k].time = t;
  }
}

}  // namespace

void pe_brush_cut_cb(ParticleEditToolData *data, int p)
{
  cut_point(data, p);
}

int pe_brush_cut(ParticleEditToolData *data, float strength)
{
  PTCacheEdit *edit = data->edit;
  if (!edit || !edit->system || !edit->paths) {
    return 0;
  }
  data->cutfac = strength;
  // A selection limits the cut to hairs that have selected keys; without one all points are tried.
  if (pe_count_selected_keys(data->scene, edit)) {
    pe_foreach_selected_point(data, pe_brush_cut_cb);
  }
  else {
    pe_foreach_point(data, pe_brush_cut_cb);
  }
  // Runs after the loop, when no point index is in use any more, and takes out the hairs cut_point
  // tagged.
  const int removed = pe_remove_tagged_points(edit->system, data->ob,
                                              PE_mesh_mirror_enabled(data->ob));
  const ParticleEditSettings *pset = PE_scene_settings(data->scene);
  if (pset && (pset->flag & PE_KEEP_LENGTHS)) {
    pe_store_lengths(edit);
  }
  return removed;
}

// Shortens a hair to the fraction c of its path while keeping its number of keys, by spreading
// them over the remaining part. The root stays in place. Nothing changes when the hair has fewer
// than two keys or memory runs out.
void pe_resample_hair_to_time(Object *ob, Scene *scene, int p, float c)
{
  PTCacheEdit *edit = PE_find_edit(scene, ob);
  ParticleSystem *psys = edit ? edit->system : nullptr;
  if (!psys || p < 0 || p >= psys->totpart || p >= edit->point_count) {
    return;
  }
  ParticleData &pa = psys->particles[p];
  PTCacheEditPoint &point = edit->points[p];
  const int n = pa.totkey < point.key_count ? pa.totkey : point.key_count;
  if (n < 2) {
    return;
  }
  // The path is evaluated from pa.hair, so new positions go into a copy; writing in place would
  // alter the path while later keys are still read from it.
  HairKey *hair = static_cast<HairKey *>(MEM_duplicate_block(pa.hair));
  if (!hair) {
    std::fprintf(stderr, "particle edit: no memory to cut a hair of \"%s\"\n", psys->name);
    return;
  }
  /* Rekeyed, the path stays in hair space. */
  pa.flag |= PARS_REKEY;
  ParticleSimContext sim = {scene, ob, psys, QKE_particlesystem_modifier(ob, psys), nullptr};
  for (int i = 1; i < n; i++) {
    ParticleKey state = {};
    // With 5 keys and c = 0.5, keys 1 to 4 are sampled at 0.125, 0.25, 0.375 and 0.5.
    state.time = float(i) * c / float(n - 1);
    QKE_particle_on_path(&sim, p, &state, 0);
    QVI_v3_copy(hair[i].co, state.co);
  }
  MEM_free_block(pa.hair);
  pa.hair = hair;
  for (int k = 0; k < n; k++) {
    // The edit keys point straight into the hair block, so they must be redirected now that the
    // old block is gone.
    point.keys[k].position = hair[k].co;
    point.keys[k].time = &hair[k].time;
  }
  pa.flag &= ~PARS_REKEY;
}

int pe_brush_add_hairs(ParticleEditToolData *data, int count)
{
  PTCacheEdit *edit = data->edit;
  ParticleSystem *psys = edit ? edit->system : nullptr;
  ParticleEditSettings *pset = PE_scene_settings(data->scene);
  Object *ob = data->ob;
  if (!psys || !pset || !data->mouse || count <= 0 || psys->part->from != PART_FROM_FACE ||
      (psys->flag & PSYS_GLOBAL_HAIR)) {
    return 0;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  DerivedMesh *evaluated = psmd ? psmd->dm : nullptr;
  const int totkey = pset->totaddkey;
  // Two keys are the minimum because the key spacing below divides by totkey - 1.
  if (!evaluated || totkey < 2) {
    return 0;
  }
  /* Hairs are placed on faces of the undeformed topology. */
  DerivedMesh *dm = evaluated->topologyUnchanged ?
                        evaluated :
                        QKE_object_deform_derived(data->scene, ob, CD_MASK_BAREMESH);
  if (!dm) {
    return 0;
  }
  const int size = pset->brush[PE_BRUSH_ADD].size;
  // Seeding from the system and mouse position makes a replayed stroke draw the same offsets as
  // the live one.
  QVI_rand_global_seed_hashed(unsigned(psys->seed + data->mouse[0] + data->mouse[1]));
  QVI_m4_invert(ob->imat, ob->obmat);

  ParticleData *hits = MEM_calloc_array<ParticleData>(size_t(count), "ParticleData add");
  const int n = hits ? add_hits(data, dm, evaluated, count, size, hits) : 0;
  // Only a mesh made for this call is released; the evaluated one belongs to the modifier.
  if (dm != evaluated) {
    dm->release(dm);
  }
  if (!hits) {
    std::fprintf(stderr, "particle edit: no memory to add hairs to \"%s\"\n", psys->name);
    return 0;
  }
  const int old_count = psys->totpart;
  // The arrays grow by the number of hits, not of tries, so there are no empty entries for misses.
  if (!n || !pe_grow_hair_arrays(edit, n, "ParticleData new", "PTCacheEditPoint array new")) {
    MEM_free_block(hits);
    return 0;
  }
  ParticleSimContext sim = {data->scene, ob, psys, psmd, nullptr};
  KDTree *tree = nullptr;
  if ((pset->flag & PE_ADD_INTERPOLATE) && old_count > 0) {
    // Holds the roots of the old hairs only, so hairs added in this step do not influence each
    // other.
    tree = QVI_kdtree_create(old_count);
    for (int i = 0; tree && i < old_count; i++) {
      const ParticleData &pa = psys->particles[i];
      float co[3];
      QKE_particle_on_emitter(psmd, psys->part->from, pa.num, pa.num_dmcache, pa.fuv,
                              pa.foffset, co, nullptr, nullptr, nullptr, nullptr, nullptr);
      QVI_kdtree_add_point(tree, i, co, nullptr);
    }
    QVI_kdtree_build(tree);
  }
  const bool mirror = PE_mesh_mirror_enabled(ob);
  const float timestep = QKE_particle_time_step(psys);
  int added = 0;
  for (int i = old_count; i < psys->totpart; i++) {
    ParticleData *pa = &psys->particles[i];
    PTCacheEditPoint *point = &edit->points[i];
    *pa = hits[i - old_count];
    pa->hair = MEM_calloc_array<HairKey>(size_t(totkey), "BakeKey key add");
    point->keys = MEM_calloc_array<PTCacheEditKey>(size_t(totkey), "PTCacheEditKey add");
    if (!pa->hair || !point->keys) {
      /* The hair stays without keys, which every tool passes over. */
      std::fprintf(stderr, "particle edit: no memory for the keys of a new hair of \"%s\"\n",
                   psys->name);
      free_if_set(pa->hair);
      free_if_set(point->keys);
      pa->hair = nullptr;
      point->keys = nullptr;
      continue;
    }
    pa->totkey = point->key_count = totkey;
    for (int k = 0; k < totkey; k++) {
      // Edit keys share storage with the hair keys, so the positions and times written below need
      // no copying.
      point->keys[k].position = pa->hair[k].co;
      point->keys[k].time = &pa->hair[k].time;
      point->keys[k].flag = EDIT_KEY_WORLD;
    }
    pa->size = 1.0f;
    QKE_particle_initialize(data->scene, ob, psys, pa, i);
    // Has to come before the keys are laid out, which start from pa->state and pa->lifetime.
    QKE_particle_reset(data->scene, ob, psys, pa, 0.0f, 1.0f);
    point->flag |= EDIT_POINT_RECALC;
    if (mirror) {
      // Marks the hair for pe_mirror_hairs_x, which the stroke step calls after this function
      // reports added hairs.
      point->flag |= EDIT_POINT_TAGGED;
    }
    // Spreads the keys evenly over the lifetime: a lifetime of 100 with 5 keys gives a spacing of
    // 25.
    const float dt = pa->lifetime / float(totkey - 1);
    if (tree) {
      interpolate_keys(&sim, tree, pa, pa->hair, totkey, dt);
    }
    else {
      for (int k = 0; k < totkey; k++) {
        // Without neighbours to follow, the hair is a straight line from its root along the
        // particle's velocity.
        QVI_v3_madd(pa->hair[k].co, pa->state.co, pa->state.vel, timestep * float(k) * dt);
        pa->hair[k].time = float(k) * dt;
      }
    }
    float mat[4][4], imat[4][4];
    QKE_particle_hair_to_world_matrix(ob, evaluated, psys->part->from, pa, mat);
    QVI_m4_invert(imat, mat);
    for (int k = 0; k < totkey; k++) {
      // Both ways of placing keys work in world space, while hair keys are stored relative to the
      // hair's own matrix.
      QVI_m4_transform_point(imat, pa->hair[k].co);
    }
    added++;
  }
  QVI_kdtree_delete(tree);
  MEM_free_block(hits);
  if (pset->flag & PE_KEEP_LENGTHS) {
    pe_store_lengths(edit);
  }
  return added;
}
