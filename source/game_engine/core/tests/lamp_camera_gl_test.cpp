/* A lamp sets up one fixed-function light for the objects it lights, and a camera projects
 * points through the current viewport, read back from a GL context on the tests' own X server. */
#include "engine_test_services.h"

#include "CcdPhysicsEnvironment.h"
#include "DV_ActiveScene.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_LightObject.h"
#include "DV_PhysicsObjectSettings.h"
#include "IntValue.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"
#include "ListValue.h"
#include "gpu_test_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>


namespace
{

struct LampsAndCameraInGL : testing::Test {
  void SetUp() override
  {
    std::string reason;
    // GTEST_SKIP returns from SetUp at once, yet TearDown still runs; scene is then null, and
    // deleting null does nothing.
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << reason;
    }
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
  }
  void TearDown() override { delete scene; }
  // The object list is given an added reference and the root parent list the one from
  // construction. The returned pointer is therefore borrowed from the scene and must not be
  // released by the test.
  DV_LightObject *lamp(const DV_LightRecord &record)
  {
    DV_LightObject *light =
        new DV_LightObject(scene, scene->GetNodeCallbacks(), nullptr, record, false);
    scene->GetObjectList()->Append(light->AddReference());
    scene->GetRootParentList()->Append(light);
    return light;
  }
  static float light_value(GLenum light, GLenum name, int index = 0)
  {
    // Spot cutoff and exponent fill only the first element, while position and colours fill four.
    // The -1 start values make an element that was not written stand out.
    float values[4] = {-1, -1, -1, -1};
    glGetLightfv(light, name, values);
    return values[index];
  }
  DV_Scene *scene = nullptr;
};

// A lamp on layer 2 is refused for layer mask 1, which shares no bit with it, and accepted for
// mask 3, which contains bit 2. In the other-scene call the layer does match, so only the scene
// pointer can cause the refusal.
TEST_F(LampsAndCameraInGL, OnlyObjectsOfItsLayerAndScene)
{
  DV_LightRecord record;
  record.m_layer = 2;
  DV_LightObject *light = lamp(record);
  // The light is switched off first, so that finding it disabled after the refused call says
  // something about that call.
  glDisable(GL_LIGHT0);
  EXPECT_FALSE(light->ApplyLight(scene, 1, 0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  int other_scene = 0;
  EXPECT_FALSE(light->ApplyLight(&other_scene, 2, 0));
  EXPECT_TRUE(light->ApplyLight(scene, 3, 0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  glDisable(GL_LIGHT0);
}

// A spot's cutoff is half its size, 60 / 2 = 30, and blend 0.5 gives 64, half of GL's largest
// exponent. Diffuse is colour times energy: red 0.5 * 2 = 1, while green, left at its default,
// gives 2. The sun's position has w = 0, which GL treats as a direction instead of a point.
TEST_F(LampsAndCameraInGL, SpotSunAndPointSettings)
{
  struct Case {
    const char *name;
    int type;
    float cutoff;
    float exponent;
    float w;
  };
  // A cutoff or exponent of -1 marks a value that is not checked for that lamp type.
  const Case cases[] = {
      {"spot of size 60, blend 0.5", DV_LightRecord::SPOT, 30.0f, 64.0f, 1.0f},
      {"point lamp", DV_LightRecord::NORMAL, 180.0f, -1.0f, 1.0f},
      {"sun", DV_LightRecord::SUN, -1.0f, -1.0f, 0.0f},
  };
  int slot = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DV_LightRecord record;
    record.m_layer = 1;
    record.m_type = c.type;
    record.m_spotsize = 60.0f;
    record.m_spotblend = 0.5f;
    record.m_energy = 2.0f;
    record.m_red = 0.5f;
    record.m_nospecular = true;
    DV_LightObject *light = lamp(record);
    light->SetLocalLocation(MT_Point3(1, 2, 3));
    // The new local location has to reach the world transform before ApplyLight hands the lamp to
    // GL.
    light->UpdateWorldNow(0.0);
    // The enum is taken before slot++ moves on, so both name the same light, and each case gets a
    // GL light of its own.
    const GLenum gl_light = GLenum(GL_LIGHT0 + slot);
    ASSERT_TRUE(light->ApplyLight(scene, 1, slot++));
    if (c.cutoff >= 0.0f) {
      EXPECT_FLOAT_EQ(light_value(gl_light, GL_SPOT_CUTOFF), c.cutoff);
    }
    if (c.exponent >= 0.0f) {
      EXPECT_FLOAT_EQ(light_value(gl_light, GL_SPOT_EXPONENT), c.exponent);
    }
    EXPECT_FLOAT_EQ(light_value(gl_light, GL_POSITION, 3), c.w);
    EXPECT_FLOAT_EQ(light_value(gl_light, GL_DIFFUSE, 0), 1.0f);
    EXPECT_FLOAT_EQ(light_value(gl_light, GL_DIFFUSE, 1), 2.0f);
    EXPECT_FLOAT_EQ(light_value(gl_light, GL_SPECULAR, 0), 0.0f);
    glDisable(gl_light);
  }
}

} // namespace

#include "DV_Camera.h"
#include "script_eval.h"

namespace
{

/* The screen position uses the current GL viewport (the test window's 64 x 64). */
TEST_F(LampsAndCameraInGL, CameraScreenPositionThroughTheViewport)
{
  glViewport(0, 0, 64, 64);
  DV_Camera *camera = new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData());
  scene->GetObjectList()->Append(camera->AddReference());
  scene->GetRootParentList()->Append(camera);
  // A symmetric perspective with a 90 degree field, near plane 1 and far plane 101. Its last row
  // makes w = -z, so the point (5, 5, -10) is divided by 10 and lands at 0.5, 0.5 in normalized
  // device coordinates. On screen that is x = (1 + 0.5) / 2 = 0.75 and, since y is counted from
  // the top, y = 1 - 0.75 = 0.25.
  camera->SetProjectionMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02, -2.02, 0, 0, -1, 0));
  // With an identity modelview, world and eye coordinates are the same: the camera sits at the
  // origin and looks down -z.
  camera->SetModelviewMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  PyObject *proxy = camera->SharedProxy();
  struct Case {
    const char *code;
    const char *result;
  };
  const Case cases[] = {
      {"result = cam.getScreenPosition([0, 0, -10])", "(0.5, 0.5)"},
      {"result = cam.getScreenPosition([5, 5, -10])", "(0.75, 0.25)"},
      {"cam.getScreenPosition(None)",
       "error: TypeError: Error in getScreenPosition. Expected a Vector3 or a DV_GameObject or a "
       "string for a name of a DV_GameObject"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(script_eval(c.code, proxy, "cam"), c.result);
  }
  Py_DECREF(proxy);
}

/* A static unit box ten units down the view axis of a camera at the origin; the rays leave the
 * camera through the screen point. */
TEST_F(LampsAndCameraInGL, CameraScreenRayHitsWhatLiesBehindTheScreenPoint)
{
  glViewport(0, 0, 64, 64);
  glClearDepth(1.0);
  // Every depth becomes the far value, so nothing drawn by an earlier test can play a part.
  glClear(GL_DEPTH_BUFFER_BIT);
  // The environment is attached before the box is converted, because the conversion makes the
  // box's physics body for this scene.
  scene->AttachPhysics(new CcdPhysicsEnvironment());
  DV_GameObject *box = add_listed_object(scene, "Box", MT_Point3(0, 0, -10));
  // The world position must be current before the conversion, so that the body starts ten units
  // away and not at the origin.
  box->UpdateWorldNow(0.0);
  PHY_BodySettings body;
  PHY_SurfaceSettings surface;
  DV_PhysicsObjectSettings settings;
  settings.m_boundclass = DV_BOUND_BOX;
  DV_ConvertPhysicsObject(box, nullptr, nullptr, scene, &body, &surface, &settings);
  CValue *tag = new CIntValue(1);
  box->StoreProperty("solid", tag);
  tag->ReleaseReference();
  DV_Camera *camera = new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData());
  scene->GetObjectList()->Append(camera->AddReference());
  scene->GetRootParentList()->Append(camera);
  camera->SetProjectionMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02, -2.02, 0, 0, -1, 0));
  camera->SetModelviewMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  DV_SetActiveScene(scene);
  PyObject *proxy = camera->SharedProxy();
  // A ray of length 5 ends before the box ten units away. At the left edge the 90 degree field
  // puts the ray at x = -10 when it is ten units deep, well clear of the box. The last two rows
  // add a property name, which limits hits to objects that have it.
  const struct {
    const char *name, *code, *result;
  } rows[] = {
      {"through the centre", "result = cam.getScreenRay(0.5, 0.5, 100).name", "Box"},
      {"through the centre, too short", "result = cam.getScreenRay(0.5, 0.5, 5)", "None"},
      {"through the left edge", "result = cam.getScreenRay(0.0, 0.5, 100)", "None"},
      {"a property the box has", "result = cam.getScreenRay(0.5, 0.5, 100, 'solid').name", "Box"},
      {"a property the box lacks", "result = cam.getScreenRay(0.5, 0.5, 100, 'glass')", "None"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, "cam"), row.result);
  }
  /* Nothing unprojects through a flat projection. */
  camera->SetProjectionMatrix(MT_Mat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // The arguments are the same as in the first row, so the error comes from the projection alone;
  // an all-zero matrix has no inverse.
  EXPECT_EQ(script_eval("result = cam.getScreenRay(0.5, 0.5, 100)", proxy, "cam"),
            "error: TypeError: Error in getScreenRay. Invalid 2D coordinate. Expected a "
            "normalized 2D screen coordinate, a distance and an optional property argument");
  Py_DECREF(proxy);
  // The active scene is a global pointer. It is cleared here because TearDown deletes the scene it
  // points to.
  DV_SetActiveScene(nullptr);
}

} // namespace

#include "GPU_material.h"
#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "stub_rasterizer.h"

#include <memory>

namespace
{

/* With GLSL the lamp keeps the document lamp's GPU lamp: a buffered spot has a shadow buffer on
 * the record's layer, and the shadow pass puts the shadow camera where the lamp is. */
TEST(GPULampOfALamp, ShadowBufferLayerAndPass)
{
  std::string reason;
  if (!gpu_test_context_require(&reason)) {
    GTEST_SKIP() << reason;
  }
  // make_unique value-initializes these plain structs, so the fields not set below are zero. The
  // document object only borrows the lamp data, and the three pointers keep everything alive until
  // the end of the test.
  auto document = std::make_unique<Scene>();
  auto lamp_data = std::make_unique<Lamp>();
  lamp_data->type = LA_SPOT;
  lamp_data->mode = LA_SHAD_BUF | 0x4; /* shadows on the lamp's layers only */
  lamp_data->bufsize = 64;
  lamp_data->spotsize = 45.0f;
  lamp_data->energy = 1.0f;
  lamp_data->clipsta = 0.5f;
  lamp_data->clipend = 40.0f;
  auto document_object = std::make_unique<Object>();
  document_object->data = lamp_data.get();
  // The document object is on layer 1 while the record below has layer 3, so an expected shadow
  // layer of 3 can only come from the record.
  document_object->lay = 1;

  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "S", document.get(), nullptr);
  // Without GLSL the same lamp and document data must report no shadow buffer and layer 0.
  for (bool glsl : {false, true}) {
    SCOPED_TRACE(glsl ? "GLSL" : "fixed function");
    DV_LightRecord record;
    record.m_layer = 3;
    record.m_type = DV_LightRecord::SPOT;
    DV_LightObject *lamp =
        new DV_LightObject(scene, scene->GetNodeCallbacks(), nullptr, record, glsl);
    // The document object is what ties the lamp to its GPU lamp, so it is set before
    // UpdateGPULamp.
    lamp->SetDocumentObject(document_object.get());
    scene->GetObjectList()->Append(lamp->AddReference());
    scene->GetRootParentList()->Append(lamp);
    lamp->SetLocalLocation(MT_Point3(1, 2, 3));
    lamp->UpdateWorldNow(0.0);
    lamp->UpdateGPULamp();
    EXPECT_EQ(lamp->HasShadowBuffer(), glsl);
    EXPECT_EQ(lamp->GetShadowLayer(), glsl ? 3 : 0);
    if (glsl) {
      // This camera goes into none of the scene's lists, so the test holds its only known
      // reference and releases it below.
      DV_Camera *shadow_camera =
          new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData(), true, true);
      StubRasterizer rasterizer;
      MT_Xform camera_transform;
      lamp->BindShadowBuffer(&rasterizer, shadow_camera, camera_transform);
      lamp->UnbindShadowBuffer(&rasterizer);
      // The comparison comes after the unbind: the location given to the camera in the shadow pass
      // stays with it.
      for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(shadow_camera->GetWorldLocation()[i], lamp->GetWorldLocation()[i], 1e-5);
      }
      EXPECT_TRUE(shadow_camera->GetProjectionSet());
      shadow_camera->ReleaseReference();
    }
  }
  delete scene;
  // The GPU lamp hangs on the document object, so it is freed after the scene's lamps are gone and
  // before the document object itself is destroyed.
  GPU_lamp_free(document_object.get());
}

} // namespace
