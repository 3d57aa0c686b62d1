/*
 * Checks how the texture slots of a volume material, a lamp, the world and a halo change the
 * values of their owner. The tests share one slot whose blend texture runs through a colour band
 * of a single key, so the sample does not depend on the coordinate and the outcome follows from
 * flags, factors and blend type. Each test hangs the slot on its owner, calls the owner's apply
 * function and compares the targets. Settings, view matrix and world come from the global
 * render_active, which is zeroed before and after each test.
 */
#include "texture_owner_slots.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "sky_pixel.h"

#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "image_types.h"
#include "material_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{


struct OwnerSlotsTest : testing::Test {
  Tex tex;
  MTex mtex;
  ShadingPoint shi;
  ColorBand band;
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    std::memset(&tex, 0, sizeof(tex));
    /* One colour everywhere: a blend texture through a band of one key (0.8, 0.4, 0.2) with
     * alpha 1; its intensity 0.35·0.8 + 0.45·0.4 + 0.2·0.2 is 0.5. */
    band = {};
    band.tot = 1;
    band.data[0] = {0.8f, 0.4f, 0.2f, 1.0f, 0.0f, 0};
    tex.coba = &band;
    tex.flag = TEX_COLORBAND;
    tex.rfac = tex.gfac = tex.bfac = 1.0f;
    std::memset(&mtex, 0, sizeof(mtex));
    std::memset(&shi, 0, sizeof(shi));
    std::memset(render_active, 0, sizeof(*render_active));
    tex.type = TEX_BLEND;
    tex.bright = tex.contrast = 1.0f;
    mtex.tex = &tex;
    mtex.projx = 1;
    mtex.projy = 2;
    mtex.projz = 3;
    mtex.size[0] = mtex.size[1] = mtex.size[2] = 1.0f;
    mtex.colfac = 1.0f;
    mtex.blendfac = 1.0f;
  }
  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    // The volume test adds an image while this database is current; clearing the pointer keeps the
    // next test from finding the destroyed one.
    QKE_globals.main = nullptr;
    std::memset(render_active, 0, sizeof(*render_active));
  }
};

TEST_F(OwnerSlotsTest, VolumeSlotsSkipImagesAndMixTheirTargets)
{
  Material ma;
  std::memset(&ma, 0, sizeof(ma));
  ma.mtex[0] = &mtex;
  shi.material = &ma;
  mtex.texco = TEXCO_GLOB;
  mtex.mapto = 0x1 | 0x80; /* emission colour and density */
  mtex.colemitfac = 0.5f;
  mtex.densfac = 0.5f;
  mtex.def_var = 1.0f;
  for (int i = 0; i < 4; i++) {
    render_active->view_inv[i][i] = 1.0f;
  }
  const float pos[3] = {0.1f, 0.2f, 0.3f};

  /* A white image that would change both targets if volumes read images. */
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  Image *ima = QKE_image_add_generated("White", 4, 4, 1, 0, white);
  tex.type = TEX_IMAGE;
  tex.ima = ima;
  float col[3] = {0.1f, 0.1f, 0.1f};
  float value = 0.3f;
  volume_textures_apply(&shi, pos, 0x1 | 0x80, col, &value);
  tex.ima = nullptr;
  EXPECT_EQ(col[0], 0.1f);
  EXPECT_EQ(value, 0.3f) << "an image slot changes nothing";

  tex.type = TEX_BLEND;
  volume_textures_apply(&shi, pos, 0x1, col, &value);
  EXPECT_NEAR(col[0], 0.5f * 0.8f + 0.5f * 0.1f, 1e-6f) << "mixed by alpha times the factor";
  EXPECT_EQ(value, 0.3f) << "density was not requested";
  // The value moves towards def_var, not towards the sampled intensity: 0.65 is expected, where
  // intensity 0.5 would give 0.4.
  volume_textures_apply(&shi, pos, 0x80, col, &value);
  /* Alpha 1 at factor 0.5 mixes def_var 1 over 0.3. */
  EXPECT_NEAR(value, 0.5f * 1.0f + 0.5f * 0.3f, 1e-5f);

  render_active->settings.scemode = 0x2000;
  value = 0.3f;
  volume_textures_apply(&shi, pos, 0x80, col, &value);
  EXPECT_EQ(value, 0.3f) << "textures off";
}

TEST_F(OwnerSlotsTest, LampShadowSlotsNeedTheShadowEffect)
{
  RenderLamp lar;
  std::memset(&lar, 0, sizeof(lar));
  lar.mtex[0] = &mtex;
  lar.energy = 1.0f;
  mtex.texco = TEXCO_GLOB;
  mtex.mapto = 0x2; /* map_shadow */
  const float lv[3] = {0.0f, 0.0f, 1.0f};
  struct Case {
    int effect;
    bool changes;
  };
  // The same slot is applied under two effect masks: 0x100 leaves the colour at 0 and 0x10000 lets
  // the map_shadow slot through.
  for (const Case &c : {Case{0x100, false}, Case{0x10000, true}}) {
    float col[3] = {0.0f, 0.0f, 0.0f};
    lamp_textures_apply(&lar, lv, &shi, col, c.effect);
    EXPECT_EQ(col[0] != 0.0f, c.changes) << c.effect;
  }
  /* A colour slot with a coordinate it does not know reuses the previous one; as the first slot
   * only its offsets count. */
  mtex.mapto = 0x1;
  mtex.texco = TEXCO_UV;
  float col[3] = {0.0f, 0.0f, 0.0f};
  lamp_textures_apply(&lar, lv, &shi, col, 0x100);
  EXPECT_FLOAT_EQ(col[0], 0.8f);
}

TEST_F(OwnerSlotsTest, WorldSlotsBySkyDirection)
{
  render_active->world.mtex[0] = &mtex;
  mtex.mapto = 0x4; /* zenith up */
  struct Case {
    short texco;
    short skytype;
    int sky_flag;
    bool changes;
  };
  // The up flag lets a slot for the upper half through. With WO_SKYREAL a plain view slot needs it
  // too; without that sky type it applies regardless.
  const Case cases[] = {
      {TEXCO_H_SPHEREMAP, 0, 0, false},          {TEXCO_H_SPHEREMAP, 0, RE_SKY_FLAG_UP, true},
      {TEXCO_VIEW, WO_SKYREAL, 0, false},        {TEXCO_VIEW, WO_SKYREAL, RE_SKY_FLAG_UP, true},
      {TEXCO_VIEW, 0, 0, true},                  {TEXCO_ANGMAP, 0, 0, true},
  };
  const float view[3] = {0.0f, 0.0f, 1.0f};
  for (const Case &c : cases) {
    mtex.texco = c.texco;
    render_active->world.skytype = c.skytype;
    float hor[3] = {}, zen[3] = {}, blend = 0.0f;
    world_textures_apply(nullptr, view, nullptr, hor, zen, &blend, c.sky_flag, 0);
    EXPECT_EQ(zen[0] != 0.0f, c.changes) << c.texco << " sky " << c.skytype << " " << c.sky_flag;
    // mapto names the zenith alone, so the horizon must stay at 0 even where the slot applies.
    EXPECT_EQ(hor[0], 0.0f);
  }
}

TEST_F(OwnerSlotsTest, HaloBlendTypes)
{
  Material ma;
  std::memset(&ma, 0, sizeof(ma));
  ma.mtex[0] = &mtex;
  RenderHalo har;
  std::memset(&har, 0, sizeof(har));
  har.mat = &ma;
  har.radius = 2.0f;
  har.r = 0.5f;
  har.g = 0.5f;
  har.b = 0.5f;
  mtex.mapto = 0x1;
  mtex.colfac = 0.5f;
  struct Case {
    short blendtype;
    float red;
  };
  // With colfac 0.5 the texture's red counts as 0.5 * 0.8 = 0.4 against a halo red of 0.5: mixing
  // gives 0.65, multiplying 0.45, subtracting 0.1, and types 2 and 8 give 0.9.
  const Case cases[] = {{0, 0.5f * 0.5f + 0.5f * 0.8f},
                        {1, (0.5f * 0.8f + 0.5f) * 0.5f},
                        {3, 0.5f - 0.5f * 0.8f},
                        {8, 0.9f} /* SCREEN adds */,
                        {2, 0.9f}};
  for (const Case &c : cases) {
    mtex.blendtype = c.blendtype;
    // The colour starts at 0 although the halo's red is 0.5; the expected results start from har's
    // own colour, so the red passed in does not enter them.
    float col[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    halo_textures_apply(&har, 1.0f, 1.0f, col);
    EXPECT_NEAR(col[0], c.red, 1e-6f) << c.blendtype;
  }
  /* A coloured texture's alpha scales the halo's. */
  mtex.mapto = 0x80;
  // The texture points at band, so the new key alpha takes effect at once: 1 * 0.25 = 0.25.
  band.data[0].a = 0.25f;
  float col[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  halo_textures_apply(&har, 1.0f, 1.0f, col);
  EXPECT_NEAR(col[3], 0.25f, 1e-6f);
}

} // namespace
