/* Selecting keys in the dopesheet: all or inverted, by border, by column, linked, more and
 * less, by click and by side of the current frame. Every key is reached through the keyframe
 * loops with their tests and select setters. */
#include "ED_dopesheet.h"
#include "action_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_anim_select.h"
#include "ED_anim_install.h"
#include "ED_keyframes_draw.h"
#include "ED_keyframes_edit.h"
#include "ED_screen.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "notifier_codes.h"

#include <cstdio>

namespace
{
// Selects and deselects keys in the dopesheet through operators that share one pattern: build the
// animation context, run a helper, send a keyframe selection notifier, and cancel if there is no
// context. The helpers gather channels into a Rows list chosen by one of the filters below, then
// pass a test callback and a select callback to the keyframe loops. Frames from the view, the
// markers and the current frame are in scene time, while keys are stored in action time, so
// helpers convert one side before comparing. A replacing click clears everything first and then
// continues as an add.
constexpr int FILTER_VISIBLE_CURVES = ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY |
                                      ANIMFILTER_NO_DUPLICATES;
constexpr int FILTER_VISIBLE_CHANNELS = ANIMFILTER_VISIBLE | ANIMFILTER_NO_DUPLICATES;
constexpr int FILTER_DRAWN_ROWS = ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS;
constexpr int FILTER_LISTED_ROWS = FILTER_DRAWN_ROWS | ANIMFILTER_NO_DUPLICATES;
constexpr int FILTER_GRAPH_CURVES = ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY |
                                    ANIMFILTER_CURVE_VISIBLE | ANIMFILTER_NO_DUPLICATES;

// Owns one filtered channel list for the length of a scope. The elements returned by first() and
// reached through next die with it, so none may be kept after the Rows object goes out of scope.
struct Rows {
  ListBase list = {};
  Rows(AnimFilterContext *ac, int filter)
  {
    ANIM_animdata_filter(ac, &list, filter, ac->data, ac->datatype);
  }
  ~Rows()
  {
    QVI_list_free_links(&list);
  }
  // A copy would hold the same links and both destructors would free them, so copying is ruled
  // out.
  Rows(const Rows &) = delete;
  Rows &operator=(const Rows &) = delete;
  bAnimListElem *first() const
  {
    return static_cast<bAnimListElem *>(list.first);
  }
};

// Grease pencil rows are layers, not curves, so ANIMFILTER_CURVES_ONLY is left out for that
// context.
int channel_filter(AnimFilterContext *ac)
{
  return ac->datatype == ANIMCONTEXT_GPENCIL ? FILTER_VISIBLE_CHANNELS : FILTER_VISIBLE_CURVES;
}

/* The dopesheet's filter flags, which the channel-level loops pass on. */
int ads_flags(AnimFilterContext *ac)
{
  // Only in the dopesheet context is data cast to a bDopeSheet; the other contexts, and a null
  // data pointer, yield no flags.
  if (ac->datatype == ANIMCONTEXT_DOPESHEET && ac->data) {
    return static_cast<bDopeSheet *>(ac->data)->filterflag;
  }
  return 0;
}

/* frame from scene time into the element's action time. */
float action_time(AnimFilterContext *ac, bAnimListElem *ale, float frame)
{
  AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
  // Without an NLA mapping both times are the same and the frame comes back unchanged.
  return adt ? QKE_nla_tweak_time_remap(adt, frame, NLATIME_CONVERT_UNMAP) : frame;
}

/* Loops the element's keys in scene time. */
void loop_in_scene_time(AnimFilterContext *ac, bAnimListElem *ale, KeyframeEditState *ked,
                        KeyframeEditFunc test, KeyframeEditFunc edit)
{
  AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
  FCurve *fcu = ale->datatype == ANIMKEY_FCURVE ? static_cast<FCurve *>(ale->key_data) : nullptr;
  // Only F-curves are shifted. Their keys are moved into scene time for the length of the loop, so
  // one frame range in ked suits every channel.
  if (adt && fcu) {
    ANIM_fcurve_nla_map(adt, fcu, 0, 1);
  }
  ANIM_channel_keyframes_loop(ked, ale, test, edit, nullptr, ads_flags(ac));
  // The last argument switches the call to restoring. It must run under the same condition as the
  // first call and with nothing returning in between, or the curve's keys would stay at their
  // shifted frames.
  if (adt && fcu) {
    ANIM_fcurve_nla_map(adt, fcu, 1, 1);
  }
}

bool dopesheet_poll(bContext *C)
{
  return ED_poll_dopesheet_active(C) != 0;
}

// Fills what the select operators share; the caller then adds its callbacks and properties. The
// strings are kept as pointers, so they must outlive the operator type, as literals do. With undo
// false the type is registered without OPTYPE_UNDO.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   bool undo = true)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = dopesheet_poll;
  ot->flag = OPTYPE_REGISTER | (undo ? OPTYPE_UNDO : 0);
}

/* ---- columns ---- */

void select_between_markers(AnimFilterContext *ac)
{
  if (!ac->markers) {
    return;
  }
  int first = 0, last = 0;
  ED_markers_frame_range(ac->markers, true, &first, &last);
  KeyframeEditState ked = {};
  // Half a frame of margin keeps keys on the outer markers inside the range: markers at 10 and 20
  // give 9.5 to 20.5.
  ked.f1 = float(first) - 0.5f;
  ked.f2 = float(last) + 0.5f;
  KeyframeEditFunc test = ANIM_keyframe_test_get(KEYTEST_FRAME_RANGE);
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  Rows rows(ac, FILTER_VISIBLE_CURVES);
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    loop_in_scene_time(ac, ale, &ked, test, select);
  }
}

// Works in two passes: the frames are first collected into ked.list, then keys on those frames are
// selected in the visible channels. Collecting everything beforehand keeps keys selected by the
// second pass from adding columns of their own. Mode 0 takes the frames from selected keys, 1 from
// the current frame, and 2 from the selected markers; mode 3 is handled by
// select_between_markers().
void select_columns(AnimFilterContext *ac, short mode)
{
  KeyframeEditState ked = {};
  if (mode == 0) {
    if (ac->datatype != ANIMCONTEXT_GPENCIL) {
      Rows rows(ac, FILTER_VISIBLE_CURVES);
      for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
        // No test is given a separate role here: KEYTEST_SELECTED picks the keys and the callback
        // in the edit slot records their frames in ked.list instead of changing them.
        ANIM_channel_keyframes_loop(&ked, ale, ANIM_keyframe_test_get(KEYTEST_SELECTED),
                                    keyframe_frame_list_cb, nullptr, 0);
      }
    }
  } else if (mode == 1) {
    if (ac->scene) {
      // The list takes over this node, which is released with the others at the end of the
      // function.
      auto *ce = MEM_calloc_struct<cfraElem>("cfraElem");
      ce->cfra = float(ac->scene->r.cfra);
      QVI_list_push_back(&ked.list, ce);
    }
  } else if (ac->markers) {
    ED_markers_frame_list_make(ac->markers, &ked.list, true);
  }

  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  const int filter = ac->datatype == ANIMCONTEXT_GPENCIL
                         ? ANIMFILTER_VISIBLE
                         : (ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY);
  // columns borrows the list and on_columns borrows columns, so both must stay alive until the
  // loop below has finished.
  FrameColumns columns = {};
  columns.list = &ked.list;
  KeyframeEditState on_columns = {};
  on_columns.data = &columns;
  Rows rows(ac, filter);
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    // Each channel can have its own NLA mapping, so the columns are mapped again for every
    // element, before its keys are tested against them.
    ANIM_frame_columns_map(&columns, ANIM_channel_nla_mapping(ac, ale));
    ANIM_channel_keyframes_loop(&on_columns, ale, keyframe_ok_on_frames_cb, select, nullptr, 0);
  }
  ANIM_frame_columns_free(&columns);
  QVI_list_free_links(&ked.list);
}

// Grows or shrinks the selection of each curve by way of a map with one byte per key. Curves
// without a bezt array or without keys are skipped, which also keeps the map from being allocated
// with no size.
void select_more_less(AnimFilterContext *ac, bool less)
{
  KeyframeEditFunc build = ANIM_keyframe_select_map_get(less ? 1 : 0);
  Rows rows(ac, FILTER_VISIBLE_CURVES);
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    FCurve *fcu = ale->datatype == ANIMKEY_FCURVE ? static_cast<FCurve *>(ale->key_data) : nullptr;
    if (!fcu || !fcu->bezt || fcu->totvert <= 0) {
      continue;
    }
    KeyframeEditState ked = {};
    ked.data = MEM_alloc_block_zeroed(size_t(fcu->totvert), "selmap actEdit more");
    // The map has to be complete before any key changes. If keys were changed while their
    // neighbours were still being examined, a newly selected key could select the next one and the
    // selection would run along the curve.
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, build, nullptr);
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, keyframe_select_map_apply_cb, nullptr);
    MEM_free_block(ked.data);
  }
}

/* ---- clicks ---- */

void select_row_at_frame(AnimFilterContext *ac, bAnimListElem *ale, short selectmode, float frame)
{
  // frame must already be in the row's action time; mouse_action_keys() converts it before the
  // call. ale decides what the loop reaches, so a summary or object row can cover more than one
  // curve.
  KeyframeEditState ked = {};
  ked.f1 = frame;
  ANIM_channel_keyframes_loop(&ked, ale, ANIM_keyframe_test_get(KEYTEST_FRAME),
                              ANIM_keyframe_select_get(selectmode), nullptr, ads_flags(ac));
}

void select_column_at_frame(AnimFilterContext *ac, short selectmode, float frame)
{
  KeyframeEditFunc test = ANIM_keyframe_test_get(KEYTEST_FRAME);
  KeyframeEditFunc select = ANIM_keyframe_select_get(selectmode);
  Rows rows(ac, channel_filter(ac));
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    KeyframeEditState ked = {};
    // The clicked frame is in scene time and is converted afresh for each channel, so channels
    // with different NLA mappings are compared at the same visible column.
    ked.f1 = action_time(ac, ale, frame);
    ANIM_channel_keyframes_loop(&ked, ale, test, select, nullptr, 0);
  }
}

/* Builds the key columns of a row; false for rows whose clicks change nothing. */
bool row_keylist(AnimFilterContext *ac, bAnimListElem *ale, DLRBT_Tree *keys)
{
  bDopeSheet *ads = ac->datatype == ANIMCONTEXT_DOPESHEET ? static_cast<bDopeSheet *>(ac->data)
                                                          : nullptr;
  AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
  switch (ale->datatype) {
    case ANIMKEY_FCURVE: ANIM_fcurve_to_keylist(adt, static_cast<FCurve *>(ale->key_data), keys, nullptr); break;
    case ANIMKEY_SCENE: ANIM_scene_to_keylist(ads, static_cast<Scene *>(ale->key_data), keys, nullptr); break;
    case ANIMKEY_OBJECT: ANIM_object_to_keylist(ads, static_cast<Object *>(ale->key_data), keys, nullptr); break;
    case ANIMKEY_ACTION: ANIM_action_to_keylist(adt, static_cast<bAction *>(ale->key_data), keys, nullptr); break;
    case ANIMKEY_ALL: ANIM_summary_to_keylist(ac, keys, nullptr); break;
    case ANIMKEY_GROUP: ANIM_group_to_keylist(adt, static_cast<bActionGroup *>(ale->data), keys, nullptr); break;
    case ANIMKEY_GPFRAMES: ANIM_gplayer_to_keylist(ads, static_cast<bGPDlayer *>(ale->data), keys, nullptr); break;
    // A row of another kind leaves the tree empty but still returns true, so a click there can
    // clear the selection. Only an ANIMCHAN_GPDATA row makes the click stop without any change.
    default: return ale->type != ANIMCHAN_GPDATA;
  }
  return true;
}

/* A column strictly inside (lo, hi), walking down from the root. */
ActKeyColumn *column_in_window(DLRBT_Tree *keys, float lo, float hi)
{
  // The tree is ordered by frame, which lets each step drop one side. With a window of 10 to 20, a
  // root at 30 leads left; a column at 15 found there is returned at once, without looking for one
  // nearer the middle.
  for (auto *ak = static_cast<ActKeyColumn *>(keys->root); ak;) {
    if (ak->cfra > lo && ak->cfra < hi) {
      return ak;
    }
    ak = ak->cfra < lo ? ak->right : ak->left;
  }
  return nullptr;
}

/* ---- operators ---- */

int select_all_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const bool invert = RNA_boolean_get(op->ptr, "invert");
  // Inverting flips each key by itself and needs no test. Otherwise the test is on and the add is
  // only a first choice: dopesheet_set_all_keys() turns it into a subtract when it finds a
  // selected key.
  dopesheet_set_all_keys(&ac, !invert, invert ? KEYFRAME_SELECT_INVERT : KEYFRAME_SELECT_ADD);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int select_border_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  // The region is required as well as the context, because the gesture's rectangle is converted
  // through its View2D.
  if (!ANIM_filter_context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  const AnimBorderGesture border = ANIM_border_gesture_get(op, &ac.region->v2d);
  dopesheet_border_select(&ac, &border.rect, border.axis_mode,
                          border.select ? KEYFRAME_SELECT_ADD : KEYFRAME_SELECT_SUBTRACT);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// The numbers are the modes that select_column_exec() passes on, so they must stay in step with
// its check for 3 and with the branches of select_columns(). The entry with a null identifier ends
// the list.
const EnumPropertyItem column_mode_items[] = {
    {0, "KEYS", 0, "On Selected Keyframes", ""},
    {1, "CFRA", 0, "On Current Frame", ""},
    {2, "MARKERS_COLUMN", 0, "On Selected Markers", ""},
    {3, "MARKERS_BETWEEN", 0, "Between Min/Max Selected Markers", ""},
    {0, nullptr, 0, nullptr, nullptr}};

int select_column_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const short mode = short(RNA_enum_get(op->ptr, "mode"));
  if (mode == 3) {
    select_between_markers(&ac);
  } else {
    select_columns(&ac, mode);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int select_linked_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  KeyframeEditFunc selected = ANIM_keyframe_test_get(KEYTEST_SELECTED);
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  Rows rows(&ac, FILTER_GRAPH_CURVES);
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    FCurve *fcu = ale->datatype == ANIMKEY_FCURVE ? static_cast<FCurve *>(ale->key_data) : nullptr;
    KeyframeEditState ked = {};
    // The test sits in the edit slot, so its non-zero result ends the loop and reports that the
    // curve has a selected key. Only then does the second loop select the whole curve.
    if (fcu && ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, selected, nullptr)) {
      ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, select, nullptr);
    }
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// One body serves both operators. Each instantiation is an ordinary function with the signature
// on_exec expects, so the direction is fixed when the operator type is filled in.
template <bool Less> int select_more_less_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  select_more_less(&ac, Less);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// Turns a mouse event into either a side selection or a key click. Extending uses invert, so
// clicking a selected key again deselects it; without extend the click replaces the selection.
int clickselect_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  const int mval[2] = {event->region_x, event->region_y};
  const short selectmode = RNA_boolean_get(op->ptr, "extend") ? KEYFRAME_SELECT_INVERT
                                                               : KEYFRAME_SELECT_REPLACE;
  if (RNA_enum_get(op->ptr, "left_right") != 0) {
    float frame = 0.0f;
    UI_view2d_from_region_coords(&ac.region->v2d, mval[0], mval[1], &frame, nullptr);
    // The current frame is compared with the clicked one: with the current frame at 50, a click at
    // 30 gives side 1 (left) and a click at 50 or 70 gives side 2. Without a scene the side is 2.
    const short side = ac.scene && float(ac.scene->r.cfra) > frame ? 1 : 2;
    // The property only asked for a side selection; the side worked out from the pointer is
    // written back so the operator holds the one actually used.
    RNA_enum_set(op->ptr, "left_right", side);
    dopesheet_select_side(&ac, side, selectmode);
  } else {
    mouse_action_keys(&ac, mval, selectmode, RNA_boolean_get(op->ptr, "column"));
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_CLICK_SELECT, nullptr);
  // Passing the event through lets other handlers act on the same press after the selection is
  // done.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

void ACTION_OT_select_all_toggle(wmOperatorType *ot)
{
  operator_base(ot, "Select All", "ACTION_OT_select_all_toggle", "Toggle selection of all keyframes");
  ot->on_exec = select_all_exec;
  RNA_def_boolean_prop(ot->props_struct, "invert", 0, "Invert", "");
}

void ACTION_OT_select_border(wmOperatorType *ot)
{
  operator_base(ot, "Border Select", "ACTION_OT_select_border",
                "Select all keyframes within the specified region");
  // The gesture callbacks draw and track the box; select_border_exec() then reads the finished
  // rectangle from the operator's properties.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = select_border_exec;
  WM_op_props_define_border_gesture(ot, false);
  RNA_def_boolean_prop(ot->props_struct, "axis_range", 0, "Axis Range", "");
}

void ACTION_OT_select_column(wmOperatorType *ot)
{
  operator_base(ot, "Select All", "ACTION_OT_select_column", "Select all keyframes on the specified frame(s)");
  ot->on_exec = select_column_exec;
  RNA_def_enum(ot->props_struct, "mode", column_mode_items, 0, "Mode", "");
}

void ACTION_OT_select_linked(wmOperatorType *ot)
{
  operator_base(ot, "Select Linked", "ACTION_OT_select_linked",
                "Select keyframes occurring the same F-Curves as selected ones", false);
  ot->on_exec = select_linked_exec;
}

void ACTION_OT_select_more(wmOperatorType *ot)
{
  operator_base(ot, "Select More", "ACTION_OT_select_more", "Select keyframes beside already selected ones", false);
  ot->on_exec = select_more_less_exec<false>;
}

void ACTION_OT_select_less(wmOperatorType *ot)
{
  operator_base(ot, "Select Less", "ACTION_OT_select_less", "Deselect keyframes on ends of selection islands", false);
  ot->on_exec = select_more_less_exec<true>;
}

void ACTION_OT_clickselect(wmOperatorType *ot)
{
  operator_base(ot, "Mouse Select Keys", "ACTION_OT_clickselect", "Select keyframes by clicking on them");
  ot->on_invoke = clickselect_invoke;
  RNA_def_enum(ot->props_struct, "left_right", ANIM_select_left_right_items, 0, "Left Right", "");
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Select", "");
  RNA_def_boolean_prop(ot->props_struct, "column", 0, "Column Select", "");
}

} // namespace

void dopesheet_set_all_keys(AnimFilterContext *ac, bool test, short sel)
{
  Rows rows(ac, channel_filter(ac));
  // With test on, one selected key anywhere is enough to change sel for all channels. The search
  // must end before the setting loop starts, otherwise the answer would depend on keys already
  // changed. The callback again sits in the edit slot, where its non-zero result reports a hit.
  if (test) {
    KeyframeEditFunc selected = ANIM_keyframe_test_get(KEYTEST_SELECTED);
    for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
      KeyframeEditState ked = {};
      if (ale->type != ANIMCHAN_GPLAYER &&
          ANIM_channel_keyframes_loop(&ked, ale, nullptr, selected, nullptr, 0)) {
        sel = KEYFRAME_SELECT_SUBTRACT;
        break;
      }
    }
  }
  KeyframeEditFunc set = ANIM_keyframe_select_get(sel);
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    KeyframeEditState ked = {};
    ANIM_channel_keyframes_loop(&ked, ale, nullptr, set, nullptr, 0);
  }
}

// Walks the rows from the top, keeping each row's band by arithmetic instead of asking for its
// position. The filter must therefore list rows in drawn order, and top must move on even for rows
// that are not selected.
void dopesheet_border_select(AnimFilterContext *ac, const rctf *rect, short mode, short selectmode)
{
  Rows rows(ac, FILTER_LISTED_ROWS);
  const int filterflag = ads_flags(ac);
  // A null test accepts every key, which is how mode 2 takes whole rows; f1 and f2 then stay
  // unused.
  KeyframeEditFunc test = mode == 2 ? nullptr : ANIM_keyframe_test_get(KEYTEST_FRAME_RANGE);
  KeyframeEditFunc select = ANIM_keyframe_select_get(selectmode);
  float top = -ACHANNEL_HEIGHT_HALF;
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next, top -= ACHANNEL_STEP) {
    const float bottom = top - ACHANNEL_STEP;
    KeyframeEditState ked = {};
    if (mode != 2) {
      ked.f1 = action_time(ac, ale, rect->xmin);
      ked.f2 = action_time(ac, ale, rect->xmax);
    }
    // Bands are 18 high and touching an edge counts. The first runs from -8 to -26 and the second
    // from -26 to -44, so a rectangle from -30 to -20 takes both, while the third, starting at
    // -44, fails the first comparison.
    const bool overlaps = !(rect->ymin > top) && !(rect->ymax < bottom);
    if (mode == 1 || overlaps) {
      ANIM_channel_keyframes_loop(&ked, ale, test, select, nullptr, filterflag);
    }
  }
}

void dopesheet_select_side(AnimFilterContext *ac, short side, short selectmode)
{
  // Keys and channels are cleared up front and the mode becomes an add, so the shared loop below
  // needs no replace case. The marker step further down also relies on this change, as it runs
  // only for an add.
  if (selectmode == KEYFRAME_SELECT_REPLACE) {
    ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
    dopesheet_set_all_keys(ac, false, KEYFRAME_SELECT_SUBTRACT);
    selectmode = KEYFRAME_SELECT_ADD;
  }
  const float cfra = ac->scene ? float(ac->scene->r.cfra) : 0.0f;
  KeyframeEditState ked = {};
  if (side == 1) {
    ked.f1 = -300000.0f;
    // The tenth of a frame takes in a key on the current frame for either side. At frame 10 the
    // left range ends at 10.1 and the right one starts at 9.9.
    ked.f2 = cfra + 0.1f;
  } else {
    ked.f1 = cfra - 0.1f;
    ked.f2 = 300000.0f;
  }
  KeyframeEditFunc test = ANIM_keyframe_test_get(KEYTEST_FRAME_RANGE);
  KeyframeEditFunc select = ANIM_keyframe_select_get(selectmode);
  {
    Rows rows(ac, channel_filter(ac));
    for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
      loop_in_scene_time(ac, ale, &ked, test, select);
    }
  }
  auto *saction = static_cast<SpaceAction *>(ac->area ? ac->area->spacedata.first : nullptr);
  // The area's type is checked before the flag is read, since only then is its first space really
  // a SpaceAction.
  const bool marker_sync = ac->area && ac->area->spacetype == SPACE_ACTION && saction &&
                           (saction->flag & SACTION_MARKERS_MOVE);
  if (selectmode == KEYFRAME_SELECT_ADD && (side == 1 || side == 2) && marker_sync && ac->scene) {
    for (auto *m = static_cast<TimeMarker *>(ac->scene->markers.first); m; m = m->next) {
      // Markers are split without overlap, unlike keys: at frame 10 a marker on 10 belongs to the
      // right side only. Markers on the other side lose the bit, so the marker selection is
      // replaced.
      const bool chosen = side == 1 ? float(m->frame) < cfra : float(m->frame) >= cfra;
      m->flag = chosen ? (m->flag | 0x1) : (m->flag & ~0x1);
    }
  }
}

// Finds the row under the pointer, then a key column near it, and applies the selection to that
// row or, with column set, to all visible channels. ac->region must not be null; the caller checks
// this.
void mouse_action_keys(AnimFilterContext *ac, const int mval[2], short selectmode, bool column)
{
  View2D *v2d = &ac->region->v2d;
  float x = 0.0f, y = 0.0f, lo = 0.0f, hi = 0.0f;
  UI_view2d_from_region_coords(v2d, mval[0], mval[1], &x, &y);
  // The tolerance is 7 pixels on each side, converted to frames through the view, so it covers
  // fewer frames when zoomed in.
  UI_view2d_from_region_coords(v2d, mval[0] - 7, mval[1], &lo, nullptr);
  UI_view2d_from_region_coords(v2d, mval[0] + 7, mval[1], &hi, nullptr);
  const int index = anim_channel_row_at(y);

  Rows rows(ac, FILTER_DRAWN_ROWS);
  auto *ale = static_cast<bAnimListElem *>(index >= 0 ? QVI_list_link_at(&rows.list, index)
                                                      : nullptr);
  if (!ale) {
    std::printf("Error: animation channel (index = %d) not found in mouse_action_keys() \n", index);
    return;
  }
  DLRBT_Tree keys;
  QVI_rbtree_init(&keys);
  if (!row_keylist(ac, ale, &keys)) {
    QVI_rbtree_clear(&keys);
    return;
  }
  // found points into the tree, so its frame is copied before the tree is cleared. Afterwards the
  // pointer serves only as a yes or no.
  ActKeyColumn *found = column_in_window(&keys, lo, hi);
  /* the column's frame is in scene time: the column pass maps it into each channel's own time */
  const float scene_frame = found ? found->cfra : 0.0f;
  QVI_rbtree_clear(&keys);

  // This runs before the check for a column, so a plain click on an empty part of a row still
  // clears the key selection. With extend, the same click changes nothing.
  if (selectmode == KEYFRAME_SELECT_REPLACE) {
    dopesheet_set_all_keys(ac, false, KEYFRAME_SELECT_SUBTRACT);
    if (ac->datatype == ANIMCONTEXT_ACTION || ac->datatype == ANIMCONTEXT_DOPESHEET) {
      ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
      // The clicked channel is selected only after all channels were deselected; in the other
      // order its new flag would be cleared again.
      if (ale->type == ANIMCHAN_GROUP) {
        auto *agrp = static_cast<bActionGroup *>(ale->data);
        agrp->flag |= AGRP_SELECTED;
        ANIM_channel_active_set(ac, ac->data, ac->datatype, FILTER_DRAWN_ROWS, agrp, ANIMCHAN_GROUP);
      } else if (ale->type == ANIMCHAN_FCURVE) {
        auto *fcu = static_cast<FCurve *>(ale->data);
        fcu->flag |= FCURVE_SELECTED;
        ANIM_channel_active_set(ac, ac->data, ac->datatype, FILTER_DRAWN_ROWS, fcu, ANIMCHAN_FCURVE);
      }
    } else if (ac->datatype == ANIMCONTEXT_GPENCIL) {
      ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
    }
    selectmode = KEYFRAME_SELECT_ADD;
  }
  if (!found) {
    return;
  }
  if (column) {
    select_column_at_frame(ac, selectmode, scene_frame);
  } else {
    select_row_at_frame(ac, ale, selectmode, action_time(ac, ale, scene_frame));
  }
}

// The operator type functions are local to this source, so an operator becomes known to the window
// manager only through its line here.
void dopesheet_select_operatortypes(void)
{
  WM_operatortype_register(ACTION_OT_clickselect);
  WM_operatortype_register(ACTION_OT_select_all_toggle);
  WM_operatortype_register(ACTION_OT_select_border);
  WM_operatortype_register(ACTION_OT_select_column);
  WM_operatortype_register(ACTION_OT_select_linked);
  WM_operatortype_register(ACTION_OT_select_more);
  WM_operatortype_register(ACTION_OT_select_less);
}
