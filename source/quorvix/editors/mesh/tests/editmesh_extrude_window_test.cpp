/* Spin in the real program: `quorvix` runs on the start-up document with the whole cube
 * selected. Tab enters edit mode, Alt+R spins the selection (9 steps, each a region extrusion
 * of the closed cube, which keeps its faces and adds reversed copies), Ctrl+S saves, Ctrl+Z
 * takes the spin back and Ctrl+S saves again. The saved documents are read back. */

#include "editmesh_window_fixture.h"

namespace
{

namespace fs = std::filesystem;

struct MeshCounts {
  int verts = -1, edges = -1, faces = -1;
};

bool read_cube(const fs::path &path, MeshCounts *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  const bool ok = cube && cube->data;
  if (ok) {
    const Mesh *me = static_cast<const Mesh *>(cube->data);
    *out = {me->totvert, me->totedge, me->totface};
  }
  QVO_free_document_data(qfd);
  return ok;
}

using SpinWindow = MeshWindowTest;

TEST_F(SpinWindow, AltRSpinsTheSelectionAndUndoTakesItBack)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  key(XK_r, {XK_Alt_L});
  const fs::path spun = save_copy(document, "spun.quorv");
  key(XK_z, {XK_Control_L});
  const fs::path undone = save_copy(document, "undone.quorv");
  QV_test_program_stop(&pid);

  const std::string log = program_output();
  ASSERT_FALSE(spun.empty()) << "Ctrl+S wrote nothing after the spin; program output:\n" << log;
  ASSERT_FALSE(undone.empty()) << "Ctrl+S wrote nothing after Ctrl+Z";

  MeshCounts counts;
  ASSERT_TRUE(read_cube(spun, &counts));
  EXPECT_EQ(counts.verts, 8 + 9 * 8) << "nine steps, each a copy of the cube; output:\n" << log;
  EXPECT_EQ(counts.edges, 12 + 9 * 12);
  EXPECT_EQ(counts.faces, 6 + 9 * 6);
  ASSERT_TRUE(read_cube(undone, &counts));
  EXPECT_EQ(counts.verts, 8) << "Ctrl+Z takes the spin back";
  EXPECT_EQ(counts.faces, 6);
}

} // namespace
