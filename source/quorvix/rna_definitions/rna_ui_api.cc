/* The layout ("UILayout") that script draw callbacks fill: its display state and the methods
 * that add sub-layouts and items. Each method is one operation of the interface toolkit. */
#include "rna_internal.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "ED_image.h"
#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_templates.h"
#include "view3d_header.h"

#include <cstdio>

/* The display state of one layout node, as addresses into the node (and its tree's root). */
struct RNA_LayoutState {
  // These three are single bytes inside the node. A null address means that the script's pointer
  // carries no layout, which the accessors treat as "read 0, ignore writes".
  char *active;
  char *enabled;
  char *alignment;
  float *scale; /* x, y */
  // Belongs to the root rather than to the node itself, so it can be null while the other four
  // addresses are set.
  int *op_context;
};

// Collects the addresses once so that the getters and setters below need no null checks on the
// layout; they test just the member they use. The addresses point into live layout data, so a
// write through them changes the node at once, and the state must not be kept after the layout is
// gone.
static RNA_LayoutState rna_layout_state(PointerRNA *ptr)
{
  // The empty braces set every address to null. The accessors rely on this when ptr->data is null
  // and the block below is skipped.
  RNA_LayoutState state = {};
  if (uiLayout *layout = static_cast<uiLayout *>(ptr->data)) {
    state.active = &layout->active;
    state.enabled = &layout->enabled;
    state.alignment = &layout->alignment;
    // The address of the x factor; the y factor follows it, which is why the scale accessors index
    // with axis 0 or 1.
    state.scale = layout->scale;
    // A node without a root gets null here. Its operator context then reads as 0 and writes to it
    // are dropped, while active, enabled, alignment and scale still work.
    state.op_context = layout->root ? &layout->root->op_context : nullptr;
  }
  return state;
}

// Generates a getter and setter pair for one byte of the state. The argument is used twice, as
// part of the function names and as the member of RNA_LayoutState, so it must be spelled exactly
// like a char * member. The property value arrives as an int and is narrowed to char on the way
// in, so it has to fit in a byte; the alignment values 0 to 3 and the boolean values 0 and 1 do.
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
// Expands to rna_UILayout_active_get and rna_UILayout_active_set. RNA_def_ui_api refers to these
// functions by strings, so renaming a member means changing those strings too.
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
  // The fallback 0 is also a real item, INVOKE_DEFAULT in rna_operator_context_items, so a script
  // cannot tell a node without a root from one that uses the default.
  return state.op_context ? *state.op_context : 0;
}
static void rna_UILayout_operator_context_set(PointerRNA *ptr, int value)
{
  RNA_LayoutState state = rna_layout_state(ptr);
  // Without a root there is nowhere to keep the value, so the assignment has no effect and reports
  // nothing.
  if (state.op_context) {
    *state.op_context = value;
  }
}

/* The icon list is the toolkit's; built once from its identifiers. */
static EnumPropertyItem *rna_UILayout_icon_itemf(bContext * /*C*/, PointerRNA * /*ptr*/,
                                                 int *free)
{
  // Room for 790 icons and one terminator. The array is static and handed out directly, so *free
  // is set to 0 to tell the caller that it must not release the list.
  static EnumPropertyItem items[791];
  static bool filled = false;
  *free = 0;
  // Later calls skip the loop and return the same array, so identifiers that the toolkit gains
  // after the first call do not show up.
  if (!filled) {
    int count = 0;
    // Stops at the first index without an identifier, so the identifiers have to run without gaps
    // from 0. If index 3 has none, items 0 to 2 are listed, the terminator goes to slot 3, and any
    // icon above 3 stays hidden.
    for (; count < 790; count++) {
      const char *identifier = UI_icon_identifier(count);
      if (!identifier) {
        break;
      }
      // The item's value is the icon's index, so the number that a script's choice turns into is
      // the one passed on as icon in the item methods. The identifier doubles as the visible name.
      // Its address is stored, not its text, so the toolkit's string must stay valid as long as
      // this array is used.
      items[count] = {count, identifier, 0, identifier, ""};
    }
    // The entry with a null identifier ends the list. With all 790 icons present count is 790, the
    // last slot of the array, so the write stays in bounds.
    items[count] = {0, nullptr, 0, nullptr, nullptr};
    filled = true;
  }
  return items;
}

// Callbacks receive the layout as an untyped pointer. The cast checks nothing, so it holds only
// for callbacks registered on the "UILayout" struct.
static uiLayout *rna_layout(void *data)
{
  return static_cast<uiLayout *>(data);
}

// The returned node is declared as a "UILayout" result, so a script can call these same methods on
// it and nest layouts. The same holds for column, column_flow, box and split.
static void *rna_UILayout_row(void *layout, int align)
{
  return uiLayoutRow(rna_layout(layout), align);
}
static void *rna_UILayout_column(void *layout, int align)
{
  return uiLayoutColumn(rna_layout(layout), align);
}
// A column count of 0 is passed through unchanged; it is the registered default and asks for an
// automatic number of columns.
static void *rna_UILayout_column_flow(void *layout, int columns, int align)
{
  return uiLayoutFlow(rna_layout(layout), columns, align);
}
static void *rna_UILayout_box(void *layout)
{
  return uiLayoutBoxItem(rna_layout(layout));
}
// The percentage is a fraction, registered with the range 0.0 to 1.0, so 0.25 stands for a quarter
// of the width.
static void *rna_UILayout_split(void *layout, float percentage, int align)
{
  return uiLayoutSplitItem(rna_layout(layout), percentage, align);
}

// Differs from the other property methods in that it resolves the property name itself and passes
// the PropertyRNA on. The parameters from expand to no_bg are separate booleans for the script but
// become one bit mask for the toolkit.
static void rna_UILayout_prop(void *layout, PointerRNA *data, const char *property,
                              const char *text, int icon, int expand, int slider, int toggle,
                              int icon_only, int event, int full_event, int no_bg, int index)
{
  // An unknown name is reported on standard output and the item is left out. The script gets no
  // error, so the rest of its draw callback still runs.
  PropertyRNA *prop = RNA_struct_lookup_property(data, property);
  if (!prop) {
    std::printf("rna_uiItemR: property not found: %s\n", property);
    return;
  }
  // Any nonzero option sets its bit, and options combine freely: expand and icon_only both set
  // give PROP_ITEM_EXPAND | PROP_ITEM_ICON_ONLY. Note the pairing of the last options: event
  // selects PROP_ITEM_KEY_CAPTURE and full_event selects PROP_ITEM_KEY_BINDING.
  const int flags = (expand ? PROP_ITEM_EXPAND : 0) | (slider ? PROP_ITEM_SLIDER : 0) |
                    (toggle ? PROP_ITEM_TOGGLE : 0) | (icon_only ? PROP_ITEM_ICON_ONLY : 0) |
                    (event ? PROP_ITEM_KEY_CAPTURE : 0) |
                    (full_event ? PROP_ITEM_KEY_BINDING : 0) | (no_bg ? PROP_ITEM_NO_EMBOSS : 0);
  // The index, the constant 0 and the flags are neighbouring integers, so exchanging them would
  // still compile. The index defaults to -1 in the registration, which stands for all members of
  // an array property; 2 would pick the third member.
  uiItemRFull(rna_layout(layout), data, prop, index, 0, flags, text, icon);
}
// The name is handed to the toolkit unresolved, so the lookup and message in rna_UILayout_prop do
// not apply here or in the property methods that follow.
static void rna_UILayout_props_enum(void *layout, PointerRNA *data, const char *property)
{
  uiItemEnumAllR(rna_layout(layout), data, property);
}
static void rna_UILayout_prop_menu_enum(void *layout, PointerRNA *data, const char *property,
                                        const char *text, int icon)
{
  uiItemEnumMenuR(rna_layout(layout), data, property, text, icon);
}
// The value is the identifier string of one enum item, not its number, and selects the single item
// to show.
static void rna_UILayout_prop_enum(void *layout, PointerRNA *data, const char *property,
                                   const char *value, const char *text, int icon)
{
  uiItemEnumRByIdentifierFull(rna_layout(layout), data, property, value, text, icon);
}
// Takes two owner and name pairs: data and property name the value being edited, search_data and
// search_property name the collection to pick from. They must not be exchanged.
static void rna_UILayout_prop_object(void *layout, PointerRNA *data, const char *property,
                                     PointerRNA *search_data, const char *search_property,
                                     const char *text, int icon)
{
  uiItemPointerR(rna_layout(layout), data, property, search_data, search_property, text, icon);
}

// Returns the record by value, not a pointer to data as the sub-layout methods do. The script uses
// it to fill in the properties of the operator button just added.
static PointerRNA rna_UILayout_operator(void *layout, const char *opname, const char *text,
                                        int icon)
{
  const uiLayout *node = rna_layout(layout);
  // The context is read at the moment the button is added, so a script must set operator_context
  // before it calls this method. After setting "EXEC_DEFAULT" the root holds 6 and 6 is passed on;
  // a button added earlier was given the previous value. A node without a root uses 0.
  const int context = node->root ? node->root->op_context : 0;
  // The flag asks the toolkit for the new button's operator properties, which are this method's
  // result.
  return uiItemOpFull(rna_layout(layout), opname, text, icon, nullptr, context,
                      OP_ITEM_RETURN_PROPS);
}
// Unlike rna_UILayout_operator, this passes no operator context from here and gives the script no
// properties to fill in.
static void rna_UILayout_operator_enums(void *layout, const char *opname, const char *property)
{
  uiItemsOpEnum(rna_layout(layout), opname, property);
}
static void rna_UILayout_operator_menu_enum(void *layout, const char *opname,
                                            const char *property, const char *text, int icon)
{
  uiItemMenuEnumOp(rna_layout(layout), opname, property, text, icon);
}
static void rna_UILayout_label(void *layout, const char *text, int icon)
{
  uiItemLabel(rna_layout(layout), text, icon);
}
// The context argument does not come from the script. The method is registered with
// MF_USE_CONTEXT, which supplies C right after the layout, and callbacks without that flag have no
// such parameter. The flag and the signature have to change together.
static void rna_UILayout_menu(void *layout, bContext *C, const char *menu, const char *text,
                              int icon)
{
  uiItemM(rna_layout(layout), C, menu, text, icon);
}
static void rna_UILayout_separator(void *layout)
{
  uiItemSeparator(rna_layout(layout));
}
// The record is passed whole, so the entry keeps its struct type along with the data address. Its
// registration lacks PF_NEVER_NONE, so a script may pass None.
static void rna_UILayout_set_context_pointer(void *layout, const char *name, PointerRNA *data)
{
  uiLayoutContextPointerSet(rna_layout(layout), name, data);
}
// The toolkit's string is handed back as it is; nothing is copied or freed here.
static const char *rna_UILayout_introspect(void *layout)
{
  return uiLayoutDescribe(rna_layout(layout));
}

/* ---- templates ---- */

static void *rna_pointer_data(const PointerRNA *ptr)
{
  // Unwraps a record for templates that want the bare struct. A missing record and a record of
  // None both become nullptr. The struct type is lost here, so the cast at each call must match
  // the type that the parameter is registered with.
  return ptr ? ptr->data : nullptr;
}

static void rna_UILayout_template_header(void *layout, bContext *C, int menus)
{
  uiTemplateHeader(rna_layout(layout), C, menus);
}
static void rna_UILayout_template_dopesheet_filter(void *layout, bContext *C,
                                                   PointerRNA *dopesheet)
{
  uiTemplateDopesheetFilter(rna_layout(layout), C, dopesheet);
}
static void rna_UILayout_template_ID(void *layout, bContext *C, PointerRNA *data,
                                     const char *property, const char *newop, const char *openop,
                                     const char *unlinkop)
{
  uiTemplateIDStandard(rna_layout(layout), C, data, property, newop, openop, unlinkop);
}
static void rna_UILayout_template_ID_preview(void *layout, bContext *C, PointerRNA *data,
                                             const char *property, const char *newop,
                                             const char *openop, const char *unlinkop, int rows,
                                             int cols)
{
  uiTemplateIDPreview(rna_layout(layout), C, data, property, newop, openop, unlinkop, rows,
                      cols);
}
static void rna_UILayout_template_any_ID(void *layout, bContext *C, PointerRNA *data,
                                         const char *property, const char *type_property,
                                         const char *text)
{
  uiTemplateAnyID(rna_layout(layout), C, data, property, type_property, text);
}
static void rna_UILayout_template_path_builder(void *layout, bContext *C, PointerRNA *data,
                                               const char *property, PointerRNA *root,
                                               const char *text)
{
  uiTemplatePathBuilder(rna_layout(layout), C, data, property, root, text);
}
// The result is a sub-layout, so the script can add the modifier's own settings inside the
// template.
static void *rna_UILayout_template_modifier(void *layout, bContext *C, PointerRNA *data,
                                            int compact)
{
  return uiTemplateModifier(rna_layout(layout), C, data, compact);
}
static void *rna_UILayout_template_constraint(void *layout, PointerRNA *data)
{
  return uiTemplateConstraint(rna_layout(layout), data);
}
// The parent and slot are optional in the registration and may arrive as null. The casts follow
// the registered types: "ID" for the first two and "TextureSlot", held as MTex, for the third.
static void rna_UILayout_template_preview(void *layout, PointerRNA *id, PointerRNA *parent,
                                          PointerRNA *slot)
{
  uiTemplatePreview(rna_layout(layout), static_cast<ID *>(rna_pointer_data(id)),
                    static_cast<ID *>(rna_pointer_data(parent)),
                    static_cast<MTex *>(rna_pointer_data(slot)));
}
// The type arrives as the number of the chosen item in rna_curve_mapping_type_items: 0, or the
// character code of 'v' or 'c'.
static void rna_UILayout_template_curve_mapping(void *layout, PointerRNA *data,
                                                const char *property, int type, int levels,
                                                int brush)
{
  uiTemplateCurveMap(rna_layout(layout), data, property, type, levels, brush);
}

/* The templates of one shape: (data, property, expand). */
#define RNA_LAYOUT_TEMPLATE_EXPAND(method, toolkit_template)                                     \
  static void rna_UILayout_##method(void *layout, PointerRNA *data, const char *property,        \
                                    int expand)                                                  \
  {                                                                                              \
    toolkit_template(rna_layout(layout), data, property, expand);                                \
  }
// Each expansion defines a function named rna_UILayout_ plus the first argument. The table in
// rna_def_layout_templates names the same functions as strings, so a further template of this
// shape needs an entry in both places.
RNA_LAYOUT_TEMPLATE_EXPAND(template_color_ramp, uiTemplateColorRamp)
RNA_LAYOUT_TEMPLATE_EXPAND(template_histogram, uiTemplateHistogram)
RNA_LAYOUT_TEMPLATE_EXPAND(template_waveform, uiTemplateWaveform)
RNA_LAYOUT_TEMPLATE_EXPAND(template_vectorscope, uiTemplateVectorscope)

static void rna_UILayout_template_layers(void *layout, PointerRNA *data, const char *property,
                                         PointerRNA *used_layers_data,
                                         const char *used_layers_property, int active_layer)
{
  /* A used-layers owner of None shows no used-layer markers. */
  PointerRNA *used = used_layers_data && used_layers_data->data ? used_layers_data : nullptr;
  // The owner and the property name go in together or not at all: when the owner is None, the name
  // is replaced by null even though the script had to supply one.
  uiTemplateLayer(rna_layout(layout), data, property, used,
                  used ? used_layers_property : nullptr, active_layer);
}
static void rna_UILayout_template_color_wheel(void *layout, PointerRNA *data,
                                              const char *property, int value_slider, int lock)
{
  uiTemplateColorWheel(rna_layout(layout), data, property, value_slider, lock);
}
static void rna_UILayout_template_triColorSet(void *layout, PointerRNA *data,
                                              const char *property)
{
  uiTemplateTriColorSet(rna_layout(layout), data, property);
}
// Both records are unwrapped to bare structs here, whereas rna_UILayout_template_image passes its
// image_user record on whole because that template takes the record.
static void rna_UILayout_template_image_layers(void *layout, bContext *C, PointerRNA *image,
                                               PointerRNA *image_user)
{
  uiTemplateImageLayers(rna_layout(layout), C, static_cast<Image *>(rna_pointer_data(image)),
                        static_cast<ImageUser *>(rna_pointer_data(image_user)));
}
static void rna_UILayout_template_image(void *layout, bContext *C, PointerRNA *data,
                                        const char *property, PointerRNA *image_user,
                                        int compact)
{
  uiTemplateImage(rna_layout(layout), C, data, property, image_user, compact);
}
// The first owner and name pair gives the collection to list, the second gives the property that
// holds the active element. The type is 0, or the character code of 'c' or 'i', as listed in
// rna_list_type_items.
static void rna_UILayout_template_list(void *layout, bContext *C, PointerRNA *data,
                                       const char *property, PointerRNA *active_data,
                                       const char *active_property, int rows, int maxrows,
                                       int type)
{
  uiTemplateList(rna_layout(layout), C, data, property, active_data, active_property, rows,
                 maxrows, type);
}
static void rna_UILayout_template_running_jobs(void *layout, bContext *C)
{
  uiTemplateRunningJobs(rna_layout(layout), C);
}
static void rna_UILayout_template_operator_search(void *layout)
{
  uiTemplateOperatorSearch(rna_layout(layout));
}
// Draws through the 3D view's own header code rather than a toolkit template, into the layout that
// the script supplies.
static void rna_UILayout_template_header_3D(void *layout, bContext *C)
{
  view3d_header_buttons_draw(rna_layout(layout), C);
}
// The operator parameter is required but may be None, so the toolkit call can receive a null
// operator.
static void rna_UILayout_template_reports_banner(void *layout, bContext *C, PointerRNA *op)
{
  uiTemplateReportsBanner(rna_layout(layout), C, static_cast<wmOperator *>(rna_pointer_data(op)));
}

#else

// The alignment setter writes these numbers straight into the layout's byte, so they must agree
// with the values the toolkit reads there and must fit in a char. The last entry, with a null
// identifier, ends the list.
static const EnumPropertyItem rna_layout_alignment_items[] = {
    {0, "EXPAND", 0, "Expand", ""},
    {1, "LEFT", 0, "Left", ""},
    {2, "CENTER", 0, "Center", ""},
    {3, "RIGHT", 0, "Right", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// These numbers are stored unchanged in the root and passed unchanged to uiItemOpFull, so they
// must stay equal to the toolkit's own context values. Reordering the rows is harmless;
// renumbering them is not.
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

// Returns its argument so that it can be wrapped around a definition call without a temporary
// variable.
static PropertyRNA *rna_def_required(PropertyRNA *parm)
{
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  return parm;
}

// Adds the text and icon pair in the order in which the callbacks take it. Since it appends to the
// parameters already defined, it has to be called at the point where the callback's signature has
// these two.
static void rna_def_text_icon(MethodRNA *func)
{
  RNA_def_string_prop(func, "text", "", 0, "", "Override automatic text of the item.");
  PropertyRNA *parm = RNA_def_enum(func, "icon", rna_icon_items_startup, 0, "Icon",
                                   "Override automatic icon of the item");
  // The startup list gives the parameter its default, 0 for "NONE"; the named function supplies
  // the full list at run time. It is given as a string because the function is compiled only in
  // the RNA_RUNTIME half.
  RNA_def_property_enum_funcs(parm, nullptr, nullptr, "rna_UILayout_icon_itemf");
}

// Declares an owner of any struct type, since no type is set. The callback receives the whole
// PointerRNA record instead of the bare data address, because looking up a property by name needs
// the struct type as well. None is refused.
static void rna_def_data(MethodRNA *func, const char *identifier, const char *description)
{
  PropertyRNA *parm = RNA_def_property(func, identifier, PROP_POINTER, PROP_NONE);
  RNA_def_property_ui_text_set(parm, "", description);
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE | PF_PASS_POINTER_RECORD);
}

// Defines the owner first and the name second, matching the data and property arguments that the
// callbacks take side by side.
static void rna_def_data_property(MethodRNA *func)
{
  rna_def_data(func, "data", "Data from which to take property.");
  rna_def_required(RNA_def_string_prop(func, "property", "", 0, "",
                                       "Identifier of property in data."));
}

// The result carries no PF_PASS_POINTER_RECORD, which fits callbacks that return a bare void *.
// The fixed struct type "UILayout" is what lets the bare address be wrapped for the script again.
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

/* A pointer parameter of struct type (any struct when null). */
static PropertyRNA *rna_def_pointer_parm(MethodRNA *func, const char *identifier,
                                         const char *type, const char *description, int flags)
{
  PropertyRNA *parm = RNA_def_property(func, identifier, PROP_POINTER, PROP_NONE);
  // A null type leaves the parameter open to any struct, as template_layers needs for
  // used_layers_data.
  if (type) {
    RNA_def_property_struct_type(parm, type);
  }
  RNA_def_property_ui_text_set(parm, "", description);
  // The record flag is added for every caller, so a callback parameter defined here must be
  // declared as PointerRNA *. The caller's flags decide about None: PF_REQUIRED alone means that
  // the argument must be given but may be None, and adding PF_NEVER_NONE rules None out.
  RNA_def_property_add_flag(parm, flags | PF_PASS_POINTER_RECORD);
  return parm;
}

static void rna_def_expand(MethodRNA *func)
{
  RNA_def_boolean_prop(func, "expand", 0, "", "Expand button to show more detail.");
}

// Shared by template_ID and template_ID_preview, whose callbacks begin with the same arguments.
// The three operator names are optional and default to an empty string.
static void rna_def_template_id_parms(MethodRNA *func)
{
  rna_def_data_property(func);
  RNA_def_string_prop(func, "new", "", 0, "", "Operator identifier to create a new ID block.");
  RNA_def_string_prop(func, "open", "", 0, "",
                      "Operator identifier to open a file for creating a new ID block.");
  RNA_def_string_prop(func, "unlink", "", 0, "", "Operator identifier to unlink the ID block.");
}

// The character constants are plain integers in the item table: 'v' is 118 and 'c' is 99 in ASCII.
// The callback gets that number as its int type.
static const EnumPropertyItem rna_curve_mapping_type_items[] = {
    {0, "NONE", 0, "None", ""},
    {'v', "VECTOR", 0, "Vector", ""},
    {'c', "COLOR", 0, "Color", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem rna_list_type_items[] = {
    {0, "DEFAULT", 0, "None", ""},
    {'c', "COMPACT", 0, "Compact", ""},
    {'i', "ICONS", 0, "Icons", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static void rna_def_layout_templates(StructRNA *srna)
{
  // The variable func is reused for one method after another, and a parameter goes to whichever
  // method it currently holds. Each block of definitions must therefore stay directly below its
  // own RNA_def_function call.
  MethodRNA *func = RNA_def_function(srna, "template_header", "rna_UILayout_template_header",
                                     MF_USE_CONTEXT);
  RNA_def_boolean_prop(func, "menus", 1, "",
                       "The header has menus, and should show menu expander.");
  func = RNA_def_function(srna, "template_dopesheet_filter",
                          "rna_UILayout_template_dopesheet_filter", MF_USE_CONTEXT);
  rna_def_pointer_parm(func, "dopesheet", "DopeSheet", "DopeSheet settings holding filter options.",
                       PF_REQUIRED | PF_NEVER_NONE);

  func = RNA_def_function(srna, "template_ID", "rna_UILayout_template_ID", MF_USE_CONTEXT);
  rna_def_template_id_parms(func);
  func = RNA_def_function(srna, "template_ID_preview", "rna_UILayout_template_ID_preview",
                          MF_USE_CONTEXT);
  rna_def_template_id_parms(func);
  // Follows the shared parameters because rows and cols are the last two arguments of the preview
  // callback.
  RNA_def_int_prop(func, "rows", 0, 0, INT_MAX, "Number of thumbnail preview rows to display", "",
                   0, INT_MAX);
  RNA_def_int_prop(func, "cols", 0, 0, INT_MAX, "Number of thumbnail preview columns to display",
                   "", 0, INT_MAX);
  func = RNA_def_function(srna, "template_any_ID", "rna_UILayout_template_any_ID", MF_USE_CONTEXT);
  rna_def_data_property(func);
  rna_def_required(RNA_def_string_prop(
      func, "type_property", "", 0, "",
      "Identifier of property in data giving the type of the ID-blocks to use."));
  RNA_def_string_prop(func, "text", "", 0, "", "Custom label to display in UI.");
  func = RNA_def_function(srna, "template_path_builder", "rna_UILayout_template_path_builder",
                          MF_USE_CONTEXT);
  rna_def_data_property(func);
  rna_def_pointer_parm(func, "root", "ID", "ID-block from which path is evaluated from.",
                       PF_REQUIRED);
  RNA_def_string_prop(func, "text", "", 0, "", "Custom label to display in UI.");

  func = RNA_def_function(srna, "template_modifier", "rna_UILayout_template_modifier",
                          MF_USE_CONTEXT);
  // Defined directly instead of through rna_def_data, since the template accepts just a "Modifier"
  // and takes no property name.
  rna_def_pointer_parm(func, "data", "Modifier", "Modifier data.", PF_REQUIRED | PF_NEVER_NONE);
  RNA_def_boolean_prop(func, "compact", 0, "",
                       "Show a smaller version of the template, split on two lines.");
  rna_def_sub_layout_result(func);
  func = RNA_def_function(srna, "template_constraint", "rna_UILayout_template_constraint", 0);
  rna_def_pointer_parm(func, "data", "Constraint", "Constraint data.",
                       PF_REQUIRED | PF_NEVER_NONE);
  rna_def_sub_layout_result(func);
  func = RNA_def_function(srna, "template_preview", "rna_UILayout_template_preview", 0);
  rna_def_pointer_parm(func, "id", "ID", "ID datablock.", PF_REQUIRED);
  // Flags of 0 make the parent, and likewise the slot below, arguments that a script can leave
  // out.
  rna_def_pointer_parm(func, "parent", "ID", "ID datablock.", 0);
  rna_def_pointer_parm(func, "slot", "TextureSlot", "Texture slot.", 0);

  func = RNA_def_function(srna, "template_curve_mapping", "rna_UILayout_template_curve_mapping",
                          0);
  rna_def_data_property(func);
  RNA_def_enum(func, "type", rna_curve_mapping_type_items, 0, "Type",
               "Type of curves to display.");
  RNA_def_boolean_prop(func, "levels", 0, "", "Show black/white levels.");
  RNA_def_boolean_prop(func, "brush", 0, "", "Show brush options.");
  // Pairs each script method name with its callback. The four share the parameters data, property
  // and expand, as generated by RNA_LAYOUT_TEMPLATE_EXPAND, so one loop can register them.
  static const char *const expanding[][2] = {
      {"template_color_ramp", "rna_UILayout_template_color_ramp"},
      {"template_histogram", "rna_UILayout_template_histogram"},
      {"template_waveform", "rna_UILayout_template_waveform"},
      {"template_vectorscope", "rna_UILayout_template_vectorscope"},
  };
  for (const auto &e : expanding) {
    func = RNA_def_function(srna, e[0], e[1], 0);
    rna_def_data_property(func);
    rna_def_expand(func);
  }
  func = RNA_def_function(srna, "template_layers", "rna_UILayout_template_layers", 0);
  rna_def_data_property(func);
  // Required but allowed to be None: the callback turns None into a null owner and then draws
  // without the markers.
  rna_def_pointer_parm(func, "used_layers_data", nullptr, "Data from which to take property.",
                       PF_REQUIRED);
  rna_def_required(RNA_def_string_prop(func, "used_layers_property", "", 0, "",
                                       "Identifier of property in data."));
  rna_def_required(RNA_def_int_prop(func, "active_layer", 0, 0, INT_MAX, "Active Layer", "", 0,
                                    INT_MAX));
  func = RNA_def_function(srna, "template_color_wheel", "rna_UILayout_template_color_wheel", 0);
  rna_def_data_property(func);
  RNA_def_boolean_prop(func, "value_slider", 0, "",
                       "Display the value slider to the right of the color wheel");
  RNA_def_boolean_prop(func, "lock", 0, "",
                       "Lock the color wheel display to value 1.0 regardless of actual color");
  func = RNA_def_function(srna, "template_triColorSet", "rna_UILayout_template_triColorSet", 0);
  rna_def_data_property(func);

  func = RNA_def_function(srna, "template_image_layers", "rna_UILayout_template_image_layers",
                          MF_USE_CONTEXT);
  rna_def_pointer_parm(func, "image", "Image", "", PF_REQUIRED);
  rna_def_pointer_parm(func, "image_user", "ImageUser", "", PF_REQUIRED);
  func = RNA_def_function(srna, "template_image", "rna_UILayout_template_image", MF_USE_CONTEXT);
  rna_def_data_property(func);
  rna_def_pointer_parm(func, "image_user", "ImageUser", "", PF_REQUIRED);
  RNA_def_boolean_prop(func, "compact", 0, "", "Use more compact layout.");

  func = RNA_def_function(srna, "template_list", "rna_UILayout_template_list", MF_USE_CONTEXT);
  // The list's owner may be None, while active_data below may not, because it also has
  // PF_NEVER_NONE.
  rna_def_pointer_parm(func, "data", nullptr, "Data from which to take property.", PF_REQUIRED);
  rna_def_required(RNA_def_string_prop(func, "property", "", 0, "",
                                       "Identifier of property in data."));
  rna_def_pointer_parm(func, "active_data", nullptr,
                       "Data from which to take property for the active element.",
                       PF_REQUIRED | PF_NEVER_NONE);
  rna_def_required(RNA_def_string_prop(func, "active_property", "", 0, "",
                                       "Identifier of property in data, for the active element."));
  RNA_def_int_prop(func, "rows", 5, 0, INT_MAX, "", "Number of rows to display.", 0, INT_MAX);
  RNA_def_int_prop(func, "maxrows", 5, 0, INT_MAX, "", "Maximum number of rows to display.", 0,
                   INT_MAX);
  RNA_def_enum(func, "type", rna_list_type_items, 0, "Type", "Type of list to use.");

  // This method and the two below take nothing from the script, so the returned function is not
  // kept.
  RNA_def_function(srna, "template_running_jobs", "rna_UILayout_template_running_jobs",
                   MF_USE_CONTEXT);
  RNA_def_function(srna, "template_operator_search", "rna_UILayout_template_operator_search", 0);
  RNA_def_function(srna, "template_header_3D", "rna_UILayout_template_header_3D", MF_USE_CONTEXT);
  func = RNA_def_function(srna, "template_reports_banner", "rna_UILayout_template_reports_banner",
                          MF_USE_CONTEXT);
  rna_def_pointer_parm(func, "operator", "Operator", "", PF_REQUIRED);
}

static void rna_def_layout_methods(StructRNA *srna)
{
  // The result is defined before align, yet the callback's first argument after the layout is
  // align: RNA_def_function_return marks the "layout" property as the return value, so it does not
  // count as an argument.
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
  RNA_def_float_prop(func, "percentage", 0.0f, 0.0f, 1.0f, "",
                     "Percentage of width to split at.", 0.0f, 1.0f);
  rna_def_sub_layout_result(func);
  rna_def_align(func);

  func = RNA_def_function(srna, "prop", "rna_UILayout_prop", 0);
  rna_def_data_property(func);
  rna_def_text_icon(func);
  // The order of the rows is the order of the callback's int parameters from expand to no_bg. As
  // they share one type, a row moved here without moving the parameter would compile and switch on
  // the wrong option.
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
  // The default is -1 and the minimum is -2, so negative values do reach the callback, which
  // passes them on without a check.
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
  rna_def_required(RNA_def_string_prop(func, "value", "", 0, "", "Enum property value."));
  rna_def_text_icon(func);
  func = RNA_def_function(srna, "prop_object", "rna_UILayout_prop_object", 0);
  rna_def_data_property(func);
  // The second owner goes through rna_def_data too, so the collection's owner can be any struct
  // but not None.
  rna_def_data(func, "search_data", "Data from which to take collection to search in.");
  rna_def_required(RNA_def_string_prop(func, "search_property", "", 0, "",
                                       "Identifier of search collection property."));
  rna_def_text_icon(func);

  func = RNA_def_function(srna, "operator", "rna_UILayout_operator", 0);
  rna_def_operator_name(func);
  rna_def_text_icon(func);
  // Has no struct type because the properties differ from one operator to the next. The record
  // flag fits the callback, which returns a PointerRNA by value; the record itself tells the
  // script which struct it has received.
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
  func = RNA_def_function(srna, "menu", "rna_UILayout_menu", MF_USE_CONTEXT);
  rna_def_required(RNA_def_string_prop(func, "menu", "", 0, "", "Identifier of the menu."));
  rna_def_text_icon(func);
  RNA_def_function(srna, "separator", "rna_UILayout_separator", 0);
  func = RNA_def_function(srna, "set_context_pointer", "rna_UILayout_set_context_pointer", 0);
  rna_def_required(RNA_def_string_prop(func, "name", "", 0, "", "Name of entry in the context."));
  // Not made with rna_def_data, because that would add PF_NEVER_NONE and stop a script from
  // storing None under the name.
  parm = RNA_def_property(func, "data", PROP_POINTER, PROP_NONE);
  RNA_def_property_ui_text_set(parm, "", "Pointer to put in context.");
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_PASS_POINTER_RECORD);

  func = RNA_def_function(srna, "introspect", "rna_UILayout_introspect", 0);
  // The returned description has a declared maximum length of 1048576, which is 1024 * 1024.
  parm = RNA_def_string_prop(func, "string", "", 1048576, "Descr", "DESCR");
  RNA_def_function_return(func, parm);
  // The templates go onto the same struct, so scripts call them as ordinary layout methods.
  rna_def_layout_templates(srna);
}

// Builds the script-side definition of the layout: first the struct, then its state properties,
// then the methods. Accessors and callbacks are given as strings because they exist only when
// RNA_RUNTIME is defined, while this function exists only when it is not. The compiler of this
// half therefore cannot notice a misspelled name.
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
  // Each row holds the property name, its getter and its setter, the latter two generated by
  // RNA_LAYOUT_SCALE.
  static const char *const scales[][3] = {
      {"scale_x", "rna_UILayout_scale_x_get", "rna_UILayout_scale_x_set"},
      {"scale_y", "rna_UILayout_scale_y_get", "rna_UILayout_scale_y_set"},
  };
  for (const auto &scale : scales) {
    prop = RNA_def_property(srna, scale[0], PROP_FLOAT, PROP_UNSIGNED);
    RNA_def_property_float_funcs(prop, scale[1], scale[2], nullptr);
    // The generated setter stores whatever it is given, so the lower limit of 0 is stated here and
    // not in the setter.
    RNA_def_property_range(prop, 0.0, FLT_MAX);
    // The range for interface controls is narrower than the hard one: 20000 is beyond what a
    // control offers but still within the limits above.
    RNA_def_property_ui_range(prop, 0.0, 10000.0, 1, 3);
  }
  rna_def_layout_methods(srna);
}

#endif
