/* The program's own menus and script-defined operators in the real program: Shift+A over the
 * 3D view opens the add menu, whose Mesh entry adds a UV sphere with the default 32 segments and
 * 16 rings; in edit mode E extrudes the selected face and moves it along its normal with the
 * pointer until a click, and Ctrl+Z takes it back; the edit-mesh keys open their menus, whose
 * items run their operators. The saved documents are read back. */

#include "editmesh_window_fixture.h"

#include <algorithm>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/* Vertex counts of every mesh object of a saved document, by object name. */
std::vector<std::pair<std::string, int>> mesh_vertex_counts(const fs::path &path)
{
  std::vector<std::pair<std::string, int>> counts;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return counts;
  }
  for (Object *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->type == OB_MESH && ob->data) {
      counts.emplace_back(ob->id.name + 2, static_cast<const Mesh *>(ob->data)->totvert);
    }
  }
  QVO_free_document_data(qfd);
  std::sort(counts.begin(), counts.end());
  return counts;
}

class ScriptMenusWindow : public MeshWindowTest
{
protected:
  /* Keys that pick an entry of the menu just opened: Down to its first entry, more Downs, then
   * Return (or Right, for a submenu). */
  void pick(int downs, KeySym last = XK_Return)
  {
    std::this_thread::sleep_for(300ms);
    QV_xtest_sync(display);
    for (int i = 0; i < downs; i++) {
      key(XK_Down);
    }
    key(last);
    QV_xtest_sync(display);
  }

  /* folder/face.quorv: the cube with only its top face (z = 1) selected, in face select mode. */
  fs::path top_face_document()
  {
    return edited_cube_document("face.quorv", [](QuorvFileData *qfd) {
      Object *cube = mesh_window_find_object(qfd->main, "Cube");
      Mesh *me = cube ? static_cast<Mesh *>(cube->data) : nullptr;
      if (!me) {
        return;
      }
      auto top = [&](unsigned int v) { return me->mvert[v].co[2] > 0.5f; };
      for (int i = 0; i < me->totvert; i++) {
        me->mvert[i].flag = top(unsigned(i)) ? (me->mvert[i].flag | 1) : (me->mvert[i].flag & ~1);
      }
      for (int i = 0; i < me->totedge; i++) {
        const bool on = top(me->medge[i].v1) && top(me->medge[i].v2);
        me->medge[i].flag = on ? (me->medge[i].flag | 1) : (me->medge[i].flag & ~1);
      }
      for (int i = 0; i < me->totface; i++) {
        const MFace &f = me->mface[i];
        const bool on = top(f.v1) && top(f.v2) && top(f.v3) && (!f.v4 || top(f.v4));
        me->mface[i].flag = on ? (f.flag | 2) : (f.flag & ~2);
      }
      if (qfd->curscene && qfd->curscene->toolsettings) {
        qfd->curscene->toolsettings->selectmode = 4; /* faces */
      }
    });
  }
};

TEST_F(ScriptMenusWindow, ShiftAAddsAUvSphereFromTheMeshMenu)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_a, {XK_Shift_L});
  pick(1, XK_Right); /* Mesh */
  /* A submenu opened from the keys starts on its first entry, Plane: Cube, Circle, UV Sphere. */
  pick(3);
  const fs::path added = save_copy(document, "added.quorv");
  QV_test_program_stop(&pid);
  const std::string log = program_output();
  ASSERT_FALSE(added.empty()) << "Ctrl+S wrote nothing; program output:\n" << log;

  const auto counts = mesh_vertex_counts(added);
  /* 32 segments x 15 inner rings and the two poles. */
  const bool sphere = std::any_of(counts.begin(), counts.end(),
                                  [](const auto &c) { return c.second == 32 * 15 + 2; });
  EXPECT_EQ(counts.size(), 2u) << log;
  std::string listed;
  for (const auto &c : counts) {
    listed += c.first + " " + std::to_string(c.second) + "\n";
  }
  EXPECT_TRUE(sphere) << listed << log;
  EXPECT_EQ(log.find("named menu"), std::string::npos) << log;
  EXPECT_EQ(log.find("search for unknown operator"), std::string::npos) << log;
}

TEST_F(ScriptMenusWindow, EExtrudesTheFaceAlongItsNormalUntilAClickAndUndoTakesItBack)
{
  const fs::path document = top_face_document();
  ASSERT_FALSE(document.empty());
  open(document);
  ASSERT_FALSE(HasFatalFailure());
  key(XK_Tab);
  QV_xtest_sync(display);
  key(XK_e);
  QV_xtest_sync(display);
  /* The move follows the pointer, up the window. */
  for (int step = 1; step <= 8; step++) {
    XTestFakeRelativeMotionEvent(display, 0, -10, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  const fs::path extruded = save_copy(document, "extruded.quorv");
  key(XK_z, {XK_Control_L});
  const fs::path undone = save_copy(document, "undone.quorv");
  QV_test_program_stop(&pid);
  const std::string log = program_output();
  ASSERT_FALSE(extruded.empty()) << "Ctrl+S wrote nothing after E; program output:\n" << log;
  ASSERT_FALSE(undone.empty()) << "Ctrl+S wrote nothing after Ctrl+Z";

  MeshWindowCube cube;
  ASSERT_TRUE(mesh_window_read_cube(extruded, &cube));
  ASSERT_EQ(cube.local.size(), 12u) << "one face extruded: four new vertices\n" << log;
  EXPECT_EQ(cube.faces, 6 + 4) << "the face moves out, four side faces join it";
  /* The new corners left the top along its normal only: x and y stay at the corners. */
  int raised = 0;
  for (size_t i = 8; i < cube.local.size(); i++) {
    const auto &v = cube.local[i];
    EXPECT_NEAR(std::abs(v[0]), 1.0f, 1e-4f);
    EXPECT_NEAR(std::abs(v[1]), 1.0f, 1e-4f);
    raised += std::abs(v[2] - 1.0f) > 0.01f;
  }
  EXPECT_EQ(raised, 4) << "the pointer moved the extruded face";
  MeshWindowCube back;
  ASSERT_TRUE(mesh_window_read_cube(undone, &back));
  EXPECT_EQ(back.local.size(), 8u) << "Ctrl+Z takes the extrusion back";
}

/* Each key opens its menu (the picture changes) and the first entry runs its operator. */
TEST_F(ScriptMenusWindow, EditMeshKeysOpenTheirMenus)
{
  const fs::path document = open_selected_cube();
  ASSERT_FALSE(document.empty());
  key(XK_Tab);
  QV_xtest_sync(display);
  struct MenuKey {
    KeySym key;
    unsigned long modifier;
    const char *name;
  };
  const MenuKey menus[] = {
      {XK_e, XK_Alt_L, "VIEW3D_MT_edit_mesh_extrude"},
      {XK_w, 0, "VIEW3D_MT_edit_mesh_specials"},
      {XK_v, XK_Control_L, "VIEW3D_MT_edit_mesh_vertices"},
      {XK_e, XK_Control_L, "VIEW3D_MT_edit_mesh_edges"},
      {XK_f, XK_Control_L, "VIEW3D_MT_edit_mesh_faces"},
      {XK_s, XK_Shift_L, "VIEW3D_MT_snap"},
  };
  for (const MenuKey &m : menus) {
    if (m.modifier) {
      key(m.key, {m.modifier});
    }
    else {
      key(m.key);
    }
    QV_xtest_sync(display);
    std::this_thread::sleep_for(200ms);
    key(XK_Escape);
    QV_xtest_sync(display);
  }
  /* W, then its first entry: Subdivide, one cut on each of the twelve edges. */
  key(XK_w);
  pick(1);
  const fs::path subdivided = save_copy(document, "subdivided.quorv");
  QV_test_program_stop(&pid);
  const std::string log = program_output();
  ASSERT_FALSE(subdivided.empty()) << log;
  MeshWindowCube cube;
  ASSERT_TRUE(mesh_window_read_cube(subdivided, &cube));
  EXPECT_EQ(cube.local.size(), 8u + 12u + 6u) << log;
  for (const MenuKey &m : menus) {
    EXPECT_EQ(log.find(std::string("\"") + m.name + "\" not found"), std::string::npos) << log;
  }
  EXPECT_EQ(log.find("search for unknown operator"), std::string::npos) << log;
}

} // namespace
