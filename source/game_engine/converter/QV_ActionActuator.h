/* Plays a document action on an armature's game pose from the logic, with the armature's
 * priority between actions of one frame; scripts may also set single channels of the pose. */
#pragma once

#include "QV_BlendedActuator.h"

struct ScriptAttributeDef;
struct bPose;

class QV_ActionActuator : public QV_BlendedActuator
{
public:
  GUARDED_CLASS_ALLOC("QV_ActionActuator")

  enum { KIND = 14 };

  QV_ActionActuator(SCA_IObject *owner, const TextString &property_name,
                    const TextString &frame_property_name, float start, float end,
                    bAction *action, short play_type, short blendin, short priority,
                    bool end_reset, float stride);
  ~QV_ActionActuator() override;

  CValue *MakeReplica() override;
  void PrepareReplica() override;

  bPose *Pose() const { return m_pose; }
  bPose *UserPose() const { return m_userpose; }
  /* The pose the script channel calls work on, read from the armature when there is none. */
  bPose *EnsurePose();
  /* The user pose, made from the pose (without constraints) when there is none yet. */
  bPose *EnsureUserPose();

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  QV_ActionActuator(const QV_ActionActuator &other) = default;
  bool ApplyFrame(double time, bool &keepgoing) override;
  bool ReleaseUnlocksInput() const override { return m_end_reset; }
  const char *Label() const override { return "Action Actuator"; }

private:
  bool m_end_reset;
  bPose *m_pose = nullptr;
  bPose *m_blendpose = nullptr;
  bPose *m_userpose = nullptr;
};
