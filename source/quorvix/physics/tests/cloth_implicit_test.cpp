#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "qv_test_affinity.h"

#include "MEM_guardedalloc.h"
#include "QVI_linklist.h"
#include "cloth_implicit.h"
#include "cloth_parallel.h"
#include "physics_test_cloth.h"

namespace {

/* The fixture scene's gravity, 9.81 units a second squared, in units a frame squared at its 25
 * frames a second. */
constexpr float kGravityPerFrame2 = 9.81f / (25.0f * 25.0f);

/* A spring of the given kind from (0, 0, 0) to (length, 0, 0) at rest, velocities zero. */
struct SpringProbe {
  ClothFixture f;
  ClothSpring spring = {};
  float x[2][3] = {}, v[2][3] = {};
  SpringProbe(int type, float length, float rest)
  {
    EXPECT_EQ(f.build(cloth_test_strand(2)), 1);
    f.clmd->sim_parms->avg_spring_len = 1.0f;
    spring.vertex_a = 0;
    spring.vertex_b = 1;
    spring.spring_type = type;
    spring.rest_length = rest;
    x[1][0] = length;
  }
  void compute() { cloth_spring_force_compute(f.clmd, &spring, x, v, 0.0f); }
  bool jacobian_zero() const
  {
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        if (spring.jacobian_position[i][j] != 0.0f || spring.jacobian_velocity[i][j] != 0.0f) {
          return false;
        }
      }
    }
    return true;
  }
};

TEST(ClothSpringForces, ASpringAtRestLengthActsOnlyWhenSpringsPush)
{
  for (int type : {CLOTH_SPRING_STRUCTURAL, CLOTH_SPRING_SHEAR, CLOTH_SPRING_BENDING}) {
    SCOPED_TRACE(type);
    SpringProbe p(type, 1.0f, 1.0f);
    p.compute();
    EXPECT_FALSE(p.spring.spring_flags & CLOTH_SPRING_ACTIVE);
    EXPECT_EQ(p.spring.force[0], 0.0f);
    EXPECT_TRUE(p.jacobian_zero());
    p.f.clmd->sim_parms->flags |= CLOTH_SIM_SPRINGS_PUSH;
    p.compute();
    const bool pushes = type != CLOTH_SPRING_BENDING;
    EXPECT_EQ(bool(p.spring.spring_flags & CLOTH_SPRING_ACTIVE), pushes);
    EXPECT_EQ(p.spring.force[0], 0.0f);
    EXPECT_EQ(p.jacobian_zero(), !pushes);
  }
}

TEST(ClothSpringForces, StretchedStructuralSpringPullsItsEndsTogether)
{
  SpringProbe p(CLOTH_SPRING_STRUCTURAL, 1.5f, 1.0f);
  p.compute();
  const float k = 15.0f / (1.0f + 1.1920929e-07f);
  EXPECT_NEAR(p.spring.force[0], k * 0.5f, 1e-4f);
  /* Along the spring: k; across: k (1 - L / l). */
  EXPECT_NEAR(p.spring.jacobian_position[0][0], k, 1e-4f);
  EXPECT_NEAR(p.spring.jacobian_position[1][1], k * (1.0f - 1.0f / 1.5f), 1e-4f);
  EXPECT_NEAR(p.spring.jacobian_velocity[0][0], 5.0f, 1e-6f);
}

TEST(ClothSpringForces, BendingCurveAtHalfLength)
{
  EXPECT_NEAR(bend_force_star(0.5f, 1.0f, 1.0f, 1.0f), -0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(bend_force_star_jacobian(0.5f, 1.0f, 1.0f, 1.0f), 1.0f);
  /* kb fb itself, once the linear branch lies below it. */
  EXPECT_NEAR(bend_force_star(0.5f, 1.0f, 1.0f, 100.0f), -4.3729f, 1e-3f);
}

/* ------------------------------------------------------------------ */
/* The solver */

TEST(ClothConjugateGradient, AZeroStartResidualRunsNoIteration)
{
  MatrixBlock *A = bmat_alloc(2, 0);
  MatrixBlock *S = bmat_alloc(2, 0);
  S[0].vertex_blocks = 0;
  for (int i = 0; i < 2; i++) {
    A[i].row = A[i].column = unsigned(i);
    for (int k = 0; k < 3; k++) {
      A[i].m[k][k] = 2.0f;
    }
  }
  float b[2][3] = {}, dv[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  /* A dv = b exactly: nothing left to do. */
  b[0][0] = 1.0f;
  int iterations = -1;
  EXPECT_EQ(cg_filtered_solve(dv, A, b, S, &iterations), 1);
  EXPECT_EQ(iterations, 0);
  EXPECT_EQ(dv[0][0], 0.5f);
  MEM_free_block(A);
  MEM_free_block(S);
}

TEST(ClothConjugateGradient, SolvesASpringChainAndHoldsFilteredVertices)
{
  /* Three vertices, two springs: a symmetric positive definite tridiagonal system. */
  MatrixBlock *A = bmat_alloc(3, 2);
  MatrixBlock *S = bmat_alloc(3, 0);
  for (int i = 0; i < 3; i++) {
    A[i].row = A[i].column = unsigned(i);
    for (int k = 0; k < 3; k++) {
      A[i].m[k][k] = 4.0f;
    }
  }
  for (int s = 0; s < 2; s++) {
    A[3 + s].row = unsigned(s);
    A[3 + s].column = unsigned(s + 1);
    for (int k = 0; k < 3; k++) {
      A[3 + s].m[k][k] = -1.0f;
    }
  }
  float b[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  float dv[3][3] = {};
  S[0].vertex_blocks = 0;
  cg_filtered_solve(dv, A, b, S, nullptr);
  /* The residual ends below a tenth of the start residual (a hundredth of its square). */
  float r[3][3];
  bmat_mul_svec(r, A, dv);
  double residual = 0.0, start = 0.0;
  for (int i = 0; i < 3; i++) {
    for (int k = 0; k < 3; k++) {
      residual += double(r[i][k] - b[i][k]) * double(r[i][k] - b[i][k]);
      start += double(b[i][k]) * double(b[i][k]);
    }
  }
  EXPECT_LE(residual, 0.01 * start);
  /* With vertex 1 in the filter it never moves. */
  S[0].vertex_blocks = 1;
  S[0].row = S[0].column = 1;
  S[0].pinned = 1;
  float held[3][3] = {};
  cg_filtered_solve(held, A, b, S, nullptr);
  EXPECT_EQ(held[1][0], 0.0f);
  EXPECT_EQ(held[1][2], 0.0f);
  EXPECT_NE(held[0][0], 0.0f);
  MEM_free_block(A);
  MEM_free_block(S);
}

TEST(ClothSolver, WithoutDragAFlatGridFallsRigidly)
{
  ClothFixture f;
  f.clmd->sim_parms->Cvi = 0.0f;
  DerivedMesh *dm = cloth_test_grid(3, 3, 2.0f);
  ASSERT_EQ(cloth_from_object(&f.o.ob, f.clmd, dm), 1);
  implicit_set_positions(f.clmd);
  ASSERT_EQ(cloth_step(&f.o.ob, f.clmd, dm, 2), 1);
  const float drop = 15.0f * 0.2f * 0.2f * kGravityPerFrame2;
  for (unsigned i = 0; i < f.cloth()->vertex_count; i++) {
    const ClothVertex &v = f.cloth()->vertices[i];
    EXPECT_NEAR(v.velocity[0], 0.0f, 1e-7f);
    EXPECT_NEAR(v.velocity[1], 0.0f, 1e-7f);
    EXPECT_NEAR(v.velocity[2], -kGravityPerFrame2, 1e-7f);
    EXPECT_NEAR(v.position[2], 2.0f - drop, 1e-6f);
    EXPECT_FLOAT_EQ(v.position[0], float(i % 4));
  }
  dm->release(dm);
}

TEST(ClothSolver, ColliderFrictionDragsTheVerticesAMovingColliderPassesThrough)
{
  const struct {
    const char *name;
    float friction;
  } rows[] = {{"no friction", 0.0f}, {"friction", 0.5f}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ClothFixture f;
    f.clmd->sim_parms->Cvi = 0.0f;
    f.clmd->sim_parms->collider_friction = row.friction;
    /* Only the friction grid may feel the collider. */
    f.clmd->coll_parms->flags &= ~CLOTH_COLL_ENABLED;
    /* Rising by 0.5 a frame, its corner (1, 1) ends on the cloth's vertex 5. */
    TestQuadCollider collider(1.0f, 1.5f, 0.5f);
    f.s.add(collider.o);
    DerivedMesh *dm = cloth_test_grid(3, 3, 2.0f);
    ASSERT_EQ(cloth_from_object(&f.o.ob, f.clmd, dm), 1);
    implicit_set_positions(f.clmd);
    ASSERT_EQ(cloth_step(&f.o.ob, f.clmd, dm, 2), 1);
    const float fall = f.cloth()->vertices[5].velocity[2];
    if (row.friction > 0.0f) {
      EXPECT_GT(fall, -kGravityPerFrame2 + 1e-4f) << "the rising collider slows its fall";
    } else {
      EXPECT_NEAR(fall, -kGravityPerFrame2, 1e-7f);
    }
    dm->release(dm);
  }
}

TEST(ClothSolver, APinnedVertexFollowsTheLineOfItsGoals)
{
  ClothFixture f;
  f.clmd->sim_parms->flags |= CLOTH_SIM_PIN;
  f.clmd->sim_parms->vgroup_mass = 1;
  DerivedMesh *dm = cloth_test_grid(1, 1, 0.0f);
  cloth_test_weights(dm, {1.0f, -1.0f, -1.0f, -1.0f});
  ASSERT_EQ(cloth_from_object(&f.o.ob, f.clmd, dm), 1);
  implicit_set_positions(f.clmd);
  /* The goal of the next frame moves vertex 0 by (0.5, 0, 0.25). */
  MVert *v = CDDM_vert_array(dm);
  v[0].co[0] += 0.5f;
  v[0].co[2] += 0.25f;
  ASSERT_EQ(cloth_step(&f.o.ob, f.clmd, dm, 2), 1);
  const ClothVertex &pinned = f.cloth()->vertices[0];
  EXPECT_FLOAT_EQ(pinned.position[0], 0.5f);
  EXPECT_FLOAT_EQ(pinned.position[1], 0.0f);
  EXPECT_FLOAT_EQ(pinned.position[2], 0.25f);
  EXPECT_NEAR(pinned.velocity[0], 0.5f, 1e-6f);
  EXPECT_NEAR(pinned.velocity[2], 0.25f, 1e-6f);
  /* Sub-step by sub-step it stays on the line: the solver's own positions agree. */
  const ImplicitSolverData *id = static_cast<const ImplicitSolverData *>(f.cloth()->solver_data);
  EXPECT_NEAR(id->positions[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(id->positions[0][2], 0.25f, 1e-6f);
  /* The neighbour it pulled on (vertex 2 at (0, 1), its edge stretched) felt it. */
  EXPECT_GT(f.cloth()->vertices[2].position[0], 0.0f);
  dm->release(dm);
}

TEST(ClothSolver, AFrameRunsStepsPerFrameSubStepsOfTheTimeScale)
{
  /* A constant force over n sub-steps of h moves by h^2 n (n + 1) / 2 times the acceleration: the
   * fall tells the count and the length of the sub-steps apart. */
  struct Case {
    float timescale;
    int steps;
  };
  for (const Case c : {Case{1.0f, 5}, Case{1.0f, 3}, Case{2.0f, 5}, Case{1.0f, 7}}) {
    SCOPED_TRACE(c.steps);
    ClothFixture f;
    f.clmd->sim_parms->Cvi = 0.0f;
    f.clmd->sim_parms->stepsPerFrame = c.steps;
    DerivedMesh *dm = cloth_test_grid(1, 1, 0.0f);
    ASSERT_EQ(cloth_from_object(&f.o.ob, f.clmd, dm), 1);
    implicit_set_positions(f.clmd);
    f.clmd->sim_parms->timescale = c.timescale;
    cloth_step(&f.o.ob, f.clmd, dm, 2);
    const float h = c.timescale / float(c.steps);
    const float n = float(c.steps);
    EXPECT_NEAR(f.cloth()->vertices[0].position[2], -kGravityPerFrame2 * h * h * n * (n + 1) / 2,
                1e-6f);
    dm->release(dm);
  }
}

/* The solver evaluates springs eight at a time, sums each vertex's springs in one walk and
 * solves over a packed copy of the system: all must give what the plain algorithm gives, bit for
 * bit, on a sheet with stretched, compressed and zero-length springs of every kind (with and
 * without pushing springs), a goal spring and a pinned vertex. */
TEST(ClothSolver, TheAssembledSystemIsTheSumOfItsSpringsAppliedOneByOne)
{
  struct Case {
    bool lanes, push;
  };
  for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "lanes " << c.lanes << " push " << c.push);
    cloth_springs_use_avx2 = c.lanes;
    ClothFixture f;
    ClothSimSettings *sim = f.clmd->sim_parms;
    sim->flags |= CLOTH_SIM_PIN;
    if (c.push) {
      sim->flags |= CLOTH_SIM_SPRINGS_PUSH;
    }
    sim->vgroup_mass = 1;
    sim->stepsPerFrame = 1;
    f.clmd->coll_parms->flags = 0;
    DerivedMesh *dm = cloth_test_grid(3, 3, 0.0f);
    std::vector<float> weights(16, -1.0f);
    weights[0] = 0.9f;
    weights[3] = 1.0f;
    cloth_test_weights(dm, weights);
    ASSERT_EQ(cloth_from_object(&f.o.ob, f.clmd, dm), 1);
    Cloth *cloth = f.cloth();
    const unsigned n = cloth->vertex_count;
    /* Two evaluations before the one checked, of the sheet stretched and then squeezed: springs
     * go from acting to not and back, and the blocks of those that stop must be cleared. */
    const std::vector<ClothVertex> start(cloth->vertices, cloth->vertices + n);
    int frame = 2;
    for (const float scale : {1.5f, 0.5f}) {
      for (unsigned i = 0; i < n; i++) {
        for (int k = 0; k < 2; k++) {
          cloth->vertices[i].position[k] = start[i].position[k] * scale;
        }
      }
      implicit_set_positions(f.clmd);
      ASSERT_EQ(cloth_step(&f.o.ob, f.clmd, dm, frame++), 1);
    }
    std::copy(start.begin(), start.end(), cloth->vertices);
    for (unsigned i = 0; i < n; i++) {
      ClothVertex &v = cloth->vertices[i];
      v.position[0] += 0.3f * std::sin(float(i));
      v.position[1] += 0.2f * std::cos(3.0f * float(i));
      v.position[2] += 0.4f * std::sin(2.0f * float(i));
      v.velocity[0] = 0.05f * std::cos(float(i));
      v.velocity[2] = -0.03f * float(i % 3);
    }
    /* A structural spring pushed to zero length. */
    memcpy(cloth->vertices[6].position, cloth->vertices[5].position, sizeof(float[3]));
    implicit_set_positions(f.clmd);
    const ImplicitSolverData *id = static_cast<const ImplicitSolverData *>(cloth->solver_data);
    std::vector<float> x(3 * n), v(3 * n);
    memcpy(x.data(), id->positions, sizeof(float[3]) * n);
    memcpy(v.data(), id->velocities, sizeof(float[3]) * n);
    sim->timescale = 0.5f; /* one sub-step of h = 0.5 */
    ASSERT_EQ(cloth_step(&f.o.ob, f.clmd, dm, frame), 1);
    for (unsigned i = 0; i < n; i++) {
      const ClothVertex &cv = cloth->vertices[i];
      if (cv.flags & CLOTH_VERTEX_PINNED) {
        for (int k = 0; k < 3; k++) {
          v[3 * i + k] = cv.goal_position[k] - cv.previous_position[k];
        }
      }
    }

    /* Forces, then every spring computed and applied in list order. */
    const float(*xs)[3] = reinterpret_cast<const float(*)[3]>(x.data());
    const float(*vs)[3] = reinterpret_cast<const float(*)[3]>(v.data());
    const unsigned total = n + cloth->spring_count;
    const float drag = sim->Cvi * 0.01f;
    const float gravity = -kGravityPerFrame2 * sim->effector_weights->global_gravity;
    std::vector<float> force(3 * n);
    std::vector<MatrixBlock> dfdv(total), dfdx(total);
    for (unsigned i = 0; i < n; i++) {
      const float mass = id->mass_matrix[i].m[0][0];
      for (int k = 0; k < 3; k++) {
        force[3 * i + k] = mass * (k == 2 ? gravity : 0.0f) - drag * vs[i][k];
        dfdv[i].m[k][k] = -drag;
      }
    }
    int springs = 0, goal_springs = 0;
    for (LinkNode *node = cloth->springs; node; node = node->next, springs++) {
      ClothSpring *s = static_cast<ClothSpring *>(node->value);
      goal_springs += s->spring_type == CLOTH_SPRING_GOAL ? 1 : 0;
      cloth_spring_force_compute(f.clmd, s, xs, vs, 0.0f);
      if (!(s->spring_flags & CLOTH_SPRING_ACTIVE)) {
        continue;
      }
      const int a = s->vertex_a, b = s->vertex_b, k = s->block_index;
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
          if (!(s->spring_type & CLOTH_SPRING_BENDING)) {
            dfdv[a].m[r][c] -= s->jacobian_velocity[r][c];
            dfdv[b].m[r][c] -= s->jacobian_velocity[r][c];
            dfdv[k].m[r][c] += s->jacobian_velocity[r][c];
          }
          dfdx[b].m[r][c] -= s->jacobian_position[r][c];
          dfdx[a].m[r][c] -= s->jacobian_position[r][c];
          dfdx[k].m[r][c] += s->jacobian_position[r][c];
        }
      }
      for (int c = 0; c < 3; c++) {
        force[3 * a + c] += s->force[c];
        if (!(s->spring_type & CLOTH_SPRING_GOAL)) {
          force[3 * b + c] -= s->force[c];
        }
      }
    }
    EXPECT_EQ(goal_springs, 1);
    ASSERT_EQ(unsigned(springs), cloth->spring_count);
    for (unsigned i = 0; i < total; i++) {
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
          ASSERT_EQ(id->dfdv_matrix[i].m[r][c], dfdv[i].m[r][c]) << "block " << i;
          ASSERT_EQ(id->dfdx_matrix[i].m[r][c], dfdx[i].m[r][c]) << "block " << i;
        }
      }
    }
    /* The right side h f + h^2 dF/dx v. */
    std::vector<float> product(3 * n);
    bmat_mul_svec(reinterpret_cast<float(*)[3]>(product.data()), id->dfdx_matrix, vs);
    const float h = sim->timescale / float(sim->stepsPerFrame);
    for (unsigned i = 0; i < 3 * n; i++) {
      ASSERT_EQ(id->forces[i / 3][i % 3], force[i]) << "entry " << i;
      ASSERT_EQ(id->right_side[i / 3][i % 3], h * force[i] + h * h * product[i]) << "entry " << i;
    }

    /* The packed solve, each block read once for both its rows and zero blocks left out (on one
     * thread, and with the pool on, as a system this small does not split), and the plain one
     * agree bit for bit. Rows gathered on the pool: the thread count test below. */
    std::vector<float> plain(3 * n, 0.0f);
    int plain_iterations = 0;
    cg_filtered_solve(reinterpret_cast<float(*)[3]>(plain.data()), id->system_matrix,
                      id->right_side, id->pin_filter, &plain_iterations);
    EXPECT_GT(plain_iterations, 0);
    for (const int serial : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "one thread " << serial);
      cloth_parallel_serial(serial);
      std::vector<float> packed(3 * n, 0.0f);
      int packed_iterations = 0;
      cg_filtered_solve(reinterpret_cast<float(*)[3]>(packed.data()), id->system_matrix,
                        id->right_side, id->pin_filter, &packed_iterations, id->rows);
      cloth_parallel_serial(0);
      EXPECT_EQ(packed_iterations, plain_iterations);
      EXPECT_EQ(memcmp(packed.data(), plain.data(), sizeof(float) * packed.size()), 0);
    }
    dm->release(dm);
  }
  cloth_springs_use_avx2 = true;
}

/* A 41 x 41 sheet pinned at two corners, ready to fall; release the mesh after. */
DerivedMesh *pinned_sheet(ClothFixture &f)
{
  f.clmd->sim_parms->flags |= CLOTH_SIM_PIN;
  f.clmd->sim_parms->vgroup_mass = 1;
  DerivedMesh *dm = cloth_test_grid(40, 40, 0.0f);
  std::vector<float> weights(41 * 41, -1.0f);
  weights[0] = weights[40] = 1.0f;
  cloth_test_weights(dm, weights);
  EXPECT_EQ(cloth_from_object(&f.o.ob, f.clmd, dm), 1);
  implicit_set_positions(f.clmd);
  return dm;
}

/* The solver's loops run over several threads and evaluate springs eight at a time; every
 * vertex's sums keep their order and the lanes compute as one spring does, so a run on one
 * thread, one on all, and either evaluating springs one at a time give the same cloth. The
 * conjugate gradient's vector ops run on the rows' threads between its products, which wait
 * only for their neighbours' rows: a run on 4 or 15 threads gives the same cloth too. */
TEST(ClothSolver, TheResultDoesNotDependOnTheThreadCountOrTheSpringLanes)
{
  auto simulate = [](bool serial, bool lanes, unsigned threads = 0) {
    cloth_parallel_serial(serial);
    cloth_parallel_set_threads(threads);
    cloth_springs_use_avx2 = lanes;
    ClothFixture f;
    DerivedMesh *dm = pinned_sheet(f);
    for (int frame = 2; frame <= 6; frame++) {
      EXPECT_EQ(cloth_step(&f.o.ob, f.clmd, dm, frame), 1);
    }
    std::vector<float> positions;
    for (unsigned i = 0; i < f.cloth()->vertex_count; i++) {
      const float *p = f.cloth()->vertices[i].position;
      positions.insert(positions.end(), p, p + 3);
    }
    dm->release(dm);
    cloth_parallel_serial(0);
    cloth_parallel_set_threads(0);
    cloth_springs_use_avx2 = true;
    return positions;
  };
  ASSERT_GT(cloth_parallel_threads(), 0u);
  const std::vector<float> one = simulate(true, false);
  ASSERT_EQ(one.size(), size_t(41 * 41 * 3));
  EXPECT_LT(one[3 * 41 * 41 - 1], -0.01f); /* it fell */
  EXPECT_EQ(one, simulate(false, false));
  EXPECT_EQ(one, simulate(true, true));
  EXPECT_EQ(one, simulate(false, true));
  for (const unsigned threads : {1u, 4u, 15u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    EXPECT_EQ(one, simulate(false, true, threads));
  }
}

/* Pinned to one core (taskset, a container's CPU set), the pool starts no workers, which would
 * only take turns with the caller there. A fresh program, as the pool starts once. */
static void exit_with_the_pool_size_pinned_to_one_core()
{
  QV_run_pinned(1, [] { std::exit(int(cloth_parallel_threads())); });
  std::exit(0);
}

TEST(ClothParallel, APoolPinnedToOneCoreRunsOnTheCaller)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_with_the_pool_size_pinned_to_one_core(), testing::ExitedWithCode(1), "");
}

TEST(ClothSolverData, CountsPastTheBlockIndexRangeGiveNoMatrix)
{
  /* Vertices and springs together past 32 bits: refused before anything is allocated. */
  EXPECT_EQ(bmat_alloc(size_t(UINT32_MAX), 2), nullptr);
  EXPECT_EQ(bmat_alloc(size_t(1) << 33, 0), nullptr);
  EXPECT_EQ(svec_alloc(SIZE_MAX / 4), nullptr);
  MatrixBlock *A = bmat_alloc(3, 2);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A[0].vertex_blocks, 3u);
  EXPECT_EQ(A[0].spring_blocks, 2u);
  MEM_free_block(A);
}

TEST(HairGrid, AZeroExtentUsesTheFirstCell)
{
  EXPECT_EQ(hair_grid_axis_cell(3.0f, 3.0f, 3.0f), 0);
  EXPECT_EQ(hair_grid_axis_cell(0.0f, 0.0f, 1.0f), 0);
  EXPECT_EQ(hair_grid_axis_cell(1.0f, 0.0f, 1.0f), 9);
  EXPECT_EQ(hair_grid_axis_cell(0.55f, 0.0f, 1.0f), 5);
  EXPECT_EQ(hair_grid_axis_cell(1.5f, 0.0f, 1.0f), -1);
}

TEST(HairGrid, SmoothingPullsEachVertexToItsCellsMeanVelocity)
{
  ClothFixture f;
  /* Two vertices at the same place (one cell of a zero-extent grid), moving apart. */
  const float x[2][3] = {{1, 1, 1}, {1, 1, 1}};
  const float v[2][3] = {{1, 0, 0}, {-1, 0, 0}};
  float force[2][3] = {};
  hair_grid_smoothing(f.clmd, x, v, force, 2, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(force[0][0], -1.0f); /* (0 - 1) x 2 x 0.5 */
  EXPECT_FLOAT_EQ(force[1][0], 1.0f);
}

TEST(HairGrid, CollidersMovingThroughACellDragItsVertices)
{
  ClothFixture f;
  /* A collider square rising by 0.5 a frame around the hair's cell; strands at rest. */
  TestQuadCollider collider(0.5f, 0.0f, 0.5f);
  f.s.add(collider.o);
  const float x[2][3] = {{-0.5f, -0.5f, 0.5f}, {1, 1, 0.5f}};
  const float v[2][3] = {};
  float force[2][3] = {};
  hair_grid_smoothing(f.clmd, x, v, force, 2, 0.0f, 0.25f);
  /* Corner (-0.5, -0.5) ends at z 0.5 in the cell of vertex 0: (0.5 - 0) x 2 x 0.25. */
  EXPECT_FLOAT_EQ(force[0][2], 0.25f);
  /* Vertex 1's cell holds no collider vertex. */
  EXPECT_FLOAT_EQ(force[1][2], 0.0f);
}

}  // namespace
