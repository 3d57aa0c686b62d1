/* Links as cubic curves leaving outputs to the right and entering inputs from the left, their
 * colours, the pass-through lines of muted nodes, an open group's links and the compositing
 * viewer image behind the tree. */
#include "node_intern.h"

#include "IMB_convert.h"
#include "IMB_imbuf_types.h"
#include "QKE_curve.h"
#include "QKE_image.h"
#include "QKE_node.h"
#include "UI_glutil.h"
#include "UI_resources.h"

#include "image_types.h"
#include "node_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace
{

// Segments per drawn link, giving 25 points. It sizes the buffer in node_link_curve_draw and sets
// the colour step there, so both follow a change of this value.
constexpr int LINK_RESOL = 24;
/* Colour id 30 is "wire_select" in the node editor's theme. */

void mix_colors(int id1, int id2, float t)
{
  UI_theme_color_mix_apply(id1, id2, t);
}

// A null tree counts as no links, so node_mute_line_pairs finds no pairs when no tree is being
// edited.
int socket_link_count(bNodeTree *tree, bNodeSocket *sock)
{
  return tree ? QKE_node_socket_link_count(tree, sock) : 0;
}

} // namespace

// Fills coords with interleaved x, y pairs, for which callers reserve (resol + 1) * 2 floats. On
// false nothing has been written. An end without a socket takes the pointer position from snode,
// so with a null snode both sockets are required. A null v2d turns off the visibility test.
bool node_link_curve_points(const View2D *v2d, const SpaceNode *snode, const bNodeLink *link,
                            float *coords, int resol)
{
  float start[2], end[2];
  if (link->fromsock) {
    start[0] = link->fromsock->locx;
    start[1] = link->fromsock->locy;
  }
  else if (snode) {
    start[0] = snode->mx;
    start[1] = snode->my;
  }
  else {
    return false;
  }
  if (link->tosock) {
    end[0] = link->tosock->locx;
    end[1] = link->tosock->locy;
  }
  else if (snode) {
    end[0] = snode->mx;
    end[1] = snode->my;
  }
  else {
    return false;
  }
  // The handles reach half the horizontal distance, level with their own ends. From (0, 0) to
  // (100, 40), d is 50 and the control points are (0, 0), (50, 0), (50, 40) and (100, 40), so the
  // curve passes (50, 20) halfway. With the input left of the output, from x 100 to x 0, the
  // handles lie at 150 and -50 and the curve swings out on both sides.
  const float d = std::fabs(start[0] - end[0]) * 0.5f;
  const float xs[4] = {start[0], start[0] + d, end[0] - d, end[0]};
  const float ys[4] = {start[1], start[1], end[1], end[1]};
  if (v2d) {
    // A Bezier curve stays within the hull of its control points, so comparing their extremes
    // cannot cull a visible link. The handles have to be included because they can lie outside the
    // two ends. Height is not tested.
    const float lo = *std::min_element(xs, xs + 4), hi = *std::max_element(xs, xs + 4);
    if (lo > v2d->cur.xmax || hi < v2d->cur.xmin) {
      return false;
    }
  }
  // The stride of two floats puts x in the even slots, and the second call, starting at coords +
  // 1, puts y in the odd ones.
  QKE_bezier_forward_differences(xs[0], xs[1], xs[2], xs[3], coords, resol,
                                 int(2 * sizeof(float)));
  QKE_bezier_forward_differences(ys[0], ys[1], ys[2], ys[3], coords + 1, resol,
                                 int(2 * sizeof(float)));
  return true;
}

// Classifies a link by a chain of tests whose order matters: the later ones read both nodes, which
// the first two have shown to be present, and an unavailable socket hides a link before the group
// or alert kinds are considered. The colours matter for the shaded kind alone.
NodeLinkStyle node_link_style(const bNodeLink *link)
{
  NodeLinkStyle style = {NODE_LINK_HIDDEN, THC_WIRE, THC_WIRE};
  if (!link->fromnode && !link->tonode) {
    return style;
  }
  // One end is open, as while a link is being dragged. It stays visible whatever the state of the
  // socket at the other end.
  if (!link->fromnode || !link->tonode) {
    style.kind = NODE_LINK_PLAIN;
    return style;
  }
  if ((link->tosock && (link->tosock->flag & SOCK_UNAVAIL)) ||
      (link->fromsock && (link->fromsock->flag & SOCK_UNAVAIL))) {
    return style;
  }
  // node_group_edit_links_draw sets both ends to the group node, which brings its links here,
  // ahead of the level test.
  if (link->fromnode == link->tonode) {
    style.kind = NODE_LINK_GROUP;
    return style;
  }
  // The source needs a level at least as high as the target's: 2 into 1 is shaded, 1 into 2 is an
  // alert, and equal levels pass unless the target is unlinked.
  if (link->fromnode->level < link->tonode->level || link->tonode->level == NODE_LEVEL_UNLINKED) {
    style.kind = NODE_LINK_ALERT;
    return style;
  }
  style.kind = NODE_LINK_SHADED;
  // Each end is coloured by its own node, so a link between a selected and an unselected node
  // fades from one colour to the other.
  style.color1 = (link->fromnode->flag & NODE_SELECT) ? THC_EDGE_SELECT : THC_WIRE;
  style.color2 = (link->tonode->flag & NODE_SELECT) ? THC_EDGE_SELECT : THC_WIRE;
  return style;
}

// Pairs the first linked input of each type with the first linked output of that type, writes at
// most max pairs and returns their number. Types outside 0 to 2 are skipped. With linked inputs of
// types 0 and 1 and linked outputs of types 1, 1 and 0, the result is two pairs: type 1 with the
// first output, type 0 with the third.
int node_mute_line_pairs(bNodeTree *tree, bNode *node, bNodeSocket *r_pairs[][2], int max)
{
  bNodeSocket *by_type[3] = {nullptr, nullptr, nullptr};
  bool any = false;
  for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
    if (sock->type >= 0 && sock->type < 3 && !by_type[sock->type] &&
        socket_link_count(tree, sock) > 0) {
      by_type[sock->type] = sock;
      any = true;
    }
  }
  int n = 0;
  if (!any) {
    return 0;
  }
  for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock && n < max;
       sock = sock->next) {
    if (sock->type < 0 || sock->type >= 3 || !by_type[sock->type] ||
        socket_link_count(tree, sock) == 0) {
      continue;
    }
    r_pairs[n][0] = by_type[sock->type];
    r_pairs[n][1] = sock;
    // Clearing the entry uses up the input, so a second output of this type gets no line and there
    // are at most three pairs.
    by_type[sock->type] = nullptr;
    n++;
  }
  return n;
}

// Without shading the two colour ids are ignored and the curve takes the current GL colour, which
// the caller must have set beforehand.
void node_link_curve_draw(const View2D *v2d, const SpaceNode *snode, const bNodeLink *link,
                          int color1, int color2, bool shaded)
{
  float coords[(LINK_RESOL + 1) * 2];
  if (!node_link_curve_points(v2d, snode, link, coords, LINK_RESOL)) {
    return;
  }
  glBegin(GL_LINE_STRIP);
  float t = 0.0f;
  for (int i = 0; i <= LINK_RESOL; i++) {
    if (shaded) {
      mix_colors(color1, color2, t);
      // The blend factor grows by 1/24 per point, from 0 at the output to about 1 at the input.
      t += 1.0f / float(LINK_RESOL);
    }
    glVertex2fv(coords + 2 * i);
  }
  glEnd();
}

void node_link_draw(const View2D *v2d, const SpaceNode *snode, const bNodeLink *link)
{
  const NodeLinkStyle style = node_link_style(link);
  switch (style.kind) {
    case NODE_LINK_HIDDEN:
      return;
    case NODE_LINK_PLAIN:
      UI_theme_color_apply(THC_WIRE);
      node_link_curve_draw(v2d, snode, link, 0, 0, false);
      return;
    case NODE_LINK_GROUP:
      mix_colors(THC_BACK, THC_WIRE, 0.25f);
      node_link_curve_draw(v2d, snode, link, 0, 0, false);
      return;
    case NODE_LINK_ALERT:
      UI_theme_color_apply(THC_ALERT);
      node_link_curve_draw(v2d, snode, link, 0, 0, false);
      return;
    default:
      node_link_curve_draw(v2d, snode, link, style.color1, style.color2, true);
      return;
  }
}

void node_mute_lines_draw(const View2D *v2d, const SpaceNode *snode, bNode *node)
{
  // Eight rows are ample, since the pairing yields no more than one per socket type.
  bNodeSocket *pairs[8][2];
  const int n = node_mute_line_pairs(snode->edittree, node, pairs, 8);
  UI_theme_color_apply(THC_ALERT);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  for (int i = 0; i < n; i++) {
    // A temporary link that is not added to the tree. It goes straight to the curve drawing,
    // because node_link_draw would see the same node at both ends and replace the alert colour
    // with the group one.
    bNodeLink link = {};
    link.fromnode = link.tonode = node;
    link.fromsock = pairs[i][0];
    link.tosock = pairs[i][1];
    node_link_curve_draw(v2d, snode, &link, 0, 0, false);
  }
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

void node_group_edit_links_draw(const View2D *v2d, bNode *gnode, const SpaceNode *snode)
{
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  bNodeLink link = {};
  link.fromnode = link.tonode = gnode;
  for (auto *sock = static_cast<bNodeSocket *>(gnode->inputs.first); sock; sock = sock->next) {
    // The group's input socket acts as the source here and the inner socket as the target. For the
    // outputs below the roles are swapped, so in both loops the curve leaves its start to the
    // right.
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL)) && sock->tosock) {
      link.fromsock = sock;
      link.tosock = sock->tosock;
      node_link_draw(v2d, snode, &link);
    }
  }
  for (auto *sock = static_cast<bNodeSocket *>(gnode->outputs.first); sock; sock = sock->next) {
    if (!(sock->flag & (SOCK_HIDDEN | SOCK_UNAVAIL)) && sock->tosock) {
      link.fromsock = sock->tosock;
      link.tosock = sock;
      node_link_draw(v2d, snode, &link);
    }
  }
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

// More than a query: a zoom of zero is replaced by 1 in snode, as the image would otherwise be
// scaled to nothing.
bool node_backdrop_shown(SpaceNode *snode)
{
  if (!(snode->flag & SNODE_BACKDRAW) || snode->treetype != SNODE_TREE_COMPOSITING) {
    return false;
  }
  if (snode->zoom == 0.0f) {
    snode->zoom = 1.0f;
  }
  return true;
}

void node_backdrop_draw(ARegion *region, SpaceNode *snode, bool color_managed)
{
  if (!node_backdrop_shown(snode)) {
    return;
  }
  Image *ima = QKE_image_viewer_get_or_create(NODE_VIEWER_IMAGE_TYPE, "Viewer Node");
  void *lock = nullptr;
  ImBuf *ibuf = ima ? QKE_image_acquire_buffer(ima, nullptr, &lock) : nullptr;
  if (ibuf) {
    // Both matrix stacks are saved here and popped after drawing, so the tree drawn on top keeps
    // its own view transform.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glViewport(region->winrct.xmin, region->winrct.ymin, region->winx, region->winy);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel of the region, so x and y below are region pixels.
    glOrtho(-0.375, region->winx - 0.375, -0.375, region->winy - 0.375, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Centres the zoomed image and then adds the user's offset. A region 800 wide, an image 400
    // wide, zoom 1.5 and offset 10 give (800 - 600) / 2 + 10 = 110.
    const float x = (region->winx - snode->zoom * ibuf->width) / 2.0f + snode->xof;
    const float y = (region->winy - snode->zoom * ibuf->height) / 2.0f + snode->yof;
    // The float pixels are converted just when there are no byte pixels yet. The profile has to be
    // set before the conversion, and the byte pixels are tested again afterwards in case none were
    // made.
    if (!ibuf->byte_pixels) {
      ibuf->colour_profile = color_managed ? 1 : 0;
      IMB_float_to_byte_rect(ibuf);
    }
    if (ibuf->byte_pixels) {
      glPixelZoom(snode->zoom, snode->zoom);
      UI_gl_draw_pixels_clipped(x, y, ibuf->width, ibuf->height, ibuf->width, GL_RGBA,
                                GL_UNSIGNED_BYTE, ibuf->byte_pixels);
      // Pixel zoom is global GL state, so it goes back to 1 for later pixel drawing.
      glPixelZoom(1.0f, 1.0f);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  // Outside the buffer test on purpose: acquiring was attempted for any image found, so the
  // release is paired with it even when no buffer came back.
  if (ima) {
    QKE_image_release_buffer(ima, lock);
  }
}
