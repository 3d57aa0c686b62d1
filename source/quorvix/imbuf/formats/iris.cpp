/* SGI Iris images: big-endian, verbatim or run-length, 1 or 2 bytes a channel on reading;
 * run-length with 1 byte a channel on writing. Channels 0 to 3 are red, green, blue and alpha;
 * channels 4 to 7 hold the integer z buffer's bytes, least significant first. Every row table
 * entry must lie inside the data and rows stop at the width. */
#include "formats_intern.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Turns an Iris file held in memory into an ImBuf, and writes byte pixels with an optional z
// buffer to a file. Reading checks the header, then the row tables or the total length, before it
// allocates pixels. Each kept channel row then passes through one shared buffer of 16-bit samples
// into the picture, and missing colour and alpha channels are filled in last. Writing compresses
// and appends the rows first, then goes back to fill in the tables in front of them. Both
// directions index rows by channel first, then by height.
constexpr int IRIS_MAGIC = 474;
constexpr int IRIS_HEADER_LEN = 512;
constexpr int IRIS_MAX_CHANNELS_KEPT = 8;

// Shifts build the value, so the result is the same on a machine of either byte order: 01 DA gives
// 474.
static unsigned iris_u16(const unsigned char *p)
{
  return unsigned(p[0] << 8 | p[1]);
}

// Each byte is widened to 32 bits before its shift, since a byte of 0x80 or more moved up by 24
// would not fit a signed int.
static uint32_t iris_u32(const unsigned char *p)
{
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Reads two bytes, so the caller must have at least that many. Both byte orders of the magic
// number are recognised here, but longimagedata goes on to refuse DA 01 with a message.
int imb_is_a_iris(const unsigned char *header)
{
  return header &&
         ((header[0] == 0x01 && header[1] == 0xDA) || (header[0] == 0xDA && header[1] == 0x01));
}

/* Decodes one channel row of the run-length code in [p, end) into width samples (the rest stay
 * zero); a code that would pass the width stops there. */
static void iris_expand_row(const unsigned char *p, const unsigned char *end, int bpc,
                            uint16_t *out, int width)
{
  // With 1 byte a channel and a width of 5, the bytes 83 0A 0B 0C 02 07 give 10, 11, 12, 7, 7:
  // 0x83 announces three literals and 0x02 a run of two.
  int x = 0;
  while (x < width && end - p >= bpc) {
    // With 2 bytes a channel the code also fills two bytes, and its low byte holds the count and
    // the literal bit.
    const unsigned code = bpc == 1 ? p[0] : iris_u16(p) & 0xFF;
    p += bpc;
    unsigned count = code & 0x7F;
    if (count == 0) {
      return;
    }
    // Clamping to the room left keeps the writes inside out. The loop ends after such a packet
    // because x has reached width, so its unread samples do not matter.
    if (count > unsigned(width - x)) {
      count = unsigned(width - x);
    }
    if (code & 0x80) {
      // The source is tested again for every literal, as a packet can promise more samples than
      // the row's data holds.
      for (unsigned i = 0; i < count && end - p >= bpc; i++, p += bpc) {
        out[x++] = uint16_t(bpc == 1 ? p[0] : iris_u16(p));
      }
    } else {
      if (end - p < bpc) {
        return;
      }
      const uint16_t v = uint16_t(bpc == 1 ? p[0] : iris_u16(p));
      p += bpc;
      for (unsigned i = 0; i < count; i++) {
        out[x++] = v;
      }
    }
  }
}

/* Places one decoded channel row: channels 0 to 3 into the pixels (bytes or floats), 4 to 7 into
 * the z bytes. */
static void iris_place_row(ImBuf *ibuf, int bpc, int y, int channel, const uint16_t *row)
{
  const size_t width = size_t(ibuf->width);
  const size_t base = size_t(y) * width;
  // Two-byte files fill only the floats, scaled so that 65535 becomes 1.0. The channel must be
  // below 4 here, or the write would land in the next pixel; longimagedata keeps no more than four
  // for this depth.
  if (bpc == 2) {
    float *f = ibuf->float_pixels + base * 4 + channel;
    for (size_t x = 0; x < width; x++) {
      f[4 * x] = float(row[x]) / 65535.0f;
    }
    return;
  }
  if (channel < 4) {
    unsigned char *b = reinterpret_cast<unsigned char *>(ibuf->byte_pixels) + base * 4 + channel;
    for (size_t x = 0; x < width; x++) {
      b[4 * x] = (unsigned char)row[x];
    }
    return;
  }
  unsigned char *z = reinterpret_cast<unsigned char *>(ibuf->z_int + base);
  // Channel 4 shifts by 0 and channel 7 by 24, so a sample of 0x12 in channel 5 adds 0x1200 to the
  // z value.
  const int shift = 8 * (channel - 4);
  for (size_t x = 0; x < width; x++) {
    uint32_t v;
    std::memcpy(&v, z + 4 * x, 4);
    // The byte is merged with OR, so the z buffer must be all zero before the first z channel is
    // placed.
    v |= uint32_t(row[x] & 0xFF) << shift;
    std::memcpy(z + 4 * x, &v, 4);
  }
}

// Runs once after all rows are placed. One channel is grey with full alpha, two are grey and
// alpha, three lack only alpha, and four or more need nothing.
static void iris_complete_channels(ImBuf *ibuf, int channels, int bpc)
{
  const size_t n = size_t(ibuf->width) * size_t(ibuf->height);
  if (bpc == 2) {
    for (size_t i = 0; i < n; i++) {
      float *f = ibuf->float_pixels + 4 * i;
      if (channels <= 2) {
        // In a two-channel file the alpha was placed in the green slot. It must be saved before
        // grey is copied over green: (g, a) becomes (g, g, g, a).
        const float alpha = channels == 2 ? f[1] : 1.0f;
        f[1] = f[2] = f[0];
        f[3] = alpha;
      } else if (channels == 3) {
        f[3] = 1.0f;
      }
    }
    return;
  }
  unsigned char *b = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (size_t i = 0; i < n; i++, b += 4) {
    if (channels <= 2) {
      const unsigned char alpha = channels == 2 ? b[1] : 255;
      b[1] = b[2] = b[0];
      b[3] = alpha;
    } else if (channels == 3) {
      b[3] = 255;
    }
  }
}

// Either table may be null: both are for verbatim files, and one can be when its allocation
// failed.
static void iris_free_tables(uint32_t *starts, uint32_t *lengths)
{
  if (starts) {
    MEM_free_block(starts);
  }
  if (lengths) {
    MEM_free_block(lengths);
  }
}

// Returns a new ImBuf, or null on data it refuses or when memory runs out. With IMBUF_TEST it
// returns after the header checks with the size and planes but no pixels, so neither the row
// tables nor the load size limit are looked at.
ImBuf *longimagedata(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < 2 || !imb_is_a_iris(data)) {
    return nullptr;
  }
  if (iris_u16(data) != IRIS_MAGIC) {
    std::fprintf(stderr, "longimagedata: bad magic number in image file\n");
    return nullptr;
  }
  if (size < IRIS_HEADER_LEN) {
    std::fprintf(stderr, "longimagedata: the %zu-byte file is shorter than its header\n", size);
    return nullptr;
  }
  // Byte 2 selects run-length storage when it is 1; any other value is read as verbatim rows.
  const bool rle = data[2] == 1;
  const int bpc = data[3];
  if (bpc != 1 && bpc != 2) {
    std::fprintf(stderr, "longimagedata: image must have 1 or 2 byte per pix chan\n");
    return nullptr;
  }
  const int width = int(iris_u16(data + 6));
  const int height = int(iris_u16(data + 8));
  const int channels = int(iris_u16(data + 10));
  if (width < 1 || width > IMB_LOAD_MAX_SIZE || height < 1 || height > IMB_LOAD_MAX_SIZE ||
      channels < 1) {
    std::fprintf(stderr, "longimagedata: a %dx%d picture of %d channels is not read\n", width,
                 height, channels);
    return nullptr;
  }
  const int planes_read = 8 * channels;
  if (flags & IMBUF_TEST) {
    ImBuf *ibuf =
        IMB_imbuf_create(width, height, (unsigned char)(planes_read > 255 ? 255 : planes_read), 0);
    if (ibuf) {
      ibuf->file_type = IMBUF_FTYPE_IRIS;
    }
    return ibuf;
  }
  if (!imb_load_size_allowed("Iris", uint64_t(width), uint64_t(height))) {
    return nullptr;
  }

  const size_t table_len = size_t(height) * size_t(channels);
  uint32_t *starts = nullptr, *lengths = nullptr;
  if (rle) {
    // Each row needs 8 table bytes, 4 for its start and 4 for its length, so 100 rows of 3
    // channels need 2400. Dividing the size instead of multiplying the count keeps a large count
    // from overflowing.
    if ((size - IRIS_HEADER_LEN) / 8 < table_len) {
      std::fprintf(stderr, "longimagedata: the %zu-byte file is shorter than its row tables\n",
                   size);
      return nullptr;
    }
    starts = static_cast<uint32_t *>(MEM_alloc_block(table_len * 4, "iris starttab"));
    lengths = static_cast<uint32_t *>(MEM_alloc_block(table_len * 4, "iris endtab"));
    if (!starts || !lengths) {
      iris_free_tables(starts, lengths);
      return nullptr;
    }
    for (size_t i = 0; i < table_len; i++) {
      starts[i] = iris_u32(data + IRIS_HEADER_LEN + 4 * i);
      // All the starts come first and all the lengths follow them, so the lengths begin table_len
      // entries later.
      lengths[i] = iris_u32(data + IRIS_HEADER_LEN + 4 * (table_len + i));
      // The start is compared first so that the subtraction cannot wrap below zero. Rows of
      // channels that will not be decoded are checked too, and one bad entry refuses the whole
      // file.
      if (starts[i] > size || lengths[i] > size - starts[i]) {
        std::fprintf(stderr, "longimagedata: row %zu lies outside the %zu-byte file\n", i, size);
        iris_free_tables(starts, lengths);
        return nullptr;
      }
    }
  } else if ((size - IRIS_HEADER_LEN) / (size_t(width) * size_t(bpc)) < table_len) {
    std::fprintf(stderr, "longimagedata: the %zu-byte file is shorter than its rows\n", size);
    return nullptr;
  }

  // An ImBuf has four floats a pixel, so two-byte files keep at most four channels. One-byte files
  // keep up to eight, the last four going to z; further channels are skipped.
  const int kept =
      bpc == 2 ? (channels < 4 ? channels : 4) : (channels < IRIS_MAX_CHANNELS_KEPT ? channels : 8);
  // A z buffer is asked for exactly when a one-byte file has more than four channels, which is
  // also when iris_place_row is given a z channel.
  unsigned int create = bpc == 2 ? (IMBUF_FLOAT_PIXELS | (flags & IMBUF_BYTE_PIXELS))
                                 : (IMBUF_BYTE_PIXELS | (planes_read > 32 ? IMBUF_INT_Z : 0));
  ImBuf *ibuf = IMB_imbuf_create(
      width, height, bpc == 2 ? 32 : (unsigned char)(planes_read > 32 ? 32 : planes_read), create);
  uint16_t *row =
      ibuf ? static_cast<uint16_t *>(MEM_alloc_block(size_t(width) * 2, "iris row")) : nullptr;
  if (!row) {
    iris_free_tables(starts, lengths);
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  // Needed for the OR in iris_place_row. It also leaves the upper bytes zero in a file of, say,
  // six channels, which carries only the two low z bytes.
  if (ibuf->z_int) {
    std::memset(ibuf->z_int, 0, size_t(width) * size_t(height) * sizeof(int));
  }

  for (int c = 0; c < kept; c++) {
    for (int y = 0; y < height; y++) {
      // The buffer is shared by all rows and a run-length row may end early, so without clearing
      // it the tail would show samples of the previous row.
      std::memset(row, 0, size_t(width) * 2);
      // Row 5 of channel 2 in a picture 100 rows high is entry 205. Row 0 goes to row 0 of the
      // ImBuf, with no vertical flip.
      const size_t entry = size_t(y) + size_t(c) * size_t(height);
      if (rle) {
        iris_expand_row(data + starts[entry], data + starts[entry] + lengths[entry], bpc, row,
                        width);
      } else {
        const unsigned char *p = data + IRIS_HEADER_LEN + entry * size_t(width) * size_t(bpc);
        for (int x = 0; x < width; x++) {
          row[x] = uint16_t(bpc == 1 ? p[x] : iris_u16(p + 2 * x));
        }
      }
      iris_place_row(ibuf, bpc, y, c, row);
    }
  }
  MEM_free_block(row);
  iris_free_tables(starts, lengths);
  iris_complete_channels(ibuf, channels, bpc);
  // Comes after iris_complete_channels so that the bytes are made from finished pixels, with grey
  // spread and alpha set.
  if (bpc == 2 && (flags & IMBUF_BYTE_PIXELS)) {
    IMB_float_to_byte_rect(ibuf);
  }
  ibuf->colour_profile = 2;
  ibuf->file_type = IMBUF_FTYPE_IRIS;
  return ibuf;
}

/* SGI run-length coding of n samples: literals up to the next three equal samples, then the run
 * there, each in packets of at most 126; a zero byte ends the row. Returns the coded length. */
size_t iris_compressrow(const unsigned char *in, unsigned char *out, size_t n)
{
  // For example 5 6 7 7 7 7 8 9 becomes 82 05 06, 04 07, 01 08, 01 09, 00: two literals, a run of
  // four, then the last two samples as runs of one.
  size_t i = 0, o = 0;
  while (i < n) {
    const size_t start = i;
    size_t look = i + 2;
    // look marks the last of the three samples compared, so on a match the run starts at look - 2.
    while (look < n && (in[look - 2] != in[look - 1] || in[look - 1] != in[look])) {
      look++;
    }
    /* Without three equal samples ahead, the last two (or the one left) start the run. */
    i = look - 2;
    for (size_t count = i - start, at = start; count;) {
      // 300 samples are split into packets of 126, 126 and 48. The count has to stay below 128,
      // because the top bit marks literals.
      const size_t todo = count > 126 ? 126 : count;
      out[o++] = (unsigned char)(0x80 | todo);
      std::memcpy(out + o, in + at, todo);
      o += todo;
      at += todo;
      count -= todo;
    }
    const size_t run_start = i;
    const unsigned char v = in[i++];
    while (i < n && in[i] == v) {
      i++;
    }
    for (size_t count = i - run_start; count;) {
      const size_t todo = count > 126 ? 126 : count;
      out[o++] = (unsigned char)todo;
      out[o++] = v;
      count -= todo;
    }
  }
  // A count of zero is what makes iris_expand_row stop, so no packet above may be written with
  // one. An empty row is this byte alone.
  out[o++] = 0;
  return o;
}

static void iris_put_u16(unsigned char *p, unsigned v)
{
  p[0] = (unsigned char)(v >> 8);
  p[1] = (unsigned char)(v & 0xFF);
}

static void iris_put_u32(unsigned char *p, uint32_t v)
{
  p[0] = (unsigned char)(v >> 24);
  p[1] = (unsigned char)(v >> 16);
  p[2] = (unsigned char)(v >> 8);
  p[3] = (unsigned char)v;
}

// Returns 1 when the whole file was written and closed, otherwise 0. A channel count of 1 writes
// luminance, channels 0 to 3 copy the pixel bytes, and higher ones take z, or zeros when zbuf is
// null.
int output_iris(const char *path, const unsigned int *pixels, int width, int height, int channels,
                const int *zbuf)
{
  FILE *file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "output_iris: %s: %s\n", imb_save_target_name(path), std::strerror(errno));
    return 0;
  }
  const size_t table_len = size_t(height) * size_t(channels);
  unsigned char *header =
      static_cast<unsigned char *>(MEM_alloc_block_zeroed(IRIS_HEADER_LEN, "iris image"));
  unsigned char *starts =
      static_cast<unsigned char *>(MEM_alloc_block(table_len * 4 + 1, "iris starttab"));
  unsigned char *lengths =
      static_cast<unsigned char *>(MEM_alloc_block(table_len * 4 + 1, "iris lengthtab"));
  // Room for the worst row: a header byte per 126 literals, two extra bytes for the last two
  // samples, and the ending zero. A row of 100 different samples codes to 104 bytes, and 115 are
  // allocated.
  const size_t rle_len = size_t(1.05 * width + 10);
  unsigned char *rlebuf = static_cast<unsigned char *>(MEM_alloc_block(rle_len, "iris rlebuf"));
  unsigned char *lumbuf =
      static_cast<unsigned char *>(MEM_alloc_block(size_t(width) * 4, "iris lumbuf"));
  // ok carries any failure to the end. Each later step tests it first, so a null buffer is never
  // touched and the cleanup below is always reached.
  bool ok = header && starts && lengths && rlebuf && lumbuf;
  if (ok) {
    iris_put_u16(header, IRIS_MAGIC);
    header[2] = 1;
    header[3] = 1;
    iris_put_u16(header + 4, channels == 1 ? 2 : 3);
    iris_put_u16(header + 6, unsigned(width));
    iris_put_u16(header + 8, unsigned(height));
    iris_put_u16(header + 10, unsigned(channels));
    iris_put_u32(header + 16, 255);
    std::memcpy(header + 24, "no name", 8);
    ok = std::fwrite(header, 1, IRIS_HEADER_LEN, file) == IRIS_HEADER_LEN;
  }
  // Row data starts after both tables, at 512 + 2400 = 2912 for 100 rows of 3 channels. The tables
  // are skipped for now because the compressed lengths are not known yet.
  uint32_t pos = uint32_t(IRIS_HEADER_LEN + 2 * table_len * 4);
  ok = ok && std::fseek(file, long(pos), SEEK_SET) == 0;
  for (int y = 0; ok && y < height; y++) {
    const unsigned char *rgba = reinterpret_cast<const unsigned char *>(pixels + size_t(y) * width);
    const unsigned char *z =
        zbuf ? reinterpret_cast<const unsigned char *>(zbuf + size_t(y) * width) : nullptr;
    for (int c = 0; ok && c < channels; c++) {
      for (int x = 0; x < width; x++) {
        const unsigned char *p = rgba + 4 * x;
        if (channels == 1) {
          // The weights add up to 256, so the shift by 8 keeps white at 255 and the result within
          // a byte.
          lumbuf[x] = (unsigned char)((p[0] * 79 + p[1] * 156 + p[2] * 21) >> 8);
        } else if (c < 4) {
          lumbuf[x] = p[c];
        } else {
          uint32_t v = 0;
          if (z) {
            std::memcpy(&v, z + 4 * x, 4);
          }
          lumbuf[x] = (unsigned char)(v >> (8 * (c - 4)));
        }
      }
      const size_t len = iris_compressrow(lumbuf, rlebuf, size_t(width));
      ok = std::fwrite(rlebuf, 1, len, file) == len;
      // Rows are stored with the channels of one line together, while the tables are ordered by
      // channel. The entry index links the two, so it must match the one in longimagedata.
      const size_t entry = size_t(y) + size_t(c) * size_t(height);
      iris_put_u32(starts + 4 * entry, pos);
      iris_put_u32(lengths + 4 * entry, uint32_t(len));
      pos += uint32_t(len);
    }
  }
  ok = ok && std::fseek(file, IRIS_HEADER_LEN, SEEK_SET) == 0;
  // The entries were stored big-endian as they were made, so both tables can be written as plain
  // bytes.
  ok = ok && std::fwrite(starts, 4, table_len, file) == table_len;
  ok = ok && std::fwrite(lengths, 4, table_len, file) == table_len;
  // Buffered data may reach the disk only on closing, so a failure here fails the save too.
  if (std::fclose(file) != 0) {
    ok = false;
  }
  for (void *block :
       {(void *)header, (void *)starts, (void *)lengths, (void *)rlebuf, (void *)lumbuf}) {
    if (block) {
      MEM_free_block(block);
    }
  }
  if (!ok) {
    std::fprintf(stderr, "output_iris: not enough space for image!!\n");
    return 0;
  }
  return 1;
}

int imb_saveiris(ImBuf *ibuf, const char *path, int flags)
{
  if (!ibuf || !path || !ibuf->byte_pixels) {
    std::fprintf(stderr, "imb_saveiris: %s: %s\n", path ? imb_save_target_name(path) : "(no path)",
                 path ? "the picture has no byte pixels" : "Iris is saved only to files");
    return 0;
  }
  // Planes round up to whole channels, so 24 gives 3 and 25 gives 4. A z buffer forces 8, because
  // its bytes belong in channels 4 to 7 whatever the colour depth is.
  int channels = (ibuf->planes + 7) / 8;
  const bool with_z = (flags & IMBUF_INT_Z) && ibuf->z_int;
  if (with_z) {
    channels = 8;
  }
  if (channels < 1 || channels > 8) {
    std::fprintf(stderr, "imb_saveiris: %s: %d planes cannot be written\n",
                 imb_save_target_name(path), ibuf->planes);
    return 0;
  }
  return output_iris(path, ibuf->byte_pixels, ibuf->width, ibuf->height, channels,
                     with_z ? ibuf->z_int : nullptr);
}
