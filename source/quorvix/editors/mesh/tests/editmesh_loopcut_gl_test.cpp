/* The loop cut's preview drawn into an off-screen buffer under the private X server: magenta
 * lines across the ring's quads, as many as the cut count, and nothing once the run ends. */

#include "editmesh_loopcut_fixture.h"

#include "ED_space_api.h"
#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include <GL/gl.h>

#include <string>
#include <vector>

namespace
{

using namespace loopcut_fixture;

/* Identity matrices: world x, y in [-1, 1] fill the kSize x kSize buffer. */
constexpr int kSize = 64;

class LoopCutPreviewGL : public GPUOffscreenFixture<LoopCutTest, kSize>
{
protected:
  std::vector<unsigned char> pixels;

  /* The region's draw callbacks in a cleared buffer, read back. */
  void draw()
  {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ED_region_draw_callbacks_run(C, &region, 0);
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  bool magenta(int x, int y) const
  {
    const unsigned char *p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    return p[0] > 200 && p[1] < 50 && p[2] > 200;
  }
  /* The columns of row y with magenta pixels. */
  std::vector<int> lit_columns(int y) const
  {
    std::vector<int> out;
    for (int x = 0; x < kSize; x++) {
      if (magenta(x, y)) {
        out.push_back(x);
      }
    }
    return out;
  }
};

TEST_F(LoopCutPreviewGL, TheRingsQuadsShowOneLinePerCut)
{
  Instance cut("MESH_OT_loopcut", &reports);
  ASSERT_EQ(invoke(cut, MID_X, MID_Y), OPERATOR_RUNNING_MODAL);
  /* One cut: world x 0, pixel column 32, from grid row 0 to 3 (pixels 8 to 56). */
  draw();
  for (int y : {12, 32, 52}) {
    const std::vector<int> cols = lit_columns(y);
    ASSERT_EQ(cols.size(), 1u) << "row " << y;
    EXPECT_NEAR(cols[0], 32, 1) << "row " << y;
  }
  EXPECT_TRUE(lit_columns(4).empty()) << "nothing beyond the grid";
  EXPECT_TRUE(lit_columns(60).empty());

  /* Two cuts: world x -+1/12, pixels 29.3 and 34.7. */
  ASSERT_EQ(modal(cut, WHEELUPMOUSE, WM_EVENT_PRESS), OPERATOR_RUNNING_MODAL);
  draw();
  const std::vector<int> cols = lit_columns(32);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_NEAR(cols[0], 29, 1);
  EXPECT_NEAR(cols[1], 35, 1);

  ASSERT_EQ(modal(cut, ESC, WM_EVENT_RELEASE), OPERATOR_CANCELLED);
  draw();
  EXPECT_TRUE(lit_columns(32).empty()) << "the preview goes with the run";
}

TEST_F(LoopCutPreviewGL, AQuadWithAHiddenCrossedSideShowsNoLine)
{
  /* The hidden edge (1, 1)-(2, 1) is a crossed side of the column's bottom and middle quads (pixel
   * rows 8 to 24 and 24 to 40); the top quad (rows 40 to 56) keeps its line. */
  edge_at(1, 1, 2, 1)->hide = 1;
  Instance cut("MESH_OT_loopcut", &reports);
  ASSERT_EQ(invoke(cut, MID_X, 62), OPERATOR_RUNNING_MODAL); /* on edge (1, 2)-(2, 2) */
  draw();
  EXPECT_EQ(lit_columns(48).size(), 1u) << "the top quad";
  EXPECT_TRUE(lit_columns(32).empty()) << "the middle quad";
  EXPECT_TRUE(lit_columns(16).empty()) << "the bottom quad";
  ASSERT_EQ(modal(cut, RIGHTMOUSE, WM_EVENT_RELEASE), OPERATOR_CANCELLED);
}

} // namespace
