/* Topology-mirror partners of every vertex of an edit mesh, looked up one vertex at a time as
 * the mirrored tools do, on quad grids of about 1,000, 10,000 and 100,000 vertices: the cost
 * per vertex should stay flat as the mesh grows tenfold and a hundredfold. A triangle on the
 * middle of the top row keeps the grid's left-right symmetry and breaks the others, so that a grid
 * vertex's partner is its mirror image; that is checked before timing. */

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

/* A side x side grid of vertices (side even), its quads and edges, and the tip of the top row's
 * triangle, in edit mode with topology mirror. */
struct MirrorGrid {
  Scene *scene = nullptr;
  Object *ob = nullptr;
  EditMesh *em = nullptr;

  explicit MirrorGrid(int side)
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    scene->toolsettings->selectmode = 1;
    ob = QKE_object_add_of_type(scene, OB_MESH);
    Mesh *me = static_cast<Mesh *>(ob->data);
    CustomData_release_set(&me->vdata, me->totvert);
    CustomData_release_set(&me->edata, me->totedge);
    CustomData_release_set(&me->fdata, me->totface);
    const int tip = side * side;
    me->totvert = tip + 1;
    me->totedge = 0;
    me->totface = (side - 1) * (side - 1) + 1;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        float *co = mv[y * side + x].co;
        co[0] = float(x) - 0.5f * float(side - 1);
        co[1] = float(y);
        co[2] = 0.0f;
      }
    }
    mv[tip].co[1] = float(side);
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    int f = 0;
    for (int y = 0; y + 1 < side; y++) {
      for (int x = 0; x + 1 < side; x++) {
        const int v0 = y * side + x;
        mf[f].v1 = v0;
        mf[f].v2 = v0 + 1;
        mf[f].v3 = v0 + 1 + side;
        mf[f].v4 = v0 + side;
        f++;
      }
    }
    mf[f].v1 = (side - 1) * side + side / 2 - 1;
    mf[f].v2 = mf[f].v1 + 1;
    mf[f].v3 = tip;
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_build_edges(me, 0);
    QKE_mesh_refresh_layer_pointers(me);
    me->editflag |= ME_EDIT_MIRROR_TOPO;
    EM_editmesh_from_mesh(scene, ob);
    em = me->edit_mesh;
  }
  ~MirrorGrid()
  {
    ED_mesh_mirror_end();
    Mesh *me = static_cast<Mesh *>(ob->data);
    EM_editmesh_free(me->edit_mesh);
    MEM_free_block(me->edit_mesh);
    me->edit_mesh = nullptr;
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
};

/* Whether every partner found is the vertex's mirror image and the tip has none. On large grids
 * a few pairs of rows' values collide in the table's 32-bit sums and those vertices get no
 * partner (12 of 99,857 at the largest size); more than one in a thousand is a fault. */
bool partners_are_mirror_images(MirrorGrid &g)
{
  int index = 0, missing = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(g.em->verts.first); eve;
       eve = eve->next, index++) {
    const EditMeshVert *partner = ED_editmesh_mirror_vert(g.ob, g.em, eve, eve->co, index);
    if (eve->co[0] == 0.0f || !partner) {
      missing += eve->co[0] != 0.0f;
      if (partner) {
        return false;
      }
    } else if (partner->co[0] != -eve->co[0] || partner->co[1] != eve->co[1]) {
      return false;
    }
  }
  return missing * 1000 <= index;
}

void BM_TopologyMirrorPartnerPerVertex(benchmark::State &state)
{
  const int side = 2 * int(std::lround(std::sqrt(double(state.range(0))) / 2));
  MirrorGrid g(side);
  if (!g.em || ED_mesh_mirror_topology_table(g.ob, 's') != 0) {
    state.SkipWithError("no topology table");
    return;
  }
  if (!partners_are_mirror_images(g)) {
    state.SkipWithError("a vertex's partner is not its mirror image, or many have none");
    return;
  }
  int partners = 0;
  for (auto _ : state) {
    partners = 0;
    int index = 0;
    for (EditMeshVert *eve = static_cast<EditMeshVert *>(g.em->verts.first); eve;
         eve = eve->next, index++) {
      partners += ED_editmesh_mirror_vert(g.ob, g.em, eve, eve->co, index) != nullptr;
    }
    benchmark::DoNotOptimize(partners);
  }
  state.counters["vertices"] = double(side * side);
  state.counters["partners"] = double(partners);
  state.SetItemsProcessed(state.iterations() * side * side);
  state.SetComplexityN(side * side);
}

} // namespace

BENCHMARK(BM_TopologyMirrorPartnerPerVertex)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
