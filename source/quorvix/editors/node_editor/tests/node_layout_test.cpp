/* The layout of full and collapsed nodes, link curves and colours, muted-node lines, the
 * backdrop rule, and what the drawing decides: order, header icons and socket buttons. */
#include "node_fixture.h"

#include "UI_icons.h"
#include "UI_resources.h"

#include <cmath>

namespace
{

using NodeLayoutTest = NodeEditorTest;

// A node on the stack with no type and no sockets, for layouts that need only its size, flags and
// preview.
struct BareNode {
  bNode node = {};
  bNodePreview preview = {};
  unsigned char pixel[4] = {};
  BareNode(float width, short flag)
  {
    node.width = width;
    node.flag = flag;
    node.locx = 0;
    node.locy = 0;
  }
  void with_preview(short x, short y)
  {
    // The buffer holds a single pixel whatever size is claimed, which will do for a layout but not
    // for drawing. The node also points into its own struct, so a BareNode must not be copied
    // after this.
    preview.rect = pixel;
    preview.xsize = x;
    preview.ysize = y;
    node.preview = &preview;
  }
};

TEST_F(NodeLayoutTest, FullNodeHeightsAndPreviewRectangles)
{
  BareNode empty(140, 0);
  node_layout_full(&empty.node, C, nullptr);
  // With nothing inside, only the header of 20 and a gap of 5 remain.
  EXPECT_FLOAT_EQ(empty.node.totr.ymax - empty.node.totr.ymin, 25.0f);

  /* Twice as tall as wide: the height is width - 20, narrowed on both sides. */
  BareNode tall(140, NODE_PREVIEW);
  tall.with_preview(10, 20);
  node_layout_full(&tall.node, C, nullptr);
  const rctf &p = tall.node.prvr;
  EXPECT_FLOAT_EQ(p.ymax - p.ymin, 120.0f);
  // The inner width ends at 130 and the preview is twice as tall as wide, so d = (130 - 65) / 2 =
  // 32.5. The rectangle then runs from 42.5 to 97.5.
  const float d = (130.0f - 130.0f / 2.0f) * 0.5f;
  EXPECT_FLOAT_EQ(p.xmin, 10.0f + d);
  EXPECT_FLOAT_EQ(p.xmax, 130.0f - d);
  EXPECT_FLOAT_EQ(tall.node.totr.ymin, -20.0f - 5.0f - 120.0f - 5.0f)
      << "no final gap with a preview and no inputs";

  BareNode zero(140, NODE_PREVIEW);
  // A preview with pixels but no size must not lead to a division by zero; it is laid out as a
  // square of 140 - 20 = 120.
  zero.with_preview(0, 0);
  node_layout_full(&zero.node, C, nullptr);
  EXPECT_FLOAT_EQ(zero.node.prvr.ymax - zero.node.prvr.ymin, 120.0f) << "aspect 1";
  EXPECT_FLOAT_EQ(zero.node.prvr.xmax - zero.node.prvr.xmin, 120.0f);

  /* No pixels yet: the previous height is kept, or 0.6 width - 20. */
  BareNode waiting(100, NODE_PREVIEW);
  node_layout_full(&waiting.node, C, nullptr);
  EXPECT_FLOAT_EQ(waiting.node.prvr.ymax - waiting.node.prvr.ymin, 40.0f);
  // The second pass starts from the height of 40 that the first one left, and repeated layouts
  // must not let it drift.
  node_layout_full(&waiting.node, C, nullptr);
  EXPECT_FLOAT_EQ(waiting.node.prvr.ymax - waiting.node.prvr.ymin, 40.0f);
}

TEST_F(NodeLayoutTest, SocketsStackAndHiddenOnesKeepTheirPlace)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *mix = add(t, 204, 100, 300); /* Mix: three inputs, one output */
  ASSERT_EQ(QVI_list_count(&mix->inputs), 3);
  // Without preview and options, the height comes from the header, the gaps and the socket rows
  // alone.
  mix->flag &= ~(NODE_PREVIEW | NODE_OPTIONS);
  in(mix, 1)->flag |= SOCK_HIDDEN;
  // The -7 is a marker that no layout position would give here, so it shows whether the hidden
  // socket was written to.
  in(mix, 1)->locx = in(mix, 1)->locy = -7;
  node_layout_full(mix, C, t);
  EXPECT_FLOAT_EQ(out(mix, 0)->locx, 100 + mix->width);
  // Each visible socket takes a row of 20 and sits at its middle. From the top at 300, the output
  // lands at 265 and the visible inputs at 245 and 225.
  EXPECT_FLOAT_EQ(out(mix, 0)->locy, 300 - 20 - 5 - 10);
  EXPECT_FLOAT_EQ(in(mix, 0)->locy, 300 - 20 - 5 - 20 - 10);
  EXPECT_FLOAT_EQ(in(mix, 2)->locy, 300 - 20 - 5 - 40 - 10);
  EXPECT_FLOAT_EQ(in(mix, 1)->locx, -7.0f) << "hidden: untouched";
  // The hidden input takes no row: two input rows make 40, and the bottom is at 210.
  EXPECT_FLOAT_EQ(mix->totr.ymin, 300 - 20 - 5 - 20 - 40 - 5);
}

TEST_F(NodeLayoutTest, CollapsedNodeRadiusGrowsWithItsBusierSide)
{
  bNode node = {};
  node.miniwidth = 42;
  bNodeSocket ins[6] = {}, outs[2] = {};
  for (auto &s : ins) {
    QVI_list_push_back(&node.inputs, &s);
  }
  for (auto &s : outs) {
    QVI_list_push_back(&node.outputs, &s);
  }
  node_layout_hidden(&node);
  // Six inputs outnumber two outputs and set the radius to 25. The height is two radii, and the
  // width is miniwidth plus three radii, 42 + 75.
  EXPECT_FLOAT_EQ(node.totr.ymax - node.totr.ymin, 50.0f);
  EXPECT_FLOAT_EQ(node.totr.xmax - node.totr.xmin, 42.0f + 75.0f);
  EXPECT_GT(ins[0].locy, ins[5].locy) << "top to bottom";
  // Two outputs divide the half circle into three parts, so the first sits at a third of pi. That
  // is about 21.65 to the right of the arc's centre, which lies one radius inside the right edge.
  EXPECT_NEAR(outs[0].locx, node.totr.xmax - 25.0f + 25.0f * std::sin(float(M_PI) / 3.0f), 1e-4);
}

TEST_F(NodeLayoutTest, FrontToBackOrderTakesSelectedFromTheEnd)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *a = add(t, 213), *b = add(t, 213), *c = add(t, 213), *d = add(t, 213);
  // Nodes are selected when added, so clearing a and c leaves b and d selected. The walk takes d
  // and b from the end first, then c and a.
  a->flag &= ~NODE_SELECT;
  c->flag &= ~NODE_SELECT;
  std::vector<bNode *> walk;
  for (bNode *n = node_visible_order_first(t); n; n = node_visible_order_next(t, n)) {
    walk.push_back(n);
  }
  EXPECT_EQ(walk, (std::vector<bNode *>{d, b, c, a}));
  /* Two walks at once don't disturb each other. */
  bNode *outer = node_visible_order_first(t);
  bNode *inner = node_visible_order_next(t, node_visible_order_first(t));
  EXPECT_EQ(node_visible_order_next(t, outer), inner);

  bNode *order[8];
  ASSERT_EQ(node_tree_draw_order(t, order, 8), 4);
  // The drawing order is the exact reverse of the walk, so what is drawn last is also found first.
  EXPECT_EQ(std::vector<bNode *>(order, order + 4), (std::vector<bNode *>{a, c, b, d}))
      << "selected nodes are drawn after all others";
}

TEST_F(NodeLayoutTest, LinkCurvesAndColours)
{
  bNode from = {}, to = {};
  bNodeSocket fs = {}, ts = {};
  fs.locx = 50;
  fs.locy = 10;
  ts.locx = 50;
  ts.locy = 90;
  bNodeLink link = {};
  link.fromnode = &from;
  link.tonode = &to;
  link.fromsock = &fs;
  link.tosock = &ts;
  // 24 steps write 25 points, so the buffer has room for one more than is needed.
  float pts[26 * 2];
  ASSERT_TRUE(node_link_curve_points(nullptr, nullptr, &link, pts, 24));
  for (int i = 0; i <= 24; i++) {
    EXPECT_FLOAT_EQ(pts[2 * i], 50.0f) << "equal x: d = 0, a straight line";
  }
  View2D v2d = {};
  // The view begins at x = 100 and the whole link lies at x = 50, so no curve is made. The call
  // above passes no view and therefore skips this test.
  v2d.cur = {100, 200, 0, 100};
  EXPECT_FALSE(node_link_curve_points(&v2d, nullptr, &link, pts, 24)) << "left of the view";

  struct Case {
    short from_level, to_level, from_flag, to_flag;
    int kind, c1, c2;
  };
  // A link is in order only if its from level is higher than its to level: 4095 to 3 is shaded,
  // while 2 to 3 and the equal pair are alerts. Selecting a node changes the colour at its own end
  // only.
  const Case cases[] = {
      {4095, 4095, 0, 0, NODE_LINK_ALERT, THC_WIRE, THC_WIRE},
      {4095, 3, 0, 0, NODE_LINK_SHADED, THC_WIRE, THC_WIRE},
      {2, 3, 0, 0, NODE_LINK_ALERT, THC_WIRE, THC_WIRE},
      {4095, 3, NODE_SELECT, 0, NODE_LINK_SHADED, THC_EDGE_SELECT, THC_WIRE},
  };
  for (const Case &c : cases) {
    from.level = c.from_level;
    to.level = c.to_level;
    from.flag = c.from_flag;
    to.flag = c.to_flag;
    const NodeLinkStyle s = node_link_style(&link);
    EXPECT_EQ(s.kind, c.kind) << c.from_level << " -> " << c.to_level;
    // Colours are compared for shaded links only; in the alert rows the two colour columns are not
    // checked.
    if (s.kind == NODE_LINK_SHADED) {
      EXPECT_EQ(s.color1, c.c1);
      EXPECT_EQ(s.color2, c.c2);
    }
  }
  ts.flag = SOCK_UNAVAIL;
  EXPECT_EQ(node_link_style(&link).kind, NODE_LINK_HIDDEN);
  // The target socket is still unavailable here, so a plain result shows that a missing node is
  // tested before the socket flags.
  link.tonode = nullptr;
  EXPECT_EQ(node_link_style(&link).kind, NODE_LINK_PLAIN);
}

TEST_F(NodeLayoutTest, MutedNodeLinksFirstColourInputToFirstColourOutput)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *src = add(t, 202);        /* RGB */
  bNode *mix = add(t, 204);        /* Mix */
  bNode *sink1 = add(t, 204), *sink2 = add(t, 204);
  QKE_node_link_add(t, src, out(src, 0), mix, in(mix, 1));
  /* A second colour output for the test: the mix node's own output, linked twice. */
  QKE_node_link_add(t, mix, out(mix, 0), sink1, in(sink1, 1));
  QKE_node_link_add(t, mix, out(mix, 0), sink2, in(sink2, 1));
  show(t, SNODE_TREE_COMPOSITING);
  bNodeSocket *pairs[4][2];
  // The output feeds two links but gives one line, since pairs are made per output and not per
  // link.
  ASSERT_EQ(node_mute_line_pairs(t, mix, pairs, 4), 1);
  EXPECT_EQ(pairs[0][0], in(mix, 1));
  EXPECT_EQ(pairs[0][1], out(mix, 0));
}

TEST_F(NodeLayoutTest, BackdropOnlyInCompositingEditorsAndZeroZoomIsOne)
{
  snode.flag = SNODE_BACKDRAW;
  snode.treetype = SNODE_TREE_SHADER;
  EXPECT_FALSE(node_backdrop_shown(&snode));
  snode.treetype = SNODE_TREE_COMPOSITING;
  snode.zoom = 0.0f;
  EXPECT_TRUE(node_backdrop_shown(&snode));
  // The question has a side effect: asking whether the backdrop is shown also replaces a zoom of 0
  // in the space by 1.
  EXPECT_EQ(snode.zoom, 1.0f);
  snode.flag = 0;
  EXPECT_FALSE(node_backdrop_shown(&snode));
}

TEST_F(NodeLayoutTest, HeaderIconsAndSocketButtons)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *plain = add(t, 222); /* Composite: preview, no buttons */
  plain->totr = {0, 140, 0, 100};
  // A copy of the type is changed, because the registered one is shared by the nodes of that type.
  bNodeType bare = *plain->typeinfo;
  bare.flag = 0;
  bNode *none = add(t, 206); /* RGB to BW */
  none->typeinfo = &bare;
  none->totr = {0, 140, 0, 100};
  NodeHeaderIcon icons[4];
  ASSERT_EQ(node_header_icons(none, icons), 1);
  EXPECT_EQ(icons[0].icon, ICON_PLUS);
  // The plus icon sits 15 units in from the right edge, 140 - 15 = 125.
  EXPECT_FLOAT_EQ(icons[0].x, 125.0f);
  const int n = node_header_icons(plain, icons);
  EXPECT_EQ(icons[n - 1].icon, ICON_PLUS);
  // The copied type is a local that is gone before TearDown frees the tree, so the node must not
  // keep pointing at it.
  none->typeinfo = nullptr;

  bNode node = {};
  // The socket buttons are only described here and not built, so any address that isn't null will
  // do as the block.
  int fake_block = 0;
  node.block = &fake_block;
  bNodeSocket value = {}, color = {};
  value.type = SOCK_VALUE;
  color.type = SOCK_RGBA;
  node.width = 140;
  EXPECT_EQ(node_socket_button(&node, &value).kind, NODE_SOCKET_BUT_NUMBER);
  bNodeLink link = {};
  value.link = &link;
  EXPECT_EQ(node_socket_button(&node, &value).kind, NODE_SOCKET_BUT_LABEL) << "linked: name only";
  NodeSocketButton b = node_socket_button(&node, &color);
  // Swatch and label share the width less 20: 40 + 80 = 120 for a node of 140. At 50 only 30
  // remain, less than a full swatch, so the swatch shrinks and the label goes.
  EXPECT_EQ(b.swatch_width, 40);
  EXPECT_EQ(b.label_width, 80);
  node.width = 50;
  b = node_socket_button(&node, &color);
  EXPECT_EQ(b.kind, NODE_SOCKET_BUT_COLOR);
  EXPECT_EQ(b.swatch_width, 30) << "width - 20";
  EXPECT_EQ(b.label_width, 0) << "no label";
}

} // namespace
