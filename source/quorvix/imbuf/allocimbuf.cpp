#include "IMB_imbuf.h"

#include "IMB_cache.h"
#include "cache_intern.h"

#include "MEM_guardedalloc.h"

#include <atomic>
#include <cstdio>
#include <cstring>

constexpr unsigned IMB_ENCODED_MIN_CAPACITY = 10000u;
/* width and height are stored as 16-bit numbers. */
constexpr int IMB_MAX_SIZE = 32767;

static size_t imb_pixel_count(const ImBuf *ibuf)
{
  return size_t(ibuf->width < 0 ? 0 : ibuf->width) * size_t(ibuf->height < 0 ? 0 : ibuf->height);
}

/* Pixel arrays are zeroed guarded blocks rather than mappings of their own: loaders make and free
 * them for every picture, and a fresh mapping costs a page fault per 4 KB each time (on this
 * kind of machine about as long as decoding the JPEG), while the heap hands freed blocks out
 * again. Pictures too big for the heap still get a private mapping from the C library. */
static void *imb_alloc_pixels(size_t len, const char *tag)
{
  return MEM_alloc_block_zeroed(len, tag);
}

static void imb_set_owned(ImBuf *ibuf, unsigned int bit)
{
  ibuf->kind_flags |= bit;
  ibuf->owned_flags |= bit;
}

/* Freeing arrays. Each clears its pointer and owned bit whether or not the array was owned:
 * arrays attached from outside stay their owner's. */

void IMB_mipmaps_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  for (int a = 1; a < ibuf->mip_count && a <= IMBUF_MIPMAP_LEVELS; a++) {
    if (ibuf->mip_levels[a - 1]) {
      IMB_imbuf_release(ibuf->mip_levels[a - 1]);
      ibuf->mip_levels[a - 1] = nullptr;
    }
  }
  ibuf->mip_count = 0;
}

void IMB_rect_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  if (ibuf->display_copy && ibuf->display_copy != ibuf->byte_pixels) {
    MEM_free_block(ibuf->display_copy);
  }
  ibuf->display_copy = nullptr;
  if (ibuf->byte_pixels && (ibuf->owned_flags & IMBUF_BYTE_PIXELS)) {
    MEM_free_block(ibuf->byte_pixels);
  }
  ibuf->byte_pixels = nullptr;
  ibuf->owned_flags &= ~IMBUF_BYTE_PIXELS;
  IMB_mipmaps_free(ibuf);
}

void IMB_rect_float_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  if (ibuf->float_pixels && (ibuf->owned_flags & IMBUF_FLOAT_PIXELS)) {
    MEM_free_block(ibuf->float_pixels);
  }
  ibuf->float_pixels = nullptr;
  ibuf->owned_flags &= ~IMBUF_FLOAT_PIXELS;
  IMB_mipmaps_free(ibuf);
}

void IMB_tiles_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  if (ibuf->tiles && (ibuf->owned_flags & IMBUF_TILES)) {
    for (int row = 0; row < ibuf->tile_rows; row++) {
      for (int col = 0; col < ibuf->tile_cols; col++) {
        unsigned int *tile = ibuf->tiles[col + row * ibuf->tile_cols];
        if (!tile) {
          continue;
        }
        IMB_tilecache_forget_tile(ibuf, col, row);
        MEM_free_block(tile);
      }
    }
    MEM_free_block(ibuf->tiles);
  }
  ibuf->tiles = nullptr;
  ibuf->owned_flags &= ~IMBUF_TILES;
}

void IMB_zbuf_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  if (ibuf->z_int && (ibuf->owned_flags & IMBUF_INT_Z)) {
    MEM_free_block(ibuf->z_int);
  }
  ibuf->z_int = nullptr;
  ibuf->owned_flags &= ~IMBUF_INT_Z;
}

void IMB_zbuf_float_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  if (ibuf->z_float && (ibuf->owned_flags & IMBUF_FLOAT_Z)) {
    MEM_free_block(ibuf->z_float);
  }
  ibuf->z_float = nullptr;
  ibuf->owned_flags &= ~IMBUF_FLOAT_Z;
}

void IMB_encoded_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  if (ibuf->encoded_data && (ibuf->owned_flags & IMBUF_ENCODED)) {
    MEM_free_block(ibuf->encoded_data);
  }
  ibuf->encoded_data = nullptr;
  ibuf->encoded_capacity = 0;
  ibuf->encoded_size = 0;
  ibuf->owned_flags &= ~IMBUF_ENCODED;
}

/* Adding arrays: the previous owned array of the kind goes first. */

int addzbufImBuf(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  IMB_zbuf_free(ibuf);
  ibuf->z_int = static_cast<int *>(
      imb_alloc_pixels(imb_pixel_count(ibuf) * sizeof(int), "addzbufImBuf"));
  if (!ibuf->z_int) {
    return 0;
  }
  imb_set_owned(ibuf, IMBUF_INT_Z);
  return 1;
}

int addzbuffloatImBuf(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  IMB_zbuf_float_free(ibuf);
  ibuf->z_float = static_cast<float *>(
      imb_alloc_pixels(imb_pixel_count(ibuf) * sizeof(float), "addzbuffloatImBuf"));
  if (!ibuf->z_float) {
    return 0;
  }
  imb_set_owned(ibuf, IMBUF_FLOAT_Z);
  return 1;
}

int imb_addrectImBuf(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  IMB_rect_free(ibuf);
  ibuf->byte_pixels = static_cast<unsigned int *>(
      imb_alloc_pixels(imb_pixel_count(ibuf) * 4, "imb_addrectImBuf"));
  if (!ibuf->byte_pixels) {
    return 0;
  }
  imb_set_owned(ibuf, IMBUF_BYTE_PIXELS);
  if (ibuf->planes > 32) {
    return addzbufImBuf(ibuf);
  }
  return 1;
}

int imb_addrectfloatImBuf(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  IMB_rect_float_free(ibuf);
  ibuf->channel_count = 4;
  ibuf->float_pixels = static_cast<float *>(
      imb_alloc_pixels(imb_pixel_count(ibuf) * 4 * sizeof(float), "imb_addrectfloatImBuf"));
  if (!ibuf->float_pixels) {
    return 0;
  }
  imb_set_owned(ibuf, IMBUF_FLOAT_PIXELS);
  return 1;
}

int addencodedbufferImBuf(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  IMB_encoded_free(ibuf);
  ibuf->encoded_size = 0;
  ibuf->encoded_capacity = IMB_ENCODED_MIN_CAPACITY;
  ibuf->encoded_data = static_cast<unsigned char *>(
      MEM_alloc_block(ibuf->encoded_capacity, "addencodedbufferImBuf"));
  if (!ibuf->encoded_data) {
    ibuf->encoded_capacity = 0;
    return 0;
  }
  imb_set_owned(ibuf, IMBUF_ENCODED);
  return 1;
}

int imb_enlargeencodedbufferImBuf(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  if (ibuf->encoded_capacity < ibuf->encoded_size) {
    std::printf("imb_enlargeencodedbufferImBuf: error in parameters\n");
    return 0;
  }
  unsigned int capacity = 2 * ibuf->encoded_capacity;
  if (capacity < IMB_ENCODED_MIN_CAPACITY) {
    capacity = IMB_ENCODED_MIN_CAPACITY;
  }
  auto *data = static_cast<unsigned char *>(MEM_alloc_block(capacity, "enlargeencodedbufferImBuf"));
  if (!data) {
    return 0;
  }
  unsigned int size = ibuf->encoded_size;
  if (ibuf->encoded_data) {
    std::memcpy(data, ibuf->encoded_data, size);
  } else {
    size = 0;
  }
  IMB_encoded_free(ibuf);
  ibuf->encoded_data = data;
  ibuf->encoded_capacity = capacity;
  ibuf->encoded_size = size;
  imb_set_owned(ibuf, IMBUF_ENCODED);
  return 1;
}

int IMB_tiles_alloc(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  if (!ibuf->tiles) {
    const size_t count = size_t(ibuf->tile_cols < 0 ? 0 : ibuf->tile_cols) *
                         size_t(ibuf->tile_rows < 0 ? 0 : ibuf->tile_rows);
    /* One pointer per tile: 8 bytes on this build, not the 4 of 32-bit hosts. */
    ibuf->tiles = static_cast<unsigned int **>(
        MEM_alloc_block_zeroed(count * sizeof(unsigned int *), "imb_tiles"));
    if (ibuf->tiles) {
      ibuf->owned_flags |= IMBUF_TILES;
    }
  }
  return ibuf->tiles ? 1 : 0;
}

/* Creating: the record first, then each requested array in a fixed order; a failed array
 * releases the half-built record. */
ImBuf *IMB_imbuf_create(int width, int height, unsigned char planes, unsigned int flags)
{
  if (width < 0 || height < 0 || width > IMB_MAX_SIZE || height > IMB_MAX_SIZE) {
    std::printf("IMB_imbuf_create: size %d x %d outside 0..%d\n", width, height, IMB_MAX_SIZE);
    return nullptr;
  }
  ImBuf *ibuf = MEM_calloc_struct<ImBuf>("ImBuf_struct");
  if (!ibuf) {
    return nullptr;
  }
  ibuf->width = short(width);
  ibuf->height = short(height);
  ibuf->planes = planes;
  ibuf->channel_count = 4;
  ibuf->file_type = IMBUF_FTYPE_TGA;

  bool ok = true;
  if (flags & IMBUF_BYTE_PIXELS) {
    ok = imb_addrectImBuf(ibuf) != 0;
  }
  if (ok && (flags & IMBUF_FLOAT_PIXELS)) {
    ok = imb_addrectfloatImBuf(ibuf) != 0;
  }
  if (ok && (flags & IMBUF_INT_Z)) {
    ok = addzbufImBuf(ibuf) != 0;
  }
  if (ok && (flags & IMBUF_FLOAT_Z)) {
    ok = addzbuffloatImBuf(ibuf) != 0;
  }
  if (!ok) {
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  return ibuf;
}

/* Render threads, the sequencer and caches take and drop users concurrently; the count stays a
 * plain int in the record (plug-ins read it) and changes through atomic_ref. */
ImBuf *IMB_imbuf_ref(ImBuf *ibuf)
{
  if (ibuf) {
    std::atomic_ref<int>(ibuf->ref_count).fetch_add(1, std::memory_order_relaxed);
  }
  return ibuf;
}

int IMB_imbuf_release(ImBuf *ibuf)
{
  if (!ibuf) {
    return 0;
  }
  std::atomic_ref<int> users(ibuf->ref_count);
  int count = users.load(std::memory_order_acquire);
  while (count > 0) {
    if (users.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
      return count - 1;
    }
  }
  IMB_rect_free(ibuf);
  IMB_rect_float_free(ibuf);
  IMB_tiles_free(ibuf);
  IMB_zbuf_free(ibuf);
  IMB_zbuf_float_free(ibuf);
  IMB_encoded_free(ibuf);
  if (ibuf->cache_handle) {
    imb_cachelimit_forget(ibuf);
    ibuf->cache_handle = nullptr;
  }
  IMB_metadata_free(ibuf);
  MEM_free_block(ibuf);
  return 0;
}

/* Duplicating: a fresh ImBuf of the same kind receives the pixels (both fields when the source
 * is de-interlaced), then takes over every other field of the source except what belongs to
 * one record only (owned arrays, caches, links, metadata). */
ImBuf *IMB_imbuf_duplicate(const ImBuf *ibuf)
{
  if (!ibuf) {
    return nullptr;
  }
  unsigned int flags = 0;
  if (ibuf->byte_pixels) {
    flags |= IMBUF_BYTE_PIXELS;
  }
  if (ibuf->float_pixels) {
    flags |= IMBUF_FLOAT_PIXELS;
  }
  int rows = ibuf->height;
  if (ibuf->kind_flags & IMBUF_FIELDS) {
    rows *= 2;
  }
  if (rows > IMB_MAX_SIZE) {
    rows = IMB_MAX_SIZE;
  }
  ImBuf *copy = IMB_imbuf_create(ibuf->width, rows, ibuf->planes, flags);
  if (!copy) {
    return nullptr;
  }
  const size_t pixels = size_t(ibuf->width < 0 ? 0 : ibuf->width) * size_t(rows);
  if (ibuf->byte_pixels) {
    std::memcpy(copy->byte_pixels, ibuf->byte_pixels, pixels * 4);
  }
  if (ibuf->float_pixels) {
    /* The copy's array holds 4 floats per pixel, the source's channel_count (at most 4 here). */
    const int channels =
        ibuf->channel_count > 0 && ibuf->channel_count < 4 ? ibuf->channel_count : 4;
    std::memcpy(copy->float_pixels, ibuf->float_pixels, pixels * size_t(channels) * sizeof(float));
  }
  unsigned char *encoded = nullptr;
  if (ibuf->encoded_data) {
    encoded = static_cast<unsigned char *>(MEM_alloc_block(
        ibuf->encoded_capacity ? ibuf->encoded_capacity : 1, "addencodedbufferImBuf"));
    if (!encoded) {
      IMB_imbuf_release(copy);
      return nullptr;
    }
    std::memcpy(encoded, ibuf->encoded_data, ibuf->encoded_size);
  }
  /* A planes value above 32 gave the copy a z buffer of its own; a duplicate has none. */
  IMB_zbuf_free(copy);

  unsigned int *byte_pixels = copy->byte_pixels;
  float *float_pixels = copy->float_pixels;
  unsigned int owned = copy->owned_flags;
  *copy = *ibuf;
  copy->next = copy->prev = nullptr;
  copy->byte_pixels = byte_pixels;
  copy->float_pixels = float_pixels;
  copy->owned_flags = owned;
  copy->display_copy = nullptr;
  copy->tiles = nullptr;
  copy->z_int = nullptr;
  copy->z_float = nullptr;
  for (ImBuf *&level : copy->mip_levels) {
    level = nullptr;
  }
  copy->mip_count = 0;
  copy->meta_list = nullptr;
  copy->cache_handle = nullptr;
  copy->ref_count = 0;
  copy->encoded_data = encoded;
  if (encoded) {
    copy->owned_flags |= IMBUF_ENCODED;
  } else {
    copy->encoded_size = 0;
    copy->encoded_capacity = 0;
  }
  return copy;
}
