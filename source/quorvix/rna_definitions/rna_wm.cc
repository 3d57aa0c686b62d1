/* The window manager ("WindowManager"), its windows ("Window"), input events ("Event") and
 * operators ("Operator") as scripts see them; a script class derived from Operator becomes an
 * operator type. The operator records belong to the window manager. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <climits>

#ifdef RNA_RUNTIME

#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "RNA_notifier.h"

#include "QKE_global.h"
#include "QKE_report.h"

#include "QVI_listbase.h"
#include "QVI_string.h"

#include "report_types.h"
#include "userdef_types.h"

#include <cstring>

/* The recent files belong to the process, not to one window manager: every manager shows the
 * globals' list, most recent first. */
static PointerRNA rna_WindowManager_recent_files_get(CollectionIterator *iter)
{
  // The child is built from iter->parent, so the parent has to be stored before the first element
  // is wrapped; rna_WindowManager_recent_files_begin does that ahead of everything else.
  return rna_pointer_derive_child(&iter->parent, &RNA_RecentFile,
                                  rna_iterator_listbase_get(iter));
}

// Begin and next both end here, so iter->ptr follows the list position. When the iterator is no
// longer valid, iter->ptr keeps its previous value, so read it only while iter->valid is set.
static void rna_recent_files_item(CollectionIterator *iter)
{
  if (iter->valid) {
    iter->ptr = rna_WindowManager_recent_files_get(iter);
  }
}

// The manager in ptr serves as the parent of the items and is not searched for the list, which is
// taken from the process globals. Order matters: store the parent, start the list iterator, then
// wrap the first element, which uses both.
static void rna_WindowManager_recent_files_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, &QKE_globals.recent_files, nullptr);
  rna_recent_files_item(iter);
}

static void rna_WindowManager_recent_files_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  rna_recent_files_item(iter);
}

// The getter and the length function both read through this helper, so the reported length and the
// copied text come from the same string. A pointer without data, or an entry without a path, reads
// as the empty string with length 0.
static const char *rna_recent_file_path(PointerRNA *ptr)
{
  const RecentFile *recent = static_cast<const RecentFile *>(ptr->data);
  return recent && recent->filepath ? recent->filepath : "";
}

// The copy has no bound of its own: value must have room for the length reported by
// rna_RecentFile_filepath_length plus the terminator. A path of 6 characters needs 7 bytes.
static void rna_RecentFile_filepath_get(PointerRNA *ptr, char *value)
{
  std::strcpy(value, rna_recent_file_path(ptr));
}

static int rna_RecentFile_filepath_length(PointerRNA *ptr)
{
  return int(std::strlen(rna_recent_file_path(ptr)));
}

// These numbers are passed as plain ints to WM_script_operator_text and
// WM_script_operator_text_set, so they must stay in step with the field numbers those functions
// expect.
enum { OPERATOR_TEXT_IDNAME = 0, OPERATOR_TEXT_LABEL = 1, OPERATOR_TEXT_DESCRIPTION = 2 };

// Turns a missing operator and a missing text alike into an empty string, so the generated getters
// can call strcpy and strlen without a null check.
static const char *rna_operator_text(PointerRNA *ptr, int field)
{
  const char *text =
      ptr->data ? WM_script_operator_text(static_cast<wmOperator *>(ptr->data), field) : nullptr;
  return text ? text : "";
}

// Expands to three accessors for one text: name_get, name_length and name_set. The getter copies
// without a bound, so its buffer needs the reported length plus one byte. The setter does nothing
// when the pointer holds no operator. The definition half refers to the generated functions by
// their full names in strings, so searching for a definition of rna_Operator_idname_get leads only
// to this macro.
#define RNA_OPERATOR_TEXT(name, field)                                                           \
  static void name##_get(PointerRNA *ptr, char *value)                                           \
  {                                                                                              \
    std::strcpy(value, rna_operator_text(ptr, field));                                           \
  }                                                                                              \
  static int name##_length(PointerRNA *ptr)                                                      \
  {                                                                                              \
    return int(std::strlen(rna_operator_text(ptr, field)));                                      \
  }                                                                                              \
  static void name##_set(PointerRNA *ptr, const char *value)                                     \
  {                                                                                              \
    if (ptr->data) {                                                                             \
      WM_script_operator_text_set(static_cast<wmOperator *>(ptr->data), field, value);           \
    }                                                                                            \
  }

// The label line has to stay above rna_Operator_name_get and rna_Operator_name_length, which call
// the functions it generates.
RNA_OPERATOR_TEXT(rna_Operator_idname, OPERATOR_TEXT_IDNAME)
RNA_OPERATOR_TEXT(rna_Operator_label, OPERATOR_TEXT_LABEL)
RNA_OPERATOR_TEXT(rna_Operator_description, OPERATOR_TEXT_DESCRIPTION)

static void rna_Operator_name_get(PointerRNA *ptr, char *value)
{
  // An operator's name is its label under another identifier, so a change of label shows up here
  // at once. Buffer needs are those of the label getter.
  rna_Operator_label_get(ptr, value);
}
static int rna_Operator_name_length(PointerRNA *ptr)
{
  return rna_Operator_label_length(ptr);
}

// The options are kept on the operator type, not on the single operator, so all operators of one
// type read the same value. No operator, or one without a type, reads as 0, meaning no option set.
static int rna_Operator_options_get(PointerRNA *ptr)
{
  const wmOperator *op = static_cast<wmOperator *>(ptr->data);
  return op && op->type ? op->type->flag : 0;
}
static void rna_Operator_options_set(PointerRNA *ptr, int value)
{
  const wmOperator *op = static_cast<wmOperator *>(ptr->data);
  if (op && op->type) {
    // This replaces the whole flag word of the type instead of merging into it, and it takes
    // effect for every operator sharing that type. The listed options add up to 1 + 2 + 4 + 8 + 16
    // = 31, which fits a short.
    op->type->flag = short(value);
  }
}

// Returns a copy of the operator's PointerRNA. The copy still refers to the same property data, so
// writes made through it reach the operator's own properties.
static PointerRNA rna_Operator_properties_get(PointerRNA *ptr)
{
  const wmOperator *op = static_cast<wmOperator *>(ptr->data);
  if (op && op->ptr) {
    return *op->ptr;
  }
  // The empty result is filled in explicitly, with owner, type and data all null, because a local
  // PointerRNA must not be returned uninitialized.
  PointerRNA none;
  RNA_pointer_make(nullptr, nullptr, nullptr, &none);
  return none;
}

// Finds the most specific struct for an operator: the one its type was given in ext.srna, or the
// fallback when the operator, its type or that struct is missing. This is how an instance of a
// script class shows the class's own properties instead of just the base ones.
static StructRNA *rna_operator_refined(PointerRNA *ptr, StructRNA *fallback)
{
  const wmOperator *op = static_cast<wmOperator *>(ptr->data);
  StructRNA *type = op && op->type ? op->type->ext.srna : nullptr;
  return type ? type : fallback;
}

static StructRNA *rna_Operator_refine(PointerRNA *ptr)
{
  return rna_operator_refined(ptr, &RNA_Operator);
}

// Differs from rna_Operator_refine only in the fallback, so a macro without a struct of its own is
// still seen as a Macro.
static StructRNA *rna_Macro_refine(PointerRNA *ptr)
{
  return rna_operator_refined(ptr, &RNA_Macro);
}

// Takes a void pointer because it serves both a property getter, which has ptr->data, and the
// report method, which receives the operator as an untyped argument. A null result can mean no
// operator or an operator without a report list.
static ReportList *rna_operator_reports(void *op)
{
  return op ? static_cast<wmOperator *>(op)->reports : nullptr;
}

// True as soon as the list holds one report of any type, so an INFO message counts as much as an
// ERROR.
static int rna_Operator_has_reports_get(PointerRNA *ptr)
{
  const ReportList *reports = rna_operator_reports(ptr->data);
  return reports && reports->list.first;
}

// With no operator or no layout the result still carries the UILayout type but has null data, so
// callers must test the data, not the type.
static PointerRNA rna_Operator_layout_get(PointerRNA *ptr)
{
  uiLayout *layout = ptr->data ? static_cast<wmOperator *>(ptr->data)->layout : nullptr;
  PointerRNA result;
  RNA_pointer_make(ptr->owner_id, &RNA_UILayout, layout, &result);
  return result;
}

// The type arrives as an int from report_type_items and is cast directly to ReportType, so the
// numbers in that table must equal the enum's. Without an operator the list passed on is null.
static void rna_Operator_report(void *op, int type, const char *message)
{
  QKE_report_list_add(rna_operator_reports(op), ReportType(type), message);
}

/* A step's input properties: its operator type's property struct over the step's group; an
 * empty pointer when no operator type has the step's identifier. */
static PointerRNA rna_OperatorTypeMacro_properties_get(PointerRNA *ptr)
{
  // The step stores an operator identifier, not a type pointer, so the type is looked up anew on
  // every read. A step whose operator is registered later therefore starts to show properties
  // without being touched.
  const wmOperatorTypeMacro *step = static_cast<const wmOperatorTypeMacro *>(ptr->data);
  wmOperatorType *ot = step ? WM_operatortype_lookup_silent(step->idname) : nullptr;
  PointerRNA result;
  // When the step has a PointerRNA, its data takes precedence over the step's raw property group.
  // The group is passed on only if the operator type was found, since without the type there is no
  // struct to interpret it.
  RNA_pointer_make(nullptr, ot ? ot->props_struct : nullptr,
                   ot ? (step->ptr ? step->ptr->data : step->properties) : nullptr, &result);
  return result;
}

/* ---- events ---- */

#define RNA_EVENT_FIELD(name, field)                                                           \
  static int rna_Event_##name##_get(PointerRNA *ptr)                                           \
  {                                                                                            \
    return ptr->data ? static_cast<const wmEvent *>(ptr->data)->field : 0;                     \
  }
// Like RNA_EVENT_FIELD, but keeps only the lowest bit so that the boolean properties get 0 or 1. A
// stored value of 3 reads as 1, and a stored 2 reads as 0.
#define RNA_EVENT_KEY(name, field)                                                             \
  static int rna_Event_##name##_get(PointerRNA *ptr)                                           \
  {                                                                                            \
    return ptr->data ? static_cast<const wmEvent *>(ptr->data)->field & 1 : 0;                 \
  }
// The first argument forms the function name and the second is the wmEvent member it reads:
// RNA_EVENT_FIELD(mouse_prev_x, last_x) defines rna_Event_mouse_prev_x_get returning last_x.
// Without an event each of these getters returns 0. A new entry is reachable by scripts once
// rna_def_event names its getter.
RNA_EVENT_FIELD(type, kind)
RNA_EVENT_FIELD(value, state)
RNA_EVENT_FIELD(mouse_x, win_x)
RNA_EVENT_FIELD(mouse_y, win_y)
RNA_EVENT_FIELD(mouse_region_x, region_x)
RNA_EVENT_FIELD(mouse_region_y, region_y)
RNA_EVENT_FIELD(mouse_prev_x, last_x)
RNA_EVENT_FIELD(mouse_prev_y, last_y)
RNA_EVENT_FIELD(ascii_code, char_code)
RNA_EVENT_KEY(shift, shift_key)
RNA_EVENT_KEY(ctrl, ctrl_key)
RNA_EVENT_KEY(alt, alt_key)
RNA_EVENT_KEY(oskey, os_key)
#undef RNA_EVENT_FIELD
#undef RNA_EVENT_KEY

static void rna_Event_ascii_get(PointerRNA *ptr, char *value)
{
  // Writes two bytes in every case, so the buffer must hold two even when the length is 0. Code 65
  // gives "A" with length 1; code 0 puts the terminator first and gives an empty string, in
  // agreement with rna_Event_ascii_length.
  value[0] = char(rna_Event_ascii_code_get(ptr));
  value[1] = '\0';
}

static int rna_Event_ascii_length(PointerRNA *ptr)
{
  return rna_Event_ascii_code_get(ptr) ? 1 : 0;
}

/* ---- the window manager ---- */

static wmWindowManager *rna_wm(PointerRNA *ptr)
{
  // Makes no null check, and the key configuration getters dereference the result directly, so ptr
  // must hold a window manager.
  return static_cast<wmWindowManager *>(ptr->data);
}

// The active configuration is not stored as a pointer. It is found on each read by comparing names
// with the user preference, which means a removed configuration cannot leave a dangling reference
// here.
static PointerRNA rna_WindowManager_active_keyconfig_get(PointerRNA *ptr)
{
  wmWindowManager *wm = rna_wm(ptr);
  wmKeyConfig *keyconf = static_cast<wmKeyConfig *>(wm->keyconfigs.first);
  // The search stops at the first match, so of two configurations with the same name the earlier
  // one in the list is used. At most the size of idname is compared.
  while (keyconf && std::strncmp(keyconf->idname, QKE_userdef.keyconfigstr,
                                 sizeof(keyconf->idname)) != 0) {
    keyconf = keyconf->next;
  }
  // Reached when the list is empty or the preferred name matches nothing, for example after that
  // configuration was removed. The preference itself is left alone, so adding a configuration of
  // that name again makes it active once more.
  if (!keyconf) {
    keyconf = wm->defaultconf;
  }
  PointerRNA result;
  RNA_pointer_make(ptr->owner_id, &RNA_KeyConfig, keyconf, &result);
  return result;
}

// Stores the name of the chosen configuration in the user preferences, which is why the window
// manager argument goes unused and why the choice holds for every manager. Assigning an empty
// pointer is ignored and leaves the previous choice in place.
static void rna_WindowManager_active_keyconfig_set(PointerRNA * /*ptr*/, PointerRNA value)
{
  if (const wmKeyConfig *keyconf = static_cast<const wmKeyConfig *>(value.data)) {
    QVI_str_copy_bounded(QKE_userdef.keyconfigstr, keyconf->idname,
                         sizeof(QKE_userdef.keyconfigstr));
  }
}

static PointerRNA rna_WindowManager_default_keyconfig_get(PointerRNA *ptr)
{
  PointerRNA result;
  RNA_pointer_make(ptr->owner_id, &RNA_KeyConfig, rna_wm(ptr)->defaultconf, &result);
  return result;
}

static wmKeyConfig *rna_WindowManager_add_keyconfig(wmWindowManager *wm, const char *name)
{
  return WM_keyconfig_create_user(wm, name);
}

// A null configuration is ignored. Pointers to the configuration obtained earlier must not be used
// after this call.
static void rna_WindowManager_remove_keyconfig(wmWindowManager *wm, wmKeyConfig *keyconf)
{
  if (keyconf) {
    WM_keyconfig_delete(wm, keyconf);
  }
}

static void rna_WindowManager_add_fileselect(bContext *C, void *op)
{
  if (op) {
    WM_event_add_fileselect(C, static_cast<wmOperator *>(op));
  }
}

// True only when an operator was given and a handler was really added. The null test comes first,
// so the handler function is not called without an operator.
static int rna_WindowManager_add_modal_handler(bContext *C, void *op)
{
  return op && WM_event_add_modal_op_handler(C, static_cast<wmOperator *>(op)) != nullptr;
}

/* Without an operator nothing runs: it is cancelled. */
static const int rna_operator_cancelled = 2;

// The event is part of the signature because the definition half declares it as a parameter, but
// it plays no role in the popup. The result is made of operator_result_items bits, and a missing
// operator gives 2, CANCELLED.
static int rna_WindowManager_invoke_props_popup(bContext *C, void *op, void * /*event*/)
{
  return op ? WM_operator_exec_with_redo_popup(C, static_cast<wmOperator *>(op))
            : rna_operator_cancelled;
}

// Width and height come in the order in which rna_def_wm_size_parms declares them. Swapping them
// in one place alone would still compile, as both are ints.
static int rna_WindowManager_invoke_props_dialog(bContext *C, void *op, int width, int height)
{
  return op ? WM_operator_props_dialog_popup(C, static_cast<wmOperator *>(op), width, height)
            : rna_operator_cancelled;
}

// This method has no result, so a script cannot tell from the call whether a popup opened; without
// an operator it simply returns.
static void rna_WindowManager_invoke_search_popup(bContext *C, void *op)
{
  if (op) {
    WM_enum_search_popup_invoke(C, static_cast<wmOperator *>(op), nullptr);
  }
}

static int rna_WindowManager_invoke_popup(bContext *C, void *op, int width, int height)
{
  return op ? WM_operator_ui_popup(C, static_cast<wmOperator *>(op), width, height)
            : rna_operator_cancelled;
}

/* A screen switch is a request the window manager carries out when it handles the notifier. */
static const unsigned int rna_window_screen_changed = NOTIFY_SCREEN | NDATA_SCREEN_SET;

// The owner of the returned pointer is the screen itself, not the window manager that holds the
// window. The cast relies on bScreen beginning with its ID.
static PointerRNA rna_Window_screen_get(PointerRNA *ptr)
{
  bScreen *screen = static_cast<wmWindow *>(ptr->data)->screen;
  PointerRNA result;
  RNA_pointer_make(reinterpret_cast<ID *>(screen), &RNA_Screen, screen, &result);
  return result;
}

// Records just the wish in newscreen and leaves the window's current screen as it is, so reading
// the property right after setting it still returns the old screen. The request is sent by
// rna_Window_screen_update. An empty pointer is ignored.
static void rna_Window_screen_set(PointerRNA *ptr, PointerRNA value)
{
  if (value.data) {
    static_cast<wmWindow *>(ptr->data)->newscreen = static_cast<bScreen *>(value.data);
  }
}

// Second half of a screen change, to be run after the setter. If the setter ignored its value,
// newscreen is null and no notifier goes out.
static void rna_Window_screen_update(bContext *C, PointerRNA *ptr)
{
  wmWindow *win = static_cast<wmWindow *>(ptr->data);
  if (win->newscreen) {
    rna_notifier_add(C, rna_window_screen_changed, win->newscreen);
    // Cleared after the notifier has taken the pointer, so a further update without a new
    // assignment does not ask for the same switch again.
    win->newscreen = nullptr;
  }
}

// Operators and macros share one registration function; the base struct passed here tells it which
// kind of class it is given. The register callbacks are named by string in rna_def_operator and
// rna_def_macro.
static StructRNA *rna_Operator_register(Main *main, ReportList *reports, void *data,
                                        const char *identifier, StructValidateFunc validate,
                                        StructCallbackFunc call, StructFreeFunc free_fn)
{
  return WM_script_operator_register(main, reports, &RNA_Operator, data, identifier, validate,
                                     call, free_fn);
}

static StructRNA *rna_Macro_register(Main *main, ReportList *reports, void *data,
                                     const char *identifier, StructValidateFunc validate,
                                     StructCallbackFunc call, StructFreeFunc free_fn)
{
  return WM_script_operator_register(main, reports, &RNA_Macro, data, identifier, validate, call,
                                     free_fn);
}

// Serves both Operator and Macro, since the struct to remove is all that is needed and no base
// type has to be passed.
static void rna_Operator_unregister(Main *main, StructRNA *type)
{
  WM_script_operator_unregister(main, type);
}

#else

// Each result is a single bit, so several can be combined: RUNNING_MODAL with PASS_THROUGH is 1 +
// 8 = 9. CANCELLED must remain equal to rna_operator_cancelled, which sits in the other branch of
// the #ifdef, so the compiler cannot compare the two. The row with the null identifier ends the
// table.
static const EnumPropertyItem operator_result_items[] = {
    {1, "RUNNING_MODAL", 0, "Running Modal", ""}, {2, "CANCELLED", 0, "Cancelled", ""},
    {4, "FINISHED", 0, "Finished", ""},           {8, "PASS_THROUGH", 0, "Pass Through", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// These bits are written unchanged into the operator type's flag by rna_Operator_options_set, so
// they must match the flag values used there. REGISTER together with UNDO is stored as 1 + 2 = 3.
static const EnumPropertyItem operator_option_items[] = {
    {1, "REGISTER", 0, "Register", ""}, {2, "UNDO", 0, "Undo", ""},
    {4, "BLOCKING", 0, "Finished", ""}, {8, "MACRO", 0, "Macro", ""},
    {16, "GRAB_POINTER", 0, "Grab Pointer", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Declares a callback that a script class may implement. The context is the first parameter and
// the event, when wanted, the second. The result argument selects the return value: "visible"
// gives a boolean, any other string gives a set of operator results, and null gives none.
static MethodRNA *rna_def_operator_method(StructRNA *srna, const char *identifier,
                                          const char *description, bool takes_event,
                                          const char *result)
{
  // No runtime function is named, because the body comes from the registered class. The optional
  // flag lets a class leave the method out.
  MethodRNA *func = RNA_def_function(srna, identifier, nullptr,
                                     MF_REGISTERED | MF_REGISTERED_OPTIONAL);
  func->description = description;
  PropertyRNA *parm = RNA_def_property(func, "context", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Context");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  if (takes_event) {
    parm = RNA_def_property(func, "event", PROP_POINTER, PROP_NONE);
    RNA_def_property_struct_type(parm, "Event");
    RNA_def_property_add_flag(parm, PF_REQUIRED);
  }
  // The text is compared by content, so a caller's misspelling of "visible" would quietly declare
  // an enum result instead of a boolean.
  if (result && std::strcmp(result, "visible") == 0) {
    RNA_def_function_return(func, RNA_def_boolean_prop(func, "visible", 1, "", ""));
  } else if (result) {
    parm = RNA_def_enum(func, "result", operator_result_items, 1, "result", "");
    RNA_def_property_add_flag(parm, PF_ENUM_BITS);
    RNA_def_function_return(func, parm);
  }
  return func;
}

// Declares a text that a class provides when it registers. Unlike qv_options it is not flagged as
// optional. The function names are strings, so renaming an accessor in the runtime half means
// changing them here as well.
static void rna_def_operator_text(StructRNA *srna, const char *identifier, const char *get,
                                  const char *length, const char *set, int maxlength)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, get, length, set);
  RNA_def_property_string_maxlength(prop, maxlength);
  RNA_def_property_add_flag(prop, PF_REGISTERED);
}

// One bit per report type. The values reach rna_Operator_report as an int and are cast to
// ReportType there, so a new row needs the same number as its enum member.
static const EnumPropertyItem report_type_items[] = {
    {1, "DEBUG", 0, "Debug", ""},
    {2, "INFO", 0, "Info", ""},
    {4, "OPERATOR", 0, "Operator", ""},
    {8, "WARNING", 0, "Warning", ""},
    {16, "ERROR", 0, "Error", ""},
    {32, "ERROR_INVALID_INPUT", 0, "Invalid Input", ""},
    {64, "ERROR_INVALID_CONTEXT", 0, "Invalid Context", ""},
    {128, "ERROR_OUT_OF_MEMORY", 0, "Out of Memory", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Declared without MF_STATIC, so the runtime function gets the operator as its first argument and
// the parameters follow in the order declared here: type, then message.
static void rna_def_operator_report(StructRNA *srna)
{
  MethodRNA *func = RNA_def_function(srna, "report", "rna_Operator_report", 0);
  PropertyRNA *parm = RNA_def_enum(func, "type", report_type_items, 0, "Type", "");
  RNA_def_property_add_flag(parm, PF_ENUM_BITS | PF_REQUIRED);
  parm = RNA_def_string_prop(func, "message", "", 0, "Report Message", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
}

/* What Operator and Macro share: the registrable texts and options, the name and the input
 * properties. */
static void rna_def_operator_common(StructRNA *srna)
{
  // Read-only, with no setter: scripts change the name by changing qv_label, from which it is
  // read. It also serves as the struct's name property, which identifies an operator in its
  // collection.
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_Operator_name_get", "rna_Operator_name_length",
                                nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);

  // The last argument is the maximum length of the text: 64 for the identifier, 1024 for the label
  // and the description.
  rna_def_operator_text(srna, "qv_idname", "rna_Operator_idname_get",
                        "rna_Operator_idname_length", "rna_Operator_idname_set", 64);
  rna_def_operator_text(srna, "qv_label", "rna_Operator_label_get", "rna_Operator_label_length",
                        "rna_Operator_label_set", 1024);
  rna_def_operator_text(srna, "qv_description", "rna_Operator_description_get",
                        "rna_Operator_description_length", "rna_Operator_description_set",
                        1024);

  prop = RNA_def_property(srna, "properties", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_funcs(prop, "rna_Operator_properties_get", nullptr, nullptr);
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_ui_text_set(prop, "Properties", "");

  // A class may omit its options, in which case the default of 1, REGISTER, applies. PF_ENUM_BITS
  // is what allows several options to be set at once.
  prop = RNA_def_property(srna, "qv_options", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, operator_option_items);
  RNA_def_property_add_flag(prop, PF_ENUM_BITS | PF_REGISTERED | PF_REGISTERED_OPTIONAL);
  RNA_def_property_enum_default(prop, 1);
  RNA_def_property_enum_funcs(prop, "rna_Operator_options_get", "rna_Operator_options_set",
                              nullptr);
  RNA_def_property_ui_text_set(prop, "Options", "Options for this operator type");

  rna_def_operator_report(srna);
}

// Defines the struct that script operators derive from. The refine function swaps it for the
// registered class's struct when an instance is looked at, and the register pair turns a class
// into an operator type and back.
static void rna_def_operator(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Operator", nullptr);
  RNA_def_struct_ui_text_set(srna, "Operator",
                             "Storage of an operator being executed, or registered after "
                             "execution");
  RNA_def_struct_refine_func(srna, "rna_Operator_refine");
  RNA_def_struct_register_funcs(srna, "rna_Operator_register", "rna_Operator_unregister");

  // Of the five callbacks, invoke and modal take an event while poll, execute and draw get the
  // context alone. Poll answers with a boolean, draw returns nothing, and the other three return
  // operator results.
  rna_def_operator_method(srna, "poll", "Test if the operator can be called or not.", false,
                          "visible");
  rna_def_operator_method(srna, "execute", "Execute the operator.", false, "result");
  rna_def_operator_method(srna, "invoke", "Invoke the operator.", true, "result");
  rna_def_operator_method(srna, "modal", "Modal operator function.", true, "result");
  rna_def_operator_method(srna, "draw", "Draw function for the operator.", false, nullptr);
  rna_def_operator_common(srna);

  // Computed from the report list on each read; there is no setter and nothing is stored for it.
  PropertyRNA *prop = RNA_def_property(srna, "has_reports", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Operator_has_reports_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Has Reports",
                               "Operator has a set of reports (warnings and errors) from last "
                               "execution");

  prop = RNA_def_property(srna, "layout", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "UILayout");
  RNA_def_property_pointer_funcs(prop, "rna_Operator_layout_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Layout", "");
}

// A macro offers just poll and draw to scripts, with no execute, invoke or modal of its own,
// because its work is done by the operators added to it as steps. It has its own register and
// refine functions but shares the unregister function with Operator.
static void rna_def_macro(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Macro", nullptr);
  RNA_def_struct_ui_text_set(srna, "Macro Operator",
                             "Storage of a macro operator being executed, or registered after "
                             "execution");
  RNA_def_struct_refine_func(srna, "rna_Macro_refine");
  RNA_def_struct_register_funcs(srna, "rna_Macro_register", "rna_Operator_unregister");
  rna_def_operator_method(srna, "poll", "Test if the operator can be called or not.", false,
                          "visible");
  rna_def_operator_method(srna, "draw", "Draw function for the operator.", false, nullptr);
  rna_def_operator_common(srna);
}

static void rna_def_operator_type_macro(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "OperatorTypeMacro", nullptr);
  RNA_def_struct_ui_text_set(srna, "OperatorTypeMacro",
                             "Storage of a sub operator in a macro after it has been added");
  // No fixed struct type is given, because the type depends on which operator the step names; the
  // getter supplies it for each step.
  PropertyRNA *prop = RNA_def_property(srna, "properties", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_funcs(prop, "rna_OperatorTypeMacro_properties_get", nullptr,
                                 nullptr);
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_ui_text_set(prop, "Properties", "");
}

// Events are read-only to scripts: every property gets a getter with no setter and loses its
// editable flag. The struct is not bound to wmEvent by RNA_def_struct_sdna, so each property
// depends on a getter generated by the event macros.
static void rna_def_event(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Event", nullptr);
  RNA_def_struct_ui_text_set(srna, "Event", "Window Manager Event");

  PropertyRNA *prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_event_type_items);
  RNA_def_property_enum_funcs(prop, "rna_Event_type_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Type", "");

  prop = RNA_def_property(srna, "value", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_event_value_items);
  RNA_def_property_enum_funcs(prop, "rna_Event_value_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Value", "The type of event, only applies to some");

  // Declared as a string although it holds at most one character; an event without a character
  // code reads as an empty string.
  prop = RNA_def_property(srna, "ascii", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_Event_ascii_get", "rna_Event_ascii_length", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "ASCII", "Single ASCII character for this event");

  // Each row holds the identifier, the getter's name and the label. A further modifier key needs a
  // row here and a matching RNA_EVENT_KEY line in the runtime half.
  static const char *const keys[][3] = {
      {"shift", "rna_Event_shift_get", "Shift"},
      {"ctrl", "rna_Event_ctrl_get", "Ctrl"},
      {"alt", "rna_Event_alt_get", "Alt"},
      {"oskey", "rna_Event_oskey_get", "OS Key"},
  };
  for (const auto &k : keys) {
    prop = RNA_def_property(srna, k[0], PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, k[1], nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, k[2], "True when the key is held");
  }

  // Each row holds the identifier, the getter's name, the label and the description. The getter
  // names must match those generated by RNA_EVENT_FIELD.
  static const char *const positions[][4] = {
      {"mouse_x", "rna_Event_mouse_x_get", "Mouse X Position",
       "The window relative vertical location of the mouse"},
      {"mouse_y", "rna_Event_mouse_y_get", "Mouse Y Position",
       "The window relative horizontal location of the mouse"},
      {"mouse_region_x", "rna_Event_mouse_region_x_get", "Mouse X Position",
       "The region relative vertical location of the mouse"},
      {"mouse_region_y", "rna_Event_mouse_region_y_get", "Mouse Y Position",
       "The region relative horizontal location of the mouse"},
      {"mouse_prev_x", "rna_Event_mouse_prev_x_get", "Mouse Previous X Position",
       "The window relative vertical location of the mouse"},
      {"mouse_prev_y", "rna_Event_mouse_prev_y_get", "Mouse Previous Y Position",
       "The window relative horizontal location of the mouse"},
  };
  for (const auto &p : positions) {
    prop = RNA_def_property(srna, p[0], PROP_INT, PROP_NONE);
    RNA_def_property_int_funcs(prop, p[1], nullptr, nullptr);
    // The hard range covers all ints, so negative positions are reported unchanged. The narrower
    // range on the next line is for the interface and does not clamp the value.
    RNA_def_property_range(prop, INT_MIN, INT_MAX);
    RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, p[2], p[3]);
  }
}

static void rna_def_window(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Window", nullptr);
  RNA_def_struct_sdna(srna, "wmWindow");
  RNA_def_struct_ui_text_set(srna, "Window", "Open window");
  // The screen goes through functions instead of direct member access because setting it must not
  // change the window at once: the setter notes the request and the update function sends it.
  PropertyRNA *prop = RNA_def_property(srna, "screen", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Screen");
  RNA_def_property_pointer_funcs(prop, "rna_Window_screen_get", "rna_Window_screen_set", nullptr);
  // PF_UPDATE_WITH_CONTEXT belongs to the signature of rna_Window_screen_update, which takes the
  // context as its first argument in order to add the notifier.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NEVER_NONE | PF_UPDATE_WITH_CONTEXT);
  RNA_def_property_update(prop, 0, "rna_Window_screen_update");
  RNA_def_property_ui_text_set(prop, "Screen", "Active screen showing in the window");
}

/* A required operator parameter of the window manager's popup methods. */
static void rna_def_wm_operator_parm(MethodRNA *func)
{
  PropertyRNA *parm = RNA_def_property(func, "operator", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Operator");
  RNA_def_property_ui_text_set(parm, "", "Operator to call.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
}

// The default is 2, CANCELLED, the same value the popup functions return when they are given no
// operator.
static void rna_def_wm_result(MethodRNA *func)
{
  PropertyRNA *parm = RNA_def_enum(func, "result", operator_result_items, 2, "result", "");
  RNA_def_property_add_flag(parm, PF_ENUM_BITS);
  RNA_def_function_return(func, parm);
}

// Both popups that take a size use this, with defaults of 300 by 20 and no negative values. The
// declaration order, width before height, is the order in which the runtime functions receive
// them.
static void rna_def_wm_size_parms(MethodRNA *func)
{
  RNA_def_int_prop(func, "width", 300, 0, INT_MAX, "", "Width of the popup.", 0, INT_MAX);
  RNA_def_int_prop(func, "height", 20, 0, INT_MAX, "", "Height of the popup.", 0, INT_MAX);
}

// The operator methods are static and use the context, so their runtime functions receive the
// context followed by the declared parameters, and no window manager. The two key configuration
// methods carry neither flag and receive the manager first. Changing the flags means changing the
// matching function's parameters.
static void rna_def_window_manager_api(StructRNA *srna)
{
  MethodRNA *func = RNA_def_function(srna, "add_fileselect", "rna_WindowManager_add_fileselect",
                                     MF_STATIC | MF_USE_CONTEXT);
  func->description = "Show up the file selector.";
  rna_def_wm_operator_parm(func);

  func = RNA_def_function(srna, "add_modal_handler", "rna_WindowManager_add_modal_handler",
                          MF_STATIC | MF_USE_CONTEXT);
  rna_def_wm_operator_parm(func);
  // The returned boolean tells the script whether the handler was added, so a modal operator can
  // check it before reporting that it is running.
  RNA_def_function_return(func, RNA_def_boolean_prop(func, "handle", 1, "", ""));

  func = RNA_def_function(srna, "invoke_props_popup", "rna_WindowManager_invoke_props_popup",
                          MF_STATIC | MF_USE_CONTEXT);
  func->description = "Operator popup invoke.";
  rna_def_wm_operator_parm(func);
  // Scripts have to pass the event, and the runtime function has to keep a parameter for it,
  // although the popup is opened from the context and operator alone.
  PropertyRNA *parm = RNA_def_property(func, "event", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Event");
  RNA_def_property_ui_text_set(parm, "", "Event.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_wm_result(func);

  func = RNA_def_function(srna, "invoke_props_dialog", "rna_WindowManager_invoke_props_dialog",
                          MF_STATIC | MF_USE_CONTEXT);
  func->description = "Operator dialog (non-autoexec popup) invoke.";
  rna_def_wm_operator_parm(func);
  rna_def_wm_size_parms(func);
  rna_def_wm_result(func);

  func = RNA_def_function(srna, "invoke_search_popup", "rna_WindowManager_invoke_search_popup",
                          MF_STATIC | MF_USE_CONTEXT);
  rna_def_wm_operator_parm(func);

  func = RNA_def_function(srna, "invoke_popup", "rna_WindowManager_invoke_popup",
                          MF_STATIC | MF_USE_CONTEXT);
  func->description = "Operator popup invoke.";
  rna_def_wm_operator_parm(func);
  rna_def_wm_size_parms(func);
  rna_def_wm_result(func);

  func = RNA_def_function(srna, "add_keyconfig", "rna_WindowManager_add_keyconfig", 0);
  parm = RNA_def_string_prop(func, "name", "", 0, "Name", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  // The return value is declared like a parameter and then marked as the function's result, so the
  // script gets the new configuration back and can fill it.
  parm = RNA_def_property(func, "keyconfig", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyConfig");
  RNA_def_property_ui_text_set(parm, "Key Configuration", "Added key configuration.");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "remove_keyconfig", "rna_WindowManager_remove_keyconfig", 0);
  parm = RNA_def_property(func, "keyconfig", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyConfig");
  RNA_def_property_ui_text_set(parm, "Key Configuration", "The key configuration to remove.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
}

// The path is the single property and also the name property, so an entry is identified by its
// full path. Having no struct binding, it is read through the two string functions, which cope
// with an entry lacking a path.
static void rna_def_recent_file(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "RecentFile", nullptr);
  RNA_def_struct_ui_text_set(srna, "Recent File", "A document opened or saved lately");
  PropertyRNA *prop = RNA_def_property(srna, "filepath", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_funcs(prop, "rna_RecentFile_filepath_get",
                                "rna_RecentFile_filepath_length", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "File Path", "Absolute path of the document");
  RNA_def_struct_name_property(srna, prop);
}

// WindowManager derives from ID and carries SF_ID because it is a datablock. Windows, key
// configurations and operators are read directly from the manager's own lists, while the recent
// files need callbacks as their list lies outside it.
static void rna_def_window_manager(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "WindowManager", "ID");
  RNA_def_struct_sdna(srna, "wmWindowManager");
  RNA_def_struct_flag(srna, SF_ID);
  RNA_def_struct_ui_text_set(srna, "Window Manager",
                             "Window manager datablock defining open windows and other user "
                             "interface data");
  PropertyRNA *prop = RNA_def_property(srna, "windows", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Window");
  RNA_def_property_collection_sdna(prop, nullptr, "windows", nullptr);
  RNA_def_property_ui_text_set(prop, "Windows", "Open windows");
  prop = RNA_def_property(srna, "keyconfigs", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyConfig");
  RNA_def_property_collection_sdna(prop, nullptr, "keyconfigs", nullptr);
  RNA_def_property_ui_text_set(prop, "Key Configurations", "Registered key configurations");
  prop = RNA_def_property(srna, "operators", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Operator");
  RNA_def_property_collection_sdna(prop, nullptr, "operators", nullptr);
  RNA_def_property_ui_text_set(prop, "Operators", "Operator registry");
  prop = RNA_def_property(srna, "recent_files", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "RecentFile");
  // The get callback named here is the same function that begin and next use to wrap the current
  // element. The end callback is the generic list one, since begin allocates nothing of its own.
  RNA_def_property_collection_funcs(prop, "rna_WindowManager_recent_files_begin",
                                    "rna_WindowManager_recent_files_next",
                                    "rna_iterator_listbase_end",
                                    "rna_WindowManager_recent_files_get", nullptr, nullptr,
                                    nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Recent Files", "Documents opened or saved lately, most "
                                                     "recent first");

  // Editable although no pointer is stored: assigning a configuration saves its name and reading
  // it searches by that name, so what is read back is the first configuration so named.
  prop = RNA_def_property(srna, "active_keyconfig", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyConfig");
  RNA_def_property_pointer_funcs(prop, "rna_WindowManager_active_keyconfig_get",
                                 "rna_WindowManager_active_keyconfig_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Key Configuration", "");
  // Read-only and without a setter; it shows the same configuration that active_keyconfig falls
  // back to when the preferred name is not found.
  prop = RNA_def_property(srna, "default_keyconfig", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyConfig");
  RNA_def_property_pointer_funcs(prop, "rna_WindowManager_default_keyconfig_get", nullptr,
                                 nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Default Key Configuration", "");

  rna_def_window_manager_api(srna);
}

// Entry point of the definition half, adding all the structs to root. Types name each other by
// string, and in this order each struct defined here comes before those that mention it: Event
// before Operator's callbacks, and Window, Operator and RecentFile before WindowManager.
void RNA_def_wm(QuorvixRNA *root)
{
  rna_def_event(root);
  rna_def_operator(root);
  rna_def_macro(root);
  rna_def_operator_type_macro(root);
  rna_def_window(root);
  rna_def_recent_file(root);
  rna_def_window_manager(root);
}

#endif
