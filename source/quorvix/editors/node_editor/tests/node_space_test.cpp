/* Which tree a node editor shows, its properties region toggle, the "selected_nodes" member,
 * the listeners and the registration of its types. */
#include "node_fixture.h"

#include "ED_screen.h"
#include "QKE_context.h"
#include "QKE_material.h"
#include "QKE_screen.h"
#include "QKE_texture.h"
#include "RNA_access.h"
#include "WM_api.h"
#include "WM_operator_api.h"

#include "lamp_types.h"
#include "material_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "texture_types.h"

namespace
{

using NodeSpaceTest = NodeEditorTest;

// The tree is reached from the active object through its active material slot to the material. The
// test fills this chain one step at a time and resolves again after each step.
TEST_F(NodeSpaceTest, ShaderEditorWithoutMaterialShowsNothingAndOffersOnlyProperties)
{
  snode.treetype = SNODE_TREE_SHADER;
  node_space_resolve_trees(&snode, scene);
  EXPECT_EQ(snode.id, nullptr) << "no active object";
  EXPECT_EQ(snode.edittree, nullptr);

  Object *ob = active(OB_MESH);
  node_space_resolve_trees(&snode, scene);
  EXPECT_EQ(snode.id, nullptr) << "empty active slot";
  EXPECT_EQ(snode.nodetree, nullptr);

  wmOperatorType *props = WM_operatortype_lookup_silent("NODE_OT_properties");
  wmOperatorType *select = WM_operatortype_lookup_silent("NODE_OT_select");
  ASSERT_NE(props, nullptr);
  ASSERT_NE(select, nullptr);
  // The properties operator polls true with no tree at all, while selecting needs an edited tree.
  // The select poll is asked again at the end, once a tree is shown.
  EXPECT_TRUE(props->on_poll(C));
  EXPECT_FALSE(select->on_poll(C));

  Material *ma = QKE_material_add("Mat");
  QKE_object_material_assign(ob, ma, 1);
  // The tree is made before use_nodes is set, so both are in place when the editor resolves.
  ED_node_tree_create_default_shader(ma);
  ma->use_nodes = 1;
  node_space_resolve_trees(&snode, scene);
  // id is the block that owns the tree, and from is the block through which it was reached.
  EXPECT_EQ(snode.id, &ma->id);
  EXPECT_EQ(snode.from, &ob->id);
  EXPECT_EQ(snode.edittree, ma->nodetree);
  EXPECT_TRUE(select->on_poll(C));
}

TEST_F(NodeSpaceTest, TextureEditorOnLampShowsLampTexture)
{
  Object *ob = active(OB_LAMP);
  auto *la = static_cast<Lamp *>(ob->data);
  Tex *tex = QKE_texture_add("Tex");
  // Slots 0 and 1 stay empty. The texture is found only because texact names the same index, 2.
  la->mtex[2] = add_mtex();
  la->mtex[2]->tex = tex;
  la->texact = 2;
  ED_node_tree_create_default_texture(tex);
  snode.treetype = SNODE_TREE_TEXTURE;
  snode.texfrom = SNODE_TEX_OBJECT;
  node_space_resolve_trees(&snode, scene);
  EXPECT_EQ(snode.id, &tex->id);
  // The texture hangs on the lamp data, so from is the lamp and not the object.
  EXPECT_EQ(snode.from, &la->id);
  EXPECT_EQ(snode.nodetree, tex->nodetree);
}

TEST_F(NodeSpaceTest, OpenGroupIsTheEditedTreeAndSelfHoldingGroupsAreRefused)
{
  bNodeTree *group = tree(NTREE_COMPOSIT);
  add(group, 213);
  // The group is made a node type before any node of it is added.
  QKE_node_group_make_type(group);
  bNodeTree *top = tree(NTREE_COMPOSIT);
  bNode *g1 = QKE_node_add(top, NODE_GROUP, group, nullptr);
  bNode *g2 = QKE_node_add(top, NODE_GROUP, group, nullptr);
  ASSERT_NE(g1, nullptr);
  ASSERT_NE(g2, nullptr);
  // Both nodes claim to be open, but one tree is edited at a time. The first in the list wins and
  // the other loses its flag.
  g1->flag |= NODE_GROUP_EDIT;
  g2->flag |= NODE_GROUP_EDIT;
  EXPECT_EQ(node_tree_edited(top), group);
  EXPECT_FALSE(g2->flag & NODE_GROUP_EDIT) << "a second open flag is cleared";

  /* A document whose group holds the tree it sits in, two levels down. */
  bNodeTree *outer = tree(NTREE_COMPOSIT);
  // These two nodes are zeroed blocks put straight into the lists. They close a ring: outer holds
  // into, into leads to group, group holds loop, and loop leads back to outer.
  bNode *loop = MEM_calloc_struct<bNode>("bNode");
  loop->type = NODE_GROUP;
  loop->id = &outer->id;
  QVI_list_push_back(&group->nodes, loop);
  bNode *into = MEM_calloc_struct<bNode>("bNode");
  into->type = NODE_GROUP;
  into->id = &group->id;
  into->flag = NODE_GROUP_EDIT;
  QVI_list_push_back(&outer->nodes, into);
  // The ring is refused: the tree itself stays the edited one and the open flag is cleared.
  EXPECT_EQ(node_tree_edited(outer), outer);
  EXPECT_FALSE(into->flag & NODE_GROUP_EDIT);
  // The call above cleared the flag, so it is set again to reach the layout. The rectangle is
  // given known values, and an unchanged xmin shows that nothing was written.
  into->flag |= NODE_GROUP_EDIT;
  into->totr = {1, 2, 3, 4};
  node_layout_group_edit(outer, C, into);
  EXPECT_EQ(into->totr.xmin, 1.0f) << "never laid out into itself";
  // Both nodes are taken out by hand, so the trees no longer lead into each other when the test
  // ends.
  QVI_list_unlink(&group->nodes, loop);
  MEM_free_block(loop);
  QVI_list_unlink(&outer->nodes, into);
  MEM_free_block(into);
}

TEST_F(NodeSpaceTest, PropertiesToggleAddsAHiddenRegionAfterTheHeader)
{
  ARegion header = {};
  header.regiontype = RGN_TYPE_HEADER;
  QVI_list_push_back(&area.regionbase, &header);
  QVI_list_push_back(&area.regionbase, &region);
  // The new region goes between the two already there: header, properties, then the fixture's
  // region.
  ARegion *props = node_properties_region_find_or_add(&area);
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->prev, &header);
  EXPECT_EQ(props->regiontype, RGN_TYPE_UI);
  EXPECT_TRUE(props->flag & RGN_FLAG_HIDDEN);
  EXPECT_EQ(node_properties_region_find_or_add(&area), props) << "found, not added again";
  // Only the added region was allocated, so only it is freed. The header is a local.
  QVI_list_unlink(&area.regionbase, props);
  MEM_free_block(props);

  ScrArea bare = {};
  EXPECT_EQ(node_properties_region_find_or_add(&bare), nullptr) << "no header: nothing";
  // The list still points at the local header, so it is emptied before the test returns.
  area.regionbase = {};
}

TEST_F(NodeSpaceTest, SelectedNodesListsTheLastSelectedFirst)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *a = add(t, 213), *b = add(t, 213), *c = add(t, 213);
  // New nodes come selected, so deselecting b leaves a and c. The result holds them in reverse
  // list order, c and then a.
  b->flag &= ~NODE_SELECT;
  show(t, SNODE_TREE_COMPOSITING);
  ContextDataResult result = {};
  ASSERT_EQ(node_space_context(C, "selected_nodes", &result), 1);
  std::vector<void *> got;
  for (auto *link = static_cast<ContextCollectionItem *>(result.list.first); link;
       link = link->next) {
    got.push_back(link->ptr.data);
  }
  // The caller owns the collected items and frees them; the nodes they point at are untouched.
  QVI_list_free_links(&result.list);
  EXPECT_EQ(got, (std::vector<void *>{c, a}));

  ContextDataResult listing = {};
  EXPECT_EQ(node_space_context(C, "", &listing), 1);
  ASSERT_NE(listing.dir, nullptr);
  EXPECT_STREQ(listing.dir[0], "selected_nodes");
  // The names end with a null pointer, so this also shows that there is just one.
  EXPECT_EQ(listing.dir[1], nullptr);
  ContextDataResult other = {};
  EXPECT_EQ(node_space_context(C, "active_object", &other), 0);
}

TEST_F(NodeSpaceTest, RegisteredSpaceHasItsRegionsAndKeymapFlags)
{
  ED_spacetype_node();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_NODE);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Node");
  struct Expect {
    int regionid, keymapflag;
  };
  const Expect expected[] = {{RGN_TYPE_WINDOW, 0x33}, {RGN_TYPE_HEADER, 0x53}, {RGN_TYPE_UI, 0x11}};
  // The region types are walked in step with the table, so their order is checked too: window,
  // header, properties. The regions of a new space below come in another order, with the header
  // first.
  auto *art = static_cast<ARegionType *>(st->regiontypes.first);
  for (const Expect &e : expected) {
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->regionid, e.regionid);
    EXPECT_EQ(art->keymapflag, e.keymapflag);
    art = art->next;
  }
  SpaceLink *sl = st->create(C);
  auto *made = reinterpret_cast<SpaceNode *>(sl);
  EXPECT_EQ(made->spacetype, SPACE_NODE);
  auto *first = static_cast<ARegion *>(made->regionbase.first);
  // Checked with an assertion because the lines below follow next twice.
  ASSERT_EQ(QVI_list_count(&made->regionbase), 3);
  EXPECT_EQ(first->regiontype, RGN_TYPE_HEADER);
  EXPECT_EQ(first->next->regiontype, RGN_TYPE_UI);
  EXPECT_TRUE(first->next->flag & RGN_FLAG_HIDDEN);
  EXPECT_EQ(first->next->next->v2d.maxzoom, 2.31f);
  // The regions go before the space that holds their list, and the registered types last.
  QVI_list_free_links(&made->regionbase);
  MEM_free_block(made);
  QKE_spacetypes_free();
  WM_menu_type_release_all();
}

TEST_F(NodeSpaceTest, AreaListenerRefreshesOnItsNotifiers)
{
  ED_spacetype_node();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_NODE);
  struct Case {
    unsigned code;
    bool refresh, redraw;
  };
  const Case cases[] = {
      {NOTIFY_WM | NDATA_FILE_READ, true, false},
      {NOTIFY_SCENE | NDATA_FRAME, true, false},
      {NOTIFY_SCENE | NDATA_NODES, true, false},
      {NOTIFY_SCENE | NDATA_OBJECT_SELECT, false, false},
      {NOTIFY_MATERIAL | NDATA_SHADING_DRAW, true, false},
      {NOTIFY_TEXT | NDATA_SHADING, true, false},
      {NOTIFY_SPACE | NDATA_SPACE_NODE, true, false},
      {NOTIFY_SPACE | NDATA_SPACE_NODE_VIEW, false, true},
      {NOTIFY_NODE | NOTIFY_ACTION_EDITED, true, false},
      {NOTIFY_NODE | NDATA_NODE_SELECT, false, false},
  };
  for (const Case &c : cases) {
    // A new area for each row, so that a refresh asked for by one notifier does not carry over to
    // the next.
    ScrArea a = {};
    wmNoticeEntry note = {};
    // A notifier code packs category, data and action into one number, and the listener gets them
    // as separate fields. NOTIFY_SCENE | NDATA_FRAME gives the category NOTIFY_SCENE and the data
    // NDATA_FRAME.
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    note.action_part = c.code & NOTIFY_ACTION_MASK;
    st->listener(&a, &note);
    // do_refresh is turned into a bool before it is compared, and the code is printed in hex to
    // name the failing row.
    EXPECT_EQ(a.do_refresh != 0, c.refresh) << std::hex << c.code;
  }
  QKE_spacetypes_free();
  WM_menu_type_release_all();
}

} // namespace
