/* Actions ("Action") with their curves, groups and pose markers, action groups, the channel
 * filters of the animation editors ("DopeSheet") and packed files. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <climits>

#ifdef RNA_RUNTIME

#include "QKE_action.h"
#include "QKE_fcurve.h"
#include "rna_fcurve_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include "action_types.h"
#include "fcurve_types.h"
#include "group_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "space_editors_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

/* ActionGroup.channels: from the first channel while the curves still name this group. */

static int rna_ActionGroup_channels_skip(CollectionIterator *iter, void *data)
{
  // Nonzero when the curve belongs to another group or to none. It reads iter->parent, which
  // therefore has to be set before the first call.
  return static_cast<FCurve *>(data)->grp != iter->parent.data;
}

// A group does not own a closed list: its curves are a run inside the action's single curve list,
// and their links lead on into whatever follows. With curves A1, A2, B1 and group A starting at
// A1, the walk gives A1 and A2 and ends at B1, whose grp is not A.
static void rna_ActionGroup_channels_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  bActionGroup *agrp = static_cast<bActionGroup *>(ptr->data);
  // The end is left null because the walk stops by group, not by a last link.
  ListBase run = {agrp->channels.first, nullptr};
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, &run, nullptr);
  // Validity is tested first, since an empty group has no curve whose group could be read. The
  // test also covers a first channel that no longer names this group.
  if (iter->valid && rna_ActionGroup_channels_skip(iter, rna_iterator_listbase_get(iter))) {
    iter->valid = 0;
  }
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_FCurve, rna_iterator_listbase_get(iter));
  }
}

// Steps along the shared list and ends the iteration at the first curve of another group, even if
// later curves would name this one again. The curves of a group must therefore stay next to each
// other in the action.
static void rna_ActionGroup_channels_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  if (iter->valid && rna_ActionGroup_channels_skip(iter, rna_iterator_listbase_get(iter))) {
    iter->valid = 0;
  }
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_FCurve,
                                         rna_iterator_listbase_get(iter));
  }
}

// Needs an iterator that is still valid, as it reads the current link without a test.
static PointerRNA rna_ActionGroup_channels_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_FCurve, rna_iterator_listbase_get(iter));
}

/* Methods. */

/* A key's frame as an int, held to the ints' range: a cast from beyond it is undefined. */
static int rna_frame_to_int(float frame)
{
  // NaN has to be caught first: comparisons with it are false, so the clamp would pass it through
  // to the cast.
  if (std::isnan(frame)) {
    return 0;
  }
  // The clamp works in double because a float cannot hold INT_MAX and would round it up to
  // 2147483648, one past the range. A frame of 3e9 gives 2147483647, and -2.7 gives -2.
  return static_cast<int>(std::clamp(double(std::trunc(frame)), double(INT_MIN), double(INT_MAX)));
}

static void rna_Action_get_frame_range(bAction *act, int frame_range[2])
{
  float start = 0.0f, end = 1.0f;
  QKE_action_key_range(act, &start, &end, 1);
  if (end <= start) {
    end = start + 1.0f;
  }
  frame_range[0] = rna_frame_to_int(start);
  frame_range[1] = rna_frame_to_int(end);
}

// A curve is identified by its path and array index together. Curves without a path are passed
// over, since strcmp may not be given null.
static FCurve *rna_action_fcurve_find(bAction *act, const char *path, int index)
{
  for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    if (fcu->array_index == index && fcu->rna_path && strcmp(fcu->rna_path, path) == 0) {
      return fcu;
    }
  }
  return nullptr;
}

// All refusals come before the allocation, so a failed call leaves the action as it was and
// returns null. One path may have several curves as long as the index differs: "location" 0 and
// "location" 1 can both exist, but a second "location" 0 is refused.
static FCurve *rna_Action_fcurve_new(bAction *act, ReportList *reports, const char *data_path,
                                   int index, const char *group)
{
  if (!data_path || !data_path[0]) {
    QKE_report_list_add(reports, RPT_ERROR, "FCurve data path empty, invalid argument");
    return nullptr;
  }
  if (rna_action_fcurve_find(act, data_path, index)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "FCurve '%s[%d]' alredy exists in action '%s'", data_path,
                                  index, act->id.name + 2);
    return nullptr;
  }
  // The block starts zeroed, so grp stays null for an ungrouped curve; rna_Action_fcurve_remove
  // relies on that to choose its branch.
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  // Only the first curve of an action gets the extra bit 0x4 (0x27 is 0x23 | 0x4). The list has to
  // be looked at before the new curve is linked, or it would never be empty.
  fcu->flag = static_cast<short>(act->curves.first ? 0x23 : 0x27);
  // The curve keeps its own copy, as the caller's string need not outlive the call.
  fcu->rna_path = QVI_str_dup(data_path);
  fcu->array_index = index;
  if (group && group[0]) {
    // An existing group of that name is used again, and a new one is made only when the search
    // finds none.
    bActionGroup *agrp = static_cast<bActionGroup *>(
        QVI_list_find_name_at(&act->groups, group, offsetof(bActionGroup, name)));
    if (!agrp) {
      agrp = QKE_action_group_create(act, group);
    }
    if (agrp) {
      // The group function also places the curve in the action's list, inside the group's run.
      // Falling through to the append below would link the same curve twice and break the list.
      QKE_action_group_insert_fcurve(act, agrp, fcu);
      return fcu;
    }
  }
  // Reached without a group name, and also when a group could not be had, so the new curve is not
  // lost.
  QVI_list_push_back(&act->curves, fcu);
  return fcu;
}

// Does no unlinking; the curve must already be out of the action's list.
static void rna_action_fcurve_free(FCurve *fcu)
{
  QKE_fcurve_destroy(fcu);
}

// A script can hand in a curve of another action, so membership is checked before anything is
// changed. A failed check reports an error and leaves both the curve and the action alone.
static void rna_Action_fcurve_remove(bAction *act, ReportList *reports, void *data)
{
  FCurve *fcu = static_cast<FCurve *>(data);
  if (fcu->grp) {
    if (QVI_list_index_of(&act->groups, fcu->grp) < 0) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "FCurve's ActionGroup '%s' not found in action '%s'",
                                    fcu->grp->name, act->id.name + 2);
      return;
    }
    if (QVI_list_index_of(&act->curves, fcu) < 0) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "FCurve not found in action '%s'",
                                    act->id.name + 2);
      return;
    }
    // A grouped curve has to leave through its group. Unlinking it from act->curves alone would
    // leave agrp->channels pointing at freed memory whenever the curve was the first or last of
    // its group.
    QKE_action_group_remove_fcurve(act, fcu);
    rna_action_fcurve_free(fcu);
    return;
  }
  if (QVI_list_index_of(&act->curves, fcu) < 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "FCurve not found in action '%s'",
                                  act->id.name + 2);
    return;
  }
  QVI_list_unlink(&act->curves, fcu);
  rna_action_fcurve_free(fcu);
}

// Unlike rna_Action_fcurve_new, this does not look for a group of the same name first. A null name
// is taken as an empty one.
static bActionGroup *rna_Action_groups_add(bAction *act, const char *name)
{
  return QKE_action_group_create(act, name ? name : "");
}

// Removes the group but keeps its curves, which move ungrouped to the end of the action. With
// curves A1, A2, B1, removing group A leaves B1, A1, A2.
static void rna_Action_groups_remove(bAction *act, ReportList *reports, void *data)
{
  bActionGroup *agrp = static_cast<bActionGroup *>(data);
  if (QVI_list_index_of(&act->groups, agrp) < 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "ActionGroup '%s' not found in action '%s'",
                                  agrp->name, act->id.name + 2);
    return;
  }
  QVI_list_unlink(&act->groups, agrp);
  FCurve *fcu = static_cast<FCurve *>(agrp->channels.first);
  // If A is the only group, the link after its last curve leads to A1, which has already been
  // moved to the end. The walk stops there only because the removal has cleared A1's grp, so the
  // group test is needed as well as the null test.
  while (fcu && fcu->grp == agrp) {
    // Read before the curve is moved, because appending it rewrites its links.
    FCurve *next = fcu->next;
    QKE_action_group_remove_fcurve(act, fcu);
    QVI_list_push_back(&act->curves, fcu);
    fcu = next;
  }
  // Has to come before the free, while the address still belongs to the group.
  QKE_id_data_block_freed(&act->id, agrp);
  MEM_free_block(agrp);
}

// New markers start at frame 1. The name is cut to fit its field, null becomes an empty name, and
// names may repeat.
static TimeMarker *rna_Action_pose_markers_new(bAction *act, const char *name)
{
  TimeMarker *marker = MEM_calloc_struct<TimeMarker>("TimeMarker");
  marker->frame = 1;
  marker->flag = 0x1;
  QVI_str_copy_bounded_utf8(marker->name, name ? name : "", sizeof(marker->name));
  QVI_list_push_back(&act->markers, marker);
  return marker;
}

static void rna_Action_pose_markers_remove(bAction *act, ReportList *reports, TimeMarker *marker)
{
  if (QVI_list_index_of(&act->markers, marker) < 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "TimelineMarker '%s' not found in action '%s'", marker->name,
                                  act->id.name + 2);
    return;
  }
  // The marker is announced as freed while it still exists; the next call both unlinks it and
  // frees its memory.
  QKE_id_data_block_freed(&act->id, marker);
  QVI_list_unlink_free(&act->markers, marker);
}

/* DopeSheet.filtering_group: the group's users follow the pointer. */
static void rna_DopeSheet_filtering_group_set(PointerRNA *ptr, PointerRNA value)
{
  bDopeSheet *ads = static_cast<bDopeSheet *>(ptr->data);
  // The old group gives up its user before the new one gains one. Setting the same group again
  // thus leaves its count where it was, 2 to 1 and back to 2, and setting null only drops the old
  // user.
  if (ads->filter_grp) {
    QKE_id_user_decrement(&ads->filter_grp->id);
  }
  ads->filter_grp = static_cast<Group *>(value.data);
  if (ads->filter_grp) {
    QKE_id_user_increment(&ads->filter_grp->id);
  }
}

#else

static void rna_def_action_group(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ActionGroup", nullptr);
  RNA_def_struct_sdna(srna, "bActionGroup");
  RNA_def_struct_ui_text_set(srna, "Action Group", "Groups of F-Curves");
  const int note = int(NOTIFY_ANIMATION | NDATA_CHANNELS);

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, note, nullptr);
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "channels", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "FCurve");
  // The channels need their own begin and next, because a plain list binding would run on past the
  // group into the rest of the action's curves. Only the end function is the common one.
  RNA_def_property_collection_funcs(prop, "rna_ActionGroup_channels_begin",
                                    "rna_ActionGroup_channels_next", "rna_iterator_listbase_end",
                                    "rna_ActionGroup_channels_get", nullptr, nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Channels", "F-Curves in this group");

  prop = RNA_def_property(srna, "custom_color", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "customCol");
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Custom Color", "Index of custom color set");
  RNA_def_property_update(prop, note, nullptr);

  // Each row carries its own notifier, because selecting a group sends a different one from
  // expanding or locking it.
  const struct {
    const char *identifier;
    int bit;
    const char *ui_name;
    int note;
  } flags[] = {
      {"expanded", 0x8, "Expanded", note},
      {"locked", 0x4, "Locked", note},
      {"selected", 0x1, "Selected", int(NOTIFY_ANIMATION | NDATA_CHANNEL_SELECT)},
  };
  for (const auto &f : flags) {
    prop = rna_def_field_flag(srna, f.identifier, "flag", f.bit, f.ui_name, nullptr);
    RNA_def_property_update(prop, f.note, nullptr);
  }
}

// Declares the item that a "remove" method takes. The functions behind those methods dereference
// it without a null test, which is why it is both required and never none.
static PropertyRNA *def_method_target(MethodRNA *func, const char *identifier, const char *type,
                                      const char *description)
{
  PropertyRNA *parm = RNA_def_property(func, identifier, PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, type);
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE);
  RNA_def_property_ui_text_set(parm, "", description);
  return parm;
}

// The three collection types are all laid over bAction and hold no data of their own, so their
// methods receive the action itself as first argument.
static void rna_def_action_collections(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ActionFCurves", nullptr);
  RNA_def_struct_sdna(srna, "bAction");
  RNA_def_struct_ui_text_set(srna, "Action FCurves", "Collection of action fcurves");

  // MF_USE_REPORTS stands for the ReportList parameter that follows the action in the C function.
  // The flag and the signature have to agree, so methods whose functions take no reports pass 0.
  MethodRNA *func = RNA_def_function(srna, "new", "rna_Action_fcurve_new", MF_USE_REPORTS);
  func->description = "Add a keyframe to the curve.";
  PropertyRNA *parm = RNA_def_string_prop(func, "data_path", "Data Path", 0, "Data Path",
                                          "FCurve data path to use.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  // The index and the group both have defaults, so a script may give the path alone; the empty
  // group name then leaves the curve ungrouped.
  RNA_def_int_prop(func, "array_index", 0, 0, INT_MAX, "Index", "Array index.", 0, INT_MAX);
  RNA_def_string_prop(func, "action_group", "", 0, "Action Group",
                      "Acton group to add this fcurve into.");
  rna_def_method_result(func, "fcurve", "FCurve", "Newly created fcurve");

  func = RNA_def_function(srna, "remove", "rna_Action_fcurve_remove", MF_USE_REPORTS);
  func->description = "Remove action group.";
  def_method_target(func, "fcurve", "FCurve", "FCurve to remove.");

  srna = RNA_def_struct(root, "ActionGroups", nullptr);
  RNA_def_struct_sdna(srna, "bAction");
  RNA_def_struct_ui_text_set(srna, "Action Groups", "Collection of action groups");

  func = RNA_def_function(srna, "add", "rna_Action_groups_add", 0);
  func->description = "Add a keyframe to the curve.";
  parm = RNA_def_string_prop(func, "name", "Group", 0, "", "New name for the action group.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_method_result(func, "action_group", "ActionGroup", "Newly created action group");

  func = RNA_def_function(srna, "remove", "rna_Action_groups_remove", MF_USE_REPORTS);
  func->description = "Remove action group.";
  def_method_target(func, "action_group", "ActionGroup", "Action group to remove.");

  srna = RNA_def_struct(root, "ActionPoseMarkers", nullptr);
  RNA_def_struct_sdna(srna, "bAction");
  RNA_def_struct_ui_text_set(srna, "Action Pose Markers", "Collection of timeline markers");

  func = RNA_def_function(srna, "new", "rna_Action_pose_markers_new", 0);
  func->description = "Add a pose marker to the action.";
  parm = RNA_def_string_prop(func, "name", "Marker", 0, "",
                             "New name for the marker (not unique).");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_method_result(func, "marker", "TimelineMarker", "Newly created marker");

  func = RNA_def_function(srna, "remove", "rna_Action_pose_markers_remove", MF_USE_REPORTS);
  func->description = "Remove a timeline marker.";
  def_method_target(func, "marker", "TimelineMarker", "Timeline marker to remove.");
}

static void rna_def_action_block(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Action", "ID");
  RNA_def_struct_sdna(srna, "bAction");
  RNA_def_struct_ui_text_set(srna, "Action", "A collection of F-Curves for animation");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 115);

  // `identifier` is what scripts see and `field` is the member of bAction, and the two can differ,
  // as with "fcurves" and "curves".
  const struct {
    const char *identifier, *field, *type, *collection, *ui_name, *description;
  } lists[] = {
      {"fcurves", "curves", "FCurve", "ActionFCurves", "F-Curves",
       "The individual F-Curves that make up the Action"},
      {"groups", "groups", "ActionGroup", "ActionGroups", "Groups",
       "Convenient groupings of F-Curves"},
      {"pose_markers", "markers", "TimelineMarker", "ActionPoseMarkers", "Pose Markers",
       "Markers specific to this Action, for labeling poses"},
  };
  for (const auto &l : lists) {
    PropertyRNA *prop = RNA_def_property(srna, l.identifier, PROP_COLLECTION, PROP_NONE);
    // No count field is given, as these are linked lists that end by their links.
    RNA_def_property_collection_sdna(prop, nullptr, l.field, nullptr);
    RNA_def_property_struct_type(prop, l.type);
    // The collection type is what puts methods such as "new" and "remove" on the list itself,
    // beside the type of its items.
    RNA_def_property_srna(prop, l.collection);
    RNA_def_property_ui_text_set(prop, l.ui_name, l.description);
  }

  MethodRNA *func = RNA_def_function(srna, "get_frame_range", "rna_Action_get_frame_range", 0);
  func->description = "Get action frame range as a (min, max) tuple.";
  PropertyRNA *parm = RNA_def_property(func, "frame_range", PROP_INT, PROP_NONE);
  // Matches the int frame_range[2] that rna_Action_get_frame_range fills.
  RNA_def_property_array(parm, 2);
  RNA_def_property_ui_text_set(parm, "", "Action frame range.");
  RNA_def_property_add_flag(parm, PF_OUTPUT);
}

static void rna_def_dopesheet(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "DopeSheet", nullptr);
  RNA_def_struct_sdna(srna, "bDopeSheet");
  RNA_def_struct_ui_text_set(srna, "DopeSheet",
                             "Settings for filtering the channels shown in Animation Editors");
  const int note = int(NOTIFY_ANIMATION | NDATA_CHANNELS);

  PropertyRNA *prop = rna_def_field_pointer(srna, "source", "source", "ID", "Source");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  prop = rna_def_field_pointer(srna, "filtering_group", "filter_grp", "Group", "Filtering Group");
  // Only the setter is replaced, so that a change of group also moves the user count.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_DopeSheet_filtering_group_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, note, nullptr);

  const struct {
    const char *identifier, *field;
    int bit;
    // In a negative row the bit means "hidden", so the property reads as the opposite of the bit.
    // With filterflag 0, display_mesh is true and only_selected is false; turning display_mesh off
    // sets 0x80.
    bool negative;
    const char *ui_name;
  } rows[] = {
      {"collapse_summary", "flag", 0x1, false, "Collapse Summary"},
      {"display_summary", "filterflag", 0x10, false, "Display Summary"},
      {"only_selected", "filterflag", 0x1, false, "Only Selected"},
      {"only_group_objects", "filterflag", 0x20, false, "Only Objects in Group"},
      {"include_missing_nla", "filterflag", 0x2000000, true, "Include Missing NLA"},
      {"display_shapekeys", "filterflag", 0x40, true, "Display Shapekeys"},
      {"display_mesh", "filterflag", 0x80, true, "Display Meshes"},
      {"display_transforms", "filterflag", 0x100, true, "Display Transforms"},
      {"display_camera", "filterflag", 0x400, true, "Display Camera"},
      {"display_material", "filterflag", 0x800, true, "Display Material"},
      {"display_lamp", "filterflag", 0x1000, true, "Display Lamp"},
      {"display_curve", "filterflag", 0x2000, true, "Display Curve"},
      {"display_world", "filterflag", 0x4000, true, "Display World"},
      {"display_scene", "filterflag", 0x8000, true, "Display Scene"},
      {"display_particle", "filterflag", 0x10000, true, "Display Particle"},
      {"display_metaball", "filterflag", 0x20000, true, "Display Metaball"},
      {"display_armature", "filterflag", 0x40000, true, "Display Armature"},
      {"display_node", "filterflag", 0x80000, true, "Display Node"},
      {"display_texture", "filterflag", 0x100000, true, "Display Texture"},
  };
  for (const auto &r : rows) {
    prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
    if (r.negative) {
      RNA_def_property_boolean_negative_sdna(prop, nullptr, r.field, r.bit);
    }
    else {
      RNA_def_property_boolean_sdna(prop, nullptr, r.field, r.bit);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    RNA_def_property_update(prop, note, nullptr);
  }
}

static void rna_def_packed_file(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "PackedFile", nullptr);
  RNA_def_struct_sdna(srna, "PackedFile");
  RNA_def_struct_ui_text_set(srna, "Packed File", "External file packed into the .quorv file");

  PropertyRNA *prop = RNA_def_property(srna, "size", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "size");
  // The size describes data that is already packed, so it can be read but not set.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Size", "Size of packed file in bytes");
}

// "Action" names its collection types and "ActionGroup" before the calls after it define them.
// These references are strings, so they do not force an order here.
void RNA_def_action(QuorvixRNA *root)
{
  rna_def_action_block(root);
  rna_def_action_collections(root);
  rna_def_action_group(root);
  rna_def_dopesheet(root);
  rna_def_packed_file(root);
}

#endif
