/* Memory frames, the particle callbacks and the particle identifier. */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_ptcache.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "ptcache_file.h"

// Puts the cursors on the first point and sets those of missing slots to null, which the copying
// code tests. The cursors live in the frame itself, so two walks over one frame can't overlap.
void QKE_ptcache_mem_bind(PTCacheMem *pm)
{
  for (int s = 0; s < 8; s++) {
    pm->cur[s] = (pm->data_types & (1 << s)) ? pm->data[s] : nullptr;
  }
}

// Moves each bound cursor by one point. There is no end test here; the caller has to stop after
// totpoint points.
void QKE_ptcache_mem_advance(PTCacheMem *pm)
{
  for (int s = 0; s < 8; s++) {
    if (pm->cur[s]) {
      pm->cur[s] = static_cast<char *>(pm->cur[s]) + QKE_ptcache_data_size[s];
    }
  }
}

// Places the cursors on one point and returns 1, or returns 0 and leaves them where they were if
// the frame doesn't hold that point.
int QKE_ptcache_mem_seek(PTCacheMem *pm, int point)
{
  int pos = point;
  if (pm->index_array) {
    // The frame doesn't record the length of its index, so it is taken from the memory block.
    const int len = int(MEM_block_length(pm->index_array) / sizeof(int));
    if (point < 0 || point >= len) {
      return 0;
    }
    // Entries are one-based and 0 means not stored, which becomes -1 and fails the next test. An
    // entry of 3 gives position 2, so a slot with 12 bytes per point is read from byte 24.
    pos = pm->index_array[point] - 1;
  }
  if (pos < 0 || pos >= pm->totpoint) {
    return 0;
  }
  for (int s = 0; s < 8; s++) {
    pm->cur[s] = (pm->data_types & (1 << s)) ?
                     static_cast<char *>(pm->data[s]) + size_t(pos) * QKE_ptcache_data_size[s] :
                     nullptr;
  }
  return 1;
}

// Allocates the slots named in data_types, which has to be set along with totpoint beforehand.
int QKE_ptcache_mem_alloc(PTCacheMem *pm)
{
  for (int s = 0; s < 8; s++) {
    if (!(pm->data_types & (1 << s))) {
      continue;
    }
    /* Even an empty frame gets a block per slot, so binding finds each present slot. */
    const size_t bytes = size_t(pm->totpoint > 0 ? pm->totpoint : 0) * QKE_ptcache_data_size[s];
    pm->data[s] = MEM_alloc_block_zeroed(bytes ? bytes : 1, "PTCache Data");
    if (!pm->data[s]) {
      // The pointers are reset as well as freed, because a caller may still hand the failed frame
      // to QKE_ptcache_free_frames, which frees each slot that isn't null.
      for (int t = 0; t < s; t++) {
        MEM_free_block(pm->data[t]);
        pm->data[t] = nullptr;
      }
      return 0;
    }
  }
  return 1;
}

// Builds the table that lets QKE_ptcache_mem_seek find a point by its owner's number. Frames
// without an index slot need none, as their position is the number.
void QKE_ptcache_mem_build_index(PTCacheMem *pm, int count_points)
{
  if (!(pm->data_types & (1 << PTCACHE_DATA_INDEX)) || count_points <= 0) {
    return;
  }
  if (pm->index_array) {
    MEM_free_block(pm->index_array);
  }
  pm->index_array = MEM_calloc_array<int>(size_t(count_points), "PTCacheMem index_array");
  if (!pm->index_array) {
    return;
  }
  const int *stored = static_cast<const int *>(pm->data[PTCACHE_DATA_INDEX]);
  for (int i = 0; i < pm->totpoint; i++) {
    // Stored numbers 4 and 7 with a count of 10 give entry 4 the value 1 and entry 7 the value 2,
    // and the rest stay 0. Numbers outside the table are ignored, and of duplicates the last one
    // wins.
    if (stored[i] >= 0 && stored[i] < count_points) {
      pm->index_array[stored[i]] = i + 1;
    }
  }
}

// Frees the frames with their slots and index and leaves an empty list; the list head itself
// belongs to the caller.
void QKE_ptcache_free_frames(ListBase *mem_cache)
{
  while (PTCacheMem *pm = static_cast<PTCacheMem *>(mem_cache->first)) {
    QVI_list_unlink(mem_cache, pm);
    for (int s = 0; s < 8; s++) {
      if (pm->data[s]) {
        MEM_free_block(pm->data[s]);
      }
    }
    if (pm->index_array) {
      MEM_free_block(pm->index_array);
    }
    MEM_free_block(pm);
  }
}

/* Cells are unaligned byte positions in files' and frames' arrays: copy, never cast. */
static void cell_get(float *dst, const void *cell, int n)
{
  memcpy(dst, cell, sizeof(float) * size_t(n));
}

static void cell_put(void *cell, const float *src, int n)
{
  memcpy(cell, src, sizeof(float) * size_t(n));
}

// Fields whose slot is missing keep their value, so the caller should fill the key beforehand. The
// index counts points from the given cells; pass 0 if they already stand on the wanted point.
void QKE_ptcache_key_from_slots(ParticleKey *key, int index, void **cells, float time)
{
  const size_t i = size_t(index);
  if (cells[PTCACHE_DATA_LOCATION]) {
    cell_get(key->co, static_cast<char *>(cells[PTCACHE_DATA_LOCATION]) + i * 12, 3);
  }
  if (cells[PTCACHE_DATA_VELOCITY]) {
    cell_get(key->vel, static_cast<char *>(cells[PTCACHE_DATA_VELOCITY]) + i * 12, 3);
  }
  if (cells[PTCACHE_DATA_ROTATION]) {
    cell_get(key->rot, static_cast<char *>(cells[PTCACHE_DATA_ROTATION]) + i * 16, 4);
  }
  if (cells[PTCACHE_DATA_AVELOCITY]) {
    cell_get(key->ave, static_cast<char *>(cells[PTCACHE_DATA_AVELOCITY]) + i * 12, 3);
  }
  key->time = time;
}

/* ---------------------------------------------------------------------- */
/* Particles                                                               */

static int ptcache_particles_store(int index, void *owner_data, void **cells, int frame)
{
  ParticleSystem *psys = static_cast<ParticleSystem *>(owner_data);
  ParticleData *pa = psys->particles + index;
  const float step = psys->pointcache ? float(psys->pointcache->step) : 10.0f;
  // With an index slot, particles far from their life span can be left out, since each record
  // names its owner. Born at 20, dying at 50 and with step 10, a particle is stored from frame 10
  // to 60. Without the slot each one has to be written, as only its position identifies it.
  if (cells[PTCACHE_DATA_INDEX]) {
    if (float(frame) < pa->time - step || float(frame) > pa->dietime + step) {
      return 0;
    }
    memcpy(cells[PTCACHE_DATA_INDEX], &index, sizeof(int));
  }
  if (cells[PTCACHE_DATA_LOCATION]) {
    cell_put(cells[PTCACHE_DATA_LOCATION], pa->state.co, 3);
  }
  if (cells[PTCACHE_DATA_VELOCITY]) {
    cell_put(cells[PTCACHE_DATA_VELOCITY], pa->state.vel, 3);
  }
  if (cells[PTCACHE_DATA_ROTATION]) {
    cell_put(cells[PTCACHE_DATA_ROTATION], pa->state.rot, 4);
  }
  if (cells[PTCACHE_DATA_AVELOCITY]) {
    cell_put(cells[PTCACHE_DATA_AVELOCITY], pa->state.ave, 3);
  }
  if (cells[PTCACHE_DATA_SIZE]) {
    cell_put(cells[PTCACHE_DATA_SIZE], &pa->size, 1);
  }
  if (cells[PTCACHE_DATA_TIMES]) {
    // ptcache_particles_load reads the three times back in this order.
    const float times[3] = {pa->time, pa->dietime, pa->lifetime};
    cell_put(cells[PTCACHE_DATA_TIMES], times, 3);
  }
  if (cells[PTCACHE_DATA_BOIDS] && pa->boid) {
    const BoidData &b = pa->boid->data;
    char *c = static_cast<char *>(cells[PTCACHE_DATA_BOIDS]);
    // The cell is packed into 20 bytes: health at 0, acceleration at 4, state at 16 and mode at
    // 18. The loading code uses the same offsets, so both have to change together.
    memcpy(c, &b.health, 4);
    memcpy(c + 4, b.acc, 12);
    memcpy(c + 16, &b.state_id, 2);
    memcpy(c + 18, &b.mode, 2);
  }
  // 2 tells the caller that the particle was born within the current step: born at 12.5, between
  // states at 12 and 13, it returns 2.
  return (pa->prev_state.time <= pa->time && pa->time <= pa->state.time) ? 2 : 1;
}

/* Velocity from two locations, scaled by their time difference over fps. */
static void ptcache_derive_velocity(float vel[3], const ParticleKey &prev, const float co[3],
                                    float frame, float fps)
{
  float dfra;
  // The earlier location is subtracted from the later one whichever way the frames run, so the
  // result points forward in time. From 1 at frame 10 to 3 at frame 11 the difference is 2, also
  // when stepping back.
  if (prev.time < frame) {
    for (int k = 0; k < 3; k++) {
      vel[k] = co[k] - prev.co[k];
    }
    dfra = frame - prev.time;
  }
  else {
    for (int k = 0; k < 3; k++) {
      vel[k] = prev.co[k] - co[k];
    }
    dfra = prev.time - frame;
  }
  for (int k = 0; k < 3; k++) {
    vel[k] *= dfra / fps;
  }
}

static void ptcache_particles_load(int index, void *owner_data, void **cells, float fps,
                                   float frame, const float *legacy)
{
  ParticleSystem *psys = static_cast<ParticleSystem *>(owner_data);
  // The index may come from stored data and needn't fit the current number of particles.
  if (index < 0 || index >= psys->totpart) {
    return;
  }
  ParticleData *pa = psys->particles + index;
  // Only a step forward makes the current state the previous one; loading an earlier or the same
  // frame keeps the older one.
  if (pa->state.time < frame) {
    pa->prev_state = pa->state;
  }
  // A legacy record is a whole particle key including its time, so no slot is looked at.
  if (legacy) {
    memcpy(&pa->state, legacy, sizeof(ParticleKey));
    return;
  }
  const float old_time = pa->time;
  if (cells[PTCACHE_DATA_LOCATION]) {
    cell_get(pa->state.co, cells[PTCACHE_DATA_LOCATION], 3);
  }
  if (cells[PTCACHE_DATA_VELOCITY]) {
    cell_get(pa->state.vel, cells[PTCACHE_DATA_VELOCITY], 3);
  }
  if (cells[PTCACHE_DATA_ROTATION]) {
    cell_get(pa->state.rot, cells[PTCACHE_DATA_ROTATION], 4);
  }
  if (cells[PTCACHE_DATA_AVELOCITY]) {
    cell_get(pa->state.ave, cells[PTCACHE_DATA_AVELOCITY], 3);
  }
  // The state is never dated before the birth known ahead of this load: frame 8 with a birth at 10
  // gives 10. ptcache_particles_interp counts on that when a birth falls between two cached
  // frames.
  pa->state.time = std::max(frame, old_time);
  if (cells[PTCACHE_DATA_SIZE]) {
    cell_get(&pa->size, cells[PTCACHE_DATA_SIZE], 1);
  }
  if (cells[PTCACHE_DATA_TIMES]) {
    float times[3];
    cell_get(times, cells[PTCACHE_DATA_TIMES], 3);
    pa->time = times[0];
    pa->dietime = times[1];
    pa->lifetime = times[2];
  }
  if (cells[PTCACHE_DATA_BOIDS] && pa->boid) {
    BoidData &b = pa->boid->data;
    const char *c = static_cast<const char *>(cells[PTCACHE_DATA_BOIDS]);
    memcpy(&b.health, c, 4);
    memcpy(b.acc, c + 4, 12);
    memcpy(&b.state_id, c + 16, 2);
    memcpy(&b.mode, c + 18, 2);
  }
  if (cells[PTCACHE_DATA_LOCATION] && !cells[PTCACHE_DATA_VELOCITY]) {
    ptcache_derive_velocity(pa->state.vel, pa->prev_state, pa->state.co, frame, fps);
  }
  // Comes after the velocity has been loaded or derived, because the rotation is taken from its
  // direction.
  if (cells[PTCACHE_DATA_LOCATION] && !cells[PTCACHE_DATA_ROTATION]) {
    QVI_quat_from_direction(pa->state.rot, pa->state.vel, 0, 2);
  }
}

// Cubic curve that starts at p1 with tangent m1 for t = 0 and ends at p2 with tangent m2 for t =
// 1. The velocity is the slope per unit of t, so the caller has to scale it back to its own units.
static void ptcache_hermite(float co[3], float vel[3], const float p1[3], const float m1[3],
                            const float p2[3], const float m2[3], float t)
{
  for (int k = 0; k < 3; k++) {
    const float a = 3.0f * (p2[k] - p1[k]) - 2.0f * m1[k] - m2[k];
    const float b = 2.0f * (p1[k] - p2[k]) + m1[k] + m2[k];
    co[k] = p1[k] + m1[k] * t + a * t * t + b * t * t * t;
    vel[k] = m1[k] + 2.0f * a * t + 3.0f * b * t * t;
  }
}

// Blends the particle's current state, which has to hold the older cached frame already, with the
// newer frame in the cells, and overwrites the state with the result.
static void ptcache_particles_interp(int index, void *owner_data, void **cells, float fps,
                                     float frame, float frame_older, float frame_newer,
                                     const float *legacy)
{
  ParticleSystem *psys = static_cast<ParticleSystem *>(owner_data);
  if (index < 0 || index >= psys->totpart) {
    return;
  }
  ParticleData *pa = psys->particles + index;
  const float step = psys->pointcache ? float(psys->pointcache->step) : 10.0f;
  const int older_i = int(frame_older);
  // Same window as in ptcache_particles_store, tested at the older frame: outside it that frame
  // holds no record of this particle.
  if (float(older_i) < pa->time - step || float(older_i) > pa->dietime + step) {
    return;
  }
  // Motion stops at death. With a death at 30, cached frames 35 and 40 both become 30 and there is
  // nothing left to blend.
  frame = std::min(frame, pa->dietime);
  frame_older = std::min(frame_older, pa->dietime);
  frame_newer = std::min(frame_newer, pa->dietime);
  if (frame_older == frame_newer) {
    return;
  }
  ParticleKey keys[2];
  keys[0] = pa->state;
  // Starting from the current state gives slots missing in the newer frame a sensible value.
  keys[1] = pa->state;
  if (legacy) {
    memcpy(&keys[1], legacy, sizeof(ParticleKey));
  }
  else {
    QKE_ptcache_key_from_slots(&keys[1], 0, cells, frame_newer);
    if (cells[PTCACHE_DATA_LOCATION] && !cells[PTCACHE_DATA_VELOCITY]) {
      const ParticleKey &early = keys[0].time < keys[1].time ? keys[0] : keys[1];
      const ParticleKey &late = keys[0].time < keys[1].time ? keys[1] : keys[0];
      const float dt = late.time - early.time;
      for (int k = 0; k < 3; k++) {
        keys[1].vel[k] = (late.co[k] - early.co[k]) * dt / fps;
      }
    }
    if (cells[PTCACHE_DATA_LOCATION] && !cells[PTCACHE_DATA_ROTATION]) {
      QVI_quat_from_direction(keys[1].rot, keys[1].vel, 0, 2);
    }
  }
  // A legacy record brings its own time, so the clamped frame is set for both kinds.
  keys[1].time = frame_newer;
  if (frame > pa->time) {
    // A particle born between the cached frames moves only from its birth on. For frames 10 and
    // 20, a birth at 12 and frame 16, the interval is 8 and t is 4 / 8 = 0.5 instead of 0.6.
    frame_older = std::max(frame_older, pa->time);
  }
  const float dfra = frame_newer - frame_older;
  // Birth exactly at the newer frame leaves no interval, and the divisions below would fail.
  if (dfra == 0.0f) {
    return;
  }
  float m1[3], m2[3];
  for (int k = 0; k < 3; k++) {
    // Turns a velocity per second into a distance over the interval, as the curve runs from 0 to
    // 1: 5 per second over 10 frames at 25 fps gives 2.
    m1[k] = keys[0].vel[k] * dfra / fps;
    m2[k] = keys[1].vel[k] * dfra / fps;
  }
  const float t = (frame - frame_older) / dfra;
  ptcache_hermite(pa->state.co, pa->state.vel, keys[0].co, m1, keys[1].co, m2, t);
  QVI_quat_slerp(pa->state.rot, keys[0].rot, keys[1].rot, t);
  for (int k = 0; k < 3; k++) {
    // Undoes the tangent scaling: 2 * 25 / 10 is 5 per second again.
    pa->state.vel[k] *= fps / dfra;
  }
  pa->state.time = frame;
}

static int ptcache_particles_count(void *owner_data, int /*frame*/)
{
  const ParticleSystem *psys = static_cast<const ParticleSystem *>(owner_data);
  // The total may be set while the array isn't allocated, and then there is nothing to store.
  return psys->particles ? psys->totpart : 0;
}

static int ptcache_particles_count_stored(void *owner_data, int frame)
{
  ParticleSystem *psys = static_cast<ParticleSystem *>(owner_data);
  if (!psys->particles) {
    return 0;
  }
  const float step = psys->pointcache ? float(psys->pointcache->step) : 10.0f;
  int n = 0;
  for (int p = 0; p < psys->totpart; p++) {
    const ParticleData &pa = psys->particles[p];
    // Has to stay the same test as in ptcache_particles_store, or the count would differ from the
    // number of points written with an index slot.
    n += (float(frame) >= pa.time - step && float(frame) <= pa.dietime + step) ? 1 : 0;
  }
  return n;
}

unsigned int QKE_ptcache_particle_data_types(const ParticleSystem *psys)
{
  const ParticleSettings *part = psys->part;
  // Bit n asks for slot n, the numbering the frame functions test with 1 << s, so 0x07 selects
  // slots 0 to 2. Particles without settings get just these.
  unsigned int types = 0x07;
  if (!part) {
    return types;
  }
  if (part->phystype == PART_PHYS_BOIDS) {
    types = 0x9F;
  }
  // The added bits are left out only if all three conditions hold. For boids they change nothing,
  // as 0x9F already contains 0x18.
  if (!(part->rotmode == PART_ROT_VEL && part->avemode == PART_AVE_SPIN && part->avefac == 0.0f)) {
    types |= 0x18;
  }
  if (part->flag & PART_ROT_DYN) {
    types |= 0x08;
  }
  return types;
}

// Fills an identifier that only borrows from the particle system: the cache slot and list point
// into psys, so it must not outlive it.
void QKE_ptcache_id_for_particles(PTCacheID *pid, Object *ob, ParticleSystem *psys)
{
  // Fields not set below have to read as zero or null, whatever the caller's memory held.
  memset(pid, 0, sizeof(*pid));
  pid->owner = ob;
  pid->owner_data = psys;
  pid->type = PTCACHE_TYPE_PARTICLES;
  pid->cache = psys->pointcache;
  pid->cache_slot = &psys->pointcache;
  pid->cache_list = &psys->ptcaches;
  pid->stack_index = pid->cache ? pid->cache->index : -1;
  if (psys->part && psys->part->type != PART_HAIR) {
    pid->flag |= PTCACHE_VEL_PER_SEC;
  }
  pid->store_point = ptcache_particles_store;
  pid->load_point = ptcache_particles_load;
  pid->interp_point = ptcache_particles_interp;
  pid->count_points = ptcache_particles_count;
  pid->count_stored = ptcache_particles_count_stored;
  // The header callbacks belong together: frames written with one are read with the other, and
  // both storage moves fail if theirs is missing.
  pid->header_write = ptcache_header_write_counts;
  pid->header_read = ptcache_header_read_counts;
  pid->data_types = QKE_ptcache_particle_data_types(psys);
  pid->info_types = 1u << PTCACHE_DATA_TIMES;
}
