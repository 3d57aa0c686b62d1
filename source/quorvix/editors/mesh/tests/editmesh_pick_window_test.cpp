/* Clicking a vertex in the real program: `quorvix` runs on the start-up document with the whole
 * cube selected; Tab enters edit mode and Ctrl+S saves, which gives the 3D view's region and
 * matrices as the program drew them. A right click beside the cube's nearest corner, projected
 * with those matrices, must leave only that vertex selected, and "Snap Cursor to Active" then
 * puts the 3D cursor on it: it is the newest element of the selection history, which documents
 * do not store. */

#include "editmesh_window_fixture.h"

#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"

#include <array>
#include <vector>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/* What a saved document tells about the cube and the 3D view's main region. */
struct SavedState {
  bool in_edit_mode = false;
  int totvert = 0;
  std::vector<int> selected;        /* vertex indices */
  float cursor[3] = {};
  std::vector<std::array<float, 3>> world; /* vertex positions */
  MeshWindowView view;
};

bool read_state(const fs::path &path, SavedState *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (cube && cube->data) {
    const Mesh *me = static_cast<const Mesh *>(cube->data);
    out->in_edit_mode = (cube->mode & 1) != 0;
    out->totvert = me->totvert;
    float obmat[4][4];
    QKE_object_local_matrix4(cube, obmat);
    for (int i = 0; me->mvert && i < me->totvert; i++) {
      if (me->mvert[i].flag & 1) {
        out->selected.push_back(i);
      }
      std::array<float, 3> w;
      QVI_m4_transform_point_to(w.data(), obmat, me->mvert[i].co);
      out->world.push_back(w);
    }
  }
  if (qfd->curscene) {
    std::memcpy(out->cursor, qfd->curscene->cursor, sizeof(out->cursor));
  }
  out->view = mesh_window_view(qfd);
  QVO_free_document_data(qfd);
  return cube != nullptr;
}

using VertexClickWindow = MeshWindowTest;

TEST_F(VertexClickWindow, ARightClickNearAVertexLeavesOnlyItSelectedNewestInTheHistory)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  const fs::path editing_doc = save_copy(document, "editing.quorv");
  ASSERT_FALSE(editing_doc.empty()) << "Ctrl+S wrote nothing; program output:\n"
                                    << program_output();
  SavedState editing;
  ASSERT_TRUE(read_state(editing_doc, &editing));
  ASSERT_TRUE(editing.in_edit_mode);
  ASSERT_EQ(editing.selected.size(), 8u) << "the whole cube is selected";
  ASSERT_TRUE(editing.view.found);
  ASSERT_GT(editing.view.winx, 100);

  /* The corner nearest the eye is never hidden by the cube's own faces. */
  int nearest = -1;
  float nearest_depth = 0.0f, px = 0.0f, py = 0.0f;
  for (int i = 0; i < editing.totvert; i++) {
    float x, y, depth;
    ASSERT_TRUE(mesh_window_project(editing.view, editing.world[size_t(i)].data(), &x, &y, &depth));
    if (nearest < 0 || depth < nearest_depth) {
      nearest = i;
      nearest_depth = depth;
      px = x;
      py = y;
    }
  }
  /* A few pixels off the corner. */
  point_at(editing.view, int(px) + 4, int(py) + 3);
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  XSync(display, False);
  QV_xtest_sync(display);

  key(XK_space);
  type("Snap Cursor to Active");
  key(XK_Return);
  const fs::path clicked_doc = save_copy(document, "clicked.quorv");
  ASSERT_FALSE(clicked_doc.empty()) << "Ctrl+S wrote nothing after the click";
  SavedState clicked;
  ASSERT_TRUE(read_state(clicked_doc, &clicked));
  EXPECT_TRUE(clicked.in_edit_mode);
  EXPECT_EQ(clicked.selected, std::vector<int>{nearest})
      << "vertex " << nearest << " at region pixel (" << px << ", " << py << "); output:\n"
      << program_output();
  ASSERT_GE(nearest, 0);
  for (int a = 0; a < 3; a++) {
    EXPECT_NEAR(clicked.cursor[a], editing.world[size_t(nearest)][size_t(a)], 1e-4f)
        << "the cursor went to the newest element of the history, axis " << a;
  }
}

} // namespace
