/* OpenEXR images: single-layer RGBA (with an optional Z) read from memory and written as float
 * or half files; multilayer files are recognised by their marker attribute and read through the
 * multilayer handles.
 *
 * Rows: the file's first row is the ImBuf's top row. Data windows need not start at (0, 0): slice
 * bases are offset by the window's corner, so pixel (min.x, min.y) lands at the top left. */
#include "formats_intern.h"
#include "openexr_intern.h"

#include "IMB_convert.h"
#include "IMB_exr.h"
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <ImfTestFile.h>
#include <ImfVersion.h>
#include <ImfThreading.h>
#include <half.h>

#include <Iex.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

// Loading goes from the magic number through a walk of the raw header to the library's reader, and
// only then to pixel memory, so a damaged or oversized file is refused early. The loader then
// either hands the open file to the multilayer code or points slices at the ImBuf's float rows,
// flipped by a negative row stride. Saving picks the half or the float path from the file type and
// the buffers present. Both paths build the same header and turn library exceptions into a message
// and a 0.
constexpr int IMB_EXR_HALF = 0x100;
#define IMB_EXR_MULTILAYER_ATTRIBUTE "QuorvixMultiChannel"

bool Mem_IStream::read(char c[], int n)
{
  // The position is compared first because seekg accepts any offset: with pos_ beyond size_ the
  // subtraction would wrap to a huge remainder and let the copy through.
  if (n < 0 || pos_ > size_ || uint64_t(n) > size_ - pos_) {
    throw Iex::InputExc("Unexpected end of file.");
  }
  std::memcpy(c, data_ + pos_, size_t(n));
  pos_ += uint64_t(n);
  // False tells the library that this read took the last byte; it is not an error, which is
  // signalled by the throw.
  return pos_ < size_;
}

// Code 2 has no case of its own, since the default already answers ZIP.
Imf::Compression openexr_header_compression(int codec)
{
  switch (codec) {
  case 0:
    return Imf::NO_COMPRESSION;
  case 1:
    return Imf::PXR24_COMPRESSION;
  case 3:
    return Imf::PIZ_COMPRESSION;
  case 4:
    return Imf::RLE_COMPRESSION;
  default:
    return Imf::ZIP_COMPRESSION;
  }
}

// Header::insert throws on an empty name and on a name already held with another type, so a key
// such as "channels" makes the save fail; call this inside a try. Of two entries with the same key
// the later value stays.
void openexr_header_metadata(Imf::Header *header, const ImBuf *ibuf)
{
  for (const ImMetaData *m = ibuf->meta_list; m; m = m->next) {
    header->insert(m->key, Imf::StringAttribute(m->value));
  }
}

void openexr_data_window(const Imf::Header &header, int *xmin, int *ymin, int *width,
                         int *height)
{
  // Both corners of the window belong to it, hence the + 1: columns 0 to 1919 are 1920 pixels.
  const Imath::Box2i &dw = header.dataWindow();
  *xmin = dw.min.x;
  *ymin = dw.min.y;
  *width = dw.max.x - dw.min.x + 1;
  *height = dw.max.y - dw.min.y + 1;
}

// Reads four bytes, so the caller must have checked that many are there.
int imb_is_a_openexr(const unsigned char *header)
{
  return header && Imf::isImfMagic(reinterpret_cast<const char *>(header));
}

/* The slice base for a window at (xmin, ymin) whose first file row is the top row of rect: the
 * address OpenEXR computes for (x, y) is base + x * xstride + y * ystride. Taken as integers,
 * since the base itself may lie outside the array. */
static char *imb_exr_top_down_base(float *rect, int xmin, int ymin, int width, int height,
                                   int floats_per_pixel)
{
  // Example with 4 x 3 pixels of 4 floats and a window at (0, 10): a row is 64 bytes and top is
  // rect + 128. The base becomes top + 640, and with the row stride of -64 file row 10 lands on
  // top and row 12 on rect itself.
  const intptr_t pixel = intptr_t(floats_per_pixel) * intptr_t(sizeof(float));
  const intptr_t row = pixel * width;
  const intptr_t top = intptr_t(reinterpret_cast<uintptr_t>(rect)) + row * (height - 1);
  return reinterpret_cast<char *>(top - pixel * xmin + row * ymin);
}

/* The channel serving as "R", "G", "B" or "A": the first non-empty name (in the header's order)
 * whose last character is the letter, ignoring case; the letter itself without one. */
static std::string imb_exr_rgba_channel_name(const Imf::Header &header, char letter)
{
  // The match by last letter lets "Diffuse.R" or a lower-case "r" serve as red. When nothing
  // matches, the letter names a channel the file lacks, and the library then writes the slice's
  // fill value.
  const char want = char(std::toupper((unsigned char)letter));
  for (Imf::ChannelList::ConstIterator i = header.channels().begin();
       i != header.channels().end(); ++i) {
    const char *name = i.name();
    const size_t len = std::strlen(name);
    if (len && std::toupper((unsigned char)name[len - 1]) == want) {
      return name;
    }
  }
  return std::string(1, letter);
}

// Only the attribute's presence and string type count; its text is not looked at.
static bool imb_exr_is_multilayer(const Imf::Header &header)
{
  return header.findTypedAttribute<Imf::StringAttribute>(IMB_EXR_MULTILAYER_ATTRIBUTE) != nullptr;
}

/* The version field's flags. */
#define EXR_LONG_NAMES 0x400
#define EXR_MULTI_PART 0x1000

const char *openexr_header_fault(const unsigned char *data, size_t size, char *why,
                                 size_t why_len)
{
  if (size < 8) {
    std::snprintf(why, why_len, "file ends inside its version field");
    return why;
  }
  // The version field is little-endian and follows the four magic bytes, so the attribute list
  // starts at byte 8.
  const uint32_t version = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                           uint32_t(data[7]) << 24;
  const size_t name_max = (version & EXR_LONG_NAMES) ? 255 : 31;
  const bool multi_part = (version & EXR_MULTI_PART) != 0;
  size_t at = 8;
  /* A null-terminated text of at most name_max characters starting at at, or null. */
  auto text = [&](size_t *len) -> const char * {
    // One byte more than name_max is searched, to leave room for the terminator. The search also
    // stops at the end of the data, which needs at to be no larger than size; each step below
    // keeps that true.
    const size_t room = size - at < name_max + 1 ? size - at : name_max + 1;
    const void *end = std::memchr(data + at, '\0', room);
    if (!end) {
      return nullptr;
    }
    *len = size_t(static_cast<const unsigned char *>(end) - (data + at));
    return reinterpret_cast<const char *>(data + at);
  };
  for (int part = 0;; part++) {
    if (at >= size) {
      std::snprintf(why, why_len, "header ends at byte %zu without its end mark", at);
      return why;
    }
    // An empty name where a header should start ends the list of parts. In a single-part file it
    // is just a header without attributes, but a multi-part file needs at least one part before
    // it.
    if (data[at] == '\0') {
      if (part > 0 || !multi_part) {
        return nullptr; /* the end of the header, or of the list of part headers */
      }
      std::snprintf(why, why_len, "multi-part file without a part header");
      return why;
    }
    for (;;) {
      size_t len;
      const char *name = text(&len);
      if (!name) {
        std::snprintf(why, why_len, "attribute name at byte %zu is not terminated", at);
        return why;
      }
      at += len + 1;
      // An empty name closes this part's header; at already stands behind it, on the next part's
      // first byte.
      if (len == 0) {
        break; /* this header's end */
      }
      // Names may have 255 characters, so messages show a shortened copy that fits why.
      char shown[32];
      QVI_str_copy_bounded(shown, name, sizeof(shown));
      // The name may have ended on the last byte of the data, so the type is searched for only
      // when something is left.
      const char *type = at < size ? text(&len) : nullptr;
      if (!type) {
        std::snprintf(why, why_len, "type of attribute \"%s\" is not terminated", shown);
        return why;
      }
      at += len + 1;
      if (size - at < 4) {
        std::snprintf(why, why_len, "file ends inside the size of attribute \"%s\"", shown);
        return why;
      }
      // The size is signed in the file: bytes FF FF FF FF give -1 and are refused below, where an
      // unsigned reading would claim 4 GB.
      const int32_t value_size = int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 |
                                         uint32_t(data[at + 2]) << 16 |
                                         uint32_t(data[at + 3]) << 24);
      at += 4;
      if (value_size < 0 || uint64_t(value_size) > size - at) {
        std::snprintf(why, why_len, "attribute \"%s\" claims %d bytes, %zu are left", shown,
                      int(value_size), size - at);
        return why;
      }
      // Cannot pass size, since the value was just compared with what is left. The value itself is
      // not examined.
      at += size_t(value_size);
    }
    if (!multi_part) {
      return nullptr;
    }
  }
}

// With IMBUF_TEST the result carries size and type but no float pixels are read. On failure it
// returns null, with a reason given through imb_load_refuse except when the data is no OpenEXR at
// all.
ImBuf *imb_load_openexr(const unsigned char *data, size_t size, int flags)
{
  if (!data || size < 4 || !imb_is_a_openexr(data)) {
    return nullptr;
  }
  char why[160];
  if (openexr_header_fault(data, size, why, sizeof(why))) {
    imb_load_refuse("OpenEXR: %s", why);
    return nullptr;
  }
  // Declared outside the try so that the catch can delete whatever exists by then. The file reads
  // through the stream, so the file has to be deleted first on every path.
  Mem_IStream *stream = nullptr;
  Imf::InputFile *file = nullptr;
  ImBuf *ibuf = nullptr;
  try {
    stream = new Mem_IStream(data, size, imb_load_source_name());
    file = new Imf::InputFile(*stream, Imf::globalThreadCount());
    const Imf::Header &header = file->header();
    int xmin, ymin, width, height;
    openexr_data_window(header, &xmin, &ymin, &width, &height);
    const bool multilayer = imb_exr_is_multilayer(header);
    // A multilayer file is accepted for a test or when the caller asks for layers; otherwise its
    // channels would be taken for one flat picture.
    if (multilayer && !(flags & (IMBUF_TEST | IMBUF_MULTILAYER))) {
      imb_load_refuse("Error: can't process EXR multilayer file");
      delete file;
      delete stream;
      return nullptr;
    }
    if (width < 1 || height < 1 || width > IMB_LOAD_MAX_SIZE || height > IMB_LOAD_MAX_SIZE) {
      imb_load_refuse("OpenEXR: %d x %d pixels are not loaded", width, height);
      delete file;
      delete stream;
      return nullptr;
    }
    // A test skips this limit because it allocates no float pixels for the picture.
    if (!(flags & IMBUF_TEST) && !imb_load_size_allowed("OpenEXR", width, height)) {
      delete file;
      delete stream;
      return nullptr;
    }
    ibuf = IMB_imbuf_create(width, height, 32, 0);
    if (!ibuf) {
      imb_load_refuse("OpenEXR: cannot allocate %d x %d pixels", width, height);
      delete file;
      delete stream;
      return nullptr;
    }
    ibuf->file_type = IMBUF_FTYPE_OPENEXR;
    ibuf->colour_profile = 1;
    if (flags & IMBUF_TEST) {
      delete file;
      delete stream;
      return ibuf;
    }
    if (multilayer) {
      /* The handle takes the file and stream over; its passes hold every pixel once read, so
       * the file closes at once (the bytes under the stream are the caller's only for now). */
      Imf::InputFile *owned = file;
      // Both pointers are cleared before the call because the builder deletes file and stream when
      // it fails; the catch below would otherwise delete them a second time.
      file = nullptr;
      Mem_IStream *owned_stream = stream;
      stream = nullptr;
      void *handle = imb_exr_multilayer_handle_from_file(owned, owned_stream, width, height);
      if (handle) {
        // Fills the pass buffers while the file is still open; after the close only the layer
        // lists and their pixels remain in the handle.
        IMB_exr_read_pixels(handle);
        imb_exr_multilayer_file_close(handle);
        ibuf->owner_data = handle;
      }
      return ibuf;
    }

    if (!imb_addrectfloatImBuf(ibuf)) {
      imb_load_refuse("OpenEXR: cannot allocate %d x %d float pixels", width, height);
      // The throw goes to the catch below, which releases the ImBuf, the file and the stream.
      throw std::bad_alloc();
    }
    Imf::FrameBuffer frame;
    const intptr_t pixel_bytes = 4 * sizeof(float);
    // The first float of the top row, shifted by the window's corner; each colour starts c floats
    // further on.
    char *base = imb_exr_top_down_base(ibuf->float_pixels, xmin, ymin, width, height, 4);
    const char letters[4] = {'R', 'G', 'B', 'A'};
    for (int c = 0; c < 4; c++) {
      // The negative row stride is cast to size_t and wraps, and the library's address arithmetic
      // wraps it back, so each file row lies one row lower in memory. The last argument fills a
      // missing channel: colours become 0.0 and alpha 1.0, which keeps a file without alpha
      // opaque.
      frame.insert(imb_exr_rgba_channel_name(header, letters[c]),
                   Imf::Slice(Imf::FLOAT, base + c * sizeof(float), size_t(pixel_bytes),
                              size_t(-pixel_bytes * width), 1, 1, c == 3 ? 1.0 : 0.0));
    }
    // Depth needs a channel named exactly "Z"; the loose last-letter match of the colours does not
    // apply here.
    if (header.channels().findChannel("Z")) {
      if (!addzbuffloatImBuf(ibuf)) {
        throw std::bad_alloc();
      }
      char *zbase = imb_exr_top_down_base(ibuf->z_float, xmin, ymin, width, height, 1);
      frame.insert("Z", Imf::Slice(Imf::FLOAT, zbase, sizeof(float),
                                   size_t(-intptr_t(sizeof(float)) * width)));
    }
    file->setFrameBuffer(frame);
    // Rows are given in the file's own coordinates, both ends included: a window at 10 with 3 rows
    // reads 10 to 12.
    file->readPixels(ymin, ymin + height - 1);
    IMB_float_to_byte_rect(ibuf);
    delete file;
    delete stream;
    return ibuf;
  }
  catch (const std::exception &e) {
    imb_load_refuse("OpenEXR: %s", e.what());
    IMB_imbuf_release(ibuf);
    delete file;
    delete stream;
    return nullptr;
  }
}


// Both conditions count: a 32-plane picture with three floats per pixel has no alpha to read and
// is saved as RGB.
static bool imb_exr_has_alpha(const ImBuf *ibuf)
{
  return ibuf->planes == 32 && ibuf->channel_count > 3;
}

static bool imb_exr_has_z(const ImBuf *ibuf, int flags)
{
  return (flags & IMBUF_FLOAT_Z) && ibuf->z_float;
}

static const char *const imb_exr_rgba_names[4] = {"R", "G", "B", "A"};

/* The header both savers write: R, G, B (and A) of the colour type, Z always float. */
static Imf::Header imb_exr_header(const ImBuf *ibuf, bool alpha, bool z, Imf::PixelType type)
{
  Imf::Header header(ibuf->width, ibuf->height);
  // The codec sits in the low three bits of the file type, clear of the half flag: 0x103 means PIZ
  // and half.
  header.compression() = openexr_header_compression(ibuf->file_type & 7);
  openexr_header_metadata(&header, ibuf);
  for (int c = 0; c < (alpha ? 4 : 3); c++) {
    header.channels().insert(imb_exr_rgba_names[c], Imf::Channel(type));
  }
  if (z) {
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
  }
  return header;
}

// Points straight at the ImBuf's depth floats, starting with the last row and stepping back. No
// corner offset is needed, since the written window starts at (0, 0).
static void imb_exr_insert_z(Imf::FrameBuffer *frame, const ImBuf *ibuf)
{
  const intptr_t row = intptr_t(sizeof(float)) * ibuf->width;
  char *top = reinterpret_cast<char *>(ibuf->z_float) + row * (ibuf->height - 1);
  frame->insert("Z", Imf::Slice(Imf::FLOAT, top, sizeof(float), size_t(-row)));
}

// Writes from the ImBuf's own floats without a copy. Relies on imb_save_openexr having checked
// that they exist and that there is at least one channel.
static int imb_save_openexr_float(ImBuf *ibuf, const char *path, int flags)
{
  try {
    const bool alpha = imb_exr_has_alpha(ibuf), z = imb_exr_has_z(ibuf, flags);
    Imf::Header header = imb_exr_header(ibuf, alpha, z, Imf::FLOAT);
    const char *const *names = imb_exr_rgba_names;
    Imf::FrameBuffer frame;
    const int count = ibuf->channel_count;
    const intptr_t pixel = intptr_t(sizeof(float)) * count;
    const intptr_t row = pixel * ibuf->width;
    char *top = reinterpret_cast<char *>(ibuf->float_pixels) + row * (ibuf->height - 1);
    for (int c = 0; c < (alpha ? 4 : 3); c++) {
      // Colours the picture lacks repeat its first channel: one channel gives equal R, G and B,
      // two give B the values of R.
      const int offset = c < count ? c : 0;
      frame.insert(names[c], Imf::Slice(Imf::FLOAT, top + offset * sizeof(float), size_t(pixel),
                                        size_t(-row)));
    }
    if (z) {
      imb_exr_insert_z(&frame, ibuf);
    }
    Imf::OutputFile file(path, header, Imf::globalThreadCount());
    file.setFrameBuffer(frame);
    file.writePixels(ibuf->height);
    return 1;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "OpenEXR-save: ERROR: %s\n", e.what());
    return 0;
  }
}

static int imb_save_openexr_half(ImBuf *ibuf, const char *path, int flags)
{
  // Kept outside the try so that the catch can free it.
  half *pixels = nullptr;
  try {
    const bool alpha = imb_exr_has_alpha(ibuf), z = imb_exr_has_z(ibuf, flags);
    Imf::Header header = imb_exr_header(ibuf, alpha, z, Imf::HALF);
    const char *const *names = imb_exr_rgba_names;
    const int width = ibuf->width, height = ibuf->height;
    const size_t count = size_t(width) * size_t(height);
    // Each pixel takes five halves, of which the loop below fills the first four; an empty picture
    // still asks for one pixel's worth.
    pixels = static_cast<half *>(
        MEM_alloc_block(sizeof(half) * 5 * (count ? count : 1), "(void *)pixels"));
    if (!pixels) {
      std::fprintf(stderr, "OpenEXR-save: ERROR: cannot allocate %d x %d half pixels\n", width,
                   height);
      return 0;
    }
    const int channels = ibuf->channel_count;
    for (int y = 0; y < height; y++) {
      // The flip happens here, during conversion: of 3 rows, row 0 goes to row 2. The colour
      // slices below can therefore step forward, while Z still reads the unflipped float buffer.
      half *to = pixels + size_t(height - 1 - y) * size_t(width) * 5;
      for (int x = 0; x < width; x++, to += 5) {
        const size_t index = size_t(y) * size_t(width) + size_t(x);
        float v[4];
        if (ibuf->float_pixels) {
          const float *from = ibuf->float_pixels + index * size_t(channels);
          for (int c = 0; c < 4; c++) {
            v[c] = from[c < channels ? c : 0];
          }
        }
        else {
          // Byte pixels are four bytes apart whatever channel_count says; the count only decides
          // which of them are used.
          const unsigned char *from =
              reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + index * 4;
          for (int c = 0; c < 4; c++) {
            v[c] = from[c < channels ? c : 0] / 255.0f;
          }
        }
        for (int c = 0; c < 4; c++) {
          // Comparing with 0.0f also catches -0.0f, so negative zeros are stored as plain zero.
          to[c] = v[c] == 0.0f ? half(0.0f) : half(v[c]);
        }
      }
    }
    Imf::FrameBuffer frame;
    for (int c = 0; c < (alpha ? 4 : 3); c++) {
      frame.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char *>(pixels + c),
                                        sizeof(half) * 5, sizeof(half) * 5 * size_t(width)));
    }
    if (z) {
      imb_exr_insert_z(&frame, ibuf);
    }
    Imf::OutputFile file(path, header, Imf::globalThreadCount());
    file.setFrameBuffer(frame);
    file.writePixels(height);
    MEM_free_block(pixels);
    return 1;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "OpenEXR-save: ERROR: %s\n", e.what());
    if (pixels) {
      MEM_free_block(pixels);
    }
    return 0;
  }
}

int imb_save_openexr(ImBuf *ibuf, const char *path, int flags)
{
  if (!ibuf) {
    return 0;
  }
  if (flags & IMBUF_ENCODED) {
    std::fprintf(stderr, "OpenEXR-save: Create EXR in memory CURRENTLY NOT SUPPORTED !\n");
    // The buffer is set up with a size of 0, so the caller finds no encoded bytes besides the
    // failure.
    addencodedbufferImBuf(ibuf);
    ibuf->encoded_size = 0;
    return 0;
  }
  if (!path) {
    std::fprintf(stderr, "imb_save_openexr: no path to save to\n");
    return 0;
  }
  if ((!ibuf->float_pixels && !ibuf->byte_pixels) || ibuf->channel_count < 1) {
    std::fprintf(stderr, "imb_save_openexr: %s: the picture has no pixels\n",
                 imb_save_target_name(path));
    return 0;
  }
  // A picture with bytes only takes the half path even without the flag, since only that path
  // converts bytes.
  if ((ibuf->file_type & IMB_EXR_HALF) || !ibuf->float_pixels) {
    return imb_save_openexr_half(ibuf, path, flags);
  }
  return imb_save_openexr_float(ibuf, path, flags);
}
