/* The game object of an armature. It keeps its own copy of the document pose (the game pose),
 * which actions write while the game runs; the document object's pose is swapped for it only
 * while the game pose is evaluated (between PushGamePose and PopGamePose). */
#pragma once

#include "DV_GameObject.h"

#include <vector>

class DV_QuorvixSceneConverter;
class QV_ArmatureChannel;
class QV_ArmatureConstraint;
class QV_BlendedActuator;
struct Bone;
struct Scene;
struct bArmature;
struct bPose;

class QV_ArmatureObject : public DV_GameObject
{
public:
  GUARDED_CLASS_ALLOC("QV_ArmatureObject")

  QV_ArmatureObject(void *scene, const SG_CallbackSet &callbacks, Object *armature,
                    Scene *document_scene);
  ~QV_ArmatureObject() override;

  int GameObjectKind() override { return 0; }
  /* A removed constraint target: the constraints forget it. */
  bool ForgetObject(SCA_IObject *object) override;
  void RelinkLogic(const std::map<SCA_IObject *, SCA_IObject *> &object_map) override;
  CValue *MakeReplica() override;
  bPose *StoredDocumentPose() override { return m_pose; }
  PyObjectPlus *ArmatureConstraintScript(const char *channel, const char *constraint) override;

  /* Puts the game pose in the document object and evaluates it once per action frame. */
  void PushGamePose();
  void PopGamePose();
  double LastActionTime() const { return m_lastframe; }
  /* Whether actuator (or, with none, a plain re-evaluation) may write this frame's pose at the
   * given priority; smaller numbers win, equal ones accumulate. */
  bool ClaimActionFrame(QV_BlendedActuator *actuator, short priority, double time);
  void WriteGamePose(bPose *pose);
  /* Writes the game pose's values into *pose, or makes *pose a copy without constraints. */
  void ReadGamePose(bPose **pose);
  void ReadGamePoseUnchecked(bPose **pose);
  bPose *GamePose() const { return m_pose; }
  Object *ArmatureDocumentObject() const { return m_objArma; }

  /* The constraints of the game pose that the game evaluates, with their targets' game
   * objects; made once every game object of the scene exists. */
  void BuildConstraintList(DV_QuorvixSceneConverter *converter);
  int GetConstraintNumber() const { return int(m_constraints.size()); }
  QV_ArmatureConstraint *FindConstraint(int index);
  /* By channel name and constraint name. */
  QV_ArmatureConstraint *FindConstraint(const char *channel, const char *constraint);
  static PyObject *GetConstraints(PyObjectPlus *self, const ScriptAttributeDef *def);

  /* One script channel per channel of the game pose, made on first use. */
  void BuildChannelList();
  int GetChannelNumber() const { return int(m_channels.size()); }
  /* Null when the index is out of range or no channel has that name. */
  QV_ArmatureChannel *FindChannel(int index);
  QV_ArmatureChannel *FindChannel(const char *name);

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  static PyObject *GetChannels(PyObjectPlus *self, const ScriptAttributeDef *def);

  /* The posed bone's matrix in armature space (column by column); false when no channel. */
  bool BonePoseMatrix(const Bone *bone, double matrix[16]);
  float BoneLength(const Bone *bone) const;

protected:
  QV_ArmatureObject(const QV_ArmatureObject &other);

private:
  Object *m_objArma;
  bArmature *m_armature;
  bPose *m_pose = nullptr;
  bPose *m_armpose = nullptr; /* the document's own pose while ours is pushed */
  bPose *m_framePose = nullptr;
  Scene *m_scene;
  double m_lastframe = 0.0;
  double m_timestep = 0.04;
  QV_BlendedActuator *m_activeAct = nullptr;
  short m_activePriority = 999;
  float m_obmat[4][4];
  double m_lastapplyframe = 0.0;
  std::vector<QV_ArmatureChannel *> m_channels;
  std::vector<QV_ArmatureConstraint *> m_constraints;
};
