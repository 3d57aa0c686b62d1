#include "QVI_math_geom.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"

#include <cfloat>
#include <cmath>

/* ---- Interpolation weights ---- */

/* Twice-halved signed area of (a, b, c) on the coordinate axes i and j. */
static float qvi_area_on_axes(const float a[3], const float b[3], const float c[3], int i, int j)
{
  return 0.5f * ((b[i] - a[i]) * (c[j] - a[j]) - (c[i] - a[i]) * (b[j] - a[j]));
}

int QVI_v3_barycentric_weights(const float c0[3], const float c1[3], const float c2[3],
                               const float p[3], const float n[3], float w[3])
{
  /* Measure in the coordinate plane most nearly parallel to the triangle. */
  const float nx = std::fabs(n[0]), ny = std::fabs(n[1]), nz = std::fabs(n[2]);
  int i, j;
  if (nz >= nx && nz >= ny) {
    i = 0, j = 1;
  } else if (ny >= nx && ny >= nz) {
    i = 0, j = 2;
  } else {
    i = 1, j = 2;
  }
  const float a0 = qvi_area_on_axes(p, c1, c2, i, j);
  const float a1 = qvi_area_on_axes(c0, p, c2, i, j);
  const float a2 = qvi_area_on_axes(c0, c1, p, i, j);
  const float sum = a0 + a1 + a2;
  if (std::fabs(sum) < FLT_EPSILON) {
    w[0] = w[1] = w[2] = 1.0f / 3.0f;
    return 1;
  }
  w[0] = a0 / sum;
  w[1] = a1 / sum;
  w[2] = a2 / sum;
  return 0;
}

void QVI_v2_barycentric_weights(const float c0[2], const float c1[2], const float c2[2],
                                const float p[2], float w[3])
{
  const float a0 = QVI_v2_tri_area_signed(p, c1, c2);
  const float a1 = QVI_v2_tri_area_signed(c0, p, c2);
  const float a2 = QVI_v2_tri_area_signed(c0, c1, p);
  const float sum = a0 + a1 + a2;
  if (sum == 0.0f) {
    w[0] = w[1] = w[2] = 1.0f / 3.0f;
    return;
  }
  w[0] = a0 / sum;
  w[1] = a1 / sum;
  w[2] = a2 / sum;
}

static bool qvi_v3_equals(const float a[3], const float b[3])
{
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

/* Steps: an exact corner hit takes all the weight; otherwise barycentric weights in the face
 * plane, for a quad first in the triangle (c0, c1, c3) and, when that one is degenerate or p lies
 * beyond its c1-c3 edge (w[0] < 0), in the triangle (c1, c2, c3). */
void QVI_v3_face_interp_weights(float w[4], const float c0[3], const float c1[3], const float c2[3],
                                const float c3[3], const float p[3])
{
  w[0] = w[1] = w[2] = w[3] = 0.0f;
  const float *corners[4] = {c0, c1, c2, c3};
  for (int i = 0; i < (c3 ? 4 : 3); i++) {
    if (qvi_v3_equals(p, corners[i])) {
      w[i] = 1.0f;
      return;
    }
  }

  float d1[3], d2[3], n[3];
  QVI_v3_sub(d1, c0, c2);
  QVI_v3_sub(d2, c1, c3 ? c3 : c2);
  QVI_v3_cross(n, d1, d2);

  if (c3 == nullptr) {
    QVI_v3_barycentric_weights(c0, c1, c2, p, n, w);
    return;
  }
  float tw[3];
  const int degenerate = QVI_v3_barycentric_weights(c0, c1, c3, p, n, tw);
  w[0] = tw[0];
  w[1] = tw[1];
  w[3] = tw[2];
  if (degenerate || w[0] < 0.0f) {
    if (!QVI_v3_barycentric_weights(c1, c2, c3, p, n, tw)) {
      w[0] = 0.0f;
      w[1] = tw[0];
      w[2] = tw[1];
      w[3] = tw[2];
    }
  }
}

/* tan of half the angle at p between a and b (Floater, "Mean value coordinates", CAGD 20(1),
 * 2003): (|a'| |b'| - dot(a', b')) / |a' x b'| with a' = a - p, b' = b - p; 0 for collinear. */
static float qvi_mean_value_half_tan(const float a[3], const float b[3], const float p[3])
{
  float ra[3], rb[3], c[3];
  QVI_v3_sub(ra, a, p);
  QVI_v3_sub(rb, b, p);
  QVI_v3_cross(c, ra, rb);
  const float area = QVI_v3_length(c);
  if (area == 0.0f) {
    return 0.0f;
  }
  return (QVI_v3_length(ra) * QVI_v3_length(rb) - QVI_v3_dot(ra, rb)) / area;
}

void QVI_v3_poly_mean_value_weights(float *w, const float (*corners)[3], int n, const float p[3])
{
  if (n < 1) {
    return;
  }
  /* On a corner the weights' limit is that corner alone; the formula would divide by zero. */
  for (int i = 0; i < n; i++) {
    if (QVI_v3_dist_sq(corners[i], p) == 0.0f) {
      for (int k = 0; k < n; k++) {
        w[k] = (k == i) ? 1.0f : 0.0f;
      }
      return;
    }
  }
  float total = 0.0f;
  for (int i = 0; i < n; i++) {
    const float *prev = corners[(i + n - 1) % n];
    const float *next = corners[(i + 1) % n];
    const float t =
        qvi_mean_value_half_tan(corners[i], next, p) + qvi_mean_value_half_tan(prev, corners[i], p);
    w[i] = t / QVI_v3_dist(corners[i], p);
    total += w[i];
  }
  if (total != 0.0f) {
    for (int i = 0; i < n; i++) {
      w[i] /= total;
    }
  }
}

/* Steps: turn the source triangle parallel to the XY plane, take p's 2-D barycentric weights
 * there and apply them to the target corners; then add p's height above the source plane along
 * the target normal, scaled by sqrt(target area / source area). */
void QVI_barycentric_transform(float out[3], const float p[3], const float t0[3], const float t1[3],
                               const float t2[3], const float s0[3], const float s1[3],
                               const float s2[3])
{
  float nt[3], ns[3];
  QVI_v3_tri_normal(nt, t0, t1, t2);
  QVI_v3_tri_normal(ns, s0, s1, s2);

  const float z_axis[3] = {0.0f, 0.0f, 1.0f};
  float q[4];
  QVI_quat_between_v3(q, ns, z_axis);
  QVI_quat_normalize(q);

  float rp[3], rs0[3], rs1[3], rs2[3];
  QVI_v3_copy(rp, p);
  QVI_v3_copy(rs0, s0);
  QVI_v3_copy(rs1, s1);
  QVI_v3_copy(rs2, s2);
  QVI_quat_rotate_v3(q, rp);
  QVI_quat_rotate_v3(q, rs0);
  QVI_quat_rotate_v3(q, rs1);
  QVI_quat_rotate_v3(q, rs2);

  float w[3];
  QVI_v2_barycentric_weights(rs0, rs1, rs2, rp, w);
  QVI_v3_interp3(out, t0, t1, t2, w);

  /* A degenerate source has no plane to measure a height from (and would divide by zero). */
  const float source_area = QVI_v2_tri_area(rs0, rs1, rs2);
  if (source_area == 0.0f) {
    return;
  }
  const float h = rp[2] - rs0[2];
  const float scale = std::sqrt(QVI_v3_tri_area(t0, t1, t2)) / std::sqrt(source_area);
  QVI_v3_madd(out, out, nt, h * scale);
}

/* Steps: one forward pass records, for every skipped entry, the nearest valid value before it and
 * how far back it lies; a backward pass does the same after it; each skipped entry then takes the
 * distance-weighted mean of the two (or the one that exists). */
int interp_sparse_array(float *values, int n, float skip)
{
  int valid = 0;
  for (int i = 0; i < n; i++) {
    if (values[i] != skip) {
      valid++;
    }
  }
  if (valid == 0) {
    return -1;
  }
  if (valid == n) {
    return 0;
  }

  const size_t count = size_t(n);
  float *up = MEM_calloc_array<float>(count, "interp_sparse_array up");
  float *down = MEM_calloc_array<float>(count, "interp_sparse_array down");
  float *dist_up = MEM_calloc_array<float>(count, "interp_sparse_array dist_up");
  float *dist_down = MEM_calloc_array<float>(count, "interp_sparse_array dist_down");
  if (!up || !down || !dist_up || !dist_down) {
    MEM_free_block(up);
    MEM_free_block(down);
    MEM_free_block(dist_up);
    MEM_free_block(dist_down);
    return -2;
  }

  float last = skip;
  int run = 0;
  for (int i = 0; i < n; i++) {
    if (values[i] == skip) {
      up[i] = last;
      dist_up[i] = float(++run);
    } else {
      last = values[i];
      run = 0;
    }
  }
  last = skip;
  run = 0;
  for (int i = n - 1; i >= 0; i--) {
    if (values[i] == skip) {
      down[i] = last;
      dist_down[i] = float(++run);
    } else {
      last = values[i];
      run = 0;
    }
  }

  for (int i = 0; i < n; i++) {
    if (values[i] != skip) {
      continue;
    }
    if (up[i] != skip && down[i] != skip) {
      values[i] = (up[i] * dist_down[i] + down[i] * dist_up[i]) / (dist_up[i] + dist_down[i]);
    } else if (up[i] != skip) {
      values[i] = up[i];
    } else {
      values[i] = down[i];
    }
  }

  MEM_free_block(up);
  MEM_free_block(down);
  MEM_free_block(dist_up);
  MEM_free_block(dist_down);
  return 1;
}

void QVI_v3_interp_cubic(float x[3], float v[3], const float x1[3], const float vel1[3],
                         const float x2[3], const float vel2[3], float t)
{
  const float t2 = t * t;
  const float t3 = t2 * t;
  for (int i = 0; i < 3; i++) {
    const float a = 2.0f * (x1[i] - x2[i]) + vel1[i] + vel2[i];
    const float b = -3.0f * (x1[i] - x2[i]) - 2.0f * vel1[i] - vel2[i];
    x[i] = x1[i] + vel1[i] * t + b * t2 + a * t3;
    v[i] = vel1[i] + 2.0f * b * t + 3.0f * a * t2;
  }
}

/* ---- Texture mappings and tangents ---- */

void QVI_v3_to_tube_uv(float *u, float *v, float x, float y, float z)
{
  *v = (z + 1.0f) / 2.0f;
  const float len = std::sqrt(x * x + y * y);
  if (len > 0.0f) {
    *u = float((1.0 - std::atan2(double(x / len), double(y / len)) / QVI_PI_D) / 2.0);
    return;
  }
  *u = 0.0f;
  *v = 0.0f;
}

void QVI_v3_to_sphere_uv(float *u, float *v, float x, float y, float z)
{
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len > 0.0f) {
    *u = (x == 0.0f && y == 0.0f) ? 0.0f : (1.0f - std::atan2(x, y) / QVI_PI_F) / 2.0f;
    /* z / len can round past 1; the clamped acos keeps the pole at v = 1 instead of NaN. */
    *v = 1.0f - QVI_safe_acos(z / len) / QVI_PI_F;
    return;
  }
  *u = 0.0f;
  *v = 0.0f;
}

static bool qvi_uv_matches(const float a[2], const float b[2])
{
  return std::fabs(a[0] - b[0]) < 0.0001f && std::fabs(a[1] - b[1]) < 0.0001f;
}

int QVI_vertex_tangent_accumulate(MemoryArena *arena, VertexTangent **list, const float tang[3],
                                  const float uv[2])
{
  for (VertexTangent *vt = *list; vt; vt = vt->next) {
    if (qvi_uv_matches(vt->uv, uv)) {
      QVI_v3_add(vt->tang, vt->tang, tang);
      return 1;
    }
  }
  VertexTangent *vt = static_cast<VertexTangent *>(QVI_memarena_take(arena, sizeof(*vt)));
  if (vt == nullptr) {
    return 0;
  }
  QVI_v3_copy(vt->tang, tang);
  QVI_v2_copy(vt->uv, uv);
  vt->next = *list;
  *list = vt;
  return 1;
}

const float *QVI_vertex_tangent_find(const VertexTangent *list, const float uv[2])
{
  static const float zero[3] = {0.0f, 0.0f, 0.0f};
  for (const VertexTangent *vt = list; vt; vt = vt->next) {
    if (qvi_uv_matches(vt->uv, uv)) {
      return vt->tang;
    }
  }
  return zero;
}

void QVI_tangent_from_uv(const float uv0[2], const float uv1[2], const float uv2[2],
                         const float co0[3], const float co1[3], const float co2[3],
                         const float n[3], float tang[3])
{
  const float s1[2] = {uv1[0] - uv0[0], uv1[1] - uv0[1]};
  const float s2[2] = {uv2[0] - uv0[0], uv2[1] - uv0[1]};
  const float det = s1[0] * s2[1] - s2[0] * s1[1];
  if (det == 0.0f) {
    QVI_v3_zero(tang);
    return;
  }
  const float f = 1.0f / det;
  float d1[3], d2[3], bitang[3], c[3];
  QVI_v3_sub(d1, co0, co1);
  QVI_v3_sub(d2, co0, co2);
  for (int i = 0; i < 3; i++) {
    tang[i] = (s2[1] * d1[i] - s1[1] * d2[i]) * f;
    bitang[i] = (s1[0] * d2[i] - s2[0] * d1[i]) * f;
  }
  QVI_v3_cross(c, tang, bitang);
  if (QVI_v3_dot(n, c) < 0.0f) {
    QVI_v3_negate(tang, tang);
  }
}

/* ---- Estimates ---- */

static float qvi_m3_det(const float m[3][3])
{
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
         m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
}

/* Weighted centre; a null weight array, or one summing to 0, gives the plain mean (the divisor
 * is then n, as for the unweighted cloud). */
static void qvi_cloud_centre(float com[3], int n, const float (*pos)[3], const float *weight,
                             bool use_weight_sum)
{
  QVI_v3_zero(com);
  float sum = 0.0f;
  for (int i = 0; i < n; i++) {
    if (weight) {
      QVI_v3_madd(com, com, pos[i], weight[i]);
      sum += weight[i];
    } else {
      QVI_v3_add(com, com, pos[i]);
    }
  }
  const float div = (use_weight_sum && sum != 0.0f) ? sum : float(n);
  QVI_v3_scale(com, com, 1.0f / div);
}

/* Steps: the two centres; the covariance m of the reference cloud against the current one and
 * the reference's own covariance mr; the rotation as the orthogonal polar factor of m, found by
 * averaging a matrix with its inverse transpose until the determinant settles (Higham,
 * "Computing the polar decomposition", SIAM J. Sci. Stat. Comput. 7(4), 1986); the scale as
 * inverse(mr).m.inverse(rotation). */
void QVI_point_cloud_estimate_transform(int n, const float (*pos)[3], const float *weight,
                                        const float (*rpos)[3], const float *rweight, float lloc[3],
                                        float rloc[3], float lrot[3][3], float lscale[3][3])
{
  if (lloc) {
    QVI_v3_zero(lloc);
  }
  if (rloc) {
    QVI_v3_zero(rloc);
  }
  if (lrot) {
    QVI_m3_identity(lrot);
  }
  if (lscale) {
    QVI_m3_identity(lscale);
  }
  if (pos == nullptr || rpos == nullptr || n < 1) {
    return;
  }

  const bool both_weighted = weight && rweight;
  float com[3], rcom[3];
  qvi_cloud_centre(com, n, pos, weight, both_weighted);
  qvi_cloud_centre(rcom, n, rpos, rweight, both_weighted);
  if (lloc) {
    QVI_v3_copy(lloc, com);
  }
  if (rloc) {
    QVI_v3_copy(rloc, rcom);
  }
  if (!lrot && !lscale) {
    return;
  }

  float m[3][3], mr[3][3];
  QVI_m3_zero(m);
  QVI_m3_zero(mr);
  for (int i = 0; i < n; i++) {
    float a[3], b[3];
    QVI_v3_sub(a, rpos[i], rcom);
    QVI_v3_sub(b, pos[i], com);
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) {
        m[r][c] += a[r] * b[c];
        mr[r][c] += a[r] * a[c];
      }
    }
  }

  const float diag = std::sqrt(m[0][0] * m[0][0] + m[1][1] * m[1][1] + m[2][2] * m[2][2]);
  if (!(diag > 0.0f)) {
    return;
  }
  float q[3][3];
  QVI_m3_copy(q, m);
  QVI_m3_scale(q, 1.0f / diag);

  const float eps = 1e-6f;
  float det_new = qvi_m3_det(q);
  if (det_new * det_new <= eps) {
    return;
  }
  float det_old = 0.0f;
  for (int iter = 0; iter < 15 && (det_old - det_new) * (det_old - det_new) > eps; iter++) {
    float qi[3][3];
    QVI_m3_invert(qi, q);
    QVI_m3_transpose(qi);
    QVI_m3_add(q, q, qi);
    QVI_m3_scale(q, 0.5f);
    det_old = det_new;
    det_new = qvi_m3_det(q);
  }

  if (lrot) {
    QVI_m3_copy(lrot, q);
  }
  if (lscale) {
    /* Array products: QVI_m3_mul(dst, a, b) forms b.a. */
    float imr[3][3], iq[3][3], imr_m[3][3];
    QVI_m3_invert(imr, mr);
    QVI_m3_invert(iq, q);
    QVI_m3_mul(imr_m, m, imr);
    QVI_m3_mul(lscale, iq, imr_m);
  }
}
