/* Eyedropper, theme reset, copying a data path, resetting to the default value and copying a
 * value to the selected items. Copying a data path always reports cancelled so that it is
 * neither registered nor pushes an undo step. */
#include "UI_ops.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "ED_space_api.h"
#include "WM_cursors.h"
#include "WM_handler_api.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"
#include "scene_types.h"
#include "windowmanager_types.h"

#include <GL/glew.h>

#include <cstring>

namespace {

constexpr int kEyedropperCursor = 17;
constexpr unsigned int kNotifierWindow = 0x2000000;
constexpr int kColorManagement = 0x1;
const char *const kAllDescription = "Reset to default values all elements of the array.";

// Target of one eyedropper run, kept in op->customdata from eyedropper_start until eyedropper_exit
// frees it.
struct Eyedropper {
  PointerRNA ptr;
  PropertyRNA *prop;
  int index;
};

// Allocates the customdata even when it returns false, so callers have to run eyedropper_exit on
// both outcomes. False means there is no active button property or it can't be edited.
bool eyedropper_start(bContext *C, wmOperator *op)
{
  auto *eye = static_cast<Eyedropper *>(MEM_alloc_block_zeroed(sizeof(Eyedropper), "Eyedropper"));
  op->customdata = eye;
  uiContextActiveButtonProperty(C, &eye->ptr, &eye->prop, &eye->index);
  return eye->ptr.data && eye->prop && RNA_property_is_editable(&eye->ptr, eye->prop);
}

void eyedropper_exit(bContext *C, wmOperator *op)
{
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_restore(win);
  }
  MEM_free_block(op->customdata);
  op->customdata = nullptr;
}

// Reads the pixel at x, y and writes it to the target property. Only float arrays of three or four
// elements are written; others are left as they are.
void eyedropper_sample(bContext *C, Eyedropper *eye, int x, int y)
{
  if (RNA_property_value_type(eye->prop) != PROP_FLOAT) {
    return;
  }
  const int len = RNA_property_array_count(&eye->ptr, eye->prop);
  float values[4] = {0, 0, 0, 0};
  // The old values are read first so that a fourth element survives: 0.1, 0.2, 0.3, 0.8 with pure
  // red sampled becomes 1, 0, 0, 0.8. Longer arrays would overrun values and are not read.
  if (len > 0 && len <= 4) {
    RNA_property_float_read_array(&eye->ptr, eye->prop, values);
  }
  float rgb[3];
  // The front buffer holds what is on screen. The read buffer is global GL state, so it is set to
  // the back buffer again afterwards.
  glReadBuffer(GL_FRONT);
  glReadPixels(x, y, 1, 1, GL_RGB, GL_FLOAT, rgb);
  glReadBuffer(GL_BACK);
  if (len < 3 || len > 4) {
    return;
  }
  Scene *scene = CTX_get_scene(C);
  // Screen pixels are sRGB, while a PROP_COLOR property is stored as linear when the scene has
  // color management on. Properties of other subtypes take the screen value unchanged.
  if (scene && (scene->r.color_mgt_flag & kColorManagement) &&
      RNA_property_value_subtype(eye->prop) == PROP_COLOR) {
    QVI_color_srgb_to_linear_v3(rgb, rgb);
  }
  std::memcpy(values, rgb, sizeof(rgb));
  RNA_property_float_write_array(&eye->ptr, eye->prop, values);
  RNA_property_update_in_context(C, &eye->ptr, eye->prop);
}

int eyedropper_invoke(bContext *C, wmOperator *op, const wmEvent * /*event*/)
{
  if (eyedropper_start(C, op)) {
    if (wmWindow *win = CTX_get_window(C)) {
      WM_window_cursor_modal_set(win, kEyedropperCursor);
    }
    // From here the customdata belongs to the modal run, and eyedropper_modal or eyedropper_cancel
    // releases it.
    WM_event_add_modal_op_handler(C, op);
    return OPERATOR_RUNNING_MODAL;
  }
  eyedropper_exit(C, op);
  return OPERATOR_CANCELLED;
}

int eyedropper_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  // Sampling waits for the release, so the button can be held while looking for a color. The
  // sample has to come before eyedropper_exit, which frees the struct it reads.
  if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
    eyedropper_sample(C, static_cast<Eyedropper *>(op->customdata), event->win_x, event->win_y);
    eyedropper_exit(C, op);
    return OPERATOR_FINISHED;
  }
  if (event->kind == RIGHTMOUSE || event->kind == ESC) {
    eyedropper_exit(C, op);
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_RUNNING_MODAL;
}

int eyedropper_exec(bContext *C, wmOperator *op)
{
  const bool started = eyedropper_start(C, op);
  eyedropper_exit(C, op);
  return started ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

int eyedropper_cancel(bContext *C, wmOperator *op)
{
  eyedropper_exit(C, op);
  return OPERATOR_CANCELLED;
}

/* The property of the context region's active button. */
struct HoveredProperty {
  // Starts out empty, so the operators can test ptr.data and prop for null when the lookup finds
  // no property.
  PointerRNA ptr = {};
  PropertyRNA *prop = nullptr;
  int index = 0;
  explicit HoveredProperty(bContext *C) { uiContextActiveButtonProperty(C, &ptr, &prop, &index); }
};

bool window_poll(bContext *C) { return CTX_get_window(C) != nullptr; }

void define_eyedropper(wmOperatorType *ot)
{
  ot->ui_name = "Eyedropper";
  ot->idname = "UI_OT_eyedropper";
  ot->tip = "Sample a color from the Quorvix Window to store in a property";
  ot->on_invoke = eyedropper_invoke;
  ot->on_modal = eyedropper_modal;
  ot->on_cancel = eyedropper_cancel;
  ot->on_exec = eyedropper_exec;
  ot->on_poll = window_poll;
  ot->flag = OPTYPE_BLOCKING;
}

int reset_default_theme_exec(bContext *C, wmOperator * /*op*/)
{
  UI_theme_default_init();
  WM_notifier_add(C, kNotifierWindow, nullptr);
  return OPERATOR_FINISHED;
}

void define_reset_default_theme(wmOperatorType *ot)
{
  ot->ui_name = "Reset to Default Theme";
  ot->idname = "UI_OT_reset_default_theme";
  ot->tip = "Reset to the default theme colors";
  ot->on_exec = reset_default_theme_exec;
  ot->flag = OPTYPE_REGISTER;
}

int copy_data_path_exec(bContext *C, wmOperator * /*op*/)
{
  HoveredProperty hovered(C);
  PointerRNA &ptr = hovered.ptr;
  PropertyRNA *prop = hovered.prop;
  // The path is built from the owning ID, so a property without one has nothing to copy. The built
  // string is owned here and freed after use; when none is built, the clipboard keeps its
  // contents.
  if (ptr.owner_id && ptr.data && prop) {
    if (char *path = RNA_path_from_id_to_property_build(&ptr, prop)) {
      WM_clipboard_text_set(path, 0);
      MEM_free_block(path);
    }
  }
  return OPERATOR_CANCELLED;
}

void define_copy_data_path(wmOperatorType *ot)
{
  ot->ui_name = "Copy Data Path";
  ot->idname = "UI_OT_copy_data_path_button";
  ot->tip = "Copy the RNA data path for this property to the clipboard";
  ot->on_exec = copy_data_path_exec;
  ot->flag = OPTYPE_REGISTER;
}

bool reset_default_poll(bContext *C)
{
  HoveredProperty hovered(C);
  PointerRNA &ptr = hovered.ptr;
  PropertyRNA *prop = hovered.prop;
  return ptr.data && prop && RNA_property_is_editable(&ptr, prop);
}

int reset_default_exec(bContext *C, wmOperator *op)
{
  const bool all = RNA_boolean_get(op->ptr, "all") != 0;
  HoveredProperty hovered(C);
  PointerRNA &ptr = hovered.ptr;
  PropertyRNA *prop = hovered.prop;
  const int index = hovered.index;
  // Repeats the checks of reset_default_poll, because the property is looked up again here.
  if (!ptr.data || !prop || !RNA_property_is_editable(&ptr, prop)) {
    return OPERATOR_CANCELLED;
  }
  // Index -1 addresses the whole array, otherwise only the element under the active button is
  // reset. If nothing was reset, the property update is skipped.
  if (!RNA_property_reset_to_default(&ptr, prop, all ? -1 : index)) {
    return OPERATOR_CANCELLED;
  }
  RNA_property_update_in_context(C, &ptr, prop);
  return OPERATOR_FINISHED;
}

void define_reset_default(wmOperatorType *ot)
{
  ot->ui_name = "Reset to Default Value";
  ot->idname = "UI_OT_reset_default_button";
  ot->tip = "Reset this property's value to its default value";
  ot->on_poll = reset_default_poll;
  ot->on_exec = reset_default_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All", kAllDescription);
}

/* The items of the selection other than ptr's owner that have prop editable. */
template <typename Visit>
int for_other_editable(ListBase *list, const PointerRNA *ptr, PropertyRNA *prop, Visit visit)
{
  int found = 0;
  for (auto *item = static_cast<ContextCollectionItem *>(list->first); item; item = item->next) {
    // Compares the data pointers, so the item that the value comes from is neither counted nor
    // visited.
    if (item->ptr.data == ptr->data) {
      continue;
    }
    if (RNA_property_is_editable(&item->ptr, prop)) {
      found++;
      // The visitor returns false to stop early. The item it stopped at is already counted in
      // found.
      if (!visit(item->ptr)) {
        break;
      }
    }
  }
  return found;
}

bool copy_to_selected_poll(bContext *C)
{
  HoveredProperty hovered(C);
  PointerRNA &ptr = hovered.ptr;
  PropertyRNA *prop = hovered.prop;
  if (!ptr.data || !prop) {
    return false;
  }
  ListBase list = {};
  // On failure the list is left empty, so there are no links to free on this path.
  if (!uiSelectedDataList(C, &ptr, &list)) {
    return false;
  }
  // One editable item is enough for the operator to be offered, so the visitor stops at the first
  // and found is 0 or 1.
  const int found = for_other_editable(&list, &ptr, prop, [](PointerRNA &) { return false; });
  QVI_list_free_links(&list);
  return found > 0;
}

int copy_to_selected_exec(bContext *C, wmOperator *op)
{
  const bool all = RNA_boolean_get(op->ptr, "all") != 0;
  HoveredProperty hovered(C);
  PointerRNA &ptr = hovered.ptr;
  PropertyRNA *prop = hovered.prop;
  const int index = hovered.index;
  ListBase list = {};
  if (!ptr.data || !prop || !uiSelectedDataList(C, &ptr, &list)) {
    return OPERATOR_CANCELLED;
  }
  bool copied = false;
  for_other_editable(&list, &ptr, prop, [&](PointerRNA &item) {
    // A failed copy does not stop the others: if two of three items take the value, both are
    // updated and the operator finishes.
    if (RNA_property_copy_value(&item, &ptr, prop, all ? -1 : index)) {
      RNA_property_update_in_context(C, &item, prop);
      copied = true;
    }
    return true;
  });
  QVI_list_free_links(&list);
  return copied ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

void define_copy_to_selected(wmOperatorType *ot)
{
  ot->ui_name = "Copy To Selected";
  ot->idname = "UI_OT_copy_to_selected_button";
  ot->tip = "Copy property from this object to selected objects or bones";
  ot->on_poll = copy_to_selected_poll;
  ot->on_exec = copy_to_selected_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All", kAllDescription);
}

// Looks the type up by name, so an unknown identifier or a pointer without a type gives false.
// Derived types match too.
bool owner_is(const PointerRNA *ptr, const char *identifier)
{
  StructRNA *type = RNA_struct_find(identifier);
  return type && ptr->type && RNA_struct_derives_from(ptr->type, type);
}

}  // namespace

// The owner's type decides which selection is asked for. On success the caller owns the links of
// r_list and frees them with QVI_list_free_links; the list may still be empty, as 1 only means
// that the type is supported.
int uiSelectedDataList(bContext *C, PointerRNA *ptr, ListBase *r_list)
{
  *r_list = {};
  const char *member = nullptr;
  if (owner_is(ptr, "Object")) {
    member = "selected_editable_objects";
  }
  else if (owner_is(ptr, "EditBone")) {
    member = "selected_editable_bones";
  }
  else if (owner_is(ptr, "PoseBone")) {
    member = "selected_pose_bones";
  }
  else {
    return 0;
  }
  *r_list = CTX_get_collection(C, member);
  return 1;
}

void uiOperatorTypesRegister(void)
{
  WM_operatortype_register(define_eyedropper);
  WM_operatortype_register(define_reset_default_theme);
  WM_operatortype_register(define_copy_data_path);
  WM_operatortype_register(define_reset_default);
  WM_operatortype_register(define_copy_to_selected);
}

void UI_ops_hooks_install(void)
{
  // An entry that is already installed is kept, so calling this again changes nothing.
  if (!ED_editor_hooks.operatortypes[ED_OPS_INTERFACE]) {
    HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_INTERFACE], uiOperatorTypesRegister);
  }
}
