/* Small Nurbs built in place for the curve tests; every record comes from the guarded allocator
 * so the curve code can free it. */
#pragma once

#include "QKE_curve.h"

#include "MEM_guardedalloc.h"

#include <initializer_list>

namespace curve_test {

struct P3 {
  float x, y, z;
};

inline Nurb *nurb_new(short type, short flagu)
{
  Nurb *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "test Nurb"));
  nu->type = type;
  nu->flagu = flagu;
  nu->pntsv = 1;
  nu->resolu = nu->resolv = 12;
  nu->orderu = nu->orderv = 4;
  return nu;
}

/* A Bezier curve through the key points with automatic handles recomputed. */
inline Nurb *bezier_new(std::initializer_list<P3> keys, bool cyclic, unsigned char handle = HD_AUTO)
{
  Nurb *nu = nurb_new(CU_BEZIER, cyclic ? CU_NURB_CYCLIC : 0);
  nu->pntsu = short(keys.size());
  nu->bezt = static_cast<BezTriple *>(
      MEM_alloc_block_zeroed(sizeof(BezTriple) * keys.size(), "test bezt"));
  int a = 0;
  for (const P3 &k : keys) {
    BezTriple &b = nu->bezt[a++];
    for (int h = 0; h < 3; h++) {
      b.vec[h][0] = k.x;
      b.vec[h][1] = k.y;
      b.vec[h][2] = k.z;
    }
    b.h1 = b.h2 = handle;
    b.radius = 1.0f;
    b.weight = 1.0f;
  }
  QKE_nurb_recalc_handles(nu);
  return nu;
}

/* A poly or NURBS curve (pntsv rows of the given points when v > 1 is wanted use grid_new). */
inline Nurb *points_new(short type, std::initializer_list<P3> pts, short flagu, short order)
{
  Nurb *nu = nurb_new(type, flagu);
  nu->pntsu = short(pts.size());
  nu->orderu = order;
  nu->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * pts.size(), "test bp"));
  int a = 0;
  for (const P3 &p : pts) {
    BPoint &bp = nu->bp[a++];
    bp.vec[0] = p.x;
    bp.vec[1] = p.y;
    bp.vec[2] = p.z;
    bp.vec[3] = 1.0f;
    bp.radius = 1.0f;
    bp.weight = 1.0f;
  }
  makeknots(nu, 1);
  return nu;
}

/* A NURBS surface of u x v points on the plane z = 0, spaced by 1. */
inline Nurb *grid_new(short u, short v, short order)
{
  Nurb *nu = nurb_new(CU_NURBS, CU_NURB_ENDPOINT);
  nu->flagv = CU_NURB_ENDPOINT;
  nu->pntsu = u;
  nu->pntsv = v;
  nu->orderu = nu->orderv = order;
  nu->resolu = nu->resolv = 4;
  nu->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * size_t(u * v), "test bp"));
  for (int j = 0; j < v; j++) {
    for (int i = 0; i < u; i++) {
      BPoint &bp = nu->bp[j * u + i];
      bp.vec[0] = float(i);
      bp.vec[1] = float(j);
      bp.vec[3] = 1.0f;
      bp.radius = bp.weight = 1.0f;
    }
  }
  makeknots(nu, 1);
  makeknots(nu, 2);
  return nu;
}

}  // namespace curve_test
