/* Button definition: the three creators (plain data, data-access property, operator), the
 * definition family on top of them and the one-bit definitions. Each member finishes with the
 * display update so a new button already carries its text. */
#include "UI_interface.h"
#include "UI_layout.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Builds buttons and appends them to their block. The public functions are layers over one plain
// creator: they fold the data type and bit number into the type word, or resolve a property or
// operator first, then add icon and callbacks and refresh the display. The plain creator copies
// the block's present lock, emboss, alignment and callback state, so the block must be set up
// before its buttons are defined. A data type without a pointer or an unusable bit mask gives
// null, which the shared helpers pass through.
static bool type_joins_alignment(int type)
{
  return !(type == BTYPE_LABEL || type == BTYPE_OPTION || type == BTYPE_OPTION_N);
}

// Decides whether a new button gets BUT_UNDO. The list names the exceptions, so a type that is not
// mentioned here pushes undo by default.
static bool type_pushes_undo(int type)
{
  switch (type) {
    case BTYPE_PUSH:
    case BTYPE_LABEL:
    case BTYPE_SCROLL:
    case BTYPE_BLOCK:
    case BTYPE_MENUITEM:
    case BTYPE_SEPARATOR:
    case BTYPE_LINK:
    case BTYPE_INLINK:
    case BTYPE_PULLDOWN:
    case BTYPE_ROUNDBOX:
    case BTYPE_FONTPREVIEW:
    case BTYPE_SEARCH_MENU:
    case BTYPE_LISTBOX:
      return false;
    default:
      return true;
  }
}

// The types whose label gets a trailing space in ui_but_create, to set it off from the value that
// follows.
static bool type_is_number(int type)
{
  return type == BTYPE_NUMBER || type == BTYPE_NUMBER_ABS || type == BTYPE_NUMSLIDER ||
         type == BTYPE_HSVSLIDER;
}

// The creator that the other two end in. It takes the packed type word apart, copies the block's
// state and links the button into the block, but leaves the display update to its callers, which
// still have fields to fill in.
static uiBut *ui_but_create(int typeword, uiBlock *block, int retvalue, const char *label, int x,
                            int y, short w, short h, void *data, float min, float max,
                            float extra1, float extra2, const char *tip)
{
  // A data type promises a value behind the pointer, so null is refused before anything is
  // allocated. Without a data type null is accepted, as property and operator buttons need.
  if ((typeword & DATA_TYPE_MASK) && !data) {
    return nullptr;
  }
  auto *but = MEM_calloc_struct<uiBut>("uiBut");
  // One word carries the button type, the data type, the bit flag and the bit number; each mask
  // picks its own part, and the parts must not overlap.
  but->type = short(typeword & BTYPE_MASK);
  but->datatype = short(typeword & DATA_TYPE_MASK);
  but->usebit = short(typeword & DATA_BIT);
  but->bitindex = short(typeword & DATA_BITINDEX_MASK);
  but->retvalue = short(retvalue);
  // The label has to point at the button's own buffer before the text is stored.
  but->label = but->labelbuf;
  ui_but_label_store(but, label);
  but->x1 = float(x);
  but->y1 = float(y);
  but->x2 = float(x + w);
  but->y2 = float(y + h);
  but->data = data;
  // Hard and soft limits start out equal; only one range is passed in.
  but->hard_min = but->soft_min = min;
  but->hard_max = but->soft_max = max;
  but->extra1 = extra1;
  but->extra2 = extra2;
  but->tip = tip;

  // Lock, message and emboss are taken over at this moment. Changing them on the block later
  // affects only buttons defined after that.
  but->lock = short(block->lock & 0xffff);
  but->lock_message = block->lock_message;
  but->emboss = block->emboss;
  but->block = block;
  but->aspect = 1.0f;
  // Needs but->type from above. Labels and option buttons keep group 0 from the zeroed allocation,
  // even while the block is aligning.
  if ((block->flag & BLOCK_ALIGN_MASK) && type_joins_alignment(but->type)) {
    but->aligngroup = block->align_counter;
  }
  but->callback = block->callback;
  but->callback_arg1 = block->callback_arg1;
  but->callback_arg2 = block->callback_arg2;
  but->owned_callback = block->owned_callback;
  // Each button gets its own copy, so it can be freed or replaced without touching the block's
  // argument, as uiButDefineBlockN does.
  if (block->owned_arg) {
    but->owned_arg = MEM_duplicate_block(block->owned_arg);
  }
  but->cursor = -1;

  if (type_is_number(but->type)) {
    size_t len = strlen(but->label);
    // "Size" becomes "Size ". An empty label stays empty, one already ending in a space is left
    // alone, and beyond 125 characters nothing is appended, since the space and the new terminator
    // take two more places.
    if (len >= 1 && len <= 125 && but->label[len - 1] != ' ') {
      /* labelbuf holds every label this short. */
      but->labelbuf[len] = ' ';
      but->labelbuf[len + 1] = '\0';
    }
  }

  // In a menu block text and icons align left for every type, so that the entries line up;
  // elsewhere only the listed types do so.
  if (block->flag & BLOCK_MENU) {
    but->flag |= BUT_TEXT_LEFT | BUT_ICON_LEFT;
  }
  else {
    switch (but->type) {
      case BTYPE_MENU:
      case BTYPE_TEXT:
      case BTYPE_LABEL:
      case BTYPE_IDPOINTER:
      case BTYPE_BLOCK:
      case BTYPE_MENUITEM:
      case BTYPE_SEARCH_MENU:
        but->flag |= BUT_TEXT_LEFT | BUT_ICON_LEFT;
        break;
      case BTYPE_TOGGLE_DUAL:
        but->flag |= BUT_ICON_LEFT;
        break;
      default:
        break;
    }
  }
  // Only the alignment bits are shared between block and button flags; the mask keeps the block's
  // other flags out.
  but->flag |= block->flag & BLOCK_ALIGN_MASK;
  // The test is on the pointer, so an empty message counts as a message, while a lock with no
  // message at all does not set the disabled flag.
  if (but->lock && but->lock_message) {
    but->flag |= BUT_DISABLED;
  }
  if (type_pushes_undo(but->type)) {
    but->flag |= BUT_UNDO;
  }

  QVI_list_push_back(&block->buttons, but);
  // The button is in the block's list in any case; the layout gets it as well only while one is
  // active.
  if (block->current_layout) {
    uiLayoutButtonItemAdd(block->current_layout, but);
  }
  return but;
}

/* The menu-string label of an enum property: title, then one entry per item. */
static std::string enum_menu_string(PropertyRNA *prop, const EnumPropertyItem *items, int count,
                                    int current, int *r_icon)
{
  // For a property "Mode" holding an item "Edit" with icon 5 and value 2 the result is
  // "Mode%t|Edit %i5 %x2".
  std::string str = RNA_property_ui_label(prop);
  str += "%t";
  char entry[512];
  for (int i = 0; i < count; i++) {
    const EnumPropertyItem &item = items[i];
    const char *name = item.name ? item.name : "";
    if (item.identifier && item.identifier[0]) {
      // The icon code is written only for a nonzero icon; the doubled percent signs leave the
      // literal codes %i and %x in the string.
      if (item.icon) {
        snprintf(entry, sizeof(entry), "|%s %%i%d %%x%d", name, item.icon, item.value);
      }
      else {
        snprintf(entry, sizeof(entry), "|%s %%x%d", name, item.value);
      }
      // Reports the icon of the current value, so that the closed menu button can show it. Without
      // a match the caller's value stays as it was.
      if (item.value == current) {
        *r_icon = item.icon;
      }
    }
    else if (name[0]) {
      // An item with no identifier cannot be chosen: with a name it becomes a heading, without one
      // a bare separator.
      snprintf(entry, sizeof(entry), "|%s%%l", name);
    }
    else {
      snprintf(entry, sizeof(entry), "|%%l");
    }
    str += entry;
  }
  return str;
}

// Fills in what the caller left open from the property: a null label or tip, an empty range and
// step values of -1. Then it builds a button without a data pointer and attaches the property to
// it.
static uiBut *ui_but_create_rna(uiBlock *block, int type, int retvalue, const char *label, int x,
                                int y, short w, short h, PointerRNA *ptr, const char *propname,
                                int index, float min, float max, float extra1, float extra2,
                                const char *tip)
{
  // An unknown name is not an error here: the button is still built, but ends up disabled further
  // down.
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  int icon = 0;
  // Outlives the item lists freed below, because label may point into this string until the button
  // has been created.
  std::string built_label;
  if (prop) {
    PropertyType ptype = RNA_property_value_type(prop);
    // Only null asks for the property's label and icon. An empty string counts as a label, and
    // then no icon is looked up either.
    if (!label) {
      // A radio or list row button stands for one enum item, whose value the caller passes in max;
      // that item's name and icon are used. With no match the property's own label remains.
      if ((type == BTYPE_RADIO || type == BTYPE_LISTROW) && ptype == PROP_ENUM) {
        const EnumPropertyItem *items = nullptr;
        int count = 0, free_items = 0;
        RNA_property_enum_item_list(block->context, ptr, prop, &items, &count, &free_items);
        label = RNA_property_ui_label(prop);
        for (int i = 0; i < count; i++) {
          if (items[i].identifier && items[i].identifier[0] && items[i].value == int(max)) {
            // Copied into the string, since the list holding the name may be freed a few lines
            // below.
            built_label = items[i].name ? items[i].name : "";
            label = built_label.c_str();
            icon = items[i].icon;
            break;
          }
        }
        // The list belongs to this function only when free_items is set; otherwise it must not be
        // freed.
        if (free_items) {
          MEM_free_block(const_cast<EnumPropertyItem *>(items));
        }
      }
      else if (type == BTYPE_MENU && ptype == PROP_ENUM) {
        const EnumPropertyItem *items = nullptr;
        int count = 0, free_items = 0;
        RNA_property_enum_item_list(block->context, ptr, prop, &items, &count, &free_items);
        // The label of a menu button holds the whole menu, with the icon of the current value
        // handed back through the last argument.
        built_label = enum_menu_string(prop, items, count, RNA_property_enum_read(ptr, prop),
                                       &icon);
        label = built_label.c_str();
        if (free_items) {
          MEM_free_block(const_cast<EnumPropertyItem *>(items));
        }
      }
      else {
        label = RNA_property_ui_label(prop);
        icon = RNA_property_ui_icon(prop);
      }
    }
    if (!tip) {
      if (type == BTYPE_RADIO && ptype == PROP_ENUM) {
        const EnumPropertyItem *items = nullptr;
        int count = 0, free_items = 0;
        RNA_property_enum_item_list(block->context, ptr, prop, &items, &count, &free_items);
        for (int i = 0; i < count; i++) {
          // Only an item with a non-empty description counts; otherwise the tip falls back to the
          // property's description below.
          if (items[i].identifier && items[i].identifier[0] && items[i].value == int(max) &&
              items[i].description && items[i].description[0]) {
            tip = items[i].description;
          }
        }
        if (free_items) {
          /* An allocated list's descriptions live in the definition, not in the list. */
          MEM_free_block(const_cast<EnumPropertyItem *>(items));
        }
      }
      if (!tip) {
        tip = RNA_property_ui_description(prop);
      }
    }
    // Equal limits mean "use the property's range", and -1 means "use its step or precision". With
    // 0, 0, -1, -1 a float property of range 0 to 10, step 1 and precision 3 gives 0, 10, 1, 3.
    if (min == max || extra1 == -1 || extra2 == -1) {
      if (ptype == PROP_INT) {
        int hmin, hmax, smin, smax, step;
        RNA_property_int_hard_range(ptr, prop, &hmin, &hmax);
        RNA_property_int_soft_range(ptr, prop, &smin, &smax, &step);
        // For these two types max is the value the button stands for, so it must not be replaced
        // by the upper limit, even when min and max are equal.
        if (type != BTYPE_RADIO && type != BTYPE_LISTROW && min == max) {
          min = float(hmin);
          max = float(hmax);
        }
        if (extra1 == -1) {
          extra1 = float(step);
        }
        // Integers have no precision, so the marker -1 is turned into 0.
        if (extra2 == -1) {
          extra2 = 0;
        }
      }
      else if (ptype == PROP_FLOAT) {
        float hmin, hmax, smin, smax, step, precision;
        RNA_property_float_hard_range(ptr, prop, &hmin, &hmax);
        RNA_property_float_soft_range(ptr, prop, &smin, &smax, &step, &precision);
        if (type != BTYPE_RADIO && type != BTYPE_LISTROW && min == max) {
          min = hmin;
          max = hmax;
        }
        if (extra1 == -1) {
          extra1 = step;
        }
        if (extra2 == -1) {
          extra2 = precision;
        }
      }
      else if (ptype == PROP_STRING) {
        int maxlen = RNA_property_string_max_length(prop);
        // For text the upper limit is a length. A property reporting 0 has no limit of its own and
        // gets 400.
        min = 0;
        max = float(maxlen ? maxlen : 400);
      }
    }
  }

  // A property button reads its value through the property, so a raw data type makes no sense
  // here. The return comes after the item lists were released, so nothing is lost.
  if (type & DATA_TYPE_MASK) {
    return nullptr;
  }
  uiBut *but = ui_but_create(type, block, retvalue, label, x, y, w, h, nullptr, min, max,
                             extra1, extra2, tip);
  if (!but) {
    return nullptr;
  }
  if (prop) {
    // The pointer is copied by value, so the caller's PointerRNA may go out of scope after the
    // call.
    but->prop_owner = *ptr;
    but->prop_ref = prop;
    // The index means something only for an array; for a single value it is forced to 0, whatever
    // the caller passed.
    but->prop_index = RNA_property_array_count(ptr, prop) > 0 ? index : 0;
  }
  if (icon) {
    but->flag |= BUT_HAS_ICON | BUT_ICON_LEFT;
    but->icon = icon;
  }
  // The missing property is tested first, so the editable check never sees a null one. The empty
  // message replaces the one taken from the block, so no wrong reason is shown.
  if (!prop || !RNA_property_is_editable(&but->prop_owner, prop)) {
    but->flag |= BUT_DISABLED;
    but->lock = 1;
    but->lock_message = "";
  }
  // Must come after the property is attached, because the step is worked out from the button's
  // current value.
  if (ui_but_is_unit(but)) {
    but->extra1 = float(ui_but_unit_step(but, ui_but_get_value(but), but->extra1));
  }
  return but;
}

// Unlike the plain creator this accepts an operator that is not registered: the button appears,
// but disabled.
static uiBut *ui_but_create_operator(uiBlock *block, int type, const char *opname,
                                     int op_context, const char *label, int x, int y, short w,
                                     short h, const char *tip)
{
  wmOperatorType *ot = WM_operatortype_lookup(opname, true);
  if (!label) {
    // With no registered operator the name itself serves as the label, so the entry can still be
    // recognised.
    label = ot ? ot->ui_name : opname;
  }
  // An empty tip is replaced like a null one, whereas an empty label above is kept, as the icon
  // variants pass one on purpose.
  if ((!tip || !tip[0]) && ot) {
    tip = ot->tip;
  }
  if (type & DATA_TYPE_MASK) {
    return nullptr;
  }
  // Operator buttons carry -1 as return value and neither data nor range; what they do comes from
  // op_type and op_context.
  uiBut *but = ui_but_create(type, block, -1, label, x, y, w, h, nullptr, 0, 0, 0, 0, tip);
  if (!but) {
    return nullptr;
  }
  but->op_type = ot;
  but->op_context = op_context;
  // The lock makes the button refuse edits as well as look disabled.
  if (!ot) {
    but->flag |= BUT_DISABLED;
    but->lock = 1;
    but->lock_message = "";
  }
  return but;
}

// Finds the position of a single set bit by halving the range searched. For 0x400 the 0xFF00 test
// adds 8 and leaves 0x4, the 0xC test adds 2 and leaves 0x1, so the result is 10.
int ui_bit_index_of_mask(unsigned int mask)
{
  // Clearing the lowest set bit must leave nothing. Zero and masks with several bits, such as 6,
  // have no single position and give -1.
  if (mask == 0 || (mask & (mask - 1))) {
    return -1;
  }
  int index = 0;
  if (mask > 0xFFFF) {
    index += 16;
    mask >>= 16;
  }
  if (mask & 0xFF00) {
    index += 8;
    mask >>= 8;
  }
  if (mask & 0xF0) {
    index += 4;
    mask >>= 4;
  }
  if (mask & 0xC) {
    index += 2;
    mask >>= 2;
  }
  if (mask & 0x2) {
    index += 1;
  }
  return index;
}

// The last step of a definition, so the update sees the icon, property and callbacks already in
// place. Null passes through, which lets callers chain it straight onto a creator.
static uiBut *finish(uiBut *but)
{
  if (but) {
    ui_but_update(but);
  }
  return but;
}

// Sets BUT_HAS_ICON even for icon 0, so a caller that treats 0 as "no icon" must test before
// calling. A null button is ignored.
static void set_icon(uiBut *but, int icon, unsigned int extra)
{
  if (but) {
    but->icon = icon;
    but->flag |= BUT_HAS_ICON | extra;
  }
}

// The base for the typed variants below. type may already include data type and bit flags, and
// data must match them, since the pointer is untyped here.
uiBut *uiButDefine(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                   short w, short h, void *data, float min, float max, float extra1,
                   float extra2, const char *tip)
{
  return finish(
      ui_but_create(type, block, retvalue, label, x, y, w, h, data, min, max, extra1, extra2, tip));
}

// The typed variants exist to tie the pointer type to the data flag; callers pass the bare button
// type and cannot mismatch the two.
uiBut *uiButDefineFloat(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                        short w, short h, float *data, float min, float max, float extra1,
                        float extra2, const char *tip)
{
  return uiButDefine(block, type | DATA_FLOAT, retvalue, label, x, y, w, h, data, min, max,
                     extra1, extra2, tip);
}

uiBut *uiButDefineInt(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                      short w, short h, int *data, float min, float max, float extra1,
                      float extra2, const char *tip)
{
  return uiButDefine(block, type | DATA_INT, retvalue, label, x, y, w, h, data, min, max, extra1,
                     extra2, tip);
}

uiBut *uiButDefineShort(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                        short w, short h, short *data, float min, float max, float extra1,
                        float extra2, const char *tip)
{
  return uiButDefine(block, type | DATA_SHORT, retvalue, label, x, y, w, h, data, min, max,
                     extra1, extra2, tip);
}

uiBut *uiButDefineChar(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                       short w, short h, char *data, float min, float max, float extra1,
                       float extra2, const char *tip)
{
  return uiButDefine(block, type | DATA_CHAR, retvalue, label, x, y, w, h, data, min, max,
                     extra1, extra2, tip);
}

// Turns the mask into a bit number, because the type word has room for the number and not for the
// mask: a mask of 8 is stored as 3.
static uiBut *define_bit(uiBlock *block, int type, int datatype, int bit, int retvalue,
                         const char *label, int x, int y, short w, short h, void *data,
                         float min, float max, float extra1, float extra2, const char *tip)
{
  int index = ui_bit_index_of_mask(unsigned(bit));
  // Checked before the index is merged, since -1 would set every bit of the type word.
  if (index < 0) {
    return nullptr;
  }
  return uiButDefine(block, type | datatype | DATA_BIT | index, retvalue, label, x, y, w, h,
                     data, min, max, extra1, extra2, tip);
}

uiBut *uiButDefineBitInt(uiBlock *block, int type, int bit, int retvalue, const char *label,
                         int x, int y, short w, short h, int *data, float min, float max,
                         float extra1, float extra2, const char *tip)
{
  return define_bit(block, type, DATA_INT, bit, retvalue, label, x, y, w, h, data, min, max,
                    extra1, extra2, tip);
}

uiBut *uiButDefineBitShort(uiBlock *block, int type, int bit, int retvalue, const char *label,
                           int x, int y, short w, short h, short *data, float min, float max,
                           float extra1, float extra2, const char *tip)
{
  return define_bit(block, type, DATA_SHORT, bit, retvalue, label, x, y, w, h, data, min, max,
                    extra1, extra2, tip);
}

// Null label or tip, equal limits and -1 for the extras ask for the property's own values. The
// result is null only when type includes a data type.
uiBut *uiButDefineR(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                    short w, short h, PointerRNA *ptr, const char *propname, int index,
                    float min, float max, float extra1, float extra2, const char *tip)
{
  return finish(ui_but_create_rna(block, type, retvalue, label, x, y, w, h, ptr, propname, index,
                                  min, max, extra1, extra2, tip));
}

uiBut *uiButDefineOperator(uiBlock *block, int type, const char *opname, int op_context,
                           const char *label, int x, int y, short w, short h, const char *tip)
{
  return finish(ui_but_create_operator(block, type, opname, op_context, label, x, y, w, h, tip));
}

// The label is empty rather than null, so the icon stands alone. The icon is set before the update
// so that the update takes it into account.
uiBut *uiButDefineIcon(uiBlock *block, int type, int retvalue, int icon, int x, int y, short w,
                       short h, void *data, float min, float max, float extra1, float extra2,
                       const char *tip)
{
  uiBut *but =
      ui_but_create(type, block, retvalue, "", x, y, w, h, data, min, max, extra1, extra2, tip);
  set_icon(but, icon, 0);
  return finish(but);
}

// Follows the same steps as define_icon_bit, with the data type fixed to short.
uiBut *uiButDefineIconBitShort(uiBlock *block, int type, int bit, int retvalue, int icon, int x,
                               int y, short w, short h, short *data, float min, float max,
                               float extra1, float extra2, const char *tip)
{
  int index = ui_bit_index_of_mask(unsigned(bit));
  if (index < 0) {
    return nullptr;
  }
  return uiButDefineIcon(block, type | DATA_SHORT | DATA_BIT | index, retvalue, icon, x, y, w,
                         h, data, min, max, extra1, extra2, tip);
}

uiBut *uiButDefineIconR(uiBlock *block, int type, int retvalue, int icon, int x, int y, short w,
                        short h, PointerRNA *ptr, const char *propname, int index, float min,
                        float max, float extra1, float extra2, const char *tip)
{
  // The empty label also keeps the property's own icon from being looked up, so with icon 0 this
  // button has no icon at all.
  uiBut *but = ui_but_create_rna(block, type, retvalue, "", x, y, w, h, ptr, propname, index,
                                 min, max, extra1, extra2, tip);
  if (icon) {
    set_icon(but, icon, 0);
  }
  return finish(but);
}

uiBut *uiButDefineIconText(uiBlock *block, int type, int retvalue, int icon, const char *label,
                           int x, int y, short w, short h, void *data, float min, float max,
                           float extra1, float extra2, const char *tip)
{
  uiBut *but =
      ui_but_create(type, block, retvalue, label, x, y, w, h, data, min, max, extra1, extra2, tip);
  set_icon(but, icon, BUT_ICON_LEFT);
  return finish(but);
}

uiBut *uiButDefineIconTextR(uiBlock *block, int type, int retvalue, int icon, const char *label,
                            int x, int y, short w, short h, PointerRNA *ptr,
                            const char *propname, int index, float min, float max,
                            float extra1, float extra2, const char *tip)
{
  uiBut *but = ui_but_create_rna(block, type, retvalue, label, x, y, w, h, ptr, propname, index,
                                 min, max, extra1, extra2, tip);
  if (but) {
    // Icon 0 leaves alone the icon the creator may have found, which happens when label is null.
    // The left alignment flag is set in both cases.
    if (icon) {
      set_icon(but, icon, 0);
    }
    but->flag |= BUT_ICON_LEFT;
  }
  return finish(but);
}

uiBut *uiButDefineIconOperator(uiBlock *block, int type, const char *opname, int op_context,
                               int icon, int x, int y, short w, short h, const char *tip)
{
  uiBut *but = ui_but_create_operator(block, type, opname, op_context, "", x, y, w, h, tip);
  // An unregistered operator still yields a button here, so the icon is shown in its disabled
  // state too.
  set_icon(but, icon, 0);
  return finish(but);
}

uiBut *uiButDefineIconTextOperator(uiBlock *block, int type, const char *opname,
                                   int op_context, int icon, const char *label, int x, int y,
                                   short w, short h, const char *tip)
{
  uiBut *but = ui_but_create_operator(block, type, opname, op_context, label, x, y, w, h, tip);
  set_icon(but, icon, BUT_ICON_LEFT);
  return finish(but);
}

// The button keeps arg as its plain data pointer and takes no copy, so arg must stay valid as long
// as the button can be used.
uiBut *uiButDefineBlock(uiBlock *block, uiBlockCreateFunc func, void *arg, const char *label,
                        int x, int y, short w, short h, const char *tip)
{
  uiBut *but = ui_but_create(BTYPE_BLOCK, block, 0, label, x, y, w, h, arg, 0, 0, 0, 0, tip);
  but->block_func = func;
  return finish(but);
}

uiBut *uiButDefinePulldown(uiBlock *block, uiBlockCreateFunc func, void *arg, const char *label,
                           int x, int y, short w, short h, const char *tip)
{
  uiBut *but = ui_but_create(BTYPE_PULLDOWN, block, 0, label, x, y, w, h, arg, 0, 0, 0, 0, tip);
  but->block_func = func;
  return finish(but);
}

// Differs from uiButDefinePulldown in the callback: a menu function goes into menu_func and
// block_func stays null from the zeroed allocation.
uiBut *uiButDefineMenu(uiBlock *block, uiMenuCreateFunc func, void *arg, const char *label,
                       int x, int y, short w, short h, const char *tip)
{
  uiBut *but = ui_but_create(BTYPE_PULLDOWN, block, 0, label, x, y, w, h, arg, 0, 0, 0, 0, tip);
  but->menu_func = func;
  return finish(but);
}

// The value is a short behind data; with a null pointer no button is created and null is returned.
uiBut *uiButDefineKeyEvent(uiBlock *block, int retvalue, const char *label, int x, int y,
                           short w, short h, short *data, const char *tip)
{
  return finish(ui_but_create(BTYPE_KEYEVENT | DATA_SHORT, block, retvalue, label, x, y, w, h,
                              data, 0, 0, 0, 0, tip));
}

uiBut *uiButDefineSearch(uiBlock *block, char *buffer, int retvalue, int icon, int maxlen,
                         int x, int y, short w, short h, float extra1, float extra2,
                         const char *tip)
{
  // The buffer is the data pointer and maxlen travels in the upper limit, the same place where
  // property text buttons keep their length.
  uiBut *but = ui_but_create(BTYPE_SEARCH_MENU, block, retvalue, "", x, y, w, h, buffer, 0,
                             float(maxlen), extra1, extra2, tip);
  set_icon(but, icon, BUT_TEXT_LEFT | BUT_ICON_LEFT);
  return finish(but);
}

uiBut *uiButDefineIconFloat(uiBlock *block, int type, int retvalue, int icon, int x, int y,
                            short w, short h, float *data, float min, float max, float extra1,
                            float extra2, const char *tip)
{
  return uiButDefineIcon(block, type | DATA_FLOAT, retvalue, icon, x, y, w, h, data, min, max,
                         extra1, extra2, tip);
}

uiBut *uiButDefineIconShort(uiBlock *block, int type, int retvalue, int icon, int x, int y,
                            short w, short h, short *data, float min, float max, float extra1,
                            float extra2, const char *tip)
{
  return uiButDefineIcon(block, type | DATA_SHORT, retvalue, icon, x, y, w, h, data, min, max,
                         extra1, extra2, tip);
}

// The icon counterpart of define_bit, with the same rule: a mask without exactly one set bit gives
// null and adds nothing to the block.
static uiBut *define_icon_bit(uiBlock *block, int type, int datatype, int bit, int retvalue,
                              int icon, int x, int y, short w, short h, void *data, float min,
                              float max, float extra1, float extra2, const char *tip)
{
  int index = ui_bit_index_of_mask(unsigned(bit));
  if (index < 0) {
    return nullptr;
  }
  return uiButDefineIcon(block, type | datatype | DATA_BIT | index, retvalue, icon, x, y, w, h,
                         data, min, max, extra1, extra2, tip);
}

uiBut *uiButDefineIconBitInt(uiBlock *block, int type, int bit, int retvalue, int icon, int x,
                             int y, short w, short h, int *data, float min, float max,
                             float extra1, float extra2, const char *tip)
{
  return define_icon_bit(block, type, DATA_INT, bit, retvalue, icon, x, y, w, h, data, min, max,
                         extra1, extra2, tip);
}

uiBut *uiButDefineIconBitChar(uiBlock *block, int type, int bit, int retvalue, int icon, int x,
                              int y, short w, short h, char *data, float min, float max,
                              float extra1, float extra2, const char *tip)
{
  return define_icon_bit(block, type, DATA_CHAR, bit, retvalue, icon, x, y, w, h, data, min, max,
                         extra1, extra2, tip);
}

uiBut *uiButDefineIconTextFloat(uiBlock *block, int type, int retvalue, int icon,
                                const char *label, int x, int y, short w, short h, float *data,
                                float min, float max, float extra1, float extra2,
                                const char *tip)
{
  return uiButDefineIconText(block, type | DATA_FLOAT, retvalue, icon, label, x, y, w, h, data,
                             min, max, extra1, extra2, tip);
}

uiBut *uiButDefineIconTextShort(uiBlock *block, int type, int retvalue, int icon,
                                const char *label, int x, int y, short w, short h, short *data,
                                float min, float max, float extra1, float extra2,
                                const char *tip)
{
  return uiButDefineIconText(block, type | DATA_SHORT, retvalue, icon, label, x, y, w, h, data,
                             min, max, extra1, extra2, tip);
}

uiBut *uiButDefineIconTextChar(uiBlock *block, int type, int retvalue, int icon,
                               const char *label, int x, int y, short w, short h, char *data,
                               float min, float max, float extra1, float extra2,
                               const char *tip)
{
  return uiButDefineIconText(block, type | DATA_CHAR, retvalue, icon, label, x, y, w, h, data,
                             min, max, extra1, extra2, tip);
}

uiBut *uiButDefineIDPointer(uiBlock *block, uiIDPointerFunc func, short idcode, int retvalue,
                            const char *label, int x, int y, short w, short h, ID **slot,
                            const char *tip)
{
  // No data pointer is given; the button reaches its ID through idptr_slot, which points at the
  // caller's pointer, so that variable must outlive the button.
  uiBut *but = ui_but_create(BTYPE_IDPOINTER, block, retvalue, label, x, y, w, h, nullptr, 0, 0,
                             0, 0, tip);
  but->idptr_func = func;
  but->idptr_slot = slot;
  // The update waits until the slot is set, as the creator knows nothing about it. The completion
  // fields below are filled in afterwards.
  ui_but_update(but);
  // An idcode of 0 leaves the button without name completion.
  if (idcode) {
    but->complete_func = ui_idname_autocomplete;
    but->complete_arg = idcode;
  }
  return but;
}

uiBut *uiButDefineBlockN(uiBlock *block, uiBlockCreateFunc func, void *argN, const char *label,
                         int x, int y, short w, short h, const char *tip)
{
  // data stays null, unlike in uiButDefineBlock; the argument goes into owned_arg instead.
  uiBut *but = ui_but_create(BTYPE_BLOCK, block, 0, label, x, y, w, h, nullptr, 0, 0, 0, 0, tip);
  but->block_func = func;
  /* The button owns argN instead of a copy of the block's owned argument. */
  if (but->owned_arg) {
    MEM_free_block(but->owned_arg);
  }
  // Ownership passes to the button, so the caller must hand over an allocated block and not free
  // or reuse it. The copy made by the creator was released first, as this would drop the last
  // pointer to it.
  but->owned_arg = argN;
  return finish(but);
}

uiBut *uiButDefineIconBlock(uiBlock *block, uiBlockCreateFunc func, void *arg, int retvalue,
                            int icon, int x, int y, short w, short h, const char *tip)
{
  uiBut *but =
      ui_but_create(BTYPE_BLOCK, block, retvalue, "", x, y, w, h, arg, 0, 0, 0, 0, tip);
  but->block_func = func;
  set_icon(but, icon, BUT_ICON_LEFT);
  return finish(but);
}

uiBut *uiButDefineIconTextMenu(uiBlock *block, uiMenuCreateFunc func, void *arg, int icon,
                               const char *label, int x, int y, short w, short h,
                               const char *tip)
{
  uiBut *but = ui_but_create(BTYPE_PULLDOWN, block, 0, label, x, y, w, h, arg, 0, 0, 0, 0, tip);
  but->menu_func = func;
  // The arrow flag marks the entry as one that opens a further menu; uiButDefineIconMenu leaves it
  // out.
  set_icon(but, icon, BUT_ICON_LEFT | BUT_SUBMENU_ARROW);
  return finish(but);
}

uiBut *uiButDefineIconMenu(uiBlock *block, uiMenuCreateFunc func, void *arg, int icon, int x,
                           int y, short w, short h, const char *tip)
{
  uiBut *but = ui_but_create(BTYPE_PULLDOWN, block, 0, "", x, y, w, h, arg, 0, 0, 0, 0, tip);
  but->menu_func = func;
  // Inside a menu block the creator has already set this flag for every button; it is removed
  // because there is no text for the icon to stand beside.
  but->flag &= ~BUT_ICON_LEFT;
  set_icon(but, icon, 0);
  return finish(but);
}
