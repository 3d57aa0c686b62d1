/* The value column of the data-access views and the key-map item buttons with their menus,
 * class changes and operator search. */
#include "outliner_ops_fixture.h"

#include "MEM_guardedalloc.h"
#include "UI_icons.h"
#include "UI_search.h"
#include "WM_event_api.h"

#include "event_codes.h"
#include "windowmanager_types.h"

#include <string>

namespace
{

class OutlinerKeyMapColumns : public OutlinerOpsFixture
{
protected:
  /* One key-map item row per item, laid out from the top. */
  void rows_for(std::initializer_list<wmKeyMapItem *> items)
  {
    soops.outlinevis = OUTLINER_KEYMAPS;
    int index = 0;
    for (wmKeyMapItem *kmi : items) {
      auto *te = MEM_calloc_struct<TreeElem>("tree elem");
      QVI_list_push_back(&soops.tree, te);
      outliner_store_find_or_add(&soops, OE_KEYMAP_ITEM, te, kmi, index++);
      te->directdata = kmi;
      // A literal is fine here because ELEM_OWNS_NAME stays clear, so the row does not own its
      // name.
      te->name = const_cast<char *>("item");
    }
    int y = -OUTLINER_ROW_HEIGHT;
    outliner_tree_layout(&soops, scene, &region.v2d, &soops.tree, 0, &y, false);
    outliner_keymap_buttons_draw(C, new_block(), &region, &soops, &soops.tree);
  }
  TreeElem *nth(int n) { return static_cast<TreeElem *>(QVI_list_link_at(&soops.tree, n)); }
  // Collects the tooltips of one row in button order from the block drawn last. Buttons may sit at
  // the row's position or one unit above it: a row at -19 takes -19 and -18, which its neighbour
  // at -38 cannot match. A button without a tooltip gives an empty string, so it still counts.
  std::vector<std::string> tips(const TreeElem *te)
  {
    std::vector<std::string> out;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      const int y = int(but->y1);
      if (y == int(te->ys) || y == int(te->ys) + 1) {
        out.emplace_back(but->tip ? but->tip : "");
      }
    }
    return out;
  }
};

TEST_F(OutlinerKeyMapColumns, ButtonsByEventClassAndModalItems)
{
  wmKeyMapItem keyboard = {}, modal = {}, tweak = {}, mouse = {};
  keyboard.type = 400;
  modal.type = A;
  // A non-zero propvalue marks the modal item, and its row then lacks the button that assigns an
  // operator.
  modal.propvalue = 3;
  tweak.type = 20490;
  mouse.type = RIGHTMOUSE;
  rows_for({&keyboard, &modal, &tweak, &mouse});
  using V = std::vector<std::string>;
  const V modifiers = {"Modifier", "Modifier", "Modifier", "Modifier", "Key Modifier code"};
  auto with = [](V head, const V &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  EXPECT_EQ(tips(nth(0)), with({"Assign new Operator", "Event type", "Key code"}, modifiers));
  EXPECT_EQ(tips(nth(1)), with({"Event type", "Key code"}, modifiers));
  EXPECT_EQ(tips(nth(2)),
            with({"Assign new Operator", "Event type", "Tweak gesture", "Tweak gesture direction"},
                 modifiers));
  EXPECT_EQ(tips(nth(3)), with({"Assign new Operator", "Event type", "Mouse button"}, modifiers));
  // The items started out zeroed with only their event type set, so the tweak and mouse classes
  // seen here were worked out from the type and written back into the item.
  EXPECT_EQ(keyboard.maptype, OUTLINER_EVENT_KEYBOARD);
  EXPECT_EQ(tweak.maptype, OUTLINER_EVENT_TWEAK);
  EXPECT_EQ(mouse.maptype, OUTLINER_EVENT_MOUSE);
  /* The tweak row's modifiers start further right. */
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->tip && std::string(but->tip) == "Key Modifier code") {
      // The tweak row has one field more, for the direction, so its modifiers start at 555 instead
      // of 460. The last button is 182 further on, at 737 against 642.
      EXPECT_EQ(int(but->x1), int(but->y1) == int(nth(2)->ys) ? 555 + 182 : 460 + 182);
    }
  }
}

TEST_F(OutlinerKeyMapColumns, EventClassTable)
{
  struct Case {
    int type, cls;
  };
  // The values sit on both sides of the limits: 1 and 16 are mouse events while 0 and 17 are not,
  // and 20496 is still a tweak while 20497 is not. Whatever falls outside the two ranges counts as
  // keyboard.
  for (const Case &c : {Case{32, 0}, Case{320, 0}, Case{400, 0}, Case{20482, 2}, Case{20496, 2},
                        Case{20497, 0}, Case{1, 1}, Case{16, 1}, Case{17, 0}, Case{0, 0}}) {
    EXPECT_EQ(outliner_event_class(c.type), c.cls) << c.type;
  }
}

TEST_F(OutlinerKeyMapColumns, ChangingTheClassGivesItsDefaultEvent)
{
  wmKeyMapItem kmi = {};
  kmi.type = 400;
  kmi.val = 2;
  struct Case {
    short chosen, type, val;
  };
  // All cases run on the same item, so each starts from the event the one before left. Keyboard
  // event 400 becomes mouse event 1, then key 97, then tweak 20482. The repeated last case chooses
  // the class the item already has.
  for (const Case &c : {Case{1, 1, 1}, Case{0, 97, 1}, Case{2, 20482, -1}, Case{2, 20482, -1}}) {
    kmi.maptype = c.chosen;
    outliner_event_class_changed(C, &kmi);
    EXPECT_EQ(kmi.type, c.type) << c.chosen;
    EXPECT_EQ(kmi.val, c.val) << c.chosen;
  }
  /* The same class keeps the event. */
  kmi.val = 3;
  kmi.maptype = 2;
  outliner_event_class_changed(C, &kmi);
  EXPECT_EQ(kmi.val, 3);
}

TEST_F(OutlinerKeyMapColumns, MenuStrings)
{
  EXPECT_STREQ(outliner_event_class_menu_string(),
               "Event Type %t|Keyboard %x0|Mouse %x1|Tweak %x2");
  const std::string mouse = outliner_mouse_event_menu_string();
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the string and leaves the rest of the menu open.
  EXPECT_EQ(mouse.rfind("Mouse Event %t|Left Mouse %x1|Middle Mouse %x2|", 0), 0u) << mouse;
  EXPECT_NE(mouse.find("|Button4 Mouse  %x7|"), std::string::npos) << mouse;
  // The number after %x is the value the entry stands for. 16 is also the highest event that
  // outliner_event_class counts as a mouse event.
  EXPECT_NE(mouse.find("|Mouse/Trackpad Rotate %x16"), std::string::npos) << mouse;
  EXPECT_EQ(
      std::string(outliner_tweak_direction_menu_string()).rfind("Tweak Direction %t|Any %x-1|", 0),
      0u);
}

TEST_F(OutlinerKeyMapColumns, OperatorSearchIgnoresCaseAndPicksIntoTheItem)
{
  uiSearchCollector items = {};
  items.max_items = 10;
  items.name_capacity = 64;
  items.names = MEM_calloc_array<char *>(10, "search names");
  for (int a = 0; a < 10; a++) {
    // One byte more than name_capacity, for the terminator of a name of full length.
    items.names[a] = MEM_calloc_array<char>(65, "search pointers");
  }
  items.pointers = MEM_calloc_array<void *>(10, "search pointers");
  items.icons = MEM_calloc_array<int>(10, "search icons");
  wmKeyMapItem kmi = {};
  outliner_operator_search_items(C, &kmi, "item_ren", &items);
  ASSERT_EQ(items.item_count, 1);
  EXPECT_STREQ(items.names[0], "outliner.item_rename");
  // The list shows the script form, but the entry's pointer is the operator type, and picking it
  // writes the type's own idname into the item.
  outliner_operator_search_pick(C, &kmi, static_cast<wmOperatorType *>(items.pointers[0]));
  EXPECT_STREQ(kmi.idname, "OUTLINER_OT_item_rename");
  /* Registration order; the list stops when full. */
  items.item_count = 0;
  // The lower-case text still matches, and it matches the idname: the script form shown,
  // outliner.item_activate, does not contain outliner_ot.
  outliner_operator_search_items(C, &kmi, "outliner_ot", &items);
  EXPECT_EQ(items.item_count, 10);
  // Ten matches fill the list, and has_more records that at least one more was left out.
  EXPECT_TRUE(items.has_more);
  EXPECT_STREQ(items.names[0], "outliner.item_activate");
  for (int a = 0; a < 10; a++) {
    MEM_free_block(items.names[a]);
  }
  MEM_free_block(items.names);
  MEM_free_block(items.pointers);
  MEM_free_block(items.icons);
}

TEST_F(OutlinerKeyMapColumns, ItemNamesTakeNoField)
{
  wmKeyMapItem kmi = {};
  rows_for({&kmi});
  TreeElem *te = nth(0);
  /* The built view names an item by a copy of its operator's script form. */
  auto *name = MEM_calloc_array<char>(std::strlen("view3d.zoom") + 1, "test item name");
  std::strcpy(name, "view3d.zoom");
  te->name = name;
  // Hands the copied string over to the row, which then frees it along with itself.
  te->flag |= ELEM_OWNS_NAME;
  EXPECT_FALSE(outliner_row_renamable(&soops, te));
  const float mval[2] = {te->xs + 20, te->ys + 9};
  // The end is widened to 100 past the start so that the point, 20 to the right of the start,
  // falls inside the row.
  te->xend = short(te->xs + 100);
  // The result is 1 although no field opens, so it cannot be read as a sign that renaming began.
  // The store flag checked next tells that.
  EXPECT_EQ(outliner_item_rename_at(C, nullptr, &soops, te, mval), 1);
  EXPECT_FALSE(store(te)->flag & STORE_RENAMING);
}

TEST_F(OutlinerKeyMapColumns, SearchPopupOpensItsFieldForTyping)
{
  wmKeyMapItem kmi = {};
  QVI_str_copy_bounded(kmi.idname, "OUTLINER_OT_item_rename", sizeof(kmi.idname));
  CTX_set_region(C, nullptr);
  uiBlock *popup = outliner_operator_search_popup(C, nullptr, &kmi);
  ASSERT_NE(popup, nullptr);
  EXPECT_STREQ(popup->name, "_popup");
  // Only the three lowest bits must be set; other flags may be present.
  EXPECT_EQ(popup->flag & 0x7u, 0x7u);
  ASSERT_EQ(QVI_list_count(&popup->buttons), 2);
  auto *field = static_cast<uiBut *>(popup->buttons.last);
  EXPECT_EQ(field->type, BTYPE_SEARCH_MENU);
  EXPECT_EQ(field->icon, ICON_VIEWZOOM);
  EXPECT_EQ(int(field->x2 - field->x1), 150);
  EXPECT_STREQ(static_cast<char *>(field->data), "") << "the search text starts empty";
  /* The current operator is the active entry. */
  EXPECT_EQ(field->callback_arg2, WM_operatortype_lookup_silent("OUTLINER_OT_item_rename"));
  // The popup puts an event for its field at the end of the window's queue, so the field opens
  // without a click.
  auto *event = static_cast<wmEvent *>(win.queue.last);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->kind, EVT_OPEN_REQUEST);
  EXPECT_EQ(event->state, WM_EVENT_PRESS);
  EXPECT_EQ(event->data, field);
  // The event only borrows the button, which belongs to the popup's block.
  EXPECT_EQ(event->data_owned, 0);
  // The queued event points at the field, so the queue is emptied before the block that holds the
  // field is freed.
  wm_window_events_release_all(&win);
  uiBlockFree(nullptr, popup);
}

using OutlinerValueColumn = OutlinerOpsFixture;

TEST_F(OutlinerValueColumn, PropertyRowsGetAValueButPointerRowsOnlyWhenCollapsed)
{
  mesh("Cube");
  soops.outlinevis = OUTLINER_DATABLOCKS;
  rebuild();
  // Each level is opened and rebuilt before a row inside it is looked up, as the rows below are
  // filled in by the rebuild.
  open(row("Objects"));
  rebuild();
  open(row("Cube"));
  rebuild();
  TreeElem *data = row("Data", &row("Cube")->subtree);
  TreeElem *location = row("Location", &row("Cube")->subtree);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(location, nullptr);
  ASSERT_TRUE(closed(data));
  // Moves the lower edge of the view far down so that the rows of the opened object lie within it
  // and get their buttons.
  region.v2d.cur.ymin = -4000;
  auto draw = [&] {
    // The value column is passed in as 300, and the button checked below is 150 wide, from 300 to
    // 450. Each draw goes into a new block, so the lookups see only its buttons.
    outliner_value_buttons_draw(C, new_block(), &region, &soops, 300, &soops.tree);
  };
  draw();
  ASSERT_EQ(buttons_on(data).size(), 1u);
  EXPECT_EQ(int(buttons_on(data)[0]->x1), 300);
  EXPECT_EQ(int(buttons_on(data)[0]->x2), 450);
  TreeElem *name = row("Name", &row("Cube")->subtree);
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(buttons_on(name).size(), 1u);
  // The row's directdata is the property itself, and the button edits that same property.
  EXPECT_EQ(buttons_on(name)[0]->prop_ref, name->directdata);
  EXPECT_EQ(buttons_on(name)[0]->type, BTYPE_TEXT);

  open(data);
  open(location);
  rebuild();
  // The rebuild replaces the rows, so the pointers taken before it must be looked up again.
  data = row("Data", &row("Cube")->subtree);
  location = row("Location", &row("Cube")->subtree);
  draw();
  // Once open, the pointer row shows its contents as rows of their own and loses its value button.
  EXPECT_TRUE(buttons_on(data).empty());
  // The two leading spaces are part of the name of an array element's row. The index counts from
  // 0, so Y is 1.
  TreeElem *y = row("  Y", &location->subtree);
  ASSERT_NE(y, nullptr);
  ASSERT_EQ(buttons_on(y).size(), 1u);
  EXPECT_EQ(buttons_on(y)[0]->prop_index, 1);
  /* A struct row has no value. */
  EXPECT_TRUE(buttons_on(row("Cube")).empty());
}

} // namespace
