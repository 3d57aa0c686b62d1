/* Selecting in the browser's grid, handing the choice to the waiting operator, and the text
 * the tiles show. */
#include "file_browser_test_folder.h"
#include "file_intern.h"
#include "file_layout.h"
#include "file_params.h"
#include "filelist.h"
#include "folderlist.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_file_commands_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_event_types.h"
#include "QKE_report.h"
#include "WM_window_api.h"
#include "event_codes.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a file browser without opening a window: a real folder is read into a list, a tile grid
// is laid over a 400 by 300 region, and area and region go into a context. The tests turn tile
// positions into pointer coordinates, call the selection, highlight, button and operator functions
// directly, and read the outcome from the space's params, the entries' flags and the waiting
// operator's properties. Grid and positions fit only the list they were computed from, so a
// changed folder has to be read, sorted and laid out again before the next click. The plain tests
// at the end need no browser.
constexpr int REGION_W = 400, REGION_H = 300;

// "relative_path" and "files" are added here because the execute test switches the first on and
// reads the second back after file_operator_fill. The "path" and "filename" it also reads come
// with the file browser properties.
void define_save_type(wmOperatorType *ot)
{
  ot->idname = "TEST_OT_save_as";
  ot->ui_name = "Save Test File";
  ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER, 1, false);
  RNA_def_boolean_prop(ot->props_struct, "relative_path", 0, "Relative Path", "");
  RNA_def_collection_runtime_prop(ot->props_struct, "files", WM_file_list_element_struct(),
                                  "Files", "");
}

class FileSelectTest : public FileBrowserFolderTest
{
protected:
  wmWindowManager wm = {};
  SpaceFile space = {};
  ARegion region = {};
  ScrArea area = {};
  bContext *C = nullptr;

  // The order matters: the folder must be filled before filelist_read, and the list read before
  // the grid is computed, since the grid takes its tile count from visible_count.
  void SetUp() override
  {
    FileBrowserFolderTest::SetUp();
    RNA_init();
    for (int i = 0; i < 10; i++) {
      make_file("shot" + std::to_string(i) + ".png");
    }
    make_dir("sub");
    space.spacetype = SPACE_FILE;
    space.params = MEM_calloc_struct<FileSelectParams>("test params");
    std::strcpy(space.params->dir, dir.c_str());
    space.params->display = FILE_SHORTDISPLAY;
    space.params->flag = FILE_PARAMS_HIDE_DOT;
    space.params->sort = FILE_SORT_ALPHA;
    // -1 stands for no highlighted tile, so the first highlight in a test counts as a change.
    space.params->active_file = -1;
    space.files = filelist_create(FILE_BROWSE_FOLDER_DEFAULT);
    filelist_set_dir(space.files, dir.c_str());
    filelist_set_hide_dot(space.files, 1);
    filelist_read(space.files);
    filelist_order_by(space.files, FILE_SORT_ALPHA);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = REGION_W, region.winy = REGION_H;
    // These rectangles have inclusive bounds, hence the - 1: 400 pixels run from 0 to 399.
    region.winrct = {0, REGION_W - 1, 0, REGION_H - 1};
    region.v2d.mask = {0, REGION_W - 1, 0, REGION_H - 1};
    // The view spans y from -299 up to 0, so the list starts at the top edge and grows towards
    // negative y.
    region.v2d.tot = region.v2d.cur = {0.0f, float(REGION_W - 1), -float(REGION_H - 1), 0.0f};
    space.layout = MEM_calloc_struct<FileLayout>("test layout");
    space.layout->column_widths[FILE_COLUMN_NAME] = 100;
    file_layout_compute_grid(space.layout, FILE_SHORTDISPLAY, space.files->visible_count,
                             float(REGION_W), float(REGION_H), 12);
    // Button events and operators receive only the context, so the space has to be reachable
    // through the area set there.
    QVI_list_push_back(&area.spacedata, &space);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    CTX_free(C);
    wm_notifier_queue_free(&wm);
    // An operator left in the space is released while its type is still registered;
    // WM_operatortypes_free_all below takes the types away.
    if (space.op) {
      WM_operator_release(space.op);
      space.op = nullptr;
    }
    // The space is a fixture member, but its params, list and layout were allocated in SetUp, and
    // this is the one call here that hands them over to be freed.
    file_space_free(reinterpret_cast<SpaceLink *>(&space));
    WM_operatortypes_free_all();
    RNA_shutdown();
    // The document path is global and would otherwise leak into the next test.
    QKE_globals.document_path[0] = '\0';
    FileBrowserFolderTest::TearDown();
  }
  /* The middle of tile position in region coordinates (y up). */
  rcti tile_point(int position)
  {
    // Tile origins count y downwards from the top, while the result counts upwards, so the point 4
    // pixels inside the tile is flipped: an origin y of 10 gives 299 - 14 = 285. The rectangle has
    // no extent, which is how a click is passed to file_select_range.
    int x, y;
    ED_file_layout_tile_origin(space.layout, position, &x, &y);
    const int rx = x + 4, ry = REGION_H - 1 - (y + 4);
    return {rx, rx, ry, ry};
  }
  // The result points into the list itself, so setting flags through it changes the selection the
  // tested functions see.
  BrowseEntry *entry(int position) { return filelist_entry_at(space.files, position); }
  int position_of(const char *name) { return filelist_find_visible(space.files, name); }
  // Names come in display order, which lets the tests compare them with a literal list.
  std::vector<std::string> selected()
  {
    std::vector<std::string> names;
    for (int i = 0; i < space.files->visible_count; i++) {
      if (entry(i)->flags & FILE_ENTRY_SELECTED) {
        names.push_back(entry(i)->name);
      }
    }
    return names;
  }
  // Registers the type and makes an instance that the caller owns. Once stored in space.op, it is
  // released by TearDown.
  wmOperator *waiting_operator()
  {
    WM_operatortype_register(define_save_type);
    return wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_save_as"),
                                       nullptr, nullptr);
  }
};

TEST_F(FileSelectTest, ClicksSelectFillAndToggle)
{
  /* "..", "sub", then shot0..shot9: folders first. */
  ASSERT_EQ(space.files->visible_count, 12);
  // With two folders in front, shot3 is at 2 + 3 = 5 and shot7 at 9.
  const int shot3 = position_of("shot3.png"), shot7 = position_of("shot7.png");
  ASSERT_EQ(shot7, shot3 + 4);

  rcti at = tile_point(shot3);
  EXPECT_EQ(file_select_range(&space, &region, &at, true, false, false), FILE_SELECT_FILE);
  EXPECT_STREQ(space.params->file, "shot3.png");
  EXPECT_EQ(space.params->active_file, shot3);

  /* Alt-click on 7 with 3 selected: 4 to 7 join. */
  at = tile_point(shot7);
  file_select_range(&space, &region, &at, true, true, true);
  EXPECT_EQ(selected(), (std::vector<std::string>{"shot3.png", "shot4.png", "shot5.png",
                                                  "shot6.png", "shot7.png"}));

  /* Shift-click on a selected entry deselects it and keeps the file name. */
  at = tile_point(shot7);
  // The deselected shot7 leaves four of the five entries, 3 to 6.
  file_select_range(&space, &region, &at, true, true, false);
  EXPECT_EQ(selected().size(), 4u);
  EXPECT_STREQ(space.params->file, "shot3.png");

  /* Empty space after the last tile addresses nothing. */
  file_deselect_all(&space);
  // The position equals the tile count, 12, which is one past the last valid index. The result is
  // still FILE_SELECT_FILE, so that value alone does not prove that a file was hit. Clearing the
  // selection first means that anything selected afterwards would come from this click.
  at = tile_point(space.files->visible_count);
  EXPECT_EQ(file_select_range(&space, &region, &at, true, false, false), FILE_SELECT_FILE);
  EXPECT_TRUE(selected().empty());
}

TEST_F(FileSelectTest, ClickOnAFolderEntersItAndClickOnParentGoesUp)
{
  rcti at = tile_point(position_of("sub"));
  EXPECT_EQ(file_select_range(&space, &region, &at, true, false, false), FILE_SELECT_DIR);
  EXPECT_EQ(std::string(space.params->dir), dir + "sub/");
  EXPECT_TRUE(filelist_is_empty(space.files)) << "read again on the next refresh";

  // Entering the folder emptied the list, and the grid still describes the twelve tiles of the
  // parent. Without these three steps the position of ".." and its coordinates would not belong to
  // the new folder.
  filelist_read(space.files);
  filelist_order_by(space.files, FILE_SORT_ALPHA);
  file_layout_compute_grid(space.layout, FILE_SHORTDISPLAY, space.files->visible_count,
                           float(REGION_W), float(REGION_H), 12);
  at = tile_point(position_of(".."));
  EXPECT_EQ(file_select_range(&space, &region, &at, true, false, false), FILE_SELECT_DIR);
  EXPECT_EQ(std::string(space.params->dir), dir);
}

// The return value tells whether the highlight changed, not whether a tile was hit: leaving the
// grid returns true as well, because 2 becomes -1.
TEST_F(FileSelectTest, HighlightFollowsThePointerAndLeavesOffTheGrid)
{
  const rcti at = tile_point(2);
  EXPECT_TRUE(file_highlight_at(&space, &region, at.xmin, at.ymin));
  EXPECT_EQ(space.params->active_file, 2);
  EXPECT_FALSE(file_highlight_at(&space, &region, at.xmin, at.ymin)) << "no change";
  EXPECT_TRUE(file_highlight_at(&space, &region, -5, at.ymin));
  EXPECT_EQ(space.params->active_file, -1);
}

TEST_F(FileSelectTest, ExecuteNeedsASelectionWhenAskedAndDeliversRelativePaths)
{
  // Registration has to come before the lookup, which finds only registered types.
  file_operators_register();
  wmOperatorType *execute = WM_operatortype_lookup_silent("FILE_OT_execute");
  ASSERT_NE(execute, nullptr);
  space.op = waiting_operator();
  wmOperator *run = wm_operator_instance_create(&wm, execute, nullptr, nullptr);
  // Nothing is selected at this point, so asking for a selection makes the operator cancel.
  RNA_boolean_set(run->ptr, "need_active", 1);
  EXPECT_EQ(execute->on_exec(C, run), OPERATOR_CANCELLED);
  EXPECT_NE(space.op, nullptr) << "the browser stays open";
  WM_operator_release(run);

  /* What execute hands over: beside a document never saved the path stays whole (relative to
   * no folder it would name another file once the document is saved), beside a saved one it is
   * a "//" path. */
  std::strcpy(space.params->dir, (dir + "sub/").c_str());
  std::strcpy(space.params->file, "out.png");
  entry(position_of("shot1.png"))->flags |= FILE_ENTRY_SELECTED;
  entry(position_of("shot2.png"))->flags |= FILE_ENTRY_SELECTED;
  // A folder is selected along with the two pictures to show that "files" leaves it out.
  entry(position_of("sub"))->flags |= FILE_ENTRY_SELECTED;
  RNA_boolean_set(space.op->ptr, "relative_path", 1);
  char text[256];
  // The document lies in the parent folder, and "//" stands for the document's folder, so dir +
  // "sub/out.png" becomes "//sub/out.png".
  std::strcpy(QKE_globals.document_path, (dir + "scene.quorv").c_str());
  QKE_globals.relbase_valid = 1;
  file_operator_fill(&space, space.op);
  // TearDown resets the document path but not this flag, so it is put back here. The second fill
  // below also depends on it being 0.
  QKE_globals.relbase_valid = 0;
  RNA_string_get(space.op->ptr, "path", text);
  EXPECT_STREQ(text, "//sub/out.png");
  RNA_string_get(space.op->ptr, "filename", text);
  EXPECT_STREQ(text, "out.png");
  std::vector<std::string> files;
  PropertyRNA *prop = RNA_struct_lookup_property(space.op->ptr, "files");
  const int count = RNA_property_collection_count(space.op->ptr, prop);
  for (int i = 0; i < count; i++) {
    PointerRNA item;
    ASSERT_TRUE(RNA_property_collection_find_by_index(space.op->ptr, prop, i, &item));
    RNA_string_get(&item, "name", text);
    files.push_back(text);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"shot1.png", "shot2.png"})) << "folders are not files";

  // relative_path is still set, so it is the unsaved document that keeps the path whole.
  std::strcpy(QKE_globals.document_path, "<memory2>");
  file_operator_fill(&space, space.op);
  RNA_string_get(space.op->ptr, "path", text);
  EXPECT_EQ(std::string(text), dir + "sub/out.png");
}

TEST_F(FileSelectTest, FieldsTakeAPatternOrAFolder)
{
  make_file("notes.txt");
  // The brackets match one character out of 1 and 2, so two of the ten pictures are selected.
  std::strcpy(space.params->file, "shot[12].png");
  file_buttons_event(C, nullptr, FILE_BUTTON_FILE);
  EXPECT_EQ(selected(), (std::vector<std::string>{"shot1.png", "shot2.png"}));
  EXPECT_STREQ(space.params->file, "") << "the field empties";

  std::strcpy(space.params->file, "*.jpg");
  file_buttons_event(C, nullptr, FILE_BUTTON_FILE);
  EXPECT_STREQ(space.params->file, "*.jpg") << "nothing matched: kept";

  // The folder is given without its closing slash, and the event adds it.
  std::strcpy(space.params->dir, (dir + "sub").c_str());
  file_buttons_event(C, nullptr, FILE_BUTTON_FOLDER);
  EXPECT_EQ(std::string(space.params->dir), dir + "sub/");
  EXPECT_TRUE(filelist_is_empty(space.files));
  ASSERT_NE(space.folders_prev, nullptr) << "the folder joins the history";
  EXPECT_EQ(std::string(static_cast<FolderList *>(space.folders_prev->last)->foldername),
            dir + "sub/");

  /* A folder that is not there: the field goes back and the refusal is a report, not only a
   * line on the terminal. */
  const bool background = QKE_globals.background;
  QKE_globals.background = false; /* reports are kept only with a window */
  // The report list needs its storing mode set before the event, as the refusal is read back from
  // it.
  QKE_report_list_init(&wm.reports, RPT_STORE);
  testing::internal::CaptureStderr();
  std::strcpy(space.params->dir, (dir + "missing").c_str());
  file_buttons_event(C, nullptr, FILE_BUTTON_FOLDER);
  // Capturing ends and the background flag is restored before the checks, so a failing check
  // prints normally and leaves no changed global behind.
  const std::string err = testing::internal::GetCapturedStderr();
  QKE_globals.background = background;
  EXPECT_EQ(std::string(space.params->dir), dir + "sub/") << "the shown folder stays";
  EXPECT_NE(err.find("missing/: not a folder"), std::string::npos) << err;
  const auto *report = static_cast<const Report *>(wm.reports.list.last);
  ASSERT_NE(report, nullptr) << "no report of the refused folder";
  EXPECT_EQ(report->type, RPT_ERROR);
  EXPECT_EQ(std::string(report->message), dir + "missing/: not a folder");
  // The window manager is a plain fixture member and TearDown does not clear its reports.
  QKE_report_list_clear(&wm.reports);
}

TEST_F(FileSelectTest, SmoothScrollStopsOnceTheEditedEntryIsInView)
{
  file_operators_register();
  wmOperatorType *ot = WM_operatortype_lookup_silent("FILE_OT_smoothscroll");
  ASSERT_NE(ot, nullptr);
  wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
  wmEvent event = {};
  event.kind = TIMER1;
  EXPECT_EQ(ot->on_invoke(C, op, &event), OPERATOR_PASS_THROUGH) << "not the space's timer";

  // The region is lent to the area's list for this test only. It is a fixture member, not an
  // allocation, and is unlinked again at the end.
  QVI_list_push_back(&area.regionbase, &region);
  space.smoothscroll_timer = WM_window_timer_add(&wm, nullptr, TIMER1, 0.01);
  event.data = space.smoothscroll_timer;
  // Position 3 is shot1.png, after "..", "sub" and shot0.png.
  entry(3)->flags |= FILE_ENTRY_EDITING;
  EXPECT_EQ(ot->on_invoke(C, op, &event), OPERATOR_FINISHED);
  EXPECT_EQ(space.smoothscroll_timer, nullptr) << "in view: the timer goes";

  // The previous call removed the first timer, so the second case needs a new one. Here the timer
  // goes although the operator passes the event on; the return value does not tell whether
  // scrolling has ended.
  space.smoothscroll_timer = WM_window_timer_add(&wm, nullptr, TIMER1, 0.01);
  event.data = space.smoothscroll_timer;
  entry(3)->flags &= ~FILE_ENTRY_EDITING;
  EXPECT_EQ(ot->on_invoke(C, op, &event), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(space.smoothscroll_timer, nullptr) << "nothing edited: the timer goes";
  QVI_list_unlink(&area.regionbase, &region);
  WM_operator_release(op);
}

// Every byte is 10 wide, so expected cuts can be counted by hand for ASCII names.
int width_of_chars(const char *text)
{
  return int(std::strlen(text)) * 10;
}

TEST(FileDraw, NamesAreCutWithDotsAndInvalidBytesShowReplacements)
{
  char out[256];
  // A width of 100 holds ten characters: seven of the name and three dots.
  file_text_fit(out, "a_long_file_name.png", 100, width_of_chars);
  EXPECT_STREQ(out, "a_long_...");
  file_text_fit(out, "abcd", 30, width_of_chars);
  EXPECT_STREQ(out, "abc") << "three characters or fewer are only cut";
  file_text_fit(out, "abc", 0, width_of_chars);
  EXPECT_STREQ(out, "");

  // Each invalid byte, and the control character, becomes one U+FFFD, which takes three bytes in
  // UTF-8. The text can therefore grow, which is why the buffer size is passed.
  file_text_displayable(out, sizeof(out), "bad\xff\xfe" "name\x01.png");
  EXPECT_STREQ(out, "bad\xef\xbf\xbd\xef\xbf\xbdname\xef\xbf\xbd.png");
  file_text_displayable(out, sizeof(out), "caf\xc3\xa9.png");
  EXPECT_STREQ(out, "caf\xc3\xa9.png") << "valid UTF-8 stays";
  // These two bytes are an overlong spelling of "/". Each is replaced separately, so no slash
  // comes out.
  file_text_displayable(out, sizeof(out), "\xc0\xaf");
  EXPECT_STREQ(out, "\xef\xbf\xbd\xef\xbf\xbd") << "an overlong form is invalid";
}

// Name and flags can outrank the folder mode: ".." gets the parent icon, and a folder flagged as a
// document gets the document icon. Text files have no icon of their own here and get the blank
// one.
TEST(FileDraw, TypeIcons)
{
  struct Case {
    const char *name;
    bool folder;
    int flags, icon;
  } cases[] = {
      {"..", true, 0, FILE_ICON_PARENT},
      {"shots", true, 0, FILE_ICON_FOLDER},
      {"scene.quorv", true, FILE_TYPE_DOCUMENT, FILE_ICON_DOCUMENT},
      {"scene.quorv", false, FILE_TYPE_DOCUMENT, FILE_ICON_DOCUMENT},
      {"a.png", false, FILE_TYPE_IMAGE, FILE_ICON_IMAGE},
      {"a.avi", false, FILE_TYPE_MOVIE, FILE_ICON_MOVIE},
      {"a.py", false, FILE_TYPE_SCRIPT, FILE_ICON_SCRIPT},
      {"a.wav", false, FILE_TYPE_SOUND, FILE_ICON_SOUND},
      {"a.ttf", false, FILE_TYPE_FONT, FILE_ICON_FONT},
      {"a.txt", false, FILE_TYPE_TEXT, FILE_ICON_BLANK},
  };
  for (const Case &c : cases) {
    BrowseEntry entry = {};
    // The name is borrowed from a literal. The entry lives on the stack and is never handed to a
    // list that would free it.
    entry.name = const_cast<char *>(c.name);
    entry.type = c.folder ? S_IFDIR : S_IFREG;
    entry.flags = c.flags;
    EXPECT_EQ(file_type_icon(&entry), c.icon) << c.name;
  }
}

} // namespace
