/* The helpers: meshes to work on, texture intensities, UV layer choice, multi-input armatures. */
#include "mod_fixture.h"

#include "MOD_util.h"
#include "QVI_listbase.h"

#include <cstring>
#include <string>

// Saves the global texture hooks before each test and puts them back afterwards, so a fake sampler
// installed by one test cannot reach the next.
class ModifierUtilTest : public ModifierTest
{
protected:
  MOD_TextureHooks saved_ = {};

  void SetUp() override
  {
    ModifierTest::SetUp();
    saved_ = MOD_texture_hooks;
  }

  void TearDown() override
  {
    MOD_texture_hooks = saved_;
    ModifierTest::TearDown();
  }
};

TEST_F(ModifierUtilTest, DerivedMeshToWorkOn)
{
  DerivedMesh *given = make_cube();
  // A mesh that is passed in comes back as the same pointer, not a copy, so the single release
  // below is enough.
  EXPECT_EQ(QKE_modifier_derived_for(nullptr, &ob_, nullptr, given, nullptr, 1), given);
  EXPECT_EQ(QKE_modifier_cddm_for(nullptr, &ob_, nullptr, given, nullptr), given);
  release(given);

  Object lattice = {};
  QKE_object_reset_work_record(&lattice);
  lattice.type = OB_LATTICE;
  EXPECT_EQ(QKE_modifier_derived_for(nullptr, &lattice, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(QKE_modifier_cddm_for(nullptr, &lattice, nullptr, nullptr, nullptr), nullptr);
  /* A mesh object without mesh data has nothing to give either. */
  EXPECT_EQ(QKE_modifier_derived_for(nullptr, &ob_, nullptr, nullptr, nullptr, 0), nullptr);
}

// The fake sampler is a lambda stored in a plain function pointer, which rules out captures, so
// the test feeds it through these statics.
static MOD_TexResult fake_result;
static int fake_flags;

TEST_F(ModifierUtilTest, TextureIntensityAndColour)
{
  MOD_texture_hooks.texture_sample_plain = [](Tex *, const float *, MOD_TexResult *out) {
    *out = fake_result;
    return fake_flags;
  };
  const float co[3] = {0, 0, 0};
  MOD_TexResult result;

  fake_result = {0.5f, 0, 0, 0, 1};
  fake_flags = 0;
  // Without the colour flag the intensity is spread over the channels: 0.5 gives red, green and
  // blue of 0.5.
  EXPECT_EQ(QKE_modifier_texture_value(nullptr, co, &result), 0);
  EXPECT_FLOAT_EQ(result.red, 0.5f);
  EXPECT_FLOAT_EQ(result.green, 0.5f);
  EXPECT_FLOAT_EQ(result.blue, 0.5f);

  fake_result = {0.9f, 1, 0, 0, 1};
  fake_flags = MOD_TEX_RESULT_COLOUR;
  EXPECT_EQ(QKE_modifier_texture_value(nullptr, co, &result), MOD_TEX_RESULT_COLOUR);
  // With the colour flag the intensity is worked out from the colour and the sampled 0.9 is
  // dropped: pure red gives 0.35.
  EXPECT_FLOAT_EQ(result.intensity, 0.35f);

  /* Without the renderer every texture reads as nothing. */
  MOD_texture_hooks.texture_sample_plain = nullptr;
  EXPECT_EQ(QKE_modifier_texture_value(nullptr, co, &result), 0);
  EXPECT_FLOAT_EQ(result.intensity, 0.0f);
  EXPECT_FLOAT_EQ(result.red, 0.0f);
}

TEST_F(ModifierUtilTest, UVLayerName)
{
  DerivedMesh *dm = make_cube();
  ASSERT_NE(CustomData_insert_layer(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 6, "First"),
            nullptr);
  ASSERT_NE(CustomData_insert_layer(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 6, "Second"),
            nullptr);
  // The offset counts from 0 among the layers of this type, so "Second" is active. A fallback to
  // the first layer instead of the active one would therefore show up below.
  CustomData_set_active_offset(&dm->faceData, CDMTFace, 1);
  const struct {
    const char *wanted, *expected;
  } cases[] = {{"", "Second"}, {"First", "First"}, {"Missing", "Second"}, {nullptr, "Second"}};
  for (const auto &c : cases) {
    char name[32];
    QKE_modifier_uv_layer_name(&dm->faceData, c.wanted, name);
    EXPECT_STREQ(name, c.expected) << (c.wanted ? c.wanted : "null");
  }
  release(dm);
}

TEST_F(ModifierUtilTest, MultiArmaturesAfterMeshDeform)
{
  // A run starts after the Mesh Deform at index 0 and covers the armatures at 1 and 2. Smooth at 3
  // ends it, so the armature at 4 gets nothing.
  const int types[] = {MODIFIER_TYPE_MESHDEFORM, MODIFIER_TYPE_ARMATURE, MODIFIER_TYPE_ARMATURE,
                       MODIFIER_TYPE_SMOOTH, MODIFIER_TYPE_ARMATURE};
  std::vector<ModifierData *> stack;
  for (int type : types) {
    ModifierData *md = QKE_modifier_create(type);
    if (type == MODIFIER_TYPE_ARMATURE) {
      // All three armatures are multi, so the last one is left out because of its place in the
      // stack, not its settings.
      reinterpret_cast<ArmatureModifierData *>(md)->multi = 1;
    }
    QVI_list_push_back(&ob_.modifiers, md);
    stack.push_back(md);
  }
  const float positions[2][3] = {{1, 2, 3}, {4, 5, 6}};
  QKE_modifier_armature_multi_store(stack[0], positions, 2);
  for (int i : {1, 2}) {
    const float *stored = reinterpret_cast<ArmatureModifierData *>(stack[size_t(i)])->prevCos;
    ASSERT_NE(stored, nullptr) << i;
    EXPECT_EQ(0, std::memcmp(stored, positions, sizeof(positions)));
  }
  EXPECT_EQ(reinterpret_cast<ArmatureModifierData *>(stack[4])->prevCos, nullptr);

  /* One that already holds positions ends the run. */
  float *held = reinterpret_cast<ArmatureModifierData *>(stack[1])->prevCos;
  // Only the second armature is emptied. The next store meets the first one still holding its
  // positions and stops there, so the second stays null.
  QKE_modifier_free_temporary_data(stack[2]);
  QKE_modifier_armature_multi_store(stack[0], positions, 2);
  EXPECT_EQ(reinterpret_cast<ArmatureModifierData *>(stack[1])->prevCos, held);
  EXPECT_EQ(reinterpret_cast<ArmatureModifierData *>(stack[2])->prevCos, nullptr);
  for (ModifierData *md : stack) {
    // The list belongs to the fixture's object, so each modifier leaves it before being destroyed;
    // otherwise the list would point at freed memory.
    QVI_list_unlink(&ob_.modifiers, md);
    QKE_modifier_destroy(md);
  }
}
