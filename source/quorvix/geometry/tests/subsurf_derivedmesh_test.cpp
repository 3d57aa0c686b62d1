/* The subsurf derived mesh: numbering of the subdivided elements, single copies against whole
 * arrays, original indices, custom-data interpolation, grids and their neighbours, the kernel
 * caches of the settings, and limit positions. */
#include "QKE_subsurf.h"
#include "subsurf_intern.h"

#include "QKE_cdderivedmesh.h"

#include "MEM_guardedalloc.h"

#include "mesh_fixture.h"
#include "modifier_types.h"
#include "qv_test_address_space_limit.h"
#include "subsurf_kernel_fixture.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

/* A custom-data derived mesh of m; faces of three corners get v4 = 0. */
DerivedMesh *cddm_of_mesh(const TestControlMesh &m)
{
  DerivedMesh *dm = CDDM_new(int(m.verts.size()), int(m.edges.size()), int(m.faces.size()));
  MVert *mv = CDDM_vert_array(dm);
  for (size_t i = 0; i < m.verts.size(); i++) {
    memcpy(mv[i].co, m.verts[i].data(), sizeof(float) * 3);
  }
  MEdge *me = CDDM_edge_array(dm);
  for (size_t i = 0; i < m.edges.size(); i++) {
    me[i].v1 = int(m.edges[i].first);
    me[i].v2 = int(m.edges[i].second);
    me[i].crease = (unsigned char)(m.creases[i] * 255.0f);
    me[i].flag = 0x2 | 0x20;
  }
  MFace *mf = CDDM_face_array(dm);
  for (size_t i = 0; i < m.faces.size(); i++) {
    const auto &f = m.faces[i];
    mf[i].v1 = int(f[0]);
    mf[i].v2 = int(f[1]);
    mf[i].v3 = int(f[2]);
    mf[i].v4 = f.size() > 3 ? int(f[3]) : 0;
    mf[i].flag = 0x1;
    mf[i].mat_nr = short(i % 3);
  }
  return dm;
}

SubsurfModifierData settings(int levels, int renderLevels = 0, short flags = 0)
{
  SubsurfModifierData smd = {};
  smd.levels = short(levels);
  smd.renderLevels = short(renderLevels);
  smd.flags = flags;
  return smd;
}

void free_caches(SubsurfModifierData &smd)
{
  QKE_subsurf_kernel_free(smd.emCache);
  QKE_subsurf_kernel_free(smd.mCache);
  smd.emCache = smd.mCache = nullptr;
}

/* Points the memory check at a folder of the system's figures while in scope. */
struct SystemFigures {
  explicit SystemFigures(const std::string &root) { QKE_subsurf_system_root = root.c_str(); }
  ~SystemFigures() { QKE_subsurf_system_root = ""; }
};

}  // namespace

TEST(SubsurfDerivedMesh, SingleQuadNumbering)
{
  DerivedMesh *src = cddm_of_mesh(test_quad());
  SubsurfModifierData smd = settings(1);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->kind, DM_KIND_CCGDM);
  ASSERT_EQ(dm->vertCount(dm), 9);
  ASSERT_EQ(dm->edgeCount(dm), 12);
  ASSERT_EQ(dm->faceCount(dm), 4);
  MVert v;
  dm->copyVert(dm, 0, &v);
  EXPECT_FLOAT_EQ(v.co[0], 0.5f);
  EXPECT_FLOAT_EQ(v.co[1], 0.5f);
  dm->copyVert(dm, 1, &v); /* midpoint of edge 0 = (0,1) */
  EXPECT_FLOAT_EQ(v.co[0], 0.5f);
  EXPECT_FLOAT_EQ(v.co[1], 0.0f);
  dm->copyVert(dm, 5, &v); /* corner 0 */
  EXPECT_FLOAT_EQ(v.co[0], 0.125f);
  const int faces[4][4] = {{0, 4, 5, 1}, {0, 1, 6, 2}, {0, 2, 7, 3}, {0, 3, 8, 4}};
  for (int S = 0; S < 4; S++) {
    MFace f;
    dm->copyFace(dm, S, &f);
    EXPECT_EQ(f.v1, faces[S][0]);
    EXPECT_EQ(f.v2, faces[S][1]);
    EXPECT_EQ(f.v3, faces[S][2]);
    EXPECT_EQ(f.v4, faces[S][3]);
  }
  for (int e = 0; e < 4; e++) {
    MEdge inner, first, second;
    dm->copyEdge(dm, e, &inner);
    EXPECT_EQ(inner.v1, 0);
    EXPECT_EQ(inner.v2, 1 + e);
    dm->copyEdge(dm, 4 + 2 * e, &first);
    dm->copyEdge(dm, 5 + 2 * e, &second);
    EXPECT_EQ(first.v1, 5 + e);
    EXPECT_EQ(first.v2, 1 + e);
    EXPECT_EQ(second.v1, 1 + e);
    EXPECT_EQ(second.v2, 5 + (e + 1) % 4);
    EXPECT_EQ(first.flag, 0x2 | 0x20);
  }
  dm->release(dm);
  src->release(src);
  free_caches(smd);
}

/* Every subdivided element: the single copy equals the array entry, faces name the grid points
 * they are built from, and edges join points one cell apart. */
TEST(SubsurfDerivedMesh, SingleCopiesMatchArraysAndPoints)
{
  TestControlMesh mixed = test_cube();
  mixed.faces.pop_back(); /* an open box ... */
  mixed.verts.push_back({-1, 0, 2});
  mixed.faces.push_back({3, 7, 8}); /* ... with a triangle on top of its open side */
  mixed.edges.clear();
  mixed.creases.clear();
  mixed.add_face_edges();
  for (int levels = 1; levels <= 3; levels++) {
    SCOPED_TRACE(levels);
    DerivedMesh *src = cddm_of_mesh(mixed);
    SubsurfModifierData smd = settings(levels);
    DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
    ASSERT_NE(dm, nullptr);
    MVert *verts = dm->dupVertArray(dm);
    MEdge *edges = dm->dupEdgeArray(dm);
    MFace *faces = dm->dupFaceArray(dm);
    std::set<std::array<float, 3>> seen;
    for (int i = 0; i < dm->numVerts; i++) {
      MVert v;
      dm->copyVert(dm, i, &v);
      ASSERT_EQ(memcmp(&v, &verts[i], sizeof(v)), 0) << "vertex " << i;
      seen.insert({v.co[0], v.co[1], v.co[2]});
    }
    EXPECT_EQ(int(seen.size()), dm->numVerts);
    for (int i = 0; i < dm->numEdges; i++) {
      MEdge e;
      dm->copyEdge(dm, i, &e);
      ASSERT_EQ(e.v1, edges[i].v1) << "edge " << i;
      ASSERT_EQ(e.v2, edges[i].v2) << "edge " << i;
      ASSERT_NE(e.v1, e.v2);
      ASSERT_LT(std::max(e.v1, e.v2), dm->numVerts);
    }
    std::set<std::pair<int, int>> edgeSet;
    for (int i = 0; i < dm->numEdges; i++) {
      edgeSet.insert({std::min(edges[i].v1, edges[i].v2), std::max(edges[i].v1, edges[i].v2)});
    }
    EXPECT_EQ(int(edgeSet.size()), dm->numEdges);
    for (int i = 0; i < dm->numFaces; i++) {
      MFace f;
      dm->copyFace(dm, i, &f);
      ASSERT_EQ(memcmp(&f, &faces[i], sizeof(f)), 0) << "face " << i;
      const int c[4] = {f.v1, f.v2, f.v3, f.v4};
      for (int k = 0; k < 4; k++) {
        const int a = c[k], b = c[(k + 1) % 4];
        EXPECT_TRUE(edgeSet.count({std::min(a, b), std::max(a, b)})) << "face " << i;
      }
    }
    MEM_free_block(verts);
    MEM_free_block(edges);
    MEM_free_block(faces);
    dm->release(dm);
    src->release(src);
    free_caches(smd);
  }
}

TEST(SubsurfDerivedMesh, OriginalIndicesMarkNewPoints)
{
  DerivedMesh *src = cddm_of_mesh(test_strip(2));
  int *orig = (int *)DM_vert_layer_add(src, CDOrigIndex, CD_ZEROED, nullptr);
  for (int i = 0; i < src->numVerts; i++) {
    orig[i] = 100 + i;
  }
  int *eorig = (int *)src->edgeLayerArray(src, CDOrigIndex);
  for (int i = 0; i < src->numEdges; i++) {
    eorig[i] = i;
  }
  int *forig = (int *)src->faceLayerArray(src, CDOrigIndex);
  for (int i = 0; i < src->numFaces; i++) {
    forig[i] = i;
  }
  SubsurfModifierData smd = settings(2);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
  ASSERT_NE(dm, nullptr);
  const int *index = (const int *)dm->vertLayerArray(dm, CDOrigIndex);
  ASSERT_NE(index, nullptr);
  const int newPoints = dm->numVerts - src->numVerts;
  for (int i = 0; i < dm->numVerts; i++) {
    EXPECT_EQ(index[i], i < newPoints ? -1 : 100 + (i - newPoints)) << i;
  }
  const int *eindex = (const int *)dm->edgeLayerArray(dm, CDOrigIndex);
  const int *findex = (const int *)dm->faceLayerArray(dm, CDOrigIndex);
  EXPECT_EQ(eindex[0], -1);
  EXPECT_EQ(eindex[dm->numEdges - 1], src->numEdges - 1);
  EXPECT_EQ(findex[0], 0);
  EXPECT_EQ(findex[dm->numFaces - 1], 1);
  std::vector<int> mapped;
  dm->forEachMappedVert(
      dm,
      [](void *user, int idx, const float *, const float *, const short *) {
        ((std::vector<int> *)user)->push_back(idx);
      },
      &mapped);
  EXPECT_EQ(int(mapped.size()), src->numVerts);
  dm->release(dm);
  src->release(src);
  free_caches(smd);
}

TEST(SubsurfDerivedMesh, VertexLayersAreInterpolated)
{
  DerivedMesh *src = cddm_of_mesh(test_quad());
  /* Sticky coordinates: two floats per vertex, interpolated by weight. */
  float(*sticky)[2] = (float(*)[2])DM_vert_layer_add(src, CDMSticky, CD_ZEROED, nullptr);
  for (int i = 0; i < 4; i++) {
    memcpy(sticky[i], CDDM_vert_array(src)[i].co, sizeof(float) * 2);
  }
  SubsurfModifierData smd = settings(2);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
  ASSERT_NE(dm, nullptr);
  const float(*out)[2] = (const float(*)[2])dm->vertLayerArray(dm, CDMSticky);
  ASSERT_NE(out, nullptr);
  /* The centre, the control vertices, and the edge points at a quarter of edge 0. */
  EXPECT_NEAR(out[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(out[0][1], 0.5f, 1e-6f);
  for (int i = 0; i < 4; i++) {
    const float *want = CDDM_vert_array(src)[i].co;
    const float *got = out[dm->numVerts - 4 + i];
    EXPECT_NEAR(got[0], want[0], 1e-6f);
    EXPECT_NEAR(got[1], want[1], 1e-6f);
  }
  CCGDerivedMesh *ccgdm = (CCGDerivedMesh *)dm;
  const int e0 = ccgdm->edgeMap[0].firstVert;
  EXPECT_NEAR(out[e0][0], 0.25f, 1e-6f);
  EXPECT_NEAR(out[e0][1], 0.0f, 1e-6f);
  dm->release(dm);
  src->release(src);
  free_caches(smd);
}

TEST(SubsurfDerivedMesh, GridNeighbours)
{
  /* Three quads around edge 1-4 of the strip: a third face on one edge. */
  TestControlMesh m = test_strip(2);
  m.verts.push_back({1, 0.5f, 1});
  m.verts.push_back({1, 0.5f, 2});
  m.faces.push_back({1, 6, 7, 4});
  m.edges.clear();
  m.creases.clear();
  m.add_face_edges();
  DerivedMesh *src = cddm_of_mesh(m);
  SubsurfModifierData smd = settings(2);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->gridCount(dm), 12);
  EXPECT_EQ(dm->gridSize(dm), 3);
  const DMGridNeighbours *adj = dm->gridAdjacency(dm);
  const int *offsets = dm->gridOffsets(dm);
  EXPECT_EQ(offsets[2], 8);
  /* Grid 0 of quad 0: side 0 is its own grid 1, side 3 its grid 3. */
  EXPECT_EQ(adj[0].index[0], 1);
  EXPECT_EQ(adj[0].index[3], 3);
  /* Quad 0's edge 0 (0-1) is a boundary; its edge 1 (1-4) has three faces. */
  EXPECT_EQ(adj[0].index[2], -1);
  EXPECT_EQ(adj[1].index[2], -1);
  EXPECT_EQ(adj[2].index[1], -1);
  DMGridPoint **grids = dm->gridData(dm);
  EXPECT_EQ((void *)grids[5], CCG_get_face_grid_data_array(((CCGDerivedMesh *)dm)->ss,
                                                           ((CCGDerivedMesh *)dm)->faceMap[1].face,
                                                           1));
  dm->release(dm);
  src->release(src);
  free_caches(smd);

  /* Two quads across an ordinary edge see each other. */
  DerivedMesh *strip = cddm_of_mesh(test_strip(2));
  smd = settings(1);
  dm = QKE_subsurf_make_derived(strip, &smd, 0, nullptr, 0, 0);
  adj = dm->gridAdjacency(dm);
  /* Quad 0 side 1 = quad 1 side 3: grid 1 of quad 0, side 2 (its edge S) meets quad 1's grid
   * (3 + 1) mod 4 = 0, i.e. grid 4. */
  EXPECT_EQ(adj[1].index[2], 4);
  EXPECT_EQ(adj[2].index[1], 4 + 3);
  dm->release(dm);
  strip->release(strip);
  free_caches(smd);
}

TEST(SubsurfDerivedMesh, LevelsAndKernelCaches)
{
  DerivedMesh *src = cddm_of_mesh(test_cube());
  /* Rendering at level 0 gives the source back; the other modes subdivide once. */
  SubsurfModifierData smd = settings(0, 0);
  EXPECT_EQ(QKE_subsurf_make_derived(src, &smd, 1, nullptr, 1, 0), src);
  for (int editMode : {0, 1}) {
    DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, editMode);
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->numFaces, 24);
    dm->release(dm);
  }
  free_caches(smd);

  /* Edit mode: the ageing setting decides whether emCache survives; the level alone does not. */
  smd = settings(1);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 1);
  void *first = smd.emCache;
  ASSERT_NE(first, nullptr);
  dm->release(dm);
  smd.levels = 2;
  dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 1);
  EXPECT_EQ(smd.emCache, first);
  EXPECT_EQ(dm->numFaces, 96);
  dm->release(dm);
  smd.flags |= 0x2;
  dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 1);
  EXPECT_NE(smd.emCache, nullptr);
  int aging = 0;
  CCG_get_use_age_counts((CCGSubsurf *)smd.emCache, &aging, nullptr, nullptr, nullptr);
  EXPECT_EQ(aging, 1);
  dm->release(dm);

  /* Object mode frees emCache; a non-final evaluation leaves mCache and owns its kernel. */
  smd.flags = 0;
  dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 1, 0);
  EXPECT_EQ(smd.emCache, nullptr);
  void *cached = smd.mCache;
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(((CCGDerivedMesh *)dm)->ownsKernel, 0);
  DerivedMesh *preview = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
  EXPECT_EQ(smd.mCache, cached);
  EXPECT_EQ(((CCGDerivedMesh *)preview)->ownsKernel, 1);
  preview->release(preview);
  dm->release(dm);
  /* Incremental final evaluations reuse mCache. */
  smd.flags = 0x1;
  dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 1, 0);
  void *incremental = smd.mCache;
  dm->release(dm);
  dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 1, 0);
  EXPECT_EQ(smd.mCache, incremental);
  dm->release(dm);
  free_caches(smd);
  src->release(src);
}

/* When the memory check cannot see what the process holds (here the figures lack the process's
 * own, and a mapping outside the guarded blocks takes most of the address-space limit), the
 * subdivision's own allocations fail: no result, no cached kernel left half fed, nothing leaked,
 * and a level that fits runs afterwards. In a child, whose address space is limited. */
TEST(SubsurfDerivedMesh, AllocationsFailingInsideTheSubdivisionGiveNoResult)
{
  qv_test::run_with_limited_address_space("subsurf_fail", [](const std::string &root) {
    const SystemFigures figures(root);
    qv_test::limit_address_space(size_t(800) << 20);
    void *pad = mmap(nullptr, size_t(600) << 20, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    int failures = pad == MAP_FAILED;
    DerivedMesh *src = cddm_of_mesh(test_cube());
    struct Case {
      const char *name;
      int isFinal, editMode;
    };
    for (const Case &c : {Case{"final", 1, 0}, Case{"preview", 0, 0}, Case{"edit mode", 0, 1}}) {
      SubsurfModifierData smd = settings(10);
      const size_t blocks = MEM_blocks_in_use();
      DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, c.isFinal, c.editMode);
      if (dm || smd.mCache || smd.emCache || MEM_blocks_in_use() != blocks) {
        fprintf(stderr, "%s: a result %p, caches %p %p, %zu blocks more\n", c.name, (void *)dm,
                smd.mCache, smd.emCache, MEM_blocks_in_use() - blocks);
        failures++;
      }
      smd.levels = 3;
      dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, c.isFinal, c.editMode);
      if (!dm || dm->faceCount(dm) != 6 * 64) {
        fprintf(stderr, "%s: level 3 gave %d faces\n", c.name, dm ? dm->faceCount(dm) : -1);
        failures++;
      }
      if (dm) {
        dm->release(dm);
      }
      free_caches(smd);
    }
    src->release(src);
    return failures;
  });
}

/* The memory check takes what the system can give: physical memory with swap, within the
 * control groups (both hierarchies, a parent's limit binding its child, a container seeing its
 * own group as the root). Level 13 of a cube needs tens of gigabytes. */
TEST(SubsurfDerivedMesh, MemoryCheckCountsSwapAndControlGroups)
{
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;
    bool fits;
  };
  const std::string tb = "1099511627776", gb = "1073741824";
  const std::string mem_1g_swap_1t = "MemTotal: 1048576 kB\nSwapTotal: 1073741824 kB\n";
  const std::string mem_1t = "MemTotal: 1073741824 kB\nSwapTotal: 0 kB\n";
  const Case cases[] = {
      {"swap", {{"proc/meminfo", mem_1g_swap_1t}}, true},
      {"no swap", {{"proc/meminfo", "MemTotal: 1048576 kB\nSwapTotal: 0 kB\n"}}, false},
      {"unified group",
       {{"proc/meminfo", mem_1t},
        {"proc/self/cgroup", "0::/a/b\n"},
        {"sys/fs/cgroup/a/b/memory.max", gb}},
       false},
      {"unified group's swap",
       {{"proc/meminfo", mem_1g_swap_1t},
        {"proc/self/cgroup", "0::/a\n"},
        {"sys/fs/cgroup/a/memory.max", gb},
        {"sys/fs/cgroup/a/memory.swap.max", "max"}},
       true},
      {"unified group without swap",
       {{"proc/meminfo", mem_1g_swap_1t},
        {"proc/self/cgroup", "0::/a\n"},
        {"sys/fs/cgroup/a/memory.max", gb},
        {"sys/fs/cgroup/a/memory.swap.max", "0"}},
       false},
      {"unified parent",
       {{"proc/meminfo", mem_1t},
        {"proc/self/cgroup", "0::/a/b\n"},
        {"sys/fs/cgroup/a/b/memory.max", "max"},
        {"sys/fs/cgroup/a/memory.max", gb}},
       false},
      {"unified, no limit",
       {{"proc/meminfo", mem_1t},
        {"proc/self/cgroup", "0::/a\n"},
        {"sys/fs/cgroup/a/memory.max", "max"}},
       true},
      {"memory controller in a container",
       {{"proc/meminfo", mem_1t},
        {"proc/self/cgroup", "5:devices:/host/c\n4:memory:/host/c\n0::/\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", gb}},
       false},
      {"memory controller with swap",
       {{"proc/meminfo", mem_1t},
        {"proc/self/cgroup", "4:cpu,memory:/c\n"},
        {"sys/fs/cgroup/memory/c/memory.limit_in_bytes", gb},
        {"sys/fs/cgroup/memory/c/memory.memsw.limit_in_bytes", tb}},
       true},
  };
  const std::filesystem::path base = std::filesystem::path(testing::TempDir()) /
                                     ("subsurf_memory_" + std::to_string(getpid()));
  DerivedMesh *src = cddm_of_mesh(test_cube());
  SubsurfModifierData smd = settings(13);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(base);
    for (const auto &[path, text] : c.files) {
      std::filesystem::create_directories((base / path).parent_path());
      std::ofstream(base / path) << text;
    }
    const std::string root = base.string();
    const SystemFigures figures(root);
    char reason[256] = "";
    EXPECT_EQ(QKE_subsurf_memory_check(src, &smd, 0, 0, 0, reason, sizeof(reason)), c.fits)
        << reason;
  }
  std::filesystem::remove_all(base);
  src->release(src);
}

/* The check's figure covers what a subdivision takes at its peak, with the copy its caller makes
 * outside final viewport display, the layers of the result and the kernel of a UV layer, and is
 * not far above it, so that a level that fits is not refused. */
TEST(SubsurfDerivedMesh, MemoryCheckCoversThePeakOfTheSubdivision)
{
  struct Case {
    const char *name;
    TestControlMesh mesh;
    int levels, isFinal;
    bool uv;
  };
  const Case cases[] = {
      {"final", test_cube(), 8, 1, false},
      {"copied", test_cube(), 8, 0, false},
      {"UV layer, copied", test_cube(), 8, 0, true},
      {"many faces", test_strip(20000), 4, 1, false},
      {"many faces, copied", test_strip(20000), 4, 0, false},
  };
  const std::filesystem::path base = std::filesystem::path(testing::TempDir()) /
                                     ("subsurf_peak_" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "proc");
  std::ofstream(base / "proc/meminfo") << "MemTotal: 1 kB\nSwapTotal: 0 kB\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DerivedMesh *src = cddm_of_mesh(c.mesh);
    if (c.uv) {
      ASSERT_NE(CustomData_add_layer_of_type(&src->faceData, CDMTFace, CD_ZEROED, nullptr,
                                             src->numFaces),
                nullptr);
    }
    SubsurfModifierData smd = settings(c.levels, 0, c.uv ? 0x8 : 0);
    char reason[256] = "";
    {
      const std::string root = base.string();
      const SystemFigures figures(root);
      ASSERT_FALSE(QKE_subsurf_memory_check(src, &smd, 0, c.isFinal, 0, reason, sizeof(reason)));
    }
    double mb = 0.0;
    ASSERT_EQ(sscanf(reason, "Subdivision level %*d needs %lf MB", &mb), 1) << reason;
    const size_t before = MEM_bytes_in_use();
    MEM_reset_peak_bytes();
    DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, c.isFinal, 0);
    ASSERT_NE(dm, nullptr);
    /* What the modifier's copy or a final result's users build. */
    DerivedMesh *copy = c.isFinal ? nullptr : CDDM_copy(dm);
    if (c.isFinal) {
      dm->vertArray(dm);
      dm->edgeArray(dm);
      dm->faceArray(dm);
      for (auto *array : {dm->vertLayerArray, dm->edgeLayerArray, dm->faceLayerArray}) {
        array(dm, CDOrigIndex);
      }
    }
    const double peak = double(MEM_peak_bytes() - before) / (1024.0 * 1024.0);
    printf("%s: estimate %.0f MB, peak %.1f MB\n", c.name, mb, peak);
    EXPECT_GE(mb + 0.5, peak);
    EXPECT_LE(mb, peak * 1.5 + 1.0);
    if (copy) {
      copy->release(copy);
    }
    dm->release(dm);
    free_caches(smd);
    src->release(src);
  }
  std::filesystem::remove_all(base);
}

/* The kernel the last evaluation cached, which the next one reuses or frees, is memory the new
 * subdivision can have: a level that fitted once fits when evaluated again. */
TEST(SubsurfDerivedMesh, CachedKernelLeavesRoomForItsReplacement)
{
  const std::filesystem::path base = std::filesystem::path(testing::TempDir()) /
                                     ("subsurf_cache_" + std::to_string(getpid()));
  const std::string root = base.string();
  auto set_memory = [&](size_t bytes) {
    std::filesystem::create_directories(base / "proc");
    std::ofstream(base / "proc/meminfo")
        << "MemTotal: " << bytes / 1024 << " kB\nSwapTotal: 0 kB\n";
  };
  DerivedMesh *src = cddm_of_mesh(test_cube());
  for (const int editMode : {0, 1}) {
    SCOPED_TRACE(editMode ? "edit mode" : "final");
    SubsurfModifierData smd = settings(8);
    const SystemFigures figures(root);
    /* What the level needs, to the megabyte the refusal gives. */
    set_memory(1024);
    char reason[256] = "";
    EXPECT_FALSE(QKE_subsurf_memory_check(src, &smd, 0, !editMode, editMode, reason,
                                          sizeof(reason)));
    double mb = 0.0;
    ASSERT_EQ(sscanf(reason, "Subdivision level 8 needs %lf MB", &mb), 1) << reason;
    const size_t needed = size_t(mb * 1024.0 * 1024.0);
    set_memory(size_t(1) << 50);
    const size_t before = MEM_bytes_in_use();
    DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, !editMode, editMode);
    ASSERT_NE(dm, nullptr);
    dm->release(dm);
    ASSERT_NE(editMode ? smd.emCache : smd.mCache, nullptr);
    const size_t cached = MEM_bytes_in_use() - before;
    ASSERT_GT(cached, size_t(4) << 20);
    /* Room for the subdivision once the cached kernel is gone, not beside it. */
    set_memory(MEM_bytes_in_use() + needed - cached / 2);
    dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, !editMode, editMode);
    EXPECT_NE(dm, nullptr);
    if (dm) {
      dm->release(dm);
    }
    free_caches(smd);
  }
  std::filesystem::remove_all(base);
  src->release(src);
}

TEST(SubsurfDerivedMesh, ReplacementCoordinatesAndBounds)
{
  DerivedMesh *src = cddm_of_mesh(test_quad());
  float cos[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  SubsurfModifierData smd = settings(1);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, cos, 0, 0);
  float co[3];
  dm->vertCo(dm, 0, co);
  EXPECT_FLOAT_EQ(co[0], 1.0f);
  float mn[3] = {1e9f, 1e9f, 1e9f}, mx[3] = {-1e9f, -1e9f, -1e9f};
  dm->minMax(dm, mn, mx);
  /* The midpoints of the boundary edges reach the sides. */
  EXPECT_FLOAT_EQ(mn[0], 0.0f);
  EXPECT_FLOAT_EQ(mx[1], 2.0f);
  EXPECT_FLOAT_EQ(mn[2], 0.0f);
  float no[3];
  dm->vertNormal(dm, 0, no);
  EXPECT_NEAR(std::fabs(no[2]), 1.0f, 1e-4f);
  dm->release(dm);
  src->release(src);
  free_caches(smd);
}

TEST(SubsurfDerivedMesh, RefusedFaceStillFinishesTheSync)
{
  TestControlMesh m = test_strip(2);
  DerivedMesh *src = cddm_of_mesh(m);
  /* Quad 1 names a side that has no edge: 2-3 (vertex 3 is the top-left corner). */
  CDDM_face_array(src)[1].v4 = 3;
  SubsurfModifierData smd = settings(1);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
  ASSERT_NE(dm, nullptr);
  CCGSubsurf *ss = ((CCGDerivedMesh *)dm)->ss;
  EXPECT_EQ(CCG_get_sync_state(ss), CCG_SYNC_NONE);
  EXPECT_EQ(CCG_get_num_faces(ss), 1);
  EXPECT_EQ(dm->numFaces, 4);
  dm->release(dm);
  src->release(src);
  free_caches(smd);
}

class SubsurfLimitTest : public MeshTest
{
};

TEST_F(SubsurfLimitTest, LimitPositions)
{
  Mesh *me = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2, 3}});
  QKE_mesh_build_edges(me, 0);
  float out[5][3];
  QKE_subsurf_limit_positions(me, out);
  /* Corner 0: N = 2 edges, m = 1 face (sum scaled by 2). */
  EXPECT_NEAR(out[0][0], 0.25f, 1e-6f);
  EXPECT_NEAR(out[0][1], 0.25f, 1e-6f);
  EXPECT_NEAR(out[2][0], 0.75f, 1e-6f);
  /* The loose vertex keeps its position. */
  EXPECT_FLOAT_EQ(out[4][0], 5.0f);
  EXPECT_FLOAT_EQ(out[4][2], 5.0f);
}

TEST(SubsurfDerivedMesh, UVLayersAreSubdivided)
{
  DerivedMesh *src = cddm_of_mesh(test_strip(2));
  MTFace *tf = (MTFace *)DM_face_layer_add(src, CDMTFace, CD_ZEROED, nullptr);
  /* Quad 0 keeps its UVs joined to quad 1 along their shared side; quad 1 is shifted to the
   * right in UV space, so the shared mesh vertices split into two UV vertices (a seam). */
  const float uvs[2][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}};
  memcpy(tf[0].uv, uvs[0], sizeof(uvs[0]));
  memcpy(tf[1].uv, uvs[1], sizeof(uvs[1]));
  SubsurfModifierData smd = settings(1, 0, 0x8);
  DerivedMesh *dm = QKE_subsurf_make_derived(src, &smd, 0, nullptr, 0, 0);
  ASSERT_NE(dm, nullptr);
  const MTFace *out = (const MTFace *)CustomData_active_layer_data(&dm->faceData, CDMTFace);
  ASSERT_NE(out, nullptr);
  /* Subface 0 of each quad: corner 0 at the UV centre; quad 1's UVs stay in its own island. */
  EXPECT_NEAR(out[0].uv[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(out[0].uv[0][1], 0.5f, 1e-6f);
  EXPECT_NEAR(out[4].uv[0][0], 3.5f, 1e-6f);
  for (int k = 0; k < 4; k++) {
    EXPECT_GE(out[4].uv[k][0], 3.0f - 1e-6f);
    EXPECT_LE(out[1].uv[k][0], 1.0f + 1e-6f);
  }
  dm->release(dm);
  src->release(src);
  free_caches(smd);
}
