/* Sets its owner's visibility and occluder flags, optionally on its children too, once per
 * positive event. */
#pragma once

#include "SCA_IActuator.h"

class DV_VisibilityActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_VisibilityActuator")

  static constexpr int KIND = 17;

  DV_VisibilityActuator(SCA_IObject *owner, bool visible, bool occlusion, bool recursive);

  bool Step() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  DV_VisibilityActuator(const DV_VisibilityActuator &other) = default;

  bool m_visible;
  bool m_occlusion;
  bool m_recursive;
};
