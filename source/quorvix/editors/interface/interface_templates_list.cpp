/* The layer grid, the scrollable list of a collection with an active index, the operator search
 * field, the buttons that stop running jobs and the banner with an operator's last report. */
#include "UI_templates.h"

#include "UI_icons.h"
#include "UI_interface_icons.h"
#include "UI_search.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_jobs_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "object_types.h"
#include "report_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int OBJECT_MODE_EDIT = 0x1;
/* Object.shapeflag: the shape keys are edited in edit mode. */
constexpr int OBJECT_SHAPE_EDIT_MODE = 0x4;
constexpr int REPORT_TYPE_INFO = 2;
// The banner compares with >=, so types 2 to 7 get the info icon, 8 and above the error icon, and
// anything below 2 shows no message.
constexpr int REPORT_TYPE_WARNING = 8;
// Shared by both forms of row button, so rows with and without an icon are equally wide.
constexpr int LIST_ROW_WIDTH = 200;
/* A name at least this long is listed without its key binding. */
constexpr int SEARCH_NAME_BINDING_LIMIT = 250;
// Size of the operator search field's buffer and also of each result name built in
// ui_template_operator_search.
constexpr int SEARCH_TEXT_LEN = 256;

bool shift_held(const bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  return win && win->eventstate && win->eventstate->shift_key;
}

// Compares the exact identifier, so a derived type does not match; derives_from is the test for
// those. A null type gives false.
bool type_is(const StructRNA *type, const char *identifier)
{
  const char *name = type ? RNA_struct_identifier_get(type) : nullptr;
  return name && std::strcmp(name, identifier) == 0;
}

bool derives_from(const StructRNA *type, const char *identifier)
{
  // An identifier that is not registered gives no base, and the answer is then false.
  const StructRNA *base = RNA_struct_find(identifier);
  return type && base && RNA_struct_derives_from(type, base);
}

/* Layers. */

void layer_button_clicked(bContext *C, void *but_v, void *index_v)
{
  auto *but = static_cast<uiBut *>(but_v);
  const int index = int(reinterpret_cast<intptr_t>(index_v));
  // With Shift the other layers are left alone and the button's own toggle stands as it is. A
  // plain click goes on to make this the only layer.
  if (shift_held(C)) {
    return;
  }
  PointerRNA *owner = &but->prop_owner;
  const int tot = RNA_property_array_count(owner, but->prop_ref);
  // Switching the clicked layer on undoes the toggle when it had just been switched off. Doing it
  // before the loop also means that the array is never left without a layer in between.
  RNA_property_boolean_write_index(owner, but->prop_ref, index, 1);
  for (int i = 0; i < tot; i++) {
    if (i != index) {
      RNA_property_boolean_write_index(owner, but->prop_ref, i, 0);
    }
  }
}

/* Lists. */

/* The item's own data block, or that of a slot's material or texture. */
ID *list_item_id(PointerRNA *itemptr)
{
  /* An empty slot of a fixed array is listed as a pointer to nothing. */
  if (!itemptr->type || !itemptr->data) {
    return nullptr;
  }
  // An item that is a data block itself is returned directly; the slot types below are only looked
  // through when it is not.
  if (RNA_struct_is_id_type(itemptr->type)) {
    return static_cast<ID *>(itemptr->data);
  }
  const char *target = type_is(itemptr->type, "MaterialSlot")   ? "material"
                       : derives_from(itemptr->type, "TextureSlot") ? "texture"
                                                                   : nullptr;
  // Confirms that the slot has the property before it is read. The result can still be null, for a
  // slot with nothing assigned.
  if (!target || !RNA_struct_lookup_property(itemptr, target)) {
    return nullptr;
  }
  return static_cast<ID *>(RNA_pointer_get(itemptr, target).data);
}

int list_item_icon(bContext *C, PointerRNA *itemptr, int default_icon)
{
  ID *id = list_item_id(itemptr);
  if (id) {
    const int icon = UI_id_icon_get(C, id, 1);
    // A zero icon means that the block has none, so the default icon of the list is used instead.
    if (icon) {
      return icon;
    }
  }
  return default_icon;
}

/* The item's name in buf (empty when its type has no name property). */
const char *list_item_name(PointerRNA *itemptr, char *buf, int len)
{
  buf[0] = '\0';
  if (!itemptr->type || !itemptr->data) {
    return buf;
  }
  char *name = RNA_struct_name_read_alloc(itemptr, buf, len);
  // The name comes back either in buf or in a block of its own. The second kind is cut to fit buf
  // and freed here, so callers only ever deal with their own buffer.
  if (name && name != buf) {
    std::snprintf(buf, size_t(len), "%s", name);
    MEM_free_block(name);
  }
  return buf;
}

Object *owner_object(const PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  // The cast is valid only after the type code has been checked. Other owners, and a missing one,
  // give null.
  return (id && QKE_id_code(id) == ID_OB) ? reinterpret_cast<Object *>(id) : nullptr;
}

uiBut *list_row_button(uiBlock *block, PointerRNA *activeptr, PropertyRNA *activeprop, int icon,
                       int index)
{
  // All rows are bound to the same active index property; the index passed as a number is what
  // tells one row from the next.
  const char *name = RNA_property_identifier_get(activeprop);
  uiBut *but = icon ? uiButDefineIconR(block, BTYPE_LISTROW, 0, icon, 0, 0, LIST_ROW_WIDTH, 20,
                                       activeptr, name, 0, 0, float(index), 0, 0, "")
                    : uiButDefineR(block, BTYPE_LISTROW, 0, "", 0, 0, LIST_ROW_WIDTH, 20,
                                   activeptr, name, 0, 0, float(index), 0, 0, "");
  if (but) {
    uiButFlagAdd(but, BUT_TOOLTIP_OFF);
  }
  return but;
}

struct ListSource {
  bContext *C;
  PointerRNA *ptr;
  PropertyRNA *prop;
  PointerRNA *activeptr;
  PropertyRNA *activeprop;
  int default_icon;
};

void list_row(const ListSource &src, uiLayout *layout, PointerRNA *itemptr, int index)
{
  uiBlock *block = uiLayoutBlock(layout);
  Object *ob = owner_object(src.activeptr);
  const bool shape_key = type_is(itemptr->type, "ShapeKey");
  // ob is null when the active index does not belong to an object. edit_mode is then false, which
  // protects every later use of ob in this function.
  const bool edit_mode = ob && (ob->mode & OBJECT_MODE_EDIT);

  // Two layers share the same space: the wide button that selects the row comes first, and the
  // label and controls are laid over it. Swapping the order would put the row button over the
  // controls.
  uiLayout *overlap = uiLayoutOverlap(layout);
  uiLayout *sub = uiLayoutRow(overlap, 0);
  list_row_button(block, src.activeptr, src.activeprop, 0, index);
  // In edit mode another shape key can be selected only on a mesh; for other object types the row
  // button is disabled.
  if (shape_key && edit_mode && ob->type != OB_MESH) {
    uiLayoutEnabledSet(sub, 0);
  }

  sub = uiLayoutRow(overlap, 0);
  int icon = list_item_icon(src.C, itemptr, src.default_icon);
  // The dot is treated as no icon at all, so the label starts without it.
  if (icon == ICON_DOT) {
    icon = 0;
  }
  char buf[128];
  const char *name = list_item_name(itemptr, buf, sizeof(buf));

  if (type_is(itemptr->type, "MeshTextureFaceLayer") ||
      type_is(itemptr->type, "MeshColorLayer")) {
    uiItemLabel(sub, name, icon);
    // The flat look is a state of the block and not of one button, so it has to be set back
    // afterwards or the following buttons would be flat too.
    uiBlockEmbossSet(block, EMBOSS_NONE);
    uiButDefineIconR(block, BTYPE_TOGGLE, 0, ICON_SCENE, 0, 0, 20, 20, itemptr, "active_render",
                     0, 0, 0, 0, 0, "");
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
  }
  else if (type_is(itemptr->type, "MaterialTextureSlot")) {
    uiItemLabel(sub, name, icon);
    // The checkbox belongs to an array on the owner, src.ptr, and index picks the element; the
    // slot itself is not where the value is stored.
    uiButDefineR(block, BTYPE_OPTION, 0, "", 0, 0, 20, 20, src.ptr, "use_textures", index, 0, 0,
                 0, 0, "");
  }
  else if (type_is(itemptr->type, "SceneRenderLayer")) {
    uiItemLabel(sub, name, icon);
    uiButDefineR(block, BTYPE_OPTION, 0, "", 0, 0, 20, 20, itemptr, "enabled", 0, 0, 0, 0, 0, "");
  }
  else if (shape_key) {
    uiLayout *split = uiLayoutSplitItem(sub, 0.75f, 0);
    uiItemLabel(split, name, icon);
    uiBlockEmbossSet(block, EMBOSS_NONE);
    uiLayout *row = uiLayoutRow(split, 1);
    // The first key gets an empty label in place of a value field, which keeps its row in step
    // with the others.
    if (index == 0) {
      uiItemLabel(row, "", 0);
    }
    else {
      uiItemR(row, itemptr, "value", 0, "", 0);
    }
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
    // In edit mode the value is greyed out, except on a mesh whose shape keys are edited there.
    // This changes the look of the row but does not disable it.
    if (edit_mode && !(ob->type == OB_MESH && (ob->shapeflag & OBJECT_SHAPE_EDIT_MODE))) {
      uiLayoutActiveSet(row, 0);
    }
  }
  else {
    uiItemLabel(sub, name, icon);
  }
}

/* Calls visit(item, index) for every item of the collection; none without owner data. */
template <typename Visit> void list_items_each(const ListSource &src, Visit visit)
{
  // prop is null when uiTemplateList was given a collection owner without data, which is treated
  // as an empty list.
  if (!src.ptr->data || !src.prop) {
    return;
  }
  CollectionIterator iter;
  RNA_property_collection_start(src.ptr, src.prop, &iter);
  // iter.valid is tested before the first visit, so an empty collection calls visit zero times and
  // still reaches the finish call.
  for (int i = 0; iter.valid; RNA_property_collection_advance(&iter), i++) {
    visit(&iter.ptr, i);
  }
  RNA_property_collection_finish(&iter);
}

void list_icons(const ListSource &src, uiLayout *layout)
{
  uiLayout *box = uiLayoutBoxForList(layout, src.ptr, src.prop, src.activeptr, src.activeprop);
  uiLayout *col = uiLayoutColumn(box, 1);
  uiLayout *row = uiLayoutRow(col, 0);
  uiBlock *block = uiLayoutBlock(layout);
  list_items_each(src, [&](PointerRNA *item, int i) {
    // Items 0 to 8 fill the first row, and the tenth starts the second. This happens once, so all
    // later items stay in the second row.
    if (i == 9) {
      row = uiLayoutRow(col, 0);
    }
    // row may just have been replaced, so the block is pointed at it again before the button is
    // added.
    uiBlockLayoutSet(block, row);
    list_row_button(block, src.activeptr, src.activeprop,
                    list_item_icon(src.C, item, src.default_icon), i);
  });
}

void list_compact(const ListSource &src, uiLayout *layout, int active)
{
  uiLayout *row = uiLayoutRow(layout, 1);
  uiBlock *block = uiLayoutBlock(layout);
  int count = 0;
  list_items_each(src, [&](PointerRNA *item, int i) {
    // The walk goes through the whole collection because it also counts the items. An active index
    // out of range shows no name, but the count is still right.
    if (i == active) {
      char buf[128];
      uiItemLabel(row, list_item_name(item, buf, sizeof(buf)),
                  list_item_icon(src.C, item, src.default_icon));
    }
    count++;
  });
  // An empty collection adds no label above, so this blank one takes its place beside the number
  // field.
  if (count == 0) {
    uiItemLabel(row, "", 0);
  }
  char label[32];
  // Twelve items give the label "12 :" in front of the active index, which can be edited in the
  // same field.
  std::snprintf(label, sizeof(label), "%d :", count);
  uiBlockLayoutSet(block, row);
  uiBut *but = uiButDefineR(block, BTYPE_NUMBER, 0, label, 0, 0, 100, 20, src.activeptr,
                            RNA_property_identifier_get(src.activeprop), 0, 0, 0, 0, 0, "");
  if (but && count == 0) {
    uiButFlagAdd(but, BUT_DISABLED);
  }
}

void list_default(const ListSource &src, uiLayout *layout, Panel *pa, int active, int rows,
                  int maxrows)
{
  // Zero stands for the default of five, for either limit.
  if (rows == 0) {
    rows = 5;
  }
  if (maxrows == 0) {
    maxrows = 5;
  }
  // A nonzero grip size replaces the number of rows the caller asked for, including the default.
  if (pa->list_grip_size) {
    rows = pa->list_grip_size;
  }
  uiLayout *box = uiLayoutBoxForList(layout, src.ptr, src.prop, src.activeptr, src.activeprop);
  uiLayout *row = uiLayoutRow(box, 0);
  uiLayout *col = uiLayoutColumn(row, 1);
  uiBlock *block = uiLayoutBlock(layout);

  const int len = (src.ptr->data && src.prop) ? RNA_property_collection_count(src.ptr, src.prop)
                                              : 0;
  // The upper bound is raised to at least rows, since std::clamp requires its bounds in order.
  // With rows 2 and maxrows 5, lengths 1, 4 and 9 show 2, 4 and 5 rows; a grip size of 7 shows 7
  // whatever the length.
  const int items = std::clamp(len, rows, std::max(rows, maxrows));
  // The view jumps to the active item only when the length has changed, so scrolling away from it
  // is otherwise respected. With 5 rows at scroll 0, a sixth item made active sets the scroll to
  // 5, and the next step limits that to 1.
  if (len != pa->list_last_len &&
      (active < pa->list_scroll || active > pa->list_scroll + items - 1)) {
    pa->list_scroll = active;
  }
  // The lower limit has to be applied last: with fewer items than rows, len - items is negative
  // and the result must still be 0.
  pa->list_scroll = std::max(std::min(pa->list_scroll, len - items), 0);
  pa->list_size = items;
  pa->list_last_len = len;

  const int first = pa->list_scroll, last = pa->list_scroll + items - 1;
  list_items_each(src, [&](PointerRNA *item, int i) {
    // Only the visible window gets buttons, though the iterator still passes over every item.
    if (i >= first && i <= last) {
      list_row(src, col, item, i);
    }
  });
  // Fills the box up to its minimum height: 3 items in 5 rows add two blank labels.
  for (int i = std::max(len, first); i <= last; i++) {
    uiItemLabel(col, "", 0);
  }
  // The bar edits pa->list_scroll directly, from 0 to len - items, which is the same range the
  // value is limited to above. Its height allows 20 units for each visible row.
  if (len > items) {
    uiLayout *bar = uiLayoutColumn(row, 0);
    uiBlockLayoutSet(block, bar);
    uiButDefineInt(block, BTYPE_SCROLL, 0, "", 0, 0, 15, short(20 * items), &pa->list_scroll, 0,
                   float(len - items), float(items), 0, "");
  }
}

/* Operator search. */

char operator_search_text[SEARCH_TEXT_LEN];

void operator_search_call(bContext *C, void * /*arg*/, void *ot_v)
{
  // Nothing chosen arrives as null and runs nothing.
  if (auto *ot = static_cast<wmOperatorType *>(ot_v)) {
    WM_operator_call_by_name(C, ot->idname, WM_OP_INVOKE_DEFAULT, nullptr);
  }
}

/* Running jobs. */

enum {
  // Codes that job_button gives to its buttons and ui_template_running_jobs_event switches on, so
  // each must stay distinct.
  JOB_EVENT_RENDER = 1,
  JOB_EVENT_SCREENCAST = 2,
  JOB_EVENT_ANIMATION = 3,
  JOB_EVENT_COMPOSITE = 4,
};

// The button has no callback of its own. Its event code reaches the handler that
// uiTemplateRunningJobs sets on the block.
void job_button(uiBlock *block, int event, const char *label, int width, const char *tip)
{
  uiButDefineIconText(block, BTYPE_PUSH, event, ICON_CANCEL, label, 0, 0, short(width), 20,
                      nullptr, 0, 0, 0, 0, tip);
}

} // namespace

void uiTemplateLayer(uiLayout *layout, PointerRNA *ptr, const char *propname,
                     PointerRNA *used_ptr, const char *used_propname, int active_layer)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    printf("uiTemplateLayer: layers property not found: %s\n", propname);
    return;
  }
  const int n = RNA_property_array_count(ptr, prop);
  PropertyRNA *used_prop = nullptr;
  if (used_ptr && used_propname) {
    used_prop = RNA_struct_lookup_property(used_ptr, used_propname);
    if (!used_prop) {
      printf("uiTemplateLayer: used layers property not found: %s\n", used_propname);
      return;
    }
    // Both arrays are read with the same layer number, so a shorter used array is dropped rather
    // than read past its end.
    if (RNA_property_array_count(used_ptr, used_prop) < n) {
      used_prop = nullptr;
    }
  }
  // The layers form two halves, cut into groups of five columns. For 20 layers cols is 10 and
  // groups is 2; for 8 layers cols is 4 and a single group is made.
  const int cols = n / 2 + n % 2;
  const int groups = (cols / 2 < 5) ? 1 : cols / 5;
  uiBlock *block = uiLayoutBlock(layout);
  for (int group = 0; group < groups; group++) {
    uiLayout *col = uiLayoutColumn(layout, 1);
    for (int half = 0; half < 2; half++) {
      uiLayout *row = uiLayoutRow(col, 1);
      // With 20 layers the first group shows layers from 0 and from 10, the second from 5 and from
      // 15. The layer < n test in the loop cuts the last row short, so 8 layers give rows of 5 and
      // 3.
      const int start = 5 * group + 5 * groups * half;
      for (int layer = start; layer < start + 5 && layer < n; layer++) {
        uiBlockLayoutSet(block, row);
        int icon = 0;
        // The remainder keeps the shift within the 32 bits of the mask. An active layer shows the
        // active icon even if it is also in use.
        if (unsigned(active_layer) & (1u << (layer % 32))) {
          icon = ICON_LAYER_ACTIVE;
        }
        else if (used_prop && RNA_property_boolean_get_index(used_ptr, used_prop, layer)) {
          icon = ICON_LAYER_USED;
        }
        uiBut *but = uiButDefineAutoR(block, ptr, prop, layer, "", icon, 0, 0, 10, 10);
        if (!but) {
          continue;
        }
        but->type = BTYPE_TOGGLE;
        // The button is passed as its own argument, because layer_button_clicked reads the
        // property and its owner from it.
        uiButCallbackSet(but, layer_button_clicked, but,
                         reinterpret_cast<void *>(static_cast<intptr_t>(layer)));
      }
    }
  }
}

void uiTemplateList(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                    PointerRNA *activeptr, const char *activepropname, int rows, int maxrows,
                    int listtype)
{
  uiBlock *block = uiLayoutBlock(layout);
  Panel *pa = block->panel;
  // The scroll position and the grip size are kept in the panel, so there is nowhere to store them
  // without one.
  if (!pa) {
    printf("uiTemplateList: only works inside a panel.\n");
    return;
  }
  // Without the owner of the active index nothing is drawn, silently. A missing collection owner
  // is accepted instead: prop stays null and the list appears empty.
  if (!activeptr->data) {
    return;
  }
  PropertyRNA *prop = nullptr;
  if (ptr->data) {
    prop = RNA_struct_lookup_property(ptr, propname);
    if (!prop) {
      printf("uiTemplateList: property not found: %s\n", propname);
      return;
    }
  }
  PropertyRNA *activeprop = RNA_struct_lookup_property(activeptr, activepropname);
  if (!activeprop) {
    printf("uiTemplateList: property not found: %s\n", activepropname);
    return;
  }
  if (prop && RNA_property_value_type(prop) != PROP_COLLECTION) {
    printf("uiTemplateList: expected collection property.\n");
    return;
  }
  // Checked before the value is read as an integer below.
  if (RNA_property_value_type(activeprop) != PROP_INT) {
    printf("uiTemplateList: expected integer property.\n");
    return;
  }
  ListSource src = {C, ptr, prop, activeptr, activeprop, 0};
  if (prop) {
    src.default_icon = RNA_struct_icon(RNA_property_target_struct(ptr, prop));
  }
  const int active = RNA_property_int_read(activeptr, activeprop);
  // 'i' gives the icon grid and 'c' the one-line form; any other value gives the scrollable list,
  // the only one that uses rows and maxrows.
  switch (listtype) {
    case 'i':
      list_icons(src, layout);
      break;
    case 'c':
      list_compact(src, layout, active);
      break;
    default:
      list_default(src, layout, pa, active, rows, maxrows);
      break;
  }
}

void ui_template_operator_search(const bContext *C, void * /*arg*/, const char *text,
                                 void *items)
{
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    const char *ui_name = ot->ui_name ? ot->ui_name : "";
    // The cheap text test comes first, so the poll runs only for operators whose name matches. An
    // operator without a name is compared as an empty string.
    if (!strcasestr(ui_name, text) ||
        !WM_operatortype_poll_check(const_cast<bContext *>(C), ot)) {
      continue;
    }
    char name[SEARCH_TEXT_LEN];
    std::snprintf(name, sizeof(name), "%s", ui_name);
    const int len = int(std::strlen(name));
    // The key binding is written behind the terminator, which becomes '|' only if a binding was
    // found; otherwise the name still ends where it did. "Add Cube" has length 8, so the binding
    // starts at byte 9 and has 247 bytes left.
    if (len < SEARCH_NAME_BINDING_LIMIT &&
        WM_operator_shortcut_text(const_cast<bContext *>(C), ot->idname, WM_OP_EXEC_DEFAULT,
                                  nullptr, name + len + 1, SEARCH_TEXT_LEN - 1 - len)) {
      name[len] = '|';
    }
    if (!uiSearchItemsAppend(items, name, ot, 0)) {
      break;
    }
  }
}

void uiTemplateOperatorSearch(uiLayout *layout)
{
  uiBlock *block = uiLayoutBlock(layout);
  uiBlockLayoutSet(block, layout);
  // The buffer is static, so the typed text outlives the redraw of the layout. All fields made by
  // this template share it.
  uiBut *but = uiButDefineSearch(block, operator_search_text, 0, ICON_VIEWZOOM,
                                 sizeof(operator_search_text), 0, 0, 120, 20, 0, 0, "");
  if (but) {
    uiButSearchFuncSet(but, ui_template_operator_search, nullptr, operator_search_call, nullptr);
  }
}

void ui_template_running_jobs_event(bContext *C, void * /*arg*/, int event)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  switch (event) {
    case JOB_EVENT_RENDER:
      // A render is stopped through the global break flag, whereas the screencast and composite
      // jobs are stopped through their owner.
      QKE_globals_break_flag_set(1);
      break;
    case JOB_EVENT_SCREENCAST:
      if (wm) {
        // The owner must be the one uiTemplateRunningJobs tested: the screen for a screencast, the
        // area for a composite.
        WM_job_stop_for_owner(wm, CTX_get_screen(C));
      }
      break;
    case JOB_EVENT_ANIMATION:
      WM_operator_call_by_name(C, "SCREEN_OT_animation_play", WM_OP_INVOKE_SCREEN, nullptr);
      break;
    case JOB_EVENT_COMPOSITE:
      if (wm) {
        WM_job_stop_for_owner(wm, CTX_get_area(C));
      }
      break;
    default:
      break;
  }
}

void uiTemplateRunningJobs(uiLayout *layout, bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  bScreen *screen = CTX_get_screen(C);
  ScrArea *area = CTX_get_area(C);
  uiBlock *block = uiLayoutBlock(layout);
  uiBlockLayoutSet(block, layout);
  // One handler serves the whole block and receives the event code of the button that was pressed.
  uiBlockHandleFuncSet(block, ui_template_running_jobs_event, nullptr);
  // A node editor shows only its own composite job; the return keeps the render, capture and
  // playback buttons out of it.
  if (area && area->spacetype == SPACE_NODE) {
    if (wm && WM_job_is_running_for_owner(wm, area)) {
      job_button(block, JOB_EVENT_COMPOSITE, "Composite", 85, "Stop composite");
    }
    return;
  }
  Scene *scene = CTX_get_scene(C);
  if (wm && scene && WM_job_is_running_for_owner(wm, scene)) {
    job_button(block, JOB_EVENT_RENDER, "Render", 75, "Stop rendering");
  }
  if (wm && screen && WM_job_is_running_for_owner(wm, screen)) {
    job_button(block, JOB_EVENT_SCREENCAST, "Capture", 85, "Stop screencast");
  }
  // Playback is recognised by the screen's timer and not by a job, so this test does not need the
  // window manager.
  if (screen && screen->animtimer) {
    job_button(block, JOB_EVENT_ANIMATION, "Anim Player", 100, "Stop animation playback");
  }
}

void uiTemplateReportsBanner(uiLayout *layout, bContext * /*C*/, wmOperator *op)
{
  ReportList *reports = op ? op->reports : nullptr;
  if (!reports) {
    printf("uiTemplateReportsBanner: no operator with reports!\n");
    return;
  }
  uiLayout *box = uiLayoutBoxItem(layout);
  uiLayoutScaleYSet(box, 0.48f);
  const int count = QVI_list_count(&reports->list);
  // Several reports are summed up by their number, of whatever type they are. The message itself
  // is shown only when there is exactly one, and an empty list leaves the box blank.
  if (count > 1) {
    char label[64];
    std::snprintf(label, sizeof(label), "Last Operator had %d errors", count);
    uiItemLabel(box, label, ICON_INFO);
  }
  else if (count == 1) {
    const auto *report = static_cast<const Report *>(reports->list.first);
    const char *message = report->message ? report->message : "";
    // The higher limit is tested first, since a warning would also pass the info test.
    if (report->type >= REPORT_TYPE_WARNING) {
      uiItemLabel(box, message, ICON_ERROR);
    }
    else if (report->type >= REPORT_TYPE_INFO) {
      uiItemLabel(box, message, ICON_INFO);
    }
  }
}
