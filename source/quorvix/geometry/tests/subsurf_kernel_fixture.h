/* Control meshes for the subdivision kernel tests: vertices, faces and per-edge creases, with
 * the edges taken from the faces in first-use order. */
#pragma once

#include "CCGSubSurf.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct TestPoint {
  float co[3];
  float no[3];
};

struct TestControlMesh {
  std::vector<std::array<float, 3>> verts;
  std::vector<std::vector<uint32_t>> faces;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  std::vector<float> creases;

  void add_face_edges()
  {
    std::map<std::pair<uint32_t, uint32_t>, int> seen;
    for (const auto &f : faces) {
      for (size_t i = 0; i < f.size(); i++) {
        uint32_t a = f[i], b = f[(i + 1) % f.size()];
        auto key = std::make_pair(a < b ? a : b, a < b ? b : a);
        if (seen.count(key) == 0) {
          seen[key] = int(edges.size());
          edges.emplace_back(a, b);
          creases.push_back(0.0f);
        }
      }
    }
  }
  int edge_index(uint32_t a, uint32_t b) const
  {
    for (size_t i = 0; i < edges.size(); i++) {
      if ((edges[i].first == a && edges[i].second == b) ||
          (edges[i].first == b && edges[i].second == a))
      {
        return int(i);
      }
    }
    return -1;
  }
};

inline TestControlMesh test_cube(float s = 1.0f)
{
  TestControlMesh m;
  m.verts = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
             {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
  m.faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  m.add_face_edges();
  return m;
}

inline TestControlMesh test_quad()
{
  TestControlMesh m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.faces = {{0, 1, 2, 3}};
  m.add_face_edges();
  return m;
}

/* n quads in a row: vertices (i, 0) are i, (i, 1) are n + 1 + i; quad i is (i, i+1, i+1 top, i
 * top). */
inline TestControlMesh test_strip(int n)
{
  TestControlMesh m;
  for (int j = 0; j < 2; j++) {
    for (int i = 0; i <= n; i++) {
      m.verts.push_back({float(i), float(j), 0});
    }
  }
  for (int i = 0; i < n; i++) {
    const uint32_t a = uint32_t(i), t = uint32_t(n + 1 + i);
    m.faces.push_back({a, a + 1, t + 1, t});
  }
  m.add_face_edges();
  return m;
}

/* Feeds m in one full sync; returns the first non-zero result. */
inline int test_sync(CCGSubsurf *ss, const TestControlMesh &m)
{
  int rc = CCG_init_full_sync(ss);
  for (size_t i = 0; rc == 0 && i < m.verts.size(); i++) {
    rc = CCG_sync_vertex(ss, uint32_t(i), m.verts[i].data(), 0, nullptr);
  }
  for (size_t i = 0; rc == 0 && i < m.edges.size(); i++) {
    rc = CCG_sync_edge(ss, uint32_t(i), m.edges[i].first, m.edges[i].second, m.creases[i],
                       nullptr);
  }
  for (size_t i = 0; rc == 0 && i < m.faces.size(); i++) {
    rc = CCG_sync_face(ss, uint32_t(i), int(m.faces[i].size()), m.faces[i].data(), nullptr);
  }
  const int prc = CCG_process_sync(ss);
  return rc ? rc : prc;
}

/* A kernel with 24-byte points and normals at byte 12. */
inline CCGSubsurf *test_kernel(int levels, const CCGSubsurfAllocator *allocator = nullptr,
                               void *handle = nullptr, int userSize = 8)
{
  CCGSubsurfMeshSizes sizes = {userSize, userSize, userSize, int(sizeof(TestPoint))};
  CCGSubsurf *ss = CCG_subsurf_new(&sizes, levels, allocator, handle);
  if (ss) {
    CCG_set_calc_vertex_normals(ss, 1, 12);
  }
  return ss;
}
