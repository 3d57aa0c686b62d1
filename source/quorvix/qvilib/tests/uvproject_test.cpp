/*
 * Checks how points in space become UV coordinates through a camera or a 3D view. The camera tests
 * turn a CameraFixture into a UvCameraInfo for an output size, project points with that info and
 * then free it, while the view tests pass matrices and a size straight to the projection call. The
 * tabled cases build a fresh fixture or fresh matrices per row, so no row depends on an earlier
 * one. For an unshifted camera (0.5, 0.5) is the point on the view axis.
 */
#include "QVI_uvproject.h"

#include "camera_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

/* A camera object at the origin looking down -Z, with a 35 mm perspective lens. */
struct CameraFixture {
  Camera cam;
  Object ob;

  CameraFixture()
  {
    // Zeroing first leaves shifts, flags and the off-diagonal matrix cells at 0, so only the
    // values set below shape a result.
    std::memset(&cam, 0, sizeof(cam));
    std::memset(&ob, 0, sizeof(ob));
    cam.type = CAM_PERSP;
    cam.lens = 35.0f;
    cam.ortho_scale = 6.0f;
    ob.type = OB_CAMERA;
    // The object points at the cam of this same fixture, so a copied fixture would still refer to
    // its source's camera. Build it in place and pass it by reference.
    ob.data = &cam;
    for (int i = 0; i < 4; i++) {
      ob.obmat[i][i] = 1.0f;
    }
  }
};

void identity(float m[4][4])
{
  // The parameter m is really a pointer, so sizeof(m) would clear only a pointer's worth of bytes;
  // the array type has to be spelled out.
  std::memset(m, 0, sizeof(float[4][4]));
  for (int i = 0; i < 4; i++) {
    m[i][i] = 1.0f;
  }
}

} // namespace

TEST(UvProjectCameraInfo, AspectAndParameters)
{
  struct Row {
    const char *name;
    float width, height;
    // The shorter side gets longer / shorter and the other side 1: 100 x 400 gives xasp = 400 /
    // 100 = 4 and yasp = 1.
    float xasp, yasp;
  };
  const Row rows[] = {
      {"square", 100, 100, 1, 1},
      {"wide", 200, 100, 1, 2},
      {"tall", 100, 400, 4, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CameraFixture f;
    UvCameraInfo *uci = QVI_uvproject_camera_info(&f.ob, nullptr, row.width, row.height);
    // ASSERT leaves the test on null, because the lines below dereference uci.
    ASSERT_NE(uci, nullptr);
    EXPECT_FLOAT_EQ(uci->xasp, row.xasp);
    EXPECT_FLOAT_EQ(uci->yasp, row.yasp);
    /* Half the field of view of a 35 mm lens on 32 mm film: atan(16 / 35). */
    EXPECT_NEAR(uci->camangle, std::atan(16.0f / 35.0f), 1e-6f);
    // camsize is the tangent of camangle, about 0.457 here.
    EXPECT_NEAR(uci->camsize, 16.0f / 35.0f, 1e-6f);
    EXPECT_EQ(uci->do_persp, 1);
    EXPECT_EQ(uci->do_pano, 0);
    EXPECT_EQ(uci->do_rotmat, 0);
    QVI_uvproject_camera_info_free(uci);
  }
}

TEST(UvProjectCameraInfo, RefusesWhatItCannotProject)
{
  struct Row {
    const char *name;
    // Damages one thing in a valid fixture, so a null result can be put down to that alone. The
    // rows about output size leave the fixture as it is.
    void (*spoil)(CameraFixture &f);
    float width, height;
  };
  // Clearing obmat[2][2] leaves a row of zeros, so the matrix has no inverse. The OB_MESH row
  // keeps real camera data behind ob.data, so only the object type can cause the refusal.
  const Row rows[] = {
      {"singular world matrix", [](CameraFixture &f) { f.ob.obmat[2][2] = 0.0f; }, 100, 100},
      {"not a camera object", [](CameraFixture &f) { f.ob.type = OB_MESH; }, 100, 100},
      {"no camera data", [](CameraFixture &f) { f.ob.data = nullptr; }, 100, 100},
      {"zero height", [](CameraFixture &) {}, 100, 0},
      {"negative width", [](CameraFixture &) {}, -5, 100},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CameraFixture f;
    row.spoil(f);
    EXPECT_EQ(QVI_uvproject_camera_info(&f.ob, nullptr, row.width, row.height), nullptr);
  }
  EXPECT_EQ(QVI_uvproject_camera_info(nullptr, nullptr, 100, 100), nullptr);
  // A refused camera yields null, so the free has to accept null as well.
  QVI_uvproject_camera_info_free(nullptr);
}

TEST(UvProjectFromCamera, Cases)
{
  struct Row {
    const char *name;
    short type, flag;
    float shiftx, shifty;
    float cam_loc[3];       /* translation of the camera object */
    // The matrix takes (1, 0, 0) to (0, 0, -5), which is on the view axis and gives (0.5, 0.5).
    // Without it the point would lie in the camera plane.
    bool rotmat_moves_back; /* extra rotation matrix translating by (-1, 0, -5) */
    float co[3];
    float width, height;
    // The wide row has y = camsize at depth 1 and yasp = 2, so v = 0.5 + 2 * 0.5 = 1.5. Lens shift
    // is subtracted: shifty = -0.2 moves the axis point from v = 0.5 to 0.7.
    float u, v;
  };
  const float cs = 16.0f / 35.0f; /* tan of the half field of view */
  /* Hand-worked: the frame edge of a perspective camera lies at x = camsize * depth; an
   * orthographic camera's at x = ortho_scale / 2. Both map to 1 (0 on the other side). */
  const Row rows[] = {
      {"on the view axis", CAM_PERSP, 0, 0, 0, {0, 0, 0}, false, {0, 0, -5}, 100, 100, 0.5f, 0.5f},
      {"on the axis of a moved camera",
       CAM_PERSP,
       0,
       0,
       0,
       {1, 2, 3},
       false,
       {1, 2, -2},
       100,
       100,
       0.5f,
       0.5f},
      {"shifted lens",
       CAM_PERSP,
       0,
       0.1f,
       -0.2f,
       {0, 0, 0},
       false,
       {0, 0, -5},
       100,
       100,
       0.4f,
       0.7f},
      {"right frame edge",
       CAM_PERSP,
       0,
       0,
       0,
       {0, 0, 0},
       false,
       {cs * 3, 0, -3},
       100,
       100,
       1.0f,
       0.5f},
      {"bottom frame edge",
       CAM_PERSP,
       0,
       0,
       0,
       {0, 0, 0},
       false,
       {0, -cs * 2, -2},
       100,
       100,
       0.5f,
       0.0f},
      {"wide output stretches v",
       CAM_PERSP,
       0,
       0,
       0,
       {0, 0, 0},
       false,
       {0, cs, -1},
       200,
       100,
       0.5f,
       1.5f},
      {"in the camera plane",
       CAM_PERSP,
       0,
       0,
       0,
       {0, 0, 0},
       false,
       {1e-5f, 0, 0},
       100,
       100,
       0.5f - 1.0f / (2.0f * cs),
       0.5f},
      {"extra rotation first",
       CAM_PERSP,
       0,
       0,
       0,
       {0, 0, 0},
       true,
       {1, 0, 0},
       100,
       100,
       0.5f,
       0.5f},
      {"orthographic edge",
       CAM_ORTHO,
       0,
       0,
       0,
       {0, 0, 0},
       false,
       {3, -3, -10},
       100,
       100,
       1.0f,
       0.0f},
      {"panorama on the axis",
       CAM_PERSP,
       CAM_PANORAMA,
       0,
       0,
       {0, 0, 0},
       false,
       {0, 0, -5},
       100,
       100,
       0.5f,
       0.5f},
      /* A quarter turn to the side: atan2(5, 0) / 2 pi = 1/4 of a turn, over the half angle. */
      {"panorama to the side",
       CAM_PERSP,
       CAM_PANORAMA,
       0,
       0,
       {0, 0, 0},
       false,
       {5, 0, 0},
       100,
       100,
       0.5f + 0.25f * 3.1415927f / std::atan(cs),
       0.5f},
      {"orthographic panorama",
       CAM_ORTHO,
       CAM_PANORAMA,
       0,
       0,
       {0, 0, 0},
       false,
       {-5, 3, 0},
       100,
       100,
       0.25f,
       1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CameraFixture f;
    f.cam.type = row.type;
    // With CAM_PANORAMA u follows the angle around the camera. The orthographic panorama spreads a
    // full turn over one unit of u: x = -5 at depth 0 is minus a quarter turn, so u = 0.5 - 0.25,
    // while v stays 0.5 + 3 / 6 = 1.
    f.cam.flag = row.flag;
    f.cam.shiftx = row.shiftx;
    f.cam.shifty = row.shifty;
    // Row 3 of the matrix holds the translation. A camera at (1, 2, 3) has the point (1, 2, -2) on
    // its axis at depth 5.
    f.ob.obmat[3][0] = row.cam_loc[0];
    f.ob.obmat[3][1] = row.cam_loc[1];
    f.ob.obmat[3][2] = row.cam_loc[2];
    float rotmat[4][4];
    identity(rotmat);
    rotmat[3][0] = -1.0f;
    rotmat[3][2] = -5.0f;
    UvCameraInfo *uci = QVI_uvproject_camera_info(&f.ob, row.rotmat_moves_back ? rotmat : nullptr,
                                                  row.width, row.height);
    ASSERT_NE(uci, nullptr);
    // No row expects -9, so a coordinate that is never written fails the comparison.
    float uv[2] = {-9, -9};
    QVI_uvproject_from_camera(uv, row.co, uci);
    EXPECT_NEAR(uv[0], row.u, 1e-4f);
    EXPECT_NEAR(uv[1], row.v, 1e-4f);
    QVI_uvproject_camera_info_free(uci);
  }
}

TEST(UvProjectFromCamera, PointInCameraPlaneUsesTinyDepth)
{
  CameraFixture f;
  UvCameraInfo *uci = QVI_uvproject_camera_info(&f.ob, nullptr, 100, 100);
  ASSERT_NE(uci, nullptr);
  const float co[3] = {1, 0, 0};
  float uv[2];
  QVI_uvproject_from_camera(uv, co, uci);
  EXPECT_TRUE(std::isfinite(uv[0]));
  // A depth of 0 is replaced by 0.00001, which gives about 0.5 - 109375. Floats of that size are
  // coarse, hence the tolerance of 1.
  EXPECT_NEAR(uv[0], 0.5f - 1.0f / (2.0f * uci->camsize * 0.00001f), 1.0f);
  EXPECT_FLOAT_EQ(uv[1], 0.5f);
  QVI_uvproject_camera_info_free(uci);
}

TEST(UvProjectFromView, Cases)
{
  struct Row {
    const char *name;
    float co[3];
    // The rest of the identity's last column is 0, so w equals this value for every row's point.
    float w3; /* persmat[3][3]; 0 gives a zero w for points at the origin */
    float width, height;
    // Both axes are scaled by the longer side: in the 200 x 100 view y = 1 gives v = 0.5 + 0.5 *
    // 100 / 200 = 0.75. With w = 2 the point (2, 1) first becomes (1, 0.5).
    float u, v;
  };
  const Row rows[] = {
      {"centre of a square view", {0, 0, 0}, 1, 100, 100, 0.5f, 0.5f},
      {"corner of a square view", {1, 1, 0}, 1, 100, 100, 1.0f, 1.0f},
      {"wide view squares on its width", {1, 1, 0}, 1, 200, 100, 1.0f, 0.75f},
      {"tall view squares on its height", {-1, -1, 0}, 1, 100, 200, 0.25f, 0.0f},
      {"perspective divide", {2, 1, 0}, 2, 100, 100, 1.0f, 0.75f},
      {"zero w skips the divide", {0.5f, 0, 0}, 0, 100, 100, 0.75f, 0.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float persmat[4][4], rotmat[4][4];
    identity(persmat);
    identity(rotmat);
    persmat[3][3] = row.w3;
    float uv[2] = {-9, -9};
    QVI_uvproject_from_view(uv, row.co, persmat, rotmat, row.width, row.height);
    EXPECT_NEAR(uv[0], row.u, 1e-6f);
    EXPECT_NEAR(uv[1], row.v, 1e-6f);
  }
}

TEST(UvProjectFromView, RotationAppliesBeforeProjection)
{
  float persmat[4][4], rotmat[4][4];
  identity(persmat);
  identity(rotmat);
  /* Turn a quarter about Z: the X axis maps to Y. */
  rotmat[0][0] = 0, rotmat[0][1] = 1, rotmat[1][0] = -1, rotmat[1][1] = 0;
  // Points multiply as row vectors, so this one picks out row 0 of rotmat and becomes (0, 1, 0).
  // Unrotated it would give (1, 0.5) instead of (0.5, 1).
  const float co[3] = {1, 0, 0};
  float uv[2];
  QVI_uvproject_from_view(uv, co, persmat, rotmat, 100, 100);
  EXPECT_NEAR(uv[0], 0.5f, 1e-6f);
  EXPECT_NEAR(uv[1], 1.0f, 1e-6f);
}

TEST(UvProjectFromViewOrtho, DropsDepth)
{
  float rotmat[4][4];
  identity(rotmat);
  rotmat[3][0] = 10.0f; /* translation applies */
  const float co[3] = {1, 2, 3};
  float uv[2];
  EXPECT_EQ(QVI_uvproject_from_view_ortho(uv, co, rotmat), uv);
  // The result is (-x, z) after the matrix: -(1 + 10) = -11 and 3. The y value 2 is the depth that
  // drops out.
  EXPECT_FLOAT_EQ(uv[0], -11.0f);
  EXPECT_FLOAT_EQ(uv[1], 3.0f);
}
