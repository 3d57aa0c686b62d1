#include "IK_QSegment.h"

#include "MEM_guardedalloc.h"

#include <bit>
#include <cassert>

void *IK_QSegment::operator new(std::size_t size) noexcept
{
  return MEM_alloc_block(size, "IK_QSegment");
}

void IK_QSegment::operator delete(void *block) noexcept
{
  if (block) {
    MEM_free_block(block);
  }
}

IK_QSegment::IK_QSegment(unsigned axes, bool translational)
    : m_translational(translational), m_axes(axes), m_num_DoF(std::popcount(axes))
{
  assert(axes < 8 && "segment axes are bits 0-2");
  m_start.setValue(0.0, 0.0, 0.0);
  m_rest_basis.set_identity();
  m_basis.set_identity();
  m_translation.setValue(0.0, 0.0, 0.0);
  m_orig_basis.set_identity();
  m_orig_translation.setValue(0.0, 0.0, 0.0);
}

IK_QSegment::~IK_QSegment()
{
  /* Callers release segments in any order; nobody may be left pointing at this one. */
  if (m_parent && m_parent->m_composite == this) {
    m_parent->m_composite = nullptr;
  }
  AttachToParent(nullptr);
  IK_QSegment *child = m_child;
  while (child) {
    IK_QSegment *next = child->m_sibling;
    child->m_parent = nullptr;
    child->m_sibling = nullptr;
    child = next;
  }
  m_child = nullptr;
}

void IK_QSegment::AttachToParent(IK_QSegment *parent)
{
  if (m_parent) {
    IK_QSegment **link = &m_parent->m_child;
    while (*link && *link != this) {
      link = &(*link)->m_sibling;
    }
    if (*link) {
      *link = m_sibling;
    }
  }
  m_parent = parent;
  m_sibling = nullptr;
  if (parent) {
    m_sibling = parent->m_child;
    parent->m_child = this;
  }
}

void IK_QSegment::Place(const MT_Vector3 &start, const MT_Mat3 &rest_basis, const MT_Mat3 &basis,
                        double length)
{
  m_start = start;
  m_rest_basis = rest_basis;
  m_basis = basis;
  m_translation.setValue(0.0, length, 0.0);
  m_orig_basis = m_basis;
  m_orig_translation = m_translation;
  m_max_extension = start.length() + length;
}

void IK_QSegment::SetLimit(int axis, double lower, double upper)
{
  if (!HasAxis(axis)) {
    return;
  }
  m_limited[axis] = true;
  m_lower[axis] = lower;
  m_upper[axis] = upper;
}

void IK_QSegment::SetWeight(int axis, double weight)
{
  if (!HasAxis(axis)) {
    return;
  }
  m_weight[axis] = weight;
}

bool IK_QSegment::Limit(int axis, double *lower, double *upper) const
{
  if (!HasAxis(axis) || !m_limited[axis]) {
    return false;
  }
  *lower = m_lower[axis];
  *upper = m_upper[axis];
  return true;
}

double IK_QSegment::Weight(int axis) const
{
  return HasAxis(axis) ? m_weight[axis] : 0.0;
}

static unsigned ik_axis_bit(int axis)
{
  assert(axis >= 0 && axis < 3 && "segment axis out of range");
  return 1u << axis;
}

IK_QNullSegment::IK_QNullSegment() : IK_QSegment(0u, false) {}

IK_QRevoluteSegment::IK_QRevoluteSegment(int axis)
    : IK_QSegment(ik_axis_bit(axis), false), m_axis(axis)
{
}

IK_QSwingSegment::IK_QSwingSegment() : IK_QSegment(ik_axis_bit(0) | ik_axis_bit(2), false) {}

IK_QElbowSegment::IK_QElbowSegment(int axis)
    : IK_QSegment(ik_axis_bit(axis) | ik_axis_bit(1), false), m_axis(axis)
{
  assert((axis == 0 || axis == 2) && "an elbow bends about x or z");
}

IK_QSphericalSegment::IK_QSphericalSegment() : IK_QSegment(7u, false) {}

IK_QTranslateSegment::IK_QTranslateSegment(int axis) : IK_QSegment(ik_axis_bit(axis), true) {}

IK_QTranslateSegment::IK_QTranslateSegment(int axis1, int axis2)
    : IK_QSegment(ik_axis_bit(axis1) | ik_axis_bit(axis2), true)
{
  assert(axis1 < axis2 && "translation axes are given lower first");
}

IK_QTranslateSegment::IK_QTranslateSegment() : IK_QSegment(7u, true) {}
