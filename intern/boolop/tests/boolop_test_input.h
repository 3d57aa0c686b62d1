/* Array-backed input iterators for the operation tests. */
#pragma once

#include "CSG_BooleanOps.h"

#include <vector>

/* Feeds vertex and face arrays to the boolean operation through iterator callbacks that receive an
   ArrayIt as their handle. Input holds one ArrayIt for vertices and one for faces, each with its
   own pos, so the two walks stay independent while sharing step and reset. The fill callbacks read
   at pos unchecked, so the matching done callback must have returned 0 first. */
struct ArrayIt {
  std::vector<CSG_VertexElement> verts;
  std::vector<CSG_FaceElement> faces;
  size_t pos = 0;
};

inline int verts_done(CSG_IteratorPtr h)
{
  const ArrayIt *a = static_cast<ArrayIt *>(h);
  return a->pos >= a->verts.size();
}
inline int faces_done(CSG_IteratorPtr h)
{
  const ArrayIt *a = static_cast<ArrayIt *>(h);
  return a->pos >= a->faces.size();
}
inline void verts_fill(CSG_IteratorPtr h, void *e)
{
  const ArrayIt *a = static_cast<ArrayIt *>(h);
  *static_cast<CSG_VertexElement *>(e) = a->verts[a->pos];
}
inline void faces_fill(CSG_IteratorPtr h, void *e)
{
  const ArrayIt *a = static_cast<ArrayIt *>(h);
  *static_cast<CSG_FaceElement *>(e) = a->faces[a->pos];
}
inline void step(CSG_IteratorPtr h)
{
  static_cast<ArrayIt *>(h)->pos++;
}
inline void reset(CSG_IteratorPtr h)
{
  static_cast<ArrayIt *>(h)->pos = 0;
}

struct Input {
  ArrayIt v, f;
  CSG_Iterator vit, fit;
  Input(std::vector<CSG_VertexElement> verts, std::vector<CSG_FaceElement> faces)
  {
    v.verts = std::move(verts);
    f.faces = std::move(faces);
    /* Set after the moves, because the count is read from the stored array. */
    vit = {&v, verts_done, verts_fill, step, reset, int(v.verts.size())};
    fit = {&f, faces_done, faces_fill, step, reset, int(f.faces.size())};
  }
  /* the iterators point into the record itself */
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;
};

/* An axis-aligned box as six outward quads, source faces numbered from firstSource. */
inline Input box_input(float x0, float y0, float z0, float x1, float y1, float z1,
                       int firstSource = 0)
{
  std::vector<CSG_VertexElement> v;
  for (int i = 0; i < 8; i++) {
    /* Bits 0, 1 and 2 of i pick x, y and z: corner 5 is (x1, y0, z1). */
    v.push_back({{i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0}});
  }
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<CSG_FaceElement> f;
  for (int k = 0; k < 6; k++) {
    f.push_back({{quads[k][0], quads[k][1], quads[k][2], quads[k][3]}, 4, firstSource + k});
  }
  /* Returning the temporary directly builds it in the caller's storage; a named local would need
     the deleted copy. */
  return Input(std::move(v), std::move(f));
}
