/* Implicit cloth solver: a linearised backward Euler step per sub-step,
 *   (M - h dF/dv - h^2 dF/dx) dv = h f + h^2 dF/dx v,
 * solved with a conjugate gradient that holds pinned vertices (Baraff and Witkin, "Large Steps
 * in Cloth Simulation", 1998). Forces: gravity, air drag, force fields with wind over the
 * faces, springs, hair velocity smoothing. Collisions correct each sub-step's positions. */
#include "cloth_implicit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_cloth.h"
#include "QKE_collision.h"
#include "QKE_effectors.h"
#include "QKE_global.h"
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

/* ------------------------------------------------------------------ */
/* Vectors and blocks */

float (*svec_alloc(size_t n))[3]
{
  return MEM_calloc_array<float[3]>(std::max<size_t>(n, 1), "cloth_implicit_alloc_vector");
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

static inline void m3_add_to(float M[3][3], const float A[3][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      M[i][j] += A[i][j];
    }
  }
}

static inline void m3_sub_from(float M[3][3], const float A[3][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      M[i][j] -= A[i][j];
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

/* Spring blocks are symmetric, so each adds to both of its rows in one pass; the block and both
 * entries are read once. */
void bmat_mul_svec(float (*r)[3], const MatrixBlock *A, const float (*v)[3])
{
  float *__restrict out = &r[0][0];
  const float *__restrict in = &v[0][0];
  const unsigned nv = A[0].vertex_blocks;
  const unsigned total = bmat_total(A);
  for (unsigned i = 0; i < nv; i++) {
    const float(*m)[3] = A[i].m;
    const float *x = in + 3 * A[i].column;
    const float x0 = x[0], x1 = x[1], x2 = x[2];
    float *o = out + 3 * i;
    o[0] = m[0][0] * x0 + m[0][1] * x1 + m[0][2] * x2;
    o[1] = m[1][0] * x0 + m[1][1] * x1 + m[1][2] * x2;
    o[2] = m[2][0] * x0 + m[2][1] * x1 + m[2][2] * x2;
  }
  for (unsigned i = nv; i < total; i++) {
    const MatrixBlock &b = A[i];
    const float m00 = b.m[0][0], m01 = b.m[0][1], m02 = b.m[0][2];
    const float m10 = b.m[1][0], m11 = b.m[1][1], m12 = b.m[1][2];
    const float m20 = b.m[2][0], m21 = b.m[2][1], m22 = b.m[2][2];
    const float *xr = in + 3 * b.row, *xc = in + 3 * b.column;
    const float r0 = xr[0], r1 = xr[1], r2 = xr[2];
    const float c0 = xc[0], c1 = xc[1], c2 = xc[2];
    float *oc = out + 3 * b.column;
    oc[0] += m00 * r0 + m01 * r1 + m02 * r2;
    oc[1] += m10 * r0 + m11 * r1 + m12 * r2;
    oc[2] += m20 * r0 + m21 * r1 + m22 * r2;
    float *orow = out + 3 * b.row;
    orow[0] += m00 * c0 + m01 * c1 + m02 * c2;
    orow[1] += m10 * c0 + m11 * c1 + m12 * c2;
    orow[2] += m20 * c0 + m21 * c1 + m22 * c2;
  }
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

int cg_filtered_solve(float (*dv)[3], const MatrixBlock *A, const float (*b)[3],
                      const MatrixBlock *S, int *r_iterations)
{
  const unsigned n = A[0].vertex_blocks;
  float(*r)[3] = svec_alloc(n);
  float(*d)[3] = svec_alloc(n);
  float(*q)[3] = svec_alloc(n);
  int iterations = 0;
  if (r && d && q) {
    svec_filter(dv, S);
    bmat_mul_svec(q, A, dv);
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
      bmat_mul_svec(q, A, d);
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
                    id->dfdx_matrix,    id->mass_matrix,   id->pin_filter};
  for (void *p : blocks) {
    if (p) {
      MEM_free_block(p);
    }
  }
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
  size_t u = 0;
  for (LinkNode *node = cloth->springs; node; node = node->next, u++) {
    ClothSpring *s = static_cast<ClothSpring *>(node->value);
    for (MatrixBlock *A : matrices) {
      A[nv + u].row = unsigned(s->vertex_a);
      A[nv + u].column = unsigned(s->vertex_b);
    }
    s->block_index = int(nv + u);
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

void cloth_spring_force_compute(const ClothModifierData *clmd, ClothSpring *s,
                                const float (*x)[3], const float (*v)[3], float time)
{
  const ClothSimSettings *sim = clmd->sim_parms;
  const ClothVertex *verts = clmd->clothObject->vertices;
  memset(s->force, 0, sizeof(s->force));
  memset(s->jacobian_position, 0, sizeof(s->jacobian_position));
  memset(s->jacobian_velocity, 0, sizeof(s->jacobian_velocity));
  s->spring_flags &= ~CLOTH_SPRING_ACTIVE;
  const int a = s->vertex_a, b = s->vertex_b;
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
  const float rest = s->rest_length;
  const float w = s->stiffness_weight;
  const float avg = sim->avg_spring_len + IMPLICIT_EPSILON;
  const float nu = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];

  if (s->spring_type & (CLOTH_SPRING_STRUCTURAL | CLOTH_SPRING_SHEAR)) {
    if (!(length > rest || (sim->flags & CLOTH_SIM_SPRINGS_PUSH))) {
      return;
    }
    s->spring_flags |= CLOTH_SPRING_ACTIVE;
    const float k = (std::fabs(sim->max_struct - sim->structural) * w + sim->structural) / avg;
    for (int i = 0; i < 3; i++) {
      s->force[i] = k * (length - rest) * n[i] + sim->Cdis * nu * n[i];
    }
    /* A spring pushed to zero length has no direction left to bend against. */
    const float ratio = length > IMPLICIT_EPSILON ? rest / length : 0.0f;
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        const float identity = i == j ? 1.0f : 0.0f;
        s->jacobian_position[i][j] = -k * (ratio * (identity - n[i] * n[j]) - identity);
      }
    }
    m3_outer_scaled(s->jacobian_velocity, n, n, sim->Cdis);
  }
  else if (s->spring_type & CLOTH_SPRING_GOAL) {
    s->spring_flags |= CLOTH_SPRING_ACTIVE;
    const ClothVertex &va = verts[a];
    const float k = ((std::fabs(sim->max_struct - sim->goalspring) * w + sim->goalspring) *
                     va.goal) /
                    avg;
    for (int i = 0; i < 3; i++) {
      const float target =
          va.previous_position[i] + time * (va.goal_position[i] - va.previous_position[i]);
      s->force[i] = -k * (x[a][i] - target) + sim->goalfrict * 0.01f * nu * n[i];
    }
  }
  else {
    if (!(length < rest)) {
      return;
    }
    s->spring_flags |= CLOTH_SPRING_ACTIVE;
    const float k = (std::fabs(sim->max_bend - sim->bending) * w + sim->bending) /
                    (avg * IMPLICIT_BEND_DIVISOR);
    const float fstar = bend_force_star(length, rest, k, k);
    for (int i = 0; i < 3; i++) {
      s->force[i] = fstar * n[i];
    }
    m3_outer_scaled(s->jacobian_position, n, n, bend_force_star_jacobian(length, rest, k, k));
  }
}

static void cloth_spring_force_apply(const ClothSpring *s, float (*f)[3], MatrixBlock *dfdv,
                                     MatrixBlock *dfdx)
{
  if (!(s->spring_flags & CLOTH_SPRING_ACTIVE)) {
    return;
  }
  const int a = s->vertex_a, b = s->vertex_b;
  if (!(s->spring_type & CLOTH_SPRING_BENDING)) {
    m3_sub_from(dfdv[a].m, s->jacobian_velocity);
    m3_sub_from(dfdv[b].m, s->jacobian_velocity);
    m3_add_to(dfdv[s->block_index].m, s->jacobian_velocity);
  }
  for (int k = 0; k < 3; k++) {
    f[a][k] += s->force[k];
  }
  if (!(s->spring_type & CLOTH_SPRING_GOAL)) {
    for (int k = 0; k < 3; k++) {
      f[b][k] -= s->force[k];
    }
  }
  m3_sub_from(dfdx[b].m, s->jacobian_position);
  m3_sub_from(dfdx[a].m, s->jacobian_position);
  m3_add_to(dfdx[s->block_index].m, s->jacobian_position);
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

static void cloth_force_compute(ClothModifierData *clmd, float (*f)[3], const float (*x)[3],
                                const float (*v)[3], MatrixBlock *dfdv, MatrixBlock *dfdx,
                                ListBase *effectors, float time)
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
    for (int k = 0; k < 3; k++) {
      gravity[k] = scene->physics_settings.gravity[k] * weight * 0.001f;
    }
  }
  const unsigned total = bmat_total(dfdx);
  for (unsigned i = 0; i < total; i++) {
    memset(dfdx[i].m, 0, sizeof(dfdx[i].m));
    memset(dfdv[i].m, 0, sizeof(dfdv[i].m));
  }
  for (unsigned i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      dfdv[i].m[k][k] = -drag;
      f[i][k] = gravity[k];
    }
  }
  /* The settings hold no collider friction: only the strands' own smoothing applies. */
  if (sim->velocity_smooth > 0.0f) {
    hair_grid_smoothing(clmd, x, v, f, n, sim->velocity_smooth, 0.0f);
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
  /* Computing reads only x and v, applying writes only f and the matrices: one walk does both
   * in list order. */
  for (LinkNode *node = cloth->springs; node; node = node->next) {
    ClothSpring *spring = static_cast<ClothSpring *>(node->value);
    cloth_spring_force_compute(clmd, spring, x, v, time);
    cloth_spring_force_apply(spring, f, dfdv, dfdx);
  }
}

/* ------------------------------------------------------------------ */
/* Stepping */

static void implicit_euler_step(ImplicitSolverData *id, float (*new_velocities)[3],
                                const float (*v)[3], const float (*f)[3], float h)
{
  MatrixBlock *A = id->system_matrix;
  const MatrixBlock *M = id->mass_matrix;
  const MatrixBlock *dfdv = id->dfdv_matrix;
  const MatrixBlock *dfdx = id->dfdx_matrix;
  const unsigned n = A[0].vertex_blocks;
  const unsigned total = bmat_total(A);
  const float h2 = h * h;
  for (unsigned i = 0; i < total; i++) {
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) {
        A[i].m[r][c] = M[i].m[r][c] - (h * dfdv[i].m[r][c] + h2 * dfdx[i].m[r][c]);
      }
    }
  }
  float(*b)[3] = id->right_side;
  bmat_mul_svec(b, dfdx, v);
  for (unsigned i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      b[i][k] = h * f[i][k] + h2 * b[i][k];
    }
  }
  float(*dv)[3] = id->delta_v;
  memset(dv, 0, sizeof(float[3]) * n);
  cg_filtered_solve(dv, A, b, id->pin_filter, nullptr);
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
  const bool collide = (clmd->coll_parms->flags & CLOTH_COLL_ENABLED) && cloth->face_tree;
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
                        id->dfdx_matrix, effectors, time);
    implicit_euler_step(id, id->next_velocities, id->velocities, id->forces, h);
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
                            id->dfdx_matrix, effectors, time + h);
        implicit_euler_step(id, id->next_velocities, id->velocities, id->forces, h / 2.0f);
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
