/* One constraint of an armature's game pose as scripts see it, with the game objects it targets
 * (their document objects are found when the list is built). */
#pragma once

#include "PyObjectPlus.h"

class DV_GameObject;
class QV_ArmatureObject;
struct Object;
struct bConstraint;
struct bPose;
struct bPoseChannel;

class QV_ArmatureConstraint : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("QV_ArmatureConstraint")

  QV_ArmatureConstraint(QV_ArmatureObject *armature, bPoseChannel *posechannel,
                        bConstraint *constraint, DV_GameObject *target,
                        DV_GameObject *subtarget);

  bConstraint *GetConstraint() const { return m_constraint; }
  const char *GetName() const { return m_name; }
  DV_GameObject *GetTarget() const { return m_target; }
  DV_GameObject *GetSubtarget() const { return m_subtarget; }

  /* Before the pose is evaluated: the targets' document objects take their game objects' world
   * transforms (and armature targets their game poses); after it they get their own back. */
  void UpdateTarget();
  void RestoreTarget();

  PyTypeObject *TypeRecord() override { return ScriptType(); }
  PyObject *ReprText() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  static PyObject *GetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int SetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def, PyObject *value);

private:
  bConstraint *m_constraint;
  bPoseChannel *m_posechannel;
  QV_ArmatureObject *m_armature;
  char m_name[64];
  DV_GameObject *m_target;
  DV_GameObject *m_subtarget;
  Object *m_blendtarget = nullptr;
  Object *m_blendsubtarget = nullptr;
  float m_blendmat[4][4];
  float m_blendsubmat[4][4];
  bPose *m_pose = nullptr;
  bPose *m_subpose = nullptr;
};
