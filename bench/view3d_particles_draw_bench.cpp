/* A plain redraw of one particle system of 1M DOT particles into a 1280 x 1024 window under
 * Mesa's llvmpipe: our particle drawing (its finished vertex array, one array draw) beside
 * OpenSceneGraph 3.6 drawing the same points from a vertex array, in the same GL context and
 * window. A frame is the clear, the draw and glFinish. */

#include "view3d_draw_particles.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "GPU_extensions.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QVI_math_matrix.h"
#include "RE_particles.h"
#include "UI_resources.h"
#include "QVI_listbase.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include "bench_glx_window.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Point>
#include <osgViewer/Viewer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 1280, kHeight = 1024;
constexpr int kParticles = 1000 * 1000;

/* Particle a on a 1000 x 1000 grid over -4..4 with a gentle height. */
void particle_position(int a, float co[3])
{
  const int x = a % 1000, y = a / 1000;
  // Dividing by 999 puts the last column exactly on 4: a = 1999 gives x = 999 and y = 1, hence
  // co[0] = 4 and co[1] = -3.992.
  co[0] = -4.0f + 8.0f * float(x) / 999.0f;
  co[1] = -4.0f + 8.0f * float(y) / 999.0f;
  co[2] = 0.3f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.04f);
}

// Takes the place of a simulation: the state depends on the index alone, the time argument is
// ignored, and the return value of 1 reports a state for every index. Its positions come from the
// same function as the OpenSceneGraph vertices, so both sides draw the same points.
int state_at(ParticleSimulationData *, int index, ParticleKey *state, int)
{
  *state = ParticleKey{};
  particle_position(index, state->co);
  state->rot[0] = 1.0f;
  return 1;
}

// our_scene_make() stores addresses of these members in one another (base to ob, psys to part,
// psmd to psys), so the struct must stay where it is once it has been set up.
struct OurScene {
  Scene *scene = nullptr;
  Object ob{};
  Base base{};
  ParticleSettings part{};
  ParticleSystem psys{};
  ParticleSystemModifierData psmd{};
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
};

void our_scene_make(OurScene *s)
{
  QKE_globals_init();
  QKE_kernel_init();
  GPU_hooks_install();
  UI_theme_default_init();
  UI_theme_set(1, 0);
  RE_particle_hooks.state_at = state_at;
  s->scene = QKE_scene_add("Scene");
  QVI_m4_identity(s->ob.obmat);
  s->base.object = &s->ob;
  s->part.draw_as = 1;
  s->part.draw_size = 1;
  s->part.timetweak = 1.0f;
  s->psys.part = &s->part;
  s->psmd.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
  s->psmd.modifier.mode = MOD_MODE_REALTIME;
  s->psmd.psys = &s->psys;
  QVI_list_push_back(&s->ob.modifiers, &s->psmd);
  s->psys.totpart = kParticles;
  s->psys.particles = MEM_calloc_array<ParticleData>(kParticles, "bench particles");
  // The array comes zeroed, so just the lifetime and the time of death need values.
  for (int a = 0; a < kParticles; a++) {
    s->psys.particles[a].lifetime = s->psys.particles[a].dietime = 100.0f;
  }
  s->region.winx = kWidth;
  s->region.winy = kHeight;
  s->region.regiondata = &s->rv3d;
  s->v3d.lens = 35.0f;
  s->v3d.near = 0.01f;
  s->v3d.far = 500.0f;
  s->v3d.lay = 1;
  s->v3d.drawtype = OB_SOLID;
  s->v3d.zbuf = 1;
  s->rv3d.viewquat[0] = 0.9f;
  s->rv3d.viewquat[1] = 0.42f;
  // The length is taken from the literals, not from the members being divided. With n = 0.993 the
  // quaternion becomes (0.906, 0.423, 0, 0), a tilt of about 50 degrees about the x axis.
  const float n = std::sqrt(0.9f * 0.9f + 0.42f * 0.42f);
  s->rv3d.viewquat[0] /= n;
  s->rv3d.viewquat[1] /= n;
  s->rv3d.dist = 10.0f;
  s->rv3d.persp = RV3D_PERSP;
}

void our_frame(OurScene *s)
{
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.22f, 0.22f, 0.22f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Fills the matrices in rv3d, which the next lines load and the OpenSceneGraph camera later
  // copies; a frame of ours must therefore have run before that camera is set up.
  view3d_matrices_setup(nullptr, nullptr, &s->v3d, s->scene, &s->region);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&s->rv3d.viewmat[0][0]);
  view3d_particle_system_draw(s->scene, &s->rv3d, &s->v3d, &s->base, &s->psys, OB_SOLID);
  // Waits for the rasteriser, so that the time covers the drawn pixels and not merely the queued
  // commands.
  glFinish();
}

osg::ref_ptr<osg::Node> osg_scene()
{
  osg::ref_ptr<osg::Vec3Array> verts = new osg::Vec3Array(size_t(kParticles));
  for (int a = 0; a < kParticles; a++) {
    float co[3];
    particle_position(a, co);
    (*verts)[size_t(a)] = osg::Vec3(co[0], co[1], co[2]);
  }
  osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array(1);
  (*colour)[0] = osg::Vec4(0, 0, 0, 1);
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  // With display lists and buffer objects both off, the points are sent from client memory at
  // every draw.
  geometry->setUseDisplayList(false);
  geometry->setUseVertexBufferObjects(false);
  geometry->setVertexArray(verts);
  geometry->setColorArray(colour, osg::Array::BIND_OVERALL);
  geometry->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, GLsizei(verts->size())));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry);
  osg::StateSet *ss = geode->getOrCreateStateSet();
  ss->setAttribute(new osg::Point(1.0f));
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return geode;
}

/* Pixels of the last frame that differ from the clear colour: both sides must cover the same
 * area for the times to compare. */
void coverage_report(benchmark::State &state)
{
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  double covered = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // The clear colour 0.22 is stored as 0.22 * 255 = 56, and one step either way is allowed for
    // rounding. Red alone is enough: a black dot reads 0, which is 56 away and counts as covered.
    covered += std::abs(int(pixels[i]) - 56) > 1;
  }
  state.counters["covered_px"] = covered;
}

// The window is opened first, since drawing needs its GL context. If that fails, ready stays
// false, reason holds the message and the scene is never built.
struct Bench {
  BenchGLXWindow window;
  OurScene ours;
  bool ready = false;
  std::string reason;
  Bench()
  {
    ready = bench_glx_window_open(&window, kWidth, kHeight, &reason);
    if (!ready) {
      return;
    }
    our_scene_make(&ours);
    our_frame(&ours); /* builds the finished array */
  }
};

Bench &bench()
{
  static Bench b;
  return b;
}

void BM_ParticleDotsRedraw_Quorvix(benchmark::State &state)
{
  Bench &b = bench();
  if (!b.ready) {
    state.SkipWithError(b.reason.c_str());
    return;
  }
  for (auto _ : state) {
    our_frame(&b.ours);
  }
  coverage_report(state);
  state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_ParticleDotsRedraw_OpenSceneGraph(benchmark::State &state)
{
  Bench &b = bench();
  if (!b.ready) {
    state.SkipWithError(b.reason.c_str());
    return;
  }
  osgViewer::Viewer viewer;
  // Embedded mode draws into the context that is already current instead of opening a window, and
  // the single-threaded model below keeps the drawing on the thread that owns that context.
  viewer.setUpViewerAsEmbeddedInWindow(0, 0, kWidth, kHeight);
  viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
  viewer.setLightingMode(osg::View::NO_LIGHT);
  viewer.setSceneData(osg_scene());
  osg::Camera *camera = viewer.getCamera();
  camera->setClearColor(osg::Vec4(0.22f, 0.22f, 0.22f, 1.0f));
  // Otherwise OpenSceneGraph would fit the near and far planes to the scene and alter the
  // projection copied below.
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  camera->setProjectionMatrix(osg::Matrixd(&b.ours.rv3d.winmat[0][0]));
  camera->setViewMatrix(osg::Matrixd(&b.ours.rv3d.viewmat[0][0]));
  viewer.realize();
  // One frame outside the timing takes the first-use set-up, as the constructor's frame does for
  // our side.
  viewer.frame();
  for (auto _ : state) {
    viewer.frame();
    glFinish();
  }
  coverage_report(state);
  state.SetItemsProcessed(state.iterations() * kParticles);
  // The viewer leaves its own GL state in the shared context; this puts the defaults back for
  // whatever draws next.
  GPU_gl_state_reset_defaults();
}

}  // namespace

// Wall time is measured because llvmpipe rasterises in worker threads, whose CPU time is not
// charged to the benchmark thread.
BENCHMARK(BM_ParticleDotsRedraw_Quorvix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParticleDotsRedraw_OpenSceneGraph)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
