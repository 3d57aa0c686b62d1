/*
 * Compares the results of QKE_object_camera_view_params and QKE_camera_dof_distance with values
 * worked out by hand for cameras, lamps and plain objects. SetUp ties one camera to one object;
 * view() sends that object and the shared render data through the call and gathers the outputs in
 * a ViewResult. A test therefore changes cam, lamp, ob or rd first and calls view() afterwards.
 * The call also writes mode bits back into rd, so a bit left by one view() is still there for the
 * next one in the same test.
 */
#include "QKE_object_transform.h"

#include "transform_fixture.h"

#include "camera_types.h"
#include "lamp_types.h"
#include "rect_types.h"

#include <cmath>

/* Render mode bits of the view. */
constexpr int MODE_ORTHO = 0x8;
constexpr int MODE_FIELDS = 0x40;
constexpr int MODE_PANORAMA = 0x400;
constexpr int MODE_ODDFIELD = 0x2000;

struct ViewResult {
  float winmat[4][4];
  rctf viewplane;
  // view() fills lens, clipsta and clipend before the call, which may keep or replace them; the
  // other members start at zero.
  float clipsta, clipend, lens, ycor, viewdx, viewdy;
};

struct CameraViewFixture : TransformFixture {
  Camera cam = {};
  Lamp lamp = {};
  RenderData rd = {};
  Object *ob = nullptr;

  void SetUp() override
  {
    TransformFixture::SetUp();
    cam.lens = 35.0f;
    cam.clipsta = 0.1f;
    cam.clipend = 100.0f;
    cam.ortho_scale = 6.0f;
    lamp.spotsize = 45.0f;
    lamp.clipsta = 0.5f;
    lamp.clipend = 40.0f;
    // Square pixels, so ycor is 1 until the field mode doubles it.
    rd.xasp = rd.yasp = 1.0f;
    ob = object(OB_CAMERA, "View");
    ob->data = &cam;
  }

  ViewResult view(int winx, int winy, int field_second = 0, float lens = 0.0f, float clipsta = 0.0f,
                  float clipend = 0.0f)
  {
    ViewResult r = {};
    r.lens = lens;
    r.clipsta = clipsta;
    r.clipend = clipend;
    QKE_object_camera_view_params(&rd, ob, winx, winy, field_second, r.winmat, &r.viewplane,
                                  &r.clipsta, &r.clipend, &r.lens, &r.ycor, &r.viewdx, &r.viewdy);
    return r;
  }
};

static void expect_viewplane(const rctf &plane, float xmin, float xmax, float ymin, float ymax)
{
  const float actual[4] = {plane.xmin, plane.xmax, plane.ymin, plane.ymax};
  const float expected[4] = {xmin, xmax, ymin, ymax};
  EXPECT_TRUE(vectors_near(actual, expected, 4, 1e-6f));
}

TEST_F(CameraViewFixture, PerspectiveCameraOnAWideWindow)
{
  // Set beforehand because the check below would pass with an untouched rd.mode of 0; this way the
  // call has to clear the bit.
  rd.mode = MODE_ORTHO; /* left from an earlier camera */
  const ViewResult r = view(1920, 1080);
  /* One pixel on the near plane: clipsta / (lens * winx / 32) = 0.1 / 2100. */
  const float pixel = 0.1f / 2100.0f;
  EXPECT_EQ(rd.mode & MODE_ORTHO, 0);
  EXPECT_FLOAT_EQ(r.lens, 35.0f);
  EXPECT_FLOAT_EQ(r.clipsta, 0.1f);
  EXPECT_FLOAT_EQ(r.clipend, 100.0f);
  EXPECT_FLOAT_EQ(r.ycor, 1.0f);
  expect_viewplane(r.viewplane, -960 * pixel, 960 * pixel, -540 * pixel, 540 * pixel);
  EXPECT_FLOAT_EQ(r.viewdx, pixel);
  EXPECT_FLOAT_EQ(r.viewdy, pixel);
  /* glFrustum: 2 near / width and 2 near / height. */
  EXPECT_NEAR(r.winmat[0][0], 2.1875f, 1e-4f);
  // The near plane is 0.1 * 1080 / 2100 = 108 / 2100 high, so 2 * 0.1 / height is about 3.889.
  EXPECT_NEAR(r.winmat[1][1], 0.2f * 2100.0f / 108.0f, 1e-4f);
  EXPECT_FLOAT_EQ(r.winmat[2][3], -1.0f);
}

TEST_F(CameraViewFixture, OrthographicCameraScalesByTheWiderSide)
{
  cam.type = CAM_ORTHO;
  // ortho_scale 6 covers the longer side: 100 pixels make 0.06 each, so the half extents are 50 *
  // 0.06 = 3 and 25 * 0.06 = 1.5.
  struct {
    const char *name;
    int winx, winy;
    float half_width, half_height;
  } cases[] = {
      {"landscape", 100, 50, 3.0f, 1.5f},
      {"portrait", 50, 100, 1.5f, 3.0f},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    const ViewResult r = view(row.winx, row.winy);
    EXPECT_TRUE(rd.mode & MODE_ORTHO);
    expect_viewplane(r.viewplane, -row.half_width, row.half_width, -row.half_height,
                     row.half_height);
    EXPECT_NEAR(r.winmat[0][0], 1.0f / row.half_width, 1e-5f);
    EXPECT_FLOAT_EQ(r.winmat[3][3], 1.0f);
  }
}

TEST_F(CameraViewFixture, ShiftMovesTheViewPlaneByTheLongerSide)
{
  cam.type = CAM_ORTHO;
  cam.shiftx = 0.25f;
  cam.shifty = -0.5f;
  // Both shifts count in the longer side: shifty -0.5 moves the plane 50 pixels although the
  // window is only 50 high, so y runs from -75 to -25 pixels.
  const ViewResult r = view(100, 50);
  /* Pixel 0.06; shift 0.25 * 100 and -0.5 * 100 pixels. */
  expect_viewplane(r.viewplane, (-50 + 25) * 0.06f, (50 + 25) * 0.06f, (-25 - 50) * 0.06f,
                   (25 - 50) * 0.06f);
}

TEST_F(CameraViewFixture, FieldsDoubleTheLineHeightAndTheSecondFieldMovesHalfALine)
{
  cam.type = CAM_ORTHO;
  // With ycor 2 the 50 lines cover 100 pixels, hence -50 instead of -25 at the bottom. Half of a
  // doubled line is one pixel, which takes the second field to -49, or to -51 with the odd field
  // bit.
  struct {
    const char *name;
    int mode, field_second;
    float ymin_pixels;
  } cases[] = {
      {"first field", MODE_FIELDS, 0, -50},
      {"second field moves up", MODE_FIELDS, 1, -49},
      {"odd field first: second field moves down", MODE_FIELDS | MODE_ODDFIELD, 1, -51},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    // Assigned rather than or-ed, which drops the bits left by the row before.
    rd.mode = row.mode;
    const ViewResult r = view(100, 50, row.field_second);
    EXPECT_FLOAT_EQ(r.ycor, 2.0f);
    EXPECT_NEAR(r.viewplane.ymin, row.ymin_pixels * 0.06f, 1e-5f);
    EXPECT_NEAR(r.viewplane.ymax - r.viewplane.ymin, 100 * 0.06f, 1e-5f);
    EXPECT_FLOAT_EQ(r.viewdy, 2.0f * r.viewdx);
  }
}

TEST_F(CameraViewFixture, PanoramaBitIsSetAndNeverCleared)
{
  cam.flag = CAM_PANORAMA;
  view(64, 64);
  EXPECT_TRUE(rd.mode & MODE_PANORAMA);
  // rd.mode is not reset in between: unlike the ortho bit, this one outlives the camera setting,
  // and a caller that wants it gone has to clear it.
  cam.flag = 0;
  view(64, 64);
  EXPECT_TRUE(rd.mode & MODE_PANORAMA);
}

struct LensCase {
  const char *name;
  short type;
  bool with_data;
  float spotsize;
  float lens_in, clipsta_in, clipend_in;
  float lens, clipsta, clipend;
};

TEST_F(CameraViewFixture, LensAndClippingOfLampsAndOtherObjects)
{
  /* 16 cos(22.5 deg) / sin(22.5 deg) = 16 / tan(22.5 deg). */
  const float lamp45 = 16.0f / std::tan(float(M_PI) / 8.0f);
  // A cone of 0 degrees would divide by tan(0), so 35 is expected there. Clip values are replaced
  // as a pair, while the lens is judged apart from them: 50 survives the row whose clipend is 0.
  const LensCase cases[] = {
      {"lamp cone of 45 degrees", OB_LAMP, true, 45, 0, 0, 0, lamp45, 0.5f, 40},
      {"closed lamp cone", OB_LAMP, true, 0, 0, 0, 0, 35, 0.5f, 40},
      {"other object: fallback lens and clipping", OB_EMPTY, false, 0, 0, 0, 0, 16, 0.1f, 1000},
      {"other object: caller's values kept", OB_EMPTY, false, 0, 50, 2, 20, 50, 2, 20},
      {"other object: one zero clip resets both", OB_EMPTY, false, 0, 50, 2, 0, 50, 0.1f, 1000},
      {"camera without data", OB_CAMERA, false, 0, 24, 1, 10, 24, 1, 10},
  };
  for (const LensCase &row : cases) {
    SCOPED_TRACE(row.name);
    lamp.spotsize = row.spotsize;
    // Type and data change together, since data is read according to type: rows with data point at
    // the lamp and must be OB_LAMP.
    ob->type = row.type;
    ob->data = row.with_data ? static_cast<void *>(&lamp) : nullptr;
    const ViewResult r = view(320, 240, 0, row.lens_in, row.clipsta_in, row.clipend_in);
    EXPECT_NEAR(r.lens, row.lens, 1e-3f);
    EXPECT_FLOAT_EQ(r.clipsta, row.clipsta);
    EXPECT_FLOAT_EQ(r.clipend, row.clipend);
    EXPECT_EQ(rd.mode & MODE_ORTHO, 0);
    EXPECT_TRUE(std::isfinite(r.viewplane.xmin));
  }
  EXPECT_NEAR(lamp45, 38.63f, 0.01f);
}

TEST_F(CameraViewFixture, FocusDistanceAlongTheViewAxis)
{
  Object *focus = object(OB_EMPTY, "Focus");
  cam.YF_dofdist = 7.5f;
  EXPECT_FLOAT_EQ(QKE_camera_dof_distance(ob), 7.5f);

  /* Scale of the camera does not count: only its axes' directions do. */
  cam.dof_ob = focus;
  // The axes now have length 2. From z = 10 to z = 3 is 7; an axis that was not normalized would
  // give 14.
  QVI_m4_scalar(ob->obmat, 2.0f);
  set_translation(ob->obmat, 0, 0, 10);
  set_translation(focus->obmat, 0, 0, 3);
  EXPECT_NEAR(QKE_camera_dof_distance(ob), 7.0f, 1e-5f);

  /* Turned a quarter about X, the camera looks along world Y; sideways offsets do not count. */
  const float turned[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
  // The copy also moves the camera back to the origin. Its Z axis is the third row, (0, -1, 0),
  // and it looks along the negative of it, so (3, 4, 0) lies 4 deep, not 5.
  QVI_m4_copy(ob->obmat, turned);
  set_translation(focus->obmat, 3, 4, 0);
  EXPECT_NEAR(QKE_camera_dof_distance(ob), 4.0f, 1e-5f);

  // data still points at cam, so the type alone must lead to 0.
  ob->type = OB_EMPTY;
  EXPECT_FLOAT_EQ(QKE_camera_dof_distance(ob), 0.0f);
  ob->type = OB_CAMERA;
  ob->data = nullptr;
  EXPECT_FLOAT_EQ(QKE_camera_dof_distance(ob), 0.0f);
  EXPECT_FLOAT_EQ(QKE_camera_dof_distance(nullptr), 0.0f);
}
