/* The document a game starts next: "//" names relative to the running document, a name retried
 * with "//" in front, and two failed loads that leave everything as it was. */
#include "QV_NextGameDocument.h"

#include "kept_hook_tables.h"
#include "mesh_fixture.h"
#include "tempdir.h"

#include "DV_DocumentPaths.h"
#include "MEM_guardedalloc.h"
#include "TextString.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QVI_string.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/* b.quorv (scene "Bee") beside the editor's a.quorv (scene "Aye"); the working folder is an
 * empty one, so a bare name does not load. */
class NextGameDocument : public MeshTest
{
protected:
  void SetUp() override
  {
    MeshTest::SetUp();
    QVO_register_datablock_types();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    /* The current scene is the one of the window's screen. */
    Scene *bee = QKE_scene_add("Bee");
    QKE_scene_add("Second");
    auto *screen = reinterpret_cast<bScreen *>(
        QKE_id_create_in_list(&QKE_globals.main->screens, ID_SR, "Screen"));
    screen->scene = bee;
    auto *wm = reinterpret_cast<wmWindowManager *>(
        QKE_id_create_in_list(&QKE_globals.main->window_managers, ID_WM, "WinMan"));
    wmWindow *win = MEM_calloc_struct<wmWindow>("test window");
    win->screen = screen;
    QVI_list_push_back(&wm->windows, win);
    ASSERT_EQ(QVO_write_file(QKE_globals.main, (dir.path + "/b.quorv").c_str(), 0, nullptr), 1);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    QKE_scene_add("Aye");
    editor_path = dir.path + "/a.quorv";
    QVI_str_copy_bounded(QKE_globals.main->name, editor_path.c_str(), sizeof(Main::name));
    QVI_str_copy_bounded(QKE_globals.document_path, editor_path.c_str(),
                         sizeof(QKE_globals.document_path));
    std::filesystem::create_directory(dir.path + "/elsewhere");
    saved_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path + "/elsewhere");
    editor();
  }
  void TearDown() override
  {
    QV_FreeNextGameDocument(&next);
    std::filesystem::current_path(saved_cwd);
    MeshTest::TearDown();
  }
  /* As the game start sets it up from the editor. */
  void editor()
  {
    QV_FreeNextGameDocument(&next);
    next = QV_NextGameDocument();
    next.main = QKE_globals.main;
    std::strcpy(next.start_scene_name, "Aye");
    QVI_str_copy_bounded(next.document_path, editor_path.c_str(), sizeof(next.document_path));
    QVI_str_copy_bounded(QKE_globals.document_path, editor_path.c_str(),
                         sizeof(QKE_globals.document_path));
  }
  int load(const std::string &name, std::string *out)
  {
    testing::internal::CaptureStdout();
    const int request = QV_LoadNextGameDocument(TextString(name.c_str()), &next);
    *out = testing::internal::GetCapturedStdout();
    return request;
  }

  KeptHookTables hook_tables;
  TempDir dir;
  std::string editor_path;
  std::filesystem::path saved_cwd;
  QV_NextGameDocument next;
};

TEST_F(NextGameDocument, NamesLoadRelativeToTheRunningDocumentOrEndTheGame)
{
  const std::string b = dir.path + "/b.quorv";
  const std::string long_name = std::string(300, 'x') + ".quorv";
  struct Row {
    const char *name;
    std::string exit_text;
    int request;
    /* Each failed try, in order; empty: loaded at once. */
    std::vector<std::string> failures;
  };
  const Row rows[] = {
      {"relative to the document", "//b.quorv", 0, {}},
      {"bare name retried with //", "b.quorv", 0, {"Loading b.quorv failed: "}},
      {"both tries fail",
       "missing.quorv",
       1,
       {"Loading missing.quorv failed: ", "Loading " + dir.path + "/missing.quorv failed: "}},
      {"too long to hold", long_name, 1,
       {"Loading " + long_name + " failed: path longer than 239 bytes\n"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    editor();
    Main *editor_main = QKE_globals.main;
    std::string out;
    EXPECT_EQ(load(row.exit_text, &out), row.request);
    size_t at = 0;
    for (const std::string &failure : row.failures) {
      at = out.find(failure, at);
      ASSERT_NE(at, std::string::npos) << out;
      at += failure.size();
    }
    EXPECT_EQ(out.find("Loading", at), std::string::npos) << out;
    if (row.request == 0) {
      ASSERT_NE(next.loaded, nullptr);
      EXPECT_EQ(next.main, next.loaded->main);
      EXPECT_STREQ(next.main->name, b.c_str());
      EXPECT_STREQ(next.start_scene_name, "Bee");
      EXPECT_STREQ(next.document_path, b.c_str());
      EXPECT_STREQ(QKE_globals.document_path, b.c_str());
      EXPECT_STREQ(DV_CurrentDocumentPath(), b.c_str());
    }
    else {
      EXPECT_EQ(next.loaded, nullptr);
      EXPECT_EQ(next.main, editor_main);
      EXPECT_STREQ(next.start_scene_name, "Aye");
      EXPECT_STREQ(next.document_path, editor_path.c_str());
      EXPECT_STREQ(QKE_globals.document_path, editor_path.c_str());
    }
  }
}

/* The game that failed to start another one ends from the document it ran: that document's
 * scenes are still there to be read while the run tears down. */
TEST_F(NextGameDocument, AFailedLoadKeepsTheDocumentLoadedBefore)
{
  std::string out;
  ASSERT_EQ(load("//b.quorv", &out), 0) << out;
  QuorvFileData *running = next.loaded;
  EXPECT_EQ(load("//missing.quorv", &out), 1);
  EXPECT_EQ(next.loaded, running);
  ASSERT_EQ(next.main, running->main);
  const Scene *scene = static_cast<const Scene *>(next.main->scenes.first);
  ASSERT_NE(scene, nullptr);
  EXPECT_STREQ(scene->id.name + 2, "Bee");
  EXPECT_STREQ(next.start_scene_name, "Bee");
}

/* A restart leaves no exit text: the document loaded last loads again from its file. */
TEST_F(NextGameDocument, AnEmptyExitTextLoadsTheLastPathAgain)
{
  std::string out;
  ASSERT_EQ(load("//b.quorv", &out), 0) << out;
  QuorvFileData *first = next.loaded;
  ASSERT_EQ(load("", &out), 0) << out;
  EXPECT_NE(next.loaded, first);
  EXPECT_STREQ(next.start_scene_name, "Bee");
}

}  // namespace
