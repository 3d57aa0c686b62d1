/*
 * Turns small hand-made derived meshes into game polygons with RAS_MeshAddDerivedMesh and checks
 * what comes out. make_dm fills the vertex and face arrays, the test may then add texture faces or
 * colours, and Buckets::For answers the converter's question which bucket a material number draws
 * in. The derived mesh is released before the results are read, so the game mesh has to stand on
 * its own by then.
 */
#include "RAS_MeshFromDerivedMesh.h"
#include "RAS_MeshVertex.h"
#include "RAS_PrimitiveArray.h"
#include "mesh_fixture.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "meshdata_types.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

/* A hand-made derived mesh: positions, faces (v4 0 for triangles) and smooth flags. */
DerivedMesh *make_dm(const std::vector<std::array<float, 3>> &cos,
                     const std::vector<std::array<int, 4>> &faces, bool smooth = false)
{
  // The middle count is the edges: none are made, as these tests work from vertices and faces
  // alone.
  DerivedMesh *dm = CDDM_new(int(cos.size()), 0, int(faces.size()));
  MVert *mv = CDDM_vert_array(dm);
  for (size_t i = 0; i < cos.size(); i++) {
    for (int c = 0; c < 3; c++) {
      mv[i].co[c] = cos[i][size_t(c)];
    }
    // Largest value of a short, so the normal is +z at full length; the smooth test reads it back
    // as 1.0.
    mv[i].no[2] = 32767;
  }
  MFace *mf = CDDM_face_array(dm);
  for (size_t i = 0; i < faces.size(); i++) {
    mf[i].v1 = faces[i][0];
    mf[i].v2 = faces[i][1];
    mf[i].v3 = faces[i][2];
    mf[i].v4 = faces[i][3];
    mf[i].flag = smooth ? ME_FACE_SMOOTH : 0;
  }
  return dm;
}

struct Buckets {
  RAS_MaterialBucket *slots[2] = {nullptr, nullptr};
  static RAS_MaterialBucket *For(void *user, int matnr)
  {
    // The converter hands back the user pointer it was given. A material number outside 0 and 1,
    // or a slot left null, answers null, and a face with that answer becomes no polygon.
    Buckets *self = static_cast<Buckets *>(user);
    return (matnr >= 0 && matnr < 2) ? self->slots[matnr] : nullptr;
  }
};

} // namespace

/* Two triangles sharing an edge: smooth faces share the edge's vertices, flat ones of
 * different normals would not. */
TEST(MeshFromDerivedMesh, FacesBecomePolygonsWithSharedCorners)
{
  MeshFixture f;
  Buckets buckets;
  buckets.slots[0] = &f.bucket;
  DerivedMesh *dm =
      make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 0}, {0, 2, 3, 0}}, true);
  EXPECT_EQ(RAS_MeshAddDerivedMesh(&f.mesh, dm, Buckets::For, &buckets), 2);
  dm->release(dm);
  ASSERT_EQ(f.mesh.NumPolygons(), 2);
  RAS_PrimitiveArray *array = f.mesh.GetPolygon(0)->GetArray();
  // Six corners name four source vertices; 0 and 2 lie on the shared edge and are stored once
  // each.
  EXPECT_EQ(array->m_vertex.size(), 4u);
  EXPECT_EQ(array->m_index.size(), 6u);
  EXPECT_TRUE(f.mesh.GetPolygon(1)->IsVisible());
  EXPECT_TRUE(f.mesh.GetPolygon(1)->IsCollider());
  // The second face is {0, 2, 3}, so its last corner comes from source vertex 3.
  EXPECT_EQ(f.mesh.GetPolygon(1)->GetVertex(2)->getOrigIndex(), 3);
  EXPECT_FLOAT_EQ(f.mesh.GetPolygon(1)->GetVertex(2)->getNormal()[2], 1.0f);
}

TEST(MeshFromDerivedMesh, TextureFaceModesAndColours)
{
  MeshFixture f;
  RAS_IPolyMaterial second_material;
  RAS_MaterialBucket second(&second_material);
  Buckets buckets;
  buckets.slots[0] = &f.bucket;
  buckets.slots[1] = &second;
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                            {{0, 1, 2, 3}, {0, 1, 2, 0}, {0, 2, 3, 0}});
  CDDM_face_array(dm)[1].mat_nr = 1;
  CDDM_face_array(dm)[2].mat_nr = 5; /* no bucket: skipped */
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 3));
  // Colours go by face corner, four to a face even for triangles, hence 3 * 4; corner c of face i
  // is at 4 * i + c.
  MCol *mcol = static_cast<MCol *>(
      CustomData_add_layer_of_type(&dm->faceData, CDMCol, CD_ZEROED, nullptr, 3 * 4));
  ASSERT_NE(tf, nullptr);
  ASSERT_NE(mcol, nullptr);
  tf[0].mode = TF_TWOSIDE | 1;
  tf[0].uv[2][0] = 0.75f;
  tf[1].mode = TF_INVISIBLE;
  /* Stored as (a, r, g, b) fields with red in the last byte. */
  mcol[2] = MCol{200, 10, 20, 30};

  EXPECT_EQ(RAS_MeshAddDerivedMesh(&f.mesh, dm, Buckets::For, &buckets), 2);
  dm->release(dm);
  ASSERT_EQ(f.mesh.NumPolygons(), 2);
  RAS_Polygon *quad = f.mesh.GetPolygon(0);
  EXPECT_EQ(quad->GetNumVertex(), 4);
  EXPECT_TRUE(quad->IsTwoSided());
  EXPECT_TRUE(quad->IsCollider());
  EXPECT_FLOAT_EQ(quad->GetVertex(2)->getUV1()[0], 0.75f);
  const unsigned char *rgba = quad->GetVertex(2)->getRGBA();
  // The fields come out reversed around alpha: b (30) first, then g (20), r (10), and a (200)
  // last.
  EXPECT_EQ(rgba[0], 30);
  EXPECT_EQ(rgba[1], 20);
  EXPECT_EQ(rgba[2], 10);
  EXPECT_EQ(rgba[3], 200);
  EXPECT_EQ(quad->GetVertex(0)->getFlag(), RAS_MeshVertex::FLAT);

  RAS_Polygon *hidden = f.mesh.GetPolygon(1);
  EXPECT_EQ(hidden->GetMaterial(), &second);
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_FALSE(hidden->IsCollider());
  // The hidden triangle still places its three vertices in the second bucket's array, but adds no
  // indices, so nothing of it is drawn.
  EXPECT_EQ(hidden->GetArray()->m_vertex.size(), 3u);
  EXPECT_TRUE(hidden->GetArray()->m_index.empty());
}

/* A damaged document: faces naming vertices past the end (or negative ones) are left out, the
 * rest kept, and one line says so. */
TEST(MeshFromDerivedMesh, FacesBeyondTheVerticesAreSkippedWithOneLine)
{
  MeshFixture f;
  f.mesh.SetName("MEBroken");
  Buckets buckets;
  buckets.slots[0] = &f.bucket;
  // With three vertices, 7 and -4 are plainly out of range. In the third face v4 is 3, which makes
  // it a quad whose last corner is one past the end. Just {0, 1, 2, 0} survives.
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                            {{0, 1, 7, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}, {-4, 1, 2, 0}});
  testing::internal::CaptureStderr();
  const int added = RAS_MeshAddDerivedMesh(&f.mesh, dm, Buckets::For, &buckets);
  const std::string err = testing::internal::GetCapturedStderr();
  dm->release(dm);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(f.mesh.NumPolygons(), 1);
  // Skipped faces must not reach AddVertex, which would grow the map to fit an index such as 7;
  // the size stays at the vertex count.
  EXPECT_EQ(f.mesh.SharedVertexMapSize(), 3);
  EXPECT_EQ(err,
            "RAS_MeshAddDerivedMesh: mesh \"MEBroken\": 3 of 4 faces name vertices beyond its 3 "
            "vertices and were skipped\n");
}
