/* Operator registration order and the three keymaps: each key reaches its operator with its
 * preset properties, the transform items included. */
#include "seq_ops_fixture.h"

#include "QKE_idprop.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"

#include "event_codes.h"
#include "idprop_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// These are separate bits, so a table row can join them with |. SHIFT | ALT is 5, and event_of
// tests that value bit by bit.
constexpr int SHIFT = 1, CTRL = 2, ALT = 4;

// Builds a press event. Fields not set here stay zero from the {} initialiser, so modifiers is the
// sole source of held keys. The type goes through wm_event_type_resolve first, so the event
// carries the resolved code and not the one in the table.
wmEvent event_of(int type, int modifiers)
{
  wmEvent e = {};
  e.kind = short(wm_event_type_resolve(type));
  e.state = short(WM_EVENT_PRESS);
  e.shift_key = (modifiers & SHIFT) ? 1 : 0;
  e.ctrl_key = (modifiers & CTRL) ? 1 : 0;
  e.alt_key = (modifiers & ALT) ? 1 : 0;
  return e;
}

} // namespace

// The base SetUp runs before the key configuration is made, and the base TearDown runs after the
// configurations are destroyed, because both steps here use the fixture's wm.
class SeqKeymap : public SeqOps
{
protected:
  wmKeyConfig *keyconf = nullptr;

  void SetUp() override
  {
    SeqOps::SetUp();
    keyconf = WM_keyconfig_create(&wm, "Quorvix");
    seqed_keymap_define(keyconf);
  }
  void TearDown() override
  {
    // The head is read afresh on each pass, and unlinking it is what moves the loop on to the next
    // configuration. The unlink comes first because kc must not be touched once it is destroyed.
    while (auto *kc = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
      QVI_list_unlink(&wm.keyconfigs, kc);
      WM_keyconfig_destroy(kc);
    }
    SeqOps::TearDown();
  }
  // Walks the items in list order and returns the first that accepts the event. If two items take
  // the same key, the earlier one decides what the test sees. A key without a match gives nullptr,
  // so callers check before reading the item, which still belongs to the keymap.
  wmKeyMapItem *first_match(const char *name, int type, int modifiers)
  {
    const wmEvent e = event_of(type, modifiers);
    wmKeyMap *km = WM_keymap_ensure(keyconf, name, SPACE_SEQ, 0);
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      if (wm_keymap_item_matches(kmi, &e)) {
        return kmi;
      }
    }
    return nullptr;
  }
};

TEST_F(SeqKeymap, OperatorsRegisterInTheirOrder)
{
  // The whole vectors are compared, so a missing, extra or swapped operator fails the test. A new
  // operator has to be added here at its place in the order.
  const std::vector<std::string> expected = {
      "SEQUENCER_OT_cut", "SEQUENCER_OT_mute", "SEQUENCER_OT_unmute", "SEQUENCER_OT_lock",
      "SEQUENCER_OT_unlock", "SEQUENCER_OT_reload", "SEQUENCER_OT_refresh_all",
      "SEQUENCER_OT_duplicate", "SEQUENCER_OT_delete", "SEQUENCER_OT_images_separate",
      "SEQUENCER_OT_meta_toggle", "SEQUENCER_OT_meta_make", "SEQUENCER_OT_meta_separate",
      "SEQUENCER_OT_snap", "SEQUENCER_OT_next_edit", "SEQUENCER_OT_previous_edit",
      "SEQUENCER_OT_swap", "SEQUENCER_OT_rendersize", "SEQUENCER_OT_view_all",
      "SEQUENCER_OT_view_selected", "SEQUENCER_OT_view_all_preview", "SEQUENCER_OT_view_toggle",
      "SEQUENCER_OT_select_all_toggle", "SEQUENCER_OT_select_inverse", "SEQUENCER_OT_select",
      "SEQUENCER_OT_select_more", "SEQUENCER_OT_select_less", "SEQUENCER_OT_select_linked_pick",
      "SEQUENCER_OT_select_linked", "SEQUENCER_OT_select_handles",
      "SEQUENCER_OT_select_active_side", "SEQUENCER_OT_select_border",
      "SEQUENCER_OT_scene_strip_add", "SEQUENCER_OT_movie_strip_add",
      "SEQUENCER_OT_sound_strip_add", "SEQUENCER_OT_image_strip_add",
      "SEQUENCER_OT_effect_strip_add", "SEQUENCER_OT_properties", "SEQUENCER_OT_copy",
      "SEQUENCER_OT_paste"};
  std::vector<std::string> registered;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    // 13 is the length of "SEQUENCER_OT_", so the prefix alone is compared and operators with
    // other prefixes are left out of the list.
    if (std::strncmp(ot->idname, "SEQUENCER_OT_", 13) == 0) {
      registered.emplace_back(ot->idname);
    }
  }
  EXPECT_EQ(registered, expected);
}

TEST_F(SeqKeymap, KeysReachTheirOperators)
{
  // A null property means that the operator name alone is checked and value is ignored. Otherwise
  // value is compared with the integer stored in the item's preset property.
  struct Row {
    const char *keymap;
    int type, modifiers;
    const char *idname;
    const char *property;
    int value;
  };
  // The same key may stand in more than one keymap: HOME is looked up in "Sequencer" and in
  // "SequencerPreview" and must give two different operators. The modifiers matter in the same
  // way, as plain K gives a cut of type 0 and Shift K one of type 1.
  const std::vector<Row> rows = {
      {"SequencerCommon", TAB, CTRL, "SEQUENCER_OT_view_toggle", nullptr, 0},
      {"Sequencer", TAB, 0, "SEQUENCER_OT_meta_toggle", nullptr, 0},
      {"Sequencer", K, 0, "SEQUENCER_OT_cut", "type", 0},
      {"Sequencer", K, SHIFT, "SEQUENCER_OT_cut", "type", 1},
      {"Sequencer", H, SHIFT | ALT, "SEQUENCER_OT_unmute", "unselected", 1},
      {"Sequencer", BACK_SPACE, 0, "SEQUENCER_OT_delete", nullptr, 0},
      {"Sequencer", RIGHT_ARROW, ALT, "SEQUENCER_OT_swap", "side", SEQED_SIDE_RIGHT},
      {"Sequencer", SELECTMOUSE, CTRL, "SEQUENCER_OT_select", "left_right", 1},
      {"Sequencer", SELECTMOUSE, CTRL | SHIFT, "SEQUENCER_OT_select", "linked_time", 1},
      {"Sequencer", NUMPAD_PLUS, CTRL, "SEQUENCER_OT_select_more", nullptr, 0},
      {"Sequencer", A, SHIFT, "WM_OT_call_menu", nullptr, 0},
      {"Sequencer", G, 0, "TRANSFORM_OT_seq_slide", nullptr, 0},
      {"Sequencer", E, 0, "TRANSFORM_OT_transform", "mode", 20},
      {"Sequencer", HOME, 0, "SEQUENCER_OT_view_all", nullptr, 0},
      {"SequencerPreview", HOME, 0, "SEQUENCER_OT_view_all_preview", nullptr, 0},
      {"SequencerPreview", N, 0, "SEQUENCER_OT_properties", nullptr, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.keymap) + " " + std::to_string(row.type) + " " +
                 std::to_string(row.modifiers));
    wmKeyMapItem *kmi = first_match(row.keymap, row.type, row.modifiers);
    // The assertion has to end the test here, since the next line reads kmi. The trace set above
    // names the keymap, key and modifiers of the failing row.
    ASSERT_NE(kmi, nullptr);
    EXPECT_STREQ(kmi->idname, row.idname);
    if (row.property) {
      // An item without presets has null properties. The check turns that into a null prop, which
      // the assertion below reports under the property's name.
      IDProperty *prop =
          kmi->properties ? IDP_group_find_by_name(kmi->properties, row.property) : nullptr;
      ASSERT_NE(prop, nullptr) << row.property;
      EXPECT_EQ(prop->data.val, row.value);
    }
  }
  // The menu's name is a string, which the integer value of a Row can't express. It is therefore
  // looked up again here and read through data.pointer.
  wmKeyMapItem *menu = first_match("Sequencer", A, SHIFT);
  ASSERT_NE(menu, nullptr);
  IDProperty *name = IDP_group_find_by_name(menu->properties, "name");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(static_cast<const char *>(name->data.pointer), "SEQUENCER_MT_add");
}
