/*
 * Checks the AVI writer and reader against each other, against the bytes in the file and, where it
 * is installed, against ffmpeg. write_movie stores frames computed by rgb_frame; many tests then
 * patch a few header, index or chunk bytes and read the result back, an empty vector from
 * read_frame meaning that no frame came. A block given to avi_writer_write_frame passes to the
 * writer, while one returned by avi_movie_read_frame must be freed by the caller. The fixed
 * offsets rest on the writer's layout: main header data at 32, the "movi" list at 2024 and its
 * first frame list at 2036.
 */
#include "IMB_avi.h"

#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>

using namespace imb_test;

namespace
{
// Builds the number from single bytes, lowest first as RIFF stores it, whatever the machine's own
// order. at + 3 must lie inside the data.
uint32_t get32(const Bytes &b, size_t at)
{
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}

// Counterpart of get32: overwrites four bytes in place and never grows the data. 100 becomes the
// bytes 100, 0, 0, 0.
void put32(Bytes *b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++) {
    (*b)[at + i] = (unsigned char)(v >> (8 * i));
  }
}

// Returns the offset of the code itself, so a chunk's size is at + 4 and its data at + 8. It
// compares at each byte and knows nothing of chunk borders; callers looking for frame chunks or
// the index start at 2036 to pass over the headers.
size_t find(const Bytes &b, const char *code, size_t from = 0)
{
  for (size_t i = from; i + 4 <= b.size(); i++) {
    if (std::memcmp(b.data() + i, code, 4) == 0) {
      return i;
    }
  }
  return std::string::npos;
}

/* A plain RGB frame whose pixels tell frame, row and column apart. */
unsigned char *rgb_frame(int width, int height, int frame)
{
  unsigned char *p = static_cast<unsigned char *>(
      MEM_alloc_block(size_t(width) * height * 3, "test frame"));
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned char *px = p + (size_t(y) * width + x) * 3;
      // In frame 1 the pixel at x 2, y 3 is 54, 15, 170. Values wrap at 256, for instance red from
      // x = 37 on in frame 0, and such jumps are hard edges for JPEG.
      px[0] = (unsigned char)(x * 7 + frame * 40);
      px[1] = (unsigned char)(y * 5);
      px[2] = (unsigned char)(200 - frame * 30);
    }
  }
  return p;
}

/* Writes frames of plain RGB to path in the stream format; the size options first. */
void write_movie(const std::string &path, AviFrameFormat format, int width, int height,
                 int frames, bool interlace = false)
{
  AviMovieHandle movie;
  ASSERT_EQ(avi_writer_open(path.c_str(), &movie, 1, int(format)), AVI_ERROR_NONE);
  int w = width, h = height, quality = 90;
  // 25 frames a second come back from the header as 1000000 / 25 = 40000 microseconds a frame.
  double rate = 25.0;
  ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &w), AVI_ERROR_NONE);
  ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_HEIGHT, &h), AVI_ERROR_NONE);
  ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_QUALITY, &quality), AVI_ERROR_NONE);
  ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_FRAMERATE, &rate), AVI_ERROR_NONE);
  // A field of the handle, not an option, so it is set between opening and the first frame.
  movie.interlace = interlace;
  for (int f = 0; f < frames; f++) {
    // The writer frees the block, so a new one is made for each frame.
    ASSERT_EQ(avi_writer_write_frame(&movie, f, int(AVI_FORMAT_RGB24), rgb_frame(width, height, f),
                                     size_t(width) * height * 3),
              AVI_ERROR_NONE);
  }
  ASSERT_EQ(avi_writer_close(&movie), AVI_ERROR_NONE);
}

std::vector<unsigned char> read_frame(const std::string &path, AviFrameFormat format, int frame,
                                      size_t length)
{
  AviMovieHandle movie;
  std::vector<unsigned char> out;
  if (avi_movie_open(path.c_str(), &movie) == AVI_ERROR_NONE) {
    unsigned char *p = static_cast<unsigned char *>(avi_movie_read_frame(&movie, format, frame, 0));
    if (p) {
      // Copies length bytes without asking how large the frame is; callers must pass no more than
      // the format gives, 3 bytes a pixel for RGB24 and 4 for RGB32.
      out.assign(p, p + length);
      MEM_free_block(p);
    }
  }
  // Runs after a failed open as well, so avi_movie_close has to cope with a handle that was filled
  // only in part.
  avi_movie_close(&movie);
  return out;
}

/* The largest difference of a lossless frame, the mean difference of a coded one. */
int frame_difference(const std::vector<unsigned char> &a, const unsigned char *b, size_t n,
                     bool mean)
{
  if (a.size() < n) {
    // One more than two bytes can differ, so a missing or short frame fails whatever tolerance the
    // caller has.
    return 256;
  }
  int worst = 0;
  double sum = 0.0;
  for (size_t i = 0; i < n; i++) {
    const int d = std::abs(int(a[i]) - int(b[i]));
    worst = std::max(worst, d);
    sum += d;
  }
  // The mean is rounded to the nearest whole number: 4.4 counts as 4 and passes a tolerance of 4,
  // 4.5 counts as 5 and doesn't.
  return mean ? int(sum / double(n) + 0.5) : worst;
}

std::string ffprobe(const std::string &path)
{
  // Prints one line of codec, width, height and counted frames. Error text is merged into the same
  // output, so an exact comparison fails on it and shows it.
  const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
                          path + "' 2>&1";
  FILE *pipe = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (pipe && std::fgets(buf, sizeof(buf), pipe)) {
    out += buf;
  }
  if (pipe) {
    pclose(pipe);
  }
  return out;
}
} // namespace

TEST(AviWrite, LayoutOfThreeMjpegFrames)
{
  ScratchDir dir;
  const std::string path = dir.file("m.avi");
  write_movie(path, AVI_FORMAT_MJPEG, 32, 16, 3);
  const Bytes b = read_file(path);
  ASSERT_GT(b.size(), 2100u);
  // A RIFF size leaves out the 8 bytes of its own code and size field.
  EXPECT_EQ(get32(b, 4), b.size() - 8);
  // The header list's size field is at 16 and its data starts at 20, so this value makes the list
  // end exactly where the "movi" list begins.
  EXPECT_EQ(get32(b, 16), 2024u - 20);
  EXPECT_EQ(std::memcmp(b.data() + 2024, "LIST", 4), 0);
  EXPECT_EQ(std::memcmp(b.data() + 2032, "movi", 4), 0);
  const size_t idx1 = find(b, "idx1", 2036);
  ASSERT_NE(idx1, std::string::npos);
  // Each frame has two entries of 16 bytes, one for its "rec " list and one for the "00dc" chunk
  // inside, which makes 6 for three frames.
  EXPECT_EQ(get32(b, idx1 + 4), 6u * 16);
  // Counted from 2032, just after the size field, up to the index.
  EXPECT_EQ(get32(b, 2028), idx1 - 2028 - 4);
  EXPECT_EQ(std::memcmp(b.data() + idx1 + 8, "rec ", 4), 0);
  EXPECT_EQ(std::memcmp(b.data() + idx1 + 24, "00dc", 4), 0);
  // The flags of the second entry: 0x10 marks a key frame, as each MJPEG frame decodes without the
  // others.
  EXPECT_EQ(get32(b, idx1 + 8 + 16 + 4), 0x10u);
  EXPECT_EQ(get32(b, idx1 + 8 + 8), 4u); /* the first frame list, 4 bytes after "movi" */

  AviMovieHandle movie;
  ASSERT_EQ(avi_movie_open(path.c_str(), &movie), AVI_ERROR_NONE);
  EXPECT_EQ(movie.header->TotalFrames, 3);
  EXPECT_EQ(movie.header->MicroSecPerFrame, 40000);
  EXPECT_EQ(movie.header->Width, 32);
  EXPECT_EQ(movie.streams[0].sh.Length, 3);
  // The quality of 90 is stored times 100.
  EXPECT_EQ(movie.streams[0].sh.Quality, 9000);
  EXPECT_EQ(movie.streams[0].sh.Scale, 40000);
  EXPECT_EQ(movie.streams[0].format, AVI_FORMAT_MJPEG);
  EXPECT_EQ(movie.index_entries, 6);
  EXPECT_EQ(movie.movi_offset, 2036);
  EXPECT_EQ(avi_movie_find_stream(&movie, AVI_FOURCC('v', 'i', 'd', 's'), 0), 0);
  // The movie has one stream, so asking for a second one fails. Errors come back negated, because
  // 0 and above are stream numbers.
  EXPECT_EQ(avi_movie_find_stream(&movie, AVI_FOURCC('v', 'i', 'd', 's'), 1), -AVI_ERROR_FOUND);
  EXPECT_EQ(avi_movie_find_stream(nullptr, 0, 0), -AVI_ERROR_OPTION);
  avi_movie_close(&movie);
  EXPECT_EQ(avi_movie_check(path.c_str()), 1);
}

TEST(AviWrite, OptionsAfterTheFirstFrameAndNegativeFramesAreRefused)
{
  ScratchDir dir;
  AviMovieHandle movie;
  ASSERT_EQ(avi_writer_open(dir.file("o.avi").c_str(), &movie, 1, int(AVI_FORMAT_AVI_RGB)),
            AVI_ERROR_NONE);
  int w = 4, h = 2;
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &w);
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_HEIGHT, &h);
  // The second argument selects which header the option goes to: 0 and 1 are accepted here, 3 is
  // not.
  EXPECT_EQ(avi_writer_set_option(&movie, 1, 0, AVI_OPTION_WIDTH, &w), AVI_ERROR_NONE);
  EXPECT_EQ(avi_writer_set_option(&movie, 3, 0, AVI_OPTION_WIDTH, &w), AVI_ERROR_OPTION);
  // No pointer to the frame is kept, so the writer has to free the block even when it refuses to
  // write it.
  EXPECT_EQ(avi_writer_write_frame(&movie, -1, int(AVI_FORMAT_RGB24), rgb_frame(4, 2, 0),
                                   size_t(24)),
            AVI_ERROR_OPTION);
  ASSERT_EQ(avi_writer_write_frame(&movie, 0, int(AVI_FORMAT_RGB24), rgb_frame(4, 2, 0),
                                   size_t(24)),
            AVI_ERROR_NONE);
  int wider = 8;
  // Frames of width 4 are already in the file, so a new width is refused and the header keeps the
  // old one.
  EXPECT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &wider), AVI_ERROR_OPTION);
  EXPECT_EQ(movie.header->Width, 4);
  EXPECT_EQ(avi_writer_close(&movie), AVI_ERROR_NONE);
}

TEST(AviWrite, ChunksArePaddedToFourBytes)
{
  ScratchDir dir;
  const std::string path = dir.file("c.avi");
  AviMovieHandle movie;
  ASSERT_EQ(avi_writer_open(path.c_str(), &movie, 1, int(AVI_FORMAT_MJPEG)), AVI_ERROR_NONE);
  int w = 16, h = 16;
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &w);
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_HEIGHT, &h);
  /* Already in the stream's format: written as given. */
  unsigned char *ten = static_cast<unsigned char *>(MEM_alloc_block(10, "test chunk"));
  // These bytes are no JPEG. That doesn't matter, since a frame already in the stream's format is
  // not converted, and the marker value makes the end of the data easy to tell from the padding.
  std::memset(ten, 0xAB, 10);
  ASSERT_EQ(avi_writer_write_frame(&movie, 0, int(AVI_FORMAT_MJPEG), ten, size_t(10)),
            AVI_ERROR_NONE);
  ASSERT_EQ(avi_writer_close(&movie), AVI_ERROR_NONE);
  const Bytes b = read_file(path);
  const size_t chunk = find(b, "00dc", 2036);
  ASSERT_NE(chunk, std::string::npos);
  // 10 bytes are rounded up to 12, and the size field counts the two zero bytes too.
  EXPECT_EQ(get32(b, chunk + 4), 12u);
  EXPECT_EQ(b[chunk + 8 + 9], 0xAB);
  EXPECT_EQ(b[chunk + 8 + 10], 0);
  EXPECT_EQ(b[chunk + 8 + 11], 0);
  // 4 bytes for "rec ", 8 for the chunk's code and size, 12 for its padded data: 24 in all.
  EXPECT_EQ(get32(b, 2036 + 4), 4u + 8 + 12); /* the frame list's size */
}

TEST(AviFormats, RoundTripsThroughEveryStreamFormat)
{
  struct Case {
    const char *name;
    AviFrameFormat stream;
    int width, height;
    int tolerance;
  };
  // Plain RGB must come back exactly, so its tolerance bounds the largest difference; for MJPEG it
  // bounds the mean.
  const Case cases[] = {
      {"AVI RGB, odd width", AVI_FORMAT_AVI_RGB, 5, 3, 0},
      {"AVI RGB, even width", AVI_FORMAT_AVI_RGB, 8, 4, 0},
      {"MJPEG, padded", AVI_FORMAT_MJPEG, 100, 50, 4},
      {"MJPEG, multiples of 16", AVI_FORMAT_MJPEG, 64, 32, 4},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("r.avi");
    write_movie(path, c.stream, c.width, c.height, 2);
    const size_t n = size_t(c.width) * c.height * 3;
    // Compares frame 1 rather than 0, so a reader that ignored the frame number would be caught.
    unsigned char *want = rgb_frame(c.width, c.height, 1);
    const bool coded = c.stream == AVI_FORMAT_MJPEG;
    EXPECT_LE(frame_difference(read_frame(path, AVI_FORMAT_RGB24, 1, n), want, n, coded),
              c.tolerance);
    /* 32-bit frames read as R, G, B, 255. */
    const std::vector<unsigned char> rgba = read_frame(path, AVI_FORMAT_RGB32, 1, n / 3 * 4);
    ASSERT_EQ(rgba.size(), n / 3 * 4);
    // A pixel index, turned into byte offsets by 4 for RGBA and by 3 for RGB; the + 1 picks green.
    const size_t middle = n / 3 / 2;
    EXPECT_NEAR(rgba[4 * middle + 1], want[3 * middle + 1], coded ? 12 : 0);
    // Byte 7 is the alpha of the second pixel.
    EXPECT_EQ(rgba[7], 255);
    MEM_free_block(want);
  }
}

TEST(AviFormats, AviRgbRowsAndMjpegPadding)
{
  ScratchDir dir;
  const std::string rgb = dir.file("rgb.avi");
  write_movie(rgb, AVI_FORMAT_AVI_RGB, 5, 2, 1);
  AviMovieHandle movie;
  ASSERT_EQ(avi_movie_open(rgb.c_str(), &movie), AVI_ERROR_NONE);
  unsigned char *raw =
      static_cast<unsigned char *>(avi_movie_read_frame(&movie, AVI_FORMAT_AVI_RGB, 0, 0));
  ASSERT_NE(raw, nullptr);
  // 5 pixels take 15 bytes, padded to 16, and two such rows make 32. The allocator may give a
  // longer block, hence no test for equality.
  EXPECT_EQ(MEM_block_length(raw) >= 32, true);
  unsigned char *top = rgb_frame(5, 2, 0);
  /* Bottom row first, B, G, R, then a zero byte to 16. */
  EXPECT_EQ(raw[0], top[15 + 2]);
  // top + 15 is where the second row starts, the picture's bottom one. Its red byte comes third in
  // the file, because the order there is B, G, R.
  EXPECT_EQ(raw[2], top[15 + 0]);
  EXPECT_EQ(raw[15], 0);
  EXPECT_EQ(raw[16 + 2], top[0]);
  // Entry 0 is the frame's list, entry 1 the chunk with the pixels.
  EXPECT_EQ(movie.entries[1].Size, 32);
  MEM_free_block(raw);
  MEM_free_block(top);
  avi_movie_close(&movie);

  const std::string mjpeg = dir.file("mj.avi");
  write_movie(mjpeg, AVI_FORMAT_MJPEG, 100, 50, 1);
  ASSERT_EQ(avi_movie_open(mjpeg.c_str(), &movie), AVI_ERROR_NONE);
  const size_t size = size_t(movie.entries[1].Size);
  unsigned char *jpeg =
      static_cast<unsigned char *>(avi_movie_read_frame(&movie, AVI_FORMAT_MJPEG, 0, 0));
  ASSERT_NE(jpeg, nullptr);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg, (unsigned long)size);
  // Must come before jpeg_read_header, as libjpeg drops APP0 segments it was not told to keep.
  jpeg_save_markers(&cinfo, JPEG_APP0, 0xFFFF);
  ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
  // 100 is padded to 7 x 16 = 112, and the height of 50 to 4 x 16 = 64.
  EXPECT_EQ(cinfo.image_width, 112u);
  EXPECT_EQ(cinfo.image_height, 64u);
  EXPECT_EQ(cinfo.comp_info[0].component_id, 0);
  // Chroma is halved across but not down: the first component has 2 samples across for 1 down.
  EXPECT_EQ(cinfo.comp_info[0].h_samp_factor, 2);
  EXPECT_EQ(cinfo.comp_info[0].v_samp_factor, 1);
  ASSERT_NE(cinfo.marker_list, nullptr);
  EXPECT_EQ(cinfo.marker_list->data_length, 60u);
  // Compares five bytes, so the zero after the four letters counts as well.
  EXPECT_EQ(std::memcmp(cinfo.marker_list->data, "AVI1", 5), 0);
  jpeg_destroy_decompress(&cinfo);
  /* No Huffman table segment: the decoder falls back on the standard tables. */
  bool dht = false;
  for (size_t i = 0; i + 1 < size; i++) {
    // FF C4 opens a Huffman table segment. Coded picture data can't imitate it, because a data
    // byte FF is followed there by a stuffed 00.
    dht |= jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4;
  }
  EXPECT_FALSE(dht);
  MEM_free_block(jpeg);
  avi_movie_close(&movie);
}

TEST(AviFormats, InterlacedMjpegReadsBackWithTheFirstFieldOnEvenRows)
{
  /* Fields of 32 rows need no padding; those of 20 and 25 rows are padded to 32 each, more than
   * the frame's own padded height holds. */
  const struct {
    int width, height;
  } sizes[] = {{32, 64}, {32, 40}, {20, 50}};
  ScratchDir dir;
  for (const auto &size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const std::string path = dir.file("i.avi");
    // The last argument asks for two fields. With 40 rows each field has 20, padded to 32, so the
    // two decode to 64 rows where the frame on its own would be padded to 48.
    write_movie(path, AVI_FORMAT_MJPEG, size.width, size.height, 1, true);
    const size_t row = size_t(size.width) * 3, n = row * size_t(size.height);
    const std::vector<unsigned char> back = read_frame(path, AVI_FORMAT_RGB24, 0, n);
    ASSERT_EQ(back.size(), n);
    unsigned char *want = rgb_frame(size.width, size.height, 0);
    EXPECT_LE(frame_difference(back, want, n, true), 4);
    /* Rows 1 and the last come from the second field: each still matches its own row. */
    EXPECT_NEAR(back[row + 1], want[row + 1], 12);
    // Byte 1 of a row is green, which in rgb_frame depends on the row alone.
    EXPECT_NEAR(back[n - row + 1], want[n - row + 1], 12);
    MEM_free_block(want);
  }
}

/* Other programs write MJPEG frames at the movie's own size, not padded to multiples of 16:
 * such a frame is whole, not the first of two fields. */
TEST(AviRead, UnpaddedMjpegFramesOfOtherWriters)
{
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ffmpeg is not available";
  }
  // Sizes below, beside and above multiples of 16, down to a single pixel, where padding or field
  // detection would go wrong first.
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {8, 8}, {17, 9}, {40, 30}};
  ScratchDir dir;
  for (const auto &size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const std::string path = dir.file("other.avi"), raw = dir.file("other.rgb");
    const std::string source = "testsrc=size=" + std::to_string(size.width) + "x" +
                               std::to_string(size.height) + ":rate=25";
    // The first command writes the movie, the second decodes its first frame to raw RGB. The
    // comparison is thus with ffmpeg's decoding of the same JPEG data, so coding loss doesn't
    // count, only the difference between two decoders.
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i " + source +
                            " -frames:v 2 -c:v mjpeg -q:v 2 '" + path +
                            "' && ffmpeg -loglevel error -y -i '" + path +
                            "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const size_t n = size_t(size.width) * size_t(size.height) * 3;
    const Bytes want = read_file(raw);
    ASSERT_EQ(want.size(), n);
    const std::vector<unsigned char> back = read_frame(path, AVI_FORMAT_RGB24, 0, n);
    ASSERT_EQ(back.size(), n);
    EXPECT_LE(frame_difference(back, want.data(), n, true), 6);
  }
}

TEST(AviRead, EmptyEntriesAbsoluteOffsetsAndUnsupportedHandlers)
{
  ScratchDir dir;
  const std::string path = dir.file("e.avi");
  write_movie(path, AVI_FORMAT_AVI_RGB, 4, 2, 3);
  const Bytes original = read_file(path);
  const size_t idx1 = find(original, "idx1", 2036);
  ASSERT_NE(idx1, std::string::npos);
  const size_t n = 4 * 2 * 3;
  const std::vector<unsigned char> frame1 = read_frame(path, AVI_FORMAT_RGB24, 1, n);
  const std::vector<unsigned char> frame2 = read_frame(path, AVI_FORMAT_RGB24, 2, n);
  ASSERT_EQ(frame1.size(), n);
  // If the two frames were equal, the checks below could not tell which of them was read.
  ASSERT_NE(frame1, frame2);

  /* Frame 2's chunk entry is the sixth: with size 0 it repeats frame 1. */
  Bytes empty = original;
  // 8 bytes skip the index's code and size, 5 * 16 the first five entries, and 12 leads to the
  // size field within the sixth.
  put32(&empty, idx1 + 8 + 5 * 16 + 12, 0);
  write_file(dir.file("empty.avi"), empty);
  EXPECT_EQ(read_frame(dir.file("empty.avi"), AVI_FORMAT_RGB24, 2, n), frame1);

  /* Offsets from the start of the file read the same frames. */
  Bytes absolute = original;
  for (size_t e = 0; e < 6; e++) {
    const size_t at = idx1 + 8 + e * 16 + 8;
    // Index offsets normally count from the "movi" code at 2032, so the first entry's 4 becomes
    // the file position 2036. The reader has to tell the two kinds apart by itself.
    put32(&absolute, at, get32(absolute, at) + 2032);
  }
  write_file(dir.file("absolute.avi"), absolute);
  EXPECT_EQ(read_frame(dir.file("absolute.avi"), AVI_FORMAT_RGB24, 2, n), frame2);
  // Three frames are numbered 0 to 2; 3 is one past the end.
  EXPECT_TRUE(read_frame(path, AVI_FORMAT_RGB24, 3, n).empty());

  Bytes foreign = original;
  const size_t strh = find(foreign, "strh");
  // 8 bytes for the block's code and size and 4 for the stream type lead to the handler code.
  std::memcpy(foreign.data() + strh + 12, "XVID", 4);
  write_file(dir.file("xvid.avi"), foreign);
  AviMovieHandle movie;
  EXPECT_EQ(avi_movie_open(dir.file("xvid.avi").c_str(), &movie), AVI_ERROR_COMPRESSION);
  avi_movie_close(&movie);
  EXPECT_EQ(avi_movie_check(dir.file("xvid.avi").c_str()), 0);
}

TEST(AviRead, CutAndCorruptFilesFailCleanly)
{
  ScratchDir dir;
  const std::string path = dir.file("t.avi");
  write_movie(path, AVI_FORMAT_MJPEG, 48, 32, 2);
  const Bytes whole = read_file(path);
  // Cuts the file at each multiple of 97 bytes, so the ends fall inside headers, frames and index
  // alike. No particular result is expected of a cut: opening and reading may succeed or fail, but
  // must neither crash nor leak.
  for (size_t n = 0; n < whole.size(); n += 97) {
    Bytes cut(whole.begin(), whole.begin() + long(n));
    write_file(dir.file("cut.avi"), cut);
    AviMovieHandle movie;
    testing::internal::CaptureStderr();
    const AviError err = avi_movie_open(dir.file("cut.avi").c_str(), &movie);
    if (err == AVI_ERROR_NONE) {
      void *frame = avi_movie_read_frame(&movie, AVI_FORMAT_RGB32, 1, 0);
      if (frame) {
        MEM_free_block(frame);
      }
    }
    testing::internal::GetCapturedStderr();
    avi_movie_close(&movie);
  }

  struct Patch {
    const char *name;
    size_t at;
    uint32_t value;
    AviError expected;
  };
  const size_t idx1 = find(whole, "idx1", 2036);
  // 24 + 8 is where the main header's data starts; the stream count lies 24 bytes into it and the
  // width 32. Each row changes one value and leaves the rest of the movie intact.
  const Patch patches[] = {
      {"no RIFF", 0, 0, AVI_ERROR_FORMAT},
      {"RIFF size 0", 4, 0, AVI_ERROR_FORMAT},
      {"100 streams", 24 + 8 + 24, 100, AVI_ERROR_FORMAT},
      {"no streams", 24 + 8 + 24, 0, AVI_ERROR_FORMAT},
      {"an index larger than the file", idx1 + 4, 0x7FFFFFF0, AVI_ERROR_FORMAT},
      {"frames too wide", 24 + 8 + 32, 40000, AVI_ERROR_FORMAT},
  };
  for (const Patch &p : patches) {
    SCOPED_TRACE(p.name);
    Bytes bad = whole;
    put32(&bad, p.at, p.value);
    write_file(dir.file("bad.avi"), bad);
    AviMovieHandle movie;
    testing::internal::CaptureStderr();
    EXPECT_EQ(avi_movie_open(dir.file("bad.avi").c_str(), &movie), p.expected);
    testing::internal::GetCapturedStderr();
    avi_movie_close(&movie);
  }

  /* A chunk size running past the end, and a JPEG that is not one, give no frame. */
  Bytes big = whole;
  const size_t chunk = find(big, "00dc", 2036);
  // The chunk claims almost 2 GB, so the reader has to compare the size with what the file holds
  // before it allocates or reads.
  put32(&big, chunk + 4, 0x7FFFFFF0);
  write_file(dir.file("big.avi"), big);
  Bytes garbage = whole;
  // Overwrites the first 64 bytes of the frame, and with them the marker that each JPEG starts
  // with.
  std::memset(garbage.data() + chunk + 8, 0x5A, 64);
  write_file(dir.file("garbage.avi"), garbage);
  for (const char *name : {"big.avi", "garbage.avi"}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(read_frame(dir.file(name), AVI_FORMAT_RGB24, 0, 48 * 32 * 3).empty()) << name;
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(avi_movie_open(dir.file("missing.avi").c_str(), nullptr), AVI_ERROR_OPTION);
  AviMovieHandle none;
  EXPECT_EQ(avi_movie_open(dir.file("missing.avi").c_str(), &none), AVI_ERROR_OPEN);
  avi_movie_close(&none);
}

/* A movie of 32 x 16 MJPEG frames whose headers then claim far larger frames: the frames do not
 * cover what the header claims, so none is decoded into a buffer of the claimed size, and the
 * movie says so once; a claim past the pixel budget is refused when the movie opens. */
TEST(AviRead, FramesSmallerThanTheHeaderClaimsAreRefused)
{
  ScratchDir dir;
  const std::string path = dir.file("small.avi");
  write_movie(path, AVI_FORMAT_MJPEG, 32, 16, 8);
  const Bytes whole = read_file(path);
  const size_t strf = find(whole, "strf");
  ASSERT_NE(strf, std::string::npos);
  // Writes the claimed size both into the main header and into the stream's format block, so the
  // two agree and the movie isn't refused for a contradiction between them.
  auto claiming = [&](uint32_t width, uint32_t height) {
    Bytes b = whole;
    put32(&b, 24 + 8 + 32, width);
    put32(&b, 24 + 8 + 36, height);
    put32(&b, strf + 8 + 4, width);
    put32(&b, strf + 8 + 8, height);
    return b;
  };

  write_file(dir.file("claims.avi"), claiming(4096, 4096));
  AviMovieHandle movie;
  ASSERT_EQ(avi_movie_open(dir.file("claims.avi").c_str(), &movie), AVI_ERROR_NONE);
  const size_t before = MEM_bytes_in_use();
  // Sets the peak back to the present use, so the difference taken after the loop covers these
  // reads alone. One RGB32 buffer of 4096 x 4096 would add 64 MB, far over the 1 MB allowed.
  MEM_reset_peak_bytes();
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 8; frame++) {
    EXPECT_EQ(avi_movie_read_frame(&movie, AVI_FORMAT_RGB32, frame, 0), nullptr) << frame;
  }
  // An exact comparison: the eight failed reads together print this one line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            dir.file("claims.avi") +
                ": AVI: an MJPEG frame of 32 x 16 does not cover the movie's 4096 x 4096 frames\n");
  EXPECT_LT(MEM_peak_bytes() - before, size_t(1) << 20);
  avi_movie_close(&movie);

  /* Frames whose JPEG headers claim the movie's size too (8192 x 8192 within the pixel budget,
   * 32767 x 32767 with the budget raised to take it) while each chunk holds a few hundred bytes:
   * refused by what the chunk can hold, where each was decoded from nothing into 200 MB (or
   * 3.2 GB); and frames of other codings than sequential Huffman. */
  auto jpeg_headers = [&](Bytes b, unsigned frame_type, unsigned width, unsigned height) {
    // Looks for the FF C0 marker of a baseline frame header. Marker, segment length and sample
    // precision take 5 bytes, then come height and width with two bytes each, high byte first. The
    // bound keeps both writes inside the data.
    for (size_t i = 0; i + 9 < b.size(); i++) {
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {
        b[i + 1] = (unsigned char)frame_type;
        put_be16(b, i + 5, height);
        put_be16(b, i + 7, width);
      }
    }
    return b;
  };
  // 32767 x 32767 is about 1074 million pixels, just within this budget.
  const int raised_megapixels = 1100;
  const struct {
    const char *name;
    Bytes bytes;
    const char *message;
    const int *budget;
  } rows[] = {
      {"claims_8192.avi", jpeg_headers(claiming(8192, 8192), 0xC0, 8192, 8192),
       "bytes cannot hold the movie's 8192 x 8192 pixels", nullptr},
      {"claims_32767.avi", jpeg_headers(claiming(32767, 32767), 0xC0, 32767, 32767),
       "bytes cannot hold the movie's 32767 x 32767 pixels", &raised_megapixels},
      {"progressive.avi", jpeg_headers(whole, 0xC2, 32, 16), "is a progressive JPEG", nullptr},
      {"arithmetic.avi", jpeg_headers(whole, 0xC9, 32, 16), "is an arithmetic-coded JPEG",
       nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = dir.file(row.name);
    write_file(file, row.bytes);
    // The global points to a local variable, so it is set for the open alone and cleared before
    // the ASSERT below can leave the test. The frame reads therefore run under the normal budget.
    IMB_userdef_pixel_limit = row.budget;
    const AviError opened = avi_movie_open(file.c_str(), &movie);
    IMB_userdef_pixel_limit = nullptr;
    ASSERT_EQ(opened, AVI_ERROR_NONE);
    const size_t held = MEM_bytes_in_use();
    MEM_reset_peak_bytes();
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 8; frame++) {
      EXPECT_EQ(avi_movie_read_frame(&movie, AVI_FORMAT_RGB32, frame, 0), nullptr) << frame;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the very start, so the message has to begin with the
    // movie's path.
    EXPECT_EQ(said.rfind(file + ": ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(row.message), std::string::npos) << said;
    // The same limit holds for all four files: the refusal must come before a buffer for the
    // claimed size is allocated.
    EXPECT_LT(MEM_peak_bytes() - held, size_t(1) << 20);
    avi_movie_close(&movie);
  }

  write_file(dir.file("huge.avi"), claiming(32767, 32767));
  testing::internal::CaptureStderr();
  // The size that opened above under the raised budget is refused here under the normal one,
  // before a frame is asked for.
  EXPECT_EQ(avi_movie_open(dir.file("huge.avi").c_str(), &movie), AVI_ERROR_FORMAT);
  const std::string refusal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(refusal.rfind(dir.file("huge.avi") + ": AVI frame picture of 32767 x 32767 pixels", 0),
            0u)
      << refusal;
  avi_movie_close(&movie);

  /* The movie as written still reads. */
  EXPECT_EQ(read_frame(path, AVI_FORMAT_RGB24, 7, 32 * 16 * 3).size(), size_t(32 * 16 * 3));
}

TEST(AviErrors, MessagesIgnoreTheSign)
{
  testing::internal::CaptureStdout();
  // The number comes back unchanged, sign included; only the choice of message ignores the sign.
  // Functions that return negated errors can thus be printed directly.
  EXPECT_EQ(avi_error_print(-7), -7);
  EXPECT_EQ(avi_error_print(2), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "AVI ERROR: movie did not contain expected item\n"
            "AVI ERROR: could not open file\n");
}

TEST(AviWrite, FfprobeReadsOurFiles)
{
  // The shell reports a missing program with a status other than 0, which skips the test instead
  // of failing it.
  if (std::system("ffprobe -version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ffprobe (ffmpeg) is not available";
  }
  struct Case {
    AviFrameFormat format;
    int width, height;
    const char *expected;
  };
  const Case cases[] = {
      {AVI_FORMAT_AVI_RGB, 8, 6, "rawvideo,8,6,4\n"},
      {AVI_FORMAT_MJPEG, 96, 32, "mjpeg,96,32,4\n"},
      /* The decoder reports the JPEG's size, padded to multiples of 16. */
      {AVI_FORMAT_MJPEG, 100, 6, "mjpeg,112,16,4\n"},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    const std::string path = dir.file("p.avi");
    write_movie(path, c.format, c.width, c.height, 4);
    // ffprobe counts frames by decoding them, so the 4 at the end shows that each frame could be
    // read and not just that the header says so.
    EXPECT_EQ(ffprobe(path), c.expected);
  }
}
