/* Face-grid updates: copying grids out and in, stitching across faces, partial face lists and
 * recomputing levels. */
#include "CCGSubSurf.h"
#include "ccg_intern.h"
#include "subsurf_kernel_fixture.h"

#include "MEM_guardedalloc.h"
#include "qv_test_address_space_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

/* Snapshot of every finest grid position. */
std::vector<float> grid_positions(CCGSubsurf *ss)
{
  std::vector<float> out;
  const int G = CCG_get_grid_size(ss);
  // Handles are taken to run from 0 to the face count - 1. Walking them in that order gives two
  // snapshots of one mesh the same layout, so they can be compared index by index.
  for (uint32_t h = 0; h < uint32_t(CCG_get_num_faces(ss)); h++) {
    CCGSubsurfFace *f = CCG_get_face(ss, h);
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int y = 0; y < G; y++) {
        for (int x = 0; x < G; x++) {
          const float *co = (float *)CCG_get_face_grid_data(ss, f, S, x, y);
          // Only the three position floats are taken; the normal starts at offset 3 of the point
          // and is left out, so callers that care about normals check them separately.
          out.insert(out.end(), co, co + 3);
        }
      }
    }
  }
  return out;
}

/* Every point of every element, positions and normals, and the elements' flags. */
std::vector<float> all_points(CCGSubsurf *ss)
{
  std::vector<float> out;
  auto put = [&](const void *p) {
    // Copies a whole TestPoint as floats, so the point size the kernel was made with has to be
    // that of the struct; with a smaller one the reads would run into the next point.
    out.insert(out.end(), (const float *)p, (const float *)p + sizeof(TestPoint) / sizeof(float));
  };
  const int G = CCG_get_grid_size(ss), E = CCG_get_edge_size(ss);
  for (uint32_t h = 0; h < uint32_t(CCG_get_num_faces(ss)); h++) {
    CCGSubsurfFace *f = CCG_get_face(ss, h);
    // Flags join the float list so that one comparison covers them too. A float holds integers up
    // to 2^24 exactly, so a changed flag below that gives a different float.
    out.push_back(f->flags);
    put(CCG_get_face_center_data(f));
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int x = 0; x < G; x++) {
        put(CCG_get_face_grid_edge_data(ss, f, S, x));
        for (int y = 0; y < G; y++) {
          put(CCG_get_face_grid_data(ss, f, S, x, y));
        }
      }
    }
  }
  for (uint32_t h = 0; h < uint32_t(CCG_get_num_edges(ss)); h++) {
    // Looks the edge up in the kernel's own hash map, which needs ccg_intern.h. As with the faces,
    // handles are taken to run from 0 without gaps; the vertices below rely on the same.
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)ccg_hash_lookup(ss->eMap, h);
    out.push_back(e->flags);
    for (int x = 0; x < E; x++) {
      put(CCG_get_edge_data(ss, e, x));
    }
  }
  for (uint32_t h = 0; h < uint32_t(CCG_get_num_vertices(ss)); h++) {
    CCGSubsurfVertex *v = (CCGSubsurfVertex *)ccg_hash_lookup(ss->vMap, h);
    out.push_back(v->flags);
    put(CCG_get_vertex_data(ss, v));
  }
  return out;
}

// Compares index by index, so the sizes must agree first: the loop reads b up to a's length.
// ASSERT_EQ leaves only this helper, and the calling test goes on. With eps 0 the floats must be
// equal, and a NaN on either side fails.
void expect_near_all(const std::vector<float> &a, const std::vector<float> &b, float eps)
{
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NEAR(a[i], b[i], eps) << "float " << i;
  }
}

}  // namespace

// Takes the face grids into the vertices and edges and writes them back out. After a sync the two
// sides already agree, so the round trip may not change a single float, hence the tolerance of 0.
TEST(SubsurfUpdate, FromThenToFacesKeepsConsistentGrids)
{
  // Level 0 stands for the finest level, the one the stitch tests below write to and read back; 1
  // is the coarsest. Each level gets a fresh kernel, so a change made by the first run cannot
  // reach the second.
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    CCGSubsurf *ss = test_kernel(3);
    ASSERT_EQ(test_sync(ss, test_cube()), 0);
    const std::vector<float> before = grid_positions(ss);
    EXPECT_EQ(CCG_update_from_faces(ss, level, nullptr, 0), 0);
    EXPECT_EQ(CCG_update_to_faces(ss, level, nullptr, 0), 0);
    expect_near_all(grid_positions(ss), before, 0.0f);
    CCG_subsurf_free(ss);
  }
}

// Stitching has to put the mean of the faces into the shared edge and also write it back into both
// faces' grids, so the test reads both places. Here the mean is (1 + 3) / 2 = 2.
TEST(SubsurfUpdate, StitchAveragesGridsSharingAnEdge)
{
  CCGSubsurf *ss = test_kernel(2);
  const TestControlMesh strip = test_strip(2);
  ASSERT_EQ(test_sync(ss, strip), 0);
  const int G = CCG_get_grid_size(ss);
  CCGSubsurfFace *f0 = CCG_get_face(ss, 0), *f1 = CCG_get_face(ss, 1);
  /* Edge 1-4 is side 1 of quad 0 (corner 1 to 2) and side 3 of quad 1 (corner 3 to 0). Raise
   * every grid of quad 0 by 1 and of quad 1 by 3: the shared points must end at 2. */
  for (CCGSubsurfFace *f : {f0, f1}) {
    const float dz = f == f0 ? 1.0f : 3.0f;
    for (int S = 0; S < 4; S++) {
      for (int y = 0; y < G; y++) {
        for (int x = 0; x < G; x++) {
          ((float *)CCG_get_face_grid_data(ss, f, S, x, y))[2] = dz;
        }
      }
    }
  }
  // A null list with count 0 means all faces, so both quads take part in the mean. The
  // partial-list test below shows what changes when one of them is left out.
  EXPECT_EQ(CCG_stitch_faces(ss, 0, nullptr, 0), 0);
  const int e = strip.edge_index(1, 4);
  CCGSubsurfEdge *edge = CCG_get_face_edge(ss, f0, 1);
  // The mesh's edge index serves as the kernel's edge handle. Checking it here proves that side 1
  // of quad 0 really is edge 1-4 before its points are read.
  ASSERT_EQ(CCG_get_edge_handle(ss, edge), uint32_t(e));
  for (int x = 0; x < CCG_get_edge_size(ss); x++) {
    EXPECT_FLOAT_EQ(((float *)CCG_get_edge_data(ss, edge, x))[2], 2.0f);
  }
  // Grid S has the face's centre at (0, 0) and corner S at (G - 1, G - 1), so its column G - 1 is
  // the half of side S next to corner S. Quad 0 gives the half at its corner 1, quad 1 the half at
  // its corner 3, which is the other end of the edge.
  for (int y = 0; y < G; y++) {
    EXPECT_FLOAT_EQ(((float *)CCG_get_face_grid_data(ss, f0, 1, G - 1, y))[2], 2.0f);
    EXPECT_FLOAT_EQ(((float *)CCG_get_face_grid_data(ss, f1, 3, G - 1, y))[2], 2.0f);
  }
  /* Unshared corners and the centres keep their own face's value. */
  EXPECT_FLOAT_EQ(((float *)CCG_get_vertex_data(ss, CCG_get_face_vertex(ss, f0, 0)))[2], 1.0f);
  EXPECT_FLOAT_EQ(((float *)CCG_get_face_center_data(f1))[2], 3.0f);
  CCG_subsurf_free(ss);
}

// Every grid of the quad gets its own number as height, so the grids disagree wherever they meet
// inside the face. The centre belongs to all four: (0 + 1 + 2 + 3) / 4 = 1.5. An interior edge
// belongs to two neighbouring grids: (0 + 1) / 2 = 0.5.
TEST(SubsurfUpdate, StitchTakesMeansAtCentresAndInteriorEdges)
{
  CCGSubsurf *ss = test_kernel(2);
  ASSERT_EQ(test_sync(ss, test_quad()), 0);
  CCGSubsurfFace *f = CCG_get_face(ss, 0);
  const int G = CCG_get_grid_size(ss);
  for (int S = 0; S < 4; S++) {
    for (int y = 0; y < G; y++) {
      for (int x = 0; x < G; x++) {
        ((float *)CCG_get_face_grid_data(ss, f, S, x, y))[2] = float(S);
      }
    }
  }
  EXPECT_EQ(CCG_stitch_faces(ss, 0, &f, 1), 0);
  EXPECT_FLOAT_EQ(((float *)CCG_get_face_center_data(f))[2], 1.5f);
  /* Interior edge 0 is row 0 of grid 0 (value 0) and column 0 of grid 1 (value 1). */
  EXPECT_FLOAT_EQ(((float *)CCG_get_face_grid_edge_data(ss, f, 0, 1))[2], 0.5f);
  // The mean must also reach the grid's own copy of the interior edge, or grid 1 would still hold
  // 1 there and the surface would show a step.
  EXPECT_FLOAT_EQ(((float *)CCG_get_face_grid_data(ss, f, 1, 0, 1))[2], 0.5f);
  CCG_subsurf_free(ss);
}

// A vertex that also lies on a face outside the list must not move, since that face's grids are
// not rewritten and would no longer meet it. Corner 0 lies on quad 0 alone and takes the new
// height 5; corner 1 is shared and keeps its old one.
TEST(SubsurfUpdate, PartialListKeepsVerticesOfUnlistedFaces)
{
  CCGSubsurf *ss = test_kernel(2);
  ASSERT_EQ(test_sync(ss, test_strip(2)), 0);
  const int G = CCG_get_grid_size(ss);
  CCGSubsurfFace *f0 = CCG_get_face(ss, 0);
  CCGSubsurfVertex *shared = CCG_get_face_vertex(ss, f0, 1); /* also on quad 1 */
  CCGSubsurfVertex *own = CCG_get_face_vertex(ss, f0, 0);
  // Copied out as a value, because the pointer leads into the kernel's storage, which the stitch
  // may rewrite.
  const float sharedZ = ((float *)CCG_get_vertex_data(ss, shared))[2];
  for (int S = 0; S < 4; S++) {
    ((float *)CCG_get_face_grid_data(ss, f0, S, G - 1, G - 1))[2] = 5.0f;
  }
  EXPECT_EQ(CCG_stitch_faces(ss, 0, &f0, 1), 0);
  EXPECT_FLOAT_EQ(((float *)CCG_get_vertex_data(ss, own))[2], 5.0f);
  EXPECT_FLOAT_EQ(((float *)CCG_get_vertex_data(ss, shared))[2], sharedZ);
  // The listed face gives way here: its corner was set to 5 and has to come back as the vertex's
  // height, so the two quads still join.
  EXPECT_FLOAT_EQ(((float *)CCG_get_face_grid_data(ss, f0, 1, G - 1, G - 1))[2], sharedZ);
  CCG_subsurf_free(ss);
}

// Edge 4-5 and its two vertices belong to no face. A mean over zero faces would be 0 / 0, which is
// NaN, and the finite check below would catch it.
TEST(SubsurfUpdate, StitchLeavesLooseElementsFinite)
{
  CCGSubsurf *ss = test_kernel(2);
  TestControlMesh m = test_quad();
  m.verts.push_back({5, 5, 5});
  m.verts.push_back({6, 5, 5});
  m.edges.push_back({4, 5});
  // The creases run parallel to the edges, so each edge added by hand needs an entry of its own.
  m.creases.push_back(0.0f);
  ASSERT_EQ(test_sync(ss, m), 0);
  EXPECT_EQ(CCG_stitch_faces(ss, 0, nullptr, 0), 0);
  CCGSubsurfIterator *it = CCG_get_edge_iterator(ss);
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    for (int x = 0; x < CCG_get_edge_size(ss); x++) {
      EXPECT_TRUE(std::isfinite(((float *)CCG_get_edge_data(ss, e, x))[0]));
    }
  }
  CCG_iterator_free(it);
  EXPECT_EQ(CCG_update_normals(ss, nullptr, 0), 0);
  CCG_subsurf_free(ss);
}

TEST(SubsurfUpdate, LevelsAndNormalsRecomputeTheSameSurface)
{
  CCGSubsurf *ss = test_kernel(3);
  ASSERT_EQ(test_sync(ss, test_cube()), 0);
  const std::vector<float> before = grid_positions(ss);
  const float *no = (float *)CCG_get_face_grid_data(ss, CCG_get_face(ss, 2), 1, 2, 3) + 3;
  // The normal is copied because the pointer stays on live storage that the steps below overwrite.
  const float noBefore[3] = {no[0], no[1], no[2]};
  /* Faces keep one storage for all levels, so their level-1 points now hold finer values. Write
   * level 1 back from a one-level kernel, then rebuild the levels above it. */
  CCGSubsurf *coarse = test_kernel(1);
  ASSERT_EQ(test_sync(coarse, test_cube()), 0);
  // The cube has 6 faces of 4 corners, and a level-1 grid is 2 by 2 points. Level 1 is the finest
  // level of the coarse kernel, so the plain getter reads it there, while the three-level kernel
  // needs the level named.
  for (uint32_t h = 0; h < 6; h++) {
    CCGSubsurfFace *f = CCG_get_face(ss, h), *cf = CCG_get_face(coarse, h);
    for (int S = 0; S < 4; S++) {
      for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
          ccg_copy(ccg_face_grid_co(ss, f, 1, S, x, y),
                   (float *)CCG_get_face_grid_data(coarse, cf, S, x, y));
        }
      }
    }
  }
  CCG_subsurf_free(coarse);
  // The order matters: the restored level-1 grids go into the vertices and edges first, and the
  // rebuild of levels 2 and 3 starts from there.
  EXPECT_EQ(CCG_update_from_faces(ss, 1, nullptr, 0), 0);
  EXPECT_EQ(CCG_update_levels(ss, 1, nullptr, 0), 0);
  expect_near_all(grid_positions(ss), before, 1e-6f);
  float *mut = (float *)CCG_get_face_grid_data(ss, CCG_get_face(ss, 2), 1, 2, 3) + 3;
  // With the stored normal wiped, the comparison below can only pass if the update works it out
  // again.
  mut[0] = mut[1] = mut[2] = 0.0f;
  EXPECT_EQ(CCG_update_normals(ss, nullptr, 0), 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(mut[i], noBefore[i], 1e-6f);
  }
  CCG_subsurf_free(ss);
}

/* An update whose lists cannot be allocated says so and changes no point and no flag: each would
 * change the grids here, one of whose points on a shared edge has moved. In a child whose address
 * space is limited, with the heap's free blocks taken. */
TEST(SubsurfUpdate, ShortOfMemoryTheGridsAreKept)
{
  // The lambda counts failures and prints to stderr instead of using test macros, because it runs
  // in the child; the count it returns is 0 when all cases pass.
  qv_test::run_with_limited_address_space("subsurf_update", [](const std::string &) {
    struct Case {
      const char *name;
      // Captureless lambdas convert to this plain function pointer. Each case takes the face, used
      // or not, so that one signature fits them all.
      int (*update)(CCGSubsurf *ss, CCGSubsurfFace *f);
    };
    const Case cases[] = {
        {"from faces", [](CCGSubsurf *ss, CCGSubsurfFace *) {
           return CCG_update_from_faces(ss, 0, nullptr, 0);
         }},
        {"to faces", [](CCGSubsurf *ss, CCGSubsurfFace *) {
           return CCG_update_to_faces(ss, 0, nullptr, 0);
         }},
        {"stitch", [](CCGSubsurf *ss, CCGSubsurfFace *) {
           return CCG_stitch_faces(ss, 0, nullptr, 0);
         }},
        {"stitch one face", [](CCGSubsurf *ss, CCGSubsurfFace *f) {
           return CCG_stitch_faces(ss, 0, &f, 1);
         }},
        {"normals", [](CCGSubsurf *ss, CCGSubsurfFace *) {
           return CCG_update_normals(ss, nullptr, 0);
         }},
        {"normals of one face", [](CCGSubsurf *ss, CCGSubsurfFace *f) {
           return CCG_update_normals(ss, &f, 1);
         }},
        {"levels", [](CCGSubsurf *ss, CCGSubsurfFace *) {
           return CCG_update_levels(ss, 1, nullptr, 0);
         }},
    };
    /* Lists larger than the blocks of the heap left free. */
    const TestControlMesh strip = test_strip(12000);
    CCGSubsurf *ss = test_kernel(2);
    int failures = test_sync(ss, strip) != 0;
    CCGSubsurfFace *f = CCG_get_face(ss, 0);
    ((float *)CCG_get_face_grid_data(ss, f, 0, CCG_get_grid_size(ss) - 1, 1))[2] = 1.0f;
    for (const Case &c : cases) {
      // Taken anew for each case, so a case that does change something is reported once and does
      // not make the later ones fail.
      const std::vector<float> before = all_points(ss);
      // A list that a failing update forgot to free would show up as a higher count afterwards.
      const size_t blocks = MEM_blocks_in_use();
      const auto run = qv_test::run_with_heap_taken(64 * 1024, [&] { return c.update(ss, f); });
      // Without a run there is no result to judge, so the child ends with at least one failure
      // instead of passing over the case.
      if (!run) {
        return failures + 1;
      }
      const int rc = run->result;
      /* Bit for bit: points the kernel never wrote may hold NaN, which no float equals. */
      const std::vector<float> after = all_points(ss);
      // The sizes are compared first, since memcmp reads as many floats from before as after
      // holds.
      const bool kept = after.size() == before.size() &&
                        memcmp(after.data(), before.data(), after.size() * sizeof(float)) == 0;
      if (rc == 0 || !kept || MEM_blocks_in_use() != blocks) {
        fprintf(stderr, "%s: result %d, points %s, %zu blocks more\n", c.name, rc,
                kept ? "kept" : "changed", MEM_blocks_in_use() - blocks);
        failures++;
      }
    }
    CCG_subsurf_free(ss);
    return failures;
  });
}
