/* PNG through libpng: decoding from memory into 8-bit RGBA, encoding grey, RGB or RGBA to a
 * file or into the ImBuf's encoded buffer, with metadata as text chunks.
 *
 * libpng reports errors by longjmp to the setjmp of the call in progress. The functions that call
 * setjmp (imb_png_decode, imb_png_encode) keep every value that outlives a jump in a state
 * record owned by their caller and have only trivially destructible locals, so a jump skips no
 * destructor; the callers free what the record holds. */
#include "formats_intern.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// Reads eight bytes without knowing how many exist, so the caller must have checked the length
// first, as imb_loadpng does. A null header counts as no match.
int imb_is_a_png(const unsigned char *header)
{
  return header && png_sig_cmp(header, 0, 8) == 0;
}

// Must not return to libpng, which expects an error handler to leave by a jump. The jump lands in
// the setjmp of imb_png_decode or imb_png_encode, which then returns false.
static void imb_png_error(png_structp png, png_const_charp message)
{
  std::fprintf(stderr, "libpng error: %s\n", message);
  png_longjmp(png, 1);
}

// Unlike the error handler this one returns, so libpng carries on with the picture after the
// message.
static void imb_png_warning(png_structp /*png*/, png_const_charp message)
{
  std::fprintf(stderr, "libpng warning: %s\n", message);
}

namespace
{
// The source buffer is only borrowed. pos never exceeds size, which keeps the subtraction in
// imb_png_read_memory from wrapping round.
struct PngMemoryReader {
  const unsigned char *data;
  size_t size;
  size_t pos;
};

// Lives in the frame of imb_loadpng and is reached through a pointer, so what imb_png_decode
// stores here after its setjmp is still valid after a jump. It starts zeroed, and a pointer still
// null at the end means there is nothing to free.
struct PngLoad {
  png_structp png;
  png_infop info;
  PngMemoryReader reader;
  int flags;
  ImBuf *ibuf;
  png_bytep *rows;
};

// Plays the part of PngLoad for saving. The ibuf belongs to the caller of imb_savepng and is not
// freed here; pixels, rows, texts and file are released at the end of imb_savepng, whether or not
// encoding worked.
struct PngSave {
  png_structp png;
  png_infop info;
  ImBuf *ibuf;
  int flags;
  int bytes_per_pixel;
  FILE *file;
  unsigned char *pixels; /* grey only: the red channel */
  png_bytep *rows;
  png_text *texts;
};
} // namespace

static void imb_png_read_memory(png_structp png, png_bytep out, size_t length)
{
  PngMemoryReader *reader = static_cast<PngMemoryReader *>(png_get_io_ptr(png));
  // Comparing the remaining bytes with length, rather than pos + length with size, cannot
  // overflow. A short read never returns partial data: it abandons the decode.
  if (reader->size - reader->pos < length) {
    std::fprintf(stderr, "Reached EOF while decoding PNG\n");
    png_longjmp(png, 1);
  }
  std::memcpy(out, reader->data + reader->pos, length);
  reader->pos += length;
}

// Returns true once st->ibuf is ready. On false st->ibuf may already hold a half-decoded picture,
// which imb_loadpng has to release.
static bool imb_png_decode(PngLoad *st)
{
  // Has to precede the reading calls below, since an error in any of them jumps back here. After a
  // jump only st is relied on, not the locals set further down.
  if (setjmp(png_jmpbuf(st->png))) {
    return false;
  }
  png_structp png = st->png;
  png_infop info = st->info;
  png_set_read_fn(png, &st->reader, imb_png_read_memory);
  png_set_user_limits(png, IMB_LOAD_MAX_SIZE, IMB_LOAD_MAX_SIZE);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &color_type, nullptr, nullptr, nullptr);
  // With 16-bit samples cut to 8, and smaller ones widened below, each channel takes exactly one
  // byte, which the row size check relies on.
  if (depth == 16) {
    png_set_strip_16(png);
  }
  // This is the channel count stored in the file, before any conversion: 1 for grey, 2 for grey
  // with alpha, 3 or 4 for colour. A palette picture reports 1 as well, so its case below replaces
  // the number.
  int channels = png_get_channels(png, info);
  switch (color_type) {
  case PNG_COLOR_TYPE_GRAY:
  case PNG_COLOR_TYPE_GRAY_ALPHA:
    if (depth < 8) {
      // Also scales the values to the full range: a 1-bit sample of 1 becomes 255, not 1.
      png_set_expand_gray_1_2_4_to_8(png);
    }
    break;
  case PNG_COLOR_TYPE_RGB:
  case PNG_COLOR_TYPE_RGB_ALPHA:
    break;
  case PNG_COLOR_TYPE_PALETTE:
    png_set_palette_to_rgb(png);
    // A tRNS chunk gives palette entries their own alpha, so the expanded pixels have four
    // channels instead of three.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_set_tRNS_to_alpha(png);
      channels = 4;
    } else {
      channels = 3;
    }
    break;
  default:
    std::fprintf(stderr, "PNG format not supported\n");
    return false;
  }
  if (width < 1 || height < 1 || width > IMB_LOAD_MAX_SIZE || height > IMB_LOAD_MAX_SIZE ||
      channels < 1 || channels > 4) {
    std::fprintf(stderr, "imb_loadpng: %u x %u pixels of %d channels are not loaded\n", width,
                 height, channels);
    return false;
  }
  // The planes record the layout of the file, not that of the pixels in memory: a grey file gives
  // 8 and an RGB file 24, though both decode to four bytes per pixel. imb_savepng derives its
  // output layout from the same field.
  st->ibuf = IMB_imbuf_create(int(width), int(height), (unsigned char)(8 * channels), 0);
  if (!st->ibuf) {
    std::fprintf(stderr, "Couldn't allocate memory for PNG image\n");
    return false;
  }
  st->ibuf->file_type = IMBUF_FTYPE_PNG;
  st->ibuf->colour_profile = 2;
  // A test load stops with the header known: the ImBuf has its size and planes but no pixels, and
  // the size allowance below is not consulted.
  if (st->flags & IMBUF_TEST) {
    return true;
  }
  if (!imb_load_size_allowed("PNG", width, height)) {
    return false;
  }

  if (!imb_addrectImBuf(st->ibuf)) {
    std::fprintf(stderr, "Couldn't allocate memory for PNG image\n");
    return false;
  }
  /* libpng widens every layout to R, G, B, A itself, so rows decode straight into the ImBuf:
   * grey into R, G, B, and an opaque alpha where the file has none. */
  if (channels <= 2) {
    png_set_gray_to_rgb(png);
  }
  // Only layouts without alpha get the filler byte. Grey with alpha (2) and RGBA (4) already reach
  // four bytes with their own alpha.
  if (channels == 1 || channels == 3) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  // Fixes the conversions requested above and recomputes the row size, so every png_set call must
  // come before it and png_get_rowbytes after it.
  png_read_update_info(png, info);
  const size_t row_bytes = size_t(width) * 4;
  // The row pointers are spaced width * 4 bytes apart, so longer rows would run over their
  // neighbours and past the end of the pixels.
  if (png_get_rowbytes(png, info) != row_bytes) {
    std::fprintf(stderr, "imb_loadpng: decoded rows are %zu bytes, expected %zu\n",
                 size_t(png_get_rowbytes(png, info)), row_bytes);
    return false;
  }
  // Kept in st rather than in a local so that imb_loadpng can free it when png_read_image jumps
  // out.
  st->rows = static_cast<png_bytep *>(MEM_alloc_block(sizeof(png_bytep) * height, "row_pointers"));
  if (!st->rows) {
    std::fprintf(stderr, "Cannot allocate row-pointers array\n");
    return false;
  }
  /* libpng's row 0 is the top row; the ImBuf's is the bottom one. */
  unsigned char *pixels = reinterpret_cast<unsigned char *>(st->ibuf->byte_pixels);
  for (png_uint_32 i = 0; i < height; i++) {
    // With a height of 3, row 0 points at pixels + 2 * row_bytes and row 2 at pixels, so the
    // picture is turned over while decoding, without a second pass.
    st->rows[i] = pixels + size_t(height - 1 - i) * row_bytes;
  }
  png_read_image(png, st->rows);
  /* Text chunks may also follow the pixels; they are all known after the end is read. */
  png_read_end(png, info);
  if (st->flags & IMBUF_METADATA) {
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; i++) {
      IMB_metadata_add(st->ibuf, texts[i].key, texts[i].text ? texts[i].text : "");
    }
    st->ibuf->kind_flags |= IMBUF_METADATA;
  }
  return true;
}

// Returns a new ImBuf owned by the caller, or null if the data is no PNG or any step fails. The
// length test comes before imb_is_a_png, which reads eight bytes.
ImBuf *imb_loadpng(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < 8 || !imb_is_a_png(data)) {
    return nullptr;
  }
  PngLoad st = {};
  st.reader = {data, size, 0};
  st.flags = flags;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, imb_png_error, imb_png_warning);
  if (!st.png) {
    std::fprintf(stderr, "Cannot png_create_read_struct\n");
    return nullptr;
  }
  st.info = png_create_info_struct(st.png);
  if (!st.info) {
    std::fprintf(stderr, "Cannot png_create_info_struct\n");
    png_destroy_read_struct(&st.png, nullptr, nullptr);
    return nullptr;
  }
  const bool ok = imb_png_decode(&st);
  png_destroy_read_struct(&st.png, &st.info, nullptr);
  if (st.rows) {
    MEM_free_block(st.rows);
  }
  // Failure is all or nothing: even an error raised after the last row, in png_read_end, discards
  // the picture.
  if (!ok && st.ibuf) {
    IMB_imbuf_release(st.ibuf);
    st.ibuf = nullptr;
  }
  return st.ibuf;
}

static void imb_png_write_memory(png_structp png, png_bytep data, size_t length)
{
  ImBuf *ibuf = static_cast<ImBuf *>(png_get_io_ptr(png));
  // One enlargement may not be enough for a large chunk, so the buffer grows until length bytes
  // fit behind those already written. If it cannot grow, png_error leaves through the setjmp in
  // imb_png_encode.
  while (size_t(ibuf->encoded_capacity) - ibuf->encoded_size < length) {
    if (!imb_enlargeencodedbufferImBuf(ibuf)) {
      png_error(png, "cannot enlarge the encoded buffer");
    }
  }
  std::memcpy(ibuf->encoded_data + ibuf->encoded_size, data, length);
  ibuf->encoded_size += (unsigned int)length;
}

// libpng falls back on a default flush that treats the io pointer as a FILE when none is given.
// Here that pointer is an ImBuf, so an empty function has to be supplied.
static void imb_png_flush_nothing(png_structp /*png*/) {}

static bool imb_png_encode(PngSave *st)
{
  if (setjmp(png_jmpbuf(st->png))) {
    return false;
  }
  png_structp png = st->png;
  png_infop info = st->info;
  ImBuf *ibuf = st->ibuf;
  if (st->flags & IMBUF_ENCODED) {
    png_set_write_fn(png, ibuf, imb_png_write_memory, imb_png_flush_nothing);
  } else {
    png_init_io(png, st->file);
  }
  // imb_savepng lets only 1, 3 and 4 bytes per pixel through, so the last branch means 4.
  const int color_type = st->bytes_per_pixel == 1   ? PNG_COLOR_TYPE_GRAY
                         : st->bytes_per_pixel == 3 ? PNG_COLOR_TYPE_RGB
                                                    : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, png_uint_32(ibuf->width), png_uint_32(ibuf->height), 8, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  int text_count = 0;
  for (const ImMetaData *m = ibuf->meta_list; m; m = m->next) {
    text_count++;
  }
  if (text_count > 0) {
    // Zeroed because the loop sets only four fields of each entry. The array is held in st so that
    // it is freed even if png_set_text jumps.
    st->texts = static_cast<png_text *>(
        MEM_alloc_block_zeroed(sizeof(png_text) * size_t(text_count), "png_metadata"));
    if (!st->texts) {
      png_error(png, "cannot allocate the text chunks");
    }
    int i = 0;
    for (const ImMetaData *m = ibuf->meta_list; m; m = m->next, i++) {
      st->texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
      st->texts[i].key = m->key;
      st->texts[i].text = m->value;
      st->texts[i].text_length = std::strlen(m->value);
    }
    png_set_text(png, info, st->texts, text_count);
  }
  // The text must be set before this call, which writes the header and the chunks that precede the
  // pixels.
  png_write_info(png, info);
  st->rows = static_cast<png_bytep *>(
      MEM_alloc_block(sizeof(png_bytep) * size_t(ibuf->height ? ibuf->height : 1), "row_pointers"));
  if (!st->rows) {
    std::fprintf(stderr, "Cannot allocate row-pointers array\n");
    return false;
  }
  /* RGB and RGBA rows are written straight from the ImBuf (libpng drops the alpha byte for RGB);
   * grey rows come from the copy of the red channel. */
  if (st->bytes_per_pixel == 3) {
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  }
  unsigned char *pixels =
      st->pixels ? st->pixels : reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  // The grey copy is packed at one byte per pixel, while the ImBuf keeps four per pixel whatever
  // its planes say.
  const size_t row_bytes = size_t(ibuf->width) * (st->pixels ? 1 : 4);
  for (int i = 0; i < ibuf->height; i++) {
    st->rows[i] = pixels + size_t(ibuf->height - 1 - i) * row_bytes;
  }
  png_write_image(png, st->rows);
  png_write_end(png, info);
  return true;
}

// The buffer at to must hold width * height bytes, one for each pixel.
static void imb_png_red_channel(const ImBuf *ibuf, unsigned char *to)
{
  const unsigned char *from = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  const size_t count = size_t(ibuf->width) * size_t(ibuf->height);
  for (size_t i = 0; i < count; i++, from += 4) {
    to[i] = from[0];
  }
}

// Returns 1 on success and 0 on failure. With IMBUF_ENCODED the result goes to the ImBuf's encoded
// buffer and path is not opened.
int imb_savepng(ImBuf *ibuf, const char *path, int flags)
{
  if (!ibuf) {
    return 0;
  }
  // Rounds bits up to whole bytes: 1 to 8 planes give 1, 24 give 3 and 32 give 4. Planes 9 to 16
  // give 2, which is refused.
  const int bytes_per_pixel = (ibuf->planes + 7) >> 3;
  if (ibuf->planes > 32 || bytes_per_pixel == 2 || bytes_per_pixel == 0) {
    std::fprintf(stderr, "imb_savepng: unsupported bytes per pixel: %d\n", bytes_per_pixel);
    return 0;
  }
  if (!ibuf->byte_pixels || ibuf->width < 0 || ibuf->height < 0) {
    std::fprintf(stderr, "imb_savepng: %s: the picture has no byte pixels\n",
                 path ? imb_save_target_name(path) : "");
    return 0;
  }
  PngSave st = {};
  st.ibuf = ibuf;
  st.flags = flags;
  st.bytes_per_pixel = bytes_per_pixel;
  st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, imb_png_error, imb_png_warning);
  if (!st.png) {
    std::fprintf(stderr, "Cannot png_create_write_struct\n");
    return 0;
  }
  st.info = png_create_info_struct(st.png);
  if (!st.info) {
    std::fprintf(stderr, "Cannot png_create_info_struct\n");
    png_destroy_write_struct(&st.png, nullptr);
    return 0;
  }
  if (bytes_per_pixel == 1) {
    const size_t pixel_bytes = size_t(ibuf->width) * size_t(ibuf->height);
    // A picture of zero size passes the check above, so at least one byte is requested. libpng
    // later refuses the zero dimension in png_set_IHDR.
    st.pixels =
        static_cast<unsigned char *>(MEM_alloc_block(pixel_bytes ? pixel_bytes : 1, "pixels"));
    if (!st.pixels) {
      std::fprintf(stderr, "Cannot allocate pixels array\n");
      png_destroy_write_struct(&st.png, &st.info);
      return 0;
    }
    imb_png_red_channel(ibuf, st.pixels);
  }

  bool ok = true;
  if (flags & IMBUF_ENCODED) {
    ok = addencodedbufferImBuf(ibuf) != 0;
    // imb_png_write_memory appends at encoded_size, so it has to start from zero for the PNG to
    // begin at the front of the buffer.
    ibuf->encoded_size = 0;
  } else {
    st.file = path ? std::fopen(path, "wb") : nullptr;
    if (!st.file) {
      std::fprintf(stderr, "imb_savepng: %s: %s\n", path ? imb_save_target_name(path) : "(no path)",
                   std::strerror(errno));
      ok = false;
    }
  }
  // The short circuit keeps the encoder from running without a buffer or an open file, while the
  // cleanup below runs either way.
  ok = ok && imb_png_encode(&st);
  png_destroy_write_struct(&st.png, &st.info);
  if (st.pixels) {
    MEM_free_block(st.pixels);
  }
  if (st.rows) {
    MEM_free_block(st.rows);
  }
  if (st.texts) {
    MEM_free_block(st.texts);
  }
  if (st.file) {
    // Buffered bytes may reach the disk only at this point, so a full disk can first show up here.
    // The file is closed in any case, but the message is printed only if nothing failed earlier.
    if (std::fclose(st.file) != 0 && ok) {
      std::fprintf(stderr, "imb_savepng: %s: %s\n", imb_save_target_name(path),
                   std::strerror(errno));
      ok = false;
    }
  }
  return ok ? 1 : 0;
}
