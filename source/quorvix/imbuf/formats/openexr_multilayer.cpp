/* Multilayer OpenEXR handles: channel lists pointing into the caller's floats, scanline and tiled
 * writing, reading by path, and the layer and pass lists built from a multilayer file's channel
 * names ("layer.pass.X").
 *
 * Every handle is on a process-wide list from creation to freeing. OpenEXR exceptions while
 * moving pixels are printed and swallowed; opening failures are printed and answered with 0. */
#include "IMB_exr.h"
#include "openexr_intern.h"

#include "formats_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>
#include <ImfTestFile.h>
#include <ImfVersion.h>
#include <ImfThreading.h>
#include <ImfTiledOutputFile.h>

#include <Iex.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A handle collects named channels, each with a pointer and strides, and the header and frame
// buffer of every transfer are built from that list. For writing, channels are added first, then a
// scanline or tiled file is opened, pixels are sent and the close reports whether all of it
// reached the file. For reading by path, the open fills the list with names only and the caller
// attaches buffers before the pixels are read. A handle made from an open file instead sorts its
// channels into layers and passes and allocates the pass buffers itself.
constexpr int EXR_LAY_MAXNAME = 19;
// Covers the pass name with its ".X" and the terminator, so "Combined.R" just fits.
constexpr int EXR_PASS_MAXNAME = 11;
// Holds the longest joined name: 18 characters of layer, a dot, 10 of pass and the terminator make
// 30.
constexpr int EXR_TOT_MAXNAME = 32;
constexpr int EXR_PASS_MAXCHAN = 8;
#define IMB_EXR_MULTILAYER_ATTRIBUTE "QuorvixMultiChannel"

namespace
{
/* An output stream over an open descriptor, which it closes when deleted. The library swallows
 * failed writes while it closes a file (its line offsets), so the stream keeps the first one. */
class FdOStream : public Imf::OStream {
 public:
  // Takes the descriptor over; the caller must not close it afterwards.
  explicit FdOStream(int fd, const char *name = "render temporary file") : OStream(name), fd_(fd)
  {
  }
  // Closes without syncing or reporting, for paths that give the file up; after finish() the
  // descriptor is -1 and nothing is left to do.
  ~FdOStream() override
  {
    if (fd_ != -1) {
      close(fd_);
    }
  }
  void write(const char c[], int n) override
  {
    size_t done = 0;
    // A write may take only part of the bytes, so the rest is offered again until all are out; an
    // interrupted call is simply repeated.
    while (done < size_t(n)) {
      const ssize_t put = ::write(fd_, c + done, size_t(n) - done);
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        // The error is noted before the throw, because the library may catch the exception and the
        // caller would otherwise not learn of it. A write that takes nothing counts as a full
        // disk.
        fail(put < 0 ? errno : ENOSPC);
        Iex::throwErrnoExc("cannot write the file (%T).");
      }
      done += size_t(put);
    }
  }
  uint64_t tellp() override
  {
    // Needs a descriptor that can seek; on a pipe lseek fails and this throws.
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0) {
      fail(errno);
      Iex::throwErrnoExc("cannot tell the file's position (%T).");
    }
    return uint64_t(at);
  }
  void seekp(uint64_t pos) override
  {
    if (lseek(fd_, off_t(pos), SEEK_SET) < 0) {
      fail(errno);
      Iex::throwErrnoExc("cannot seek the file (%T).");
    }
  }
  /* Syncs and closes; 0, or the errno of the first failure since the stream was made. */
  int finish()
  {
    if (fd_ != -1) {
      // The sync brings out errors the system has held back since the writes, such as a failing
      // disk; close can still report others.
      if (fsync(fd_) != 0) {
        fail(errno);
      }
      if (close(fd_) != 0) {
        fail(errno);
      }
      // Keeps the destructor, and a second finish(), from closing a number that may by then belong
      // to another file.
      fd_ = -1;
    }
    return error_;
  }

 private:
  void fail(int error_number)
  {
    // Only the first error is kept, as later ones are often its consequences. A 0 is stored as EIO
    // so that a failure cannot read as success.
    if (error_ == 0) {
      error_ = error_number ? error_number : EIO;
    }
  }
  int fd_;
  int error_ = 0;
};
} // namespace

// One channel of the file and where its floats lie. The floats are not owned here: freeing a
// channel leaves them alone.
struct ExrChannel {
  ExrChannel *next, *prev;
  char name[EXR_TOT_MAXNAME];
  int xstride, ystride; /* in floats */
  float *rect;          /* the first float */
  char chan_id;         /* the name's last character, once split */
};

// The channels that share a layer and pass name, read into one interleaved buffer.
struct ExrPass {
  ExrPass *next, *prev;
  char name[EXR_PASS_MAXNAME];
  int totchan;
  float *rect; /* owned until handed over */
  // In the order found, pointing into the handle's channel list, so they are valid only as long as
  // that list is.
  ExrChannel *chan[EXR_PASS_MAXCHAN];
  // In buffer order, unlike chan: the letter of each float within a pixel, zeros after the last.
  char chan_id[EXR_PASS_MAXCHAN];
};

// The name is empty for channels that carry no layer.
struct ExrLayer {
  ExrLayer *next, *prev;
  char name[EXR_LAY_MAXNAME];
  ListBase passes;
};

// Starts zeroed, and the code relies on null pointers meaning "not open". The pointers depend on
// each other: a file goes before the stream under it, and the stream before its bytes.
struct ExrHandle {
  ExrHandle *next, *prev;
  Imf::InputFile *ifile;
  Mem_IStream *istream; /* under ifile when read from memory */
  std::vector<unsigned char> *bytes; /* under istream when read by path */
  Imf::TiledOutputFile *tofile;
  FdOStream *ostream; /* under ofile or tofile when written to a descriptor */
  Imf::OutputFile *ofile;
  // Set by the tiled open; IMB_exrtile_write_tile divides pixel positions by them.
  int tilex, tiley;
  int width, height;
  int mipmap;
  ListBase channels;
  ListBase layers;
};

static ListBase exr_handles = {nullptr, nullptr};
// Guards the list of handles only. The contents of a handle have no lock here.
static std::mutex exr_handles_lock;

void *IMB_exr_handle_new(void)
{
  ExrHandle *data = MEM_calloc_struct<ExrHandle>("exr handle");
  if (!data) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(exr_handles_lock);
  QVI_list_push_back(&exr_handles, data);
  return data;
}

int IMB_exr_handles_open(void)
{
  std::lock_guard<std::mutex> guard(exr_handles_lock);
  return QVI_list_count(&exr_handles);
}

// Adding and finding channels both build names here, so an overlong name is shortened the same way
// and still matches. "RenderLayer" and "Combined.R" give "RenderLayer.Combined.R"; a null layer
// leaves the pass name alone.
static void imb_exr_channel_name(char *out, const char *layer, const char *pass)
{
  if (layer) {
    char lay[EXR_LAY_MAXNAME], pas[EXR_PASS_MAXNAME];
    QVI_str_copy_bounded(lay, layer, sizeof(lay));
    QVI_str_copy_bounded(pas, pass ? pass : "", sizeof(pas));
    std::snprintf(out, EXR_TOT_MAXNAME, "%s.%s", lay, pas);
  }
  else {
    QVI_str_copy_bounded(out, pass ? pass : "", EXR_TOT_MAXNAME);
  }
}

// Channels must be added before a file is opened for writing, because the header takes its
// channels from this list at that moment. rect is borrowed and must stay valid until the pixels
// are moved; strides count floats.
void IMB_exr_channel_add(void *handle, const char *layer, const char *pass, int xstride,
                         int ystride, float *rect)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data) {
    return;
  }
  ExrChannel *echan = MEM_calloc_struct<ExrChannel>("exr tile channel");
  if (!echan) {
    return;
  }
  imb_exr_channel_name(echan->name, layer, pass);
  echan->xstride = xstride;
  echan->ystride = ystride;
  echan->rect = rect;
  QVI_list_push_back(&data->channels, echan);
}

// Points an existing channel at other floats, as needed between tiles or after opening a file for
// reading. An unknown name changes nothing and is only printed.
void IMB_exrtile_set_channel(void *handle, const char *layer, const char *pass, int xstride,
                             int ystride, float *rect)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data) {
    return;
  }
  char name[EXR_TOT_MAXNAME];
  imb_exr_channel_name(name, layer, pass);
  for (ExrChannel *echan = static_cast<ExrChannel *>(data->channels.first); echan;
       echan = echan->next) {
    if (std::strcmp(echan->name, name) == 0) {
      echan->xstride = xstride;
      echan->ystride = ystride;
      echan->rect = rect;
      return;
    }
  }
  std::printf("IMB_exrtile_set_channel error %s\n", name);
}

void IMB_exr_channels_clear(void *handle)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (data) {
    QVI_list_free_links(&data->channels);
  }
}

// Every channel is declared as 32-bit float, which matches the slices imb_exr_frame_insert makes.
static Imf::Header imb_exr_handle_header(const ExrHandle *data, int width, int height)
{
  Imf::Header header(width, height);
  for (const ExrChannel *echan = static_cast<const ExrChannel *>(data->channels.first); echan;
       echan = echan->next) {
    header.channels().insert(echan->name, Imf::Channel(Imf::FLOAT));
  }
  return header;
}

int IMB_exr_write_open(void *handle, const char *path, int width, int height, int compression)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data || !path) {
    return 0;
  }
  // IMB_exr_write_pixels takes its number of rows from here.
  data->width = width;
  data->height = height;
  try {
    // The header is built before the file is opened, so a bad channel name throws while an
    // existing file at path is still untouched.
    Imf::Header header = imb_exr_handle_header(data, width, height);
    header.compression() = openexr_header_compression(compression);
    header.insert(IMB_EXR_MULTILAYER_ATTRIBUTE, Imf::StringAttribute("Quorvix V2.43 and newer"));
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Printing may change errno, so it is kept and put back for the caller.
      const int error_number = errno;
      std::fprintf(stderr, "IMB_exr_write_open: %s: %s\n", path, std::strerror(error_number));
      errno = error_number;
      return 0;
    }
    delete data->ostream;
    // From here on the stream owns the descriptor, and deleting it in the catch closes the file.
    data->ostream = new FdOStream(fd, path);
    data->ofile = new Imf::OutputFile(*data->ostream, header, Imf::globalThreadCount());
    return 1;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "IMB_exr_write_open: %s: %s\n", path, e.what());
    data->ofile = nullptr;
    delete data->ostream;
    data->ostream = nullptr;
    return 0;
  }
}

// Stores the tile layout in the handle for IMB_exrtile_write_tile and builds the header both tiled
// opens use.
static Imf::Header imb_exrtile_header(ExrHandle *data, int mipmap, int width, int height,
                                      int tile_width, int tile_height)
{
  data->tilex = tile_width;
  data->tiley = tile_height;
  data->width = width;
  data->height = height;
  data->mipmap = mipmap;
  Imf::Header header = imb_exr_handle_header(data, width, height);
  // Levels halve rounding down: a side of 5 pixels goes to 2 and then 1.
  header.setTileDescription(Imf::TileDescription(
      (unsigned int)tile_width, (unsigned int)tile_height,
      mipmap ? Imf::MIPMAP_LEVELS : Imf::ONE_LEVEL, Imf::ROUND_DOWN));
  // Tiles go into the file in the order they are written; a fixed order would make the library
  // hold back tiles that arrive early.
  header.lineOrder() = Imf::RANDOM_Y;
  header.compression() = Imf::RLE_COMPRESSION;
  header.insert(IMB_EXR_MULTILAYER_ATTRIBUTE, Imf::StringAttribute("Quorvix V2.43"));
  return header;
}

int IMB_exrtile_write_open(void *handle, const char *path, int mipmap, int width, int height,
                           int tile_width, int tile_height)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data || !path) {
    return 0;
  }
  try {
    Imf::Header header = imb_exrtile_header(data, mipmap, width, height, tile_width, tile_height);
    data->tofile = new Imf::TiledOutputFile(path, header, Imf::globalThreadCount());
    return 1;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "IMB_exrtile_write_open: %s: %s\n", path, e.what());
    data->tofile = nullptr;
    return 0;
  }
}

// The descriptor is taken over in every case, even when the handle is null, so the caller must not
// close it after a failure.
int IMB_exrtile_write_open_fd(void *handle, int fd, int mipmap, int width, int height,
                              int tile_width, int tile_height)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data) {
    if (fd != -1) {
      close(fd);
    }
    return 0;
  }
  // Closes a descriptor left from an earlier open before the new one replaces it.
  delete data->ostream;
  data->ostream = new FdOStream(fd);
  try {
    Imf::Header header = imb_exrtile_header(data, mipmap, width, height, tile_width, tile_height);
    data->tofile = new Imf::TiledOutputFile(*data->ostream, header, Imf::globalThreadCount());
    return 1;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "IMB_exrtile_write_open: descriptor %d: %s\n", fd, e.what());
    // The stream stays on the handle here; it closes the descriptor when the handle is freed or
    // opened again.
    data->tofile = nullptr;
    return 0;
  }
}

// Subtracts the offset of the first pixel in file coordinates, since the library adds x * xstride
// + y * ystride to the base. With strides 4 and 256, a tile at (64, 32) lies 256 + 8192 = 8448
// floats in, and taking these off makes its first pixel land on rect. The base may lie outside the
// buffer, hence the integers.
static void imb_exr_frame_insert(Imf::FrameBuffer *frame, const ExrChannel *echan,
                                 intptr_t offset_floats)
{
  const intptr_t base = intptr_t(reinterpret_cast<uintptr_t>(echan->rect)) -
                        offset_floats * intptr_t(sizeof(float));
  frame->insert(echan->name,
                Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(base),
                           size_t(intptr_t(echan->xstride) * intptr_t(sizeof(float))),
                           size_t(intptr_t(echan->ystride) * intptr_t(sizeof(float)))));
}

// x and y are the pixel position of the tile's corner at that level, and each channel's rect must
// hold the tile's first pixel. Errors are only printed; the caller gets no result.
void IMB_exrtile_write_tile(void *handle, int x, int y, int level)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data || !data->tofile || data->tilex < 1 || data->tiley < 1) {
    return;
  }
  Imf::FrameBuffer frame;
  for (const ExrChannel *echan = static_cast<const ExrChannel *>(data->channels.first); echan;
       echan = echan->next) {
    imb_exr_frame_insert(&frame, echan,
                         intptr_t(echan->xstride) * x + intptr_t(echan->ystride) * y);
  }
  try {
    data->tofile->setFrameBuffer(frame);
    // The library wants tile numbers: pixel (64, 32) with 64 x 32 tiles is tile (1, 1).
    data->tofile->writeTile(x / data->tilex, y / data->tiley, level);
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "OpenEXR-writeTile: ERROR: %s\n", e.what());
  }
}

int IMB_exr_write_pixels(void *handle)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data || !data->ofile) {
    return 0;
  }
  if (!data->channels.first) {
    std::fprintf(stderr, "Error: attempt to save MultiLayer without layers.\n");
    return 0;
  }
  Imf::FrameBuffer frame;
  for (const ExrChannel *echan = static_cast<const ExrChannel *>(data->channels.first); echan;
       echan = echan->next) {
    // No offset, as the header's window starts at (0, 0).
    imb_exr_frame_insert(&frame, echan, 0);
  }
  try {
    data->ofile->setFrameBuffer(frame);
    data->ofile->writePixels(data->height);
    return 1;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "OpenEXR-writePixels: ERROR: %s\n", e.what());
    return 0;
  }
}

// Ends either kind of output and sets errno: 0 on success, else the error. Returns 0 and leaves
// errno alone when nothing was open. This is where late write errors show, so a caller that needs
// the file must check the result.
int IMB_exr_write_close(void *handle)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data || (!data->ofile && !data->tofile)) {
    return 0;
  }
  int error_number = 0;
  try {
    // The files go first, because deleting them still writes through the stream, for instance the
    // table of line offsets.
    delete data->ofile;
    delete data->tofile;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "OpenEXR: ERROR while closing: %s\n", e.what());
    error_number = EIO;
  }
  data->ofile = nullptr;
  data->tofile = nullptr;
  if (data->ostream) {
    const int stream_error = data->ostream->finish();
    // The stream's own errno is more exact than the general EIO and takes its place.
    error_number = stream_error ? stream_error : error_number;
    delete data->ostream;
    data->ostream = nullptr;
  }
  errno = error_number;
  return error_number == 0 ? 1 : 0;
}

// Channels start without floats and with zero strides; whoever uses the handle has to set them
// before reading.
static void imb_exr_channels_from_header(ExrHandle *data)
{
  const Imf::ChannelList &channels = data->ifile->header().channels();
  for (Imf::ChannelList::ConstIterator i = channels.begin(); i != channels.end(); ++i) {
    IMB_exr_channel_add(data, nullptr, i.name(), 0, 0, nullptr);
  }
}

/* held_width x held_height: the picture the caller's buffers already hold (0 x 0: none). */
static int imb_exr_read_open(void *handle, const char *path, int held_width, int held_height,
                             int *width, int *height)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  struct stat st;
  // Directories and pipes are turned away here, as are files too short to hold a useful header.
  if (!data || !path || stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 32) {
    return 0;
  }
  std::vector<unsigned char> *bytes = new std::vector<unsigned char>();
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "IMB_exr_read_open: %s: %s\n", path, std::strerror(errno));
    delete bytes;
    return 0;
  }
  bytes->resize(size_t(st.st_size));
  const size_t got = std::fread(bytes->data(), 1, bytes->size(), f);
  std::fclose(f);
  // The file may have shrunk since stat, so the size is cut to the bytes actually read.
  bytes->resize(got);
  if (got < 4 || !Imf::isImfMagic(reinterpret_cast<const char *>(bytes->data()))) {
    delete bytes;
    return 0;
  }
  char why[160];
  // Must come before the library opens the stream, which would trust the sizes the attributes
  // claim.
  if (openexr_header_fault(bytes->data(), bytes->size(), why, sizeof(why))) {
    std::fprintf(stderr, "IMB_exr_read_open: %s: OpenEXR: %s\n", path, why);
    delete bytes;
    return 0;
  }
  // The stream points into the vector's storage, so bytes must not be resized from here on and has
  // to outlive the stream.
  Mem_IStream *stream = new Mem_IStream(bytes->data(), bytes->size(), path);
  try {
    Imf::InputFile *file = new Imf::InputFile(*stream, Imf::globalThreadCount());
    int xmin, ymin, file_width, file_height;
    openexr_data_window(file->header(), &xmin, &ymin, &file_width, &file_height);
    /* A picture of the size the caller already holds costs it nothing more to read. */
    const bool held = held_width > 0 && file_width == held_width && file_height == held_height;
    if (!held) {
      ImbLoadSource source(path);
      // A negative size is raised to 0 first, since the cast to uint64_t would turn it into an
      // enormous one.
      if (!imb_load_size_allowed("OpenEXR multilayer", uint64_t(std::max(file_width, 0)),
                                 uint64_t(std::max(file_height, 0)))) {
        delete file;
        delete stream;
        delete bytes;
        return 0;
      }
    }
    // Only now is the handle changed: a refusal up to this point leaves its earlier channels and
    // file in place.
    IMB_exr_channels_clear(data);
    imb_exr_multilayer_file_close(data);
    data->ifile = file;
    data->istream = stream;
    data->bytes = bytes;
    data->width = file_width;
    data->height = file_height;
    *width = data->width;
    *height = data->height;
    imb_exr_channels_from_header(data);
    return 1;
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "IMB_exr_read_open: %s: %s\n", path, e.what());
    delete stream;
    delete bytes;
    return 0;
  }
}

// A held size of 0 x 0 matches no picture, so the size limit applies.
int IMB_exr_read_open(void *handle, const char *path, int *width, int *height)
{
  return imb_exr_read_open(handle, path, 0, 0, width, height);
}

// For reading again into buffers the caller already has: the limit is skipped when the file's
// width and height both equal the held ones.
int IMB_exr_read_open_held(void *handle, const char *path, int held_width, int held_height,
                           int *width, int *height)
{
  return imb_exr_read_open(handle, path, held_width, held_height, width, height);
}

// Expects each wanted channel to have its rect and strides set; a channel without a rect is left
// out of the frame and the library skips it. Failures are only printed, so the caller cannot tell
// a partial read from a full one.
void IMB_exr_read_pixels(void *handle)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data || !data->ifile) {
    return;
  }
  int xmin, ymin, width, height;
  openexr_data_window(data->ifile->header(), &xmin, &ymin, &width, &height);
  Imf::FrameBuffer frame;
  for (const ExrChannel *echan = static_cast<const ExrChannel *>(data->channels.first); echan;
       echan = echan->next) {
    if (echan->rect) {
      // The window's corner is taken off, so the file's first pixel lands on rect wherever the
      // window starts.
      imb_exr_frame_insert(&frame, echan,
                           intptr_t(echan->xstride) * xmin + intptr_t(echan->ystride) * ymin);
    }
    else {
      std::printf("warning, channel with no rect set %s\n", echan->name);
    }
  }
  try {
    data->ifile->setFrameBuffer(frame);
    data->ifile->readPixels(ymin, ymin + height - 1);
  }
  catch (const std::exception &e) {
    std::fprintf(stderr, "OpenEXR-readPixels: ERROR: %s\n", e.what());
  }
}

// Deletes from the top down: the file uses the stream, and the stream uses the bytes. With the
// pointers cleared, a second call does nothing.
void imb_exr_multilayer_file_close(void *handle)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  delete data->ifile;
  delete data->istream;
  delete data->bytes;
  data->ifile = nullptr;
  data->istream = nullptr;
  data->bytes = nullptr;
}

/* Splits "layer.pass.X": the letter follows the last '.', the pass is the text before it back to
 * the previous '.' (taken with ".X" at most 10 characters long), the layer all before that. */
static bool imb_exr_split_channel_name(ExrChannel *echan, char *layname, char *passname)
{
  const char *name = echan->name;
  const int len = int(std::strlen(name));
  if (len < 4) {
    std::printf("multilayer read: name too short: %s\n", name);
    return false;
  }
  if (name[len - 2] != '.') {
    std::printf("multilayer read: name has no Channel: %s\n", name);
    return false;
  }
  echan->chan_id = name[len - 1];
  // Starts left of the ".X". In "RenderLayer.Combined.R" the search stops at the dot at 11, giving
  // pass "Combined.R", cut to "Combined" below, and an 11-character layer.
  int dot = len - 3;
  while (dot >= 0 && name[dot] != '.') {
    dot--;
  }
  QVI_str_copy_bounded(passname, name + dot + 1, EXR_PASS_MAXNAME);
  const int plen = int(std::strlen(passname));
  // Two characters are just ".X", an empty pass name as in "a..X".
  if (plen < 3) {
    std::printf("multilayer read: should not happen: %s\n", name);
    return false;
  }
  passname[plen - 2] = '\0';
  // Covers "Depth.Z", where no second dot is found, and ".Depth.Z", which an empty layer name
  // produces when writing.
  if (dot < 1) {
    layname[0] = '\0';
  }
  else {
    QVI_str_copy_bounded(layname, name, size_t(dot + 1 < EXR_LAY_MAXNAME ? dot + 1 :
                                                                           EXR_LAY_MAXNAME));
  }
  return true;
}

// Finds the layer or appends a new one, so layers keep the order in which the header first names
// them. Null means that memory ran out.
static ExrLayer *imb_exr_get_layer(ListBase *layers, const char *name)
{
  for (ExrLayer *lay = static_cast<ExrLayer *>(layers->first); lay; lay = lay->next) {
    if (std::strcmp(lay->name, name) == 0) {
      return lay;
    }
  }
  ExrLayer *lay = MEM_calloc_struct<ExrLayer>("exr layer");
  if (lay) {
    QVI_str_copy_bounded(lay->name, name, sizeof(lay->name));
    QVI_list_push_back(layers, lay);
  }
  return lay;
}

static ExrPass *imb_exr_get_pass(ListBase *passes, const char *name)
{
  for (ExrPass *pass = static_cast<ExrPass *>(passes->first); pass; pass = pass->next) {
    if (std::strcmp(pass->name, name) == 0) {
      return pass;
    }
  }
  ExrPass *pass = MEM_calloc_struct<ExrPass>("exr pass");
  if (!pass) {
    return nullptr;
  }
  QVI_str_copy_bounded(pass->name, name, sizeof(pass->name));
  // "Combined" goes to the front, so it comes first in its layer whatever the header's order.
  if (std::strcmp(name, "Combined") == 0) {
    QVI_list_push_front(passes, pass);
  }
  else {
    QVI_list_push_back(passes, pass);
  }
  return pass;
}

/* Slots of a pass's interleaved buffer: colours R, G, B, A; vectors X, Y, Z, W; else U, V, A;
 * one channel or other counts keep the order found. */
static void imb_exr_pass_slots(ExrPass *pass, int width)
{
  int slot[EXR_PASS_MAXCHAN];
  for (int a = 0; a < pass->totchan; a++) {
    slot[a] = a;
  }
  // The first three channels are enough to tell the kinds apart, and this count makes sure they
  // exist.
  if (pass->totchan == 3 || pass->totchan == 4) {
    const char *lookup;
    if (pass->chan[0]->chan_id == 'B' || pass->chan[1]->chan_id == 'B' ||
        pass->chan[2]->chan_id == 'B') {
      lookup = "RGBA";
    }
    else if (pass->chan[0]->chan_id == 'Y' || pass->chan[1]->chan_id == 'Y' ||
             pass->chan[2]->chan_id == 'Y') {
      lookup = "XYZW";
    }
    else {
      lookup = "UVA";
    }
    bool used[EXR_PASS_MAXCHAN] = {};
    // The library lists channels by name, so an RGBA pass arrives as A, B, G, R and gets slots 3,
    // 2, 1, 0; A, U, V gets 2, 0, 1.
    for (int a = 0; a < pass->totchan; a++) {
      const char *at = std::strchr(lookup, pass->chan[a]->chan_id);
      // strchr also finds the text's terminator, so a zero letter has to be ruled out separately.
      const int want = at && pass->chan[a]->chan_id ? int(at - lookup) : -1;
      /* An unexpected or repeated letter keeps a free slot, so no two channels share one. */
      if (want >= 0 && want < pass->totchan && !used[want]) {
        slot[a] = want;
      }
      else {
        slot[a] = -1;
      }
      if (slot[a] >= 0) {
        used[slot[a]] = true;
      }
    }
    // Runs after all regular letters have their slots, so a leftover cannot take one of those.
    // With A, B and G alone, A wants slot 3 of 3 and is refused; B takes 2, G takes 1 and A ends
    // up in 0. There are as many slots as channels, so a free one is always found.
    for (int a = 0; a < pass->totchan; a++) {
      if (slot[a] < 0) {
        int s = 0;
        while (used[s]) {
          s++;
        }
        slot[a] = s;
        used[s] = true;
      }
    }
  }
  for (int a = 0; a < pass->totchan; a++) {
    ExrChannel *echan = pass->chan[a];
    // Pixels are interleaved: with 4 channels and a width of 100, neighbours are 4 floats apart
    // and rows 400.
    echan->rect = pass->rect + slot[a];
    echan->xstride = pass->totchan;
    echan->ystride = width * pass->totchan;
  }
  char letters[EXR_PASS_MAXCHAN] = {};
  for (int a = 0; a < pass->totchan; a++) {
    // Stored by slot, so A, B, G, R as found reads "RGBA" here.
    letters[slot[a]] = pass->chan[a]->chan_id;
  }
  std::memcpy(pass->chan_id, letters, sizeof(letters));
}

void *imb_exr_multilayer_handle_from_file(Imf::InputFile *file, Mem_IStream *stream, int width,
                                          int height)
{
  ExrHandle *data = static_cast<ExrHandle *>(IMB_exr_handle_new());
  if (!data) {
    delete file;
    delete stream;
    return nullptr;
  }
  // Once stored, file and stream belong to the handle, and freeing it on the failures below
  // deletes them as well.
  data->ifile = file;
  data->istream = stream;
  data->width = width;
  data->height = height;
  imb_exr_channels_from_header(data);

  for (ExrChannel *echan = static_cast<ExrChannel *>(data->channels.first); echan;
       echan = echan->next) {
    char layname[EXR_TOT_MAXNAME], passname[EXR_TOT_MAXNAME];
    if (!imb_exr_split_channel_name(echan, layname, passname)) {
      // A channel whose name does not split stays in the list without a rect, so the read warns
      // about it and passes it over.
      continue;
    }
    ExrLayer *lay = imb_exr_get_layer(&data->layers, layname);
    ExrPass *pass = lay ? imb_exr_get_pass(&lay->passes, passname) : nullptr;
    if (!pass) {
      IMB_exr_handle_free(data);
      return nullptr;
    }
    pass->chan[pass->totchan] = echan;
    pass->totchan++;
    // The check follows the count, so the eighth channel already fails and a pass that gets
    // through has at most seven.
    if (pass->totchan >= EXR_PASS_MAXCHAN) {
      std::printf("error, too many channels in one pass: %s\n", echan->name);
      IMB_exr_handle_free(data);
      return nullptr;
    }
  }

  // A second round, because a buffer's size depends on the final number of channels in its pass.
  for (ExrLayer *lay = static_cast<ExrLayer *>(data->layers.first); lay; lay = lay->next) {
    for (ExrPass *pass = static_cast<ExrPass *>(lay->passes.first); pass; pass = pass->next) {
      if (pass->totchan == 0) {
        continue;
      }
      // Each factor is widened before multiplying: 1920 x 1080 with 4 channels takes 33177600
      // bytes, and larger pictures would overflow an int.
      pass->rect = static_cast<float *>(MEM_alloc_block_mapped(
          sizeof(float) * size_t(width) * size_t(height) * size_t(pass->totchan), "pass rect"));
      if (!pass->rect) {
        std::fprintf(stderr, "multilayer read: cannot allocate pass %s of %d x %d\n", pass->name,
                     width, height);
        IMB_exr_handle_free(data);
        return nullptr;
      }
      // Needs the buffer in place, since it points the channels into it.
      imb_exr_pass_slots(pass, width);
    }
  }
  return data;
}

// Hands each pass buffer to add_pass, which must take it over, as the handle forgets it. Buffers
// of a layer for which add_layer returns null stay with the handle and are freed with it.
void IMB_exr_multilayer_to_layers(void *handle, void *base,
                                  void *(*add_layer)(void *base, const char *name),
                                  void (*add_pass)(void *base, void *layer, const char *name,
                                                   float *rect, int channels,
                                                   const char *letters))
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data || !data->layers.first) {
    std::printf("cannot convert multilayer, no layers in handle\n");
    return;
  }
  for (ExrLayer *lay = static_cast<ExrLayer *>(data->layers.first); lay; lay = lay->next) {
    void *layer = add_layer(base, lay->name);
    if (!layer) {
      continue;
    }
    for (ExrPass *pass = static_cast<ExrPass *>(lay->passes.first); pass; pass = pass->next) {
      if (!pass->rect) {
        continue;
      }
      // One longer than chan_id, so the letters always end in a terminator.
      char letters[EXR_PASS_MAXCHAN + 1] = {};
      std::memcpy(letters, pass->chan_id, EXR_PASS_MAXCHAN);
      add_pass(base, layer, pass->name, pass->rect, pass->totchan, letters);
      // Keeps IMB_exr_handle_free from freeing what the receiver now owns, and a second conversion
      // from passing it on again.
      pass->rect = nullptr;
    }
  }
}

// Frees the handle with everything it owns: open files, streams, channel entries and the pass
// buffers not handed over. Floats attached through IMB_exr_channel_add are the caller's and stay.
void IMB_exr_handle_free(void *handle)
{
  ExrHandle *data = static_cast<ExrHandle *>(handle);
  if (!data) {
    return;
  }
  try {
    if (data->ifile) {
      imb_exr_multilayer_file_close(data);
    }
    delete data->ofile;
    delete data->tofile;
  }
  catch (const std::exception &e) {
    /* Closing an output file writes its remaining data. */
    std::fprintf(stderr, "OpenEXR: ERROR while closing: %s\n", e.what());
  }
  // Comes after the output files, which may still write through it, and outside the try, so the
  // descriptor is closed even when closing a file throws.
  delete data->ostream;
  data->ofile = nullptr;
  data->tofile = nullptr;
  data->ostream = nullptr;
  QVI_list_free_links(&data->channels);
  for (ExrLayer *lay = static_cast<ExrLayer *>(data->layers.first); lay; lay = lay->next) {
    for (ExrPass *pass = static_cast<ExrPass *>(lay->passes.first); pass; pass = pass->next) {
      // The buffers have to go before the list entries, which hold the only pointers to them.
      if (pass->rect) {
        MEM_free_block(pass->rect);
      }
    }
    QVI_list_free_links(&lay->passes);
  }
  QVI_list_free_links(&data->layers);
  {
    // The lock covers just the unlinking, which must precede freeing the memory, or another thread
    // walking the list could step into it.
    std::lock_guard<std::mutex> guard(exr_handles_lock);
    QVI_list_unlink(&exr_handles, data);
  }
  MEM_free_block(data);
}
