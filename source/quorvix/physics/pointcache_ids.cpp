/* Identifiers of the soft-body, cloth and smoke caches with their callbacks, collecting every
 * identifier of an object, and a cache's frame range. */
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "HOOK_registry.h"
#include "smoke_API.h"
#include "MEM_guardedalloc.h"
#include "QKE_cloth.h"
#include "QKE_dupli.h"
#include "QKE_object_transform.h"
#include "QKE_ptcache.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"

#include "dupli_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "ptcache_file.h"


// A cell is an untyped pointer to three floats; copying them as bytes, here and in cell_put, asks
// no float alignment of the cell.
static void cell_get(float *dst, const void *cell) { memcpy(dst, cell, 3 * sizeof(float)); }
static void cell_put(void *cell, const float *src) { memcpy(cell, src, 3 * sizeof(float)); }

/* Position and velocity of one point along the Hermite curve between the state it holds (key 1)
 * and the newer frame's cells or legacy record; velocities are per frame. */
static void ptcache_points_interp(float pos[3], float vel[3], void **cells, const float *legacy_co,
                                  const float *legacy_vel, float frame, float frame_older,
                                  float frame_newer)
{
  // Two equal frames would make dfra zero and t meaningless, so the state already held stands as
  // it is.
  if (frame_older == frame_newer) {
    return;
  }
  // The newer key starts as a copy of the older one, so a channel whose cell is null has the same
  // value at both ends of the curve.
  float p2[3] = {pos[0], pos[1], pos[2]}, m2[3] = {vel[0], vel[1], vel[2]};
  if (legacy_co) {
    memcpy(p2, legacy_co, sizeof(p2));
    memcpy(m2, legacy_vel, sizeof(m2));
  }
  else {
    if (cells[PTCACHE_DATA_LOCATION]) {
      cell_get(p2, cells[PTCACHE_DATA_LOCATION]);
    }
    if (cells[PTCACHE_DATA_VELOCITY]) {
      cell_get(m2, cells[PTCACHE_DATA_VELOCITY]);
    }
  }
  const float dfra = frame_newer - frame_older;
  const float t = (frame - frame_older) / dfra;
  for (int k = 0; k < 3; k++) {
    // P1 and M1 are copied before pos[k] and vel[k] are overwritten. Velocities are multiplied by
    // dfra because the curve runs over t from 0 to 1 and not over frames, and the result is
    // divided by dfra again. From rest at 0 to rest at 10 over frames 10 to 20, frame 15 gives t =
    // 0.5, a = 30, b = -20, position 7.5 - 2.5 = 5 and velocity 15 / 10 = 1.5 per frame.
    const float P1 = pos[k], M1 = vel[k] * dfra, P2 = p2[k], M2 = m2[k] * dfra;
    const float a = 3.0f * (P2 - P1) - 2.0f * M1 - M2;
    const float b = 2.0f * (P1 - P2) + M1 + M2;
    pos[k] = P1 + M1 * t + a * t * t + b * t * t * t;
    vel[k] = (M1 + 2.0f * a * t + 3.0f * b * t * t) / dfra;
  }
}

/* ---------------------------------------------------------------------- */
/* Soft bodies                                                             */

static int ptcache_softbody_count(void *owner_data, int /*frame*/)
{
  const SoftBody *sb = static_cast<const SoftBody *>(owner_data);
  // Without a point array the body has zero points, whatever totpoint says. The store callback
  // indexes bpoint unchecked, so it must be called with indices below this count.
  return sb->bpoint ? sb->totpoint : 0;
}

static int ptcache_softbody_store(int index, void *owner_data, void **cells, int /*frame*/)
{
  const BodyPoint *bp = static_cast<SoftBody *>(owner_data)->bpoint + index;
  if (cells[PTCACHE_DATA_LOCATION]) {
    cell_put(cells[PTCACHE_DATA_LOCATION], bp->pos);
  }
  if (cells[PTCACHE_DATA_VELOCITY]) {
    cell_put(cells[PTCACHE_DATA_VELOCITY], bp->vec);
  }
  return 1;
}

static void ptcache_softbody_load(int index, void *owner_data, void **cells, float /*fps*/,
                                  float /*frame*/, const float *legacy)
{
  SoftBody *sb = static_cast<SoftBody *>(owner_data);
  // A cache made when the body had more points can name an index past the array; such a point is
  // ignored.
  if (index < 0 || index >= sb->totpoint) {
    return;
  }
  BodyPoint *bp = sb->bpoint + index;
  // The legacy record is six floats, position in 0 to 2 and velocity in 3 to 5, which are the 24
  // bytes ptcache_legacy_record_size gives for this type. The cells are not looked at then.
  if (legacy) {
    memcpy(bp->pos, legacy, sizeof(bp->pos));
    memcpy(bp->vec, legacy + 3, sizeof(bp->vec));
    return;
  }
  if (cells[PTCACHE_DATA_LOCATION]) {
    cell_get(bp->pos, cells[PTCACHE_DATA_LOCATION]);
  }
  if (cells[PTCACHE_DATA_VELOCITY]) {
    cell_get(bp->vec, cells[PTCACHE_DATA_VELOCITY]);
  }
}

// Needs the older frame loaded first: the point's own pos and vec are the first key, and the
// result overwrites them. A second call without a new load would start from an already
// interpolated state.
static void ptcache_softbody_interp(int index, void *owner_data, void **cells, float /*fps*/,
                                    float frame, float frame_older, float frame_newer,
                                    const float *legacy)
{
  SoftBody *sb = static_cast<SoftBody *>(owner_data);
  if (index < 0 || index >= sb->totpoint) {
    return;
  }
  BodyPoint *bp = sb->bpoint + index;
  ptcache_points_interp(bp->pos, bp->vec, cells, legacy, legacy ? legacy + 3 : nullptr, frame,
                        frame_older, frame_newer);
}

// Zeroing the whole identifier leaves each callback the caller does not set at null, and means
// this has to run before the caller assigns its own. The owner_data given here is what the
// callbacks cast back, so it must point to the type they expect.
static void ptcache_id_common(PTCacheID *pid, Object *ob, void *owner_data, int type,
                              PointCache **slot, ListBase *list)
{
  memset(pid, 0, sizeof(*pid));
  pid->owner = ob;
  pid->owner_data = owner_data;
  pid->type = type;
  pid->cache = *slot;
  // The slot is the address of the owner's cache pointer, while pid->cache is a copy taken now
  // that does not follow a later change of the slot.
  pid->cache_slot = slot;
  pid->cache_list = list;
  // -1 stands for an identifier without a cache. QKE_ptcache_file_name refreshes this from the
  // cache when it builds a name with an extension.
  pid->stack_index = pid->cache ? pid->cache->index : -1;
  pid->header_write = ptcache_header_write_counts;
  pid->header_read = ptcache_header_read_counts;
}

void QKE_ptcache_id_for_softbody(PTCacheID *pid, Object *ob, SoftBody *sb)
{
  ptcache_id_common(pid, ob, sb, PTCACHE_TYPE_SOFTBODY, &sb->pointcache, &sb->ptcaches);
  pid->store_point = ptcache_softbody_store;
  pid->load_point = ptcache_softbody_load;
  pid->interp_point = ptcache_softbody_interp;
  pid->count_points = ptcache_softbody_count;
  pid->count_stored = ptcache_softbody_count;
  // One bit per channel, numbered by the PTCACHE_DATA_ constants; the set has to agree with the
  // cells that the store and load callbacks handle.
  pid->data_types = (1u << PTCACHE_DATA_LOCATION) | (1u << PTCACHE_DATA_VELOCITY);
}

/* ---------------------------------------------------------------------- */
/* Cloth                                                                   */

static int ptcache_cloth_count(void *owner_data, int /*frame*/)
{
  const ClothModifierData *clmd = static_cast<const ClothModifierData *>(owner_data);
  // A modifier whose cloth has not been built has no vertices to store, so the count is zero and
  // the store callback, which follows clothObject unchecked, has no valid index.
  return clmd->clothObject ? int(clmd->clothObject->vertex_count) : 0;
}

static int ptcache_cloth_store(int index, void *owner_data, void **cells, int /*frame*/)
{
  const ClothVertex *v =
      static_cast<ClothModifierData *>(owner_data)->clothObject->vertices + index;
  if (cells[PTCACHE_DATA_LOCATION]) {
    cell_put(cells[PTCACHE_DATA_LOCATION], v->position);
  }
  if (cells[PTCACHE_DATA_VELOCITY]) {
    cell_put(cells[PTCACHE_DATA_VELOCITY], v->velocity);
  }
  // The goal position travels in the angular velocity channel; ptcache_cloth_load takes it back
  // from the same one, so the two must change together.
  if (cells[PTCACHE_DATA_AVELOCITY]) {
    cell_put(cells[PTCACHE_DATA_AVELOCITY], v->goal_position);
  }
  return 1;
}

// Null when there is no cloth or no such vertex, which makes load and interpolation skip the
// point. After the sign test the cast to unsigned cannot change the index, so the comparison with
// vertex_count is exact.
static ClothVertex *cloth_vertex(void *owner_data, int index)
{
  Cloth *cloth = static_cast<ClothModifierData *>(owner_data)->clothObject;
  if (!cloth || index < 0 || unsigned(index) >= cloth->vertex_count) {
    return nullptr;
  }
  return cloth->vertices + index;
}

static void ptcache_cloth_load(int index, void *owner_data, void **cells, float /*fps*/,
                               float /*frame*/, const float *legacy)
{
  ClothVertex *v = cloth_vertex(owner_data, index);
  if (!v) {
    return;
  }
  // The nine legacy floats, 36 bytes, run position, goal, velocity. Velocity therefore starts at
  // float 6, the offset ptcache_cloth_interp passes on as well.
  if (legacy) {
    memcpy(v->position, legacy, sizeof(v->position));
    memcpy(v->goal_position, legacy + 3, sizeof(v->goal_position));
    memcpy(v->velocity, legacy + 6, sizeof(v->velocity));
    return;
  }
  if (cells[PTCACHE_DATA_LOCATION]) {
    cell_get(v->position, cells[PTCACHE_DATA_LOCATION]);
  }
  if (cells[PTCACHE_DATA_VELOCITY]) {
    cell_get(v->velocity, cells[PTCACHE_DATA_VELOCITY]);
  }
  if (cells[PTCACHE_DATA_AVELOCITY]) {
    cell_get(v->goal_position, cells[PTCACHE_DATA_AVELOCITY]);
  }
}

static void ptcache_cloth_interp(int index, void *owner_data, void **cells, float /*fps*/,
                                 float frame, float frame_older, float frame_newer,
                                 const float *legacy)
{
  // Position and velocity are interpolated; the goal position stays as the last load left it.
  if (ClothVertex *v = cloth_vertex(owner_data, index)) {
    ptcache_points_interp(v->position, v->velocity, cells, legacy, legacy ? legacy + 6 : nullptr,
                          frame, frame_older, frame_newer);
  }
}

void QKE_ptcache_id_for_cloth(PTCacheID *pid, Object *ob, ClothModifierData *clmd)
{
  ptcache_id_common(pid, ob, clmd, PTCACHE_TYPE_CLOTH, &clmd->point_cache, &clmd->ptcaches);
  pid->store_point = ptcache_cloth_store;
  pid->load_point = ptcache_cloth_load;
  pid->interp_point = ptcache_cloth_interp;
  pid->count_points = ptcache_cloth_count;
  pid->count_stored = ptcache_cloth_count;
  pid->data_types = (1u << PTCACHE_DATA_LOCATION) | (1u << PTCACHE_DATA_VELOCITY) |
                    (1u << PTCACHE_DATA_AVELOCITY);
}

/* ---------------------------------------------------------------------- */
/* Smoke                                                                   */

static int64_t smoke_cells(const int res[3])
{
  // The casts come before the multiplication: 2048 x 2048 x 512 is 2147483648, one more than a
  // 32-bit int holds.
  return int64_t(res[0]) * int64_t(res[1]) * int64_t(res[2]);
}

/* Cell counts above the point count's range are no grid a cache file can describe. */
static int smoke_count_of(const int res[3])
{
  const int64_t n = smoke_cells(res);
  // A 2048 x 2048 x 511 grid has 2143289344 cells and passes; with 512 layers the count becomes 0,
  // as it does when an axis is zero.
  return n > 0 && n <= INT32_MAX ? int(n) : 0;
}

static int ptcache_smoke_count(void *owner_data, int /*frame*/)
{
  const SmokeModifierData *smd = static_cast<const SmokeModifierData *>(owner_data);
  const SmokeDomainSettings *sds = smd->domain;
  return sds && sds->fluid ? smoke_count_of(sds->res) : 0;
}

static int ptcache_smoke_turbulence_count(void *owner_data, int /*frame*/)
{
  const SmokeModifierData *smd = static_cast<const SmokeModifierData *>(owner_data);
  const SmokeDomainSettings *sds = smd->domain;
  // Turbulence has its own finer resolution and its own object. A domain without it still gets an
  // identifier from QKE_ptcache_collect_ids, which then counts zero points.
  return sds && sds->wt ? smoke_count_of(sds->res_wt) : 0;
}

static int smoke_mode(int comp)
{
  // The value 1 picks LZMA; any other value, zero included, falls to LZO.
  return comp == 1 ? PTCACHE_COMPRESS_LZMA : PTCACHE_COMPRESS_LZO;
}

/* Writes each grid of bytes[i] bytes (a null grid as zeros); 1 when all were written. */
static int smoke_write_grids(PTCacheFile *pf, const unsigned char *const *grids,
                             const size_t *bytes, int count, int mode)
{
  // One work buffer serves the grids in turn, so it is sized for the worst case of the largest.
  size_t largest = 0;
  for (int i = 0; i < count; i++) {
    largest = bytes[i] > largest ? bytes[i] : largest;
  }
  unsigned char *work = static_cast<unsigned char *>(
      MEM_alloc_block(ptcache_stream_capacity(largest), "pointcache_lzo_buffer"));
  unsigned char *zeros = nullptr;
  int ok = work != nullptr;
  for (int i = 0; i < count && ok; i++) {
    const unsigned char *in = grids[i];
    if (!in) {
      // Allocated at the first null grid and reused for later ones, with the largest size so that
      // it can stand in for any of them. Writing zeros instead of leaving the grid out keeps the
      // number of streams fixed, which the reader counts on.
      if (!zeros) {
        zeros = static_cast<unsigned char *>(MEM_alloc_block_zeroed(largest, "smoke zero grid"));
      }
      in = zeros;
    }
    // A stream write returns 0 for success. The first failure, a failed allocation among them,
    // ends the loop with the remaining grids unwritten and 0 as the result.
    ok = in && ptcache_stream_write(pf, in, bytes[i], work, mode) == 0;
  }
  for (unsigned char *block : {work, zeros}) {
    if (block) {
      MEM_free_block(block);
    }
  }
  return ok;
}

/* Reads each grid into grids[i]; a null target reads into scratch. 1 when all decoded. */
static int smoke_read_grids(PTCacheFile *pf, unsigned char *const *grids, const size_t *bytes,
                            int count)
{
  unsigned char *scratch = nullptr;
  int ok = 1;
  for (int i = 0; i < count && ok; i++) {
    unsigned char *out = grids[i];
    // A grid the solver does not have now still has a stream in the file. Decoding it into scratch
    // moves the file position on to the next grid.
    if (!out) {
      if (!scratch) {
        size_t largest = 0;
        for (int j = 0; j < count; j++) {
          largest = bytes[j] > largest ? bytes[j] : largest;
        }
        scratch = static_cast<unsigned char *>(MEM_alloc_block(largest, "smoke scratch grid"));
      }
      out = scratch;
    }
    // The stream does not record its uncompressed size, so bytes[i], taken from the current
    // resolution, has to match the resolution the frame was written at.
    ok = out && ptcache_stream_read(pf, out, bytes[i]) == 0;
  }
  if (scratch) {
    MEM_free_block(scratch);
  }
  return ok;
}

#define SMOKE_DOMAIN_STREAMS 12

// The array order is the order in the file: shadow, ten solver arrays, obstacles. Storing and
// loading both take it from here, so a change here changes the file format. A 32 x 32 x 32 domain
// has 32768 cells, giving 131072 bytes for each float grid and 32768 for the obstacles at one byte
// a cell.
static void smoke_domain_grids(SmokeDomainSettings *sds, unsigned char **grids, size_t *bytes)
{
  // Starting from null, an array the solver does not set would be stored as zeros and read into
  // scratch.
  float *f[10] = {};
  unsigned char *obstacles = nullptr;
  smoke_solver_arrays(sds->fluid, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8],
                      &f[9], &obstacles);
  const size_t n = size_t(smoke_cells(sds->res));
  grids[0] = reinterpret_cast<unsigned char *>(sds->shadow);
  bytes[0] = 4 * n;
  for (int i = 0; i < 10; i++) {
    grids[1 + i] = reinterpret_cast<unsigned char *>(f[i]);
    bytes[1 + i] = 4 * n;
  }
  grids[11] = obstacles;
  bytes[11] = n;
}

static int ptcache_smoke_store_stream(PTCacheFile *pf, void *owner_data)
{
  SmokeModifierData *smd = static_cast<SmokeModifierData *>(owner_data);
  SmokeDomainSettings *sds = smd->domain;
  if (!sds || !sds->fluid) {
    return 0;
  }
  unsigned char *grids[SMOKE_DOMAIN_STREAMS];
  size_t bytes[SMOKE_DOMAIN_STREAMS];
  smoke_domain_grids(sds, grids, bytes);
  if (!smoke_write_grids(pf, grids, bytes, SMOKE_DOMAIN_STREAMS, smoke_mode(sds->cache_comp))) {
    return 0;
  }
  // Two zero ints close the frame after the twelve grids; the loader reads them back, so both
  // sides must keep them.
  const int reserved[2] = {0, 0};
  return fwrite(reserved, sizeof(int), 2, pf->fp) == 2 ? 1 : 0;
}

static void ptcache_smoke_load_stream(PTCacheFile *pf, void *owner_data)
{
  SmokeModifierData *smd = static_cast<SmokeModifierData *>(owner_data);
  SmokeDomainSettings *sds = smd->domain;
  if (!sds || !sds->fluid) {
    return;
  }
  unsigned char *grids[SMOKE_DOMAIN_STREAMS];
  size_t bytes[SMOKE_DOMAIN_STREAMS];
  smoke_domain_grids(sds, grids, bytes);
  // The grids decode straight into the solver's arrays. The callback returns nothing, so a failure
  // shows up in the message alone.
  if (!smoke_read_grids(pf, grids, bytes, SMOKE_DOMAIN_STREAMS)) {
    fprintf(stderr, "%s: smoke cache frame does not decode\n", pf->final_path);
    return;
  }
  int reserved[2];
  if (fread(reserved, sizeof(int), 2, pf->fp) != 2) {
    fprintf(stderr, "%s: smoke cache frame ends early\n", pf->final_path);
  }
}

#define SMOKE_HIGHRES_STREAMS 5

static void smoke_highres_grids(SmokeDomainSettings *sds, unsigned char **grids, size_t *bytes)
{
  float *f[5] = {};
  smoke_upres_arrays(sds->wt, &f[0], &f[1], &f[2], &f[3], &f[4]);
  const size_t n = size_t(smoke_cells(sds->res));
  const size_t big = size_t(smoke_cells(sds->res_wt));
  // The first two arrays lie on the fine grid and the other three on the base grid. With 32 cells
  // a side in res and 64 in res_wt that is 1048576 bytes each against 131072.
  for (int i = 0; i < 5; i++) {
    grids[i] = reinterpret_cast<unsigned char *>(f[i]);
    bytes[i] = 4 * (i < 2 ? big : n);
  }
}

static int ptcache_smoke_turbulence_store_stream(PTCacheFile *pf, void *owner_data)
{
  SmokeModifierData *smd = static_cast<SmokeModifierData *>(owner_data);
  SmokeDomainSettings *sds = smd->domain;
  if (!sds || !sds->wt) {
    return 0;
  }
  unsigned char *grids[SMOKE_HIGHRES_STREAMS];
  size_t bytes[SMOKE_HIGHRES_STREAMS];
  smoke_highres_grids(sds, grids, bytes);
  // No ints follow the grids here, in contrast to the domain frame, and the loader expects none.
  return smoke_write_grids(pf, grids, bytes, SMOKE_HIGHRES_STREAMS,
                           smoke_mode(sds->cache_high_comp));
}

static void ptcache_smoke_turbulence_load_stream(PTCacheFile *pf, void *owner_data)
{
  SmokeModifierData *smd = static_cast<SmokeModifierData *>(owner_data);
  SmokeDomainSettings *sds = smd->domain;
  if (!sds || !sds->wt) {
    return;
  }
  unsigned char *grids[SMOKE_HIGHRES_STREAMS];
  size_t bytes[SMOKE_HIGHRES_STREAMS];
  smoke_highres_grids(sds, grids, bytes);
  if (!smoke_read_grids(pf, grids, bytes, SMOKE_HIGHRES_STREAMS)) {
    fprintf(stderr, "%s: smoke cache frame does not decode\n", pf->final_path);
  }
}

// The domain must exist, since it is followed without a check; QKE_ptcache_collect_ids tests it
// beforehand. Element 0 of point_cache and ptcaches belongs to the base grid, element 1 to the
// turbulence.
void QKE_ptcache_id_for_smoke(PTCacheID *pid, Object *ob, SmokeModifierData *smd)
{
  SmokeDomainSettings *sds = smd->domain;
  ptcache_id_common(pid, ob, smd, PTCACHE_TYPE_SMOKE_DOMAIN, &sds->point_cache[0],
                    &sds->ptcaches[0]);
  // Smoke is stored as whole grids, so the stream callbacks are set and the per-point ones stay
  // null from ptcache_id_common.
  pid->store_stream = ptcache_smoke_store_stream;
  pid->load_stream = ptcache_smoke_load_stream;
  pid->count_points = ptcache_smoke_count;
  pid->count_stored = ptcache_smoke_count;
  pid->data_types = 1u << PTCACHE_DATA_LOCATION;
}

void QKE_ptcache_id_for_smoke_turbulence(PTCacheID *pid, Object *ob, SmokeModifierData *smd)
{
  SmokeDomainSettings *sds = smd->domain;
  ptcache_id_common(pid, ob, smd, PTCACHE_TYPE_SMOKE_HIGHRES, &sds->point_cache[1],
                    &sds->ptcaches[1]);
  pid->store_stream = ptcache_smoke_turbulence_store_stream;
  pid->load_stream = ptcache_smoke_turbulence_load_stream;
  pid->count_points = ptcache_smoke_turbulence_count;
  pid->count_stored = ptcache_smoke_turbulence_count;
  pid->data_types = 1u << PTCACHE_DATA_LOCATION;
}

/* ---------------------------------------------------------------------- */
/* Every cache of an object                                                */

static PTCacheID *ptcache_id_new(ListBase *list)
{
  // The identifier enters the list still zeroed, and the caller fills it at once. A failed
  // allocation returns null; that one cache is left out and the collection goes on.
  PTCacheID *pid = MEM_calloc_struct<PTCacheID>("PTCacheID");
  if (pid) {
    QVI_list_push_back(list, pid);
  }
  else {
    fprintf(stderr, "point cache: no memory for a cache identifier\n");
  }
  return pid;
}

/* The object's duplicates collect their own caches when any of these duplicate it. */
#define PTCACHE_DUPLI_BITS 0xB18

// Appends the object's own caches first, then those of its duplicates. Each level of duplication
// uses up one depth: 0 gives the object alone, 1 adds the objects it duplicates, 2 also what those
// duplicate. The caller frees the list with QKE_ptcache_free_ids.
void QKE_ptcache_collect_ids(ListBase *list, Object *ob, Scene *scene, int depth)
{
  if (!ob) {
    return;
  }
  if (ob->soft) {
    if (PTCacheID *pid = ptcache_id_new(list)) {
      QKE_ptcache_id_for_softbody(pid, ob, ob->soft);
    }
  }
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    if (!psys->part) {
      continue;
    }
    if (PTCacheID *pid = ptcache_id_new(list)) {
      QKE_ptcache_id_for_particles(pid, ob, psys);
    }
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_CLOTH) {
      if (PTCacheID *pid = ptcache_id_new(list)) {
        QKE_ptcache_id_for_cloth(pid, ob, reinterpret_cast<ClothModifierData *>(md));
      }
    }
    else if (md->type == MODIFIER_TYPE_SMOKE) {
      SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
      if ((smd->type & MOD_SMOKE_TYPE_DOMAIN) && smd->domain) {
        if (PTCacheID *pid = ptcache_id_new(list)) {
          QKE_ptcache_id_for_smoke(pid, ob, smd);
        }
        if (PTCacheID *pid = ptcache_id_new(list)) {
          QKE_ptcache_id_for_smoke_turbulence(pid, ob, smd);
        }
      }
    }
  }
  if (scene && depth > 0 && (ob->transflag & PTCACHE_DUPLI_BITS)) {
    ListBase *lb = QKE_object_make_duplilist(scene, ob);
    if (lb) {
      for (DupliObject *dob = static_cast<DupliObject *>(lb->first); dob; dob = dob->next) {
        /* Frame duplicates are the object itself, whose caches are already listed; going into
         * them again multiplied the list by the frames at every level. */
        if (dob->ob == ob) {
          continue;
        }
        // Each duplicate collects into a list of its own that is then moved behind the caller's,
        // keeping the order. Nothing removes repeats: an object duplicated twice has its caches
        // listed twice.
        ListBase sub = {nullptr, nullptr};
        QKE_ptcache_collect_ids(&sub, dob->ob, scene, depth - 1);
        QVI_list_move_all_to_tail(list, &sub);
      }
      QKE_object_release_duplilist(lb);
    }
  }
}

// The identifiers merely borrow their object, cache and cache list, so those outlive this call.
void QKE_ptcache_free_ids(ListBase *list) { QVI_list_free_links(list); }

void QKE_ptcache_frame_range(PTCacheID *pid, Scene *scene, float frame, int *startp, int *endp,
                             float *timescale)
{
  Object *ob = pid->owner;
  if (timescale) {
    // The scale is the scene time that passes between this frame and the next for the object, with
    // a negative step given as 0.
    const float t0 = QKE_scene_frame_to_time(scene, ob, frame, 0.0f);
    const float t1 = QKE_scene_frame_to_time(scene, ob, frame + 1.0f, 0.0f);
    *timescale = t1 - t0 > 0.0f ? t1 - t0 : 0.0f;
  }
  // Both pointers and a cache are needed; otherwise neither value is written, so a caller must set
  // its own defaults first.
  if (startp && endp && pid->cache) {
    *startp = pid->cache->startframe;
    *endp = pid->cache->endframe;
    if (ob && !(ob->partype & PARSLOW)) {
      // An object without PARSLOW has its range shifted by its time offset, rounded to whole
      // frames: 2.6 becomes 3, and a range of 1 to 250 becomes 4 to 253.
      const int offset = int(QKE_object_time_offset(ob) + 0.5f);
      *startp += offset;
      *endp += offset;
    }
  }
}

int QKE_ptcache_object_outdate_and_reset(Scene *scene, Object *ob)
{
  ListBase ids = {nullptr, nullptr};
  // Depth 0 keeps duplicated objects out, so just the object's own caches are marked.
  QKE_ptcache_collect_ids(&ids, ob, scene, 0);
  for (PTCacheID *pid = static_cast<PTCacheID *>(ids.first); pid; pid = pid->next) {
    // Particle caches are not marked here. The flag has to be set before the reset below, which is
    // asked for PTCACHE_RESET_OUTDATED and whose result is returned.
    if (pid->type != PTCACHE_TYPE_PARTICLES && pid->cache) {
      pid->cache->flag |= PTCACHE_OUTDATED;
    }
  }
  QKE_ptcache_free_ids(&ids);
  return QKE_ptcache_reset_all_of_object(scene, ob, PTCACHE_RESET_OUTDATED);
}
