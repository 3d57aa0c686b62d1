/* Window managers and screens in documents: what the writers store per editor, how a read
 * restores and repairs the layout (areas without editors, 3D views without view state, legacy
 * background pictures, edges and areas naming missing vertices, records posing as other
 * editors), library linking of the editors' data blocks, the re-attachment of a kept interface
 * by name, and the freeing of what a read made. */

#include "screen_fixture.h"

#include "QKE_colortools.h"
#include "QKE_id.h"
#include "QKE_screen.h"
#include "versioning.h"

#include "colortools_types.h"
#include "gpencil_types.h"
#include "image_types.h"
#include "material_types.h"
#include "text_types.h"

#include <algorithm>
#include <functional>

using namespace qvo_screentest;

namespace
{

/* An area without corners: enough for the writer, which stores what it is given. */
ScrArea *bare_area(bScreen *screen, int spacetype)
{
  // Sets the area's own type and nothing more. The caller adds the spaces, so an area can hold
  // editors of other types behind its first one, as the case with a 3D view and an image editor
  // does.
  ScrArea *area = MEM_calloc_struct<ScrArea>("test ScrArea");
  area->spacetype = char(spacetype);
  QVI_list_push_back(&screen->areabase, area);
  return area;
}

// A null link counts as absent, so an edge end or area corner that a read left null fails the
// check in the same way as one pointing outside the list.
bool contains(const ListBase &list, const void *link)
{
  return link && QVI_list_index_of(&list, link) >= 0;
}

// One row of the writing table. build fills a new screen, expected holds the labels layout_blocks
// gives for the saved document, starting with the screen's own "SN", and console is the exact text
// the save prints, empty where it must print nothing.
struct WriteCase {
  const char *name;
  std::function<void(bScreen *)> build;
  std::vector<std::string> expected;
  std::string console;
};

} // namespace

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

using ScreenWrite = ScreenFixture;

// Each row is built on its own screen, saved through the normal file writer and compared label by
// label, so both the set of blocks and their order are fixed. The order to keep is an area's
// regions first, then for each space the regions stored with it, its record and whatever hangs
// from that record.
TEST_F(ScreenWrite, EachEditorStoresItsRecordsAfterItsRegions)
{
  // The mapping made with two points per curve is stored as one CurveMapping followed by a block
  // for each of its four curves. Each of those blocks holds two records, which gives the " x2" in
  // the label.
  const std::vector<std::string> curve_points(4, "CurveMapPoint x2");
  // The first RegionView3D belongs to the area's region. The second View3D is the local view,
  // stored after the background picture and not as a further space. The second ARegion comes from
  // the image editor's own list and therefore stands before SpaceImage.
  std::vector<std::string> image_editor = {"SN",         "ScrArea",     "ARegion", "RegionView3D",
                                           "View3D",     "BGpic",       "View3D",  "ARegion",
                                           "SpaceImage", "CurveMapping"};
  image_editor.insert(image_editor.end(), curve_points.begin(), curve_points.end());

  const WriteCase cases[] = {
      {"console: the history lines and their texts before the space, no scroll-back",
       [](bScreen *screen) {
         // Text blocks are stored with their terminator and padded to a multiple of four:
         // "print(1)" is 8 characters, 9 with the zero, stored as 12, and "x = 2" is 5, then 6,
         // stored as 8.
         SpaceConsole *sc = ScreenFixture::add_space<SpaceConsole>(bare_area(screen, SPACE_CONSOLE),
                                                                   SPACE_CONSOLE);
         ScreenFixture::add_console_line(&sc->history, "print(1)");
         ScreenFixture::add_console_line(&sc->history, "x = 2");
         // If the scroll-back were stored too, this line would add a further ConsoleLine and a
         // short raw block to the labels, so their absence shows that it is left out.
         ScreenFixture::add_console_line(&sc->scrollback, "1");
       },
       {"SN", "ScrArea", "ConsoleLine", "raw 12", "ConsoleLine", "raw 8", "SpaceConsole"},
       ""},
      {"a 3D view and an image editor, each after the regions kept with it",
       [](bScreen *screen) {
         ScrArea *area = bare_area(screen, SPACE_VIEW3D);
         // Region type 0 is the main region. Together with the area's 3D view type, that is what
         // allows the view state to be stored; the case about left-out region data breaks one of
         // the two conditions at a time.
         ScreenFixture::add_view_state(add_region(&area->regionbase, 0), 5.0f);
         View3D *v3d = ScreenFixture::add_view3d(area);
         QVI_list_push_back(&v3d->bgpicbase, MEM_calloc_struct<BGpic>("test BGpic"));
         v3d->localvd = MEM_calloc_struct<View3D>("test local view");
         // This second space is not the one the area shows. Its regions wait in its own
         // regionbase, while the area's regionbase belongs to the 3D view in front.
         SpaceImage *sima = ScreenFixture::add_space<SpaceImage>(area, SPACE_IMAGE);
         add_region(&sima->regionbase, RGN_TYPE_HEADER);
         sima->cumap = qvo_dbtest::make_curvemapping(2);
       },
       image_editor, ""},
      {"spaces of types 0 and 7 store their regions but no record",
       [](bScreen *screen) {
         // One region sits in the area and one in each of the two spaces, which makes the three
         // ARegion labels. Regions are thus written even for a space whose record is skipped.
         ScrArea *area = bare_area(screen, SPACE_INFO);
         add_region(&area->regionbase, RGN_TYPE_HEADER);
         SpaceInfo *info = ScreenFixture::add_space<SpaceInfo>(area, SPACE_INFO);
         add_region(&info->regionbase, RGN_TYPE_HEADER);
         SpaceLink *empty = ScreenFixture::add_space<SpaceLink>(area, SPACE_EMPTY);
         add_region(&empty->regionbase, RGN_TYPE_WINDOW);
       },
       {"SN", "ScrArea", "ARegion", "ARegion", "ARegion"},
       ""},
      {"a 3D main region with a local view and a clip box",
       [](bScreen *screen) {
         ScrArea *area = bare_area(screen, SPACE_VIEW3D);
         // The region's state is stored first, then its local view state, then the clip box, and
         // only after these the next region. The two RegionView3D labels therefore both belong to
         // the first region.
         RegionView3D *rv3d = ScreenFixture::add_view_state(add_region(&area->regionbase, 0), 5.0f);
         rv3d->localvd = MEM_calloc_struct<RegionView3D>("test local view state");
         rv3d->clipbb = MEM_calloc_struct<BoundBox>("test clip box");
         add_region(&area->regionbase, RGN_TYPE_HEADER);
         ScreenFixture::add_view3d(area);
       },
       {"SN", "ScrArea", "ARegion", "RegionView3D", "RegionView3D", "BoundBox", "ARegion",
        "View3D"},
       ""},
      {"region data of anything but a 3D main region is reported and left out",
       [](bScreen *screen) {
         // Two ways to miss the condition: a main region in an image editor, and a region of type
         // 1 in a 3D view. Each prints its own message and the region itself is still stored, so
         // the console holds the line twice while both ARegion labels remain.
         ScrArea *area = bare_area(screen, SPACE_IMAGE);
         ScreenFixture::add_view_state(add_region(&area->regionbase, 0), 1.0f);
         ScreenFixture::add_space<SpaceImage>(area, SPACE_IMAGE);
         ScrArea *view = bare_area(screen, SPACE_VIEW3D);
         ScreenFixture::add_view_state(add_region(&view->regionbase, 1), 1.0f);
         ScreenFixture::add_view3d(view);
       },
       {"SN", "ScrArea", "ARegion", "SpaceImage", "ScrArea", "ARegion", "View3D"},
       "regiondata write missing!\nregiondata write missing!\n"},
      {"panels follow the area region that holds them",
       [](bScreen *screen) {
         ScrArea *area = bare_area(screen, SPACE_TEXT);
         // Both panels hang from one region, so they come straight after it and before the space's
         // record. Panels stored after the space would change the order of the labels.
         ARegion *region = add_region(&area->regionbase, RGN_TYPE_UI);
         QVI_list_push_back(&region->panels, MEM_calloc_struct<Panel>("test Panel"));
         QVI_list_push_back(&region->panels, MEM_calloc_struct<Panel>("test Panel"));
         ScreenFixture::add_space<SpaceText>(area, SPACE_TEXT);
       },
       {"SN", "ScrArea", "ARegion", "Panel", "Panel", "SpaceText"},
       ""},
      {"an outliner stores the used elements of its tree store",
       [](bScreen *screen) {
         SpaceOops *soops =
             ScreenFixture::add_space<SpaceOops>(bare_area(screen, SPACE_OUTLINER), SPACE_OUTLINER);
         soops->treestore = MEM_calloc_struct<TreeStore>("test TreeStore");
         // Room for eight elements, three of them in use. The writer goes by usedelem, so the data
         // block holds three records although the array in memory is longer.
         soops->treestore->totelem = 8;
         soops->treestore->usedelem = 3;
         soops->treestore->data = MEM_calloc_array<TreeStoreElem>(8, "test TreeStoreElem");
       },
       {"SN", "ScrArea", "SpaceOops", "TreeStore", "TreeStoreElem x3"},
       ""},
      {"graph and NLA editors store their dopesheets",
       [](bScreen *screen) {
         ScrArea *area = bare_area(screen, SPACE_IPO);
         // The dopesheet is a separate allocation behind a pointer in both editors, so each needs
         // a block of its own, placed after the record that points to it.
         SpaceIpo *sipo = ScreenFixture::add_space<SpaceIpo>(area, SPACE_IPO);
         sipo->ads = MEM_calloc_struct<bDopeSheet>("test bDopeSheet");
         SpaceNla *snla = ScreenFixture::add_space<SpaceNla>(area, SPACE_NLA);
         snla->ads = MEM_calloc_struct<bDopeSheet>("test bDopeSheet");
       },
       {"SN", "ScrArea", "SpaceIpo", "bDopeSheet", "SpaceNla", "bDopeSheet"},
       ""},
      {"the other editors store their record alone",
       [](bScreen *screen) {
         ScrArea *area = bare_area(screen, SPACE_BUTS);
         // The writer picks the struct from spacetype and copies that struct's size from the
         // space. Allocating the largest struct for each number keeps that copy within the block,
         // whichever type is claimed. The twelve numbers match the twelve space labels below in
         // order: 4 gives SpaceButs, 9 gives SpaceText, 19 gives SpaceUserPref.
         for (int type : {4, 5, 8, 9, 10, 11, 12, 14, 15, 16, 17, 19}) {
           ScreenFixture::add_space<SpaceText>(area, type); /* the largest of them */
         }
       },
       {"SN", "ScrArea", "SpaceButs", "SpaceFile", "SpaceSeq", "SpaceText", "SpaceImaSel",
        "SpaceSound", "SpaceAction", "SpaceScript", "SpaceTime", "SpaceNode", "SpaceLogic",
        "SpaceUserPref"},
       ""},
  };
  for (const WriteCase &row : cases) {
    SCOPED_TRACE(row.name);
    bScreen *screen = add_screen("Layout");
    row.build(screen);
    // Capturing starts after the screen is built and ends once the document is parsed, so the text
    // compared is what saving and parsing print.
    testing::internal::CaptureStdout();
    const Document doc = parse_document(save());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.console);
    EXPECT_EQ(layout_blocks(doc), row.expected);
    // The screen goes before the next row starts. layout_blocks runs on over neighbouring screens,
    // so one left behind would add its labels to the next row's list.
    QKE_id_free_from_list(&main->screens, &screen->id);
  }
}

// Looks at the stored bytes and at the live spaces after the save, since the writer changes some
// fields of the spaces it stores: a list hidden during the write must be back afterwards, while a
// dropped pointer stays dropped.
TEST_F(ScreenWrite, ConsoleTextAndGhostCurvesAsStored)
{
  bScreen *screen = add_screen("Layout");
  ScrArea *area = bare_area(screen, SPACE_CONSOLE);
  SpaceConsole *sconsole = add_space<SpaceConsole>(area, SPACE_CONSOLE);
  ConsoleLine *line = add_console_line(&sconsole->history, "print(1)");
  /* A length beyond the text's block: the rest is stored as zeros, not read from past it. */
  ConsoleLine *overlong = add_console_line(&sconsole->history, "ab");
  // The text's own block is 3 bytes, "ab" and its zero, but the claimed length asks for 9
  // characters and a terminator, 10 bytes, padded to 12. That is the size expected below, with
  // nothing but zeros from the third byte on.
  overlong->len = 9;
  SpaceIpo *sipo = add_space<SpaceIpo>(area, SPACE_IPO);
  // A bare link is enough here, because the list must not reach the document: the stored record
  // has to show an empty list while the live one still starts at this link.
  Link *ghost = MEM_calloc_struct<Link>("test ghost curve");
  QVI_list_push_back(&sipo->ghostCurves, ghost);
  SpaceScript *scpt = add_space<SpaceScript>(area, SPACE_SCRIPT);
  // Any non-null pointer will do, since the test asks only whether the save has cleared the field
  // in the live space.
  scpt->but_refs = line;

  Document doc = parse_document(save());
  // Blocks are stored under the address their data had in memory, so a live pointer is the key
  // that finds its block in the parsed document.
  const Block *text = block_of(doc, line->line);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text->data.data())), "print(1)");
  const Block *padded = block_of(doc, overlong->line);
  ASSERT_NE(padded, nullptr);
  ASSERT_EQ(padded->data.size(), 12u);
  // The length of 3 is given on both sides so that the zero after "ab" is part of the comparison;
  // a string built from the pointer alone would stop before it.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(padded->data.data()), 3),
            std::string("ab\0", 3));
  EXPECT_TRUE(
      std::all_of(padded->data.begin() + 2, padded->data.end(), [](uint8_t b) { return b == 0; }));
  /* Hidden for the write only; the button references are dropped for good. */
  EXPECT_EQ(record_of<SpaceIpo>(block_of(doc, sipo))->ghostCurves.first, nullptr);
  EXPECT_EQ(sipo->ghostCurves.first, ghost);
  EXPECT_EQ(scpt->but_refs, nullptr);
  // The save put the list back, so the link is still there and belongs to the test. Freeing it
  // here leaves an empty list for the time the screen itself is freed.
  QVI_list_free_links(&sipo->ghostCurves);
}

// The same main is written twice, once as a file and once as an undo state. The file must hold the
// window manager ahead of the screens and name a current screen and scene, and the undo state must
// hold neither window managers nor screens.
TEST_F(ScreenWrite, WindowManagersOnlyInFilesWithTheFirstWindowsScreenCurrent)
{
  bScreen *other = add_screen("Other");
  bScreen *shown = add_screen("Shown");
  Scene *scene = add<Scene>(ID_SC, "Scene");
  shown->scene = scene;
  wmWindowManager *wm = add_windowmanager("WinMan");
  // The first window shows the screen that was added second. A writer that took the first screen
  // of the main, not that of the first window, would store Other as current and fail the check.
  add_window(wm, shown, 1);
  add_window(wm, other, 2);

  const Document file = parse_document(save());
  const std::vector<std::string> blocks = layout_blocks(file);
  ASSERT_GE(blocks.size(), 4u);
  // Only the beginning is compared, which is enough to show the window manager with both its
  // windows in front of the first screen.
  EXPECT_EQ(std::vector<std::string>(blocks.begin(), blocks.begin() + 4),
            (std::vector<std::string>{"WM", "wmWindow", "wmWindow", "SN"}));
  const FileGlobal *fg = record_of<FileGlobal>(const_cast<Block *>(file.find("GLOB")));
  // Pointers in a parsed record are the addresses from the time of the save. They are compared as
  // plain addresses with the live blocks and must not be followed.
  EXPECT_EQ(static_cast<const void *>(fg->curscreen), static_cast<const void *>(shown));
  EXPECT_EQ(static_cast<const void *>(fg->curscene), static_cast<const void *>(scene));

  MemFile mf = {};
  ASSERT_EQ(QVO_write_undo(main, nullptr, &mf, 0), 1);
  // Parsed before the memory file is freed, because its bytes are gone after the next call; the
  // counts below use the parsed document alone.
  const Document undo = parse_document(memfile_bytes(mf));
  QVO_memfile_free(&mf);
  EXPECT_EQ(undo.count("WM"), 0);
  EXPECT_EQ(undo.count("SN"), 0);
}

/* ---------------------------------------------------------------------- */
/* Reading                                                                 */

using ScreenRead = ScreenFixture;

// Fills the running state of the window manager and its windows with values that differ from what
// a read must produce, so each check tells a reset field from one that was empty all along.
// Position, number and screen name are meant to survive.
TEST_F(ScreenRead, WindowsComeBackWithoutTheirRunningState)
{
  bScreen *screen = add_screen("Layout");
  wmWindowManager *wm = add_windowmanager("WinMan");
  // Stored without a user and expected back with one, so the count comes from the read and not
  // from the document.
  wm->id.us = 0;
  wm->initialized = 3;
  wm->file_saved = 1;
  int os_window = 0;
  for (int winid : {1, 2}) {
    wmWindow *win = add_window(wm, screen, winid);
    // Both fields need no more than a non-null address, so that the null found after the read
    // shows they were cleared.
    win->wsyswin = &os_window;
    win->eventstate = reinterpret_cast<wmEvent *>(&os_window);
    win->newscreen = screen;
    win->drawmethod = 3;
    win->drawfail = 1;
    // Gives the windows different positions, 10 and 20, so a swap or a record read twice would
    // show in the loop below.
    win->posx = short(10 * winid);
    std::strcpy(win->screenname, "Layout");
  }
  // The active window is a window that is itself stored and could be found again on reading.
  // Getting null back therefore shows that the field is cleared on purpose and not for want of a
  // target.
  wm->winactive = static_cast<wmWindow *>(wm->windows.first);

  // Takes the whole read result and not just its main, because the current screen is kept beside
  // the main and is checked at the end.
  QuorvFileData *qfd = read_result(save());
  ASSERT_NE(qfd, nullptr);
  Main *back = qfd->main;
  ASSERT_EQ(QVI_list_count(&back->window_managers), 1);
  wmWindowManager *wm_back = nth<wmWindowManager>(back->window_managers);
  bScreen *screen_back = nth<bScreen>(back->screens);
  EXPECT_EQ(wm_back->id.us, 1);
  EXPECT_EQ(wm_back->initialized, 0);
  EXPECT_EQ(wm_back->file_saved, 1);
  EXPECT_EQ(wm_back->winactive, nullptr);
  EXPECT_EQ(wm_back->reports.list.first, nullptr);
  // The report list comes back empty but ready for use, with the storing flag set and no other.
  EXPECT_EQ(wm_back->reports.flag, RPT_STORE);
  ASSERT_EQ(QVI_list_count(&wm_back->windows), 2);
  // Counts along with the list, so the windows must come back in their stored order as well as
  // with their own numbers: 1 with position 10, then 2 with position 20.
  int winid = 1;
  for (wmWindow *win = static_cast<wmWindow *>(wm_back->windows.first); win; win = win->next) {
    SCOPED_TRACE(win->winid);
    EXPECT_EQ(win->drawmethod, -1);
    EXPECT_EQ(win->drawfail, 0);
    EXPECT_EQ(win->wsyswin, nullptr);
    EXPECT_EQ(win->eventstate, nullptr);
    EXPECT_EQ(win->newscreen, nullptr);
    EXPECT_EQ(win->screen, screen_back);
    EXPECT_EQ(win->winid, winid);
    EXPECT_EQ(win->posx, 10 * winid);
    EXPECT_STREQ(win->screenname, "Layout");
    winid++;
  }
  EXPECT_EQ(qfd->curscreen, screen_back);
}

// Covers both ways an area can come back empty: an info editor, for which the writer stores no
// record, and an image editor whose record is taken out of the document. Each must end up with
// exactly one new info space, while the 3D view beside them stays as it was.
TEST_F(ScreenRead, AreaThatLostItsEditorsBecomesAnInfoArea)
{
  bScreen *screen = add_screen("Layout");
  ScrArea *view = add_area(screen, SPACE_VIEW3D, 0, 0, 100, 100);
  add_view3d(view);
  ScrArea *info = add_area(screen, SPACE_INFO, 100, 0, 200, 100);
  add_space<SpaceInfo>(info, SPACE_INFO);
  ScrArea *image = add_area(screen, SPACE_IMAGE, 200, 0, 300, 100);
  add_region(&image->regionbase, RGN_TYPE_WINDOW);
  SpaceImage *sima = add_space<SpaceImage>(image, SPACE_IMAGE);

  /* The image editor's record is lost from the document. */
  Document doc = parse_document(save());
  // The pointer leads into doc.blocks, so its distance from the start is the index to erase. After
  // the erase it no longer names this block and must not be used.
  const Block *lost = block_of(doc, sima);
  ASSERT_NE(lost, nullptr);
  doc.blocks.erase(doc.blocks.begin() + (lost - doc.blocks.data()));
  Main *back = read(serialize(doc));
  ASSERT_NE(back, nullptr);

  bScreen *screen_back = nth<bScreen>(back->screens);
  ASSERT_EQ(QVI_list_count(&screen_back->areabase), 3);
  // The middle area was an info area before the save. The last one was an image area, and its own
  // type has to change with the space it is given, or area and space would disagree.
  const int expected[] = {SPACE_VIEW3D, SPACE_INFO, SPACE_INFO};
  for (int a = 0; a < 3; a++) {
    SCOPED_TRACE(a);
    ScrArea *area = nth<ScrArea>(screen_back->areabase, a);
    EXPECT_EQ(area->spacetype, expected[a]);
    ASSERT_EQ(QVI_list_count(&area->spacedata), 1);
    const SpaceLink *sl = static_cast<const SpaceLink *>(area->spacedata.first);
    EXPECT_EQ(sl->spacetype, expected[a]);
    // The size shows that a whole SpaceInfo was allocated and not just the common SpaceLink head,
    // which would be too short for code that treats the space as an info editor.
    if (expected[a] == SPACE_INFO) {
      EXPECT_EQ(MEM_block_length(sl), sizeof(SpaceInfo));
    }
  }
  /* Its regions stay, without region data. */
  ScrArea *image_back = nth<ScrArea>(screen_back->areabase, 2);
  ASSERT_EQ(QVI_list_count(&image_back->regionbase), 1);
  EXPECT_EQ(nth<ARegion>(image_back->regionbase)->regiondata, nullptr);
}

/* An info editor stores no record: the editors an area keeps behind it still read back, in
 * their order, and the written spaces are left linked as they were. */
TEST_F(ScreenRead, EditorsBehindAnInfoEditorAreKept)
{
  // The area holds five spaces: image, info, 3D view, info, text. With the two info spaces left
  // out, the stored chain must lead from image to 3D view to text, which takes a change of the
  // links during the write and their return afterwards.
  bScreen *screen = add_screen("Layout");
  ScrArea *area = add_area(screen, SPACE_IMAGE, 0, 0, 100, 100);
  add_region(&area->regionbase, RGN_TYPE_WINDOW);
  SpaceImage *sima = add_space<SpaceImage>(area, SPACE_IMAGE);
  SpaceInfo *info = add_space<SpaceInfo>(area, SPACE_INFO);
  View3D *v3d = add_view3d(area);
  add_space<SpaceInfo>(area, SPACE_INFO);
  SpaceText *st = add_space<SpaceText>(area, SPACE_TEXT);
  // This value and the lens below mark the two records, so the checks see that the contents came
  // back and not merely spaces of the right type.
  st->lheight = 17;
  v3d->lens = 48.0f;

  Main *back = read(save());
  ASSERT_NE(back, nullptr);
  // Checks the live list on both sides of the first info space. If the links were left as stored,
  // the info spaces would drop out of the list being edited and be missed when the area is freed.
  EXPECT_EQ(reinterpret_cast<SpaceLink *>(sima)->next, reinterpret_cast<SpaceLink *>(info));
  EXPECT_EQ(reinterpret_cast<SpaceLink *>(v3d)->prev, reinterpret_cast<SpaceLink *>(info));

  ScrArea *area_back = nth<ScrArea>(nth<bScreen>(back->screens)->areabase);
  ASSERT_EQ(QVI_list_count(&area_back->spacedata), 3);
  EXPECT_EQ(area_back->spacetype, SPACE_IMAGE);
  EXPECT_EQ(nth<SpaceLink>(area_back->spacedata, 0)->spacetype, SPACE_IMAGE);
  ASSERT_EQ(nth<SpaceLink>(area_back->spacedata, 1)->spacetype, SPACE_VIEW3D);
  EXPECT_EQ(nth<View3D>(area_back->spacedata, 1)->lens, 48.0f);
  ASSERT_EQ(nth<SpaceLink>(area_back->spacedata, 2)->spacetype, SPACE_TEXT);
  EXPECT_EQ(nth<SpaceText>(area_back->spacedata, 2)->lheight, 17);
}

// View state can be absent from a main region while the view's old fields still describe it. The
// read then has to make the state from the View3D that owns the region: the shown view for the
// area's regions, a view kept behind it for the regions in its own list.
TEST_F(ScreenRead, ThreeDViewsWithoutViewStateGetTheirOwn)
{
  bScreen *screen = add_screen("Layout");
  ScrArea *area = add_area(screen, SPACE_VIEW3D, 0, 0, 100, 100);
  // Three regions for three outcomes: a header that must stay without state, a main region that
  // has to be given one, and a main region whose stored state must win over the view's fields.
  add_region(&area->regionbase, RGN_TYPE_HEADER);
  add_region(&area->regionbase, RGN_TYPE_WINDOW);
  add_view_state(add_region(&area->regionbase, RGN_TYPE_WINDOW), 7.0f);
  View3D *active = add_view3d(area);
  active->persp = RV3D_CAMOB;
  active->view = 3;
  active->dist = 12.5f;
  active->ofs[0] = 1.0f;
  active->ofs[1] = 2.0f;
  active->ofs[2] = 3.0f;
  std::fill_n(active->viewquat, 4, 0.5f);
  View3D *inactive = add_view3d(area);
  // A different distance from the shown view's 12.5, so the state made for this view's region
  // tells which of the two views it was copied from.
  inactive->dist = 4.0f;
  inactive->twtype = 2;
  add_region(&inactive->regionbase, RGN_TYPE_WINDOW);

  Main *back = read(save());
  ASSERT_NE(back, nullptr);
  ScrArea *area_back = nth<ScrArea>(nth<bScreen>(back->screens)->areabase);
  ASSERT_EQ(QVI_list_count(&area_back->regionbase), 3);
  EXPECT_EQ(nth<ARegion>(area_back->regionbase, 0)->regiondata, nullptr);
  const RegionView3D *patched =
      static_cast<const RegionView3D *>(nth<ARegion>(area_back->regionbase, 1)->regiondata);
  ASSERT_NE(patched, nullptr);
  // The size check makes sure the new state is a full RegionView3D of this build, which the kernel
  // can later free like one it read.
  EXPECT_EQ(MEM_block_length(patched), sizeof(RegionView3D));
  EXPECT_EQ(patched->persp, RV3D_CAMOB);
  EXPECT_EQ(patched->view, 3);
  EXPECT_EQ(patched->dist, 12.5f);
  EXPECT_EQ(patched->ofs[2], 3.0f);
  EXPECT_EQ(patched->viewquat[3], 0.5f);
  const RegionView3D *kept =
      static_cast<const RegionView3D *>(nth<ARegion>(area_back->regionbase, 2)->regiondata);
  ASSERT_NE(kept, nullptr);
  // Its own 7 and not the view's 12.5: state that was stored is not replaced by the copy from the
  // view's fields.
  EXPECT_EQ(kept->dist, 7.0f);

  View3D *active_back = nth<View3D>(area_back->spacedata, 0);
  View3D *inactive_back = nth<View3D>(area_back->spacedata, 1);
  // The shown view was saved with twtype 0 and comes back with 1, whereas the other one's 2 is
  // kept. The value is filled in only where it was zero.
  EXPECT_EQ(active_back->twtype, 1);
  EXPECT_EQ(inactive_back->twtype, 2);
  EXPECT_TRUE(active_back->flag & 8);
  const RegionView3D *own =
      static_cast<const RegionView3D *>(nth<ARegion>(inactive_back->regionbase)->regiondata);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->dist, 4.0f);
}

// A view can name a picture through its old single pointer as well as through the list. The read
// must move that picture to the end of the list and clear the pointer, so that one picture does
// not have two owners.
TEST_F(ScreenRead, LegacyBackgroundPictureEndsTheList)
{
  Image *ima = add<Image>(ID_IM, "Backdrop");
  bScreen *screen = add_screen("Layout");
  View3D *v3d = add_view3d(add_area(screen, SPACE_VIEW3D, 0, 0, 100, 100));
  BGpic *pics[3];
  for (int p = 0; p < 3; p++) {
    pics[p] = MEM_calloc_struct<BGpic>("test BGpic");
    // Sizes 1, 2 and 3 identify the pictures, so the loop after the read checks the order along
    // with the count.
    pics[p]->size = float(p + 1);
    QVI_list_push_back(&v3d->bgpicbase, pics[p]);
  }
  pics[2]->ima = ima;
  v3d->bgpic = pics[2];

  /* A document of the time of a single picture: the list ends before it. */
  Document doc = parse_document(save());
  // Cuts the stored chain after the second picture. The third can then be reached through the
  // bgpic pointer alone, and a list of three after the read means that pointer was followed.
  record_of<BGpic>(block_of(doc, pics[1]))->next = nullptr;
  Main *back = read(serialize(doc));
  ASSERT_NE(back, nullptr);

  View3D *v3d_back = nth<View3D>(nth<ScrArea>(nth<bScreen>(back->screens)->areabase)->spacedata);
  EXPECT_EQ(v3d_back->bgpic, nullptr);
  ASSERT_EQ(QVI_list_count(&v3d_back->bgpicbase), 3);
  for (int p = 0; p < 3; p++) {
    SCOPED_TRACE(p);
    const BGpic *bgpic = nth<BGpic>(v3d_back->bgpicbase, p);
    EXPECT_EQ(bgpic->size, float(p + 1));
    EXPECT_EQ(bgpic->iuser.ok, 1);
  }
  const Image *ima_back = nth<Image>(back->images);
  EXPECT_EQ(nth<BGpic>(v3d_back->bgpicbase, 2)->ima, ima_back);
  // The image was created with one user and still has one, so linking the picture to it adds none.
  EXPECT_EQ(ima_back->id.us, 1);
  EXPECT_EQ(static_cast<const BGpic *>(v3d_back->bgpicbase.last)->next, nullptr);
}

// Edits the addresses stored in one edge or area and reads the document back. An edge with one
// good end is kept with both ends on that vertex, an edge with none is dropped, and an area that
// lacks a corner is dropped, so that what remains refers to vertices of its own screen.
TEST_F(ScreenRead, EdgesAndAreasNamingMissingVertices)
{
  // The values index the ends array below, so the two must keep the same order. The first three
  // also give a vertex's place in the screen's vertex list.
  enum End { VERT0, VERT1, VERT2, MISSING, NOT_A_VERTEX };
  struct Row {
    const char *name;
    End v1, v2;
    bool area_corner_missing;
    bool edge_kept;
    int vertex; /* both ends of a repaired edge; -1: each end its own */
    int messages;
  };
  // Take the second row: the first end names nothing and the second names vertex 1, so both ends
  // become vertex 1 and one message is printed. With both ends wrong there is still one message,
  // since it is given per edge and not per end.
  const Row rows[] = {
      {"both vertices found", VERT0, VERT2, false, true, -1, 0},
      {"first vertex missing", MISSING, VERT1, false, true, 1, 1},
      {"second vertex missing", VERT2, MISSING, false, true, 2, 1},
      {"a record that is no vertex", NOT_A_VERTEX, VERT0, false, true, 0, 1},
      {"both vertices missing", MISSING, NOT_A_VERTEX, false, false, -1, 1},
      {"an area corner missing", VERT0, VERT1, true, true, -1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    bScreen *screen = add_screen("Layout");
    ScrArea *area = add_area(screen, SPACE_VIEW3D, 0, 0, 100, 100);
    add_view3d(area);
    ScrVert *verts[3] = {area->v1, area->v2, area->v3};
    // Added after the area's own four edges, so it is the last in the list. That is how the
    // repaired edge is found after the read, and it explains the counts of 5 and 4.
    ScrEdge *extra = add_edge(screen, area->v1, area->v3);

    Document doc = parse_document(save());
    // No block is stored under the made-up address, so looking it up finds nothing. The area's
    // address does lead to a block, but one of another struct, which must be turned down as well.
    const void *ends[] = {verts[0], verts[1], verts[2], reinterpret_cast<void *>(0x7770), area};
    ScrEdge *stored = record_of<ScrEdge>(block_of(doc, extra));
    store_address(stored->v1, ends[row.v1]);
    store_address(stored->v2, ends[row.v2]);
    if (row.area_corner_missing) {
      store_address(record_of<ScrArea>(block_of(doc, area))->v3, ends[MISSING]);
    }
    testing::internal::CaptureStdout();
    Main *back = read(serialize(doc));
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_NE(back, nullptr);
    // Counts the messages by searching on from one character past the last find. The first search
    // uses the full line and the later ones its beginning, which is enough to find a repeat.
    int messages = 0;
    for (size_t at = console.find("error reading screen... file corrupt\n");
         at != std::string::npos; at = console.find("error reading screen", at + 1)) {
      messages++;
    }
    EXPECT_EQ(messages, row.messages);

    // The stored vertices are kept in every row, and only edges and areas are dropped, so four
    // remain whatever the row changed.
    bScreen *screen_back = static_cast<bScreen *>(back->screens.last);
    ASSERT_EQ(QVI_list_count(&screen_back->vertbase), 4);
    EXPECT_EQ(QVI_list_count(&screen_back->edgebase), row.edge_kept ? 5 : 4);
    EXPECT_EQ(QVI_list_count(&screen_back->areabase), row.area_corner_missing ? 0 : 1);
    /* Nothing left names anything but a vertex of the screen. */
    for (ScrEdge *se = static_cast<ScrEdge *>(screen_back->edgebase.first); se; se = se->next) {
      EXPECT_TRUE(contains(screen_back->vertbase, se->v1));
      EXPECT_TRUE(contains(screen_back->vertbase, se->v2));
      // Edges come back with their ends in address order. The read places the vertices anew, so an
      // order that held at the save says nothing about the new addresses and has to be set again.
      EXPECT_LE(uintptr_t(se->v1), uintptr_t(se->v2));
    }
    for (ScrArea *sa = static_cast<ScrArea *>(screen_back->areabase.first); sa; sa = sa->next) {
      for (ScrVert *corner : {sa->v1, sa->v2, sa->v3, sa->v4}) {
        EXPECT_TRUE(contains(screen_back->vertbase, corner));
      }
    }
    // Rows with -1 have no shared vertex to look for, and in the row that loses its edge the last
    // edge is one of the area's own, so both are skipped.
    if (row.edge_kept && row.vertex >= 0) {
      const ScrEdge *repaired = static_cast<const ScrEdge *>(screen_back->edgebase.last);
      const ScrVert *expected = nth<ScrVert>(screen_back->vertbase, row.vertex);
      EXPECT_EQ(repaired->v1, expected);
      EXPECT_EQ(repaired->v2, expected);
    }
    // Leaves the main without a screen for the next row, so that each document holds one screen
    // and the name "Layout" is free again.
    QKE_id_free_from_list(&main->screens, &screen->id);
  }
}

// The type number in a record can disagree with the struct the record was stored as. Taking the
// number's word would treat a block as a larger or different struct, so the read must set the
// number from the struct and bring the area's type in line.
TEST_F(ScreenRead, SpaceRecordsAreTheEditorTheirStructSays)
{
  struct Row {
    const char *name;
    int written_as, claimed;
  };
  const Row rows[] = {
      {"an image editor claiming to be a 3D view", SPACE_IMAGE, SPACE_VIEW3D},
      {"a 3D view claiming to be an image editor", SPACE_VIEW3D, SPACE_IMAGE},
      {"a console claiming an unknown type", SPACE_CONSOLE, 42},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    bScreen *screen = add_screen("Layout");
    ScrArea *area = add_area(screen, row.written_as, 0, 0, 100, 100);
    add_region(&area->regionbase, RGN_TYPE_WINDOW);
    // Each helper returns its own struct, so the result is brought to the common SpaceLink head,
    // the part the test changes and checks.
    SpaceLink *sl =
        row.written_as == SPACE_VIEW3D ? reinterpret_cast<SpaceLink *>(add_view3d(area))
        : row.written_as == SPACE_IMAGE
            ? reinterpret_cast<SpaceLink *>(add_space<SpaceImage>(area, SPACE_IMAGE))
            : reinterpret_cast<SpaceLink *>(add_space<SpaceConsole>(area, SPACE_CONSOLE));

    Document doc = parse_document(save());
    // The false type goes into both the space and its area. That leaves the struct index in the
    // block's head as the one place that still tells which editor was stored.
    record_of<SpaceLink>(block_of(doc, sl))->spacetype = row.claimed;
    record_of<ScrArea>(block_of(doc, area))->spacetype = char(row.claimed);
    Main *back = read(serialize(doc));
    ASSERT_NE(back, nullptr);

    ScrArea *area_back = nth<ScrArea>(static_cast<bScreen *>(back->screens.last)->areabase);
    const SpaceLink *sl_back = static_cast<const SpaceLink *>(area_back->spacedata.first);
    ASSERT_NE(sl_back, nullptr);
    EXPECT_EQ(sl_back->spacetype, row.written_as);
    EXPECT_EQ(area_back->spacetype, row.written_as);
    /* Only a real 3D view gets view state for its main region. */
    EXPECT_EQ(nth<ARegion>(area_back->regionbase)->regiondata != nullptr,
              row.written_as == SPACE_VIEW3D);
    QKE_id_free_from_list(&main->screens, &screen->id);
  }
}

// One line is intact, one has a text that cannot be found and one claims more text than its block
// holds. The read keeps the first, drops the second and cuts the third to the text that is there.
TEST_F(ScreenRead, ConsoleHistoryKeepsLinesWithText)
{
  bScreen *screen = add_screen("Layout");
  SpaceConsole *sconsole =
      add_space<SpaceConsole>(add_area(screen, SPACE_CONSOLE, 0, 0, 100, 100), SPACE_CONSOLE);
  std::strcpy(sconsole->prompt, ">>> ");
  ConsoleLine *lines[3] = {add_console_line(&sconsole->history, "a = 1"),
                           add_console_line(&sconsole->history, "lost"),
                           add_console_line(&sconsole->history, "abc")};

  Document doc = parse_document(save());
  // No block is stored under this address, so the line comes back without text and has to leave
  // the history, with its neighbours linked to each other.
  store_address(record_of<ConsoleLine>(block_of(doc, lines[1]))->line,
                reinterpret_cast<void *>(0x5550));
  ConsoleLine *wrong = record_of<ConsoleLine>(block_of(doc, lines[2]));
  // Length and cursor claim 40 while the stored text is "abc". Both must come down to 3, or later
  // editing would work past the end of the block.
  wrong->len = 40;
  wrong->cursor = 40;
  Main *back = read(serialize(doc));
  ASSERT_NE(back, nullptr);

  SpaceConsole *back_console =
      nth<SpaceConsole>(nth<ScrArea>(nth<bScreen>(back->screens)->areabase)->spacedata);
  EXPECT_STREQ(back_console->prompt, ">>> ");
  ASSERT_EQ(QVI_list_count(&back_console->history), 2);
  const ConsoleLine *first = nth<ConsoleLine>(back_console->history, 0);
  const ConsoleLine *last = nth<ConsoleLine>(back_console->history, 1);
  EXPECT_STREQ(first->line, "a = 1");
  EXPECT_EQ(first->len, 5);
  EXPECT_STREQ(last->line, "abc");
  EXPECT_EQ(last->len, 3);
  EXPECT_EQ(last->cursor, 3);
  EXPECT_GE(last->len_alloc, last->len);
  // Strictly less than the block's length, because len_alloc does not count the terminator: the
  // block must have room for that many characters and one zero more.
  EXPECT_LT(size_t(last->len_alloc), MEM_block_length(last->line));
  EXPECT_EQ(last->prev, first);
  EXPECT_EQ(back_console->history.last, last);
}

// The stored element count is raised above the number of records in the data block, and the
// elements' pointers lead to an object, to something that is no data block, and to nothing. The
// read has to cut the count and resolve the pointers accordingly.
TEST_F(ScreenRead, OutlinerStoreCutToItsElementsAndResolved)
{
  Object *ob = add<Object>(ID_OB, "Cube");
  bScreen *screen = add_screen("Layout");
  SpaceOops *soops =
      add_space<SpaceOops>(add_area(screen, SPACE_OUTLINER, 0, 0, 100, 100), SPACE_OUTLINER);
  soops->treestore = MEM_calloc_struct<TreeStore>("test TreeStore");
  soops->treestore->totelem = soops->treestore->usedelem = 3;
  soops->treestore->data = MEM_calloc_array<TreeStoreElem>(3, "test TreeStoreElem");
  TreeStoreElem *elems = soops->treestore->data;
  elems[0].id = &ob->id;
  elems[0].flag = STORE_CLOSED;
  elems[1].type = 15; /* owned by animation data, no data block */
  // The space is itself stored, so its address can be found in the document. The element must
  // still come back null, as what is found is not a data block.
  elems[1].id = reinterpret_cast<ID *>(soops);
  elems[2].type = 0;
  soops->search_tse.id = &ob->id;
  std::strcpy(soops->search_string, "Cu");

  Document doc = parse_document(save());
  // Claims five elements where the block holds three. Both usedelem and totelem must read back as
  // 3, otherwise a walk over the store would leave the array.
  record_of<TreeStore>(block_of(doc, soops->treestore))->usedelem = 5;
  Main *back = read(serialize(doc));
  ASSERT_NE(back, nullptr);

  SpaceOops *back_oops =
      nth<SpaceOops>(nth<ScrArea>(nth<bScreen>(back->screens)->areabase)->spacedata);
  const TreeStore *ts = back_oops->treestore;
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->usedelem, 3);
  EXPECT_EQ(ts->totelem, 3);
  // The flag was not set before the save, so it comes from the read: the array that was read is
  // exactly as long as its used part.
  EXPECT_TRUE(back_oops->storeflag & STOREFLAG_COMPACT);
  EXPECT_STREQ(back_oops->search_string, "Cu");
  Object *ob_back = nth<Object>(back->objects);
  EXPECT_EQ(ts->data[0].id, &ob_back->id);
  EXPECT_EQ(ts->data[0].flag, STORE_CLOSED);
  EXPECT_EQ(ts->data[1].id, nullptr);
  EXPECT_EQ(back_oops->search_tse.id, &ob_back->id);
  EXPECT_EQ(back_oops->tree.first, nullptr);
}

// A tab pointer is kept if it names a panel of the same region and cleared if it names one of
// another region, even though that other panel is stored in the same document and could be found.
TEST_F(ScreenRead, PanelTabsOnlyWithinTheirRegion)
{
  bScreen *screen = add_screen("Layout");
  ScrArea *area = add_area(screen, SPACE_BUTS, 0, 0, 100, 100);
  ARegion *regions[2] = {add_region(&area->regionbase, RGN_TYPE_WINDOW),
                         add_region(&area->regionbase, RGN_TYPE_UI)};
  Panel *panels[3];
  for (int p = 0; p < 3; p++) {
    panels[p] = MEM_calloc_struct<Panel>("test Panel");
    std::snprintf(panels[p]->panelname, sizeof(panels[p]->panelname), "Panel %d", p);
    panels[p]->runtime_flag = 7;
    // Dividing by two gives 0, 0 and 1, so panels 0 and 1 go to the first region and panel 2 to
    // the second.
    QVI_list_push_back(&regions[p / 2]->panels, panels[p]);
  }
  panels[1]->paneltab = panels[0]; /* the same region */
  panels[2]->paneltab = panels[0]; /* another region */
  add_space<SpaceButs>(area, SPACE_BUTS);

  Main *back = read(save());
  ASSERT_NE(back, nullptr);
  ScrArea *area_back = nth<ScrArea>(nth<bScreen>(back->screens)->areabase);
  ARegion *first = nth<ARegion>(area_back->regionbase, 0);
  ARegion *second = nth<ARegion>(area_back->regionbase, 1);
  ASSERT_EQ(QVI_list_count(&first->panels), 2);
  ASSERT_EQ(QVI_list_count(&second->panels), 1);
  EXPECT_EQ(nth<Panel>(first->panels, 1)->paneltab, nth<Panel>(first->panels, 0));
  EXPECT_EQ(nth<Panel>(second->panels)->paneltab, nullptr);
  EXPECT_STREQ(nth<Panel>(second->panels)->panelname, "Panel 2");
  // Saved as 7 and read as 0: the flag describes a running session and does not carry over from
  // the document.
  EXPECT_EQ(nth<Panel>(first->panels)->runtime_flag, 0);
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

TEST_F(ScreenRead, EditorsResolveTheirDataBlocks)
{
  // One data block of each kind the editors refer to, each the first of its list, so that a
  // resolved pointer can be compared with the first block of the matching list in the new main.
  Scene *scene = add<Scene>(ID_SC, "Scene");
  Object *camera = add<Object>(ID_OB, "Camera");
  Image *ima = add<Image>(ID_IM, "Render");
  Text *text = add<Text>(ID_TX, "script.py");
  Material *ma = add<Material>(ID_MA, "Steel");
  bScreen *screen = add_screen("Layout");
  // A second screen, stored after the first, serves as the target of the area's full pointer.
  // References between screens have to be resolved as well, here to one that comes later in the
  // list.
  bScreen *full = add_screen("Full");
  screen->scene = scene;
  ScrArea *area = add_area(screen, SPACE_VIEW3D, 0, 0, 100, 100);
  area->full = full;
  /* Runtime state of the window manager, meaningless in a file. */
  screen->newscene = scene;
  screen->context = screen;
  ARegion *header = add_region(&area->regionbase, RGN_TYPE_HEADER);
  header->headerstr = const_cast<char *>("header");
  header->swinid = 4;
  View3D *v3d = add_view3d(area);
  v3d->camera = camera;
  // The image is stored and its address can be found, so looking up the address alone would hand
  // an Image to a field for an Object. The null expected below shows that the kind of block is
  // checked too.
  v3d->ob_centre = reinterpret_cast<Object *>(ima); /* of the wrong type */
  v3d->localvd = MEM_calloc_struct<View3D>("test local view");
  // The local view is a View3D of its own behind a pointer and holds its own references; linking
  // the outer view's alone would leave this one pointing at the old address.
  v3d->localvd->camera = camera;
  SpaceImage *sima = add_space<SpaceImage>(area, SPACE_IMAGE);
  sima->image = ima;
  SpaceText *st = add_space<SpaceText>(area, SPACE_TEXT);
  st->text = text;
  SpaceNode *snode = add_space<SpaceNode>(area, SPACE_NODE);
  snode->id = &ma->id;
  SpaceButs *sbuts = add_space<SpaceButs>(area, SPACE_BUTS);
  // Only mainb is set. The read copies it to mainbo and mainbuser, which both have to come back as
  // 5.
  sbuts->mainb = 5;
  sbuts->pinid = &camera->id;
  SpaceAction *saction = add_space<SpaceAction>(area, SPACE_ACTION);
  // The action editor holds its dopesheet inside its record, while the NLA editor points to a
  // separate one. The source scene must be resolved in both layouts.
  saction->ads.source = &scene->id;
  SpaceNla *snla = add_space<SpaceNla>(area, SPACE_NLA);
  snla->ads = MEM_calloc_struct<bDopeSheet>("test bDopeSheet");
  snla->ads->source = &scene->id;

  Main *back = read(save());
  ASSERT_NE(back, nullptr);
  bScreen *screen_back = static_cast<bScreen *>(back->screens.first);
  // Names begin with the two-letter code of their type, so the screen created as "Layout" is
  // called "SRLayout" here.
  ASSERT_STREQ(screen_back->id.name, "SRLayout");
  Scene *scene_back = nth<Scene>(back->scenes);
  Object *camera_back = nth<Object>(back->objects);
  Image *ima_back = nth<Image>(back->images);
  EXPECT_EQ(screen_back->id.us, 1);
  EXPECT_EQ(screen_back->scene, scene_back);
  EXPECT_EQ(screen_back->newscene, nullptr);
  EXPECT_EQ(screen_back->context, nullptr);
  ScrArea *area_back = nth<ScrArea>(screen_back->areabase);
  const ARegion *header_back = nth<ARegion>(area_back->regionbase);
  EXPECT_EQ(header_back->headerstr, nullptr);
  // The subwindow number belongs to a running window and is reset, whereas the region's height in
  // winy comes back as it was stored.
  EXPECT_EQ(header_back->swinid, 0);
  EXPECT_EQ(header_back->winy, 20 + RGN_TYPE_HEADER);
  EXPECT_EQ(area_back->full, static_cast<bScreen *>(back->screens.last));
  View3D *v3d_back = nth<View3D>(area_back->spacedata, 0);
  EXPECT_EQ(v3d_back->camera, camera_back);
  EXPECT_EQ(v3d_back->ob_centre, nullptr);
  ASSERT_NE(v3d_back->localvd, nullptr);
  EXPECT_EQ(v3d_back->localvd->camera, camera_back);
  EXPECT_EQ(nth<SpaceImage>(area_back->spacedata, 1)->image, ima_back);
  EXPECT_EQ(ima_back->id.us, 1);
  EXPECT_EQ(nth<SpaceText>(area_back->spacedata, 2)->text, nth<Text>(back->texts));
  SpaceNode *snode_back = nth<SpaceNode>(area_back->spacedata, 3);
  EXPECT_EQ(snode_back->id, &nth<Material>(back->materials)->id);
  EXPECT_EQ(snode_back->nodetree, nullptr); /* the material has no tree */
  SpaceButs *sbuts_back = nth<SpaceButs>(area_back->spacedata, 4);
  EXPECT_EQ(sbuts_back->pinid, &camera_back->id);
  EXPECT_EQ(sbuts_back->mainbo, 5);
  EXPECT_EQ(sbuts_back->mainbuser, 5);
  EXPECT_EQ(sbuts_back->v2d.maxzoom, 0.0f); /* a current document keeps its view */
  EXPECT_EQ(nth<SpaceAction>(area_back->spacedata, 5)->ads.source, &scene_back->id);
  SpaceNla *snla_back = nth<SpaceNla>(area_back->spacedata, 6);
  ASSERT_NE(snla_back->ads, nullptr);
  EXPECT_EQ(snla_back->ads->source, &scene_back->id);
}

/* A "DATA" block of one record of struct_name, as this build lays it out, stored under address. */
template <typename T> Block gpencil_block(const char *struct_name, const T &record, const void *address)
{
  SDNA *sdna = SDNA_from_program_blob();
  Block block;
  block.code = "DATA";
  block.head = {};
  block.head.code = QVO_CODE_DATA;
  // The address goes into the head because pointers in other records are resolved by it; the same
  // address must be set in the field that refers to this block.
  block.head.old = uint64_t(uintptr_t(address));
  block.head.SDNAnr = SDNA_struct_index(sdna, struct_name);
  block.head.nr = 1;
  SDNA_free(sdna);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&record);
  // The record is copied byte for byte, so T has to be the very struct that struct_name names.
  // Pointers inside it stay plain addresses until a read resolves them.
  block.data.assign(bytes, bytes + sizeof(T));
  return block;
}

TEST_F(ScreenRead, OldEditorsGreasePencilBecomesDataBlocks)
{
  /* Before grease pencil was a data block, these editors stored their own record after their
   * space; reading keeps it for version patching to turn into a block. */
  bScreen *screen = add_screen("Layout");
  // Four areas with one editor each, in the order that also numbers the notes: 0 for the 3D view,
  // 1 for the sequencer, 2 for the node editor and 3 for the logic editor.
  void *spaces[4] = {add_view3d(add_area(screen, SPACE_VIEW3D, 0, 0, 100, 100)),
                     add_space<SpaceSeq>(add_area(screen, SPACE_SEQ, 0, 0, 100, 100), SPACE_SEQ),
                     add_space<SpaceNode>(add_area(screen, SPACE_NODE, 0, 0, 100, 100),
                                          SPACE_NODE),
                     add_space<SpaceLogic>(add_area(screen, SPACE_LOGIC, 0, 0, 100, 100),
                                           SPACE_LOGIC)};
  /* Addresses the records are stored under (nothing is allocated there). */
  static bGPdata stored_gpd[4];
  static bGPDlayer stored_layer[4];
  // Points at the field in each editor, since the four structs hold it in different places and the
  // loops below treat them alike.
  bGPdata **fields[4] = {&static_cast<View3D *>(spaces[0])->gpd,
                         &static_cast<SpaceSeq *>(spaces[1])->gpd,
                         &static_cast<SpaceNode *>(spaces[2])->gpd,
                         &static_cast<SpaceLogic *>(spaces[3])->gpd};
  for (int i = 0; i < 4; i++) {
    *fields[i] = &stored_gpd[i];
  }
  // The fields hold the static addresses during this save alone. They are cleared right after it,
  // because those records are not allocations and must not be met when the screen is freed.
  Document doc = parse_document(save());
  for (int i = 0; i < 4; i++) {
    *fields[i] = nullptr;
  }
  for (int i = 0; i < 4; i++) {
    bGPdata gpd = {};
    // A list of one: the first and last link are the same address, the one the layer's block is
    // stored under.
    gpd.layers.first = gpd.layers.last = &stored_layer[i];
    bGPDlayer layer = {};
    std::snprintf(layer.info, sizeof(layer.info), "Notes %d", i);
    // Finds the space's block by its address and inserts the two records directly behind it, the
    // data before its layer, where the reader looks for what belongs to that space. The search
    // ends there, as the insertion has moved the blocks that follow.
    for (size_t b = 0; b < doc.blocks.size(); b++) {
      if (doc.blocks[b].head.old == uint64_t(uintptr_t(spaces[i]))) {
        doc.blocks.insert(doc.blocks.begin() + long(b) + 1,
                          {gpencil_block("bGPdata", gpd, &stored_gpd[i]),
                           gpencil_block("bGPDlayer", layer, &stored_layer[i])});
        break;
      }
    }
  }
  Bytes bytes = serialize(doc);
  // Overwrites the three version digits in the file header, at bytes 9 to 11. With the current
  // version left in place, the patching for old documents would not run.
  std::memcpy(bytes.data() + 9, "249", 3);
  Main *back = read(bytes);
  ASSERT_NE(back, nullptr);
  std::vector<std::string> names, layers;
  for (const bGPdata *gpd : qvo_list<bGPdata>(back->gpencil)) {
    // Skips the two-letter type code at the front of the name, so the list holds the names as a
    // user sees them.
    names.push_back(gpd->id.name + 2);
    const bGPDlayer *layer = static_cast<const bGPDlayer *>(gpd->layers.first);
    layers.push_back(layer ? layer->info : "");
  }
  /* In name order: the logic editor's, the sequencer's, the node editor's, the 3D view's. */
  EXPECT_EQ(names, (std::vector<std::string>{"GPencil Logic", "GPencil Node", "GPencil Node.001",
                                             "GPencil View3D"}));
  // The layer texts tell which editor each block came from, as the names do not: the sequencer's
  // is named after the node editor, and the node editor's own gets the suffix. Read in name order,
  // the notes are therefore 3, 1, 2 and 0.
  EXPECT_EQ(layers, (std::vector<std::string>{"Notes 3", "Notes 1", "Notes 2", "Notes 0"}));
  const bScreen *screen_back = nth<bScreen>(back->screens);
  for (const ScrArea *area : qvo_list<ScrArea>(screen_back->areabase)) {
    const SpaceLink *sl = static_cast<const SpaceLink *>(area->spacedata.first);
    if (sl && sl->spacetype == SPACE_VIEW3D) {
      // The data block has taken the grease pencil over, so the view must not keep a second
      // pointer to it.
      EXPECT_EQ(reinterpret_cast<const View3D *>(sl)->gpd, nullptr);
    }
  }
}

TEST_F(ScreenRead, OldPropertiesEditorsGetTheirViewDefaults)
{
  // The view is saved with a maxzoom of 9, which is neither zero nor the default. Reading 1.21
  // back shows that the stored view is replaced and not merely filled in where it is empty.
  bScreen *screen = add_screen("Layout");
  SpaceButs *sbuts = add_space<SpaceButs>(add_area(screen, SPACE_BUTS, 0, 0, 100, 100), SPACE_BUTS);
  sbuts->v2d.maxzoom = 9.0f;
  Bytes bytes = save();
  /* A document of version 131: the reader's own defaults, which version patching keeps. */
  std::memcpy(bytes.data() + 9, "131", 3);
  Main *back = read(bytes);
  ASSERT_NE(back, nullptr);
  const View2D &v2d =
      nth<SpaceButs>(nth<ScrArea>(nth<bScreen>(back->screens)->areabase)->spacedata)->v2d;
  EXPECT_EQ(v2d.tot.xmax, 1279.0f);
  EXPECT_EQ(v2d.tot.ymax, 228.0f);
  EXPECT_EQ(v2d.min[0], 256.0f);
  EXPECT_EQ(v2d.min[1], 42.0f);
  EXPECT_EQ(v2d.max[0], 2048.0f);
  EXPECT_EQ(v2d.max[1], 450.0f);
  EXPECT_EQ(v2d.minzoom, 0.5f);
  EXPECT_EQ(v2d.maxzoom, 1.21f);
  EXPECT_EQ(v2d.keeptot, 1);
  EXPECT_EQ(v2d.keepzoom, 1);
}

/* ---------------------------------------------------------------------- */
/* A whole layout                                                          */

TEST_F(ScreenRead, SavingWhatWasReadStoresTheSameBlocks)
{
  // Two screens are filled with the same wide mix of editors, saved, read, and saved again from
  // the main that was read. Equal block lists mean that the read neither loses nor adds a record
  // of the layout, and that its result can be written like a layout made in a session.
  Scene *scene = add<Scene>(ID_SC, "Scene");
  Object *camera = add<Object>(ID_OB, "Camera");
  Text *text = add<Text>(ID_TX, "notes");
  for (const char *name : {"Default", "Animation"}) {
    bScreen *screen = add_screen(name);
    screen->scene = scene;
    ScrArea *view = add_area(screen, SPACE_VIEW3D, 0, 0, 400, 300);
    add_region(&view->regionbase, RGN_TYPE_HEADER);
    RegionView3D *rv3d = add_view_state(add_region(&view->regionbase, RGN_TYPE_WINDOW), 9.0f);
    rv3d->clipbb = MEM_calloc_struct<BoundBox>("test clip box");
    View3D *v3d = add_view3d(view);
    v3d->camera = camera;
    v3d->twtype = 1;
    QVI_list_push_back(&v3d->bgpicbase, MEM_calloc_struct<BGpic>("test BGpic"));
    SpaceImage *sima = add_space<SpaceImage>(view, SPACE_IMAGE);
    sima->cumap = qvo_dbtest::make_curvemapping(3);
    add_region(&sima->regionbase, RGN_TYPE_WINDOW);

    ScrArea *console = add_area(screen, SPACE_CONSOLE, 400, 0, 600, 300);
    add_region(&console->regionbase, RGN_TYPE_WINDOW);
    SpaceConsole *sconsole = add_space<SpaceConsole>(console, SPACE_CONSOLE);
    add_console_line(&sconsole->history, "import quorvix");
    // An empty text is still a text: the line has a block with its terminator and must come back
    // as an empty string, unlike a line whose text is missing.
    add_console_line(&sconsole->history, "");
    SpaceText *st = add_space<SpaceText>(console, SPACE_TEXT);
    st->text = text;
    std::strcpy(st->findstr, "needle");

    ScrArea *outliner = add_area(screen, SPACE_OUTLINER, 600, 0, 800, 300);
    ARegion *list = add_region(&outliner->regionbase, RGN_TYPE_WINDOW);
    QVI_list_push_back(&list->panels, MEM_calloc_struct<Panel>("test Panel"));
    SpaceOops *soops = add_space<SpaceOops>(outliner, SPACE_OUTLINER);
    soops->treestore = MEM_calloc_struct<TreeStore>("test TreeStore");
    soops->treestore->totelem = soops->treestore->usedelem = 2;
    soops->treestore->data = MEM_calloc_array<TreeStoreElem>(2, "test TreeStoreElem");
    soops->treestore->data[1].id = &camera->id;
    soops->storeflag = STOREFLAG_COMPACT;
    SpaceIpo *sipo = add_space<SpaceIpo>(outliner, SPACE_IPO);
    sipo->ads = MEM_calloc_struct<bDopeSheet>("test bDopeSheet");
    SpaceNla *snla = add_space<SpaceNla>(outliner, SPACE_NLA);
    snla->ads = MEM_calloc_struct<bDopeSheet>("test bDopeSheet");
    // Type 9 is absent because the text editor already stands in the console's area; the other
    // numbers are the editors without a setup of their own in this layout.
    for (int type : {4, 5, 8, 10, 11, 12, 14, 15, 16, 17, 19}) {
      add_space<SpaceText>(outliner, type); /* the largest of them */
    }
  }
  wmWindowManager *wm = add_windowmanager("WinMan");
  add_window(wm, static_cast<bScreen *>(main->screens.first), 1);

  const Bytes first = save();
  const Document stored = parse_document(first);
  Main *back = read(first);
  ASSERT_NE(back, nullptr);
  // The second save goes to the same path. That does no harm to the first document, whose bytes
  // were already read into memory.
  const Document again = parse_document(save(back));

  /* The layout's blocks, in order, with their lengths and record counts (the other types are
   * their own writers' business). */
  const std::vector<std::string> expected = layout_blocks(stored, true);
  EXPECT_EQ(layout_blocks(again, true), expected);
  // Makes sure that both screens are in the list, since two short or empty lists would also
  // compare equal. The space after "SN" is part of the label because heads were asked for.
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                          [](const std::string &label) { return label.rfind("SN ", 0) == 0; }),
            2);
  /* And what the editors hold came back. */
  ScrArea *console_back = nth<ScrArea>(nth<bScreen>(back->screens)->areabase, 1);
  SpaceConsole *sconsole_back = nth<SpaceConsole>(console_back->spacedata, 0);
  EXPECT_STREQ(nth<ConsoleLine>(sconsole_back->history, 0)->line, "import quorvix");
  EXPECT_STREQ(nth<ConsoleLine>(sconsole_back->history, 1)->line, "");
  EXPECT_STREQ(nth<SpaceText>(console_back->spacedata, 1)->findstr, "needle");
  const SpaceImage *sima_back =
      nth<SpaceImage>(nth<ScrArea>(nth<bScreen>(back->screens)->areabase, 0)->spacedata, 1);
  ASSERT_NE(sima_back->cumap, nullptr);
  EXPECT_EQ(sima_back->cumap->cm[2].totpoint, 3);
  // The second point of the third curve: a look inside the point arrays, which the comparison of
  // labels sees only as lengths and counts.
  EXPECT_EQ(sima_back->cumap->cm[2].curve[1].y, 0.3f + 1.0f);
}

/* ---------------------------------------------------------------------- */
/* Freeing                                                                 */

namespace
{
// The callback is a plain function without a place for test data, so the count is global. The test
// sets it to zero before it frees the screens.
int image_space_frees = 0;
// Frees what hangs from the space and leaves the space's own block to the caller. The pointer is
// cleared so that nothing after the callback can take the mapping for a live one.
void free_image_space(SpaceLink *sl)
{
  SpaceImage *sima = reinterpret_cast<SpaceImage *>(sl);
  QKE_curvemapping_destroy(sima->cumap);
  sima->cumap = nullptr;
  image_space_frees++;
}
} // namespace

TEST_F(ScreenRead, RegisteredEditorsFreeTheirOwnSpaces)
{
  // Builds an area with an image editor and a 3D view, reads it back, and registers a type for the
  // image editor alone. One screen then needs both ways of freeing: the registered callback for
  // one space and the installed release for the other.
  bScreen *screen = add_screen("Layout");
  ScrArea *area = add_area(screen, SPACE_IMAGE, 0, 0, 100, 100);
  SpaceImage *sima = add_space<SpaceImage>(area, SPACE_IMAGE);
  sima->cumap = qvo_dbtest::make_curvemapping(2);
  View3D *v3d = add_view3d(area);
  v3d->localvd = MEM_calloc_struct<View3D>("test local view");
  Main *back = read(save());
  ASSERT_NE(back, nullptr);

  SpaceType *st = MEM_calloc_struct<SpaceType>("test spacetype");
  std::strcpy(st->name, "Image");
  st->spaceid = SPACE_IMAGE;
  st->free = free_image_space;
  ARegionType *art = MEM_calloc_struct<ARegionType>("test regiontype");
  art->regionid = RGN_TYPE_WINDOW;
  QVI_list_push_back(&st->regiontypes, art);
  // Registered after the read, so the callback plays no part until the two screens are freed.
  QKE_spacetype_register(st);
  image_space_frees = 0;
  /* Both the built screen and the read one: the editor frees their image spaces, the release
   * only the 3D views, whose editor is not registered. */
  bScreen *screen_back = nth<bScreen>(back->screens);
  // Freed here and not in TearDown, since the count must be taken while the type is still
  // registered. The screen that was read and the one that was built each hold one image space,
  // which makes two calls.
  QKE_id_free_from_list(&back->screens, &screen_back->id);
  QKE_id_free_from_list(&main->screens, &screen->id);
  EXPECT_EQ(image_space_frees, 2);
  // The registered types are global and TearDown does not clear them, so a type left behind would
  // also be used by later tests. This call releases the type allocated above as well.
  QKE_spacetypes_free();
}

/* ---------------------------------------------------------------------- */
/* Restoring a kept interface by name                                      */

TEST_F(ScreenRead, KeptInterfaceFindsTheNewMainsDataByName)
{
  /* The previous main, still alive. */
  Main *old = MEM_calloc_struct<Main>("test old main");
  // Old and new blocks share their names but not their addresses, and the cursor is set in the old
  // scene alone, so each check can tell a block that was looked up by name from one that was left
  // as it was.
  Scene *old_scene = add_to<Scene>(old, ID_SC, "Scene");
  old_scene->cursor[0] = 1.0f;
  old_scene->cursor[2] = 3.0f;
  Object *old_camera = add_to<Object>(old, ID_OB, "Camera");
  Object *old_lamp = add_to<Object>(old, ID_OB, "Lamp");
  Image *old_ima = add_to<Image>(old, ID_IM, "Backdrop");
  // No text of this name exists in the new main. The editor is expected to fall back to the first
  // text there and not to show none.
  Text *old_text = add_to<Text>(old, ID_TX, "gone.py");
  bScreen *old_screen = add_to<bScreen>(old, ID_SR, "Layout");
  // Eight bytes, far less than a data block's head. The element that points here must be
  // recognised by its type, as reading a name through this pointer would run past the block.
  void *old_animdata = MEM_alloc_block_zeroed(8, "test small record");

  /* The new main, read without interface, with the kept screens moved in. */
  Scene *scene = add<Scene>(ID_SC, "Scene");
  // Named differently from the camera both views point at, so the locked view's result shows
  // whether it took the scene's camera or looked up its old one by name.
  Object *scene_camera = add<Object>(ID_OB, "SceneCamera");
  scene->camera = scene_camera;
  scene->lay = 4;
  Object *camera = add<Object>(ID_OB, "Camera");
  Object *lamp = add<Object>(ID_OB, "Lamp");
  Image *ima = add<Image>(ID_IM, "Backdrop");
  // Starts without a user, although both a background picture and an image editor are about to
  // refer to it. The count of 1 at the end shows that the second reference adds none.
  ima->id.us = 0;
  Text *first_text = add<Text>(ID_TX, "first.py");
  bScreen *screen = add_screen("Layout");
  screen->scene = old_scene;
  ScrArea *area = add_area(screen, SPACE_VIEW3D, 0, 0, 100, 100);
  View3D *free_view = add_view3d(area);
  free_view->camera = old_camera;
  free_view->ob_centre = old_lamp;
  BGpic *bgpic = MEM_calloc_struct<BGpic>("test BGpic");
  bgpic->ima = old_ima;
  QVI_list_push_back(&free_view->bgpicbase, bgpic);
  // A view locked to its scene follows the scene: its camera becomes the scene's and its layers go
  // from 1 to 4. The unlocked view before it keeps its own choices, matched by name.
  View3D *locked = add_view3d(area);
  locked->camera = old_camera;
  locked->scenelock = 1;
  locked->lay = 1;
  locked->layact = 1;
  SpaceText *st = add_space<SpaceText>(area, SPACE_TEXT);
  st->text = old_text;
  SpaceOops *soops = add_space<SpaceOops>(area, SPACE_OUTLINER);
  soops->treestore = MEM_calloc_struct<TreeStore>("test TreeStore");
  soops->treestore->totelem = soops->treestore->usedelem = 2;
  soops->treestore->data = MEM_calloc_array<TreeStoreElem>(2, "test TreeStoreElem");
  soops->treestore->data[0].id = &old_camera->id;
  soops->treestore->data[1].type = 15; /* owned by animation data */
  soops->treestore->data[1].id = static_cast<ID *>(old_animdata);
  SpaceImage *sima = add_space<SpaceImage>(area, SPACE_IMAGE);
  sima->image = old_ima;
  // The scopes were computed from the previous image. The restore has to drop the array and reset
  // ok to 0, so that they count as not computed for the new one.
  sima->scopes.waveform_1 = MEM_calloc_array<float>(4, "test waveform");
  sima->scopes.ok = 1;
  wmWindowManager *wm = add_windowmanager("WinMan");
  // The window still points at the old main's screen. The restore must find the screen of the same
  // name in the new main and give it this window's number, 5.
  add_window(wm, old_screen, 5);

  qvo_screen_restore_by_name(main, nullptr, nullptr);

  EXPECT_EQ(nth<wmWindow>(wm->windows)->screen, screen);
  EXPECT_EQ(screen->winid, 5);
  EXPECT_EQ(screen->scene, scene);
  // The cursor travels the other way from the pointers: its values are copied from the old scene
  // into the new one, so the cursor stays where the kept interface showed it.
  EXPECT_EQ(scene->cursor[0], 1.0f);
  EXPECT_EQ(scene->cursor[2], 3.0f);
  EXPECT_EQ(free_view->camera, camera);
  EXPECT_EQ(free_view->ob_centre, lamp);
  EXPECT_EQ(bgpic->ima, ima);
  EXPECT_EQ(ima->id.us, 1); /* given once: it had none */
  EXPECT_EQ(locked->camera, scene_camera);
  EXPECT_EQ(locked->lay, 4);
  EXPECT_EQ(locked->layact, 4);
  EXPECT_EQ(st->text, first_text);
  EXPECT_EQ(soops->treestore->data[0].id, &camera->id);
  EXPECT_EQ(soops->treestore->data[1].id, nullptr);
  EXPECT_EQ(sima->image, ima);
  EXPECT_EQ(sima->scopes.waveform_1, nullptr);
  EXPECT_EQ(sima->scopes.ok, 0);

  MEM_free_block(old_animdata);
  // Destroyed last. The restore reads names from the old blocks, so they have to be alive until it
  // is done, and from here on the interface must hold no pointer into them.
  QKE_main_destroy(old);
}

namespace
{
// Gives up the browser's list when the space is kept across an undo. The pointer is cleared along
// with the free, because the space lives on and would otherwise refer to a freed block.
void release_file_lists(SpaceLink *sl)
{
  SpaceFile *sfile = reinterpret_cast<SpaceFile *>(sl);
  MEM_free_block(sfile->files);
  sfile->files = nullptr;
}
} // namespace

/* An undo reads the document anew under the kept interface and frees the previous main: the
 * image editor's scene (set by its last draw, read by its header before the next) and the
 * outliner's tree (its names and data are the old blocks') were used from freed memory, and a
 * file browser's parameters were lost. */
TEST_F(ScreenRead, KeptInterfaceLetsGoOfThePreviousMainsBlocks)
{
  Main *old = MEM_calloc_struct<Main>("test old main");
  Scene *old_scene = add_to<Scene>(old, ID_SC, "Scene");
  // A scene of the same name is there to be found, and yet the image editor's pointer is expected
  // to be null: it is dropped and not looked up, unlike the screen's own scene.
  add<Scene>(ID_SC, "Scene");
  bScreen *screen = add_screen("Layout");
  ScrArea *area = add_area(screen, SPACE_IMAGE, 0, 0, 100, 100);
  SpaceImage *sima = add_space<SpaceImage>(area, SPACE_IMAGE);
  sima->iuser.scene = old_scene;
  SpaceOops *soops = add_space<SpaceOops>(area, SPACE_OUTLINER);
  // Both flags must survive, and the restore adds STOREFLAG_TREE_STALE to them, which marks the
  // tree as built from blocks that may be gone.
  soops->storeflag = STOREFLAG_KEEP_TREE | STOREFLAG_COMPACT;
  /* Not the old main's: the browser's own, lost when dropped. */
  SpaceFile *sfile = add_space<SpaceFile>(area, SPACE_FILE);
  FileSelectParams *params = MEM_calloc_struct<FileSelectParams>("test file params");
  sfile->params = params;
  /* The browser's list, also its own: dropped it leaked, handed to the browser it is freed. */
  SpaceType *st = MEM_calloc_struct<SpaceType>("test spacetype");
  st->spaceid = SPACE_FILE;
  st->undo_release = release_file_lists;
  QKE_spacetype_register(st);
  // Counted after everything else has been allocated and just before the list. An equal count
  // after the restore means the list was freed and no block was left over.
  const size_t without_list = MEM_blocks_in_use();
  sfile->files = static_cast<FileList *>(MEM_alloc_block_zeroed(64, "test file list"));

  qvo_screen_restore_by_name(main, nullptr, nullptr);

  EXPECT_EQ(sima->iuser.scene, nullptr);
  EXPECT_EQ(soops->storeflag, STOREFLAG_KEEP_TREE | STOREFLAG_COMPACT | STOREFLAG_TREE_STALE);
  EXPECT_EQ(sfile->params, params);
  EXPECT_EQ(sfile->files, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), without_list);
  MEM_free_block(params); /* no browser is registered to free it with the screen */
  // Takes the file browser's type out of the global registry before TearDown frees the screen, so
  // the screen's spaces are then freed without it.
  QKE_spacetypes_free();
  QKE_main_destroy(old);
}
