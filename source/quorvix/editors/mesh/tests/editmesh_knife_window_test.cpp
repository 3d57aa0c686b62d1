/* The knife in the real program: `quorvix` runs on the start-up document with the whole cube
 * selected, seen from the top in an orthographic view; Tab enters edit mode, and holding K (with
 * Shift: midpoints) while dragging the left button across the middle of the cube cuts the four
 * edges the line crosses. Ctrl+S saves before and after; the saved documents are read back. */

#include "editmesh_window_fixture.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr short VIEW_TOP = 5;

using SavedCube = MeshWindowCube;

class KnifeWindow : public MeshWindowTest
{
protected:
  /* The selected cube, its 3D view turned to look straight down without perspective. */
  fs::path top_view_document()
  {
    if (selected_cube_document().empty()) {
      return {};
    }
    QuorvFileData *qfd = QVO_read_document_file((folder / "cube.quorv").c_str(), nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    if (ARegion *r = mesh_window_view_region(qfd)) {
      auto *rv3d = static_cast<RegionView3D *>(r->regiondata);
      rv3d->viewquat[0] = 1.0f;
      rv3d->viewquat[1] = rv3d->viewquat[2] = rv3d->viewquat[3] = 0.0f;
      rv3d->persp = RV3D_ORTHO;
      rv3d->view = VIEW_TOP;
    }
    return write_document(qfd, "top.quorv");
  }

  /* Holds K (and Shift) and drags the left button from (x0, y) to (x1, y) in region pixels. */
  void knife_drag(const MeshWindowView &view, int x0, int x1, int y, bool shift)
  {
    const KeyCode k = XKeysymToKeycode(display, XK_k);
    const KeyCode shift_key = XKeysymToKeycode(display, XK_Shift_L);
    point_at(view, x0, y);
    if (shift) {
      XTestFakeKeyEvent(display, shift_key, True, 0);
    }
    XTestFakeKeyEvent(display, k, True, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    for (int x = x0; x <= x1; x += 8) {
      const int wx = view.winrct.xmin + x, wy = view.winrct.ymin + y;
      XTestFakeMotionEvent(display, -1, origin_x + wx, origin_y + attributes.height - 1 - wy, 0);
      XSync(display, False);
      QV_xtest_sync(display);
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XTestFakeKeyEvent(display, k, False, 0);
    if (shift) {
      XTestFakeKeyEvent(display, shift_key, False, 0);
    }
    XSync(display, False);
    QV_xtest_sync(display);
  }

  /* Cuts with the drag a third of the way up from the cube's middle; the cube before and
   * after, and the drag's row in world y. */
  void run_knife(bool shift, SavedCube *before, SavedCube *after, float *line_y, float *pixel)
  {
    const fs::path document = top_view_document();
    ASSERT_FALSE(document.empty());
    open(document);
    ASSERT_FALSE(HasFatalFailure());
    key(XK_Tab);
    const fs::path entered = save_copy(document, "entered.quorv");
    ASSERT_FALSE(entered.empty()) << "Ctrl+S wrote nothing after Tab; program output:\n"
                                  << program_output();
    ASSERT_TRUE(mesh_window_read_cube(entered, before));
    ASSERT_EQ(before->world.size(), 8u);
    ASSERT_TRUE(before->view.found);

    /* The cube's outline on screen. */
    float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f, wymin = 1e9f, wymax = -1e9f;
    for (const auto &w : before->world) {
      float px, py;
      ASSERT_TRUE(mesh_window_project(before->view, w.data(), &px, &py));
      xmin = std::min(xmin, px), xmax = std::max(xmax, px);
      ymin = std::min(ymin, py), ymax = std::max(ymax, py);
      wymin = std::min(wymin, w[1]), wymax = std::max(wymax, w[1]);
    }
    ASSERT_GT(ymax - ymin, 40.0f) << "the cube is too small on screen to cut across";
    ASSERT_GT(xmin, 30.0f);
    ASSERT_LT(xmax, float(before->view.winx) - 30.0f);
    const int row = int(std::lround(ymin + (ymax - ymin) * (2.0f / 3.0f)));
    *pixel = (wymax - wymin) / (ymax - ymin);
    *line_y = wymin + (float(row) - ymin) * *pixel;

    knife_drag(before->view, int(xmin) - 25, int(xmax) + 25, row, shift);
    const fs::path cut = save_copy(document, "cut.quorv");
    QV_test_program_stop(&pid);
    ASSERT_FALSE(cut.empty()) << "Ctrl+S wrote nothing after the knife";
    ASSERT_TRUE(mesh_window_read_cube(cut, after));
  }
};

TEST_F(KnifeWindow, HoldingKAndDraggingCutsTheFourCrossedEdgesWhereCrossed)
{
  SavedCube before, after;
  float line_y = 0.0f, pixel = 0.0f;
  run_knife(false, &before, &after, &line_y, &pixel);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(after.world.size(), 12u) << "program output:\n" << program_output();
  EXPECT_EQ(after.faces, 10);
  for (size_t i = 8; i < after.world.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::fabs(after.world[i][0]), 1.0f, 1e-4f) << "on a side of the top or bottom";
    EXPECT_NEAR(after.world[i][1], line_y, 1.5f * pixel) << "where the line crossed";
  }
}

TEST_F(KnifeWindow, WithShiftTheCrossedEdgesAreCutInTheirMiddle)
{
  SavedCube before, after;
  float line_y = 0.0f, pixel = 0.0f;
  run_knife(true, &before, &after, &line_y, &pixel);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(after.world.size(), 12u) << "program output:\n" << program_output();
  EXPECT_EQ(after.faces, 10);
  for (size_t i = 8; i < after.world.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::fabs(after.world[i][0]), 1.0f, 1e-4f);
    EXPECT_NEAR(after.world[i][1], 0.0f, 1e-4f) << "type 2 cuts at the middle, not at the line";
  }
}

} // namespace
