/* The operators that set, scale and toggle a value reached from the context by a dotted data
 * path; the paint keymaps bind them, so they must work without the scripts. Only plain names are
 * followed: no indexing, calls or private names, since stored keymaps carry these paths. */
#include "WM_builtin_operators.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include <cctype>
#include <cmath>
#include <climits>
#include <string>

namespace
{

// Changes one property of the running program, named by a text path such as "a.b.c", on behalf of
// four operators. Each exec callback resolves the path to an owner and a property, checks the
// property's type, writes the new value and ends in finish, which sends out the update. The path
// is checked for plain names before any lookup. A failed step leaves a report on the operator and
// cancels before anything is written.
bool plain_path(const std::string &path)
{
  if (path.empty()) {
    return false;
  }
  size_t start = 0;
  // The bound includes path.size() so that a trailing dot is caught: for "a." the second pass
  // starts at 2, finds an empty name and rejects the path. A plain less-than would accept it.
  while (start <= path.size()) {
    size_t end = path.find('.', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    if (end == start || path[start] == '_' || std::isdigit(static_cast<unsigned char>(path[start]))) {
      return false;
    }
    // The character class needs an unsigned char, since isalnum is undefined for negative values,
    // which bytes above 127 can give as plain char.
    for (size_t i = start; i < end; i++) {
      const unsigned char c = static_cast<unsigned char>(path[i]);
      if (!std::isalnum(c) && c != '_') {
        return false;
      }
    }
    start = end + 1;
  }
  return true;
}

/* The owner and property at path; reports and gives 0 when any step is missing. */
int resolve(bContext *C, wmOperator *op, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  char buf[256];
  char *path = RNA_string_get_alloc(op->ptr, "path", buf, sizeof(buf));
  // Copied before the release below, because path may point at a heap block when the text does not
  // fit in buf.
  const std::string text = path ? path : "";
  if (path && path != buf) {
    MEM_free_block(path);
  }
  int found = 0;
  if (plain_path(text)) {
    const size_t dot = text.find('.');
    // For "a.b.c" this is "a", looked up in the context, and "b.c" is then resolved from what it
    // gives. Without a dot, substr takes the whole text.
    const std::string first = text.substr(0, dot);
    PointerRNA context;
    RNA_pointer_make(nullptr, RNA_struct_find("Context"), C, &context);
    PointerRNA root = {};
    if (context.type && RNA_struct_lookup_property(&context, first.c_str())) {
      root = RNA_pointer_get(&context, first.c_str());
    }
    // Names that the Context type does not define, or that give no data there, get a second lookup
    // among the context's own members.
    if (!root.data) {
      root = CTX_get_pointer(C, first.c_str());
    }
    // A path of a single name reaches an owner but no property, so it ends in the same "not found"
    // report as a missing name.
    if (root.data && dot != std::string::npos) {
      found = RNA_path_resolve_to_property(&root, text.c_str() + dot + 1, r_ptr, r_prop);
    }
  }
  if (!found) {
    QKE_report_list_add(op->reports, RPT_ERROR, ("Context path '" + text + "' not found").c_str());
  }
  return found;
}

// Must come after the write, since the update tells the rest of the program about the value now
// stored. Callers return its result directly.
int finish(bContext *C, PointerRNA *ptr, PropertyRNA *prop)
{
  RNA_property_update_in_context(C, ptr, prop);
  return OPERATOR_FINISHED;
}

/* resolve, then a plain (not array) property of type; reports "Context path is not <what>". */
int resolve_of_type(bContext *C, wmOperator *op, PropertyType type, const char *what,
                    PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  if (!resolve(C, op, r_ptr, r_prop)) {
    return 0;
  }
  // An array count of 0 marks a single value; arrays are refused because the callers read and
  // write one value only.
  if (RNA_property_value_type(*r_prop) != type || RNA_property_array_count(r_ptr, *r_prop) != 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, (std::string("Context path is not ") + what).c_str());
    return 0;
  }
  return 1;
}

// Each operator type here must call this, since resolve reads "path" from the operator's
// properties.
void define_path(wmOperatorType *ot)
{
  RNA_def_string_prop(ot->props_struct, "path", "", 0, "Context Attributes", "context data-path");
}

int set_int_exec(bContext *C, wmOperator *op)
{
  PointerRNA ptr;
  PropertyRNA *prop;
  if (!resolve_of_type(C, op, PROP_INT, "an integer", &ptr, &prop)) {
    return OPERATOR_CANCELLED;
  }
  RNA_property_int_write(&ptr, prop, RNA_int_get(op->ptr, "value"));
  return finish(C, &ptr, prop);
}

int scale_int_exec(bContext *C, wmOperator *op)
{
  PointerRNA ptr;
  PropertyRNA *prop;
  if (!resolve_of_type(C, op, PROP_INT, "an integer", &ptr, &prop)) {
    return OPERATOR_CANCELLED;
  }
  const float factor = RNA_float_get(op->ptr, "value");
  const int current = RNA_property_int_read(&ptr, prop);
  // Adding 0.5 and taking the floor rounds to the nearest integer, with halves going up: 5 scaled
  // by 1.5 is 7.5 and becomes 8. Double keeps large products from overflowing before the clamp
  // below.
  double scaled = std::floor(double(current) * double(factor) + 0.5);
  /* A scale that rounds back to the same value still moves it by one, so that repeated presses
   * on a small brush grow or shrink it. */
  if (scaled == double(current) && factor != 1.0f) {
    // With 10 and a factor of 1.02, 10.2 rounds back to 10, so 11 is stored; with 3 and 0.9, 2.7
    // rounds back to 3, so 2 is stored. A factor of exactly 1 changes nothing.
    scaled += factor > 1.0f ? 1.0 : -1.0;
  }
  // Clamped first because converting a double outside the int range is undefined.
  const int next = scaled > double(INT_MAX) ? INT_MAX
                                            : (scaled < double(INT_MIN) ? INT_MIN : int(scaled));
  RNA_property_int_write(&ptr, prop, next);
  return finish(C, &ptr, prop);
}

int toggle_exec(bContext *C, wmOperator *op)
{
  PointerRNA ptr;
  PropertyRNA *prop;
  if (!resolve_of_type(C, op, PROP_BOOLEAN, "a boolean", &ptr, &prop)) {
    return OPERATOR_CANCELLED;
  }
  RNA_property_boolean_write(&ptr, prop, !RNA_property_boolean_read(&ptr, prop));
  return finish(C, &ptr, prop);
}

int set_enum_exec(bContext *C, wmOperator *op)
{
  PointerRNA ptr;
  PropertyRNA *prop;
  // Uses resolve and not resolve_of_type, because two property types are accepted and told apart
  // further down.
  if (!resolve(C, op, &ptr, &prop)) {
    return OPERATOR_CANCELLED;
  }
  char buf[256];
  char *value = RNA_string_get_alloc(op->ptr, "value", buf, sizeof(buf));
  const std::string text = value ? value : "";
  if (value && value != buf) {
    MEM_free_block(value);
  }
  const PropertyType type = RNA_property_value_type(prop);
  if (type == PROP_ENUM) {
    // Set by the lookup only when the identifier matches, so it is not read on the failing branch.
    int item;
    if (!RNA_property_enum_value_by_identifier(C, &ptr, prop, text.c_str(), &item)) {
      QKE_report_list_add(op->reports, RPT_ERROR, ("'" + text + "' is not an item of the enum").c_str());
      return OPERATOR_CANCELLED;
    }
    RNA_property_enum_write(&ptr, prop, item);
  }
  else if (type == PROP_STRING) {
    /* Names chosen from a list, such as the active brush by name. */
    RNA_property_string_write(&ptr, prop, text.c_str());
  }
  else {
    QKE_report_list_add(op->reports, RPT_ERROR, "Context path is not an enum");
    return OPERATOR_CANCELLED;
  }
  return finish(C, &ptr, prop);
}

} // namespace

void WM_OT_context_set_int(wmOperatorType *ot)
{
  ot->ui_name = "Context Set";
  ot->tip = "Set a context value";
  ot->idname = "WM_OT_context_set_int";
  ot->on_exec = set_int_exec;
  ot->flag = OPTYPE_UNDO;
  define_path(ot);
  RNA_def_int_prop(ot->props_struct, "value", 0, INT_MIN, INT_MAX, "Value", "Assign value",
                   INT_MIN, INT_MAX);
}

void WM_OT_context_scale_int(wmOperatorType *ot)
{
  ot->ui_name = "Context Set";
  ot->tip = "Scale an int context value";
  ot->idname = "WM_OT_context_scale_int";
  ot->on_exec = scale_int_exec;
  ot->flag = OPTYPE_UNDO;
  define_path(ot);
  // The default of 1 leaves the target unchanged when no factor is given. The property's lower
  // limit is 0, so negative factors are outside its range.
  RNA_def_float_prop(ot->props_struct, "value", 1.0f, 0.0f, 3.4028235e38f, "Value",
                     "Assign value", 0.0f, 100.0f);
}

void WM_OT_context_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Context Toggle";
  ot->tip = "Toggle a context value";
  ot->idname = "WM_OT_context_toggle";
  ot->on_exec = toggle_exec;
  ot->flag = OPTYPE_UNDO;
  define_path(ot);
}

void WM_OT_context_set_enum(wmOperatorType *ot)
{
  ot->ui_name = "Context Set Enum";
  ot->tip = "Set a context value to an enum item";
  ot->idname = "WM_OT_context_set_enum";
  ot->on_exec = set_enum_exec;
  ot->flag = OPTYPE_UNDO;
  define_path(ot);
  RNA_def_string_prop(ot->props_struct, "value", "", 0, "Value", "Assignment value");
}
