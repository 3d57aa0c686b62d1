/*
 * Reads frames through an anim handle, both from single pictures and from AVI movies that the
 * helpers write into a scratch directory. Opening leaves the handle's kind at IMB_ANIM_KIND_NONE;
 * the first frame request examines the file and sets it, or leaves it so when the file can't be
 * used. Positions count from 0, while the names given to frames count from 1. A returned ImBuf
 * belongs to the caller and is released apart from the handle. Row 0 of an ImBuf is the bottom
 * row, whereas the movie frames written here start with the top one.
 */
#include "IMB_anim.h"

#include "IMB_avi.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace imb_test;

namespace
{
/* A PNG of width x height whose rows hold their row number (x 60) in red. */
void write_picture(const std::string &path, int width, int height)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
  // Views each 32-bit pixel as four bytes in the order red, green, blue, alpha.
  unsigned char *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned char *p = px + (size_t(y) * width + x) * 4;
      p[0] = (unsigned char)(y * 60);
      p[1] = 10;
      p[2] = (unsigned char)(x * 20);
      p[3] = 255;
    }
  }
  ibuf->file_type = IMBUF_FTYPE_PNG;
  // ASSERT_ macros leave the function with a plain return, so this helper has to be void, and a
  // failure here ends the helper but not the test that called it.
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  IMB_imbuf_release(ibuf);
}

/* An RGB movie whose frame f is filled with red 20 f, its top row with blue 255. */
void write_movie(const std::string &path, int width, int height, int frames)
{
  AviMovieHandle movie;
  ASSERT_EQ(avi_writer_open(path.c_str(), &movie, 1, int(AVI_FORMAT_AVI_RGB)), AVI_ERROR_NONE);
  // The sizes must be set before the first frame is written; the writer refuses them afterwards.
  avi_writer_set_option(&movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_WIDTH, &width);
  avi_writer_set_option(&movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_HEIGHT, &height);
  for (int f = 0; f < frames; f++) {
    const size_t size = size_t(width) * height * 3;
    // Each frame gets a block of its own because avi_writer_write_frame takes it over; nothing
    // here frees it.
    auto *rgb = static_cast<unsigned char *>(MEM_alloc_block(size, "test frame"));
    for (size_t i = 0; i < size; i += 3) {
      // The first width * 3 bytes are the top row: for width 5, bytes 0 to 14.
      const bool top = i < size_t(width) * 3;
      rgb[i] = (unsigned char)(20 * f);
      rgb[i + 1] = 0;
      rgb[i + 2] = top ? 255 : 0;
    }
    ASSERT_EQ(avi_writer_write_frame(&movie, f, int(AVI_FORMAT_RGB24), rgb, size), AVI_ERROR_NONE);
  }
  ASSERT_EQ(avi_writer_close(&movie), AVI_ERROR_NONE);
}

const unsigned char *pixel(const ImBuf *ibuf, int x, int y)
{
  // y counts from the bottom row. Neither coordinate is checked, so both must lie inside the
  // picture.
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) +
         (size_t(y) * ibuf->width + x) * 4;
}
} // namespace

TEST(AnimSplitNumber, LastDigitRunBeforeAnyBackslash)
{
  struct Row {
    const char *text, *head, *tail;
    int number, digits;
  };
  // A slash does not end the search, so a number in a directory name counts when the file name has
  // none; a backslash does end it. Without digits the whole text becomes the head, the tail is
  // empty and the number is 1.
  const Row rows[] = {
      {"frame0007.png", "frame", ".png", 7, 4},
      {"pic.png", "pic.png", "", 1, 0},
      {"/shots12/take.png", "/shots", "/take.png", 12, 2},
      {"c:\\shots12\\take.png", "c:\\shots12\\take.png", "", 1, 0},
      {"a1b22", "a1b", "", 22, 2},
      {"", "", "", 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    char head[IMB_ANIM_PATH_LEN], tail[IMB_ANIM_PATH_LEN];
    // Starts at -1 so that a call which leaves digits unset can't pass for one that found 0.
    int digits = -1;
    EXPECT_EQ(anim_split_number(row.text, head, tail, &digits), row.number);
    EXPECT_STREQ(head, row.head);
    EXPECT_STREQ(tail, row.tail);
    EXPECT_EQ(digits, row.digits);
  }
}

TEST(AnimPicture, OneFrameNamedAfterThePath)
{
  ScratchDir dir;
  for (const char *name : {"frame0007.png", "still.png"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    write_picture(path, 3, 2);
    anim *handle = IMB_anim_open(path.c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->kind, IMB_ANIM_KIND_NONE) << "opening must not read the file";
    ImBuf *ibuf = IMB_anim_frame(handle, 0);
    ASSERT_NE(ibuf, nullptr);
    EXPECT_EQ(handle->kind, IMB_ANIM_KIND_SEQUENCE);
    EXPECT_EQ(IMB_anim_duration(handle), 1);
    EXPECT_EQ(ibuf->width, 3);
    // The suffix is the position plus one in four digits. The 0007 in the file's own name plays no
    // part in it.
    EXPECT_EQ(std::string(ibuf->file_name), path + ".0001");
    EXPECT_STREQ(handle->first_path, path.c_str());
    IMB_imbuf_release(ibuf);
    // The duration is 1, so position 0 is the sole valid one; both neighbours must give null.
    EXPECT_EQ(IMB_anim_frame(handle, 1), nullptr);
    EXPECT_EQ(IMB_anim_frame(handle, -1), nullptr);
    IMB_anim_close(handle);
  }
}

TEST(AnimPicture, FilterYSmoothsColumns)
{
  ScratchDir dir;
  const std::string path = dir.file("f01.png");
  write_picture(path, 2, 3);
  anim *handle = IMB_anim_open(path.c_str(), IMBUF_BYTE_PIXELS | IMBUF_ANIM_FILTER_Y);
  ImBuf *ibuf = IMB_anim_frame(handle, 0);
  ASSERT_NE(ibuf, nullptr);
  /* Red 0, 60, 120 down the column: the middle row stays (0 + 2 * 60 + 120) / 4. */
  EXPECT_EQ(pixel(ibuf, 0, 1)[0], 60);
  // Green is 10 in each row, so filter weights that did not add up to one would change it.
  EXPECT_EQ(pixel(ibuf, 1, 1)[1], 10);
  /* The bottom row leans towards the middle one. */
  EXPECT_GT(pixel(ibuf, 0, 0)[0], 0);
  IMB_imbuf_release(ibuf);
  IMB_anim_close(handle);
}

TEST(AnimMovie, FramesTurnedOverAndPreviewInTheMiddle)
{
  ScratchDir dir;
  const std::string path = dir.file("nine.avi");
  write_movie(path, 5, 3, 9);
  EXPECT_EQ(anim_kind_of_file(path.c_str()), IMB_ANIM_KIND_AVI);
  anim *handle = IMB_anim_open(path.c_str(), IMBUF_BYTE_PIXELS);
  ImBuf *ibuf = IMB_anim_preview_frame(handle);
  ASSERT_NE(ibuf, nullptr);
  // The preview is frame 9 / 2 = 4, which gives the red value 20 * 4 = 80 and the suffix .0005
  // checked below.
  EXPECT_EQ(handle->position, 4);
  EXPECT_EQ(IMB_anim_duration(handle), 9);
  EXPECT_EQ(ibuf->width, 5);
  EXPECT_EQ(ibuf->height, 3);
  EXPECT_EQ(ibuf->planes, 24);
  EXPECT_EQ(ibuf->colour_profile, 2);
  EXPECT_EQ(pixel(ibuf, 2, 1)[0], 80);
  EXPECT_EQ(pixel(ibuf, 2, 2)[2], 255) << "the movie's top row belongs at the ImBuf's top";
  EXPECT_EQ(pixel(ibuf, 2, 0)[2], 0);
  EXPECT_EQ(pixel(ibuf, 2, 0)[3], 255);
  EXPECT_EQ(std::string(ibuf->file_name), path + ".0005");
  IMB_imbuf_release(ibuf);
  EXPECT_EQ(IMB_anim_frame(handle, 9), nullptr);
  ibuf = IMB_anim_frame(handle, 8);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(pixel(ibuf, 0, 0)[0], 160);
  IMB_imbuf_release(ibuf);
  // 12 lies beyond the movie's 9 frames and still comes back unchanged: the value is not held to
  // the duration.
  IMB_anim_set_preseek(handle, 12);
  EXPECT_EQ(IMB_anim_get_preseek(handle), 12);
  IMB_anim_close(handle);
}

TEST(AnimMovie, UnreadableFilesGiveNoFrames)
{
  ScratchDir dir;
  const std::string codec = dir.file("codec.avi");
  write_movie(codec, 4, 2, 2);
  Bytes bytes = read_file(codec);
  /* The video format's compression code, 16 bytes into the "strf" block's data. */
  size_t strf = 0;
  // The bound keeps each four-byte comparison inside the file.
  while (strf + 4 <= bytes.size() && std::memcmp(bytes.data() + strf, "strf", 4) != 0) {
    strf++;
  }
  ASSERT_LT(strf + 28, bytes.size());
  // 8 bytes skip the block's code and size, 16 more lead to the compression field; with its 4
  // bytes that makes the 28 checked above.
  std::memcpy(bytes.data() + strf + 8 + 16, "XVID", 4);
  ASSERT_TRUE(write_file(codec, bytes));
  const std::string text = dir.file("notes.txt");
  ASSERT_TRUE(write_file(text, Bytes{'h', 'i', '\n'}));

  // In turn an AVI with an unsupported codec, a text file, a path that doesn't exist and a
  // directory. Opening gives a handle for each, and the failure shows only when a frame is asked
  // for.
  for (const std::string &path : {codec, text, dir.file("missing.png"), dir.path}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(anim_kind_of_file(path.c_str()), IMB_ANIM_KIND_NONE);
    anim *handle = IMB_anim_open(path.c_str(), IMBUF_BYTE_PIXELS);
    EXPECT_EQ(IMB_anim_frame(handle, 0), nullptr);
    EXPECT_EQ(handle->kind, IMB_ANIM_KIND_NONE) << "the file is examined again next time";
    EXPECT_EQ(IMB_anim_preview_frame(handle), nullptr);
    IMB_anim_close(handle);
  }
}

/* A movie whose header then claims frames larger than its chunks hold: no frame reads, and the
 * movie says so in one line naming it, where every frame printed its own message. */
TEST(AnimMovie, UnreadableFramesAreReportedOncePerMovie)
{
  ScratchDir dir;
  const std::string path = dir.file("short_frames.avi");
  write_movie(path, 4, 2, 6);
  Bytes bytes = read_file(path);
  for (size_t at : {size_t(24 + 8 + 32), size_t(24 + 8 + 36)}) {
    // Replaces the low byte of each little-endian size. The frames now claim 16 x 16 x 3 = 768
    // bytes, while each chunk holds 4 x 2 x 3 = 24.
    bytes[at] = 16; /* the main header's width and height */
  }
  ASSERT_TRUE(write_file(path, bytes));
  anim *handle = IMB_anim_open(path.c_str(), IMBUF_BYTE_PIXELS);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Asks for frame 0 once more than the loop does, so seven failed reads must share one message.
  // The result is null, which IMB_imbuf_release accepts.
  IMB_imbuf_release(IMB_anim_frame(handle, 0));
  for (int frame = 0; frame < 6; frame++) {
    EXPECT_EQ(IMB_anim_frame(handle, frame), nullptr) << frame;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": Error reading frame from AVI\n");
  IMB_anim_close(handle);
}

TEST(AnimHandle, NullAndOverlongPaths)
{
  testing::internal::CaptureStdout();
  IMB_anim_close(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "free anim, anim == NULL\n");
  EXPECT_EQ(IMB_anim_frame(nullptr, 0), nullptr);
  EXPECT_EQ(IMB_anim_preview_frame(nullptr), nullptr);
  // A path that is too long is refused, not cut, as a shortened path could name another file.
  EXPECT_EQ(IMB_anim_open(std::string(300, 'a').c_str(), 0), nullptr);
  EXPECT_EQ(IMB_anim_open(nullptr, 0), nullptr);
}

