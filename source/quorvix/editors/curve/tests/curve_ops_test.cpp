/* The curve module's operator types in their fixed order and the "Font" and "Curve" keymap
 * items an event reaches first. */

#include "ED_curve.h"

#include "QKE_idprop.h"
#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Checks two tables the curve module hands to the window manager: the list of operator types and
// the keymap items. The first test registers the types, copies their names off the global list and
// compares the whole sequence. The keymap tests share a fixture that builds a fresh key
// configuration for each of them, tries a made-up key press against one keymap and looks at the
// first item that takes it, with the operator name and integer property that item carries.
TEST(CurveOperators, RegisteredInTheirFixedOrder)
{
  RNA_init();
  ED_curve_operatortypes_register();
  std::vector<std::string> registered;
  // This walk reads the whole global list, so the comparison below holds only if nothing else was
  // registered before; freeing the types at the end keeps that true for a later test in the same
  // process.
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    registered.push_back(ot->idname);
  }
  const std::vector<std::string> expected = {
      "FONT_OT_text_insert", "FONT_OT_line_break", "FONT_OT_insert_lorem",
      "FONT_OT_case_toggle", "FONT_OT_case_set", "FONT_OT_style_toggle", "FONT_OT_style_set",
      "FONT_OT_text_copy", "FONT_OT_text_cut", "FONT_OT_text_paste", "FONT_OT_file_paste",
      "FONT_OT_buffer_paste", "FONT_OT_move", "FONT_OT_move_select", "FONT_OT_delete",
      "FONT_OT_change_character", "FONT_OT_change_spacing", "FONT_OT_open", "FONT_OT_unlink",
      "CURVE_OT_hide", "CURVE_OT_reveal", "CURVE_OT_separate", "CURVE_OT_duplicate",
      "CURVE_OT_delete", "CURVE_OT_spline_type_set", "CURVE_OT_radius_set",
      "CURVE_OT_spline_weight_set", "CURVE_OT_handle_type_set", "CURVE_OT_shade_smooth",
      "CURVE_OT_shade_flat", "CURVE_OT_tilt_clear", "CURVE_OT_smooth",
      "CURVE_OT_smooth_radius", "CURVE_OT_de_select_first", "CURVE_OT_de_select_last",
      "CURVE_OT_select_all", "CURVE_OT_select_inverse", "CURVE_OT_select_linked",
      "CURVE_OT_select_row", "CURVE_OT_select_next", "CURVE_OT_select_previous",
      "CURVE_OT_select_more", "CURVE_OT_select_less", "CURVE_OT_select_random",
      "CURVE_OT_select_nth", "CURVE_OT_switch_direction", "CURVE_OT_subdivide",
      "CURVE_OT_make_segment", "CURVE_OT_spin", "CURVE_OT_vertex_add", "CURVE_OT_extrude",
      "CURVE_OT_cyclic_toggle"};
  EXPECT_EQ(registered, expected);
  /* Copy and unlink stay out of the undo history. */
  EXPECT_EQ(WM_operatortype_lookup_silent("FONT_OT_text_copy")->flag, 0);
  // The whole flag word is compared, so setting any other flag on the operator fails here too.
  EXPECT_EQ(WM_operatortype_lookup_silent("FONT_OT_unlink")->flag, 0);
  WM_operatortypes_free_all();
  RNA_shutdown();
}

class CurveKeymaps : public ::testing::Test
{
protected:
  wmWindowManager wm{};
  wmKeyConfig *keyconf = nullptr;

  void SetUp() override
  {
    RNA_init();
    keyconf = WM_keyconfig_create(&wm, "test");
    ED_curve_keymaps_define(keyconf);
  }
  void TearDown() override
  {
    // Undone in the reverse order of SetUp, the configuration going while RNA is still up.
    WM_keyconfig_delete(&wm, keyconf);
    RNA_shutdown();
  }
  /* The first item of the keymap the event matches, else null. */
  wmKeyMapItem *first_match(const char *keymap, int kind, int shift, int ctrl, int alt,
                            unsigned char character = 0)
  {
    wmKeyMap *km = WM_keymap_ensure(keyconf, keymap, 0, 0);
    // Zeroed first, so an event field that is not set below can't hold a stray value and change
    // the match.
    wmEvent event{};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.shift_key = short(shift);
    event.ctrl_key = short(ctrl);
    event.alt_key = short(alt);
    event.char_code = character;
    for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      if (wm_keymap_item_matches(kmi, &event)) {
        return kmi;
      }
    }
    return nullptr;
  }
  static int int_property(wmKeyMapItem *kmi, const char *name)
  {
    // A missing property gives -1 rather than 0, because 0 is a value the tests look for: the
    // delete item for Ctrl Backspace must really store type 0.
    IDProperty *prop = kmi->properties ? IDP_group_find_by_name(kmi->properties, name) : nullptr;
    return prop ? IDP_int_get(prop) : -1;
  }
};

TEST_F(CurveKeymaps, HTogglesHandlesAndHidingNeedsTwoModifiers)
{
  struct Case {
    int shift, ctrl, alt;
    const char *idname, *prop;
    int value;
  };
  // Hide appears twice: Ctrl Alt H hides and its row checks no property, while Shift Alt H must
  // carry unselected = 1. Type 3 is the value that switches handles between free and aligned.
  const Case cases[] = {
      {0, 0, 0, "CURVE_OT_handle_type_set", "type", 3},
      {1, 0, 0, "CURVE_OT_handle_type_set", "type", 1},
      {0, 0, 1, "CURVE_OT_reveal", nullptr, 0},
      {0, 1, 1, "CURVE_OT_hide", nullptr, 0},
      {1, 0, 1, "CURVE_OT_hide", "unselected", 1},
      {0, 1, 0, "WM_OT_call_menu", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idname);
    wmKeyMapItem *kmi = first_match("Curve", H, c.shift, c.ctrl, c.alt);
    // ASSERT leaves the test on a null item, which the next line would otherwise dereference.
    ASSERT_NE(kmi, nullptr);
    EXPECT_STREQ(kmi->idname, c.idname);
    if (c.prop) {
      EXPECT_EQ(int_property(kmi, c.prop), c.value);
    }
  }
  EXPECT_STREQ(first_match("Curve", V, 0, 0, 0)->idname, "CURVE_OT_handle_type_set");
  EXPECT_STREQ(first_match("Curve", C, 0, 0, 1)->idname, "CURVE_OT_cyclic_toggle");
  EXPECT_STREQ(first_match("Curve", A, 1, 0, 0)->idname, "OBJECT_OT_curve_add");
}

TEST_F(CurveKeymaps, FontDeletesStylesAndTyping)
{
  wmKeyMapItem *all = first_match("Font", BACK_SPACE, 0, 1, 0);
  ASSERT_NE(all, nullptr);
  EXPECT_STREQ(all->idname, "FONT_OT_delete");
  EXPECT_EQ(int_property(all, "type"), 0);
  // Plain Backspace must land on another item than Ctrl Backspace: type 5 here, 0 above.
  EXPECT_EQ(int_property(first_match("Font", BACK_SPACE, 0, 0, 0), "type"), 5);
  wmKeyMapItem *bold = first_match("Font", B, 0, 1, 0);
  ASSERT_NE(bold, nullptr);
  EXPECT_STREQ(bold->idname, "FONT_OT_style_toggle");
  EXPECT_EQ(int_property(bold, "style"), 1);
  EXPECT_STREQ(first_match("Font", LEFT_ARROW, 1, 0, 0)->idname, "FONT_OT_move_select");
  wmKeyMapItem *typed = first_match("Font", A, 0, 0, 0, 'a');
  ASSERT_NE(typed, nullptr);
  EXPECT_STREQ(typed->idname, "FONT_OT_text_insert");
  /* Tab types nothing: no item of the keymap takes it. */
  EXPECT_EQ(first_match("Font", TAB, 0, 0, 0), nullptr);
}

} // namespace
