/* One scene update (10 sub-steps) of a 20-segment spherical armature with two copy-pose targets,
 * beside the same weighted damped least-squares loop over the stacked Jacobian written on Eigen.
 * Both start from the same pose and are checked to end at the same joint values. */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <Eigen/SVD>
#include <benchmark/benchmark.h>

#include "KINE_pose_helpers.h"
#include "Taskspace_Armature.h"
#include "Taskspace_Scene.h"

namespace {

constexpr int Segments = 20;
constexpr int Joints = 3 * Segments;
constexpr int Substeps = 10;
constexpr double Step = 0.1;
// Used by the Eigen loop only. They are not passed to the scene, so the two results agree only
// while these values match what the scene and its solver work with.
constexpr double Feedback = 20.0, Lambda = 0.5, DampEpsilon = 0.1, MaxVelocity = 50.0;

// The names live in a static table, filled on the first call, so the returned pointers stay valid
// for the whole program. An empty first name marks the table as not yet filled.
const char *segmentName(int i)
{
  static char names[Segments][8];
  if (names[0][0] == '\0') {
    for (int k = 0; k < Segments; k++) {
      std::snprintf(names[k], sizeof(names[k]), "s%d", k);
    }
  }
  return names[i];
}

// The scene is given pointers to the other members, so a Setup must stay where it was built. The
// scene is declared after them and is therefore destroyed before them.
struct Setup {
  Taskspace::Armature arm;
  Taskspace::MovingFrame near, far;
  Taskspace::CopyPose nearSet, farSet;
  Taskspace::WDLSSolver solver;
  Taskspace::Scene scene;
  KINE::JointValues start;

  Setup()
      : near(makePose(KINE::fromRPY(0.2, -0.1, 0.3), KINE::Vec3{0.3, 0.8, 0.2})),
        far(makePose(KINE::fromRPY(-0.3, 0.2, 0.5), KINE::Vec3{0.6, 1.3, 0.5})),
        nearSet(0x3f, 0, 2.0, 1e-6, 100), farSet(0x3f, 0, 2.0, 1e-6, 100), start(Joints)
  {
    const KINE::Pose tip = makePose(KINE::Rot3{}, KINE::Vec3{0, 0.1, 0});
    for (int i = 0; i < Segments; i++) {
      const double rest[3] = {0.05, 0.02 * (i % 3), -0.03};
      // Each segment hangs on the previous one, and the first on "root", which makes a single
      // chain.
      arm.addSegment(segmentName(i), i == 0 ? "root" : segmentName(i - 1),
                     KINE::Joint(KINE::Spherical), rest, tip);
      for (int k = 0; k < 3; k++) {
        // Keeps the rest pose in the flat joint order, three values per segment. Segment 4 fills
        // entries 12 to 14, and entry 13 is 0.02 * (4 % 3) = 0.02.
        start(unsigned(3 * i + k)) = rest[k];
      }
    }
    // The order matters: the middle segment becomes end effector 0 and the tip number 1, and
    // EigenLoop pairs these numbers with the near and far targets.
    arm.registerEndEffector(segmentName(Segments / 2 - 1));
    arm.registerEndEffector(segmentName(Segments - 1));
    scene.addObject("arm", &arm, &Taskspace::World);
    scene.addObject("near", &near, &Taskspace::World);
    scene.addObject("far", &far, &Taskspace::World);
    scene.addConstraintSet("near set", &nearSet, "arm", "near", segmentName(Segments / 2 - 1));
    scene.addConstraintSet("far set", &farSet, "arm", "far", segmentName(Segments - 1));
    scene.setSolver(&solver);
    // Comes last, once the objects, the constraint sets and the solver are all in the scene.
    scene.initialize();
  }

  // Goes back to the start pose first, so each call solves the same problem instead of continuing
  // from the last result.
  void run()
  {
    arm.setJointValues(start);
    scene.update(1.0, Step, Substeps, false, false, false);
  }
};

using Mat6 = Eigen::Matrix<double, 6, 6>;

/* The same loop: per sub-step the stacked task of both targets, its damped solve and the
 * integration of the spherical joints. */
struct EigenLoop {
  // The armature is shared with the Setup and supplies poses and Jacobians, while the joint values
  // are the loop's own.
  Taskspace::Armature &arm;
  const KINE::Pose targets[2];
  KINE::JointValues q;
  Eigen::MatrixXd A{12, Joints};
  Eigen::VectorXd ydot{12}, qdot{Joints};

  EigenLoop(Setup &s) : arm(s.arm), targets{s.near.internalPose, s.far.internalPose}, q(Joints) {}

  // Reads the three values as a rotation vector: its direction is the axis and its length the
  // angle.
  static KINE::Rot3 rotationOf(double x, double y, double z)
  {
    KINE::Vec3 axis{x, y, z};
    const double angle = KINE::normalize(axis, 1e-10);
    return KINE::fromAxisAngle(axis, angle);
  }

  void run(const KINE::JointValues &start)
  {
    q.copyValues(start);
    const double dt = Step / Substeps;
    for (int step = 0; step < Substeps; step++) {
      // Has to come first in the sub-step, since the frame poses and Jacobians read below depend
      // on the joint values.
      arm.setJointValues(q);
      for (int k = 0; k < 2; k++) {
        const KINE::Pose &W1 = arm.framePose(k);
        // Jf gets the frame's rotation in both diagonal blocks and the position crossed with each
        // rotation column in the upper right. Its inverse then expresses the Jacobian in the end
        // effector's own frame.
        Mat6 Jf = Mat6::Zero();
        for (int r = 0; r < 3; r++) {
          for (int c = 0; c < 3; c++) {
            Jf(r, c) = Jf(r + 3, c + 3) = W1.M(r, c);
          }
        }
        for (int c = 0; c < 3; c++) {
          const KINE::Vec3 col{W1.M(0, c), W1.M(1, c), W1.M(2, c)};
          const KINE::Vec3 v = KINE::cross(W1.p, col);
          Jf(0, c + 3) = v.x;
          Jf(1, c + 3) = v.y;
          Jf(2, c + 3) = v.z;
        }
        // A view without a copy, which reads the data as six rows stored column by column.
        const Eigen::Map<const Eigen::MatrixXd> Jq(arm.endEffectorJacobians[size_t(k)].data(), 6,
                                                   Joints);
        // The minus sign is there because y is the target seen from the end effector, which
        // shrinks as the effector approaches. The minus in ydot matches it, so the motion goes
        // towards the target.
        A.middleRows(6 * k, 6) = -(Jf.inverse() * Jq);
        const KINE::Pose y = composePose(KINE::inversePose(W1), targets[k]);
        const KINE::Vec3 r = KINE::getRotationVector(y.M);
        const double e = KINE::norm(y.p);
        // A position error longer than 1 is shortened to length 1. At distance 2 the scale is 0.5,
        // so the commanded speed stays at 20. Rotation is not limited.
        const double scale = e > 1.0 ? 1.0 / e : 1.0;
        const double out[6] = {y.p.x, y.p.y, y.p.z, r.x, r.y, r.z};
        for (int i = 0; i < 6; i++) {
          ydot[6 * k + i] = -out[i] * Feedback * (i < 3 ? scale : 1.0);
        }
      }
      Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
      qdot.setZero();
      for (int i = 0; i < int(svd.singularValues().size()); i++) {
        const double S = svd.singularValues()[i];
        if (S <= 1e-6) {
          // Singular values come in decreasing order, so the remaining ones are at or below the
          // limit as well.
          break;
        }
        const double ratio = S / DampEpsilon;
        // Damping grows smoothly from 0 at S = 0.1. For S = 0.05 the ratio is 0.5 and lambda2 is
        // 0.75 * 0.25 = 0.1875, so the gain is 0.05 / 0.19, about 0.26, where the undamped one
        // would be 20.
        const double lambda2 = S < DampEpsilon ? (1.0 - ratio * ratio) * Lambda * Lambda : 0.0;
        double d = svd.matrixU().col(i).dot(ydot) * S / (S * S + lambda2);
        const double m = svd.matrixV().col(i).cwiseAbs().maxCoeff();
        // Limits the largest joint speed this one direction adds. With m = 0.5 and d = 200 the
        // product is 100, so d is halved to 100.
        if (std::fabs(m * d) > MaxVelocity) {
          d = d * MaxVelocity / std::fabs(m * d);
        }
        qdot += d * svd.matrixV().col(i);
      }
      for (unsigned j = 0; j < unsigned(Joints); j += 3) {
        // Rotation vectors cannot simply be added, so the step's small rotation is composed with
        // the current one and the product is turned back into a vector.
        const KINE::Vec3 w = KINE::getRotationVector(
            KINE::multiplyRotation(rotationOf(q(j), q(j + 1), q(j + 2)),
                                   rotationOf(dt * qdot[j], dt * qdot[j + 1], dt * qdot[j + 2])));
        q(j) = w.x;
        q(j + 1) = w.y;
        q(j + 2) = w.z;
      }
    }
  }
};

/* Both loops from the same pose: the largest difference of the resulting joint values. */
double answerGap(Setup &s)
{
  EigenLoop peer(s);
  // The peer runs first on the shared armature. Its result is kept in its own q, and s.run() then
  // resets the armature.
  peer.run(s.start);
  s.run();
  double gap = 0.0, moved = 0.0;
  for (unsigned i = 0; i < unsigned(Joints); i++) {
    gap = std::fmax(gap, std::fabs(peer.q(i) - s.arm.jointValues(i)));
    moved = std::fmax(moved, std::fabs(s.start(i) - s.arm.jointValues(i)));
  }
  // If the joints hardly moved, the answer is 1.0, so two loops that both do nothing are not taken
  // for a match.
  return moved > 1e-3 ? gap : 1.0;
}

// Runs before the timing in both benchmarks and skips the one at hand when the gap is above 1e-9.
bool sameAnswers(Setup &s, benchmark::State &state)
{
  const double gap = answerGap(s);
  if (gap > 1e-9) {
    state.SkipWithError(("answers differ by " + std::to_string(gap)).c_str());
    return false;
  }
  state.counters["answer_gap"] = gap;
  return true;
}

void BM_TaskspaceSceneUpdate(benchmark::State &state)
{
  Setup s;
  if (!sameAnswers(s, state)) {
    return;
  }
  for (auto _ : state) {
    s.run();
    benchmark::DoNotOptimize(s.arm.jointValues.address(0));
  }
}
BENCHMARK(BM_TaskspaceSceneUpdate);

void BM_EigenDampedLoop(benchmark::State &state)
{
  Setup s;
  if (!sameAnswers(s, state)) {
    return;
  }
  // This loop also calls the armature for its kinematics, so that cost is part of both timings.
  EigenLoop peer(s);
  for (auto _ : state) {
    peer.run(s.start);
    benchmark::DoNotOptimize(peer.q.address(0));
  }
}
BENCHMARK(BM_EigenDampedLoop);

}  // namespace
BENCHMARK_MAIN();
