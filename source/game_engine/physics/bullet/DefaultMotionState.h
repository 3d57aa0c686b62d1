/* A motion state that holds its own transform: for shapes that belong to no game object. Its
 * scaling stays (1, 1, 1). */
#pragma once

#include "PHY_IMotionState.h"

#include "LinearMath/btTransform.h"

class DefaultMotionState : public PHY_IMotionState
{
public:
  DefaultMotionState();

  void readPosition(float &x, float &y, float &z) override;
  void readScaling(float &x, float &y, float &z) override;
  void readOrientationMatrix(float *ori) override;
  void readOrientationQuat(float &x, float &y, float &z, float &w) override;
  /* Normalised by the quaternion's squared length. */
  void writeOrientationQuat(float x, float y, float z, float w) override;
  void writeOrientationMatrix(const float *ori) override;
  void writePosition(float x, float y, float z) override;
  void commitTransforms() override {}

private:
  btTransform m_worldTransform;
  btVector3 m_scaling;
};
