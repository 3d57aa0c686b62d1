/* The frame pipeline and the animation loop, driven through a script engine kind that records
 * the frames it is asked for and fills its result, so no database is needed. */
#include "RE_engine.h"
#include "RE_hooks.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "render_intern.h"
#include "movie_writer.h"
#include "render_pipeline.h"

#include "IMB_formats.h"
#include "MEM_guardedalloc.h"
#include "QKE_geometry.h"
#include "QKE_image.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "image_types.h"
#include "node_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// What the script engine saw, for tests to compare after a render. `breaking` latches: once the
// frame `break_at` is reached it stays true until a new EngineLog is assigned. The default -1
// matches none of the frame numbers used here, so no break is raised unless a test asks for one.
struct EngineLog {
  std::vector<int> frames;
  int break_at = -1; /* frame at which the test-break starts answering 1 */
  bool breaking = false;
};
EngineLog engine_log;
// The vector in `engine_log` has no lock, so a thread that waits while another renders polls this
// counter instead. SetUp does not reset it; a test that reads it sets it to zero first.
std::atomic<int> engine_frames{0}; /* frames begun, for a test on another thread */

// Logs the frame before anything else, so a frame that ends in a break still counts as begun: with
// `break_at` 5 the log reads 1 to 5 even though frame 5 is not saved.
void engine_render(RenderEngine *engine, Scene *)
{
  RenderSession *re = engine->session;
  engine_log.frames.push_back(re->settings.cfra);
  engine_frames++;
  if (re->settings.cfra == engine_log.break_at) {
    engine_log.breaking = true;
  }
  // Asks for one result over the whole frame rather than a part. It may come back null, and then
  // there is nothing to fill or to end.
  RenderResult *rr = RE_engine_begin_result(engine, 0, 0, re->width, re->height);
  if (rr) {
    for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
      // Four floats per pixel, alpha included, all at 0.5, the value the motion blur test looks
      // for afterwards. A layer without a combined buffer is passed over.
      for (int i = 0; rl->rect && i < rl->width * rl->height * 4; i++) {
        rl->rect[i] = 0.5f;
      }
    }
    RE_engine_end_result(engine, rr);
  }
}

// Installed as the session's test-break. Its address matters too: the compositor test compares the
// tree's callback with this function.
int engine_break(void *)
{
  return engine_log.breaking ? 1 : 0;
}

// Rebuilds the process-wide state around each test: globals, kernel, image library, engine list
// and sessions. Tests may therefore change the scene, the engine kind or the break flag freely,
// but anything SetUp and TearDown do not touch, such as the node hooks, they must put back
// themselves.
struct PipelineTest : testing::Test {
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_register_types();
    IMB_library_init();
    QKE_globals.background = 1;
    QKE_globals.break_flag = 0;
    engine_log = EngineLog();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    // A frame of 40 by 30 at 100 percent is the base for the sizes expected below; a border over
    // half of each side, for instance, gives 20 by 15.
    scene->r.xsch = 40;
    scene->r.ysch = 30;
    scene->r.size = 100;
    scene->r.xparts = scene->r.yparts = 1;
    scene->r.osa = 0;
    scene->r.mode &= ~0x1;
    // The same string goes into `qv_idname` below; that match is what ties the scene to
    // engine_render.
    std::snprintf(scene->r.engine, sizeof(scene->r.engine), "TEST_ENGINE");
    camera = QKE_object_create_bare(OB_CAMERA, "Camera");
    camera->data = QKE_camera_create("Camera");
    scene->camera = camera;

    kind = MEM_calloc_struct<RenderEngineInfo>("test engine");
    std::snprintf(kind->qv_idname, sizeof(kind->qv_idname), "TEST_ENGINE");
    kind->render = engine_render;
    // From here the list holds the kind, and TearDown releases it through RE_engine_infos_free
    // rather than by this pointer.
    QVI_list_push_back(RE_engine_infos(), kind);

    re = RE_render_acquire_named("Scene");
    re->main = QKE_globals.main;
    RE_test_break_callback_set(re, nullptr, engine_break);
    // The process id keeps test processes that run side by side out of each other's folder.
    // Removing the folder first clears what an aborted run with the same id may have left.
    dir = fs::temp_directory_path() / ("qrender_pipeline_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    QKE_report_list_init(&reports, RPT_STORE);
  }
  // Sessions go before the engine kinds and the database, since the session holds a pointer to
  // `main`. The break flag is cleared because several tests end with it set, and it would stop the
  // next test's frames.
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    RE_render_free_all();
    RE_engine_infos_free();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_globals.break_flag = 0;
    IMB_library_exit();
    fs::remove_all(dir);
  }
  // Points the scene's output into the test folder. With prefix "f_" and type 17, frame 1 is
  // expected at f_0001.png; frame_file builds the same name for the checks.
  void output(const char *prefix, int imtype)
  {
    std::snprintf(scene->r.pic, sizeof(scene->r.pic), "%s/%s", dir.c_str(), prefix);
    scene->r.imtype = short(imtype);
    scene->r.scemode |= R_EXTENSION;
  }
  // Pads the frame to four digits, so ("f_", 4) gives f_0004.png. The suffix is fixed, so this
  // serves the PNG outputs and not the OpenEXR test.
  std::string frame_file(const char *prefix, int frame) const
  {
    char name[64];
    std::snprintf(name, sizeof(name), "%s%04d.png", prefix, frame);
    return (dir / name).string();
  }
  // Returns what the run printed on standard output, which is where the "Saved:" and "skipping"
  // lines are looked for. Reports collect in `reports`, and the break flag is left as the run set
  // it.
  std::string animate(int sfra, int efra, int step)
  {
    testing::internal::CaptureStdout();
    RE_render_animation(re, QKE_globals.main, scene, unsigned(scene->lay), sfra, efra, step, &reports);
    return testing::internal::GetCapturedStdout();
  }
  /* Both streams of an animation run: successes on standard output, failures on standard
   * error. */
  std::pair<std::string, std::string> animate_both(int sfra, int efra, int step)
  {
    // Opened before animate(), which captures standard output itself. The test library allows one
    // capture per stream at a time, so these two can nest, but a caller must not already be
    // capturing either stream.
    testing::internal::CaptureStderr();
    const std::string out = animate(sfra, efra, step);
    return {out, testing::internal::GetCapturedStderr()};
  }

  Scene *scene = nullptr;
  Object *camera = nullptr;
  RenderEngineInfo *kind = nullptr;
  RenderSession *re = nullptr;
  fs::path dir;
  ReportList reports;
};

TEST_F(PipelineTest, NoCameraStopsTheFrameWithAGlobalBreak)
{
  ASSERT_TRUE(render_init_from_scene(re, scene, nullptr, unsigned(scene->lay), 0));
  // Taken away after the session was initialised, so it is the frame itself that meets the missing
  // camera and not the setup.
  scene->camera = nullptr;
  testing::internal::CaptureStderr();
  render_frame_all(re);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: Cannot render, no camera\n"),
            std::string::npos);
  EXPECT_EQ(QKE_globals.break_flag, 1);
  EXPECT_TRUE(engine_log.frames.empty());
}

TEST_F(PipelineTest, MotionBlurRendersOncePerSample)
{
  // One frame request has to reach the engine once per sample. The log is cleared on each pass
  // because it accumulates. Three equal samples of 0.5 must also blend back to 0.5, so weights
  // that do not add up to one would show.
  for (int samples : {1, 3}) {
    engine_log.frames.clear();
    scene->r.mode |= 0x4000;
    scene->r.mblur_samples = short(samples);
    scene->r.blurfac = 0.5f;
    RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 5);
    EXPECT_EQ(engine_log.frames.size(), size_t(samples));
    ASSERT_NE(re->result, nullptr);
    RenderLayer *rl = static_cast<RenderLayer *>(re->result->layers.first);
    ASSERT_NE(rl, nullptr);
    EXPECT_FLOAT_EQ(rl->rect[0], 0.5f); /* a single sample is copied unchanged */
  }
}

TEST_F(PipelineTest, BorderWithCropGivesABorderSizedResultAtTheOrigin)
{
  scene->r.mode |= R_BORDER | 0x800;
  // Of 40 by 30, the range 0.25 to 0.75 in x is 20 pixels and 0 to 0.5 in y is 15. The offset must
  // be zero although the border starts at pixel 10.
  scene->r.border = rctf{0.25f, 0.75f, 0.0f, 0.5f};
  RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
  ASSERT_NE(re->result, nullptr);
  EXPECT_EQ(re->result->resolution_x, 20);
  EXPECT_EQ(re->result->resolution_y, 15);
  EXPECT_EQ(re->result->offset_x, 0);
  EXPECT_EQ(re->result->offset_y, 0);

  // The border itself stays on, so the full 40 by 30 of the second render is due to this bit
  // alone.
  scene->r.mode &= ~0x800;
  RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
  ASSERT_NE(re->result, nullptr);
  EXPECT_EQ(re->result->resolution_x, 40);
  EXPECT_EQ(re->result->resolution_y, 30);
}

TEST_F(PipelineTest, FramesByStepRenderEveryThirdFrameAndSaveThem)
{
  output("f_", 17);
  const std::string out = animate(1, 10, 3);
  // The end frame is inclusive: 1 + 3 * 3 = 10 is still rendered.
  EXPECT_EQ(engine_log.frames, (std::vector<int>{1, 4, 7, 10}));
  for (int f : {1, 4, 7, 10}) {
    const std::string file = frame_file("f_", f);
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_NE(out.find("Saved: " + file + " Time: "), std::string::npos) << out;
  }
  EXPECT_FALSE(fs::exists(frame_file("f_", 2)));
  // Looks through the whole folder, so a temporary file left behind by any of the four saves fails
  // the test whatever its exact name.
  for (const auto &entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(scene->r.cfra, 1); /* restored */
}

TEST_F(PipelineTest, NoOverwriteSkipsExistingFramesAndRendersTheNext)
{
  output("n_", 17);
  scene->r.mode |= 0x400000;
  { std::FILE *f = std::fopen(frame_file("n_", 2).c_str(), "w"); std::fputs("mine", f); std::fclose(f); }
  const std::string out = animate(1, 3, 1);
  EXPECT_EQ(engine_log.frames, (std::vector<int>{1, 3}));
  EXPECT_NE(out.find("skipping existing frame \"" + frame_file("n_", 2) + "\"\n"),
            std::string::npos);
  // Four bytes is the length of "mine": the existing file was neither rewritten nor emptied.
  EXPECT_EQ(fs::file_size(frame_file("n_", 2)), 4u);
}

TEST_F(PipelineTest, FailedSaveReportsAndEndsTheLoop)
{
  // /dev/null is a device and not a folder, so opening a path below it fails with "Not a
  // directory" even for the superuser, where a folder without write permission would not stop the
  // save.
  std::snprintf(scene->r.pic, sizeof(scene->r.pic), "/dev/null/x_");
  scene->r.imtype = 17;
  const auto [out, err] = animate_both(1, 3, 1);
  EXPECT_NE(err.find("Render error: cannot save /dev/null/x_0001.png: Not a directory\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(out.find("Saved:"), std::string::npos) << out;
  EXPECT_EQ(out.find("Render error"), std::string::npos) << "errors go to standard error";
  EXPECT_EQ(engine_log.frames, (std::vector<int>{1}));
  // Failure is passed on through the global break flag, which is still set when the animation
  // returns; frames 2 and 3 did not reach the engine.
  EXPECT_EQ(QKE_globals.break_flag, 1);
}

TEST_F(PipelineTest, FailedExrPreviewIsAnErrorNotASave)
{
  output("e_", 23);
  scene->r.subimtype |= 0x4; /* the JPEG preview beside the OpenEXR file */
  /* A folder where the preview goes: the OpenEXR file saves, its preview cannot. */
  const fs::path preview = dir / "e_0001.jpg";
  // A folder under the preview's name makes that one write fail while the folder around it stays
  // writable, so the two files of a single frame get different outcomes.
  fs::create_directories(preview);
  const auto [out, err] = animate_both(1, 3, 1);
  EXPECT_NE(out.find("Saved: " + (dir / "e_0001.exr").string()), std::string::npos) << out;
  EXPECT_TRUE(fs::is_regular_file(dir / "e_0001.exr"));
  EXPECT_EQ(out.find("Saved: " + preview.string()), std::string::npos) << out;
  EXPECT_NE(err.find("Render error: cannot save " + preview.string() + ": Is a directory\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(engine_log.frames, (std::vector<int>{1})) << "a failed save ends the run";
  for (const auto &entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(PipelineTest, BreakDeletesOnlyThePlaceholderThisRunMade)
{
  output("p_", 17);
  scene->r.mode |= 0x800000;
  // The break comes up while frame 5 renders, with three frames of the range still to go. Frames 1
  // to 4 are complete by then.
  engine_log.break_at = 5;
  animate(1, 8, 1);
  EXPECT_EQ(engine_log.frames, (std::vector<int>{1, 2, 3, 4, 5}));
  // A size above zero tells a saved image from an empty placeholder, which mere existence would
  // not.
  for (int f = 1; f <= 4; f++) {
    EXPECT_GT(fs::file_size(frame_file("p_", f)), 0u) << f;
  }
  EXPECT_FALSE(fs::exists(frame_file("p_", 5)));

  /* The user's own empty file at the breaking frame stays, and a link is never followed. */
  QKE_globals.break_flag = 0;
  // A fresh log is needed as well as the cleared flag: `breaking` is still true from the first run
  // and would stop the second one at its first poll.
  engine_log = EngineLog();
  engine_log.break_at = 2;
  output("q_", 17);
  const std::string target = (dir / "target").string();
  { std::FILE *f = std::fopen(target.c_str(), "w"); std::fclose(f); }
  { std::FILE *f = std::fopen(frame_file("q_", 1).c_str(), "w"); std::fclose(f); }
  // Both the link and the empty file it points to could be deleted by mistake, so both are checked
  // after the break at frame 2.
  ASSERT_EQ(symlink(target.c_str(), frame_file("q_", 2).c_str()), 0);
  animate(1, 3, 1);
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(frame_file("q_", 2)));
}

/* A frame server asking for 7, then 12 (outside 1..10), then ending. */
std::vector<int> served, appended;
// The size of `served` is the index of the next request, so the list has to be cleared before a
// run. Calls one and two give 7 and 12; the third raises the break flag and returns -1, which ends
// the run.
int served_next(RenderData *, ReportList *)
{
  static const int requests[] = {7, 12};
  if (served.size() < 2) {
    served.push_back(requests[served.size()]);
    return served.back();
  }
  QKE_globals.break_flag = 1;
  return -1;
}
int served_start(Scene *, RenderData *, int, int, ReportList *)
{
  return 1;
}
// Keeps the frame number and ignores the pixels, so the test can tell which frames were passed on
// but not what they held.
int served_append(RenderData *, int frame, const unsigned int *, int, int, ReportList *)
{
  appended.push_back(frame);
  return 1;
}
void served_end(void) {}
// Filled by position: start, append, end, next frame.
const RE_MovieWriter server = {served_start, served_append, served_end, served_next};

TEST_F(PipelineTest, FrameServerRendersTheFramesAskedInsideTheRange)
{
  // Both lists live at file level and outlast a test, so a repeated run in the same process would
  // otherwise find `served` full and end at once.
  served.clear();
  appended.clear();
  scene->r.imtype = 25;
  scene->r.sfra = 1;
  scene->r.efra = 10;
  testing::internal::CaptureStdout();
  render_animation_with_writer(re, QKE_globals.main, scene, unsigned(scene->lay), 1, 10, 1,
                               &reports, &server);
  const std::string out = testing::internal::GetCapturedStdout();
  // Frame 12 was asked for but lies past the end frame 10, so it is neither rendered nor appended,
  // and the run goes on to the next request instead of failing.
  EXPECT_EQ(engine_log.frames, (std::vector<int>{7}));
  EXPECT_EQ(appended, (std::vector<int>{7}));
  EXPECT_NE(out.find("Append frame 7"), std::string::npos);
}

TEST_F(PipelineTest, MovieTypeWithoutItsFormatReportsAndRendersNothing)
{
  for (int imtype : {18 /* AVI codec */, 24 /* FFmpeg */}) {
    scene->r.imtype = short(imtype);
    engine_log.frames.clear();
    // Emptied on each pass, so the message found below belongs to this type and not to the one
    // before.
    QKE_report_list_clear(&reports);
    animate(1, 3, 1);
    // A flag left set by this pass could stop the next one before it rendered, and its empty frame
    // log would then prove nothing.
    QKE_globals.break_flag = 0;
    EXPECT_TRUE(engine_log.frames.empty()) << imtype;
    char *text = QKE_report_list_to_string(&reports, 0);
    ASSERT_NE(text, nullptr) << imtype;
    EXPECT_NE(std::string(text).find("not built"), std::string::npos) << imtype;
    // The report text is an allocated string that the caller has to free.
    MEM_free_block(text);
  }
}

TEST_F(PipelineTest, PostProcessKindTakesTheWholeFrame)
{
  // With the same blur settings an ordinary kind is called three times, as the motion blur test
  // shows; this flag brings it down to one call.
  kind->flag = RE_DO_POSTPROCESS;
  scene->r.mode |= 0x4000;
  scene->r.mblur_samples = 3;
  RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 2);
  EXPECT_EQ(engine_log.frames, (std::vector<int>{2})); /* no blur around it */
}

TEST_F(PipelineTest, BackgroundImageOfTheFrameIsLoadedWithTheSkyAlphaMode)
{
  output("bg_", 17);
  // Renders the picture that the rest of the test loads as its background, so no image file has to
  // come with the test.
  animate(3, 3, 1);
  ASSERT_TRUE(fs::exists(frame_file("bg_", 3)));
  // A leading "//" in a path stands for the folder of the document, so the name alone is enough
  // here; doc.quorv is not created.
  std::snprintf(QKE_globals.main->name, sizeof(QKE_globals.main->name), "%s/doc.quorv",
                dir.c_str());
  // The four marks become the padded frame number: frame 3 finds bg_0003.png, and frame 4 asks for
  // bg_0004.png, which does not exist.
  std::snprintf(scene->r.backbuf, sizeof(scene->r.backbuf), "//bg_####.png");
  scene->r.bufflag = 0x1;

  testing::internal::CaptureStderr();
  RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("No backbuf"), std::string::npos);
  ASSERT_NE(re->backbuf_image, nullptr);
  EXPECT_NE(QKE_image_get_buffer(re->backbuf_image, nullptr), nullptr);

  /* The frame number picks the file; a missing one is reported with its path. */
  testing::internal::CaptureStderr();
  RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 4);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: No backbuf " +
                                                         (dir / "bg_0004.png").string() + "\n"),
            std::string::npos);

  /* Premultiplied or straight alpha renders no background. */
  scene->r.alphamode = 1;
  testing::internal::CaptureStderr();
  RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 4);
  // The file for frame 4 is still missing, so silence here means that the background was not even
  // looked for.
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("No backbuf"), std::string::npos);
}

// Notes taken while the hook runs. The tree's callbacks are cleared once the frame is over, so a
// test could not inspect them later.
struct CompositeLog {
  std::vector<std::string> info;
  bool had_break = false;
  int executions = 0;
};
CompositeLog composite_log;

// Takes the compositor's place through the hook table and sends one line of statistics. `text` is
// a local buffer, so whoever receives it has to copy it before returning.
void composite_with_stats(bNodeTree *tree, RenderData *, int)
{
  composite_log.executions++;
  composite_log.had_break = tree->test_break == engine_break;
  char text[] = "Compositing | Tile 1-1";
  if (tree->stats_draw) {
    tree->stats_draw(tree->sdh, text);
  }
}

// Copies the text into a string because the sender's buffer does not outlive the call. Statistics
// without an info text are passed over, which leaves the compositor's line as the one entry
// expected.
void stats_record(void *, RenderStatsInfo *stats)
{
  if (stats->info_text) {
    composite_log.info.emplace_back(stats->info_text);
  }
}

TEST_F(PipelineTest, CompositorStatisticsReachTheSessionsStatistics)
{
  composite_log = CompositeLog();
  bNodeTree *tree = MEM_calloc_struct<bNodeTree>("test compositing tree");
  // The node lives on the stack and is merely linked into the tree, so the tree must not be freed
  // by code that also frees its nodes.
  bNode output_node = {};
  output_node.type = 222; /* composite output */
  QVI_list_push_back(&tree->nodes, &output_node);
  scene->nodetree = tree;
  scene->use_nodes = 1;
  scene->r.scemode |= R_DOCOMP;
  RE_node_hooks.composite_execute = composite_with_stats;
  RE_stats_callback_set(re, nullptr, stats_record);

  RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
  EXPECT_EQ(composite_log.executions, 1);
  EXPECT_TRUE(composite_log.had_break);
  EXPECT_EQ(composite_log.info, (std::vector<std::string>{"Compositing | Tile 1-1"}));
  /* The tree keeps no callbacks into the session after the frame. */
  EXPECT_EQ(tree->stats_draw, nullptr);
  EXPECT_EQ(tree->test_break, nullptr);
  EXPECT_EQ(tree->sdh, nullptr);

  // The hook table is shared by the whole process and TearDown does not reset it.
  RE_node_hooks = {};
  // Detached before TearDown destroys the database, which must not find a tree that is already
  // freed and whose node was on the stack.
  scene->nodetree = nullptr;
  MEM_free_block(tree);
}

TEST_F(PipelineTest, ThreeDOnlyRenderIgnoresTheBorder)
{
  scene->r.mode |= R_BORDER;
  scene->r.border = rctf{0.25f, 0.75f, 0.0f, 0.5f};
  // The same border as in the crop test, yet the result keeps the full 40 by 30.
  RE_render_3d_only(re, QKE_globals.main, scene);
  EXPECT_EQ(engine_log.frames.size(), 1u);
  ASSERT_NE(re->result, nullptr);
  EXPECT_EQ(re->result->resolution_x, 40);
  EXPECT_EQ(re->result->resolution_y, 30);
}

TEST_F(PipelineTest, ReadBackGivesTheSessionOfTheOtherSceneTheFirstScenesSize)
{
  Scene *other = QKE_scene_add("Other");
  ASSERT_NE(other, nullptr);
  // Twice the first scene's size on each side, so a session that took its size from its own scene
  // would show 80 by 60 instead of 40 by 30.
  other->r.xsch = 80;
  other->r.ysch = 60;
  other->r.size = 100;
  scene->r.mode |= R_BORDER;
  // Half the width and the full height: 20 by 30 of the first scene's 40 by 30.
  scene->r.border = rctf{0.0f, 0.5f, 0.0f, 1.0f};
  testing::internal::CaptureStdout();
  RE_result_read_back(scene, other);
  testing::internal::GetCapturedStdout();
  RenderSession *back = RE_render_by_name("Other");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->scene, other);
  EXPECT_EQ(back->win_width, 40);
  EXPECT_EQ(back->win_height, 30);
  /* The first scene's border, and a fresh result where no file could be read. */
  ASSERT_NE(back->result, nullptr);
  EXPECT_EQ(back->result->resolution_x, 20);
  EXPECT_EQ(back->result->resolution_y, 30);
}

TEST_F(PipelineTest, FullSampleMergeReadsBackEverySceneTheTreeReads)
{
  Scene *other = QKE_scene_add("Other");
  Scene *unread = QKE_scene_add("Unread");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(unread, nullptr);
  // Cleared beforehand, as SetUp does for the first scene, so finding the bit set afterwards shows
  // that the merge set it.
  other->r.mode &= ~0x1;
  unread->r.mode &= ~0x1;
  bNodeTree *tree = MEM_calloc_struct<bNodeTree>("test compositing tree");
  bNode of_other = {}, of_own = {};
  of_other.type = of_own.type = 221; /* render layers */
  // `of_own` keeps a null id, which counts as the session's own scene: the checks below expect
  // that scene to be treated like `other`.
  of_other.id = &other->id;
  QVI_list_push_back(&tree->nodes, &of_other);
  QVI_list_push_back(&tree->nodes, &of_own);
  ASSERT_TRUE(render_init_from_scene(re, scene, nullptr, unsigned(scene->lay), 0));

  /* The session walks the database it renders, not the process-wide one. */
  Main *global = QKE_globals.main;
  // With the global pointer null, a walk that went through it could not find the scenes. It is put
  // back before the lookups, since TearDown destroys the database through it.
  QKE_globals.main = nullptr;
  testing::internal::CaptureStdout();
  RE_full_sample_merge(re, scene, tree);
  testing::internal::GetCapturedStdout();
  QKE_globals.main = global;
  EXPECT_NE(RE_render_by_name("Other"), nullptr);
  EXPECT_EQ(RE_render_by_name("Unread"), nullptr);
  /* Their sessions build sample tables; the tag stays only on the scene no node reads. */
  EXPECT_TRUE(other->r.mode & 0x1);
  EXPECT_TRUE(scene->r.mode & 0x1);
  EXPECT_FALSE(unread->r.mode & 0x1);
  EXPECT_FALSE(other->id.flag & 0x400);
  EXPECT_FALSE(scene->id.flag & 0x400);
  EXPECT_TRUE(unread->id.flag & 0x400);
  // The tree was not attached to a scene, so there is nothing to detach. Just the struct is freed;
  // its nodes are on the stack.
  MEM_free_block(tree);
}

/* Frames rendered on a job's thread while the interface thread acquires an image's buffer, as
 * the image editor does while it draws: the render's flag is shared by both threads. */
TEST_F(PipelineTest, FramesOnAJobThreadWhileTheInterfaceAcquiresImages)
{
  const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  Image *ima = QKE_image_add_generated("Shown", 8, 8, 0, 0, colour);
  ASSERT_NE(ima, nullptr);
  std::atomic<bool> done{false};
  // The lambda holds references to locals of this test, so the thread has to be joined before they
  // go out of scope.
  std::thread job([&] {
    for (int frame = 1; frame <= 20; frame++) {
      RE_render_frame(re, QKE_globals.main, scene, nullptr, unsigned(scene->lay), frame);
    }
    done = true;
  });
  /* At least once: under the thread sanitizer the job can end before this thread first looks. */
  int acquired = 0;
  do {
    void *lock = nullptr;
    acquired += QKE_image_acquire_buffer(ima, nullptr, &lock) != nullptr;
    // Each acquire is paired with a release, even where no buffer came back.
    QKE_image_release_buffer(ima, lock);
  } while (!done);
  // The engine log is filled on the job's thread without a lock; joining first makes it safe to
  // read here.
  job.join();
  EXPECT_GT(acquired, 0);
  EXPECT_EQ(engine_log.frames.size(), 20u);
}

/* Escape in the window asks for a break on the interface thread while an animation renders on a
 * job's thread: the animation ends at the next frame. */
TEST_F(PipelineTest, BreakAskedOnTheInterfaceThreadEndsAnAnimationOnAJobThread)
{
  output("b_", 17);
  RE_test_break_callback_set(re, nullptr, engine_break);
  // Counts left by earlier tests in the process would end the wait below before this job had begun
  // a frame.
  engine_frames = 0;
  std::thread job([&] {
    RE_render_animation(re, QKE_globals.main, scene, unsigned(scene->lay), 1, 100000, 1, &reports);
  });
  // Waiting for three begun frames places the request in the middle of the animation and not ahead
  // of its start.
  while (engine_frames < 3) {
    std::this_thread::yield();
  }
  // Goes through the setter instead of assigning the field, because the job's thread reads the
  // flag at the same time.
  QKE_globals_break_flag_set(1);
  job.join();
  EXPECT_GE(engine_log.frames.size(), 3u);
  // How many frames pass before the flag is noticed depends on timing, so the check asks only that
  // the run ended short of its range.
  EXPECT_LT(engine_log.frames.size(), 100000u);
}

}  // namespace
