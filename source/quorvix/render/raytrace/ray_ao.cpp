/* Ray-traced ambient occlusion and environment light over the hemisphere of a shaded point. */

#include <cassert>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "RE_database.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"
#include "material_types.h"
#include "ray_shade.h"
#include "scene_types.h"
#include "shading_point.h"
#include "sky_pixel.h"
#include "world_types.h"

// Estimates how open a shaded point is by casting rays over one hemisphere and averaging the hits,
// and gathers the environment's colour along the rays that miss. ray_ao picks the method by
// ao_samp_method: quasi-random samples for 1 and 2, a precomputed sphere of directions for 0. Both
// fill an AOGather, cast through ao_cast and turn the totals into results in ao_finish. The sphere
// method needs ao_sphere_init to have run first; after that each thread works in its own slice of
// aotables, so no lock is taken.
static const short wo_ao_falloff = 1;
static const short wo_ao_fresh = 2;
static const short ao_plain = 0;
static const short ao_sky_color = 1;
static const int ma_only_shadow = 0x400;

/* The pixel each thread's work table was last filled for. */
static int ao_table_pixel[RE_MAX_THREADS][2] = {};

static void ao_random_direction(float d[3], float u, float u2)
{
  const float z = 2.0f * u - 1.0f;
  const float t = 1.0f - z * z;
  if (t > 0.0f) {
    const float a = 6.2831853f * u2;
    const float s = std::sqrt(t);
    d[0] = s * std::cos(a);
    d[1] = s * std::sin(a);
    d[2] = z;
  }
  else {
    d[0] = d[1] = 0.0f;
    d[2] = 1.0f;
  }
}

// Pushes p away from the other points, each with strength 1/distance: d / d2 has length 2 for a
// point 0.5 away. p lies inside dirs and is moved in place, so points handled later in a pass
// already see its new position.
static void ao_sphere_relax_step(float *p, const float *dirs, int count)
{
  float v[3] = {0, 0, 0};
  for (int k = 0; k < count; k++) {
    float d[3];
    QVI_v3_sub(d, p, dirs + 3 * k);
    const float d2 = QVI_v3_dot(d, d);
    // Skips p itself, which is also in dirs, and exact duplicates, which would divide by zero.
    if (d2 != 0.0f) {
      for (int a = 0; a < 3; a++) {
        v[a] += d[a] / d2;
      }
    }
  }
  for (int a = 0; a < 3; a++) {
    p[a] += 0.5f * v[a];
  }
  if (QVI_v3_dot(p, p) <= 1e-35f) {
    QVI_v3_zero(p);
  }
  else {
    QVI_v3_normalize(p);
  }
}

void ao_sphere_init(World *wrld)
{
  const int n = 2 * int(wrld->aosamp) * int(wrld->aosamp);
  // Seeded from the count, so the starting points follow from aosamp alone and not from earlier
  // draws.
  QVI_rand_global_seed_hashed(unsigned(n));
  wrld->aosphere = MEM_calloc_array<float>(size_t(std::max(n, 1)) * 3, "AO sphere");
  for (int k = 0; k < n; k++) {
    // Drawn into variables first, since the order in which function arguments are evaluated is not
    // fixed and would decide which draw becomes u.
    const float u = QVI_rand_global_float(), u2 = QVI_rand_global_float();
    ao_random_direction(wrld->aosphere + 3 * k, u, u2);
  }
  // Each pass compares every pair, so the cost grows with the fourth power of aosamp: for aosamp
  // 5, n is 50 and the 16 passes make 40000 comparisons.
  for (int pass = 0; pass < 16; pass++) {
    for (int k = 0; k < n; k++) {
      ao_sphere_relax_step(wrld->aosphere + 3 * k, wrld->aosphere, n);
    }
  }
  wrld->aotables = MEM_calloc_array<float>(size_t(std::max(n, 1)) * 3 * RE_MAX_THREADS,
                                           "AO tables");
  /* The tables are new: none was filled for any pixel yet (a frame starting on the pixel the
   * last one ended on read a table of zeros). */
  for (auto &pixel : ao_table_pixel) {
    pixel[0] = pixel[1] = -1;
  }
}

// Returns the thread's own table, valid until the same thread asks for another pixel or, in fresh
// mode, calls again. Samples of one pixel that follow each other share a table, while neighbouring
// pixels get different ones, which turns banding into noise.
float *ao_sphere_for_pixel(int aomode, int resolution, int thread, int x, int y)
{
  assert(thread >= 0 && thread < RE_MAX_THREADS);
  const World &w = render_active->world;
  const int n = 2 * resolution * resolution;
  /* The tables hold the whole set; the jittered method reads at most 2 * 32^2 of it. */
  const int full = 2 * int(w.aosamp) * int(w.aosamp);
  // The stride must come from the unclamped aosamp, as in ao_sphere_init. With aosamp 40 a slice
  // is 3 * 3200 = 9600 floats, though a resolution of 32 fills only the first 2048 directions.
  float *table = w.aotables + size_t(3 * full) * size_t(thread);
  if (aomode & wo_ao_fresh) {
    ao_table_pixel[thread][0] = x;
    ao_table_pixel[thread][1] = y;
    for (int k = 0; k < n; k++) {
      const float u = QVI_thread_rand_float(thread), u2 = QVI_thread_rand_float(thread);
      ao_random_direction(table + 3 * k, u, u2);
    }
    return table;
  }
  if (ao_table_pixel[thread][0] == x && ao_table_pixel[thread][1] == y) {
    return table;
  }
  ao_table_pixel[thread][0] = x;
  ao_table_pixel[thread][1] = y;
  const float alpha = QVI_thread_rand_float(thread), beta = QVI_thread_rand_float(thread);
  // A turn by beta about y, then by alpha about z. A rotation keeps the angles between points, so
  // the spacing made by the relaxation survives.
  const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
  for (int k = 0; k < n; k++) {
    const float *p = w.aosphere + 3 * k;
    float *o = table + 3 * k;
    o[0] = cb * ca * p[0] - sa * p[1] + sb * ca * p[2];
    o[1] = cb * sa * p[0] + ca * p[1] + sb * sa * p[2];
    o[2] = -sb * p[0] + cb * p[2];
  }
  return table;
}

// Running state for one shaded point. query points at hint, and hint at hint_slots, inside the
// same object, so it must not be copied or moved after ao_gather_init.
struct AOGather {
  RayQuery query;
  CastHint hint;
  RayAccelObject *hint_slots[4];
  short envcolor;
  float derivatives[2];
  float sum = 0.0f;
  float env[3] = {0, 0, 0};
  int misses = 0;
};

static void ao_gather_init(AOGather *g, ShadingPoint *shi, int skip)
{
  const World &w = render_active->world;
  std::memset(&g->query, 0, sizeof(g->query));
  QVI_v3_copy(g->query.start, shi->co);
  g->query.origin_instance = shi->instance;
  g->query.origin_face = shi->face;
  g->query.layer_mask = -1;
  g->hint.count = 0;
  g->hint.handles = g->hint_slots;
  // All rays start at the same point, so the box given for the hint is that single point and one
  // hint serves every cast.
  float lo[3], hi[3];
  QVI_v3_copy(lo, shi->co);
  QVI_v3_copy(hi, shi->co);
  RE_rayaccel_hint_bounds(render_active->ray_tree, &g->hint, lo, hi);
  g->query.hint = &g->hint;
  g->query.mode = (w.aomode & wo_ao_falloff) ? RE_RAY_SHADOW_TRA : RE_RAY_SHADOW;
  g->query.skip = skip;
  g->envcolor = (shi->material && (shi->material->mode & ma_only_shadow)) ? ao_plain : w.aocolor;
}

// Casts one ray against d, to the side facing away from the normal that d was chosen around. A hit
// adds to sum; a miss adds a colour to env unless envcolor is plain.
static void ao_cast(AOGather *g, ShadingPoint *shi, const float d[3])
{
  const World &w = render_active->world;
  RayQuery *q = &g->query;
  // Set again for every ray because the query is reused: after a hit, dist holds the hit's
  // distance and would shorten the next ray.
  QVI_v3_copy(q->start, shi->co);
  QVI_v3_negate(q->dir, d);
  q->dist = w.aodist;
  q->origin_instance = shi->instance;
  q->origin_face = shi->face;
  if (RE_rayaccel_cast(render_active->ray_tree, q)) {
    // With falloff a near hit counts almost fully and a far one less: dist * aodistfac = 1 adds
    // about 0.37.
    g->sum += (w.aomode & wo_ao_falloff) ? std::exp(-q->dist * w.aodistfac) : 1.0f;
    return;
  }
  if (g->envcolor == ao_plain) {
    return;
  }
  float v[3];
  QVI_v3_negate(v, d);
  if (QVI_v3_dot(v, v) > 1e-35f) {
    QVI_v3_normalize(v);
  }
  float col[3];
  if (g->envcolor == ao_sky_color) {
    // Maps the cosine to up_vector from -1..1 onto 0..1: straight up takes the zenith colour,
    // level an equal mix, straight down the horizon colour.
    const float s = 0.5f * (1.0f + QVI_v3_dot(v, render_active->up_vector));
    col[0] = (1.0f - s) * w.horr + s * w.zenr;
    col[1] = (1.0f - s) * w.horg + s * w.zeng;
    col[2] = (1.0f - s) * w.horb + s * w.zenb;
  }
  else {
    render_sky_view(col, q->start, v, g->derivatives, shi->thread);
    float sun[3] = {0.0f, 0.0f, 0.0f};
    render_sun_view(sun, shi->view);
    QVI_v3_add(col, col, sun);
  }
  QVI_v3_add(g->env, g->env, col);
  g->misses++;
}

// env is the mean colour of the misses scaled by the openness a. With 16 rays and 4 full hits, a =
// 0.75 and the mean is over 12 misses. With no colour gathered, env becomes the same grey as ao.
static void ao_finish(const AOGather *g, float a, float ao[3], float env[3])
{
  ao[0] = ao[1] = ao[2] = a;
  if (g->envcolor != ao_plain && g->misses > 0) {
    for (int c = 0; c < 3; c++) {
      env[c] = g->env[c] * a / float(g->misses);
    }
  }
  else {
    QVI_v3_copy(env, ao);
  }
}

// Mean length of the two speed vectors, where a component of exactly 10000 counts as zero: {3, 4,
// 10000, 10000} gives (5 + 0) / 2 = 2.5.
static float ao_average_speed(const ShadingPoint *shi)
{
  float s[4];
  for (int k = 0; k < 4; k++) {
    s[k] = shi->speed[k] == 10000.0f ? 0.0f : shi->speed[k];
  }
  return (std::sqrt(s[0] * s[0] + s[1] * s[1]) + std::sqrt(s[2] * s[2] + s[3] * s[3])) / 2.0f;
}

static const float *hemisphere_normal(const ShadingPoint *shi)
{
  return (shi->face && (shi->face->flag & R_FACE_SMOOTH)) ? shi->normal : shi->face_normal;
}

static void ray_ao_qmc_hemisphere(ShadingPoint *shi, float ao[3], float env[3])
{
  const World &w = render_active->world;
  AOGather g;
  ao_gather_init(&g, shi, RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_NON_SOLID_MATERIAL);
  const int samples = int(w.aosamp) * int(w.aosamp);
  int budget = samples;
  QMCSampler *qsa;
  if (w.ao_samp_method == 1) {
    const float f = std::clamp(ao_average_speed(shi) * w.ao_adapt_speed_fac, 1.0f, 1000.0f);
    // Faster points get fewer rays but at least 5: 64 samples with f = 4 give 16, with f = 100
    // they give 5.
    budget = std::max(int(float(samples) / f), 5);
    qsa = qmc_sampler_acquire(QMC_HALTON, budget, render_active, shi->thread);
  }
  else {
    qsa = qmc_sampler_acquire(QMC_HAMMERSLEY, samples, render_active, shi->thread);
  }
  qmc_sampler_thread_init(shi->thread, qsa);
  g.derivatives[0] = g.derivatives[1] = w.aosamp ? 1.0f / float(w.aosamp) : 0.0f;

  const float *n = hemisphere_normal(shi);
  float x[3], y[3];
  QVI_v3_ortho_basis(x, y, n);
  int k = 0;
  for (int i = 0; i < budget; i++) {
    double s[2];
    qmc_sample(qsa, shi->thread, i, s);
    const float phi = 2.0f * float(M_PI) * float(s[0]);
    const float q = std::sqrt(float(s[1]));
    const float nz = 1.0f - float(s[1] * s[1]);
    float d[3];
    for (int a = 0; a < 3; a++) {
      d[a] = x[a] * (std::cos(phi) * q) + y[a] * (std::sin(phi) * q) + n[a] * nz;
    }
    if (QVI_v3_dot(d, d) <= 1e-35f) {
      QVI_v3_zero(d);
    }
    else {
      QVI_v3_normalize(d);
    }
    const float previous = g.sum;
    ao_cast(&g, shi, d);
    k++;
    // Stops once a ray barely changes the mean, after more than half the budget. Only Halton
    // points allow this: any leading run of them is spread out, while a Hammersley set is laid out
    // for its full count. The budget of at least 5 keeps k - 1 above zero here.
    if (qsa->kind == QMC_HALTON && w.ao_adapt_thresh > 0.0f && k > budget / 2 &&
        std::fabs(previous / float(k - 1) - g.sum / float(k)) < w.ao_adapt_thresh)
    {
      break;
    }
  }
  const float a = k ? 1.0f - g.sum / float(k) : 1.0f;
  ao_finish(&g, a, ao, env);
  // Hands the sampler back, so every way out of the loop has to pass here.
  qsa->in_use = 0;
}

static void ray_ao_sphere_set(ShadingPoint *shi, float ao[3], float env[3])
{
  const RenderSession &r = *render_active;
  const World &w = r.world;
  AOGather g;
  ao_gather_init(&g, shi, RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_RENDER_CHECK);
  const int res = std::min(int(w.aosamp), 32);
  const int n = 2 * res * res;
  const float *dirs = ao_sphere_for_pixel(w.aomode, res, shi->thread, shi->pixel_x, shi->pixel_y);
  const bool smooth = shi->face && (shi->face->flag & R_FACE_SMOOTH);
  // On a smooth face the hemisphere of the shading normal can dip below the flat face; the bias
  // drops directions close to its rim. A bias of 0.05 drops those within about 3 degrees.
  const float bias = smooth ? w.aobias : 0.0f;
  g.derivatives[0] = g.derivatives[1] = res ? 1.0f / float(res) : 0.0f;
  const float *nrm = hemisphere_normal(shi);
  const bool osa = (r.settings.mode & R_OSA) && r.sample_count > 0;
  int used = 0, cycle = 0;
  for (int k = 0; k < n; k++) {
    const float *d = dirs + 3 * k;
    // Written as a negated test so that a NaN normal rejects the direction too.
    if (!(QVI_v3_dot(d, nrm) > bias)) {
      continue;
    }
    if (osa) {
      // Deals the accepted directions out to the pixel's samples in turn and casts only those
      // whose sample is in the mask. With 8 samples and mask 5, accepted directions 0, 2, 8, 10
      // and so on are cast, and the mean is taken over these alone.
      const int bit = cycle;
      cycle = (cycle + 1) % r.sample_count;
      if (!(shi->mask & (1 << bit))) {
        continue;
      }
    }
    used++;
    ao_cast(&g, shi, d);
  }
  const float a = used ? 1.0f - g.sum / float(used) : 1.0f;
  ao_finish(&g, a, ao, env);
}

// Leaves ao and env untouched when there is no tree, no table for method 0 or an unknown method,
// so callers must set them beforehand.
void ray_ao(ShadingPoint *shi, float ao[3], float env[3])
{
  assert(shi->thread >= 0 && shi->thread < RE_MAX_THREADS);
  if (!render_active->ray_tree) {
    return;
  }
  switch (render_active->world.ao_samp_method) {
    case 1:
    case 2:
      ray_ao_qmc_hemisphere(shi, ao, env);
      break;
    case 0:
      if (render_active->world.aotables) {
        ray_ao_sphere_set(shi, ao, env);
      }
      break;
    default:
      break;
  }
}
