/* The parametrizer's mesh: quad splitting, pairing and flipping, charts along seams and
 * non-manifold edges, hole filling, and the vertex uvs loaded from the corners. */
#include "UV_parametrizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "param_fixture.h"

namespace
{

// A set, so the result depends neither on the winding nor on which corner first_edge starts from.
std::set<ParamKey> triangle_keys(const PTriangle *f)
{
  const PHalfEdge *e = f->first_edge;
  return {e->origin->key, e->next->origin->key, e->next->next->origin->key};
}

/* Every paired half-edge runs against its twin, and every twin is mutual. */
void expect_consistent(const PChart *chart)
{
  for (const PHalfEdge *e = chart->edge_list; e; e = e->list_next) {
    // A boundary edge has no twin and nothing to compare.
    if (!e->twin) {
      continue;
    }
    EXPECT_EQ(e->twin->twin, e);
    // These compare addresses in the mesh's positions, not coordinates, so two different vertices
    // at the same place would not pass as one.
    EXPECT_EQ(e->origin->position, e->twin->next->origin->position);
    EXPECT_EQ(e->next->origin->position, e->twin->origin->position);
  }
}

}  // namespace

// Diagonal 0-2 is compared with 1-3, whose length is 1.41 in each row. Corner 2 at (3, 3) makes
// 0-2 4.24 long, so 1-3 is used; at (0.4, 0.4) it is 0.57 long, so 0-2 is used. The unit square
// ties and takes 0-2.
TEST(ParamCharts, QuadSplitsAlongTheShorterDiagonalAndAlong02OnATie)
{
  struct Row {
    const char *name;
    float x2, y2; /* corner 2; corners 0, 1, 3 at (0,0), (1,0), (0,1) */
    std::set<ParamKey> expected_a, expected_b;
  } rows[] = {
      {"square: equal diagonals", 1.0f, 1.0f, {0, 1, 2}, {0, 2, 3}},
      {"long 0-2 diagonal", 3.0f, 3.0f, {0, 1, 3}, {1, 2, 3}},
      {"short 0-2 diagonal", 0.4f, 0.4f, {0, 1, 2}, {0, 2, 3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ParamMesh m;
    m.vert(0, 0, 0);
    m.vert(1, 0, 0);
    m.vert(row.x2, row.y2, 0);
    m.vert(0, 1, 0);
    m.face({0, 1, 2, 3});
    PHandle *h = m.handle();
    ASSERT_EQ(param_chart_count(h), 1);
    std::set<std::set<ParamKey>> tris;
    for (const PTriangle *f = h->charts[0]->face_list; f; f = f->list_next) {
      tris.insert(triangle_keys(f));
    }
    // Sets of sets leave the order of the two triangles in the face list open.
    EXPECT_EQ(tris, (std::set<std::set<ParamKey>>{row.expected_a, row.expected_b}));
    param_handle_free(h);
  }
}

// Both quads run from vertex 2 to vertex 3 along their common edge, so they can pair up there only
// after one of them has been turned round.
TEST(ParamCharts, OppositeWindingsMakeOneChartAndTheSecondReachedQuadIsFlipped)
{
  ParamMesh m;
  for (int i = 0; i < 3; i++) {
    m.vert(float(i), 0, 0);
    m.vert(float(i), 1, 0);
  }
  /* Vertices: 0 (0,0) 1 (0,1) 2 (1,0) 3 (1,1) 4 (2,0) 5 (2,1). */
  m.face({0, 2, 3, 1});       /* counter-clockwise */
  m.face({2, 3, 5, 4});       /* clockwise: shares 2-3 in the same direction */
  // The default UV here would be (2, 1), so a 7 found on another vertex shows that the flip mixed
  // up the corners.
  m.faces[1].uv[2] = {7, 7}; /* a marker on vertex 5's corner */
  PHandle *h = m.handle();
  ASSERT_EQ(param_chart_count(h), 1);
  const PChart *chart = h->charts[0];
  EXPECT_EQ(chart->face_count, 4);
  expect_consistent(chart);
  for (const PTriangle *f = chart->face_list; f; f = f->list_next) {
    /* Newest face first: face 1 seeds the chart and face 0's triangles are turned round, so all
     * run clockwise. */
    const PHalfEdge *e = f->first_edge;
    const float *a = e->origin->position, *b = e->next->origin->position,
                *c = e->next->next->origin->position;
    // Twice the signed area in x and y; negative means clockwise.
    const float cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_LT(cross, 0.0f);
    /* Each corner keeps the UV of its own vertex after the flip. */
    for (int k = 0; k < 3; k++, e = e->next) {
      const float *co = e->origin->position;
      const bool is5 = co[0] == 2.0f && co[1] == 1.0f;
      if (is5) {
        EXPECT_EQ(e->corner_uv[0], 7.0f);
      }
      else {
        // Apart from the marker, corner UVs are still the vertex's x and y, so exact equality
        // holds if each one moved with its vertex.
        EXPECT_EQ(e->corner_uv[0], co[0]);
        EXPECT_EQ(e->corner_uv[1], co[1]);
      }
    }
  }
  param_handle_free(h);
}

// Faces 0 and 1 run along edge 0-1 in opposite directions and would pair if they were alone. The
// third triangle makes the edge non-manifold, so none of the three pairs there and each ends up as
// its own chart.
TEST(ParamCharts, ThreeTrianglesOnOneEdgeLeaveItABoundary)
{
  ParamMesh m;
  m.vert(0, 0, 0);
  m.vert(1, 0, 0);
  m.vert(0.5f, 1, 0);
  m.vert(0.5f, -1, 0);
  m.vert(0.5f, 0, 1);
  m.face({0, 1, 2});
  m.face({1, 0, 3});
  m.face({0, 1, 4});
  PHandle *h = m.handle();
  EXPECT_EQ(param_chart_count(h), 3);
  for (int i = 0; i < param_chart_count(h); i++) {
    for (const PHalfEdge *e = h->charts[i]->edge_list; e; e = e->list_next) {
      EXPECT_EQ(e->twin, nullptr);
    }
  }
  param_handle_free(h);
}

namespace
{

ParamMesh cube()
{
  ParamMesh m;
  for (int i = 0; i < 8; i++) {
    // The bits of the index are the coordinates: vertex 5, binary 101, lies at (1, 0, 1).
    m.vert(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
  }
  // Each quad is wound counter-clockwise seen from outside, so neighbours run against each other
  // along their common edge and need no flipping.
  const std::vector<std::vector<int>> quads = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                               {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto &q : quads) {
    ParamMesh::Face &f = m.face(q);
    // The UV depends on the position alone, so the three faces meeting at a vertex agree on it.
    // Vertex 5 gets (1.25, 0.5) in each of them, and no edge counts as a UV cut.
    for (size_t k = 0; k < q.size(); k++) {
      /* One UV per vertex: continuous. */
      f.uv[k] = {m.co[q[k]][0] + 0.25f * m.co[q[k]][2], m.co[q[k]][1] + 0.5f * m.co[q[k]][2]};
    }
  }
  return m;
}

}  // namespace

// A closed surface has no boundary to unfold from, so the explicit build drops it. The implicit
// build takes its charts from the stored UVs and keeps it, boundary or not.
TEST(ParamCharts, ClosedCubeHasNoChartUnlessItsStoredUVsDefineOne)
{
  ParamMesh m = cube();
  PHandle *h = m.handle(false, false);
  EXPECT_EQ(param_chart_count(h), 0);
  param_handle_free(h);

  h = m.handle(false, true);
  ASSERT_EQ(param_chart_count(h), 1);
  // Starts at -1 so that a call which left the count untouched could not pass for zero boundaries.
  int nboundaries = -1;
  p_chart_boundaries(h->charts[0], &nboundaries, nullptr);
  EXPECT_EQ(nboundaries, 0);
  param_handle_free(h);

  /* A jump in the stored UVs cuts the implicit build open along that edge. */
  m.faces[0].uv[0] = {5, 5};
  h = m.handle(false, true);
  ASSERT_EQ(param_chart_count(h), 1);
  p_chart_boundaries(h->charts[0], &nboundaries, nullptr);
  // Corner 0 of face 0 is vertex 0, so that face's edges 0-2 and 1-0 both stop matching their
  // neighbours. The two cuts meet at vertex 0 and open into a single loop.
  EXPECT_EQ(nboundaries, 1);
  param_handle_free(h);
}

namespace
{

/* An open frustum: bottom ring radius 1 at z 0, top ring radius 0.5 at z 1. */
ParamMesh tube(int segments)
{
  ParamMesh m;
  for (int r = 0; r < 2; r++) {
    const float radius = r == 0 ? 1.0f : 0.5f;
    for (int i = 0; i < segments; i++) {
      const float t = float(2.0 * M_PI) * float(i) / float(segments);
      m.vert(radius * std::cos(t), radius * std::sin(t), float(r));
    }
  }
  for (int i = 0; i < segments; i++) {
    // The last segment wraps to the first vertex, which closes the ring: with 8 segments, i = 7
    // gives j = 0.
    const int j = (i + 1) % segments;
    m.face({i, j, segments + j, segments + i});
  }
  return m;
}

}  // namespace

// The bottom ring has twice the radius of the top one and so twice the length. It stays open as
// the outer boundary, while the top ring is filled.
TEST(ParamCharts, OpenTubeHasTwoBoundariesAndFillingClosesTheShorter)
{
  ParamMesh m = tube(8);
  PHandle *h = m.handle(false);
  ASSERT_EQ(param_chart_count(h), 1);
  int nboundaries = 0;
  PHalfEdge *outer = nullptr;
  p_chart_boundaries(h->charts[0], &nboundaries, &outer);
  EXPECT_EQ(nboundaries, 2);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->origin->position[2], 0.0f); /* the longer loop is the outer one */
  param_handle_free(h);

  h = m.handle(true);
  ASSERT_EQ(param_chart_count(h), 1);
  PChart *chart = h->charts[0];
  // A hole with 8 edges takes 8 - 2 = 6 triangles, added to the 16 that the 8 quads split into.
  EXPECT_EQ(p_count_fillers(chart), 6);
  EXPECT_EQ(chart->face_count, 16 + 6);
  for (const PTriangle *f = chart->face_list; f; f = f->list_next) {
    if (f->flag & PFACE_FILLED) {
      const PHalfEdge *e = f->first_edge;
      for (int k = 0; k < 3; k++, e = e->next) {
        // Fillers span existing vertices of the top ring; no centre vertex is added.
        EXPECT_EQ(e->origin->position[2], 1.0f);
        // A filler belongs to no face of the caller, so it has no UV storage to load from or write
        // to.
        EXPECT_EQ(e->corner_uv, nullptr);
        // The hole is closed completely: each filler edge meets either the ring or another filler.
        EXPECT_NE(e->twin, nullptr);
      }
    }
  }
  expect_consistent(chart);
  p_chart_boundaries(chart, &nboundaries, nullptr);
  EXPECT_EQ(nboundaries, 1);
  param_handle_free(h);
}

// The seam joins two interior vertices, so its two sides form a loop of just two edges, too few
// for a triangle. Filling must close it by pairing the sides again, which keeps the count at 9 * 2
// = 18 triangles.
TEST(ParamCharts, SeamSlitIsClosedByPairingNotFilling)
{
  ParamMesh m;
  m.grid(3);
  const int a = ParamMesh::grid_index(1, 1, 3), b = ParamMesh::grid_index(2, 1, 3);
  m.seams.push_back({a, b});
  PHandle *h = m.handle(false);
  ASSERT_EQ(param_chart_count(h), 1);
  int nboundaries = 0;
  p_chart_boundaries(h->charts[0], &nboundaries, nullptr);
  // The grid's rim and the slit.
  EXPECT_EQ(nboundaries, 2);
  param_handle_free(h);

  h = m.handle(true);
  ASSERT_EQ(param_chart_count(h), 1);
  EXPECT_EQ(p_count_fillers(h->charts[0]), 0);
  EXPECT_EQ(h->charts[0]->face_count, 18);
  p_chart_boundaries(h->charts[0], &nboundaries, nullptr);
  EXPECT_EQ(nboundaries, 1);
  param_handle_free(h);
}

// The seam runs from rim to rim through the middle vertex. Each half keeps 2 rows of 3 vertices,
// so the middle row exists once in each chart: 12 chart vertices from 9 in the mesh.
TEST(ParamCharts, SeamsThroughAVertexSplitIt)
{
  ParamMesh m;
  m.grid(2);
  /* A seam across the whole middle row cuts the grid in two. */
  for (int i = 0; i < 2; i++) {
    m.seams.push_back({ParamMesh::grid_index(i, 1, 2), ParamMesh::grid_index(i + 1, 1, 2)});
  }
  PHandle *h = m.handle();
  ASSERT_EQ(param_chart_count(h), 2);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(h->charts[i]->vert_count, 6);
  }
  param_handle_free(h);
}

// Vertex 1 has the UV (0.7, 0.2) in face 0, where it is pinned, and (0.1, 0.9) in face 1. The
// vertex must take the pinned corner's value, not the mean (0.4, 0.55).
TEST(ParamCharts, CornerPinnedInOneFaceOnlyPinsTheVertexWithThatUV)
{
  ParamMesh m;
  m.vert(0, 0, 0);
  m.vert(1, 0, 0);
  m.vert(0, 1, 0);
  m.vert(1, 1, 0);
  m.face({0, 1, 2}).uv[1] = {0.7f, 0.2f};
  m.faces[0].pin[1] = 1;
  m.face({1, 3, 2}).uv[0] = {0.1f, 0.9f};
  m.faces[1].select[0] = 0;
  PHandle *h = m.handle();
  ASSERT_EQ(param_chart_count(h), 1);
  const PVertex *v1 = nullptr;
  for (const PVertex *v = h->charts[0]->vert_list; v; v = v->list_next) {
    // Position pointers lead straight into the mesh's storage, so the address identifies the
    // vertex.
    if (v->position == m.co[1].data()) {
      v1 = v;
    }
    else {
      EXPECT_FALSE(v->flag & PVERT_PIN);
    }
  }
  ASSERT_NE(v1, nullptr);
  EXPECT_TRUE(v1->flag & PVERT_PIN);
  EXPECT_TRUE(v1->flag & PVERT_SELECT); /* one selected corner is enough */
  EXPECT_FLOAT_EQ(v1->uv[0], 0.7f);
  EXPECT_FLOAT_EQ(v1->uv[1], 0.2f);
  param_handle_free(h);
}

TEST(ParamCharts, ManyFacesGrowTheHashTables)
{
  /* Enough faces to grow the hash tables through several sizes. */
  ParamMesh m;
  m.grid(40);
  PHandle *h = m.handle();
  ASSERT_EQ(param_chart_count(h), 1);
  // 1600 quads over 41 * 41 = 1681 vertices. An edge lost while a table grows would show up as a
  // wrong twin, a second chart or an extra boundary below.
  EXPECT_EQ(h->charts[0]->face_count, 2 * 40 * 40);
  expect_consistent(h->charts[0]);
  int nboundaries = 0;
  p_chart_boundaries(h->charts[0], &nboundaries, nullptr);
  EXPECT_EQ(nboundaries, 1);
  param_handle_free(h);
}

// Saved corners must survive the aspect correction: with an aspect of 2 the restored u has to be
// 0.5 again, neither doubled nor halved.
TEST(ParamCharts, WriteAndRestoreGoThroughTheCallersStorage)
{
  ParamMesh m;
  m.grid(1);
  m.faces[0].uv = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
  PHandle *h = m.handle();
  param_handle_set_aspect(h, 2.0f, 1.0f);
  param_conformal_begin(h, false, false); /* saves the corners */
  param_conformal_end(h);
  // Collapses the handle's vertices to the origin, so the write below visibly replaces the 0.5 in
  // the mesh.
  param_scale_uvs(h, 0.0f, 0.0f);
  param_write_uvs(h);
  for (const auto &uv : m.faces[0].uv) {
    EXPECT_EQ(uv[0], 0.0f);
  }
  param_restore_uvs(h);
  for (const auto &uv : m.faces[0].uv) {
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.5f);
  }
  param_handle_free(h);
}
