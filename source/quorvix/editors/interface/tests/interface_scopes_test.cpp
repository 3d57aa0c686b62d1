/* Histogram, waveform and vectorscope buttons drawn on an off-screen buffer over a mid-grey
 * background, read back by pixel. */
#include "UI_draw.h"
#include "interface_draw.h"
#include "interface_gl_fixture.h"

#include "UI_interface.h"
#include "colortools_types.h"
#include "rect_types.h"
#include "screen_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

namespace
{

using Rgb = GLRgb;

// Hands hand-made histogram, waveform and vectorscope records straight to their draw functions and
// compares single pixels with the expected blend. Each drawing is preceded by clear_grey(),
// because the translucent black backdrop would not show on a black buffer. The fixture holds the
// region, the button and the rectangle, and googletest builds a new fixture object for each test,
// so a button's type and data do not carry over.
Rgb pixel(int x, int y) { return gl_pixel_rgb(x, y); }

class ScopeDrawTest : public InterfaceGLTest<128>
{
protected:
  ARegion region = {};
  uiBut but = {};
  /* The scope rectangle is (11, 117) x (21, 117). */
  const rcti rect = {10, 118, 10, 118};
  void clear_grey()
  {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour persists in the context, so it goes back to zero for later clears.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  }
};

TEST_F(ScopeDrawTest, HistogramModesChooseTheChannels)
{
  struct Case {
    const char *name;
    int mode;
    Rgb inside;
  };
  /* Backdrop: black at 0.3 over grey 128 gives 89; a channel adds 0.75 of its colour. */
  const Case cases[] = {
      {"luma", 0, {255, 255, 255}},
      {"red only", 2, {255, 89, 89}},
      {"blue only", 4, {89, 89, 255}},
      {"no such mode: backdrop, grid and frame only", 5, {89, 89, 89}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_grey();
    static Histogram hist;
    // The record is static and keeps its contents between rows, so it is wiped before each one.
    hist = {};
    hist.mode = c.mode;
    hist.ymax = 1.0f;
    hist.x_resolution = 256;
    // Every channel is full height against a ymax of 1, so the sampled pixel lies under each curve
    // and the mode alone decides its colour. A drawn channel reaches 89 + 191 = 280, which stops
    // at 255.
    for (int i = 0; i < 256; i++) {
      hist.data_r[i] = hist.data_g[i] = hist.data_b[i] = hist.data_luma[i] = 1.0f;
    }
    but.type = BTYPE_HISTOGRAM;
    but.data = &hist;
    widget_histogram_draw(&region, &but, nullptr, &rect);
    const Rgb got = pixel(50, 50);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(got[size_t(k)], c.inside[size_t(k)], 3) << k;
    }
    EXPECT_EQ(pixel(50, 3), (Rgb{128, 128, 128})) << "nothing below the grip strip";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
}

TEST_F(ScopeDrawTest, WaveformZoomBelowHalfIsDrawnAndKeptAt098)
{
  Scopes scopes = {};
  scopes.wavefrm_yfac = 0.0f;
  but.type = BTYPE_WAVEFORM;
  but.data = &scopes;
  clear_grey();
  widget_waveform_draw(&region, &but, nullptr, &rect);
  // Drawing writes to the record: the factor of 0 is replaced by 0.98 and stays that way
  // afterwards.
  EXPECT_FLOAT_EQ(scopes.wavefrm_yfac, 0.98f);
  EXPECT_NEAR(pixel(50, 50)[0], 89, 3) << "the backdrop is drawn";
}

TEST_F(ScopeDrawTest, WaveformPointsNeedUpToDateStatistics)
{
  float points[2] = {0.5f, 0.5f};
  struct Case {
    const char *name;
    int ok;
    bool lit;
  };
  // Both rows use the same point, zoom and alpha, so only the ok flag can make the difference.
  for (const Case c : {Case{"up to date", 1, true}, {"not computed", 0, false}}) {
    SCOPED_TRACE(c.name);
    Scopes scopes = {};
    scopes.ok = c.ok;
    scopes.wavefrm_yfac = 1.0f;
    scopes.wavefrm_alpha = 1.0f;
    scopes.waveform_1 = points;
    scopes.waveform_tot = 1;
    but.type = BTYPE_WAVEFORM;
    but.data = &scopes;
    clear_grey();
    // A point five pixels wide still covers the sampled pixel if rounding shifts it slightly. The
    // size is context state, so it is set back to 1 after the draw.
    glPointSize(5.0f);
    widget_waveform_draw(&region, &but, nullptr, &rect);
    glPointSize(1.0f);
    /* The point at (0.5, 0.5) of the 99 x 96 drawing area. */
    const Rgb got = pixel(11 + 49, 21 + 48);
    EXPECT_EQ(got[0] > 200, c.lit) << got[0];
  }
}

TEST_F(ScopeDrawTest, VectorscopeWithoutARecordDrawsNothing)
{
  but.type = BTYPE_VECTORSCOPE;
  // With no record even the backdrop is left out, so the grey stays 128 instead of darkening to
  // 89.
  but.data = nullptr;
  clear_grey();
  widget_vectorscope_draw(&region, &but, nullptr, &rect);
  EXPECT_EQ(pixel(64, 64), (Rgb{128, 128, 128}));
  Scopes scopes = {};
  scopes.vecscope_alpha = 1.0f;
  but.data = &scopes;
  widget_vectorscope_draw(&region, &but, nullptr, &rect);
  EXPECT_NEAR(pixel(30, 30)[0], 89, 3) << "a record without statistics shows the backdrop";
}

} // namespace
