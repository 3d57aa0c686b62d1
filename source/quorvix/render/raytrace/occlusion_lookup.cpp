/* Occlusion tree lookups: the nodes' solid angles, the faces' clipped form factors and the walk
 * of the packed tree. */
#include "occlusion.h"
#include "occlusion_tree.h"

#include "QVI_cpu.h"
#include "QVI_math_vector.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#if !QVI_CPU_SSE2
#  error "the occlusion lookups take four lanes at a time with SSE2"
#endif

namespace
{
constexpr float occ_k = 0.31830987f;
} // namespace

/* ---- Spherical harmonics ---- */

static float occ_sh_eval(const float c[9], const float d[3])
{
  const float x = d[0], y = d[1], z = d[2];
  return 0.429043f * c[8] * (x * x - y * y) + 0.743125f * c[6] * z * z + 0.886227f * c[0] -
         0.247708f * c[6] + 0.858086f * (c[4] * x * y + c[7] * x * z + c[5] * y * z) +
         1.023328f * (c[3] * x + c[1] * y + c[2] * z);
}

/* ---- Form factors ---- */

float occ_node_solid_angle(const float sh[9], float area, const float v[3], float d2, float invd,
                           const float n[3])
{
  const float dir[3] = {-v[0] * invd, -v[1] * invd, -v[2] * invd};
  const float fe = std::clamp(occ_sh_eval(sh, dir), 0.0f, 1.0f);
  const float fr = std::clamp(QVI_v3_dot(n, v) * invd, 0.0f, 1.0f);
  return (area * fe * fr / (area * occ_k + d2)) * occ_k;
}

int occ_triangle_clip(const float p[3], const float n[3], const float c1[3], const float c2[3],
                      const float c3[3], float out[4][3])
{
  const float *c[3] = {c1, c2, c3};
  const float np = QVI_v3_dot(n, p);
  float s[3];
  bool any = false;
  for (int i = 0; i < 3; i++) {
    s[i] = QVI_v3_dot(n, c[i]) - np;
    if (std::fabs(s[i]) < 1e-6f) {
      s[i] = 0.0f;
    }
    any |= s[i] > 0.0f;
  }
  if (!any) {
    return 0;
  }
  int count = 0;
  for (int i = 0; i < 3; i++) {
    const int j = (i + 1) % 3;
    if (s[i] >= 0.0f && count < 4) {
      QVI_v3_copy(out[count++], c[i]);
    }
    if ((s[i] > 0.0f && s[j] < 0.0f) || (s[i] < 0.0f && s[j] > 0.0f)) {
      const float t = s[i] / (s[i] - s[j]);
      if (count < 4) {
        for (int k = 0; k < 3; k++) {
          out[count][k] = c[i][k] + (c[j][k] - c[i][k]) * t;
        }
        count++;
      }
    }
  }
  if (count == 3) {
    QVI_v3_copy(out[3], out[2]);
  }
  return count;
}

typedef float OccF4 __attribute__((vector_size(16)));
typedef int OccI4 __attribute__((vector_size(16)));

/* Four vectors in rows of x, y and z normalised at once: lane by lane the operations of
 * QVI_v3_normalize, whose square root and division the vector forms round alike. */
static void occ_normalize4(OccF4 &x, OccF4 &y, OccF4 &z)
{
  const OccF4 d = x * x + y * y + z * z;
  const OccI4 keep = d > QVI_NORMALIZE_EPSILON;
  const OccF4 f = 1.0f / __builtin_ia32_sqrtps(d);
  const OccF4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  x = keep ? x * f : zero;
  y = keep ? y * f : zero;
  z = keep ? z * f : zero;
}

/* acos of four values in [-1, 1] at once: an odd polynomial for asin on [0, 0.5], reached
 * through asin(sqrt((1 - |d|) / 2)) above 0.5, with pi / 2 split in two so its rounding does not
 * add up. At most one unit in the last place from acosf over every float of [-1, 1] (2.4e-7
 * absolute). Ends and NaN as acosf: -1 and below give pi, 1 and above give 0. */
static inline OccF4 occ_acos4_inline(OccF4 d)
{
  const OccF4 half = {0.5f, 0.5f, 0.5f, 0.5f};
  const OccF4 a = OccF4(OccI4(d) & 0x7fffffff);
  const OccI4 big = a > half;
  const OccF4 zb = half - half * a;
  const OccF4 z = big ? zb : d * d;
  const OccF4 s = big ? __builtin_ia32_sqrtps(zb) : d;
  OccF4 q = 4.2163199048e-2f * z + 2.4181311049e-2f;
  q = q * z + 4.5470025998e-2f;
  q = q * z + 7.4953002686e-2f;
  q = q * z + 1.6666752422e-1f;
  const OccF4 t = s * z * q; /* asin(s) - s */
  const float pio2_hi = 1.57079637f;
  const float pio2_lo = float(M_PI_2 - double(pio2_hi));
  const OccF4 mid = pio2_hi - (s + (t - pio2_lo));
  const OccF4 pi = {float(M_PI), float(M_PI), float(M_PI), float(M_PI)};
  const OccF4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  OccF4 r = big ? (d < zero ? 2.0f * mid : 2.0f * (s + t)) : mid;
  r = d <= -1.0f ? pi : r;
  return d >= 1.0f ? zero : r;
}

void occ_acos4(const float d[4], float out[4])
{
  const OccF4 r = occ_acos4_inline(OccF4{d[0], d[1], d[2], d[3]});
  std::memcpy(out, &r, sizeof(r));
}

/* The corners' directions, the edges' plane normals and the angles the edges span are made four
 * at a time; the sum goes corner by corner. */
static inline float occ_polygon_form_factor_inline(const float p[3], const float n[3],
                                                   const float q[4][3])
{
  /* A repeated last corner adds an edge of zero length, which contributes nothing. */
  const int count = (q[3][0] == q[2][0] && q[3][1] == q[2][1] && q[3][2] == q[2][2]) ? 3 : 4;
  OccF4 ix = {q[0][0] - p[0], q[1][0] - p[0], q[2][0] - p[0], q[3][0] - p[0]};
  OccF4 iy = {q[0][1] - p[1], q[1][1] - p[1], q[2][1] - p[1], q[3][1] - p[1]};
  OccF4 iz = {q[0][2] - p[2], q[1][2] - p[2], q[2][2] - p[2], q[3][2] - p[2]};
  occ_normalize4(ix, iy, iz);
  /* Each corner's next one around the polygon. */
  const OccF4 jx = count == 4 ? __builtin_shufflevector(ix, ix, 1, 2, 3, 0)
                              : __builtin_shufflevector(ix, ix, 1, 2, 0, 0);
  const OccF4 jy = count == 4 ? __builtin_shufflevector(iy, iy, 1, 2, 3, 0)
                              : __builtin_shufflevector(iy, iy, 1, 2, 0, 0);
  const OccF4 jz = count == 4 ? __builtin_shufflevector(iz, iz, 1, 2, 3, 0)
                              : __builtin_shufflevector(iz, iz, 1, 2, 0, 0);
  OccF4 gx = jy * iz - jz * iy, gy = jz * ix - jx * iz, gz = jx * iy - jy * ix;
  occ_normalize4(gx, gy, gz);
  const OccF4 d = ix * jx + iy * jy + iz * jz;
  const OccF4 ng = n[0] * gx + n[1] * gy + n[2] * gz;
  const OccF4 theta = occ_acos4_inline(d);
  float sum = 0.0f;
  for (int i = 0; i < count; i++) {
    sum += theta[i] * ng[i];
  }
  return std::max(0.0f, sum / (2.0f * float(M_PI)));
}

float occ_polygon_form_factor(const float p[3], const float n[3], const float q[4][3])
{
  return occ_polygon_form_factor_inline(p, n, q);
}

static float occ_face_form_factor(const OccWalkFace &g, const float p[3], const float n[3])
{
  float clipped[4][3];
  float ff = 0.0f;
  if (occ_triangle_clip(p, n, g.c[0], g.c[1], g.c[2], clipped)) {
    ff += occ_polygon_form_factor(p, n, clipped);
  }
  if (g.corners == 4 && occ_triangle_clip(p, n, g.c[0], g.c[2], g.c[3], clipped)) {
    ff += occ_polygon_form_factor(p, n, clipped);
  }
  return ff;
}

float occ_tree_face_form_factor(const OcclusionTree *tree, int a, const float p[3],
                                const float n[3])
{
  return occ_face_form_factor(tree->walk_face[a], p, n);
}

/* ---- Lookup ---- */

namespace
{
/* What one lookup gathers. */
struct OccGather {
  float occ = 0.0f;
  float rad[3] = {0, 0, 0};
  float bent[3];
};
} // namespace

/* A node taken whole, with e's solid angle. */
static inline void occ_gather_node(const OcclusionTree *tree, const OccWalkSummary &ws,
                                   const OccWalkEntry &e, OccGather &g)
{
  float w = 1.0f;
  if (tree->distfac != 0.0f) {
    w = 1.0f / (1.0f + tree->distfac * e.d2);
    if (w < 0.01f) {
      return;
    }
  }
  const float s = e.s;
  QVI_v3_madd(g.rad, g.rad, ws.rad, s * w);
  const float so = s * ws.occlusion;
  QVI_v3_madd(g.bent, g.bent, e.v, -so * e.invd);
  g.occ += w * so;
}

/* std::clamp (x, 0, 1) lane by lane, with its choices (a -0 stays). */
static inline __m128 occ_clamp01_4(__m128 x)
{
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 below = _mm_cmplt_ps(x, zero), above = _mm_cmplt_ps(one, x);
  const __m128 r = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, x));
  return _mm_andnot_ps(below, r);
}

/* occ_node_solid_angle for four nodes at once, operation for operation; sh[i] and area hold
 * the four nodes' values, v and d2 as for one. */
static inline __m128 occ_node_solid_angle4(const __m128 sh[9], __m128 area, __m128 vx, __m128 vy,
                                           __m128 vz, __m128 d2, __m128 invd, const float n[3])
{
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 x = _mm_mul_ps(_mm_xor_ps(vx, sign), invd);
  const __m128 y = _mm_mul_ps(_mm_xor_ps(vy, sign), invd);
  const __m128 z = _mm_mul_ps(_mm_xor_ps(vz, sign), invd);
  const auto k = [](float f) { return _mm_set1_ps(f); };
  __m128 e = _mm_mul_ps(_mm_mul_ps(k(0.429043f), sh[8]),
                        _mm_sub_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
  e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(k(0.743125f), sh[6]), z), z));
  e = _mm_add_ps(e, _mm_mul_ps(k(0.886227f), sh[0]));
  e = _mm_sub_ps(e, _mm_mul_ps(k(0.247708f), sh[6]));
  const __m128 quad = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(sh[4], x), y),
                                            _mm_mul_ps(_mm_mul_ps(sh[7], x), z)),
                                 _mm_mul_ps(_mm_mul_ps(sh[5], y), z));
  e = _mm_add_ps(e, _mm_mul_ps(k(0.858086f), quad));
  const __m128 lin = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sh[3], x), _mm_mul_ps(sh[1], y)),
                                _mm_mul_ps(sh[2], z));
  e = _mm_add_ps(e, _mm_mul_ps(k(1.023328f), lin));
  const __m128 fe = occ_clamp01_4(e);
  const __m128 nv = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k(n[0]), vx), _mm_mul_ps(k(n[1]), vy)),
                               _mm_mul_ps(k(n[2]), vz));
  const __m128 fr = occ_clamp01_4(_mm_mul_ps(nv, invd));
  const __m128 num = _mm_mul_ps(_mm_mul_ps(area, fe), fr);
  const __m128 den = _mm_add_ps(_mm_mul_ps(area, k(occ_k)), d2);
  return _mm_mul_ps(_mm_div_ps(num, den), k(occ_k));
}

/* Solid angles and 1/|v| of the nodes taken whole among entries e[0..count), four at a time. */
static void occ_entries_solid_angle(const OcclusionTree *tree, OccWalkEntry *const *e, int count,
                                    const float n[3])
{
  for (int i = 0; i < count; i += 4) {
    const OccWalkEntry *q[4];
    for (int j = 0; j < 4; j++) {
      q[j] = e[std::min(i + j, count - 1)];
    }
    const float *w[4];
    for (int j = 0; j < 4; j++) {
      w[j] = tree->walk_summary[q[j]->node].sh;
    }
    /* sh 0-3, 4-7 and 8 with the area, one row per node, turned into one vector per value. */
    __m128 a0 = _mm_load_ps(w[0]), a1 = _mm_load_ps(w[1]), a2 = _mm_load_ps(w[2]),
           a3 = _mm_load_ps(w[3]);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    __m128 b0 = _mm_load_ps(w[0] + 4), b1 = _mm_load_ps(w[1] + 4), b2 = _mm_load_ps(w[2] + 4),
           b3 = _mm_load_ps(w[3] + 4);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    __m128 c0 = _mm_load_ps(w[0] + 8), c1 = _mm_load_ps(w[1] + 8), c2 = _mm_load_ps(w[2] + 8),
           c3 = _mm_load_ps(w[3] + 8);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    const __m128 sh[9] = {a0, a1, a2, a3, b0, b1, b2, b3, c0};
    const __m128 vx = _mm_setr_ps(q[0]->v[0], q[1]->v[0], q[2]->v[0], q[3]->v[0]);
    const __m128 vy = _mm_setr_ps(q[0]->v[1], q[1]->v[1], q[2]->v[1], q[3]->v[1]);
    const __m128 vz = _mm_setr_ps(q[0]->v[2], q[1]->v[2], q[2]->v[2], q[3]->v[2]);
    const __m128 d2 = _mm_setr_ps(q[0]->d2, q[1]->d2, q[2]->d2, q[3]->d2);
    const __m128 invd = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d2));
    alignas(16) float s[4], id[4];
    _mm_store_ps(s, occ_node_solid_angle4(sh, c1, vx, vy, vz, d2, invd, n));
    _mm_store_ps(id, invd);
    for (int j = 0; j < 4 && i + j < count; j++) {
      e[i + j]->s = s[j];
      e[i + j]->invd = id[j];
    }
  }
}

/* The form factor of what the clip leaves of triangle (c1, c2, c3), whose corners ahead of the
 * plane are the bits of ahead. */
static inline float occ_triangle_form_factor(const float c1[3], const float c2[3],
                                             const float c3[3], int ahead, const float p[3],
                                             const float n[3])
{
  float q[4][3];
  if (ahead == 7) {
    QVI_v3_copy(q[0], c1);
    QVI_v3_copy(q[1], c2);
    QVI_v3_copy(q[2], c3);
    QVI_v3_copy(q[3], c3);
  }
  else if (!ahead || !occ_triangle_clip(p, n, c1, c2, c3, q)) {
    return 0.0f;
  }
  return occ_polygon_form_factor_inline(p, n, q);
}

/* Face a through its exact form factor, v and d2 as for a node; ahead has a bit for each corner
 * ahead of the plane, as the clip finds it. */
static inline void occ_gather_face(const OcclusionTree *tree, int a, int ahead, const float p[3],
                                   const float v[3], float d2, const float n[3], bool want_bent,
                                   OccGather &g)
{
  float w = 1.0f, fv[3] = {0, 0, 0}, finvd = 0.0f;
  if (want_bent || tree->distfac != 0.0f) {
    QVI_v3_copy(fv, v);
    finvd = 1.0f / std::sqrt(d2);
    if (tree->distfac != 0.0f) {
      w = 1.0f / (1.0f + tree->distfac * d2);
      if (w < 0.01f) {
        return;
      }
    }
  }
  const OccWalkFace &f = tree->walk_face[a];
  float s = 0.0f;
  s += occ_triangle_form_factor(f.c[0], f.c[1], f.c[2], ahead & 7, p, n);
  if (f.corners == 4) {
    s += occ_triangle_form_factor(f.c[0], f.c[2], f.c[3],
                                  (ahead & 1) | ((ahead >> 1) & 6), p, n);
  }
  if (tree->rad) {
    QVI_v3_madd(g.rad, g.rad, tree->rad[a], w * s);
  }
  const float so = s * tree->occlusion[a];
  QVI_v3_madd(g.bent, g.bent, fv, -so * finvd);
  g.occ += w * so;
}

/* The walk of the documented lookup, which pops every node and forms every face of an opened
 * node, with what adds exactly nothing left out: nodes taken whole with their centre on or
 * behind the tangent plane (their solid angle is 0), and opened nodes and faces whose every
 * corner lies behind it (no corner survives the clip). The children of an opened node are tested
 * side by side from its packed copy, so a dropped child is never read. The rest keeps the order
 * of the documented walk, and with it the sums' bits. */
void occ_tree_lookup(OcclusionTree *tree, int thread, const OcclusionFace *exclude,
                     const float co[3], const float n[3], float *occ, float rad[3],
                     float bentn[3])
{
  assert(thread >= 0 && thread < OCC_MAX_THREADS);
  OccGather g;
  float p[3];
  QVI_v3_copy(p, co);
  QVI_v3_madd(p, p, n, 0.0001f);
  QVI_v3_copy(g.bent, n);
  const bool want_bent = bentn != nullptr;

  /* "Behind" must hold for the clip's own signed distances n.c - n.p, whose rounding grows with
   * the size of the coordinates: a margin of a few units in the last place of the largest. */
  const float nlen = std::sqrt(QVI_v3_dot(n, n)) * 1.00001f;
  const float margin = 1e-6f * nlen * (tree->extent + std::sqrt(QVI_v3_dot(p, p)));

  OccWalkEntry *stack = tree->stack[thread];
  const int room = 8 * (tree->maxdepth + 1);
  int top = 0;
  {
    const OccNode *root = tree->root;
    OccWalkEntry &e = stack[top];
    QVI_v3_sub(e.v, root->co, p);
    e.d2 = QVI_v3_dot(e.v, e.v) + 1e-16f;
    e.node = 0;
    const float nv = QVI_v3_dot(n, e.v);
    e.whole = std::max(root->area, root->dco) < e.d2 * tree->error;
    if (e.whole ? nv > 0.0f : !(nv < -(nlen * root->bound + margin))) {
      top++;
      if (e.whole) {
        OccWalkEntry *only = &e;
        occ_entries_solid_angle(tree, &only, 1, n);
      }
    }
  }
  const float np = QVI_v3_dot(n, p);

  const __m128 px = _mm_set1_ps(p[0]), py = _mm_set1_ps(p[1]), pz = _mm_set1_ps(p[2]);
  const __m128 nx = _mm_set1_ps(n[0]), ny = _mm_set1_ps(n[1]), nz = _mm_set1_ps(n[2]);
  const __m128 eps = _mm_set1_ps(1e-16f), err = _mm_set1_ps(tree->error);
  const __m128 vnlen = _mm_set1_ps(nlen), vmargin = _mm_set1_ps(margin);
  const __m128 zero = _mm_setzero_ps(), vnp = _mm_set1_ps(np), tiny = _mm_set1_ps(1e-6f);
  const __m128 absmask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  while (top > 0) {
    const OccWalkEntry &e = stack[--top];
    if (e.whole) {
      occ_gather_node(tree, tree->walk_summary[e.node], e, g);
      continue;
    }
    /* e's slot is taken by the first child pushed. */
    const int node = e.node;
    const OccWalkNode &wn = tree->walk[node];
    alignas(16) float vx[8], vy[8], vz[8], d2[8];
    int keep = 0, whole = 0, faceslots = 0;
    for (int h = 0; h < 8; h += 4) {
      const __m128 x = _mm_sub_ps(_mm_load_ps(wn.cx + h), px);
      const __m128 y = _mm_sub_ps(_mm_load_ps(wn.cy + h), py);
      const __m128 z = _mm_sub_ps(_mm_load_ps(wn.cz + h), pz);
      const __m128 dd = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)), eps);
      const __m128 nv = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)),
                                   _mm_mul_ps(nz, z));
      const __m128i child = _mm_load_si128(reinterpret_cast<const __m128i *>(wn.child + h));
      const __m128 isnode = _mm_castsi128_ps(_mm_cmpgt_epi32(child, _mm_setzero_si128()));
      const __m128 isface = _mm_castsi128_ps(_mm_cmplt_epi32(child, _mm_setzero_si128()));
      const __m128 w = _mm_and_ps(isnode, _mm_cmplt_ps(_mm_load_ps(wn.size + h),
                                                       _mm_mul_ps(dd, err)));
      const __m128 limit = _mm_sub_ps(zero, _mm_add_ps(_mm_mul_ps(vnlen, _mm_load_ps(wn.reach + h)),
                                                        vmargin));
      const __m128 ahead = _mm_andnot_ps(_mm_cmplt_ps(nv, limit), _mm_or_ps(isnode, isface));
      /* Whole: in front of the plane; opened nodes and faces: not wholly behind it. */
      const __m128 k = _mm_or_ps(_mm_and_ps(w, _mm_cmpgt_ps(nv, zero)), _mm_andnot_ps(w, ahead));
      keep |= _mm_movemask_ps(k) << h;
      whole |= _mm_movemask_ps(w) << h;
      faceslots |= _mm_movemask_ps(isface) << h;
      _mm_store_ps(vx + h, x);
      _mm_store_ps(vy + h, y);
      _mm_store_ps(vz + h, z);
      _mm_store_ps(d2 + h, dd);
    }
    /* The faces the clip leaves something of: a corner at a signed distance n.c - n.p (as
     * the clip makes it) of at least 1e-6. */
    int corner_bits[4] = {0, 0, 0, 0};
    const int faces = keep & faceslots;
    if (faces) {
      const OccWalkCorners &wc = tree->walk_corners[node];
      for (int h = 0; h < 8; h += 4) {
        if (!((faces >> h) & 15)) {
          continue;
        }
        for (int k = 0; k < 4; k++) {
          const __m128 d = _mm_sub_ps(
              _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, _mm_load_ps(wc.x[k] + h)),
                                    _mm_mul_ps(ny, _mm_load_ps(wc.y[k] + h))),
                         _mm_mul_ps(nz, _mm_load_ps(wc.z[k] + h))),
              vnp);
          const __m128 ahead = _mm_and_ps(_mm_cmpge_ps(_mm_and_ps(d, absmask), tiny),
                                          _mm_cmpgt_ps(d, zero));
          corner_bits[k] |= _mm_movemask_ps(ahead) << h;
        }
      }
      keep &= ~(faces & ~(corner_bits[0] | corner_bits[1] | corner_bits[2] | corner_bits[3]));
    }
    /* Each kept child is asked for as soon as it is known to be read. The children are pushed
     * first (they add nothing until popped), then the faces gathered in order. */
    OccWalkEntry *taken[8];
    int ntaken = 0;
    for (int m = keep; m; m &= m - 1) {
      const int b = __builtin_ctz(m);
      const int c = wn.child[b];
      if (c < 0) {
        const int a = -c - 1;
        _mm_prefetch(reinterpret_cast<const char *>(&tree->walk_face[a]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(&tree->occlusion[a]), _MM_HINT_T0);
        if (tree->rad) {
          _mm_prefetch(reinterpret_cast<const char *>(tree->rad[a]), _MM_HINT_T0);
        }
        continue;
      }
      assert(top < room);
      OccWalkEntry &push = stack[top++];
      push.node = c;
      push.whole = (whole >> b) & 1;
      push.v[0] = vx[b];
      push.v[1] = vy[b];
      push.v[2] = vz[b];
      push.d2 = d2[b];
      if (push.whole) {
        _mm_prefetch(reinterpret_cast<const char *>(&tree->walk_summary[c]), _MM_HINT_T0);
        taken[ntaken++] = &push;
      }
      else {
        const char *at = reinterpret_cast<const char *>(&tree->walk[c]);
        for (int line = 0; line < int(sizeof(OccWalkNode)); line += 64) {
          _mm_prefetch(at + line, _MM_HINT_T0);
        }
        at = reinterpret_cast<const char *>(&tree->walk_corners[c]);
        for (int line = 0; line < int(sizeof(OccWalkCorners)); line += 64) {
          _mm_prefetch(at + line, _MM_HINT_T0);
        }
      }
    }
    if (ntaken) {
      occ_entries_solid_angle(tree, taken, ntaken, n);
    }
    for (int m = keep & faceslots; m; m &= m - 1) {
      const int b = __builtin_ctz(m);
      const int a = -wn.child[b] - 1;
      const OcclusionFace &f = tree->walk_face[a].face;
      if (exclude && exclude->obi == f.obi && exclude->facenr == f.facenr) {
        continue;
      }
      const float v[3] = {vx[b], vy[b], vz[b]};
      int ahead = 0;
      for (int k = 0; k < 4; k++) {
        ahead |= ((corner_bits[k] >> b) & 1) << k;
      }
      occ_gather_face(tree, a, ahead, p, v, d2[b], n, want_bent, g);
    }
  }
  (void)room;
  if (occ) {
    *occ = g.occ;
  }
  if (rad) {
    QVI_v3_copy(rad, g.rad);
  }
  if (bentn) {
    const float len = std::sqrt(QVI_v3_dot(g.bent, g.bent));
    if (len < 1e-35f) {
      bentn[0] = bentn[1] = bentn[2] = 0.0f;
    }
    else {
      QVI_v3_scale(bentn, g.bent, 1.0f / len);
    }
  }
}
