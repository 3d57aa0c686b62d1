/*
 * Checks how particle texture slots change a particle's factors and at which coordinates they are
 * sampled, for parent particles and for children. A fake sampler returns one constant intensity
 * and stores the coordinates it was given, and a fake blend does a plain linear mix, so the
 * expected numbers can be worked out by hand. The tests share the file-level intensity and
 * coordinates, and each one installs the fakes for its own duration through a local guard object.
 * Small meshes of one triangle supply the UV layer where coordinates are tested.
 */
#include <gtest/gtest.h>

#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_DerivedMesh.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_texture.h"
#include "QKE_texture_hooks.h"

#include "material_types.h"
#include "meshdata_types.h"
#include "particle_types.h"
#include "texture_types.h"

namespace {

float g_value = 0.25f;
float g_co[3];

/* A texture of constant intensity that records where it was sampled, and the plain mix blend. */
struct TextureFakes {
  // Copied before the constructor body replaces two of the hooks, so the destructor can put the
  // whole table back even when an ASSERT leaves the test early.
  QKE_TextureHooks saved = QKE_texture_hooks;
  TextureFakes()
  {
    // The lambda captures nothing; the intensity comes in through g_value and the coordinates go
    // out through g_co. The other output pointers are left untouched.
    QKE_texture_hooks.texture_slot_sample = [](MTex *, const float co[3], float *in, float *,
                                               float *, float *, float *) {
      g_co[0] = co[0];
      g_co[1] = co[1];
      g_co[2] = co[2];
      *in = g_value;
      return 0;
    };
    QKE_texture_hooks.texture_mix_value = [](float tex, float base, float fact, float facg,
                                             int) {
      // The weight is intensity times slot factor: def_var 0 mixed into 1 with intensity 0.25 and
      // factor 1 gives 0.25 * 0 + 0.75 * 1 = 0.75. The blend type is ignored.
      const float f = fact * facg;
      return f * tex + (1.0f - f) * base;
    };
  }
  ~TextureFakes() { QKE_texture_hooks = saved; }
};

// The factors that are scaled start at 1, while time starts at 0.5 so that an untouched time can
// be told from a mixed one.
ParticleTextureFactors start_factors()
{
  ParticleTextureFactors f = {};
  f.ivel = f.life = f.exist = f.size = 1.0f;
  f.time = 0.5f;
  return f;
}

// In the reversing case time ends at 1 - 0.25 = 0.75, with no trace of its start at 0.5, while
// life, existence and size reach 0.75 by the ordinary mix. In the switched-off case the initial
// speed of 1.5 comes back as 1, so the clamp applies even when no slot was mixed.
TEST(ParticleTexture, SlotsFoldIntoTheMaskedFactors)
{
  TextureFakes fakes;
  const struct {
    const char *name;
    int mask;
    float timefac;
    int septex;
    float ivel_start;
    ParticleTextureFactors expect;
  } cases[] = {
      /* ivel: mix of def_var 0 by 0.25 * 1 into 1. */
      {"initial speed alone leaves birth, life, existence, size", PARTICLE_TEXMAP_IVEL, 1.0f, 0,
       1.0f, {0.75f, 0.5f, 1.0f, 1.0f, 1.0f, {}, 0, 0, 0, 0, 0, 0, 0}},
      {"first time slot with a negative factor reverses", PARTICLE_TEXMAP_INIT, -1.0f, 0, 1.0f,
       {1.0f, 0.75f, 0.75f, 0.75f, 0.75f, {}, 0, 0, 0, 0, 0, 0, 0}},
      {"switched-off slot only clamps", PARTICLE_TEXMAP_IVEL, 1.0f, 1, 1.5f,
       {1.0f, 0.5f, 1.0f, 1.0f, 1.0f, {}, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    MTex mtex = {};
    // The slot maps to all ten low bits, which leaves it to the mask of the case to decide which
    // factors change.
    mtex.pmapto = 0x3FF;
    mtex.timefac = c.timefac;
    mtex.lifefac = mtex.padensfac = mtex.sizefac = mtex.ivelfac = mtex.lengthfac = 1.0f;
    Material ma = {};
    ma.mtex[0] = &mtex;
    // septex is a bit per slot: the value 1 in the last case switches off slot 0, the one slot
    // filled here.
    ma.septex = c.septex;
    ParticleData pa = {};
    pa.num_dmcache = -1;
    ParticleTextureFactors f = start_factors();
    f.ivel = c.ivel_start;
    // No mesh is needed, because texco is left at 0 and the slot does not ask for UV coordinates.
    QKE_particle_texture_get_on_dm(nullptr, PART_FROM_FACE, &ma, &pa, &f, c.mask);
    EXPECT_FLOAT_EQ(f.ivel, c.expect.ivel) << c.name;
    EXPECT_FLOAT_EQ(f.time, c.expect.time) << c.name;
    EXPECT_FLOAT_EQ(f.life, c.expect.life) << c.name;
    EXPECT_FLOAT_EQ(f.exist, c.expect.exist) << c.name;
    EXPECT_FLOAT_EQ(f.size, c.expect.size) << c.name;
  }
}

// UVs in 0..1 are sampled in -1..1: the corner at (1, 1) gives 2 * 1 - 1 = 1 on both axes, with z
// at 0. Face 5 does not exist in a mesh of one face, and then the sample is taken at the origin,
// not at the -1 that a UV of 0 would give.
TEST(ParticleTexture, UvCoordinatesOfTheParticlesFace)
{
  TextureFakes fakes;
  DerivedMesh *dm = CDDM_new(3, 0, 1);
  MFace *mf = CDDM_face_array(dm);
  mf[0] = MFace{0, 1, 2, 0, 0, 0, 0};
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 1));
  ASSERT_NE(tf, nullptr);
  tf[0].uv[0][0] = 1.0f;
  tf[0].uv[0][1] = 1.0f;
  const struct {
    int num;
    float expect[3];
  } cases[] = {{0, {1.0f, 1.0f, 0.0f}}, {5, {0.0f, 0.0f, 0.0f}}};
  for (const auto &c : cases) {
    MTex mtex = {};
    mtex.texco = TEXCO_UV;
    mtex.pmapto = PAMAP_SIZE;
    Material ma = {};
    ma.mtex[0] = &mtex;
    ParticleData pa = {};
    pa.num = c.num;
    // With -1 here the face index comes from num, which is what the two cases vary.
    pa.num_dmcache = -1;
    // All the weight lies on corner 0, so the result is that corner's UV without any blending.
    pa.fuv[0] = 1.0f;
    ParticleTextureFactors f = start_factors();
    // A value that no case expects, so coordinates left from the previous pass cannot satisfy the
    // checks.
    g_co[0] = g_co[1] = g_co[2] = -9.0f;
    QKE_particle_texture_get_on_dm(dm, PART_FROM_FACE, &ma, &pa, &f, PAMAP_SIZE);
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(g_co[k], c.expect[k]) << c.num;
    }
  }
  dm->release(dm);
}

// With def_var 1 and intensity 0.25, roughness is 0.25 * 1 + 0.75 * 0.5 = 0.625. The 0.1 in rough2
// and roughe would give 0.325 if they were mixed from their own values. Existence starts at 1 and
// stays there, since mixing 1 into 1 changes nothing.
TEST(ParticleTexture, ChildFactorsAndWhereChildrenSample)
{
  TextureFakes fakes;
  DerivedMesh *dm = CDDM_new(3, 0, 1);
  CDDM_face_array(dm)[0] = MFace{0, 1, 2, 0, 0, 0, 0};
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 1));
  tf[0].uv[1][0] = 1.0f; /* corner 1 at u = 1 */
  MTex mtex = {};
  mtex.def_var = 1.0f;
  mtex.roughfac = mtex.timefac = mtex.padensfac = mtex.kinkfac = 1.0f;
  mtex.pmapto = PAMAP_ROUGH | PAMAP_TIME | PAMAP_DENS | PAMAP_KINK;
  Material ma = {};
  ma.mtex[0] = &mtex;
  const float orco[3] = {0.1f, 0.2f, 0.3f};
  // All the weight is on corner 1, whose UV is (1, 0), so the UV case samples at (1, -1, 0).
  // Without weights the sample falls back to orco.
  const float fw[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const struct Case {
    const char *name;
    int texco, mask;
    const float *fw;
    float co[3];
    float time, rough, exist, kink;
  } cases[] = {
      /* Time is not in the child mask: it stays; roughness mixes from rough1 into all three. */
      {"orco, child mask", 0, 0x394, fw, {0.1f, 0.2f, 0.3f}, 0.7f, 0.625f, 1.0f, 1.0f},
      /* With time asked for, the first slot starts it from 0. */
      {"time from zero", 0, 0x395, fw, {0.1f, 0.2f, 0.3f}, 0.25f, 0.625f, 1.0f, 1.0f},
      {"uv of the face", TEXCO_UV, 0x394, fw, {1.0f, -1.0f, 0.0f}, 0.7f, 0.625f, 1.0f, 1.0f},
      {"uv without weights", TEXCO_UV, 0x394, nullptr, {0.1f, 0.2f, 0.3f}, 0.7f, 0.625f, 1.0f,
       1.0f},
  };
  for (const Case &c : cases) {
    mtex.texco = short(c.texco);
    ParticleTextureFactors f = start_factors();
    f.time = 0.7f;
    f.rough1 = 0.5f;
    f.rough2 = f.roughe = 0.1f;
    f.kink = 2.0f;
    g_co[0] = g_co[1] = g_co[2] = -9.0f;
    QKE_particle_child_texture_get(dm, &ma, 0, c.fw, orco, &f, c.mask);
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(g_co[k], c.co[k]) << c.name;
    }
    EXPECT_FLOAT_EQ(f.time, c.time) << c.name;
    EXPECT_FLOAT_EQ(f.rough1, c.rough) << c.name;
    EXPECT_FLOAT_EQ(f.rough2, c.rough) << c.name;
    EXPECT_FLOAT_EQ(f.roughe, c.rough) << c.name;
    EXPECT_FLOAT_EQ(f.exist, c.exist) << c.name;
    /* 0.25 + 0.75 * 2 mixed, then clamped by the kink bit of the mask. */
    EXPECT_FLOAT_EQ(f.kink, c.kink) << c.name;
  }
  dm->release(dm);
}

}  // namespace
