/* Segments: the nodes of the kinematic tree the Jacobian iterations move.
 *
 * A segment starts at an offset from its parent's end, turns by a fixed rest basis and by
 * the current basis its degrees of freedom produce, and ends at its translation (normally
 * (0, length, 0)). Axes are numbered 0 (x), 1 (y), 2 (z): rotation axes, or translation axes
 * for IK_QTranslateSegment. A kind ignores limits and weights for an axis it lacks. Segments
 * form a tree through parent, first child and next sibling; a bone with rotation and
 * translation is a rotation segment whose composite partner is its own child, the
 * translation segment.
 *
 * Allocated from the guarded allocator, so a segment never released shows as a leaked
 * block. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Point3.h"
#include "MT_Vector3.h"
#include "MT_Xform.h"

#include <cstddef>

class IK_QDampedSystem;

class IK_QSegment
{
public:
  IK_QSegment(const IK_QSegment &) = delete;
  IK_QSegment &operator=(const IK_QSegment &) = delete;
  /* Leaves the parent's children and orphans its own children. */
  virtual ~IK_QSegment();

  /* Null when out of memory; the new-expression then constructs nothing. */
  static void *operator new(std::size_t size) noexcept;
  static void operator delete(void *block) noexcept;

  /* World axis of degree of freedom dof. */
  virtual MT_Vector3 dof_axis(int dof) const = 0;
  /* dof_axis into plain doubles; a global basis column is read in place, without the
   * virtual call and its vector temporary (the Jacobian fill runs it for every degree of
   * freedom of every iteration). */
  void dof_axis_to(int dof, double out[3]) const
  {
    const int c = m_dof_column[dof];
    if (c >= 0) {
      const MT_Mat3 &b = m_global.basis();
      out[0] = b[0][c];
      out[1] = b[1][c];
      out[2] = b[2][c];
      return;
    }
    const MT_Vector3 a = dof_axis(dof);
    out[0] = a.x();
    out[1] = a.y();
    out[2] = a.z();
  }
  /* Reads this segment's steps from system and forms the new values; true when a limit
   * clamped one (clamped then holds the steps that reach the limit, flags which ones). */
  virtual bool propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped,
                            bool flags[3]) = 0;
  virtual void freeze_dof(int dof, IK_QDampedSystem &system, const MT_Vector3 &clamped);
  virtual void commit_step() = 0;
  virtual void set_axis_limits(int axis, double lower, double upper);
  virtual void set_axis_weight(int axis, double weight);
  virtual void assign_rotation(const MT_Mat3 &basis);
  virtual void rescale(float factor);

  IK_QSegment *Parent() const { return m_parent; }
  IK_QSegment *Child() const { return m_child; }
  IK_QSegment *Sibling() const { return m_sibling; }
  /* The bone's translation part when this is its rotation part, else null. */
  IK_QSegment *Composite() const { return m_composite; }
  void SetComposite(IK_QSegment *seg) { m_composite = seg; }
  bool Translational() const { return m_translational; }

  int NumberOfDoF() const { return m_num_DoF; }
  bool HasAxis(int axis) const { return axis >= 0 && axis < 3 && (m_axes & (1u << axis)); }
  /* First column of this segment's degrees of freedom in the solver's systems. */
  int DoFId() const { return m_DoF_id; }
  void SetDoFId(int id) { m_DoF_id = id; }

  /* Leaves the former parent's children (wherever it stood) and joins the front of
   * parent's; nothing when parent already is the parent. */
  void set_parent(IK_QSegment *parent);
  /* Start relative to the parent's end, bases and a length along local y; the pose now
   * becomes the reference of the changes. */
  void set_transform(const MT_Vector3 &start, const MT_Mat3 &rest_basis, const MT_Mat3 &basis,
                     double length);
  /* World frames of this segment and everything below it, from the frame above. */
  void update_global(const MT_Xform &parent);
  /* The body of update_global, inlined into its plain and its AVX2 build. */
  inline void update_global_walk(const MT_Xform &parent);
  /* Folds a world rotation applied above the root into this segment's own basis. */
  void prepend_rotation(const MT_Mat3 &m);

  /* Basis at set_transform transposed times current basis. */
  MT_Mat3 basis_change() const { return m_saved_basis.transposed() * m_basis; }
  MT_Vector3 translation_change() const { return m_translation - m_saved_translation; }

  const MT_Vector3 &Start() const { return m_start; }
  const MT_Mat3 &RestBasis() const { return m_rest_basis; }
  const MT_Mat3 &Basis() const { return m_basis; }
  const MT_Vector3 &Translation() const { return m_translation; }
  /* Distance from the parent's end this segment's end can reach: |start| + length. */
  double MaxExtension() const { return m_max_extension; }
  const MT_Point3 &GlobalStart() const { return m_global_start; }
  const MT_Xform &GlobalTransform() const { return m_global; }
  MT_Point3 GlobalEnd() const { return m_global.origin(); }

  /* Direct pose writes for callers that place a result themselves. */
  void SetBasis(const MT_Mat3 &basis) { m_basis = basis; }
  void SetTranslation(const MT_Vector3 &translation) { m_translation = translation; }

  bool Locked(int dof) const { return m_locked[dof]; }
  void UnLock() { m_locked[0] = m_locked[1] = m_locked[2] = false; }
  /* Weight of each degree of freedom, in their order. */
  double DoFWeight(int dof) const { return m_weight[dof]; }

  /* False for an axis without limits (or absent); else the limits as accepted. */
  bool Limit(int axis, double *lower, double *upper) const;
  /* 1 until set; 0 for an absent axis. */
  double Weight(int axis) const;

protected:
  /* axes: bit a set for each axis a the kind has. */
  IK_QSegment(unsigned axes, bool translational);

  /* The kinds record what they accepted. */
  void note_limit(int axis, double lower, double upper);
  void note_weight(int axis, int dof, double weight);

  MT_Vector3 global_column(int k) const;
  /* The global basis column dof_axis returns for dof, -1 when it is none. Set by the
   * constructor to the axes in ascending order, one per degree of freedom. */
  void set_dof_column(int dof, int column) { m_dof_column[dof] = column; }

  MT_Mat3 m_basis;
  MT_Vector3 m_translation;
  bool m_locked[3] = {false, false, false};

private:
  IK_QSegment *m_parent = nullptr;
  IK_QSegment *m_child = nullptr;
  IK_QSegment *m_sibling = nullptr;
  IK_QSegment *m_composite = nullptr;
  bool m_translational;
  unsigned m_axes;
  int m_num_DoF;
  int m_DoF_id = 0;
  int m_dof_column[3] = {-1, -1, -1};

  MT_Vector3 m_start;
  MT_Mat3 m_rest_basis;
  MT_Mat3 m_saved_basis;
  MT_Vector3 m_saved_translation;
  double m_max_extension = 0.0;
  MT_Point3 m_global_start;
  MT_Xform m_global;

  double m_weight[3] = {1.0, 1.0, 1.0};
  bool m_limited[3] = {false, false, false};
  double m_lower[3] = {0.0, 0.0, 0.0};
  double m_upper[3] = {0.0, 0.0, 0.0};
  double m_axis_weight[3] = {1.0, 1.0, 1.0};
};

/* No degree of freedom: a bone that only carries its children. */
class IK_QNullSegment : public IK_QSegment
{
public:
  IK_QNullSegment();
  MT_Vector3 dof_axis(int dof) const override;
  bool propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped, bool flags[3]) override;
  void commit_step() override {}
  void assign_rotation(const MT_Mat3 &basis) override;
};

/* Rotation about one axis (0-2). */
class IK_QRevoluteSegment : public IK_QSegment
{
public:
  explicit IK_QRevoluteSegment(int axis);
  int Axis() const { return m_axis; }
  double Angle() const { return m_angle; }
  double NewAngle() const { return m_new_angle; }

  MT_Vector3 dof_axis(int dof) const override;
  bool propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped, bool flags[3]) override;
  void freeze_dof(int dof, IK_QDampedSystem &system, const MT_Vector3 &clamped) override;
  void commit_step() override;
  void set_axis_limits(int axis, double lower, double upper) override;
  void set_axis_weight(int axis, double weight) override;
  void assign_rotation(const MT_Mat3 &basis) override;

private:
  int m_axis;
  double m_angle = 0.0;
  double m_new_angle = 0.0;
  bool m_limited = false;
  double m_min = 0.0;
  double m_max = 0.0;
};

/* Bend about x or z (degree of freedom 0) after a twist about y (1). */
class IK_QElbowSegment : public IK_QSegment
{
public:
  explicit IK_QElbowSegment(int axis);
  int Axis() const { return m_axis; }
  double Bend() const { return m_bend; }
  double Twist() const { return m_twist; }

  MT_Vector3 dof_axis(int dof) const override;
  bool propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped, bool flags[3]) override;
  void freeze_dof(int dof, IK_QDampedSystem &system, const MT_Vector3 &clamped) override;
  void commit_step() override;
  void set_axis_limits(int axis, double lower, double upper) override;
  void set_axis_weight(int axis, double weight) override;
  void assign_rotation(const MT_Mat3 &basis) override;

private:
  void compose_basis();

  int m_axis;
  double m_twist = 0.0;
  double m_bend = 0.0;
  double m_new_twist = 0.0;
  double m_new_bend = 0.0;
  double m_cos_twist = 1.0;
  double m_sin_twist = 0.0;
  bool m_bend_limited = false;
  bool m_twist_limited = false;
  double m_bend_min = 0.0, m_bend_max = 0.0;
  double m_twist_min = 0.0, m_twist_max = 0.0;
};

/* Translation along one axis, two axes (lower first) or, with none given, all three. */
class IK_QTranslateSegment : public IK_QSegment
{
public:
  explicit IK_QTranslateSegment(int axis);
  IK_QTranslateSegment(int axis1, int axis2);
  IK_QTranslateSegment();

  MT_Vector3 dof_axis(int dof) const override;
  bool propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped, bool flags[3]) override;
  void freeze_dof(int dof, IK_QDampedSystem &system, const MT_Vector3 &clamped) override;
  void commit_step() override;
  void set_axis_limits(int axis, double lower, double upper) override;
  void set_axis_weight(int axis, double weight) override;
  void rescale(float factor) override;
  const MT_Vector3 &NewTranslation() const { return m_new_translation; }

private:
  int m_dof_axis[3] = {0, 0, 0};
  bool m_enabled[3] = {false, false, false};
  bool m_limited[3] = {false, false, false};
  MT_Vector3 m_new_translation{0.0, 0.0, 0.0};
  double m_min[3] = {0.0, 0.0, 0.0};
  double m_max[3] = {0.0, 0.0, 0.0};
};

/* Swing about x (degree of freedom 0) and z (1), never a twist about y. Limits are boxes
 * on the swing components, an ellipse when both are limited. */
class IK_QSwingSegment : public IK_QSegment
{
public:
  IK_QSwingSegment();

  MT_Vector3 dof_axis(int dof) const override;
  bool propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped, bool flags[3]) override;
  void freeze_dof(int dof, IK_QDampedSystem &system, const MT_Vector3 &clamped) override;
  void commit_step() override;
  void set_axis_limits(int axis, double lower, double upper) override;
  void set_axis_weight(int axis, double weight) override;
  void assign_rotation(const MT_Mat3 &basis) override;
  const MT_Mat3 &NewBasis() const { return m_new_basis; }
  double SwingMin(int i) const { return m_swing_min[i]; }
  double SwingMax(int i) const { return m_swing_max[i]; }

private:
  MT_Mat3 m_new_basis;
  bool m_limit_x = false, m_limit_z = false;
  double m_swing_min[2] = {0.0, 0.0};
  double m_swing_max[2] = {0.0, 0.0};
};

/* Rotation about all three axes: swing about x and z, twist about y. */
class IK_QSphericalSegment : public IK_QSegment
{
public:
  IK_QSphericalSegment();

  MT_Vector3 dof_axis(int dof) const override;
  bool propose_step(const IK_QDampedSystem &system, MT_Vector3 &clamped, bool flags[3]) override;
  void freeze_dof(int dof, IK_QDampedSystem &system, const MT_Vector3 &clamped) override;
  void commit_step() override;
  void set_axis_limits(int axis, double lower, double upper) override;
  void set_axis_weight(int axis, double weight) override;
  const MT_Mat3 &NewBasis() const { return m_new_basis; }

private:
  MT_Mat3 m_new_basis;
  bool m_limit_x = false, m_limit_twist = false, m_limit_z = false;
  double m_swing_min[2] = {0.0, 0.0};
  double m_swing_max[2] = {0.0, 0.0};
  double m_twist_min = 0.0, m_twist_max = 0.0;
  double m_held_x = 0.0, m_held_twist = 0.0, m_held_z = 0.0;
};

/* Moves (x, z) onto the ellipse of the four quadrant bounds when it lies outside; true when
 * it moved. */
bool IK_clamp_to_ellipse(double &x, double &z, const double min[2], const double max[2]);
/* out = basis times the rotation by the vector of steps; out may be basis. */
void IK_rotation_step(const MT_Mat3 &basis, const MT_Vector3 &steps, MT_Mat3 &out);
