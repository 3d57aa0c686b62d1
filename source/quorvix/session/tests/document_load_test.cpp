/* Loading documents into the running program: which interface survives, which global flags stay
 * the program's, what a failed read leaves (nothing but reports), the path recorded, legacy
 * animation, user preferences carried by a document, path cleaning and the release at exit. */

#include "session_fixture.h"

#include "QKE_image.h"
#include "QKE_object.h"

#include "QVI_string.h"

#include "IMB_cache.h"
#include "IMB_imbuf.h"

#include "image_types.h"
#include "object_types.h"
#include "sequence_types.h"
#include "sound_types.h"

#include <fstream>
#include <functional>

using namespace qke_sessiontest;

namespace
{

using DocumentLoad = SessionFixture;

/* A read result made by hand around a new main database, for the set-up alone. */
QuorvFileData *make_read_result(short versionfile)
{
  // The allocation is zeroed, so there are no preferences, current scene or screen, and the new
  // main has no screens, which puts QKE_setup_app_data in its keep-interface mode. The result
  // belongs to that call, which makes the main current and frees the rest, so a test must neither
  // free it nor use it twice.
  QuorvFileData *bfd = MEM_calloc_struct<QuorvFileData>("quorvfiledata");
  bfd->main = MEM_calloc_struct<Main>("main");
  bfd->main->versionfile = versionfile;
  bfd->type = QVO_FILEDATA_TYPE_DOCUMENT;
  return bfd;
}

// Kept at namespace scope, like the list below, because the session hooks are plain function
// pointers: a lambda assigned to one cannot capture locals. The values outlast a test, so each
// user resets them first.
int g_converted = 0;
std::vector<std::string> g_exit_calls;

} // namespace

TEST_F(DocumentLoad, DocumentWithoutScreensKeepsTheRunningWindowsWhateverTheFileFlags)
{
  // Both rows end in QKE_KEEP_INTERFACE, because the empty screen list is tested before
  // QKE_FILE_NO_UI. In that mode the set-up leaves the running file flags alone, hence the last
  // check of each row.
  const struct {
    const char *name;
    int file_flags;
  } rows[] = {{"load interface asked", 0}, {"no interface asked", QKE_FILE_NO_UI}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The row before left a loaded document with a kept interface in place, so each row starts
    // from a new database. The context holds its own pointer to the main and has to be given the
    // new one as well.
    QKE_main_destroy(QKE_globals.main);
    QKE_globals_init();
    CTX_set_main(C, bmain());
    make_document(0.5f, "from the file");
    const std::string path = tmp / "no_screens.quorv";
    save(path);
    change_document(0.25f, "running");
    // Added after the save, so the file holds no screens while the running program does.
    const Interface ui = add_interface();
    Scene *old_scene = scene();
    QKE_globals.file_flags = row.file_flags;

    testing::internal::CaptureStdout();
    EXPECT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read quorv: " + path + "\n");

    expect_document(0.5f, "from the file");
    // The new scene is read while the old main still exists, so the two cannot share an address.
    // The old one has been freed by now: its pointer may be compared but not followed.
    EXPECT_NE(scene(), old_scene);
    ASSERT_EQ(QVI_list_count(&bmain()->window_managers), 1);
    // The set-up swaps the list heads between the two mains and copies no block, so the very same
    // window manager, screen and window must turn up in the new main.
    EXPECT_EQ(bmain()->window_managers.first, ui.wm);
    EXPECT_EQ(bmain()->screens.first, ui.screen);
    EXPECT_EQ(ui.wm->windows.first, ui.win);
    EXPECT_EQ(ui.win->screen, ui.screen);
    EXPECT_EQ(CTX_get_window_manager(C), ui.wm);
    EXPECT_EQ(CTX_get_screen(C), ui.screen);
    /* The kept screen shows the document's scene. */
    EXPECT_EQ(ui.screen->scene, scene());
    EXPECT_EQ(CTX_get_scene(C), scene());
    EXPECT_EQ(QKE_globals.file_flags, row.file_flags);
  }
}

/* Names made after a read come from the read document's blocks, not from what the running one
 * held (whose database may have had the same address); the screens kept over the read are
 * named among the new database's too. */
TEST_F(DocumentLoad, NamesAfterAReadComeFromTheReadDocument)
{
  make_document(0.5f, "names");
  for (int i = 0; i < 2; i++) {
    ASSERT_NE(QKE_object_create_bare(OB_EMPTY, "Cube"), nullptr);
  }
  const std::string path = tmp / "names.quorv";
  save(path);
  // Made after the save, these three take names that the file does not know. They are what a name
  // index left over from the old database would still count.
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(QKE_object_create_bare(OB_EMPTY, "Cube"), nullptr);
  }
  const Interface ui = add_interface();
  ASSERT_TRUE(QKE_id_name_index_agrees());

  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(QKE_id_name_index_agrees());
  EXPECT_EQ(bmain()->screens.first, ui.screen);

  // The file holds Cube and Cube.001, so the next free name is Cube.002. Had the three later cubes
  // still been counted, the result would have been Cube.005.
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Cube");
  ASSERT_NE(ob, nullptr);
  EXPECT_STREQ(ob->id.name, "OBCube.002");
  // The kept screen already bears the name Layout and now sits in the new main's list, so a second
  // one has to become Layout.001. Plain Layout here would mean that the swapped-in screens were
  // missing from the index.
  ID *screen = QKE_id_create_in_list(&bmain()->screens, ID_SR, "Layout");
  ASSERT_NE(screen, nullptr);
  EXPECT_STREQ(screen->name, "SRLayout.001");
  EXPECT_TRUE(QKE_id_name_index_agrees());
}

TEST_F(DocumentLoad, DebugScriptAndKeepBitsStayThePrograms)
{
  // The expected value is the program's bits within 0x1000, 0x2000 and 0x2, joined with the
  // document's bits outside them. In the last row the program has 0x2020 and the document 0x1:
  // 0x2000 stays, 0x20 is dropped and 0x1 comes in, giving 0x2001.
  const struct {
    const char *name;
    int program, document, expected;
  } rows[] = {
      {"document grants itself scripts and debug", 0, 0x1000 | 0x2000 | 0x2 | 0x40, 0x40},
      {"program bits survive a document without them", 0x1000 | 0x2000 | 0x2, 0x10,
       0x1000 | 0x2000 | 0x2 | 0x10},
      {"other bits come from the document", 0x20 | 0x2000, 0x1, 0x2000 | 0x1},
  };
  make_document(0.5f, "flags");
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = tmp / "flags.quorv";
    // Saving takes the flags from the globals, so they hold the document's value while the file is
    // written and get the program's value only afterwards, just before the read.
    QKE_globals.flags = row.document;
    save(path);
    QKE_globals.flags = row.program;
    testing::internal::CaptureStdout();
    ASSERT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(QKE_globals.flags, row.expected);
  }
}

TEST_F(DocumentLoad, FailedReadChangesOnlyTheReportList)
{
  make_document(0.5f, "kept");
  const Interface ui = add_interface();
  std::strcpy(QKE_globals.document_path, "/work/current.quorv");
  QKE_globals.flags = 0x1000 | 0x40;
  QKE_globals.file_flags = QKE_FILE_COMPRESS;
  Main *main_before = bmain();

  const std::string missing = tmp / "missing.quorv";
  const std::string not_a_document = tmp / "notes.txt";
  std::ofstream(not_a_document) << "these are not the bytes of a document";
  const std::string bytes = "QUORVIX-v252 and then nothing";

  // Reads from a path and from memory are wrapped in one callable type so that the same checks run
  // on both. The prefix differs because a document in memory has no path to name.
  const struct {
    const char *name;
    std::function<int(ReportList *)> read;
    std::string prefix;
  } rows[] = {
      {"missing file", [&](ReportList *r) { return QKE_read_file(C, missing.c_str(), r); },
       "Loading " + missing + " failed: "},
      {"not a document", [&](ReportList *r) { return QKE_read_file(C, not_a_document.c_str(), r); },
       "Loading " + not_a_document + " failed: "},
      {"memory",
       [&](ReportList *r) {
         return QKE_read_file_from_memory(C, bytes.data(), int(bytes.size()), r);
       },
       "Loading failed: "},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    // QKE_read_file prints its "read quorv" line before it tries to read, so there is output to
    // swallow even when the read fails.
    testing::internal::CaptureStdout();
    EXPECT_EQ(row.read(&reports), 0);
    testing::internal::GetCapturedStdout();

    const std::vector<std::string> texts = report_texts(reports);
    ASSERT_FALSE(texts.empty());
    for (const std::string &text : texts) {
      // A search from the end limited to position 0 can match only at the start, so 0 means that
      // the text begins with the prefix. The length check then makes sure that a reason follows
      // it.
      EXPECT_EQ(text.rfind(row.prefix, 0), 0u) << text;
      EXPECT_GT(text.size(), row.prefix.size()) << text;
    }
    QKE_report_list_clear(&reports);

    EXPECT_EQ(bmain(), main_before);
    EXPECT_EQ(CTX_get_main(C), main_before);
    expect_document(0.5f, "kept");
    EXPECT_EQ(CTX_get_screen(C), ui.screen);
    EXPECT_EQ(CTX_get_scene(C), scene());
    EXPECT_STREQ(QKE_globals.document_path, "/work/current.quorv");
    EXPECT_EQ(QKE_globals.flags, 0x1000 | 0x40);
    EXPECT_EQ(QKE_globals.file_flags, QKE_FILE_COMPRESS);
  }
  /* Without a report list nothing is reported, and nothing changes either. */
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_read_file(C, missing.c_str(), nullptr), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(bmain(), main_before);
}

TEST_F(DocumentLoad, ThePathReadIsRecorded)
{
  make_document(0.5f, "path");
  const std::string path = tmp / "recorded.quorv";
  save(path);
  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(QKE_globals.document_path, path.c_str());
  EXPECT_STREQ(bmain()->name, path.c_str());

  /* Reading the current document again through the path buffer itself. */
  QKE_globals.relbase_valid = 1;
  testing::internal::CaptureStdout();
  // Here the path to record is the globals' own buffer. The set-up compares the pointers and skips
  // that copy, since source and destination would overlap; the new main's name is still filled
  // from it.
  ASSERT_EQ(QKE_read_file(C, QKE_globals.document_path, nullptr), QKE_READ_FILE_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(QKE_globals.document_path, path.c_str());

  /* A recovery document records the path it was saved from. */
  const std::string recovery = tmp / "autosave.quorv";
  save(recovery);
  // The saved path replaces the one read when three things hold: the recover flag is set, the
  // document carries a file name, and relbase_valid is set, as it was above. The next case clears
  // only the last, and the path read is recorded again.
  QKE_globals.file_flags = QKE_FILE_RECOVER;
  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_read_file(C, recovery.c_str(), nullptr), QKE_READ_FILE_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(QKE_globals.document_path, path.c_str());
  EXPECT_STREQ(bmain()->name, path.c_str());

  /* Without a saved document to be relative to, the path read is kept. */
  QKE_globals.relbase_valid = 0;
  QKE_globals.file_flags = QKE_FILE_RECOVER;
  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_read_file(C, recovery.c_str(), nullptr), QKE_READ_FILE_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(QKE_globals.document_path, recovery.c_str());
}

TEST_F(DocumentLoad, DocumentInMemoryIsRecordedAsMemory)
{
  make_document(0.5f, "in memory");
  const std::string path = tmp / "memory.quorv";
  save(path);
  std::ifstream in(path, std::ios::binary);
  // A document may contain zero bytes, so it is read in binary mode and handed over with an
  // explicit length. The running document is changed afterwards, so that the checks can pass only
  // on what was read back.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  change_document(0.0f, "changed");

  EXPECT_EQ(QKE_read_file_from_memory(C, bytes.data(), int(bytes.size()), nullptr), 1);
  expect_document(0.5f, "in memory");
  EXPECT_STREQ(QKE_globals.document_path, "<memory2>");
  EXPECT_STREQ(bmain()->name, "<memory2>");
}

TEST_F(DocumentLoad, StartupDocumentWithPreferencesReturnsTwoQuietly)
{
  static std::string settings;
  // Static storage keeps the characters behind the pointer passed on the next line valid after the
  // test body ends, whether or not the setter holds on to it.
  settings = tmp.path.string();
  QVO_settings_folder_set(settings.c_str());
  make_document(0.5f, "startup");
  QKE_userdef.undosteps = 17;
  QKE_userdef.uiflag = USER_GLOBALUNDO;
  const std::string path = tmp / QVO_STARTUP_FILE;
  save(path);
  // The running values now differ from the saved ones, so 17 and USER_GLOBALUNDO can only come
  // from the file. Nothing is printed because the path contains the startup file's name, which
  // QKE_read_file looks for before it prints.
  QKE_userdef.undosteps = 3;
  QKE_userdef.uiflag = 0;
  // The document's preferences are copied over the whole structure, so the running lists have to
  // be freed before that or their entries would be lost. This entry comes from the guarded
  // allocator because the list code frees it.
  QVI_list_push_back(&QKE_userdef.themes, MEM_calloc_struct<Link>("running theme"));

  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK_USERPREFS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(QKE_userdef.undosteps, 17);
  EXPECT_EQ(QKE_userdef.uiflag, USER_GLOBALUNDO);
  EXPECT_EQ(QKE_userdef.themes.first, nullptr); /* the running theme was freed */
}

TEST_F(DocumentLoad, LegacyAnimationIsConvertedBelowVersion250)
{
  const struct {
    const char *name;
    short version;
    int converted;
  } rows[] = {{"version 249", 249, 1}, {"version 250", 250, 0}, {"version 252", 252, 0}};
  // The conversion is called for versions strictly below 250: 249 counts once, 250 itself not at
  // all.
  QKE_session_hooks.convert_legacy_animation = [](Main *) { g_converted++; };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    g_converted = 0;
    QKE_setup_app_data(C, make_read_result(row.version), "/legacy.quorv");
    EXPECT_EQ(g_converted, row.converted);
    EXPECT_EQ(bmain()->versionfile, row.version);
    EXPECT_EQ(CTX_get_main(C), bmain());
  }
}

TEST_F(DocumentLoad, DocumentWithoutScenesOrScreenStillLoads)
{
  /* Neither a scene to show nor a screen to show it in: the context has no scene. */
  QKE_setup_app_data(C, make_read_result(252), "/empty.quorv");
  EXPECT_EQ(CTX_get_scene(C), nullptr);
  EXPECT_STREQ(bmain()->name, "/empty.quorv");
  // A null read result makes the set-up return at once, so the name recorded by the call before
  // must still be there.
  QKE_setup_app_data(C, nullptr, "/ignored.quorv");
  EXPECT_STREQ(bmain()->name, "/empty.quorv");
}

TEST_F(DocumentLoad, PathsGetNativeSeparatorsFromTheirThirdCharacter)
{
  // In these literals each doubled backslash is one character. Cleaning starts at index 2: the
  // pair that opens a network share is left alone, while the backslash of a drive path, at index 2
  // after "C:", is already converted. The expected values assume a platform whose separator is a
  // forward slash.
  const struct {
    const char *name;
    const char *input;
    const char *expected;
  } rows[] = {
      {"relative with a folder", "//tex\\wood.png", "//tex/wood.png"},
      {"already native", "//tex/wood.png", "//tex/wood.png"},
      {"network share keeps its leading pair", "\\\\server\\share\\a.png",
       "\\\\server/share/a.png"},
      {"drive path", "C:\\img\\b.png", "C:/img/b.png"},
      {"two characters", "\\\\", "\\\\"},
      {"empty", "", ""},
  };
  Image *ima = QKE_image_alloc("Image", 0, 0);
  bSound *sound =
      reinterpret_cast<bSound *>(QKE_id_create_in_list(&bmain()->sounds, ID_SO, "Sound"));
  Scene *sc = QKE_scene_add("Scene");
  Editing *ed = MEM_calloc_struct<Editing>("test editing");
  // Cleaning walks the list that seqbasep points to, not seqbase itself. Without this line the
  // strip would not be reached and its two paths would stay as they were.
  ed->seqbasep = &ed->seqbase;
  Sequence *seq = MEM_calloc_struct<Sequence>("test strip");
  seq->strip = MEM_calloc_struct<Strip>("test strip data");
  seq->strip->us = 1;
  seq->plugin = MEM_calloc_struct<PluginSeq>("test plugin");
  QVI_list_push_back(&ed->seqbase, seq);
  sc->ed = ed;

  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    char *fields[] = {ima->name,       sound->name,   seq->plugin->name,
                      seq->strip->dir, sc->r.backbuf, sc->r.pic};
    for (char *field : fields) {
      std::strcpy(field, row.input);
    }
    QKE_clean_paths(bmain());
    for (const char *field : fields) {
      EXPECT_STREQ(field, row.expected);
    }
  }
  /* A field without a terminator is cleaned within its bytes only. */
  std::memset(sc->r.pic, '\\', sizeof(sc->r.pic));
  // The loop is bounded by the array's size, so it runs up to the last byte and stops there
  // although no zero is found. The background path, left empty by the last row, must still be
  // empty.
  QKE_clean_paths(bmain());
  EXPECT_EQ(sc->r.pic[1], '\\');
  EXPECT_EQ(sc->r.pic[sizeof(sc->r.pic) - 1], '/');
  EXPECT_EQ(sc->r.backbuf[0], '\0');
  sc->r.pic[0] = '\0';
  QKE_clean_paths(nullptr);

  // The plugin record was made by hand, so it is freed by hand; clearing the pointer keeps
  // whatever frees the strip later from following it.
  MEM_free_block(seq->plugin);
  seq->plugin = nullptr;
}

TEST_F(DocumentLoad, UserPreferenceListsAreFreed)
{
  for (ListBase *list : {&QKE_userdef.themes, &QKE_userdef.uifonts, &QKE_userdef.uistyles,
                         &QKE_userdef.keymaps, &QKE_userdef.addons}) {
    QVI_list_push_back(list, MEM_calloc_struct<Link>("preference entry"));
    QVI_list_push_back(list, MEM_calloc_struct<Link>("preference entry"));
  }
  static int keymaps_freed = 0;
  // The hook runs once per key map, before the links are freed. Of the ten entries only the two in
  // the key-map list count. It is a process-wide pointer, so it is cleared again after the call.
  QVO_keymap_free_hook = [](void *) { keymaps_freed++; };
  QKE_userdef_free();
  QVO_keymap_free_hook = nullptr;
  EXPECT_EQ(keymaps_freed, 2);
  for (ListBase *list : {&QKE_userdef.themes, &QKE_userdef.uifonts, &QKE_userdef.uistyles,
                         &QKE_userdef.keymaps, &QKE_userdef.addons}) {
    EXPECT_EQ(list->first, nullptr);
    EXPECT_EQ(list->last, nullptr);
  }
}

TEST_F(DocumentLoad, FreeAllReleasesMainThenTheLibrariesInOrder)
{
  make_document(0.5f, "exit");
  g_exit_calls.clear();
  /* A picture held in the image library's memory cache: the library's exit drops the cache. */
  static ImBuf *cached = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  IMB_cachelimit_add(cached);
  IMB_cachelimit_hold(cached);
  ASSERT_EQ(IMB_cachelimit_holds(cached), 1);
  QKE_session_hooks.node_types_free = [] {
    // The text records whether the cache still held the picture when the node types were freed.
    // With the two steps of QKE_free_all the other way round it would be "nodes".
    g_exit_calls.push_back(IMB_cachelimit_holds(cached) ? "nodes" : "nodes after the images");
  };
  QKE_free_all();
  EXPECT_EQ(QKE_globals.main, nullptr);
  EXPECT_EQ(g_exit_calls, (std::vector<std::string>{"nodes after the images"}));
  EXPECT_EQ(cached->cache_handle, nullptr);
  // The library's exit drops the cache but not the picture, which the test still owns and releases
  // here. The context is cleared as well, since QKE_free_all resets only the globals' pointer and
  // the context would keep the address of a freed main.
  IMB_imbuf_release(cached);
  CTX_set_main(C, nullptr);
}

namespace
{

/* A document whose window shows screen "Stage" with scene "Second" (the current scene when
 * saved), its window position 5 and file flags QKE_FILE_AUTOPLAY; the running program then
 * shows its own screen "Layout". */
struct WithLayout : DocumentLoad {
  std::string path;
  Interface running = {};

  void SetUp() override
  {
    DocumentLoad::SetUp();
    make_document(0.5f, "with layout");
    Scene *second = QKE_scene_add("Second");
    wmWindowManager *wm = reinterpret_cast<wmWindowManager *>(
        QKE_id_create_in_list(&bmain()->window_managers, ID_WM, "WinMan"));
    bScreen *stage =
        reinterpret_cast<bScreen *>(QKE_id_create_in_list(&bmain()->screens, ID_SR, "Stage"));
    // When the document's interface is loaded, the context's scene is taken from its current
    // screen, so this link is what makes Second the scene shown.
    stage->scene = second;
    wmWindow *win = MEM_calloc_struct<wmWindow>("window");
    win->winid = 1;
    win->screen = stage;
    QVI_list_push_back(&wm->windows, win);
    // Saved as 5 and set back to 0 at the end of the set-up, so the value after a read tells
    // whether the document's window settings were taken.
    QKE_globals.winpos = 5;
    path = tmp / "layout.quorv";
    save(path, QKE_FILE_AUTOPLAY);

    /* The running program: the same document without that layout, and an interface of its own. */
    QKE_main_destroy(QKE_globals.main);
    QKE_globals_init();
    CTX_set_main(C, bmain());
    make_document(0.25f, "running");
    running = add_interface();
    QKE_globals.winpos = 0;
  }
};

} // namespace

TEST_F(WithLayout, LoadingTheInterfaceTakesTheDocumentsLayout)
{
  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK);
  testing::internal::GetCapturedStdout();

  bScreen *screen = CTX_get_screen(C);
  ASSERT_NE(screen, nullptr);
  EXPECT_STREQ(screen->id.name, "SRStage");
  // The running screen was freed with the old main, so its address is only compared.
  EXPECT_NE(screen, running.screen);
  EXPECT_EQ(CTX_get_window_manager(C), bmain()->window_managers.first);
  ASSERT_NE(CTX_get_scene(C), nullptr);
  EXPECT_STREQ(CTX_get_scene(C)->id.name, "SCSecond");
  EXPECT_EQ(CTX_get_scene(C), screen->scene);
  EXPECT_EQ(QKE_globals.winpos, 5);
  EXPECT_EQ(QKE_globals.file_flags, QKE_FILE_AUTOPLAY);
}

TEST_F(WithLayout, NoInterfaceKeepsTheRunningOneShowingTheDocumentsScene)
{
  QKE_globals.file_flags = QKE_FILE_NO_UI;
  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK);
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(CTX_get_screen(C), running.screen);
  EXPECT_EQ(CTX_get_window_manager(C), running.wm);
  EXPECT_EQ(bmain()->window_managers.first, running.wm);
  // After the swap the document's own screen Stage sat in the old main and was freed with it,
  // leaving just the running one. That screen is pointed at the scene the document had as current,
  // while window position and file flags are not taken over.
  ASSERT_EQ(QVI_list_count(&bmain()->screens), 1);
  EXPECT_EQ(bmain()->screens.first, running.screen);
  ASSERT_NE(CTX_get_scene(C), nullptr);
  EXPECT_STREQ(CTX_get_scene(C)->id.name, "SCSecond");
  EXPECT_EQ(running.screen->scene, CTX_get_scene(C));
  EXPECT_EQ(QKE_globals.winpos, 0);
  EXPECT_EQ(QKE_globals.file_flags, QKE_FILE_NO_UI);
}
