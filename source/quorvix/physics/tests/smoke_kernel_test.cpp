/*
 * Tests the smoke code from its parts up to whole frames: light walks through a grid, the mapping
 * of points and collider surfaces to cells and samples, and the modifier stepping in a scene. The
 * early tests pass plain arrays and small meshes straight to the functions, while the SmokeKernel
 * fixture builds modifiers on test objects and gives the disk cache a folder. There a domain's
 * mesh sets the grid, flow particles put density into the solver, and a point lamp fills the
 * shadow grid. The solver must exist before sources are filled, and it is created by an
 * initialisation or by a step at the start frame. The tests share QKE_globals, which the fixture
 * saves and restores, and the list of visited cells, which is cleared before a walk.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <cmath>
#include <string>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_modifier.h"
#include "QKE_ptcache.h"
#include "QKE_smoke.h"
#include "QKE_smoke_shadow.h"
#include "QKE_smoke_sources.h"
#include "MOD_modifiertypes.h"
#include "QVI_listbase.h"
#include "physics_test_scene.h"
#include "smoke_API.h"

#include "group_types.h"
#include "lamp_types.h"

/* ---- Shadow ---- */

static std::vector<std::array<int, 3>> g_visited;
// Stands in for the attenuation callback: it notes the cell and returns the light unchanged. The
// callback has no parameter for user data, so the cells go to a file-level list.
static float record_cell(float *, const float *, const int *, const int cell[3], float *t, float)
{
  g_visited.push_back({cell[0], cell[1], cell[2]});
  return *t;
}

TEST(SmokeShadow, WalksVisitTheIntegerLine)
{
  const int res[3] = {4, 4, 4};
  // The axis with the longest distance moves at each step and the others follow by rounding. From
  // (0,0,0) to (3,1,0), y would be 1/3 at x = 1 and stays 0, then 2/3 at x = 2 and becomes 1.
  // Equal ends visit one cell, and the third case walks an axis downwards.
  const struct {
    int start[3], end[3];
    std::vector<std::array<int, 3>> cells;
  } cases[] = {
      {{0, 0, 0}, {3, 1, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}}},
      {{2, 2, 2}, {2, 2, 2}, {{2, 2, 2}}},
      {{0, 3, 0}, {0, 0, 1}, {{0, 3, 0}, {0, 2, 0}, {0, 1, 1}, {0, 0, 1}}},
  };
  for (const auto &c : cases) {
    g_visited.clear();
    float t = 1.0f;
    // The two null arrays are fine here because record_cell never reads them.
    smokeModifier_walk_line(c.start, c.end, &t, record_cell, nullptr, nullptr, res, 0.0f);
    EXPECT_EQ(g_visited, c.cells);
  }
}

TEST(SmokeShadow, TransmittanceThroughSmoke)
{
  const int res[3] = {6, 5, 4};
  const int n = 120;
  // Shadow starts at 0.5, a value the empty grid cannot produce, so a cell the function failed to
  // write would show. The size 120 is 6 * 5 * 4.
  std::vector<float> shadow(n, 0.5f), density(n, 0.0f);
  const float p0[3] = {0, 0, 0}, p1[3] = {0.6f, 0.5f, 0.4f};
  const float outside[3] = {3.0f, 0.25f, 0.2f};
  smokeModifier_compute_shadow(res, shadow.data(), density.data(), p0, p1, 0.1f, outside,
                               smokeModifier_attenuate_cell, -0.7f);
  for (float v : shadow) {
    ASSERT_EQ(v, 1.0f);
  }
  /* A lamp inside: its own cell, alone on its walk, takes exp(density * factor) once. */
  density.assign(n, 1.0f);
  // With cells of 0.1 this point falls in cell (3, 2, 1), the one checked below.
  const float inside[3] = {0.35f, 0.25f, 0.15f};
  smokeModifier_compute_shadow(res, shadow.data(), density.data(), p0, p1, 0.1f, inside,
                               smokeModifier_attenuate_cell, -0.7f);
  EXPECT_FLOAT_EQ(shadow[smoke_cell_index(3, 6, 2, 5, 1)], std::exp(-0.7f));
  /* Further cells are darker. */
  EXPECT_LT(shadow[smoke_cell_index(0, 6, 2, 5, 1)], shadow[smoke_cell_index(2, 6, 2, 5, 1)]);
  for (float v : shadow) {
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(SmokeShadow, OnlyPointLampsCount)
{
  TestScene s;
  TestObject sun, point;
  Lamp sun_lamp = {}, point_lamp = {};
  sun_lamp.type = LA_SUN;
  point_lamp.type = LA_LOCAL;
  sun.ob.type = OB_LAMP;
  sun.ob.data = &sun_lamp;
  point.ob.type = OB_LAMP;
  point.ob.data = &point_lamp;
  point.ob.obmat[3][0] = 4.0f;
  s.add(sun);
  // Marker values, to show that a failed search leaves the location untouched.
  float loc[3] = {9, 9, 9};
  EXPECT_EQ(smokeModifier_find_point_lamp(&s.scene, loc), 0);
  EXPECT_EQ(loc[0], 9.0f);
  s.add(point);
  // The sun was added first, so the search has to pass over it and go on to the point lamp.
  EXPECT_EQ(smokeModifier_find_point_lamp(&s.scene, loc), 1);
  EXPECT_EQ(loc[0], 4.0f);
}

/* ---- Sources ---- */

TEST(SmokeSources, CellsOfPoints)
{
  const float p0[3] = {-1, 0, 0};
  const int res[3] = {16, 8, 32};
  int cell[3];
  const float at_p1[3] = {1.0f, 1.0f, 4.0f};
  // Without the last flag the index is not limited to the grid: (1 - -1) / 0.125 = 16 is one past
  // the last cell of 16. With the flag set, the same point gives 15.
  smokeModifier_cell_of_point(at_p1, p0, res, 0.125f, 0, cell);
  EXPECT_EQ(cell[0], 16);
  EXPECT_EQ(cell[1], 8);
  EXPECT_EQ(cell[2], 32);
  smokeModifier_cell_of_point(at_p1, p0, res, 0.125f, 1, cell);
  EXPECT_EQ(cell[0], 15);
  EXPECT_EQ(cell[2], 31);
  smokeModifier_cell_of_point(p0, p0, res, 0.125f, 0, cell);
  EXPECT_EQ(cell[0], 0);
  // -0.01 / 0.125 is -0.08, which must round down to -1. Truncation would give 0 and place an
  // outside point in the first cell.
  const float below[3] = {-1.01f, 0.5f, 0.5f};
  smokeModifier_cell_of_point(below, p0, res, 0.125f, 0, cell);
  EXPECT_EQ(cell[0], -1);
}

// Builds a mesh of one face that the caller must release. A v4 of 0 marks the face as a triangle,
// which works because vertex 0 is already used as v1.
static DerivedMesh *triangle_mesh(const float a[3], const float b[3], const float c[3])
{
  DerivedMesh *dm = CDDM_new(3, 0, 1);
  MVert *v = dm->vertArray(dm);
  for (int k = 0; k < 3; k++) {
    v[0].co[k] = a[k];
    v[1].co[k] = b[k];
    v[2].co[k] = c[k];
  }
  MFace *f = dm->faceArray(dm);
  f->v1 = 0;
  f->v2 = 1;
  f->v3 = 2;
  f->v4 = 0;
  return dm;
}

TEST(SmokeSources, TriangleDivisionsAndSurfaceSamples)
{
  TestObject o;
  // The expected counts are the whole steps of 0.01, half the length passed below, plus one: 0.045
  // gives 4 + 1 = 5 and 0.05 gives 5 + 1 = 6. A side of 0.01 or less gives 0.
  const struct {
    float side1, side2;
    int d1, d2;
  } cases[] = {{0.045f, 0.025f, 5, 3}, {0.05f, 0.005f, 6, 0}, {0.01f, 0.009f, 0, 0}};
  for (const auto &c : cases) {
    const float a[3] = {0, 0, 0}, b[3] = {c.side1, 0, 0}, cc[3] = {0, c.side2, 0};
    DerivedMesh *dm = triangle_mesh(a, b, cc);
    SmokeTriangleDivisions *divs = nullptr;
    smokeModifier_triangle_divisions(&o.ob, dm->vertArray(dm), 3, dm->faceArray(dm), 1, 1, &divs,
                                     0.02f);
    EXPECT_EQ(divs[0].side1, c.d1) << c.side1;
    EXPECT_EQ(divs[0].side2, c.d2) << c.side2;
    EXPECT_EQ(divs[0].pad, 0);
    // The divisions are allocated by the call, and the caller frees them.
    MEM_free_block(divs);

    SmokeCollSettings coll = {};
    smokeModifier_sample_collider(&o.ob, dm, &coll);
    // One side without divisions is enough to leave the surface unsampled, as with 6 and 0 in the
    // second case.
    if (c.d1 == 0 || c.d2 == 0) {
      EXPECT_EQ(coll.numpoints, 3) << "only the vertices";
    }
    MEM_free_block(coll.points);
    dm->release(dm);
  }

  /* A right triangle of unit sides, moved by the object: 101 divisions each way, two points
   * per accepted sample, 0.005 on both sides of the surface. */
  o.ob.obmat[3][2] = 2.0f;
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  DerivedMesh *dm = triangle_mesh(a, b, c);
  SmokeCollSettings coll = {};
  smokeModifier_sample_collider(&o.ob, dm, &coll);
  // Of the 101 * 101 grid samples, the half inside the triangle counts, 101 * 102 / 2 = 5151. Two
  // points for each make 10302, after the 3 vertices.
  EXPECT_EQ(coll.numpoints, 3 + 10302);
  // Vertices come first in the array, already in world space. Points 3 and 4 are the first pair,
  // one on either side of the surface at z = 2.
  EXPECT_EQ(coll.points[2], 2.0f);
  EXPECT_NEAR(coll.points[3 * 3 + 2], 2.005f, 1e-6f);
  EXPECT_NEAR(coll.points[3 * 4 + 2], 1.995f, 1e-6f);
  MEM_free_block(coll.points);
  dm->release(dm);
}

/* A collider whose samples no int counts (sides of 1000 give 10^10, of 1e30 a count beyond an
 * int) keeps no points, instead of a wrapped size or an allocation of hundreds of gigabytes. */
TEST(SmokeSources, ColliderTooLargeToSampleKeepsNoPoints)
{
  TestObject o;
  const struct {
    float side;
    int divisions;
  } cases[] = {{1000.0f, 100001}, {1e30f, INT_MAX}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.side);
    const float a[3] = {0, 0, 0}, b[3] = {c.side, 0, 0}, cc[3] = {0, c.side, 0};
    DerivedMesh *dm = triangle_mesh(a, b, cc);
    SmokeTriangleDivisions *divs = nullptr;
    smokeModifier_triangle_divisions(&o.ob, dm->vertArray(dm), 3, dm->faceArray(dm), 1, 1, &divs,
                                     0.02f);
    // A side of 1000 gives 100000 + 1 divisions, which still fits an int although its square does
    // not. For 1e30 the count itself is held at INT_MAX.
    EXPECT_EQ(divs[0].side1, c.divisions);
    EXPECT_EQ(divs[0].side2, c.divisions);
    MEM_free_block(divs);
    SmokeCollSettings coll = {};
    testing::internal::CaptureStderr();
    smokeModifier_sample_collider(&o.ob, dm, &coll);
    const std::string err = testing::internal::GetCapturedStderr();
    // Pointer and count have to agree, so that later code finds an empty collider and there is
    // nothing to free.
    EXPECT_EQ(coll.points, nullptr);
    EXPECT_EQ(coll.numpoints, 0);
    EXPECT_NE(err.find("not sampled: "), std::string::npos) << err;
    EXPECT_NE(err.find(" points are more than can be counted\n"), std::string::npos) << err;
    dm->release(dm);
  }
}

/* ---- Kernel ---- */

class SmokeKernel : public ::testing::Test {
protected:
  TestScene s;
  TestObject domain_ob, flow_ob;
  // The modifiers made by add_smoke; TearDown destroys them from this list and not through the
  // objects.
  std::vector<ModifierData *> mods;
  Globals saved_globals;
  std::filesystem::path root;

  /* Smoke caches live on disk: beside a document saved in a folder of our own. */
  void SetUp() override
  {
    // Taken before the document path is changed, because TearDown writes the whole struct back.
    saved_globals = QKE_globals;
    // The process id keeps test processes that run at the same time out of each other's folder.
    root = std::filesystem::temp_directory_path() / ("qv_smoke_kernel_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
             (root / "doc.quorv").c_str());
    QKE_globals.relbase_valid = 1;
    strcpy(domain_ob.ob.id.name, "OBDomain");
  }

  // Runs once before the first test of the suite, so the modifier types and hooks are registered
  // by the time add_smoke creates a modifier.
  static void SetUpTestSuite()
  {
    QKE_kernel_init();
    QKE_geometry_init();
    MOD_modifiers_init();
    QKE_physics_smoke_hooks_install(); /* the modifier's free and the cache streams */
  }
  void TearDown() override
  {
    // Modifiers are destroyed while the document path and the cache folder are still in place;
    // both go afterwards.
    for (ModifierData *md : mods) {
      QKE_modifier_destroy(md);
    }
    QVI_list_free_links(&domain_ob.ob.pc_ids); /* the cache identities' links */
    QKE_globals = saved_globals;
    std::filesystem::remove_all(root);
  }
  // The cache identity is built for domain_ob whatever modifier is passed, so the answer makes
  // sense for that object's modifiers alone.
  int cached(SmokeModifierData *smd, int frame)
  {
    PTCacheID pid;
    QKE_ptcache_id_for_smoke(&pid, &domain_ob.ob, smd);
    return QKE_ptcache_frame_exists(&pid, frame);
  }
  // The role must be set before the settings are made, since it decides which record is built. A
  // role of 0 serves as an empty target for copying.
  SmokeModifierData *add_smoke(TestObject &o, int role)
  {
    ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SMOKE);
    md->scene = &s.scene;
    QVI_list_push_back(&o.ob.modifiers, md);
    mods.push_back(md);
    SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
    smd->type = role;
    smokeModifier_make_settings(smd);
    return smd;
  }
  // Eight corners around the origin, without edges or faces. Bits 0, 1 and 2 of the index choose
  // the sign in x, y and z: corner 5 is (+sx/2, -sy/2, +sz/2). The caller releases the mesh.
  static DerivedMesh *box_mesh(float sx, float sy, float sz)
  {
    DerivedMesh *dm = CDDM_new(8, 0, 0);
    MVert *v = dm->vertArray(dm);
    for (int i = 0; i < 8; i++) {
      v[i].co[0] = (i & 1) ? sx * 0.5f : -sx * 0.5f;
      v[i].co[1] = (i & 2) ? sy * 0.5f : -sy * 0.5f;
      v[i].co[2] = (i & 4) ? sz * 0.5f : -sz * 0.5f;
    }
    return dm;
  }
  // Sets the scene's frame, steps the modifier and returns what it printed, which is how the tests
  // tell an idle frame from a simulated one.
  std::string step(SmokeModifierData *smd, TestObject &o, DerivedMesh *dm, int frame)
  {
    s.scene.r.cfra = frame;
    testing::internal::CaptureStdout();
    smokeModifier_step_frame(smd, &s.scene, &o.ob, dm);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(SmokeKernel, DomainResolutionFollowsTheLongestSide)
{
  // The longest side is split into the default 32 cells and the others use the same cell size: 4 /
  // 32 = 0.125, so 2 gives 16 and 1 gives 8.
  const struct {
    float size[3];
    int res[3];
    float dx;
  } cases[] = {{{2, 1, 4}, {16, 8, 32}, 0.125f}, {{1, 1, 1}, {32, 32, 32}, 1.0f / 32.0f}};
  for (const auto &c : cases) {
    SmokeModifierData *smd = add_smoke(domain_ob, MOD_SMOKE_TYPE_DOMAIN);
    DerivedMesh *dm = box_mesh(c.size[0], c.size[1], c.size[2]);
    EXPECT_EQ(smokeModifier_init(smd, &domain_ob.ob, &s.scene, dm), 1);
    SmokeDomainSettings *sds = smd->domain;
    EXPECT_EQ(sds->res[0], c.res[0]);
    EXPECT_EQ(sds->res[1], c.res[1]);
    EXPECT_EQ(sds->res[2], c.res[2]);
    EXPECT_FLOAT_EQ(sds->dx, c.dx);
    EXPECT_NE(sds->fluid, nullptr);
    EXPECT_NE(sds->shadow, nullptr);
    dm->release(dm);
  }
}

TEST_F(SmokeKernel, AFlatDomainStaysIdle)
{
  SmokeModifierData *smd = add_smoke(domain_ob, MOD_SMOKE_TYPE_DOMAIN);
  DerivedMesh *dm = box_mesh(1, 1, 0);
  // The failed initialisation is reported and the step ends without a solver.
  EXPECT_EQ(step(smd, domain_ob, dm, 1), "time: 1\nbad smokeModifier_init\n");
  EXPECT_EQ(smd->domain->fluid, nullptr);
  dm->release(dm);
}

TEST_F(SmokeKernel, TheStartFrameCreatesTheSolverAndTheNextOneSteps)
{
  SmokeModifierData *smd = add_smoke(domain_ob, MOD_SMOKE_TYPE_DOMAIN);
  DerivedMesh *dm = box_mesh(1, 1, 2);
  // Must come before the first step, because the grid is sized when the solver is created. A box
  // of 1 x 1 x 2 then has cells of 0.125, 8 x 8 x 16 of them.
  smd->domain->maxres = 16;
  SmokeDomainSettings *sds = smd->domain;

  EXPECT_EQ(step(smd, domain_ob, dm, 5), "time: 5\n") << "idle away from the start frame";
  EXPECT_EQ(sds->fluid, nullptr);

  EXPECT_EQ(step(smd, domain_ob, dm, 1), "time: 1\n");
  ASSERT_NE(sds->fluid, nullptr);
  EXPECT_EQ(smd->time, 1.0f);
  EXPECT_FALSE(cached(smd, 1)) << "no cache frame yet";

  /* A flow particle in the domain emits at the next frame. */
  TestParticles particles(1);
  particles.part.type = PART_EMITTER;
  // At (0, 0, 0.5) the particle is inside the box, which reaches from -1 to 1 in z.
  particles.particles[0].state.co[2] = 0.5f;
  SmokeModifierData *flow = add_smoke(flow_ob, MOD_SMOKE_TYPE_FLOW);
  flow->flow->psys = &particles.psys;
  flow->flow->density = 0.75f;
  s.add(flow_ob);

  const std::string out = step(smd, domain_ob, dm, 2);
  // Checks the start of the text alone, since the time printed after it varies between runs.
  EXPECT_EQ(out.rfind("time: 2\nFrame: 2, Time: ", 0), 0u) << out;
  EXPECT_EQ(smd->time, 2.0f);
  EXPECT_TRUE(cached(smd, 2));
  EXPECT_FALSE(cached(smd, 1));
  float peak = 0.0f;
  const float *d = smoke_solver_density(sds->fluid);
  for (int i = 0; i < sds->res[0] * sds->res[1] * sds->res[2]; i++) {
    peak = std::max(peak, d[i]);
  }
  EXPECT_GT(peak, 0.0f);
  // The flow's density of 0.75 is an upper limit for the cells after one step.
  EXPECT_LE(peak, 0.75f);
  for (int i = 0; i < sds->res[0] * sds->res[1] * sds->res[2]; i++) {
    ASSERT_EQ(sds->shadow[i], 0.0f) << "no point lamp: the shadow stays as created";
  }

  /* With a point lamp above, the next frame lights the domain. */
  TestObject lamp_ob;
  Lamp lamp = {};
  lamp.type = LA_LOCAL;
  lamp_ob.ob.type = OB_LAMP;
  lamp_ob.ob.data = &lamp;
  lamp_ob.ob.obmat[3][2] = 5.0f;
  s.add(lamp_ob);
  step(smd, domain_ob, dm, 3);
  int lit = 0;
  for (int i = 0; i < sds->res[0] * sds->res[1] * sds->res[2]; i++) {
    ASSERT_GE(sds->shadow[i], 0.0f);
    ASSERT_LE(sds->shadow[i], 1.0f);
    // Counts the cells that light reaches undimmed; at least one must exist with the lamp at z =
    // 5, above the domain.
    lit += sds->shadow[i] == 1.0f;
  }
  EXPECT_GT(lit, 0);
  EXPECT_TRUE(cached(smd, 3));
  dm->release(dm);
}

TEST_F(SmokeKernel, FlowsEmitOutflowsClear)
{
  SmokeModifierData *smd = add_smoke(domain_ob, MOD_SMOKE_TYPE_DOMAIN);
  SmokeDomainSettings *sds = smd->domain;
  DerivedMesh *dm = box_mesh(1, 1, 1);
  smd->domain->maxres = 8;
  // Initialised directly, without a frame step, so the sources below act on a solver that has not
  // moved any smoke and exact cell values can be checked.
  ASSERT_EQ(smokeModifier_init(smd, &domain_ob.ob, &s.scene, dm), 1);
  TestParticles particles(3);
  particles.part.type = PART_EMITTER;
  // The three particles cover the cases. On p1 the index is 1 / 0.125 = 8, past the last cell 7;
  // 0.3 / 0.125 = 2.4 falls in cell 2 on each axis; the third lies inside but is marked unborn
  // below.
  for (int a = 0; a < 3; a++) {
    particles.particles[0].state.co[a] = sds->p1[a]; /* on p1: outside */
    particles.particles[1].state.co[a] = sds->p0[a] + 0.3f;
    particles.particles[2].state.co[a] = sds->p0[a] + 0.05f;
  }
  particles.particles[2].alive = PARS_UNBORN;
  SmokeModifierData *flow = add_smoke(flow_ob, MOD_SMOKE_TYPE_FLOW);
  flow->flow->psys = &particles.psys;
  s.add(flow_ob);

  smokeModifier_fill_sources(smd, &s.scene, &domain_ob.ob);
  // The pointer is used again after the second fill, so it relies on the solver keeping its
  // density buffer.
  float *density = smoke_solver_density(sds->fluid);
  int filled = 0;
  for (int i = 0; i < 512; i++) {
    filled += density[i] != 0.0f;
  }
  EXPECT_EQ(filled, 1) << "one particle inside and born";
  const int cell = smoke_cell_index(2, 8, 2, 8, 2);
  EXPECT_EQ(density[cell], 1.0f);
  EXPECT_EQ(smoke_solver_heat(sds->fluid)[cell], 1.0f);
  EXPECT_EQ(smoke_solver_velocity_x(sds->fluid)[cell], 0.0f);

  flow->flow->type = MOD_SMOKE_FLOW_OUTFLOW;
  smoke_solver_obstacles(sds->fluid)[cell] = 1;
  // A non-zero value, so that the outflow's clearing of the velocity shows.
  smoke_solver_velocity_z(sds->fluid)[cell] = 3.0f;
  smokeModifier_fill_sources(smd, &s.scene, &domain_ob.ob);
  EXPECT_EQ(density[cell], 0.0f);
  EXPECT_EQ(smoke_solver_velocity_z(sds->fluid)[cell], 0.0f);
  dm->release(dm);
}

TEST_F(SmokeKernel, CopyAndClear)
{
  SmokeModifierData *smd = add_smoke(domain_ob, MOD_SMOKE_TYPE_DOMAIN);
  // These values differ from the defaults of 32 and -0.001, so a copy that merely kept its
  // defaults would fail.
  smd->domain->maxres = 40;
  smd->domain->alpha = 0.5f;
  smd->domain->cache_comp = 1;
  Group group = {};
  smd->domain->eff_group = &group;
  smd->domain->coll_group = &group;
  DerivedMesh *dm = box_mesh(1, 1, 1);
  ASSERT_EQ(smokeModifier_init(smd, &domain_ob.ob, &s.scene, dm), 1);

  SmokeModifierData *copy = add_smoke(flow_ob, 0);
  smokeModifier_copy_settings(smd, copy);
  ASSERT_NE(copy->domain, nullptr);
  EXPECT_EQ(copy->domain->maxres, 40);
  EXPECT_EQ(copy->domain->alpha, 0.5f);
  EXPECT_EQ(copy->domain->coll_group, &group);
  // The effector group and the cache compression are not carried over, while the collision group
  // is shared by pointer.
  EXPECT_EQ(copy->domain->eff_group, nullptr);
  EXPECT_EQ(copy->domain->cache_comp, 0);
  EXPECT_EQ(copy->domain->fluid, nullptr);
  // The copy needs weights of its own, because both modifiers are destroyed separately.
  EXPECT_NE(copy->domain->effector_weights, smd->domain->effector_weights);

  smokeModifier_clear_simulation(smd);
  EXPECT_EQ(smd->domain->fluid, nullptr);
  EXPECT_EQ(smd->domain->shadow, nullptr);
  EXPECT_EQ(smd->time, -1.0f);
  // Clearing marks the cache outdated and leaves the cache itself in place, while the solver and
  // the shadow are gone and the time returns to -1.
  EXPECT_TRUE(smd->domain->point_cache[0]->flag & PTCACHE_OUTDATED);
  // Both functions must accept null and do nothing.
  smokeModifier_clear_simulation(nullptr);
  smokeModifier_drop_turbulence(nullptr);
  dm->release(dm);
}

TEST_F(SmokeKernel, FlowsAndCollidersClearWhenTimeGoesBack)
{
  SmokeModifierData *coll = add_smoke(flow_ob, MOD_SMOKE_TYPE_COLL);
  // Sides of 0.1 are long enough to be divided, so the collider gets surface samples besides its 3
  // vertices.
  const float a[3] = {0, 0, 0}, b[3] = {0.1f, 0, 0}, c[3] = {0, 0.1f, 0};
  DerivedMesh *dm = triangle_mesh(a, b, c);
  step(coll, flow_ob, dm, 10);
  EXPECT_EQ(coll->time, 10.0f);
  ASSERT_NE(coll->coll->points, nullptr);
  const int sampled = coll->coll->numpoints;
  EXPECT_GT(sampled, 3);
  // Going from frame 10 back to 4 drops the points but records the new time. The next call at
  // frame 4 is then no longer a step back, so it samples again and gets the same count.
  step(coll, flow_ob, dm, 4);
  EXPECT_EQ(coll->time, 4.0f);
  EXPECT_EQ(coll->coll->points, nullptr);
  step(coll, flow_ob, dm, 4);
  EXPECT_EQ(coll->coll->numpoints, sampled);
  dm->release(dm);
}
