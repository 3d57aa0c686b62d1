/* Editor space data ("Space", refined by the record's space type) and the settings of the
 * outliner, properties, sequencer, dopesheet, graph, NLA, timeline, logic, node, info and
 * preferences editors. Space pointers are children of their screen. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "outliner_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "QKE_animsys.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "ED_screen.h"
#include "ED_screen_playback.h"
#include "ED_sequencer.h"

#include "anim_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

/* Editors whose types are not defined yet are seen as plain space data. */
StructRNA *rna_Space_refine(PointerRNA *ptr)
{
  // Stays null for space types that have no name here, such as 10, 11 and 14.
  const char *type = nullptr;
  // Reads the type through SpaceLink, so every editor's struct has to begin with the same members
  // as SpaceLink for this to work.
  switch (static_cast<SpaceLink *>(ptr->data)->spacetype) {
    case 1:
      type = "SpaceView3D";
      break;
    case 2:
      type = "SpaceGraphEditor";
      break;
    case 3:
      type = "SpaceOutliner";
      break;
    case 4:
      type = "SpaceProperties";
      break;
    case 5:
      type = "SpaceFileBrowser";
      break;
    case 6:
      type = "SpaceImageEditor";
      break;
    case 7:
      type = "SpaceInfo";
      break;
    case 8:
      type = "SpaceSequenceEditor";
      break;
    case 9:
      type = "SpaceTextEditor";
      break;
    case 12:
      type = "SpaceDopeSheetEditor";
      break;
    case 13:
      type = "SpaceNLA";
      break;
    case 15:
      type = "SpaceTimeline";
      break;
    case 16:
      type = "SpaceNodeEditor";
      break;
    case 17:
      type = "SpaceLogicEditor";
      break;
    case 18:
      type = "SpaceConsole";
      break;
    case 19:
      type = "SpaceUserPreferences";
      break;
    default:
      break;
  }
  // The lookup goes by name and can fail for a type that has not been registered. Both that case
  // and an unnamed space type end in the general Space type, so the result is never null.
  StructRNA *found = type ? RNA_struct_find(type) : nullptr;
  return found ? found : &RNA_Space;
}

/* Writing the alignment, even unchanged, lays the panels out again. */
static void rna_SpaceProperties_align_set(PointerRNA *ptr, int value)
{
  SpaceButs *sbuts = static_cast<SpaceButs *>(ptr->data);
  sbuts->align = static_cast<short>(value);
  sbuts->re_align = 1;
}

// Lets a pinned datablock appear under its own type, so a pinned lamp offers lamp properties. With
// nothing pinned, or with a code that has no type, the general ID type is used.
static StructRNA *rna_SpaceProperties_pin_id_typef(PointerRNA *ptr)
{
  ID *id = static_cast<SpaceButs *>(ptr->data)->pinid;
  StructRNA *type = id ? RNA_id_code_struct(QKE_id_code(id)) : nullptr;
  return type ? type : &RNA_ID;
}

// Tells other editors about the newly pinned datablock. Only textures, lamps, materials and worlds
// have a notifier here; pinning another kind, or removing the pin, sends nothing from this
// callback.
static void rna_SpaceProperties_pin_id_update(Main * /*main*/, Scene * /*scene*/,
                                              PointerRNA *ptr)
{
  ID *id = static_cast<SpaceButs *>(ptr->data)->pinid;
  if (!id) {
    return;
  }
  // Zero stands for nothing to send and is tested after the switch.
  unsigned int notifier = 0;
  switch (QKE_id_code(id)) {
    case ID_TE:
      notifier = NOTIFY_TEXTURE;
      break;
    case ID_LA:
      notifier = NOTIFY_LAMP;
      break;
    case ID_MA:
      notifier = NOTIFY_MATERIAL | NDATA_SHADING;
      break;
    case ID_WO:
      notifier = NOTIFY_WORLD;
      break;
    default:
      break;
  }
  if (notifier) {
    // The reference is null, so the notifier names the kind of data but not the pinned datablock
    // itself.
    rna_notifier_add_global(notifier, nullptr);
  }
}

// Needs the context because the change is applied to the regions of the editor on screen. The new
// value is read back through the property, as the update runs after it has been stored.
static void rna_SpaceSequenceEditor_view_type_update(bContext *C, PointerRNA *ptr)
{
  seqed_view_regions_apply(C, RNA_enum_get(ptr, "view_type"));
}

/* The active object plays the editor's action; the action it had keeps its users. */
static void rna_SpaceDopeSheetEditor_action_update(Main * /*main*/, Scene *scene,
                                                   PointerRNA *ptr)
{
  // Without a scene or an active base there is no object to receive the action, and the editor's
  // choice stays local to it.
  Object *ob = scene && scene->basact ? scene->basact->object : nullptr;
  if (!ob) {
    return;
  }
  // Creates the object's animation data if it has none yet. The result is tested because that can
  // fail to give any.
  AnimData *adt = QKE_animdata_ensure(&ob->id);
  if (!adt) {
    return;
  }
  bAction *action = static_cast<SpaceAction *>(ptr->data)->action;
  // An empty editor action is assigned as well, so clearing it in the editor also clears it on the
  // active object. Only a real action gets a user added, since the object now refers to it.
  adt->action = action;
  if (action) {
    QKE_id_user_increment(&action->id);
  }
  DAG_tag_id_and_flush(&ob->id, 3);
}

// Switching to the shape key editor, mode 1, turns on bit 0x2 of flag, the same bit that
// show_sliders exposes. Leaving that mode does not turn it off again, so the sliders stay on until
// the user hides them.
static void rna_SpaceDopeSheetEditor_mode_update(Main * /*main*/, Scene * /*scene*/,
                                                 PointerRNA *ptr)
{
  SpaceAction *saction = static_cast<SpaceAction *>(ptr->data);
  if (saction->mode == 1) {
    saction->flag |= 0x2;
  }
}

// Derived from the list on each read, not stored: true as soon as ghostCurves has a first element.
static int rna_SpaceGraphEditor_has_ghost_curves_get(PointerRNA *ptr)
{
  return static_cast<SpaceIpo *>(ptr->data)->ghostCurves.first != nullptr;
}

// The pointer is unused because the area to refresh comes from the context. Without an area,
// nothing is refreshed.
static void rna_SpaceGraphEditor_mode_update(bContext *C, PointerRNA * /*ptr*/)
{
  ScrArea *area = CTX_get_area(C);
  if (area) {
    ED_area_mark_refresh(area);
  }
}

static void rna_SpaceTimeline_redraws_update(Main * /*main*/, Scene * /*scene*/,
                                             PointerRNA *ptr)
{
  // Space pointers are children of their screen, so the owner ID is a bScreen and can be cast.
  // Without an owner there is no playback to adjust.
  if (ptr->owner_id) {
    // Passes the whole redraws mask, not just the bit that changed, so the same callback serves
    // all the play_* switches.
    ED_screen_playback_redraws_set(reinterpret_cast<bScreen *>(ptr->owner_id),
                                   static_cast<SpaceTime *>(ptr->data)->redraws);
  }
}

#else

#include "rna_space_intern.h"

// Shared by the dopesheet, graph and NLA editors, so a change here alters the choices in all
// three.
static const EnumPropertyItem autosnap_items[] = {
    {0, "NONE", 0, "No Auto-Snap", ""},
    {1, "STEP", 0, "Time Step", "Snap to 1.0 frame/second intervals"},
    {2, "FRAME", 0, "Nearest Frame", "Snap to actual frames/seconds (nla-action time)"},
    {3, "MARKER", 0, "Nearest Marker", "Snap to nearest marker"},
    {0, nullptr, 0, nullptr, nullptr}};

static void rna_def_space(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Space", nullptr);
  RNA_def_struct_sdna(srna, "SpaceLink");
  RNA_def_struct_ui_text_set(srna, "Space", "Space data for a screen area");
  // Gives a general Space pointer its specific type at run time, based on the same spacetype field
  // that the property below exposes.
  RNA_def_struct_refine_func(srna, "rna_Space_refine");
  PropertyRNA *prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "spacetype");
  RNA_def_property_enum_items(prop, rna_space_type_items);
  // Read-only, because the type describes the struct the data really has; writing it would make
  // rna_Space_refine treat the memory as a different one.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Type", "Space data type");
}

static void rna_def_space_outliner(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_OUTLINER;
  StructRNA *srna =
      def_space_struct(root, "SpaceOutliner", "SpaceOops", "Space Outliner", "Outliner space data");
  // In switch rows the first number is the mask and the second is unused. The two search switches
  // live in search_flags and the column switch in flag, so their masks are independent.
  static const SpaceRow rows[] = {
      {'b', "match_case_sensitive", "search_flags", 0x1, 0, "Case Sensitive Matches Only"},
      {'b', "match_complete", "search_flags", 0x2, 0, "Complete Matches Only"},
      {'n', "show_restriction_columns", "flag", 0x4, 0, "Show Restriction Columns"},
  };
  def_space_rows(srna, ROWS(rows), note);
  PropertyRNA *prop = RNA_def_property(srna, "display_filter", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "search_string");
  RNA_def_property_ui_text_set(prop, "Display Filter", "Live search filtering string");
  RNA_def_property_update(prop, note, nullptr);
  // The numbers are stored in outlinevis and jump from 7 to 10, so position in the list is not the
  // stored value.
  static const EnumPropertyItem mode_items[] = {
      {0, "ALL_SCENES", 0, "All Scenes", ""},        {1, "CURRENT_SCENE", 0, "Current Scene", ""},
      {2, "VISIBLE_LAYERS", 0, "Visible Layers", ""}, {3, "SELECTED", 0, "Selected", ""},
      {4, "ACTIVE", 0, "Active", ""},                {5, "SAME_TYPES", 0, "Same Types", ""},
      {6, "GROUPS", 0, "Groups", ""},                {7, "LIBRARIES", 0, "Libraries", ""},
      {10, "SEQUENCE", 0, "Sequence", ""},           {11, "DATABLOCKS", 0, "Datablocks", ""},
      {12, "USER_PREFERENCES", 0, "User Preferences", ""},
      {13, "KEYMAPS", 0, "Key Maps", ""},            {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "display_mode", "outlinevis", mode_items, "Display Mode", note);
}

static void rna_def_space_properties(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_PROPERTIES;
  StructRNA *srna = def_space_struct(root, "SpaceProperties", "SpaceButs", "Properties Space",
                                     "Properties space data");
  static const SpaceRow rows[] = {
      {'b', "brush_texture", "flag", 0x8, 0, "Brush Texture", true, "Show brush textures"},
      {'b', "use_pin_id", "flag", 0x2, 0, "Pin ID", false},
  };
  def_space_rows(srna, ROWS(rows), note);
  static const EnumPropertyItem align_items[] = {{1, "HORIZONTAL", 0, "Horizontal", ""},
                                                 {2, "VERTICAL", 0, "Vertical", ""},
                                                 {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_space_enum(srna, "align", "align", align_items, "Align", note);
  // Only the setter is replaced; reading still takes the value from the field. The setter is what
  // marks the panels for a new layout, so without it a changed alignment would be stored but not
  // request one.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_SpaceProperties_align_set", nullptr);
  // No item has the value 0, so the default is set to 1, horizontal, explicitly.
  RNA_def_property_enum_default(prop, 1);
  // Listed in the order in which they are shown, not by value: Scene is 1 and comes before Render,
  // which is 0. The numbers are what mainb stores, so moving an item must not renumber it.
  static const EnumPropertyItem context_items[] = {
      {1, "SCENE", 0, "Scene", "Scene"},
      {0, "RENDER", 0, "Render", "Render"},
      {2, "WORLD", 0, "World", "World"},
      {3, "OBJECT", 0, "Object", "Object"},
      {12, "CONSTRAINT", 0, "Constraints", "Constraints"},
      {10, "MODIFIER", 0, "Modifiers", "Modifiers"},
      {4, "DATA", 0, "Data", "Data"},
      {9, "BONE", 0, "Bone", "Bone"},
      {13, "BONE_CONSTRAINT", 0, "Bone Constraints", "Bone Constraints"},
      {5, "MATERIAL", 0, "Material", "Material"},
      {6, "TEXTURE", 0, "Texture", "Texture"},
      {7, "PARTICLE", 0, "Particle", "Particle"},
      {8, "PHYSICS", 0, "Physics", "Physics"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "context", "mainb", context_items, "Context", note);
  prop = RNA_def_property(srna, "pin_id", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "pinid");
  // ID is only the declared type; the callback registered next narrows it to the type of the
  // datablock that is pinned.
  RNA_def_property_struct_type(prop, "ID");
  RNA_def_property_pointer_funcs(prop, nullptr, nullptr, "rna_SpaceProperties_pin_id_typef");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "pin_id", "");
  // The note covers the properties editor itself, while the callback adds a notifier for the kind
  // of datablock that was pinned.
  RNA_def_property_update(prop, note, "rna_SpaceProperties_pin_id_update");
}

static void rna_def_space_sequencer(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_SEQUENCER;
  StructRNA *srna = def_space_struct(root, "SpaceSequenceEditor", "SpaceSeq",
                                     "Space Sequence Editor", "Sequence editor space data");
  // The two numbers depend on the kind: display_channel uses them as the range -5 to 32, while
  // draw_frames uses only the first, as mask 0x1 of flag. The six switches share that field and
  // each has its own bit.
  static const SpaceRow rows[] = {
      {'i', "display_channel", "chanshown", -5, 32, "Display Channel", true,
       "The channel number shown in the image preview. 0 is the result of all strips combined"},
      {'b', "draw_frames", "flag", 0x1, 0, "Draw Frames"},
      {'b', "draw_safe_margin", "flag", 0x8, 0, "Safe Margin"},
      {'b', "separate_color_preview", "flag", 0x4, 0, "Separate Colors"},
      {'n', "show_cframe_indicator", "flag", 0x20, 0, "Show Frame Number Indicator"},
      {'i', "draw_overexposed", "zebra", 0, 110, "Show Overexposed", true,
       "Show overexposed areas with zebra stripes"},
      {'b', "use_marker_sync", "flag", 0x2, 0, "Transform Markers"},
      {'b', "use_grease_pencil", "flag", 0x10, 0, "Use Grease Pencil"},
      {'f', "offset_x", "xof", -10000, 10000, "X Offset"},
      {'f', "offset_y", "yof", -10000, 10000, "Y Offset", true,
       "Offsets image horizontally from the view center"},
      {'f', "zoom", "zoom", -10000, 10000, "Zoom"},
  };
  def_space_rows(srna, ROWS(rows), note);
  static const EnumPropertyItem mode_items[] = {
      {1, "IMAGE", 0, "Image Preview", ""},
      {2, "WAVEFORM", 0, "Luma Waveform", ""},
      {3, "VECTOR_SCOPE", 0, "Chroma Vectorscope", ""},
      {4, "HISTOGRAM", 0, "Histogram", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop =
      def_space_enum(srna, "display_mode", "mainb", mode_items, "Display Mode", note);
  RNA_def_property_enum_default(prop, 1);
  // The field mixes special values with percentages: -1 shows nothing and 0 uses the scene's
  // render size, while 25 to 100 are sizes in percent. It therefore has to be signed.
  static const EnumPropertyItem proxy_items[] = {
      {-1, "NONE", 0, "No display", ""},
      {0, "SCENE", 0, "Scene render size", ""},
      {25, "PROXY_25", 0, "Proxy size 25%", ""},
      {50, "PROXY_50", 0, "Proxy size 50%", ""},
      {75, "PROXY_75", 0, "Proxy size 75%", ""},
      {100, "FULL", 0, "No proxy, full render", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "proxy_render_size", "render_size", proxy_items, "Proxy render size",
                 note);
  static const EnumPropertyItem view_items[] = {
      {1, "SEQUENCER", 0, "Sequencer", ""},
      {2, "PREVIEW", 0, "Image Preview", ""},
      {3, "SEQUENCER_PREVIEW", 0, "Sequencer and Image Preview", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  // Defined with a note of 0, because the update callback registered below takes over the reaction
  // to a change.
  prop = def_space_enum(srna, "view_type", "view", view_items, "View Type", 0);
  RNA_def_property_enum_default(prop, 1);
  // The callback takes a bContext and a PointerRNA instead of Main, Scene and PointerRNA. Since it
  // is registered by name, the compiler cannot notice a mismatch; this flag is what announces the
  // different parameters and must go along with such a callback.
  RNA_def_property_add_flag(prop, PF_UPDATE_WITH_CONTEXT);
  RNA_def_property_update(prop, 0, "rna_SpaceSequenceEditor_view_type_update");
  def_space_pointer(srna, "grease_pencil", "gpd", "UnknownType", "Grease Pencil", "");
}

static void rna_def_space_dopesheet(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_DOPESHEET;
  StructRNA *srna = def_space_struct(root, "SpaceDopeSheetEditor", "SpaceAction",
                                     "Space DopeSheet Editor", "DopeSheet space data");
  // The editors reuse identifiers but not masks. show_cframe_indicator, for instance, is 0x100
  // here, 0x8 in the graph editor, 0x10 in the NLA editor and 0x2 in the timeline, so rows cannot
  // be copied between tables without checking the bit.
  static const SpaceRow rows[] = {
      {'n', "automerge_keyframes", "flag", 0x10, 0, "AutoMerge Keyframes"},
      {'n', "realtime_updates", "flag", 0x400, 0, "Realtime Updates"},
      {'n', "show_cframe_indicator", "flag", 0x100, 0, "Show Frame Number Indicator"},
      {'r', "show_seconds", "flag", 0x4, 0, "Show Seconds"},
      {'b', "show_sliders", "flag", 0x2, 0, "Show Sliders"},
      {'b', "use_marker_sync", "flag", 0x800, 0, "Sync Markers", false},
  };
  def_space_rows(srna, ROWS(rows), note);
  PropertyRNA *prop = rna_def_field_pointer(srna, "action", "action", "Action", "Action");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  // Sends an animation notifier instead of the dopesheet's own note, since the callback changes
  // the active object's action and not just this editor.
  RNA_def_property_update(prop, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, "rna_SpaceDopeSheetEditor_action_update");
  def_space_enum(srna, "autosnap", "autosnap", autosnap_items, "Auto Snap", note);
  def_space_pointer(srna, "dopesheet", "ads", "DopeSheet", "DopeSheet", "");
  // The DopeSheet item comes first but has the value 3. The value 1 of SHAPEKEY is the one
  // rna_SpaceDopeSheetEditor_mode_update tests for, so the two have to stay in step.
  static const EnumPropertyItem mode_items[] = {{3, "DOPESHEET", 0, "DopeSheet", ""},
                                                {0, "ACTION", 0, "Action Editor", ""},
                                                {1, "SHAPEKEY", 0, "ShapeKey Editor", ""},
                                                {2, "GPENCIL", 0, "Grease Pencil", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  prop = def_space_enum(srna, "mode", "mode", mode_items, "Mode", 0);
  // Replaces the plain note of 0 given above: the callback may change the slider switch, and the
  // note then reports both changes together.
  RNA_def_property_update(prop, note, "rna_SpaceDopeSheetEditor_mode_update");
}

static void rna_def_space_graph(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_GRAPH;
  StructRNA *srna = def_space_struct(root, "SpaceGraphEditor", "SpaceIpo", "Space Graph Editor",
                                     "Graph Editor space data");
  // Ten of these rows are switches in flag; cursor_value is a float field with a range of its own.
  // show_seconds is 0x10 here but 0x4 in the dopesheet and NLA editors.
  static const SpaceRow rows[] = {
      {'n', "automerge_keyframes", "flag", 0x2, 0, "AutoMerge Keyframes"},
      {'f', "cursor_value", "cursorVal", -10000, 10000, "Cursor Y-Value"},
      {'b', "only_selected_curves_handles", "flag", 0x20, 0, "Only Selected Curve Keyframes"},
      {'b', "only_selected_keyframe_handles", "flag", 0x200, 0,
       "Only Selected Keyframes Handles"},
      {'n', "realtime_updates", "flag", 0x800, 0, "Realtime Updates"},
      {'n', "show_cursor", "flag", 0x100, 0, "Show Cursor"},
      {'n', "show_cframe_indicator", "flag", 0x8, 0, "Show Frame Number Indicator"},
      {'n', "show_handles", "flag", 0x4, 0, "Show Handles"},
      {'r', "show_seconds", "flag", 0x10, 0, "Show Seconds"},
      {'b', "show_sliders", "flag", 0x80, 0, "Show Sliders"},
  };
  def_space_rows(srna, ROWS(rows), note);
  def_space_enum(srna, "autosnap", "autosnap", autosnap_items, "Auto Snap", note);
  def_space_pointer(srna, "dopesheet", "ads", "DopeSheet", "DopeSheet", "");
  PropertyRNA *prop = RNA_def_property(srna, "has_ghost_curves", PROP_BOOLEAN, PROP_NONE);
  // No field stands behind this property, so the getter is required. The missing setter makes it a
  // value to read only.
  RNA_def_property_boolean_funcs(prop, "rna_SpaceGraphEditor_has_ghost_curves_get", nullptr);
  RNA_def_property_ui_text_set(prop, "Has Ghost Curves", "");
  RNA_def_property_update(prop, note, nullptr);
  static const EnumPropertyItem mode_items[] = {{0, "FCURVES", 0, "F-Curve Editor", ""},
                                                {1, "DRIVERS", 0, "Drivers", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  prop = def_space_enum(srna, "mode", "mode", mode_items, "Mode", 0);
  // Needed because rna_SpaceGraphEditor_mode_update takes the context first, as the sequencer's
  // view type callback does.
  RNA_def_property_add_flag(prop, PF_UPDATE_WITH_CONTEXT);
  RNA_def_property_update(prop, note, "rna_SpaceGraphEditor_mode_update");
  static const EnumPropertyItem pivot_items[] = {
      {0, "BOUNDING_BOX_CENTER", 0, "Bounding Box Center", ""},
      {1, "CURSOR", 0, "2D Cursor", ""},
      {2, "INDIVIDUAL_ORIGINS", 0, "Individual Centers", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "pivot_point", "around", pivot_items, "Pivot Point", note);
}

static void rna_def_space_nla(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_NLA;
  StructRNA *srna =
      def_space_struct(root, "SpaceNLA", "SpaceNla", "Space Nla Editor", "NLA editor space data");
  static const SpaceRow rows[] = {
      {'n', "realtime_updates", "flag", 0x40, 0, "Realtime Updates", true,
       "When transforming strips, changes to the animation data are flushed to other views"},
      {'n', "show_strip_curves", "flag", 0x20, 0, "Show Control Curves"},
      {'n', "show_cframe_indicator", "flag", 0x10, 0, "Show Frame Number Indicator"},
      {'r', "show_seconds", "flag", 0x4, 0, "Show Seconds"},
  };
  def_space_rows(srna, ROWS(rows), note);
  def_space_enum(srna, "autosnap", "autosnap", autosnap_items, "Auto Snap", note);
  // The same kind of filter record as in the dopesheet and graph editors: each of the three
  // structs has its own ads member.
  def_space_pointer(srna, "dopesheet", "ads", "DopeSheet", "DopeSheet", "");
}

static void rna_def_space_timeline(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_TIME;
  StructRNA *srna = def_space_struct(root, "SpaceTimeline", "SpaceTime",
                                     "Space Timeline Editor", "Timeline editor space data");
  static const char *const plays[][2] = {
      {"play_top_left", "Top-Left 3D Editor"}, {"play_all_3d", "All 3D View Editors"},
      {"play_anim", "Animation Editors"},      {"play_buttons", "Property Editors"},
      {"play_sequencer", "Sequencer Editors"}, {"play_image", "Image Editors"},
      {"play_nodes", "Node Editors"}};
  // Runs parallel to plays: entry i of one belongs to entry i of the other. Bits 4 and 7 are left
  // out, so the index cannot serve as the bit number. play_sequencer, at index 4, gets 1 << 5 =
  // 0x20, and play_nodes, at index 6, gets 1 << 8 = 0x100.
  static const int bits[] = {0, 1, 2, 3, 5, 6, 8};
  // The count 7 has to match the length of both arrays, so a new switch means extending the two of
  // them and this limit.
  for (int i = 0; i < 7; i++) {
    PropertyRNA *prop = rna_def_field_flag(srna, plays[i][0], "redraws", 1 << bits[i],
                                           plays[i][1], nullptr);
    // Besides the note, each switch hands the updated mask to the screen's playback, so a change
    // can take effect while an animation is playing.
    RNA_def_property_update(prop, note, "rna_SpaceTimeline_redraws_update");
  }
  static const SpaceRow rows[] = {
      {'b', "only_selected", "flag", 0x4, 0, "Only Selected channels"},
      {'b', "show_cframe_indicator", "flag", 0x2, 0, "Show Frame Number Indicator"},
  };
  def_space_rows(srna, ROWS(rows), note);
}

static void rna_def_space_logic(QuorvixRNA *root)
{
  StructRNA *srna = def_space_struct(root, "SpaceLogicEditor", "SpaceLogic",
                                     "Space Logic Editor", "Logic editor space data");
  // One field holds all eleven switches: bits 0 to 2 for sensors, 3 to 5 for controllers, 6 to 8
  // for actuators, then 9 and 10 for the active states of sensors and actuators. The highest mask
  // is 1 << 10 = 0x400, so scaflag needs at least 11 bits.
  static const SpaceRow rows[] = {
      {'b', "sensors_show_selected_objects", "scaflag", 1 << 0, 0, "Show Selected Object"},
      {'b', "sensors_show_active_objects", "scaflag", 1 << 1, 0, "Show Active Object"},
      {'b', "sensors_show_linked_controller", "scaflag", 1 << 2, 0, "Show Linked to Controller"},
      {'b', "controllers_show_selected_objects", "scaflag", 1 << 3, 0, "Show Selected Object"},
      {'b', "controllers_show_active_objects", "scaflag", 1 << 4, 0, "Show Active Object"},
      {'b', "controllers_show_linked_controller", "scaflag", 1 << 5, 0,
       "Show Linked to Controller"},
      {'b', "actuators_show_selected_objects", "scaflag", 1 << 6, 0, "Show Selected Object"},
      {'b', "actuators_show_active_objects", "scaflag", 1 << 7, 0, "Show Active Object"},
      {'b', "actuators_show_linked_controller", "scaflag", 1 << 8, 0, "Show Linked to Actuator"},
      {'n', "sensors_show_active_states", "scaflag", 1 << 9, 0, "Show Active States"},
      {'n', "actuators_show_active_states", "scaflag", 1 << 10, 0, "Show Active States"},
  };
  def_space_rows(srna, ROWS(rows), NOTIFY_LOGIC);
}

static void rna_def_space_node(QuorvixRNA *root)
{
  StructRNA *srna = def_space_struct(root, "SpaceNodeEditor", "SpaceNode", "Space Node Editor",
                                     "Node editor space data");
  static const SpaceRow rows[] = {
      {'b', "backdrop", "flag", 0x2, 0, "Backdrop", true,
       "Use active Viewer Node output as backdrop for compositing nodes"},
  };
  // The backdrop has a note of its own, NDATA_SPACE_NODE_VIEW, while the two enums below use
  // NDATA_SPACE_NODE.
  def_space_rows(srna, ROWS(rows), NOTIFY_SPACE | NDATA_SPACE_NODE_VIEW);
  def_space_pointer(srna, "id", "id", "ID", "ID", "Datablock whose nodes are being edited");
  def_space_pointer(srna, "id_from", "from", "ID", "ID From",
                    "Datablock from which the edited datablock is linked");
  def_space_pointer(srna, "nodetree", "nodetree", "NodeTree", "Node Tree", "");
  static const EnumPropertyItem texture_items[] = {{0, "OBJECT", 0, "Object", ""},
                                                   {1, "WORLD", 0, "World", ""},
                                                   {2, "BRUSH", 0, "Brush", ""},
                                                   {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "texture_type", "texfrom", texture_items, "Texture Type", NOTIFY_SPACE | NDATA_SPACE_NODE);
  // Texture has the value 2 but is listed before Compositing, which is 1; treetype stores the
  // number, not the position.
  static const EnumPropertyItem tree_items[] = {{0, "MATERIAL", 0, "Material", ""},
                                                {2, "TEXTURE", 0, "Texture", ""},
                                                {1, "COMPOSITING", 0, "Compositing", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "tree_type", "treetype", tree_items, "Tree Type", NOTIFY_SPACE | NDATA_SPACE_NODE);
}

static void rna_def_space_info_userpref(QuorvixRNA *root)
{
  // The result is not needed, as the info editor adds no properties. The struct still has to be
  // registered, or rna_Space_refine would not find it by name and would show the editor as plain
  // Space.
  def_space_struct(root, "SpaceInfo", "SpaceInfo", "Space Info", "Info space data");
  StructRNA *srna = def_space_struct(root, "SpaceUserPreferences", "SpaceUserPref",
                                     "Space User Preferences", "User preferences space data");
  // Defined without a note or callback, unlike the outliner's display_filter.
  PropertyRNA *prop = RNA_def_property(srna, "filter", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "filter");
  RNA_def_property_ui_text_set(prop, "Filter", "Search term for filtering in the UI");
}

// Space is defined first, as the general type that the others refine. Some names known to
// rna_Space_refine, such as SpaceView3D and SpaceConsole, are not registered by these calls; until
// something registers them, those editors appear as plain Space.
void RNA_def_space(QuorvixRNA *root)
{
  rna_def_space(root);
  rna_def_space_outliner(root);
  rna_def_space_properties(root);
  rna_def_space_sequencer(root);
  rna_def_space_dopesheet(root);
  rna_def_space_graph(root);
  rna_def_space_nla(root);
  rna_def_space_timeline(root);
  rna_def_space_logic(root);
  rna_def_space_node(root);
  rna_def_space_info_userpref(root);
}

#endif
