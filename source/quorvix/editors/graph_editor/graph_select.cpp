/* Selection in the graph editor: all, border, columns, linked, more and less, and the click
 * with a nearest-vertex search that cycles through vertices lying on top of each other. Curve
 * selection follows key selection unless only the selected curves show their keys. */
#include "ED_graph.h"
#include "graph_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_anim_select.h"
#include "ED_anim_install.h"
#include "ED_keyframes_edit.h"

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

#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "notifier_codes.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr int FILTER_VISIBLE = ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY |
                               ANIMFILTER_CURVE_VISIBLE | ANIMFILTER_NO_DUPLICATES;
// Limit in region pixels, compared with a distance cut to a whole number: an offset of 7 and 8
// measures 10.63, counts as 10 and still hits, while 8 and 8 counts as 11 and misses.
constexpr int CLICK_DISTANCE = 10;

// True when only selected curves show their keys. Selecting keys must then leave the curve
// selection alone, or curves would drop out of reach of the next click.
bool keeps_curve_selection(AnimFilterContext *ac)
{
  SpaceIpo *sipo = graph_space_of_area(ac->area);
  return sipo && (sipo->flag & SIPO_SELCUVERTSONLY);
}

bool any_part_selected(const BezTriple *bezt)
{
  return (bezt->f1 | bezt->f2 | bezt->f3) & BEZT_SELECT;
}

/* Calls body(ale, fcu, adt) for each visible curve with keys. */
template <typename Body> void visible_curves(AnimFilterContext *ac, int filter, Body body)
{
  // A return inside body only skips to the next curve, and adt is null if the curve gets no time
  // mapping. Keys are not checked here, so a body that reads fcu->bezt tests it itself. The list
  // is freed at the end, so body must not keep ale.
  ListBase list = {};
  ANIM_animdata_filter(ac, &list, filter, ac->data, ac->datatype);
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    auto *fcu = static_cast<FCurve *>(ale->data);
    if (fcu) {
      body(ale, fcu, ANIM_channel_nla_mapping(ac, ale));
    }
  }
  QVI_list_free_links(&list);
}

/* Deselects all keys and, unless the space keeps them, all channels. */
void deselect_for_replace(AnimFilterContext *ac)
{
  graph_keys_deselect(ac, false, KEYFRAME_SELECT_SUBTRACT);
  if (!keeps_curve_selection(ac)) {
    ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, 0);
  }
}

/* Add-selects the keys on frame (scene time) of every visible curve. */
void select_frame_column(AnimFilterContext *ac, float frame)
{
  KeyframeEditFunc test = ANIM_keyframe_test_get(KEYTEST_FRAME);
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  visible_curves(ac, FILTER_VISIBLE, [&](bAnimListElem *, FCurve *fcu, AnimData *adt) {
    KeyframeEditState ked = {};
    // Each curve gets the frame converted to its own key time, which leaves the keys unmoved. If a
    // strip plays them 10 frames late, scene frame 50 is tested as 40.
    ked.f1 = adt ? QKE_nla_tweak_time_remap(adt, frame, NLATIME_CONVERT_UNMAP) : frame;
    ANIM_fcurve_keyframes_loop(&ked, fcu, test, select, nullptr);
  });
}

/* Add-selects the keys on any of the listed frames (scene time) of every visible curve. */
void select_frame_columns(AnimFilterContext *ac, const ListBase *frames)
{
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  FrameColumns columns = {};
  columns.list = frames;
  KeyframeEditState ked = {};
  ked.data = &columns;
  visible_curves(ac, FILTER_VISIBLE, [&](bAnimListElem *, FCurve *fcu, AnimData *adt) {
    // The mapping depends on the curve's adt, so the frames are converted again before each
    // curve's loop; the shared ked sees the result through columns. The frames list itself stays
    // with the caller, who frees it.
    ANIM_frame_columns_map(&columns, adt);
    ANIM_fcurve_keyframes_loop(&ked, fcu, keyframe_ok_on_frames_cb, select, nullptr);
  });
  ANIM_frame_columns_free(&columns);
}

/* Add-selects the keys of every visible curve with frames in lo..hi (scene time). */
void select_frame_range(AnimFilterContext *ac, float lo, float hi)
{
  KeyframeEditFunc test = ANIM_keyframe_test_get(KEYTEST_FRAME_RANGE);
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  visible_curves(ac, FILTER_VISIBLE, [&](bAnimListElem *, FCurve *fcu, AnimData *adt) {
    KeyframeEditState ked = {};
    ked.f1 = lo;
    ked.f2 = hi;
    // Here the keys themselves are moved to scene time for the test. The second call moves them
    // back and must run for each mapped curve, or its keys would stay shifted.
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 0, 1);
    }
    ANIM_fcurve_keyframes_loop(&ked, fcu, test, select, nullptr);
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 1, 1);
    }
  });
}

// Adds a vertex within click distance to the list. Only the last entry is compared: on the same
// curve a closer vertex, or a selected one after an unselected one, overwrites it; others are
// appended. After an entry at 6, one at 3 takes its place, but two unselected ones at 4 both stay,
// which lets repeated clicks cycle through them.
void store_vert(ListBase *list, FCurve *fcu, BezTriple *bezt, short hpoint, const float co[2],
                float frame, const View2D *v2d, const int mval[2])
{
  int x = 0, y = 0;
  UI_view2d_to_region_coords(v2d, co[0], co[1], &x, &y);
  const int dx = mval[0] - x, dy = mval[1] - y;
  const int dist = int(std::sqrt(float(dx * dx + dy * dy)));
  if (dist > CLICK_DISTANCE) {
    return;
  }
  const short sel = any_part_selected(bezt) ? 1 : 0;
  auto *last = static_cast<NearestGraphVert *>(list->last);
  NearestGraphVert *nvi = nullptr;
  if (last && last->fcu == fcu && (last->dist > dist || (!last->sel && sel))) {
    nvi = last;
  } else {
    nvi = MEM_calloc_struct<NearestGraphVert>("Nearest Graph Vert Info - Bezt");
    QVI_list_push_back(list, nvi);
  }
  nvi->fcu = fcu;
  nvi->bezt = bezt;
  nvi->hpoint = hpoint;
  nvi->dist = dist;
  nvi->sel = sel;
  nvi->frame = frame;
}

// With axis_range the longer side of the box chooses the axis: 200 wide by 50 high tests frames,
// 50 by 200 tests values, and a square tests frames.
short keys_border_select_mode(wmOperator *op)
{
  if (!RNA_boolean_get(op->ptr, "axis_range")) {
    return KEYTEST_IN_BOX;
  }
  const int w = RNA_int_get(op->ptr, "xmax") - RNA_int_get(op->ptr, "xmin");
  const int h = RNA_int_get(op->ptr, "ymax") - RNA_int_get(op->ptr, "ymin");
  return w < h ? KEYTEST_VALUE_RANGE : KEYTEST_FRAME_RANGE;
}

} // namespace

// Converts each curve in place to what is drawn, units first and time second, then back in reverse
// order, so code added between must still reach the restoring calls. Without a region the list
// stays as it was. The caller owns the entries, which graph_nearest_vert_pick then sorts out.
void graph_nearest_verts_find(AnimFilterContext *ac, const int mval[2], ListBase *r_list)
{
  SpaceIpo *sipo = graph_space_of_area(ac->area);
  const View2D *v2d = ac->region ? &ac->region->v2d : nullptr;
  if (!v2d) {
    return;
  }
  const int filter = (sipo && (sipo->flag & SIPO_SELCUVERTSONLY))
                         ? (FILTER_VISIBLE | ANIMFILTER_SELECTED)
                         : FILTER_VISIBLE;
  const bool handles_hidden = sipo && (sipo->flag & SIPO_NOHANDLES);
  const bool selected_handles_only = sipo && (sipo->flag & SIPO_SELVHANDLESONLY);
  visible_curves(ac, filter, [&](bAnimListElem *ale, FCurve *fcu, AnimData *adt) {
    if (!fcu->bezt) {
      return;
    }
    ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, 0);
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 0, 1);
    }
    for (int i = 0; i < fcu->totvert; i++) {
      BezTriple *bezt = fcu->bezt + i;
      // The first key has no predecessor and stands in for it, so its own interpolation decides
      // about its left handle.
      const BezTriple *prev = i > 0 ? bezt - 1 : bezt;
      // Read after the time mapping, so this is scene time, as select_frame_column expects.
      const float frame = bezt->vec[1][0];
      store_vert(r_list, fcu, bezt, 0, bezt->vec[1], frame, v2d, mval);
      // Handles count only if they can be seen: not when hidden, not on unselected keys if only
      // selected ones show theirs, and not on a curve with a single key.
      if (handles_hidden || (selected_handles_only && !any_part_selected(bezt)) ||
          fcu->totvert < 2) {
        continue;
      }
      // The left handle shapes the segment coming from the previous key, so that key's
      // interpolation decides; the right one follows the key's own.
      if (prev->ipo == BEZT_IPO_BEZ) {
        store_vert(r_list, fcu, bezt, -1, bezt->vec[0], frame, v2d, mval);
      }
      if (bezt->ipo == BEZT_IPO_BEZ) {
        store_vert(r_list, fcu, bezt, 1, bezt->vec[2], frame, v2d, mval);
      }
    }
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 1, 1);
    }
    ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, ANIM_UNITCONV_RESTORE);
  });
}

// Picks the entry after the first selected one, wrapping to the start, or the first entry if none
// is selected. For A, B and C with B selected it returns C; with C selected, A. The pick is
// unlinked and the caller must free it; the others are freed here. An empty list gives null.
NearestGraphVert *graph_nearest_vert_pick(ListBase *list)
{
  auto *first = static_cast<NearestGraphVert *>(list->first);
  NearestGraphVert *chosen = first;
  for (auto *nvi = first; nvi; nvi = nvi->next) {
    if (nvi->sel) {
      chosen = nvi->next ? nvi->next : first;
      break;
    }
  }
  if (chosen) {
    QVI_list_unlink(list, chosen);
  }
  QVI_list_free_links(list);
  return chosen;
}

// Finds the vertex before touching the selection, because the cycling relies on the flags as they
// were. A click on nothing returns early and keeps the selection, even in replace mode.
void graph_mouse_select(AnimFilterContext *ac, const int mval[2], short selectmode, bool curves)
{
  ListBase found = {};
  graph_nearest_verts_find(ac, mval, &found);
  NearestGraphVert *nvi = graph_nearest_vert_pick(&found);
  if (!nvi) {
    return;
  }
  if (selectmode == KEYFRAME_SELECT_REPLACE) {
    deselect_for_replace(ac);
    // Once the old selection is cleared, replacing is the same as adding, so only add and invert
    // need handling below.
    selectmode = KEYFRAME_SELECT_ADD;
  }
  FCurve *fcu = nvi->fcu;
  BezTriple *bezt = nvi->bezt;
  // A click on a protected curve acts on the whole curve, just as if curves were set.
  if (curves || (fcu->flag & FCURVE_PROTECTED)) {
    KeyframeEditState ked = {};
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, ANIM_keyframe_select_get(selectmode), nullptr);
  } else if (selectmode == KEYFRAME_SELECT_ADD) {
    if (nvi->hpoint == 0) {
      bezt->f1 |= BEZT_SELECT, bezt->f2 |= BEZT_SELECT, bezt->f3 |= BEZT_SELECT;
    } else if (nvi->hpoint < 0) {
      bezt->f1 |= BEZT_SELECT;
    } else {
      bezt->f3 |= BEZT_SELECT;
    }
  } else {
    if (nvi->hpoint == 0) {
      // A partly selected key counts as selected, so with only f3 set the click clears all three
      // flags instead of flipping each one. Other bits in them are kept.
      const unsigned char keep = any_part_selected(bezt) ? 0 : BEZT_SELECT;
      for (unsigned char *f : {&bezt->f1, &bezt->f2, &bezt->f3}) {
        *f = (unsigned char)((*f & ~BEZT_SELECT) | keep);
      }
    } else if (nvi->hpoint < 0) {
      bezt->f1 ^= BEZT_SELECT;
    } else {
      bezt->f3 ^= BEZT_SELECT;
    }
  }
  if (!keeps_curve_selection(ac)) {
    if (selectmode == KEYFRAME_SELECT_INVERT) {
      fcu->flag ^= FCURVE_SELECTED;
    } else {
      fcu->flag |= FCURVE_SELECTED;
    }
    if (fcu->flag & FCURVE_SELECTED) {
      ANIM_channel_active_set(ac, ac->data, ac->datatype, FILTER_VISIBLE, fcu, ANIMCHAN_FCURVE);
    }
  }
  MEM_free_block(nvi);
}

// A leftright of 1 selects up to the current frame, any other value from it onward. The 0.1 keeps
// a key on the current frame in both halves: at frame 25 the ranges end at 25.1 and start at 24.9.
// The range helper only adds, so invert extends here and deselects nothing.
void graph_keys_leftright_select(AnimFilterContext *ac, short leftright, short selectmode)
{
  if (selectmode == KEYFRAME_SELECT_REPLACE) {
    deselect_for_replace(ac);
  }
  const float cfra = ac->scene ? float(ac->scene->r.cfra) : 0.0f;
  if (leftright == 1) {
    select_frame_range(ac, -300000.0f, cfra + 0.1f);
  } else {
    select_frame_range(ac, cfra - 0.1f, 300000.0f);
  }
}

void graph_keys_column_select_at(AnimFilterContext *ac, const int mval[2], short selectmode)
{
  ListBase found = {};
  graph_nearest_verts_find(ac, mval, &found);
  NearestGraphVert *nvi = graph_nearest_vert_pick(&found);
  if (!nvi) {
    return;
  }
  // Only the frame is needed, so it is copied before the entry is freed. Keys on it are added,
  // also when selectmode is invert.
  const float frame = nvi->frame;
  MEM_free_block(nvi);
  if (selectmode == KEYFRAME_SELECT_REPLACE) {
    deselect_for_replace(ac);
  }
  select_frame_column(ac, frame);
}

void graph_keys_border_select(AnimFilterContext *ac, const rcti *rect, short mode,
                              short selectmode, bool include_handles)
{
  if (!ac->region) {
    return;
  }
  rctf view;
  UI_view2d_from_region_coords(&ac->region->v2d, rect->xmin, rect->ymin, &view.xmin, &view.ymin);
  UI_view2d_from_region_coords(&ac->region->v2d, rect->xmax, rect->ymax, &view.xmax, &view.ymax);
  KeyframeEditFunc test = ANIM_keyframe_test_get(mode);
  KeyframeEditFunc select = ANIM_keyframe_select_get(selectmode);
  const bool keep_curves = keeps_curve_selection(ac);
  visible_curves(ac, FILTER_VISIBLE, [&](bAnimListElem *ale, FCurve *fcu, AnimData *adt) {
    KeyframeEditState ked = {};
    ked.data = &view;
    if (include_handles) {
      ked.iter_flags = KEYFRAME_ITER_INCL_HANDLES;
    }
    // The range tests look at one axis, passed in f1 and f2, while the full rectangle travels in
    // data. A value range therefore takes the y limits.
    ked.f1 = mode == KEYTEST_VALUE_RANGE ? view.ymin : view.xmin;
    ked.f2 = mode == KEYTEST_VALUE_RANGE ? view.ymax : view.xmax;
    // The rectangle is in drawn units and scene time, so the keys are converted to match; the
    // calls at the end undo both in reverse, with the same ONLYKEYS flag.
    ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, ANIM_UNITCONV_ONLYKEYS);
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 0, 1);
    }
    // The first pass has the test in the action slot: a nonzero result says that some key matches.
    // Only then does the second pass run, which keeps curves without a hit from being marked
    // selected.
    if (ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, test, nullptr)) {
      ANIM_fcurve_keyframes_loop(&ked, fcu, test, select, nullptr);
      if (!keep_curves && selectmode == KEYFRAME_SELECT_ADD) {
        fcu->flag |= FCURVE_SELECTED;
      }
    }
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 1, 1);
    }
    ANIM_fcurve_unit_map(ac->scene, ale->id, fcu,
                         ANIM_UNITCONV_ONLYKEYS | ANIM_UNITCONV_RESTORE);
  });
}

namespace
{
int select_all_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_boolean_get(op->ptr, "invert")) {
    graph_keys_deselect(&ac, false, KEYFRAME_SELECT_INVERT);
  } else {
    graph_keys_deselect(&ac, true, KEYFRAME_SELECT_ADD);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int select_border_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  rcti rect;
  rect.xmin = RNA_int_get(op->ptr, "xmin");
  rect.xmax = RNA_int_get(op->ptr, "xmax");
  rect.ymin = RNA_int_get(op->ptr, "ymin");
  rect.ymax = RNA_int_get(op->ptr, "ymax");
  // Value 3 adds and any other subtracts. Nothing is deselected first, so keys outside the box
  // keep their state.
  const short selectmode = RNA_int_get(op->ptr, "gesture_mode") == 3 ? KEYFRAME_SELECT_ADD
                                                                      : KEYFRAME_SELECT_SUBTRACT;
  graph_keys_border_select(&ac, &rect, keys_border_select_mode(op), selectmode,
                           RNA_boolean_get(op->ptr, "include_handles"));
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int select_column_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const int mode = RNA_enum_get(op->ptr, "mode");
  // The half frame on either side takes in keys on the outer markers themselves: selected markers
  // at 10 and 20 give 9.5 to 20.5. The other modes build a list of frames instead of a range.
  if (mode == 3) {
    int first = 0, last = 0;
    if (ac.markers) {
      ED_markers_frame_range(ac.markers, true, &first, &last);
    }
    select_frame_range(&ac, float(first) - 0.5f, float(last) + 0.5f);
  } else {
    ListBase frames = {};
    if (mode == 0) {
      // One state serves all curves, so ked.list gathers the frames of them all. The list head is
      // then copied to frames, and only that copy is freed.
      KeyframeEditState ked = {};
      visible_curves(&ac, FILTER_VISIBLE, [&](bAnimListElem *, FCurve *fcu, AnimData *) {
        ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, keyframe_frame_list_cb, nullptr);
      });
      frames = ked.list;
    } else if (mode == 1) {
      auto *ce = MEM_calloc_struct<cfraElem>("cfraElem");
      ce->cfra = ac.scene ? float(ac.scene->r.cfra) : 0.0f;
      QVI_list_push_back(&frames, ce);
    } else if (ac.markers) {
      ED_markers_frame_list_make(ac.markers, &frames, true);
    }
    select_frame_columns(&ac, &frames);
    QVI_list_free_links(&frames);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int select_linked_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  KeyframeEditFunc selected = ANIM_keyframe_test_get(KEYTEST_SELECTED);
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  visible_curves(&ac, FILTER_VISIBLE, [&](bAnimListElem *, FCurve *fcu, AnimData *) {
    KeyframeEditState ked = {};
    // The first pass asks whether any key is selected; the second has no test and so selects the
    // whole curve.
    if (ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, selected, nullptr)) {
      ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, select, nullptr);
    }
  });
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// on_exec takes a plain function, so the direction is a template argument: 0 grows the selection,
// 1 shrinks it.
template <int Less> int select_more_less_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  KeyframeEditFunc build = ANIM_keyframe_select_map_get(Less);
  visible_curves(&ac, FILTER_VISIBLE, [&](bAnimListElem *, FCurve *fcu, AnimData *) {
    if (!fcu->bezt || fcu->totvert <= 0) {
      return;
    }
    KeyframeEditState ked = {};
    // One byte per key. Decisions are recorded in a first pass and applied in a second, since
    // changing flags on the way would feed into the next key: with key 3 of 5 selected, growing
    // must give 2 to 4, but in one pass key 4 would go on to pull in 5.
    ked.data = MEM_alloc_block_zeroed(size_t(fcu->totvert), "selmap graphEdit");
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, build, nullptr);
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, keyframe_select_map_apply_cb, nullptr);
    MEM_free_block(ked.data);
  });
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// left_right wins over column, and column over a single vertex or curve. Extend means invert, so a
// second click can deselect.
int clickselect_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  const int mval[2] = {event->region_x, event->region_y};
  const short selectmode = RNA_boolean_get(op->ptr, "extend") ? KEYFRAME_SELECT_INVERT
                                                               : KEYFRAME_SELECT_REPLACE;
  if (RNA_enum_get(op->ptr, "left_right") != 0) {
    float x = 0.0f, y = 0.0f;
    UI_view2d_from_region_coords(&ac.region->v2d, mval[0], mval[1], &x, &y);
    // Side 1 is left and 2 is right: with the current frame at 25 a click at 10 gives 1, one at
    // exactly 25 gives 2. The side is stored back, replacing the -1 from the keymap.
    const short side = ac.scene && float(ac.scene->r.cfra) > x ? 1 : 2;
    RNA_enum_set(op->ptr, "left_right", side);
    graph_keys_leftright_select(&ac, side, selectmode);
  } else if (RNA_boolean_get(op->ptr, "column")) {
    graph_keys_column_select_at(&ac, mval, selectmode);
  } else {
    graph_mouse_select(&ac, mval, selectmode, RNA_boolean_get(op->ptr, "curves"));
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_CLICK_SELECT, nullptr);
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

void select_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = graph_visible_keys_poll;
  ot->flag = OPTYPE_REGISTER;
}

// select_column_exec compares against these numbers and graphedit_keymap sets them from a loop
// index, so the three must stay in step. The entry with a null name ends the table.
const EnumPropertyItem column_mode_items[] = {
    {0, "KEYS", 0, "On Selected Keyframes", ""},
    {1, "CFRA", 0, "On Current Frame", ""},
    {2, "MARKERS_COLUMN", 0, "On Selected Markers", ""},
    {3, "MARKERS_BETWEEN", 0, "Between Min/Max Selected Markers", ""},
    {0, nullptr, 0, nullptr, nullptr}};

} // namespace

void GRAPH_OT_select_all_toggle(wmOperatorType *ot)
{
  select_base(ot, "Select All", "GRAPH_OT_select_all_toggle", "Toggle selection of all keyframes");
  ot->on_exec = select_all_exec;
  RNA_def_boolean_prop(ot->props_struct, "invert", 0, "Invert", "");
}

void GRAPH_OT_select_border(wmOperatorType *ot)
{
  select_base(ot, "Border Select", "GRAPH_OT_select_border",
              "Select all keyframes within the specified region");
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = select_border_exec;
  // Supplies the box and gesture_mode properties that select_border_exec reads.
  WM_op_props_define_border_gesture(ot, false);
  RNA_def_boolean_prop(ot->props_struct, "axis_range", 0, "Axis Range", "");
  RNA_def_boolean_prop(ot->props_struct, "include_handles", 0, "Include Handles",
                       "Are handles tested individually against the selection criteria");
}

void GRAPH_OT_select_column(wmOperatorType *ot)
{
  select_base(ot, "Select All", "GRAPH_OT_select_column",
              "Select all keyframes on the specified frame(s)");
  ot->on_exec = select_column_exec;
  RNA_def_enum(ot->props_struct, "mode", column_mode_items, 0, "Mode", "");
}

void GRAPH_OT_select_linked(wmOperatorType *ot)
{
  select_base(ot, "Select Linked", "GRAPH_OT_select_linked",
              "Select keyframes occurring the same F-Curves as selected ones");
  ot->on_exec = select_linked_exec;
}

void GRAPH_OT_select_more(wmOperatorType *ot)
{
  select_base(ot, "Select More", "GRAPH_OT_select_more",
              "Select keyframes beside already selected ones");
  ot->on_exec = select_more_less_exec<0>;
}

void GRAPH_OT_select_less(wmOperatorType *ot)
{
  select_base(ot, "Select Less", "GRAPH_OT_select_less",
              "Deselect keyframes on ends of selection islands");
  ot->on_exec = select_more_less_exec<1>;
}

void GRAPH_OT_clickselect(wmOperatorType *ot)
{
  select_base(ot, "Mouse Select Keys", "GRAPH_OT_clickselect",
              "Select keyframes by clicking on them");
  // Has to follow select_base, which sets OPTYPE_REGISTER. There is no on_exec, since the work
  // needs the mouse position of an event.
  ot->flag = 0;
  ot->on_invoke = clickselect_invoke;
  RNA_def_enum(ot->props_struct, "left_right", ANIM_select_left_right_items, 0, "Left Right", "");
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Select", "");
  RNA_def_boolean_prop(ot->props_struct, "column", 0, "Column Select",
                       "Select all keyframes that occur on the same frame as the one under the "
                       "mouse");
  RNA_def_boolean_prop(ot->props_struct, "curves", 0, "Only Curves",
                       "Select all the keyframes in the curve");
}
