/* Time markers: the helpers the editors call (nearest marker, range, frame list) and the marker
 * operators with their "Markers" keymap. */
#include "ED_anim_install.h"
#include "ED_keyframes_edit.h"
#include "anim_markers_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_context.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "ED_screen.h"
#include "ED_transform.h"
#include "QKE_global.h"
#include "UI_view2d.h"
#include "WM_event_api.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// A null list reads as an empty one, so the loops built on this need no check of their own.
TimeMarker *first(ListBase *markers)
{
  return markers ? static_cast<TimeMarker *>(markers->first) : nullptr;
}

ListBase *context_markers(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  return scene ? &scene->markers : nullptr;
}

// The marker operators below all use this poll, and several read the scene without a check,
// relying on it to refuse a context without one.
bool markers_poll(bContext *C)
{
  return CTX_get_scene(C) != nullptr;
}

} // namespace

// Linear scan for the smallest distance. Markers 1000000 frames or more away are not found, and
// the strict comparison gives a tie to the one earlier in the list: with markers at 10 and 20 in
// that order, an x of 15 gives the one at 10.
TimeMarker *ED_markers_find_nearest(ListBase *markers, float x)
{
  TimeMarker *best = nullptr;
  float dist = 1000000.0f;
  for (TimeMarker *m = first(markers); m; m = m->next) {
    const float d = std::fabs(float(m->frame) - x);
    if (d < dist) {
      dist = d;
      best = m;
    }
  }
  return best;
}

// Falls back to x rounded to a whole frame when no marker is found, halves going up: 12.5 gives 13
// and -0.5 gives 0. A caller gets a frame even from an empty list.
float ED_markers_find_nearest_frame(ListBase *markers, float x)
{
  TimeMarker *m = ED_markers_find_nearest(markers, x);
  return m ? float(m->frame) : std::floor(x + 0.5f);
}

void ED_markers_frame_range(ListBase *markers, bool selected_only, int *r_first, int *r_last)
{
  TimeMarker *head = first(markers);
  if (!head) {
    *r_first = *r_last = 0;
    return;
  }
  TimeMarker *tail = static_cast<TimeMarker *>(markers->last);
  int counted = 0;
  for (TimeMarker *m = head; m; m = m->next) {
    if (!selected_only || (m->flag & MARKER_SELECT)) {
      counted++;
    }
  }
  int lo = head->frame, hi = tail->frame;
  // The list need not be in frame order, so with two or more counted markers the ends come from a
  // full scan. The int extremes make the first counted marker replace both: frames 30, 10, 20 give
  // 10 and 30.
  if (counted > 1) {
    lo = 2147483647;
    hi = -2147483647 - 1;
    for (TimeMarker *m = head; m; m = m->next) {
      if (!selected_only || (m->flag & MARKER_SELECT)) {
        lo = std::min(lo, m->frame);
        hi = std::max(hi, m->frame);
      }
    }
  }
  *r_first = lo;
  *r_last = hi;
}

// Adds the markers' frames to frames, which stays sorted ascending with one element per frame if
// it came in that way. New elements are allocated here and belong to that list; a null frames does
// nothing.
void ED_markers_frame_list_make(ListBase *markers, ListBase *frames, bool selected_only)
{
  if (!frames) {
    return;
  }
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (selected_only && !(m->flag & MARKER_SELECT)) {
      continue;
    }
    cfraElem *same = nullptr;
    for (cfraElem *ce = static_cast<cfraElem *>(frames->first); ce; ce = ce->next) {
      if (ce->cfra == float(m->frame)) {
        same = ce;
        break;
      }
    }
    if (same) {
      // An element already on this frame takes the flag only from a selected marker, so an
      // unselected one sharing the frame cannot clear it.
      if (m->flag & MARKER_SELECT) {
        same->sel = m->flag;
      }
      continue;
    }
    cfraElem *ce = MEM_calloc_struct<cfraElem>("add_to_cfra_elem");
    ce->cfra = float(m->frame);
    ce->sel = m->flag;
    cfraElem *next = static_cast<cfraElem *>(frames->first);
    // Stops at the first element not earlier than the new one: with 5 and 20 in the list, frame 12
    // goes in before 20. When all are earlier, next ends null, which has to mean the end of the
    // list.
    while (next && next->cfra < ce->cfra) {
      next = next->next;
    }
    QVI_list_insert_before(frames, next, ce);
  }
}

// Gives null and leaves the selection alone when a marker already sits on frame, which is why the
// search runs before the deselecting loop. Otherwise the new marker becomes the only selected one.
TimeMarker *ed_marker_add(Scene *scene, int frame)
{
  for (TimeMarker *m = first(&scene->markers); m; m = m->next) {
    if (m->frame == frame) {
      return nullptr;
    }
  }
  for (TimeMarker *m = first(&scene->markers); m; m = m->next) {
    m->flag &= ~MARKER_SELECT;
  }
  TimeMarker *marker = MEM_calloc_struct<TimeMarker>("TimeMarker");
  marker->flag = MARKER_SELECT;
  marker->frame = frame;
  // The number is padded to at least two digits: frame 7 is named F_07 and frame 120 F_120.
  std::snprintf(marker->name, sizeof(marker->name), "F_%02d", frame);
  QVI_list_push_back(&scene->markers, marker);
  return marker;
}

// Sets each selected marker to its recorded frame plus frames, rather than adding to where it is
// now, so repeated calls don't pile up: from 10, a call with 3 gives 13 and a later one with 5
// gives 15. old_frames is matched by position among the selected markers, so neither the selection
// nor the list order may change after selected_frames made it.
void ed_marker_move_apply(ListBase *markers, const int *old_frames, int frames)
{
  int i = 0;
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (m->flag & MARKER_SELECT) {
      m->frame = old_frames[i++] + frames;
    }
  }
}

// Turns x into a frame and works on the first marker at that frame; with no markers, hit stays
// null. Plain selection leaves hit as the only selected marker, while extend flips hit alone.
void ed_marker_select_at(Scene *scene, float x, bool extend, bool camera)
{
  ListBase *markers = &scene->markers;
  const int frame = int(ED_markers_find_nearest_frame(markers, x));
  TimeMarker *hit = nullptr;
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (m->frame == frame) {
      hit = m;
      break;
    }
  }
  if (!extend) {
    for (TimeMarker *m = first(markers); m; m = m->next) {
      m->flag &= ~MARKER_SELECT;
    }
    if (hit) {
      hit->flag |= MARKER_SELECT;
    }
  } else if (hit) {
    hit->flag ^= MARKER_SELECT;
  }
  if (!camera) {
    return;
  }
  if (!extend) {
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      base->flag &= ~BA_SELECT;
      if (base->object) {
        base->object->flag &= ~BA_SELECT;
      }
    }
  }
  // Read after the marker's own flag was changed, so the cameras follow its new state: extending
  // onto a selected marker deselects its camera too.
  const bool state = hit && (hit->flag & MARKER_SELECT);
  // Several markers can share a frame, for instance after a duplicate, so each one here with a
  // camera is handled, not just hit.
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (m->frame != frame || !m->camera) {
      continue;
    }
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->object != m->camera) {
        continue;
      }
      if (state) {
        base->flag |= BA_SELECT;
        base->object->flag |= BA_SELECT;
        scene->basact = base;
      } else {
        base->flag &= ~BA_SELECT;
        base->object->flag &= ~BA_SELECT;
      }
    }
  }
}

// Snaps offset to a multiple of a step, then cuts the fraction off toward zero. Ctrl picks one
// frame, or one second with time_space, and ctrl with shift a tenth of that; shift alone has no
// effect. With time_space, 24 fps and ctrl, 40 becomes 24 * floor(1.67 + 0.5) = 48. Without a step
// 2.7 becomes 2 and -2.7 becomes -2.
int ed_marker_move_offset(float offset, bool shift, bool ctrl, bool time_space, float fps,
                          bool invert)
{
  /* Grid snapping by the modifier keys: plain, ctrl, ctrl and shift. */
  const float steps[3] = {0.0f, time_space ? fps : 1.0f, time_space ? 0.1f * fps : 0.1f};
  // With invert set and time_space off, a plain drag snaps and holding ctrl turns the snapping
  // off.
  if (!time_space && invert) {
    ctrl = !ctrl;
  }
  const float step = ctrl ? (shift ? steps[2] : steps[1]) : steps[0];
  if (step != 0.0f) {
    offset = step * std::floor(offset / step + 0.5f);
  }
  return int(offset);
}

// The range is open at xmin and closed at xmax: for 10 to 20 a marker at 10 is left alone and one
// at 20 is changed. Markers outside keep their state, so successive boxes add up.
void ed_marker_border_apply(ListBase *markers, float xmin, float xmax, bool select)
{
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (xmin < float(m->frame) && float(m->frame) <= xmax) {
      if (select) {
        m->flag |= MARKER_SELECT;
      } else {
        m->flag &= ~MARKER_SELECT;
      }
    }
  }
}

/* ---- Operators ---- */

namespace
{
int marker_add_exec(bContext *C, wmOperator * /*op*/)
{
  Scene *scene = CTX_get_scene(C);
  if (ed_marker_add(scene, scene->r.cfra)) {
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
  }
  return OPERATOR_FINISHED;
}

// Records the frames of the selected markers in list order, the layout ed_marker_move_apply
// expects. Null with a count of 0 when none is selected; otherwise the caller owns the array and
// frees it.
int *selected_frames(ListBase *markers, int *r_count)
{
  int count = 0;
  for (TimeMarker *m = first(markers); m; m = m->next) {
    count += (m->flag & MARKER_SELECT) ? 1 : 0;
  }
  *r_count = count;
  if (count == 0) {
    return nullptr;
  }
  int *frames = MEM_calloc_array<int>(size_t(count), "MarkerMove oldframe");
  int i = 0;
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (m->flag & MARKER_SELECT) {
      frames[i++] = m->frame;
    }
  }
  return frames;
}

int marker_move_exec(bContext *C, wmOperator *op)
{
  ListBase *markers = context_markers(C);
  int count = 0;
  int *old = selected_frames(markers, &count);
  if (!old) {
    return OPERATOR_CANCELLED;
  }
  ed_marker_move_apply(markers, old, RNA_int_get(op->ptr, "frames"));
  MEM_free_block(old);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
  return OPERATOR_FINISHED;
}

/* The move's working record (guarded "Markermove"). */
struct MarkerMove {
  SpaceLink *space;
  ListBase *markers;
  // Kind of the event that started the move; the modal handler hands it to
  // WM_tweak_modal_exit_test to tell whether a later event ends the move.
  int event_type;
  int *oldframe;
  // Window x of the last handled mouse move and of the start; offsets are measured from firstx.
  int evtx, firstx;
  NumericInput num;
};

bool time_space(const ScrArea *area)
{
  return area && (area->spacetype == SPACE_TIME || area->spacetype == SPACE_SOUND);
}

/* Whether the area shows seconds: a timeline or sound space with its seconds bit, a dopesheet
 * with its own. */
bool shows_seconds(const ScrArea *area)
{
  const void *space = area ? area->spacedata.first : nullptr;
  if (!space) {
    return false;
  }
  // spacetype has to be tested before the cast, since it tells which struct the first space is.
  // Areas of types not tested here give false.
  if (area->spacetype == SPACE_TIME) {
    return static_cast<const SpaceTime *>(space)->flag & 0x1;
  }
  if (area->spacetype == SPACE_ACTION) {
    return static_cast<const SpaceAction *>(space)->flag & 0x4;
  }
  return false;
}

// Allocates the record only once there are selected markers, so a false return leaves nothing to
// free and customdata untouched. On true, op->customdata owns the record until marker_move_end.
bool marker_move_init(bContext *C, wmOperator *op)
{
  ListBase *markers = context_markers(C);
  int count = 0;
  int *old = selected_frames(markers, &count);
  if (!old) {
    return false;
  }
  MarkerMove *mm = MEM_calloc_struct<MarkerMove>("Markermove");
  ScrArea *area = CTX_get_area(C);
  mm->space = area ? static_cast<SpaceLink *>(area->spacedata.first) : nullptr;
  mm->markers = markers;
  mm->oldframe = old;
  mm->num.index_max = 0;
  mm->num.flags |= NF_NO_FRACTION;
  mm->num.step = 1.0f;
  op->customdata = mm;
  return true;
}

void marker_move_apply(bContext *C, wmOperator *op)
{
  MarkerMove *mm = static_cast<MarkerMove *>(op->customdata);
  ed_marker_move_apply(mm->markers, mm->oldframe, RNA_int_get(op->ptr, "frames"));
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
}

// Clears customdata so that the freed record cannot be reached again, and takes the offset text
// off the area header. A missing record is tolerated.
void marker_move_end(bContext *C, wmOperator *op)
{
  MarkerMove *mm = static_cast<MarkerMove *>(op->customdata);
  if (mm) {
    MEM_free_block(mm->oldframe);
    MEM_free_block(mm);
  }
  op->customdata = nullptr;
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_header_text_set(area, nullptr);
  }
}

void marker_move_header(bContext *C, wmOperator *op, int offset)
{
  ScrArea *area = CTX_get_area(C);
  Scene *scene = CTX_get_scene(C);
  MarkerMove *mm = static_cast<MarkerMove *>(op->customdata);
  if (!area || !scene) {
    return;
  }
  char text[256];
  int selected = 0;
  TimeMarker *one = nullptr;
  for (TimeMarker *m = first(mm->markers); m; m = m->next) {
    if (m->flag & MARKER_SELECT) {
      selected++;
      one = m;
    }
  }
  // Seconds per frame: 25 frames with a base of 1 give 0.04, so an offset of 50 shows as 2.00.
  const float to_seconds = scene->r.frs_sec_base / float(scene->r.frs_sec);
  const bool seconds = shows_seconds(area);
  // With exactly one marker selected its frame is shown too. The modal handler applies the offset
  // first, so this is the frame after the move.
  if (selected == 1 && one) {
    if (time_space(area) && !seconds) {
      std::snprintf(text, sizeof(text), "Marker %d offset %d", one->frame, offset);
    } else if (seconds) {
      std::snprintf(text, sizeof(text), "Marker %.2f offset %.2f", one->frame * to_seconds,
                    offset * to_seconds);
    } else {
      std::snprintf(text, sizeof(text), "Marker %.2f offset %.2f", double(one->frame),
                    double(offset));
    }
  } else if (time_space(area) && !seconds) {
    std::snprintf(text, sizeof(text), "Marker offset %d ", offset);
  } else if (seconds) {
    std::snprintf(text, sizeof(text), "Marker offset %.2f ", offset * to_seconds);
  } else {
    std::snprintf(text, sizeof(text), "Marker offset %.2f ", double(offset));
  }
  ED_area_header_text_set(area, text);
}

// evtx and firstx start equal, so the offset stays 0 until the mouse leaves that column. The
// record must exist before the handler is added, as marker_move_modal reads it without a check.
int marker_move_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!marker_move_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  MarkerMove *mm = static_cast<MarkerMove *>(op->customdata);
  mm->evtx = mm->firstx = event->win_x;
  mm->event_type = event->kind;
  WM_event_add_modal_op_handler(C, op);
  marker_move_header(C, op, 0);
  return OPERATOR_RUNNING_MODAL;
}

int marker_move_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  MarkerMove *mm = static_cast<MarkerMove *>(op->customdata);
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  ScrArea *area = CTX_get_area(C);
  switch (event->kind) {
  case ESC:
    // Applying an offset of 0 puts each marker back on its recorded frame. This has to come before
    // marker_move_end, which frees those frames.
    RNA_int_set(op->ptr, "frames", 0);
    marker_move_apply(C, op);
    marker_move_end(C, op);
    return OPERATOR_CANCELLED;
  case LEFTMOUSE:
  case MIDDLEMOUSE:
  case RIGHTMOUSE:
  case NUMPAD_ENTER:
  case RET:
    if (WM_tweak_modal_exit_test(event, mm->event_type)) {
      marker_move_end(C, op);
      WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
      return OPERATOR_FINISHED;
    }
    break;
  case MOUSEMOVE:
    // Once a number is being typed, the mouse no longer changes the offset.
    if (!numeric_input_active(&mm->num) && region && scene && event->win_x != mm->evtx) {
      const View2D *v2d = &region->v2d;
      const int mask_w = v2d->mask.xmax - v2d->mask.xmin;
      // Frames per pixel at the current zoom: 200 frames over an 800 pixel mask give 0.25, so a 40
      // pixel drag means 10 frames. An empty mask falls back to 1, which avoids a division by
      // zero.
      const float per_pixel = mask_w > 0 ? (v2d->cur.xmax - v2d->cur.xmin) / float(mask_w) : 1.0f;
      mm->evtx = event->win_x;
      const float fps = float(scene->r.frs_sec) / scene->r.frs_sec_base;
      // Measured from the start of the drag, not from the last event, so rounding isn't carried
      // from one step into the next.
      const int frames = ed_marker_move_offset(float(mm->evtx - mm->firstx) * per_pixel,
                                               event->shift_key != 0, event->ctrl_key != 0,
                                               time_space(area), fps,
                                               (QKE_userdef.flag & 0x2) != 0);
      RNA_int_set(op->ptr, "frames", frames);
      marker_move_apply(C, op);
      marker_move_header(C, op, frames);
    }
    break;
  default: break;
  }
  // Presses that the switch didn't return on may be part of a typed number. The value starts from
  // the current frames, is cut to an int, and goes through the same apply as the mouse.
  if (event->state == WM_EVENT_PRESS && numeric_input_event(&mm->num, event)) {
    float value = float(RNA_int_get(op->ptr, "frames"));
    numeric_input_apply(&mm->num, &value);
    RNA_int_set(op->ptr, "frames", int(value));
    marker_move_apply(C, op);
    char typed[20];
    numeric_input_text(&mm->num, typed);
    char text[64];
    std::snprintf(text, sizeof(text), "Marker offset %s", typed);
    if (area) {
      ED_area_header_text_set(area, text);
    }
  }
  return OPERATOR_RUNNING_MODAL;
}

// Replaces the selection with copies: each original is deselected and its copy selected, so the
// closing marker_move_exec shifts the copies by frames and leaves the originals. It cancels when
// nothing was selected.
int marker_duplicate_exec(bContext *C, wmOperator *op)
{
  ListBase *markers = context_markers(C);
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (!(m->flag & MARKER_SELECT)) {
      continue;
    }
    m->flag &= ~MARKER_SELECT;
    TimeMarker *dup = MEM_calloc_struct<TimeMarker>("TimeMarker");
    dup->flag = MARKER_SELECT;
    dup->frame = m->frame;
    dup->camera = m->camera;
    QVI_str_copy_bounded(dup->name, m->name, sizeof(dup->name));
    // Pushing to the front keeps the copies behind the walk; appended ones, being selected, would
    // be met and copied again without end.
    QVI_list_push_front(markers, dup);
  }
  return marker_move_exec(C, op);
}

// Makes the copies first, then starts the modal move, whose marker_move_init records the copies'
// frames since they are the selection by then.
int marker_duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ListBase *markers = context_markers(C);
  if (!markers) {
    return OPERATOR_CANCELLED;
  }
  marker_duplicate_exec(C, op);
  return marker_move_invoke(C, op, event);
}

// Turns a pixel column of the region into a frame on the time axis; without a region the pixel
// number comes back as it is.
float view_frame(bContext *C, int region_x)
{
  ARegion *region = CTX_get_region(C);
  float x = float(region_x), y = 0.0f;
  if (region) {
    UI_view2d_from_region_coords(&region->v2d, region_x, 0, &x, &y);
  }
  return x;
}

int marker_select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_PASS_THROUGH;
  }
  const bool camera = RNA_boolean_get(op->ptr, "camera");
  ed_marker_select_at(scene, view_frame(C, event->region_x), RNA_boolean_get(op->ptr, "extend"),
                      camera);
  if (camera) {
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
  // The pass-through bit beside finished lets the same press go on to other handlers.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

// The box counts only when it reaches the strip from 0 to 30 in view y: 40 to 90 cancels, 20 to 90
// goes on. From there only the x range matters, and a gesture_mode of 4 deselects while any other
// value selects.
int marker_border_exec(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  float xmin = float(RNA_int_get(op->ptr, "xmin")), xmax = float(RNA_int_get(op->ptr, "xmax"));
  float ymin = float(RNA_int_get(op->ptr, "ymin")), ymax = float(RNA_int_get(op->ptr, "ymax"));
  if (region) {
    UI_view2d_from_region_coords(&region->v2d, RNA_int_get(op->ptr, "xmin"),
                                 RNA_int_get(op->ptr, "ymin"), &xmin, &ymin);
    UI_view2d_from_region_coords(&region->v2d, RNA_int_get(op->ptr, "xmax"),
                                 RNA_int_get(op->ptr, "ymax"), &xmax, &ymax);
  }
  /* A plain 1 would read as still running: the call would keep the operator for a modal handler
   * it never gets (leaked at exit) and push no undo step for the selection it made. */
  if (ymin > 30.0f || ymax < 0.0f) {
    return OPERATOR_CANCELLED;
  }
  ed_marker_border_apply(context_markers(C), xmin, xmax,
                         RNA_int_get(op->ptr, "gesture_mode") != 4);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
  return OPERATOR_FINISHED;
}

int marker_select_all_exec(bContext *C, wmOperator *op)
{
  ListBase *markers = context_markers(C);
  int action = RNA_enum_get(op->ptr, "action");
  // Toggle settles on one action for the whole list: deselect when at least one marker is
  // selected, else select. Values other than 1 and 2 invert each marker in the loop below.
  if (action == 0) { /* toggle */
    action = 1;
    for (TimeMarker *m = first(markers); m; m = m->next) {
      if (m->flag & MARKER_SELECT) {
        action = 2;
        break;
      }
    }
  }
  for (TimeMarker *m = first(markers); m; m = m->next) {
    if (action == 1) {
      m->flag |= MARKER_SELECT;
    } else if (action == 2) {
      m->flag &= ~MARKER_SELECT;
    } else {
      m->flag ^= MARKER_SELECT;
    }
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
  return OPERATOR_FINISHED;
}

int marker_delete_exec(bContext *C, wmOperator * /*op*/)
{
  ListBase *markers = context_markers(C);
  bool changed = false;
  // next is read before the marker can be freed; taking m->next afterwards would read freed
  // memory.
  for (TimeMarker *m = first(markers), *next; m; m = next) {
    next = m->next;
    if (m->flag & MARKER_SELECT) {
      QVI_list_unlink(markers, m);
      QKE_id_data_block_freed(nullptr, m);
      MEM_free_block(m);
      changed = true;
    }
  }
  if (changed) {
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_MARKERS, nullptr);
  }
  return OPERATOR_FINISHED;
}

// Copies the selected markers to the end of another scene's list. The scene property is a position
// in main's scene list, the numbering scene_items gives out, so both must count the same way.
int marker_make_links_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  Scene *target = main ? static_cast<Scene *>(QVI_list_link_at(&main->scenes,
                                                               RNA_enum_get(op->ptr, "scene")))
                       : nullptr;
  if (!target) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Scene not found");
    return OPERATOR_CANCELLED;
  }
  if (target == scene) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can't link objects into the same scene");
    return OPERATOR_CANCELLED;
  }
  for (TimeMarker *m = first(&scene->markers); m; m = m->next) {
    if (m->flag & MARKER_SELECT) {
      TimeMarker *dup = MEM_calloc_struct<TimeMarker>("TimeMarker");
      *dup = *m;
      // The struct copy brought the source list's links along; they are cleared so the copy
      // doesn't point into this scene's list. The camera pointer stays, so both markers refer to
      // the same object.
      dup->next = dup->prev = nullptr;
      QVI_list_push_back(&target->markers, dup);
    }
  }
  return OPERATOR_FINISHED;
}

// A scene without a camera writes null, which unbinds the selected markers; ed_marker_select_at
// then skips them in its camera pass.
int marker_camera_bind_exec(bContext *C, wmOperator * /*op*/)
{
  Scene *scene = CTX_get_scene(C);
  for (TimeMarker *m = first(&scene->markers); m; m = m->next) {
    if (m->flag & MARKER_SELECT) {
      m->camera = scene->camera;
    }
  }
  return OPERATOR_FINISHED;
}

void MARKER_OT_add(wmOperatorType *ot)
{
  ot->ui_name = "Add Time Marker";
  ot->idname = "MARKER_OT_add";
  ot->tip = "Add a new time marker";
  ot->on_exec = marker_add_exec;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void MARKER_OT_move(wmOperatorType *ot)
{
  ot->ui_name = "Move Time Marker";
  ot->idname = "MARKER_OT_move";
  ot->tip = "Move selected time marker(s)";
  ot->on_exec = marker_move_exec;
  ot->on_invoke = marker_move_invoke;
  ot->on_modal = marker_move_modal;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // marker_move_exec and the modal handler find this by name. The full int range is allowed, with
  // -300000 to 300000 as the softer limits.
  RNA_def_int_prop(ot->props_struct, "frames", 0, -2147483647 - 1, 2147483647, "Frames", "", -300000,
                   300000);
}

void MARKER_OT_duplicate(wmOperatorType *ot)
{
  ot->ui_name = "Duplicate Time Marker";
  ot->idname = "MARKER_OT_duplicate";
  ot->tip = "Duplicate selected time marker(s)";
  ot->on_exec = marker_duplicate_exec;
  ot->on_invoke = marker_duplicate_invoke;
  ot->on_modal = marker_move_modal;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // Same name and type as in MARKER_OT_move, because both operators share the move code that reads
  // and writes it.
  RNA_def_int_prop(ot->props_struct, "frames", 0, -2147483647 - 1, 2147483647, "Frames", "", -300000,
                   300000);
}

void MARKER_OT_select(wmOperatorType *ot)
{
  ot->ui_name = "Select Time Marker";
  ot->idname = "MARKER_OT_select";
  ot->tip = "Select time marker(s)";
  ot->on_invoke = marker_select_invoke;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "extend the selection");
  RNA_def_boolean_prop(ot->props_struct, "camera", 0, "Camera", "Select the camera");
}

void MARKER_OT_select_border(wmOperatorType *ot)
{
  ot->ui_name = "Marker Border select";
  ot->idname = "MARKER_OT_select_border";
  ot->tip = "Select all time markers using border selection";
  ot->on_exec = marker_border_exec;
  // The gesture callbacks collect the box; marker_border_exec reads it from the properties defined
  // below.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  WM_op_props_define_border_gesture(ot, false);
}

void MARKER_OT_select_all(wmOperatorType *ot)
{
  ot->ui_name = "(De)select all markers";
  ot->idname = "MARKER_OT_select_all";
  ot->tip = "Change selection of all time markers";
  ot->on_exec = marker_select_all_exec;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  WM_op_props_define_select_action(ot);
}

void MARKER_OT_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete Markers";
  ot->idname = "MARKER_OT_delete";
  ot->tip = "Delete selected time marker(s)";
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_exec = marker_delete_exec;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* The document's scenes by list position. */
EnumPropertyItem *scene_items(bContext *C, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  Main *main = C ? CTX_get_main(C) : nullptr;
  int position = 0;
  for (Scene *sce = main ? static_cast<Scene *>(main->scenes.first) : nullptr; sce;
       sce = static_cast<Scene *>(sce->id.next), position++) {
    // The offset of 2 skips the two-letter ID code in front of the scene's name.
    const EnumPropertyItem item = {position, sce->id.name + 2, 0, sce->id.name + 2, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  // Without a context or a main the list is just the terminator. It is built on the heap, and the
  // 1 in free tells the caller to release it.
  RNA_enum_item_terminate(&items, &count);
  return items;
}

void MARKER_OT_make_links_scene(wmOperatorType *ot)
{
  static const EnumPropertyItem none[] = {{0, "DEFAULT", 0, "Default", ""},
                                          {0, nullptr, 0, nullptr, nullptr}};
  ot->ui_name = "Make Links to Scene";
  ot->idname = "MARKER_OT_make_links_scene";
  ot->tip = "Copy selected markers to another scene";
  ot->on_exec = marker_make_links_exec;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "scene", none, 0, "Scene", "");
  RNA_def_enum_item_callback(prop, scene_items);
}

void MARKER_OT_camera_bind(wmOperatorType *ot)
{
  ot->ui_name = "Bind Camera to Markers";
  ot->idname = "MARKER_OT_camera_bind";
  ot->tip = "Bind the active camera to selected markers(s)";
  ot->on_exec = marker_camera_bind_exec;
  ot->on_poll = markers_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

} // namespace

// ED_markers_keymap_define refers to these operators by idname string, so a renamed one has to
// change there too.
void ED_markers_operatortypes(void)
{
  WM_operatortype_register(MARKER_OT_add);
  WM_operatortype_register(MARKER_OT_move);
  WM_operatortype_register(MARKER_OT_duplicate);
  WM_operatortype_register(MARKER_OT_select);
  WM_operatortype_register(MARKER_OT_select_border);
  WM_operatortype_register(MARKER_OT_select_all);
  WM_operatortype_register(MARKER_OT_delete);
  WM_operatortype_register(MARKER_OT_make_links_scene);
  WM_operatortype_register(MARKER_OT_camera_bind);
}

void ED_markers_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Markers", 0, 0);
  WM_keymap_item_ensure(km, "MARKER_OT_add", M, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_ensure(km, "MARKER_OT_move", EVT_TWEAK_S, WM_EVENT_ANY, 0, 0);
  WM_keymap_item_ensure(km, "MARKER_OT_duplicate", D, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_ensure(km, "MARKER_OT_select", SELECTMOUSE, WM_EVENT_PRESS, 0, 0);
  // This entry and the next two keep the returned item, because its properties are what tell the
  // variants of the same operator apart: shift extends, ctrl takes the camera, both together do
  // both.
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "MARKER_OT_select", SELECTMOUSE, WM_EVENT_PRESS,
                                         KM_SHIFT, 0);
  RNA_boolean_set(kmi->ptr, "extend", 1);
  kmi = WM_keymap_item_add(km, "MARKER_OT_select", SELECTMOUSE, WM_EVENT_PRESS, KM_CTRL, 0);
  RNA_boolean_set(kmi->ptr, "camera", 1);
  kmi = WM_keymap_item_add(km, "MARKER_OT_select", SELECTMOUSE, WM_EVENT_PRESS,
                           KM_CTRL | KM_SHIFT, 0);
  RNA_boolean_set(kmi->ptr, "extend", 1);
  RNA_boolean_set(kmi->ptr, "camera", 1);
  WM_keymap_item_ensure(km, "MARKER_OT_select_border", B, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_ensure(km, "MARKER_OT_select_all", A, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_ensure(km, "MARKER_OT_delete", X, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "MARKER_OT_delete", DEL, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "MARKER_OT_delete", BACK_SPACE, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "MARKER_OT_move", G, WM_EVENT_PRESS, 0, 0);
  // Shares B with border select; only the ctrl modifier separates them.
  WM_keymap_item_add(km, "MARKER_OT_camera_bind", B, WM_EVENT_PRESS, KM_CTRL, 0);
}
