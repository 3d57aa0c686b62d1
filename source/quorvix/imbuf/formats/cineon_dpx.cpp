/* Kodak Cineon 4.5 and SMPTE DPX film scans: 10-bit samples, three to a big-endian word, with
 * log/linear tables. Cineon lines start on a word; DPX samples run on across line ends. Files
 * whose header implies more data than they hold are refused, and lines are read only in order. */
#include "cineon_dpx.h"
#include "formats_intern.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

// Reads and writes film scans line by line through a FilmImageFile, and converts between those
// lines and whole pictures. A reader comes from film_open_from_memory and serves film_get_row; a
// writer comes from film_create, which has already written the header, and takes film_set_row.
// Both count in f->line and accept lines only as 0, 1, 2 and so on, and film_close ends either.
// The picture loader and saver drive this path with three channels and flip the rows, because
// picture row 0 is the bottom one.
constexpr unsigned CINEON_MAGIC = 0x802A5FD7u;
constexpr int CINEON_HEADER_LEN = 1024;
constexpr unsigned DPX_MAGIC = 0x53445058u; /* "SDPX" */
constexpr int DPX_HEADER_LEN = 1920;

// Indexed by the format constant, which must therefore be 0 or 1.
static int film_verbose[2] = {0, 0};

// The do/while makes the macro a single statement. Its message arguments are evaluated only while
// the format's flag is on, and the file must not be null.
#define FILM_MSG(file, ...)                                                                        \
  do {                                                                                             \
    if (film_verbose[(file)->format]) {                                                            \
      std::fprintf(stderr, __VA_ARGS__);                                                           \
    }                                                                                              \
  } while (0)

static uint32_t film_u32(const unsigned char *p)
{
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

static void film_put_u32(unsigned char *p, uint32_t v)
{
  p[0] = (unsigned char)(v >> 24);
  p[1] = (unsigned char)(v >> 16);
  p[2] = (unsigned char)(v >> 8);
  p[3] = (unsigned char)v;
}

static void film_put_f32(unsigned char *p, float f)
{
  uint32_t v;
  std::memcpy(&v, &f, 4);
  film_put_u32(p, v);
}

void film_set_verbose(int on)
{
  film_verbose[FILM_CINEON] = film_verbose[FILM_DPX] = on;
}

FilmConversionParams film_default_params(void)
{
  FilmConversionParams p;
  p.gamma = 1.0f;
  p.black_point = 95;
  p.white_point = 685;
  p.logarithmic = 0;
  return p;
}

// Fills four tables from gamma, black point and white point, so it must run again whenever one of
// them changes. One pair takes 10-bit log codes to linear 16 and 8 bits, the other pair goes back.
static void film_build_tables(FilmImageFile *f)
{
  const FilmConversionParams &p = f->params;
  const double k = double(p.gamma) * 0.002 / 0.6;
  // The curve's value at the black point. Subtracting it brings black to 0, and dividing by 1 -
  // gain brings white to full scale. The defaults give about 0.0108.
  const double gain = std::pow(10.0, double(p.black_point - p.white_point) * k);
  for (int v = 0; v < 1024; v++) {
    double w16, w8;
    if (v <= p.black_point) {
      w16 = w8 = 0.0;
    } else if (v >= p.white_point) {
      w16 = 65535.0;
      w8 = 255.0;
    } else {
      // With the default parameters code 390 gives 10^(-295/300) - 0.0108, about 0.0931, which
      // scales to 24 in the 8-bit table.
      const double t = std::pow(10.0, double(v - p.white_point) * k) - gain;
      w16 = std::floor(65535.0 / (1.0 - gain) * t + 0.5);
      w8 = std::floor(255.0 / (1.0 - gain) * t + 0.5);
    }
    f->lut10_16[v] = (unsigned short)w16;
    f->lut10_8[v] = (unsigned char)w8;
  }
  for (int j = 0; j < 65536; j++) {
    // Inverse of the curve above: 65535 leads to log10(1) = 0 and so to the white point, 0 leads
    // to the black point, give or take the dropped fraction.
    const int v = int(std::log10(gain + double(j) / 65535.0 * (1.0 - gain)) / k + p.white_point);
    f->lut16_10[j] = (unsigned short)(v < 0 ? 0 : (v > 1023 ? 1023 : v));
  }
  for (int j = 0; j < 256; j++) {
    const int v = int(std::log10(gain + double(j) / 255.0 * (1.0 - gain)) / k + p.white_point);
    f->lut8_10[j] = (unsigned short)(v < 0 ? 0 : (v > 1023 ? 1023 : v));
  }
}

// Returns 0 on success, or 1 with parameters and tables left as they were. The whole struct is
// copied, so it also replaces the logarithmic flag that film_open_from_memory may have set.
int film_set_params(FilmImageFile *f, const FilmConversionParams *p)
{
  // The negated range also refuses a NaN gamma. Black below white keeps 1 - gain above zero for
  // the divisions in film_build_tables.
  if (!(p->gamma >= 0.01f && p->gamma <= 99.9f) || p->black_point < 0 ||
      p->black_point >= p->white_point || p->white_point >= 1024) {
    return 1;
  }
  f->params = *p;
  film_build_tables(f);
  return 0;
}

void film_get_size(const FilmImageFile *f, int *width, int *height, int *channels)
{
  *width = f->width;
  *height = f->height;
  *channels = f->channels;
}

// The zeroed memory matters: null file and pending pointers let film_close run on a half-built
// object, and line, pending_count and reading start at 0, which is the state for writing.
static FilmImageFile *film_alloc(int format)
{
  FilmImageFile *f =
      static_cast<FilmImageFile *>(MEM_alloc_block_zeroed(sizeof(FilmImageFile), "film image"));
  if (f) {
    f->format = format;
    f->params = film_default_params();
    film_build_tables(f);
  }
  return f;
}

// Accepts null and a partly built object. The sample data is not freed, as it belongs to the
// caller of film_open_from_memory.
void film_close(FilmImageFile *f)
{
  if (!f) {
    return;
  }
  film_free_line(f);
  if (f->file) {
    std::fclose(f->file);
  }
  MEM_free_block(f);
}

/* Bytes of sample data the header implies. */
static uint64_t film_data_len(const FilmImageFile *f)
{
  const uint64_t samples_per_line = uint64_t(f->width) * uint64_t(f->channels);
  // Cineon rounds each line up to whole words, DPX only the whole picture. Two lines of 4
  // single-channel samples take 16 bytes in Cineon but 12 in DPX. With three channels each line
  // fills whole words and the two agree.
  if (f->format == FILM_CINEON) {
    return (samples_per_line + 2) / 3 * 4 * uint64_t(f->height);
  }
  return (samples_per_line * uint64_t(f->height) + 2) / 3 * 4;
}

// Keeps the pointer without copying, so the buffer must outlive the returned object. Each refusal
// closes f and returns null.
FilmImageFile *film_open_from_memory(int format, const unsigned char *data, size_t size)
{
  FilmImageFile *f = film_alloc(format);
  if (!f) {
    return nullptr;
  }
  const size_t header_len = format == FILM_CINEON ? CINEON_HEADER_LEN : DPX_HEADER_LEN;
  if (size < header_len) {
    FILM_MSG(f, "Not enough data for header in \"%s\".\n", "memory");
    film_close(f);
    return nullptr;
  }
  const uint32_t magic = film_u32(data);
  if (format == FILM_CINEON) {
    if (magic != CINEON_MAGIC) {
      FILM_MSG(f, "Bad magic number %8.8lX in\n", (unsigned long)magic);
      film_close(f);
      return nullptr;
    }
    if (data[681] != 5) {
      FILM_MSG(f, "Can't understand packing %d\n", data[681]);
      film_close(f);
      return nullptr;
    }
    f->width = int64_t(film_u32(data + 200));
    f->height = int64_t(film_u32(data + 204));
    f->channels = data[193];
    f->bits = data[198];
  } else {
    if (magic != DPX_MAGIC) {
      FILM_MSG(f, "Bad magic number %8.8lX in \"%s\".\n", (unsigned long)magic, "memory");
      film_close(f);
      return nullptr;
    }
    const unsigned packing = unsigned(data[804] << 8 | data[805]);
    if (packing != 1) {
      FILM_MSG(f, "Unknown packing %d\n", int(packing));
      film_close(f);
      return nullptr;
    }
    f->width = int64_t(film_u32(data + 772));
    f->height = int64_t(film_u32(data + 776));
    f->channels = int(data[770] << 8 | data[771]);
    // A count of 1 means one element, and byte 800 then tells how many samples a pixel has: 50
    // gives 3, 51 and 52 give 4, other values 1.
    if (f->channels == 1) {
      f->channels = data[800] == 50 ? 3 : (data[800] == 51 || data[800] == 52) ? 4 : 1;
    }
    f->bits = data[803];
    if (f->bits != 10) {
      FILM_MSG(f, "Don't support depth: %d\n", f->bits);
      film_close(f);
      return nullptr;
    }
    const int transfer = data[801];
    // Only 3 selects the log table. 1, 2 and 4 to 12 leave the samples linear, and other values
    // are refused.
    if (transfer == 3) {
      f->params.logarithmic = 1;
    } else if (transfer >= 4 && transfer <= 12) {
      FILM_MSG(f, "Un-supported Transfer Characteristics: %d using linear color conversion\n",
               transfer);
    } else if (transfer != 1 && transfer != 2) {
      std::fprintf(stderr, "Un-supported Transfer Characteristics: %d\n", transfer);
      film_close(f);
      return nullptr;
    }
  }
  f->image_offset = film_u32(data + 4);
  if (f->width < 1 || f->width > IMB_LOAD_MAX_SIZE || f->height < 1 ||
      f->height > IMB_LOAD_MAX_SIZE || f->channels < 1) {
    std::fprintf(stderr, "film_open_from_memory: a %lldx%lld picture of %d channels is not read\n",
                 (long long)f->width, (long long)f->height, f->channels);
    film_close(f);
    return nullptr;
  }
  // The 64-bit sum keeps a large offset from wrapping. film_sample has no bounds test of its own
  // and relies on this check.
  const uint64_t implied = uint64_t(f->image_offset) + film_data_len(f);
  if (f->image_offset > size || implied > size) {
    std::fprintf(stderr,
                 "film_open_from_memory: the %zu-byte file is shorter than the %llu bytes its "
                 "header implies\n",
                 size, (unsigned long long)implied);
    film_close(f);
    return nullptr;
  }
  FILM_MSG(f, "size %d x %d x %d\n", int(f->width), int(f->height), f->channels);
  f->data = data;
  f->size = size;
  f->reading = 1;
  f->line = 0;
  return f;
}

/* The 10-bit sample i of the stream starting at word base. */
static unsigned film_sample(const FilmImageFile *f, size_t base, uint64_t i)
{
  const uint32_t w = film_u32(f->data + f->image_offset + 4 * (base + size_t(i / 3)));
  const int slot = int(i % 3);
  // Single-channel DPX fills a word from the low end, slot 0 in bits 0 to 9. Otherwise slot 0 is
  // in bits 22 to 31 and the lowest two bits are unused. film_write_words must mirror this.
  if (f->format == FILM_DPX && f->channels == 1) {
    return (w >> (10 * slot)) & 0x3FF;
  }
  return (w >> (22 - 10 * slot)) & 0x3FF;
}

// The row must hold width * channels values. A line other than the next one returns 1 and leaves
// the position unchanged.
int film_get_row(FilmImageFile *f, unsigned short *row, int line)
{
  if (!f->reading || line != f->line || line >= f->height) {
    FILM_MSG(f, "Couldn't seek to line %d at %d\n", line, 0);
    return 1;
  }
  const uint64_t per_line = uint64_t(f->width) * uint64_t(f->channels);
  size_t base = 0;
  uint64_t first = 0;
  if (f->format == FILM_CINEON) {
    base = size_t((per_line + 2) / 3 * uint64_t(line));
  } else {
    first = per_line * uint64_t(line);
  }
  for (uint64_t i = 0; i < per_line; i++) {
    const unsigned v = film_sample(f, base, first + i);
    row[i] = f->params.logarithmic ? f->lut10_16[v] : (unsigned short)(v << 6);
  }
  f->line++;
  return 0;
}

// A last group of one or two samples leaves the other slots zero. Values above 1023 would spill
// into neighbouring bits; film_set_row keeps them below that by its table or its shift.
static bool film_write_words(FilmImageFile *f, const unsigned *samples, size_t n)
{
  for (size_t i = 0; i < n; i += 3) {
    uint32_t w = 0;
    for (size_t s = 0; s < 3 && i + s < n; s++) {
      if (f->format == FILM_DPX && f->channels == 1) {
        w |= uint32_t(samples[i + s]) << (10 * s);
      } else {
        w |= uint32_t(samples[i + s]) << (22 - 10 * s);
      }
    }
    unsigned char b[4];
    film_put_u32(b, w);
    if (std::fwrite(b, 1, 4, f->file) != 4) {
      return false;
    }
  }
  return true;
}

// Takes lines in the same strict order as film_get_row. It gathers samples in pending, so it must
// not be called after film_free_line.
int film_set_row(FilmImageFile *f, const unsigned short *row, int line)
{
  if (f->reading || line != f->line || line >= f->height) {
    FILM_MSG(f, "Couldn't seek to line %d at %d\n", line, 0);
    return 1;
  }
  const size_t per_line = size_t(f->width) * size_t(f->channels);
  /* DPX lines share words: samples left over wait for the next line. */
  unsigned *samples = f->pending;
  size_t n = f->pending_count;
  for (size_t i = 0; i < per_line; i++) {
    samples[n++] = f->params.logarithmic ? f->lut16_10[row[i]] : unsigned(row[i] >> 6);
  }
  size_t write = n;
  if (f->format == FILM_DPX && line != f->height - 1) {
    write = n / 3 * 3;
  }
  if (!film_write_words(f, samples, write)) {
    FILM_MSG(f, "Couldn't write line %d length %d\n", line, int(write));
    std::fprintf(stderr, "film_set_row: line %d: %s\n", line, std::strerror(errno));
    return 1;
  }
  f->pending_count = n - write;
  // Leftovers move to the front, where the next call appends to them.
  for (size_t i = 0; i < f->pending_count; i++) {
    samples[i] = samples[write + i];
  }
  f->line++;
  return 0;
}

static void film_date_text(char *out, size_t len, const char *format)
{
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  std::strftime(out, len, format, &local);
}

static void film_file_name(unsigned char *dst, const char *written)
{
  const char *path = imb_save_target_name(written);
  const char *slash = std::strrchr(path, '/');
  const char *name = slash ? slash + 1 : path;
  // The name fields are 100 bytes long and zeroed beforehand, so stopping at 99 leaves a
  // terminating zero even after a longer name.
  std::strncpy(reinterpret_cast<char *>(dst), name, 99);
}

#define FILM_WRITER_TEXT "Quorvix"

// Expects a zeroed block of at least 1024 bytes, since fields not set here must stay zero, and f
// with its size and channels already set.
static void cineon_fill_header(unsigned char *h, const FilmImageFile *f, const char *path)
{
  const uint32_t line_words = uint32_t((f->width * f->channels + 2) / 3);
  film_put_u32(h + 0, CINEON_MAGIC);
  film_put_u32(h + 4, CINEON_HEADER_LEN);
  film_put_u32(h + 8, CINEON_HEADER_LEN);
  film_put_u32(h + 20, uint32_t(CINEON_HEADER_LEN + 4 * line_words * uint32_t(f->height)));
  std::memcpy(h + 24, "V4.5", 4);
  film_file_name(h + 32, path);
  char date[12], time_text[12];
  film_date_text(date, sizeof(date), "%Y:%m:%d");
  film_date_text(time_text, sizeof(time_text), "%H:%M:%S%Z");
  std::memcpy(h + 132, date, std::strlen(date));
  std::memcpy(h + 144, time_text, std::strlen(time_text) < 11 ? std::strlen(time_text) : 11);
  h[193] = (unsigned char)f->channels;
  for (int c = 0; c < f->channels; c++) {
    // One 28-byte descriptor per channel. The first puts depth at byte 198, width at 200 and
    // height at 204, where film_open_from_memory reads them.
    unsigned char *ch = h + 196 + 28 * c;
    ch[1] = (unsigned char)(f->channels == 1 ? 0 : c + 1);
    ch[2] = 10;
    film_put_u32(ch + 4, uint32_t(f->width));
    film_put_u32(ch + 8, uint32_t(f->height));
    film_put_f32(ch + 16, 0.0f);
    film_put_u32(ch + 20, 1023);
    film_put_f32(ch + 24, 2.046f);
  }
  for (int i = 0; i < 8; i++) {
    film_put_f32(h + 420 + 4 * i, INFINITY);
  }
  std::memcpy(h + 452, FILM_WRITER_TEXT, sizeof(FILM_WRITER_TEXT));
  h[681] = 5;
  // Repeats the name, date and time stored above, so these copies must come after them.
  std::memcpy(h + 720, h + 32, 100);
  std::memcpy(h + 820, h + 132, 12);
  std::memcpy(h + 832, h + 144, 12);
  std::memcpy(h + 844, FILM_WRITER_TEXT, sizeof(FILM_WRITER_TEXT));
  std::memcpy(h + 908, "Software", 8);
  std::memcpy(h + 940, "001", 3);
  film_put_f32(h + 972, INFINITY);
  film_put_f32(h + 976, INFINITY);
  film_put_f32(h + 980, 1.0f);
}

// Two-byte fields such as those at 770 and 804 are set through their low byte alone, which relies
// on the caller's zeroed buffer.
static void dpx_fill_header(unsigned char *h, const FilmImageFile *f, const char *path)
{
  film_put_u32(h + 0, DPX_MAGIC);
  film_put_u32(h + 4, DPX_HEADER_LEN);
  std::memcpy(h + 8, "v1.0", 4);
  film_put_u32(h + 16, uint32_t(DPX_HEADER_LEN + film_data_len(f)));
  film_put_u32(h + 24, 1664);
  film_put_u32(h + 28, 256);
  film_file_name(h + 36, path);
  char stamp[24];
  film_date_text(stamp, sizeof(stamp), "%Y:%m:%d:%H:%M:%S%Z");
  std::memcpy(h + 136, stamp, std::strlen(stamp) < 23 ? std::strlen(stamp) : 23);
  std::memcpy(h + 160, FILM_WRITER_TEXT, sizeof(FILM_WRITER_TEXT));
  film_put_u32(h + 660, 0xFFFFFFFFu);
  h[771] = 1;
  film_put_u32(h + 772, uint32_t(f->width));
  film_put_u32(h + 776, uint32_t(f->height));
  film_put_u32(h + 792, 1023);
  film_put_f32(h + 796, 2.046f);
  // One element is declared even for three channels; the 50 here is what makes
  // film_open_from_memory count 3.
  h[800] = f->channels == 3 ? 50 : 0;
  h[801] = f->params.logarithmic ? 3 : 2;
  h[803] = 10;
  h[805] = 1;
}

FilmImageFile *film_create(int format, const char *path, int width, int height, int channels)
{
  FilmImageFile *f = film_alloc(format);
  if (!f) {
    std::fprintf(stderr, "Failed to malloc %s file structure.\n",
                 format == FILM_CINEON ? "cineon" : "dpx");
    return nullptr;
  }
  if (width < 1 || height < 1 || (channels != 1 && channels != 3)) {
    film_close(f);
    return nullptr;
  }
  f->width = width;
  f->height = height;
  f->channels = channels;
  f->bits = 10;
  f->image_offset = format == FILM_CINEON ? CINEON_HEADER_LEN : DPX_HEADER_LEN;
  // The spare entries hold the samples, two at most, carried over from the previous DPX line.
  f->pending = static_cast<unsigned *>(
      MEM_alloc_block((size_t(width) * size_t(channels) + 3) * sizeof(unsigned), "film line"));
  f->file = std::fopen(path, "wb");
  if (!f->pending || !f->file) {
    std::fprintf(stderr, "Couldn't open file %s: %s\n", imb_save_target_name(path),
                 std::strerror(errno));
    film_close(f);
    return nullptr;
  }
  unsigned char header[DPX_HEADER_LEN] = {0};
  const size_t header_len = format == FILM_CINEON ? CINEON_HEADER_LEN : DPX_HEADER_LEN;
  if (format == FILM_CINEON) {
    cineon_fill_header(header, f, path);
  } else {
    dpx_fill_header(header, f, path);
  }
  if (std::fwrite(header, 1, header_len, f->file) != header_len) {
    std::fprintf(stderr, "Couldn't write image header\n");
    film_close(f);
    return nullptr;
  }
  return f;
}

// Clears the pointer so that film_close, which calls this too, does not free the line twice.
void film_free_line(FilmImageFile *f)
{
  if (f && f->pending) {
    MEM_free_block(f->pending);
    f->pending = nullptr;
  }
}

int imb_is_cineon(const unsigned char *header)
{
  return header && film_u32(header) == CINEON_MAGIC;
}

int imb_is_dpx(const unsigned char *header)
{
  return header && film_u32(header) == DPX_MAGIC;
}

static ImBuf *imb_load_cineon_dpx(int format, const unsigned char *data, size_t size, int flags)
{
  FilmImageFile *f = film_open_from_memory(format, data, size);
  if (!f) {
    std::fprintf(stderr, "no image!\n");
    return nullptr;
  }
  int width, height, channels;
  film_get_size(f, &width, &height, &channels);
  if (channels != 3) {
    std::fprintf(stderr, "%s: a %d-channel file is not loaded\n",
                 format == FILM_CINEON ? "imb_loadcineon" : "imb_loaddpx", channels);
    film_close(f);
    return nullptr;
  }
  // A test call gets only the dimensions, ahead of the size limit and the pixel allocation.
  if (flags & IMBUF_TEST) {
    film_close(f);
    return IMB_imbuf_create(width, height, 32, 0);
  }
  if (!imb_load_size_allowed(format == FILM_CINEON ? "Cineon" : "DPX", uint64_t(width), uint64_t(height))) {
    film_close(f);
    return nullptr;
  }
  ImBuf *ibuf = IMB_imbuf_create(width, height, 32, IMBUF_FLOAT_PIXELS);
  unsigned short *row = ibuf ? static_cast<unsigned short *>(MEM_alloc_block(
                                   size_t(width) * 3 * sizeof(unsigned short), "row in cineon_dpx"))
                             : nullptr;
  if (!row) {
    IMB_imbuf_release(ibuf);
    film_close(f);
    return nullptr;
  }
  bool ok = true;
  for (int y = 0; ok && y < height; y++) {
    ok = film_get_row(f, row, y) == 0;
    // Lines arrive top first, in the order film_get_row demands, and are stored from the last
    // picture row down.
    float *out = ibuf->float_pixels + size_t(height - 1 - y) * size_t(width) * 4;
    for (int x = 0; ok && x < width; x++, out += 4) {
      out[0] = float(row[3 * x]) / 65535.0f;
      out[1] = float(row[3 * x + 1]) / 65535.0f;
      out[2] = float(row[3 * x + 2]) / 65535.0f;
      out[3] = 1.0f;
    }
  }
  MEM_free_block(row);
  film_close(f);
  if (!ok) {
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  if (flags & IMBUF_BYTE_PIXELS) {
    IMB_float_to_byte_rect(ibuf);
  }
  return ibuf;
}

ImBuf *imb_loadcineon(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < 4 || !imb_is_cineon(data)) {
    return nullptr;
  }
  return imb_load_cineon_dpx(FILM_CINEON, data, size, flags);
}

ImBuf *imb_loaddpx(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < 4 || !imb_is_dpx(data)) {
    return nullptr;
  }
  return imb_load_cineon_dpx(FILM_DPX, data, size, flags);
}

static int imb_save_cineon_dpx(ImBuf *ibuf, const char *path, int format)
{
  if (!ibuf || !path) {
    return 0;
  }
  // The conversion works on the caller's own picture; the test after it catches one that still has
  // no float pixels.
  if (!ibuf->float_pixels) {
    IMB_byte_to_float_rect(ibuf);
  }
  if (!ibuf->float_pixels) {
    std::fprintf(stderr, "%s: %s: the picture has no pixels\n",
                 format == FILM_CINEON ? "imb_savecineon" : "imb_savedpx", path);
    return 0;
  }
  const int width = ibuf->width, height = ibuf->height;
  FilmImageFile *f = film_create(format, path, width, height, 3);
  if (!f) {
    return 0;
  }
  FilmConversionParams params = film_default_params();
  params.gamma = 1.7f;
  film_set_params(f, &params);
  unsigned short *row = static_cast<unsigned short *>(
      MEM_alloc_block(size_t(width) * 3 * sizeof(unsigned short), "row in cineon_dpx"));
  bool ok = row != nullptr;
  const int channels = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
  for (int y = 0; ok && y < height; y++) {
    const float *in = ibuf->float_pixels + size_t(height - 1 - y) * size_t(width) * channels;
    for (int x = 0; x < width; x++) {
      for (int c = 0; c < 3; c++) {
        // With fewer than three channels the last one is repeated, so a single channel is written
        // as grey.
        float v = in[size_t(x) * channels + (c < channels ? c : channels - 1)];
        // The clamp keeps larger and negative values within the range of unsigned short. 0.5
        // becomes 32767, which film_set_row shifts down to code 511.
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        row[3 * x + c] = (unsigned short)(v * 65535.0f);
      }
    }
    ok = film_set_row(f, row, y) == 0;
  }
  if (row) {
    MEM_free_block(row);
  }
  // Closed here because film_close ignores the result of fclose, and a late write error would go
  // unnoticed. Clearing f->file then keeps film_close from closing it again.
  const bool closed = std::fclose(f->file) == 0;
  f->file = nullptr;
  film_close(f);
  if (!closed && ok) {
    std::fprintf(stderr, "%s: %s\n", imb_save_target_name(path), std::strerror(errno));
  }
  return ok && closed ? 1 : 0;
}

int imb_savecineon(ImBuf *ibuf, const char *path, int /*flags*/)
{
  return imb_save_cineon_dpx(ibuf, path, FILM_CINEON);
}

int imb_savedpx(ImBuf *ibuf, const char *path, int /*flags*/)
{
  return imb_save_cineon_dpx(ibuf, path, FILM_DPX);
}
