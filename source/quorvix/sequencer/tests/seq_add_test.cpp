/* Adding image, movie and sound strips from load requests, with movies made by ffmpeg and sound
 * files from a Debian package. */

#include "seq_test_fixture.h"

#include "IMB_avi.h"
#include "QVI_listbase.h"
#include "qv_test_debian_package.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Gives an empty string when the package cannot be had, which the caller takes as a reason to skip
// its test.
std::string package_file(const char *package, const char *path)
{
  std::string why;
  const std::string root = qv_test::debian_package_root(QV_SEQ_TEST_CACHE, package, &why);
  return root.empty() ? std::string() : root + path;
}

/* A movie of frames frames made by ffmpeg's test source (MJPEG in AVI), or "" without ffmpeg. */
std::string make_movie(const std::string &name, int frames)
{
  // Probes for ffmpeg through the shell with its output discarded, so a system without it skips
  // the test instead of failing.
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
    return "";
  }
  const std::string path = testing::TempDir() + name;
  const std::string command =
      "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
      "sine=frequency=440:sample_rate=22050 -frames:v " +
      std::to_string(frames) + " -c:v mjpeg -q:v 3 -c:a pcm_s16le -shortest '" + path + "'";
  // The path is returned only when ffmpeg exits with 0, so a movie that could not be made also
  // ends in a skip.
  return std::system(command.c_str()) == 0 ? path : "";
}

// Everything not set here is zero, including the length, the name and the two result counters that
// the tests compare.
SeqLoadInfo load_of(const std::string &path, int start, int channel, int flag)
{
  SeqLoadInfo load = {};
  load.start_frame = start;
  load.channel = channel;
  load.flag = flag;
  QVI_str_copy_bounded(load.path, path.c_str(), sizeof(load.path));
  return load;
}

}  // namespace

using SeqAddTest = SeqTest;

TEST_F(SeqAddTest, ImageStripTakesTheRequestsNameAndLength)
{
  SeqLoadInfo load = load_of("//frames/clip_0001.png", 10, 2,
                             SEQ_LOAD_MAKE_ACTIVE | SEQ_LOAD_ADVANCE_FRAME);
  // load_of leaves the length at 0, so a strip of several images has to ask for it.
  load.len = 4;
  Sequence *first = seq_add_image_strip(C, &ed->seqbase, &load);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(name_of(first), "Image");
  EXPECT_EQ(first->type, SEQ_TYPE_IMAGE);
  EXPECT_EQ(first->len, 4);
  EXPECT_EQ(first->strip->len, 4);
  EXPECT_EQ(first->strip->us, 1);
  EXPECT_STREQ(first->strip->dir, "//frames/");
  EXPECT_STREQ(first->strip->stripdata[0].name, "clip_0001.png");
  // The file list holds one entry per image, even though the request named just the first file.
  EXPECT_EQ(MEM_block_length(first->strip->stripdata), 4 * sizeof(StripElem));
  EXPECT_EQ(seq_active_strip(scene), first);
  seq_update_bounds(scene, first);
  EXPECT_EQ(load.tot_success, 1);

  // The same request is used again, so tot_success goes on from 1 to 2.
  load.len = 0;
  // The visible part of a name starts after two leading characters, so the title goes in at offset
  // 2 and the room shrinks by 2.
  QVI_str_copy_bounded(load.name + 2, "Title", sizeof(load.name) - 2);
  Sequence *second = seq_add_image_strip(C, &ed->seqbase, &load);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->len, 1) << "a length of 0 means one image";
  EXPECT_EQ(name_of(second), "Title");
  EXPECT_EQ(load.tot_success, 2);
}

TEST_F(SeqAddTest, MissingMovieAddsNothingAndCountsNothing)
{
  SeqLoadInfo load = load_of("/nonexistent/movie.avi", 1, 1, SEQ_LOAD_ADVANCE_FRAME);
  // The failure is reported on stderr; catching it lets the test check that the message names the
  // file.
  testing::internal::CaptureStderr();
  EXPECT_EQ(seq_add_movie_strip(C, &ed->seqbase, &load), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/movie.avi"),
            std::string::npos);
  EXPECT_EQ(ed->seqbase.first, nullptr);
  // The advance flag was set, yet a failed load must not move the start frame.
  EXPECT_EQ(load.start_frame, 1);
  EXPECT_EQ(load.tot_success + load.tot_error, 0);
}

TEST_F(SeqAddTest, MovieWithItsSoundAdvancesOnce)
{
  const std::string movie = make_movie("seq_add_movie.avi", 12);
  if (movie.empty()) {
    GTEST_SKIP() << "ffmpeg is not available";
  }
  SeqLoadInfo load = load_of(movie, 5, 2, SEQ_LOAD_ADVANCE_FRAME | SEQ_LOAD_MOVIE_SOUND);
  // Caught only to keep messages about the sound out of the test log.
  testing::internal::CaptureStderr();
  Sequence *seq = seq_add_movie_strip(C, &ed->seqbase, &load);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->type, SEQ_TYPE_MOVIE);
  EXPECT_EQ(name_of(seq), "Movie");
  EXPECT_EQ(seq->len, 12);
  EXPECT_NE(seq->anim, nullptr);
  EXPECT_EQ(seq->startdisp, 5);
  EXPECT_EQ(seq->enddisp, 17);
  // The movie covers frames 5 to 17. A second advance for its sound would move the request on to
  // 29.
  EXPECT_EQ(load.start_frame, 17) << "the movie's own advance, once";
  EXPECT_EQ(load.channel, 2) << "the sound's channel is given back";
  /* This system decodes no sound out of AVI files, so the sound part adds nothing. */
  for (Sequence *other = static_cast<Sequence *>(ed->seqbase.first); other;
       other = other->next) {
    if (other != seq) {
      EXPECT_EQ(other->type, SEQ_TYPE_SOUND);
      // The sound goes one channel above the movie's 2, if there is one.
      EXPECT_EQ(other->machine, 3);
    }
  }
}

/* A movie of 3 small RGB frames written by the program's own AVI writer, whose main header then
 * claims `claimed` frames: the strip used to take the claim, 80 bytes of strip entries a frame
 * (1.3 GB for 2^24, 160 GB for 2^31 - 1). */
TEST_F(SeqAddTest, MovieLengthIsTheFramesItsIndexHolds)
{
  const std::string path = testing::TempDir() + "seq_add_claims.avi";
  {
    // The writer is closed at the end of this block, before the same file is opened again to
    // change its header.
    AviMovieHandle movie;
    ASSERT_EQ(avi_writer_open(path.c_str(), &movie, 1, int(AVI_FORMAT_RGB32)), AVI_ERROR_NONE);
    int size = 4;
    ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &size), AVI_ERROR_NONE);
    ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_HEIGHT, &size), AVI_ERROR_NONE);
    for (int f = 0; f < 3; f++) {
      // One frame of 4 by 4 pixels at 3 bytes each is 48 bytes.
      void *pixels = MEM_alloc_block_zeroed(4 * 4 * 3, "seq test frame");
      ASSERT_EQ(avi_writer_write_frame(&movie, f, int(AVI_FORMAT_RGB24), pixels, size_t(4 * 4 * 3)),
                AVI_ERROR_NONE);
    }
    ASSERT_EQ(avi_writer_close(&movie), AVI_ERROR_NONE);
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // Both claims lie far above the 3 real frames; the second is the largest value a signed 32-bit
  // count can hold.
  const struct {
    const char *name;
    uint32_t claimed;
  } rows[] = {{"2^24", 1u << 24}, {"2^31 - 1", 0x7fffffffu}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    /* TotalFrames: the fifth field of the "avih" chunk, which starts at byte 24. */
    const unsigned char claim[4] = {(unsigned char)row.claimed, (unsigned char)(row.claimed >> 8),
                                    (unsigned char)(row.claimed >> 16),
                                    (unsigned char)(row.claimed >> 24)};
    // From the chunk at byte 24, 8 bytes of identifier and size and four fields of 4 bytes come
    // first, so the count is at byte 48. AVI stores it lowest byte first, which makes 2^24 the
    // bytes 0, 0, 0, 1.
    file.seekp(24 + 8 + 16);
    file.write(reinterpret_cast<const char *>(claim), 4);
    // The loader opens the file by its path, so the change must have left this stream's buffer by
    // then.
    file.flush();
    SeqLoadInfo load = load_of(path, 1, 1, 0);
    // Measured anew for each claim, because the strip from the previous round stays in the list.
    const size_t before = MEM_bytes_in_use();
    testing::internal::CaptureStderr();
    Sequence *seq = seq_add_movie_strip(C, &ed->seqbase, &load);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ": AVI: the header claims " + std::to_string(row.claimed) +
                  " frames, the index holds 3\n");
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->len, 3);
    EXPECT_EQ(seq->strip->len, 3);
    // Entries for 3 frames are tiny; going over 1 MiB would mean that memory was sized by the
    // claim.
    EXPECT_LT(MEM_bytes_in_use() - before, size_t(1) << 20);
  }
}

TEST_F(SeqAddTest, SoundStripLengthIsRoundedUpInFrames)
{
  const std::string wav = package_file("lbreakout2-data", "/usr/share/games/lbreakout2/sounds/damn.wav");
  if (wav.empty()) {
    GTEST_SKIP() << "the Debian package lbreakout2-data is not available";
  }
  SeqLoadInfo load = load_of(wav, 3, 4, SEQ_LOAD_ADVANCE_FRAME | SEQ_LOAD_CACHE_SOUND);
  Sequence *seq = seq_add_sound_strip(C, &ed->seqbase, &load);
  ASSERT_NE(seq, nullptr);
  /* 8469 frames at 22050 Hz are 0.384 s: 9.6 frames at 25 fps. */
  EXPECT_EQ(seq->len, 10);
  EXPECT_EQ(seq->type, SEQ_TYPE_SOUND);
  EXPECT_EQ(name_of(seq), "Sound");
  EXPECT_NE(seq->sound, nullptr);
  EXPECT_EQ(seq->enddisp - seq->startdisp, 10);
  // The request moves on by the rounded length: 3 + 10 = 13.
  EXPECT_EQ(load.start_frame, 13);
  // The directory of the last sound is remembered in the editing data.
  EXPECT_EQ(std::string(ed->act_sounddir), std::string(seq->strip->dir));
  EXPECT_EQ(load.tot_success, 1);
}

TEST_F(SeqAddTest, SoundWithoutChannelsAddsNoStrip)
{
  const std::string path = testing::TempDir() + "seq_not_a_sound.wav";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // strip is loaded.
  std::ofstream(path) << "no samples in here\n";
  SeqLoadInfo load = load_of(path, 1, 1, SEQ_LOAD_ADVANCE_FRAME);
  testing::internal::CaptureStderr();
  EXPECT_EQ(seq_add_sound_strip(C, &ed->seqbase, &load), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no channels"), std::string::npos);
  EXPECT_EQ(ed->seqbase.first, nullptr);
  // Loading creates a sound block before the missing channels are noticed, so the refusal has to
  // take it out of the main list as well.
  EXPECT_EQ(QKE_globals.main->sounds.first, nullptr) << "the sound block is removed again";
  EXPECT_EQ(load.tot_success + load.tot_error, 0);
  EXPECT_EQ(load.start_frame, 1);
}

TEST_F(SeqAddTest, TooLongPathIsRefused)
{
  SeqLoadInfo load = load_of(std::string(300, 'd') + "/x.png", 1, 1, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(seq_add_image_strip(C, &ed->seqbase, &load), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
  // A refused path counts as an error, unlike the missing movie and the sound without channels,
  // which leave both counters at 0.
  EXPECT_EQ(load.tot_error, 1);
  EXPECT_EQ(ed->seqbase.first, nullptr);
}
