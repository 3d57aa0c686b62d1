/* The motion brick: forces, torques, steps and velocities applied to its owner each update, or
 * in servo mode a PID law that drives the owner's linear velocity towards a target. */
#pragma once

#include "DV_TargetingActuator.h"

#include "MT_Vector3.h"

class DV_GameObject;

struct DV_LocalFlags {
  bool useLocalForce = false;
  bool useLocalTorque = false;
  bool useLocalDRot = false;
  bool useLocalDLoc = false;
  bool useLocalLinV = false;
  bool useLocalAngV = false;
  bool addLinV = false;
  bool servoControl = false;
  bool zeroForce = false;
  bool zeroTorque = false;
  bool zeroDRot = false;
  bool zeroDLoc = false;
  bool zeroLinV = false;
  bool zeroAngV = false;
};

/* Its target is the reference whose frame the servo velocity is measured in. */
class DV_ObjectActuator : public DV_TargetingActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_ObjectActuator")

  enum { KIND = 0 };

  DV_ObjectActuator(SCA_IObject *owner, SCA_IObject *reference, const MT_Vector3 &force,
                    const MT_Vector3 &torque, const MT_Vector3 &dloc, const MT_Vector3 &drot,
                    const MT_Vector3 &linV, const MT_Vector3 &angV, short damping,
                    const DV_LocalFlags &flags);

  CValue *MakeReplica() override;
  bool Step() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  /* The callback set of the linked linV and angV vectors; once, at game script type set-up. */
  static void RegisterMathCallbacks();

  void RefreshZeroFlags();
  const MT_Vector3 &Force() const { return m_force; }
  const MT_Vector3 &DLoc() const { return m_dloc; }
  const MT_Vector3 &DRot() const { return m_drot; }
  const MT_Vector3 &LinV() const { return m_linear_velocity; }
  const MT_Vector3 &AngV() const { return m_angular_velocity; }
  void SetLinV(const MT_Vector3 &linV)
  {
    m_linear_velocity = linV;
    RefreshZeroFlags();
  }
  void SetAngV(const MT_Vector3 &angV)
  {
    m_angular_velocity = angV;
    RefreshZeroFlags();
  }
  const DV_LocalFlags &Flags() const { return m_flags; }
  SCA_IObject *Reference() const { return Target(); }
  const MT_Vector3 &ErrorAccumulator() const { return m_error_accumulator; }

  static int CheckZeroFlags(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckPid(PyObjectPlus *self, const ScriptAttributeDef *def);
  /* Axis 0 to 2: [lower, upper, enabled] of the servo's force limit. */
  PyObject *ForceLimit(int axis);
  int SetForceLimit(int axis, PyObject *value);
  void SetReference(SCA_IObject *reference) { SetTarget(reference); }

protected:
  DV_ObjectActuator(const DV_ObjectActuator &other) = default;

  MT_Vector3 m_force;
  MT_Vector3 m_torque;
  MT_Vector3 m_dloc;
  MT_Vector3 m_drot;
  MT_Vector3 m_linear_velocity;
  MT_Vector3 m_angular_velocity;
  MT_Vector3 m_pid;
  double m_linear_length2 = 0.0;
  double m_angular_length2 = 0.0;
  double m_current_linear_factor = 0.0;
  double m_current_angular_factor = 0.0;
  short m_damping;
  MT_Vector3 m_previous_error{0.0, 0.0, 0.0};
  MT_Vector3 m_error_accumulator{0.0, 0.0, 0.0};
  DV_LocalFlags m_flags;
  bool m_active_combined_velocity = false;
  bool m_linear_damping_active = false;
  bool m_angular_damping_active = false;

private:
  /* One ramped set-velocity step shared by the linear and angular velocities. */
  MT_Vector3 Ramp(const MT_Vector3 &target, double length2, const MT_Vector3 &current,
                  double &factor, bool &active) const;
};
