/* Copy and paste of button values: numbers as "%f" / "%d", colours as "[%f, %f, %f]", texts as
 * they are. A paste applies like an edit (undo and callbacks); a copy changes nothing. */
#include "UI_context_menu.h"

#include "MEM_guardedalloc.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "UI_hooks.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_style.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"
#include "interface_intern.h"
#include "texture_types.h"
#include "windowmanager_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Moves a button's value to and from the clipboard, and builds the menu opened on a button:
// keyframe, driver and keying set entries when it shows a property, shortcut entries when it only
// runs an operator, and documentation entries for both. A paste walks the button through its
// normal edit states, so the value is applied by the same exit as other edits. The shortcut
// entries carry the original button through popups and callbacks, look its key map item up afresh
// each time, and refresh the shortcut shown in its label.
constexpr int kBufferSize = 400 + 1;

/* The clipboard up to its first line end, at most 400 characters; empty when there is none. */
void clipboard_first_line(char *buf)
{
  // Terminated before anything can fail, so a missing clipboard text still gives a valid empty
  // string, which the number and colour pastes then fail to parse.
  buf[0] = '\0';
  char *text = WM_clipboard_text_get(0);
  if (!text) {
    return;
  }
  // Either character ends the line, so "12\r\n34" yields "12"; without a line end the length is
  // that of the whole text.
  size_t len = std::strcspn(text, "\r\n");
  // One byte stays free for the terminator: a line of 500 characters is cut to 400 and the zero
  // goes to buf[400].
  if (len > kBufferSize - 1) {
    len = kBufferSize - 1;
  }
  std::memcpy(buf, text, len);
  buf[len] = '\0';
  // The text is an allocated block that belongs to this function; the early return above has
  // nothing to free.
  MEM_free_block(text);
}

// A value comes either from a raw pointer or from a property; a button with neither has nothing to
// copy from or paste into.
bool has_value_source(const uiBut *but) { return but->data || but->prop_ref; }

/* The last colour band copied, for the whole run of the program; tot 0 until a copy. */
ColorBand colorband_buffer = {};

}  // namespace

void uiButClipboardExchange(bContext *C, uiBut *but, uiHandleButtonData *data, char mode)
{
  // Only a paste is stopped by the lock; the value of a locked button can still be copied.
  if (mode == 'v' && but->lock) {
    return;
  }
  // The mode must be 'c' or 'v': buf is read from the clipboard only for 'v', while the branches
  // below treat whatever is not 'c' as a paste.
  char buf[kBufferSize];
  if (mode == 'v') {
    clipboard_first_line(buf);
  }
  switch (but->type) {
    case BTYPE_NUMBER:
    case BTYPE_NUMBER_ABS:
    case BTYPE_NUMSLIDER:
    case BTYPE_HSVSLIDER: {
      if (!has_value_source(but)) {
        return;
      }
      if (mode == 'c') {
        double value = ui_but_get_value(but);
        if (ui_but_is_float(but)) {
          std::snprintf(buf, sizeof(buf), "%f", value);
        }
        else {
          // Values are read as double for integer buttons too, so the cast is needed to match %d:
          // 2.0 becomes "2", where a float button would give "2.000000".
          std::snprintf(buf, sizeof(buf), "%d", int(value));
        }
        WM_clipboard_text_set(buf, 0);
        return;
      }
      double value = 0.0;
      // Text after the number is ignored, so "3.5 cm" pastes 3.5; a text that does not begin with
      // a number leaves the button untouched.
      if (std::sscanf(buf, " %lf ", &value) == 1) {
        uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
        // Must sit between the two state changes: the button itself is not written here, so
        // applying the number is left to the exit from the edit state.
        data->edit_value = value;
        uiButSetHandleState(C, but, BSTATE_EXIT);
      }
      return;
    }
    case BTYPE_COLOR: {
      if (!has_value_source(but)) {
        return;
      }
      if (mode == 'c') {
        float rgb[3];
        ui_get_but_vectorf(but, rgb);
        std::snprintf(buf, sizeof(buf), "[%f, %f, %f]", rgb[0], rgb[1], rgb[2]);
        WM_clipboard_text_set(buf, 0);
        return;
      }
      float rgb[3];
      // All three components must parse before anything is touched; "[0.8, 0.2]" gives 2 and the
      // paste is dropped whole, never half applied.
      if (std::sscanf(buf, "[%f, %f, %f]", &rgb[0], &rgb[1], &rgb[2]) == 3) {
        uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
        std::memcpy(data->edit_vector, rgb, sizeof(rgb));
        // The colour goes to the button as well as to the edit vector, before the exit state ends
        // the edit.
        ui_set_but_vectorf(but, rgb);
        uiButSetHandleState(C, but, BSTATE_EXIT);
      }
      return;
    }
    case BTYPE_TEXT:
    case BTYPE_IDPOINTER:
    case BTYPE_SEARCH_MENU: {
      if (!has_value_source(but)) {
        return;
      }
      // A copy enters text editing too, because the text is taken from edit_text rather than from
      // the button's data.
      uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
      // Without an edit text there is nothing to read or fill; the edit is marked cancelled and
      // still closed, so the button does not stay in the editing state.
      if (!data->edit_text) {
        data->cancelled = 1;
        uiButSetHandleState(C, but, BSTATE_EXIT);
        return;
      }
      if (mode == 'c') {
        WM_clipboard_text_set(data->edit_text, 0);
        // Marks the edit as cancelled before the exit below, which is what keeps a copy from
        // counting as a change.
        data->cancelled = 1;
      }
      else {
        // The capacity excludes the terminator, hence the extra one; longer clipboard text is
        // bounded to what the edit text can hold.
        ui_text_copy(data->edit_text, buf, size_t(data->text_capacity) + 1);
      }
      uiButSetHandleState(C, but, BSTATE_EXIT);
      return;
    }
    case BTYPE_COLORBAND: {
      /* A button without data has no owner to hand a new band to: it takes no paste. */
      if (!but->data) {
        return;
      }
      if (mode == 'c') {
        std::memcpy(&colorband_buffer, but->data, sizeof(ColorBand));
        return;
      }
      // Nothing was copied yet, so a paste would overwrite the band with an empty one.
      if (colorband_buffer.tot == 0) {
        return;
      }
      uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
      // When the edit state supplies a band of its own the paste goes there, otherwise straight
      // into the button's data. Either way the whole struct is replaced.
      void *band = data->edit_colorband ? data->edit_colorband : but->data;
      std::memcpy(band, &colorband_buffer, sizeof(ColorBand));
      uiButSetHandleState(C, but, BSTATE_EXIT);
      return;
    }
    default:
      // Other button types offer only a copy, and only when they run an operator: the script call
      // with the button's properties is put on the clipboard.
      if (mode == 'c' && but->op_type) {
        char *call = WM_operator_script_string(C, but->op_type, but->op_props, false);
        if (call) {
          WM_clipboard_text_set(call, 0);
          MEM_free_block(call);
        }
      }
      return;
  }
}

namespace {

constexpr int kItemHeight = 20;
// ENTRY_ONE and ENTRY_ALL double as the value written to the "all" property, so they must stay 0
// and 1; ENTRY_PLAIN means the property is not set at all.
enum { ENTRY_PLAIN = -1, ENTRY_ONE = 0, ENTRY_ALL = 1 };

/* An operator entry; all (ENTRY_ONE / ENTRY_ALL) presets its "all" property. An operator not
 * registered (yet) gets a disabled entry of the same label. */
void entry_add(uiLayout *layout, const char *opname, const char *label, int all)
{
  if (!WM_operatortype_lookup(opname, true)) {
    // The block may be adding to another layout at this point; without this the disabled button
    // would not land in the menu's layout.
    uiBlock *block = layout->root->block;
    uiBlockLayoutSet(block, layout);
    uiButDefineOperator(block, BTYPE_PUSH, opname, layout->root->op_context, label, 0,
                        0, short(layout->w), kItemHeight, nullptr);
    return;
  }
  if (all == ENTRY_PLAIN) {
    uiItemOpFull(layout, opname, label, 0, nullptr, layout->root->op_context, 0);
  }
  else {
    uiItemOpBoolean(layout, opname, label, 0, "all", all);
  }
}

/* Singular or plural entries: an array gets an "all" and a "one" entry, else one entry. */
void entries_add(uiLayout *layout, const char *opname, bool array, const char *all_label,
                 const char *one_label, const char *single_label)
{
  // The label tells the user how far the operator reaches, so each one is paired with its matching
  // "all" value; a property that is no array uses ENTRY_ONE.
  if (array) {
    entry_add(layout, opname, all_label, ENTRY_ALL);
    entry_add(layout, opname, one_label, ENTRY_ONE);
  }
  else {
    entry_add(layout, opname, single_label, ENTRY_ONE);
  }
}

void property_entries_add(bContext *C, uiLayout *layout, uiBut *but)
{
  PointerRNA *ptr = &but->prop_owner;
  PropertyRNA *prop = but->prop_ref;
  const bool array = RNA_property_array_count(ptr, prop) > 0;
  const bool animatable = RNA_property_can_animate(ptr, prop) != 0;
  const bool on_frame = (but->flag & BUT_KEY_ON_FRAME) != 0;
  const bool driven = (but->flag & BUT_DRIVEN) != 0;
  // A key on the current frame is tested first, so a property with both a key and a driver still
  // gets the replace and delete entries. The insert entry needs a property that can be animated
  // and has no driver.
  if (on_frame) {
    entries_add(layout, "ANIM_OT_keyframe_insert_button", array, "Replace Keyframes",
                "Replace Single Keyframe", "Replace Keyframe");
    entries_add(layout, "ANIM_OT_keyframe_delete_button", array, "Delete Keyframes",
                "Delete Single Keyframe", "Delete Keyframe");
  }
  else if (!driven && animatable) {
    entries_add(layout, "ANIM_OT_keyframe_insert_button", array, "Insert Keyframes",
                "Insert Single Keyframe", "Insert Keyframe");
  }
  bool driver_rows = false;
  if (driven) {
    uiItemSeparator(layout);
    entries_add(layout, "ANIM_OT_driver_button_remove", array, "Delete Drivers",
                "Delete Single Driver", "Delete Driver");
    entry_add(layout, "ANIM_OT_copy_driver_button", "Copy Driver", ENTRY_PLAIN);
    // Remembers that a driver group was added, so that Paste Driver joins it instead of appearing
    // without its separator.
    driver_rows = true;
  }
  else if (!on_frame && animatable) {
    uiItemSeparator(layout);
    entries_add(layout, "ANIM_OT_driver_button_add", array, "Add Drivers", "Add Single Driver",
                "Add Driver");
    driver_rows = true;
  }
  // The hook is optional: when it is not set, or reports nothing to paste, the entry is left out.
  if (driver_rows && UI_hooks.driver_paste_available && UI_hooks.driver_paste_available(C)) {
    entry_add(layout, "ANIM_OT_paste_driver_button", "Paste Driver", ENTRY_PLAIN);
  }
  if (animatable) {
    uiItemSeparator(layout);
    entries_add(layout, "ANIM_OT_keyingset_button_add", array, "Add All to Keying Set",
                "Add Single to Keying Set", "Add to Keying Set");
    entry_add(layout, "ANIM_OT_keyingset_button_remove", "Remove from Keying Set", ENTRY_PLAIN);
  }
  uiItemSeparator(layout);
  entries_add(layout, "UI_OT_reset_default_button", array, "Reset All to Default Values",
              "Reset Single to Default Value", "Reset to Default Value");
  entry_add(layout, "UI_OT_copy_data_path_button", "Copy Data Path", ENTRY_PLAIN);
  entry_add(layout, "UI_OT_copy_to_selected_button", "Copy To Selected", ENTRY_PLAIN);
  uiItemSeparator(layout);
}

/* The key map item bound to the button's operator, with its key map; null when none. */
wmKeyMapItem *button_keymap_item(bContext *C, uiBut *but, wmKeyMap **r_keymap)
{
  *r_keymap = nullptr;
  if (!but->op_type) {
    return nullptr;
  }
  IDProperty *properties = but->op_props ? static_cast<IDProperty *>(but->op_props->data) : nullptr;
  // The lookup compares the operator's properties as well as its name, so two buttons running one
  // operator with different settings can have different shortcuts. An id of 0 means no match.
  const int id = WM_operator_shortcut_id(C, but->op_type->idname, but->op_context, properties,
                                         true, r_keymap);
  return id && *r_keymap ? WM_keymap_item_find_by_id(*r_keymap, id) : nullptr;
}

void operator_entries_add(bContext *C, uiLayout *layout, uiBut *but)
{
  uiBlock *block = layout->root->block;
  wmKeyMap *keymap = nullptr;
  wmKeyMapItem *kmi = button_keymap_item(C, but, &keymap);
  const short w = short(layout->w);
  // An item whose type lies outside this range is not offered for change or removal; the button is
  // then handled like one without a shortcut.
  if (kmi && kmi->type >= 32 && kmi->type <= 320) {
    uiBlockLayoutSet(block, layout);
    uiBut *change = uiButDefine(block, BTYPE_PUSH, 0, "Change Shortcut", 0, 0, w, kItemHeight,
                                nullptr, 0, 0, 0, 0, "");
    uiButCallbackSet(change, uiShortcutChangeOpen, but, nullptr);
    uiBut *remove = uiButDefine(block, BTYPE_PUSH, 0, "Remove Shortcut", 0, 0, w, kItemHeight,
                                nullptr, 0, 0, 0, 0, "");
    uiButCallbackSet(remove, uiShortcutRemove, but, nullptr);
  }
  else if (WM_keymap_from_opname(C, but->op_type->idname)) {
    uiBlockLayoutSet(block, layout);
    uiBut *add = uiButDefine(block, BTYPE_PUSH, 0, "Add Shortcut", 0, 0, w, kItemHeight, nullptr,
                             0, 0, 0, 0, "");
    uiButCallbackSet(add, uiShortcutAddOpen, but, nullptr);
  }
  uiItemSeparator(layout);
}

void documentation_entries_add(uiLayout *layout, uiBut *but)
{
  char doc_id[256];
  const char *description = nullptr;
  if (but->prop_ref) {
    // Properties are identified as struct and property joined by a dot, for example
    // "Object.location"; operators use their script form instead.
    std::snprintf(doc_id, sizeof(doc_id), "%s.%s",
                  RNA_struct_identifier_get(but->prop_owner.type),
                  RNA_property_identifier_get(but->prop_ref));
    description = RNA_property_ui_description(but->prop_ref);
  }
  else {
    WM_opname_to_script_form(doc_id, but->op_type->idname);
    description = but->op_type->tip;
  }
  if (WM_operatortype_lookup("WM_OT_doc_view", true)) {
    PointerRNA props = uiItemOpFull(layout, "WM_OT_doc_view", "View Docs", 0, nullptr,
                                    WM_OP_EXEC_DEFAULT, OP_ITEM_RETURN_PROPS);
    // The returned properties can be empty, and then there is nothing to hold doc_id.
    if (props.data) {
      RNA_string_set(&props, "doc_id", doc_id);
    }
  }
  else {
    entry_add(layout, "WM_OT_doc_view", "View Docs", ENTRY_PLAIN);
  }
  if (WM_operatortype_lookup("WM_OT_doc_edit", true)) {
    PointerRNA props = uiItemOpFull(layout, "WM_OT_doc_edit", "Submit Description", 0, nullptr,
                                    WM_OP_INVOKE_DEFAULT, OP_ITEM_RETURN_PROPS);
    if (props.data) {
      RNA_string_set(&props, "doc_id", doc_id);
      RNA_string_set(&props, "doc_new", description ? description : "");
    }
  }
  else {
    entry_add(layout, "WM_OT_doc_edit", "Submit Description", ENTRY_PLAIN);
  }
}

}  // namespace

namespace {

/* The block of a shortcut popup: the key map item's "type" as a key-capture field. */
uiBlock *shortcut_block(bContext *C, ARegion *region, uiBut *but, wmKeyMapItem *kmi,
                        unsigned int flags)
{
  uiBlock *block = uiBlockCreate(C, region, "_popup", EMBOSS_NORMAL);
  // The original button travels as the callback argument, so its label can be refreshed once the
  // popup has been handled.
  uiBlockHandleFuncSet(block, [](bContext *C, void *arg, int) {
    uiMenuItemShortcutUpdate(C, static_cast<uiBut *>(arg));
  }, but);
  uiBlockFlagAdd(block, flags);
  uiBlockDirectionSet(block, UI_DIR_CENTRE);
  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 200, 20, UI_style_get());
  StructRNA *type = RNA_struct_find("KeyMapItem");
  // Without a key map item the popup still opens, but holds no capture field.
  if (type && kmi) {
    PointerRNA ptr = {};
    ptr.type = type;
    ptr.data = kmi;
    uiItemR(layout, &ptr, "type", PROP_ITEM_KEY_CAPTURE, "", 0);
  }
  uiBlockPlaceLayouts(block, nullptr, nullptr);
  uiBlockPopupBoundsSet(block, 6, 100, 10);
  uiBlockFinish(C, block);
  return block;
}

uiBlock *shortcut_change_popup(bContext *C, ARegion *region, void *arg)
{
  auto *but = static_cast<uiBut *>(arg);
  wmKeyMap *keymap = nullptr;
  // Looked up again rather than passed in, since the popup receives the button as its single
  // argument.
  wmKeyMapItem *kmi = button_keymap_item(C, but, &keymap);
  return shortcut_block(C, region, but, kmi, BLOCK_CLOSE_ON_LEAVE | 0x4);
}

uiBlock *shortcut_add_popup(bContext *C, ARegion *region, void *arg)
{
  auto *but = static_cast<uiBut *>(arg);
  wmKeyMap *keymap = WM_keymap_from_opname(C, but->op_type->idname);
  // The item is created when the popup opens, before a key is chosen, because the capture field
  // needs an existing item to edit.
  wmKeyMapItem *kmi =
      keymap ? WM_keymap_item_add(keymap, but->op_type->idname, A, WM_EVENT_PRESS, 0, 0) :
               nullptr;
  if (kmi && but->op_props && but->op_props->data) {
    // The item gets its own copy of the button's properties, so the shortcut runs the operator
    // with the same settings and later lookups by properties can find it.
    kmi->properties = IDP_duplicate(static_cast<IDProperty *>(but->op_props->data));
  }
  return shortcut_block(C, region, but, kmi, 0x4);
}

}  // namespace

void uiShortcutChangeOpen(bContext *C, void *arg1, void * /*arg2*/)
{
  auto *but = static_cast<uiBut *>(arg1);
  uiButTimersStop(C, but);
  uiPupBlockOpen(C, shortcut_change_popup, but);
}

void uiShortcutAddOpen(bContext *C, void *arg1, void * /*arg2*/)
{
  auto *but = static_cast<uiBut *>(arg1);
  uiButTimersStop(C, but);
  uiPupBlockOpen(C, shortcut_add_popup, but);
}

void uiShortcutRemove(bContext *C, void *arg1, void * /*arg2*/)
{
  auto *but = static_cast<uiBut *>(arg1);
  wmKeyMap *keymap = nullptr;
  // No item is a normal outcome here; the label is refreshed in either case.
  if (wmKeyMapItem *kmi = button_keymap_item(C, but, &keymap)) {
    WM_keymap_item_delete(keymap, kmi);
  }
  uiMenuItemShortcutUpdate(C, but);
}

void uiMenuItemShortcutUpdate(bContext *C, uiBut *but)
{
  if (!but->op_type) {
    return;
  }
  char label[UI_LABELBUF_SIZE];
  ui_text_copy(label, but->label ? but->label : "", sizeof(label));
  // Drops the shortcut left by an earlier update. Without this, repeated calls would pile up as
  // "Save|Ctrl S|Ctrl S".
  if (char *bar = std::strchr(label, '|')) {
    *bar = '\0';
  }
  IDProperty *properties = but->op_props ? static_cast<IDProperty *>(but->op_props->data) : nullptr;
  char shortcut[128];
  if (WM_operator_shortcut_text(C, but->op_type->idname, but->op_context, properties, shortcut,
                                sizeof(shortcut))) {
    // Room for the bar and the terminator: "Save" and "Ctrl S" need 4 + 1 + 6 + 1 = 12 bytes.
    const size_t size = std::strlen(label) + 1 + std::strlen(shortcut) + 1;
    char *text = static_cast<char *>(MEM_alloc_block(size, "menu_block_set_keymaps"));
    std::snprintf(text, size, "%s|%s", label, shortcut);
    ui_but_label_set_bounded(but, text);
    MEM_free_block(text);
  }
  else {
    ui_but_label_set_bounded(but, label);
  }
  ui_but_update(but);
}

int uiButContextMenu(bContext *C, uiBut *but)
{
  // Returns 0 without opening a menu; the code below relies on at least one of the two being set,
  // and reads op_type unchecked when prop_ref is null.
  if (!but->prop_ref && !but->op_type) {
    return 0;
  }
  uiButTimersStop(C, but);
  const char *title = "<needs_name>";
  if (but->prop_ref) {
    title = RNA_property_ui_label(but->prop_ref);
  }
  else if (but->op_type->ui_name) {
    title = but->op_type->ui_name;
  }
  uiPupMenuRecord *pup = uiPupMenuBegin(C, title, 0);
  uiLayout *layout = uiPupMenuLayout(pup);
  uiLayoutOpContextSet(layout, WM_OP_INVOKE_DEFAULT);
  if (but->prop_ref) {
    property_entries_add(C, layout, but);
  }
  else {
    operator_entries_add(C, layout, but);
  }
  documentation_entries_add(layout, but);
  uiPupMenuFinish(C, pup);
  return 1;
}

