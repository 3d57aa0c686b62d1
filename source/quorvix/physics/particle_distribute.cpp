/*
 * Spreads particles and children over the elements of a mesh and gives them a place within their
 * element. Element weights from area and density become running sums, which yield an element index
 * per particle; a jitter table or the thread's generator then picks the spot, stored as corner
 * weights. The thread records point to one shared context holding these arrays, which must be
 * filled before the run. Particles are dealt out to the threads by stride, while for children each
 * thread walks the full sequence and places its own share.
 */
#include "QKE_particle_distribute.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_rand.h"
#include "QVI_threads.h"
#include "QKE_mesh.h"
#include "QKE_particle_emitter.h"
#include "QVI_kdtree.h"
#include "QVI_math_vector.h"
#include "QVI_jitter.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

// Finds the element whose slice of the running sum contains value; sum must hold last + 2 rising
// entries. With sum 0, 0.2, 0.5, 1 and last 2, the value 0.35 gives element 1. A value above the
// final entry gives last + 1, which the caller has to clamp.
int QKE_particle_distribution_search(int last, const float *sum, float value)
{
  int lo = 0, hi = last;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (sum[mid] <= value && value <= sum[mid + 1]) {
      return mid;
    }
    if (value < sum[mid]) {
      hi = mid - 1;
    }
    else {
      lo = mid + 1;
    }
  }
  return lo;
}

void QKE_particle_uv_to_weights(int quad, float u, float v, float w[4])
{
  static const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  if (!quad) {
    /* Fold the unit square onto the triangle so the sample stays uniform. */
    if (u + v > 1.0f) {
      // The triangle is the half of the square with v <= u. The point (0.7, 0.6) becomes (0.7,
      // 0.4) here, and in the other branch (0.2, 0.3) becomes (0.8, 0.3).
      v = 1.0f - v;
    }
    else {
      u = 1.0f - u;
    }
  }
  const float co[3] = {u, v, 0.0f};
  // A triangle fills only the first three weights, so the fourth is cleared beforehand.
  w[3] = 0.0f;
  QVI_v3_poly_mean_value_weights(w, corners, quad ? 4 : 3, co);
}

void QKE_particle_distribution_assign(const float *weight, int totelem, int64_t totpart,
                                      bool random, float *sum, int *index, float *jitoff)
{
  double totweight = 0.0;
  for (int i = 0; i < totelem; i++) {
    totweight += weight[i];
  }
  const double factor = totweight > 0.0 ? 1.0 / totweight : 0.0;
  sum[0] = 0.0f;
  for (int i = 0; i < totelem; i++) {
    // Each entry is the end of one element's slice of 0..1, so the slice is as wide as the
    // element's share of the total weight.
    sum[i + 1] = sum[i] + float(weight[i] * factor);
  }
  const int last = totelem - 1;
  if (totweight <= 0.0) {
    /* Nothing weighs anything: keep every particle on the first element, not the last. */
    for (int64_t p = 0; p < totpart; p++) {
      index[p] = 0;
    }
    if (totelem > 0) {
      jitoff[0] = 0.0f;
    }
    return;
  }
  if (random) {
    for (int64_t p = 0; p < totpart; p++) {
      const float pos = QVI_rand_global_float();
      int elem = QKE_particle_distribution_search(last, sum, pos);
      // Rounding can leave the final sum slightly below 1, and a position above it would land one
      // past the last element.
      elem = elem < last ? elem : last;
      index[p] = elem;
      jitoff[elem] = pos;
    }
    return;
  }
  // Positions are spaced evenly from 0 to 1 with both ends included. Weights 3 and 1 with three
  // particles give positions of about 0, 0.5 and 1, which fall on elements 0, 0 and 1.
  const double step = totpart > 1 ? 1.0 / double(totpart - 1) : 0.5;
  /* A tiny start keeps the first particle off elements of zero weight. */
  double pos = double(1e-16f);
  int i = 0;
  for (int64_t p = 0; p < totpart; p++) {
    // Positions only grow, so i never goes back, and the pass takes about totpart + totelem steps
    // rather than a search per particle.
    while (i < totelem && pos > double(sum[i + 1])) {
      i++;
    }
    int elem = i < last ? i : last;
    // Rounding may carry the last position past the final weighted element to a trailing one of
    // zero weight; it then joins the particle before it.
    if (p == totpart - 1 && p > 0 && weight[elem] == 0.0f) {
      elem = index[p - 1];
    }
    index[p] = elem;
    jitoff[elem] = float(pos);
    pos += step;
  }
}

// Mirrors the bits of k behind the binary point: 6 is 110 in binary and gives 0.25 + 0.125 =
// 0.375.
static double radical_inverse_base2(unsigned k)
{
  double result = 0.0, bit = 0.5;
  for (; k; k >>= 1, bit *= 0.5) {
    if (k & 1u) {
      result += bit;
    }
  }
  return result;
}

static float jitter_wrap(float v)
{
  v -= std::floor(v);
  // For a tiny negative v the subtraction can round to exactly 1, which is folded to 0 so that the
  // result stays below 1.
  return v < 1.0f ? v : 0.0f;
}

bool QKE_jitter_init(float *jit, int num, int seed, float amount)
{
  if (num <= 0) {
    return true;
  }
  RNG *rng = QVI_rng_create(31415926u + unsigned(num) + unsigned(seed));
  float *work = MEM_calloc_array<float>(size_t(2 * num), "initjit");
  if (!rng || !work) {
    QVI_rng_free(rng);
    MEM_free_block(work);
    return false;
  }
  const float rad1 = 1.0f / std::sqrt(float(num));
  const float rad2 = 1.0f / float(num);
  const float rad3 = std::sqrt(float(num)) / float(num);
  float x = 0.0f;
  // Starts from a sheared grid and moves each point by at most half of amount * rad1 per axis. For
  // num 4 and amount 0 the x values are 0, 0.5, 0, 0.5 and the y values 0, 0.25, 0.5, 0.75.
  for (int i = 0; i < num; i++) {
    const float r1 = QVI_rng_float(rng);
    const float r2 = QVI_rng_float(rng);
    jit[2 * i] = jitter_wrap(x + amount * rad1 * (0.5f - r1));
    jit[2 * i + 1] = jitter_wrap(float(i) / float(num) + amount * rad1 * (0.5f - r2));
    x = jitter_wrap(x + rad3);
  }
  QVI_rng_free(rng);
  for (int round = 0; round < 4; round++) {
    QVI_jitter_spread(jit, work, num, rad1);
    QVI_jitter_spread(jit, work, num, rad1);
    QVI_jitter_smooth(jit, work, num, rad2);
  }
  MEM_free_block(work);
  return true;
}

void QKE_jitter_hammersley(int seed, float *jit, int num, float amount)
{
  RNG *rng = QVI_rng_create(31415926u + unsigned(num) + unsigned(seed));
  if (!rng) {
    return;
  }
  // One random shift per axis is shared by the whole set, so another seed moves the pattern while
  // its even spacing is kept; fmod wraps the points around the unit square.
  const double offs0 = QVI_rng_double(rng) + amount;
  const double offs1 = QVI_rng_double(rng) + amount;
  QVI_rng_free(rng);
  for (int k = 0; k < num; k++) {
    jit[2 * k] = float(std::fmod(double(k) / num + offs0, 1.0));
    jit[2 * k + 1] = float(std::fmod(radical_inverse_base2(unsigned(k)) + offs1, 1.0));
  }
}

ParticleThread *QKE_particle_threads_create(ParticleThreadContext *ctx, int tot, int seed)
{
  tot = tot < 1 ? 1 : (tot > QVI_MAX_THREADS ? QVI_MAX_THREADS : tot);
  ParticleThread *threads = MEM_calloc_array<ParticleThread>(size_t(tot), "ParticleThread");
  if (!threads) {
    return nullptr;
  }
  for (int i = 0; i < tot; i++) {
    threads[i].ctx = ctx;
    threads[i].num = i;
    // The count is stored before the generator is made, because threads_free reads it from the
    // first record, also after a failure part way. Records not yet reached are zeroed by the
    // allocation and are skipped there.
    threads[i].tot = tot;
    // The records deliberately share one seed: in child mode each thread steps through the same
    // sequence and skips the values of children it does not place.
    threads[i].rng = QVI_rng_create(unsigned(seed) + 31415926u);
    if (!threads[i].rng) {
      QKE_particle_threads_free(threads);
      return nullptr;
    }
  }
  return threads;
}

void QKE_particle_threads_free(ParticleThread *threads)
{
  if (!threads) {
    return;
  }
  for (int i = 0; i < threads[0].tot; i++) {
    if (threads[i].rng) {
      QVI_rng_free(threads[i].rng);
    }
    if (threads[i].rng_path) {
      QVI_rng_free(threads[i].rng_path);
    }
  }
  MEM_free_block(threads);
}

int QKE_particle_thread_count(const Scene *scene)
{
  // A fixed count is used only when it is positive; otherwise the number of processors decides.
  if (scene && (scene->r.mode & R_FIXED_THREADS) && scene->r.threads > 0) {
    return scene->r.threads;
  }
  return QVI_threads_cpu_count();
}

// A fourth vertex index of 0 marks a triangle. A missing mesh or an element out of range is
// treated as a triangle too.
static bool face_is_quad(DerivedMesh *dm, int num)
{
  if (!dm || num < 0 || num >= dm->numFaces) {
    return false;
  }
  const MFace *mface = dm->faceArray(dm);
  return mface && mface[num].v4 != 0;
}

/* Half the depth of the mesh behind the particle along its inward normal, scaled by the jitter
 * pair its element selects or by a random value. */
static void particle_volume_depth(ParticleThreadContext *ctx, ParticleData *pa, int elem)
{
  DerivedMesh *dm = ctx->dm;
  const MVert *mvert = dm->vertArray(dm);
  const MFace *mface = dm->faceArray(dm);
  float co[3], nor[3];
  QKE_particle_interpolate_face(mvert, mface + elem, nullptr, nullptr, pa->fuv, co, nor, nullptr,
                                nullptr, nullptr, nullptr);
  QVI_v3_normalize(nor);
  float end[3];
  for (int k = 0; k < 3; k++) {
    end[k] = co[k] - 100.0f * nor[k];
  }
  // Hits are measured as a fraction of the segment and cannot exceed 1, so the first one replaces
  // this start value.
  float min_d = 2.0f;
  bool hit = false;
  for (int f = 0; f < dm->numFaces; f++) {
    // The ray starts on this face and would hit it at distance zero.
    if (f == elem) {
      continue;
    }
    const MFace &mf = mface[f];
    float d;
    if (QVI_v3_segment_tri_intersect(co, end, mvert[mf.v2].co, mvert[mf.v3].co, mvert[mf.v1].co,
                                     &d, nullptr) &&
        d < min_d) {
      min_d = d;
      hit = true;
    }
    if (mf.v4 && QVI_v3_segment_tri_intersect(co, end, mvert[mf.v4].co, mvert[mf.v1].co,
                                              mvert[mf.v3].co, &d, nullptr) &&
        d < min_d) {
      min_d = d;
      hit = true;
    }
  }
  if (!hit) {
    pa->foffset = 0.0f;
    return;
  }
  // The segment is 100 units long and half the depth is wanted, hence 50: a hit at 0.04 means a
  // wall 4 units away and an offset of 2.
  pa->foffset = min_d * 50.0f;
  if (ctx->jit && ctx->jitoff) {
    const int j = int(ctx->jitoff[elem]) % (ctx->jitlevel + 1);
    pa->foffset *= ctx->jit[2 * j];
  }
  else {
    pa->foffset *= QVI_rand_global_float();
  }
}

/* The four parents nearest to the child's undeformed place, weighted by distance. */
static void child_parents_from_tree(ParticleThreadContext *ctx, ChildParticle *cpa)
{
  float co[3], orco[3];
  QKE_particle_on_derived_mesh(ctx->dm, PART_FROM_FACE, cpa->num, DMCACHE_ISCHILD, cpa->fuv,
                               cpa->foffset, co, nullptr, nullptr, nullptr, orco, nullptr);
  if (ctx->ob && ctx->ob->type == OB_MESH && ctx->ob->data) {
    QKE_mesh_orco_transform(static_cast<Mesh *>(ctx->ob->data), reinterpret_cast<float(*)[3]>(orco),
                            1, 1);
  }
  KDTreeNearestHit ptn[4];
  const int found = QVI_kdtree_find_n_nearest(ctx->tree, 4, orco, nullptr, ptn);
  const float maxd = found > 0 ? ptn[found - 1].dist : 0.0f;
  float total = 0.0f;
  int w = 0;
  for (int i = 0; i < found && w < 4; i++) {
    if (ptn[i].index < 0) {
      continue;
    }
    cpa->pa[w] = ptn[i].index;
    // Weights halve six times from a distance of zero to that of the farthest parent found:
    // distances 0, 2 and 4 give 1, 1/8 and 1/64 before they are normalized. When the farthest
    // distance is 0, the parents count equally.
    cpa->w[w] = maxd > 0.0f ? std::pow(2.0f, -6.0f * ptn[i].dist / maxd) : 1.0f;
    total += cpa->w[w];
    w++;
  }
  for (; w < 4; w++) {
    // The -1 marks the end of the list for code that blends over the parents, such as the child's
    // lifetime.
    cpa->pa[w] = -1;
    cpa->w[w] = 0.0f;
  }
  if (total > 0.0f) {
    for (int i = 0; i < 4; i++) {
      cpa->w[i] /= total;
    }
  }
  // The first parent found doubles as the single parent; it is -1 when the tree gave none.
  cpa->parent = cpa->pa[0];
}

void QKE_particle_distribute_one(ParticleThread *thread, ParticleData *pa, ChildParticle *cpa,
                                 int64_t p)
{
  ParticleThreadContext *ctx = thread->ctx;
  const int elem = ctx->index ? ctx->index[p] : -1;
  if (pa) {
    pa->num = elem;
    pa->foffset = 0.0f;
    if (ctx->from == PART_FROM_VERT) {
      pa->fuv[0] = 1.0f;
      pa->fuv[1] = pa->fuv[2] = pa->fuv[3] = 0.0f;
      // No sample is needed on a vertex, but the two values are skipped so that the generator
      // advances as far as in the branch that draws them.
      QVI_rng_skip(thread->rng, 2);
    }
    else if (ctx->from == PART_FROM_PARTICLE) {
      pa->fuv[0] = ctx->tpars[elem].fuv[0];
      pa->fuv[1] = ctx->tpars[elem].fuv[1];
      // Here weight serves as a running offset: starting at 0 with maxweight 0.25, particles on
      // the same parent get 0, 0.25, 0.5 and so on.
      pa->foffset = ctx->weight[elem];
      ctx->weight[elem] += ctx->maxweight;
      QVI_rng_skip(thread->rng, 2);
    }
    else {
      float u, v;
      if (ctx->jit && ctx->jitoff) {
        // Each element steps through the jitter table on its own, one entry per particle. The fmod
        // brings the position back below jitlevel: with jitlevel 3 the entries used are 0, 1, 2,
        // 0.
        ctx->jitoff[elem] = std::fmod(ctx->jitoff[elem], float(ctx->jitlevel));
        const int j = int(ctx->jitoff[elem]);
        u = ctx->jit[2 * j];
        v = ctx->jit[2 * j + 1];
        ctx->jitoff[elem] += 1.0f;
        QVI_rng_skip(thread->rng, 2);
      }
      else {
        u = QVI_rng_float(thread->rng);
        v = QVI_rng_float(thread->rng);
      }
      QKE_particle_uv_to_weights(face_is_quad(ctx->dm, elem), u, v, pa->fuv);
      if (ctx->from == PART_FROM_VOLUME) {
        particle_volume_depth(ctx, pa, elem);
      }
    }
    return;
  }
  if (!cpa) {
    return;
  }
  if (elem < 0) {
    // A child without an element gets element 0 with zero weights, so its indices stay usable and
    // it has no influence from any parent.
    cpa->num = 0;
    cpa->fuv[0] = cpa->fuv[1] = cpa->fuv[2] = cpa->fuv[3] = 0.0f;
    for (int k = 0; k < 4; k++) {
      cpa->pa[k] = 0;
      cpa->w[k] = 0.0f;
    }
    return;
  }
  const float u = QVI_rng_float(thread->rng);
  const float v = QVI_rng_float(thread->rng);
  QKE_particle_uv_to_weights(face_is_quad(ctx->dm, elem), u, v, cpa->fuv);
  cpa->num = elem;
  // Without a tree the parent slots are left as they were.
  if (ctx->tree) {
    child_parents_from_tree(ctx, cpa);
  }
}

void QKE_particles_distribution_exec(ParticleThread *thread)
{
  ParticleThreadContext *ctx = thread->ctx;
  ParticleSystem *psys = ctx->psys;
  if (ctx->from == PART_FROM_CHILD) {
    /* Every thread walks the whole sequence: each child takes exactly two values. */
    for (int64_t p = 0; p < ctx->totpart; p++) {
      if (ctx->skip) {
        // Entries passed over before this child count two values each, the number a placed child
        // draws.
        QVI_rng_skip(thread->rng, 2 * ctx->skip[p]);
      }
      // With four threads, thread 1 places children 3, 7, 11 and so on.
      if ((p + thread->num) % thread->tot == 0) {
        QKE_particle_distribute_one(thread, nullptr, psys->child + p, p);
      }
      else {
        QVI_rng_skip(thread->rng, 2);
      }
    }
    return;
  }
  // Nothing is skipped here: with four threads, thread 1 takes particles 1, 5, 9 and draws from
  // its own generator.
  for (int64_t p = thread->num; p < ctx->totpart; p += thread->tot) {
    QKE_particle_distribute_one(thread, psys->particles + p, nullptr, p);
  }
}

static void *distribution_thread_job(void *data)
{
  QKE_particles_distribution_exec(static_cast<ParticleThread *>(data));
  return nullptr;
}

void QKE_particles_distribution_run(ParticleThread *threads)
{
  const int tot = threads[0].tot;
  if (tot < 2) {
    QKE_particles_distribution_exec(threads);
    return;
  }
  ListBase list = {};
  QVI_threads_init(&list, distribution_thread_job, tot);
  for (int i = 0; i < tot; i++) {
    if (!QVI_threads_insert(&list, threads + i)) {
      /* A worker that could not start is run here so no child stays unplaced. */
      QKE_particles_distribution_exec(threads + i);
    }
  }
  QVI_threads_end(&list);
}

// Fills one weight per vertex or face and returns the largest weight as it was before density is
// applied. Equal weights are used for vertices or when area is off.
float QKE_particle_distribution_weights(DerivedMesh *dm, int from, bool area,
                                        const float (*orco)[3], const float *density,
                                        float *weight)
{
  const MVert *mvert = dm->vertArray(dm);
  const MFace *mface = dm->faceArray(dm);
  const int totelem = from == PART_FROM_VERT ? dm->numVerts : dm->numFaces;
  float maxweight = totelem > 0 ? 1.0f / float(totelem) : 0.0f;
  if (area && from != PART_FROM_VERT) {
    double totarea = 0.0;
    for (int i = 0; i < totelem; i++) {
      const MFace &mf = mface[i];
      // Areas come from orco when it is given, so the weights then do not follow the current
      // positions of the mesh's vertices.
      auto co = [&](int v) { return orco ? orco[v] : mvert[v].co; };
      weight[i] = mf.v4 ? QVI_v3_quad_area(co(mf.v1), co(mf.v2), co(mf.v3), co(mf.v4)) :
                          QVI_v3_tri_area(co(mf.v1), co(mf.v2), co(mf.v3));
      totarea += weight[i];
    }
    maxweight = 0.0f;
    for (int i = 0; i < totelem; i++) {
      // Faces of area 1 and 3 get 0.25 and 0.75, with 0.75 returned. A mesh without any area gets
      // zero weights instead of a division by zero.
      weight[i] = totarea > 0.0 ? float(weight[i] / totarea) : 0.0f;
      maxweight = weight[i] > maxweight ? weight[i] : maxweight;
    }
  }
  else {
    for (int i = 0; i < totelem; i++) {
      weight[i] = maxweight;
    }
  }
  if (density) {
    for (int i = 0; i < totelem; i++) {
      if (from == PART_FROM_VERT) {
        weight[i] *= density[i];
        continue;
      }
      const MFace &mf = mface[i];
      // Density is stored per vertex, so a face uses the mean of its corners: 1, 1 and 0.4 on a
      // triangle scale its weight by 0.8.
      const float corners = density[mf.v1] + density[mf.v2] + density[mf.v3] +
                            (mf.v4 ? density[mf.v4] : 0.0f);
      weight[i] *= corners / (mf.v4 ? 4.0f : 3.0f);
    }
  }
  return maxweight;
}

