/* Game-side ray casts over Bullet bodies: what the caster's own filter lets through, and the
 * step past a surface its user rejected. */
#include "engine_test_services.h"

#include "CcdPhysicsEnvironment.h"
#include "DV_BulletPhysicsController.h"
#include "DV_ClientObjectInfo.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_PhysicsObjectSettings.h"
#include "DV_PopulationScript.h"
#include "DV_ScriptMath.h"
#include "DV_ActiveScene.h"
#include "DV_RayCast.h"
#include "IntValue.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"

#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

/* Forwards to a Bullet environment and keeps the start of every cast. */
struct CastRecorder : DummyPhysicsEnvironment {
  // The real environment is only borrowed and must outlive the recorder.
  explicit CastRecorder(PHY_IPhysicsEnvironment *real) : real(real) {}
  // The start is noted before forwarding, so starts[0] is where the ray began and starts[1] where
  // it went on after a rejected hit.
  PHY_IPhysicsController *castRay(PHY_IRayCastFilterCallback *filter, float fx, float fy,
                                  float fz, float tx, float ty, float tz) override
  {
    starts.emplace_back(fx, fy, fz);
    return real->castRay(filter, fx, fy, fz, tx, ty, tz);
  }
  PHY_IPhysicsEnvironment *real;
  std::vector<MT_Point3> starts;
};

// A scene with a real Bullet world in which the tests place static boxes and cast rays. No test
// runs a step, so the boxes stay where they are put.
struct Rays : testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    env = new CcdPhysicsEnvironment();
    scene->AttachPhysics(env);
  }
  void TearDown() override { delete scene; }

  /* A static unit box (a sensor volume when asked) around at. */
  DV_GameObject *body(const char *name, const MT_Point3 &at, bool sensor = false)
  {
    DV_GameObject *object = add_listed_object(scene, name, at);
    object->UpdateWorldNow(0.0);
    // The box size is not set here but comes from objprop, so a test can change it before calling.
    objprop.m_boundclass = DV_BOUND_BOX;
    objprop.m_dyna = false;
    objprop.m_sensor = sensor;
    DV_ConvertPhysicsObject(object, nullptr, nullptr, scene, &bodyset, &surface, &objprop);
    return object;
  }
  void tag(DV_GameObject *object, const char *property)
  {
    CValue *value = new CIntValue(1);
    object->StoreProperty(property, value);
    // The creating reference is given up once the value is stored, leaving the object's property
    // to keep it.
    value->ReleaseReference();
  }

  DV_Scene *scene = nullptr;
  CcdPhysicsEnvironment *env = nullptr;
  PHY_BodySettings bodyset;
  PHY_SurfaceSettings surface;
  DV_PhysicsObjectSettings objprop;
};

/* Rejects the first surface hit, takes the next. */
struct RejectFirst {
  // Lets each body through, so any rejection in the test comes from RayHit alone.
  bool NeedRayCast(DV_ClientObjectInfo *) { return true; }
  bool RayHit(DV_ClientObjectInfo *client, DV_RayCast *ray, void *)
  {
    hits.push_back(ray->m_hitPoint);
    objects.push_back(client->m_gameobject);
    // The first hit returns false and the ray goes on; the second returns true and ends it.
    return hits.size() > 1;
  }
  std::vector<MT_Point3> hits;
  std::vector<DV_GameObject *> objects;
};

} // namespace

TEST_F(Rays, CastersFilterAndProperty)
{
  // The caster's box spans heights 1 to 2, right in the ray's way, so a hit further on shows that
  // it was ignored.
  DV_GameObject *caster = body("Caster", MT_Point3(0, 0, 1.5));
  DV_GameObject *sensor = body("Sensor", MT_Point3(0, 0, 3), true);
  DV_GameObject *plain = body("Plain", MT_Point3(0, 0, 5));
  DV_GameObject *marked = body("Marked", MT_Point3(0, 0, 10));
  tag(marked, "target");
  // The sensor has the property too, so when the x-ray row passes it by, a missing property cannot
  // be the reason.
  tag(sensor, "target");
  // Bullet finds ray candidates by their bounding boxes; no step has run, so these are refreshed
  // by hand.
  env->getDynamicsWorld()->updateAabbs();
  struct Row {
    const char *name;
    const char *property;
    bool xray;
    DV_GameObject *hit;
  };
  // Without x-ray the nearest body decides: Plain is met first and lacks "target", so the ray ends
  // with no hit though Marked lies behind it.
  const Row rows[] = {
      {"nearest, past the caster and the sensor", "", false, plain},
      {"x-ray with a property skips objects without it", "target", true, marked},
      {"a property without x-ray: the nearest lacks it", "target", false, nullptr},
      {"a property nobody has", "missing", true, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    caster->RayTestProperty() = row.property;
    caster->RayXRay() = row.xray;
    // The caster keeps its last hit, so without this a row expecting none could see the object of
    // the row before.
    caster->SetRayHitObject(nullptr);
    DV_RayCast::Callback<DV_GameObject> callback(caster, caster->GetPhysicsController());
    DV_RayCast::RayTest(env, MT_Point3(0, 0, 0), MT_Point3(0, 0, 20), callback);
    EXPECT_EQ(caster->GetRayHitObject(), row.hit);
  }
}

TEST_F(Rays, RejectedSurfaceIsSteppedPastByTheMarginOverTheIncidence)
{
  /* Wide slabs, so that a slanted ray meets both. */
  objprop.m_boundobject.box.m_extends[0] = 4;
  // The ray follows x = -3 + 0.4 z. It meets the lower faces at z 4.5 and 9.5 with x at -1.2 and
  // 0.8, inside slabs that reach from -2 to 2.
  objprop.m_boundobject.box.m_extends[1] = 4;
  DV_GameObject *first = body("First", MT_Point3(0, 0, 5));
  DV_GameObject *second = body("Second", MT_Point3(0, 0, 10));
  env->getDynamicsWorld()->updateAabbs();
  CastRecorder recorder(env);
  RejectFirst user;
  // No controller is given to ignore, so both slabs can be hit.
  DV_RayCast::Callback<RejectFirst> callback(&user, nullptr);
  const MT_Point3 from(-3, 0, 0), to(5, 0, 20);
  ASSERT_TRUE(DV_RayCast::RayTest(&recorder, from, to, callback));
  ASSERT_EQ(user.objects.size(), 2u);
  EXPECT_EQ(user.objects[0], first);
  EXPECT_EQ(user.objects[1], second);
  ASSERT_EQ(recorder.starts.size(), 2u);
  // The step is set by depth below the surface, so along the slanted ray it is longer. Here dir[2]
  // is 20 / 21.54, about 0.928, and each unit of depth takes about 1.077 units of ray.
  const MT_Vector3 dir = (to - from).normalized();
  const double margin = first->GetPhysicsController() != nullptr ?
                            double(dynamic_cast<DV_BulletPhysicsController *>(
                                       first->GetPhysicsController())->GetMargin()) :
                            0.0;
  /* The box's lower face has normal (0, 0, -1). */
  const MT_Point3 expected = user.hits[0] + dir * (2.0 * (margin + 0.001) / dir[2]);
  for (int i = 0; i < 3; i++) {
    // The starts passed through float arguments, so they match the double result only within a
    // tolerance.
    EXPECT_NEAR(recorder.starts[1][i], expected[i], 1e-5) << "axis " << i;
  }
}

TEST_F(Rays, NoEnvironmentNoHit)
{
  RejectFirst user;
  DV_RayCast::Callback<RejectFirst> callback(&user, nullptr);
  // Without an environment the answer is a plain false, not a crash.
  EXPECT_FALSE(DV_RayCast::RayTest(nullptr, MT_Point3(0, 0, 0), MT_Point3(0, 0, 1), callback));
}

TEST_F(Rays, ScriptRayCastResultsByPolyOption)
{
  DV_GameObject *caster = body("Caster", MT_Point3(0, 0, 0));
  DV_GameObject *ground = body("Ground", MT_Point3(0, 0, -5));
  env->getDynamicsWorld()->updateAabbs();
  DV_SetActiveScene(scene);
  PyObject *self = caster->SharedProxy();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The expected size follows the poly option, 3, 4 or 5 elements for 0, 1 or 2, even on a miss.
  // The exception is a ray of no length, which gives 3 whatever was asked.
  struct Row {
    const char *name;
    double to[3];
    int poly;
    Py_ssize_t size;
    bool hit;
  };
  const Row rows[] = {
      {"down onto the ground", {0, 0, -20}, 0, 3, true},
      {"a miss with poly 1", {0, 0, 20}, 1, 4, false},
      {"a miss with poly 2", {0, 0, 20}, 2, 5, false},
      {"a hit with poly 1: no polygon on a box", {0, 0, -20}, 1, 4, true},
      {"to equal to from, poly 2", {0, 0, 0}, 2, 3, false},
      {"a target that is not a number", {nan, 0, -20}, 1, 4, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A from of None casts from the caster's own location. The three integers at the end are face,
    // x-ray and poly.
    PyObject *args = Py_BuildValue("((ddd)Ofsiii)", row.to[0], row.to[1], row.to[2], Py_None,
                                   0.0f, "", 0, 0, row.poly);
    PyObject *result = DV_GameObject_rayCast(self, args);
    Py_DECREF(args);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(PyTuple_Check(result));
    EXPECT_EQ(PyTuple_GET_SIZE(result), row.size);
    PyObject *first = PyTuple_GET_ITEM(result, 0);
    if (row.hit) {
      EXPECT_EQ(PyObjectPlus::ProxyEngineObject(first), ground);
      double point[3];
      ASSERT_TRUE(DV_PySequenceToVector3(PyTuple_GET_ITEM(result, 1), point));
      // The ground's unit box is centred at -5, so its top is at -4.5.
      EXPECT_NEAR(point[2], -4.5, 1e-4);
    }
    // A hit fills the first three elements, and only the polygon data after them is None, as a box
    // has no polygons. On a miss each element is None.
    for (Py_ssize_t i = row.hit ? 3 : 0; i < PyTuple_GET_SIZE(result); i++) {
      EXPECT_EQ(PyTuple_GET_ITEM(result, i), Py_None) << "element " << i;
    }
    Py_DECREF(result);
  }

  /* rayCastTo keeps the x-ray flag the last rayCast set. */
  PyObject *args = Py_BuildValue("((ddd)Ofsiii)", 0.0, 0.0, -20.0, Py_None, 0.0f, "", 0, 1, 0);
  // Only the flag this call leaves on the caster matters; its result is dropped, and a null is
  // tolerated.
  Py_XDECREF(DV_GameObject_rayCast(self, args));
  Py_DECREF(args);
  args = Py_BuildValue("((ddd))", 0.0, 0.0, -20.0);
  PyObject *hit = DV_GameObject_rayCastTo(self, args);
  Py_DECREF(args);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(PyObjectPlus::ProxyEngineObject(hit), ground);
  EXPECT_TRUE(caster->RayXRay());
  Py_DECREF(hit);
  // The proxy is released while the scene and the caster still exist; TearDown deletes them later.
  Py_DECREF(self);
  DV_SetActiveScene(nullptr);
}
