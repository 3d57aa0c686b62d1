/* Radiance pictures: RGBE pixels (three mantissas sharing an exponent) in run-length coded
 * scanlines, loaded as linear float pictures. Every decoder read is bounded by the data's end and
 * by the scanline's width; a scanline that breaks either bound refuses the whole file. */
#include "formats_intern.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

constexpr int HDR_MIN_ELEN = 8;
constexpr int HDR_MAX_ELEN = 32767;
constexpr int HDR_MIN_RUN = 4;
constexpr int HDR_RECOGNISE_LEN = 64;

// A zero exponent marks black whatever the mantissas hold.
static void RGBE_to_float(const unsigned char rgbe[4], float out[3])
{
  if (rgbe[3] == 0) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  // 136 is the exponent bias of 128 plus 8 for the mantissa bits. For 128, 64, 32, 129 the factor
  // is 2^-7, and the added half, which places the value mid-step, gives about 1.004, 0.504 and
  // 0.254.
  const float f = std::ldexp(1.0f, int(rgbe[3]) - 136);
  out[0] = (float(rgbe[0]) + 0.5f) * f;
  out[1] = (float(rgbe[1]) + 0.5f) * f;
  out[2] = (float(rgbe[2]) + 0.5f) * f;
}

// Inverse of RGBE_to_float up to rounding. The largest component sets the shared exponent, so much
// smaller ones lose precision, and negative ones become 0.
static void float_to_RGBE(const float in[3], unsigned char rgbe[4])
{
  float m = in[0] > in[1] ? in[0] : in[1];
  m = m > in[2] ? m : in[2];
  // Written as a negated comparison so that a NaN in m also ends up as black.
  if (!(m > 1e-32f)) {
    rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
    return;
  }
  int e;
  // frexp gives frac in [0.5, 1), so the largest mantissa falls between 128 and 255. For 1.0, 0.5,
  // 0.25: frac is 0.5, e is 1 and d is 128, which yields 128, 64, 32 and an exponent byte of 129.
  const float frac = std::frexp(m, &e);
  const float d = frac * 256.0f / m;
  for (int c = 0; c < 3; c++) {
    const float v = in[c] * d;
    rgbe[c] = (unsigned char)(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f);
  }
  // The largest floats have e = 128, and 256 would wrap to 0, the mark for black, so the byte is
  // held at 255.
  rgbe[3] = (unsigned char)(e + 128 < 0 ? 0 : (e + 128 > 255 ? 255 : e + 128));
}

// Searches raw bytes, since the data has no terminating zero. Data shorter than what gives null
// without any byte being read.
static const unsigned char *hdr_find(const unsigned char *data, size_t size, const char *what)
{
  const size_t n = std::strlen(what);
  for (size_t i = 0; i + n <= size; i++) {
    if (std::memcmp(data + i, what, n) == 0) {
      return data + i;
    }
  }
  return nullptr;
}

// The caller must supply HDR_RECOGNISE_LEN readable bytes. The mark may stand anywhere within
// them, not just at the start.
int imb_is_a_hdr(const unsigned char *header)
{
  return header && hdr_find(header, HDR_RECOGNISE_LEN, "#?") != nullptr;
}

/* Old-style scanline: four-byte pixels, where 1, 1, 1, n repeats the previous pixel. */
static const unsigned char *hdr_read_old_colrs(const unsigned char *p, const unsigned char *end,
                                               unsigned char *scan, int width)
{
  // Consecutive repeat markers form one count, lowest byte first: 1, 1, 1, 44 followed by 1, 1, 1,
  // 1 repeats the previous pixel 44 + 256 = 300 times. An ordinary pixel resets the shift.
  int shift = 0;
  int x = 0;
  while (x < width) {
    if (end - p < 4) {
      return nullptr;
    }
    if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
      // A repeat at x = 0 has no previous pixel to copy, and a fifth marker in a row would shift
      // beyond 32 bits.
      if (x == 0 || shift > 24) {
        return nullptr;
      }
      const long long count = (long long)p[3] << shift;
      if (count > width - x) {
        return nullptr;
      }
      for (long long i = 0; i < count; i++, x++) {
        std::memcpy(scan + 4 * x, scan + 4 * (x - 1), 4);
      }
      shift += 8;
    } else {
      std::memcpy(scan + 4 * x, p, 4);
      x++;
      shift = 0;
    }
    p += 4;
  }
  return p;
}

// Decodes one scanline into scan, which must hold 4 * width bytes, and returns the position after
// it, or null if the data is bad. Widths outside the run-length range, and lines not starting with
// 2, go to the old-style reader, which also refuses input of fewer than four bytes.
const unsigned char *freadcolrs(const unsigned char *p, const unsigned char *end,
                                unsigned char *scan, int width)
{
  if (width < HDR_MIN_ELEN || width > HDR_MAX_ELEN || end - p < 4 || p[0] != 2) {
    return hdr_read_old_colrs(p, end, scan, width);
  }
  // The marker repeats the width in two bytes, high byte first: 2, 2, 1, 44 stands for 300 pixels.
  // Any other width refuses the line.
  if (p[1] != 2 || ((p[2] << 8) | p[3]) != width) {
    return nullptr;
  }
  p += 4;
  // The components are stored one after another, all reds first and all exponents last, and the
  // stride of 4 weaves them back into pixels. Runs do not cross from one component to the next,
  // since x starts again at 0.
  for (int c = 0; c < 4; c++) {
    int x = 0;
    while (x < width) {
      if (p >= end) {
        return nullptr;
      }
      int count = *p++;
      // Above 128 the byte announces a run, so 131 and 7 mean three sevens. Up to 128 it is the
      // number of literal bytes that follow.
      if (count > 128) {
        count -= 128;
        if (count > width - x || p >= end) {
          return nullptr;
        }
        const unsigned char v = *p++;
        for (int i = 0; i < count; i++) {
          scan[4 * (x++) + c] = v;
        }
      } else {
        if (count == 0 || count > width - x || end - p < count) {
          return nullptr;
        }
        for (int i = 0; i < count; i++) {
          scan[4 * (x++) + c] = *p++;
        }
      }
    }
  }
  return p;
}

// Returns a new ImBuf owned by the caller, or null on failure. The first empty line ends the
// header, the next line gives the dimensions, and the scanlines follow directly.
ImBuf *imb_loadhdr(const unsigned char *data, size_t size, int flags)
{
  if (!data || !hdr_find(data, size, "#?")) {
    return nullptr;
  }
  const unsigned char *end = data + size;
  const unsigned char *blank = hdr_find(data, size, "\n\n");
  if (!blank) {
    return nullptr;
  }
  const unsigned char *line = blank + 2;
  const unsigned char *line_end =
      static_cast<const unsigned char *>(std::memchr(line, '\n', size_t(end - line)));
  // The 200-byte limit leaves room in text for the terminating zero, and a missing newline means
  // the file ends before any pixels.
  if (!line_end || line_end - line > 200) {
    return nullptr;
  }
  char text[256];
  std::memcpy(text, line, size_t(line_end - line));
  text[line_end - line] = '\0';
  char y_word[80], x_word[80];
  int height, width;
  if (std::sscanf(text, "%79s %d %79s %d", y_word, &height, x_word, &width) != 4) {
    return nullptr;
  }
  if (width < 1 || width > IMB_LOAD_MAX_SIZE || height < 1 || height > IMB_LOAD_MAX_SIZE) {
    std::fprintf(stderr, "imb_loadhdr: a %dx%d picture is not read\n", width, height);
    return nullptr;
  }
  // A test load returns only the size and type: it skips the size allowance and allocates no
  // pixels.
  const bool test = (flags & IMBUF_TEST) != 0;
  if (!test && !imb_load_size_allowed("Radiance", uint64_t(width), uint64_t(height))) {
    return nullptr;
  }
  ImBuf *ibuf = IMB_imbuf_create(width, height, 32,
                                 test ? 0 : (IMBUF_FLOAT_PIXELS | (flags & IMBUF_BYTE_PIXELS)));
  if (!ibuf) {
    return nullptr;
  }
  ibuf->file_type = IMBUF_FTYPE_RADHDR;
  ibuf->colour_profile = 1;
  if (test) {
    return ibuf;
  }

  unsigned char *scan =
      static_cast<unsigned char *>(MEM_alloc_block(size_t(width) * 4, "radhdr_read_tmpscan"));
  if (!scan) {
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  const unsigned char *p = line_end + 1;
  float *out = ibuf->float_pixels;
  // A null p marks a broken scanline and stops both loops, so a scan line that was only partly
  // filled is never converted.
  for (int y = 0; y < height && p; y++) {
    p = freadcolrs(p, end, scan, width);
    for (int x = 0; p && x < width; x++, out += 4) {
      RGBE_to_float(scan + 4 * x, out);
      out[3] = 1.0f;
    }
  }
  MEM_free_block(scan);
  if (!p) {
    std::fprintf(stderr, "HDR decode error\n");
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  // A leading minus means the scanlines run from the top down, whereas the ImBuf starts at the
  // bottom row, so the picture is turned over.
  if (y_word[0] == '-') {
    IMB_flip_vertical(ibuf);
  }
  if (flags & IMBUF_BYTE_PIXELS) {
    // Comes last, because the byte pixels are derived from the finished, already flipped floats.
    IMB_float_to_byte_rect(ibuf);
  }
  return ibuf;
}

static bool hdr_put(FILE *file, const unsigned char *bytes, size_t n)
{
  return std::fwrite(bytes, 1, n, file) == n;
}

/* Codes one component (stride 4) of a scanline as runs of at least HDR_MIN_RUN equal bytes,
 * short runs of 2 or 3 directly before a run, and literals of at most 128 bytes. */
static bool hdr_write_component(FILE *file, const unsigned char *scan, int len, int c)
{
  const auto at = [&](int i) { return scan[4 * i + c]; };
  int j = 0;
  while (j < len) {
    int beg = j, cnt = 0;
    // Steps from one group of equal bytes to the next until one is long enough for a run. Groups
    // stop at 127 because a run is coded as 128 + cnt, which must fit in a byte.
    for (; beg < len; beg += cnt) {
      for (cnt = 1; cnt < 127 && beg + cnt < len && at(beg + cnt) == at(beg); cnt++) {
      }
      if (cnt >= HDR_MIN_RUN) {
        break;
      }
    }
    if (beg >= len) {
      beg = len;
      cnt = 0;
    }
    // The bytes 5, 5, 9, 9, 9, 9 give beg = 2 and cnt = 4: the two fives go out as 130, 5 and the
    // nines as 132, 9. As literals the fives would take three bytes. The end of the scanline
    // counts like the start of a run here.
    if (beg - j > 1 && beg - j < HDR_MIN_RUN) {
      bool equal = true;
      for (int k = j + 1; k < beg; k++) {
        equal = equal && at(k) == at(j);
      }
      if (equal) {
        const unsigned char packet[2] = {(unsigned char)(128 + beg - j), at(j)};
        if (!hdr_put(file, packet, 2)) {
          return false;
        }
        j = beg;
      }
    }
    // Whatever lies between j and the run goes out as literals. After a short run was coded j
    // equals beg, so nothing is left to write.
    while (j < beg) {
      const int n = beg - j < 128 ? beg - j : 128;
      unsigned char packet[129];
      packet[0] = (unsigned char)n;
      for (int k = 0; k < n; k++) {
        packet[1 + k] = at(j + k);
      }
      if (!hdr_put(file, packet, size_t(n) + 1)) {
        return false;
      }
      j += n;
    }
    if (cnt >= HDR_MIN_RUN) {
      const unsigned char packet[2] = {(unsigned char)(128 + cnt), at(beg)};
      if (!hdr_put(file, packet, 2)) {
        return false;
      }
      j += cnt;
    }
  }
  return true;
}

// Returns 0 on success or when there is nothing to write, and -1 on failure. float_row wins when
// both rows are given, and channels gives the stride of whichever row is used; zero or less means
// 4.
int fwritecolrs(FILE *file, int width, int channels, const unsigned char *byte_row,
                const float *float_row)
{
  if (!byte_row && !float_row) {
    return 0;
  }
  if (width < 1) {
    return 0;
  }
  unsigned char *scan =
      static_cast<unsigned char *>(MEM_alloc_block(size_t(width) * 4, "radhdr_write_tmpscan"));
  if (!scan) {
    return -1;
  }
  const int step = channels > 0 ? channels : 4;
  for (int x = 0; x < width; x++) {
    float v[3];
    const size_t i = size_t(x) * size_t(step);
    for (int c = 0; c < 3; c++) {
      // A single channel is repeated into all three components, and from never goes beyond the
      // channels present.
      const int from = step == 1 ? 0 : (step == 2 && c == 2 ? 0 : (c < step ? c : step - 1));
      v[c] = float_row ? float_row[i + from] : float(byte_row[i + from]) / 255.0f;
    }
    float_to_RGBE(v, scan + 4 * x);
  }
  bool ok;
  if (width < HDR_MIN_ELEN || width > HDR_MAX_ELEN) {
    // Widths that the run-length form cannot carry are written as plain pixels, which freadcolrs
    // passes to the old-style reader. They cannot be mistaken for a repeat marker: the largest
    // mantissa is at least 128, or the pixel is all zeros.
    ok = std::fwrite(scan, 4, size_t(width), file) == size_t(width);
  } else {
    const unsigned char marker[4] = {2, 2, (unsigned char)(width >> 8),
                                     (unsigned char)(width & 0xFF)};
    ok = hdr_put(file, marker, 4);
    for (int c = 0; ok && c < 4; c++) {
      ok = hdr_write_component(file, scan, width, c);
    }
  }
  MEM_free_block(scan);
  return ok && !std::ferror(file) ? 0 : -1;
}

// The stream keeps its error state, so one ferror after all the prints covers each of them. The
// empty line ends the header, and the dimension line must come right after it for imb_loadhdr.
static bool imb_write_hdr_header(FILE *file, int width, int height)
{
  std::fprintf(file, "#?RADIANCE\n");
  std::fprintf(file, "# %s\n", "Created with Quorvix");
  std::fprintf(file, "EXPOSURE=%25.13f\n", 1.0);
  std::fprintf(file, "FORMAT=32-bit_rle_rgbe\n");
  std::fprintf(file, "\n");
  std::fprintf(file, "-Y %d +X %d\n", height, width);
  return !std::ferror(file);
}

int imb_savehdr(ImBuf *ibuf, const char *path, int /*flags*/)
{
  if (!ibuf || !path) {
    return 0;
  }
  FILE *file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "imb_savehdr: %s: %s\n", imb_save_target_name(path), std::strerror(errno));
    return 0;
  }
  const int width = ibuf->width;
  bool ok = imb_write_hdr_header(file, width, ibuf->height);
  const int float_channels = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
  // Starts with the last ImBuf row, which is the top of the picture, to match the -Y in the
  // header. The first failed row ends the loop.
  for (int y = ibuf->height - 1; ok && y >= 0; y--) {
    const unsigned char *byte_row =
        ibuf->byte_pixels
            ? reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + size_t(y) * width * 4
            : nullptr;
    const float *float_row =
        ibuf->float_pixels ? ibuf->float_pixels + size_t(y) * width * float_channels : nullptr;
    ok = fwritecolrs(file, width, float_row ? float_channels : 4, byte_row, float_row) >= 0;
  }
  // Closed whatever happened before, and checked because buffered rows may fail only when they are
  // flushed here.
  if (std::fclose(file) != 0) {
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "HDR write error\n");
    return 0;
  }
  return 1;
}
