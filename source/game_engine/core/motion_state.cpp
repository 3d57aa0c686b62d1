/*
 * Carries position, scale and rotation between a scene graph node and the physics side, narrowing
 * to float on the way out. Reads take the node's world transform, while writes set its local one.
 */
#include "DV_MotionState.h"

#include "SG_Spatial.h"

void DV_MotionState::readPosition(float &x, float &y, float &z)
{
  const MT_Point3 &pos = m_node->GetWorldLocation();
  x = float(pos[0]);
  y = float(pos[1]);
  z = float(pos[2]);
}

void DV_MotionState::readScaling(float &x, float &y, float &z)
{
  const MT_Vector3 &scale = m_node->GetWorldScaling();
  x = float(scale[0]);
  y = float(scale[1]);
  z = float(scale[2]);
}

// Fills 12 floats column by column with a zero after every third, so m[0][1] goes to ori[4].
void DV_MotionState::readOrientationMatrix(float *ori)
{
  const MT_Mat3 &m = m_node->GetWorldRotation();
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      ori[4 * c + r] = float(m[r][c]);
    }
    ori[4 * c + 3] = 0.0f;
  }
}

void DV_MotionState::readOrientationQuat(float &x, float &y, float &z, float &w)
{
  const MT_Quaternion q = m_node->GetWorldRotation().get_rotation();
  x = float(q[0]);
  y = float(q[1]);
  z = float(q[2]);
  w = float(q[3]);
}

void DV_MotionState::writeOrientationQuat(float x, float y, float z, float w)
{
  MT_Mat3 m;
  m.set_rotation(MT_Quaternion(x, y, z, w));
  m_node->SetLocalRotation(m);
}

// Reads the same padded column layout back; the constructor takes rows, hence the order 0, 4, 8.
void DV_MotionState::writeOrientationMatrix(const float *ori)
{
  m_node->SetLocalRotation(MT_Mat3(ori[0], ori[4], ori[8], ori[1], ori[5], ori[9], ori[2], ori[6], ori[10]));
}

void DV_MotionState::writePosition(float x, float y, float z)
{
  m_node->SetLocalLocation(MT_Point3(x, y, z));
}
