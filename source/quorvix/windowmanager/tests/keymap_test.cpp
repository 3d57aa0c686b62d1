/* Key configurations and keymaps: item ids, modifiers, bindings, item text, the user list, the
 * keymap in force and which key runs an operator. */

#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// The entry with null names ends the list.
const EnumPropertyItem side_items[] = {
    {0, "LEFT", 0, "Left", ""},
    {1, "RIGHT", 0, "Right", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// Filled by define_side, which runs anew in each SetUp, so a pointer kept from an earlier test
// must not be used.
PropertyRNA *g_side = nullptr;

int exec_finish(bContext *, wmOperator *)
{
  return OPERATOR_FINISHED;
}
void define_side(wmOperatorType *ot)
{
  ot->ui_name = "Side";
  ot->idname = "VIEW3D_OT_side";
  ot->on_exec = exec_finish;
  // The default is 0 (LEFT). Tests therefore write 1, which cannot be mistaken for an untouched
  // property.
  g_side = RNA_def_enum(ot->props_struct, "side", side_items, 0, "Side", "");
}

struct Keymaps : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};

  void SetUp() override
  {
    // RNA comes first because registering the operator defines a property in it. TearDown takes
    // the two down in the opposite order.
    RNA_init();
    WM_operatortype_register(define_side);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    wm.defaultconf = WM_keyconfig_create(&wm, "Quorvix");
    // The active configuration is chosen by this name. At the start it names the default one, so
    // both are the same until a test changes it.
    std::strcpy(QKE_userdef.keyconfigstr, "Quorvix");
  }
  void TearDown() override
  {
    while (auto *keyconf = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
      QVI_list_unlink(&wm.keyconfigs, keyconf);
      WM_keyconfig_destroy(keyconf);
    }
    // User keymaps live in the global preferences and not in the manager, so they would leak into
    // the next test. Items are cleared before the keymap block that holds their list is freed.
    while (auto *keymap = static_cast<wmKeyMap *>(QKE_userdef.keymaps.first)) {
      QVI_list_unlink(&QKE_userdef.keymaps, keymap);
      WM_keymap_items_clear(keymap);
      MEM_free_block(keymap);
    }
    // Global as well, and set by SetUp or changed by a test.
    QKE_userdef.keyconfigstr[0] = '\0';
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
};

TEST_F(Keymaps, ItemIdsCountUpExceptInUserKeymaps)
{
  wmKeyMap *km = WM_keymap_ensure(wm.defaultconf, "3D View", SPACE_VIEW3D, 0);
  // Name, space and region together form the key: asking again gives the same keymap, while region
  // 1 instead of 0 gives another.
  EXPECT_EQ(WM_keymap_ensure(wm.defaultconf, "3D View", SPACE_VIEW3D, 0), km);
  EXPECT_NE(WM_keymap_ensure(wm.defaultconf, "3D View", SPACE_VIEW3D, 1), km);
  EXPECT_EQ(WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, 0, 0)->id, 1);
  wmKeyMapItem *second = WM_keymap_item_add(km, "VIEW3D_OT_side", B, WM_EVENT_PRESS, 0, 0);
  EXPECT_EQ(second->id, 2);
  EXPECT_EQ(WM_keymap_item_find_by_id(km, 2), second);
  // The operator already has an item here, so nothing is added: the result is the first item with
  // key A, and the D asked for is ignored.
  EXPECT_EQ(WM_keymap_item_ensure(km, "VIEW3D_OT_side", D, WM_EVENT_PRESS, 0, 0)->type, A);

  wmKeyMap *user = WM_keymap_ensure(wm.defaultconf, "User", 0, 0);
  user->flag |= KEYMAP_USER;
  // Items added to a keymap with the user flag get id 0 instead of the next number.
  EXPECT_EQ(WM_keymap_item_add(user, "VIEW3D_OT_side", A, WM_EVENT_PRESS, 0, 0)->id, 0);
  EXPECT_EQ(WM_modal_keymap_item_add(user, ESC, WM_EVENT_PRESS, 0, 0, 3)->propvalue, 3);

  WM_keymap_item_delete(km, second);
  EXPECT_EQ(WM_keymap_item_find_by_id(km, 2), nullptr);
  // This item lives on the stack, so the deletion must check that it belongs to the list before
  // unlinking or freeing anything. The one item left is the first, with id 1.
  wmKeyMapItem stranger = {};
  WM_keymap_item_delete(km, &stranger); /* not in the keymap: untouched */
  EXPECT_EQ(QVI_list_count(&km->items), 1);
}

TEST_F(Keymaps, ModifierArgument)
{
  wmKeyMap *km = WM_keymap_ensure(wm.defaultconf, "Modifiers", 0, 0);
  struct Case {
    int modifier;
    // Expected item fields: 0 is not held, 1 is held, 2 comes from the bits ending in 2, and -1
    // accepts either state. So KM_ALT2 gives alt 2, and KM_ANY sets all four to -1.
    short shift, ctrl, alt, oskey;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {KM_ANY, -1, -1, -1, -1},
      {KM_SHIFT | KM_CTRL, 1, 1, 0, 0},
      {KM_ALT2 | KM_OSKEY, 0, 0, 2, 1},
      {KM_SHIFT | KM_SHIFT2, 1, 0, 0, 0}, /* the first bit wins */
  };
  for (const Case &c : cases) {
    wmKeyMapItem *kmi = WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, c.modifier, 0);
    EXPECT_EQ(kmi->shift, c.shift) << c.modifier;
    EXPECT_EQ(kmi->ctrl, c.ctrl) << c.modifier;
    EXPECT_EQ(kmi->alt, c.alt) << c.modifier;
    EXPECT_EQ(kmi->oskey, c.oskey) << c.modifier;
  }
}

TEST_F(Keymaps, ItemsStoreEnumsContextFree)
{
  wmKeyMap *km = WM_keymap_ensure(wm.defaultconf, "3D View", SPACE_VIEW3D, 0);
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, 0, 0);
  ASSERT_NE(kmi->ptr, nullptr);
  // The pointer wraps the item's own property group, so a value written through it is stored in
  // the item.
  EXPECT_EQ(kmi->ptr->data, kmi->properties);
  EXPECT_TRUE(RNA_property_flags_get(g_side) & PF_NEVER_NONE);
  // 1 differs from the default 0, so reading it back proves that the value was stored.
  RNA_enum_set(kmi->ptr, "side", 1);
  EXPECT_EQ(RNA_enum_get(kmi->ptr, "side"), 1);
}

TEST_F(Keymaps, SameBinding)
{
  struct Case {
    // Item a is a press in each row; b_val varies the state of the other one. A shift of -1
    // matches 1, WM_EVENT_ANY matches a press, and an inactive item matches nothing even with
    // equal keys.
    short a_type, a_shift, a_flag, b_type, b_shift, b_val;
    bool same;
  } cases[] = {
      {A, -1, 0, A, 1, WM_EVENT_PRESS, true},
      {A, 1, 0, A, 1, WM_EVENT_PRESS, true},
      {A, 1, 0, A, 0, WM_EVENT_PRESS, false},
      {A, 0, 0, B, 0, WM_EVENT_PRESS, false},
      {A, 0, 0, A, 0, WM_EVENT_RELEASE, false},
      {A, 0, 0, A, 0, WM_EVENT_ANY, true},
      {A, 0, KMI_INACTIVE, A, 0, WM_EVENT_PRESS, false},
      {ACTIONMOUSE, 0, 0, LEFTMOUSE, 0, WM_EVENT_PRESS, true},
  };
  constexpr int left_mouse_select = 0x4000; /* user preference flag */
  // The last row depends on this preference: with the bit off, ACTIONMOUSE stands for the left
  // button. It is cleared here since the flag is global.
  QKE_userdef.flag &= ~left_mouse_select;
  for (const Case &c : cases) {
    wmKeyMapItem a = {}, b = {};
    a.type = c.a_type;
    a.val = WM_EVENT_PRESS;
    a.shift = c.a_shift;
    a.flag = c.a_flag;
    b.type = c.b_type;
    b.val = c.b_val;
    b.shift = c.b_shift;
    EXPECT_EQ(WM_keymap_item_same_binding(&a, &b), c.same) << c.a_type << " " << c.b_type;
    // Asked both ways round, because the wildcard or the inactive flag may sit on either side.
    EXPECT_EQ(WM_keymap_item_same_binding(&b, &a), c.same) << c.a_type << " " << c.b_type;
  }
}

TEST_F(Keymaps, ItemText)
{
  wmKeyMap *km = WM_keymap_ensure(wm.defaultconf, "Text", 0, 0);
  struct Case {
    // The text is built as modifiers, then the held key, then the key itself. Modifier names have
    // a fixed order, so KM_CTRL | KM_SHIFT still reads "Shift Ctrl A".
    int type, modifier, keymodifier;
    // F1 + 2 reads F3 because the function key codes are consecutive. A timer has no name and
    // gives an empty text.
    const char *text;
  } cases[] = {
      {A, KM_CTRL | KM_SHIFT, 0, "Shift Ctrl A"},
      {SPACE, KM_ANY, 0, "Any Spacebar"},
      {F1 + 2, KM_ALT | KM_OSKEY, 0, "Alt Cmd F3"},
      {LEFTMOUSE, 0, B, "B Left Mouse"},
      {WM_TIMER_JOBS, 0, 0, ""},
  };
  for (const Case &c : cases) {
    wmKeyMapItem *kmi =
        WM_keymap_item_add(km, "VIEW3D_OT_side", c.type, WM_EVENT_PRESS, c.modifier, c.keymodifier);
    char text[64];
    EXPECT_STREQ(WM_keymap_item_to_text(kmi, text, sizeof(text)), c.text);
  }
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, KM_SHIFT, 0);
  // Room for four characters and the terminator, so "Shift A" is cut to "Shif" without writing
  // past the end.
  char small[5];
  EXPECT_STREQ(WM_keymap_item_to_text(kmi, small, sizeof(small)), "Shif");
  EXPECT_STREQ(WM_event_type_name(NUMPAD_PLUS), "Numpad +");
  // An unknown code gives an empty string and not null, so callers may print the result directly.
  EXPECT_STREQ(WM_event_type_name(9999), "");
}

TEST_F(Keymaps, ActiveKeymapPrefersUserThenActiveThenDefault)
{
  wmKeyMap *in_default = WM_keymap_ensure(wm.defaultconf, "Mesh", 0, 0);
  EXPECT_EQ(WM_keymap_lookup_active(C, "Mesh", 0, 0), in_default);

  wmKeyConfig *other = WM_keyconfig_create_user(&wm, "Other");
  EXPECT_EQ(other->flag & KEYCONF_USER, KEYCONF_USER);
  // The same name may exist in both configurations; the lookup goes by configuration before it
  // gets to the keymap.
  wmKeyMap *in_other = WM_keymap_ensure(other, "Mesh", 0, 0);
  // Creating a configuration does not select it; writing its name here does.
  std::strcpy(QKE_userdef.keyconfigstr, "Other");
  EXPECT_EQ(WM_keymap_lookup_active(C, "Mesh", 0, 0), in_other);
  // The poll is set on the default keymap alone. Resolving to the other configuration's keymap
  // carries the poll over to it, which the next two checks show.
  in_default->poll = [](bContext *) { return 0; };
  EXPECT_EQ(WM_keymap_resolve_active(&wm, in_default), in_other);
  EXPECT_EQ(in_other->poll, in_default->poll);

  // "Other" is still the active configuration here, yet the user's copy wins over its keymap.
  wmKeyMap *user = WM_keymap_copy_to_user_list(in_default);
  EXPECT_EQ(WM_keymap_lookup_active(C, "Mesh", 0, 0), user);
  EXPECT_EQ(WM_keymap_resolve_active(&wm, in_default), user);
  // The copy is made without a poll; resolving the keymap above filled it in.
  EXPECT_EQ(user->poll, in_default->poll);

  /* Deleting the active configuration falls back to the default's name. */
  WM_keyconfig_delete(&wm, other);
  EXPECT_STREQ(QKE_userdef.keyconfigstr, "Quorvix");
  EXPECT_EQ(WM_keyconfig_find(&wm.keyconfigs, "Other"), nullptr);
}

TEST_F(Keymaps, SendingToTheUserListTwiceKeepsOneFreshCopy)
{
  wmKeyMap *km = WM_keymap_ensure(wm.defaultconf, "3D View", SPACE_VIEW3D, 0);
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, 0, 0);
  // A value other than the default, so that the checks on the copy can tell a copied property from
  // a fresh one.
  RNA_enum_set(kmi->ptr, "side", 1);
  kmi->flag |= KMI_EXPANDED;
  km->poll = [](bContext *) { return 1; };

  wmKeyMap *user = WM_keymap_copy_to_user_list(km);
  EXPECT_EQ(user->flag & KEYMAP_USER, KEYMAP_USER);
  EXPECT_EQ(user->poll, nullptr);
  // Copying clears the expanded flag on the source item.
  EXPECT_EQ(kmi->flag & KMI_EXPANDED, 0);
  auto *copy = static_cast<wmKeyMapItem *>(user->items.first);
  // The copy owns its properties: sharing the block would make edits show in both and free it
  // twice.
  EXPECT_NE(copy->properties, kmi->properties);
  EXPECT_EQ(RNA_enum_get(copy->ptr, "side"), 1);
  // The item's pointer is a block of its own with the exact size of PointerRNA.
  EXPECT_EQ(MEM_block_length(copy->ptr), sizeof(PointerRNA));

  // Spoils the copy on purpose, so that the next call shows whether the items are made afresh or
  // left as they were.
  RNA_enum_set(copy->ptr, "side", 0);
  // The user keymap keeps its address but its items are replaced, so the old copy pointer is dead
  // and is fetched again below.
  EXPECT_EQ(WM_keymap_copy_to_user_list(km), user);
  EXPECT_EQ(QVI_list_count(&QKE_userdef.keymaps), 1);
  ASSERT_EQ(QVI_list_count(&user->items), 1);
  copy = static_cast<wmKeyMapItem *>(user->items.first);
  EXPECT_EQ(RNA_enum_get(copy->ptr, "side"), 1);

  /* An edited item returns to its default binding and settings. */
  copy->type = B;
  copy->shift = 1;
  RNA_enum_set(copy->ptr, "side", 0);
  // The original is found through the default configuration: key B with shift goes back to A
  // without, and side from 0 to 1. The item itself stays in place.
  WM_keymap_item_reset_to_default(C, user, copy);
  EXPECT_EQ(copy->type, A);
  EXPECT_EQ(copy->shift, 0);
  EXPECT_EQ(RNA_enum_get(copy->ptr, "side"), 1);

  // Takes the default keymap and removes the user's copy of it, so user and copy must not be used
  // after this.
  WM_keymap_reset_to_default(km);
  EXPECT_EQ(QKE_userdef.keymaps.first, nullptr);
}

TEST_F(Keymaps, ModalKeymaps)
{
  // Static because the keymap stores the pointer and not a copy of the table, as the check on
  // modal_items shows.
  static const EnumPropertyItem modal_items[] = {
      {1, "CANCEL", 0, "Cancel", ""}, {0, nullptr, 0, nullptr, nullptr}};
  wmKeyMap *km = WM_modal_keymap_ensure(wm.defaultconf, "Gesture Box", modal_items);
  EXPECT_EQ(km->flag & KEYMAP_MODAL, KEYMAP_MODAL);
  EXPECT_EQ(km->modal_items, modal_items);
  EXPECT_EQ(WM_modal_keymap_find_by_name(wm.defaultconf, "Gesture Box"), km);
  WM_keymap_ensure(wm.defaultconf, "Plain", 0, 0);
  // The modal lookup passes over a keymap that lacks the modal flag, even when the name fits.
  EXPECT_EQ(WM_modal_keymap_find_by_name(wm.defaultconf, "Plain"), nullptr);

  modalkeymap_assign(km, "VIEW3D_OT_side");
  // The assignment is kept on the operator type, so it holds for each later run of that operator.
  EXPECT_EQ(WM_operatortype_lookup_silent("VIEW3D_OT_side")->modal_keymap, km);
  testing::internal::CaptureStdout();
  // An unknown operator is reported on stdout, and the call returns normally.
  modalkeymap_assign(km, "VIEW3D_OT_missing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error: modalkeymap_assign, unknown operator VIEW3D_OT_missing\n");
}

TEST_F(Keymaps, KeymapFromOperatorName)
{
  wmKeyMap *face_mask = WM_keymap_ensure(wm.defaultconf, "Face Mask", SPACE_VIEW3D, 0);
  wmKeyMap *window = WM_keymap_ensure(wm.defaultconf, "Window", 0, 0);
  wmKeyMap *transform = WM_keymap_ensure(wm.defaultconf, "Graph Editor", SPACE_IPO, 0);
  // A stack object lent to the context, which has to be set back to null before the test returns.
  ScrArea area = {};
  area.spacetype = SPACE_VIEW3D;
  CTX_set_area(C, &area);
  EXPECT_EQ(WM_keymap_from_opname(C, "PAINT_OT_face_select_all"), face_mask);
  // WM operators resolve to the Window keymap whatever the area is.
  EXPECT_EQ(WM_keymap_from_opname(C, "WM_OT_save_mainfile"), window);
  EXPECT_EQ(WM_keymap_from_opname(C, "PAINT_OT_vertex_paint"), nullptr); /* object mode */
  EXPECT_EQ(WM_keymap_from_opname(C, "TRANSFORM_OT_translate"), nullptr);
  area.spacetype = SPACE_IPO;
  // The same operator name gave null in the 3D view; here the area's type alone changes the
  // answer.
  EXPECT_EQ(WM_keymap_from_opname(C, "TRANSFORM_OT_translate"), transform);
  EXPECT_EQ(WM_keymap_from_opname(C, "UNKNOWN_OT_thing"), nullptr);
  CTX_set_area(C, nullptr);
}

TEST_F(Keymaps, ShortcutOfAnOperator)
{
  wmKeyMap *km = WM_keymap_ensure(wm.defaultconf, "3D View", SPACE_VIEW3D, 0);
  // The order of the items matters, because the searches below take the first one that fits.
  WM_keymap_item_add(km, "VIEW3D_OT_side", WM_TIMER_JOBS, WM_EVENT_ANY, 0, 0); /* no name */
  WM_keymap_item_add(km, "VIEW3D_OT_side", EVT_TWEAK_L, WM_EVENT_ANY, 0, 0); /* no hotkey */
  wmKeyMapItem *plain = WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, KM_CTRL, 0);
  wmKeyMapItem *right = WM_keymap_item_add(km, "VIEW3D_OT_side", R, WM_EVENT_PRESS, 0, 0);
  // Sets this item apart from the others, whose side is left at its default.
  RNA_enum_set(right->ptr, "side", 1);

  wmWindow win = {};
  ScrArea area = {};
  ARegion region = {};
  QVI_list_push_back(&area.regionbase, &region);
  // The search starts from the handlers found through the context, so the keymap must be bound to
  // a region and the region linked into the area.
  WM_event_add_keymap_handler(&region.handlers, km);
  CTX_set_window(C, &win);
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);

  char text[64];
  // With null properties any item of the operator will do. The timer has no text and is passed
  // over, so the tweak is the first hit.
  EXPECT_STREQ(WM_operator_shortcut_text(C, "VIEW3D_OT_side", WM_OP_INVOKE_DEFAULT, nullptr,
                                         text, sizeof(text)),
               "Tweak Left");
  // Passing true limits the search to real hotkeys, which skips the tweak as well and leaves Ctrl
  // A.
  EXPECT_EQ(WM_operator_shortcut_id(C, "VIEW3D_OT_side", WM_OP_INVOKE_DEFAULT, nullptr, true,
                                    nullptr),
            plain->id);
  // With properties given, the item's own must match: side 1 belongs to the R item alone.
  EXPECT_STREQ(WM_operator_shortcut_text(C, "VIEW3D_OT_side", WM_OP_INVOKE_DEFAULT,
                                         right->properties, text, sizeof(text)),
               "R");
  // An operator without an item gives null and leaves no text, unlike the empty string for a code
  // without a name.
  EXPECT_EQ(WM_operator_shortcut_text(C, "VIEW3D_OT_other", WM_OP_INVOKE_DEFAULT, nullptr, text,
                                      sizeof(text)),
            nullptr);

  // The handler is freed and the context cleared while the region, area and window on the stack
  // still exist.
  WM_handlers_release(C, &region.handlers);
  CTX_set_window(C, nullptr);
  CTX_set_area(C, nullptr);
  CTX_set_region(C, nullptr);
}

TEST_F(Keymaps, WindowKeymapAtStartUp)
{
  wm_window_keymap(wm.defaultconf);
  wmKeyMap *km = WM_keymap_lookup_active(C, "Window", 0, 0);
  ASSERT_NE(km, nullptr);
  // A fixed count: adding or removing a start-up item means changing this number, and perhaps the
  // checks by position below.
  EXPECT_EQ(QVI_list_count(&km->items), 28);
  auto *first = static_cast<wmKeyMapItem *>(km->items.first);
  EXPECT_STREQ(first->idname, "WM_OT_window_duplicate");
  EXPECT_EQ(first->ctrl, 1);
  EXPECT_EQ(first->alt, 1);
  auto *last = static_cast<wmKeyMapItem *>(km->items.last);
  // F1 + 11 is F12, by the consecutive function key codes.
  EXPECT_EQ(last->type, F1 + 11);
  IDProperty *value = IDP_group_find_by_name(last->properties, "value");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(static_cast<const char *>(value->data.pointer), "DOPESHEET_EDITOR");
  // The index counts from zero, so this is the fourth item.
  auto *menu = static_cast<wmKeyMapItem *>(QVI_list_link_at(&km->items, 3));
  EXPECT_STREQ(menu->idname, "WM_OT_call_menu");
  EXPECT_NE(IDP_group_find_by_name(menu->properties, "name"), nullptr);
}

} // namespace

namespace
{

/* The event pass looks items up by event code; order and changes must show as in the list. */
TEST_F(Keymaps, CandidatesFollowKeymapOrderAndChanges)
{
  wmKeyMap *km = WM_keymap_ensure(wm.defaultconf, "Index", 0, 0);
  wmKeyMapItem *a1 = WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, 0, 0);
  // A type of -1 fits each event code, so this item must turn up in all the lists, at its own
  // place in the keymap.
  wmKeyMapItem *any = WM_keymap_item_add(km, "VIEW3D_OT_side", -1, WM_EVENT_PRESS, 0, 0);
  wmKeyMapItem *b1 = WM_keymap_item_add(km, "VIEW3D_OT_side", B, WM_EVENT_PRESS, 0, 0);
  wmKeyMapItem *a2 = WM_keymap_item_add(km, "VIEW3D_OT_side", A, WM_EVENT_PRESS, KM_SHIFT, 0);
  // The call hands back a pointer to the items and their count. The lambda copies them at once, so
  // a later change to the keymap cannot alter what is compared.
  auto candidates = [&](int type) {
    wmKeyMapItem *const *items;
    int count = wm_keymap_candidates(km, type, &items);
    return std::vector<wmKeyMapItem *>(items, items + count);
  };
  // The wildcard stays between a1 and a2 as in the keymap. Which item comes first decides which
  // one handles the event, so grouping by code must not move it. Modifiers play no part: a2 needs
  // shift and is still listed.
  EXPECT_EQ(candidates(A), (std::vector<wmKeyMapItem *>{a1, any, a2}));
  EXPECT_EQ(candidates(B), (std::vector<wmKeyMapItem *>{any, b1}));
  // ::C is the key code; plain C would be the fixture's context.
  EXPECT_EQ(candidates(::C), (std::vector<wmKeyMapItem *>{any}));

  // Adding and deleting through the API refreshes the lookup without a separate announcement.
  WM_keymap_item_delete(km, a1);
  EXPECT_EQ(candidates(A), (std::vector<wmKeyMapItem *>{any, a2}));
  wmKeyMapItem *c1 = WM_keymap_item_add(km, "VIEW3D_OT_side", ::C, WM_EVENT_PRESS, 0, 0);
  EXPECT_EQ(candidates(::C), (std::vector<wmKeyMapItem *>{any, c1}));

  /* An edit made outside these calls shows once announced. */
  b1->type = ::C;
  WM_keymap_items_changed(km);
  // b1 comes before c1 because it was added to the keymap earlier, not because of when its key
  // changed.
  EXPECT_EQ(candidates(::C), (std::vector<wmKeyMapItem *>{any, b1, c1}));

  /* The selection-button preference remaps the logical mouse codes. */
  constexpr int left_mouse_select = 0x4000; /* user preference flag */
  wmKeyMapItem *action = WM_keymap_item_add(km, "VIEW3D_OT_side", ACTIONMOUSE, WM_EVENT_PRESS, 0, 0);
  QKE_userdef.flag &= ~left_mouse_select;
  EXPECT_EQ(candidates(LEFTMOUSE), (std::vector<wmKeyMapItem *>{any, action}));
  // Flipping the preference needs no announcement: the same item moves from the left to the right
  // button at the next lookup.
  QKE_userdef.flag |= left_mouse_select;
  EXPECT_EQ(candidates(RIGHTMOUSE), (std::vector<wmKeyMapItem *>{any, action}));
  // The preferences are global, so the bit is turned off again for other tests.
  QKE_userdef.flag &= ~left_mouse_select;
}

} // namespace
