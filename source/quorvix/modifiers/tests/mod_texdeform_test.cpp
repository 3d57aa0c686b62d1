/* Cast, Displace and Wave on small meshes; textures come from a stand-in sampler. */
#include "mod_fixture.h"

#include "MOD_util.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "image_types.h"
#include "mod_intern.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cmath>
#include <memory>

namespace
{

// Calls the deform callbacks of Cast, Displace and Wave directly on short coordinate lists and
// checks where the points land. The coordinates are passed by value, so one start list can serve
// several runs. The texture fixture replaces the sampling hook in SetUp and puts the old one back
// in TearDown. The wave fixture builds on it and adds a scene whose current frame moves the wave.
std::vector<Co> run_deform(ModifierData *md, Object *ob, DerivedMesh *dm, std::vector<Co> cos)
{
  // The cast relies on Co being three packed floats, so that the vector's storage reads as rows of
  // float[3].
  QKE_modifier_typeinfo_get(md->type)
      ->deformVerts(md, ob, dm, reinterpret_cast<float(*)[3]>(cos.data()), int(cos.size()), 0, 0);
  return cos;
}

class CastTest : public ModifierTest
{};

TEST_F(CastTest, FullSphereOfSizeTwo)
{
  CastModifierData *cmd = create<CastModifierData>(MODIFIER_TYPE_CAST);
  EXPECT_EQ(cmd->flag, 46);
  cmd->fac = 1.0f;
  cmd->size = 2.0f;
  cmd->flag = 2 | 4 | 8;
  const std::vector<Co> out =
      run_deform(&cmd->modifier, &ob_, nullptr, {{1, 0, 0}, {0.1f, 0.2f, 5}, {-3, 4, 0}, {0, 0, 0}});
  // At full strength a point is scaled to length 2: (-3, 4, 0) has length 5 and becomes (-1.2,
  // 1.6, 0). The fourth point is the centre and is checked apart.
  for (size_t i = 0; i < 3; i++) {
    EXPECT_NEAR(std::sqrt(out[i][0] * out[i][0] + out[i][1] * out[i][1] + out[i][2] * out[i][2]),
                2.0f, 1e-5f)
        << i;
  }
  EXPECT_EQ(out[3], (Co{0, 0, 0})); /* no direction at the centre */
  QKE_modifier_destroy(&cmd->modifier);
}

TEST_F(CastTest, FarVerticesStayFinite)
{
  /* Sizes from the mean distance: 1e30 and 3e38 square past float, their sum too. */
  CastModifierData *cmd = create<CastModifierData>(MODIFIER_TYPE_CAST);
  cmd->fac = 1.0f;
  cmd->size = 0.0f;
  cmd->flag = 2 | 4 | 8;
  // 1e30 overflows once squared, as 1e60 is far past the float limit of about 3.4e38. With 3e38
  // even the plain sum of two distances overflows.
  for (const float far : {1e30f, 3e38f}) {
    const std::vector<Co> out =
        run_deform(&cmd->modifier, &ob_, nullptr, {{far, 0, 0}, {0, far, 0}, {-far, 0, 0}});
    for (size_t i = 0; i < out.size(); i++) {
      for (int k = 0; k < 3; k++) {
        EXPECT_TRUE(std::isfinite(out[i][size_t(k)])) << far << " v" << i << " axis " << k;
      }
    }
    // The three points are equally far out, so the mean distance is that same value and full
    // strength leaves them in place.
    EXPECT_FLOAT_EQ(out[0][0], far);
    EXPECT_FLOAT_EQ(out[1][1], far);
  }
  QKE_modifier_destroy(&cmd->modifier);
}

TEST_F(CastTest, CylinderNeverMovesZ)
{
  CastModifierData *cmd = create<CastModifierData>(MODIFIER_TYPE_CAST);
  cmd->fac = 1.0f;
  cmd->type = 1;
  cmd->flag = 2 | 4 | 8;
  cmd->size = 3.0f;
  const std::vector<Co> out = run_deform(&cmd->modifier, &ob_, nullptr, {{1, 0, 7}, {0, 2, -4}});
  // The distance is taken in x and y alone: (1, 0) is scaled by 3 / 1 and (0, 2) by 3 / 2, while z
  // passes through.
  EXPECT_EQ(out[0], (Co{3, 0, 7}));
  EXPECT_EQ(out[1], (Co{0, 3, -4}));
  QKE_modifier_destroy(&cmd->modifier);
}

TEST_F(CastTest, RadiusLimitsAndControlObjectCentre)
{
  CastModifierData *cmd = create<CastModifierData>(MODIFIER_TYPE_CAST);
  cmd->fac = 1.0f;
  cmd->flag = 2 | 4 | 8;
  cmd->size = 2.0f;
  cmd->radius = 1.0f;
  Object ctrl = {};
  QVI_m4_identity(ctrl.obmat);
  // Row 3 of the matrix holds the translation, which puts the control object at x = 10.
  ctrl.obmat[3][0] = 10.0f;
  cmd->object = &ctrl;
  const std::vector<Co> out = run_deform(&cmd->modifier, &ob_, nullptr, {{10.5f, 0, 0}, {0, 0, 0}});
  // 10.5 is 0.5 from the centre, inside the radius of 1, and moves out to distance 2, which is x =
  // 12.
  EXPECT_EQ(out[0], (Co{12, 0, 0}));
  EXPECT_EQ(out[1], (Co{0, 0, 0})); /* 10 away from the centre: beyond the radius */
  QKE_modifier_destroy(&cmd->modifier);
}

TEST_F(CastTest, CuboidPutsPointsOnTheBox)
{
  CastModifierData *cmd = create<CastModifierData>(MODIFIER_TYPE_CAST);
  cmd->fac = 1.0f;
  cmd->type = 2;
  cmd->flag = 2 | 4 | 8;
  cmd->size = 2.0f;
  const std::vector<Co> out =
      run_deform(&cmd->modifier, &ob_, nullptr, {{1, 0.5f, 0}, {-0.5f, -1, 0.25f}, {0, 0, 0}});
  // The largest coordinate is brought to 2 and the others follow by the same factor: (1, 0.5, 0)
  // is doubled, and so is (-0.5, -1, 0.25). The centre has no largest coordinate to scale by and
  // stays.
  EXPECT_EQ(out[0], (Co{2, 1, 0}));
  EXPECT_EQ(out[1], (Co{-1, -2, 0.5f}));
  EXPECT_EQ(out[2], (Co{0, 0, 0}));
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_CAST);
  cmd->fac = 0.0f;
  // With a strength of 0 the cast would change nothing, so the modifier reports itself as
  // disabled.
  EXPECT_TRUE(mti->isDisabled(&cmd->modifier, 0));
  QKE_modifier_destroy(&cmd->modifier);
}

/* A texture stand-in: intensity from the sample position, so tests see where it was sampled. */
class TextureDeformTest : public ModifierTest
{
protected:
  MOD_TextureHooks saved_ = {};
  Tex tex_ = {};
  // Static because the hook is a lambda without captures and cannot reach the fixture object. A
  // negative value means unset, while 0 counts as a constant. It outlives a test, so SetUp resets
  // it.
  static inline float constant_ = -1.0f;

  void SetUp() override
  {
    ModifierTest::SetUp();
    saved_ = MOD_texture_hooks;
    constant_ = -1.0f;
    MOD_texture_hooks.texture_sample_plain = [](Tex *, const float *co, MOD_TexResult *out) {
      /* A constant when set, else the x of the sample. */
      out->intensity = constant_ >= 0.0f ? constant_ : co[0];
      return 0;
    };
  }
  void TearDown() override
  {
    MOD_texture_hooks = saved_;
    ModifierTest::TearDown();
  }
};

TEST_F(TextureDeformTest, DisplaceAtMidLevelMovesNothing)
{
  DisplaceModifierData *dmd = create<DisplaceModifierData>(MODIFIER_TYPE_DISPLACE);
  dmd->texture = &tex_;
  constant_ = 0.5f;
  DerivedMesh *dm = make_cube();
  std::vector<Co> start;
  for (int i = 0; i < 8; i++) {
    MVert mv;
    dm->copyVert(dm, i, &mv);
    start.push_back({mv.co[0], mv.co[1], mv.co[2]});
  }
  for (int direction : {0, 1, 2, 3}) {
    dmd->direction = direction;
    // The comparison is exact: a sample equal to the mid level gives a displacement of 0, which
    // may not even round a coordinate.
    EXPECT_EQ(run_deform(&dmd->modifier, &ob_, dm, start), start) << direction;
  }
  /* Away from the mid level the normal direction pushes outward. */
  constant_ = 1.0f;
  dmd->direction = 3;
  const std::vector<Co> out = run_deform(&dmd->modifier, &ob_, dm, start);
  // The cube's corners lie at 1 or -1 on each axis, so a larger absolute x means outward whichever
  // corner vertex 0 is.
  EXPECT_GT(std::fabs(out[0][0]), 1.0f);
  release(dm);
  QKE_modifier_destroy(&dmd->modifier);
}

TEST_F(TextureDeformTest, UVMappingFallsBackAndTakesTheLowerFace)
{
  DisplaceModifierData *dmd = create<DisplaceModifierData>(MODIFIER_TYPE_DISPLACE);
  dmd->texture = &tex_;
  dmd->direction = 2;
  // With a mid level of 0, direction 2 and start heights of 0, the resulting z is the sampled
  // intensity itself.
  dmd->midlevel = 0.0f;
  dmd->texmapping = MOD_TEXMAP_UV;
  /* Two triangles sharing vertices 1 and 2; vertex 4 in no face. */
  DerivedMesh *dm =
      make_dm({{3, 0, 0}, {5, 0, 0}, {5, 1, 0}, {6, 1, 0}, {9, 9, 0}}, {{0, 1, 2, 0}, {1, 3, 2, 0}});
  const std::vector<Co> start = {{3, 0, 0}, {5, 0, 0}, {5, 1, 0}, {6, 1, 0}, {9, 9, 0}};
  /* No UV layer: sampled at the local coordinates (the stand-in gives x). */
  std::vector<Co> out = run_deform(&dmd->modifier, &ob_, dm, start);
  EXPECT_FLOAT_EQ(out[1][2], 5.0f);

  // The layer starts zeroed, so corners not set below have UV 0, which maps to -1.
  MTFace *tf = static_cast<MTFace *>(DM_face_layer_add(dm, CDMTFace, CD_ZEROED, nullptr));
  ASSERT_NE(tf, nullptr);
  tf[0].uv[1][0] = 0.75f; /* vertex 1 in face 0 */
  tf[1].uv[0][0] = 0.25f; /* vertex 1 in face 1 */
  tf[1].uv[1][0] = 1.0f;  /* vertex 3 */
  out = run_deform(&dmd->modifier, &ob_, dm, start);
  // Had face 1 won, vertex 1 would read 2 * 0.25 - 1 = -0.5, so the value tells which of the two
  // faces set it.
  EXPECT_FLOAT_EQ(out[1][2], 0.5f);  /* 2 * 0.75 - 1 from the lower face */
  EXPECT_FLOAT_EQ(out[3][2], 1.0f);
  EXPECT_FLOAT_EQ(out[4][2], -1.0f); /* in no face */
  release(dm);
  QKE_modifier_destroy(&dmd->modifier);
}

TEST_F(TextureDeformTest, DisplaceTimeDependsOnTheImageSource)
{
  DisplaceModifierData *dmd = create<DisplaceModifierData>(MODIFIER_TYPE_DISPLACE);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_DISPLACE);
  // No texture is set yet, so nothing can vary with time.
  EXPECT_EQ(mti->dependsOnTime(&dmd->modifier), 0);
  Image ima = {};
  tex_.ima = &ima;
  dmd->texture = &tex_;
  for (auto [source, expected] : {std::pair{IMA_SRC_FILE, 0}, std::pair{IMA_SRC_SEQUENCE, 1},
                                  std::pair{IMA_SRC_MOVIE, 1}}) {
    ima.source = short(source);
    EXPECT_EQ(mti->dependsOnTime(&dmd->modifier), expected) << source;
  }
  QKE_modifier_destroy(&dmd->modifier);
}

class WaveTest : public TextureDeformTest
{
protected:
  std::unique_ptr<Scene> scene_ = std::make_unique<Scene>();
  WaveModifierData *wmd_ = nullptr;

  void SetUp() override
  {
    TextureDeformTest::SetUp();
    // A value-initialised scene has a framelen of 0; with 1 the frame numbers below count as they
    // stand.
    scene_->r.framelen = 1.0f;
    wmd_ = create<WaveModifierData>(MODIFIER_TYPE_WAVE);
    wmd_->modifier.scene = scene_.get();
  }
  void TearDown() override
  {
    QKE_modifier_destroy(&wmd_->modifier);
    TextureDeformTest::TearDown();
  }
  // The points passed in start at z = 0, so the z that comes back is the lift. The modifier is
  // kept between calls, and what one evaluation writes into it is still there for the next.
  float lift_at(int frame, Co co)
  {
    scene_->r.cfra = frame;
    return run_deform(&wmd_->modifier, &ob_, nullptr, {co})[0][2];
  }
};

TEST_F(WaveTest, LifetimeHoldsThenFades)
{
  EXPECT_EQ(wmd_->flag, 0xee);
  wmd_->lifetime = 20.0f;
  wmd_->damp = 10.0f;
  wmd_->speed = 0.0f; /* the crest stays on the start point */
  struct Case {
    int frame;
    float factor;
  };
  // After the lifetime the factor is 1 - sqrt((frame - 20) / 10). Frame 25 gives 1 - sqrt(0.5),
  // about 0.29, and frame 30 gives 0, where the wave stays.
  for (const Case &c : {Case{0, 1.0f}, Case{20, 1.0f}, Case{25, 1.0f - std::sqrt(0.5f)},
                        Case{30, 0.0f}, Case{31, 0.0f}}) {
    // The bell curve is lowered by its value at 1.5, so that it ends at 0. At the crest this
    // leaves 1 - exp(-5.0625), about 0.994 of the height.
    const float full = wmd_->height * (1.0f - 1.0f / std::exp(1.5f * 1.5f * 1.5f * 1.5f));
    EXPECT_NEAR(lift_at(c.frame, {0, 0, 0}), full * c.factor, 1e-5f) << c.frame;
  }
}

TEST_F(WaveTest, StoredZeroDampBecomesTenAndZeroWidthGivesNoWave)
{
  wmd_->damp = 0.0f;
  // Called for its side effect: the evaluation writes the replacement damp into the modifier.
  lift_at(0, {0, 0, 0});
  EXPECT_EQ(wmd_->damp, 10.0f);
  for (float width : {0.0f, -1.0f}) {
    wmd_->width = width;
    EXPECT_EQ(lift_at(3, {0.5f, 0, 0}), 0.0f) << width;
  }
}

TEST_F(WaveTest, CrestTravelsAndObjectCentreRewritesTheStart)
{
  wmd_->flag &= ~8; /* not cyclic */
  /* At frame 4 the crest is at distance 1; a point at 1 gets the peak. */
  const float peak = wmd_->height * (1.0f - 1.0f / std::exp(1.5f * 1.5f * 1.5f * 1.5f));
  wmd_->speed = 0.25f;
  // The crest has travelled 4 * 0.25 = 1 from the start point, which is where this vertex lies.
  EXPECT_NEAR(lift_at(4, {1, 0, 0}), peak, 1e-5f);
  EXPECT_EQ(lift_at(4, {3, 0, 0}), 0.0f);
  Object centre = {};
  QVI_m4_identity(centre.obmat);
  centre.obmat[3][0] = 2.0f;
  wmd_->objectcenter = &centre;
  // The centre moves the start to x = 2, so the crest at distance 1 now reaches x = 3, which was
  // flat just before.
  EXPECT_NEAR(lift_at(4, {3, 0, 0}), peak, 1e-5f);
  EXPECT_EQ(wmd_->startx, 2.0f);
}

TEST_F(WaveTest, UVBufferStartsAtTheCorner)
{
  EXPECT_EQ(wmd_->texmapping, MOD_TEXMAP_LOCAL);
  /* The UV buffer of a texture wave starts at the corner for vertices no face uses. */
  wmd_->texture = &tex_;
  wmd_->texmapping = MOD_TEXMAP_UV;
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}}, {{0, 1, 2, 0}});
  DM_face_layer_add(dm, CDMTFace, CD_ZEROED, nullptr);
  // Filled with 7 so that an entry left unwritten would show in the checks.
  float texco[4][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
  const float cos[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}};
  mod_texture_coords(MOD_TEXMAP_UV, nullptr, "", &ob_, dm, cos, texco, 4);
  // UV 0 maps to 2 * 0 - 1 = -1 in both directions; the third component is 0.
  EXPECT_EQ(texco[3][0], -1.0f);
  EXPECT_EQ(texco[3][1], -1.0f);
  EXPECT_EQ(texco[3][2], 0.0f);
  release(dm);
}

} // namespace
