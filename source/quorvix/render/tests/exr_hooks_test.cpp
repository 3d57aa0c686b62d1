/*
 * Writes a render result to a multilayer EXR file and loads it back through the image library,
 * checking that layer, passes and pixels survive. The fixture installs the renderer's EXR hooks,
 * builds a bare session with just the fields a result needs, and makes a private folder for the
 * file. The hooks are global, so each test puts the former ones back at its end.
 */
#include "RE_pipeline.h"

#include "RE_hooks.h"
#include "RE_render_types.h"
#include "render_intern.h"

#include "IMB_exr.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
class ExrHooksTest : public testing::Test
{
protected:
  void SetUp() override
  {
    saved = RE_exr_hooks;
    RE_exr_hooks_install();
    re = MEM_calloc_struct<RenderSession>("test session");
    QVI_rw_mutex_init(&re->result_lock);
    re->win_width = re->win_height = 100;
    re->disp_rect = rcti{0, 100, 0, 100};
    char templ[] = "/tmp/qv_exr_hooks_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr) << std::strerror(errno);
    // Set only once the folder exists. After a failed mkdtemp it stays empty and nothing is
    // deleted.
    dir = templ;
  }
  void TearDown() override
  {
    // The lock lies inside the session, so it has to end before that memory is freed.
    QVI_rw_mutex_end(&re->result_lock);
    QVI_list_free_links(&re->settings.layers);
    MEM_free_block(re);
    RE_exr_hooks = saved;
    /* Only the folder SetUp made: never a shared one. */
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  void add_layer(const char *name, int passflag)
  {
    SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test layer");
    std::strcpy(srl->name, name);
    srl->passflag = passflag;
    QVI_list_push_back(&re->settings.layers, srl);
  }

  RE_ExrHooks saved = {};
  RenderSession *re = nullptr;
  std::string dir;
};
} // namespace

TEST_F(ExrHooksTest, MultilayerFileWrittenByTheRendererLoadsAsAResult)
{
  add_layer("Solid", RE_PASS_COMBINED | RE_PASS_Z | RE_PASS_NORMAL);
  const rcti rect = {0, 3, 0, 2};
  RenderResult *rr = render_result_new(re, &rect, 0, 0);
  ASSERT_NE(rr, nullptr);
  // One running number fills all buffers, so a swapped pass, channel or pixel cannot go unnoticed.
  float value = 1.0f;
  for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
    // 3 x 2 pixels of four channels make 24 floats. The passes hold 6 floats per channel, so the
    // normal pass has 18.
    for (int i = 0; i < 24; i++) {
      rl->rect[i] = value++;
    }
    for (RenderPass *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
      for (int i = 0; i < 6 * rp->channels; i++) {
        rp->rect[i] = value++;
      }
    }
  }
  const std::string path = dir + "/out.exr";
  ASSERT_EQ(RE_result_write_multilayer(rr, path.c_str(), 2, nullptr), 1);

  ImBuf *ibuf = IMB_imbuf_load_file(path.c_str(), IMBUF_MULTILAYER);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ibuf->owner_data, nullptr);
  RenderResult *back = RE_result_from_multilayer(ibuf->owner_data, ibuf->width, ibuf->height);
  // Freed before the result is read, so the result must hold pixels of its own.
  IMB_exr_handle_free(ibuf->owner_data);
  // Cleared so that the buffer's release does not meet the handle just freed.
  ibuf->owner_data = nullptr;
  IMB_imbuf_release(ibuf);
  ASSERT_NE(back, nullptr);

  RenderLayer *solid = RE_result_layer_by_name(back, "Solid");
  RenderLayer *original = RE_result_layer_by_name(rr, "Solid");
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->pass_flags, RE_PASS_COMBINED | RE_PASS_Z | RE_PASS_NORMAL);
  EXPECT_EQ(std::memcmp(RE_layer_pass_rect(solid, RE_PASS_COMBINED), original->rect, 24 * 4), 0);
  EXPECT_EQ(std::memcmp(RE_layer_pass_rect(solid, RE_PASS_NORMAL),
                        RE_layer_pass_rect(original, RE_PASS_NORMAL), 18 * 4),
            0);
  EXPECT_EQ(IMB_exr_handles_open(), 0);
  render_result_free(back);
  render_result_free(rr);
}
