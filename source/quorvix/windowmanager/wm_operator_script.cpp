/* Operator types made from script classes: the data-access layer's register and unregister of
 * "Operator" subclasses, and the calls from such a type into its class's methods. */
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <cstring>

namespace
{
/* The type the class check fills: its texts are written into these buffers. */
struct OperatorTemplate {
  // During the class check its text pointers aim at the three buffers below. They are moved to a
  // heap block before registration, because the template lives on the stack of
  // WM_script_operator_register.
  wmOperatorType type;
  // The identifier as the script wrote it, usually in the dotted form; it is converted after the
  // check.
  char idname[64];
  char label[1024];
  char description[1024];
};

// Set just around the validate call in WM_script_operator_register and null at other times. It
// tells the text setter which type may be written to.
OperatorTemplate *registering = nullptr;

} // namespace

// Field 0 is the identifier, 1 the label and any other number the description. An operator without
// a type gives null.
const char *WM_script_operator_text(const wmOperator *op, int field)
{
  const wmOperatorType *ot = op->type;
  if (!ot) {
    return nullptr;
  }
  return field == 0 ? ot->idname : field == 1 ? ot->ui_name : ot->tip;
}

void WM_script_operator_text_set(const wmOperator *op, int field, const char *value)
{
  // Registered types are refused: their texts are packed end to end in one block of exact size, so
  // a longer text would run into the next one. Only the template has room of its own for each
  // text.
  if (!registering || op->type != &registering->type) {
    return;
  }
  if (field == 0) {
    QVI_str_copy_bounded(registering->idname, value, sizeof(registering->idname));
  } else if (field == 1) {
    // Text that does not fit is cut: a label keeps at most 1023 bytes and the terminator.
    QVI_str_copy_bounded(registering->label, value, sizeof(registering->label));
  } else {
    QVI_str_copy_bounded(registering->description, value, sizeof(registering->description));
  }
}

namespace
{

/* Runs method of the class on op (no instance when op is null); returns the integer result
 * parameter result_name, fallback when there is none, failed when the call failed. */
int class_call(bContext *C, wmOperatorType *ot, wmOperator *op, const char *method_name,
               const wmEvent *event, const char *result_name, int fallback, int failed)
{
  PointerRNA ptr;
  // The pointer has the class's own struct type, so the method is looked up on the script class.
  // The current screen becomes the owner only when there is both an operator and a context, which
  // leaves poll without one.
  RNA_pointer_make(op && C ? reinterpret_cast<ID *>(CTX_get_screen(C)) : nullptr, ot->ext.srna,
                   op, &ptr);
  MethodRNA *method = RNA_struct_find_method(&ptr, method_name);
  // A method the class does not define is not an error: poll then counts as passed, and execute,
  // invoke and modal count as cancelled.
  if (!method || !ot->ext.call) {
    return fallback;
  }
  MethodParameterList parms;
  RNA_parameter_list_create(&parms, &ptr, method);
  // The parameter's value is itself a pointer, so the store is given the address of the variable
  // that holds it.
  RNA_parameter_store_by_name(&parms, "context", &C);
  if (event) {
    RNA_parameter_store_by_name(&parms, "event", &event);
  }
  int result = fallback;
  if (ot->ext.call(&ptr, method, &parms) != 0) {
    result = failed;
  } else if (result_name) {
    void *value = nullptr;
    // This yields a place inside the parameter list, so the integer has to be read before the list
    // is released.
    RNA_parameter_locate_by_name(&parms, result_name, &value);
    if (value) {
      result = *static_cast<int *>(value);
    }
  }
  RNA_parameter_list_release(&parms);
  return result;
}

bool script_poll(bContext *C, wmOperatorType *ot)
{
  /* A poll that raised has not said the operator can run. */
  return class_call(C, ot, nullptr, "poll", nullptr, "visible", 1, 0) != 0;
}

// A missing method, a missing result and a failed call all end as cancelled, so a script error is
// not reported as a finished operator.
int script_exec(bContext *C, wmOperator *op)
{
  return class_call(C, op->type, op, "execute", nullptr, "result", OPERATOR_CANCELLED,
                    OPERATOR_CANCELLED);
}

int script_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return class_call(C, op->type, op, "invoke", event, "result", OPERATOR_CANCELLED,
                    OPERATOR_CANCELLED);
}

int script_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  return class_call(C, op->type, op, "modal", event, "result", OPERATOR_CANCELLED,
                    OPERATOR_CANCELLED);
}

// Without a result name nothing is read back, and a failure in draw has no effect on the caller.
void script_draw(bContext *C, wmOperator *op)
{
  class_call(C, op->type, op, "draw", nullptr, nullptr, 0, 0);
}

// Empties the whole register, whichever type an operator has, so that no finished operator there
// still refers to the type about to be removed. Unlinking before the release lets the loop move on
// to the next head.
void operator_register_clear(Main *main)
{
  wmWindowManager *wm = main ? static_cast<wmWindowManager *>(main->window_managers.first)
                             : nullptr;
  if (!wm) {
    return;
  }
  while (wmOperator *op = static_cast<wmOperator *>(wm->operators.first)) {
    QVI_list_unlink(&wm->operators, op);
    WM_operator_release(op);
  }
  WM_notifier_add_global(NOTIFY_WM | NDATA_OPERATOR_HISTORY, nullptr);
}

} // namespace

void WM_script_operator_unregister(Main *main, StructRNA *type)
{
  // The registered type is found through the struct's extension, which is cleared further down, so
  // a struct with no operator type behind it is left alone.
  wmOperatorType *ot = static_cast<wmOperatorType *>(type->extension);
  if (!ot) {
    return;
  }
  operator_register_clear(main);
  WM_notifier_add_global(NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  if (ot->ext.free) {
    /* The class the scripts made for the input properties goes with their struct, the same
     * way as the operator's own class. */
    if (ot->props_struct && ot->props_struct->py_type) {
      ot->ext.free(ot->props_struct->py_type);
      ot->props_struct->py_type = nullptr;
    }
    ot->ext.free(ot->ext.data);
  }
  // WM_operatortype_remove may keep the type while an instance is alive, so the links to the
  // released class must be gone before that.
  ot->ext = {};
  type->extension = nullptr;
  type->py_type = nullptr;
  /* The struct type's identifier lives in the type's identifier block: release it first. */
  RNA_struct_release_from_root(type);
  WM_operatortype_remove(ot);
}

static void template_fill(wmOperatorType *ot, void *data)
{
  // The property struct was made by the registering function before this callback, and the copy of
  // the whole template would overwrite it with null, so it is saved and put back.
  StructRNA *props = ot->props_struct;
  *ot = *static_cast<wmOperatorType *>(data);
  ot->props_struct = props;
}

/* A macro keeps the window manager's macro callbacks: it takes from the template only its texts,
 * the class's poll and draw, the class link and the options. */
static void macro_template_fill(wmOperatorType *ot, void *data)
{
  const wmOperatorType *tmpl = static_cast<const wmOperatorType *>(data);
  ot->ui_name = tmpl->ui_name;
  ot->idname = tmpl->idname;
  ot->tip = tmpl->tip;
  ot->script_poll = tmpl->script_poll;
  ot->on_draw = tmpl->on_draw;
  ot->script_data = tmpl->script_data;
  ot->ext = tmpl->ext;
  // Adds the script's options to the flags, because the type already carries OPTYPE_MACRO and a
  // plain assignment would drop it.
  ot->flag |= tmpl->flag;
}

// Registers in three stages: validate fills a template on the stack through
// WM_script_operator_text_set, the texts move into one heap block, and the template is copied into
// a new operator type. A refused class returns null before anything lasting has been made.
StructRNA *WM_script_operator_register(Main *main, ReportList *reports, StructRNA *base,
                                       void *data, const char *identifier,
                                       int (*validate)(PointerRNA *, void *, int *),
                                       int (*call)(PointerRNA *, MethodRNA *,
                                                   MethodParameterList *),
                                       void (*free_fn)(void *))
{
  OperatorTemplate tmpl = {};
  tmpl.type.idname = tmpl.idname;
  tmpl.type.ui_name = tmpl.label;
  tmpl.type.tip = tmpl.description;
  // The check works on an operator, so an empty one is set up whose type is the template; its text
  // writes then pass the test in the setter.
  wmOperator dummy = {};
  dummy.type = &tmpl.type;
  PointerRNA ptr;
  RNA_pointer_make(nullptr, base, &dummy, &ptr);
  /* A macro's registrable methods are poll and draw, in that order. */
  const bool is_macro = std::strcmp(RNA_struct_identifier_get(base), "Macro") == 0;
  int have_function[5] = {};
  registering = &tmpl;
  const int refused = validate(&ptr, data, have_function);
  registering = nullptr;
  if (refused != 0) {
    return nullptr;
  }
  const int maxlen = 64;
  // A length of 63 is the longest that passes, which leaves one byte of 64 for the terminator.
  if (std::strlen(identifier) >= size_t(maxlen)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "registering operator class: '%s' is too long, maximum length "
                                  "is %d.",
                                  identifier, maxlen);
    return nullptr;
  }
  char idname[64];
  WM_opname_from_script_form(idname, tmpl.idname);
  const size_t idname_size = std::strlen(idname) + 1;
  const size_t label_size = std::strlen(tmpl.label) + 1;
  const size_t description_size = std::strlen(tmpl.description) + 1;

  // The lookup uses the converted identifier. Running a script again thus finds its earlier type
  // and unregisters it before the new one takes the name.
  if (wmOperatorType *old = WM_operatortype_lookup_silent(idname)) {
    if (old->ext.srna) {
      WM_script_operator_unregister(main, old->ext.srna);
    }
  }

  // One block holds the three texts with their terminators. For "A_OT_b", "Go" and an empty
  // description the sizes are 7, 3 and 1: 11 bytes, with the label at 7 and the description at 10.
  // The identifier has to come first, since the type's removal frees the block through idname.
  char *block = static_cast<char *>(
      MEM_alloc_block(idname_size + label_size + description_size, "_operator_idname"));
  std::memcpy(block, idname, idname_size);
  std::memcpy(block + idname_size, tmpl.label, label_size);
  std::memcpy(block + idname_size + label_size, tmpl.description, description_size);
  tmpl.type.idname = block;
  tmpl.type.ui_name = block + idname_size;
  tmpl.type.tip = block + idname_size + label_size;
  tmpl.type.script_data = block;

  StructRNA *type = RNA_def_struct(&QUORVIX_RNA, block, "Operator");
  tmpl.type.ext.data = data;
  tmpl.type.ext.srna = type;
  tmpl.type.ext.call = call;
  tmpl.type.ext.free = free_fn;
  // The slots follow the order poll, execute, invoke, modal, draw for an operator. A method the
  // class lacks leaves its callback null, so callers can tell that it is missing.
  tmpl.type.script_poll = have_function[0] ? script_poll : nullptr;
  if (is_macro) {
    tmpl.type.on_draw = have_function[1] ? script_draw : nullptr;
    WM_macro_type_register_with_data(macro_template_fill, &tmpl.type);
  } else {
    tmpl.type.on_exec = have_function[1] ? script_exec : nullptr;
    tmpl.type.on_invoke = have_function[2] ? script_invoke : nullptr;
    tmpl.type.on_modal = have_function[3] ? script_modal : nullptr;
    tmpl.type.on_draw = have_function[4] ? script_draw : nullptr;
    WM_operatortype_register_with_data(template_fill, &tmpl.type);
  }
  // The registering functions return nothing, so the new type is found again by its struct. The
  // link stored here is what unregistering starts from.
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    if (ot->ext.srna == type) {
      type->extension = ot;
    }
  }
  WM_notifier_add_global(NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  return type;
}

