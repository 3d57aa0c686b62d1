/* Jacobian IK on a chain of 10 spherical segments (30 degrees of freedom) with a position
 * and an orientation goal at its tip, beside a plain damped least-squares iteration of the
 * same chain in Eigen (J J^T + lambda^2 I by LDLT, lambda 0.1). Both work on the same
 * normalised chain (total length 1) with the same clamped errors and stop when the largest
 * step falls below 0.001. Each benchmark iteration resets the start pose and solves to
 * convergence; items are solver iterations, so items_per_second is iterations per second
 * with the per-solve set-up shared out. "iterations_to_converge" counts one solve. */

#include "IK_QChainSolver.h"
#include "IK_QRotation.h"
#include "IK_QSegment.h"
#include "IK_QTask.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int SEGMENTS = 10;
constexpr double LENGTH = 1.0;

MT_Mat3 start_basis(int i)
{
  return IK_axis_rotation(0, 0.05 * (i % 3)) * IK_axis_rotation(2, 0.1);
}

MT_Mat3 goal_basis(int i)
{
  return IK_axis_rotation(0, 0.12) * IK_axis_rotation(2, -0.15 + 0.02 * i);
}

/* Goals taken from a pose the chain reaches. */
void goals(MT_Vector3 &position, MT_Mat3 &orientation)
{
  std::vector<IK_QSphericalSegment> probe(SEGMENTS);
  MT_Mat3 identity;
  identity.set_identity();
  for (int i = 0; i < SEGMENTS; i++) {
    probe[size_t(i)].set_parent(i ? &probe[size_t(i - 1)] : nullptr);
    probe[size_t(i)].set_transform(MT_Vector3(0, 0, 0), identity, goal_basis(i), LENGTH);
  }
  MT_Xform xf;
  xf.set_identity();
  probe[0].update_global(xf);
  position = probe.back().GlobalEnd();
  orientation = probe.back().GlobalTransform().basis();
  for (int i = SEGMENTS - 1; i > 0; i--) {
    probe[size_t(i)].set_parent(nullptr);
  }
}

struct QChain {
  std::vector<IK_QSphericalSegment *> segs;
  std::vector<IK_QTask *> tasks;
  IK_QChainSolver solver;

  QChain()
  {
    for (int i = 0; i < SEGMENTS; i++) {
      segs.push_back(new IK_QSphericalSegment());
      segs.back()->set_parent(i ? segs[size_t(i - 1)] : nullptr);
    }
    reset();
    MT_Vector3 p;
    MT_Mat3 r;
    goals(p, r);
    tasks.push_back(new IK_QPositionTask(true, segs.back(), p));
    tasks.push_back(new IK_QOrientationTask(true, segs.back(), r));
  }
  ~QChain()
  {
    for (IK_QTask *t : tasks) {
      delete t;
    }
    for (int i = SEGMENTS - 1; i >= 0; i--) {
      delete segs[size_t(i)];
    }
  }
  void reset()
  {
    MT_Mat3 identity;
    identity.set_identity();
    for (int i = 0; i < SEGMENTS; i++) {
      segs[size_t(i)]->set_transform(MT_Vector3(0, 0, 0), identity, start_basis(i), LENGTH);
    }
  }
};

/* The same chain, normalised, in Eigen types. */
struct EigenChain {
  std::vector<Eigen::Matrix3d> basis;
  Eigen::Vector3d goal_p;
  Eigen::Matrix3d goal_r;
  double seg_length = 1.0 / SEGMENTS;
  double clamp_length;

  EigenChain() : basis(SEGMENTS)
  {
    reset();
    MT_Vector3 p;
    MT_Mat3 r;
    goals(p, r);
    const double scale = 1.0 / (SEGMENTS * LENGTH);
    goal_p = Eigen::Vector3d(p.x(), p.y(), p.z()) * scale;
    for (int a = 0; a < 3; a++) {
      for (int b = 0; b < 3; b++) {
        goal_r(a, b) = r[a][b];
      }
    }
    /* Half the mean extension, as the position task clamps. */
    clamp_length = seg_length / 2.0;
  }
  void reset()
  {
    for (int i = 0; i < SEGMENTS; i++) {
      const MT_Mat3 m = start_basis(i);
      for (int a = 0; a < 3; a++) {
        for (int b = 0; b < 3; b++) {
          basis[size_t(i)](a, b) = m[a][b];
        }
      }
    }
  }

  /* One iteration; returns the largest step. */
  double iterate()
  {
    Eigen::Matrix3d global[SEGMENTS];
    Eigen::Vector3d start[SEGMENTS];
    Eigen::Matrix3d g = Eigen::Matrix3d::Identity();
    Eigen::Vector3d p = Eigen::Vector3d::Zero();
    for (int i = 0; i < SEGMENTS; i++) {
      start[i] = p;
      g = g * basis[size_t(i)];
      global[i] = g;
      p = p + g.col(1) * seg_length;
    }
    Eigen::Matrix<double, 6, 3 * SEGMENTS> J;
    Eigen::Matrix<double, 6, 1> e;
    Eigen::Vector3d d = goal_p - p;
    if (d.norm() > clamp_length) {
      d *= clamp_length / d.norm();
    }
    const Eigen::Matrix3d R = goal_r * g.transpose();
    e << d, 0.5 * Eigen::Vector3d(R(2, 1) - R(1, 2), R(0, 2) - R(2, 0), R(1, 0) - R(0, 1));
    for (int i = 0; i < SEGMENTS; i++) {
      for (int k = 0; k < 3; k++) {
        const Eigen::Vector3d axis = global[i].col(k);
        J.block<3, 1>(0, 3 * i + k) = axis.cross(p - start[i]);
        J.block<3, 1>(3, 3 * i + k) = axis;
      }
    }
    const double lambda = 0.1;
    Eigen::Matrix<double, 6, 6> A = J * J.transpose();
    A.diagonal().array() += lambda * lambda;
    const Eigen::Matrix<double, 6, 1> y = A.ldlt().solve(e);
    const Eigen::Matrix<double, 3 * SEGMENTS, 1> dtheta = J.transpose() * y;
    for (int i = 0; i < SEGMENTS; i++) {
      const Eigen::Vector3d v = dtheta.segment<3>(3 * i);
      const double theta = v.norm();
      if (theta >= 1e-10) {
        basis[size_t(i)] = basis[size_t(i)] * Eigen::AngleAxisd(theta, v / theta).toRotationMatrix();
      }
    }
    return dtheta.cwiseAbs().maxCoeff();
  }
};

/* Iterations of one solve from the start pose: the fewest allowed that still converge. */
int solve_counting(QChain &chain)
{
  for (int limit = 1; limit < 10000; limit++) {
    chain.reset();
    chain.solver.setup(chain.segs[0], chain.tasks);
    if (chain.solver.solve(chain.segs[0], chain.tasks, 1e-3, limit)) {
      return limit;
    }
  }
  return 10000;
}

int solve_counting(EigenChain &chain)
{
  chain.reset();
  int count = 0;
  while (count < 10000) {
    count++;
    if (chain.iterate() < 0.001) {
      break;
    }
  }
  return count;
}

void BM_IK_QChainSolver_iteration(benchmark::State &state)
{
  QChain chain;
  const int iterations = solve_counting(chain);
  for (auto _ : state) {
    chain.reset();
    chain.solver.setup(chain.segs[0], chain.tasks);
    benchmark::DoNotOptimize(chain.solver.solve(chain.segs[0], chain.tasks, 1e-3, 10000));
  }
  state.SetItemsProcessed(state.iterations() * iterations);
  state.counters["iterations_to_converge"] = iterations;
}
BENCHMARK(BM_IK_QChainSolver_iteration);

void BM_Eigen_DLS_iteration(benchmark::State &state)
{
  EigenChain chain;
  const int iterations = solve_counting(chain);
  for (auto _ : state) {
    benchmark::DoNotOptimize(solve_counting(chain));
  }
  state.SetItemsProcessed(state.iterations() * iterations);
  state.counters["iterations_to_converge"] = iterations;
}
BENCHMARK(BM_Eigen_DLS_iteration);

}  // namespace

BENCHMARK_MAIN();
