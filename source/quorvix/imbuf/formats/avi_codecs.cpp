/* AVI frame formats: conversions between plain RGB, 32-bit RGB, AVI RGB (bottom-up B, G, R rows)
 * and MJPEG, each taking its input buffer over. MJPEG frames are coded in memory into a growing
 * destination, as one JPEG or two fields, padded to multiples of 16 pixels.
 *
 * Frames read from files are checked against the size their format needs before any pixel is
 * touched; a corrupt JPEG is a libjpeg error that gives no frame (jpeg_common.h). */
#include "IMB_avi.h"
#include "avi_intern.h"
#include "jpeg_common.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>


static const uint32_t avi_fcc_mjpg = AVI_FOURCC('M', 'J', 'P', 'G');

static void *avi_buffer(size_t size, const char *name)
{
  return MEM_alloc_block(size ? size : 1, name);
}

static int avi_round16(int v)
{
  return (v + 15) & ~15;
}

/* R, G, B = bytes 3, 2, 1 of each pixel. */
static void *avi_converter_from_rgb32(AviMovieHandle *movie, int /*stream*/, void *buffer,
                                      size_t *size)
{
  const size_t pixels = size_t(movie->header->Width) * size_t(movie->header->Height);
  if (*size < pixels * 4) {
    MEM_free_block(buffer);
    return nullptr;
  }
  unsigned char *to = static_cast<unsigned char *>(avi_buffer(pixels * 3, "fromrgb32buf"));
  if (!to) {
    MEM_free_block(buffer);
    return nullptr;
  }
  const unsigned char *from = static_cast<const unsigned char *>(buffer);
  for (size_t i = 0; i < pixels; i++) {
    to[3 * i + 0] = from[4 * i + 3];
    to[3 * i + 1] = from[4 * i + 2];
    to[3 * i + 2] = from[4 * i + 1];
  }
  MEM_free_block(buffer);
  *size = pixels * 3;
  return to;
}

static void *avi_converter_to_rgb32(AviMovieHandle *movie, int /*stream*/, void *buffer,
                                    size_t *size)
{
  const size_t pixels = size_t(movie->header->Width) * size_t(movie->header->Height);
  unsigned char *to = static_cast<unsigned char *>(avi_buffer(pixels * 4, "torgb32buf"));
  if (!to) {
    MEM_free_block(buffer);
    return nullptr;
  }
  std::memset(to, 255, pixels * 4);
  const unsigned char *from = static_cast<const unsigned char *>(buffer);
  for (size_t i = 0; i < pixels; i++) {
    std::memcpy(to + 4 * i, from + 3 * i, 3);
  }
  MEM_free_block(buffer);
  *size = pixels * 4;
  return to;
}

static size_t avi_rgb_row_bytes(int width)
{
  return size_t(width) * 3 + (width & 1);
}

static void *avi_converter_to_avi_rgb(AviMovieHandle *movie, int /*stream*/, void *buffer,
                                      size_t *size)
{
  const int width = movie->header->Width, height = movie->header->Height;
  const size_t stride = avi_rgb_row_bytes(width);
  unsigned char *to = static_cast<unsigned char *>(avi_buffer(stride * size_t(height), "toavirgbbuf"));
  if (!to) {
    MEM_free_block(buffer);
    return nullptr;
  }
  const unsigned char *from = static_cast<const unsigned char *>(buffer);
  for (int y = 0; y < height; y++) {
    const unsigned char *row = from + size_t(height - 1 - y) * size_t(width) * 3;
    unsigned char *out = to + size_t(y) * stride;
    for (int x = 0; x < width; x++) {
      out[3 * x + 0] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x + 0];
    }
    if (width & 1) {
      out[size_t(width) * 3] = 0;
    }
  }
  MEM_free_block(buffer);
  *size = stride * size_t(height);
  return to;
}

static void *avi_converter_from_avi_rgb(AviMovieHandle *movie, int stream, void *buffer,
                                        size_t *size)
{
  const int width = movie->header->Width, height = movie->header->Height;
  const AviBitmapInfoHeader *sf = movie->streams[stream].sf;
  const bool sixteen = sf && sf->BitCount == 16;
  const size_t stride = sixteen ? size_t(width) * 2 : avi_rgb_row_bytes(width);
  if (*size < stride * size_t(height)) {
    MEM_free_block(buffer);
    return nullptr;
  }
  unsigned char *to = static_cast<unsigned char *>(
      avi_buffer(size_t(width) * size_t(height) * 3, "fromavirgbbuf"));
  if (!to) {
    MEM_free_block(buffer);
    return nullptr;
  }
  const unsigned char *from = static_cast<const unsigned char *>(buffer);
  for (int y = 0; y < height; y++) {
    const unsigned char *row = from + size_t(height - 1 - y) * stride;
    unsigned char *out = to + size_t(y) * size_t(width) * 3;
    for (int x = 0; x < width; x++) {
      if (sixteen) {
        const unsigned v = unsigned(row[2 * x]) | (unsigned(row[2 * x + 1]) << 8);
        out[3 * x + 0] = (unsigned char)(((v >> 10) & 31) * 8);
        out[3 * x + 1] = (unsigned char)(((v >> 5) & 31) * 8);
        out[3 * x + 2] = (unsigned char)((v & 31) * 8);
      }
      else {
        out[3 * x + 0] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x + 0];
      }
    }
  }
  MEM_free_block(buffer);
  *size = size_t(width) * size_t(height) * 3;
  return to;
}

namespace
{
struct MjpegEncode {
  jpeg_compress_struct cinfo;
  ImbJpegError err;
  unsigned char *out; /* libjpeg's growing destination (malloc) */
  unsigned long out_size;
};

struct MjpegDecode {
  jpeg_decompress_struct cinfo;
  ImbJpegError err;
  jpeg_source_mgr src;
  int rows;        /* decoded */
  size_t consumed; /* bytes of the input */
};
} // namespace

static bool avi_compress_jpeg_run(MjpegEncode *st, int quality, const unsigned char *in,
                                  int width, int height)
{
  if (setjmp(st->err.jump)) {
    return false;
  }
  jpeg_compress_struct *cinfo = &st->cinfo;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &st->out, &st->out_size);
  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_colorspace(cinfo, JCS_YCbCr);
  jpeg_set_quality(cinfo, quality, TRUE);
  /* Motion JPEG leaves the Huffman tables out: decoders use the standard ones, which are also
   * libjpeg's defaults. */
  for (int i = 0; i < 2; i++) {
    cinfo->dc_huff_tbl_ptrs[i]->sent_table = TRUE;
    cinfo->ac_huff_tbl_ptrs[i]->sent_table = TRUE;
  }
  for (int i = 0; i < 3; i++) {
    cinfo->comp_info[i].component_id = i;
  }
  cinfo->comp_info[0].v_samp_factor = 1;
  cinfo->write_JFIF_header = FALSE;
  jpeg_start_compress(cinfo, FALSE);
  JOCTET app0[60];
  std::memcpy(app0, "AVI1", 4);
  app0[4] = 0;
  std::memset(app0 + 5, ' ', 55);
  jpeg_write_marker(cinfo, JPEG_APP0, app0, sizeof(app0));
  JOCTET comment[60] = {};
  jpeg_write_marker(cinfo, JPEG_COM, comment, sizeof(comment));
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<unsigned char *>(in) + size_t(cinfo->next_scanline) * size_t(width) * 3;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

/* One JPEG of width x height plain RGB (multiples of 16) appended to *out; false on a libjpeg
 * error. */
static bool avi_compress_jpeg(int quality, const unsigned char *in, int width, int height,
                              unsigned char **out, size_t *out_size)
{
  MjpegEncode st = {};
  imb_jpeg_error_install(reinterpret_cast<j_common_ptr>(&st.cinfo), &st.err);
  const bool ok = avi_compress_jpeg_run(&st, quality, in, width, height);
  jpeg_destroy_compress(&st.cinfo);
  if (ok) {
    unsigned char *grown = static_cast<unsigned char *>(
        avi_buffer(*out_size + st.out_size, "avi.jpegmemdestmgr_build"));
    if (!grown) {
      std::free(st.out);
      return false;
    }
    if (*out) {
      std::memcpy(grown, *out, *out_size);
      MEM_free_block(*out);
    }
    std::memcpy(grown + *out_size, st.out, st.out_size);
    *out = grown;
    *out_size += st.out_size;
  }
  std::free(st.out);
  return ok;
}

/* Codes width x height plain RGB, first padded with zeros to multiples of 16. */
static bool check_and_compress_jpeg(int quality, unsigned char **out, const unsigned char *in,
                                    int width, int height, size_t *out_size)
{
  if (width % 16 == 0 && height % 16 == 0) {
    return avi_compress_jpeg(quality, in, width, height, out, out_size);
  }
  const int pw = avi_round16(width), ph = avi_round16(height);
  unsigned char *padded = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(pw) * size_t(ph) * 3, "avi.check_and_compress_jpeg"));
  if (!padded) {
    return false;
  }
  for (int y = 0; y < height; y++) {
    std::memcpy(padded + size_t(y) * size_t(pw) * 3, in + size_t(y) * size_t(width) * 3,
                size_t(width) * 3);
  }
  const bool ok = avi_compress_jpeg(quality, padded, pw, ph, out, out_size);
  MEM_free_block(padded);
  return ok;
}

/* Rows whose parity equals odd go to the second half (the second field), the others to the
 * first. */
static void avi_fields_split(const unsigned char *in, unsigned char *out, int width, int height,
                             int odd)
{
  const size_t row = size_t(width) * 3;
  const int half = height / 2;
  for (int y = 0; y < half * 2; y++) {
    const int to = ((y & 1) == odd) ? half + y / 2 : y / 2;
    std::memcpy(out + size_t(to) * row, in + size_t(y) * row, row);
  }
}

static void *avi_converter_to_mjpeg(AviMovieHandle *movie, int stream, void *buffer,
                                    size_t *size)
{
  const int width = movie->header->Width, height = movie->header->Height;
  const int quality = movie->streams[stream].sh.Quality / 100;
  const unsigned char *in = static_cast<const unsigned char *>(buffer);
  unsigned char *out = nullptr;
  size_t out_size = 0;
  bool ok;
  if (!movie->interlace) {
    ok = check_and_compress_jpeg(quality, &out, in, width, height, &out_size);
  }
  else {
    unsigned char *fields = static_cast<unsigned char *>(
        MEM_alloc_block_zeroed(size_t(width) * size_t(height) * 3, "avi.fields"));
    if (!fields) {
      MEM_free_block(buffer);
      return nullptr;
    }
    avi_fields_split(in, fields, width, height, movie->odd_fields);
    const int half = height / 2;
    ok = check_and_compress_jpeg(quality, &out, fields, width, half, &out_size) &&
         check_and_compress_jpeg(quality, &out, fields + size_t(half) * size_t(width) * 3,
                                 width, half, &out_size);
    MEM_free_block(fields);
  }
  MEM_free_block(buffer);
  if (!ok) {
    if (out) {
      MEM_free_block(out);
    }
    return nullptr;
  }
  *size = out_size;
  return out;
}

/* MJPEG frames are sequential Huffman-coded JPEGs. A progressive frame would make libjpeg hold
 * the whole picture's coefficients before a row is decoded, and neither it nor arithmetic coding
 * is bounded by the chunk the way sequential Huffman coding is. */
static bool avi_jpeg_is_sequential(AviMovieHandle *movie, const jpeg_decompress_struct *cinfo)
{
  if (cinfo->progressive_mode || cinfo->arith_code) {
    avi_movie_warn(movie,
                   "AVI: an MJPEG frame is %s JPEG; only sequential Huffman-coded ones are read",
                   cinfo->progressive_mode ? "a progressive" : "an arithmetic-coded");
    return false;
  }
  return true;
}

/* Decodes one JPEG into out (rows of stride bytes, at most max_rows of them); false on a libjpeg
 * error or a picture wider or higher than the frame. The size is checked on the header, before
 * libjpeg allocates for the picture. */
static bool avi_decode_jpeg_run(AviMovieHandle *movie, MjpegDecode *st, const unsigned char *in,
                                size_t insize, unsigned char *out, size_t stride, int max_rows)
{
  if (setjmp(st->err.jump)) {
    return false;
  }
  jpeg_decompress_struct *cinfo = &st->cinfo;
  jpeg_create_decompress(cinfo);
  imb_jpeg_memory_src(cinfo, &st->src, in, insize);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
    return false;
  }
  if (!avi_jpeg_is_sequential(movie, cinfo)) {
    return false;
  }
  if (size_t(cinfo->image_width) * 3 > stride || cinfo->image_height > JDIMENSION(max_rows)) {
    avi_movie_warn(movie, "AVI: an MJPEG frame of %u x %u does not fit the movie's frames",
                   cinfo->image_width, cinfo->image_height);
    return false;
  }
  /* libjpeg-turbo itself falls back on the standard Huffman tables of ITU-T T.81 K.3 for
   * frames that carry none. */
  cinfo->out_color_space = JCS_RGB;
  cinfo->dct_method = JDCT_IFAST;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 3) {
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out + size_t(cinfo->output_scanline) * stride;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  st->rows = int(cinfo->output_height);
  jpeg_finish_decompress(cinfo);
  st->consumed = insize - st->src.bytes_in_buffer;
  return true;
}

static bool avi_decode_jpeg(AviMovieHandle *movie, const unsigned char *in, size_t insize,
                            unsigned char *out, size_t stride, int max_rows, int *rows,
                            size_t *consumed)
{
  MjpegDecode st = {};
  imb_jpeg_error_install(reinterpret_cast<j_common_ptr>(&st.cinfo), &st.err);
  const bool ok = avi_decode_jpeg_run(movie, &st, in, insize, out, stride, max_rows);
  jpeg_destroy_decompress(&st.cinfo);
  *rows = st.rows;
  *consumed = st.consumed;
  return ok;
}

/* Decodes a frame of one JPEG, or of two fields one after the other, into out (width x height
 * x 3, rows of width x 3 bytes, padded frames cut). 0 on error, else the number of JPEGs. */
static int check_and_decode_jpeg(AviMovieHandle *movie, int width, const unsigned char *in,
                                 unsigned char *out, int height, size_t insize)
{
  /* Each field is padded on its own: two padded fields can need more rows than the padded
   * frame. */
  const int half = height / 2;
  const int rows_room = std::max(avi_round16(height), half + avi_round16(half));
  const bool padded = width % 16 != 0 || rows_room > height;
  const int pw = avi_round16(width);
  unsigned char *target = out;
  if (padded) {
    target = static_cast<unsigned char *>(MEM_alloc_block_zeroed(
        size_t(pw) * size_t(rows_room) * 3, "avi.check_and_decode_jpeg"));
    if (!target) {
      return 0;
    }
  }
  const size_t stride = size_t(padded ? pw : width) * 3;
  int rows = 0, jpegs = 0;
  size_t consumed = 0;
  bool ok = avi_decode_jpeg(movie, in, insize, target, stride, rows_room, &rows, &consumed);
  jpegs = ok ? 1 : 0;
  /* Other writers code the frame at its own size, unpadded: a JPEG covering the frame's rows is
   * the whole frame, not a first field. */
  if (ok && rows < height) {
    /* The second field starts at half the frame's rows, over the first field's padding. */
    int second = 0;
    ok = rows >= half && consumed < insize &&
         avi_decode_jpeg(movie, in + consumed, insize - consumed, target + size_t(half) * stride,
                         stride, rows_room - half, &second, &consumed);
    ok = ok && second >= half;
    jpegs = ok ? 2 : 0;
  }
  if (padded) {
    if (ok) {
      for (int y = 0; y < height; y++) {
        std::memcpy(out + size_t(y) * size_t(width) * 3, target + size_t(y) * stride,
                    size_t(width) * 3);
      }
    }
    MEM_free_block(target);
  }
  return ok ? jpegs : 0;
}

/* Even rows from the first field (the first half), odd rows from the second. */
static unsigned char *avi_fields_interleave(const unsigned char *in, int width, int height)
{
  const size_t row = size_t(width) * 3;
  unsigned char *out = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(row * size_t(height), "avi.avi_converter_from_mjpeg 2"));
  if (!out) {
    return nullptr;
  }
  const int half = height / 2;
  for (int y = 0; y < half * 2; y++) {
    const int from = (y & 1) ? half + y / 2 : y / 2;
    std::memcpy(out + size_t(y) * row, in + size_t(from) * row, row);
  }
  return out;
}

static bool avi_jpeg_header_run(MjpegDecode *st, const unsigned char *in, size_t insize)
{
  if (setjmp(st->err.jump)) {
    return false;
  }
  jpeg_create_decompress(&st->cinfo);
  imb_jpeg_memory_src(&st->cinfo, &st->src, in, insize);
  return jpeg_read_header(&st->cinfo, TRUE) == JPEG_HEADER_OK;
}

/* The size the first JPEG of in claims, read from its header alone; false when it has none. */
static bool avi_jpeg_header_size(const unsigned char *in, size_t insize, unsigned *width,
                                 unsigned *height)
{
  MjpegDecode st = {};
  imb_jpeg_error_install(reinterpret_cast<j_common_ptr>(&st.cinfo), &st.err);
  const bool ok = avi_jpeg_header_run(&st, in, insize);
  if (ok) {
    *width = st.cinfo.image_width;
    *height = st.cinfo.image_height;
  }
  jpeg_destroy_decompress(&st.cinfo);
  return ok;
}

static void *avi_converter_from_mjpeg(AviMovieHandle *movie, int /*stream*/, void *buffer,
                                      size_t *size)
{
  const int width = movie->header->Width, height = movie->header->Height;
  /* The frame's buffers are sized by the movie's header: a small picture (or a first field of
   * less than half the frame) must not make a few kilobytes cost the frame the header claims. */
  unsigned jpeg_width = 0, jpeg_height = 0;
  if (!avi_jpeg_header_size(static_cast<const unsigned char *>(buffer), *size, &jpeg_width,
                            &jpeg_height) ||
      jpeg_width < unsigned(width) || jpeg_height < unsigned(height / 2) || jpeg_height == 0) {
    avi_movie_warn(movie, "AVI: an MJPEG frame of %u x %u does not cover the movie's %d x %d frames",
                   jpeg_width, jpeg_height, width, height);
    MEM_free_block(buffer);
    return nullptr;
  }
  /* Sequential Huffman coding spends at least two bits on every 8 x 8 block (its DC code and an
   * end of block), so a frame needs a byte of chunk for every 256 of its pixels. A header
   * claiming a picture the chunk cannot hold would otherwise be decoded from nothing. */
  if (uint64_t(width) * uint64_t(height) > uint64_t(*size) * 256) {
    avi_movie_warn(movie,
                   "AVI: an MJPEG frame of %zu bytes cannot hold the movie's %d x %d pixels",
                   *size, width, height);
    MEM_free_block(buffer);
    return nullptr;
  }
  unsigned char *out = static_cast<unsigned char *>(MEM_alloc_block_zeroed(
      size_t(width) * size_t(height) * 3 + 1, "avi.avi_converter_from_mjpeg 1"));
  if (!out) {
    MEM_free_block(buffer);
    return nullptr;
  }
  const int jpegs = check_and_decode_jpeg(movie, width, static_cast<const unsigned char *>(buffer),
                                          out, height, *size);
  MEM_free_block(buffer);
  if (jpegs == 0) {
    MEM_free_block(out);
    return nullptr;
  }
  if (jpegs == 2) {
    unsigned char *interleaved = avi_fields_interleave(out, width, height);
    MEM_free_block(out);
    if (!interleaved) {
      return nullptr;
    }
    out = interleaved;
  }
  *size = size_t(width) * size_t(height) * 3;
  return out;
}

void *avi_convert_frame(AviMovieHandle *movie, int stream, void *buffer, AviFrameFormat from,
                        AviFrameFormat to, size_t *size)
{
  if (!buffer) {
    return nullptr;
  }
  if (from == to) {
    return buffer;
  }
  if (!movie || !movie->header || movie->header->Width < 1 || movie->header->Height < 1 ||
      stream < 0 || stream >= movie->header->Streams) {
    MEM_free_block(buffer);
    return nullptr;
  }
  if (from != AVI_FORMAT_RGB24 && to != AVI_FORMAT_RGB24) {
    buffer = avi_convert_frame(movie, stream, buffer, from, AVI_FORMAT_RGB24, size);
    from = AVI_FORMAT_RGB24;
    if (!buffer) {
      return nullptr;
    }
  }
  if (from == AVI_FORMAT_RGB24) {
    const size_t needed = size_t(movie->header->Width) * size_t(movie->header->Height) * 3;
    if (*size < needed) {
      MEM_free_block(buffer);
      return nullptr;
    }
    switch (to) {
    case AVI_FORMAT_RGB32:
      return avi_converter_to_rgb32(movie, stream, buffer, size);
    case AVI_FORMAT_AVI_RGB:
      return avi_converter_to_avi_rgb(movie, stream, buffer, size);
    case AVI_FORMAT_MJPEG:
      return avi_converter_to_mjpeg(movie, stream, buffer, size);
    default:
      MEM_free_block(buffer);
      return nullptr;
    }
  }
  switch (from) {
  case AVI_FORMAT_RGB32:
    return avi_converter_from_rgb32(movie, stream, buffer, size);
  case AVI_FORMAT_AVI_RGB:
    return avi_converter_from_avi_rgb(movie, stream, buffer, size);
  case AVI_FORMAT_MJPEG:
    return avi_converter_from_mjpeg(movie, stream, buffer, size);
  default:
    MEM_free_block(buffer);
    return nullptr;
  }
}

uint32_t avi_format_fcc_handler(int format)
{
  if (format < 0 || format > 3) {
    return 0;
  }
  return format == AVI_FORMAT_MJPEG ? avi_fcc_mjpg : AVI_FOURCC('D', 'I', 'B', ' ');
}

uint32_t avi_format_compression(int format)
{
  return format == AVI_FORMAT_MJPEG ? avi_fcc_mjpg : 0;
}
