/* The 3D view's keymaps: which operator a key reaches first (with the item's settings), the
 * items added only when a configuration binds nothing to their operator yet, keys that ignore
 * modifiers, and items naming operators that are not registered. */

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"

#include "RNA_access.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "idprop_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

constexpr int PRESS = WM_EVENT_PRESS, RELEASE = WM_EVENT_RELEASE;
// Bits of these tables alone, joined with |; event_of splits them into the event's separate
// modifier fields.
constexpr int SHIFT = 1, CTRL = 2, ALT = 4;

struct KeyCase {
  const char *keymap;
  // The value is the event's state: 0 for trackpad and rotate gestures, which are neither a press
  // nor a release.
  int type, value, modifiers;
  const char *idname;
  const char *property; /* null: the item sets none */
  int value_int;
  const char *value_text; /* set: a string setting */
};

/* Keys and the item they reach first, in the order the event pass walks the map. */
const KeyCase key_cases[] = {
    {"3D View Generic", N, PRESS, 0, "VIEW3D_OT_properties", nullptr, 0, nullptr},
    {"3D View Generic", T, PRESS, 0, "VIEW3D_OT_toolshelf", nullptr, 0, nullptr},
    {"3D View", LEFTMOUSE, PRESS, SHIFT | ALT, "VIEW3D_OT_manipulator", "release_confirm", 1,
     nullptr},
    {"3D View", MIDDLEMOUSE, PRESS, 0, "VIEW3D_OT_rotate", nullptr, 0, nullptr},
    {"3D View", MIDDLEMOUSE, PRESS, SHIFT, "VIEW3D_OT_move", nullptr, 0, nullptr},
    {"3D View", MIDDLEMOUSE, PRESS, CTRL, "VIEW3D_OT_zoom", nullptr, 0, nullptr},
    {"3D View", NUMPAD_PERIOD, PRESS, CTRL, "VIEW3D_OT_view_center_cursor", nullptr, 0, nullptr},
    {"3D View", F, PRESS, SHIFT, "VIEW3D_OT_fly", nullptr, 0, nullptr},
    {"3D View", TRACKPADPAN, 0, ALT, "VIEW3D_OT_rotate", nullptr, 0, nullptr},
    {"3D View", MOUSEROTATE, 0, 0, "VIEW3D_OT_rotate", nullptr, 0, nullptr},
    {"3D View", TRACKPADPAN, 0, 0, "VIEW3D_OT_move", nullptr, 0, nullptr},
    {"3D View", TRACKPADZOOM, 0, 0, "VIEW3D_OT_zoom", nullptr, 0, nullptr},
    {"3D View", NUMPAD_MINUS, PRESS, 0, "VIEW3D_OT_zoom", "delta", -1, nullptr},
    {"3D View", EQUAL, PRESS, CTRL, "VIEW3D_OT_zoom", "delta", 1, nullptr},
    {"3D View", WHEELINMOUSE, PRESS, 0, "VIEW3D_OT_zoom", "delta", 1, nullptr},
    {"3D View", WHEELOUTMOUSE, PRESS, 0, "VIEW3D_OT_zoom", "delta", -1, nullptr},
    {"3D View", HOME, PRESS, 0, "VIEW3D_OT_view_all", "center", 0, nullptr},
    {"3D View", C, PRESS, SHIFT, "VIEW3D_OT_view_all", "center", 1, nullptr},
    {"3D View", NUMPAD_0, PRESS, 0, "VIEW3D_OT_viewnumpad", "type", 8, nullptr},
    {"3D View", NUMPAD_2, PRESS, 0, "VIEW3D_OT_view_orbit", "type", 3, nullptr},
    {"3D View", NUMPAD_5, PRESS, 0, "VIEW3D_OT_view_persportho", nullptr, 0, nullptr},
    {"3D View", NUMPAD_7, PRESS, CTRL, "VIEW3D_OT_viewnumpad", "type", 6, nullptr},
    {"3D View", NUMPAD_8, PRESS, CTRL, "VIEW3D_OT_view_pan", "type", 8, nullptr},
    {"3D View", WHEELUPMOUSE, PRESS, SHIFT, "VIEW3D_OT_view_pan", "type", 8, nullptr},
    {"3D View", WHEELDOWNMOUSE, PRESS, CTRL | ALT, "VIEW3D_OT_view_orbit", "type", 2, nullptr},
    {"3D View", NUMPAD_3, PRESS, SHIFT | CTRL, "VIEW3D_OT_viewnumpad", "align_active", 1,
     nullptr},
    {"3D View", NUMPAD_SLASH, PRESS, 0, "VIEW3D_OT_localview", nullptr, 0, nullptr},
    {"3D View", ACCENT_GRAVE, PRESS, 0, "VIEW3D_OT_layers", "nr", 0, nullptr},
    {"3D View", Z, PRESS, 0, "WM_OT_context_toggle_enum", "value_2", 0, "WIREFRAME"},
    {"3D View", Z, PRESS, ALT, "WM_OT_context_toggle_enum", "value_1", 0, "TEXTURED"},
    {"3D View", SELECTMOUSE, PRESS, 0, "VIEW3D_OT_select", nullptr, 0, nullptr},
    {"3D View", SELECTMOUSE, PRESS, CTRL | ALT, "VIEW3D_OT_select", "enumerate", 1, nullptr},
    {"3D View", SELECTMOUSE, PRESS, SHIFT | CTRL | ALT, "VIEW3D_OT_select", "extend", 1,
     nullptr},
    {"3D View", B, PRESS, 0, "VIEW3D_OT_select_border", nullptr, 0, nullptr},
    {"3D View", EVT_TWEAK_A, RELEASE, SHIFT | CTRL, "VIEW3D_OT_select_lasso", "deselect", 1,
     nullptr},
    {"3D View", C, PRESS, 0, "VIEW3D_OT_select_circle", nullptr, 0, nullptr},
    {"3D View", B, PRESS, SHIFT, "VIEW3D_OT_zoom_border", nullptr, 0, nullptr},
    {"3D View", NUMPAD_0, PRESS, CTRL, "VIEW3D_OT_object_as_camera", nullptr, 0, nullptr},
    {"3D View", S, PRESS, SHIFT, "WM_OT_call_menu", "name", 0, "VIEW3D_MT_snap"},
    {"3D View", COMMA, PRESS, CTRL, "WM_OT_context_set_enum", "value", 0, "MEDIAN_POINT"},
    {"3D View", SPACE, PRESS, CTRL, "WM_OT_context_toggle", "path", 0, "space_data.manipulator"},
    {"3D View", PERIOD, PRESS, ALT, "WM_OT_context_set_enum", "value", 0, "ACTIVE_ELEMENT"},
};

/* Events that must not reach the named operator. */
const KeyCase unbound_cases[] = {
    {"3D View", MIDDLEMOUSE, PRESS, ALT, "VIEW3D_OT_rotate", nullptr, 0, nullptr},
    {"3D View", NUMPAD_1, PRESS, ALT, "VIEW3D_OT_viewnumpad", nullptr, 0, nullptr},
    {"3D View", TRACKPADPAN, PRESS, ALT, "VIEW3D_OT_rotate", nullptr, 0, nullptr},
    {"3D View", SELECTMOUSE, RELEASE, 0, "VIEW3D_OT_select", nullptr, 0, nullptr},
    {"3D View Generic", N, PRESS, CTRL, "VIEW3D_OT_properties", nullptr, 0, nullptr},
};

// Builds the event a device would send. The type is resolved first, because SELECTMOUSE and the
// tweak on the action button name a role and not a physical button.
wmEvent event_of(int type, int value, int modifiers)
{
  wmEvent e = {};
  e.kind = short(wm_event_type_resolve(type));
  e.state = short(value);
  e.shift_key = (modifiers & SHIFT) ? 1 : 0;
  e.ctrl_key = (modifiers & CTRL) ? 1 : 0;
  e.alt_key = (modifiers & ALT) ? 1 : 0;
  return e;
}

std::string describe(const KeyCase &c)
{
  return std::string(c.keymap) + " event " + std::to_string(c.type) + " value " +
         std::to_string(c.value) + " modifiers " + std::to_string(c.modifiers);
}

// Each test fills an empty key configuration and asks which item an event meets first, using the
// same matching function as the window manager and never running an operator's action.
class View3DKeymaps : public ::testing::Test
{
protected:
  UserDef saved_userdef = {};
  wmWindowManager wm = {};
  wmKeyConfig *keyconf = nullptr;

  void SetUp() override
  {
    saved_userdef = QKE_userdef;
    // Preferences can change which events match or which items are made, so both flag words start
    // at zero whatever an earlier test left.
    QKE_userdef.flag = 0;
    QKE_userdef.uiflag = 0;
    RNA_init();
    view3d_operatortypes_register();
    keyconf = WM_keyconfig_create(&wm, "Quorvix");
  }
  void TearDown() override
  {
    // Takes the head of the list each time, since the configuration just destroyed cannot be used
    // to reach the next one.
    while (auto *kc = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
      QVI_list_unlink(&wm.keyconfigs, kc);
      WM_keyconfig_destroy(kc);
    }
    WM_operatortypes_free_all();
    RNA_shutdown();
    QKE_userdef = saved_userdef;
  }
  // Finds the map by name or creates it, so a test can add its own items before the default ones
  // are defined.
  wmKeyMap *keymap(const char *name)
  {
    return WM_keymap_ensure(keyconf, name, SPACE_VIEW3D, 0);
  }
  // Items are tried in list order, so an earlier item hides a later one on the same key. Null when
  // no item matches.
  wmKeyMapItem *first_match(const char *name, const wmEvent &e)
  {
    for (auto *kmi = static_cast<wmKeyMapItem *>(keymap(name)->items.first); kmi;
         kmi = kmi->next) {
      if (wm_keymap_item_matches(kmi, &e)) {
        return kmi;
      }
    }
    return nullptr;
  }
  /* The operator the event reaches first, "" when none. */
  std::string reached(const char *name, const wmEvent &e)
  {
    wmKeyMapItem *kmi = first_match(name, e);
    return kmi ? kmi->idname : "";
  }
  // Counts by operator name whatever the key, which shows whether an item was added again or left
  // out.
  int count_items(const char *name, const char *idname)
  {
    int n = 0;
    for (auto *kmi = static_cast<wmKeyMapItem *>(keymap(name)->items.first); kmi;
         kmi = kmi->next) {
      n += std::strcmp(kmi->idname, idname) == 0;
    }
    return n;
  }
  // Null both when the item has no properties at all and when this one was not set on it, so a
  // property left at its default is not found.
  static IDProperty *setting(wmKeyMapItem *kmi, const char *name)
  {
    return kmi->properties ? IDP_group_find_by_name(kmi->properties, name) : nullptr;
  }
};

TEST_F(View3DKeymaps, EachListedKeyReachesItsOperator)
{
  view3d_keymap_define(keyconf);
  for (const KeyCase &c : key_cases) {
    SCOPED_TRACE(describe(c));
    // The first match is compared, so a listed key also fails when another operator's item comes
    // to stand before its own.
    wmKeyMapItem *kmi = first_match(c.keymap, event_of(c.type, c.value, c.modifiers));
    ASSERT_NE(kmi, nullptr);
    EXPECT_STREQ(kmi->idname, c.idname);
    if (!c.property) {
      continue;
    }
    IDProperty *prop = setting(kmi, c.property);
    ASSERT_NE(prop, nullptr) << c.property;
    // Strings, which include enum values given by name such as "WIREFRAME", are behind the data
    // pointer; integers and booleans are in val. The type is checked before the pointer is read as
    // text.
    if (c.value_text) {
      ASSERT_EQ(prop->type, IDP_STRING);
      EXPECT_STREQ(static_cast<const char *>(prop->data.pointer), c.value_text);
    }
    else {
      EXPECT_EQ(prop->data.val, c.value_int);
    }
  }
  for (const KeyCase &c : unbound_cases) {
    SCOPED_TRACE(describe(c));
    // Passes when the event reaches another operator as well as when it reaches none.
    EXPECT_NE(reached(c.keymap, event_of(c.type, c.value, c.modifiers)), c.idname);
  }
  /* The border keys of zoom and render share B with Shift; the first one wins. */
  EXPECT_EQ(count_items("3D View", "VIEW3D_OT_render_border"), 1);
}

TEST_F(View3DKeymaps, ExistingRotateBindingKeepsItsPlaceButTrackpadItemsAreAdded)
{
  // Added before the defaults, as a configuration with its own rotate key would have it.
  WM_keymap_item_add(keymap("3D View"), "VIEW3D_OT_rotate", R, PRESS, KM_ALT, 0);
  view3d_keymap_define(keyconf);
  // The three are the R item added above and the two gesture items, trackpad pan and mouse rotate.
  // The default on the middle button is left out because rotate is already bound.
  EXPECT_EQ(count_items("3D View", "VIEW3D_OT_rotate"), 3);
  EXPECT_NE(reached("3D View", event_of(MIDDLEMOUSE, PRESS, 0)), "VIEW3D_OT_rotate");
  EXPECT_EQ(reached("3D View", event_of(R, PRESS, ALT)), "VIEW3D_OT_rotate");
  EXPECT_EQ(reached("3D View", event_of(TRACKPADPAN, 0, ALT)), "VIEW3D_OT_rotate");
  EXPECT_EQ(reached("3D View", event_of(MOUSEROTATE, 0, 0)), "VIEW3D_OT_rotate");
  /* The other ensured items are still there. */
  EXPECT_EQ(reached("3D View", event_of(MIDDLEMOUSE, PRESS, SHIFT)), "VIEW3D_OT_move");
}

TEST_F(View3DKeymaps, NumberKeysSwitchLayersUnderAnyModifier)
{
  view3d_keymap_define(keyconf);
  // No modifier, each one alone and all together; the operator reads them itself to add layers or
  // reach the second ten.
  const int modifier_sets[] = {0, SHIFT, CTRL, ALT, SHIFT | CTRL | ALT};
  for (int nr = 1; nr <= 10; nr++) {
    // Layer 10 is on the zero key, and the others count up from ONE, whose codes follow each
    // other: layer 3 is ONE + 2.
    const int type = nr == 10 ? ZERO : ONE + nr - 1;
    for (int modifiers : modifier_sets) {
      SCOPED_TRACE("layer " + std::to_string(nr) + " modifiers " + std::to_string(modifiers));
      wmKeyMapItem *kmi = first_match("3D View", event_of(type, PRESS, modifiers));
      ASSERT_NE(kmi, nullptr);
      EXPECT_STREQ(kmi->idname, "VIEW3D_OT_layers");
      ASSERT_NE(setting(kmi, "nr"), nullptr);
      // The setting is the plain number 1 to 10, also with Alt held, since the item itself never
      // adds the ten.
      EXPECT_EQ(setting(kmi, "nr")->data.val, nr);
    }
  }
}

TEST_F(View3DKeymaps, SmoothViewTimerReachesItsOperatorWhateverTheModifiers)
{
  view3d_keymap_define(keyconf);
  const int modifier_sets[] = {0, SHIFT, CTRL | ALT, SHIFT | CTRL | ALT};
  // A timer event is not a key press, so the item has to match whatever state the event carries.
  const int values[] = {0, PRESS, RELEASE};
  for (int modifiers : modifier_sets) {
    for (int value : values) {
      EXPECT_EQ(reached("3D View", event_of(TIMER1, value, modifiers)), "VIEW3D_OT_smoothview")
          << modifiers << " " << value;
    }
  }
}

TEST_F(View3DKeymaps, DefiningTwiceAddsTheEnsuredItemsOnce)
{
  // The second pass finds smoothview, fly and the manipulator already bound and leaves them alone,
  // so their counts stay at 1.
  view3d_keymap_define(keyconf);
  view3d_keymap_define(keyconf);
  EXPECT_EQ(count_items("3D View", "VIEW3D_OT_smoothview"), 1);
  EXPECT_EQ(count_items("3D View", "VIEW3D_OT_fly"), 1);
  EXPECT_EQ(count_items("3D View", "VIEW3D_OT_manipulator"), 1);
  /* Appended items are appended again, as for any keymap built twice. */
  EXPECT_EQ(count_items("3D View", "VIEW3D_OT_localview"), 2);
}

TEST_F(View3DKeymaps, KeyOfAnOperatorNotRegisteredPassesTheEventOn)
{
  view3d_keymap_define(keyconf);
  // The item is accepted although no such operator exists. Using all three modifiers keeps the
  // event clear of the fly operator, which is on Shift with F.
  WM_keymap_item_add(keymap("3D View"), "VIEW3D_OT_not_registered", F, PRESS,
                     SHIFT | CTRL | ALT, 0);
  // If the name were registered the test would prove nothing, so this is checked first.
  ASSERT_EQ(WM_operatortype_lookup_silent("VIEW3D_OT_not_registered"), nullptr);
  bContext *C = CTX_create();
  CTX_set_window_manager(C, &wm);
  ListBase handlers = {};
  WM_event_add_keymap_handler(&handlers, keymap("3D View"));
  wmEvent e = event_of(F, PRESS, SHIFT | CTRL | ALT);
  // Continue means the event is not swallowed and later handlers still get it, although the item's
  // key matched.
  EXPECT_EQ(wm_handlers_process(C, &e, &handlers), WM_HANDLER_CONTINUE);
  // Releasing the handlers takes the context, so the context is freed after them.
  WM_handlers_release(C, &handlers);
  CTX_free(C);
}

} // namespace
