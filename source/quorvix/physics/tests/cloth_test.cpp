/*
 * Checks how a mesh and the cloth settings become springs and goal weights, and how evaluation by
 * frame number then resets, simulates and caches the result. The build tests turn one mesh into a
 * cloth record and walk its linked list of springs. The frame tests call evaluate in frame order,
 * because a result depends on the cloth record and point cache left by the calls before it. Each
 * test makes its own fixture, so no cloth state passes between tests. Meshes handed to build are
 * not released here, while those handed to evaluate are released by the test or its TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "QKE_effect.h"
#include "QVI_edgehash.h"
#include "QVI_linklist.h"
#include "physics_test_cloth.h"

namespace {

// One mesh and the spring counts expected from it. The mesh is a plain function pointer, so the
// lambdas in the table must capture nothing; each mesh is made only when its row runs.
struct SpringCase {
  const char *name;
  DerivedMesh *(*mesh)();
  int structural, shear, bending;
};

TEST(ClothSprings, KindsByMesh)
{
  // The 2 x 2 grid has 12 edges and two diagonals in each of its 4 quads, hence 8 shear springs.
  // Split into triangles, the 4 dividing edges become structural (12 + 4 = 16) and no shear or
  // bending is expected. Three hair vertices get no bending spring, although the first and last
  // are two apart.
  const SpringCase cases[] = {
      {"2 x 2 quads", [] { return cloth_test_grid(2, 2, 0.0f); }, 12, 8, 7},
      {"2 x 2 squares of triangles", [] { return cloth_test_grid(2, 2, 0.0f, false); }, 16, 0, 0},
      {"hair of four vertices", [] { return cloth_test_strand(4); }, 3, 0, 2},
      {"hair of three vertices", [] { return cloth_test_strand(3); }, 2, 0, 0},
  };
  for (const SpringCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClothFixture f;
    ASSERT_EQ(f.build(c.mesh()), 1);
    EXPECT_EQ(f.count_springs(CLOTH_SPRING_STRUCTURAL), c.structural);
    EXPECT_EQ(f.count_springs(CLOTH_SPRING_SHEAR), c.shear);
    EXPECT_EQ(f.count_springs(CLOTH_SPRING_BENDING), c.bending);
    EXPECT_EQ(f.count_springs(CLOTH_SPRING_GOAL), 0);
    // The total must equal the three kinds together, so a spring of some other kind would show up
    // here.
    EXPECT_EQ(f.cloth()->spring_count, unsigned(c.structural + c.shear + c.bending));
    EXPECT_EQ(f.clmd->clothObject->solver_data != nullptr, true);
  }
}

TEST(ClothSprings, HairBendsEachVertexToTheOneTwoFurther)
{
  ClothFixture f;
  ASSERT_EQ(f.build(cloth_test_strand(4)), 1);
  // The set ignores list order but not the direction of a pair: (2, 0) in place of (0, 2) would
  // fail.
  std::set<std::pair<int, int>> bending;
  for (LinkNode *node = f.cloth()->springs; node; node = node->next) {
    const ClothSpring *s = static_cast<const ClothSpring *>(node->value);
    if (s->spring_type == CLOTH_SPRING_BENDING) {
      bending.insert({s->vertex_a, s->vertex_b});
      EXPECT_FLOAT_EQ(s->rest_length, 2.0f);
    }
  }
  EXPECT_EQ(bending, (std::set<std::pair<int, int>>{{0, 2}, {1, 3}}));
  /* Every spring's pair is known to self collision. */
  EXPECT_TRUE(QVI_edgehash_contains(f.cloth()->spring_edges, 0, 1));
}

// Both a mesh with loose vertices and an empty one must fail the build, leave no cloth record
// behind and set the modifier's error text.
TEST(ClothSprings, AMeshWithoutEdgesCannotBeSimulated)
{
  for (int verts : {3, 0}) {
    SCOPED_TRACE(verts);
    ClothFixture f;
    DerivedMesh *dm = CDDM_new(verts, 0, 0);
    EXPECT_EQ(f.build(dm), 0);
    EXPECT_EQ(f.cloth(), nullptr);
    ASSERT_NE(f.clmd->modifier.error, nullptr);
    EXPECT_STREQ(f.clmd->modifier.error, "Can't build springs.");
  }
}

TEST(ClothSprings, SpringLengthsAtEachVertex)
{
  ClothFixture f;
  /* Vertex 3 is touched by no edge. */
  DerivedMesh *dm = CDDM_new(4, 2, 0);
  MVert *v = CDDM_vert_array(dm);
  v[1].co[0] = 1.0f;
  v[2].co[0] = 3.0f;
  v[3].co[1] = 5.0f;
  MEdge *e = CDDM_edge_array(dm);
  e[0].v1 = 0;
  e[0].v2 = 1;
  e[1].v1 = 1;
  e[1].v2 = 2;
  ASSERT_EQ(f.build(dm), 1);
  // The edges are 1 and 2 long, so their mean is 1.5. Vertex 0 touches only the first (0.49 x 1),
  // vertex 1 touches both (0.49 x 1.5). Vertex 3 has no springs to average over and must give 0,
  // not the NaN of 0 / 0.
  EXPECT_FLOAT_EQ(f.clmd->sim_parms->avg_spring_len, 1.5f);
  EXPECT_FLOAT_EQ(f.cloth()->vertices[0].average_spring_length, 0.49f);
  EXPECT_FLOAT_EQ(f.cloth()->vertices[1].average_spring_length, 0.49f * 1.5f);
  EXPECT_FLOAT_EQ(f.cloth()->vertices[3].average_spring_length, 0.0f);
  EXPECT_EQ(f.cloth()->vertices[3].attached_springs, 0);
}

TEST(ClothPinning, GoalWeightsFromThePinGroup)
{
  ClothFixture f;
  f.clmd->sim_parms->flags |= CLOTH_SIM_PIN;
  f.clmd->sim_parms->vgroup_mass = 1;
  f.clmd->sim_parms->defgoal = 0.0f;
  DerivedMesh *dm = cloth_test_grid(1, 1, 0.0f);
  cloth_test_weights(dm, {0.9f, 1.0f, -1.0f, 0.5f});
  ASSERT_EQ(f.build(dm), 1);
  const ClothVertex *v = f.cloth()->vertices;
  // The goal is the fourth power of the weight: 0.9 gives 0.6561 and 0.5 gives 0.0625. A weight of
  // 1 pins the vertex, and -1 leaves it outside the group with the default goal, here 0.
  EXPECT_NEAR(v[0].goal, 0.6561f, 1e-6f);
  EXPECT_FALSE(v[0].flags & CLOTH_VERTEX_PINNED);
  EXPECT_TRUE(v[1].flags & CLOTH_VERTEX_PINNED);
  EXPECT_FLOAT_EQ(v[2].goal, 0.0f);
  EXPECT_NEAR(v[3].goal, 0.0625f, 1e-7f);
  std::set<int> goals;
  for (LinkNode *node = f.cloth()->springs; node; node = node->next) {
    const ClothSpring *s = static_cast<const ClothSpring *>(node->value);
    if (s->spring_type == CLOTH_SPRING_GOAL) {
      EXPECT_EQ(s->vertex_a, s->vertex_b);
      goals.insert(s->vertex_a);
    }
  }
  /* Pinned vertices and those without a goal get no goal spring. */
  EXPECT_EQ(goals, (std::set<int>{0, 3}));
}

TEST(ClothPinning, VerticesOutsideTheGroupKeepTheDefaultGoal)
{
  ClothFixture f;
  f.clmd->sim_parms->flags |= CLOTH_SIM_PIN;
  f.clmd->sim_parms->vgroup_mass = 1;
  f.clmd->sim_parms->defgoal = 0.25f;
  DerivedMesh *dm = cloth_test_grid(1, 1, 0.0f);
  cloth_test_weights(dm, {1.0f, -1.0f, -1.0f, -1.0f});
  ASSERT_EQ(f.build(dm), 1);
  // The default is taken as it stands, not raised to the fourth power as a painted weight is.
  // Vertices 1 to 3 each get a goal spring from it; vertex 0 is pinned and gets none.
  EXPECT_FLOAT_EQ(f.cloth()->vertices[2].goal, 0.25f);
  EXPECT_EQ(f.count_springs(CLOTH_SPRING_GOAL), 3);
}

TEST(ClothPinning, StiffnessScalingTakesTheStructuralWeightsForShearToo)
{
  ClothFixture f;
  f.clmd->sim_parms->flags |= CLOTH_SIM_STIFFNESS_SCALING;
  f.clmd->sim_parms->vgroup_struct = 1;
  DerivedMesh *dm = cloth_test_grid(1, 1, 0.0f);
  cloth_test_weights(dm, {0.2f, 0.4f, 0.6f, 0.8f});
  ASSERT_EQ(f.build(dm), 1);
  EXPECT_FLOAT_EQ(f.cloth()->vertices[2].shear_weight, 0.6f);
  EXPECT_FLOAT_EQ(f.cloth()->vertices[2].structural_weight, 0.6f);
  int shear = 0;
  for (LinkNode *node = f.cloth()->springs; node; node = node->next) {
    const ClothSpring *s = static_cast<const ClothSpring *>(node->value);
    /* The diagonals (0, 3) and (1, 2) of the square. */
    if (s->spring_type == CLOTH_SPRING_SHEAR) {
      // A spring's stiffness weight is the mean of its two ends: 0.5 x (0.2 + 0.8) for (0, 3) and
      // 0.5 x (0.4 + 0.6) for (1, 2).
      EXPECT_FLOAT_EQ(s->stiffness_weight, s->vertex_a == 0 ? 0.5f : 0.5f * (0.4f + 0.6f));
      shear++;
    }
  }
  EXPECT_EQ(shear, 2);
}

TEST(ClothDefaults, ANewModifierCollidesWithObjectsNotItself)
{
  ClothFixture f;
  const ClothSimSettings *sim = f.clmd->sim_parms;
  const ClothCollSettings *coll = f.clmd->coll_parms;
  EXPECT_EQ(coll->flags, CLOTH_COLL_ENABLED);
  EXPECT_EQ(sim->stepsPerFrame, 5);
  EXPECT_FLOAT_EQ(coll->epsilon, 0.015f);
  EXPECT_FLOAT_EQ(sim->mass, 0.3f);
  EXPECT_FLOAT_EQ(sim->gravity[2], -9.81f);
  ASSERT_NE(sim->effector_weights, nullptr);
  for (float w : sim->effector_weights->weight) {
    EXPECT_FLOAT_EQ(w, 1.0f);
  }
  EXPECT_FLOAT_EQ(sim->effector_weights->global_gravity, 1.0f);
}

// Applying the defaults again resets plain settings (9 steps back to 5) but must keep the
// allocated weights, both the pointer and the edited value in it.
TEST(ClothDefaults, ExistingEffectorWeightsAreKept)
{
  ClothFixture f;
  EffectorWeights *weights = f.clmd->sim_parms->effector_weights;
  weights->weight[3] = 0.25f;
  f.clmd->sim_parms->stepsPerFrame = 9;
  QKE_cloth_settings_defaults(f.clmd);
  EXPECT_EQ(f.clmd->sim_parms->effector_weights, weights);
  EXPECT_FLOAT_EQ(weights->weight[3], 0.25f);
  EXPECT_EQ(f.clmd->sim_parms->stepsPerFrame, 5);
}

TEST(ClothDefaults, TheSolverTableHoldsTheImplicitSolver)
{
  ClothFixture f;
  const ClothSolverType *solver = QKE_cloth_solver_of(f.clmd);
  ASSERT_NE(solver, nullptr);
  EXPECT_STREQ(solver->name, "Implicit");
  EXPECT_EQ(solver->id, 0);
  f.clmd->sim_parms->solver_type = 1;
  EXPECT_EQ(QKE_cloth_solver_of(f.clmd), nullptr);
}

/* ------------------------------------------------------------------ */
/* Frames */

class ClothFrames : public ::testing::Test {
 protected:
  ClothFixture f;
  DerivedMesh *dm = cloth_test_grid(2, 2, 1.0f);
  void SetUp() override { f.clmd->point_cache->step = 1; }
  void TearDown() override { dm->release(dm); }
  float z_of(const std::vector<float> &co, int i) { return co[size_t(i) * 3 + 2]; }
  int frames_cached()
  {
    return QVI_list_count(&f.clmd->point_cache->mem_cache);
  }
};

TEST_F(ClothFrames, TheFirstFrameResetsAndFollowingFramesFall)
{
  // The first frame only resets, so the cloth record does not exist until frame 2 is evaluated.
  const std::vector<float> at1 = f.evaluate(1, dm);
  EXPECT_EQ(f.cloth(), nullptr);
  EXPECT_FLOAT_EQ(z_of(at1, 4), 1.0f);
  const std::vector<float> at2 = f.evaluate(2, dm);
  ASSERT_NE(f.cloth(), nullptr);
  EXPECT_LT(z_of(at2, 4), 1.0f);
  const std::vector<float> at3 = f.evaluate(3, dm);
  EXPECT_LT(z_of(at3, 4), z_of(at2, 4));
  /* Back to a cached frame: read, not simulated again. */
  EXPECT_EQ(f.evaluate(2, dm), at2);
  /* Back to the first frame: reset, unmoved, the record gone. */
  EXPECT_EQ(f.evaluate(1, dm), at1);
  EXPECT_EQ(f.cloth(), nullptr);
}

TEST_F(ClothFrames, PreRollFramesAreSimulatedWithoutCaching)
{
  // With the start at 10 and 3 frames of pre-roll, frame 7 is the unmoved rest state, and 8 and 9
  // are simulated but leave the cache empty and not marked valid.
  f.clmd->sim_parms->preroll = 3;
  f.clmd->point_cache->startframe = 10;
  f.s.scene.r.sfra = 10;
  const std::vector<float> at7 = f.evaluate(7, dm);
  EXPECT_FLOAT_EQ(z_of(at7, 4), 1.0f);
  const std::vector<float> at8 = f.evaluate(8, dm);
  const std::vector<float> at9 = f.evaluate(9, dm);
  EXPECT_LT(z_of(at8, 4), 1.0f);
  EXPECT_LT(z_of(at9, 4), z_of(at8, 4));
  EXPECT_EQ(frames_cached(), 0);
  EXPECT_FALSE(f.clmd->point_cache->flag & PTCACHE_SIMULATION_VALID);
  /* The start frame continues from the pre-roll by one frame. */
  const std::vector<float> at10 = f.evaluate(10, dm);
  const float drop9 = z_of(at8, 4) - z_of(at9, 4);
  const float drop10 = z_of(at9, 4) - z_of(at10, 4);
  // From rest, at 5 sub-steps a frame and without drag, the drops of successive frames go as 15,
  // 40, 65, so the third is about 1.6 times the second. A restart at frame 10 would fall less than
  // drop9, and simulating two frames at once would exceed twice it.
  EXPECT_GT(drop10, drop9);
  EXPECT_LT(drop10, 2.0f * drop9);
}

TEST_F(ClothFrames, AChangedVertexCountStopsTheSimulation)
{
  f.evaluate(1, dm);
  f.evaluate(2, dm);
  DerivedMesh *other = cloth_test_grid(1, 1, 1.0f);
  // The record holds 9 vertices and this mesh has 4. The simulation is marked invalid and the
  // mesh's own height of 1 comes back.
  const std::vector<float> co = f.evaluate(3, other);
  other->release(other);
  EXPECT_FALSE(f.clmd->point_cache->flag & PTCACHE_SIMULATION_VALID);
  EXPECT_FLOAT_EQ(co[2], 1.0f);
}

TEST_F(ClothFrames, FewerThanOneStepPerFrameCountsAsOne)
{
  f.clmd->sim_parms->stepsPerFrame = 0;
  f.evaluate(1, dm);
  const std::vector<float> at2 = f.evaluate(2, dm);
  // The raised count is written back to the settings. A sub-step is the time scale divided by this
  // count, so 0 would give an infinite step; the finite check matters because minus infinity would
  // also pass the test for falling.
  EXPECT_EQ(f.clmd->sim_parms->stepsPerFrame, 1);
  EXPECT_LT(z_of(at2, 4), 1.0f);
  EXPECT_TRUE(std::isfinite(z_of(at2, 4)));
}

TEST_F(ClothFrames, RestLengthsComeFromTheRestShape)
{
  f.clmd->sim_parms->shapekey_rest = 1;
  DerivedMesh *mesh = cloth_test_grid(1, 1, 0.0f);
  // The rest shape must be filled in before build, which takes the spring lengths from it. At
  // twice the mesh's size, its unit edges get a rest length of 2 while the vertices stay where
  // they are.
  float(*rest)[3] =
      static_cast<float(*)[3]>(DM_vert_layer_add(mesh, CDClothOrco, CD_ZEROED, nullptr));
  const MVert *v = CDDM_vert_array(mesh);
  for (int i = 0; i < 4; i++) {
    for (int k = 0; k < 3; k++) {
      rest[i][k] = 2.0f * v[i].co[k];
    }
  }
  ASSERT_EQ(f.build(mesh), 1);
  for (LinkNode *node = f.cloth()->springs; node; node = node->next) {
    const ClothSpring *s = static_cast<const ClothSpring *>(node->value);
    if (s->spring_type == CLOTH_SPRING_STRUCTURAL) {
      EXPECT_FLOAT_EQ(s->rest_length, 2.0f);
    }
  }
  /* The simulation starts from the current shape. */
  EXPECT_FLOAT_EQ(f.cloth()->vertices[1].position[0], 1.0f);
}

/* A free sheet under gravity falls as a body does: after t seconds by 0.5 g t^2, to within the
 * error of the implicit Euler sub-steps, which overshoot a constant acceleration by one
 * sub-step in n: (n + 1) / n. At 25 and at 50 frames a second. */
TEST(ClothFreeFall, AFreeSheetFallsAsFreeFallDoes)
{
  for (const int fps : {25, 50}) {
    SCOPED_TRACE(fps);
    ClothFixture f;
    f.clmd->point_cache->step = 1;
    f.clmd->sim_parms->Cvi = 0.0f;
    f.s.scene.r.frs_sec = short(fps);
    DerivedMesh *dm = cloth_test_grid(2, 2, 1.0f);
    f.evaluate(1, dm);
    for (int frame = 2; frame <= 6; frame++) {
      SCOPED_TRACE(frame);
      const float drop = 1.0f - f.evaluate(frame, dm)[4 * 3 + 2];
      const float t = float(frame - 1) / float(fps);
      // Sub-steps since the rest state at frame 1. At frame 2 that is 5, allowing a drop up to 6 /
      // 5 of free fall; by frame 6 it is 25, and the bound tightens to 26 / 25.
      const float n = float(f.clmd->sim_parms->stepsPerFrame * (frame - 1));
      const float free_fall = 0.5f * 9.81f * t * t;
      EXPECT_GE(drop, free_fall * 0.999f);
      EXPECT_LE(drop, free_fall * (n + 1.0f) / n * 1.001f);
    }
    dm->release(dm);
  }
}

}  // namespace
