/* The volume integrator: stepping, extinction, emission, the phase function, lamps' single
 * scattering, transmission along shadow rays and the closed-mesh inside test. */
#include "volume_fixture.h"

#include "convert.h"

#include "RE_texture.h"
#include "material_shade.h"
#include "metaball_types.h"
#include "texture_types.h"
#include "ray_fixture.h"

#include <cmath>

namespace
{

/* A texture of intensity 0.5 everywhere. */

struct VolumeShadeTest : VolumeFixture {
  /* The march from (0, 0, 0) to (0, 0, -length) over a colour behind. */
  std::array<float, 4> march(float length, const float behind[4])
  {
    ShadingPoint shi = point(&volume);
    float col[4] = {behind[0], behind[1], behind[2], behind[3]};
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {0.0f, 0.0f, -length};
    volume_march(&shi, col, start, end);
    return {col[0], col[1], col[2], col[3]};
  }

  /* The lamps' single scattering at (x, 0, 0). */
  std::array<float, 3> scatter_at(float x)
  {
    ShadingPoint shi = point(&volume);
    const float co[3] = {x, 0.0f, 0.0f};
    float col[3];
    volume_in_scatter(&shi, col, co);
    return {col[0], col[1], col[2]};
  }
};

TEST_F(VolumeShadeTest, ConstantStepOfTwiceTheDistanceTakesNoSample)
{
  const float behind[4] = {0.3f, 0.6f, 0.9f, 1.0f};
  const struct {
    float length, step;
    bool sampled;
  } cases[] = {{1.0f, 2.0f, false}, {1.0f, 3.5f, false}, {0.25f, 0.5f, false},
               {1.0f, 1.9f, true},  {1.0f, 0.1f, true}};
  for (const auto &c : cases) {
    volume.vol.stepsize = c.step;
    const auto col = march(c.length, behind);
    if (c.sampled) {
      EXPECT_GT(col[3], 0.0f) << c.length << " " << c.step;
      EXPECT_LT(col[0], behind[0]) << c.length << " " << c.step;
    }
    else {
      EXPECT_EQ(col[3], 0.0f) << c.length << " " << c.step;
      for (int k = 0; k < 3; k++) {
        EXPECT_EQ(col[k], behind[k]) << c.length << " " << c.step;
      }
    }
  }
}

TEST_F(VolumeShadeTest, ZeroDensityPassesTheColourBehind)
{
  const float behind[4] = {0.2f, 0.4f, 0.8f, 1.0f};
  for (float density : {0.0f, 0.01f}) {
    volume.vol.density = density;
    const auto col = march(1.0f, behind);
    EXPECT_EQ(col[3], 0.0f) << density;
    EXPECT_EQ(col[0], 0.2f) << density;
    EXPECT_EQ(col[2], 0.8f) << density;
  }
}

TEST_F(VolumeShadeTest, ExtinctionAttenuatesPerStepAndTheCutOffStopsEarly)
{
  const float behind[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  /* Ten samples of 0.1 at extinction 1: e^-1 left of the colour behind. */
  auto col = march(1.0f, behind);
  const float tr = std::exp(-1.0f);
  EXPECT_NEAR(col[0], tr, 1e-5f);
  EXPECT_NEAR(col[3], 1.0f - tr, 1e-4f);

  /* Scattering adds to the extinction; a transmission colour takes it away per channel. */
  volume.vol.scattering = 1.0f;
  volume.vol.transmission_col[0] = 1.0f;
  col = march(1.0f, behind);
  EXPECT_NEAR(col[0], std::exp(-1.0f), 1e-5f);
  EXPECT_NEAR(col[1], std::exp(-2.0f), 1e-5f);
  volume.vol.scattering = 0.0f;
  volume.vol.transmission_col[0] = 0.0f;

  /* The second sample drops the luminance below 0.85: the march ends there. */
  volume.vol.depth_cutoff = 0.85f;
  col = march(1.0f, behind);
  EXPECT_NEAR(col[0], std::exp(-0.2f), 1e-5f);
}

TEST_F(VolumeShadeTest, EmissionIsWeightedByDensityAndTransmission)
{
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  volume.vol.emission = 2.0f;
  volume.vol.emission_col[1] = 0.0f;
  const auto col = march(1.0f, black);
  /* R = sum over samples of w tr e, w the density times the step since the last sample. */
  float expect = 0.0f, t_prev = 0.0f, tr = 1.0f;
  for (int i = 0; i < 10; i++) {
    const float t = 0.05f + 0.1f * float(i);
    tr *= std::exp(-0.1f);
    expect += (t - t_prev) * tr * 2.0f;
    t_prev = t;
  }
  EXPECT_NEAR(col[0], expect, 1e-4f);
  EXPECT_EQ(col[1], 0.0f);
  EXPECT_NEAR(col[2], expect, 1e-4f);
}

TEST_F(VolumeShadeTest, RandomisedStepsStartWithinTheFirstStep)
{
  volume.vol.stepsize_type = RE_VOL_STEP_RANDOMIZED;
  volume.vol.stepsize = 2.0f;
  const float behind[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  /* One sample at most; either way the colour is the transmission of at most one step. */
  for (int i = 0; i < 20; i++) {
    const auto col = march(1.0f, behind);
    EXPECT_TRUE(col[3] == 0.0f || std::fabs(col[0] - std::exp(-2.0f)) < 1e-5f) << col[0];
  }
}

TEST_F(VolumeShadeTest, PhaseFunction)
{
  const float up[3] = {0.0f, 0.0f, 1.0f}, down[3] = {0.0f, 0.0f, -1.0f};
  const float side[3] = {1.0f, 0.0f, 0.0f};
  for (const float *w : {up, down, side}) {
    EXPECT_EQ(volume_phase(0.0f, up, w), 0.25f);
  }
  const struct {
    float g;
    const float *wp;
  } cases[] = {{0.5f, up}, {0.5f, down}, {-0.7f, up}, {0.3f, side}};
  for (const auto &c : cases) {
    const float k = 1.55f * c.g - 0.55f * c.g * c.g * c.g;
    const float d = 1.0f - k * QVI_v3_dot(up, c.wp);
    EXPECT_NEAR(volume_phase(c.g, up, c.wp), 0.25f * (1.0f - k * k) / (d * d), 1e-6f) << c.g;
  }
  /* Forward scattering favours the direction of travel. */
  EXPECT_GT(volume_phase(0.5f, up, up), volume_phase(0.5f, up, down));
}

TEST_F(VolumeShadeTest, TransmissionSumsTheStepsWithoutCutOff)
{
  ShadingPoint shi = point(&volume);
  volume.vol.depth_cutoff = 1.0f;
  const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, -1.0f};
  float tr[3];
  volume_transmission(&shi, tr, a, b);
  /* 0.05 up to the first sample, then nine steps of 0.1. */
  EXPECT_NEAR(tr[0], std::exp(-0.95f), 1e-5f);
  volume.vol.stepsize = 2.0f;
  volume_transmission(&shi, tr, a, b);
  EXPECT_EQ(tr[1], 1.0f);
}

/* A step of 1e-30 never ended the march (t + s rounds back to t): it is widened so that a march
 * takes at most 100,000 samples, and both marches still sum e^-1 over a unit of extinction 1. */
TEST_F(VolumeShadeTest, TinyStepsEndWithTheSameExtinction)
{
  ShadingPoint shi = point(&volume);
  volume.vol.depth_cutoff = 0.0f;
  volume.vol.stepsize = 1e-30f;
  const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, -1.0f};
  float tr[3];
  volume_transmission(&shi, tr, a, b);
  EXPECT_NEAR(tr[0], std::exp(-1.0f), 1e-3f);
  const float behind[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  auto col = march(1.0f, behind);
  EXPECT_NEAR(col[0], std::exp(-1.0f), 1e-3f);
}

TEST_F(VolumeShadeTest, SunScatteringFollowsLayersPhaseAndOutScatter)
{
  const float dir[3] = {0.0f, -1.0f, 0.0f};
  RenderLamp *lar = sun(dir, 2.0f);
  render_active = re;
  volume.vol.scattering = 0.5f;
  volume.vol.reflection = 0.8f;
  volume.vol.reflection_col[2] = 0.5f;
  ObjectInstanceRen inst;
  std::memset(static_cast<void *>(&inst), 0, sizeof(inst));
  inst.lay = 2;
  const struct {
    int lamp_mode, lamp_lay;
    unsigned point_lay;
    bool lit;
  } cases[] = {{0, 1, 1, true}, {0x4, 1, 1, false}, {0x4, 3, 1, true}, {0, 2, 1, false}};
  for (const auto &c : cases) {
    lar->mode = c.lamp_mode;
    lar->lay = c.lamp_lay;
    ShadingPoint shi = point(&volume);
    shi.instance = &inst;
    shi.lay = c.point_lay;
    const float co[3] = {0.0f, 0.0f, -3.0f};
    float col[3];
    volume_in_scatter(&shi, col, co);
    if (c.lit) {
      /* Shadeless: lamp colour x phase 0.25 x reflection x colour x scattering. */
      EXPECT_NEAR(col[0], 2.0f * 0.25f * 0.8f * 0.5f, 1e-6f);
      EXPECT_NEAR(col[2], 2.0f * 0.25f * 0.8f * 0.5f * 0.5f, 1e-6f);
    }
    else {
      EXPECT_EQ(col[0], 0.0f) << c.lamp_mode << " " << c.lamp_lay;
    }
  }
}

TEST_F(VolumeShadeTest, ShadedScatteringIsBlockedBySurfacesAndDimmedByVolumes)
{
  /* The sun shines down -y, so its light comes from +y: a solid box above x = 0, a volume box
   * above x = 10, nothing above x = 20. */
  const float dir[3] = {0.0f, -1.0f, 0.0f};
  sun(dir);
  volume.vol.scattering = 1.0f;
  volume.vol.shade_type = RE_VOL_SHADE_SHADED;
  const float lo[3] = {-1.0f, 2.0f, -1.0f}, hi[3] = {1.0f, 3.0f, 1.0f};
  const float vlo[3] = {9.0f, 2.0f, -1.0f}, vhi[3] = {11.0f, 3.0f, 1.0f};
  instance(box(lo, hi, &solid));
  instance(box(vlo, vhi, &volume));
  trace_ready();
  const struct {
    float x, expect;
  } cases[] = {
      {0.0f, 0.0f},
      /* The medium up to the first boundary: 0.05, then nineteen steps of 0.1, at extinction
       * 1 + scattering 1. */
      {10.0f, 0.25f * std::exp(-3.9f)},
      {20.0f, 0.25f},
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(scatter_at(c.x)[0], c.expect, 1e-5f) << c.x;
  }
  /* Shadeless lighting casts nothing. */
  volume.vol.shade_type = RE_VOL_SHADE_SHADELESS;
  EXPECT_NEAR(scatter_at(0.0f)[0], 0.25f, 1e-6f);
}

TEST_F(VolumeShadeTest, InsideTestCountsCrossingsAbove)
{
  const float lo[3] = {-1.0f, -1.0f, -6.0f}, hi[3] = {1.0f, 1.0f, -4.0f};
  ObjectInstanceRen *obi = instance(box(lo, hi, &volume));
  trace_ready();
  const struct {
    float co[3];
    int inside;
  } cases[] = {{{0.0f, 0.0f, -5.0f}, 1},  {{0.5f, -0.7f, -4.2f}, 1}, {{0.0f, 0.0f, -7.0f}, 0},
               {{0.0f, 0.0f, -3.0f}, 0},  {{3.0f, 0.0f, -5.0f}, 0},  {{0.0f, 0.0f, 0.0f}, 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(RE_point_inside_instance(re, obi, c.co), c.inside) << c.co[0] << " " << c.co[2];
  }
  EXPECT_EQ(point_inside_tree(nullptr, cases[0].co), 0);
}

TEST_F(VolumeShadeTest, ShadowRayThroughAVolumeGetsItsTransmission)
{
  const float lo[3] = {-1.0f, -1.0f, -6.0f}, hi[3] = {1.0f, 1.0f, -4.0f};
  ObjectInstanceRen *obi = instance(box(lo, hi, &volume));
  trace_ready();
  /* A ray from the origin down -z entering the front face at z = -4. */
  RayQuery q = ray_query(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f);
  ASSERT_TRUE(RE_rayaccel_cast(re->ray_tree, &q));
  ShadingPoint shi = point(&volume, obi);
  shi.face = q.hit_face;
  shi.co[2] = -4.0f;
  ShadingOutput shr;
  RE_volume_shade_shadow(&shi, &shr, &q);
  const float tr = std::exp(-1.95f);
  EXPECT_NEAR(shr.combined[0], tr, 1e-4f);
  EXPECT_NEAR(shr.combined[3], 1.0f - tr, 1e-4f);

  /* Started inside: from the ray's start to the face. */
  shi.normal_flipped = 1;
  q.start[2] = -5.0f;
  RE_volume_shade_shadow(&shi, &shr, &q);
  EXPECT_NEAR(shr.combined[1], std::exp(-0.95f), 1e-4f);

  /* No far boundary: black and opaque. */
  shi.normal_flipped = 0;
  shi.co[2] = -7.0f;
  RE_volume_shade_shadow(&shi, &shr, &q);
  EXPECT_EQ(shr.combined[0], 0.0f);
  EXPECT_EQ(shr.combined[3], 1.0f);
  EXPECT_EQ(shr.alpha, 1.0f);
}

TEST_F(VolumeShadeTest, MetaballFieldScalesTheDensityBelowOne)
{
  Object *ob = add_object(OB_META, "Meta");
  MetaBall mb;
  std::memset(static_cast<void *>(&mb), 0, sizeof(mb));
  MetaElem ml;
  std::memset(static_cast<void *>(&ml), 0, sizeof(ml));
  ml.type = MB_BALL;
  ml.quat[0] = 1.0f;
  ml.rad = 2.0f;
  ml.s = 2.0f;
  mb.thresh = 0.6f;
  QVI_list_push_back(&mb.elems, &ml);
  ob->data = &mb;
  ObjectRen obr;
  std::memset(static_cast<void *>(&obr), 0, sizeof(obr));
  obr.object = ob;
  render_active = re;
  volume.vol.density_scale = 3.0f;
  ShadingPoint shi = point(&volume);
  shi.object = &obr;
  const struct {
    float x, expect;
  } cases[] = {
      /* k = 1: field 1.4, density kept. */
      {0.0f, 3.0f},
      /* k = 0.75: field 2 * 0.421875 - 0.6 = 0.24375. */
      {1.0f, 3.0f * 0.24375f},
      {3.0f, 0.0f},
  };
  for (const auto &c : cases) {
    const float co[3] = {c.x, 0.0f, 0.0f};
    EXPECT_NEAR(RE_volume_density(&shi, co), c.expect, 1e-5f) << c.x;
  }
  /* Elements with the negative flag take away. */
  ml.flag = MB_NEGATIVE;
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(RE_volume_density(&shi, centre), 0.0f);
  ob->data = nullptr;
}

TEST_F(VolumeShadeTest, OutsideShadingMarchesToTheFarFaceOverWhatLiesBehind)
{
  const float lo[3] = {-1.0f, -1.0f, -6.0f}, hi[3] = {1.0f, 1.0f, -4.0f};
  const float wall_lo[3] = {-5.0f, -5.0f, -12.0f}, wall_hi[3] = {5.0f, 5.0f, -10.0f};
  solid.mode |= MA_SHLESS;
  solid.r = solid.g = solid.b = 1.0f;
  solid.alpha = 1.0f;
  ObjectInstanceRen *obi = instance(box(lo, hi, &volume));
  instance(box(wall_lo, wall_hi, &solid));
  re->settings.mode |= R_RAYTRACE;
  trace_ready();
  RayQuery q = ray_query(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f);
  ASSERT_TRUE(RE_rayaccel_cast(re->ray_tree, &q));
  ShadingPoint shi = point(&volume, obi);
  shi.face = q.hit_face;
  shi.co[2] = -4.0f;
  ShadingOutput shr;
  RE_volume_shade_outside(&shi, &shr);
  /* Twenty samples of 0.1 through the two units and the white wall behind. */
  const float tr = std::exp(-2.0f);
  EXPECT_NEAR(shr.combined[0], tr, 1e-3f);
  EXPECT_EQ(shr.alpha, 1.0f);

  /* z-transparent at depth 0: the march's own alpha. */
  volume.mode = MA_TRANSP | MA_ZTRANSP;
  RE_volume_shade_outside(&shi, &shr);
  EXPECT_NEAR(shr.alpha, 1.0f - tr, 1e-3f);
  EXPECT_NEAR(shr.combined[0], 0.0f, 1e-6f);

  /* Its back face seen from inside is shaded only for a volume around the camera. */
  shi.normal_flipped = 1;
  std::memset(&shr, 0, sizeof(shr));
  shr.alpha = 0.5f;
  RE_volume_shade_outside(&shi, &shr);
  EXPECT_EQ(shr.alpha, 0.0f);
}

TEST_F(VolumeShadeTest, DensityTexturesApplyOnlyWhenTheMaterialMapsDensity)
{
  /* Intensity 0.5 everywhere: a blend texture without contrast. */
  Tex tex;
  std::memset(static_cast<void *>(&tex), 0, sizeof(tex));
  tex.type = TEX_BLEND;
  tex.bright = 1.0f;
  tex.contrast = 0.0f;
  MTex mtex;
  std::memset(static_cast<void *>(&mtex), 0, sizeof(mtex));
  mtex.tex = &tex;
  mtex.texco = TEXCO_GLOB;
  mtex.projx = 1;
  mtex.projy = 2;
  mtex.projz = 3;
  mtex.size[0] = mtex.size[1] = mtex.size[2] = 1.0f;
  mtex.blendfac = 1.0f;
  mtex.mapto = 0x80;
  mtex.densfac = 1.0f;
  mtex.def_var = 1.0f;
  volume.mtex[0] = &mtex;
  volume.vol.density = 0.3f;
  volume.vol.density_scale = 2.0f;
  QVI_m4_identity(re->view_inv);
  render_active = re;
  ShadingPoint shi = point(&volume);
  const float co[3] = {0.1f, 0.2f, -3.0f};
  /* The slot's intensity mixes 1 over the density, then the scale applies. */
  const struct {
    int mapto_textured;
    float expect;
  } cases[] = {{0, 0.6f}, {0x80, 2.0f * (0.5f + 0.5f * 0.3f)}, {0x41, 0.6f}};
  for (const auto &c : cases) {
    volume.mapto_textured = c.mapto_textured;
    EXPECT_NEAR(RE_volume_density(&shi, co), c.expect, 1e-5f) << c.mapto_textured;
  }
  volume.mtex[0] = nullptr;
}

TEST_F(VolumeShadeTest, CameraInsideTwoInstancesGivesTwoRecords)
{
  /* Two instances of a box around the camera, one of a box beside it. */
  const float lo[3] = {-1.0f, -1.0f, -1.0f}, hi[3] = {1.0f, 1.0f, 1.0f};
  const float lo2[3] = {4.0f, 4.0f, 4.0f}, hi2[3] = {5.0f, 5.0f, 5.0f};
  ObjectRen *obr = box(lo, hi, &volume);
  ObjectRen *other = box(lo2, hi2, &volume);
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_new_instance(re, other, nullptr, nullptr, 1, 0, nullptr, 1);
  rdb_new_instance(re, obr, nullptr, nullptr, 2, 0, nullptr, 1);
  VolumeObject *vo = MEM_calloc_struct<VolumeObject>("volume object");
  vo->ma = &volume;
  vo->obr = obr;
  QVI_list_push_back(&re->volumes, vo);
  VolumeObject *vo2 = MEM_calloc_struct<VolumeObject>("volume object");
  vo2->ma = &volume;
  vo2->obr = other;
  QVI_list_push_back(&re->volumes, vo2);

  render_volumes_camera_inside(re);
  ASSERT_EQ(QVI_list_count(&re->camera_volumes), 2);
  const CameraInsideVolume *civ = static_cast<CameraInsideVolume *>(re->camera_volumes.first);
  EXPECT_EQ(civ->ma, &volume);
  EXPECT_EQ(civ->obi->object_ren, obr);
  EXPECT_EQ(civ->next->obi->index, 2);
}

TEST_F(VolumeShadeTest, CameraInsideAVolumeDimsTheSampleAndRestoresThePoint)
{
  const float lo[3] = {-3.0f, -3.0f, -3.0f}, hi[3] = {3.0f, 3.0f, 3.0f};
  ObjectInstanceRen *obi = instance(box(lo, hi, &volume));
  CameraInsideVolume civ = {};
  civ.ma = &volume;
  civ.obi = obi;
  QVI_list_push_back(&re->camera_volumes, &civ);
  trace_ready();
  ShadingPoint shi = point(&solid);
  shi.co[2] = -1.0f;
  ShadingOutput shr;
  std::memset(&shr, 0, sizeof(shr));
  const struct {
    float a0, alpha;
  } cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}};
  for (const auto &c : cases) {
    shr.combined[0] = shr.combined[1] = shr.combined[2] = 1.0f;
    shr.alpha = c.a0;
    RE_volume_shade_inside(&shi, &shr);
    /* Ten samples from the camera to the point. */
    EXPECT_NEAR(shr.combined[0], std::exp(-1.0f), 1e-5f);
    EXPECT_NEAR(shr.diffuse[2], std::exp(-1.0f), 1e-5f);
    EXPECT_EQ(shr.alpha, c.alpha);
    EXPECT_EQ(shi.material, &solid);
    EXPECT_EQ(shi.instance, nullptr);
  }
  /* A z-transparent volume in front of the sample: its own alpha added to the sample's. */
  volume.mode = MA_TRANSP | MA_ZTRANSP;
  shr.combined[0] = 1.0f;
  shr.alpha = 0.25f;
  RE_volume_shade_inside(&shi, &shr);
  EXPECT_NEAR(shr.alpha, 0.25f + (1.0f - std::exp(-1.0f)), 1e-4f);
  re->camera_volumes.first = re->camera_volumes.last = nullptr;
  render_active->camera_volumes = re->camera_volumes;
}

TEST_F(VolumeShadeTest, ShadowedLightingTracesRayShadows)
{
  /* The sun's light comes from +y; a solid box above x = 0 only. */
  const float dir[3] = {0.0f, -1.0f, 0.0f};
  RenderLamp *lar = sun(dir);
  lar->mode = LA_SHAD_RAY;
  volume.vol.scattering = 1.0f;
  volume.vol.shade_type = RE_VOL_SHADE_SHADOWED;
  solid.mode |= MA_TRACEBLE;
  const float lo[3] = {-1.0f, 2.0f, -1.0f}, hi[3] = {1.0f, 3.0f, 1.0f};
  instance(box(lo, hi, &solid));
  re->ray_max_dist = 100.0f;
  trace_ready();
  const struct {
    float x, expect;
  } cases[] = {{0.0f, 0.0f}, {5.0f, 0.25f}};
  for (const auto &c : cases) {
    EXPECT_NEAR(scatter_at(c.x)[1], c.expect, 1e-6f) << c.x;
  }
  /* External shadows in shaded lighting: the same answer. */
  volume.vol.shade_type = RE_VOL_SHADE_SHADED;
  volume.vol.shadeflag = MA_VOL_RECV_EXT_SHADOW;
  EXPECT_EQ(scatter_at(0.0f)[0], 0.0f);
}

TEST_F(VolumeShadeTest, OutsideWithoutAFarBoundaryIsBlackAndOpaque)
{
  trace_ready();
  ShadingPoint shi = point(&volume);
  shi.co[2] = -4.0f;
  ShadingOutput shr;
  std::memset(&shr, 0, sizeof(shr));
  shr.combined[0] = 0.7f;
  RE_volume_shade_outside(&shi, &shr);
  EXPECT_EQ(shr.combined[0], 0.0f);
  EXPECT_EQ(shr.alpha, 1.0f);
  volume.mode = MA_TRANSP | MA_ZTRANSP;
  RE_volume_shade_outside(&shi, &shr);
  EXPECT_EQ(shr.alpha, 0.0f);
}

} // namespace
