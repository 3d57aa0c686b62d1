/* Animation visualisation ("AnimViz" with its motion-path and onion-skin views of one settings
 * record) and baked motion paths ("MotionPath", "MotionPathVert"). */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <climits>
#include <cstdio>

#ifdef RNA_RUNTIME

#include "motionpath_types.h"

// Describes animation display settings and baked motion paths to the RNA system, in two halves
// chosen by RNA_RUNTIME. The runtime half holds the accessors; the other half holds the
// definitions, which refer to those accessors by name in strings, so a rename has to be made in
// both. Motion paths and onion skinning are two struct types laid over one bAnimVizSettings
// record, and their getters pass on the same data pointer under another type. Baked points are
// read through an array iterator whose begin, next and get functions wrap the current element as a
// MotionPathVert pointer.
static PointerRNA rna_AnimViz_motion_paths_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_AnimVizMotionPaths, ptr->data);
}

static PointerRNA rna_AnimViz_onion_skinning_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_AnimVizOnionSkinning, ptr->data);
}

/* A start of 0 or less is 1 and stays at or below the end; an end stays between them. */
#define RNA_ANIMVIZ_RANGE(name, start, end)                                                    \
  static void rna_AnimViz_##name##_start_set(PointerRNA *ptr, int value)                       \
  {                                                                                            \
    bAnimVizSettings *avs = static_cast<bAnimVizSettings *>(ptr->data);                        \
    avs->start = value <= 0 ? 1 : (value > avs->end ? avs->end : value);                       \
  }                                                                                            \
  static void rna_AnimViz_##name##_end_set(PointerRNA *ptr, int value)                         \
  {                                                                                            \
    bAnimVizSettings *avs = static_cast<bAnimVizSettings *>(ptr->data);                        \
    value = value > 150000 ? 150000 : value;                                                   \
    avs->end = value < avs->start ? avs->start : value;                                        \
  }                                                                                            \
  static void rna_AnimViz_##name##_start_range(PointerRNA *ptr, int *min, int *max)            \
  {                                                                                            \
    const bAnimVizSettings *avs = static_cast<bAnimVizSettings *>(ptr->data);                  \
    *min = 1;                                                                                  \
    *max = avs->end;                                                                           \
  }                                                                                            \
  static void rna_AnimViz_##name##_end_range(PointerRNA *ptr, int *min, int *max)              \
  {                                                                                            \
    *min = static_cast<bAnimVizSettings *>(ptr->data)->start;                                  \
    *max = 150000;                                                                             \
  }

// Each use creates four functions, for example rna_AnimViz_path_start_set, and def_frame_range
// rebuilds those names from the same prefix. With a stored range of 10 to 50, setting the start to
// 80 stores 50, setting the end to 5 stores 10, and setting the end to 200000 stores 150000.
RNA_ANIMVIZ_RANGE(path, path_sf, path_ef)
RNA_ANIMVIZ_RANGE(ghost, ghost_sf, ghost_ef)

static void rna_MotionPath_points_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  bMotionPath *mpath = static_cast<bMotionPath *>(ptr->data);
  // A path without a point array, or with a length of zero or less, counts as empty, so the
  // iterator is never told to walk a null array.
  const int count = (mpath->points && mpath->length > 0) ? mpath->length : 0;
  rna_iterator_array_start(iter, mpath->points, sizeof(bMotionPathVert), count, 0, nullptr);
  // The owner pointer is kept in the iterator because the next and get functions receive no
  // PointerRNA of their own and derive their elements from this parent.
  iter->parent = *ptr;
  // On an empty path there is no current element to read, so iter->ptr is filled in only when the
  // iterator is valid.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_MotionPathVert, rna_iterator_array_get(iter));
  }
}

static void rna_MotionPath_points_next(CollectionIterator *iter)
{
  // The step comes first, since it decides whether a current element still exists. After the last
  // point the iterator turns invalid and iter->ptr is left alone.
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_MotionPathVert,
                                         rna_iterator_array_get(iter));
  }
}

static PointerRNA rna_MotionPath_points_get(CollectionIterator *iter)
{
  // Builds the pointer afresh from the parent and the current array element, the same way as begin
  // and next do, so the three agree on type and owner.
  return rna_pointer_derive_child(&iter->parent, &RNA_MotionPathVert,
                                  rna_iterator_array_get(iter));
}

static int rna_MotionPath_points_length(PointerRNA *ptr)
{
  const bMotionPath *mpath = static_cast<bMotionPath *>(ptr->data);
  // This has to be the same test as in rna_MotionPath_points_begin, otherwise the reported length
  // and the number of points iterated would differ.
  return (mpath->points && mpath->length > 0) ? mpath->length : 0;
}

#else

// Passed as the update note for the settings of both views, so that a change to one of them
// notifies the 3D viewport. The callback beside it is null because nothing has to be recomputed.
static const int rna_animviz_note = int(NOTIFY_SPACE | NDATA_SPACE_VIEW3D);

// Defines frame_start and frame_end for one view. The prefix must be the first argument of an
// RNA_ANIMVIZ_RANGE use, and the two field names must be the ones given there, or the limits would
// be checked against other fields than those read.
static void def_frame_range(StructRNA *srna, const char *prefix, const char *start_field,
                            const char *end_field)
{
  // The property definitions are handed pointers into these buffers, so they are static and
  // outlive the call. There are two sets, one for each view.
  static char names[2][4][64];
  static int used = 0;
  // The lowest bit of the counter picks the set: the first call gets names[0], the second
  // names[1]. A third call would get names[0] again and overwrite the strings of the first, so
  // another view needs another set.
  char(*n)[64] = names[used++ & 1];
  // With the prefix "ghost" this gives "rna_AnimViz_ghost_start_set". The longest name in use is
  // 29 characters, well within 64.
  snprintf(n[0], 64, "rna_AnimViz_%s_start_set", prefix);
  snprintf(n[1], 64, "rna_AnimViz_%s_start_range", prefix);
  snprintf(n[2], 64, "rna_AnimViz_%s_end_set", prefix);
  snprintf(n[3], 64, "rna_AnimViz_%s_end_range", prefix);
  PropertyRNA *prop = RNA_def_property(srna, "frame_start", PROP_INT, PROP_TIME);
  RNA_def_property_int_sdna(prop, nullptr, start_field);
  // No getter is named, so reading goes straight to the field, while writing and the allowed range
  // go through the generated functions because the limits depend on the other end.
  RNA_def_property_int_funcs(prop, nullptr, n[0], n[1]);
  RNA_def_property_ui_text_set(prop, "Start Frame", "");
  RNA_def_property_update(prop, rna_animviz_note, nullptr);
  prop = RNA_def_property(srna, "frame_end", PROP_INT, PROP_TIME);
  RNA_def_property_int_sdna(prop, nullptr, end_field);
  RNA_def_property_int_funcs(prop, nullptr, n[2], n[3]);
  RNA_def_property_ui_text_set(prop, "End Frame", "");
  RNA_def_property_update(prop, rna_animviz_note, nullptr);
}

// Gives a whole table of rows the shared note, which the enums of the two views have to set one by
// one.
static void def_viz_rows(StructRNA *srna, const SettingRow *rows, int count)
{
  rna_def_field_rows(srna, rows, count, nullptr, rna_animviz_note);
}

static void rna_def_motion_paths(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "AnimVizMotionPaths", nullptr);
  // The same record backs the onion skinning struct. Only the field prefix, path_ or ghost_, keeps
  // the settings of the two views apart.
  RNA_def_struct_sdna(srna, "bAnimVizSettings");
  RNA_def_struct_nested(root, srna, "AnimViz");
  RNA_def_struct_ui_text_set(srna, "Motion Path Settings",
                             "Motion Path settings for animation visualisation");

  // The numbers are what path_type stores, while the order of the rows is only the order of the
  // list. Rows may be moved, but changing a number would change the meaning of stored settings.
  // The row with a null identifier ends the list.
  static const EnumPropertyItem type_items[] = {
      {1, "CURRENT_FRAME", 0, "Around Frame", ""},
      {0, "RANGE", 0, "In Range", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = rna_def_field_enum(srna, "type", "path_type", type_items, "Paths Type",
                                         nullptr);
  RNA_def_property_update(prop, rna_animviz_note, nullptr);

  // The choice is a single bit of path_bakeflag: 0x2 set means heads, and clear means tails. That
  // is why the property is declared as a bit flag and not through rna_def_field_enum like the type
  // above.
  static const EnumPropertyItem bake_items[] = {
      {2, "HEADS", 0, "Heads", ""},
      {0, "TAILS", 0, "Tails", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "bake_location", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "path_bakeflag");
  RNA_def_property_enum_items(prop, bake_items);
  RNA_def_property_ui_text_set(prop, "Bake Location", "");
  RNA_def_property_update(prop, rna_animviz_note, nullptr);

  def_frame_range(srna, "path", "path_sf", "path_ef");
  // An 'i' row is an integer and uses the two limits; a 'b' row is a boolean and uses the bit mask
  // in the column after them. The four booleans share path_viewflag, so each needs a bit of its
  // own.
  const SettingRow rows[] = {
      {'i', "frame_step", "path_step", PROP_NONE, 1, 100, 0, "Frame Step"},
      {'i', "before_current", "path_bc", PROP_TIME, 1, 150000, 0, "Before Current"},
      {'i', "after_current", "path_ac", PROP_TIME, 1, 150000, 0, "After Current"},
      {'b', "show_frame_numbers", "path_viewflag", PROP_NONE, 0, 0, 0x1, "Show Frame Numbers"},
      {'b', "highlight_keyframes", "path_viewflag", PROP_NONE, 0, 0, 0x2, "Highlight Keyframes"},
      {'b', "show_keyframe_numbers", "path_viewflag", PROP_NONE, 0, 0, 0x4,
       "Show Keyframe Numbers"},
      {'b', "search_all_action_keyframes", "path_viewflag", PROP_NONE, 0, 0, 0x8,
       "All Action Keyframes"},
  };
  def_viz_rows(srna, ROWS(rows));
}

static void rna_def_onion_skinning(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "AnimVizOnionSkinning", nullptr);
  RNA_def_struct_sdna(srna, "bAnimVizSettings");
  RNA_def_struct_nested(root, srna, "AnimViz");
  RNA_def_struct_ui_text_set(srna, "Onion Skinning Settings",
                             "Onion Skinning settings for animation visualisation");

  // Here the numbers run in list order, but as with the path type they are the values stored in
  // ghost_type and must stay as they are.
  static const EnumPropertyItem type_items[] = {
      {0, "NONE", 0, "No Ghosts", ""},
      {1, "CURRENT_FRAME", 0, "Around Current Frame", ""},
      {2, "RANGE", 0, "In Range", ""},
      {3, "KEYS", 0, "On Keyframes", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = rna_def_field_enum(srna, "type", "ghost_type", type_items, "Type", nullptr);
  RNA_def_property_update(prop, rna_animviz_note, nullptr);

  def_frame_range(srna, "ghost", "ghost_sf", "ghost_ef");
  // The limits are tighter than for motion paths, and zero is allowed before and after the current
  // frame, so ghosts can be limited to one side.
  const SettingRow rows[] = {
      {'i', "frame_step", "ghost_step", PROP_NONE, 1, 20, 0, "Frame Step"},
      {'i', "before_current", "ghost_bc", PROP_TIME, 0, 30, 0, "Before Current"},
      {'i', "after_current", "ghost_ac", PROP_TIME, 0, 30, 0, "After Current"},
      {'b', "only_selected", "ghost_flag", PROP_NONE, 0, 0, 0x1, "On Selected Bones Only"},
  };
  def_viz_rows(srna, ROWS(rows));
}

// Defines the point type first and then the path that holds a collection of it. Unlike the view
// settings, these properties carry no viewport note.
static void rna_def_motion_path(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MotionPathVert", nullptr);
  RNA_def_struct_sdna(srna, "bMotionPathVert");
  RNA_def_struct_ui_text_set(srna, "Motion Path Cache Point", "Cached location on path");
  PropertyRNA *prop = RNA_def_property(srna, "co", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_float_sdna(prop, nullptr, "co");
  RNA_def_property_array(prop, 3);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Coordinates", "");
  // Bit 0x1 here belongs to the flag of a single point. The flag of the path is another field,
  // where 0x1 stands for use_bone_head.
  rna_def_field_flag(srna, "selected", "flag", 0x1, "Select", nullptr);

  srna = RNA_def_struct(root, "MotionPath", nullptr);
  RNA_def_struct_sdna(srna, "bMotionPath");
  RNA_def_struct_ui_text_set(srna, "Motion Path",
                             "Cache of the worldspace positions of an element over a frame range");
  rna_def_field_flag(srna, "editing", "flag", 0x2, "Edit Path", nullptr);
  prop = rna_def_field_flag(srna, "use_bone_head", "flag", 0x1, "Use Bone Heads", nullptr);
  // Whether heads or tails were used is a property of the baked data, so it can be read here but
  // not changed.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  // The columns are the identifier, the field and the label. The first two differ for the frames:
  // frame_start reads start_frame.
  const char *ints[][3] = {{"length", "length", "Length"},
                           {"frame_start", "start_frame", "Start Frame"},
                           {"frame_end", "end_frame", "End Frame"}};
  for (const auto &i : ints) {
    // The first letter of the identifier picks the subtype: frame_start and frame_end begin with
    // 'f' and become times, while length stays a plain number.
    prop = rna_def_field_int(srna, i[0], i[0][0] == 'f' ? PROP_TIME : PROP_NONE, i[1], INT_MIN,
                             INT_MAX, i[2], nullptr);
    // These numbers describe the baked array, and the point accessors rely on length as its
    // element count, so they are read-only.
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  }
  prop = RNA_def_property(srna, "points", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "MotionPathVert");
  // The shared rna_iterator_array_end fits here because rna_MotionPath_points_begin starts the
  // iterator with rna_iterator_array_start.
  RNA_def_property_collection_funcs(prop, "rna_MotionPath_points_begin",
                                    "rna_MotionPath_points_next", "rna_iterator_array_end",
                                    "rna_MotionPath_points_get", "rna_MotionPath_points_length",
                                    nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Motion Path Points", "Cached positions per frame");
}

// Entry point of the definition half. AnimViz is created before the two view structs because they
// name it as the struct they are nested in.
void RNA_def_motionpath(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "AnimViz", nullptr);
  RNA_def_struct_sdna(srna, "bAnimVizSettings");
  RNA_def_struct_ui_text_set(srna, "Animation Visualisation",
                             "Settings for the visualisation of motion");
  // The columns are the identifier, the struct type, the getter and the label.
  const char *views[][4] = {
      {"motion_paths", "AnimVizMotionPaths", "rna_AnimViz_motion_paths_get", "Motion Paths"},
      {"onion_skinning", "AnimVizOnionSkinning", "rna_AnimViz_onion_skinning_get",
       "Onion Skinning"}};
  for (const auto &v : views) {
    // No field is given, because the views are not stored as pointers; the getter derives them
    // from the owning record.
    PropertyRNA *prop = rna_def_field_pointer(srna, v[0], nullptr, v[1], v[3]);
    RNA_def_property_pointer_funcs(prop, v[2], nullptr, nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    // The getters return the data of the owner itself, so the views exist whenever the settings
    // do, and there is nothing to assign or clear.
    RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  }
  rna_def_motion_paths(root);
  rna_def_onion_skinning(root);
  rna_def_motion_path(root);
}

#endif
