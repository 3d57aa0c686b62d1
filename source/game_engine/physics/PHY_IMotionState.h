/* How the physics side reads and writes the transform of something it does not own.
 * Orientation matrices are twelve floats: three columns of four, elements 3, 7 and 11 written
 * as 0 and ignored when read. Quaternions are x, y, z, w. */
#pragma once

#include "GuardedAllocation.h"

class PHY_IMotionState
{
public:
  GUARDED_CLASS_ALLOC("PHY_IMotionState")

  virtual ~PHY_IMotionState() = default;
  virtual void readPosition(float &x, float &y, float &z) = 0;
  virtual void readScaling(float &x, float &y, float &z) = 0;
  virtual void readOrientationMatrix(float *ori) = 0;
  virtual void readOrientationQuat(float &x, float &y, float &z, float &w) = 0;
  virtual void writeOrientationQuat(float x, float y, float z, float w) = 0;
  virtual void writeOrientationMatrix(const float *ori) = 0;
  virtual void writePosition(float x, float y, float z) = 0;
  /* Makes the written position and orientation effective. */
  virtual void commitTransforms() = 0;
};
