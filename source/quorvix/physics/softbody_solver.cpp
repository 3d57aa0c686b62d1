/* The soft-body solver: an adaptive Euler predictor / trapezoidal corrector over a frame span,
 * with all forces recomputed before each half. Forces come from self collision, goal springs,
 * gravity, fields and wind, the medium's friction, collider meshes and the springs; the point and
 * spring passes are split into index ranges on the task pool.
 *
 * Every range writes only its own points or springs: a spring is worked out once in the spring
 * pass and read by both its points, and the counter-push of self collision is summed from the
 * pushed point's side, so the result does not depend on the worker count. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_effectors.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_task_pool.h"
#include "QVI_threads.h"

#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "softbody_intern.h"
#include "softbody_solver.h"

static constexpr float kSpanMax = 10.5f;
static constexpr int kStepLimit = 2000;
static constexpr float kPinned = 0.999f;
static constexpr float kMassMin = 0.009999f;
static constexpr float kFrictionScale = 0.01f;
static constexpr float kFieldFactor = -1.0f;
static constexpr float kWindFactor = 0.25f;
static constexpr float kCollisionDamping = 50.0f;
/* Point loops are cut into at most this many ranges, the same in every pass, so a worker gets
 * the same points pass after pass. */
static constexpr int kPointRanges = 64;
/* Spring terms (12 bytes each) per three cache lines. */
static constexpr int kTermsPerBlock = 16;

static bool sb_pinned(Object *ob, BodyPoint *bp)
{
  return _final_goal(ob, bp) >= kPinned;
}

/* ---------------------------------------------------------------------- */
/* Step control                                                            */

void sb_step_control_init(SBStepControl *ctl, float span, int minloops, int maxloops)
{
  ctl->span = span;
  ctl->done = 0.0f;
  ctl->largest = minloops > 0 ? span / float(minloops) : 1.0f;
  ctl->smallest = maxloops > 0 ? span / float(maxloops) : 0.01f;
  ctl->step = ctl->largest;
}

bool sb_step_control_running(const SBStepControl *ctl, int steps)
{
  return fabsf(ctl->done) < fabsf(ctl->span) && steps < kStepLimit;
}

bool sb_step_control_advance(SBStepControl *ctl, float error, float rklimit, bool intruded)
{
  if (error > rklimit) {
    if (ctl->step > ctl->smallest) {
      ctl->step = std::max(ctl->step / 2.0f, ctl->smallest);
      return false;
    }
    ctl->done += ctl->step;
    return true;
  }
  const float taken = ctl->step;
  float next = (!intruded && error <= rklimit / 2.0f) ? taken * 1.1f : taken;
  ctl->done += taken;
  next = std::min(std::max(next, ctl->smallest), ctl->largest);
  const float rest = ctl->span - ctl->done;
  ctl->step = taken > 0.0f ? std::min(next, rest) : std::max(next, rest);
  return true;
}

/* ---------------------------------------------------------------------- */
/* Threads                                                                 */

int sb_thread_count(Scene *scene, int n)
{
  int count = (scene && (scene->r.mode & R_FIXED_THREADS) && scene->r.threads > 0) ?
                  scene->r.threads :
                  QVI_threads_cpu_count();
  while (count > 1 && n / count < 100) {
    count--;
  }
  return std::max(count, 1);
}

void sb_thread_range(int n, int count, int k, int *start, int *end)
{
  const int m = n / count + 1;
  const int top = n - k * m;
  *end = std::max(top, 0);
  *start = std::max(top - m, 0);
}

/* ---------------------------------------------------------------------- */
/* Goal targets, pinned points, restoring                                  */

/* Ranges of 128 points while a body has 16 of them: of 64 points, each range's wait for its
 * neighbours and its asking for their lines cost a lattice of 2,048 points on 8 threads about 4 %
 * more; smaller bodies keep ranges of 64, enough of them for the pool to split. */
int sb_point_grain(int n)
{
  return std::max({64, std::min(128, n / 16), (n + kPointRanges - 1) / kPointRanges});
}

/* The point at position a of an order (null: a). */
static inline int sb_point_at(const int *order, int a)
{
  return order ? order[a] : a;
}

struct SBTargets {
  Object *ob;
  float f;
  float (*motion)[6]; /* null: not kept */
};

static void sb_motion_copy(float (*motion)[6], const BodyPoint *bp, int a)
{
  QVI_v3_copy(motion[a], bp->pos);
  QVI_v3_copy(motion[a] + 3, bp->vec);
}

static void sb_interpolate_targets_range(void *data, int begin, int end)
{
  const SBTargets *in = static_cast<const SBTargets *>(data);
  Object *ob = in->ob;
  SoftBody *sb = ob->soft;
  for (int a = begin; a < end; a++) {
    BodyPoint *bp = sb->bpoint + a;
    float d[3];
    QVI_v3_sub(d, bp->target_end, bp->target_start);
    QVI_v3_madd(bp->target, bp->target_start, d, in->f);
    if (sb_pinned(ob, bp)) {
      QVI_v3_copy(bp->vec, d);
    }
    if (in->motion) {
      sb_motion_copy(in->motion, bp, a);
    }
  }
}

static void sb_run_targets(const SBTargets *in, int threads)
{
  const int n = in->ob->soft->totpoint;
  QVI_task_parallel_range(n, sb_point_grain(n), threads, sb_interpolate_targets_range,
                          const_cast<SBTargets *>(in));
}

void sb_interpolate_targets(Object *ob, int count, int index, int threads)
{
  const SBTargets in = {ob, float(index) / float(count), nullptr};
  sb_run_targets(&in, threads);
}

/* Zeroed room for n records starting on a cache line of its own, so that no line holds records
 * of two workers; *block gets the allocation to free (null on failure, as is the result). */
template<typename T> static T *sb_lines_alloc(size_t n, const char *name, void **block)
{
  constexpr size_t line = 64;
  *block = nullptr;
  if (n > (SIZE_MAX - line) / sizeof(T)) {
    return nullptr;
  }
  char *raw = static_cast<char *>(MEM_alloc_block_zeroed(n * sizeof(T) + line, name));
  if (!raw) {
    return nullptr;
  }
  *block = raw;
  return reinterpret_cast<T *>(raw + (line - reinterpret_cast<uintptr_t>(raw) % line) % line);
}

/* The scratch's motion store, grown to the point count; null without one. */
static float (*sb_motion_store(SoftBody *sb))[6]
{
  SBScratch *s = sb->scratch;
  if (!s || sb->totpoint <= 0) {
    return nullptr;
  }
  if (s->motion_count != sb->totpoint) {
    if (s->motion_block) {
      MEM_free_block(s->motion_block);
    }
    s->motion =
        sb_lines_alloc<float[6]>(size_t(sb->totpoint), "SBScratch motion", &s->motion_block);
    s->motion_count = s->motion ? sb->totpoint : 0;
  }
  return s->motion_count ? s->motion : nullptr;
}

static void sb_snap_pinned_range(void *data, int begin, int end)
{
  Object *ob = static_cast<Object *>(data);
  SoftBody *sb = ob->soft;
  for (int a = begin; a < end; a++) {
    BodyPoint *bp = sb->bpoint + a;
    if (sb_pinned(ob, bp)) {
      QVI_v3_copy(bp->prev_pos, bp->pos);
      QVI_v3_copy(bp->pos, bp->target);
    }
  }
}

void sb_snap_pinned_points(Object *ob, int threads)
{
  const int n = ob->soft->totpoint;
  QVI_task_parallel_range(n, sb_point_grain(n), threads, sb_snap_pinned_range, ob);
}

/* The end of a span: the targets at the span's end, then the pinned points on them; one loop
 * instead of two, each point as in sb_interpolate_targets(ob, 2, 2) and sb_snap_pinned_points. */
struct SBSpanEnd {
  SBTargets targets;
  const SBCoordinates *shape; /* set: the positions then go into shape_count coordinates */
  int shape_count;
};

static void sb_end_span_range(void *data, int begin, int end)
{
  SBSpanEnd *in = static_cast<SBSpanEnd *>(data);
  sb_interpolate_targets_range(&in->targets, begin, end);
  sb_snap_pinned_range(in->targets.ob, begin, end);
  SoftBody *sb = in->targets.ob->soft;
  const SBScratch *s = sb->scratch;
  const int *order = s ? s->span_vertex_of : nullptr;
  if (!order) {
    if (in->shape && begin < in->shape_count) {
      sb_to_vertex_coordinates_range(const_cast<SBCoordinates *>(in->shape), begin,
                                     std::min(end, in->shape_count));
    }
    return;
  }
  /* The span body's points back to the body's own, and from there to the shape. */
  for (int a = begin; a < end; a++) {
    const BodyPoint *bp = sb->bpoint + a;
    const int i = order[a];
    int *springs = s->own_points[i].springs;
    s->own_points[i] = *bp;
    s->own_points[i].springs = springs;
    if (in->shape && i < in->shape_count) {
      sb_to_vertex_coordinate(in->shape, bp, i);
    }
  }
}

void sb_restore_previous_step(Object *ob)
{
  SoftBody *sb = ob->soft;
  for (int a = 0; a < sb->totpoint; a++) {
    BodyPoint *bp = sb->bpoint + a;
    QVI_v3_copy(bp->vec, bp->prev_vec);
    QVI_v3_copy(bp->pos, bp->prev_pos);
  }
}

void sb_apply_plasticity(Object *ob)
{
  SoftBody *sb = ob->soft;
  for (int s = 0; s < sb->totspring; s++) {
    BodySpring *bs = sb->bspring + s;
    const float l = QVI_v3_dist(sb->bpoint[bs->v2].pos, sb->bpoint[bs->v1].pos);
    const float r = bs->len / l;
    if (r > 1.05f || r < 0.95f) {
      bs->len = (bs->len * float(100 - sb->plastic) + l * float(sb->plastic)) / 100.0f;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Integration of one point                                                */

/* What one range of the integration found; min and max combine exactly in any order. */
/* A line each: neighbouring ranges are other threads'. */
struct alignas(64) SBIntegrateRange {
  float bmin[3], bmax[3];
  float pos_err, vel_err;
  bool intruded;
};

struct SBIntegrateStep {
  Object *ob;
  float dt;
  int mode, mid_flags;
  bool snap; /* pinned points go to their targets once integrated */
  float (*motion)[6]; /* null: not kept */
};

struct SBIntegrate {
  SBIntegrateStep step;
  int grain;
  SBIntegrateRange parts[kPointRanges];
};

static void sb_integrate_range_begin(SBIntegrateRange *part)
{
  for (int k = 0; k < 3; k++) {
    part->bmin[k] = 1e20f;
    part->bmax[k] = -1e20f;
  }
  part->pos_err = part->vel_err = 0.0f;
  part->intruded = false;
}

[[gnu::always_inline]] static inline void sb_integrate_point(const SBIntegrateStep *in, BodyPoint *bp,
                                                         SBIntegrateRange *part)
{
  Object *ob = in->ob;
  const float dt = in->dt;
  const int mode = in->mode, mid_flags = in->mid_flags;
  const bool pinned = sb_pinned(ob, bp);
  if (!pinned) {
    float dx[3] = {0.0f, 0.0f, 0.0f};
    if (mid_flags & 0x1) {
      QVI_v3_copy(dx, bp->vec);
    }
    float m = _final_mass(ob, bp);
    if (m <= kMassMin) {
      m = kMassMin;
    }
    QVI_v3_scale(bp->force, bp->force, dt / m);
    const float *dv = bp->force;
    if (mode == 1) {
      QVI_v3_copy(bp->prev_vec, bp->vec);
      QVI_v3_copy(bp->prev_dv, dv);
      QVI_v3_add(bp->vec, bp->vec, dv);
    }
    else if (mode == 2) {
      for (int k = 0; k < 3; k++) {
        bp->vec[k] = bp->prev_vec[k] + (dv[k] + bp->prev_dv[k]) / 2.0f;
        part->vel_err = std::max(part->vel_err, fabsf(dv[k] - bp->prev_dv[k]));
      }
    }
    else {
      QVI_v3_add(bp->vec, bp->vec, dv);
    }
    if (!(mid_flags & 0x1)) {
      QVI_v3_copy(dx, bp->vec);
    }
    QVI_v3_scale(dx, dx, dt);
    if (mode == 1) {
      QVI_v3_copy(bp->prev_pos, bp->pos);
      QVI_v3_copy(bp->prev_dx, dx);
      QVI_v3_add(bp->pos, bp->pos, dx);
    }
    else if (mode == 2) {
      for (int k = 0; k < 3; k++) {
        bp->pos[k] = bp->prev_pos[k] + (dx[k] + bp->prev_dx[k]) / 2.0f;
        part->pos_err = std::max(part->pos_err, fabsf(dx[k] - bp->prev_dx[k]));
      }
      if (bp->face_choke > 0.0f) {
        QVI_v3_scale(bp->vec, bp->vec, 1.0f - bp->face_choke);
      }
      if (bp->choke > 0.0f) {
        QVI_v3_scale(bp->vec, bp->vec, 1.0f - bp->choke);
      }
    }
    else {
      QVI_v3_add(bp->pos, bp->pos, dx);
    }
  }
  for (int k = 0; k < 3; k++) {
    part->bmin[k] = bp->pos[k] < part->bmin[k] ? bp->pos[k] : part->bmin[k];
    part->bmax[k] = bp->pos[k] > part->bmax[k] ? bp->pos[k] : part->bmax[k];
  }
  part->intruded = part->intruded || (bp->flags & 0x1);
  if (in->snap && pinned) {
    QVI_v3_copy(bp->prev_pos, bp->pos);
    QVI_v3_copy(bp->pos, bp->target);
  }
}

static void sb_integrate_range(void *data, int begin, int end)
{
  SBIntegrate *in = static_cast<SBIntegrate *>(data);
  /* A copy the points' stores cannot alias. */
  const SBIntegrateStep step = in->step;
  BodyPoint *bpoint = step.ob->soft->bpoint;
  SBIntegrateRange part;
  sb_integrate_range_begin(&part);
  for (int a = begin; a < end; a++) {
    sb_integrate_point(&step, bpoint + a, &part);
    if (step.motion) {
      sb_motion_copy(step.motion, bpoint + a, a);
    }
  }
  in->parts[begin / in->grain] = part;
}

static void sb_integrate_setup(Object *ob, float step, int mode, int mid_flags, bool snap,
                               float (*motion)[6], SBIntegrate *in)
{
  SoftBody *sb = ob->soft;
  in->step.ob = ob;
  in->step.dt = sb->physics_speed * step;
  in->step.mode = mode;
  in->step.mid_flags = mid_flags;
  in->step.snap = snap;
  in->step.motion = motion;
  in->grain = sb_point_grain(sb->totpoint);
}

static void sb_integrate_finish(Object *ob, const SBIntegrate *in, float *error)
{
  SoftBody *sb = ob->soft;
  const int ranges = sb->totpoint > 0 ? (sb->totpoint - 1) / in->grain + 1 : 0;
  float bmin[3] = {1e20f, 1e20f, 1e20f}, bmax[3] = {-1e20f, -1e20f, -1e20f};
  float pos_err = 0.0f, vel_err = 0.0f;
  bool intruded = false;
  for (int r = 0; r < ranges; r++) {
    const SBIntegrateRange &part = in->parts[r];
    QVI_v3_minmax(bmin, bmax, part.bmin);
    QVI_v3_minmax(bmin, bmax, part.bmax);
    pos_err = std::max(pos_err, part.pos_err);
    vel_err = std::max(vel_err, part.vel_err);
    intruded = intruded || part.intruded;
  }
  if (sb->scratch) {
    QVI_v3_copy(sb->scratch->bounds_min, bmin);
    QVI_v3_copy(sb->scratch->bounds_max, bmax);
  }
  if (error) {
    float e = (sb->solverflags & SBSO_AUTOSTEP) ? std::max(pos_err, vel_err) : pos_err;
    if (intruded) {
      if (sb->fuzzyness) {
        e /= float(sb->fuzzyness);
      }
      else if (e != 0.0f) {
        e = INFINITY;
      }
    }
    *error = e;
  }
}

/* ---------------------------------------------------------------------- */
/* Spring force                                                            */

/* The pull and the push stiffness of the springs. */
static void sb_spring_stiffness(const SoftBody *sb, float stiffness[2])
{
  stiffness[0] = 1.0f / (1.0f - sb->inspring) - 1.0f;
  stiffness[1] = 1.0f / (1.0f - sb->inpush) - 1.0f;
}

/* Spring bs's factor for the stiffness iks, its ends' spring weights averaged into mw. */
static float sb_spring_factor(const SoftBody *sb, const BodySpring *bs, const BodyPoint *bp,
                              const BodyPoint *op, float iks)
{
  if (bs->len > 0.0f) {
    iks /= bs->len;
  }
  float mw = (bp->spring_weight + op->spring_weight) / 2.0f;
  mw = mw * mw * mw * mw;
  switch (bs->springtype) {
    case 1:
      return iks * mw;
    case 2:
      return iks * mw * sb->secondspring;
    case 3:
      return iks * mw * sb->shearstiff * sb->shearstiff;
    default:
      return iks;
  }
}

/* Spring bs's own pull and friction on point bp, whose other end is op, as one force; factors,
 * when given, are the spring's two factors worked out already. From the other end the direction
 * and the velocity difference are negated, so there the force is the exact negation: adding it
 * gives the same bits as working the spring out from that end. One force rather than the two
 * apart halves what a point reads of springs another thread worked out. */
static inline void sb_spring_terms(
    const SoftBody *sb, const BodySpring *bs, const BodyPoint *bp, const BodyPoint *op,
    const float *p_pos, const float *p_vec, const float *o_pos, const float *o_vec,
    const float stiffness[2], const float *factors, float terms[3])
{
  float n[3];
  QVI_v3_sub(n, p_pos, o_pos);
  const float dist = QVI_v3_normalize(n);
  const int pushed = dist > bs->len ? 0 : 1;
  const float factor = factors ? factors[pushed] :
                                 sb_spring_factor(sb, bs, bp, op, stiffness[pushed]);
  /* Every read before the stores to terms, which could otherwise alias them. */
  const float pull = factor * (bs->len - dist);
  float u[3];
  QVI_v3_sub(u, p_vec, o_vec);
  const float a = QVI_v3_normalize(u);
  const float friction = -sb->infrict * kFrictionScale * a * QVI_v3_dot(n, u);
  QVI_v3_scale(terms, n, pull + friction);
}

void sb_spring_force(Object *ob, int bpi, BodySpring *bs)
{
  SoftBody *sb = ob->soft;
  int p, o;
  if (bs->v1 == bpi) {
    p = bs->v1;
    o = bs->v2;
  }
  else if (bs->v2 == bpi) {
    p = bs->v2;
    o = bs->v1;
  }
  else {
    printf("bodypoint %d is not attached to spring  <%p> --> sb_spring_force()\n", bpi,
           static_cast<void *>(bs));
    return;
  }
  BodyPoint *bp = sb->bpoint + p;
  float stiffness[2], terms[3];
  sb_spring_stiffness(sb, stiffness);
  BodyPoint *op = sb->bpoint + o;
  sb_spring_terms(sb, bs, bp, op, bp->pos, bp->vec, op->pos, op->vec, stiffness, nullptr, terms);
  QVI_v3_add(bp->force, bp->force, terms);
}

/* ---------------------------------------------------------------------- */
/* Force passes                                                            */

struct SBPassShared {
  Scene *scene;
  Object *ob;
  float step, time;
  ListBase *effectors;
  int deflect;
  bool spring_collision, aero;
  bool single;       /* the calling-thread form of debug bit 0x10 */
  bool spring_ext;   /* the spring pass works out the springs' external forces */
  float (*terms)[3]; /* the springs' own forces, worked out in the spring pass; null: inline */
  const float (*factors)[2]; /* the springs' factors for the span; null: worked out each pass */
  const int *slots;          /* where each spring's terms are; null: in spring order */
  const float (*motion)[6];  /* the points' positions and velocities; null: read from the points */
  const int *vertex_of;      /* the body's own point of each point, while its points are taken
                              * in another order (sb_spring_factors_fill); null: the same */
  SBIntegrate *integrate;    /* null: the point pass leaves the points where they are */
  const SBTargets *targets;  /* set: the point ranges move their points' targets first */
  bool by_point;             /* the point ranges have their springs listed */
  bool on_workers;           /* the pass may run on more than one thread */
};

/* A line another thread read last, to be written: asked for as its own, not shared. */
static inline void sb_prefetch_for_write(const void *line)
{
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char *>(line)));
#else
  __builtin_prefetch(line, 1);
#endif
}

static int sb_term_block(int first, int range);

/* Lines from begin up to end. */
static void sb_prefetch_lines(const void *begin, const void *end, bool write)
{
  for (const char *line = static_cast<const char *>(begin); line < end; line += 64) {
    if (write) {
      sb_prefetch_for_write(line);
    }
    else {
      __builtin_prefetch(line);
    }
  }
}

/* On workers the ranges next to a range belong to other threads, whose caches hold what those
 * wrote in the pass before: a range asks for all of it at once instead of waiting for each line
 * as the loop reaches it. On one thread everything is in its cache already. */
static void sb_prefetch_point_range(const SBPassShared *sh, int begin, int end)
{
  const SoftBody *sb = sh->ob->soft;
  if (sh->terms && sh->slots) {
    /* The terms of springs whose later end is above the range, written by the ranges above:
     * each of those ranges keeps the springs reaching below it at the start of its block. */
    const SBScratch *s = sb->scratch;
    const int grain = sb_point_grain(sb->totpoint);
    const int ranges = (sb->totpoint + grain - 1) / grain;
    const int r = begin / grain;
    for (int above = r + 1; above <= std::min(ranges - 1, r + s->spring_reach); above++) {
      const int block = sb_term_block(s->range_spring_start[above], above);
      sb_prefetch_lines(sh->terms[block], sh->terms[block + s->range_terms_below[above]], false);
    }
  }
  if (sh->integrate && sh->integrate->step.motion) {
    /* The motion store the next spring pass of the neighbours read. */
    sb_prefetch_lines(sh->integrate->step.motion[begin], sh->integrate->step.motion[end], true);
  }
}

/* Point range `range`, from position point: its springs, [first .. last) of sb_span_listed. */
static void sb_prefetch_spring_range(const SBPassShared *sh, int first, int last, int point,
                                     int range)
{
  const SoftBody *sb = sh->ob->soft;
  if (sh->motion && point > 0) {
    /* The earlier ends below the range, moved by the ranges before: most in the next below. */
    const int grain = sb_point_grain(sb->totpoint);
    sb_prefetch_lines(sh->motion[std::max(0, point - grain)], sh->motion[point], false);
  }
  if (sh->terms) {
    const int block = sh->slots ? sb_term_block(first, range) : first;
    sb_prefetch_lines(sh->terms[block], sh->terms[block + last - first], true);
  }
}

static bool sb_attached(const SoftBody *sb, int q, int p)
{
  const BodyPoint *bq = sb->bpoint + q;
  for (int b = 0; b < bq->spring_count; b++) {
    const BodySpring *bs = sb->bspring + bq->springs[b];
    if (bs->v1 == p || bs->v2 == p) {
      return true;
    }
  }
  return false;
}

/* Two balls that overlap: the push along n, the mean velocity w and the masses. */
struct SBBallPair {
  float n[3], w[3];
  float f, m, mq;
};

/* Whether point i's ball pushes point q's (q < i); both sides of the pair read it from here. */
static bool sb_ball_pair(Object *ob, int i, int q, bool mean_mass, SBBallPair *pair)
{
  SoftBody *sb = ob->soft;
  BodyPoint *bp = sb->bpoint + i, *bq = sb->bpoint + q;
  const float k = sb->ballstiff;
  const float R = bp->ball + bq->ball;
  float v[3];
  QVI_v3_sub(v, bp->pos, bq->pos);
  if (fabsf(v[0]) > R || fabsf(v[1]) > R || fabsf(v[2]) > R) {
    return false;
  }
  const float delta = QVI_v3_normalize_to(pair->n, v);
  /* Coincident points have no direction to push along (and k / 0 is infinite). */
  if (!(delta < R) || delta <= 0.0f || sb_attached(sb, q, i)) {
    return false;
  }
  pair->m = _final_mass(ob, bp);
  pair->mq = mean_mass ? (pair->m + _final_mass(ob, bq)) / 2.0f : pair->m;
  QVI_v3_add(pair->w, bp->vec, bq->vec);
  QVI_v3_scale(pair->w, pair->w, 0.5f);
  pair->f = (k / (R * R)) * delta + k / delta - 2.0f * k / R;
  return true;
}

/* The push of every lower point's ball on point i. */
static void sb_self_collision(Object *ob, int i, bool mean_mass)
{
  SoftBody *sb = ob->soft;
  BodyPoint *bp = sb->bpoint + i;
  const float b = sb->balldamp;
  for (int q = 0; q < i; q++) {
    SBBallPair pair;
    if (!sb_ball_pair(ob, i, q, mean_mass, &pair)) {
      continue;
    }
    float d[3];
    QVI_v3_sub(d, pair.w, bp->vec);
    QVI_v3_madd(bp->force, bp->force, pair.n, (1.0f - b) * pair.f);
    QVI_v3_madd(bp->force, bp->force, d, b * pair.m);
  }
}

/* The counter-push of every higher point's ball on point q, summed in double in index order:
 * the pass works it out from q's side, so no worker writes another's point and the sum does not
 * depend on how the points are split. */
static void sb_self_collision_back(Object *ob, int q, bool mean_mass, double sum[3])
{
  SoftBody *sb = ob->soft;
  BodyPoint *bq = sb->bpoint + q;
  const float b = sb->balldamp;
  for (int i = q + 1; i < sb->totpoint; i++) {
    SBBallPair pair;
    if (!sb_ball_pair(ob, i, q, mean_mass, &pair)) {
      continue;
    }
    float d[3];
    QVI_v3_sub(d, pair.w, bq->vec);
    for (int k = 0; k < 3; k++) {
      sum[k] += double(b * pair.mq * d[k]) - double((1.0f - b) * pair.f * pair.n[k]);
    }
  }
}

/* The index a field knows point i by: the body's own. Out of line: only the fields' own, far
 * costlier calls need it, and inlined it slowed the point loop on one thread. */
[[gnu::noinline]] static int sb_effector_index(const SBPassShared *sh, int i)
{
  return sb_point_at(sh->vertex_of, i);
}

/* Point i's force but for the counter-push of higher balls. */
static void sb_point_force(const SBPassShared *sh, int i, bool self)
{
  Object *ob = sh->ob;
  SoftBody *sb = ob->soft;
  Scene *scene = sh->scene;
  BodyPoint *bp = sb->bpoint + i;
  QVI_v3_zero(bp->force);
  if (self) {
    sb_self_collision(ob, i, sh->single);
  }
  if (sb_pinned(ob, bp)) {
    return;
  }
  /* Summed here and stored once: between stores to the point the settings would be read again. */
  float sum[3];
  QVI_v3_copy(sum, bp->force);
  if (ob->softflag & OB_SB_GOAL) {
    const float g = _final_goal(ob, bp);
    float d[3];
    QVI_v3_sub(d, bp->pos, bp->target);
    QVI_v3_madd(sum, sum, d, -(1.0f / (1.0f - g * sb->goalspring) - 1.0f));
    const float kd = sb->goalfrict * kFrictionScale;
    float u[3];
    QVI_v3_sub(u, bp->target_start, bp->target_end);
    if (sh->step > 0.0f) {
      QVI_v3_add(u, u, bp->vec);
    }
    else {
      QVI_v3_sub(u, u, bp->vec);
    }
    QVI_v3_madd(sum, sum, u, -kd);
  }
  if (scene && (scene->physics_settings.flag & 0x1) && sb->effector_weights) {
    QVI_v3_madd(sum, sum, scene->physics_settings.gravity,
                _final_mass(ob, bp) * 0.001f * sb->effector_weights->global_gravity);
  }
  const float friction = sb->mediafrict * kFrictionScale;
  if (sh->effectors) {
    EffectorQueryPoint point;
    QKE_effector_point_from_softbody(scene, bp->pos, bp->vec, sb_effector_index(sh, i), &point);
    float field[3] = {0, 0, 0}, wind[3] = {0, 0, 0};
    QKE_effectors_apply(sh->effectors, nullptr, sb->effector_weights, &point, field, wind);
    QVI_v3_madd(sum, sum, field, kFieldFactor * 0.01f);
    float drag[3];
    QVI_v3_madd(drag, bp->vec, wind, kWindFactor / 0.01f);
    QVI_v3_madd(sum, sum, drag, -friction);
  }
  else {
    QVI_v3_madd(sum, sum, bp->vec, -friction);
  }
  QVI_v3_copy(bp->force, sum);
  bp->flags &= ~short(0x1);
  bp->choke = bp->face_choke = 0.0f;
  if (sh->deflect) {
    float normal[3] = {0, 0, 0}, deflect[3] = {0, 0, 0}, speed[3] = {0, 0, 0};
    float damp = 1.0f, intrusion = 0.0f;
    if (sb_point_vs_collider_faces(bp->pos, normal, &damp, deflect, sh->time, speed, &intrusion,
                                   ob)) {
      const bool move_out = sh->single && (QKE_globals.debug_value & 0x1);
      if (intrusion < 0.0f) {
        sb->scratch->flag |= 0x1;
        bp->flags |= 0x1;
        bp->choke = float(sb->choke) * kFrictionScale;
        if (move_out) {
          QVI_v3_madd(bp->pos, bp->pos, normal, -intrusion);
        }
      }
      if (!(move_out && intrusion < 0.0f)) {
        float rel[3];
        QVI_v3_sub(rel, bp->vec, speed);
        QVI_v3_madd(bp->force, bp->force, rel, -damp * kCollisionDamping);
      }
      QVI_v3_add(bp->force, bp->force, deflect);
    }
  }
  if ((ob->softflag & OB_SB_EDGES) && sb->bspring) {
    const bool ext = sh->spring_collision || sh->aero;
    float force[3];
    QVI_v3_copy(force, bp->force);
    if (sh->terms) {
      const float(*terms)[3] = sh->terms;
      for (int b = bp->spring_count - 1; b >= 0; b--) {
        const int s = bp->springs[b];
        BodySpring *bs = sb->bspring + s;
        if (ext) {
          QVI_v3_add(force, force, bs->ext_force);
          if (bs->flag & 0x1) {
            bp->choke = bs->choke;
          }
        }
        const float *t = terms[sh->slots ? sh->slots[s] : s];
        if (bs->v1 == i) {
          QVI_v3_add(force, force, t);
        }
        else if (bs->v2 == i) {
          QVI_v3_sub(force, force, t);
        }
        else {
          QVI_v3_copy(bp->force, force);
          sb_spring_force(ob, i, bs);
          QVI_v3_copy(force, bp->force);
        }
      }
      QVI_v3_copy(bp->force, force);
      return;
    }
    for (int b = bp->spring_count - 1; b >= 0; b--) {
      BodySpring *bs = sb->bspring + bp->springs[b];
      if (ext) {
        QVI_v3_add(bp->force, bp->force, bs->ext_force);
        if (bs->flag & 0x1) {
          bp->choke = bs->choke;
        }
      }
      sb_spring_force(ob, i, bs);
    }
  }
}

static void sb_point_forces_range(void *data, int begin, int end)
{
  /* A copy the range's float stores cannot alias: its fields stay in registers. */
  const SBPassShared shl = *static_cast<const SBPassShared *>(data);
  const SBPassShared *sh = &shl;
  Object *ob = sh->ob;
  SoftBody *sb = ob->soft;
  const bool self = (ob->softflag & OB_SB_EDGES) && sb->bspring && (ob->softflag & OB_SB_SELF);
  if (sh->on_workers) {
    sb_prefetch_point_range(sh, begin, end);
  }
  if (sh->targets) {
    sb_interpolate_targets_range(const_cast<SBTargets *>(sh->targets), begin, end);
  }
  for (int i = begin; i < end; i++) {
    sb_point_force(sh, i, self);
    if (self) {
      double sum[3] = {0.0, 0.0, 0.0};
      sb_self_collision_back(ob, i, sh->single, sum);
      for (int j = 0; j < 3; j++) {
        sb->bpoint[i].force[j] += float(sum[j]);
      }
    }
  }
  /* The range's points are still in this worker's cache. */
  if (sh->integrate) {
    sb_integrate_range(sh->integrate, begin, end);
  }
}

static void sb_spring_external_force(const SBPassShared *sh, int s)
{
  Object *ob = sh->ob;
  SoftBody *sb = ob->soft;
  BodySpring *bs = sb->bspring + s;
  QVI_v3_zero(bs->ext_force);
  bs->flag &= ~short(0x1);
  if (bs->springtype != 1) {
    return;
  }
  BodyPoint *b1 = sb->bpoint + bs->v1, *b2 = sb->bpoint + bs->v2;
  if (ob->softflag & OB_SB_EDGECOLL) {
    float feedback[3] = {0, 0, 0};
    if (sb_edge_vs_collider_faces(b1->pos, b2->pos, feedback, ob, sh->time)) {
      QVI_v3_add(bs->ext_force, bs->ext_force, feedback);
      bs->flag |= 0x1;
      bs->choke = float(sb->choke) * kFrictionScale;
    }
  }
  if (sb->aeroedge) {
    float v[3];
    if (sh->effectors) {
      float mid_pos[3], mid_vec[3], field[3] = {0, 0, 0}, wind[3] = {0, 0, 0};
      QVI_v3_add(mid_pos, b1->pos, b2->pos);
      QVI_v3_scale(mid_pos, mid_pos, 0.5f);
      QVI_v3_add(mid_vec, b1->vec, b2->vec);
      QVI_v3_scale(mid_vec, mid_vec, 0.5f);
      EffectorQueryPoint point;
      QKE_effector_point_from_softbody(sh->scene, mid_pos, mid_vec, -1, &point);
      QKE_effectors_apply(sh->effectors, nullptr, sb->effector_weights, &point, field, wind);
      QVI_v3_madd(v, mid_vec, wind, kWindFactor);
    }
    else {
      QVI_v3_add(v, b1->vec, b2->vec);
    }
    float f = QVI_v3_normalize(v);
    f = -0.0001f * f * f * float(sb->aeroedge);
    float e[3];
    QVI_v3_sub(e, b1->pos, b2->pos);
    /* Ends at one place have no direction to take out: their projection is zero. */
    float along[3];
    QVI_v3_project_onto(along, v, e);
    QVI_v3_sub(v, v, along);
    QVI_v3_normalize(v);
    if (ob->softflag & OB_SB_AERO_ANGLE) {
      QVI_v3_normalize(e);
      QVI_v3_madd(bs->ext_force, bs->ext_force, v, f * (1.0f - fabsf(QVI_v3_dot(v, e))));
    }
    else {
      QVI_v3_madd(bs->ext_force, bs->ext_force, v, f);
    }
  }
}

/* The springs at [first, last) of listed (null: the springs from first to last), sh a copy the
 * loop's float stores cannot alias. The springs' external forces take a loop of their own: the
 * other holds no call, which would have its values kept out of registers. */
template<bool ext, bool lists>
static void sb_spring_forces_loop(const SBPassShared *sh, SoftBody *sb, const int *listed,
                                  int first, int last)
{
  float stiffness[2];
  sb_spring_stiffness(sb, stiffness);
  for (int j = first; j < last; j++) {
    const int s = lists ? listed[j] : j;
    if (ext) {
      sb_spring_external_force(sh, s);
    }
    if (sh->terms) {
      const BodySpring *bs = sb->bspring + s;
      const BodyPoint *bp = sb->bpoint + bs->v1, *op = sb->bpoint + bs->v2;
      const float *factors = sh->factors ? sh->factors[s] : nullptr;
      float *terms = sh->terms[sh->slots ? sh->slots[s] : s];
      if (sh->motion) {
        const float *pm = sh->motion[bs->v1], *om = sh->motion[bs->v2];
        sb_spring_terms(sb, bs, bp, op, pm, pm + 3, om, om + 3, stiffness, factors, terms);
      }
      else {
        sb_spring_terms(sb, bs, bp, op, bp->pos, bp->vec, op->pos, op->vec, stiffness, factors,
                        terms);
      }
    }
  }
}

static void sb_spring_forces_run(const SBPassShared *data, const int *listed, int first, int last)
{
  const SBPassShared shl = *data;
  SoftBody *sb = shl.ob->soft;
  if (shl.spring_ext) {
    if (listed) {
      sb_spring_forces_loop<true, true>(&shl, sb, listed, first, last);
    }
    else {
      sb_spring_forces_loop<true, false>(&shl, sb, nullptr, first, last);
    }
  }
  else if (listed) {
    sb_spring_forces_loop<false, true>(&shl, sb, listed, first, last);
  }
  else {
    sb_spring_forces_loop<false, false>(&shl, sb, nullptr, first, last);
  }
}

static void sb_spring_forces_range(void *data, int begin, int end)
{
  sb_spring_forces_run(static_cast<const SBPassShared *>(data), nullptr, begin, end);
}

/* The springs the span's ranges take: range_springs, or in the span body (which keeps them in
 * that order) themselves (null). */
static const int *sb_span_listed(const SoftBody *sb)
{
  return sb->scratch->span_vertex_of ? nullptr : sb->scratch->range_springs;
}

/* The springs of point ranges [begin, end) (range_springs[first .. last)). */
static void sb_springs_of_point_ranges(const SoftBody *sb, int begin, int end, int *first,
                                       int *last)
{
  *first = sb->scratch->range_spring_start[begin];
  *last = sb->scratch->range_spring_start[end];
}

/* Point range r's springs, for a body whose ranges have their springs listed. */
static void sb_spring_forces_of_points_range(void *data, int begin, int end)
{
  const SBPassShared *sh = static_cast<const SBPassShared *>(data);
  const SoftBody *sb = sh->ob->soft;
  const int grain = sb_point_grain(sb->totpoint);
  int first, last;
  sb_springs_of_point_ranges(sb, begin, end, &first, &last);
  if (first < last) {
    if (sh->on_workers) {
      sb_prefetch_spring_range(sh, first, last, begin * grain, begin);
    }
    sb_spring_forces_run(sh, sb_span_listed(sb), first, last);
  }
}

/* Phase 0: the springs of a range of points (springs by point); phase 1: the points. */
static void sb_forces_phase(void *data, int phase, int begin, int end)
{
  if (phase == 0) {
    const int grain = sb_point_grain(static_cast<const SBPassShared *>(data)->ob->soft->totpoint);
    sb_spring_forces_of_points_range(data, begin / grain, begin / grain + 1);
  }
  else {
    sb_point_forces_range(data, begin, end);
  }
}

/* Runs a pass over n elements on the task pool; every element writes only its own record. The
 * springs are cut into as many ranges as the points, so that the worker of a range of points
 * mostly works out the springs of the same points: when the ranges have their springs listed,
 * range r is the springs whose later end is in point range r. */
static void sb_run_pass(const SBPassShared *sh, int n, bool points, int count)
{
  SoftBody *sb = sh->ob->soft;
  const int point_grain = sb_point_grain(sb->totpoint);
  const int ranges = std::max(1, (sb->totpoint + point_grain - 1) / point_grain);
  if (!points && count > 1 && sb->scratch && sb->scratch->springs_by_point) {
    QVI_task_parallel_range(ranges, 1, count, sb_spring_forces_of_points_range,
                            const_cast<SBPassShared *>(sh));
    return;
  }
  const int grain = points ? point_grain : std::max(1, (n + ranges - 1) / ranges);
  QVI_task_parallel_range(n, grain, count, points ? sb_point_forces_range : sb_spring_forces_range,
                          const_cast<SBPassShared *>(sh));
}

/* The springs' term store of the scratch, grown to the spring count; null without one. */
static float (*sb_spring_terms_store(SoftBody *sb))[3]
{
  SBScratch *s = sb->scratch;
  if (!s || sb->totspring <= 0) {
    return nullptr;
  }
  if (s->spring_terms_count != sb->totspring) {
    if (s->spring_terms_block) {
      MEM_free_block(s->spring_terms_block);
    }
    if (s->spring_term_slots) {
      MEM_free_block(s->spring_term_slots);
    }
    if (s->spring_factors) {
      MEM_free_block(s->spring_factors);
    }
    /* Room for every point range's block to start on a line (sb_term_block). */
    s->spring_terms =
        sb_lines_alloc<float[3]>(size_t(sb->totspring) + kTermsPerBlock * (kPointRanges + 1),
                                 "SBScratch spring terms", &s->spring_terms_block);
    s->spring_term_slots = MEM_calloc_array<int>(size_t(sb->totspring), "SBScratch spring slots");
    s->spring_factors =
        MEM_calloc_array<float[2]>(size_t(sb->totspring), "SBScratch spring factors");
    s->spring_terms_count =
        s->spring_terms && s->spring_term_slots && s->spring_factors ? sb->totspring : 0;
    s->spring_factors_valid = 0;
    s->spring_term_slots_valid = 0;
  }
  return s->spring_terms_count ? s->spring_terms : nullptr;
}

/* The springs' factors for a span: the settings, rest lengths and weights do not change in one. */
struct SBFactorsFill {
  SoftBody *sb;
  /* The body's own points and springs, which the factors read; with order set, the loop first
   * copies each range's points and springs into the span's body, taking position p's point
   * order[p], whose position rank gives. */
  const BodyPoint *points;
  const BodySpring *springs;
  const int *order, *rank;
  bool springs_copied; /* the span body's springs are copies already, but for their length */
  float stiffness[2];
  const SBTargets *targets;    /* set: each point range also moves its points' targets */
  const SBCoordinates *shape; /* set: first, as sb_update_positions for shape_count points */
  int shape_count;
};

/* The factors of the body's own spring s, kept for the span's spring at. */
static void sb_spring_factors_one(const SBFactorsFill *in, int s, int at)
{
  SoftBody *sb = in->sb;
  const BodySpring *bs = in->springs + s;
  const BodyPoint *bp = in->points + bs->v1, *op = in->points + bs->v2;
  for (int k = 0; k < 2; k++) {
    sb->scratch->spring_factors[at][k] = sb_spring_factor(sb, bs, bp, op, in->stiffness[k]);
  }
}

/* Where the terms of point range `range` start, whose first spring is first: on a line of its
 * own, after the blocks of the ranges below. */
static int sb_term_block(int first, int range)
{
  return (first + kTermsPerBlock - 1) / kTermsPerBlock * kTermsPerBlock + kTermsPerBlock * range;
}

/* The slots of point range r's springs, [first .. last) of sb_span_listed: those reaching below
 * the range first. */
static void sb_term_slots_fill(SoftBody *sb, int r, int first, int last)
{
  const int low = r * sb_point_grain(sb->totpoint);
  const int *listed = sb_span_listed(sb);
  int *slots = sb->scratch->spring_term_slots;
  const int block = sb_term_block(first, r);
  int next = block;
  for (int pass = 0; pass < 2; pass++) {
    for (int j = first; j < last; j++) {
      const int spring = sb_point_at(listed, j);
      const BodySpring *bs = sb->bspring + spring;
      if ((std::min(bs->v1, bs->v2) < low) == (pass == 0)) {
        slots[spring] = next++;
      }
    }
    if (pass == 0) {
      sb->scratch->range_terms_below[r] = next - block;
    }
  }
}

static void sb_spring_factors_of_points_range(void *data, int begin, int end)
{
  const SBFactorsFill *in = static_cast<const SBFactorsFill *>(data);
  SoftBody *sb = in->sb;
  const int grain = sb_point_grain(sb->totpoint);
  const int *listed = sb->scratch->range_springs;
  for (int r = begin; r < end; r++) {
    const int point = r * grain, point_end = std::min(sb->totpoint, point + grain);
    int first, last;
    sb_springs_of_point_ranges(sb, r, r + 1, &first, &last);
    if (in->order) {
      const SBScratch *s = sb->scratch;
      for (int a = point; a < point_end; a++) {
        sb->bpoint[a] = in->points[in->order[a]];
        sb->bpoint[a].springs = s->span_point_springs + s->span_point_springs_start[a];
      }
      for (int j = first; j < last; j++) {
        /* Between spans only plasticity changes a spring, and only its length. */
        if (in->springs_copied) {
          sb->bspring[j].len = in->springs[listed[j]].len;
          continue;
        }
        BodySpring bs = in->springs[listed[j]];
        bs.v1 = in->rank[bs.v1];
        bs.v2 = in->rank[bs.v2];
        sb->bspring[j] = bs;
      }
    }
    if (in->shape) {
      for (int a = point; a < point_end; a++) {
        const int i = sb_point_at(in->order, a);
        if (i < in->shape_count) {
          sb_update_position(in->shape, sb->bpoint + a, i);
        }
      }
    }
    for (int j = first; j < last; j++) {
      sb_spring_factors_one(in, listed[j], in->order ? j : listed[j]);
    }
    sb_term_slots_fill(sb, r, first, last);
    if (in->targets) {
      sb_interpolate_targets_range(const_cast<SBTargets *>(in->targets), point, point_end);
    }
  }
}

/* The cost of the ranges taking the points as rank says: the point ranges between the ends of
 * each spring (what a range reads of the others), and the point records next to each other in
 * different ranges (lines two workers would write). */
static long sb_ranges_cost(const SoftBody *sb, const int *rank, int grain)
{
  long cost = 0;
  for (int s = 0; s < sb->totspring; s++) {
    const BodySpring *bs = sb->bspring + s;
    cost += std::abs(rank[bs->v1] / grain - rank[bs->v2] / grain);
  }
  for (int i = 1; i < sb->totpoint; i++) {
    cost += rank[i - 1] / grain != rank[i] / grain;
  }
  return cost;
}

/* The order the span's point ranges take the points in, and each range's springs; made once for
 * the body, again only when may_sort changes. With may_sort the points are sorted along one
 * axis of their rest shape when that costs less than their own order: the ranges are then slabs
 * across the body, which the span steps as a body of its own with its points in that order
 * (sb_spring_factors_fill). */
static bool sb_ranges_make(SoftBody *sb, bool may_sort)
{
  SBScratch *s = sb->scratch;
  if (s->ranges_made && s->ranges_may_sort == int(may_sort)) {
    return s->ranges_made > 0;
  }
  if (s->ranges_block) {
    MEM_free_block(s->ranges_block);
    s->ranges_block = nullptr;
  }
  if (s->span_block) {
    MEM_free_block(s->span_block);
    s->span_block = nullptr;
  }
  s->ranges_order = s->ranges_rank = nullptr;
  s->span_springs_copied = 0;
  s->ranges_may_sort = int(may_sort);
  const int n = sb->totpoint, springs = sb->totspring;
  const int grain = sb_point_grain(n);
  const int ranges = (n + grain - 1) / grain;
  const size_t ints = 4 * size_t(n) + 2 * size_t(ranges) + 1 + size_t(springs);
  int *block = static_cast<int *>(MEM_alloc_block(ints * sizeof(int), "SBScratch point ranges"));
  if (!block) {
    s->ranges_made = -1;
    return false;
  }
  int *order = block, *rank = order + n, *cand = rank + n, *cand_rank = cand + n;
  int *start = cand_rank + n, *below = start + ranges + 1, *listed = below + ranges;
  for (int i = 0; i < n; i++) {
    order[i] = rank[i] = i;
  }
  long best = sb_ranges_cost(sb, rank, grain);
  bool own = true;
  for (int axis = 0; may_sort && axis < 3; axis++) {
    auto key = [&](int i) {
      const float v = s->reference ? s->reference[i][axis] : sb->bpoint[i].pos[axis];
      return std::isnan(v) ? INFINITY : v;
    };
    for (int i = 0; i < n; i++) {
      cand[i] = i;
    }
    std::stable_sort(cand, cand + n, [&](int a, int b) { return key(a) < key(b); });
    for (int p = 0; p < n; p++) {
      cand_rank[cand[p]] = p;
    }
    const long cost = sb_ranges_cost(sb, cand_rank, grain);
    if (cost < best) {
      best = cost;
      own = false;
      std::copy(cand, cand + n, order);
      std::copy(cand_rank, cand_rank + n, rank);
    }
  }
  size_t ends = 0;
  for (int i = 0; i < n; i++) {
    ends += size_t(std::max(sb->bpoint[i].spring_count, 0));
  }
  int *at = nullptr; /* spring -> its place in the span body */
  if (!own) {
    s->span_block = MEM_alloc_block(sizeof(BodyPoint) * size_t(n) +
                                        sizeof(BodySpring) * size_t(springs) +
                                        sizeof(int) * (size_t(n) + 1 + ends),
                                    "SBScratch span body");
    at = MEM_calloc_array<int>(size_t(std::max(springs, 1)), "SBScratch spring places");
    /* Without them the points are taken in their own order. */
    if (!s->span_block || !at) {
      if (s->span_block) {
        MEM_free_block(s->span_block);
        s->span_block = nullptr;
      }
      own = true;
      for (int i = 0; i < n; i++) {
        order[i] = rank[i] = i;
      }
    }
  }
  /* The springs by the range of their later end, in spring order within each. */
  std::fill(start, start + ranges + 1, 0);
  int reach = 0;
  for (int j = 0; j < springs; j++) {
    const BodySpring *bs = sb->bspring + j;
    const int high = std::max(rank[bs->v1], rank[bs->v2]) / grain;
    const int low = std::min(rank[bs->v1], rank[bs->v2]) / grain;
    start[high + 1]++;
    reach = std::max(reach, high - low);
  }
  for (int r = 0; r < ranges; r++) {
    start[r + 1] += start[r];
    cand[r] = start[r];
  }
  for (int j = 0; j < springs; j++) {
    const BodySpring *bs = sb->bspring + j;
    listed[cand[std::max(rank[bs->v1], rank[bs->v2]) / grain]++] = j;
  }
  if (!own) {
    /* The span body's springs lie in the ranges' order, and each point's list of its springs
     * names them there, in the list's own order (the order its forces are summed in). */
    BodyPoint *points = static_cast<BodyPoint *>(s->span_block);
    int *list_start = reinterpret_cast<int *>(reinterpret_cast<BodySpring *>(points + n) + springs);
    int *lists = list_start + n + 1;
    for (int j = 0; j < springs; j++) {
      at[listed[j]] = j;
    }
    list_start[0] = 0;
    for (int p = 0; p < n; p++) {
      const BodyPoint *bp = sb->bpoint + order[p];
      const int count = std::max(bp->spring_count, 0);
      for (int b = 0; b < count; b++) {
        lists[list_start[p] + b] = at[bp->springs[b]];
      }
      list_start[p + 1] = list_start[p] + count;
    }
    s->span_point_springs_start = list_start;
    s->span_point_springs = lists;
  }
  if (at) {
    MEM_free_block(at);
  }
  s->ranges_block = block;
  s->ranges_order = own ? nullptr : order;
  s->ranges_rank = own ? nullptr : rank;
  s->range_spring_start = start;
  s->range_springs = listed;
  s->range_terms_below = below;
  s->ranges_reach = reach;
  s->ranges_made = 1;
  return true;
}

/* Whether a span may step the body with its points in another order: not when a force sums over
 * the points in their order (self collision) or reads the body's faces or its springs' own
 * collisions and wind, which keep what they found in the body's own records. */
static bool sb_may_take_points_in_order(const Object *ob)
{
  return !(ob->softflag & (OB_SB_SELF | OB_SB_FACECOLL | OB_SB_EDGECOLL)) && ob->soft->aeroedge == 0;
}

/* On workers the springs of a point range go to the worker of the range, which has the points'
 * weights in its cache, as the spring pass does; a single thread reading every point would take
 * them from all the workers' caches once a span. When it runs on workers (true), the same loop
 * first moves the targets to the frame's shape when there is one, and then the targets as
 * targets says when set; no spring factor reads them. With may_sort the ranges may take the
 * points in another order: then the span steps the body's points and springs in that order,
 * in the scratch's span body that sb->bpoint and sb->bspring point to until sb_span_body_end. */
static bool sb_spring_factors_fill(SoftBody *sb, int threads, bool may_sort,
                                   const SBTargets *targets, const SBCoordinates *shape,
                                   int shape_count)
{
  if (!(sb->scratch && sb->bspring && sb_spring_terms_store(sb))) {
    return false;
  }
  SBScratch *s = sb->scratch;
  SBFactorsFill in = {sb,      sb->bpoint, sb->bspring, nullptr, nullptr, false, {0.0f, 0.0f},
                      nullptr, nullptr,    0};
  sb_spring_stiffness(sb, in.stiffness);
  const int grain = sb_point_grain(sb->totpoint);
  const bool on_workers = threads > 1 && sb_ranges_make(sb, may_sort);
  if (on_workers) {
    if (s->ranges_order) {
      in.order = s->ranges_order;
      in.rank = s->ranges_rank;
      in.springs_copied = s->span_springs_copied;
      s->own_points = sb->bpoint;
      s->own_springs = sb->bspring;
      sb->bpoint = static_cast<BodyPoint *>(s->span_block);
      sb->bspring = reinterpret_cast<BodySpring *>(sb->bpoint + sb->totpoint);
      s->span_vertex_of = s->ranges_order;
    }
    in.targets = targets;
    in.shape = shape;
    in.shape_count = shape_count;
    QVI_task_parallel_range((sb->totpoint + grain - 1) / grain, 1, threads,
                            sb_spring_factors_of_points_range, &in);
    s->span_springs_copied = in.order != nullptr;
  }
  else {
    for (int j = 0; j < sb->totspring; j++) {
      sb_spring_factors_one(&in, j, j);
    }
  }
  s->spring_factors_valid = 1;
  s->springs_by_point = on_workers;
  s->spring_term_slots_valid = on_workers;
  s->spring_reach = on_workers ? s->ranges_reach : 0;
  return on_workers;
}

/* After the span's end loop has copied the span body's points back (sb_end_span_range). */
static void sb_span_body_end(SoftBody *sb)
{
  SBScratch *s = sb->scratch;
  if (s && s->span_vertex_of) {
    sb->bpoint = s->own_points;
    sb->bspring = s->own_springs;
    s->span_vertex_of = nullptr;
    s->own_points = nullptr;
    s->own_springs = nullptr;
  }
}

/* How a force pass runs, worked out before it does. */
struct SBForcesPlan {
  int spring_threads, point_threads;
  bool spring_ext; /* the springs' external forces are worked out, in a spring pass of its own */
  /* Spring and point pass as one loop in two phases, the points integrating as well. */
  bool phased;
  int reach; /* for phased: the point ranges a range's springs reach */
};

/* The force pass's shared state and plan; with integrate, the point ranges integrate their
 * points too when no point's force reads another point. With targets, the targets move before
 * the point pass (no spring reads them), in the point ranges when they integrate. Needs
 * sb_forces_end. */
static SBForcesPlan sb_forces_prepare(Scene *scene, Object *ob, float step, float time,
                                      SBIntegrate *integrate, const SBTargets *targets,
                                      SBPassShared *out)
{
  SoftBody *sb = ob->soft;
  SBPassShared sh = {};
  SBForcesPlan plan = {};
  sh.scene = scene;
  sh.ob = ob;
  sh.step = step;
  sh.time = time;
  sh.single = (QKE_globals.debug_value & 0x10) != 0;
  sh.vertex_of = sb->scratch ? sb->scratch->span_vertex_of : nullptr;
  const unsigned int layer = unsigned(ob->lay);
  sh.deflect = scene ? sb_scene_has_deflectors(scene, layer) : 0;
  sh.spring_collision =
      sh.deflect && (ob->softflag & OB_SB_EDGES) && (ob->softflag & OB_SB_EDGECOLL);
  sh.aero = sb->aeroedge != 0 && (ob->softflag & OB_SB_EDGES);
  /* Moving a point out of a collider changes the positions the later springs read. */
  const bool moves_points = sh.single && (QKE_globals.debug_value & 0x1) && sh.deflect;
  if ((ob->softflag & OB_SB_EDGES) && sb->bspring && !moves_points) {
    sh.terms = sb_spring_terms_store(sb);
    if (sh.terms && sb->scratch->spring_factors_valid) {
      sh.factors = sb->scratch->spring_factors;
      if (sb->scratch->spring_term_slots_valid) {
        sh.slots = sb->scratch->spring_term_slots;
      }
    }
    /* The loop before each integrating pass (the targets' or the last integration) kept them. */
    if (sh.terms && integrate) {
      sh.motion = integrate->step.motion;
    }
  }
  /* Springs cut by points go on as many workers as the points, each to the worker of its points. */
  const bool by_point = sb->scratch && sb->scratch->springs_by_point;
  sh.by_point = by_point;
  plan.spring_threads =
      sh.single ? 1 : sb_thread_count(scene, by_point ? sb->totpoint : sb->totspring);
  plan.point_threads = sh.single ? 1 : sb_thread_count(scene, sb->totpoint);
  /* Self collision reads the other points, the spring forces worked out inline both ends, and
   * face collision adds to the forces after the pass. */
  const bool self = (ob->softflag & OB_SB_EDGES) && sb->bspring && (ob->softflag & OB_SB_SELF);
  const bool reads_others = self || ((ob->softflag & OB_SB_EDGES) && sb->bspring && !sh.terms);
  const bool integrating = integrate && !reads_others && !(ob->softflag & OB_SB_FACECOLL);
  plan.spring_ext = (sh.spring_collision || sh.aero) && sb->totspring > 0;
  /* When each point range's springs are its own and reach only ranges nearby, the point pass of
   * a range needs only the spring pass of those: one loop in two phases, without a wait for the
   * whole spring pass between. */
  plan.phased = integrating && sh.terms && sh.motion && by_point && !plan.spring_ext &&
                plan.spring_threads > 1 && plan.spring_threads == plan.point_threads;
  if (plan.phased) {
    plan.reach = sb->scratch->spring_reach;
  }
  sh.effectors = QKE_effectors_begin(scene, ob, nullptr, sb->effector_weights);
  if (sh.deflect) {
    sh.deflect = sb_colliders_near_body(ob);
  }
  if (integrating) {
    sh.integrate = integrate;
    sh.targets = targets;
  }
  *out = sh;
  return plan;
}

/* The pass prepared; targets: the targets' loop to run before the point pass, if the points do
 * not move them. */
static void sb_forces_run(const SBForcesPlan &plan, SBPassShared *sh, const SBTargets *targets,
                          int threads)
{
  SoftBody *sb = sh->ob->soft;
  sh->on_workers = plan.spring_threads > 1;
  if (plan.phased) {
    /* Below, with the point pass. */
  }
  else if (plan.spring_ext) {
    SBPassShared springs = *sh;
    springs.spring_ext = true;
    springs.integrate = nullptr;
    springs.targets = nullptr;
    springs.effectors = QKE_effectors_begin(sh->scene, sh->ob, nullptr, sb->effector_weights);
    sb_run_pass(&springs, sb->totspring, false, plan.spring_threads);
    QKE_effectors_end(&springs.effectors);
  }
  else if (sh->terms) {
    sb_run_pass(sh, sb->totspring, false, plan.spring_threads);
  }
  if (!sh->integrate && targets) {
    sb_run_targets(targets, threads);
  }
  sh->on_workers = plan.point_threads > 1;
  if (plan.phased) {
    /* A range's points read the terms of springs whose later end is in it or above, and
     * overwrite the motion that only those springs read. */
    const int below[2] = {0, 0}, above[2] = {0, plan.reach};
    QVI_task_parallel_phases_sided(sb->totpoint, sb_point_grain(sb->totpoint), 2, below, above,
                                   plan.point_threads, sb_forces_phase, sh);
  }
  else {
    sb_run_pass(sh, sb->totpoint, true, plan.point_threads);
  }
}

static void sb_forces_end(SBPassShared *sh)
{
  if (sh->ob->softflag & OB_SB_FACECOLL) {
    sb_scan_face_collisions(sh->ob, sh->time);
  }
  QKE_effectors_end(&sh->effectors);
}

/* The force pass; true when the point ranges integrated their points. */
static bool sb_forces_pass(Scene *scene, Object *ob, float step, float time,
                           SBIntegrate *integrate, const SBTargets *targets, int threads)
{
  SBPassShared sh;
  const SBForcesPlan plan = sb_forces_prepare(scene, ob, step, time, integrate, targets, &sh);
  sb_forces_run(plan, &sh, targets, threads);
  sb_forces_end(&sh);
  return sh.integrate != nullptr;
}

void sb_compute_forces(Scene *scene, Object *ob, float step, float time, int /*flags*/)
{
  sb_forces_pass(scene, ob, step, time, nullptr, nullptr, 1);
}

void sb_integrate(Object *ob, float step, int mode, float *error, int mid_flags, int threads)
{
  SBIntegrate in;
  sb_integrate_setup(ob, step, mode, mid_flags, false, nullptr, &in);
  QVI_task_parallel_range(ob->soft->totpoint, in.grain, threads, sb_integrate_range, &in);
  sb_integrate_finish(ob, &in, error);
}

/* The forces, then the integration by mode; pinned points snap to their targets when snap is
 * set. Where a point's force reads no other point (no self or face collision), each range
 * integrates its points as soon as their forces are in: one wait for the workers fewer, and the
 * points stay with the worker that has them. The points see the same operations in the same
 * order either way. */
static void sb_forces_and_integrate(Scene *scene, Object *ob, float step, float time, int mode,
                                    float *error, int mid_flags, bool snap, int threads,
                                    float (*motion)[6], const SBTargets *targets)
{
  SBIntegrate in;
  sb_integrate_setup(ob, step, mode, mid_flags, snap, motion, &in);
  if (!sb_forces_pass(scene, ob, step, time, &in, targets, threads)) {
    QVI_task_parallel_range(ob->soft->totpoint, in.grain, threads, sb_integrate_range, &in);
  }
  sb_integrate_finish(ob, &in, error);
}

/* A noisy field's generator starts again from the frame's seed with each list of effectors: in
 * one loop the second half would draw on from where the first left it. */
static bool sb_effectors_draw_noise(const ListBase *effectors)
{
  const EffectorCache *eff =
      effectors ? static_cast<const EffectorCache *>(effectors->first) : nullptr;
  for (; eff; eff = eff->next) {
    if (eff->field && eff->field->f_noise > 0.0f) {
      return true;
    }
  }
  return false;
}

/* The two halves of a step in one loop: phases 0 and 1 the first half's springs and points,
 * 2 and 3 the second's. */
static void sb_step_phase(void *data, int phase, int begin, int end)
{
  SBPassShared *const *halves = static_cast<SBPassShared *const *>(data);
  sb_forces_phase(halves[phase / 2], phase % 2, begin, end);
}

/* A step: the predictor (mode 1), whose point ranges move the targets when targets is set, and
 * the corrector (mode 2), whose pinned points snap to their targets. When both halves run as
 * loops in phases and nothing between them needs the whole body, the second half's ranges
 * follow the first's as their neighbours are done instead of after the whole first half. With
 * a deflector in the scene the second half asks the bounds the first leaves whether a collider
 * is near: a body coming near one within the step would be let through. */
static void sb_step_halves(Scene *scene, Object *ob, float h, float t, float *error,
                           int mid_flags, int threads, float (*motion)[6],
                           const SBTargets *targets)
{
  SoftBody *sb = ob->soft;
  SBIntegrate first, second;
  sb_integrate_setup(ob, h, 1, mid_flags, false, motion, &first);
  SBPassShared a;
  const SBForcesPlan pa = sb_forces_prepare(scene, ob, h, t, &first, targets, &a);
  const bool deflectors = scene && sb_scene_has_deflectors(scene, unsigned(ob->lay));
  if (pa.phased && !deflectors && !sb_effectors_draw_noise(a.effectors)) {
    sb_integrate_setup(ob, h, 2, mid_flags, true, motion, &second);
    SBPassShared b;
    const SBForcesPlan pb = sb_forces_prepare(scene, ob, h, t, &second, nullptr, &b);
    if (pb.phased && pb.point_threads == pa.point_threads) {
      a.on_workers = b.on_workers = pa.point_threads > 1;
      SBPassShared *halves[2] = {&a, &b};
      /* The points as in one half (sb_forces_run); a range's springs read the motion of the
       * points below within reach, and overwrite the terms that only those points read. */
      const int reach = std::max(pa.reach, pb.reach);
      const int below[4] = {0, 0, reach, 0}, above[4] = {0, reach, 0, reach};
      QVI_task_parallel_phases_sided(sb->totpoint, sb_point_grain(sb->totpoint), 4, below,
                                     above, pa.point_threads, sb_step_phase, halves);
      sb_forces_end(&a);
      sb_forces_end(&b);
      sb_integrate_finish(ob, &first, nullptr);
      sb_integrate_finish(ob, &second, error);
      return;
    }
    sb_forces_end(&b);
  }
  sb_forces_run(pa, &a, targets, threads);
  sb_forces_end(&a);
  if (!a.integrate) {
    QVI_task_parallel_range(sb->totpoint, first.grain, threads, sb_integrate_range, &first);
  }
  sb_integrate_finish(ob, &first, nullptr);
  sb_forces_and_integrate(scene, ob, h, t, 2, error, mid_flags, true, threads, motion, nullptr);
}

/* ---------------------------------------------------------------------- */
/* Span                                                                    */

/* How far through the span the step control is, in the 200ths the targets move by. */
static float sb_span_fraction(const SBStepControl *ctl)
{
  return float(int(200.0f * ctl->done / ctl->span)) / 200.0f;
}

void sb_step(Scene *scene, Object *ob, SoftBody *sb, float span, const SBFrameShape *shape)
{
  const double start = QVI_time_now_seconds();
  const int threads = (QKE_globals.debug_value & 0x10) ? 1 : sb_thread_count(scene, sb->totpoint);
  /* The frame's shape in and out, each in a loop of the span's where one runs on workers. */
  const SBCoordinates shape_io = {ob, sb, shape ? shape->coords : nullptr, 0};
  const int shape_count = shape ? std::min(sb->totpoint, shape->count) : 0;
  if (shape) {
    QVI_m4_invert(ob->imat, ob->obmat);
  }
  bool shape_in_done = !shape, shape_out_done = !shape;
  if (span < 0.0f || span > kSpanMax) {
    if (shape) {
      sb_update_positions(ob, sb, shape->coords, shape->count, threads);
      sb_to_vertex_coordinates(shape->count, ob, shape->coords, 0, threads);
    }
    return;
  }
  SBScratch *s = sb->scratch;
  if (s) {
    sb_collider_hash_refresh(scene, ob, s->collider_hash);
    if (s->needs_collider_build) {
      if (scene && sb_scene_has_deflectors(scene, unsigned(ob->lay))) {
        sb_collider_hash_fill(scene, ob);
      }
      s->needs_collider_build = 0;
    }
  }
  const bool monitor = sb->solverflags & SBSO_MONITOR;
  if (sb->solver_ID < 2) {
    /* Kept by the targets' loop and each integration, and read by the next spring pass. */
    float(*motion)[6] = sb_motion_store(sb);
    SBStepControl ctl;
    sb_step_control_init(&ctl, span, sb->minloops, sb->maxloops);
    const int mid_flags = sb->solver_ID > 0 ? 1 : 0;
    int steps = 0;
    /* Moving the targets also sets the pinned points' velocity for the span, which the springs
     * read: that takes a loop of its own at the start (the factors' loop, on workers) and after
     * a step taken back; otherwise the targets move inside the first point pass of the step. */
    const bool stepping = sb_step_control_running(&ctl, steps);
    const SBTargets starting = {ob, stepping ? sb_span_fraction(&ctl) : 0.0f, motion};
    const bool filled_on_workers =
        sb_spring_factors_fill(sb, threads, sb_may_take_points_in_order(ob), stepping ? &starting : nullptr,
                               shape ? &shape_io : nullptr, shape_count);
    shape_in_done = shape_in_done || filled_on_workers;
    if (!shape_in_done) {
      sb_update_positions(ob, sb, shape->coords, shape->count, threads);
      shape_in_done = true;
    }
    bool pinned_moving = filled_on_workers && stepping;
    while (sb_step_control_running(&ctl, steps)) {
      const float f = sb_span_fraction(&ctl);
      /* Folded into the point pass, whose integration then keeps the motion. */
      const SBTargets targets = {ob, f, nullptr};
      const bool targets_moved = !pinned_moving;
      if (targets_moved) {
        const SBTargets keeping = {ob, f, motion};
        sb_run_targets(&keeping, threads);
        pinned_moving = true;
      }
      if (s) {
        s->flag &= ~short(0x1);
      }
      const float h = ctl.step, t = ctl.done / span;
      float error = 0.0f;
      sb_step_halves(scene, ob, h, t, &error, mid_flags, threads, motion,
                     targets_moved ? nullptr : &targets);
      if (!sb_step_control_advance(&ctl, error, sb->rklimit, s && (s->flag & 0x1))) {
        sb_restore_previous_step(ob);
        pinned_moving = false;
      }
      steps++;
      if (monitor && QVI_time_now_seconds() - start > 0.5) {
        printf("%3.0f%% \r", double(ctl.done * 100.0f / span));
      }
    }
    if (s) {
      s->spring_factors_valid = 0;
      s->springs_by_point = 0;
      s->spring_term_slots_valid = 0;
    }
    SBSpanEnd end = {{ob, 1.0f, nullptr}, shape ? &shape_io : nullptr, shape_count};
    QVI_task_parallel_range(sb->totpoint, sb_point_grain(sb->totpoint), threads,
                            sb_end_span_range, &end);
    sb_span_body_end(sb);
    shape_out_done = true;
    if (monitor && steps > 1) {
      printf("\r needed %d steps/frame", steps);
    }
  }
  else if (sb->solver_ID > 4) {
    printf("softbody no valid solver ID!");
  }
  if (!shape_in_done) {
    sb_update_positions(ob, sb, shape->coords, shape->count, threads);
  }
  if (!shape_out_done) {
    sb_to_vertex_coordinates(shape->count, ob, shape->coords, 0, threads);
  }
  else if (shape && (sb->solverflags & SBSO_ESTIMATEIPO)) {
    /* As sb_to_vertex_coordinates does; it reads the positions only. */
    sb_estimate_transform(ob, sb->lcom, sb->lrot, sb->lscale);
  }
  if (sb->plastic) {
    sb_apply_plasticity(ob);
  }
  if (monitor) {
    const double elapsed = QVI_time_now_seconds() - start;
    if (elapsed > 0.5 || (QKE_globals.flags & QKE_GFLAG_DEBUG)) {
      printf(" solver time %f sec %s \n", elapsed, ob->id.name);
    }
  }
}
