/* The shading outside the preview range, drawn into an off-screen buffer and read back. */
#include "ED_keyframes_draw.h"
#include "anim_fixture.h"

#include "GPU_extensions.h"
#include "gpu_test_context.h"

#include "screen_types.h"

#include <GL/gl.h>

namespace
{

constexpr int kSize = 64;

class AnimDrawGL : public AnimFixture
{
protected:
  GPUOffScreen *ofs = nullptr;
  ARegion region = {};
  std::vector<unsigned char> pixels;

  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    AnimFixture::SetUp();
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    region.winx = region.winy = kSize;
    region.v2d.cur = {0.0f, float(kSize), 0.0f, float(kSize)};
    region.v2d.mask = {0, kSize - 1, 0, kSize - 1};
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    CTX_set_region(C, nullptr);
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    AnimFixture::TearDown();
  }
  /* Frames 0..64 across the buffer, on white. */
  void draw_preview()
  {
    draw_read_back([&] { ANIM_preview_range_draw(C, &region.v2d); });
  }
  template <typename Draw> void draw_read_back(Draw draw)
  {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  int red_at(int x) const
  {
    return pixels[(size_t(kSize / 2) * kSize + size_t(x)) * 4];
  }
};

TEST_F(AnimDrawGL, PreviewRangeShadesOutsideItOnly)
{
  draw_preview();
  EXPECT_EQ(red_at(10), 255); /* no preview range: nothing drawn */

  scene->r.flag |= R_PREVIEWRANGE;
  scene->r.psfra = 20;
  scene->r.pefra = 40;
  draw_preview();
  EXPECT_NEAR(red_at(10), 153, 2);
  EXPECT_EQ(red_at(30), 255);
  EXPECT_NEAR(red_at(50), 153, 2);

  /* An empty range shades the whole view. */
  scene->r.pefra = 20;
  draw_preview();
  EXPECT_NEAR(red_at(30), 153, 2);
}

TEST_F(AnimDrawGL, KeysOnTheViewsEdgeAreDrawnAndBeyondItNot)
{
  Object *ob = object();
  FCurve *fcu = curve(action_of(&ob->id), nullptr, "location", 0, {{0, 0}, {30, 0}, {66, 0}});
  for (int i = 0; i < fcu->totvert; i++) {
    fcu->bezt[i].f1 = fcu->bezt[i].f2 = fcu->bezt[i].f3 = 0; /* unselected keys fill light grey */
  }
  draw_read_back([&] { ANIM_fcurve_keys_draw(&region.v2d, nullptr, fcu, float(kSize / 2)); });
  EXPECT_LT(red_at(30), 255) << "a key inside the view";
  EXPECT_LT(red_at(1), 255) << "the key on the left edge";
  EXPECT_EQ(red_at(62), 255) << "the key past the right edge would reach here";
  EXPECT_EQ(red_at(15), 255);
}

} // namespace

