/* Subdivision kernel: records, sync order and errors, reuse of unchanged records, hashes,
 * access, and the Catmull-Clark values of known meshes. */
#include "CCGSubSurf.h"
#include "ccg_intern.h"
#include "subsurf_kernel_fixture.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace
{

// Walks the iterator to its end and returns the record whose handle matches, or null if none does.
// Records are read through a CCGHashEntry at their start, so T must be the element type that the
// given iterator yields. The iterator is freed here, so callers pass a fresh one and must not use
// it afterwards.
template <typename T> T *find_elem(CCGSubsurfIterator *it, uint32_t handle)
{
  T *found = nullptr;
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGHashEntry *e = (CCGHashEntry *)CCG_iterator_get_current(it);
    if (e->handle == handle) {
      found = (T *)e;
    }
  }
  CCG_iterator_free(it);
  return found;
}
// Searches the vertices one by one and hands back the kernel's own record, not a copy, so tests
// can compare addresses between syncs.
CCGSubsurfVertex *vert(CCGSubsurf *ss, uint32_t h)
{
  return find_elem<CCGSubsurfVertex>(CCG_get_vertex_iterator(ss), h);
}
CCGSubsurfEdge *edge(CCGSubsurf *ss, uint32_t h)
{
  return find_elem<CCGSubsurfEdge>(CCG_get_edge_iterator(ss), h);
}

// Compares the three position floats alone; a normal stored behind them in the same point is not
// looked at.
void expect_co(const float *co, float x, float y, float z, float eps = 1e-6f)
{
  EXPECT_NEAR(co[0], x, eps);
  EXPECT_NEAR(co[1], y, eps);
  EXPECT_NEAR(co[2], z, eps);
}

/* An allocator over the guarded one that counts what the kernel asks for. */
struct CountingAllocator {
  int allocs = 0, reallocs = 0, frees = 0, releases = 0;
  // Largest single size in bytes passed to count_alloc. Reallocations do not update it, so a test
  // that bounds block sizes has to check reallocs as well.
  size_t largest = 0;
};
void *count_alloc(void *h, size_t size)
{
  CountingAllocator *c = (CountingAllocator *)h;
  c->allocs++;
  c->largest = size > c->largest ? size : c->largest;
  return MEM_alloc_block(size, "counting allocator");
}
void *count_realloc(void *h, void *block, size_t size, size_t)
{
  ((CountingAllocator *)h)->reallocs++;
  // A null block means a first allocation. It still counts as a reallocation, not as an alloc.
  return block ? MEM_reallocate_block(block, size) : MEM_alloc_block(size, "counting allocator");
}
void count_free(void *h, void *block)
{
  ((CountingAllocator *)h)->frees++;
  // The call is counted even for a null block, but a null block is not passed on to the guarded
  // allocator.
  if (block) {
    MEM_free_block(block);
  }
}
void count_release(void *h) { ((CountingAllocator *)h)->releases++; }
const CCGSubsurfAllocator counting = {count_alloc, count_realloc, count_free, count_release};

/* The counting allocator with memory that runs out after `budget` requests. */
struct RunningOut {
  CountingAllocator counter;
  int budget = -1; /* -1: never runs out */
  // Tells whether the next request must fail, and uses up one unit of budget if it may pass. With
  // budget 2, two requests pass and the third is refused; the budget then stays at 0, so later
  // requests fail too until it is reset. A negative budget is left as it is and refuses nothing.
  bool refuse()
  {
    if (budget <= 0) {
      return budget == 0;
    }
    budget--;
    return false;
  }
};
// Allocations and reallocations draw on the same budget, so one number picks the exact request at
// which memory ends. Refused requests return before the counting allocator is reached and leave
// its counts alone.
void *out_alloc(void *h, size_t size)
{
  RunningOut *r = (RunningOut *)h;
  return r->refuse() ? nullptr : count_alloc(&r->counter, size);
}
void *out_realloc(void *h, void *block, size_t size, size_t old)
{
  RunningOut *r = (RunningOut *)h;
  return r->refuse() ? nullptr : count_realloc(&r->counter, block, size, old);
}
void out_free(void *h, void *block) { count_free(&((RunningOut *)h)->counter, block); }
// The last slot, the release hook, is left null here, unlike in the counting allocator.
const CCGSubsurfAllocator running_out = {out_alloc, out_realloc, out_free, nullptr};

}  // namespace

// A point must hold at least three floats of position, 12 bytes, so the 8-byte row is refused. The
// level limits are tested on both sides of each bound.
TEST(SubsurfKernel, CreationRejectsBadLevelsAndSizes)
{
  struct Row {
    const char *name;
    int levels, dataSize;
    bool ok;
  } rows[] = {
      {"zero levels", 0, 24, false}, {"one level", 1, 24, true},
      {"at the cap", CCG_MAX_LEVELS, 24, true}, {"past the cap", CCG_MAX_LEVELS + 1, 24, false},
      {"point too small", 1, 8, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CCGSubsurfMeshSizes sizes = {8, 8, 8, row.dataSize};
    CCGSubsurf *ss = CCG_subsurf_new(&sizes, row.levels, nullptr, nullptr);
    // A refused creation shows as a null kernel. The free below runs for those rows too, so it is
    // also handed null.
    EXPECT_EQ(ss != nullptr, row.ok);
    CCG_subsurf_free(ss);
  }
}

TEST(SubsurfKernel, SettingsCheckOffsets)
{
  // Twelve user bytes per element leave room for a 4-byte age at byte 8, which ends at 12. At byte
  // 9 it would end at 13, so that offset is refused.
  CCGSubsurf *ss = test_kernel(1, nullptr, nullptr, 12);
  EXPECT_EQ(CCG_set_use_age_counts(ss, 1, 8, 8, 9), CCG_ERROR_INVALID_VALUE);
  EXPECT_EQ(CCG_set_use_age_counts(ss, 1, 8, 8, 8), CCG_ERROR_NONE);
  int on = 0, vo = 0;
  CCG_get_use_age_counts(ss, &on, &vo, nullptr, nullptr);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(vo, 8);
  // A normal takes 12 bytes of the 24-byte point: from byte 12 it ends exactly at 24, from byte 13
  // it would run one byte past the end.
  EXPECT_EQ(CCG_set_calc_vertex_normals(ss, 1, 13), CCG_ERROR_INVALID_VALUE);
  EXPECT_EQ(CCG_set_calc_vertex_normals(ss, 1, -1), CCG_ERROR_INVALID_VALUE);
  EXPECT_EQ(CCG_set_calc_vertex_normals(ss, 1, 12), CCG_ERROR_NONE);
  EXPECT_EQ(CCG_set_subdivision_levels(ss, 0), CCG_ERROR_INVALID_VALUE);
  EXPECT_EQ(CCG_set_subdivision_levels(ss, CCG_MAX_LEVELS + 1), CCG_ERROR_INVALID_VALUE);
  CCG_subsurf_free(ss);
}

// Walks one sync through its states: vertices, then edges, then faces, then processing. A call
// that belongs to an earlier stage gets a state error, while bad face data gets a value error and
// leaves the sync usable.
TEST(SubsurfKernel, SyncOrderAndInvalidFaces)
{
  CCGSubsurf *ss = test_kernel(1);
  const float co[3] = {0, 0, 0};
  EXPECT_EQ(CCG_process_sync(ss), CCG_ERROR_INVALID_SYNC_STATE);
  EXPECT_EQ(CCG_sync_vertex(ss, 0, co, 0, nullptr), CCG_ERROR_INVALID_SYNC_STATE);
  ASSERT_EQ(CCG_init_full_sync(ss), CCG_ERROR_NONE);
  // A second start is refused while a sync is open, so each started sync has to be closed by
  // CCG_process_sync before the next one.
  EXPECT_EQ(CCG_init_full_sync(ss), CCG_ERROR_INVALID_SYNC_STATE);
  for (uint32_t i = 0; i < 4; i++) {
    const float p[3] = {float(i & 1), float(i >> 1), 0};
    ASSERT_EQ(CCG_sync_vertex(ss, i, p, 0, nullptr), CCG_ERROR_NONE);
  }
  ASSERT_EQ(CCG_sync_edge(ss, 0, 0, 1, 0.0f, nullptr), CCG_ERROR_NONE);
  // The first edge closed the vertex stage, so even a new, valid vertex is refused now.
  EXPECT_EQ(CCG_sync_vertex(ss, 9, co, 0, nullptr), CCG_ERROR_INVALID_SYNC_STATE);
  ASSERT_EQ(CCG_sync_edge(ss, 1, 1, 3, 0.0f, nullptr), CCG_ERROR_NONE);
  ASSERT_EQ(CCG_sync_edge(ss, 2, 3, 0, 0.0f, nullptr), CCG_ERROR_NONE);
  // Vertex 7 was never fed. The face is refused, yet the attempt has already moved the sync to the
  // face stage, as the state check shows.
  const uint32_t unfed[3] = {0, 1, 7};
  EXPECT_EQ(CCG_sync_face(ss, 0, 3, unfed, nullptr), CCG_ERROR_INVALID_VALUE);
  EXPECT_EQ(CCG_get_sync_state(ss), CCG_SYNC_FACES);
  // All three vertices exist here, but no edge 1-2 or 2-0 was fed. A face needs an edge record for
  // each of its sides, since the kernel does not create them.
  const uint32_t edgeless[3] = {0, 1, 2};
  EXPECT_EQ(CCG_sync_face(ss, 0, 3, edgeless, nullptr), CCG_ERROR_INVALID_VALUE);
  EXPECT_EQ(CCG_sync_edge(ss, 3, 0, 2, 0.0f, nullptr), CCG_ERROR_INVALID_SYNC_STATE);
  // Uses the three fed edges 0-1, 1-3 and 3-0. Vertex 2 belongs to no face but still counts among
  // the four vertices at the end.
  const uint32_t good[3] = {0, 1, 3};
  EXPECT_EQ(CCG_sync_face(ss, 0, 3, good, nullptr), CCG_ERROR_NONE);
  EXPECT_EQ(CCG_process_sync(ss), CCG_ERROR_NONE);
  EXPECT_EQ(CCG_get_num_faces(ss), 1);
  EXPECT_EQ(CCG_get_num_vertices(ss), 4);
  CCG_subsurf_free(ss);
}

TEST(SubsurfKernel, HashGrowsToThreeThenFiveBuckets)
{
  CCGSubsurf *ss = test_kernel(1);
  ASSERT_EQ(CCG_init_full_sync(ss), 0);
  for (uint32_t i = 0; i < 10; i++) {
    const float p[3] = {float(i), 0, 0};
    CCG_sync_vertex(ss, i, p, 0, nullptr);
    // The bucket count is read in the middle of the sync, since the table grows while vertices are
    // being added: three buckets once four vertices are in, five by the time there are ten.
    if (i == 3) {
      EXPECT_EQ(ss->vMap->curSize, 3);
    }
  }
  EXPECT_EQ(ss->vMap->curSize, 5);
  EXPECT_EQ(CCG_process_sync(ss), 0);
  CCG_subsurf_free(ss);
}

// The per-corner scratch arrays hold 12 entries after a 12-corner face. Thirteen corners bring
// them to 24, twice that, and 100 corners are more than the double, so they get exactly 100. Each
// row uses a new kernel, so growth from one row cannot hide that of the next.
TEST(SubsurfKernel, TemporaryArraysGrowForLongFaces)
{
  struct Row {
    int corners, expected;
  } rows[] = {{12, 12}, {13, 24}, {100, 100}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.corners);
    CCGSubsurf *ss = test_kernel(1);
    ASSERT_EQ(CCG_init_full_sync(ss), 0);
    std::vector<uint32_t> handles;
    for (int i = 0; i < row.corners; i++) {
      // Places the corners evenly on the unit circle; the factor is two pi.
      const float a = float(i) * 6.2831853f / float(row.corners);
      const float p[3] = {std::cos(a), std::sin(a), 0};
      CCG_sync_vertex(ss, uint32_t(i), p, 0, nullptr);
      handles.push_back(uint32_t(i));
    }
    for (int i = 0; i < row.corners; i++) {
      CCG_sync_edge(ss, uint32_t(i), uint32_t(i), uint32_t((i + 1) % row.corners), 0, nullptr);
    }
    EXPECT_EQ(CCG_sync_face(ss, 0, row.corners, handles.data(), nullptr), 0);
    EXPECT_EQ(ss->lenTempArrays, row.expected);
    EXPECT_EQ(CCG_process_sync(ss), 0);
    // At level 1 a face gives one quad per corner, whatever its corner count.
    EXPECT_EQ(CCG_get_num_final_faces(ss), row.corners);
    CCG_subsurf_free(ss);
  }
}

TEST(SubsurfKernel, FinalCountsOfOneQuad)
{
  struct Row {
    // At level L a quad becomes n by n faces with n = 2^L, so it has (n + 1)^2 vertices and 2n(n +
    // 1) edges. For L = 2, n is 4: 25 vertices, 40 edges and 16 faces. An edge then has n + 1 = 5
    // points, and the grid of one corner covers half of that, n / 2 + 1 = 3 points a side.
    int levels, verts, edges, faces, edgeSize, gridSize;
  } rows[] = {{1, 9, 12, 4, 3, 2}, {2, 25, 40, 16, 5, 3}, {3, 81, 144, 64, 9, 5}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.levels);
    CCGSubsurf *ss = test_kernel(row.levels);
    ASSERT_EQ(test_sync(ss, test_quad()), 0);
    EXPECT_EQ(CCG_get_num_final_vertices(ss), row.verts);
    EXPECT_EQ(CCG_get_num_final_edges(ss), row.edges);
    EXPECT_EQ(CCG_get_num_final_faces(ss), row.faces);
    EXPECT_EQ(CCG_get_edge_size(ss), row.edgeSize);
    EXPECT_EQ(CCG_get_grid_size(ss), row.gridSize);
    CCG_subsurf_free(ss);
  }
}

// Feeds the same cube twice and shows in three ways that nothing was rebuilt: the record addresses
// stay the same, a poisoned point survives, and the allocation counts leave no room for new
// element records.
TEST(SubsurfKernel, UnchangedResyncKeepsRecordsAndAllocatesOnlyTemporaries)
{
  CountingAllocator counter;
  CCGSubsurf *ss = test_kernel(2, &counting, &counter);
  const TestControlMesh cube = test_cube();
  ASSERT_EQ(test_sync(ss, cube), 0);
  std::set<void *> records;
  for (uint32_t i = 0; i < 8; i++) {
    records.insert(vert(ss, i));
  }
  for (uint32_t i = 0; i < 12; i++) {
    records.insert(edge(ss, i));
  }
  for (uint32_t i = 0; i < 6; i++) {
    records.insert(CCG_get_face(ss, i));
  }
  const float before = ((float *)CCG_get_face_grid_data(ss, CCG_get_face(ss, 0), 0, 1, 1))[0];
  /* Poison one finest point: a recomputation would overwrite it. */
  float *probe = (float *)CCG_get_face_grid_data(ss, CCG_get_face(ss, 0), 0, 1, 1);
  probe[0] = 1234.0f;

  // Clears the counts of the first sync, so the checks below see the second one alone. The kernel
  // keeps the address of this object, so it is overwritten in place and has to outlive the kernel.
  counter = CountingAllocator();
  const size_t blocks = MEM_blocks_in_use();
  ASSERT_EQ(CCG_init_full_sync(ss), 0);
  // Starting a sync leaves two blocks beyond those requested through the counting allocator. The
  // mesh is fed by hand here, not with test_sync, because the blocks must be counted between the
  // start and the first vertex.
  EXPECT_EQ(MEM_blocks_in_use() - blocks, 2u + size_t(counter.allocs));
  for (size_t i = 0; i < cube.verts.size(); i++) {
    CCG_sync_vertex(ss, uint32_t(i), cube.verts[i].data(), 0, nullptr);
  }
  for (size_t i = 0; i < cube.edges.size(); i++) {
    CCG_sync_edge(ss, uint32_t(i), cube.edges[i].first, cube.edges[i].second, 0, nullptr);
  }
  for (size_t i = 0; i < cube.faces.size(); i++) {
    CCG_sync_face(ss, uint32_t(i), 4, cube.faces[i].data(), nullptr);
  }
  ASSERT_EQ(CCG_process_sync(ss), 0);
  /* Only hash records and bucket arrays: nothing of an element record's size, no array growth. */
  EXPECT_EQ(counter.reallocs, 0);
  EXPECT_LT(counter.largest, size_t(100));
  // Processing has given back everything the resync took, down to the block count from before it
  // started.
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  EXPECT_EQ(probe[0], 1234.0f);
  // Puts the saved value back in place of the poison, so the kernel's data is whole again.
  probe[0] = before;
  for (uint32_t i = 0; i < 8; i++) {
    EXPECT_TRUE(records.count(vert(ss, i)));
  }
  for (uint32_t i = 0; i < 12; i++) {
    EXPECT_TRUE(records.count(edge(ss, i)));
  }
  for (uint32_t i = 0; i < 6; i++) {
    EXPECT_TRUE(records.count(CCG_get_face(ss, i)));
  }
  CCG_subsurf_free(ss);
  // The counts were cleared after creation, so this one release comes from freeing the kernel.
  EXPECT_EQ(counter.releases, 1);
}

TEST(SubsurfKernel, MovedVertexRecomputesItsNeighbourhoodOnly)
{
  CCGSubsurf *ss = test_kernel(2);
  TestControlMesh strip = test_strip(5);
  ASSERT_EQ(test_sync(ss, strip), 0);
  /* Moving vertex 0 affects the corners of quad 0, whose faces are quads 0 and 1. */
  float *far = (float *)CCG_get_face_grid_data(ss, CCG_get_face(ss, 2), 0, 1, 1);
  // Both pointers are taken before the second sync and read after it, which relies on face records
  // staying in place when the same faces are fed again. Corner 0 of quad 1 is vertex 1, which it
  // shares with quad 0, so this point feels the move.
  float *near = (float *)CCG_get_face_grid_data(ss, CCG_get_face(ss, 1), 0, 1, 1);
  const float nearBefore = near[0];
  // Marks a point of quad 2, which lies outside the affected faces. The mark would be overwritten
  // if that face were computed again.
  far[0] = 99.0f;
  strip.verts[0] = {-0.5f, 0, 0};
  ASSERT_EQ(test_sync(ss, strip), 0);
  EXPECT_EQ(far[0], 99.0f);
  EXPECT_NE(near[0], nearBefore);
  CCG_subsurf_free(ss);
}

TEST(SubsurfKernel, VanishedAndReplacedElements)
{
  CCGSubsurf *ss = test_kernel(1);
  TestControlMesh cube = test_cube();
  ASSERT_EQ(test_sync(ss, cube), 0);
  CCGSubsurfEdge *e0 = edge(ss, 0);
  // Edge 0 joins vertices 0 and 3 and is shared by faces 0 and 5. Its crease changes and face 5
  // goes in the same sync, so afterwards it has the new crease and a single face.
  cube.creases[0] = 0.5f;
  cube.faces.pop_back();
  ASSERT_EQ(test_sync(ss, cube), 0);
  EXPECT_EQ(CCG_get_num_faces(ss), 5);
  EXPECT_EQ(CCG_get_face(ss, 5), nullptr);
  CCGSubsurfEdge *e0new = edge(ss, 0);
  EXPECT_FLOAT_EQ(CCG_get_edge_crease(e0new), 0.5f);
  EXPECT_EQ(CCG_get_edge_num_faces(e0new), 1);
  (void)e0;
  /* Vertex 3 lost face 5: it is now on the boundary. */
  EXPECT_EQ(CCG_get_vertex_num_faces(vert(ss, 3)), 2);
  // Vertex 3 still has three edges, to 0, 2 and 7, so valid indices are 0 to 2. This and the
  // lookups below check that an index just outside the range gives null.
  EXPECT_EQ(CCG_get_vertex_edge(vert(ss, 3), -1), nullptr);
  EXPECT_EQ(CCG_get_vertex_edge(vert(ss, 3), 3), nullptr);
  EXPECT_EQ(CCG_get_vertex_face(vert(ss, 3), 2), nullptr);
  EXPECT_EQ(CCG_get_face_vertex(ss, CCG_get_face(ss, 0), 4), nullptr);
  EXPECT_EQ(CCG_get_face_edge(ss, CCG_get_face(ss, 0), -1), nullptr);
  EXPECT_EQ(CCG_get_edge_face(e0new, 2), nullptr);
  cube.verts.pop_back(); /* vertex 7 and everything on it go */
  cube.faces = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}};
  cube.edges.clear();
  cube.creases.clear();
  // Rebuilding the list gives old edge handles new ends: handle 4 was edge 4-5 and is now 1-5. The
  // sync must therefore replace such a record and not keep it because its handle is known. Nine
  // edges remain.
  cube.add_face_edges();
  ASSERT_EQ(test_sync(ss, cube), 0);
  EXPECT_EQ(CCG_get_num_vertices(ss), 7);
  EXPECT_EQ(CCG_get_num_faces(ss), 3);
  EXPECT_EQ(CCG_get_num_edges(ss), int(cube.edges.size()));
  // Setting the current level again keeps the mesh, while a different level drops all elements.
  // After a real change the whole mesh has to be fed again.
  CCG_set_subdivision_levels(ss, 1);
  EXPECT_EQ(CCG_get_num_vertices(ss), 7);
  CCG_set_subdivision_levels(ss, 2);
  EXPECT_EQ(CCG_get_num_vertices(ss), 0);
  EXPECT_EQ(CCG_get_num_final_faces(ss), 0);
  CCG_subsurf_free(ss);
}

TEST(SubsurfKernel, IteratorsAndAges)
{
  CCGSubsurf *ss = test_kernel(1, nullptr, nullptr, 12);
  CCGSubsurfIterator *it = CCG_get_face_iterator(ss);
  EXPECT_TRUE(CCG_iterator_is_stopped(it));
  // Stepping an iterator that is already stopped is allowed, here on a kernel without faces.
  CCG_iterator_next(it);
  CCG_iterator_free(it);
  ASSERT_EQ(CCG_set_use_age_counts(ss, 1, 8, 8, 8), 0);
  TestControlMesh strip = test_strip(5);
  ASSERT_EQ(test_sync(ss, strip), 0);
  int n = 0;
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    n++;
  }
  CCG_iterator_free(it);
  // Five bottom edges, five top edges and six uprights, with shared uprights counted once.
  EXPECT_EQ(n, 16);
  EXPECT_EQ(CCG_get_edge_age(ss, edge(ss, 0)), 0);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(test_sync(ss, strip), 0);
  }
  // The age counts the syncs since the edge was last recomputed: 0 after the first, then one more
  // for each unchanged sync.
  EXPECT_EQ(CCG_get_edge_age(ss, edge(ss, 0)), 3);
  strip.verts[0][0] = -0.5f;
  ASSERT_EQ(test_sync(ss, strip), 0);
  // Edge 0-1 touches the moved vertex and starts again at 0. Edge 4-5 lies at the far end of the
  // strip, outside the affected part, and goes on from 3 to 4.
  EXPECT_EQ(CCG_get_edge_age(ss, edge(ss, strip.edge_index(0, 1))), 0);
  EXPECT_EQ(CCG_get_edge_age(ss, edge(ss, strip.edge_index(4, 5))), 4);
  CCG_subsurf_free(ss);
}

/* Catmull-Clark values. */

TEST(SubsurfCatmullClark, SingleQuadFollowsBoundaryRules)
{
  CCGSubsurf *ss = test_kernel(1);
  ASSERT_EQ(test_sync(ss, test_quad()), 0);
  CCGSubsurfFace *f = CCG_get_face(ss, 0);
  expect_co((float *)CCG_get_face_center_data(f), 0.5f, 0.5f, 0);
  // An edge with a single face takes the plain midpoint of its ends; the face centre does not pull
  // it inwards.
  expect_co((float *)CCG_get_edge_data(ss, edge(ss, 0), 1), 0.5f, 0, 0);
  /* 0.75 co + 0.125 of each neighbour */
  expect_co((float *)CCG_get_vertex_data(ss, vert(ss, 0)), 0.125f, 0.125f, 0);
  CCG_subsurf_free(ss);
}

TEST(SubsurfCatmullClark, CubeAtLevelOne)
{
  CCGSubsurf *ss = test_kernel(1);
  const TestControlMesh cube = test_cube();
  ASSERT_EQ(test_sync(ss, cube), 0);
  // Face 3 lies in the plane x = 1, and its centre is the mean of its four corners.
  expect_co((float *)CCG_get_face_center_data(CCG_get_face(ss, 3)), 1, 0, 0);
  /* Edge 2-6 runs along z at x = y = 1. */
  expect_co((float *)CCG_get_edge_data(ss, edge(ss, cube.edge_index(2, 6)), 1), 0.75f, 0.75f, 0);
  for (uint32_t i = 0; i < 8; i++) {
    const float *co = (float *)CCG_get_vertex_data(ss, vert(ss, i));
    for (int k = 0; k < 3; k++) {
      // With three faces the new corner is (F + 2R) / 3, where F is the mean of the face centres
      // and R the mean of the edge midpoints. For corner (1, 1, 1) each coordinate has F = 1/3 and
      // R = 2/3, which gives 5/9.
      EXPECT_NEAR(co[k], cube.verts[i][k] * 5.0f / 9.0f, 1e-6f);
    }
  }
  CCG_subsurf_free(ss);
}

/* Every copy of a shared point (centre, interior edges, edges, vertices) holds the same position
 * and normal, and the normals have unit length. */
static void expect_consistent(CCGSubsurf *ss)
{
  const int G = CCG_get_grid_size(ss);
  // Six floats are the position and the normal behind it; passing 3 compares the position alone.
  auto same = [](const float *a, const float *b, int floats = 6) {
    for (int i = 0; i < floats; i++) {
      EXPECT_NEAR(a[i], b[i], 1e-5f);
    }
  };
  CCGSubsurfIterator *it = CCG_get_face_iterator(ss);
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    const int n = CCG_get_face_num_verts(f);
    for (int S = 0; S < n; S++) {
      CCGSubsurfVertex *v = CCG_get_face_vertex(ss, f, S);
      CCGSubsurfEdge *e = CCG_get_face_edge(ss, f, S);
      same((float *)CCG_get_face_grid_data(ss, f, S, 0, 0), (float *)CCG_get_face_center_data(f));
      same((float *)CCG_get_face_grid_data(ss, f, S, G - 1, G - 1),
           (float *)CCG_get_vertex_data(ss, v));
      for (int x = 0; x < G; x++) {
        // Row y = 0 of one corner's grid is the same line inside the face as column x = 0 of the
        // next corner's grid, and the last corner wraps round to the first.
        same((float *)CCG_get_face_grid_data(ss, f, S, x, 0),
             (float *)CCG_get_face_grid_data(ss, f, (S + 1) % n, 0, x));
        /* The normal pass writes the interior-edge normals between the ends only. */
        same((float *)CCG_get_face_grid_data(ss, f, S, x, 0),
             (float *)CCG_get_face_grid_edge_data(ss, f, S, x), x == 0 || x == G - 1 ? 3 : 6);
        // Steps from the corner vertex along the grid's outer side, while edge points are numbered
        // from the edge's vertex 0. If the corner is the other end, the index is counted back from
        // the far end. With G = 3, x = 2 gives point 0 or 4, and x = 0 gives the midpoint 2 either
        // way.
        const int i = G - 1 - x;
        const int ex = CCG_get_edge_vertex0(e) == v ? i : 2 * (G - 1) - i;
        same((float *)CCG_get_face_grid_data(ss, f, S, G - 1, x),
             (float *)CCG_get_edge_data(ss, e, ex));
        for (int y = 0; y < G; y++) {
          const float *no = (float *)CCG_get_face_grid_data(ss, f, S, x, y) + 3;
          EXPECT_NEAR(std::sqrt(no[0] * no[0] + no[1] * no[1] + no[2] * no[2]), 1.0f, 1e-5f);
        }
      }
    }
  }
  CCG_iterator_free(it);
}

TEST(SubsurfCatmullClark, CubeAtLevelTwoHasUnitNormalsAndEqualCopies)
{
  CCGSubsurf *ss = test_kernel(2);
  ASSERT_EQ(test_sync(ss, test_cube()), 0);
  expect_consistent(ss);
  CCG_subsurf_free(ss);
}

TEST(SubsurfCatmullClark, CreaseTwoIsSharpForTwoLevels)
{
  CCGSubsurf *ss = test_kernel(3);
  TestControlMesh cube = test_cube();
  const int ei = cube.edge_index(2, 6);
  cube.creases[ei] = 2.0f;
  ASSERT_EQ(test_sync(ss, cube), 0);
  CCGSubsurfEdge *e = edge(ss, uint32_t(ei));
  for (int lvl = 1; lvl <= 3; lvl++) {
    SCOPED_TRACE(lvl);
    // Odd indices are the points first made at this level; even ones continue points of the level
    // before. At level 2, x = 3 lies between points 1 and 2 of level 1.
    for (int x = 1; x < ccg_edge_size(lvl); x += 2) {
      /* Level 0 of an edge is its two vertices. */
      const float *a = lvl == 1 ? ccg_vert_co(ss, e->v0, 0) : ccg_edge_co(ss, e, lvl - 1, x / 2);
      const float *b = lvl == 1 ? ccg_vert_co(ss, e->v1, 0)
                                : ccg_edge_co(ss, e, lvl - 1, x / 2 + 1);
      const float *m = ccg_edge_co(ss, e, lvl, x);
      const float dx = m[0] - (a[0] + b[0]) * 0.5f;
      const float dy = m[1] - (a[1] + b[1]) * 0.5f;
      // Sharpness falls by one per level, so crease 2 keeps new points on the straight midpoint at
      // levels 1 and 2, and level 3 smooths them. The edge runs along z, so a pull towards the
      // faces shows in x and y.
      if (lvl <= 2) {
        EXPECT_NEAR(dx, 0.0f, 1e-6f);
        EXPECT_NEAR(dy, 0.0f, 1e-6f);
      }
      else {
        EXPECT_GT(std::fabs(dx) + std::fabs(dy), 1e-3f);
      }
    }
  }
  expect_consistent(ss);
  CCG_subsurf_free(ss);
}

TEST(SubsurfCatmullClark, HalfCreaseIsHalfwayAtLevelZeroOnly)
{
  const TestControlMesh smoothCube = test_cube();
  TestControlMesh cube = smoothCube;
  const int ei = cube.edge_index(2, 6);
  cube.creases[ei] = 0.5f;
  CCGSubsurf *smooth = test_kernel(2);
  CCGSubsurf *creased = test_kernel(2);
  ASSERT_EQ(test_sync(smooth, smoothCube), 0);
  ASSERT_EQ(test_sync(creased, cube), 0);
  const float *s = ccg_edge_co(smooth, edge(smooth, uint32_t(ei)), 1, 1);
  const float *c = ccg_edge_co(creased, edge(creased, uint32_t(ei)), 1, 1);
  /* The plain midpoint of (1,1,-1)-(1,1,1) is (1,1,0). */
  expect_co(c, (s[0] + 1.0f) * 0.5f, (s[1] + 1.0f) * 0.5f, 0);
  CCG_subsurf_free(smooth);
  CCG_subsurf_free(creased);
}

TEST(SubsurfCatmullClark, CreasedCornerIsPinned)
{
  struct Row {
    float crease;
    int levels;
    int pinnedUpTo; /* the vertex keeps its position through this level */
  } rows[] = {{2.0f, 2, 2}, {3.0f, 3, 3}, {1.0f, 2, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.crease);
    TestControlMesh cube = test_cube();
    // Creases all three edges at vertex 0. With every edge there sharp the vertex acts as a corner
    // and does not move, for as many levels as the crease value.
    for (uint32_t other : {1u, 3u, 4u}) {
      cube.creases[cube.edge_index(0, other)] = row.crease;
    }
    CCGSubsurf *ss = test_kernel(row.levels);
    ASSERT_EQ(test_sync(ss, cube), 0);
    CCGSubsurfVertex *v = vert(ss, 0);
    for (int lvl = 1; lvl <= row.levels; lvl++) {
      const float *co = ccg_vert_co(ss, v, lvl);
      // Compared exactly, not within a tolerance, because a pinned vertex is expected to keep its
      // position unchanged.
      const bool pinned = co[0] == -1.0f && co[1] == -1.0f && co[2] == -1.0f;
      EXPECT_EQ(pinned, lvl <= row.pinnedUpTo) << "level " << lvl;
    }
    CCG_subsurf_free(ss);
  }
}

TEST(SubsurfCatmullClark, LooseVertexAndEdge)
{
  CCGSubsurf *ss = test_kernel(2);
  ASSERT_EQ(CCG_init_full_sync(ss), 0);
  const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {7, 7, 7};
  CCG_sync_vertex(ss, 0, a, 0, nullptr);
  CCG_sync_vertex(ss, 1, b, 0, nullptr);
  CCG_sync_vertex(ss, 2, c, 0, nullptr);
  CCG_sync_edge(ss, 0, 0, 1, 0, nullptr);
  ASSERT_EQ(CCG_process_sync(ss), 0);
  expect_co((float *)CCG_get_vertex_data(ss, vert(ss, 2)), 7, 7, 7);
  /* Ends: 0.75 co + 0.25 neighbour: 0 -> 1, then with the midpoint 2 -> 1.25 */
  expect_co((float *)CCG_get_edge_data(ss, edge(ss, 0), 0), 1.25f, 0, 0);
  // The midpoint stays at 2 because its neighbours at level 1, 1 and 3, lie evenly on both sides.
  expect_co((float *)CCG_get_edge_data(ss, edge(ss, 0), 2), 2.0f, 0, 0);
  CCG_subsurf_free(ss);
}

/* Memory running out at any request of a kernel's creation, sync, level change and resync is
 * told by the kernel, never written through; once there is memory again a full sync gives the
 * points of a kernel that never ran short, and nothing leaks. */
TEST(SubsurfKernel, RunningOutOfMemoryAnywhereIsToldAndRecovers)
{
  const TestControlMesh cube = test_cube();
  CCGSubsurf *reference = test_kernel(3);
  ASSERT_EQ(test_sync(reference, cube), 0);
  const float *expected = (const float *)CCG_get_face_grid_data(
      reference, CCG_get_face(reference, 2), 1, 2, 3);
  bool ranOutLate = false;
  // Each round allows one request more than the last, so every request in the sequence is in turn
  // the first to fail. The sweep ends with the first budget that covers them all.
  for (int budget = 0; !ranOutLate; budget++) {
    SCOPED_TRACE("requests allowed " + std::to_string(budget));
    // Taken anew in each round, so the reference kernel's blocks are part of the baseline and a
    // leak shows in the round that caused it.
    const size_t blocks = MEM_blocks_in_use();
    RunningOut memory;
    memory.budget = budget;
    CCGSubsurf *ss = test_kernel(2, &running_out, &memory);
    // Creation itself ran short: there is no kernel to recover, but whatever it had taken must
    // have been given back.
    if (!ss) {
      EXPECT_EQ(MEM_blocks_in_use(), blocks);
      continue;
    }
    // When a feed fails, test_sync still processes the sync. That closes it, so the recovery below
    // can start a new one.
    bool told = test_sync(ss, cube) != 0 && CCG_is_out_of_memory(ss);
    if (!told) {
      ASSERT_FALSE(CCG_is_out_of_memory(ss));
      // A level change can run short as well, and its result has to agree with the kernel's own
      // out-of-memory state.
      const int rc = CCG_set_subdivision_levels(ss, 3);
      told = rc != 0;
      EXPECT_EQ(rc != 0, bool(CCG_is_out_of_memory(ss)));
      if (!told) {
        EXPECT_EQ(CCG_get_subdivision_levels(ss), 3);
        told = test_sync(ss, cube) != 0 || CCG_is_out_of_memory(ss);
        EXPECT_EQ(told, bool(CCG_is_out_of_memory(ss)));
        /* Every request of the whole sequence was met: the sweep has passed them all. */
        ranOutLate = !told;
      }
    }
    memory.budget = -1;
    // The failure may have come before or during the change to level 3, so the level is set again
    // to match the reference before the full sync.
    CCG_set_subdivision_levels(ss, 3);
    ASSERT_EQ(test_sync(ss, cube), 0);
    EXPECT_FALSE(CCG_is_out_of_memory(ss));
    EXPECT_EQ(CCG_get_num_final_faces(ss), CCG_get_num_final_faces(reference));
    const float *co = (const float *)CCG_get_face_grid_data(ss, CCG_get_face(ss, 2), 1, 2, 3);
    expect_co(co, expected[0], expected[1], expected[2]);
    CCG_subsurf_free(ss);
    EXPECT_EQ(MEM_blocks_in_use(), blocks);
  }
  CCG_subsurf_free(reference);
}
