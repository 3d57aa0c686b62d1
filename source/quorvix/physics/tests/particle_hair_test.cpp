/*
 * Checks hair from growth to cloth dynamics, and the segment test against a mesh. One fixture
 * grows strands on a simulated emitter and steps the frames; the other feeds hand-made keys
 * straight to the dynamics, so the solver mesh can be checked vertex by vertex. Both swap the
 * global cloth hooks for the real functions and put the old ones back at the end. In the solver
 * mesh a strand of five keys takes six vertices, a fake root first, and a particle's hair_index
 * names its real root, hence 1, 7 and 13.
 */
#include "physics_test_emitter.h"

#include "MOD_modifiertypes.h"
#include "MOD_simulation_hooks.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_cloth.h"
#include "QKE_customdata.h"
#include "QKE_modifier.h"
#include "QKE_particle_hair.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "physics_test_hair.h"

namespace {

class HairSimulation : public Simulation {
 protected:
  MOD_SimulationHooks saved_hooks = {};
  void SetUp() override
  {
    Simulation::SetUp();
    saved_hooks = MOD_simulation_hooks;
    // The dynamics set up a cloth modifier, so these hooks have to be in place before the first
    // go_to.
    MOD_simulation_hooks.cloth_settings_defaults = QKE_cloth_settings_defaults;
    MOD_simulation_hooks.cloth_free = cloth_free_modifier_extern;
    part->type = PART_HAIR;
    part->sta = part->end = 0.0f;
    // Four steps give five keys, the root included.
    part->hair_step = 4;
    part->normfac = 1.0f;
    part->ren_as = PART_DRAW_PATH;
    part->draw_as = PART_DRAW_REN;
    // The settings changed after the base set-up, so the system has to start over as hair at the
    // next update.
    psys->recalc |= PSYS_RECALC_RESET;
  }
  void TearDown() override
  {
    // Runs while cloth_free is still installed, so that a cloth modifier left on the system can be
    // freed through it; restoring the hooks first would take that away.
    Simulation::TearDown();
    MOD_simulation_hooks = saved_hooks;
  }
};

TEST_F(HairSimulation, GrownStrandsStartAtTheHairSpaceOriginWithFallingWeights)
{
  go_to(1);
  ASSERT_TRUE(psys->flag & PSYS_HAIR_DONE);
  EXPECT_TRUE(psys->flag & PSYS_HAIR_UPDATED);
  for (int p = 0; p < psys->totpart; p++) {
    const ParticleData &pa = psys->particles[p];
    ASSERT_EQ(pa.totkey, 5);
    EXPECT_EQ(pa.hair[0].co[0], 0.0f);
    EXPECT_EQ(pa.hair[0].co[1], 0.0f);
    EXPECT_EQ(pa.hair[0].co[2], 0.0f);
    EXPECT_EQ(pa.hair[0].weight, 1.0f);
    for (int k = 1; k < 5; k++) {
      // Hair time runs from 0 at the root to 100 at the tip, so four steps put the keys at 25, 50,
      // 75 and 100.
      EXPECT_FLOAT_EQ(pa.hair[k].time, 25.0f * float(k));
      EXPECT_LT(pa.hair[k].weight, pa.hair[k - 1].weight);
    }
    EXPECT_FLOAT_EQ(pa.hair[4].weight, 0.0f);
    /* Out along the face normal (hair space z) from the root. */
    EXPECT_GT(pa.hair[4].co[2], pa.hair[1].co[2]);
  }
  /* Grown hair now has paths. */
  ASSERT_NE(psys->pathcache, nullptr);
  EXPECT_GT(psys->pathcache[0]->steps, 0);
}

TEST_F(HairSimulation, DynamicsHoldTheRootsAndLetTheStrandsSag)
{
  psys->flag |= PSYS_HAIR_DYNAMICS;
  go_to(1);
  ASSERT_NE(psys->clmd, nullptr);
  ASSERT_NE(psys->hair_in_dm, nullptr);
  // Four strands of five keys plus a fake root: six vertices and five edges a strand.
  EXPECT_EQ(psys->hair_in_dm->numVerts, 4 * 6);
  EXPECT_EQ(psys->hair_in_dm->numEdges, 4 * 5);
  EXPECT_EQ(psys->clmd->point_cache, psys->pointcache);
  /* The settings' weights were lent for the step only. */
  EXPECT_NE(psys->clmd->sim_parms->effector_weights, part->effector_weights);
  ASSERT_NE(psys->hair_out_dm, nullptr);
  DerivedMesh *in = psys->hair_in_dm;
  go_to(2);
  go_to(3);
  /* Same counts: the solver mesh is reused. */
  EXPECT_EQ(psys->hair_in_dm, in);
  ASSERT_NE(psys->hair_out_dm, nullptr);
  const MVert *rest = CDDM_vert_array(psys->hair_in_dm);
  const MVert *moved = CDDM_vert_array(psys->hair_out_dm);
  // Particle 0 fills vertices 0 to 5, so strand 1 has its fake root at 6, its root at 7 and its
  // tip at root + 4 = 11. Both root vertices are pinned.
  const int root = psys->particles[1].hair_index;
  EXPECT_EQ(root, 7);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(moved[root].co[k], rest[root].co[k], 1e-5f);
    EXPECT_NEAR(moved[root - 1].co[k], rest[root - 1].co[k], 1e-5f);
  }
  /* The tip, barely held, falls under gravity. */
  EXPECT_LT(moved[root + 4].co[2], rest[root + 4].co[2]);
}

/* Hand-made keys, no emitter mesh: only the solver mesh's layout. */
class HairSolverMesh : public ::testing::Test {
 protected:
  MOD_SimulationHooks saved_hooks = MOD_simulation_hooks;
  HairFixture h{3, straight};
  void SetUp() override
  {
    // The dynamics create a cloth modifier, which needs the type table filled.
    QKE_modifier_types_fill();
    MOD_simulation_hooks.cloth_settings_defaults = QKE_cloth_settings_defaults;
    MOD_simulation_hooks.cloth_free = cloth_free_modifier_extern;
    // The cloth modifier borrows the system's point cache, and the hand-made system does not come
    // with one.
    h.tp.psys.pointcache = QKE_ptcache_create(&h.tp.psys.ptcaches);
  }
  void TearDown() override
  {
    ParticleSystem &psys = h.tp.psys;
    if (psys.clmd) {
      cloth_free_modifier(&h.o.ob, psys.clmd);
      // The cache belongs to the system's ptcaches list, which is destroyed below. Dropping the
      // borrowed pointer first keeps the modifier from freeing it too.
      psys.clmd->point_cache = nullptr;
      QKE_modifier_destroy(&psys.clmd->modifier);
    }
    for (DerivedMesh *dm : {psys.hair_in_dm, psys.hair_out_dm}) {
      if (dm) {
        dm->release(dm);
      }
    }
    QKE_ptcache_destroy_list(&psys.ptcaches);
    MOD_simulation_hooks = saved_hooks;
  }
};

TEST_F(HairSolverMesh, EachStrandGetsAFakeRootBeforeItsKeys)
{
  QKE_particle_hair_dynamics(&h.sim);
  DerivedMesh *dm = h.tp.psys.hair_in_dm;
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->numVerts, 18);
  EXPECT_EQ(dm->numEdges, 15);
  EXPECT_EQ(h.tp.particles[0].hair_index, 1);
  EXPECT_EQ(h.tp.particles[1].hair_index, 7);
  EXPECT_EQ(h.tp.particles[2].hair_index, 13);
  const MVert *v = CDDM_vert_array(dm);
  /* Strand 1 is rooted at x = 1; its fake root mirrors the first segment below the root. */
  EXPECT_FLOAT_EQ(v[6].co[0], 1.0f);
  // The root is at z = 0 and the next key at z = 1, so the mirrored point is at z = -1.
  EXPECT_FLOAT_EQ(v[6].co[2], -1.0f);
  EXPECT_FLOAT_EQ(v[7].co[2], 0.0f);
  EXPECT_FLOAT_EQ(v[11].co[2], 4.0f);
  const MEdge *e = CDDM_edge_array(dm);
  // With five edges a strand, edge 5 is the first of strand 1 and ties its fake root to its root.
  EXPECT_EQ(e[5].v1, 6);
  EXPECT_EQ(e[5].v2, 7);
  const MDeformVert *dv = static_cast<const MDeformVert *>(DM_vert_layer_array(dm, CDMDeformVert));
  ASSERT_NE(dv, nullptr);
  EXPECT_FLOAT_EQ(dv[6].dw->weight, 1.0f);
  // Vertex 8 is the first key above the root of strand 1; the hold loosens from 1 at the root
  // towards the tip.
  EXPECT_FLOAT_EQ(dv[8].dw->weight, 0.75f);
  /* The solver ran on it (the start frame: unmoved). */
  ASSERT_NE(h.tp.psys.hair_out_dm, nullptr);
  EXPECT_EQ(h.tp.psys.hair_out_dm->numVerts, 18);
}

TEST_F(HairSolverMesh, ChangedKeyCountsRebuildTheMesh)
{
  QKE_particle_hair_dynamics(&h.sim);
  const DerivedMesh *first = h.tp.psys.hair_in_dm;
  QKE_particle_hair_dynamics(&h.sim);
  EXPECT_EQ(h.tp.psys.hair_in_dm, first);
  // One key fewer on the last strand: 6 + 6 + 5 = 17 vertices and 5 + 5 + 4 = 14 edges. The counts
  // are compared, not the pointers, since a new mesh may land at the freed address.
  h.tp.particles[2].totkey = 4;
  QKE_particle_hair_dynamics(&h.sim);
  ASSERT_NE(h.tp.psys.hair_in_dm, nullptr);
  EXPECT_EQ(h.tp.psys.hair_in_dm->numVerts, 17);
  EXPECT_EQ(h.tp.psys.hair_in_dm->numEdges, 14);
}

/* ------------------------------------------------------------------ */
/* Segment against mesh */

struct IntersectCase {
  const char *name;
  float co1[3], co2[3];
  float radius;
  int hit;
};

TEST(HairIntersect, SegmentsAgainstAUnitQuad)
{
  DerivedMesh *dm = CDDM_new(4, 0, 1);
  MVert *v = CDDM_vert_array(dm);
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < 4; i++) {
    memcpy(v[i].co, corners[i], sizeof(corners[i]));
  }
  // Split along the diagonal from corner 0 to corner 2, the quad has (0.7, 0.2) in its first
  // triangle and (0.2, 0.7) in its second.
  CDDM_face_array(dm)[0] = MFace{0, 1, 2, 3, 0, 0, 0};
  const IntersectCase cases[] = {
      {"through the first triangle", {0.7f, 0.2f, 1.0f}, {0.7f, 0.2f, -1.0f}, 0.0f, 1},
      {"through the second triangle", {0.2f, 0.7f, 1.0f}, {0.2f, 0.7f, -1.0f}, 0.0f, 1},
      {"beside the quad", {2.0f, 2.0f, 1.0f}, {2.0f, 2.0f, -1.0f}, 0.0f, 0},
      {"above it, no box overlap", {0.5f, 0.5f, 2.0f}, {0.5f, 0.5f, 1.0f}, 0.0f, 0},
      {"a sphere swept through it", {0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, -1.0f}, 0.1f, 1},
  };
  for (const IntersectCase &c : cases) {
    SCOPED_TRACE(c.name);
    // min_d is read as well as written: a hit counts only when nearer than the value passed in.
    // Distances are fractions of the segment, so 2 lets a hit at up to 1 through. The other start
    // values cannot come from a hit on this quad, which shows whether a miss wrote to them.
    float min_d = 2.0f, w[4] = {-1, -1, -1, -1}, ipoint[3] = {-7, -7, -7};
    int face = -1;
    const int hit = QKE_particle_intersect_mesh(nullptr, nullptr, dm, nullptr, c.co1, c.co2,
                                                &min_d, &face, w, nullptr, nullptr, c.radius,
                                                ipoint);
    EXPECT_EQ(hit, c.hit);
    if (!c.hit) {
      EXPECT_EQ(min_d, 2.0f);
      EXPECT_EQ(face, -1);
      EXPECT_EQ(w[0], -1.0f);
      continue;
    }
    EXPECT_EQ(face, 0);
    if (c.radius > 0.0f) {
      // The segment is 2 long and the sphere touches when its centre is still 0.1 above the quad,
      // so the fraction is (1 - 0.1) / 2 = 0.45.
      EXPECT_NEAR(min_d, 0.45f, 1e-3f);
      continue;
    }
    EXPECT_NEAR(min_d, 0.5f, 1e-5f);
    /* The weights place the hit point on the quad. */
    float p[3] = {0, 0, 0};
    for (int i = 0; i < 4; i++) {
      for (int k = 0; k < 3; k++) {
        p[k] += w[i] * corners[i][k];
      }
    }
    EXPECT_NEAR(p[0], c.co1[0], 1e-5f);
    EXPECT_NEAR(p[1], c.co1[1], 1e-5f);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
  }
  dm->release(dm);
}

}  // namespace
