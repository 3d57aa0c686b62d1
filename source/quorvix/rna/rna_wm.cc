/* The window manager ("WindowManager"), its windows ("Window"), input events ("Event") and
 * operators ("Operator") as scripts see them; a script class derived from Operator becomes an
 * operator type. The operator records belong to the window manager, reached through its hooks. */
#include "rna_internal.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#ifdef RNA_RUNTIME

#include "rna_services.h"

#include "QKE_report.h"


#include <cstring>

// These numbers are passed to the operator text hooks to select a string, so the hooks'
// implementation must use the same ones.
enum { OPERATOR_TEXT_IDNAME = 0, OPERATOR_TEXT_LABEL = 1, OPERATOR_TEXT_DESCRIPTION = 2 };

// Never returns null: an absent hook, a pointer without data and an unset text all give an empty
// string. The accessors below depend on this, since strcpy and strlen can't take null.
static const char *rna_operator_text(PointerRNA *ptr, int field)
{
  const char *text = RNA_service_hooks.operator_text_get && ptr->data
                         ? RNA_service_hooks.operator_text_get(ptr->data, field)
                         : nullptr;
  return text ? text : "";
}

// The length and get functions work as a pair. The copy has no size argument, so the caller's
// buffer must hold the reported length plus the terminator: "Add" reports 3 and needs 4 bytes.
// Both read the same field, which keeps the two in step.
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
    if (RNA_service_hooks.operator_text_set && ptr->data) {                                      \
      RNA_service_hooks.operator_text_set(ptr->data, field, value);                              \
    }                                                                                            \
  }

RNA_OPERATOR_TEXT(rna_Operator_idname, OPERATOR_TEXT_IDNAME)
RNA_OPERATOR_TEXT(rna_Operator_label, OPERATOR_TEXT_LABEL)
RNA_OPERATOR_TEXT(rna_Operator_description, OPERATOR_TEXT_DESCRIPTION)

static void rna_Operator_name_get(PointerRNA *ptr, char *value)
{
  // The name is the label under a second identifier. Copy and length must both go to the label, or
  // the buffer would be sized for a different string.
  rna_Operator_label_get(ptr, value);
}
static int rna_Operator_name_length(PointerRNA *ptr)
{
  return rna_Operator_label_length(ptr);
}

// Returns the option bits of the operator, or 0 (no options) if the hook or the data is absent.
static int rna_Operator_options_get(PointerRNA *ptr)
{
  return RNA_service_hooks.operator_options_get && ptr->data
             ? RNA_service_hooks.operator_options_get(ptr->data)
             : 0;
}
static void rna_Operator_options_set(PointerRNA *ptr, int value)
{
  if (RNA_service_hooks.operator_options_set && ptr->data) {
    RNA_service_hooks.operator_options_set(ptr->data, value);
  }
}

static PointerRNA rna_Operator_properties_get(PointerRNA *ptr)
{
  if (RNA_service_hooks.operator_properties && ptr->data) {
    return RNA_service_hooks.operator_properties(ptr->data);
  }
  PointerRNA none;
  // Gives the caller a record with null owner, type and data when there are no properties to point
  // at.
  RNA_pointer_make(nullptr, nullptr, nullptr, &none);
  return none;
}

// Lets a script that holds a plain "Operator" see the type the hook reports for it, with that
// type's own members. The result is never null, because the base type stands in when no other is
// known.
static StructRNA *rna_Operator_refine(PointerRNA *ptr)
{
  StructRNA *type = RNA_service_hooks.operator_refine && ptr->data
                        ? RNA_service_hooks.operator_refine(ptr->data)
                        : nullptr;
  return type ? type : &RNA_Operator;
}

/* A screen switch is a request the window manager carries out when it handles the notifier. */
static const unsigned int rna_window_screen_changed = 0x03010000;

static PointerRNA rna_Window_screen_get(PointerRNA *ptr)
{
  bScreen *screen = static_cast<wmWindow *>(ptr->data)->screen;
  PointerRNA result;
  // A screen is a data-block of its own, so it is both the owner and the data of the result; the
  // window is not its owner. The cast relies on the ID being at the start of bScreen.
  RNA_pointer_make(reinterpret_cast<ID *>(screen), &RNA_Screen, screen, &result);
  return result;
}

// Only records the request. The window's current screen is left alone, so reading the property
// straight after an assignment still gives the old screen. A null value is ignored, which keeps
// the window from being left without a screen.
static void rna_Window_screen_set(PointerRNA *ptr, PointerRNA value)
{
  if (value.data) {
    static_cast<wmWindow *>(ptr->data)->newscreen = static_cast<bScreen *>(value.data);
  }
}

// Runs after the setter and turns its request into a notifier. The requested screen travels as the
// notifier's reference, so it must be read before the field is cleared. Clearing it keeps a second
// update from sending the same request again; if the setter ignored its value, nothing is sent.
static void rna_Window_screen_update(bContext * /*C*/, PointerRNA *ptr)
{
  wmWindow *win = static_cast<wmWindow *>(ptr->data);
  if (win->newscreen) {
    rna_notifier_add_global(rna_window_screen_changed, win->newscreen);
    win->newscreen = nullptr;
  }
}

// Hands the script class to the window manager with "Operator" as its base type. The three
// callbacks check the class, call its methods and free it. Without the hook, the failure goes into
// the report list and the null result tells the caller that no type was made.
static StructRNA *rna_Operator_register(Main *main, ReportList *reports, void *data,
                                        const char *identifier, StructValidateFunc validate,
                                        StructCallbackFunc call, StructFreeFunc free_fn)
{
  if (!RNA_service_hooks.operator_register) {
    QKE_report_list_add(reports, RPT_ERROR, "registering operator class: no window manager");
    return nullptr;
  }
  return RNA_service_hooks.operator_register(main, reports, &RNA_Operator, data, identifier,
                                             validate, call, free_fn);
}

static void rna_Operator_unregister(Main *main, StructRNA *type)
{
  if (RNA_service_hooks.operator_unregister) {
    RNA_service_hooks.operator_unregister(main, type);
  }
}

#else

// Each value is a separate bit because a method returns a set: RUNNING_MODAL with PASS_THROUGH is
// 1 | 8 = 9.
static const EnumPropertyItem operator_result_items[] = {
    {1, "RUNNING_MODAL", 0, "Running Modal", ""}, {2, "CANCELLED", 0, "Cancelled", ""},
    {4, "FINISHED", 0, "Finished", ""},           {8, "PASS_THROUGH", 0, "Pass Through", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Also bits: REGISTER with UNDO is 1 | 2 = 3. The accessors pass the sum to the hooks unchanged,
// so the numbers must agree with the window manager's.
static const EnumPropertyItem operator_option_items[] = {
    {1, "REGISTER", 0, "Register", ""}, {2, "UNDO", 0, "Undo", ""},
    {4, "BLOCKING", 0, "Finished", ""}, {8, "MACRO", 0, "Macro", ""},
    {16, "GRAB_POINTER", 0, "Grab Pointer", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Describes a method that the script class implements, which is why no C function is named.
// PF_REQUIRED on the parameters concerns the call, while MF_REGISTERED_OPTIONAL lets a class leave
// the method out. The result argument selects the return value: "visible" gives a boolean, other
// text gives the result set, and null gives none.
static MethodRNA *rna_def_operator_method(StructRNA *srna, const char *identifier,
                                          const char *description, bool takes_event,
                                          const char *result)
{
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
  if (result && std::strcmp(result, "visible") == 0) {
    RNA_def_function_return(func, RNA_def_boolean_prop(func, "visible", 1, "", ""));
  } else if (result) {
    parm = RNA_def_enum(func, "result", operator_result_items, 1, "result", "");
    // Makes the return value a set of the flags above instead of a single item. The default 1 is
    // RUNNING_MODAL.
    RNA_def_property_add_flag(parm, PF_ENUM_BITS);
    RNA_def_function_return(func, parm);
  }
  return func;
}

static void rna_def_operator_text(StructRNA *srna, const char *identifier, const char *get,
                                  const char *length, const char *set, int maxlength)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, get, length, set);
  RNA_def_property_string_maxlength(prop, maxlength);
  // PF_REGISTERED makes the text part of what a script class declares. Unlike "qv_options", these
  // texts are not marked as optional.
  RNA_def_property_add_flag(prop, PF_REGISTERED);
}

static void rna_def_operator(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Operator", nullptr);
  RNA_def_struct_ui_text_set(srna, "Operator",
                             "Storage of an operator being executed, or registered after "
                             "execution");
  RNA_def_struct_refine_func(srna, "rna_Operator_refine");
  RNA_def_struct_register_funcs(srna, "rna_Operator_register", "rna_Operator_unregister");

  rna_def_operator_method(srna, "poll", "Test if the operator can be called or not.", false,
                          "visible");
  rna_def_operator_method(srna, "execute", "Execute the operator.", false, "result");
  rna_def_operator_method(srna, "invoke", "Invoke the operator.", true, "result");
  rna_def_operator_method(srna, "modal", "Modal operator function.", true, "result");
  rna_def_operator_method(srna, "draw", "Draw function for the operator.", false, nullptr);

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_Operator_name_get", "rna_Operator_name_length",
                                nullptr);
  // There is no setter for the name; the label is changed through "qv_label".
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);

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

  prop = RNA_def_property(srna, "qv_options", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, operator_option_items);
  // An operator class may omit its options, as PF_REGISTERED_OPTIONAL allows; the default 1 is
  // REGISTER alone.
  RNA_def_property_add_flag(prop, PF_ENUM_BITS | PF_REGISTERED | PF_REGISTERED_OPTIONAL);
  RNA_def_property_enum_default(prop, 1);
  RNA_def_property_enum_funcs(prop, "rna_Operator_options_get", "rna_Operator_options_set",
                              nullptr);
  RNA_def_property_ui_text_set(prop, "Options", "Options for this operator type");
}

// Has no properties yet is needed as a type, because the "invoke" and "modal" methods name "Event"
// as their parameter.
static void rna_def_event(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Event", nullptr);
  RNA_def_struct_ui_text_set(srna, "Event", "Window Manager Event");
}

static void rna_def_window(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Window", nullptr);
  RNA_def_struct_sdna(srna, "wmWindow");
  RNA_def_struct_ui_text_set(srna, "Window", "Open window");
  PropertyRNA *prop = RNA_def_property(srna, "screen", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Screen");
  // Bound to wmWindow, but with accessors of its own, because an assignment has to go to newscreen
  // and not to the screen field that is read.
  RNA_def_property_pointer_funcs(prop, "rna_Window_screen_get", "rna_Window_screen_set", nullptr);
  // PF_UPDATE_WITH_CONTEXT goes with the update function's signature, which takes a context and
  // the pointer instead of the usual main, scene and pointer.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NEVER_NONE | PF_UPDATE_WITH_CONTEXT);
  // The notifier code is 0 because the update function sends its own, with the requested screen
  // attached.
  RNA_def_property_update(prop, 0, "rna_Window_screen_update");
  RNA_def_property_ui_text_set(prop, "Screen", "Active screen showing in the window");
}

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
  // The collection is read directly from the list of the same name in wmWindowManager, so it needs
  // no accessors.
  RNA_def_property_collection_sdna(prop, nullptr, "windows", nullptr);
  RNA_def_property_ui_text_set(prop, "Windows", "Open windows");
  prop = RNA_def_property(srna, "keyconfigs", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyConfig");
  RNA_def_property_collection_sdna(prop, nullptr, "keyconfigs", nullptr);
  RNA_def_property_ui_text_set(prop, "Key Configurations", "Registered key configurations");
}

void RNA_def_wm(QuorvixRNA *root)
{
  rna_def_event(root);
  rna_def_operator(root);
  rna_def_window(root);
  rna_def_window_manager(root);
}

#endif
