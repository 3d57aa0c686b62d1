/* Turns the owner so that one of its local axes points at a target, world +Z up, at once or
 * eased over updates; under a parent the result is written relative to it. */
#pragma once

#include "DV_TargetingActuator.h"

#include "MT_Mat3.h"

class DV_GameObject;

class DV_TrackToActuator : public DV_TargetingActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_TrackToActuator")

  enum { KIND = 9 };

  DV_TrackToActuator(SCA_IObject *owner, SCA_IObject *target, int time, bool allow_3d,
                     int track_axis, int up_axis);
  ~DV_TrackToActuator() override;

  CValue *MakeReplica() override;
  void PrepareReplica() override;
  bool Step(double current_time, bool frame) override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map) override;
  bool ForgetObject(SCA_IObject *object) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  DV_TrackToActuator(const DV_TrackToActuator &other) = default;

  bool m_allow_3d;
  int m_time;
  int m_track_axis;
  int m_up_axis;
  MT_Mat3 m_parent_local_orientation;
  SCA_IObject *m_parent = nullptr;
};
