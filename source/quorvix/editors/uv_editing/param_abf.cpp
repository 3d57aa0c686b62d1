/* Angle-based flattening: Newton iteration for the triangle angles closest to the 3D angles that
 * a flat mesh can have (each triangle sums to pi, each interior vertex to 2 pi, and the sine
 * products around each interior vertex match). Each step eliminates the angle and triangle
 * terms per triangle (3 x 3 blocks), leaving a sparse system over two multipliers per interior
 * vertex. After Sheffer, Levy, Mogilnitsky and Bogomyakov, "ABF++: fast and robust angle based
 * flattening", ACM TOG 24(2), 2005. */
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "NL_sparsenl.h"
#include "parametrizer_intern.h"

namespace {

// Angle arrays are indexed by half-edge id, 3 * face + corner, where a half-edge stands for the
// angle at its origin. The interior arrays are indexed by vertex id. pchart_abf_solve assigns
// these ids and they must stay unchanged while the system is in use.
struct PAngleSystem {
  int ninterior, nfaces, nangles;
  PVertex **interior;
  PTriangle **faces;
  // alpha holds the current angles and beta the fixed targets. sine and cosine cache alpha, so
  // they go stale whenever alpha changes.
  float *alpha, *beta, *sine, *cosine, *weight;
  // Negated residuals, used as right-hand sides. bInterior holds 2 * ninterior values: the angle
  // sums first, then the sine products.
  float *bAlpha, *bTriangle, *bInterior;
  float *lambdaTriangle, *lambdaPlanar, *lambdaLength;
  // For each angle, its constraint derivative divided by its weight, with one column per triangle
  // corner. The newton step keeps it for the back substitution.
  float (*J2dt)[3];
  float *bstar, *dstar;
};

const float ABF_MIN_ANGLE = 0.1308997f; /* 7.5 degrees */
const float ABF_MAX_ANGLE = 3.0106931f; /* 172.5 degrees */
const int ABF_MAX_STEPS = 20;

}  // namespace

// Keeps angles away from 0 and pi, so that the weight 2 / angle^2 stays bounded: about 117 at the
// lower limit and 0.22 at the upper. A NaN passes through, since both comparisons fail.
float p_abf_clamp_angle(float angle)
{
  if (angle < ABF_MIN_ANGLE) {
    return ABF_MIN_ANGLE;
  }
  if (angle > ABF_MAX_ANGLE) {
    return ABF_MAX_ANGLE;
  }
  return angle;
}

static void p_abf_free(PAngleSystem *sys)
{
  for (void *p : {(void *)sys->interior, (void *)sys->faces, (void *)sys->alpha,
                  (void *)sys->beta, (void *)sys->sine, (void *)sys->cosine, (void *)sys->weight,
                  (void *)sys->bAlpha, (void *)sys->bTriangle, (void *)sys->bInterior,
                  (void *)sys->lambdaTriangle, (void *)sys->lambdaPlanar,
                  (void *)sys->lambdaLength, (void *)sys->J2dt, (void *)sys->bstar,
                  (void *)sys->dstar})
  {
    p_mem_free(p);
  }
}

// Must run after each change of alpha and before pangle_gradient or pangle_newton_step, because
// the sine products read only these caches.
static void p_abf_compute_sines(PAngleSystem *sys)
{
  for (int i = 0; i < sys->nangles; i++) {
    sys->sine[i] = std::sin(sys->alpha[i]);
    sys->cosine[i] = std::cos(sys->alpha[i]);
  }
}

/* Product of the sines on one side of v's wheel minus the other side's; with aid, that angle's
 * factor is replaced by its cosine (the derivative) and the other side drops. */
static float pangle_sine_product(const PAngleSystem *sys, PVertex *v, int aid)
{
  // In a wheel of three triangles whose outer angles are all 30 degrees, both products are 0.125
  // and the result is 0. With aid on the first side it becomes 0.866 * 0.5 * 0.5 = 0.217, on the
  // second side -0.217. An aid of -1 matches no angle and gives the plain difference.
  float s1 = 1.0f, s2 = 1.0f;
  PHalfEdge *e = v->out_edge;
  do {
    PHalfEdge *e1 = e->next, *e2 = e1->next;
    if (aid == e1->id) {
      s1 *= sys->cosine[e1->id];
      // Zero survives the later multiplications, so the other side stays out whatever the position
      // of aid in the wheel.
      s2 = 0.0f;
    }
    else {
      s1 *= sys->sine[e1->id];
    }
    if (aid == e2->id) {
      s1 = 0.0f;
      s2 *= sys->cosine[e2->id];
    }
    else {
      s2 *= sys->sine[e2->id];
    }
    e = p_wheel_edge_next(e);
  } while (e && e != v->out_edge);
  return s1 - s2;
}

// Fills the right-hand sides from the current angles and multipliers and returns the sum of their
// squares, which the caller uses as its convergence measure.
static float pangle_gradient(PAngleSystem *sys)
{
  float norm = 0.0f;
  for (int f = 0; f < sys->nfaces; f++) {
    PHalfEdge *e1 = sys->faces[f]->first_edge, *e2 = e1->next, *e3 = e2->next;
    for (PHalfEdge *e : {e1, e2, e3}) {
      const int a = e->id;
      // Derivative of the weighted squared distance to the target, plus the multiplier of the
      // triangle's angle sum, whose derivative is 1 for each angle.
      float g = (sys->alpha[a] - sys->beta[a]) * sys->weight[a] + sys->lambdaTriangle[f];
      PVertex *v = e->origin, *q1 = e->next->origin, *q2 = e->next->next->origin;
      if (v->flag & PVERT_INTERIOR) {
        g += sys->lambdaPlanar[v->id];
      }
      // An angle lies on the outer rim of the wheels of the two other corners, so it enters their
      // sine products, while its own vertex sees it only in the angle sum.
      if (q1->flag & PVERT_INTERIOR) {
        g += pangle_sine_product(sys, q1, a) * sys->lambdaLength[q1->id];
      }
      if (q2->flag & PVERT_INTERIOR) {
        g += pangle_sine_product(sys, q2, a) * sys->lambdaLength[q2->id];
      }
      sys->bAlpha[a] = -g;
      norm += g * g;
    }
    const float t = sys->alpha[e1->id] + sys->alpha[e2->id] + sys->alpha[e3->id] - float(M_PI);
    sys->bTriangle[f] = -t;
    norm += t * t;
  }
  for (int i = 0; i < sys->ninterior; i++) {
    PVertex *v = sys->interior[i];
    float p = 0.0f;
    PHalfEdge *e = v->out_edge;
    do {
      p += sys->alpha[e->id];
      e = p_wheel_edge_next(e);
    } while (e && e != v->out_edge);
    p -= float(2.0 * M_PI);
    const float l = pangle_sine_product(sys, v, -1);
    sys->bInterior[i] = -p;
    sys->bInterior[sys->ninterior + i] = -l;
    norm += p * p + l * l;
  }
  return norm;
}

// Solves for the multiplier changes of the interior vertices, then recovers the triangle
// multipliers and angles from them. When the solve fails, angles and multipliers are left as they
// were.
static bool pangle_newton_step(PAngleSystem *sys)
{
  const int ni = sys->ninterior;
  nlContextCreate();
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 2 * ni);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlBeginBlock(NL_BLOCK_MATRIX);
  for (int i = 0; i < 2 * ni; i++) {
    nlAddRightHandSide(0, i, sys->bInterior[i]);
  }

  for (int f = 0; f < sys->nfaces; f++) {
    PHalfEdge *e[3];
    e[0] = sys->faces[f]->first_edge;
    e[1] = e[0]->next;
    e[2] = e[1]->next;
    float wi[3], beta[3], W[3][3], J[3][3] = {}, R[3][6] = {};
    // The angle block of the system is taken as the diagonal of weights, which is why it can be
    // inverted one angle at a time.
    for (int k = 0; k < 3; k++) {
      wi[k] = 1.0f / sys->weight[e[k]->id];
    }
    const float b = sys->bAlpha[e[0]->id] * wi[0] + sys->bAlpha[e[1]->id] * wi[1] +
                    sys->bAlpha[e[2]->id] * wi[2] - sys->bTriangle[f];
    const float si = 1.0f / (wi[0] + wi[1] + wi[2]);
    for (int k = 0; k < 3; k++) {
      // The angle residual with the triangle's own multiplier already eliminated, negated. It
      // moves that part of the equations to the right-hand side of the interior vertices.
      beta[k] = b * si - sys->bAlpha[e[k]->id];
    }
    sys->bstar[f] = b;
    sys->dstar[f] = si;
    for (int x = 0; x < 3; x++) {
      for (int y = 0; y < 3; y++) {
        W[x][y] = si;
      }
      W[x][x] = si - sys->weight[e[x]->id];
    }

    // Slots 0 to 2 are the angle-sum unknowns of the three corners, 3 to 5 their sine-product
    // unknowns. Boundary corners keep -1 and add no equations.
    int vid[6] = {-1, -1, -1, -1, -1, -1};
    for (int k = 0; k < 3; k++) {
      PVertex *q = e[k]->origin;
      if (!(q->flag & PVERT_INTERIOR)) {
        continue;
      }
      vid[k] = q->id;
      vid[k + 3] = ni + q->id;
      for (int m = 0; m < 3; m++) {
        // A corner's own angle has derivative 1 in its vertex's angle sum. The other two angles
        // take the derivative of that vertex's sine product.
        J[m][k] = m == k ? wi[k] : pangle_sine_product(sys, q, e[m]->id) * wi[m];
        sys->J2dt[e[m]->id][k] = J[m][k];
      }
      float rhs_len = 0.0f;
      for (int m = 0; m < 3; m++) {
        if (m != k) {
          rhs_len += J[m][k] * beta[m];
        }
      }
      nlAddRightHandSide(0, vid[k], J[k][k] * beta[k]);
      nlAddRightHandSide(0, vid[k + 3], rhs_len);
      for (int x = 0; x < 3; x++) {
        R[x][k] = J[k][k] * W[x][k];
        float r = 0.0f;
        for (int m = 0; m < 3; m++) {
          if (m != k) {
            r += J[m][k] * W[x][m];
          }
        }
        R[x][k + 3] = r;
      }
    }

    for (int i = 0; i < 3; i++) {
      if (vid[i] == -1) {
        continue;
      }
      for (int j = 0; j < 6; j++) {
        if (vid[j] == -1) {
          continue;
        }
        for (int x = 0; x < 3; x++) {
          // x == i feeds the angle-sum row, the other two angles the sine-product row. With ni =
          // 10 and vid[1] = 4, x = 1 adds to row 4, and x = 0 and 2 add to row 14.
          const int row = x == i ? vid[i] : ni + vid[i];
          nlAddMatrixEntry(row, vid[j], J[x][i] * R[x][j]);
        }
      }
    }
  }

  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  const bool success = nlSolveSystem() != 0;

  if (success) {
    for (int f = 0; f < sys->nfaces; f++) {
      PHalfEdge *e[3];
      e[0] = sys->faces[f]->first_edge;
      e[1] = e[0]->next;
      e[2] = e[1]->next;
      float pre[3] = {0.0f, 0.0f, 0.0f};
      for (int m = 0; m < 3; m++) {
        PVertex *q = e[m]->origin;
        if (!(q->flag & PVERT_INTERIOR)) {
          continue;
        }
        for (int k = 0; k < 3; k++) {
          // Same pairing as in the assembly: a vertex's own angle goes with its angle-sum unknown,
          // the other two with its sine-product unknown.
          const int var = m == k ? q->id : ni + q->id;
          pre[k] += sys->J2dt[e[k]->id][m] * nlGetVariable(0, var);
        }
      }
      // Change of the triangle's multiplier, found from the solved vertex unknowns. The angle
      // update below needs it.
      const float d = sys->dstar[f] * (sys->bstar[f] - (pre[0] + pre[1] + pre[2]));
      sys->lambdaTriangle[f] += d;
      for (int k = 0; k < 3; k++) {
        const int a = e[k]->id;
        float alpha = sys->alpha[a] + (sys->bAlpha[a] - d) / sys->weight[a] - pre[k];
        if (!(alpha >= 0.0f)) { /* also catches NaN */
          alpha = 0.0f;
        }
        else if (alpha > float(M_PI)) {
          alpha = float(M_PI);
        }
        sys->alpha[a] = alpha;
      }
    }
    for (int i = 0; i < ni; i++) {
      sys->lambdaPlanar[i] += nlGetVariable(0, i);
      sys->lambdaLength[i] += nlGetVariable(0, ni + i);
    }
  }
  // Reached on success and failure alike, so no solver context outlives the step.
  nlContextDelete(nlContextCurrent());
  return success;
}

// Overwrites the ids of the chart's vertices, faces and half-edges and the interior flag of its
// vertices. A negative limit selects a default; r_stats may be null.
bool pchart_abf_solve(PChart *chart, float limit, PAbfStats *r_stats)
{
  PAngleSystem sys;
  std::memset(&sys, 0, sizeof(sys));
  if (r_stats) {
    r_stats->steps = 0;
    r_stats->last_norm = 0.0f;
    r_stats->range_ok = true;
  }

  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    // Only out_edge is examined, so a boundary vertex must have its twinless edge there to be
    // recognised. A vertex without edges counts as boundary.
    if (v->out_edge && v->out_edge->twin) {
      v->flag |= PVERT_INTERIOR;
      v->id = sys.ninterior++;
    }
    else {
      v->flag &= ~PVERT_INTERIOR;
    }
  }
  sys.nfaces = chart->face_count;
  sys.nangles = 3 * sys.nfaces;
  const int na = sys.nangles, nf = sys.nfaces, ni = sys.ninterior;
  // The extra element keeps each allocation non-empty, for instance when the chart has no interior
  // vertex.
  sys.interior = MEM_calloc_array<PVertex *>(size_t(ni + 1), "ABFinterior");
  sys.faces = MEM_calloc_array<PTriangle *>(size_t(nf + 1), "ABFfaces");
  sys.alpha = MEM_calloc_array<float>(size_t(na + 1), "ABFalpha");
  sys.beta = MEM_calloc_array<float>(size_t(na + 1), "ABFbeta");
  sys.sine = MEM_calloc_array<float>(size_t(na + 1), "ABFsine");
  sys.cosine = MEM_calloc_array<float>(size_t(na + 1), "ABFcosine");
  sys.weight = MEM_calloc_array<float>(size_t(na + 1), "ABFweight");
  sys.bAlpha = MEM_calloc_array<float>(size_t(na + 1), "ABFbalpha");
  sys.bTriangle = MEM_calloc_array<float>(size_t(nf + 1), "ABFbtriangle");
  sys.bInterior = MEM_calloc_array<float>(size_t(2 * ni + 1), "ABFbinterior");
  sys.lambdaTriangle = MEM_calloc_array<float>(size_t(nf + 1), "ABFlambdatri");
  sys.lambdaPlanar = MEM_calloc_array<float>(size_t(ni + 1), "ABFlamdaplane");
  sys.lambdaLength = MEM_calloc_array<float>(size_t(ni + 1), "ABFlambdalen");
  sys.J2dt = static_cast<float(*)[3]>(MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(na + 1), "ABFj2dt"));
  sys.bstar = MEM_calloc_array<float>(size_t(nf + 1), "ABFbstar");
  sys.dstar = MEM_calloc_array<float>(size_t(nf + 1), "ABFdstar");

  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    if (v->flag & PVERT_INTERIOR) {
      sys.interior[v->id] = v;
    }
  }
  for (int i = 0; i < ni; i++) {
    // The sine-product multipliers start at 1, the other two kinds at the 0 of their allocation.
    sys.lambdaLength[i] = 1.0f;
  }

  int k = 0;
  for (PTriangle *f = chart->face_list; f; f = f->list_next, k++) {
    sys.faces[k] = f;
    f->id = k;
    PHalfEdge *e1 = f->first_edge, *e2 = e1->next, *e3 = e2->next;
    e1->id = 3 * k;
    e2->id = 3 * k + 1;
    e3->id = 3 * k + 2;
    float a[3];
    p_triangle_angles(f, &a[0], &a[1], &a[2]);
    for (int c = 0; c < 3; c++) {
      const float angle = p_abf_clamp_angle(a[c]);
      sys.alpha[3 * k + c] = sys.beta[3 * k + c] = angle;
      // Weighting by the inverse square makes the error relative, so a small angle resists a given
      // change more than a large one.
      sys.weight[3 * k + c] = 2.0f / (angle * angle);
    }
  }

  for (int i = 0; i < ni; i++) {
    PVertex *v = sys.interior[i];
    float sum = 0.0f;
    PHalfEdge *e = v->out_edge;
    do {
      sum += sys.beta[e->id];
      e = p_wheel_edge_next(e);
    } while (e && e != v->out_edge);
    // Scales the targets round an interior vertex to a full turn. Four angles of 1.2 sum to 4.8,
    // the scale is 1.309 and each becomes 1.571. Each angle belongs to one vertex, so no angle is
    // scaled twice.
    const float scale = sum == 0.0f ? 0.0f : float(2.0 * M_PI) / sum;
    e = v->out_edge;
    do {
      sys.beta[e->id] = sys.alpha[e->id] = sys.beta[e->id] * scale;
      e = p_wheel_edge_next(e);
    } while (e && e != v->out_edge);
  }

  bool success = true;
  // Without interior vertices there is nothing to solve, and the clamped 3D angles are the result.
  if (ni > 0) {
    if (limit < 0.0f) {
      // The limit is compared with a sum of squares over the whole chart, so charts of more than
      // 100 triangles get the looser value.
      limit = nf > 100 ? 1.0f : 0.001f;
    }
    p_abf_compute_sines(&sys);
    int step = 0;
    for (; step < ABF_MAX_STEPS; step++) {
      const float norm = pangle_gradient(&sys);
      if (r_stats) {
        r_stats->last_norm = norm;
      }
      // Tested before stepping, so angles that already fit end the loop with no steps taken.
      if (norm < limit) {
        break;
      }
      if (!pangle_newton_step(&sys)) {
        success = false;
        break;
      }
      if (r_stats) {
        r_stats->steps++;
        for (int a = 0; a < na; a++) {
          if (!(sys.alpha[a] >= 0.0f && sys.alpha[a] <= float(M_PI))) {
            r_stats->range_ok = false;
          }
        }
      }
      p_abf_compute_sines(&sys);
    }
    if (step == ABF_MAX_STEPS) {
      success = false;
    }
  }

  // Angles are stored three per face in face_list order, matching the half-edge ids set above. On
  // failure the chart keeps whatever abf_angles it had.
  if (success) {
    p_mem_free(chart->abf_angles);
    chart->abf_angles = static_cast<float *>(
        MEM_alloc_block(sizeof(float) * size_t(na + 1), "PChart abf_angles"));
    std::memcpy(chart->abf_angles, sys.alpha, sizeof(float) * size_t(na));
  }
  p_abf_free(&sys);
  return success;
}
