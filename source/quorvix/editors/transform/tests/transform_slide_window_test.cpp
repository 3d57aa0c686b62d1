/* Loop cut and slide in the real program: on the start-up cube in edit mode, Ctrl+R with the
 * pointer over one of the cube's upright edges previews the cut across them, a click cuts it and
 * the edge slide begins; typing 0.5 and Return moves the new loop half way along its rails. The
 * document the program saves is read back. */

#include "editmesh_window_fixture.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{

namespace fs = std::filesystem;

/* The cube's vertex positions (object space is world space in the start-up document). */
std::vector<std::array<float, 3>> cube_vertices(const fs::path &path, MeshWindowView *view)
{
  std::vector<std::array<float, 3>> out;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return out;
  }
  if (view) {
    *view = mesh_window_view(qfd);
  }
  const Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (cube && cube->data) {
    const Mesh *me = static_cast<const Mesh *>(cube->data);
    for (int i = 0; me->mvert && i < me->totvert; i++) {
      out.push_back({me->mvert[i].co[0], me->mvert[i].co[1], me->mvert[i].co[2]});
    }
  }
  QVO_free_document_data(qfd);
  return out;
}

using LoopCutSlideWindow = MeshWindowTest;

TEST_F(LoopCutSlideWindow, CtrlRClickThenHalfLeavesTheNewLoopHalfWayAlongItsRails)
{
  using namespace std::chrono_literals;
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  const fs::path editing = save_copy(document, "editing.quorv");
  ASSERT_FALSE(editing.empty()) << "Ctrl+S wrote nothing; program output:\n" << program_output();
  MeshWindowView view;
  const auto before = cube_vertices(editing, &view);
  ASSERT_EQ(before.size(), 8u);
  ASSERT_TRUE(view.found);
  ASSERT_GE(view.winx, 100);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      ASSERT_TRUE(std::isfinite(view.persmat[i][j]));
    }
  }

  /* The upright edge nearest the eye: a point a little above its middle. */
  float best_depth = 0.0f, px = 0.0f, py = 0.0f;
  bool found = false;
  for (const float x : {-1.0f, 1.0f}) {
    for (const float y : {-1.0f, 1.0f}) {
      const float on_edge[3] = {x, y, 0.2f};
      float sx, sy, depth;
      if (mesh_window_project(view, on_edge, &sx, &sy, &depth) && (!found || depth < best_depth))
      {
        found = true;
        best_depth = depth;
        px = sx;
        py = sy;
      }
    }
  }
  ASSERT_TRUE(found);
  point_at(view, int(std::lround(px)), int(std::lround(py)));
  key(XK_r, {XK_Control_L});
  point_at(view, int(std::lround(px)) + 1, int(std::lround(py)));
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  type("0.5");
  key(XK_Return);

  const fs::path slid = save_copy(document, "slid.quorv");
  ASSERT_FALSE(slid.empty()) << "Ctrl+S wrote nothing after the slide; output:\n"
                             << program_output();
  const auto after = cube_vertices(slid, nullptr);
  ASSERT_EQ(after.size(), 12u) << "one loop of four vertices cut across the upright edges; "
                               << "output:\n"
                               << program_output();
  std::vector<std::array<float, 3>> loop;
  for (const auto &v : after) {
    if (std::fabs(std::fabs(v[2]) - 1.0f) > 1e-4f) {
      loop.push_back(v);
    }
  }
  ASSERT_EQ(loop.size(), 4u);
  for (const auto &v : loop) {
    EXPECT_NEAR(std::fabs(v[0]), 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(v[1]), 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(v[2]), 0.5f, 1e-4f) << "half way from the middle to a corner";
    EXPECT_FLOAT_EQ(v[2], loop[0][2]) << "every vertex to the same side";
  }
}

} // namespace
