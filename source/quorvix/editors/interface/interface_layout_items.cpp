/* Layout items: the buttons of a data-access property chosen by its type and subtype, operator
 * buttons with preset properties, labels, separators, menu values and sub-menus. */
#include "UI_layout.h"

#include "UI_interface_icons.h"
#include "UI_search.h"

#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "rna_internal_types.h"
#include "UI_popup_handle.h"
#include "UI_style.h"
#include "WM_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "object_types.h"
#include "WM_event_types.h"
#include "windowmanager_types.h"
#include "screen_types.h"
#include "style_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

// Fills a block with the buttons that layout items stand for. Item functions make their layout the
// block's current one, work out a size and define buttons, which then land in that layout.
// Property items meet in uiItemRFull, which measures with item_prop_size and then picks
// array_buttons, enum_row, labelled_field or a single button from uiButDefineAutoR. Operator items
// end in uiItemOpFull and sub-menus in item_submenu; both take over the heap data handed to them,
// even when no button is made. The block's current layout and emboss are shared state, so a helper
// that opens a nested row or column has to put the outer layout back before it returns.
constexpr int UNIT = 20;
/* PropertyRNA flags. */
constexpr int PROP_FLAG_HIDDEN = 0x80000;
// Tested by rna_search_items: when set, the item that owns the edited property is left out of its
// own search list.
constexpr int PROP_FLAG_NEVER_SELF = 0x100000;

// Pairs the option names with their PROP_ITEM flags. The null entry marks the end, as the table
// carries no count, so new options go before it.
const uiItemScriptOption UI_item_script_options[] = {
    {"expand", PROP_ITEM_EXPAND},         {"slider", PROP_ITEM_SLIDER},
    {"toggle", PROP_ITEM_TOGGLE},         {"icon_only", PROP_ITEM_ICON_ONLY},
    {"event", PROP_ITEM_KEY_CAPTURE},     {"full_event", PROP_ITEM_KEY_BINDING},
    {"no_bg", PROP_ITEM_NO_EMBOSS},       {nullptr, 0},
};

// Buttons are defined on a block and not on a layout, so the block must be told which layout
// receives them. Without this call a new button would land in whichever layout was current last.
static uiBlock *item_begin(uiLayout *layout)
{
  uiBlock *block = layout->root->block;
  uiBlockLayoutSet(block, layout);
  return block;
}

// Compact items are as wide as their text. The others ask for a fixed ten units, which the layout
// may then stretch.
static bool is_compact(const uiLayout *layout)
{
  return layout->root->type == LAYOUT_HEADER || layout->alignment != LAYOUT_ALIGN_EXPAND;
}

static bool in_menu(const uiLayout *layout) { return layout->root->type == LAYOUT_MENU; }

// With a text 48 wide and the default pad, a compact layout gives 48 + 30 = 78. An expanding
// layout gives 10 * 20 = 200 whatever the text is.
static int text_item_width(const uiLayout *layout, const char *name, int pad = 30)
{
  return is_compact(layout) ? UI_style_text_width(name) + pad : 10 * UNIT;
}

// An icon without text takes one square unit. The name must not be null here, so callers turn null
// into an empty string first.
static int named_item_width(const uiLayout *layout, const char *name, int icon)
{
  if (icon && !name[0]) {
    return UNIT;
  }
  return text_item_width(layout, name);
}

// Puts a greyed, locked label with the missing name where the item would have been, so a wrong
// identifier shows in the interface and the items around it still draw.
static void not_found_label(uiLayout *layout, const char *name)
{
  uiBlock *block = item_begin(layout);
  uiBut *but = uiButDefine(block, BTYPE_LABEL, 0, name, 0, 0, short(text_item_width(layout, name)),
                           UNIT, nullptr, 0, 0, 0, 0, "");
  if (but) {
    but->flag |= BUT_DISABLED;
    but->lock = 1;
    but->lock_message = "";
  }
}

/* Sizes. */

/* The current item's name when it has no icon, else "": an icon-only menu of such an item
 * shows its text instead (the menu button draws the current item). */
static std::string enum_current_text_without_icon(const uiLayout *layout, PointerRNA *ptr,
                                                  PropertyRNA *prop)
{
  // The list may be built on demand for this context. The free_items result tells whether it
  // belongs to us and has to be freed below.
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(layout->root->block->context, ptr, prop, &items, &count,
                              &free_items);
  const int current = RNA_property_enum_read(ptr, prop);
  std::string text;
  for (int i = 0; items && i < count; i++) {
    // Entries with an empty identifier are headings or separators, and their value must not be
    // taken for the current one.
    if (items[i].identifier && items[i].identifier[0] && items[i].value == current) {
      if (!items[i].icon && items[i].name) {
        // Copied into the string because the list, and the name with it, may be freed before
        // returning.
        text = items[i].name;
      }
      break;
    }
  }
  if (free_items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  return text;
}

// Works out the width and height an item asks for. The icon is both input and output: an unnamed
// boolean without one is given ICON_DOT here, and the caller must go on with the changed value.
static void item_prop_size(bool icon_only, PropertyRNA *prop, uiLayout *layout, const char *name,
                           int *icon, PointerRNA *ptr, int index, int *r_w, int *r_h)
{
  const PropertyType type = RNA_property_value_type(prop);
  const int subtype = RNA_property_value_subtype(prop);
  const int length = RNA_property_array_count(ptr, prop);
  // Declared at function level because name may point into its buffer until the width has been
  // measured.
  std::string item_text;
  if (icon_only && type == PROP_ENUM && !*icon && index != -2) {
    item_text = enum_current_text_without_icon(layout, ptr, prop);
    if (!item_text.empty()) {
      name = item_text.c_str();
    }
  }
  if (!name[0] && !icon_only) {
    if (type == PROP_STRING || type == PROP_ENUM || type == PROP_POINTER) {
      // Used for measuring and never drawn: a compact field without a name would otherwise get
      // only the padding, leaving no room for its value.
      name = "non-empty text";
    }
    else if (type == PROP_BOOLEAN && !*icon) {
      *icon = ICON_DOT;
    }
  }
  const bool compact = is_compact(layout);
  // Base width before the extras for each type. A compact number field with a text 20 wide gets 20
  // + 30 here and 60 more below, 110 in all.
  int w = (*icon && !name[0]) ? UNIT : (compact ? UI_style_text_width(name) + 30 : 10 * UNIT);
  int h = UNIT;
  if (index == -1 && length > 0) {
    // Whole arrays need one row for the name or icon, if there is one, plus rows for the elements.
    // A named vector of 3 asks for 20 + 3 * 20 = 80.
    h = (name[0] || *icon) ? UNIT : 0;
    if (subtype == PROP_MATRIX) {
      // Takes the matrix as square: 16 elements give ceil(sqrt(16)) = 4 rows, so 80, or 100 with a
      // name row.
      h += int(std::ceil(std::sqrt(float(length)))) * UNIT;
    }
    else if (subtype == PROP_LAYER || subtype == PROP_LAYER_MEMBERSHIP) {
      // Layer buttons are laid out in two rows whatever the length, see array_buttons.
      h += 2 * UNIT;
    }
    else {
      h += length * UNIT;
    }
  }
  else if (compact) {
    if (type == PROP_BOOLEAN && name[0]) {
      w += 4;
    }
    else if (type == PROP_INT || type == PROP_FLOAT) {
      w += 60;
    }
    else if (type == PROP_ENUM) {
      w += 5;
    }
  }
  *r_w = w;
  *r_h = h;
}

/* The single button that fits a property. */

uiBut *uiButDefineAutoR(uiBlock *block, PointerRNA *ptr, PropertyRNA *prop, int index,
                        const char *name, int icon, int x, int y, int w, int h)
{
  // Custom properties are addressed by a quoted key in brackets, so one called size becomes
  // ["size"]. Registered properties use their plain identifier.
  std::string path = RNA_property_is_id_property(prop) ?
                         "[\"" + std::string(RNA_property_identifier_get(prop)) + "\"]" :
                         RNA_property_identifier_get(prop);
  // Points into path, so path has to live until the button has been defined.
  const char *propname = path.c_str();
  const short sw = short(w), sh = short(h);
  const bool whole_array = index == -1 && RNA_property_is_array(prop);
  uiBut *but = nullptr;
  switch (RNA_property_value_type(prop)) {
    case PROP_BOOLEAN:
      if (whole_array) {
        // No single button can show a whole boolean array. Null tells the caller to make one
        // button per element.
        return nullptr;
      }
      if (icon) {
        but = name && name[0] ?
                  uiButDefineIconTextR(block, BTYPE_ICONTOGGLE, 0, icon, name, x, y, sw, sh, ptr,
                                       propname, index, 0, 0, -1, -1, nullptr) :
                  uiButDefineIconR(block, BTYPE_ICONTOGGLE, 0, icon, x, y, sw, sh, ptr, propname,
                                   index, 0, 0, -1, -1, nullptr);
      }
      else {
        but = uiButDefineR(block, BTYPE_OPTION, 0, name, x, y, sw, sh, ptr, propname, index, 0,
                           0, -1, -1, nullptr);
      }
      break;
    case PROP_INT:
    case PROP_FLOAT: {
      const int subtype = RNA_property_value_subtype(prop);
      if (whole_array) {
        // Colours are the one kind of number array with a button for the whole value, the swatch.
        // Other arrays return null, as boolean ones do.
        if (subtype != PROP_COLOR && subtype != PROP_COLOR_GAMMA) {
          return nullptr;
        }
        but = uiButDefineR(block, BTYPE_COLOR, 0, name, x, y, sw, sh, ptr, propname, 0, 0, 0, -1,
                           -1, nullptr);
      }
      else {
        // Percentages and factors get a slider from the start. Other numbers start as
        // BTYPE_NUMBER, which callers may change to a slider when PROP_ITEM_SLIDER is set.
        const int type =
            (subtype == PROP_PERCENTAGE || subtype == PROP_FACTOR) ? BTYPE_NUMSLIDER : BTYPE_NUMBER;
        but = uiButDefineR(block, type, 0, name, x, y, sw, sh, ptr, propname, index, 0, 0, -1,
                           -1, nullptr);
      }
      break;
    }
    case PROP_STRING:
      if (icon && name && name[0]) {
        but = uiButDefineIconTextR(block, BTYPE_TEXT, 0, icon, name, x, y, sw, sh, ptr, propname,
                                   index, 0, 0, -1, -1, nullptr);
      }
      else if (icon) {
        but = uiButDefineIconR(block, BTYPE_TEXT, 0, icon, x, y, sw, sh, ptr, propname, index, 0,
                               0, -1, -1, nullptr);
      }
      else {
        but = uiButDefineR(block, BTYPE_TEXT, 0, name, x, y, sw, sh, ptr, propname, index, 0, 0,
                           -1, -1, nullptr);
      }
      break;
    case PROP_ENUM:
      // The name and icon arguments are not used for enums; the null text leaves the menu button
      // to show the current item.
      but = uiButDefineR(block, BTYPE_MENU, 0, nullptr, x, y, sw, sh, ptr, propname, index, 0, 0,
                         -1, -1, nullptr);
      break;
    case PROP_POINTER: {
      int target_icon = RNA_struct_icon(RNA_property_target_struct(ptr, prop));
      // ICON_DOT is what a struct without an icon of its own reports here, so it is treated as no
      // icon.
      if (target_icon == ICON_DOT) {
        target_icon = 0;
      }
      but = uiButDefineIconTextR(block, BTYPE_IDPOINTER, 0, target_icon, name, x, y, sw, sh, ptr,
                                 propname, index, 0, 0, -1, -1, nullptr);
      break;
    }
    case PROP_COLLECTION: {
      char text[64];
      snprintf(text, sizeof(text), "%d items", RNA_property_array_count(ptr, prop));
      but = uiButDefine(block, BTYPE_LABEL, 0, text, x, y, sw, sh, nullptr, 0, 0, 0, 0, nullptr);
      if (but) {
        // The item count is information only, so the label is disabled.
        but->flag |= BUT_DISABLED;
      }
      break;
    }
    default:
      break;
  }
  return but;
}

/* Arrays, enums and labelled fields. */

/* A layer-membership click leaves only the clicked layer set, unless shift adds it. */
static void layer_membership_apply(bContext *C, void *arg1, void * /*arg2*/)
{
  auto *but = static_cast<uiBut *>(arg1);
  wmWindow *win = C ? CTX_get_window(C) : nullptr;
  // The window, and its last event, can be missing; the click then counts as one without shift.
  const bool shift = win && win->eventstate && win->eventstate->shift_key;
  PointerRNA owner = but->prop_owner;
  PropertyRNA *prop = but->prop_ref;
  if (!prop) {
    return;
  }
  // The button has already changed its own element when this runs. Without shift the whole array
  // is rewritten: clicking index 2 of 4 leaves 0, 0, 1, 0. With shift the other elements stay as
  // they were.
  if (!shift) {
    const int length = RNA_property_array_count(&owner, prop);
    for (int i = 0; i < length; i++) {
      RNA_property_boolean_write_index(&owner, prop, i, i == but->prop_index);
    }
  }
  RNA_property_update_in_context(C, &owner, prop);
  // The loop above may have changed elements shown by other buttons, which would keep drawing
  // their old state until refreshed.
  for (uiBut *other = static_cast<uiBut *>(but->block->buttons.first); other;
       other = other->next) {
    ui_but_update(other);
  }
}

static void layer_button(uiBlock *block, PointerRNA *ptr, PropertyRNA *prop, int subtype,
                         int index, int x, int y, int unit)
{
  // The blank icon matters: with icon 0 uiButDefineAutoR would make a labelled option button and
  // not a small icon toggle.
  uiBut *but = uiButDefineAutoR(block, ptr, prop, index, "", ICON_BLANK1, x, y, unit, unit);
  if (but && subtype == PROP_LAYER_MEMBERSHIP) {
    // The button is its own callback argument, since layer_membership_apply reads the owner,
    // property and index from it.
    uiButCallbackSet(but, layer_membership_apply, but, nullptr);
  }
}

// Draws a property array as an optional label followed by one of four arrangements: layer grid,
// matrix grid, colour swatch or one button per element. The elements go into a nested aligned
// layout that follows the direction of the parent.
static void array_buttons(uiLayout *layout, uiBlock *block, PointerRNA *ptr, PropertyRNA *prop,
                          const char *name, int icon, int length, int w, int flags)
{
  const PropertyType type = RNA_property_value_type(prop);
  const int subtype = RNA_property_value_subtype(prop);
  const int parent = layout->item.itemtype;
  uiLayout *sub = (parent == ITEM_LAYOUT_ROW || parent == ITEM_LAYOUT_OVERLAP ||
                   parent == ITEM_LAYOUT_ROOT) ?
                      uiLayoutRow(layout, 1) :
                      uiLayoutColumn(layout, 1);
  // The elements should touch and read as one control, so the nested layout gets no spacing.
  sub->space = 0;
  if (name[0]) {
    uiButDefine(block, BTYPE_LABEL, 0, name, 0, 0, short(w), UNIT, nullptr, 0, 0, 0, 0, "");
  }
  const bool icon_only = flags & PROP_ITEM_ICON_ONLY;
  if (type == PROP_BOOLEAN && (subtype == PROP_LAYER || subtype == PROP_LAYER_MEMBERSHIP)) {
    const int unit = 15;
    // The layers stand in two rows, split into two side-by-side groups from 20 layers up. With 32
    // layers a group is 8 wide: the first holds 0-7 above 16-23, the second 8-15 above 24-31. With
    // 16 layers one group holds 0-7 above 8-15.
    const int group = length < 20 ? length / 2 : length / 4;
    const int groups = length < 20 ? 1 : 2;
    // From here buttons keep the x and y they are given, which the grid needs; a row or column
    // would place them one after another.
    uiLayoutAbsolute(sub, 0);
    const int spacex = layout->root->style ? layout->root->style->buttonspacex : 0;
    int x = 0;
    for (int g = 0; g < groups; g++) {
      const int start = g * group;
      // Each group is aligned by itself, so that its buttons join up while the gap between groups
      // stays visible.
      uiBlockAlignStart(block);
      for (int a = 0; a < group; a++) {
        // The upper row sits at y = unit and the lower one at 0, because y grows upwards.
        layer_button(block, ptr, prop, subtype, start + a, x + unit * a, unit, unit);
      }
      for (int a = 0; a < group; a++) {
        layer_button(block, ptr, prop, subtype, start + length / 2 + a, x + unit * a, 0, unit);
      }
      uiBlockAlignStop(block);
      // Moves past the group plus the style's gap: with 8 columns and a gap of 8 the second group
      // starts at 8 * 15 + 8 = 128.
      x += group * unit + spacex;
    }
  }
  else if (subtype == PROP_MATRIX) {
    int dims[3] = {0, 0, 0};
    // The grid needs exactly two dimensions; a matrix property with any other shape shows its
    // label and no elements.
    if (RNA_property_array_dims(ptr, prop, dims) == 2) {
      uiLayoutAbsolute(sub, 1);
      const int d0 = dims[0], d1 = dims[1];
      for (int a = 0; a < length; a++) {
        // The first dimension gives the number of columns, and elements run row by row from the
        // top. In a 4 by 4 matrix with w = 200, element 6 is in column 2 and row 1: x = 50 * 2 =
        // 100, y = (4 - 1) * 20 = 60.
        const int col = a % d0;
        uiBut *but = uiButDefineAutoR(block, ptr, prop, a, "", 0, (w / d0) * col,
                                      (d1 - a / d0) * UNIT, w / d0, UNIT);
        if (but && (flags & PROP_ITEM_SLIDER) && but->type == BTYPE_NUMBER) {
          but->type = BTYPE_NUMSLIDER;
        }
      }
    }
  }
  else if ((subtype == PROP_COLOR || subtype == PROP_COLOR_GAMMA) && !(flags & PROP_ITEM_EXPAND)) {
    uiButDefineAutoR(block, ptr, prop, -1, "", 0, 0, 0, w, UNIT);
    // A fourth channel is alpha, which gets its own number field below the swatch.
    if (length == 4) {
      uiBut *but = uiButDefineAutoR(block, ptr, prop, 3, "A:", 0, 0, 0, w, UNIT);
      if (but && (flags & PROP_ITEM_SLIDER) && but->type == BTYPE_NUMBER) {
        but->type = BTYPE_NUMSLIDER;
      }
    }
  }
  else {
    for (int a = 0; a < length; a++) {
      // Elements are named by their letter, such as X: for numbers and a bare X for booleans. A
      // property without letters, or an icon-only item, gets unnamed buttons.
      const char letter = RNA_property_array_item_letter(prop, a);
      char text[4] = "";
      if (letter && !icon_only) {
        text[0] = letter;
        if (type != PROP_BOOLEAN) {
          text[1] = ':';
        }
      }
      uiBut *but = uiButDefineAutoR(block, ptr, prop, a, text, icon, 0, 0, w, UNIT);
      if (!but) {
        continue;
      }
      // The flags only convert the plain button types. A percentage is a slider already, and a
      // boolean with an icon is an icon toggle that stays as it is.
      if ((flags & PROP_ITEM_SLIDER) && but->type == BTYPE_NUMBER) {
        but->type = BTYPE_NUMSLIDER;
      }
      if ((flags & PROP_ITEM_TOGGLE) && but->type == BTYPE_OPTION) {
        but->type = BTYPE_TOGGLE;
      }
    }
  }
  // Buttons of the next item would otherwise end up inside the nested layout.
  uiBlockLayoutSet(block, layout);
}

// Shows an enum as one radio button per value. A null name means each button carries its item's
// name, while an empty name hides the texts of items. The radio buttons share the property and
// differ in the value they carry.
static void enum_row(uiLayout *layout, uiBlock *block, PointerRNA *ptr, PropertyRNA *prop,
                     const char *name, int icon_only)
{
  const int parent = layout->item.itemtype;
  // Created for its effect on the block: the new row or column becomes the current layout and
  // collects the buttons below, so the variable itself is not needed.
  uiLayout *sub = (parent == ITEM_LAYOUT_ROW || parent == ITEM_LAYOUT_OVERLAP ||
                   parent == ITEM_LAYOUT_ROOT) ?
                      uiLayoutRow(layout, 1) :
                      uiLayoutColumn(layout, 1);
  (void)sub;
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(block->context, ptr, prop, &items, &count, &free_items);
  const char *propname = RNA_property_identifier_get(prop);
  for (int i = 0; items && items[i].identifier; i++) {
    // Headings and separators have an empty identifier and no value to select. The list ends at a
    // null identifier.
    if (!items[i].identifier[0]) {
      continue;
    }
    const char *text = (name && !name[0]) ? "" : items[i].name;
    const int icon = items[i].icon;
    const int w = (icon && !text[0]) || icon_only ? UNIT : text_item_width(layout, text);
    if (icon && (icon_only || !text[0])) {
      uiButDefineIconR(block, BTYPE_RADIO, 0, icon, 0, 0, short(w), UNIT, ptr, propname, -1, 0,
                       float(items[i].value), -1, -1, nullptr);
    }
    else if (icon) {
      uiButDefineIconTextR(block, BTYPE_RADIO, 0, icon, text, 0, 0, short(w), UNIT, ptr,
                           propname, -1, 0, float(items[i].value), -1, -1, nullptr);
    }
    else {
      uiButDefineR(block, BTYPE_RADIO, 0, text, 0, 0, short(w), UNIT, ptr, propname, -1, 0,
                   float(items[i].value), -1, -1, nullptr);
    }
  }
  if (free_items) {
    // Has to wait until the loop is done, since the button texts are read straight from the list.
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  uiBlockLayoutSet(block, layout);
}

// Guards the cast to wmKeyMapItem in labelled_field. The type is looked up by name, and a null
// data pointer is refused even when the type matches.
static bool is_keymap_item(const PointerRNA *ptr)
{
  StructRNA *keymap_item_type = RNA_struct_find("KeyMapItem");
  return keymap_item_type && ptr->data && ptr->type == keymap_item_type;
}

/* The modifiers the key-binding field recorded become the item's. */
static void keymap_item_modifiers_store(bContext * /*C*/, void *arg1, void * /*arg2*/)
{
  auto *but = static_cast<uiBut *>(arg1);
  PointerRNA owner = but->prop_owner;
  // Each bit of the recorded mask maps to one property: 0x5 sets shift and alt. The zero bits are
  // written too, so modifiers of the former binding are cleared.
  RNA_boolean_set(&owner, "shift", (but->hotkey_mods & 0x1) != 0);
  RNA_boolean_set(&owner, "ctrl", (but->hotkey_mods & 0x2) != 0);
  RNA_boolean_set(&owner, "alt", (but->hotkey_mods & 0x4) != 0);
  RNA_boolean_set(&owner, "oskey", (but->hotkey_mods & 0x8) != 0);
}

// Builds a row of an optional label and the field that suits the subtype and flags, and returns
// the last button made. For paths that is the browse button and not the text field, so callers
// must check the type before treating the result as the field.
static uiBut *labelled_field(PropertyRNA *prop, const char *name, uiLayout *layout,
                             uiBlock *block, int icon, PointerRNA *ptr, int index, int w, int h,
                             int flags)
{
  uiLayout *sub = uiLayoutRow(layout, 0);
  if (name[0]) {
    uiButDefine(block, BTYPE_LABEL, 0, name, 0, 0, short(w / 3), short(h), nullptr, 0, 0, 0, 0,
                "");
    // The label takes a third and the field the rest: 200 splits into 66 and 134. Subtracting the
    // same rounded value keeps the total at 200.
    w -= w / 3;
  }
  const int subtype = RNA_property_value_subtype(prop);
  uiBut *but;
  if (subtype == PROP_FILEPATH || subtype == PROP_DIRPATH) {
    // A nested aligned row joins the path field and its browse button. The field gives up one unit
    // of width for the button.
    uiLayoutRow(sub, 1);
    uiButDefineAutoR(block, ptr, prop, index, "", icon, 0, 0, w - UNIT, h);
    // This button must directly follow the path field, because uiFileBrowseTargetProperty finds
    // the property to fill by stepping back one button from it.
    but = uiButDefineIconOperator(block, BTYPE_PUSH, "BUTTONS_OT_file_browse", 1, ICON_FILESEL,
                                  0, 0, UNIT, short(h), "Browse for file or directory");
  }
  else if (subtype == PROP_DIRECTION) {
    but = uiButDefineR(block, BTYPE_NORMAL, 0, "", 0, 0, 100, 100, ptr,
                       RNA_property_identifier_get(prop), index, 0, 0, -1, -1, nullptr);
  }
  else if (flags & PROP_ITEM_KEY_CAPTURE) {
    but = uiButDefineR(block, BTYPE_KEYEVENT, 0, name, 0, 0, short(w), short(h), ptr,
                       RNA_property_identifier_get(prop), index, 0, 0, -1, -1, nullptr);
  }
  else if ((flags & PROP_ITEM_KEY_BINDING) && is_keymap_item(ptr)) {
    char keytext[128];
    WM_keymap_item_to_text(static_cast<wmKeyMapItem *>(ptr->data), keytext, sizeof(keytext));
    but = uiButDefineR(block, BTYPE_HOTKEY, 0, keytext, 0, 0, short(w), short(h), ptr,
                       RNA_property_identifier_get(prop), 0, 0, 0, -1, -1, nullptr);
    if (but) {
      // The property itself holds just the key, so the modifiers caught by the field are written
      // to the item by this callback.
      uiButCallbackSet(but, keymap_item_modifiers_store, but, nullptr);
      if (flags & PROP_ITEM_IMMEDIATE) {
        uiButFlagAdd(but, BUT_IMMEDIATE);
      }
    }
  }
  else {
    const bool enum_label = RNA_property_value_type(prop) == PROP_ENUM &&
                            !(flags & PROP_ITEM_ICON_ONLY);
    but = uiButDefineAutoR(block, ptr, prop, index, enum_label ? nullptr : "", icon, 0, 0, w, h);
  }
  uiBlockLayoutSet(block, layout);
  return but;
}

/* Search fields over a collection. */

static int ci_compare(const std::string &a, const std::string &b)
{
  return strcasecmp(a.c_str(), b.c_str());
}

// Lower-cases copies of both strings byte by byte and looks for a substring. An empty needle
// matches everything, so an empty search field lists the whole collection. The unsigned char
// parameter keeps tolower away from negative values, for which it is undefined.
static bool contains_case_insensitive(const char *haystack, const char *needle)
{
  std::string h = haystack, n = needle;
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return char(tolower(c)); });
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(tolower(c)); });
  return h.find(n) != std::string::npos;
}

// Fills the search list of a button set up by but_make_search: walks the collection, keeps the
// names that contain the text, sorts them without regard to case and adds them with their
// collection index.
static void rna_search_items(const bContext *C, void *arg, const char *text, void *items)
{
  uiBut *but = static_cast<uiBut *>(arg);
  if (!but->search_ref) {
    return;
  }
  struct Entry {
    std::string name;
    int index;
    int icon;
  };
  std::vector<Entry> list;
  // The flag is read from the edited property when the button has one, otherwise from the
  // collection.
  const bool skip_self = RNA_property_flags_get(but->prop_ref ? but->prop_ref : but->search_ref) &
                         PROP_FLAG_NEVER_SELF;
  CollectionIterator iter = {};
  int index = 0;
  // The index advances in the loop header, so skipped items are counted as well and each entry
  // keeps its true position in the collection.
  for (RNA_property_collection_start(&but->search_owner, but->search_ref, &iter); iter.valid;
       RNA_property_collection_advance(&iter), index++) {
    if (skip_self && iter.ptr.data == but->prop_owner.data) {
      continue;
    }
    char fixed[128];
    // Short names are written to the local buffer and longer ones are allocated, which is why the
    // pointer is compared with the buffer before freeing.
    char *name = RNA_struct_name_read_alloc(&iter.ptr, fixed, sizeof(fixed));
    if (!name) {
      // Items without a name cannot be searched for or shown.
      continue;
    }
    if (contains_case_insensitive(name, text)) {
      int icon = 0;
      if (iter.ptr.type && RNA_struct_is_id_type(iter.ptr.type)) {
        icon = UI_id_icon_get(const_cast<bContext *>(C), static_cast<ID *>(iter.ptr.data), 1);
      }
      Entry entry{name, index, icon};
      /* Stable insertion by name. */
      auto at = std::upper_bound(list.begin(), list.end(), entry,
                                 [](const Entry &a, const Entry &b) {
                                   return ci_compare(a.name, b.name) < 0;
                                 });
      list.insert(at, entry);
    }
    // The entry holds its own copy of the name, so an allocated one can go now.
    if (name != fixed) {
      MEM_free_block(name);
    }
  }
  RNA_property_collection_finish(&iter);
  for (const Entry &entry : list) {
    // A false result means the list takes no more entries. As the entries are sorted, those left
    // out are the last by name.
    if (!uiSearchItemsAppend(items, entry.name.c_str(),
                             reinterpret_cast<void *>(intptr_t(entry.index)), entry.icon)) {
      break;
    }
  }
}

/* The first collection of the main database holding items of type. */
static bool main_collection_of_type(StructRNA *type, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  PointerRNA root;
  RNA_pointer_make_for_root(&root);
  // Without a root type or a wanted type there is nothing to compare, and a null type must not
  // match a collection that has none.
  if (!root.type || !type) {
    return false;
  }
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(root.type->cont.properties.first); prop;
       prop = prop->next) {
    if (RNA_property_value_type(prop) == PROP_COLLECTION &&
        RNA_property_target_struct(&root, prop) == type) {
      *r_ptr = root;
      *r_prop = prop;
      return true;
    }
  }
  return false;
}

// Turns a defined button into a search field. A pointer property given no collection searches the
// main database for one that holds its target type; if there is none, the button is left as it
// was.
static void but_make_search(uiBut *but, PointerRNA *ptr, PropertyRNA *prop, PointerRNA *searchptr,
                            PropertyRNA *search_ref)
{
  PointerRNA found = {};
  if (!search_ref && RNA_property_value_type(prop) == PROP_POINTER) {
    if (!main_collection_of_type(RNA_property_target_struct(ptr, prop), &found, &search_ref)) {
      return;
    }
    // Points at a local, which is fine because the pointer is copied into the button by value
    // below.
    searchptr = &found;
  }
  if (!search_ref) {
    return;
  }
  but->type = BTYPE_SEARCH_MENU;
  // Raises the limit to at least 256 and keeps a larger one.
  but->hard_max = std::max(but->hard_max, 256.0f);
  but->search_owner = *searchptr;
  but->search_ref = search_ref;
  but->flag |= BUT_UNDO | BUT_TEXT_LEFT | BUT_ICON_LEFT;
  but->search_fill = rna_search_items;
  // The button is its own argument: rna_search_items takes the collection, its owner and the
  // edited property from it.
  but->search_fill_arg = but;
}

/* Property items. */

void uiItemRFull(uiLayout *layout, PointerRNA *ptr, PropertyRNA *prop, int index, int value,
                 int flags, const char *name, int icon)
{
  // The index selects what is drawn: -1 the property as a whole, -2 the single enum value passed
  // in value, and 0 or more one array element.
  uiBlock *block = item_begin(layout);
  const PropertyType type = RNA_property_value_type(prop);
  const bool is_array = RNA_property_is_array(prop);
  const int length = RNA_property_array_count(ptr, prop);
  // A null name asks for the property's own label, while an empty one asks for no text at all.
  std::string text = name ? name : RNA_property_ui_label(prop);
  if (!icon) {
    icon = RNA_property_ui_icon(prop);
  }
  // Fields whose value follows the name get a colon, so Size becomes Size: here. Single booleans
  // and single enum values are their own text and get none, nor do names of 127 bytes or more.
  if (!text.empty() && text.size() < 127 &&
      ((type == PROP_BOOLEAN && is_array && index == -1) || type == PROP_INT ||
       type == PROP_FLOAT || type == PROP_STRING || type == PROP_POINTER ||
       (type == PROP_ENUM && index != -2))) {
    text += ":";
  }
  // Menus show state with a checkbox icon, which replaces any icon passed in: ticked for a true
  // boolean, or for the enum value that is the current one.
  if (in_menu(layout)) {
    if (type == PROP_BOOLEAN && !is_array) {
      icon = RNA_property_boolean_read(ptr, prop) ? ICON_CHECKBOX_HLT : ICON_CHECKBOX_DEHLT;
    }
    else if (type == PROP_ENUM && index == -2) {
      icon = RNA_property_enum_read(ptr, prop) == value ? ICON_CHECKBOX_HLT : ICON_CHECKBOX_DEHLT;
    }
  }
  const bool icon_only = flags & PROP_ITEM_ICON_ONLY;
  int w, h;
  // Has to come after the icon and text are settled and before any button is made, because it
  // measures both and may set the icon.
  item_prop_size(icon_only, prop, layout, text.c_str(), &icon, ptr, index, &w, &h);
  if (flags & PROP_ITEM_NO_EMBOSS) {
    uiBlockEmbossSet(block, EMBOSS_NONE);
  }
  // An array with no elements does not come here and falls through to the branches for its type.
  if (index == -1 && is_array && length > 0) {
    array_buttons(layout, block, ptr, prop, text.c_str(), icon, length, w, flags);
  }
  else if (type == PROP_ENUM && index == -2) {
    const char *propname = RNA_property_identifier_get(prop);
    if (icon && (text.empty() || icon_only)) {
      uiButDefineIconR(block, BTYPE_RADIO, 0, icon, 0, 0, short(w), short(h), ptr, propname, -1,
                       0, float(value), -1, -1, nullptr);
    }
    else if (icon) {
      uiButDefineIconTextR(block, BTYPE_RADIO, 0, icon, text.c_str(), 0, 0, short(w), short(h),
                           ptr, propname, -1, 0, float(value), -1, -1, nullptr);
    }
    else {
      uiButDefineR(block, BTYPE_RADIO, 0, text.c_str(), 0, 0, short(w), short(h), ptr, propname,
                   -1, 0, float(value), -1, -1, nullptr);
    }
  }
  else if (type == PROP_ENUM && (flags & PROP_ITEM_EXPAND)) {
    // Passes the caller's name and not text, because enum_row must tell null from empty and text
    // has already replaced null with the label.
    enum_row(layout, block, ptr, prop, name, icon_only);
  }
  else if (type == PROP_ENUM || type == PROP_STRING || type == PROP_POINTER) {
    uiBut *but = labelled_field(prop, text.c_str(), layout, block, icon, ptr, index, w, h, flags);
    // labelled_field may return a browse or key button, so only a real pointer field is turned
    // into a search field.
    if (but && type == PROP_POINTER && but->type == BTYPE_IDPOINTER) {
      but_make_search(but, ptr, prop, nullptr, nullptr);
    }
  }
  else {
    uiBut *but = uiButDefineAutoR(block, ptr, prop, index, icon_only ? "" : text.c_str(), icon, 0,
                                  0, w, h);
    // A number that takes the whole width can be shown as a slider, and an option as a toggle;
    // buttons of other types ignore these flags.
    if (but && (flags & PROP_ITEM_SLIDER) && but->type == BTYPE_NUMBER) {
      but->type = BTYPE_NUMSLIDER;
    }
    if (but && (flags & PROP_ITEM_TOGGLE) && but->type == BTYPE_OPTION) {
      but->type = BTYPE_TOGGLE;
    }
  }
  if (flags & PROP_ITEM_NO_EMBOSS) {
    // Emboss belongs to the block, so without this the following items would be drawn without it
    // too.
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
  }
}

// Looks the property up by name and draws it whole. An unknown name is printed and leaves a
// disabled label in its place.
void uiItemR(uiLayout *layout, PointerRNA *ptr, const char *propname, int flags,
             const char *name, int icon)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    item_begin(layout);
    printf("uiItemR: property not found: %s\n", propname);
    not_found_label(layout, propname);
    return;
  }
  uiItemRFull(layout, ptr, prop, -1, 0, flags, name, icon);
}

// A field for a pointer or string that is chosen from a given collection, not from the main
// database. The checks run before the layout is touched, so a failing call prints a message and
// adds no item.
void uiItemPointerR(uiLayout *layout, PointerRNA *ptr, const char *propname,
                    PointerRNA *searchptr, const char *searchpropname, const char *name, int icon)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    printf("uiItemPointerR: property not found: %s\n", propname);
    return;
  }
  const PropertyType type = RNA_property_value_type(prop);
  if (type != PROP_POINTER && type != PROP_STRING) {
    printf("uiItemPointerR: property %s must be a pointer or string.\n", propname);
    return;
  }
  PropertyRNA *searchprop = RNA_struct_lookup_property(searchptr, searchpropname);
  if (!searchprop || RNA_property_value_type(searchprop) != PROP_COLLECTION) {
    printf("uiItemPointerR: search collection property not found: %s\n", searchpropname);
    return;
  }
  uiBlock *block = item_begin(layout);
  if (!icon) {
    // The icon comes from the type being chosen: the pointer's target, or for a string the type of
    // the collection's items.
    StructRNA *target = type == PROP_POINTER ? RNA_property_target_struct(ptr, prop) :
                                               RNA_property_target_struct(searchptr, searchprop);
    icon = RNA_struct_icon(target);
  }
  std::string text = name ? name : RNA_property_ui_label(prop);
  int w, h;
  item_prop_size(false, prop, layout, text.c_str(), &icon, ptr, 0, &w, &h);
  // The fixed index 0 keeps the size and the field on the path for single values.
  uiBut *but = labelled_field(prop, text.c_str(), layout, block, icon, ptr, 0, w, h, 0);
  if (but) {
    but_make_search(but, ptr, prop, searchptr, searchprop);
  }
}

void uiFileBrowseTargetProperty(const bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  *r_ptr = PointerRNA_NULL;
  *r_prop = nullptr;
  // Expects to run from the browse button made by labelled_field, which is recognised as the
  // button handled last. The path field is the one before it; if that is not a string property
  // with an owner, the outputs stay null.
  const uiBut *but =
      uiContextRegionFindButton(C, [](const uiBut *b) { return (b->flag & BUT_HANDLED_LAST) != 0; });
  const uiBut *prev = but ? but->prev : nullptr;
  if (prev && prev->prop_ref && prev->prop_owner.data &&
      RNA_property_value_type(prev->prop_ref) == PROP_STRING) {
    *r_ptr = prev->prop_owner;
    *r_prop = prev->prop_ref;
  }
}

int ui_id_icon(ID *id)
{
  if (!id) {
    return ICON_DOT;
  }
  if (QKE_id_code(id) == ID_OB) {
    // An object shows the icon of what it contains, such as its mesh, and not a general object
    // icon. One without data gets the empty icon. The cast relies on Object starting with its ID.
    ID *data = static_cast<ID *>(reinterpret_cast<Object *>(id)->data);
    return data ? RNA_struct_icon(RNA_id_code_struct(QKE_id_code(data))) : ICON_EMPTY_DATA;
  }
  return RNA_struct_icon(RNA_id_code_struct(QKE_id_code(id)));
}

// Adds a button for one value of an enum; the index -2 tells uiItemRFull to draw that value and
// not the whole property.
void uiItemEnumR(uiLayout *layout, const char *name, int icon, PointerRNA *ptr,
                 const char *propname, int value)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop || RNA_property_value_type(prop) != PROP_ENUM) {
    item_begin(layout);
    printf("uiItemEnumR: enum property not found: %s\n", propname);
    not_found_label(layout, propname);
    return;
  }
  uiItemRFull(layout, ptr, prop, -2, value, 0, name, icon);
}

void uiItemEnumRByIdentifier(uiLayout *layout, PointerRNA *ptr, const char *propname,
                             const char *identifier)
{
  uiItemEnumRByIdentifierFull(layout, ptr, propname, identifier, nullptr, 0);
}

// Finds the value by its identifier and passes it to uiItemEnumR. A given name or icon wins over
// the item's own, with null and 0 meaning not given. Failures print a message and leave a disabled
// label.
void uiItemEnumRByIdentifierFull(uiLayout *layout, PointerRNA *ptr, const char *propname,
                                 const char *identifier, const char *name, int icon)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop || RNA_property_value_type(prop) != PROP_ENUM) {
    item_begin(layout);
    printf("uiItemEnumR: enum property not found: %s\n", propname);
    not_found_label(layout, propname);
    return;
  }
  uiBlock *block = layout->root->block;
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(block->context, ptr, prop, &items, &count, &free_items);
  bool found = false;
  for (int i = 0; items && items[i].identifier; i++) {
    if (items[i].identifier[0] && strcmp(items[i].identifier, identifier) == 0) {
      uiItemEnumR(layout, name ? name : items[i].name, icon ? icon : items[i].icon, ptr,
                  propname, items[i].value);
      found = true;
      break;
    }
  }
  // Freed after uiItemEnumR has returned, since the name passed to it may belong to the list.
  if (free_items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  if (!found) {
    item_begin(layout);
    printf("uiItemEnumR: enum property value not found: %s\n", identifier);
    not_found_label(layout, identifier);
  }
}

/* Enum values in columns started at each named header item after the first. */
template <typename AddValue>
static void enum_columns(uiLayout *layout, bContext *C, PointerRNA *ptr, PropertyRNA *prop,
                         AddValue add_value)
{
  // Sorts list entries three ways: an identifier makes a value, a name without one makes a
  // heading, and neither makes a separator. Heading A, a, b, heading B, c gives two columns, A
  // with a and b, and B with c.
  uiBlock *block = layout->root->block;
  uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
  uiLayout *column = uiLayoutColumn(split, 0);
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(C, ptr, prop, &items, &count, &free_items);
  for (int i = 0; items && items[i].identifier; i++) {
    const EnumPropertyItem &item = items[i];
    if (item.identifier[0]) {
      add_value(column, item);
    }
    else if (item.name) {
      // A heading at the very start uses the first column, which would otherwise stay empty.
      if (i > 0) {
        column = uiLayoutColumn(split, 0);
        block->flag |= BLOCK_KEEP_ORDER;
      }
      uiItemLabel(column, item.name, 0);
      // The label was added just now, so it is the last button of the block. The assignment
      // replaces its other flags.
      if (uiBut *label = static_cast<uiBut *>(block->buttons.last)) {
        label->flag = BUT_TEXT_LEFT;
      }
    }
    else {
      uiItemSeparator(column);
    }
  }
  // add_value is given references into this list, so it must not keep them beyond its call.
  if (free_items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
}

void uiItemEnumAllR(uiLayout *layout, PointerRNA *ptr, const char *propname)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    item_begin(layout);
    not_found_label(layout, propname);
    return;
  }
  // An unknown property leaves a label, but one that exists and is not an enum adds nothing.
  if (RNA_property_value_type(prop) != PROP_ENUM) {
    return;
  }
  enum_columns(layout, layout->root->block->context, ptr, prop,
               [ptr, propname](uiLayout *column, const EnumPropertyItem &item) {
                 uiItemEnumR(column, item.name, item.icon, ptr, propname, item.value);
               });
}

// Lists the properties of a struct that are not hidden, each with its label. One column puts the
// label above the field; any other count puts them side by side in two halves.
void uiLayoutAllProperties(uiLayout *layout, PointerRNA *ptr, int columns)
{
  if (!ptr->type) {
    return;
  }
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(ptr->type->cont.properties.first); prop;
       prop = prop->next) {
    if (RNA_property_flags_get(prop) & PROP_FLAG_HIDDEN) {
      continue;
    }
    uiLayout *col;
    if (columns == 1) {
      col = uiLayoutColumn(layout, 1);
      uiItemLabel(col, RNA_property_ui_label(prop), 0);
    }
    else {
      uiLayout *split = uiLayoutSplitItem(layout, 0.5f, 0);
      uiItemLabel(uiLayoutColumn(split, 0), RNA_property_ui_label(prop), 0);
      col = uiLayoutColumn(split, 0);
    }
    // The empty name stops the label from being drawn a second time beside the field.
    uiItemRFull(col, ptr, prop, -1, 0, 0, "", 0);
  }
}

/* Operator items. */

PointerRNA uiItemOpFull(uiLayout *layout, const char *opname, const char *name, int icon,
                        IDProperty *properties, int context, int flags)
{
  // Adds a button that runs an operator. The properties, if given, belong to this function from
  // the call on: they are either attached to the button or freed, so the caller must not free or
  // reuse them.
  uiBlock *block = item_begin(layout);
  wmOperatorType *ot = WM_operatortype_lookup(opname, true);
  if (!ot) {
    not_found_label(layout, opname);
    if (properties) {
      IDP_free_property(properties);
    }
    return PointerRNA_NULL;
  }
  // Null means the operator's own name, while an empty string is kept and gives a button without
  // text.
  if (!name) {
    name = ot->ui_name ? ot->ui_name : "";
  }
  // In a menu the blank icon takes up the icon's place, so texts of items with and without an icon
  // start at the same position.
  if (!icon && in_menu(layout)) {
    icon = ICON_BLANK1;
  }
  const int w = named_item_width(layout, name, icon);
  uiBut *but;
  if (icon && name[0]) {
    but = uiButDefineIconTextOperator(block, BTYPE_PUSH, ot->idname, context, icon, name, 0, 0,
                                      short(w), UNIT, nullptr);
  }
  else if (icon) {
    but = uiButDefineIconOperator(block, BTYPE_PUSH, ot->idname, context, icon, 0, 0, short(w),
                                  UNIT, nullptr);
  }
  else {
    but = uiButDefineOperator(block, BTYPE_PUSH, ot->idname, context, name, 0, 0, short(w), UNIT,
                              nullptr);
  }
  if (!but) {
    if (properties) {
      IDP_free_property(properties);
    }
    return PointerRNA_NULL;
  }
  if (layout->root->type == LAYOUT_TOOLSHELF && !icon) {
    but->flag |= BUT_TEXT_LEFT;
  }
  // The button's property pointer is set up only when there is something to store or the caller
  // asks for it. Otherwise the result is a null pointer, so callers that want to set properties
  // must pass OP_ITEM_RETURN_PROPS.
  if (properties || (flags & OP_ITEM_RETURN_PROPS)) {
    PointerRNA *opptr = uiButOperatorPtrGet(but);
    if (opptr->data) {
      // Properties already on the button are freed first, or replacing the pointer would leak
      // them.
      IDP_free_property(static_cast<IDProperty *>(opptr->data));
    }
    if (properties) {
      opptr->data = properties;
    }
    else {
      // The caller asked for properties but gave none, so an empty group is attached for it to
      // fill through the returned pointer.
      IDPropertyTemplate tmpl = {};
      opptr->data = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
    }
    return *opptr;
  }
  return PointerRNA_NULL;
}

void uiItemOp(uiLayout *layout, const char *name, int icon, const char *opname)
{
  uiItemOpFull(layout, opname, name, icon, nullptr, layout->root->op_context, 0);
}

/* An operator item whose property propname is preset by write; with name_from_enum an item
 * given no name is named after the enum value written. */
template <typename Write>
static void op_item_preset(uiLayout *layout, const char *opname, const char *name, int icon,
                           const char *propname, Write write, bool name_from_enum, int value)
{
  // An unknown operator is not reported here: properties stay null and uiItemOpFull adds the
  // disabled label.
  wmOperatorType *ot = WM_operatortype_lookup(opname, true);
  IDProperty *properties = nullptr;
  if (ot) {
    PointerRNA ptr = {};
    WM_op_properties_pointer_from_type(&ptr, ot);
    IDPropertyTemplate tmpl = {};
    properties = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
    // The group must be attached before write runs, as that is where the value is stored.
    ptr.data = properties;
    if (PropertyRNA *prop = RNA_struct_lookup_property(&ptr, propname)) {
      write(&ptr, prop);
      if (!name && name_from_enum) {
        const char *value_name = nullptr;
        // Needs the property found above, so the name of the value is looked up here and falls
        // back to an empty text.
        name = RNA_property_enum_name_of(layout->root->block->context, &ptr, prop, value,
                                         &value_name) ?
                   value_name :
                   "";
      }
    }
  }
  // Covers an unknown operator or property. The empty text keeps uiItemOpFull from putting the
  // operator's name on an item meant to be named after a value.
  if (!name && name_from_enum) {
    name = "";
  }
  // Hands the group over to uiItemOpFull, which frees or keeps it, so there is nothing to free
  // here.
  uiItemOpFull(layout, opname, name, icon, properties, layout->root->op_context, 0);
}

// An item without a name shows the name of the enum value, so a row of such items can be told
// apart.
void uiItemOpEnum(uiLayout *layout, const char *opname, const char *name, int icon,
                  const char *propname, int value)
{
  op_item_preset(
      layout, opname, name, icon, propname,
      [value](PointerRNA *ptr, PropertyRNA *prop) { RNA_property_enum_write(ptr, prop, value); },
      true, value);
}

// Unlike the enum version, an item without a name shows the operator's name, since true or false
// has no name of its own.
void uiItemOpBoolean(uiLayout *layout, const char *opname, const char *name, int icon,
                     const char *propname, int value)
{
  op_item_preset(
      layout, opname, name, icon, propname,
      [value](PointerRNA *ptr, PropertyRNA *prop) { RNA_property_boolean_write(ptr, prop, value); },
      false, 0);
}

void uiItemOpInt(uiLayout *layout, const char *opname, const char *name, int icon,
                 const char *propname, int value)
{
  op_item_preset(
      layout, opname, name, icon, propname,
      [value](PointerRNA *ptr, PropertyRNA *prop) { RNA_property_int_write(ptr, prop, value); },
      false, 0);
}

void uiItemOpString(uiLayout *layout, const char *opname, const char *name, int icon,
                    const char *propname, const char *value)
{
  op_item_preset(
      layout, opname, name, icon, propname,
      [value](PointerRNA *ptr, PropertyRNA *prop) { RNA_property_string_write(ptr, prop, value); },
      false, 0);
}

// Adds one operator button per value of the enum property. The passed properties are copied for
// each item and stay with the caller, unlike those given to uiItemOpFull.
void uiItemsOpEnumFull(uiLayout *layout, const char *opname, const char *propname,
                       IDProperty *properties, int context, int flags)
{
  wmOperatorType *ot = WM_operatortype_lookup(opname, true);
  if (!ot || !ot->props_struct) {
    item_begin(layout);
    not_found_label(layout, opname);
    return;
  }
  PointerRNA ptr = {};
  WM_op_properties_pointer_from_type(&ptr, ot);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, propname);
  // An operator that exists but lacks such an enum property adds no items.
  if (!prop || RNA_property_value_type(prop) != PROP_ENUM) {
    return;
  }
  enum_columns(layout, layout->root->block->context, &ptr, prop,
               [&](uiLayout *column, const EnumPropertyItem &item) {
                 if (properties) {
                   // Each button comes to own its group, so sharing one between them would free it
                   // more than once.
                   IDProperty *copy = IDP_duplicate(properties);
                   PointerRNA cptr = ptr;
                   cptr.data = copy;
                   RNA_property_enum_write(&cptr, prop, item.value);
                   uiItemOpFull(column, opname, item.name, item.icon, copy, context, flags);
                 }
                 else {
                   // Without properties the operator context comes from the layout's root and not
                   // from the context argument.
                   uiItemOpEnum(column, opname, item.name, item.icon, propname, item.value);
                 }
               });
}

void uiItemsOpEnum(uiLayout *layout, const char *opname, const char *propname)
{
  uiItemsOpEnumFull(layout, opname, propname, nullptr, layout->root->op_context, 0);
}

/* Labels, menu values, separators and sub-menus. */

void uiItemLabel(uiLayout *layout, const char *name, int icon)
{
  uiBlock *block = item_begin(layout);
  if (!name) {
    name = "";
  }
  if (!icon && in_menu(layout)) {
    icon = ICON_BLANK1;
  }
  const short w = short(named_item_width(layout, name, icon));
  if (icon && name[0]) {
    uiButDefineIconText(block, BTYPE_LABEL, 0, icon, name, 0, 0, w, UNIT, nullptr, 0, 0, 0, 0,
                        "");
  }
  else if (icon) {
    uiButDefineIcon(block, BTYPE_LABEL, 0, icon, 0, 0, w, UNIT, nullptr, 0, 0, 0, 0, "");
  }
  else {
    uiButDefine(block, BTYPE_LABEL, 0, name, 0, 0, w, UNIT, nullptr, 0, 0, 0, 0, "");
  }
}

// Makes a label that can be dragged as the data-block that owns ptr. Without a pointer or an owner
// it stays a plain label.
void uiItemLabelDrag(uiLayout *layout, PointerRNA *ptr, const char *name, int icon)
{
  uiItemLabel(layout, name, icon);
  uiBut *but = static_cast<uiBut *>(layout->root->block->buttons.last);
  if (but && ptr && ptr->owner_id) {
    uiButDragIDSet(but, ptr->owner_id);
  }
}

// Adds a popup entry that returns value when chosen, by pointing the button at the popup's
// chosen_value.
void uiItemMenuValue(uiLayout *layout, const char *name, int icon, int value)
{
  uiBlock *block = item_begin(layout);
  // Outside a popup there is nowhere to store the choice, so no item is added.
  if (!block->handle) {
    return;
  }
  if (!name) {
    name = "";
  }
  if (!icon && in_menu(layout)) {
    icon = ICON_BLANK1;
  }
  const short w = short(named_item_width(layout, name, icon));
  float *data = &block->handle->chosen_value;
  uiBut *but = icon ? uiButDefineIconFloat(block, BTYPE_MENUITEM, 0, icon, 0, 0, w, UNIT, data,
                                           0, 0, 0, float(value), "") :
                      uiButDefineFloat(block, BTYPE_MENUITEM, 0, name, 0, 0, w, UNIT, data, 0, 0,
                                       0, float(value), "");
  if (but) {
    /* Applying a menu item writes its hard minimum; with only extra2 holding the value every
     * such item would return 0. */
    but->hard_min = float(value);
  }
  // The icon variant is defined without a text, so the name is stored afterwards and the button
  // updated to show it.
  if (but && icon && name[0]) {
    ui_but_label_store(but, name);
    ui_but_update(but);
  }
}

void uiItemSeparator(uiLayout *layout)
{
  uiBlock *block = item_begin(layout);
  uiButDefine(block, BTYPE_SEPARATOR, 0, "", 0, 0, 6, 6, nullptr, 0, 0, 0, 0, "");
}

static uiBut *item_submenu(uiLayout *layout, const char *name, int icon, uiMenuCreateFunc func,
                           void *arg, void *owned_arg);

void uiItemMenuCallback(uiLayout *layout, const char *name, int icon, uiMenuCreateFunc func,
                        void *arg)
{
  item_submenu(layout, name, icon, func, arg, nullptr);
}

/* The sub-menu record of the menu-enum items, owned by the menu button. */
struct MenuItemLevel {
  // The operator context that held when the menu button was made. uiItemEnumMenuR's sub-menu takes
  // it over when it opens.
  int op_context;
  // Null in menus that edit a property, where there is no operator to run.
  char *opname;
  char *propname;
  // A copy of the owner whose property the menu sets. It stays zeroed in operator menus.
  PointerRNA prop_owner;
};

static MenuItemLevel *menu_level_new(int op_context, const char *opname, const char *propname,
                                     const PointerRNA *owner)
{
  // Zeroed memory makes the fields not set below valid nulls. The record is released with a plain
  // free, so nothing stored in it may need freeing of its own.
  auto *level = MEM_calloc_struct<MenuItemLevel>("MenuItemLevel");
  level->op_context = op_context;
  /* The names point at registered operator and property identifiers, which outlive menus. */
  level->opname = const_cast<char *>(opname);
  level->propname = const_cast<char *>(propname);
  if (owner) {
    level->prop_owner = *owner;
  }
  return level;
}

// Adds a sub-menu with one operator item per enum value. The menu is filled when it opens, long
// after this call, so what it needs travels in a MenuItemLevel owned by the button.
void uiItemMenuEnumOp(uiLayout *layout, const char *opname, const char *propname,
                      const char *name, int icon)
{
  wmOperatorType *ot = WM_operatortype_lookup(opname, true);
  if (!ot || !ot->props_struct) {
    item_begin(layout);
    not_found_label(layout, opname);
    return;
  }
  if (!name) {
    name = ot->ui_name ? ot->ui_name : "";
  }
  MenuItemLevel *level = menu_level_new(layout->root->op_context, ot->idname, propname, nullptr);
  PointerRNA probe = {};
  WM_op_properties_pointer_from_type(&probe, ot);
  if (PropertyRNA *prop = RNA_struct_lookup_property(&probe, propname)) {
    // Swaps the caller's string for the registered identifier, as the caller's may be gone by the
    // time the menu opens.
    level->propname = const_cast<char *>(RNA_property_identifier_get(prop));
  }
  item_submenu(
      layout, name, icon,
      [](bContext *, uiLayout *sub, void *arg) {
        // The argument is the menu button itself, which item_submenu arranges when there is an
        // owned record.
        auto *lvl = static_cast<MenuItemLevel *>(static_cast<uiBut *>(arg)->owned_arg);
        // The items are made without preset properties and so take their context from the layout,
        // which must be set before they are added.
        uiLayoutOpContextSet(sub, 7); /* EXEC_REGION_WIN */
        uiItemsOpEnumFull(sub, lvl->opname, lvl->propname, nullptr, 7, 0);
      },
      nullptr, level);
}

// Adds a sub-menu listing the values of an enum property. As in uiItemMenuEnumOp, the property's
// owner and identifier are kept in a record for when the menu opens.
void uiItemEnumMenuR(uiLayout *layout, PointerRNA *ptr, const char *propname, const char *name,
                     int icon)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    item_begin(layout);
    not_found_label(layout, propname);
    return;
  }
  if (!name) {
    name = RNA_property_ui_label(prop);
  }
  MenuItemLevel *level = menu_level_new(layout->root->op_context, nullptr,
                                        const_cast<char *>(RNA_property_identifier_get(prop)), ptr);
  item_submenu(
      layout, name, icon,
      [](bContext *, uiLayout *sub, void *arg) {
        auto *lvl = static_cast<MenuItemLevel *>(static_cast<uiBut *>(arg)->owned_arg);
        uiLayoutOpContextSet(sub, lvl->op_context);
        uiItemEnumAllR(sub, &lvl->prop_owner, lvl->propname);
      },
      nullptr, level);
}

// Adds a sub-menu drawn by a registered menu type. The type is passed directly as the argument,
// with no owned record. An unknown menu is printed and shown as a disabled label.
void uiItemM(uiLayout *layout, bContext * /*C*/, const char *menuname, const char *name, int icon)
{
  MenuType *mt = WM_menu_type_lookup(menuname, 0);
  if (!mt) {
    std::printf("uiItemM: not found %s\n", menuname ? menuname : "");
    item_begin(layout);
    not_found_label(layout, menuname ? menuname : "");
    return;
  }
  if (!name) {
    name = mt->label;
  }
  item_submenu(
      layout, name, icon,
      [](bContext *C, uiLayout *sub, void *arg) {
        auto *type = static_cast<MenuType *>(arg);
        // A type without a draw function opens as an empty menu.
        if (type->draw) {
          Menu menu = {type, sub};
          type->draw(C, &menu);
        }
      },
      mt, nullptr);
}

// The common end of the sub-menu items. owned_arg passes to this function: the new button keeps
// it, or it is freed at once when no button could be made.
static uiBut *item_submenu(uiLayout *layout, const char *name, int icon, uiMenuCreateFunc func,
                           void *arg, void *owned_arg)
{
  uiBlock *block = item_begin(layout);
  const bool header = layout->root->type == LAYOUT_HEADER;
  if (header) {
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
  }
  if (!name) {
    name = "";
  }
  if (!icon && in_menu(layout)) {
    icon = ICON_BLANK1;
  }
  // Menu buttons pad the text by 25, and those in headers are 10 narrower: a text 60 wide gives
  // 85, or 75 in a header.
  int w = (icon && !name[0]) ? UNIT : text_item_width(layout, name, 25);
  if (header) {
    w -= 10;
  }
  uiBut *but;
  if (icon && name[0]) {
    but = uiButDefineIconTextMenu(block, func, arg, icon, name, 0, 0, short(w), UNIT, "");
  }
  else if (icon) {
    but = uiButDefineIconMenu(block, func, arg, icon, 0, 0, short(w), UNIT, "");
  }
  else {
    but = uiButDefineMenu(block, func, arg, name, 0, 0, short(w), UNIT, "");
  }
  if (but && owned_arg) {
    // Makes the button its own callback argument, in place of arg, so the callback can reach
    // owned_arg through it. Callers with an owned record therefore pass a null arg.
    but->data = but;
    but->menu_func = func;
    but->owned_arg = owned_arg;
  }
  else if (owned_arg) {
    MEM_free_block(owned_arg);
  }
  // In a panel the button takes the type of an enum menu field, changed after creation because the
  // define calls above set their own type.
  if (but && layout->root->type == LAYOUT_PANEL) {
    but->type = BTYPE_MENU;
  }
  if (header) {
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
  }
  return but;
}
