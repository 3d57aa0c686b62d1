/* Leaving the active button: its edit is applied to the data by type, the popup it belongs to
 * learns the result, and the work the edit triggers (callbacks, the operator, the property
 * update, the undo push, automatic keying) is queued and run once the handler is done with its
 * buttons, so that callbacks may free and rebuild blocks. */
#include "UI_interface.h"
#include "UI_link.h"
#include "UI_popup.h"
#include "UI_popup_handle.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "scene_types.h"
#include "screen_types.h"

#include <cstring>
#include <initializer_list>

// Turns button edits into a data write made at once and follow-up work run later. uiButApplyLive
// and but_deactivate call uiButApply, which writes by button type and, through queue_applied, has
// uiButQueueCallbacks fill a uiAfterFunc record. uiButQueueUndo adds its own record behind it, so
// the undo push follows that button's callbacks. uiRunQueuedCallbacks then works through
// after_queue in order. Records copy or take over what they need, since the button may be gone by
// then. uiButTakePopupResult feeds the result of a popup opened by a button into the same path.
struct uiAfterFunc {
  uiAfterFunc *next, *prev;
  uiButCallback callback;
  void *callback_arg1, *callback_arg2;
  uiButOwnedCallback owned_callback;
  void *owned_arg;
  uiRenameFunc rename_callback;
  void *rename_callback_arg;
  char *rename_old_text;
  uiAfterHandleFunc after_handle;
  void *after_handle_arg;
  int retvalue;
  uiMenuCallback menu_func;
  void *menu_arg;
  int menu_value;
  wmOperatorType *op_type;
  int op_context;
  PointerRNA *op_props;
  PointerRNA prop_owner;
  PropertyRNA *prop_ref;
  bContextStore *context;
  char undo_name[512];
};

// Shared by the whole interface and filled at the tail. It owns its records until
// uiRunQueuedCallbacks or uiQueuedCallbacksFree takes them off.
static ListBase after_queue = {nullptr, nullptr};

static void region_redraw(ARegion *region)
{
  if (region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

// Builds one record from the button and its block. The operator, its properties and the old rename
// text move to the record and are cleared on the button, so they have one owner and do not run
// twice. The owned argument and the context store are duplicated, so the button keeps its own.
void uiButQueueCallbacks(bContext * /*C*/, uiBut *but)
{
  uiBlock *block = but->block;
  // The block's menu function concerns menu items only; other buttons in the same block do not
  // trigger it.
  bool menu_item = but->type == BTYPE_MENUITEM && block->menu_func;
  /* A field with only a rename callback (in-place renaming) is queued too. */
  if (!but->callback && !but->owned_callback && !but->op_type && !but->prop_ref &&
      !but->rename_callback && !block->after_handle && !menu_item) {
    return;
  }
  auto *after = MEM_calloc_struct<uiAfterFunc>("uiAfterFunc");
  /* A callback taking the button itself must run now: the button may not outlive the event. */
  if (but->callback && (but->callback_arg1 == but || but->callback_arg2 == but)) {
    but->callback(block->context, but->callback_arg1, but->callback_arg2);
  }
  else {
    after->callback = but->callback;
    after->callback_arg1 = but->callback_arg1;
    after->callback_arg2 = but->callback_arg2;
  }
  after->owned_callback = but->owned_callback;
  if (but->owned_arg) {
    after->owned_arg = MEM_duplicate_block(but->owned_arg);
  }
  after->rename_callback = but->rename_callback;
  after->rename_callback_arg = but->rename_callback_arg;
  after->rename_old_text = but->rename_old_text;
  but->rename_old_text = nullptr;
  after->after_handle = block->after_handle;
  after->after_handle_arg = block->after_handle_arg;
  after->retvalue = but->retvalue;
  if (menu_item) {
    after->menu_func = block->menu_func;
    after->menu_arg = block->menu_arg;
    after->menu_value = int(but->extra2);
  }
  after->op_type = but->op_type;
  after->op_context = but->op_context;
  after->op_props = but->op_props;
  but->op_type = nullptr;
  but->op_context = 0;
  but->op_props = nullptr;
  if (but->prop_ref) {
    after->prop_owner = but->prop_owner;
    after->prop_ref = but->prop_ref;
  }
  if (but->context) {
    after->context = CTX_store_copy(but->context);
  }
  QVI_list_push_back(&after_queue, after);
}

void uiButQueueUndo(bContext *C, uiBut *but)
{
  // Menu buttons take their undo name from the drawn text alone, others fall back to the tooltip
  // when that text is empty. A missing tooltip queues nothing, and a record with an empty name is
  // queued but pushes no undo step.
  if (but->flag & BUT_UNDO) {
    const char *name = nullptr;
    if (but->type == BTYPE_LINK || but->type == BTYPE_INLINK) {
      name = "Add button link";
    }
    else if (but->type == BTYPE_MENU || but->type == BTYPE_ICONTEXTROW) {
      name = but->drawtext;
    }
    else {
      name = but->drawtext[0] ? but->drawtext : but->tip;
    }
    if (name) {
      auto *after = MEM_calloc_struct<uiAfterFunc>("uiAfterFunc");
      ui_text_copy(after->undo_name, name, sizeof(after->undo_name));
      QVI_list_push_back(&after_queue, after);
    }
  }
  Scene *scene = CTX_get_scene(C);
  // Keying happens right here and not through the queue, so the button is still valid while its
  // curve is looked up. Without a scene the frame is 0.
  ui_but_autokey(C, but, scene, scene ? float(scene->r.cfra) : 0.0f);
}

/* The parts of a record the interface still owns: freed here as they are used, or all at once
 * when the program ends inside one of the calls (quitting from a menu or a confirmation). */
static void after_func_owned_free(uiAfterFunc *after)
{
  ui_op_props_free(&after->op_props);
  if (after->context) {
    CTX_store_free(after->context);
    after->context = nullptr;
  }
  if (after->owned_arg) {
    MEM_free_block(after->owned_arg);
    after->owned_arg = nullptr;
  }
  if (after->rename_old_text) {
    MEM_free_block(after->rename_old_text);
    after->rename_old_text = nullptr;
  }
}

/* Records taken off the queue whose calls are running; nested runs add theirs. */
static ListBase after_running = {nullptr, nullptr};

void uiRunQueuedCallbacks(bContext *C)
{
  // The whole queue is moved to a local list first. Records that the calls below add go into the
  // emptied after_queue and wait for the next run, so this loop cannot be kept going by its own
  // callbacks.
  ListBase queue = after_queue;
  after_queue = {nullptr, nullptr};
  while (uiAfterFunc *after = static_cast<uiAfterFunc *>(queue.first)) {
    QVI_list_unlink(&queue, after);
    // While its calls run, the record stays reachable through after_running, so
    // uiQueuedCallbacksFree can still release it if one of them ends the program.
    QVI_list_push_back(&after_running, after);

    // The stored context covers the operator and the property update only. It is taken off C
    // before it is freed, so the callbacks that follow never see a dangling store.
    if (after->context) {
      CTX_set_store(C, after->context);
    }
    if (after->op_type) {
      WM_operator_call_by_name(C, after->op_type->idname, after->op_context, after->op_props);
    }
    ui_op_props_free(&after->op_props);
    if (after->prop_ref) {
      RNA_property_update_in_context(C, &after->prop_owner, after->prop_ref);
    }
    if (after->context) {
      CTX_set_store(C, nullptr);
      CTX_store_free(after->context);
      after->context = nullptr;
    }
    if (after->callback) {
      after->callback(C, after->callback_arg1, after->callback_arg2);
    }
    if (after->owned_callback) {
      after->owned_callback(C, after->owned_arg, after->callback_arg2);
    }
    if (after->after_handle) {
      after->after_handle(C, after->after_handle_arg, after->retvalue);
    }
    if (after->menu_func) {
      after->menu_func(C, after->menu_arg, after->menu_value);
    }
    if (after->rename_callback) {
      after->rename_callback(C, after->rename_callback_arg, after->rename_old_text);
    }
    if (after->undo_name[0]) {
      ED_undo_push_step(C, after->undo_name);
    }
    after_func_owned_free(after);
    // The record leaves after_running before its memory is released, as the list must not hold a
    // freed link.
    QVI_list_unlink(&after_running, after);
    MEM_free_block(after);
  }
}

// Drops the records without running them. It covers those whose calls were interrupted as well as
// those still waiting.
void uiQueuedCallbacksFree(void)
{
  for (ListBase *list : {&after_running, &after_queue}) {
    while (uiAfterFunc *after = static_cast<uiAfterFunc *>(list->first)) {
      QVI_list_unlink(list, after);
      after_func_owned_free(after);
      MEM_free_block(after);
    }
  }
}

// Queues the follow-up work, then notes the button's return value for the popup and that data was
// written. A later cancel relies on was_applied to know that there is something to take back.
static void queue_applied(bContext *C, uiBut *but, uiHandleButtonData *data)
{
  uiButQueueCallbacks(C, but);
  data->result_value = but->retvalue;
  data->was_applied = 1;
}

/* The button under the end of the dragged line (region coordinates), in the source's block. */
static uiBut *link_target(uiBut *but, ARegion *region)
{
  if (!region) {
    return nullptr;
  }
  int x = but->link_end[0] + region->winrct.xmin;
  int y = but->link_end[1] + region->winrct.ymin;
  if (!uiRegionContainsMouse(region, x, y)) {
    return nullptr;
  }
  float fx = float(x), fy = float(y);
  // The line's end is stored relative to the region, so it was moved to window coordinates above
  // and is now brought into the block's own space, where the button rectangles lie.
  ui_window_to_block_coords(region, but->block, &fx, &fy);
  for (uiBut *b = static_cast<uiBut *>(but->block->buttons.first); b; b = b->next) {
    // The lower edges are excluded and the upper ones included, so two buttons sharing an edge do
    // not both match. With x1 = 10 and x2 = 30, a point at 10 misses and one at 30 hits.
    if (b->x1 < fx && fx <= b->x2 && b->y1 < fy && fy <= b->y2) {
      return b;
    }
  }
  return nullptr;
}

static void apply_link(bContext *C, uiBut *but, uiHandleButtonData *data)
{
  uiBut *target = link_target(but, data->region);
  if (!target) {
    data->was_applied = 1;
    return;
  }
  if (target == but || (target->type != BTYPE_LINK && target->type != BTYPE_INLINK)) {
    return;
  }
  uiBut *source = but, *sink = target;
  // A line may be dragged from either end. When it starts at an inlink, the roles are swapped so
  // that uiButLink's connection still runs from source to sink.
  if (but->type == BTYPE_INLINK) {
    source = target;
    sink = but;
  }
  ui_link_connect(source, sink);
  queue_applied(C, but, data);
}

static void apply_toggle(uiBut *but, uiHandleButtonData *data)
{
  // Kept so that the address shifted for a dual toggle lasts for this one read and write; the last
  // line puts it back.
  void *saved_data = but->data;
  if (but->type == BTYPE_TOGGLE_DUAL && data->toggle_with_ctrl && but->data) {
    /* The second word of a dual toggle follows the first. */
    but->data = static_cast<char *>(but->data) + (but->datatype == DATA_SHORT ? 2 : 4);
  }
  double value = ui_but_get_value(but);
  long long lvalue = (long long)value;
  if (but->usebit) {
    // Only this button's bit changes, except in a BTYPE_TOGGLE_R row. There, without toggle_alone,
    // the value becomes this bit alone: 6 with bit index 1 gives 2. With toggle_alone the bit is
    // flipped, so 6 gives 4, but clearing the last set bit is refused and 2 stays 2.
    long long bit = 1LL << but->bitindex;
    long long flipped = lvalue ^ bit;
    if (but->type == BTYPE_TOGGLE_R) {
      if (!data->toggle_alone) {
        flipped = bit;
      }
      else if (flipped == 0) {
        flipped = bit;
      }
    }
    value = double(flipped);
  }
  else {
    bool inverted = but->type == BTYPE_TOGGLE_N || but->type == BTYPE_ICONTOGGLE_N ||
                    but->type == BTYPE_OPTION_N;
    value = inverted ? (value != 0.0 ? 1.0 : 0.0) : (value == 0.0 ? 1.0 : 0.0);
  }
  ui_but_set_value(but, value);
  if (but->type == BTYPE_ICONTOGGLE || but->type == BTYPE_ICONTOGGLE_N) {
    ui_but_update(but);
  }
  but->data = saved_data;
}

// Steps one bit through three states by writing to the data directly, which is why a null pointer
// has to be turned away first.
static void apply_toggle3(uiBut *but)
{
  if (!but->data) {
    return;
  }
  if (but->datatype == DATA_SHORT) {
    short *sp = static_cast<short *>(but->data);
    short bit = short(1 << but->bitindex);
    // The first word says whether the bit is on and the second holds the third state. For bit
    // index 2 the pair goes from 0, 0 to 4, 0, then 4, 4, then back to 0, 0. Other bits of both
    // words are kept.
    if (sp[1] & bit) {
      sp[0] &= short(~bit);
      sp[1] &= short(~bit);
    }
    else if (sp[0] & bit) {
      sp[1] |= bit;
    }
    else {
      sp[0] |= bit;
    }
  }
  else if (but->datatype == DATA_CHAR) {
    char *cp = static_cast<char *>(but->data);
    char bit = char(1 << but->bitindex);
    if (cp[2] & bit) {
      cp[0] &= char(~bit);
      cp[2] &= char(~bit);
    }
    else if (cp[0] & bit) {
      cp[2] |= bit;
    }
    else {
      cp[0] |= bit;
    }
  }
  ui_but_update(but);
}

// Radio buttons and list rows that share a data pointer show one value between them, so writing
// through one leaves the others out of date until they are refreshed.
static void refresh_radio_siblings(uiBut *but)
{
  for (uiBut *b = static_cast<uiBut *>(but->block->buttons.first); b; b = b->next) {
    if (b != but && b->data == but->data && (b->type == BTYPE_RADIO || b->type == BTYPE_LISTROW)) {
      ui_but_update(b);
    }
  }
}

// Writes the edit to the data and queues what follows from it. With live set, it is a step of an
// edit still going on; otherwise it is the final call from but_deactivate.
void uiButApply(bContext *C, uiBlock * /*block*/, uiBut *but, uiHandleButtonData *data, int live)
{
  data->result_value = 0;
  if (data->cancelled) {
    // A cancel with nothing written has nothing to restore. After live edits, the old value goes
    // through the normal write below: a number dragged from 3 to 7 and then cancelled is written
    // back as 3, and its callbacks are queued again.
    if (!data->was_applied) {
      return;
    }
    /* Undo the live edits with the values from before the edit. */
    if (data->text_before) {
      if (data->edit_text) {
        MEM_free_block(data->edit_text);
      }
      // Ownership of the old text moves to edit_text. Clearing text_before keeps but_deactivate
      // from freeing the same block twice.
      data->edit_text = data->text_before;
      data->text_before = nullptr;
    }
    data->edit_value = data->value_before;
    memcpy(data->edit_vector, data->vector_before, sizeof(data->edit_vector));
    data->value_before = 0;
  }
  else if (live) {
    data->was_applied_live = 1;
  }
  else if (data->was_applied_live) {
    // The live steps have already written the data and queued the callbacks, so the final call
    // must not do it again.
    return;
  }

  // The edit pointers are taken off the button during the switch, so the calls in it treat the
  // button as one not being edited. They are put back at the end because a live edit carries on
  // afterwards.
  char *editing_text = but->editing_text;
  double *editing_value = but->editing_value;
  float *editing_vector = but->editing_vector;
  but->editing_text = nullptr;
  but->editing_value = nullptr;
  but->editing_vector = nullptr;

  switch (but->type) {
    case BTYPE_PUSH:
      queue_applied(C, but, data);
      break;
    case BTYPE_MENUITEM:
      // A menu item carries the value it stands for in hard_min, while radio buttons and list rows
      // carry theirs in hard_max.
      ui_but_set_value(but, but->hard_min);
      queue_applied(C, but, data);
      break;
    case BTYPE_RADIO:
    case BTYPE_LISTROW:
      ui_but_set_value(but, but->hard_max);
      refresh_radio_siblings(but);
      queue_applied(C, but, data);
      break;
    case BTYPE_TEXT:
    case BTYPE_SEARCH_MENU:
      if (data->edit_text) {
        ui_but_set_string(C, but, data->edit_text);
        ui_but_update(but);
        if (but->rename_old_text) {
          MEM_free_block(but->rename_old_text);
        }
        // The text from before the edit passes to the button here and from there to the queued
        // record, where the rename callback receives it. This must come before queue_applied,
        // which picks it up.
        but->rename_old_text = data->text_before;
        data->text_before = nullptr;
        queue_applied(C, but, data);
      }
      break;
    case BTYPE_IDPOINTER:
      if (data->edit_text) {
        ui_but_set_string(C, but, data->edit_text);
      }
      ui_but_update(but);
      queue_applied(C, but, data);
      break;
    case BTYPE_NUMBER:
    case BTYPE_NUMBER_ABS:
    case BTYPE_SLIDER:
    case BTYPE_NUMSLIDER:
    case BTYPE_SCROLL:
    /* Edits of colour channels reach the data as those of number sliders do. */
    case BTYPE_HSVSLIDER:
      if (data->edit_text) {
        if (!ui_but_set_string(C, but, data->edit_text)) {
          // Text that cannot be turned into a value makes the edit count as cancelled, so
          // but_deactivate queues no undo step. This has to break and not return, or the edit
          // pointers would not be put back.
          data->cancelled = 1;
          break;
        }
        data->edit_value = ui_but_get_value(but);
      }
      else {
        ui_but_set_value(but, data->edit_value);
      }
      ui_but_update(but);
      queue_applied(C, but, data);
      break;
    case BTYPE_TOGGLE3:
      apply_toggle3(but);
      queue_applied(C, but, data);
      break;
    case BTYPE_MENU:
    case BTYPE_ICONROW:
    case BTYPE_ICONTEXTROW:
      ui_but_set_value(but, data->edit_value);
      ui_but_update(but);
      queue_applied(C, but, data);
      break;
    case BTYPE_BLOCK:
    case BTYPE_PULLDOWN:
    case BTYPE_COLOR:
      ui_but_update(but);
      queue_applied(C, but, data);
      break;
    case BTYPE_NORMAL:
    case BTYPE_HSVCUBE:
    case BTYPE_HSVCIRCLE:
      ui_set_but_vectorf(but, data->edit_vector);
      ui_but_update(but);
      queue_applied(C, but, data);
      break;
    case BTYPE_LINK:
    case BTYPE_INLINK:
      apply_link(C, but, data);
      break;
    case BTYPE_KEYEVENT:
    case BTYPE_HOTKEY:
    case BTYPE_COLORBAND:
    case BTYPE_CURVE:
    case BTYPE_HISTOGRAM:
    case BTYPE_WAVEFORM:
    case BTYPE_IMAGE:
    case BTYPE_CHARTABLE:
      queue_applied(C, but, data);
      break;
    default:
      // Plain toggles of the remaining types end up here; any other type is neither written nor
      // queued.
      if (ui_but_is_toggle(but->type)) {
        apply_toggle(but, data);
        queue_applied(C, but, data);
      }
      break;
  }

  but->editing_text = editing_text;
  but->editing_value = editing_value;
  but->editing_vector = editing_vector;
}

// Called while an edit is still going on. Buttons that do not apply live only have their display
// refreshed, and their data waits for the final uiButApply.
void uiButApplyLive(bContext *C, uiBlock *block, uiBut *but, uiHandleButtonData *data)
{
  if (data->applies_live) {
    uiButApply(C, block, but, data, 1);
  }
  else {
    ui_but_update(but);
  }
  region_redraw(data->region);
}

// Ends the active state of a button. The edit is applied first, since the popup result, the undo
// record and the cleanup all depend on how that went, and data is freed only after its last use.
static void but_deactivate(bContext *C, uiBut *but, uiHandleButtonData *data,
                           bool request_mousemove, bool refresh)
{
  if (data->state != BSTATE_EXIT) {
    uiButSetHandleState(C, but, BSTATE_EXIT);
  }
  uiBlock *block = but->block;
  uiButApply(C, block, but, data, 0);
  // An open popup learns the outcome here. A cancel that did not come from Escape leaves the
  // handle as it is, so the popup is not closed by it.
  if (block->handle && !(block->flag & BLOCK_STAY_OPEN) &&
      (!data->cancelled || data->cancelled_by_escape)) {
    block->handle->but_result = data->result_value;
    block->handle->menu_result = data->cancelled ? POPUP_CANCELLED : POPUP_ACCEPTED;
  }
  if (!data->cancelled) {
    // This follows uiButApply so that the undo record stands behind the callback record in the
    // queue.
    uiButQueueUndo(C, but);
    if (block->flag & BLOCK_REMEMBER_CHOICE) {
      uiPopupMenuRecall(block, but);
    }
  }
  if (data->region) {
    // The mark is removed from the whole region before this button receives it below, so that at
    // most one button there counts as handled last.
    for (uiBlock *b = static_cast<uiBlock *>(data->region->uiblocks.first); b; b = b->next) {
      for (uiBut *other = static_cast<uiBut *>(b->buttons.first); other; other = other->next) {
        other->flag &= ~BUT_HANDLED_LAST;
      }
      b->tooltip_disabled = 1;
    }
  }
  if (data->edit_text) {
    MEM_free_block(data->edit_text);
  }
  if (data->text_before) {
    MEM_free_block(data->text_before);
  }
  region_redraw(data->region);
  MEM_free_block(data);
  but->active = nullptr;
  but->editing_text = nullptr;
  but->editing_value = nullptr;
  but->editing_vector = nullptr;
  but->flag &= ~(BUT_SELECT | BUT_ACTIVE_NOW);
  but->flag |= BUT_HANDLED_LAST;
  // Callers that are about to lose the button skip this refresh, which comes after the edit
  // pointers are cleared so that the final value is shown.
  if (refresh) {
    ui_but_update(but);
  }
  if (request_mousemove) {
    WM_event_request_mousemove(C);
  }
}

void uiButDeactivate(bContext *C, uiBut *but, uiHandleButtonData *data, bool request_mousemove)
{
  but_deactivate(C, but, data, request_mousemove, true);
}

void uiButDeactivateFreed(bContext *C, uiBut *but, uiHandleButtonData *data)
{
  but_deactivate(C, but, data, false, false);
}

// Passes the result of the popup opened by this button on to the button itself. It returns 0 when
// there is no popup or no result yet, and 1 once a result has been dealt with.
int uiButTakePopupResult(bContext *C, const wmEvent *event, uiBut *but)
{
  uiHandleButtonData *data = but->active;
  uiPopupBlockHandle *popup = data ? data->submenu : nullptr;
  if (!popup || !popup->menu_result) {
    return 0;
  }
  const int result = popup->menu_result;
  if (result & (POPUP_ACCEPTED | POPUP_UPDATED)) {
    if (but->type == BTYPE_MENU || but->type == BTYPE_ICONROW ||
        but->type == BTYPE_ICONTEXTROW) {
      data->edit_value = popup->chosen_value;
    }
    else if (but->type == BTYPE_COLOR) {
      memcpy(data->edit_vector, popup->chosen_vector, sizeof(data->edit_vector));
    }
  }
  if (result & POPUP_UPDATED) {
    uiButApplyLive(C, but->block, but, data);
    // An update leaves the popup open, so its result is cleared; otherwise the same one would be
    // applied again on the next call.
    popup->menu_result = 0;
    return 1;
  }
  // Cancel is tested before accept and so wins if both bits are set. uiButDeactivate frees data,
  // which must not be used after it.
  if (result & POPUP_CANCELLED) {
    data->cancelled = 1;
    uiButDeactivate(C, but, data, true);
  }
  else if (result & POPUP_ACCEPTED) {
    uiButDeactivate(C, but, data, true);
  }
  else if (result & POPUP_LEFT) {
    if (event->kind != MOUSEMOVE) {
      /* Keyboard navigation went back up a level. */
      data->opened_by_mouse = 0;
      uiButSetHandleState(C, but, BSTATE_HOVER);
    }
    else if (uiButContainsMouse(data->region, but, event->win_x, event->win_y)) {
      uiButSetHandleState(C, but, BSTATE_HOVER);
    }
    else {
      data->cancelled = 1;
      uiButDeactivate(C, but, data, true);
    }
  }
  return 1;
}
