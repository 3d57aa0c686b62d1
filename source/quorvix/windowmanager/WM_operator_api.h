/* Registration and lookup of operator types, identifier forms, operator properties, the script
 * text of a call and the macro callbacks. Main thread only. */
#pragma once

#include "WM_types.h"

struct Main;
struct MethodParameterList;
struct MethodRNA;
struct ReportList;

/* Calls into modules other issues build; a null slot skips that step. */
struct WM_OperatorHooks {
  /* Interface toolkit: shows the reports of an operator in a popup. */
  void (*reports_popup)(bContext *C, ReportList *reports);
  /* Scripting layer: releases a script-defined operator's instance. */
  void (*script_instance_release)(wmOperator *op);
};
extern WM_OperatorHooks WM_operator_hooks;

void WM_operatortype_register(void (*define)(wmOperatorType *));
void WM_operatortype_register_with_data(void (*define)(wmOperatorType *, void *), void *userdata);
void WM_macro_type_register_with_data(void (*define)(wmOperatorType *, void *), void *userdata);
wmOperatorType *WM_macro_type_register(const char *idname, const char *name, int flag);
wmOperatorTypeMacro *WM_macro_step_add(wmOperatorType *macro_type, const char *idname);
wmOperatorType *WM_operatortype_lookup(const char *name, bool quiet);
wmOperatorType *WM_operatortype_lookup_silent(const char *name);
wmOperatorType *WM_operatortype_list_head(void);
bool WM_operatortype_unregister(const char *name);
/* Unlinks and frees ot itself, whatever other type shares its identifier; while instances of
 * ot live (it is running) it is only unlinked, and freed with the last of them. */
void WM_operatortype_remove(wmOperatorType *ot);
/* An instance of ot was released: frees ot when it was removed and this was its last one. */
void wm_operatortype_instance_gone(wmOperatorType *ot);
void WM_operatortypes_free_all(void);

/* out holds 64 characters. */
void WM_opname_to_script_form(char *out, const char *idname);
void WM_opname_from_script_form(char *out, const char *name);

void WM_op_properties_pointer_make(PointerRNA *ptr, const char *idname);
void WM_op_properties_pointer_from_type(PointerRNA *ptr, wmOperatorType *type);
/* False, with nothing made, when memory ran out. */
bool WM_op_item_properties_ensure(PointerRNA **r_ptr, IDProperty **r_properties,
                                  const char *idname);
void WM_op_properties_release(PointerRNA *ptr);
/* Marks (no_context) or unmarks every enum property of ptr's operator properties, and of the
 * operator properties its pointer properties hold, as listable without a context. */
void WM_operator_properties_sanitize(PointerRNA *ptr, bool no_context);
void WM_op_props_define_select_action(wmOperatorType *type);
/* "qpy.ops.<script form>(name=value, ...)"; the caller frees it. */
char *WM_operator_script_string(bContext *C, wmOperatorType *type, PointerRNA *properties,
                                bool all_args);

/* The generic property struct of operators. */
StructRNA *WM_operator_properties_struct_base(void);
/* The item type of the stroke operators' "stroke" collections (painting, sculpting, grease
 * pencil), defined on first use. */
StructRNA *WM_operator_stroke_element_struct(void);

int wm_macro_exec(bContext *C, wmOperator *op);
int wm_macro_invoke(bContext *C, wmOperator *op, const wmEvent *event);
int wm_macro_modal(bContext *C, wmOperator *op, const wmEvent *event);
int wm_macro_cancel(bContext *C, wmOperator *op);

/* Call contexts of operator calls. */
enum {
  WM_OP_INVOKE_DEFAULT = 0,
  WM_OP_INVOKE_REGION_WIN,
  WM_OP_INVOKE_REGION_CHANNELS,
  WM_OP_INVOKE_REGION_PREVIEW,
  WM_OP_INVOKE_AREA,
  WM_OP_INVOKE_SCREEN,
  WM_OP_EXEC_DEFAULT,
  WM_OP_EXEC_REGION_WIN,
  WM_OP_EXEC_REGION_CHANNELS,
  WM_OP_EXEC_REGION_PREVIEW,
  WM_OP_EXEC_AREA,
  WM_OP_EXEC_SCREEN,
};

#define WM_OPERATOR_STACK_MAX 32

struct wmWindowManager;

wmOperator *wm_operator_instance_create(wmWindowManager *wm, wmOperatorType *type,
                                        PointerRNA *properties, ReportList *reports);
int wm_operator_invoke_run(bContext *C, wmOperatorType *type, wmEvent *event,
                           PointerRNA *properties, ReportList *reports);
int wm_operator_call_in_context(wmOperatorType *type, bContext *C, int call_context,
                                PointerRNA *properties, ReportList *reports);
int WM_operator_call_by_name(bContext *C, const char *idname, int call_context,
                             PointerRNA *properties);
int WM_operator_call_with_reports(bContext *C, wmOperatorType *type, int call_context,
                                  PointerRNA *properties, ReportList *reports);
int WM_operator_run(bContext *C, wmOperator *op);
int WM_operator_repeat_run(bContext *C, wmOperator *op);
void wm_operator_conclude(wmOperator *op, bContext *C, bool repeat);
void WM_operator_release(wmOperator *op);
void wm_operator_stack_push(bContext *C, wmOperator *op);
void WM_operator_stack_empty(bContext *C);
int WM_operatortype_poll_check(bContext *C, wmOperatorType *type);
void wm_operator_print_call(wmOperator *op);
void wm_region_mouse_coords_set(bContext *C, wmEvent *event);
/* Fills the window manager's operator-call slot (start-up's splash and game start). */
void wm_operator_hooks_install(void);
/* Operator types from script classes: register makes one from the class data (validated on a
 * template operator of type base) and returns its new struct type, null with a report when
 * refused; unregister removes the type of a struct type made so. */
StructRNA *WM_script_operator_register(Main *main, ReportList *reports, StructRNA *base,
                                       void *data, const char *identifier,
                                       int (*validate)(PointerRNA *, void *, int *),
                                       int (*call)(PointerRNA *, MethodRNA *,
                                                   MethodParameterList *),
                                       void (*free_fn)(void *));
void WM_script_operator_unregister(Main *main, StructRNA *type);
/* The texts of an operator's type (0 identifier, 1 UI name, 2 description), null without a type;
 * set writes only into a type being registered. */
const char *WM_script_operator_text(const wmOperator *op, int field);
void WM_script_operator_text_set(const wmOperator *op, int field, const char *value);
/* Filled by the handler module: tells the current region's interface handlers. */
void wm_region_ui_handlers_notify_modal(bContext *C);
