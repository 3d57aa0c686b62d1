/* An actuator that mixes its animation into the previous pose over a mix length: the armature
 * and the deformable object reset its mix progress when they take the frame away from it. */
#pragma once

#include "SCA_IActuator.h"

class QV_BlendedActuator : public SCA_IActuator
{
public:
  QV_BlendedActuator(SCA_IObject *owner, int kind) : SCA_IActuator(owner, kind) {}
  virtual void SetMixProgress(float progress) = 0;
};
