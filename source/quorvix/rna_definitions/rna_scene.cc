/* Scenes ("Scene") with their bases and objects ("SceneBases", "SceneObjects"), timeline markers
 * ("TimelineMarkers", "TimelineMarker") and transform orientations ("TransformOrientation"). The
 * render, tool, unit and game settings they point at are in rna_render_settings.cc and
 * rna_scene_settings.cc. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include "scene_types.h"

#include <cfloat>
#include <climits>

// Exposes a scene to the RNA property system in two halves chosen by RNA_RUNTIME. With it defined,
// the static callbacks compile: setters clamp or refuse values, iterators walk lists, and methods
// add or remove bases, markers and keying sets. Without it, the rna_def_* functions describe the
// types and tie properties to those callbacks by name, as strings, so a callback and its string
// must be renamed together and argument lists must agree. The callbacks work directly on the Scene
// found in ptr->data. The frame limit below serves both halves, keeping declared ranges and
// runtime clamps equal.
#define SCENE_FRAME_LIMIT 300000

#ifdef RNA_RUNTIME

#include "ED_keyframing.h"
#include "ED_node.h"
#include "ED_scene_stats.h"
#include "QKE_animsys.h"
#include "RNA_notifier.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_screen.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "MEM_guardedalloc.h"

#include "anim_types.h"
#include "object_types.h"

#include <cstring>

/* The preference "use_negative_frames" is stored negated in bit 24 of the flag word. */
#define USER_NO_NEGATIVE_FRAMES 0x1000000

// Expects min <= max. Callers often pass another stored frame as one bound, which is how start and
// end are kept in order.
static int rna_frame_clamp(int value, int min, int max)
{
  return value < min ? min : (value > max ? max : value);
}

// Applies the user's preference before the clamp: with negative frames disallowed, -5 becomes 0,
// otherwise it stays -5. In both cases 400000 ends up as 300000.
static void rna_Scene_frame_current_set(PointerRNA *ptr, int value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  if (value < 0 && (QKE_userdef.flag & USER_NO_NEGATIVE_FRAMES)) {
    value = 0;
  }
  scene->r.cfra = rna_frame_clamp(value, -SCENE_FRAME_LIMIT, SCENE_FRAME_LIMIT);
}

// Takes a bContext instead of the usual Main and Scene because frame_current is defined with
// PF_UPDATE_WITH_CONTEXT. The context may be null, and then no audio seek happens.
static void rna_Scene_frame_current_update(bContext *C, PointerRNA * /*ptr*/)
{
  if (C) {
    QKE_sound_seek_scene(C);
  }
}

// The end frame is the upper bound, so the start can reach it but not pass it: with an end of 250,
// asking for 300 stores 250. To move a range of 1-250 up to 300-400, set the end first.
static void rna_Scene_frame_start_set(PointerRNA *ptr, int value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  scene->r.sfra = rna_frame_clamp(value, 0, scene->r.efra);
}

// Mirror of the start setter: the start frame is the lower bound. With a start of 100, asking for
// 50 stores 100, so moving a range downwards means setting the start first.
static void rna_Scene_frame_end_set(PointerRNA *ptr, int value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  scene->r.efra = rna_frame_clamp(value, scene->r.sfra, SCENE_FRAME_LIMIT);
}

static void rna_Scene_use_preview_range_set(PointerRNA *ptr, int value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  // Switching off clears just the flag. The two preview frames stay stored and come back when the
  // range is switched on again.
  if (!value) {
    scene->r.flag &= ~R_PREVIEWRANGE;
    return;
  }
  // Both ends at zero count as a preview range that was not set yet, so it starts out as the
  // scene's range. With a scene range of 1-250, the first switch-on gives a preview of 1-250; a
  // stored 20-40 would be kept.
  if (scene->r.psfra == 0 && scene->r.pefra == 0) {
    scene->r.psfra = scene->r.sfra;
    scene->r.pefra = scene->r.efra;
  }
  scene->r.flag |= R_PREVIEWRANGE;
}

// Can be called while the preview range is off, and does not switch it on. In that state the
// opposite end is first reset to the scene's end frame, so the clamp works against the current
// scene range and not an old preview end. A caller that wants to set both ends should therefore
// enable the range before it writes them.
static void rna_Scene_preview_range_frame_start_set(PointerRNA *ptr, int value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  if (!(scene->r.flag & R_PREVIEWRANGE)) {
    scene->r.pefra = scene->r.efra;
  }
  scene->r.psfra = rna_frame_clamp(value, -SCENE_FRAME_LIMIT, scene->r.pefra);
}

// Counterpart of the preview start setter: while the range is off, the preview start is reloaded
// from the scene's start before it serves as the lower bound. With a scene start of 1 and the
// range off, setting 80 gives a preview of 1-80.
static void rna_Scene_preview_range_frame_end_set(PointerRNA *ptr, int value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  if (!(scene->r.flag & R_PREVIEWRANGE)) {
    scene->r.psfra = scene->r.sfra;
  }
  scene->r.pefra = rna_frame_clamp(value, scene->r.psfra, SCENE_FRAME_LIMIT);
}

/* A background set may not lead back to this scene: walking the chain from the value must not
 * reach it. */
static void rna_Scene_set_set(PointerRNA *ptr, PointerRNA value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  Scene *set = static_cast<Scene *>(value.data);
  // The walk begins at the new value itself, so a scene is also refused as its own set. If B
  // already has A as its set, giving A the set B visits B, then A, and returns with A unchanged
  // and no report. A null value skips the loop and clears the set. The loop ends because existing
  // chains are free of cycles, which this check preserves.
  for (Scene *walk = set; walk; walk = walk->set) {
    if (walk == scene) {
      return;
    }
  }
  scene->set = set;
}

// The count of 20 must equal the array length declared for the "layers" property, since that many
// ints are read from values.
static void rna_Scene_layers_set(PointerRNA *ptr, const int *values)
{
  rna_bit_array_write_keep_one(&static_cast<Scene *>(ptr->data)->lay, values, 20);
}

// Shared by the camera and layers properties. It uses the scene in ptr->data, the one that was
// edited, and ignores the scene argument.
static void rna_Scene_view_sync_update(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  if (main) {
    QKE_screens_view3d_sync_scene(&main->screens, static_cast<Scene *>(ptr->data));
  }
}

static void rna_Scene_use_nodes_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  // A default compositing tree is built just when nodes are on and no tree exists. Switching nodes
  // off leaves the tree in place, so switching them on again finds the user's earlier nodes.
  if (scene->use_nodes && !scene->nodetree) {
    ED_node_tree_create_default_compositing(scene);
  }
}

/* Changing gravity changes every simulation of the scene: their caches are stale. */
static void rna_Scene_physics_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  // The reset goes through a function pointer in a hook table that may be unset; then there is
  // nothing to call and the bases are not walked.
  if (!QKE_dag_hooks.ptcache_reset_all_of_object) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    QKE_dag_hooks.ptcache_reset_all_of_object(scene, base->object, 2);
  }
}

// Folds two bits from two different flag words into one enum value. Audio sync is tested first, so
// when both bits are set the mode reads as AUDIO_SYNC and the frame drop bit is masked.
static int rna_Scene_sync_mode_get(PointerRNA *ptr)
{
  const Scene *scene = static_cast<Scene *>(ptr->data);
  if (scene->audio.flag & AUDIO_SYNC) {
    return AUDIO_SYNC;
  }
  return (scene->flag & 0x8) ? 0x8 : 0;
}

static void rna_Scene_sync_mode_set(PointerRNA *ptr, int value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  // Choosing audio sync leaves the frame drop bit as it was, which is harmless to the getter
  // because audio sync takes precedence there. The other two modes must clear the audio bit, or
  // the getter would go on reporting AUDIO_SYNC.
  if (value == AUDIO_SYNC) {
    scene->audio.flag |= AUDIO_SYNC;
  }
  else if (value == 0x8) {
    scene->audio.flag &= ~AUDIO_SYNC;
    scene->flag |= 0x8;
  }
  else {
    scene->audio.flag &= ~AUDIO_SYNC;
    scene->flag &= ~0x8;
  }
}

/* Keying sets: the stored index is n > 0 for the scene's n-th set, -n for the n-th built-in
 * set, 0 for none. */
static ListBase *rna_builtin_keyingsets(void)
{
  return ANIM_builtin_keyingsets();
}

// Turns the signed, one-based number into a list position. A stored 3 reads position 2 of the
// scene's list, a stored -2 reads position 1 of the built-in list, and 0 leaves the pointer null.
// The built-in list itself may be null, hence the extra test on the negative branch.
static PointerRNA rna_Scene_active_keying_set_get(PointerRNA *ptr)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  void *ks = nullptr;
  if (scene->active_keyingset > 0) {
    ks = QVI_list_link_at(&scene->keyingsets, scene->active_keyingset - 1);
  }
  else if (scene->active_keyingset < 0 && rna_builtin_keyingsets()) {
    ks = QVI_list_link_at(rna_builtin_keyingsets(), -scene->active_keyingset - 1);
  }
  return rna_pointer_derive_child(ptr, &RNA_KeyingSet, ks);
}

static void rna_Scene_active_keying_set_set(PointerRNA *ptr, PointerRNA value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  // Reset before searching, so a null value, or a keying set found in neither list, ends as "none"
  // and not as the previous choice.
  scene->active_keyingset = 0;
  if (!value.data) {
    return;
  }
  const int own = QVI_list_index_of(&scene->keyingsets, value.data);
  if (own >= 0) {
    scene->active_keyingset = own + 1;
    return;
  }
  // The scene's own list was searched first; this is reached when the set is not in it. A missing
  // built-in list counts as not found. Position 0 becomes -1, position 1 becomes -2, so built-in
  // sets cannot collide with 0, which means none.
  const int builtin =
      rna_builtin_keyingsets() ? QVI_list_index_of(rna_builtin_keyingsets(), value.data) : -1;
  if (builtin >= 0) {
    scene->active_keyingset = -(builtin + 1);
  }
}

// The public index is one below the stored number: a stored 1 (first scene set) reads as 0, a
// stored 0 (none) as -1, and a stored -1 (first built-in set) as -2.
static int rna_Scene_active_keying_set_index_get(PointerRNA *ptr)
{
  return static_cast<Scene *>(ptr->data)->active_keyingset - 1;
}

static void rna_Scene_active_keying_set_index_set(PointerRNA *ptr, int value)
{
  /* Stored one up; the largest index stays the largest instead of wrapping. */
  static_cast<Scene *>(ptr->data)->active_keyingset = value < INT_MAX ? value + 1 : INT_MAX;
}

/* The scene's keying sets, then the built-in ones; the iterator's flag marks the second list. */
static PointerRNA rna_Scene_all_keying_sets_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_KeyingSet, rna_iterator_listbase_get(iter));
}

// Moves an exhausted iterator from the scene's list to the built-in one. It does nothing while the
// iterator still has an item, and the flag stops a second switch: without it, reaching the end of
// the built-in list would start that list again and the iteration would not end.
static void rna_all_keying_sets_enter_builtin(CollectionIterator *iter)
{
  ListBaseIterator *internal = static_cast<ListBaseIterator *>(iter->internal);
  ListBase *builtin = rna_builtin_keyingsets();
  if (iter->valid || internal->flag || !builtin) {
    return;
  }
  internal->flag = 1;
  // Redirects the generic list iterator by hand, so later calls to rna_iterator_listbase_next
  // carry on through the built-in list. An empty built-in list leaves the iterator invalid.
  internal->link = static_cast<Link *>(builtin->first);
  iter->valid = internal->link != nullptr;
}

static void rna_Scene_all_keying_sets_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, &static_cast<Scene *>(ptr->data)->keyingsets, nullptr);
  // Needed here as well as in the next step: if the scene has no keying sets, the iterator is
  // invalid from the start and must go straight to the built-in ones.
  rna_all_keying_sets_enter_builtin(iter);
  if (iter->valid) {
    iter->ptr = rna_Scene_all_keying_sets_get(iter);
  }
}

static void rna_Scene_all_keying_sets_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  // Must come between the advance and the validity test, because it can turn an iterator that has
  // just run out into a valid one pointing at the first built-in set.
  rna_all_keying_sets_enter_builtin(iter);
  if (iter->valid) {
    iter->ptr = rna_Scene_all_keying_sets_get(iter);
  }
}

// Lets callers pass a null object and get a null base, so the setter and the unlink method need no
// null test of their own.
static Base *rna_scene_base_of(Scene *scene, Object *ob)
{
  return ob ? QKE_scene_find_base(ob, scene) : nullptr;
}

/* The objects of the bases, in base order. */
static PointerRNA rna_Scene_objects_item_get(CollectionIterator *iter)
{
  // The list holds bases, but the collection hands out the objects they refer to. An object is a
  // data-block in its own right, so its pointer is built from its ID and not derived from the
  // scene as its parent.
  Base *base = static_cast<Base *>(rna_iterator_listbase_get(iter));
  PointerRNA result;
  RNA_pointer_make_for_id(base ? &base->object->id : nullptr, &result);
  return result;
}

static void rna_Scene_objects_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, &static_cast<Scene *>(ptr->data)->base, nullptr);
  if (iter->valid) {
    iter->ptr = rna_Scene_objects_item_get(iter);
  }
}

static void rna_Scene_objects_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  if (iter->valid) {
    iter->ptr = rna_Scene_objects_item_get(iter);
  }
}

// basact refers to a base, so the object is fetched through it; with no active base the result is
// a null pointer.
static PointerRNA rna_Scene_active_object_get(PointerRNA *ptr)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  PointerRNA result;
  RNA_pointer_make_for_id(scene->basact ? &scene->basact->object->id : nullptr, &result);
  return result;
}

// An object is made active through its base in this scene. Null clears the active base, and so
// does an object that has no base here; neither case is reported.
static void rna_Scene_active_object_set(PointerRNA *ptr, PointerRNA value)
{
  Scene *scene = static_cast<Scene *>(ptr->data);
  scene->basact = rna_scene_base_of(scene, static_cast<Object *>(value.data));
}

/* The name after its two-letter type prefix. */
static const char *rna_id_plain_name(const ID *id)
{
  return id->name + 2;
}

// Creates a base for an object not yet in the scene and returns it, or null on failure. A null
// object fails without a report; a duplicate or a failed creation is reported. The object is
// tagged for recalculation but not evaluated here, which is why the description tells callers to
// run scene.update() afterwards.
static Base *rna_Scene_objects_link(Scene *scene, bContext *C, ReportList *reports, Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  /* The graph of a sorted scene answers without a walk over every base. */
  if (!DAG_scene_surely_lacks_object(scene, ob) && QKE_scene_find_base(ob, scene)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Object \"%s\" is already in scene \"%s\".",
                        rna_id_plain_name(&ob->id), rna_id_plain_name(&scene->id));
    return nullptr;
  }
  Base *base = QKE_scene_add_base(scene, ob);
  if (!base) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Object \"%s\" could not be linked.",
                        rna_id_plain_name(&ob->id));
    return nullptr;
  }
  // The new base holds a reference to the object, so its user count goes up. The unlink method
  // gives that user back; the two must stay paired.
  QKE_id_user_increment(&ob->id);
  base->lay = scene->lay;
  // The base always takes the scene's layers, but the object's own layers change only when this is
  // the context's current scene. An object linked into some other scene keeps its layers.
  if (C && CTX_get_scene(C) == scene) {
    ob->lay = scene->lay;
  }
  // Tag and base layers are set before the base is handed to the dependency graph for sorting, so
  // the graph sees it complete.
  ob->recalc |= OB_RECALC_ALL;
  DAG_sort_scene_bases_pushed(scene, base);
  return base;
}

static void rna_Scene_objects_unlink(Scene *scene, ReportList *reports, Object *ob)
{
  Base *base = rna_scene_base_of(scene, ob);
  if (!base) {
    QKE_report_list_add(reports, RPT_ERROR, "Object is not in this scene.");
    return;
  }
  // An active object in any mode other than 0 is refused. This check precedes every change, so a
  // refused call leaves the scene as it was.
  if (base == scene->basact && ob->mode != 0) {
    QKE_report_list_add(reports, RPT_ERROR, "Object must be in 'Object Mode' to unlink.");
    return;
  }
  // The active pointer must be dropped before the base is freed, or it would refer to released
  // memory.
  if (scene->basact == base) {
    scene->basact = nullptr;
  }
  /* The graph of a sorted scene lets a lone object go without a sort over every base. */
  DAG_sort_scene_bases_unlinking(scene, base);
  // Announced while the base is still allocated, since its address identifies the data that is
  // going away. The memory is released on the next step, and base must not be used after that.
  QKE_id_data_block_freed(&scene->id, base);
  MEM_free_block(base);
  // Returns the user taken when the object was linked. The object itself is not deleted here.
  QKE_id_user_decrement(&ob->id);
  DAG_flush_updates_of_current_scene(0);
  rna_notifier_add_global(NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
}

// Substitutes an empty string for null, so the method always has a string to return.
static const char *rna_Scene_statistics(Scene *scene)
{
  const char *text = ED_scene_stats_text(scene);
  return text ? text : "";
}

// Unlike writing frame_current, this evaluates the scene at once and ignores the preference about
// negative frames; only the frame limit applies.
static void rna_Scene_set_frame(Scene *scene, int frame)
{
  scene->r.cfra = rna_frame_clamp(frame, -SCENE_FRAME_LIMIT, SCENE_FRAME_LIMIT);
  // The mask has its low 20 bits set (0xFFFFF), one for each of the 20 layers, so evaluation is
  // not limited to the layers currently visible.
  QKE_scene_evaluate_frame(scene, (1 << 20) - 1);
  rna_notifier_add_global(NOTIFY_SCENE | NDATA_FRAME, scene);
}

// Handles what is already tagged, such as an object tagged by linking; it adds no tags itself.
static void rna_Scene_update(Scene *scene)
{
  QKE_scene_update_tagged(scene);
}

static KeyingSet *rna_Scene_add_keying_set(Scene *scene, ReportList *reports, const char *name,
                                           int absolute, int insertkey_needed,
                                           int insertkey_visual)
{
  // The booleans are packed into two separate flag words, and 0x2 has a different meaning in each:
  // absolute paths in the first, "only needed" in the second. Asking for both needed and visual
  // gives a keyingflag of 0x6.
  const short flag = absolute ? 0x2 : 0;
  const short keyingflag = short((insertkey_needed ? 0x2 : 0) | (insertkey_visual ? 0x4 : 0));
  KeyingSet *ks = QKE_keyingset_create(&scene->keyingsets, name, flag, keyingflag);
  if (!ks) {
    QKE_report_list_add(reports, RPT_ERROR, "Keying Set could not be added.");
    return nullptr;
  }
  // The list length equals the one-based number of its last entry, which is the form
  // active_keyingset stores. With two sets before the call the length becomes 3, and the getter
  // then reads position 2.
  scene->active_keyingset = QVI_list_count(&scene->keyingsets);
  return ks;
}

static TimeMarker *rna_TimeLine_add(Scene *scene, const char *name)
{
  // The struct is zero-filled, so fields not set below, the camera among them, start out empty.
  // The marker is selected and sits on frame 1 until the caller moves it.
  TimeMarker *marker = MEM_calloc_struct<TimeMarker>("TimeMarker");
  marker->flag = MARKER_SELECT;
  marker->frame = 1;
  // Copies at most what the name field can hold, so a longer name is shortened. Names are not made
  // unique.
  QVI_str_copy_bounded_utf8(marker->name, name, sizeof(marker->name));
  QVI_list_push_back(&scene->markers, marker);
  return marker;
}

static void rna_TimeLine_remove(Scene *scene, ReportList *reports, TimeMarker *marker)
{
  // Membership is checked by position in this scene's list before anything is unlinked or freed,
  // so a marker belonging to another scene is rejected with a report. The null test comes first
  // and also guards the name used in the message.
  if (!marker || QVI_list_index_of(&scene->markers, marker) < 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "TimelineMarker '%s' not found in action '%s'",
                        marker ? marker->name : "", rna_id_plain_name(&scene->id));
    return;
  }
  QVI_list_unlink(&scene->markers, marker);
  // The marker is off the list by now but still allocated, so its address can be announced before
  // the memory goes.
  QKE_id_data_block_freed(&scene->id, marker);
  MEM_free_block(marker);
}

// Common path for settings embedded in the Scene struct. The getters below pass the address of a
// member, so the result is not null, and the settings live exactly as long as the scene.
static PointerRNA rna_Scene_view(PointerRNA *ptr, StructRNA *type, void *data)
{
  return rna_pointer_derive_child(ptr, type, data);
}
static PointerRNA rna_Scene_render_get(PointerRNA *ptr)
{
  return rna_Scene_view(ptr, &RNA_RenderSettings, &static_cast<Scene *>(ptr->data)->r);
}
static PointerRNA rna_Scene_unit_settings_get(PointerRNA *ptr)
{
  return rna_Scene_view(ptr, &RNA_UnitSettings, &static_cast<Scene *>(ptr->data)->unit);
}
static PointerRNA rna_Scene_game_data_get(PointerRNA *ptr)
{
  return rna_Scene_view(ptr, &RNA_SceneGameData, &static_cast<Scene *>(ptr->data)->gm);
}

#else

// Bound to the Scene struct itself: this type has no data of its own and is merely a view that
// gives the "bases" collection extra members. The same holds for SceneObjects and TimelineMarkers,
// which is why their methods receive a Scene.
static void rna_def_scene_bases(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SceneBases", nullptr);
  RNA_def_struct_sdna(srna, "Scene");
  RNA_def_struct_ui_text_set(srna, "Scene Bases", "Collection of scene bases");

  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "basact");
  RNA_def_property_struct_type(prop, "ObjectBase");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Base", "Active object base in the scene");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, nullptr);
}

static void rna_def_scene_objects(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SceneObjects", nullptr);
  RNA_def_struct_sdna(srna, "Scene");
  RNA_def_struct_ui_text_set(srna, "Scene Objects", "Collection of scene objects");

  // The two flags account for the context and report list arguments that follow the scene in the
  // callback. The declared parameters come after those, in the same order as in the C++ signature.
  MethodRNA *func = RNA_def_function(srna, "link", "rna_Scene_objects_link",
                                     MF_USE_CONTEXT | MF_USE_REPORTS);
  func->description = "Link object to scene, run scene.update() after.";
  PropertyRNA *parm = RNA_def_property(func, "object", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Object");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "", "Object to add to scene.");
  rna_def_method_result(func, "base", "ObjectBase", "The newly created base.");

  func = RNA_def_function(srna, "unlink", "rna_Scene_objects_unlink", MF_USE_REPORTS);
  func->description = "Unlink object from scene.";
  parm = RNA_def_property(func, "object", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Object");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "", "Object to remove from scene.");

  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Object");
  // "active" here yields an Object while the scene stores a base, so both directions need a
  // callback. SceneBases can bind its own "active" straight to basact.
  RNA_def_property_pointer_funcs(prop, "rna_Scene_active_object_get",
                                 "rna_Scene_active_object_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Object", "Active object for this scene");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, nullptr);
}

static void rna_def_timeline_markers(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "TimelineMarkers", nullptr);
  RNA_def_struct_sdna(srna, "Scene");
  RNA_def_struct_ui_text_set(srna, "Timeline Markers", "Collection of timeline markers");

  MethodRNA *func = RNA_def_function(srna, "add", "rna_TimeLine_add", 0);
  func->description = "Add a timeline marker.";
  // The name has a default but is flagged required, so callers must supply it.
  PropertyRNA *parm = RNA_def_string_prop(func, "name", "Marker", 64, "",
                                          "New name for the marker (not unique).");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_method_result(func, "marker", "TimelineMarker", "Newly created timeline marker");

  func = RNA_def_function(srna, "remove", "rna_TimeLine_remove", MF_USE_REPORTS);
  func->description = "Remove a timeline marker.";
  parm = RNA_def_property(func, "marker", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "TimelineMarker");
  // A null marker is ruled out by the declaration, and the callback still copes with one.
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE);
  RNA_def_property_ui_text_set(parm, "", "Timeline marker to remove.");
}

static void rna_def_timeline_marker(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "TimelineMarker", nullptr);
  RNA_def_struct_sdna(srna, "TimeMarker");
  RNA_def_struct_ui_text_set(srna, "Marker", "Marker for noting points in the timeline");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, NOTIFY_ANIMATION, nullptr);
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "frame", PROP_INT, PROP_TIME);
  RNA_def_property_int_sdna(prop, nullptr, "frame");
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Frame", "The frame on which the timeline marker appears");
  RNA_def_property_update(prop, NOTIFY_ANIMATION, nullptr);

  prop = rna_def_field_flag(srna, "selected", "flag", MARKER_SELECT, "Select", nullptr);
  RNA_def_property_update(prop, NOTIFY_ANIMATION, nullptr);

  prop = rna_def_field_pointer(srna, "camera", "camera", "Object", "Camera");
  // Editable, but without PF_COUNTS_USERS, in contrast to the scene's world and grease pencil
  // pointers.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NOT_SELF);
  RNA_def_property_ui_text_set(prop, "Camera", "Camera this timeline sets to active");
}

static void rna_def_transform_orientation(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "TransformOrientation", nullptr);
  RNA_def_struct_sdna(srna, "TransformOrientation");
  RNA_def_struct_ui_text_set(srna, "TransformOrientation", "");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, nullptr);
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "matrix", PROP_FLOAT, PROP_MATRIX);
  RNA_def_property_float_sdna(prop, nullptr, "mat");
  // A 3 by 3 matrix, nine floats in total; the shape must match the "mat" field it is bound to.
  static const int matrix_size[2] = {3, 3};
  RNA_def_property_multi_array(prop, 2, matrix_size);
  RNA_def_property_add_flag(prop, PF_RAW_ARRAY);
  RNA_def_property_ui_text_set(prop, "Matrix", "");
  RNA_def_property_update(prop, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, nullptr);
}

// Shared setup for the frame properties. The range given here is a fixed outer limit; rules that
// depend on other frames, such as start not passing end, live in the setter named by set. A null
// set means the field is written directly. The property is returned so that a caller can refine
// it.
static PropertyRNA *def_frame(StructRNA *srna, const char *identifier, const char *field,
                              int min, const char *set, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_INT, PROP_TIME);
  RNA_def_property_int_sdna(prop, nullptr, field);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  if (set) {
    RNA_def_property_int_funcs(prop, nullptr, set, nullptr);
  }
  RNA_def_property_range(prop, min, SCENE_FRAME_LIMIT);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_FRAME, nullptr);
  return prop;
}

static void rna_def_scene_frames(StructRNA *srna)
{
  PropertyRNA *prop = def_frame(srna, "frame_current", "r.cfra", -SCENE_FRAME_LIMIT,
                                "rna_Scene_frame_current_set", "Current Frame");
  // Makes the update callback take a context, which it needs to seek the audio. The flag and the
  // callback's signature have to change together.
  RNA_def_property_add_flag(prop, PF_UPDATE_WITH_CONTEXT);
  // Repeats the notifier set by def_frame because this call supplies the notifier and the callback
  // as a pair.
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_FRAME, "rna_Scene_frame_current_update");
  def_frame(srna, "frame_start", "r.sfra", 0, "rna_Scene_frame_start_set", "Start Frame");
  def_frame(srna, "frame_end", "r.efra", 0, "rna_Scene_frame_end_set", "End Frame");
  prop = def_frame(srna, "frame_step", "r.frame_step", 0, nullptr, "Frame Step");
  RNA_def_property_ui_range(prop, 1, 100, 1, 0);
  def_frame(srna, "preview_range_frame_start", "r.psfra", -SCENE_FRAME_LIMIT,
            "rna_Scene_preview_range_frame_start_set", "Preview Range Start Frame");
  def_frame(srna, "preview_range_frame_end", "r.pefra", -SCENE_FRAME_LIMIT,
            "rna_Scene_preview_range_frame_end_set", "Preview Range End Frame");

  prop = rna_def_field_flag(srna, "use_preview_range", "r.flag", R_PREVIEWRANGE,
                            "Use Preview Range", nullptr);
  // The bit is read straight from r.flag, but writes go through a callback so that switching on
  // can fill in an unset range.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_Scene_use_preview_range_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_FRAME, nullptr);
}

static void rna_def_scene_audio(StructRNA *srna)
{
  // The values are the flag bits themselves and not running numbers: 8 is the frame drop bit in
  // the scene's flag, 2 stands for AUDIO_SYNC in the audio flag. They must match what the sync
  // mode getter returns and the setter compares against. The entry with a null identifier ends the
  // table.
  static const EnumPropertyItem sync_items[] = {
      {0, "NONE", 0, "No Sync", "Do not sync, play every frame"},
      {8, "FRAME_DROP", 0, "Frame Dropping", "Drop frames if playback is too slow"},
      {2, "AUDIO_SYNC", 0, "AV-sync", "Sync to audio playback, dropping frames"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem distance_items[] = {
      {0, "NONE", 0, "None", ""},
      {1, "INVERSE", 0, "Inverse", ""},
      {2, "INVERSE_CLAMPED", 0, "Inverse Clamped", ""},
      {3, "LINEAR", 0, "Linear", ""},
      {4, "LINEAR_CLAMPED", 0, "Linear Clamped", ""},
      {5, "EXPONENT", 0, "Exponent", ""},
      {6, "EXPONENT_CLAMPED", 0, "Exponent Clamped", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Rows marked 'b' are single bits and use the mask column; rows marked 'f' are floats and use
  // the minimum and maximum. frame_drop and sync_audio expose the same two bits that sync_mode
  // combines, so writing one of them can change the mode that is read. Speed of sound stops at
  // 0.01, which keeps it above zero.
  static const SettingRow rows[] = {
      {'b', "frame_drop", "flag", 0, 0, 0, 0x8, "Frame Dropping"},
      {'b', "mute_audio", "audio.flag", 0, 0, 0, AUDIO_MUTE, "Audio Muted"},
      {'b', "sync_audio", "audio.flag", 0, 0, 0, AUDIO_SYNC, "Audio Sync"},
      {'b', "scrub_audio", "audio.flag", 0, 0, 0, AUDIO_SCRUB, "Audio Scrubbing"},
      {'f', "speed_of_sound", "audio.speed_of_sound", PROP_NONE, 0.01, FLT_MAX, 0,
       "Speed of Sound"},
      {'f', "doppler_factor", "audio.doppler_factor", PROP_NONE, 0, FLT_MAX, 0,
       "Doppler Factor"},
  };
  rna_def_field_rows(srna, ROWS(rows), nullptr, NOTIFY_SCENE);

  // Has no field binding because its value is spread over two flag words; the callbacks do the
  // reading and writing.
  PropertyRNA *prop = RNA_def_property(srna, "sync_mode", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, sync_items);
  RNA_def_property_enum_funcs(prop, "rna_Scene_sync_mode_get", "rna_Scene_sync_mode_set",
                              nullptr);
  RNA_def_property_ui_text_set(prop, "Audio Sync", "How to sync playback");
  RNA_def_property_update(prop, NOTIFY_SCENE, nullptr);

  prop = rna_def_field_enum(srna, "distance_model", "audio.distance_model", distance_items,
                            "Distance Model", nullptr);
  RNA_def_property_update(prop, NOTIFY_SCENE, nullptr);
}

static void rna_def_scene_links(StructRNA *srna)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, "camera", "camera", "Object", "Camera");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, "rna_Scene_view_sync_update");

  // PF_COUNTS_USERS marks this pointer as one that holds a user on the world. The camera and the
  // background set are assigned without that flag.
  prop = rna_def_field_pointer(srna, "world", "world", "World", "World");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, NOTIFY_WORLD, nullptr);

  prop = rna_def_field_pointer(srna, "set", "set", "Scene", "Background Scene");
  // Reads use the field directly; writes go through the callback, which silently ignores a scene
  // that would close a loop.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_Scene_set_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NOT_SELF);
  RNA_def_property_ui_text_set(prop, "Background Scene", "Background set scene");
  RNA_def_property_update(prop, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, nullptr);

  prop = rna_def_field_pointer(srna, "grease_pencil", "gpd", "GreasePencil", "Grease Pencil Data");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);

  // Neither of these two is given PF_EDITABLE, unlike the camera and world above. The node tree
  // comes into being when use_nodes is switched on.
  rna_def_field_pointer(srna, "nodetree", "nodetree", "NodeTree", "Node Tree");
  rna_def_field_pointer(srna, "sequence_editor", "ed", "SequenceEditor", "Sequence Editor");

  prop = rna_def_field_pointer(srna, "tool_settings", "toolsettings", "ToolSettings",
                               "Tool Settings");
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  // These settings are embedded in the scene and not pointed to, so the definition names no field
  // and relies on a getter that builds the pointer. That also justifies PF_NEVER_NONE on each of
  // them.
  const struct {
    const char *identifier, *type, *get, *ui_name;
  } views[] = {
      {"render", "RenderSettings", "rna_Scene_render_get", "Render Data"},
      {"unit_settings", "UnitSettings", "rna_Scene_unit_settings_get", "Unit Settings"},
      {"game_data", "SceneGameData", "rna_Scene_game_data_get", "Game Data"},
  };
  for (const auto &v : views) {
    prop = rna_def_field_pointer(srna, v.identifier, nullptr, v.type, v.ui_name);
    RNA_def_property_pointer_funcs(prop, v.get, nullptr, nullptr);
    RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  }
}

static void rna_def_scene_collections(StructRNA *srna)
{
  PropertyRNA *prop = RNA_def_property(srna, "bases", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "base", nullptr);
  RNA_def_property_struct_type(prop, "ObjectBase");
  RNA_def_property_srna(prop, "SceneBases");
  RNA_def_property_ui_text_set(prop, "Bases", "");

  prop = RNA_def_property(srna, "objects", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Object");
  // Custom iteration because the underlying list links bases, not objects. Ending is left to the
  // generic list function, since begin starts the generic list iterator.
  RNA_def_property_collection_funcs(prop, "rna_Scene_objects_begin", "rna_Scene_objects_next",
                                    "rna_iterator_listbase_end", "rna_Scene_objects_item_get",
                                    nullptr, nullptr, nullptr);
  RNA_def_property_srna(prop, "SceneObjects");
  RNA_def_property_ui_text_set(prop, "Objects", "");

  prop = RNA_def_property(srna, "timeline_markers", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "markers", nullptr);
  RNA_def_property_struct_type(prop, "TimelineMarker");
  RNA_def_property_srna(prop, "TimelineMarkers");
  RNA_def_property_ui_text_set(prop, "Timeline Markers",
                               "Markers used in all timelines for the current scene");

  prop = RNA_def_property(srna, "orientations", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "transform_spaces", nullptr);
  RNA_def_property_struct_type(prop, "TransformOrientation");
  RNA_def_property_ui_text_set(prop, "Transform Orientations", "");

  prop = RNA_def_property(srna, "keying_sets", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "keyingsets", nullptr);
  RNA_def_property_struct_type(prop, "KeyingSet");
  RNA_def_property_ui_text_set(prop, "Absolute Keying Sets",
                               "Absolute Keying Sets for this Scene");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);

  // Joins two lists, so it cannot be bound to a single field the way keying_sets is. Built-in sets
  // appear after the scene's own.
  prop = RNA_def_property(srna, "all_keying_sets", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyingSet");
  RNA_def_property_collection_funcs(prop, "rna_Scene_all_keying_sets_begin",
                                    "rna_Scene_all_keying_sets_next",
                                    "rna_iterator_listbase_end", "rna_Scene_all_keying_sets_get",
                                    nullptr, nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "All Keying Sets",
                               "All Keying Sets available for use (Builtins and Absolute Keying "
                               "Sets for this Scene)");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);

  prop = RNA_def_property(srna, "active_keying_set", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyingSet");
  RNA_def_property_pointer_funcs(prop, "rna_Scene_active_keying_set_get",
                                 "rna_Scene_active_keying_set_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Keying Set",
                               "Active Keying Set used to insert/delete keyframes");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);

  prop = RNA_def_property(srna, "active_keying_set_index", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "active_keyingset");
  // The bound field is one-based with 0 for none, so both callbacks are needed to shift the value
  // by one.
  RNA_def_property_int_funcs(prop, "rna_Scene_active_keying_set_index_get",
                             "rna_Scene_active_keying_set_index_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Active Keying Set Index",
                               "Current Keying Set index (negative for 'builtin' and positive "
                               "for 'absolute')");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);
}

static void rna_def_scene_methods(StructRNA *srna)
{
  MethodRNA *func = RNA_def_function(srna, "statistics", "rna_Scene_statistics", 0);
  func->description = "Return scene statistics.";
  PropertyRNA *parm = RNA_def_string_prop(func, "statistics", "", 0, "Statistics", "");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "set_frame", "rna_Scene_set_frame", 0);
  func->description = "Set scene frame updating all objects immediately.";
  // The declared limits repeat the clamp in the callback, which also protects direct calls from
  // C++.
  parm = RNA_def_int_prop(func, "frame", 0, -SCENE_FRAME_LIMIT, SCENE_FRAME_LIMIT, "",
                          "Frame number to set.", -SCENE_FRAME_LIMIT, SCENE_FRAME_LIMIT);
  RNA_def_property_add_flag(parm, PF_REQUIRED);

  func = RNA_def_function(srna, "update", "rna_Scene_update", 0);
  func->description =
      "Update data tagged to be updated from previous access to data or operators.";

  func = RNA_def_function(srna, "add_keying_set", "rna_Scene_add_keying_set", MF_USE_REPORTS);
  func->description = "Add a new Keying Set to Scene.";
  // The result is declared first, but it takes no place among the arguments: name, absolute,
  // insertkey_needed and insertkey_visual must keep the order of the callback's parameters.
  rna_def_method_result(func, "keyingset", "KeyingSet", "Newly created Keying Set.");
  RNA_def_string_prop(func, "name", "KeyingSet", 64, "Name", "Name of Keying Set");
  RNA_def_boolean_prop(func, "absolute", 1, "Absolute",
                       "Keying Set defines specific paths/settings to be keyframed (i.e. is "
                       "not reliant on context info)");
  RNA_def_boolean_prop(func, "insertkey_needed", 0, "Insert Keyframes - Only Needed",
                       "Only insert keyframes where they're needed in the relevant F-Curves.");
  RNA_def_boolean_prop(func, "insertkey_visual", 0, "Insert Keyframes - Visual",
                       "Insert keyframes based on 'visual transforms'.");
}

static void rna_def_scene_type(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Scene", "ID");
  RNA_def_struct_sdna(srna, "Scene");
  RNA_def_struct_flag(srna, SF_ID);
  RNA_def_struct_ui_text_set(srna, "Scene",
                             "Scene consisting objects and defining time and render related "
                             "settings");

  rna_def_animation_data(srna);
  rna_def_scene_links(srna);
  rna_def_scene_collections(srna);
  rna_def_scene_frames(srna);
  rna_def_scene_audio(srna);

  PropertyRNA *prop = RNA_def_property(srna, "stamp_note", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "r.stamp_udata");
  RNA_def_property_ui_text_set(prop, "Stamp Note", "User define note for the render stamping");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, nullptr);

  prop = RNA_def_float_xyz_prop(srna, "cursor_location", 3, nullptr, -FLT_MAX, FLT_MAX,
                                "Cursor Location", "3D cursor location", -10000, 10000);
  RNA_def_property_float_sdna(prop, nullptr, "cursor");
  // The hard range is practically unlimited, so a script may place the cursor beyond 10000; the
  // limits here apply to the user interface.
  RNA_def_property_ui_range(prop, -10000, 10000, 10, 4);
  RNA_def_property_update(prop, NOTIFY_WINDOW, nullptr);

  prop = RNA_def_property(srna, "layers", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  // Starting from bit 1, the 20 array elements map to the low 20 bits of "lay". Writing goes
  // through a callback instead of setting bits one at a time.
  RNA_def_property_boolean_sdna(prop, nullptr, "lay", 1);
  RNA_def_property_array(prop, 20);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_Scene_layers_set");
  RNA_def_property_ui_text_set(prop, "Visible Layers", "Layers visible when rendering the scene");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_SCENE_LAYER, "rna_Scene_view_sync_update");

  prop = rna_def_field_flag(srna, "use_nodes", "use_nodes", 0x1, "Use Nodes",
                            "rna_Scene_use_nodes_update");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, "rna_Scene_use_nodes_update");

  prop = rna_def_field_flag(srna, "nla_tweakmode_on", "flag", 0x4, "NLA TweakMode", nullptr);
  // The tweak mode state can be read here but not written.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, NOTIFY_SPACE | NDATA_SPACE_GRAPH, nullptr);

  prop = rna_def_field_flag(srna, "use_gravity", "physics_settings.flag", 0x1, "Global Gravity",
                            "rna_Scene_physics_update");
  prop = RNA_def_property(srna, "gravity", PROP_FLOAT, PROP_ACCELERATION);
  RNA_def_property_float_sdna(prop, nullptr, "physics_settings.gravity");
  RNA_def_property_array(prop, 3);
  RNA_def_property_range(prop, -200, 200);
  RNA_def_property_ui_text_set(prop, "Gravity", "Constant acceleration in a given direction");
  // No notifier is sent (0); the callback resets the simulation caches of the scene's objects,
  // just as it does for use_gravity.
  RNA_def_property_update(prop, 0, "rna_Scene_physics_update");

  rna_def_scene_methods(srna);
}

// The scene type comes first although it refers to SceneBases, SceneObjects and the marker types
// defined after it. That works because types are referred to by name, as strings, so those strings
// must match the names given to RNA_def_struct.
void RNA_def_scene(QuorvixRNA *root)
{
  rna_def_scene_type(root);
  rna_def_scene_bases(root);
  rna_def_scene_objects(root);
  rna_def_timeline_markers(root);
  rna_def_timeline_marker(root);
  rna_def_transform_orientation(root);
}

#endif
