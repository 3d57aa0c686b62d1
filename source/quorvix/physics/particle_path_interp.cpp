/*
 * Evaluates a particle's path at a given time from an edit point, keyed keys, cached frames or
 * hair keys. QKE_particle_interpolation_init picks the starting keys and the time range, and
 * QKE_particle_interpolate_path then advances to the keys around the wanted time and blends them.
 * The positions kept in ParticlePathInterp only move forward, so one path must be sampled in
 * ascending time, with a new init before starting over. The value functions at the end read
 * per-vertex values at a particle's place on the mesh.
 */
#include "QKE_particle_path.h"

#include "QKE_DerivedMesh.h"
#include "QKE_key.h"
#include "QKE_particle_edit.h"
#include "QKE_particle_emitter.h"
#include "QKE_ptcache.h"
#include "QVI_math_geom.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include <algorithm>
#include <cstring>

#include "key_types.h"
#include "meshdata_types.h"
#include "particle_types.h"
#include "physics_types.h"

// The sources are tried in the order edit point, keyed, cache, hair, and
// QKE_particle_interpolate_path must test them in the same order. A source without keys leaves
// null key pointers and a time range of zero, upon which the interpolator returns with the result
// untouched.
void QKE_particle_interpolation_init(const ParticleData *pa, ParticlePathInterp *pind)
{
  if (pind->epoint) {
    PTCacheEditPoint *point = pind->epoint;
    if (point->key_count < 1) {
      pind->ekey[0] = pind->ekey[1] = nullptr;
      pind->birthtime = pind->dietime = 0.0f;
      return;
    }
    pind->ekey[0] = point->keys;
    // A null second key marks a path with a single key, which is later handed out unblended. Hair
    // differs: it repeats its only key instead.
    pind->ekey[1] = point->key_count > 1 ? point->keys + 1 : nullptr;
    pind->birthtime = *point->keys[0].time;
    pind->dietime = *point->keys[point->key_count - 1].time;
  }
  else if (pind->keyed) {
    if (!pa || !pa->keys || pa->totkey < 1) {
      pind->kkey[0] = pind->kkey[1] = nullptr;
      pind->birthtime = pind->dietime = 0.0f;
      return;
    }
    pind->kkey[0] = pa->keys;
    pind->kkey[1] = pa->totkey > 1 ? pa->keys + 1 : nullptr;
    pind->birthtime = pa->keys[0].time;
    pind->dietime = pa->keys[pa->totkey - 1].time;
  }
  else if (pind->cache) {
    pind->cursor = nullptr;
    // An index of -1 only places the cursor and reads no key, which is why both key pointers may
    // be null here.
    QKE_particle_cache_keys_at(pind->cache, &pind->cursor, nullptr, -1, 0.0f, nullptr);
    pind->birthtime = pa ? pa->time : float(pind->cache->startframe);
    pind->dietime = pa ? pa->dietime : float(pind->cache->endframe);
  }
  else if (pa && pa->hair && pa->totkey > 0) {
    pind->hkey[0] = pa->hair;
    pind->hkey[1] = pa->totkey > 1 ? pa->hair + 1 : pa->hair;
    pind->birthtime = pa->hair[0].time;
    pind->dietime = pa->hair[pa->totkey - 1].time;
    if (pind->dm) {
      MVert *verts = pind->dm->vertArray(pind->dm);
      const int last = pind->dm->numVerts - 1;
      pind->mvert[0] = verts + std::min(pa->hair_index, last);
      pind->mvert[1] = verts + std::min(pa->hair_index + (pa->totkey > 1 ? 1 : 0), last);
    }
  }
  else {
    pind->hkey[0] = pind->hkey[1] = nullptr;
    pind->birthtime = pind->dietime = 0.0f;
  }
}

/* The cells of frame pm's slot data, for the key of point position i. */
static bool cache_frame_key(PTCacheMem *pm, int p, ParticleKey *key)
{
  // index_array holds positions counted from 1, with 0 for a particle that the frame does not
  // contain: an entry of 5 reads position 4. Without the array, particle p sits at position p.
  int pos = p;
  if (pm->index_array) {
    pos = pm->index_array[p] - 1;
    if (pos < 0) {
      return false;
    }
  }
  if (pos >= pm->totpoint) {
    return false;
  }
  void *cells[PTCACHE_DATA_SLOTS];
  for (int s = 0; s < PTCACHE_DATA_SLOTS; s++) {
    // Kinds of data that the frame does not declare are passed on as null, whatever data[s] holds.
    cells[s] = (pm->data_types & (1 << s)) ? pm->data[s] : nullptr;
  }
  QKE_ptcache_key_from_slots(key, pos, cells, float(pm->frame));
  return true;
}

// Fetches the two stored frames around a time. The cursor names the newer one and starts at the
// second frame, so it has a predecessor to read. With a single stored frame it stays null, and
// both keys come out equal.
void QKE_particle_cache_keys_at(PointCache *cache, PTCacheMem **cursor, ParticleKey *newer, int p,
                                float time, ParticleKey *older)
{
  PTCacheMem *first = static_cast<PTCacheMem *>(cache->mem_cache.first);
  if (p < 0) {
    *cursor = first ? first->next : nullptr;
    return;
  }
  if (!*cursor) {
    if (!first) {
      return;
    }
    /* A particle absent from a frame keeps the key it had (zeroed by the caller). */
    cache_frame_key(first, p, newer);
    *older = *newer;
    return;
  }
  // With frames 1, 5 and 9 and a time of 6, the cursor moves from 5 to 9 and the pair becomes 5
  // and 9. Beyond the last frame it stays on that frame.
  while ((*cursor)->next && time > float((*cursor)->frame)) {
    *cursor = (*cursor)->next;
  }
  PTCacheMem *pm = *cursor;
  if (!cache_frame_key(pm, p, newer)) {
    newer->time = float(pm->frame);
  }
  // A particle missing from the older frame rests at its newer key across the span. The older
  // frame's own time is kept, so the length of the span stays right.
  if (!cache_frame_key(pm->prev, p, older)) {
    *older = *newer;
    older->time = float(pm->prev->frame);
  }
}

// A negative type blends keys 1 and 2 by position and velocity, ignores keys 0 and 3, and yields a
// velocity regardless of the flag. Other types weight all four positions, and their velocity is
// the change over 0.001 of t, not scaled to a unit of time.
void QKE_particle_interpolate_keys(int type, const ParticleKey keys[4], float t,
                                   ParticleKey *result, int velocity)
{
  if (type < 0) {
    QVI_v3_interp_cubic(result->co, result->vel, keys[1].co, keys[1].vel, keys[2].co,
                        keys[2].vel, t);
    return;
  }
  float w[4];
  QKE_key_interp_weights(t, w, type);
  QVI_v3_interp4(result->co, keys[0].co, keys[1].co, keys[2].co, keys[3].co, w);
  if (velocity) {
    float co[3];
    // Close to the end a forward step would leave the span, so the difference is taken backwards.
    // Both branches subtract the earlier position from the later one, so the direction agrees.
    if (t <= 0.999f) {
      QKE_key_interp_weights(t + 0.001f, w, type);
      QVI_v3_interp4(co, keys[0].co, keys[1].co, keys[2].co, keys[3].co, w);
      QVI_v3_sub(result->vel, co, result->co);
    }
    else {
      QKE_key_interp_weights(t - 0.001f, w, type);
      QVI_v3_interp4(co, keys[0].co, keys[1].co, keys[2].co, keys[3].co, w);
      QVI_v3_sub(result->vel, result->co, co);
    }
  }
}

/* With keyed timing the particle rests at each target for its duration: the time that the keys
 * see. Without targets the particle's own time stands. */
static float keyed_timing_time(const ParticleSystem *psys, const ParticleData *pa, float real)
{
  const ParticleTarget *first = static_cast<const ParticleTarget *>(psys->targets.first);
  if (!first) {
    return real;
  }
  const ParticleTarget *pt = first->next;
  // Target times count from the particle's birth. For birth 10 and targets at 0 (duration 5) and
  // 20, a time of 13 is held at 10, 18 passes unchanged, and 35 lies past the last target and
  // becomes 30.
  while (pt && pa->time + pt->time < real) {
    pt = pt->next;
  }
  if (pt) {
    const ParticleTarget *before = pt->prev;
    if (pa->time + before->time + before->duration > real) {
      real = pa->time + before->time;
    }
  }
  else {
    const ParticleTarget *last = static_cast<const ParticleTarget *>(psys->targets.last);
    real = pa->time + last->time;
  }
  return real;
}

// A mesh vertex overrides the position stored in the hair key, while the time comes from the key
// in both cases.
static void hair_key_to_key(const HairKey *hk, const MVert *mv, ParticleKey *key)
{
  QVI_v3_copy(key->co, mv ? mv->co : hk->co);
  key->time = hk->time;
}

// result->time is an input: a negative value gives the absolute time with its sign flipped,
// otherwise the time is derived from t. A blended result leaves that field as the caller set it.
// keys[1] and keys[2] enclose the wanted time; keys[0] and keys[3] are their outer neighbours,
// needed only by the four-key blends.
void QKE_particle_interpolate_path(ParticleSystem *psys, int p, const ParticleData *pa, float t,
                                   float fps, ParticlePathInterp *pind, ParticleKey *result)
{
  ParticleKey keys[4];
  memset(keys, 0, sizeof(keys));
  float real_t;
  const bool point_vel = pind->epoint && pind->epoint->key_count > 0 &&
                         pind->epoint->keys[0].velocity;
  // Sources that store velocities can use the cubic blend. Hair, and edit points without velocity,
  // have only positions and need the outer neighbours to shape the curve.
  const bool from_keys = (!pind->epoint && (pind->keyed || pind->cache)) || point_vel;

  if (pind->epoint) {
    if (!pind->ekey[0]) {
      return;
    }
    PTCacheEditPoint *point = pind->epoint;
    if (!pind->ekey[1]) {
      QKE_particle_edit_key_to_key(pind->ekey[0], result);
      return;
    }
    real_t = result->time < 0.0f ?
                 -result->time :
                 *pind->ekey[0]->time + t * (pind->dietime - *pind->ekey[0]->time);
    PTCacheEditKey *first = point->keys, *last = point->keys + point->key_count - 1;
    while (pind->ekey[1] < last && *pind->ekey[1]->time < real_t) {
      pind->ekey[1]++;
    }
    pind->ekey[0] = pind->ekey[1] - 1;
    // At either end of the path the missing neighbour is replaced by the end key itself, so the
    // four-key blend has all its inputs.
    QKE_particle_edit_key_to_key(pind->ekey[0] > first ? pind->ekey[0] - 1 : pind->ekey[0],
                                 &keys[0]);
    QKE_particle_edit_key_to_key(pind->ekey[0], &keys[1]);
    QKE_particle_edit_key_to_key(pind->ekey[1], &keys[2]);
    QKE_particle_edit_key_to_key(pind->ekey[1] < last ? pind->ekey[1] + 1 : pind->ekey[1],
                                 &keys[3]);
  }
  else if (pind->keyed) {
    if (!pind->kkey[0]) {
      return;
    }
    if (!pind->kkey[1]) {
      *result = *pind->kkey[0];
      return;
    }
    real_t = result->time < 0.0f ?
                 -result->time :
                 pind->kkey[0]->time + t * (pind->dietime - pind->kkey[0]->time);
    if (psys && pa && psys->part && psys->part->phystype == PART_PHYS_KEYED &&
        (psys->flag & PSYS_KEYED_TIMING)) {
      real_t = keyed_timing_time(psys, pa, real_t);
    }
    if (pa) {
      // std::clamp requires a lower bound no greater than the upper one, so a dietime before birth
      // is raised to the birth time.
      real_t = std::clamp(real_t, pa->time, std::max(pa->time, pa->dietime));
    }
    const ParticleKey *last = pa ? pa->keys + pa->totkey - 1 : pind->kkey[1];
    while (pind->kkey[1] < last && pind->kkey[1]->time < real_t) {
      pind->kkey[1]++;
    }
    pind->kkey[0] = pind->kkey[1] - 1;
    // Only the middle pair is filled, as the cubic blend does not read the outer keys.
    keys[1] = *pind->kkey[0];
    keys[2] = *pind->kkey[1];
  }
  else if (pind->cache) {
    real_t = result->time < 0.0f ? -result->time :
                                   (pa ? pa->time + t * (pa->dietime - pa->time) : t);
    QKE_particle_cache_keys_at(pind->cache, &pind->cursor, &keys[2], p, real_t, &keys[1]);
  }
  else {
    if (!pind->hkey[0] || !pa) {
      return;
    }
    real_t = result->time < 0.0f ?
                 -result->time :
                 pind->hkey[0]->time + t * (pind->dietime - pind->hkey[0]->time);
    const HairKey *last = pa->hair + pa->totkey - 1;
    const HairKey *first = pa->hair;
    // Steps back to the vertex of the strand's first key, so that vertices can be indexed by the
    // same offsets as the keys.
    MVert *vfirst = pind->dm ? pind->mvert[0] - (pind->hkey[0] - first) : nullptr;
    while (pind->hkey[1] < last && pind->hkey[1]->time < real_t) {
      pind->hkey[1]++;
    }
    pind->hkey[0] = pind->hkey[1] > first ? pind->hkey[1] - 1 : pind->hkey[1];
    MVert *mv[4] = {nullptr, nullptr, nullptr, nullptr};
    if (vfirst) {
      pind->mvert[0] = vfirst + (pind->hkey[0] - first);
      pind->mvert[1] = vfirst + (pind->hkey[1] - first);
    }
    const HairKey *h[4] = {pind->hkey[0] > first ? pind->hkey[0] - 1 : pind->hkey[0],
                           pind->hkey[0], pind->hkey[1],
                           pind->hkey[1] < last ? pind->hkey[1] + 1 : pind->hkey[1]};
    for (int i = 0; i < 4; i++) {
      if (vfirst) {
        mv[i] = vfirst + (h[i] - first);
      }
      hair_key_to_key(h[i], mv[i], &keys[i]);
    }
  }

  // A strand with one key puts the same key in both places, which makes dfra 0; keyt then stays 0
  // and the division is avoided.
  const float dfra = keys[2].time - keys[1].time;
  /* Past the last key (or before the first) the end key stands. */
  const float keyt = dfra != 0.0f ? std::clamp((real_t - keys[1].time) / dfra, 0.0f, 1.0f) : 0.0f;

  if (from_keys) {
    // The key velocities are per second, but the blend runs from 0 to 1 over the span. Between
    // frames 10 and 20 at 25 fps, a velocity of 5 becomes 2; the blended velocity is converted
    // back with the inverse factor below.
    QVI_v3_scale(keys[1].vel, keys[1].vel, dfra / fps);
    QVI_v3_scale(keys[2].vel, keys[2].vel, dfra / fps);
    QVI_quat_slerp(result->rot, keys[1].rot, keys[2].rot, keyt);
  }
  // A quaternion of all zeros is not a rotation, so it is turned into the identity.
  if (from_keys && QVI_quat_dot(result->rot, result->rot) == 0.0f) {
    result->rot[0] = 1.0f;
  }
  // The cardinal curve passes through the hair keys, whereas the B-spline is smoother and only
  // runs near them.
  const int type = from_keys ? -1 : (pind->bspline ? KEY_BSPLINE : KEY_CARDINAL);
  QKE_particle_interpolate_keys(type, keys, keyt, result, 1);
  if (from_keys) {
    if (dfra != 0.0f) {
      QVI_v3_scale(result->vel, result->vel, fps / dfra);
    }
    else {
      QVI_v3_copy(result->vel, keys[2].vel);
    }
  }
}

// The weights are not rescaled when the fourth is left out, so for a triangle the first three must
// add up to 1 on their own.
float QKE_particle_value_from_weights(const float w[4], float a, float b, float c, float d,
                                      int use_d)
{
  float value = w[0] * a + w[1] * b + w[2] * c;
  if (use_d) {
    value += w[3] * d;
  }
  return value;
}

// Gives 0 when there is nothing to read: no values, an index outside the mesh, or a source other
// than vertices, faces or volume.
float QKE_particle_interpolate_value(DerivedMesh *dm, int from, int index, const float fw[4],
                                     const float *values)
{
  if (!values || index < 0) {
    return 0.0f;
  }
  if (from == PART_FROM_VERT) {
    return index < dm->numVerts ? values[index] : 0.0f;
  }
  if (from == PART_FROM_FACE || from == PART_FROM_VOLUME) {
    if (index >= dm->numFaces) {
      return 0.0f;
    }
    const MFace *mf = dm->faceArray(dm) + index;
    // In an MFace a v4 of 0 marks a triangle, so it must not be read as a reference to vertex 0.
    return QKE_particle_value_from_weights(fw, values[mf->v1], values[mf->v2], values[mf->v3],
                                           mf->v4 ? values[mf->v4] : 0.0f, mf->v4 != 0);
  }
  return 0.0f;
}

// A particle that cannot be mapped onto the mesh also gets 0. Used as a length weight, that
// shrinks its path to a single point.
float QKE_particle_value_from_verts(DerivedMesh *dm, int from, const ParticleData *pa,
                                    const float *values)
{
  int index;
  float fw[4];
  if (!dm || !QKE_particle_map_index_on_dm(dm, from, pa->num, pa->num_dmcache, pa->fuv,
                                           pa->foffset, &index, fw)) {
    return 0.0f;
  }
  return QKE_particle_interpolate_value(dm, from, index, fw, values);
}

// Position and time must be present. Velocity and rotation are optional, and the key keeps its
// former values where they are missing, so the interpolator passes in zeroed keys.
void QKE_particle_edit_key_to_key(const PTCacheEditKey *ekey, ParticleKey *key)
{
  QVI_v3_copy(key->co, ekey->position);
  if (ekey->velocity) {
    QVI_v3_copy(key->vel, ekey->velocity);
  }
  if (ekey->rotation) {
    memcpy(key->rot, ekey->rotation, sizeof(key->rot));
  }
  key->time = *ekey->time;
}
