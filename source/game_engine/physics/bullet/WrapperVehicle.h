/* A ray-cast car of the environment: Bullet's vehicle on a chassis controller, with every
 * wheel linked to a game object's motion state. The environment owns it, with its raycaster
 * and tuning. */
#pragma once

#include "PHY_IVehicle.h"

#include "BulletDynamics/Vehicle/btRaycastVehicle.h"

class CcdPhysicsController;

class WrapperVehicle : public PHY_IVehicle
{
public:
  /* Only stores the pointers. The vehicle must not be null, because the inline getters use it
     unchecked. */
  WrapperVehicle(btRaycastVehicle *vehicle, CcdPhysicsController *chassis,
                 btVehicleRaycaster *raycaster, btRaycastVehicle::btVehicleTuning *tuning)
      : m_vehicle(vehicle), m_chassis(chassis), m_raycaster(raycaster), m_tuning(tuning)
  {
  }
  ~WrapperVehicle() override;

  btRaycastVehicle *GetVehicle() { return m_vehicle; }
  CcdPhysicsController *GetChassis() { return m_chassis; }
  /* Moves each wheel's motion state to the wheel's transform. */
  void SyncWheels();

  /* Bullet numbers wheels in the order they are added, from 0; that number is the wheelIndex of
     the other methods. */
  void addWheel(PHY_IMotionState *motionState, const float connectionPoint[3],
                const float downDirection[3], const float axleDirection[3],
                float suspensionRestLength, float wheelRadius, bool hasSteering) override;
  int getNumWheels() const override { return m_vehicle->getNumWheels(); }
  void getWheelPosition(int wheelIndex, float &posX, float &posY, float &posZ) const override;
  void getWheelOrientationQuaternion(int wheelIndex, float &quatX, float &quatY, float &quatZ,
                                     float &quatW) const override;
  float getWheelRotation(int wheelIndex) const override;
  /* Set by createVehicle from the counter that joints also use, so it never equals a joint's id.
     getVehicleConstraint searches by it. */
  int getConstraintId() const override { return m_vehicle->getUserConstraintId(); }
  int getConstraintType() const override { return m_vehicle->getUserConstraintType(); }
  void setSteeringValue(float steering, int wheelIndex) override;
  void applyEngineForce(float force, int wheelIndex) override;
  void applyBraking(float braking, int wheelIndex) override;
  void setTyreFriction(float friction, int wheelIndex) override;
  void setSuspensionStiffness(float suspensionStiffness, int wheelIndex) override;
  void setSuspensionDamping(float suspensionDamping, int wheelIndex) override;
  void setSuspensionCompression(float suspensionCompression, int wheelIndex) override;
  void setRollInfluence(float rollInfluence, int wheelIndex) override;
  /* Bullet takes axis numbers here, 0 for X, 1 for Y and 2 for Z. Right along X, up along Z and
     forward along Y is (0, 2, 1). */
  void setCoordinateSystem(int rightIndex, int upIndex, int forwardIndex) override
  {
    m_vehicle->setCoordinateSystem(rightIndex, upIndex, forwardIndex);
  }

private:
  /* With four wheels, 0 to 3 pass, while -1 and 4 fail; before the first wheel nothing passes. */
  bool ValidWheel(int wheelIndex) const { return wheelIndex >= 0 && wheelIndex < m_vehicle->getNumWheels(); }

  /* Bullet's vehicle keeps pointers to the raycaster and the chassis body, so both must live as
     long as it is stepped. */
  btRaycastVehicle *m_vehicle;
  CcdPhysicsController *m_chassis;
  btVehicleRaycaster *m_raycaster;
  btRaycastVehicle::btVehicleTuning *m_tuning;
};
