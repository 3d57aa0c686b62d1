/* The dopesheet's key-editing operators: each fills the animation context, runs a keyframe
 * loop or tool over the listed curves and refreshes them. */
#include "ED_dopesheet.h"
#include "action_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "ED_anim_channels.h"
#include "ED_keyframes_edit.h"
#include "ED_keyframes_general.h"
#include "ED_keyframing.h"
#include "ED_screen.h"
#include "ED_transform.h"

#include "QKE_action.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_id.h"
#include "QKE_nla_strips.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_templates.h"
#include "UI_view2d.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "event_codes.h"
#include "fcurve_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "notifier_codes.h"

#include <cfloat>
#include <climits>
#include <initializer_list>
#include <cmath>

namespace
{
// For operators that change keys. ANIMFILTER_NO_DUPLICATES matters because the loops work per list
// element: a curve listed twice would be edited twice, and a mirror done twice would undo itself.
constexpr int FILTER_EDITABLE_CURVES = ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY |
                                       ANIMFILTER_EDITABLE | ANIMFILTER_NO_DUPLICATES;
constexpr int FILTER_SELECTED_EDITABLE_CURVES = FILTER_EDITABLE_CURVES | ANIMFILTER_SELECTED;
// Leaves out ANIMFILTER_EDITABLE for operations that just read keys, such as copying, averaging
// and measuring extents, so locked curves can still take part.
constexpr int FILTER_VISIBLE_CURVES = ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY |
                                      ANIMFILTER_NO_DUPLICATES;
constexpr int FILTER_SELECTED_VISIBLE_CURVES = FILTER_VISIBLE_CURVES | ANIMFILTER_SELECTED;
// Chosen by operators in grease-pencil mode, where Channels skips the filter call and the loop
// over the list runs zero times.
constexpr int FILTER_EDITABLE_CHANNELS = ANIMFILTER_VISIBLE | ANIMFILTER_EDITABLE |
                                         ANIMFILTER_NO_DUPLICATES;

/* A filtered list, freed on scope exit. Grease-pencil mode lists nothing. */
struct Channels {
  ListBase list = {};
  Channels(AnimFilterContext *ac, int filter)
  {
    // With the filter skipped, list stays empty and first() returns null, so callers can loop
    // without testing the mode themselves.
    if (ac->datatype != ANIMCONTEXT_GPENCIL) {
      ANIM_animdata_filter(ac, &list, filter, ac->data, ac->datatype);
    }
  }
  ~Channels()
  {
    QVI_list_free_links(&list);
  }
  // The destructor frees the links, so a copy would lead to a second free of the same list.
  Channels(const Channels &) = delete;
  Channels &operator=(const Channels &) = delete;
  bAnimListElem *first() const
  {
    return static_cast<bAnimListElem *>(list.first);
  }
};

// key_data is an FCurve for ANIMKEY_FCURVE elements alone; null for the others lets callers skip
// them.
FCurve *curve_of(bAnimListElem *ale)
{
  return ale->datatype == ANIMKEY_FCURVE ? static_cast<FCurve *>(ale->key_data) : nullptr;
}

/* Runs body on the curve with its keys in scene time. */
template <typename Body> void in_scene_time(AnimFilterContext *ac, bAnimListElem *ale, Body body)
{
  FCurve *fcu = curve_of(ale);
  if (!fcu) {
    return;
  }
  // Keys are stored in the action's own time. With a mapping, they are moved to scene time for
  // body and moved back afterwards: if a strip shows action frame 1 at scene frame 101, body sees
  // that key at 101. Without a mapping the two times are the same and body runs directly.
  AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
  if (adt) {
    ANIM_fcurve_nla_map(adt, fcu, 0, 1);
  }
  body(fcu);
  if (adt) {
    // Uses the curve again after body, so body must neither remove the curve nor leave by an
    // exception; otherwise the keys would be lost or stay in scene time.
    ANIM_fcurve_nla_map(adt, fcu, 1, 1);
  }
}

bool context_get(bContext *C, AnimFilterContext *ac)
{
  return ANIM_filter_context_get(C, ac);
}

bool dopesheet_poll(bContext *C)
{
  return ED_poll_dopesheet_active(C) != 0;
}

// Shared ending of the editing operators: the listed data is refreshed first, then listeners are
// told, so what they redraw is already up to date. Call it after the last key change.
void finish_edit(bContext *C, AnimFilterContext *ac, unsigned int notifier)
{
  ANIM_keyframes_refresh(ac);
  WM_notifier_add(C, notifier, nullptr);
}

// Fills in what the operators share, so call it first and override afterwards, as ACTION_OT_new
// does with the poll. Setting on_exec is left to the caller.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = dopesheet_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// Adds the "type" choice that the exec functions read back and makes invoking the operator open a
// menu of it. The name must stay "type", since the exec functions look it up by that string.
PropertyRNA *type_property(wmOperatorType *ot, const EnumPropertyItem *items)
{
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, 0, "Type", "");
  return ot->menu_prop;
}

/* ---- new action ---- */

int action_new_exec(bContext *C, wmOperator *)
{
  bAction *act = QKE_action_create("Action");
  if (!act) {
    return OPERATOR_CANCELLED;
  }
  PointerRNA ptr = {};
  PropertyRNA *prop = nullptr;
  // prop stays null when no ID template is found in the context. The action is then still created
  // and keeps its first user, but is assigned to nothing.
  uiIDTemplateContextLookup(C, &ptr, &prop);
  if (prop) {
    /* the template's owner takes the user the action was made with */
    QKE_id_user_decrement(&act->id);
    PointerRNA idptr;
    RNA_pointer_make_for_id(&act->id, &idptr);
    // Assignment goes through the property system instead of a direct pointer write, and the
    // update call follows so that dependents see the new action.
    RNA_property_pointer_write(&ptr, prop, idptr);
    RNA_property_update_in_context(C, &ptr, prop);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- view and preview range ---- */

int previewrange_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac) || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  float min, max;
  // Without selected curves this yields the scene's own start and end, so the preview range is set
  // in that case too.
  dopesheet_keyframe_extents(&ac, &min, &max);
  ac.scene->r.flag |= R_PREVIEWRANGE;
  // Rounds to the nearest frame with halves going up: 12.5 becomes 13 and -3.5 becomes -3. A bare
  // int cast would cut towards zero and turn -3.6 into -3 instead of -4.
  ac.scene->r.psfra = int(std::floor(min + 0.5f));
  ac.scene->r.pefra = int(std::floor(max + 0.5f));
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, ac.scene);
  return OPERATOR_FINISHED;
}

int view_all_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  View2D *v2d = &ac.region->v2d;
  dopesheet_keyframe_extents(&ac, &v2d->cur.xmin, &v2d->cur.xmax);
  // The margin is taken before either edge moves, so both sides get the same tenth: keys from 1 to
  // 101 give a margin of 10 and a view from -9 to 111.
  const float margin = 0.1f * (v2d->cur.xmax - v2d->cur.xmin);
  v2d->cur.xmin -= margin;
  v2d->cur.xmax += margin;
  // Puts the top of the view at 0, where the channel rows begin, and makes it as tall as the mask,
  // which gives one view unit per mask unit vertically.
  v2d->cur.ymin = -float(v2d->mask.ymax - v2d->mask.ymin);
  v2d->cur.ymax = 0.0f;
  UI_view2d_sync_regions(CTX_get_screen(C), ac.area, v2d, 1);
  ED_area_mark_redraw(ac.area);
  return OPERATOR_FINISHED;
}

/* ---- copy and paste ---- */

int copy_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  if (ac.datatype == ANIMCONTEXT_GPENCIL) {
    // Reports success without touching the copy buffer, as there are no curves to copy in this
    // mode.
    return OPERATOR_FINISHED;
  }
  // Copying changes nothing, so curves that can't be edited are included. The tool gets the whole
  // list and picks the keys itself.
  Channels channels(&ac, FILTER_VISIBLE_CURVES);
  return ANIM_keyframes_copy_reporting(&ac, &channels.list, op->reports) ? OPERATOR_FINISHED
                                                                         : OPERATOR_CANCELLED;
}

int paste_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  if (ac.datatype != ANIMCONTEXT_GPENCIL) {
    // Unlike copying, pasting writes keys, so the targets must be editable and their channels
    // selected. If the tool fails, the function leaves before the refresh.
    Channels channels(&ac, FILTER_SELECTED_EDITABLE_CURVES);
    if (!ANIM_keyframes_paste_reporting(&ac, &channels.list, op->reports)) {
      return OPERATOR_CANCELLED;
    }
  }
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

/* ---- insert, duplicate, delete, clean, sample ---- */

const EnumPropertyItem insert_type_items[] = {{1, "ALL", 0, "All Channels", ""},
                                              {2, "SEL", 0, "Only Selected Channels", ""},
                                              {3, "GROUP", 0, "In Active Group", ""},
                                              {0, nullptr, 0, nullptr, nullptr}};

int keyframe_insert_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac) || ac.datatype == ANIMCONTEXT_GPENCIL || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // Values 2 and 3 narrow the list to selected channels or the active group. Everything else means
  // all editable curves, including 0, the default that type_property gives the property.
  const int filter = type == 2   ? FILTER_SELECTED_EDITABLE_CURVES
                     : type == 3 ? (FILTER_EDITABLE_CURVES | ANIMFILTER_ACTIVE_GROUP)
                                 : FILTER_EDITABLE_CURVES;
  const short flag = ANIM_keyframing_flags_get(ac.scene, true);
  Channels channels(&ac, filter);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    FCurve *fcu = curve_of(ale);
    if (!fcu) {
      continue;
    }
    AnimData *adt = ANIM_channel_nla_mapping(&ac, ale);
    float frame = float(ac.scene->r.cfra);
    // r.cfra is in scene time but keys are stored in action time, hence the unmap. If a strip
    // shows action frame 1 at scene frame 101, inserting at scene frame 101 has to write a key at
    // 1.
    if (adt) {
      frame = QKE_nla_tweak_time_remap(adt, frame, NLATIME_CONVERT_UNMAP);
    }
    // With an owning ID, the key goes in by path and index, along with the curve's group name if
    // it has one. Without an ID there is nothing to resolve the path on, so the curve's current
    // value is keyed directly.
    if (ale->id) {
      ANIM_keyframe_insert_path(ale->id, nullptr, fcu->grp ? fcu->grp->name : nullptr,
                                fcu->rna_path, fcu->array_index, frame, flag);
    } else {
      ANIM_fcurve_key_insert(fcu, frame, fcu->curval, 0);
    }
  }
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

int duplicate_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  Channels channels(&ac, ac.datatype == ANIMCONTEXT_GPENCIL ? FILTER_EDITABLE_CHANNELS
                                                            : FILTER_EDITABLE_CURVES);
  // Copies are made at the frames of their originals; moving them apart is left to the transform
  // started by duplicate_invoke.
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    ANIM_fcurve_selected_keys_duplicate(curve_of(ale));
  }
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

int duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  duplicate_exec(C, op);
  // The transform operator receives this operator's own properties, so the "mode" stored here is
  // the one it reads. Executing without invoke makes the copies and starts no transform.
  RNA_int_set(op->ptr, "mode", 17);
  WM_operator_call_by_name(C, "TRANSFORM_OT_transform", 1, op->ptr);
  return OPERATOR_FINISHED;
}

int delete_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  Channels channels(&ac, ac.datatype == ANIMCONTEXT_GPENCIL ? FILTER_EDITABLE_CHANNELS
                                                            : FILTER_EDITABLE_CURVES);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    FCurve *fcu = curve_of(ale);
    // Layer rows and rows without a curve have no keys that this tool can delete.
    if (ale->type == ANIMCHAN_GPLAYER || !fcu) {
      continue;
    }
    ANIM_fcurve_selected_keys_delete(fcu);
    /* a curve generated by its modifiers stays without keys */
    if (fcu->totvert == 0 && !QKE_fmodifier_list_has(&fcu->modifiers, 0, 3)) {
      // Checked after the deletion, so a curve that has just lost its last key goes too. fcu must
      // not be used past this call; the loop continues through ale, which is a separate list
      // element.
      ANIM_fcurve_remove_from_animdata(&ac, ale->adt, fcu);
    }
  }
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

int clean_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  if (ac.datatype == ANIMCONTEXT_GPENCIL) {
    // Passes the event on instead of finishing, so no refresh or notifier is issued for an edit
    // that didn't happen.
    return OPERATOR_PASS_THROUGH;
  }
  const float threshold = RNA_float_get(op->ptr, "threshold");
  Channels channels(&ac, FILTER_SELECTED_EDITABLE_CURVES);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    // The threshold is read once and applied to the selected channels' curves alone, a narrower
    // list than the one used for sampling.
    ANIM_fcurve_clean(curve_of(ale), threshold);
  }
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

int sample_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  if (ac.datatype == ANIMCONTEXT_GPENCIL) {
    return OPERATOR_PASS_THROUGH;
  }
  Channels channels(&ac, FILTER_EDITABLE_CURVES);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    // Works on keys in action time, with no mapping to scene time.
    ANIM_fcurve_sample(curve_of(ale));
  }
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

/* ---- curve and key types ---- */

const EnumPropertyItem handle_type_items[] = {
    {HD_FREE, "FREE", 0, "Free", ""},
    {HD_VECT, "VECTOR", 0, "Vector", ""},
    {HD_ALIGN, "ALIGNED", 0, "Aligned", ""},
    {0, "", 0, "", ""},
    {HD_AUTO, "AUTO", 0, "Auto", "Handles that are automatically adjusted upon moving the keyframe"},
    {4, "ANIM_CLAMPED", 0, "Auto Clamped", "Auto handles clamped to not overshoot"},
    {0, nullptr, 0, nullptr, nullptr}};
const EnumPropertyItem keyframe_type_items[] = {{BEZT_KEYTYPE_KEYFRAME, "KEYFRAME", 0, "Keyframe", ""},
                                                {BEZT_KEYTYPE_BREAKDOWN, "BREAKDOWN", 0, "Breakdown", ""},
                                                {BEZT_KEYTYPE_EXTREME, "EXTREME", 0, "Extreme", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};

/* Runs per curve of the editable curves outside grease-pencil mode, then refreshes. */
template <typename Body> int curves_type_exec(bContext *C, Body body)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  if (ac.datatype == ANIMCONTEXT_GPENCIL) {
    return OPERATOR_PASS_THROUGH;
  }
  Channels channels(&ac, FILTER_EDITABLE_CURVES);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    // The list isn't limited to selected channels, so narrowing the edit to selected keys is up to
    // body and its callbacks. Elements without a curve are skipped here, which lets body use fcu
    // without a null test.
    if (FCurve *fcu = curve_of(ale)) {
      body(fcu);
    }
  }
  // Sends the properties notifier, not the edit one used for inserting, moving or deleting, since
  // the keys stay at their frames.
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES);
  return OPERATOR_FINISHED;
}

int extrapolation_exec(bContext *C, wmOperator *op)
{
  const short type = short(RNA_enum_get(op->ptr, "type"));
  return curves_type_exec(C, [type](FCurve *fcu) {
    fcu->extend = type;
    /* the flat ends of automatic handles follow the extrapolation */
    QKE_fcurve_handles_unsettle(fcu);
  });
}

int interpolation_exec(bContext *C, wmOperator *op)
{
  // The callback depends on the chosen type alone, so it is looked up once and captured by value
  // for use on each curve.
  KeyframeEditFunc set = ANIM_keyframe_interpolation_get(short(RNA_enum_get(op->ptr, "type")));
  return curves_type_exec(C, [set](FCurve *fcu) {
    KeyframeEditState ked = {};
    // Handles are recalculated as the loop's closing step, since the new interpolation may need
    // them in a different shape.
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, set, QKE_fcurve_recalc_handles);
  });
}

int handle_type_exec(bContext *C, wmOperator *op)
{
  const int type = RNA_enum_get(op->ptr, "type");
  KeyframeEditFunc set = ANIM_keyframe_handles_get(short(type));
  // This test changes no keys; it is run first as a probe, and a nonzero loop result means that
  // the curve has a selected key.
  KeyframeEditFunc selected = ANIM_keyframe_test_get(KEYTEST_SELECTED);
  return curves_type_exec(C, [&](FCurve *fcu) {
    KeyframeEditState ked = {};
    /* curves without selected keys keep their clamping */
    if (!ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, selected, nullptr)) {
      return;
    }
    // Clamping is a flag on the whole curve, not on a key. Type 4 sets it and HD_AUTO clears it,
    // while the free, vector and aligned types leave it alone. It must be settled before the loop
    // below, whose last step recalculates the handles.
    if (type == 4) {
      fcu->flag |= FCURVE_AUTO_HANDLES;
    } else if (type == HD_AUTO) {
      fcu->flag &= ~FCURVE_AUTO_HANDLES;
    }
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, set, QKE_fcurve_recalc_handles);
  });
}

int keyframe_type_exec(bContext *C, wmOperator *op)
{
  KeyframeEditFunc set = ANIM_keyframe_type_get(short(RNA_enum_get(op->ptr, "type")));
  return curves_type_exec(C, [set](FCurve *fcu) {
    KeyframeEditState ked = {};
    // No handle recalculation is passed, because the key type is a label that leaves the curve's
    // shape as it is.
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, set, nullptr);
  });
}

/* ---- frame jump, snap, mirror ---- */

int frame_jump_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac) || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  // One state is shared by the whole list, so f1 gathers the sum of frames and i1 their count
  // across curves. Resetting it per curve would leave the average of the last one.
  KeyframeEditState ked = {};
  Channels channels(&ac, FILTER_VISIBLE_CURVES);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    // The sum has to be in scene time because r.cfra is, and curves from different strips can only
    // be averaged on a common scale.
    in_scene_time(&ac, ale, [&](FCurve *fcu) {
      ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, keyframe_average_cb, nullptr);
    });
  }
  // Guards the division and leaves the current frame alone when no key was counted. Keys at 10, 20
  // and 24 sum to 54 and give frame 18; keys at 10 and 11 average 10.5, which rounds up to 11.
  if (ked.i1 > 0) {
    ac.scene->r.cfra = int(std::floor(ked.f1 / float(ked.i1) + 0.5f));
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, ac.scene);
  return OPERATOR_FINISHED;
}

const EnumPropertyItem snap_type_items[] = {{1, "CFRA", 0, "Current frame", ""},
                                            {2, "NEAREST_FRAME", 0, "Nearest Frame", ""},
                                            {3, "NEAREST_SECOND", 0, "Nearest Second", ""},
                                            {4, "NEAREST_MARKER", 0, "Nearest Marker", ""},
                                            {0, nullptr, 0, nullptr, nullptr}};
const EnumPropertyItem mirror_type_items[] = {
    {1, "CFRA", 0, "By Times over Current frame", ""},
    {3, "XAXIS", 0, "By Values over Value=0", ""},
    {4, "MARKER", 0, "By Times over First Selected Marker", ""},
    {0, nullptr, 0, nullptr, nullptr}};

// Snapping and mirroring compare keys with the current frame or markers, which are in scene time,
// so the edit runs inside in_scene_time. Handles are recalculated there too, before the keys are
// mapped back.
void loop_in_scene_time(AnimFilterContext *ac, KeyframeEditState *ked, KeyframeEditFunc edit)
{
  Channels channels(ac, ac->datatype == ANIMCONTEXT_GPENCIL ? FILTER_EDITABLE_CHANNELS
                                                            : FILTER_EDITABLE_CURVES);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    in_scene_time(ac, ale, [&](FCurve *fcu) {
      ANIM_fcurve_keyframes_loop(ked, fcu, nullptr, edit, QKE_fcurve_recalc_handles);
    });
  }
}

int snap_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  // The menu value goes straight to the callback lookup and is compared with
  // SNAP_KEYS_NEAREST_MARKER, so the numbers in snap_type_items must agree with those constants.
  const short type = short(RNA_enum_get(op->ptr, "type"));
  KeyframeEditState ked = {};
  ked.scene = ac.scene;
  if (type == SNAP_KEYS_NEAREST_MARKER && ac.scene) {
    ked.list = ac.scene->markers; /* borrowed, not freed */
  }
  loop_in_scene_time(&ac, &ked, ANIM_keyframe_snap_get(type));
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

int mirror_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const short type = short(RNA_enum_get(op->ptr, "type"));
  KeyframeEditState ked = {};
  ked.scene = ac.scene;
  if (type == MIRROR_KEYS_MARKER) {
    // Picks the first flagged marker in list order, which need not be the earliest in time. Its
    // frame travels to the mirror callback in ked.f1.
    TimeMarker *marker = ac.scene ? static_cast<TimeMarker *>(ac.scene->markers.first) : nullptr;
    while (marker && !(marker->flag & 0x1)) {
      marker = marker->next;
    }
    if (!marker) {
      // With no marker there is no mirror line, so the operator ends before touching a key and
      // skips the refresh.
      return OPERATOR_FINISHED;
    }
    ked.f1 = float(marker->frame);
  }
  loop_in_scene_time(&ac, &ked, ANIM_keyframe_mirror_get(type));
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

/* ---- types ---- */

void ACTION_OT_new(wmOperatorType *ot)
{
  operator_base(ot, "New", "ACTION_OT_new", "Create new action");
  // Removes the poll set by operator_base, so creating an action isn't tied to an active
  // dopesheet. It has to come after that call, which would otherwise put the poll back.
  ot->on_poll = nullptr;
  ot->on_exec = action_new_exec;
}

void ACTION_OT_previewrange_set(wmOperatorType *ot)
{
  operator_base(ot, "Auto-Set Preview Range", "ACTION_OT_previewrange_set",
                "Set Preview Range based on extents of selected Keyframes");
  ot->on_exec = previewrange_exec;
}
void ACTION_OT_view_all(wmOperatorType *ot)
{
  operator_base(ot, "View All", "ACTION_OT_view_all", "Reset viewable area to show full keyframe range");
  ot->on_exec = view_all_exec;
}
void ACTION_OT_copy(wmOperatorType *ot)
{
  operator_base(ot, "Copy Keyframes", "ACTION_OT_copy", "Copy selected keyframes to the copy/paste buffer");
  ot->on_exec = copy_exec;
}
void ACTION_OT_paste(wmOperatorType *ot)
{
  operator_base(ot, "Paste Keyframes", "ACTION_OT_paste",
                "Paste keyframes from copy/paste buffer for the selected channels, starting on the current frame");
  ot->on_exec = paste_exec;
}
void ACTION_OT_keyframe_insert(wmOperatorType *ot)
{
  operator_base(ot, "Insert Keyframes", "ACTION_OT_keyframe_insert", "Insert keyframes for the specified channels");
  ot->on_exec = keyframe_insert_exec;
  type_property(ot, insert_type_items);
}
void ACTION_OT_duplicate(wmOperatorType *ot)
{
  operator_base(ot, "Duplicate Keyframes", "ACTION_OT_duplicate", "Make a copy of all selected keyframes");
  ot->on_exec = duplicate_exec;
  ot->on_invoke = duplicate_invoke;
  // The default matches the value duplicate_invoke writes. The property exists on this operator so
  // that it can be handed on to the transform.
  RNA_def_int_prop(ot->props_struct, "mode", 17, 0, INT_MAX, "Mode", "", 0, INT_MAX);
}
void ACTION_OT_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete Keyframes", "ACTION_OT_delete", "Remove all selected keyframes");
  ot->on_exec = delete_exec;
  // Deletion asks for confirmation when invoked; a direct execution runs delete_exec at once.
  ot->on_invoke = WM_operator_invoke_confirm;
}
void ACTION_OT_clean(wmOperatorType *ot)
{
  operator_base(ot, "Clean Keyframes", "ACTION_OT_clean", "Simplify F-Curves by removing closely spaced keyframes");
  ot->on_exec = clean_exec;
  // The threshold itself may go up to FLT_MAX, while the closing pair, 0 to 1000, bounds the
  // interface range.
  RNA_def_float_prop(ot->props_struct, "threshold", 0.001f, 0.0f, FLT_MAX, "Threshold", "", 0.0f, 1000.0f);
}
void ACTION_OT_sample(wmOperatorType *ot)
{
  operator_base(ot, "Sample Keyframes", "ACTION_OT_sample", "Add keyframes on every frame between the selected keyframes");
  ot->on_exec = sample_exec;
}
void ACTION_OT_extrapolation_type(wmOperatorType *ot)
{
  operator_base(ot, "Set Keyframe Extrapolation", "ACTION_OT_extrapolation_type",
                "Set extrapolation mode for selected F-Curves");
  ot->on_exec = extrapolation_exec;
  type_property(ot, ANIM_extrapolation_type_items);
}
void ACTION_OT_interpolation_type(wmOperatorType *ot)
{
  operator_base(ot, "Set Keyframe Interpolation", "ACTION_OT_interpolation_type",
                "Set interpolation mode for the F-Curve segments starting from the selected keyframes");
  ot->on_exec = interpolation_exec;
  type_property(ot, ANIM_interpolation_type_items);
}
void ACTION_OT_handle_type(wmOperatorType *ot)
{
  operator_base(ot, "Set Keyframe Handle Type", "ACTION_OT_handle_type", "Set type of handle for selected keyframes");
  ot->on_exec = handle_type_exec;
  type_property(ot, handle_type_items);
}
void ACTION_OT_keyframe_type(wmOperatorType *ot)
{
  operator_base(ot, "Set Keyframe Type", "ACTION_OT_keyframe_type", "Set type of keyframe for the seleced keyframes");
  ot->on_exec = keyframe_type_exec;
  type_property(ot, keyframe_type_items);
}
void ACTION_OT_frame_jump(wmOperatorType *ot)
{
  operator_base(ot, "Jump to Frame", "ACTION_OT_frame_jump",
                "Set the current frame to the average frame of the selected keyframes");
  ot->on_exec = frame_jump_exec;
}
void ACTION_OT_snap(wmOperatorType *ot)
{
  operator_base(ot, "Snap Keys", "ACTION_OT_snap", "Snap selected keyframes to the times specified");
  ot->on_exec = snap_exec;
  type_property(ot, snap_type_items);
}
void ACTION_OT_mirror(wmOperatorType *ot)
{
  operator_base(ot, "Mirror Keys", "ACTION_OT_mirror", "Flip selected keyframes over the selected mirror line");
  ot->on_exec = mirror_exec;
  type_property(ot, mirror_type_items);
}
} // namespace

// Widens one range over the selected visible curves and returns it in scene time: curves spanning
// 5 to 40 and 12 to 90 give 5 to 90. Both results are written in every case, so callers need no
// check of their own.
void dopesheet_keyframe_extents(AnimFilterContext *ac, float *r_min, float *r_max)
{
  float min = 1e9f, max = -1e9f;
  bool any = false;
  Channels channels(ac, FILTER_SELECTED_VISIBLE_CURVES);
  for (bAnimListElem *ale = channels.first(); ale; ale = ale->next) {
    FCurve *fcu = curve_of(ale);
    if (!fcu) {
      continue;
    }
    any = true;
    float start = 0.0f, end = 0.0f;
    QKE_fcurve_key_range(fcu, &start, &end);
    if (AnimData *adt = ANIM_channel_nla_mapping(ac, ale)) {
      // Both ends are mapped before they are compared, since curves in different strips have
      // different action times. This is the reverse of the unmap in keyframe_insert_exec.
      start = QKE_nla_tweak_time_remap(adt, start, NLATIME_CONVERT_MAP);
      end = QKE_nla_tweak_time_remap(adt, end, NLATIME_CONVERT_MAP);
    }
    min = std::fmin(min, start);
    max = std::fmax(max, end);
  }
  // Replaces the start values 1e9 and -1e9, which would otherwise come out as an inverted range.
  // The scene's frame range stands in, or -5 to 100 without a scene.
  if (!any) {
    min = ac->scene ? float(ac->scene->r.sfra) : -5.0f;
    max = ac->scene ? float(ac->scene->r.efra) : 100.0f;
  }
  *r_min = min;
  *r_max = max;
}

// Registers the select operators first, then the ones defined here. A new operator must be added
// to this list, because the keymap refers to operators by idname.
void dopesheet_operatortypes(void)
{
  dopesheet_select_operatortypes();
  WM_operatortype_register(ACTION_OT_snap);
  WM_operatortype_register(ACTION_OT_mirror);
  WM_operatortype_register(ACTION_OT_frame_jump);
  WM_operatortype_register(ACTION_OT_handle_type);
  WM_operatortype_register(ACTION_OT_interpolation_type);
  WM_operatortype_register(ACTION_OT_extrapolation_type);
  WM_operatortype_register(ACTION_OT_keyframe_type);
  WM_operatortype_register(ACTION_OT_sample);
  WM_operatortype_register(ACTION_OT_clean);
  WM_operatortype_register(ACTION_OT_delete);
  WM_operatortype_register(ACTION_OT_duplicate);
  WM_operatortype_register(ACTION_OT_keyframe_insert);
  WM_operatortype_register(ACTION_OT_copy);
  WM_operatortype_register(ACTION_OT_paste);
  WM_operatortype_register(ACTION_OT_new);
  WM_operatortype_register(ACTION_OT_previewrange_set);
  WM_operatortype_register(ACTION_OT_view_all);
}

void dopesheet_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Dopesheet", SPACE_ACTION, 0);
  // One row per click variant of the same operator. Properties are written only where a field is
  // set, so a plain click leaves them at their defaults, while Shift+Alt turns on both extend and
  // column.
  struct Click {
    short modifier;
    bool extend, column;
    int left_right;
  };
  for (const Click &c : {Click{0, false, false, 0}, Click{KM_ALT, false, true, 0},
                         Click{KM_SHIFT, true, false, 0}, Click{KM_SHIFT | KM_ALT, true, true, 0},
                         Click{KM_CTRL, false, false, -1}}) {
    wmKeyMapItem *kmi =
        WM_keymap_item_add(km, "ACTION_OT_clickselect", SELECTMOUSE, WM_EVENT_PRESS, c.modifier, 0);
    if (c.extend) {
      wm_keymap_item_boolean_set(kmi, "extend", true);
    }
    if (c.column) {
      wm_keymap_item_boolean_set(kmi, "column", true);
    }
    if (c.left_right) {
      wm_keymap_item_int_set(kmi, "left_right", c.left_right);
    }
  }
  WM_keymap_item_add(km, "ACTION_OT_select_all_toggle", A, WM_EVENT_PRESS, 0, 0);
  // The same operator as plain A, with "invert" set on this key item alone; the flag separates the
  // two behaviours.
  wm_keymap_item_boolean_set(
      WM_keymap_item_add(km, "ACTION_OT_select_all_toggle", I, WM_EVENT_PRESS, KM_CTRL, 0),
      "invert", true);
  WM_keymap_item_add(km, "ACTION_OT_select_border", B, WM_EVENT_PRESS, 0, 0);
  wm_keymap_item_boolean_set(
      WM_keymap_item_add(km, "ACTION_OT_select_border", B, WM_EVENT_PRESS, KM_ALT, 0),
      "axis_range", true);
  // The array index is the mode: K selects columns in mode 0, Ctrl+K in mode 1, Shift+K in mode 2
  // and Alt+K in mode 3. Reordering the modifiers changes what the shortcuts do.
  const short column_modifiers[4] = {0, KM_CTRL, KM_SHIFT, KM_ALT};
  for (int mode = 0; mode < 4; mode++) {
    wm_keymap_item_int_set(WM_keymap_item_add(km, "ACTION_OT_select_column", K, WM_EVENT_PRESS,
                                              column_modifiers[mode], 0),
                           "mode", mode);
  }
  WM_keymap_item_add(km, "ACTION_OT_select_more", NUMPAD_PLUS, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "ACTION_OT_select_less", NUMPAD_MINUS, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "ACTION_OT_select_linked", L, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_frame_jump", S, WM_EVENT_PRESS, KM_CTRL | KM_SHIFT, 0);
  WM_keymap_item_add(km, "ACTION_OT_snap", S, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "ACTION_OT_mirror", M, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "ACTION_OT_handle_type", H, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_interpolation_type", T, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "ACTION_OT_extrapolation_type", E, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "ACTION_OT_keyframe_type", R, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_clean", O, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_sample", O, WM_EVENT_PRESS, KM_SHIFT, 0);
  // Three keys lead to the same delete operator, so a change to its properties has to be repeated
  // for each item.
  WM_keymap_item_add(km, "ACTION_OT_delete", X, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_delete", DEL, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_delete", BACK_SPACE, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_duplicate", D, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "ACTION_OT_keyframe_insert", I, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ACTION_OT_copy", C, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "ACTION_OT_paste", V, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "ACTION_OT_previewrange_set", P, WM_EVENT_PRESS, KM_CTRL | KM_ALT, 0);
  WM_keymap_item_add(km, "ACTION_OT_view_all", HOME, WM_EVENT_PRESS, 0, 0);
  // Belongs to the general channel operators and isn't registered by dopesheet_operatortypes.
  WM_keymap_item_add(km, "ANIM_OT_channels_editable_toggle", TAB, WM_EVENT_PRESS, 0, 0);
  // Adds the transform shortcuts to this same keymap, after the dopesheet's own items.
  ED_transform_keymap_items_for_space(keyconf, km, SPACE_ACTION);
}
