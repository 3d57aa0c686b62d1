/* The "Texture" type: kinds by type, the records a kind needs made once, nodes clearing the
 * kind, and the filter that mipmaps pick. */
#include "rna_data_fixture.h"

#include "QKE_texture.h"

#include "texture_types.h"

// Drives the texture's type, node, ramp and filter properties and checks the raw Tex fields they
// change. Pointers are typed when they are made, so tests that need a kind's own properties set
// tex->type first and take a new pointer afterwards; the fixture's ptr keeps the type it got in
// SetUp.
class RNATextureTest : public RNADataTest
{
protected:
  Tex *tex = nullptr;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    tex = QKE_texture_add("Texture");
    ASSERT_NE(tex, nullptr);
    ptr = id_pointer(&tex->id);
  }
};

TEST_F(RNATextureTest, PointersAreTypedByKind)
{
  const struct {
    int type;
    const char *kind;
  } cases[] = {{8, "ImageTexture"}, {1, "CloudsTexture"}, {15, "VoxelDataTexture"},
               {0, "Texture"},      {16, "Texture"},      {-3, "Texture"}};
  for (const auto &c : cases) {
    // Written straight into the field, so that values with no kind of their own (0, 16 and -3) can
    // be tried; they fall back to the base type.
    tex->type = short(c.type);
    PointerRNA typed = id_pointer(&tex->id);
    ASSERT_NE(typed.type, nullptr);
    EXPECT_STREQ(RNA_struct_identifier_get(typed.type), c.kind) << c.type;
  }
  tex->type = TEX_IMAGE;
  PointerRNA image = id_pointer(&tex->id);
  RNA_enum_set_identifier(&image, "type", "CLOUDS");
  PointerRNA clouds = id_pointer(&tex->id);
  EXPECT_STREQ(RNA_struct_identifier_get(clouds.type), "CloudsTexture");
}

TEST_F(RNATextureTest, KindRecordsAreMadeOnceAndKept)
{
  RNA_enum_set_identifier(&ptr, "type", "ENVIRONMENT_MAP");
  EnvMap *env = tex->env;
  ASSERT_NE(env, nullptr);
  RNA_enum_set_identifier(&ptr, "type", "ENVIRONMENT_MAP");
  // Leaving the kind must keep its record, so that coming back finds the same address, not a new
  // allocation.
  RNA_enum_set_identifier(&ptr, "type", "CLOUDS");
  RNA_enum_set_identifier(&ptr, "type", "ENVIRONMENT_MAP");
  EXPECT_EQ(tex->env, env);
  EXPECT_EQ(tex->type, TEX_ENVMAP);

  RNA_enum_set_identifier(&ptr, "type", "POINT_DENSITY");
  EXPECT_NE(tex->pd, nullptr);
  RNA_enum_set_identifier(&ptr, "type", "VOXEL_DATA");
  EXPECT_NE(tex->vd, nullptr);

  RNA_boolean_set(&ptr, "use_color_ramp", true);
  ColorBand *ramp = tex->coba;
  ASSERT_NE(ramp, nullptr);
  // Switching on a ramp that is already on must not replace it.
  RNA_boolean_set(&ptr, "use_color_ramp", true);
  EXPECT_EQ(tex->coba, ramp);
}

TEST_F(RNATextureTest, NodesClearTheKind)
{
  tex->type = TEX_MARBLE;
  PointerRNA marble = id_pointer(&tex->id);
  RNA_boolean_set(&marble, "use_nodes", true);
  EXPECT_EQ(tex->type, TEX_TYPE_NONE);
  EXPECT_EQ(tex->use_nodes, 1);
  // Switching nodes off does not bring the marble type back.
  RNA_boolean_set(&marble, "use_nodes", false);
  EXPECT_EQ(tex->type, TEX_TYPE_NONE);
  EXPECT_EQ(tex->use_nodes, 0);
}

TEST_F(RNATextureTest, MipmapPicksTheEWAFilter)
{
  tex->type = TEX_IMAGE;
  PointerRNA image = id_pointer(&tex->id);
  // Starts at a different filter, so the 1 read below must come from switching mipmaps on.
  tex->texfilter = 3;
  RNA_boolean_set(&image, "mipmap", true);
  EXPECT_EQ(RNA_enum_get(&image, "filter"), 1);
  RNA_enum_set_identifier(&image, "filter", "FELINE");
  RNA_boolean_set(&image, "mipmap", false);
  EXPECT_EQ(tex->imaflag & 0x4, 0);
  // Switching mipmaps off leaves the chosen filter as it was.
  EXPECT_EQ(tex->texfilter, 2);

  // Both names show one stored value.
  RNA_int_set(&image, "filter_probes", 40);
  EXPECT_EQ(RNA_int_get(&image, "filter_eccentricity"), 40);
}
