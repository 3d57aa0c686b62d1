/* The pole-vector constraint: before the iterations, the whole tree turns about its root so
 * that the chain's bending plane faces the pole target. */
#include "IK_QChainSolver.h"

#include "IK_QRotation.h"
#include "IK_QSegment.h"
#include "IK_QTask.h"

#include <cmath>

static bool ik_is_zero(const MT_Vector3 &v)
{
  return v.length2() == 0.0;
}

/* Second row of the chain's frame for the reference axis turned by angle. */
static MT_Vector3 ik_turned_plane(const MT_Vector3 &dir, const MT_Vector3 &X, const MT_Vector3 &Z,
                                  float angle)
{
  const MT_Vector3 ref = X * double(std::cos(angle)) + Z * double(std::sin(angle));
  return IK_normalized_or_zero(dir.cross(ref)).cross(dir);
}

void IK_QChainSolver::apply_pole(IK_QSegment *root, const std::vector<IK_QTask *> &tasks)
{
  for (;;) {
    m_pole_applied = false;
    if (!m_pole_constraint) {
      return;
    }
    int positions = 0;
    for (const IK_QTask *task : tasks) {
      positions += task->is_position() ? 1 : 0;
    }
    if (positions >= 2) {
      m_pole_constraint = false;
      return;
    }

    root->update_global(m_root_transform);
    const MT_Vector3 r = root->GlobalStart();
    const MT_Vector3 e = m_pole_tip->GlobalEnd();
    const MT_Vector3 dir = IK_normalized_or_zero(e - r);

    const MT_Mat3 &root_basis = root->GlobalTransform().basis();
    const MT_Vector3 X = IK_matrix_column(root_basis, 0);
    const MT_Vector3 Z = IK_matrix_column(root_basis, 2);
    const double s = double(std::sin(m_pole_angle));
    const double c = double(std::cos(m_pole_angle));
    const MT_Vector3 ref = X * c + Z * s;

    const MT_Vector3 goal_dir =
        m_find_pole_angle ? dir : IK_normalized_or_zero(m_pole_tip_goal - r);
    const MT_Vector3 pole_dir = IK_normalized_or_zero(m_pole_goal - r);

    const MT_Vector3 a0 = IK_normalized_or_zero(dir.cross(ref));
    const MT_Vector3 a1 = a0.cross(dir);
    const MT_Vector3 a2 = -dir;
    const MT_Vector3 b0 = IK_normalized_or_zero(goal_dir.cross(pole_dir));
    const MT_Vector3 b1 = b0.cross(goal_dir);
    const MT_Vector3 b2 = -goal_dir;

    /* Points on the root or on the chain's line leave a frame without rows; turning by it
     * would flatten the tree, so the pole sits this solve out. */
    if (ik_is_zero(a0) || ik_is_zero(b0) || ik_is_zero(dir) || ik_is_zero(goal_dir)) {
      m_find_pole_angle = false;
      return;
    }

    if (m_find_pole_angle) {
      /* The arc cosine has no sign: of the two turns of the reference, take the one that
       * brings the current plane onto the target's, so that switching the pole on does not
       * make the chain jump. */
      const float angle = float(IK_angle_between(a1, b1));
      m_pole_angle = angle;
      if (ik_turned_plane(dir, X, Z, -angle).dot(b1) > ik_turned_plane(dir, X, Z, angle).dot(b1)) {
        m_pole_angle = -angle;
      }
      m_find_pole_angle = false;
      continue;
    }

    const MT_Mat3 A(a0.x(), a0.y(), a0.z(), a1.x(), a1.y(), a1.z(), a2.x(), a2.y(), a2.z());
    const MT_Mat3 B(b0.x(), b0.y(), b0.z(), b1.x(), b1.y(), b1.z(), b2.x(), b2.y(), b2.z());
    const MT_Mat3 M = B.transposed() * A;
    m_root_transform.basis() = M * m_root_transform.basis();
    m_root_transform.origin() = MT_Point3(M * m_root_transform.origin());
    m_pole_applied = true;
    return;
  }
}
