/* The slots start-up fills with the physics kernel's particle answers, asked the way their
 * callers ask: paths and children for the renderer and for instancing, instance counts, the
 * edit paths of particle editing and the points of a point-density texture. */
#include "creator_intern.h"

#include "../../quorvix/physics/tests/physics_test_hair.h"
#include "QKE_dupli.h"
#include "QKE_kernel.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QKE_particle_child.h"
#include "RE_particles.h"
#include "RE_render_types.h"
#include "RE_texture_caches.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The suite set-up runs once before the first of these tests. The hook tables it fills are global,
// so the tests read their entries without installing anything themselves.
struct PhysicsHooks : testing::Test {
  static void SetUpTestSuite()
  {
    QKE_kernel_init();
    QKE_physics_hooks_install();
    creator_physics_install();
  }
};

/* Three strands with a particle child each. */
struct HairWithChildren : HairFixture {
  // The particle system only borrows this vector's storage. Resizing the vector after construction
  // would leave tp.psys.child pointing at freed memory.
  std::vector<ChildParticle> children;
  HairWithChildren() : HairFixture(3, straight), children(3)
  {
    tp.part.childtype = PART_CHILD_PARTICLES;
    tp.part.childsize = 0.5f;
    tp.part.disp = 100;
    tp.part.clength = 1.0f;
    for (int c = 0; c < 3; c++) {
      children[size_t(c)] = ChildParticle{};
      // Child c hangs on particle c alone: pa[0] names it and -1 ends the list, so the child's
      // path and times can be checked against one known strand.
      children[size_t(c)].parent = c;
      children[size_t(c)].pa[0] = c;
      children[size_t(c)].pa[1] = -1;
      tp.particles[size_t(c)].size = 2.0f;
      tp.particles[size_t(c)].time = 1.0f;
      tp.particles[size_t(c)].lifetime = 10.0f;
    }
    tp.psys.child = children.data();
    tp.psys.totchild = 3;
  }
  // The pointer goes before the vector does. The base fixture is destroyed after both, and would
  // otherwise find a child array that is already freed.
  ~HairWithChildren() { tp.psys.child = nullptr; }
};

}  // namespace

TEST_F(PhysicsHooks, RendererAsksForPlacesOnPathsAndForChildren)
{
  HairWithChildren f;
  ParticleSimulationData rsim = {&f.s.scene, &f.o.ob, &f.tp.psys, &f.tp.psmd};
  ASSERT_NE(RE_particle_hooks.path_state_at, nullptr);
  ParticleKey state = {};
  // The time is input here, the place along the strand: halfway up strand 1, which stands at x 1,
  // is z 2. It must come back unchanged.
  state.time = 0.5f;
  RE_particle_hooks.path_state_at(&rsim, 1, &state, 1);
  EXPECT_NEAR(state.co[0], 1.0f, 1e-5f);
  EXPECT_NEAR(state.co[2], 2.0f, 1e-5f);
  EXPECT_EQ(state.time, 0.5f);

  ASSERT_NE(RE_particle_hooks.child_lifetime, nullptr);
  float birth = 0.0f, death = 0.0f;
  // The child takes its parent's times: born at 1, lifetime 10, so it dies at 11, and at frame 6
  // its age is (6 - 1) / 10 = 0.5.
  EXPECT_FLOAT_EQ(RE_particle_hooks.child_lifetime(&rsim, &f.children[0], 6.0f, &birth, &death),
                  0.5f);
  EXPECT_EQ(birth, 1.0f);
  EXPECT_EQ(death, 11.0f);
  ASSERT_NE(RE_particle_hooks.child_size_of, nullptr);
  // The parent's size 2.0 times the settings' childsize 0.5 gives 1.0.
  EXPECT_FLOAT_EQ(RE_particle_hooks.child_size_of(&f.tp.psys, &f.children[0], 1.0f, nullptr),
                  1.0f);
}

TEST_F(PhysicsHooks, InstancesFollowCachedPathsAndCountShownParticles)
{
  HairWithChildren f;
  const QKE_ParticleServiceHooks &ps = QKE_particle_service_hooks;
  ASSERT_NE(ps.dupli_path_matrix, nullptr);
  float mat[4][4], scale = 0.0f;
  // Asked before any path is cached, the hook answers 0. The two cache calls below have to come
  // before the loop that expects 1.
  EXPECT_EQ(ps.dupli_path_matrix(&f.s.scene, &f.o.ob, &f.tp.psys, 0, mat, &scale), 0);
  QKE_particle_path_cache(&f.sim);
  QKE_particle_child_paths_cache(&f.sim, 1.0f, 0);
  // Visits number the three particles first and then the children, so 2 is the last particle and 5
  // the last child. Both follow the strand at x 2.
  for (const int visit : {2, 3 + 2}) {
    ASSERT_EQ(ps.dupli_path_matrix(&f.s.scene, &f.o.ob, &f.tp.psys, visit, mat, &scale), 1);
    EXPECT_NEAR(mat[3][0], 2.0f, 1e-5f) << visit;
    EXPECT_NEAR(mat[0][2], 1.0f, 1e-5f) << visit;
    /* Scaled by the path up to the key before its tip. */
    const ParticleCacheKey *path = f.tp.psys.pathcache[2];
    EXPECT_NEAR(scale, path[7].co[2] - path[0].co[2], 1e-5f) << visit;
  }
  ASSERT_NE(ps.child_size, nullptr);
  EXPECT_FLOAT_EQ(ps.child_size(&f.tp.psys, 1, 1.0f), 1.0f);
  ASSERT_NE(ps.count_instances, nullptr);
  f.tp.particles[1].flag |= PARS_NO_DISP;
  EXPECT_EQ(ps.count_instances(&f.tp.psys), 2);
  ASSERT_NE(ps.count_group_instances, nullptr);
  // The expected numbers fit a split by particle index modulo 2: particles 0 and 2 fall to the
  // first group object, the hidden particle 1 to the second.
  EXPECT_EQ(ps.count_group_instances(&f.tp.psys, 2, 0), 2);
  EXPECT_EQ(ps.count_group_instances(&f.tp.psys, 2, 1), 0);
}

namespace
{

// Filled by gather, which ignores its user pointer. Being global, it has to be cleared before a
// run whose points are counted.
std::vector<std::pair<int, RE_ParticlePoint>> g_points;

void gather(void *, int index, const RE_ParticlePoint *point)
{
  g_points.emplace_back(index, *point);
}

}  // namespace

TEST_F(PhysicsHooks, PointDensityReadsTheParticlesStates)
{
  TestScene s;
  TestObject o;
  TestParticles tp(3);
  s.add(o);
  tp.attach(o.ob);
  tp.part.phystype = PART_PHYS_NO;
  for (int p = 0; p < 3; p++) {
    ParticleData &pa = tp.particles[size_t(p)];
    pa.state.co[0] = float(p);
    pa.state.vel[1] = 2.0f;
    pa.state.time = 1.0f;
    // Born at -4 with lifetime 10, a particle in its state of time 1 has the age (1 + 4) / 10 =
    // 0.5.
    pa.time = -4.0f;
    pa.lifetime = 10.0f;
    pa.dietime = 6.0f;
  }
  // The unborn particle still counts in the returned total of 3, but no point is handed out for
  // it, so gather sees two.
  tp.particles[2].alive = PARS_UNBORN;
  RenderSession re = {};
  re.scene = &s.scene;
  ASSERT_NE(RE_physics_texture_hooks.particle_points, nullptr);
  // The object has one particle system, so number 2 finds none and the answer is 0.
  EXPECT_EQ(RE_physics_texture_hooks.particle_points(&re, &o.ob, 2, gather, nullptr), 0);
  g_points.clear();
  // Without a callback the hook only returns the number of particles.
  EXPECT_EQ(RE_physics_texture_hooks.particle_points(&re, &o.ob, 1, nullptr, nullptr), 3);
  EXPECT_EQ(RE_physics_texture_hooks.particle_points(&re, &o.ob, 1, gather, nullptr), 3);
  ASSERT_EQ(g_points.size(), 2u);
  for (int p = 0; p < 2; p++) {
    EXPECT_EQ(g_points[size_t(p)].first, p);
    EXPECT_EQ(g_points[size_t(p)].second.co[0], float(p));
    EXPECT_EQ(g_points[size_t(p)].second.velocity[1], 2.0f);
    EXPECT_FLOAT_EQ(g_points[size_t(p)].second.age, 0.5f);
  }
}
