/* Picking edit-mesh elements in a 3D view region drawn into an off-screen buffer under the
 * private X server: the index back-buffer of an occluding solid view hides what lies behind a
 * face, the projected search of a wireframe view cycles through overlapping vertices and weighs
 * vertices against edges, and clicks select through the view's hook. */

#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "ED_editmesh_index.h"
#include "ED_view3d_select.h"
#include "view3d_gl_scene_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_geometry.h"
#include "QKE_object.h"

#include "mesh_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

/* The fixture's region seen orthographically: pixel distances are the same everywhere. */
class EditMeshPickGL : public View3DGLSceneTest
{
protected:
  Object *ob = nullptr;
  EditMesh *em = nullptr;
  ViewContext3D vc{};

  void SetUp() override
  {
    View3DGLSceneTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    ED_mesh_hooks_install();
    QKE_geometry_init();
    ob = QKE_object_add_of_type(scene, OB_MESH);
    ASSERT_NE(ob, nullptr);
    scene->basact = QKE_scene_find_base(ob, scene);
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    v3d.drawtype = OB_WIRE;
    v3d.flag = V3D_ZBUF_SELECT | V3D_FLAG_BACKBUF_DIRTY;
    rv3d.persp = RV3D_ORTHO;
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);

    em = MEM_calloc_struct<EditMesh>("test edit mesh");
    static_cast<Mesh *>(ob->data)->edit_mesh = em;
    scene->obedit = ob;
    ob->mode = 1;
    vc.scene = scene;
    vc.active_object = ob;
    vc.edit_object = ob;
    vc.region = &region;
    vc.view3d = &v3d;
    vc.region_view = &rv3d;
    vc.edit_mesh = em;
  }

  void TearDown() override
  {
    if (!IsSkipped()) {
      EM_backbuf_free();
      EM_index_arrays_release();
      EM_editmesh_free(em);
      MEM_free_block(em);
      static_cast<Mesh *>(ob->data)->edit_mesh = nullptr;
      scene->obedit = nullptr;
    }
    View3DGLSceneTest::TearDown();
  }

  /* Pixels per world unit and the pixel of the origin: the view is orthographic from +z. */
  std::array<float, 3> scale()
  {
    const float o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    float po[2], px[2];
    ED_view3d_project_float_noclip(&region, o, po);
    ED_view3d_project_float_noclip(&region, x, px);
    return {px[0] - po[0], po[0], po[1]};
  }
  /* The world point (z given) that projects onto region pixel (x, y). */
  EditMeshVert *vert_at_pixel(float x, float y, float z = 0.0f)
  {
    const auto s = scale();
    const float co[3] = {(x - s[1]) / s[0], (y - s[2]) / s[0], z};
    return EM_vert_create(em, co, nullptr);
  }
  void mouse(short x, short y)
  {
    vc.mouse[0] = x;
    vc.mouse[1] = y;
  }
  void backbuf_draw(short selectmode)
  {
    scene->toolsettings->selectmode = selectmode;
    em->selectmode = selectmode;
    v3d.flag |= V3D_FLAG_BACKBUF_DIRTY;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    ED_view3d_backbuf_validate(&vc);
  }
};

TEST_F(EditMeshPickGL, OverlappingVerticesInWireframeArePickedInTurn)
{
  em->selectmode = SCE_SELECT_VERTEX;
  EditMeshVert *a = vert_at_pixel(60, 60);
  EditMeshVert *b = vert_at_pixel(60, 60);
  vert_at_pixel(110, 110);
  mouse(61, 60);
  EditMeshVert *seen[4];
  for (EditMeshVert *&v : seen) {
    int dist = 75;
    v = EM_nearest_vert_find(&vc, &dist, EM_SELECT, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_LE(dist, 2);
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(seen[1], seen[3]);
  EXPECT_TRUE((seen[0] == a && seen[1] == b) || (seen[0] == b && seen[1] == a));
}

TEST_F(EditMeshPickGL, OccludingSolidHidesAVertexBehindAFace)
{
  /* A square face over the region's middle; the loose vertex lies behind it. */
  EditMeshVert *c[4] = {vert_at_pixel(10, 10), vert_at_pixel(118, 10), vert_at_pixel(118, 118),
                        vert_at_pixel(10, 118)};
  EM_face_create(em, c[0], c[1], c[2], c[3], nullptr, nullptr);
  EditMeshVert *behind = vert_at_pixel(64, 64, -1.0f);
  mouse(64, 64);

  v3d.drawtype = OB_SOLID;
  backbuf_draw(SCE_SELECT_VERTEX);
  int dist = 75;
  EXPECT_EQ(EM_nearest_vert_find(&vc, &dist, EM_SELECT, 0), nullptr);

  v3d.drawtype = OB_WIRE;
  dist = 75;
  EXPECT_EQ(EM_nearest_vert_find(&vc, &dist, EM_SELECT, 0), behind);

  /* Solid without occlusion projects too. */
  v3d.drawtype = OB_SOLID;
  v3d.flag &= ~V3D_ZBUF_SELECT;
  dist = 75;
  EXPECT_EQ(EM_nearest_vert_find(&vc, &dist, EM_SELECT, 0), behind);
}

TEST_F(EditMeshPickGL, OccludingSolidPicksTheVisibleVertexAndTheFaceUnderTheMouse)
{
  EditMeshVert *c[4] = {vert_at_pixel(40, 40), vert_at_pixel(110, 40), vert_at_pixel(110, 110),
                        vert_at_pixel(40, 110)};
  EditMeshFace *efa = EM_face_create(em, c[0], c[1], c[2], c[3], nullptr, nullptr);
  v3d.drawtype = OB_SOLID;
  backbuf_draw(SCE_SELECT_VERTEX);
  mouse(43, 42);
  int dist = 75;
  EXPECT_EQ(EM_nearest_vert_find(&vc, &dist, EM_SELECT, 0), c[0]);
  EXPECT_LT(dist, 6);

  backbuf_draw(SCE_SELECT_FACE);
  mouse(60, 100);
  dist = 75;
  EXPECT_EQ(EM_nearest_face_find(&vc, &dist), efa) << "face mode takes the pixel's face";
  mouse(5, 5);
  dist = 75;
  EXPECT_EQ(EM_nearest_face_find(&vc, &dist), nullptr);
}

TEST_F(EditMeshPickGL, VerticesGetTwentyPixelsOverEdges)
{
  struct Case {
    const char *what;
    int vertex_offset; /* pixels above the mouse */
    bool vertex_wins;
  };
  const Case cases[] = {
      {"vertex at 15, edge at 6", 15, true},
      {"vertex at 30, edge at 6", 30, false},
  };
  for (const Case &c : cases) {
    EM_editmesh_free(em);
    *em = EditMesh{};
      /* A horizontal edge 6 pixels below the mouse, running from inside the region far out of it
     * so that its ends are out of reach. */
    EditMeshVert *left = vert_at_pixel(2, 59), *right = vert_at_pixel(400, 59);
    EditMeshEdge *eed = EM_edge_create(em, left, right, nullptr);
    EditMeshVert *eve = vert_at_pixel(90, float(65 + c.vertex_offset));
    em->selectmode = SCE_SELECT_VERTEX | SCE_SELECT_EDGE;
    mouse(90, 65);
    EditMeshVert *got_v;
    EditMeshEdge *got_e;
    EditMeshFace *got_f;
    ASSERT_EQ(EM_nearest_element_find(&vc, &got_v, &got_e, &got_f), 1) << c.what;
    EXPECT_EQ(got_v, c.vertex_wins ? eve : nullptr) << c.what;
    EXPECT_EQ(got_e, c.vertex_wins ? nullptr : eed) << c.what;
    EXPECT_EQ(got_f, nullptr) << c.what;
  }
}

TEST_F(EditMeshPickGL, EdgeSearchMeasuresToTheSegmentWithTheSelectionPenalty)
{
  EditMeshVert *a = vert_at_pixel(20, 50), *b = vert_at_pixel(110, 50);
  EditMeshVert *c = vert_at_pixel(20, 58), *d = vert_at_pixel(110, 58);
  EditMeshEdge *low = EM_edge_create(em, a, b, nullptr);
  EditMeshEdge *high = EM_edge_create(em, c, d, nullptr);
  em->selectmode = SCE_SELECT_EDGE;
  mouse(75, 53);
  int dist = 75;
  EXPECT_EQ(EM_nearest_edge_find(&vc, &dist), low);
  EXPECT_GE(dist, 2);
  EXPECT_LE(dist, 4) << "three pixels, give or take the projection's rounding";
  low->select = EM_SELECT;
  dist = 75;
  EXPECT_EQ(EM_nearest_edge_find(&vc, &dist), high) << "3 + 5 for the selected edge is worse";
  low->select = 0;
  dist = 2;
  EXPECT_EQ(EM_nearest_edge_find(&vc, &dist), nullptr) << "nothing nearer than the given distance";
  EXPECT_EQ(dist, 2);
}

TEST_F(EditMeshPickGL, AStraightLassoCoversThePixelsUnderIt)
{
  vert_at_pixel(64, 64);
  vert_at_pixel(64, 90);
  v3d.drawtype = OB_SOLID;
  backbuf_draw(SCE_SELECT_VERTEX);
  /* The vertices in list order, after the edges. */
  const unsigned int on_index = backbuf_vert_offset + 0, off_index = backbuf_vert_offset + 1;
  const short line[2][2] = {{40, 64}, {90, 64}};
  ASSERT_EQ(EM_backbuf_init_lasso(&vc, line, 2, 40, 60, 90, 68), 1);
  EXPECT_EQ(EM_backbuf_check(on_index), 1) << "the vertex under the line";
  EXPECT_EQ(EM_backbuf_check(off_index), 0);
  EM_backbuf_free();
  EXPECT_EQ(EM_backbuf_check(off_index), 1) << "without a hit set everything passes";

  /* The circle holds what lies within it. */
  ASSERT_EQ(EM_backbuf_init_circle(&vc, 64, 64, 3), 1);
  EXPECT_EQ(EM_backbuf_check(on_index), 1);
  EXPECT_EQ(EM_backbuf_check(off_index), 0);
  EM_backbuf_free();

  v3d.drawtype = OB_WIRE;
  EXPECT_EQ(EM_backbuf_init_border(&vc, 0, 0, kSize - 1, kSize - 1), 0)
      << "a wireframe view builds no hit set";
  EXPECT_EQ(EM_backbuf_check(off_index), 1);
}

TEST(EditMeshPick, SegmentParameter)
{
  struct Case {
    float m[2], a[2], b[2], t;
  };
  const Case cases[] = {
      {{5, 3}, {0, 0}, {10, 0}, 0.5f},
      {{-5, 0}, {0, 0}, {10, 0}, -0.5f},
      {{4, 4}, {2, 2}, {2, 2}, 0.0f},
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(em_segment_param(c.m, c.a, c.b), c.t);
  }
}

} // namespace
