/*
 * Checks how materials compare as bucket keys and how they answer questions about alpha, lighting
 * and object colour. KeyMaterial opens up the key fields, and most tests build one or two of them,
 * change a field and ask again. Many answers depend on whether the converter bit is set: a plain
 * material goes by its drawing mode, a converter material by its flags. The lighting answer also
 * depends on the rasterizer's current drawing mode, which a stub supplies.
 */
#include "RAS_IPolyMaterial.h"
#include "stub_rasterizer.h"

#include <gtest/gtest.h>

/* A material whose protected key fields a test can set. */
struct KeyMaterial : RAS_IPolyMaterial {
  KeyMaterial(const char *tex = "tex", const char *mat = "mat", int mode = 0, bool alpha = false,
              bool zsort = false)
  {
    // Tile and the other numeric arguments are fixed at 0, so two default materials differ only in
    // their id.
    Initialize(tex, mat, 0, 0, 0, 0, mode, 0, alpha, zsort);
  }
  void SetConverter(int multimode, unsigned int flags)
  {
    // Replaces the whole flag word, so flags from an earlier call are lost, and the converter bit
    // is set even when flags is 0.
    m_flag = flags | IS_CONVERTER_MATERIAL;
    m_multimode = multimode;
  }
  void SetTile(int tile) { m_tile = tile; }
};

TEST(PolyMaterial, Defaults)
{
  RAS_IPolyMaterial m;
  EXPECT_STREQ(m.GetTextureName().Text(), "__Dummy_Texture_Name__");
  EXPECT_STREQ(m.GetMaterialName().Text(), "__Dummy_Material_Name__");
  EXPECT_EQ(m.CachingKey(), nullptr);
  StubRasterizer rasty;
  const void *key = nullptr;
  EXPECT_FALSE(m.Activate(&rasty, key));
  unsigned char rgba[4] = {};
  m.GetRGBAColour(rgba);
  // A byte holds at most 255, so the sum reaches 1020 only when all four channels are 255.
  EXPECT_EQ(rgba[0] + rgba[1] + rgba[2] + rgba[3], 4 * 255);
}

TEST(PolyMaterial, EqualityIsTheBucketKey)
{
  struct Row {
    const char *name;
    void (*change)(KeyMaterial &);
    bool equal;
  };
  // Most rows run Initialize again with the constructor's defaults except for one argument, so
  // only that argument can decide the result.
  const Row rows[] = {
      {"only the material id differs", [](KeyMaterial &) {}, true},
      {"tile", [](KeyMaterial &m) { m.SetTile(1); }, false},
      {"material name",
       [](KeyMaterial &m) { m.Initialize("tex", "other", 0, 0, 0, 0, 0, 0, false, false); }, false},
      {"texture name",
       [](KeyMaterial &m) { m.Initialize("other", "mat", 0, 0, 0, 0, 0, 0, false, false); }, false},
      {"material index is not part of the key",
       [](KeyMaterial &m) { m.Initialize("tex", "mat", 5, 0, 0, 0, 0, 0, false, false); }, true},
      {"alpha", [](KeyMaterial &m) { m.Initialize("tex", "mat", 0, 0, 0, 0, 0, 0, true, false); },
       false},
      {"drawing mode",
       [](KeyMaterial &m) { m.Initialize("tex", "mat", 0, 0, 0, 0, 16, 0, false, false); }, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    KeyMaterial a, b;
    row.change(b);
    // Guards the first row: the pair is equal despite different ids, not because the ids happen to
    // match.
    EXPECT_NE(a.GetMaterialId(), b.GetMaterialId());
    EXPECT_EQ(a.Equals(b), row.equal);
  }
}

/* The converter rule compares mode sums and flags and ignores the face's tiling; which rule
 * applies is the left-hand material's. */
TEST(PolyMaterial, ConverterMaterialsCompareModes)
{
  KeyMaterial a, b;
  a.SetConverter(3, 0);
  b.SetConverter(3, 0);
  b.SetTile(1);
  EXPECT_TRUE(a.Equals(b));
  b.SetConverter(4, 0);
  EXPECT_FALSE(a.Equals(b));
  KeyMaterial plain;
  KeyMaterial converter;
  converter.SetConverter(0, 0);
  /* The plain rule does not look at the kind bits; the converter rule does. */
  EXPECT_TRUE(plain.Equals(converter));
  // Equals is not symmetric: swapping the two operands changes the answer, so callers must mind
  // which material is on the left.
  EXPECT_FALSE(converter.Equals(plain));
}

TEST(PolyMaterial, AlphaPassAndSorting)
{
  // Depth sorting alone already counts as alpha, but alpha alone does not imply sorting.
  EXPECT_TRUE(KeyMaterial("t", "m", 0, false, true).IsAlpha());
  EXPECT_TRUE(KeyMaterial("t", "m", 0, true, false).IsAlpha());
  EXPECT_FALSE(KeyMaterial("t", "m", 0, true, false).IsZSort());
  EXPECT_FALSE(KeyMaterial().IsAlpha());
}

TEST(PolyMaterial, LightingByDrawingMode)
{
  struct Row {
    const char *name;
    int drawingmode;
    bool lit;
  };
  const Row rows[] = {
      {"bounding box", RAS_IRasterizer::DRAW_BOUNDINGBOX, false},
      {"wireframe", RAS_IRasterizer::DRAW_WIREFRAME, false},
      {"solid", RAS_IRasterizer::DRAW_SOLID, true},
      {"textured", RAS_IRasterizer::DRAW_TEXTURED, true},
      {"shadow pass", RAS_IRasterizer::DRAW_SHADOW, false},
  };
  KeyMaterial lit("t", "m", RAS_IPolyMaterial::LIGHT);
  KeyMaterial unlit("t", "m", 0);
  KeyMaterial converter("t", "m", 0);
  // The drawing mode is 0, as for the unlit material, so only the flag can make this one lit.
  converter.SetConverter(0, RAS_IPolyMaterial::USE_LIGHT);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    StubRasterizer rasty;
    rasty.SetDrawingMode(row.drawingmode);
    EXPECT_EQ(lit.UsesLighting(&rasty), row.lit);
    EXPECT_FALSE(unlit.UsesLighting(&rasty));
    // A converter material ignores the rasterizer's mode and stays lit even in the wireframe and
    // shadow rows, where the plain lit one goes dark.
    EXPECT_TRUE(converter.UsesLighting(&rasty));
  }
}

TEST(PolyMaterial, GLSLMaterialsNeverTakeTheObjectColour)
{
  KeyMaterial m;
  EXPECT_TRUE(m.UsesObjectColour());
  m.SetConverter(0, RAS_IPolyMaterial::SHADER_GLSL);
  EXPECT_FALSE(m.UsesObjectColour());
}
