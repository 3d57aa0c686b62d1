/* Truevision Targa: colour-mapped, true-colour and grey images, raw or run-length coded, 8 to 32
 * bits per pixel on reading; run-length coded (or raw for the raw variant) on writing.
 *
 * Decoding works on one four-byte word per pixel holding alpha, blue, green, red in byte
 * positions 0 to 3 (the file's byte order); the bytes are reversed into R, G, B, A at the end.
 * Every read is checked against the data's size; data that ends early zeroes the missing
 * pixels. */
#include "formats_intern.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

constexpr int TGA_HEADER_LEN = 18;
constexpr int TGA_MAX_SIZE = 8191;

namespace
{
struct TargaHeader {
  unsigned char id_length;
  unsigned char map_type;
  unsigned char image_type;
  unsigned short map_first;
  unsigned short map_length;
  unsigned char map_entry_bits;
  unsigned short x_origin, y_origin;
  unsigned short width, height;
  unsigned char pixel_bits;
  unsigned char descriptor;
};

/* The data being decoded and the position of the next unread byte. */
struct TargaReader {
  const unsigned char *data;
  size_t size;
  size_t pos;

  bool has(size_t n) const { return size - pos >= n; }
};
} // namespace

static unsigned short tga_u16(const unsigned char *p)
{
  return (unsigned short)(p[0] | (p[1] << 8));
}

static TargaHeader targa_parse_header(const unsigned char *p)
{
  TargaHeader h;
  h.id_length = p[0];
  h.map_type = p[1];
  h.image_type = p[2];
  h.map_first = tga_u16(p + 3);
  h.map_length = tga_u16(p + 5);
  h.map_entry_bits = p[7];
  h.x_origin = tga_u16(p + 8);
  h.y_origin = tga_u16(p + 10);
  h.width = tga_u16(p + 12);
  h.height = tga_u16(p + 14);
  h.pixel_bits = p[16];
  h.descriptor = p[17];
  return h;
}

static bool targa_check_header(const TargaHeader &h)
{
  if (h.map_type > 1) {
    return false;
  }
  switch (h.image_type) {
  case 1:
  case 2:
  case 3:
  case 9:
  case 10:
  case 11:
    break;
  default:
    return false;
  }
  if (h.map_length != 0 && h.map_entry_bits > 32) {
    return false;
  }
  if (h.width < 1 || h.width > TGA_MAX_SIZE || h.height < 1 || h.height > TGA_MAX_SIZE) {
    return false;
  }
  return h.pixel_bits >= 1 && h.pixel_bits <= 32;
}

int imb_is_a_targa(const unsigned char *header)
{
  return header && targa_check_header(targa_parse_header(header));
}

static int targa_pixel_bytes(int bits)
{
  return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
}

/* Reads one pixel of n bytes into the working word, which keeps the bytes a short pixel does not
 * set. The caller has checked that n bytes remain. */
static void targa_read_pixel(const unsigned char *p, int n, unsigned char word[4])
{
  switch (n) {
  case 1:
    word[0] = p[0];
    word[1] = word[2] = word[3] = 0;
    break;
  case 2:
    word[0] = p[0];
    word[1] = p[1];
    break;
  case 3:
    word[1] = p[0];
    word[2] = p[1];
    word[3] = p[2];
    break;
  case 4:
    word[0] = p[3];
    word[1] = p[0];
    word[2] = p[1];
    word[3] = p[2];
    break;
  default:
    break;
  }
}

/* The next pixel of n bytes into the working word; false when the data ends first. */
static bool targa_next_pixel(TargaReader &in, int n, unsigned char word[4])
{
  if (!in.has(size_t(n))) {
    return false;
  }
  targa_read_pixel(in.data + in.pos, n, word);
  in.pos += size_t(n);
  return true;
}

/* The data ended before every pixel was stored: the rest becomes zero. */
static void targa_finish_partial(unsigned int *rect, size_t written, size_t total)
{
  if (written >= total) {
    std::fprintf(stderr, "decodetarga: incomplete file, all pixels written\n");
    return;
  }
  std::fprintf(stderr, "decodetarga: incomplete file, %.1f%% missing\n",
               100.0 * double(total - written) / double(total));
  std::memset(rect + written, 0, (total - written) * 4);
}

static void targa_read_raw(TargaReader &in, int n, unsigned int *rect, size_t total)
{
  unsigned char word[4] = {0xFF, 0, 0, 0};
  for (size_t i = 0; i < total; i++) {
    if (!targa_next_pixel(in, n, word)) {
      targa_finish_partial(rect, i, total);
      return;
    }
    std::memcpy(rect + i, word, 4);
  }
}

static void decodetarga(TargaReader &in, int n, unsigned int *rect, size_t total)
{
  unsigned char word[4] = {0xFF, 0, 0, 0};
  size_t i = 0;
  while (i < total) {
    if (!in.has(1)) {
      targa_finish_partial(rect, i, total);
      return;
    }
    const int header = in.data[in.pos++];
    const bool run = header >= 128;
    const size_t count = run ? size_t(header - 127) : size_t(header + 1);
    if (count > total - i) {
      std::fprintf(stderr, "decodetarga: count would overwrite %d pixels\n",
                   int(count - (total - i)));
      /* The pixels the packet would have covered are not left undefined. */
      std::memset(rect + i, 0, (total - i) * 4);
      return;
    }
    if (run) {
      if (!targa_next_pixel(in, n, word)) {
        targa_finish_partial(rect, i, total);
        return;
      }
      unsigned int value;
      std::memcpy(&value, word, 4);
      for (size_t k = 0; k < count; k++) {
        rect[i++] = value;
      }
      continue;
    }
    for (size_t k = 0; k < count; k++) {
      if (!targa_next_pixel(in, n, word)) {
        targa_finish_partial(rect, i, total);
        return;
      }
      std::memcpy(rect + i, word, 4);
      i++;
    }
  }
}

static int targa_bit_count(unsigned int v)
{
  int bits = 0;
  while (v) {
    bits++;
    v >>= 1;
  }
  return bits;
}

ImBuf *imb_loadtarga(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < TGA_HEADER_LEN) {
    return nullptr;
  }
  const TargaHeader h = targa_parse_header(data);
  if (!targa_check_header(h)) {
    return nullptr;
  }
  TargaReader in = {data, size, TGA_HEADER_LEN};
  if (!in.has(h.id_length)) {
    std::fprintf(stderr, "imb_loadtarga: the %d-byte id field runs past the %zu-byte file\n",
                 h.id_length, size);
    return nullptr;
  }
  in.pos += h.id_length;

  const bool test = (flags & IMBUF_TEST) != 0;
  const int planes = test ? h.pixel_bits : (h.pixel_bits + 7) & ~7;
  if (!test && !imb_load_size_allowed("Targa", uint64_t(h.width), uint64_t(h.height))) {
    return nullptr;
  }
  ImBuf *ibuf =
      IMB_imbuf_create(h.width, h.height, (unsigned char)planes, test ? 0 : IMBUF_BYTE_PIXELS);
  if (!ibuf) {
    return nullptr;
  }
  ibuf->file_type = IMBUF_FTYPE_TGA;
  ibuf->colour_profile = 2;

  unsigned int *cmap = nullptr;
  if (h.map_length != 0) {
    const int entry_bytes = h.map_entry_bits / 8;
    const bool reads = entry_bytes >= 1 && entry_bytes <= 4;
    if (reads && (size - in.pos) / size_t(entry_bytes) < h.map_length) {
      std::fprintf(stderr,
                   "imb_loadtarga: the colour map of %d entries of %d bytes runs past the "
                   "%zu-byte file\n",
                   h.map_length, entry_bytes, size);
      IMB_imbuf_release(ibuf);
      return nullptr;
    }
    cmap = static_cast<unsigned int *>(
        MEM_alloc_block_zeroed(sizeof(unsigned int) * h.map_length, "targa cmap"));
    if (!cmap) {
      IMB_imbuf_release(ibuf);
      return nullptr;
    }
    unsigned char word[4] = {0xFF, 0, 0, 0};
    for (int i = 0; i < h.map_length; i++) {
      if (reads) {
        targa_read_pixel(in.data + in.pos, entry_bytes, word);
        in.pos += size_t(entry_bytes);
      }
      std::memcpy(cmap + i, word, 4);
    }
    ibuf->planes = (unsigned char)targa_bit_count(h.map_length - 1u);
    if (h.map_entry_bits != 32) {
      reinterpret_cast<unsigned char *>(cmap)[0] = 0; /* colour 0 becomes transparent */
    }
  }
  if (test) {
    if (cmap) {
      MEM_free_block(cmap);
    }
    return ibuf;
  }
  if (cmap && h.image_type != 1 && h.image_type != 9) {
    MEM_free_block(cmap);
    cmap = nullptr;
  }

  unsigned int *rect = ibuf->byte_pixels;
  const size_t total = size_t(h.width) * size_t(h.height);
  const int n = targa_pixel_bytes(h.pixel_bits);
  if (h.image_type <= 3) {
    targa_read_raw(in, n, rect, total);
  } else {
    decodetarga(in, n, rect, total);
  }

  if (cmap) {
    for (size_t i = 0; i < total; i++) {
      if (rect[i] < h.map_length) {
        rect[i] = cmap[rect[i]];
      }
    }
    MEM_free_block(cmap);
    /* The pixels now hold the map's colours: planes counting the index bits made every saver
     * write them as the grey of their red. Only a header probe keeps the index bits. */
    ibuf->planes = h.map_entry_bits == 32 ? 32 : 24;
  }
  unsigned char *px = reinterpret_cast<unsigned char *>(rect);
  if (h.pixel_bits == 16) {
    for (size_t i = 0; i < total; i++, px += 4) {
      const unsigned int v = unsigned(px[0]) | (unsigned(px[1]) << 8);
      const unsigned int b = v & 0x1F, g = (v >> 5) & 0x1F, r = (v >> 10) & 0x1F;
      px[0] = 255;
      px[1] = (unsigned char)((b << 3) | (b >> 2));
      px[2] = (unsigned char)((g << 3) | (g >> 2));
      px[3] = (unsigned char)((r << 3) | (r >> 2));
    }
    ibuf->planes = 24;
    px = reinterpret_cast<unsigned char *>(rect);
  }
  if (h.image_type == 3 || h.image_type == 11) {
    for (size_t i = 0; i < total; i++, px += 4) {
      px[1] = px[2] = px[3] = px[0];
      px[0] = 255;
    }
  }
  if ((h.descriptor & 0x20) && !IMB_flip_vertical(ibuf)) {
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  IMB_rgba_abgr_swap(ibuf);
  return ibuf;
}

/* Saving. Each row is encoded into one buffer and written with one call. */

namespace
{
struct TargaWriter {
  FILE *file;
  unsigned char *row; /* room for the worst case of a row: a header before every pixel */
  size_t used;
  int pixel_bytes;

  void put_byte(unsigned char b) { row[used++] = b; }

  /* 1: R; 2: R, G; 3: B, G, R; 4: B, G, R, A. */
  void put_pixel(unsigned int value)
  {
    unsigned char p[4];
    std::memcpy(p, &value, 4);
    switch (pixel_bytes) {
    case 1:
      put_byte(p[0]);
      break;
    case 2:
      put_byte(p[0]);
      put_byte(p[1]);
      break;
    case 3:
      put_byte(p[2]);
      put_byte(p[1]);
      put_byte(p[0]);
      break;
    default:
      put_byte(p[2]);
      put_byte(p[1]);
      put_byte(p[0]);
      put_byte(p[3]);
      break;
    }
  }

  bool flush()
  {
    const bool ok = std::fwrite(row, 1, used, file) == used;
    used = 0;
    return ok;
  }
};
} // namespace

static bool targa_write_raw(TargaWriter &w, const ImBuf *ibuf)
{
  const unsigned int *rect = ibuf->byte_pixels;
  for (int y = 0; y < ibuf->height; y++) {
    for (int x = 0; x < ibuf->width; x++) {
      w.put_pixel(rect[size_t(y) * size_t(ibuf->width) + size_t(x)]);
    }
    if (!w.flush()) {
      return false;
    }
  }
  return true;
}

/* Rows alternate between runs (the first pixel and every equal one after it, in packets of at
 * most 128; a single pixel left over becomes a literal of one) and literals (up to the first of
 * three equal pixels, in packets of at most 128). Equal means all four bytes agree. */
static void targa_rle_row(TargaWriter &w, const unsigned int *p, int width)
{
  int i = 0;
  bool run = width >= 2 && p[0] == p[1];
  while (i < width) {
    if (run) {
      int j = i + 1;
      while (j < width && p[j] == p[i]) {
        j++;
      }
      int left = j - i;
      while (left >= 2) {
        const int n = left < 128 ? left : 128;
        w.put_byte((unsigned char)(127 + n));
        w.put_pixel(p[i]);
        left -= n;
      }
      if (left == 1) {
        w.put_byte(0);
        w.put_pixel(p[i]);
      }
      i = j;
    } else {
      int j = i;
      while (j < width && !(j + 2 < width && p[j] == p[j + 1] && p[j + 1] == p[j + 2])) {
        j++;
      }
      for (int start = i; start < j; start += 128) {
        const int n = j - start < 128 ? j - start : 128;
        w.put_byte((unsigned char)(n - 1));
        for (int k = 0; k < n; k++) {
          w.put_pixel(p[start + k]);
        }
      }
      i = j;
    }
    run = !run;
  }
}

static bool targa_write_rle(TargaWriter &w, const ImBuf *ibuf)
{
  for (int y = 0; y < ibuf->height; y++) {
    targa_rle_row(w, ibuf->byte_pixels + size_t(y) * size_t(ibuf->width), ibuf->width);
    if (!w.flush()) {
      return false;
    }
  }
  return true;
}

int imb_savetarga(ImBuf *ibuf, const char *path, int /*flags*/)
{
  if (!ibuf) {
    return 0;
  }
  if (!ibuf->byte_pixels || !path) {
    std::fprintf(stderr, "imb_savetarga: %s: %s\n", path ? imb_save_target_name(path) : "(no path)",
                 path ? "the picture has no byte pixels" : "Targa is saved only to files");
    return 0;
  }
  const bool raw = ibuf->file_type == IMBUF_FTYPE_RAWTGA;
  const int planes = ibuf->planes;
  if (planes < 1 || planes > 32) {
    std::fprintf(stderr, "imb_savetarga: %s: %d planes cannot be written\n",
                 imb_save_target_name(path), planes);
    return 0;
  }
  unsigned char header[TGA_HEADER_LEN] = {0};
  header[2] = raw ? (planes <= 8 ? 3 : 2) : (planes <= 8 ? 11 : 10);
  header[12] = (unsigned char)(ibuf->width & 0xFF);
  header[13] = (unsigned char)(ibuf->width >> 8);
  header[14] = (unsigned char)(ibuf->height & 0xFF);
  header[15] = (unsigned char)(ibuf->height >> 8);
  header[16] = (unsigned char)((planes + 7) & ~7);
  header[17] = planes == 32 ? 8 : 0;

  FILE *file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "imb_savetarga: %s: %s\n", imb_save_target_name(path),
                 std::strerror(errno));
    return 0;
  }
  TargaWriter w = {file, nullptr, 0, (planes + 7) / 8};
  bool ok = std::fwrite(header, 1, TGA_HEADER_LEN, file) == TGA_HEADER_LEN;
  if (ok) {
    w.row = static_cast<unsigned char *>(
        MEM_alloc_block(size_t(ibuf->width > 0 ? ibuf->width : 1) * 5, "targa row"));
    ok = w.row != nullptr;
  }
  if (ok) {
    ok = raw ? targa_write_raw(w, ibuf) : targa_write_rle(w, ibuf);
  }
  if (!ok) {
    std::fprintf(stderr, "imb_savetarga: %s: %s\n", imb_save_target_name(path),
                 std::strerror(errno));
  }
  if (w.row) {
    MEM_free_block(w.row);
  }
  if (std::fclose(file) != 0 && ok) {
    std::fprintf(stderr, "imb_savetarga: %s: %s\n", imb_save_target_name(path),
                 std::strerror(errno));
    ok = false;
  }
  return ok ? 1 : 0;
}
