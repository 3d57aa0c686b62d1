/* Contacts from the physics step, held until the next logic frame and then handed to the
 * touch-family sensors of both bodies of each pair. */
#pragma once

#include "SCA_EventManager.h"

#include <set>
#include <utility>

class DV_Scene;
class PHY_IPhysicsController;
class PHY_IPhysicsEnvironment;

class DV_TouchEventManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("DV_TouchEventManager")

  DV_TouchEventManager(SCA_LogicManager *manager, PHY_IPhysicsEnvironment *environment);
  ~DV_TouchEventManager() override { m_new_collisions.clear(); }

  void DismissSensor(SCA_ISensor *sensor) override;
  void PollSensors() override;
  void EndOfFrame() override;
  void AdmitSensor(SCA_ISensor *sensor) override;
  /* Another environment; the callbacks stay where they were registered. */
  void RegisterHook(void *environment) override;
  virtual bool NewHandleCollision(void *first, void *second, const void *data);

  PHY_IPhysicsEnvironment *GetPhysicsEnvironment() const { return m_environment; }

  /* The scene's touch manager, which comes with its physics environment; null without one. */
  static DV_TouchEventManager *OfScene(DV_Scene *scene);

private:
  static bool NewCollisionCallback(void *user, void *first, void *second, void *data);
  static bool BroadPhaseCallback(void *user, void *first, void *second, void *data);

  PHY_IPhysicsEnvironment *m_environment;
  std::set<std::pair<PHY_IPhysicsController *, PHY_IPhysicsController *>> m_new_collisions;
};
