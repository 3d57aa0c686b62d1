#include "IK_QSegment.h"

#include "IK_QDampedSystem.h"
#include "IK_QRotation.h"

#include "CPU_features.h"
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
  for (int axis = 0, dof = 0; axis < 3; axis++) {
    if (axes & (1u << axis)) {
      m_dof_column[dof++] = axis;
    }
  }
  m_start.setValue(0.0, 0.0, 0.0);
  m_rest_basis.set_identity();
  m_basis.set_identity();
  m_translation.setValue(0.0, 0.0, 0.0);
  m_saved_basis.set_identity();
  m_saved_translation.setValue(0.0, 0.0, 0.0);
  m_global_start.setValue(0.0, 0.0, 0.0);
  m_global.set_identity();
}

IK_QSegment::~IK_QSegment()
{
  /* Callers release segments in any order; nobody may be left pointing at this one. */
  if (m_parent && m_parent->m_composite == this) {
    m_parent->m_composite = nullptr;
  }
  set_parent(nullptr);
  IK_QSegment *child = m_child;
  while (child) {
    IK_QSegment *next = child->m_sibling;
    child->m_parent = nullptr;
    child = next;
  }
  m_child = nullptr;
}

void IK_QSegment::set_parent(IK_QSegment *parent)
{
  if (parent == m_parent) {
    return;
  }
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

void IK_QSegment::set_transform(const MT_Vector3 &start, const MT_Mat3 &rest_basis,
                                const MT_Mat3 &basis, double length)
{
  m_max_extension = start.length() + length;
  m_start = start;
  m_rest_basis = rest_basis;
  m_saved_basis = basis;
  assign_rotation(basis);
  m_translation.setValue(0.0, length, 0.0);
  m_saved_translation = m_translation;
}

/* out = a * b in plain doubles: temporaries of the vector classes each end in a destructor
 * call through the vtable, and this runs for every segment of every iteration. */
template<class Rows>
static inline void ik_product(const MT_Mat3 &a, const Rows &b, double out[3][3])
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    }
  }
}

/* o + m * v into out. */
static inline void ik_affine(const MT_Vector3 &o, const MT_Mat3 &m, const MT_Vector3 &v,
                             MT_Vector3 &out)
{
  double t[3];
  for (int r = 0; r < 3; r++) {
    t[r] = o[r] + (m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2]);
  }
  out.setValue(t);
}

/* Pre-order without recursion, so a long chain cannot exhaust the stack. The rest and pose
 * bases are multiplied first: that product does not wait on the parent. */
[[gnu::always_inline]] inline void IK_QSegment::update_global_walk(const MT_Xform &parent)
{
  IK_QSegment *seg = this;
  for (;;) {
    const MT_Xform &above = seg == this ? parent : seg->m_parent->m_global;
    ik_affine(above.origin(), above.basis(), seg->m_start, seg->m_global_start);
    double local[3][3], global[3][3];
    ik_product(seg->m_rest_basis, seg->m_basis, local);
    ik_product(above.basis(), local, global);
    MT_Mat3 &basis = seg->m_global.basis();
    for (int r = 0; r < 3; r++) {
      basis[r].setValue(global[r]);
    }
    ik_affine(seg->m_global_start, basis, seg->m_translation, seg->m_global.origin());
    if (seg->m_child) {
      seg = seg->m_child;
      continue;
    }
    while (seg != this && !seg->m_sibling) {
      seg = seg->m_parent;
    }
    if (seg == this) {
      return;
    }
    seg = seg->m_sibling;
  }
}

/* Also compiled for AVX2 processors: the three-operand instructions save most of the
 * register copies. Without FMA nothing is fused, so the values are the same either way. The
 * choice is made on first use, not by a load-time resolver, which runs before sanitizer
 * run-times are ready (a ThreadSanitizer build crashed there). */
#if CPU_AVX2_VARIANTS
CPU_TARGET_AVX2 static void ik_update_global_avx2(IK_QSegment &seg, const MT_Xform &parent)
{
  seg.update_global_walk(parent);
}
#endif

void IK_QSegment::update_global(const MT_Xform &parent)
{
#if CPU_AVX2_VARIANTS
  if (CPU_has_avx2()) {
    ik_update_global_avx2(*this, parent);
    return;
  }
#endif
  update_global_walk(parent);
}

void IK_QSegment::prepend_rotation(const MT_Mat3 &m)
{
  m_basis = m_rest_basis.inverse() * m * m_rest_basis * m_basis;
}

void IK_QSegment::freeze_dof(int, IK_QDampedSystem &, const MT_Vector3 &) {}

void IK_QSegment::set_axis_limits(int, double, double) {}

void IK_QSegment::set_axis_weight(int, double) {}

void IK_QSegment::assign_rotation(const MT_Mat3 &basis)
{
  m_basis = basis;
}

void IK_QSegment::rescale(float factor)
{
  const double f = double(factor);
  m_start *= f;
  m_translation *= f;
  m_saved_translation *= f;
  m_global_start *= f;
  m_global.origin() *= f;
  m_max_extension *= f;
}

MT_Vector3 IK_QSegment::global_column(int k) const
{
  return IK_matrix_column(m_global.basis(), k);
}

void IK_QSegment::note_limit(int axis, double lower, double upper)
{
  m_limited[axis] = true;
  m_lower[axis] = lower;
  m_upper[axis] = upper;
}

void IK_QSegment::note_weight(int axis, int dof, double weight)
{
  m_axis_weight[axis] = weight;
  m_weight[dof] = weight;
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
  return HasAxis(axis) ? m_axis_weight[axis] : 0.0;
}

IK_QNullSegment::IK_QNullSegment() : IK_QSegment(0u, false) {}

MT_Vector3 IK_QNullSegment::dof_axis(int) const
{
  return MT_Vector3(0.0, 0.0, 0.0);
}

bool IK_QNullSegment::propose_step(const IK_QDampedSystem &, MT_Vector3 &, bool[3])
{
  return false;
}

void IK_QNullSegment::assign_rotation(const MT_Mat3 &)
{
  m_basis.set_identity();
}
