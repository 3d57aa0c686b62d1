/*
 * Applies a motion brick's forces, moves and velocities to its owner on each step, or runs a servo
 * that drives the owner towards a target velocity by force. The constructor and the script setters
 * fill the vectors, RefreshZeroFlags derives the skip flags and squared lengths from them, and
 * Step reads both. In servo mode some fields change meaning: torque supplies the gains, dloc and
 * drot become the upper and lower force limits, and three local switches turn those limits on.
 * Ramp factors, the error integral and the previous error carry over between steps until a
 * negative event resets them.
 */
#include "DV_ObjectActuator.h"

#include "DV_GameObject.h"

#include <cmath>

namespace
{

/* The motion brick's own notion of zero, looser than the math library's. */
bool counts_as_zero(const MT_Vector3 &v)
{
  // The squared length is compared, so the cut-off is a length of 0.00001. A vector (0.000005, 0,
  // 0) has length2 2.5e-11 and counts as zero; (0.00002, 0, 0) has 4e-10 and does not.
  return std::fabs(v.length2()) < 1e-10;
}

} // namespace

DV_ObjectActuator::DV_ObjectActuator(SCA_IObject *owner, SCA_IObject *reference,
                                     const MT_Vector3 &force, const MT_Vector3 &torque,
                                     const MT_Vector3 &dloc, const MT_Vector3 &drot,
                                     const MT_Vector3 &linV, const MT_Vector3 &angV,
                                     short damping, const DV_LocalFlags &flags)
    : DV_TargetingActuator(owner, KIND, reference), m_force(force), m_torque(torque),
      m_dloc(dloc), m_drot(drot), m_linear_velocity(linV), m_angular_velocity(angV),
      m_pid(0.0, 0.0, 0.0), m_damping(damping), m_flags(flags)
{
  // The gains are copied out of the torque once, here, so a later change of m_torque does not
  // reach m_pid.
  if (m_flags.servoControl) {
    m_flags.useLocalForce = m_flags.useLocalLinV;
    m_pid = m_torque;
  }
  RefreshZeroFlags();
}

CValue *DV_ObjectActuator::MakeReplica()
{
  DV_ObjectActuator *replica = new DV_ObjectActuator(*this);
  replica->PrepareReplica();
  return replica;
}

// Has to run after a change to one of the six vectors, because Step trusts these flags and would
// go on skipping a force that has just been raised from zero.
void DV_ObjectActuator::RefreshZeroFlags()
{
  m_flags.zeroForce = counts_as_zero(m_force);
  m_flags.zeroTorque = counts_as_zero(m_torque);
  m_flags.zeroDLoc = counts_as_zero(m_dloc);
  m_flags.zeroDRot = counts_as_zero(m_drot);
  m_flags.zeroLinV = counts_as_zero(m_linear_velocity);
  m_flags.zeroAngV = counts_as_zero(m_angular_velocity);
  // The stored 0.0 never becomes a divisor in Ramp, since Step skips a velocity whose zero flag is
  // set.
  m_linear_length2 = m_flags.zeroLinV ? 0.0 : m_linear_velocity.length2();
  m_angular_length2 = m_flags.zeroAngV ? 0.0 : m_angular_velocity.length2();
}

// Scales the target by a factor that grows by 1/m_damping per call. The first call starts from the
// share of the target already reached: target (10, 0, 0), current (5, 0, 0) and damping 10 give
// 50/100 = 0.5, then 0.6, so (6, 0, 0) is returned. Later calls ignore the current velocity and go
// on to 0.7, 0.8 and so forth up to 1. Without damping the target is returned at once.
MT_Vector3 DV_ObjectActuator::Ramp(const MT_Vector3 &target, double length2,
                                   const MT_Vector3 &current, double &factor,
                                   bool &active) const
{
  if (m_damping <= 0) {
    return target;
  }
  if (!active) {
    factor = current.dot(target) / length2;
    active = true;
  }
  if (factor < 1.0) {
    factor += 1.0 / m_damping;
  }
  if (factor > 1.0) {
    factor = 1.0;
  }
  return factor * target;
}

bool DV_ObjectActuator::Step()
{
  const bool negative = TakeNegativeOnly();
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  if (negative) {
    // Only velocities that were set, not added, raise this flag, so a brick that merely pushed or
    // moved its owner has nothing to resolve.
    if (m_active_combined_velocity && owner != nullptr) {
      owner->ResolveCombinedVelocities(m_linear_velocity, m_angular_velocity,
                                       m_flags.useLocalLinV, m_flags.useLocalAngV);
      m_active_combined_velocity = false;
    }
    // Clearing these makes Ramp measure the current velocity afresh at the next activation, and
    // the servo likewise starts again without old errors.
    m_linear_damping_active = false;
    m_angular_damping_active = false;
    m_error_accumulator.setValue(0.0, 0.0, 0.0);
    m_previous_error.setValue(0.0, 0.0, 0.0);
    return false;
  }
  if (owner == nullptr) {
    return true;
  }

  if (m_flags.servoControl) {
    const double mass = owner->GetMass();
    if (mass < 1e-10) {
      return false;
    }
    MT_Vector3 v = owner->GetLinearVelocity(m_flags.useLocalLinV);
    if (DV_GameObject *reference = static_cast<DV_GameObject *>(m_target)) {
      const MT_Point3 relpos(owner->GetWorldLocation() - reference->GetWorldLocation());
      // The reference's velocity is taken at the owner's position relative to it, so a turning
      // reference contributes its spin as well.
      MT_Vector3 vel = reference->GetVelocity(relpos);
      if (m_flags.useLocalLinV) {
        // The transpose of a rotation matrix is its inverse, so this brings the world velocity
        // into the owner's axes, where v already is.
        vel = owner->GetWorldRotationMatrix().transposed() * vel;
      }
      v -= vel;
    }
    const MT_Vector3 e = m_linear_velocity - v;
    const MT_Vector3 dv = e - m_previous_error;
    MT_Vector3 integral = m_error_accumulator + e;
    // Multiplying by the mass lets the same gains give the same acceleration to light and heavy
    // objects. With only a proportional gain of 2, an error of 3 and mass 5, the force is 2 * 3 *
    // 5 = 30.
    m_force = m_pid.x() * e + m_pid.y() * integral + m_pid.z() * dv;
    m_force *= mass;
    /* The integral stands still on an axis while its force is clipped. */
    const bool limited[3] = {m_flags.useLocalTorque, m_flags.useLocalDLoc, m_flags.useLocalDRot};
    for (int axis = 0; axis < 3; axis++) {
      if (!limited[axis]) {
        continue;
      }
      // With an upper limit of 20, a force of 30 becomes 20 and the integral on that axis returns
      // to its previous value, so it cannot pile up while the servo is saturated.
      if (m_force[axis] > m_dloc[axis]) {
        m_force[axis] = m_dloc[axis];
        integral[axis] = m_error_accumulator[axis];
      }
      else if (m_force[axis] < m_drot[axis]) {
        m_force[axis] = m_drot[axis];
        integral[axis] = m_error_accumulator[axis];
      }
    }
    m_previous_error = e;
    m_error_accumulator = integral;
    owner->ApplyForce(m_force, m_flags.useLocalLinV);
    return true;
  }

  if (!m_flags.zeroForce) {
    owner->ApplyForce(m_force, m_flags.useLocalForce);
  }
  if (!m_flags.zeroTorque) {
    owner->ApplyTorque(m_torque, m_flags.useLocalTorque);
  }
  if (!m_flags.zeroDLoc) {
    owner->MoveBy(m_dloc, m_flags.useLocalDLoc);
  }
  if (!m_flags.zeroDRot) {
    owner->RotateBy(m_drot, m_flags.useLocalDRot);
  }
  if (!m_flags.zeroLinV) {
    // An added velocity is applied in full on every step and bypasses the damping ramp.
    if (m_flags.addLinV) {
      owner->AddLinearVelocity(m_linear_velocity, m_flags.useLocalLinV);
    }
    else {
      m_active_combined_velocity = true;
      owner->SetLinearVelocity(
          Ramp(m_linear_velocity, m_linear_length2, owner->GetLinearVelocity(m_flags.useLocalLinV),
               m_current_linear_factor, m_linear_damping_active),
          m_flags.useLocalLinV);
    }
  }
  if (!m_flags.zeroAngV) {
    m_active_combined_velocity = true;
    owner->SetAngularVelocity(
        Ramp(m_angular_velocity, m_angular_length2,
             owner->GetAngularVelocity(m_flags.useLocalAngV), m_current_angular_factor,
             m_angular_damping_active),
        m_flags.useLocalAngV);
  }
  // True keeps the actuator running, so forces and moves repeat each step until a negative event
  // arrives.
  return true;
}
