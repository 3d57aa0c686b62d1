/*
 * Checks how lamp objects become render lamps, from single steps up to whole conversions. The
 * shadow buffer and area tests fill a RenderLamp on the stack and call one function on it. The
 * others add a lamp object to the fixture's scene, convert it with render_lamp_add or through a
 * light group, and read the result from the session's lists. Shadows and ray tracing are off in
 * the fixture, so a test that needs them sets the mode bits before it converts.
 */
#include "convert_fixture.h"

#include "render_lamp.h"
#include "shadow_buffer.h"

#include "QKE_colortools.h"
#include "QKE_curve.h"
#include "colortools_types.h"
#include "group_types.h"
#include "lamp_types.h"

#include <climits>
#include <cmath>

namespace
{

struct ConvertLampsTest : ConvertFixture {
  static Lamp *lamp_of(Object *ob) { return static_cast<Lamp *>(ob->data); }
  // Null while nothing has been converted; otherwise the head of re->lamps, so it suits tests
  // whose lamp of interest comes first.
  RenderLamp *first_lamp() const { return static_cast<RenderLamp *>(re->lamps.first); }
};

TEST_F(ConvertLampsTest, ShadowBufferSizeFollowsTheResolution)
{
  struct Row {
    short bufsize, percentage;
    int size;
  };
  // The size is scaled by the percentage, rounded down to a multiple of 16 and kept at 512 or
  // more: 4000 at 25 is 1000, which gives 62 x 16 = 992. A percentage above 100 does not enlarge
  // it: 1500 at 200 gives 93 x 16 = 1488.
  const Row rows[] = {
      {2048, 50, 1024}, {1000, 100, 992}, {256, 100, 512}, {4000, 25, 992}, {1500, 200, 1488},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.bufsize << " at " << row.percentage);
    RenderLamp lar = {};
    lar.bufsize = row.bufsize;
    re->settings.size = row.percentage;
    float mat[4][4];
    QVI_m4_identity(mat);
    render_shadow_buffer_init(re, &lar, mat);
    ASSERT_NE(lar.shadow_buffer, nullptr);
    EXPECT_EQ(lar.shadow_buffer->size, row.size);
    // The lamp is a local, so only the buffer made for it has to be freed, once per row.
    MEM_free_block(lar.shadow_buffer);
  }
}

TEST_F(ConvertLampsTest, ShadowBufferBiasAndMatrices)
{
  struct Row {
    const char *name;
    char buftype;
    float bias;
    int expected;
  };
  // About 42.9 million, a fiftieth of the int range. The halfway and deep types use a tenth of it.
  // The factor is written double(0.1f) so that rounding matches a float constant.
  const int regular = int(1.0 * 0.02 * 2147483647.0);
  const Row rows[] = {
      {"regular", LA_SHADBUF_REGULAR, 1.0f, regular},
      {"halfway", LA_SHADBUF_HALFWAY, 1.0f, int(double(regular) * double(0.1f))},
      {"deep", LA_SHADBUF_DEEP, 1.0f, int(double(regular) * double(0.1f))},
      {"huge bias is clamped to the int range", LA_SHADBUF_REGULAR, 1e9f, INT_MAX},
      {"huge negative bias", LA_SHADBUF_REGULAR, -1e9f, -INT_MAX},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RenderLamp lar = {};
    lar.bufsize = 512;
    lar.buftype = row.buftype;
    lar.bias = row.bias;
    // Becomes -2 in the integer lamp position: the conversion cuts towards zero and does not round
    // down to -3.
    lar.position[0] = -2.7f;
    float mat[4][4];
    QVI_m4_identity(mat);
    // The scale of 3 must not reach the lamp matrix. If it did, the point below would land at z =
    // -4/3 and not at -4.
    QVI_m4_scale_axes(mat, 3.0f);
    mat[3][2] = 4.0f;
    re->view_mat[3][0] = 1.0f;
    render_shadow_buffer_init(re, &lar, mat);
    ShadowBuffer *shb = lar.shadow_buffer;
    ASSERT_NE(shb, nullptr);
    EXPECT_EQ(shb->bias, row.expected);
    EXPECT_EQ(shb->lamp_pos[0], -2);
    /* View (x = -1 in the world) to lamp space (axes normalised, lamp at z = 4). */
    float p[3] = {0, 0, 0};
    QVI_m4_transform_point(shb->viewmat, p);
    EXPECT_NEAR(p[0], -1.0f, 1e-5f);
    EXPECT_NEAR(p[2], -4.0f, 1e-5f);
    MEM_free_block(shb);
  }
}

// The corners describe one sample cell, not the whole lamp. With 4 samples the grid is 2 x 2, so
// the half sizes drop to 0.5 and 0.25 and the factor rises to 4 / (4 x 0.125) = 8. A count of 0 is
// treated as 1.
TEST_F(ConvertLampsTest, AreaCellShrinksWithTheSampleCount)
{
  struct Row {
    short totsamp;
    float half, factor;
  };
  /* area 2 x 1, dist 2: one cell has half sizes 1 and 0.5, factor 4 / (4 x 0.5) = 2. */
  const Row rows[] = {{1, 1.0f, 2.0f}, {4, 0.5f, 8.0f}, {0, 1.0f, 2.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.totsamp);
    RenderLamp lar = {};
    lar.ray_totsamp = row.totsamp;
    lar.area_size = 2.0f;
    lar.area_sizey = 1.0f;
    lar.dist = 2.0f;
    lar.position[2] = -1.0f;
    QVI_m3_identity(lar.lamp_to_view);
    render_area_lamp_vectors(&lar);
    EXPECT_FLOAT_EQ(lar.area_corners[0][0], -row.half);
    EXPECT_FLOAT_EQ(lar.area_corners[0][1], -row.half / 2.0f);
    EXPECT_FLOAT_EQ(lar.area_corners[2][0], row.half);
    EXPECT_FLOAT_EQ(lar.area_corners[1][1], row.half / 2.0f);
    EXPECT_FLOAT_EQ(lar.area_corners[3][0], row.half);
    // The corners are moved to the lamp's position, here z = -1.
    EXPECT_FLOAT_EQ(lar.area_corners[3][2], -1.0f);
    EXPECT_FLOAT_EQ(lar.area_factor, row.factor);
  }
}

// A spot size of 180 degrees is a half angle of 90, with cosine 0. For a halo the half angle stops
// at 85 degrees, cosine about 0.087, and the blend range shrinks with it: (1 - 0.087) x 0.5 is
// about 0.456.
TEST_F(ConvertLampsTest, SpotAngleIsLimitedForHalos)
{
  struct Row {
    const char *name;
    int mode;
    float spot_cos;
  };
  const Row rows[] = {
      {"halo", RE_LA_HALO, cosf(85.0f * float(M_PI) / 180.0f)},
      {"no halo", 0, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = add_lamp(LA_SPOT, row.mode);
    lamp_of(ob)->spotsize = 180.0f;
    lamp_of(ob)->spotblend = 0.5f;
    GroupObject *gob = render_lamp_add(re, ob);
    ASSERT_NE(gob, nullptr);
    // Read through the returned entry, because the first row's lamp is still in re->lamps when the
    // second row runs.
    RenderLamp *lar = static_cast<RenderLamp *>(gob->lampren);
    EXPECT_NEAR(lar->spot_cos, row.spot_cos, 1e-6f);
    EXPECT_NEAR(lar->spot_smooth, (1.0f - row.spot_cos) * 0.5f, 1e-6f);
  }
}

TEST_F(ConvertLampsTest, HemiLampKeepsNoShadowBits)
{
  // Both features are switched on, so the cleared bits can only come from the lamp type.
  re->settings.mode |= R_SHADOW | R_RAYTRACE;
  Object *ob = add_lamp(LA_HEMI, LA_SHAD_BUF | LA_SHAD_RAY);
  render_lamp_add(re, ob);
  ASSERT_NE(first_lamp(), nullptr);
  EXPECT_EQ(first_lamp()->mode & (LA_SHAD_BUF | LA_SHAD_RAY), 0);
  EXPECT_EQ(first_lamp()->ray_totsamp, 0);
  EXPECT_EQ(first_lamp()->shadow_samples, nullptr);
}

// A lamp that only casts shadows has nothing to do when shadows are off: the call returns null and
// leaves both lists and the count untouched.
TEST_F(ConvertLampsTest, OnlyShadowLampWithShadowsOffIsNotConverted)
{
  Object *ob = add_lamp(LA_SPOT, RE_LA_ONLYSHADOW | LA_SHAD_BUF);
  EXPECT_EQ(render_lamp_add(re, ob), nullptr);
  EXPECT_EQ(re->lamps.first, nullptr);
  EXPECT_EQ(re->lights.first, nullptr);
  EXPECT_EQ(re->totlamp, 0);

  /* With shadows on but no shadow kind, a spot lights normally. */
  re->settings.mode |= R_SHADOW;
  // The first lamp never entered the list, so first_lamp() is this one.
  Object *plain = add_lamp(LA_SPOT, RE_LA_ONLYSHADOW);
  ASSERT_NE(render_lamp_add(re, plain), nullptr);
  EXPECT_EQ(first_lamp()->mode & RE_LA_ONLYSHADOW, 0);
}

/* A document's falloff curve has no table (tables are not stored): the render's copy gets one
 * at conversion, since the part threads that evaluate it would each make one at once. */
TEST_F(ConvertLampsTest, CustomFalloffCurveGetsItsTableBeforeShading)
{
  /* Tables are sampled from Bezier segments, as the program installs them. */
  const QKE_CurveHooks saved = QKE_curve_hooks;
  QKE_curve_hooks.bezier_forward_differences = QKE_bezier_forward_differences;
  QKE_curve_hooks.bezier_correct_segment = [](float *, float *, float *, float *) {};
  Object *ob = add_lamp(LA_LOCAL, 0);
  Lamp *la = lamp_of(ob);
  la->falloff_type = LA_FALLOFF_CURVE;
  // The lamp's existing curve is destroyed before its pointer is replaced.
  QKE_curvemapping_destroy(la->curfalloff);
  la->curfalloff = QKE_curvemapping_new(1, 0.0f, 1.0f, 1.0f, 0.0f);
  ASSERT_NE(la->curfalloff, nullptr);
  ASSERT_EQ(la->curfalloff->cm[0].table, nullptr);
  render_lamp_add(re, ob);
  RenderLamp *lar = first_lamp();
  ASSERT_NE(lar, nullptr);
  ASSERT_NE(lar->curfalloff, nullptr);
  EXPECT_NE(lar->curfalloff->cm[0].table, nullptr);
  // The lamp's own curve must stay without a table, which shows that the render lamp works on a
  // separate copy.
  EXPECT_EQ(la->curfalloff->cm[0].table, nullptr);
  QKE_curve_hooks = saved;
}

// The negated energy is multiplied into each colour: green is 0.5 x -2 = -1.
TEST_F(ConvertLampsTest, NegativeLampHasNegativeEnergyAndColour)
{
  Object *ob = add_lamp(LA_LOCAL, RE_LA_NEG);
  Lamp *la = lamp_of(ob);
  la->energy = 2.0f;
  la->r = 1.0f;
  la->g = 0.5f;
  la->b = 0.25f;
  render_lamp_add(re, ob);
  RenderLamp *lar = first_lamp();
  ASSERT_NE(lar, nullptr);
  EXPECT_FLOAT_EQ(lar->energy, -2.0f);
  EXPECT_FLOAT_EQ(lar->r, -2.0f);
  EXPECT_FLOAT_EQ(lar->g, -1.0f);
  EXPECT_FLOAT_EQ(lar->b, -0.5f);
}

// The changed method is also written back to the lamp data, not just to the render lamp. A
// ray_samp of 3 means 3 x 3 = 9 samples.
TEST_F(ConvertLampsTest, PointLampTurnsConstantJitterIntoAdaptiveQmc)
{
  re->settings.mode |= R_SHADOW | R_RAYTRACE;
  re->settings.osa = 8;
  Object *ob = add_lamp(LA_LOCAL, LA_SHAD_RAY);
  lamp_of(ob)->ray_samp_method = LA_SAMP_CONSTANT;
  lamp_of(ob)->ray_samp = 3;
  // A leftover count, to show that the conversion resets it.
  re->shadow_sample_counters[5].value = 7;
  render_lamp_add(re, ob);
  RenderLamp *lar = first_lamp();
  EXPECT_EQ(lamp_of(ob)->ray_samp_method, LA_SAMP_HALTON);
  EXPECT_EQ(lar->ray_samp_method, LA_SAMP_HALTON);
  EXPECT_EQ(lar->ray_totsamp, 9);
  /* A shadow cache per thread, the first osa slots empty and lit. */
  EXPECT_EQ(re->shadow_sample_counters[5].value, 0);
  ShadowSampleCache *cache = render_lamp_shadow_cache(lar, 1);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->slots[7].sample_number, -1);
  EXPECT_FLOAT_EQ(cache->slots[7].shadow[3], 1.0f);
  // With osa 8, slots 0 to 7 are marked empty with -1; slot 8 lies past them and keeps its zero.
  EXPECT_EQ(cache->slots[8].sample_number, 0);
}

// Valid threads are 0 to RE_MAX_THREADS - 1, so this is the first index out of range. The macro
// expects the death only in debug builds.
TEST_F(ConvertLampsTest, ShadowCacheOfAThreadBeyondTheLimitIsABug)
{
  RenderLamp lar = {};
  EXPECT_DEBUG_DEATH(render_lamp_shadow_cache(&lar, RE_MAX_THREADS), "thread");
}

// Position is the object's translation taken through the view: x = 3, z = 0 - 1 = -1. The
// direction is the object's z axis normalised and reversed, so a length of 2 gives -1. Layer bits
// 24 to 26 are dropped, and ob->imat is refreshed on the way.
TEST_F(ConvertLampsTest, LampIsPlacedInViewSpace)
{
  Object *ob = add_lamp(LA_SUN, 0);
  ob->obmat[3][0] = 3.0f;
  ob->obmat[2][0] = 0.0f;
  ob->obmat[2][2] = 2.0f;
  ob->lay = 0x7000001;
  re->view_mat[3][2] = -1.0f;
  render_lamp_add(re, ob);
  RenderLamp *lar = first_lamp();
  EXPECT_FLOAT_EQ(lar->position[0], 3.0f);
  EXPECT_FLOAT_EQ(lar->position[2], -1.0f);
  EXPECT_FLOAT_EQ(lar->direction[2], -1.0f);
  EXPECT_EQ(lar->lay, 0x0000001);
  EXPECT_FLOAT_EQ(ob->imat[3][0], -3.0f);
  EXPECT_EQ(lar->sunsky, nullptr);
}

TEST_F(ConvertLampsTest, SpotWithBufferShadowsGetsItsRecord)
{
  re->settings.mode |= R_SHADOW;
  Object *ob = add_lamp(LA_SPOT, LA_SHAD_BUF | RE_LA_HALO);
  lamp_of(ob)->bufsize = 1024;
  lamp_of(ob)->haint = 1.0f;
  lamp_of(ob)->bufflag = 3;
  render_lamp_add(re, ob);
  RenderLamp *lar = first_lamp();
  ASSERT_NE(lar->shadow_buffer, nullptr);
  EXPECT_EQ(lar->shadow_buffer->size, 1024);
  EXPECT_EQ(lar->bufflag, 3);
  EXPECT_NE(lar->shadow_samples, nullptr);
  // The halo lamp also raises a flag on the whole session.
  EXPECT_TRUE(re->flags & R_LAMPHALO);
}

TEST_F(ConvertLampsTest, ExclusiveLightGroupTakesItsLampOffTheLightList)
{
  Object *lamp = add_lamp(LA_LOCAL, 0);
  Object *other = add_lamp(LA_LOCAL, 0);
  render_lamp_add(re, lamp);
  render_lamp_add(re, other);
  Group group = {};
  GroupObject go = {};
  go.ob = lamp;
  // Group and entry are locals linked by hand, so they must not be freed.
  QVI_list_push_back(&group.gobject, &go);

  // The last argument makes the group exclusive: its lamp leaves re->lights but stays in
  // re->lamps. The entry gets the render lamp that already exists, so the lamp count remains 2.
  render_light_group_add(re, &group, 1);
  EXPECT_NE(go.lampren, nullptr);
  EXPECT_EQ(go.lampren, first_lamp());
  ASSERT_EQ(QVI_list_count(&re->lights), 1);
  EXPECT_EQ(static_cast<GroupObject *>(re->lights.first)->ob, other);
  EXPECT_EQ(QVI_list_count(&re->lamps), 2);
}

TEST_F(ConvertLampsTest, LightGroupConvertsLampsNotYetConverted)
{
  Object *lamp = add_lamp(LA_LOCAL, 0);
  Group group = {};
  GroupObject go = {};
  go.ob = lamp;
  QVI_list_push_back(&group.gobject, &go);
  // Set beforehand to show that the call clears this bit.
  group.id.flag = 0x400;
  // No render_lamp_add came before, so the group call converts the lamp itself. As the group is
  // not exclusive, the lamp stays on the light list.
  render_light_group_add(re, &group, 0);
  EXPECT_EQ(group.id.flag & 0x400, 0);
  EXPECT_EQ(re->totlamp, 1);
  EXPECT_EQ(go.lampren, first_lamp());
  EXPECT_EQ(QVI_list_count(&re->lights), 1);
}

} // namespace
