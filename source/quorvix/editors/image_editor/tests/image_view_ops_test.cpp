/* The image view operators run through the window manager: the zoom limits every zoom goes
 * through, fitting the image, ratios, the wheel and trackpad items of the "Image" keymap and the
 * modal pan and zoom drags. */
#include "image_view_fixture.h"

#include <cmath>

namespace
{

// Runs the view operators on the fixture's sima, region and window, and reads the result back from
// sima's zoom, xof and yof. Operators are started by name through call or by events sent through
// keymap_event, and running drags are fed through modal_event. Each test shows an image first.
// Zoom and offsets carry over from step to step, so an expected value often rests on the line
// before it, and some steps set zoom again to get round numbers.
TEST_F(ImageViewTest, ZoomOutsideTheFreeRangeNeedsFourPixelsAndRoomInTheRegion)
{
  // One zoom step multiplies by 1.25 going in and by 0.8 going out: 3.5 becomes 4.375, past the
  // upper limit of 4, and 0.125 becomes 0.1. At 0.1 a 16 pixel side truncates from 1.6 to 1 and is
  // refused, while a 48 pixel side truncates from 4.8 to 4 and passes.
  struct Row {
    const char *name;
    int image_w, image_h, region_w, region_h;
    float start, expected;
  };
  /* The pixel test is on the zoomed size: truncate(size x zoom) below 4 on both axes. */
  const Row rows[] = {
      {"3.5 zoomed in gives 4.375", 64, 64, 100, 100, 3.5f, 4.375f},
      {"a 1 x 1 image is 4 pixels at 4.375: kept", 1, 1, 100, 100, 3.5f, 4.375f},
      {"a region 5 pixels wide (4 from left to right) refuses it", 64, 64, 5, 100, 3.5f, 3.5f},
      {"a region 6 pixels tall (5) takes it", 64, 64, 100, 6, 3.5f, 4.375f},
      {"16 x 16 at 0.125 stays on zoom out (1 pixel)", 16, 16, 100, 100, 0.125f, 0.125f},
      {"48 x 1 is 4 pixels wide at 0.1: one axis is enough", 48, 1, 100, 100, 0.125f, 0.1f},
      {"inside 0.1 to 4 nothing is checked", 1, 1, 2, 2, 2.0f, 2.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    show_image(row.image_w, row.image_h);
    region_size(row.region_w, row.region_h);
    sima.zoom = row.start;
    // A refused zoom leaves expected equal to start, so the start value has to pick the direction
    // too: 0.125 goes out, 3.5 goes in.
    const bool out = row.expected < row.start || row.start < 1.0f;
    // A refused zoom also returns OPERATOR_FINISHED; just the zoom value below tells the two cases
    // apart.
    EXPECT_EQ(call(out ? "IMAGE_OT_view_zoom_out" : "IMAGE_OT_view_zoom_in"), OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(sima.zoom, row.expected);
  }
}

TEST_F(ImageViewTest, ViewAllFitsByPowersOfTwoAndResetsTheOffset)
{
  struct Row {
    const char *name;
    int image_w, image_h;
    float expected;
  };
  // The axis that overflows more decides: 4096 / 1000 is about 4.1 and 2048 / 800 is 2.56, so 4.1
  // goes up to the next power of two. A smaller image ends at 1 and is not enlarged to fill the
  // region.
  const Row rows[] = {
      {"4096 x 2048 in 1000 x 800: 1/z about 4.1, rounded up to 8", 4096, 2048, 0.125f},
      {"an image that fits", 512, 512, 1.0f},
      {"one pixel wider than the region halves", 1001, 10, 0.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    show_image(row.image_w, row.image_h);
    // Zoom and offsets start away from every expected value, so an operator that did nothing would
    // fail each row.
    sima.zoom = 2.0f;
    sima.xof = 30.0f;
    sima.yof = -12.0f;
    EXPECT_EQ(call("IMAGE_OT_view_all"), OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(sima.zoom, row.expected);
    EXPECT_EQ(sima.xof, 0.0f);
    EXPECT_EQ(sima.yof, 0.0f);
  }
}

TEST_F(ImageViewTest, ZoomRatioKeysSetTheRatioAndWholePixelOffsets)
{
  show_image(256, 256);
  // Fractions are cut towards zero: 10.75 becomes 10 and -3.5 becomes -3, where rounding down
  // would give -4.
  sima.xof = 10.75f;
  sima.yof = -3.5f;
  wmEvent e = event(NUMPAD_4, WM_EVENT_PRESS);
  e.shift_key = 1;
  keymap_event(e);
  EXPECT_FLOAT_EQ(sima.zoom, 4.0f) << "shift numpad 4 zooms to 4:1";
  EXPECT_EQ(sima.xof, 10.0f);
  EXPECT_EQ(sima.yof, -3.0f);
  keymap_event(event(NUMPAD_8, WM_EVENT_PRESS));
  EXPECT_FLOAT_EQ(sima.zoom, 0.125f);
  keymap_event(event(NUMPAD_1, WM_EVENT_PRESS));
  EXPECT_FLOAT_EQ(sima.zoom, 1.0f);

  /* The wheel's "in" is the wheel turned up (without inverted zoom). */
  keymap_event(event(WHEELUPMOUSE, WM_EVENT_PRESS));
  EXPECT_FLOAT_EQ(sima.zoom, 1.25f);
  keymap_event(event(NUMPAD_MINUS, WM_EVENT_PRESS));
  EXPECT_FLOAT_EQ(sima.zoom, 1.0f);
}

TEST_F(ImageViewTest, TrackpadMovesRightAndUpZoomInAndPanByScreenPixels)
{
  show_image(256, 256);
  sima.zoom = 2.0f;
  // The movement is 10 right and 5 up; both add up to 15, and 15 / 300 gives a factor of 1.05.
  wmEvent zoom = event(TRACKPADZOOM, WM_EVENT_NOTHING, 60, 45);
  zoom.last_x = 50;
  zoom.last_y = 40;
  keymap_event(zoom);
  EXPECT_FLOAT_EQ(sima.zoom, 2.0f * (1.0f + 15.0f / 300.0f));
  EXPECT_EQ(win.modalhandlers.first, nullptr) << "a gesture finishes at once";

  // Pan divides screen pixels by the zoom, so at 2 a move of 10 right and 10 down changes the
  // offsets by 5 and -5.
  sima.zoom = 2.0f;
  wmEvent pan = event(TRACKPADPAN, WM_EVENT_NOTHING, 60, 30);
  pan.last_x = 50;
  pan.last_y = 40;
  keymap_event(pan);
  EXPECT_FLOAT_EQ(sima.xof, 5.0f);
  EXPECT_FLOAT_EQ(sima.yof, -5.0f);
}

TEST_F(ImageViewTest, DragsFollowTheStartAndEndOnReleaseOrRestoreOnCancel)
{
  show_image(256, 256);
  sima.zoom = 2.0f;
  // The drag measures from this position. At zoom 2, ending at 80, 110 gives (100 - 80) / 2 = 10
  // and (100 - 110) / 2 = -5; adding up the two moves would give 15 and -7.
  state.win_x = 100;
  state.win_y = 100;
  EXPECT_EQ(call("IMAGE_OT_view_pan", WM_OP_INVOKE_DEFAULT), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(win.cursor, 14);
  modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 90, 104));
  modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 80, 110));
  EXPECT_FLOAT_EQ(sima.xof, 10.0f) << "from the start, not accumulated";
  EXPECT_FLOAT_EQ(sima.yof, -5.0f);
  modal_event(event(MIDDLEMOUSE, WM_EVENT_RELEASE, 80, 110));
  EXPECT_EQ(win.modalhandlers.first, nullptr);

  /* A drag right and up zooms out. The handler pass leaves the context without area. */
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  EXPECT_EQ(call("IMAGE_OT_view_zoom", WM_OP_INVOKE_DEFAULT), OPERATOR_RUNNING_MODAL);
  // 30 pixels to the right give 1 - 30 / 300 = 0.9, the opposite sense to the trackpad.
  modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 130, 100));
  EXPECT_FLOAT_EQ(sima.zoom, 2.0f * 0.9f);
  auto *handler = static_cast<wmHandlerEntry *>(win.modalhandlers.first);
  ASSERT_NE(handler, nullptr);
  EXPECT_FLOAT_EQ(RNA_float_get(handler->run_operator->ptr, "factor"), 0.9f);
  /* Closing the window cancels the drag. */
  WM_handlers_release(C, &win.modalhandlers);
  EXPECT_FLOAT_EQ(sima.zoom, 2.0f);
}

TEST_F(ImageViewTest, ExecOffsetAndFactorAndTheSpacePoll)
{
  show_image(256, 256);
  EXPECT_EQ(call("IMAGE_OT_view_pan", WM_OP_EXEC_DEFAULT, [](PointerRNA *ptr) {
              const float offset[2] = {3.0f, -2.0f};
              RNA_float_set_array(ptr, "offset", offset);
            }),
            OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(sima.xof, 3.0f);
  EXPECT_FLOAT_EQ(sima.yof, -2.0f);
  call("IMAGE_OT_view_zoom", WM_OP_EXEC_DEFAULT,
       [](PointerRNA *ptr) { RNA_float_set(ptr, "factor", 1.5f); });
  EXPECT_FLOAT_EQ(sima.zoom, 1.5f);

  // The area and its space change type together, so that both agree that this is no image editor.
  area.spacetype = SPACE_VIEW3D;
  sima.spacetype = SPACE_VIEW3D;
  EXPECT_EQ(call("IMAGE_OT_view_all"), OPERATOR_PASS_THROUGH) << "no image space: poll fails";
  EXPECT_FLOAT_EQ(sima.zoom, 1.5f);
  // The image space comes back first, so the next poll can fail for want of an edit mesh alone.
  area.spacetype = SPACE_IMAGE;
  sima.spacetype = SPACE_IMAGE;
  EXPECT_EQ(call("IMAGE_OT_view_selected"), OPERATOR_PASS_THROUGH) << "no edit mesh with UVs";
}

}  // namespace
