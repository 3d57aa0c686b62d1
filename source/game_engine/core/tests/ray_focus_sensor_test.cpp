/* Ray sensors over Bullet bodies: the axis codes, property filters with and without x-ray,
 * when the answer changes, and a scene without physics. */
#include "brick_physics_world.h"

#include "DV_RaySensor.h"
#include "IntValue.h"

#include <cmath>

namespace
{

struct RaySensor : BrickPhysicsWorld {
  DV_RaySensor *Ray(DV_GameObject *owner, int axis, const char *name = "", bool xray = false,
                    DV_Scene *in = nullptr)
  {
    DV_RaySensor *sensor = new DV_RaySensor(nullptr, owner, TextString(name), false, xray, 10.0,
                                            axis, in != nullptr ? in : scene);
    sensor->SetValueName("Eye");
    owner->AppendSensor(sensor);
    sensor->ReleaseReference();
    return sensor;
  }
  void Tag(DV_GameObject *object, const char *property)
  {
    CValue *value = new CIntValue(1);
    object->StoreProperty(property, value);
    value->ReleaseReference();
  }
};

TEST_F(RaySensor, AxisCodesCastAlongTheOwnersLocalAxes)
{
  struct Row {
    const char *name;
    int axis;
    const char *expected; /* the box hit, or "" */
  } rows[] = {
      {"0 is +Y", 0, "North"}, {"1 is +X", 1, "East"}, {"2 is +Z", 2, ""},
      {"3 is -X", 3, "West"},  {"4 is -Y", 4, ""},
  };
  Box("North", MT_Point3(0, 5, 0), false);
  Box("East", MT_Point3(5, 0, 0), false);
  Box("West", MT_Point3(-5, 0, 0), false);
  PhysicsStep();
  DV_GameObject *owner = Empty("Owner");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_RaySensor *sensor = Ray(owner, row.axis);
    sensor->EvaluateSensor();
    const std::string hit = sensor->HitObject() ? sensor->HitObject()->ValueName().Text() : "";
    EXPECT_EQ(hit, row.expected);
  }
  /* A quarter turn about z: local +Y looks along world -X. */
  owner->SetLocalRotationMatrix(MT_Mat3(0, -1, 0, 1, 0, 0, 0, 0, 1));
  owner->UpdateWorldNow(0.0);
  DV_RaySensor *turned = Ray(owner, 0);
  turned->EvaluateSensor();
  ASSERT_NE(turned->HitObject(), nullptr);
  EXPECT_STREQ(turned->HitObject()->ValueName().Text(), "West");
  EXPECT_NEAR(turned->RayDirection()[0], -1.0f, 1e-6f);
}

TEST_F(RaySensor, PropertyFilterMissesTheNearestWithoutXRayAndLooksThroughWithIt)
{
  Box("Plain", MT_Point3(0, 3, 0), false);
  DV_GameObject *keyed = Box("Keyed", MT_Point3(0, 6, 0), false);
  Tag(keyed, "key");
  PhysicsStep();
  DV_GameObject *owner = Empty("Owner");
  struct Row {
    const char *name;
    bool xray;
    bool hit;
  } rows[] = {{"without x-ray", false, false}, {"with x-ray", true, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_RaySensor *sensor = Ray(owner, 0, "key", row.xray);
    sensor->EvaluateSensor();
    EXPECT_EQ(sensor->HitObject() == keyed, row.hit);
    EXPECT_EQ(sensor->ReadsPositive(), row.hit);
  }
}

TEST_F(RaySensor, AnswersTrueOnlyWhenHittingStartsOrStops)
{
  DV_GameObject *wall = Box("Wall", MT_Point3(0, 5, 0), false);
  PhysicsStep();
  DV_RaySensor *sensor = Ray(Empty("Owner"), 0);
  EXPECT_TRUE(sensor->EvaluateSensor());
  EXPECT_FALSE(sensor->EvaluateSensor());
  MoveTo(wall, MT_Point3(0, 50, 0));
  PhysicsStep();
  EXPECT_TRUE(sensor->EvaluateSensor());
  EXPECT_FALSE(sensor->ReadsPositive());
  EXPECT_EQ(sensor->HitObject(), nullptr);
  EXPECT_EQ(sensor->HitNormal()[0], 1.0f);
  EXPECT_FALSE(sensor->EvaluateSensor());
}

TEST_F(RaySensor, WithoutPhysicsItWarnsAndNeverTriggers)
{
  DV_Scene *bare = new DV_Scene(nullptr, nullptr, nullptr, "Bare", nullptr, nullptr);
  DV_RaySensor *sensor = Ray(Empty("Owner"), 0, "", false, bare);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(sensor->EvaluateSensor());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: Ray sensor Eye:  There is no physics environment!\n"
            "         Check universe for malfunction.\n");
  delete bare;
}

} // namespace
