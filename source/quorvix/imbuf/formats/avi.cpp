/* AVI movie files: the RIFF structure, the main and stream headers, the index and frame access
 * for reading; the same written for one or more video streams, the movi list starting at offset
 * 2024, an index entry per frame list and per chunk.
 *
 * Every value in the file is little-endian and is read and written byte by byte. Reading
 * checks each size against the file before it is used. */
#include "IMB_avi.h"
#include "avi_intern.h"
#include "formats_intern.h"

#include "MEM_guardedalloc.h"

#include <cstdarg>
#include <cstring>
#include <sys/stat.h>

// Both directions hold to this bound: the reader refuses a header that claims more streams before
// it allocates the stream array, and avi_writer_open refuses to start with more.
constexpr int AVI_MAX_STREAMS = 64;
// With this flag in the main header, avi_movie_open requires an idx1 chunk right behind the movi
// list. The writer sets it because avi_writer_close appends that chunk.
constexpr int AVIF_HASINDEX = 0x10;
constexpr int AVIF_MUSTUSEINDEX = 0x20;
constexpr int AVIIF_LIST = 0x1;
constexpr int AVIIF_KEYFRAME = 0x10;
// Offset of the LIST code that opens the movi list, reached by a JUNK chunk after the headers. One
// stream's headers end at 212 and fifteen streams' at 1948. Sixteen end at 2072, past this mark,
// and the list then follows them directly.
constexpr int AVI_MOVI_AT = 2024;

static const uint32_t FCC_RIFF = AVI_FOURCC('R', 'I', 'F', 'F');
static const uint32_t FCC_AVI = AVI_FOURCC('A', 'V', 'I', ' ');
static const uint32_t FCC_LIST = AVI_FOURCC('L', 'I', 'S', 'T');
static const uint32_t FCC_HDRL = AVI_FOURCC('h', 'd', 'r', 'l');
static const uint32_t FCC_AVIH = AVI_FOURCC('a', 'v', 'i', 'h');
static const uint32_t FCC_STRL = AVI_FOURCC('s', 't', 'r', 'l');
static const uint32_t FCC_STRH = AVI_FOURCC('s', 't', 'r', 'h');
static const uint32_t FCC_STRF = AVI_FOURCC('s', 't', 'r', 'f');
static const uint32_t FCC_VIDS = AVI_FOURCC('v', 'i', 'd', 's');
static const uint32_t FCC_MOVI = AVI_FOURCC('m', 'o', 'v', 'i');
static const uint32_t FCC_REC = AVI_FOURCC('r', 'e', 'c', ' ');
static const uint32_t FCC_JUNK = AVI_FOURCC('J', 'U', 'N', 'K');
static const uint32_t FCC_IDX1 = AVI_FOURCC('i', 'd', 'x', '1');

static int avi_debug = 0;

// The do/while wrapper makes the macro one statement, so it can stand in an if without braces.
#define AVI_DEBUG(...)                                                                             \
  do {                                                                                             \
    if (avi_debug) {                                                                               \
      std::printf(__VA_ARGS__);                                                                    \
    }                                                                                              \
  } while (0)

// Takes a code in either sign, since avi_movie_find_stream returns its errors negated, and hands
// it back unchanged. The code is the index into the table, so the order of the messages is fixed;
// zero and codes above 8 print nothing.
int avi_error_print(int code)
{
  static const char *const messages[] = {
      nullptr,
      "AVI ERROR: compressed in an unsupported format\n",
      "AVI ERROR: could not open file\n",
      "AVI ERROR: could not read from file\n",
      "AVI ERROR: could not write to file\n",
      "AVI ERROR: file is in an illegal or unrecognized format\n",
      "AVI ERROR: error encountered while allocating memory\n",
      "AVI ERROR: movie did not contain expected item\n",
      "AVI ERROR: program made illegal request\n",
  };
  const int c = code < 0 ? -code : code;
  if (c >= 1 && c <= 8) {
    std::printf("%s", messages[c]);
  }
  return code;
}

/* Little-endian byte access. */

static void put16(unsigned char *p, int v)
{
  // The low byte goes first, and a negative value keeps its two's complement bits: 0x1234 is
  // stored as 34 12, -1 as FF FF.
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char *p, uint32_t v)
{
  for (int i = 0; i < 4; i++) {
    p[i] = (unsigned char)(v >> (8 * i));
  }
}

// The detour through uint16_t restores the sign: bytes FF FF make 65535, which becomes -1.
static int16_t get16(const unsigned char *p)
{
  return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

static uint32_t get32(const unsigned char *p)
{
  // Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more would
  // be shifted into the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A short read counts as failure, even when some bytes arrived. Asking for zero bytes succeeds.
static bool read_bytes(FILE *fp, unsigned char *out, size_t n)
{
  return std::fread(out, 1, n, fp) == n;
}

// Leaves *v untouched when four bytes cannot be read, so callers must test the result before using
// the value.
static bool read32(FILE *fp, uint32_t *v)
{
  unsigned char b[4];
  if (!read_bytes(fp, b, 4)) {
    return false;
  }
  *v = get32(b);
  return true;
}

// A zero or negative distance succeeds without moving, which lets callers pass "size minus what
// was read" for records shorter than expected. Seeking past the end of the file also succeeds, so
// the overrun only shows in avi_position_ok or in the next read.
static bool skip(FILE *fp, int64_t n)
{
  return n <= 0 || fseeko(fp, off_t(n), SEEK_CUR) == 0;
}

/* Records as they lie in the file. */

static void main_header_pack(const AviMainHeader *h, unsigned char out[64])
{
  put32(out, FCC_AVIH);
  // The size field leaves out the eight bytes of code and size: 14 values of 4 bytes make 56, and
  // the whole record is 64.
  put32(out + 4, 56);
  // The order of this array is the file's layout and must stay in step with the indices in
  // main_header_unpack.
  const int32_t values[14] = {h->MicroSecPerFrame, h->MaxBytesPerSec, h->PaddingGranularity,
                              h->Flags,            h->TotalFrames,    h->InitialFrames,
                              h->Streams,          h->SuggestedBufferSize,
                              h->Width,            h->Height,         h->Reserved[0],
                              h->Reserved[1],      h->Reserved[2],    h->Reserved[3]};
  for (int i = 0; i < 14; i++) {
    put32(out + 8 + 4 * i, uint32_t(values[i]));
  }
}

// Takes only the 56 bytes of values; fcc and size are set by the caller, which has already read
// them.
static void main_header_unpack(const unsigned char in[56], AviMainHeader *h)
{
  int32_t v[14];
  for (int i = 0; i < 14; i++) {
    v[i] = int32_t(get32(in + 4 * i));
  }
  h->MicroSecPerFrame = v[0];
  h->MaxBytesPerSec = v[1];
  h->PaddingGranularity = v[2];
  h->Flags = v[3];
  h->TotalFrames = v[4];
  h->InitialFrames = v[5];
  h->Streams = v[6];
  h->SuggestedBufferSize = v[7];
  h->Width = v[8];
  h->Height = v[9];
  std::memcpy(h->Reserved, v + 10, sizeof(h->Reserved));
}

/* The 48 bytes after type and handler. */
static void stream_header_pack_rest(const AviStreamHeader *sh, unsigned char out[48])
{
  put32(out, uint32_t(sh->Flags));
  put16(out + 4, sh->Priority);
  put16(out + 6, sh->Language);
  // Eight 32-bit values fill bytes 8 to 39, so the four 16-bit rectangle fields start at 40 and
  // end the record at 48.
  const int32_t values[8] = {sh->InitialFrames, sh->Scale,   sh->Rate,    sh->Start,
                             sh->Length,        sh->SuggestedBufferSize, sh->Quality,
                             sh->SampleSize};
  for (int i = 0; i < 8; i++) {
    put32(out + 8 + 4 * i, uint32_t(values[i]));
  }
  put16(out + 40, sh->left);
  put16(out + 42, sh->top);
  put16(out + 44, sh->right);
  put16(out + 46, sh->bottom);
}

static void stream_header_unpack_rest(const unsigned char in[48], AviStreamHeader *sh)
{
  sh->Flags = int32_t(get32(in));
  sh->Priority = get16(in + 4);
  sh->Language = get16(in + 6);
  // Same order as the array in stream_header_pack_rest; a field moved in one must be moved in the
  // other.
  int32_t *values[8] = {&sh->InitialFrames, &sh->Scale,   &sh->Rate,    &sh->Start,
                        &sh->Length,        &sh->SuggestedBufferSize, &sh->Quality,
                        &sh->SampleSize};
  for (int i = 0; i < 8; i++) {
    *values[i] = int32_t(get32(in + 8 + 4 * i));
  }
  sh->left = get16(in + 40);
  sh->top = get16(in + 42);
  sh->right = get16(in + 44);
  sh->bottom = get16(in + 46);
}

// Packs the 40 bytes of the format alone. The struct's own fcc and size members belong to the
// chunk around it and are written by avi_write_format.
static void bitmap_pack(const AviBitmapInfoHeader *f, unsigned char out[40])
{
  put32(out, uint32_t(f->Size));
  put32(out + 4, uint32_t(f->Width));
  put32(out + 8, uint32_t(f->Height));
  put16(out + 12, f->Planes);
  put16(out + 14, f->BitCount);
  put32(out + 16, f->Compression);
  put32(out + 20, uint32_t(f->SizeImage));
  put32(out + 24, uint32_t(f->XPelsPerMeter));
  put32(out + 28, uint32_t(f->YPelsPerMeter));
  put32(out + 32, uint32_t(f->ClrUsed));
  put32(out + 36, uint32_t(f->ClrImportant));
}

static void bitmap_unpack(const unsigned char in[40], AviBitmapInfoHeader *f)
{
  f->Size = int32_t(get32(in));
  f->Width = int32_t(get32(in + 4));
  f->Height = int32_t(get32(in + 8));
  f->Planes = get16(in + 12);
  f->BitCount = get16(in + 14);
  f->Compression = get32(in + 16);
  f->SizeImage = int32_t(get32(in + 20));
  f->XPelsPerMeter = int32_t(get32(in + 24));
  f->YPelsPerMeter = int32_t(get32(in + 28));
  f->ClrUsed = int32_t(get32(in + 32));
  f->ClrImportant = int32_t(get32(in + 36));
}

/* Reading. */

static int avi_format_from_code(uint32_t code, bool *known)
{
  *known = true;
  // A code of zero counts as plain RGB, so a stream that names no codec is still read.
  if (code == 0 || code == AVI_FOURCC('R', 'G', 'B', ' ') || code == AVI_FOURCC('D', 'I', 'B', ' ') ||
      code == AVI_FOURCC('R', 'A', 'W', ' ') || code == AVI_FOURCC('r', 'g', 'b', ' ')) {
    return AVI_FORMAT_AVI_RGB;
  }
  if (code == AVI_FOURCC('M', 'J', 'P', 'G') || code == AVI_FOURCC('m', 'j', 'p', 'g')) {
    return AVI_FORMAT_MJPEG;
  }
  *known = false;
  // The -1 is no frame format: callers test known before they cast the result to AviFrameFormat.
  return -1;
}

// Returns -1 when the size cannot be found; avi_position_ok then refuses any position.
static int64_t avi_file_size(FILE *fp)
{
  struct stat st;
  return fstat(fileno(fp), &st) == 0 ? int64_t(st.st_size) : -1;
}

/* The position must stay within the RIFF size and the file. */
static bool avi_position_ok(const AviMovieHandle *movie)
{
  // The RIFF size leaves out the first eight bytes of the file, hence the 8: a size of 1000 allows
  // positions up to 1008.
  const int64_t at = ftello(movie->fp);
  return at >= 0 && at <= movie->size + 8 && at <= movie->file_size;
}

/* Steps shared by opening and checking: the RIFF header, the main header and every stream
 * header with its format, the file left at the movi list's search start. */
static AviError avi_read_headers(AviMovieHandle *movie, int *video_streams)
{
  // An early return leaves what was allocated so far in movie, and avi_movie_close releases it.
  // The handle must come in zeroed, with fp and file_size set.
  FILE *fp = movie->fp;
  uint32_t code, size;
  if (!read32(fp, &code) || code != FCC_RIFF || !read32(fp, &size) || size == 0) {
    return AVI_ERROR_FORMAT;
  }
  movie->size = int64_t(size);
  movie->header = MEM_calloc_struct<AviMainHeader>("movieheader");
  if (!movie->header) {
    return AVI_ERROR_ALLOC;
  }
  uint32_t avi, list, list_size, hdrl, avih, header_size;
  unsigned char values[56];
  // The reads run from left to right and stop at the first mismatch, so the order of the
  // conditions is the order of the fields in the file. The 56 bytes of values are read whatever
  // header_size says.
  if (!read32(fp, &avi) || avi != FCC_AVI || !read32(fp, &list) || list != FCC_LIST ||
      !read32(fp, &list_size) || list_size == 0 || !read32(fp, &hdrl) || hdrl != FCC_HDRL ||
      !read32(fp, &avih) || avih != FCC_AVIH || !read32(fp, &header_size) || header_size == 0 ||
      !read_bytes(fp, values, sizeof(values))) {
    AVI_DEBUG("AVI DEBUG: bad initial header info\n");
    return AVI_ERROR_FORMAT;
  }
  movie->header->fcc = avih;
  movie->header->size = header_size;
  main_header_unpack(values, movie->header);
  // Steps over the extra bytes of a longer header. For a shorter one the distance is negative and
  // the position stays behind the 56 bytes.
  if (!skip(fp, int64_t(header_size) - 56)) {
    return AVI_ERROR_READING;
  }
  // The count is signed, so a stored value of 0x80000000 or more arrives negative and is refused
  // here, before it can size the array below.
  if (movie->header->Streams < 1) {
    AVI_DEBUG("AVI DEBUG: streams less than 1\n");
    return AVI_ERROR_FORMAT;
  }
  if (movie->header->Streams > AVI_MAX_STREAMS) {
    std::fprintf(stderr, "AVI: %d streams are more than the %d read\n", movie->header->Streams,
                 AVI_MAX_STREAMS);
    return AVI_ERROR_FORMAT;
  }
  movie->streams = MEM_calloc_array<AviStreamRec>(size_t(movie->header->Streams), "moviestreams");
  if (!movie->streams) {
    return AVI_ERROR_ALLOC;
  }

  // Each round expects a strl list with strh and then strf, and leaves the file at the next LIST
  // code, where the following round or the search for movi goes on.
  for (int s = 0; s < movie->header->Streams; s++) {
    AviStreamRec *rec = &movie->streams[s];
    uint32_t strl, strh, strh_size;
    if (!read32(fp, &list) || list != FCC_LIST || !read32(fp, &list_size) || list_size == 0 ||
        !read32(fp, &strl) || strl != FCC_STRL || !read32(fp, &strh) || strh != FCC_STRH ||
        !read32(fp, &strh_size) || strh_size == 0) {
      AVI_DEBUG("AVI DEBUG: bad stream header information\n");
      return AVI_ERROR_FORMAT;
    }
    rec->sh.fcc = strh;
    rec->sh.size = strh_size;
    unsigned char rest[48];
    // Type and handler are the first 8 of the header's 56 bytes, which leaves 48 for rest.
    if (!read32(fp, &rec->sh.Type) || !read32(fp, &rec->sh.Handler) ||
        !read_bytes(fp, rest, sizeof(rest))) {
      return AVI_ERROR_READING;
    }
    bool known = true;
    // Only video streams are held to a known codec. Streams of other types keep the zeroed format
    // and do not stop the movie from opening.
    if (rec->sh.Type == FCC_VIDS) {
      const int format = avi_format_from_code(rec->sh.Handler, &known);
      if (!known) {
        return AVI_ERROR_COMPRESSION;
      }
      rec->format = AviFrameFormat(format);
    }
    stream_header_unpack_rest(rest, &rec->sh);
    if (!skip(fp, int64_t(strh_size) - 56)) {
      return AVI_ERROR_READING;
    }

    uint32_t strf, strf_size;
    if (!read32(fp, &strf) || strf != FCC_STRF || !read32(fp, &strf_size)) {
      AVI_DEBUG("AVI DEBUG: no stream format information\n");
      return AVI_ERROR_FORMAT;
    }
    rec->sf_size = int(strf_size);
    // Only a video stream with a full 40-byte format gets an sf. For other streams it stays null
    // and the chunk is skipped, and a video stream with a shorter format is not counted in
    // video_streams.
    if (rec->sh.Type == FCC_VIDS && strf_size >= 40) {
      rec->sf = MEM_calloc_struct<AviBitmapInfoHeader>("streamformat");
      unsigned char bmi[40];
      if (!rec->sf) {
        return AVI_ERROR_ALLOC;
      }
      if (!read_bytes(fp, bmi, sizeof(bmi))) {
        return AVI_ERROR_READING;
      }
      rec->sf->fcc = int32_t(strf);
      rec->sf->size = int32_t(strf_size);
      bitmap_unpack(bmi, rec->sf);
      // An RGB or empty handler is not final: the format's compression code decides. Handler 0
      // with compression MJPG ends as AVI_FORMAT_MJPEG, while a handler of MJPG is taken as it is.
      if (rec->format == AVI_FORMAT_AVI_RGB) {
        const int format = avi_format_from_code(rec->sf->Compression, &known);
        if (!known) {
          return AVI_ERROR_COMPRESSION;
        }
        rec->format = AviFrameFormat(format);
      }
      if (!skip(fp, int64_t(strf_size) - 40)) {
        return AVI_ERROR_READING;
      }
      (*video_streams)++;
    }
    else if (!skip(fp, int64_t(strf_size))) {
      return AVI_ERROR_READING;
    }

    /* Other chunks of the stream list come before the next list. */
    for (;;) {
      uint32_t next, next_size;
      if (!read32(fp, &next)) {
        return AVI_ERROR_READING;
      }
      // The LIST code is put back, because whoever reads next expects to see it whole.
      if (next == FCC_LIST) {
        fseeko(fp, -4, SEEK_CUR);
        break;
      }
      // Sizes of 2^31 and above are refused, and the position is checked after each skip because a
      // seek past the end does not fail. Each round consumes at least eight bytes, so the loop
      // ends.
      if (!read32(fp, &next_size) || int32_t(next_size) < 0 || !skip(fp, next_size) ||
          !avi_position_ok(movie)) {
        AVI_DEBUG("AVI DEBUG: incorrect size in header or error in AVI\n");
        return AVI_ERROR_FORMAT;
      }
    }
  }
  return AVI_ERROR_NONE;
}

int avi_movie_check(const char *path)
{
  // A zeroed handle on the stack lets avi_movie_close clean up after a failure at any depth of
  // avi_read_headers.
  AviMovieHandle movie = {};
  movie.fp = path ? std::fopen(path, "rb") : nullptr;
  if (!movie.fp) {
    return 0;
  }
  movie.file_size = avi_file_size(movie.fp);
  int video = 0;
  const AviError err = avi_read_headers(&movie, &video);
  avi_movie_close(&movie);
  // Headers that parse are not enough: without a video stream that has a full format, the file is
  // not accepted. Frame dimensions and the index are not looked at here.
  return err == AVI_ERROR_NONE && video > 0 ? 1 : 0;
}

static bool avi_frame_dimensions_ok(const AviMovieHandle *movie)
{
  const AviMainHeader *h = movie->header;
  // The values are signed, so a stored 0xFFFFFFFF arrives as -1 and is refused like zero.
  return h->Width >= 1 && h->Height >= 1 && h->Width <= 32767 && h->Height <= 32767;
}

// After a failure the handle still holds its open file and whatever was allocated, until
// avi_movie_close is called on it. On success the file has a known movi position and, if the
// header announces one, a loaded index.
AviError avi_movie_open(const char *path, AviMovieHandle *movie)
{
  if (!movie) {
    return AVI_ERROR_OPTION;
  }
  // Wipes the handle without freeing anything, so one that is still open must be closed before it
  // is reused.
  std::memset(movie, 0, sizeof(*movie));
  // Zero marks a handle for reading. The avi_writer_ functions demand 1 and refuse this one.
  movie->type = 0;
  if (path) {
    std::snprintf(movie->path, sizeof(movie->path), "%s", path);
  }
  movie->fp = path ? std::fopen(path, "rb") : nullptr;
  if (!movie->fp) {
    return AVI_ERROR_OPEN;
  }
  movie->file_size = avi_file_size(movie->fp);
  FILE *fp = movie->fp;
  int video = 0;
  AviError err = avi_read_headers(movie, &video);
  if (err != AVI_ERROR_NONE) {
    return err;
  }
  if (!avi_frame_dimensions_ok(movie)) {
    std::fprintf(stderr, "%s: AVI frames of %d x %d are not read\n", path, movie->header->Width,
                 movie->header->Height);
    return AVI_ERROR_FORMAT;
  }
  {
    ImbLoadSource source(path);
    // The size is judged here, before the index is allocated and before any frame is read.
    if (!imb_load_size_allowed("AVI frame", uint64_t(movie->header->Width),
                               uint64_t(movie->header->Height))) {
      return AVI_ERROR_FORMAT;
    }
  }

  // Walks the chunks after the headers up to the movi list. The size found there is needed below
  // to step over the frames to the index.
  uint32_t movi_size = 0;
  for (;;) {
    uint32_t code, size;
    if (!read32(fp, &code) || !read32(fp, &size)) {
      return AVI_ERROR_READING;
    }
    // A chunk of size zero also ends the search. movi_size then stays 0, and the position behind
    // this chunk serves as the movi offset.
    if (size == 0) {
      break;
    }
    if (code == FCC_LIST) {
      uint32_t kind;
      if (!read32(fp, &kind)) {
        return AVI_ERROR_READING;
      }
      if (kind == FCC_MOVI) {
        movi_size = size;
        break;
      }
      // The list's size includes the four bytes of kind, which have already been read.
      if (!skip(fp, int64_t(size) - 4)) {
        return AVI_ERROR_READING;
      }
    }
    else if (!skip(fp, size)) {
      return AVI_ERROR_READING;
    }
    if (!avi_position_ok(movie)) {
      AVI_DEBUG("AVI DEBUG: incorrect size in header or error in AVI\n");
      return AVI_ERROR_FORMAT;
    }
  }
  // When reading, this is the first byte after the movi code. In a handle for writing the same
  // field holds the position of the list's size, eight bytes earlier: 2036 against 2028 when the
  // list starts at 2024.
  movie->movi_offset = ftello(fp);
  movie->read_offset = movie->movi_offset;
  AVI_DEBUG("movi_offset is %d\n", int(movie->movi_offset));

  // Without the flag no entries are loaded; avi_movie_stream_frames then reports 0 and
  // avi_movie_read_frame returns null.
  if (movie->header->Flags & AVIF_HASINDEX) {
    uint32_t idx1, size;
    // The four bytes of the movi code count in the list's size but have been read, so the skip is
    // shorter by 4 and lands where idx1 must stand.
    if (!skip(fp, int64_t(movi_size) - 4) || !read32(fp, &idx1) || idx1 != FCC_IDX1 ||
        !read32(fp, &size)) {
      AVI_DEBUG("AVI DEBUG: bad index informatio\n");
      return AVI_ERROR_FORMAT;
    }
    // One entry takes 16 bytes. A smaller index would give an empty table, and entries[0] is read
    // further down.
    if (size < 16) {
      AVI_DEBUG("AVI DEBUG: no index entries\n");
      return AVI_ERROR_FORMAT;
    }
    const int64_t at = ftello(fp);
    // Checked before the allocation, so a made-up size cannot ask for more entries than the file
    // has bytes for.
    if (at < 0 || int64_t(size) > movie->file_size - at) {
      std::fprintf(stderr, "%s: the AVI index of %u bytes runs past the end of the file\n", path,
                   size);
      return AVI_ERROR_FORMAT;
    }
    // An incomplete entry at the end is dropped: 40 bytes give 2 entries.
    movie->index_entries = int(size / 16);
    movie->entries = MEM_calloc_array<AviIndexEntry>(size_t(movie->index_entries),
                                                     "movieentries");
    if (!movie->entries) {
      return AVI_ERROR_ALLOC;
    }
    for (int i = 0; i < movie->index_entries; i++) {
      unsigned char e[16];
      if (!read_bytes(fp, e, sizeof(e))) {
        return AVI_ERROR_READING;
      }
      movie->entries[i].ChunkId = get32(e);
      movie->entries[i].Flags = int32_t(get32(e + 4));
      movie->entries[i].Offset = int32_t(get32(e + 8));
      movie->entries[i].Size = int32_t(get32(e + 12));
      if (avi_debug) {
        const char id[5] = {char(e[0]), char(e[1]), char(e[2]), char(e[3]), 0};
        std::printf("Index entry %04d: ChunkId:%s Flags:%d Offset:%d Size:%d\n", i, id,
                    movie->entries[i].Flags, movie->entries[i].Offset, movie->entries[i].Size);
      }
    }
    // Index offsets may count from the start of the file or from the movi code. If the first entry
    // equals the absolute position of the first chunk they are absolute, and 4 steps over the
    // chunk's code. Otherwise adding movi_offset does both: with movi at 2032, a chunk at 2048 has
    // offset 16, and 16 + 2036 = 2052, its size field.
    if (movie->entries[0].Offset == movie->movi_offset) {
      movie->read_offset = 4;
    }
  }
  AVI_DEBUG("AVI DEBUG: movie succesfully opened\n");
  return AVI_ERROR_NONE;
}

// Finds the stream numbered n, from zero, among those of the given type. Errors come back negated,
// so a negative result is not an index.
int avi_movie_find_stream(AviMovieHandle *movie, uint32_t type, int n)
{
  if (!movie || !movie->header) {
    return -AVI_ERROR_OPTION;
  }
  for (int i = 0; i < movie->header->Streams; i++) {
    // n is only counted down on a stream of the right type, because && stops before it otherwise.
    // With audio, video, video and n = 1, the result is 2.
    if (movie->streams[i].sh.Type == type && n-- == 0) {
      return i;
    }
  }
  return -AVI_ERROR_FOUND;
}

/* "%2.2d" of the stream followed by db, dc, wb or wc. */
static bool avi_chunk_of_stream(uint32_t id, int stream)
{
  // The code's first character is in its lowest byte, as AVI codes are read from the file by
  // get32.
  const char c[4] = {char(id), char(id >> 8), char(id >> 16), char(id >> 24)};
  // The stream number is compared as two decimal digits: stream 7 matches "07dc" but not "70dc".
  if (c[0] != '0' + (stream / 10) % 10 || c[1] != '0' + stream % 10) {
    return false;
  }
  return (c[2] == 'd' || c[2] == 'w') && (c[3] == 'b' || c[3] == 'c');
}

// Counts empty entries too, since those stand for repeated frames. A movie opened without an index
// has none.
int avi_movie_stream_frames(const AviMovieHandle *movie, int stream)
{
  if (!movie || !movie->entries || stream < 0) {
    return 0;
  }
  int count = 0;
  for (int i = 0; i < movie->index_entries; i++) {
    count += avi_chunk_of_stream(movie->entries[i].ChunkId, stream) ? 1 : 0;
  }
  return count;
}

void avi_movie_warn(AviMovieHandle *movie, const char *format, ...)
{
  // One message per opened movie: a damaged file would otherwise print one for each frame that is
  // asked for.
  if (movie->frame_warned) {
    return;
  }
  movie->frame_warned = 1;
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", movie->path[0] ? movie->path : "AVI movie", message);
}

// Finds the frame through the index, reads its chunk and has avi_convert_frame turn it into the
// wanted format. Null means a bad argument, a frame the index does not have, or a failed read or
// conversion. The file position is moved and not restored.
void *avi_movie_read_frame(AviMovieHandle *movie, AviFrameFormat format, int frame, int stream)
{
  if (!movie || !movie->fp || !movie->header || !movie->entries || frame < 0 || stream < 0 ||
      stream >= movie->header->Streams) {
    return nullptr;
  }
  /* The index entries of the stream's frames up to the wanted one, in index order. */
  int found = -1;
  int count = 0;
  // The list holds at most one number per index entry, so a large frame number cannot force a
  // large block: frame 1000000 in an index of 50 entries allocates 51.
  int *chain = MEM_calloc_array<int>(size_t(frame) + 1 > size_t(movie->index_entries) ?
                                         size_t(movie->index_entries) + 1 :
                                         size_t(frame) + 1,
                                     "avi frame entries");
  if (!chain) {
    return nullptr;
  }
  for (int i = 0; i < movie->index_entries && count <= frame; i++) {
    if (avi_chunk_of_stream(movie->entries[i].ChunkId, stream)) {
      chain[count++] = i;
    }
  }
  if (count > frame) {
    /* An empty entry repeats the frame before it. */
    for (int f = frame; f >= 0; f--) {
      // With entry sizes 900, 0, 0, 850, frame 2 steps back to the entry of frame 0. If there is
      // no filled entry before the wanted one, found stays -1 and the result is null.
      if (movie->entries[chain[f]].Size != 0) {
        found = chain[f];
        break;
      }
    }
  }
  MEM_free_block(chain);
  if (found < 0) {
    return nullptr;
  }
  // Lands on the chunk's size field rather than its code; avi_movie_open chose read_offset for
  // this. The sum is made in 64 bits because both parts come from the file.
  const int64_t at = int64_t(movie->entries[found].Offset) + movie->read_offset;
  uint32_t size;
  if (at < 0 || at > movie->file_size || fseeko(movie->fp, off_t(at), SEEK_SET) != 0 ||
      !read32(movie->fp, &size)) {
    return nullptr;
  }
  // Compares with the bytes left after the size field, before the allocation, as the size is the
  // file's own claim. The size in the index entry is not used for reading.
  if (int64_t(size) > movie->file_size - (at + 4)) {
    avi_movie_warn(movie, "AVI: frame %d's chunk of %u bytes runs past the end of the file", frame,
                   size);
    return nullptr;
  }
  // An empty chunk still gets a block of one byte, so that null can only mean a failed allocation.
  void *buffer = MEM_alloc_block(size ? size : 1, "readbuffer");
  if (!buffer) {
    return nullptr;
  }
  if (!read_bytes(movie->fp, static_cast<unsigned char *>(buffer), size)) {
    MEM_free_block(buffer);
    return nullptr;
  }
  size_t length = size;
  // The buffer is handed over to the conversion and is not freed here.
  return avi_convert_frame(movie, stream, buffer, movie->streams[stream].format, format, &length);
}

// The streams go before the header, because the header holds their count. Clearing the pointers
// makes a second call do nothing.
static void avi_handle_free(AviMovieHandle *movie)
{
  if (movie->streams) {
    for (int i = 0; movie->header && i < movie->header->Streams; i++) {
      if (movie->streams[i].sf) {
        MEM_free_block(movie->streams[i].sf);
      }
    }
    MEM_free_block(movie->streams);
  }
  if (movie->header) {
    MEM_free_block(movie->header);
  }
  if (movie->entries) {
    MEM_free_block(movie->entries);
  }
  if (movie->offset_table) {
    MEM_free_block(movie->offset_table);
  }
  movie->streams = nullptr;
  movie->header = nullptr;
  movie->entries = nullptr;
  movie->offset_table = nullptr;
}

// Works on a handle that was only partly opened, for reading or writing, and on one that is
// already closed. It writes no index and patches no sizes; a finished movie needs avi_writer_close
// for that.
AviError avi_movie_close(AviMovieHandle *movie)
{
  if (!movie) {
    return AVI_ERROR_NONE;
  }
  if (movie->fp) {
    std::fclose(movie->fp);
    movie->fp = nullptr;
  }
  avi_handle_free(movie);
  return AVI_ERROR_NONE;
}

/* Writing. A failed write is remembered and reported by the call in progress and by closing. */

static void avi_write(AviMovieHandle *movie, const void *data, size_t n)
{
  // The flag is not cleared by later successes, so callers may write a whole group of records and
  // test it once at the end.
  if (std::fwrite(data, 1, n, movie->fp) != n) {
    movie->write_failed = 1;
  }
}

static void avi_write32(AviMovieHandle *movie, uint32_t v)
{
  unsigned char b[4];
  put32(b, v);
  avi_write(movie, b, 4);
}

static int64_t avi_tell(AviMovieHandle *movie)
{
  return int64_t(ftello(movie->fp));
}

static void avi_seek(AviMovieHandle *movie, int64_t at)
{
  if (fseeko(movie->fp, off_t(at), SEEK_SET) != 0) {
    movie->write_failed = 1;
  }
}

// Fills in a size that was not known when its field was written, then returns to the old position
// so that writing goes on where it was.
static void avi_patch32(AviMovieHandle *movie, int64_t at, uint32_t v)
{
  const int64_t back = avi_tell(movie);
  avi_seek(movie, at);
  avi_write32(movie, v);
  avi_seek(movie, back);
}

static void avi_write_main_header(AviMovieHandle *movie)
{
  unsigned char b[64];
  main_header_pack(movie->header, b);
  avi_write(movie, b, sizeof(b));
}

static void avi_write_stream_header(AviMovieHandle *movie, int s)
{
  const AviStreamHeader *sh = &movie->streams[s].sh;
  unsigned char b[64];
  put32(b, FCC_STRH);
  put32(b + 4, 56);
  put32(b + 8, sh->Type);
  put32(b + 12, sh->Handler);
  stream_header_pack_rest(sh, b + 16);
  avi_write(movie, b, sizeof(b));
}

// 8 bytes of code and size and 40 of format make 48. The stream's sf must exist, as
// avi_writer_open sees to.
static void avi_write_format(AviMovieHandle *movie, int s)
{
  unsigned char b[48];
  put32(b, FCC_STRF);
  put32(b + 4, 40);
  bitmap_pack(movie->streams[s].sf, b + 8);
  avi_write(movie, b, sizeof(b));
}

/* Rewrites a record at its recorded position, keeping the file position. */
static void avi_rewrite(AviMovieHandle *movie, int64_t at, void (*write)(AviMovieHandle *, int),
                        int s)
{
  // The callback must write exactly as many bytes as the record had at first, or it would
  // overwrite what follows.
  const int64_t back = avi_tell(movie);
  avi_seek(movie, at);
  write(movie, s);
  avi_seek(movie, back);
}

// Gives the main header the signature that avi_rewrite expects; the stream number has no meaning
// here.
static void avi_write_main_header_at(AviMovieHandle *movie, int /*s*/)
{
  avi_write_main_header(movie);
}

// Takes one int per stream after stream_count, its frame format. It writes the headers with
// default values and leaves the file open at the start of the movi contents. As with
// avi_movie_open, a failed call leaves the handle to be released by avi_movie_close.
AviError avi_writer_open(const char *path, AviMovieHandle *movie, int stream_count, ...)
{
  if (!movie || stream_count < 1 || stream_count > AVI_MAX_STREAMS) {
    return AVI_ERROR_OPTION;
  }
  std::memset(movie, 0, sizeof(*movie));
  movie->type = 1;
  movie->fp = path ? std::fopen(path, "wb") : nullptr;
  if (!movie->fp) {
    return AVI_ERROR_OPEN;
  }
  // File positions of the records that are rewritten later: slot 0 is the main header, slot 1 + 2s
  // the header of stream s and slot 2 + 2s its format. Two streams need 5 slots.
  movie->offset_table = MEM_calloc_array<int64_t>(size_t(2 * stream_count + 1), "offsettable");
  movie->header = MEM_calloc_struct<AviMainHeader>("movieheader");
  movie->streams = MEM_calloc_array<AviStreamRec>(size_t(stream_count), "moviestreams");
  if (!movie->offset_table || !movie->header || !movie->streams) {
    return AVI_ERROR_ALLOC;
  }
  for (int i = 0; i < 2 * stream_count + 1; i++) {
    movie->offset_table[i] = -1;
  }
  AviMainHeader *h = movie->header;
  h->fcc = FCC_AVIH;
  h->size = 56;
  // About 15 frames a second, until avi_writer_set_option changes it. The streams express the same
  // time as Scale over Rate, 66667 / 1000000 of a second.
  h->MicroSecPerFrame = 66667;
  h->Flags = AVIF_HASINDEX | AVIF_MUSTUSEINDEX;
  h->Streams = stream_count;

  va_list ap;
  va_start(ap, stream_count);
  for (int s = 0; s < stream_count; s++) {
    const int format = va_arg(ap, int);
    AviStreamRec *rec = &movie->streams[s];
    rec->format = AviFrameFormat(format);
    // Checked before the format is used to look up the handler and compression codes.
    if (format < 0 || format > 3) {
      va_end(ap);
      return AVI_ERROR_FORMAT;
    }
    rec->sh.fcc = FCC_STRH;
    rec->sh.size = 56;
    rec->sh.Type = FCC_VIDS;
    rec->sh.Handler = avi_format_fcc_handler(format);
    rec->sh.Scale = 66667;
    rec->sh.Rate = 1000000;
    rec->sh.Quality = 10000;
    rec->sf = MEM_calloc_struct<AviBitmapInfoHeader>("moviestreamformatS");
    if (!rec->sf) {
      va_end(ap);
      return AVI_ERROR_ALLOC;
    }
    rec->sf_size = 40;
    rec->sf->fcc = int32_t(FCC_STRF);
    rec->sf->size = 40;
    rec->sf->Size = 40;
    rec->sf->Planes = 1;
    rec->sf->BitCount = 24;
    rec->sf->Compression = avi_format_compression(format);
  }
  va_end(ap);

  avi_write32(movie, FCC_RIFF);
  // Holds the place of the RIFF size at offset 4, which avi_writer_close fills in. The zero of the
  // hdrl list at offset 16 is patched at the end of this function.
  avi_write32(movie, 0);
  avi_write32(movie, FCC_AVI);
  avi_write32(movie, FCC_LIST);
  avi_write32(movie, 0);
  avi_write32(movie, FCC_HDRL);
  movie->offset_table[0] = avi_tell(movie);
  avi_write_main_header(movie);
  for (int s = 0; s < stream_count; s++) {
    avi_write32(movie, FCC_LIST);
    const int64_t strl_size_at = avi_tell(movie);
    avi_write32(movie, 0);
    avi_write32(movie, FCC_STRL);
    movie->offset_table[1 + 2 * s] = avi_tell(movie);
    avi_write_stream_header(movie, s);
    movie->offset_table[2 + 2 * s] = avi_tell(movie);
    avi_write_format(movie, s);
    // A list's size counts from behind its own size field: 4 bytes of strl, 64 of header and 48 of
    // format give 116.
    avi_patch32(movie, strl_size_at, uint32_t(avi_tell(movie) - strl_size_at - 4));
  }
  const int64_t at = avi_tell(movie);
  if (at < AVI_MOVI_AT - 8) {
    // The 8 taken off are the JUNK chunk's own code and size. After one stream the headers end at
    // 212, so 1804 zeros follow, and 212 + 8 + 1804 = 2024. That is the largest filling, and it
    // fits the 2048 bytes of zeros.
    const uint32_t junk = uint32_t(AVI_MOVI_AT - 8 - at);
    avi_write32(movie, FCC_JUNK);
    avi_write32(movie, junk);
    unsigned char zeros[2048] = {};
    avi_write(movie, zeros, junk);
  }
  const int64_t movi_list = avi_tell(movie);
  avi_write32(movie, FCC_LIST);
  // Position of the list's size field, not of its contents: avi_writer_close patches the size
  // here, and index offsets count from the movi code 4 bytes on.
  movie->movi_offset = avi_tell(movie);
  avi_write32(movie, 0);
  avi_write32(movie, FCC_MOVI);
  // The hdrl list's contents begin at offset 20 and run up to the movi list, with the JUNK chunk
  // inside: 2024 - 20 = 2004.
  avi_patch32(movie, 16, uint32_t(movi_list - 20));
  return movie->write_failed ? AVI_ERROR_WRITING : AVI_ERROR_NONE;
}

AviError avi_writer_set_option(AviMovieHandle *movie, int type, int stream, int option,
                               void *value)
{
  // Options can only change before the first frame, as avi_writer_write_frame raises TotalFrames.
  if (!movie || !movie->header || movie->type != 1 || movie->header->TotalFrames != 0 || !value) {
    return AVI_ERROR_OPTION;
  }
  if (type == AVI_OPTION_TYPE_STRH || type == AVI_OPTION_TYPE_STRF) {
    return AVI_ERROR_NONE;
  }
  if (type != AVI_OPTION_TYPE_MAIN) {
    return AVI_ERROR_OPTION;
  }
  (void)stream;
  AviMainHeader *h = movie->header;
  const int streams = h->Streams;
  switch (option) {
  case AVI_OPTION_WIDTH:
  case AVI_OPTION_HEIGHT: {
    // The type behind value depends on the option: an int for width, height and quality, a double
    // for the frame rate.
    const int v = *static_cast<int *>(value);
    if (option == AVI_OPTION_WIDTH) {
      h->Width = v;
    }
    else {
      h->Height = v;
    }
    // Three bytes per pixel, worked out again at each of the two options. It stays 0 until both
    // are set; 640 x 480 gives 921600.
    h->SuggestedBufferSize = h->Width * h->Height * 3;
    for (int s = 0; s < streams; s++) {
      AviStreamRec *rec = &movie->streams[s];
      if (rec->sh.Type != FCC_VIDS) {
        continue;
      }
      if (option == AVI_OPTION_WIDTH) {
        rec->sf->Width = v;
        rec->sh.right = int16_t(v);
      }
      else {
        rec->sf->Height = v;
        rec->sh.bottom = int16_t(v);
      }
      rec->sh.SuggestedBufferSize = h->SuggestedBufferSize;
      rec->sf->SizeImage = h->SuggestedBufferSize;
    }
    break;
  }
  case AVI_OPTION_QUALITY: {
    const int q = *static_cast<int *>(value);
    for (int s = 0; s < streams; s++) {
      if (movie->streams[s].sh.Type == FCC_VIDS) {
        // The header's quality has a hundred times finer steps: 90 is stored as 9000.
        movie->streams[s].sh.Quality = q * 100;
      }
    }
    break;
  }
  case AVI_OPTION_FRAMERATE: {
    const double rate = *static_cast<double *>(value);
    // 25 frames a second give 40000 microseconds. Rate stays at 1000000, so only Scale has to
    // follow.
    const double usec = rate != 0.0 ? 1000000.0 / rate : 0.0;
    // A rate of zero, or one so high that a frame lasts less than a microsecond, leaves the old
    // timing in place.
    if (int(usec) != 0) {
      h->MicroSecPerFrame = int(usec);
      for (int s = 0; s < streams; s++) {
        if (movie->streams[s].sh.Type == FCC_VIDS) {
          movie->streams[s].sh.Scale = h->MicroSecPerFrame;
        }
      }
    }
    break;
  }
  default:
    break;
  }
  // The formats and the main header are brought up to date in the file at once. Changes to a
  // stream header, such as Scale or Quality, reach it with the next frame, when
  // avi_writer_write_frame rewrites that header.
  for (int s = 0; s < streams; s++) {
    if (movie->streams[s].sh.Type == FCC_VIDS) {
      avi_rewrite(movie, movie->offset_table[2 + 2 * s], avi_write_format, s);
    }
  }
  avi_rewrite(movie, movie->offset_table[0], avi_write_main_header_at, 0);
  return movie->write_failed ? AVI_ERROR_WRITING : AVI_ERROR_NONE;
}

// Takes three arguments for each stream, in stream order: an int format, the buffer and its size_t
// length. The frame becomes a rec list with one chunk per stream, and the headers on disk are
// updated with it.
AviError avi_writer_write_frame(AviMovieHandle *movie, int frame_num, ...)
{
  if (!movie || movie->type != 1 || !movie->header) {
    return AVI_ERROR_OPTION;
  }
  const int streams = movie->header->Streams;
  va_list ap;
  va_start(ap, frame_num);
  if (frame_num < 0) {
    /* The buffers are taken over even when the frame is refused. */
    for (int s = 0; s < streams; s++) {
      va_arg(ap, int);
      void *buffer = va_arg(ap, void *);
      va_arg(ap, size_t);
      if (buffer) {
        MEM_free_block(buffer);
      }
    }
    va_end(ap);
    return AVI_ERROR_OPTION;
  }
  // Each frame owns streams + 1 index slots, the first for its rec list and the others for its
  // chunks. With 2 streams, frame 4 uses slots 12 to 14 and needs a table of 15. Slots of frame
  // numbers that were skipped stay zero and are written out that way.
  const int needed = (frame_num + 1) * (streams + 1);
  if (needed > movie->index_entries) {
    AviIndexEntry *grown = MEM_calloc_array<AviIndexEntry>(size_t(needed), "newidxentry");
    if (!grown) {
      va_end(ap);
      return AVI_ERROR_ALLOC;
    }
    if (movie->entries) {
      std::memcpy(grown, movie->entries, sizeof(AviIndexEntry) * size_t(movie->index_entries));
      MEM_free_block(movie->entries);
    }
    movie->entries = grown;
    movie->index_entries = needed;
  }
  // Frames are appended in the order of the calls, whatever their numbers; only the index puts
  // them in order.
  fseeko(movie->fp, 0, SEEK_END);
  const int64_t movi_code = movie->movi_offset + 4;
  const int64_t rec_at = avi_tell(movie);
  avi_write32(movie, FCC_LIST);
  avi_write32(movie, 0);
  avi_write32(movie, FCC_REC);
  AviError result = AVI_ERROR_NONE;
  for (int s = 0; s < streams; s++) {
    const AviFrameFormat format = AviFrameFormat(va_arg(ap, int));
    void *buffer = va_arg(ap, void *);
    size_t size = va_arg(ap, size_t);
    AviStreamRec *rec = &movie->streams[s];
    // The stream's own format decides what is stored. The returned buffer replaces the one passed
    // in and is the one freed below.
    buffer = avi_convert_frame(movie, s, buffer, format, rec->format, &size);
    if (!buffer) {
      /* The frame keeps an empty chunk, so readers repeat the previous one. */
      size = 0;
      result = AVI_ERROR_FORMAT;
    }
    // Chunks are filled up to a multiple of 4, so 5 bytes become 8 and 0 stays 0. The padded
    // length goes into both the chunk and the index.
    const uint32_t padded = uint32_t((size + 3) & ~size_t(3));
    const int64_t chunk_at = avi_tell(movie);
    char id[5];
    // Stream 3 gives "03dc", the form avi_chunk_of_stream looks for. The remainder keeps the
    // number to two digits, so the code and its ending zero fit in 5 bytes.
    std::snprintf(id, sizeof(id), "%2.2ddc", s % 100);
    const uint32_t chunk_id = AVI_FOURCC(id[0], id[1], id[2], id[3]);
    avi_write32(movie, chunk_id);
    avi_write32(movie, padded);
    if (buffer) {
      avi_write(movie, buffer, size);
      MEM_free_block(buffer);
    }
    static const unsigned char zeros[4] = {};
    avi_write(movie, zeros, padded - size);
    AviIndexEntry *e = &movie->entries[frame_num * (streams + 1) + s + 1];
    e->ChunkId = chunk_id;
    e->Flags = AVIIF_KEYFRAME;
    // Counts from the movi code, so the first chunk of the first frame has offset 16: 4 for the
    // code and 12 for the rec list's head.
    e->Offset = int32_t(chunk_at - movi_code);
    e->Size = int32_t(padded);
    rec->sh.Length++;
    avi_rewrite(movie, movie->offset_table[1 + 2 * s], avi_write_stream_header, s);
  }
  va_end(ap);
  // Counts from behind the size field at rec_at + 4, so the rec code is included but the LIST code
  // and the size are not.
  const uint32_t rec_size = uint32_t(avi_tell(movie) - rec_at - 8);
  avi_patch32(movie, rec_at + 4, rec_size);
  AviIndexEntry *e = &movie->entries[frame_num * (streams + 1)];
  e->ChunkId = FCC_REC;
  e->Flags = AVIIF_LIST;
  e->Offset = int32_t(rec_at - movi_code);
  e->Size = int32_t(rec_size);
  movie->header->TotalFrames++;
  avi_rewrite(movie, movie->offset_table[0], avi_write_main_header_at, 0);
  // A write error outranks a failed conversion, and because the flag stays set, each later frame
  // reports it too.
  if (movie->write_failed) {
    return AVI_ERROR_WRITING;
  }
  return result;
}

// Appends the index, fills in the two sizes left open by avi_writer_open and frees the handle's
// tables. The tables are freed even when writing failed, so no second close is needed.
AviError avi_writer_close(AviMovieHandle *movie)
{
  if (!movie || movie->type != 1 || !movie->fp) {
    return AVI_ERROR_OPTION;
  }
  fseeko(movie->fp, 0, SEEK_END);
  const int64_t idx1_at = avi_tell(movie);
  avi_write32(movie, FCC_IDX1);
  // Without any frame the index is empty, and avi_movie_open refuses such a file.
  avi_write32(movie, uint32_t(movie->index_entries) * 16);
  for (int i = 0; i < movie->index_entries; i++) {
    unsigned char b[16];
    const AviIndexEntry &e = movie->entries[i];
    put32(b, e.ChunkId);
    put32(b + 4, uint32_t(e.Flags));
    put32(b + 8, uint32_t(e.Offset));
    put32(b + 12, uint32_t(e.Size));
    avi_write(movie, b, sizeof(b));
  }
  const int64_t end = avi_tell(movie);
  avi_patch32(movie, 4, uint32_t(end - 8));
  // The movi list ends where the index begins. This is the size that leads avi_movie_open from the
  // movi code straight to idx1.
  avi_patch32(movie, movie->movi_offset, uint32_t(idx1_at - movie->movi_offset - 4));
  // Closing flushes what is still buffered, so a full disk may only show here and counts as a
  // failed write.
  if (std::fclose(movie->fp) != 0) {
    movie->write_failed = 1;
  }
  movie->fp = nullptr;
  const int failed = movie->write_failed;
  avi_handle_free(movie);
  return failed ? AVI_ERROR_WRITING : AVI_ERROR_NONE;
}
