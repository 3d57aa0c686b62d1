/* Shading points, the lamp loop and the tile steps on a hand-made render database: one quad
 * facing the camera at z = -5, one instance, a session looking down -z. */
#include "convert_fixture.h"

#include "RE_pipeline.h"
#include "material_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "tile_shading.h"

#include "group_types.h"

#include <cstring>

namespace
{

// Tests build their scene in the fixture's own session re, and activate() then copies that session
// byte for byte over render_active, which the shading code reads. A later change to re stays
// unseen until activate() runs again, so tests that alter lights or the world write to
// render_active directly.
struct ShadingTest : ConvertFixture {
  RenderSession saved;
  ObjectRen *obr = nullptr;
  Material ma;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    // This is a shallow byte copy: pointers inside the session are saved as they are, and what
    // they point to is neither copied nor owned by saved.
    std::memcpy(static_cast<void *>(&saved), render_active, sizeof(saved));
    std::memset(&ma, 0, sizeof(ma));
    ma.r = ma.g = ma.b = 0.8f;
    ma.specr = ma.specg = ma.specb = 1.0f;
    ma.alpha = 1.0f;
    ma.ref = 0.8f;
    ma.spec = 0.5f;
    ma.har = 50;

    re->win_width = 100;
    re->win_height = 100;
    re->view_plane = {-0.5f, 0.5f, -0.5f, 0.5f};
    // Has to match the view plane and window size set above: a plane 1.0 wide over 100 pixels
    // gives 0.01 per pixel.
    re->view_dx = re->view_dy = 0.01f;
    re->clip_start = 1.0f;
    re->world.range = 1.0f; /* no exposure curve */
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    const float cos[4][3] = {{-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5}};
    for (int i = 0; i < 4; i++) {
      // The post-increment passes the new index and raises the count in one step. The count
      // matters later, because a face number is checked against the object's total.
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
    // Packing comes before activate(), so that the copied session already holds the packed
    // instances that instance index 0 is looked up in.
    rdb_pack_instances(re);
    activate();
  }

  void TearDown() override
  {
    // Goes before the base TearDown, so render_active no longer refers to this test's database
    // when the base fixture cleans up.
    std::memcpy(static_cast<void *>(render_active), &saved, sizeof(saved));
    ConvertFixture::TearDown();
  }

  void activate() { std::memcpy(static_cast<void *>(render_active), re, sizeof(*re)); }

  // Builds a point the way the renderer does for a pixel. facenr is one-based, with RE_QUAD_SECOND
  // added for a quad's second triangle. When the number is rejected, face stays null and the
  // geometry steps are skipped, so callers check face before reading co, u, v or the normals.
  ShadingPoint point_at(int facenr, float xs, float ys)
  {
    ShadingPoint shi;
    shading_point_init(&shi, nullptr, nullptr, 0);
    shi.lay = 1;
    shi.pass_flag = RE_PASS_COMBINED;
    shi.combined_flag = ~0;
    shading_point_set_face(&shi, 0, facenr);
    if (shi.face) {
      shading_point_set_view_co(&shi, xs, ys, xs, ys, 0);
      shading_point_set_uv(&shi);
      shading_point_set_normals(&shi);
    }
    return shi;
  }
};

TEST_F(ShadingTest, FaceNumbersPickTheTriangleOfTheQuad)
{
  RenderFace *f = findOrAddVlak(obr, 0);
  // Pixel (60, 40) hits the quad at (0.5, -0.5), inside the lower right triangle v1, v2, v3. The
  // mirrored pixel (40, 60) used below hits (-0.5, 0.5), inside the other one.
  ShadingPoint first = point_at(1, 60.0f, 40.0f);
  ASSERT_EQ(first.face, f);
  EXPECT_EQ(first.vertex[0], f->v1);
  EXPECT_EQ(first.vertex[1], f->v2);
  EXPECT_EQ(first.vertex[2], f->v3);
  ShadingPoint second = point_at(RE_QUAD_SECOND + 0 + 1, 40.0f, 60.0f);
  ASSERT_EQ(second.face, f);
  EXPECT_EQ(second.vertex[0], f->v1);
  EXPECT_EQ(second.vertex[1], f->v3);
  EXPECT_EQ(second.vertex[2], f->v4);
  // corner[] maps a triangle corner back to the quad corner, here 0, 2, 3, so per-corner data of
  // the quad can be fetched for the second triangle.
  EXPECT_EQ(second.corner[1], 2);
  EXPECT_EQ(second.corner[2], 3);

  /* The ray meets the face plane: pixel 60 of 100 is x = 0.1 on the plane at z = -1. */
  EXPECT_NEAR(first.co[2], -5.0f, 1e-4f);
  EXPECT_NEAR(first.co[0], 0.5f, 1e-4f);

  /* No face, or one beyond the object's count. */
  EXPECT_EQ(point_at(0, 50, 50).face, nullptr);
  // Number 2 means index 1, and the object has a single face at index 0.
  EXPECT_EQ(point_at(2, 50, 50).face, nullptr);
  EXPECT_EQ(point_at(-1, 50, 50).face, nullptr);
}

TEST_F(ShadingTest, BarycentricCoordinatesStayInRange)
{
  ma.texco = RE_NEED_UV;
  // With y at -300, pixels -400 and 500 meet the face plane at x = -22.5 and 22.5, many quad
  // widths away from the face. Unlimited coordinates would run far past the range checked here.
  for (float x : {-400.0f, 0.0f, 50.0f, 99.0f, 500.0f}) {
    ShadingPoint shi = point_at(1, x, -300.0f);
    ASSERT_NE(shi.face, nullptr);
    EXPECT_GE(shi.u, -2.0f) << x;
    EXPECT_LE(shi.u, 1.0f) << x;
    EXPECT_GE(shi.v, -2.0f) << x;
    EXPECT_LE(shi.v, 1.0f) << x;
  }
  /* Inside the triangle both lie in [-1, 0] and rebuild the position. */
  ShadingPoint shi = point_at(1, 60.0f, 40.0f);
  EXPECT_LE(shi.u, 0.0f);
  EXPECT_GE(shi.u, -1.0f);
}

TEST_F(ShadingTest, NoUVLayerWithFaceTextureGivesBarycentricUVAndWhite)
{
  ma.texco = RE_NEED_UV | TEXCO_UV;
  ma.mode_l = MA_FACETEXTURE;
  ShadingPoint shi = point_at(1, 60.0f, 40.0f);
  ASSERT_NE(shi.face, nullptr);
  shading_point_set_texco(&shi);
  EXPECT_EQ(shi.uv_count, 0);
  // Layer 0 is filled even though uv_count is 0, so a reader of uv_layers[0] finds usable values.
  // Barycentrics in -1..0 are stretched to -1..1: u = -0.25 gives 0.5.
  EXPECT_FLOAT_EQ(shi.uv_layers[0].uv[0], 2.0f * (shi.u + 0.5f));
  EXPECT_FLOAT_EQ(shi.uv_layers[0].uv[1], 2.0f * (shi.v + 0.5f));
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(shi.vertex_color[k], 1.0f);
  }
}

TEST_F(ShadingTest, DepthAndIndexPassesGetOnlyTheDepth)
{
  ShadingSampleSet *ssamp = MEM_calloc_struct<ShadingSampleSet>("test set");
  RenderLayer rl;
  std::memset(&rl, 0, sizeof(rl));
  rl.visible_layers = 1;
  rl.pass_flags = RE_PASS_Z | RE_PASS_INDEXOB;
  RenderPart pa;
  std::memset(static_cast<void *>(&pa), 0, sizeof(pa));
  shading_samples_init(ssamp, &pa, &rl);
  // The third value is the one-based face number and the first links to the next entry. Number 1
  // is the quad; below, 0 is sky and 7 lies past the object's only face.
  PixStr ps = {nullptr, 0, 1, 0, 0, 0xFFFF, 0};
  ASSERT_EQ(shading_samples_shade(ssamp, &ps, 50, 50), 1);
  EXPECT_EQ(ssamp->count, 1);
  // The depth is a positive distance, 5 for the quad at view z = -5. Combined alpha remains 0
  // because no shading result is written for these passes.
  EXPECT_NEAR(ssamp->outputs[0].z, 5.0f, 1e-4f);
  EXPECT_EQ(ssamp->outputs[0].combined[3], 0.0f);

  /* A list of nothing but sky and missing faces shades nothing. */
  PixStr sky = {nullptr, 0, 0, 0, 0, 0xFFFF, 0};
  PixStr beyond = {&sky, 0, 7, 0, 0, 0xFFFF, 0};
  EXPECT_EQ(shading_samples_shade(ssamp, &beyond, 50, 50), 0);
  MEM_free_block(ssamp);
}

// go.lampren points at lar in the same struct, so a copied LampCase would still refer to the first
// one's lamp. It must also outlive its use in render_active->lights.
struct LampCase {
  RenderLamp lar;
  GroupObject go;
};

// Resets the whole case first, so layer, mode and spot values left by an earlier check do not
// carry over.
void point_lamp(LampCase &c, const float pos[3], float energy)
{
  std::memset(&c, 0, sizeof(c));
  c.lar.type = LA_LOCAL;
  std::memcpy(c.lar.position, pos, sizeof(c.lar.position));
  c.lar.energy = energy;
  c.lar.r = c.lar.g = c.lar.b = energy;
  // With the inverse square falloff, visibility is dist / (dist + d * d): 25 / (25 + 25) = 0.5 at
  // distance 5.
  c.lar.dist = 25.0f;
  c.lar.falloff_type = LA_FALLOFF_INVSQUARE;
  c.lar.lay = 1;
  c.go.lampren = &c.lar;
}

TEST_F(ShadingTest, LampLoopLightsTheFaceAndSkipsDarkLamps)
{
  LampCase lamp;
  const float pos[3] = {0.0f, 0.0f, 0.0f};
  point_lamp(lamp, pos, 1.0f);
  render_active->lights.first = render_active->lights.last = &lamp.go;
  // The pixel centre lands 0.025 off the axis on the quad, close enough to straight on for the
  // 1e-3 tolerance below.
  ShadingPoint shi = point_at(1, 50.5f, 50.5f);
  // The lamp loop takes colour and reflection values from the point, not from ma, and point_at()
  // does not load them.
  shade_material_values_load(&shi);
  ShadingOutput shr;
  shade_lamp_loop(&shi, &shr);
  /* Straight on at distance 5: visibility 25 / 50, n . l = 1, diffuse = 0.8 x 0.8 x 0.5. */
  EXPECT_NEAR(shr.diffuse[0], 0.8f * 0.8f * 0.5f, 1e-3f);
  EXPECT_GT(shr.specular[0], 0.0f);
  EXPECT_NEAR(shr.combined[0], shr.diffuse[0] + shr.specular[0], 1e-5f);
  EXPECT_EQ(shr.combined[3], 1.0f);

  /* Energy 0 gives nothing, not even shadow. */
  point_lamp(lamp, pos, 0.0f);
  // point_lamp() multiplied the energy into the colour, so it is raised again here. The zeros
  // below then come from the energy itself and not from a black lamp.
  lamp.lar.r = 1.0f;
  shade_lamp_loop(&shi, &shr);
  EXPECT_EQ(shr.diffuse[0], 0.0f);
  EXPECT_EQ(shr.shadow[0], 0.0f);
  EXPECT_EQ(shr.specular[0], 0.0f);

  /* A lamp on another layer is skipped. */
  point_lamp(lamp, pos, 1.0f);
  // The point is on layer 1, and 1 & 2 shares no bit.
  lamp.lar.lay = 2;
  shade_lamp_loop(&shi, &shr);
  EXPECT_EQ(shr.diffuse[0], 0.0f);
  // The lamp is a local of this test, so the global list must not keep pointing at it.
  render_active->lights.first = render_active->lights.last = nullptr;
}

TEST_F(ShadingTest, LampVisibilityAtTheConeEdgeAndFarAway)
{
  LampCase lamp;
  const float pos[3] = {0.0f, 0.0f, 0.0f};
  point_lamp(lamp, pos, 1.0f);
  RenderLamp &lar = lamp.lar;
  float lv[3], dist;
  const float co[3] = {0.0f, 0.0f, -5.0f};
  EXPECT_FLOAT_EQ(lamp_visibility(&lar, co, lv, &dist), 0.5f);
  EXPECT_FLOAT_EQ(dist, 5.0f);
  EXPECT_FLOAT_EQ(lv[2], -1.0f);

  /* A visibility of 0.001 or less counts as none. */
  const float far[3] = {0.0f, 0.0f, -200.0f};
  // Distance 200 gives 25 / (25 + 40000), about 0.0006, which is under the limit and comes back as
  // exactly 0.
  EXPECT_EQ(lamp_visibility(&lar, far, lv, &dist), 0.0f);

  /* Spot: exactly on the cone edge is dark; inside with no smoothing the factor is the cosine. */
  lar.type = LA_SPOT;
  // Constant falloff takes distance out of the result, leaving the spot factor alone to be
  // checked.
  lar.falloff_type = LA_FALLOFF_CONSTANT;
  lar.direction[2] = -1.0f;
  // The point is 5 away, so its cosine to the axis is 4 / 5 = 0.8. It equals spot_cos in the first
  // check and exceeds 0.7 in the second.
  const float edge[3] = {3.0f, 0.0f, -4.0f};
  lar.spot_cos = 0.8f;
  EXPECT_EQ(lamp_visibility(&lar, edge, lv, &dist), 0.0f);
  lar.spot_cos = 0.7f;
  EXPECT_NEAR(lamp_visibility(&lar, edge, lv, &dist), 0.8f, 1e-5f);

  /* Sphere lamps end at their distance. */
  lar.type = LA_LOCAL;
  lar.mode = 0x40;
  lar.dist = 5.0f;
  EXPECT_EQ(lamp_visibility(&lar, co, lv, &dist), 0.0f);
}

TEST(TileStepsTest, FlatDepthHasNoEdgesAndComesBackWithLowBitsCleared)
{
  RenderPart pa;
  std::memset(static_cast<void *>(&pa), 0, sizeof(pa));
  pa.width = pa.height = 4;
  int z[16];
  float edges[16] = {};
  for (int &v : z) {
    v = 0x12345677;
  }
  edge_detect(&pa, edges, z);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(edges[i], 0.0f);
    // The depth buffer is changed in place: edge_detect() clears the lowest four bits, turning
    // 0x...77 into 0x...70.
    EXPECT_EQ(z[i], 0x12345670);
  }
}

TEST(TileStepsTest, MaskedAlphaOverAddsDisjointSamples)
{
  float d[4] = {0.2f, 0.2f, 0.2f, 0.5f};
  const float s[4] = {0.1f, 0.1f, 0.1f, 0.5f};
  // The masks share no bit, so the two colours cover different samples and simply add: 0.2 + 0.1 =
  // 0.3, and alpha 0.5 + 0.5 = 1.
  alpha_over_masked(0x0F, 0xF0, d, s);
  EXPECT_FLOAT_EQ(d[0], 0.3f);
  EXPECT_FLOAT_EQ(d[3], 1.0f);
  float e[4] = {0.2f, 0.2f, 0.2f, 0.5f};
  alpha_over_masked(0x0F, 0x0F, e, s);
  // With equal masks the samples are already taken by the destination, so the source adds nothing.
  EXPECT_FLOAT_EQ(e[0], 0.2f);
}

TEST_F(ShadingTest, SkyGoesBehindOnlyInSkyAlphaMode)
{
  render_active->world.horr = 0.25f;
  render_active->world.horg = 0.25f;
  render_active->world.horb = 0.25f;
  RenderResult rr;
  std::memset(&rr, 0, sizeof(rr));
  RenderLayer rl;
  std::memset(&rl, 0, sizeof(rl));
  // Four RGBA pixels in a row: 0 and 3 empty, 1 opaque black, 2 half covered.
  float rect[4 * 4] = {};
  rect[4 + 3] = 1.0f; /* an opaque pixel stays */
  rect[8 + 0] = 0.5f;
  rect[8 + 3] = 0.5f;
  rl.rect = rect;
  RenderPart pa;
  std::memset(static_cast<void *>(&pa), 0, sizeof(pa));
  pa.width = 4;
  pa.height = 1;
  pa.disp_rect = {0, 4, 0, 1};
  pa.result = &rr;
  // The premultiplied and key style modes must leave the transparent pixels alone. They run first
  // because mode 0 writes into rect.
  for (short mode : {1, 2}) {
    render_active->settings.alphamode = mode;
    sky_tile(&rl, &pa);
    EXPECT_EQ(rect[0], 0.0f) << mode;
  }
  render_active->settings.alphamode = 0;
  sky_tile(&rl, &pa);
  // Sky is added in proportion to the uncovered part, 1 - alpha: all of 0.25 for pixel 0, nothing
  // for the opaque pixel, 0.25 * 0.5 for the half covered one. The alpha of pixel 0 stays 0.
  EXPECT_FLOAT_EQ(rect[0], 0.25f);
  EXPECT_EQ(rect[3], 0.0f);
  EXPECT_EQ(rect[4], 0.0f);
  EXPECT_FLOAT_EQ(rect[8], 0.5f + 0.25f * 0.5f);
}

} // namespace
