/* A car wheel's link to the node of its game object. The car owns it, but the node may go first
 * (the wheel object ended): a watch among the node's controllers then cuts the link, and the car
 * moves nothing from then on. */
#pragma once

#include "DV_MotionState.h"

class DV_WheelNodeWatch;

class DV_WheelMotionState : public DV_MotionState
{
public:
  explicit DV_WheelMotionState(SG_Spatial *node);
  ~DV_WheelMotionState() override;

  void readPosition(float &x, float &y, float &z) override;
  void readScaling(float &x, float &y, float &z) override;
  void readOrientationMatrix(float *ori) override;
  void readOrientationQuat(float &x, float &y, float &z, float &w) override;
  void writeOrientationQuat(float x, float y, float z, float w) override;
  void writeOrientationMatrix(const float *ori) override;
  void writePosition(float x, float y, float z) override;

  /* The node went. */
  void NodeGone();

private:
  DV_WheelNodeWatch *m_watch;
};
