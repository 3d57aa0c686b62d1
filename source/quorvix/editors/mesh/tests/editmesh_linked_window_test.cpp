/* Linked picking, hiding and revealing in the real program, in face select mode: `quorvix` runs on
 * the start-up document with nothing selected and the 3D cursor beside the cube; Tab enters edit
 * mode and "Add Cube" puts a second cube into the edit mesh at the cursor. With nothing selected,
 * L over the second cube must take its six faces and nothing of the first; H hides them and Alt+H
 * brings them back selected. Each step is saved by Ctrl+S and read back. */

#include "editmesh_window_fixture.h"

#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"


#include <array>
#include <vector>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/* The stored vertex and edge flag bits (MVert.flag, MEdge.flag). */
constexpr int VERT_SELECT = 0x1, VERT_HIDE = 0x10;
constexpr int EDGE_SELECT = 0x1, EDGE_HIDE = 0x10;

struct Element {
  bool selected = false, hidden = false;
};

/* The cube mesh's elements and the 3D view's main region as a saved document holds them. */
struct SavedMesh {
  bool in_edit_mode = false;
  std::vector<Element> verts, edges, faces;
  std::vector<std::array<int, 4>> face_verts;
  MeshWindowView view;
};

bool read_mesh(const fs::path &path, SavedMesh *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (cube && cube->data) {
    const Mesh *me = static_cast<const Mesh *>(cube->data);
    out->in_edit_mode = (cube->mode & 1) != 0;
    for (int i = 0; me->mvert && i < me->totvert; i++) {
      out->verts.push_back(
          {(me->mvert[i].flag & VERT_SELECT) != 0, (me->mvert[i].flag & VERT_HIDE) != 0});
    }
    for (int i = 0; me->medge && i < me->totedge; i++) {
      out->edges.push_back(
          {(me->medge[i].flag & EDGE_SELECT) != 0, (me->medge[i].flag & EDGE_HIDE) != 0});
    }
    for (int i = 0; me->mface && i < me->totface; i++) {
      const MFace &mf = me->mface[i];
      out->faces.push_back({(mf.flag & ME_FACE_SEL) != 0, (mf.flag & ME_FACE_HIDE) != 0});
      out->face_verts.push_back({int(mf.v1), int(mf.v2), int(mf.v3), int(mf.v4)});
    }
  }
  out->view = mesh_window_view(qfd);
  QVO_free_document_data(qfd);
  return cube != nullptr;
}

/* Faces (by index) that are selected, respectively hidden. */
std::vector<int> faces_where(const SavedMesh &m, bool Element::*field)
{
  std::vector<int> out;
  for (size_t i = 0; i < m.faces.size(); i++) {
    if (m.faces[i].*field) {
      out.push_back(int(i));
    }
  }
  return out;
}

class LinkedHideWindow : public MeshWindowTest
{
protected:
  float cube_centre[3] = {};

  /* The start-up document in face select mode with nothing selected, the 3D cursor to the right
   * of the cube as the start-up view looks at it. */
  fs::path face_mode_document()
  {
    QuorvFileData *qfd = startup_document();
    if (!qfd) {
      return {};
    }
    Object *cube = mesh_window_find_object(qfd->main, "Cube");
    EXPECT_NE(cube, nullptr);
    if (cube && cube->data) {
      Mesh *me = static_cast<Mesh *>(cube->data);
      for (int i = 0; i < me->totvert; i++) {
        me->mvert[i].flag &= ~(VERT_SELECT | VERT_HIDE);
      }
      for (int i = 0; i < me->totedge; i++) {
        me->medge[i].flag &= short(~(EDGE_SELECT | EDGE_HIDE));
      }
      for (int i = 0; i < me->totface; i++) {
        me->mface[i].flag &= ~(ME_FACE_SEL | ME_FACE_HIDE);
      }
    }
    /* The view's x axis in the world: the first column of its rotation. */
    float rot[3][3], right[3];
    QVI_quat_to_m3(rot, mesh_window_view(qfd).viewquat);
    for (int a = 0; a < 3; a++) {
      right[a] = rot[a][0];
    }
    QVI_v3_normalize(right);
    if (Scene *scene = qfd->curscene) {
      if (scene->toolsettings) {
        scene->toolsettings->selectmode = 4; /* faces */
      }
      for (int a = 0; a < 3; a++) {
        cube_centre[a] = scene->cursor[a] = 3.5f * right[a];
      }
    }
    return write_document(qfd, "faces.quorv");
  }
};

TEST_F(LinkedHideWindow, LOverTheSecondCubeTakesItsFacesHHidesThemAltHRevealsThemSelected)
{
  const fs::path document = face_mode_document();
  ASSERT_FALSE(document.empty());
  open(document);
  ASSERT_FALSE(HasFatalFailure());

  key(XK_Tab);
  key(XK_space);
  type("Add Cube");
  key(XK_Return);
  const fs::path added_doc = save_copy(document, "added.quorv");
  ASSERT_FALSE(added_doc.empty()) << "Ctrl+S wrote nothing after adding; program output:\n"
                                  << program_output();
  SavedMesh added;
  ASSERT_TRUE(read_mesh(added_doc, &added));
  ASSERT_TRUE(added.in_edit_mode);
  ASSERT_EQ(added.faces.size(), 12u) << "a second cube in the edit mesh";
  ASSERT_EQ(added.verts.size(), 16u);
  /* Only the new cube is selected: those faces are the second cube's. */
  const std::vector<int> second = faces_where(added, &Element::selected);
  ASSERT_EQ(second.size(), 6u);
  std::vector<bool> second_vert(added.verts.size());
  for (int f : second) {
    for (int v : added.face_verts[size_t(f)]) {
      second_vert[size_t(v)] = true;
    }
  }
  for (size_t v = 0; v < added.verts.size(); v++) {
    EXPECT_EQ(added.verts[v].selected, bool(second_vert[v])) << "vertex " << v;
  }
  ASSERT_TRUE(added.view.found);
  float px = 0.0f, py = 0.0f;
  ASSERT_TRUE(mesh_window_project(added.view, cube_centre, &px, &py));
  ASSERT_TRUE(px > 0.0f && py > 0.0f && px < added.view.winx && py < added.view.winy)
      << "the second cube is outside the view";

  key(XK_a); /* something is selected: deselects all */
  point_at(added.view, int(px), int(py));
  key(XK_l);
  const fs::path linked_doc = save_copy(document, "linked.quorv");
  key(XK_h);
  const fs::path hidden_doc = save_copy(document, "hidden.quorv");
  key(XK_h, {XK_Alt_L});
  const fs::path revealed_doc = save_copy(document, "revealed.quorv");
  QV_test_program_stop(&pid);

  ASSERT_FALSE(linked_doc.empty()) << "Ctrl+S wrote nothing after L";
  ASSERT_FALSE(hidden_doc.empty()) << "Ctrl+S wrote nothing after H";
  ASSERT_FALSE(revealed_doc.empty()) << "Ctrl+S wrote nothing after Alt+H";

  SavedMesh linked, hidden, revealed;
  ASSERT_TRUE(read_mesh(linked_doc, &linked));
  ASSERT_TRUE(read_mesh(hidden_doc, &hidden));
  ASSERT_TRUE(read_mesh(revealed_doc, &revealed));
  ASSERT_EQ(linked.faces.size(), 12u);
  ASSERT_EQ(hidden.faces.size(), 12u);
  ASSERT_EQ(revealed.faces.size(), 12u);

  EXPECT_EQ(faces_where(linked, &Element::selected), second)
      << "L at region pixel (" << px << ", " << py << "); output:\n"
      << program_output();
  EXPECT_TRUE(faces_where(linked, &Element::hidden).empty());

  EXPECT_EQ(faces_where(hidden, &Element::hidden), second);
  EXPECT_TRUE(faces_where(hidden, &Element::selected).empty());
  for (size_t v = 0; v < hidden.verts.size(); v++) {
    EXPECT_EQ(hidden.verts[v].hidden, bool(second_vert[v])) << "vertex " << v;
    EXPECT_FALSE(hidden.verts[v].selected) << "vertex " << v;
  }
  int hidden_edges = 0;
  for (const Element &e : hidden.edges) {
    hidden_edges += e.hidden;
  }
  EXPECT_EQ(hidden_edges, 12) << "the second cube's edges, and no other";

  EXPECT_TRUE(faces_where(revealed, &Element::hidden).empty());
  EXPECT_EQ(faces_where(revealed, &Element::selected), second);
  for (size_t v = 0; v < revealed.verts.size(); v++) {
    EXPECT_FALSE(revealed.verts[v].hidden) << "vertex " << v;
    EXPECT_EQ(revealed.verts[v].selected, bool(second_vert[v])) << "vertex " << v;
  }
}

} // namespace
