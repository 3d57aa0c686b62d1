/* Screenshots: an empty capture is cancelled before anything is read, and the saved file takes
 * the output format's extension when the scene asks for one. */

#include "qv_test_wait.h"
#include "ED_screen_screenshot.h"
#include "screen_test_fixture.h"

#include "WM_operator_api.h"
#include "WM_types.h"

#include "IMB_formats.h"
#include "QKE_image_format.h"
#include "QKE_global.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "report_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

namespace
{

namespace fs = std::filesystem;

// Runs the screenshot operator's callbacks directly on one operator instance, without a real
// window to read from. Between grabbing and saving, the pixels travel in op->customdata; the tests
// put a small image there themselves and check that saving or cancelling leaves it null. The
// screencast tests further down do without this class and drive the job's thread function with
// their own stop and update flags.
class Screenshot : public ScreenTest {
 protected:
  bScreen *screen = nullptr;
  wmOperator *op = nullptr;

  void SetUp() override
  {
    ScreenTest::SetUp();
    RNA_init();
    ED_operatortypes_screen();
    screen = shown_screen("shot");
    CTX_set_window(C, &win);
    CTX_set_area(C, static_cast<ScrArea *>(screen->areabase.first));
    op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("SCREEN_OT_screenshot"),
                                     nullptr, nullptr);
  }
  void TearDown() override
  {
    // The instance refers to its operator type, so it goes before the types are freed.
    WM_operator_release(op);
    WM_operatortypes_free_all();
    RNA_shutdown();
    ScreenTest::TearDown();
  }
};

TEST_F(Screenshot, AnAreaOfZeroHeightIsCancelled)
{
  ScrArea *area = CTX_get_area(C);
  // The bounds are inclusive, so ymax one below ymin means a height of 0, where equal values would
  // still be one pixel.
  area->totrct.ymax = area->totrct.ymin - 1;
  // With "full" off the area is captured instead of the whole window, so its empty rectangle is
  // what counts.
  RNA_boolean_set(op->ptr, "full", 0);
  wmEvent e = {};
  EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_CANCELLED);
  EXPECT_EQ(op->customdata, nullptr);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(Screenshot, WithoutAnExtensionTheFormatsIsAppended)
{
  IMB_library_init();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "qv_screenshot_XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  auto *scene = MEM_calloc_struct<Scene>("scene");
  scene->r.scemode = R_EXTENSION;
  scene->r.imtype = QKE_IMTYPE_PNG;
  scene->r.quality = 90;
  CTX_set_scene(C, scene);

  auto *data = MEM_calloc_struct<ScreenshotData>("screenshot");
  data->width = 2;
  data->height = 2;
  // 2 x 2 pixels of 4 bytes each are 16 bytes.
  data->pixels = static_cast<unsigned int *>(MEM_alloc_block_zeroed(16, "dumprect"));
  op->customdata = data;
  RNA_string_set(op->ptr, "path", (dir / "shot").c_str());
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED);
  EXPECT_TRUE(fs::exists(dir / "shot.png"));
  EXPECT_EQ(op->customdata, nullptr);

  // The scene is taken out of the context before it is freed, as the context lives on until
  // TearDown.
  CTX_set_scene(C, nullptr);
  QKE_scene_free(scene);
  MEM_free_block(scene);
  fs::remove_all(dir);
  IMB_library_exit();
}

/* The grabbed pixels go with a cancelled browser; a save that fails or has nothing to save is
 * no success. */
TEST_F(Screenshot, CancelFreesThePixelsAndFailedSavesAreCancelled)
{
  auto grab = [&] {
    auto *data = MEM_calloc_struct<ScreenshotData>("screenshot");
    data->width = 2;
    data->height = 2;
    data->pixels = static_cast<unsigned int *>(MEM_alloc_block_zeroed(16, "dumprect"));
    op->customdata = data;
  };
  grab();
  ASSERT_NE(op->type->on_cancel, nullptr);
  EXPECT_EQ(op->type->on_cancel(C, op), OPERATOR_CANCELLED);
  EXPECT_EQ(op->customdata, nullptr);

  // The cancel above already took the pixels, so there is nothing to save.
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED) << "nothing was grabbed";

  IMB_library_init();
  grab();
  // No folder can be created under /proc, so writing fails whatever rights the test runs with. The
  // pixels must be released all the same.
  RNA_string_set(op->ptr, "path", "/proc/qv_no_such_folder/shot.png");
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED);
  EXPECT_EQ(op->customdata, nullptr);
  IMB_library_exit();
}

TEST(Screencast, TheThreadWritesThePendingFrameAndEmptiesIt)
{
  IMB_library_init();
  std::string pattern = (fs::temp_directory_path() / "qv_screencast_XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const short saved_wait = QKE_userdef.scrcastwait;
  QKE_userdef.scrcastwait = 1;
  auto *scene = MEM_calloc_struct<Scene>("scene");
  scene->r.scemode = R_EXTENSION;
  scene->r.imtype = QKE_IMTYPE_PNG;
  QVI_str_copy_bounded(scene->r.pic, (dir / "cast_").c_str(), sizeof(scene->r.pic));
  const int rect[4] = {0, 0, 2, 2};
  ScreencastJob *job = screencast_job_create(scene, rect);
  // The frame is in place before the thread starts. The thread takes it and sets the pointer to
  // null, which is the signal waited for below.
  job->pending = static_cast<unsigned int *>(MEM_alloc_block_zeroed(16, "dumprect"));

  std::atomic<short> stop{0}, update{0};
  std::thread thread(screencast_thread, job, &stop, &update);
  // Stop is raised only after the frame was taken, as the thread might otherwise end without
  // writing it. The time limit keeps a stuck thread from being waited for here forever.
  QV_wait_until([&] { return job->pending.load() == nullptr; }, std::chrono::seconds(20),
                std::chrono::milliseconds(1));
  stop = 1;
  // Joining first makes sure the thread has finished with the file, the flags and the reports
  // before they are checked.
  thread.join();
  EXPECT_EQ(job->pending.load(), nullptr);
  EXPECT_TRUE(fs::exists(dir / "cast_0001.png"));
  EXPECT_EQ(update.load(), 1);
  auto *last = static_cast<Report *>(job->reports->list.last);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->message, "Screencast job stopped");

  screencast_job_free(job);
  QKE_userdef.scrcastwait = saved_wait;
  QKE_scene_free(scene);
  MEM_free_block(scene);
  fs::remove_all(dir);
  IMB_library_exit();
}

TEST(Screencast, AMovieFormatStopsAtOnce)
{
  auto *scene = MEM_calloc_struct<Scene>("scene");
  scene->r.imtype = QKE_IMTYPE_AVIRAW;
  const int rect[4] = {0, 0, 2, 2};
  ScreencastJob *job = screencast_job_create(scene, rect);
  std::atomic<short> stop{0}, update{0};
  testing::internal::CaptureStdout();
  // Called on the test's own thread with stop still 0, so the test only ends if the function
  // returns by itself.
  screencast_thread(job, &stop, &update);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "screencast job stopped\n");
  EXPECT_EQ(update.load(), 0);
  screencast_job_free(job);
  QKE_scene_free(scene);
  MEM_free_block(scene);
}

} // namespace
