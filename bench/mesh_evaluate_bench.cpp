/* Evaluating a mesh object without modifiers, a 1000 x 1000 quad grid (1M faces, ~2M edges),
 * as every frame change and edit does: once for a mesh whose corners the data API has marked
 * unchecked, which walks every edge and face corner first, beside the same evaluation of an
 * unmarked mesh, which skips the walk. */

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int kGrid = 1000; /* quads per side */

int corner(int x, int y)
{
  return y * (kGrid + 1) + x;
}

Mesh *grid_mesh()
{
  Mesh *me = QKE_mesh_create("Grid");
  me->totvert = (kGrid + 1) * (kGrid + 1);
  me->totface = kGrid * kGrid;
  me->totedge = 2 * kGrid * (kGrid + 1);
  auto *verts = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  auto *faces = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  auto *edges = static_cast<MEdge *>(
      CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, me->totedge));
  int e = 0;
  for (int y = 0; y <= kGrid; y++) {
    for (int x = 0; x <= kGrid; x++) {
      verts[corner(x, y)].co[0] = float(x);
      verts[corner(x, y)].co[1] = float(y);
      if (x < kGrid) {
        edges[e].v1 = corner(x, y);
        edges[e++].v2 = corner(x + 1, y);
      }
      if (y < kGrid) {
        edges[e].v1 = corner(x, y);
        edges[e++].v2 = corner(x, y + 1);
      }
      if (x < kGrid && y < kGrid) {
        MFace &f = faces[y * kGrid + x];
        f.v1 = corner(x, y);
        f.v2 = corner(x + 1, y);
        f.v3 = corner(x + 1, y + 1);
        f.v4 = corner(x, y + 1);
      }
    }
  }
  QKE_mesh_refresh_layer_pointers(me);
  return me;
}

void evaluate(benchmark::State &state, bool marked)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  Mesh *me = grid_mesh();
  Object *ob = QKE_object_create_bare(OB_MESH, "Grid");
  ob->data = me;
  for (auto _ : state) {
    if (marked) {
      me->flag |= ME_CORNERS_UNCHECKED;
    }
    DerivedMesh *final_dm = nullptr;
    QKE_mesh_modifiers_evaluate(nullptr, ob, nullptr, nullptr, &final_dm, 0, 1, 0,
                                CD_MASK_BAREMESH, -1, 0);
    benchmark::DoNotOptimize(final_dm);
    final_dm->release(final_dm);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(me->totface));
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
}

void BM_EvaluateMeshWithCornersMarkedUnchecked(benchmark::State &state)
{
  evaluate(state, true);
}

void BM_EvaluateMeshWithCornersUnmarked(benchmark::State &state)
{
  evaluate(state, false);
}

} // namespace

BENCHMARK(BM_EvaluateMeshWithCornersMarkedUnchecked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateMeshWithCornersUnmarked)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
