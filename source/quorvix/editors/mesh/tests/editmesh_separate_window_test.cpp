/* Separating in the real program: `quorvix` runs on the start-up document with the whole cube
 * selected. Tab enters edit mode, P opens the Separate menu and 1 takes its first item,
 * "Selection", which moves everything into a new object; Ctrl+S saves. The saved document is
 * read back. */

#include "editmesh_window_fixture.h"

namespace
{

namespace fs = std::filesystem;

/* Vertex and face counts of the mesh objects by name; -1 for a missing object. */
std::pair<int, int> counts_of(Main *main, const char *name)
{
  Object *ob = mesh_window_find_object(main, name);
  if (!ob || !ob->data) {
    return {-1, -1};
  }
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  return {me->totvert, me->totface};
}

using SeparateWindow = MeshWindowTest;

TEST_F(SeparateWindow, PAndOneMoveTheWholeSelectionIntoANewObject)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  key(XK_p);
  key(XK_1);
  const fs::path separated = save_copy(document, "separated.quorv");
  QV_test_program_stop(&pid);

  const std::string log = program_output();
  ASSERT_FALSE(separated.empty()) << "Ctrl+S wrote nothing; program output:\n" << log;
  QuorvFileData *qfd = QVO_read_document_file(separated.c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  EXPECT_EQ(counts_of(qfd->main, "Cube"), std::make_pair(0, 0))
      << "the cube kept nothing; output:\n" << log;
  EXPECT_EQ(counts_of(qfd->main, "Cube.001"), std::make_pair(8, 6)) << "the new object";
  QVO_free_document_data(qfd);
}

} // namespace
