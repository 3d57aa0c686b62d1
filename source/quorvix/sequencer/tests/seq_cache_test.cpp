/* Frame cache slots, stills and proxy paths. */

#include "seq_test_fixture.h"

#include "SEQ_cache.h"

#include "IMB_cache.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "MEM_CacheLimiter.h"

#include <cstdlib>
#include <vector>

using SeqCacheTest = SeqTest;

// A strobe of 3 holds each third frame, so index 5 shows frame 3, and a strobe below 1 changes
// nothing. A reversed strip counts down from len - 1: with start 100 and length 10, frame 100
// gives 9 and frame 109 gives 0.
TEST_F(SeqCacheTest, FrameIndexFollowsDirectionAndStrobe)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 20);
  seq->strobe = 3.0f;
  std::vector<int> strobed;
  for (int f = 0; f < 9; f++) {
    strobed.push_back(seq_frame_index(f, seq));
  }
  EXPECT_EQ(strobed, (std::vector<int>{0, 0, 0, 3, 3, 3, 6, 6, 6}));
  seq->strobe = 0.5f;
  EXPECT_EQ(seq_frame_index(7, seq), 7);

  Sequence *reversed = strip(SEQ_TYPE_IMAGE, "r", 2, 100, 10);
  reversed->flag |= SEQ_REVERSE_FRAMES;
  EXPECT_EQ(seq_frame_index(100, reversed), 9);
  EXPECT_EQ(seq_frame_index(109, reversed), 0);
  EXPECT_EQ(seq_frame_index(110, reversed), -1) << "past the shown range";
  EXPECT_EQ(seq_frame_index(99, reversed), -1);
  // With no frames there is no valid index, not even at the start.
  reversed->len = 0;
  EXPECT_EQ(seq_frame_index(100, reversed), -1);
}

TEST_F(SeqCacheTest, StillFramesUseTheStillSlotsAndTheKeptFirstFrame)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 10, 5);
  // Pulling the start from 10 to 7 adds 3 still frames, which repeat the first real frame.
  seq_set_final_start(seq, 7);
  seq_update_display_range(scene, seq);
  ASSERT_EQ(seq->startstill, 3);

  // Frame 10 is the first real frame and so uses slot 0 of the normal array.
  TStripElem *first = seq_tstripelem_get(seq, 10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, seq->strip->tstripdata);
  EXPECT_EQ(first->ok, 1);
  first->ibuf = IMB_imbuf_create(4, 4, 32, IMBUF_BYTE_PIXELS);
  // Keeps the image of the first real frame with the strip, for the stills to draw on.
  seq_stills_store(seq, first);
  ASSERT_NE(seq->strip->ibuf_startstill, nullptr);

  TStripElem *still = seq_tstripelem_get(seq, 8);
  ASSERT_NE(still, nullptr);
  // Still slots count away from the strip: frame 9 uses slot 0, frame 8 uses slot 1.
  EXPECT_EQ(still, seq->strip->tstripdata_startstill + 1) << "2 frames before start";
  EXPECT_EQ(still->nr, 0);
  seq_stills_fetch(seq, still);
  ASSERT_NE(still->ibuf, nullptr);
  // The still gets an image of its own, so releasing it leaves the kept one alone.
  EXPECT_NE(still->ibuf, seq->strip->ibuf_startstill) << "a duplicate";
  EXPECT_EQ(still->ibuf->width, 4);

  /* Growing the stills makes a new array, shrinking keeps it. */
  const TStripElem *three = seq->strip->tstripdata_startstill;
  seq->startstill = 5;
  seq_update_display_range(scene, seq);
  const TStripElem *farthest = seq_tstripelem_get(seq, 5);
  // Frame 5 lies 5 frames before the start, so it takes the last slot of the enlarged array, index
  // 4.
  EXPECT_EQ(farthest, seq->strip->tstripdata_startstill + 4);
  EXPECT_EQ(seq->strip->startstill, 5);
  const TStripElem *five = seq->strip->tstripdata_startstill;
  (void)three;
  seq->startstill = 2;
  seq_update_display_range(scene, seq);
  seq_tstripelem_get(seq, 9);
  // Two stills fit into the array made for five, so the pointer must not change.
  EXPECT_EQ(seq->strip->tstripdata_startstill, five);
}

TEST_F(SeqCacheTest, EmptiedImagesAreDiscardedAndRebuilt)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 3);
  TStripElem *slot = seq_tstripelem_get(seq, 1);
  ASSERT_NE(slot, nullptr);
  slot->ibuf = IMB_imbuf_create(8, 8, 32, IMBUF_BYTE_PIXELS);
  // Marks the frame as failed, so the test can see that discarding the image clears the mark.
  slot->ok = 0;
  IMB_cachelimit_add(slot->ibuf);
  /* A small limit makes the limiter take the pixels of the unheld entry. */
  const int old_max = MEM_cache_limiter_get_maximum();
  // With a limit of 1 byte, adding the second image forces the limiter to free the pixels of the
  // first. The old limit is put back right after, since it is shared by the whole program.
  MEM_cache_limiter_set_maximum(1);
  ImBuf *other = IMB_imbuf_create(8, 8, 32, IMBUF_BYTE_PIXELS);
  IMB_cachelimit_add(other);
  MEM_cache_limiter_set_maximum(old_max);
  // The limiter takes the pixels but leaves the ImBuf, so a slot with a non-null image may still
  // have nothing to show.
  ASSERT_EQ(slot->ibuf->byte_pixels, nullptr) << "the limiter emptied the image";
  seq_tstripelem_discard_stale(slot, 8, 8);
  EXPECT_EQ(slot->ibuf, nullptr);
  EXPECT_EQ(slot->ok, 1) << "the frame may be loaded again";
  IMB_imbuf_release(other);

  /* Another size is stale too; the same size with pixels is kept. */
  slot->ibuf = IMB_imbuf_create(8, 8, 32, IMBUF_BYTE_PIXELS);
  // The size passed in is the size wanted now, and an image that matches it and has pixels stays
  // in its slot.
  seq_tstripelem_discard_stale(slot, 8, 8);
  EXPECT_NE(slot->ibuf, nullptr);
  seq_tstripelem_discard_stale(slot, 16, 8);
  EXPECT_EQ(slot->ibuf, nullptr);
}

TEST_F(SeqCacheTest, FailedFramesStayFailedUntilReset)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 3);
  TStripElem *slot = seq_tstripelem_get(seq, 2);
  slot->ok = 0;
  // Asking for the slot again must not clear the failure, or a missing file would be tried on
  // every redraw.
  EXPECT_EQ(seq_tstripelem_get(seq, 2)->ok, 0);
  seq_free_images(scene, &ed->seqbase, 0);
  // The slot is fetched anew because freeing the images may have replaced the array behind the old
  // pointer.
  EXPECT_EQ(seq_tstripelem_get(seq, 2)->ok, 1);

  seq_tstripelem_get(seq, 2)->ok = 0;
  seq->len = 5; /* a length change resets the slots */
  seq_update_display_range(scene, seq);
  EXPECT_EQ(seq_tstripelem_get(seq, 2)->ok, 1);
  EXPECT_EQ(seq->strip->len, 5);
  EXPECT_NE(seq_tstripelem_get(seq, 4), nullptr);
}

// The inputs cover 0 to 10 and 20 to 30, so their overlap starts at 20, ends at 10 and has length
// -10.
TEST_F(SeqCacheTest, EffectWithoutLengthShowsNothingAndSizesNoSlots)
{
  Sequence *a = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 10);
  Sequence *b = strip(SEQ_TYPE_IMAGE, "b", 2, 20, 10);
  Sequence *cross = strip(SEQ_TYPE_CROSS, "x", 3, 0, 1);
  cross->seq1 = a;
  cross->seq2 = b;
  // The effect needs a Strip here, or the slot lookup would have nowhere to put an array and the
  // last check would prove nothing.
  cross->strip = MEM_calloc_struct<Strip>("strip");
  cross->strip->us = 1;
  seq_update_bounds(scene, cross);
  ASSERT_LT(cross->len, 0);
  // The range covers both inputs, the gap between them and some frames on either side.
  for (int f = -5; f < 40; f++) {
    EXPECT_EQ(seq_frame_index(f, cross), -1) << f;
    EXPECT_EQ(seq_tstripelem_get(cross, f), nullptr) << f;
  }
  // No array was made, so the negative length never reached an allocation size.
  EXPECT_EQ(cross->strip->tstripdata, nullptr);
}

TEST_F(SeqCacheTest, FileEntriesNeverReadPastTheList)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 4);
  QVI_str_copy_bounded(seq->strip->stripdata[3].name, "last.png", 80);
  // The entry is the frame plus the start trim: frame 2 reads entry 3, the last of 4, and frame 3
  // would need entry 4. The length is left at 4 on purpose, so the list itself has to set the
  // limit.
  seq->anim_startofs = 1;
  /* The strip claims 4 frames from entry 1: a document's list of 4 is one short. */
  EXPECT_STREQ(seq_stripelem_get(seq, 2)->name, "last.png");
  EXPECT_EQ(seq_stripelem_get(seq, 3), nullptr);
  EXPECT_EQ(seq_stripelem_get(seq, 9), nullptr);

  Sequence *movie = strip(SEQ_TYPE_MOVIE, "m", 2, 0, 10);
  // A movie is one file for all its frames, so frame 7 still gives the first entry.
  EXPECT_EQ(seq_stripelem_get(movie, 7), movie->strip->stripdata);
}

TEST_F(SeqCacheTest, ProxyPaths)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 2);
  QVI_str_copy_bounded(seq->strip->dir, "/footage/", 160);
  QVI_str_copy_bounded(seq->strip->stripdata[0].name, "clip_0001.png", 80);
  char path[SEQ_PROXY_PATH_SIZE];
  EXPECT_FALSE(seq_proxy_file_path(seq, 0, path, 25)) << "no proxy settings";
  seq->strip->proxy = MEM_calloc_struct<StripProxy>("StripProxy");
  ASSERT_TRUE(seq_proxy_file_path(seq, 0, path, 25));
  // An image strip's proxy name comes from the image's own file name, under a directory named
  // after the render percentage.
  EXPECT_STREQ(path, "/footage/QV_proxy/images/25/clip_0001.png_proxy.jpg");

  Sequence *movie = strip(SEQ_TYPE_MOVIE, "m", 2, 0, 10);
  QVI_str_copy_bounded(movie->strip->dir, "/footage/", 160);
  QVI_str_copy_bounded(movie->strip->stripdata[0].name, "take.avi", 80);
  movie->strip->proxy = MEM_calloc_struct<StripProxy>("StripProxy");
  // Proxy frames are numbered in the untrimmed movie, so frame 5 with 2 trimmed off reads 0007.
  movie->anim_startofs = 2;
  ASSERT_TRUE(seq_proxy_file_path(movie, 5, path, 50));
  EXPECT_STREQ(path, "/footage/QV_proxy/take.avi/50/0007.jpg");

  // A custom file is a single movie, so neither the frame nor the percentage appears in its path.
  movie->flag |= SEQ_USE_PROXY_CUSTOM_FILE;
  QVI_str_copy_bounded(movie->strip->proxy->dir, "/proxies", 160);
  QVI_str_copy_bounded(movie->strip->proxy->file, "take_small.avi", 80);
  ASSERT_TRUE(seq_proxy_file_path(movie, 5, path, 50));
  EXPECT_STREQ(path, "/proxies/take_small.avi");

  Sequence *sound = strip(SEQ_TYPE_SOUND, "s", 3, 0, 10);
  sound->strip->proxy = MEM_calloc_struct<StripProxy>("StripProxy");
  EXPECT_FALSE(seq_proxy_file_path(sound, 1, path, 50)) << "no custom directory";

  /* A path that does not fit means no proxy. */
  std::string deep = "/" + std::string(150, 'd') + "/";
  QVI_str_copy_bounded(seq->strip->dir, deep.c_str(), 160);
  // The parts add up to 260 characters: 152 for the directory, 19 for the proxy directories, 79
  // for the name and 10 for the ending.
  std::string name(79, 'n');
  QVI_str_copy_bounded(seq->strip->stripdata[0].name, name.c_str(), 80);
  EXPECT_FALSE(seq_proxy_file_path(seq, 0, path, 25));
  // A failed call leaves the path empty, not cut short.
  EXPECT_STREQ(path, "");
}

TEST_F(SeqCacheTest, ProxiesAreReadOnlyBelowFullSize)
{
  const std::string dir = testing::TempDir() + "seq_proxy_test/";
  const std::string proxy_dir = dir + "QV_proxy/images/25/";
  ASSERT_EQ(std::system(("mkdir -p '" + proxy_dir + "'").c_str()), 0);
  ImBuf *small = IMB_imbuf_create(4, 3, 24, IMBUF_BYTE_PIXELS);
  // A real JPEG of 4 by 3 pixels is written at the place where the 25% proxy is looked up, so the
  // size tells later that this file was read.
  small->file_type = IMBUF_FTYPE_JPG | 90;
  ASSERT_TRUE(IMB_imbuf_save_file(small, (proxy_dir + "clip_0001.png_proxy.jpg").c_str(),
                             IMBUF_BYTE_PIXELS));
  IMB_imbuf_release(small);

  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 1);
  QVI_str_copy_bounded(seq->strip->dir, dir.c_str(), 160);
  QVI_str_copy_bounded(seq->strip->stripdata[0].name, "clip_0001.png", 80);
  seq->strip->proxy = MEM_calloc_struct<StripProxy>("StripProxy");
  // The proxy settings and the file are both there, so the missing strip flag alone has to stop
  // the lookup.
  EXPECT_EQ(seq_proxy_load(seq, 0, 25), nullptr) << "use_proxy is off";
  seq->flag |= SEQ_USE_PROXY;
  EXPECT_EQ(seq_proxy_load(seq, 0, 100), nullptr) << "full size reads no proxy";
  ImBuf *proxy = seq_proxy_load(seq, 0, 25);
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->width, 4);
  EXPECT_EQ(proxy->height, 3);
  // The loaded image belongs to the caller, who has to release it.
  IMB_imbuf_release(proxy);
  // The file for 25% is no substitute at 50%, as each percentage has its own directory.
  EXPECT_EQ(seq_proxy_load(seq, 0, 50), nullptr) << "no file at 50%";
}
