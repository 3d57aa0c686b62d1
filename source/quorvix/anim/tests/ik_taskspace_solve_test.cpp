/* The Taskspace IK glue over the Taskspace library itself: solved poses of IK chains. */

#include "QKE_ik_taskspace.h"

#include "ik_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Solves two-bone chains with the library's real solver and compares the posed bones with plain
// geometry. Each test selects the solver, adds the constraint, creates the parameters and tightens
// their precision before solve_at places the target and evaluates the pose. TearDown removes the
// solver's data while the pose that holds it still exists.
struct TaskspaceSolveFixture : IKFixture {
  void TearDown() override
  {
    if (ob.pose) {
      taskspace_remove_pose_data(ob.pose);
    }
    IKFixture::TearDown();
  }

  void solve_at(const float where[3])
  {
    QVI_m4_identity(target.obmat);
    for (int i = 0; i < 3; i++) {
      target.obmat[3][i] = where[i];
    }
    QKE_pose_solve(scene, &ob);
  }

  static float length(const float a[3], const float b[3])
  {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
};

}  // namespace

TEST_F(TaskspaceSolveFixture, TwoBoneChainBendsByTheLawOfCosines)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild();
  ob.pose->iksolver = IKSOLVER_TASKSPACE;
  add_ik(tip->name, 0);
  QKE_pose_ik_parameters_init(ob.pose);
  /* Reiterated until the joints move less than this. */
  static_cast<bTaskspace *>(ob.pose->ikparam)->precision = 1e-6f;
  // Asks for a scene built from the settings made above.
  ob.pose->flag |= POSE_WAS_REBUILT;

  const float goal[3] = {0.9f, 1.2f, 0.0f}; /* 1.5 from the root */
  solve_at(goal);
  ASSERT_NE(ob.pose->ikdata, nullptr) << "the library built the scene";
  const bPoseChannel *b0 = channel("B0"), *b1 = channel("B1");
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(b1->pose_tail[i], goal[i], 1e-4f) << i;
  }
  EXPECT_NEAR(length(b0->pose_tail, b0->pose_head), 1.0f, 1e-4f);
  EXPECT_NEAR(length(b1->pose_tail, b1->pose_head), 1.0f, 1e-4f);
  EXPECT_NEAR(length(b1->pose_head, b0->pose_tail), 0.0f, 1e-5f);
  float d0[3], d1[3];
  for (int i = 0; i < 3; i++) {
    d0[i] = b0->pose_tail[i] - b0->pose_head[i];
    d1[i] = b1->pose_tail[i] - b1->pose_head[i];
  }
  // Both bones have length 1, so the dot product is already the cosine of the angle between them.
  const double bend = std::acos(double(d0[0] * d1[0] + d0[1] * d1[1] + d0[2] * d1[2]));
  // The inner angle has cosine (1 + 1 - 2.25) / 2 = -0.125, about 1.696 rad, so the bend is about
  // 1.446 rad.
  EXPECT_NEAR(bend, M_PI - std::acos((2.0 - 1.5 * 1.5) / 2.0), 1e-3);
}

TEST_F(TaskspaceSolveFixture, DistanceGoalHoldsTheTipOnItsSphere)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild();
  ob.pose->iksolver = IKSOLVER_TASKSPACE;
  bKinematicConstraint *data = nullptr;
  add_ik(tip->name, 0, &data);
  data->type = CONSTRAINT_IK_TYPE_DISTANCE;
  data->mode = LIMITDIST_ONSURFACE;
  // The rest tip at (0, 2, 0) is about 1.59 from the centre, so the chain has to move to come
  // within 0.5 of it.
  data->dist = 0.5f;
  QKE_pose_ik_parameters_init(ob.pose);
  static_cast<bTaskspace *>(ob.pose->ikparam)->precision = 1e-6f;
  ob.pose->flag |= POSE_WAS_REBUILT;

  const float centre[3] = {1.0f, 0.8f, 0.3f};
  solve_at(centre);
  ASSERT_NE(ob.pose->ikdata, nullptr);
  const bPoseChannel *b1 = channel("B1");
  EXPECT_NEAR(length(b1->pose_tail, centre), 0.5f, 1e-4f);
  EXPECT_NEAR(length(b1->pose_tail, b1->pose_head), 1.0f, 1e-4f);
}
