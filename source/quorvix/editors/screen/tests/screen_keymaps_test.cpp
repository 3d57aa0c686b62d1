/* The screen's keymaps: which operator each key reaches (with the item's settings), the items
 * added only once, and the modal values of the edge drag's modal keymap. */

#include "ED_screen.h"
#include "ED_screen_area_ops.h"

#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "ED_space_api.h"
#include "ED_screen_hooks.h"
#include "WM_draw_api.h"
#include "WM_hooks.h"
#include "WM_notifier_api.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_types.h"

#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Short names keep each row of the tables below on one line.
constexpr int PRESS = WM_EVENT_PRESS, RELEASE = WM_EVENT_RELEASE, NOTHING = WM_EVENT_NOTHING;
// Separate bits, so a row can ask for several modifiers with |; event_of() takes them apart again.
constexpr int SHIFT = 1, CTRL = 2, ALT = 4;

// One row stands for an event and what it should reach. The same record serves the bound keys, the
// unbound ones, where the operator name is null, and the modal map's events.
struct KeyCase {
  const char *keymap;
  // The fields are the event's kind, its state, the modifier bits and a second key that is down at
  // the same time, as L is for K in "Frames"; 0 means no second key.
  int type, value, modifiers, held;
  const char *idname;
  const char *property; /* null: the item sets none */
  // Read only when property is set, so the 0 in rows without a property is not an expectation.
  int property_value;
};

/* Every listed item of the four keymaps, keyed by the event that reaches it first. */
const KeyCase key_cases[] = {
    {"Screen Editing", LEFTMOUSE, PRESS, 0, 0, "SCREEN_OT_actionzone", "modifier", 0},
    {"Screen Editing", LEFTMOUSE, PRESS, SHIFT, 0, "SCREEN_OT_actionzone", "modifier", 1},
    {"Screen Editing", LEFTMOUSE, PRESS, CTRL, 0, "SCREEN_OT_actionzone", "modifier", 2},
    {"Screen Editing", 20480, NOTHING, 0, 0, "SCREEN_OT_area_split", nullptr, 0},
    {"Screen Editing", 20480, NOTHING, SHIFT, 0, "SCREEN_OT_area_dupli", nullptr, 0},
    {"Screen Editing", 20480, NOTHING, CTRL, 0, "SCREEN_OT_area_swap", nullptr, 0},
    {"Screen Editing", 20481, NOTHING, 0, 0, "SCREEN_OT_region_scale", nullptr, 0},
    {"Header", RIGHTMOUSE, PRESS, 0, 0, "SCREEN_OT_header_toolbox", nullptr, 0},
    {"Screen", TIMER0, PRESS, SHIFT | CTRL, 0, "SCREEN_OT_animation_step", nullptr, 0},
    {"Screen", TIMER0, RELEASE, 0, 0, "SCREEN_OT_animation_step", nullptr, 0},
    {"Screen", RIGHT_ARROW, PRESS, CTRL, 0, "SCREEN_OT_screen_set", "delta", 1},
    {"Screen", LEFT_ARROW, PRESS, CTRL, 0, "SCREEN_OT_screen_set", "delta", -1},
    {"Screen", UP_ARROW, PRESS, CTRL, 0, "SCREEN_OT_screen_full_area", nullptr, 0},
    {"Screen", DOWN_ARROW, PRESS, CTRL, 0, "SCREEN_OT_screen_full_area", nullptr, 0},
    {"Screen", SPACE, PRESS, SHIFT, 0, "SCREEN_OT_screen_full_area", nullptr, 0},
    {"Screen", F1 + 2, PRESS, CTRL, 0, "SCREEN_OT_screenshot", nullptr, 0},
    {"Screen", F1 + 2, PRESS, ALT, 0, "SCREEN_OT_screencast", nullptr, 0},
    {"Screen", Q, PRESS, CTRL | ALT, 0, "SCREEN_OT_region_quadview", nullptr, 0},
    {"Screen", F1 + 2, PRESS, 0, 0, "SCREEN_OT_repeat_history", nullptr, 0},
    {"Screen", R, PRESS, SHIFT, 0, "SCREEN_OT_repeat_last", nullptr, 0},
    {"Screen", F1 + 4, PRESS, 0, 0, "SCREEN_OT_region_flip", nullptr, 0},
    {"Screen", F1 + 5, PRESS, 0, 0, "SCREEN_OT_redo_last", nullptr, 0},
    {"Screen", F1 + 7, PRESS, 0, 0, "WM_OT_reload_scripts", nullptr, 0},
    {"Screen", RET, PRESS, 0, 0, "FILE_OT_execute", nullptr, 0},
    {"Screen", NUMPAD_ENTER, PRESS, 0, 0, "FILE_OT_execute", nullptr, 0},
    {"Screen", ESC, PRESS, 0, 0, "FILE_OT_cancel", nullptr, 0},
    {"Screen", Z, PRESS, CTRL, 0, "ED_OT_undo", nullptr, 0},
    {"Screen", Z, PRESS, SHIFT | CTRL, 0, "ED_OT_redo", nullptr, 0},
    {"Screen", F1 + 11, PRESS, 0, 0, "RENDER_OT_render", nullptr, 0},
    {"Screen", F1 + 11, PRESS, CTRL, 0, "RENDER_OT_render", "animation", 1},
    {"Screen", F1 + 10, PRESS, 0, 0, "RENDER_OT_view_show", nullptr, 0},
    {"Screen", F1 + 10, PRESS, CTRL, 0, "RENDER_OT_play_rendered_anim", nullptr, 0},
    {"Screen", U, PRESS, CTRL | ALT, 0, "SCREEN_OT_userpref_show", nullptr, 0},
    {"Frames", UP_ARROW, PRESS, 0, 0, "SCREEN_OT_frame_offset", "delta", 10},
    {"Frames", DOWN_ARROW, PRESS, 0, 0, "SCREEN_OT_frame_offset", "delta", -10},
    {"Frames", LEFT_ARROW, PRESS, 0, 0, "SCREEN_OT_frame_offset", "delta", -1},
    {"Frames", RIGHT_ARROW, PRESS, 0, 0, "SCREEN_OT_frame_offset", "delta", 1},
    {"Frames", WHEELDOWNMOUSE, PRESS, ALT, 0, "SCREEN_OT_frame_offset", "delta", 1},
    {"Frames", WHEELUPMOUSE, PRESS, ALT, 0, "SCREEN_OT_frame_offset", "delta", -1},
    {"Frames", UP_ARROW, PRESS, SHIFT, 0, "SCREEN_OT_frame_jump", "end", 1},
    {"Frames", DOWN_ARROW, PRESS, SHIFT, 0, "SCREEN_OT_frame_jump", "end", 0},
    {"Frames", RIGHT_ARROW, PRESS, SHIFT, 0, "SCREEN_OT_frame_jump", "end", 1},
    {"Frames", LEFT_ARROW, PRESS, SHIFT, 0, "SCREEN_OT_frame_jump", "end", 0},
    {"Frames", PAGE_UP, PRESS, CTRL, 0, "SCREEN_OT_keyframe_jump", nullptr, 0},
    {"Frames", PAGE_DOWN, PRESS, CTRL, 0, "SCREEN_OT_keyframe_jump", "next", 0},
    {"Frames", A, PRESS, ALT, 0, "SCREEN_OT_animation_play", nullptr, 0},
    {"Frames", K, PRESS, 0, L, "SCREEN_OT_animation_play", nullptr, 0},
    {"Frames", A, PRESS, SHIFT | ALT, 0, "SCREEN_OT_animation_play", "reverse", 1},
    {"Frames", ESC, PRESS, 0, 0, "SCREEN_OT_animation_cancel", nullptr, 0},
};

/* Events that no item of the keymap may take. */
const KeyCase unbound_cases[] = {
    {"Screen Editing", LEFTMOUSE, RELEASE, 0, 0, nullptr, nullptr, 0},
    {"Screen Editing", LEFTMOUSE, PRESS, ALT, 0, nullptr, nullptr, 0},
    {"Header", RIGHTMOUSE, PRESS, CTRL, 0, nullptr, nullptr, 0},
    {"Screen", RIGHT_ARROW, PRESS, 0, 0, nullptr, nullptr, 0},
    {"Screen", Z, PRESS, 0, 0, nullptr, nullptr, 0},
    {"Frames", K, PRESS, 0, 0, nullptr, nullptr, 0},
    {"Frames", A, PRESS, 0, 0, nullptr, nullptr, 0},
    {"Frames", UP_ARROW, PRESS, CTRL, 0, nullptr, nullptr, 0},
};

// Turns a row into the event the window would deliver. Fields that a row does not name stay zero,
// so no further modifier is down and no data is attached.
wmEvent event_of(const KeyCase &c)
{
  wmEvent e = {};
  e.kind = short(c.type);
  e.state = short(c.value);
  e.shift_key = (c.modifiers & SHIFT) ? 1 : 0;
  e.ctrl_key = (c.modifiers & CTRL) ? 1 : 0;
  e.alt_key = (c.modifiers & ALT) ? 1 : 0;
  e.held_key = short(c.held);
  return e;
}

// Labels a failure with its row; without it a failed check inside the table loops would not tell
// which key was tried.
std::string describe(const KeyCase &c)
{
  return std::string(c.keymap) + " event " + std::to_string(c.type) + " value " +
         std::to_string(c.value) + " modifiers " + std::to_string(c.modifiers);
}

// Registers the screen's operators and fills one key configuration, which the tests then search
// the way the event code does. No window or screen is needed: matching an item takes only the item
// and an event. The window manager is a plain member, and the configurations hang on its list
// until TearDown destroys them.
struct ScreenKeymaps : testing::Test {
  wmWindowManager wm = {};
  wmKeyConfig *keyconf = nullptr;

  void SetUp() override
  {
    // The order counts: RNA first, then the operator types, then the keymaps, whose items name
    // those operators and set their properties.
    RNA_init();
    ED_operatortypes_screen();
    keyconf = WM_keyconfig_create(&wm, "Quorvix");
    ED_keymap_screen(keyconf);
  }
  void TearDown() override
  {
    // Each configuration is unlinked before it is destroyed, and the loop restarts from the head
    // until the list is empty. This also covers a second configuration that a test has created. It
    // happens while the operator types and RNA still exist.
    while (auto *kc = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
      QVI_list_unlink(&wm.keyconfigs, kc);
      WM_keyconfig_destroy(kc);
    }
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  // Searches by name in list order and gives null for an unknown name. Both helpers below accept
  // that: first_match() returns null and count_items() returns 0.
  wmKeyMap *keymap(const char *name)
  {
    for (auto *km = static_cast<wmKeyMap *>(keyconf->keymaps.first); km; km = km->next) {
      if (std::strcmp(km->idname, name) == 0) {
        return km;
      }
    }
    return nullptr;
  }
  /* The first item the event pass would match, as it walks a keymap in order. */
  wmKeyMapItem *first_match(const KeyCase &c)
  {
    wmKeyMap *km = keymap(c.keymap);
    if (!km) {
      return nullptr;
    }
    const wmEvent e = event_of(c);
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      if (wm_keymap_item_matches(kmi, &e)) {
        return kmi;
      }
    }
    return nullptr;
  }
  // Counts the items of one operator whatever keys they have, which shows whether defining the
  // keymaps again has added copies.
  int count_items(const char *name, const char *idname)
  {
    int n = 0;
    wmKeyMap *km = keymap(name);
    for (auto *kmi = km ? static_cast<wmKeyMapItem *>(km->items.first) : nullptr; kmi;
         kmi = kmi->next) {
      // The comparison counts as 0 or 1.
      n += std::strcmp(kmi->idname, idname) == 0;
    }
    return n;
  }
};

TEST_F(ScreenKeymaps, EachListedKeyReachesItsOperator)
{
  for (const KeyCase &c : key_cases) {
    SCOPED_TRACE(describe(c));
    // Since the search stops at the first match, an item hidden behind an earlier one with the
    // same event shows up here as the wrong operator.
    wmKeyMapItem *kmi = first_match(c);
    ASSERT_NE(kmi, nullptr);
    EXPECT_STREQ(kmi->idname, c.idname);
    if (c.property) {
      // An item without settings has no property group; the null then fails the assertion below
      // and is not dereferenced.
      IDProperty *prop =
          kmi->properties ? IDP_group_find_by_name(kmi->properties, c.property) : nullptr;
      ASSERT_NE(prop, nullptr) << c.property;
      // Flags and numbers are compared alike as integers, so 1 stands for true in rows such as
      // "animation" or "reverse".
      EXPECT_EQ(prop->data.val, c.property_value);
    }
  }
}

TEST_F(ScreenKeymaps, KeysNotListedReachNothing)
{
  for (const KeyCase &c : unbound_cases) {
    SCOPED_TRACE(describe(c));
    wmKeyMapItem *kmi = first_match(c);
    // The operator's name is printed only if there is an unexpected match; the check for null
    // keeps the message valid when there is none.
    EXPECT_EQ(kmi, nullptr) << (kmi ? kmi->idname : "");
  }
}

TEST_F(ScreenKeymaps, KeymapsApplyEverywhereInTheirOrder)
{
  const char *const names[] = {"Screen Editing", "Header", "Screen", "Frames",
                               "Standard Modal Map"};
  // Walks the whole list beside the names, so a missing, extra or moved keymap fails, the last
  // through the null check after the loop.
  auto *km = static_cast<wmKeyMap *>(keyconf->keymaps.first);
  for (const char *name : names) {
    ASSERT_NE(km, nullptr) << name;
    EXPECT_STREQ(km->idname, name);
    // Zero for both space and region ties the keymap to no particular editor.
    EXPECT_EQ(km->spaceid, 0);
    EXPECT_EQ(km->regionid, 0);
    km = km->next;
  }
  EXPECT_EQ(km, nullptr);
}

/* The join and the move are reached only after the split or the zone operator passes. */
TEST_F(ScreenKeymaps, LaterItemsOfTheScreenEditingMapFollowTheFirst)
{
  wmKeyMap *km = keymap("Screen Editing");
  ASSERT_NE(km, nullptr);
  // The complete list, three zone items included; the walk below must end exactly where it ends.
  // The order is behaviour, because several items answer the same event and an earlier one is
  // asked first.
  const char *const order[] = {
      "SCREEN_OT_actionzone", "SCREEN_OT_actionzone",   "SCREEN_OT_actionzone",
      "SCREEN_OT_area_split", "SCREEN_OT_area_join",    "SCREEN_OT_area_dupli",
      "SCREEN_OT_area_swap",  "SCREEN_OT_region_scale", "SCREEN_OT_area_move"};
  auto *kmi = static_cast<wmKeyMapItem *>(km->items.first);
  for (const char *idname : order) {
    ASSERT_NE(kmi, nullptr) << idname;
    EXPECT_STREQ(kmi->idname, idname);
    kmi = kmi->next;
  }
  EXPECT_EQ(kmi, nullptr);
}

TEST_F(ScreenKeymaps, EnsuredItemsAreNotAddedTwiceButOthersAre)
{
  // SetUp has already defined the keymaps once, so this is the second time on the same
  // configuration. Ensured items stay at one, while plainly added ones double: the zone operator
  // goes from three items to six and screen_set from two to four.
  ED_keymap_screen(keyconf);
  EXPECT_EQ(count_items("Screen Editing", "SCREEN_OT_area_split"), 1);
  EXPECT_EQ(count_items("Screen Editing", "SCREEN_OT_area_move"), 1);
  EXPECT_EQ(count_items("Screen", "SCREEN_OT_repeat_history"), 1);
  EXPECT_EQ(count_items("Screen", "WM_OT_reload_scripts"), 1);
  EXPECT_EQ(count_items("Screen Editing", "SCREEN_OT_actionzone"), 6);
  EXPECT_EQ(count_items("Screen", "SCREEN_OT_screen_set"), 4);
  wmKeyMap *modal = WM_modal_keymap_find_by_name(keyconf, "Standard Modal Map");
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(QVI_list_count(&modal->items), 12);
}

// A row for the modal map: the event and the value that it must be turned into for the running
// operator.
struct ModalCase {
  int type, value, modifiers;
  int modal_value;
};

TEST_F(ScreenKeymaps, StandardModalMapValues)
{
  wmKeyMap *modal = WM_modal_keymap_find_by_name(keyconf, "Standard Modal Map");
  ASSERT_NE(modal, nullptr);
  EXPECT_TRUE(modal->flag & KEYMAP_MODAL);
  wmOperatorType *move = WM_operatortype_lookup_silent("SCREEN_OT_area_move");
  ASSERT_NE(move, nullptr);
  // The map works for the edge drag only through this pointer in the operator type, so defining
  // the map must also assign it.
  EXPECT_EQ(move->modal_keymap, modal);

  // The modal values with their names, in the order in which the map must list them.
  const struct {
    int value;
    const char *identifier, *name;
  } values[] = {{1, "CANCEL", "Cancel"},
                {2, "APPLY", "Apply"},
                {3, "STEP10", "Steps on"},
                {4, "STEP10_OFF", "Steps off"}};
  // The map keeps its value list as an untyped pointer, hence the cast.
  const auto *item = static_cast<const EnumPropertyItem *>(modal->modal_items);
  ASSERT_NE(item, nullptr);
  for (const auto &v : values) {
    ASSERT_NE(item->identifier, nullptr);
    EXPECT_EQ(item->value, v.value);
    EXPECT_STREQ(item->identifier, v.identifier);
    EXPECT_STREQ(item->name, v.name);
    item++;
  }
  // The list ends with an entry whose identifier is null; meeting it here proves that there is no
  // fifth value.
  EXPECT_EQ(item->identifier, nullptr);

  // Cancelling and applying must work with modifiers down: Esc with Shift and Ctrl still gives 1,
  // and Return with Ctrl gives 2, since Ctrl may be held for stepping when the drag ends. Pressing
  // Ctrl gives 3 and letting it go gives 4, even if the event still reports Ctrl as down.
  const ModalCase cases[] = {
      {ESC, PRESS, 0, 1},           {ESC, PRESS, SHIFT | CTRL, 1}, {LEFTMOUSE, PRESS, 0, 2},
      {LEFTMOUSE, RELEASE, ALT, 2}, {RET, PRESS, CTRL, 2},         {NUMPAD_ENTER, PRESS, 0, 2},
      {LEFT_CTRL, PRESS, 0, 3},     {LEFT_CTRL, RELEASE, CTRL, 4},
  };
  for (const ModalCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.value));
    // event_of() does not read the keymap name, so it is left empty; the loop below searches the
    // modal map directly.
    const wmEvent e = event_of({"", c.type, c.value, c.modifiers, 0, nullptr, nullptr, 0});
    const wmKeyMapItem *found = nullptr;
    for (auto *kmi = static_cast<wmKeyMapItem *>(modal->items.first); kmi; kmi = kmi->next) {
      if (wm_keymap_item_matches(kmi, &e)) {
        found = kmi;
        break;
      }
    }
    ASSERT_NE(found, nullptr);
    // Modal items carry a value where ordinary items are checked by their operator name.
    EXPECT_EQ(found->propvalue, c.modal_value);
  }
}

/* The start-up's keymap step reaches the screen's keymaps once the screen's slots are filled. */
TEST_F(ScreenKeymaps, DefinedFromTheEditorsKeymapStep)
{
  // The hook tables are global, so copies are kept and put back; otherwise the installed functions
  // would stay in place for the tests that run after this one.
  const ED_EditorHooks editors = ED_editor_hooks;
  const ED_ScreenHooks screen = ED_screen_hooks;
  const WM_DrawHooks draw = WM_draw_hooks;
  const WM_NotifierHooks notifier = WM_notifier_hooks;
  const WM_WindowHooks window = WM_window_hooks;
  const WM_HandlerHooks handler = WM_handler_hooks;
  const WM_ModuleHooks module = WM_module_hooks;
  // Emptied so that the keymap step can reach the screen's keymaps only through what the next line
  // installs.
  ED_editor_hooks = {};
  ED_screen_hooks_install();
  // A fresh configuration is needed because SetUp has already put "Frames" into the first one.
  wmKeyConfig *other = WM_keyconfig_create(&wm, "Other");
  ED_spacetypes_keymaps_define(other);
  // The tables are restored before the result is checked, so they are back in place whether or not
  // the keymap is found.
  ED_editor_hooks = editors;
  ED_screen_hooks = screen;
  WM_draw_hooks = draw;
  WM_notifier_hooks = notifier;
  WM_window_hooks = window;
  WM_handler_hooks = handler;
  WM_module_hooks = module;
  bool found = false;
  for (auto *km = static_cast<wmKeyMap *>(other->keymaps.first); km; km = km->next) {
    found |= std::strcmp(km->idname, "Frames") == 0;
  }
  EXPECT_TRUE(found);
}

} // namespace
