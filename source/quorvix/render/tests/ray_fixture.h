/* Hand-made faces for the ray object tests: vertices, faces and one instance kept in stable
 * storage, and a query helper. */
#pragma once

#include "RE_database.h"
#include "RE_raytrace.h"
#include "material_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

/* Deques keep the addresses of their elements when more are pushed at the end, so the returned
   pointers stay valid while a scene is built up. Faces point to vertices and to `ma`, and `obi` to
   `obr`; a copied RaySoup would still point into the original. */
struct RaySoup {
  Material ma;
  ObjectRen obr;
  ObjectInstanceRen obi;
  std::deque<RenderVertex> verts;
  std::deque<RenderFace> faces;
  std::deque<TraceFace> trace;

  RaySoup()
  {
    std::memset(&ma, 0, sizeof(ma));
    ma.mode = MA_TRACEBLE;
    std::memset(&obr, 0, sizeof(obr));
    std::memset(&obi, 0, sizeof(obi));
    obi.object_ren = &obr;
    obi.lay = 1;
  }

  RenderVertex *vert(float x, float y, float z)
  {
    RenderVertex v{};
    v.co[0] = x;
    v.co[1] = y;
    v.co[2] = z;
    verts.push_back(v);
    return &verts.back();
  }

  /* Without `d` the face is a triangle, and without a material it gets the traceable default. The
     index is the face's position in `faces`, counted from 0. */
  RenderFace *face(RenderVertex *a, RenderVertex *b, RenderVertex *c, RenderVertex *d = nullptr,
                   Material *material = nullptr)
  {
    RenderFace f{};
    f.v1 = a;
    f.v2 = b;
    f.v3 = c;
    f.v4 = d;
    f.mat = material ? material : &ma;
    f.index = int(faces.size());
    faces.push_back(f);
    return &faces.back();
  }

  /* A triangle as a TraceFace handle. */
  RayAccelObject *tri(const float a[3], const float b[3], const float c[3])
  {
    RenderFace *f = face(vert(a[0], a[1], a[2]), vert(b[0], b[1], b[2]), vert(c[0], c[1], c[2]));
    trace.emplace_back();
    return RE_traceface_from_face(&trace.back(), &obi, f);
  }

  /* For faces built by hand, such as quads or ones with their own material. The handle refers to
     storage in `trace` and lives as long as this object. */
  RayAccelObject *traced(RenderFace *f)
  {
    trace.emplace_back();
    return RE_traceface_from_face(&trace.back(), &obi, f);
  }
};

/* The direction is taken as given, without normalising. A layer mask of -1 has all bits set, so
   the instance's layer 1 passes. */
inline RayQuery ray_query(float sx, float sy, float sz, float dx, float dy, float dz,
                          float dist = 1e30f, short mode = RE_RAY_TRACE)
{
  RayQuery q;
  std::memset(&q, 0, sizeof(q));
  q.start[0] = sx;
  q.start[1] = sy;
  q.start[2] = sz;
  q.dir[0] = dx;
  q.dir[1] = dy;
  q.dir[2] = dz;
  q.dist = dist;
  q.mode = mode;
  q.layer_mask = -1;
  return q;
}
