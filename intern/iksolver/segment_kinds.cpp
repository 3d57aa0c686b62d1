/* The kinds whose degrees of freedom are plain angles or distances with interval limits. */
#include "IK_QDampedSystem.h"
#include "IK_QRotation.h"
#include "IK_QSegment.h"

#include <algorithm>
#include <cassert>
#include <cmath>

static unsigned ik_axis_bit(int axis)
{
  assert(axis >= 0 && axis < 3 && "segment axis out of range");
  return 1u << axis;
}

static double ik_clamp_angle(double a)
{
  return std::clamp(a, -M_PI, M_PI);
}

/* Tests proposed against [lo, hi] with strict comparisons; on a clamp sets the step that
 * reaches the bound from current. */
static bool ik_clamp_value(double &proposed, double current, double lo, double hi, double &step)
{
  // A value exactly on a bound passes without a flag. With current 0.9, hi 1.0 and proposed 1.3,
  // step becomes 0.1; without a clamp, step keeps its old value.
  if (proposed > hi) {
    step = hi - current;
    proposed = hi;
    return true;
  }
  if (proposed < lo) {
    step = lo - current;
    proposed = lo;
    return true;
  }
  return false;
}

IK_QRevoluteSegment::IK_QRevoluteSegment(int axis)
    : IK_QSegment(ik_axis_bit(axis), false), m_axis(axis)
{
}

MT_Vector3 IK_QRevoluteSegment::dof_axis(int) const
{
  // Turning about an axis leaves that axis in place, so this column does not depend on the
  // segment's own angle.
  return global_column(m_axis);
}

bool IK_QRevoluteSegment::propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped,
                                       bool flags[3])
{
  // A locked angle returns before m_new_angle is touched, so the bound reached when it was clamped
  // is still there for commit_step.
  if (m_locked[0]) {
    return false;
  }
  m_new_angle = m_angle + system.step_of(DoFId());
  flags[0] = false;
  if (!m_limited) {
    return false;
  }
  double step = 0.0;
  if (!ik_clamp_value(m_new_angle, m_angle, m_min, m_max, step)) {
    return false;
  }
  clamped.x() = step;
  // Current plus step replaces the bound itself, so that the pending angle agrees to the last
  // digit with the step reported in clamped.
  m_new_angle = m_angle + step;
  flags[0] = true;
  return true;
}

void IK_QRevoluteSegment::freeze_dof(int, IK_QDampedSystem &system, const MT_Vector3 &clamped)
{
  m_locked[0] = true;
  system.freeze(DoFId(), clamped.x());
}

void IK_QRevoluteSegment::commit_step()
{
  m_angle = m_new_angle;
  // Rebuilt from the angle instead of multiplied onto the old matrix, so rounding does not pile up
  // in the matrix over the iterations.
  m_basis = IK_axis_rotation(m_axis, m_angle);
}

void IK_QRevoluteSegment::set_axis_limits(int axis, double lower, double upper)
{
  // Written as a negation so that NaN is turned away along with empty and reversed ranges.
  if (!(lower < upper) || axis != m_axis) {
    return;
  }
  m_min = ik_clamp_angle(lower);
  m_max = ik_clamp_angle(upper);
  m_limited = true;
  note_limit(axis, m_min, m_max);
}

void IK_QRevoluteSegment::set_axis_weight(int axis, double weight)
{
  if (axis == m_axis) {
    note_weight(axis, 0, weight);
  }
}

void IK_QRevoluteSegment::assign_rotation(const MT_Mat3 &basis)
{
  // IK_twist covers the full turn, while the Euler value for y is an atan2 with a non-negative
  // second argument and stays within a quarter turn either way. Whatever basis holds beyond the
  // one axis is dropped.
  m_angle = m_axis == 1 ? IK_twist(basis) : IK_euler_component(basis, m_axis);
  m_new_angle = m_angle;
  m_basis = IK_axis_rotation(m_axis, m_angle);
}

IK_QElbowSegment::IK_QElbowSegment(int axis)
    : IK_QSegment(ik_axis_bit(axis) | ik_axis_bit(1), false), m_axis(axis)
{
  assert((axis == 0 || axis == 2) && "an elbow bends about x or z");
  /* The bend axis turns with the twist; the twist axis is local y. */
  set_dof_column(0, -1);
  // The base constructor numbers the columns by rising axis, which for a z bend would put y first;
  // here the bend is degree 0 and the twist degree 1 for both bend axes.
  set_dof_column(1, 1);
}

MT_Vector3 IK_QElbowSegment::dof_axis(int dof) const
{
  if (dof == 1) {
    return global_column(1);
  }
  // The basis ends in bend times twist, so in the segment's own frame the bend axis appears turned
  // back by the twist: at a twist of 90 degrees, an x bend lies along local z.
  const MT_Vector3 local = m_axis == 0 ? MT_Vector3(m_cos_twist, 0.0, m_sin_twist) :
                                         MT_Vector3(-m_sin_twist, 0.0, m_cos_twist);
  return GlobalTransform().basis() * local;
}

bool IK_QElbowSegment::propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped,
                                    bool flags[3])
{
  if (m_locked[0] && m_locked[1]) {
    return false;
  }
  flags[0] = flags[1] = false;
  // A locked degree keeps its pending value and a false flag while the other goes on moving.
  if (!m_locked[0]) {
    m_new_bend = m_bend + system.step_of(DoFId());
    if (m_bend_limited) {
      flags[0] = ik_clamp_value(m_new_bend, m_bend, m_bend_min, m_bend_max, clamped.x());
    }
  }
  if (!m_locked[1]) {
    m_new_twist = m_twist + system.step_of(DoFId() + 1);
    if (m_twist_limited) {
      flags[1] = ik_clamp_value(m_new_twist, m_twist, m_twist_min, m_twist_max, clamped.y());
    }
  }
  return flags[0] || flags[1];
}

void IK_QElbowSegment::freeze_dof(int dof, IK_QDampedSystem &system, const MT_Vector3 &clamped)
{
  if (dof == 0) {
    m_locked[0] = true;
    system.freeze(DoFId(), clamped.x());
  } else {
    m_locked[1] = true;
    system.freeze(DoFId() + 1, clamped.y());
  }
}

void IK_QElbowSegment::compose_basis()
{
  // dof_axis reads this sine and cosine, so a change to m_twist has to be followed by a call here,
  // or the bend axis no longer fits the matrix.
  m_cos_twist = std::cos(m_twist);
  m_sin_twist = std::sin(m_twist);
  m_basis = IK_axis_rotation(m_axis, m_bend) *
            IK_axis_rotation(1, m_sin_twist, m_cos_twist);
}

void IK_QElbowSegment::commit_step()
{
  m_bend = m_new_bend;
  m_twist = m_new_twist;
  compose_basis();
}

void IK_QElbowSegment::set_axis_limits(int axis, double lower, double upper)
{
  if (!(lower < upper)) {
    return;
  }
  lower = ik_clamp_angle(lower);
  upper = ik_clamp_angle(upper);
  if (axis == 1) {
    m_twist_min = lower;
    m_twist_max = upper;
    m_twist_limited = true;
  } else if (axis == m_axis) {
    m_bend_min = lower;
    m_bend_max = upper;
    m_bend_limited = true;
  } else {
    return;
  }
  note_limit(axis, lower, upper);
}

void IK_QElbowSegment::set_axis_weight(int axis, double weight)
{
  if (axis == m_axis) {
    note_weight(axis, 0, weight);
  } else if (axis == 1) {
    note_weight(axis, 1, weight);
  }
}

void IK_QElbowSegment::assign_rotation(const MT_Mat3 &basis)
{
  m_twist = IK_twist(basis);
  // The twist has to come off first: for a z bend of 30 degrees under a twist of 60, the Euler
  // value of the full matrix would be about 49 degrees.
  m_bend = IK_euler_component(IK_remove_twist(basis), m_axis);
  m_new_twist = m_twist;
  m_new_bend = m_bend;
  compose_basis();
}

IK_QTranslateSegment::IK_QTranslateSegment(int axis) : IK_QSegment(ik_axis_bit(axis), true)
{
  m_dof_axis[0] = axis;
  m_enabled[axis] = true;
}

IK_QTranslateSegment::IK_QTranslateSegment(int axis1, int axis2)
    : IK_QSegment(ik_axis_bit(axis1) | ik_axis_bit(axis2), true)
{
  // propose_step counts degrees by rising axis, so m_dof_axis has to follow the same order.
  assert(axis1 < axis2 && "translation axes are given lower first");
  m_dof_axis[0] = axis1;
  m_dof_axis[1] = axis2;
  set_dof_column(0, axis1);
  set_dof_column(1, axis2);
  m_enabled[axis1] = m_enabled[axis2] = true;
}

IK_QTranslateSegment::IK_QTranslateSegment() : IK_QSegment(7u, true)
{
  for (int i = 0; i < 3; i++) {
    m_dof_axis[i] = i;
    m_enabled[i] = true;
  }
}

MT_Vector3 IK_QTranslateSegment::dof_axis(int dof) const
{
  return global_column(m_dof_axis[dof]);
}

bool IK_QTranslateSegment::propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped,
                                        bool flags[3])
{
  bool any = false;
  int d = 0;
  for (int i = 0; i < 3; i++) {
    if (!m_enabled[i]) {
      // commit_step overwrites all three components, so an axis without freedom must carry its
      // current value over.
      m_new_translation[i] = m_translation[i];
      continue;
    }
    flags[d] = false;
    if (!m_locked[d]) {
      m_new_translation[i] = m_translation[i] + system.step_of(DoFId() + d);
      if (m_limited[i]) {
        flags[d] = ik_clamp_value(m_new_translation[i], m_translation[i], m_min[i], m_max[i],
                                  clamped[d]);
        any = any || flags[d];
      }
    }
    // Locked degrees are counted too. With x and z enabled, z reads the step at DoFId() + 1
    // whether or not x is locked.
    d++;
  }
  return any;
}

void IK_QTranslateSegment::freeze_dof(int dof, IK_QDampedSystem &system,
                                      const MT_Vector3 &clamped)
{
  m_locked[dof] = true;
  system.freeze(DoFId() + dof, clamped[dof]);
}

void IK_QTranslateSegment::commit_step()
{
  m_translation = m_new_translation;
}

void IK_QTranslateSegment::set_axis_limits(int axis, double lower, double upper)
{
  // Unlike the angle limits, equal bounds are accepted and pin the axis to one distance.
  if (axis < 0 || axis > 2 || !(lower <= upper)) {
    return;
  }
  m_min[axis] = lower;
  m_max[axis] = upper;
  m_limited[axis] = true;
  note_limit(axis, lower, upper);
}

void IK_QTranslateSegment::set_axis_weight(int axis, double weight)
{
  for (int d = 0; d < NumberOfDoF(); d++) {
    if (m_dof_axis[d] == axis) {
      note_weight(axis, d, weight);
    }
  }
}

void IK_QTranslateSegment::rescale(float factor)
{
  IK_QSegment::rescale(factor);
  const double f = double(factor);
  // The pending translation and the bounds are lengths too and must keep the scale of
  // m_translation: at factor 0.5, bounds of -1 and 2 become -0.5 and 1.
  m_new_translation *= f;
  for (int i = 0; i < 3; i++) {
    m_min[i] *= f;
    m_max[i] *= f;
  }
}
