/* The dome's face meshes: triangle counts per subdivision, where the four-face dome's rim and
 * top land, the five-face dome's cut and the panorama's seam. */
#include "DV_DomeMeshes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

// Copies the vector into an array that EXPECT_EQ can compare and print element by element.
std::array<double, 3> position(const MT_Vector3 &v)
{
  return {v[0], v[1], v[2]};
}

int triangles(const DomeFaceList *faces, int count)
{
  int total = 0;
  for (int k = 0; k < count; k++) {
    total += int(faces[k].size());
  }
  return total;
}

// Each level multiplies the count by 4, so two levels multiply it by 16: 6 becomes 96, 10 becomes
// 160 and 12 becomes 192.
TEST(DomeMeshes, EachSubdivisionMakesFourTrianglesOfOne)
{
  struct Row {
    const char *name;
    int resolution;
    int four, five, panorama;
  };
  const Row rows[] = {
      {"resolution 0", 0, 6, 10, 12},
      {"resolution 2", 2, 96, 160, 192},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DomeFaceList four[4], five[5], panorama[6];
    float radangle = 0.0f;
    DV_DomeMeshes::BuildFourFaceDome(0.5f, 180, row.resolution, four, radangle);
    EXPECT_EQ(triangles(four, 4), row.four);
    DV_DomeMeshes::BuildFiveFaceDome(0.5f, 250, row.resolution, five, radangle);
    EXPECT_EQ(triangles(five, 5), row.five);
    DV_DomeMeshes::BuildPanorama(0.5f, row.resolution, panorama);
    EXPECT_EQ(triangles(panorama, 6), row.panorama);
  }
}

// The corners (0, 0), (2, 0) and (0, 2) have the midpoints m01 = (1, 0), m12 = (1, 1) and m20 =
// (0, 1). The first triangle is replaced in place and three more are appended.
TEST(DomeMeshes, SubdivisionKeepsTheFirstCornerAndAppendsTheRest)
{
  DomeFaceList faces(1);
  faces[0].verts[0].setValue(0, 0, 0);
  faces[0].verts[1].setValue(2, 0, 0);
  faces[0].verts[2].setValue(0, 2, 0);
  for (int i = 0; i < 3; i++) {
    // Texture coordinates copy x and y, so they must be halved along with the positions: u at m12
    // is 1.
    faces[0].u[i] = faces[0].verts[i][0];
    faces[0].v[i] = faces[0].verts[i][1];
  }
  DV_DomeMeshes::Subdivide(faces);
  ASSERT_EQ(faces.size(), 4u);
  EXPECT_EQ(position(faces[0].verts[1]), position(MT_Vector3(1, 0, 0))) << "(P0, m01, m20)";
  EXPECT_EQ(position(faces[0].verts[2]), position(MT_Vector3(0, 1, 0)));
  EXPECT_EQ(position(faces[1].verts[1]), position(MT_Vector3(2, 0, 0))) << "(m01, P1, m12)";
  EXPECT_EQ(position(faces[2].verts[1]), position(MT_Vector3(0, 2, 0))) << "(m12, P2, m20)";
  EXPECT_EQ(position(faces[3].verts[1]), position(MT_Vector3(1, 1, 0))) << "(m01, m12, m20)";
  EXPECT_DOUBLE_EQ(faces[3].u[1], 1.0);
}

// A flattened vertex lies at its angle off the y axis divided by half the dome angle, so at 180
// degrees a vertex 90 degrees off the axis has length 1.
TEST(DomeMeshes, TheFourFaceDomeOf180PutsItsEquatorOnTheRim)
{
  DomeFaceList faces[4];
  float radangle = 0.0f;
  DV_DomeMeshes::BuildFourFaceDome(0.5f, 180, 0, faces, radangle);
  /* The up face: (-H, 0, 0.5), (0, H, 0.5), (H, 0, 0.5). */
  const DomeFace &up = faces[0][0];
  EXPECT_NEAR(up.verts[0].length(), 1.0, 1e-6) << "y = 0 lies 90 degrees off the axis";
  EXPECT_NEAR(up.verts[2].length(), 1.0, 1e-6);
  EXPECT_NEAR(up.verts[1][0], 0.0, 1e-6) << "straight above the centre";
  // With H = 0.7071 the angle is atan2(0.5, 0.7071) = 35.26 degrees, and 35.26 / 90 gives 0.392.
  EXPECT_NEAR(up.verts[1][2], std::atan2(0.5, std::sqrt(0.5)) / (M_PI / 2.0), 1e-6);
  EXPECT_NEAR(up.verts[1][2], 0.392, 0.001);

  DV_DomeMeshes::BuildFourFaceDome(0.5f, 120, 0, faces, radangle);
  EXPECT_DOUBLE_EQ(faces[0][0].verts[0][1], -3.0) << "beyond 60 degrees: on the rim at y = -3";
  EXPECT_NEAR(faces[0][0].verts[1][1], 0.0, 1e-9) << "35 degrees off the axis stays inside";
}

TEST(DomeMeshes, TheFiveFaceDomeOf270CutsAtMinusSquareRootOfTwo)
{
  DomeFaceList faces[5];
  float radangle = 0.0f;
  // The faces are taken before any flattening, so their corners are still directions in space.
  DV_DomeMeshes::InitialFiveFaces(0.5f, 270, faces, radangle);
  const DomeFace &up = faces[0][0];
  EXPECT_NEAR(up.verts[1][1], -1.41421, 1e-4);
  const MT_Vector3 corner = up.verts[1] / up.verts[1].length();
  // The y component is negative, so atan2 gives an angle above 90 degrees. At 135 degrees the
  // sideways distance equals the depth below the centre, 1.41421.
  const double theta = std::atan2(std::sqrt(corner[0] * corner[0] + corner[2] * corner[2]),
                                  corner[1]);
  EXPECT_NEAR(theta * 180.0 / M_PI, 135.0, 1e-3) << "half the dome angle";
}

// The point exactly behind lies on both edges of the panorama, at x = -1 and x = 1. As its
// neighbour is in the right half it has to take 1, or the triangle would stretch across the whole
// picture.
TEST(DomeMeshes, APanoramaTriangleOnTheBackSeamStaysInTheRightHalf)
{
  DomeFaceList faces(1);
  faces[0].verts[0].setValue(-1, 0, 0);    /* exactly behind: h = -pi */
  faces[0].verts[1].setValue(-1, -1, 0);   /* right and behind: 0 < x < 1 */
  faces[0].verts[2].setValue(-1, 0, 1);
  DV_DomeMeshes::FlattenPanorama(faces);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_GT(faces[0].verts[i][0], 0.0);
  }
  EXPECT_DOUBLE_EQ(faces[0].verts[0][0], 1.0);
}

} // namespace
