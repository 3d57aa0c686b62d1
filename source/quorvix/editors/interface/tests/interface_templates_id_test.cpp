/* The ID template's buttons for a material slot of a test owner, its callback events, the
 * browse search over the material list and the lookup of the template last handled. */
#include "interface_layout_fixture.h"

#include "UI_icons.h"
#include "UI_popup.h"
#include "UI_search.h"
#include "interface_search_items.h"
#include "UI_templates.h"

#include "QKE_id.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "id_types.h"
#include "userdef_types.h"

#include <string>
#include <vector>

// The fixture points uiTemplateID and its callbacks at a pointer property of a test lamp whose
// value lives in g_slot, so a test can seed the slot and read back what a callback wrote. Some
// tests build the template into the current block, then inspect or fire the buttons; others hand a
// TemplateID record straight to the event, search, choose or browse functions. A test that loops
// over layouts must replace the block before each build, because the helpers work on whatever the
// block member holds.
class TemplateIDTest : public LayoutFixture {
 protected:
  Main *main = nullptr;
  wmEvent eventstate = {};
  Library *lib = nullptr;

  void SetUp() override
  {
    LayoutFixture::SetUp();
    main = QKE_globals.main;
    CTX_set_main(C, main);
    win.eventstate = &eventstate;
    define_slot_property();

    // Gives the lamp a second pointer property whose target is not a data-block type. Its getter
    // yields a null pointer, so only the declared type can tell the template what the property
    // holds.
    StructRNA *plain = RNA_def_struct(&QUORVIX_RNA, "UITestPlain", nullptr);
    PropertyRNA *other = def_prop(lamp_type, "plain", PROP_POINTER);
    reinterpret_cast<PointerPropertyRNA *>(other)->type = plain;
    reinterpret_cast<PointerPropertyRNA *>(other)->get = [](PointerRNA *) {
      return PointerRNA_NULL;
    };
  }

  void TearDown() override
  {
    // The window and the lamp borrow memory from this fixture. Both links are cut before the
    // library is released and the base teardown runs, so neither is left with a dangling pointer.
    win.eventstate = nullptr;
    lamp->id.lib = nullptr;
    if (lib) {
      MEM_free_block(lib);
      lib = nullptr;
    }
    g_slot = nullptr;
    LayoutFixture::TearDown();
  }

  ID *material(const char *name, int users)
  {
    ID *id = QKE_id_create_in_list(QKE_main_list_of_idcode(main, ID_MA), ID_MA, name);
    // Overwrites whatever count creation gave, so tests start from exactly the number they pass.
    id->us = users;
    return id;
  }

  uiLayout *panel_layout()
  {
    return uiLayoutColumn(uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 300, 10, &style), 0);
  }

  void add_template(const char *prop, int flag, const char *newop = nullptr)
  {
    uiTemplateID(panel_layout(), C, &ptr, prop, newop, nullptr, nullptr, flag, 0, 0);
  }

  std::vector<uiBut *> buttons() const
  {
    std::vector<uiBut *> list;
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      list.push_back(but);
    }
    return list;
  }

  static int width(const uiBut *but) { return static_cast<int>(but->x2 - but->x1); }

  uiBut *button_with_event(int event)
  {
    for (uiBut *but : buttons()) {
      // The callback is compared first because callback_arg2 holds an event number only for this
      // callback; other buttons may keep a real pointer there. The first match wins, and null
      // means no such button was built.
      if (but->owned_callback == ui_template_id_event &&
          reinterpret_cast<intptr_t>(but->callback_arg2) == event) {
        return but;
      }
    }
    return nullptr;
  }

  // Calls the callback directly, without the window event loop. The button must have an owned
  // callback, as those returned by button_with_event do.
  void fire(uiBut *but) { but->owned_callback(C, but->owned_arg, but->callback_arg2); }
};

TEST_F(TemplateIDTest, NonDataBlockTargetAddsNothingAndPrintsNothing)
{
  // Silence matters here: the property exists and is a pointer, so an unsuitable target is not
  // reported the way a missing property is.
  testing::internal::CaptureStdout();
  add_template("plain", UI_ID_BROWSE | UI_ID_ADD_NEW | UI_ID_DELETE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(buttons().empty());
}

TEST_F(TemplateIDTest, MissingOrNonPointerPropertyIsReported)
{
  // The two names reach the same message by different routes: one lookup finds nothing, the other
  // finds a property that is not a pointer.
  for (const char *name : {"nothing", "count"}) {
    testing::internal::CaptureStdout();
    add_template(name, UI_ID_BROWSE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("uiTemplateID: pointer property not found: ") + name + "\n");
  }
  EXPECT_TRUE(buttons().empty());
}

TEST_F(TemplateIDTest, WithoutABlockOnlyBrowseNewAndOpenAppear)
{
  struct Case {
    int flag;
    std::vector<std::string> labels;
    std::vector<int> widths;
  };
  // With an empty slot the delete flag adds no button. New and Open share 120 units: either one
  // alone gets all 120, both together get 60 each.
  const Case cases[] = {
      {UI_ID_BROWSE | UI_ID_ADD_NEW | UI_ID_DELETE, {"", "New"}, {32, 120}},
      {UI_ID_BROWSE | UI_ID_ADD_NEW | UI_ID_OPEN | UI_ID_DELETE, {"", "New", "Open"}, {32, 60, 60}},
      {UI_ID_BROWSE | UI_ID_OPEN, {"", "Open"}, {32, 120}},
  };
  for (const Case &c : cases) {
    // Drops the previous case's buttons. The block member is stale after this call until
    // region_block supplies a new one.
    uiBlocksFree(C, &region.uiblocks);
    block = region_block();
    add_template("slot", c.flag);
    const std::vector<uiBut *> list = buttons();
    ASSERT_EQ(list.size(), c.labels.size()) << c.flag;
    for (size_t i = 0; i < list.size(); i++) {
      EXPECT_EQ(list[i]->drawtext, c.labels[i]) << c.flag << " " << i;
      EXPECT_EQ(width(list[i]), c.widths[i]) << c.flag << " " << i;
    }
    EXPECT_EQ(list[0]->type, BTYPE_BLOCK);
    EXPECT_STREQ(list[0]->tip, "Browse ID data");
  }
}

TEST_F(TemplateIDTest, UserCountButtonWidthFollowsTheCount)
{
  struct Case {
    int users;
    const char *label; /* null: no count button */
    int width;
  };
  // A single user gets no count button. A second digit widens it by 10, so 9 gives 20 and 12 gives
  // 30.
  const Case cases[] = {{1, nullptr, 0}, {2, "2", 20}, {9, "9", 20}, {12, "12", 30}};
  for (const Case &c : cases) {
    uiBlocksFree(C, &region.uiblocks);
    block = region_block();
    g_slot = material("Shared", c.users);
    add_template("slot", UI_ID_RENAME | UI_ID_BROWSE | UI_ID_DELETE);
    uiBut *count = button_with_event(UI_ID_EVENT_SINGLE_USER);
    if (!c.label) {
      EXPECT_EQ(count, nullptr);
      continue;
    }
    ASSERT_NE(count, nullptr) << c.users;
    EXPECT_STREQ(count->drawtext, c.label);
    EXPECT_EQ(width(count), c.width);
    EXPECT_EQ(static_cast<int>(count->y2 - count->y1), 20);
  }
}

TEST_F(TemplateIDTest, UnlinkClearsThePointerAndShiftAlsoDropsTheUsers)
{
  for (short shift : {0, 1}) {
    uiBlocksFree(C, &region.uiblocks);
    block = region_block();
    // Kept in a local because firing the button clears g_slot, and the count is checked
    // afterwards.
    ID *old = material(shift ? "Forced" : "Kept", 2);
    g_slot = old;
    eventstate.shift_key = shift;
    add_template("slot", UI_ID_RENAME | UI_ID_BROWSE | UI_ID_DELETE);
    uiBut *unlink = button_with_event(UI_ID_EVENT_UNLINK);
    ASSERT_NE(unlink, nullptr);
    EXPECT_EQ(unlink->icon, ICON_X);
    fire(unlink);
    EXPECT_EQ(g_slot, nullptr);
    // A plain unlink leaves the count at 2 and only empties the slot; with shift held it falls to
    // 0.
    EXPECT_EQ(old->us, shift ? 0 : 2);
  }
}

TEST_F(TemplateIDTest, LibraryOwnerDisablesEverythingButTheName)
{
  // Stored in the member rather than a local so that TearDown releases it even when an assertion
  // ends the test early.
  lib = MEM_calloc_struct<Library>("test library");
  lamp->id.lib = lib;
  // Three users make the count button appear, so its disabled state is covered as well.
  g_slot = material("Linked", 3);
  add_template("slot", UI_ID_RENAME | UI_ID_BROWSE | UI_ID_ADD_NEW | UI_ID_DELETE);
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 5u); /* browse, name, users, new, unlink */
  for (uiBut *but : list) {
    const bool is_name = but->type == BTYPE_TEXT;
    EXPECT_EQ((but->flag & BUT_DISABLED) != 0, !is_name) << but->drawtext;
  }
}

TEST_F(TemplateIDTest, FakeUserEventFollowsTheFlag)
{
  ID *id = material("Fake", 2);
  g_slot = id;
  TemplateID tmpl = {};
  tmpl.ptr = ptr;
  tmpl.prop = RNA_struct_lookup_property(&ptr, "slot");
  // The flag is changed before the event is sent, since the callback adjusts the count to match
  // the flag's new state: set takes 2 to 3, cleared takes 3 back to 2.
  id->flag |= ID_FLAG_FAKEUSER;
  ui_template_id_event(C, &tmpl, reinterpret_cast<void *>(intptr_t(UI_ID_EVENT_FAKE_USER)));
  EXPECT_EQ(id->us, 3);
  id->flag &= ~ID_FLAG_FAKEUSER;
  ui_template_id_event(C, &tmpl, reinterpret_cast<void *>(intptr_t(UI_ID_EVENT_FAKE_USER)));
  EXPECT_EQ(id->us, 2);
  testing::internal::CaptureStdout();
  // A number the callback does not handle produces a warning.
  ui_template_id_event(C, &tmpl, reinterpret_cast<void *>(intptr_t(512)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning, id event 512 shouldnt come here\n");
}

TEST_F(TemplateIDTest, SearchHidesDotNamesUnlessTypedAndSkipsNonMatches)
{
  material("Red", 1);
  material(".hidden", 1);
  material(".redDot", 1);
  material("Blue", 1);
  TemplateID tmpl = {};
  tmpl.ptr = ptr;
  tmpl.prop = RNA_struct_lookup_property(&ptr, "slot");
  tmpl.id_list = QKE_main_list_of_idcode(main, ID_MA);
  struct Case {
    bool hide_dot;
    const char *text;
    std::vector<std::string> names;
  };
  // With hiding on, "re" finds Red but not .redDot, while a typed dot brings the dot names back.
  // "RE" matches both, so case is ignored. Expected names are in sorted order, not creation order:
  // Blue was made last yet precedes Red.
  const Case cases[] = {
      {true, "", {"Blue", "Red"}},
      {true, "re", {"Red"}},
      {true, ".", {".hidden", ".redDot"}},
      {false, "RE", {".redDot", "Red"}},
      {false, "", {".hidden", ".redDot", "Blue", "Red"}},
  };
  // The preference is global and would leak into other tests. The loop uses only non-fatal checks,
  // so the restore below is reached even if a case fails.
  const int saved = QKE_userdef.uiflag;
  for (const Case &c : cases) {
    QKE_userdef.uiflag = c.hide_dot ? USER_HIDE_DOT : 0;
    SearchItems list(63);
    ui_template_id_search(C, &tmpl, c.text, &list.items);
    const std::vector<std::string> found = list.found();
    for (int i = 0; i < list.items.item_count; i++) {
      // The stored name carries two leading characters that the listed text omits. This also
      // checks that each pointer stays paired with its own text after sorting.
      EXPECT_EQ(static_cast<ID *>(list.pointers[i])->name + 2, found[size_t(i)]);
    }
    EXPECT_EQ(found, c.names) << c.hide_dot << " '" << c.text << "'";
  }
  QKE_userdef.uiflag = saved;
}

TEST_F(TemplateIDTest, ChoosingABlockSetsThePointer)
{
  ID *id = material("Chosen", 0);
  TemplateID tmpl = {};
  tmpl.ptr = ptr;
  tmpl.prop = RNA_struct_lookup_property(&ptr, "slot");
  ui_template_id_choose(C, &tmpl, nullptr);
  EXPECT_EQ(g_slot, nullptr);
  ui_template_id_choose(C, &tmpl, id);
  EXPECT_EQ(g_slot, id);
}

TEST_F(TemplateIDTest, ContextLookupFindsTheTemplateOfTheOperatorButtonHandledLast)
{
  PointerRNA found;
  // A deliberately bogus non-null value, never dereferenced, proves that the lookup itself writes
  // null when it finds nothing.
  PropertyRNA *prop = reinterpret_cast<PropertyRNA *>(1);
  uiIDTemplateContextLookup(C, &found, &prop);
  EXPECT_EQ(prop, nullptr);
  EXPECT_EQ(found.data, nullptr);

  /* A handled button whose owned record is something else comes first and is passed over. */
  uiBut *foreign =
      uiButDefine(block, BTYPE_PUSH, 0, "x", 0, 0, 20, 20, nullptr, 0, 0, 0, 0, nullptr);
  uiButCallbackNSet(foreign, [](bContext *, void *, void *) {},
                    MEM_calloc_struct<int>("foreign record"), nullptr);
  foreign->flag |= BUT_HANDLED_LAST;
  add_template("slot", UI_ID_BROWSE, "MATERIAL_OT_new");
  const std::vector<uiBut *> list = buttons();
  // The foreign button, browse and New, in that order.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[2]->drawtext, "New");
  uiIDTemplateContextLookup(C, &found, &prop);
  // New is not marked yet, so the foreign button is the only handled one and must not be mistaken
  // for a template.
  EXPECT_EQ(prop, nullptr);
  // The foreign button keeps its mark and still comes first, so the lookup has to go on past it to
  // reach this one.
  list[2]->flag |= BUT_HANDLED_LAST;
  uiIDTemplateContextLookup(C, &found, &prop);
  EXPECT_EQ(prop, RNA_struct_lookup_property(&ptr, "slot"));
  EXPECT_EQ(found.data, lamp);
}

TEST_F(TemplateIDTest, AnyIDAndPathBuilderReportMissingProperties)
{
  struct Case {
    const char *id_prop, *kind_prop;
    std::string expected;
  };
  // The first case fails on the data-block property; the second gets past that and fails on the
  // property that selects the type.
  const Case cases[] = {
      {"nothing", "mode", "uiTemplateAnyID: pointer property not found: nothing\n"},
      {"slot", "count", "uiTemplateAnyID: pointer-type property not found: count\n"},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    uiTemplateAnyID(panel_layout(), C, &ptr, c.id_prop, c.kind_prop, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
  }
  testing::internal::CaptureStdout();
  uiTemplatePathBuilder(panel_layout(), C, &ptr, "count", nullptr, "Path");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiTemplatePathBuilder: path property not found: count\n");
  // All three failed calls used the same block, so this one check covers them; it has to precede
  // the successful call below.
  EXPECT_TRUE(buttons().empty());

  uiTemplateAnyID(panel_layout(), C, &ptr, "slot", "mode", nullptr);
  const std::vector<uiBut *> list = buttons();
  ASSERT_GE(list.size(), 3u);
  // A null text argument falls back to this label.
  EXPECT_STREQ(list[0]->drawtext, "ID-Block:");
}

TEST_F(TemplateIDTest, BrowsePopupOpensItsSearchFieldAtOnce)
{
  struct Case {
    int rows, cols;
    int field_w;
  };
  // The field widens only when both counts are set: 2 by 3 gives 288, while 4 columns with zero
  // rows stay at 150.
  const Case cases[] = {{0, 0, 150}, {2, 3, 288}, {0, 4, 150}};
  TemplateID tmpl = {};
  tmpl.ptr = ptr;
  tmpl.prop = RNA_struct_lookup_property(&ptr, "slot");
  tmpl.id_list = QKE_main_list_of_idcode(main, ID_MA);
  g_slot = material("Current", 1);
  for (const Case &c : cases) {
    tmpl.preview_rows = c.rows;
    tmpl.preview_columns = c.cols;
    uiBlock *popup = ui_template_id_browse_block(C, nullptr, &tmpl);
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->name, "_popup");
    EXPECT_EQ(popup->flag & 0x7u, 0x7u);
    EXPECT_EQ(popup->direction, UI_DIR_DOWN);
    uiBut *field = static_cast<uiBut *>(popup->buttons.last);
    ASSERT_EQ(field->type, BTYPE_SEARCH_MENU);
    EXPECT_EQ(width(field), c.field_w) << c.rows << "x" << c.cols;
    // The search field carries the current block, so the list can start from the present choice.
    EXPECT_EQ(field->callback_arg2, g_slot);
    const auto *event = static_cast<wmEvent *>(win.queue.last);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind, EVT_OPEN_REQUEST);
    EXPECT_EQ(event->data, field);
    // The event only borrows the button, which belongs to the popup block.
    EXPECT_EQ(event->data_owned, 0);
    // Queued events go first, because one still points at a button that freeing the popup
    // destroys. An empty queue also ensures the next case sees its own event.
    wm_window_events_release_all(&win);
    uiBlockFree(C, popup);
  }
}
