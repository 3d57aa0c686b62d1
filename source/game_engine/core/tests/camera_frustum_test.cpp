/* The camera's frustum tests and script attributes, over a projection set as the renderer would
 * (near 1, far 100, 90 degrees wide) with the camera at the origin looking down -z. */
#include "engine_test_services.h"

#include "DV_Camera.h"
#include "ListValue.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Rows are listed first to last, for column vectors. At depth d the sides lie at -d and d in x and
// y. With n = 1 and f = 100, z = -1 gives clip z -1 and w 1, and z = -100 gives 100 and 100, so
// the two depths map to -1 and 1. n and f must differ.
MT_Mat4 perspective(double n, double f)
{
  return MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -2 * f * n / (f - n), 0, 0,
                 -1, 0);
}

const MT_Mat4 identity4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

struct CameraFrustum : testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    camera = new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData());
    // The object list has the added reference and the root list the one from new.
    scene->GetObjectList()->Append(camera->AddReference());
    scene->GetRootParentList()->Append(camera);
    camera->UpdateWorldNow(0.0);
    camera->SetProjectionMatrix(perspective(1.0, 100.0));
    camera->SetModelviewMatrix(identity4);
  }
  void TearDown() override { delete scene; }
  DV_Scene *scene = nullptr;
  DV_Camera *camera = nullptr;
};

// Bits 0, 1 and 2 of the index choose hi over lo in x, y and z: corner 5 is (hi x, lo y, hi z).
void box(MT_Point3 corners[8], const MT_Point3 &lo, const MT_Point3 &hi)
{
  for (int i = 0; i < 8; i++) {
    corners[i] = MT_Point3(i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]);
  }
}

TEST_F(CameraFrustum, BoxTests)
{
  struct Case {
    const char *name;
    MT_Point3 lo, hi;
    int expected;
  };
  // The two outside boxes lie within the side planes, so the near plane alone, or the far plane
  // alone, has to reject them. The enclosing box has all eight corners outside the frustum, yet no
  // single plane has all of them on its outer side, so it must read INTERSECT and not OUTSIDE.
  const Case cases[] = {
      {"behind the near plane", MT_Point3(-0.1, -0.1, -0.5), MT_Point3(0.1, 0.1, -0.2),
       DV_Camera::OUTSIDE},
      {"enclosing the frustum", MT_Point3(-1000, -1000, -1000), MT_Point3(1000, 1000, 1000),
       DV_Camera::INTERSECT},
      {"well inside", MT_Point3(-1, -1, -11), MT_Point3(1, 1, -9), DV_Camera::INSIDE},
      {"beyond the far plane", MT_Point3(-1, -1, -300), MT_Point3(1, 1, -200),
       DV_Camera::OUTSIDE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MT_Point3 corners[8];
    box(corners, c.lo, c.hi);
    EXPECT_EQ(camera->BoxInsideFrustum(corners), c.expected);
  }
  EXPECT_TRUE(camera->PointInsideFrustum(MT_Point3(0, 0, -50)));
  EXPECT_FALSE(camera->PointInsideFrustum(MT_Point3(0, 0, 50)));
}

TEST_F(CameraFrustum, SphereTests)
{
  struct Case {
    const char *name;
    MT_Point3 centre;
    double radius;
    int expected;
  };
  // The sphere around the frustum has its centre at z = -151.5 and a radius of about 150.5. The
  // first case is 1151.5 away and misses it. The last is only about 144.6 away, so the left plane
  // has to reject it: at z = -10 that plane is at x = -10, about 14.1 from the centre at x = -30.
  // The sphere at -99.5 reaches -100.5, past the far plane.
  const Case cases[] = {
      {"far outside the frustum sphere", MT_Point3(0, 0, 1000), 1, DV_Camera::OUTSIDE},
      {"inside", MT_Point3(0, 0, -50), 1, DV_Camera::INSIDE},
      {"touching the far plane", MT_Point3(0, 0, -99.5), 1, DV_Camera::INTERSECT},
      {"beside the left plane", MT_Point3(-30, 0, -10), 1, DV_Camera::OUTSIDE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(camera->SphereInsideFrustum(c.centre, c.radius), c.expected);
  }
  /* Symmetric: on the axis, equally far from the far and the near corners. */
  const MT_Point3 centre = camera->FrustumCentre();
  EXPECT_NEAR(centre[0], 0.0, 1e-9);
  EXPECT_NEAR(centre[1], 0.0, 1e-9);
  const double to_far = (MT_Point3(100, 100, -100) - centre).length();
  const double to_near = (MT_Point3(-1, -1, -1) - centre).length();
  EXPECT_NEAR(to_far, to_near, 1e-9);
  EXPECT_NEAR(camera->FrustumRadius(), to_far, 1e-9);
}

TEST_F(CameraFrustum, OrthographicSphereLiesBetweenOppositeCorners)
{
  /* x and y from -2 to 2, z from -1 to -9 in front of the camera. */
  camera->SetProjectionMatrix(MT_Mat4(0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -0.25, -1.25, 0, 0, 0, 1));
  // The box is centred at z = (-1 - 9) / 2 = -5, with half sizes 2, 2 and 4, which gives a radius
  // of about 4.9.
  const MT_Point3 centre = camera->FrustumCentre();
  EXPECT_NEAR(centre[0], 0.0, 1e-12);
  EXPECT_NEAR(centre[2], -5.0, 1e-12);
  EXPECT_NEAR(camera->FrustumRadius(), std::sqrt(4.0 + 4.0 + 16.0), 1e-12);
}

TEST_F(CameraFrustum, ScaledCameraHasASmallerSphere)
{
  const double radius = camera->FrustumRadius();
  camera->SetLocalScaling(MT_Vector3(1, 2, 1));
  camera->UpdateWorldNow(0.0);
  camera->SetModelviewMatrix(identity4);
  // The unscaled radius is about 150.5, so a scale of 2 along one axis leaves about 75.25.
  EXPECT_NEAR(camera->FrustumRadius(), radius / 2, 1e-9);
}

TEST_F(CameraFrustum, SingularProjectionKeepsTheLastSphere)
{
  // Read before the projection changes, while the sphere still comes from the regular one.
  const MT_Point3 centre = camera->FrustumCentre();
  const double radius = camera->FrustumRadius();
  /* Regular, but its first pivot is 0: elimination without row exchanges cannot invert it. */
  camera->SetProjectionMatrix(MT_Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1.0202, -2.0202, 0, 0, -1,
                                      0.1));
  // Compared exactly, because the old sphere must be kept and not worked out again.
  EXPECT_EQ(camera->FrustumCentre()[2], centre[2]);
  EXPECT_EQ(camera->FrustumRadius(), radius);
  // This sphere is 5151.5 from the kept centre, far more than the two radii together.
  EXPECT_NE(camera->SphereInsideFrustum(MT_Point3(0, 0, 5000), 1), DV_Camera::INTERSECT);
  // A division by the zero pivot would show up as an infinite or NaN plane coefficient.
  for (int p = 0; p < 6; p++) {
    for (int i = 0; i < 4; i++) {
      EXPECT_TRUE(std::isfinite(camera->ClipPlanes(true)[p][i]));
    }
  }
}

TEST_F(CameraFrustum, ScriptAttributes)
{
  PyObject *proxy = camera->SharedProxy();
  struct Case {
    const char *code;
    const char *result;
  };
  // The rows share one camera and run in order: 35.0 is the lens before any row sets it, and the
  // refused values must not stop the later rows. The "0" from sphereInsideFrustum is INSIDE, while
  // the "0" from pointInsideFrustum means that the point is not inside.
  const Case cases[] = {
      {"result = cam.lens", "35.0"},
      {"cam.lens = 0",
       "error: AttributeError: camera.lens = float: DV_Camera, expected a float greater then zero"},
      {"cam.near = -1",
       "error: AttributeError: camera.near = float: DV_Camera, expected a float greater then zero"},
      {"cam.far = 'x'",
       "error: AttributeError: camera.far = float: DV_Camera, expected a float greater then zero"},
      {"cam.lens = 50; result = cam.lens", "50.0"},
      {"result = (cam.INSIDE, cam.INTERSECT, cam.OUTSIDE)", "(0, 1, 2)"},
      {"result = cam.sphereInsideFrustum([0, 0, -50], 1)", "0"},
      {"result = cam.pointInsideFrustum([0, 0, 50])", "0"},
      {"result = cam.boxInsideFrustum([[0, 0, 0]])",
       "error: TypeError: camera.boxInsideFrustum(box): DV_Camera, expected eight (8) points, got 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(script_eval(c.code, proxy, "cam"), c.result);
  }
  EXPECT_FALSE(camera->GetProjectionSet()) << "a new lens asks for a new projection";
  Py_DECREF(proxy);
}

} // namespace
