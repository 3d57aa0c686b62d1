/* DirectDraw Surface textures: channel-masked pixels and the S3TC block formats (DXT1 to DXT5,
 * RXGB, ATI1, ATI2) with normal-map rebuilding. Only the full-size level of the first face is
 * read. Every read goes through a bounded stream: a read past the end reads nothing. */
#include "formats_intern.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

// Decodes a DDS texture held in memory into the byte pixels of a new ImBuf. imb_load_dds
// recognises the magic, parses the header through a DdsStream, refuses layouts it can't decode and
// checks that the file holds enough pixel data before it allocates anything. The same stream then
// goes to dds_read_linear for channel-masked pixels or to dds_read_blocks for 4 x 4 compressed
// blocks, so its position is state that the steps share and their order matters. Both readers
// write through a DdsImage, a view of the ImBuf's pixels that owns nothing. dds_header_dump prints
// a parsed header when its basic fields are invalid.
constexpr unsigned DDSD_CAPS = 0x1u;
constexpr unsigned DDSD_HEIGHT = 0x2u;
constexpr unsigned DDSD_WIDTH = 0x4u;
constexpr unsigned DDSD_PITCH = 0x8u;
constexpr unsigned DDSD_PIXELFORMAT = 0x1000u;
constexpr unsigned DDSD_MIPMAPCOUNT = 0x20000u;
constexpr unsigned DDSD_LINEARSIZE = 0x80000u;
constexpr unsigned DDSD_DEPTH = 0x800000u;

// Bits of the pixel format's own flags word, separate from the DDSD bits of the header. The loader
// decides on DDPF_FOURCC and DDPF_RGB and the block reader on DDPF_NORMAL; the others here are
// only printed by the dump.
constexpr unsigned DDPF_ALPHAPIXELS = 0x1u;
constexpr unsigned DDPF_ALPHA = 0x2u;
constexpr unsigned DDPF_FOURCC = 0x4u;
constexpr unsigned DDPF_PALETTEINDEXED4 = 0x8u;
constexpr unsigned DDPF_PALETTEINDEXED8 = 0x20u;
constexpr unsigned DDPF_RGB = 0x40u;
constexpr unsigned DDPF_PALETTEINDEXED1 = 0x800u;
constexpr unsigned DDPF_PALETTEINDEXED2 = 0x1000u;
constexpr unsigned DDPF_ALPHAPREMULT = 0x8000u;
constexpr unsigned DDPF_NORMAL = 0x80000000u;

// The first three are bits of caps1, the DDSCAPS2 ones of caps2. DDSCAPS2_CUBEMAP_ALL_FACES is the
// union of the six face bits 0x400 to 0x8000, so it has to be tested with an equality after
// masking: a plain AND would accept a single face.
constexpr unsigned DDSCAPS_COMPLEX = 0x8u;
constexpr unsigned DDSCAPS_TEXTURE = 0x1000u;
constexpr unsigned DDSCAPS_MIPMAP = 0x400000u;
constexpr unsigned DDSCAPS2_CUBEMAP = 0x200u;
constexpr unsigned DDSCAPS2_CUBEMAP_ALL_FACES = 0xFC00u;
constexpr unsigned DDSCAPS2_VOLUME = 0x200000u;

// Same value as IMB_LOAD_MAX_SIZE in formats_intern.h; the two should move together.
constexpr int DDS_MAX_SIZE = 32767;

// Packs the first character into the lowest byte, the order DdsStream::u32 uses, so a code read
// from the file compares directly with these values: "DXT1" becomes 0x31545844. The casts to
// unsigned char keep a character above 127 from sign-extending into the other bytes.
static constexpr uint32_t dds_fourcc(const char s[5])
{
  return uint32_t((unsigned char)s[0]) | uint32_t((unsigned char)s[1]) << 8 |
         uint32_t((unsigned char)s[2]) << 16 | uint32_t((unsigned char)s[3]) << 24;
}

#define FOURCC_DDS dds_fourcc("DDS ")
// Recognised only so that the header extension can be read and printed; it is absent from the
// loader's list of codes, so such files are refused.
#define FOURCC_DX10 dds_fourcc("DX10")
#define FOURCC_NVTT dds_fourcc("NVTT")
#define FOURCC_DXT1 dds_fourcc("DXT1")
#define FOURCC_DXT2 dds_fourcc("DXT2")
#define FOURCC_DXT3 dds_fourcc("DXT3")
#define FOURCC_DXT4 dds_fourcc("DXT4")
#define FOURCC_DXT5 dds_fourcc("DXT5")
#define FOURCC_RXGB dds_fourcc("RXGB")
#define FOURCC_ATI1 dds_fourcc("ATI1")
#define FOURCC_ATI2 dds_fourcc("ATI2")

/* The pixels follow the magic and the 124-byte header. */
#define DDS_DATA_START 128

namespace
{
// Cursor over the caller's bytes, which it neither copies nor frees. The invariant is pos <= size:
// read advances only by what is left and seek rejects a position past the end.
struct DdsStream {
  const unsigned char *data;
  size_t size;
  size_t pos;
  // Limits the message to one per stream, as a truncated header would otherwise print it for each
  // missing word.
  bool warned = false;

  // All or nothing: when fewer than n bytes are left, neither out nor pos changes and the result
  // is false.
  bool read(void *out, size_t n)
  {
    // Subtracting cannot wrap because pos <= size, whereas pos + n could overflow for a huge n.
    if (size - pos < n) {
      if (!warned) {
        std::fprintf(stderr, "DDS: trying to read beyond end of stream (corrupt file?)\n");
        warned = true;
      }
      return false;
    }
    std::memcpy(out, data + pos, n);
    pos += n;
    return true;
  }
  // Reads a little-endian word whatever the host's byte order. On a failed read v keeps its old
  // value, which is how the defaults set in dds_read_header survive a short stream.
  void u32(uint32_t &v)
  {
    unsigned char b[4];
    if (read(b, 4)) {
      v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
  }
  void seek(size_t at)
  {
    // Seeking exactly to size is allowed and leaves nothing to read; anything beyond leaves the
    // position where it was.
    if (at > size) {
      std::fprintf(stderr, "DDS: trying to seek beyond end of stream (corrupt file?)\n");
      return;
    }
    pos = at;
  }
};

struct DdsPixelFormat {
  uint32_t size, flags, fourcc, bitcount, rmask, gmask, bmask, amask;
};

// The parsed header. dds_read_header fills it word by word through pointer lists, so the file's
// order lives in those lists and not in this layout. pitch holds either a row pitch or a linear
// size, depending on the DDSD_PITCH and DDSD_LINEARSIZE flags. The last five fields stay 0 unless
// the file has a complete DX10 extension.
struct DdsHeader {
  uint32_t fourcc, size, flags, height, width, pitch, depth, mipmapcount;
  uint32_t reserved[11];
  DdsPixelFormat pf;
  uint32_t caps1, caps2, caps3, caps4, notused;
  uint32_t dxgi_format, resource_dimension, misc_flag, array_size, dx10_reserved;
};

struct Colour {
  unsigned char r, g, b, a;
};

/* Texels go straight into the ImBuf's byte pixels: the file's top row is the ImBuf's last. */
static_assert(sizeof(Colour) == 4, "block rows are copied as RGBA bytes");

// Addresses the ImBuf's pixels by the file's coordinates, with y = 0 at the top. rect must have
// room for width x height x 4 bytes.
struct DdsImage {
  int width, height;
  unsigned char *rect;
  bool alpha; /* without alpha every texel is opaque */

  // With a height of 4, y = 0 gives row 3 of the buffer and y = 3 gives row 0. The casts to size_t
  // come before the products, since 32767 x 32767 x 4 does not fit in an int.
  unsigned char *row(int y) const { return rect + size_t(height - 1 - y) * size_t(width) * 4; }
  // Writes one texel, applying the alpha rule. dds_read_blocks copies whole block rows through
  // row() instead, so it has to apply the same rule and clip at the edges itself.
  void put(int x, int y, Colour c)
  {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      std::fprintf(stderr, "DDS: pixel beyond dimensions of image\n");
      return;
    }
    unsigned char *p = row(y) + size_t(x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = alpha ? c.a : 255;
  }
};

} // namespace

// Reads 8 + 11 + 13 words, 128 bytes with the magic, which leaves the stream at DDS_DATA_START
// unless a DX10 extension follows. The values set first are defaults for words the stream can't
// supply; a file of at least 128 bytes overwrites them all.
static DdsHeader dds_read_header(DdsStream &s)
{
  DdsHeader h = {};
  h.fourcc = FOURCC_DDS;
  h.size = 124;
  h.flags = DDSD_CAPS | DDSD_PIXELFORMAT;
  h.reserved[9] = FOURCC_NVTT;
  h.pf.size = 32;
  h.caps1 = DDSCAPS_TEXTURE;
  // The order is the file's: height comes before width.
  uint32_t *words[] = {&h.fourcc, &h.size,  &h.flags, &h.height,
                       &h.width,  &h.pitch, &h.depth, &h.mipmapcount};
  for (uint32_t *w : words) {
    s.u32(*w);
  }
  for (uint32_t &w : h.reserved) {
    s.u32(w);
  }
  uint32_t *pf[] = {&h.pf.size,  &h.pf.flags, &h.pf.fourcc, &h.pf.bitcount, &h.pf.rmask,
                    &h.pf.gmask, &h.pf.bmask, &h.pf.amask,  &h.caps1,       &h.caps2,
                    &h.caps3,    &h.caps4,    &h.notused};
  for (uint32_t *w : pf) {
    s.u32(*w);
  }
  /* DX10 files are refused as not supported; an extension cut short must not add a message. */
  if (h.pf.fourcc == FOURCC_DX10 && s.size - s.pos >= 20) {
    uint32_t *dx10[] = {&h.dxgi_format, &h.resource_dimension, &h.misc_flag, &h.array_size,
                        &h.dx10_reserved};
    for (uint32_t *w : dx10) {
      s.u32(*w);
    }
  }
  // ATI2 stores just two channels, so its files are treated as normal maps whatever their flags
  // say, and dds_read_blocks rebuilds the third. The dump therefore shows DDPF_NORMAL for ATI2
  // even when the file did not set it.
  if (h.pf.fourcc == FOURCC_ATI2) {
    h.pf.flags |= DDPF_NORMAL;
  }
  return h;
}

// Compares 8 bytes, so the caller must have at least that many. Including the header size, 124 as
// a little-endian word, makes a match on ordinary text starting with "DDS " unlikely.
int imb_is_a_dds(const unsigned char *header)
{
  static const unsigned char magic[8] = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
  return header && std::memcmp(header, magic, 8) == 0;
}

// The table starts at format 1, so format 28 is names[27], R8G8B8A8_UNORM. Entries must stay in
// numeric order without gaps; 0 and values above 88 give "UNKNOWN".
static const char *dds_dxgi_name(uint32_t format)
{
  static const char *const names[] = {"R32G32B32A32_TYPELESS",
                                      "R32G32B32A32_FLOAT",
                                      "R32G32B32A32_UINT",
                                      "R32G32B32A32_SINT",
                                      "R32G32B32_TYPELESS",
                                      "R32G32B32_FLOAT",
                                      "R32G32B32_UINT",
                                      "R32G32B32_SINT",
                                      "R16G16B16A16_TYPELESS",
                                      "R16G16B16A16_FLOAT",
                                      "R16G16B16A16_UNORM",
                                      "R16G16B16A16_UINT",
                                      "R16G16B16A16_SNORM",
                                      "R16G16B16A16_SINT",
                                      "R32G32_TYPELESS",
                                      "R32G32_FLOAT",
                                      "R32G32_UINT",
                                      "R32G32_SINT",
                                      "R32G8X24_TYPELESS",
                                      "D32_FLOAT_S8X24_UINT",
                                      "R32_FLOAT_X8X24_TYPELESS",
                                      "X32_TYPELESS_G8X24_UINT",
                                      "R10G10B10A2_TYPELESS",
                                      "R10G10B10A2_UNORM",
                                      "R10G10B10A2_UINT",
                                      "R11G11B10_FLOAT",
                                      "R8G8B8A8_TYPELESS",
                                      "R8G8B8A8_UNORM",
                                      "R8G8B8A8_UNORM_SRGB",
                                      "R8G8B8A8_UINT",
                                      "R8G8B8A8_SNORM",
                                      "R8G8B8A8_SINT",
                                      "R16G16_TYPELESS",
                                      "R16G16_FLOAT",
                                      "R16G16_UNORM",
                                      "R16G16_UINT",
                                      "R16G16_SNORM",
                                      "R16G16_SINT",
                                      "R32_TYPELESS",
                                      "D32_FLOAT",
                                      "R32_FLOAT",
                                      "R32_UINT",
                                      "R32_SINT",
                                      "R24G8_TYPELESS",
                                      "D24_UNORM_S8_UINT",
                                      "R24_UNORM_X8_TYPELESS",
                                      "X24_TYPELESS_G8_UINT",
                                      "R8G8_TYPELESS",
                                      "R8G8_UNORM",
                                      "R8G8_UINT",
                                      "R8G8_SNORM",
                                      "R8G8_SINT",
                                      "R16_TYPELESS",
                                      "R16_FLOAT",
                                      "D16_UNORM",
                                      "R16_UNORM",
                                      "R16_UINT",
                                      "R16_SNORM",
                                      "R16_SINT",
                                      "R8_TYPELESS",
                                      "R8_UNORM",
                                      "R8_UINT",
                                      "R8_SNORM",
                                      "R8_SINT",
                                      "A8_UNORM",
                                      "R1_UNORM",
                                      "R9G9B9E5_SHAREDEXP",
                                      "R8G8_B8G8_UNORM",
                                      "G8R8_G8B8_UNORM",
                                      "BC1_TYPELESS",
                                      "BC1_UNORM",
                                      "BC1_UNORM_SRGB",
                                      "BC2_TYPELESS",
                                      "BC2_UNORM",
                                      "BC2_UNORM_SRGB",
                                      "BC3_TYPELESS",
                                      "BC3_UNORM",
                                      "BC3_UNORM_SRGB",
                                      "BC4_TYPELESS",
                                      "BC4_UNORM",
                                      "BC4_SNORM",
                                      "BC5_TYPELESS",
                                      "BC5_UNORM",
                                      "BC5_SNORM",
                                      "B5G6R5_UNORM",
                                      "B5G5R5A1_UNORM",
                                      "B8G8R8A8_UNORM",
                                      "B8G8R8X8_UNORM"};
  static_assert(sizeof(names) / sizeof(names[0]) == 88);
  return format >= 1 && format <= 88 ? names[format - 1] : "UNKNOWN";
}

// Prints names[i] for each bit of word that is set. The arrays run in parallel, and n must not
// exceed the length of either; the names bring their own tabs and newlines.
static void dds_flag_lines(uint32_t word, const uint32_t *bits, const char *const *names, int n)
{
  for (int i = 0; i < n; i++) {
    if (word & bits[i]) {
      std::printf("%s", names[i]);
    }
  }
}

// Takes a void pointer because DdsHeader is local to this source file and can't be named in the
// shared header. The argument must point to a DdsHeader, not to the raw bytes of a file.
void dds_header_dump(const void *header_record)
{
  const DdsHeader &h = *static_cast<const DdsHeader *>(header_record);
  std::printf("Flags: 0x%.8X\n", h.flags);
  const uint32_t hbits[] = {DDSD_CAPS,  DDSD_PIXELFORMAT, DDSD_WIDTH,      DDSD_HEIGHT,
                            DDSD_DEPTH, DDSD_PITCH,       DDSD_LINEARSIZE, DDSD_MIPMAPCOUNT};
  const char *const hnames[] = {"\tDDSD_CAPS\n",       "\tDDSD_PIXELFORMAT\n", "\tDDSD_WIDTH\n",
                                "\tDDSD_HEIGHT\n",     "\tDDSD_DEPTH\n",       "\tDDSD_PITCH\n",
                                "\tDDSD_LINEARSIZE\n", "\tDDSD_MIPMAPCOUNT\n"};
  dds_flag_lines(h.flags, hbits, hnames, 8);
  std::printf("Height: %d\n", int(h.height));
  std::printf("Width: %d\n", int(h.width));
  std::printf("Depth: %d\n", int(h.depth));
  if (h.flags & DDSD_PITCH) {
    std::printf("Pitch: %d\n", int(h.pitch));
  } else if (h.flags & DDSD_LINEARSIZE) {
    std::printf("Linear size: %d\n", int(h.pitch));
  }
  std::printf("Mipmap count: %d\n", int(h.mipmapcount));
  std::printf("Pixel Format:\n");
  std::printf("\tFlags: 0x%.8X\n", h.pf.flags);
  const uint32_t pbits[] = {DDPF_RGB,
                            DDPF_FOURCC,
                            DDPF_ALPHAPIXELS,
                            DDPF_ALPHA,
                            DDPF_PALETTEINDEXED1,
                            DDPF_PALETTEINDEXED2,
                            DDPF_PALETTEINDEXED4,
                            DDPF_PALETTEINDEXED8,
                            DDPF_ALPHAPREMULT,
                            DDPF_NORMAL};
  const char *const pnames[] = {"\t\tDDPF_RGB\n",
                                "\t\tDDPF_FOURCC\n",
                                "\t\tDDPF_ALPHAPIXELS\n",
                                "\t\tDDPF_ALPHA\n",
                                "\t\tDDPF_PALETTEINDEXED1\n",
                                "\t\tDDPF_PALETTEINDEXED2\n",
                                "\t\tDDPF_PALETTEINDEXED4\n",
                                "\t\tDDPF_PALETTEINDEXED8\n",
                                "\t\tDDPF_ALPHAPREMULT\n",
                                "\t\tDDPF_NORMAL\n"};
  dds_flag_lines(h.pf.flags, pbits, pnames, 10);
  // Undoes dds_fourcc: i = 0 takes the lowest byte, which is the first character.
  const auto chars = [](uint32_t v, int i) { return char((v >> (8 * i)) & 0xFF); };
  std::printf("\tFourCC: '%c%c%c%c'\n", chars(h.pf.fourcc, 0), chars(h.pf.fourcc, 1),
              chars(h.pf.fourcc, 2), chars(h.pf.fourcc, 3));
  // With a FourCC the bit count has no meaning as a pixel size, so a nonzero value is shown as
  // four characters instead.
  if ((h.pf.flags & DDPF_FOURCC) && h.pf.bitcount != 0) {
    std::printf("\tSwizzle: '%c%c%c%c'\n", chars(h.pf.bitcount, 0), chars(h.pf.bitcount, 1),
                chars(h.pf.bitcount, 2), chars(h.pf.bitcount, 3));
  } else {
    std::printf("\tBit count: %d\n", int(h.pf.bitcount));
  }
  std::printf("\tRed mask: 0x%.8X\n", h.pf.rmask);
  std::printf("\tGreen mask: 0x%.8X\n", h.pf.gmask);
  std::printf("\tBlue mask: 0x%.8X\n", h.pf.bmask);
  std::printf("\tAlpha mask: 0x%.8X\n", h.pf.amask);
  std::printf("Caps:\n");
  std::printf("\tCaps 1: 0x%.8X\n", h.caps1);
  const uint32_t c1bits[] = {DDSCAPS_COMPLEX, DDSCAPS_TEXTURE, DDSCAPS_MIPMAP};
  const char *const c1names[] = {"\t\tDDSCAPS_COMPLEX\n", "\t\tDDSCAPS_TEXTURE\n",
                                 "\t\tDDSCAPS_MIPMAP\n"};
  dds_flag_lines(h.caps1, c1bits, c1names, 3);
  std::printf("\tCaps 2: 0x%.8X\n", h.caps2);
  if (h.caps2 & DDSCAPS2_VOLUME) {
    std::printf("\t\tDDSCAPS2_VOLUME\n");
  } else if (h.caps2 & DDSCAPS2_CUBEMAP) {
    std::printf("\t\tDDSCAPS2_CUBEMAP\n");
    if ((h.caps2 & DDSCAPS2_CUBEMAP_ALL_FACES) == DDSCAPS2_CUBEMAP_ALL_FACES) {
      std::printf("\t\tDDSCAPS2_CUBEMAP_ALL_FACES\n");
    } else {
      // One bit per cube face, in the order of the names below; together they make 0xFC00.
      const uint32_t fbits[] = {0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
      const char *const fnames[] = {
          "\t\tDDSCAPS2_CUBEMAP_POSITIVEX\n", "\t\tDDSCAPS2_CUBEMAP_NEGATIVEX\n",
          "\t\tDDSCAPS2_CUBEMAP_POSITIVEY\n", "\t\tDDSCAPS2_CUBEMAP_NEGATIVEY\n",
          "\t\tDDSCAPS2_CUBEMAP_POSITIVEZ\n", "\t\tDDSCAPS2_CUBEMAP_NEGATIVEZ\n"};
      dds_flag_lines(h.caps2, fbits, fnames, 6);
    }
  }
  std::printf("\tCaps 3: 0x%.8X\n", h.caps3);
  std::printf("\tCaps 4: 0x%.8X\n", h.caps4);
  if (h.pf.fourcc == FOURCC_DX10) {
    static const char *const dims[] = {"UNKNOWN", "BUFFER", "TEXTURE1D", "TEXTURE2D", "TEXTURE3D"};
    std::printf("DX10 Header:\n");
    std::printf("\tDXGI Format: %u (%s)\n", h.dxgi_format, dds_dxgi_name(h.dxgi_format));
    // Values above 4 fall back to entry 0, which keeps the index inside the five names.
    std::printf("\tResource dimension: %u (%s)\n", h.resource_dimension,
                dims[h.resource_dimension <= 4 ? h.resource_dimension : 0]);
    std::printf("\tMisc flag: %u\n", h.misc_flag);
    std::printf("\tArray size: %u\n", h.array_size);
  }
  if (h.reserved[9] == FOURCC_NVTT) {
    std::printf("Version:\n");
    // The version is packed a byte per part: 0x00020108 prints as 2.1.8.
    std::printf("\tNVIDIA Texture Tools %d.%d.%d\n", int((h.reserved[10] >> 16) & 0xFF),
                int((h.reserved[10] >> 8) & 0xFF), int(h.reserved[10] & 0xFF));
  }
}

// Position of the lowest set bit: 0xF800 gives 11. The test of m itself ends the loop for an empty
// mask, which gives 0.
static int dds_mask_shift(uint32_t m)
{
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    s++;
  }
  return s;
}

// Length of the lowest unbroken run of ones: 0xF800 gives 5 and an empty mask gives 0. Ones above
// a gap are not counted.
static int dds_mask_size(uint32_t m)
{
  m >>= dds_mask_shift(m);
  int n = 0;
  while (m & 1) {
    m >>= 1;
    n++;
  }
  return n;
}

// Rescales an s-bit value to t bits. Narrowing drops the low bits; widening repeats the bit
// pattern, so that full scale stays full scale. For 5 bits to 8, 31 becomes 248 | 7 = 255; for 3
// bits to 8, 5 (101) becomes 10110110 = 182.
static uint32_t dds_convert(uint32_t v, int s, int t)
{
  // A channel without a mask has no bits and reads as 0. This also ends the recursion, which would
  // not make progress with s = 0.
  if (s == 0) {
    return 0;
  }
  if (s >= t) {
    return v >> (s - t);
  }
  return (v << (t - s)) | dds_convert(v, s, t - s);
}

// Reads packed pixels row by row from the top, with no padding between rows; the header's pitch is
// not used. A short read ends the decoding and leaves the remaining texels as imb_load_dds filled
// them.
static void dds_read_linear(DdsStream &s, const DdsHeader &h, DdsImage &img)
{
  // imb_load_dds admits 1 to 32 bits, so this is 1 to 4 bytes and fits the buffer b below. 15-bit
  // pixels take 2 bytes.
  const uint32_t bytes = (h.pf.bitcount + 7) / 8;
  const uint32_t masks[4] = {h.pf.rmask, h.pf.gmask, h.pf.bmask, h.pf.amask};
  int shift[4], size[4];
  for (int c = 0; c < 4; c++) {
    shift[c] = dds_mask_shift(masks[c]);
    size[c] = dds_mask_size(masks[c]);
  }
  for (int y = 0; y < img.height; y++) {
    for (int x = 0; x < img.width; x++) {
      unsigned char b[4] = {0, 0, 0, 0};
      if (!s.read(b, bytes)) {
        return;
      }
      const uint32_t p =
          uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      uint32_t ch[4];
      for (int c = 0; c < 4; c++) {
        // The final mask matters for a channel mask with gaps: its upper bits were not counted in
        // size and could push the result past 8 bits.
        ch[c] = dds_convert((p & masks[c]) >> shift[c], size[c], 8) & 0xFF;
      }
      img.put(x, y,
              Colour{(unsigned char)ch[0], (unsigned char)ch[1], (unsigned char)ch[2],
                     (unsigned char)ch[3]});
    }
  }
}

// Expands 5-6-5 bits to bytes by repeating each channel's top bits at the bottom, so 31 and 63
// both become 255 and 0 stays 0.
static Colour dds_565(unsigned v)
{
  const unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return {(unsigned char)((r << 3) | (r >> 2)), (unsigned char)((g << 2) | (g >> 4)),
          (unsigned char)((b << 3) | (b >> 2)), 255};
}

/* The 16 texels of a colour block. */
static void dds_colour_block(const unsigned char *b, Colour out[16])
{
  const unsigned c0 = unsigned(b[0] | b[1] << 8), c1 = unsigned(b[2] | b[3] << 8);
  Colour pal[4];
  pal[0] = dds_565(c0);
  pal[1] = dds_565(c1);
  // The order of the two stored colours selects the palette. With c0 > c1 there are two blends at
  // thirds: reds of 255 and 0 give 170 and 85. Otherwise there is one midpoint, and the fourth
  // entry is black with alpha 0.
  if (c0 > c1) {
    pal[2] = {(unsigned char)((2 * pal[0].r + pal[1].r) / 3),
              (unsigned char)((2 * pal[0].g + pal[1].g) / 3),
              (unsigned char)((2 * pal[0].b + pal[1].b) / 3), 255};
    pal[3] = {(unsigned char)((pal[0].r + 2 * pal[1].r) / 3),
              (unsigned char)((pal[0].g + 2 * pal[1].g) / 3),
              (unsigned char)((pal[0].b + 2 * pal[1].b) / 3), 255};
  } else {
    pal[2] = {(unsigned char)((pal[0].r + pal[1].r) / 2),
              (unsigned char)((pal[0].g + pal[1].g) / 2),
              (unsigned char)((pal[0].b + pal[1].b) / 2), 255};
    pal[3] = {0, 0, 0, 0};
  }
  const uint32_t indices =
      uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
  // Two bits per texel, lowest first: texel 0 uses bits 0 and 1, texel 15 bits 30 and 31. Texels
  // run left to right, then down.
  for (int i = 0; i < 16; i++) {
    out[i] = pal[(indices >> (2 * i)) & 3];
  }
}

// Each byte holds two texels, the low half first. Multiplying by 17 spreads 0 to 15 exactly over 0
// to 255.
static void dds_explicit_alpha(const unsigned char *b, unsigned char out[16])
{
  for (int i = 0; i < 16; i++) {
    const unsigned v = (b[i / 2] >> (4 * (i % 2))) & 0xF;
    out[i] = (unsigned char)(v * 17);
  }
}

// Expands 8 bytes, two end values and sixteen 3-bit indices, to 16 values. It serves for alpha and
// equally for the single channels of ATI1 and ATI2.
static void dds_interpolated_alpha(const unsigned char *b, unsigned char out[16])
{
  const unsigned a0 = b[0], a1 = b[1];
  unsigned pal[8] = {a0, a1};
  // As with colours, the order of the ends selects the palette. 255 then 0 gives six blends from
  // 218 down to 36; 0 then 255 gives 51, 102, 153 and 204, with the last two entries fixed at 0
  // and 255.
  if (a0 > a1) {
    for (int i = 1; i <= 6; i++) {
      pal[1 + i] = ((7 - i) * a0 + i * a1) / 7;
    }
  } else {
    for (int i = 1; i <= 4; i++) {
      pal[1 + i] = ((5 - i) * a0 + i * a1) / 5;
    }
    pal[6] = 0;
    pal[7] = 255;
  }
  // The indices fill 48 bits and some straddle byte borders, so they are gathered into one word
  // before being cut into groups of 3.
  uint64_t bits = 0;
  for (int i = 0; i < 6; i++) {
    bits |= uint64_t(b[2 + i]) << (8 * i);
  }
  for (int i = 0; i < 16; i++) {
    out[i] = (unsigned char)pal[(bits >> (3 * i)) & 7];
  }
}

// Rebuilds the third component of a unit normal from two. Bytes map from 0..255 to -1..1, and z is
// the positive root of 1 - x² - y².
static Colour dds_normal(unsigned char x, unsigned char y)
{
  const float fx = float(x) / 255.0f * 2.0f - 1.0f;
  const float fy = float(y) / 255.0f * 2.0f - 1.0f;
  const float zz = 1.0f - fx * fx - fy * fy;
  // Rounding or lossy blocks can make x and y longer than a unit vector, and the root of a
  // negative number would be NaN. For x = 255, y = 128 the remainder is just below 0, so z becomes
  // 0 and is stored as 127.
  const float fz = zz > 0.0f ? std::sqrt(zz) : 0.0f;
  int z = int((fz + 1.0f) * 255.0f * 0.5f);
  z = z < 0 ? 0 : (z > 255 ? 255 : z);
  return {x, y, (unsigned char)z, 255};
}

// DXT1 has only a colour block and ATI1 only an interpolated one; the other accepted codes pair
// two 8-byte halves.
static size_t dds_block_bytes(uint32_t fourcc)
{
  return (fourcc == FOURCC_DXT1 || fourcc == FOURCC_ATI1) ? 8 : 16;
}

/* Bytes of the top level's pixels or blocks. */
static uint64_t dds_level_bytes(const DdsHeader &h)
{
  if (h.pf.flags & DDPF_RGB) {
    return uint64_t(h.width) * h.height * ((h.pf.bitcount + 7) / 8);
  }
  // Partial blocks count as whole ones: a 5 x 5 DXT1 picture has 2 x 2 blocks, 32 bytes. The
  // rounding and block size must match dds_read_blocks, as the loader's length check relies on
  // this figure.
  return uint64_t((h.width + 3) / 4) * ((h.height + 3) / 4) * dds_block_bytes(h.pf.fourcc);
}

// Decodes blocks left to right and top to bottom, each into 16 texels that are then copied row by
// row into the image.
static void dds_read_blocks(DdsStream &s, const DdsHeader &h, DdsImage &img)
{
  const uint32_t fourcc = h.pf.fourcc;
  const bool normal = (h.pf.flags & DDPF_NORMAL) != 0;
  const size_t block_bytes = dds_block_bytes(fourcc);
  const int bw = (img.width + 3) / 4, bh = (img.height + 3) / 4;
  for (int by = 0; by < bh; by++) {
    for (int bx = 0; bx < bw; bx++) {
      unsigned char b[16] = {0};
      if (!s.read(b, block_bytes)) {
        return;
      }
      Colour t[16];
      unsigned char alpha[16], second[16];
      if (fourcc == FOURCC_DXT1) {
        dds_colour_block(b, t);
      } else if (fourcc == FOURCC_DXT2 || fourcc == FOURCC_DXT3) {
        dds_explicit_alpha(b, alpha);
        dds_colour_block(b + 8, t);
        for (int i = 0; i < 16; i++) {
          t[i].a = alpha[i];
        }
      } else if (fourcc == FOURCC_DXT4 || fourcc == FOURCC_DXT5 || fourcc == FOURCC_RXGB) {
        dds_interpolated_alpha(b, alpha);
        dds_colour_block(b + 8, t);
        for (int i = 0; i < 16; i++) {
          t[i].a = alpha[i];
          if (fourcc == FOURCC_RXGB) {
            // RXGB keeps red in the alpha half, where it has finer steps than in 5 bits; the swap
            // brings it back to the red channel.
            std::swap(t[i].r, t[i].a);
          } else if (fourcc == FOURCC_DXT5 && normal) {
            // DXT5 normal maps carry x in alpha and y in green, so the block's red and blue are
            // discarded.
            t[i] = dds_normal(t[i].a, t[i].g);
          }
        }
      } else if (fourcc == FOURCC_ATI1) {
        dds_interpolated_alpha(b, alpha);
        for (int i = 0; i < 16; i++) {
          t[i] = {alpha[i], alpha[i], alpha[i], 255};
        }
      } else { /* ATI2 */
        dds_interpolated_alpha(b, alpha);
        dds_interpolated_alpha(b + 8, second);
        for (int i = 0; i < 16; i++) {
          t[i] = normal ? dds_normal(alpha[i], second[i]) : Colour{alpha[i], second[i], 0, 255};
        }
      }
      // Done here because the copy below bypasses DdsImage::put. It also turns the transparent
      // black entry of a DXT1 block into opaque black.
      if (!img.alpha) {
        for (int i = 0; i < 16; i++) {
          t[i].a = 255;
        }
      }
      /* Blocks reach past the right and bottom edges of sizes that are not multiples of 4. */
      const int columns = std::min(4, img.width - 4 * bx);
      // In a picture 5 wide and 5 high, the last block contributes one column and one row.
      for (int r = 0; r < 4 && 4 * by + r < img.height; r++) {
        std::memcpy(img.row(4 * by + r) + size_t(4 * bx) * 4, t + 4 * r, size_t(columns) * 4);
      }
    }
  }
}

ImBuf *imb_load_dds(const unsigned char *data, size_t size, int flags)
{
  // The length test has to come before the recogniser, which reads 8 bytes.
  if (!data || size < 8 || !imb_is_a_dds(data)) {
    return nullptr;
  }
  // IMBUF_TEST asks for the picture's properties only: the checks on the amount of pixel data are
  // skipped, and a truncated or invalid header is rejected without a message.
  const bool test = (flags & IMBUF_TEST) != 0;
  if (size < DDS_DATA_START) {
    if (!test) {
      imb_load_refuse("DDS: the file ends at byte %zu, inside its %d-byte header", size,
                      DDS_DATA_START);
    }
    return nullptr;
  }
  DdsStream s = {data, size, 0};
  const DdsHeader h = dds_read_header(s);
  if (h.fourcc != FOURCC_DDS || h.size != 124 || !(h.flags & DDSD_HEIGHT) ||
      !(h.flags & DDSD_WIDTH) || h.pf.size != 32) {
    if (!test) {
      imb_load_refuse("DDS: not valid; header follows");
      dds_header_dump(&h);
    }
    return nullptr;
  }
  const uint32_t fourcc = h.pf.fourcc;
  bool supported = false;
  if (h.pf.flags & DDPF_FOURCC) {
    for (uint32_t known : {FOURCC_DXT1, FOURCC_DXT2, FOURCC_DXT3, FOURCC_DXT4, FOURCC_DXT5,
                           FOURCC_RXGB, FOURCC_ATI1, FOURCC_ATI2}) {
      supported = supported || fourcc == known;
    }
  } else {
    supported = (h.pf.flags & DDPF_RGB) != 0;
  }
  // A cube map must declare all six faces.
  if ((h.caps2 & DDSCAPS2_CUBEMAP) &&
      (h.caps2 & DDSCAPS2_CUBEMAP_ALL_FACES) != DDSCAPS2_CUBEMAP_ALL_FACES) {
    supported = false;
  }
  if (h.caps2 & DDSCAPS2_VOLUME) {
    supported = false;
  }
  if (!supported) {
    imb_load_refuse("DDS: format not supported");
    return nullptr;
  }
  /* Masked pixels of 0 bits would read no data at all for any size the header claims; wider
   * than 32 bits they were decoded as a black picture. */
  if ((h.pf.flags & DDPF_RGB) && h.pf.bitcount > 32) {
    imb_load_refuse("DDS: bitcount too large");
    return nullptr;
  }
  if ((h.pf.flags & DDPF_RGB) && h.pf.bitcount == 0) {
    imb_load_refuse("DDS: a bitcount of 0 holds no pixels");
    return nullptr;
  }
  // Also refuses 0. Past this point width and height convert to int without loss, and the block
  // and byte counts can't overflow their 64-bit products.
  if (h.width < 1 || h.height < 1 || h.width > DDS_MAX_SIZE || h.height > DDS_MAX_SIZE) {
    imb_load_refuse("DDS: dimensions too large");
    return nullptr;
  }
  const bool rgb = (h.pf.flags & DDPF_RGB) != 0;
  // Masked pixels have alpha when an alpha mask is given, block formats unless they are DXT1. This
  // sets the ImBuf's depth, the fill for missing texels and whether decoded alpha is kept.
  const bool alpha = rgb ? h.pf.amask != 0 : fourcc != FOURCC_DXT1;
  if (!test) {
    /* A short file must not cost the picture it claims. */
    const uint64_t present = size > DDS_DATA_START ? size - DDS_DATA_START : 0;
    // Runs before the ImBuf is created, so a tiny file that claims a huge size is refused without
    // allocating its pixels.
    const uint64_t needed = dds_level_bytes(h);
    if (present < needed) {
      imb_load_refuse("DDS: the %u x %u picture needs %llu bytes of pixel data, the file holds "
                      "%llu",
                      h.width, h.height, (unsigned long long)needed,
                      (unsigned long long)present);
      return nullptr;
    }
    if (!imb_load_size_allowed("DDS", h.width, h.height)) {
      return nullptr;
    }
  }
  ImBuf *ibuf = IMB_imbuf_create(int(h.width), int(h.height), alpha ? 32 : 24, 0);
  if (!ibuf) {
    return nullptr;
  }
  ibuf->file_type = IMBUF_FTYPE_DDS;
  ibuf->colour_profile = 2;
  // A test load returns here, before any pixels are allocated.
  if (test || !imb_addrectImBuf(ibuf)) {
    return ibuf;
  }
  DdsImage img = {int(h.width), int(h.height),
                  reinterpret_cast<unsigned char *>(ibuf->byte_pixels), alpha};
  /* Texels a cut read leaves out are black: transparent, or opaque without alpha. */
  const unsigned char blank[4] = {0, 0, 0, (unsigned char)(alpha ? 0 : 255)};
  const size_t texels = size_t(img.width) * size_t(img.height);
  for (size_t i = 0; i < texels; i++) {
    std::memcpy(img.rect + 4 * i, blank, 4);
  }
  // Pixel data starts at a fixed offset, so the readers do not depend on where the header parsing
  // stopped.
  s.seek(DDS_DATA_START);
  if (rgb) {
    dds_read_linear(s, h, img);
  } else {
    dds_read_blocks(s, h, img);
  }
  return ibuf;
}
