/* An actuator that acts towards one other object, its target: registered with it, so that
 * removals forget it and replication moves it to the target's replica; scripts read and set it
 * as "object". */
#pragma once

#include "SCA_IActuator.h"

class DV_TargetingActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_TargetingActuator")

  DV_TargetingActuator(SCA_IObject *owner, int kind, SCA_IObject *target);
  ~DV_TargetingActuator() override;

  void PrepareReplica() override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map) override;
  bool ForgetObject(SCA_IObject *object) override;

  SCA_IObject *Target() const { return m_target; }
  void SetTarget(SCA_IObject *target);

  static PyObject *GetScriptTarget(PyObjectPlus *self, const ScriptAttributeDef *def);
  /* A game object, its name or None; errors start with prefix. */
  static int SetScriptTarget(PyObjectPlus *self, PyObject *value, const char *prefix);

protected:
  DV_TargetingActuator(const DV_TargetingActuator &other) = default;

  SCA_IObject *m_target;
};
