/*
 * Checks how images become GL textures by reading results back from the driver: size limits,
 * tiles, animation, deferred deletion, paint updates and the GPUTexture wrapper. The usual path is
 * an image with known pixels, an upload that binds it, then a look at the image's names and at the
 * bound texture's size or texels. The tests share global settings, the current tile and one GL
 * context, so the fixture resets the settings and the tile before each test.
 */
#include "GPU_draw.h"

#include <GL/glew.h>

#include <thread>

#include "GPU_extensions.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_image_hooks.h"
#include "QKE_main.h"
#include "QVI_threads.h"
#include "image_types.h"
#include "meshdata_types.h"
#include "gpu_test_context.h"

class GPUImageTest : public GPUContextTest
{
protected:
  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    QVI_threads_api_init();
    QKE_globals_init();
    QKE_image_idtype_init();
    QKE_userdef.glreslimit = 0;
    GPU_mipmap_option_set(1);
    // Forgets the tile an earlier test left current, which could otherwise make a verify return
    // early.
    GPU_set_tpage(nullptr, 0);
  }
  void TearDown() override
  {
    if (QKE_globals.main) {
      QKE_main_destroy(QKE_globals.main);
      QKE_globals.main = nullptr;
    }
    QKE_userdef.glreslimit = 0;
  }

  static Image *image(int w, int h)
  {
    Image *ima = QKE_image_add_generated("Pic", w, h, 0, IMA_GENTYPE_BLANK, nullptr);
    ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
    for (int i = 0; i < w * h; i++) {
      // Each pixel holds its own index under a full alpha, so a texel read back tells where it
      // came from: in a 256-wide image 32896 is x 128, y 128.
      ibuf->byte_pixels[i] = 0xFF000000u | unsigned(i);
    }
    return ima;
  }

  static void bound_size(int *w, int *h)
  {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
  }
};

TEST_F(GPUImageTest, ScaledToPowersOfTwoAndTheLimit)
{
  Image *ima = image(300, 200);
  // 300 x 200 goes down to the next powers of two, 256 x 128.
  int bind = GPU_verify_image(ima, nullptr, 0, 0, 0);
  ASSERT_NE(bind, 0);
  EXPECT_EQ(ima->bindcode, bind);
  int w = 0, h = 0;
  bound_size(&w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);

  // The texture is dropped before the limit changes, so the next verify has to build a new one:
  // 256 is cut to 128 and 128 stays.
  GPU_image_textures_free(ima);
  EXPECT_EQ(ima->bindcode, 0);
  QKE_userdef.glreslimit = 128;
  ASSERT_NE(GPU_verify_image(ima, nullptr, 0, 0, 0), 0);
  bound_size(&w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
}

TEST_F(GPUImageTest, PowerOfTwoHelpers)
{
  EXPECT_EQ(GPU_is_pow2_limited(256), 1);
  EXPECT_EQ(GPU_is_pow2_limited(300), 0);
  EXPECT_EQ(GPU_smaller_pow2_limited(300), 256);
  EXPECT_EQ(GPU_smaller_pow2_limited(1), 1);
  QKE_userdef.glreslimit = 128;
  EXPECT_EQ(GPU_is_pow2_limited(256), 0);
  EXPECT_EQ(GPU_smaller_pow2_limited(300), 128);
  EXPECT_EQ(GPU_smaller_pow2_limited(64), 64);
  EXPECT_EQ(GPU_mipmap_filter(1), GL_LINEAR);
  EXPECT_EQ(GPU_mipmap_filter(0), GL_LINEAR_MIPMAP_NEAREST);
}

TEST_F(GPUImageTest, TilesCutFromTheGrid)
{
  Image *ima = image(256, 256);
  ima->xrep = ima->yrep = 2;
  ima->tpageflag |= IMA_TILES;
  int bind = GPU_verify_image(ima, nullptr, 3, 0, 0);
  ASSERT_NE(bind, 0);
  ASSERT_NE(ima->repbind, nullptr);
  EXPECT_EQ(ima->totbind, 4);
  EXPECT_EQ(ima->repbind[3], bind);
  int w = 0, h = 0;
  bound_size(&w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  std::vector<unsigned int> texels(128 * 128);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Tile 3 of a 2 x 2 grid is column 1, row 1, so it starts at pixel (128, 128); the texel at
  // column 5, row 2 comes from (133, 130).
  EXPECT_EQ(texels[0], 0xFF000000u | unsigned(128 * 256 + 128));
  EXPECT_EQ(texels[128 * 2 + 5], 0xFF000000u | unsigned(130 * 256 + 133));

  // Tile 7 lies past the four tiles and falls back to tile 0, not to 7 % 4 = 3.
  int bind7 = GPU_verify_image(ima, nullptr, 7, 0, 0);
  EXPECT_EQ(ima->repbind[0], bind7);
  EXPECT_NE(bind7, bind);
}

TEST_F(GPUImageTest, CompareSkipsTheSameTile)
{
  Image *ima = image(16, 16);
  MTFace face = {};
  face.tpage = ima;
  ASSERT_EQ(GPU_set_tpage(&face, 0), 1);
  // Unbound behind the layer's back, so that a repeated bind would show in the query below.
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(GPU_verify_image(ima, nullptr, 0, 1, 0), 1);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0) << "no GL call for the same image and tile";
  GPU_set_tpage(nullptr, 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GPUImageTest, TileAnimationWrapsToTheStart)
{
  struct Row {
    double time;
    int steps, frame;
  };
  // From frame 3, the last of 0 to 3, one step wraps to 0 and two steps reach 1.
  const Row rows[] = {{1.0, 1, 0}, {2.0, 2, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.time);
    Image ima = {};
    ima.tpageflag = IMA_TWINANIM;
    ima.xrep = ima.yrep = 2;
    ima.twsta = 0;
    ima.twend = 3;
    ima.lastframe = 3;
    ima.animspeed = 1;
    EXPECT_EQ(GPU_update_image_time(&ima, row.time), row.steps);
    EXPECT_EQ(ima.lastframe, row.frame);
  }
  Image still = {};
  still.tpageflag = IMA_TWINANIM;
  still.twend = 3;
  still.lastframe = 3;
  EXPECT_EQ(GPU_update_image_time(&still, 5.0), 0) << "a zero speed does not step";
  EXPECT_EQ(still.lastupdate, 0.0f);
}

/* Off the main thread the image gives its names up to a queue the main thread empties; an image
 * without names queues nothing (its whole record was copied into the queue, and left there
 * where no main loop runs). */
TEST_F(GPUImageTest, FreeOffTheMainThreadIsDeferred)
{
  Image *ima = image(16, 16);
  int bind = GPU_verify_image(ima, nullptr, 0, 0, 0);
  ASSERT_NE(bind, 0);
  EXPECT_EQ(QKE_image_gpu_hooks.gpu_image_textures_free, &GPU_image_textures_free);
  // Taken before the worker runs, so the equal count after the flush proves the queue entry was
  // freed.
  const size_t blocks = MEM_blocks_in_use();
  // A GL context is current per thread and this one has none, so deleting the name here could not
  // work.
  std::thread worker([ima] { GPU_image_textures_free(ima); });
  worker.join();
  EXPECT_EQ(ima->bindcode, 0) << "the image holds the name no more";
  EXPECT_TRUE(glIsTexture(GLuint(bind))) << "the worker only queues";
  GPU_free_deferred_images();
  EXPECT_FALSE(glIsTexture(GLuint(bind)));
  EXPECT_EQ(MEM_blocks_in_use(), blocks);

  std::thread again([ima] { GPU_image_textures_free(ima); });
  again.join();
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "nothing to delete, nothing queued";
  GPU_free_deferred_images();
}

TEST_F(GPUImageTest, PaintUpdatesInPlaceOnlyPowerOfTwo)
{
  Image *npot = image(300, 200);
  ASSERT_NE(GPU_verify_image(npot, nullptr, 0, 0, 0), 0);
  // The texture holds a scaled copy, so the update drops it and leaves the next verify to upload
  // again.
  GPU_paint_update_image(npot, 0, 0, 8, 8, 0);
  EXPECT_EQ(npot->bindcode, 0);

  Image *pot = image(16, 16);
  int bind = GPU_verify_image(pot, nullptr, 0, 0, 0);
  ASSERT_NE(bind, 0);
  // Pixel (3, 2) is index 35; its old value was 0xFF000023, so the new one can only come from the
  // update.
  QKE_image_get_buffer(pot, nullptr)->byte_pixels[2 * 16 + 3] = 0xFF0000FFu;
  GPU_paint_update_image(pot, 3, 2, 1, 1, 0);
  EXPECT_EQ(pot->bindcode, bind);
  std::vector<unsigned int> texels(16 * 16);
  glBindTexture(GL_TEXTURE_2D, GLuint(bind));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[2 * 16 + 3], 0xFF0000FFu);
}

TEST_F(GPUImageTest, TextureFromImageWrapsTheName)
{
  Image *ima = image(64, 32);
  GPUTexture *tex = GPU_texture_from_image(ima, nullptr, 0.0, 0);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(ima->gputexture, tex);
  EXPECT_EQ(tex->from_image, 1);
  EXPECT_EQ(tex->width, 64);
  EXPECT_EQ(tex->height, 32);
  EXPECT_EQ(int(tex->gl_name), ima->bindcode);
  EXPECT_EQ(GPU_texture_from_image(ima, nullptr, 0.0, 0), tex);
  // Copied now, as the wrapper is not to be read once the image's textures are freed.
  const GLuint name = tex->gl_name;
  GPU_image_textures_free(ima);
  EXPECT_EQ(ima->gputexture, nullptr);
  EXPECT_FALSE(glIsTexture(name));
}
