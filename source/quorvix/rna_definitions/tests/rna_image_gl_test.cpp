/* An image's "gl_load" in a real GL context: one texture of the image's size with its mipmaps,
 * made once. */
#include "rna_data_fixture.h"

#include "gpu_test_context.h"

#include "QKE_image.h"

#include "image_types.h"

#include <GL/gl.h>

#include <string>

namespace
{

// Uploads a generated 8 by 4 image through its "gl_load" method and asks OpenGL itself what
// arrived: size, mipmap chain, filter and first texel. A second call must then leave the same
// texture name in the image. Setup needs a current GL context, and the test is skipped when none
// can be had.
class RNAImageGLTest : public RNADataTest
{
protected:
  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      // GTEST_SKIP returns from SetUp at once, so neither the base setup nor the test body runs
      // without a context.
      GTEST_SKIP() << "no GL context: " << reason;
    }
    RNADataTest::SetUp();
  }
};

TEST_F(RNAImageGLTest, GlLoadMakesOneTextureOfTheImage)
{
  const float color[4] = {1, 0, 0, 1};
  Image *ima = QKE_image_add_generated("Untitled", 8, 4, 0, 0, color);
  ASSERT_NE(ima, nullptr);
  PointerRNA ptr = id_pointer(&ima->id);
  auto gl_load = [&] {
    MethodParameterList list;
    call(&ptr, "gl_load", &list, [](MethodParameterList *) {});
    RNA_parameter_list_release(&list);
  };
  gl_load();
  const GLuint name = GLuint(ima->bindcode);
  ASSERT_NE(name, 0u);
  EXPECT_TRUE(glIsTexture(name));
  glBindTexture(GL_TEXTURE_2D, name);
  GLint width = 0, height = 0, min_filter = 0, smallest_level_width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  // Widths halve per level, 8, 4, 2, 1, so level 3 is the one that is a single pixel wide.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &smallest_level_width);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 4);
  EXPECT_EQ(smallest_level_width, 1) << "mipmaps down to one pixel";
  EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_NEAREST);
  // Four channel bytes for each of 8 * 4 pixels, 128 in all; glGetTexImage writes the full level
  // and takes no buffer size.
  GLubyte texel[4 * 8 * 4] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  EXPECT_EQ(texel[0], 255);
  EXPECT_EQ(texel[1], 0);

  gl_load();
  EXPECT_EQ(GLuint(ima->bindcode), name) << "a loaded image keeps its texture";
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &name);
  // The texture was deleted by hand, so the image must stop naming it.
  ima->bindcode = 0;
}

} // namespace
