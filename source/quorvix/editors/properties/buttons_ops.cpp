/* The properties editor's operators: the panel-arrangement popup and the file browser that
 * fills the string property of the active button. */
#include "ED_properties.h"

#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_popup.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "screen_types.h"
#include "space_editors_types.h"

namespace
{

/* What the file browser is to fill, kept between invoke and exec. */
struct FileBrowseOp {
  // A copy of the pointer, because exec writes to this property after the button lookup in invoke
  // is over.
  PointerRNA ptr;
  PropertyRNA *prop;
};

bool toolbox_poll(bContext *C)
{
  return CTX_get_properties_space(C) != nullptr;
}

int toolbox_invoke(bContext *C, wmOperator *, const wmEvent *)
{
  SpaceButs *sbuts = CTX_get_properties_space(C);
  bScreen *screen = CTX_get_screen(C);
  PointerRNA ptr;
  // The align setting belongs to the space but is owned by the screen's ID; without a screen the
  // pointer has no owner.
  RNA_pointer_make(screen ? &screen->id : nullptr, RNA_struct_find("SpaceProperties"), sbuts, &ptr);
  // Needed just to list the enum items; the menu entries below address the property by its name.
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "align");
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Align", 0);
  if (!menu) {
    return OPERATOR_CANCELLED;
  }
  uiLayout *layout = uiPupMenuLayout(menu);
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  if (prop) {
    RNA_property_enum_item_list(C, &ptr, prop, &items, &count, &free_items);
  }
  // If the property was not found, items stays null and the loop adds nothing.
  for (int i = 0; items && i < count; i++) {
    // Items without an identifier are no selectable values, so they get no menu entry.
    if (items[i].identifier && items[i].identifier[0]) {
      uiItemEnumR(layout, items[i].name, items[i].icon, &ptr, "align", items[i].value);
    }
  }
  // The item list is freed here only when the lookup reports that the caller has to do so.
  if (free_items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  uiPupMenuFinish(C, menu);
  /* The popup does the work. */
  return OPERATOR_CANCELLED;
}

bool active_string_button(const uiBut *but)
{
  // The order matters: the value type is asked last, once the button is known to have a property
  // and an owner with data.
  return (but->flag & BUT_HANDLED_LAST) && but->prop_ref && but->prop_owner.data &&
         RNA_property_value_type(but->prop_ref) == PROP_STRING;
}

/* The active button's string property; a browse button next to its field stands for the
 * field. */
void active_string_property(const bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  if (const uiBut *but = uiContextRegionFindButton(C, active_string_button)) {
    *r_ptr = but->prop_owner;
    *r_prop = but->prop_ref;
    // A direct match wins; the search for the target of a browse button runs just when no such
    // button exists.
    return;
  }
  uiFileBrowseTargetProperty(C, r_ptr, r_prop);
}

// Shared by exec, cancel and the failure path of invoke. Resetting customdata makes a second call
// do nothing.
void file_browse_free(wmOperator *op)
{
  if (op->customdata) {
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
  }
}

int file_browse_exec(bContext *C, wmOperator *op)
{
  auto *fbo = static_cast<FileBrowseOp *>(op->customdata);
  // Without a preceding invoke there is no target, and without a set path there is nothing to
  // write. Both cases end cancelled, with the property unchanged.
  if (!fbo || !RNA_property_was_set(op->ptr, "path")) {
    file_browse_free(op);
    return OPERATOR_CANCELLED;
  }
  char buf[1024];
  // The result is either buf or, when buf is too small, a separate block, hence the comparison
  // with buf before freeing.
  char *path = RNA_string_get_alloc(op->ptr, "path", buf, sizeof(buf));
  RNA_property_string_write(&fbo->ptr, fbo->prop, path ? path : "");
  // The update follows the write so that it works on the new value. Both calls use fbo, which is
  // why it is freed only at the end.
  RNA_property_update_in_context(C, &fbo->ptr, fbo->prop);
  if (path && path != buf) {
    MEM_free_block(path);
  }
  file_browse_free(op);
  return OPERATOR_FINISHED;
}

int file_browse_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  PointerRNA ptr = PointerRNA_NULL;
  PropertyRNA *prop = nullptr;
  active_string_property(C, &ptr, &prop);
  // Nothing has been allocated yet, so this exit needs no cleanup.
  if (!prop) {
    return OPERATOR_CANCELLED;
  }
  auto *fbo = MEM_calloc_struct<FileBrowseOp>("FileBrowseOp");
  fbo->ptr = ptr;
  fbo->prop = prop;
  op->customdata = fbo;

  char buf[1024];
  char *current = RNA_property_string_read_alloc(&ptr, prop, buf, sizeof(buf));
  // Hands the property's present value to the operator, so the browser is opened with the current
  // path already set.
  RNA_string_set(op->ptr, "path", current ? current : "");
  if (current && current != buf) {
    MEM_free_block(current);
  }
  // When no browser opens, the record is freed at once instead of waiting for exec or cancel.
  if (!WM_event_add_fileselect(C, op)) {
    file_browse_free(op);
    return OPERATOR_CANCELLED;
  }
  // The operator stays alive with its customdata until file_browse_exec or file_browse_cancel
  // releases it.
  return OPERATOR_RUNNING_MODAL;
}

int file_browse_cancel(bContext *, wmOperator *op)
{
  file_browse_free(op);
  return OPERATOR_CANCELLED;
}

void BUTTONS_OT_toolbox(wmOperatorType *ot)
{
  ot->ui_name = "Toolbox";
  ot->idname = "BUTTONS_OT_toolbox";
  ot->tip = "Display button panel toolbox";
  ot->on_invoke = toolbox_invoke;
  ot->on_poll = toolbox_poll;
}

void BUTTONS_OT_file_browse(wmOperatorType *ot)
{
  ot->ui_name = "Accept";
  ot->idname = "BUTTONS_OT_file_browse";
  ot->tip = "Open a file browser";
  ot->on_invoke = file_browse_invoke;
  ot->on_exec = file_browse_exec;
  ot->on_cancel = file_browse_cancel;
  WM_op_props_define_filebrowser(ot, 0, 9, false);
}

} // namespace

void buttons_operatortypes_register(void)
{
  WM_operatortype_register(BUTTONS_OT_toolbox);
  WM_operatortype_register(BUTTONS_OT_file_browse);
}
