/* Texture units made from document images on the tests' X server: power-of-two uploads,
 * glmark2-data's effect-2d.png (fetched into the build tree's package cache), the shared
 * registry, environment maps, images that cannot be read and the coordinates generated for
 * reflection mapping. */
#include <GL/glew.h>

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QV_MaterialDesc.h"
#include "QV_MaterialTexture.h"
#include "gpu_test_context.h"
#include "image_types.h"
#include "qv_test_debian_package.h"
#include "texture_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// The tests make their images against QKE_globals.main and free none of them; TearDown destroys
// the main after each test, and the next SetUp initialises the globals afresh.
struct MaterialTextureInGL : GPUContextTest {
  void SetUp() override
  {
    GPUContextTest::SetUp();
    // A skip in the base SetUp only ends that function, so it has to be checked again here before
    // the globals are touched.
    if (IsSkipped()) {
      return;
    }
    QKE_globals_init();
    QKE_image_idtype_init();
  }
  void TearDown() override
  {
    // TearDown also runs after a skipped SetUp, when no main was made. Clearing the pointer keeps
    // a later TearDown from destroying the same main twice.
    if (QKE_globals.main != nullptr) {
      QKE_main_destroy(QKE_globals.main);
      QKE_globals.main = nullptr;
    }
  }
  /* A FILE image holding a width x height buffer of one colour. */
  static Image *image_of(int width, int height)
  {
    ImBuf *ibuf = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
    // If the buffer could not be created the loop does not run and the null goes on to
    // QKE_image_add_from_buffer. The colour plays no part in the tests, which look at sizes, names
    // and generation state.
    for (int i = 0; ibuf != nullptr && i < width * height; i++) {
      ibuf->byte_pixels[i] = 0xFF0000FFu;
    }
    return QKE_image_add_from_buffer(ibuf);
  }
  // Reads level 0 of whatever is bound to GL_TEXTURE_2D on the active unit, so the caller has to
  // bind the texture first.
  static int level0(GLenum what)
  {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    return value;
  }
};

TEST_F(MaterialTextureInGL, ImagesUploadAtTheLargestPowersOfTwoBelowTheirSize)
{
  struct Row {
    const char *name;
    int width, height, uploaded_width, uploaded_height;
    bool mipmaps;
  };
  // Each side is rounded down on its own: 300 lies between 256 and 512 and becomes 256, 200 lies
  // between 128 and 256 and becomes 128. A side that is a power of two already, such as 64 or 32,
  // is kept and not halved.
  const Row rows[] = {
      {"300 x 200", 300, 200, 256, 128, false},
      {"300 x 200 with mipmaps", 300, 200, 256, 128, true},
      {"already 64 x 32", 64, 32, 64, 32, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Image *image = image_of(row.width, row.height);
    ASSERT_NE(image, nullptr);
    QV_MaterialTexture unit;
    ASSERT_TRUE(unit.LoadImage(0, image, row.mipmaps));
    glBindTexture(GL_TEXTURE_2D, unit.GetTextureName());
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), row.uploaded_width);
    EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), row.uploaded_height);
    unit.ReleaseTexture();
    EXPECT_FALSE(unit.HasTexture());
  }
}

TEST_F(MaterialTextureInGL, Glmark2EffectImageUploadsAt512By512)
{
  std::string why;
  const std::string root =
      qv_test::debian_package_root(QV_RASTERIZER_TEST_CACHE, "glmark2-data", &why);
  // An empty root means the package could not be had; the reason in why becomes the skip message,
  // so a machine without the package does not fail the test.
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  Image *image =
      QKE_image_load_or_reuse((root + "/usr/share/glmark2/textures/effect-2d.png").c_str());
  ASSERT_NE(image, nullptr);
  QV_MaterialTexture unit;
  ASSERT_TRUE(unit.LoadImage(0, image, true));
  glBindTexture(GL_TEXTURE_2D, unit.GetTextureName());
  // By the rounding shown in the test above, any side from 512 to 1023 would come out as 512, so
  // this checks the upload and not the exact size of the file.
  EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 512);
  EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), 512);
  unit.ReleaseTexture();
}

TEST_F(MaterialTextureInGL, TwoMaterialsOfOneImageShareOneTexture)
{
  Image *image = image_of(16, 16);
  QV_MaterialTexture first, second;
  ASSERT_TRUE(first.LoadImage(0, image, false));
  ASSERT_TRUE(second.LoadImage(1, image, false));
  EXPECT_EQ(first.GetTextureName(), second.GetTextureName());
  // The registry is static and shared by the whole process, so a count of 1 also relies on earlier
  // tests having released their textures.
  EXPECT_EQ(QV_MaterialTexture::RegistrySize(), 1);
  // Users of the shared texture are not counted: the first release drops the entry although second
  // still refers to it. second is asked to Revalidate before its Ok() is read.
  first.ReleaseTexture();
  EXPECT_EQ(QV_MaterialTexture::RegistrySize(), 0) << "deleting either empties the registry";
  second.Revalidate();
  EXPECT_FALSE(second.Ok());
  second.ReleaseTexture();
}

TEST_F(MaterialTextureInGL, AnEnvironmentMapOfWrongFaceSizeIsRefused)
{
  // The six faces lie in three columns and two rows: 600 / 3 = 200 and 400 / 2 = 200. The faces
  // are square, but 200 is not a power of two, so the map is refused.
  Image *image = image_of(600, 400);
  EnvMap map = {};
  map.ima = image;
  QV_MaterialTexture unit;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(unit.LoadCubeMap(0, &map));
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  // The map starts without faces, so LoadCubeMap has to split the image itself before it can judge
  // the face size; this message belongs to that step.
  EXPECT_NE(out.find("Re-Generating texture buffer\n"), std::string::npos) << out;
  EXPECT_NE(out.find("invalid envmap size please render with CubeRes @ power of two\n"),
            std::string::npos)
      << out;
  for (ImBuf *face : map.cube) {
    EXPECT_EQ(face, nullptr) << "faces split for the test are freed again";
  }
  // Splitting by hand shows the face size the refusal was about. It has to come after the check
  // above, which expects the faces to be null.
  QV_MaterialTexture::SplitEnvironmentImage(&map);
  ASSERT_NE(map.cube[5], nullptr);
  EXPECT_EQ(map.cube[5]->width, 200);
  // The faces split here belong to the test. The loop variable is a reference to the pointer, so
  // the null is written back into the map.
  for (ImBuf *&face : map.cube) {
    IMB_imbuf_release(face);
    face = nullptr;
  }
  unit.ReleaseTexture();
}

/* Reflection mapping generates s, t (and r for cube maps) by reflection on a cube map and by
 * sphere mapping otherwise; every other generation is off. */
TEST_F(MaterialTextureInGL, ReflectionMappingGeneratesTheCoordinatesItsTextureTakes)
{
  struct Row {
    const char *name;
    bool cube;
    int mapping;
    bool enabled[4]; /* s, t, r, q */
    GLint mode;
  };
  // The last row has a cube map but no reflection flag, so the kind of texture alone turns nothing
  // on. Its mode of 0 is never compared, because modes are checked for enabled coordinates only.
  const Row rows[] = {
      {"reflection on a cube map", true, QV_MappingDesc::USEREFL, {true, true, true, false},
       GL_REFLECTION_MAP_ARB},
      {"reflection on an image", false, QV_MappingDesc::USEREFL, {true, true, false, false},
       GL_SPHERE_MAP},
      {"no reflection", true, 0, {false, false, false, false}, 0},
  };
  const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                          GL_TEXTURE_GEN_Q};
  const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QV_MaterialTexture unit;
    EnvMap map = {};
    if (row.cube) {
      // 192 / 3 = 64 and 128 / 2 = 64, so the faces are square powers of two and the map is
      // accepted.
      map.ima = image_of(192, 128);
      ASSERT_TRUE(unit.LoadCubeMap(0, &map));
    }
    else {
      ASSERT_TRUE(unit.LoadImage(0, image_of(64, 64), false));
    }
    // All four start enabled, so a coordinate found off afterwards was turned off by
    // SetCoordGeneration and not merely left at GL's default.
    for (const GLenum gen : gens) {
      glEnable(gen);
    }
    unit.SetCoordGeneration(row.mapping);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(bool(glIsEnabled(gens[i])), row.enabled[i]) << "coordinate " << i;
      GLint mode = 0;
      glGetTexGeniv(coords[i], GL_TEXTURE_GEN_MODE, &mode);
      if (row.enabled[i]) {
        EXPECT_EQ(mode, row.mode) << "coordinate " << i;
      }
    }
    // The enables belong to the context and outlive the unit; left on, they would reach the next
    // row and later tests.
    for (const GLenum gen : gens) {
      glDisable(gen);
    }
    unit.ReleaseTexture();
    for (ImBuf *&face : map.cube) {
      IMB_imbuf_release(face);
      face = nullptr;
    }
  }
}

/* A missing file and a truncated PNG: one console line naming the image, no texture left on
 * the unit, and no second line when the material asks again. */
TEST_F(MaterialTextureInGL, UnreadableImagesDrawUntexturedWithOneLine)
{
  const std::string dir = testing::TempDir();
  const std::string truncated = dir + "/truncated_game_texture.png";
  {
    // The 18 bytes are the 8-byte signature, a chunk length of 13, the name IHDR and 2 of those 13
    // bytes, so the file ends inside the image width.
    static const unsigned char png_start[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                              0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0};
    FILE *f = std::fopen(truncated.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png_start, 1, sizeof(png_start), f);
    std::fclose(f);
  }
  struct Row {
    const char *name;
    std::string path;
  };
  const Row rows[] = {
      {"truncated PNG", truncated},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Image *image = QKE_image_load_or_reuse(row.path.c_str());
    ASSERT_NE(image, nullptr);
    QV_MaterialTexture unit;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(unit.LoadImage(0, image, false));
    // The second call must fail as well but print nothing, which the newline check below relies
    // on.
    EXPECT_FALSE(unit.LoadImage(0, image, false));
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(row.path), std::string::npos) << out;
    // The first newline has to be the last character. Empty output would give npos on both sides,
    // so it is the path check before this that proves a line was printed.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    EXPECT_FALSE(unit.HasTexture());
  }

  /* A file that vanished after the image was made. */
  const std::string gone = dir + "/vanished_game_texture.png";
  {
    FILE *f = std::fopen(gone.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  Image *image = QKE_image_load_or_reuse(gone.c_str());
  ASSERT_NE(image, nullptr);
  // The file is there while the image is made and gone before LoadImage asks for the pixels, so
  // the failure shows up in LoadImage.
  std::remove(gone.c_str());
  QV_MaterialTexture unit;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(unit.LoadImage(0, image, false));
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(gone), std::string::npos) << out;
  EXPECT_FALSE(unit.HasTexture());
  std::remove(truncated.c_str());
}

} // namespace
