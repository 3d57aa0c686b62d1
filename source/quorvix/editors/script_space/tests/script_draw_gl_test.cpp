/* The script space's main region drawn off-screen: the cleared background, and a document's
 * script left unrun while automatic script execution is off. */
#include "ED_script.h"
#include "gpu_test_context.h"

#include "GPU_extensions.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "script_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace
{

// Draws the main region into a small off-screen buffer and judges it by the set of colours read
// back. SetUp builds a context around a window manager, an area and a region held by the fixture,
// plus an allocated script space; TearDown also restores the context hooks and global flags. A
// test sets the script and flags, calls draw, and looks at the colours and the reports.
constexpr int kSize = 64;

class ScriptDrawGL : public ::testing::Test
{
protected:
  GPUOffScreen *ofs = nullptr;
  bContext *C = nullptr;
  CTX_ServiceHooks saved{};
  wmWindowManager wm{};
  ScrArea area{};
  ARegion region{};
  SpaceScript *sc = nullptr;
  Script script{};
  int saved_flags = 0;

  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    saved = CTX_hooks;
    QKE_report_list_init(&wm.reports, RPT_STORE);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    sc = reinterpret_cast<SpaceScript *>(script_space_new(nullptr));
    area.spacetype = SPACE_SCRIPT;
    QVI_list_push_back(&area.spacedata, sc);
    CTX_set_area(C, &area);
    region.winx = region.winy = kSize;
    // The view spans as many units as the region has pixels, so one unit is one pixel.
    region.v2d.cur = {0.0f, float(kSize), 0.0f, float(kSize)};
    CTX_set_region(C, &region);
    saved_flags = QKE_globals.flags;
  }
  void TearDown() override
  {
    // TearDown also runs after a skip in SetUp, when nothing has been built yet.
    if (IsSkipped()) {
      return;
    }
    QKE_globals.flags = saved_flags;
    // The space lets go of its script first; its regions go before the block that holds their
    // list.
    script_space_free(reinterpret_cast<SpaceLink *>(sc));
    QVI_list_free_links(&sc->regionbase);
    MEM_free_block(sc);
    QKE_report_list_clear(&wm.reports);
    CTX_set_area(C, nullptr);
    CTX_free(C);
    CTX_hooks = saved;
    GPU_offscreen_unbind(ofs);
    GPU_offscreen_free(ofs);
  }
  /* The colours of the region after a draw over a white picture. */
  std::set<unsigned> draw()
  {
    // White makes a missing clear visible: the pixels would read back as 0xffffffff.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    script_main_region_draw(C, &region);
    std::vector<unsigned> pixels(size_t(kSize) * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return {pixels.begin(), pixels.end()};
  }
};

TEST_F(ScriptDrawGL, WithoutAScriptOnlyTheBackgroundIsDrawn)
{
  const std::set<unsigned> colours = draw();
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_NE(*colours.begin(), 0xffffffffu) << "cleared to the theme's background";
  EXPECT_EQ(wm.reports.list.first, nullptr);
}

TEST_F(ScriptDrawGL, ADocumentsScriptWaitsForAutomaticExecution)
{
  const std::filesystem::path marker =
      std::filesystem::temp_directory_path() / "qv_script_space_ran";
  // A marker left by an earlier run would look as if the script had been executed.
  std::filesystem::remove(marker);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "qv_script_space.py";
  {
    FILE *f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script's only act is to create the marker, so its absence afterwards shows that the
    // script did not run.
    std::fprintf(f, "open('%s', 'w').close()\n", marker.c_str());
    std::fclose(f);
  }
  std::strcpy(script.id.name, "SCdoc");
  std::snprintf(script.scriptname, sizeof(script.scriptname), "%s", file.c_str());
  sc->script = &script;
  // Switched off explicitly, so the result does not hang on the flag's start value; TearDown puts
  // the saved flags back.
  QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  EXPECT_EQ(draw().size(), 1u);
  EXPECT_EQ(draw().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(marker));
  ASSERT_EQ(QVI_list_count(&wm.reports.list), 1) << "one report for every draw";
  EXPECT_EQ(static_cast<Report *>(wm.reports.list.first)->type, RPT_WARNING);
  std::filesystem::remove(file);
}

} // namespace
