/* Shared by the session tests: a running program in miniature (globals with a current main
 * database, every kernel type and document type registered, a context), a document made of a
 * scene, a material and a text whose contents name the state they belong to, a running interface
 * (window manager, window, screen) to see what survives a load, and a temporary folder. Every
 * hook, preference and global the tests change is put back afterwards. */
#pragma once

#include "QKE_document.h"
#include "QKE_session.h"
#include "QKE_undo.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_text.h"

#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_sysdirs.h"

#include "material_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "text_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qke_sessiontest
{

/* A temporary folder removed with everything in it. */
struct TempDir {
  std::filesystem::path path;
  TempDir()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qsession_XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir()
  {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string operator/(const std::string &name) const { return (path / name).string(); }
};

/* The text of a text block, lines joined with '\n'. */
inline std::string text_contents(const Text *text)
{
  std::string out;
  for (const TextLine *line = static_cast<const TextLine *>(text->lines.first); line;
       line = line->next) {
    if (line != text->lines.first) {
      out += '\n';
    }
    out += line->line ? line->line : "";
  }
  return out;
}

/* The report texts in order. */
inline std::vector<std::string> report_texts(const ReportList &reports)
{
  std::vector<std::string> texts;
  for (const Report *r = static_cast<const Report *>(reports.list.first); r; r = r->next) {
    texts.push_back(r->message);
  }
  return texts;
}

struct SessionFixture : testing::Test {
  bContext *C = nullptr;
  TempDir tmp;
  UserDef saved_userdef = {};
  QKE_SessionHooks saved_hooks = {};

  void SetUp() override
  {
    saved_userdef = QKE_userdef;
    saved_hooks = QKE_session_hooks;
    QKE_globals_init();
    QKE_kernel_init();
    QVO_register_datablock_types();
    QKE_session_hooks = {};
    QKE_userdef = UserDef();
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
  }

  void TearDown() override
  {
    QKE_undo_clear();
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_userdef_free();
    QKE_userdef = saved_userdef;
    QKE_session_hooks = saved_hooks;
    QVO_settings_folder_set(nullptr);
    QVI_sysdirs_set_temp_preference(nullptr);
  }

  Main *bmain() { return QKE_globals.main; }

  /* The document: scene "Scene", material "Mat" with red r, text "Notes" holding contents. */
  void make_document(float r, const std::string &contents)
  {
    QKE_scene_add("Scene");
    Material *ma = QKE_material_add("Mat");
    ma->r = r;
    Text *text = QKE_text_add_empty("Notes");
    QKE_text_write(text, contents.c_str());
  }

  /* Changes the document in place to another state. */
  void change_document(float r, const std::string &contents)
  {
    material()->r = r;
    Text *text = this->text();
    QKE_text_clear(text);
    QKE_text_write(text, contents.c_str());
  }

  Material *material() { return static_cast<Material *>(bmain()->materials.first); }
  Text *text() { return static_cast<Text *>(bmain()->texts.first); }
  Scene *scene() { return static_cast<Scene *>(bmain()->scenes.first); }

  /* Checks that the current main holds exactly the document of that state. */
  void expect_document(float r, const std::string &contents)
  {
    ASSERT_EQ(QVI_list_count(&bmain()->scenes), 1);
    ASSERT_EQ(QVI_list_count(&bmain()->materials), 1);
    ASSERT_EQ(QVI_list_count(&bmain()->texts), 1);
    EXPECT_STREQ(scene()->id.name, "SCScene");
    EXPECT_STREQ(material()->id.name, "MAMat");
    EXPECT_FLOAT_EQ(material()->r, r);
    EXPECT_STREQ(text()->id.name, "TXNotes");
    EXPECT_EQ(text_contents(text()), contents);
    EXPECT_EQ(CTX_get_main(C), bmain());
  }

  /* The running interface: a window manager with one window showing screen "Layout". */
  struct Interface {
    wmWindowManager *wm;
    wmWindow *win;
    bScreen *screen;
  };

  Interface add_interface()
  {
    Interface ui = {};
    ui.wm = reinterpret_cast<wmWindowManager *>(
        QKE_id_create_in_list(&bmain()->window_managers, ID_WM, "WinMan"));
    ui.screen =
        reinterpret_cast<bScreen *>(QKE_id_create_in_list(&bmain()->screens, ID_SR, "Layout"));
    ui.win = MEM_calloc_struct<wmWindow>("window");
    ui.win->winid = 1;
    ui.win->screen = ui.screen;
    QVI_list_push_back(&ui.wm->windows, ui.win);
    ui.screen->scene = scene();
    CTX_set_window_manager(C, ui.wm);
    CTX_set_screen(C, ui.screen);
    CTX_set_scene(C, scene());
    return ui;
  }

  /* Saves the current main as a document file at path. */
  void save(const std::string &path, int save_flags = 0)
  {
    ASSERT_EQ(QVO_write_file(bmain(), path.c_str(), save_flags, nullptr), 1);
  }

  /* Turns global undo on with steps steps and budget megabytes. */
  void enable_undo(int steps, int budget = 0)
  {
    QKE_userdef.uiflag |= USER_GLOBALUNDO;
    QKE_userdef.undosteps = short(steps);
    QKE_userdef.undomemory = short(budget);
  }

  std::vector<std::string> stack_names()
  {
    std::vector<std::string> names;
    for (const UndoElem *step = static_cast<const UndoElem *>(QKE_undo_stack()->first); step;
         step = step->next) {
      names.push_back(step->name);
    }
    return names;
  }
};

} // namespace qke_sessiontest
