/* The dopesheet's key rows drawn into an off-screen buffer and read back: diamonds on their
 * rows, and in action mode the action's key range shaded a second time. */
#include "action_intern.h"
#include "dopesheet_fixture.h"

#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include "UI_interface.h"
#include "QKE_context.h"

#include <GL/gl.h>

#include <string>

namespace
{

// One number serves as the buffer's side in pixels and the view's extent in units, so a pixel is
// one frame wide and one unit high.
constexpr int kSize = 64;

class DopesheetDrawGL : public GPUOffscreenFixture<DopesheetOps, kSize>
{
protected:
  std::vector<unsigned char> pixels;

  void SetUp() override
  {
    GPUOffscreenFixture<DopesheetOps, kSize>::SetUp();
    // A return in the base SetUp does not end this one. Without the check a skipped or failed base
    // setup would carry on into the region code.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    region.winx = region.winy = kSize;
    /* frames 0..64 across, rows 0..-64 down */
    region.v2d.cur = {0.0f, float(kSize), -float(kSize), 0.0f};
    // The mask holds inclusive pixel bounds, hence 63 for 64 pixels.
    region.v2d.mask = {0, kSize - 1, 0, kSize - 1};
  }
  void draw_rows()
  {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection must match v2d.cur: y = 0 is the top edge and y = -64 the bottom, as rows run
    // downwards.
    glOrtho(0, kSize, -kSize, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // White clears red to 255, so a value below that means something was drawn there.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    AnimFilterContext ac;
    ASSERT_TRUE(ANIM_filter_context_get(C, &ac));
    draw_dopesheet_key_rows(&ac, &saction, &region);
    // glReadPixels writes straight into this memory, so it is sized first: 64 * 64 * 4 = 16384
    // bytes.
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  /* Red of the pixel at frame x on the view's y. */
  int red_at(int x, float y) const
  {
    // The read-back starts with the bottom row, so y = -64 is row 0 and y = -16 is row 48. Valid y
    // runs from -64 to just below 0.
    const int row = int(y) + kSize;
    return pixels[(size_t(row) * kSize + size_t(x)) * 4];
  }
};

TEST_F(DopesheetDrawGL, KeysSitOnTheirRowsAndTheActionRangeShowsDarker)
{
  saction.mode = SACTCONT_ACTION;
  FCurve *fcu = curve(act, nullptr, "location", 0, {{20, 0}, {40, 0}});
  // All three selection flags are cleared, because a selected diamond would not have the colour
  // tested below.
  for (int i = 0; i < fcu->totvert; i++) {
    fcu->bezt[i].f1 = fcu->bezt[i].f2 = fcu->bezt[i].f3 = 0;
  }
  draw_rows();
  const float row0 = ACHANNEL_FIRST;
  EXPECT_NEAR(red_at(20, row0), 232, 2) << "an unselected diamond at frame 20 on the first row";
  EXPECT_EQ(red_at(20, row0 - ACHANNEL_STEP), 255) << "no second row";
  // Frame 10 lies before the keys at 20 and 40, and frame 30 between them. Both are away from a
  // diamond, so only the shading is compared.
  const int outside = red_at(10, row0 + 3), inside = red_at(30, row0 + 3);
  EXPECT_LT(outside, 255) << "the row's backdrop";
  EXPECT_LT(inside, outside) << "drawn twice over the action's keys";
  EXPECT_EQ(red_at(50, row0 + 3), outside);
}

} // namespace

namespace
{

TEST_F(DopesheetDrawGL, HeaderStubHasOnlyAViewPulldownUnlessMenusAreHidden)
{
  CTX_set_region(C, &region);
  // The total starts 10 wide, so the width above 100 checked later can only come from building the
  // header.
  region.v2d.tot = {0.0f, 10.0f, 0.0f, 26.0f};
  // Builds the header, counts the matching buttons and frees the blocks again, so that the second
  // call does not count the first call's buttons.
  auto views = [&] {
    dopesheet_header_buttons(C, &region);
    int count = 0;
    for (auto *block = static_cast<uiBlock *>(region.uiblocks.first); block; block = block->next) {
      if (std::string(block->name) != "header buttons") {
        continue;
      }
      for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
        // The label is tested before it becomes a std::string, which must not be built from null.
        // A match adds 1.
        count += but->type == BTYPE_PULLDOWN && but->label && std::string(but->label) == "View";
      }
    }
    UI_region_blocks_free(C, &region);
    return count;
  };
  EXPECT_EQ(views(), 1);
  EXPECT_GT(region.v2d.tot.xmax - region.v2d.tot.xmin, 100.0f) << "the buttons and 100 more";
  area.flag |= 0x1;
  EXPECT_EQ(views(), 0);
}

} // namespace
