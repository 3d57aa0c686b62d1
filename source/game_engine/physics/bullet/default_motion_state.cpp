/*
 * Holds a Bullet world transform with a separate scaling and converts both from and to plain
 * floats.
 */
#include "DefaultMotionState.h"

DefaultMotionState::DefaultMotionState() : m_scaling(1.0f, 1.0f, 1.0f)
{
  m_worldTransform.setIdentity();
}

void DefaultMotionState::readPosition(float &x, float &y, float &z)
{
  x = m_worldTransform.getOrigin().x();
  y = m_worldTransform.getOrigin().y();
  z = m_worldTransform.getOrigin().z();
}

void DefaultMotionState::readScaling(float &x, float &y, float &z)
{
  x = m_scaling.x();
  y = m_scaling.y();
  z = m_scaling.z();
}

// Writes three columns of four floats, column by column: ori[4] to ori[6] are the Y axis. Elements
// 3, 7 and 11 become 0 and nothing past 11 is touched.
void DefaultMotionState::readOrientationMatrix(float *ori)
{
  const btMatrix3x3 &basis = m_worldTransform.getBasis();
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      ori[c * 4 + r] = basis[r][c];
    }
    ori[c * 4 + 3] = 0.0f;
  }
}

void DefaultMotionState::readOrientationQuat(float &x, float &y, float &z, float &w)
{
  const btQuaternion q = m_worldTransform.getRotation();
  x = q.x();
  y = q.y();
  z = q.z();
  w = q.w();
}

void DefaultMotionState::writeOrientationQuat(float x, float y, float z, float w)
{
  // Bullet divides by the squared length, so the quaternion need not be normalised but must not be
  // zero.
  m_worldTransform.setRotation(btQuaternion(x, y, z, w));
}

void DefaultMotionState::writeOrientationMatrix(const float *ori)
{
  // setValue takes rows while ori holds columns, hence the steps of four; the fourth element of a
  // column is ignored.
  m_worldTransform.getBasis().setValue(ori[0], ori[4], ori[8], ori[1], ori[5], ori[9], ori[2],
                                       ori[6], ori[10]);
}

void DefaultMotionState::writePosition(float x, float y, float z)
{
  m_worldTransform.setOrigin(btVector3(x, y, z));
}
