/* The ID template (browse, name, library, user count, new, open and unlink buttons for the data
 * block of a pointer property), its browse popup and search, the "any ID" template and the
 * data-path builder. */
#include "UI_templates.h"

#include "UI_icons.h"
#include "UI_interface_icons.h"
#include "UI_popup.h"
#include "UI_search.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "RNA_access.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "id_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

/* Popup block flags: a menu that redraws and returns after one choice. */
constexpr unsigned int POPUP_BLOCK_FLAGS = BLOCK_MENU | 0x2u | 0x4u;
constexpr int SEARCH_TEXT_LEN = 256;

// The copy is shallow: prop and id_list still point at the same data as the source, so freeing a
// duplicate releases the record and nothing it points to.
TemplateID *template_dup(const TemplateID *tmpl)
{
  auto *dup = MEM_calloc_struct<TemplateID>("TemplateID");
  *dup = *tmpl;
  return dup;
}

// Packs an event code into a pointer-sized argument. ui_template_id_event reverses the cast, and
// the value must never be dereferenced.
void *event_arg(int event)
{
  return reinterpret_cast<void *>(static_cast<intptr_t>(event));
}

/* The button takes over a duplicate of the record, so it outlives the layout pass. */
void attach_event(uiBut *but, const TemplateID *tmpl, int event)
{
  // The duplicate is made only once a button exists to own it, so a failed definition leaves
  // nothing to free.
  if (but) {
    uiButCallbackNSet(but, ui_template_id_event, template_dup(tmpl), event_arg(event));
  }
}

// This only ever adds the flag. Calls can be stacked on one button, and a later call with false
// does not enable it again.
void disable_if(uiBut *but, bool disabled)
{
  if (but && disabled) {
    uiButFlagAdd(but, BUT_DISABLED);
  }
}

// Asks about the block that owns the property, not about the block the property points to. A
// linked owner disables the buttons that would change the property, even when the block it points
// to is local.
bool owner_is_library(const TemplateID *tmpl)
{
  return tmpl->ptr.owner_id && tmpl->ptr.owner_id->lib;
}

uiBut *browse_button(uiBlock *block, const TemplateID *tmpl, int size_w, int size_h, int icon)
{
  // The record is needed as the popup's argument, so it has to exist before the button that will
  // own it.
  TemplateID *dup = template_dup(tmpl);
  uiBut *but = uiButDefineIconBlock(block, ui_template_id_browse_block, dup, 0, icon, 0, 0,
                                    size_w, size_h, "Browse ID data");
  if (!but) {
    // With no button there is no owner for the duplicate, so it is freed here.
    MEM_free_block(dup);
    return nullptr;
  }
  /* The block argument and the owned callback argument are the same record. */
  uiButCallbackNSet(but, ui_template_id_event, dup, event_arg(0));
  return but;
}

/* Operator buttons run no template event, but carry the record so that the operator finds the
 * template it was started from. */
void template_record_only(bContext * /*C*/, void * /*template_arg*/, void * /*unused*/) {}

// The two callbacks serve as a type tag: a button with either of them has a TemplateID as its
// owned argument. A new callback that carries a TemplateID has to be added here, or
// uiIDTemplateContextLookup will pass over its buttons.
bool is_template_button(const uiBut *but)
{
  return but->owned_arg && (but->owned_callback == ui_template_id_event ||
                            but->owned_callback == template_record_only);
}

void attach_record(uiBut *but, const TemplateID *tmpl)
{
  if (but) {
    uiButCallbackNSet(but, template_record_only, template_dup(tmpl), nullptr);
  }
}

uiBut *action_button(uiBlock *block, const TemplateID *tmpl, const char *opname, int op_context,
                     int icon, const char *label, int width, int event, const char *tip)
{
  // With an operator name the button runs that operator and event is ignored; the record is
  // attached only for uiIDTemplateContextLookup. Without one, the click goes to
  // ui_template_id_event with the given code.
  if (opname) {
    uiBut *but = uiButDefineIconTextOperator(block, BTYPE_PUSH, opname, op_context, icon, label,
                                             0, 0, width, 20, tip);
    attach_record(but, tmpl);
    return but;
  }
  uiBut *but = uiButDefineIconText(block, BTYPE_PUSH, 0, icon, label, 0, 0, width, 20, nullptr, 0,
                                   0, 0, 0, tip);
  attach_event(but, tmpl, event);
  return but;
}

/* parent: the caller's layout, where the row below a large preview opens. */
void template_id_buttons(bContext *C, uiLayout *parent, TemplateID *tmpl, StructRNA *type,
                         int flag, const char *newop, const char *openop, const char *unlinkop)
{
  uiLayout *layout = uiLayoutRow(parent, 1);
  uiBlock *block = uiLayoutBlock(layout);
  uiBlockLayoutSet(block, layout);
  uiBlockAlignStart(block);
  // The block the property points to now; id is null when the property is empty. This decides
  // between the wide labelled buttons and the small icon ones further down.
  PointerRNA idptr = RNA_property_pointer_read(&tmpl->ptr, tmpl->prop);
  ID *id = static_cast<ID *>(idptr.data);
  const bool lib_owner = owner_is_library(tmpl);

  // Previews win over UI_ID_BROWSE. uiTemplateIDPreview sets both flags and gets one large browse
  // button, not two.
  if (flag & UI_ID_PREVIEWS) {
    int icon = RNA_struct_icon(type);
    // An empty property keeps the icon of the type, as there is no block to take a preview from.
    if (id) {
      icon = UI_id_icon_get(C, id, 1);
    }
    uiBut *but = browse_button(block, tmpl, 120, 120, icon);
    if (but) {
      uiButFlagAdd(but, BUT_HAS_ICON | BUT_ICON_PREVIEW);
    }
    disable_if(but, lib_owner);
    // Closes the aligned group around the preview and moves the block to a new row of the parent.
    // Without this the name and the other buttons would continue in the row of the 120 unit high
    // preview.
    uiBlockAlignStop(block);
    layout = uiLayoutRow(parent, 1);
    uiBlockLayoutSet(block, layout);
    uiBlockAlignStart(block);
  }
  else if (flag & UI_ID_BROWSE) {
    uiBut *but = browse_button(block, tmpl, 32, 20, RNA_struct_icon(type));
    if (but) {
      uiButDragIDSet(but, id);
      uiButFlagAdd(but, BUT_HAS_ICON | BUT_ICON_LEFT);
    }
    disable_if(but, lib_owner);
  }

  if (id) {
    // The field edits the name of the block itself through idptr, while the attached record still
    // describes the property that points to it.
    uiBut *name = uiButDefineR(block, BTYPE_TEXT, 0, "", 0, 0, 120, 20, &idptr, "name", 0, 0, 0,
                               -1, -1, nullptr);
    attach_event(name, tmpl, UI_ID_EVENT_RENAME);
    if (id->lib) {
      uiBut *but;
      if (id->flag & ID_FLAG_INDIRECT) {
        but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_LIBRARY_DATA_INDIRECT, 0, 0, 20, 20,
                              nullptr, 0, 0, 0, 0, "Indirect library datablock, cannot change.");
        disable_if(but, true);
      }
      else {
        but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_LIBRARY_DATA_DIRECT, 0, 0, 20, 20,
                              nullptr, 0, 0, 0, 0,
                              "Direct linked library datablock, click to make local.");
        // Passing 1 only asks whether the block can be made local; ui_template_id_event passes 0
        // to do it. The button is disabled when the answer is no or the owner is linked.
        disable_if(but, !QKE_id_make_local(id, 1) || lib_owner);
      }
      attach_event(but, tmpl, UI_ID_EVENT_LOCAL);
    }
    // A single user needs no count. From two users on the number is shown, 20 units wide up to 9
    // and 30 units wide from 10.
    if (id->us > 1) {
      char count[32];
      snprintf(count, sizeof(count), "%d", id->us);
      uiBut *but = uiButDefine(block, BTYPE_PUSH, 0, count, 0, 0, id->us < 10 ? 20 : 30, 20,
                               nullptr, 0, 0, 0, 0,
                               "Displays number of users of this data. Click to make a "
                               "single-user copy.");
      attach_event(but, tmpl, UI_ID_EVENT_SINGLE_USER);
      // The same kind of question as for making local: a null result and a final 1 test whether
      // the block can be copied, without asking for a copy.
      disable_if(but, !QKE_id_copy(id, nullptr, 1) || lib_owner);
    }
  }

  if (flag & UI_ID_ADD_NEW) {
    // With a block present the button shrinks to a 20 unit icon. On an empty property, New and
    // Open take 60 each when both are shown, and one alone takes 120, so the total width stays the
    // same.
    const int w = id ? 20 : (flag & UI_ID_OPEN) ? 60 : 120;
    uiBut *but = action_button(block, tmpl, newop, WM_OP_EXEC_DEFAULT, ICON_ZOOMIN,
                               id ? "" : "New", w, UI_ID_EVENT_NEW, nullptr);
    disable_if(but, lib_owner);
  }
  if (flag & UI_ID_OPEN) {
    const int w = id ? 20 : (flag & UI_ID_ADD_NEW) ? 60 : 120;
    uiBut *but = action_button(block, tmpl, openop, WM_OP_INVOKE_DEFAULT, ICON_FILESEL,
                               id ? "" : "Open", w, UI_ID_EVENT_OPEN, nullptr);
    disable_if(but, lib_owner);
  }
  // An empty property has nothing to unlink, so the X is shown only with a block.
  if ((flag & UI_ID_DELETE) && id) {
    uiBut *but;
    if (unlinkop) {
      but = uiButDefineIconOperator(block, BTYPE_PUSH, unlinkop, WM_OP_INVOKE_REGION_WIN, ICON_X,
                                    0, 0, 20, 20, nullptr);
      attach_record(but, tmpl);
    }
    else {
      but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_X, 0, 0, 20, 20, nullptr, 0, 0, 0, 0,
                            "Unlink datablock, Shift + Click to force removal on save");
      attach_event(but, tmpl, UI_ID_EVENT_UNLINK);
      // The unlink event writes a null pointer, which a PF_NEVER_NONE property must not receive.
      // The test covers this branch only; an unlink operator is not held back by it.
      disable_if(but, RNA_property_flags_get(tmpl->prop) & PF_NEVER_NONE);
    }
    disable_if(but, lib_owner);
  }
  uiBlockAlignStop(block);
}

// A missing window or event state counts as Shift not being held.
bool shift_held(const bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  return win && win->eventstate && win->eventstate->shift_key;
}

/* One browse popup at a time: the popup's search reads this copy after the button is gone. */
TemplateID browse_record;
// Edit buffer of the popup's search field. It is emptied whenever a popup is built, so text from
// an earlier search does not carry over.
char browse_text[SEARCH_TEXT_LEN];

} // namespace

void ui_template_id_event(bContext *C, void *template_arg, void *event)
{
  auto *tmpl = static_cast<TemplateID *>(template_arg);
  const int code = static_cast<int>(reinterpret_cast<intptr_t>(event));
  // Without a property there is nothing to read or write.
  if (!tmpl || !tmpl->prop) {
    return;
  }
  // The property is read again at the time of the click, since it may have changed after the
  // button was drawn. Codes without a case of their own, such as the browse button's 0, end in the
  // default branch and change nothing.
  PointerRNA idptr = RNA_property_pointer_read(&tmpl->ptr, tmpl->prop);
  ID *id = static_cast<ID *>(idptr.data);
  switch (code) {
    case 2:
    case 512:
      printf("warning, id event %d shouldnt come here\n", code);
      break;
    case UI_ID_EVENT_SINGLE_USER:
      if (id) {
        ID *copy = nullptr;
        // First asks whether a copy is possible, then makes it. If either call fails or yields no
        // block, the property keeps pointing at the shared one.
        if (QKE_id_copy(id, nullptr, 1) && QKE_id_copy(id, &copy, 0) && copy) {
          // The count that came with the copy is cleared before the copy is assigned to the
          // property, so it does not add to the new block's users.
          copy->us = 0;
          PointerRNA copyptr;
          RNA_pointer_make_for_id(copy, &copyptr);
          RNA_property_pointer_write(&tmpl->ptr, tmpl->prop, copyptr);
          RNA_property_update_in_context(C, &tmpl->ptr, tmpl->prop);
        }
      }
      break;
    case UI_ID_EVENT_UNLINK:
      RNA_property_pointer_write(&tmpl->ptr, tmpl->prop, PointerRNA_NULL);
      RNA_property_update_in_context(C, &tmpl->ptr, tmpl->prop);
      // id was read before the property was cleared, so the block is still at hand. The count is
      // zeroed last, so that it overrides whatever the write and the update left in it.
      if (id && shift_held(C)) {
        id->us = 0;
      }
      break;
    case UI_ID_EVENT_LOCAL:
      if (id && QKE_id_make_local(id, 0)) {
        // Reads the pointer back after the block became local and writes it again. The write and
        // the update thus run even if the pointer itself did not change.
        PointerRNA again = RNA_property_pointer_read(&tmpl->ptr, tmpl->prop);
        RNA_property_pointer_write(&tmpl->ptr, tmpl->prop, again);
        RNA_property_update_in_context(C, &tmpl->ptr, tmpl->prop);
      }
      break;
    case UI_ID_EVENT_FAKE_USER:
      if (id) {
        // The count follows the flag as it stands now: set adds a user, cleared removes one. The
        // flag therefore has to be switched before this event runs.
        id->us += (id->flag & ID_FLAG_FAKEUSER) ? 1 : -1;
      }
      break;
    default:
      break;
  }
}

void ui_template_id_search(const bContext *C, void *template_arg, const char *text, void *items)
{
  auto *tmpl = static_cast<TemplateID *>(template_arg);
  if (!tmpl || !tmpl->id_list) {
    return;
  }
  // A PF_NOT_SELF property may not point to the block that owns it, so that block is left out of
  // the results.
  const bool not_self = RNA_property_flags_get(tmpl->prop) & PF_NOT_SELF;
  const bool hide_dot = QKE_userdef.uiflag & USER_HIDE_DOT;
  for (ID *id = static_cast<ID *>(tmpl->id_list->first); id; id = static_cast<ID *>(id->next)) {
    if (not_self && id == tmpl->ptr.owner_id) {
      continue;
    }
    // The first two characters of an ID name are its type code: "OBCube" is listed and searched as
    // "Cube".
    const char *name = id->name + 2;
    // With the preference on, a name such as ".tmp" stays hidden for the text "tm" but is found
    // once the text starts with a dot.
    if (hide_dot && name[0] == '.' && text[0] != '.') {
      continue;
    }
    // Matches anywhere in the name without regard to case. An empty text matches every name.
    if (!strcasestr(name, text)) {
      continue;
    }
    const int icon = UI_id_icon_get(const_cast<bContext *>(C), id, 0);
    // A false return means that no more items are accepted, so the rest of the list is not
    // visited.
    if (!uiSearchItemsAppend(items, name, id, icon)) {
      break;
    }
  }
}

void ui_template_id_choose(bContext *C, void *template_arg, void *id)
{
  auto *tmpl = static_cast<TemplateID *>(template_arg);
  // A null id means that no block was chosen; the property keeps its value rather than being
  // cleared.
  if (!tmpl || !id) {
    return;
  }
  PointerRNA idptr;
  RNA_pointer_make_for_id(static_cast<ID *>(id), &idptr);
  RNA_property_pointer_write(&tmpl->ptr, tmpl->prop, idptr);
  RNA_property_update_in_context(C, &tmpl->ptr, tmpl->prop);
}

uiBlock *ui_template_id_browse_block(bContext *C, ARegion *region, void *template_arg)
{
  // Has to come first: all code below reads the static copy, and the search callbacks receive its
  // address instead of the button's own record.
  browse_record = *static_cast<TemplateID *>(template_arg);
  browse_text[0] = '\0';
  uiBlock *block = uiBlockCreate(C, region, "_popup", EMBOSS_NORMAL);
  uiBlockFlagAdd(block, POPUP_BLOCK_FLAGS);
  const int rows = browse_record.preview_rows, cols = browse_record.preview_columns;
  uiBut *field;
  // The grid needs both counts to be positive; otherwise the plain list is used. Cells are 96
  // units wide, so 3 rows by 8 columns give an empty label of 768 by 308, with the search field of
  // the same width below it.
  if (rows > 0 && cols > 0) {
    uiButDefine(block, BTYPE_LABEL, 0, "", 10, 15, 96 * cols, 96 * rows + 20, nullptr, 0, 0, 0,
                0, nullptr);
    field = uiButDefineSearch(block, browse_text, 0, ICON_VIEWZOOM, SEARCH_TEXT_LEN, 10, 0,
                              96 * cols, 19, rows, cols, "");
  }
  else {
    uiButDefine(block, BTYPE_LABEL, 0, "", 10, 15, 150, uiSearchBoxDefaultHeight(), nullptr, 0,
                0, 0, 0, nullptr);
    field = uiButDefineSearch(block, browse_text, 0, ICON_VIEWZOOM, SEARCH_TEXT_LEN, 10, 0, 150,
                              19, 0, 0, "");
  }
  // The present value goes along to the search field as its current item, and is null for an empty
  // property.
  PointerRNA current = RNA_property_pointer_read(&browse_record.ptr, browse_record.prop);
  if (field) {
    uiButSearchFuncSet(field, ui_template_id_search, &browse_record,
                       [](bContext *Cc, void *arg, void *chosen) {
                         ui_template_id_choose(Cc, arg, chosen);
                       },
                       current.data);
  }
  uiBlockBoundsSet(block, 6);
  uiBlockDirectionSet(block, UI_DIR_DOWN);
  uiBlockFinish(C, block);
  wmWindow *win = CTX_get_window(C);
  // Queues an open request for the search field, so that the user can type without clicking it
  // first. The event carries the field's pointer, hence the test that the field was created.
  if (win && field) {
    wmEvent event = {};
    event.kind = EVT_OPEN_REQUEST;
    event.state = WM_EVENT_PRESS;
    event.data = field;
    WM_event_queue_append(win, &event);
  }
  return block;
}

void uiTemplateID(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                  const char *newop, const char *openop, const char *unlinkop, int flag,
                  int prv_rows, int prv_cols)
{
  // A misspelt or non-pointer property is reported on the console and draws nothing, before any
  // layout has been touched.
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop || RNA_property_value_type(prop) != PROP_POINTER) {
    printf("uiTemplateID: pointer property not found: %s\n", propname);
    return;
  }
  TemplateID tmpl = {};
  tmpl.ptr = *ptr;
  tmpl.prop = prop;
  tmpl.preview_rows = prv_rows;
  tmpl.preview_columns = prv_cols;
  // Naming an operator is enough to get its button; the caller need not set the matching flag as
  // well.
  if (newop) {
    flag |= UI_ID_ADD_NEW;
  }
  if (openop) {
    flag |= UI_ID_OPEN;
  }
  StructRNA *type = RNA_property_target_struct(ptr, prop);
  // A target type without an ID code gives 0 and so no list, and the template then returns without
  // drawing.
  const short code = type ? RNA_struct_id_code(type) : 0;
  Main *main = CTX_get_main(C);
  tmpl.id_list = (code && main) ? QKE_main_list_of_idcode(main, code) : nullptr;
  if (!tmpl.id_list) {
    return;
  }
  // tmpl lives only for this call. That is enough, because the buttons keep duplicates of it.
  template_id_buttons(C, layout, &tmpl, type, flag, newop, openop, unlinkop);
}

void uiTemplateIDStandard(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                          const char *newop, const char *openop, const char *unlinkop)
{
  uiTemplateID(layout, C, ptr, propname, newop, openop, unlinkop,
               UI_ID_RENAME | UI_ID_BROWSE | UI_ID_DELETE, 0, 0);
}

// Without UI_ID_DELETE there is no X button, whatever unlinkop names.
void uiTemplateIDNoUnlink(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                          const char *newop, const char *openop, const char *unlinkop)
{
  uiTemplateID(layout, C, ptr, propname, newop, openop, unlinkop, UI_ID_RENAME | UI_ID_BROWSE, 0,
               0);
}

// rows and cols set the grid of the browse popup and travel there inside the button's record. They
// do not affect the size of the preview button itself.
void uiTemplateIDPreview(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                         const char *newop, const char *openop, const char *unlinkop, int rows,
                         int cols)
{
  uiTemplateID(layout, C, ptr, propname, newop, openop, unlinkop,
               UI_ID_RENAME | UI_ID_BROWSE | UI_ID_DELETE | UI_ID_PREVIEWS, rows, cols);
}

void uiIDTemplateContextLookup(const bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  *r_ptr = PointerRNA_NULL;
  *r_prop = nullptr;
  /* Only template buttons: another button's owned record is not a TemplateID. */
  const uiBut *but = uiContextRegionFindButton(C, [](const uiBut *b) {
    // Accepts the button in use now as well as the one handled last, since an operator may run
    // after its button has stopped being active.
    return (b->flag & (BUT_ACTIVE_NOW | BUT_HANDLED_LAST)) && is_template_button(b);
  });
  // When no button matches, both results keep the null values set above, so a caller can test
  // r_prop.
  if (but) {
    const auto *tmpl = static_cast<const TemplateID *>(but->owned_arg);
    *r_ptr = tmpl->ptr;
    *r_prop = tmpl->prop;
  }
}

void uiTemplateAnyID(uiLayout *layout, bContext * /*C*/, PointerRNA *ptr, const char *propname,
                     const char *proptypename, const char *text)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop || RNA_property_value_type(prop) != PROP_POINTER) {
    printf("uiTemplateAnyID: pointer property not found: %s\n", propname);
    return;
  }
  // Both properties are checked before the row is created, so an error never leaves half a
  // template in the layout.
  PropertyRNA *kind = RNA_struct_lookup_property(ptr, proptypename);
  if (!kind || RNA_property_value_type(kind) != PROP_ENUM) {
    printf("uiTemplateAnyID: pointer-type property not found: %s\n", proptypename);
    return;
  }
  uiLayout *row = uiLayoutRow(layout, 1);
  // Only a null text gets the default label; an empty string is kept and gives an empty label.
  uiItemLabel(row, text ? text : "ID-Block:", 0);
  uiItemRFull(row, ptr, kind, 0, 0, PROP_ITEM_ICON_ONLY, "", 0);
  uiItemRFull(row, ptr, prop, 0, 0, 0, "", 0);
}

void uiTemplatePathBuilder(uiLayout *layout, bContext * /*C*/, PointerRNA *ptr,
                           const char *propname, PointerRNA * /*root_ptr*/, const char *text)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  // The path is edited as plain text, so only a string property will do.
  if (!prop || RNA_property_value_type(prop) != PROP_STRING) {
    printf("uiTemplatePathBuilder: path property not found: %s\n", propname);
    return;
  }
  uiLayout *row = uiLayoutRow(layout, 1);
  uiItemRFull(row, ptr, prop, 0, 0, 0, text, ICON_RNA);
}
