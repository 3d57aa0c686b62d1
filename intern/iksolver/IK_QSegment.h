/* Segments: the parts of a bone chain and their degrees of freedom.
 *
 * A segment has up to three axes, numbered 0 (x), 1 (y), 2 (z): rotation axes, or
 * translation axes for IK_QTranslateSegment. A kind ignores limits and weights for an axis
 * it lacks. Segments form a tree through parent, first child and next sibling; a bone with
 * rotation and translation is a rotation segment whose composite partner is its own child,
 * the translation segment.
 *
 * The Jacobian iterations are built with the solver proper; what is here is the segments'
 * pose as placed and as the solver leaves it, which the deltas compare. Allocated from the
 * guarded allocator, so a segment never released shows as a leaked block. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Vector3.h"

#include <cstddef>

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

  IK_QSegment *Parent() const { return m_parent; }
  IK_QSegment *Child() const { return m_child; }
  IK_QSegment *Sibling() const { return m_sibling; }
  /* The bone's translation part when this is its rotation part, else null. */
  IK_QSegment *Composite() const { return m_composite; }
  void SetComposite(IK_QSegment *seg) { m_composite = seg; }
  bool Translational() const { return m_translational; }

  int NumberOfDoF() const { return m_num_DoF; }
  bool HasAxis(int axis) const { return axis >= 0 && axis < 3 && (m_axes & (1u << axis)); }
  /* First column of this segment's degrees of freedom in the solver's Jacobian. */
  int DoFId() const { return m_DoF_id; }
  void SetDoFId(int id) { m_DoF_id = id; }

  /* Leaves the former parent's children and joins parent's (null: no parent). */
  void AttachToParent(IK_QSegment *parent);
  /* Start relative to the parent's end, bases and a length along local y; the pose now
   * becomes the reference of the deltas. */
  void Place(const MT_Vector3 &start, const MT_Mat3 &rest_basis, const MT_Mat3 &basis,
             double length);

  /* Placed basis transposed times current basis. */
  MT_Mat3 RotationDelta() const { return m_orig_basis.transposed() * m_basis; }
  MT_Vector3 TranslationDelta() const { return m_translation - m_orig_translation; }

  const MT_Vector3 &Start() const { return m_start; }
  const MT_Mat3 &RestBasis() const { return m_rest_basis; }
  const MT_Mat3 &Basis() const { return m_basis; }
  const MT_Vector3 &Translation() const { return m_translation; }
  /* Distance from the parent's end this segment's end can reach: |start| + length. */
  double MaxExtension() const { return m_max_extension; }

  /* The solver writes the pose it reaches through these. */
  void SetBasis(const MT_Mat3 &basis) { m_basis = basis; }
  void SetTranslation(const MT_Vector3 &translation) { m_translation = translation; }

  virtual void SetLimit(int axis, double lower, double upper);
  virtual void SetWeight(int axis, double weight);
  /* False for an axis without limits (or absent); else fills lower and upper. */
  bool Limit(int axis, double *lower, double *upper) const;
  /* 1 until set; 0 for an absent axis. */
  double Weight(int axis) const;

protected:
  /* axes: bit a set for each axis a the kind has. */
  IK_QSegment(unsigned axes, bool translational);

private:
  IK_QSegment *m_parent = nullptr;
  IK_QSegment *m_child = nullptr;
  IK_QSegment *m_sibling = nullptr;
  IK_QSegment *m_composite = nullptr;
  bool m_translational;
  unsigned m_axes;
  int m_num_DoF;
  int m_DoF_id = 0;

  MT_Vector3 m_start;
  MT_Mat3 m_rest_basis;
  MT_Mat3 m_basis;
  MT_Vector3 m_translation;
  MT_Mat3 m_orig_basis;
  MT_Vector3 m_orig_translation;
  double m_max_extension = 0.0;

  bool m_limited[3] = {false, false, false};
  double m_lower[3] = {0.0, 0.0, 0.0};
  double m_upper[3] = {0.0, 0.0, 0.0};
  double m_weight[3] = {1.0, 1.0, 1.0};
};

/* No degree of freedom: a bone that only carries its children. */
class IK_QNullSegment : public IK_QSegment
{
public:
  IK_QNullSegment();
};

/* Rotation about one axis (0-2). */
class IK_QRevoluteSegment : public IK_QSegment
{
public:
  explicit IK_QRevoluteSegment(int axis);
  int Axis() const { return m_axis; }

private:
  int m_axis;
};

/* Rotation about x and z. */
class IK_QSwingSegment : public IK_QSegment
{
public:
  IK_QSwingSegment();
};

/* Rotation about axis (0 or 2) and about y. */
class IK_QElbowSegment : public IK_QSegment
{
public:
  explicit IK_QElbowSegment(int axis);
  int Axis() const { return m_axis; }

private:
  int m_axis;
};

/* Rotation about all three axes. */
class IK_QSphericalSegment : public IK_QSegment
{
public:
  IK_QSphericalSegment();
};

/* Translation along one axis, two axes (lower first) or, with none given, all three. */
class IK_QTranslateSegment : public IK_QSegment
{
public:
  explicit IK_QTranslateSegment(int axis);
  IK_QTranslateSegment(int axis1, int axis2);
  IK_QTranslateSegment();
};
