/* Curve, text, surface and metaball conversion from hand-made display lists. */
#include "convert_fixture.h"

#include "convert_curves.h"

#include "QKE_displist.h"
#include "curve_types.h"

#include <cmath>

namespace {

struct CurveConvertTest : ConvertFixture {
  ObjectRen *obr = nullptr;
  Object *ob = nullptr;
  Material *table[1] = {nullptr};
  float mat[4][4];
  ListBase disp = {nullptr, nullptr};

  void SetUp() override
  {
    ConvertFixture::SetUp();
    ob = add_object(OB_MESH, "Shape");
    obr = rdb_new_object(re, ob, nullptr, 0, 0, 1);
    table[0] = QKE_material_add("Material");
    QVI_m4_identity(mat);
    QVI_m4_identity(ob->imat);
  }

  void TearDown() override
  {
    QKE_displist_free_list(&disp);
    ConvertFixture::TearDown();
  }

  DisplayList *add_list(int type, int parts, int points, const std::vector<float> &verts,
                        const std::vector<int> &index = {})
  {
    DisplayList *dl = QKE_displist_new(type);
    dl->parts = parts;
    dl->points = points;
    dl->verts = MEM_calloc_array<float>(verts.size(), "test displist verts");
    std::copy(verts.begin(), verts.end(), dl->verts);
    if (!index.empty()) {
      dl->index = MEM_calloc_array<int>(index.size(), "test displist index");
      std::copy(index.begin(), index.end(), dl->index);
    }
    QVI_list_push_back(&disp, dl);
    return dl;
  }

  RenderFace *face(int i) { return findOrAddVlak(obr, i); }
};

TEST_F(CurveConvertTest, MetaballQuadWithRepeatedCornerIsOneTriangle)
{
  DisplayList *dl = add_list(DL_QUADS, 2, 5,
                             {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0},
                             {0, 1, 2, 3, /* a quad */ 1, 4, 2, 2 /* v4 = v3 */});
  float imat[3][3];
  QVI_m3_identity(imat);
  render_mball_displist_add(obr, dl, table[0], nullptr, mat, imat, false);
  EXPECT_EQ(obr->totvert, 5);
  ASSERT_EQ(obr->totface, 3);
  for (int f = 0; f < 3; f++) {
    EXPECT_EQ(face(f)->v4, nullptr);
    EXPECT_EQ(face(f)->flag, 9);
  }
  EXPECT_EQ(face(1)->v2, face(0)->v3); /* the quad's second half (i0, i2, i3) */
  /* Wound (v3, v2, v1): counter-clockwise in the list faces -z. */
  EXPECT_NEAR(face(0)->no[2], -1.0f, 1e-6f);
  render_mball_displist_add(obr, dl, table[0], nullptr, mat, imat, true);
  EXPECT_NEAR(face(3)->no[2], 1.0f, 1e-6f);
}

TEST_F(CurveConvertTest, ExtrudedTextCapsFaceOutwards)
{
  /* Front cap at z = 0.1, back cap at z = -0.1; the object's z axis is n. */
  add_list(DL_TRIANGLES, 1, 3, {0, 0, 0.1f, 1, 0, 0.1f, 0, 1, 0.1f}, {0, 1, 2});
  add_list(DL_TRIANGLES, 1, 3, {0, 0, -0.1f, 0, 1, -0.1f, 1, 0, -0.1f}, {0, 1, 2});
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 0);
  ASSERT_EQ(obr->totface, 2);
  EXPECT_NEAR(face(0)->no[2], -1.0f, 1e-6f);
  EXPECT_NEAR(face(1)->no[2], 1.0f, 1e-6f);
  EXPECT_EQ(findOrAddVert(obr, 0)->no[2], -1.0f);

  /* With a time offset the fill gets vertices only. */
  const int faces = obr->totface;
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 1);
  EXPECT_EQ(obr->totface, faces);
  EXPECT_EQ(obr->totvert, 12);
}

TEST_F(CurveConvertTest, BevelSplitRowOwnsItsVertices)
{
  /* Three rows of three points: two rows of two quads. */
  std::vector<float> verts;
  for (int r = 0; r < 3; r++) {
    for (int p = 0; p < 3; p++) {
      verts.insert(verts.end(), {float(p), float(r), 0.0f});
    }
  }
  DisplayList *dl = add_list(DL_SURFACE, 3, 3, verts);
  dl->splitFlags = MEM_calloc_array<unsigned int>(1, "test split flags");
  dl->splitFlags[0] = 1u << 1;
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 1);
  ASSERT_EQ(obr->totface, 4);
  EXPECT_EQ(face(0)->edcode, 7);
  EXPECT_EQ(face(2)->edcode, 6);
  /* Row 1's faces no longer share their v1/v2 corners with row 0's v3/v4 corners. */
  for (int f = 2; f < 4; f++) {
    for (RenderVertex *v : {face(f)->v1, face(f)->v2}) {
      for (int g = 0; g < 2; g++) {
        EXPECT_NE(v, face(g)->v3);
        EXPECT_NE(v, face(g)->v4);
      }
    }
  }
  EXPECT_EQ(face(2)->v2, face(3)->v1);

  /* Without split flags a time offset makes no bevel faces. */
  QKE_displist_free_list(&disp);
  add_list(DL_SURFACE, 3, 3, verts);
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 1);
  EXPECT_EQ(obr->totface, 4);
}

TEST_F(CurveConvertTest, CyclicSurfaceCornersSumFourFaces)
{
  /* A 3 x 3 grid cyclic both ways. */
  std::vector<float> verts;
  for (int r = 0; r < 3; r++) {
    for (int p = 0; p < 3; p++) {
      const float a = float(p) * 2.0944f;
      verts.insert(verts.end(), {std::cos(a) * (2.0f + float(r)), std::sin(a), float(r)});
    }
  }
  DisplayList *dl = add_list(DL_SURFACE, 3, 3, verts);
  dl->flag = DL_CYCLIC_U | DL_CYCLIC_V;
  Curve cu = {};
  ob->data = &cu;
  const int used = render_surface_grid_add(obr, dl, table, nullptr, mat);
  ob->data = nullptr;
  EXPECT_EQ(used, 0);
  EXPECT_EQ(obr->totvert, 16); /* 4 x 4 with the repeated column and row */
  ASSERT_EQ(obr->totface, 9);
  float sum[3];
  QVI_v3_add(sum, face(0)->no, face(8)->no);
  QVI_v3_add(sum, sum, face(2)->no);
  QVI_v3_add(sum, sum, face(6)->no);
  QVI_v3_normalize(sum);
  for (RenderVertex *v : {face(0)->v1, face(8)->v3, face(2)->v2, face(6)->v4}) {
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(v->no[c], sum[c], 1e-5f);
    }
  }
}

} // namespace
