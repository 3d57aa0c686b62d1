/* Where every part of a node sits: its rectangle, socket centres, preview and button area,
 * computed before each draw and read by the drawing and every hit test. */
#include "node_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_node.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_style.h"

#include "node_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// INSET is half of SOCKET_STEP, so a socket placed at dy - INSET sits in the middle of its row. It
// also serves as the side margin of the preview and the buttons.
constexpr float HEADER = 20.0f, SOCKET_STEP = 20.0f, INSET = 10.0f, GAP = 5.0f;

// The layouts pass over sockets that fail this test: they take no room and keep whatever position
// they had.
bool socket_shown(const bNodeSocket *sock)
{
  return !(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL));
}

int shown_count(const ListBase &list)
{
  int n = 0;
  for (auto *sock = static_cast<bNodeSocket *>(list.first); sock; sock = sock->next) {
    n += socket_shown(sock);
  }
  return n;
}

// Lays out the node's buttons below dy and moves dy under them. The block must have been started
// by node_blocks_begin; without a block, options or a button function, dy stays unchanged and no
// room is taken.
void layout_buttons(bNode *node, const bContext *C, bNodeTree *owner, float &dy)
{
  auto *block = static_cast<uiBlock *>(node->block);
  bNodeType *type = node->typeinfo;
  if (!(node->flag & NODE_OPTIONS) || !type || !type->butfunc || !block) {
    return;
  }
  node->butr = {0.0f, node->width - 2.0f * INSET, 0.0f, 0.0f};
  PointerRNA ptr;
  RNA_pointer_make(owner ? &owner->id : nullptr, RNA_struct_find("Node"), node, &ptr);
  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, int(node->locx + INSET),
                                       int(dy - GAP), int(node->width - 2.0f * INSET), 20,
                                       UI_style_get());
  type->butfunc(layout, const_cast<bContext *>(C), &ptr);
  uiBlockAlignStop(block);
  // Placing the layout takes the top through buty and hands back where the buttons end, so their
  // height need not be known beforehand.
  int buty = int(dy);
  uiBlockPlaceLayouts(block, nullptr, &buty);
  dy = float(buty) - GAP;
}

void block_handle(bContext *C, void *arg, int event)
{
  if (event != NODE_BUTTON_EVENT_CHANGED) {
    return;
  }
  // The handler gets its space from the context, so the type is checked before snode is used as a
  // node editor. The argument is the node that block_begin registered.
  auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C));
  if (snode && snode->spacetype == SPACE_NODE && snode->id) {
    ED_node_tree_owner_changed(snode->id, static_cast<bNode *>(arg));
  }
}

void block_begin(const bContext *C, bNode *node)
{
  // The node's address in the name keeps blocks of different nodes apart and gives a node the same
  // block name at each redraw.
  char name[64];
  std::snprintf(name, sizeof(name), "node buttons %p", static_cast<void *>(node));
  uiBlock *block = UI_block_begin(C, CTX_get_region(C), name);
  if (!block) {
    return;
  }
  UI_block_emboss_set(block, true);
  uiBlockHandleFuncSet(block, block_handle, node);
  node->block = block;
}

} // namespace

// Works from the top down, with dy as the lower edge of what is placed so far: header, outputs,
// preview, buttons, inputs. With locy 100 and one shown output, dy goes to 80, then 75; the socket
// centre lands at 65 and dy moves on to 55.
void node_layout_full(bNode *node, const bContext *C, bNodeTree *tree)
{
  float dy = node->locy - HEADER;
  if (node->outputs.first) {
    dy -= GAP;
  }
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock; sock = sock->next) {
    if (socket_shown(sock)) {
      sock->locx = node->locx + node->width;
      sock->locy = dy - INSET;
      dy -= SOCKET_STEP;
    }
  }
  node->prvr.xmin = node->locx + INSET;
  node->prvr.xmax = node->locx + node->width - INSET;

  if (node->flag & NODE_PREVIEW) {
    // The lock is held until prvr is set, so code that replaces the preview under the same lock
    // cannot change its size or pixels in between.
    QVI_threads_lock_global(QVI_LOCK_PREVIEW);
    const bNodePreview *preview = node->preview;
    if (preview && preview->rect) {
      float aspect = 1.0f;
      // A preview with a zero side keeps the aspect of 1, which avoids a division by zero.
      if (preview->xsize && preview->ysize) {
        aspect = float(preview->ysize) / float(preview->xsize);
      }
      dy -= GAP;
      node->prvr.ymax = dy;
      // Wide and square previews fill the width between the insets. For a node 140 wide and a 200
      // by 100 image, the aspect is 0.5 and the height 0.5 * 120 = 60.
      if (aspect <= 1.0f) {
        node->prvr.ymin = dy - aspect * (node->width - 2.0f * INSET);
      }
      else {
        /* Tall previews are limited to a square and narrowed evenly on both sides. */
        const float side = node->width - INSET;
        // For a node 140 wide and an aspect of 2, side is 130 and d is (130 - 65) / 2 = 32.5,
        // which leaves a preview 55 wide and 120 high.
        const float d = (side - side / aspect) * 0.5f;
        node->prvr.ymin = dy - (node->width - 2.0f * INSET);
        node->prvr.xmin += d;
        node->prvr.xmax -= d;
      }
      dy = node->prvr.ymin - GAP;
      // Very tall images can push the edges past each other: at width 140 the remaining width is
      // 130 / aspect - 10, negative once the aspect exceeds 13. Swapping keeps xmin below xmax.
      if (node->prvr.xmax < node->prvr.xmin) {
        std::swap(node->prvr.xmin, node->prvr.xmax);
      }
      if (node->prvr.ymax < node->prvr.ymin) {
        std::swap(node->prvr.ymin, node->prvr.ymax);
      }
    }
    else {
      /* Keep the room while the preview is being computed. */
      float h = node->prvr.ymax - node->prvr.ymin;
      // The height of the previous layout is reused so that the node does not jump. Without one, a
      // guess from the width is taken, for example 0.6 * 140 - 20 = 64.
      if (h == 0.0f) {
        h = 0.6f * node->width - 2.0f * INSET;
      }
      node->prvr.ymax = dy - GAP;
      node->prvr.ymin = dy - GAP - h;
      dy = node->prvr.ymin - GAP;
    }
    QVI_threads_unlock_global(QVI_LOCK_PREVIEW);
  }

  // The group's button function has to be in place before layout_buttons, which skips nodes whose
  // type has none.
  if (node->type == NODE_GROUP && node->typeinfo) {
    node->typeinfo->butfunc = node_group_button_layout;
  }
  layout_buttons(node, C, tree, dy);

  for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
    if (socket_shown(sock)) {
      sock->locx = node->locx;
      sock->locy = dy - INSET;
      dy -= SOCKET_STEP;
    }
  }
  const bool has_buttons = (node->flag & NODE_OPTIONS) && node->typeinfo &&
                           node->typeinfo->butfunc;
  // Preview and buttons already leave a gap beneath them, so the bottom gap is added only after
  // inputs or when neither is there. The test looks at the input list itself, so hidden inputs
  // count too.
  if (node->inputs.first || !(has_buttons || (node->flag & NODE_PREVIEW))) {
    dy -= GAP;
  }
  node->totr = {node->locx, node->locx + node->width, dy, node->locy};
}

// Lays out a collapsed node as a rounded shape with its sockets on the arcs at both ends. The
// radius is 15 for up to four sockets on the fuller side and grows by 5 for each further one, so
// six give 25.
void node_layout_hidden(bNode *node)
{
  const int n = std::max(shown_count(node->inputs), shown_count(node->outputs));
  const float rad = n > 4 ? 15.0f + 5.0f * float(n - 4) : 15.0f;
  rctf &r = node->totr;
  r.xmin = node->locx;
  r.xmax = node->locx + node->miniwidth + 3.0f * rad;
  // The vertical centre, ymax - rad, is locy - 10 whatever the radius, so a node with many sockets
  // grows evenly up and down.
  r.ymax = node->locy + rad - 10.0f;
  r.ymin = r.ymax - 2.0f * rad;

  // Dividing by the count plus one keeps sockets off the ends of the arc and is never zero. One
  // output gets a quarter turn and sits at the right edge at mid height; three sit at 45, 90 and
  // 135 degrees from the top.
  const float step_out = float(M_PI) / float(shown_count(node->outputs) + 1);
  float angle = step_out;
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock; sock = sock->next) {
    if (socket_shown(sock)) {
      sock->locx = r.xmax - rad + rad * std::sin(angle);
      sock->locy = r.ymin + rad + rad * std::cos(angle);
      angle += step_out;
    }
  }
  // The negative step makes the sine negative, which mirrors the arc to the left end while the
  // order still runs from top to bottom.
  const float step_in = -float(M_PI) / float(shown_count(node->inputs) + 1);
  angle = step_in;
  for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
    if (socket_shown(sock)) {
      sock->locx = r.xmin + rad + rad * std::sin(angle);
      sock->locy = r.ymin + rad + rad * std::cos(angle);
      angle += step_in;
    }
  }
}

void node_layout_group_edit(bNodeTree *tree, const bContext *C, bNode *gnode)
{
  auto *group = reinterpret_cast<bNodeTree *>(gnode->id);
  if (!group || node_tree_contains_tree(group, tree)) {
    /* A group holding the tree it sits in is never laid out into itself. */
    return;
  }
  for (auto *node = static_cast<bNode *>(group->nodes.first); node; node = node->next) {
    // Nodes in a group are stored relative to the group node. They are shifted only while being
    // laid out, so rectangles and sockets come out in the outer tree's coordinates and the stored
    // positions are put back afterwards.
    node->locx += gnode->locx;
    node->locy += gnode->locy;
    if (node->flag & NODE_HIDDEN) {
      node_layout_hidden(node);
    }
    else {
      node_layout_full(node, C, tree);
    }
    node->locx -= gnode->locx;
    node->locy -= gnode->locy;
  }
  auto *first = static_cast<bNode *>(group->nodes.first);
  // With no nodes there is no rectangle to start from, so the group node keeps the one it had.
  if (!first) {
    return;
  }
  rctf r = first->totr;
  for (bNode *node = first->next; node; node = node->next) {
    r.xmin = std::min(r.xmin, node->totr.xmin);
    r.xmax = std::max(r.xmax, node->totr.xmax);
    r.ymin = std::min(r.ymin, node->totr.ymin);
    r.ymax = std::max(r.ymax, node->totr.ymax);
  }
  const float margin = 20.0f;
  gnode->totr = {r.xmin - margin, r.xmax + margin, r.ymin - margin, r.ymax + margin};
  // The group's own sockets move to the frame's edges at the height of the inner sockets they
  // stand for. This has to follow the loop over the inner nodes, which sets those heights.
  for (auto *sock = static_cast<bNodeSocket *>(gnode->outputs.first); sock; sock = sock->next) {
    if (sock->tosock) {
      sock->locx = gnode->totr.xmax;
      sock->locy = sock->tosock->locy;
    }
  }
  for (auto *sock = static_cast<bNodeSocket *>(gnode->inputs.first); sock; sock = sock->next) {
    if (sock->tosock) {
      sock->locx = gnode->totr.xmin;
      sock->locy = sock->tosock->locy;
    }
  }
}

// Must run before node_tree_layout, because layout_buttons places nothing without a block.
// Selected nodes come first, then the others; an open group gets a block only if it is selected.
void node_blocks_begin(const bContext *C, bNodeTree *tree)
{
  if (!tree || !CTX_get_region(C)) {
    return;
  }
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->flag & NODE_SELECT) {
      block_begin(C, node);
    }
  }
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (!(node->flag & (NODE_SELECT | NODE_GROUP_EDIT))) {
      block_begin(C, node);
    }
  }
}

void node_tree_layout(const bContext *C, bNodeTree *tree)
{
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    // The open state is tested before the collapsed one, so a group with both flags is laid out
    // open.
    if ((node->flag & NODE_GROUP_EDIT) && node->id) {
      node_layout_group_edit(tree, C, node);
    }
    else if (node->flag & NODE_HIDDEN) {
      node_layout_hidden(node);
    }
    else {
      node_layout_full(node, C, tree);
    }
  }
}

/* The walk's position is the node itself: selected nodes from the list's end, then the
 * others, so no state outlives one call. */
bNode *node_visible_order_first(bNodeTree *tree)
{
  if (!tree) {
    return nullptr;
  }
  for (auto *node = static_cast<bNode *>(tree->nodes.last); node; node = node->prev) {
    if (node->flag & NODE_SELECT) {
      return node;
    }
  }
  // Reached only when nothing is selected, so the last node starts the walk; an empty list gives
  // null.
  return static_cast<bNode *>(tree->nodes.last);
}

// For a list A, B, C, D with B and D selected, the walk gives D, B, C, A. Selection must not
// change during the walk, since the node's own flag tells which half it is in.
bNode *node_visible_order_next(bNodeTree *tree, bNode *node)
{
  const bool selected = node->flag & NODE_SELECT;
  for (bNode *prev = node->prev; prev; prev = prev->prev) {
    if (bool(prev->flag & NODE_SELECT) == selected) {
      return prev;
    }
  }
  if (!selected) {
    return nullptr;
  }
  // The selected nodes are used up, so the walk starts again from the list's end with the
  // unselected ones.
  for (auto *other = static_cast<bNode *>(tree->nodes.last); other; other = other->prev) {
    if (!(other->flag & NODE_SELECT)) {
      return other;
    }
  }
  return nullptr;
}

// Rectangles that merely touch at an edge count as meeting.
static bool rects_meet(const rctf &a, const rctf &b)
{
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// The walk runs from front to back, so the first hit is the topmost node. It reads the rectangles
// left by the last layout, not current node positions.
bNode *node_topmost_overlapping(SpaceNode *snode, const rctf *rect)
{
  for (bNode *node = node_visible_order_first(snode->edittree); node;
       node = node_visible_order_next(snode->edittree, node)) {
    if (rects_meet(node->totr, *rect)) {
      return node;
    }
  }
  return nullptr;
}

// Points on the border count as inside. A null tree gives null, because the walk then has no first
// node.
bNode *node_under_point(bNodeTree *tree, float x, float y)
{
  for (bNode *node = node_visible_order_first(tree); node;
       node = node_visible_order_next(tree, node)) {
    const rctf &r = node->totr;
    if (x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax) {
      return node;
    }
  }
  return nullptr;
}
