/* What follows an edit: owners told, viewer activation, default trees, and one compositing job
 * per area. */
#include "node_fixture.h"

#include "QKE_global.h"
#include "QKE_material.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "WM_jobs_api.h"

#include "material_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cstdio>

namespace
{

using NodeUpdateTest = NodeEditorTest;

TEST_F(NodeUpdateTest, UseNodesGivesMaterialItsDefaultTreeOnce)
{
  // Both calls come before the property is used: the lookup needs the RNA types, and the hooks are
  // installed ahead of the update that is to make the tree.
  RNA_init();
  ED_node_hooks_install();
  Material *ma = QKE_material_add("Mat");
  PointerRNA ptr;
  RNA_pointer_make_for_id(&ma->id, &ptr);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "use_nodes");
  ASSERT_NE(prop, nullptr);
  // Writing the value and running its update are separate calls, and the tree is expected after
  // both.
  RNA_property_boolean_write(&ptr, prop, 1);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  bNodeTree *t = ma->nodetree;
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(QVI_list_count(&t->nodes), 2);
  bNode *output = nullptr, *material = nullptr;
  // The conditional picks which pointer is assigned. Any node that is not an output lands in
  // material, so its type is checked afterwards.
  for (auto *node = static_cast<bNode *>(t->nodes.first); node; node = node->next) {
    (node->type == SH_NODE_OUTPUT ? output : material) = node;
  }
  ASSERT_NE(output, nullptr);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->type, SH_NODE_MATERIAL);
  EXPECT_EQ(QKE_node_get_active(t), material);
  ASSERT_EQ(QVI_list_count(&t->links), 1);
  auto *link = static_cast<bNodeLink *>(t->links.first);
  EXPECT_EQ(link->fromnode, material);
  EXPECT_EQ(link->tonode, output);

  // The material already has its tree, so a second request must keep that tree and its two nodes.
  // The debug flag only decides whether a message is printed.
  for (int debug : {0, 1}) {
    QKE_globals.flags = debug ? (QKE_globals.flags | QKE_GFLAG_DEBUG)
                              : (QKE_globals.flags & ~QKE_GFLAG_DEBUG);
    testing::internal::CaptureStdout();
    ED_node_tree_create_default_shader(ma);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, debug ? "error in shader initialize\n" : "");
    EXPECT_EQ(ma->nodetree, t);
    EXPECT_EQ(QVI_list_count(&t->nodes), 2);
  }
  // The flags are global, so the debug bit is not left set for later tests.
  QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
}

TEST_F(NodeUpdateTest, ActivatingTheCurrentViewerReExecutesNothing)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *v1 = add(t, CMP_NODE_VIEWER), *v2 = add(t, CMP_NODE_VIEWER);
  show(t, SNODE_TREE_COMPOSITING);
  // v1 starts as the current viewer and both need_exec marks are zero, so a 1 found later comes
  // from the activation.
  v1->flag |= NODE_DO_OUTPUT;
  v2->flag &= ~NODE_DO_OUTPUT;
  v1->need_exec = v2->need_exec = 0;
  node_make_active(&snode, v1);
  EXPECT_EQ(v1->need_exec, 0);
  ASSERT_NE(v1->id, nullptr) << "points at the viewer image";
  // Block names begin with a two-character type code, which + 2 skips.
  EXPECT_STREQ(v1->id->name + 2, "Viewer Node");

  // Switching viewers moves the output flag from v1 to v2, and only the newly active one is marked
  // to run.
  node_make_active(&snode, v2);
  EXPECT_EQ(v2->need_exec, 1);
  EXPECT_TRUE(v2->flag & NODE_DO_OUTPUT);
  EXPECT_FALSE(v1->flag & NODE_DO_OUTPUT);
  // The viewer image is let go of, so the nodes hold no block when their tree is freed.
  v1->id = v2->id = nullptr;
}

TEST_F(NodeUpdateTest, RenderLayersOfAnotherSceneKeepsTheEditedLayer)
{
  Scene *other = QKE_scene_add("Other");
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *rl = add(t, CMP_NODE_R_LAYERS);
  show(t, SNODE_TREE_COMPOSITING);
  // The scene's active layer is 3. A node on another scene keeps its own 0, while one on this
  // scene takes over the 3 when made active.
  scene->r.actlay = 3;
  rl->id = &other->id;
  rl->custom1 = 0;
  node_make_active(&snode, rl);
  EXPECT_EQ(rl->custom1, 0);
  rl->id = &scene->id;
  node_make_active(&snode, rl);
  EXPECT_EQ(rl->custom1, 3);
  rl->id = nullptr;
}

TEST_F(NodeUpdateTest, ChangeInsideAGroupReachesEveryMaterialUsingIt)
{
  bNodeTree *group = tree(NTREE_SHADER);
  bNode *inner = add(group, 102);
  QKE_node_group_make_type(group);
  Material *a = QKE_material_add("A"), *b = QKE_material_add("B"), *c = QKE_material_add("C");
  // All three materials get a tree, but only a and b get a node of the group. c shows that a
  // material without it hears nothing.
  for (Material *ma : {a, b, c}) {
    ma->use_nodes = 1;
    ma->nodetree = QKE_node_tree_add(NTREE_SHADER);
  }
  QKE_node_add(a->nodetree, NODE_GROUP, group, nullptr);
  QKE_node_add(b->nodetree, NODE_GROUP, group, nullptr);
  // The window manager is put into main so that notifiers sent without a context reach the queue
  // read below. It belongs to the fixture and is unlinked again afterwards.
  QVI_list_push_back(&QKE_globals.main->window_managers, &wm);
  ED_node_tree_changed_everywhere(QKE_globals.main, nullptr, group, inner);
  EXPECT_TRUE(queued(NOTIFY_MATERIAL | NDATA_SHADING, a));
  EXPECT_TRUE(queued(NOTIFY_MATERIAL | NDATA_SHADING, b));
  EXPECT_FALSE(queued(NOTIFY_MATERIAL | NDATA_SHADING, c));
  QVI_list_unlink(&QKE_globals.main->window_managers, &wm);
  /* The materials' trees go before the group their nodes point at. */
  for (Material *ma : {a, b, c}) {
    // The first call frees what the tree holds and the second the tree block itself. The pointer
    // is cleared so that the material does not keep a freed address.
    QKE_node_tree_free(ma->nodetree);
    MEM_free_block(ma->nodetree);
    ma->nodetree = nullptr;
  }
}

TEST_F(NodeUpdateTest, ChangedTreeRerunsItsUsersInCompositingTrees)
{
  bNodeTree *group = tree(NTREE_COMPOSIT);
  bNode *inner = add(group, 213); /* Map Value */
  QKE_node_group_make_type(group);
  Scene *user = QKE_scene_add("User");
  Scene *other = QKE_scene_add("Other");
  user->use_nodes = other->use_nodes = 1;
  user->nodetree = QKE_node_tree_add(NTREE_COMPOSIT);
  other->nodetree = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *gnode = QKE_node_add(user->nodetree, NODE_GROUP, group, nullptr);
  bNode *plain = QKE_node_add(user->nodetree, 213, nullptr, nullptr);
  bNode *elsewhere = QKE_node_add(other->nodetree, 213, nullptr, nullptr);
  ASSERT_NE(gnode, nullptr);
  // All marks are cleared after the trees are built, so only the change below can set them. plain
  // shares a tree with the group node and elsewhere sits in a scene without the group; neither may
  // be marked.
  for (bNode *node : {inner, gnode, plain, elsewhere}) {
    node->need_exec = 0;
  }
  ED_node_tree_changed_everywhere(QKE_globals.main, nullptr, group, inner);
  EXPECT_EQ(inner->need_exec, 1);
  EXPECT_EQ(gnode->need_exec, 1) << "the group node that leads into the changed tree";
  EXPECT_EQ(plain->need_exec, 0);
  EXPECT_EQ(elsewhere->need_exec, 0);
  /* The scenes' trees go before the group their nodes point at. */
  for (Scene *sce : {user, other}) {
    QKE_node_tree_free(sce->nodetree);
    MEM_free_block(sce->nodetree);
    sce->nodetree = nullptr;
  }
}

TEST_F(NodeUpdateTest, TextureTreeLeadingBackIntoItsTextureIsFlagged)
{
  Tex *tex = MEM_calloc_struct<Tex>("Tex");
  bNodeTree *tex_tree = MEM_calloc_struct<bNodeTree>("bNodeTree");
  tex_tree->type = NTREE_TEXTURE;
  tex->use_nodes = 1;
  tex->nodetree = tex_tree;
  bNode *self = MEM_calloc_struct<bNode>("bNode");
  self->type = 403;
  // The node in the texture's own tree uses that same texture, so following it leads from tex to
  // tex_tree, to self and back to tex. The change call has to end on this ring and records it as 1
  // in custom2.
  self->id = &tex->id;
  QVI_list_push_back(&tex_tree->nodes, self);
  ED_node_tree_changed_everywhere(QKE_globals.main, nullptr, tex_tree, self);
  EXPECT_EQ(self->custom2, 1);
  // The nodes go first, then the tree, then the texture that pointed at it.
  QVI_list_free_links(&tex_tree->nodes);
  MEM_free_block(tex_tree);
  MEM_free_block(tex);
}

TEST_F(NodeUpdateTest, TwoEditorsOnOneCompositingTreeRunTwoJobs)
{
  ED_node_tree_create_default_compositing(scene);
  ASSERT_NE(scene->nodetree, nullptr);
  scene->use_nodes = 0; /* the jobs return at once */
  // A second area with its own node editor shows the same tree. Were jobs told apart by tree or
  // scene, the count below would be 1 and not 2.
  ScrArea second = {};
  SpaceNode other = {};
  other.spacetype = SPACE_NODE;
  QVI_list_push_back(&second.spacedata, &other);
  show(scene->nodetree, SNODE_TREE_COMPOSITING);
  other.nodetree = scene->nodetree;
  wmWindow window = {};
  window.screen = &screen;
  CTX_set_window(C, &window);
  node_compositor_job_start(C, &area);
  node_compositor_job_start(C, &second);
  EXPECT_EQ(QVI_list_count(&wm.jobs), 2);
  // The jobs are ended while second and window still exist, since both are locals of this test.
  WM_jobs_end_all(&wm);
  // The context is pointed back at the fixture's own window, area and region before the local
  // window goes.
  CTX_set_window(C, &win);
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
}

} // namespace
