/* Preferences read with the user's start-up document are patched for the version that wrote it
 * before anything draws with them. */
#include "UI_interface.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_undo.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"
#include "WM_api.h"
#include "WM_hooks.h"
#include "WM_types.h"
#include "WM_window_api.h"
#include "wm_intern.h"
#include "startup_doc.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Saves a start-up document holding hand-made preferences, rewrites the version digits in its
// header, loads it back and checks which values were patched. Each pass sets up the globals and
// data types before building the document, and wipes the preferences between writing and loading
// so that what is found afterwards comes from the file. The environment, the preferences and the
// hook tables belong to the whole process, so they are saved first and put back at the end.
struct SavedEnv {
  const char *name;
  // Tells a variable that was unset from one set to an empty string; value is empty in both cases.
  bool had = false;
  std::string value;
  explicit SavedEnv(const char *n) : name(n)
  {
    if (const char *v = std::getenv(n)) {
      had = true;
      value = v;
    }
  }
  ~SavedEnv()
  {
    if (had) {
      setenv(name, value.c_str(), 1);
    }
    else {
      unsetenv(name);
    }
  }
};

std::string settings_folder;

/* The digits after the header's magic, pointer size and byte order are the writer's version. */
void set_file_version(const std::filesystem::path &path, const char digits[3])
{
  // Opening for both reading and writing keeps the existing contents; out alone would truncate the
  // document.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(file.good()) << path << ": " << std::strerror(errno);
  // Bytes 9 to 11 are overwritten in place, so the file keeps its length. The terminator of "249"
  // is not written.
  file.seekp(9);
  file.write(digits, 3);
  ASSERT_TRUE(file.good()) << path;
}

TEST(PreferencesRead, StartupDocumentOfAnOlderVersionIsPatched)
{
  SavedEnv home("HOME"), temp("TEMP");
  // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and the folder's path can
  // be taken only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_prefs_read_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern << ": " << std::strerror(errno);
  const std::filesystem::path folder = pattern;
  setenv("HOME", folder.c_str(), 1);
  unsetenv("TEMP");
  const UserDef saved_userdef = QKE_userdef;
  const WM_ModuleHooks saved_module_hooks = WM_module_hooks;
  const auto saved_styles_setup = WM_window_hooks.ui_styles_setup;

  struct Case {
    const char *digits;
    bool patched;
  };
  const Case cases[] = {{"249", true}, {"252", false}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.digits);
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    ASSERT_TRUE(wm_startup_doc_build());
    QKE_userdef_free();
    QKE_userdef = UserDef{};
    // Zeroed memory leaves every alpha at 0, so a 255 found after loading was put there by the
    // load.
    auto *theme = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "bTheme"));
    std::snprintf(theme->name, sizeof(theme->name), "Mine");
    QVI_list_push_back(&QKE_userdef.themes, theme);
    auto *km = static_cast<wmKeyMap *>(MEM_alloc_block_zeroed(sizeof(wmKeyMap), "wmKeyMap"));
    std::snprintf(km->idname, sizeof(km->idname), "View3D Generic");
    QVI_list_push_back(&QKE_userdef.keymaps, km);
    std::snprintf(QKE_userdef.tempdir, sizeof(QKE_userdef.tempdir), "/");
    settings_folder = folder.string();
    QVO_settings_folder_set(settings_folder.c_str());
    const std::filesystem::path doc = folder / QVO_STARTUP_FILE;
    ASSERT_EQ(QVO_write_file(QKE_globals.main, doc.c_str(), 0, nullptr), 1) << doc;
    // The override is dropped before the load; HOME still names the same folder.
    QVO_settings_folder_set(nullptr);
    set_file_version(doc, row.digits);
    QKE_userdef_free();
    QKE_userdef = UserDef{};

    UI_preferences_read_hook_install();
    QKE_globals.background = 1;
    /* The read window manager is released as the running program releases it. */
    wm_manager_free_callback_install();
    bContext *C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    // googletest allows one stdout capture at a time, so this one has to end before the next pass
    // begins another.
    testing::internal::CaptureStdout();
    EXPECT_EQ(WM_startup_document_load(C, nullptr), OPERATOR_FINISHED);
    testing::internal::GetCapturedStdout();
    CTX_free(C);
    QKE_undo_clear();
    QKE_globals.background = 0;

    const auto *read_theme = static_cast<const bTheme *>(QKE_userdef.themes.first);
    ASSERT_NE(read_theme, nullptr);
    EXPECT_STREQ(read_theme->name, "Mine");
    EXPECT_EQ(read_theme->tinfo.back[3], row.patched ? 255 : 0);
    // Expected in both rows although the theme was written with 0: a file marked 252 still gets
    // this step, while its back colour and key map name stay as written.
    EXPECT_EQ(read_theme->tv3d.lastsel_point[3], 255) << "patched up to 252";
    const auto *read_km = static_cast<const wmKeyMap *>(QKE_userdef.keymaps.first);
    ASSERT_NE(read_km, nullptr);
    EXPECT_STREQ(read_km->idname, row.patched ? "3D View Generic" : "View3D Generic");
    EXPECT_STREQ(QKE_userdef.tempdir, "/tmp/") << "the zero-field defaults apply to every version";
    EXPECT_EQ(QKE_userdef.dbl_click_time, 350);
    QKE_free_all();
    // Removed only after QKE_free_all, which still has the read window manager to release.
    QKE_set_windowmanager_free_callback(nullptr);
    QKE_userdef_free();
  }
  WM_module_hooks = saved_module_hooks;
  WM_window_hooks.ui_styles_setup = saved_styles_setup;
  QKE_userdef = saved_userdef;
  std::error_code ec;
  // The error_code overload does not throw, so a folder that cannot be removed does not fail the
  // test.
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
