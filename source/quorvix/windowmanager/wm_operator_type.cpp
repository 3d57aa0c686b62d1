/* The global list of operator types, identifier forms, operator properties, the script text of
 * a call and the macro callbacks. */

#include "WM_operator_api.h"
#include "WM_cursors.h"
#include "WM_handler_api.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "screen_types.h"
#include "WM_event_types.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QVI_dynstr.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "windowmanager_types.h"

/* The preference bit for continuous pointer grab (UserDef.uiflag). */
#define WM_USER_CONTINUOUS_MOUSE 0x1000000

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>

// Keeps the global list of operator types and supplies what they need: property structs,
// conversion between the two identifier forms, and the callbacks that run macros. Registration
// allocates a zeroed type, gives it a property struct, lets a define function fill it in and then
// puts it on the list, where lookups find it. Removal takes a type off the list at once but
// postpones freeing it while instances are alive. A macro runs its steps in order, with the
// current step in opm and a note in its custom data of whether a step has finished.
WM_OperatorHooks WM_operator_hooks = {};
HOOK_TABLE_BEGIN(WM_OperatorHooks, WM_operator_hooks)
  HOOK_WINDOW(reports_popup)
  HOOK_SLOT(script_instance_release)
HOOK_TABLE_END(WM_operator_hooks)

static ListBase global_ops = {nullptr, nullptr};
// Cached base of the operator property structs; wm_struct_is_operator_properties compares against
// this pointer.
static StructRNA *operator_properties_base = nullptr;

/* Operator properties keep their values in the ID-property group the pointer points at. */
static IDProperty *wm_operator_properties_idprops(PointerRNA *ptr, int create)
{
  // The group is created on the first write. With create at zero, a pointer that has no values yet
  // gives null.
  if (!ptr->data && create) {
    IDPropertyTemplate tmpl = {};
    ptr->data = IDP_create(IDP_GROUP, tmpl, "wmOpItemProp");
  }
  return static_cast<IDProperty *>(ptr->data);
}

/* Input values reached through the window manager belong to an operator of its register: they
 * are seen with that operator type's own properties. */
static StructRNA *wm_operator_properties_refine(PointerRNA *ptr)
{
  const ID *owner = ptr->owner_id;
  if (!owner || !ptr->data || QKE_id_code(owner) != ID_WM) {
    return ptr->type;
  }
  const wmWindowManager *wm = reinterpret_cast<const wmWindowManager *>(owner);
  for (const wmOperator *op = static_cast<const wmOperator *>(wm->operators.first); op;
       op = op->next) {
    // The operator is recognised by the identity of its property group, not by its contents. When
    // no operator in the register owns the group, the pointer keeps the type it came with.
    if (op->properties == ptr->data && op->type) {
      return op->type->props_struct;
    }
  }
  return ptr->type;
}

StructRNA *WM_operator_properties_struct_base(void)
{
  /* The data-access layer may have been shut down and started again since (tests do): the old
   * base went with it. */
  if (!operator_properties_base || RNA_struct_find("OperatorProperties") != operator_properties_base) {
    operator_properties_base = RNA_def_struct(&QUORVIX_RNA, "OperatorProperties", nullptr);
    operator_properties_base->idproperties = wm_operator_properties_idprops;
    operator_properties_base->refine = wm_operator_properties_refine;
  }
  return operator_properties_base;
}

StructRNA *WM_operator_stroke_element_struct(void)
{
  // Looked up by name first, so repeated calls return the same struct and define its properties
  // once.
  if (StructRNA *found = RNA_struct_find("OperatorStrokeElement")) {
    return found;
  }
  StructRNA *item = RNA_def_struct(&QUORVIX_RNA, "OperatorStrokeElement", "OperatorProperties");
  item->idproperties = WM_operator_properties_struct_base()->idproperties;
  RNA_def_struct_ui_text_set(item, "Operator Stroke Element", "");
  RNA_def_float_xyz_prop(item, "location", 3, nullptr, -FLT_MAX, FLT_MAX, "Location", "", -10000.0f,
                         10000.0f);
  RNA_def_float_xyz_prop(item, "mouse", 2, nullptr, -FLT_MAX, FLT_MAX, "Mouse", "", -10000.0f,
                         10000.0f);
  RNA_def_float_factor_prop(item, "pressure", 0.0f, 0.0f, 1.0f, "Pressure", "Tablet pressure", 0.0f,
                            1.0f);
  RNA_def_boolean_prop(item, "flip", 0, "Flip", "");
  RNA_def_float_prop(item, "time", 0.0f, 0.0f, FLT_MAX, "Time", "", 0.0f, 10000.0f);
  return item;
}

// The base has to exist first, since the new struct names it as its parent. A null idname gives an
// empty identifier for the time being, which wm_operatortype_finish replaces.
static StructRNA *wm_operator_props_struct_make(const char *idname)
{
  WM_operator_properties_struct_base();
  StructRNA *srna = RNA_def_struct(&QUORVIX_RNA, idname ? idname : "", "OperatorProperties");
  srna->idproperties = wm_operator_properties_idprops;
  return srna;
}

static void wm_operatortype_finish(wmOperatorType *ot)
{
  // The struct shares the type's identifier pointer and does not copy it, so the text must live as
  // long as the struct.
  ot->props_struct->identifier = ot->idname;
  RNA_def_struct_ui_text_set(ot->props_struct, ot->ui_name,
                             ot->tip ? ot->tip : "(undocumented operator)");
  // Done last, so lookups cannot find a type that is only half filled in.
  QVI_list_push_back(&global_ops, ot);
}

void WM_operatortype_register(void (*define)(wmOperatorType *))
{
  wmOperatorType *ot =
      static_cast<wmOperatorType *>(MEM_alloc_block_zeroed(sizeof(wmOperatorType), "operatortype"));
  // The struct is made before define runs, because define functions add their properties to it, as
  // WM_OT_debug_menu does.
  ot->props_struct = wm_operator_props_struct_make(nullptr);
  define(ot);
  // A type without a name is reported and still registered, under a placeholder.
  if (!ot->ui_name) {
    fprintf(stderr, "ERROR: Operator %s has no name property!\n", ot->idname ? ot->idname : "");
    ot->ui_name = "Dummy Name";
  }
  wm_operatortype_finish(ot);
}

void WM_operatortype_register_with_data(void (*define)(wmOperatorType *, void *), void *userdata)
{
  wmOperatorType *ot =
      static_cast<wmOperatorType *>(MEM_alloc_block_zeroed(sizeof(wmOperatorType), "operatortype"));
  ot->props_struct = wm_operator_props_struct_make(nullptr);
  define(ot, userdata);
  wm_operatortype_finish(ot);
}

static void wm_macro_callbacks_set(wmOperatorType *ot)
{
  // The macro's own callbacks forward to its steps. The poll is left empty here.
  ot->on_exec = wm_macro_exec;
  ot->on_invoke = wm_macro_invoke;
  ot->on_modal = wm_macro_modal;
  ot->on_cancel = wm_macro_cancel;
  ot->on_poll = nullptr;
}

void WM_macro_type_register_with_data(void (*define)(wmOperatorType *, void *), void *userdata)
{
  wmOperatorType *ot =
      static_cast<wmOperatorType *>(MEM_alloc_block_zeroed(sizeof(wmOperatorType), "operatortype"));
  ot->props_struct = wm_operator_props_struct_make(nullptr);
  // The flag and callbacks are set before define, so define can replace them. One that assigns the
  // flags instead of adding to them would lose the macro mark.
  ot->flag = OPTYPE_MACRO;
  wm_macro_callbacks_set(ot);
  define(ot, userdata);
  wm_operatortype_finish(ot);
}

// Both texts are stored as pointers and have to outlive the type. An identifier that is already
// registered is refused with null, unlike in the functions that take a define callback.
wmOperatorType *WM_macro_type_register(const char *idname, const char *name, int flag)
{
  if (WM_operatortype_lookup_silent(idname)) {
    printf("Macro error: operator %s exists\n", idname);
    return nullptr;
  }
  wmOperatorType *ot =
      static_cast<wmOperatorType *>(MEM_alloc_block_zeroed(sizeof(wmOperatorType), "operatortype"));
  ot->props_struct = wm_operator_props_struct_make(idname);
  ot->idname = idname;
  ot->ui_name = name;
  ot->flag = static_cast<short>(flag | OPTYPE_MACRO);
  wm_macro_callbacks_set(ot);
  wm_operatortype_finish(ot);
  return ot;
}

wmOperatorTypeMacro *WM_macro_step_add(wmOperatorType *macro_type, const char *idname)
{
  wmOperatorTypeMacro *step = static_cast<wmOperatorTypeMacro *>(
      MEM_alloc_block_zeroed(sizeof(wmOperatorTypeMacro), "wmOperatorTypeMacro"));
  QVI_str_copy_bounded(step->idname, idname, sizeof(step->idname));
  // The step gets its own property group, whose values are used whenever the macro runs. An
  // unknown idname still gives a step, whose pointer then has the base struct as its type.
  WM_op_item_properties_ensure(&step->ptr, &step->properties, idname);
  WM_operator_properties_sanitize(step->ptr, true);
  QVI_list_push_back(&macro_type->macro, step);

  if (wmOperatorType *ot = WM_operatortype_lookup_silent(idname)) {
    // Exposes the step's properties on the macro under the step's identifier, so a caller can
    // reach them through the macro's own properties. It needs the step's type to be registered by
    // now.
    RNA_def_pointer_runtime_prop(macro_type->props_struct, ot->idname, ot->props_struct,
                                 ot->ui_name, ot->tip);
  }
  return step;
}

wmOperatorType *WM_operatortype_list_head(void)
{
  return static_cast<wmOperatorType *>(global_ops.first);
}

// Accepts either form of a name: "mesh.split" is converted to "MESH_OT_split", and a name without
// a dot is compared as it is. An empty or null name matches nothing, and quiet just suppresses the
// printed message.
static wmOperatorType *wm_operatortype_find(const char *name, bool quiet)
{
  char idname[64];
  WM_opname_from_script_form(idname, name);
  if (idname[0]) {
    for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
      if (ot->idname && strncmp(ot->idname, idname, 64) == 0) {
        return ot;
      }
    }
  }
  if (!quiet) {
    printf("search for unknown operator %s, %s\n", idname, name ? name : "");
  }
  return nullptr;
}

wmOperatorType *WM_operatortype_lookup(const char *name, bool quiet)
{
  return wm_operatortype_find(name, quiet);
}

wmOperatorType *WM_operatortype_lookup_silent(const char *name)
{
  return wm_operatortype_find(name, true);
}

static void wm_macro_steps_free(wmOperatorType *ot)
{
  while (wmOperatorTypeMacro *step = static_cast<wmOperatorTypeMacro *>(ot->macro.first)) {
    QVI_list_unlink(&ot->macro, step);
    if (step->ptr) {
      // WM_op_item_properties_ensure made the pointer's data and the step's properties the same
      // group, so releasing it through the pointer frees it once; it must not be freed through the
      // step as well.
      WM_op_properties_release(step->ptr);
      MEM_free_block(step->ptr);
    }
    MEM_free_block(step);
  }
}

/* Types unregistered while an instance of theirs was still alive (a script operator that
 * reloads the scripts unregisters itself while it runs). */
static ListBase removed_ops = {nullptr, nullptr};

static void wm_operatortype_free(wmOperatorType *ot)
{
  // The removed mark tells which of the two lists the type is in; unlinking from the wrong one
  // would damage both.
  QVI_list_unlink(ot->removed ? &removed_ops : &global_ops, ot);
  wm_macro_steps_free(ot);
  if (ot->props_struct) {
    // The struct's identifier points at idname, so the struct goes before the text block does.
    RNA_struct_release(&QUORVIX_RNA, ot->props_struct);
  }
  // Types made from scripts own a heap block that starts at idname and also holds the label and
  // description. Other types point at texts they do not own, so nothing is freed for them.
  if (ot->script_data && ot->idname) {
    MEM_free_block(const_cast<char *>(ot->idname));
  }
  MEM_free_block(ot);
}

// After this call the type may already be freed, so the caller must not use it again.
void WM_operatortype_remove(wmOperatorType *ot)
{
  if (ot->instances == 0) {
    wm_operatortype_free(ot);
    return;
  }
  /* Out of the lookups now, freed when its last instance goes. */
  QVI_list_unlink(&global_ops, ot);
  QVI_list_push_back(&removed_ops, ot);
  ot->removed = 1;
}

bool WM_operatortype_unregister(const char *name)
{
  wmOperatorType *ot = WM_operatortype_lookup(name, false);
  if (!ot) {
    return false;
  }
  WM_operatortype_remove(ot);
  return true;
}

// Called when an instance goes away. If it was the last one of a type already removed, the type is
// freed here, so ot must not be used afterwards.
void wm_operatortype_instance_gone(wmOperatorType *ot)
{
  if (--ot->instances == 0 && ot->removed) {
    wm_operatortype_free(ot);
  }
}

void WM_operatortypes_free_all(void)
{
  // Removal takes the head off the global list in either case, so the loop ends even when types
  // with live instances move to the other list.
  while (wmOperatorType *ot = WM_operatortype_list_head()) {
    WM_operatortype_remove(ot);
  }
  if (operator_properties_base) {
    // The base goes after the types, since their property structs are derived from it.
    RNA_struct_release(&QUORVIX_RNA, operator_properties_base);
    operator_properties_base = nullptr;
  }
}

// out must hold 64 bytes. "OBJECT_OT_move" has its separator at 6, so "object" is written in lower
// case, then a dot, then the text four characters further on, giving "object.move". A name without
// "_OT_" is copied unchanged.
void WM_opname_to_script_form(char *out, const char *idname)
{
  const char *sep = idname ? strstr(idname, "_OT_") : nullptr;
  if (!sep) {
    QVI_str_copy_bounded_utf8(out, idname ? idname : "", 64);
    return;
  }
  size_t prefix = static_cast<size_t>(sep - idname);
  size_t i = 0;
  // Stopping at 63 keeps a byte for the terminator: the final copy then still has 64 - 63 = 1 byte
  // to work with.
  for (; i < prefix && i < 63; i++) {
    out[i] = static_cast<char>(tolower(static_cast<unsigned char>(idname[i])));
  }
  if (i < 63) {
    out[i++] = '.';
  }
  QVI_str_copy_bounded_utf8(out + i, sep + 4, 64 - i);
}

// The reverse of WM_opname_to_script_form, also for a buffer of 64 bytes: "object.move" becomes
// "OBJECT_OT_move". The split is at the first dot, and the part after it keeps its case. Null
// gives an empty string.
void WM_opname_from_script_form(char *out, const char *name)
{
  if (!name) {
    out[0] = '\0';
    return;
  }
  const char *dot = strchr(name, '.');
  if (!dot) {
    QVI_str_copy_bounded_utf8(out, name, 64);
    return;
  }
  size_t prefix = static_cast<size_t>(dot - name);
  size_t i = 0;
  for (; i < prefix && i < 63; i++) {
    out[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
  }
  const char *infix = "_OT_";
  for (size_t k = 0; infix[k] && i < 63; k++) {
    out[i++] = infix[k];
  }
  QVI_str_copy_bounded_utf8(out + i, dot + 1, 64 - i);
}

// The pointer has no property group yet. Callers that write values supply one or have it created,
// and must release it with WM_op_properties_release.
void WM_op_properties_pointer_from_type(PointerRNA *ptr, wmOperatorType *type)
{
  RNA_pointer_make(nullptr, type->props_struct, nullptr, ptr);
}

void WM_op_properties_pointer_make(PointerRNA *ptr, const char *idname)
{
  if (wmOperatorType *ot = WM_operatortype_lookup_silent(idname)) {
    WM_op_properties_pointer_from_type(ptr, ot);
  }
  else {
    // An unknown identifier still gives a usable pointer, typed with the base struct, so its
    // values can be kept without the operator's definitions.
    RNA_pointer_make(nullptr, WM_operator_properties_struct_base(), nullptr, ptr);
  }
}

// Creates whichever of the group and the pointer is missing and ties them together. An existing
// pointer keeps its type, whatever idname says.
bool WM_op_item_properties_ensure(PointerRNA **r_ptr, IDProperty **r_properties,
                                  const char *idname)
{
  IDProperty *made = nullptr;
  if (!*r_properties) {
    IDPropertyTemplate tmpl = {};
    made = IDP_create(IDP_GROUP, tmpl, "wmOpItemProp");
    if (!made) {
      return false;
    }
    *r_properties = made;
  }
  if (!*r_ptr) {
    *r_ptr = static_cast<PointerRNA *>(MEM_alloc_block_zeroed(sizeof(PointerRNA), "wmOpItemPtr"));
    if (!*r_ptr) {
      // If the pointer cannot be allocated, a group made in this call is taken back. A group the
      // caller passed in is left untouched.
      if (made) {
        IDP_free_property(made);
        *r_properties = nullptr;
      }
      return false;
    }
    WM_op_properties_pointer_make(*r_ptr, idname);
  }
  (*r_ptr)->data = *r_properties;
  return true;
}

void WM_op_properties_release(PointerRNA *ptr)
{
  if (IDProperty *group = static_cast<IDProperty *>(ptr->data)) {
    IDP_free_property(group);
    // Clearing the data makes a second release harmless. The pointer struct itself stays with the
    // caller.
    ptr->data = nullptr;
  }
}

static bool wm_struct_is_operator_properties(const StructRNA *type)
{
  for (; type; type = type->base) {
    if (type == operator_properties_base) {
      return true;
    }
  }
  return false;
}

/* Enum flags live on the type's property definitions, so walking the struct is enough. */
static void wm_operator_struct_sanitize(StructRNA *type, bool no_context)
{
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first); prop;
       prop = prop->next) {
    if (prop->type == PROP_ENUM) {
      if (no_context) {
        // With no_context the flag is set on the enum properties, otherwise it is cleared; the
        // second case undoes the first.
        prop->flag |= PF_NEVER_NONE;
      }
      else {
        prop->flag &= ~PF_NEVER_NONE;
      }
    }
    else if (prop->type == PROP_POINTER) {
      // Finding the target needs just the struct type, so a pointer without data is enough.
      PointerRNA owner = {};
      owner.type = type;
      StructRNA *target = RNA_property_target_struct(&owner, prop);
      // Follows pointers into other operator property structs, such as the step properties that
      // WM_macro_step_add puts on a macro. A struct that points at itself is not entered again,
      // which would recurse without end.
      if (target && target != type && wm_struct_is_operator_properties(target)) {
        wm_operator_struct_sanitize(target, no_context);
      }
    }
  }
}

// The change is made on the definitions of the struct, so it affects every operator that uses the
// type and not just the values behind ptr. A null pointer or one without a type is ignored.
void WM_operator_properties_sanitize(PointerRNA *ptr, bool no_context)
{
  if (ptr && ptr->type) {
    wm_operator_struct_sanitize(ptr->type, no_context);
  }
}

static const EnumPropertyItem select_all_actions[] = {
    {0, "TOGGLE", 0, "Toggle", "Toggle selection for all elements"},
    {1, "SELECT", 0, "Select", "Select all elements"},
    {2, "DESELECT", 0, "Deselect", "Deselect all elements"},
    {3, "INVERT", 0, "Invert", "Invert selection of all elements"},
    {0, nullptr, 0, nullptr, nullptr},
};

void WM_op_props_define_select_action(wmOperatorType *type)
{
  RNA_def_enum(type->props_struct, "action", select_all_actions, 0, "Action",
               "Selection action to execute");
}

// Builds the call as script text. With x at 1, y at 0 and defaults of 0 for both, an operator
// "OBJECT_OT_move" gives "qpy.ops.object.move(x=1)", and with all_args "qpy.ops.object.move(x=1,
// y=0)".
char *WM_operator_script_string(bContext *C, wmOperatorType *type, PointerRNA *properties,
                                bool all_args)
{
  char script_name[64];
  WM_opname_to_script_form(script_name, type->idname);
  DynStr *ds = QVI_dynstr_create();
  QVI_dynstr_appendf(ds, "qpy.ops.%s(", script_name);

  PointerRNA defaults = {properties->owner_id, properties->type, nullptr};
  IDPropertyTemplate tmpl = {};
  // An empty group of the same type stands for an operator with nothing set, so describing its
  // properties yields their defaults.
  defaults.data = IDP_create(IDP_GROUP, tmpl, "wmOpItemProp");

  bool first = true;
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(properties->type->cont.properties.first);
       prop; prop = prop->next) {
    const char *identifier = RNA_property_identifier_get(prop);
    if (strcmp(identifier, "rna_type") == 0) {
      continue;
    }
    char *value = RNA_property_describe(C, properties, prop);
    bool keep = all_args;
    if (!keep) {
      char *default_value = RNA_property_describe(C, &defaults, prop);
      // Values are compared by their script text, so one set explicitly to its default is left out
      // too.
      keep = strcmp(value, default_value) != 0;
      MEM_free_block(default_value);
    }
    if (keep) {
      // The separator depends on whether an argument has been written, not on the property's
      // position, since earlier ones may have been left out.
      QVI_dynstr_appendf(ds, first ? "%s=%s" : ", %s=%s", identifier, value);
      first = false;
    }
    MEM_free_block(value);
  }
  IDP_free_property(static_cast<IDProperty *>(defaults.data));
  QVI_dynstr_append(ds, ")");
  char *text = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return text;
}

// The data starts zeroed, so done is 0 until a step finishes.
static MacroData *wm_macro_data_ensure(wmOperator *op)
{
  if (!op->customdata) {
    op->customdata = MEM_alloc_block_zeroed(sizeof(MacroData), "MacroData");
  }
  return static_cast<MacroData *>(op->customdata);
}

static int wm_macro_end(wmOperator *op, int retval)
{
  MacroData *md = static_cast<MacroData *>(op->customdata);
  // Once a step has finished, its changes are made, so a later cancel is reported as finished. If
  // step one finishes and step two cancels, done is 1 and the macro returns finished.
  if ((retval & OPERATOR_CANCELLED) && md && md->done) {
    retval = (retval & ~OPERATOR_CANCELLED) | OPERATOR_FINISHED;
  }
  // A macro still running modal keeps its data, because done has to be remembered until a later
  // event ends it.
  if (retval & (OPERATOR_FINISHED | OPERATOR_CANCELLED)) {
    if (op->customdata) {
      MEM_free_block(op->customdata);
      op->customdata = nullptr;
    }
  }
  return retval;
}

// Runs the steps by on_exec until one does not finish. Steps without on_exec are passed over, and
// a macro with no steps counts as finished.
int wm_macro_exec(bContext *C, wmOperator *op)
{
  MacroData *md = wm_macro_data_ensure(op);
  int retval = OPERATOR_FINISHED;
  for (wmOperator *step = static_cast<wmOperator *>(op->macro.first); step; step = step->next) {
    if (!step->type->on_exec) {
      continue;
    }
    retval = step->type->on_exec(C, step);
    if (!(retval & OPERATOR_FINISHED)) {
      break;
    }
    md->done = 1;
  }
  return wm_macro_end(op, retval);
}

/* Invokes the steps from first on; a step left running modal becomes the current one. */
static int wm_macro_invoke_from(bContext *C, wmOperator *op, const wmEvent *event,
                                wmOperator *first)
{
  MacroData *md = wm_macro_data_ensure(op);
  int retval = OPERATOR_FINISHED;
  for (wmOperator *step = first; step; step = step->next) {
    if (step->type->on_invoke) {
      retval = step->type->on_invoke(C, step, event);
    }
    else if (step->type->on_exec) {
      retval = step->type->on_exec(C, step);
    }
    // Recorded before the result is tested, so a step that stays modal is already the one
    // wm_macro_modal will send events to.
    op->opm = step;
    if (!(retval & OPERATOR_FINISHED)) {
      break;
    }
    md->done = 1;
  }
  return wm_macro_end(op, retval);
}

int wm_macro_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  wm_macro_data_ensure(op);
  return wm_macro_invoke_from(C, op, event, static_cast<wmOperator *>(op->macro.first));
}

int wm_macro_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  wmOperator *current = op->opm;
  if (!current) {
    printf("macro error, calling NULL modal()\n");
    return wm_macro_end(op, OPERATOR_FINISHED);
  }
  // A current step without a modal callback counts as finished, so the macro moves on instead of
  // getting stuck.
  int retval = current->type->on_modal ? current->type->on_modal(C, current, event)
                                       : OPERATOR_FINISHED;
  if ((retval & OPERATOR_FINISHED) && current->next) {
    // Marked before the next step starts, so that a cancel there still counts as finished. The
    // invocation may end the macro and free this data, so no pointer to it is kept.
    wm_macro_data_ensure(op)->done = 1;
    retval = wm_macro_invoke_from(C, op, event, current->next);
    // Another step has taken over and is modal. The handler belonging to the previous step's turn
    // is removed, and the pointer grab is set up for the new step.
    if ((retval & OPERATOR_RUNNING_MODAL) && op->opm != current) {
      wm_macro_modal_handler_remove(C, op);
      wmOperator *next = op->opm;
      if (next->type->flag & OPTYPE_BLOCKING) {
        // Wrapping needs the user's preference and also a request from the operator, either by its
        // own flag or by its type's.
        const bool wrap = (QKE_userdef.uiflag & WM_USER_CONTINUOUS_MOUSE) &&
                          ((next->flag & 0x1) || (next->type->flag & OPTYPE_GRAB_POINTER));
        const ARegion *region = CTX_get_region(C);
        // The order is left, top, right, bottom: a region from 0 to 100 across and 20 to 80 up
        // gives 0, 80, 100, 20. Without a region the zeros are not used, and null is passed.
        const int bounds[4] = {region ? region->winrct.xmin : 0, region ? region->winrct.ymax : 0,
                               region ? region->winrct.xmax : 0, region ? region->winrct.ymin : 0};
        WM_window_cursor_grab(CTX_get_window(C), wrap, false, region ? bounds : nullptr);
      }
    }
    // wm_macro_invoke_from has already passed this result through wm_macro_end, so it is returned
    // as it is.
    return retval;
  }
  return wm_macro_end(op, retval);
}

int wm_macro_cancel(bContext *C, wmOperator *op)
{
  // The current step is cancelled first, while the macro's data still exists. The macro then
  // reports finished if an earlier step had completed, and cancelled otherwise.
  if (op->opm && op->opm->type->on_cancel) {
    op->opm->type->on_cancel(C, op->opm);
  }
  MacroData *md = static_cast<MacroData *>(op->customdata);
  int retval = (md && md->done) ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
  if (op->customdata) {
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
  }
  return retval;
}
