/* Start-up: the operator types, the macros and the "Armature" and "Pose" keymaps; the operators
 * whose invoke shows a menu of one of their enums name that enum. */

#include "armature_fixture.h"

#include "QKE_idprop.h"
#include "RNA_access.h"
#include "WM_keymap_api.h"
#include "WM_popup_api.h"

#include "event_codes.h"

#include <string>

namespace
{

// Checks what the armature editor registers: operator types and macros found by name, the enum
// property behind menu-invoking operators, and the items of the two keymaps. Types are looked up
// in the global operator list, while the keymaps are built in a configuration made for the test.
// The macros need their own define call before they can be looked up. The helpers search a keymap
// for an item and read an integer from its properties.
class ArmatureStartUp : public ArmatureFixture
{
protected:
  // Returns the first match in list order, or null. Modifiers are compared as set or not set, so a
  // nonzero value of another size still counts, and an item with an extra modifier does not match.
  wmKeyMapItem *find(wmKeyMap *km, const char *idname, int type, int shift, int ctrl, int alt)
  {
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      if (std::string(kmi->idname) == idname && kmi->type == type && (kmi->shift != 0) == shift &&
          (kmi->ctrl != 0) == ctrl && (kmi->alt != 0) == alt) {
        return kmi;
      }
    }
    return nullptr;
  }
  int int_prop(wmKeyMapItem *kmi, const char *name)
  {
    // A missing item, property group or property gives -100. A mode of 0 is among the expected
    // values, so 0 could not stand for "not found".
    IDProperty *prop = kmi && kmi->properties ? IDP_group_find_by_name(kmi->properties, name) : nullptr;
    return prop ? prop->data.val : -100;
  }
};

TEST_F(ArmatureStartUp, OperatorTypesAndMacros)
{
  for (const char *id : {"ARMATURE_OT_bone_primitive_add", "ARMATURE_OT_extrude",
                         "ARMATURE_OT_separate", "ARMATURE_OT_flags_set", "POSE_OT_copy",
                         "POSE_OT_paste", "POSE_OT_bone_layers", "POSE_OT_select_grouped"}) {
    EXPECT_NE(WM_operatortype_lookup_silent(id), nullptr) << id;
  }
  // This compares the whole flag, not one bit: copying a pose registers but must carry no further
  // flag such as undo.
  EXPECT_EQ(WM_operatortype_lookup_silent("POSE_OT_copy")->flag, OPTYPE_REGISTER);
  ED_armature_operator_macros_define();
  for (const char *id : {"ARMATURE_OT_duplicate_move", "ARMATURE_OT_extrude_move",
                         "ARMATURE_OT_extrude_forked"}) {
    wmOperatorType *ot = WM_operatortype_lookup_silent(id);
    ASSERT_NE(ot, nullptr) << id;
    // A macro is a list of steps, and these three have two each. The assert before it keeps a
    // missing type from being dereferenced.
    EXPECT_EQ(QVI_list_count(&ot->macro), 2) << id;
  }
  auto *forked = static_cast<wmOperatorTypeMacro *>(
      WM_operatortype_lookup_silent("ARMATURE_OT_extrude_forked")->macro.first);
  // The preset sits in the properties of the macro's first step, so it applies to that step and
  // not to other uses of the same operator.
  EXPECT_TRUE(RNA_boolean_get(forked->ptr, "forked"));
}

/* Without the enum named, the key (Shift+W, Shift+G, Alt+M ...) only printed that none was set
 * and did nothing. */
TEST_F(ArmatureStartUp, EveryEnumMenuInvokeNamesTheEnumItShows)
{
  // The property is "type" except for the pose auto-side operator, which calls it "axis".
  const struct {
    const char *idname, *prop;
  } menus[] = {
      {"ARMATURE_OT_merge", "type"},         {"ARMATURE_OT_parent_clear", "type"},
      {"ARMATURE_OT_calculate_roll", "type"}, {"ARMATURE_OT_flags_set", "type"},
      {"POSE_OT_flags_set", "type"},         {"POSE_OT_select_grouped", "type"},
      {"ARMATURE_OT_autoside_names", "type"}, {"POSE_OT_autoside_names", "axis"},
  };
  for (const auto &m : menus) {
    wmOperatorType *ot = WM_operatortype_lookup_silent(m.idname);
    ASSERT_NE(ot, nullptr) << m.idname;
    EXPECT_EQ(ot->on_invoke, WM_menu_invoke) << m.idname;
    ASSERT_NE(ot->menu_prop, nullptr) << m.idname;
    EXPECT_STREQ(RNA_property_identifier_get(ot->menu_prop), m.prop) << m.idname;
  }
  // The second pass walks the whole type list, so an operator absent from the table is still held
  // to the rule: a menu invoke needs a menu property, and it must be an enum.
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    if (ot->on_invoke == WM_menu_invoke) {
      ASSERT_NE(ot->menu_prop, nullptr) << ot->idname;
      EXPECT_EQ(RNA_property_value_type(ot->menu_prop), PROP_ENUM) << ot->idname;
    }
  }
}

TEST_F(ArmatureStartUp, KeymapsAndTheOnceItems)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_armature_keymaps_define(keyconf);
  // The keymaps are fetched by name after being defined. The poll and item checks below would fail
  // on a newly made empty one.
  wmKeyMap *armature = WM_keymap_ensure(keyconf, "Armature", 0, 0);
  wmKeyMap *pose = WM_keymap_ensure(keyconf, "Pose", 0, 0);
  EXPECT_EQ(armature->poll, ED_poll_editarmature);
  EXPECT_EQ(pose->poll, ED_poll_posemode);
  EXPECT_NE(find(armature, "ARMATURE_OT_extrude_move", E, 0, 0, 0), nullptr);
  EXPECT_NE(find(armature, "ARMATURE_OT_duplicate_move", D, 1, 0, 0), nullptr);
  EXPECT_EQ(find(armature, "ARMATURE_OT_click_extrude", LEFTMOUSE, 0, 1, 0)->val, WM_EVENT_CLICK);
  // One operator sits on three combinations of W, told apart by its mode: Shift gives 2,
  // Ctrl+Shift gives 1 and Alt gives 0.
  EXPECT_EQ(int_prop(find(armature, "ARMATURE_OT_flags_set", W, 1, 0, 0), "mode"), 2);
  EXPECT_EQ(int_prop(find(armature, "ARMATURE_OT_flags_set", W, 1, 1, 0), "mode"), 1);
  EXPECT_EQ(int_prop(find(armature, "ARMATURE_OT_flags_set", W, 0, 0, 1), "mode"), 0);
  EXPECT_EQ(int_prop(find(armature, "TRANSFORM_OT_transform", R, 0, 1, 0), "mode"), 16);
  // The scope operator reaches the key code; a plain C would name the fixture's member.
  EXPECT_NE(find(pose, "POSE_OT_copy", ::C, 0, 1, 0), nullptr);
  EXPECT_NE(find(pose, "POSE_OT_rot_clear", R, 0, 0, 1), nullptr);
  const int pose_items = QVI_list_count(&pose->items);

  /* Defined again over the same configuration: the "once" items are not added or changed. */
  wmKeyMapItem *insert = find(pose, "ANIM_OT_keyframe_insert_menu", I, 0, 0, 0);
  ASSERT_NE(insert, nullptr);
  insert->type = K;
  ED_armature_keymaps_define(keyconf);
  EXPECT_EQ(insert->type, K);
  // Ordinary items are added a second time, and the three "once" items are not. With 40 items
  // after the first definition there would be 77 after the second.
  EXPECT_EQ(QVI_list_count(&pose->items), 2 * pose_items - 3);
  WM_keyconfig_delete(&wm, keyconf);
}

} // namespace
