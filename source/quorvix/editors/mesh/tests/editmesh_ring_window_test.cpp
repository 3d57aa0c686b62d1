/* The edge ring click in the real program: `quorvix` runs on the start-up document with the whole
 * cube selected in edge select mode; Tab enters edit mode and "Subdivide" halves every edge, and
 * Ctrl+Alt with a right click a quarter of the way up the upright cube edge nearest the eye
 * selects the ring of the eight lower upright half edges round the cube and nothing else, picked
 * from the solid view's index buffer. Ctrl+S saves before and after; the saved documents are read
 * back. */

#include "editmesh_window_fixture.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using SavedCube = MeshWindowCube;

bool upright(const SavedCube &c, const std::array<int, 2> &e)
{
  const auto &a = c.local[size_t(e[0])], &b = c.local[size_t(e[1])];
  return a[0] == b[0] && a[1] == b[1];
}

using RingWindow = MeshWindowTest;

TEST_F(RingWindow, CtrlAltClickOnAnUprightEdgeSelectsTheRingOfUprightEdges)
{
  if (selected_cube_document().empty()) {
    FAIL() << "no document";
  }
  QuorvFileData *qfd = QVO_read_document_file((folder / "cube.quorv").c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  ASSERT_NE(qfd->curscene, nullptr);
  qfd->curscene->toolsettings->selectmode = 2; /* edges */
  const fs::path document = write_document(qfd, "edges.quorv");
  ASSERT_FALSE(document.empty());
  open(document);
  ASSERT_FALSE(HasFatalFailure());
  key(XK_Tab);
  key(XK_space);
  type("Subdivide");
  key(XK_Return);
  const fs::path entered = save_copy(document, "entered.quorv");
  ASSERT_FALSE(entered.empty()) << "Ctrl+S wrote nothing after Tab; program output:\n"
                                << program_output();
  SavedCube before;
  ASSERT_TRUE(mesh_window_read_cube(entered, &before));
  ASSERT_EQ(before.edges.size(), 48u) << "a subdivided cube";
  ASSERT_TRUE(before.view.found);

  float best_depth = 1e9f, px = 0.0f, py = 0.0f;
  for (const auto &e : before.edges) {
    if (!upright(before, e)) {
      continue;
    }
    /* The middle of a lower half edge: a quarter of the way up the cube's edge. */
    const float za = before.local[size_t(e[0])][2], zb = before.local[size_t(e[1])][2];
    if (std::max(za, zb) > 1e-4f) {
      continue;
    }
    float mid[3], x, y, depth;
    for (int c = 0; c < 3; c++) {
      mid[c] = (before.world[size_t(e[0])][size_t(c)] + before.world[size_t(e[1])][size_t(c)]) / 2;
    }
    if (mesh_window_project(before.view, mid, &x, &y, &depth) && depth < best_depth) {
      best_depth = depth, px = x, py = y;
    }
  }
  ASSERT_LT(best_depth, 1e9f) << "no lower upright edge in view";
  point_at(before.view, int(px), int(py));
  const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
  XTestFakeKeyEvent(display, ctrl, True, 0);
  XTestFakeKeyEvent(display, alt, True, 0);
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  XTestFakeKeyEvent(display, alt, False, 0);
  XTestFakeKeyEvent(display, ctrl, False, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  const fs::path ringed = save_copy(document, "ring.quorv");
  QV_test_program_stop(&pid);
  ASSERT_FALSE(ringed.empty()) << "Ctrl+S wrote nothing after the click";

  SavedCube after;
  ASSERT_TRUE(mesh_window_read_cube(ringed, &after));
  ASSERT_EQ(after.edges.size(), 48u) << "a selection changes no geometry";
  float zmin = 1e9f, zmax = -1e9f;
  for (const auto &l : after.local) {
    zmin = std::min(zmin, l[2]), zmax = std::max(zmax, l[2]);
  }
  const float zmid = (zmin + zmax) / 2;
  int ring = 0;
  for (size_t i = 0; i < after.edges.size(); i++) {
    const auto &e = after.edges[i];
    const bool lower = upright(after, e) && after.local[size_t(e[0])][2] < zmid + 1e-4f &&
                       after.local[size_t(e[1])][2] < zmid + 1e-4f;
    ring += lower ? 1 : 0;
    EXPECT_EQ(after.edge_selected[i], lower)
        << "edge " << i << "; click at region pixel (" << px << ", " << py << "); output:\n"
        << program_output();
  }
  EXPECT_EQ(ring, 8);
}

} // namespace
