/* Voxel-data textures: grids of floats read once per render from raw voxel files or taken from
 * a smoke simulation, and the lookup that maps -1..1 onto the grid. */
#include "RE_texture_caches.h"
#include "HOOK_registry.h"

#include "RE_render_types.h"
#include "RE_texture.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_voxel.h"
#include "IMB_imbuf_types.h"
#include "QKE_image.h"
#include "image_texture_intern.h"
#include "image_types.h"
#include "id_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Zero-initialised, so a slot that nobody has filled reads as null; smoke_load tests for that
// before it calls through the table.
RE_PhysicsTextureHooks RE_physics_texture_hooks = {};
HOOK_TABLE_BEGIN(RE_PhysicsTextureHooks, RE_physics_texture_hooks)
  HOOK_SLOT(smoke_grids)
  HOOK_SLOT(particle_points)
HOOK_TABLE_END(RE_physics_texture_hooks)

namespace
{

const short vd_still_frame = 0x1;
// Size of the four 32-bit integers in front of the grid data; it must match the header array in
// voxel_data_read_file.
const int vd_header_size = 16;
const short smoke_density = 0, smoke_heat = 1, smoke_velocity = 2;

// Smoke density is the one grid borrowed from the simulation; the others are allocated here. The
// answer comes from the current settings, not from a record made at load time, so file_format and
// smoked_type must not change between loading and freeing.
bool vd_owns_grid(const VoxelData *vd)
{
  return !(vd->file_format == TEX_VD_SMOKE && vd->smoked_type == smoke_density);
}

// Leaves the stream at its start, ready for the header to be read. A negative result means that
// the size could not be found.
long file_size(FILE *file)
{
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long size = std::ftell(file);
  std::rewind(file);
  return size;
}

/* n = x·y·z when each axis is at least 1 and n·item bytes fit in available, else 0. */
uint64_t grid_cells_within(const int res[3], uint64_t item, uint64_t available)
{
  if (res[0] < 1 || res[1] < 1 || res[2] < 1) {
    return 0;
  }
  // Dividing instead of multiplying keeps the product from overflowing, since n never exceeds
  // limit. With 100 bytes and 4-byte items limit is 25: a 3x3x3 grid passes 3 <= 25 and 3 <= 25/3
  // = 8, then fails 3 <= 25/9 = 2 and gives 0.
  const uint64_t limit = available / item;
  uint64_t n = 1;
  for (int i = 0; i < 3; i++) {
    if (uint64_t(res[i]) > limit / n) {
      return 0;
    }
    n *= uint64_t(res[i]);
  }
  return n;
}

/* Reads count items at offset into out; what lies past the end stays zero. */
void read_at(FILE *file, uint64_t offset, void *out, size_t item, uint64_t count)
{
  // An offset above INT64_MAX would turn negative as off_t, so it is refused before the cast.
  if (offset > uint64_t(INT64_MAX) || fseeko(file, off_t(offset), SEEK_SET) != 0) {
    return;
  }
  (void)std::fread(out, item, size_t(count), file);
}

// Heat and velocity are converted into a new block, while density is used in place. On an early
// return dataset and resol keep their former values, and both are set together on success so that
// the grid and its size agree.
void smoke_load(VoxelData *vd)
{
  RE_SmokeGrids grids = {};
  if (vd->object == nullptr || RE_physics_texture_hooks.smoke_grids == nullptr ||
      !RE_physics_texture_hooks.smoke_grids(vd->object, &grids)) {
    return;
  }
  if (vd->smoked_type == smoke_heat || vd->smoked_type == smoke_velocity) {
    const bool heat = vd->smoked_type == smoke_heat;
    if (heat ? grids.heat == nullptr :
               (!grids.velocity[0] || !grids.velocity[1] || !grids.velocity[2])) {
      return;
    }
    // With SIZE_MAX as the space available, this only ensures that n * sizeof(float) cannot wrap
    // in the allocation below.
    const uint64_t n = grid_cells_within(grids.res, sizeof(float), SIZE_MAX);
    if (n == 0) {
      return;
    }
    float *data = static_cast<float *>(MEM_alloc_block(n * sizeof(float), "smoke data"));
    if (data == nullptr) {
      return;
    }
    for (uint64_t i = 0; i < n; i++) {
      if (heat) {
        // Maps -2..2 onto 0..1: a heat of 0 becomes 0.5 and a heat of 2 becomes 1.
        data[i] = (grids.heat[i] + 2.0f) * 0.25f;
      }
      else {
        const float vx = grids.velocity[0][i], vy = grids.velocity[1][i],
                    vz = grids.velocity[2][i];
        data[i] = 3.0f * std::sqrt(vx * vx + vy * vy + vz * vz);
      }
    }
    std::memcpy(vd->resol, grids.res, sizeof(vd->resol));
    vd->dataset = data;
    return;
  }
  if (grids.density) {
    std::memcpy(vd->resol, grids.density_res, sizeof(vd->resol));
    // Borrowed memory: it must outlive the lookups and must not be freed, which vd_owns_grid sees
    // to.
    vd->dataset = const_cast<float *>(grids.density);
  }
}

/* One grid slice per frame of the texture's image sequence: the mean of red, green and blue. */
void image_sequence_load(Tex *tex, VoxelData *vd)
{
  Image *ima = tex->ima;
  if (ima == nullptr) {
    return;
  }
  ima->source = IMA_SRC_SEQUENCE;
  ImageUser *iuser = &tex->iuser;
  const ImBuf *ibuf = nullptr;
  // Looks for the first frame that loads; its size becomes the grid's width and height. With
  // offset 10 and 5 frames it tries 11 to 15. framenr stays on the frame found, and the slices
  // count on from there.
  for (int f = iuser->offset + 1; f <= iuser->offset + iuser->frames && ibuf == nullptr; f++) {
    iuser->framenr = f;
    ibuf = image_texture_buffer(tex, ima, nullptr);
  }
  if (ibuf == nullptr) {
    return;
  }
  vd->flag |= vd_still_frame;
  const int res[3] = {ibuf->width, ibuf->height, iuser->frames};
  const uint64_t n = grid_cells_within(res, sizeof(float), SIZE_MAX);
  if (n == 0) {
    return;
  }
  // Zeroed because a frame that fails to load ends the filling early, and a smaller frame leaves
  // part of its slice unwritten.
  float *data = static_cast<float *>(MEM_alloc_block_zeroed(n * sizeof(float), "voxel dataset"));
  if (data == nullptr) {
    return;
  }
  std::memcpy(vd->resol, res, sizeof(vd->resol));
  for (int z = 0; z < res[2]; z++) {
    if (z > 0) {
      iuser->framenr++;
      ibuf = image_texture_buffer(tex, ima, nullptr);
      if (ibuf == nullptr) {
        break;
      }
    }
    /* A frame of another size fills only the part it shares with the first. */
    const int w = std::min(int(ibuf->width), res[0]), h = std::min(int(ibuf->height), res[1]);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        float col[4];
        image_pixel_read(ibuf, x, y, 0, col);
        // x runs fastest, then y, then z, the same layout as the grids read from files. The stride
        // is the first frame's size even when this frame is smaller.
        data[size_t(x) + size_t(res[0]) * (size_t(y) + size_t(res[1]) * size_t(z))] =
            (col[0] + col[1] + col[2]) * 0.333f;
      }
    }
  }
  QKE_image_free_anim_buffers(ima, iuser->framenr);
  vd->dataset = data;
}

} // namespace

// Fills vd->dataset with one frame and returns 1, or returns 0 with dataset null. A former grid is
// not freed here, so it must be released first. With a header the resolution comes from the file
// and replaces resol; for raw bytes resol must already be set.
int voxel_data_read_file(VoxelData *vd, FILE *file, int frame)
{
  vd->dataset = nullptr;
  const long size = file_size(file);
  if (size < 0) {
    return 0;
  }
  uint64_t n = 0, start = 0;
  size_t item = sizeof(float);
  if (vd->file_format == TEX_VD_QUORVIXVOXEL) {
    int32_t header[4];
    if (size < vd_header_size || std::fread(header, sizeof(header), 1, file) != 1) {
      return 0;
    }
    const int res[3] = {header[0], header[1], header[2]};
    // The resolution in the header is checked against the bytes really present, so a false one is
    // refused before memory is allocated for it.
    n = grid_cells_within(res, sizeof(float), uint64_t(size) - vd_header_size);
    if (n == 0) {
      return 0;
    }
    std::memcpy(vd->resol, res, sizeof(vd->resol));
    start = vd_header_size;
  }
  else if (vd->file_format == TEX_VD_RAW_8BIT) {
    item = 1;
    n = grid_cells_within(vd->resol, 1, uint64_t(size));
    if (n == 0) {
      return 0;
    }
  }
  else {
    return 0;
  }
  float *data = static_cast<float *>(MEM_alloc_block_zeroed(n * sizeof(float), "voxel dataset"));
  if (data == nullptr) {
    return 0;
  }
  /* Frames before the first read as the first: the offset of a frame below 1 lies before the
   * grid data. */
  const uint64_t f = frame > 1 ? uint64_t(frame - 1) : 0;
  const uint64_t frame_bytes = n * item;
  // Keeps f * frame_bytes within the file size, so it cannot overflow. With 1000-byte frames in a
  // raw file of 2500 bytes, frame 3 reads 500 bytes and leaves the rest zero; frame 4 reads
  // nothing and gives an all-zero grid, still counted as success.
  if (f <= uint64_t(size) / frame_bytes) {
    const uint64_t offset = start + f * frame_bytes;
    if (item == 1) {
      unsigned char *bytes = static_cast<unsigned char *>(MEM_alloc_block_zeroed(n, "voxel bytes"));
      if (bytes == nullptr) {
        MEM_free_block(data);
        return 0;
      }
      read_at(file, offset, bytes, 1, n);
      for (uint64_t i = 0; i < n; i++) {
        // Divides by 256, so the top value 255 becomes about 0.996, not 1.
        data[i] = 0.00390625f * float(bytes[i]);
      }
      MEM_free_block(bytes);
    }
    else {
      read_at(file, offset, data, sizeof(float), n);
    }
  }
  vd->dataset = data;
  return 1;
}

// Picks the loader by file format. Failures are not reported to the caller; for files, a dataset
// left null makes voxel_data_lookup give intensity 0.
void voxel_data_load(RenderSession *re, Tex *tex)
{
  VoxelData *vd = tex->vd;
  if (vd == nullptr) {
    return;
  }
  if (vd->file_format == TEX_VD_SMOKE) {
    smoke_load(vd);
    return;
  }
  if (vd->file_format == TEX_VD_IMAGE_SEQUENCE) {
    image_sequence_load(tex, vd);
    return;
  }
  if (vd->file_format != TEX_VD_QUORVIXVOXEL && vd->file_format != TEX_VD_RAW_8BIT) {
    return;
  }
  /* O_NONBLOCK: opening a pipe nobody writes to would wait forever. */
  const int fd = open(vd->source_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  struct stat st;
  // Asks the open descriptor, not the path again, so the file checked is the very one that gets
  // read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: not a regular file\n", vd->source_path);
    close(fd);
    return;
  }
  // From here the stream owns fd and fclose closes it; only when fdopen fails must fd be closed by
  // hand.
  FILE *file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    return;
  }
  const int frame = (vd->flag & vd_still_frame) ? vd->still_frame : re->settings.cfra;
  voxel_data_read_file(vd, file, frame);
  std::fclose(file);
}

void voxel_data_load_all(RenderSession *re)
{
  re->stats.info_text = "Loading voxel datasets";
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  if (re->main) {
    for (Tex *tex = static_cast<Tex *>(re->main->textures.first); tex;
         tex = static_cast<Tex *>(tex->id.next)) {
      // Textures without users are skipped; voxel_data_free_all uses the same test and so visits
      // the same ones.
      if (tex->id.us > 0 && tex->type == TEX_VOXELDATA) {
        voxel_data_load(re, tex);
      }
    }
  }
  re->stats.info_text = nullptr;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
}

void voxel_data_free_all(RenderSession *re)
{
  if (re->main == nullptr) {
    return;
  }
  for (Tex *tex = static_cast<Tex *>(re->main->textures.first); tex;
       tex = static_cast<Tex *>(tex->id.next)) {
    if (tex->id.us > 0 && tex->type == TEX_VOXELDATA && tex->vd && tex->vd->dataset) {
      if (vd_owns_grid(tex->vd)) {
        MEM_free_block(tex->vd->dataset);
      }
      // Cleared for borrowed grids as well, so that no pointer into the simulation remains and a
      // second call finds nothing to free.
      tex->vd->dataset = nullptr;
    }
  }
}

// Returns 0 on every path, as the result has no colour of its own. Without a grid just the
// intensity is set, to 0, and the colour fields keep what the caller had in them.
int voxel_data_lookup(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  res->intensity = 0.0f;
  const VoxelData *vd = tex->vd;
  if (vd == nullptr || vd->dataset == nullptr) {
    return 0;
  }
  float c[3];
  for (int i = 0; i < 3; i++) {
    // Takes -1..1 to 0..1. With TEX_REPEAT a coordinate of 1.5 becomes 1.25 and wraps to 0.25;
    // modes not listed pass the value on unwrapped.
    c[i] = co[i] * 0.5f + 0.5f;
    switch (tex->extend) {
      case TEX_EXTEND:
        c[i] = c[i] < 0.0f ? 0.0f : (c[i] > 1.0f ? 1.0f : c[i]);
        break;
      case TEX_CLIP:
        if (c[i] < 0.0f || c[i] > 1.0f) {
          return 0;
        }
        break;
      case TEX_REPEAT:
        c[i] -= std::floor(c[i]);
        break;
      default:
        break;
    }
  }
  float v;
  switch (vd->interp_type) {
    case TEX_VD_NEARESTNEIGHBOR:
      v = QVI_voxel_sample_nearest(vd->dataset, vd->resol, c);
      break;
    case TEX_VD_LINEAR:
      v = QVI_voxel_sample_trilinear(vd->dataset, vd->resol, c);
      break;
    case TEX_VD_QUADRATIC:
      v = QVI_voxel_sample_triquadratic(vd->dataset, vd->resol, c);
      break;
    case TEX_VD_TRICUBIC_CATROM:
    case TEX_VD_TRICUBIC_BSPLINE:
      v = QVI_voxel_sample_tricubic(vd->dataset, vd->resol, c,
                                    vd->interp_type == TEX_VD_TRICUBIC_BSPLINE);
      break;
    default:
      v = 0.0f;
      break;
  }
  res->intensity = v * vd->int_multiplier;
  texture_brightness_contrast(tex, res);
  // Must follow the brightness step above, because the four channels take over the corrected
  // intensity before their own correction.
  res->red = res->green = res->blue = res->alpha = res->intensity;
  texture_brightness_contrast_rgb(tex, res);
  return 0;
}
