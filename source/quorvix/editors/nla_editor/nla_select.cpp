/* Selecting NLA strips (all, border, click, one side of the current frame), clicks in the NLA
 * channel list, adding and deleting tracks, and the side-panel toggle. */
#include "ED_nla.h"
#include "nla_intern.h"

#include "ED_anim_channels.h"
#include "ED_anim_select.h"
#include "ED_screen.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "anim_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <cmath>
#include <cstdio>

namespace
{
// Turns mouse, border and menu input into changes of selection, active and setting flags on NLA
// strips, tracks and channels. Operator callbacks build a filter context, translate the event and
// properties into a mode, call the shared selection functions and then send a notifier. Those
// functions rebuild the list of visible rows whenever they need it, so an index is only meaningful
// against the same filter and row order. Strip clicks leave tweak mode before changing the
// selection, and clicks on empty space still alter it in replace mode.
bAnimListElem *row_at(const NlaChannels &rows, int index)
{
  return index >= 0 ? static_cast<bAnimListElem *>(QVI_list_link_at(&rows.list, index)) : nullptr;
}

bool debug_mode()
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

/* Every strip of every visible track. */
template <typename Body> void for_each_visible_strip(AnimFilterContext *ac, Body body)
{
  // The row list lives only for this walk, while the strips it leads to belong to their tracks.
  // The body may change flags but must not unlink the strip, because its next pointer is read
  // afterwards.
  NlaChannels tracks(ac, NLA_FILTER_VISIBLE_TRACKS);
  for (bAnimListElem *ale = tracks.first(); ale; ale = ale->next) {
    if (NlaTrack *nlt = nla_track_of(ale)) {
      for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip; strip = strip->next) {
        body(strip);
      }
    }
  }
}

// Touches the select bit only. The active flag is a separate matter that callers clear or set
// themselves.
void strip_select_apply(NlaStrip *strip, short mode)
{
  if (mode == NLA_SELECT_SUBTRACT || mode == NLA_SELECT_INVERT) {
    strip->flag &= ~NLASTRIP_FLAG_SELECT;
  } else {
    strip->flag |= NLASTRIP_FLAG_SELECT;
  }
}

/* A click in the tweak mode leaves it first. */
void tweakmode_leave(bContext *C, AnimFilterContext *ac)
{
  // Does nothing when the scene is not in tweak mode, so callers can use it without checking
  // first.
  if (ac->scene && (ac->scene->flag & SCE_NLA_EDIT_ON)) {
    WM_operator_call_by_name(C, "NLA_OT_tweakmode_exit", WM_OP_EXEC_DEFAULT, nullptr);
  }
}

void deselect_channels(AnimFilterContext *ac)
{
  ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
}

void track_active_set(AnimFilterContext *ac, NlaTrack *nlt)
{
  ANIM_channel_active_set(ac, ac->data, ac->datatype, NLA_FILTER_DRAWN_ROWS, nlt,
                          ANIMCHAN_NLATRACK);
}

/* The name offset of a track row: material and particle-setting owners sit one level in. */
float track_name_offset(const bAnimListElem *ale)
{
  // A row without an owning ID has no indent.
  if (!ale->id) {
    return 0.0f;
  }
  const short code = QKE_id_code(ale->id);
  return code == ID_MA || code == ID_PA ? 37.0f : 14.0f;
}

// Zones are tested from the right edge inwards. With the edge at 200, x from 184 up toggles the
// lock, 168 up to 184 toggles mute, and the far left toggles solo; the rest selects. The returned
// code ends up in the notifier.
int track_click(AnimFilterContext *ac, bAnimListElem *ale, float x, short mode)
{
  auto *nlt = static_cast<NlaTrack *>(ale->data);
  // Without a region the fixed channel width stands in for the right edge.
  const float right = ac->region ? ac->region->v2d.cur.xmax : float(NLA_CHANNEL_WIDTH);
  if (x >= right - 16.0f) {
    nlt->flag ^= NLATRACK_PROTECTED;
    return NLA_CLICK_TOGGLE;
  }
  if (x >= right - 32.0f) {
    nlt->flag ^= NLATRACK_MUTED;
    return NLA_CLICK_TOGGLE;
  }
  // The solo zone covers the indent plus 32 units, so it ends at 46 for a row with offset 14 and
  // at 69 for one with offset 37.
  if (x <= track_name_offset(ale) + 32.0f) {
    QKE_nlatrack_toggle_solo(ale->adt, nlt);
    return NLA_CLICK_TOGGLE;
  }
  // Placed after the toggles on purpose of order: lock, mute and solo still respond in tweak mode,
  // while selecting a track does not.
  if (nla_tweakmode_is_on(ac)) {
    return 0;
  }
  // Extending flips this track alone; a plain click first clears the other channels, then selects
  // it.
  if (mode == NLA_SELECT_INVERT) {
    nlt->flag ^= NLATRACK_SELECTED;
  } else {
    deselect_channels(ac);
    nlt->flag |= NLATRACK_SELECTED;
  }
  // Extending may just have deselected the track, and then the active track is left as it was.
  if (nlt->flag & NLATRACK_SELECTED) {
    track_active_set(ac, nlt);
  }
  return NLA_CLICK_SELECT;
}

int actionline_click(AnimFilterContext *ac, bAnimListElem *ale, float x)
{
  AnimData *adt = ale->adt;
  const float right = ac->region ? ac->region->v2d.cur.xmax : float(NLA_CHANNEL_WIDTH);
  // Only the rightmost 16 units of the action line react, and a row without animation data has
  // nothing to act on.
  if (!adt || x < right - 16.0f) {
    return 0;
  }
  // The same button has two jobs: in tweak mode it flips the time-mapping flag, otherwise it
  // pushes the action down into the NLA.
  if (adt->flag & ADT_NLA_EDIT_ON) {
    adt->flag ^= ADT_NLA_EDIT_NOMAP;
  } else {
    QKE_nla_action_pushdown(adt);
  }
  return NLA_CLICK_ACTION;
}

bool is_block_row(int type)
{
  // The range test relies on the enum order. A channel type inserted between MATERIAL and TEXTURE
  // would be treated as a block row too.
  return type == ANIMCHAN_FILLACTION || (type >= ANIMCHAN_MATERIAL && type <= ANIMCHAN_TEXTURE);
}

/* ---- operators ---- */

void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   bool (*poll)(bContext *), int flag)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = poll;
  ot->flag = flag;
}

constexpr int REGISTER_UNDO = OPTYPE_REGISTER | OPTYPE_UNDO;

int select_all_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_boolean_get(op->ptr, "invert")) {
    nla_strips_set_selection(&ac, NLA_SELECT_INVERT, 0);
  } else {
    // Test 1 makes this a toggle: if any visible strip is selected, the add turns into a subtract
    // and everything is deselected.
    nla_strips_set_selection(&ac, NLA_SELECT_ADD, 1);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int select_border_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  // The region is required as well as the context, because the border is converted through its
  // view.
  if (!ANIM_filter_context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  const AnimBorderGesture border = ANIM_border_gesture_get(op, &ac.region->v2d);
  nla_strips_border_select(&ac, &border.rect, border.axis_mode,
                           border.select ? NLA_SELECT_ADD : NLA_SELECT_SUBTRACT);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int click_select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  const int mval[2] = {event->region_x, event->region_y};
  const short mode = RNA_boolean_get(op->ptr, "extend") ? NLA_SELECT_INVERT : NLA_SELECT_REPLACE;
  // Zero means an ordinary click on a strip; any other value selects a whole side of the current
  // frame.
  if (RNA_enum_get(op->ptr, "left_right") != 0) {
    float frame = 0.0f;
    UI_view2d_from_region_coords(&ac.region->v2d, mval[0], mval[1], &frame, nullptr);
    // With the current frame at 50, a click at 30 gives side 1 (left) and one at 70 gives side 2.
    // A click exactly on the frame, or a missing scene, also gives side 2.
    const short side = ac.scene && float(ac.scene->r.cfra) > frame ? 1 : 2;
    // Stores the resolved side, so the operator's property holds the side used rather than the
    // keymap's marker.
    RNA_enum_set(op->ptr, "left_right", side);
    nla_strips_select_side(C, &ac, mode, side);
  } else {
    mouse_nla_strips(C, &ac, mval, mode);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA_SELECT, nullptr);
  // Passing the event through lets later handlers see the same press, so a click that selects can
  // also serve them.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

int channels_click_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  float x = 0.0f, y = 0.0f;
  UI_view2d_from_region_coords(&ac.region->v2d, event->region_x, event->region_y, &x, &y);
  const short mode = RNA_boolean_get(op->ptr, "extend") ? NLA_SELECT_INVERT : NLA_SELECT_REPLACE;
  const int notify = mouse_nla_channels(&ac, nla_channel_row_at(y), x, mode);
  // The click code is shifted into the notifier's upper bits as its data part. A click that
  // changed nothing returns 0 and sends a plain animation notice.
  WM_notifier_add(C, NOTIFY_ANIMATION | (unsigned(notify) << 16), nullptr);
  return OPERATOR_FINISHED;
}

int tracks_add_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const bool above_selected = RNA_boolean_get(op->ptr, "above_selected");
  NlaChannels tracks(&ac, NLA_FILTER_SELECTED_VISIBLE_TRACKS);
  // Remembers the block of the previous row so that several selected tracks in one block yield a
  // single new track. It compares neighbours only, which relies on a block's tracks being listed
  // together.
  AnimData *last = nullptr;
  for (bAnimListElem *ale = tracks.first(); ale; ale = ale->next) {
    NlaTrack *nlt = nla_track_of(ale);
    if (!nlt || !ale->adt) {
      continue;
    }
    /* The new tracks take the selection over, as the active flag: the next add goes by them. */
    nlt->flag &= ~NLATRACK_SELECTED;
    // With two selected tracks in one block, above_selected creates two tracks, each placed
    // relative to its own selected one; otherwise one is created without a reference track.
    if (above_selected) {
      QKE_nlatrack_create(ale->adt, nlt);
    } else if (ale->adt != last) {
      QKE_nlatrack_create(ale->adt, nullptr);
    }
    last = ale->adt;
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA, nullptr);
  return OPERATOR_FINISHED;
}

int delete_tracks_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  NlaChannels tracks(&ac, NLA_FILTER_SELECTED_VISIBLE_TRACKS);
  // The walk follows the channel rows, not the track list, so freeing a track does not break the
  // iteration. The track pointer must not be used after the free.
  for (bAnimListElem *ale = tracks.first(); ale; ale = ale->next) {
    if (NlaTrack *nlt = nla_track_of(ale); nlt && ale->adt) {
      QKE_nlatrack_free(&ale->adt->nla_tracks, nlt);
    }
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA, nullptr);
  return OPERATOR_FINISHED;
}

int properties_exec(bContext *C, wmOperator *)
{
  ScrArea *area = CTX_get_area(C);
  // A side panel created here starts hidden, so the toggle that follows makes it appear on the
  // first key press.
  if (ARegion *region = area ? nla_buttons_region_ensure(area) : nullptr) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

} // namespace

bool nla_editor_poll(bContext *C)
{
  return ED_poll_nla_active(C) != 0;
}

// This and the tweak poll below split the editor into two exclusive states. Both need a scene, so
// without one neither passes.
bool nla_edit_poll(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  return nla_editor_poll(C) && scene && !(scene->flag & SCE_NLA_EDIT_ON);
}

bool nla_tweak_poll(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  return nla_editor_poll(C) && scene && (scene->flag & SCE_NLA_EDIT_ON);
}

// The same scene flag as in the polls, read from a filter context for code that has no bContext.
bool nla_tweakmode_is_on(const AnimFilterContext *ac)
{
  return ac->scene && (ac->scene->flag & SCE_NLA_EDIT_ON);
}

// Rows go down from zero, so the sign is dropped and -36.4 rounds to 36 before the half height is
// taken off. Just below the top the result is a small negative fraction, which the integer cast
// cuts to row 0.
int nla_channel_row_at(float view_y)
{
  return int((std::floor(std::fabs(view_y) + 0.5f) - NLACHANNEL_HEIGHT_HALF) / NLACHANNEL_STEP);
}

// Test 0 applies the mode, test 1 first checks for an existing selection, and test 2 leaves
// selection alone. In each case the active flag is cleared on the visible strips.
void nla_strips_set_selection(AnimFilterContext *ac, short mode, short test)
{
  if (test == 1) {
    // The check needs a full pass of its own: deciding while applying would let strips changed
    // early influence the result.
    bool any = false;
    for_each_visible_strip(ac, [&](NlaStrip *strip) {
      any = any || (strip->flag & NLASTRIP_FLAG_SELECT);
    });
    if (any) {
      mode = NLA_SELECT_SUBTRACT;
    }
  }
  for_each_visible_strip(ac, [&](NlaStrip *strip) {
    if (test != 2) {
      strip_select_apply(strip, mode);
    }
    strip->flag &= ~NLASTRIP_FLAG_ACTIVE;
  });
}

// Range mode 1 ignores rows and picks by frames alone, mode 2 ignores frames and picks by rows
// alone, and other values require both.
void nla_strips_border_select(AnimFilterContext *ac, const rctf *rect, short range_mode,
                              short select_mode)
{
  NlaChannels rows(ac, NLA_FILTER_DRAWN_ROWS);
  float top = 0.0f;
  // The step down sits in the loop header so that it also runs on continue. Rows that are not
  // tracks take up height too, and skipping their step would shift the tracks below.
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next, top -= NLACHANNEL_STEP) {
    const float bottom = top - NLACHANNEL_STEP;
    NlaTrack *nlt = nla_track_of(ale);
    if (!nlt) {
      continue;
    }
    // Written as two negations so that a border merely touching a row's edge counts as
    // overlapping.
    const bool overlaps = !(rect->ymin > top) && !(rect->ymax < bottom);
    if (range_mode != 1 && !overlaps) {
      continue;
    }
    for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip; strip = strip->next) {
      if (range_mode == 2 || QKE_nlastrip_overlaps_window(strip, rect->xmin, rect->xmax)) {
        strip_select_apply(strip, select_mode);
        strip->flag &= ~NLASTRIP_FLAG_ACTIVE;
      }
    }
  }
}

// The strip under the cursor is found first, then tweak mode is left, and only then is the
// selection changed. The region in the context must be set, since its view is used at once.
void mouse_nla_strips(bContext *C, AnimFilterContext *ac, const int mval[2], short select_mode)
{
  View2D *v2d = &ac->region->v2d;
  float x = 0.0f, y = 0.0f, lo = 0.0f, hi = 0.0f;
  UI_view2d_from_region_coords(v2d, mval[0], mval[1], &x, &y);
  // Seven pixels of slack on either side are converted to frames, so the tolerance follows the
  // zoom: at half a frame per pixel it is 3.5 frames each way.
  UI_view2d_from_region_coords(v2d, mval[0] - 7, mval[1], &lo, nullptr);
  UI_view2d_from_region_coords(v2d, mval[0] + 7, mval[1], &hi, nullptr);
  const int index = nla_channel_row_at(y);

  NlaTrack *nlt = nullptr;
  NlaStrip *picked = nullptr;
  {
    // The rows are needed only for the lookup and go out of scope before the operator call and the
    // selection changes below, which build lists of their own.
    NlaChannels rows(ac, NLA_FILTER_DRAWN_ROWS);
    auto *ale = row_at(rows, index);
    if (!ale) {
      std::printf("Error: animation channel (index = %d) not found in mouse_nla_strips() \n",
                  index);
      return;
    }
    nlt = nla_track_of(ale);
    for (auto *strip = nlt ? static_cast<NlaStrip *>(nlt->strips.first) : nullptr; strip;
         strip = strip->next) {
      // The first overlapping strip in track order wins, so near a shared boundary the earlier one
      // is picked.
      if (QKE_nlastrip_overlaps_window(strip, lo, hi)) {
        picked = strip;
        break;
      }
    }
  }
  tweakmode_leave(C, ac);
  // Replace is carried out as clear everything, then add. The track under the cursor becomes
  // selected and active even if no strip was hit.
  if (select_mode == NLA_SELECT_REPLACE) {
    nla_strips_set_selection(ac, NLA_SELECT_SUBTRACT, 0);
    deselect_channels(ac);
    if (nlt) {
      nlt->flag |= NLATRACK_SELECTED;
      track_active_set(ac, nlt);
    }
    select_mode = NLA_SELECT_ADD;
  }
  if (!picked) {
    return;
  }
  strip_select_apply(picked, select_mode);
  // Test 2 clears the active flag on the visible strips, including the picked one, so it has to
  // come before the flag is set below.
  nla_strips_set_selection(ac, select_mode, 2);
  if (picked->flag & NLASTRIP_FLAG_SELECT) {
    picked->flag |= NLASTRIP_FLAG_ACTIVE;
  }
}

void nla_strips_select_side(bContext *C, AnimFilterContext *ac, short select_mode, short side)
{
  tweakmode_leave(C, ac);
  if (select_mode == NLA_SELECT_REPLACE) {
    deselect_channels(ac);
    nla_strips_set_selection(ac, NLA_SELECT_SUBTRACT, 0);
    select_mode = NLA_SELECT_ADD;
  }
  const float cfra = ac->scene ? float(ac->scene->r.cfra) : 0.0f;
  // The windows overlap around the current frame. At frame 50, side 1 reaches up to 50.1 and side
  // 2 starts at 49.9, so a strip crossing that frame is selected from either side.
  const float lo = side == 1 ? -300000.0f : cfra - 0.1f;
  const float hi = side == 1 ? cfra + 0.1f : 300000.0f;
  for_each_visible_strip(ac, [&](NlaStrip *strip) {
    if (QKE_nlastrip_overlaps_window(strip, lo, hi)) {
      strip_select_apply(strip, select_mode);
    }
  });
}

// Finds the row by index and hands the click to the handler for its type. The result is a click
// code for the notifier, or 0 when nothing happened.
int mouse_nla_channels(AnimFilterContext *ac, int index, float x, short select_mode)
{
  int type = ANIMCHAN_NONE;
  bAnimListElem row = {};
  {
    NlaChannels rows(ac, NLA_FILTER_DRAWN_ROWS);
    auto *ale = row_at(rows, index);
    if (!ale) {
      if (debug_mode()) {
        std::printf("Error: animation channel (index = %d) not found in mouse_anim_channels() \n",
                    index);
      }
      return 0;
    }
    // The row is copied because its list ends with this block, and the handlers run after that.
    // The links are cleared so that nobody walks from the copy into rows that are gone.
    row = *ale;
    row.next = row.prev = nullptr;
    type = ale->type;
  }
  switch (type) {
    case ANIMCHAN_NLATRACK:
      return track_click(ac, &row, x, select_mode);
    case ANIMCHAN_NLAACTION:
      return actionline_click(ac, &row, x);
    case ANIMCHAN_OBJECT:
      // Object rows are ignored in tweak mode, while scene rows below stay clickable.
      if (nla_tweakmode_is_on(ac)) {
        return 0;
      }
      return mouse_anim_channels(ac, index, select_mode);
    case ANIMCHAN_SCENE:
      return mouse_anim_channels(ac, index, select_mode);
    default:
      if (is_block_row(type)) {
        // A block row without animation data does not respond.
        return row.adt ? mouse_anim_channels(ac, index, select_mode) : 0;
      }
      if (debug_mode()) {
        std::printf("Error: Invalid channel type in mouse_nla_channels() \n");
      }
      return 0;
  }
}

void NLA_OT_select_all_toggle(wmOperatorType *ot)
{
  operator_base(ot, "Select All", "NLA_OT_select_all_toggle", nullptr, nla_edit_poll,
                OPTYPE_REGISTER);
  ot->on_exec = select_all_exec;
  RNA_def_boolean_prop(ot->props_struct, "invert", 0, "Invert", "");
}

void NLA_OT_select_border(wmOperatorType *ot)
{
  operator_base(ot, "Border Select", "NLA_OT_select_border", nullptr, nla_edit_poll,
                REGISTER_UNDO);
  // The box gesture runs invoke and modal and leaves its rectangle in the operator's properties;
  // exec then reads it from there, so the border properties defined below are required.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = select_border_exec;
  WM_op_props_define_border_gesture(ot, false);
  RNA_def_boolean_prop(ot->props_struct, "axis_range", 0, "Axis Range", "");
}

void NLA_OT_click_select(wmOperatorType *ot)
{
  // Uses the plain editor poll, not the edit one, because this click must also work in tweak mode
  // in order to leave it.
  operator_base(ot, "Mouse Select", "NLA_OT_click_select", nullptr, nla_editor_poll,
                REGISTER_UNDO);
  ot->on_invoke = click_select_invoke;
  RNA_def_enum(ot->props_struct, "left_right", ANIM_select_left_right_items, 0, "Left Right", "");
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Select", "");
}

void NLA_OT_channels_click(wmOperatorType *ot)
{
  // Allowed in tweak mode as well, since the lock, mute, solo and action buttons still have work
  // to do there.
  operator_base(ot, "Mouse Click on Channels", "NLA_OT_channels_click", nullptr, nla_editor_poll,
                REGISTER_UNDO);
  ot->on_invoke = channels_click_invoke;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Select", "");
}

void NLA_OT_tracks_add(wmOperatorType *ot)
{
  operator_base(ot, "Add Track(s)", "NLA_OT_tracks_add",
                "Add NLA-Tracks above/after the selected tracks", nla_edit_poll, REGISTER_UNDO);
  ot->on_exec = tracks_add_exec;
  RNA_def_boolean_prop(ot->props_struct, "above_selected", 0, "Above Selected",
                       "Add a new NLA Track above every existing selected one.");
}

void NLA_OT_delete_tracks(wmOperatorType *ot)
{
  operator_base(ot, "Delete Tracks", "NLA_OT_delete_tracks",
                "Delete selected NLA-Tracks and the strips they contain", nla_edit_poll,
                REGISTER_UNDO);
  ot->on_exec = delete_tracks_exec;
}

void NLA_OT_properties(wmOperatorType *ot)
{
  // No register or undo flag: showing or hiding a panel changes no animation data.
  operator_base(ot, "Properties", "NLA_OT_properties", nullptr, nla_editor_poll, 0);
  ot->on_exec = properties_exec;
}
