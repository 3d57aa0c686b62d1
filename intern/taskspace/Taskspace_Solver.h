/* Weighted damped least-squares solvers: from the stacked task Jacobian A, output weights Wy,
 * desired output velocities ydot and coordinate weights Wq they give the coordinate velocities
 * qdot, limited to a maximum velocity. */
#pragma once

#include <vector>

#include "KINE_matrix.h"

namespace Taskspace {

/* A (m x n, m >= n) = U diag(S) V^T, S decreasing; U receives A when it is another matrix.
 * 0, or -2 when a singular value does not converge within maxIterations sweeps. */
int singularValueDecomposition(const KINE::Matrix &A, KINE::Matrix &U, KINE::Vector &S,
                               KINE::Matrix &V, KINE::Vector &work, int maxIterations);
/* The same on column-major 6x6 arrays. */
int singularValueDecomposition6(const double A[36], double U[36], double S[6], double V[36],
                                int maxIterations);

class Solver {
public:
  virtual ~Solver();
  virtual bool prepare(unsigned nq, unsigned nc, const std::vector<bool> &rowGroups) = 0;
  /* False when the decomposition fails or storage cannot be had (qdot untouched). */
  virtual bool solve(const KINE::Matrix &A, const KINE::Vector &Wy, const KINE::Vector &ydot,
                     const KINE::Matrix &Wq, KINE::Vector &qdot, double &nlcoef) = 0;
  virtual void setParameter(int id, double value) = 0;
};

/* The weighted task and its decomposition, shared by both solvers. */
struct LeastSquaresStorage {
  KINE::Matrix weightedA, scaledA, scaledAT, leftVectors, rightVectors, weightedV;
  KINE::Vector singularValues, work, weightedYdot;
  bool transpose = false;

  /* Zeroed storage for nc outputs and nq coordinates; false when it cannot be had. */
  bool sizeFor(unsigned nq, unsigned nc);
  /* Weights, decomposes and weights ydot; false on a failed decomposition or storage. */
  bool decomposeTask(const KINE::Matrix &A, const KINE::Vector &Wy, const KINE::Vector &ydot,
                     const KINE::Matrix &Wq);
};

class WDLSSolver : public Solver, public LeastSquaresStorage {
public:
  bool prepare(unsigned nq, unsigned nc, const std::vector<bool> &rowGroups) override;
  bool solve(const KINE::Matrix &A, const KINE::Vector &Wy, const KINE::Vector &ydot,
             const KINE::Matrix &Wq, KINE::Vector &qdot, double &nlcoef) override;
  /* 0 maxVelocity, 1 lambda, 2 epsilon. */
  void setParameter(int id, double value) override;

  double lambda = 0.5;
  double epsilon = 0.1;
  double maxVelocity = 50.0;
  int ns = 0;
};

class WSDLSSolver : public Solver, public LeastSquaresStorage {
public:
  bool prepare(unsigned nq, unsigned nc, const std::vector<bool> &rowGroups) override;
  bool solve(const KINE::Matrix &A, const KINE::Vector &Wy, const KINE::Vector &ydot,
             const KINE::Matrix &Wq, KINE::Vector &qdot, double &nlcoef) override;
  /* 0 maxVelocity. */
  void setParameter(int id, double value) override;

  std::vector<bool> rowGroups;
  double maxVelocity = 50.0;
  unsigned ns = 0, nc = 0, nq = 0;
};

}  // namespace Taskspace
