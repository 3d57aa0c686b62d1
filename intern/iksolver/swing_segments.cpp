/* The kinds whose degrees of freedom are small rotations applied to a matrix, limited on a
 * swing-twist split of the proposed rotation. */
#include "IK_QDampedSystem.h"
#include "IK_QRotation.h"
#include "IK_QSegment.h"

#include "CPU_features.h"

#include <algorithm>
#include <cmath>

[[gnu::always_inline]] static inline void ik_rotation_step_body(const MT_Mat3 &basis,
                                                                const MT_Vector3 &v, MT_Mat3 &out)
{
  const double theta = v.length();
  // So short a vector gives no usable axis, so the basis is passed on unchanged.
  if (theta < 1e-10) {
    out = basis;
    return;
  }
  // The vector's direction is the axis and its length the angle: (0.3, 0, 0.4) is a turn of 0.5
  // radians about (0.6, 0, 0.8).
  const double x = v.x() / theta, y = v.y() / theta, z = v.z() / theta;
  const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
  /* In plain doubles: every segment takes a step each pass, and each vector temporary of
   * the matrix classes carries a vtable pointer to write. The rows go straight to out: a
   * returned matrix would be copied with wider loads than its stores, which stall. */
  const double R[3][3] = {{c + t * x * x, t * x * y - s * z, t * x * z + s * y},
                          {t * x * y + s * z, c + t * y * y, t * y * z - s * x},
                          {t * x * z - s * y, t * y * z + s * x, c + t * z * z}};
  double product[3][3];
  for (int r = 0; r < 3; r++) {
    for (int k = 0; k < 3; k++) {
      product[r][k] = basis[r][0] * R[0][k] + basis[r][1] * R[1][k] + basis[r][2] * R[2][k];
    }
  }
  // Written only once the product is complete, so out may be the same matrix as basis.
  for (int r = 0; r < 3; r++) {
    out[r].setValue(product[r]);
  }
}

/* Also compiled for AVX2 processors (without FMA, so with the same values), chosen on first
 * use as the segments' global transforms are. */
#if CPU_AVX2_VARIANTS
CPU_TARGET_AVX2 static void ik_rotation_step_avx2(const MT_Mat3 &basis, const MT_Vector3 &v,
                                                  MT_Mat3 &out)
{
  ik_rotation_step_body(basis, v, out);
}
#endif

void IK_rotation_step(const MT_Mat3 &basis, const MT_Vector3 &v, MT_Mat3 &out)
{
#if CPU_AVX2_VARIANTS
  if (CPU_has_avx2()) {
    ik_rotation_step_avx2(basis, v, out);
    return;
  }
#endif
  ik_rotation_step_body(basis, v, out);
}

bool IK_clamp_to_ellipse(double &x, double &z, const double min[2], const double max[2])
{
  // Each quadrant has its own quarter ellipse: the half axes come from the bounds on the side
  // where x and z lie.
  const double A = x >= 0.0 ? max[0] : -min[0];
  const double B = z >= 0.0 ? max[1] : -min[1];
  double a = std::fabs(x), b = std::fabs(z);

  // A half axis of zero cannot be divided by, so the two components are then limited separately.
  if (std::fabs(A) < 1e-10 || std::fabs(B) < 1e-10) {
    if (a <= A && b <= B) {
      return false;
    }
    a = std::min(a, A);
    b = std::min(b, B);
  } else {
    if (a * a / (A * A) + b * b / (B * B) <= 1.0) {
      return false;
    }
    // Without an x part the slope below is undefined; the point goes to the end of the z half
    // axis.
    if (a < 1e-10) {
      a = 0.0;
      b = B;
    } else {
      // Slides the point along its line to the origin, which keeps the direction of the swing.
      // With half axes 0.5 and 0.25, the point (0.4, 0.4) has slope 1 and lands near (0.224,
      // 0.224).
      const double k = b / a;
      a = std::sqrt(1.0 / (1.0 / (A * A) + k * k / (B * B)));
      b = k * a;
    }
  }
  x = x >= 0.0 ? a : -a;
  z = z >= 0.0 ? b : -b;
  return true;
}

/* Angle limits about a swing axis become bounds on the negated quaternion component. */
static void ik_swing_bounds(double lower, double upper, double &min, double &max)
{
  // Negation reverses the order, so the upper angle gives min: limits of -30 and 60 degrees become
  // -0.5 and about 0.259. The angles must lie within -pi and pi, where the sine of the half angle
  // still rises; the callers clamp them first.
  min = -std::sin(upper / 2.0);
  max = -std::sin(lower / 2.0);
}

/* One-axis box limit on a swing component; true when it moved. */
static bool ik_clamp_box(double &v, double lo, double hi)
{
  if (v < lo) {
    v = lo;
    return true;
  }
  if (v > hi) {
    v = hi;
    return true;
  }
  return false;
}

IK_QSwingSegment::IK_QSwingSegment() : IK_QSegment(5u, false)
{
  m_new_basis.set_identity();
}

MT_Vector3 IK_QSwingSegment::dof_axis(int dof) const
{
  return global_column(dof == 0 ? 0 : 2);
}

bool IK_QSwingSegment::propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped,
                                    bool flags[3])
{
  if (m_locked[0] && m_locked[1]) {
    return false;
  }
  const MT_Vector3 steps(system.step_of(DoFId()), 0.0, system.step_of(DoFId() + 1));
  MT_Mat3 turned;
  IK_rotation_step(m_basis, steps, turned);
  // Turns about x and z combine into a little twist, which this joint has no freedom for, so it is
  // taken out after each step.
  m_new_basis = IK_remove_twist(turned);
  // flags is left unwritten on this return and on the locked one above, so it has a meaning only
  // after a true result.
  if (!m_limit_x && !m_limit_z) {
    return false;
  }
  const MT_Vector3 split = IK_swing_twist_split(m_new_basis);
  double x = split.x(), z = split.z();
  flags[0] = flags[1] = false;
  // Two limits bound the components together, so both flags rise as one; a single limit is a plain
  // interval that leaves the other component alone.
  if (m_limit_x && m_limit_z) {
    flags[0] = flags[1] = IK_clamp_to_ellipse(x, z, m_swing_min, m_swing_max);
  } else if (m_limit_x) {
    flags[0] = ik_clamp_box(x, m_swing_min[0], m_swing_max[0]);
  } else {
    flags[1] = ik_clamp_box(z, m_swing_min[1], m_swing_max[1]);
  }
  if (!flags[0] && !flags[1]) {
    return false;
  }
  m_new_basis = IK_swing_matrix(x, z);
  // The turn from the current basis to the clamped one, in the segment's own axes: the step that
  // would have ended on the limit.
  const MT_Vector3 r = IK_rotation_vector(m_basis.transposed() * m_new_basis);
  // Packed by degree of freedom, not by axis: z sits in slot 1, where freeze_dof reads it.
  clamped.setValue(r.x(), r.z(), 0.0);
  return true;
}

void IK_QSwingSegment::freeze_dof(int, IK_QDampedSystem &system, const MT_Vector3 &clamped)
{
  // Whichever degree is named, both are locked, as clamped describes one joint rotation about x
  // and z.
  m_locked[0] = m_locked[1] = true;
  system.freeze(DoFId(), clamped.x());
  system.freeze(DoFId() + 1, clamped.y());
}

void IK_QSwingSegment::commit_step()
{
  m_basis = m_new_basis;
}

void IK_QSwingSegment::set_axis_limits(int axis, double lower, double upper)
{
  if (!(lower < upper) || (axis != 0 && axis != 2)) {
    return;
  }
  lower = std::clamp(lower, -M_PI, M_PI);
  upper = std::clamp(upper, -M_PI, M_PI);
  const int i = axis == 0 ? 0 : 1;
  ik_swing_bounds(lower, upper, m_swing_min[i], m_swing_max[i]);
  (axis == 0 ? m_limit_x : m_limit_z) = true;
  note_limit(axis, lower, upper);
}

void IK_QSwingSegment::set_axis_weight(int axis, double weight)
{
  if (axis == 0) {
    note_weight(axis, 0, weight);
  } else if (axis == 2) {
    note_weight(axis, 1, weight);
  }
}

void IK_QSwingSegment::assign_rotation(const MT_Mat3 &basis)
{
  m_basis = IK_remove_twist(basis);
  m_new_basis = m_basis;
}

IK_QSphericalSegment::IK_QSphericalSegment() : IK_QSegment(7u, false)
{
  m_new_basis.set_identity();
}

MT_Vector3 IK_QSphericalSegment::dof_axis(int dof) const
{
  return global_column(dof);
}

bool IK_QSphericalSegment::propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped,
                                        bool flags[3])
{
  if (m_locked[0] && m_locked[1] && m_locked[2]) {
    return false;
  }
  const int id = DoFId();
  const MT_Vector3 steps(system.step_of(id), system.step_of(id + 1), system.step_of(id + 2));
  IK_rotation_step(m_basis, steps, m_new_basis);
  if (!m_limit_x && !m_limit_twist && !m_limit_z) {
    return false;
  }
  const MT_Vector3 split = IK_swing_twist_split(m_new_basis);
  // A locked part comes from the value stored at its clamp, not from the turned matrix, where the
  // steps of the other parts may have shifted it.
  double x = m_locked[0] ? m_held_x : split.x();
  double twist = m_locked[1] ? m_held_twist : split.y();
  double z = m_locked[2] ? m_held_z : split.z();
  flags[0] = flags[1] = flags[2] = false;

  if (m_limit_twist) {
    if (twist > m_twist_max) {
      twist = m_twist_max;
      flags[1] = true;
    } else if (twist < m_twist_min) {
      twist = m_twist_min;
      flags[1] = true;
    }
  }
  if (m_limit_x && m_limit_z) {
    flags[0] = flags[2] = IK_clamp_to_ellipse(x, z, m_swing_min, m_swing_max);
  } else if (m_limit_x) {
    flags[0] = ik_clamp_box(x, m_swing_min[0], m_swing_max[0]);
  } else if (m_limit_z) {
    flags[2] = ik_clamp_box(z, m_swing_min[1], m_swing_max[1]);
  }

  if (flags[0] || flags[1] || flags[2]) {
    // Swing on the left and twist on the right, the order in which IK_swing_twist_split takes them
    // apart.
    m_new_basis = IK_swing_matrix(x, z) * IK_axis_rotation(1, twist);
    clamped = IK_rotation_vector(m_basis.transposed() * m_new_basis);
    // Stored only while unlocked, so a later pass cannot move a value that is already frozen.
    // Swing and twist are kept apart because one may be locked while the other still turns.
    if (!m_locked[0] && !m_locked[2] && (flags[0] || flags[2])) {
      m_held_x = x;
      m_held_z = z;
    }
    if (!m_locked[1] && flags[1]) {
      m_held_twist = twist;
    }
    return true;
  }
  if (m_locked[0] || m_locked[1] || m_locked[2]) {
    // No limit was met in this pass, but the steps turned the matrix as a whole; rebuilding it
    // puts the held parts back.
    m_new_basis = IK_swing_matrix(x, z) * IK_axis_rotation(1, twist);
  }
  return false;
}

void IK_QSphericalSegment::freeze_dof(int dof, IK_QDampedSystem &system,
                                      const MT_Vector3 &clamped)
{
  if (dof == 1) {
    m_locked[1] = true;
    system.freeze(DoFId() + 1, clamped.y());
  } else {
    // The swing components are held as a pair, so naming either one freezes both, while the twist
    // can be locked alone.
    m_locked[0] = m_locked[2] = true;
    system.freeze(DoFId(), clamped.x());
    system.freeze(DoFId() + 2, clamped.z());
  }
}

void IK_QSphericalSegment::commit_step()
{
  // The matrix itself is the state here, with no angles to rebuild it from; the next step is
  // multiplied onto it.
  m_basis = m_new_basis;
}

void IK_QSphericalSegment::set_axis_limits(int axis, double lower, double upper)
{
  if (!(lower < upper) || axis < 0 || axis > 2) {
    return;
  }
  lower = std::clamp(lower, -M_PI, M_PI);
  upper = std::clamp(upper, -M_PI, M_PI);
  if (axis == 1) {
    // propose_step compares the twist as an angle, so these bounds are stored unconverted, unlike
    // the swing bounds below.
    m_twist_min = lower;
    m_twist_max = upper;
    m_limit_twist = true;
  } else {
    const int i = axis == 0 ? 0 : 1;
    ik_swing_bounds(lower, upper, m_swing_min[i], m_swing_max[i]);
    (axis == 0 ? m_limit_x : m_limit_z) = true;
  }
  note_limit(axis, lower, upper);
}

void IK_QSphericalSegment::set_axis_weight(int axis, double weight)
{
  if (axis >= 0 && axis <= 2) {
    note_weight(axis, axis, weight);
  }
}
