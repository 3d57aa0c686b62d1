/*
 * Wraps a btRaycastVehicle, passing per-wheel settings to it and copying wheel transforms out to
 * motion states. Each wheel carries its motion state in m_clientInfo: addWheel stores it,
 * SyncWheels writes to it and the destructor deletes it. Methods that take a wheel index check it
 * with ValidWheel first, so setters ignore a bad index.
 */
#include "WrapperVehicle.h"

#include "PHY_IMotionState.h"

namespace
{

/* Every wheel starts with these. */
btRaycastVehicle::btVehicleTuning &wheel_tuning()
{
  // Built once, on the first call. Bullet copies these values into each new wheel, so the
  // per-wheel setters below change one wheel and leave this shared tuning alone.
  static btRaycastVehicle::btVehicleTuning tuning = [] {
    btRaycastVehicle::btVehicleTuning t;
    t.m_suspensionStiffness = 5.88f;
    t.m_suspensionCompression = 0.83f;
    t.m_suspensionDamping = 0.88f;
    t.m_maxSuspensionTravelCm = 500.0f;
    t.m_frictionSlip = 10.5f;
    return t;
  }();
  return tuning;
}

} // namespace

WrapperVehicle::~WrapperVehicle()
{
  /* Each wheel's motion state was handed over with the wheel. */
  for (int i = 0; i < m_vehicle->getNumWheels(); i++) {
    // The wheel infos live inside m_vehicle, so this loop has to finish before the vehicle is
    // deleted. A wheel with a null state is harmless here.
    delete static_cast<PHY_IMotionState *>(m_vehicle->getWheelInfo(i).m_clientInfo);
  }
  // The vehicle holds a pointer to the raycaster, so it goes first.
  delete m_vehicle;
  delete m_raycaster;
  delete m_tuning;
}

void WrapperVehicle::SyncWheels()
{
  for (int i = 0; i < m_vehicle->getNumWheels(); i++) {
    // Recomputes m_worldTransform from the chassis, steering and suspension; without it the copy
    // below would be stale. False asks for the chassis transform as simulated, not interpolated.
    m_vehicle->updateWheelTransform(i, false);
    btWheelInfo &info = m_vehicle->getWheelInfo(i);
    PHY_IMotionState *motionState = static_cast<PHY_IMotionState *>(info.m_clientInfo);
    if (motionState == nullptr) {
      continue;
    }
    const btTransform &trans = info.m_worldTransform;
    const btQuaternion orn = trans.getRotation();
    const btVector3 &pos = trans.getOrigin();
    motionState->writeOrientationQuat(orn.x(), orn.y(), orn.z(), orn.w());
    motionState->writePosition(pos.x(), pos.y(), pos.z());
  }
}

void WrapperVehicle::addWheel(PHY_IMotionState *motionState, const float connectionPoint[3],
                              const float downDirection[3], const float axleDirection[3],
                              float suspensionRestLength, float wheelRadius, bool hasSteering)
{
  btWheelInfo &info = m_vehicle->addWheel(
      btVector3(connectionPoint[0], connectionPoint[1], connectionPoint[2]),
      btVector3(downDirection[0], downDirection[1], downDirection[2]),
      btVector3(axleDirection[0], axleDirection[1], axleDirection[2]), suspensionRestLength,
      wheelRadius, wheel_tuning(), hasSteering);
  // Set at once, because the reference points into Bullet's wheel array, which may move when
  // another wheel is added. The pointer must stay a PHY_IMotionState, since it is cast back from
  // void * to that type.
  info.m_clientInfo = motionState;
}

void WrapperVehicle::getWheelPosition(int wheelIndex, float &posX, float &posY, float &posZ) const
{
  if (!ValidWheel(wheelIndex)) {
    // The outputs keep whatever the caller put in them.
    return;
  }
  const btVector3 &origin = m_vehicle->getWheelTransformWS(wheelIndex).getOrigin();
  posX = origin.x();
  posY = origin.y();
  posZ = origin.z();
}

void WrapperVehicle::getWheelOrientationQuaternion(int wheelIndex, float &quatX, float &quatY,
                                                   float &quatZ, float &quatW) const
{
  if (!ValidWheel(wheelIndex)) {
    return;
  }
  // Nothing is recomputed here: this is the wheel transform as of its last update.
  const btQuaternion q = m_vehicle->getWheelTransformWS(wheelIndex).getRotation();
  quatX = q.x();
  quatY = q.y();
  quatZ = q.z();
  quatW = q.w();
}

float WrapperVehicle::getWheelRotation(int wheelIndex) const
{
  // The 0 for a bad index looks the same as a wheel that has not turned.
  return ValidWheel(wheelIndex) ? m_vehicle->getWheelInfo(wheelIndex).m_rotation : 0.0f;
}

void WrapperVehicle::setSteeringValue(float steering, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    m_vehicle->setSteeringValue(steering, wheelIndex);
  }
}

void WrapperVehicle::applyEngineForce(float force, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    m_vehicle->applyEngineForce(force, wheelIndex);
  }
}

void WrapperVehicle::applyBraking(float braking, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    m_vehicle->getWheelInfo(wheelIndex).m_brake = braking;
  }
}

void WrapperVehicle::setTyreFriction(float friction, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    m_vehicle->getWheelInfo(wheelIndex).m_frictionSlip = friction;
  }
}

void WrapperVehicle::setSuspensionStiffness(float suspensionStiffness, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    m_vehicle->getWheelInfo(wheelIndex).m_suspensionStiffness = suspensionStiffness;
  }
}

void WrapperVehicle::setSuspensionDamping(float suspensionDamping, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    // Acts while the suspension extends; m_wheelsDampingCompression acts while it shortens. A new
    // wheel starts with 0.88 here, from m_suspensionDamping.
    m_vehicle->getWheelInfo(wheelIndex).m_wheelsDampingRelaxation = suspensionDamping;
  }
}

void WrapperVehicle::setSuspensionCompression(float suspensionCompression, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    m_vehicle->getWheelInfo(wheelIndex).m_wheelsDampingCompression = suspensionCompression;
  }
}

void WrapperVehicle::setRollInfluence(float rollInfluence, int wheelIndex)
{
  if (ValidWheel(wheelIndex)) {
    // Scales the height at which the tyre's side force acts on the chassis: 0 keeps it from
    // rolling the body, 1 gives the full effect.
    m_vehicle->getWheelInfo(wheelIndex).m_rollInfluence = rollInfluence;
  }
}
