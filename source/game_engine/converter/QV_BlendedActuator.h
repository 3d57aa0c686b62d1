/* An actuator that plays a frame range of a document action over time (PLAY, FLIPPER, LOOPSTOP,
 * LOOPEND and PROPERTY play types) and mixes each frame into what was shown before over a mix
 * length. The armature and the deformable object reset its mix progress when they take the
 * frame away from it. What a frame is applied to is the subclass's. */
#pragma once

#include "SCA_IActuator.h"

#include "MT_Point3.h"
#include "TextString.h"

struct ScriptAttributeDef;
struct bAction;

class QV_BlendedActuator : public SCA_IActuator
{
public:
  enum PlayType { PLAY = 0, FLIPPER = 2, LOOPSTOP = 3, LOOPEND = 4, PROPERTY = 6, STRIDE = 7 };

  QV_BlendedActuator(SCA_IObject *owner, int kind, const TextString &property_name,
                     const TextString &frame_property_name, float start, float end,
                     bAction *action, short play_type, short blendin, short priority,
                     float stride);

  bool Step(double current_time, bool frame) override;
  void PrepareReplica() override;
  void SetMixProgress(float progress) { m_blendframe = progress; }

  float LocalTime() const { return m_localtime; }
  float MixProgress() const { return m_blendframe; }
  bAction *GetAction() const { return m_action; }

  static int CheckPlayType(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckFrame(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckBlendTime(PyObjectPlus *self, const ScriptAttributeDef *def);
  /* The "action" attribute: the action's name, set by the name of a document action. */
  static PyObject *GetActionName(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int SetActionByName(PyObjectPlus *self, const ScriptAttributeDef *def, PyObject *value);

protected:
  QV_BlendedActuator(const QV_BlendedActuator &other) = default;

  /* Shows the local time on the owner; false when the owner gave the frame to a stronger
   * actuator. May end the play by clearing keepgoing. */
  virtual bool ApplyFrame(double time, bool &keepgoing) = 0;
  /* A release lets the next press start the play again (the action actuator's "continue"). */
  virtual bool ReleaseUnlocksInput() const { return false; }
  /* The script messages name the actuator ("Action Actuator"). */
  virtual const char *Label() const = 0;

  enum { REVERSE = 1, LOCKINPUT = 2, KEYUP = 4, ACTIVE = 8 };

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
  bAction *m_action;
  TextString m_propname;
  TextString m_framepropname;

private:
  void SetLocalTime(double time);
  void SetStartTime(double time);
};
