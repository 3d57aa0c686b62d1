/* Document and window commands on real files in a temporary home: opening with and without the
 * stored interface and scripts, both recoveries, the start-up document written and read back,
 * the confirmations, and quitting in a child process. */

#include "WM_api.h"
#include "WM_builtin_operators.h"
#include "WM_document_api.h"
#include "WM_event_types.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_window_api.h"
#include "wm_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_undo.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"
#include "RNA_access.h"

#include "group_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include "wm_test_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Calls the registered window manager operators through their poll, invoke and exec callbacks and
// checks what they leave behind: the current main, the paths and flags in QKE_globals, the reports
// and the open file browser. WindowCommands prepares the temporary home and the registered types,
// and LinkAppend adds a library file and a current document with a selected object. Operators come
// from make() of the base fixture, get their properties set and are then run directly.
// Preferences, globals and the context are shared by the whole process, so tests put back what
// they change. The two quit tests use no fixture and fork, because the command ends its process.
std::vector<std::string> g_confirm_labels;

// Fixture for the commands that work on documents and windows. The popup hooks are saved before
// one is replaced, and everything a test may have read is freed before the home is left.
struct WindowCommands : WmCommandsTest {
  WM_PopupHooks saved_popups = {};

  void SetUp() override
  {
    commands_setup("qv_window_commands_");
    QKE_geometry_init();
    QVO_register_datablock_types();
    wm_manager_free_callback_install();
    wm_placeholder_spacetypes_register();
    saved_popups = WM_popup_hooks;
    g_confirm_labels.clear();
    // Records the question and opens no menu, so a test sees the label and nothing is confirmed.
    WM_popup_hooks.confirm_menu = [](bContext *, wmOperator *, const char *label) {
      g_confirm_labels.push_back(label);
    };
  }
  void TearDown() override
  {
    commands_teardown();
    QKE_undo_clear();
    QKE_free_all();
    QKE_userdef_free();
    wm_recent_files_free();
    WM_popup_hooks = saved_popups;
    // Reading documents sets these globals, and nothing else here clears them; the next test would
    // start with them.
    QKE_globals.relbase_valid = 0;
    QKE_globals.file_flags = 0;
    test_home.leave();
  }
  /* The current main with one scene called name, written to path; the scene is then renamed so
   * that reading the document back shows. */
  void write_document(const fs::path &path, const char *name)
  {
    Scene *scene = QKE_scene_add(name);
    // The assertion leaves only this helper, not the calling test, which then goes on without the
    // file.
    ASSERT_EQ(QVO_write_file(QKE_globals.main, path.c_str(), 0, nullptr), 1) << path;
    // An id name begins with a two-character type code, so the visible name starts at offset 2 and
    // has two bytes less room.
    QVI_str_copy_bounded(scene->id.name + 2, "Before", sizeof(scene->id.name) - 2);
  }
  // Searches the current main, so after a successful read it sees the scenes of the document just
  // read. The comparison skips the type code and must match in full.
  bool has_scene(const char *name) const
  {
    for (ID *id = static_cast<ID *>(QKE_globals.main->scenes.first); id;
         id = static_cast<ID *>(id->next)) {
      if (std::strcmp(id->name + 2, name) == 0) {
        return true;
      }
    }
    return false;
  }
};

// Both preferences are negative: a set bit turns the property off. With flag 0 both come out true,
// with both bits set both come out false.
TEST_F(WindowCommands, OpenTakesItsDefaultsFromThePreferences)
{
  QVI_str_copy_bounded(QKE_globals.document_path, "/d/current.quorv",
                       sizeof(QKE_globals.document_path));
  const struct {
    int user_flag;
    bool load_ui, use_scripts;
  } rows[] = {
      {0, true, true},
      {WM_USER_NO_UI_FROM_FILES, false, true},
      {WM_USER_SCRIPT_AUTOEXEC_OFF, true, false},
      {WM_USER_NO_UI_FROM_FILES | WM_USER_SCRIPT_AUTOEXEC_OFF, false, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.user_flag);
    QKE_userdef.flag = row.user_flag;
    wmOperator *op = make("WM_OT_open_mainfile");
    wmEvent e = {};
    // Invoke reads no document. It fills in the properties and opens the file browser, hence the
    // modal result.
    EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(string_of(op, "path"), "/d/current.quorv");
    EXPECT_EQ(bool(RNA_boolean_get(op->ptr, "load_ui")), row.load_ui);
    EXPECT_EQ(bool(RNA_boolean_get(op->ptr, "use_scripts")), row.use_scripts);
    EXPECT_TRUE(file_browser_opened(op));
    // Removes the browser's handler; otherwise it would still be on the window when the next
    // operator is invoked.
    QVI_list_free_links(&win->modalhandlers);

    /* Values the caller gave win over the preferences. */
    wmOperator *given = make("WM_OT_open_mainfile");
    // Both are set to true, which differs from the preference in the last three rows; there a
    // default written over the caller's value would show.
    RNA_boolean_set(given->ptr, "load_ui", 1);
    RNA_boolean_set(given->ptr, "use_scripts", 1);
    given->type->on_invoke(C, given, &e);
    EXPECT_TRUE(RNA_boolean_get(given->ptr, "load_ui"));
    EXPECT_TRUE(RNA_boolean_get(given->ptr, "use_scripts"));
    QVI_list_free_links(&win->modalhandlers);
  }
  QKE_userdef.flag = 0;
}

// Runs the four combinations of the two properties on one file, each through exec with the path
// already set, so no browser is involved.
TEST_F(WindowCommands, OpenReadsTheDocumentWithTheAskedFlags)
{
  const fs::path doc = home / "opened.quorv";
  write_document(doc, "Opened");
  for (const bool load_ui : {false, true}) {
    for (const bool use_scripts : {false, true}) {
      SCOPED_TRACE(std::string("load_ui ") + (load_ui ? "on" : "off") + ", use_scripts " +
                   (use_scripts ? "on" : "off"));
      wmOperator *op = make("WM_OT_open_mainfile");
      RNA_string_set(op->ptr, "path", doc.c_str());
      RNA_boolean_set(op->ptr, "load_ui", load_ui);
      RNA_boolean_set(op->ptr, "use_scripts", use_scripts);
      EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED) << first_report(op);
      EXPECT_TRUE(has_scene("Opened"));
      EXPECT_EQ(std::string(QKE_globals.document_path), doc.string());
      // The global flag has the opposite sense of the property: load_ui off sets QKE_FILE_NO_UI.
      EXPECT_EQ((QKE_globals.file_flags & QKE_FILE_NO_UI) != 0, !load_ui);
      EXPECT_EQ((QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC) != 0, use_scripts);
      EXPECT_TRUE(QKE_globals.relbase_valid);
    }
  }
  // The list keeps the latest document at its head, so after four reads of the same file that path
  // must be first.
  ASSERT_NE(QKE_globals.recent_files.first, nullptr);
  EXPECT_STREQ(static_cast<RecentFile *>(QKE_globals.recent_files.first)->filepath, doc.c_str());
}

TEST_F(WindowCommands, UnreadableDocumentsAreReportedWithPathAndReason)
{
  const fs::path missing = home / "missing.quorv";
  const fs::path not_a_document = home / "notes.quorv";
  {
    FILE *f = std::fopen(not_a_document.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("plain words, no document", f);
    // Closing flushes the text, so the file has its content before the command opens it.
    std::fclose(f);
  }
  const struct {
    fs::path path;
    std::string report;
  } rows[] = {
      {missing, "Cannot read " + missing.string() + ": No such file or directory"},
      {not_a_document, "Loading " + not_a_document.string() + " failed: "},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.path);
    wmOperator *op = make("WM_OT_open_mainfile");
    RNA_string_set(op->ptr, "path", row.path.c_str());
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED);
    // Compares as many characters as the row gives. The missing file's row includes the system's
    // reason, while the other stops after "failed: " and leaves the reader's own wording open.
    EXPECT_EQ(first_report(op).substr(0, row.report.size()), row.report);
  }
}

TEST_F(WindowCommands, RecoverLastSessionReadsQuitDocumentAsARecovery)
{
  char folder[1024];
  ASSERT_TRUE(QKE_undo_recovery_folder(folder));
  // The recovery folder must lie two levels below the temporary home. The assertion stops the test
  // before it writes a quit document anywhere else.
  ASSERT_EQ(fs::path(folder).parent_path().parent_path(), home) << "TEMP is the test's home";
  const fs::path quit = fs::path(folder) / QKE_UNDO_QUIT_FILE;

  // Tried first while no quit file exists, so the error names the path the command looks for by
  // itself; no path property is set.
  wmOperator *none = make("WM_OT_recover_last_session");
  EXPECT_EQ(none->type->on_exec(C, none), OPERATOR_CANCELLED);
  EXPECT_EQ(first_report(none), "Cannot read " + quit.string() + ": No such file or directory");

  /* A recovery keeps the path the session was saved from, which the document records. */
  QVI_str_copy_bounded(QKE_globals.main->name, "/work/session.quorv",
                       sizeof(QKE_globals.main->name));
  write_document(quit, "Recovered");
  QKE_globals.relbase_valid = 1;
  wmOperator *op = make("WM_OT_recover_last_session");
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED) << first_report(op);
  EXPECT_TRUE(has_scene("Recovered"));
  // An ordinary open leaves the path of the file it read here. A recovery leaves the recorded
  // path, so a later save goes to the session's document and not to the quit file.
  EXPECT_STREQ(QKE_globals.document_path, "/work/session.quorv");
  // The recover bit is off again when the command returns, so it cannot carry over to the next
  // read.
  EXPECT_EQ(QKE_globals.file_flags & QKE_FILE_RECOVER, 0);
}

TEST_F(WindowCommands, RecoverAutoSaveOffersTheAutosaveFile)
{
  char autosave[1024];
  ASSERT_TRUE(wm_autosave_path_make(autosave));
  wmOperator *op = make("WM_OT_recover_auto_save");
  wmEvent e = {};
  // The autosave file has not been written yet: invoke needs only its path.
  EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(string_of(op, "path"), autosave);
  EXPECT_TRUE(file_browser_opened(op));
  EXPECT_FALSE(RNA_boolean_get(op->ptr, "filter_folder")) << "documents only";

  write_document(autosave, "Autosaved");
  // Runs the same operator again without setting a path, so exec reads the file that invoke put
  // into the property.
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED) << first_report(op);
  EXPECT_TRUE(has_scene("Autosaved"));
  EXPECT_EQ(QKE_globals.file_flags & QKE_FILE_RECOVER, 0);
}

TEST_F(WindowCommands, ConfirmationsAskWithTheOperatorsName)
{
  const struct {
    const char *idname, *label;
  } rows[] = {
      {"WM_OT_read_homefile", "Reload Start-Up File"},
      {"WM_OT_save_homefile", "Save User Settings"},
      {"WM_OT_exit_quorvix", "Exit Quorvix"},
  };
  for (const auto &row : rows) {
    g_confirm_labels.clear();
    wmOperator *op = make(row.idname);
    wmEvent e = {};
    // Cancelled here means that the question has taken over and this call did nothing more. The
    // list must hold exactly one label, so asking twice would fail too.
    EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_CANCELLED) << row.idname;
    EXPECT_EQ(g_confirm_labels, std::vector<std::string>{row.label}) << row.idname;
  }
}

TEST_F(WindowCommands, HomeFileSavedAndReadBack)
{
  QKE_globals.background = 1; /* the start-up document's window manager opens no windows */
  QKE_scene_add("Mine");
  wmOperator *save = make("WM_OT_save_homefile");
  EXPECT_EQ(save->type->on_exec(C, save), OPERATOR_FINISHED) << first_report(save);
  EXPECT_TRUE(fs::exists(home / QVO_STARTUP_FILE));

  // The order matters. The user pass reads "Mine" back from the saved file; the factory pass must
  // then lose it, which shows that it replaced the main and ignored the file.
  for (const bool factory : {false, true}) {
    SCOPED_TRACE(factory ? "factory" : "user");
    wmOperator *read = make("WM_OT_read_homefile");
    RNA_boolean_set(read->ptr, "factory", factory);
    EXPECT_EQ(read->type->on_exec(C, read), OPERATOR_FINISHED);
    EXPECT_EQ(has_scene("Mine"), !factory);
    // The read brings in the document's own window manager, so the context is pointed back at the
    // fixture's for the next pass and for the teardown.
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, win);
  }
  QKE_globals.background = 0;
}

TEST_F(WindowCommands, WindowCommandsNeedAWindow)
{
  for (const char *idname :
       {"WM_OT_window_duplicate", "WM_OT_read_homefile", "WM_OT_save_homefile",
        "WM_OT_window_fullscreen_toggle", "WM_OT_exit_quorvix", "WM_OT_open_mainfile",
        "WM_OT_link_append", "WM_OT_recover_last_session", "WM_OT_recover_auto_save"}) {
    // Only the poll is asked, so even the quit command can be in this list. Each poll must accept
    // the window first; otherwise a poll that always refuses would pass.
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    ASSERT_NE(ot, nullptr) << idname;
    CTX_set_window(C, win);
    EXPECT_TRUE(ot->on_poll(C)) << idname;
    CTX_set_window(C, nullptr);
    EXPECT_FALSE(ot->on_poll(C)) << idname;
  }
  CTX_set_window(C, win);

  /* A temporary full-screen window is not duplicated. */
  bScreen temporary = {};
  temporary.full = 3;
  win->screen = &temporary;
  EXPECT_FALSE(WM_operatortype_lookup_silent("WM_OT_window_duplicate")->on_poll(C));
  // The screen is a local, so the window must drop it before the test ends.
  win->screen = nullptr;
}

TEST_F(WindowCommands, TheCommandsRegisterInTheirOrder)
{
  std::vector<std::string> names;
  // Walks the list from its head. Adding, dropping or moving a registration changes the result,
  // and the expected list must then change with it.
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    names.push_back(ot->idname);
  }
  const std::vector<std::string> expected = {
      "WM_OT_window_duplicate",     "WM_OT_read_homefile",
      "WM_OT_save_homefile",        "WM_OT_window_fullscreen_toggle",
      "WM_OT_exit_quorvix",         "WM_OT_open_mainfile",
      "WM_OT_link_append",          "WM_OT_recover_last_session",
      "WM_OT_recover_auto_save",
      "WM_OT_save_as_mainfile",     "WM_OT_save_mainfile",
      "WM_OT_redraw_timer",         "WM_OT_memory_statistics",
      "WM_OT_debug_menu",           "WM_OT_splash",
      "WM_OT_search_menu",          "WM_OT_call_menu",
      "WM_OT_collada_export",       "WM_OT_collada_import",
      "WM_OT_context_set_int",      "WM_OT_context_scale_int",
      "WM_OT_context_toggle",       "WM_OT_context_set_enum",
  };
  EXPECT_EQ(names, expected);
}

/* A library document with the objects "Cube" and "Sphere" and the group "Set" holding the
 * cube; the current document is "doc.quorv" in the home with a scene and a selected object. */
struct LinkAppend : WindowCommands {
  // The library exists only as a file once SetUp is done. The base called mine starts selected,
  // and the tests read its select bit to learn whether a command touched the selection.
  fs::path library;
  Scene *scene = nullptr;
  Base *mine = nullptr;

  void SetUp() override
  {
    // The base fixture comes first: it provides the home for the library path and registers the
    // data-block types that writing needs.
    WindowCommands::SetUp();
    library = home / "lib.quorv";
    // The library is built in a main of its own, so its objects never enter the current one.
    Main *lib = MEM_calloc_struct<Main>("test library main");
    auto add = [&](short code, const char *name) {
      return QKE_id_create_in_list(QKE_main_list_of_idcode(lib, code), code, name);
    };
    Object *cube = reinterpret_cast<Object *>(add(ID_OB, "Cube"));
    add(ID_OB, "Sphere");
    Group *set = reinterpret_cast<Group *>(add(ID_GR, "Set"));
    cube->flag |= OB_FROMGROUP;
    GroupObject *go = MEM_calloc_struct<GroupObject>("test group object");
    go->ob = cube;
    QVI_list_push_back(&set->gobject, go);
    QVI_str_copy_bounded(lib->name, library.c_str(), sizeof(lib->name));
    ASSERT_EQ(QVO_write_file(lib, library.c_str(), 0, nullptr), 1);
    // From here on "Cube" and "Sphere" can reach the current main only by being read from the
    // file.
    QKE_main_destroy(lib);

    // Gives the current document a path to be recognised by. No file is written there, so refusing
    // it as a library must rest on the path and not on reading it.
    QVI_str_copy_bounded(QKE_globals.main->name, (home / "doc.quorv").c_str(),
                         sizeof(QKE_globals.main->name));
    scene = QKE_scene_add("Scene");
    scene->lay = 1;
    CTX_set_scene(C, scene);
    Object *ob = reinterpret_cast<Object *>(
        QKE_id_create_in_list(&QKE_globals.main->objects, ID_OB, "Mine"));
    mine = QKE_scene_add_base(scene, ob);
    mine->flag |= BA_SELECT;
  }
  // Sets what the file browser would have chosen. The directory runs on into the library file, as
  // in "lib.quorv/Object/", and the filename is the data-block's name.
  wmOperator *link_op(const std::string &directory, const char *filename, bool link)
  {
    wmOperator *op = make("WM_OT_link_append");
    RNA_string_set(op->ptr, "directory", directory.c_str());
    RNA_string_set(op->ptr, "filename", filename);
    RNA_boolean_set(op->ptr, "link", link);
    return op;
  }
  // Returns the first object of that name in the current main, or null. Linked and local objects
  // share this list, so a caller that cares must look at id.lib.
  Object *object(const char *name) const
  {
    for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id;
         id = static_cast<ID *>(id->next)) {
      if (std::strcmp(id->name + 2, name) == 0) {
        return reinterpret_cast<Object *>(id);
      }
    }
    return nullptr;
  }
  // Counts the scene's bases whose object instances a group. A base without an object counts as
  // none.
  int group_instances() const
  {
    int count = 0;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      count += base->object && base->object->dup_group;
    }
    return count;
  }
  // Looks through each list of the main; the array of lists ends with a null pointer. The tag
  // tells old data-blocks from newly read ones during a link, so one left behind would mislead the
  // next.
  bool any_pre_existing_tag() const
  {
    ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
    QKE_main_list_array(QKE_globals.main, lists);
    for (int i = 0; lists[i]; i++) {
      for (ID *id = static_cast<ID *>(lists[i]->first); id; id = static_cast<ID *>(id->next)) {
        if (id->flag & ID_FLAG_PRE_EXISTING) {
          return true;
        }
      }
    }
    return false;
  }
};

TEST_F(LinkAppend, WrongChoicesAreReportedAndChangeNothing)
{
  const std::string lib = library.string();
  const std::string missing = (home / "gone.quorv").string();
  const std::string current = (home / "doc.quorv").string();
  const struct {
    std::string directory;
    const char *filename;
    std::string report;
  } rows[] = {
      {home.string() + "/", "Cube", "Not a library"},
      {lib + "/", "Cube", "Nothing indicated"},
      {lib + "/Object/", "", "Nothing indicated"},
      {lib + "/Nonsense/", "Cube", "Nothing indicated"},
      {current + "/Object/", "Cube", "Cannot use current file as library"},
      {missing + "/Object/", "Cube",
       "Cannot read library " + missing + ": No such file or directory"},
  };
  // The rows fail in turn for a directory without a library file, a library without a type folder,
  // an empty name, an unknown type folder, the current document and a missing file.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.directory);
    wmOperator *op = link_op(row.directory, row.filename, true);
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED);
    EXPECT_EQ(first_report(op), row.report);
    // The selection must survive, so a refused choice has to be found before autoselect clears
    // anything.
    EXPECT_TRUE(mine->flag & BA_SELECT) << "the selection stays";
    EXPECT_EQ(object("Cube"), nullptr);
  }
}

TEST_F(LinkAppend, LinkingKeepsTheLibraryAppendingMakesLocal)
{
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "link" : "append");
    const std::string directory = library.string() + "/Object/";
    // Each pass takes another object, so the append cannot be satisfied by the cube that the first
    // pass linked.
    wmOperator *op = link_op(directory, link ? "Cube" : "Sphere", link);
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED) << first_report(op);
    Object *ob = object(link ? "Cube" : "Sphere");
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(ob->id.lib != nullptr, link);
    EXPECT_FALSE(mine->flag & BA_SELECT) << "autoselect deselects what was there";
    // The new object's base is added at the end of the scene's list.
    auto *last = static_cast<Base *>(scene->base.last);
    EXPECT_EQ(last->object, ob);
    EXPECT_STREQ(QKE_globals.library_path, directory.c_str());
    EXPECT_FALSE(any_pre_existing_tag());
    // Selects the old object again, so the second pass can see it being deselected.
    mine->flag |= BA_SELECT;
  }
}

TEST_F(LinkAppend, EveryChosenFileIsTaken)
{
  // The filename stays empty, so the names can come only from the "files" collection filled below.
  wmOperator *op = link_op(library.string() + "/Object/", "", true);
  for (const char *name : {"Cube", "Sphere"}) {
    PointerRNA item;
    RNA_collection_add(op->ptr, "files", &item);
    RNA_string_set(&item, "name", name);
  }
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED) << first_report(op);
  EXPECT_NE(object("Cube"), nullptr);
  EXPECT_NE(object("Sphere"), nullptr);
}

TEST_F(LinkAppend, ALinkedSceneGetsNoGroupInstances)
{
  for (const bool linked_scene : {false, true}) {
    SCOPED_TRACE(linked_scene ? "linked scene" : "local scene");
    Library *other = nullptr;
    if (linked_scene) {
      other = reinterpret_cast<Library *>(
          QKE_id_create_in_list(&QKE_globals.main->libraries, ID_LI, "scenes"));
      QVI_str_copy_bounded(other->filename, (home / "scenes.quorv").c_str(),
                           sizeof(other->filename));
      QVI_str_copy_bounded(other->name, other->filename, sizeof(other->name));
      // A scene with a library pointer counts as linked; no scene file has to exist for this.
      scene->id.lib = other;
    }
    // The instance made in the first pass stays in the scene, so the test compares the difference:
    // 0 to 1 for the local scene, then 1 to 1 for the linked one.
    const int before = group_instances();
    wmOperator *op = link_op(library.string() + "/Group/", "Set", false);
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED) << first_report(op);
    EXPECT_EQ(group_instances() - before, linked_scene ? 0 : 1);
    // The linked scene is no failure: the command still finishes, and the report says why no
    // instance was made.
    EXPECT_EQ(first_report(op),
              linked_scene ? "Scene 'Scene' is linked, group instance disabled" : "");
    // Makes the scene local again before the next pass and the teardown.
    scene->id.lib = nullptr;
  }
}

TEST_F(LinkAppend, InvokeTakesTheRelativePreferenceAndTheLastLibraryFolder)
{
  QVI_str_copy_bounded(QKE_globals.library_path, "/libs/last.quorv/Object/",
                       sizeof(QKE_globals.library_path));
  for (const bool relative : {false, true}) {
    QKE_userdef.flag = relative ? WM_USER_RELATIVE_PATHS : 0;
    wmOperator *op = make("WM_OT_link_append");
    wmEvent e = {};
    EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(bool(RNA_boolean_get(op->ptr, "relative_path")), relative);
    // The browser starts in the folder the last link used, including its type folder.
    EXPECT_EQ(string_of(op, "path"), "/libs/last.quorv/Object/");
    EXPECT_TRUE(file_browser_opened(op));
    QVI_list_free_links(&win->modalhandlers);
  }
  QKE_userdef.flag = 0;

  /* A path given by the caller runs at once. */
  wmOperator *given = link_op(library.string() + "/Object/", "Cube", true);
  RNA_string_set(given->ptr, "path", (library.string() + "/Object/Cube").c_str());
  wmEvent e = {};
  // Finished instead of modal shows that no browser was opened and that exec ran within invoke.
  EXPECT_EQ(given->type->on_invoke(C, given, &e), OPERATOR_FINISHED) << first_report(given);
  EXPECT_NE(object("Cube"), nullptr);
}

/* Quitting never returns: run in a child whose exit status and console are read. */
TEST(ExitCommand, QuitsWithStatusZeroAndFreesTheOperator)
{
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // Sends the child's standard output into the pipe, where the parent can read it.
    dup2(out[1], STDOUT_FILENO);
    QKE_globals_init();
    QKE_kernel_init();
    QKE_globals.background = 1;
    RNA_init();
    wm_operatortypes_register();
    bContext *C = CTX_create();
    wmOperator *op = wm_operator_instance_create(
        nullptr, WM_operatortype_lookup_silent("WM_OT_exit_quorvix"), nullptr, nullptr);
    // Calls exec directly, with no window in the context, which the command's poll would refuse.
    op->type->on_exec(C, op);
    // Reached only if the command returns. Status 99 then fails the check for 0, and _exit keeps
    // the child from running on into the parent's tests.
    _exit(99);
  }
  // The parent must close its own write end, or read would never report the end of the output.
  close(out[1]);
  std::string console;
  char buffer[4096];
  ssize_t n;
  // Reads to the end before waiting: a child blocked on a full pipe would never exit, and waitpid
  // would wait for it for ever.
  while ((n = read(out[0], buffer, sizeof(buffer))) > 0) {
    console.append(buffer, size_t(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit status means something only after a normal exit; a child killed by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The match is exact, so anything else printed to standard output would fail as well.
  EXPECT_EQ(console, "\nQuorvix quit\n");
}

/* From a script the quit waits for the main loop: ending the interpreter inside its own call
 * hung the program for ever. */
TEST(ExitCommand, FromAScriptTheQuitWaitsForTheMainLoop)
{
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    QKE_globals_init();
    QKE_kernel_init();
    QKE_globals.background = 1;
    RNA_init();
    wm_operatortypes_register();
    bContext *C = CTX_create();
    wmWindow win = {};
    // The command's poll needs a window, and this call goes through the operator system instead of
    // straight to exec.
    CTX_set_window(C, &win);
    const int result = WM_operator_call_with_reports(
        C, WM_operatortype_lookup_silent("WM_OT_exit_quorvix"), WM_OP_EXEC_DEFAULT, nullptr,
        nullptr);
    std::printf("returned %d\n", result);
    // _exit does not flush stdio, and output to a pipe is buffered, so without this the line would
    // be lost.
    std::fflush(stdout);
    // A status unlike the 0 of a real quit: if the command ended the process inside the call, the
    // parent would not see 7.
    _exit(7);
  }
  close(out[1]);
  std::string console;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof(buffer))) > 0) {
    console.append(buffer, size_t(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  // The line is printed after the call, so it shows that the command returned as finished and that
  // the quit message did not appear.
  EXPECT_EQ(console, "returned " + std::to_string(OPERATOR_FINISHED) + "\n");
}

} // namespace
