/* The UV selection rules, filters, nearest queries and the align, weld and pin tools on a
 * small edit mesh built from its records. */
#include "ED_uvedit.h"

#include "editmesh_records_fixture.h"
#include "image_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class UvEditHelpers : public ::testing::Test {
 protected:
  EditMeshRecords rec;
  ToolSettings ts{};
  Scene scene{};
  Mesh me{};
  Object ob{};
  Image ima_a{}, ima_b{};

  void SetUp() override
  {
    scene.toolsettings = &ts;
    ts.selectmode = SCE_SELECT_VERTEX;
    me.edit_mesh = &rec.em;
    ob.type = OB_MESH;
    ob.data = &me;
    rec.uv_layer_add();
  }

  /* A unit quad (verts 0-3) and a triangle sharing its edge 1-2 (vert 4). */
  void quad_and_triangle()
  {
    rec.vert(0, 0, 0);
    rec.vert(1, 0, 0);
    rec.vert(1, 1, 0);
    rec.vert(0, 1, 0);
    rec.vert(2, 0.5f, 0);
    rec.face(0, 1, 2, 3);
    rec.face(1, 4, 2);
    rec.uvs_set(rec.faces[0], {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    rec.uvs_set(rec.faces[1], {{{1, 0}, {2, 0.5f}, {1, 1}, {0, 0}}});
    for (EditMeshFace *efa : rec.faces) {
      efa->select = EM_SELECT;
    }
  }

  MTFace *tf(int f) { return ED_uvedit_face_uv(&rec.em, rec.faces[f]); }
};

TEST_F(UvEditHelpers, SyncVertexModeCornerSelectsEveryUvOfTheVertex)
{
  quad_and_triangle();
  ts.uv_flag = UV_SYNC_SELECTION;
  /* Corner 1 of the quad is vertex 1, corner 0 of the triangle. */
  uvedit_corner_mark(&scene, rec.faces[0], tf(0), 1);
  EXPECT_TRUE(rec.verts[1]->select & EM_SELECT);
  EXPECT_TRUE(uvedit_corner_test(&scene, rec.faces[1], tf(1), 0));
  EXPECT_FALSE(uvedit_corner_test(&scene, rec.faces[1], tf(1), 1));
  EXPECT_EQ(tf(0)->flag, 0) << "sync selection leaves the UV bits alone";

  /* Unsynced: the bit of that corner only. */
  ts.uv_flag = 0;
  uvedit_corner_mark(&scene, rec.faces[0], tf(0), 2);
  EXPECT_EQ(tf(0)->flag, UV_CORNER_SEL(2));
  EXPECT_FALSE(uvedit_corner_test(&scene, rec.faces[1], tf(1), 2));
}

TEST_F(UvEditHelpers, SelectionStateByMode)
{
  quad_and_triangle();
  MTFace *quad = tf(0), *tri = tf(1);
  /* Unsynced face test needs 0x1c, and 0x20 for a quad. */
  quad->flag = 0x1c;
  tri->flag = 0x1c;
  EXPECT_FALSE(uvedit_face_test(&scene, rec.faces[0], quad));
  EXPECT_TRUE(uvedit_face_test(&scene, rec.faces[1], tri));
  uvedit_face_unmark(&scene, rec.faces[1], tri);
  EXPECT_EQ(tri->flag, 0);
  /* Edge 3 of the quad wraps to corner 0. */
  uvedit_edge_mark(&scene, rec.faces[0], quad, 3);
  EXPECT_TRUE(quad->flag & UV_CORNER_SEL(0));
  EXPECT_TRUE(uvedit_edge_test(&scene, rec.faces[0], quad, 3));

  /* Synced edge mode reads the face's edge; face mode the face. */
  ts.uv_flag = UV_SYNC_SELECTION;
  ts.selectmode = SCE_SELECT_EDGE;
  rec.faces[1]->e2->select = EM_SELECT;
  EXPECT_TRUE(uvedit_edge_test(&scene, rec.faces[1], tri, 1));
  EXPECT_FALSE(uvedit_edge_test(&scene, rec.faces[1], tri, 0));
  ts.selectmode = SCE_SELECT_FACE;
  rec.faces[1]->select = 0;
  EXPECT_FALSE(uvedit_corner_test(&scene, rec.faces[1], tri, 0));
  uvedit_corner_mark(&scene, rec.faces[1], tri, 0);
  EXPECT_TRUE(rec.faces[1]->select & EM_SELECT);
  EXPECT_TRUE(rec.verts[4]->select & EM_SELECT) << "the whole face with its vertices";
}

TEST_F(UvEditHelpers, ShownFaces)
{
  quad_and_triangle();
  tf(0)->tpage = &ima_a;
  tf(1)->tpage = &ima_b;
  rec.faces[1]->select = 0;
  struct Case {
    short uv_flag;
    bool quad_shown, tri_shown;
  } cases[] = {
      {0, true, false},                                     /* unsynced: mesh-selected only */
      {UV_SYNC_SELECTION, true, true},                      /* synced: every unhidden face */
      {UV_SYNC_SELECTION | UV_SHOW_SAME_IMAGE, true, false}, /* another image: not shown */
  };
  for (const Case &c : cases) {
    ts.uv_flag = c.uv_flag;
    EXPECT_EQ(bool(uvedit_face_shown(&scene, &ima_a, rec.faces[0], tf(0))), c.quad_shown)
        << c.uv_flag;
    EXPECT_EQ(bool(uvedit_face_shown(&scene, &ima_a, rec.faces[1], tf(1))), c.tri_shown)
        << c.uv_flag;
  }
  ts.uv_flag = UV_SYNC_SELECTION;
  rec.faces[0]->hide = 1;
  EXPECT_FALSE(uvedit_face_shown(&scene, &ima_a, rec.faces[0], tf(0)));
}

TEST_F(UvEditHelpers, SameImageFilterKeepsOtherImagesFacesUnchanged)
{
  quad_and_triangle();
  ts.uv_flag = UV_SHOW_SAME_IMAGE;
  tf(0)->tpage = &ima_a;
  tf(1)->tpage = &ima_b;
  tf(0)->flag = UV_FACE_SEL_ALL;
  tf(1)->flag = 0x1c;
  const MTFace before = *tf(1);
  EXPECT_TRUE(uvedit_weld_align(&scene, &ima_a, &ob, 'w'));
  uvedit_pin_selection(&scene, &ima_a, &ob, 0);
  EXPECT_EQ(std::memcmp(&before, tf(1), sizeof(MTFace)), 0);
  EXPECT_EQ(tf(0)->unwrap, 0xf0);
  EXPECT_FLOAT_EQ(tf(0)->uv[0][0], 0.5f);
  /* Bounds ignore the hidden image's UVs too. */
  float min[2], max[2];
  ASSERT_TRUE(ED_uvedit_selection_bounds(&scene, &ima_a, &ob, min, max));
  EXPECT_FLOAT_EQ(max[0], 0.5f);
}

TEST_F(UvEditHelpers, AlignAndWeldUseTheBoundsCentre)
{
  /* Three selected UVs of one triangle, spread 0.2 in u and 0.5 in v, mean away from the
   * bounds centre. */
  rec.vert(0, 0, 0);
  rec.vert(1, 0, 0);
  rec.vert(0, 1, 0);
  rec.face(0, 1, 2);
  rec.faces[0]->select = EM_SELECT;
  const std::array<std::array<float, 2>, 4> uvs = {{{0.1f, 0.1f}, {0.3f, 0.2f}, {0.3f, 0.6f}, {0, 0}}};
  struct Case {
    int tool;
    float u[3], v[3];
  } cases[] = {
      {'a', {0.2f, 0.2f, 0.2f}, {0.1f, 0.2f, 0.6f}},     /* v extent larger: align u */
      {'y', {0.1f, 0.3f, 0.3f}, {0.35f, 0.35f, 0.35f}},
      {'w', {0.2f, 0.2f, 0.2f}, {0.35f, 0.35f, 0.35f}}, /* centre, not mean (0.233, 0.3) */
  };
  for (const Case &c : cases) {
    rec.uvs_set(rec.faces[0], uvs);
    tf(0)->flag = 0x1c;
    ASSERT_TRUE(uvedit_weld_align(&scene, nullptr, &ob, c.tool));
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(tf(0)->uv[i][0], c.u[i], 1e-6f) << char(c.tool) << i;
      EXPECT_NEAR(tf(0)->uv[i][1], c.v[i], 1e-6f) << char(c.tool) << i;
    }
  }
  /* Nothing selected: nothing moves. */
  rec.uvs_set(rec.faces[0], uvs);
  tf(0)->flag = 0;
  EXPECT_FALSE(uvedit_weld_align(&scene, nullptr, &ob, 'w'));
  EXPECT_FLOAT_EQ(tf(0)->uv[1][0], 0.3f);
}

TEST_F(UvEditHelpers, PinningATriangleNeverSetsTheFourthBit)
{
  quad_and_triangle();
  tf(0)->flag = UV_FACE_SEL_ALL;
  tf(1)->flag = UV_FACE_SEL_ALL; /* a stray fourth bit on a triangle */
  uvedit_pin_selection(&scene, nullptr, &ob, 0);
  EXPECT_EQ(tf(1)->unwrap, 0x70);
  EXPECT_EQ(tf(0)->unwrap, 0xf0);
  tf(0)->flag = UV_CORNER_SEL(1);
  uvedit_pin_selection(&scene, nullptr, &ob, 1);
  EXPECT_EQ(tf(0)->unwrap, 0xd0);
}

TEST_F(UvEditHelpers, StitchWithALimitLeavesALoneCorner)
{
  quad_and_triangle();
  struct Case {
    bool use_limit;
    float v1_u, v2_quad_u, v2_tri_u;
  } cases[] = {
      {true, 1.0025f, 1.0f, 1.5f}, /* vertex 2's UVs lie apart: each is alone in its run */
      {false, 1.0025f, 1.25f, 1.25f},
  };
  for (const Case &c : cases) {
    rec.uvs_set(rec.faces[0], {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    /* Vertex 1 within the limit of the quad's (1, 0); vertex 2 far from the quad's (1, 1). */
    rec.uvs_set(rec.faces[1], {{{1.005f, 0}, {2, 0.5f}, {1.5f, 1}, {0, 0}}});
    tf(0)->flag = UV_FACE_SEL_ALL;
    tf(1)->flag = 0x1c;
    ASSERT_TRUE(uvedit_stitch(&scene, nullptr, &ob, c.use_limit, 0.01f));
    EXPECT_NEAR(tf(0)->uv[1][0], c.v1_u, 1e-6f) << c.use_limit;
    EXPECT_NEAR(tf(1)->uv[0][0], c.v1_u, 1e-6f) << c.use_limit;
    EXPECT_NEAR(tf(0)->uv[2][0], c.v2_quad_u, 1e-6f) << c.use_limit;
    EXPECT_NEAR(tf(1)->uv[2][0], c.v2_tri_u, 1e-6f) << c.use_limit;
  }
}

TEST_F(UvEditHelpers, NearestQueries)
{
  quad_and_triangle();
  UvNearestHit hit;
  const float near_tri[2] = {1.9f, 0.45f};
  uvedit_find_nearest_corner(&rec.em, &scene, nullptr, near_tri, nullptr, &hit);
  EXPECT_EQ(hit.efa, rec.faces[1]);
  EXPECT_EQ(hit.corner, 1);
  EXPECT_EQ(hit.vert, 4);

  /* A shared UV point: the tie goes to the corner whose angle holds the point. */
  const float at_shared[2] = {1.0f, 0.0f};
  uvedit_find_nearest_corner(&rec.em, &scene, nullptr, at_shared, nullptr, &hit);
  EXPECT_EQ(hit.vert, 1);

  /* A penalty on selected corners lets the unselected one win. */
  tf(1)->flag = UV_CORNER_SEL(1);
  const float penalty[2] = {1.0f, 1.0f};
  uvedit_find_nearest_corner(&rec.em, &scene, nullptr, near_tri, penalty, &hit);
  EXPECT_NE(hit.vert, 4);

  const float mid_edge[2] = {0.5f, -0.1f};
  uvedit_find_nearest_edge(&rec.em, &scene, nullptr, mid_edge, &hit);
  EXPECT_EQ(hit.efa, rec.faces[0]);
  EXPECT_EQ(hit.edge, 0);
  EXPECT_EQ(hit.vert, 0);
  EXPECT_EQ(hit.vert2, 1);

  const float right[2] = {1.6f, 0.5f};
  uvedit_find_nearest_face(&rec.em, &scene, nullptr, right, &hit);
  EXPECT_EQ(hit.efa, rec.faces[1]);

  float uv[2];
  const float p[2] = {0.9f, 1.2f};
  EXPECT_TRUE(ED_uvedit_nearest_uv_coord(&scene, &ob, nullptr, p, uv));
  EXPECT_FLOAT_EQ(uv[0], 1.0f);
  EXPECT_FLOAT_EQ(uv[1], 1.0f);
  for (EditMeshFace *efa : rec.faces) {
    efa->select = 0;
  }
  EXPECT_FALSE(ED_uvedit_nearest_uv_coord(&scene, &ob, nullptr, p, uv));
  EXPECT_FLOAT_EQ(uv[1], 1.2f) << "the point itself when no face is shown";
}

TEST_F(UvEditHelpers, PointInCorner)
{
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const float inside[2] = {0.2f, 0.1f}, outside[2] = {-0.2f, 0.1f};
  EXPECT_TRUE(uvedit_point_in_corner(uv, 0, inside, 4));
  EXPECT_FALSE(uvedit_point_in_corner(uv, 0, outside, 4));
}

TEST_F(UvEditHelpers, FaceImageAndTile)
{
  quad_and_triangle();
  rec.faces[1]->select = 0;
  ima_a.id.us = 0;
  ED_uvedit_set_face_image(&scene, &ob, &ima_a, nullptr);
  EXPECT_EQ(tf(0)->tpage, &ima_a);
  EXPECT_TRUE(tf(0)->mode & UV_FACE_TEX);
  EXPECT_EQ(tf(1)->tpage, nullptr) << "unselected faces are not shown";
  EXPECT_EQ(ima_a.id.us, 1);

  Image render{};
  render.type = IMA_TYPE_R_RESULT;
  ED_uvedit_set_face_image(&scene, &ob, &render, nullptr);
  EXPECT_EQ(tf(0)->tpage, &ima_a) << "render results are never assigned";

  ED_uvedit_set_face_image(&scene, &ob, nullptr, nullptr);
  EXPECT_EQ(tf(0)->tpage, nullptr);
  EXPECT_FALSE(tf(0)->mode & UV_FACE_TEX);

  EXPECT_TRUE(ED_uvedit_set_tile(nullptr, &scene, &ob, &ima_a, 3));
  EXPECT_EQ(tf(0)->tile, 3);
  EXPECT_EQ(tf(1)->tile, 0);
  EXPECT_FALSE(ED_uvedit_set_tile(nullptr, &scene, &ob, nullptr, 5));
}

}  // namespace
