/* Ray shadows, QMC samplers, mirror and refraction rays and ambient occlusion against a probe
 * object that stands in for the session's ray tree: it counts the rays, keeps the last one and
 * answers as the test asks. */
#include "convert_fixture.h"

#include "RE_pipeline.h"
#include "RE_raytrace.h"
#include "material_shade.h"
#include "ray_shade.h"
#include "render_lamp.h"
#include "shading_point.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "world_types.h"

#include <cstring>
#include <limits>

namespace
{

struct Probe {
  RayAccelObject header;
  int casts = 0;
  RayQuery last{};
  /* Hits: 0 never, 1 always, 2 every second ray (the second, fourth, ...). */
  int answer = 0;
  RenderFace *face = nullptr;
  ObjectInstanceRen *instance = nullptr;
};

int probe_cast(RayAccelObject *object, RayQuery *q)
{
  Probe *p = reinterpret_cast<Probe *>(object);
  p->casts++;
  p->last = *q;
  const bool hit = p->answer == 1 || (p->answer == 2 && p->casts % 2 == 0);
  if (hit) {
    q->dist = 0.5f * q->dist;
    q->hit_face = p->face;
    q->hit_instance = p->instance;
    q->hit_part = 1;
    q->u = -0.3f;
    q->v = -0.3f;
  }
  return hit;
}
void probe_bounds(RayAccelObject *, float *, float *) {}
float probe_cost(RayAccelObject *)
{
  return 1.0f;
}
void probe_hint(RayAccelObject *, CastHint *, float *, float *) {}
const RayAccelOps probe_ops = {probe_cast, nullptr, nullptr, nullptr,
                               probe_bounds, probe_cost, probe_hint};

/* Leaves NaN where the next call's locals will lie, so that one read before it is written shows
 * in the result instead of whatever an earlier call left there. */
[[gnu::noinline]] void paint_stack_nan()
{
  volatile float area[16384];
  for (volatile float &f : area) {
    f = std::numeric_limits<float>::quiet_NaN();
  }
}

struct RayShadeTest : ConvertFixture {
  RenderSession saved;
  ObjectRen *obr = nullptr;
  Material ma;
  Probe probe;
  RenderLamp lamp;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    std::memcpy(static_cast<void *>(&saved), render_active, sizeof(saved));
    std::memset(&ma, 0, sizeof(ma));
    ma.r = ma.g = ma.b = 0.8f;
    ma.alpha = 1.0f;
    ma.ref = 0.8f;
    ma.mode = MA_TRACEBLE;
    ma.mode_l = ma.mode;
    re->win_width = 100;
    re->win_height = 100;
    re->view_plane = {-0.5f, 0.5f, -0.5f, 0.5f};
    re->view_dx = re->view_dy = 0.01f;
    re->clip_start = 1.0f;
    re->world.range = 1.0f;
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    const float cos[4][3] = {{-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5}};
    for (int i = 0; i < 4; i++) {
      RenderVertex *v = findOrAddVert(obr, obr->totvert++);
      std::memcpy(v->co, cos[i], sizeof(v->co));
      v->no[2] = 1.0f;
    }
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    f->v1 = findOrAddVert(obr, 0);
    f->v2 = findOrAddVert(obr, 1);
    f->v3 = findOrAddVert(obr, 2);
    f->v4 = findOrAddVert(obr, 3);
    f->no[2] = 1.0f;
    f->mat = &ma;
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);

    probe.header.ops = &probe_ops;
    probe.face = f;
    probe.instance = &re->instances[0];
    re->ray_tree = RE_rayaccel_tag(&probe, 2);
    re->ray_max_dist = 100.0f;
    qmc_samplers_init(re);
    std::memset(&lamp, 0, sizeof(lamp));
    lamp.type = 0;
    lamp.position[2] = 5.0f;
    lamp.direction[2] = -1.0f;
    lamp.ray_totsamp = 1;
    lamp.area_size = lamp.area_sizey = 1.0f;
    for (int i = 0; i < 3; i++) {
      lamp.lamp_to_view[i][i] = 1.0f;
    }
    QVI_thread_rand_seed(0, 1);
    activate();
  }

  void TearDown() override
  {
    qmc_samplers_free(re);
    if (lamp.jitter) {
      MEM_free_block(lamp.jitter);
    }
    if (re->world.aosphere) {
      MEM_free_block(re->world.aosphere);
      MEM_free_block(re->world.aotables);
      re->world.aosphere = re->world.aotables = nullptr;
    }
    re->ray_tree = nullptr;
    std::memcpy(static_cast<void *>(render_active), &saved, sizeof(saved));
    ConvertFixture::TearDown();
  }

  void activate() { std::memcpy(static_cast<void *>(render_active), re, sizeof(*re)); }

  ShadingPoint point()
  {
    ShadingPoint shi;
    shading_point_init(&shi, nullptr, nullptr, 0);
    shi.lay = 1;
    shi.pass_flag = RE_PASS_COMBINED;
    shi.combined_flag = ~0;
    shading_point_set_face(&shi, 0, 1);
    shading_point_set_view_co(&shi, 60.0f, 40.0f, 60.0f, 40.0f, 0);
    shading_point_set_uv(&shi);
    shading_point_set_normals(&shi);
    shade_material_values_load(&shi);
    shi.scan_co[0] = 60.0f;
    shi.scan_co[1] = 40.0f;
    return shi;
  }
};

TEST_F(RayShadeTest, SunShadowRayRunsTheWholeTreeAgainstTheLight)
{
  lamp.type = 1; /* sun */
  ShadingPoint shi = point();
  float shadow[4] = {0, 0, 0, 0};
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_EQ(probe.casts, 1);
  EXPECT_FLOAT_EQ(probe.last.dir[0], 0.0f);
  EXPECT_FLOAT_EQ(probe.last.dir[2], 100.0f);
  EXPECT_EQ(probe.last.dist, 1.0f);
  EXPECT_EQ(probe.last.mode, RE_RAY_SHADOW);
  EXPECT_EQ(probe.last.skip, RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_RENDER_CHECK);
  EXPECT_EQ(probe.last.origin_face, shi.face);
  EXPECT_EQ(shadow[3], 1.0f);

  probe.answer = 1;
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_EQ(shadow[3], 0.0f);
}

TEST_F(RayShadeTest, StartPointsFollowTheSubSampleOrder)
{
  re->sample_count = 8;
  for (int d = 0; d < 8; d++) {
    re->jitter[d][0] = 0.1f * float(d); /* x grows with the sub-sample number */
    re->jitter[d][1] = 0.0f;
  }
  activate();
  ShadingPoint shi = point();
  shi.mask = 0xFF;
  float points[16][3];
  ASSERT_EQ(ray_shadow_start_points(&shi, 8, points), 8);
  const int expected[8] = {0, 1, 5, 6, 2, 3, 4, 7};
  for (int i = 0; i < 8; i++) {
    int rank = 0;
    for (int j = 0; j < 8; j++) {
      rank += points[j][0] < points[i][0];
    }
    EXPECT_EQ(rank, expected[i]) << "start point " << i;
  }
  /* Fewer covered sub-samples than 2, or more than the budget: the point itself. */
  shi.mask = 0x1;
  EXPECT_EQ(ray_shadow_start_points(&shi, 8, points), 1);
  shi.mask = 0xFF;
  EXPECT_EQ(ray_shadow_start_points(&shi, 4, points), 1);
  EXPECT_EQ(points[0][0], shi.co[0]);
}

TEST_F(RayShadeTest, JitteredMethodWithoutATableCastsOneRay)
{
  lamp.ray_totsamp = 4; /* a point lamp stored with the jittered method has no table */
  ShadingPoint shi = point();
  float shadow[4] = {0, 0, 0, 0};
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_EQ(probe.casts, 1);
  EXPECT_EQ(shadow[3], 1.0f);
}

TEST_F(RayShadeTest, JitteredAreaShadowAndUmbra)
{
  lamp.type = 4; /* area */
  lamp.ray_totsamp = 2;
  lamp_jitter_table_init(&lamp);
  ShadingPoint shi = point();
  probe.answer = 2; /* one of the two rays is blocked */
  float shadow[4] = {0, 0, 0, 0};
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_EQ(probe.casts, 2);
  EXPECT_FLOAT_EQ(shadow[3], 0.5f);
  lamp.ray_samp_type = 2; /* umbra */
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_NEAR(shadow[3], 0.70710678f, 1e-6f);

  /* Dither: pixels of different parity take different tables. */
  lamp.ray_samp_type = 4;
  EXPECT_NE(lamp_jitter_table_get(&lamp, 0, 0, 0), lamp_jitter_table_get(&lamp, 0, 1, 0));
  EXPECT_EQ(lamp_jitter_table_get(&lamp, 0, 0, 0), lamp_jitter_table_get(&lamp, 0, 2, 2));
  /* The base table is relaxed inside the lamp's area. */
  for (int k = 0; k < 4; k++) {
    EXPECT_LE(std::fabs(lamp.jitter[k]), 0.5f);
  }
}

TEST_F(RayShadeTest, TransparentWalkStopsAfterElevenHitsOrAtAnOpaqueOne)
{
  ma.mode |= 0x80000; /* receives transparent shadows */
  ShadingPoint shi = point();
  probe.answer = 1;
  struct Case {
    float alpha;
    int casts;
  } cases[] = {{0.0f, 11}, {1.0f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.alpha);
    ma.alpha = c.alpha;
    probe.casts = 0;
    float shadow[4] = {0, 0, 0, 0};
    ray_shadow_lamp(&lamp, &shi, shadow);
    EXPECT_EQ(probe.casts, c.casts);
    EXPECT_EQ(probe.last.mode, RE_RAY_SHADOW_TRA);
    EXPECT_FLOAT_EQ(shadow[3], 1.0f - c.alpha);
  }
}

/* A transparent shadow ray through a volume face asks the volume for what passes (its own
 * boundary ray on top of the shadow rays): an empty one passes everything. */
TEST_F(RayShadeTest, TransparentShadowThroughAVolume)
{
  ma.mode |= 0x80000; /* receives transparent shadows */
  ma.material_type = MA_TYPE_VOLUME;
  ma.vol.density = 0.0f;
  ShadingPoint shi = point();
  probe.answer = 1;
  float shadow[4] = {0, 0, 0, 0};
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_GT(probe.casts, 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(shadow[i], 1.0f);
  }
}

TEST_F(RayShadeTest, QmcShadowBudgets)
{
  lamp.ray_samp_method = 2;
  lamp.ray_totsamp = 6;
  ShadingPoint shi = point();
  float shadow[4];
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_EQ(probe.casts, 6);
  /* Adaptive with a zero threshold never stops early. */
  lamp.ray_samp_method = 1;
  lamp.adapt_thresh = 0.0f;
  probe.casts = 0;
  probe.answer = 1;
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_EQ(probe.casts, 6);
  EXPECT_EQ(shadow[3], 0.0f);
  lamp.adapt_thresh = 0.1f;
  probe.casts = 0;
  ray_shadow_lamp(&lamp, &shi, shadow);
  EXPECT_EQ(probe.casts, 3); /* n > 6/3 and all blocked */
}

TEST(QmcSamplers, TablesReuseAndVariance)
{
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  qmc_samplers_init(re);
  QMCSampler *a = qmc_sampler_acquire(QMC_HAMMERSLEY, 4, re, 3);
  const double table[4][2] = {{0, 0}, {0.25, 0.5}, {0.5, 0.25}, {0.75, 0.75}};
  for (int i = 0; i < 4; i++) {
    EXPECT_DOUBLE_EQ(a->table[2 * i], table[i][0]);
    EXPECT_DOUBLE_EQ(a->table[2 * i + 1], table[i][1]);
  }
  QMCSampler *b = qmc_sampler_acquire(QMC_HAMMERSLEY, 4, re, 3);
  EXPECT_NE(a, b); /* a is in use */
  a->in_use = 0;
  EXPECT_EQ(qmc_sampler_acquire(QMC_HAMMERSLEY, 4, re, 3), a);
  EXPECT_NE(qmc_sampler_acquire(QMC_HAMMERSLEY, 4, re, 4), a); /* another thread's list */

  QMCSampler *h = qmc_sampler_acquire(QMC_HALTON, 16, re, 0);
  qmc_sampler_thread_init(0, h);
  for (int i = 0; i < 16; i++) {
    EXPECT_GE(h->table[2 * i], 0.0);
    EXPECT_LT(h->table[2 * i], 1.0);
  }
  const double first = h->table[0];
  qmc_sampler_thread_init(0, h);
  EXPECT_NE(h->table[0], first); /* a fresh sequence every time */

  const float sum[3] = {4, 4, 4}, flat[3] = {4, 4, 4}, spread[3] = {16, 16, 16};
  EXPECT_TRUE(qmc_variance_converged(4, sum, flat, 0.01f));
  EXPECT_FALSE(qmc_variance_converged(4, sum, spread, 0.01f));
  qmc_samplers_free(re);
  MEM_free_block(re);
}

TEST_F(RayShadeTest, MirrorRays)
{
  ma.mode |= 0x40000;
  ma.mode_l = ma.mode;
  ma.ray_mirror = 1.0f;
  ma.mirr = ma.mirg = ma.mirb = 1.0f;
  ma.fadeto_mir = 1;
  ma.ray_depth = 2;
  struct Case {
    const char *what;
    float gloss, dist_mir;
    short samples;
    int casts;
    float length;
  } cases[] = {
      {"gloss 1: one exact ray", 1.0f, 0.0f, 16, 1, 1e33f},
      {"glossy: one ray per sample", 0.5f, 0.0f, 8, 8, 1e33f},
      {"bounded mirror", 1.0f, 5.0f, 16, 1, 5.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ma.gloss_mir = c.gloss;
    ma.samp_gloss_mir = c.samples;
    ma.dist_mir = c.dist_mir;
    ShadingPoint shi = point();
    ShadingOutput shr;
    std::memset(&shr, 0, sizeof(shr));
    shr.combined[0] = shr.combined[1] = shr.combined[2] = 0.25f;
    probe.casts = 0;
    float col[3];
    paint_stack_nan();
    ray_glossy_reflect(col, &shi, &shr, 1.0f);
    EXPECT_EQ(probe.casts, c.casts);
    EXPECT_EQ(probe.last.dist, c.length);
    EXPECT_EQ(probe.last.mode, RE_RAY_TRACE);
    /* Misses fade to the sample's own colour. */
    EXPECT_FLOAT_EQ(col[0], 0.25f);
    if (c.gloss == 1.0f) {
      /* The exact mirror of the view about the face normal (0, 0, 1). */
      EXPECT_NEAR(probe.last.dir[2], -shi.view[2], 1e-6f);
      EXPECT_NEAR(probe.last.dir[0], shi.view[0], 1e-6f);
    }
  }
}

/* A mirror ray that misses and fades to the sky takes the sky's colour, with no sun lamp adding
 * anything. */
TEST_F(RayShadeTest, MirrorRayMissingFadesToTheSky)
{
  ma.mode |= 0x40000;
  ma.mode_l = ma.mode;
  ma.ray_mirror = 1.0f;
  ma.mirr = ma.mirg = ma.mirb = 1.0f;
  ma.fadeto_mir = 0;
  ma.ray_depth = 2;
  ma.gloss_mir = 1.0f;
  ma.samp_gloss_mir = 16;
  re->world.horr = re->world.horg = re->world.horb = 0.2f;
  re->world.zenr = re->world.zeng = re->world.zenb = 0.2f;
  activate();
  ShadingPoint shi = point();
  ShadingOutput shr;
  std::memset(&shr, 0, sizeof(shr));
  float col[3];
  paint_stack_nan();
  ray_glossy_reflect(col, &shi, &shr, 1.0f);
  EXPECT_EQ(probe.casts, 1);
  for (float c : col) {
    EXPECT_NEAR(c, 0.2f, 1e-6f);
  }
}

TEST_F(RayShadeTest, TransmissionFalloff)
{
  ma.mode |= 0x10000;
  struct Case {
    float limit, falloff, weight, alpha;
  } cases[] = {
      {5.0f, 10.0f, 2.0f, 1024.0f / 4096.0f},
      {5.0f, 20.0f, 2.0f, 1024.0f / 4096.0f}, /* acts as 10 */
      {5.0f, -1.0f, 2.0f, 1.0f / 4096.0f},    /* acts as 0 */
      {1.0f, 10.0f, 1.0f, 1.0f / 4096.0f},    /* distance capped at the limit */
      {0.0f, 10.0f, 1.0f, 1.0f / 4096.0f},    /* no limit: unchanged */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.falloff);
    ma.tx_limit = c.limit;
    ma.tx_falloff = c.falloff;
    ShadingPoint hit{};
    hit.material = &ma;
    hit.co[2] = -2.0f;
    ShadingOutput out{};
    out.alpha = 1.0f / 4096.0f;
    RayQuery q{};
    EXPECT_FLOAT_EQ(ray_transmission_falloff(&q, &hit, &out), c.weight);
    EXPECT_FLOAT_EQ(out.alpha, c.alpha);
  }
  ma.mode &= ~0x10000;
  ShadingPoint hit{};
  hit.material = &ma;
  ShadingOutput out{};
  RayQuery q{};
  EXPECT_EQ(ray_transmission_falloff(&q, &hit, &out), -1.0f);
}

TEST(RayDirections, RefractionAndReflection)
{
  const float n[3] = {0, 0, 1};
  float out[3];
  const float straight[3] = {0, 0, -1};
  ASSERT_EQ(ray_refract_dir(out, straight, n, 1.5f), 1);
  /* Head-on: unbent. */
  EXPECT_NEAR(out[2], -1.0f, 1e-6f);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  /* At a grazing angle with index 1.5: total internal reflection leaves the view. */
  const float grazing[3] = {0.9f, 0, -0.43588989f};
  ASSERT_EQ(ray_refract_dir(out, grazing, n, 1.5f), 0);
  EXPECT_EQ(out[0], grazing[0]);

  const float in[3] = {0.6f, 0, -0.8f};
  ray_reflect_dir(out, in, n, nullptr);
  EXPECT_NEAR(out[2], 0.8f, 1e-6f);
  /* A reflection that would leave below the face is pushed back under its normal. */
  const float tilted[3] = {0, 0, 1};
  const float fn[3] = {0, 0.6f, 0.8f};
  ray_reflect_dir(out, in, tilted, fn);
  EXPECT_LE(out[0] * fn[0] + out[1] * fn[1] + out[2] * fn[2], 0.0f);
}

TEST_F(RayShadeTest, AmbientOcclusionRayCounts)
{
  re->world.aodist = 10.0f;
  re->world.aosamp = 4;
  re->world.ao_samp_method = 2;
  activate();
  ShadingPoint shi = point();
  float ao[3], env[3];
  ray_ao(&shi, ao, env);
  EXPECT_EQ(probe.casts, 16);
  EXPECT_EQ(probe.last.dist, 10.0f);
  EXPECT_EQ(probe.last.skip, RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_NON_SOLID_MATERIAL);
  EXPECT_FLOAT_EQ(ao[0], 1.0f);
  EXPECT_FLOAT_EQ(env[0], 1.0f); /* plain */

  /* Adaptive with no speed factor: at least the full 16 (the factor clamps to 1). */
  re->world.ao_samp_method = 1;
  re->world.ao_adapt_speed_fac = 0.0f;
  activate();
  probe.casts = 0;
  probe.answer = 1;
  ray_ao(&shi, ao, env);
  EXPECT_EQ(probe.casts, 16);
  EXPECT_FLOAT_EQ(ao[0], 0.0f);

  /* Jittered with 40 per axis: 2 * 32^2 directions, split between the two hemispheres. */
  re->world.ao_samp_method = 0;
  re->world.aosamp = 40;
  ao_sphere_init(&re->world);
  activate();
  probe.answer = 0;
  probe.casts = 0;
  ray_ao(&shi, ao, env);
  const int up = probe.casts;
  shading_point_flip_normals(&shi);
  ray_ao(&shi, ao, env);
  EXPECT_EQ(probe.casts, 2048);
  EXPECT_GT(up, 800);
  EXPECT_EQ(probe.last.skip, RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_RENDER_CHECK);
}

/* Each frame makes its tables anew: the pixel a thread last filled in the frame before names no
 * table of the new one. */
TEST_F(RayShadeTest, AmbientOcclusionTablesOfANewFrameAreFilledForTheirFirstPixel)
{
  re->world.ao_samp_method = 0;
  re->world.aosamp = 3;
  for (int frame = 0; frame < 2; frame++) {
    SCOPED_TRACE(frame);
    ao_sphere_init(&re->world);
    activate();
    const float *table = ao_sphere_for_pixel(0, 3, 0, 5, 7);
    const int n = 2 * 3 * 3;
    for (int k = 0; k < n; k++) {
      EXPECT_NEAR(QVI_v3_length(table + 3 * k), 1.0f, 1e-5f) << k;
    }
    MEM_free_block(re->world.aosphere);
    MEM_free_block(re->world.aotables);
    re->world.aosphere = nullptr;
    re->world.aotables = nullptr;
  }
}

TEST_F(RayShadeTest, AmbientOcclusionFalloffAndSkyColour)
{
  re->world.aodist = 10.0f;
  re->world.aosamp = 2;
  re->world.ao_samp_method = 2;
  re->world.aomode = 1; /* falloff */
  re->world.aodistfac = 0.5f;
  re->world.aocolor = 1;
  re->world.horr = re->world.horg = re->world.horb = 0.2f;
  re->world.zenr = re->world.zeng = re->world.zenb = 0.2f;
  activate();
  ShadingPoint shi = point();
  float ao[3], env[3];
  probe.answer = 1; /* hits at half the ray: distance 5 */
  ray_ao(&shi, ao, env);
  EXPECT_EQ(probe.last.mode, RE_RAY_SHADOW_TRA);
  EXPECT_NEAR(ao[0], 1.0f - std::exp(-5.0f * 0.5f), 1e-5f);
  EXPECT_FLOAT_EQ(env[0], ao[0]); /* all blocked: env is ao */
  for (short aocolor : {1, 2}) { /* sky colour, then the sky with its textures */
    SCOPED_TRACE(aocolor);
    re->world.aocolor = aocolor;
    activate();
    shi = point();
    probe.answer = 0;
    paint_stack_nan();
    ray_ao(&shi, ao, env);
    EXPECT_FLOAT_EQ(ao[0], 1.0f);
    for (float c : env) {
      EXPECT_NEAR(c, 0.2f, 1e-6f);
    }
  }
}

}  // namespace
