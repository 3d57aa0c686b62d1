/* The linear system of the Jacobian iterations: one column per degree of freedom, three
 * rows per task, solved by singular value decomposition with selectively damped least
 * squares. A second instance carries the secondary tasks, solved in the null space of the
 * primary one. Sized once per solve by arm(); inverting the primary system allocates
 * nothing. Allocation failure surfaces as std::bad_alloc. */
#pragma once

#include "MT_Vector3.h"

#include <vector>

/* Dense doubles, row after row in one block. */
class IK_QMatrix
{
public:
  IK_QMatrix() = default;
  IK_QMatrix(int rows, int cols) { resize(rows, cols); }

  /* Reallocates only when the shape differs; contents are then unspecified. */
  void resize(int rows, int cols);
  void fill(double value);
  int rows() const { return m_rows; }
  int cols() const { return m_cols; }
  double *operator[](int r) { return m_data.data() + std::size_t(r) * std::size_t(m_cols); }
  const double *operator[](int r) const
  {
    return m_data.data() + std::size_t(r) * std::size_t(m_cols);
  }

  /* Tests: the n-th reallocation from now on throws std::bad_alloc, as an exhausted heap
   * would; negative never. */
  static void fail_allocation_after(int n);

  /* out = a transposed. */
  static void transpose(const IK_QMatrix &a, IK_QMatrix &out);
  /* out = a * b; out may not be a or b. */
  static void multiply(const IK_QMatrix &a, const IK_QMatrix &b, IK_QMatrix &out);

private:
  int m_rows = 0;
  int m_cols = 0;
  std::vector<double> m_data;
};

class IK_QVector
{
public:
  void resize(int size)
  {
    if (int(m_data.size()) != size) {
      m_data.resize(std::size_t(size));
    }
  }
  void fill(double value);
  int size() const { return int(m_data.size()); }
  double &operator[](int i) { return m_data[std::size_t(i)]; }
  double operator[](int i) const { return m_data[std::size_t(i)]; }

private:
  std::vector<double> m_data;
};

/* Thin decomposition of a (m x n, m >= n): a = p diag(w) q^T with w descending and
 * non-negative; p is m x n, q n x n. a is consumed. At most max_passes passes; when they run
 * out the values reached stand. */
void IK_svd_decompose(IK_QMatrix &a, IK_QMatrix &p, IK_QVector &w, IK_QMatrix &q,
                      IK_QVector &work, IK_QVector &e, int max_passes);

/* The same decomposition of a wide a (m x n, m <= n, a = u diag(w) v^T, w descending) from
 * the eigenvectors of a a^T, v given transposed: vt (m x n) holds v^T. False, with u, w and
 * vt unspecified, when the smallest singular value is not above min_ratio times the largest
 * (the squared condition would cost digits) or the values are not finite. scratch is work
 * space. */
bool IK_gram_decompose(const IK_QMatrix &a, IK_QMatrix &u, IK_QVector &w, IK_QMatrix &vt,
                       IK_QMatrix &scratch, double min_ratio);

class IK_QDampedSystem
{
  friend void ik_damped_solve_avx2(IK_QDampedSystem &system);

public:
  void arm(int dof, int rows);

  void set_targets(int row, int size, const MT_Vector3 &v);
  void set_column(int row, int dof, const MT_Vector3 &v) { set_column(row, dof, v.x(), v.y(), v.z()); }
  void set_column(int row, int dof, double x, double y, double z)
  {
    const double root = m_weight_root[dof];
    m_J[row][dof] = x * root;
    m_J[row + 1][dof] = y * root;
    m_J[row + 2][dof] = z * root;
  }
  /* A weight of 0 or less, or not finite, pins the degree of freedom to a zero step. */
  void set_dof_weight(int dof, double weight);

  void invert();
  /* The degree of freedom keeps the fixed step d; the others are solved against what is
   * left of the targets. */
  void freeze(int dof, double d);
  double step_of(int dof) const { return m_dtheta[dof]; }
  double max_step() const;
  /* Adds the secondary system's solution, restricted to this system's null space; skipped
   * when this system's rank is below its row count. */
  void solve_secondary(IK_QDampedSystem &secondary);

  int dof_count() const { return m_dof; }
  int row_count() const { return m_rows; }
  const IK_QMatrix &jacobian() const { return m_J; }
  const IK_QMatrix &left() const { return m_U; }
  /* After a decomposition through J J^T formed from V^T on first use: the iterations
   * themselves read only V^T. */
  const IK_QMatrix &right() const;
  const IK_QVector &singular_values() const { return m_w; }
  const IK_QVector &targets() const { return m_beta; }

private:
  bool null_projector();
  void restrict_to(const IK_QVector &dtheta_primary, const IK_QMatrix &N);
  void decompose();
  void damped_solve();
  void damped_solve_rows();

  int m_dof = 0;
  int m_rows = 0;
  bool m_transposed = false;
  IK_QMatrix m_J;
  IK_QMatrix m_A;
  /* V^T after a decomposition through J J^T. */
  IK_QMatrix m_B;
  /* The decomposition's work space: U^T J, the rows of V^T before scaling and ordering. */
  IK_QMatrix m_G;
  /* V^T for the damped solve: m_B after the decomposition through J J^T, else m_Vt. */
  const IK_QMatrix *m_V_rows = nullptr;
  IK_QMatrix m_N;
  IK_QVector m_beta;
  IK_QVector m_dtheta;
  IK_QVector m_w;
  /* Stale while m_V_from_rows: then m_B holds its transpose. */
  mutable IK_QMatrix m_V;
  mutable bool m_V_from_rows = false;
  IK_QMatrix m_Vt;
  IK_QMatrix m_U;
  IK_QVector m_work;
  IK_QVector m_e;
  IK_QVector m_rho;
  IK_QVector m_contribution;
  IK_QVector m_weight;
  IK_QVector m_weight_root;
  /* 1 / weight, 0 for a pinned degree of freedom. */
  IK_QVector m_weight_inverse;
};
