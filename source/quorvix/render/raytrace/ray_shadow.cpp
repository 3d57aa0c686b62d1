/* QMC samplers, area-lamp jitter tables and ray-traced lamp shadows. */

#include <cassert>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "RE_database.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"
#include "material_types.h"
#include "ray_shade.h"
#include "render_lamp.h"
#include "scene_types.h"
#include "shading_point.h"

// Estimates how much of a lamp's light reaches a shaded point, and supplies the sample patterns
// that this estimate and the glossy loops draw from. A shadow request fills one query, fixes the
// lamp's position and then goes down one of three paths: QMC samples over the lamp, a precomputed
// jitter table, or a single ray. All three end in the same ray helper, which either counts blocked
// rays or gathers the colour left after transparent occluders. Samplers, jitter blocks and
// last-hit slots are kept per thread, so tracing takes no locks. The sampler lists must exist
// before a sampler is acquired, and a sampler needs its thread initialisation before it is read.
static const int ma_shadow_transp = 0x80000;
static const int la_layer = 0x4;
static const int la_layer_shadow = 0x8000;
static const int la_samp_umbra = 2;
static const int la_samp_dither = 4;
static const int la_samp_jitter = 8;
static const short la_local = 0;
static const short la_sun = 1;
static const short la_hemi = 3;

/* Samplers */

void qmc_samplers_init(RenderSession *re)
{
  // One list per render thread, zeroed so that each starts empty. A thread touches only its own
  // list, which is why acquiring a sampler needs no lock.
  re->qmc_samplers = MEM_calloc_array<ListBase>(RE_MAX_THREADS, "QMCListBase");
}

// Frees the samplers whether or not they are marked in use, so no render thread may still be
// sampling. Resetting the pointer makes a second call return at the null test.
void qmc_samplers_free(RenderSession *re)
{
  ListBase *lists = static_cast<ListBase *>(re->qmc_samplers);
  if (!lists) {
    return;
  }
  for (int t = 0; t < RE_MAX_THREADS; t++) {
    for (QMCSampler *qsa = static_cast<QMCSampler *>(lists[t].first); qsa;) {
      QMCSampler *next = qsa->next;
      MEM_free_block(qsa->table);
      MEM_free_block(qsa);
      qsa = next;
    }
  }
  MEM_free_block(lists);
  re->qmc_samplers = nullptr;
}

// Pairs i / count with the bits of i mirrored behind the binary point. With count 4, i = 1 gives
// (0.25, 0.5), and i = 3 gives (0.75, 0.5 + 0.25 = 0.75). The first coordinate depends on count,
// so the points cover the square evenly only when all of them are used.
static void qmc_hammersley_fill(QMCSampler *qsa)
{
  for (int i = 0; i < qsa->count; i++) {
    double phi = 0.0, p = 0.5;
    for (unsigned k = unsigned(i); k; k >>= 1, p *= 0.5) {
      if (k & 1) {
        phi += p;
      }
    }
    qsa->table[2 * i] = double(i) / double(qsa->count);
    qsa->table[2 * i + 1] = phi;
  }
}

// Advances a Halton point in place, base 2 in h[0] and base 3 in h[1], without knowing its index.
// If adding one base digit stays below 1 it is added; otherwise the loop finds the digit to carry
// into. In base 2, 0.5 has no room for another 0.5, so p ends at 0.25 and h becomes 0.5 + 0.5 +
// 0.25 - 1 = 0.25; the next step gives 0.75.
static void qmc_halton_step(double h[2])
{
  const double inverse_bases[2] = {0.5, 1.0 / 3.0};
  for (int d = 0; d < 2; d++) {
    const double r = std::fabs(1.0 - h[d] - 1e-10);
    const double b = inverse_bases[d];
    if (b < r) {
      h[d] += b;
    }
    else {
      double hh, p = b;
      do {
        hh = p;
        p *= b;
      } while (p >= r);
      h[d] += hh + p - 1.0;
    }
  }
}

// Idle samplers are reused by exact kind and count, since the table is sized by count. One that is
// in use is passed over, so a nested loop on the same thread gets its own table instead of
// overwriting the outer one. A new Halton table holds zeros until qmc_sampler_thread_init fills
// it.
QMCSampler *qmc_sampler_acquire(int kind, int count, RenderSession *re, int thread)
{
  assert(thread >= 0 && thread < RE_MAX_THREADS);
  ListBase *list = static_cast<ListBase *>(re->qmc_samplers) + thread;
  for (QMCSampler *qsa = static_cast<QMCSampler *>(list->first); qsa; qsa = qsa->next) {
    if (qsa->kind == kind && qsa->count == count && !qsa->in_use) {
      qsa->in_use = 1;
      return qsa;
    }
  }
  QMCSampler *qsa = MEM_calloc_struct<QMCSampler>("qmc sampler");
  qsa->kind = kind;
  qsa->count = count;
  // At least one pair is allocated, even for a count of zero.
  qsa->table = MEM_calloc_array<double>(size_t(std::max(count, 1)) * 2, "qmc sample table");
  if (kind == QMC_HAMMERSLEY) {
    qmc_hammersley_fill(qsa);
  }
  qsa->in_use = 1;
  QVI_list_push_back(list, qsa);
  return qsa;
}

// Gives each use of a sampler a fresh random variation. Hammersley keeps its fixed table and only
// draws an offset, while Halton starts from a random point and rewrites the whole table, which is
// safe to do only because the sampler belongs to this thread.
void qmc_sampler_thread_init(int thread, QMCSampler *qsa)
{
  assert(thread >= 0 && thread < RE_MAX_THREADS);
  if (qsa->kind == QMC_HAMMERSLEY) {
    qsa->offsets[thread][0] = 0.5 * double(QVI_thread_rand_float(thread));
    qsa->offsets[thread][1] = 0.5 * double(QVI_thread_rand_float(thread));
  }
  else {
    double h[2];
    h[0] = double(QVI_thread_rand_float(thread));
    h[1] = double(QVI_thread_rand_float(thread));
    for (int i = 0; i < qsa->count; i++) {
      qmc_halton_step(h);
      qsa->table[2 * i] = double(float(h[0]));
      qsa->table[2 * i + 1] = double(float(h[1]));
    }
  }
}

void qmc_sample(const QMCSampler *qsa, int thread, int n, double s[2])
{
  if (qsa->kind == QMC_HAMMERSLEY) {
    // The offset can push a coordinate past 1, and fmod wraps it round: 0.75 + 0.4 becomes 0.15.
    // The caller keeps n below the sampler's count.
    s[0] = std::fmod(qsa->table[2 * n] + qsa->offsets[thread][0], 1.0);
    s[1] = std::fmod(qsa->table[2 * n + 1] + qsa->offsets[thread][1], 1.0);
  }
  else {
    s[0] = qsa->table[2 * n];
    s[1] = qsa->table[2 * n + 1];
  }
}

// Uses the mean of the squares minus the square of the mean as the variance per channel, so n must
// be above zero. The weights let the channels differ by different amounts: with a threshold of
// 0.1, t is 0.05 and the variance must stay below 0.125 in red, about 0.167 in green and about
// 0.083 in blue.
int qmc_variance_converged(int n, const float sum[3], const float sumsq[3], float threshold)
{
  const float t = threshold / 2.0f;
  float var[3];
  for (int c = 0; c < 3; c++) {
    const float mean = sum[c] / float(n);
    var[c] = sumsq[c] / float(n) - mean * mean;
  }
  return var[0] * 0.4f < t && var[1] * 0.3f < t && var[2] * 0.6f < t;
}

/* Lamp jitter tables */

static void lamp_jitter_relax_step(float *p, const float *points, int count, float sx, float sy)
{
  const float m = std::min(sx, sy);
  float v[2] = {0.0f, 0.0f};
  // The pattern is treated as a repeating tile, so the eight surrounding copies push on the point
  // too. Without them the points would crowd or thin out at the lamp's edges.
  for (int i = -1; i <= 1; i++) {
    for (int j = -1; j <= 1; j++) {
      const float ox = float(j) * sx, oy = float(i) * sy;
      for (int k = 0; k < count; k++) {
        const float dx = p[0] - points[2 * k] - ox, dy = p[1] - points[2 * k + 1] - oy;
        const float d2 = dx * dx + dy * dy;
        // A zero distance is the point itself or an exact duplicate; skipping it avoids a division
        // by zero. Points further away than the shorter lamp side exert no push.
        if (d2 > 0.0f && d2 < m * m) {
          v[0] += dx / d2;
          v[1] += dy / d2;
        }
      }
    }
  }
  p[0] += 0.1f * m * m * v[0] / float(count);
  p[1] += 0.1f * m * m * v[1] / float(count);
  // Wraps the moved point back into the tile centred on zero. With sx = 2, a point at 1.2 gives
  // floor(1.1) = 1 and lands on -0.8.
  p[0] -= sx * std::floor(p[0] / sx + 0.5f);
  p[1] -= sy * std::floor(p[1] / sy + 0.5f);
}

// Shifts a whole pattern by a fraction of the lamp's size. One subtraction is enough to wrap
// because the source lies within half a size of zero and the fractions do not exceed 1: with sx =
// 2, 0.6 shifted by half becomes 1.6 and then -0.4.
static void lamp_jitter_offset_copy(float *to, const float *from, int count, float sx, float sy,
                                    float fx, float fy)
{
  for (int k = 0; k < count; k++) {
    float x = from[2 * k] + fx * sx, y = from[2 * k + 1] + fy * sy;
    if (x > 0.5f * sx) {
      x -= sx;
    }
    if (y > 0.5f * sy) {
      y -= sy;
    }
    to[2 * k] = x;
    to[2 * k + 1] = y;
  }
}

void lamp_jitter_table_init(RenderLamp *lar)
{
  if (lar->jitter) {
    return;
  }
  const int n = std::max(int(lar->ray_totsamp), 1);
  // Holds 65 blocks of n points: block 0 is the base pattern, and the other 64 leave room for
  // block thread + 1. Blocks 1 to 3 first hold the dither shifts, and threads 0 to 2 overwrite
  // them when the per-pixel jitter is on.
  lar->jitter = MEM_calloc_array<float>(size_t(n) * 2 * 65, "lamp jitter tab");
  float *base = lar->jitter;
  const float sx = lar->area_size, sy = lar->area_sizey;
  if (n > 1) {
    // Seeding by the sample count makes the pattern repeatable for a given count. A single sample
    // skips this step and stays at the lamp's centre.
    QVI_rand_global_seed_hashed(unsigned(n));
    for (int k = 0; k < n; k++) {
      base[2 * k] = (QVI_rand_global_float() - 0.5f) * sx;
      base[2 * k + 1] = (QVI_rand_global_float() - 0.5f) * sy;
    }
    for (int pass = 0; pass < 12; pass++) {
      for (int k = 0; k < n; k++) {
        // Points move in place, so later points in a pass already see the new positions of earlier
        // ones.
        lamp_jitter_relax_step(base + 2 * k, base, n, sx, sy);
      }
    }
  }
  lamp_jitter_offset_copy(base + 2 * n, base, n, sx, sy, 0.5f, 0.0f);
  lamp_jitter_offset_copy(base + 4 * n, base, n, sx, sy, 0.5f, 0.5f);
  lamp_jitter_offset_copy(base + 6 * n, base, n, sx, sy, 0.0f, 0.5f);
}

float *lamp_jitter_table_get(RenderLamp *lar, int thread, int x, int y)
{
  assert(thread >= 0 && thread < RE_MAX_THREADS);
  const int n = std::max(int(lar->ray_totsamp), 1);
  if (lar->ray_samp_type & la_samp_jitter) {
    float *table = lar->jitter + 2 * n * (thread + 1);
    LampJitterPixel &last = lar->jitter_last[thread].value;
    // A new random shift is drawn only when the thread moves to another pixel, so repeated
    // requests within one pixel see the same pattern. The returned block is valid until this
    // thread asks for a different pixel of the same lamp.
    if (x != last.x || y != last.y) {
      const float fx = QVI_thread_rand_float(thread), fy = QVI_thread_rand_float(thread);
      lamp_jitter_offset_copy(table, lar->jitter, n, lar->area_size, lar->area_sizey, fx, fy);
      last.x = short(x);
      last.y = short(y);
    }
    return table;
  }
  if (lar->ray_samp_type & la_samp_dither) {
    // Picks one of four fixed patterns by the pixel's place in a 2 x 2 cell: x = 3, y = 4 selects
    // block 1, the one shifted by half the width.
    return lar->jitter + 2 * n * (2 * (y & 1) + (x & 1));
  }
  return lar->jitter;
}

/* Shadows */

void ray_shadow_transp_trace(RayQuery *query, ShadingPoint *shi, int depth, int flags)
{
  while (true) {
    // The remaining length is saved first, because the cast replaces query->dist with the distance
    // to the hit.
    const float dist = query->dist;
    if (!RE_rayaccel_cast(render_active->ray_tree, query)) {
      return;
    }
    ShadingPoint hit;
    ShadingOutput out;
    std::memset(&hit, 0, sizeof(hit));
    std::memset(&out, 0, sizeof(out));
    hit.thread = shi->thread;
    hit.mask = shi->mask;
    hit.pixel_x = shi->pixel_x;
    hit.pixel_y = shi->pixel_y;
    hit.lay = shi->lay;
    hit.in_node_tree = shi->in_node_tree;
    // A non-zero depth marks a secondary point, for which the shadow code here uses one start
    // point and no last-hit hint.
    hit.depth = 1;
    hit.pass_flag = 1;
    hit.combined_flag = 0xFFFFFF;
    ray_hit_shade(query, &hit, &out);

    float *col = query->colour;
    if (hit.material->material_type == MA_TYPE_SURFACE) {
      // The falloff has to run before out.alpha is read, since it can change that alpha. It
      // applies from the second hit on, or earlier if the caller sets bit 0, because it measures
      // the stretch from the query's start to the hit.
      const float w = (flags & 1) ? ray_transmission_falloff(query, &hit, &out) : 1.0f;
      const float f = hit.material->filter * w;
      const float a = out.alpha;
      for (int c = 0; c < 3; c++) {
        // Light passing through is tinted by the filter, and the occluder's own colour is mixed in
        // by its alpha. With alpha 0.25, diffuse 0.5, f = 1 and white light, this gives 0.75 * 0.5
        // + 0.25 * 0.5 = 0.5, while col[3] falls to 0.75.
        col[c] = (1.0f - a) * (1.0f + f * (out.diffuse[c] - 1.0f)) * col[c] + a * out.diffuse[c];
      }
      col[3] *= 1.0f - a;
    }
    else if (hit.material->material_type == MA_TYPE_VOLUME) {
      QVI_v3_copy(col, out.combined);
      // A volume's result replaces the colour, and the alpha of 1 lets the trace carry on behind
      // it.
      col[3] = 1.0f;
    }
    // The depth is tested after the hit is applied, so a depth of 10 handles up to 11 hits.
    // Running out keeps the colour gathered so far.
    if (depth <= 0 || col[3] <= 0.0f) {
      return;
    }
    QVI_v3_copy(query->start, hit.co);
    query->origin_instance = hit.instance;
    query->origin_face = hit.face;
    // The direction is unchanged, so the distances simply subtract: a segment of length 1 hit at
    // 0.3 has 0.7 left from the new start.
    query->dist = dist - query->dist;
    depth--;
    flags |= 1;
  }
}

static int mask_bits(int mask)
{
  int count = 0;
  // Each step clears the lowest set bit, so the loop runs once per covered sub-sample.
  for (int m = mask & 0xFFFF; m; m &= m - 1) {
    count++;
  }
  return count;
}

int ray_shadow_start_points(ShadingPoint *shi, int budget, float points[][3])
{
  const RenderSession &r = *render_active;
  const int covered = mask_bits(shi->mask);
  // More start points than rays would leave some unused, so the point itself serves instead. It
  // also serves for strands, secondary points and masks with fewer than two bits.
  if (shi->strand || shi->depth != 0 || covered < 2 || covered > budget) {
    QVI_v3_copy(points[0], shi->co);
    return 1;
  }
  // These orders change which covered sub-samples come first, and the rays cycle through the
  // points in that order. For 8 samples with bits 1 and 2 set, the result is sample 1, then sample
  // 2. Other sample counts go in index order.
  static const int order8[8] = {0, 1, 5, 6, 2, 3, 4, 7};
  static const int order11[11] = {1, 3, 8, 10, 0, 2, 4, 5, 6, 7, 9};
  static const int order16[16] = {1, 3, 9, 12, 0, 6, 7, 8, 13, 2, 4, 5, 10, 11, 14, 15};
  const int samples = std::min(int(r.sample_count), 16);
  int count = 0;
  for (int i = 0; i < samples; i++) {
    const int d = samples == 8 ? order8[i] : samples == 11 ? order11[i] :
                  samples == 16 ? order16[i] : i;
    if (!(shi->mask & (1 << d))) {
      continue;
    }
    float view[3];
    shading_point_calc_view_co(shi, shi->scan_co[0] + 0.5f + r.jitter[d][0],
                               shi->scan_co[1] + 0.5f + r.jitter[d][1], int(shi->scan_co[2]),
                               view, nullptr, points[count], nullptr, nullptr);
    count++;
  }
  // The mask may only have bits outside the session's samples; callers rely on at least one point,
  // as they take a remainder by the count.
  if (count == 0) {
    QVI_v3_copy(points[0], shi->co);
    count = 1;
  }
  return count;
}

static void shadow_query_init(RayQuery *q, RenderLamp *lar, ShadingPoint *shi)
{
  std::memset(q, 0, sizeof(*q));
  q->mode = (shi->material && (shi->material->mode & ma_shadow_transp)) ? RE_RAY_SHADOW_TRA :
                                                                         RE_RAY_SHADOW;
  // A mask of -1 has all bits set, so occluders are limited by layer only when one of the lamp's
  // layer flags asks for it.
  q->layer_mask = (lar->mode & (la_layer | la_layer_shadow)) ? lar->lay : -1;
  // The lamp's last occluder for this thread is offered first, as neighbouring pixels are often
  // blocked by the same object.
  q->previous_hit = shi->depth == 0 ? static_cast<RayAccelObject *>(lar->last_hit[shi->thread].value) :
                                      nullptr;
}

/* Casts start -> end with the point's origin; the lit share goes into result. */
static void shadow_ray(RayQuery *q, ShadingPoint *shi, const float start[3], const float end[3],
                       float *hits, float result[4])
{
  // Origin, start and distance are set again for every ray, because a transparent trace moves them
  // along the segment.
  q->origin_instance = shi->instance;
  q->origin_face = shi->face;
  QVI_v3_copy(q->start, start);
  // The direction keeps its full length and the distance is 1, so the ray stops exactly at the
  // lamp sample and nothing behind it casts a shadow.
  QVI_v3_sub(q->dir, end, start);
  q->dist = 1.0f;
  q->skip = RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_RENDER_CHECK;
  if (q->mode == RE_RAY_SHADOW_TRA) {
    q->colour[0] = q->colour[1] = q->colour[2] = q->colour[3] = 1.0f;
    ray_shadow_transp_trace(q, shi, 10, 0);
    for (int c = 0; c < 4; c++) {
      result[c] += q->colour[c];
    }
  }
  else if (RE_rayaccel_cast(render_active->ray_tree, q)) {
    *hits += 1.0f;
  }
}

static void shadow_hint(CastHint *hint, RayAccelObject **slots, const float min[3],
                        const float max[3])
{
  hint->count = 0;
  // The hint keeps pointing at the caller's slots, so both must live as long as the query casts
  // rays with them.
  hint->handles = slots;
  float lo[3], hi[3];
  QVI_v3_copy(lo, min);
  QVI_v3_copy(hi, max);
  RE_rayaccel_hint_bounds(render_active->ray_tree, hint, lo, hi);
}

static void ray_shadow_qmc(RayQuery *q, RenderLamp *lar, ShadingPoint *shi,
                           const float lamp_co[3], float shadow[4])
{
  const RenderSession &r = *render_active;
  const bool transp = q->mode == RE_RAY_SHADOW_TRA;
  float result[4] = {0, 0, 0, 0};
  const bool soft = lar->ray_totsamp >= 2;
  int budget;
  if ((r.settings.mode & R_OSA) && r.sample_count > 0 && shi->face &&
      (shi->face->flag & R_FACE_FULL_OSA)) {
    // For these faces the lamp's samples are divided among the sub-samples: 16 lamp samples with 8
    // sub-samples give 16 / 8 + 1 = 3 rays.
    budget = soft ? lar->ray_totsamp / r.sample_count + 1 : 1;
  }
  else {
    budget = soft ? lar->ray_totsamp : (shi->depth != 0 ? 1 : std::max(int(r.sample_count), 5));
  }
  budget = std::max(budget, 1);

  float starts[16][3];
  const int start_count = ray_shadow_start_points(shi, budget, starts);
  QMCSampler *qsa = qmc_sampler_acquire(lar->ray_samp_method == 1 ? QMC_HALTON : QMC_HAMMERSLEY,
                                        budget, const_cast<RenderSession *>(&r), shi->thread);
  qmc_sampler_thread_init(shi->thread, qsa);

  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < start_count; i++) {
    for (int a = 0; a < 3; a++) {
      min[a] = std::min(min[a], starts[i][a]);
      max[a] = std::max(max[a], starts[i][a]);
    }
  }
  CastHint hint;
  RayAccelObject *slots[4];
  shadow_hint(&hint, slots, min, max);
  q->hint = &hint;

  float hits = 0.0f, sum[3] = {0, 0, 0}, sumsq[3] = {0, 0, 0};
  int n = 0;
  while (n < budget) {
    double s[2];
    qmc_sample(qsa, shi->thread, n, s);
    float end[3];
    if (!soft) {
      QVI_v3_copy(end, lamp_co);
    }
    else if (lar->type == la_local) {
      float v[3], x[3], y[3];
      // Local lamps are sampled as a disk turned towards the start point. The square root spreads
      // samples evenly by area: s[1] = 0.25 lands at half the radius, inside which a quarter of
      // the disk lies.
      QVI_v3_sub(v, starts[n % start_count], lamp_co);
      QVI_v3_normalize(v);
      QVI_v3_ortho_basis(x, y, v);
      const float phi = 2.0f * float(M_PI) * float(s[0]), rad = std::sqrt(float(s[1]));
      const float half = lar->area_size * 0.5f;
      for (int a = 0; a < 3; a++) {
        end[a] = lamp_co[a] + x[a] * (std::cos(phi) * rad * half) +
                 y[a] * (std::sin(phi) * rad * half);
      }
    }
    else {
      const float local[3] = {float(s[0] - 0.5) * lar->area_size,
                              float(s[1] - 0.5) * lar->area_sizey, 0.0f};
      QVI_m3_transform_v3_to(end, lar->lamp_to_view, local);
      QVI_v3_add(end, end, lamp_co);
    }
    float start[3];
    QVI_v3_copy(start, starts[n % start_count]);
    if (shi->strand) {
      float towards[3];
      QVI_v3_sub(towards, end, start);
      QVI_v3_normalize(towards);
      // Moves the start off the strand by about one pixel's footprint, so the strand does not
      // shadow itself at once.
      const float b = (QVI_v3_length(shi->dco_dx) + QVI_v3_length(shi->dco_dy)) / 2.0f;
      for (int a = 0; a < 3; a++) {
        start[a] += b * towards[a];
      }
    }
    float before[4];
    // shadow_ray adds to the running total, so the difference from this copy is the one ray's
    // share that the variance needs.
    std::memcpy(before, result, sizeof(before));
    shadow_ray(q, shi, start, end, &hits, result);
    if (transp) {
      for (int c = 0; c < 3; c++) {
        const float added = result[c] - before[c];
        sum[c] += added;
        sumsq[c] += added * added;
      }
    }
    n++;

    // Only the Halton method may stop early, as any leading part of its sequence is still spread
    // evenly. With a budget of 16 the first test comes after ray 6; with a threshold of 0.05, no
    // hits in those 6 rays ends the loop as fully lit.
    if (lar->ray_samp_method == 1 && budget > 4 && lar->adapt_thresh > 0.0f && n > budget / 3) {
      const float t = lar->adapt_thresh;
      if (transp) {
        const float a = result[3] / float(n);
        if (1.0f - t < a || a < t || qmc_variance_converged(n, sum, sumsq, t)) {
          break;
        }
      }
      else {
        const float a = hits / float(n);
        if (1.0f - t < a || a < t) {
          break;
        }
      }
    }
  }
  if (transp) {
    for (int c = 0; c < 4; c++) {
      // Divides by the rays actually cast, which an early stop can leave below the budget.
      shadow[c] = result[c] / float(n);
    }
  }
  else {
    shadow[3] = 1.0f - hits / float(n);
  }
  qsa->in_use = 0;
}

static void ray_shadow_jittered(RayQuery *q, RenderLamp *lar, ShadingPoint *shi,
                                const float lamp_co[3], float shadow[4])
{
  const RenderSession &r = *render_active;
  const bool transp = q->mode == RE_RAY_SHADOW_TRA;
  float result[4] = {0, 0, 0, 0};
  const float *table = lamp_jitter_table_get(lar, shi->thread, shi->pixel_x, shi->pixel_y);
  const int n = lar->ray_totsamp;
  int mask = shi->mask;
  if (n == 4) {
    // Folds higher sub-sample bits onto the few lamp samples. With 4 lamp samples and 16
    // sub-samples, a mask with only bit 6 set would match none of them; the shift by 4 sets bit 2,
    // so sample 2 is traced.
    mask |= (mask >> 4) | (mask >> 8);
  }
  else if (n == 9) {
    mask |= mask >> 9;
  }
  CastHint hint;
  RayAccelObject *slots[4];
  shadow_hint(&hint, slots, shi->co, shi->co);
  q->hint = &hint;

  const bool osa = r.settings.mode & R_OSA;
  float hits = 0.0f;
  int traced = 0;
  for (int i = 0; i < n; i++, table += 2) {
    if (osa && r.sample_count > 0 && !(mask & (1 << (i % r.sample_count)))) {
      continue;
    }
    const float local[3] = {table[0], table[1], 0.0f};
    float end[3];
    QVI_m3_transform_v3_to(end, lar->lamp_to_view, local);
    QVI_v3_add(end, end, lamp_co);
    shadow_ray(q, shi, shi->co, end, &hits, result);
    traced++;
  }
  const float divisor = float(std::max(traced, 1));
  if (transp) {
    for (int c = 0; c < 4; c++) {
      // With no ray traced the point counts as lit; the opaque branch gives the same, as it has no
      // hits.
      shadow[c] = traced ? result[c] / divisor : 1.0f;
    }
  }
  else {
    float alpha = 1.0f - hits / divisor;
    if (lar->ray_samp_type & la_samp_umbra) {
      // Brightens the partly lit zone but leaves 0 and 1 as they are: a lit share of 0.25 becomes
      // 0.5.
      alpha = std::sqrt(alpha);
    }
    shadow[3] = alpha;
  }
}

// Opaque shadows write only shadow[3], while transparent ones write all four channels, so the
// caller must set the colour channels itself.
void ray_shadow_lamp(RenderLamp *lar, ShadingPoint *shi, float shadow[4])
{
  assert(shi->thread >= 0 && shi->thread < RE_MAX_THREADS);
  const RenderSession &r = *render_active;
  RayQuery q;
  shadow_query_init(&q, lar, shi);
  if (!r.ray_tree) {
    /* A cancelled build: nothing blocks the light. */
    shadow[0] = shadow[1] = shadow[2] = shadow[3] = 1.0f;
    return;
  }
  float lamp_co[3];
  if (lar->type == la_sun || lar->type == la_hemi) {
    for (int a = 0; a < 3; a++) {
      // These lamps have no usable position, so the ray runs against the light's direction for the
      // session's maximum ray distance.
      lamp_co[a] = shi->co[a] - r.ray_max_dist * lar->direction[a];
    }
  }
  else {
    QVI_v3_copy(lamp_co, lar->position);
  }

  if (lar->ray_samp_method == 1 || lar->ray_samp_method == 2) {
    ray_shadow_qmc(&q, lar, shi, lamp_co, shadow);
  }
  else if (lar->ray_totsamp >= 2 && lar->jitter) {
    /* Only area lamps get jitter tables; other lamps stored with the jittered method cast the
     * single ray. */
    ray_shadow_jittered(&q, lar, shi, lamp_co, shadow);
  }
  else {
    float result[4] = {0, 0, 0, 0}, hits = 0.0f;
    shadow_ray(&q, shi, shi->co, lamp_co, &hits, result);
    if (q.mode == RE_RAY_SHADOW_TRA) {
      std::memcpy(shadow, result, sizeof(result));
    }
    else {
      shadow[3] = hits > 0.0f ? 0.0f : 1.0f;
    }
  }
  // Only primary points update the hint, which keeps scattered secondary rays from replacing it.
  if (shi->depth == 0 && lar->last_hit[shi->thread].value != q.previous_hit) {
    lar->last_hit[shi->thread].value = q.previous_hit;
  }
}
