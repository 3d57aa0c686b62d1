/* The game renderer as the logic reaches it. The OpenGL rasterizers implement it; so far only
 * the motion-blur switches are needed above the rasterizer. */
#pragma once

#include "GuardedAllocation.h"

class RAS_IRasterizer
{
public:
  GUARDED_CLASS_ALLOC("RAS_IRasterizer")

  virtual ~RAS_IRasterizer() = default;

  virtual void EnableMotionBlur(float value) = 0;
  virtual void DisableMotionBlur() = 0;
  virtual float GetMotionBlurValue() = 0;
  /* 0 off, 1 switched on (the next frame loads the accumulation buffer), 2 running. */
  virtual int GetMotionBlurState() = 0;
  virtual void SetMotionBlurState(int state) = 0;
};
