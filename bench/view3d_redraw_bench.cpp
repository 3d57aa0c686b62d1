/* Redraws without a change: 50 solid redraws of a scene of 100 meshes, each with a two-level
 * subdivision modifier, into a 640 x 480 window under Mesa's llvmpipe. Ours draws through the
 * objects' cached final meshes as every redraw does; the peer is the same draw with the
 * modifiers switched off after the first redraw, so that any evaluation it made would be cheap
 * (and would change the picture). Before timing, one redraw of each side must give the same
 * pixels, and the timed redraws of ours must evaluate no modifier. */

#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "QKE_DerivedMesh.h"
#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QKE_subsurf.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_resources.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include "bench_glx_window.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 640, kHeight = 480;
constexpr int kObjects = 100, kRedraws = 50;
constexpr int kSide = 9; /* 8 x 8 quads per mesh, 16,384 after two levels */

// Raised by subsurf_apply() and set to zero before the first redraw and again before the timed
// loop. It is how the benchmark tells a draw from the cached meshes from one that evaluated the
// modifiers again.
int g_evaluations = 0;

// Installed as the type's apply callback, so an evaluation of the modifier passes through the
// counter before the real subdivision runs.
DerivedMesh *subsurf_apply(ModifierData *md, Object *, DerivedMesh *dm, int use_render_params,
                           int is_final_calc)
{
  g_evaluations++;
  return QKE_subsurf_make_derived(dm, reinterpret_cast<SubsurfModifierData *>(md),
                                  use_render_params, nullptr, is_final_calc, 0);
}

void subsurf_init(ModifierData *md)
{
  auto *smd = reinterpret_cast<SubsurfModifierData *>(md);
  smd->levels = 2;
  smd->renderLevels = 2;
}

void subsurf_free(ModifierData *md)
{
  auto *smd = reinterpret_cast<SubsurfModifierData *>(md);
  QKE_subsurf_kernel_free(smd->mCache);
  QKE_subsurf_kernel_free(smd->emCache);
  smd->mCache = smd->emCache = nullptr;
}

ModifierTypeRecord subsurf_type()
{
  ModifierTypeRecord r = {};
  QVI_str_copy_bounded(r.name, "Subsurf", sizeof(r.name));
  QVI_str_copy_bounded(r.structName, "SubsurfModifierData", sizeof(r.structName));
  // The callbacks cast ModifierData to the larger SubsurfModifierData, so the size given here has
  // to be that of the full struct.
  r.structSize = int(sizeof(SubsurfModifierData));
  r.kind = MODIFIER_KIND_CONSTRUCTIVE;
  r.flags = 0x1f;
  r.apply = subsurf_apply;
  r.initSettings = subsurf_init;
  r.freeSettings = subsurf_free;
  return r;
}

// Registration is given this record's address; namespace scope keeps the address valid for the
// whole run.
const ModifierTypeRecord subsurf_record = subsurf_type();

// Fills a newly added mesh that has no layers yet: 81 vertices, 64 quads and the edges derived
// from them. The layer pointers are refreshed last, once all three layers exist.
void grid_mesh(Mesh *me)
{
  me->totvert = kSide * kSide;
  me->totface = (kSide - 1) * (kSide - 1);
  auto *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  for (int y = 0; y < kSide; y++) {
    for (int x = 0; x < kSide; x++) {
      float *co = mv[y * kSide + x].co;
      co[0] = -0.4f + 0.8f * float(x) / (kSide - 1);
      co[1] = -0.4f + 0.8f * float(y) / (kSide - 1);
      co[2] = 0.1f * std::sin(float(x)) * std::cos(float(y));
    }
  }
  auto *mf = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  int f = 0;
  for (int y = 0; y + 1 < kSide; y++) {
    for (int x = 0; x + 1 < kSide; x++) {
      // The corners run counter-clockwise seen from +z, where the camera stands: x = 0, y = 1
      // gives a = 9 and the quad 9, 10, 19, 18.
      const int a = y * kSide + x;
      mf[f].v1 = unsigned(a);
      mf[f].v2 = unsigned(a + 1);
      mf[f].v3 = unsigned(a + kSide + 1);
      mf[f].v4 = unsigned(a + kSide);
      f++;
    }
  }
  MEdge *edges = nullptr;
  int edge_count = 0;
  // Edges shared by two quads are to appear once, so the count comes from the faces: a 9 x 9 grid
  // has 2 * 9 * 8 = 144.
  QKE_edges_from_faces(me->totface, mf, 0, &edges, &edge_count);
  CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ASSIGN, edges, edge_count);
  me->totedge = edge_count;
  QKE_mesh_refresh_layer_pointers(me);
}

struct Redraws {
  BenchGLXWindow window;
  Scene *scene = nullptr;
  std::vector<Object *> objects;
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  bool ready = false;
  std::string reason;

  Redraws()
  {
    ready = bench_glx_window_open(&window, kWidth, kHeight, &reason);
    if (!ready) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_curve_register_types();
    GPU_hooks_install();
    UI_theme_default_init();
    UI_theme_set(1, 0);
    // The type must be registered before the loop below creates modifiers of it.
    QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, &subsurf_record);
    scene = QKE_scene_add("Scene");
    scene->basact = nullptr;
    for (int i = 0; i < kObjects; i++) {
      Object *ob = QKE_object_add_of_type(scene, OB_MESH);
      grid_mesh(static_cast<Mesh *>(ob->data));
      ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SUBSURF);
      QVI_list_push_back(&ob->modifiers, md);
      ob->dt = OB_SOLID;
      // A 10 x 10 layout one unit apart, centred on the origin: i = 37 lands at (2.5, -1.5). The
      // meshes are 0.8 wide, so neighbours do not overlap.
      ob->loc[0] = float(i % 10) - 4.5f;
      ob->loc[1] = float(i / 10) - 4.5f;
      // The location has to be set first, as the object's transform is worked out from it here.
      QKE_object_evaluate_transform(scene, ob);
      Base *base = QKE_scene_find_base(ob, scene);
      base->flag &= ~BA_SELECT;
      ob->flag &= short(~BA_SELECT);
      objects.push_back(ob);
    }
    region.winx = kWidth;
    region.winy = kHeight;
    region.regiondata = &rv3d;
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    v3d.lay = 1;
    v3d.drawtype = OB_SOLID;
    v3d.zbuf = 1;
    v3d.customdata_mask = view3d_customdata_mask(scene, nullptr, nullptr);
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 14.0f;
    rv3d.persp = RV3D_PERSP;
  }

  /* One redraw of every base, as the view's object pass does it. */
  void redraw()
  {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.22f, 0.22f, 0.22f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    // GL transforms a light's position by the modelview matrix current when it is set, so the
    // identity is loaded before the lights to fix them to the eye and not to the scene.
    glLoadIdentity();
    GPU_default_lights();
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      view3d_object_draw(scene, &region, &v3d, base, 0);
    }
    glFinish();
  }

  // Changes the realtime bit alone and keeps the other mode bits. It does not mark the objects as
  // changed, so meshes already cached stay in use with the modifiers off.
  void set_modifiers_enabled(bool enabled)
  {
    for (Object *ob : objects) {
      for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md;
           md = md->next) {
        md->mode = enabled ? (md->mode | MOD_MODE_REALTIME) : (md->mode & ~MOD_MODE_REALTIME);
      }
    }
  }

  // Hashes the RGBA bytes of the last redraw, so two pictures can be compared without keeping
  // both. The order of the bytes matters, so pixels that trade places change the result. Equal
  // pictures give equal digests; different ones could collide, though that is very unlikely.
  uint64_t pixels_digest()
  {
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : pixels) {
      h = (h ^ c) * 1099511628211ull;
    }
    return h;
  }
};

Redraws &redraws()
{
  static Redraws r;
  return r;
}

/* Both sides' pictures after the first (evaluating) redraw, and the evaluations that redraw
 * made: one per object. */
bool same_pictures(Redraws &r, std::string *why)
{
  // The verdict is kept for the whole process, because the first, evaluating redraw happens once
  // while both benchmarks and all their repetitions ask for it.
  static int checked = 0; /* 1 passed, -1 failed */
  static std::string reason;
  if (checked == 0) {
    g_evaluations = 0;
    r.redraw();
    // Read before the second redraw, so that it counts the first one alone.
    const int first = g_evaluations;
    const uint64_t ours = r.pixels_digest();
    r.set_modifiers_enabled(false);
    r.redraw();
    const uint64_t peer = r.pixels_digest();
    // Switched back on whether or not the check passes, since the scene is shared.
    r.set_modifiers_enabled(true);
    checked = 1;
    // One modifier on each of 100 objects should give exactly 100; fewer means some mesh was drawn
    // without its subdivision, more means one was evaluated twice.
    if (first != kObjects) {
      reason = "the first redraw did not evaluate each mesh once";
      checked = -1;
    } else if (ours != peer) {
      reason = "the two sides drew different pictures";
      checked = -1;
    }
  }
  *why = reason;
  return checked == 1;
}

// Times kRedraws redraws per iteration, with the modifiers off when skip_evaluation is set. The
// picture check has to come first: it also fills the mesh caches, without which the timed loop
// would include the evaluations.
void run(benchmark::State &state, bool skip_evaluation)
{
  Redraws &r = redraws();
  if (!r.ready) {
    state.SkipWithError(r.reason.c_str());
    return;
  }
  std::string why;
  if (!same_pictures(r, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  r.set_modifiers_enabled(!skip_evaluation);
  // Drops the evaluations counted during the check, so the counter covers the timed loop alone.
  g_evaluations = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRedraws; i++) {
      r.redraw();
    }
  }
  // The other benchmark uses the same objects and expects the modifiers on.
  r.set_modifiers_enabled(true);
  state.counters["evaluations"] = double(g_evaluations);
  // Applies to our side alone, where the modifiers are on and a stale cache would show up as
  // evaluations; a single one makes the run an error.
  if (!skip_evaluation && g_evaluations != 0) {
    state.SkipWithError("a redraw without a change evaluated a modifier stack");
  }
}

void BM_Redraws50_Quorvix(benchmark::State &state) { run(state, false); }
void BM_Redraws50_EvaluationSkipped(benchmark::State &state) { run(state, true); }

}  // namespace

/* One pass of 50 redraws swings by a tenth from run to run under llvmpipe on a shared machine:
 * the medians of five are compared. */
BENCHMARK(BM_Redraws50_Quorvix)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Takes the same settings as the benchmark above, so the two medians can be set side by side.
BENCHMARK(BM_Redraws50_EvaluationSkipped)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
