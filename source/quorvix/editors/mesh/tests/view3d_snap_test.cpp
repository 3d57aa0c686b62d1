/* Snapping the selection and the 3D cursor: grid rounding in world space, parented objects,
 * edit-mesh points, edit bones that follow their heads, and the cursor's mean or box centre. */
#include "view3d_snap.h"
#include "view3d_scene_fixture.h"

#include "ED_editmesh_index.h"

#include "MEM_guardedalloc.h"
#include "QKE_editbone.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "QVI_editmesh_types.h"
#include "WM_types.h"
#include "armature_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace
{

// Adds a zeroed 3D view to the scene fixture and checks after each test that the shared point list
// was freed. A test that calls view3d_transverts_make itself therefore has to call
// view3d_transverts_free too.
class SnapTest : public SceneFixture
{
protected:
  View3D v3d{};

  void TearDown() override
  {
    EXPECT_EQ(view3d_transverts, nullptr) << "the point list outlives its operation";
    SceneFixture::TearDown();
  }
};

TEST_F(SnapTest, GridRoundsHalfUp)
{
  struct Case {
    float grid, in, out;
  };
  for (const Case &c : {Case{0.1f, 0.26f, 0.3f}, Case{0.1f, -0.25f, -0.2f},
                        Case{0.1f, 0.24f, 0.2f}, Case{1.0f, -1.5f, -1.0f},
                        Case{10.0f, 14.9f, 10.0f}}) {
    scene->cursor[0] = c.in;
    view3d_snap_cursor_to_grid(scene, &v3d, c.grid);
    EXPECT_NEAR(scene->cursor[0], c.out, 1e-6f) << c.in << " on " << c.grid;
  }
}

TEST_F(SnapTest, ObjectsMoveByTheWorldRoundingOffset)
{
  Object *parent = object_at(0.0f);
  parent->size[0] = parent->size[1] = parent->size[2] = 2.0f;
  // The parent has to be evaluated before the child, whose world matrix is built from the
  // parent's.
  QKE_object_evaluate_transform(scene, parent);
  Object *child = object_at(0.0f);
  child->parent = parent;
  child->loc[0] = 0.13f; /* world x 0.26 */
  QKE_object_evaluate_transform(scene, child);
  ASSERT_NEAR(child->obmat[3][0], 0.26f, 1e-6f);
  Object *loose = object_at(-0.25f);
  Object *objects[] = {child, loose};
  // The child's world x of 0.26 rounds to 0.3, an offset of 0.04. Under a parent of scale 2 that
  // is 0.02 in local units, so 0.13 becomes 0.15.
  EXPECT_EQ(view3d_snap_selected_to_grid(scene, nullptr, objects, 2, 0.1f), OPERATOR_FINISHED);
  EXPECT_NEAR(loose->loc[0], -0.2f, 1e-6f);
  EXPECT_NEAR(child->loc[0], 0.15f, 1e-6f) << "half the world offset under a parent of scale 2";
  QKE_object_evaluate_transform(scene, child);
  EXPECT_NEAR(child->obmat[3][0], 0.3f, 1e-6f);
  EXPECT_TRUE(child->recalc & 0x1);

  // Brings the world matrix in line with the new location, as was done for the child, so that the
  // next snap starts from where the object now is.
  QKE_object_evaluate_transform(scene, loose);
  scene->cursor[0] = 1.0f;
  EXPECT_EQ(view3d_snap_selected_to_cursor(scene, &v3d, nullptr, objects, 2), OPERATOR_FINISHED);
  EXPECT_NEAR(loose->loc[0], 1.0f, 1e-6f);
  EXPECT_NEAR(child->loc[0], 0.5f, 1e-6f);
}

TEST_F(SnapTest, CursorToSelectedByPivot)
{
  // Two objects share the origin on purpose. Both weigh on the mean, (0 + 0 + 3) / 3 = 1 in x and
  // 2 / 3 in y, but the duplicate does not alter the box, whose centre is (1.5, 1).
  Object *objects[] = {object_at(0.0f), object_at(0.0f), object_at(3.0f, 2.0f)};
  struct Case {
    short around;
    float x, y;
  };
  // Pivot 3 takes the mean of the points, pivot 0 the centre of their bounding box.
  for (const Case &c : {Case{3, 1.0f, 2.0f / 3.0f}, Case{0, 1.5f, 1.0f}}) {
    v3d.around = c.around;
    EXPECT_EQ(view3d_snap_cursor_to_selected(scene, &v3d, nullptr, nullptr, objects, 3),
              OPERATOR_FINISHED);
    EXPECT_NEAR(scene->cursor[0], c.x, 1e-6f) << c.around;
    EXPECT_NEAR(scene->cursor[1], c.y, 1e-6f) << c.around;
  }
  scene->cursor[0] = 7.0f;
  EXPECT_EQ(view3d_snap_cursor_to_selected(scene, &v3d, nullptr, nullptr, objects, 0),
            OPERATOR_FINISHED);
  EXPECT_EQ(scene->cursor[0], 7.0f) << "nothing selected leaves the cursor";
}

TEST_F(SnapTest, LocalViewMovesTheViewsOwnCursor)
{
  View3D before{};
  // A view with localvd set uses its own cursor. Both cursors start at 0.26, so the test shows
  // which of the two was rounded.
  v3d.localvd = &before;
  v3d.cursor[0] = 0.26f;
  scene->cursor[0] = 0.26f;
  view3d_snap_cursor_to_grid(scene, &v3d, 0.1f);
  EXPECT_NEAR(v3d.cursor[0], 0.3f, 1e-6f);
  EXPECT_EQ(scene->cursor[0], 0.26f);
}

/* ---- Edit data ---- */

class EditMeshSnapTest : public SnapTest
{
protected:
  // Sits at world x 1, so local and world coordinates differ by one in these tests.
  Object *ob = nullptr;
  EditMesh *em = nullptr;
  // Pointers in list order for easy access; the elements themselves are linked into the edit mesh.
  std::vector<EditMeshVert *> verts;

  void SetUp() override
  {
    // The base has to run first, because the object is created in the scene it sets up.
    SnapTest::SetUp();
    ob = object_at(1.0f, 0.0f, 0.0f, OB_MESH);
    ASSERT_NE(ob, nullptr);
    em = edit_mesh_begin(ob);
    scene->toolsettings->selectmode = 0x1;
    // In world space these are x 1.26, 0.75 and 1.5. All start unselected and visible.
    for (float x : {0.26f, -0.25f, 0.5f}) {
      EditMeshVert *v = MEM_calloc_struct<EditMeshVert>("test edit vertex");
      v->co[0] = x;
      QVI_list_push_back(&em->verts, v);
      verts.push_back(v);
    }
  }
  void TearDown() override
  {
    // Edit mode is ended while the object still exists, before the base tears down the scene.
    edit_mesh_end(ob);
    SnapTest::TearDown();
  }
};

TEST_F(EditMeshSnapTest, SelectedVerticesRoundInWorldSpace)
{
  // The hook's lambda captures nothing, so the variable must be static for it to be reachable. It
  // is cleared by hand because a static keeps its value if the test is repeated in one process.
  static EditMesh *recomputed;
  recomputed = nullptr;
  EM_mesh_edit_hooks.normals_recompute = [](EditMesh *edited) { recomputed = edited; };
  EXPECT_EQ(view3d_snap_selected_to_grid(scene, ob, nullptr, 0, 0.1f), OPERATOR_CANCELLED)
      << "nothing selected";
  EXPECT_FLOAT_EQ(verts[0]->co[0], 0.26f);
  verts[0]->select = verts[1]->select = 1;
  verts[2]->hide = 1;
  verts[2]->select = 1;
  // World x 1.26 rounds to 1.3 and 0.75, a tie at 7.5 steps, goes up to 0.8. Taking off the
  // object's offset of 1 gives 0.3 and -0.2.
  EXPECT_EQ(view3d_snap_selected_to_grid(scene, ob, nullptr, 0, 0.1f), OPERATOR_FINISHED);
  EXPECT_NEAR(verts[0]->co[0], 0.3f, 1e-5f);
  EXPECT_NEAR(verts[1]->co[0], -0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(verts[2]->co[0], 0.5f) << "hidden vertices stay";
  EXPECT_EQ(recomputed, em) << "normals recomputed after the move";
  // The hook table is global, so the entry is removed before other code can call it.
  EM_mesh_edit_hooks.normals_recompute = nullptr;

  // The cursor is in world space; less the object's offset of 1 this is local x 2, where both
  // selected vertices land.
  scene->cursor[0] = 3.0f;
  EXPECT_EQ(view3d_snap_selected_to_cursor(scene, &v3d, ob, nullptr, 0), OPERATOR_FINISHED);
  EXPECT_NEAR(verts[0]->co[0], 2.0f, 1e-6f);
  EXPECT_NEAR(verts[1]->co[0], 2.0f, 1e-6f);
}

TEST_F(EditMeshSnapTest, EditBoundsAreWorldBoundsOfTheSelection)
{
  // The bounds start inverted so that the first point replaces them. With nothing selected they
  // must come back untouched, which the FLT_MAX check relies on.
  float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  EXPECT_EQ(view3d_snap_min_max_edit(scene, ob, min, max), 0) << "nothing selected";
  EXPECT_EQ(min[0], FLT_MAX);
  verts[0]->select = verts[1]->select = 1;
  EXPECT_EQ(view3d_snap_min_max_edit(scene, ob, min, max), 1);
  EXPECT_NEAR(min[0], 0.75f, 1e-6f);
  EXPECT_NEAR(max[0], 1.26f, 1e-6f);
  EXPECT_EQ(view3d_transverts, nullptr);
}

TEST_F(EditMeshSnapTest, CollectingByModeAndAll)
{
  EditMeshEdge *e = MEM_calloc_struct<EditMeshEdge>("test edit edge");
  e->v1 = verts[0];
  e->v2 = verts[1];
  QVI_list_push_back(&em->edges, e);
  // Each case gives the select mode, the selection of the first vertex and the edge, and the
  // collecting mode, then the expected number of points and how many carry flag 0x1. In mode 0x1
  // unselected vertices are collected as well, so the two numbers can differ.
  struct Case {
    const char *what;
    short selectmode;
    unsigned char vert0, edge;
    int mode;
    int count, flagged;
  };
  const Case cases[] = {
      {"vertex mode: the selected vertex", 0x1, 1, 0, 0, 1, 1},
      {"edge mode: the ends of a selected edge", 0x2, 1, 1, 0, 2, 2},
      {"edge mode: a lone vertex is not enough", 0x2, 1, 0, 0, 0, 0},
      {"all: every vertex, the selected one flagged", 0x1, 1, 0, 0x1, 3, 1},
      {"all with nothing selected: nothing", 0x1, 0, 0, 0x1, 0, 0},
  };
  for (const Case &c : cases) {
    scene->toolsettings->selectmode = c.selectmode;
    verts[0]->select = c.vert0;
    e->select = c.edge;
    view3d_transverts_make(scene, ob, nullptr, nullptr, c.mode);
    EXPECT_EQ(view3d_transvert_count, c.count) << c.what;
    int flagged = 0;
    for (int i = 0; i < view3d_transvert_count; i++) {
      flagged += view3d_transverts[i].flag & 1;
    }
    EXPECT_EQ(flagged, c.flagged) << c.what;
    // Freed on each pass, since the list is shared and the fixture expects it to be null at the
    // end.
    view3d_transverts_free();
  }
}

TEST_F(EditMeshSnapTest, CursorToTheActiveElement)
{
  EditMeshEdge *e = MEM_calloc_struct<EditMeshEdge>("test edit edge");
  // The ends are at 0.26 and 0.5, so the midpoint is 0.38, or 1.38 once the object's offset is
  // added.
  e->v1 = verts[0];
  e->v2 = verts[2];
  QVI_list_push_back(&em->edges, e);
  // A value that no element would produce, so a cursor left alone can be told from one that moved.
  scene->cursor[0] = 9.0f;
  view3d_snap_cursor_to_active(scene, &v3d, ob, ob);
  EXPECT_EQ(scene->cursor[0], 9.0f) << "no active element";
  EditMeshSelection *sel = MEM_calloc_struct<EditMeshSelection>("test selection entry");
  // Type 1 marks the entry's data as an edge.
  sel->type = 1;
  sel->data = e;
  QVI_list_push_back(&em->selected, sel);
  view3d_snap_cursor_to_active(scene, &v3d, ob, ob);
  EXPECT_NEAR(scene->cursor[0], 1.0f + 0.38f, 1e-6f) << "the edge's midpoint in world space";
}

// The bones form a chain along y at x 0.26, the child starting where the parent ends. The parent's
// head moves by 0.04 to 0.3 and its tail takes the same offset, which keeps the length. The
// child's unselected tail stays at 0.26, so the child ends up slanted.
TEST_F(SnapTest, BonesKeepTheirLengthAndConnectedHeadsFollow)
{
  bArmature arm{};
  arm.layer = 1;
  EditBone parent{}, child{};
  parent.layer = child.layer = 1;
  const float ph[3] = {0.26f, 0, 0}, pt[3] = {0.26f, 1, 0}, ct[3] = {0.26f, 2, 0};
  QVI_v3_copy(parent.head, ph);
  QVI_v3_copy(parent.tail, pt);
  QVI_v3_copy(child.head, pt);
  QVI_v3_copy(child.tail, ct);
  parent.flag = 0x1 | 0x2 | 0x4;
  child.parent = &parent;
  child.flag = 0x10 | 0x2; /* connected, its head selected with the parent's tail */
  // The list only links bones that live on the stack, so its elements must not be freed.
  ListBase edbo{};
  QVI_list_push_back(&edbo, &parent);
  QVI_list_push_back(&edbo, &child);
  arm.edbo = &edbo;
  Object ob{};
  ob.type = OB_ARMATURE;
  ob.data = &arm;
  // This object is filled in by hand and never evaluated, so its matrix is set here; with the
  // identity, bone coordinates equal world coordinates.
  QVI_m4_identity(ob.obmat);

  // The parent's tail and the child's head are selected too but must not be collected, because
  // they are moved along with the parent's head.
  view3d_transverts_make(scene, &ob, nullptr, nullptr, 0);
  EXPECT_EQ(view3d_transvert_count, 1) << "the parent's head only";
  view3d_transverts_free();

  EXPECT_EQ(view3d_snap_selected_to_grid(scene, &ob, nullptr, 0, 0.1f), OPERATOR_FINISHED);
  EXPECT_NEAR(parent.head[0], 0.3f, 1e-6f);
  EXPECT_NEAR(parent.tail[0], 0.3f, 1e-6f) << "the tail follows the head";
  EXPECT_NEAR(parent.tail[1], 1.0f, 1e-6f);
  EXPECT_NEAR(child.head[0], 0.3f, 1e-6f) << "the connected head follows the parent's tail";
  EXPECT_NEAR(child.tail[0], 0.26f, 1e-6f);
}

} // namespace
