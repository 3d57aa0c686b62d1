/* Making and breaking links: a drag from a socket, F for the selection left to right, a cut
 * line, and a node linked to the compositor's viewer. */
#include "node_intern.h"

#include "ED_screen.h"
#include "ED_view3d_select.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "node_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <climits>
#include <cmath>
#include <vector>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{

bool shown(const bNodeSocket *sock)
{
  return !(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL));
}

int link_count(bNodeTree *tree, bNodeSocket *sock)
{
  return QKE_node_socket_link_count(tree, sock);
}

// Stores the pointer in view space in snode->mx and my. The socket hit test and the open end of a
// dragged link read it from there, so this must run before either on each event.
void pointer_to_view(bContext *C, SpaceNode *snode, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &snode->mx,
                               &snode->my);
}

// State of one drag, allocated in link_invoke, kept in op->customdata and freed by link_modal when
// the drag ends. The link belongs to the tree from the start; node and socket describe its fixed
// end.
struct NodeLinkDrag {
  bNode *node;
  bNodeSocket *socket;
  bNodeLink *link;
  int direction; /* SOCK_IN or SOCK_OUT: the held socket */
};

int link_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceNode *snode = node_space_of(C);
  pointer_to_view(C, snode, event);
  auto *drag = MEM_calloc_struct<NodeLinkDrag>("drag link op customdata");
  drag->direction = node_link_drag_begin(snode, &drag->node, &drag->socket);
  // Nothing to drag under the pointer. Passing the event through lets other operators on the same
  // mouse press have it.
  if (!drag->direction) {
    MEM_free_block(drag);
    return OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH;
  }
  bNodeTree *tree = snode->edittree;
  // The link enters the tree with its free end null. That makes it draw as a plain wire whose open
  // end follows snode->mx and my.
  if (drag->direction == SOCK_OUT) {
    drag->link = QKE_node_link_add(tree, drag->node, drag->socket, nullptr, nullptr);
  }
  else {
    drag->link = QKE_node_link_add(tree, nullptr, nullptr, drag->node, drag->socket);
  }
  op->customdata = drag;
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int link_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceNode *snode = node_space_of(C);
  auto *drag = static_cast<NodeLinkDrag *>(op->customdata);
  pointer_to_view(C, snode, event);
  switch (event->kind) {
    case MOUSEMOVE:
      node_link_drag_move(snode, drag->node, drag->socket, drag->direction, drag->link);
      ED_region_mark_redraw(CTX_get_region(C));
      return OPERATOR_RUNNING_MODAL;
    // An event of any of the three mouse buttons ends the drag, with no test for press or release.
    // The result depends on where the free end is attached at that moment.
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      node_link_drag_end(snode, drag->direction, drag->link);
      node_space_notify_changed(C, snode);
      MEM_free_block(drag);
      // The state has just been freed, so the operator must not keep a pointer to it.
      op->customdata = nullptr;
      return OPERATOR_FINISHED;
    default:
      return OPERATOR_RUNNING_MODAL;
  }
}

int link_make_exec(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  // The false argument means that outputs which already have a link are passed over.
  node_autoconnect(snode, false, RNA_boolean_get(op->ptr, "replace"));
  node_group_edit_verify(snode->nodetree);
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

int links_cut_exec(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  ARegion *region = CTX_get_region(C);
  float path[NODE_CUT_MAX_POINTS][2];
  const int count = UI_view2d_path_from_region(&region->v2d, op->ptr, "path", path,
                                               NODE_CUT_MAX_POINTS);
  // One point makes no segment to cut with, so a plain click is passed on to other handlers.
  if (count < 2) {
    return OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH;
  }
  node_links_cut(snode, path, count);
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

int link_viewer_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  // Without an active node nothing changes, yet the operator still reports that it finished.
  if (bNode *node = node_active_edited(snode)) {
    node_link_to_viewer(snode, node);
    node_space_notify_changed(C, snode);
  }
  return OPERATOR_FINISHED;
}

// Returns a candidate input by rank, higher socket types first and list order within a type. With
// visible, unlinked inputs of types 0, 2 and 1, n = 0 gives the type 2 socket, n = 1 the type 1
// and n = 2 the type 0. With replace set, linked inputs are candidates too. Null means that no
// candidate is left for this n.
bNodeSocket *autoconnect_input_pick(bNodeTree *tree, bNode *node, int n, bool replace)
{
  int maxtype = 0;
  for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
    maxtype = std::max<int>(maxtype, sock->type);
  }
  int counter = 0;
  for (int type = maxtype; type >= 0; type--) {
    for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
      if (!shown(sock) || (!replace && link_count(tree, sock) > 0)) {
        counter++;
        continue;
      }
      if (sock->type == type) {
        counter++;
        if (counter > n) {
          return sock;
        }
      }
    }
  }
  return nullptr;
}

// Two passes over the outputs, both demanding the input's exact type: an equal name wins,
// otherwise the first usable socket is taken. A matching name further down the list therefore
// beats an earlier socket with another name.
bNodeSocket *autoconnect_output_pick(bNodeTree *tree, bNode *node, bNodeSocket *input,
                                     bool allow_multiple)
{
  auto usable = [&](bNodeSocket *sock) {
    return shown(sock) && (allow_multiple || link_count(tree, sock) == 0) &&
           sock->type == input->type;
  };
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock; sock = sock->next) {
    if (usable(sock) && std::strcmp(sock->name, input->name) == 0) {
      return sock;
    }
  }
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock; sock = sock->next) {
    if (usable(sock)) {
      return sock;
    }
  }
  return nullptr;
}

} // namespace

// Finds the first shown socket near snode->mx and my, with directions as a mask of SOCK_IN and
// SOCK_OUT. The two results are written on success alone, so callers must check the return value
// before using them.
bool node_socket_under_pointer(SpaceNode *snode, bNode **r_node, bNodeSocket **r_sock,
                               int directions)
{
  bNodeTree *tree = snode->edittree;
  if (!tree) {
    return false;
  }
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    for (int dir : {SOCK_IN, SOCK_OUT}) {
      if (!(directions & dir)) {
        continue;
      }
      rctf r = {snode->mx - 9.0f, snode->mx + 9.0f, snode->my - 9.0f, snode->my + 9.0f};
      // The box grows mostly to the left for inputs and to the right for outputs. For an input at
      // x = 100 the pointer may be anywhere from 86 to 129, for an output from 71 to 114.
      // Collapsed nodes, and searches in both directions, keep the plain 9 units on each side.
      if (!(node->flag & NODE_HIDDEN) && directions != (SOCK_IN | SOCK_OUT)) {
        /* One direction: the socket's name can be grabbed too. */
        if (dir == SOCK_IN) {
          r.xmin -= 20.0f;
          r.xmax += 5.0f;
        }
        else {
          r.xmin -= 5.0f;
          r.xmax += 20.0f;
        }
      }
      ListBase &list = dir == SOCK_IN ? node->inputs : node->outputs;
      for (auto *sock = static_cast<bNodeSocket *>(list.first); sock; sock = sock->next) {
        if (!shown(sock)) {
          continue;
        }
        // The last condition rejects a socket that is covered by another node, since the pointer
        // would then appear to be on the upper one.
        if (sock->locx >= r.xmin && sock->locx <= r.xmax && sock->locy >= r.ymin &&
            sock->locy <= r.ymax && node_topmost_overlapping(snode, &r) == node) {
          *r_node = node;
          *r_sock = sock;
          return true;
        }
      }
    }
  }
  return false;
}

// Clears the mark on all sockets of the edited tree before setting it, so no more than one socket
// stays highlighted as the pointer moves.
void node_socket_highlight(SpaceNode *snode, int direction)
{
  bNodeTree *tree = snode->edittree;
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    for (ListBase *list : {&node->inputs, &node->outputs}) {
      for (auto *sock = static_cast<bNodeSocket *>(list->first); sock; sock = sock->next) {
        sock->flag &= ~SOCK_SEL;
      }
    }
  }
  bNode *node;
  bNodeSocket *sock;
  if (node_socket_under_pointer(snode, &node, &sock, direction)) {
    sock->flag |= SOCK_SEL;
  }
}

// Decides which end a drag holds and returns that socket's direction, or 0 for no drag. This is
// not always the direction of the socket under the pointer: a full one gives up its first link,
// and the drag holds that link's other end. An input with limit 1 and one link thus returns
// SOCK_OUT with the feeding output held. Outputs are tried before inputs.
int node_link_drag_begin(SpaceNode *snode, bNode **r_node, bNodeSocket **r_sock)
{
  bNodeTree *tree = snode->edittree;
  bNode *node;
  bNodeSocket *sock;
  if (node_socket_under_pointer(snode, &node, &sock, SOCK_OUT)) {
    if (link_count(tree, sock) < sock->limit) {
      *r_node = node;
      *r_sock = sock;
      return SOCK_OUT;
    }
    // The output has no room left, so its first link is picked up. Its far end is copied out
    // before the removal, after which the link must not be read.
    for (auto *link = static_cast<bNodeLink *>(tree->links.first); link; link = link->next) {
      if (link->fromsock == sock) {
        *r_node = link->tonode;
        *r_sock = link->tosock;
        QKE_node_link_remove(tree, link);
        return SOCK_IN;
      }
    }
    return 0;
  }
  if (node_socket_under_pointer(snode, &node, &sock, SOCK_IN)) {
    if (link_count(tree, sock) < sock->limit) {
      *r_node = node;
      *r_sock = sock;
      return SOCK_IN;
    }
    for (auto *link = static_cast<bNodeLink *>(tree->links.first); link; link = link->next) {
      if (link->tosock == sock) {
        // The node loses an input here, so it is tagged while the link still tells which node it
        // is.
        QKE_node_tag_changed(tree, link->tonode);
        *r_node = link->fromnode;
        *r_sock = link->fromsock;
        QKE_node_link_remove(tree, link);
        return SOCK_OUT;
      }
    }
  }
  return 0;
}

// Attaches or releases the free end of the dragged link; the held end is not touched. The open end
// is changed just when the pair has no link yet, the target is not the held node and the link is
// not already attached to that node.
void node_link_drag_move(SpaceNode *snode, bNode *held_node, bNodeSocket *held, int direction,
                         bNodeLink *link)
{
  bNodeTree *tree = snode->edittree;
  bNode *node;
  bNodeSocket *sock;
  if (direction == SOCK_OUT) {
    if (node_socket_under_pointer(snode, &node, &sock, SOCK_IN)) {
      // The input's limit is not checked during the drag. node_link_drag_end makes room once the
      // button event arrives, so passing over a full input does not disturb its present link.
      if (!QKE_node_link_find(tree, held, sock) && node != held_node && node != link->tonode) {
        link->tonode = node;
        link->tosock = sock;
        QKE_node_tree_solve_order(tree);
      }
    }
    else {
      // Away from any input the end is opened again, so the wire goes back to following the
      // pointer.
      link->tonode = nullptr;
      link->tosock = nullptr;
    }
    node_socket_highlight(snode, SOCK_IN);
  }
  else {
    if (node_socket_under_pointer(snode, &node, &sock, SOCK_OUT)) {
      // Here the output's limit does count, because the end of the drag makes room on inputs
      // alone.
      if (!QKE_node_link_find(tree, held, sock) && link_count(tree, sock) < sock->limit &&
          node != held_node && node != link->fromnode) {
        link->fromnode = node;
        link->fromsock = sock;
        QKE_node_tree_solve_order(tree);
      }
    }
    else {
      link->fromnode = nullptr;
      link->fromsock = nullptr;
    }
    node_socket_highlight(snode, SOCK_OUT);
  }
}

// Keeps the link if both ends are attached and removes it otherwise. Picking up an existing link
// and dropping it on empty space is therefore how a connection is broken.
void node_link_drag_end(SpaceNode *snode, int direction, bNodeLink *link)
{
  bNodeTree *tree = snode->edittree;
  if (link->tonode && link->tosock && link->fromnode && link->fromsock) {
    QKE_node_tag_changed(tree, link->tonode);
    // With an input held no room has to be made: node_link_drag_begin hands out an input that was
    // below its limit or has just lost a link.
    if (direction == SOCK_OUT) {
      node_link_drop_extra_links(snode, link, link->tosock);
    }
  }
  else {
    QKE_node_link_remove(tree, link);
  }
  QKE_node_tree_solve_order(tree);
  node_group_edit_verify(snode->nodetree);
}

// Makes room on an input that went over its limit, keeping the given link. One other link is dealt
// with per call: it moves to an input of the same node with its source's type and a free place, or
// is removed if there is none. With limit 1 and a second link dropped, the older one is displaced.
void node_link_drop_extra_links(SpaceNode *snode, bNodeLink *link, bNodeSocket *input)
{
  bNodeTree *tree = snode->edittree;
  if (link_count(tree, input) <= input->limit) {
    return;
  }
  for (auto *other = static_cast<bNodeLink *>(tree->links.first); other; other = other->next) {
    if (other == link || other->tosock != input) {
      continue;
    }
    for (auto *sock = static_cast<bNodeSocket *>(other->tonode->inputs.first); sock;
         sock = sock->next) {
      if (other->fromsock && sock->type == other->fromsock->type &&
          link_count(tree, sock) < sock->limit) {
        other->tosock = sock;
        // The socket now carries a link, so it must not stay hidden.
        sock->flag &= ~SOCK_HIDDEN;
        return;
      }
    }
    QKE_node_link_remove(tree, other);
    return;
  }
}

// Links each selected node to its right-hand neighbour, with at most one new link per pair. Fewer
// than two selected nodes add no link.
void node_autoconnect(SpaceNode *snode, bool allow_multiple, bool replace)
{
  bNodeTree *tree = snode->edittree;
  std::vector<bNode *> sorted;
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (!(node->flag & NODE_SELECT)) {
      continue;
    }
    auto pos = sorted.end();
    // Insertion by x position. The strict comparison keeps nodes with equal x in tree order;
    // positions 300, 100 and 200 end up as 100, 200, 300.
    while (pos != sorted.begin() && (*(pos - 1))->locx > node->locx) {
      --pos;
    }
    sorted.insert(pos, node);
  }
  for (size_t i = 1; i < sorted.size(); i++) {
    bNode *left = sorted[i - 1], *right = sorted[i];
    const int inputs = QVI_list_count(&right->inputs);
    // Tries input candidates in turn until the left node has an output that fits one, so an
    // unmatched high type does not stop a lower one from being linked.
    for (int n = 0; n < inputs; n++) {
      bNodeSocket *input = autoconnect_input_pick(tree, right, n, replace);
      if (!input) {
        continue;
      }
      bNodeSocket *output = autoconnect_output_pick(tree, left, input, allow_multiple);
      if (!output) {
        continue;
      }
      // The old links must go before the new one is added, or the new one would be removed along
      // with them.
      if (replace) {
        QKE_node_socket_links_remove(tree, input);
      }
      QKE_node_link_add(tree, left, output, right, input);
      QKE_node_tag_changed(tree, right);
      break;
    }
  }
  QKE_node_tree_solve_order(tree);
}

bool node_link_cut_test(const bNodeLink *link, const float (*path)[2], int count)
{
  float coords[(NODE_CUT_RESOL + 1) * 2];
  // With no view, links outside the visible area are tested as well. With no editor, a link with
  // an open end has no curve and so cannot be cut.
  if (!node_link_curve_points(nullptr, nullptr, link, coords, NODE_CUT_RESOL)) {
    return false;
  }
  // Compares each stroke segment with each curve segment and stops at the first crossing. The path
  // has to be in the view space of the socket positions, which links_cut_exec takes care of.
  for (int i = 0; i + 1 < count; i++) {
    for (int b = 0; b < NODE_CUT_RESOL; b++) {
      if (QVI_v2_segments_intersect(path[i], path[i + 1], coords + 2 * b, coords + 2 * b + 2) >
          0) {
        return true;
      }
    }
  }
  return false;
}

void node_links_cut(SpaceNode *snode, const float (*path)[2], int count)
{
  bNodeTree *tree = snode->edittree;
  for (auto *link = static_cast<bNodeLink *>(tree->links.first), *next = link; link;
       link = next) {
    // The successor is read first because the link may be removed in this pass.
    next = link->next;
    if (node_link_cut_test(link, path, count)) {
      if (link->tonode) {
        QKE_node_tag_changed(tree, link->tonode);
      }
      QKE_node_link_remove(tree, link);
    }
  }
  QKE_node_tree_solve_order(tree);
  node_group_edit_verify(snode->nodetree);
}

// Feeds the node's first shown output to a viewer. A viewer already flagged for output is
// preferred; failing that, the first one found is flagged and used. Nothing happens for a node
// without outputs, for a viewer itself or in a tree without viewers.
void node_link_to_viewer(SpaceNode *snode, bNode *node)
{
  bNodeTree *tree = snode->edittree;
  auto is_viewer = [](const bNode *n) {
    return n->type == CMP_NODE_VIEWER || n->type == CMP_NODE_SPLITVIEWER;
  };
  if (!node->outputs.first || is_viewer(node)) {
    return;
  }
  bNode *viewer = nullptr;
  for (auto *n = static_cast<bNode *>(tree->nodes.first); n && !viewer; n = n->next) {
    if (is_viewer(n) && (n->flag & NODE_DO_OUTPUT)) {
      viewer = n;
    }
  }
  if (!viewer) {
    for (auto *n = static_cast<bNode *>(tree->nodes.first); n && !viewer; n = n->next) {
      if (is_viewer(n)) {
        viewer = n;
        viewer->flag |= NODE_DO_OUTPUT;
      }
    }
  }
  if (!viewer) {
    return;
  }
  bNodeSocket *out = nullptr;
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock && !out;
       sock = sock->next) {
    if (shown(sock)) {
      out = sock;
    }
  }
  if (!out) {
    return;
  }
  bNodeLink *existing = nullptr;
  for (auto *link = static_cast<bNodeLink *>(tree->links.first); link && !existing;
       link = link->next) {
    if (link->tonode == viewer) {
      existing = link;
    }
  }
  // A link already entering the viewer gets a new source and keeps its input, so repeated use does
  // not pile up links. A new link goes to the first input.
  if (existing) {
    existing->fromnode = node;
    existing->fromsock = out;
  }
  else if (viewer->inputs.first) {
    QKE_node_link_add(tree, node, out, viewer, static_cast<bNodeSocket *>(viewer->inputs.first));
  }
  QKE_node_tree_solve_order(tree);
  QKE_node_tag_changed(tree, viewer);
}

void NODE_OT_link(wmOperatorType *ot)
{
  node_op_define(ot, "Link Nodes", "NODE_OT_link", nullptr,
            OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING);
  ot->on_invoke = link_invoke;
  ot->on_modal = link_modal;
}

void NODE_OT_link_make(wmOperatorType *ot)
{
  node_op_define(ot, "Make Links", "NODE_OT_link_make",
            "Makes a link between selected output in input sockets",
            OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = link_make_exec;
  // The name has to match the one that link_make_exec reads.
  RNA_def_boolean_prop(ot->props_struct, "replace", 0, "Replace",
                       "Replace socket connections with the new links");
}

void NODE_OT_links_cut(wmOperatorType *ot)
{
  node_op_define(ot, "Cut links", "NODE_OT_links_cut", nullptr, OPTYPE_REGISTER | OPTYPE_UNDO);
  // The gesture callbacks handle the stroke, while links_cut_exec works from the "path" property
  // alone. Its name must stay the same in both places.
  ot->on_invoke = WM_gesture_lines_start;
  ot->on_modal = WM_gesture_lasso_step;
  ot->on_exec = links_cut_exec;
  RNA_def_collection_runtime_prop(ot->props_struct, "path", ED_view3d_mouse_path_struct(), "Path",
                                  "");
  RNA_def_int_prop(ot->props_struct, "cursor", 9, 0, INT_MAX, "Cursor", "", 0, INT_MAX);
}

void NODE_OT_link_viewer(wmOperatorType *ot)
{
  node_op_define(ot, "Link to Viewer Node", "NODE_OT_link_viewer", "Link to Viewer Node",
            OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = link_viewer_exec;
}
