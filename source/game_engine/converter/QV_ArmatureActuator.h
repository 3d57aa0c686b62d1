/* Switches, reweights or runs the constraints of an armature from the logic. */
#pragma once

#include "SCA_IActuator.h"
#include "TextString.h"

#include <map>

class DV_GameObject;
class QV_ArmatureConstraint;

class QV_ArmatureActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("QV_ArmatureActuator")

  enum { KIND = 22 };
  /* The constructor takes the type as a plain int and m_type stores it as one, so the compiler
     does not hold it to 0 through 4. */
  enum Type { RUN = 0, ENABLE = 1, DISABLE = 2, SETTARGET = 3, SETWEIGHT = 4 };

  QV_ArmatureActuator(SCA_IObject *owner, int type, const char *channel, const char *constraint,
                      DV_GameObject *target, DV_GameObject *subtarget, float weight);
  ~QV_ArmatureActuator() override;

  bool Step(double current_time, bool frame) override;
  CValue *MakeReplica() override;
  void PrepareReplica() override;
  bool ForgetObject(SCA_IObject *object) override;
  /* A new owner has its own constraints. */
  void AssignOwner(SCA_IObject *owner) override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &object_map) override;
  QV_ArmatureConstraint *GetConstraint() const { return m_constraint; }
  DV_GameObject *GetTarget() const { return m_gametarget; }
  DV_GameObject *GetSubtarget() const { return m_gamesubtarget; }

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  /* The memberwise copy duplicates raw pointers: a fresh replica starts with its source's
     constraint and both its targets, while registrations held by those targets are not copied. */
  QV_ArmatureActuator(const QV_ArmatureActuator &other) = default;

private:
  void FindConstraint();
  /* Moves this actuator's registration from the object in slot to object. */
  void Retarget(DV_GameObject *&slot, DV_GameObject *object);
  static PyObject *GetObjectAttribute(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int SetObjectAttribute(PyObjectPlus *self, const ScriptAttributeDef *def,
                                PyObject *value);

  /* Null until a lookup succeeds, since the constructor receives only names; users of
     GetConstraint must allow for null. */
  QV_ArmatureConstraint *m_constraint = nullptr;
  /* Change either target through Retarget; a bare assignment would leave this actuator registered
     with the old object and not with the new one. */
  DV_GameObject *m_gametarget;
  DV_GameObject *m_gamesubtarget;
  /* The channel and constraint are kept by name because m_constraint belongs to one armature,
     while names can be looked up again under another owner. */
  TextString m_posechannel;
  TextString m_constraintname;
  float m_weight;
  int m_type;
};
