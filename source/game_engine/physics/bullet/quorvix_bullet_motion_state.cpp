/*
 * Carries transforms between Bullet and the wrapped m_motionState; a write from Bullet stores
 * position, then orientation, and commits last, once both are in place.
 */
#include "QuorvixBulletMotionState.h"

void QuorvixBulletMotionState::getWorldTransform(btTransform &worldTrans) const
{
  float x, y, z;
  m_motionState->readPosition(x, y, z);
  float ori[12];
  m_motionState->readOrientationMatrix(ori);
  worldTrans.setOrigin(btVector3(x, y, z));
  // ori is column-major with a padding float after every third value, while setValue takes rows:
  // row 0 is elements 0, 4, 8.
  worldTrans.getBasis().setValue(ori[0], ori[4], ori[8], ori[1], ori[5], ori[9], ori[2], ori[6],
                                 ori[10]);
}

void QuorvixBulletMotionState::setWorldTransform(const btTransform &worldTrans)
{
  const btVector3 &origin = worldTrans.getOrigin();
  m_motionState->writePosition(origin.x(), origin.y(), origin.z());
  const btQuaternion q = worldTrans.getRotation();
  m_motionState->writeOrientationQuat(q.x(), q.y(), q.z(), q.w());
  m_motionState->commitTransforms();
}
