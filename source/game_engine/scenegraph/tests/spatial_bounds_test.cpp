/* Bounds of a node: the box under transforms and the point test culling uses. */
#include "SG_Node.h"

#include <gtest/gtest.h>

namespace
{

TEST(SpatialBounds, ContainsPointUsesTheLargestWorldScaling)
{
  SG_Node node(nullptr, nullptr, SG_CallbackSet());
  node.SetLocalBox(MT_Point3(-1, -1, -1), MT_Point3(1, 1, 1));
  node.SetRadius(1.0);
  // Written straight to the world transform, so no update is needed. The sphere radius becomes 3 x
  // 1 = 3, and the box spans -1 to 1 along x and -3 to 3 along y and z.
  node.SetWorldScaling(MT_Vector3(1, 3, 3));
  struct Row {
    const char *name;
    MT_Point3 point;
    bool inside;
  };
  // Squared distances against 9: 6.25 and 9 pass, 9.0601 fails. The last point passes with 2.25,
  // but its x of 1.5 lies beyond the box's 1.
  const Row rows[] = {
      {"inside the stretched box, beyond 1 x radius", MT_Point3(0, 2.5, 0), true},
      {"on the sphere of 3 x radius along z", MT_Point3(0, 0, 3), true},
      {"beyond 3 x radius", MT_Point3(0, 0, 3.01), false},
      {"within the sphere but outside the box along x", MT_Point3(1.5, 0, 0), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(node.ContainsPoint(row.point), row.inside);
  }
}

TEST(SpatialBounds, MirroredBoxStillEnclosesItsCorners)
{
  SG_Box box(MT_Point3(-1, -2, -3), MT_Point3(1, 2, 3));
  MT_Xform mirror;
  mirror.set_identity();
  mirror.scale(-1, -1, -1);
  mirror.origin() = MT_Point3(10, 0, 0);
  const SG_Box out = box.Transformed(mirror);
  MT_Point3 corners[8];
  box.Corners(mirror, corners);
  for (const MT_Point3 &corner : corners) {
    EXPECT_TRUE(out.Contains(corner));
  }
  // x maps to 10 - x, so -1 to 1 becomes 9 to 11; z only changes sign, so its upper bound stays 3.
  EXPECT_EQ(out.Lower()[0], 9.0);
  EXPECT_EQ(out.Upper()[2], 3.0);
}

} // namespace
