/* The shading outside the preview range, the keys and the current-frame number box, drawn into
 * an off-screen buffer and read back. */
#include "ED_anim_install.h"
#include "ED_keyframes_draw.h"
#include "anim_draw_fixture.h"

#include "QVF_api.h"
#include "QVI_listbase.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "screen_types.h"
#include "userdef_types.h"

#include <cstdio>

namespace
{

class AnimDrawGL : public AnimDrawFixture
{
protected:
  ARegion region = {};

  void SetUp() override
  {
    AnimDrawFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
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
    AnimDrawFixture::TearDown();
  }
  /* Frames 0..64 across the buffer, on white. */
  void draw_preview()
  {
    draw_read_back([&] { ANIM_preview_range_draw(C, &region.v2d); });
  }
  int red_at(int x) const { return pixel(x, kSize / 2)[0]; }
};

/* The number box with the default theme and the interface font. */
class FrameNumberGL : public AnimDrawGL
{
protected:
  void SetUp() override
  {
    AnimDrawGL::SetUp();
    if (IsSkipped()) {
      return;
    }
    UI_theme_default_init();
    UI_theme_set(0, 0);
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    saved_dpi = QKE_userdef.dpi;
    QKE_userdef.dpi = 72;
    uiStyleInit();
  }
  void TearDown() override
  {
    if (!IsSkipped()) {
      QVF_library_exit();
      QVI_list_free_links(&QKE_userdef.uifonts);
      QVI_list_free_links(&QKE_userdef.uistyles);
      QVI_list_free_links(&QKE_userdef.themes);
      UI_theme_set(0, 0);
      QKE_userdef.dpi = saved_dpi;
    }
    AnimDrawGL::TearDown();
  }
  int saved_dpi = 0;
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

TEST_F(FrameNumberGL, TheNumberIsDrawnInPixelsInsideItsBoxAtAnyZoom)
{
  /* The frame line sits at pixel 20 in every case; only the pixels per frame change. */
  const struct {
    float frames_across;
    int cfra;
  } zooms[] = {{64.0f, 20}, {16.0f, 5}, {256.0f, 80}};
  for (const auto &zoom : zooms) {
    SCOPED_TRACE(zoom.frames_across);
    region.v2d.cur = {0.0f, zoom.frames_across, 0.0f, float(kSize)};
    region.v2d.winx = region.v2d.winy = kSize;
    scene->r.cfra = zoom.cfra;
    scene->r.framelen = 1.0f;
    char digits[16];
    std::snprintf(digits, sizeof(digits), "    %d", zoom.cfra);
    const int text_width = UI_style_text_width(digits);
    draw_read_back([&] {
      UI_view2d_ortho_apply(C, &region.v2d);
      ANIM_frame_line_draw(C, &region.v2d, ANIM_FRAME_LINE_NUMBER);
    });

    unsigned char box[4];
    UI_theme_color_get_bytes4(THC_CFRAME, box);
    const unsigned char *inside = pixel(22, 31);
    EXPECT_EQ(inside[0], box[0]) << "the box begins at the line";
    EXPECT_EQ(inside[1], box[1]);
    /* The box ends one pixel before the text's width, wherever the view is zoomed. */
    EXPECT_EQ(pixel(20 + text_width - 2, 31)[1], box[1]);
    EXPECT_NE(pixel(20 + text_width + 1, 31)[1], box[1]);

    /* The digits: dark pixels on the box, between the line and the box's end. */
    int glyph_pixels = 0;
    for (int y = 19; y < 32; y++) {
      for (int x = 21; x < 20 + text_width - 1; x++) {
        const unsigned char *p = pixel(x, y);
        glyph_pixels += p[0] + p[1] + p[2] < 3 * 96;
      }
    }
    EXPECT_GT(glyph_pixels, 4) << "no digit drawn in the box";
  }
}

} // namespace

