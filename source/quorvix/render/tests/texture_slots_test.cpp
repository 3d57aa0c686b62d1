#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "shading_point.h"
#include "texture_slots.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "material_types.h"
#include "meshdata_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

/* A blend texture of contrast 0 gives bright - 0.5 everywhere. */
void flat(Tex &t, float intensity)
{
  t.type = TEX_BLEND;
  t.stype = 0;
  t.contrast = 0.0f;
  t.bright = intensity + 0.5f;
}

/* A linear blend gives (x + 1) / 2 at texture coordinate x; contrast 2 slope and a brightness
 * that centres it at x make intensity 0.5 + slope (co.x - x), unclamped near x. */
void ramp(Tex &t, float slope, float x)
{
  t.type = TEX_BLEND;
  t.stype = 0;
  t.contrast = 2.0f * slope;
  t.bright = 1.0f - x * slope;
}

struct TextureSlotsTest : testing::Test {
  RenderSession saved;
  Material ma;
  MTex slots[3];
  Tex tex, tex2;
  ShadingPoint shi;

  void SetUp() override
  {
    std::memcpy(static_cast<void *>(&saved), render_active, sizeof(saved));
    std::memset(static_cast<void *>(&render_active->settings), 0, sizeof(render_active->settings));
    std::memset(&ma, 0, sizeof(ma));
    std::memset(slots, 0, sizeof(slots));
    std::memset(&tex, 0, sizeof(tex));
    std::memset(&tex2, 0, sizeof(tex2));
    std::memset(&shi, 0, sizeof(shi));
    flat(tex, 1.0f);
    flat(tex2, 1.0f);
    for (MTex &s : slots) {
      s.tex = &tex;
      s.texco = TEXCO_ORCO;
      s.projx = 1;
      s.projy = 2;
      s.projz = 3;
      s.size[0] = s.size[1] = s.size[2] = 1.0f;
      s.def_var = 1.0f;
      s.colfac = 1.0f;
      s.hardfac = 1.0f;
      s.specfac = 1.0f;
    }
    shi.material = &ma;
    shi.har = 50;
    shi.r = shi.g = shi.b = 0.0f;
  }
  void TearDown() override
  {
    std::memcpy(static_cast<void *>(render_active), &saved, sizeof(saved));
  }
};

TEST_F(TextureSlotsTest, NegateInvertsTheIntensity)
{
  flat(tex, 0.2f);
  slots[0].texflag = MTEX_NEGATIVE;
  slots[0].mapto = 0x20; /* specularity */
  slots[0].blendtype = 0;
  ma.mtex[0] = &slots[0];
  shi.spec = 0.0f;
  material_textures_apply(&shi);
  /* MIX of def_var 1 over 0 by Tin 0.8. */
  EXPECT_FLOAT_EQ(shi.spec, 0.8f);
}

TEST_F(TextureSlotsTest, StencilMasksTheSlotsAfterIt)
{
  flat(tex, 0.25f);
  slots[1].tex = &tex2;
  slots[0].texflag = MTEX_STENCIL;
  slots[1].mapto = 0x1;
  slots[1].r = slots[1].g = slots[1].b = 1.0f;
  ma.mtex[0] = &slots[0];
  ma.mtex[1] = &slots[1];
  material_textures_apply(&shi);
  EXPECT_FLOAT_EQ(shi.r, 0.25f);
}

TEST_F(TextureSlotsTest, HardnessBlendsOnA128Scale)
{
  slots[0].mapto = 0x100;
  ma.mtex[0] = &slots[0];
  material_textures_apply(&shi);
  EXPECT_EQ(shi.har, 128);

  /* A result of 0 stores 1. */
  slots[0].def_var = 0.0f;
  material_textures_apply(&shi);
  EXPECT_EQ(shi.har, 1);
}

TEST_F(TextureSlotsTest, UnknownCoordinatesAndDisabledSlotsAreSkipped)
{
  slots[0].mapto = 0x100;
  slots[0].texco = 64;
  ma.mtex[0] = &slots[0];
  material_textures_apply(&shi);
  EXPECT_EQ(shi.har, 50);

  slots[0].texco = TEXCO_ORCO;
  ma.mtex[3] = &slots[0];
  ma.mtex[0] = nullptr;
  ma.septex = 0x8;
  material_textures_apply(&shi);
  EXPECT_EQ(shi.har, 50);

  /* Textures off for the whole render. */
  ma.septex = 0;
  render_active->settings.scemode = 0x2000;
  material_textures_apply(&shi);
  EXPECT_EQ(shi.har, 50);
}

TEST_F(TextureSlotsTest, CoordinateMappingScalesAndOffsets)
{
  MTex &m = slots[0];
  m.projx = 2;
  m.projy = 0;
  m.projz = 1;
  m.size[0] = 2.0f;
  m.ofs[0] = 0.5f;
  m.ofs[1] = 1.0f;
  const float co[3] = {1.0f, 2.0f, 3.0f}, d[3] = {0.1f, 0.2f, 0.3f};
  float t[3], dx[3], dy[3];
  shi.use_derivatives = 1;
  texture_coordinate_map(&shi, &tex, &m, co, d, d, t, dx, dy);
  EXPECT_FLOAT_EQ(t[0], 5.0f);
  EXPECT_FLOAT_EQ(t[1], 1.0f);
  EXPECT_FLOAT_EQ(t[2], 1.0f);
  EXPECT_FLOAT_EQ(dx[0], 0.4f);
  EXPECT_EQ(dx[1], 0.0f);
}

void set3(float v[3], float x, float y, float z)
{
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

TEST_F(TextureSlotsTest, DerivativeBumpTiltsTheNormalDownTheSlope)
{
  QVI_m4_identity(render_active->view_inv);
  /* A face in the plane z = 0 whose UVs equal its x and y. */
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
  RenderVertex *corners[3];
  const float positions[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
  for (int k = 0; k < 3; k++) {
    corners[k] = findOrAddVert(obr, obr->totvert++);
    set3(corners[k]->co, positions[k][0], positions[k][1], 0.0f);
  }
  RenderFace *face = findOrAddVlak(obr, obr->totface++);
  face->v1 = corners[0];
  face->v2 = corners[1];
  face->v3 = corners[2];
  MTFace *tf = rdb_face_uv(obr, face, 0, nullptr, 1);
  ASSERT_NE(tf, nullptr);
  for (int k = 0; k < 3; k++) {
    tf->uv[k][0] = positions[k][0];
    tf->uv[k][1] = positions[k][1];
  }

  struct Case {
    short texco;
    float slope;
    bool on_face;
    float expected[3]; /* before normalising */
  };
  /* Both coordinates reach the texture as (0.3, 0.2). */
  /* bf = 0.04 with norfac 1, so a slope of 10 tilts by 0.4 against it. Global coordinates step
   * along the tangent frame; UV coordinates step along the face's UV images of the frame, and
   * without a face along the UV axes, which the frame's u (-1, 0, 0 for a normal along +z) turns
   * the other way. */
  const Case cases[] = {
      {TEXCO_GLOB, 10.0f, false, {-0.4f, 0.0f, 1.0f}},
      {TEXCO_GLOB, 0.0f, false, {0.0f, 0.0f, 1.0f}},
      {TEXCO_UV, 10.0f, true, {-0.4f, 0.0f, 1.0f}},
      {TEXCO_UV, 10.0f, false, {0.4f, 0.0f, 1.0f}},
  };
  for (const Case &c : cases) {
    ramp(tex, c.slope, 0.3f);
    slots[0].texco = c.texco;
    slots[0].mapto = 0x2;
    slots[0].texflag = MTEX_NEW_BUMP;
    slots[0].norfac = 1.0f;
    ma.mtex[0] = &slots[0];
    shi.object = c.on_face ? obr : nullptr;
    shi.face = c.on_face ? face : nullptr;
    for (int k = 0; k < 3; k++) {
      shi.vertex[k] = c.on_face ? corners[k] : nullptr;
      shi.corner[k] = short(k);
    }
    set3(shi.normal, 0.0f, 0.0f, 1.0f);
    set3(shi.global_co, 0.3f, 0.2f, 0.0f);
    set3(shi.uv_layers[0].uv, 0.3f, 0.2f, 0.0f);
    material_textures_apply(&shi);
    float expected[3] = {c.expected[0], c.expected[1], c.expected[2]};
    QVI_v3_normalize(expected);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(shi.normal[k], expected[k], 1e-4f)
          << "texco " << c.texco << " slope " << c.slope << " on a face " << c.on_face;
    }
  }
  rdb_free(re);
  MEM_free_block(re);
}

TEST_F(TextureSlotsTest, DerivativeBumpCentreSampleFeedsTheOtherTargets)
{
  QVI_m4_identity(render_active->view_inv);
  /* Slope 1 through intensity 0.5 at x = 0.5: 0.25 at x = 0.25. */
  ramp(tex, 1.0f, 0.5f);
  slots[0].texco = TEXCO_GLOB;
  slots[0].mapto = 0x2 | 0x20; /* normal and specularity */
  slots[0].texflag = MTEX_NEW_BUMP;
  slots[0].norfac = 1.0f;
  ma.mtex[0] = &slots[0];
  set3(shi.normal, 0.0f, 0.0f, 1.0f);
  set3(shi.global_co, 0.25f, 0.0f, 0.0f);
  shi.spec = 0.0f;
  material_textures_apply(&shi);
  EXPECT_FLOAT_EQ(shi.spec, 0.25f);
}

TEST_F(TextureSlotsTest, VertexDisplacementReadsTheBuildingSession)
{
  flat(tex, 0.0f);
  slots[0].texco = TEXCO_ORCO;
  slots[0].mapto = 0x1000;
  slots[0].dispfac = 1.0f;
  ma.mtex[0] = &slots[0];
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  RenderDisplacePoint point = {};
  point.mat = &ma;
  set3(point.no, 0.0f, 1.0f, 0.0f);
  point.has_orco = 1;
  float d[3];
  /* MIX of (0.5 - 0) along the normal into nothing. */
  render_active->settings.scemode = 0x2000;
  material_displace_vertex(re, &point, d);
  EXPECT_FLOAT_EQ(d[1], 0.5f);

  re->settings.scemode = 0x2000;
  render_active->settings.scemode = 0;
  material_displace_vertex(re, &point, d);
  EXPECT_FLOAT_EQ(d[1], 0.0f);
  MEM_free_block(re);
}

}  // namespace
