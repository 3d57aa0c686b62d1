/* The ray-triangle test of QVI_math_geom.h as an inline function, for callers that run it in their
 * innermost loop (the leaf tests of the ray trees); the out-of-line one is built from it, so both
 * give the same bits. */
#pragma once

#include "QVI_math_vector.h"

#include <cfloat>

/* Moeller and Trumbore's frame: edges from c0, the two cross products and the determinant. */
struct QviMtFrame {
  float e1[3], e2[3], q[3], s[3], r[3];
  float det;
};

inline void QVI_mt_frame(QviMtFrame *f, const float origin[3], const float dir[3],
                         const float c0[3], const float c1[3], const float c2[3])
{
  QVI_v3_sub(f->e1, c1, c0);
  QVI_v3_sub(f->e2, c2, c0);
  QVI_v3_cross(f->q, dir, f->e2);
  f->det = QVI_v3_dot(f->e1, f->q);
  QVI_v3_sub(f->s, origin, c0);
  QVI_v3_cross(f->r, f->s, f->e1);
}

/* QVI_v3_ray_tri_intersect. */
inline int QVI_v3_ray_tri_intersect_inline(const float origin[3], const float dir[3],
                                           const float c0[3], const float c1[3],
                                           const float c2[3], float *lambda, float uv[2])
{
  QviMtFrame f;
  QVI_mt_frame(&f, origin, dir, c0, c1, c2);
  if (f.det > -1e-8f && f.det < 1e-8f) {
    return 0;
  }
  const float inv = 1.0f / f.det;
  *lambda = QVI_v3_dot(f.e2, f.r) * inv;
  if (!(*lambda >= 0.0f)) {
    return 0;
  }
  const float u = QVI_v3_dot(f.s, f.q) * inv;
  if (!(u >= 0.0f && u <= 1.0f)) {
    return 0;
  }
  const float v = QVI_v3_dot(dir, f.r) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) {
    return 0;
  }
  if (uv) {
    uv[0] = u;
    uv[1] = v;
  }
  return 1;
}

/* Hit distance of QVI_v3_ray_tri_intersect when it is below max_dist, else FLT_MAX. The same
 * expressions, all of them computed and their tests joined without branches: whether a ray hits a
 * triangle follows no pattern a branch could learn, and a miss costs more than the products it
 * would skip. */
inline float QVI_v3_ray_tri_dist_below(const float origin[3], const float dir[3],
                                       const float c0[3], const float c1[3], const float c2[3],
                                       float max_dist)
{
  float e1[3], e2[3], q[3], s[3], r[3];
  QVI_v3_sub(e1, c1, c0);
  QVI_v3_sub(e2, c2, c0);
  QVI_v3_cross(q, dir, e2);
  const float det = QVI_v3_dot(e1, q);
  const float inv = 1.0f / det;
  QVI_v3_sub(s, origin, c0);
  const float u = QVI_v3_dot(s, q) * inv;
  QVI_v3_cross(r, s, e1);
  const float lambda = QVI_v3_dot(e2, r) * inv;
  const float v = QVI_v3_dot(dir, r) * inv;
  /* Bitwise, so that the compiler keeps them apart from branches. */
  const bool hit = !((det > -1e-8f) & (det < 1e-8f)) & (u >= 0.0f) & (u <= 1.0f) &
                   (lambda >= 0.0f) & (lambda < max_dist) & (v >= 0.0f) & (u + v <= 1.0f);
  return hit ? lambda : FLT_MAX;
}
