/* The right-click menu of property and operator buttons, and copy and paste of hovered buttons
 * with ctrl-C / ctrl-V through a clipboard kept in memory. */
#include "interface_handler_fixture.h"

#include "UI_layout.h"
#include "UI_menu_string.h"
#include "UI_popup.h"

#include "UI_context_menu.h"
#include "UI_text_edit.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WSYS_SystemNull.h"
#include "texture_types.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Buttons reach the clipboard through this global, so replacing the pointer is enough to send
// their copies and pastes to the in-memory system below.
extern WSYS_ISystem *wsys_system_singleton;

namespace {

// Keeps one string in the object itself, so a test can read what a copy wrote from text and
// has_text without going through clipboardText. The int argument of both methods is ignored:
// whatever selection is asked for, the same string answers.
class MemoryClipboardSystem : public WSYS_SystemNull {
 public:
  mutable char text[512] = "";
  mutable bool has_text = false;
  char *clipboardText(int) const override
  {
    // A null result means nothing was ever set. An empty string that was set comes back as a
    // one-byte block holding just the terminator.
    if (!has_text) {
      return nullptr;
    }
    const size_t size = std::strlen(text) + 1;
    // A new block is made on each call and no pointer to it is kept here, so whoever asked for the
    // text has to free it.
    char *out = static_cast<char *>(MEM_alloc_block(size, "test clipboard"));
    std::memcpy(out, text, size);
    return out;
  }
  void setClipboardText(const char *value, int) const override
  {
    // The copy is cut at 511 bytes and terminated. The flag goes up even for an empty value, so a
    // write of "" still counts as a write.
    std::snprintf(text, sizeof(text), "%s", value);
    has_text = true;
  }
};

// Builds one block of five buttons over the fixture's own members, so a paste shows up directly in
// int_value, float_value, color or text, and a copy shows up in system. The initial values double
// as the "nothing changed" results in the tests.
class ClipboardTest : public InterfaceHandlerTest {
 public:
  /* Cases name the fields by member pointer. */
  MemoryClipboardSystem *system = nullptr;
  WSYS_ISystem *saved_system = nullptr;
  int int_value = 7;
  float float_value = 7.0f;
  float color[3] = {0.25f, 0.5f, 1.0f};
  char text[64] = "old text";
  uiBut *int_field = nullptr, *float_field = nullptr, *color_field = nullptr;
  uiBut *text_field = nullptr, *push = nullptr;

 protected:

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    // The swap comes after the base SetUp and is undone before the base TearDown, so the base
    // fixture starts and ends with the system it found.
    saved_system = wsys_system_singleton;
    system = new MemoryClipboardSystem();
    wsys_system_singleton = system;
    uiBlock *block = redraw_begin();
    // The buttons are 20 high and start 30 apart, which leaves a gap of 10 between neighbours: the
    // centre of one can never lie on another.
    int_field = uiButDefineInt(block, BTYPE_NUMBER, 1, "I", 100, 100, 100, 20, &int_value, 0, 100,
                               0, 0, "");
    float_field = uiButDefineFloat(block, BTYPE_NUMBER, 2, "F", 100, 130, 100, 20, &float_value,
                                   0, 100, 0, 0, "");
    color_field = uiButDefineFloat(block, BTYPE_COLOR, 3, "", 100, 160, 100, 20, color, 0, 1, 0,
                                   0, "");
    // The maximum of 64 is the size of the text member, so the field's limit and its storage have
    // to change together.
    text_field = uiButDefine(block, BTYPE_TEXT, 4, "", 100, 190, 100, 20, text, 0, 64, 0, 0, "");
    push = uiButDefine(block, BTYPE_PUSH, 5, "Go", 100, 220, 100, 20, nullptr, 0, 0, 0, 0, "");
    redraw_end(block);
  }
  void TearDown() override
  {
    // The global is put back before the delete, so it never points at a freed object.
    wsys_system_singleton = saved_system;
    delete system;
    InterfaceHandlerTest::TearDown();
  }

  /* Hovers but and presses ctrl with kind there. */
  void ctrl_key(uiBut *but, int kind)
  {
    // The centre of the button in block coordinates is sent as a window position, which relies on
    // the two matching in this fixture. For int_field it is (150, 110).
    const int x = int(but->x1 + but->x2) / 2, y = int(but->y1 + but->y2) / 2;
    send(MOUSEMOVE, 0, x, y);
    // The key acts on the hovered button, so without an active one the rest would prove nothing. A
    // failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_NE(but->active, nullptr);
    // The event is filled in by hand because send is given a kind, a state and a position but no
    // modifier, and ctrl has to be held here.
    wmEvent event = {};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.win_x = short(x);
    event.win_y = short(y);
    event.ctrl_key = 1;
    WM_event_queue_append(&win, &event);
    WM_events_handle(C);
    // A second pass takes whatever is still queued after the first, so the effects of the key are
    // in place when the helper returns.
    if (win.queue.first) {
      WM_events_handle(C);
    }
  }
  // Fills the clipboard directly instead of copying from another button, so each paste test
  // depends on the reading side alone.
  void paste(uiBut *but, const char *value)
  {
    system->setClipboardText(value, 0);
    ctrl_key(but, int(::V));
  }
};

TEST_F(ClipboardTest, CopyWritesNumbersColoursAndText)
{
  struct Case {
    const char *name;
    uiBut *ClipboardTest::*but;
    const char *expected;
  };
  // Floats are written with six decimals, so 7.0f becomes "7.000000", and a colour becomes a
  // bracketed list of its three components.
  const Case cases[] = {
      {"integer", &ClipboardTest::int_field, "7"},
      {"float", &ClipboardTest::float_field, "7.000000"},
      {"colour", &ClipboardTest::color_field, "[0.250000, 0.500000, 1.000000]"},
      {"text", &ClipboardTest::text_field, "old text"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // Cleared for each row; otherwise a copy that wrote nothing would pass this check on the flag
    // left by the row before.
    system->has_text = false;
    ctrl_key(this->*row.but, int(::C));
    ASSERT_TRUE(system->has_text);
    EXPECT_STREQ(system->text, row.expected);
  }
}

TEST_F(ClipboardTest, PasteIntoANumberFieldReadsOneNumber)
{
  struct Case {
    const char *clipboard;
    float expected;
  };
  // The number has to come first, apart from leading blanks: "abc 3" is refused although it
  // contains a 3, while "  2.5  " gives 2.5. Reading stops after the number, so "4\nfive" gives 4.
  // A refused paste leaves the old 7.
  const Case cases[] = {
      {"abc 3", 7.0f},
      {"", 7.0f},
      {"  2.5  ", 2.5f},
      {"4\nfive", 4.0f},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.clipboard);
    // Put back to 7 before each row, so a row that expects 7 cannot pass or fail because of an
    // earlier paste.
    float_value = 7.0f;
    paste(float_field, row.clipboard);
    EXPECT_FLOAT_EQ(float_value, row.expected);
  }
}

TEST_F(ClipboardTest, PasteIntoAColourNeedsAllThreeNumbers)
{
  // Two numbers are too few, and the first must not be stored on its own: a partial paste would
  // show as 0.1 in color[0] instead of 0.25.
  paste(color_field, "[0.1, 0.2]");
  EXPECT_FLOAT_EQ(color[0], 0.25f);
  paste(color_field, "[0.1, 0.2, 0.3]");
  EXPECT_FLOAT_EQ(color[0], 0.1f);
  EXPECT_FLOAT_EQ(color[1], 0.2f);
  EXPECT_FLOAT_EQ(color[2], 0.3f);
}

TEST_F(ClipboardTest, PasteIntoATextFieldTakesTheFirstLine)
{
  paste(text_field, "first\nsecond");
  EXPECT_STREQ(text, "first");
  // The paste counts as a single change, so g_pushes ends at 1, against 0 after the copy in the
  // next test.
  EXPECT_EQ(g_pushes, 1);
}

TEST_F(ClipboardTest, CopyingATextFieldChangesNothingAndPushesNoUndo)
{
  // The user settings are global, so the whole struct is saved and put back at the end. No ASSERT
  // stands directly in this test, and one that fails inside ctrl_key returns here, so the
  // restoring lines are still reached.
  const UserDef saved = QKE_userdef;
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 32;
  CTX_set_main(C, QKE_globals.main);
  // The length of the stack is compared with its value before the copy, not with zero, so steps
  // already on the stack do not matter.
  const int steps = QVI_list_count(QKE_undo_stack());
  ctrl_key(text_field, int(::C));
  // Work that the key press put off until later is run before the checks, so an undo push that was
  // merely queued would be noticed too.
  uiRunQueuedCallbacks(C);
  EXPECT_STREQ(text, "old text");
  EXPECT_EQ(g_pushes, 0);
  EXPECT_EQ(QVI_list_count(QKE_undo_stack()), steps);
  QKE_undo_clear();
  QKE_userdef = saved;
}

/* A field's selection longer than the clipboard takes is cut between characters, never
 * inside one: here 200 two-byte characters, cut at 399 bytes. */
TEST_F(ClipboardTest, ALongSelectionIsCutBetweenCharacters)
{
  // Each character takes two bytes, so the string is 400 bytes long.
  std::string long_text;
  for (int i = 0; i < 200; i++) {
    long_text += "\xc3\xa9";
  }
  // uiTextClipboard is called directly, so a bare button and edit state with just the selection
  // and text fields filled in are enough; no block or event is involved.
  uiBut but = {};
  but.type = BTYPE_TEXT;
  uiHandleButtonData data = {};
  data.text_capacity = 1024;
  // One byte more than text_capacity leaves room for the terminator. The block is zeroed, so the
  // 400 bytes copied in are already terminated.
  data.edit_text = static_cast<char *>(MEM_alloc_block_zeroed(1025, "test edit text"));
  std::memcpy(data.edit_text, long_text.data(), long_text.size());
  but.selstart = 0;
  // The selection is counted in bytes, not characters: 0 to 400 covers the whole text.
  but.selend = but.cursor = short(long_text.size());
  EXPECT_EQ(uiTextClipboard(&but, &data, TEXT_COPY), 0);
  MEM_free_block(data.edit_text);
  ASSERT_TRUE(system->has_text);
  // A cut at 399 bytes would keep the first half of the last character, which occupies bytes 398
  // and 399. It moves back to 398, leaving 199 whole characters.
  EXPECT_EQ(std::string(system->text), long_text.substr(0, 398));
}

TEST_F(ClipboardTest, LockedButtonsRefuseAPaste)
{
  // The clipboard holds a valid number within the field's 0 to 100 range, so the lock is the one
  // thing that can keep the value at 7.
  int_field->lock = 1;
  paste(int_field, "3");
  EXPECT_EQ(int_value, 7);
}

TEST_F(ClipboardTest, ColourBandsCopyWholeIntoTheProgramsBuffer)
{
  // The two bands differ in tot, cur and the third stop, so each of the checks at the end can fail
  // on its own if part of the band is not carried over.
  ColorBand first = {}, second = {};
  first.tot = 3;
  first.cur = 1;
  first.data[2].pos = 0.75f;
  second.tot = 2;
  uiBlock *block = redraw_begin();
  uiBut *from = uiButDefine(block, BTYPE_COLORBAND, 0, "", 300, 100, 100, 20, &first, 0, 0, 0,
                            0, "");
  uiBut *to = uiButDefine(block, BTYPE_COLORBAND, 0, "", 300, 130, 100, 20, &second, 0, 0, 0, 0,
                          "");
  redraw_end(block);
  ctrl_key(from, int(::C));
  EXPECT_FALSE(system->has_text) << "bands stay off the system clipboard";
  // Nothing was put on the system clipboard, so the band pasted here has to come from a buffer
  // inside the program.
  ctrl_key(to, int(::V));
  EXPECT_EQ(second.tot, 3);
  EXPECT_EQ(second.cur, 1);
  // Index 2 lies beyond the two stops that second had before, so this fails if the old count
  // limits what is copied.
  EXPECT_FLOAT_EQ(second.data[2].pos, 0.75f);
}

TEST_F(ClipboardTest, PushButtonsCopyNothing)
{
  // The button was defined with a null data pointer, so there is no value to write, and the
  // clipboard flag has to stay down.
  ctrl_key(push, int(::C));
  EXPECT_FALSE(system->has_text);
}

// Offers one button on element 1 of an array property, one on a scalar and one without a property.
// The menu entries depend on that difference. right_click opens the menu and returns its labels;
// the caller closes it again with escape.
class ContextMenuTest : public InterfaceHandlerTest {
 public:
  /* Cases name the buttons by member pointer. */
  uiBut *location = nullptr, *factor = nullptr, *push = nullptr;

 protected:
  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    UI_popup_hooks_install();
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    uiBlock *block = redraw_begin();
    location = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 100, 100, 100, 20, &ptr, "location",
                            1, 0, 0, 0, 0, nullptr);
    factor = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 100, 130, 100, 20, &ptr, "factor", 0,
                          0, 0, 0, 0, nullptr);
    push = uiButDefine(block, BTYPE_PUSH, 5, "Go", 100, 160, 100, 20, nullptr, 0, 0, 0, 0, "");
    redraw_end(block);
  }
  void TearDown() override
  {
    InterfaceHandlerTest::TearDown();
    // Checked after the base TearDown, so a popup region left behind by any step of the test is
    // reported here.
    EXPECT_EQ(screen.regionbase.first, nullptr) << "every popup region was freed";
  }

  /* Right-clicks but (with animation flags set first); the labels of the menu's entries, empty
   * when no menu opened. */
  std::vector<std::string> right_click(uiBut *but, unsigned int flags = 0)
  {
    const int x = int(but->x1 + but->x2) / 2, y = int(but->y1 + but->y2) / 2;
    // The right-click goes to the hovered button, so the pointer has to be on it first.
    send(MOUSEMOVE, 0, x, y);
    // The animation bits are replaced between hover and click. Clearing the mask first keeps the
    // state of an earlier row from mixing with the new one; the other bits, including those set by
    // hovering, stay.
    but->flag = (but->flag & ~BUT_ANIM_MASK) | flags;
    send(RIGHTMOUSE, WM_EVENT_PRESS, x, y);
    // Set again after the events, so the code that follows does not depend on what event handling
    // left in the context.
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    std::vector<std::string> labels;
    // The screen's region list is empty while no menu is open, so a null last entry means that the
    // click opened nothing.
    auto *popup = static_cast<ARegion *>(screen.regionbase.last);
    if (!popup) {
      return labels;
    }
    auto *block = static_cast<uiBlock *>(popup->uiblocks.first);
    for (auto *item = static_cast<uiBut *>(block->buttons.first); item; item = item->next) {
      if (item->label && item->label[0]) {
        labels.push_back(item->label);
      }
    }
    return labels;
  }
  // Compares whole labels, which the tables need: "Add Driver" must not be found in "Add Drivers".
  static bool has(const std::vector<std::string> &labels, const char *label)
  {
    for (const std::string &item : labels) {
      if (item == label) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(ContextMenuTest, PlainPushButtonOpensNothingAndPassesTheEvent)
{
  int passed = 0;
  // Counts the right-button events that the button handling lets through to the window. One press
  // is sent and no release, so an event that passes gives exactly 1.
  WM_ui_handler_add(
      C, &win.handlers,
      [](bContext *, const wmEvent *event, void *arg) {
        if (event->kind == RIGHTMOUSE) {
          (*static_cast<int *>(arg))++;
        }
        return 0;
      },
      nullptr, &passed);
  EXPECT_TRUE(right_click(push).empty());
  EXPECT_EQ(screen.regionbase.first, nullptr);
  EXPECT_EQ(passed, 1);
  // The handler holds the address of the local counter, so it has to go before the test returns.
  WM_handlers_release(C, &win.handlers);
}

TEST_F(ContextMenuTest, EntriesFollowTheAnimationStateAndTheArray)
{
  struct Case {
    const char *name;
    uiBut *ContextMenuTest::*but;
    unsigned int flags;
    std::vector<const char *> present, absent;
  };
  // An array gets plural entries plus "Single" ones, a scalar the singular form. With a key on the
  // frame "Insert" turns into "Replace" and the delete entries appear. Animated properties are not
  // offered a new driver, and driven ones are not offered a keyframe.
  const Case cases[] = {
      {"array, key on frame", &ContextMenuTest::location, BUT_ANIMATED | BUT_KEY_ON_FRAME,
       {"Replace Keyframes", "Replace Single Keyframe", "Delete Keyframes",
        "Delete Single Keyframe", "Add All to Keying Set", "Reset All to Default Values",
        "Reset Single to Default Value"},
       {"Add Drivers", "Add Single Driver", "Delete Drivers", "Insert Keyframes"}},
      {"scalar, key on frame", &ContextMenuTest::factor, BUT_ANIMATED | BUT_KEY_ON_FRAME,
       {"Replace Keyframe", "Delete Keyframe", "Reset to Default Value"},
       {"Add Driver", "Replace Keyframes"}},
      {"scalar, no animation", &ContextMenuTest::factor, 0,
       {"Insert Keyframe", "Add Driver", "Add to Keying Set", "Remove from Keying Set",
        "Copy Data Path", "Copy To Selected", "View Docs", "Submit Description"},
       {"Delete Driver", "Paste Driver"}},
      {"array, driven", &ContextMenuTest::location, BUT_DRIVEN,
       {"Delete Drivers", "Delete Single Driver", "Copy Driver"},
       {"Insert Keyframes", "Add Drivers"}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> labels = right_click(this->*row.but, row.flags);
    // Without a menu the list would be empty and all the checks for absent labels would pass, so
    // the test stops here in that case.
    ASSERT_FALSE(labels.empty());
    for (const char *label : row.present) {
      EXPECT_TRUE(has(labels, label)) << label;
    }
    for (const char *label : row.absent) {
      EXPECT_FALSE(has(labels, label)) << label;
    }
    // The menu has to be gone before the next row, since right_click reads the last region of the
    // screen.
    send(ESC, WM_EVENT_PRESS, state.win_x, state.win_y);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    EXPECT_EQ(screen.regionbase.first, nullptr) << "escape closes the menu";
  }
}

TEST_F(ContextMenuTest, UnregisteredOperatorsGiveDisabledEntries)
{
  right_click(factor);
  auto *popup = static_cast<ARegion *>(screen.regionbase.last);
  ASSERT_NE(popup, nullptr);
  auto *block = static_cast<uiBlock *>(popup->uiblocks.first);
  int entries = 0;
  for (auto *item = static_cast<uiBut *>(block->buttons.first); item; item = item->next) {
    if (item->label && std::strcmp(item->label, "Insert Keyframe") == 0) {
      entries++;
      EXPECT_TRUE(item->flag & BUT_DISABLED);
      EXPECT_EQ(item->op_type, nullptr);
    }
  }
  // The loop checks nothing if the label never turns up, so the count makes sure the entry was
  // there, and just once.
  EXPECT_EQ(entries, 1);
}

}  // namespace

namespace {

wmOperatorType *g_shortcut_ot = nullptr;

/* An operator button whose operator may be bound in the "Window" key map of the default key
 * configuration, and the shortcut popups it opens. */
class ShortcutTest : public ContextMenuTest {
 protected:
  wmKeyMap *keymap = nullptr;
  uiBut *action = nullptr;

  void SetUp() override
  {
    ContextMenuTest::SetUp();
    // Registered before the button is defined, because a button for an unknown operator comes out
    // disabled.
    WM_operatortype_register([](wmOperatorType *ot) {
      ot->ui_name = "Test Action";
      ot->idname = "WM_OT_test_action";
      ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
      g_shortcut_ot = ot;
    });
    wm.defaultconf = WM_keyconfig_create(&wm, "Quorvix");
    // The tests add and clear items in this map, and the menu and the popups look for the
    // operator's shortcut there.
    keymap = WM_keymap_ensure(wm.defaultconf, "Window", 0, 0);
    WM_event_add_keymap_handler(&win.handlers, keymap);
    uiBlock *block = redraw_begin();
    action = uiButDefineOperator(block, BTYPE_PUSH, "WM_OT_test_action", WM_OP_INVOKE_DEFAULT,
                                 "Act", 100, 190, 100, 20, "");
    ASSERT_NE(action, nullptr);
    redraw_end(block);
  }
  void TearDown() override
  {
    // Popups are closed while the handlers and key maps they may use still exist. The handlers go
    // next, since one of them was given keymap, then the key configurations that own the map, and
    // the operator type last.
    close_popups();
    WM_handlers_release(C, &win.handlers);
    // Takes the first configuration until none is left, which relies on the delete call unlinking
    // it from the list.
    while (auto *kc = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
      WM_keyconfig_delete(&wm, kc);
    }
    wm.defaultconf = nullptr;
    WM_operatortype_unregister("WM_OT_test_action");
    ContextMenuTest::TearDown();
  }

  void close_popups()
  {
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    // Popups may be stacked, so escape is sent up to four times. The limit keeps one that ignores
    // escape from hanging the test; the check in TearDown then reports it.
    for (int i = 0; i < 4 && screen.regionbase.first; i++) {
      send(ESC, WM_EVENT_PRESS, state.win_x, state.win_y);
      CTX_set_window(C, &win);
      CTX_set_screen(C, &screen);
    }
  }

  /* The key-capture field of the open shortcut popup. */
  uiBut *key_field(ARegion **r_popup)
  {
    *r_popup = static_cast<ARegion *>(screen.regionbase.last);
    // r_popup is written in either case, so a caller sees null in both the region and the result
    // when nothing is open.
    if (!*r_popup) {
      return nullptr;
    }
    auto *block = static_cast<uiBlock *>((*r_popup)->uiblocks.first);
    EXPECT_STREQ(block->name, "_popup");
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->type == BTYPE_KEYEVENT) {
        return but;
      }
    }
    return nullptr;
  }

  /* Clicks the field, then presses key: the field captures it. */
  void capture(ARegion *popup, uiBut *field, int key)
  {
    // Button positions are relative to the popup's region, while events use window positions. A
    // field from 10 to 110 in a region starting at 300 is clicked at 360.
    const int x = popup->winrct.xmin + int((field->x1 + field->x2) / 2);
    const int y = popup->winrct.ymin + int((field->y1 + field->y2) / 2);
    send(MOUSEMOVE, 0, x, y);
    send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
    send(LEFTMOUSE, WM_EVENT_RELEASE, x, y);
    send(key, WM_EVENT_PRESS, x, y);
    send(key, WM_EVENT_RELEASE, x, y);
  }
};

TEST_F(ShortcutTest, MenuOffersChangeAndRemoveForAKeyAndAddWithout)
{
  struct Case {
    int type; /* 0: no item */
    std::vector<const char *> present, absent;
  };
  // A mouse button does not count as a shortcut key: an item on LEFTMOUSE still gets "Add
  // Shortcut", just like no item at all.
  const Case cases[] = {
      {0, {"Add Shortcut"}, {"Change Shortcut", "Remove Shortcut"}},
      {K, {"Change Shortcut", "Remove Shortcut"}, {"Add Shortcut"}},
      {LEFTMOUSE, {"Add Shortcut"}, {"Change Shortcut"}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.type);
    // Each row starts from an empty map, so the item of the row before cannot decide the menu.
    WM_keymap_items_clear(keymap);
    if (row.type) {
      WM_keymap_item_add(keymap, "WM_OT_test_action", row.type, WM_EVENT_PRESS, 0, 0);
    }
    const std::vector<std::string> labels = right_click(action);
    for (const char *label : row.present) {
      EXPECT_TRUE(has(labels, label)) << label;
    }
    for (const char *label : row.absent) {
      EXPECT_FALSE(has(labels, label)) << label;
    }
    close_popups();
  }
}

TEST_F(ShortcutTest, ChangePopupCapturesTheNewKey)
{
  wmKeyMapItem *kmi = WM_keymap_item_add(keymap, "WM_OT_test_action", K, WM_EVENT_PRESS, 0, 0);
  // The point (150, 200) is the centre of the action button.
  send(MOUSEMOVE, 0, 150, 200);
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  CTX_set_region(C, &region);
  // Opened directly instead of through the menu, so window, screen and region have to be put in
  // the context by hand first.
  uiShortcutChangeOpen(C, action, nullptr);
  ARegion *popup = nullptr;
  uiBut *field = key_field(&popup);
  ASSERT_NE(field, nullptr) << "the popup shows the item's key";
  // The field edits the key map item itself, so a captured key lands in kmi->type without a
  // separate confirming step.
  EXPECT_EQ(field->prop_owner.data, kmi);
  EXPECT_TRUE(static_cast<uiBlock *>(popup->uiblocks.first)->flag & BLOCK_CLOSE_ON_LEAVE);
  EXPECT_EQ(int(ui_but_get_value(field)), K);
  capture(popup, field, J);
  EXPECT_EQ(kmi->type, J);
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  char text[64];
  // Looks the shortcut up again by operator, which shows that the new key is found there and not
  // just stored in the item.
  EXPECT_STREQ(WM_operator_shortcut_text(C, "WM_OT_test_action", WM_OP_INVOKE_DEFAULT, nullptr,
                                         text, sizeof(text)),
               "J");
}

TEST_F(ShortcutTest, AddPopupMakesAnItemOnAAndRemoveTakesItAway)
{
  send(MOUSEMOVE, 0, 150, 200);
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  CTX_set_region(C, &region);
  uiShortcutAddOpen(C, action, nullptr);
  // The item exists as soon as the popup opens, before a key is pressed, and starts on A without
  // modifiers. Capturing G then changes this same item.
  auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first);
  ASSERT_NE(kmi, nullptr) << "a new item in the guessed key map";
  EXPECT_STREQ(kmi->idname, "WM_OT_test_action");
  EXPECT_EQ(kmi->type, A);
  EXPECT_EQ(kmi->val, WM_EVENT_PRESS);
  // The combined bits are zero just when all four modifiers are.
  EXPECT_EQ(kmi->shift | kmi->ctrl | kmi->alt | kmi->oskey, 0);
  ARegion *popup = nullptr;
  uiBut *field = key_field(&popup);
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(static_cast<uiBlock *>(popup->uiblocks.first)->flag & BLOCK_CLOSE_ON_LEAVE);
  capture(popup, field, G);
  EXPECT_EQ(kmi->type, G);
  // The popup's field refers to the item, so it is closed before the item is removed.
  close_popups();

  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  // The label is given its shortcut part after the bar by hand, so the last check can see that
  // removing the item cuts it back to "Act".
  ui_but_label_set_bounded(action, "Act|G");
  uiShortcutRemove(C, action, nullptr);
  EXPECT_EQ(keymap->items.first, nullptr);
  EXPECT_STREQ(action->label, "Act") << "the shortcut text goes with the item";
}

}  // namespace
