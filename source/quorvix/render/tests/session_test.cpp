/*
 * Drives a render session end to end through a small scene built by hand and checks which settings
 * are refused, what a refusal says and what is left in the session afterwards. The fixture
 * acquires a named session and routes its errors into a shared list, so a test changes scene->r,
 * calls init() and then reads the return value, the list and the fields of re. Some tests skip
 * init() and fill re->settings or re->result directly, to reach checks that init() would answer
 * earlier. The later tests cover how a finished result is read back as bytes or as a view, and the
 * text of the statistics line. Error list, thread override and break flag are global, so they have
 * to be reset between tests.
 */
#include "RE_pipeline.h"

#include "RE_render_types.h"
#include "render_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* The refusals a session reported. */
std::vector<std::string> &errors()
{
  // One list serves the whole process, because the callback is a plain function and gets no
  // fixture. SetUp() empties it, and tests that call init() repeatedly clear it themselves before
  // comparing.
  static std::vector<std::string> messages;
  return messages;
}

// The first parameter is the handle given at registration, here nullptr, so messages go to
// errors() instead of through it.
void record_error(void *, const char *message)
{
  errors().push_back(message);
}

/* A scene record with one enabled render layer and a camera, rendering 100 x 100 images. */
class SessionTest : public testing::Test
{
protected:
  void SetUp() override
  {
    errors().clear();
    scene = MEM_calloc_struct<Scene>("test scene");
    strcpy(scene->id.name, "SCScene");
    scene->r.size = 100;
    scene->r.xsch = 100;
    scene->r.ysch = 100;
    scene->r.imtype = 0; /* a still-image type */
    scene->r.osa = 8;
    layer = add_layer("RenderLayer");
    camera = MEM_calloc_struct<Object>("test camera");
    scene->camera = camera;
    // The callback must be set after acquiring, since acquiring puts the default callbacks back.
    re = RE_render_acquire_named("test render");
    RE_error_callback_set(re, nullptr, record_error);
  }
  void TearDown() override
  {
    // Sessions go first, while the scene they may still point to exists. The layer links go before
    // the scene, because the list head lives inside it.
    RE_render_free_all();
    QVI_list_free_links(&scene->r.layers);
    MEM_free_block(camera);
    MEM_free_block(scene);
    // ThreadOptionRange leaves 64 here. Without the reset, a later test that expects the scene's
    // own thread count would get the override.
    render_threads_override = 0;
  }
  SceneRenderLayer *add_layer(const char *name)
  {
    // The layer is linked into the scene's list, so TearDown() frees it with the links and callers
    // must not free it.
    SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test layer");
    strcpy(srl->name, name);
    srl->lay = 1;
    srl->passflag = RE_PASS_COMBINED | RE_PASS_Z;
    QVI_list_push_back(&scene->r.layers, srl);
    return srl;
  }
  // Returns 1 when the session is ready to render and 0 when it was refused. The nullptr means no
  // single layer is asked for; the single-layer test makes the call itself.
  int init() { return render_init_from_scene(re, scene, nullptr, 1, 0); }

  Scene *scene = nullptr;
  SceneRenderLayer *layer = nullptr;
  Object *camera = nullptr;
  RenderSession *re = nullptr;
};

TEST_F(SessionTest, AcquiringANameGivesTheSameRecordWithCallbacksReset)
{
  // This second acquire drops record_error, so the refusal below is printed to stdout and does not
  // reach errors().
  EXPECT_EQ(RE_render_acquire_named("test render"), re);
  EXPECT_EQ(RE_render_by_name("test render"), re);
  testing::internal::CaptureStdout();
  re->on_error(re->error_handle, "refused");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: refused\n");
  EXPECT_EQ(re->test_break(re->test_break_handle), 0);
  QKE_globals.break_flag = 1;
  EXPECT_EQ(re->test_break(re->test_break_handle), 1);
  // The flag is global and TearDown() does not touch it, so it is put back here to keep later
  // tests from seeing a break.
  QKE_globals.break_flag = 0;
  EXPECT_EQ(re->y_aspect, 1.0f);
}

TEST_F(SessionTest, LongNamesAreCutAt32BytesForKeyAndSearch)
{
  const std::string name(40, 'n');
  RenderSession *named = RE_render_acquire_named(name.c_str());
  // The length is passed explicitly because a name cut at 32 bytes may fill the field with no
  // terminator.
  EXPECT_EQ(std::string(named->name, 32), name.substr(0, 32));
  EXPECT_EQ(RE_render_by_name((name.substr(0, 32) + "different").c_str()), named);
}

TEST_F(SessionTest, SmallImagesAreRefused)
{
  struct Row {
    const char *name;
    int size, imtype, border;
    int renders;
  };
  // The size limit depends on the image type: 10 x 10 passes for still images but not for a movie,
  // which passes at 16 x 16. The border row takes 0.5 to 0.51 of 100 pixels, which is 1 pixel
  // wide.
  const Row rows[] = {
      {"1-pixel-wide border", 100, 0, 1, 0},
      {"10 x 10 movie", 10, 15, 0, 0},
      {"10 x 10 images", 10, 0, 0, 1},
      {"16 x 16 movie", 16, 15, 0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    errors().clear();
    scene->r.xsch = scene->r.ysch = short(row.size);
    scene->r.imtype = short(row.imtype);
    scene->r.mode = row.border ? R_BORDER : 0;
    // Set for every row, but it counts only where R_BORDER is on.
    scene->r.border = rctf{0.5f, 0.51f, 0.0f, 1.0f};
    EXPECT_EQ(init(), row.renders);
    EXPECT_EQ(re->init_ok, row.renders);
    if (row.renders) {
      EXPECT_TRUE(errors().empty());
    } else {
      EXPECT_EQ(errors(), std::vector<std::string>{"Image too small"});
    }
  }
}

TEST_F(SessionTest, TooSmallKeepsThePreviousResult)
{
  ASSERT_EQ(init(), 1);
  // The refusal has to come before the old result is freed or replaced, so the same pointer must
  // still be there afterwards.
  RenderResult *before = re->result;
  scene->r.xsch = 1;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(re->result, before);
}

TEST_F(SessionTest, SampleCountIsAtMost16AndTheSettingStays)
{
  scene->r.mode = R_OSA;
  // The cap applies to the derived sample_count, while settings.osa keeps the 32 from the scene.
  // Without R_OSA the count is 0, even though osa is still 32.
  scene->r.osa = 32;
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(re->sample_count, 16);
  EXPECT_EQ(re->settings.osa, 32);
  scene->r.mode = 0;
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(re->sample_count, 0);
}

TEST_F(SessionTest, FullSampleIsSwitchedOffWithABorder)
{
  scene->r.mode = R_OSA | R_BORDER;
  // Half of 100 pixels in both directions, so session and result are 50 wide.
  scene->r.border = rctf{0.0f, 0.5f, 0.0f, 0.5f};
  scene->r.scemode = R_FULL_SAMPLE;
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(re->settings.scemode & (R_FULL_SAMPLE | R_EXR_TILE_FILE), 0);
  EXPECT_EQ(re->width, 50);
  EXPECT_EQ(re->result->resolution_x, 50);
}

TEST_F(SessionTest, ThreadOptionRange)
{
  // A value that no call below sets, so it shows that the refused 65 and -1, just outside the
  // range, leave the override alone.
  render_threads_override = 7;
  for (int threads : {65, -1}) {
    SCOPED_TRACE(threads);
    testing::internal::CaptureStdout();
    RE_threads_option_set(threads);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, threads has to be in range 0-64\n");
    EXPECT_EQ(render_threads_override, 7);
  }
  // 0 asks for the processor count and is stored as that number, not as 0.
  RE_threads_option_set(0);
  EXPECT_EQ(render_threads_override, QVI_threads_cpu_count());
  RE_threads_option_set(64);
  EXPECT_EQ(render_threads_override, 64);
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(re->settings.threads, 64);
}

TEST_F(SessionTest, FixedThreadCountIsKeptWithoutAnOverride)
{
  scene->r.mode = R_FIXED_THREADS;
  scene->r.threads = 3;
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(re->settings.threads, 3);
  scene->r.mode = 0;
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(re->settings.threads, QVI_threads_cpu_count());
}

TEST_F(SessionTest, DisabledOnlyLayerRendersWhenItIsTheSingleLayer)
{
  layer->layflag = RE_LAYER_DISABLE;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{"All RenderLayers are disabled"});

  errors().clear();
  // Naming the layer clears its disable flag in the scene's own record, so the change outlasts
  // this call.
  EXPECT_EQ(render_init_from_scene(re, scene, layer, 1, 0), 1);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(layer->layflag & RE_LAYER_DISABLE, 0);
  EXPECT_TRUE(re->settings.scemode & R_SINGLE_LAYER);
}

TEST_F(SessionTest, SettingsCheckRefusals)
{
  struct Row {
    const char *name;
    int mode;
    rctf border;
    short renderer;
    bool camera;
    const char *message;
  };
  // Comparing whole vectors also proves that just one message is reported. Both degenerate borders
  // fail on size before the border check is reached: the inverted one has a height of 0.4 - 0.6,
  // or -20 pixels.
  const Row rows[] = {
      {"panorama border",
       R_PANORAMA | R_BORDER,
       {0, 1, 0, 1},
       0,
       true,
       "No border supported for Panorama"},
      {"panorama ortho",
       R_PANORAMA | R_ORTHO,
       {},
       0,
       true,
       "No Ortho render possible for Panorama"},
      {"empty border", R_BORDER, {0.5f, 0.5f, 0, 1}, 0, true, "Image too small"},
      {"inverted border", R_BORDER, {0.0f, 1.0f, 0.6f, 0.4f}, 0, true, "Image too small"},
      {"no camera", 0, {}, 0, false, "No camera"},
      {"engine", 0, {}, 2, true, "Unknown render engine set"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    errors().clear();
    scene->r.mode = row.mode;
    scene->r.border = row.border;
    scene->r.renderer = row.renderer;
    scene->camera = row.camera ? camera : nullptr;
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{row.message});
  }
}

TEST_F(SessionTest, BorderAreaIsCheckedOnTheSettings)
{
  // Calling the check directly gets past the size test, which would answer "Image too small"
  // first. The scene is set by hand because init() has not run.
  re->scene = scene;
  re->settings.mode = R_BORDER;
  re->settings.border = rctf{0.5f, 0.5f, 0.0f, 1.0f};
  EXPECT_EQ(render_settings_check(re), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{"No border area selected."});
}

TEST_F(SessionTest, FullSampleWithFieldsIsRefused)
{
  re->scene = scene;
  re->settings.mode = R_OSA | R_FIELDS;
  re->settings.scemode = R_FULL_SAMPLE;
  re->sample_count = 8;
  EXPECT_EQ(render_settings_check(re), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{"Full Sample doesn't support Fields"});

  errors().clear();
  re->settings.mode = R_OSA;
  EXPECT_EQ(render_settings_check(re), 1);
  EXPECT_TRUE(errors().empty());
}

TEST_F(SessionTest, ImagesWiderThan32767AreRefused)
{
  scene->r.xsch = 32767;
  ASSERT_EQ(init(), 1);
  // Frees the very wide result before the next attempt and clears the pointer, so that the session
  // does not keep a freed one.
  render_result_free(re->result);
  re->result = nullptr;
  // 32768 does not fit a short, so the width is reached by scaling: 16384 at 200 percent.
  scene->r.size = 200;
  scene->r.xsch = 16384; /* 32768 pixels wide */
  scene->r.ysch = 1;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(errors().back(), "Image too large, at most 32767 pixels a side");
}

TEST_F(SessionTest, CompositingNeedsATreeWithAnOutput)
{
  scene->r.scemode = R_DOCOMP;
  // The scene was allocated zeroed, so it has nodes switched on but no tree.
  scene->use_nodes = 1;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{"No Nodetree in Scene"});
}

// Gives rr one layer with every pixel set to rgba, four floats a pixel. The layer then belongs to
// rr.
void fill_result(RenderResult *rr, int width, int height, const float rgba[4])
{
  rr->resolution_x = width;
  rr->resolution_y = height;
  RenderLayer *rl = MEM_calloc_struct<RenderLayer>("test layer");
  rl->rect = MEM_calloc_array<float>(size_t(width) * size_t(height) * 4, "test rect");
  for (int i = 0; i < width * height; i++) {
    memcpy(rl->rect + i * 4, rgba, sizeof(float) * 4);
  }
  QVI_list_push_back(&rr->layers, rl);
}

TEST_F(SessionTest, Rgba32RoundsToBytes)
{
  struct Row {
    float value;
    unsigned char byte;
  };
  // Values are scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.998 gives 254.49 and so
  // 254, and 0.9980392 lies at the 254.5 edge and goes up. Values out of range are clamped, and
  // NaN becomes 0.
  const Row rows[] = {{0.9980392f, 255}, {0.998f, 254}, {0.0f, 0}, {-1.0f, 0},
                      {0.5f, 128},       {2.0f, 255},   {NAN, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.value);
    render_result_free(re->result);
    re->result = MEM_calloc_struct<RenderResult>("test result");
    const float rgba[4] = {row.value, row.value, row.value, 1.0f};
    fill_result(re->result, 2, 1, rgba);
    unsigned int rect[2] = {1, 1};
    RE_result_get_rgba32(re, rect);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(rect);
    EXPECT_EQ(bytes[0], row.byte);
    // The second pixel starts at byte 4, so byte 6 is its third channel and byte 7 its alpha.
    EXPECT_EQ(bytes[6], row.byte);
    EXPECT_EQ(bytes[7], 255);
  }
}

TEST_F(SessionTest, Rgba32WithoutBuffersIsBlack)
{
  re->result = MEM_calloc_struct<RenderResult>("test result");
  re->result->resolution_x = 3;
  re->result->resolution_y = 2;
  unsigned int rect[6];
  // Starting from 0xff proves that the zeros, alpha included, were written by the call.
  memset(rect, 0xff, sizeof(rect));
  RE_result_get_rgba32(re, rect);
  for (unsigned int pixel : rect) {
    EXPECT_EQ(pixel, 0u);
  }
}

TEST_F(SessionTest, ImageViewFallsBackToTheActiveLayer)
{
  ASSERT_EQ(init(), 1);
  render_result_free(re->result);
  re->result = render_result_new(re, &re->disp_rect, 0, 0);
  RenderResult view;
  RE_result_image_acquire(re, &view);
  RenderLayer *rl = static_cast<RenderLayer *>(re->result->layers.first);
  // Pointers are compared, not pixels: the view borrows the layer's buffers, so it must not free
  // them or be used after the release.
  EXPECT_EQ(view.float_rgba, rl->rect);
  EXPECT_EQ(view.float_depth, RE_layer_pass_rect(rl, RE_PASS_Z));
  EXPECT_EQ(view.has_combined, 1);
  RE_result_release(re);
  /* The lock was released: a writer gets it. */
  EXPECT_EQ(RE_result_acquire_write(re), re->result);
  RE_result_release(re);
}

TEST_F(SessionTest, ConsoleStatisticsLine)
{
  RenderStatsInfo rs = {};
  rs.frame = 7;
  strcpy(rs.scene_name, "Scene");
  rs.vertex_count = 8;
  rs.face_count = 6;
  rs.lamp_count = 1;
  char line[512];
  render_stats_line_format(&rs, line, int(sizeof(line)));
  std::string text = line;
  // The memory figure varies from run to run, so the text before and after it is matched
  // separately. rfind() at position 0 tests for a prefix.
  EXPECT_EQ(text.rfind("Fra:7 Mem:", 0), 0u);
  EXPECT_NE(text.find("M) Sce: Scene Ve:8 Fa:6 La:1"), std::string::npos);

  // Counters left at 0 are omitted from the line, so the Ha: and Field parts appear only now.
  rs.halo_count = 3;
  rs.current_field = 1;
  render_stats_line_format(&rs, line, int(sizeof(line)));
  text = line;
  EXPECT_NE(text.find("M) Field 1 Sce: Scene Ve:8 Fa:6 Ha:3 La:1"), std::string::npos);

  // With an info text, the text follows the field and blur parts directly, where the scene name
  // and counts stood before.
  rs.info_text = "Preparing Scene data";
  rs.current_blur = 2;
  render_stats_line_format(&rs, line, int(sizeof(line)));
  text = line;
  EXPECT_NE(text.find("Field 1 Blur 2 | Preparing Scene data"), std::string::npos);
}

} // namespace
