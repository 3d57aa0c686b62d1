/* The triangle tools in the real program: `quorvix` runs on the start-up document with the whole
 * cube selected; Tab enters edit mode, Ctrl+T splits the quads, Alt+J joins them again, and
 * Ctrl+S saves after each. The saved documents are read back. */

#include "editmesh_window_fixture.h"

namespace
{

namespace fs = std::filesystem;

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
  QV_test_program_stop(&pid);

  const std::string log = program_output();
  ASSERT_FALSE(split.empty()) << "Ctrl+S wrote nothing after Ctrl+T; program output:\n" << log;
  ASSERT_FALSE(joined.empty()) << "Ctrl+S wrote nothing after Alt+J";
  const FaceCounts after_split = read_faces(split);
  EXPECT_EQ(after_split.tris, 12);
  EXPECT_EQ(after_split.quads, 0);
  const FaceCounts after_join = read_faces(joined);
  EXPECT_EQ(after_join.tris, 0);
  EXPECT_EQ(after_join.quads, 6);
}

} // namespace
