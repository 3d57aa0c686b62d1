/* Plays a document action on an armature's game pose from the logic: PLAY, FLIPPER, LOOPSTOP,
 * LOOPEND and PROPERTY play types, mixing into the previous pose over blendin frames, and the
 * armature's priority between actions of one frame. */
#pragma once

#include "QV_BlendedActuator.h"

#include "MT_Point3.h"
#include "TextString.h"

struct ScriptAttributeDef;
struct bAction;
struct bPose;

class QV_ActionActuator : public QV_BlendedActuator
{
public:
  GUARDED_CLASS_ALLOC("QV_ActionActuator")

  enum { KIND = 14 };
  enum PlayType { PLAY = 0, FLIPPER = 2, LOOPSTOP = 3, LOOPEND = 4, PROPERTY = 6, STRIDE = 7 };

  QV_ActionActuator(SCA_IObject *owner, const TextString &property_name,
                    const TextString &frame_property_name, float start, float end,
                    bAction *action, short play_type, short blendin, short priority,
                    bool end_reset, float stride);
  ~QV_ActionActuator() override;

  bool Step(double current_time, bool frame) override;
  CValue *MakeReplica() override;
  void PrepareReplica() override;
  void SetMixProgress(float progress) override { m_blendframe = progress; }

  float LocalTime() const { return m_localtime; }
  float MixProgress() const { return m_blendframe; }
  bPose *Pose() const { return m_pose; }

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  static int CheckPlayType(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckFrame(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckBlendTime(PyObjectPlus *self, const ScriptAttributeDef *def);

protected:
  QV_ActionActuator(const QV_ActionActuator &other) = default;

private:
  enum { REVERSE = 1, LOCKINPUT = 2, KEYUP = 4, ACTIVE = 8 };

  void SetLocalTime(double time);
  void SetStartTime(double time);
  /* False when the armature gave the frame to a stronger action. */
  bool ApplyFrame(double time);

  MT_Point3 m_lastpos{0.0, 0.0, 0.0};
  float m_blendframe = 0.0f;
  int m_flag = 0;
  float m_startframe;
  float m_endframe;
  float m_starttime = 0.0f;
  float m_localtime;
  float m_lastUpdate = -1.0f;
  float m_blendin;
  float m_blendstart = 0.0f;
  float m_stridelength;
  short m_playtype;
  short m_priority;
  bool m_end_reset;
  bPose *m_pose = nullptr;
  bPose *m_blendpose = nullptr;
  bPose *m_userpose = nullptr;
  bAction *m_action;
  TextString m_propname;
  TextString m_framepropname;
};
