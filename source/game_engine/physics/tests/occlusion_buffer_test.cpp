/* The occlusion depth buffer under a fixed view: its size for a viewport, occluders drawn into
 * it, and which boxes it lets through. */
#include "OcclusionDepthBuffer.h"

#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"

#include <gtest/gtest.h>

#include <string>

#ifdef QV_WITH_SANITIZER
/* The refused depth array is refused as the system allocator refuses one beyond the memory,
 * instead of ending the program. */
extern "C" const char *__asan_default_options()
{
  return "allocator_may_return_null=1:max_allocation_size_mb=4096";
}
#endif

namespace
{

const int viewport[4] = {0, 0, 800, 600};
const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
/* Looking down -z, near 1, far 100, a 90 degree view both ways; column-major. */
const double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0 / 99.0, -1,
                               0, 0, -200.0 / 99.0, 0};

/* A 4 x 4 quad at the origin in the xy plane, counter-clockwise seen from +z. */
struct QuadMesh {
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket{&material};
  RAS_MeshObject mesh{nullptr};
  RAS_MeshObject *meshes[1] = {&mesh};

  explicit QuadMesh(bool two_sided)
  {
    RAS_Polygon *poly = mesh.AddPolygon(&bucket, 4);
    poly->SetTwoSided(two_sided);
    const MT_Point3 corners[4] = {MT_Point3(-2, -2, 0), MT_Point3(2, -2, 0), MT_Point3(2, 2, 0),
                                  MT_Point3(-2, 2, 0)};
    for (int c = 0; c < 4; c++) {
      mesh.AddVertex(poly, c, corners[c], MT_Vector2{0, 0}, MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0),
                     0xFFFFFFFFu, MT_Vector3(0, 0, 1), false, c);
    }
  }
};

/* The quad 5 in front of the eye, facing it, or turned half round about y (its back). */
void placement(double matrix[16], bool turned)
{
  for (int i = 0; i < 16; i++) {
    matrix[i] = identity[i];
  }
  if (turned) {
    matrix[0] = -1;
    matrix[10] = -1;
  }
  matrix[14] = -5;
}

} // namespace

TEST(OcclusionBuffer, SizeFollowsTheViewportsLongerSide)
{
  struct Row {
    const char *name;
    int width, height, resolution;
    int size_x, size_y;
  };
  const Row rows[] = {
      {"800 x 600 at 128", 800, 600, 128, 128, 96},
      {"600 x 800 at 128", 600, 800, 128, 96, 128},
      {"odd resolution rounds to even", 640, 640, 101, 102, 102},
  };
  OcclusionDepthBuffer buffer;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int vp[4] = {0, 0, row.width, row.height};
    buffer.Setup(row.resolution, vp, identity, projection);
    EXPECT_EQ(buffer.SizeX(), row.size_x);
    EXPECT_EQ(buffer.SizeY(), row.size_y);
    EXPECT_EQ(buffer.ScaleX(), float(row.size_x / 2));
    EXPECT_EQ(buffer.ScaleY(), float(row.size_y / 2));
    EXPECT_EQ(buffer.OffsetX(), float(row.size_x / 2) + 0.5f);
    EXPECT_EQ(buffer.OffsetY(), float(row.size_y / 2) + 0.5f);
  }
}

TEST(OcclusionBuffer, OccludersHideWhatLiesBehindThem)
{
  struct Box {
    const char *name;
    float centre[3], extent[3];
    bool visible_without, visible_with;
  };
  const Box boxes[] = {
      {"behind the occluder", {0, 0, -20}, {1, 1, 1}, true, false},
      {"beside it, far away", {15, 0, -20}, {1, 1, 1}, true, true},
      {"in front of it", {0, 0, -3}, {0.5f, 0.5f, 0.5f}, true, true},
      {"with a corner behind the near plane", {0, 0, 3}, {1, 1, 1}, true, true},
  };
  struct Occluder {
    const char *name;
    bool two_sided, turned, draws;
  };
  const Occluder occluders[] = {
      {"one-sided, facing the eye", false, false, true},
      {"one-sided, seen from behind", false, true, false},
      {"two-sided, seen from behind", true, true, true},
  };
  OcclusionDepthBuffer buffer;
  for (const Occluder &o : occluders) {
    SCOPED_TRACE(o.name);
    buffer.Setup(128, viewport, identity, projection);
    for (const Box &b : boxes) {
      SCOPED_TRACE(b.name);
      EXPECT_EQ(buffer.IsBoxVisible(b.centre, b.extent), b.visible_without);
    }
    QuadMesh quad(o.two_sided);
    double matrix[16];
    placement(matrix, o.turned);
    buffer.DrawOccluder(matrix, false, quad.meshes, 1);
    EXPECT_EQ(buffer.HasOccluders(), o.draws);
    /* 1/w of the quad's plane at the middle of the view. */
    EXPECT_NEAR(buffer.DepthAt(64, 48), o.draws ? 0.2f : 0.0f, 1e-3f);
    for (const Box &b : boxes) {
      SCOPED_TRACE(b.name);
      EXPECT_EQ(buffer.IsBoxVisible(b.centre, b.extent), o.draws ? b.visible_with : true);
    }
  }
}

TEST(OcclusionBuffer, MirroredOccluderFacesTheOtherWay)
{
  OcclusionDepthBuffer buffer;
  buffer.Setup(128, viewport, identity, projection);
  QuadMesh quad(false);
  double matrix[16];
  placement(matrix, false);
  buffer.DrawOccluder(matrix, true, quad.meshes, 1);
  EXPECT_FALSE(buffer.HasOccluders());
}

TEST(OcclusionBuffer, DepthArrayThatCannotBeHadLeavesEveryBoxVisible)
{
  OcclusionDepthBuffer buffer;
  /* 1e9 x 7.5e8 floats: no machine has that. */
  buffer.Setup(1000000000, viewport, identity, projection);
  QuadMesh quad(false);
  double matrix[16];
  placement(matrix, false);
  testing::internal::CaptureStderr();
  buffer.DrawOccluder(matrix, false, quad.meshes, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no memory for a 1000000000 x 750000000 depth buffer"), std::string::npos) << err;
  EXPECT_FALSE(buffer.HasOccluders());
  const float behind[3] = {0, 0, -20}, extent[3] = {1, 1, 1};
  EXPECT_TRUE(buffer.IsBoxVisible(behind, extent));

  /* A size that fits works again. */
  buffer.Setup(128, viewport, identity, projection);
  buffer.DrawOccluder(matrix, false, quad.meshes, 1);
  EXPECT_TRUE(buffer.HasOccluders());
  EXPECT_FALSE(buffer.IsBoxVisible(behind, extent));
}
