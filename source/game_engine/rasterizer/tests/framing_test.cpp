/*
 * Checks how RAS_Framing fits a viewport and a camera frustum to a design aspect ratio. Table rows
 * run the frame types through FitViewport, and the perspective test hands the resulting viewport
 * on to FitPerspectiveFrustum, so the two are checked together. Orthographic bounds and an empty
 * area have tests of their own.
 */
#include "RAS_Framing.h"

#include <gtest/gtest.h>

#include <cmath>

static RAS_FramingSettings design(int type, unsigned w, unsigned h)
{
  RAS_FramingSettings s;
  s.m_frametype = type;
  s.m_design_aspect_width = w;
  s.m_design_aspect_height = h;
  return s;
}

TEST(Framing, Viewports)
{
  struct Row {
    const char *name;
    RAS_FramingSettings settings;
    RAS_IntRect area;
    RAS_IntRect expected;
  };
  // For 4:3 bars at height 500 the width is 500 * 4 / 3, cut to 666; the left bar is (1000 - 666)
  // / 2 = 167 and the right edge 167 + 666 = 833. An area offset of (10, 20) moves the edges by
  // that amount.
  const Row rows[] = {
      {"4:3 bars in 1000 x 500", design(RAS_FramingSettings::FRAME_BARS, 4, 3),
       RAS_IntRect(0, 0, 1000, 500), RAS_IntRect(167, 0, 833, 500)},
      {"16:9 bars in 640 x 480", design(RAS_FramingSettings::FRAME_BARS, 16, 9),
       RAS_IntRect(0, 0, 640, 480), RAS_IntRect(0, 60, 640, 419)},
      {"bars keep the area's offset", design(RAS_FramingSettings::FRAME_BARS, 4, 3),
       RAS_IntRect(10, 20, 1010, 520), RAS_IntRect(177, 20, 843, 520)},
      {"scale uses the whole area", design(RAS_FramingSettings::FRAME_SCALE, 4, 3),
       RAS_IntRect(5, 5, 105, 55), RAS_IntRect(5, 5, 105, 55)},
      {"extend uses the whole area", design(RAS_FramingSettings::FRAME_EXTEND, 4, 3),
       RAS_IntRect(0, 0, 1000, 500), RAS_IntRect(0, 0, 1000, 500)},
      {"design height 0 uses the whole area", design(RAS_FramingSettings::FRAME_BARS, 4, 0),
       RAS_IntRect(0, 0, 1000, 500), RAS_IntRect(0, 0, 1000, 500)},
      {"an unknown type leaves the viewport", design(7, 4, 3), RAS_IntRect(0, 0, 1000, 500),
       RAS_IntRect(1, 2, 3, 4)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // These starting values differ from every fitted result, so the unknown frame type can be seen
    // to leave them alone.
    RAS_IntRect viewport(1, 2, 3, 4);
    RAS_Framing::FitViewport(row.settings, row.area, viewport);
    EXPECT_EQ(viewport.Left(), row.expected.Left());
    EXPECT_EQ(viewport.Bottom(), row.expected.Bottom());
    EXPECT_EQ(viewport.Right(), row.expected.Right());
    EXPECT_EQ(viewport.Top(), row.expected.Top());
  }
}

TEST(Framing, PerspectiveFrustums)
{
  const RAS_IntRect area(0, 0, 1000, 500);
  struct Row {
    const char *name;
    RAS_FramingSettings settings;
    float x, y;
  };
  // About 0.0457143, the half extent along the longer design side; 0.1 and 35 are also passed to
  // FitPerspectiveFrustum below.
  const float half = 16.0f * 0.1f / 35.0f;
  // A wide design keeps x at half and divides y by 4/3, giving 0.0342857; a tall one keeps y and
  // scales x by 3/4. Extend also widens x by the area's width over the 666 that 4:3 takes at
  // height 500.
  const Row rows[] = {
      {"4:3 scale", design(RAS_FramingSettings::FRAME_SCALE, 4, 3), 0.0457143f, 0.0342857f},
      {"4:3 bars", design(RAS_FramingSettings::FRAME_BARS, 4, 3), 0.0457143f, 0.0342857f},
      {"4:3 extend widens by 1000 / 666", design(RAS_FramingSettings::FRAME_EXTEND, 4, 3),
       half * (1000.0f / 666.0f), half / (4.0f / 3.0f)},
      {"3:4 portrait", design(RAS_FramingSettings::FRAME_SCALE, 3, 4), half * 0.75f, half},
      {"no design height: square", design(RAS_FramingSettings::FRAME_EXTEND, 4, 0), half, half},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RAS_IntRect viewport;
    RAS_Framing::FitViewport(row.settings, area, viewport);
    RAS_FrustumBounds f;
    RAS_Framing::FitPerspectiveFrustum(row.settings, area, viewport, 35.0f, 0.1f, 100.0f, f);
    EXPECT_NEAR(f.x2, row.x, 1e-6);
    EXPECT_NEAR(f.y2, row.y, 1e-6);
    EXPECT_FLOAT_EQ(f.x1, -f.x2);
    EXPECT_FLOAT_EQ(f.y1, -f.y2);
    EXPECT_FLOAT_EQ(f.camnear, 0.1f);
    EXPECT_FLOAT_EQ(f.camfar, 100.0f);
  }
}

TEST(Framing, OrthographicFrustumSpansFarBothWays)
{
  RAS_FrustumBounds f;
  RAS_Framing::FitOrthoFrustum(design(RAS_FramingSettings::FRAME_SCALE, 4, 3),
                               RAS_IntRect(0, 0, 800, 600), RAS_IntRect(0, 0, 800, 600), 6.0f, 0.1f,
                               50.0f, f);
  // The near bound is the far distance negated, not the 0.1 passed in. The size 6 gives a half
  // width of 3 and a half height of 3 / (4 / 3) = 2.25.
  EXPECT_FLOAT_EQ(f.camnear, -50.0f);
  EXPECT_FLOAT_EQ(f.camfar, 50.0f);
  EXPECT_FLOAT_EQ(f.x2, 3.0f);
  EXPECT_FLOAT_EQ(f.y2, 3.0f / (4.0f / 3.0f));
}

/* An empty area must not divide by zero. */
TEST(Framing, EmptyAreaGivesAnEmptyViewport)
{
  RAS_IntRect viewport;
  RAS_Framing::FitViewport(design(RAS_FramingSettings::FRAME_BARS, 4, 3), RAS_IntRect(0, 0, 0, 0),
                           viewport);
  EXPECT_EQ(viewport.Width(), 0);
  EXPECT_EQ(viewport.Height(), 0);
  RAS_FrustumBounds f;
  RAS_Framing::FitPerspectiveFrustum(design(RAS_FramingSettings::FRAME_EXTEND, 4, 3),
                                     RAS_IntRect(0, 0, 0, 0), viewport, 35.0f, 0.1f, 100.0f, f);
  // A division by the zero width or height would show up here as infinity or NaN.
  EXPECT_TRUE(std::isfinite(f.x2));
  EXPECT_TRUE(std::isfinite(f.y2));
}
