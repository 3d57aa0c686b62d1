/* The graph editor's key-editing operators: each fills the animation context, runs a keyframe
 * loop or tool over the listed curves (in scene time and display units where the keys are
 * compared with the view) and refreshes them. */
#include "ED_graph.h"
#include "graph_intern.h"

#include "AUD_Waveform.h"
#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "ED_keyframes_edit.h"
#include "ED_keyframes_general.h"
#include "ED_keyframing.h"
#include "ED_screen.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"
#include "QKE_report.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "anim_types.h"
#include "curve_types.h"
#include "event_codes.h"
#include "fcurve_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "notifier_codes.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
// Implements the operators that edit, bake and jump to keys in the graph editor, and registers
// their types. An operator's exec fills an animation context, lists the curves that pass a filter,
// runs a tool or keyframe callback on them and then refreshes and notifies. Invoke functions turn
// a click or menu choice into operator properties, which exec reads back. Edits that compare keys
// with the view run inside in_view_space, which converts the keys and must convert them back. The
// filters below build on one another, from visible to editable to selected.
constexpr int FILTER_VISIBLE = ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY |
                               ANIMFILTER_CURVE_VISIBLE | ANIMFILTER_NO_DUPLICATES;
constexpr int FILTER_EDITABLE = FILTER_VISIBLE | ANIMFILTER_EDITABLE;
constexpr int FILTER_SELECTED_EDITABLE = FILTER_EDITABLE | ANIMFILTER_SELECTED;

/* A filtered list, freed on scope exit. */
struct Curves {
  // Owns the list elements, not the curves they point to. It is often used as a temporary, in
  // which case the list is freed at the end of that statement, before the refresh.
  ListBase list = {};
  Curves(AnimFilterContext *ac, int filter)
  {
    ANIM_animdata_filter(ac, &list, filter, ac->data, ac->datatype);
  }
  ~Curves()
  {
    QVI_list_free_links(&list);
  }
  // Copying is forbidden because both copies would free the same elements.
  Curves(const Curves &) = delete;
  Curves &operator=(const Curves &) = delete;
  // Skips elements without a curve. The next pointer is read after body returns, so body may
  // remove the curve but must not free the element.
  template <typename Body> void each(Body body) const
  {
    for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
      if (auto *fcu = static_cast<FCurve *>(ale->data)) {
        body(ale, fcu);
      }
    }
  }
};

// The refresh comes first, so that whoever reacts to the notifier finds the curves up to date.
void finish_edit(bContext *C, AnimFilterContext *ac, unsigned int notifier)
{
  ANIM_keyframes_refresh(ac);
  WM_notifier_add(C, notifier, nullptr);
}

/* Runs body with the curve's keys in scene time (key points only) and display units. */
template <typename Body>
void in_view_space(AnimFilterContext *ac, bAnimListElem *ale, FCurve *fcu, short unit_flags,
                   Body body)
{
  // Units are applied first and time second, and the undoing runs in reverse order. The same
  // unit_flags go into both unit calls so that the second reverts just what the first changed.
  // body works on the converted keys, and whatever it writes is converted back with them.
  AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
  ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, unit_flags);
  if (adt) {
    ANIM_fcurve_nla_map(adt, fcu, 0, 1);
  }
  body();
  if (adt) {
    ANIM_fcurve_nla_map(adt, fcu, 1, 1);
  }
  ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, short(unit_flags | ANIM_UNITCONV_RESTORE));
}

// Fills the part that most operator types here share. The flags register the operator and give it
// an undo step, so an exec that returns finished can be undone.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   bool (*poll)(bContext *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void type_property(wmOperatorType *ot, const EnumPropertyItem *items, int default_value = 0)
{
  // Invoking opens a menu of the items, and the chosen value reaches exec through the property
  // "type". An operator that uses this must not need an invoke function of its own.
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, default_value, "Type", "");
}

/* ---- insert ---- */

int keyframe_insert_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac) || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  // Type 2 is "Only Selected Channels" in the items of GRAPH_OT_keyframe_insert; any other value
  // takes all editable curves.
  const int filter = RNA_enum_get(op->ptr, "type") == 2 ? FILTER_SELECTED_EDITABLE
                                                        : FILTER_EDITABLE;
  const short flag = ANIM_keyframing_flags_get(ac.scene, true);
  const float cfra = float(ac.scene->r.cfra);
  Curves(&ac, filter).each([&](bAnimListElem *ale, FCurve *fcu) {
    // With an owning ID the key is inserted through the curve's path, in scene time.
    if (ale->id) {
      /* the path insert maps the frame into the action's time itself */
      ANIM_keyframe_insert_path(ale->id, nullptr, fcu->grp ? fcu->grp->name : nullptr,
                                fcu->rna_path, fcu->array_index, cfra, flag);
    } else {
      // Without an ID there is no path to insert by, so the curve's current value is keyed
      // directly. This insert takes the action's own time, so the frame has to be converted first.
      AnimData *adt = ANIM_channel_nla_mapping(&ac, ale);
      const float frame = adt ? QKE_nla_tweak_time_remap(adt, cfra, NLATIME_CONVERT_UNMAP) : cfra;
      ANIM_fcurve_key_insert(fcu, frame, fcu->curval, 0);
    }
  });
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

// Inserts one key on the active curve from the properties "frame" and "value", which are in view
// coordinates.
int click_insert_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  bAnimListElem *ale = graph_active_channel_get(&ac);
  auto *fcu = ale ? static_cast<FCurve *>(ale->data) : nullptr;
  if (!fcu) {
    // The element from graph_active_channel_get belongs to this function and is freed on each way
    // out, including the one where it holds no curve.
    if (ale) {
      MEM_free_block(ale);
    }
    return OPERATOR_CANCELLED;
  }
  AnimData *adt = ANIM_channel_nla_mapping(&ac, ale);
  float frame = RNA_float_get(op->ptr, "frame");
  // The click gives scene time, while the curve stores the action's time.
  if (adt) {
    frame = QKE_nla_tweak_time_remap(adt, frame, NLATIME_CONVERT_UNMAP);
  }
  // The factor is asked for in the direction opposite to drawing, from display units back to
  // stored ones. If an angle is shown in degrees, a click at 90 is stored in radians.
  const float value =
      RNA_float_get(op->ptr, "value") * ANIM_unit_map_factor(ac.scene, ale->id, fcu, true);
  ANIM_fcurve_key_insert(fcu, frame, value, 0);
  MEM_free_block(ale);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
  return OPERATOR_FINISHED;
}

int click_insert_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  float x = 0.0f, y = 0.0f;
  UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &x, &y);
  // The position goes through the properties so that exec does the same work for a click as for
  // values passed by a caller.
  RNA_float_set(op->ptr, "frame", x);
  RNA_float_set(op->ptr, "value", y);
  return click_insert_exec(C, op);
}

/* ---- copy and paste ---- */

int copy_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  // Copying leaves the curves unchanged, so locked ones are included and no refresh follows.
  Curves curves(&ac, FILTER_VISIBLE);
  return ANIM_keyframes_copy_reporting(&ac, &curves.list, op->reports) ? OPERATOR_FINISHED
                                                                       : OPERATOR_CANCELLED;
}

int paste_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  // The list is a named variable because the paste takes its address. It stays alive until the
  // function returns.
  Curves curves(&ac, FILTER_SELECTED_EDITABLE);
  // On failure the tool has filled the reports, and the function leaves without refresh or
  // notifier.
  if (!ANIM_keyframes_paste_reporting(&ac, &curves.list, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

/* ---- duplicate, delete, clean, sample, smooth ---- */

/* Runs tool on every curve of filter, then refreshes with notifier. */
template <typename Tool>
int curves_exec(bContext *C, int filter, unsigned int notifier, Tool tool)
{
  // The common frame of the simple tools. tool is called during this function, so lambdas that
  // capture locals of the caller by reference stay valid.
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  Curves(&ac, filter).each([&](bAnimListElem *ale, FCurve *fcu) { tool(&ac, ale, fcu); });
  finish_edit(C, &ac, notifier);
  return OPERATOR_FINISHED;
}

// The copies are made in place on their originals' curves; moving them away is left to
// duplicate_invoke.
int duplicate_exec(bContext *C, wmOperator *)
{
  return curves_exec(C, FILTER_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT,
                     [](AnimFilterContext *, bAnimListElem *, FCurve *fcu) {
                       ANIM_fcurve_selected_keys_duplicate(fcu);
                     });
}

int duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  duplicate_exec(C, op);
  // The properties are handed on to the transform operator, which finds "mode" among them. That is
  // why GRAPH_OT_duplicate defines a property its own exec doesn't read.
  RNA_int_set(op->ptr, "mode", 1);
  WM_operator_call_by_name(C, "TRANSFORM_OT_transform", 1, op->ptr);
  return OPERATOR_FINISHED;
}

// Deletes the selected keys and then drops a curve that has become empty. The removal goes through
// the animation data in ale->adt, so the owner's list is updated too.
int delete_exec(bContext *C, wmOperator *)
{
  return curves_exec(C, FILTER_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT,
                     [](AnimFilterContext *ac, bAnimListElem *ale, FCurve *fcu) {
                       ANIM_fcurve_selected_keys_delete(fcu);
                       /* a curve its modifiers generate stays without keys */
                       if (fcu->totvert == 0 &&
                           !QKE_fmodifier_list_has(&fcu->modifiers, 0, FMI_TYPE_GENERATE_CURVE)) {
                         ANIM_fcurve_remove_from_animdata(ac, ale->adt, fcu);
                       }
                     });
}

// Works on selected curves, unlike the neighbouring tools, which take any editable curve. The
// threshold is read once and copied into the lambda.
int clean_exec(bContext *C, wmOperator *op)
{
  const float threshold = RNA_float_get(op->ptr, "threshold");
  return curves_exec(C, FILTER_SELECTED_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT,
                     [threshold](AnimFilterContext *, bAnimListElem *, FCurve *fcu) {
                       ANIM_fcurve_clean(fcu, threshold);
                     });
}

// The range to fill is found by the tool from the selected keys of each curve, so no frame range
// is passed, in contrast to bake_exec.
int sample_exec(bContext *C, wmOperator *)
{
  return curves_exec(C, FILTER_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT,
                     [](AnimFilterContext *, bAnimListElem *, FCurve *fcu) {
                       ANIM_fcurve_sample(fcu);
                     });
}

int smooth_exec(bContext *C, wmOperator *)
{
  return curves_exec(C, FILTER_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT,
                     [](AnimFilterContext *, bAnimListElem *, FCurve *fcu) {
                       ANIM_fcurve_smooth(fcu);
                     });
}

/* ---- bake and sound bake ---- */

/* Replaces the curve's keys by samples over start..end, its driver detached. */
void curve_bake(FCurve *fcu, void *data, int start, int end, FcuSampleFunc sample)
{
  // Without its driver the curve is sampled as a plain function of time. The driver is kept aside
  // and restored, so baking replaces the keys but not the driver.
  ChannelDriver *driver = fcu->driver;
  fcu->driver = nullptr;
  QKE_fcurve_bake_samples(fcu, data, start, end, sample);
  fcu->driver = driver;
}

// Bakes the selected curves over the scene's frame range by evaluating the curves themselves.
int bake_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac) || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  const RenderData &r = ac.scene->r;
  const bool preview = r.flag & R_PREVIEWRANGE;
  // An active preview range takes precedence: with a preview of 10 to 50 in a scene of 1 to 250,
  // frames 10 to 50 are baked.
  const int start = preview ? r.psfra : r.sfra, end = preview ? r.pefra : r.efra;
  Curves(&ac, FILTER_SELECTED_EDITABLE).each([&](bAnimListElem *, FCurve *fcu) {
    curve_bake(fcu, nullptr, start, end, fcurve_sample_value_cb);
  });
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

// Hands the sound data to sound_sample_cb. data is the buffer allocated by the audio call and
// freed in sound_bake_exec, length its number of samples, and cfra the frame that sample 0 belongs
// to.
struct SoundSamples {
  float *data;
  int length;
  int cfra;
};

float sound_sample_cb(FCurve *, void *data, float time)
{
  auto *samples = static_cast<SoundSamples *>(data);
  // With cfra 10 and length 100, frame 12 reads sample 2, and frame 110 gives index 100, which is
  // past the end and yields 0.
  const int index = int(time - float(samples->cfra));
  return index >= 0 && index < samples->length ? samples->data[index] : 0.0f;
}

// Turns a sound file into one array of samples and bakes it into the selected curves, starting at
// the current frame.
int sound_bake_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac) || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  char path[1024];
  RNA_string_get(op->ptr, "path", path);
  // A base of zero or less is replaced by 1 to avoid dividing by it. A rate of 50 with base 2
  // gives 25 samples per second, so that one sample matches one frame.
  const float fps_base = ac.scene->r.frs_sec_base > 0.0f ? ac.scene->r.frs_sec_base : 1.0f;
  const int rate = int(float(ac.scene->r.frs_sec) / fps_base);
  SoundSamples samples = {nullptr, 0, ac.scene->r.cfra};
  samples.data = AUD_file_bake_samples(
      path, RNA_float_get(op->ptr, "low"), RNA_float_get(op->ptr, "high"),
      RNA_float_get(op->ptr, "attack"), RNA_float_get(op->ptr, "release"),
      RNA_float_get(op->ptr, "threshold"), RNA_boolean_get(op->ptr, "accumulate") != 0,
      RNA_boolean_get(op->ptr, "additive") != 0, RNA_boolean_get(op->ptr, "square") != 0,
      RNA_float_get(op->ptr, "sthreshold"), rate, &samples.length);
  // Nothing was allocated in this case, so there is nothing to free before leaving.
  if (!samples.data) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Unsupported audio format");
    return OPERATOR_CANCELLED;
  }
  // The end is inclusive: a current frame of 10 and 100 samples give 10 to 109, the range for
  // which the callback has data.
  const int start = samples.cfra, end = samples.cfra + samples.length - 1;
  Curves(&ac, FILTER_SELECTED_EDITABLE).each([&](bAnimListElem *, FCurve *fcu) {
    curve_bake(fcu, &samples, start, end, sound_sample_cb);
  });
  // The buffer is shared by all baked curves, so it is freed after the loop. The curves keep the
  // values the bake took from it.
  MEM_free_block(samples.data);
  finish_edit(C, &ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

// Checks the context before the file browser opens, so the user isn't asked for a file that
// couldn't be baked.
int sound_bake_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  return WM_operator_invoke_filebrowser(C, op, event);
}

/* ---- extrapolation, interpolation, handle types ---- */

const EnumPropertyItem handle_type_items[] = {
    {HD_FREE, "FREE", 0, "Free", ""},
    {HD_VECT, "VECTOR", 0, "Vector", ""},
    {HD_ALIGN, "ALIGNED", 0, "Aligned", ""},
    {0, "", 0, "", ""},
    {HD_AUTO, "AUTO", 0, "Auto",
     "Handles that are automatically adjusted upon moving the keyframe. Whole curve"},
    {4, "ANIM_CLAMPED", 0, "Auto Clamped",
     "Auto handles clamped to not overshoot. Whole curve"},
    {0, nullptr, 0, nullptr, nullptr}};

int extrapolation_exec(bContext *C, wmOperator *op)
{
  const short type = short(RNA_enum_get(op->ptr, "type"));
  return curves_exec(C, FILTER_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES,
                     [type](AnimFilterContext *, bAnimListElem *, FCurve *fcu) {
                       // The mode is a property of the whole curve, so no loop over its keys is
                       // needed.
                       fcu->extend = type;
                       /* the flat ends of automatic handles follow the extrapolation */
                       QKE_fcurve_handles_unsettle(fcu);
                     });
}

int interpolation_exec(bContext *C, wmOperator *op)
{
  // The callback for the chosen type is looked up once and used for every curve.
  KeyframeEditFunc set = ANIM_keyframe_interpolation_get(short(RNA_enum_get(op->ptr, "type")));
  return curves_exec(C, FILTER_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES,
                     [set](AnimFilterContext *, bAnimListElem *, FCurve *fcu) {
                       // A fresh state for each curve. The handles are recalculated after the loop
                       // because a new interpolation can change what they should look like.
                       KeyframeEditState ked = {};
                       ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, set,
                                                  QKE_fcurve_recalc_handles);
                     });
}

// Works in two loops per curve: the first just asks whether something is selected, the second sets
// the handle type and recalculates the handles.
int handle_type_exec(bContext *C, wmOperator *op)
{
  const int type = RNA_enum_get(op->ptr, "type");
  KeyframeEditFunc set = ANIM_keyframe_handles_get(short(type));
  KeyframeEditFunc any_selected = ANIM_keyframe_test_get(KEYTEST_SELECTED);
  return curves_exec(C, FILTER_EDITABLE, NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES,
                     [&](AnimFilterContext *, bAnimListElem *, FCurve *fcu) {
                       KeyframeEditState ked = {};
                       // Handles are included in the test, so a curve with nothing but a handle
                       // selected is edited too.
                       ked.iter_flags = KEYFRAME_ITER_INCL_HANDLES;
                       /* curves without a selected key keep their clamping */
                       if (!ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, any_selected,
                                                       nullptr)) {
                         return;
                       }
                       // 4 is the "Auto Clamped" entry of handle_type_items. It switches the
                       // curve's flag on, plain Auto switches it off, and the other types leave it
                       // as it is. The flag has to be set before the second loop, whose last step
                       // recalculates the handles.
                       if (type == 4) {
                         fcu->flag |= FCURVE_AUTO_HANDLES;
                       } else if (type == HD_AUTO) {
                         fcu->flag &= ~FCURVE_AUTO_HANDLES;
                       }
                       KeyframeEditState edit = {};
                       ANIM_fcurve_keyframes_loop(&edit, fcu, nullptr, set,
                                                  QKE_fcurve_recalc_handles);
                     });
}

/* ---- frame jump, snap, mirror ---- */

int frame_jump_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac) || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  // One state for all curves: f1 sums the times, f2 the values and i1 counts the keys. It must
  // stay outside the loop, or the average would cover one curve alone.
  KeyframeEditState ked = {};
  Curves(&ac, FILTER_VISIBLE).each([&](bAnimListElem *ale, FCurve *fcu) {
    // The keys are averaged in scene time and display units, so the results can be used directly
    // as current frame and cursor value. Only key points are read, so the handles need no unit
    // conversion.
    in_view_space(&ac, ale, fcu, ANIM_UNITCONV_ONLYKEYS, [&] {
      ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, keyframe_average_cb, nullptr);
    });
  });
  // Without a counted key the frame and cursor stay as they are, and no division by zero happens.
  if (ked.i1 > 0) {
    // Rounds to the nearest frame, halves upwards: keys at 10 and 11 average 10.5 and give frame
    // 11. floor does this for negative frames too, so -2.5 gives -2.
    ac.scene->r.cfra = int(std::floor(ked.f1 / float(ked.i1) + 0.5f));
    if (SpaceIpo *sipo = graph_space_of_area(ac.area)) {
      sipo->cursorVal = ked.f2 / float(ked.i1);
    }
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, ac.scene);
  return OPERATOR_FINISHED;
}

// The numbers are passed straight to ANIM_keyframe_snap_get and compared with the SNAP_KEYS
// constants, so they must agree with them. The order here is just the order in the menu.
const EnumPropertyItem snap_type_items[] = {{1, "CFRA", 0, "Current Frame", ""},
                                            {6, "VALUE", 0, "Cursor Value", ""},
                                            {2, "NEAREST_FRAME", 0, "Nearest Frame", ""},
                                            {3, "NEAREST_SECOND", 0, "Nearest Second", ""},
                                            {4, "NEAREST_MARKER", 0, "Nearest Marker", ""},
                                            {5, "HORIZONTAL", 0, "Flatten Handles", ""},
                                            {0, nullptr, 0, nullptr, nullptr}};
// As with the snap items, the numbers must agree with the MIRROR_KEYS constants and with what
// ANIM_keyframe_mirror_get expects.
const EnumPropertyItem mirror_type_items[] = {
    {1, "CFRA", 0, "By Times over Current Frame", ""},
    {5, "VALUE", 0, "By Values over Cursor Value", ""},
    {2, "YAXIS", 0, "By Times over Time=0", ""},
    {3, "XAXIS", 0, "By Values over Value=0", ""},
    {4, "MARKER", 0, "By Times over First Selected Marker", ""},
    {0, nullptr, 0, nullptr, nullptr}};

// Shared by snap and mirror. The caller fills ked with what the callback needs, and the same state
// serves all curves.
int keys_edit_in_view(bContext *C, AnimFilterContext *ac, KeyframeEditState *ked,
                      KeyframeEditFunc edit)
{
  Curves(ac, FILTER_EDITABLE).each([&](bAnimListElem *ale, FCurve *fcu) {
    // Passing 0 converts the handles' units along with the points, unlike in the frame jump,
    // because the keys are moved here and the handles are recalculated while the conversion is in
    // effect.
    in_view_space(ac, ale, fcu, 0, [&] {
      ANIM_fcurve_keyframes_loop(ked, fcu, nullptr, edit, QKE_fcurve_recalc_handles);
    });
  });
  finish_edit(C, ac, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT);
  return OPERATOR_FINISHED;
}

int snap_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const short type = short(RNA_enum_get(op->ptr, "type"));
  KeyframeEditState ked = {};
  ked.scene = ac.scene;
  // This copies the list's head and tail, not the markers, so nothing in it may be freed or
  // relinked. Without markers the list stays empty.
  if (type == SNAP_KEYS_NEAREST_MARKER && ac.markers) {
    ked.list = *ac.markers; /* borrowed, not freed */
  }
  if (type == SNAP_KEYS_VALUE) {
    SpaceIpo *sipo = graph_space_of_area(ac.area);
    // The cursor value is in display units. It can be compared with the keys because these are
    // converted before the callback runs.
    ked.f1 = sipo ? sipo->cursorVal : 0.0f;
  }
  return keys_edit_in_view(C, &ac, &ked, ANIM_keyframe_snap_get(type));
}

int mirror_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const short type = short(RNA_enum_get(op->ptr, "type"));
  // Zeroed, so f1 is 0 for the types that don't set it below. The scene is provided for callbacks
  // that need the current frame.
  KeyframeEditState ked = {};
  ked.scene = ac.scene;
  if (type == MIRROR_KEYS_MARKER) {
    auto *marker = static_cast<TimeMarker *>(ac.markers ? ac.markers->first : nullptr);
    // Finds the first marker with the flag set. A missing marker list starts the search at null,
    // which ends it at once.
    while (marker && !(marker->flag & 0x1)) {
      marker = marker->next;
    }
    // Without such a marker there is no mirror line, so the operator ends before any key is
    // touched.
    if (!marker) {
      return OPERATOR_FINISHED;
    }
    // Marker frames are scene time, like the converted keys that they are mirrored with.
    ked.f1 = float(marker->frame);
  } else if (type == MIRROR_KEYS_VALUE) {
    SpaceIpo *sipo = graph_space_of_area(ac.area);
    ked.f1 = sipo ? sipo->cursorVal : 0.0f;
  }
  return keys_edit_in_view(C, &ac, &ked, ANIM_keyframe_mirror_get(type));
}

/* ---- cursor ---- */

void cursor_apply(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return;
  }
  scene->r.cfra = RNA_int_get(op->ptr, "frame");
  // The seek must follow the assignment, since it works from the scene's current frame.
  QKE_sound_seek_scene(C);
  // The value cursor belongs to the graph editor's space, so it is skipped in other areas while
  // the frame still changes.
  if (SpaceIpo *sipo = graph_space_of_area(CTX_get_area(C))) {
    sipo->cursorVal = RNA_float_get(op->ptr, "value");
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
}

// Converts the mouse position to a frame and value, stores both as properties and applies them.
// After a drag the properties hold the last position.
void cursor_from_event(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  float x = 0.0f, y = 0.0f;
  if (region) {
    UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &x, &y);
  }
  // Frames are whole numbers: 12.4 becomes 12 and 12.5 becomes 13. floor keeps this consistent
  // left of frame 0, where a plain cast would round towards zero.
  RNA_int_set(op->ptr, "frame", int(std::floor(x + 0.5f)));
  RNA_float_set(op->ptr, "value", y);
  cursor_apply(C, op);
}

int cursor_set_exec(bContext *C, wmOperator *op)
{
  cursor_apply(C, op);
  return OPERATOR_FINISHED;
}

int cursor_set_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // The cursor jumps to the click at once; the modal handler then follows the drag.
  cursor_from_event(C, op, event);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int cursor_set_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  switch (event->kind) {
    case ESC:
      // Escape ends the drag but keeps the last position, because the starting values are not
      // stored.
      return OPERATOR_FINISHED;
    case MOUSEMOVE:
      cursor_from_event(C, op, event);
      break;
    case LEFTMOUSE:
    case RIGHTMOUSE:
      // The press that started the drag, or another one during it, is ignored; letting go of the
      // button ends the operator.
      if (event->state == WM_EVENT_RELEASE) {
        return OPERATOR_FINISHED;
      }
      break;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

} // namespace

void GRAPH_OT_keyframe_insert(wmOperatorType *ot)
{
  operator_base(ot, "Insert Keyframes", "GRAPH_OT_keyframe_insert",
                "Insert keyframes for the specified channels", graph_editable_keys_poll);
  // Static, so the table is still valid when the property is used after this function has
  // returned. The value 2 is tested in keyframe_insert_exec.
  static const EnumPropertyItem items[] = {{1, "ALL", 0, "All Channels", ""},
                                           {2, "SEL", 0, "Only Selected Channels", ""},
                                           {0, nullptr, 0, nullptr, nullptr}};
  ot->on_exec = keyframe_insert_exec;
  type_property(ot, items);
}

void GRAPH_OT_click_insert(wmOperatorType *ot)
{
  operator_base(ot, "Click-Insert Keyframes", "GRAPH_OT_click_insert",
                "Insert new keyframe at the cursor position for the active F-Curve",
                graph_active_fcurve_poll);
  ot->on_exec = click_insert_exec;
  ot->on_invoke = click_insert_invoke;
  // The wide limits are the hard ones, and 0 to 100 is the range offered for dragging in the
  // interface. A click outside that range is stored unchanged.
  RNA_def_float_prop(ot->props_struct, "frame", 1.0f, -FLT_MAX, FLT_MAX, "Frame Number",
                     "Frame to insert keyframe on", 0.0f, 100.0f);
  RNA_def_float_prop(ot->props_struct, "value", 1.0f, -FLT_MAX, FLT_MAX, "Value",
                     "Value for keyframe on", 0.0f, 100.0f);
}

void GRAPH_OT_copy(wmOperatorType *ot)
{
  operator_base(ot, "Copy Keyframes", "GRAPH_OT_copy",
                "Copy selected keyframes to the copy/paste buffer", graph_editable_keys_poll);
  ot->on_exec = copy_exec;
}

void GRAPH_OT_paste(wmOperatorType *ot)
{
  operator_base(ot, "Paste Keyframes", "GRAPH_OT_paste",
                "Paste keyframes from copy/paste buffer for the selected channels, starting on "
                "the current frame",
                graph_editable_keys_poll);
  ot->on_exec = paste_exec;
}

void GRAPH_OT_duplicate(wmOperatorType *ot)
{
  operator_base(ot, "Duplicate Keyframes", "GRAPH_OT_duplicate",
                "Make a copy of all selected keyframes", graph_editable_keys_poll);
  ot->on_exec = duplicate_exec;
  ot->on_invoke = duplicate_invoke;
  // Not read by duplicate_exec; duplicate_invoke sets it and passes it on to the transform.
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, 2147483647, "Mode", "", 0, 2147483647);
}

void GRAPH_OT_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete Keyframes", "GRAPH_OT_delete", "Remove all selected keyframes",
                graph_editable_keys_poll);
  ot->on_exec = delete_exec;
  // Deleting asks for confirmation when invoked. A direct exec call skips the question.
  ot->on_invoke = WM_operator_invoke_confirm;
}

void GRAPH_OT_clean(wmOperatorType *ot)
{
  operator_base(ot, "Clean Keyframes", "GRAPH_OT_clean",
                "Simplify F-Curves by removing closely spaced keyframes", graph_editable_keys_poll);
  ot->on_exec = clean_exec;
  RNA_def_float_prop(ot->props_struct, "threshold", 0.001f, 0.0f, FLT_MAX, "Threshold", "",
                     0.0f, 1000.0f);
}

void GRAPH_OT_bake(wmOperatorType *ot)
{
  // The poll asks for a selected curve, matching the filter in bake_exec.
  operator_base(ot, "Bake Curve", "GRAPH_OT_bake",
                "Bake selected F-Curves to a set of sampled points defining a similar curve",
                graph_selected_fcurve_poll);
  ot->on_exec = bake_exec;
  ot->on_invoke = WM_operator_invoke_confirm;
}

void GRAPH_OT_sound_bake(wmOperatorType *ot)
{
  operator_base(ot, "Bake Sound to F-Curves", "GRAPH_OT_sound_bake",
                "Bakes a sound wave to selected F-Curves", graph_selected_fcurve_poll);
  ot->on_exec = sound_bake_exec;
  ot->on_invoke = sound_bake_invoke;
  // Adds the file selection properties, among them the "path" read in sound_bake_exec, and limits
  // the browser to folders, sounds and movies.
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_SOUND | WM_FILTER_MOVIE, 9,
                                 false);
  void *props = ot->props_struct;
  // sound_bake_exec reads these properties by name, so a renamed one has to be changed there as
  // well.
  RNA_def_float_prop(props, "low", 0.0f, 0.0f, 100000.0f, "Lowest frequency", "", 0.1f, 1000.0f);
  RNA_def_float_prop(props, "high", 100000.0f, 0.0f, 100000.0f, "Highest frequency", "", 0.1f,
                     1000.0f);
  RNA_def_float_prop(props, "attack", 0.005f, 0.0f, 2.0f, "Attack time", "", 0.01f, 0.1f);
  RNA_def_float_prop(props, "release", 0.2f, 0.0f, 5.0f, "Release time", "", 0.01f, 0.2f);
  RNA_def_float_prop(props, "threshold", 0.0f, 0.0f, 1.0f, "Threshold", "", 0.01f, 0.1f);
  RNA_def_boolean_prop(props, "accumulate", 0, "Accumulate", "");
  RNA_def_boolean_prop(props, "additive", 0, "Additive", "");
  RNA_def_boolean_prop(props, "square", 0, "Square", "");
  RNA_def_float_prop(props, "sthreshold", 0.1f, 0.0f, 1.0f, "Square Threshold", "", 0.01f, 0.1f);
}

void GRAPH_OT_sample(wmOperatorType *ot)
{
  operator_base(ot, "Sample Keyframes", "GRAPH_OT_sample",
                "Add keyframes on every frame between the selected keyframes",
                graph_editable_keys_poll);
  ot->on_exec = sample_exec;
}

void GRAPH_OT_smooth(wmOperatorType *ot)
{
  operator_base(ot, "Smooth Keys", "GRAPH_OT_smooth",
                "Apply weighted moving means to make selected F-Curves less bumpy",
                graph_editable_keys_poll);
  ot->on_exec = smooth_exec;
}

void GRAPH_OT_extrapolation_type(wmOperatorType *ot)
{
  operator_base(ot, "Set Keyframe Extrapolation", "GRAPH_OT_extrapolation_type",
                "Set extrapolation mode for selected F-Curves", graph_editable_keys_poll);
  ot->on_exec = extrapolation_exec;
  type_property(ot, ANIM_extrapolation_type_items);
}

void GRAPH_OT_interpolation_type(wmOperatorType *ot)
{
  operator_base(ot, "Set Keyframe Interpolation", "GRAPH_OT_interpolation_type",
                "Set interpolation mode for the F-Curve segments starting from the selected "
                "keyframes",
                graph_editable_keys_poll);
  ot->on_exec = interpolation_exec;
  // The table is shared with the rest of the animation editors, and its values go unchanged to
  // ANIM_keyframe_interpolation_get.
  type_property(ot, ANIM_interpolation_type_items);
}

void GRAPH_OT_handle_type(wmOperatorType *ot)
{
  operator_base(ot, "Set Keyframe Handle Type", "GRAPH_OT_handle_type",
                "Set type of handle for selected keyframes", graph_editable_keys_poll);
  ot->on_exec = handle_type_exec;
  type_property(ot, handle_type_items);
}

void GRAPH_OT_frame_jump(wmOperatorType *ot)
{
  // The jump reads keys without changing them, so its poll asks for visible keys and not for
  // editable ones.
  operator_base(ot, "Jump to Frame", "GRAPH_OT_frame_jump",
                "Set the current frame to the average frame of the selected keyframes",
                graph_visible_keys_poll);
  ot->on_exec = frame_jump_exec;
}

void GRAPH_OT_snap(wmOperatorType *ot)
{
  operator_base(ot, "Snap Keys", "GRAPH_OT_snap",
                "Snap selected keyframes to the chosen times/values", graph_editable_keys_poll);
  ot->on_exec = snap_exec;
  type_property(ot, snap_type_items);
}

void GRAPH_OT_mirror(wmOperatorType *ot)
{
  operator_base(ot, "Mirror Keys", "GRAPH_OT_mirror",
                "Flip selected keyframes over the selected mirror line", graph_editable_keys_poll);
  ot->on_exec = mirror_exec;
  type_property(ot, mirror_type_items);
}

void GRAPH_OT_cursor_set(wmOperatorType *ot)
{
  // Set by hand and not through operator_base, because the flags differ: the operator blocks other
  // input during the drag and is neither registered nor given an undo step.
  ot->ui_name = "Set Cursor";
  ot->idname = "GRAPH_OT_cursor_set";
  ot->tip = "Interactively set the current frame number and value cursor";
  ot->on_exec = cursor_set_exec;
  ot->on_invoke = cursor_set_invoke;
  ot->on_modal = cursor_set_modal;
  ot->on_poll = graph_editor_area_poll;
  ot->flag = OPTYPE_BLOCKING;
  RNA_def_int_prop(ot->props_struct, "frame", 0, -300000, 300000, "Frame", "", -300000, 300000);
  RNA_def_float_prop(ot->props_struct, "value", 0.0f, -FLT_MAX, FLT_MAX, "Value", "", -100.0f,
                     100.0f);
}
