/* Screenshots: an empty capture is cancelled before anything is read, and the saved file takes
 * the output format's extension when the scene asks for one. */

#include "ED_screen_screenshot.h"
#include "screen_test_fixture.h"

#include "WM_operator_api.h"
#include "WM_types.h"

#include "IMB_formats.h"
#include "QKE_image_format.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "scene_types.h"

#include <cstdlib>
#include <filesystem>

namespace
{

namespace fs = std::filesystem;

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
    WM_operator_release(op);
    WM_operatortypes_free_all();
    RNA_shutdown();
    ScreenTest::TearDown();
  }
};

TEST_F(Screenshot, AnAreaOfZeroHeightIsCancelled)
{
  ScrArea *area = CTX_get_area(C);
  area->totrct.ymax = area->totrct.ymin - 1;
  RNA_boolean_set(op->ptr, "full", 0);
  wmEvent e = {};
  EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_CANCELLED);
  EXPECT_EQ(op->customdata, nullptr);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(Screenshot, WithoutAnExtensionTheFormatsIsAppended)
{
  IMB_library_init();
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
  data->pixels = static_cast<unsigned int *>(MEM_alloc_block_zeroed(16, "dumprect"));
  op->customdata = data;
  RNA_string_set(op->ptr, "path", (dir / "shot").c_str());
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED);
  EXPECT_TRUE(fs::exists(dir / "shot.png"));
  EXPECT_EQ(op->customdata, nullptr);

  CTX_set_scene(C, nullptr);
  QKE_scene_free(scene);
  MEM_free_block(scene);
  fs::remove_all(dir);
  IMB_library_exit();
}

} // namespace
