// A texture-paint stroke by projection: 1,000 dabs of a 64-pixel brush along the diagonal of
// a 1M-face quad grid (1000 x 1000) whose UVs map it onto a 4096 x 4096 byte image, seen
// orthographically so that one screen pixel shows one image pixel. The stroke is painted with
// 1, 4 and 16 threads; the one-thread run is the peer of the others. Each iteration paints a
// fresh stroke (set up outside the timing), so the bucket pixel lists are built inside it, as in
// a real stroke.

#include "paint_image_proj.h"

#include "IMB_imbuf_types.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_threads.h"
#include "MOD_modifiertypes.h"

#include "brush_types.h"
#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

constexpr int GRID = 1000;
constexpr int IMAGE = 4096;
constexpr int DABS = 1000;
constexpr int BRUSH = 64;

struct ProjectScene {
  Scene *scene = nullptr;
  Object *ob = nullptr;
  Image *ima = nullptr;
  Brush brush{};
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};

  ProjectScene()
  {
    QVI_threads_api_init();
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_modifier_types_fill();
    scene = QKE_scene_add("Scene");
    ob = QKE_object_add_of_type(scene, OB_MESH);
    const float white[4] = {1, 1, 1, 1};
    ima = QKE_image_add_generated("Canvas", IMAGE, IMAGE, 0, 0, white);
    fill(static_cast<Mesh *>(ob->data));
    region.winx = region.winy = IMAGE;
    v3d.near = 0.1f;
    v3d.far = 100.0f;
    rv3d.persp = RV3D_ORTHO;
    for (int k = 0; k < 4; k++) {
      rv3d.viewmat[k][k] = rv3d.viewinv[k][k] = 1.0f;
      rv3d.persmat[k][k] = k < 3 ? 2.0f / GRID : 1.0f;
    }
    brush.size = BRUSH;
    brush.alpha = 0.5f;
    brush.rgb[0] = 1.0f;
  }
  ~ProjectScene()
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  void fill(Mesh *me) const
  {
    const int side = GRID + 1;
    me->totvert = side * side;
    me->totface = GRID * GRID;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        mv[y * side + x].co[0] = float(x) - GRID / 2.0f;
        mv[y * side + x].co[1] = float(y) - GRID / 2.0f;
      }
    }
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    auto *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
    for (int y = 0; y < GRID; y++) {
      for (int x = 0; x < GRID; x++) {
        const int f = y * GRID + x;
        mf[f].v1 = y * side + x;
        mf[f].v2 = y * side + x + 1;
        mf[f].v3 = (y + 1) * side + x + 1;
        mf[f].v4 = (y + 1) * side + x;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; c++) {
          tf[f].uv[c][0] = (x + corners[c][0]) / GRID;
          tf[f].uv[c][1] = (y + corners[c][1]) / GRID;
        }
        tf[f].tpage = ima;
      }
    }
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
  }
  void begin(ProjectionPaintState *ps, int threads)
  {
    scene->r.mode |= 0x80000;
    scene->r.threads = short(threads);
    *ps = ProjectionPaintState{};
    ps->source = PROJ_SRC_VIEW;
    ps->scene = scene;
    ps->object = ob;
    ps->brush = &brush;
    ps->region = &region;
    ps->view_region_data = &rv3d;
    ps->view = &v3d;
    ps->use_backface_cull = 1;
    ps->use_occlusion = 1;
    proj_paint_begin(ps);
  }
};

/* The dab centres: the diagonal across the middle 80 % of the screen. */
void dab_centre(int i, float r_co[2])
{
  const float t = float(i) / float(DABS - 1);
  r_co[0] = r_co[1] = (0.1f + 0.8f * t) * IMAGE;
}

void BM_ProjectionStroke(benchmark::State &state)
{
  static ProjectScene scene;
  const int threads = int(state.range(0));
  ProjectionPaintState ps;
  for (auto _ : state) {
    state.PauseTiming();
    scene.begin(&ps, threads);
    if (ps.mesh_eval == nullptr || ps.thread_count != threads) {
      state.SkipWithError("the projection could not be set up");
      break;
    }
    state.ResumeTiming();
    float prev[2];
    dab_centre(0, prev);
    int painted = 0;
    for (int i = 0; i < DABS; i++) {
      float pos[2];
      dab_centre(i, pos);
      painted += proj_paint_pass(&ps, nullptr, prev, pos);
      prev[0] = pos[0], prev[1] = pos[1];
    }
    benchmark::DoNotOptimize(painted);
    state.PauseTiming();
    ps.images[0].ibuf->byte_pixels[0] ^= 1; /* the result is kept in the image */
    proj_paint_end(&ps);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * DABS);
}

} // namespace

BENCHMARK(BM_ProjectionStroke)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
