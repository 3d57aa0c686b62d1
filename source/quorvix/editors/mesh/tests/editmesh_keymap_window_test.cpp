/* The "Mesh" keymap in the real program: `quorvix` runs on the start-up document with the whole
 * cube selected and Tab enters edit mode. Shift+D moves the copy alone even with proportional
 * editing and X mirror switched on for the scene and the mesh; Ctrl with a click of the action
 * (left) button extrudes to the mouse, while Ctrl with a press dragged away does not. Ctrl+S
 * saves; the saved documents are read back. Shift+E extrudes each select mode's elements and moves
 * them, leaving no operator behind at quit. */

#include "editmesh_window_fixture.h"
#include "qv_test_wait.h"

#include "QVI_math_matrix.h"

#include <algorithm>
#include <array>
#include <sys/wait.h>
#include <vector>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Point = std::array<float, 3>;

struct SavedCube {
  std::vector<Point> selected, unselected; /* world positions, sorted */
  char proportional = -1;
  MeshWindowView view;
};

bool read_cube(const fs::path &path, SavedCube *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (const Mesh *me = cube ? static_cast<const Mesh *>(cube->data) : nullptr; me && me->mvert) {
    for (int i = 0; i < me->totvert; i++) {
      Point w;
      QVI_m4_transform_point_to(w.data(), cube->obmat, me->mvert[i].co);
      ((me->mvert[i].flag & 1) ? out->selected : out->unselected).push_back(w);
    }
  }
  std::sort(out->selected.begin(), out->selected.end());
  std::sort(out->unselected.begin(), out->unselected.end());
  if (qfd->curscene && qfd->curscene->toolsettings) {
    out->proportional = qfd->curscene->toolsettings->proportional;
  }
  out->view = mesh_window_view(qfd);
  QVO_free_document_data(qfd);
  return cube != nullptr;
}

class MeshKeymapWindow : public MeshWindowTest
{
protected:
  /* The selected cube with proportional editing on (radius 10) and the mesh's X mirror on. */
  fs::path proportional_mirror_document()
  {
    return edited_cube_document("proportional.quorv", [](QuorvFileData *qfd) {
      if (qfd->curscene && qfd->curscene->toolsettings) {
        qfd->curscene->toolsettings->proportional = 1;
        qfd->curscene->toolsettings->proportional_size = 10.0f;
      }
      if (Object *cube = mesh_window_find_object(qfd->main, "Cube"); cube && cube->data) {
        static_cast<Mesh *>(cube->data)->editflag |= 1; /* X mirror */
      }
    });
  }

  /* Ctrl held over region pixel (x, y), the left button pressed, the pointer taken by (dx, 0) in
   * steps, the button released. */
  void ctrl_left(const MeshWindowView &view, int x, int y, int dx)
  {
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    point_at(view, x, y);
    XTestFakeKeyEvent(display, ctrl, True, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    for (int step = 8; step <= dx; step += 8) {
      const int wx = view.winrct.xmin + x + step, wy = view.winrct.ymin + y;
      XTestFakeMotionEvent(display, -1, origin_x + wx, origin_y + attributes.height - 1 - wy, 0);
      XSync(display, False);
      QV_xtest_sync(display);
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    XTestFakeKeyEvent(display, ctrl, False, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
};

TEST_F(MeshKeymapWindow, ShiftDMovesTheCopyAloneWhateverTheProportionalAndMirrorSettings)
{
  const fs::path document = proportional_mirror_document();
  ASSERT_FALSE(document.empty());
  open(document);
  ASSERT_FALSE(HasFatalFailure());
  key(XK_Tab);
  const fs::path before_doc = save_copy(document, "before.quorv");
  key(XK_d, {XK_Shift_L});
  key(XK_x);
  type("3");
  key(XK_Return);
  const fs::path moved_doc = save_copy(document, "moved.quorv");
  QV_test_program_stop(&pid);

  ASSERT_FALSE(before_doc.empty()) << "Ctrl+S wrote nothing; program output:\n"
                                   << program_output();
  ASSERT_FALSE(moved_doc.empty()) << "Ctrl+S wrote nothing after Shift+D";
  SavedCube before, moved;
  ASSERT_TRUE(read_cube(before_doc, &before));
  ASSERT_TRUE(read_cube(moved_doc, &moved));
  ASSERT_EQ(before.selected.size(), 8u);
  ASSERT_EQ(moved.selected.size(), 8u) << "program output:\n" << program_output();
  ASSERT_EQ(moved.unselected.size(), 8u);
  for (size_t i = 0; i < 8; i++) {
    for (size_t a = 0; a < 3; a++) {
      EXPECT_NEAR(moved.unselected[i][a], before.selected[i][a], 1e-4f)
          << "the original, inside the proportional radius, stays: vertex " << i;
      EXPECT_NEAR(moved.selected[i][a], before.selected[i][a] + (a == 0 ? 3.0f : 0.0f), 1e-4f)
          << "vertex " << i << ", axis " << a;
    }
  }
  EXPECT_EQ(moved.proportional, 1) << "the scene's setting is left as it was";
}

TEST_F(MeshKeymapWindow, CtrlClickExtrudesToTheMouseButCtrlDragDoesNot)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  const fs::path entered_doc = save_copy(document, "entered.quorv");
  ASSERT_FALSE(entered_doc.empty()) << "Ctrl+S wrote nothing; program output:\n"
                                    << program_output();
  SavedCube entered;
  ASSERT_TRUE(read_cube(entered_doc, &entered));
  ASSERT_EQ(entered.selected.size(), 8u);
  ASSERT_TRUE(entered.view.found);
  /* Beside the cube, towards the region's lower left. */
  const int x = entered.view.winx / 5, y = entered.view.winy / 5;

  ctrl_left(entered.view, x, y, 80);
  const fs::path dragged_doc = save_copy(document, "dragged.quorv");
  ctrl_left(entered.view, x, y, 0);
  const fs::path clicked_doc = save_copy(document, "clicked.quorv");
  QV_test_program_stop(&pid);

  ASSERT_FALSE(dragged_doc.empty()) << "Ctrl+S wrote nothing after the drag";
  ASSERT_FALSE(clicked_doc.empty()) << "Ctrl+S wrote nothing after the click";
  SavedCube dragged, clicked;
  ASSERT_TRUE(read_cube(dragged_doc, &dragged));
  ASSERT_TRUE(read_cube(clicked_doc, &clicked));
  EXPECT_EQ(dragged.selected.size() + dragged.unselected.size(), 8u)
      << "a press dragged away extrudes nothing; program output:\n"
      << program_output();
  EXPECT_GT(clicked.selected.size() + clicked.unselected.size(), 8u)
      << "a click extrudes; program output:\n"
      << program_output();
}

/* The key runs a script operator that starts the extrude-and-move of the select mode; the move
 * goes on modal as an operator of its own, and the script operator, kept as running with no
 * handler, was never freed: its blocks were left at quit. */
TEST_F(MeshKeymapWindow, ShiftEExtrudesEachSelectModeAndLeavesNoBlockAtQuit)
{
  const struct {
    const char *name;
    short selectmode;
  } cases[] = {{"vertices", 1}, {"edges", 2}, {"faces", 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path document =
        edited_cube_document((std::string(c.name) + ".quorv").c_str(), [&](QuorvFileData *qfd) {
          if (qfd->curscene && qfd->curscene->toolsettings) {
            qfd->curscene->toolsettings->selectmode = c.selectmode;
          }
        });
    ASSERT_FALSE(document.empty());
    open(document);
    ASSERT_FALSE(HasFatalFailure());
    key(XK_Tab);
    key(XK_e, {XK_Shift_L});
    type("1");
    key(XK_Return);
    const fs::path extruded_doc = save_copy(document, "extruded.quorv");
    ASSERT_FALSE(extruded_doc.empty()) << "Ctrl+S wrote nothing; program output:\n"
                                       << program_output();
    SavedCube extruded;
    ASSERT_TRUE(read_cube(extruded_doc, &extruded));
    EXPECT_GT(extruded.selected.size() + extruded.unselected.size(), 8u) << program_output();

    QV_xtest_close_window(display, window);
    int status = -1;
    ASSERT_TRUE(QV_wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                              std::chrono::seconds(60), std::chrono::milliseconds(20)))
        << "the program did not quit\n" << program_output();
    QV_xvfb_wait_windows_gone(pid);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program_output();
    EXPECT_EQ(program_output().find("Error Totblock"), std::string::npos) << program_output();
  }
}

} // namespace
