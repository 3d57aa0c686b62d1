/* Soft bodies: building points and springs, goal and mass, the solver's step control, threads
 * and passes, the object step over the point cache, and collision with deflector meshes. */
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_DerivedMesh.h"
#include "QKE_global.h"
#include "QKE_softbody.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "physics_test_scene.h"
#include "softbody_intern.h"
#include "softbody_solver.h"

namespace {

/* A flat grid of nx x ny vertices spaced by step, with its edges and, optionally, quads. */
struct TestMesh {
  Mesh me = {};
  std::vector<MVert> verts;
  std::vector<MEdge> edges;
  std::vector<MFace> faces;
  TestMesh(int nx, int ny, float step, bool quads = true)
  {
    for (int y = 0; y < ny; y++) {
      for (int x = 0; x < nx; x++) {
        MVert v = {};
        v.co[0] = float(x) * step;
        v.co[1] = float(y) * step;
        verts.push_back(v);
      }
    }
    auto index = [nx](int x, int y) { return y * nx + x; };
    for (int y = 0; y < ny; y++) {
      for (int x = 0; x < nx; x++) {
        if (x + 1 < nx) {
          edges.push_back(MEdge{index(x, y), index(x + 1, y), 0, 0, 0});
        }
        if (y + 1 < ny) {
          edges.push_back(MEdge{index(x, y), index(x, y + 1), 0, 0, 0});
        }
        if (quads && x + 1 < nx && y + 1 < ny) {
          faces.push_back(MFace{index(x, y), index(x + 1, y), index(x + 1, y + 1),
                                index(x, y + 1), 0, 0, 0});
        }
      }
    }
    me.mvert = verts.data();
    me.medge = edges.data();
    me.mface = faces.empty() ? nullptr : faces.data();
    me.totvert = int(verts.size());
    me.totedge = int(edges.size());
    me.totface = int(faces.size());
  }
  std::vector<float> coords() const
  {
    std::vector<float> out;
    for (const MVert &v : verts) {
      out.insert(out.end(), v.co, v.co + 3);
    }
    return out;
  }
};

/* An object with new soft-body settings, freed with it. */
struct TestSoftObject {
  TestObject o;
  explicit TestSoftObject(short type, void *data, short softflag, Scene *scene = nullptr)
  {
    o.ob.type = type;
    o.ob.data = data;
    o.ob.softflag = softflag;
    o.ob.soft = QKE_softbody_new(scene);
  }
  ~TestSoftObject() { QKE_softbody_free(o.ob.soft); }
  Object *ob() { return &o.ob; }
  SoftBody *sb() { return o.ob.soft; }
};

int count_type(const SoftBody *sb, int type)
{
  int n = 0;
  for (int s = 0; s < sb->totspring; s++) {
    n += sb->bspring[s].springtype == type;
  }
  return n;
}

}  // namespace

/* ---------------------------------------------------------------------- */
/* Settings and building                                                   */

TEST(SoftBodySettings, NewSettingsHaveTheirDefaultsAndOneCache)
{
  TestScene scene;
  scene.scene.r.sfra = 7;
  scene.scene.r.efra = 70;
  SoftBody *sb = QKE_softbody_new(&scene.scene);
  ASSERT_NE(sb, nullptr);
  EXPECT_FLOAT_EQ(sb->defgoal, 0.7f);
  EXPECT_EQ(sb->minloops, 10);
  EXPECT_EQ(sb->maxloops, 300);
  EXPECT_EQ(sb->sbc_mode, 1);
  EXPECT_EQ(sb->solverflags, SBSO_AUTOSTEP);
  EXPECT_EQ(sb->sfra, 7);
  EXPECT_EQ(sb->efra, 70);
  ASSERT_NE(sb->pointcache, nullptr);
  EXPECT_EQ(sb->ptcaches.first, sb->pointcache);
  ASSERT_NE(sb->scratch, nullptr);
  EXPECT_FLOAT_EQ(sb->scratch->bounds_min[0], -1e30f);
  EXPECT_FLOAT_EQ(sb->scratch->bounds_max[2], 1e30f);
  ASSERT_NE(sb->effector_weights, nullptr);
  EXPECT_EQ(sb->lrot[1][1], 1.0f);
  QKE_softbody_free(sb);
  QKE_softbody_free_simulation(nullptr);
  QKE_softbody_free(nullptr);
}

TEST(SoftBodyBuild, PreloadScalesRestLengthsAndWithoutEdgesThereAreNoSprings)
{
  const struct {
    short preload;
    short softflag;
    float len;
    int springs;
  } cases[] = {
      {0, OB_SB_EDGES, 1.0f, 12},
      {50, OB_SB_EDGES, 0.5f, 12},
      {0, 0, 0.0f, 0},
  };
  for (const auto &c : cases) {
    TestMesh mesh(3, 3, 1.0f);
    TestSoftObject so(OB_MESH, &mesh.me, c.softflag);
    so.sb()->springpreload = c.preload;
    sb_mesh_to_softbody(so.ob());
    EXPECT_EQ(so.sb()->totpoint, 9);
    ASSERT_EQ(so.sb()->totspring, c.springs);
    for (int s = 0; s < so.sb()->totspring; s++) {
      EXPECT_FLOAT_EQ(so.sb()->bspring[s].len, c.len) << "preload " << c.preload;
    }
  }
}

TEST(SoftBodyBuild, QuadDiagonalsFollowTheEdgesAndSecondOrderSpringsReachTwoSpringsAway)
{
  TestMesh mesh(3, 2, 1.0f); /* two quads, 7 edges */
  TestSoftObject so(OB_MESH, &mesh.me, OB_SB_EDGES | OB_SB_QUADS);
  sb_mesh_to_softbody(so.ob());
  SoftBody *sb = so.sb();
  ASSERT_EQ(sb->totspring, 7 + 4);
  for (int s = 0; s < 7; s++) {
    EXPECT_EQ(sb->bspring[s].springtype, 1);
  }
  EXPECT_EQ(sb->bspring[7].v1, 0);
  EXPECT_EQ(sb->bspring[7].v2, 4);
  EXPECT_EQ(sb->bspring[8].v1, 1);
  EXPECT_EQ(sb->bspring[8].v2, 3);
  EXPECT_FLOAT_EQ(sb->bspring[7].len, sqrtf(2.0f));
  EXPECT_EQ(count_type(sb, 3), 4);
  /* Every spring appears in both of its points' lists. */
  int listed = 0;
  for (int a = 0; a < sb->totpoint; a++) {
    listed += sb->bpoint[a].spring_count;
  }
  EXPECT_EQ(listed, 2 * sb->totspring);

  /* A chain 0-1-2 without quads: the second-order spring is (0, 2), reached once. */
  TestMesh chain(3, 1, 1.0f, false);
  TestSoftObject sc(OB_MESH, &chain.me, OB_SB_EDGES);
  sc.sb()->secondspring = 0.5f;
  sb_mesh_to_softbody(sc.ob());
  ASSERT_EQ(sc.sb()->totspring, 3);
  EXPECT_EQ(sc.sb()->bspring[2].v1, 0);
  EXPECT_EQ(sc.sb()->bspring[2].v2, 2);
  EXPECT_EQ(sc.sb()->bspring[2].springtype, 2);
  EXPECT_FLOAT_EQ(sc.sb()->bspring[2].len, 2.0f);
  EXPECT_EQ(sc.sb()->bpoint[0].spring_count, 2);
}

TEST(SoftBodyBuild, GoalStrengthIsTheFourthPowerAndOneIsPinned)
{
  TestMesh mesh(2, 1, 1.0f, false);
  TestSoftObject so(OB_MESH, &mesh.me, OB_SB_GOAL);
  sb_mesh_to_softbody(so.ob());
  BodyPoint *bp = so.sb()->bpoint;
  EXPECT_FLOAT_EQ(bp[0].goal, 0.7f);
  const struct {
    float weight, strength;
  } cases[] = {{0.9f, 0.6561f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-0.5f, 0.0f}};
  for (const auto &c : cases) {
    bp[0].goal = c.weight;
    EXPECT_NEAR(_final_goal(so.ob(), bp), c.strength, 1e-6f) << c.weight;
  }
  so.ob()->softflag = 0;
  bp[0].goal = 1.0f;
  EXPECT_EQ(_final_goal(so.ob(), bp), 0.0f);

  testing::internal::CaptureStdout();
  EXPECT_FLOAT_EQ(_final_goal(so.ob(), nullptr), -1999.99f);
  EXPECT_FLOAT_EQ(_final_mass(nullptr, bp), 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "_final_goal failed! sb or bp ==NULL \n_final_mass failed! sb or bp ==NULL \n");
}

TEST(SoftBodyBuild, CollisionBallsByMode)
{
  /* Point 1 of the chain 0-1-3 has edges of length 1 and 3; point 4 has no springs. */
  TestMesh mesh(5, 1, 1.0f, false);
  mesh.edges = {MEdge{0, 1, 0, 0, 0}, MEdge{1, 3, 0, 0, 0}, MEdge{2, 3, 0, 0, 0}};
  mesh.verts[3].co[0] = 4.0f;
  mesh.verts[2].co[0] = 5.0f;
  mesh.me.medge = mesh.edges.data();
  mesh.me.totedge = 3;
  const struct {
    short mode;
    float ball;
  } cases[] = {{0, 0.49f}, {1, 0.98f}, {2, 0.49f}, {3, 1.47f}, {4, 0.98f}, {7, 0.0f}};
  for (const auto &c : cases) {
    TestSoftObject so(OB_MESH, &mesh.me, OB_SB_EDGES | OB_SB_SELF);
    so.sb()->sbc_mode = c.mode;
    sb_mesh_to_softbody(so.ob());
    EXPECT_NEAR(so.sb()->bpoint[1].ball, c.ball, 1e-6f) << "mode " << c.mode;
    EXPECT_EQ(so.sb()->bpoint[4].ball, 0.0f);
  }
}

TEST(SoftBodyBuild, LatticeSpringsAndGoals)
{
  const struct {
    short u, v, w;
    short softflag;
    int edges, diagonals;
  } cases[] = {
      {2, 2, 2, OB_SB_EDGES | OB_SB_QUADS, 12, 4},
      {2, 2, 2, OB_SB_EDGES, 12, 0},
      {3, 2, 1, OB_SB_EDGES | OB_SB_QUADS, 7, 0},
      {3, 3, 3, OB_SB_EDGES | OB_SB_QUADS, 54, 32},
      {2, 2, 2, 0, 0, 0},
  };
  for (const auto &c : cases) {
    Lattice lt = {};
    lt.pntsu = c.u;
    lt.pntsv = c.v;
    lt.pntsw = c.w;
    std::vector<BPoint> def(size_t(c.u * c.v * c.w));
    for (int w = 0, i = 0; w < c.w; w++) {
      for (int v = 0; v < c.v; v++) {
        for (int u = 0; u < c.u; u++, i++) {
          def[size_t(i)] = BPoint{{float(u), float(v), float(w), 1.0f}, 0, 0.25f, 0, 0, 0, 0};
        }
      }
    }
    lt.def = def.data();
    TestSoftObject so(OB_LATTICE, &lt, short(c.softflag | OB_SB_GOAL));
    sb_lattice_to_softbody(so.ob());
    SoftBody *sb = so.sb();
    EXPECT_EQ(sb->totpoint, c.u * c.v * c.w);
    EXPECT_EQ(sb->totspring, c.edges + c.diagonals);
    EXPECT_EQ(count_type(sb, 1), c.edges);
    EXPECT_EQ(count_type(sb, 2), c.diagonals);
    EXPECT_FLOAT_EQ(sb->bpoint[0].goal, 0.25f);
    for (int s = 0; s < sb->totspring; s++) {
      EXPECT_FLOAT_EQ(sb->bspring[s].len, sb->bspring[s].springtype == 1 ? 1.0f : sqrtf(3.0f));
    }
  }
}

TEST(SoftBodyBuild, TwoBezierCurvesOfThreePointsGiveEighteenPointsAndSixteenSprings)
{
  Curve cu = {};
  BezTriple bezt[2][3] = {};
  Nurb nu[2] = {};
  for (int c = 0; c < 2; c++) {
    for (int i = 0; i < 3; i++) {
      for (int h = 0; h < 3; h++) {
        bezt[c][i].vec[h][0] = float(3 * i + h);
        bezt[c][i].vec[h][1] = float(c);
      }
      bezt[c][i].weight = 0.5f;
    }
    nu[c].type = 1;
    nu[c].pntsu = 3;
    nu[c].pntsv = 1;
    nu[c].bezt = bezt[c];
    QVI_list_push_back(&cu.nurb, &nu[c]);
  }
  TestSoftObject so(OB_CURVE, &cu, OB_SB_EDGES | OB_SB_GOAL);
  sb_curve_to_softbody(so.ob());
  SoftBody *sb = so.sb();
  EXPECT_EQ(sb->totpoint, 18);
  ASSERT_EQ(sb->totspring, 16);
  EXPECT_FLOAT_EQ(sb->bpoint[17].goal, 0.5f);
  /* The second curve starts at point 9 and is not tied to the first. */
  for (int s = 0; s < sb->totspring; s++) {
    EXPECT_EQ(sb->bspring[s].v1 < 9, sb->bspring[s].v2 < 9);
    EXPECT_FLOAT_EQ(sb->bspring[s].len, 1.0f);
  }
  /* A surface gets points only. */
  TestSoftObject surf(OB_SURFACE, &cu, OB_SB_EDGES);
  sb_curve_to_softbody(surf.ob());
  EXPECT_EQ(surf.sb()->totpoint, 18);
  EXPECT_EQ(surf.sb()->totspring, 0);
}

TEST(SoftBodyBuild, AHugeLatticeIsRefusedBeforeAllocating)
{
  Lattice lt = {};
  lt.pntsu = lt.pntsv = lt.pntsw = 32767;
  BPoint one = {};
  lt.def = &one;
  TestSoftObject so(OB_LATTICE, &lt, OB_SB_EDGES | OB_SB_QUADS);
  testing::internal::CaptureStderr();
  sb_lattice_to_softbody(so.ob());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be simulated"),
            std::string::npos);
  EXPECT_EQ(so.sb()->totpoint, 0);
  EXPECT_EQ(so.sb()->bpoint, nullptr);
}

/* ---------------------------------------------------------------------- */
/* Solver                                                                  */

TEST(SoftBodySolver, StepControlStartsAtTheLargestStepAndNeverGoesBelowTheSmallest)
{
  SBStepControl ctl;
  sb_step_control_init(&ctl, 1.0f, 10, 300);
  EXPECT_FLOAT_EQ(ctl.step, 0.1f);
  /* Rejected steps halve down to 1/300, and one still failing there is kept. */
  int rejected = 0;
  while (!sb_step_control_advance(&ctl, 1.0f, 0.1f, false)) {
    EXPECT_GE(ctl.step, 1.0f / 300.0f);
    EXPECT_EQ(ctl.done, 0.0f);
    rejected++;
  }
  EXPECT_EQ(rejected, 5); /* 0.05, 0.025, 0.0125, 0.00625, then 1/300 */
  EXPECT_FLOAT_EQ(ctl.step, 1.0f / 300.0f);
  EXPECT_FLOAT_EQ(ctl.done, 1.0f / 300.0f);

  const struct {
    float error;
    bool intruded;
    bool accepted;
    float next;
  } cases[] = {
      {0.1f, false, true, 0.1f},         /* equal to rklimit: accepted, not grown */
      {0.05f, false, true, 0.1f},        /* half: grows, but not past the largest step */
      {0.1000001f, false, false, 0.05f}, /* above: rejected */
  };
  for (const auto &c : cases) {
    sb_step_control_init(&ctl, 1.0f, 10, 300);
    EXPECT_EQ(sb_step_control_advance(&ctl, c.error, 0.1f, c.intruded), c.accepted);
    EXPECT_FLOAT_EQ(ctl.step, c.next) << c.error;
  }
  sb_step_control_init(&ctl, 1.0f, 5, 300);
  ctl.step = 0.1f;
  EXPECT_TRUE(sb_step_control_advance(&ctl, 0.05f, 0.1f, false));
  EXPECT_FLOAT_EQ(ctl.step, 0.11f);
  ctl.step = 0.1f;
  EXPECT_TRUE(sb_step_control_advance(&ctl, 0.05f, 0.1f, true));
  EXPECT_FLOAT_EQ(ctl.step, 0.1f);
  /* The last step ends on the span. */
  sb_step_control_init(&ctl, 1.0f, 10, 300);
  ctl.done = 0.95f;
  EXPECT_TRUE(sb_step_control_advance(&ctl, 0.0f, 0.1f, false));
  EXPECT_FLOAT_EQ(ctl.done, 1.05f);
  sb_step_control_init(&ctl, 1.0f, 0, 0);
  EXPECT_FLOAT_EQ(ctl.largest, 1.0f);
  EXPECT_FLOAT_EQ(ctl.smallest, 0.01f);
}

TEST(SoftBodySolver, ThreadRangesAreCutFromTheTop)
{
  TestScene scene;
  scene.scene.r.mode |= R_FIXED_THREADS;
  scene.scene.r.threads = 4;
  EXPECT_EQ(sb_thread_count(&scene.scene, 1000), 4);
  EXPECT_EQ(sb_thread_count(&scene.scene, 150), 1);
  EXPECT_EQ(sb_thread_count(&scene.scene, 399), 3);
  const int expected[4][2] = {{749, 1000}, {498, 749}, {247, 498}, {0, 247}};
  for (int k = 0; k < 4; k++) {
    int start, end;
    sb_thread_range(1000, 4, k, &start, &end);
    EXPECT_EQ(start, expected[k][0]);
    EXPECT_EQ(end, expected[k][1]);
  }
}

namespace {

/* A grid body of n x n (or n x ny) points at rest in the scene, with its springs at rest
 * length. */
struct TestGridBody {
  TestScene scene;
  TestMesh mesh;
  TestSoftObject so;
  std::vector<float> coords;
  explicit TestGridBody(short softflag, int n = 4, int ny = 0)
      : mesh(n, ny > 0 ? ny : n, 1.0f), so(OB_MESH, &mesh.me, softflag, &scene.scene)
  {
    scene.add(so.o);
    coords = mesh.coords();
  }
  float (*co())[3] { return reinterpret_cast<float(*)[3]>(coords.data()); }
  void build()
  {
    sb_mesh_to_softbody(so.ob());
    sb_update_positions(so.ob(), so.sb(), co(), mesh.me.totvert);
    sb_reset(so.ob(), so.sb(), co(), mesh.me.totvert);
  }
  void gravity()
  {
    scene.scene.physics_settings.flag |= 0x1;
    scene.scene.physics_settings.gravity[2] = -9.81f;
  }
};

}  // namespace

TEST(SoftBodySolver, SpansOfZeroOrAboveTenAndAHalfDoNotMoveTheBody)
{
  TestGridBody body(OB_SB_EDGES);
  body.gravity();
  body.build();
  SoftBody *sb = body.so.sb();
  for (float span : {0.0f, 11.0f, -1.0f}) {
    sb_step(&body.scene.scene, body.so.ob(), sb, span);
    for (int a = 0; a < sb->totpoint; a++) {
      EXPECT_EQ(sb->bpoint[a].pos[2], 0.0f) << span;
      EXPECT_EQ(sb->bpoint[a].vec[2], 0.0f) << span;
    }
  }
  sb_step(&body.scene.scene, body.so.ob(), sb, 1.0f);
  EXPECT_LT(sb->bpoint[0].pos[2], 0.0f);
}

TEST(SoftBodySolver, SolverTwoLeavesThePointsButPlasticityRuns)
{
  TestGridBody body(OB_SB_EDGES);
  body.gravity();
  body.build();
  SoftBody *sb = body.so.sb();
  sb->solver_ID = 2;
  sb->plastic = 100;
  /* Stretch one point: its springs take the current lengths at the end of the span. */
  sb->bpoint[0].pos[0] = -1.0f;
  sb_step(&body.scene.scene, body.so.ob(), sb, 1.0f);
  EXPECT_EQ(sb->bpoint[0].pos[0], -1.0f);
  EXPECT_EQ(sb->bpoint[5].pos[2], 0.0f);
  EXPECT_FLOAT_EQ(sb->bspring[0].len, 2.0f);
  EXPECT_FLOAT_EQ(sb->bspring[2].len, 1.0f); /* unstretched */

  sb->solver_ID = 7;
  testing::internal::CaptureStdout();
  sb_step(&body.scene.scene, body.so.ob(), sb, 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "softbody no valid solver ID!");
}

TEST(SoftBodySolver, ABodyAtRestWithoutForcesStaysExactlyInPlace)
{
  TestGridBody body(OB_SB_EDGES | OB_SB_QUADS | OB_SB_SELF);
  body.so.sb()->secondspring = 0.3f;
  const int n = body.mesh.me.totvert;
  for (int frame = 1; frame <= 4; frame++) {
    std::vector<float> co = body.coords;
    QKE_softbody_object_step(&body.scene.scene, body.so.ob(), float(frame),
                             reinterpret_cast<float(*)[3]>(co.data()), n);
    EXPECT_EQ(co, body.coords) << "frame " << frame;
  }
  ASSERT_NE(body.so.sb()->bpoint, nullptr);
  EXPECT_EQ(body.so.sb()->pointcache->simframe, 4);
}

TEST(SoftBodySolver, APinnedBodyFollowsTheAnimatedShape)
{
  TestGridBody body(OB_SB_EDGES | OB_SB_GOAL);
  body.gravity();
  body.so.sb()->defgoal = 1.0f;
  const int n = body.mesh.me.totvert;
  for (int frame = 1; frame <= 3; frame++) {
    std::vector<float> co = body.coords;
    for (int a = 0; a < n; a++) {
      co[size_t(3 * a + 2)] = 0.5f * float(frame);
    }
    const std::vector<float> shape = co;
    QKE_softbody_object_step(&body.scene.scene, body.so.ob(), float(frame),
                             reinterpret_cast<float(*)[3]>(co.data()), n);
    EXPECT_EQ(co, shape) << "frame " << frame;
    if (frame > 1) {
      EXPECT_FLOAT_EQ(body.so.sb()->bpoint[3].vec[2], 0.5f);
    }
  }
}

TEST(SoftBodySolver, FramesComeBackFromTheCacheAndBeforeTheStartLeaveTheShape)
{
  TestGridBody body(OB_SB_EDGES);
  body.gravity();
  const int n = body.mesh.me.totvert;
  body.so.sb()->pointcache->step = 1; /* keep every frame */
  std::vector<std::vector<float>> results;
  for (int frame = 1; frame <= 3; frame++) {
    std::vector<float> co = body.coords;
    QKE_softbody_object_step(&body.scene.scene, body.so.ob(), float(frame),
                             reinterpret_cast<float(*)[3]>(co.data()), n);
    results.push_back(co);
  }
  EXPECT_LT(results[2][2], results[1][2]);
  /* Back at frame 2: read from the cache, not simulated again. */
  std::vector<float> co = body.coords;
  QKE_softbody_object_step(&body.scene.scene, body.so.ob(), 2.0f,
                           reinterpret_cast<float(*)[3]>(co.data()), n);
  EXPECT_EQ(co, results[1]);
  /* Before the start frame the shape stays as given and the cache is invalid. */
  body.so.sb()->pointcache->startframe = 5;
  co = body.coords;
  QKE_softbody_object_step(&body.scene.scene, body.so.ob(), 3.0f,
                           reinterpret_cast<float(*)[3]>(co.data()), n);
  EXPECT_EQ(co, body.coords);
  EXPECT_FALSE(body.so.sb()->pointcache->flag & PTCACHE_SIMULATION_VALID);
}

TEST(SoftBodySolver, SelfCollisionGivesTheSameForcesOnOneAndEightWorkers)
{
  /* 30 x 30 points spaced 1 with balls of 0.8: diagonal neighbours (not tied by a spring)
   * overlap, across the workers' ranges. */
  std::vector<std::vector<float>> forces;
  for (int threads : {1, 8}) {
    TestGridBody body(OB_SB_EDGES | OB_SB_SELF, 30);
    body.scene.scene.r.mode |= R_FIXED_THREADS;
    body.scene.scene.r.threads = short(threads);
    body.build();
    SoftBody *sb = body.so.sb();
    ASSERT_EQ(sb_thread_count(&body.scene.scene, sb->totpoint), threads);
    for (int a = 0; a < sb->totpoint; a++) {
      sb->bpoint[a].ball = 0.8f;
      sb->bpoint[a].pos[2] = 0.01f * float(a % 7);
      sb->bpoint[a].vec[0] = 0.1f * float(a % 5);
    }
    sb_compute_forces(&body.scene.scene, body.so.ob(), 0.1f, 0.0f, 0);
    std::vector<float> f;
    for (int a = 0; a < sb->totpoint; a++) {
      f.insert(f.end(), sb->bpoint[a].force, sb->bpoint[a].force + 3);
    }
    forces.push_back(f);
  }
  ASSERT_EQ(forces[0].size(), forces[1].size());
  float largest = 0.0f;
  for (size_t i = 0; i < forces[0].size(); i++) {
    largest = std::fmax(largest, fabsf(forces[0][i]));
  }
  ASSERT_GT(largest, 0.0f);
  for (size_t i = 0; i < forces[0].size(); i++) {
    EXPECT_NEAR(forces[0][i], forces[1][i], 1e-6f * std::fmax(fabsf(forces[0][i]), 1e-3f))
        << i;
  }
}

TEST(SoftBodySolver, ANoiseFieldsGeneratorIsAdvancedOnceADrawOnEightWorkers)
{
  /* A noisy wind reaches every point: each point's force takes one draw (two numbers) from the
   * field's one generator, whichever worker computes it. */
  TestGridBody body(OB_SB_EDGES, 30);
  body.scene.scene.r.mode |= R_FIXED_THREADS;
  body.scene.scene.r.threads = 8;
  TestObject field;
  field.ob.pd = QKE_partdeflect_create(PFIELD_WIND);
  field.ob.pd->f_noise = 1.0f;
  body.scene.add(field);
  body.build();
  SoftBody *sb = body.so.sb();
  ASSERT_EQ(sb_thread_count(&body.scene.scene, sb->totpoint), 8);
  sb_compute_forces(&body.scene.scene, body.so.ob(), 0.1f, 0.0f, 0);
  ASSERT_NE(field.ob.pd->rng, nullptr);
  RNG *expected = QVI_rng_create(unsigned(field.ob.pd->seed) + 1u);
  QVI_rng_skip(expected, 2 * sb->totpoint);
  EXPECT_EQ(field.ob.pd->rng->X, expected->X);
  QVI_rng_free(expected);
  QKE_partdeflect_free(field.ob.pd);
  field.ob.pd = nullptr;
}

TEST(SoftBodySolver, EachHalfOfAStepDrawsANoiseFieldsNumbersFromTheFramesSeed)
{
  /* Every force list starts the field's generator again from the frame's seed, so the last pass
   * of a step leaves it one draw a point past that, however the step's halves are run. Springs
   * in the order of their higher point let four workers run the halves as one loop. */
  TestGridBody body(OB_SB_EDGES, 40);
  std::stable_sort(body.mesh.edges.begin(), body.mesh.edges.end(),
                   [](const MEdge &a, const MEdge &b) {
                     return std::max(a.v1, a.v2) < std::max(b.v1, b.v2);
                   });
  body.scene.scene.r.mode |= R_FIXED_THREADS;
  body.scene.scene.r.threads = 4;
  TestObject field;
  field.ob.pd = QKE_partdeflect_create(PFIELD_WIND);
  field.ob.pd->f_noise = 1.0f;
  body.scene.add(field);
  body.build();
  SoftBody *sb = body.so.sb();
  sb_step(&body.scene.scene, body.so.ob(), sb, 1.0f);
  ASSERT_NE(field.ob.pd->rng, nullptr);
  RNG *expected = QVI_rng_create(unsigned(field.ob.pd->seed) + 1u);
  QVI_rng_skip(expected, 2 * sb->totpoint);
  EXPECT_EQ(field.ob.pd->rng->X, expected->X);
  QVI_rng_free(expected);
  QKE_partdeflect_free(field.ob.pd);
  field.ob.pd = nullptr;
}

TEST(SoftBodySolver, IntegrationUsesTheSmallestMassForMasslessPoints)
{
  TestGridBody body(0, 2);
  body.build();
  SoftBody *sb = body.so.sb();
  sb->bpoint[0].mass = 0.0f;
  sb->bpoint[0].force[0] = 0.009999f;
  sb_integrate(body.so.ob(), 1.0f, 1, nullptr, 0);
  EXPECT_FLOAT_EQ(sb->bpoint[0].vec[0], 1.0f);
  EXPECT_FLOAT_EQ(sb->bpoint[0].pos[0], 1.0f);
}

/* ---------------------------------------------------------------------- */
/* Collision                                                               */

namespace {

/* A one-triangle deflector (-1,-1,0), (1,-1,0), (0,1,0) facing +z, in the body's hash. */
struct TestCollider {
  TestObject o;
  PartDeflect pd = {};
  Mesh me = {};
  MVert verts[3] = {};
  MFace face = {0, 1, 2, 0, 0, 0, 0};
  TestCollider(Object *body, float outer, float inner)
  {
    const float corners[3][3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; i++) {
      QVI_v3_copy(verts[i].co, corners[i]);
    }
    me.mvert = verts;
    me.mface = &face;
    me.totvert = 3;
    me.totface = 1;
    pd.deflect = 1;
    pd.pdef_sboft = outer;
    pd.pdef_sbift = inner;
    pd.pdef_sbdamp = 0.1f;
    o.ob.type = OB_MESH;
    o.ob.data = &me;
    o.ob.pd = &pd;
    DerivedMesh *dm = derived();
    ccd_Mesh *pccd = sb_collider_mesh_build(&o.ob, dm);
    dm->release(dm);
    if (pccd) {
      QVI_ghash_insert(body->soft->scratch->collider_hash, &o.ob, pccd);
    }
  }
  DerivedMesh *derived()
  {
    DerivedMesh *dm = CDDM_new(3, 0, 1);
    memcpy(dm->vertArray(dm), verts, sizeof(verts));
    *dm->faceArray(dm) = face;
    return dm;
  }
};

}  // namespace

TEST(SoftBodyCollision, APointInFrontOfAFaceIsPushedOutWithTheDistanceFalloff)
{
  TestGridBody body(0, 2);
  body.build();
  TestCollider collider(body.so.ob(), 0.2f, 0.2f);
  const struct {
    float s;
    int result;
    float magnitude;
  } cases[] = {
      {0.05f, 3, expf(-0.25f) * (0.15f / 0.18f) * (0.15f / 0.18f)},
      {0.01f, 3, expf(-0.05f)},
      {0.0f, 2, 1.0f},
      {-0.1f, 2, expf(0.5f)},
      {-0.3f, 0, 0.0f},
  };
  for (const auto &c : cases) {
    const float p[3] = {0.0f, -0.5f, c.s};
    float normal[3] = {0, 0, 0}, force[3] = {0, 0, 0}, speed[3] = {9, 9, 9};
    float damp = 1.0f, intrusion = 0.0f;
    EXPECT_EQ(sb_point_vs_collider_faces(p, normal, &damp, force, 0.0f, speed, &intrusion,
                                         body.so.ob()),
              c.result)
        << c.s;
    EXPECT_NEAR(force[2], c.magnitude, 1e-5f) << c.s;
    EXPECT_EQ(force[0], 0.0f);
    EXPECT_EQ(speed[0], 0.0f);
    if (c.result) {
      EXPECT_FLOAT_EQ(intrusion, c.s);
      EXPECT_FLOAT_EQ(normal[2], 1.0f);
    }
  }
}

TEST(SoftBodyCollision, WithoutInnerThicknessAPointOnTheFaceIsNotDeflected)
{
  TestGridBody body(0, 2);
  body.build();
  TestCollider collider(body.so.ob(), 0.2f, 0.0f);
  const float p[3] = {0.0f, -0.5f, 0.0f};
  float normal[3], force[3] = {0, 0, 0}, speed[3], damp = 1.0f, intrusion = 0.0f;
  /* Not in front of the face: only the edge proximity (0.5 from the edge is beyond 0.2). */
  EXPECT_EQ(sb_point_vs_collider_faces(p, normal, &damp, force, 0.0f, speed, &intrusion,
                                       body.so.ob()),
            0);
}

TEST(SoftBodyCollision, NearAnEdgeTheEdgeProximityAnswersUnlessTheDebugValueIs444)
{
  TestGridBody body(0, 2);
  body.build();
  TestCollider collider(body.so.ob(), 0.2f, 0.2f);
  /* Outside the prism, 0.1 beyond the edge (-1,-1)-(1,-1). */
  const float p[3] = {0.0f, -1.1f, 0.0f};
  for (short debug : {0, 444}) {
    QKE_globals.debug_value = debug;
    float normal[3], force[3] = {0, 0, 0}, speed[3], damp = 1.0f, intrusion = 0.0f;
    const int result = sb_point_vs_collider_faces(p, normal, &damp, force, 0.0f, speed,
                                                  &intrusion, body.so.ob());
    EXPECT_EQ(result, debug == 444 ? 0 : 1);
    if (result == 1) {
      const float g = expf(-0.5f) * (0.1f / 0.18f) * (0.1f / 0.18f);
      EXPECT_NEAR(force[1], -g, 1e-5f);
      EXPECT_NEAR(damp, 0.1f * 0.5f, 1e-6f);
    }
  }
  QKE_globals.debug_value = 0;
}

TEST(SoftBodyCollision, AnEdgeCrossingAFaceGetsFeedbackByItsDepthOverItsLength)
{
  TestGridBody body(0, 2);
  body.build();
  TestCollider collider(body.so.ob(), 0.2f, 0.2f);
  const float a[3] = {0.0f, -0.5f, 0.1f}, b[3] = {0.0f, -0.5f, -0.3f};
  float feedback[3] = {0, 0, 0};
  EXPECT_EQ(sb_edge_vs_collider_faces(a, b, feedback, body.so.ob(), 0.0f), 2);
  EXPECT_NEAR(feedback[2], 0.3f / 0.4f, 1e-5f);
  const float c[3] = {0.0f, -0.5f, 0.5f};
  float none[3] = {0, 0, 0};
  EXPECT_EQ(sb_edge_vs_collider_faces(a, c, none, body.so.ob(), 0.0f), 0);
  EXPECT_EQ(none[2], 0.0f);
}

TEST(SoftBodyCollision, ColliderMeshesRefreshOnlyWithTheSameCountsAndFreeOnlyValidRecords)
{
  TestGridBody body(0, 2);
  body.build();
  TestCollider collider(body.so.ob(), 0.2f, 0.1f);
  ccd_Mesh *pccd = static_cast<ccd_Mesh *>(
      QVI_ghash_lookup(body.so.sb()->scratch->collider_hash, &collider.o.ob));
  ASSERT_NE(pccd, nullptr);
  EXPECT_EQ(pccd->safety, 190561);
  EXPECT_FLOAT_EQ(pccd->bounds_min[0], -1.2f);
  EXPECT_FLOAT_EQ(pccd->face_bounds[0][5], 0.2f);
  /* The collider moves up by 1: previous vertices are kept and the bounds cover both. */
  collider.o.ob.obmat[3][2] = 1.0f;
  DerivedMesh *dm = collider.derived();
  sb_collider_mesh_refresh(&collider.o.ob, dm, pccd);
  dm->release(dm);
  ASSERT_NE(pccd->prev_verts, nullptr);
  EXPECT_FLOAT_EQ(pccd->verts[0].co[2], 1.0f);
  EXPECT_FLOAT_EQ(pccd->bounds_min[2], -0.2f);
  EXPECT_FLOAT_EQ(pccd->bounds_max[2], 1.2f);
  /* Halfway through the span the face is at 0.5. */
  const float p[3] = {0.0f, -0.5f, 0.55f};
  float normal[3], force[3] = {0, 0, 0}, speed[3], damp = 1.0f, intrusion = 0.0f;
  EXPECT_EQ(sb_point_vs_collider_faces(p, normal, &damp, force, 0.5f, speed, &intrusion,
                                       body.so.ob()),
            3);
  EXPECT_NEAR(intrusion, 0.05f, 1e-5f);
  EXPECT_NEAR(speed[2], 1.0f, 1e-6f);
  /* Another vertex count leaves the record as it was. */
  DerivedMesh *bigger = CDDM_new(4, 0, 1);
  sb_collider_mesh_refresh(&collider.o.ob, bigger, pccd);
  bigger->release(bigger);
  EXPECT_FLOAT_EQ(pccd->verts[0].co[2], 1.0f);
  ccd_Mesh fake = {};
  sb_collider_mesh_free(&fake);
  sb_collider_mesh_free(nullptr);
}

TEST(SoftBodySolver, AerodynamicsPushAgainstTheMotionAcrossAnEdgeAndStayFiniteWhenItCollapses)
{
  TestGridBody body(OB_SB_EDGES, 2);
  body.build();
  SoftBody *sb = body.so.sb();
  sb->aeroedge = 10;
  sb->mediafrict = 0.0f;
  for (int a = 0; a < sb->totpoint; a++) {
    sb->bpoint[a].vec[2] = 1.0f; /* the flat square moves up, across all its edges */
  }
  sb_compute_forces(&body.scene.scene, body.so.ob(), 0.1f, 0.0f, 0);
  EXPECT_NEAR(sb->bspring[0].ext_force[2], -0.0001f * 4.0f * 10.0f, 1e-7f);
  /* Both ends at one place. */
  QVI_v3_copy(sb->bpoint[sb->bspring[0].v2].pos, sb->bpoint[sb->bspring[0].v1].pos);
  sb_compute_forces(&body.scene.scene, body.so.ob(), 0.1f, 0.0f, 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_TRUE(std::isfinite(sb->bspring[0].ext_force[k]));
  }
}

TEST(SoftBodyCollision, BodyTrianglesMeetColliderEdgesAndVertices)
{
  TestGridBody body(0, 2);
  body.build();
  TestCollider collider(body.so.ob(), 0.2f, 0.2f);
  /* A vertical triangle in x = 0 that the collider edge y = -1 passes through. */
  const float a[3] = {0, -2, -1}, b[3] = {0, 0, -1}, c[3] = {0, -1, 1};
  float feedback[3] = {0, 0, 0};
  EXPECT_EQ(sb_face_vs_collider_edges(a, b, c, feedback, body.so.ob(), 0.0f), 2);
  EXPECT_FLOAT_EQ(feedback[2], -0.5f);
  /* A flat triangle 0.05 under the collider vertex (0, 1, 0). */
  const float d[3] = {-0.5f, 0.5f, -0.05f}, e[3] = {0.5f, 0.5f, -0.05f}, f[3] = {0, 1.5f, -0.05f};
  float push[3] = {0, 0, 0};
  EXPECT_EQ(sb_face_vs_collider_points(d, e, f, push, body.so.ob(), 0.0f), 3);
  EXPECT_NEAR(push[2], -0.01f * expf(-100.0f * 0.75f), 1e-30f);
  float none[3] = {0, 0, 0};
  const float g[3] = {5, 5, 5}, h[3] = {6, 5, 5}, i[3] = {5, 6, 5};
  EXPECT_EQ(sb_face_vs_collider_points(g, h, i, none, body.so.ob(), 0.0f), 0);
  EXPECT_EQ(sb_face_vs_collider_edges(g, h, i, none, body.so.ob(), 0.0f), 0);
}

TEST(SoftBodySolver, StepsGiveTheSameBitsOnOneFourAndFifteenWorkers)
{
  /* 40 x 40 points, enough for fifteen workers, with gravity and goals. With overlapping balls
   * the spring, point, self-collision and integration passes all split across the workers;
   * without, the workers integrate each range as soon as its forces are in. Edges in the order
   * of their higher vertex (as a lattice makes its springs) give each worker the springs of its
   * own points. The workers take a strip of 160 x 10 points across it, column by column, in a
   * body of their own with its points in that order. */
  struct Row {
    const char *name;
    int flags;
    bool edges_by_point;
    bool pinned; /* every fifth point on its goal from the second frame */
    bool strip;
  };
  const Row rows[] = {
      {"self collision", OB_SB_EDGES | OB_SB_GOAL | OB_SB_SELF, false, false, false},
      {"springs and goals", OB_SB_EDGES | OB_SB_GOAL, false, false, false},
      {"springs in point order", OB_SB_EDGES | OB_SB_GOAL, true, false, false},
      {"springs in point order, pinned points", OB_SB_EDGES | OB_SB_GOAL, true, true, false},
      {"a strip", OB_SB_EDGES | OB_SB_GOAL, false, false, true},
      {"a strip, pinned points", OB_SB_EDGES | OB_SB_GOAL, true, true, true},
      {"a strip with self collision", OB_SB_EDGES | OB_SB_GOAL | OB_SB_SELF, false, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::vector<float>> runs;
    for (int threads : {1, 4, 15}) {
      SCOPED_TRACE(threads);
      TestGridBody body(row.flags, row.strip ? 160 : 40, row.strip ? 10 : 0);
      if (row.edges_by_point) {
        std::stable_sort(body.mesh.edges.begin(), body.mesh.edges.end(),
                         [](const MEdge &a, const MEdge &b) {
                           return std::max(a.v1, a.v2) < std::max(b.v1, b.v2);
                         });
      }
      body.gravity();
      body.scene.scene.r.mode |= R_FIXED_THREADS;
      body.scene.scene.r.threads = short(threads);
      body.so.sb()->defgoal = 0.3f;
      const int n = body.mesh.me.totvert;
      ASSERT_EQ(sb_thread_count(&body.scene.scene, n), threads);
      std::vector<float> co;
      for (int frame = 1; frame <= 3; frame++) {
        co = body.coords;
        if (frame == 2) {
          for (int a = 0; a < body.so.sb()->totpoint; a++) {
            body.so.sb()->bpoint[a].ball = 0.8f;
            if (row.pinned && a % 5 == 0) {
              body.so.sb()->bpoint[a].goal = 1.0f;
            }
          }
        }
        if (frame > 1) {
          /* A wavy goal shape, so that the goals stretch the springs unevenly. */
          for (int a = 0; a < n; a++) {
            co[size_t(3 * a + 2)] += 0.05f * float(a % 7);
          }
        }
        QKE_softbody_object_step(&body.scene.scene, body.so.ob(), float(frame),
                                 reinterpret_cast<float(*)[3]>(co.data()), n);
      }
      ASSERT_NE(co, body.coords);
      if (threads > 1) {
        /* What the row is for: the strip is taken in another order unless a force sums over
         * the points in theirs. */
        EXPECT_EQ(body.so.sb()->scratch->ranges_order != nullptr,
                  row.strip && !(row.flags & OB_SB_SELF));
      }
      runs.push_back(co);
    }
    for (size_t k = 1; k < runs.size(); k++) {
      ASSERT_EQ(runs[k].size(), runs[0].size());
      EXPECT_EQ(std::memcmp(runs[k].data(), runs[0].data(), runs[0].size() * sizeof(float)), 0)
          << "run " << k;
    }
  }
}

namespace {

/* A span stepped with the solver's passes one after another, every pass reading and writing the
 * points alone: what sb_step must give however it merges the passes and keeps copies. Returns
 * the steps taken back. */
int step_with_plain_passes(Scene *scene, Object *ob, float span)
{
  int taken_back = 0;
  SoftBody *sb = ob->soft;
  const int mid_flags = sb->solver_ID > 0 ? 1 : 0;
  SBStepControl ctl;
  sb_step_control_init(&ctl, span, sb->minloops, sb->maxloops);
  for (int steps = 0; sb_step_control_running(&ctl, steps); steps++) {
    sb_interpolate_targets(ob, 200, int(200.0f * ctl.done / span));
    sb->scratch->flag &= ~short(0x1);
    const float h = ctl.step, t = ctl.done / span;
    float error = 0.0f;
    sb_compute_forces(scene, ob, h, t, 0);
    sb_integrate(ob, h, 1, nullptr, mid_flags);
    sb_compute_forces(scene, ob, h, t, 0);
    sb_integrate(ob, h, 2, &error, mid_flags);
    sb_snap_pinned_points(ob);
    if (!sb_step_control_advance(&ctl, error, sb->rklimit, sb->scratch->flag & 0x1)) {
      sb_restore_previous_step(ob);
      taken_back++;
    }
  }
  sb_interpolate_targets(ob, 2, 2);
  sb_snap_pinned_points(ob);
  return taken_back;
}

}  // namespace

TEST(SoftBodySolver, AStepGivesTheBitsOfItsPassesRunOneAfterAnother)
{
  /* Four workers on 40 x 40 points. Pinned points under moving goals carry the goals' velocity
   * into the springs; a tight error limit makes the solver take steps back; self collision
   * keeps the integration out of the force pass. A body falling onto a collider first comes
   * near it within a step: the second half of that step must see it. */
  struct Row {
    const char *name;
    int flags;
    bool pinned;
    float rklimit, ball;
    float drop;  /* above a collider at 0; 0: none */
    bool strip;  /* 160 x 10 points, which the workers take column by column */
  };
  const Row rows[] = {
      {"springs and goals", OB_SB_EDGES | OB_SB_GOAL, false, 0.1f, 0.0f, 0.0f, false},
      {"pinned points under moving goals", OB_SB_EDGES | OB_SB_GOAL, true, 0.1f, 0.0f, 0.0f,
       false},
      {"steps taken back", OB_SB_EDGES | OB_SB_GOAL, true, 2e-4f, 0.0f, 0.0f, false},
      {"self collision", OB_SB_EDGES | OB_SB_GOAL | OB_SB_SELF, true, 0.1f, 0.8f, 0.0f, false},
      {"falling onto a collider", OB_SB_EDGES, false, 0.1f, 0.0f, 0.21f, false},
      {"a strip, steps taken back", OB_SB_EDGES | OB_SB_GOAL, true, 2e-4f, 0.0f, 0.0f, true},
      {"a strip falling onto a collider", OB_SB_EDGES, false, 0.1f, 0.0f, 0.21f, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<float> state[2];
    int taken_back = 0;
    for (int plain = 0; plain < 2; plain++) {
      /* Any deflector in the scene has the solver look for colliders near the body. */
      TestObject deflector;
      PartDeflect deflecting = {};
      deflecting.deflect = 1;
      deflector.ob.pd = &deflecting;
      TestGridBody body(row.flags, row.strip ? 160 : 40, row.strip ? 10 : 0);
      if (row.drop > 0.0f) {
        /* Springs in the order of their higher point, as the workers split them best. */
        std::stable_sort(body.mesh.edges.begin(), body.mesh.edges.end(),
                         [](const MEdge &a, const MEdge &b) {
                           return std::max(a.v1, a.v2) < std::max(b.v1, b.v2);
                         });
        for (size_t a = 2; a < body.coords.size(); a += 3) {
          body.coords[a] += row.drop;
        }
        body.scene.add(deflector);
      }
      body.gravity();
      body.scene.scene.r.mode |= R_FIXED_THREADS;
      body.scene.scene.r.threads = 4;
      body.build();
      Scene *scene = &body.scene.scene;
      Object *ob = body.so.ob();
      SoftBody *sb = body.so.sb();
      std::unique_ptr<TestCollider> collider;
      if (row.drop > 0.0f) {
        collider = std::make_unique<TestCollider>(ob, 0.2f, 0.2f);
      }
      sb->rklimit = row.rklimit;
      const int n = sb->totpoint;
      std::vector<float> goal = body.coords;
      for (int a = 0; a < n; a++) {
        goal[size_t(3 * a + 2)] += 0.05f * float(a % 7);
        sb->bpoint[a].ball = row.ball;
        if (row.pinned && a % 5 == 0) {
          sb->bpoint[a].goal = 1.0f;
        }
      }
      sb_update_positions(ob, sb, reinterpret_cast<float(*)[3]>(goal.data()), n);
      for (int span = 0; span < 2; span++) {
        if (plain) {
          taken_back += step_with_plain_passes(scene, ob, 1.0f);
        }
        else {
          sb_step(scene, ob, sb, 1.0f);
        }
      }
      for (int a = 0; a < n; a++) {
        const BodyPoint &bp = sb->bpoint[a];
        state[plain].insert(state[plain].end(), bp.pos, bp.pos + 3);
        state[plain].insert(state[plain].end(), bp.vec, bp.vec + 3);
      }
    }
    EXPECT_EQ(taken_back > 0, row.rklimit < 0.1f);
    ASSERT_EQ(state[0].size(), state[1].size());
    EXPECT_EQ(std::memcmp(state[0].data(), state[1].data(), state[0].size() * sizeof(float)), 0);
  }
}
