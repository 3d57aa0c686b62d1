/* The layout ("UILayout") that script draw callbacks fill: its display state and the methods
 * that add sub-layouts and items. Each method forwards to one operation of the interface
 * toolkit through the layout hooks. */
#include "rna_internal.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "RNA_layout_services.h"

#include <cstdio>

// Returns pointers to display state rather than values: the getters below read through them and
// the setters write through them. Without a state hook, or when the pointer carries no data, the
// members stay null from the empty initialiser, so each accessor tests its member before use.
static RNA_LayoutState rna_layout_state(PointerRNA *ptr)
{
  RNA_LayoutState state = {};
  if (RNA_layout_hooks.state && ptr->data) {
    RNA_layout_hooks.state(static_cast<uiLayout *>(ptr->data), &state);
  }
  return state;
}

// One name produces three things: the state member that is read and the getter and setter names.
// The define half of the file refers to those functions by string, so renaming a macro argument
// means changing the strings in RNA_def_ui_api as well. The setter narrows to char, which is
// enough for 0 or 1 and for the alignment values 0 to 3.
#define RNA_LAYOUT_BYTE(name)                                                                    \
  static int rna_UILayout_##name##_get(PointerRNA *ptr)                                          \
  {                                                                                              \
    RNA_LayoutState state = rna_layout_state(ptr);                                               \
    return state.name ? *state.name : 0;                                                         \
  }                                                                                              \
  static void rna_UILayout_##name##_set(PointerRNA *ptr, int value)                              \
  {                                                                                              \
    RNA_LayoutState state = rna_layout_state(ptr);                                               \
    if (state.name) {                                                                            \
      *state.name = char(value);                                                                 \
    }                                                                                            \
  }
RNA_LAYOUT_BYTE(active)
RNA_LAYOUT_BYTE(enabled)
RNA_LAYOUT_BYTE(alignment)

#define RNA_LAYOUT_SCALE(name, axis)                                                             \
  static float rna_UILayout_##name##_get(PointerRNA *ptr)                                        \
  {                                                                                              \
    RNA_LayoutState state = rna_layout_state(ptr);                                               \
    return state.scale ? state.scale[axis] : 0.0f;                                               \
  }                                                                                              \
  static void rna_UILayout_##name##_set(PointerRNA *ptr, float value)                            \
  {                                                                                              \
    RNA_LayoutState state = rna_layout_state(ptr);                                               \
    if (state.scale) {                                                                           \
      state.scale[axis] = value;                                                                 \
    }                                                                                            \
  }
RNA_LAYOUT_SCALE(scale_x, 0)
RNA_LAYOUT_SCALE(scale_y, 1)

/* The context lives in the tree's root, so setting it on any node reaches every later item. */
static int rna_UILayout_operator_context_get(PointerRNA *ptr)
{
  RNA_LayoutState state = rna_layout_state(ptr);
  // The fallback 0 is INVOKE_DEFAULT in the operator context items, so a layout whose state can't
  // be reached reports that context.
  return state.op_context ? *state.op_context : 0;
}
static void rna_UILayout_operator_context_set(PointerRNA *ptr, int value)
{
  RNA_LayoutState state = rna_layout_state(ptr);
  if (state.op_context) {
    *state.op_context = value;
  }
}

/* The icon list is the toolkit's; built once from its identifiers. */
static EnumPropertyItem *rna_UILayout_icon_itemf(bContext * /*C*/, PointerRNA * /*ptr*/,
                                                 int *free)
{
  // 790 icons plus one terminator. The array is static because the caller uses it after the
  // return, and *free = 0 tells the caller not to release it.
  static EnumPropertyItem items[791];
  static bool filled = false;
  *free = 0;
  // While the hook is absent, filled stays false and a later call tries again. Once the list has
  // been built it is kept for the rest of the run, so icons added afterwards don't appear in it.
  if (!filled && RNA_layout_hooks.icon_identifier) {
    int count = 0;
    // The first null identifier ends the list, so icon numbers must be contiguous. If the hook
    // returns null for 3, entries 0 to 2 are kept and the terminator goes into items[3]. With 790
    // icons the terminator lands in items[790], the last element.
    for (; count < 790; count++) {
      const char *identifier = RNA_layout_hooks.icon_identifier(count);
      if (!identifier) {
        break;
      }
      // The item's value is its icon number, so the name a script passes turns into the number
      // handed to the toolkit. The identifier doubles as the display name. Only its pointer is
      // kept, so the hook's strings must live as long as this list.
      items[count] = {count, identifier, 0, identifier, ""};
    }
    items[count] = {0, nullptr, 0, nullptr, nullptr};
    filled = true;
  }
  // Before the toolkit is connected, scripts can still pass the default icon 0. This list is
  // static for the same reason as the full one.
  if (!filled) {
    static EnumPropertyItem none[] = {{0, "NONE", 0, "None", ""}, {0, nullptr, 0, nullptr, nullptr}};
    return none;
  }
  return items;
}

// Script methods receive their layout as an untyped pointer. The cast has no check, so a method
// may only be called on the data of a "UILayout" pointer.
static uiLayout *rna_layout(void *data)
{
  return static_cast<uiLayout *>(data);
}

// Hands back the toolkit's new sub-layout, which the script sees as another "UILayout", or null
// without the hook. The other four sub-layout methods work the same way.
static void *rna_UILayout_row(void *layout, int align)
{
  return RNA_layout_hooks.row ? RNA_layout_hooks.row(rna_layout(layout), align) : nullptr;
}
static void *rna_UILayout_column(void *layout, int align)
{
  return RNA_layout_hooks.column ? RNA_layout_hooks.column(rna_layout(layout), align) : nullptr;
}
static void *rna_UILayout_column_flow(void *layout, int columns, int align)
{
  return RNA_layout_hooks.column_flow ?
             RNA_layout_hooks.column_flow(rna_layout(layout), columns, align) :
             nullptr;
}
static void *rna_UILayout_box(void *layout)
{
  return RNA_layout_hooks.box ? RNA_layout_hooks.box(rna_layout(layout)) : nullptr;
}
static void *rna_UILayout_split(void *layout, float percentage, int align)
{
  return RNA_layout_hooks.split ?
             RNA_layout_hooks.split(rna_layout(layout), percentage, align) :
             nullptr;
}

/* The option bits the toolkit's property item takes, in parameter order. */
enum {
  // Each option has its own bit, so any combination fits in one integer: expand with icon_only
  // gives 2 | 16 = 18. The values start at 2, so bit 1 is never set from here.
  RNA_ITEM_EXPAND = 2,
  RNA_ITEM_SLIDER = 4,
  RNA_ITEM_TOGGLE = 8,
  RNA_ITEM_ICON_ONLY = 16,
  RNA_ITEM_EVENT = 32,
  RNA_ITEM_FULL_EVENT = 64,
  RNA_ITEM_NO_BG = 128,
};

// Looks the property up by name itself, because the hook takes a PropertyRNA; the other property
// methods pass the name on as text. The parameters must stay in the order in which
// rna_def_layout_methods defines them.
static void rna_UILayout_prop(void *layout, PointerRNA *data, const char *property,
                              const char *text, int icon, int expand, int slider, int toggle,
                              int icon_only, int event, int full_event, int no_bg, int index)
{
  PropertyRNA *prop = RNA_struct_lookup_property(data, property);
  // An unknown name adds no item and only prints a message, so the rest of the script's layout
  // still gets drawn. The lookup comes before the hook test, so the message appears even when no
  // toolkit is connected.
  if (!prop) {
    std::printf("rna_uiItemR: property not found: %s\n", property);
    return;
  }
  const int flags = (expand ? RNA_ITEM_EXPAND : 0) | (slider ? RNA_ITEM_SLIDER : 0) |
                    (toggle ? RNA_ITEM_TOGGLE : 0) | (icon_only ? RNA_ITEM_ICON_ONLY : 0) |
                    (event ? RNA_ITEM_EVENT : 0) | (full_event ? RNA_ITEM_FULL_EVENT : 0) |
                    (no_bg ? RNA_ITEM_NO_BG : 0);
  if (RNA_layout_hooks.prop_full) {
    // The hook's order differs from the script's: index comes before the options, while text and
    // icon come last. Several neighbouring arguments are integers, so the compiler wouldn't catch
    // a swap.
    RNA_layout_hooks.prop_full(rna_layout(layout), data, prop, index, 0, flags, text, icon);
  }
}
static void rna_UILayout_props_enum(void *layout, PointerRNA *data, const char *property)
{
  if (RNA_layout_hooks.props_enum) {
    RNA_layout_hooks.props_enum(rna_layout(layout), data, property);
  }
}
static void rna_UILayout_prop_menu_enum(void *layout, PointerRNA *data, const char *property,
                                        const char *text, int icon)
{
  if (RNA_layout_hooks.prop_menu_enum) {
    RNA_layout_hooks.prop_menu_enum(rna_layout(layout), data, property, text, icon);
  }
}
static void rna_UILayout_prop_enum(void *layout, PointerRNA *data, const char *property,
                                   const char *value, const char *text, int icon)
{
  if (RNA_layout_hooks.prop_enum) {
    RNA_layout_hooks.prop_enum(rna_layout(layout), data, property, value, text, icon);
  }
}
// Takes two data and name pairs: the first names the property that the item edits, the second the
// collection whose entries are offered for it.
static void rna_UILayout_prop_object(void *layout, PointerRNA *data, const char *property,
                                     PointerRNA *search_data, const char *search_property,
                                     const char *text, int icon)
{
  if (RNA_layout_hooks.prop_search) {
    RNA_layout_hooks.prop_search(rna_layout(layout), data, property, search_data,
                                 search_property, text, icon);
  }
}

/* The option of the toolkit's operator item that hands back the button's properties. */
static const int rna_operator_item_return_properties = 1;

// Needs the state hook as well as the item hook, because the operator context is read from the
// layout at this moment. A script must therefore set operator_context before it adds the button; a
// later change doesn't alter the context passed for this one. If either hook is absent, the script
// gets a null pointer record.
static PointerRNA rna_UILayout_operator(void *layout, const char *opname, const char *text,
                                        int icon)
{
  if (!RNA_layout_hooks.operator_item || !RNA_layout_hooks.state) {
    return PointerRNA_NULL;
  }
  RNA_LayoutState state = {};
  RNA_layout_hooks.state(rna_layout(layout), &state);
  const int context = state.op_context ? *state.op_context : 0;
  // No ready-made properties are passed in. The option makes the toolkit return the button's own
  // properties, which the script can then fill in to preset the operator's arguments.
  return RNA_layout_hooks.operator_item(rna_layout(layout), opname, text, icon, nullptr, context,
                                        rna_operator_item_return_properties);
}
static void rna_UILayout_operator_enums(void *layout, const char *opname, const char *property)
{
  if (RNA_layout_hooks.operator_enums) {
    RNA_layout_hooks.operator_enums(rna_layout(layout), opname, property);
  }
}
static void rna_UILayout_operator_menu_enum(void *layout, const char *opname,
                                            const char *property, const char *text, int icon)
{
  if (RNA_layout_hooks.operator_menu_enum) {
    RNA_layout_hooks.operator_menu_enum(rna_layout(layout), opname, property, text, icon);
  }
}
static void rna_UILayout_label(void *layout, const char *text, int icon)
{
  if (RNA_layout_hooks.label) {
    RNA_layout_hooks.label(rna_layout(layout), text, icon);
  }
}
// The context comes ahead of the script's arguments because the method is defined with
// MF_USE_CONTEXT. The flag and this parameter must be added or removed together, otherwise the
// arguments no longer line up.
static void rna_UILayout_menu(void *layout, bContext *C, const char *menu, const char *text,
                              int icon)
{
  if (RNA_layout_hooks.menu) {
    RNA_layout_hooks.menu(rna_layout(layout), C, menu, text, icon);
  }
}
static void rna_UILayout_separator(void *layout)
{
  if (RNA_layout_hooks.separator) {
    RNA_layout_hooks.separator(rna_layout(layout));
  }
}
static void rna_UILayout_set_context_pointer(void *layout, const char *name, PointerRNA *data)
{
  if (RNA_layout_hooks.context_pointer_set) {
    RNA_layout_hooks.context_pointer_set(rna_layout(layout), name, data);
  }
}
// Falls back to an empty string rather than null, so the string result can be read even without
// the hook.
static const char *rna_UILayout_introspect(void *layout)
{
  return RNA_layout_hooks.introspect ? RNA_layout_hooks.introspect(rna_layout(layout)) : "";
}

#else

// The null identifier ends the list, not the value: EXPAND and the terminator both have the value
// 0.
static const EnumPropertyItem rna_layout_alignment_items[] = {
    {0, "EXPAND", 0, "Expand", ""},
    {1, "LEFT", 0, "Left", ""},
    {2, "CENTER", 0, "Center", ""},
    {3, "RIGHT", 0, "Right", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The setter writes these numbers unchanged into the layout's state, and rna_UILayout_operator
// passes them on to the toolkit, so they must agree with the toolkit's own numbering. Each EXEC
// entry is its INVOKE counterpart plus 6, for example INVOKE_AREA 4 and EXEC_AREA 10.
static const EnumPropertyItem rna_operator_context_items[] = {
    {0, "INVOKE_DEFAULT", 0, "Invoke Default", ""},
    {1, "INVOKE_REGION_WIN", 0, "Invoke Region Window", ""},
    {2, "INVOKE_REGION_CHANNELS", 0, "Invoke Region Channels", ""},
    {3, "INVOKE_REGION_PREVIEW", 0, "Invoke Region Preview", ""},
    {4, "INVOKE_AREA", 0, "Invoke Area", ""},
    {5, "INVOKE_SCREEN", 0, "Invoke Screen", ""},
    {6, "EXEC_DEFAULT", 0, "Exec Default", ""},
    {7, "EXEC_REGION_WIN", 0, "Exec Region Window", ""},
    {8, "EXEC_REGION_CHANNELS", 0, "Exec Region Channels", ""},
    {9, "EXEC_REGION_PREVIEW", 0, "Exec Region Preview", ""},
    {10, "EXEC_AREA", 0, "Exec Area", ""},
    {11, "EXEC_SCREEN", 0, "Exec Screen", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* Until the toolkit fills the list only "NONE" (0) is known. */
static const EnumPropertyItem rna_icon_items_startup[] = {
    {0, "NONE", 0, "None", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Returns its argument so that a definition can be wrapped in the call without a local variable.
static PropertyRNA *rna_def_required(PropertyRNA *parm)
{
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  return parm;
}

// Adds two parameters, text and then icon, so each C function whose definition calls this must
// take them next to each other in that order. Neither is marked as required, so a script may leave
// out both.
static void rna_def_text_icon(MethodRNA *func)
{
  RNA_def_string_prop(func, "text", "", 0, "", "Override automatic text of the item.");
  PropertyRNA *parm = RNA_def_enum(func, "icon", rna_icon_items_startup, 0, "Icon",
                                   "Override automatic icon of the item");
  // The startup list is only enough to define the default 0; at run time the callback supplies the
  // real icons. It is named by a string because it sits in the RNA_RUNTIME half, which isn't
  // compiled together with this one.
  RNA_def_property_enum_funcs(parm, nullptr, nullptr, "rna_UILayout_icon_itemf");
}

static void rna_def_data(MethodRNA *func, const char *identifier, const char *description)
{
  PropertyRNA *parm = RNA_def_property(func, identifier, PROP_POINTER, PROP_NONE);
  RNA_def_property_ui_text_set(parm, "", description);
  // PF_PASS_POINTER_RECORD goes with the PointerRNA * parameters of the C functions: they need the
  // type and owner along with the data, which a bare data pointer wouldn't carry. No struct type
  // is set here, so the definition doesn't tie the argument to one type.
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE | PF_PASS_POINTER_RECORD);
}

static void rna_def_data_property(MethodRNA *func)
{
  rna_def_data(func, "data", "Data from which to take property.");
  rna_def_required(RNA_def_string_prop(func, "property", "", 0, "",
                                       "Identifier of property in data."));
}

// The result is not an argument of the C function, so its place among the definitions doesn't
// shift the others. In "row" it is defined before align, yet rna_UILayout_row takes only the
// layout and align.
static void rna_def_sub_layout_result(MethodRNA *func)
{
  PropertyRNA *parm = RNA_def_property(func, "layout", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "UILayout");
  RNA_def_property_ui_text_set(parm, "", "Sub-layout to put items in.");
  RNA_def_function_return(func, parm);
}

static void rna_def_align(MethodRNA *func)
{
  RNA_def_boolean_prop(func, "align", 0, "", "Align buttons to each other.");
}

static void rna_def_operator_name(MethodRNA *func)
{
  rna_def_required(RNA_def_string_prop(func, "operator", "", 0, "",
                                       "Identifier of the operator."));
}

// Binds each script method to its C function by name. The definition order of the parameters is
// the argument order of the C function, after the layout itself, so a change here needs the same
// change in the runtime half. The names are strings, so the compiler can't check that the two
// halves agree.
static void rna_def_layout_methods(StructRNA *srna)
{
  MethodRNA *func = RNA_def_function(srna, "row", "rna_UILayout_row", 0);
  rna_def_sub_layout_result(func);
  rna_def_align(func);
  func = RNA_def_function(srna, "column", "rna_UILayout_column", 0);
  rna_def_sub_layout_result(func);
  rna_def_align(func);
  func = RNA_def_function(srna, "column_flow", "rna_UILayout_column_flow", 0);
  RNA_def_int_prop(func, "columns", 0, 0, INT_MAX, "", "Number of columns, 0 is automatic.", 0,
                   INT_MAX);
  rna_def_sub_layout_result(func);
  rna_def_align(func);
  func = RNA_def_function(srna, "box", "rna_UILayout_box", 0);
  rna_def_sub_layout_result(func);
  func = RNA_def_function(srna, "split", "rna_UILayout_split", 0);
  // The value is a fraction in spite of its name: a split at a quarter of the width is 0.25, and
  // 25 lies outside the range.
  RNA_def_float_prop(func, "percentage", 0.0f, 0.0f, 1.0f, "",
                     "Percentage of width to split at.", 0.0f, 1.0f);
  rna_def_sub_layout_result(func);
  rna_def_align(func);

  func = RNA_def_function(srna, "prop", "rna_UILayout_prop", 0);
  rna_def_data_property(func);
  rna_def_text_icon(func);
  // The order must match the seven integer parameters from expand to no_bg in rna_UILayout_prop.
  // As they share one type, swapping two rows would still compile and would silently switch on the
  // wrong option.
  static const char *const options[][2] = {
      {"expand", "Expand button to show more detail."},
      {"slider", "Use slider widget for numeric values."},
      {"toggle", "Use toggle widget for boolean values."},
      {"icon_only", "Draw only icons in buttons, no text."},
      {"event", "Use button to input key events."},
      {"full_event", "Use button to input full events including modifiers."},
      {"no_bg", "Don't draw the button itself, just the icon/text."},
  };
  for (const auto &option : options) {
    RNA_def_boolean_prop(func, option[0], 0, "", option[1]);
  }
  // The default -1 stands for the whole array, so a script names an index only to show one member.
  // The wrapper passes negative values on unchanged and leaves their handling to the toolkit.
  RNA_def_int_prop(func, "index", -1, -2, INT_MAX, "",
                   "The index of this button, when set a single member of an array can be "
                   "accessed, when set to -1 all array members are used.",
                   -2, INT_MAX);

  func = RNA_def_function(srna, "props_enum", "rna_UILayout_props_enum", 0);
  rna_def_data_property(func);
  func = RNA_def_function(srna, "prop_menu_enum", "rna_UILayout_prop_menu_enum", 0);
  rna_def_data_property(func);
  rna_def_text_icon(func);
  func = RNA_def_function(srna, "prop_enum", "rna_UILayout_prop_enum", 0);
  rna_def_data_property(func);
  // Defined between the property and the text because rna_UILayout_prop_enum takes the value at
  // that position.
  rna_def_required(RNA_def_string_prop(func, "value", "", 0, "", "Enum property value."));
  rna_def_text_icon(func);
  func = RNA_def_function(srna, "prop_object", "rna_UILayout_prop_object", 0);
  rna_def_data_property(func);
  rna_def_data(func, "search_data", "Data from which to take collection to search in.");
  rna_def_required(RNA_def_string_prop(func, "search_property", "", 0, "",
                                       "Identifier of search collection property."));
  rna_def_text_icon(func);

  func = RNA_def_function(srna, "operator", "rna_UILayout_operator", 0);
  rna_def_operator_name(func);
  rna_def_text_icon(func);
  // The C function returns a whole PointerRNA by value, unlike the sub-layout methods with their
  // bare pointers, hence PF_PASS_POINTER_RECORD on the result. No struct type is named, as the
  // properties differ from operator to operator.
  PropertyRNA *parm = RNA_def_property(func, "properties", PROP_POINTER, PROP_NONE);
  RNA_def_property_ui_text_set(parm, "", "Operator properties to fill in, return when 'properties' is set to true.");
  RNA_def_property_add_flag(parm, PF_PASS_POINTER_RECORD);
  RNA_def_function_return(func, parm);
  func = RNA_def_function(srna, "operator_enums", "rna_UILayout_operator_enums", 0);
  rna_def_operator_name(func);
  rna_def_required(RNA_def_string_prop(func, "property", "", 0, "",
                                       "Identifier of property in operator."));
  func = RNA_def_function(srna, "operator_menu_enum", "rna_UILayout_operator_menu_enum", 0);
  rna_def_operator_name(func);
  rna_def_required(RNA_def_string_prop(func, "property", "", 0, "",
                                       "Identifier of property in operator."));
  rna_def_text_icon(func);

  func = RNA_def_function(srna, "label", "rna_UILayout_label", 0);
  rna_def_text_icon(func);
  // With MF_USE_CONTEXT the call supplies the context itself; a script passes just the menu name,
  // the text and the icon.
  func = RNA_def_function(srna, "menu", "rna_UILayout_menu", MF_USE_CONTEXT);
  rna_def_required(RNA_def_string_prop(func, "menu", "", 0, "", "Identifier of the menu."));
  rna_def_text_icon(func);
  RNA_def_function(srna, "separator", "rna_UILayout_separator", 0);
  func = RNA_def_function(srna, "set_context_pointer", "rna_UILayout_set_context_pointer", 0);
  rna_def_required(RNA_def_string_prop(func, "name", "", 0, "", "Name of entry in the context."));
  parm = RNA_def_property(func, "data", PROP_POINTER, PROP_NONE);
  RNA_def_property_ui_text_set(parm, "", "Pointer to put in context.");
  // Leaves out PF_NEVER_NONE, which rna_def_data sets on its pointers, so this definition doesn't
  // rule out None as the entry.
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_PASS_POINTER_RECORD);

  func = RNA_def_function(srna, "introspect", "rna_UILayout_introspect", 0);
  parm = RNA_def_string_prop(func, "string", "", 1048576, "Descr", "DESCR");
  RNA_def_function_return(func, parm);
}

// Builds the "UILayout" type. No DNA struct is bound to it, so each property needs its own
// accessors, given as the names that the macros in the runtime half generate.
void RNA_def_ui_api(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "UILayout", nullptr);
  RNA_def_struct_ui_text_set(srna, "UI Layout", "User interface layout in a panel or header");

  PropertyRNA *prop = RNA_def_property(srna, "operator_context", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_operator_context_items);
  RNA_def_property_enum_funcs(prop, "rna_UILayout_operator_context_get",
                              "rna_UILayout_operator_context_set", nullptr);
  prop = RNA_def_property(srna, "enabled", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_UILayout_enabled_get", "rna_UILayout_enabled_set");
  RNA_def_property_ui_text_set(prop, "Enabled", "When false, this (sub)layout is greyed out.");
  prop = RNA_def_property(srna, "active", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_UILayout_active_get", "rna_UILayout_active_set");
  prop = RNA_def_property(srna, "alignment", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_layout_alignment_items);
  RNA_def_property_enum_funcs(prop, "rna_UILayout_alignment_get", "rna_UILayout_alignment_set",
                              nullptr);
  // scale_x and scale_y share one float array in the state, at index 0 and 1. The index is fixed
  // in the macro calls, so these rows carry only the names.
  static const char *const scales[][3] = {
      {"scale_x", "rna_UILayout_scale_x_get", "rna_UILayout_scale_x_set"},
      {"scale_y", "rna_UILayout_scale_y_get", "rna_UILayout_scale_y_set"},
  };
  for (const auto &scale : scales) {
    prop = RNA_def_property(srna, scale[0], PROP_FLOAT, PROP_UNSIGNED);
    RNA_def_property_float_funcs(prop, scale[1], scale[2], nullptr);
    // The accessors store what they are given, so the limits are declared only here. The second
    // range is the narrower one for interface controls: 20000 is beyond it but still within the
    // hard range.
    RNA_def_property_range(prop, 0.0, FLT_MAX);
    RNA_def_property_ui_range(prop, 0.0, 10000.0, 1, 3);
  }
  rna_def_layout_methods(srna);
}

#endif
