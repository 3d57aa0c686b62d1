/* Implicit cloth solver: a linearised backward Euler step per sub-step,
 *   (M - h dF/dv - h^2 dF/dx) dv = h f + h^2 dF/dx v,
 * solved with a conjugate gradient that holds pinned vertices (Baraff and Witkin, "Large Steps
 * in Cloth Simulation", 1998). Forces: gravity, air drag, force fields with wind over the
 * faces, springs, hair velocity smoothing. Collisions correct each sub-step's positions. */
#include "cloth_implicit.h"
#include "cloth_parallel.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_cloth.h"
#include "QKE_collision.h"
#include "QKE_effectors.h"
#include "QKE_global.h"
#include "QVI_cpu.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "physics_types.h"
#include "scene_types.h"

static constexpr float IMPLICIT_EPSILON = 1.1920929e-07f;
static constexpr float IMPLICIT_DRAG_SCALE = 0.01f;
static constexpr float IMPLICIT_WIND_FACTOR = 0.02f;
static constexpr float IMPLICIT_BEND_DIVISOR = 20.0f;
static constexpr int IMPLICIT_CG_ITERATIONS = 100;
/* Indices per range when a loop is split over threads. */
static constexpr unsigned IMPLICIT_ROW_GRAIN = 512;

static constexpr unsigned IMPLICIT_SPRING_GRAIN = 2048;

/* What a spring's evaluation reads of it, packed for the solver's walk. */
struct SpringConstants {
  int vertex_a, vertex_b;
  float rest_length, stiffness_weight;
  int spring_type;
};

static inline SpringConstants spring_constants_of(const ClothSpring &s)
{
  return SpringConstants{s.vertex_a, s.vertex_b, s.rest_length, s.stiffness_weight,
                         s.spring_type};
}

/* Springs evaluated together, and the springs' constants field by field: the table ends with
 * SPRING_LANES zeroed springs, so a group of lanes starting at any spring reads inside it. */
static constexpr unsigned SPRING_LANES = 8;
struct SpringTable {
  int *vertex_a, *vertex_b, *spring_type;
  float *rest_length, *stiffness_weight;
};

static void spring_table_free(SpringTable *t)
{
  if (!t) {
    return;
  }
  void *blocks[] = {t->vertex_a, t->vertex_b, t->spring_type, t->rest_length,
                    t->stiffness_weight};
  for (void *p : blocks) {
    if (p) {
      MEM_free_block(p);
    }
  }
  MEM_free_block(t);
}

static SpringTable *spring_table_alloc(size_t springs)
{
  SpringTable *t = MEM_calloc_struct<SpringTable>("implicit vecmat");
  if (!t || springs > SIZE_MAX / sizeof(float) - SPRING_LANES) {
    spring_table_free(t);
    return nullptr;
  }
  const size_t n = springs + SPRING_LANES;
  t->vertex_a = MEM_calloc_array<int>(n, "implicit vecmat");
  t->vertex_b = MEM_calloc_array<int>(n, "implicit vecmat");
  t->spring_type = MEM_calloc_array<int>(n, "implicit vecmat");
  t->rest_length = MEM_calloc_array<float>(n, "implicit vecmat");
  t->stiffness_weight = MEM_calloc_array<float>(n, "implicit vecmat");
  if (!t->vertex_a || !t->vertex_b || !t->spring_type || !t->rest_length ||
      !t->stiffness_weight) {
    spring_table_free(t);
    return nullptr;
  }
  return t;
}

static inline void spring_table_set(SpringTable &t, size_t u, const ClothSpring &s)
{
  t.vertex_a[u] = s.vertex_a;
  t.vertex_b[u] = s.vertex_b;
  t.spring_type[u] = s.spring_type;
  t.rest_length[u] = s.rest_length;
  t.stiffness_weight[u] = s.stiffness_weight;
}

static inline SpringConstants spring_table_get(const SpringTable &t, unsigned u)
{
  return SpringConstants{t.vertex_a[u], t.vertex_b[u], t.rest_length[u], t.stiffness_weight[u],
                         t.spring_type[u]};
}

/* The direction and stretch of a spring: independent of everything else it computes, so the
 * solver runs it for all springs first and lets their square roots and divisions overlap. */
struct SpringGeometry {
  float n[3];
  float length, nu, ratio; /* ratio = rest / length, 0 at zero length */
};

struct SpringEval {
  float force[3];
  float jacobian_position[3][3], jacobian_velocity[3][3];
};

/* ------------------------------------------------------------------ */
/* Vectors and blocks */

float (*svec_alloc(size_t n))[3]
{
  /* One entry more, so that the last can be read four floats at a time. */
  if (n >= SIZE_MAX / sizeof(float[3]) - 1) {
    return nullptr;
  }
  return MEM_calloc_array<float[3]>(std::max<size_t>(n, 1) + 1, "cloth_implicit_alloc_vector");
}

MatrixBlock *bmat_alloc(size_t vertex_blocks, size_t spring_blocks)
{
  if (vertex_blocks > UINT32_MAX || spring_blocks > UINT32_MAX - vertex_blocks) {
    return nullptr;
  }
  const size_t total = std::max<size_t>(vertex_blocks + spring_blocks, 1);
  MatrixBlock *A = MEM_calloc_array<MatrixBlock>(total, "cloth_implicit_alloc_matrix");
  if (A) {
    A[0].vertex_blocks = unsigned(vertex_blocks);
    A[0].spring_blocks = unsigned(spring_blocks);
  }
  return A;
}

static inline unsigned bmat_total(const MatrixBlock *A)
{
  return A[0].vertex_blocks + A[0].spring_blocks;
}

static inline void m3_mul_v3_add(float r[3], const float m[3][3], const float v[3])
{
  r[0] += m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2];
  r[1] += m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2];
  r[2] += m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2];
}

static inline void m3_outer_scaled(float M[3][3], const float a[3], const float b[3], float s)
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      M[i][j] = s * a[i] * b[j];
    }
  }
}

static inline double svec_dot(const float (*a)[3], const float (*b)[3], unsigned n)
{
  double sum = 0.0;
  for (unsigned i = 0; i < n; i++) {
    sum += double(a[i][0] * b[i][0] + a[i][1] * b[i][1] + a[i][2] * b[i][2]);
  }
  return sum;
}

BlockRows *block_rows_build(const MatrixBlock *A)
{
  const unsigned nv = A[0].vertex_blocks;
  const unsigned total = bmat_total(A);
  const size_t entries = 2 * size_t(total - nv);
  BlockRows *rows = MEM_calloc_struct<BlockRows>("cloth_implicit_alloc_rows");
  if (!rows) {
    return nullptr;
  }
  const unsigned springs = std::max(total - nv, 1u);
  rows->start = MEM_calloc_array<unsigned>(size_t(nv) + 1, "cloth_implicit_alloc_rows");
  rows->entries = MEM_calloc_array<BlockRowEntry>(std::max<size_t>(entries, 1),
                                                  "cloth_implicit_alloc_rows");
  rows->packed = MEM_calloc_array<float[3][4]>(std::max(total, 1u), "cloth_implicit_alloc_rows");
  rows->ends = MEM_calloc_array<unsigned[2]>(springs, "cloth_implicit_alloc_rows");
  rows->acting = MEM_calloc_array<float[3][4]>(springs, "cloth_implicit_alloc_rows");
  rows->acting_ends = MEM_calloc_array<unsigned[2]>(springs, "cloth_implicit_alloc_rows");
  rows->acting_entries = MEM_calloc_array<BlockRowEntry>(std::max<size_t>(entries, 1),
                                                         "cloth_implicit_alloc_rows");
  rows->acting_count = MEM_calloc_array<unsigned>(std::max(nv, 1u), "cloth_implicit_alloc_rows");
  rows->residual = MEM_calloc_array<float[4]>(std::max(nv, 1u), "cloth_implicit_alloc_vector");
  rows->direction = MEM_calloc_array<float[4]>(std::max(nv, 1u), "cloth_implicit_alloc_vector");
  rows->product = MEM_calloc_array<float[4]>(std::max(nv, 1u), "cloth_implicit_alloc_vector");
  rows->terms = MEM_calloc_array<float>(std::max(nv, 1u), "cloth_implicit_alloc_vector");
  if (!rows->start || !rows->entries || !rows->packed || !rows->ends || !rows->acting ||
      !rows->acting_ends || !rows->acting_entries || !rows->acting_count || !rows->residual || !rows->direction || !rows->product ||
      !rows->terms) {
    block_rows_free(rows);
    return nullptr;
  }
  unsigned *start = rows->start;
  for (unsigned i = nv; i < total; i++) {
    start[A[i].column + 1]++;
    start[A[i].row + 1]++;
    rows->ends[i - nv][0] = A[i].column;
    rows->ends[i - nv][1] = A[i].row;
    rows->span = std::max(rows->span, A[i].row > A[i].column ? A[i].row - A[i].column :
                                                               A[i].column - A[i].row);
  }
  for (unsigned i = 0; i < nv; i++) {
    start[i + 1] += start[i];
  }
  /* In block order, and within a block the column's entry first: the order in which a pass
   * over the blocks would add them to each row. */
  unsigned *fill = MEM_calloc_array<unsigned>(std::max(nv, 1u), "cloth_implicit_alloc_rows");
  if (!fill) {
    block_rows_free(rows);
    return nullptr;
  }
  memcpy(fill, start, sizeof(unsigned) * nv);
  for (unsigned i = nv; i < total; i++) {
    rows->entries[fill[A[i].column]++] = BlockRowEntry{i, A[i].row};
    rows->entries[fill[A[i].row]++] = BlockRowEntry{i, A[i].column};
  }
  MEM_free_block(fill);
  block_rows_pack(rows, A);
  return rows;
}

static inline void block_pack(float P[3][4], const float m[3][3])
{
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      P[c][r] = m[r][c];
    }
    P[c][3] = 0.0f;
  }
}

void block_rows_pack(BlockRows *rows, const MatrixBlock *A)
{
  const unsigned total = bmat_total(A);
  for (unsigned i = 0; i < total; i++) {
    block_pack(rows->packed[i], A[i].m);
  }
}

void block_rows_free(BlockRows *rows)
{
  if (!rows) {
    return;
  }
  void *blocks[] = {rows->start,          rows->entries,      rows->packed,
                    rows->ends,           rows->acting,       rows->acting_ends,
                    rows->acting_entries, rows->acting_count, rows->residual,
                    rows->direction,      rows->product,      rows->terms};
  for (void *p : blocks) {
    if (p) {
      MEM_free_block(p);
    }
  }
  MEM_free_block(rows);
}

/* Adds row i's spring blocks of A times v, in block order, to o. */
static inline void bmat_row_add(const BlockRows &R, const MatrixBlock *A, const float (*v)[3],
                                unsigned i, float &o0, float &o1, float &o2)
{
  for (unsigned e = R.start[i], end = R.start[i + 1]; e < end; e++) {
    const float(*b)[3] = A[R.entries[e].block].m;
    const float *y = v[R.entries[e].other];
    const float y0 = y[0], y1 = y[1], y2 = y[2];
    o0 += b[0][0] * y0 + b[0][1] * y1 + b[0][2] * y2;
    o1 += b[1][0] * y0 + b[1][1] * y1 + b[1][2] * y2;
    o2 += b[2][0] * y0 + b[2][1] * y1 + b[2][2] * y2;
  }
}

/* Spring blocks are symmetric, so a block adds m v[row] to its column and m v[column] to its
 * row. Each row is summed in registers over its own list: no row waits on another's store. */
void bmat_mul_svec(float (*r)[3], const MatrixBlock *A, const float (*v)[3],
                   const BlockRows *rows)
{
  BlockRows *built = rows ? nullptr : block_rows_build(A);
  if (!rows && !built) {
    return;
  }
  const BlockRows &R = rows ? *rows : *built;
  const unsigned nv = A[0].vertex_blocks;
  cloth_parallel_for(nv, IMPLICIT_ROW_GRAIN, [&](unsigned first, unsigned last) {
    for (unsigned i = first; i < last; i++) {
      const float(*m)[3] = A[i].m;
      const float *x = v[A[i].column];
      float o0 = m[0][0] * x[0] + m[0][1] * x[1] + m[0][2] * x[2];
      float o1 = m[1][0] * x[0] + m[1][1] * x[1] + m[1][2] * x[2];
      float o2 = m[2][0] * x[0] + m[2][1] * x[1] + m[2][2] * x[2];
      bmat_row_add(R, A, v, i, o0, o1, o2);
      r[i][0] = o0;
      r[i][1] = o1;
      r[i][2] = o2;
    }
  });
  block_rows_free(built);
}

static void svec_filter(float (*v)[3], const MatrixBlock *S)
{
  for (unsigned i = 0; i < S[0].vertex_blocks; i++) {
    float *e = v[S[i].row];
    const float t[3] = {e[0], e[1], e[2]};
    e[0] = e[1] = e[2] = 0.0f;
    m3_mul_v3_add(e, S[i].m, t);
  }
}

/* Vectors of the conjugate gradient: one padded entry per vertex, the fourth lane zero. */
typedef float v4f __attribute__((vector_size(16)));

static inline v4f v4_splat(float x)
{
  return v4f{x, x, x, x};
}

/* Applies S's blocks [first, last) to their rows of v, in order. */
static void pvec_filter_blocks(v4f *v, const MatrixBlock *S, unsigned first, unsigned last)
{
  for (unsigned i = first; i < last; i++) {
    v4f &e = v[S[i].row];
    const float(*m)[3] = S[i].m;
    const float t0 = e[0], t1 = e[1], t2 = e[2];
    e = v4f{0.0f + (m[0][0] * t0 + m[0][1] * t1 + m[0][2] * t2),
            0.0f + (m[1][0] * t0 + m[1][1] * t1 + m[1][2] * t2),
            0.0f + (m[2][0] * t0 + m[2][1] * t1 + m[2][2] * t2), 0.0f};
  }
}

static void pvec_filter(v4f *v, const MatrixBlock *S)
{
  pvec_filter_blocks(v, S, 0, S[0].vertex_blocks);
}

/* The first of S's blocks whose row is at least row, for S in row order. */
static unsigned filter_block_at(const MatrixBlock *S, unsigned row)
{
  unsigned lo = 0, hi = S[0].vertex_blocks;
  while (lo < hi) {
    const unsigned mid = lo + (hi - lo) / 2;
    if (S[mid].row < row) {
      lo = mid + 1;
    }
    else {
      hi = mid;
    }
  }
  return lo;
}

static bool filter_in_row_order(const MatrixBlock *S)
{
  for (unsigned i = 1; i < S[0].vertex_blocks; i++) {
    if (S[i].row < S[i - 1].row) {
      return false;
    }
  }
  return true;
}

static inline double pvec_dot(const v4f *a, const v4f *b, unsigned n)
{
  double sum = 0.0;
  for (unsigned i = 0; i < n; i++) {
    sum += double(a[i][0] * b[i][0] + a[i][1] * b[i][1] + a[i][2] * b[i][2]);
  }
  return sum;
}

/* Adding a zero term to a float sum changes it only when the sum is -0 (to +0), and once a
 * nonzero term comes both sums agree again: a sum that left out zero terms is exact unless it
 * ended at -0. Only the first three lanes carry values. */
static inline bool v4_has_negative_zero(v4f a)
{
  typedef int v4i __attribute__((vector_size(16)));
  v4i bits;
  memcpy(&bits, &a, sizeof(bits));
  const int negative_zero = int(0x80000000u);
  return (bits[0] == negative_zero) | (bits[1] == negative_zero) | (bits[2] == negative_zero);
}

static inline float v4_dot3(v4f a, v4f b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static inline v4f v4_block_apply(const v4f (&b)[3], v4f z)
{
  return b[0] * v4_splat(z[0]) + b[1] * v4_splat(z[1]) + b[2] * v4_splat(z[2]);
}

/* Row i of A x summed as bmat_mul_svec sums it: its diagonal block, then its spring blocks in
 * block order. */
static inline v4f pmat_row(const BlockRows &R, const v4f *x, unsigned i)
{
  const v4f(*P)[3] = reinterpret_cast<const v4f(*)[3]>(R.packed);
  v4f acc = v4_block_apply(P[i], x[i]);
  for (unsigned e = R.start[i], end = R.start[i + 1]; e < end; e++) {
    acc += v4_block_apply(P[R.entries[e].block], x[R.entries[e].other]);
  }
  return acc;
}

static inline bool v4_block_nonzero(const v4f (&b)[3])
{
  typedef int v4i __attribute__((vector_size(16)));
  const v4f zero = v4_splat(0.0f);
  const v4i nonzero = (b[0] != zero) | (b[1] != zero) | (b[2] != zero);
  return (nonzero[0] | nonzero[1] | nonzero[2] | nonzero[3]) != 0;
}

/* Keeps, for rows [first, last), the entries whose blocks are not zero in R.acting_entries, for
 * pmat_mul_pvec on several threads: a row gathered over them alone reads about half the blocks. */
static void pmat_gather_acting_rows(const BlockRows &R, unsigned first, unsigned last)
{
  const v4f(*P)[3] = reinterpret_cast<const v4f(*)[3]>(R.packed);
  for (unsigned i = first; i < last; i++) {
    BlockRowEntry *kept = R.acting_entries + R.start[i];
    unsigned count = 0;
    for (unsigned e = R.start[i], end = R.start[i + 1]; e < end; e++) {
      kept[count] = R.entries[e];
      count += v4_block_nonzero(P[R.entries[e].block]) ? 1 : 0;
    }
    R.acting_count[i] = count;
  }
}

/* Row i as pmat_row sums it, over the blocks that are not zero alone: exact unless the row ends
 * at -0 (see v4_has_negative_zero), when all its blocks are summed again. */
static inline v4f pmat_row_acting(const BlockRows &R, const v4f *x, unsigned i)
{
  const v4f(*P)[3] = reinterpret_cast<const v4f(*)[3]>(R.packed);
  v4f acc = v4_block_apply(P[i], x[i]);
  const BlockRowEntry *kept = R.acting_entries + R.start[i];
  for (unsigned k = 0, count = R.acting_count[i]; k < count; k++) {
    acc += v4_block_apply(P[kept[k].block], x[kept[k].other]);
  }
  if (__builtin_expect(v4_has_negative_zero(acc), 0)) {
    acc = pmat_row(R, x, i);
  }
  return acc;
}

/* Copies the spring blocks that are not zero, with their ends, in block order to R.acting, for
 * pmat_mul_pvec on one thread; returns their count. */
static unsigned pmat_gather_acting(const BlockRows &R, unsigned nv, unsigned springs)
{
  const v4f(*P)[3] = reinterpret_cast<const v4f(*)[3]>(R.packed);
  v4f(*acting)[3] = reinterpret_cast<v4f(*)[3]>(R.acting);
  unsigned count = 0;
  for (unsigned u = 0; u < springs; u++) {
    const v4f(&b)[3] = P[nv + u];
    /* Written either way, kept by counting it: about half are zero, in no pattern a branch
     * could guess. count <= u, inside the copy. */
    memcpy(acting[count], b, sizeof(b));
    memcpy(R.acting_ends[count], R.ends[u], sizeof(R.ends[u]));
    count += v4_block_nonzero(b) ? 1 : 0;
  }
  return count;
}

/* r = A x over the packed columns: each lane sums its row of a block in the order of the
 * scalar product, and each row its blocks in block order, so the result is the same. On the
 * caller alone (acting >= 0, the count pmat_gather_acting gave) each block that is not zero is
 * read once and added to both its rows, in block order; a row that ends at -0 is summed again
 * over all its blocks. On the pool, each row is gathered in registers over the entries
 * pmat_gather_acting_rows kept. With dots, dots[i] gets x[i] . r[i] as pvec_dot sums it. */
static void pmat_mul_pvec(v4f *__restrict r, const BlockRows &R, const v4f *__restrict x,
                          unsigned nv, int acting, float *__restrict dots)
{
  if (acting >= 0) {
    const v4f(*P)[3] = reinterpret_cast<const v4f(*)[3]>(R.packed);
    const v4f(*B)[3] = reinterpret_cast<const v4f(*)[3]>(R.acting);
    for (unsigned i = 0; i < nv; i++) {
      r[i] = v4_block_apply(P[i], x[i]);
    }
    for (unsigned k = 0; k < unsigned(acting); k++) {
      const unsigned column = R.acting_ends[k][0], row = R.acting_ends[k][1];
      r[column] += v4_block_apply(B[k], x[row]);
      r[row] += v4_block_apply(B[k], x[column]);
    }
    for (unsigned i = 0; i < nv; i++) {
      if (__builtin_expect(v4_has_negative_zero(r[i]), 0)) {
        r[i] = pmat_row(R, x, i);
      }
      if (dots) {
        dots[i] = v4_dot3(x[i], r[i]);
      }
    }
    return;
  }
  cloth_parallel_for(nv, IMPLICIT_ROW_GRAIN, [&](unsigned first, unsigned last) {
    for (unsigned i = first; i < last; i++) {
      r[i] = pmat_row_acting(R, x, i);
      if (dots) {
        dots[i] = v4_dot3(x[i], r[i]);
      }
    }
  });
}

int cg_filtered_solve(float (*dv)[3], const MatrixBlock *A, const float (*b)[3],
                      const MatrixBlock *S, int *r_iterations, const BlockRows *rows)
{
  const unsigned n = A[0].vertex_blocks;
  int iterations = 0;
  /* Without prebuilt rows A's diagonal blocks may act on any vertex: sum in place. */
  if (!rows) {
    float(*r)[3] = svec_alloc(n);
    float(*d)[3] = svec_alloc(n);
    float(*q)[3] = svec_alloc(n);
    BlockRows *built = block_rows_build(A);
    if (r && d && q && built) {
      svec_filter(dv, S);
      bmat_mul_svec(q, A, dv, built);
      for (unsigned i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) {
          r[i][k] = b[i][k] - q[i][k];
        }
      }
      svec_filter(r, S);
      memcpy(d, r, sizeof(float[3]) * n);
      double delta = svec_dot(r, r, n);
      const double target = 0.01 * delta;
      while (delta > target && iterations < IMPLICIT_CG_ITERATIONS) {
        bmat_mul_svec(q, A, d, built);
        svec_filter(q, S);
        const double dq = svec_dot(d, q, n);
        if (dq == 0.0) {
          break;
        }
        const float alpha = float(delta / dq);
        for (unsigned i = 0; i < n; i++) {
          for (int k = 0; k < 3; k++) {
            dv[i][k] += alpha * d[i][k];
            r[i][k] -= alpha * q[i][k];
          }
        }
        const double delta_old = delta;
        delta = svec_dot(r, r, n);
        const float beta = float(delta / delta_old);
        for (unsigned i = 0; i < n; i++) {
          for (int k = 0; k < 3; k++) {
            d[i][k] = r[i][k] + beta * d[i][k];
          }
        }
        svec_filter(d, S);
        iterations++;
      }
    }
    for (void *p : {static_cast<void *>(r), static_cast<void *>(d), static_cast<void *>(q)}) {
      if (p) {
        MEM_free_block(p);
      }
    }
    block_rows_free(built);
    if (r_iterations) {
      *r_iterations = iterations;
    }
    return iterations < IMPLICIT_CG_ITERATIONS ? 1 : 0;
  }

  v4f *r = reinterpret_cast<v4f *>(rows->residual);
  v4f *d = reinterpret_cast<v4f *>(rows->direction);
  v4f *q = reinterpret_cast<v4f *>(rows->product);
  svec_filter(dv, S);
  for (unsigned i = 0; i < n; i++) {
    d[i] = v4f{dv[i][0], dv[i][1], dv[i][2], 0.0f};
  }
  int acting = -1;
  if (!cloth_parallel_splits(n, IMPLICIT_ROW_GRAIN)) {
    acting = int(pmat_gather_acting(*rows, n, A[0].spring_blocks));
  }
  else {
    cloth_parallel_for(n, IMPLICIT_ROW_GRAIN, [&](unsigned first, unsigned last) {
      pmat_gather_acting_rows(*rows, first, last);
    });
  }
  pmat_mul_pvec(q, *rows, d, n, acting, nullptr);
  for (unsigned i = 0; i < n; i++) {
    r[i] = v4f{b[i][0], b[i][1], b[i][2], 0.0f} - q[i];
  }
  pvec_filter(r, S);
  memcpy(d, r, sizeof(v4f) * n);
  double delta = pvec_dot(r, r, n);
  const double target = 0.01 * delta;
  float *terms = rows->terms;
  /* On the pool every vector op runs on the rows' own threads, where the product left them:
   * the caller only sums the rows' terms. A range's product reads d of the rows within the
   * blocks' span, so d's update and the product make one loop in two phases. */
  const bool on_pool = acting < 0 && filter_in_row_order(S);
  const unsigned reach = (rows->span + IMPLICIT_ROW_GRAIN - 1) / IMPLICIT_ROW_GRAIN;
  v4f beta4 = v4_splat(0.0f);
  while (delta > target && iterations < IMPLICIT_CG_ITERATIONS) {
    /* The product leaves each row's term of d . q; the filtered rows' are taken again. The
     * sums run over the rows in order, as pvec_dot sums. */
    if (on_pool) {
      const bool update = iterations > 0;
      cloth_parallel_phases(n, IMPLICIT_ROW_GRAIN, 2, reach,
                            [&](int phase, unsigned first, unsigned last) {
        const unsigned f0 = filter_block_at(S, first), f1 = filter_block_at(S, last);
        if (phase == 0) {
          if (update) {
            for (unsigned i = first; i < last; i++) {
              d[i] = r[i] + beta4 * d[i];
            }
            pvec_filter_blocks(d, S, f0, f1);
          }
          return;
        }
        for (unsigned i = first; i < last; i++) {
          q[i] = pmat_row_acting(*rows, d, i);
          terms[i] = v4_dot3(d[i], q[i]);
        }
        pvec_filter_blocks(q, S, f0, f1);
        for (unsigned k = f0; k < f1; k++) {
          terms[S[k].row] = v4_dot3(d[S[k].row], q[S[k].row]);
        }
      });
    }
    else {
      pmat_mul_pvec(q, *rows, d, n, acting, terms);
      pvec_filter(q, S);
      for (unsigned k = 0; k < S[0].vertex_blocks; k++) {
        const unsigned i = S[k].row;
        terms[i] = v4_dot3(d[i], q[i]);
      }
    }
    double dq = 0.0;
    for (unsigned i = 0; i < n; i++) {
      dq += double(terms[i]);
    }
    if (dq == 0.0) {
      break;
    }
    const float alpha = float(delta / dq);
    const v4f alpha4 = v4_splat(alpha);
    const double delta_old = delta;
    delta = 0.0;
    if (on_pool) {
      cloth_parallel_for(n, IMPLICIT_ROW_GRAIN, [&](unsigned first, unsigned last) {
        for (unsigned i = first; i < last; i++) {
          for (int k = 0; k < 3; k++) {
            dv[i][k] += alpha * d[i][k];
          }
          r[i] -= alpha4 * q[i];
          terms[i] = v4_dot3(r[i], r[i]);
        }
      });
      for (unsigned i = 0; i < n; i++) {
        delta += double(terms[i]);
      }
    }
    else {
      for (unsigned i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) {
          dv[i][k] += alpha * d[i][k];
        }
        r[i] -= alpha4 * q[i];
        delta += double(v4_dot3(r[i], r[i]));
      }
    }
    beta4 = v4_splat(float(delta / delta_old));
    /* On the pool, d is updated with the next product. */
    if (!on_pool) {
      for (unsigned i = 0; i < n; i++) {
        d[i] = r[i] + beta4 * d[i];
      }
      pvec_filter(d, S);
    }
    iterations++;
  }
  if (r_iterations) {
    *r_iterations = iterations;
  }
  return iterations < IMPLICIT_CG_ITERATIONS ? 1 : 0;
}

/* ------------------------------------------------------------------ */
/* Solver data */

static void implicit_data_free(ImplicitSolverData *id)
{
  void *blocks[] = {id->positions,      id->velocities,    id->next_positions,
                    id->next_velocities, id->forces,       id->right_side,
                    id->delta_v,        id->system_matrix, id->dfdv_matrix,
                    id->dfdx_matrix,    id->mass_matrix,   id->pin_filter,
                    id->spring_states,  id->spring_geometry};
  for (void *p : blocks) {
    if (p) {
      MEM_free_block(p);
    }
  }
  spring_table_free(id->springs);
  block_rows_free(id->rows);
  MEM_free_block(id);
}

int implicit_init(Object * /*ob*/, ClothModifierData *clmd)
{
  if (QKE_globals.debug_value > 0) {
    printf("implicit_init\n");
  }
  Cloth *cloth = clmd->clothObject;
  const size_t nv = cloth->vertex_count;
  const size_t ns = cloth->spring_count;
  ImplicitSolverData *id = MEM_calloc_struct<ImplicitSolverData>("implicit vecmat");
  if (!id) {
    return 0;
  }
  id->positions = svec_alloc(nv);
  id->velocities = svec_alloc(nv);
  id->next_positions = svec_alloc(nv);
  id->next_velocities = svec_alloc(nv);
  id->forces = svec_alloc(nv);
  id->right_side = svec_alloc(nv);
  id->delta_v = svec_alloc(nv);
  id->system_matrix = bmat_alloc(nv, ns);
  id->dfdv_matrix = bmat_alloc(nv, ns);
  id->dfdx_matrix = bmat_alloc(nv, ns);
  id->mass_matrix = bmat_alloc(nv, ns);
  id->pin_filter = bmat_alloc(nv, 0);
  if (!id->positions || !id->velocities || !id->next_positions || !id->next_velocities ||
      !id->forces || !id->right_side || !id->delta_v || !id->system_matrix || !id->dfdv_matrix ||
      !id->dfdx_matrix || !id->mass_matrix || !id->pin_filter) {
    implicit_data_free(id);
    return 0;
  }
  MatrixBlock *matrices[] = {id->system_matrix, id->dfdv_matrix, id->dfdx_matrix,
                             id->mass_matrix};
  unsigned pinned = 0;
  for (size_t i = 0; i < nv; i++) {
    for (MatrixBlock *A : matrices) {
      A[i].column = A[i].row = unsigned(i);
    }
    const ClothVertex &v = cloth->vertices[i];
    if (v.flags & CLOTH_VERTEX_PINNED) {
      id->pin_filter[pinned].pinned = 1;
      id->pin_filter[pinned].row = id->pin_filter[pinned].column = unsigned(i);
      pinned++;
    }
    for (int k = 0; k < 3; k++) {
      id->mass_matrix[i].m[k][k] = v.mass;
    }
  }
  id->pin_filter[0].vertex_blocks = pinned;
  id->springs = spring_table_alloc(ns);
  id->spring_states = MEM_calloc_array<SpringState>(std::max<size_t>(ns, 1), "implicit vecmat");
  id->spring_geometry = MEM_calloc_array<SpringGeometry>(std::max<size_t>(ns, 1),
                                                         "implicit vecmat");
  if (!id->springs || !id->spring_states || !id->spring_geometry) {
    implicit_data_free(id);
    return 0;
  }
  size_t u = 0;
  for (LinkNode *node = cloth->springs; node && u < ns; node = node->next, u++) {
    ClothSpring *s = static_cast<ClothSpring *>(node->value);
    spring_table_set(*id->springs, u, *s);
    for (MatrixBlock *A : matrices) {
      A[nv + u].row = unsigned(s->vertex_a);
      A[nv + u].column = unsigned(s->vertex_b);
    }
    s->block_index = int(nv + u);
  }
  id->rows = block_rows_build(id->system_matrix);
  if (!id->rows) {
    implicit_data_free(id);
    return 0;
  }
  for (size_t i = 0; i < nv; i++) {
    memcpy(id->positions[i], cloth->vertices[i].position, sizeof(float[3]));
  }
  cloth->solver_data = id;
  return 1;
}

int implicit_release(ClothModifierData *clmd)
{
  Cloth *cloth = clmd->clothObject;
  if (cloth && cloth->solver_data) {
    implicit_data_free(static_cast<ImplicitSolverData *>(cloth->solver_data));
    cloth->solver_data = nullptr;
  }
  return 1;
}

void implicit_set_positions(ClothModifierData *clmd)
{
  Cloth *cloth = clmd->clothObject;
  ImplicitSolverData *id = cloth ? static_cast<ImplicitSolverData *>(cloth->solver_data) :
                                   nullptr;
  if (!id) {
    return;
  }
  for (unsigned i = 0; i < cloth->vertex_count; i++) {
    memcpy(id->positions[i], cloth->vertices[i].position, sizeof(float[3]));
    memcpy(id->velocities[i], cloth->vertices[i].velocity, sizeof(float[3]));
  }
  if (QKE_globals.debug_value > 0) {
    printf("implicit_set_positions\n");
  }
}

/* ------------------------------------------------------------------ */
/* Springs */

/* Bending resistance curve over the compression ratio x = length / rest. */
static float bend_fb(float length, float rest)
{
  const float x = length / rest;
  const float x2 = x * x, x3 = x2 * x, x4 = x3 * x;
  return -11.541f * x4 + 34.193f * x3 - 39.083f * x2 + 23.116f * x - 9.713f;
}

static float bend_fb_derivative(float length, float rest)
{
  const float x = length / rest;
  const float x2 = x * x, x3 = x2 * x;
  return -46.164f * x3 + 102.579f * x2 - 78.166f * x + 23.116f;
}

float bend_force_star(float length, float rest, float kb, float cb)
{
  const float curve = kb * bend_fb(length, rest);
  const float linear = cb * (length - rest);
  return curve >= linear ? curve : linear;
}

float bend_force_star_jacobian(float length, float rest, float kb, float cb)
{
  const float curve = kb * bend_fb(length, rest);
  const float linear = cb * (length - rest);
  return curve < linear ? cb : kb * bend_fb_derivative(length, rest);
}

/* A spring's force and Jacobians; false (and all zero) when it does not act. */
static inline void spring_geometry(const SpringConstants &s, const float (*x)[3],
                                   const float (*v)[3], SpringGeometry &g)
{
  const int a = s.vertex_a, b = s.vertex_b;
  float e[3], u[3];
  for (int k = 0; k < 3; k++) {
    e[k] = x[b][k] - x[a][k];
    u[k] = v[b][k] - v[a][k];
  }
  const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  float n[3] = {0.0f, 0.0f, 0.0f};
  if (length > IMPLICIT_EPSILON) {
    for (int k = 0; k < 3; k++) {
      n[k] = e[k] / length;
    }
  }
  memcpy(g.n, n, sizeof(n));
  g.length = length;
  g.nu = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
  /* A spring pushed to zero length has no direction left to bend against. */
  g.ratio = length > IMPLICIT_EPSILON ? s.rest_length / length : 0.0f;
}

/* A spring's force and Jacobians; false when it does not act (out is then left as it was).
 * Fields the spring's kind does not set are zeroed only where the solver reads them. */
static inline bool spring_evaluate(const ClothSimSettings *sim, const ClothVertex *verts,
                                   const SpringConstants &s, const SpringGeometry &g,
                                   const float (*x)[3], float time, SpringEval &out)
{
  const int a = s.vertex_a;
  const float length = g.length;
  const float *n = g.n;
  const float nu = g.nu;
  const float rest = s.rest_length;
  const float w = s.stiffness_weight;
  const float avg = sim->avg_spring_len + IMPLICIT_EPSILON;

  if (s.spring_type & (CLOTH_SPRING_STRUCTURAL | CLOTH_SPRING_SHEAR)) {
    if (!(length > rest || (sim->flags & CLOTH_SIM_SPRINGS_PUSH))) {
      return false;
    }
    const float k = (std::fabs(sim->max_struct - sim->structural) * w + sim->structural) / avg;
    for (int i = 0; i < 3; i++) {
      out.force[i] = k * (length - rest) * n[i] + sim->Cdis * nu * n[i];
    }
    const float ratio = g.ratio;
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        const float identity = i == j ? 1.0f : 0.0f;
        out.jacobian_position[i][j] = -k * (ratio * (identity - n[i] * n[j]) - identity);
      }
    }
    m3_outer_scaled(out.jacobian_velocity, n, n, sim->Cdis);
  }
  else if (s.spring_type & CLOTH_SPRING_GOAL) {
    const ClothVertex &va = verts[a];
    const float k = ((std::fabs(sim->max_struct - sim->goalspring) * w + sim->goalspring) *
                     va.goal) /
                    avg;
    for (int i = 0; i < 3; i++) {
      const float target =
          va.previous_position[i] + time * (va.goal_position[i] - va.previous_position[i]);
      out.force[i] = -k * (x[a][i] - target) + sim->goalfrict * 0.01f * nu * n[i];
    }
    memset(out.jacobian_position, 0, sizeof(out.jacobian_position));
    memset(out.jacobian_velocity, 0, sizeof(out.jacobian_velocity));
  }
  else {
    if (!(length < rest)) {
      return false;
    }
    const float k = (std::fabs(sim->max_bend - sim->bending) * w + sim->bending) /
                    (avg * IMPLICIT_BEND_DIVISOR);
    /* One evaluation of the curve serves the force and its slope. */
    const float curve = k * bend_fb(length, rest);
    const float linear = k * (length - rest);
    const float fstar = curve >= linear ? curve : linear;
    for (int i = 0; i < 3; i++) {
      out.force[i] = fstar * n[i];
    }
    const float slope = curve < linear ? k : k * bend_fb_derivative(length, rest);
    m3_outer_scaled(out.jacobian_position, n, n, slope);
    memset(out.jacobian_velocity, 0, sizeof(out.jacobian_velocity));
  }
  return true;
}

void cloth_spring_force_compute(const ClothModifierData *clmd, ClothSpring *s,
                                const float (*x)[3], const float (*v)[3], float time)
{
  SpringEval out = {};
  const SpringConstants c = spring_constants_of(*s);
  SpringGeometry g;
  spring_geometry(c, x, v, g);
  const bool active =
      spring_evaluate(clmd->sim_parms, clmd->clothObject->vertices, c, g, x, time, out);
  memcpy(s->force, out.force, sizeof(s->force));
  memcpy(s->jacobian_position, out.jacobian_position, sizeof(s->jacobian_position));
  memcpy(s->jacobian_velocity, out.jacobian_velocity, sizeof(s->jacobian_velocity));
  s->spring_flags = active ? s->spring_flags | CLOTH_SPRING_ACTIVE :
                             s->spring_flags & ~CLOTH_SPRING_ACTIVE;
}

/* ------------------------------------------------------------------ */
/* Hair smoothing */

int hair_grid_axis_cell(float co, float lo, float hi)
{
  const float extent = hi - lo;
  if (!(extent > 0.0f)) {
    return co == lo ? 0 : -1;
  }
  const float t = (co - lo) / extent * 9.99f;
  if (!(t >= 0.0f) || t >= 10.0f) {
    return -1;
  }
  return int(t);
}

static int hair_grid_cell(const float co[3], const float lo[3], const float hi[3])
{
  int cell[3];
  for (int k = 0; k < 3; k++) {
    cell[k] = hair_grid_axis_cell(co[k], lo[k], hi[k]);
    if (cell[k] < 0) {
      return -1;
    }
  }
  return (cell[0] * 10 + cell[1]) * 10 + cell[2];
}

void hair_grid_smoothing(ClothModifierData *clmd, const float (*x)[3], const float (*v)[3],
                         float (*f)[3], unsigned int n, float smoothing, float friction)
{
  ListBase *colliders = QKE_collider_cache_get(clmd->modifier.scene, nullptr, nullptr);
  const float s = 2.0f * smoothing, c = 2.0f * friction;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (unsigned i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      lo[k] = std::min(lo[k], x[i][k]);
      hi[k] = std::max(hi[k], x[i][k]);
    }
  }
  struct Cell {
    float velocity[3];
    int count;
  };
  static constexpr int CELLS = 1000;
  Cell *hair = MEM_calloc_array<Cell>(CELLS, "hair grid");
  Cell *coll = MEM_calloc_array<Cell>(CELLS, "collider grid");
  if (!hair || !coll) {
    MEM_free_block(hair);
    MEM_free_block(coll);
    QKE_collider_cache_free(&colliders);
    return;
  }
  int *vertex_cell = MEM_calloc_array<int>(std::max(n, 1u), "hair grid cells");
  for (unsigned i = 0; i < n && vertex_cell; i++) {
    vertex_cell[i] = hair_grid_cell(x[i], lo, hi);
    if (s > 0.0f && vertex_cell[i] >= 0) {
      Cell &cell = hair[vertex_cell[i]];
      for (int k = 0; k < 3; k++) {
        cell.velocity[k] += v[i][k];
      }
      cell.count++;
    }
  }
  if (colliders && c > 0.0f) {
    for (ColliderCache *cc = static_cast<ColliderCache *>(colliders->first); cc; cc = cc->next) {
      const CollisionModifierData *cmd = cc->collision_modifier;
      for (int j = 0; cmd && j < cmd->numverts; j++) {
        const int index = hair_grid_cell(cmd->xnew[j].co, lo, hi);
        if (index < 0) {
          continue;
        }
        for (int k = 0; k < 3; k++) {
          coll[index].velocity[k] += cmd->xnew[j].co[k] - cmd->x[j].co[k];
        }
        coll[index].count++;
      }
    }
  }
  for (int i = 0; i < CELLS; i++) {
    for (Cell *grid : {hair, coll}) {
      if (grid[i].count > 0) {
        for (int k = 0; k < 3; k++) {
          grid[i].velocity[k] /= float(grid[i].count);
        }
      }
    }
  }
  for (unsigned i = 0; i < n && vertex_cell; i++) {
    if (vertex_cell[i] < 0) {
      continue;
    }
    const Cell &h = hair[vertex_cell[i]];
    const Cell &o = coll[vertex_cell[i]];
    for (int k = 0; k < 3; k++) {
      f[i][k] += (h.velocity[k] - v[i][k]) * s;
      if (o.count > 0) {
        f[i][k] += (o.velocity[k] - v[i][k]) * c;
      }
    }
  }
  MEM_free_block(vertex_cell);
  MEM_free_block(hair);
  MEM_free_block(coll);
  QKE_collider_cache_free(&colliders);
}

/* ------------------------------------------------------------------ */
/* Forces */

static void cloth_wind_forces(ClothModifierData *clmd, ListBase *effectors, const float (*x)[3],
                              const float (*v)[3], float (*f)[3])
{
  Cloth *cloth = clmd->clothObject;
  const unsigned n = cloth->vertex_count;
  float(*wind)[3] = svec_alloc(n);
  if (!wind) {
    printf("winvec: out of memory in implicit.c\n");
    return;
  }
  for (unsigned i = 0; i < n; i++) {
    EffectorQueryPoint point;
    float co[3] = {x[i][0], x[i][1], x[i][2]};
    float vel[3] = {v[i][0], v[i][1], v[i][2]};
    QKE_effector_point_from_location(clmd->modifier.scene, co, vel, int(i), &point);
    QKE_effectors_apply(effectors, nullptr, clmd->sim_parms->effector_weights, &point, wind[i],
                        nullptr);
  }
  if (cloth->face_count) {
    for (unsigned i = 0; i < cloth->face_count; i++) {
      const MFace &face = cloth->faces[i];
      const int corners[4] = {face.v1, face.v2, face.v3, face.v4};
      const bool quad = face.v4 != 0;
      const float factor = (quad ? 0.25f : 0.33333334f) * IMPLICIT_WIND_FACTOR;
      float e1[3], e2[3], N[3];
      for (int k = 0; k < 3; k++) {
        e1[k] = quad ? x[face.v1][k] - x[face.v3][k] : x[face.v1][k] - x[face.v2][k];
        e2[k] = quad ? x[face.v2][k] - x[face.v4][k] : x[face.v2][k] - x[face.v3][k];
      }
      QVI_v3_cross(N, e1, e2);
      float nrm[3] = {N[0], N[1], N[2]};
      const float len2 = QVI_v3_dot(nrm, nrm);
      if (len2 > 1e-35f) {
        const float inv = 1.0f / std::sqrt(len2);
        for (float &c : nrm) {
          c *= inv;
        }
      }
      else {
        nrm[0] = nrm[1] = nrm[2] = 0.0f;
      }
      for (int c = 0; c < (quad ? 4 : 3); c++) {
        const float amount = factor * QVI_v3_dot(wind[corners[c]], N);
        for (int k = 0; k < 3; k++) {
          f[corners[c]][k] += amount * nrm[k];
        }
      }
    }
  }
  else {
    for (LinkNode *node = cloth->springs; node; node = node->next) {
      const ClothSpring *s = static_cast<const ClothSpring *>(node->value);
      if (!(s->spring_type & CLOTH_SPRING_STRUCTURAL)) {
        continue;
      }
      float e[3];
      for (int k = 0; k < 3; k++) {
        e[k] = x[s->vertex_a][k] - x[s->vertex_b][k];
      }
      const bool has_direction = QVI_v3_dot(e, e) > 0.0f;
      for (int end : {s->vertex_a, s->vertex_b}) {
        float along[3] = {0.0f, 0.0f, 0.0f};
        if (has_direction) {
          QVI_v3_project_onto(along, wind[end], e);
        }
        for (int k = 0; k < 3; k++) {
          f[end][k] += (wind[end][k] - along[k]) * s->rest_length * 0.01f;
        }
      }
    }
  }
  MEM_free_block(wind);
}

/* A spring's force and kind as of the last force evaluation, packed for the walk over each
 * vertex's springs (its Jacobians are read from its own blocks). */
struct SpringState {
  float force[3];
  int flags; /* SPRING_STATE_* */
};
enum { SPRING_STATE_ACTIVE = 1, SPRING_STATE_VELOCITY = 2, SPRING_STATE_FORCE_B = 4 };

static inline void m3_copy_sum(float M[3][3], const float A[3][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      M[i][j] = 0.0f + A[i][j];
    }
  }
}

/* The system of a step of length h: A = M - (h dF/dv + h^2 dF/dx), block by block. */
static inline void system_block(float A[3][3], const float M[3][3], const float dfdv[3][3],
                                const float dfdx[3][3], float h, float h2)
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      A[r][c] = M[r][c] - (h * dfdv[r][c] + h2 * dfdx[r][c]);
    }
  }
}

/* Springs touching one vertex whose right-side terms are kept while its blocks are summed; a
 * vertex with more walks its springs again. */
static constexpr unsigned IMPLICIT_ROW_TERMS = 32;

/* Applies the springs to vertices [first, last): each vertex's force and blocks of dF/dv and
 * dF/dx summed over the springs touching it in list order (as applying the springs one after
 * the other would), its block of the system and its entry of the right side
 * h f + h^2 dF/dx v. The springs' own blocks are already written. */
static void cloth_spring_force_apply(ImplicitSolverData *id, float (*f)[3], const float (*v)[3],
                                     MatrixBlock *dfdv, MatrixBlock *dfdx, float drag, float h,
                                     unsigned first, unsigned last)
{
  const BlockRows &R = *id->rows;
  const SpringState *states = id->spring_states;
  MatrixBlock *A = id->system_matrix;
  const unsigned n = A[0].vertex_blocks;
  const float h2 = h * h;
  /* The sums by rows of four lanes, the fourth dropped: a row of a block read with the float
   * after it (inside the block: the next row, or the block's column), masked. */
  typedef int v4i __attribute__((vector_size(16)));
  const v4i first_three = {-1, -1, -1, 0};
  auto row_of = [&](const float *p) {
    v4f r;
    memcpy(&r, p, sizeof(r));
    return v4f(v4i(r) & first_three);
  };
  static_assert(offsetof(MatrixBlock, column) == sizeof(float[3][3]));
  for (unsigned i = first; i < last; i++) {
    v4f jv[3] = {{-drag, 0.0f, 0.0f, 0.0f}, {0.0f, -drag, 0.0f, 0.0f}, {0.0f, 0.0f, -drag, 0.0f}};
    v4f jx[3] = {};
    v4f force = {f[i][0], f[i][1], f[i][2], 0.0f};
    /* dF/dx v of each acting spring, in order, for the right side below. */
    float terms[IMPLICIT_ROW_TERMS][3];
    const bool keep_terms = R.start[i + 1] - R.start[i] <= IMPLICIT_ROW_TERMS;
    unsigned kept = 0;
    for (unsigned e = R.start[i], end = R.start[i + 1]; e < end; e++) {
      const unsigned block = R.entries[e].block;
      const SpringState &state = states[block - n];
      if (!(state.flags & SPRING_STATE_ACTIVE)) {
        continue;
      }
      if (keep_terms) {
        const float(*m)[3] = dfdx[block].m;
        const float *z = v[R.entries[e].other];
        const float z0 = z[0], z1 = z[1], z2 = z[2];
        terms[kept][0] = m[0][0] * z0 + m[0][1] * z1 + m[0][2] * z2;
        terms[kept][1] = m[1][0] * z0 + m[1][1] * z1 + m[1][2] * z2;
        terms[kept][2] = m[2][0] * z0 + m[2][1] * z1 + m[2][2] * z2;
        kept++;
      }
      if (state.flags & SPRING_STATE_VELOCITY) {
        for (int r = 0; r < 3; r++) {
          jv[r] -= row_of(dfdv[block].m[r]);
        }
      }
      /* A spring's block is (row, column) = (vertex_a, vertex_b); the row's entry is the
       * second of the block's two, so a goal spring (joining its vertex to itself) pulls
       * once. */
      const bool end_a = dfdx[block].row == i &&
                         (e + 1 == end || R.entries[e + 1].block != block);
      if (end_a) {
        force += row_of(state.force);
      }
      else if (state.flags & SPRING_STATE_FORCE_B) {
        force -= row_of(state.force);
      }
      for (int r = 0; r < 3; r++) {
        jx[r] -= row_of(dfdx[block].m[r]);
      }
    }
    for (int r = 0; r < 3; r++) {
      memcpy(dfdv[i].m[r], &jv[r], sizeof(float[3]));
      memcpy(dfdx[i].m[r], &jx[r], sizeof(float[3]));
    }
    memcpy(f[i], &force, sizeof(float[3]));
    const float(*jv_rows)[3] = dfdv[i].m;
    const float(*jx_rows)[3] = dfdx[i].m;
    system_block(A[i].m, id->mass_matrix[i].m, jv_rows, jx_rows, h, h2);
    block_pack(R.packed[i], A[i].m);
    /* The right side h f + h^2 dF/dx v, the product summed as bmat_mul_svec sums it: the kept
     * terms leave out only zero ones, exact unless a sum ends at -0 (see v4_has_negative_zero),
     * when all blocks are summed again. */
    const float *y = v[i];
    const float d0 = jx_rows[0][0] * y[0] + jx_rows[0][1] * y[1] + jx_rows[0][2] * y[2];
    const float d1 = jx_rows[1][0] * y[0] + jx_rows[1][1] * y[1] + jx_rows[1][2] * y[2];
    const float d2 = jx_rows[2][0] * y[0] + jx_rows[2][1] * y[1] + jx_rows[2][2] * y[2];
    float t0 = d0, t1 = d1, t2 = d2;
    for (unsigned k = 0; k < kept; k++) {
      t0 += terms[k][0];
      t1 += terms[k][1];
      t2 += terms[k][2];
    }
    if (!keep_terms || v4_has_negative_zero(v4f{t0, t1, t2, 0.0f})) {
      t0 = d0;
      t1 = d1;
      t2 = d2;
      bmat_row_add(R, dfdx, v, i, t0, t1, t2);
    }
    const float t[3] = {t0, t1, t2};
    for (int k = 0; k < 3; k++) {
      id->right_side[i][k] = h * force[k] + h2 * t[k];
    }
  }
}

/* What assembling the springs reads, for one evaluation. */
struct SpringPass {
  const ClothSimSettings *sim;
  const ClothVertex *verts;
  ImplicitSolverData *id;
  const float (*x)[3], (*v)[3];
  MatrixBlock *dfdv, *dfdx;
  float time, h;
};

/* Spring u's blocks of dF/dv, dF/dx and the system for step h (and its packed copy) from its
 * force and Jacobians, each written once, and its state. A spring that does not act has zero
 * blocks (+0: the solver data starts zeroed, and they are written so), so one that did not act
 * at the last evaluation either keeps them unwritten. */
static inline void spring_store(const SpringPass &p, unsigned u, const SpringConstants &s,
                                bool active, const SpringEval &out)
{
  static const float zero[3][3] = {};
  ImplicitSolverData *id = p.id;
  const unsigned k = id->system_matrix[0].vertex_blocks + u;
  const bool velocity = active && !(s.spring_type & CLOTH_SPRING_BENDING);
  SpringState &state = id->spring_states[u];
  if (!active && !(state.flags & SPRING_STATE_ACTIVE)) {
    state.flags = (s.spring_type & CLOTH_SPRING_GOAL) ? 0 : SPRING_STATE_FORCE_B;
    return;
  }
  float jv[3][3] = {}, jx[3][3] = {}, a[3][3];
  if (velocity) {
    m3_copy_sum(jv, out.jacobian_velocity);
  }
  if (active) {
    m3_copy_sum(jx, out.jacobian_position);
  }
  /* The mass matrix has no spring blocks. */
  system_block(a, zero, jv, jx, p.h, p.h * p.h);
  memcpy(p.dfdv[k].m, jv, sizeof(jv));
  memcpy(p.dfdx[k].m, jx, sizeof(jx));
  memcpy(id->system_matrix[k].m, a, sizeof(a));
  block_pack(id->rows->packed[k], a);
  memcpy(state.force, out.force, sizeof(state.force));
  state.flags = (active ? SPRING_STATE_ACTIVE : 0) | (velocity ? SPRING_STATE_VELOCITY : 0) |
                ((s.spring_type & CLOTH_SPRING_GOAL) ? 0 : SPRING_STATE_FORCE_B);
}

/* Springs [first, last) one at a time: all their geometry first, so that the square roots and
 * divisions of many springs overlap. */
static void springs_assemble_serial(const SpringPass &p, unsigned first, unsigned last)
{
  const SpringTable &t = *p.id->springs;
  SpringGeometry *geometry = p.id->spring_geometry;
  for (unsigned u = first; u < last; u++) {
    spring_geometry(spring_table_get(t, u), p.x, p.v, geometry[u]);
  }
  for (unsigned u = first; u < last; u++) {
    const SpringConstants s = spring_table_get(t, u);
    SpringEval out;
    const bool active = spring_evaluate(p.sim, p.verts, s, geometry[u], p.x, p.time, out);
    spring_store(p, u, s, active, out);
  }
}

bool cloth_springs_use_avx2 = true;

#if QVI_CPU_AVX2_VARIANTS
#define CLOTH_SPRINGS_AVX2 1
/* The lane vectors never cross a call that is not inlined. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float lane_f __attribute__((vector_size(32)));
typedef int lane_i __attribute__((vector_size(32)));
#define SPRING_LANES_INLINE __attribute__((target("avx2"), always_inline)) static inline

SPRING_LANES_INLINE lane_f lanes_load(const float *p)
{
  lane_f r;
  memcpy(&r, p, sizeof(r));
  return r;
}
SPRING_LANES_INLINE lane_i lanes_load(const int *p)
{
  lane_i r;
  memcpy(&r, p, sizeof(r));
  return r;
}
SPRING_LANES_INLINE void lanes_store(float *p, lane_f x)
{
  memcpy(p, &x, sizeof(x));
}
SPRING_LANES_INLINE lane_f lanes_splat(float x)
{
  return lane_f{x, x, x, x, x, x, x, x};
}
SPRING_LANES_INLINE lane_i lanes_splat(int x)
{
  return lane_i{x, x, x, x, x, x, x, x};
}

/* Four springs' values of one field in a row, turned into each spring's four values. */
typedef float quad_f __attribute__((vector_size(16)));
SPRING_LANES_INLINE quad_f quad_load(const float *p)
{
  quad_f r;
  memcpy(&r, p, sizeof(r));
  return r;
}
/* shufflevector: the shuffle both GCC and Clang (the fuzz build) know. */
SPRING_LANES_INLINE void quads_transpose(quad_f r[4])
{
  const quad_f t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
  const quad_f t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
  const quad_f t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
  const quad_f t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
  r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

/* A tile of springs' results field by field. */
static constexpr unsigned SPRING_TILE = 64;
struct SpringTile {
  alignas(32) float force[3][SPRING_TILE];
  alignas(32) float jv[3][3][SPRING_TILE], jx[3][3][SPRING_TILE], a[3][3][SPRING_TILE];
  alignas(32) int flags[SPRING_TILE];
};

/* The settings spring_evaluate reads, as it combines them. */
struct SpringLaneSettings {
  float avg, avg_bend, stretch_span, structural, bend_span, bending, damping, h, h2;
  bool push;
};

enum { SPRING_LANES_STRETCH = 1, SPRING_LANES_BEND = 2 };

/* The stretching lanes' value from a and the bending lanes' from b, for groups of the given
 * kinds. */
template <int Kinds, typename T>
__attribute__((target("avx2"), always_inline)) static inline T lanes_pick(lane_i stretching, T a,
                                                                          T b)
{
  if constexpr (Kinds == (SPRING_LANES_STRETCH | SPRING_LANES_BEND)) {
    return stretching ? a : b;
  }
  else if constexpr (Kinds == SPRING_LANES_STRETCH) {
    return a;
  }
  else {
    return b;
  }
}

/* A group's forces and Jacobians, as spring_evaluate computes them for its kinds, into the
 * tile at lane j. */
template <int Kinds>
__attribute__((target("avx2"), always_inline)) static inline void
spring_lanes_finish(const SpringLaneSettings &c, SpringTile &tile, unsigned j, lane_f length,
                    const lane_f n[3], lane_f nu, lane_f ratio, lane_f rest, lane_f weight,
                    lane_i type, lane_i stretch_kind)
{
  const lane_f zero = lanes_splat(0.0f), damping = lanes_splat(c.damping);
  const lane_i none = lanes_splat(0);
  /* Structural and shear. */
  lane_f ks{}, stretch{}, along{}, neg_ks{}, kb{}, fstar{}, slope{};
  lane_i ks_active{}, kb_active{};
  if constexpr (Kinds & SPRING_LANES_STRETCH) {
    ks = (lanes_splat(c.stretch_span) * weight + lanes_splat(c.structural)) / lanes_splat(c.avg);
    ks_active = (length > rest) | lanes_splat(c.push ? -1 : 0);
    stretch = ks * (length - rest);
    along = damping * nu;
    neg_ks = -ks;
  }

  /* Bending. */
  if constexpr (Kinds & SPRING_LANES_BEND) {
    kb = (lanes_splat(c.bend_span) * weight + lanes_splat(c.bending)) / lanes_splat(c.avg_bend);
    const lane_f x = length / rest;
    const lane_f x2 = x * x, x3 = x2 * x, x4 = x3 * x;
    const lane_f curve =
        kb * (lanes_splat(-11.541f) * x4 + lanes_splat(34.193f) * x3 - lanes_splat(39.083f) * x2 +
              lanes_splat(23.116f) * x - lanes_splat(9.713f));
    const lane_f linear = kb * (length - rest);
    fstar = curve >= linear ? curve : linear;
    slope = curve < linear ? kb
                           : kb * (lanes_splat(-46.164f) * x3 + lanes_splat(102.579f) * x2 -
                                   lanes_splat(78.166f) * x + lanes_splat(23.116f));
    kb_active = length < rest;
  }

  const lane_i active = lanes_pick<Kinds>(stretch_kind, ks_active, kb_active);
  const lane_i velocity = active & ((type & lanes_splat(CLOTH_SPRING_BENDING)) == none);
  for (int i = 0; i < 3; i++) {
    lanes_store(tile.force[i] + j,
                lanes_pick<Kinds>(stretch_kind, stretch * n[i] + along * n[i], fstar * n[i]));
  }
  for (int i = 0; i < 3; i++) {
    for (int k = 0; k < 3; k++) {
      const lane_f identity = lanes_splat(i == k ? 1.0f : 0.0f);
      const lane_f jx_stretch = neg_ks * (ratio * (identity - n[i] * n[k]) - identity);
      const lane_f jx_bend = slope * n[i] * n[k];
      const lane_f jv_stretch = damping * n[i] * n[k];
      const lane_f jx = active ? zero + lanes_pick<Kinds>(stretch_kind, jx_stretch, jx_bend) : zero;
      const lane_f jv = velocity ? zero + lanes_pick<Kinds>(stretch_kind, jv_stretch, zero) : zero;
      lanes_store(tile.jx[i][k] + j, jx);
      lanes_store(tile.jv[i][k] + j, jv);
      lanes_store(tile.a[i][k] + j, zero - (lanes_splat(c.h) * jv + lanes_splat(c.h2) * jx));
    }
  }
  const lane_i flags =
      (active & lanes_splat(SPRING_STATE_ACTIVE)) |
      (velocity & lanes_splat(SPRING_STATE_VELOCITY)) |
      (((type & lanes_splat(CLOTH_SPRING_GOAL)) == none) & lanes_splat(SPRING_STATE_FORCE_B));
  memcpy(tile.flags + j, &flags, sizeof(flags));
}

/* The coordinates of eight vertices, by axis: each vertex read as four floats (svec_alloc keeps
 * an entry past the last) and the eight turned around, which on the processors at hand costs a
 * fraction of a gather per axis. */
SPRING_LANES_INLINE void lanes_gather_vertices(const float (*p)[3], const int *index,
                                               lane_f r[3])
{
  __m256 q[4];
  for (int l = 0; l < 4; l++) {
    q[l] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p[index[l]])),
                                _mm_loadu_ps(p[index[l + 4]]), 1);
  }
  const __m256 t0 = _mm256_unpacklo_ps(q[0], q[1]), t1 = _mm256_unpackhi_ps(q[0], q[1]);
  const __m256 t2 = _mm256_unpacklo_ps(q[2], q[3]), t3 = _mm256_unpackhi_ps(q[2], q[3]);
  r[0] = lane_f(_mm256_shuffle_ps(t0, t2, 0x44));
  r[1] = lane_f(_mm256_shuffle_ps(t0, t2, 0xee));
  r[2] = lane_f(_mm256_shuffle_ps(t1, t3, 0x44));
}

/* Springs [u0, u0 + count) of a tile, SPRING_LANES at a time (the table's zeroed springs pad the
 * last group), computed as spring_geometry and spring_evaluate compute one: the same operations in
 * the same order (and no fused multiply-add), so the results are the same bit for bit. A group
 * of both kinds computes both and each lane takes its own; goal springs are left to the caller. */
QVI_TARGET_AVX2 static void
spring_tile_evaluate(const SpringLaneSettings &c, const SpringTable &t, const float (*x)[3],
                     const float (*v)[3], unsigned u0, unsigned count, SpringTile &tile)
{
  const lane_f zero = lanes_splat(0.0f), eps = lanes_splat(IMPLICIT_EPSILON);
  const lane_i none = lanes_splat(0);
  for (unsigned j = 0; j < count; j += SPRING_LANES) {
    const unsigned u = u0 + j;
    lane_f e[3], vel[3], n[3];
    lane_f xa[3], xb[3], va[3], vb[3];
    lanes_gather_vertices(x, t.vertex_a + u, xa);
    lanes_gather_vertices(x, t.vertex_b + u, xb);
    lanes_gather_vertices(v, t.vertex_a + u, va);
    lanes_gather_vertices(v, t.vertex_b + u, vb);
    for (int k = 0; k < 3; k++) {
      e[k] = xb[k] - xa[k];
      vel[k] = vb[k] - va[k];
    }
    const lane_f rest = lanes_load(t.rest_length + u);
    const lane_f weight = lanes_load(t.stiffness_weight + u);
    const lane_i type = lanes_load(t.spring_type + u);
    const lane_f length = __builtin_ia32_sqrtps256(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const lane_i has_direction = length > eps;
    for (int k = 0; k < 3; k++) {
      n[k] = has_direction ? e[k] / length : zero;
    }
    const lane_f nu = n[0] * vel[0] + n[1] * vel[1] + n[2] * vel[2];
    const lane_f ratio = has_direction ? rest / length : zero;
    const lane_i stretch_kind =
        (type & lanes_splat(CLOTH_SPRING_STRUCTURAL | CLOTH_SPRING_SHEAR)) != none;

    const int stretching = _mm256_movemask_ps((__m256)stretch_kind);
    /* Springs are listed kind by kind: most groups need one kind's arithmetic only. */
    if (stretching == 0xff) {
      spring_lanes_finish<SPRING_LANES_STRETCH>(c, tile, j, length, n, nu, ratio, rest, weight,
                                                type, stretch_kind);
    } else if (stretching == 0) {
      spring_lanes_finish<SPRING_LANES_BEND>(c, tile, j, length, n, nu, ratio, rest, weight, type,
                                             stretch_kind);
    } else {
      spring_lanes_finish<SPRING_LANES_STRETCH | SPRING_LANES_BEND>(
          c, tile, j, length, n, nu, ratio, rest, weight, type, stretch_kind);
    }
  }
}

/* Springs [first, last) a tile at a time: gathered, evaluated in lanes, then each spring's
 * blocks written as spring_store writes them. */
QVI_TARGET_AVX2 static void springs_assemble_lanes(const SpringPass &p,
                                                                   unsigned first, unsigned last)
{
  const ClothSimSettings *sim = p.sim;
  ImplicitSolverData *id = p.id;
  const SpringTable &t = *id->springs;
  const float avg = sim->avg_spring_len + IMPLICIT_EPSILON;
  const SpringLaneSettings c{avg,
                             avg * IMPLICIT_BEND_DIVISOR,
                             std::fabs(sim->max_struct - sim->structural),
                             sim->structural,
                             std::fabs(sim->max_bend - sim->bending),
                             sim->bending,
                             sim->Cdis,
                             p.h,
                             p.h * p.h,
                             (sim->flags & CLOTH_SIM_SPRINGS_PUSH) != 0};
  const unsigned nv = id->system_matrix[0].vertex_blocks;
  /* Held apart from id: the stores below could otherwise be taken to change these. */
  MatrixBlock *const dfdv = p.dfdv, *const dfdx = p.dfdx, *const A = id->system_matrix;
  float(*const packed)[3][4] = id->rows->packed;
  SpringState *const states = id->spring_states;
  SpringTile tile;
  /* Goal springs are evaluated here, one at a time. */
  auto store_one = [&](unsigned u0, unsigned j) {
    const unsigned u = u0 + j, k = nv + u;
    if (t.spring_type[u] & CLOTH_SPRING_GOAL) {
      const SpringConstants s = spring_table_get(t, u);
      SpringGeometry g;
      spring_geometry(s, p.x, p.v, g);
      SpringEval out;
      const bool active = spring_evaluate(sim, p.verts, s, g, p.x, p.time, out);
      spring_store(p, u, s, active, out);
      return;
    }
    /* Zero blocks stay as they are (see spring_store). */
    if (!((tile.flags[j] | states[u].flags) & SPRING_STATE_ACTIVE)) {
      states[u].flags = tile.flags[j];
      return;
    }
    for (int r = 0; r < 3; r++) {
      for (int q = 0; q < 3; q++) {
        dfdv[k].m[r][q] = tile.jv[r][q][j];
        dfdx[k].m[r][q] = tile.jx[r][q][j];
        A[k].m[r][q] = tile.a[r][q][j];
        packed[k][q][r] = tile.a[r][q][j];
      }
      packed[k][r][3] = 0.0f;
    }
    for (int q = 0; q < 3; q++) {
      states[u].force[q] = tile.force[q][j];
    }
    states[u].flags = tile.flags[j];
  };
  for (unsigned u0 = first; u0 < last; u0 += SPRING_TILE) {
    const unsigned count = std::min(SPRING_TILE, last - u0);
    spring_tile_evaluate(c, t, p.x, p.v, u0, count, tile);
    unsigned j = 0;
    /* Four springs at a time, each block stored by whole rows of four floats. */
    for (; j + 4 <= count; j += 4) {
      const unsigned u = u0 + j, k = nv + u;
      if ((t.spring_type[u] | t.spring_type[u + 1] | t.spring_type[u + 2] | t.spring_type[u + 3]) &
          CLOTH_SPRING_GOAL) {
        for (unsigned l = 0; l < 4; l++) {
          store_one(u0, j + l);
        }
        continue;
      }
      /* Four springs that did not act and still do not keep their zero blocks. */
      if (!((tile.flags[j] | tile.flags[j + 1] | tile.flags[j + 2] | tile.flags[j + 3] |
             states[u].flags | states[u + 1].flags | states[u + 2].flags |
             states[u + 3].flags) &
            SPRING_STATE_ACTIVE)) {
        for (unsigned l = 0; l < 4; l++) {
          states[u + l].flags = tile.flags[j + l];
        }
        continue;
      }
      MatrixBlock *targets[3] = {dfdv + k, dfdx + k, A + k};
      const float(*sources[3])[3][SPRING_TILE] = {tile.jv, tile.jx, tile.a};
      for (int m = 0; m < 3; m++) {
        const float *f = &sources[m][0][0][j];
        for (int half = 0; half < 2; half++) {
          quad_f r[4];
          for (int q = 0; q < 4; q++) {
            r[q] = quad_load(f + (4 * half + q) * SPRING_TILE);
          }
          quads_transpose(r);
          for (int l = 0; l < 4; l++) {
            memcpy(&targets[m][l].m[0][0] + 4 * half, &r[l], sizeof(quad_f));
          }
        }
        for (int l = 0; l < 4; l++) {
          targets[m][l].m[2][2] = f[8 * SPRING_TILE + l];
        }
      }
      for (int q = 0; q < 3; q++) {
        quad_f r[4] = {quad_load(&tile.a[0][q][j]), quad_load(&tile.a[1][q][j]),
                       quad_load(&tile.a[2][q][j]), quad_f{}};
        quads_transpose(r);
        for (int l = 0; l < 4; l++) {
          memcpy(packed[k + l][q], &r[l], sizeof(quad_f));
        }
      }
      quad_f r[4] = {quad_load(&tile.force[0][j]), quad_load(&tile.force[1][j]),
                     quad_load(&tile.force[2][j])};
      memcpy(&r[3], &tile.flags[j], sizeof(quad_f));
      quads_transpose(r);
      static_assert(sizeof(SpringState) == sizeof(quad_f));
      memcpy(states + u, r, sizeof(r));
    }
    for (; j < count; j++) {
      store_one(u0, j);
    }
  }
}
#pragma GCC diagnostic pop
#endif

static void springs_assemble(const SpringPass &p, unsigned first, unsigned last)
{
#if defined(CLOTH_SPRINGS_AVX2)
  const bool avx2 = QVI_cpu_has_avx2();
  if (avx2 && cloth_springs_use_avx2) {
    springs_assemble_lanes(p, first, last);
    return;
  }
#endif
  springs_assemble_serial(p, first, last);
}

/* Frames a second of the scene's render settings (25 without a usable rate). */
static float scene_frames_per_second(const Scene *scene)
{
  const float base = scene->r.frs_sec_base > 0.0f ? scene->r.frs_sec_base : 1.0f;
  return scene->r.frs_sec > 0 ? float(scene->r.frs_sec) / base : 25.0f;
}

/* Forces and their Jacobians at time, and the system matrix of the step of length h that
 * follows. Every block is written once: a spring's own blocks from the spring, each vertex's
 * blocks and force summed over the springs touching it in list order (as applying the springs
 * one after the other would). */
static void cloth_force_compute(ClothModifierData *clmd, float (*f)[3], const float (*x)[3],
                                const float (*v)[3], MatrixBlock *dfdv, MatrixBlock *dfdx,
                                ListBase *effectors, float time, float h)
{
  Cloth *cloth = clmd->clothObject;
  const ClothSimSettings *sim = clmd->sim_parms;
  ImplicitSolverData *id = static_cast<ImplicitSolverData *>(cloth->solver_data);
  const unsigned n = cloth->vertex_count;
  const float drag = sim->Cvi * IMPLICIT_DRAG_SCALE;
  float gravity[3] = {0.0f, 0.0f, 0.0f};
  const Scene *scene = clmd->modifier.scene;
  if (scene && (scene->physics_settings.flag & 0x1)) {
    const float weight = sim->effector_weights ? sim->effector_weights->global_gravity : 1.0f;
    /* The solver's time unit is one frame, so the scene's gravity, in units per second squared,
     * is divided by the frame rate squared (a fixed 0.001 made a cloth fall at 0.625 of the free
     * fall at 25 frames a second). */
    const float fps = scene_frames_per_second(scene);
    for (int k = 0; k < 3; k++) {
      gravity[k] = scene->physics_settings.gravity[k] * weight / (fps * fps);
    }
  }
  for (unsigned i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      f[i][k] = gravity[k];
    }
  }
  if (sim->velocity_smooth > 0.0f || sim->collider_friction > 0.0f) {
    hair_grid_smoothing(clmd, x, v, f, n, sim->velocity_smooth, sim->collider_friction);
  }
  for (unsigned i = 0; i < n; i++) {
    const float mass = id->mass_matrix[i].m[0][0];
    for (int k = 0; k < 3; k++) {
      f[i][k] = mass * f[i][k] - drag * v[i][k];
    }
  }
  if (effectors) {
    cloth_wind_forces(clmd, effectors, x, v, f);
  }

  const SpringPass pass{sim, cloth->vertices, id, x, v, dfdv, dfdx, time, h};
  /* The springs on the pool only when the vertices' pass that reads their blocks is too: else
   * it would read them from the workers' caches. */
  const unsigned spring_grain = cloth_parallel_splits(n, IMPLICIT_ROW_GRAIN) ?
                                    IMPLICIT_SPRING_GRAIN :
                                    std::max(cloth->spring_count, 1u);
  cloth_parallel_for(cloth->spring_count, spring_grain,
                     [&](unsigned first, unsigned last) { springs_assemble(pass, first, last); });

  cloth_parallel_for(n, IMPLICIT_ROW_GRAIN, [&](unsigned first, unsigned last) {
    cloth_spring_force_apply(id, f, v, dfdv, dfdx, drag, h, first, last);
  });
}

/* ------------------------------------------------------------------ */
/* Stepping */

static void implicit_euler_step(ImplicitSolverData *id, float (*new_velocities)[3],
                                const float (*v)[3])
{
  /* The system matrix and the right side are assembled with the forces for this h
   * (cloth_force_compute). */
  const MatrixBlock *A = id->system_matrix;
  const unsigned n = A[0].vertex_blocks;
  const float(*b)[3] = id->right_side;
  float(*dv)[3] = id->delta_v;
  memset(dv, 0, sizeof(float[3]) * n);
  cg_filtered_solve(dv, A, b, id->pin_filter, nullptr, id->rows);
  for (unsigned i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      new_velocities[i][k] = v[i][k] + dv[i][k];
    }
  }
}

int implicit_solver_step(Object *ob, float /*frame*/, ClothModifierData *clmd,
                         ListBase *effectors)
{
  Cloth *cloth = clmd->clothObject;
  ClothSimSettings *sim = clmd->sim_parms;
  ImplicitSolverData *id = static_cast<ImplicitSolverData *>(cloth->solver_data);
  if (!id) {
    return 0;
  }
  ClothVertex *verts = cloth->vertices;
  const unsigned n = cloth->vertex_count;
  const int steps = std::max(sim->stepsPerFrame, 1);
  const float h = sim->timescale / float(steps);
  const float end = sim->timescale;
  const bool pin = sim->flags & CLOTH_SIM_PIN;
  /* Without a collider or self collision the collision pass would find nothing: skip it. */
  const bool collide = (clmd->coll_parms->flags & CLOTH_COLL_ENABLED) && cloth->face_tree &&
                       QKE_cloth_collision_needed(ob, clmd);
  /* Counted in whole sub-steps: summing h in floats could run one step too many. */
  const int substeps = end > 0.0f ? steps : 0;

  if (pin) {
    for (unsigned i = 0; i < n; i++) {
      if (verts[i].flags & CLOTH_VERTEX_PINNED) {
        for (int k = 0; k < 3; k++) {
          id->velocities[i][k] = verts[i].goal_position[k] - verts[i].previous_position[k];
        }
      }
    }
  }
  for (int substep = 0; substep < substeps; substep++) {
    const float time = float(substep) * h;
    cloth_force_compute(clmd, id->forces, id->positions, id->velocities, id->dfdv_matrix,
                        id->dfdx_matrix, effectors, time, h);
    implicit_euler_step(id, id->next_velocities, id->velocities);
    for (unsigned i = 0; i < n; i++) {
      for (int k = 0; k < 3; k++) {
        id->next_positions[i][k] = id->positions[i][k] + h * id->next_velocities[i][k];
      }
    }
    for (unsigned i = 0; i < n; i++) {
      ClothVertex &v = verts[i];
      if (pin && (v.flags & CLOTH_VERTEX_PINNED)) {
        for (int k = 0; k < 3; k++) {
          id->next_positions[i][k] =
              v.previous_position[k] + (time + h) * (v.goal_position[k] - v.previous_position[k]);
        }
      }
      memcpy(v.step_start, id->positions[i], sizeof(float[3]));
    }
    if (collide) {
      const int kept_steps = sim->stepsPerFrame;
      sim->stepsPerFrame = int(float(sim->stepsPerFrame) / sim->timescale);
      for (unsigned i = 0; i < n; i++) {
        ClothVertex &v = verts[i];
        for (int k = 0; k < 3; k++) {
          v.step_position[k] = id->next_positions[i][k];
          v.step_velocity[k] = v.step_position[k] - v.step_start[k];
        }
        memcpy(v.velocity, v.step_velocity, sizeof(float[3]));
      }
      const int result =
          QKE_cloth_collide_objects(ob, clmd, time / sim->timescale, h / sim->timescale);
      for (unsigned i = 0; i < n; i++) {
        ClothVertex &v = verts[i];
        for (int k = 0; k < 3; k++) {
          v.step_velocity[k] = v.step_position[k] - id->positions[i][k];
        }
        if (result && !(pin && (v.flags & CLOTH_VERTEX_PINNED))) {
          for (int k = 0; k < 3; k++) {
            id->next_positions[i][k] = v.step_position[k];
            id->next_velocities[i][k] = v.step_velocity[k] * float(sim->stepsPerFrame);
          }
        }
      }
      sim->stepsPerFrame = kept_steps;
      memcpy(id->positions, id->next_positions, sizeof(float[3]) * n);
      if (result) {
        memcpy(id->velocities, id->next_velocities, sizeof(float[3]) * n);
        cloth_force_compute(clmd, id->forces, id->positions, id->velocities, id->dfdv_matrix,
                            id->dfdx_matrix, effectors, time + h, h / 2.0f);
        implicit_euler_step(id, id->next_velocities, id->velocities);
      }
    }
    else {
      memcpy(id->positions, id->next_positions, sizeof(float[3]) * n);
    }
    memcpy(id->velocities, id->next_velocities, sizeof(float[3]) * n);
  }
  for (unsigned i = 0; i < n; i++) {
    ClothVertex &v = verts[i];
    const float *p = (pin && (v.flags & CLOTH_VERTEX_PINNED)) ? v.goal_position : id->positions[i];
    float at[3] = {p[0], p[1], p[2]};
    memcpy(v.step_start, at, sizeof(at));
    memcpy(v.position, at, sizeof(at));
    memcpy(v.velocity, id->velocities[i], sizeof(float[3]));
  }
  return 1;
}
