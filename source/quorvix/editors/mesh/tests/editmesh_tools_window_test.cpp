/* Mesh tools in the real program: `quorvix` runs on the start-up document with the whole cube
 * selected; Tab enters edit mode, then Ctrl+T splits the quads and Alt+J joins them again, or
 * Shift+D duplicates the cube and moves the copy by typed numbers. Ctrl+S saves after each step
 * and the saved documents are read back. */

#include "editmesh_window_fixture.h"

#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The -1 stays when the document cannot be read or has no cube with faces, which keeps that apart
// from a count of zero.
struct FaceCounts {
  int tris = -1, quads = -1;
};

FaceCounts read_faces(const fs::path &path)
{
  FaceCounts counts;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return counts;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (const Mesh *me = cube ? static_cast<const Mesh *>(cube->data) : nullptr; me && me->mface) {
    counts.tris = counts.quads = 0;
    for (int i = 0; i < me->totface; i++) {
      (me->mface[i].v4 ? counts.quads : counts.tris)++;
    }
  }
  // The mesh belongs to the document data, so the counting has to be done before this.
  QVO_free_document_data(qfd);
  return counts;
}

using MeshToolsWindow = MeshWindowTest;

TEST_F(MeshToolsWindow, CtrlTSplitsTheCubeAndAltJJoinsItAgain)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  key(XK_t, {XK_Control_L});
  const fs::path split = save_copy(document, "split.quorv");
  key(XK_j, {XK_Alt_L});
  const fs::path joined = save_copy(document, "joined.quorv");
  // The program is stopped before the assertions, since a failed one leaves the test at once.
  QV_test_program_stop(&pid);

  const std::string log = program_output();
  ASSERT_FALSE(split.empty()) << "Ctrl+S wrote nothing after Ctrl+T; program output:\n" << log;
  ASSERT_FALSE(joined.empty()) << "Ctrl+S wrote nothing after Alt+J";
  const FaceCounts after_split = read_faces(split);
  // Six quads give two triangles each, and joining has to bring back exactly six quads.
  EXPECT_EQ(after_split.tris, 12);
  EXPECT_EQ(after_split.quads, 0);
  const FaceCounts after_join = read_faces(joined);
  EXPECT_EQ(after_join.tris, 0);
  EXPECT_EQ(after_join.quads, 6);
}

/* The cube's vertices in the world, the selected ones and the others apart, each sorted. */
struct SplitVerts {
  std::vector<std::array<float, 3>> selected, unselected;
};

// Returns whether the cube was found. A cube without vertices still gives true with both lists
// empty, so callers check the sizes as well.
bool read_verts(const fs::path &path, SplitVerts *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (const Mesh *me = cube ? static_cast<const Mesh *>(cube->data) : nullptr; me && me->mvert) {
    float obmat[4][4];
    QKE_object_local_matrix4(cube, obmat);
    for (int i = 0; i < me->totvert; i++) {
      std::array<float, 3> w;
      QVI_m4_transform_point_to(w.data(), obmat, me->mvert[i].co);
      (me->mvert[i].flag & 1 ? out->selected : out->unselected).push_back(w);
    }
  }
  // Sorting makes the comparison independent of the order in which the vertices were saved. Moving
  // all of the copy by the same amount in x keeps its sorted order, so entry i before and after is
  // the same corner.
  std::sort(out->selected.begin(), out->selected.end());
  std::sort(out->unselected.begin(), out->unselected.end());
  QVO_free_document_data(qfd);
  return cube != nullptr;
}

TEST_F(MeshToolsWindow, ShiftDDuplicatesTheCubeAndMovesTheCopyOnly)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  // Saved in edit mode before duplicating, this is the reference for both the original and the
  // copy.
  const fs::path before_doc = save_copy(document, "before.quorv");
  key(XK_d, {XK_Shift_L});
  // The keys go to the move that follows the duplication: x picks the axis, 3 is the distance and
  // Return confirms it. The save has to come after that.
  key(XK_x);
  type("3");
  key(XK_Return);
  const fs::path moved_doc = save_copy(document, "moved.quorv");
  QV_test_program_stop(&pid);

  ASSERT_FALSE(before_doc.empty()) << "Ctrl+S wrote nothing; program output:\n"
                                   << program_output();
  ASSERT_FALSE(moved_doc.empty()) << "Ctrl+S wrote nothing after Shift+D";
  SplitVerts before, moved;
  ASSERT_TRUE(read_verts(before_doc, &before));
  ASSERT_TRUE(read_verts(moved_doc, &moved));
  // The size checks are fatal because the loop below indexes eight entries in each list.
  ASSERT_EQ(before.selected.size(), 8u);
  ASSERT_EQ(moved.selected.size(), 8u) << "the copy is selected; output:\n" << program_output();
  ASSERT_EQ(moved.unselected.size(), 8u) << "the original stays, deselected";
  for (size_t i = 0; i < 8; i++) {
    for (size_t a = 0; a < 3; a++) {
      EXPECT_NEAR(moved.unselected[i][a], before.selected[i][a], 1e-4f) << "vertex " << i;
      // Only axis 0 is shifted: a corner at x = 1 is expected at x = 4 with y and z unchanged.
      EXPECT_NEAR(moved.selected[i][a], before.selected[i][a] + (a == 0 ? 3.0f : 0.0f), 1e-4f)
          << "vertex " << i << ", axis " << a;
    }
  }
}

} // namespace
