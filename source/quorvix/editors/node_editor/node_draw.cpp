/* The main region of the node editor: grid, backdrop, links, then the nodes with their header
 * icons, socket circles, value buttons, previews and buttons; an open group's frame and tree
 * last, over everything. */
#include "node_intern.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "UI_draw.h"
#include "UI_glutil.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "node_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Starts zeroed, so a slot is null until something fills it; node_editor_draw tests gpencil_draw
// before each of its two calls.
ED_NodeEditorHooks ED_node_editor_hooks = {};
HOOK_TABLE_BEGIN(ED_NodeEditorHooks, ED_node_editor_hooks)
  HOOK_SLOT(gpencil_draw)
  HOOK_SLOT(gpencil_panel_draw)
HOOK_TABLE_END(ED_node_editor_hooks)

namespace
{

// Height of the header strip of an open node. Like the two radii below, it is in view units, so it
// grows and shrinks with the zoom.
constexpr float NODE_DY = 20.0f;
constexpr float BASIS_RAD = 8.0f;
constexpr float SOCKET_RAD = 5.0f;

// Fills a 16-point polygon in the colour of the socket type, then draws a translucent smoothed
// outline over the same points. The outline relies on the source-alpha blend function that
// node_editor_draw sets and preview_draw puts back.
void socket_circle_draw(const bNodeSocket *sock, float rad)
{
  switch (sock->type) {
    case -1:
      glColor3ub(0, 0, 0);
      break;
    case SOCK_VALUE:
      glColor3ub(160, 160, 160);
      break;
    case SOCK_VECTOR:
      glColor3ub(100, 100, 200);
      break;
    case SOCK_RGBA:
      glColor3ub(200, 200, 40);
      break;
    default:
      glColor3ub(100, 200, 100);
      break;
  }
  float pts[16][2];
  for (int i = 0; i < 16; i++) {
    // Point 0 lies straight above the centre, and the points run clockwise because x takes the
    // sine. Point 15 lands at about 6.08 radians, short of the full 6.28, so it does not repeat
    // point 0; the polygon and the line loop close the remaining gap themselves.
    const float a = float(i) * 2.0f * float(M_PI) / 15.5f;
    pts[i][0] = sock->locx + rad * std::sin(a);
    pts[i][1] = sock->locy + rad * std::cos(a);
  }
  glBegin(GL_POLYGON);
  for (auto &p : pts) {
    glVertex2fv(p);
  }
  glEnd();
  glColor4ub(0, 0, 0, 150);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  glBegin(GL_LINE_LOOP);
  for (auto &p : pts) {
    glVertex2fv(p);
  }
  glEnd();
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
}

// Centred on x, y: pointing down for an open node, pointing right for a collapsed one. It uses the
// current GL colour, so title_color_apply has to come first.
void triangle_draw(float x, float y, bool down)
{
  glBegin(GL_TRIANGLES);
  if (down) {
    glVertex2f(x - 4.0f, y + 3.0f);
    glVertex2f(x + 4.0f, y + 3.0f);
    glVertex2f(x, y - 3.0f);
  }
  else {
    glVertex2f(x - 3.0f, y + 4.0f);
    glVertex2f(x - 3.0f, y - 4.0f);
    glVertex2f(x + 3.0f, y);
  }
  glEnd();
}

// Selection wins over the class colour; otherwise the text colour is mixed with the header colour
// passed in, so the arrow keeps a tint of its node.
void title_color_apply(const bNode *node, int color)
{
  if (node->flag & NODE_SELECT) {
    UI_theme_color_apply(THC_TEXT_HI);
  }
  else {
    UI_theme_color_mix_shade_apply(THC_TEXT, color, 0.4f, 10);
  }
}

// Draws a checkerboard, the image over it and an outline. The caller must hold the preview lock
// and have checked that the pixels exist and the box is not empty.
void preview_draw(const bNodePreview *preview, const rctf &p)
{
  glColor3ub(120, 120, 120);
  glRectf(p.xmin, p.ymin, p.xmax, p.ymax);
  const float t = (p.xmax - p.xmin) / 10.0f;
  glColor3ub(160, 160, 160);
  // Pass 0 fills cells on even rows and columns, pass 1 those on odd ones; the dark fill shows
  // through in the rest. For a box 100 wide t is 10, so pass 0 starts at offsets 0, 20, 40 and so
  // on, and pass 1 at 10, 30, 50. With t at zero the inner loops would never advance, hence the
  // test.
  for (int pass = 0; pass < 2 && t > 0.0f; pass++) {
    for (float y = p.ymin + pass * t; y < p.ymax; y += 2.0f * t) {
      for (float x = p.xmin + pass * t; x < p.xmax; x += 2.0f * t) {
        // The clamps cut the last cells at the right and top edges, since the height need not be a
        // multiple of t.
        glRectf(x, y, std::min(x + t, p.xmax), std::min(y + t, p.ymax));
      }
    }
  }
  // Stretches the image to the box: 100 pixels across a box 200 wide give a horizontal zoom of 2.
  glPixelZoom((p.xmax - p.xmin) / preview->xsize, (p.ymax - p.ymin) / preview->ysize);
  glEnable(GL_BLEND);
  // The source factor of one suits colours already multiplied by their alpha. Both this and the
  // pixel zoom are global GL state, so they are reset below; otherwise later translucent drawing
  // would blend wrongly.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  UI_gl_draw_pixels_tex(p.xmin, p.ymin, preview->xsize, preview->ysize, GL_UNSIGNED_BYTE,
                        preview->rect);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glPixelZoom(1.0f, 1.0f);
  UI_theme_color_apply_shade_alpha(THC_BACK, -15, 100);
  UI_gl_rect_outline_2f(p.xmin, p.ymin, p.xmax, p.ymax);
}

void sync_material_to_node(bNode *node, int direction)
{
  QKE_node_shader_sync_material(node, direction);
}

// Button callback set by input_socket_draw, with the node as its first argument. It acts only in a
// shader tree and syncs with direction 1, whereas node_full_draw uses direction 0 before it builds
// the buttons.
void socket_value_changed(bContext *C, void *node_v, void *)
{
  auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C));
  if (snode && snode->spacetype == SPACE_NODE && snode->treetype == SNODE_TREE_SHADER) {
    sync_material_to_node(static_cast<bNode *>(node_v), 1);
  }
}

// What the vector popup needs to build itself: the RNA pointer to the socket and the socket's
// position.
struct SocketMenuArgs {
  PointerRNA ptr;
  float x, y;
};

uiBlock *socket_vector_menu(bContext *C, ARegion *region, void *arg)
{
  auto *args = static_cast<SocketMenuArgs *>(arg);
  uiBlock *block = UI_block_begin(C, region, "socket menu");
  uiBlockFlagAdd(block, 256);
  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, int(args->x), int(args->y - 8),
                                       140, 20, UI_style_get());
  uiItemR(uiLayoutColumn(layout, 0), &args->ptr, "default_value", PROP_ITEM_EXPAND, "", 0);
  return block;
}

/* One record per vector socket of the draw; the popup reads it after the draw returned. */
SocketMenuArgs socket_menu_args[NODE_MAXSOCKETS];

// The circle is drawn even when the node has no button block. With a block, node_socket_button
// picks the widget, so the choice and the widths are decided there and only the placement here.
void input_socket_draw(SpaceNode *snode, bNode *node, bNodeSocket *sock, int index)
{
  socket_circle_draw(sock, SOCKET_RAD);
  auto *block = static_cast<uiBlock *>(node->block);
  if (!block) {
    return;
  }
  PointerRNA ptr;
  RNA_pointer_make(snode->nodetree ? &snode->nodetree->id : nullptr,
                   RNA_struct_find("NodeSocket"), sock, &ptr);
  const NodeSocketButton b = node_socket_button(node, sock);
  uiBut *but = nullptr;
  switch (b.kind) {
    case NODE_SOCKET_BUT_LABEL:
      uiButDefine(block, BTYPE_LABEL, 0, sock->name, int(sock->locx + 7), int(sock->locy - 9),
                  short(node->width - 20), 20, nullptr, 0, 0, 0, 0, "");
      break;
    case NODE_SOCKET_BUT_NUMBER:
      but = uiButDefineR(block, BTYPE_NUMBER, NODE_BUTTON_EVENT_CHANGED, sock->name,
                         int(sock->locx) + 10, int(sock->locy) - 9, short(node->width - 20), 17,
                         &ptr, "default_value", 0, sock->ns.min, sock->ns.max, -1, -1, "");
      break;
    case NODE_SOCKET_BUT_VECTOR:
      if (index < NODE_MAXSOCKETS) {
        socket_menu_args[index] = {ptr, sock->locx, sock->locy};
        uiButDefineBlock(block, socket_vector_menu, &socket_menu_args[index], sock->name,
                         int(sock->locx) + 10, int(sock->locy) - 9, short(node->width - 20), 17,
                         "");
      }
      break;
    case NODE_SOCKET_BUT_COLOR:
      // The swatch starts 10 units right of the socket and is 40 wide when there is a label, which
      // is why the label below starts at 50.
      but = uiButDefineR(block, BTYPE_COLOR, NODE_BUTTON_EVENT_CHANGED, "", int(sock->locx) + 10,
                         int(sock->locy) - 8, short(b.swatch_width), 15, &ptr, "default_value",
                         0, 0, 0, -1, -1, "");
      if (b.label_width > 0) {
        uiButDefine(block, BTYPE_LABEL, 0, sock->name, int(sock->locx) + 50,
                    int(sock->locy) - 8, short(b.label_width), 15, nullptr, 0, 0, 0, 0, "");
      }
      break;
    default:
      break;
  }
  // Set for the number and colour buttons only; plain labels have no value to report.
  if (but) {
    uiButCallbackSet(but, socket_value_changed, node, nullptr);
  }
}

// Draws the circle and a name that ends 15 units left of the socket, so output names line up on
// their right ends.
void output_socket_draw(SpaceNode *snode, bNode *node, bNodeSocket *sock)
{
  socket_circle_draw(sock, SOCKET_RAD);
  auto *block = static_cast<uiBlock *>(node->block);
  if (!block) {
    return;
  }
  UI_theme_color_apply(THC_TEXT);
  const char *name = sock->name;
  // Text width comes in pixels and is scaled to view units by the aspect: 50 pixels at an aspect
  // of 2 take 100 units.
  float w = float(UI_style_text_width(name)) * snode->aspect;
  // Drops characters from the front until the rest fits the node, so the end of a long name stays
  // readable. The test on *name stops the loop at the terminator in a very narrow node.
  while (*name && w > node->width) {
    name++;
    w = float(UI_style_text_width(name)) * snode->aspect;
  }
  uiButDefine(block, BTYPE_LABEL, 0, name, int(sock->locx - 15.0f - w), int(sock->locy - 9),
              short(node->width - 20), 20, nullptr, 0, 0, 0, 0, "");
}

// Called last for each node so that its buttons land over its own shapes. Clearing the pointer
// keeps a finished block from being used again; the next draw needs a new one from
// node_blocks_begin.
void block_end_draw(const bContext *C, bNode *node)
{
  if (auto *block = static_cast<uiBlock *>(node->block)) {
    uiBlockFinish(C, block);
    uiBlockDrawButtons(C, block);
    node->block = nullptr;
  }
}

// Paints from back to front: shadow, header, body, outline, mute lines, sockets, preview and
// finally the buttons collected in the block. Widgets defined along the way appear only when
// block_end_draw runs, so their place in this order does not decide what covers what.
void node_full_draw(const bContext *C, ARegion *region, SpaceNode *snode, bNode *node)
{
  const rctf &r = node->totr;
  const int color = node_class_color(node);
  // Bits 1 and 2 round the top corners, 4 and 8 the bottom ones. Leaving out 4 keeps one lower
  // corner square, where the diagonal grip lines are drawn further down.
  UI_roundbox_corners_set(1 | 2 | 8);
  UI_drop_shadow_draw(&r, BASIS_RAD, snode->aspect, node->flag & NODE_SELECT);

  // The body uses THC_NODE too, so a header of that colour is darkened to stay distinct from it.
  if (color == THC_NODE) {
    UI_theme_color_apply_shade(color, -20);
  }
  else {
    UI_theme_color_apply(color);
  }
  UI_roundbox_corners_set(1 | 2);
  UI_roundbox_draw_smooth(r.xmin, r.ymax - NODE_DY, r.xmax, r.ymax, BASIS_RAD);

  NodeHeaderIcon icons[4];
  const int count = node_header_icons(node, icons);
  auto *block = static_cast<uiBlock *>(node->block);
  // Icons come from right to left, so after the loop iconx is the left edge of the leftmost one
  // and limits the title.
  float iconx = r.xmax;
  for (int i = 0; i < count; i++) {
    iconx = icons[i].x;
    if (block) {
      uiButDefineIcon(block, BTYPE_LABEL, 1, icons[i].icon, int(iconx), int(r.ymax - NODE_DY),
                      20, 20, nullptr, 1.0f, 0.5f, 0, 0, "");
    }
  }

  title_color_apply(node, color);
  // The offsets add up to 10 below the top, the middle of the 20-unit header.
  triangle_draw(r.xmin + 8.0f, r.ymax - 16.0f + 6.0f, true);
  UI_theme_color_apply((node->flag & NODE_SELECT) ? THC_TEXT_HI : THC_TEXT);
  if (block) {
    // The title starts 15 units in and stops 3 short of the icons. With xmin 0 and the leftmost
    // icon at 155, the width is 137 and the label ends at 152.
    uiButDefine(block, BTYPE_LABEL, 0, node->name, int(r.xmin + 15), int(r.ymax - NODE_DY),
                short(iconx - r.xmin - 18.0f), 20, nullptr, 0, 0, 0, 0, "");
  }

  UI_theme_color_apply_alpha(THC_NODE);
  glEnable(GL_BLEND);
  UI_roundbox_corners_set(8);
  UI_roundbox_draw(GL_POLYGON, r.xmin, r.ymin, r.xmax, r.ymax - NODE_DY, BASIS_RAD);
  glDisable(GL_BLEND);

  const float a = snode->aspect;
  // A light pair of lines, then a dark pair one pixel higher. Multiplying by the aspect keeps
  // their size constant on screen at any zoom.
  for (int pass = 0; pass < 2; pass++) {
    UI_theme_color_apply_shade(THC_NODE, pass ? -10 : 30);
    const float dy = pass ? a : 0.0f;
    UI_gl_line_2f(r.xmax - 8.0f * a, r.ymin + dy, r.xmax, r.ymin + 8.0f * a + dy);
    UI_gl_line_2f(r.xmax - 4.0f * a, r.ymin + dy, r.xmax, r.ymin + 4.0f * a + dy);
  }

  if (node->flag & NODE_ACTIVE) {
    glEnable(GL_BLEND);
    glColor4ub(200, 200, 200, 140);
    UI_roundbox_corners_set(1 | 2 | 8);
    UI_roundbox_draw(GL_LINE_LOOP, r.xmin, r.ymin, r.xmax, r.ymax, BASIS_RAD);
    glDisable(GL_BLEND);
  }
  if (node->flag & NODE_MUTED) {
    node_mute_lines_draw(&region->v2d, snode, node);
  }
  // Has to come before the socket loops, because the value buttons built there read the sockets'
  // values.
  if (snode->treetype == SNODE_TREE_SHADER && node->id && node->block) {
    sync_material_to_node(node, 0);
  }
  int index = 0;
  for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL))) {
      input_socket_draw(snode, node, sock, index++);
    }
  }
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock; sock = sock->next) {
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL))) {
      output_socket_draw(snode, node, sock);
    }
  }
  if (node->flag & NODE_PREVIEW) {
    // Taken before node->preview is read and held until the pixels are drawn, so the tests and the
    // drawing see the same buffer. Any new exit from this block must release the lock.
    QVI_threads_lock_global(QVI_LOCK_PREVIEW);
    const rctf &p = node->prvr;
    if (node->preview && node->preview->rect && p.xmax > p.xmin && p.ymax > p.ymin) {
      preview_draw(node->preview, p);
    }
    QVI_threads_unlock_global(QVI_LOCK_PREVIEW);
  }
  block_end_draw(C, node);
}

// A collapsed node is a capsule: the corner radius is half the height and all four corners are
// rounded. Sockets shrink to a radius of 3.5 and get no value buttons or names.
void node_hidden_draw(const bContext *C, ARegion *region, SpaceNode *snode, bNode *node)
{
  const rctf &r = node->totr;
  const float centy = (r.ymin + r.ymax) / 2.0f;
  const float hrad = (r.ymax - r.ymin) / 2.0f;
  const int color = node_class_color(node);
  UI_roundbox_corners_set(15);
  UI_drop_shadow_draw(&r, hrad, snode->aspect, node->flag & NODE_SELECT);
  UI_theme_color_apply(color);
  UI_roundbox_draw_smooth(r.xmin, r.ymin, r.xmax, r.ymax, hrad);
  if (node->flag & NODE_ACTIVE) {
    glEnable(GL_BLEND);
    glColor4ub(200, 200, 200, 140);
    UI_roundbox_draw(GL_LINE_LOOP, r.xmin, r.ymin, r.xmax, r.ymax, hrad);
    glDisable(GL_BLEND);
  }
  title_color_apply(node, color);
  triangle_draw(r.xmin + 9.0f + 3.0f, centy - 6.0f + 6.0f, false);
  if (node->flag & NODE_MUTED) {
    node_mute_lines_draw(&region->v2d, snode, node);
  }
  UI_theme_color_apply((node->flag & NODE_SELECT) ? THC_TEXT_HI : THC_TEXT);
  // The label leaves 15 units free at each end, which makes room for the arrow on the left.
  if (node->miniwidth > 0.0f && node->block) {
    uiButDefine(static_cast<uiBlock *>(node->block), BTYPE_LABEL, 0, node->name,
                int(r.xmin + 15), int(centy - 10), short(r.xmax - r.xmin - 30), 20, nullptr, 0,
                0, 0, 0, "");
  }
  for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL))) {
      socket_circle_draw(sock, 3.5f);
    }
  }
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock; sock = sock->next) {
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL))) {
      socket_circle_draw(sock, 3.5f);
    }
  }
  block_end_draw(C, node);
}

// Draws one tree, either the edited root or the contents of an open group. Links go first so that
// nodes cover them.
void node_tree_draw(const bContext *C, ARegion *region, SpaceNode *snode, bNodeTree *tree)
{
  if (!tree) {
    return;
  }
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  for (auto *link = static_cast<bNodeLink *>(tree->links.first); link; link = link->next) {
    node_link_draw(&region->v2d, snode, link);
  }
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);

  const int total = QVI_list_count(&tree->nodes);
  if (total == 0) {
    return;
  }
  // Sized for the whole list, though n can be smaller because node_tree_draw_order leaves out
  // groups open for editing.
  auto **order = static_cast<bNode **>(MEM_alloc_block(sizeof(bNode *) * size_t(total),
                                                       "node draw order"));
  const int n = node_tree_draw_order(tree, order, total);
  for (int i = 0; i < n; i++) {
    if (order[i]->flag & NODE_HIDDEN) {
      node_hidden_draw(C, region, snode, order[i]);
    }
    else {
      node_full_draw(C, region, snode, order[i]);
    }
  }
  MEM_free_block(order);
}

// Draws the frame of an open group, its title, edge links and sockets, then its tree on top. The
// title strip sits above totr, from ymax to ymax + 20, so the outline is taller than the rectangle
// by that amount.
void node_group_edit_draw(const bContext *C, ARegion *region, SpaceNode *snode, bNode *gnode)
{
  auto *group = reinterpret_cast<bNodeTree *>(gnode->id);
  if (!group) {
    return;
  }
  const rctf &r = gnode->totr;
  glEnable(GL_BLEND);
  UI_roundbox_corners_set(1 | 2);
  UI_theme_color_apply_shade_alpha(THC_NODE_GROUP, 0, -70);
  UI_roundbox_draw(GL_POLYGON, r.xmin, r.ymax, r.xmax, r.ymax + 20.0f, BASIS_RAD);
  UI_roundbox_corners_set(4 | 8);
  UI_theme_color_apply_shade_alpha(THC_BACK, -8, -70);
  UI_roundbox_draw(GL_POLYGON, r.xmin, r.ymin, r.xmax, r.ymax, BASIS_RAD);
  UI_roundbox_corners_set(15);
  glColor4ub(200, 200, 200, 140);
  glEnable(GL_LINE_SMOOTH);
  UI_roundbox_draw(GL_LINE_LOOP, r.xmin, r.ymin, r.xmax, r.ymax + 20.0f, BASIS_RAD);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);

  UI_theme_color_apply(THC_TEXT_HI);
  char title[128];
  // The copy is bounded, so a title too long for the buffer is cut instead of overrunning it.
  QVI_str_copy_bounded(title, node_group_title(gnode), sizeof(title));
  UI_style_text_draw(r.xmin + 8.0f, r.ymax + 5.0f, title);
  node_group_edit_links_draw(&region->v2d, gnode, snode);
  for (auto *sock = static_cast<bNodeSocket *>(gnode->inputs.first); sock; sock = sock->next) {
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL))) {
      socket_circle_draw(sock, SOCKET_RAD);
    }
  }
  for (auto *sock = static_cast<bNodeSocket *>(gnode->outputs.first); sock; sock = sock->next) {
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL))) {
      socket_circle_draw(sock, SOCKET_RAD);
    }
  }
  node_tree_draw(C, region, snode, group);
}

} // namespace

// Maps the node class to a theme colour id. A node without type info takes the value -1 and falls
// to the default.
int node_class_color(const bNode *node)
{
  const bNodeType *type = node->typeinfo;
  switch (type ? type->nclass : -1) {
    case NODE_CLASS_INPUT:
      return THC_NODE_IO;
    case NODE_CLASS_OUTPUT:
      // Only an output node flagged NODE_DO_OUTPUT gets the input/output colour, which sets it
      // apart from other outputs in the tree.
      return (node->flag & NODE_DO_OUTPUT) ? THC_NODE_IO : THC_NODE;
    case NODE_CLASS_OP_COLOR:
    case NODE_CLASS_OP_VECTOR:
    case NODE_CLASS_OP_FILTER:
      return THC_NODE_OPERATOR;
    case NODE_CLASS_CONVERTOR:
      return THC_NODE_CONVERTOR;
    case NODE_CLASS_GROUP:
      return THC_NODE_GROUP;
    default:
      return THC_NODE;
  }
}

// Fills the array from right to left and returns the count. The plus icon is unconditional and
// three others are optional, so the result is 1 to 4 and the array needs four entries. With xmax
// at 200 and all present, the positions are 178, 163, 148 and 133.
int node_header_icons(const bNode *node, NodeHeaderIcon r_icons[4])
{
  const bNodeType *type = node->typeinfo;
  int n = 0;
  float x = node->totr.xmax;
  // Tests the flags of the type, that is, whether this kind of node has a preview, not whether the
  // node currently shows it.
  if (type && (type->flag & NODE_PREVIEW)) {
    x -= 22.0f;
    r_icons[n++] = {(node->flag & (NODE_ACTIVE_ID | NODE_DO_OUTPUT)) ? ICON_MATERIAL
                                                                      : ICON_MATERIAL_DATA,
                    x};
  }
  if (node->type == NODE_GROUP) {
    x -= 15.0f;
    r_icons[n++] = {ICON_NODETREE, x};
  }
  if (type && (type->flag & NODE_OPTIONS)) {
    x -= 15.0f;
    r_icons[n++] = {ICON_BUTS, x};
  }
  x -= 15.0f;
  r_icons[n++] = {ICON_PLUS, x};
  return n;
}

// Chooses the widget for an input without drawing anything. A linked socket gets just its name,
// since its value comes through the link.
NodeSocketButton node_socket_button(const bNode *node, const bNodeSocket *sock)
{
  NodeSocketButton b = {NODE_SOCKET_BUT_LABEL, 0, 0};
  if (sock->link || !node->block) {
    return b;
  }
  switch (sock->type) {
    case SOCK_VALUE:
      b.kind = NODE_SOCKET_BUT_NUMBER;
      break;
    case SOCK_VECTOR:
      b.kind = NODE_SOCKET_BUT_VECTOR;
      break;
    case SOCK_RGBA: {
      b.kind = NODE_SOCKET_BUT_COLOR;
      // The label gets what is left of the width after 60 units. A width of 140 gives a swatch of
      // 40 and a label of 80; a width of 50 leaves -10, so the label is dropped and the swatch
      // takes 30.
      const short lw = short(short(node->width) - 60);
      b.swatch_width = lw > 0 ? 40 : short(node->width) - 20;
      b.label_width = lw > 0 ? lw : 0;
      break;
    }
    default:
      b.kind = NODE_SOCKET_BUT_NONE;
      break;
  }
  return b;
}

// Pass 0 collects unselected nodes and pass 1 selected ones, each in list order, so selected nodes
// are drawn on top. From A, B, C, D with A and C selected comes B, D, A, C. Groups open for
// editing are skipped, as node_editor_draw paints them afterwards.
int node_tree_draw_order(bNodeTree *tree, bNode **r_nodes, int max)
{
  int n = 0;
  for (int pass = 0; pass < 2; pass++) {
    for (auto *node = static_cast<bNode *>(tree->nodes.first); node && n < max;
         node = node->next) {
      if (node->flag & NODE_GROUP_EDIT) {
        continue;
      }
      if (bool(node->flag & NODE_SELECT) == bool(pass)) {
        r_nodes[n++] = node;
      }
    }
  }
  return n;
}

// Returns a borrowed pointer into the node or its ID, so it must not be freed. Without the
// own-name flag the ID name is used, less its first two characters; without an ID the title is
// empty.
const char *node_group_title(const bNode *gnode)
{
  if (gnode->flag & NODE_GROUP_NAME_OWN) {
    return gnode->name;
  }
  return gnode->id ? gnode->id->name + 2 : "";
}

void node_editor_draw(const bContext *C, ARegion *region)
{
  auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C));
  View2D *v2d = &region->v2d;
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, v2d);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (!snode || snode->spacetype != SPACE_NODE) {
    return;
  }
  // View units per pixel: 1600 units across an 800-pixel region give 2. It must be set before any
  // node is drawn, as text widths and line sizes depend on it; a region of zero width falls back
  // to 1 to avoid the division.
  snode->aspect = region->winx ? (v2d->cur.xmax - v2d->cur.xmin) / float(region->winx) : 1.0f;
  UI_view2d_constant_grid_paint(C, v2d);

  Scene *scene = CTX_get_scene(C);
  node_backdrop_draw(region, snode, scene && (scene->r.color_mgt_flag & 0x1));
  // Applied again so that the nodes are drawn in view coordinates whatever matrices the backdrop
  // left.
  UI_view2d_ortho_apply(C, v2d);
  // Must precede the read of snode->nodetree below, so that the tree used is the resolved one.
  node_space_resolve_trees(snode, scene);

  bNodeTree *tree = snode->nodetree;
  if (tree) {
    // Blocks for open groups and for the root are begun before the layout and drawing. Each node
    // gives up its block as it is drawn, so this has to happen on every redraw.
    for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      if ((node->flag & NODE_GROUP_EDIT) && node->id) {
        node_blocks_begin(C, reinterpret_cast<bNodeTree *>(node->id));
      }
    }
    node_blocks_begin(C, tree);
    node_tree_layout(C, tree);
    node_tree_draw(C, region, snode, tree);
    // A separate loop after the whole root tree, so that no root node can cover an open group.
    for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      if ((node->flag & NODE_GROUP_EDIT) && node->id) {
        node_group_edit_draw(C, region, snode, node);
      }
    }
    // Called with 0 while the view transform is active, and again with 1 after it has been
    // restored.
    if (ED_node_editor_hooks.gpencil_draw) {
      ED_node_editor_hooks.gpencil_draw(C, region, 0);
    }
  }
  UI_view2d_ortho_restore(C);
  if (tree && ED_node_editor_hooks.gpencil_draw) {
    ED_node_editor_hooks.gpencil_draw(C, region, 1);
  }
  // Painted last, after the view transform is gone, so the scrollers lie over the nodes and do not
  // move with them. They may be null, and are released here once painted.
  if (View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, 10, 1, -1, -1)) {
    UI_view2d_scrollers_paint(C, v2d, scrollers);
    UI_view2d_scrollers_release(scrollers);
  }
}
