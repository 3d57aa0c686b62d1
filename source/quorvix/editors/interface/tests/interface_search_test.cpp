/* Search boxes: collecting items, the list's place, paging with the arrows, the active item
 * from the field's current item, its typed text or the pointer, taking the choice, completion
 * and the window manager's search popup. */
#include "interface_handler_fixture.h"

#include "UI_popup.h"
#include "UI_search.h"
#include "UI_text_edit.h"

#include "WM_popup_api.h"

#include <string>
#include <vector>

namespace {

// The addresses of these strings serve as item pointers, so the vector must not grow or move its
// elements while a button or an open list still holds one of them.
struct Catalogue {
  std::vector<std::string> names;
};

/* Every name holding the typed text, its pointer the name's own string. */
void catalogue_search(const bContext *, void *arg, const char *text, void *items)
{
  auto *catalogue = static_cast<Catalogue *>(arg);
  for (std::string &name : catalogue->names) {
    // An empty text is found in every name, so an untouched field lists the whole catalogue. The
    // append returns 0 once the list is full, which ends the loop.
    if (name.find(text) != std::string::npos &&
        !uiSearchItemsAppend(items, name.c_str(), &name, 0)) {
      break;
    }
  }
}

// Makes names "Item 01", "Item 02" and so on. The two digits keep one name from being part of
// another, as "Item 1" would be of "Item 12".
Catalogue numbered(int count)
{
  Catalogue catalogue;
  for (int i = 1; i <= count; i++) {
    char name[16];
    snprintf(name, sizeof(name), "Item %02d", i);
    catalogue.names.push_back(name);
  }
  return catalogue;
}

// Copies the names now on show, so that a test can compare them by value after scrolling. It reads
// item_count rows, since a last page or a short catalogue may fill fewer than the list has room
// for.
std::vector<std::string> shown(ARegion *list)
{
  auto *data = static_cast<uiSearchboxData *>(list->regiondata);
  std::vector<std::string> names;
  for (int a = 0; a < data->items.item_count; a++) {
    names.push_back(data->items.names[a]);
  }
  return names;
}

} // namespace

// Fixture for search fields. It installs the popup and search hooks, points the context at the
// test window and screen, and reports a failure for a region that a test leaves open.
class SearchTest : public InterfaceHandlerTest {
 protected:
  // The buffer that the fields made by field() edit. A test writes the typed text here before it
  // opens the list.
  char text[64] = "";
  WM_PopupHooks saved_popup_hooks = {};

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    // Copied before the install calls overwrite the table, so that TearDown can put the earlier
    // hooks back.
    saved_popup_hooks = WM_popup_hooks;
    UI_popup_hooks_install();
    UI_search_hooks_install();
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
  }

  void TearDown() override
  {
    // Closing a popup can leave the context without these, and removing regions below works
    // through the context.
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    // Takes the first region until the list is empty, which relies on the removal unlinking the
    // region. ADD_FAILURE does not stop the function, so the remaining regions are still removed.
    while (ARegion *left = static_cast<ARegion *>(screen.regionbase.first)) {
      ADD_FAILURE() << "a region was left open";
      uiScreenOverlayRegionRemove(C, left);
    }
    // Put back after the regions are gone, so that their removal still runs with the hooks they
    // were opened under.
    WM_popup_hooks = saved_popup_hooks;
    InterfaceHandlerTest::TearDown();
  }

  // Makes a search button 100 wide and 20 high that looks names up in the catalogue. A test that
  // makes several fields in a loop passes a different block name for each.
  uiBut *field(Catalogue *catalogue, int x = 100, int y = 300, const char *block_name = "fields")
  {
    uiBlock *block = region_block(block_name);
    // With aspect 1 one block unit is one pixel, so the expected rectangles follow directly from
    // the button's coordinates.
    block->aspect = 1.0f;
    uiBut *but = uiButDefineSearch(block, text, 0, 0, sizeof(text), x, y, 100, 20, 0, 0, "");
    // No current item is given here. A test that wants one writes callback_arg2 on the button
    // before it opens the list.
    uiButSearchFuncSet(but, catalogue_search, catalogue, nullptr, nullptr);
    return but;
  }

  uiSearchboxData *data_of(ARegion *list)
  {
    return static_cast<uiSearchboxData *>(list->regiondata);
  }

  // A test that opens a list itself has to close it here before it ends, or TearDown reports the
  // region as left open.
  void close(ARegion *list) { uiScreenOverlayRegionRemove(C, list); }
};

// Drives the collector directly, with no list region. With skip_left 1 and room for two, "skipped"
// uses up the skip, "Cube" and "Sphere" fill the rows and "Torus" is refused.
TEST_F(SearchTest, CollectorSkipsRefusesAndCuts)
{
  // The capacity of 4 set below does not count the terminator: "Sphe" has four characters and
  // needs five bytes of its buffer.
  char name_a[8] = {}, name_b[8] = {}, name_c[8] = {};
  char *names[3] = {name_a, name_b, name_c};
  void *pointers[3] = {};
  int icons[3] = {};
  uiSearchCollector items = {};
  // One less than the number of buffers, so that a write past the list would show up in name_c.
  items.max_items = 2;
  items.name_capacity = 4;
  items.names = names;
  items.pointers = pointers;
  items.icons = icons;
  items.skip_left = 1;
  int one = 1, two = 2, three = 3, four = 4;
  // A skipped item returns 1 like a stored one, because the caller has to go on offering items.
  EXPECT_EQ(uiSearchItemsAppend(&items, "skipped", &one, 1), 1);
  EXPECT_EQ(uiSearchItemsAppend(&items, "Cube", &two, 2), 1);
  EXPECT_EQ(uiSearchItemsAppend(&items, "Sphere", &three, 3), 1);
  EXPECT_EQ(uiSearchItemsAppend(&items, "Torus", &four, 4), 0) << "the list is full";
  EXPECT_EQ(items.has_more, 1);
  EXPECT_EQ(items.item_count, 2);
  EXPECT_STREQ(name_a, "Cube");
  EXPECT_STREQ(name_b, "Sphe") << "cut to the name capacity";
  // Names, pointers and icons share one index, so row 1 holds all the values given with "Sphere".
  EXPECT_EQ(pointers[1], &three);
  EXPECT_EQ(icons[1], 3);
  EXPECT_EQ(name_c[0], '\0') << "nothing written past the list";

  // A collector with no arrays and no room stores nothing and counts instead. While a pointer is
  // sought, skip_left receives the index at which it turned up, and -1 means not found yet. Here
  // the third item gives index 2 and a count of 3.
  uiSearchCollector counting = {};
  counting.sought_pointer = &three;
  counting.skip_left = -1;
  for (void *p : {static_cast<void *>(&one), static_cast<void *>(&two),
                  static_cast<void *>(&three)}) {
    EXPECT_EQ(uiSearchItemsAppend(&counting, "x", p, 0), 1);
  }
  EXPECT_EQ(counting.item_count, 3);
  EXPECT_EQ(counting.skip_left, 2) << "the found index";
}

// The region is the list grown by 8 at both sides and by 10 at the bottom. For the field at y 100,
// 100 - 216 falls below the window, so the list starts at the field's top, 120, and ends at 336.
// For x 500, 495 + 150 = 645 passes the window's 600, so the list is moved to 450..600.
TEST_F(SearchTest, ListPlacedBelowTheFieldInsideTheWindow)
{
  Catalogue catalogue = numbered(3);
  struct Row {
    const char *name;
    int x, y;
    rcti winrct;
  };
  /* Button 100 x 20; list from x - 5, at least 150 wide, 216 high below y (window 600 x 400). */
  const Row rows[] = {
      {"below", 100, 300, {95 - 8, 245 + 8, 84 - 10, 300}},
      {"above when no room below", 100, 100, {95 - 8, 245 + 8, 120 - 10, 336}},
      {"moved left at the right edge", 500, 300, {450 - 8, 600 + 8, 84 - 10, 300}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    uiBut *but = field(&catalogue, row.x, row.y, row.name);
    // Opening settles the place and size. No refill is needed for a test of geometry.
    ARegion *list = uiSearchListOpen(C, &region, but);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->winrct.xmin, row.winrct.xmin);
    EXPECT_EQ(list->winrct.xmax, row.winrct.xmax);
    EXPECT_EQ(list->winrct.ymin, row.winrct.ymin);
    EXPECT_EQ(list->winrct.ymax, row.winrct.ymax);
    // list_rect is relative to the region, so it is the same for the three rows although the
    // regions lie elsewhere.
    const rcti &r = data_of(list)->list_rect;
    EXPECT_EQ(r.xmin, 8);
    EXPECT_EQ(r.ymin, 10);
    EXPECT_EQ(r.xmax, 150 + 8);
    EXPECT_EQ(r.ymax, 216 + 10);
    EXPECT_EQ(data_of(list)->no_backdrop, 0);
    rcti first, last;
    // Row indices start at 0 at the top. Ten rows of 20 go down from 218 to 18, which leaves 8
    // inside the list at both ends.
    uiSearchListRowRect(data_of(list), 0, &first);
    uiSearchListRowRect(data_of(list), 9, &last);
    EXPECT_EQ(first.ymax, 226 - 8);
    EXPECT_EQ(first.ymax - first.ymin, 20) << "(216 - 16) / 10";
    EXPECT_EQ(last.ymin, 226 - 8 - 200);
    close(list);
  }
}

// For a field in a popup the list covers the popup's own region, 200 x 300 here, less 8 at the
// sides and 10 at top and bottom. The field's 20 are then taken off the end where the field lies,
// so the lower field gives 30..290 and the upper one 10..270.
TEST_F(SearchTest, FieldInTheLowerHalfOfAPopupUsesTheAreaAboveIt)
{
  Catalogue catalogue = numbered(3);
  ARegion popup = {};
  popup.winrct = {50, 250, 40, 340};
  struct Row {
    const char *name;
    int y;
    rcti list_rect;
  };
  /* Block bounds 0..300 high, middle 150; the field is 20 high. */
  const Row rows[] = {
      {"lower half", 10, {8, 192, 10 + 20, 290}},
      {"upper half", 270, {8, 192, 10, 290 - 20}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    uiBlock *block = uiBlockCreate(C, nullptr, row.name, EMBOSS_NORMAL);
    // Marks the block as a menu's, the case in which the list is laid over the popup and not
    // placed in the window.
    block->flag |= BLOCK_MENU;
    block->aspect = 1.0f;
    // The bounds are written by hand, as no popup layout works them out here. They decide in which
    // half the field lies.
    block->miny = 0;
    block->maxy = 300;
    uiBut *but = uiButDefineSearch(block, text, 0, 0, sizeof(text), 10, row.y, 180, 20, 0, 0, "");
    uiButSearchFuncSet(but, catalogue_search, &catalogue, nullptr, nullptr);
    ARegion *list = uiSearchListOpen(C, &popup, but);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->winrct.xmin, 50);
    EXPECT_EQ(list->winrct.ymax, 340);
    const rcti &r = data_of(list)->list_rect;
    EXPECT_EQ(r.xmax, row.list_rect.xmax);
    EXPECT_EQ(r.ymin, row.list_rect.ymin);
    EXPECT_EQ(r.ymax, row.list_rect.ymax);
    EXPECT_EQ(data_of(list)->no_backdrop, 1) << "the popup draws the backdrop";
    close(list);
    // The block was made without a region, so the test frees it itself, after closing the list
    // that was opened for its field.
    uiBlockFree(C, block);
  }
}

// active_item counts rows from 1, and 0 means that no row is active. The offset counts the items
// scrolled off the top, so the item chosen is the offset plus the active row.
TEST_F(SearchTest, ArrowsPageThroughMoreItemsThanRows)
{
  Catalogue catalogue = numbered(25);
  uiBut *but = field(&catalogue);
  ARegion *list = uiSearchListOpen(C, &region, but);
  uiSearchListRefill(C, list, but, 1);
  uiSearchboxData *data = data_of(list);
  EXPECT_EQ(data->items.item_count, 10);
  EXPECT_EQ(data->items.has_more, 1) << "the down arrow is drawn";
  EXPECT_EQ(data->active_item, 0);

  wmEvent down = {};
  down.kind = DOWN_ARROW;
  wmEvent up = {};
  up.kind = UP_ARROW;
  for (int i = 0; i < 10; i++) {
    uiSearchListEvent(C, list, but, &down);
  }
  EXPECT_EQ(data->active_item, 10);
  EXPECT_EQ(data->items.scroll_offset, 0);
  // The eleventh press finds row 10 active and more items below. The offset moves instead of the
  // row, and the list shows items 2 to 11.
  uiSearchListEvent(C, list, but, &down);
  EXPECT_EQ(data->items.scroll_offset, 1) << "past the 10th: scrolled by one";
  EXPECT_EQ(data->active_item, 10) << "the last row stays active";
  EXPECT_EQ(shown(list).front(), "Item 02");
  EXPECT_EQ(shown(list).back(), "Item 11");

  // Nine presses take the active row from 10 to 1 without scrolling, so the next one is the first
  // that has to scroll back.
  for (int i = 0; i < 9; i++) {
    uiSearchListEvent(C, list, but, &up);
  }
  EXPECT_EQ(data->active_item, 1);
  uiSearchListEvent(C, list, but, &up);
  EXPECT_EQ(data->items.scroll_offset, 0) << "up at the top scrolls back";
  EXPECT_EQ(data->active_item, 1);
  EXPECT_EQ(shown(list).front(), "Item 01");
  // With the offset at 0 and row 1 active, one more press leaves the list with no active row.
  uiSearchListEvent(C, list, but, &up);
  EXPECT_EQ(data->active_item, 0) << "nothing above the first";
  close(list);
}

// Twelve items in ten rows allow an offset of 2 at most, showing items 3 to 12.
TEST_F(SearchTest, ListEndsAtTheLastItemWhenScrolledToTheEnd)
{
  Catalogue catalogue = numbered(12);
  uiBut *but = field(&catalogue);
  ARegion *list = uiSearchListOpen(C, &region, but);
  uiSearchListRefill(C, list, but, 1);
  // A step of 10 goes from no active row straight to the last one. The first two single steps then
  // scroll by one item and the third changes nothing.
  uiSearchListStep(C, list, but, 10);
  uiSearchListStep(C, list, but, 1);
  uiSearchListStep(C, list, but, 1);
  uiSearchListStep(C, list, but, 1);
  EXPECT_EQ(data_of(list)->items.scroll_offset, 2);
  EXPECT_EQ(shown(list).back(), "Item 12");
  EXPECT_EQ(data_of(list)->active_item, 10);
  close(list);
}

// The list opens at the page that holds the current item. Item 12 is shown from item 7 on, so it
// lies in row 12 - 7 + 1 = 6. Items 18 and 25 both show the last full page, items 16 to 25, in
// rows 3 and 10.
TEST_F(SearchTest, CurrentItemIsShownAndActive)
{
  struct Row {
    const char *name;
    int current; /* 1-based among 25 */
    const char *first_shown;
    int active_row;
  };
  const Row rows[] = {
      {"among the first ten", 4, "Item 01", 4},
      {"in the middle", 12, "Item 07", 6},
      {"near the end", 18, "Item 16", 3},
      {"the last", 25, "Item 16", 10},
  };
  Catalogue catalogue = numbered(25);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    uiBut *but = field(&catalogue, 100, 300, row.name);
    // The current item is known by its pointer, so this has to be the same address that
    // catalogue_search hands to the list.
    but->callback_arg2 = &catalogue.names[size_t(row.current - 1)];
    ARegion *list = uiSearchListOpen(C, &region, but);
    uiSearchListRefill(C, list, but, 1);
    uiSearchboxData *data = data_of(list);
    ASSERT_EQ(data->items.item_count, 10);
    EXPECT_EQ(shown(list).front(), row.first_shown);
    EXPECT_EQ(data->active_item, row.active_row);
    // Rows count from 1 and the arrays from 0, hence the - 1.
    EXPECT_EQ(data->items.pointers[data->active_item - 1], but->callback_arg2);
    close(list);
  }
}

// The typed text is compared with the part of a name before the bar. "Cube" is found in three
// names, but equals only the own name of "Cube|Shift A", which is the second match. "Cu" has the
// same three matches and equals none, so no row is active.
TEST_F(SearchTest, TypedTextChoosesTheActiveItem)
{
  Catalogue catalogue = {{"Cube Big", "Cube|Shift A", "Cone", "Cube Small"}};
  struct Row {
    const char *name;
    const char *typed;
    int active;
  };
  const Row rows[] = {
      {"exact name among several matches", "Cube", 2},
      {"a single match", "Con", 1},
      {"several matches, none exact", "Cu", 0},
      {"nothing typed", "", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // This is the field's own buffer, so it has to be filled before the refill that searches with
    // it.
    strcpy(text, row.typed);
    uiBut *but = field(&catalogue, 100, 300, row.name);
    ARegion *list = uiSearchListOpen(C, &region, but);
    uiSearchListRefill(C, list, but, 1);
    EXPECT_EQ(data_of(list)->active_item, row.active);
    close(list);
  }
}

// The name is written up to the bar, which leaves out the shortcut shown beside it, and the item's
// pointer goes to callback_arg2.
TEST_F(SearchTest, TakingWritesTheOwnNameAndThePointer)
{
  Catalogue catalogue = {{"Cube|Shift A", "Cone"}};
  uiBut *but = field(&catalogue);
  ARegion *list = uiSearchListOpen(C, &region, but);
  uiSearchListRefill(C, list, but, 1);
  uiSearchListStep(C, list, but, 1);
  char out[64] = "typed";
  uiSearchListTake(but, list, out, sizeof(out));
  EXPECT_STREQ(out, "Cube");
  EXPECT_EQ(but->callback_arg2, &catalogue.names[0]);

  // Three bytes hold two characters and the terminator.
  char small[3] = "";
  uiSearchListTake(but, list, small, sizeof(small));
  EXPECT_STREQ(small, "Cu") << "bounded by the text's capacity";

  // Stepping up from row 1 leaves no active row. Taking then keeps the text but clears the
  // pointer, so the item taken before does not stay behind as the choice.
  uiSearchListStep(C, list, but, -1);
  strcpy(out, "typed");
  uiSearchListTake(but, list, out, sizeof(out));
  EXPECT_STREQ(out, "typed") << "no active item: the text stays";
  EXPECT_EQ(but->callback_arg2, nullptr);
  close(list);
}

TEST_F(SearchTest, PointerOverARowMakesItActive)
{
  Catalogue catalogue = numbered(5);
  uiBut *but = field(&catalogue);
  ARegion *list = uiSearchListOpen(C, &region, but);
  uiSearchListRefill(C, list, but, 1);
  rcti row;
  uiSearchListRowRect(data_of(list), 2, &row);
  wmEvent move = {};
  move.kind = MOUSEMOVE;
  // Events carry window coordinates while the row's rectangle is relative to the region, so the
  // region's corner is added to the middle of the row.
  move.win_x = short(list->winrct.xmin + (row.xmin + row.xmax) / 2);
  move.win_y = short(list->winrct.ymin + (row.ymin + row.ymax) / 2);
  uiSearchListEvent(C, list, but, &move);
  // Row index 2 is active item 3, as active rows count from 1.
  EXPECT_EQ(data_of(list)->active_item, 3);
  EXPECT_TRUE(uiSearchListHasPointer(list, move.win_x, move.win_y));
  // Two pixels in from the region's edge is still within the 8 pixel margin, which does not count
  // as the list.
  EXPECT_FALSE(uiSearchListHasPointer(list, list->winrct.xmin + 2, move.win_y));
  close(list);
}

// Completion runs the field's search without an open list. "Cu" matches the own names "Cube" and
// "Cube Big", whose common start is "Cube". The result is 1 when the text grew and 0 when it
// stayed as it was.
TEST_F(SearchTest, CompletionUsesOwnNamesOnly)
{
  Catalogue catalogue = {{"Cube|Shift A", "Cube Big", "Cone"}};
  struct Row {
    const char *name;
    const char *typed;
    const char *completed;
    int changed;
  };
  const Row rows[] = {
      {"common prefix", "Cu", "Cube", 1},
      {"one match", "Co", "Cone", 1},
      {"nothing matches", "Sp", "Sp", 0},
      {"empty text", "", "", 0},
  };
  uiBut *but = field(&catalogue);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The call takes no size, so the buffer has the same 64 bytes as the text the field was
    // defined with.
    char typed[64];
    strcpy(typed, row.typed);
    EXPECT_EQ(uiSearchListComplete(C, but, typed), row.changed);
    EXPECT_STREQ(typed, row.completed);
  }
}

namespace {

// Set by record_choice. The callback is a plain function whose argument already carries the
// catalogue, so the result is kept in globals that a test resets before use.
void *g_chosen = nullptr;
int g_choices = 0;

// The window manager's form of catalogue_search. It adds items through the function it is given
// and stops in the same way when that returns 0.
void catalogue_items(bContext *, void *arg, const char *text, void *items, WM_SearchAddFn add)
{
  auto *catalogue = static_cast<Catalogue *>(arg);
  for (std::string &name : catalogue->names) {
    if (name.find(text) != std::string::npos && !add(items, name.c_str(), &name, 0)) {
      break;
    }
  }
}

// The calls are counted as well, because a null pointer alone cannot tell a null item from no
// call.
void record_choice(bContext *, void *, void *pointer)
{
  g_chosen = pointer;
  g_choices++;
}

} // namespace

// Follows a search popup from opening to choice. The popup is the first region, and the list joins
// it when editing starts. Two arrow presses activate the second item, and return passes its
// pointer on, writes its name and closes both regions.
TEST_F(SearchTest, WindowManagerSearchPopupRunsTheChoice)
{
  Catalogue catalogue = numbered(25);
  g_chosen = nullptr;
  g_choices = 0;
  static char search[WM_SEARCH_TEXT_LENGTH] = "";
  uiBut *popup_field = nullptr;
  {
    /* The source is the caller's local: the popup keeps its own copy. */
    const WM_SearchSource source = {catalogue_items, record_choice, &catalogue};
    popup_field = static_cast<uiBut *>(WM_popup_hooks.search_popup(C, search, &source));
  }
  ASSERT_NE(popup_field, nullptr);
  EXPECT_EQ(popup_field->type, BTYPE_SEARCH_MENU);
  EXPECT_STREQ(popup_field->block->name, "_popup");
  EXPECT_EQ(int(QVI_list_count(&screen.regionbase)), 1) << "the popup's region";

  // The request to open carries the field itself, so editing starts without the pointer being over
  // it.
  send(EVT_OPEN_REQUEST, WM_EVENT_PRESS, 300, 200, 0, popup_field);
  ASSERT_EQ(int(QVI_list_count(&screen.regionbase)), 2) << "the list opened with the editing";
  ARegion *list = static_cast<ARegion *>(screen.regionbase.last);
  EXPECT_EQ(data_of(list)->items.item_count, 10);
  send(DOWN_ARROW, WM_EVENT_PRESS, 300, 200);
  send(DOWN_ARROW, WM_EVENT_PRESS, 300, 200);
  EXPECT_EQ(data_of(list)->active_item, 2);
  send(RET, WM_EVENT_PRESS, 300, 200);
  EXPECT_EQ(g_choices, 1);
  EXPECT_EQ(g_chosen, &catalogue.names[1]);
  EXPECT_STREQ(search, "Item 02");
  EXPECT_EQ(screen.regionbase.first, nullptr) << "the popup closed with the choice";
}

// Rows and columns above zero on the button turn the list into a grid, filled from left to right
// and from the top. Item 4 of three columns is in column 4 % 3 = 1 and row 4 / 3 = 1, so its x
// starts at 8 + 50 and its top is 218 - 100.
TEST_F(SearchTest, PreviewGridHoldsRowsTimesColumns)
{
  Catalogue catalogue = numbered(9);
  uiBut *but = field(&catalogue);
  // Set before the list opens, since opening fixes the number of items it can hold.
  but->extra1 = 2; /* rows */
  but->extra2 = 3; /* columns */
  ARegion *list = uiSearchListOpen(C, &region, but);
  uiSearchListRefill(C, list, but, 1);
  uiSearchboxData *data = data_of(list);
  EXPECT_EQ(data->preview_mode, 1);
  EXPECT_EQ(data->items.max_items, 6);
  EXPECT_EQ(data->items.item_count, 6);
  EXPECT_EQ(data->items.has_more, 1);
  /* List 150 x 216: columns 50 wide, rows (216 - 16) / 2 = 100 high from 226 - 8 down. */
  struct Row {
    int item;
    rcti rect;
  };
  const Row rows[] = {
      {0, {8, 58, 118, 218}},
      {2, {108, 158, 118, 218}},
      {4, {58, 108, 18, 118}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.item);
    rcti r;
    uiSearchListRowRect(data, row.item, &r);
    EXPECT_EQ(r.xmin, row.rect.xmin);
    EXPECT_EQ(r.xmax, row.rect.xmax);
    EXPECT_EQ(r.ymin, row.rect.ymin);
    EXPECT_EQ(r.ymax, row.rect.ymax);
  }
  close(list);

  // Half a row counts as one, so the grid has room for 1 x 3 items.
  but->extra1 = 0.5f;
  list = uiSearchListOpen(C, &region, but);
  EXPECT_EQ(data_of(list)->items.max_items, 3) << "a fraction of a row is one row";
  uiSearchListRefill(C, list, but, 1);
  EXPECT_EQ(data_of(list)->items.item_count, 3);
  close(list);
}

namespace {

// The first item has a null pointer on purpose. The second is offered only if the first was
// accepted.
void zero_and_one(bContext *, void *, const char *, void *items, WM_SearchAddFn add)
{
  add(items, "Zero", nullptr, 0) && add(items, "One", reinterpret_cast<void *>(intptr_t(1)), 0);
}

} // namespace

// An item may carry a null pointer, so the choice has to be reported by whether a row was active
// and not by the pointer's value.
TEST_F(SearchTest, WindowManagerSearchTellsANullItemFromNoChoice)
{
  static char search[WM_SEARCH_TEXT_LENGTH] = "";
  const WM_SearchSource source = {zero_and_one, record_choice, nullptr};
  struct Row {
    const char *name;
    int downs;
    int choices;
  };
  const Row rows[] = {
      {"the item added with a null pointer", 1, 1},
      {"nothing active", 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Any address but null will do. When g_chosen is null afterwards, record_choice must have run
    // with the null item.
    g_chosen = &g_choices;
    g_choices = 0;
    // The first row's choice writes its name here. Left in place, it would make "Zero" an exact
    // match and so the active item in the row that wants none.
    search[0] = '\0';
    auto *popup_field = static_cast<uiBut *>(WM_popup_hooks.search_popup(C, search, &source));
    ASSERT_NE(popup_field, nullptr);
    send(EVT_OPEN_REQUEST, WM_EVENT_PRESS, 300, 200, 0, popup_field);
    for (int i = 0; i < row.downs; i++) {
      send(DOWN_ARROW, WM_EVENT_PRESS, 300, 200);
    }
    send(RET, WM_EVENT_PRESS, 300, 200);
    EXPECT_EQ(g_choices, row.choices);
    if (row.choices) {
      EXPECT_EQ(g_chosen, nullptr);
    }
    // Closing the popup can change the context, so window and screen are set again for the next
    // row.
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    EXPECT_EQ(screen.regionbase.first, nullptr);
  }
}
