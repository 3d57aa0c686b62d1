/* A game scene over a real Bullet world without gravity, with helpers that add box bodies
 * as the converter would; what the engine-side sensors and actuators act on in their tests. */
#pragma once

#include "engine_test_services.h"

#include "CcdPhysicsEnvironment.h"
#include "DV_ClientObjectInfo.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_GameObject.h"
#include "DV_IPhysicsController.h"
#include "DV_PhysicsObjectSettings.h"
#include "DV_Scene.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"
#include "SCA_LogicManager.h"

#include <gtest/gtest.h>

struct BrickPhysicsWorld : testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    env = new CcdPhysicsEnvironment();
    env->setGravity(0.0f, 0.0f, 0.0f);
    scene->AttachPhysics(env);
  }
  void TearDown() override { delete scene; }

  /* An object without a body. */
  DV_GameObject *Empty(const char *name, const MT_Point3 &at = MT_Point3(0, 0, 0))
  {
    DV_GameObject *object = add_listed_object(scene, name, at);
    object->UpdateWorldNow(0.0);
    return object;
  }
  /* A box of half size `half`: dynamic ones weigh `mass`; actors are seen by near sensors. */
  DV_GameObject *Box(const char *name, const MT_Point3 &at, bool dynamic, bool actor = true,
                     double mass = 1.0, float half = 0.5f)
  {
    DV_GameObject *object = Empty(name, at);
    DV_PhysicsObjectSettings objprop;
    objprop.m_dyna = dynamic;
    objprop.m_isactor = actor;
    objprop.m_boundclass = DV_BOUND_BOX;
    for (float &e : objprop.m_boundobject.box.m_extends) {
      e = 2.0f * half;
    }
    PHY_BodySettings body;
    body.m_mass = mass;
    PHY_SurfaceSettings surface;
    DV_ConvertPhysicsObject(object, nullptr, nullptr, scene, &body, &surface, &objprop);
    return object;
  }
  void MoveTo(DV_GameObject *object, const MT_Point3 &at)
  {
    object->SetLocalLocation(at);
    object->UpdateWorldNow(0.0);
    if (DV_IPhysicsController *ctrl = object->GetPhysicsController()) {
      ctrl->SetPosition(at);
    }
  }
  /* One physics step of a sixtieth of a second. */
  void PhysicsStep()
  {
    env->startFrame();
    env->advance(0.0, 1.0f / 60.0f, 1.0f / 60.0f);
  }

  DV_Scene *scene = nullptr;
  CcdPhysicsEnvironment *env = nullptr;
};
