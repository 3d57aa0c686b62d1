/*
 * Checks how an ImageUser turns a scene frame and field into an image frame, first with a table of
 * cases and then for the refresh flag and the ok state that the same call updates. No Image is
 * involved; the result is left in the user's framenr.
 */
#include "QKE_image.h"

#include <gtest/gtest.h>

/* Expected frames worked by hand from the mapping: len = frames * fie_ima / 2 scene frames, each
 * image frame lasting fie_ima fields. */
TEST(ImageUserFrame, MapsSceneFramesToImageFrames)
{
  // With four fields per frame, scene frame 3 is four fields after the start; 4 / 4 = 1 whole
  // frame has passed, so image frame 2 is shown. When cycling, frames outside the range wrap by
  // the length: -5 + 100 = 95, and 95 + 10 - 100 = 5 with an offset.
  struct Row {
    const char *name;
    int frames, fie_ima, sfra, offset, cycl;
    int cfra, fieldnr;
    int expected;
  };
  const Row rows[] = {
      {"first frame", 100, 2, 1, 0, 0, 1, 0, 1},
      {"last frame", 100, 2, 1, 0, 0, 100, 0, 100},
      {"stays at the end past it", 100, 2, 1, 0, 0, 150, 0, 100},
      {"before the start shows frame 1", 100, 2, 1, 0, 0, -20, 0, 1},
      {"cycling wraps to frame 1", 100, 2, 1, 0, 1, 101, 0, 1},
      {"cycling frame 0 is the last", 100, 2, 1, 0, 1, 0, 0, 100},
      {"cycling before the start", 100, 2, 1, 0, 1, -5, 0, 95},
      {"start frame shifts", 100, 2, 11, 0, 0, 15, 0, 5},
      {"offset after the mapping", 100, 2, 1, 10, 0, 100, 0, 110},
      {"offset cycled", 100, 2, 1, 10, 1, 95, 0, 5},
      {"one field per frame, first field", 100, 1, 1, 0, 0, 1, 0, 1},
      {"one field per frame, second field", 100, 1, 1, 0, 0, 1, 1, 2},
      {"one field per frame, end", 100, 1, 1, 0, 0, 50, 1, 100},
      {"four fields per frame", 100, 4, 1, 0, 0, 3, 0, 2},
      {"four fields per frame, end", 100, 4, 1, 0, 0, 200, 0, 100},
      {"no frames", 0, 2, 1, 5, 0, 7, 0, 0},
      {"no fields", 100, 0, 1, 5, 1, 7, 0, 0},
      {"length rounds to zero", 1, 1, 1, 0, 0, 1, 0, 0},
      {"negative length from a broken record", -100, 2, 1, 0, 1, 7, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImageUser iuser = {};
    iuser.frames = row.frames;
    iuser.fie_ima = short(row.fie_ima);
    iuser.sfra = row.sfra;
    iuser.offset = row.offset;
    iuser.cycl = short(row.cycl);
    // No row expects this value, so a call that leaves the frame untouched fails even where 0 is
    // expected.
    iuser.framenr = -77;
    QKE_image_user_compute_frame(&iuser, row.cfra, row.fieldnr);
    EXPECT_EQ(iuser.framenr, row.expected);
  }
}

TEST(ImageUserFrame, AutoRefreshMarksAChangeAndReenablesLoading)
{
  ImageUser iuser = {};
  iuser.frames = 10;
  iuser.fie_ima = 2;
  iuser.sfra = 1;
  iuser.flag = IMA_ANIM_ALWAYS;
  iuser.framenr = 3;
  QKE_image_user_compute_frame(&iuser, 3, 0);
  EXPECT_FALSE(iuser.flag & IMA_ANIM_REFRESHED) << "same frame";
  // The user started with ok at 0; computing the frame allows loading again even though the frame
  // did not change.
  EXPECT_EQ(iuser.ok, 1);
  QKE_image_user_compute_frame(&iuser, 4, 0);
  EXPECT_EQ(iuser.framenr, 4);
  EXPECT_TRUE(iuser.flag & IMA_ANIM_REFRESHED);

  // Starts from frame 4 with both flags cleared. Frame 6 is a real change, so the missing mark can
  // only come from the missing auto refresh.
  ImageUser manual = iuser;
  manual.flag = 0;
  QKE_image_user_compute_frame(&manual, 6, 0);
  EXPECT_FALSE(manual.flag & IMA_ANIM_REFRESHED) << "without auto refresh";
}
