/* The update pass every particle edit runs afterwards (lengths, emitter deflection, mirror, world
 * positions, velocities, fade window, paths) and the lighter pass after selection changes. */
#include "particle_edit_intern.h"

#include "QKE_particle_emitter.h"
#include "QKE_particle_path.h"
#include "QKE_ptcache.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool is_global_hair(const PTCacheEdit *edit)
{
  return edit->system && (edit->system->flag & PSYS_GLOBAL_HAIR);
}

// World-space hair is excluded along with unset settings, and both length passes share this test
// so that they run or skip together.
bool keeps_lengths(const ParticleEditSettings *pset, const PTCacheEdit *edit)
{
  return pset && (pset->flag & PE_KEEP_LENGTHS) && !is_global_hair(edit);
}

/* Unit direction from a to b scaled by (|b - a| - length) * m; zero for a degenerate direction. */
void length_correction(const float a[3], const float b[3], float length, float m, float out[3])
{
  float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float len = QVI_v3_normalize(d);
  for (int i = 0; i < 3; i++) {
    out[i] = d[i] * (len - length) * m;
  }
}

}  // namespace

// Key k holds the distance to key k + 1, so the last key's length is left untouched. Run it while
// the lengths are still the wanted ones, because the relax and restore passes read them as their
// targets.
void pe_store_lengths(PTCacheEdit *edit)
{
  if (!edit) {
    return;
  }
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    if (!(point.flag & EDIT_POINT_RECALC) || point.key_count < 2) {
      continue;
    }
    for (int k = 0; k + 1 < point.key_count; k++) {
      const float *a = point.keys[k].position;
      const float *b = point.keys[k + 1].position;
      const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      point.keys[k].length = QVI_v3_length(d);
    }
  }
}

void pe_relax_lengths(Scene *scene, PTCacheEdit *edit)
{
  if (!keeps_lengths(PE_scene_settings(scene), edit)) {
    return;
  }
  const bool keep_root = PE_scene_settings(scene)->flag & PE_KEEP_ROOT;
  std::vector<float> corrections;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    const int n = point.key_count;
    if (!(point.flag & EDIT_POINT_RECALC) || n < 2) {
      continue;
    }
    const float m = 1.0f / float(n);
    corrections.assign(size_t(n) * 3, 0.0f);
    for (int sweep = 1; sweep < n; sweep++) {
      // With the root kept, the corrections start at key 1 and key 0 only serves as its fixed
      // neighbour.
      const int k0 = keep_root ? 1 : 0;
      /* Each key's correction is taken before its own move, which waits for the next key: so
       * every correction of a sweep sees the sweep's starting positions, and the last key's
       * correction is never applied. */
      for (int k = k0; k < n; k++) {
        float *c = &corrections[size_t(k) * 3];
        c[0] = c[1] = c[2] = 0.0f;
        float part[3];
        if (k > 0) {
          length_correction(point.keys[k].position, point.keys[k - 1].position,
                            point.keys[k - 1].length, m, part);
          QVI_v3_add(c, c, part);
        }
        if (k < n - 1) {
          length_correction(point.keys[k].position, point.keys[k + 1].position,
                            point.keys[k].length, m, part);
          QVI_v3_add(c, c, part);
        }
        if (k > k0) {
          QVI_v3_add(point.keys[k - 1].position, point.keys[k - 1].position,
                     &corrections[size_t(k - 1) * 3]);
        }
      }
    }
  }
}

// Works on flagged points of a particle system, and needs the face tree and the face array built
// beforehand. Lengths can change here, which is why pe_restore_lengths follows.
void pe_keep_off_emitter(Scene *scene, Object *ob, PTCacheEdit *edit)
{
  const ParticleEditSettings *pset = PE_scene_settings(scene);
  ParticleSystem *psys = edit->system;
  if (!pset || !(pset->flag & PE_EMITTER_DEFLECT) || !psys || (psys->flag & PSYS_GLOBAL_HAIR) ||
      !pe_emitter_mesh(ob, psys) || !edit->emitter_tree || !edit->emitter_faces) {
    return;
  }
  DerivedMesh *dm = pe_emitter_mesh(ob, psys);
  for (int p = 0; p < edit->point_count && p < psys->totpart; p++) {
    PTCacheEditPoint &point = edit->points[p];
    if (!(point.flag & EDIT_POINT_RECALC) || point.key_count < 2) {
      continue;
    }
    float hairmat[4][4], hairimat[4][4];
    // Face centres and normals are compared in object space, so the strand is taken there and
    // brought back with the inverse at the end. Leaving the loop body between the two transforms
    // would strand the keys in the wrong space.
    QKE_particle_hair_to_object_matrix(ob, dm, psys->part->from, &psys->particles[p], hairmat);
    QVI_m4_invert(hairimat, hairmat);
    for (int k = 0; k < point.key_count; k++) {
      QVI_m4_transform_point(hairmat, point.keys[k].position);
    }
    const float *k0 = point.keys[0].position, *k1 = point.keys[1].position;
    const float seg[3] = {k1[0] - k0[0], k1[1] - k0[1], k1[2] - k0[2]};
    // The clearance scales with the first segment, and key 1 gets three quarters of it. With
    // emitterdist 0.25 and a segment of length 2, key 1 must clear 0.375 and the later keys about
    // 0.5, after the factor at the end of the loop.
    float dist = pset->emitterdist * 0.75f * QVI_v3_length(seg);
    // The root is skipped, so it stays where it sits on the emitter.
    for (int k = 1; k < point.key_count; k++) {
      float *co = point.keys[k].position;
      const int face = QVI_kdtree_nearest(edit->emitter_tree, co, nullptr, nullptr);
      if (face >= 0) {
        // Each face takes six floats, the centre followed by the normal, so face 2 starts at index
        // 12.
        const float *centre = edit->emitter_faces + 6 * face;
        const float *normal = centre + 3;
        const float d[3] = {co[0] - centre[0], co[1] - centre[1], co[2] - centre[2]};
        const float h = QVI_v3_dot(d, normal);
        // h is signed, so a key behind the face is also below dist and is pushed out through it: h
        // of -0.1 with dist 0.5 moves it 0.6 along the normal.
        if (h < dist) {
          float dir[3] = {normal[0], normal[1], normal[2]};
          QVI_v3_normalize(dir);
          for (int i = 0; i < 3; i++) {
            co[i] += (dist - h) * dir[i];
          }
        }
      }
      if (k == 1) {
        dist *= 1.3333f;
      }
    }
    for (int k = 0; k < point.key_count; k++) {
      QVI_m4_transform_point(hairimat, point.keys[k].position);
    }
  }
}

// Walks from root to tip, keeping each segment's direction but setting its stored length. Every
// key is placed from a predecessor already corrected, so the order can't be reversed, and the root
// never moves. A segment from 0 to 3 with stored length 2 puts the key at 2.
void pe_restore_lengths(Scene *scene, PTCacheEdit *edit)
{
  if (!keeps_lengths(PE_scene_settings(scene), edit)) {
    return;
  }
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    if (!(point.flag & EDIT_POINT_RECALC)) {
      continue;
    }
    for (int k = 1; k < point.key_count; k++) {
      const float *prev = point.keys[k - 1].position;
      float *co = point.keys[k].position;
      float d[3] = {co[0] - prev[0], co[1] - prev[1], co[2] - prev[2]};
      QVI_v3_normalize(d);
      for (int i = 0; i < 3; i++) {
        co[i] = prev[i] + d[i] * point.keys[k - 1].length;
      }
    }
  }
}

// Refreshes all points, flagged or not, for particle systems with edit data and an emitter mesh.
// World-space hair is copied as it stands; other hair goes through a matrix built once per point.
void pe_update_world_positions(Object *ob, PTCacheEdit *edit)
{
  ParticleSystem *psys = edit ? edit->system : nullptr;
  if (!psys || !psys->edit || !pe_emitter_mesh(ob, psys)) {
    return;
  }
  const bool global = psys->flag & PSYS_GLOBAL_HAIR;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    float mat[4][4];
    if (!global) {
      pe_point_world_matrix(ob, edit, p, mat);
    }
    for (int k = 0; k < point.key_count; k++) {
      PTCacheEditKey &key = point.keys[k];
      if (global) {
        std::memcpy(key.world_position, key.position, sizeof(key.world_position));
      }
      else {
        QVI_m4_transform_point_to(key.world_position, mat, key.position);
      }
    }
  }
}

/* The part of w perpendicular to v. */
static void perpendicular_part(const float w[3], const float v[3], float out[3])
{
  // A zero v has no direction to remove, so w comes back whole and the division by zero is
  // avoided.
  const float vv = QVI_v3_dot(v, v);
  const float f = vv > 0.0f ? QVI_v3_dot(w, v) / vv : 0.0f;
  for (int i = 0; i < 3; i++) {
    out[i] = w[i] - v[i] * f;
  }
}

// Applies to cached points only, since edit data with a particle system returns early. Positions
// and times are read and velocities alone are written, so the order of the keys doesn't affect the
// result.
void pe_compute_velocities(Scene *scene, PTCacheEdit *edit)
{
  const ParticleEditSettings *pset = PE_scene_settings(scene);
  if (!pset || !(pset->flag & PE_AUTO_VELOCITY) || edit->system) {
    return;
  }
  const float scale = (edit->cache_id.flag & PTCACHE_VEL_PER_SEC) ? 25.0f : 1.0f;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    const int n = point.key_count;
    if (!(point.flag & EDIT_POINT_RECALC) || n < 2) {
      continue;
    }
    PTCacheEditKey *keys = point.keys;
    auto co = [&](int k) { return keys[k].position; };
    for (int k = 0; k < n; k++) {
      if (!keys[k].velocity) {
        continue;
      }
      // Inner keys use the neighbours on both sides, the ends use their single segment. With 4
      // keys, key 0 spans 0 to 1, key 2 spans 1 to 3 and key 3 spans 2 to 3.
      const int a = k == 0 ? 0 : (k == n - 1 ? n - 2 : k - 1);
      const int b = k == 0 ? 1 : (k == n - 1 ? n - 1 : k + 1);
      float v[3] = {co(b)[0] - co(a)[0], co(b)[1] - co(a)[1], co(b)[2] - co(a)[2]};
      const float dt = *keys[b].time - *keys[a].time;
      // Equal or reversed times, and NaN, leave the old velocity in place rather than dividing by
      // them.
      if (!(dt > 0.0f)) {
        continue;
      }
      // An end key has just one segment, so half of the sideways part of the next one is added to
      // follow the curve. For keys at (0,0), (1,0) and (2,1), key 0 has v (1,0) and w (-1,-1); the
      // perpendicular part is (0,-1), which gives (1,-0.5).
      if (n > 2 && (k == 0 || k == n - 1)) {
        const int c = k == 0 ? 1 : n - 3, d = k == 0 ? 2 : n - 2;
        const float w[3] = {co(c)[0] - co(d)[0], co(c)[1] - co(d)[1], co(c)[2] - co(d)[2]};
        float perp[3];
        perpendicular_part(w, v, perp);
        for (int i = 0; i < 3; i++) {
          v[i] += 0.5f * perp[i];
        }
      }
      for (int i = 0; i < 3; i++) {
        keys[k].velocity[i] = v[i] * scale / dt;
      }
    }
  }
}

// The hidden flag is set or cleared on every key, so switching the fade off, or leaving point
// select mode, shows them all again.
void PE_hide_keys_outside_fade(Scene *scene, PTCacheEdit *edit, float frame)
{
  const ParticleEditSettings *pset = PE_scene_settings(scene);
  if (!edit) {
    return;
  }
  const bool fade = pset && (pset->flag & PE_FADE_TIME) && pset->selectmode == PE_SELECT_POINT;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    for (int k = 0; k < point.key_count; k++) {
      PTCacheEditKey &key = point.keys[k];
      // The limit itself is outside the window: at frame 10 with fade_frames 5, times 6 to 14 stay
      // visible while 5 and 15 are hidden.
      if (fade && !(std::fabs(frame - *key.time) < float(pset->fade_frames))) {
        key.flag |= EDIT_KEY_HIDDEN;
      }
      else {
        key.flag &= ~EDIT_KEY_HIDDEN;
      }
    }
  }
}

// The recalc flags are cleared last, as the end of a pass: the steps before it use them to pick
// their points, and a flag left set would make the next pass process the point again.
static void rebuild_paths_and_clear(Scene *scene, Object *ob, PTCacheEdit *edit)
{
  QKE_particle_edit_path_cache(scene, ob, edit, float(scene->r.cfra));
  for (int p = 0; p < edit->point_count; p++) {
    edit->points[p].flag &= ~EDIT_POINT_RECALC;
  }
}

/* The object's edit data with every point flagged unless only_flagged; null without one. */
static PTCacheEdit *edit_to_update(Scene *scene, Object *ob, int only_flagged)
{
  PTCacheEdit *edit = PE_find_edit(scene, ob);
  if (edit && !only_flagged) {
    for (int p = 0; p < edit->point_count; p++) {
      edit->points[p].flag |= EDIT_POINT_RECALC;
    }
  }
  return edit;
}

// With only_flagged set, the caller must already have put EDIT_POINT_RECALC on the points it
// changed, or the length, deflection and velocity steps skip them.
void PE_update_after_edit(Scene *scene, Object *ob, int only_flagged)
{
  PTCacheEdit *edit = edit_to_update(scene, ob, only_flagged);
  if (!edit) {
    return;
  }
  // Relaxing comes first because it is approximate, then deflection moves keys off the surface,
  // and the exact restore repairs the lengths after both. It has the last word, so a key may end
  // up nearer the emitter than the deflection put it.
  pe_relax_lengths(scene, edit);
  pe_keep_off_emitter(scene, ob, edit);
  pe_restore_lengths(scene, edit);
  if (PE_mesh_mirror_enabled(ob)) {
    pe_apply_mirror(ob, edit->system);
  }
  // World positions are derived from the local ones, so they wait until lengths, deflection and
  // mirroring have finished moving keys.
  pe_update_world_positions(ob, edit);
  pe_compute_velocities(scene, edit);
  PE_hide_keys_outside_fade(scene, edit, float(scene->r.cfra));
  rebuild_paths_and_clear(scene, ob, edit);
  if (edit->system) {
    edit->system->flag &= ~PSYS_HAIR_UPDATED;
  }
}

// Key positions don't change with the selection, so lengths, mirror and velocities are left alone
// and only the paths are rebuilt.
void PE_selection_changed(Scene *scene, Object *ob, int only_flagged)
{
  PTCacheEdit *edit = edit_to_update(scene, ob, only_flagged);
  if (!edit) {
    return;
  }
  ParticleSystem *psys = edit->system;
  if (psys) {
    for (int p = 0; p < edit->point_count && p < psys->totpart; p++) {
      const PTCacheEditPoint &point = edit->points[p];
      ParticleData &pa = psys->particles[p];
      for (int k = 0; k < point.key_count && k < pa.totkey; k++) {
        // The key's flags are mirrored into the hair, keeping the selection there in step with the
        // edit data. The loops stop at the smaller of the two counts on both levels.
        pa.hair[k].editflag = point.keys[k].flag;
      }
    }
  }
  rebuild_paths_and_clear(scene, ob, edit);
}
