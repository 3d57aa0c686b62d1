/* Plays its owner's animation curves between a start and an end frame in one of several modes,
 * timed by the engine clock and the animation frame rate, or takes the frame from a property. */
#pragma once

#include "SCA_IActuator.h"
#include "TextString.h"

class DV_IpoActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_IpoActuator")

  static constexpr int KIND = 1;
  enum Mode {
    DV_IPOACT_NODEF = 0,
    DV_IPOACT_PLAY = 1,
    DV_IPOACT_PINGPONG = 2,
    DV_IPOACT_FLIPPER = 3,
    DV_IPOACT_LOOPSTOP = 4,
    DV_IPOACT_LOOPEND = 5,
    DV_IPOACT_FROM_PROP = 7,
  };

  DV_IpoActuator(SCA_IObject *owner, const TextString &property_name,
                 const TextString &frame_property_name, float start, float end, bool recurse,
                 int mode, bool as_force, bool add, bool local);

  bool Step(double current_time, bool frame) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  float LocalTime() const { return m_local_time; }

private:
  DV_IpoActuator(const DV_IpoActuator &other) = default;

  /* Sign of the play direction from start to end. */
  float Sense() const { return m_start < m_end ? 1.0f : -1.0f; }
  float NotStarted() const { return -2.0f * Sense() * (m_end - m_start) - 1.0f; }
  void SetStartTime(float time);
  void SetLocalTime(float time);
  bool ClampLocalTime();

  bool m_stop_requested = false;
  float m_start;
  float m_end;
  bool m_recurse;
  float m_local_time;
  float m_start_time;
  float m_direction = 1.0f;
  TextString m_property_name;
  TextString m_frame_property_name;
  bool m_as_force;
  bool m_add;
  bool m_local;
  bool m_playing = false;
  int m_mode;
};
