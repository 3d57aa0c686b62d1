/* Drawing of the subsurf derived mesh through a recording stand-in for the GL hooks: stippled
 * faces, faces without an original, colour stepping, refused materials, loose edges. */
#include "QKE_subsurf.h"

#include "QKE_cdderivedmesh.h"

#include "gl_recorder.h"
#include "modifier_types.h"
#include "subsurf_kernel_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

/* Three quads in a row along x (quad i spans x in [i, i + 1]) and one loose edge far above;
 * quad i has material i and original index i, except quad 1, which has none (-1). */
class SubsurfDrawTest : public ::testing::Test
{
protected:
  DerivedMesh *src = nullptr, *dm = nullptr;
  SubsurfModifierData smd = {};
  GLRecorder rec;

  void SetUp() override
  {
    TestControlMesh m = test_strip(3);
    src = CDDM_new(int(m.verts.size()) + 2, int(m.edges.size()) + 1, 3);
    MVert *mv = CDDM_vert_array(src);
    for (size_t i = 0; i < m.verts.size(); i++) {
      memcpy(mv[i].co, m.verts[i].data(), sizeof(float) * 3);
    }
    const int a = int(m.verts.size());
    mv[a].co[2] = mv[a + 1].co[2] = 10.0f;
    mv[a + 1].co[0] = 1.0f;
    MEdge *me = CDDM_edge_array(src);
    for (size_t i = 0; i < m.edges.size(); i++) {
      me[i].v1 = int(m.edges[i].first);
      me[i].v2 = int(m.edges[i].second);
    }
    me[m.edges.size()].v1 = a;
    me[m.edges.size()].v2 = a + 1;
    MFace *mf = CDDM_face_array(src);
    int *forig = (int *)src->faceLayerArray(src, CDOrigIndex);
    for (int i = 0; i < 3; i++) {
      mf[i].v1 = int(m.faces[i][0]);
      mf[i].v2 = int(m.faces[i][1]);
      mf[i].v3 = int(m.faces[i][2]);
      mf[i].v4 = int(m.faces[i][3]);
      mf[i].mat_nr = short(i);
      forig[i] = i == 1 ? -1 : i;
    }
    DM_face_layer_add(src, CDMCol, CD_ZEROED, nullptr);
    DM_face_layer_add(src, CDMTFace, CD_ZEROED, nullptr);
    smd.levels = 1;
    dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
    ASSERT_NE(dm, nullptr);
    /* Subdivided face k gets colour byte 3 = k, sent as red. */
    unsigned char *mcol = (unsigned char *)dm->faceLayerArray(dm, CDMCol);
    for (int k = 0; k < dm->numFaces; k++) {
      for (int c = 0; c < 4; c++) {
        mcol[k * 16 + c * 4 + 3] = (unsigned char)k;
      }
    }
    rec.install();
  }

  void TearDown() override
  {
    GLRecorder::uninstall();
    if (dm) {
      dm->release(dm);
    }
    src->release(src);
    QKE_subsurf_kernel_free(smd.emCache);
    QKE_subsurf_kernel_free(smd.mCache);
  }

  /* The source quad whose inside holds the point, or -1 on shared edges and the loose edge. */
  static int quad_of(const GLVertexEvent &v)
  {
    if (v.co[2] != 0.0f) {
      return -1;
    }
    for (int i = 0; i < 3; i++) {
      if (v.co[0] > float(i) + 1e-4f && v.co[0] < float(i + 1) - 1e-4f && v.co[1] > 1e-4f &&
          v.co[1] < 1.0f - 1e-4f)
      {
        return i;
      }
    }
    return -1;
  }

  std::array<int, 3> drawn_per_quad() const
  {
    std::array<int, 3> n = {0, 0, 0};
    for (const GLVertexEvent &v : rec.verts) {
      if (quad_of(v) >= 0) {
        n[size_t(quad_of(v))]++;
      }
    }
    return n;
  }
};

}  // namespace

TEST_F(SubsurfDrawTest, AnswerTwoStipplesOnlyThatFace)
{
  dm->drawMappedSolid(
      dm, [](void *, int index, int *) { return index == 2 ? 2 : 1; }, nullptr, 0);
  for (const GLVertexEvent &v : rec.verts) {
    const int q = quad_of(v);
    if (q >= 0) {
      EXPECT_EQ(v.stippled, q == 2) << "quad " << q;
    }
  }
  EXPECT_GE(rec.stippleMasks, 1);
  EXPECT_FALSE(rec.stippled);
}

TEST_F(SubsurfDrawTest, MappedDrawingsSkipFacesWithoutOriginalButStepOverTheirColours)
{
  struct Row {
    const char *name;
    void (*draw)(DerivedMesh *dm);
  } rows[] = {
      {"solid", [](DerivedMesh *d) { d->drawMappedSolid(d, nullptr, nullptr, 1); }},
      {"textured",
       [](DerivedMesh *d) {
         d->drawMappedTextured(d, [](void *, int) { return 1; }, nullptr);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    rec.verts.clear();
    row.draw(dm);
    const std::array<int, 3> n = drawn_per_quad();
    EXPECT_GT(n[0], 0);
    EXPECT_EQ(n[1], 0);
    EXPECT_GT(n[2], 0);
    /* Quad 2 owns subdivided faces 8 to 11. */
    for (const GLVertexEvent &v : rec.verts) {
      if (quad_of(v) == 2) {
        ASSERT_TRUE(v.coloured);
        EXPECT_GE(v.colour[0], 8);
        EXPECT_LT(v.colour[0], 12);
      }
    }
  }
}

TEST_F(SubsurfDrawTest, RefusedMaterialDrawsNoFaceOfIt)
{
  dm->drawSolid(dm, nullptr, 0, [](int matnr, GPUAttributeRequest *) -> int { return matnr != 2; });
  const std::array<int, 3> n = drawn_per_quad();
  EXPECT_GT(n[0], 0);
  EXPECT_EQ(n[1], 0);
  EXPECT_GT(n[2], 0);
  rec.verts.clear();
  dm->drawShaded(dm, [](int matnr, GPUAttributeRequest *) -> int { return matnr != 2; });
  const std::array<int, 3> s = drawn_per_quad();
  EXPECT_EQ(s[1], 0);
  EXPECT_GT(s[2], 0);
}

TEST_F(SubsurfDrawTest, TexturedAnswerBeyondOneDrawsWithoutColours)
{
  dm->drawTextured(dm, [](MTFace *, MCol *, int matnr) { return matnr == 0 ? 1 : 2; });
  int colouredQuad0 = 0;
  for (const GLVertexEvent &v : rec.verts) {
    if (quad_of(v) == 0) {
      colouredQuad0 += v.coloured;
    }
    if (quad_of(v) == 2) {
      /* Only quad 0's colours were ever sent: they stay at most 3. */
      EXPECT_LT(v.colour[0], 4);
    }
  }
  EXPECT_GT(colouredQuad0, 0);
  EXPECT_GT(drawn_per_quad()[2], 0);
}

TEST_F(SubsurfDrawTest, LooseEdges)
{
  auto loose_points = [&]() {
    int n = 0;
    for (const GLVertexEvent &v : rec.verts) {
      n += v.co[2] == 10.0f;
    }
    return n;
  };
  dm->drawWire(dm, 0, 0);
  EXPECT_EQ(loose_points(), 0);
  const size_t wire = rec.verts.size();
  EXPECT_GT(wire, 0u);
  rec.verts.clear();
  dm->drawLooseWire(dm);
  EXPECT_EQ(loose_points(), int(rec.verts.size()));
  EXPECT_EQ(loose_points(), 4); /* two segments of a 3-point polyline */
  rec.verts.clear();
  dm->drawWire(dm, 1, 0);
  EXPECT_EQ(loose_points(), 4);
}
