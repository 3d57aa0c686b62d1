/* The link, editing and selection operators on trees built with the node library, and the
 * button layouts given to the types. */
#include "node_fixture.h"

#include "QKE_report.h"
#include "RNA_access.h"
#include "UI_view2d.h"
#include "WM_event_types.h"

#include "event_codes.h"
#include "notifier_codes.h"

#include <string>

namespace
{

// Each test starts with a fresh compositing tree in t, already passed to show(). Direct calls on
// snode and operators run through exec() therefore work on the same nodes.
class NodeOpsTest : public NodeEditorTest
{
protected:
  void SetUp() override
  {
    NodeEditorTest::SetUp();
    t = tree(NTREE_COMPOSIT);
    show(t, SNODE_TREE_COMPOSITING);
  }
  /* The pointer over socket s (after a layout). */
  void point_at(const bNodeSocket *s)
  {
    // The link functions read the pointer from mx and my, so no event is needed to place it.
    snode.mx = s->locx;
    snode.my = s->locy;
  }
  // Only the newest report is read, so a test can run several operators in a row without clearing
  // the list. The list may be empty, hence the null check.
  std::string report()
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r ? r->message : "";
  }
  bNodeTree *t = nullptr;
};

TEST_F(NodeOpsTest, DraggingFromAFullInputDetachesItsLink)
{
  // The nodes stand 300 apart, so the pointer over one socket is not also over a socket of the
  // other node.
  bNode *src = add(t, 213, 0, 0), *dst = add(t, 213, 300, 0);
  bNodeLink *old = QKE_node_link_add(t, src, out(src, 0), dst, in(dst, 0));
  ASSERT_NE(old, nullptr);
  layout();
  point_at(in(dst, 0));
  bNode *held = nullptr;
  bNodeSocket *sock = nullptr;
  // The pointer is over an input, yet the answer is SOCK_OUT: a full input gives up its link and
  // the drag continues from the output at the link's other end. From here on old is no longer in
  // the tree's list and must not be read.
  EXPECT_EQ(node_link_drag_begin(&snode, &held, &sock), SOCK_OUT);
  EXPECT_EQ(held, src) << "the source end is held";
  EXPECT_EQ(sock, out(src, 0));
  EXPECT_EQ(QVI_list_count(&t->links), 0);

  /* Away from every socket nothing is held. */
  snode.mx = snode.my = 5000;
  EXPECT_EQ(node_link_drag_begin(&snode, &held, &sock), 0);
}

TEST_F(NodeOpsTest, DragRefusesSelfLinksAndDuplicates)
{
  bNode *a = add(t, 213, 0, 0), *b = add(t, 213, 300, 0);
  QKE_node_link_add(t, a, out(a, 0), b, in(b, 0));
  layout();
  // This is a link in mid-drag, with its source set and its target still null. It already counts
  // in t->links, which now holds two.
  bNodeLink *drag = QKE_node_link_add(t, a, out(a, 0), nullptr, nullptr);
  point_at(in(a, 0));
  node_link_drag_move(&snode, a, out(a, 0), SOCK_OUT, drag);
  EXPECT_EQ(drag->tonode, nullptr) << "not into its own node";
  point_at(in(b, 0));
  node_link_drag_move(&snode, a, out(a, 0), SOCK_OUT, drag);
  EXPECT_EQ(drag->tonode, nullptr) << "already joined";
  snode.mx = snode.my = 5000;
  // Dropped with no target, the dragged link leaves the list, and 2 - 1 = 1 remains. Do not read
  // drag after this call.
  node_link_drag_end(&snode, SOCK_OUT, drag);
  EXPECT_EQ(QVI_list_count(&t->links), 1) << "the dropped link is removed";
}

TEST_F(NodeOpsTest, SecondLinkIntoALimitOneInputMovesTheOlderOne)
{
  bNode *rgb = add(t, 202, 0, 0);   /* colour output */
  bNode *val = add(t, 203, 0, 200); /* value output */
  bNode *mix = add(t, 204, 300, 0); /* Fac (value), Image (colour), Image (colour) */
  // Adding a link does not enforce the input's limit, so both links sit on input 1 until
  // node_link_drop_extra_links is called with the one to keep.
  bNodeLink *older = QKE_node_link_add(t, rgb, out(rgb, 0), mix, in(mix, 1));
  bNodeLink *newer = QKE_node_link_add(t, rgb, out(rgb, 0), mix, in(mix, 1));
  // Hidden beforehand, so that the check below shows the socket being revealed when a link is
  // moved onto it.
  in(mix, 2)->flag |= SOCK_HIDDEN;
  // The older link carries a colour. Input 0 takes a value and does not match, so the link moves
  // to input 2, the other colour input.
  node_link_drop_extra_links(&snode, newer, in(mix, 1));
  EXPECT_EQ(older->tosock, in(mix, 2)) << "a free input of the source's type";
  EXPECT_FALSE(in(mix, 2)->flag & SOCK_HIDDEN);

  /* No free input of the type: the older link goes. */
  bNodeLink *third = QKE_node_link_add(t, val, out(val, 0), mix, in(mix, 0));
  // Fac is the only value input of this node, so third has nowhere to move. The list goes from
  // four links to three.
  bNodeLink *fourth = QKE_node_link_add(t, val, out(val, 0), mix, in(mix, 0));
  (void)fourth;
  const int before = QVI_list_count(&t->links);
  node_link_drop_extra_links(&snode, fourth, in(mix, 0));
  EXPECT_EQ(QVI_list_count(&t->links), before - 1);
  // The removed link is only looked up in the list; its fields are not read.
  EXPECT_EQ(QVI_list_index_of(&t->links, third), -1);
}

TEST_F(NodeOpsTest, MakeLinksChainsSelectionByX)
{
  // The x order differs from the order of creation: a at 0, c at 100, b at 200. Three selected
  // nodes give two links, a to c and c to b. Nodes made with add() come selected, so nothing is
  // selected here by hand.
  bNode *a = add(t, 213, 0, 0), *b = add(t, 213, 200, 0), *c = add(t, 213, 100, 0);
  node_autoconnect(&snode, false, false);
  ASSERT_EQ(QVI_list_count(&t->links), 2);
  auto *l1 = static_cast<bNodeLink *>(t->links.first);
  auto *l2 = l1->next;
  EXPECT_EQ(l1->fromnode, a);
  EXPECT_EQ(l1->tonode, c);
  EXPECT_EQ(l2->fromnode, c);
  EXPECT_EQ(l2->tonode, b);
}

TEST_F(NodeOpsTest, CutPathThroughTheLastTwelfthCutsTheLink)
{
  bNode *a = add(t, 213, 0, 0), *b = add(t, 213, 400, 0);
  bNodeLink *link = QKE_node_link_add(t, a, out(a, 0), b, in(b, 0));
  layout();
  // Twelve segments have 13 end points, stored as x, y pairs. Point 11 is at pts[22] and pts[23],
  // and point 12, the last, at pts[24] and pts[25]. A cut test that stopped one segment early
  // would miss the stroke below.
  float pts[13 * 2];
  ASSERT_TRUE(node_link_curve_points(nullptr, nullptr, link, pts, 12));
  /* A short vertical stroke across the last curve segment only. */
  const float x = (pts[22] + pts[24]) * 0.5f, y = (pts[23] + pts[25]) * 0.5f;
  const float path[2][2] = {{x, y - 3}, {x, y + 3}};
  // The same x as the hit but at least 50 higher, so only the height tells the two strokes apart.
  const float miss[2][2] = {{x, y + 50}, {x, y + 60}};
  EXPECT_FALSE(node_link_cut_test(link, miss, 2));
  EXPECT_TRUE(node_link_cut_test(link, path, 2));
  node_links_cut(&snode, path, 2);
  EXPECT_EQ(QVI_list_count(&t->links), 0);
}

TEST_F(NodeOpsTest, DeletingAMiddleNodeBridgesNothing)
{
  bNode *a = add(t, 213, 0, 0), *m = add(t, 213, 200, 0), *b = add(t, 213, 400, 0);
  QKE_node_link_add(t, a, out(a, 0), m, in(m, 0));
  QKE_node_link_add(t, m, out(m, 0), b, in(b, 0));
  // Only m stays selected for the delete. Both links touch it and go with it, and no new link from
  // a to b takes their place.
  a->flag &= ~NODE_SELECT;
  b->flag &= ~NODE_SELECT;
  EXPECT_EQ(exec(op("NODE_OT_delete")), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&t->nodes), 2);
  EXPECT_EQ(QVI_list_count(&t->links), 0);
}

TEST_F(NodeOpsTest, GroupOperatorsReportWhereTheyRefuse)
{
  bNode *rl = add(t, CMP_NODE_R_LAYERS, 0, 0);
  EXPECT_EQ(exec(op("NODE_OT_group_make")), OPERATOR_CANCELLED);
  EXPECT_EQ(report(), "Can not add RenderLayer in a Group");
  // With the render layer node deselected the selection is empty, and the same operator refuses
  // with another message.
  rl->flag &= ~NODE_SELECT;
  EXPECT_EQ(exec(op("NODE_OT_group_make")), OPERATOR_CANCELLED);
  EXPECT_EQ(report(), "Can not make Group") << "nothing selected";

  // Ungrouping looks at the active node, which is no group here.
  QKE_node_set_active(t, rl);
  EXPECT_EQ(exec(op("NODE_OT_group_ungroup")), OPERATOR_CANCELLED);
  EXPECT_EQ(report(), "Not a group");

  bNode *m = add(t, 213, 200, 0);
  (void)m;
  // rl has to be unselected at this point: a selected render layer node would cancel the operator,
  // as in the first call.
  ASSERT_EQ(exec(op("NODE_OT_group_make")), OPERATOR_FINISHED);
  bNode *gnode = QKE_node_get_active(t);
  ASSERT_NE(gnode, nullptr);
  EXPECT_EQ(gnode->type, NODE_GROUP);
  trees.push_back(reinterpret_cast<bNodeTree *>(gnode->id));

  // Opening the group makes its tree the edited one, and a group cannot be made inside it. Passing
  // null closes it again.
  node_group_edit_toggle(&snode, gnode);
  EXPECT_EQ(snode.edittree, reinterpret_cast<bNodeTree *>(gnode->id));
  EXPECT_EQ(exec(op("NODE_OT_group_make")), OPERATOR_CANCELLED);
  EXPECT_EQ(report(), "Can not add a new Group in a Group");
  node_group_edit_toggle(&snode, nullptr);
  EXPECT_EQ(snode.edittree, t) << "closed again";
  trees.pop_back();
}

TEST_F(NodeOpsTest, HideCollapsesAMixAndExpandsWhenAllCollapsed)
{
  bNode *a = add(t, 213), *b = add(t, 213);
  // One node collapsed and one open is the mixed case, which collapses both. Only when all are
  // collapsed does the next run expand them.
  a->flag |= NODE_HIDDEN;
  exec(op("NODE_OT_hide"));
  EXPECT_TRUE(a->flag & NODE_HIDDEN);
  EXPECT_TRUE(b->flag & NODE_HIDDEN);
  exec(op("NODE_OT_hide"));
  EXPECT_FALSE(a->flag & NODE_HIDDEN);
  EXPECT_FALSE(b->flag & NODE_HIDDEN);
}

TEST_F(NodeOpsTest, ShiftClickDeselectsButKeepsActiveAndEmptyClicksStillNotify)
{
  bNode *a = add(t, 213, 0, 100);
  layout();
  int rx, ry;
  // The event carries region coordinates, so a point 5 units inside the node's top left corner is
  // converted from view space. totr is only filled by the layout above.
  UI_view2d_to_region_coords(&region.v2d, a->totr.xmin + 5, a->totr.ymax - 5, &rx, &ry);
  wmOperator *select = op("NODE_OT_select");
  RNA_boolean_set(select->ptr, "extend", 1);
  wmEvent event = {};
  event.region_x = short(rx);
  event.region_y = short(ry);
  // Selected first, because an extending click on a selected node takes it out of the selection.
  // The click still makes it active.
  a->flag |= NODE_SELECT;
  EXPECT_EQ(select->type->on_invoke(C, select, &event),
            OPERATOR_FINISHED | OPERATOR_PASS_THROUGH);
  EXPECT_FALSE(a->flag & NODE_SELECT);
  EXPECT_TRUE(a->flag & NODE_ACTIVE);

  // Emptied so that the notifier found below can only come from the second click.
  QVI_list_free_links(&wm.queue);
  event.region_x = event.region_y = 500;
  select->type->on_invoke(C, select, &event);
  EXPECT_TRUE(queued(0x11010000u, nullptr));
  EXPECT_TRUE(a->flag & NODE_ACTIVE);
}

TEST_F(NodeOpsTest, TweakBorderOverANodePassesThrough)
{
  bNode *a = add(t, 213, 0, 100);
  layout();
  int rx, ry;
  UI_view2d_to_region_coords(&region.v2d, a->totr.xmin + 5, a->totr.ymin + 5, &rx, &ry);
  wmOperator *border = op("NODE_OT_select_border");
  // With tweak set, a drag that starts on a node is no border selection. The operator cancels and
  // leaves the event to other handlers.
  RNA_boolean_set(border->ptr, "tweak", 1);
  wmEvent event = {};
  event.region_x = short(rx);
  event.region_y = short(ry);
  EXPECT_EQ(border->type->on_invoke(C, border, &event),
            OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH);
}

TEST_F(NodeOpsTest, ViewAllOnAnEmptyTreeFitsTheRegion)
{
  // The old view is 200 by 100, a ratio of 2. The new height of 512 gives a width of 1024, and a
  // quarter of that is 256, so x runs from 0 - 256 = -256 to 1024 - 256 = 768.
  region.v2d.cur = {0, 200, 0, 100};
  // The size limits are wide enough to leave both 512 and 1024 unclamped.
  region.v2d.min[0] = region.v2d.min[1] = 1.0f;
  region.v2d.max[0] = region.v2d.max[1] = 32000.0f;
  region.v2d.minzoom = 0.09f;
  region.v2d.maxzoom = 2.31f;
  node_view_all_fit(&region, &snode);
  /* The region's own square, widened to the old 2:1 proportions and moved left by a quarter
   * of the new width. */
  EXPECT_FLOAT_EQ(region.v2d.cur.ymin, 0.0f);
  EXPECT_FLOAT_EQ(region.v2d.cur.ymax, 512.0f);
  EXPECT_FLOAT_EQ(region.v2d.cur.xmin, -256.0f);
  EXPECT_FLOAT_EQ(region.v2d.cur.xmax, 768.0f);
  EXPECT_EQ(snode.xof, 0.0f);
}

TEST_F(NodeOpsTest, ResizeStopsAtTheTypeLimits)
{
  bNode *a = add(t, 213);
  ASSERT_NE(a->typeinfo, nullptr);
  node_resize_apply(a, 1.0f);
  EXPECT_FLOAT_EQ(a->width, a->typeinfo->minwidth);
  // On a collapsed node the same call changes miniwidth instead, held between 0 and 100: 500
  // becomes 100 and -3 becomes 0.
  a->flag |= NODE_HIDDEN;
  node_resize_apply(a, 500.0f);
  EXPECT_FLOAT_EQ(a->miniwidth, 100.0f);
  node_resize_apply(a, -3.0f);
  EXPECT_FLOAT_EQ(a->miniwidth, 0.0f);
}

TEST_F(NodeOpsTest, StartUpAssignsLayoutsPerTypeCode)
{
  ED_node_button_funcs_init();
  struct Case {
    int kind, code;
    bool has;
  };
  const Case cases[] = {
      {NTREE_SHADER, 1, false},    {NTREE_SHADER, 100, true},   {NTREE_SHADER, 105, false},
      {NTREE_COMPOSIT, 201, false}, {NTREE_COMPOSIT, 221, true}, {NTREE_COMPOSIT, 222, false},
      {NTREE_COMPOSIT, 211, true},  {NTREE_TEXTURE, 402, false}, {NTREE_TEXTURE, 401, true},
  };
  for (const Case &c : cases) {
    bNodeType *found = nullptr;
    ListBase *types = QKE_node_type_list(c.kind);
    for (auto *type = static_cast<bNodeType *>(types->first); type; type = type->next) {
      if (type->type == c.code) {
        found = type;
      }
    }
    // A type that is not registered must fail here, or it could pass for one without a layout. The
    // code names the failing row.
    ASSERT_NE(found, nullptr) << c.code;
    EXPECT_EQ(found->butfunc != nullptr, c.has) << c.code;
  }
}

} // namespace
