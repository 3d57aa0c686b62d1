/*
 * Loads one frame of fluid solver particles from a gzipped file into a particle system. The system
 * is emptied first, then the fluid modifier's settings give the path of the frame's file, which
 * holds a count followed by 32-byte records. The count is checked against the file before memory
 * is taken, and the records whose type matches the settings are packed into the front of the
 * particle array. A failure in the file or the allocation leaves the system with no particles.
 */
#include "QKE_particle_fluid_read.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MOD_fluidsim.h"
#include "QKE_global.h"
#include "QKE_modifier.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_system.h"
#include "QVI_path.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

namespace {

constexpr int kPathMax = 1024;

/* The file is little-endian whatever the machine. */
bool read_u32(gzFile gz, uint32_t *r_value)
{
  unsigned char b[4];
  if (gzread(gz, b, 4) != 4) {
    return false;
  }
  *r_value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool read_int(gzFile gz, int *r_value)
{
  uint32_t u;
  if (!read_u32(gz, &u)) {
    return false;
  }
  *r_value = int32_t(u);
  return true;
}

bool read_floats(gzFile gz, float *r_values, int n)
{
  for (int i = 0; i < n; i++) {
    uint32_t u;
    if (!read_u32(gz, &u)) {
      return false;
    }
    // The bits are copied, not converted, so the byte order is dealt with once, in read_u32.
    memcpy(&r_values[i], &u, sizeof(float));
  }
  return true;
}

/* The frame's file name, false when it does not fit. */
bool particle_file_name(const FluidsimSettings *fss, int frame, char r_path[kPathMax])
{
  char name[kPathMax];
  // snprintf returns the length it wanted to write, so a result equal to the buffer size already
  // means the name was cut.
  if (snprintf(name, sizeof(name), "%sfluidsurface_particles_####", fss->surfdataPath) >=
      int(sizeof(name))) {
    return false;
  }
  if (QVI_path_make_absolute(name, QKE_globals.document_path) < 0 ||
      QVI_path_frame_number_insert(name, frame, 0) != 1) {
    return false;
  }
  return snprintf(r_path, kPathMax, "%s.gz", name) < kPathMax;
}

}  // namespace

void readFsPartData(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  QKE_particle_free_particles(psys);
  psys->totpart = 0;

  FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(
      QKE_modifier_find_of_type(sim->ob, MODIFIER_TYPE_FLUIDSIM));
  if (!fluidmd || !fluidmd->fss) {
    return;
  }
  const FluidsimSettings *fss = fluidmd->fss;
  char path[kPathMax];
  // The file number is one less than the scene frame: frame 10 reads number 9.
  if (!particle_file_name(fss, sim->scene->r.cfra - 1, path)) {
    fprintf(stderr, "%s: fluid particle file name too long\n", fss->surfdataPath);
    return;
  }
  gzFile gz = gzopen(path, "rb");
  if (!gz) {
    /* Frames the solver has not written have no particles. */
    return;
  }
  int n = 0;
  if (!read_int(gz, &n) || n < 0) {
    fprintf(stderr, "%s: not a fluid particle file (bad particle count)\n", path);
    gzclose(gz);
    return;
  }
  if (!QKE_globals_rendering()) {
    // Outside a render a share of the records is used, counted from the start of the file: disp 25
    // with 1000 particles gives the first 250. The 64-bit product keeps a large count from
    // overflowing.
    n = int(int64_t(part->disp) * n / 100);
  }
  part->totpart = n;
  part->sta = part->end = 1.0f;
  part->lifetime = float(sim->scene->r.efra + 1);
  if (n <= 0) {
    gzclose(gz);
    return;
  }
  /* The system is sized by the count: a count the file does not hold must not allocate
   * gigabytes before the reading fails, so the records are passed over first. */
  int again = 0;
  // A record is one type and seven floats, 8 * 4 = 32 bytes. The rewind goes back to the very
  // start, so the count is read again to leave the stream at the first record.
  if (!QKE_fluidsim_skip_bytes(gz, int64_t(n) * 32) || gzrewind(gz) != 0 ||
      !read_int(gz, &again)) {
    fprintf(stderr, "%s: fluid particle file holds fewer than its %d particles\n", path, n);
    gzclose(gz);
    return;
  }
  QKE_particles_realloc(sim, n);
  if (!psys->particles || psys->totpart != n) {
    /* The allocation could not hold the count: stay empty rather than half-filled. */
    QKE_particle_free_particles(psys);
    psys->totpart = 0;
    gzclose(gz);
    return;
  }
  QKE_particles_initialize_all(sim->scene, sim->ob, psys);

  int accepted = 0;
  for (int i = 0; i < n; i++) {
    int type;
    float values[7]; /* size, location, velocity */
    if (!read_int(gz, &type) || !read_floats(gz, values, 7)) {
      fprintf(stderr, "%s: fluid particle file ends after %d of %d particles\n", path, i, n);
      gzclose(gz);
      QKE_particle_free_particles(psys);
      psys->totpart = 0;
      return;
    }
    if (!(type & fss->typeFlags)) {
      continue;
    }
    // accepted falls behind i when records are skipped, so the array has no gaps; the slots from
    // accepted up to n stay allocated but lie beyond the final totpart.
    ParticleData *pa = &psys->particles[accepted++];
    pa->size = values[0] / 10.0f;
    memcpy(pa->state.co, &values[1], sizeof(float[3]));
    memcpy(pa->state.vel, &values[4], sizeof(float[3]));
    pa->state.ave[0] = pa->state.ave[1] = pa->state.ave[2] = 0.0f;
    pa->state.rot[0] = 1.0f;
    pa->state.rot[1] = pa->state.rot[2] = pa->state.rot[3] = 0.0f;
    pa->alive = PARS_ALIVE;
  }
  gzclose(gz);
  psys->totpart = accepted;
}
