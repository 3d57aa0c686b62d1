/* TIFF through libtiff: reading from memory through a client IO layer over the file's bytes
 * (whole images, and tiled "Plain Texture" files with their mipmap levels tile by tile), and
 * saving 8- or 16-bit grey, RGB or RGBA strips with Deflate.
 *
 * libtiff is linked, so it is available as soon as the format table starts; the file-name
 * variable that would point at a run-time copy is not read. Offsets of the IO layer stay within
 * the data: seeks clamp to its size.
 *
 * libtiff's warnings and errors about a file being read are kept per open file rather than
 * printed as it finds them (one line per odd tag, and again for every tile drawn): a load says at
 * most one line, with the file's name. */
#include "formats_intern.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "QVI_math_color.h"

#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include <tiffio.h>

constexpr int IMB_TIFF_NCB = 4;
constexpr int IMB_TIFF_16BIT = 0x100;

namespace
{
struct ImbTIFFMemFile {
  const unsigned char *mem; /* null once closed */
  toff_t offset;
  tsize_t size;
};

/* What libtiff said about one open file. Errors while the pixels are read are kept apart:
 * libtiff also calls a tag it skips an error. */
struct ImbTIFFMessages {
  char error[256] = "";
  char warning[256] = "";
  char pixel_error[256] = "";
  bool reading_pixels = false;
};
} // namespace

static bool libtiff_available = false;

void libtiff_init(void)
{
  if (libtiff_available) {
    std::printf("libtiff_init: Attempted to load libtiff twice!\n");
    return;
  }
  libtiff_available = true;
}

void libtiff_exit(void)
{
  libtiff_available = false;
}

int imb_tiff_library_available(void)
{
  return libtiff_available ? 1 : 0;
}

int imb_is_a_tiff(const unsigned char *header)
{
  static const unsigned char big[4] = {'M', 'M', 0, 42};
  static const unsigned char little[4] = {'I', 'I', 42, 0};
  return header && (std::memcmp(header, big, 4) == 0 || std::memcmp(header, little, 4) == 0);
}

static tsize_t imb_tiff_ReadProc(thandle_t handle, tdata_t data, tsize_t n)
{
  ImbTIFFMemFile *mfile = static_cast<ImbTIFFMemFile *>(handle);
  if (!mfile || !mfile->mem) {
    std::fprintf(stderr, "imb_tiff_ReadProc: !mfile || !mfile->mem!\n");
    return 0;
  }
  if (n <= 0 || mfile->offset >= toff_t(mfile->size)) {
    return 0;
  }
  const toff_t left = toff_t(mfile->size) - mfile->offset;
  const tsize_t count = toff_t(n) < left ? n : tsize_t(left);
  std::memcpy(data, mfile->mem + mfile->offset, size_t(count));
  mfile->offset += toff_t(count);
  return count;
}

static tsize_t imb_tiff_WriteProc(thandle_t /*handle*/, tdata_t /*data*/, tsize_t /*n*/)
{
  std::printf("imb_tiff_WriteProc: this function should not be called.\n");
  return -1;
}

static toff_t imb_tiff_SeekProc(thandle_t handle, toff_t ofs, int whence)
{
  ImbTIFFMemFile *mfile = static_cast<ImbTIFFMemFile *>(handle);
  if (!mfile || !mfile->mem) {
    std::fprintf(stderr, "imb_tiff_SeekProc: !mfile || !mfile->mem!\n");
    return toff_t(-1);
  }
  toff_t to;
  switch (whence) {
  case SEEK_SET:
    to = ofs;
    break;
  case SEEK_CUR:
    /* libtiff hands negative moves as wrapped unsigned offsets. */
    to = mfile->offset + ofs;
    break;
  default:
    std::fprintf(stderr, "imb_tiff_SeekProc: Unsupported TIFF SEEK type.\n");
    return toff_t(-1);
  }
  if (to > toff_t(mfile->size)) {
    to = toff_t(mfile->size);
  }
  mfile->offset = to;
  return to;
}

static int imb_tiff_CloseProc(thandle_t handle)
{
  ImbTIFFMemFile *mfile = static_cast<ImbTIFFMemFile *>(handle);
  if (!mfile || !mfile->mem) {
    std::fprintf(stderr, "imb_tiff_CloseProc: !mfile || !mfile->mem!\n");
    return 0;
  }
  mfile->mem = nullptr;
  mfile->offset = 0;
  mfile->size = 0;
  return 0;
}

static toff_t imb_tiff_SizeProc(thandle_t handle)
{
  ImbTIFFMemFile *mfile = static_cast<ImbTIFFMemFile *>(handle);
  if (!mfile || !mfile->mem) {
    std::fprintf(stderr, "imb_tiff_SizeProc: !mfile || !mfile->mem!\n");
    return 0;
  }
  return toff_t(mfile->size);
}

static int imb_tiff_DummyMapProc(thandle_t /*fd*/, tdata_t * /*base*/, toff_t * /*size*/)
{
  return 0;
}

static void imb_tiff_DummyUnmapProc(thandle_t /*fd*/, tdata_t /*base*/, toff_t /*size*/) {}

static int imb_tiff_keep_message(char *kept, size_t size, bool replace, const char *fmt,
                                 va_list ap)
{
  if ((replace || kept[0] == '\0') && fmt) {
    std::vsnprintf(kept, size, fmt, ap);
  }
  return 1; /* handled: libtiff's own handler prints nothing */
}

/* Of the directory's errors the last is kept, the one libtiff gave up on; of the pixels' the
 * first, which the others follow from. */
static int imb_tiff_read_error(TIFF * /*tif*/, void *user_data, const char * /*module*/,
                               const char *fmt, va_list ap)
{
  ImbTIFFMessages *messages = static_cast<ImbTIFFMessages *>(user_data);
  if (messages->reading_pixels) {
    return imb_tiff_keep_message(messages->pixel_error, sizeof(messages->pixel_error), false, fmt,
                                 ap);
  }
  return imb_tiff_keep_message(messages->error, sizeof(messages->error), true, fmt, ap);
}

static int imb_tiff_read_warning(TIFF * /*tif*/, void *user_data, const char * /*module*/,
                                 const char *fmt, va_list ap)
{
  ImbTIFFMessages *messages = static_cast<ImbTIFFMessages *>(user_data);
  return imb_tiff_keep_message(messages->warning, sizeof(messages->warning), false, fmt, ap);
}

/* Why libtiff gave up on a file: an error of the pixels, else of the directory, else its first
 * warning, else fallback. */
static const char *imb_tiff_reason(const ImbTIFFMessages &messages, const char *fallback)
{
  const char *const said[3] = {messages.pixel_error, messages.error, messages.warning};
  for (const char *text : said) {
    if (text[0]) {
      return text;
    }
  }
  return fallback;
}

static TIFF *imb_tiff_open_memory(ImbTIFFMemFile *memFile, const unsigned char *mem, size_t size,
                                  ImbTIFFMessages *messages)
{
  memFile->mem = mem;
  memFile->offset = 0;
  memFile->size = tsize_t(size);
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  if (options) {
    TIFFOpenOptionsSetErrorHandlerExtR(options, imb_tiff_read_error, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, imb_tiff_read_warning, messages);
  }
  TIFF *image = TIFFClientOpenExt("(Quorvix TIFF Interface Layer)", "r", memFile,
                                  imb_tiff_ReadProc, imb_tiff_WriteProc, imb_tiff_SeekProc,
                                  imb_tiff_CloseProc, imb_tiff_SizeProc, imb_tiff_DummyMapProc,
                                  imb_tiff_DummyUnmapProc, options);
  /* The handlers are copied into the open file. */
  if (options) {
    TIFFOpenOptionsFree(options);
  }
  return image;
}

/* The whole image of the current directory into ibuf's byte pixels, bottom row first (libtiff's
 * packed pixels keep R in the lowest byte: the ImBuf's R, G, B, A order on little-endian hosts). */
static bool imb_tiff_read_rgba(TIFF *image, ImBuf *ibuf)
{
  if (!imb_addrectImBuf(ibuf)) {
    imb_load_refuse("TIFF: could not allocate memory for TIFF image");
    return false;
  }
  if (!TIFFReadRGBAImage(image, uint32_t(ibuf->width), uint32_t(ibuf->height),
                         reinterpret_cast<uint32_t *>(ibuf->byte_pixels), 0)) {
    return false;
  }
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  const size_t count = size_t(ibuf->width) * size_t(ibuf->height);
  for (size_t i = 0; i < count; i++) {
    ibuf->byte_pixels[i] = __builtin_bswap32(ibuf->byte_pixels[i]);
  }
#endif
  return true;
}

static bool imb_tiff_is_plain_texture(TIFF *image)
{
  char *format = nullptr;
  return TIFFGetField(image, TIFFTAG_PIXAR_TEXTUREFORMAT, &format) && format &&
         std::strcmp(format, "Plain Texture") == 0 && TIFFIsTiled(image);
}

/* Level d of a tiled texture: the ImBuf itself for d = 0, else a new level half the size of the
 * previous one that is loaded tile by tile. */
static bool imb_tiff_add_level(TIFF *image, ImBuf *ibuf, int d, int flags, int *width,
                               int *height)
{
  ImBuf *level = ibuf;
  if (d > 0) {
    if (d - 1 >= IMBUF_MIPMAP_LEVELS) {
      return false;
    }
    *width = *width > 1 ? *width / 2 : 1;
    *height = *height > 1 ? *height / 2 : 1;
    level = IMB_imbuf_create(*width, *height, 32, 0);
    if (!level) {
      return false;
    }
    level->kind_flags |= IMBUF_PREFER_TX;
    level->mip_level = d;
    level->file_type = ibuf->file_type;
    if (flags & IMBUF_PREMULTIPLY) {
      level->kind_flags |= IMBUF_PREMULTIPLY;
    }
    ibuf->mip_levels[d - 1] = level;
  }
  uint32_t tile_width = 0, tile_height = 0;
  TIFFGetField(image, TIFFTAG_TILEWIDTH, &tile_width);
  TIFFGetField(image, TIFFTAG_TILELENGTH, &tile_height);
  /* Tiles are allocated one at a time when drawn, so one may not cost more than a picture. */
  if (tile_width < 1 || tile_height < 1 || tile_width > IMB_LOAD_MAX_SIZE ||
      tile_height > IMB_LOAD_MAX_SIZE ||
      uint64_t(tile_width) * tile_height > IMB_load_pixel_budget()) {
    std::printf("imb_loadtiff: mipmap level %d has tiles of %u x %u\n", d, tile_width,
                tile_height);
    if (level != ibuf) {
      /* Not yet counted in mip_count, so the main ImBuf would not free it. */
      ibuf->mip_levels[d - 1] = nullptr;
      IMB_imbuf_release(level);
    }
    return false;
  }
  level->tile_width = int(tile_width);
  level->tile_height = int(tile_height);
  level->tile_cols = (level->width + level->tile_width - 1) / level->tile_width;
  level->tile_rows = (level->height + level->tile_height - 1) / level->tile_height;
  IMB_tiles_alloc(level);
  ibuf->mip_count++;
  return true;
}

ImBuf *imb_loadtiff(const unsigned char *data, size_t size, int flags)
{
  if (!libtiff_available || !data) {
    return nullptr;
  }
  if (size < IMB_TIFF_NCB) {
    std::fprintf(stderr, "imb_loadtiff: size < IMB_TIFF_NCB\n");
    return nullptr;
  }
  if (!imb_is_a_tiff(data)) {
    return nullptr;
  }
  ImbTIFFMemFile memFile;
  ImbTIFFMessages messages;
  TIFF *image = imb_tiff_open_memory(&memFile, data, size, &messages);
  if (!image) {
    std::printf("imb_loadtiff: could not open TIFF IO layer.\n");
    imb_load_refuse("TIFF: %s", imb_tiff_reason(messages, "libtiff cannot open the file"));
    return nullptr;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(image, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(image, TIFFTAG_IMAGELENGTH, &height);
  if (width < 1 || height < 1 || width > IMB_LOAD_MAX_SIZE || height > IMB_LOAD_MAX_SIZE) {
    imb_load_refuse("TIFF: %u x %u pixels are not loaded", width, height);
    TIFFClose(image);
    return nullptr;
  }
  ImBuf *ibuf = IMB_imbuf_create(int(width), int(height), 32, 0);
  if (!ibuf) {
    std::fprintf(stderr, "imb_loadtiff: could not allocate memory for TIFF image.\n");
    TIFFClose(image);
    return nullptr;
  }
  ibuf->file_type = IMBUF_FTYPE_TIFF;
  ibuf->colour_profile = 2;
  if (flags & IMBUF_TEST) {
    TIFFClose(image);
    return ibuf;
  }
  if (!imb_load_size_allowed("TIFF", width, height)) {
    IMB_imbuf_release(ibuf);
    TIFFClose(image);
    return nullptr;
  }

  /* Pixels first: adding them drops any mipmap levels. */
  messages.reading_pixels = true;
  const bool read = imb_tiff_read_rgba(image, ibuf);
  messages.reading_pixels = false;
  if (!read) {
    imb_load_refuse("TIFF: Failed to read tiff image: %s",
                    imb_tiff_reason(messages, "libtiff gave no reason"));
    TIFFClose(image);
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  /* Reading goes on past a damaged strip or tile, so a picture can come back with holes; that is
   * the load's one line, though the picture is kept. */
  if (messages.pixel_error[0]) {
    imb_load_refuse("TIFF: %s; the picture is incomplete", messages.pixel_error);
  }
  if ((flags & IMBUF_PREFER_TX) && imb_tiff_is_plain_texture(image)) {
    const int directories = TIFFNumberOfDirectories(image);
    int level_width = int(width), level_height = int(height);
    for (int d = 0; d < directories && TIFFSetDirectory(image, tdir_t(d)); d++) {
      if (!imb_tiff_add_level(image, ibuf, d, flags, &level_width, &level_height)) {
        break;
      }
    }
  }
  TIFFClose(image);
  return ibuf;
}

void imb_loadtiletiff(ImBuf *ibuf, const unsigned char *data, size_t size, int tx, int ty,
                      unsigned int *rect)
{
  if (!ibuf || !data || !rect || !libtiff_available || size < IMB_TIFF_NCB ||
      !imb_is_a_tiff(data)) {
    return;
  }
  /* The file was read whole when it was loaded; what libtiff says again per tile is dropped. */
  ImbTIFFMemFile memFile;
  ImbTIFFMessages messages;
  TIFF *image = imb_tiff_open_memory(&memFile, data, size, &messages);
  if (!image) {
    std::printf("imb_loadtiff: could not open TIFF IO layer for loading mipmap level.\n");
    return;
  }
  if (!TIFFSetDirectory(image, tdir_t(ibuf->mip_level))) {
    std::printf("imb_loadtiff: could not find mipmap level %d\n", ibuf->mip_level);
    TIFFClose(image);
    return;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(image, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(image, TIFFTAG_IMAGELENGTH, &height);
  if (int(width) != ibuf->width || int(height) != ibuf->height) {
    std::printf("imb_loadtiff: mipmap level %d has unexpected size %ux%u instead of %dx%d\n",
                ibuf->mip_level, width, height, ibuf->width, ibuf->height);
    TIFFClose(image);
    return;
  }
  uint32_t tile_width = 0, tile_height = 0;
  TIFFGetField(image, TIFFTAG_TILEWIDTH, &tile_width);
  TIFFGetField(image, TIFFTAG_TILELENGTH, &tile_height);
  if (int(tile_width) != ibuf->tile_width || int(tile_height) != ibuf->tile_height ||
      tx < 0 || ty < 0 || tx >= ibuf->tile_cols || ty >= ibuf->tile_rows) {
    std::printf("imb_loadtiff: failed to read tiff tile at mipmap level %d\n", ibuf->mip_level);
    TIFFClose(image);
    return;
  }
  /* Tile rows count from the bottom in the ImBuf, from the top in the file. */
  if (TIFFReadRGBATile(image, uint32_t(tx * ibuf->tile_width),
                       uint32_t((ibuf->tile_rows - ty - 1) * ibuf->tile_height),
                       reinterpret_cast<uint32_t *>(rect)) == 1) {
    if (ibuf->height < ibuf->tile_height) {
      const size_t shift = size_t(ibuf->tile_width) * size_t(ibuf->tile_height - ibuf->height);
      std::memmove(rect, rect + shift,
                   sizeof(unsigned int) * size_t(ibuf->tile_width) * size_t(ibuf->height));
    }
    if (ibuf->kind_flags & IMBUF_PREMULTIPLY) {
      IMB_premultiply_bytes(rect, 32, ibuf->tile_width, ibuf->tile_height);
    }
  }
  else {
    std::printf("imb_loadtiff: failed to read tiff tile at mipmap level %d\n", ibuf->mip_level);
  }
  TIFFClose(image);
}

static unsigned short imb_tiff_unit_to_16(float v)
{
  if (v >= 0.9999923706054688f) {
    return 65535;
  }
  if (v <= 0.0f) {
    return 0;
  }
  return (unsigned short)(v * 65535.0f + 0.5f);
}

/* Samples of every pixel, top row first. 16-bit samples come from the float pixels, sRGB-encoded
 * first when they are linear. */
static void imb_tiff_fill_samples(const ImBuf *ibuf, int samples, int bits, void *out)
{
  const int width = ibuf->width, height = ibuf->height;
  const int channels = ibuf->channel_count;
  for (int y = 0; y < height; y++) {
    const size_t row = size_t(y) * size_t(width);
    const size_t to_row = size_t(width) * size_t(height - y - 1) * size_t(samples);
    if (bits == 8) {
      const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + row);
      unsigned char *to = static_cast<unsigned char *>(out) + to_row;
      if (samples == 4) {
        std::memcpy(to, p, size_t(width) * 4);
        continue;
      }
      for (int x = 0; x < width; x++, p += 4, to += samples) {
        for (int c = 0; c < samples; c++) {
          to[c] = p[c];
        }
      }
      continue;
    }
    unsigned short *s = static_cast<unsigned short *>(out) + to_row;
    for (int x = 0; x < width; x++, s += samples) {
      const float *f = ibuf->float_pixels + (row + size_t(x)) * size_t(channels);
      float rgba[4];
      for (int c = 0; c < 4; c++) {
        rgba[c] = c < channels ? f[c] : (c == 3 ? 1.0f : f[0]);
      }
      if (ibuf->colour_profile == 1) {
        float srgb[3];
        QVI_color_linear_to_srgb_v3(srgb, rgba);
        std::memcpy(rgba, srgb, sizeof(srgb));
      }
      for (int c = 0; c < samples; c++) {
        s[c] = imb_tiff_unit_to_16(rgba[c]);
      }
    }
  }
}

/* The saved files keep Deflate's first code (32946), which libtiff 4.5 warns about on every
 * write; other warnings go on to libtiff's own handler. */
static int imb_tiff_save_warning(TIFF * /*tif*/, void * /*user_data*/, const char * /*module*/,
                                 const char *fmt, va_list /*ap*/)
{
  return fmt && std::strstr(fmt, "legacy Deflate codec") != nullptr;
}

int imb_savetiff(ImBuf *ibuf, const char *path, int flags)
{
  if (!ibuf) {
    return 0;
  }
  if (!libtiff_available) {
    std::fprintf(stderr, "imb_savetiff: no tiff library available.\n");
    return 0;
  }
  const int samples = (ibuf->planes + 7) >> 3;
  if (ibuf->planes > 32 || samples == 2) {
    std::fprintf(stderr, "imb_savetiff: unsupported number of bytes per pixel: %d\n", samples);
    return 0;
  }
  const int bits = ((ibuf->file_type & IMB_TIFF_16BIT) && ibuf->float_pixels) ? 16 : 8;
  if (flags & IMBUF_ENCODED) {
    std::fprintf(stderr, "imb_savetiff: creation of in-memory TIFF files is not yet supported.\n");
    return 0;
  }
  if (!path || samples < 1 || ibuf->width < 1 || ibuf->height < 1 ||
      (bits == 8 && !ibuf->byte_pixels) || (bits == 16 && ibuf->channel_count < 1)) {
    std::fprintf(stderr, "imb_savetiff: %s: the picture has no pixels to save\n",
                 path ? imb_save_target_name(path) : "(no path)");
    return 0;
  }
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  if (options) {
    TIFFOpenOptionsSetWarningHandlerExtR(options, imb_tiff_save_warning, nullptr);
  }
  errno = 0;
  TIFF *image = TIFFOpenExt(path, "w", options);
  if (options) {
    TIFFOpenOptionsFree(options);
  }
  if (!image) {
    std::fprintf(stderr, "imb_savetiff: could not open TIFF for writing: %s: %s\n",
                 imb_save_target_name(path),
                 errno ? std::strerror(errno) : "libtiff refused the file");
    return 0;
  }
  const size_t count = size_t(ibuf->width) * size_t(ibuf->height) * size_t(samples);
  const size_t bytes = count * size_t(bits / 8);
  void *pixels = _TIFFmalloc(tmsize_t(bytes));
  if (!pixels) {
    std::fprintf(stderr, "imb_savetiff: could not allocate pixels array.\n");
    TIFFClose(image);
    return 0;
  }
  TIFFSetField(image, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(image, TIFFTAG_SAMPLESPERPIXEL, samples);
  if (samples == 4) {
    const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(image, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(image, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  }
  else if (samples == 3) {
    TIFFSetField(image, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  }
  else {
    TIFFSetField(image, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  }
  imb_tiff_fill_samples(ibuf, samples, bits, pixels);
  TIFFSetField(image, TIFFTAG_IMAGEWIDTH, ibuf->width);
  TIFFSetField(image, TIFFTAG_IMAGELENGTH, ibuf->height);
  TIFFSetField(image, TIFFTAG_ROWSPERSTRIP, ibuf->height);
  TIFFSetField(image, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
  TIFFSetField(image, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(image, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(image, TIFFTAG_XRESOLUTION, 150.0);
  TIFFSetField(image, TIFFTAG_YRESOLUTION, 150.0);
  TIFFSetField(image, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  /* Closing writes the directory but cannot fail visibly: flushing first can. */
  if (TIFFWriteEncodedStrip(image, 0, pixels, tmsize_t(bytes)) == -1 || !TIFFFlush(image)) {
    std::fprintf(stderr, "imb_savetiff: Could not write encoded TIFF.\n");
    TIFFClose(image);
    _TIFFfree(pixels);
    return 0;
  }
  TIFFClose(image);
  _TIFFfree(pixels);
  return 1;
}
