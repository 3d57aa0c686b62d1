// Sculpt strokes of 200 dabs over a flat quad grid of 1M and 4M faces, brush radius 5 % of the
// grid's width, replayed through the brush stroke operator (hierarchy gather, undo records,
// tool, bounds update per dab), beside the same work done with other libraries. Every stroke
// starts from the flat grid again (undone, or copied back, outside the timing), so each
// iteration does the same work on both sides.
// - "DRAW": nanoflann's radiusSearch on a k-d tree of the vertices (built outside the timing)
//   plus the area normal and the same falloff displacement per dab;
// - "SMOOTH": OpenMesh's JacobiLaplaceSmootherT, two iterations per dab, with the dab's
//   vertices selected (found by grid arithmetic, the cheapest possible search).

#include "ED_mesh.h"
#include "ED_sculpt.h"

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_anim.h"
#include "QKE_brush.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_paint.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "brush_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Smoother/JacobiLaplaceSmootherT.hh>
#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// The divisor in dab_centre is DABS - 1, so this must stay at 2 or more. It also scales the item
// counts, which makes the reported rate dabs per second.
constexpr int DABS = 200;

// Returned by reference so that SculptScene can set it when built and clear it when destroyed.
// provide has a fixed signature with no room for a scene of its own and reads it from here, so
// only one SculptScene may be alive at a time.
Scene *&bench_scene()
{
  static Scene *scene = nullptr;
  return scene;
}

// Context lookup callback: 1 means the member was handled, 0 that the name is not known here. A
// known name with no scene set still returns 1, with a null data pointer.
int provide(const bContext *, const char *member, ContextDataResult *result)
{
  Scene *scene = bench_scene();
  Base *base = scene ? scene->basact : nullptr;
  if (std::strcmp(member, "scene") == 0) {
    result->ptr.data = scene;
  } else if (std::strcmp(member, "active_base") == 0) {
    result->ptr.data = base;
  } else if (std::strcmp(member, "active_object") == 0) {
    result->ptr.data = base ? base->object : nullptr;
  } else {
    return 0;
  }
  return 1;
}

/* The dab centres: a diagonal across the middle 80 % of the grid. */
void dab_centre(int grid, int i, float r_co[3])
{
  // Runs from 0 to 1 with both ends included. On a grid of 1000 the first dab is at (-400, -400)
  // and the last at (400, 400), about 4 units apart on each axis, so with a radius of 50
  // neighbouring dabs overlap heavily.
  const float t = float(i) / float(DABS - 1);
  r_co[0] = r_co[1] = (-0.4f + 0.8f * t) * float(grid);
  r_co[2] = 0.0f;
}

float dab_radius(int grid)
{
  // In object units, as the quads have side 1: 50 for a grid of 1000, 100 for 2000.
  return 0.05f * float(grid);
}

/* A scene whose active object is a grid x grid quad grid (unit quads, centred) in sculpt mode. */
struct SculptScene {
  bContext *C = nullptr;
  // The context is given pointers to these value members, so they have to outlive it. The
  // destructor body frees C before the members go.
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  Object *ob = nullptr;
  Brush *brush = nullptr;
  int grid;

  explicit SculptScene(int grid_) : grid(grid_)
  {
    RNA_init();
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_anim_hooks_install();
    QKE_modifier_types_fill();
    ED_sculpt_hooks_install();
    ED_sculpt_register_operators();
    QKE_userdef.undosteps = 1;
    Scene *scene = QKE_scene_add("Scene");
    // Set before any operator runs, since provide answers from it.
    bench_scene() = scene;
    // The cast drops the function's type, so the compiler will not notice if the signature of
    // provide drifts from the one its caller uses.
    screen.context = reinterpret_cast<void *>(&provide);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    win.screen = &screen;
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    ob = QKE_object_add_of_type(scene, OB_MESH);
    // provide derives both active_base and active_object from basact, so this has to be set before
    // the sculpt mode toggle below.
    scene->basact = QKE_scene_find_base(ob, scene);
    fill(static_cast<Mesh *>(ob->data));
    brush = QKE_brush_create("Brush");
    run(op("SCULPT_OT_sculptmode_toggle"));
    brush->flag = 0;
    // The nanoflann side uses this value squared as its strength of 0.25. Change both together, or
    // the two sides displace by different amounts.
    brush->alpha = 0.5f;
    // The cast drops any fraction, while the other benchmarks keep the float radius: a grid of
    // 1010 would give 50 here and 50.5 there. The sides in use, 1000 and 2000, give whole numbers.
    brush->size = int(dab_radius(grid)); /* outside a 3D view: object units */
  }
  // The sculpt session and the paint slots are released while the object and scene still exist,
  // and destroying main comes after that. The window manager is a plain member, so its cursor list
  // and notifier queue are emptied by hand.
  ~SculptScene()
  {
    QKE_object_release_sculpt_session(ob);
    ED_paint_undo_free_all();
    QKE_paint_release_slots(&static_cast<Scene *>(bench_scene())->toolsettings->sculpt->paint);
    QVI_list_free_links(&wm.paintcursors);
    wm_notifier_queue_free(&wm);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    bench_scene() = nullptr;
  }
  // Vertices are stored row by row, one more per side than there are faces: a grid of 1000 has
  // 1001 x 1001 = 1,002,001 vertices. Z is never written and stays 0 from the zeroed layer.
  void fill(Mesh *me) const
  {
    const int side = grid + 1;
    me->totvert = side * side;
    me->totface = grid * grid;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        mv[y * side + x].co[0] = float(x) - float(grid) / 2.0f;
        mv[y * side + x].co[1] = float(y) - float(grid) / 2.0f;
      }
    }
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (int y = 0; y < grid; y++) {
      for (int x = 0; x < grid; x++) {
        MFace &f = mf[y * grid + x];
        // Counter-clockwise seen from +Z, so the normals point up. With a grid of 1000, face 0
        // joins vertices 0, 1, 1002 and 1001.
        f.v1 = y * side + x;
        f.v2 = y * side + x + 1;
        f.v3 = (y + 1) * side + x + 1;
        f.v4 = (y + 1) * side + x;
      }
    }
    // The normals call below reads me->mvert and me->mface, so these pointers must be brought up
    // to date with the new layers first.
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
  }
  // The caller owns the result and must pass it to WM_operator_release. The type has to be
  // registered already, as the constructor does before its first use.
  wmOperator *op(const char *idname)
  {
    return wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(idname), nullptr,
                                       nullptr);
  }
  // Releases the operator after its one execution, so o must not be used afterwards. An operator
  // that is to be replayed calls on_exec directly instead.
  int run(wmOperator *o)
  {
    const int result = o->type->on_exec(C, o);
    WM_operator_release(o);
    return result;
  }
  /* The brush stroke operator holding the 200 dabs. */
  wmOperator *stroke()
  {
    wmOperator *o = op("SCULPT_OT_brush_stroke");
    const float one[3] = {1.0f, 1.0f, 1.0f};
    RNA_float_set_array(o->ptr, "scale", one);
    for (int i = 0; i < DABS; i++) {
      PointerRNA item;
      RNA_collection_add(o->ptr, "stroke", &item);
      float co[3];
      dab_centre(grid, i, co);
      RNA_float_set_array(&item, "location", co);
      RNA_float_set(&item, "pressure", 1.0f);
    }
    return o;
  }
  Mesh *mesh() const { return static_cast<Mesh *>(ob->data); }
};

// One operator holding the dabs is built up front and replayed in each iteration, so filling in
// its properties is not timed.
void sculpt_stroke(benchmark::State &state, int tool)
{
  SculptScene scene(int(state.range(0)));
  scene.brush->sculpt_tool = char(tool);
  wmOperator *o = scene.stroke();
  for (auto _ : state) {
    if (o->type->on_exec(scene.C, o) != OPERATOR_FINISHED) {
      state.SkipWithError("the stroke did not run");
      // SkipWithError does not leave the loop by itself. After the break the operator is still
      // released below.
      break;
    }
    benchmark::DoNotOptimize(scene.mesh()->mvert[0].co[2]);
    /* Every stroke starts from the flat grid: undone outside the timing. */
    state.PauseTiming();
    ED_paint_undo_step(scene.C, 1 /* the sculpt stack */, 1);
    state.ResumeTiming();
  }
  // Has to come before scene goes out of scope, because its destructor frees the operator types.
  WM_operator_release(o);
  state.SetItemsProcessed(state.iterations() * DABS);
}

void BM_SculptDraw(benchmark::State &state)
{
  sculpt_stroke(state, SCULPT_TOOL_DRAW);
}

void BM_SculptSmooth(benchmark::State &state)
{
  sculpt_stroke(state, SCULPT_TOOL_SMOOTH);
}

/* ---- nanoflann ---- */

struct PointCloud {
  std::vector<float> co; /* x, y, z per point */
  // The kdtree_ names are the interface nanoflann calls on its data source, so they cannot be
  // renamed.
  size_t kdtree_get_point_count() const { return co.size() / 3; }
  float kdtree_get_pt(size_t i, size_t dim) const { return co[i * 3 + dim]; }
  // Returning false makes nanoflann work out the bounding box from the points itself.
  template <class BBOX> bool kdtree_get_bbox(BBOX &) const { return false; }
};
using KDTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, PointCloud>,
                                                   PointCloud, 3>;

void BM_NanoflannDraw(benchmark::State &state)
{
  const int grid = int(state.range(0));
  const int side = grid + 1;
  PointCloud cloud;
  cloud.co.resize(size_t(side) * side * 3);
  // One +Z normal per vertex, held fixed during the strokes.
  std::vector<float> normals(cloud.co.size(), 0.0f);
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      const size_t i = size_t(y * side + x);
      cloud.co[i * 3] = float(x) - float(grid) / 2.0f;
      cloud.co[i * 3 + 1] = float(y) - float(grid) / 2.0f;
      normals[i * 3 + 2] = 1.0f;
    }
  }
  KDTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  /* The same falloff curve as the sculpt brush's. */
  QKE_globals_init();
  // Only a brush and its falloff are needed here, so the scene, RNA and operator set-up of
  // SculptScene is left out.
  QKE_kernel_init();
  QKE_anim_hooks_install();
  Brush *brush = QKE_brush_create("Brush");
  const float radius = dab_radius(grid);
  const float strength = 0.25f; /* alpha 0.5 squared */
  std::vector<std::pair<uint32_t, float>> matches;
  nanoflann::SearchParams params;
  // The normal sum and the displacement do not depend on the order of the matches, so sorting
  // would only add time.
  params.sorted = false;
  const std::vector<float> flat = cloud.co;
  for (auto _ : state) {
    for (int d = 0; d < DABS; d++) {
      float c[3];
      dab_centre(grid, d, c);
      matches.clear();
      // With an L2 metric nanoflann takes the squared radius and returns squared distances: 2500
      // for a radius of 50. Passing 50 would gather only points within about 7 units. The falloff
      // below needs a real distance, hence its square root.
      tree.radiusSearch(c, radius * radius, matches, params);
      float n[3] = {0.0f, 0.0f, 0.0f};
      for (const auto &m : matches) {
        for (int k = 0; k < 3; k++) {
          n[k] += normals[m.first * 3 + k];
        }
      }
      const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // An empty match list leaves the sum at zero length, and dividing by it would give NaN.
      if (len > 0.0f) {
        for (float &v : n) {
          v /= len;
        }
      }
      for (const auto &m : matches) {
        const float f = QKE_brush_falloff(brush, std::sqrt(m.second), radius);
        for (int k = 0; k < 3; k++) {
          // At full falloff on a grid of 1000 a vertex rises by 50 * 0.25 = 12.5 units.
          cloud.co[m.first * 3 + k] += n[k] * radius * strength * f;
        }
      }
    }
    benchmark::DoNotOptimize(cloud.co[0]);
    /* Every stroke starts from the flat grid, as on the sculpt side. */
    state.PauseTiming();
    // Assigned into the existing cloud, since the tree keeps a reference to that object.
    cloud.co = flat;
    state.ResumeTiming();
  }
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  state.SetItemsProcessed(state.iterations() * DABS);
}

/* ---- OpenMesh ---- */

using PolyMesh = OpenMesh::PolyMesh_ArrayKernelT<>;

void BM_OpenMeshSmooth(benchmark::State &state)
{
  const int grid = int(state.range(0));
  const int side = grid + 1;
  PolyMesh mesh;
  // The selection bit lives in the vertex status, which OpenMesh only allocates on request, so
  // set_selected below depends on it.
  mesh.request_vertex_status();
  mesh.request_edge_status();
  mesh.request_face_status();
  std::vector<PolyMesh::VertexHandle> verts;
  verts.reserve(size_t(side) * side);
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      verts.push_back(mesh.add_vertex(
          PolyMesh::Point(float(x) - float(grid) / 2.0f, float(y) - float(grid) / 2.0f, 0.0f)));
    }
  }
  for (int y = 0; y < grid; y++) {
    for (int x = 0; x < grid; x++) {
      // Same corner order as SculptScene::fill, so both sides smooth the same topology.
      mesh.add_face(verts[size_t(y * side + x)], verts[size_t(y * side + x + 1)],
                    verts[size_t((y + 1) * side + x + 1)], verts[size_t((y + 1) * side + x)]);
    }
  }
  mesh.request_face_normals();
  mesh.request_vertex_normals();
  mesh.update_normals();
  OpenMesh::Smoother::JacobiLaplaceSmootherT<PolyMesh> smoother(mesh);
  smoother.initialize(OpenMesh::Smoother::SmootherT<PolyMesh>::Tangential_and_Normal,
                      OpenMesh::Smoother::SmootherT<PolyMesh>::C0);
  const float radius = dab_radius(grid);
  std::vector<PolyMesh::VertexHandle> selected;
  for (auto _ : state) {
    for (int d = 0; d < DABS; d++) {
      float c[3];
      dab_centre(grid, d, c);
      selected.clear();
      const int r = int(std::ceil(radius));
      // Undoes the centring to get a column index: on a grid of 1000, c = -400 becomes column 100.
      const int cx = int(std::lround(c[0] + float(grid) / 2.0f));
      const int cy = int(std::lround(c[1] + float(grid) / 2.0f));
      // The upper bound is grid itself, as there are grid + 1 vertices per side. Clamping keeps
      // the index inside verts for a dab near the border.
      for (int y = std::max(0, cy - r); y <= std::min(grid, cy + r); y++) {
        for (int x = std::max(0, cx - r); x <= std::min(grid, cx + r); x++) {
          const PolyMesh::Point &p = mesh.point(verts[size_t(y * side + x)]);
          const float dx = p[0] - c[0], dy = p[1] - c[1];
          // Trims the square block of candidates to a disc, comparing squares to avoid a root per
          // vertex.
          if (dx * dx + dy * dy < radius * radius) {
            selected.push_back(verts[size_t(y * side + x)]);
          }
        }
      }
      for (auto vh : selected) {
        mesh.status(vh).set_selected(true);
      }
      // With nothing selected OpenMesh would smooth the entire mesh, so a dab must always cover at
      // least one vertex.
      smoother.smooth(2);
      // Without this the next dab would also smooth the vertices of all earlier ones. Walking the
      // list avoids a pass over the full mesh.
      for (auto vh : selected) {
        mesh.status(vh).set_selected(false);
      }
    }
    benchmark::DoNotOptimize(mesh.point(verts[0])[2]);
  }
  state.SetItemsProcessed(state.iterations() * DABS);
}

} // namespace

/* Grid sides: 1000 (1M faces) and 2000 (4M faces). */
BENCHMARK(BM_SculptDraw)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NanoflannDraw)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SculptSmooth)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
// Iterations(1) fixes the run at one timed stroke in place of a count chosen by the library.
BENCHMARK(BM_OpenMeshSmooth)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
