/* JPEG through libjpeg: decoding from memory into 8-bit RGBA, and the four save variants
 * (standard, video, fields, maximum) with the program's APP1 marker, which keeps the file-type
 * word (variant and quality), and one comment marker per metadata entry.
 *
 * libjpeg's errors longjmp back to the call in progress (jpeg_common.h). */
#include "formats_intern.h"
#include "jpeg_common.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

// Decodes JPEG data into an ImBuf and encodes one back to a file, with all state of a call in one
// struct that its helpers share. A load installs the error handler, creates the decompressor,
// attaches the memory source and decodes; a save picks its variant from the picture's file-type
// word, then sets parameters, writes markers and writes rows. Each direction sets its jump point
// in an inner function, while the outer one owns the struct and cleans up on success and failure
// alike. Rows are flipped both ways, as the ImBuf keeps its bottom row first.
constexpr int IMB_JPEG_STANDARD = 0x000;
constexpr int IMB_JPEG_VIDEO = 0x100;
constexpr int IMB_JPEG_FIELDS = 0x200;
constexpr int IMB_JPEG_MAX = 0x300;
// Size of the comment buffer with its ending zero, so the longest text that is written has 529
// characters.
constexpr int IMB_JPEG_COMMENT_LEN = 530;
#define IMB_JPEG_PREFIX "Quorvix"

namespace
{
// Lives in imb_loadjpeg's frame and is reached through a pointer, so what imb_jpeg_decode stored
// in it, ibuf above all, is still valid after a longjmp.
struct JpegLoad {
  jpeg_decompress_struct cinfo;
  ImbJpegError err;
  jpeg_source_mgr src;
  int flags;
  int file_type; /* found by the APP1 marker; 0 when none */
  ImBuf *ibuf;
};

// Owned by imb_savejpeg_variant, which closes file and frees row after the encoder has returned or
// jumped. row is null unless the picture has 8 planes.
struct JpegSave {
  jpeg_compress_struct cinfo;
  ImbJpegError err;
  ImBuf *ibuf;
  FILE *file;
  int default_quality;
  int variant;
  unsigned char *row; /* grey rows: the red channel */
};
} // namespace

int imb_is_a_jpeg(const unsigned char *header)
{
  return header && header[0] == 0xFF && header[1] == 0xD8;
}

// Takes the place of libjpeg's default handler, which would end the process. The cast relies on
// pub being the first member of ImbJpegError. The jump buffer must have been set by a function
// that is still running.
static void imb_jpeg_error_exit(j_common_ptr cinfo)
{
  ImbJpegError *err = reinterpret_cast<ImbJpegError *>(cinfo->err);
  cinfo->err->output_message(cinfo);
  longjmp(err->jump, 1);
}

// Has to run before jpeg_create_decompress or jpeg_create_compress, since creating the object can
// already raise an error.
void imb_jpeg_error_install(j_common_ptr cinfo, ImbJpegError *err)
{
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = imb_jpeg_error_exit;
}

// Handed out as input when the real data is used up. It is static because the source manager keeps
// pointing into it after the refill returns.
static const JOCTET imb_jpeg_eoi[2] = {0xFF, JPEG_EOI};

static void imb_jpeg_init_source(j_decompress_ptr /*cinfo*/) {}

// Reached when the memory block is exhausted, as there is no more to read. It warns and supplies
// an end-of-image marker, so truncated data finishes decoding instead of stalling; returning TRUE
// tells libjpeg that bytes are available.
static boolean imb_jpeg_fill_input(j_decompress_ptr cinfo)
{
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = imb_jpeg_eoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

static void imb_jpeg_skip_input(j_decompress_ptr cinfo, long count)
{
  jpeg_source_mgr *src = cinfo->src;
  if (count <= 0) {
    return;
  }
  // A skip past the end only empties the buffer, so with 10 bytes left a skip of 50 leaves 0. The
  // next read then goes through imb_jpeg_fill_input.
  if (size_t(count) > src->bytes_in_buffer) {
    src->next_input_byte += src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
    return;
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

static void imb_jpeg_term_source(j_decompress_ptr /*cinfo*/) {}

// Neither data nor src is copied, so both must stay valid until the decompressor is destroyed.
void imb_jpeg_memory_src(j_decompress_ptr cinfo, jpeg_source_mgr *src, const unsigned char *data,
                         size_t size)
{
  src->init_source = imb_jpeg_init_source;
  src->fill_input_buffer = imb_jpeg_fill_input;
  src->skip_input_data = imb_jpeg_skip_input;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = imb_jpeg_term_source;
  src->next_input_byte = data;
  src->bytes_in_buffer = size;
  cinfo->src = src;
}

// Reads past the end return the bytes of the substitute marker, FF and D9 in turn, so callers need
// no check of their own.
static int imb_jpeg_next_byte(j_decompress_ptr cinfo)
{
  jpeg_source_mgr *src = cinfo->src;
  if (src->bytes_in_buffer == 0) {
    src->fill_input_buffer(cinfo);
  }
  src->bytes_in_buffer--;
  return *src->next_input_byte++;
}

// Called by libjpeg while jpeg_read_header runs, so client_data must be set before that. It has to
// consume the whole marker, since parsing resumes at the byte after it.
static boolean imb_jpeg_handle_app1(j_decompress_ptr cinfo)
{
  JpegLoad *st = static_cast<JpegLoad *>(cinfo->client_data);
  int length = imb_jpeg_next_byte(cinfo) << 8;
  length += imb_jpeg_next_byte(cinfo);
  // The stored length counts its own two bytes.
  const int payload = length - 2;
  if (payload <= 0) {
    return TRUE;
  }
  // The program's marker has 10 payload bytes. Anything of 16 or more belongs to something else
  // and is skipped, which also keeps the reads below within the 16-byte array.
  if (payload >= 16) {
    cinfo->src->skip_input_data(cinfo, payload);
    return TRUE;
  }
  unsigned char bytes[16];
  for (int i = 0; i < payload; i++) {
    bytes[i] = (unsigned char)imb_jpeg_next_byte(cinfo);
  }
  if (payload >= 10 && std::memcmp(bytes, "Kelmoo", 6) == 0) {
    // The word is stored most significant byte first: 00 00 03 5A at the end of the payload sets
    // the bits of IMB_JPEG_MAX and a quality of 90.
    st->file_type = int((unsigned(bytes[6]) << 24) | (unsigned(bytes[7]) << 16) |
                        (unsigned(bytes[8]) << 8) | unsigned(bytes[9]));
  }
  return TRUE;
}

/* A comment's text ends at its first zero byte or at the marker's length, whichever is first. */
static void imb_jpeg_comment_to_metadata(ImBuf *ibuf, const jpeg_saved_marker_ptr marker)
{
  // A text without the prefix is kept whole under the key "None". This function makes no libjpeg
  // calls of its own, which matters because a longjmp would skip the destructors of its strings.
  const char *data = reinterpret_cast<const char *>(marker->data);
  const std::string text(data, strnlen(data, marker->data_length));
  const size_t prefix = std::strlen(IMB_JPEG_PREFIX);
  if (text.compare(0, prefix, IMB_JPEG_PREFIX) != 0) {
    IMB_metadata_add(ibuf, "None", text.c_str());
    ibuf->kind_flags |= IMBUF_METADATA;
    return;
  }
  // After the prefix come a key and a value, each behind a colon. "Quorvix:Scene:Shot:3" gives the
  // key "Scene" and the value "Shot:3"; a prefixed text with fewer than two colons is dropped.
  const size_t first = text.find(':');
  if (first == std::string::npos) {
    return;
  }
  const size_t second = text.find(':', first + 1);
  if (second == std::string::npos) {
    return;
  }
  const std::string key = text.substr(first + 1, second - first - 1);
  IMB_metadata_add(ibuf, key.c_str(), text.c_str() + second + 1);
  ibuf->kind_flags |= IMBUF_METADATA;
}

// Folds black into the colours as c + k - 255, not below 0, and keeps k as the fourth byte. (200,
// 100, 30) with k = 205 becomes (150, 50, 0, 205); with k = 255 the colours stay as they are.
static void imb_jpeg_cmyk_row(const unsigned char *from, unsigned char *to, int width)
{
  for (int x = 0; x < width; x++, from += 4, to += 4) {
    const int k = from[3];
    const int e = 255 - k;
    for (int c = 0; c < 3; c++) {
      const int v = from[c] - e;
      to[c] = (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    to[3] = (unsigned char)k;
  }
}

static bool imb_jpeg_decode(JpegLoad *st)
{
  // Replaces the jump point set in imb_loadjpeg, as errors from here on must return to this frame.
  // Once this function has returned the buffer is stale, so the caller may only destroy the
  // object.
  if (setjmp(st->err.jump)) {
    return false;
  }
  jpeg_decompress_struct *cinfo = &st->cinfo;
  st->file_type = 0;
  // Both marker settings must precede jpeg_read_header, which is where the markers are parsed.
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, imb_jpeg_handle_app1);
  jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
  // With FALSE, data that holds only tables comes back as a return value rather than as an error,
  // so it gets its own message.
  if (jpeg_read_header(cinfo, FALSE) != JPEG_HEADER_OK) {
    std::fprintf(stderr, "imb_loadjpeg: the data holds no JPEG image header\n");
    return false;
  }
  cinfo->dct_method = JDCT_FLOAT;
  const int components = cinfo->num_components;
  // libjpeg converts YCCK as far as CMYK; imb_jpeg_cmyk_row does the rest for every four-component
  // image.
  if (cinfo->jpeg_color_space == JCS_YCCK) {
    cinfo->out_color_space = JCS_CMYK;
  }
  else if (components == 1 || components == 3) {
    /* libjpeg-turbo widens grey and colour to R, G, B, 255 itself, straight into the rows. */
    cinfo->out_color_space = JCS_EXT_RGBA;
  }
  else if (components != 4) {
    std::fprintf(stderr, "imb_loadjpeg: JPEG images of %d components are not loaded\n",
                 components);
    return false;
  }
  const unsigned width = cinfo->image_width, height = cinfo->image_height;
  if (width < 1 || height < 1 || width > IMB_LOAD_MAX_SIZE || height > IMB_LOAD_MAX_SIZE) {
    std::fprintf(stderr, "imb_loadjpeg: %u x %u pixels are not loaded\n", width, height);
    return false;
  }
  // Without the program's marker the variant is inferred from the sampling, mirroring what
  // imb_jpeg_encode sets: 1x1 is maximum, 2x1 is video, and any vertical subsampling is standard.
  // The quality byte stays 0, so a later save uses its variant's default.
  if (!st->file_type) {
    if (cinfo->max_v_samp_factor == 1) {
      st->file_type = cinfo->max_h_samp_factor == 1 ? (IMBUF_FTYPE_JPG | IMB_JPEG_MAX) :
                                                      (IMBUF_FTYPE_JPG | IMB_JPEG_VIDEO);
    }
    else {
      st->file_type = IMBUF_FTYPE_JPG | IMB_JPEG_STANDARD;
    }
  }

  // A test load still reads the header and the comments, but it skips the size limit and allocates
  // no pixels.
  const bool test_only = (st->flags & IMBUF_TEST) != 0;
  if (!test_only && !imb_load_size_allowed("JPEG", width, height)) {
    return false;
  }
  st->ibuf = IMB_imbuf_create(int(width), int(height), (unsigned char)(8 * components),
                              test_only ? 0 : IMBUF_BYTE_PIXELS);
  if (!st->ibuf) {
    std::fprintf(stderr, "imb_loadjpeg: cannot allocate %u x %u pixels\n", width, height);
    return false;
  }
  /* The saved markers live in libjpeg's image pool, which finishing the decompression frees. */
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker == JPEG_COM) {
      imb_jpeg_comment_to_metadata(st->ibuf, m);
    }
  }
  if (!test_only) {
    jpeg_start_decompress(cinfo);
    unsigned char *pixels = reinterpret_cast<unsigned char *>(st->ibuf->byte_pixels);
    const size_t row_bytes = size_t(width) * 4;
    JSAMPARRAY cmyk = nullptr;
    if (cinfo->out_color_space == JCS_CMYK) {
      // Taken from libjpeg's image pool, so it is released with the decompressor even when an
      // error jumps out of the loop.
      cmyk = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                          JDIMENSION(row_bytes), 1);
    }
    // jpeg_read_scanlines advances output_scanline, so the target row must be worked out before
    // the call. In a picture 100 rows high, scanline 0 goes to row 99.
    while (cinfo->output_scanline < height) {
      /* The file's first row is the ImBuf's top row. */
      unsigned char *to = pixels + size_t(height - 1 - cinfo->output_scanline) * row_bytes;
      if (cmyk) {
        jpeg_read_scanlines(cinfo, cmyk, 1);
        imb_jpeg_cmyk_row(cmyk[0], to, int(width));
      }
      else {
        JSAMPROW row = to;
        jpeg_read_scanlines(cinfo, &row, 1);
      }
    }
    jpeg_finish_decompress(cinfo);
  }
  st->ibuf->file_type = st->file_type;
  st->ibuf->colour_profile = 2;
  return true;
}

// Returns a new ImBuf, or null if the data is not a JPEG or decoding fails. Truncated data only
// raises a warning and can still give a picture.
ImBuf *imb_loadjpeg(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < 2 || !imb_is_a_jpeg(data)) {
    return nullptr;
  }
  JpegLoad st = {};
  st.flags = flags;
  imb_jpeg_error_install(reinterpret_cast<j_common_ptr>(&st.cinfo), &st.err);
  if (setjmp(st.err.jump)) {
    /* Only jpeg_create_decompress can jump here; the object is destroyed either way. */
    jpeg_destroy_decompress(&st.cinfo);
    return nullptr;
  }
  jpeg_create_decompress(&st.cinfo);
  st.cinfo.client_data = &st;
  imb_jpeg_memory_src(&st.cinfo, &st.src, data, size);
  const bool ok = imb_jpeg_decode(&st);
  jpeg_destroy_decompress(&st.cinfo);
  // An error in the middle of the rows leaves a partly filled picture, which is dropped here.
  if (!ok && st.ibuf) {
    IMB_imbuf_release(st.ibuf);
    st.ibuf = nullptr;
  }
  return st.ibuf;
}

static void imb_jpeg_init_compress(JpegSave *st)
{
  jpeg_compress_struct *cinfo = &st->cinfo;
  const ImBuf *ibuf = st->ibuf;
  // The low byte of the file-type word is the quality. Zero means none was chosen and takes the
  // variant's default, and values from 101 to 255 are cut to 100.
  int quality = ibuf->file_type & 0xFF;
  if (quality == 0) {
    quality = st->default_quality;
  }
  if (quality > 100) {
    quality = 100;
  }
  jpeg_stdio_dest(cinfo, st->file);
  cinfo->image_width = JDIMENSION(ibuf->width);
  cinfo->image_height = JDIMENSION(ibuf->height);
  if (ibuf->planes == 8) {
    cinfo->in_color_space = JCS_GRAYSCALE;
    cinfo->input_components = 1;
  }
  else if (ibuf->planes == 32) {
    /* The four bytes are stored as four components, unconverted. */
    cinfo->in_color_space = JCS_UNKNOWN;
    cinfo->input_components = 4;
  }
  else {
    /* R, G, B taken straight from the ImBuf's 4-byte pixels, the fourth byte passed over. */
    cinfo->in_color_space = JCS_EXT_RGBX;
    cinfo->input_components = 4;
  }
  // Must follow the input colour space, from which it picks the file's components, and precede the
  // next two calls, because it resets the DCT method and the quality tables.
  jpeg_set_defaults(cinfo);
  cinfo->dct_method = JDCT_FLOAT;
  jpeg_set_quality(cinfo, quality, TRUE);
}

static void imb_jpeg_write(JpegSave *st)
{
  jpeg_compress_struct *cinfo = &st->cinfo;
  ImBuf *ibuf = st->ibuf;
  // Markers may be written only between this call and the first scanline, so the APP1 and comment
  // markers stand here.
  jpeg_start_compress(cinfo, TRUE);

  unsigned char app1[10] = {'K', 'e', 'l', 'm', 'o', 'o'};
  // The whole word is stored, so imb_jpeg_handle_app1 can restore both variant and quality on
  // loading.
  const unsigned int word = (unsigned int)ibuf->file_type;
  app1[6] = (unsigned char)(word >> 24);
  app1[7] = (unsigned char)(word >> 16);
  app1[8] = (unsigned char)(word >> 8);
  app1[9] = (unsigned char)word;
  jpeg_write_marker(cinfo, JPEG_APP0 + 1, app1, sizeof(app1));

  for (const ImMetaData *m = ibuf->meta_list; m; m = m->next) {
    char text[IMB_JPEG_COMMENT_LEN];
    const int n = std::strcmp(m->key, "None") == 0 ?
                      std::snprintf(text, sizeof(text), "%s", m->value) :
                      std::snprintf(text, sizeof(text), IMB_JPEG_PREFIX ":%s:%s", m->key, m->value);
    // snprintf returns the length the full text would have had, so this detects a cut text. Such
    // an entry is reported and left out, and the save goes on.
    if (n < 0 || size_t(n) >= sizeof(text)) {
      std::fprintf(stderr, "imb_savejpeg: metadata entry \"%s\" does not fit a %d-byte comment\n",
                   m->key, IMB_JPEG_COMMENT_LEN);
      continue;
    }
    // The ending zero is written as part of the comment, hence n + 1.
    jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(text),
                      (unsigned int)n + 1);
  }

  unsigned char *pixels = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  const size_t row_bytes = size_t(ibuf->width) * 4;
  while (cinfo->next_scanline < cinfo->image_height) {
    // The ImBuf's top row is written first, the reverse of the flip in imb_jpeg_decode.
    unsigned char *from = pixels + size_t(ibuf->height - 1 - int(cinfo->next_scanline)) * row_bytes;
    JSAMPROW row = from;
    if (st->row) {
      for (int x = 0; x < ibuf->width; x++) {
        st->row[x] = from[4 * x];
      }
      row = st->row;
    }
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
}

static bool imb_jpeg_encode(JpegSave *st)
{
  // Set before the compressor is created, so an error there also comes back as false. The caller
  // destroys the object in either case, which works because the struct started zeroed.
  if (setjmp(st->err.jump)) {
    return false;
  }
  jpeg_create_compress(&st->cinfo);
  imb_jpeg_init_compress(st);
  // Only images with separate colour components get a sampling choice. 2x1 halves colour
  // resolution across, 1x1 keeps it full, and the standard variant stays with libjpeg's default of
  // 2x2.
  if (st->cinfo.input_components != 1 && st->cinfo.in_color_space != JCS_UNKNOWN) {
    jpeg_component_info *first = &st->cinfo.comp_info[0];
    if (st->variant == IMB_JPEG_VIDEO) {
      first->h_samp_factor = 2;
      first->v_samp_factor = 1;
    }
    else if (st->variant == IMB_JPEG_MAX) {
      first->h_samp_factor = 1;
      first->v_samp_factor = 1;
    }
  }
  imb_jpeg_write(st);
  return true;
}

/* One file of the variant: 1 saved, 0 failed (the partial file deleted). */
static int imb_savejpeg_variant(ImBuf *ibuf, const char *path, int variant, int default_quality)
{
  JpegSave st = {};
  st.ibuf = ibuf;
  st.variant = variant;
  st.default_quality = default_quality;
  st.file = std::fopen(path, "wb");
  if (!st.file) {
    std::fprintf(stderr, "imb_savejpeg: %s: %s\n", imb_save_target_name(path),
                 std::strerror(errno));
    return 0;
  }
  if (ibuf->planes == 8) {
    st.row = static_cast<unsigned char *>(
        MEM_alloc_block(size_t(ibuf->width ? ibuf->width : 1), "jpeg row_pointer"));
    if (!st.row) {
      std::fclose(st.file);
      unlink(path);
      return 0;
    }
  }
  imb_jpeg_error_install(reinterpret_cast<j_common_ptr>(&st.cinfo), &st.err);
  // The jump point lies inside imb_jpeg_encode, so an error never unwinds past this function and
  // the cleanup below always runs.
  bool ok = imb_jpeg_encode(&st);
  jpeg_destroy_compress(&st.cinfo);
  if (st.row) {
    MEM_free_block(st.row);
  }
  // fclose stands first in the condition so that the file is closed after a failed encode too. Its
  // own error is reported only when nothing failed before it.
  if (std::fclose(st.file) != 0 && ok) {
    std::fprintf(stderr, "imb_savejpeg: %s: %s\n", imb_save_target_name(path),
                 std::strerror(errno));
    ok = false;
  }
  if (!ok) {
    unlink(path);
  }
  return ok ? 1 : 0;
}

static int imb_savejpeg_standard(ImBuf *ibuf, const char *path)
{
  return imb_savejpeg_variant(ibuf, path, IMB_JPEG_STANDARD, 75);
}

static int imb_savejpeg_video(ImBuf *ibuf, const char *path)
{
  return imb_savejpeg_variant(ibuf, path, IMB_JPEG_VIDEO, 90);
}

static int imb_savejpeg_max(ImBuf *ibuf, const char *path)
{
  return imb_savejpeg_variant(ibuf, path, IMB_JPEG_MAX, 100);
}

/* The even rows (0, 2, 4 ... from the bottom) go to "<path>.jf0", the odd rows to "<path>.jf1",
 * each a video JPEG of half the height. */
static int imb_savejpeg_fields(ImBuf *ibuf, const char *path)
{
  // With an odd height the top row goes to neither file: 5 rows give half = 2, with rows 0 and 2
  // in the first file and 1 and 3 in the second.
  const int half = ibuf->height / 2;
  ImBuf *field = IMB_imbuf_create(ibuf->width, half, 24, IMBUF_BYTE_PIXELS);
  if (!field) {
    std::fprintf(stderr, "imb_savejpeg: %s: cannot allocate a field of %d x %d\n",
                 imb_save_target_name(path), ibuf->width, half);
    return 0;
  }
  // Carries over the quality byte, and the variant too, so the APP1 marker of each file still says
  // fields although the rows are coded as video.
  field->file_type = ibuf->file_type;
  field->kind_flags = ibuf->kind_flags;
  const size_t row = size_t(ibuf->width);
  int ok = 0;
  for (int parity = 0; parity < 2; parity++) {
    for (int y = 0; y < half; y++) {
      std::memcpy(field->byte_pixels + size_t(y) * row,
                  ibuf->byte_pixels + size_t(2 * y + parity) * row, row * 4);
    }
    const std::string name = std::string(path) + (parity ? ".jf1" : ".jf0");
    ok = imb_save_replacing(field, name.c_str(), 0, [](ImBuf *b, const char *to, int) {
      return imb_savejpeg_video(b, to);
    });
    if (!ok) {
      break;
    }
  }
  IMB_imbuf_release(field);
  return ok;
}

// Uses the same mask as the switch in imb_savejpeg, so it is true exactly when a save goes to the
// two suffixed names instead of the path itself.
bool imb_jpeg_saves_fields(const ImBuf *ibuf)
{
  return (ibuf->file_type & ~0xFF) == (IMBUF_FTYPE_JPG | IMB_JPEG_FIELDS);
}

// Returns 1 when saved and 0 on failure. The picture's kind_flags are replaced by flags first, and
// stay replaced even if the save fails.
int imb_savejpeg(ImBuf *ibuf, const char *path, int flags)
{
  if (!ibuf) {
    return 0;
  }
  ibuf->kind_flags = (unsigned int)flags;
  if (!path) {
    std::fprintf(stderr, "imb_savejpeg: no path to save to\n");
    return 0;
  }
  if (!ibuf->byte_pixels || ibuf->width < 1 || ibuf->height < 1) {
    std::fprintf(stderr, "imb_savejpeg: %s: the picture has no byte pixels\n",
                 imb_save_target_name(path));
    return 0;
  }
  // The quality byte is masked off so that only type and variant decide. Video is the default,
  // which also covers pictures whose type is not JPEG at all.
  switch (ibuf->file_type & ~0xFF) {
  case IMBUF_FTYPE_JPG | IMB_JPEG_STANDARD:
    return imb_savejpeg_standard(ibuf, path);
  case IMBUF_FTYPE_JPG | IMB_JPEG_FIELDS:
    return imb_savejpeg_fields(ibuf, path);
  case IMBUF_FTYPE_JPG | IMB_JPEG_MAX:
    return imb_savejpeg_max(ibuf, path);
  default:
    return imb_savejpeg_video(ibuf, path);
  }
}
