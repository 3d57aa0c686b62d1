/* Small meshes for the parametrizer's tests: positions per vertex, UVs, pins and selection per
 * face corner, kept in place for the handle's lifetime. */
#pragma once

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "UV_parametrizer.h"
#include "parametrizer_intern.h"

/* A test builds its mesh by calling vert(), face() or grid(), edits UVs, pins and selection in
   place, then calls handle(), which passes the parametrizer raw pointers into this storage. Deques
   are used because push_back leaves references to existing elements valid, so faces and positions
   stay put while more are added. The mesh must outlive the handle, and a corner vector must not be
   resized while a handle is open. Results reach the faces' uv when param_write_uvs runs on the
   handle. */
struct ParamMesh {
  std::deque<std::array<float, 3>> co;
  struct Face {
    std::vector<int> v;
    std::vector<std::array<float, 2>> uv;
    std::vector<ParamBool> pin, select;
  };
  std::deque<Face> faces;
  std::vector<std::pair<int, int>> seams;

  int vert(float x, float y, float z)
  {
    co.push_back({x, y, z});
    return int(co.size()) - 1;
  }
  /* Corner UVs default to the vertex's x, y; every corner selected. */
  Face &face(std::vector<int> v)
  {
    Face f;
    f.v = v;
    for (int i : v) {
      f.uv.push_back({co[i][0], co[i][1]});
    }
    f.pin.assign(v.size(), 0);
    f.select.assign(v.size(), 1);
    faces.push_back(f);
    /* The reference is to the stored copy, so callers can edit its corners, and it stays valid
       when later faces are added. */
    return faces.back();
  }
  /* The vertex index serves as key, so faces naming the same index share a vertex; the face key is
     the index in faces. With build false the caller must build the charts itself. The caller also
     frees the handle. */
  PHandle *handle(bool fill = false, bool implicit = false, bool build = true)
  {
    PHandle *h = param_handle_create();
    for (size_t i = 0; i < faces.size(); i++) {
      Face &f = faces[i];
      std::vector<ParamKey> keys;
      std::vector<float *> cos, uvs;
      for (size_t k = 0; k < f.v.size(); k++) {
        keys.push_back(f.v[k]);
        cos.push_back(co[f.v[k]].data());
        uvs.push_back(f.uv[k].data());
      }
      param_handle_add_face(h, ParamKey(i), int(f.v.size()), keys.data(), cos.data(), uvs.data(),
                            f.pin.data(), f.select.data());
    }
    /* Seams are named by vertex index and must be marked before the charts are built, since the
       build cuts along them. */
    for (auto [a, b] : seams) {
      param_handle_mark_seam(h, a, b);
    }
    if (build) {
      param_handle_build_charts(h, fill, implicit);
    }
    return h;
  }
  /* Vertex index of a grid corner. */
  static int grid_index(int i, int j, int n)
  {
    /* A row holds n + 1 vertices, so corner (2, 1) of a 3 x 3 grid is 1 * 4 + 2 = 6. */
    return j * (n + 1) + i;
  }
  /* n x n quads over [0, size]^2, z from a height function. */
  template<typename Fn> void grid(int n, float size, Fn height)
  {
    for (int j = 0; j <= n; j++) {
      for (int i = 0; i <= n; i++) {
        const float x = size * float(i) / float(n), y = size * float(j) / float(n);
        vert(x, y, height(x, y));
      }
    }
    for (int j = 0; j < n; j++) {
      for (int i = 0; i < n; i++) {
        /* Quad (i, j) becomes face j * n + i, wound counter-clockwise from its lower-left corner.
           In a 2 x 2 grid face 3 is the top right quad and its uv[2] belongs to vertex (2, 2). */
        face({grid_index(i, j, n), grid_index(i + 1, j, n), grid_index(i + 1, j + 1, n),
              grid_index(i, j + 1, n)});
      }
    }
  }
  void grid(int n, float size = 1.0f)
  {
    grid(n, size, [](float, float) { return 0.0f; });
  }
};

inline int p_count_fillers(const PChart *chart)
{
  int n = 0;
  for (const PTriangle *f = chart->face_list; f; f = f->list_next) {
    n += (f->flag & PFACE_FILLED) ? 1 : 0;
  }
  return n;
}

/* Looks at the caller's corners, so it tells something about a solve once the handle has written
   its UVs back. */
inline bool p_all_finite(const ParamMesh &m)
{
  for (const auto &f : m.faces) {
    for (const auto &uv : f.uv) {
      if (!std::isfinite(uv[0]) || !std::isfinite(uv[1])) {
        return false;
      }
    }
  }
  return true;
}
