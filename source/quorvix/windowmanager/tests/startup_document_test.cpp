/* The built-in start-up document: what it holds (window manager, a closed screen graph with the
 * five editors, scene, world, objects, preferences), that it survives a write and read again,
 * and that writing the same session twice gives the same bytes. */

#include "startup_doc.h"
#include "wm_intern.h"

#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_scene.h"
#include "QKE_undo.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QKE_vfont.h"

#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "camera_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "vfont_types.h"
#include "windowmanager_types.h"
#include "world_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

// Reads, loads, saves and rebuilds start-up documents on kernel state that is set up anew for each
// test. read_builtin parses the embedded bytes and expect_default_session walks the result; the
// same check runs again on a rewritten copy. Tests that load or save through the operators point
// HOME at a scratch folder, so they meet only the documents placed there. Documents opened
// directly go into reads, which TearDown frees before the global state, so a test that gives a
// document's database to QKE_globals must put another in its place.
struct StartupDocument : testing::Test {
  std::filesystem::path folder;
  std::vector<QuorvFileData *> reads;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    wm_manager_free_callback_install();
    wm_placeholder_spacetypes_register();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_startup_XXXXXX").string();
    // mkdtemp fills in the pattern and returns a pointer into it; the path makes its own copy.
    folder = mkdtemp(pattern.data());
  }
  void TearDown() override
  {
    for (QuorvFileData *qfd : reads) {
      QVO_free_document_data(qfd);
    }
    QKE_free_all();
    QKE_userdef_free();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // The fixture keeps ownership of the result through reads, so callers must not free it. A failed
  // read returns null and is not recorded.
  QuorvFileData *read_builtin()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    if (qfd) {
      reads.push_back(qfd);
    }
    return qfd;
  }
};

// Skips the two characters that lead each data-block name and returns the first match, or null.
// The cast relies on ID being the first member of T, and nothing checks that the list holds that
// type, so the caller has to pair them correctly.
template <typename T> T *find_named(const ListBase &list, const char *name)
{
  for (ID *id = static_cast<ID *>(list.first); id; id = static_cast<ID *>(id->next)) {
    if (std::strcmp(id->name + 2, name) == 0) {
      return reinterpret_cast<T *>(id);
    }
  }
  return nullptr;
}

// Edges have no direction, so both orders of the ends count. Vertices are compared by address and
// must come from the same document as the screen.
bool has_edge(const bScreen *screen, const ScrVert *a, const ScrVert *b)
{
  for (const ScrEdge *e = static_cast<const ScrEdge *>(screen->edgebase.first); e; e = e->next) {
    if ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a)) {
      return true;
    }
  }
  return false;
}

// Keeps the order of the list, which the caller compares along with the types.
std::vector<int> region_types(const ScrArea *area)
{
  std::vector<int> types;
  for (const ARegion *r = static_cast<const ARegion *>(area->regionbase.first); r; r = r->next) {
    types.push_back(r->regiontype);
  }
  return types;
}

/* Every check of the document's contents; called on the built-in one and on a re-read. */
void expect_default_session(const QuorvFileData *qfd)
{
  // A fatal assertion in here ends this function only; the calling test carries on.
  ASSERT_NE(qfd, nullptr);
  const Main *main = qfd->main;

  ASSERT_EQ(QVI_list_count(&main->window_managers), 1);
  const wmWindowManager *wm = static_cast<const wmWindowManager *>(main->window_managers.first);
  EXPECT_STREQ(wm->id.name + 2, "WinMan");
  ASSERT_EQ(QVI_list_count(&wm->windows), 1);
  const wmWindow *win = static_cast<const wmWindow *>(wm->windows.first);
  EXPECT_EQ(win->winid, 1);
  EXPECT_EQ(win->sizex, 0);
  EXPECT_EQ(win->sizey, 0);
  EXPECT_EQ(win->drawmethod, -1);
  EXPECT_STREQ(win->screenname, "Default");

  const bScreen *screen = find_named<bScreen>(main->screens, "Default");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(win->screen, screen);
  std::vector<int> spaces;
  // Collected before the areas are walked, so that each corner can be shown to be one of this
  // screen's own vertices and not a pointer left unresolved by the read.
  std::set<const ScrVert *> verts;
  for (const ScrVert *v = static_cast<const ScrVert *>(screen->vertbase.first); v; v = v->next) {
    verts.insert(v);
  }
  short top = 0;
  for (const ScrArea *a = static_cast<const ScrArea *>(screen->areabase.first); a; a = a->next) {
    spaces.push_back(a->spacetype);
    const ScrVert *corners[4] = {a->v1, a->v2, a->v3, a->v4};
    for (int i = 0; i < 4; i++) {
      EXPECT_TRUE(verts.count(corners[i])) << "corner " << i << " of area " << int(a->spacetype);
      // The remainder closes the loop: for i = 3 the side runs from v4 back to v1.
      EXPECT_TRUE(has_edge(screen, corners[i], corners[(i + 1) % 4]))
          << "side " << i << " of area " << int(a->spacetype);
    }
    // v2 serves as an upper corner, so the largest of its heights is the top of the layout.
    top = std::max(top, a->v2->vec[1]);
  }
  EXPECT_EQ(spaces, (std::vector<int>{SPACE_INFO, SPACE_VIEW3D, SPACE_OUTLINER, SPACE_BUTS,
                                      SPACE_TIME}));
  const ScrArea *info = static_cast<const ScrArea *>(screen->areabase.first);
  EXPECT_EQ(info->v2->vec[1] - info->v1->vec[1], 27);
  EXPECT_EQ(info->v2->vec[1], top) << "the info strip is on top";
  // Depends on the order checked above, where the 3D view follows the info strip.
  const ScrArea *view3d = info->next;
  EXPECT_EQ(region_types(view3d), (std::vector<int>{RGN_TYPE_HEADER, RGN_TYPE_TOOLS,
                                                    RGN_TYPE_TOOL_PROPS, RGN_TYPE_UI,
                                                    RGN_TYPE_WINDOW}));
  EXPECT_EQ(static_cast<const View3D *>(view3d->spacedata.first)->drawtype, 3) << "solid";
  EXPECT_TRUE(static_cast<const View3D *>(view3d->spacedata.first)->flag & V3D_SELECT_OUTLINE)
      << "the selection is outlined";
  // The window region is the last of the five just listed, and its own data must have come through
  // the read.
  EXPECT_NE(static_cast<const ARegion *>(view3d->regionbase.last)->regiondata, nullptr);

  const Scene *scene = find_named<Scene>(main->scenes, "Scene");
  ASSERT_NE(scene, nullptr);
  // Compared by address: the screen has to point at the scene in this database, not at an equal
  // one elsewhere.
  EXPECT_EQ(screen->scene, scene);
  EXPECT_STREQ(scene->r.engine, "QUORVIX_RENDER");
  EXPECT_EQ(scene->r.frame_step, 1);
  ASSERT_NE(scene->toolsettings, nullptr);
  EXPECT_EQ(scene->toolsettings->imapaint.normal_angle, 80) << "painting reaches slanted faces";
  EXPECT_EQ(scene->toolsettings->imapaint.seam_bleed, 2);
  EXPECT_EQ(scene->toolsettings->uv_selectmode, 1) << "UV picking has a select mode";
  EXPECT_EQ(scene->toolsettings->vgroup_weight, 1.0f) << "a first weight stroke shows";
  ASSERT_NE(scene->world, nullptr);
  EXPECT_STREQ(scene->world->id.name + 2, "World");

  const Object *cube = find_named<Object>(main->objects, "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->type, OB_MESH);
  ASSERT_NE(scene->basact, nullptr);
  EXPECT_EQ(scene->basact->object, cube) << "the cube is active";
  EXPECT_NE(scene->basact->flag & BA_SELECT, 0) << "and selected";
  const Mesh *me = static_cast<const Mesh *>(cube->data);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->totvert, 8);
  EXPECT_EQ(me->totface, 6);
  ASSERT_NE(me->mface, nullptr);
  // A v4 of 0 marks a triangle, so a quad that uses vertex 0 must hold it in one of the first
  // three places.
  for (int i = 0; i < me->totface; i++) {
    EXPECT_NE(me->mface[i].v4, 0) << "face " << i << " is a quad";
  }
  ASSERT_EQ(me->totcol, 1);
  ASSERT_NE(me->mat[0], nullptr);
  EXPECT_STREQ(me->mat[0]->id.name + 2, "Material");

  const Object *lamp = find_named<Object>(main->objects, "Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->type, OB_LAMP);
  const Object *camera = find_named<Object>(main->objects, "Camera");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->type, OB_CAMERA);
  EXPECT_FLOAT_EQ(static_cast<const Camera *>(camera->data)->lens, 35.0f);
  EXPECT_EQ(scene->camera, camera);

  // Preferences are held beside the database in the file data, not in a list of main.
  ASSERT_NE(qfd->user, nullptr);
  EXPECT_EQ(qfd->user->versions, 1);
  EXPECT_EQ(qfd->user->recent_files, 10);
  EXPECT_EQ(qfd->user->savetime, 2);
  EXPECT_EQ(qfd->user->undosteps, 32);
  EXPECT_EQ(qfd->user->dpi, 72);
  EXPECT_EQ(qfd->user->gp_eraser, 25);
  EXPECT_EQ(qfd->user->gp_manhattendist, 1);
  EXPECT_EQ(qfd->user->gp_euclideandist, 2);
}

TEST_F(StartupDocument, BuiltInDocumentHoldsTheDefaultSession)
{
  // Guards the comparison below, which reads 12 bytes.
  ASSERT_GE(wm_startup_document_size, 12);
  EXPECT_EQ(std::memcmp(wm_startup_document_data, "QUORVIX-v252", 12), 0);
  // A remainder of 0 means the embedded bytes start on an 8-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wm_startup_document_data) % 8, 0u);
  expect_default_session(read_builtin());
}

TEST_F(StartupDocument, ReadWriteReadKeepsTheSession)
{
  QuorvFileData *first = read_builtin();
  ASSERT_NE(first, nullptr);
  /* The writer saves the current main database; the read one becomes it for the write. */
  QKE_main_destroy(QKE_globals.main);
  // The global and the file data now share one database, which lasts until first is given an empty
  // one below.
  QKE_globals.main = first->main;
  // A plain struct copy, so whatever it points to still belongs to first->user.
  QKE_userdef = *first->user;
  const std::string path = (folder / "again.quorv").string();
  ASSERT_TRUE(wm_startup_doc_write(path.c_str()));
  // Emptied because QKE_userdef_free would otherwise release memory that first->user owns.
  QKE_userdef = UserDef();
  // Without a replacement, TearDown would free the same database twice: through reads and through
  // QKE_free_all.
  first->main = MEM_calloc_struct<Main>("main");

  QuorvFileData *again = QVO_read_document_file(path.c_str(), nullptr);
  ASSERT_NE(again, nullptr);
  reads.push_back(again);
  expect_default_session(again);
}

/* The user's own start-up document replaces the built-in one; one without a window layout gets
 * the default layout and a window manager. */
TEST_F(StartupDocument, UserDocumentWithoutScreensGetsTheDefaultLayout)
{
  QKE_scene_add("Mine");
  // The folder becomes HOME below, which is how the load finds this file as the user's document.
  const std::string user_doc = (folder / QVO_STARTUP_FILE).string();
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, user_doc.c_str(), 0, nullptr));
  const char *home = std::getenv("HOME");
  // Copied at once, since setenv may invalidate the string that getenv returned.
  const std::string saved_home = home ? home : "";
  setenv("HOME", folder.c_str(), 1);
  QKE_globals.background = 1;
  bContext *C = CTX_create();
  CTX_set_main(C, QKE_globals.main);
  EXPECT_EQ(WM_startup_document_load(C, nullptr), OPERATOR_FINISHED);
  // Fetched again because the load replaces the database; pointers into the old one are stale.
  Main *main = QKE_globals.main;
  EXPECT_NE(find_named<Scene>(main->scenes, "Mine"), nullptr);
  const bScreen *screen = find_named<bScreen>(main->screens, "Default");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(QVI_list_count(&screen->areabase), 5);
  // The added layout has to show the user's scene and not bring one of its own.
  EXPECT_EQ(screen->scene, find_named<Scene>(main->scenes, "Mine"));
  ASSERT_EQ(QVI_list_count(&main->window_managers), 1);
  const wmWindowManager *wm = static_cast<const wmWindowManager *>(main->window_managers.first);
  ASSERT_NE(wm->windows.first, nullptr);
  EXPECT_EQ(static_cast<const wmWindow *>(wm->windows.first)->screen, screen);
  CTX_free(C);
  QKE_undo_clear();
  QKE_globals.background = 0;
  setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(StartupDocument, WithoutAUserDocumentTheBuiltInOneIsRead)
{
  const char *home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  setenv("HOME", folder.c_str(), 1);
  QKE_globals.background = 1;
  bContext *C = CTX_create();
  CTX_set_main(C, QKE_globals.main);
  // A missing user document is an ordinary case, so the load must print nothing about it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(WM_startup_document_load(C, nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(find_named<Object>(QKE_globals.main->objects, "Cube"), nullptr);
  EXPECT_EQ(CTX_get_window(C), nullptr);
  EXPECT_EQ(CTX_get_scene(C), find_named<Scene>(QKE_globals.main->scenes, "Scene"))
      << "a background run keeps the start-up scene without a window";
  CTX_free(C);
  QKE_undo_clear();
  QKE_globals.background = 0;
  setenv("HOME", saved_home.c_str(), 1);
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector.
std::vector<char> file_bytes(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(StartupDocument, SameSessionGivesTheSameBytes)
{
  const std::filesystem::path a = folder / "a.quorv", b = folder / "b.quorv";
  ASSERT_TRUE(wm_startup_doc_build());
  ASSERT_TRUE(wm_startup_doc_write(a.c_str()));
  // The whole session is freed and set up again, so that the second build starts from the same
  // state as the first.
  QKE_free_all();
  QKE_userdef_free();
  QKE_globals_init();
  wm_placeholder_spacetypes_register();
  /* Other blocks in between move the allocator's addresses. */
  void *shift = MEM_alloc_block(4096, "shift");
  ASSERT_TRUE(wm_startup_doc_build());
  ASSERT_TRUE(wm_startup_doc_write(b.c_str()));
  // Held until the second write is done, so the shifted addresses apply to both the build and the
  // write.
  MEM_free_block(shift);
  const std::vector<char> bytes_a = file_bytes(a), bytes_b = file_bytes(b);
  // Two unreadable files would compare as equal, so emptiness is ruled out first.
  ASSERT_FALSE(bytes_a.empty());
  EXPECT_EQ(bytes_a, bytes_b);
}

/* HOME points at a scratch folder for the test's life; background mode, no windows. */
struct ScratchHome {
  std::string saved;
  bContext *C = nullptr;
  // Hands the context the database that is current at this moment, so whatever should be in it has
  // to be added or swapped in before.
  explicit ScratchHome(const std::filesystem::path &folder)
  {
    const char *home = std::getenv("HOME");
    saved = home ? home : "";
    setenv("HOME", folder.c_str(), 1);
    QKE_globals.background = 1;
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
  }
  ~ScratchHome()
  {
    CTX_free(C);
    QKE_undo_clear();
    QKE_globals.background = 0;
    setenv("HOME", saved.c_str(), 1);
  }
};

// Declares just the property the load reads. No callbacks are set, since the test calls
// WM_startup_document_load itself.
void define_read_homefile(wmOperatorType *ot)
{
  ot->ui_name = "Reload Start-Up File";
  ot->idname = "WM_OT_read_homefile";
  RNA_def_boolean_prop(ot->props_struct, "factory", 0, "Factory Settings", "");
}

TEST_F(StartupDocument, FactoryReadsTheBuiltInDocumentOverTheUsersOwn)
{
  QKE_scene_add("Mine");
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, (folder / QVO_STARTUP_FILE).c_str(), 0, nullptr));
  RNA_init();
  WM_operatortype_register(define_read_homefile);
  wmOperator op = {};
  // Looks the operator up by name, so it comes after the registration.
  WM_op_item_properties_ensure(&op.ptr, &op.properties, "WM_OT_read_homefile");
  {
    ScratchHome home(folder);
    // "Mine" exists only in the user's document and "Cube" only in the built-in one. Running the
    // factory pass first also shows that it leaves the user's file in place for the second pass.
    for (const bool factory : {true, false}) {
      SCOPED_TRACE(factory ? "factory" : "user");
      RNA_boolean_set(op.ptr, "factory", factory);
      EXPECT_EQ(WM_startup_document_load(home.C, &op), OPERATOR_FINISHED);
      EXPECT_EQ(find_named<Scene>(QKE_globals.main->scenes, "Mine") != nullptr, !factory);
      EXPECT_EQ(find_named<Object>(QKE_globals.main->objects, "Cube") != nullptr, factory);
    }
  }
  // The operator is a local, so its properties and the pointer block are released by hand, while
  // the operator type and RNA still exist.
  WM_op_properties_release(op.ptr);
  MEM_free_block(op.ptr);
  WM_operatortypes_free_all();
  RNA_shutdown();
}

TEST_F(StartupDocument, LoadFreesTheFontsTemporaryCopies)
{
  const char *font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The font comes from a system package, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists(font_path)) {
    GTEST_SKIP() << font_path << " is missing (package fonts-dejavu-core)";
  }
  VFont *font = QKE_vfont_load(font_path);
  ASSERT_NE(font, nullptr);
  // The copy must exist before the load, or finding none afterwards would prove nothing.
  ASSERT_NE(QKE_vfont_find_temp(font), nullptr);
  ScratchHome home(folder);
  EXPECT_EQ(WM_startup_document_load(home.C, nullptr), OPERATOR_FINISHED);
  /* Only compared: the font went with the old main database. */
  EXPECT_EQ(QKE_vfont_find_temp(font), nullptr);
}

/* The start-up save is not a document save: no backups, no recent files, the writer options
 * stay out, and the session counts as unnamed afterwards. */
TEST_F(StartupDocument, SaveWritesOnlyTheUsersStartupDocument)
{
  const std::filesystem::path user_doc = folder / QVO_STARTUP_FILE;
  // Gives the save an existing file to replace; without one there would be nothing to back up.
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, user_doc.c_str(), 0, nullptr));
  QKE_scene_add("Saved");
  const int saved_versions = QKE_userdef.versions;
  // Each of these settings would leave a trace if the save obeyed it: versions a file with "1"
  // appended, compression different leading bytes.
  QKE_userdef.versions = 2;
  QKE_globals.file_flags = QKE_FILE_COMPRESS | QKE_FILE_AUTOPLAY;
  QKE_globals.save_over = 1;
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  wmOperator op = {};
  op.reports = &reports;
  {
    ScratchHome home(folder);
    EXPECT_EQ(WM_startup_document_save_exec(home.C, &op), OPERATOR_FINISHED);
  }
  EXPECT_EQ(QKE_globals.save_over, 0);
  EXPECT_FALSE(std::filesystem::exists(user_doc.string() + "1"));
  EXPECT_FALSE(std::filesystem::exists(folder / ".Qlog"));
  const std::vector<char> bytes = file_bytes(user_doc);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.data(), 7), "QUORVIX") << "written without compression";
  QuorvFileData *again = QVO_read_document_file(user_doc.c_str(), nullptr);
  ASSERT_NE(again, nullptr);
  reads.push_back(again);
  EXPECT_NE(find_named<Scene>(again->main->scenes, "Saved"), nullptr);
  // No report so far, so the one expected after the failing save can only come from that save.
  EXPECT_EQ(reports.list.first, nullptr);

  /* A start-up document path taken by a folder cannot be written over: the failure is reported. */
  const std::filesystem::path blocked = folder / "blocked";
  std::filesystem::create_directories(blocked / QVO_STARTUP_FILE);
  {
    // Its constructor turns background mode on, so the flag is cleared after it and not before.
    ScratchHome home(blocked);
    QKE_globals.background = 0; /* reports are stored only with an interface */
    EXPECT_EQ(WM_startup_document_save_exec(home.C, &op), OPERATOR_CANCELLED);
  }
  EXPECT_NE(reports.list.first, nullptr);
  QKE_report_list_clear(&reports);
  QKE_userdef.versions = saved_versions;
  QKE_globals.file_flags = 0;
}

TEST_F(StartupDocument, SaveFromATemporaryWindowClosesItFirst)
{
  wmWindowManager wm = {};
  bScreen ordinary = {}, temporary = {};
  // This value is all that sets the two screens apart, and it makes the save close the window that
  // shows this one.
  temporary.full = 3;
  ScratchHome home(folder);
  // Set before any window is made, as wm_window_create takes the manager from the context.
  CTX_set_window_manager(home.C, &wm);
  wmWindow *main_win = wm_window_create(home.C);
  main_win->screen = &ordinary;
  wmWindow *temp_win = wm_window_create(home.C);
  temp_win->screen = &temporary;
  // The save acts on the current window, so the temporary one has to be it.
  CTX_set_window(home.C, temp_win);
  wmOperator op = {};
  EXPECT_EQ(WM_startup_document_save_exec(home.C, &op), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&wm.windows), 1);
  EXPECT_EQ(wm.windows.first, main_win);
  EXPECT_TRUE(std::filesystem::exists(folder / QVO_STARTUP_FILE));
  // The manager is a local and no fixture frees its windows, so the remaining one is unlinked and
  // released here.
  QVI_list_unlink(&wm.windows, main_win);
  wm_window_release(home.C, &wm, main_win);
  // Leaves the context without a pointer to the local manager before home frees it.
  CTX_set_window_manager(home.C, nullptr);
}

} // namespace
