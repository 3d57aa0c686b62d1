/* What a run draws in the view: the constraint's axis lines in their axis colours, nothing
 * without a constraint, the proportional circle and the help line arrows at the cursor. */

#include "transform_test_run.h"

#include "QKE_global.h"
#include "QVI_listbase.h"
#include "UI_resources.h"

#include "gpu_test_context.h"

#include "GPU_extensions.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// An identity view spans -1 to 1 over these 64 pixels, so one unit is 32 pixels and the origin
// falls on the boundary between pixels 31 and 32. The coordinates in the tests are worked out from
// that.
constexpr int kSize = 64;

class TransformDrawGLTest : public GPUContextTest
{
protected:
  // Stays null when the test is skipped, which is how TearDown knows there is nothing to unbind or
  // free.
  GPUOffScreen *ofs = nullptr;
  std::vector<unsigned char> pixels;
  // lit() measures against this, so it has to match the colour in the buffer. Tests that don't
  // call clear() rely on a buffer that starts out black.
  int background = 0; /* grey level of the cleared buffer */

  void SetUp() override
  {
    GPUContextTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it is tested again here
    // before the theme or the buffer is touched.
    if (IsSkipped()) {
      return;
    }
    UI_theme_default_init();
    UI_theme_set(1, 0);
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
  }
  void TearDown() override
  {
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QVI_list_free_links(&QKE_userdef.themes);
  }
  void clear(int grey)
  {
    background = grey;
    glClearColor(float(grey) / 255.0f, float(grey) / 255.0f, float(grey) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void read()
  {
    // Four bytes a pixel keep the rows aligned to GL's default packing, so no padding gets in. Row
    // 0 is the bottom of the view. The result is a snapshot: later drawing shows only after
    // another read().
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  const unsigned char *at(int x, int y) const
  {
    return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
  }
  bool lit(int x, int y) const
  {
    // Alpha is left out. On a background of 128 a grey of 108 differs by 3 * 20 = 60 and still
    // counts as unlit, while 107 gives 63 and is lit.
    const unsigned char *p = at(x, y);
    return std::abs(p[0] - background) + std::abs(p[1] - background) +
               std::abs(p[2] - background) >
           60;
  }
  /* The brightest pixel of the rows y0..y1 in column x. */
  const unsigned char *brightest_in_column(int x, int y0, int y1) const
  {
    const unsigned char *best = at(x, y0);
    for (int y = y0; y <= y1; y++) {
      const unsigned char *p = at(x, y);
      if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) {
        best = p;
      }
    }
    return best;
  }
  const unsigned char *brightest_in_row(int y, int x0, int x1) const
  {
    const unsigned char *best = at(x0, y);
    for (int x = x0; x <= x1; x++) {
      const unsigned char *p = at(x, y);
      if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) {
        best = p;
      }
    }
    return best;
  }
};

TEST_F(TransformDrawGLTest, ConstraintAlongXDrawsRedLineThroughCentre)
{
  TestRun run(1);
  trans_constraint_set_user(run.t, TRANS_ORIENT_GLOBAL, TC_APPLY | TC_AXIS_X, "along %s X");
  trans_constraint_draw(nullptr, run.t);
  read();
  // A line through the centre may land on either side of y 32, hence a band of rows. Column 10 is
  // well away from the centre, where a second line would cross.
  const unsigned char *p = brightest_in_column(10, 30, 33);
  EXPECT_GT(p[0], p[1]);
  EXPECT_GT(p[0], 100);
  EXPECT_FALSE(lit(10, 10));
  // A Y axis line would pass through this pixel, so darkness here shows that X was drawn alone.
  EXPECT_FALSE(lit(32, 10));
}

TEST_F(TransformDrawGLTest, LockedZDrawsXAndYLines)
{
  TestRun run(1);
  trans_constraint_set_user(run.t, TRANS_ORIENT_GLOBAL, TC_APPLY | TC_AXIS_X | TC_AXIS_Y,
                            "locking %s Z");
  trans_constraint_draw(nullptr, run.t);
  read();
  const unsigned char *x_line = brightest_in_column(10, 30, 33);
  EXPECT_GT(x_line[0], x_line[1]);
  const unsigned char *y_line = brightest_in_row(10, 30, 33);
  EXPECT_GT(y_line[1], y_line[0]);
}

TEST_F(TransformDrawGLTest, NothingDrawnWithoutAllowedConstraint)
{
  TestRun none(1);
  trans_constraint_draw(nullptr, none.t);
  TestRun blocked(1);
  trans_constraint_set_user(blocked.t, TRANS_ORIENT_GLOBAL, TC_APPLY | TC_AXIS_X, "along %s X");
  blocked.t->flag |= TF_NO_CONSTRAINT;
  trans_constraint_draw(nullptr, blocked.t);
  // Both runs draw into the same buffer, so one read covers the missing constraint and the blocked
  // one.
  read();
  for (int y = 0; y < kSize; y++) {
    for (int x = 0; x < kSize; x++) {
      ASSERT_FALSE(lit(x, y)) << x << ", " << y;
    }
  }
}

TEST_F(TransformDrawGLTest, ProportionalCircleAtRadius)
{
  TestRun run(1);
  run.t->flag |= TF_PROP_EDIT;
  run.t->prop_radius = 0.5f; /* 16 pixels in the identity view */
  trans_prop_circle_draw(nullptr, run.t);
  read();
  // The circle meets the horizontal through the centre at x 32 + 16 = 48. Rounding may pick either
  // neighbour, so four pixels are accepted.
  EXPECT_TRUE(lit(47, 32) || lit(48, 32) || lit(47, 31) || lit(48, 31));
  EXPECT_FALSE(lit(32, 32));
  EXPECT_FALSE(lit(60, 32));
}

struct HelpLineCase {
  const char *name;
  int help_line;
  int lit_x, lit_y;
  int dark_x, dark_y;
};

TEST_F(TransformDrawGLTest, HelpLineArrowsAtCursor)
{
  const HelpLineCase cases[] = {
      {"horizontal arrows", HLP_HARROW, 42, 32, 32, 42},
      {"vertical arrows", HLP_VARROW, 32, 42, 42, 32},
      {"trackball", HLP_TRACKBALL, 32, 22, 20, 20},
      {"spring arrows along the line to the centre", HLP_SPRING, 62, 32, 52, 45},
      {"angle arcs around the centre", HLP_ANGLE, 50, 42, 40, 50},
  };
  for (const HelpLineCase &c : cases) {
    SCOPED_TRACE(c.name);
    clear(128); /* the wire colour may be black */
    // The cursor position is passed in pixels, so the projection is set to one unit a pixel with
    // the origin at the lower left.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    TestRun run(1);
    run.region.winx = run.region.winy = kSize;
    run.region.winrct = {0, kSize - 1, 0, kSize - 1};
    run.t->help_line = char(c.help_line);
    // These two depend on the offset from the centre, which would have no direction with the
    // cursor on it. At x 52 the offset is 20 pixels: the spring case looks 10 pixels past the
    // cursor, and the arc case at (50, 42), about 20.6 pixels from (32, 32).
    const int mx = c.help_line == HLP_SPRING || c.help_line == HLP_ANGLE ? 52 : 32;
    const int my = 32;
    trans_helpline_draw(nullptr, mx, my, run.t);
    read();
    const bool near_lit = lit(c.lit_x, c.lit_y) || lit(c.lit_x - 1, c.lit_y) ||
                          lit(c.lit_x, c.lit_y - 1) || lit(c.lit_x + 1, c.lit_y) ||
                          lit(c.lit_x, c.lit_y + 1);
    EXPECT_TRUE(near_lit);
    EXPECT_FALSE(lit(c.dark_x, c.dark_y));
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The help lines may draw with wider lines, but the width has to be back at 1 for whatever
    // draws next.
    EXPECT_EQ(width, 1.0f);
  }
}

TEST_F(TransformDrawGLTest, SnapCircleOnlyAroundAHit)
{
  struct Row {
    const char *name;
    short status;
    int modifiers;
    bool drawn;
  };
  // The first row has both conditions, and each of the others takes one away, so neither the hit
  // nor the snap key is enough alone.
  const Row rows[] = {
      {"hit and source", SNAP_STATUS_SOURCE | SNAP_STATUS_HIT, TM_SNAP_TOGGLE, true},
      {"no hit", SNAP_STATUS_SOURCE, TM_SNAP_TOGGLE, false},
      {"snap key up", SNAP_STATUS_SOURCE | SNAP_STATUS_HIT, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    clear(128); /* the theme colour may be black */
    TestRun run(1);
    run.t->modifiers = row.modifiers;
    run.t->snap_state.status = row.status;
    snap_draw(nullptr, run.t);
    read();
    bool any = false;
    for (int y = 0; y < kSize; y++) {
      for (int x = 0; x < kSize; x++) {
        any |= lit(x, y);
        /* A circle of a few pixels about the hit at the centre. */
        if (lit(x, y)) {
          EXPECT_LE(std::abs(x - 32) + std::abs(y - 32), 10) << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(any, row.drawn);
  }
}

} // namespace
