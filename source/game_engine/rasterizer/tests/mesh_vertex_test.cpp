/*
 * Checks what a vertex stores, when two vertices count as close, and how polygons number their
 * corners. The vertex tests start from plain_vertex(), change one aspect through a setter and read
 * the result back, so a failing row points at a single attribute. The polygon tests first cover
 * flags and offsets on a bare polygon, then let the fixture build a mesh whose polygons spread
 * over two vertex arrays.
 */
#include "RAS_MeshObject.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"
#include "RAS_PrimitiveArray.h"
#include "mesh_fixture.h"

#include <gtest/gtest.h>

static RAS_MeshVertex plain_vertex()
{
  // The arguments are position, two UV pairs, tangent, packed colour, normal, the flat switch and
  // the source index 7. The closeness table relies on these exact values, so changing one here can
  // turn an expected difference into a match.
  return RAS_MeshVertex(MT_Point3(1, 2, 3), MT_Vector2{0.25, 0.5}, MT_Vector2{0.75, 1.0},
                        MT_Vector4(1, 0, 0, 1), 0x80402010u, MT_Vector3(0, 0, 1), true, 7);
}

TEST(MeshVertex, ConstructionDefaults)
{
  const RAS_MeshVertex v = plain_vertex();
  EXPECT_EQ(v.getFlag(), RAS_MeshVertex::FLAT);
  EXPECT_EQ(v.getSoftBodyIndex(), -1);
  EXPECT_EQ(v.getUnit(), 2u);
  EXPECT_EQ(v.getOrigIndex(), 7);
  EXPECT_EQ(v.getPackedRGBA(), 0x80402010u);
  EXPECT_FLOAT_EQ(v.getUV2()[0], 0.75f);
}

TEST(MeshVertex, ColourChannelsTruncate)
{
  struct Row {
    const char *name;
    double value;
    unsigned char stored;
  };
  // Each channel is the value times 255 with the fraction dropped: 0.999 gives 254.745 and stores
  // 254. Nothing clamps the top: 2.0 gives 510, which is 0x1FE, and its low byte is 254.
  const Row rows[] = {
      {"one is 255", 1.0, 255},
      {"0.999 truncates to 254", 0.999, 254},
      {"zero", 0.0, 0},
      {"half truncates to 127", 0.5, 127},
      {"above one wraps to the low byte", 2.0, 254},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RAS_MeshVertex v = plain_vertex();
    // Green and blue stay at 0 and 1, so an overflow from red into its neighbour would show up as
    // a wrong green.
    v.SetRGBA(MT_Vector4(row.value, 0.0, 1.0, row.value));
    EXPECT_EQ(v.getRGBA()[0], row.stored);
    EXPECT_EQ(v.getRGBA()[1], 0);
    EXPECT_EQ(v.getRGBA()[2], 255);
    EXPECT_EQ(v.getRGBA()[3], row.stored);
  }
}

TEST(MeshVertex, UnitIsCappedAtEight)
{
  RAS_MeshVertex v = plain_vertex();
  v.SetUnit(9);
  EXPECT_EQ(v.getUnit(), 8u);
  // A smaller value after the cap shows that the limit applies per call and does not stick.
  v.SetUnit(3);
  EXPECT_EQ(v.getUnit(), 3u);
}

TEST(MeshVertex, ClosenessComparesShadingNotPlacement)
{
  struct Row {
    const char *name;
    void (*change)(RAS_MeshVertex &);
    bool close;
  };
  // Colours must match to the bit, while normals have a tolerance: 0.001 in one component
  // separates two vertices and 1e-6 does not. UVs only 0.0001 apart already separate. The
  // tangent's fourth component may even change sign.
  const Row rows[] = {
      {"position", [](RAS_MeshVertex &v) { v.SetXYZ(MT_Point3(9, 9, 9)); }, true},
      {"flags and unit",
       [](RAS_MeshVertex &v) {
         v.SetFlag(0);
         v.SetUnit(5);
       },
       true},
      {"colour one bit apart", [](RAS_MeshVertex &v) { v.SetRGBA(0x80402011u); }, false},
      {"normal", [](RAS_MeshVertex &v) { v.SetNormal(MT_Vector3(0, 0.001, 1)); }, false},
      {"normal within tolerance", [](RAS_MeshVertex &v) { v.SetNormal(MT_Vector3(0, 1e-6, 1)); },
       true},
      {"tangent", [](RAS_MeshVertex &v) { v.SetTangent(MT_Vector4(1, 0.01, 0, 1)); }, false},
      {"tangent fourth component", [](RAS_MeshVertex &v) { v.SetTangent(MT_Vector4(1, 0, 0, -1)); },
       true},
      {"uv1",
       [](RAS_MeshVertex &v) {
         v.SetUV(MT_Vector2{0.25, 0.5001});
       },
       false},
      {"uv2",
       [](RAS_MeshVertex &v) {
         v.SetUV2(MT_Vector2{0.7501, 1.0});
       },
       false},
  };
  const RAS_MeshVertex base = plain_vertex();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy per row keeps one row's change from leaking into the next.
    RAS_MeshVertex other = plain_vertex();
    row.change(other);
    EXPECT_EQ(base.IsCloseTo(other), row.close);
  }
  /* The source index only differs through construction. */
  const RAS_MeshVertex moved(MT_Point3(5, 5, 5), MT_Vector2{0.25, 0.5}, MT_Vector2{0.75, 1.0},
                             MT_Vector4(1, 0, 0, 1), 0x80402010u, MT_Vector3(0, 0, 1), true, 99);
  // Position and source index (99 against 7) both differ here, and the vertices still count as
  // close.
  EXPECT_TRUE(base.IsCloseTo(moved));
}

TEST(Polygon, FlagsAndUnusedCorner)
{
  RAS_PrimitiveArray array;
  RAS_Polygon poly(nullptr, &array, 3);
  EXPECT_EQ(poly.GetNumVertex(), 3);
  // A triangle has no fourth corner, yet its slot can be read and holds 0.
  EXPECT_EQ(poly.GetVertexOffset(3), 0);
  poly.SetVisible(true);
  poly.SetCollider(true);
  poly.SetTwoSided(true);
  // Clearing one flag after setting all three shows that the others survive.
  poly.SetCollider(false);
  EXPECT_TRUE(poly.IsVisible());
  EXPECT_FALSE(poly.IsCollider());
  EXPECT_TRUE(poly.IsTwoSided());
  poly.SetVertexOffset(1, 0x12345);
  // Offsets keep 16 bits, so 0x12345 loses its top digit without an error.
  EXPECT_EQ(poly.GetVertexOffset(1), 0x2345);
}

/* The proxy's vertex numbers: raw offsets in the first polygon's array, offsets after its
 * vertices in any other array. */
TEST(Polygon, MeshVertexIndexCountsFromTheFirstArray)
{
  MeshFixture f;
  RAS_Polygon *tri = f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
  RAS_Polygon *quad = f.Polygon(
      {MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(1, 1, 1), MT_Point3(0, 1, 1)}, 10);
  // Created after the quad, but it joins the first triangle's array and takes offsets 3 to 5
  // there.
  RAS_Polygon *tri2 = f.Polygon({MT_Point3(0, 0, 2), MT_Point3(1, 0, 2), MT_Point3(0, 1, 2)}, 20);
  // The numbers below mean something only if the quad has an array of its own, so the test stops
  // here otherwise.
  ASSERT_NE(tri->GetArray(), quad->GetArray());
  EXPECT_EQ(tri2->GetArray(), tri->GetArray());
  EXPECT_EQ(tri->GetMeshVertexIndex(&f.mesh, 2), 2);
  EXPECT_EQ(tri2->GetMeshVertexIndex(&f.mesh, 0), 3);
  EXPECT_EQ(quad->GetVertexOffset(3), 3);
  // The first array holds two triangles, 6 vertices, so the quad's corner 3 becomes 9 although its
  // raw offset is 3.
  EXPECT_EQ(quad->GetMeshVertexIndex(&f.mesh, 3), 6 + 3);
  EXPECT_FLOAT_EQ(quad->GetVertex(2)->getXYZ()[1], 1.0f);
}
