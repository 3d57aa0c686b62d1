/* Interface themes ("Theme" and one theme type per editor over a "ThemeSpace" record), the
 * widget and bone colour sets and the interface styles. Colours are bytes shown as floats. */
#include "rna_internal.h"

#include "notifier_codes.h"
#include "pose_types.h"
#include "style_types.h"
#include "theme_types.h"

/* The colour fields of each record, for the accessors below and the names of the definitions. */
#define THEME_SPACE_COLORS(X)                                                                    \
  X(ThemeSpace, back) X(ThemeSpace, title) X(ThemeSpace, text) X(ThemeSpace, text_hi)            \
  X(ThemeSpace, header) X(ThemeSpace, header_title) X(ThemeSpace, header_text)                   \
  X(ThemeSpace, header_text_hi) X(ThemeSpace, button) X(ThemeSpace, button_title)                \
  X(ThemeSpace, button_text) X(ThemeSpace, button_text_hi) X(ThemeSpace, list)                   \
  X(ThemeSpace, list_title) X(ThemeSpace, list_text) X(ThemeSpace, list_text_hi)                 \
  X(ThemeSpace, panel) X(ThemeSpace, shade1) X(ThemeSpace, shade2) X(ThemeSpace, hilite)         \
  X(ThemeSpace, grid) X(ThemeSpace, wire) X(ThemeSpace, select) X(ThemeSpace, lamp)              \
  X(ThemeSpace, active) X(ThemeSpace, group) X(ThemeSpace, group_active)                         \
  X(ThemeSpace, transform) X(ThemeSpace, vertex) X(ThemeSpace, vertex_select)                    \
  X(ThemeSpace, edge_select) X(ThemeSpace, edge_seam) X(ThemeSpace, edge_sharp)                  \
  X(ThemeSpace, edge_facesel) X(ThemeSpace, edge_crease) X(ThemeSpace, face)                     \
  X(ThemeSpace, face_select) X(ThemeSpace, face_dot) X(ThemeSpace, normal)                       \
  X(ThemeSpace, vertex_normal) X(ThemeSpace, bone_solid) X(ThemeSpace, bone_pose)                \
  X(ThemeSpace, strip) X(ThemeSpace, strip_select) X(ThemeSpace, cframe)                         \
  X(ThemeSpace, nurb_uline) X(ThemeSpace, nurb_vline) X(ThemeSpace, act_spline)                  \
  X(ThemeSpace, nurb_sel_uline) X(ThemeSpace, nurb_sel_vline) X(ThemeSpace, lastsel_point)       \
  X(ThemeSpace, handle_free) X(ThemeSpace, handle_auto) X(ThemeSpace, handle_vect)               \
  X(ThemeSpace, handle_align) X(ThemeSpace, handle_sel_free) X(ThemeSpace, handle_sel_auto)      \
  X(ThemeSpace, handle_sel_vect) X(ThemeSpace, handle_sel_align) X(ThemeSpace, ds_channel)       \
  X(ThemeSpace, ds_subchannel) X(ThemeSpace, console_output) X(ThemeSpace, console_input)        \
  X(ThemeSpace, console_info) X(ThemeSpace, console_error) X(ThemeSpace, console_cursor)         \
  X(ThemeSpace, syntaxl) X(ThemeSpace, syntaxn) X(ThemeSpace, syntaxb) X(ThemeSpace, syntaxv)    \
  X(ThemeSpace, syntaxc) X(ThemeSpace, movie) X(ThemeSpace, image) X(ThemeSpace, scene)          \
  X(ThemeSpace, audio) X(ThemeSpace, effect) X(ThemeSpace, plugin) X(ThemeSpace, transition)     \
  X(ThemeSpace, meta) X(ThemeSpace, editmesh_active) X(ThemeSpace, handle_vertex)                \
  X(ThemeSpace, handle_vertex_select) X(ThemeSpace, preview_back)

// Kept apart from the ThemeSpace list because each of these entries belongs to one of three other
// records. The first argument must be the real struct name: the accessors cast to it, and the
// definitions look the colour up by its spelling.
#define THEME_OTHER_COLORS(X)                                                                    \
  X(uiWidgetColors, outline) X(uiWidgetColors, inner) X(uiWidgetColors, inner_sel)               \
  X(uiWidgetColors, item) X(uiWidgetColors, text) X(uiWidgetColors, text_sel)                    \
  X(uiWidgetStateColors, inner_anim) X(uiWidgetStateColors, inner_anim_sel)                      \
  X(uiWidgetStateColors, inner_key) X(uiWidgetStateColors, inner_key_sel)                        \
  X(uiWidgetStateColors, inner_driven) X(uiWidgetStateColors, inner_driven_sel)                  \
  X(ThemeWireColor, solid) X(ThemeWireColor, select) X(ThemeWireColor, active)

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

/* 1/255 in single precision, so that a read byte gives the same float everywhere. */
static const float theme_byte_scale = 1.0f / 255.0f;

// Turns a float colour element into a stored byte by clamping it to 0..1 and rounding to the
// nearest of 256 steps. For example 0.5 gives 127.5 + 0.5 = 128, and 0.2 gives 51.5, cut to 51.
static unsigned char rna_theme_color_byte(float value)
{
  // Negative input must stop here, since converting a negative float of -1 or below to an unsigned
  // type is undefined in C++.
  if (value <= 0.0f) {
    return 0;
  }
  // The limit is 254.5 / 255, about 0.998, the point from which rounding gives 255 anyway. Larger
  // input such as 1.2 would reach 306.5 below and no longer fit a byte.
  if (value > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  // The cast cuts off the fraction, so adding 0.5 first makes it round to nearest. A byte read as
  // a float and written back therefore keeps its value: 128 reads as about 0.50196 and returns to
  // 128.
  return static_cast<unsigned char>(255.0f * value + 0.5f);
}

// Fills exactly length floats from the record's bytes. With length 3 the fourth byte is neither
// read nor reported, so the caller's array needs room for only three values.
static void rna_theme_color_read(const unsigned char *bytes, float *values, int length)
{
  for (int i = 0; i < length; i++) {
    // Byte 0 gives 0.0, 51 gives about 0.2 and 255 gives 1.0, so the result stays within the range
    // the property shows.
    values[i] = float(bytes[i]) * theme_byte_scale;
  }
}

/* Writes only length bytes: a 3-element colour keeps the record's alpha. */
static void rna_theme_color_write(unsigned char *bytes, const float *values, int length)
{
  // The loop bound has to match the array length given to the property in def_color, because
  // values holds only that many floats.
  for (int i = 0; i < length; i++) {
    bytes[i] = rna_theme_color_byte(values[i]);
  }
}

// Makes the getters and setters of one field, in a 3-element and a 4-element form. Both forms are
// needed because the length belongs to the property and not to the field: "panel" is shown with
// four elements for the 3D View and with three for the graph editor. The form a definition does
// not name stays unused, hence maybe_unused. The cast is unchecked, so ptr->data must point to a
// record of the given type.
#define RNA_THEME_COLOR_ACCESSORS(type, field)                                                   \
  [[maybe_unused]] static void rna_##type##_##field##_get3(PointerRNA *ptr, float *values)       \
  {                                                                                              \
    rna_theme_color_read(static_cast<type *>(ptr->data)->field, values, 3);                      \
  }                                                                                              \
  [[maybe_unused]] static void rna_##type##_##field##_set3(PointerRNA *ptr, const float *values) \
  {                                                                                              \
    rna_theme_color_write(static_cast<type *>(ptr->data)->field, values, 3);                     \
  }                                                                                              \
  [[maybe_unused]] static void rna_##type##_##field##_get4(PointerRNA *ptr, float *values)       \
  {                                                                                              \
    rna_theme_color_read(static_cast<type *>(ptr->data)->field, values, 4);                      \
  }                                                                                              \
  [[maybe_unused]] static void rna_##type##_##field##_set4(PointerRNA *ptr, const float *values) \
  {                                                                                              \
    rna_theme_color_write(static_cast<type *>(ptr->data)->field, values, 4);                     \
  }
// Each list entry expands to complete functions, so no separators are needed. A misspelt field, or
// one that is not an array of unsigned char, fails to compile here, and listing the same pair
// twice would define the same functions twice.
THEME_SPACE_COLORS(RNA_THEME_COLOR_ACCESSORS)
THEME_OTHER_COLORS(RNA_THEME_COLOR_ACCESSORS)

static void rna_theme_redraw(Main * /*main*/, Scene * /*scene*/, PointerRNA * /*ptr*/)
{
  // The arguments are ignored: whichever theme property changed, the same global window notifier
  // is sent, since a theme colour is not tied to one scene or record.
  rna_notifier_add_global(NOTIFY_WINDOW, nullptr);
}

#else

#include "rna_define_fields.h"

#include <cstring>

// The callback is passed by name because the function itself exists only in the RNA_RUNTIME half
// above. The compiler cannot link the two here, so renaming the function means changing this
// string as well.
static const char *const redraw = "rna_theme_redraw";

/* The accessor names of one colour field. */
struct ThemeColorAccessors {
  // Together these two strings are the search key of def_color. They are the stringified macro
  // arguments, so they match the struct and field names letter for letter.
  const char *type, *field;
  // Function names as text, not pointers, because the functions are not compiled in this half.
  const char *get3, *set3, *get4, *set4;
};

// Builds the names by the same pattern that RNA_THEME_COLOR_ACCESSORS uses to paste its function
// names, so the two macros must change together. X(ThemeSpace, back) gives
// "rna_ThemeSpace_back_get3" and its three siblings. The trailing comma lets the entries follow
// one another inside the array initialiser.
#define RNA_THEME_COLOR_NAMES(type, field)                                                       \
  {#type,                                                                                        \
   #field,                                                                                       \
   "rna_" #type "_" #field "_get3",                                                              \
   "rna_" #type "_" #field "_set3",                                                              \
   "rna_" #type "_" #field "_get4",                                                              \
   "rna_" #type "_" #field "_set4"},
// Built from the same lists as the accessors, so a colour added to a list gets its functions and
// its entry here in one step. Order does not matter, since each pair of type and field occurs
// once.
static const ThemeColorAccessors theme_color_accessors[] = {
    THEME_SPACE_COLORS(RNA_THEME_COLOR_NAMES) THEME_OTHER_COLORS(RNA_THEME_COLOR_NAMES)};

// Defines one colour property and connects it to the generated accessors of its field. The field
// is found by searching the table for type and field together, and length selects the 3-element or
// 4-element pair. The type must be the record the struct was bound to, because the accessors cast
// to it.
static PropertyRNA *def_color(StructRNA *srna, const char *type, const char *identifier,
                              const char *field, int length, const char *ui_name)
{
  const ThemeColorAccessors *found = nullptr;
  for (const ThemeColorAccessors &a : theme_color_accessors) {
    // The field name alone would be ambiguous: "select" and "active" exist in both ThemeSpace and
    // ThemeWireColor, and "text" in both ThemeSpace and uiWidgetColors.
    if (strcmp(a.type, type) == 0 && strcmp(a.field, field) == 0) {
      found = &a;
      break;
    }
  }
  // Created before the result of the search is checked, so the caller gets a property back even
  // when no accessors were found.
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, PROP_COLOR);
  RNA_def_property_array(prop, length);
  if (found) {
    // Any length other than 3 takes the 4-element pair, which reads and writes four floats, so 3
    // and 4 are the only lengths to pass.
    RNA_def_property_float_funcs(prop, length == 3 ? found->get3 : found->get4,
                                 length == 3 ? found->set3 : found->set4, nullptr);
  }
  else {
    // Reached when a table names a field that is absent from the colour lists at the top. The
    // error flag is set but the work goes on, so a single run can report several such fields.
    fprintf(stderr, "rna_theme: %s.%s has no colour accessors.\n", type, field);
    DefRNA.error = 1;
  }
  // Matches what a byte can hold: the setter clamps input outside 0..1 to the nearest end.
  RNA_def_property_ui_range(prop, 0.0, 1.0, 1.0, 3);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, 0, redraw);
  return prop;
}

/* Names and fields of the editor theme properties that do not read the field of their name. */
static const char *const theme_space_fields[][3] = {
    {"frame_current", "Current Frame", "cframe"},
    {"object_selected", "Object Selected", "select"},
    {"object_active", "Active Object", "active"},
    {"object_grouped", "Object Grouped", "group"},
    {"object_grouped_active", "Object Grouped Active", "group_active"},
    {"channel_group", "Channel Group", "group"},
    {"active_channels_group", "Active Channel Group", "group_active"},
    {"dopesheet_channel", "DopeSheet Channel", "ds_channel"},
    {"dopesheet_subchannel", "DopeSheet Sub-Channel", "ds_subchannel"},
    {"channels", "Channels", "shade2"},
    {"channels_region", "Channels Region", "shade2"},
    {"channels_selected", "Channels Selected", "hilite"},
    {"long_key", "Long Key", "strip"},
    {"long_key_selected", "Long Key Selected", "strip_select"},
    {"value_sliders", "Value Sliders", "face"},
    {"view_sliders", "View Sliders", "shade1"},
    {"window_sliders", "Window Sliders", "shade1"},
    {"bars", "Bars", "shade2"},
    {"bars_selected", "Bars Selected", "hilite"},
    {"strips", "Strips", "strip"},
    {"strips_selected", "Strips Selected", "strip_select"},
    {"tiles", "Tiles", "panel"},
    {"scrollbar", "Scrollbar", "shade1"},
    {"scroll_handle", "Scroll Handle", "shade2"},
    {"selected_file", "Selected File", "hilite"},
    {"active_file", "Active File", "active"},
    {"active_file_text", "Active File Text", "grid"},
    {"movie_strip", "Movie Strip", "movie"},
    {"image_strip", "Image Strip", "image"},
    {"scene_strip", "Scene Strip", "scene"},
    {"audio_strip", "Audio Strip", "audio"},
    {"effect_strip", "Effect Strip", "effect"},
    {"plugin_strip", "Plugin Strip", "plugin"},
    {"transition_strip", "Transition Strip", "transition"},
    {"meta_strip", "Meta Strip", "meta"},
    {"keyframe", "Keyframe", "vertex_select"},
    {"draw_action", "Draw Action", "bone_pose"},
    {"scope_back", "Scope region background color", "preview_back"},
    {"line_numbers_background", "Line Numbers Background", "grid"},
    {"scroll_bar", "Scroll Bar", "shade1"},
    {"selected_text", "Selected Text", "shade2"},
    {"syntax_builtin", "Syntax Built-in", "syntaxb"},
    {"syntax_special", "Syntax Special", "syntaxv"},
    {"syntax_comment", "Syntax Comment", "syntaxc"},
    {"syntax_string", "Syntax String", "syntaxl"},
    {"syntax_numbers", "Syntax Numbers", "syntaxn"},
    {"wires", "Wires", "wire"},
    {"wire_select", "Wire Select", "edge_select"},
    {"node_backdrop", "Node Backdrop", "syntaxl"},
    {"in_out_node", "In/Out Node", "syntaxn"},
    {"converter_node", "Converter Node", "syntaxv"},
    {"operator_node", "Operator Node", "syntaxb"},
    {"group_node", "Group Node", "syntaxc"},
    {"line_output", "Line Output", "console_output"},
    {"line_input", "Line Input", "console_input"},
    {"line_info", "Line Info", "console_info"},
    {"line_error", "Line Error", "console_error"},
    /* Read the field of their name. */
    {"back", "Window Background", nullptr},
    {"title", "Title", nullptr},
    {"text", "Text", nullptr},
    {"text_hi", "Text Highlight", nullptr},
    {"header", "Header", nullptr},
    {"header_text", "Header Text", nullptr},
    {"header_text_hi", "Header Text Highlight", nullptr},
    {"button", "Region Background", nullptr},
    {"button_title", "Region Text Titles", nullptr},
    {"button_text", "Region Text", nullptr},
    {"button_text_hi", "Region Text Highlight", nullptr},
    {"list", "Source List", nullptr},
    {"list_title", "Source List Title", nullptr},
    {"list_text", "Source List Text", nullptr},
    {"list_text_hi", "Source List Text Highlight", nullptr},
    {"normal", "Face Normal", nullptr},
    {"face_dot", "Face Dot Selected", nullptr},
    {"grid", "Grid", nullptr},
    {"wire", "Wire", nullptr},
    {"lamp", "Lamp", nullptr},
    {"transform", "Transform", nullptr},
    {"vertex", "Vertex", nullptr},
    {"vertex_select", "Vertex Select", nullptr},
    {"edge_select", "Edge Select", nullptr},
    {"edge_seam", "Edge Seam", nullptr},
    {"edge_sharp", "Edge Sharp", nullptr},
    {"edge_crease", "Edge Crease", nullptr},
    {"edge_facesel", "Edge UV Face Select", nullptr},
    {"face", "Face", nullptr},
    {"face_select", "Face Selected", nullptr},
    {"vertex_normal", "Vertex Normal", nullptr},
    {"bone_solid", "Bone Solid", nullptr},
    {"bone_pose", "Bone Pose", nullptr},
    {"nurb_uline", "NURBS U-lines", nullptr},
    {"nurb_vline", "NURBS V-lines", nullptr},
    {"nurb_sel_uline", "NURBS active U-lines", nullptr},
    {"nurb_sel_vline", "NURBS active V-lines", nullptr},
    {"act_spline", "Active spline", nullptr},
    {"lastsel_point", "Last selected point", nullptr},
    {"handle_free", "Free handle color", nullptr},
    {"handle_auto", "Auto handle color", nullptr},
    {"handle_vect", "Vector handle color", nullptr},
    {"handle_align", "Align handle color", nullptr},
    {"handle_sel_free", "Free handle selected color", nullptr},
    {"handle_sel_auto", "Auto handle selected color", nullptr},
    {"handle_sel_vect", "Vector handle selected color", nullptr},
    {"handle_sel_align", "Align handle selected color", nullptr},
    {"handle_vertex", "Handle Vertex", nullptr},
    {"handle_vertex_select", "Handle Vertex Select", nullptr},
    {"editmesh_active", "Active Vert/Edge/Face", nullptr},
    {"panel", "Panel", nullptr},
};

/* An editor theme property: a colour, or one of the three sizes on a byte field. */
struct ThemeSpaceRow {
  // Serves as the property name and as the key into theme_space_fields and four_element_colors. A
  // null identifier marks the end of a row table.
  const char *identifier;
  // A field given here wins over the table. This lets "cursor" read hilite for the text editor and
  // console_cursor for the console, which one shared table entry could not express.
  const char *field; /* null: from the table above */
  // The default is 4 for the names in four_element_colors and 3 for the rest; a non-zero value is
  // used as it stands.
  int length;        /* 0: the default for the identifier */
};

// These are property identifiers, not field names. "node_backdrop" and "syntax_string" both read
// syntaxl, yet only the first has four elements; likewise "face" has four while "value_sliders",
// on the same field, has three.
static const char *const four_element_colors[] = {
    "editmesh_active", "face", "face_select", "lamp", "node_backdrop", "scope_back"};

// Turns one row into a property. The size names are handled first; any other row is a colour,
// whose label, field and length are worked out in turn and passed to def_color. For example
// "object_selected" finds the label "Object Selected" and the field select, gets length 3 and so
// uses rna_ThemeSpace_select_get3 and _set3.
static void def_space_row(StructRNA *srna, const ThemeSpaceRow &row)
{
  // Here the identifier is also the name of the field. The sizes are plain integers, so they take
  // a range instead of colour accessors.
  static const struct {
    const char *identifier, *ui_name;
    int min, max;
  } sizes[] = {{"vertex_size", "Vertex Size", 1, 10},
               {"facedot_size", "Face Dot Size", 1, 10},
               {"handle_vertex_size", "Handle Vertex Size", 0, 255}};
  for (const auto &s : sizes) {
    if (strcmp(s.identifier, row.identifier) == 0) {
      rna_def_field_int(srna, s.identifier, PROP_NONE, s.identifier, s.min, s.max, s.ui_name,
                        redraw);
      // A size must not go on to the colour code below: it is in none of the colour lists, so
      // def_color would report an error for it.
      return;
    }
  }
  // Starting values for an identifier the table does not know: it is labelled with its own name,
  // as happens for "cursor".
  const char *field = row.field, *ui_name = row.identifier;
  for (const auto &f : theme_space_fields) {
    if (strcmp(f[0], row.identifier) == 0) {
      ui_name = f[1];
      // The label comes from the table in either case, but the field only when the row has not
      // named one.
      if (!field) {
        // A null third column means that property and field share a name, as with "grid".
        // "wire_select" by contrast becomes edge_select.
        field = f[2] ? f[2] : f[0];
      }
      // The first match ends the search, so a second entry with the same identifier in
      // theme_space_fields would have no effect.
      break;
    }
  }
  int length = row.length;
  // Only a zero length is replaced. The 3D View row for "panel" carries 4 and keeps it, while the
  // "panel" rows of other editors fall to 3 here.
  if (!length) {
    length = 3;
    for (const char *four : four_element_colors) {
      if (strcmp(four, row.identifier) == 0) {
        length = 4;
      }
    }
  }
  // The field is still null when neither the row nor the table gave one; the identifier is then
  // tried as the field name, and def_color reports it if no such colour exists.
  def_color(srna, "ThemeSpace", row.identifier, field ? field : row.identifier, length, ui_name);
}

// Given to every editor type ahead of its own rows, so these identifiers must not be repeated in
// an editor's table.
static const ThemeSpaceRow common_rows[] = {
    {"back", nullptr, 0},        {"title", nullptr, 0},          {"text", nullptr, 0},
    {"text_hi", nullptr, 0},     {"header", nullptr, 0},         {"header_text", nullptr, 0},
    {"header_text_hi", nullptr, 0}, {"button", nullptr, 0},      {"button_title", nullptr, 0},
    {"button_text", nullptr, 0}, {"button_text_hi", nullptr, 0}, {nullptr, nullptr, 0}};
// Added only for editor types whose list flag is set in editor_themes.
static const ThemeSpaceRow list_rows[] = {{"list", nullptr, 0},
                                          {"list_title", nullptr, 0},
                                          {"list_text", nullptr, 0},
                                          {"list_text_hi", nullptr, 0},
                                          {nullptr, nullptr, 0}};

// Short form for a row that leaves both field and length to the defaults. A row that needs either
// one is written out in full.
#define ROW(identifier) {identifier, nullptr, 0}
#define END {nullptr, nullptr, 0}
// Within a table no two rows lead to the same ThemeSpace field, or changing one colour would
// change the other; keep to this when adding rows. "panel" is spelled out because the 3D View
// shows its alpha and the default would be three elements.
static const ThemeSpaceRow view3d_rows[] = {
    ROW("grid"), ROW("wire"), ROW("lamp"), ROW("object_selected"), ROW("object_active"),
    ROW("object_grouped"), ROW("object_grouped_active"), ROW("transform"), ROW("vertex"),
    ROW("vertex_select"), ROW("vertex_size"), ROW("edge_select"), ROW("edge_seam"),
    ROW("edge_sharp"), ROW("edge_crease"), ROW("edge_facesel"), ROW("face"), ROW("face_select"),
    ROW("face_dot"), ROW("facedot_size"), ROW("normal"), ROW("vertex_normal"), ROW("bone_solid"),
    ROW("bone_pose"), ROW("frame_current"), ROW("nurb_uline"), ROW("nurb_vline"),
    ROW("nurb_sel_uline"), ROW("nurb_sel_vline"), ROW("act_spline"), ROW("lastsel_point"),
    ROW("handle_free"), ROW("handle_auto"), ROW("handle_vect"), ROW("handle_align"),
    ROW("handle_sel_free"), ROW("handle_sel_auto"), ROW("handle_sel_vect"),
    ROW("handle_sel_align"), ROW("editmesh_active"), {"panel", nullptr, 4}, END};
// "channel_group" and "active_channels_group" use the fields group and group_active, which the 3D
// View shows as "object_grouped" and "object_grouped_active". The editors do not disturb each
// other, because each is bound to its own ThemeSpace record in the theme.
static const ThemeSpaceRow graph_rows[] = {
    ROW("grid"), ROW("window_sliders"), ROW("channels_region"), ROW("vertex"),
    ROW("vertex_select"), ROW("vertex_size"), ROW("handle_vertex"), ROW("handle_vertex_select"),
    ROW("handle_vertex_size"), ROW("channel_group"), ROW("active_channels_group"),
    ROW("dopesheet_channel"), ROW("dopesheet_subchannel"), ROW("frame_current"),
    ROW("lastsel_point"), ROW("handle_free"), ROW("handle_auto"), ROW("handle_vect"),
    ROW("handle_align"), ROW("handle_sel_free"), ROW("handle_sel_auto"), ROW("handle_sel_vect"),
    ROW("handle_sel_align"), ROW("panel"), END};
// Fields are reused under names that suit the editor: "tiles" reads panel, "selected_file" reads
// hilite and "active_file_text" reads grid. A plain "grid" row here would therefore collide with
// the text colour.
static const ThemeSpaceRow file_rows[] = {ROW("tiles"),         ROW("scrollbar"),
                                          ROW("scroll_handle"), ROW("selected_file"),
                                          ROW("active_file"),   ROW("active_file_text"),
                                          END};
// "view_sliders", "bars" and "bars_selected" read shade1, shade2 and hilite, so none of these
// three fields is free for another row here.
static const ThemeSpaceRow nla_rows[] = {ROW("grid"),           ROW("view_sliders"),
                                         ROW("bars"),           ROW("bars_selected"),
                                         ROW("strips"),         ROW("strips_selected"),
                                         ROW("frame_current"),  END};
// "channels" and "channels_selected" take shade2 and hilite, and "value_sliders" takes face, which
// leaves shade1 for "view_sliders".
static const ThemeSpaceRow dopesheet_rows[] = {
    ROW("grid"), ROW("value_sliders"), ROW("view_sliders"), ROW("channels"),
    ROW("channels_selected"), ROW("channel_group"), ROW("active_channels_group"),
    ROW("long_key"), ROW("long_key_selected"), ROW("frame_current"), ROW("dopesheet_channel"),
    ROW("dopesheet_subchannel"), END};
// "face", "face_select", "editmesh_active" and "scope_back" get four elements by default, the
// other colours three. "scope_back" reads preview_back.
static const ThemeSpaceRow image_rows[] = {
    ROW("vertex"),       ROW("vertex_select"),   ROW("vertex_size"), ROW("face"),
    ROW("face_select"),  ROW("face_dot"),        ROW("facedot_size"), ROW("editmesh_active"),
    ROW("scope_back"),   END};
// "keyframe" reads vertex_select and "draw_action" reads bone_pose, fields that serve vertices and
// bones in the 3D View.
static const ThemeSpaceRow sequence_rows[] = {
    ROW("grid"),         ROW("window_sliders"),   ROW("movie_strip"),  ROW("image_strip"),
    ROW("scene_strip"),  ROW("audio_strip"),      ROW("effect_strip"), ROW("plugin_strip"),
    ROW("transition_strip"), ROW("meta_strip"),   ROW("frame_current"), ROW("keyframe"),
    ROW("draw_action"),  END};
// Shared by the Properties and Logic Editor types, so a row added here appears in both.
static const ThemeSpaceRow panel_rows[] = {ROW("panel"), END};
// "cursor" names its field itself because the console uses the same identifier for another field.
// hilite is free for it, as "selected_text" reads shade2.
static const ThemeSpaceRow text_rows[] = {
    ROW("line_numbers_background"), ROW("scroll_bar"), ROW("selected_text"),
    {"cursor", "hilite", 3}, ROW("syntax_builtin"), ROW("syntax_special"), ROW("syntax_comment"),
    ROW("syntax_string"), ROW("syntax_numbers"), END};
static const ThemeSpaceRow timeline_rows[] = {ROW("grid"), ROW("frame_current"), END};
// The node colours borrow the syntax fields of the text editor: "node_backdrop" reads syntaxl,
// "in_out_node" syntaxn, "converter_node" syntaxv, "operator_node" syntaxb and "group_node"
// syntaxc.
static const ThemeSpaceRow node_rows[] = {
    ROW("wires"),         ROW("wire_select"),    ROW("selected_text"), ROW("node_backdrop"),
    ROW("in_out_node"),   ROW("converter_node"), ROW("operator_node"), ROW("group_node"),
    END};
// "line_output" and its siblings find their console fields through the table; only "cursor" has to
// name its own.
static const ThemeSpaceRow console_rows[] = {ROW("line_output"), ROW("line_input"),
                                             ROW("line_info"),   ROW("line_error"),
                                             {"cursor", "console_cursor", 3}, END};
static const ThemeSpaceRow audio_rows[] = {ROW("grid"), ROW("window_sliders"),
                                           ROW("frame_current"), END};
// Holds just the end marker, for editors with nothing beyond the common colours. def_editor_theme
// reads the first row without a null check, so such editors need this table and not a null
// pointer.
static const ThemeSpaceRow no_rows[] = {END};
#undef ROW
#undef END

/* The editor theme types and the Theme property reaching each (null: none reaches it). */
static const struct {
  // The identifier is used twice: as the name of the type defined by def_editor_theme and as the
  // target type of the pointer in "Theme". Keeping both uses in one table stops them from drifting
  // apart.
  const char *identifier, *ui_name, *description;
  const ThemeSpaceRow *rows;
  bool list;
  // The field is the ThemeSpace member of bTheme behind the property. With a null theme_property
  // the type is still defined but "Theme" gets no pointer to it, as for ThemeAudioWindow.
  const char *theme_property, *theme_ui_name, *field;
} editor_themes[] = {
    {"ThemeView3D", "Theme 3D View", "Theme settings for the 3D View", view3d_rows, false,
     "view_3d", "3D View", "tv3d"},
    {"ThemeGraphEditor", "Theme Graph Editor", "Theme settings for the graph editor", graph_rows,
     true, "graph_editor", "Graph Editor", "tipo"},
    {"ThemeFileBrowser", "Theme File Browser", "Theme settings for the File Browser", file_rows,
     true, "file_browser", "File Browser", "tfile"},
    {"ThemeNLAEditor", "Theme NLA Editor", "Theme settings for the NLA Editor", nla_rows, true,
     "nla_editor", "NLA Editor", "tnla"},
    {"ThemeDopeSheet", "Theme DopeSheet", "Theme settings for the DopeSheet", dopesheet_rows,
     true, "dopesheet_editor", "DopeSheet", "tact"},
    {"ThemeImageEditor", "Theme Image Editor", "Theme settings for the Image Editor", image_rows,
     false, "image_editor", "Image Editor", "tima"},
    {"ThemeSequenceEditor", "Theme Sequence Editor", "Theme settings for the Sequence Editor",
     sequence_rows, false, "sequence_editor", "Sequence Editor", "tseq"},
    {"ThemeProperties", "Theme Properties", "Theme settings for the Properties", panel_rows,
     false, "properties", "Properties", "tbuts"},
    {"ThemeTextEditor", "Theme Text Editor", "Theme settings for the Text Editor", text_rows,
     false, "text_editor", "Text Editor", "text"},
    {"ThemeTimeline", "Theme Timeline", "Theme settings for the Timeline", timeline_rows, false,
     "timeline", "Timeline", "ttime"},
    {"ThemeNodeEditor", "Theme Node Editor", "Theme settings for the Node Editor", node_rows,
     true, "node_editor", "Node Editor", "tnode"},
    {"ThemeLogicEditor", "Theme Logic Editor", "Theme settings for the Logic Editor", panel_rows,
     false, "logic_editor", "Logic Editor", "tlogic"},
    {"ThemeOutliner", "Theme Outliner", "Theme settings for the Outliner", no_rows, false,
     "outliner", "Outliner", "toops"},
    {"ThemeInfo", "Theme Info", "Theme settings for Info", no_rows, false, "info", "Info",
     "tinfo"},
    {"ThemeUserPreferences", "Theme User Preferences", "Theme settings for the User Preferences",
     no_rows, false, "user_preferences", "User Preferences", "tuserpref"},
    {"ThemeConsole", "Theme Console", "Theme settings for the Console", console_rows, false,
     "console", "Console", "tconsole"},
    {"ThemeAudioWindow", "Theme Audio Window", "Theme settings for the Audio Window", audio_rows,
     false, nullptr, nullptr, nullptr},
};

// Defines one editor type from up to three row tables: the common rows, the editor's own and, if
// asked for, the source list rows. Identifiers must be unique across all the tables used, since
// they end up in the same struct.
static void def_editor_theme(QuorvixRNA *root, const char *identifier, const char *ui_name,
                             const char *description, const ThemeSpaceRow *rows, bool list)
{
  StructRNA *srna = RNA_def_struct(root, identifier, nullptr);
  // Has to name the same record as the type string in def_space_row, whose accessors cast the data
  // pointer to ThemeSpace.
  RNA_def_struct_sdna(srna, "ThemeSpace");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  // This loop and the two below stop at the null identifier, so a table without its end marker
  // would be read past its end.
  for (const ThemeSpaceRow *row = common_rows; row->identifier; row++) {
    def_space_row(srna, *row);
  }
  for (const ThemeSpaceRow *row = rows; row->identifier; row++) {
    def_space_row(srna, *row);
  }
  if (list) {
    for (const ThemeSpaceRow *row = list_rows; row->identifier; row++) {
      def_space_row(srna, *row);
    }
  }
}

/* A read-only pointer to a record embedded in the one being defined. */
static void def_embedded(StructRNA *srna, const char *identifier, const char *field,
                         const char *type, const char *ui_name)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, field, type, ui_name);
  // The record is part of its parent, so the pointer always has a target.
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  // Only the pointer is locked against being replaced. The properties of the embedded record
  // remain editable through their own definitions.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
}

static void rna_def_widget_colors(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ThemeWidgetColors", nullptr);
  RNA_def_struct_sdna(srna, "uiWidgetColors");
  RNA_def_struct_ui_text_set(srna, "Theme Widget Color Set", "Theme settings for widget color sets");
  // Identifier and field are the same here. The length decides whether alpha is shown: the inner
  // and item colours have it, outline and the text colours do not.
  static const struct {
    const char *identifier, *ui_name;
    int length;
  } colors[] = {{"outline", "Outline", 3}, {"inner", "Inner", 4},
                {"inner_sel", "Inner Selected", 4}, {"item", "Item", 4},
                {"text", "Text", 3}, {"text_sel", "Text Selected", 3}};
  for (const auto &c : colors) {
    def_color(srna, "uiWidgetColors", c.identifier, c.identifier, c.length, c.ui_name);
  }
  // The mask 0x1 selects the lowest bit of the field "shaded", so this is a boolean view of an
  // integer field.
  rna_def_field_flag(srna, "shaded", "shaded", 0x1, "Shaded", redraw);
  rna_def_field_int(srna, "shadetop", PROP_NONE, "shadetop", -100, 100, "Shade Top", redraw);
  rna_def_field_int(srna, "shadedown", PROP_NONE, "shadedown", -100, 100, "Shade Down", redraw);

  // The variable is reused, so the properties from here on belong to the state colours and no
  // longer to ThemeWidgetColors.
  srna = RNA_def_struct(root, "ThemeWidgetStateColors", nullptr);
  RNA_def_struct_sdna(srna, "uiWidgetStateColors");
  RNA_def_struct_ui_text_set(srna, "Theme Widget State Color",
                             "Theme settings for widget state colors");
  static const char *const states[][2] = {{"inner_anim", "Animated"},
                                          {"inner_anim_sel", "Animated Selected"},
                                          {"inner_key", "Keyframe"},
                                          {"inner_key_sel", "Keyframe Selected"},
                                          {"inner_driven", "Driven"},
                                          {"inner_driven_sel", "Driven Selected"}};
  // The six state colours all have three elements. The names also have to appear in
  // THEME_OTHER_COLORS, or def_color finds no accessors.
  for (const auto &s : states) {
    def_color(srna, "uiWidgetStateColors", s[0], s[0], 3, s[1]);
  }
  rna_def_field_float(srna, "blend", PROP_FACTOR, "blend", 0.0f, 1.0f, "Blend", redraw);
}

static void rna_def_user_interface(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ThemeUserInterface", nullptr);
  RNA_def_struct_sdna(srna, "ThemeUI");
  RNA_def_struct_ui_text_set(srna, "Theme User Interface",
                             "Theme settings for user interface elements");
  PropertyRNA *prop = RNA_def_property(srna, "icon_file", PROP_STRING, PROP_FILEPATH);
  // The field is given explicitly because it is spelled differently from the property "icon_file".
  RNA_def_property_string_sdna(prop, nullptr, "iconfile");
  RNA_def_property_ui_text_set(prop, "Icon File", "");
  RNA_def_property_update(prop, 0, redraw);
  // Each first column is both the property name and the ThemeUI field. The entries share one
  // struct type, so a property added to ThemeWidgetColors appears in all of them.
  static const char *const widgets[][2] = {
      {"wcol_regular", "Regular Widget Colors"}, {"wcol_tool", "Tool Widget Colors"},
      {"wcol_text", "Text Widget Colors"},       {"wcol_radio", "Radio Widget Colors"},
      {"wcol_option", "Option Widget Colors"},   {"wcol_toggle", "Toggle Widget Colors"},
      {"wcol_num", "Number Widget Colors"},      {"wcol_numslider", "Slider Widget Colors"},
      {"wcol_menu", "Menu Widget Colors"},       {"wcol_pulldown", "Pulldown Widget Colors"},
      {"wcol_menu_back", "Menu Backdrop Colors"}, {"wcol_menu_item", "Menu Item Colors"},
      {"wcol_box", "Box Backdrop Colors"},       {"wcol_scroll", "Scroll Widget Colors"},
      {"wcol_list_item", "List Item Colors"}};
  for (const auto &w : widgets) {
    // The type is given by name since ThemeWidgetColors is only defined later, by the next call in
    // RNA_def_theme.
    def_embedded(srna, w[0], w[0], "ThemeWidgetColors", w[1]);
  }
  def_embedded(srna, "wcol_state", "wcol_state", "ThemeWidgetStateColors", "State Colors");
}

static void rna_def_bone_color_set(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ThemeBoneColorSet", nullptr);
  RNA_def_struct_sdna(srna, "ThemeWireColor");
  RNA_def_struct_ui_text_set(srna, "Theme Bone Color Set", "Theme settings for bone color sets");
  // Identifier and field differ for the first two colours: "normal" reads solid and "selected"
  // reads select. The accessors are looked up by the field, not by the identifier.
  def_color(srna, "ThemeWireColor", "normal", "solid", 3, "Normal");
  def_color(srna, "ThemeWireColor", "selected", "select", 3, "Selected");
  def_color(srna, "ThemeWireColor", "active", "active", 3, "Active");
  rna_def_field_flag(srna, "colored_constraints", "flag", 0x1, "Colored Constraints", redraw);
}

static void rna_def_styles(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ThemeFontStyle", nullptr);
  RNA_def_struct_sdna(srna, "uiFontStyle");
  RNA_def_struct_ui_text_set(srna, "Font Style", "Theme settings for Font");
  rna_def_field_int(srna, "points", PROP_NONE, "points", 6, 48, "Points", redraw);
  // The number in front is the value stored in "kerning". The list ends at the entry with a null
  // identifier, not at the value 0, which is also the value of UNFITTED.
  static const EnumPropertyItem kerning_items[] = {
      {0, "UNFITTED", 0, "Unfitted", "Use scaled but un-grid-fitted kerning distances"},
      {1, "DEFAULT", 0, "Default", "Use scaled and grid-fitted kerning distances"},
      {0, nullptr, 0, nullptr, nullptr}};
  rna_def_field_enum(srna, "font_kerning_style", "kerning", kerning_items, "Kerning Style",
                     redraw);
  PropertyRNA *prop =
      rna_def_field_int(srna, "shadow", PROP_NONE, "shadow", 0, 5, "Shadow Size", redraw);
  // The helper takes only a label, so the text is set a second time to add the description, with
  // the label repeated.
  RNA_def_property_ui_text_set(prop, "Shadow Size", "Shadow size in pixels (0, 3 and 5 supported)");
  rna_def_field_int(srna, "shadx", PROP_NONE, "shadx", -10, 10, "Shadow X Offset", redraw);
  rna_def_field_int(srna, "shady", PROP_NONE, "shady", -10, 10, "Shadow Y Offset", redraw);
  rna_def_field_float(srna, "shadowalpha", PROP_NONE, "shadowalpha", 0.0f, 1.0f, "Shadow Alpha",
                      redraw);
  // A single float for a grey level, not a colour array, so it needs none of the byte accessors.
  prop = rna_def_field_float(srna, "shadowcolor", PROP_NONE, "shadowcolor", 0.0f, 1.0f,
                             "Shadow Brightness", redraw);
  RNA_def_property_ui_text_set(prop, "Shadow Brightness", "Shadow color in grey value");

  srna = RNA_def_struct(root, "ThemeStyle", nullptr);
  RNA_def_struct_sdna(srna, "uiStyle");
  RNA_def_struct_ui_text_set(srna, "Style", "Theme settings for style sets");
  // No update callback is given, so a change to this value does not go through rna_theme_redraw,
  // unlike the font settings above.
  rna_def_field_float(srna, "panelzoom", PROP_NONE, "panelzoom", 0.5f, 2.0f, "Panel Zoom",
                      nullptr);
  static const char *const fonts[][2] = {{"paneltitle", "Panel Font"},
                                         {"grouplabel", "Group Label Font"},
                                         {"widgetlabel", "Widget Label Font"},
                                         {"widget", "Widget Font"}};
  // The four fonts are separate uiFontStyle records inside uiStyle, all described by the one type
  // defined just before.
  for (const auto &f : fonts) {
    def_embedded(srna, f[0], f[0], "ThemeFontStyle", f[1]);
  }
}

static void rna_def_theme_struct(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Theme", nullptr);
  RNA_def_struct_sdna(srna, "bTheme");
  RNA_def_struct_ui_text_set(srna, "Theme",
                             "Theme settings defining draw style and colors in the user interface");
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_ui_text_set(prop, "Name", "Name of the theme");
  // Marks "name" as the property that identifies a theme, which is what name lookups in a
  // collection of themes use.
  RNA_def_struct_name_property(srna, prop);

  // The numbers are what active_theme_area stores, so existing entries must keep theirs. The
  // sequence skips 13; do not close the gap by renumbering. As with the kerning items, the null
  // identifier ends the list, because 0 is a valid value.
  static const EnumPropertyItem area_items[] = {
      {0, "USER_INTERFACE", 0, "User Interface", ""},
      {1, "VIEW_3D", 0, "3D View", ""},
      {2, "TIMELINE", 0, "Timeline", ""},
      {3, "GRAPH_EDITOR", 0, "Graph Editor", ""},
      {4, "DOPESHEET_EDITOR", 0, "Dopesheet", ""},
      {5, "NLA_EDITOR", 0, "NLA Editor", ""},
      {6, "IMAGE_EDITOR", 0, "UV/Image Editor", ""},
      {7, "SEQUENCE_EDITOR", 0, "Video Sequence Editor", ""},
      {8, "TEXT_EDITOR", 0, "Text Editor", ""},
      {9, "NODE_EDITOR", 0, "Node Editor", ""},
      {10, "LOGIC_EDITOR", 0, "Logic Editor", ""},
      {11, "PROPERTIES", 0, "Properties", ""},
      {12, "OUTLINER", 0, "Outliner", ""},
      {14, "USER_PREFERENCES", 0, "User Preferences", ""},
      {15, "INFO", 0, "Info", ""},
      {16, "FILE_BROWSER", 0, "File Browser", ""},
      {17, "CONSOLE", 0, "Console", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  rna_def_field_enum(srna, "theme_area", "active_theme_area", area_items, "Active Theme Area",
                     nullptr);

  def_embedded(srna, "user_interface", "tui", "ThemeUserInterface", "User Interface");
  // First of two passes over editor_themes. This one adds the pointers, and RNA_def_theme later
  // defines the types they name.
  for (const auto &e : editor_themes) {
    // Entries without a Theme property have a null field and label as well, so they must be
    // skipped before def_embedded is called.
    if (e.theme_property) {
      def_embedded(srna, e.theme_property, e.field, e.identifier, e.theme_ui_name);
    }
  }
  prop = RNA_def_property(srna, "bone_color_sets", PROP_COLLECTION, PROP_NONE);
  // The elements of "tarm" are shown as ThemeBoneColorSet, which describes a ThemeWireColor
  // record.
  RNA_def_property_struct_type(prop, "ThemeBoneColorSet");
  RNA_def_property_collection_sdna(prop, nullptr, "tarm", "");
  RNA_def_property_ui_text_set(prop, "Bone Color Sets", "");
}

// Registers all theme types. "Theme" comes first although it points to types that do not exist
// yet; this works because the references are made by name, so each named type has to be defined by
// one of the calls below.
void RNA_def_theme(QuorvixRNA *root)
{
  rna_def_theme_struct(root);
  rna_def_user_interface(root);
  rna_def_widget_colors(root);
  rna_def_bone_color_set(root);
  rna_def_styles(root);
  // No entry is left out here, so an editor type that "Theme" does not reach is defined too.
  for (const auto &e : editor_themes) {
    def_editor_theme(root, e.identifier, e.ui_name, e.description, e.rows, e.list);
  }
}

#endif
