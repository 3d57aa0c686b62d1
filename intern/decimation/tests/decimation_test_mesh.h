/* Small triangle meshes in the caller's arrays, and a check that the library's mesh and the
 * arrays agree. */
#pragma once

#include "LOD_Decimator.h"
#include "LOD_decimation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

/* Owns the arrays that info points into. The vectors must not be resized after construction, or
   the raw pointers in info would dangle. */
struct TestMesh {
  std::vector<float> positions, normals;
  std::vector<int> triangles;
  /* Zeroed so that handle starts out null, the state in which a load is accepted. */
  LOD_DecimationInfo info = {};

  TestMesh(std::vector<std::array<float, 3>> cos, std::vector<std::array<int, 3>> tris)
  {
    for (const auto &c : cos) {
      positions.insert(positions.end(), c.begin(), c.end());
      /* Each vertex starts with the same normal whatever the shape, so these values say nothing
         about the surface. */
      normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
    }
    for (const auto &t : tris) {
      triangles.insert(triangles.end(), t.begin(), t.end());
    }
    /* Taken only after the last insert, because a growing vector moves its storage. */
    info.positions = positions.data();
    info.normals = normals.data();
    info.triangles = triangles.data();
    info.vertex_total = int(cos.size());
    info.triangle_total = int(tris.size());
  }
  /* A copy would hold pointers into the source's vectors and free the same handle a second time. */
  TestMesh(const TestMesh &) = delete;
  /* Also runs for meshes that were never loaded or were freed by the test; with a null handle the
     call just returns 0. */
  ~TestMesh() { LOD_data_free(&info); }

  /* Needs a successful LOD_mesh_load first, since the handle is dereferenced unchecked. */
  LOD_Decimator &decimator() { return *static_cast<LOD_Decimator *>(info.handle); }
  LOD_Mesh &mesh() { return decimator().mesh(); }
};

/* A flat grid of n x n vertices in the z = 0 plane, two triangles per cell. */
inline TestMesh *make_grid(int n, float spacing = 1.0f)
{
  /* Vertex (x, y) gets index y * n + x. With n = 5 there are 25 vertices and 32 triangles. The
     caller owns the returned mesh. */
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 3>> tris;
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      cos.push_back({float(x) * spacing, float(y) * spacing, 0.0f});
    }
  }
  for (int y = 0; y + 1 < n; y++) {
    for (int x = 0; x + 1 < n; x++) {
      const int v = y * n + x;
      /* Both triangles share the diagonal from v to v + n + 1 and run counter-clockwise seen from
         +z. The first cell for n = 5 gives (0, 1, 6) and (0, 6, 5). */
      tris.push_back({v, v + 1, v + n + 1});
      tris.push_back({v, v + n + 1, v + n});
    }
  }
  return new TestMesh(cos, tris);
}

/* A UV sphere: closed, rings x segments quads split in two, poles as fans. */
inline TestMesh *make_sphere(int rings, int segments)
{
  /* There are rings - 1 circles of vertices between the poles, so 8 rings of 12 segments give 86
     vertices and 168 triangles. */
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 3>> tris;
  cos.push_back({0.0f, 0.0f, 1.0f});
  for (int r = 1; r < rings; r++) {
    const double theta = M_PI * r / rings;
    for (int s = 0; s < segments; s++) {
      const double phi = 2.0 * M_PI * s / segments;
      cos.push_back({float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                     float(std::cos(theta))});
    }
  }
  cos.push_back({0.0f, 0.0f, -1.0f});
  const int south = int(cos.size()) - 1;
  /* Rings count from 1 because index 0 is the north pole. The modulo closes each ring: with 12
     segments, (1, 12) is vertex 1 again. */
  auto ring_vertex = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
  for (int s = 0; s < segments; s++) {
    tris.push_back({0, ring_vertex(1, s), ring_vertex(1, s + 1)});
    /* The order of s and s + 1 is swapped against the north fan, so that both caps face outward. */
    tris.push_back({south, ring_vertex(rings - 1, s + 1), ring_vertex(rings - 1, s)});
  }
  for (int r = 1; r + 1 < rings; r++) {
    for (int s = 0; s < segments; s++) {
      const int a = ring_vertex(r, s), b = ring_vertex(r, s + 1);
      const int c = ring_vertex(r + 1, s + 1), d = ring_vertex(r + 1, s);
      tris.push_back({a, d, c});
      tris.push_back({a, c, b});
    }
  }
  return new TestMesh(cos, tris);
}

/* The invariants of the library's mesh, and the caller's arrays matching it. */
inline void expect_consistent(TestMesh &m)
{
  LOD_Mesh &mesh = m.mesh();
  const auto &verts = mesh.vertices();
  const auto &edges = mesh.edges();
  const auto &faces = mesh.faces();
  /* The counts come first and end the check on a mismatch, because the loops below index the
     caller's arrays by mesh indices. */
  ASSERT_EQ(size_t(m.info.vertex_total), verts.size());
  ASSERT_EQ(size_t(m.info.triangle_total), faces.size());
  for (size_t v = 0; v < verts.size(); v++) {
    /* Vertices and edges are checked in both directions: a listed edge must name the vertex, and
       further down an edge must be listed at both its ends. */
    for (LOD_Index e : verts[v].edges) {
      ASSERT_LT(LOD_index(e), edges.size());
      EXPECT_TRUE(edges[LOD_index(e)].has_vertex(LOD_Index(v))) << "vertex " << v;
    }
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(m.info.positions[3 * v + size_t(k)], float(verts[v].pos[k]));
    }
  }
  for (size_t e = 0; e < edges.size(); e++) {
    const LOD_MeshEdge &edge = edges[e];
    EXPECT_NE(edge.v0(), edge.v1());
    EXPECT_FALSE(edge.degenerate()) << "edge " << e;
    for (LOD_Index end : {edge.v0(), edge.v1()}) {
      ASSERT_LT(end, verts.size());
      int listed = 0;
      for (LOD_Index le : verts[end].edges) {
        listed += LOD_index(le) == e;
      }
      /* Exactly once matters: an unlisted edge can be missed by find_edge, and a double entry
         would outlive remove_edge, which drops a single one. */
      EXPECT_EQ(listed, 1) << "edge " << e;
    }
  }
  for (size_t f = 0; f < faces.size(); f++) {
    const auto c = faces[f].vertices();
    EXPECT_FALSE(faces[f].degenerate()) << "face " << f;
    for (int k = 0; k < 3; k++) {
      ASSERT_LT(c[size_t(k)], verts.size());
      EXPECT_EQ(m.info.triangles[3 * f + size_t(k)], int(c[size_t(k)]));
    }
    /* face_edges throws when a side has no edge, so a gap in the connectivity fails the test here
       as well. */
    for (LOD_Index e : mesh.face_edges(LOD_Index(f))) {
      EXPECT_TRUE(LOD_index(edges[e].face0) == f || LOD_index(edges[e].face1) == f);
    }
  }
}
