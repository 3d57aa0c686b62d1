/*
 * Shows render results through the kernel's image code by way of the renderer's image hooks. The
 * fixture installs the hooks, names a session after a scene and gives it a small result with known
 * pixels. The tests reach it by asking an image for its buffer or by calling the hooks directly.
 * Acquiring a buffer holds a read lock on the session, so each acquire needs its release, even
 * when no buffer comes back.
 */
#include "RE_pipeline.h"

#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_image_hooks.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "image_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

/* A render session named after a scene, holding a 4 x 2 result of one layer with a depth pass,
 * shown through the kernel's render-result image. */
class ImageHooksTest : public testing::Test
{
protected:
  void SetUp() override
  {
    QKE_globals_init();
    QKE_image_idtype_init();
    saved = QKE_image_render_hooks;
    RE_image_hooks_install();

    scene = MEM_calloc_struct<Scene>("test scene");
    strcpy(scene->id.name, "SCShot");
    SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test layer");
    strcpy(srl->name, "Layer");
    srl->passflag = RE_PASS_COMBINED | RE_PASS_Z;
    QVI_list_push_back(&scene->r.layers, srl);

    re = RE_render_acquire_named(scene->id.name);
    // This copies the list head only, so scene and session share the layer nodes. TearDown frees
    // them once, through the scene and after the sessions.
    re->settings.layers = scene->r.layers;
    re->win_width = 4;
    re->win_height = 2;
    re->disp_rect = rcti{0, 4, 0, 2};
    re->result = render_result_new(re, &re->disp_rect, 0, 0);
    RenderLayer *rl = static_cast<RenderLayer *>(re->result->layers.first);
    // Index 4 is the red of the second pixel, whose depth is set next.
    rl->rect[4] = 0.5f;
    RE_layer_pass_rect(rl, RE_PASS_Z)[1] = 3.0f;
  }
  void TearDown() override
  {
    RE_render_free_all();
    QVI_list_free_links(&scene->r.layers);
    MEM_free_block(scene);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_image_render_hooks = saved;
  }
  QKE_ImageRenderHooks saved = {};
  Scene *scene = nullptr;
  RenderSession *re = nullptr;
};

TEST_F(ImageHooksTest, RenderResultImageShowsTheActiveLayer)
{
  Image *ima = QKE_image_viewer_get_or_create(IMA_TYPE_R_RESULT, "Render Result");
  ASSERT_NE(ima, nullptr);
  ImageUser iuser = {};
  iuser.scene = scene;
  iuser.ok = 1;
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, &iuser, &lock);
  ASSERT_NE(ibuf, nullptr);
  // The lock handed out is the session itself, which the release uses to find what to unlock.
  EXPECT_EQ(lock, re);
  EXPECT_EQ(ibuf->width, 4);
  EXPECT_EQ(ibuf->height, 2);
  RenderLayer *rl = static_cast<RenderLayer *>(re->result->layers.first);
  // Equal pointers mean the buffer borrows the layer's pixels without a copy, so they may be used
  // only until the release.
  EXPECT_EQ(ibuf->float_pixels, rl->rect);
  EXPECT_EQ(ibuf->float_pixels[4], 0.5f);
  ASSERT_NE(ibuf->z_float, nullptr);
  EXPECT_EQ(ibuf->z_float[1], 3.0f);
  QKE_image_release_buffer(ima, lock);

  /* The read lock is free again. */
  EXPECT_EQ(RE_result_acquire_write(re), re->result);
  RE_result_release(re);

  /* The second pass (the depth pass) as the user's choice. */
  iuser.pass = 1;
  ibuf = QKE_image_acquire_buffer(ima, &iuser, &lock);
  ASSERT_NE(ibuf, nullptr);
  // Pass 0 is the combined picture, so 1 selects depth, which has one float per pixel.
  EXPECT_EQ(ibuf->channel_count, 1);
  EXPECT_EQ(ibuf->float_pixels[1], 3.0f);
  QKE_image_release_buffer(ima, lock);
}

TEST_F(ImageHooksTest, SessionWithoutResultShowsNothing)
{
  render_result_free(re->result);
  // Cleared after freeing, so that neither the hooks nor TearDown meet the old result.
  re->result = nullptr;
  Image *ima = QKE_image_viewer_get_or_create(IMA_TYPE_R_RESULT, "Render Result");
  ImageUser iuser = {};
  iuser.scene = scene;
  iuser.ok = 1;
  void *lock = nullptr;
  EXPECT_EQ(QKE_image_acquire_buffer(ima, &iuser, &lock), nullptr);
  QKE_image_release_buffer(ima, lock);
  // Null here is the missing result, not a failed lock: the write lock is held and still has to be
  // released.
  EXPECT_EQ(RE_result_acquire_write(re), nullptr);
  RE_result_release(re);
}

TEST_F(ImageHooksTest, ViewsOfResultsAndPasses)
{
  const QKE_ImageRenderHooks &hooks = QKE_image_render_hooks;
  RenderResult *rr = re->result;
  rr->framenr = 12;
  QKE_RenderResultView view = {};
  hooks.result_view(rr, &view);
  EXPECT_EQ(view.width, 4);
  EXPECT_EQ(view.framenr, 12);
  EXPECT_EQ(view.has_composite, 0);
  EXPECT_EQ(view.rectf, static_cast<RenderLayer *>(rr->layers.first)->rect);
  EXPECT_EQ(view.result, rr);

  RenderLayer *rl = hooks.result_layer_at(rr, 0);
  ASSERT_NE(rl, nullptr);
  EXPECT_EQ(hooks.result_layer_at(rr, 1), nullptr);
  QKE_RenderPassView pass = {};
  hooks.pass_view(hooks.layer_pass_at(rl, 0), &pass);
  // Index 0 is already the depth pass, as combined pixels live in the layer's own rect and not in
  // its pass list.
  EXPECT_EQ(pass.type, 2);
  EXPECT_EQ(pass.channels, 1);
  EXPECT_EQ(hooks.layer_pass_at(rl, 1), nullptr);
  EXPECT_EQ(hooks.render_by_name("SCShot"), re);
}

} // namespace
