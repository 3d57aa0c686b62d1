/* One constraint of an armature's game pose as scripts see it, with the game objects it targets
 * (their document objects are found when the list is built). */
#pragma once

#include "PyObjectPlus.h"

#include <map>

class DV_GameObject;
class QV_ArmatureObject;
class SCA_IObject;
struct Object;
struct bConstraint;
struct bPose;
struct bPoseChannel;

class QV_ArmatureConstraint : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("QV_ArmatureConstraint")

  /* Registers the armature with the targets, so that removing one clears it here. */
  QV_ArmatureConstraint(QV_ArmatureObject *armature, bPoseChannel *posechannel,
                        bConstraint *constraint, DV_GameObject *target,
                        DV_GameObject *subtarget);
  /* The constraint of a replica armature: the same targets, matrices and poses, on the channel
   * and constraint of the same names in the replica's game pose (inert when missing). */
  QV_ArmatureConstraint(const QV_ArmatureConstraint &other, QV_ArmatureObject *armature,
                        bPose *pose);
  ~QV_ArmatureConstraint() override;

  bConstraint *GetConstraint() const { return m_constraint; }
  const char *GetName() const { return m_name; }
  DV_GameObject *GetTarget() const { return m_target; }
  DV_GameObject *GetSubtarget() const { return m_subtarget; }

  /* Before the pose is evaluated: the targets' document objects take their game objects' world
   * transforms (and armature targets their game poses); after it they get their own back. */
  void UpdateTarget();
  void RestoreTarget();
  /* Only a constraint made with a target of that kind takes a new one. */
  void SetTarget(DV_GameObject *target);
  void SetSubtarget(DV_GameObject *subtarget);
  /* Clears a target or subtarget that is object; whether one was. */
  bool ForgetObject(SCA_IObject *object);
  /* Targets that were replicated along with the armature become their replicas. */
  void Relink(const std::map<SCA_IObject *, SCA_IObject *> &object_map);

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  static PyObject *GetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int SetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def, PyObject *value);

private:
  void Retarget(DV_GameObject *&slot, DV_GameObject *object, const Object *document);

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
