/* Particle drawing under a real GL context, with the physics kernel's particle states filled in
 * by the test: what the arrays hold, what the array draw sends, and the messages. */
#include "view3d_draw_particles.h"
#include "view3d_draw_object.h"

#include "view3d_gl_scene_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "RE_particles.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace
{

// The values run from 1 to 10 in this order and are stored in draw_as and ren_as, so inserting or
// moving a name changes which style the tests ask for.
enum { DOT = 1, CIRC, CROSS, AXIS, LINE, PATH, OBJECT, GROUP, BILLBOARD, RENDER };

/* Particle a stands at (a * 0.01, 0, 0) moving along +y. */
int state_at(ParticleSimulationData *, int index, ParticleKey *state, int)
{
  state->co[0] = float(index) * 0.01f;
  state->co[1] = state->co[2] = 0.0f;
  state->vel[0] = state->vel[2] = 0.0f;
  state->vel[1] = 1.0f;
  // The identity rotation as a quaternion with its real part first, so a particle's axes line up
  // with the world's.
  state->rot[0] = 1.0f;
  state->rot[1] = state->rot[2] = state->rot[3] = 0.0f;
  return 1;
}

// Counts path evaluations, so that a test can tell whether trails were read at all. SetUp sets it
// back to zero.
int path_calls = 0;
void path_state_at(ParticleSimulationData *sim, int index, ParticleKey *state, int vel)
{
  path_calls++;
  state_at(sim, index, state, vel);
}

class ParticleDrawTest : public View3DGLSceneTest
{
protected:
  RE_ParticleHooks saved_hooks{};
  Object ob{};
  Base base{};
  ParticleSettings part{};
  ParticleSystem psys{};
  ParticleSystemModifierData psmd{};

  void SetUp() override
  {
    View3DGLSceneTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    // The hooks are global to the program, so they are saved before being replaced and put back in
    // TearDown. Otherwise later tests would run with these substitutes.
    saved_hooks = RE_particle_hooks;
    RE_particle_hooks.state_at = state_at;
    RE_particle_hooks.path_state_at = path_state_at;
    RE_particle_hooks.child_lifetime = [](ParticleSimulationData *, ChildParticle *, float,
                                          float *birth, float *death) {
      *birth = 0.0f;
      *death = 100.0f;
      return 0.5f;
    };
    RE_particle_hooks.child_size_of = [](ParticleSystem *, ChildParticle *, float, float *) {
      return 1.0f;
    };
    path_calls = 0;
    QVI_m4_identity(ob.obmat);
    base.object = &ob;
    part.draw_as = DOT;
    part.timetweak = 1.0f;
    part.disp = 100;
    psys.part = &part;
    // The table starts zeroed, so random factors have no effect until a test fills it.
    psys.frand = MEM_calloc_array<float>(1024, "test particle random table");
    /* The system's modifier, on in the viewport. */
    psmd.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
    psmd.modifier.mode = MOD_MODE_REALTIME;
    psmd.psys = &psys;
    QVI_list_push_back(&ob.modifiers, &psmd);
  }

  void TearDown() override
  {
    // After a skip saved_hooks was never filled, and restoring it would overwrite the real hooks
    // with empty ones.
    if (!IsSkipped()) {
      RE_particle_hooks = saved_hooks;
      view3d_particle_draw_data_release(&psys);
      for (void *block : {static_cast<void *>(psys.particles), static_cast<void *>(psys.child),
                          static_cast<void *>(psys.frand)}) {
        if (block) {
          MEM_free_block(block);
        }
      }
    }
    View3DGLSceneTest::TearDown();
  }

  // Allocates the particles and, if asked, the children, which TearDown frees. Call it once per
  // test, since it replaces the pointers without freeing what they held. Without children
  // psys.child stays null.
  void particles(int n, int children = 0)
  {
    psys.totpart = n;
    psys.particles = MEM_calloc_array<ParticleData>(size_t(n), "test particles");
    for (int i = 0; i < n; i++) {
      psys.particles[i].lifetime = 100.0f;
      psys.particles[i].dietime = 100.0f;
      psys.particles[i].size = 1.0f;
    }
    if (children) {
      psys.totchild = children;
      psys.child = MEM_calloc_array<ChildParticle>(size_t(children), "test children");
    }
  }

  Fed draw(int dt = OB_WIRE)
  {
    load_view();
    return feedback_of([&] { view3d_particle_system_draw(scene, &rv3d, &v3d, &base, &psys, dt); });
  }
};

TEST_F(ParticleDrawTest, ShownChildrenFollowTheDisplayPercentage)
{
  struct Case {
    int disp, children, type;
    bool parents;
    size_t points;
  };
  // Half of 100 children gives 50 points, and showing the parents adds the 3 particles to make 53.
  // The hair case expects 3, the number of parents, whatever the percentage.
  const Case cases[] = {
      {50, 100, 0, false, 50},
      {50, 100, 0, true, 53},
      {100, 100, 0, false, 100},
      {50, 100, PART_HAIR, false, 3},
  };
  particles(3, 100);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.disp << " " << c.parents << " type " << c.type);
    part.disp = short(c.disp);
    part.type = short(c.type);
    part.draw = short(c.parents ? 0x100 : 0);
    view3d_particle_draw_data_free(&psys); /* a settings change rebuilds */
    EXPECT_EQ(draw().points.size(), c.points);
  }
}

TEST_F(ParticleDrawTest, CrossArmsReachFourPixelSizesWithoutADrawSize)
{
  particles(1);
  part.draw_as = CROSS;
  draw();
  ASSERT_NE(psys.pdd, nullptr);
  // Particle 0 stands at the origin, so its perspective w is simply the last element of the
  // matrix. Multiplied by pixsize it gives the size of one pixel at that point.
  const float w = rv3d.persmat[3][3];
  const float pixel = w * rv3d.pixsize;
  ASSERT_GT(pixel, 0.0f);
  const float *v = psys.pdd->vdata;
  for (int axis = 0; axis < 3; axis++) {
    SCOPED_TRACE(axis);
    // Each arm stores two vertices of three floats, the negative end first. For axis 1 the values
    // compared are v[7] and v[10], the y of either end.
    EXPECT_NEAR(v[axis * 6 + axis], -4.0f * pixel, 1e-5f);
    EXPECT_NEAR(v[axis * 6 + 3 + axis], 4.0f * pixel, 1e-5f);
  }
  part.draw_size = 3;
  view3d_particle_draw_data_free(&psys);
  draw();
  // Element 3 is the x of the first arm's positive end: 2 * 3 = 6 pixels.
  EXPECT_NEAR(psys.pdd->vdata[3], 6.0f * pixel, 1e-5f) << "draw_size pixels, doubled";
}

TEST_F(ParticleDrawTest, AxisParticlesDrawThePositiveHalvesInRedGreenBlue)
{
  particles(1);
  part.draw_as = AXIS;
  const Fed fed = draw();
  ASSERT_EQ(fed.lines.size(), 3u);
  const float *c = psys.pdd->cdata;
  const float expected[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; axis++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(c[axis * 6 + k], expected[axis][k]);
      // The first vertex of each arm is the particle's own location, which for index 0 is the
      // origin, so all three components are zero.
      EXPECT_EQ(psys.pdd->vdata[axis * 6 + k], 0.0f) << "each arm starts at the particle";
    }
  }
}

TEST_F(ParticleDrawTest, TrailsShortenedByRandomLengthToNothingEmitNoPoints)
{
  particles(1);
  part.draw_as = RENDER;
  part.ren_as = DOT;
  part.trail_count = 5;
  part.path_end = 1.0f;
  part.randlength = 1.0f;
  for (int i = 0; i < 1024; i++) {
    // A random value of 1 with randlength 1 takes away the whole path_end of 1, leaving a trail of
    // length 0. No point may be sent and no path state read.
    psys.frand[i] = 1.0f;
  }
  EXPECT_EQ(draw().points.size(), 0u);
  EXPECT_EQ(path_calls, 0);
  part.randlength = 0.0f;
  view3d_particle_draw_data_free(&psys);
  draw();
  EXPECT_GT(path_calls, 0) << "full-length trails read their path";
}

TEST_F(ParticleDrawTest, VelocityLinesOnlyForStylesOtherThanLine)
{
  particles(4);
  part.draw = 0x1;
  struct Case {
    int style;
    bool lines;
  };
  // The draw data is not freed between the cases, so the change of style alone must lead from no
  // velocity array to an allocated one.
  for (const Case &c : {Case{LINE, false}, Case{DOT, true}}) {
    SCOPED_TRACE(c.style);
    part.draw_as = short(c.style);
    draw();
    ASSERT_NE(psys.pdd, nullptr);
    EXPECT_EQ(psys.pdd->vedata != nullptr, c.lines);
  }
}

TEST_F(ParticleDrawTest, ABillboardWithoutCameraOrTargetDrawsPointsButKeepsItsStyle)
{
  particles(2);
  part.draw_as = BILLBOARD;
  // The message goes to standard output. Comparing the whole captured text also proves that it is
  // printed once and not per particle.
  testing::internal::CaptureStdout();
  const Fed fed = draw();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Billboards need an active camera or a target object!\n");
  EXPECT_EQ(fed.points.size(), 2u);
  EXPECT_EQ(part.draw_as, BILLBOARD) << "the stored style is the user's";
}

TEST_F(ParticleDrawTest, ArraySizesThatWouldOverflowDrawNothing)
{
  struct Case {
    int totpart, children, trails, verts;
    size_t bytes;
  };
  // The size is (particles + children) * trails * vertices * 12, the 12 being three floats. The
  // first case gives 15 * 6 * 12 = 1080 bytes. The fourth would need 400000000 * 12 = 4.8 billion,
  // more than 32 bits can hold, so 0 is expected, as for a negative count.
  const Case cases[] = {
      {10, 5, 1, 6, 15 * 6 * 12},
      {10, 0, 4, 1, 10 * 4 * 12},
      {INT_MAX, 0, 1, 6, 0},
      {200000000, 200000000, 1, 1, 0},
      {-1, 0, 1, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.totpart);
    EXPECT_EQ(view3d_particle_array_bytes(c.totpart, c.children, c.trails, c.verts), c.bytes);
  }
  particles(1);
  // Just one particle is allocated, so any loop that trusted this count would run far past the
  // block. The draw has to give up before it visits the particles, labels included.
  psys.totpart = 400000000; /* more than the array draw can address as CROSS */
  part.draw_as = CROSS;
  part.draw = 0x200; /* labels would walk the particles */
  const Fed fed = draw();
  // The count must match the single allocated particle again before TearDown releases the system.
  psys.totpart = 1;
  EXPECT_TRUE(fed.lines.empty());
  ASSERT_NE(psys.pdd, nullptr);
  EXPECT_EQ(psys.pdd->vdata, nullptr);
}

TEST_F(ParticleDrawTest, PlainRedrawsReuseTheFinishedArrays)
{
  particles(3);
  int calls = 0;
  // The hook is a plain function pointer, so the lambda cannot capture anything and reaches the
  // local count through static storage.
  static int *counter = nullptr;
  counter = &calls;
  RE_particle_hooks.state_at = [](ParticleSimulationData *sim, int i, ParticleKey *s, int a) {
    ++*counter;
    return state_at(sim, i, s, a);
  };
  EXPECT_EQ(draw().points.size(), 3u);
  EXPECT_EQ(draw().points.size(), 3u);
  EXPECT_EQ(calls, 3) << "the second redraw evaluates no particle";
}

TEST_F(ParticleDrawTest, ASelectedSystemGetsAnActiveOutlineAndOtherwiseBlack)
{
  particles(1);
  base.flag = BA_SELECT;
  psys.flag = PSYS_CURRENT;
  load_view();
  Fed fed;
  {
    // The raw buffer is read by position here. The first point has its token at 0, coordinates at
    // 1 to 3 and colour from 4. The second starts at 8 and has its colour from 12.
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    view3d_particle_system_draw(scene, &rv3d, &v3d, &base, &psys, OB_WIRE);
    const GLint n = glRenderMode(GL_RENDER);
    // The fixed offsets below hold only for exactly two points, so any other count must end the
    // test here.
    ASSERT_EQ(n, 2 * 8) << "two points of seven values after their token";
    unsigned char active[4];
    UI_theme_color_get_bytes4(THC_ACTIVE, active);
    EXPECT_NEAR(buffer[4], active[0] / 255.0f, 0.01f);
    EXPECT_EQ(buffer[12], 0.0f);
    EXPECT_EQ(buffer[13], 0.0f);
    EXPECT_EQ(buffer[14], 0.0f);
  }
}

}  // namespace
