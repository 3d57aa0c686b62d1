/* Small legacy editing structures built through the Euler operators, and what the tests read
 * back from them. */
#pragma once

#include "QME_qmesh.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

struct QMeshBuild {
  QMesh *bm = nullptr;
  std::vector<QME_Vert *> verts;
  std::vector<QME_EdgeRec *> edges;
  std::vector<QME_PolyRec *> faces;
};

/* The edge joining a and b, made when missing. */
inline QME_EdgeRec *qmesh_edge_between(QMeshBuild &b, QME_Vert *v1, QME_Vert *v2)
{
  for (QME_EdgeRec *e : b.edges) {
    if (QME_verts_in_edge(v1, v2, e)) {
      return e;
    }
  }
  QME_EdgeRec *e = QME_make_edge(b.bm, v1, v2);
  b.edges.push_back(e);
  return e;
}

/* Vertices at cos and one face per list of vertex indices, inside an edit session. */
inline QMeshBuild qmesh_build(const std::vector<std::array<float, 3>> &cos,
                              const std::vector<std::vector<int>> &faces)
{
  QMeshBuild b;
  b.bm = QME_mesh_create(16, 16, 64, 16);
  QME_edit_begin(b.bm);
  for (const auto &co : cos) {
    b.verts.push_back(QME_make_vert(b.bm, co.data()));
  }
  for (const auto &face : faces) {
    std::vector<QME_EdgeRec *> sides;
    for (size_t i = 0; i < face.size(); i++) {
      sides.push_back(qmesh_edge_between(b, b.verts[size_t(face[i])],
                                         b.verts[size_t(face[(i + 1) % face.size()])]));
    }
    b.faces.push_back(QME_make_face(b.bm, b.verts[size_t(face[0])], b.verts[size_t(face[1])],
                                    sides.data(), int(sides.size())));
  }
  return b;
}

/* A grid of w x h quads in the z = 0 plane, vertex (x, y) at index y * (w + 1) + x. */
inline QMeshBuild qmesh_build_grid(int w, int h)
{
  std::vector<std::array<float, 3>> cos;
  for (int y = 0; y <= h; y++) {
    for (int x = 0; x <= w; x++) {
      cos.push_back({float(x), float(y), 0.0f});
    }
  }
  std::vector<std::vector<int>> faces;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const int a = y * (w + 1) + x;
      faces.push_back({a, a + 1, a + w + 2, a + w + 1});
    }
  }
  return qmesh_build(cos, faces);
}

/* The ids of a face's corner vertices from its first loop. */
inline std::vector<int> qmesh_face_vert_ids(const QME_PolyRec *f)
{
  std::vector<int> ids;
  const QME_LoopRec *l = f->firstLoop;
  for (unsigned i = 0; i < f->len; i++, l = l->next) {
    ids.push_back(l->v->id);
  }
  return ids;
}

/* Corner counts of the faces in list order. */
inline std::vector<int> qmesh_face_sizes(const QMesh *bm)
{
  std::vector<int> sizes;
  for (const QME_PolyRec *f = static_cast<const QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    sizes.push_back(QME_loop_cycle_length(f->firstLoop));
  }
  return sizes;
}

/* Runs fn and returns what it printed on standard output. */
template <typename Fn> inline std::string qmesh_stdout_of(Fn fn)
{
  ::testing::internal::CaptureStdout();
  fn();
  return ::testing::internal::GetCapturedStdout();
}

/* Ends the session (checking the structure) and returns what it printed. */
inline std::string qmesh_end_and_check(QMesh *bm)
{
  return qmesh_stdout_of([bm] { QME_edit_end(bm); });
}
