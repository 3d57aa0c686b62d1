/* Binds a body to a scene node: Bullet reads the node's world transform and writes simulated
 * transforms into its local one, so a body's node is expected to have no parent. The node's
 * setters mark it modified and schedule it. */
#pragma once

#include "PHY_IMotionState.h"

class SG_Spatial;

class DV_MotionState : public PHY_IMotionState
{
public:
  explicit DV_MotionState(SG_Spatial *node) : m_node(node) {}

  void readPosition(float &x, float &y, float &z) override;
  void readScaling(float &x, float &y, float &z) override;
  void readOrientationMatrix(float *ori) override;
  void readOrientationQuat(float &x, float &y, float &z, float &w) override;
  void writeOrientationQuat(float x, float y, float z, float w) override;
  void writeOrientationMatrix(const float *ori) override;
  void writePosition(float x, float y, float z) override;
  void commitTransforms() override {}

protected:
  SG_Spatial *m_node;
};
