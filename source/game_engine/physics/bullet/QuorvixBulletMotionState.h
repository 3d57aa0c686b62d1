/* Bullet's view of a motion state: a body reads its start transform from the game side and
 * writes every simulated one back. */
#pragma once

#include "PHY_IMotionState.h"

#include "LinearMath/btMotionState.h"

class QuorvixBulletMotionState : public btMotionState
{
public:
  /* Not owned. */
  explicit QuorvixBulletMotionState(PHY_IMotionState *motionState) : m_motionState(motionState) {}

  void getWorldTransform(btTransform &worldTrans) const override;
  /* Position, then orientation as a quaternion, then commit. */
  void setWorldTransform(const btTransform &worldTrans) override;

private:
  PHY_IMotionState *m_motionState;
};
