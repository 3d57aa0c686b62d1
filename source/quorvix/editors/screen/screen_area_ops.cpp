/* Action zones and the area-editing operators: recognising corner and region-edge drags,
 * moving edges, splitting, joining, swapping and duplicating areas. */

#include "ED_screen_area_ops.h"

#include "ED_screen.h"

#include "WM_cursors.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "QVI_rect.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace
{

// Mouse drags on area corners and region edges become action zone events, and the editing
// operators here consume them. actionzone_invoke records where the press happened, and
// actionzone_modal turns a long enough drag into EVT_ACTIONZONE_AREA, whose sActionzoneData tells
// split, join, swap and duplicate which areas are involved. Edge moving and splitting share
// area_move_limits and area_edge_move, which work on whichever vertices have their flag set, so
// the flags must be right before either runs. The interactive operators keep their state in
// op->customdata from invoke until their exit or cancel path frees it and clears the pointer.
// Move, split and join also have an exec path that runs from stored properties alone.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

bool area_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C) && CTX_get_area(C);
}

/* Action zone --------------------------------------------------------- */

bool actionzone_poll(bContext *C)
{
  // The cursor position comes from the window's stored event state, so without one there is
  // nothing to test against the zones.
  ScrArea *area = CTX_get_area(C);
  wmWindow *win = CTX_get_window(C);
  if (!area || !win || !win->eventstate) {
    return false;
  }
  return area_action_zone_at(area, win->eventstate->win_x, win->eventstate->win_y) != nullptr;
}

// Hands the drag record over to a new event of the given kind. Called from invoke for region zones
// and from modal for area zones; in both cases the operator finishes right after it.
void actionzone_apply(bContext *C, wmOperator *op, int kind)
{
  wmWindow *win = CTX_get_window(C);
  auto *sad = static_cast<sActionzoneData *>(op->customdata);
  sad->modifier = RNA_int_get(op->ptr, "modifier");
  // The new event starts as a copy of the window's current event state, so the receiving operators
  // read the present cursor position from it, while sad->x and sad->y still hold the press
  // position.
  wmEvent event = win->eventstate ? *win->eventstate : wmEvent{};
  // The copied list links belong to the source event and must not be carried into the queue.
  event.next = event.prev = nullptr;
  event.kind = short(kind);
  event.data_kind = WM_EVENT_DATA_NONE;
  event.data = sad;
  event.data_owned = 1;
  WM_event_queue_append(win, &event);
  // The record now travels with the event, marked as owned by it, so the operator drops its
  // pointer and must not free the block.
  op->customdata = nullptr;
}

// Starts a gesture when the cursor is on a zone, and otherwise passes the event on so that other
// handlers can use the click.
int actionzone_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ScrArea *area = CTX_get_area(C);
  ScrActionZone *zone = area ? area_action_zone_at(area, event->win_x, event->win_y) : nullptr;
  if (!zone) {
    return OPERATOR_PASS_THROUGH;
  }
  auto *sad = MEM_calloc_struct<sActionzoneData>("sActionzoneData");
  sad->area_from = area;
  sad->zone = zone;
  sad->x = event->win_x;
  sad->y = event->win_y;
  op->customdata = sad;
  // A region edge needs no drag direction or target area, so its event goes out at once and no
  // modal handler is added.
  if (zone->kind == AZONE_REGION) {
    actionzone_apply(C, op, EVT_ACTIONZONE_REGION);
    return OPERATOR_FINISHED;
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int actionzone_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *sad = static_cast<sActionzoneData *>(op->customdata);
  if (!sad) {
    return OPERATOR_CANCELLED;
  }
  switch (event->kind) {
    // Any left button event before the threshold is reached, a release included, ends the gesture
    // without queuing anything, so the record is freed here.
    case LEFTMOUSE:
    case ESC:
      MEM_free_block(sad);
      op->customdata = nullptr;
      return OPERATOR_CANCELLED;
    case MOUSEMOVE: {
      const int dx = event->win_x - sad->x;
      const int dy = event->win_y - sad->y;
      // The longer axis decides the direction. With dx 5 and dy 14, 14 exceeds 5 and gives 'n';
      // with dx -20 and dy 3 the first three tests fail and 'w' remains. An exact diagonal also
      // ends as 'w'.
      sad->gesture = dy > std::abs(dx) ? 'n' : dx > std::abs(dy) ? 'e' : dy < -std::abs(dx) ? 's' : 'w';
      // The drag has to exceed 12 pixels on one axis; at exactly 12 the operator keeps waiting.
      if (std::abs(dx) > 12 || std::abs(dy) > 12) {
        // This may be null when the cursor has left all areas. Comparing area_to with area_from is
        // how split (same area) and join (two different areas) tell their gestures apart.
        sad->area_to = screen_area_at(CTX_get_screen(C), event->win_x, event->win_y);
        actionzone_apply(C, op, EVT_ACTIONZONE_AREA);
        return OPERATOR_FINISHED;
      }
      return OPERATOR_RUNNING_MODAL;
    }
    default:
      return OPERATOR_RUNNING_MODAL;
  }
}

/* Area move ----------------------------------------------------------- */

struct sAreaMoveData {
  // Largest distances the edge may travel towards higher and lower coordinates, both stored as
  // positive amounts measured from start_coord.
  int limit_plus, limit_minus;
  int start_coord;
  // Step that the mouse distance is reduced to while the step key is active; 0 means free
  // movement.
  int step;
  int dir; /* 'h' horizontal edge, 'v' vertical */
};

// Finds how far the flagged edge can travel before a neighbouring area becomes too small. The
// tightest neighbour on each side wins, and 100000 stands as the limit where no area restricts
// that side. Callers must have flagged the vertices of the moving edge beforehand.
void area_move_limits(bScreen *screen, int dir, int *r_plus, int *r_minus)
{
  *r_plus = *r_minus = 100000;
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    if (dir == 'h') {
      // v1 and v4 are the bottom corners, v2 and v3 the top ones. An area whose bottom edge is
      // flagged shrinks as the edge goes up: with a height of 200 it allows 173 upwards and keeps
      // 27.
      const int height = area->v2->vec[1] - area->v1->vec[1];
      if (area->v1->flag && area->v4->flag) {
        *r_plus = std::min(*r_plus, height - 27);
      } else if (area->v2->flag && area->v3->flag) {
        *r_minus = std::min(*r_minus, height - 27);
      }
    } else {
      // The same rule sideways, with 32 as the width to keep. A flagged left edge limits movement
      // to the right, and a flagged right edge limits movement to the left.
      const int width = area->v4->vec[0] - area->v1->vec[0];
      if (area->v1->flag && area->v2->flag) {
        *r_plus = std::min(*r_plus, width - 32);
      } else if (area->v3->flag && area->v4->flag) {
        *r_minus = std::min(*r_minus, width - 32);
      }
    }
  }
}

/* Moves the marked vertices to start + delta within the limits. */
void area_edge_move(bContext *C, bScreen *screen, int dir, int start, int delta, int limit_plus,
                    int limit_minus)
{
  // Positions are computed from start rather than from the current vertex, so repeated calls
  // during one drag do not add up rounding errors.
  wmWindow *win = CTX_get_window(C);
  delta = std::clamp(delta, -limit_minus, limit_plus);
  const int sizex = win ? win->sizex : 0, sizey = win ? win->sizey : 0;
  for (auto *v = first<ScrVert>(screen->vertbase); v; v = v->next) {
    if (!v->flag) {
      continue;
    }
    // Vertices on the window border, at 0 or sizex - 1, stay put even when flagged, so the layout
    // keeps filling the window.
    if (dir == 'v' && v->vec[0] > 0 && v->vec[0] < sizex - 1) {
      int x = start + delta;
      // Positions snap down to a multiple of 4, so 200 + 7 becomes 204. At either limit the snap
      // is skipped, which lets the edge rest exactly on the limit.
      if (delta != limit_plus && delta != -limit_minus) {
        x = x / 4 * 4;
      }
      v->vec[0] = short(x);
    } else if (dir == 'h' && v->vec[1] > 0 && v->vec[1] < sizey - 1) {
      // Horizontal edges round up instead: 200 + 7 + 3 is 210, which gives 208. The result is
      // capped 27 pixels below the window height.
      const int y = (start + delta + 3) / 4 * 4;
      v->vec[1] = short(std::min(y, sizey - 27));
    }
  }
  // One flagged corner is enough to change an area's shape, so each area touching a moved vertex
  // is marked.
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    if (area->v1->flag || area->v2->flag || area->v3->flag || area->v4->flag) {
      ED_area_mark_redraw(area);
    }
  }
  WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
}

// Finds the edge at the x and y properties and sets up the move. On failure nothing is allocated,
// so callers can return without any cleanup.
bool area_move_init(bContext *C, wmOperator *op)
{
  bScreen *screen = CTX_get_screen(C);
  if (!screen) {
    return false;
  }
  ScrEdge *edge = screen_edge_find_at(screen, RNA_int_get(op->ptr, "x"), RNA_int_get(op->ptr, "y"));
  if (!edge) {
    return false;
  }
  auto *md = MEM_calloc_struct<sAreaMoveData>("sAreaMoveData");
  md->dir = screen_edge_is_horizontal(edge) ? 'h' : 'v';
  md->start_coord = md->dir == 'h' ? edge->v1->vec[1] : edge->v1->vec[0];
  // The limits are computed from vertex flags, so the connected edge has to be selected before
  // area_move_limits runs.
  screen_edge_select_connected(screen, edge);
  area_move_limits(screen, md->dir, &md->limit_plus, &md->limit_minus);
  op->customdata = md;
  return true;
}

void area_move_apply(bContext *C, wmOperator *op)
{
  auto *md = static_cast<sAreaMoveData *>(op->customdata);
  area_edge_move(C, CTX_get_screen(C), md->dir, md->start_coord, RNA_int_get(op->ptr, "delta"),
                 md->limit_plus, md->limit_minus);
}

// Frees the move data and tidies the screen. Needs a successful area_move_init first.
void area_move_exit(bContext *C, wmOperator *op)
{
  MEM_free_block(op->customdata);
  op->customdata = nullptr;
  bScreen *screen = CTX_get_screen(C);
  // A moved edge can land on another one. Vertices are merged first, so that edges lying on top of
  // each other end up with the same end points and can be recognised as duplicates.
  screen_verts_merge_duplicates(screen);
  screen_edges_remove_duplicates(screen);
}

int area_move_exec(bContext *C, wmOperator *op)
{
  if (!area_move_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  area_move_apply(C, op);
  area_move_exit(C, op);
  return OPERATOR_FINISHED;
}

// Stores the press position in x and y, which serves both to find the edge and as the origin for
// the delta in area_move_modal.
int area_move_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  RNA_int_set(op->ptr, "x", event->win_x);
  RNA_int_set(op->ptr, "y", event->win_y);
  if (!area_move_init(C, op)) {
    return OPERATOR_PASS_THROUGH;
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Puts the edge back by applying a delta of 0 through the normal move path. This has to come
// before area_move_exit, which frees the start coordinate and limits it relies on.
int area_move_cancel(bContext *C, wmOperator *op)
{
  if (!op->customdata) {
    return OPERATOR_CANCELLED;
  }
  RNA_int_set(op->ptr, "delta", 0);
  area_move_apply(C, op);
  area_move_exit(C, op);
  return OPERATOR_CANCELLED;
}

int area_move_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *md = static_cast<sAreaMoveData *>(op->customdata);
  if (!md) {
    return OPERATOR_CANCELLED;
  }
  if (event->kind == MOUSEMOVE) {
    int delta = md->dir == 'v' ? event->win_x - RNA_int_get(op->ptr, "x")
                               : event->win_y - RNA_int_get(op->ptr, "y");
    if (md->step) {
      // Division truncates towards zero, so with a step of 10 a distance of 37 becomes 30 and -37
      // becomes -30.
      delta -= delta % md->step;
    }
    RNA_int_set(op->ptr, "delta", delta);
    area_move_apply(C, op);
  } else if (event->kind == EVT_MODAL_MAP) {
    switch (event->state) {
      case KM_MODAL_CANCEL:
        return area_move_cancel(C, op);
      case KM_MODAL_APPLY:
        area_move_exit(C, op);
        return OPERATOR_FINISHED;
      // Changing the step does not move the edge by itself; it takes effect with the next mouse
      // move.
      case KM_MODAL_STEP10:
        md->step = 10;
        break;
      case KM_MODAL_STEP10_OFF:
        md->step = 0;
        break;
      default:
        break;
    }
  }
  return OPERATOR_RUNNING_MODAL;
}

// Edges can be moved only while the screen's active subwindow is its main window, not while some
// other subwindow is active.
bool area_move_poll(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  return CTX_get_window(C) && screen && screen->subwinactive == screen->mainwin;
}

/* Area split ---------------------------------------------------------- */

struct sAreaSplitData {
  int x, y;
  // Coordinate of the new edge right after the split, from which mouse movement is measured.
  int start_coord;
  int limit_plus, limit_minus;
  int delta;
  // Origin and length of the original area along the split axis, saved before dividing because the
  // area shrinks afterwards. They turn a mouse position back into a factor.
  int axis_start, axis_size;
  ScrEdge *new_edge;
  ScrArea *area, *new_area;
};

bool area_split_init(bContext *C, wmOperator *op)
{
  ScrArea *area = CTX_get_area(C);
  if (!area) {
    return false;
  }
  const int dir = RNA_enum_get(op->ptr, "direction");
  // 64 and 54 are twice the 32 and 27 that area_move_limits keeps, so an area must offer room for
  // two parts of minimum size.
  if ((dir == 'v' && area->winx < 64) || (dir == 'h' && area->winy < 54)) {
    return false;
  }
  auto *sd = MEM_calloc_struct<sAreaSplitData>("op_area_split");
  sd->area = area;
  sd->axis_size = dir == 'v' ? area->winx : area->winy;
  sd->axis_start = dir == 'v' ? area->totrct.xmin : area->totrct.ymin;
  op->customdata = sd;
  return true;
}

// Divides the area and prepares the new edge for dragging. Returns false with the split data still
// allocated, so the caller has to free it.
bool area_split_apply(bContext *C, wmOperator *op)
{
  bScreen *screen = CTX_get_screen(C);
  auto *sd = static_cast<sAreaSplitData *>(op->customdata);
  const int dir = RNA_enum_get(op->ptr, "direction");
  sd->new_area = screen_area_divide(CTX_get_window(C), screen, sd->area, char(dir),
                                    RNA_float_get(op->ptr, "factor"));
  if (!sd->new_area) {
    return false;
  }
  // After the division the old area meets the new one along its top edge for 'h' and along its
  // left edge for 'v'.
  sd->new_edge = dir == 'h' ? screen_edge_find(screen, sd->area->v2, sd->area->v3)
                            : screen_edge_find(screen, sd->area->v1, sd->area->v2);
  // Flags left over from earlier operations would make area_edge_move drag unrelated vertices, so
  // all are cleared before the two ends of the new edge are marked.
  for (auto *v = first<ScrVert>(screen->vertbase); v; v = v->next) {
    v->flag = 0;
  }
  if (sd->new_edge) {
    sd->new_edge->v1->flag = sd->new_edge->v2->flag = 1;
    sd->start_coord = dir == 'h' ? sd->new_edge->v1->vec[1] : sd->new_edge->v1->vec[0];
  }
  ED_area_mark_redraw(sd->area);
  ED_area_mark_redraw(sd->new_area);
  WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  return true;
}

// Ends a split whether or not a second area exists: new_area is null after a failed division or
// after a cancel that merged the parts again.
void area_split_exit(bContext *C, wmOperator *op)
{
  if (auto *sd = static_cast<sAreaSplitData *>(op->customdata)) {
    ED_area_mark_redraw(sd->area);
    if (sd->new_area) {
      ED_area_mark_redraw(sd->new_area);
    }
    MEM_free_block(sd);
    op->customdata = nullptr;
  }
  WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  bScreen *screen = CTX_get_screen(C);
  screen_verts_merge_duplicates(screen);
  screen_edges_remove_duplicates(screen);
}

int area_split_exec(bContext *C, wmOperator *op)
{
  if (!area_split_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  area_split_apply(C, op);
  area_split_exit(C, op);
  return OPERATOR_FINISHED;
}

int area_split_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // When started by anything but a zone drag, the split runs at once from the direction and factor
  // properties as they are.
  if (event->kind != EVT_ACTIONZONE_AREA) {
    return area_split_exec(C, op);
  }
  auto *sad = static_cast<const sActionzoneData *>(event->data);
  ScrArea *area = CTX_get_area(C);
  // Split only takes unmodified drags that start and end in the context area. A drag into another
  // area is passed on, and area_join_invoke accepts that case.
  if (!sad || sad->modifier > 0 || !area || area->full || sad->area_from != area || !sad->zone ||
      sad->area_to != sad->area_from) {
    return OPERATOR_PASS_THROUGH;
  }
  if (sad->gesture == 'n' || sad->gesture == 's') {
    RNA_enum_set(op->ptr, "direction", 'h');
    RNA_float_set(op->ptr, "factor",
                  area->winx ? float(event->win_x - area->v1->vec[0]) / float(area->winx) : 0.5f);
  } else {
    RNA_enum_set(op->ptr, "direction", 'v');
    RNA_float_set(op->ptr, "factor",
                  area->winy ? float(event->win_y - area->v1->vec[1]) / float(area->winy) : 0.5f);
  }
  if (!area_split_init(C, op)) {
    return OPERATOR_PASS_THROUGH;
  }
  if (!area_split_apply(C, op)) {
    // Nothing was divided, so the data is released here directly and the screen cleanup in
    // area_split_exit is not run.
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
    return OPERATOR_PASS_THROUGH;
  }
  auto *sd = static_cast<sAreaSplitData *>(op->customdata);
  sd->x = event->win_x;
  sd->y = event->win_y;
  // This must follow area_split_apply, which flags the new edge; the limits then describe the two
  // parts and any neighbours sharing that edge.
  area_move_limits(CTX_get_screen(C), RNA_enum_get(op->ptr, "direction"), &sd->limit_plus,
                   &sd->limit_minus);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Undoes the split by merging the new area back into the old one, then runs the normal exit.
int area_split_cancel(bContext *C, wmOperator *op)
{
  auto *sd = static_cast<sAreaSplitData *>(op->customdata);
  if (sd && sd->new_area) {
    // Compared before the merge, because afterwards the pointer must no longer be relied on.
    const bool was_context = CTX_get_area(C) == sd->new_area;
    if (screen_area_merge(C, CTX_get_screen(C), sd->area, sd->new_area)) {
      if (was_context) {
        CTX_set_area(C, nullptr);
        CTX_set_region(C, nullptr);
      }
      // Cleared so that area_split_exit does not mark the absorbed area for redraw.
      sd->new_area = nullptr;
    }
  }
  area_split_exit(C, op);
  return OPERATOR_CANCELLED;
}

int area_split_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *sd = static_cast<sAreaSplitData *>(op->customdata);
  if (!sd) {
    return OPERATOR_CANCELLED;
  }
  const int dir = RNA_enum_get(op->ptr, "direction");
  switch (event->kind) {
    case LEFTMOUSE:
      // The drag began with the button held, so only its release confirms the split.
      if (event->state == WM_EVENT_RELEASE) {
        area_split_exit(C, op);
        return OPERATOR_FINISHED;
      }
      break;
    case RIGHTMOUSE:
    case ESC:
      return area_split_cancel(C, op);
    case MOUSEMOVE: {
      const int pos = dir == 'v' ? event->win_x : event->win_y;
      sd->delta = pos - sd->start_coord;
      area_edge_move(C, CTX_get_screen(C), dir, sd->start_coord, sd->delta, sd->limit_plus,
                     sd->limit_minus);
      if (sd->axis_size) {
        // Keeps the factor property in step with the mouse: with a start of 100 and a size of 400,
        // position 200 gives 0.25.
        RNA_float_set(op->ptr, "factor", float(pos - sd->axis_start) / float(sd->axis_size));
      }
      break;
    }
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

/* Area join ----------------------------------------------------------- */

struct sAreaJoinData {
  // area_keep survives and grows over area_absorb. During a drag area_absorb may be null, which
  // means that releasing the button joins nothing.
  ScrArea *area_keep, *area_absorb;
  void *unused;
};

// Looks up both areas from the x1, y1 and x2, y2 properties, so exec and invoke share this path.
// It does not test whether the areas touch; both must exist and differ.
bool area_join_init(bContext *C, wmOperator *op)
{
  bScreen *screen = CTX_get_screen(C);
  ScrArea *keep = screen_area_at(screen, RNA_int_get(op->ptr, "x1"), RNA_int_get(op->ptr, "y1"));
  ScrArea *absorb =
      screen_area_at(screen, RNA_int_get(op->ptr, "x2"), RNA_int_get(op->ptr, "y2"));
  if (!keep || !absorb || keep == absorb) {
    return false;
  }
  auto *jd = MEM_calloc_struct<sAreaJoinData>("op_area_join");
  jd->area_keep = keep;
  jd->area_absorb = absorb;
  keep->flag |= AREA_FLAG_MERGE_SOURCE;
  absorb->flag |= AREA_FLAG_MERGE_TARGET;
  op->customdata = jd;
  return true;
}

void area_join_apply(bContext *C, wmOperator *op)
{
  auto *jd = static_cast<sAreaJoinData *>(op->customdata);
  const bool was_context = CTX_get_area(C) == jd->area_absorb;
  // The absorbed area is treated as gone only if the merge succeeds. Context pointers to it are
  // then cleared, as later code would otherwise work on a removed area.
  if (screen_area_merge(C, CTX_get_screen(C), jd->area_keep, jd->area_absorb)) {
    if (was_context) {
      CTX_set_area(C, nullptr);
      CTX_set_region(C, nullptr);
    }
    jd->area_absorb = nullptr;
  }
}

// Vertices come last, since removing edges is what can leave vertices without a user.
void area_join_cleanup(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  screen_edges_remove_duplicates(screen);
  screen_edges_remove_unused(screen);
  screen_verts_remove_unused(screen);
}

void area_join_exit(bContext *C, wmOperator *op)
{
  MEM_free_block(op->customdata);
  op->customdata = nullptr;
  area_join_cleanup(C);
}

int area_join_exec(bContext *C, wmOperator *op)
{
  if (!area_join_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  area_join_apply(C, op);
  area_join_exit(C, op);
  return OPERATOR_FINISHED;
}

int area_join_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (event->kind != EVT_ACTIONZONE_AREA) {
    return OPERATOR_PASS_THROUGH;
  }
  auto *sad = static_cast<const sActionzoneData *>(event->data);
  if (!sad || sad->modifier > 0 || !sad->area_from || !sad->area_to ||
      sad->area_from == sad->area_to) {
    return OPERATOR_PASS_THROUGH;
  }
  // The first point is where the drag began and the second where the cursor is now, so the area
  // that was pressed starts out as the one to keep.
  RNA_int_set(op->ptr, "x1", sad->x);
  RNA_int_set(op->ptr, "y1", sad->y);
  RNA_int_set(op->ptr, "x2", event->win_x);
  RNA_int_set(op->ptr, "y2", event->win_y);
  if (!area_join_init(C, op)) {
    return OPERATOR_PASS_THROUGH;
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Changes which area is kept and which is absorbed, and keeps their flags in line. Either argument
// may be null.
void join_roles_set(sAreaJoinData *jd, ScrArea *keep, ScrArea *absorb)
{
  // The old flags are cleared before the new ones are set, because the same area is often passed
  // again. In the other order, an unchanged keep area would lose the flag it had just received.
  if (jd->area_keep) {
    jd->area_keep->flag &= ~AREA_FLAG_MERGE_SOURCE;
  }
  if (jd->area_absorb) {
    jd->area_absorb->flag &= ~AREA_FLAG_MERGE_TARGET;
  }
  jd->area_keep = keep;
  jd->area_absorb = absorb;
  if (keep) {
    keep->flag |= AREA_FLAG_MERGE_SOURCE;
  }
  if (absorb) {
    absorb->flag |= AREA_FLAG_MERGE_TARGET;
  }
}

int area_join_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  bScreen *screen = CTX_get_screen(C);
  auto *jd = static_cast<sAreaJoinData *>(op->customdata);
  if (!jd) {
    return OPERATOR_CANCELLED;
  }
  switch (event->kind) {
    case MOUSEMOVE: {
      ScrArea *area = screen_area_at(screen, event->win_x, event->win_y);
      if (!area) {
        break;
      }
      if (area != jd->area_keep) {
        // An adjacency of -1 means the two areas share no edge. A neighbour of the keep area
        // becomes the one to absorb.
        if (screen_area_adjacency(screen, jd->area_keep, area) != -1) {
          join_roles_set(jd, jd->area_keep, area);
        } else if (jd->area_absorb && area != jd->area_absorb &&
                   screen_area_adjacency(screen, jd->area_absorb, area) != -1) {
          // The cursor has moved on past the absorb area, so the pair shifts along: with A kept
          // and B absorbed, moving to C beside B makes B the kept area and C the absorbed one.
          join_roles_set(jd, jd->area_absorb, area);
        } else if (area != jd->area_absorb) {
          // The hovered area borders neither of the pair, so there is no join target until the
          // cursor reaches a suitable one.
          join_roles_set(jd, jd->area_keep, nullptr);
        }
      } else if (jd->area_absorb) {
        // Returning to the keep area reverses the join: with A kept and B absorbed, moving back
        // onto A keeps B and absorbs A. The area under the cursor is thus the one that disappears.
        join_roles_set(jd, jd->area_absorb, jd->area_keep);
        if (screen_area_adjacency(screen, jd->area_keep, jd->area_absorb) == -1) {
          std::printf("oops, didn't expect that!\n");
        }
      }
      WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
      break;
    }
    case LEFTMOUSE:
      if (event->state == WM_EVENT_RELEASE) {
        ED_area_mark_redraw(jd->area_keep);
        if (jd->area_absorb) {
          ED_area_mark_redraw(jd->area_absorb);
          area_join_apply(C, op);
        }
        // Must happen before area_join_exit, which frees jd.
        jd->area_keep->flag &= ~AREA_FLAG_MERGE_SOURCE;
        WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
        area_join_exit(C, op);
        return OPERATOR_FINISHED;
      }
      break;
    case RIGHTMOUSE:
    case ESC:
      // Passing null for both roles removes the flags from the two areas while jd can still reach
      // them.
      join_roles_set(jd, nullptr, nullptr);
      WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
      area_join_exit(C, op);
      return OPERATOR_CANCELLED;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

/* Area swap ----------------------------------------------------------- */

struct sAreaSwapData {
  ScrArea *area_from, *area_to;
};

// Shared end of each finished or cancelled swap. The modal cursor set in area_swap_invoke has to
// be restored on every way out, so returns from the modal handler go through here once data
// exists.
int area_swap_end(bContext *C, wmOperator *op, int result)
{
  WM_window_cursor_modal_restore(CTX_get_window(C));
  MEM_free_block(op->customdata);
  op->customdata = nullptr;
  return result;
}

int area_swap_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *sad = event->kind == EVT_ACTIONZONE_AREA ? static_cast<const sActionzoneData *>(event->data)
                                                 : nullptr;
  if (!sad || !sad->area_from) {
    return OPERATOR_PASS_THROUGH;
  }
  auto *sd = MEM_calloc_struct<sAreaSwapData>("sAreaSwapData");
  sd->area_from = sad->area_from;
  // The initial target may be null or the source itself; area_swap_modal updates it with each
  // mouse move and checks it on release.
  sd->area_to = sad->area_to;
  op->customdata = sd;
  WM_window_cursor_modal_set(CTX_get_window(C), 18);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int area_swap_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *sd = static_cast<sAreaSwapData *>(op->customdata);
  if (!sd) {
    return OPERATOR_CANCELLED;
  }
  switch (event->kind) {
    case MOUSEMOVE:
      sd->area_to = screen_area_at(CTX_get_screen(C), event->win_x, event->win_y);
      break;
    case ESC:
      return area_swap_end(C, op, OPERATOR_CANCELLED);
    case LEFTMOUSE:
      if (event->state == WM_EVENT_RELEASE) {
        // Releasing outside all areas or over the starting area leaves both untouched.
        if (!sd->area_to || sd->area_to == sd->area_from) {
          return area_swap_end(C, op, OPERATOR_CANCELLED);
        }
        ED_area_mark_redraw(sd->area_from);
        ED_area_mark_redraw(sd->area_to);
        ED_area_swap_contents(C, sd->area_from, sd->area_to);
        WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
        return area_swap_end(C, op, OPERATOR_FINISHED);
      }
      break;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

/* Area duplicate ------------------------------------------------------ */

int area_dupli_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  const bool from_zone = event->kind == EVT_ACTIONZONE_AREA;
  ScrArea *area = CTX_get_area(C);
  if (from_zone) {
    auto *sad = static_cast<const sActionzoneData *>(event->data);
    if (!sad) {
      return OPERATOR_PASS_THROUGH;
    }
    // A zone drag names its own source area, which takes precedence over the context area.
    area = sad->area_from;
  }
  wmWindow *win = CTX_get_window(C);
  bScreen *screen = CTX_get_screen(C);
  if (!area || !win || !screen || screen->full) {
    return OPERATOR_CANCELLED;
  }
  // A copy of the rectangle is shifted by the window position, turning window coordinates into
  // desktop ones without altering the area.
  rcti rect = area->totrct;
  QVI_rcti_translate(&rect, win->posx, win->posy);
  wmWindow *new_win = WM_window_open_at(C, &rect);
  if (!new_win) {
    return OPERATOR_CANCELLED;
  }
  // The new screen is named after the current one, leaving out the first two characters of the ID
  // name.
  bScreen *new_screen = ED_screen_create(new_win, CTX_get_scene(C), screen->id.name + 2);
  if (!new_screen) {
    return OPERATOR_CANCELLED;
  }
  new_win->screen = new_screen;
  // The contents go into the first area of the newly created screen.
  ScrArea *copy = first<ScrArea>(new_screen->areabase);
  area_data_copy(copy, area, 0);
  ED_area_mark_redraw(copy);
  WM_notifier_add(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

// The values are the characters 'h' and 'v' themselves, so results of RNA_enum_get can be compared
// with them and passed to area_edge_move directly. The zero entry ends the list.
const EnumPropertyItem split_directions[] = {
    {'h', "HORIZONTAL", 0, "Horizontal", ""},
    {'v', "VERTICAL", 0, "Vertical", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

// Returns the first area in list order whose full rectangle contains the window position, or null
// if there is none or no screen. Callers depend on the null result to notice a cursor outside the
// areas.
ScrArea *screen_area_at(bScreen *screen, int x, int y)
{
  if (!screen) {
    return nullptr;
  }
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    if (QVI_rcti_contains_point(&area->totrct, x, y)) {
      return area;
    }
  }
  return nullptr;
}

void SCREEN_OT_actionzone(wmOperatorType *ot)
{
  ot->ui_name = "Handle area action zones";
  ot->idname = "SCREEN_OT_actionzone";
  ot->tip = "Handle area action zones for mouse actions/gestures";
  ot->on_invoke = actionzone_invoke;
  ot->on_modal = actionzone_modal;
  ot->on_poll = actionzone_poll;
  ot->flag = OPTYPE_BLOCKING;
  // The value is set by whoever starts the operator and is copied into the event; split and join
  // decline drags where it is above 0.
  RNA_def_int_prop(ot->props_struct, "modifier", 0, 0, 2, "modifier", "modifier state", 0, 2);
}

void SCREEN_OT_area_move(wmOperatorType *ot)
{
  ot->ui_name = "Move area edges";
  ot->idname = "SCREEN_OT_area_move";
  ot->tip = "Move selected area edges";
  ot->on_exec = area_move_exec;
  ot->on_invoke = area_move_invoke;
  ot->on_modal = area_move_modal;
  ot->on_cancel = area_move_cancel;
  ot->on_poll = area_move_poll;
  ot->flag = OPTYPE_BLOCKING;
  for (const char *name : {"x", "y", "delta"}) {
    // The label is chosen by the first letter alone, so a further property starting with x or y
    // would get the wrong one.
    const char *label = name[0] == 'x' ? "X" : name[0] == 'y' ? "Y" : "Delta";
    RNA_def_int_prop(ot->props_struct, name, 0, INT_MIN, INT_MAX, label, "", INT_MIN, INT_MAX);
  }
}

void SCREEN_OT_area_split(wmOperatorType *ot)
{
  ot->ui_name = "Split area";
  ot->idname = "SCREEN_OT_area_split";
  ot->tip = "Split selected area into new windows";
  ot->on_exec = area_split_exec;
  ot->on_invoke = area_split_invoke;
  ot->on_modal = area_split_modal;
  ot->on_poll = area_poll;
  ot->flag = OPTYPE_BLOCKING;
  RNA_def_enum(ot->props_struct, "direction", split_directions, 'h', "Direction", "");
  RNA_def_float_prop(ot->props_struct, "factor", 0.5f, 0.0f, 1.0f, "Factor", "", 0.0f, 1.0f);
}

void SCREEN_OT_area_join(wmOperatorType *ot)
{
  ot->ui_name = "Join area";
  ot->idname = "SCREEN_OT_area_join";
  ot->tip = "Join selected areas into new window";
  ot->on_exec = area_join_exec;
  ot->on_invoke = area_join_invoke;
  ot->on_modal = area_join_modal;
  ot->on_poll = area_poll;
  ot->flag = OPTYPE_BLOCKING;
  const char *const names[4][2] = {{"x1", "X 1"}, {"y1", "Y 1"}, {"x2", "X 2"}, {"y2", "Y 2"}};
  for (const auto &n : names) {
    // Points that are not set default to -100; area_join_init cancels unless both points lie in
    // two different areas.
    RNA_def_int_prop(ot->props_struct, n[0], -100, INT_MIN, INT_MAX, n[1], "", INT_MIN, INT_MAX);
  }
}

// There is no exec callback: the areas come from the zone drag and the mouse, not from properties.
void SCREEN_OT_area_swap(wmOperatorType *ot)
{
  ot->ui_name = "Swap areas";
  ot->idname = "SCREEN_OT_area_swap";
  ot->tip = "Swap selected areas screen positions";
  ot->on_invoke = area_swap_invoke;
  ot->on_modal = area_swap_modal;
  ot->on_poll = area_poll;
  ot->flag = OPTYPE_BLOCKING;
}

void SCREEN_OT_area_dupli(wmOperatorType *ot)
{
  ot->ui_name = "Duplicate Area into New Window";
  ot->idname = "SCREEN_OT_area_dupli";
  ot->tip = "Duplicate selected area into new window";
  ot->on_invoke = area_dupli_invoke;
  ot->on_poll = area_poll;
}
