/*
 * Finds the qdot that best meets a weighted task, using the singular value decomposition of Wy * A
 * * Wq. Both solvers share decomposeTask, then walk the singular values from the largest down and
 * add one scaled column of Wq * V to qdot for each. WDLSSolver damps small singular values, while
 * WSDLSSolver lowers the velocity limit of each one separately. prepare has to come before solve,
 * since it sets the loop count and the orientation of the decomposition. Failed allocations in the
 * storage come back as false.
 */
#include <cmath>
#include <new>

#include "Taskspace_Solver.h"

namespace Taskspace {

using KINE::Matrix;
using KINE::Vector;

Solver::~Solver() = default;

namespace {

// When the decomposition has not converged within this many iterations it returns a negative code
// and solve reports false.
constexpr int SvdIterations = 150;

double columnDot(const Matrix &M, int c, const Vector &v)
{
  const double *col = M.column(c);
  double sum = 0.0;
  for (int r = 0; r < M.rows(); r++) {
    sum += col[r] * v[r];
  }
  return sum;
}

// solve multiplies this by the step d to get the largest joint velocity that one singular value
// adds.
double columnMaxAbs(const Matrix &M, int c)
{
  const double *col = M.column(c);
  double m = 0.0;
  for (int r = 0; r < M.rows(); r++) {
    m = std::fmax(m, std::fabs(col[r]));
  }
  return m;
}

void addColumn(const Matrix &M, int c, double d, Vector &out)
{
  const double *col = M.column(c);
  for (int r = 0; r < M.rows() && r < out.size(); r++) {
    out[r] += d * col[r];
  }
}

/* Sum over the row groups of the Euclidean norm of each group's part of column c. */
double groupNorms(const Matrix &M, int c, const std::vector<bool> &groups)
{
  // A group ends where the flag changes, so only changes matter and not the flag values. With
  // flags 0 0 0 1 1 1 and the column 3 4 0 0 0 2 the result is 5 + 2 = 7.
  const double *col = M.column(c);
  double total = 0.0, sq = 0.0;
  for (int r = 0; r < M.rows(); r++) {
    if (r > 0 && groups[size_t(r)] != groups[size_t(r - 1)]) {
      total += std::sqrt(sq);
      sq = 0.0;
    }
    sq += col[r] * col[r];
  }
  return total + std::sqrt(sq);
}

bool isDiagonal(const Matrix &M)
{
  if (M.rows() != M.cols()) {
    return false;
  }
  for (int c = 0; c < M.cols(); c++) {
    const double *col = M.column(c);
    for (int r = 0; r < M.rows(); r++) {
      // The comparison with zero is exact: the shortcut in decomposeTask drops these entries, so
      // even a tiny one has to take the full product.
      if (r != c && col[r] != 0.0) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool LeastSquaresStorage::sizeFor(unsigned nq, unsigned nc)
{
  const int ns = int(nc < nq ? nc : nq);
  // The decomposition is given at least as many rows as columns, so a task with fewer rows than
  // columns is decomposed through its transpose.
  transpose = nc < nq;
  try {
    weightedA.resize(int(nc), int(nq));
    weightedA.setZero();
    scaledA.resize(int(nc), int(nq));
    scaledA.setZero();
    scaledAT.resize(int(nq), int(nc));
    scaledAT.setZero();
    singularValues.resize(int(nc > nq ? nc : nq));
    singularValues.setZero();
    weightedYdot.resize(int(nc));
    weightedYdot.setZero();
    work.resize(ns);
    work.setZero();
    leftVectors.resize(int(nc), ns);
    leftVectors.setZero();
    rightVectors.resize(int(nq), ns);
    rightVectors.setZero();
    weightedV.resize(int(nq), ns);
    weightedV.setZero();
  }
  catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// Fills the factors of Wy * A * Wq, the weighted ydot and Wq * V for the solve loops. The
// orientation comes from the last sizeFor, so A must have the shape that was prepared.
bool LeastSquaresStorage::decomposeTask(const Matrix &A, const Vector &Wy, const Vector &ydot,
                                        const Matrix &Wq)
{
  try {
    KINE::multiply(A, Wq, weightedA);
    scaledA.resize(weightedA.rows(), weightedA.cols());
    for (int c = 0; c < weightedA.cols(); c++) {
      for (int r = 0; r < weightedA.rows(); r++) {
        scaledA(r, c) = Wy[r] * weightedA(r, c);
      }
    }
    int result;
    if (transpose) {
      // If the transpose is X S Y^T, the matrix itself is Y S X^T, so left and right vectors trade
      // places in the call.
      KINE::transpose(scaledA, scaledAT);
      result = singularValueDecomposition(scaledAT, rightVectors, singularValues, leftVectors,
                                          work, SvdIterations);
    }
    else {
      result = singularValueDecomposition(scaledA, leftVectors, singularValues, rightVectors,
                                          work, SvdIterations);
    }
    if (result < 0) {
      return false;
    }
    weightedYdot.resize(ydot.size());
    for (int i = 0; i < ydot.size(); i++) {
      // The target gets the same row weights as the matrix, or the two sides of the task would no
      // longer match.
      weightedYdot[i] = Wy[i] * ydot[i];
    }
    if (isDiagonal(Wq)) {
      /* The usual joint weights: scaling the rows gives the product without its zero terms. */
      weightedV.resize(Wq.rows(), rightVectors.cols());
      for (int c = 0; c < rightVectors.cols(); c++) {
        for (int r = 0; r < Wq.rows(); r++) {
          weightedV(r, c) = Wq(r, r) * rightVectors(r, c);
        }
      }
    }
    else {
      KINE::multiply(Wq, rightVectors, weightedV);
    }
  }
  catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The row groups play no part in this solver, so an empty list is accepted.
bool WDLSSolver::prepare(unsigned nq, unsigned nc, const std::vector<bool> & /*rowGroups*/)
{
  ns = int(nc < nq ? nc : nq);
  return sizeFor(nq, nc);
}

bool WDLSSolver::solve(const Matrix &A, const Vector &Wy, const Vector &ydot, const Matrix &Wq,
                       Vector &qdot, double &nlcoef)
{
  if (!decomposeTask(A, Wy, ydot, Wq)) {
    return false;
  }
  // Cleared before the loop, which may stop at once and then leaves a zero solution.
  qdot.setZero();
  double gap = 0.0, prevS = 0.0, topS = 1.0;
  for (int i = 0; i < ns; i++) {
    const double S = singularValues[i];
    // The values are in decreasing order, so those after the first negligible one are negligible
    // too. Stopping here also keeps S = 0 out of the divisions below.
    if (S <= 1e-6) {
      break;
    }
    // Remembers the widest drop between neighbouring values and the value above it, for nlcoef.
    if (i > 0 && prevS - S > gap) {
      gap = prevS - S;
      topS = prevS;
    }
    prevS = S;
    const double ratio = S / epsilon;
    // The damping is lambda^2 near S = 0 and fades to 0 as S reaches epsilon, so the result does
    // not jump where damping sets in.
    const double lambda2 = S < epsilon ? (1.0 - ratio * ratio) * lambda * lambda : 0.0;
    const double alpha = columnDot(leftVectors, i, weightedYdot);
    double d = alpha * S / (S * S + lambda2);
    const double m = columnMaxAbs(weightedV, i);
    // The whole column is scaled by one factor, which keeps its direction. With m 0.5, d 200 and a
    // limit of 50, the product 100 is too fast and d becomes 100. The limit applies to each
    // singular value's share, not to the sum.
    if (std::fabs(m * d) > maxVelocity) {
      d = d * maxVelocity / std::fabs(m * d);
    }
    addColumn(weightedV, i, d, qdot);
  }
  // This is the ratio of the two values around the widest drop: for 4, 3, 1 the drop is 2 below 3,
  // giving (3 - 2) / 3 = 1/3. With a single usable value, or all of them equal, there is no drop
  // and 1e-6 is returned.
  nlcoef = gap != 0.0 ? (topS - gap) / topS : 1e-6;
  return true;
}

// Id 0 is the velocity limit, 1 the damping strength and 2 the singular value below which damping
// starts. Other ids are ignored.
void WDLSSolver::setParameter(int id, double value)
{
  switch (id) {
    case 0:
      maxVelocity = value;
      break;
    case 1:
      lambda = value;
      break;
    case 2:
      epsilon = value;
      break;
    default:
      break;
  }
}

bool WSDLSSolver::prepare(unsigned nq_, unsigned nc_, const std::vector<bool> &groups)
{
  // groupNorms reads one flag per row, so the list must be exactly nc long. The sizes are stored
  // only after this check and the copy have succeeded.
  if (nc_ == 0 || nq_ == 0 || groups.size() != nc_) {
    return false;
  }
  try {
    rowGroups = groups;
  }
  catch (const std::bad_alloc &) {
    return false;
  }
  nc = nc_;
  nq = nq_;
  ns = nc < nq ? nc : nq;
  return sizeFor(nq, nc);
}

bool WSDLSSolver::solve(const Matrix &A, const Vector &Wy, const Vector &ydot, const Matrix &Wq,
                        Vector &qdot, double &nlcoef)
{
  // Catches a task whose row count differs from the prepared one before groupNorms would index
  // past the flags.
  if (rowGroups.size() != size_t(A.rows())) {
    return false;
  }
  if (!decomposeTask(A, Wy, ydot, Wq)) {
    return false;
  }
  qdot.setZero();
  double gap = 0.0, prevS = 0.0, topS = 1.0;
  for (int i = 0; i < int(ns); i++) {
    const double S = singularValues[i];
    // Strictly below, so a value of exactly 1e-6 is still used here.
    if (S < 1e-6) {
      break;
    }
    const double Sinv = 1.0 / S;
    if (i > 0 && prevS - S > gap) {
      gap = prevS - S;
      topS = prevS;
    }
    // N is the size of the task motion along this left vector; M sums what the joints contribute
    // to it one by one, without letting them cancel. M well above N means large joint motions that
    // mostly undo each other, and the limit shrinks to match: N 1, M 2 and a maximum of 50 give
    // 25.
    const double N = groupNorms(leftVectors, i, rowGroups);
    double M = 0.0;
    for (int j = 0; j < rightVectors.rows(); j++) {
      M += std::fabs(rightVectors(j, i)) * groupNorms(scaledA, j, rowGroups);
    }
    M *= Sinv;
    const double limit = N < M ? maxVelocity * N / M : maxVelocity;
    const double alpha = columnDot(leftVectors, i, weightedYdot);
    double d = Sinv * alpha;
    const double m = columnMaxAbs(weightedV, i);
    if (std::fabs(m * d) > limit) {
      d = d * limit / std::fabs(m * d);
    }
    addColumn(weightedV, i, d, qdot);
    prevS = S;
  }
  nlcoef = gap != 0.0 ? (topS - gap) / topS : 1e-6;
  return true;
}

void WSDLSSolver::setParameter(int id, double value)
{
  // This solver has no damping, so the velocity limit is its only parameter and other ids are
  // ignored.
  if (id == 0) {
    maxVelocity = value;
  }
}

}  // namespace Taskspace
