/* The graph editor's view operators (view all, preview range, handle visibility, ghost curves,
 * the buttons region), the keyframe extents they share, the operator registration and the two
 * keymaps. */
#include "ED_graph.h"
#include "graph_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "ED_screen.h"
#include "ED_transform.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"
#include "UI_view2d.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"

#include "fcurve_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <cmath>
#include <initializer_list>

namespace
{
// graph_keyframe_extents is the one user of this filter. graph_select.cpp has its own constant
// with the same four flags, so a change here does not reach clicking or border selection.
constexpr int FILTER_VISIBLE_CURVES =
    ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY | ANIMFILTER_NO_DUPLICATES | ANIMFILTER_CURVE_VISIBLE;

// Sets the scene's preview range from the extents of the visible curves, in scene time. With no
// visible curve these fall back to the scene's own start and end frame.
int previewrange_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac) || !ac.scene) {
    return OPERATOR_CANCELLED;
  }
  float min = 0.0f, max = 0.0f;
  graph_keyframe_extents(&ac, &min, &max, nullptr, nullptr);
  ac.scene->r.flag |= R_PREVIEWRANGE;
  // Adding 0.5 and flooring rounds to the nearest frame on both sides of zero: 10.6 gives 11 and
  // -2.7 gives -3, where a bare int cast of -2.7 + 0.5 would cut to -2.
  ac.scene->r.psfra = int(std::floor(min + 0.5f));
  ac.scene->r.pefra = int(std::floor(max + 0.5f));
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, ac.scene);
  return OPERATOR_FINISHED;
}

// Writes the extents straight into the region's visible rectangle, so a region is required, then
// widens it by a tenth on each side.
int view_all_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  rctf &cur = ac.region->v2d.cur;
  graph_keyframe_extents(&ac, &cur.xmin, &cur.xmax, &cur.ymin, &cur.ymax);
  // Both margins are taken before any edge moves; measured after xmin had shifted, the right one
  // would come out larger. Frames 1 to 101 give a margin of 10 and a view from -9 to 111.
  const float mx = 0.1f * (cur.xmax - cur.xmin), my = 0.1f * (cur.ymax - cur.ymin);
  cur.xmin -= mx;
  cur.xmax += mx;
  cur.ymin -= my;
  cur.ymax += my;
  UI_view2d_sync_regions(CTX_get_screen(C), ac.area, &ac.region->v2d, 1);
  ED_area_mark_redraw(ac.area);
  return OPERATOR_FINISHED;
}

// Flips a bit whose meaning is negative: set means handles are hidden. graph_nearest_verts_find
// reads the same bit, so hiding the handles also stops clicks from landing on them.
int handles_view_toggle_exec(bContext *C, wmOperator *)
{
  SpaceIpo *sipo = graph_space_of_area(CTX_get_area(C));
  if (!sipo) {
    return OPERATOR_CANCELLED;
  }
  sipo->flag ^= SIPO_NOHANDLES;
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return OPERATOR_FINISHED;
}

// Passes on the frame span now in view. The casts cut toward zero, so -3.7 to 120.9 becomes -3 to
// 120; without a region the span is 0 to 0.
int ghost_curves_create_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  ARegion *region = ac.region;
  const rctf cur = region ? region->v2d.cur : rctf{};
  graph_ghost_curves_create(&ac, int(cur.xmin), int(cur.xmax));
  ED_area_mark_redraw(ac.area);
  return OPERATOR_FINISHED;
}

// Cancels when the space holds no ghosts, so finishing means there was something to remove.
int ghost_curves_clear_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  SpaceIpo *sipo = graph_space_of_area(ac.area);
  if (!sipo || !sipo->ghostCurves.first) {
    return OPERATOR_CANCELLED;
  }
  QKE_fcurve_list_destroy(&sipo->ghostCurves);
  ED_area_mark_redraw(ac.area);
  return OPERATOR_FINISHED;
}

// An area without a buttons region first gets a hidden one, which the toggle then reveals. If none
// can be made, nothing changes, yet the operator still finishes.
int properties_exec(bContext *C, wmOperator *)
{
  ScrArea *area = CTX_get_area(C);
  if (ARegion *region = graph_buttons_region_ensure(area)) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

void GRAPH_OT_previewrange_set(wmOperatorType *ot)
{
  ot->ui_name = "Auto-Set Preview Range";
  ot->idname = "GRAPH_OT_previewrange_set";
  ot->on_exec = previewrange_exec;
  ot->on_poll = graph_visible_keys_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void GRAPH_OT_view_all(wmOperatorType *ot)
{
  ot->ui_name = "View All";
  ot->idname = "GRAPH_OT_view_all";
  ot->tip = "Reset viewable area to show full keyframe range";
  ot->on_exec = view_all_exec;
  ot->on_poll = graph_visible_keys_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void GRAPH_OT_handles_view_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Show/Hide All Handles";
  ot->idname = "GRAPH_OT_handles_view_toggle";
  ot->on_exec = handles_view_toggle_exec;
  ot->on_poll = graph_editor_area_poll;
}

} // namespace

void GRAPH_OT_ghost_curves_create(wmOperatorType *ot)
{
  ot->ui_name = "Create Ghost Curves";
  ot->idname = "GRAPH_OT_ghost_curves_create";
  ot->tip = "Create snapshot (Ghosts) of selected F-Curves as background aid for active Graph "
            "Editor";
  ot->on_exec = ghost_curves_create_exec;
  ot->on_poll = graph_visible_keys_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void GRAPH_OT_ghost_curves_clear(wmOperatorType *ot)
{
  ot->ui_name = "Clear Ghost Curves";
  ot->idname = "GRAPH_OT_ghost_curves_clear";
  ot->tip = "Clear F-Curve snapshots (Ghosts) for active Graph Editor";
  ot->on_exec = ghost_curves_clear_exec;
  ot->on_poll = graph_editor_area_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void GRAPH_OT_properties(wmOperatorType *ot)
{
  ot->ui_name = "Properties";
  ot->idname = "GRAPH_OT_properties";
  ot->on_exec = properties_exec;
  ot->on_poll = graph_editor_area_poll;
}

// Finds the area's buttons region or adds one. Returns null for a null area or one with no main
// region. The area's list holds the result, so callers must not free it.
ARegion *graph_buttons_region_ensure(ScrArea *area)
{
  if (!area) {
    return nullptr;
  }
  ARegion *main = nullptr;
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == RGN_TYPE_UI) {
      return region;
    }
    // The search goes on after a main region is found, as a buttons region may sit later in the
    // list and must win over creating a second one.
    if (region->regiontype == RGN_TYPE_WINDOW && !main) {
      main = region;
    }
  }
  if (!main) {
    return nullptr;
  }
  // The memory is zeroed, so fields not set below start as zero or null. Being hidden, the region
  // shows only once it is toggled.
  auto *region = MEM_calloc_struct<ARegion>("buttons for graph");
  region->regiontype = RGN_TYPE_UI;
  region->alignment = RGN_ALIGN_RIGHT;
  region->flag = RGN_FLAG_HIDDEN;
  QVI_list_insert_link(&area->regionbase, main, region);
  return region;
}

// Computes one box around the visible curves, with frames in scene time and values in display
// units. Bounds are converted as plain numbers and the curves stay untouched, so nothing has to be
// restored, unlike the in-place mapping in graph_select.cpp. Each output pointer may be null.
void graph_keyframe_extents(AnimFilterContext *ac, float *xmin, float *xmax, float *ymin,
                            float *ymax)
{
  ListBase list = {};
  const int count =
      ANIM_animdata_filter(ac, &list, FILTER_VISIBLE_CURVES, ac->data, ac->datatype);
  // The box starts inside out so that the first curve replaces every edge. Curves over 10 to 50
  // and 30 to 90 take x0 from 1e9 to 10, where it stays, and x1 from -1e9 to 50 and then 90.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  if (count > 0) {
    for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
      auto *fcu = static_cast<FCurve *>(ale->data);
      if (!fcu) {
        continue;
      }
      float fx0 = 0, fx1 = 0, fy0 = 0, fy1 = 0;
      QKE_fcurve_bounds(fcu, &fx0, &fx1, &fy0, &fy1);
      // A null result means the curve's times are used as they are. Otherwise they must be
      // remapped, or curves from different strips would be joined on different time scales.
      if (AnimData *adt = ANIM_channel_nla_mapping(ac, ale)) {
        fx0 = QKE_nla_tweak_time_remap(adt, fx0, NLATIME_CONVERT_MAP);
        fx1 = QKE_nla_tweak_time_remap(adt, fx1, NLATIME_CONVERT_MAP);
      }
      // The factor turns stored values into those the editor shows, so with a factor of 2 bounds
      // of -1 and 3 count as -2 and 6.
      const float factor = ANIM_unit_map_factor(ac->scene, ale->id, fcu, false);
      fy0 *= factor;
      fy1 *= factor;
      x0 = std::fmin(x0, fx0);
      x1 = std::fmax(x1, fx1);
      y0 = std::fmin(y0, fy0);
      y1 = std::fmax(y1, fy1);
    }
  } else {
    // With no visible curve the box takes the scene's frame range, or -5 to 100 without a scene,
    // and values from -5 to 5, so callers still receive something to show.
    x0 = ac->scene ? float(ac->scene->r.sfra) : -5.0f;
    x1 = ac->scene ? float(ac->scene->r.efra) : 100.0f;
    y0 = -5.0f;
    y1 = 5.0f;
  }
  QVI_list_free_links(&list);
  if (xmin) *xmin = x0;
  if (xmax) *xmax = x1;
  if (ymin) *ymin = y0;
  if (ymax) *ymax = y1;
}

// The keymap below refers to operators by idname string, so a new one with a shortcut needs its
// function here and its string there. The ghost curve operators, the sound bake and the copy and
// paste of modifiers get no key below.
void graphedit_operatortypes(void)
{
  WM_operatortype_register(GRAPH_OT_handles_view_toggle);
  WM_operatortype_register(GRAPH_OT_cursor_set);
  WM_operatortype_register(GRAPH_OT_previewrange_set);
  WM_operatortype_register(GRAPH_OT_view_all);
  WM_operatortype_register(GRAPH_OT_properties);
  WM_operatortype_register(GRAPH_OT_ghost_curves_create);
  WM_operatortype_register(GRAPH_OT_ghost_curves_clear);
  WM_operatortype_register(GRAPH_OT_clickselect);
  WM_operatortype_register(GRAPH_OT_select_all_toggle);
  WM_operatortype_register(GRAPH_OT_select_border);
  WM_operatortype_register(GRAPH_OT_select_column);
  WM_operatortype_register(GRAPH_OT_select_linked);
  WM_operatortype_register(GRAPH_OT_select_more);
  WM_operatortype_register(GRAPH_OT_select_less);
  WM_operatortype_register(GRAPH_OT_snap);
  WM_operatortype_register(GRAPH_OT_mirror);
  WM_operatortype_register(GRAPH_OT_frame_jump);
  WM_operatortype_register(GRAPH_OT_handle_type);
  WM_operatortype_register(GRAPH_OT_interpolation_type);
  WM_operatortype_register(GRAPH_OT_extrapolation_type);
  WM_operatortype_register(GRAPH_OT_sample);
  WM_operatortype_register(GRAPH_OT_bake);
  WM_operatortype_register(GRAPH_OT_sound_bake);
  WM_operatortype_register(GRAPH_OT_smooth);
  WM_operatortype_register(GRAPH_OT_clean);
  WM_operatortype_register(GRAPH_OT_delete);
  WM_operatortype_register(GRAPH_OT_duplicate);
  WM_operatortype_register(GRAPH_OT_copy);
  WM_operatortype_register(GRAPH_OT_paste);
  WM_operatortype_register(GRAPH_OT_keyframe_insert);
  WM_operatortype_register(GRAPH_OT_click_insert);
  WM_operatortype_register(GRAPH_OT_fmodifier_add);
  WM_operatortype_register(GRAPH_OT_fmodifier_copy);
  WM_operatortype_register(GRAPH_OT_fmodifier_paste);
}

// Fills two maps for this space. The generic one holds just the properties toggle, because km is
// reassigned before the remaining items are added.
void graphedit_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Graph Editor Generic", SPACE_IPO, 0);
  WM_keymap_item_add(km, "GRAPH_OT_properties", N, WM_EVENT_PRESS, 0, 0);

  km = WM_keymap_ensure(keyconf, "Graph Editor", SPACE_IPO, 0);
  WM_keymap_item_add(km, "GRAPH_OT_handles_view_toggle", H, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "GRAPH_OT_cursor_set", ACTIONMOUSE, WM_EVENT_PRESS, 0, 0);
  struct Click {
    short modifier;
    bool extend, column, curves;
    int left_right;
  };
  // Shift extends, Alt picks a column, Ctrl with Alt takes whole curves, and Ctrl alone selects to
  // one side of the current frame. The -1 there only has to be nonzero: clickselect_invoke
  // replaces it with 1 or 2 from the mouse position. Ctrl with Shift and no Alt has no row.
  for (const Click &c :
       {Click{0, false, false, false, 0}, Click{KM_ALT, false, true, false, 0},
        Click{KM_SHIFT, true, false, false, 0}, Click{KM_SHIFT | KM_ALT, true, true, false, 0},
        Click{KM_CTRL, false, false, false, -1}, Click{KM_CTRL | KM_ALT, false, false, true, 0},
        Click{KM_SHIFT | KM_CTRL | KM_ALT, true, false, true, 0}}) {
    wmKeyMapItem *kmi =
        WM_keymap_item_add(km, "GRAPH_OT_clickselect", SELECTMOUSE, WM_EVENT_PRESS, c.modifier, 0);
    // Only properties that differ from the operator's defaults are set; a plain click carries none
    // and so replaces the selection with the vertex under the mouse.
    if (c.extend) {
      wm_keymap_item_boolean_set(kmi, "extend", true);
    }
    if (c.column) {
      wm_keymap_item_boolean_set(kmi, "column", true);
    }
    if (c.curves) {
      wm_keymap_item_boolean_set(kmi, "curves", true);
    }
    if (c.left_right) {
      wm_keymap_item_int_set(kmi, "left_right", c.left_right);
    }
  }
  WM_keymap_item_add(km, "GRAPH_OT_select_all_toggle", A, WM_EVENT_PRESS, 0, 0);
  wm_keymap_item_boolean_set(
      WM_keymap_item_add(km, "GRAPH_OT_select_all_toggle", I, WM_EVENT_PRESS, KM_CTRL, 0),
      "invert", true);
  WM_keymap_item_add(km, "GRAPH_OT_select_border", B, WM_EVENT_PRESS, 0, 0);
  wm_keymap_item_boolean_set(
      WM_keymap_item_add(km, "GRAPH_OT_select_border", B, WM_EVENT_PRESS, KM_ALT, 0),
      "axis_range", true);
  wm_keymap_item_boolean_set(
      WM_keymap_item_add(km, "GRAPH_OT_select_border", B, WM_EVENT_PRESS, KM_CTRL, 0),
      "include_handles", true);
  wmKeyMapItem *kmi =
      WM_keymap_item_add(km, "GRAPH_OT_select_border", B, WM_EVENT_PRESS, KM_CTRL | KM_ALT, 0);
  wm_keymap_item_boolean_set(kmi, "axis_range", true);
  wm_keymap_item_boolean_set(kmi, "include_handles", true);
  // The index is the mode that column_mode_items defines in graph_select.cpp: K uses selected
  // keys, Ctrl K the current frame, Shift K the selected markers and Alt K the span between them.
  // Reordering the array rebinds the keys.
  const short column_modifiers[4] = {0, KM_CTRL, KM_SHIFT, KM_ALT};
  for (int mode = 0; mode < 4; mode++) {
    wm_keymap_item_int_set(WM_keymap_item_add(km, "GRAPH_OT_select_column", K, WM_EVENT_PRESS,
                                              column_modifiers[mode], 0),
                           "mode", mode);
  }
  WM_keymap_item_add(km, "GRAPH_OT_select_more", NUMPAD_PLUS, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "GRAPH_OT_select_less", NUMPAD_MINUS, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "GRAPH_OT_select_linked", L, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "GRAPH_OT_frame_jump", S, WM_EVENT_PRESS, KM_CTRL | KM_SHIFT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_snap", S, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_mirror", M, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_handle_type", H, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "GRAPH_OT_interpolation_type", T, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_extrapolation_type", E, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_clean", O, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "GRAPH_OT_smooth", O, WM_EVENT_PRESS, KM_ALT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_sample", O, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_bake", C, WM_EVENT_PRESS, KM_ALT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_delete", X, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "GRAPH_OT_delete", DEL, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "GRAPH_OT_delete", BACK_SPACE, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "GRAPH_OT_duplicate", D, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_keyframe_insert", I, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "GRAPH_OT_click_insert", LEFTMOUSE, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "GRAPH_OT_copy", C, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "GRAPH_OT_paste", V, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "GRAPH_OT_previewrange_set", P, WM_EVENT_PRESS, KM_CTRL | KM_ALT, 0);
  WM_keymap_item_add(km, "GRAPH_OT_view_all", HOME, WM_EVENT_PRESS, 0, 0);
  wm_keymap_item_boolean_set(
      WM_keymap_item_add(km, "GRAPH_OT_fmodifier_add", M, WM_EVENT_PRESS, KM_CTRL | KM_SHIFT, 0),
      "only_active", false);
  WM_keymap_item_add(km, "ANIM_OT_channels_editable_toggle", TAB, WM_EVENT_PRESS, 0, 0);
  // km still points to the main map here, so the transform items join that one and not the generic
  // one.
  ED_transform_keymap_items_for_space(keyconf, km, SPACE_IPO);
}
