/* Parents its owner to an object, or removes the owner's parent, once per positive event. */
#pragma once

#include "SCA_IActuator.h"

class DV_GameObject;

class DV_ParentActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_ParentActuator")

  static constexpr int KIND = 19;
  enum Mode { DV_PARENT_NODEF = 0, DV_PARENT_SET = 1, DV_PARENT_REMOVE = 2 };

  DV_ParentActuator(SCA_IObject *owner, int mode, bool compound, bool ghost,
                    DV_GameObject *parent);
  ~DV_ParentActuator() override;

  bool Step() override;
  CValue *MakeReplica() override;
  void PrepareReplica() override;
  bool ForgetObject(SCA_IObject *object) override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  DV_GameObject *ParentObject() const { return m_parent; }
  /* Moves the registration to the new parent object (or none). */
  void SetParentObject(DV_GameObject *parent);

private:
  DV_ParentActuator(const DV_ParentActuator &other) = default;

  int m_mode;
  bool m_compound;
  bool m_ghost;
  DV_GameObject *m_parent;
};
