/* Selecting nodes by click, border, links and type; the header buttons; resizing; fitting the
 * view; moving and zooming the compositing backdrop. */
#include "node_intern.h"

#include "ED_screen.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_node.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "image_types.h"
#include "node_types.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "WM_event_types.h"

#include <algorithm>
#include <climits>

namespace
{

// This note carries no edited action, so node_area_listener does not refresh the area for it. The
// regions redraw, but a change of selection alone starts no compositing job or preview.
constexpr unsigned NODE_SELECT_NOTE = NOTIFY_NODE | NDATA_NODE_SELECT;

// Events give pixels relative to the region, while node rectangles (totr) are in view units, so
// every hit test has to pass through here. A result holds only until the view is panned or zoomed.
void region_to_view(ARegion *region, int x, int y, float *r_x, float *r_y)
{
  UI_view2d_from_region_coords(&region->v2d, x, y, r_x, r_y);
}

void mouse_props_define(wmOperatorType *ot)
{
  RNA_def_int_prop(ot->props_struct, "mouse_x", 0, INT_MIN, INT_MAX, "Mouse X", "", INT_MIN,
                   INT_MAX);
  RNA_def_int_prop(ot->props_struct, "mouse_y", 0, INT_MIN, INT_MAX, "Mouse Y", "", INT_MIN,
                   INT_MAX);
}

// Puts the event position into operator properties, from which select_exec_at and
// visibility_invoke take their point. Both values pass through short, so what is stored lies in
// -32768..32767.
void mouse_props_store(wmOperator *op, const wmEvent *event)
{
  RNA_int_set(op->ptr, "mouse_x", short(event->region_x));
  RNA_int_set(op->ptr, "mouse_y", short(event->region_y));
}

void select_all(bNodeTree *tree, bool select)
{
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (select) {
      node->flag |= NODE_SELECT;
    }
    else {
      node->flag &= ~NODE_SELECT;
    }
  }
}

/* ---- click ---- */

int select_exec_at(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  ARegion *region = CTX_get_region(C);
  // Without a region there is no mapping to view space, and the point tested stays (0, 0).
  float x = 0, y = 0;
  if (region) {
    region_to_view(region, RNA_int_get(op->ptr, "mouse_x"), RNA_int_get(op->ptr, "mouse_y"),
                   &x, &y);
  }
  bNode *node = node_under_point(snode->edittree, x, y);
  if (node) {
    // Extend toggles the clicked node alone: with A and B selected, a click on B leaves A. Without
    // extend the clicked node has to be set after the clearing, which covers it too.
    if (RNA_boolean_get(op->ptr, "extend")) {
      node->flag ^= NODE_SELECT;
    }
    else {
      select_all(snode->edittree, false);
      node->flag |= NODE_SELECT;
    }
    // Runs for both branches, so a node that extend has just deselected still becomes the active
    // one. In a compositing tree this can also change which viewer is the output.
    node_make_active(snode, node);
    if (node->id && (QKE_id_code(node->id) == ID_MA || QKE_id_code(node->id) == ID_TE)) {
      WM_notifier_add(C, NOTIFY_MATERIAL | NDATA_SHADING_DRAW, node->id);
    }
  }
  WM_notifier_add(C, NODE_SELECT_NOTE, nullptr);
  // A click on empty space also ends here, with the selection untouched. Passing the event through
  // lets later handlers act on the same press.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

int select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  mouse_props_store(op, event);
  return select_exec_at(C, op);
}

/* ---- border ---- */

int border_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // With tweak set, a drag that begins on a node is declined and passed on for another handler to
  // take; the box starts only over empty space.
  if (RNA_boolean_get(op->ptr, "tweak")) {
    SpaceNode *snode = node_space_of(C);
    float x, y;
    region_to_view(CTX_get_region(C), event->region_x, event->region_y, &x, &y);
    if (node_under_point(snode->edittree, x, y)) {
      return OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH;
    }
  }
  return WM_gesture_box_invoke(C, op, event);
}

// Converts the two box corners to view space once, then compares them with each node's rectangle.
// Nodes outside the box keep their flags, so repeated boxes add to or take from the selection.
int border_exec(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  ARegion *region = CTX_get_region(C);
  rctf r;
  region_to_view(region, RNA_int_get(op->ptr, "xmin"), RNA_int_get(op->ptr, "ymin"), &r.xmin,
                 &r.ymin);
  region_to_view(region, RNA_int_get(op->ptr, "xmax"), RNA_int_get(op->ptr, "ymax"), &r.xmax,
                 &r.ymax);
  // Mode 3 selects; every other value deselects the nodes that the box touches.
  const bool select = RNA_int_get(op->ptr, "gesture_mode") == 3;
  for (auto *node = static_cast<bNode *>(snode->edittree->nodes.first); node;
       node = node->next) {
    const rctf &t = node->totr;
    // Overlap is enough, and edges count: a node spanning x 0 to 100 is hit by a box from 100 to
    // 150, since 0 <= 150 and 100 <= 100, provided the y ranges meet as well.
    if (t.xmin <= r.xmax && r.xmin <= t.xmax && t.ymin <= r.ymax && r.ymin <= t.ymax) {
      if (select) {
        node->flag |= NODE_SELECT;
      }
      else {
        node->flag &= ~NODE_SELECT;
      }
    }
  }
  WM_notifier_add(C, NODE_SELECT_NOTE, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- all, linked, same type ---- */

int select_all_exec(bContext *C, wmOperator *)
{
  bNodeTree *tree = node_space_of(C)->edittree;
  // One selected node is enough to turn the command into a deselect. With one of three selected,
  // the first call clears it; the second finds none and selects all three.
  bool any = false;
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    any |= bool(node->flag & NODE_SELECT);
  }
  select_all(tree, !any);
  WM_notifier_add(C, NODE_SELECT_NOTE, nullptr);
  return OPERATOR_FINISHED;
}

// Grows the selection by one link step, from fromnode to tonode if to is set, else the other way.
// Neighbours are marked first and selected afterwards, which keeps the result independent of the
// order of links: in A to B to C with A selected, one call with to adds only B, and a second call
// adds C.
int select_linked(bContext *C, bool to)
{
  bNodeTree *tree = node_space_of(C)->edittree;
  // NODE_TEST stays set when this function returns, so marks from an earlier run must go first or
  // those nodes would be selected again.
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    node->flag &= ~NODE_TEST;
  }
  for (auto *link = static_cast<bNodeLink *>(tree->links.first); link; link = link->next) {
    bNode *source = to ? link->fromnode : link->tonode;
    bNode *target = to ? link->tonode : link->fromnode;
    if (source && target && (source->flag & NODE_SELECT)) {
      target->flag |= NODE_TEST;
    }
  }
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->flag & NODE_TEST) {
      node->flag |= NODE_SELECT;
    }
  }
  WM_notifier_add(C, NODE_SELECT_NOTE, nullptr);
  return OPERATOR_FINISHED;
}

// The same-type operators take their reference from list order, whichever node is active. Null
// means that nothing is selected.
bNode *first_selected(bNodeTree *tree)
{
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->flag & NODE_SELECT) {
      return node;
    }
  }
  return nullptr;
}

// If nodes of several types are selected, the earliest in the list decides the type and the others
// are dropped. With nothing selected no flag changes.
int select_same_type_exec(bContext *C, wmOperator *)
{
  bNodeTree *tree = node_space_of(C)->edittree;
  if (bNode *ref = first_selected(tree)) {
    const short type = ref->type;
    for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      if (node->type == type) {
        node->flag |= NODE_SELECT;
      }
      else {
        node->flag &= ~NODE_SELECT;
      }
    }
  }
  WM_notifier_add(C, NODE_SELECT_NOTE, nullptr);
  return OPERATOR_FINISHED;
}

// Moves the selection to the nearest node of the same type in list order, without wrapping round.
// With types A, B, A and the first selected, next picks the third; another next finds nothing and
// keeps it. The active node is not changed.
int select_same_type_step(bContext *C, bool next)
{
  bNodeTree *tree = node_space_of(C)->edittree;
  if (bNode *ref = first_selected(tree)) {
    for (bNode *node = next ? ref->next : ref->prev; node; node = next ? node->next : node->prev) {
      if (node->type == ref->type) {
        // Cleared only once a match is known, so a search without result does not lose the
        // selection.
        select_all(tree, false);
        node->flag |= NODE_SELECT;
        break;
      }
    }
  }
  WM_notifier_add(C, NODE_SELECT_NOTE, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- view ---- */

int view_all_exec(bContext *C, wmOperator *)
{
  ARegion *region = CTX_get_region(C);
  node_view_all_fit(region, node_space_of(C));
  ED_region_mark_redraw(region);
  return OPERATOR_FINISHED;
}

/* ---- header buttons ---- */

int visibility_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  mouse_props_store(op, event);
  SpaceNode *snode = node_space_of(C);
  ARegion *region = CTX_get_region(C);
  float x, y;
  region_to_view(region, RNA_int_get(op->ptr, "mouse_x"), RNA_int_get(op->ptr, "mouse_y"), &x,
                 &y);
  // The first node to accept the click ends the walk. By then node_header_button_hit has already
  // changed the node or the group being edited, so the loop must not go on from there.
  for (bNode *node = node_visible_order_first(snode->edittree); node;
       node = node_visible_order_next(snode->edittree, node)) {
    if (node_header_button_hit(snode, node, x, y)) {
      ED_region_mark_redraw(region);
      return OPERATOR_FINISHED;
    }
  }
  return OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH;
}

/* ---- resize ---- */

struct NodeResizeState {
  // The mouse position in view units and the width in use when the drag began; both stay fixed
  // until it ends.
  float start_x, start_width;
};

// Starts a drag if the mouse is on the lower right corner of the active node. The state belongs to
// op->customdata from here until resize_modal frees it.
int resize_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceNode *snode = node_space_of(C);
  ARegion *region = CTX_get_region(C);
  region_to_view(region, event->region_x, event->region_y, &snode->mx, &snode->my);
  bNode *node = node_active_edited(snode);
  if (!node) {
    return OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH;
  }
  const rctf &r = node->totr;
  // The grip is a 10 by 10 square in view units: with xmax 200 and ymin 50 it takes x from 190 to
  // 200 and y from 50 to 60, edges included.
  if (snode->mx < r.xmax - 10.0f || snode->mx > r.xmax || snode->my < r.ymin ||
      snode->my > r.ymin + 10.0f) {
    return OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH;
  }
  auto *state = MEM_calloc_struct<NodeResizeState>("size widget op data");
  state->start_x = snode->mx;
  // A collapsed node has a width field of its own; node_resize_apply picks the field to write by
  // the same flag.
  state->start_width = (node->flag & NODE_HIDDEN) ? node->miniwidth : node->width;
  op->customdata = state;
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int resize_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *state = static_cast<NodeResizeState *>(op->customdata);
  SpaceNode *snode = node_space_of(C);
  ARegion *region = CTX_get_region(C);
  switch (event->kind) {
    case MOUSEMOVE: {
      float x, y;
      region_to_view(region, event->region_x, event->region_y, &x, &y);
      // Looked up on each move and not kept in the state, so no node pointer is held from one
      // event to the next.
      if (bNode *node = node_active_edited(snode)) {
        // Measured from the start of the drag, not from the last move: start_width 140 and start_x
        // 200 give 170 at x 230. Limits applied on the way therefore add up to no error.
        node_resize_apply(node, state->start_width + x - state->start_x);
      }
      ED_region_mark_redraw(region);
      return OPERATOR_RUNNING_MODAL;
    }
    // An event of one of these buttons ends the drag and keeps the width reached. The pointer is
    // cleared after the free so that the operator holds no dangling state.
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      MEM_free_block(state);
      op->customdata = nullptr;
      return OPERATOR_FINISHED;
    default:
      return OPERATOR_RUNNING_MODAL;
  }
}

/* ---- backdrop ---- */

struct NodeViewMove {
  // mvalo is the last mouse position in region pixels and is renewed during the drag; the four
  // limits bound xof and yof and stay fixed.
  short mvalo[2];
  int xmin, ymin, xmax, ymax;
};

// The viewer image's buffer is needed only for its size, so it is released before the drag begins,
// and the limits worked out from it are kept in the operator's state.
int backimage_move_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  Image *ima = QKE_image_viewer_get_or_create(NODE_VIEWER_IMAGE_TYPE, "Viewer Node");
  void *lock = nullptr;
  ImBuf *ibuf = ima ? QKE_image_acquire_buffer(ima, nullptr, &lock) : nullptr;
  if (!ibuf) {
    if (ima) {
      QKE_image_release_buffer(ima, lock);
    }
    return OPERATOR_CANCELLED;
  }
  auto *nvm = MEM_calloc_struct<NodeViewMove>("NodeViewMove struct");
  nvm->mvalo[0] = event->region_x;
  nvm->mvalo[1] = event->region_y;
  // Half the region plus half the image, less 10: a region 800 wide and an image 400 wide let xof
  // run from -590 to 590.
  nvm->xmin = -(region->winx / 2) - ibuf->width / 2 + 10;
  nvm->xmax = region->winx / 2 + ibuf->width / 2 - 10;
  nvm->ymin = -(region->winy / 2) - ibuf->height / 2 + 10;
  nvm->ymax = region->winy / 2 + ibuf->height / 2 - 10;
  QKE_image_release_buffer(ima, lock);
  op->customdata = nvm;
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int backimage_move_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *nvm = static_cast<NodeViewMove *>(op->customdata);
  SpaceNode *snode = node_space_of(C);
  switch (event->kind) {
    case MOUSEMOVE:
      // Subtracting old minus new adds the movement: going from 100 to 112 raises xof by 12.
      snode->xof -= float(nvm->mvalo[0] - event->region_x);
      snode->yof -= float(nvm->mvalo[1] - event->region_y);
      // Each event applies just the movement since the one before, so the position has to be
      // renewed here. Movement past a limit is dropped by the clamp, and turning back moves the
      // image at once.
      nvm->mvalo[0] = event->region_x;
      nvm->mvalo[1] = event->region_y;
      snode->xof = std::clamp(snode->xof, float(nvm->xmin), float(nvm->xmax));
      snode->yof = std::clamp(snode->yof, float(nvm->ymin), float(nvm->ymax));
      ED_region_mark_redraw(CTX_get_region(C));
      return OPERATOR_RUNNING_MODAL;
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      MEM_free_block(nvm);
      op->customdata = nullptr;
      return OPERATOR_FINISHED;
    default:
      return OPERATOR_RUNNING_MODAL;
  }
}

int backimage_zoom_exec(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  // Steps multiply: from zoom 1 the default factor gives 1.2, then 1.44. A factor below 1 shrinks
  // the backdrop.
  snode->zoom *= RNA_float_get(op->ptr, "factor");
  ED_region_mark_redraw(CTX_get_region(C));
  return OPERATOR_FINISHED;
}

} // namespace

// A collapsed node is held to 0..100 whatever its type, while an open node follows the limits of
// its type.
void node_resize_apply(bNode *node, float width)
{
  if (node->flag & NODE_HIDDEN) {
    node->miniwidth = std::clamp(width, 0.0f, 100.0f);
    return;
  }
  const bNodeType *type = node->typeinfo;
  if (type) {
    width = std::max(width, type->minwidth);
    // Where a type's maxwidth is below its minwidth, the minimum wins: with a minimum of 120 and a
    // maximum of 0, every request ends as 120.
    width = std::min(width, std::max(type->maxwidth, type->minwidth));
  }
  node->width = width;
}

// Follows a group that is open within edittree. The result is null when no node is active, which
// callers have to test.
bNode *node_active_edited(SpaceNode *snode)
{
  return QKE_node_get_active(node_tree_edited(snode->edittree));
}

// Joins the rectangles of all nodes, then sets the length of the shorter axis so that the view
// keeps the aspect ratio it had on entry. It also puts the backdrop offset back to zero.
void node_view_all_fit(ARegion *region, SpaceNode *snode)
{
  View2D &v2d = region->v2d;
  // Must be read before cur is overwritten, as these give the aspect ratio to keep.
  const float w0 = v2d.cur.xmax - v2d.cur.xmin, h0 = v2d.cur.ymax - v2d.cur.ymin;
  // Used as it stands for a missing or empty tree. The first node replaces it instead of joining
  // it, or the view would always take in the origin.
  v2d.cur = {0.0f, float(region->winx), 0.0f, float(region->winy)};
  bool first = true;
  for (auto *node = static_cast<bNode *>(snode->edittree ? snode->edittree->nodes.first
                                                           : nullptr);
       node; node = node->next) {
    if (first) {
      v2d.cur = node->totr;
      first = false;
      continue;
    }
    v2d.cur.xmin = std::min(v2d.cur.xmin, node->totr.xmin);
    v2d.cur.xmax = std::max(v2d.cur.xmax, node->totr.xmax);
    v2d.cur.ymin = std::min(v2d.cur.ymin, node->totr.ymin);
    v2d.cur.ymax = std::max(v2d.cur.ymax, node->totr.ymax);
  }
  snode->xof = snode->yof = 0.0f;
  const float w = v2d.cur.xmax - v2d.cur.xmin, h = v2d.cur.ymax - v2d.cur.ymin;
  if (w > h) {
    // An old view of 200 by 100 and nodes spanning 400 by 100 give h1 = 100 * 400 / 200 = 200,
    // again 2 to 1. The test avoids dividing by a zero width.
    if (w0 > 0.0f) {
      const float h1 = h0 * w / w0;
      v2d.cur.ymin -= h1 / 4.0f;
      v2d.cur.ymax = v2d.cur.ymin + h1;
    }
  }
  else if (h0 > 0.0f) {
    const float w1 = w0 * h / h0;
    v2d.cur.xmin -= w1 / 4.0f;
    v2d.cur.xmax = v2d.cur.xmin + w1;
  }
  v2d.tot = v2d.cur;
  UI_view2d_current_rect_check(&v2d);
}

// Tests and acts in one: a hit changes the node at once, a miss changes nothing. Buttons take
// 18-unit slots from the right edge, and a button the node lacks takes no slot. With xmax 200, an
// ordinary node whose type has preview and options has them from 182 and 164, and the sockets
// button from 146.
bool node_header_button_hit(SpaceNode *snode, bNode *node, float x, float y)
{
  const rctf &t = node->totr;
  if (node->flag & NODE_HIDDEN) {
    if (x >= t.xmin && x <= t.xmin + 15.0f && y >= t.ymin && y <= t.ymax) {
      node->flag &= ~NODE_HIDDEN;
      return true;
    }
    return false;
  }
  if (y < t.ymax - 20.0f || y > t.ymax) {
    return false;
  }
  if (x >= t.xmin && x <= t.xmin + 15.0f) {
    node->flag |= NODE_HIDDEN;
    return true;
  }
  // The slot tests below compare only with the left side of a slot, so points beyond the right
  // edge must be gone by now.
  if (x > t.xmax) {
    return false;
  }
  const bNodeType *type = node->typeinfo;
  float left = t.xmax - 18.0f;
  // The type's flag says whether the button exists; the same bit in the node's own flag holds its
  // state.
  if (type && (type->flag & NODE_PREVIEW)) {
    if (x >= left) {
      node->flag ^= NODE_PREVIEW;
      return true;
    }
    left -= 18.0f;
  }
  if (node->type == NODE_GROUP) {
    if (x >= left) {
      node_group_edit_toggle(snode, node);
      return true;
    }
    left -= 18.0f;
  }
  if (type && (type->flag & NODE_OPTIONS)) {
    if (x >= left) {
      node->flag ^= NODE_OPTIONS;
      return true;
    }
    left -= 18.0f;
  }
  if (x >= left) {
    node_sockets_hide_toggle(snode, node);
    return true;
  }
  return false;
}

void NODE_OT_select(wmOperatorType *ot)
{
  node_op_define(ot, "Select", "NODE_OT_select", nullptr, OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_invoke = select_invoke;
  mouse_props_define(ot);
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "");
}

void NODE_OT_select_border(wmOperatorType *ot)
{
  node_op_define(ot, "Border Select", "NODE_OT_select_border", nullptr,
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_invoke = border_invoke;
  ot->on_exec = border_exec;
  ot->on_modal = WM_gesture_box_modal;
  // border_exec reads the box corners and gesture_mode from properties that are not defined one by
  // one here; they belong to the border gesture.
  WM_op_props_define_border_gesture(ot, false);
  RNA_def_boolean_prop(ot->props_struct, "tweak", 0, "Tweak",
                       "Only activate when mouse is not over a node - useful for tweak gesture");
}

void NODE_OT_select_all(wmOperatorType *ot)
{
  node_op_define(ot, "Select/Deselect All", "NODE_OT_select_all", "(De)select all nodes",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = select_all_exec;
}

void NODE_OT_select_linked_to(wmOperatorType *ot)
{
  node_op_define(ot, "Select Linked To", "NODE_OT_select_linked_to",
            "Select nodes linked to the selected ones", OPTYPE_REGISTER | OPTYPE_UNDO);
  // A lambda without captures converts to a plain function pointer, which lets one function serve
  // both directions.
  ot->on_exec = [](bContext *C, wmOperator *) { return select_linked(C, true); };
}

void NODE_OT_select_linked_from(wmOperatorType *ot)
{
  node_op_define(ot, "Select Linked From", "NODE_OT_select_linked_from",
            "Select nodes linked from the selected ones", OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = [](bContext *C, wmOperator *) { return select_linked(C, false); };
}

void NODE_OT_select_same_type(wmOperatorType *ot)
{
  node_op_define(ot, "Select Same Type", "NODE_OT_select_same_type", "Select all the same type",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = select_same_type_exec;
}

void NODE_OT_select_same_type_next(wmOperatorType *ot)
{
  node_op_define(ot, "Select Same Type Next", "NODE_OT_select_same_type_next",
            "Select the next node of the same type.", OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = [](bContext *C, wmOperator *) { return select_same_type_step(C, true); };
}

void NODE_OT_select_same_type_prev(wmOperatorType *ot)
{
  node_op_define(ot, "Select Same Type Prev", "NODE_OT_select_same_type_prev",
            "Select the prev node of the same type.", OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = [](bContext *C, wmOperator *) { return select_same_type_step(C, false); };
}

void NODE_OT_view_all(wmOperatorType *ot)
{
  node_op_define(ot, "View All", "NODE_OT_view_all", nullptr, OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = view_all_exec;
}

void NODE_OT_visibility_toggle(wmOperatorType *ot)
{
  node_op_define(ot, "Toggle Visibility", "NODE_OT_visibility_toggle",
            "Handle clicks on node header buttons", OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_invoke = visibility_invoke;
  mouse_props_define(ot);
}

void NODE_OT_resize(wmOperatorType *ot)
{
  node_op_define(ot, "Resize Node", "NODE_OT_resize", nullptr, OPTYPE_BLOCKING);
  // The invoke step allocates the state and the modal step frees it, so the two must stay paired.
  ot->on_invoke = resize_invoke;
  ot->on_modal = resize_modal;
}

void NODE_OT_backimage_move(wmOperatorType *ot)
{
  node_op_define(ot, "Background Image Move", "NODE_OT_backimage_move", nullptr, OPTYPE_BLOCKING);
  ot->on_invoke = backimage_move_invoke;
  ot->on_modal = backimage_move_modal;
}

void NODE_OT_backimage_zoom(wmOperatorType *ot)
{
  node_op_define(ot, "Background Image Zoom", "NODE_OT_backimage_zoom", nullptr, OPTYPE_BLOCKING);
  ot->on_exec = backimage_zoom_exec;
  // Without a factor from the caller, each call enlarges the backdrop by a fifth.
  RNA_def_float_prop(ot->props_struct, "factor", 1.2f, 0.0f, 10.0f, "Factor", "", 0.0f, 10.0f);
}
