/* The slots start-up fills for the scene and node definitions: turning a scene's nodes on builds
 * the default compositing tree over the node library, once; a changed tree re-runs what uses it
 * in the scenes' compositing trees. */
#include "creator_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_node_type.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_node.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_node_services.h"
#include "RNA_scene_services.h"

#include "node_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

namespace
{

TEST(CreatorSceneHooks, UseNodesBuildsTheDefaultCompositingTree)
{
  QKE_kernel_init();
  QKE_globals_init();
  QKE_node_system_init();
  QKE_node_hooks_install();
  RNA_init();
  const RNA_SceneHooks saved = RNA_scene_hooks;
  RNA_scene_hooks = {};
  creator_scene_hooks_install();

  Scene *scene = QKE_scene_add("Scene");
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->nodetree, nullptr);
  PointerRNA ptr;
  RNA_pointer_make_for_id(&scene->id, &ptr);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "use_nodes");
  RNA_property_boolean_write(&ptr, prop, 1);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);

  bNodeTree *tree = scene->nodetree;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->type, NTREE_COMPOSIT);
  ASSERT_EQ(QVI_list_count(&tree->nodes), 2);
  ASSERT_EQ(QVI_list_count(&tree->links), 1);
  const bNodeLink *link = static_cast<const bNodeLink *>(tree->links.first);
  EXPECT_EQ(link->fromnode->type, 221); /* Render Layers */
  EXPECT_EQ(link->fromnode->id, &scene->id);
  EXPECT_EQ(link->fromsock, link->fromnode->outputs.first);
  EXPECT_EQ(link->tonode->type, 222); /* Composite */
  EXPECT_EQ(link->tosock, link->tonode->inputs.first);

  /* Off and on again keeps the tree the scene has. */
  RNA_property_boolean_write(&ptr, prop, 0);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  RNA_property_boolean_write(&ptr, prop, 1);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  EXPECT_EQ(scene->nodetree, tree);

  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  RNA_shutdown();
  QKE_node_system_free();
  RNA_scene_hooks = saved;
}

TEST(CreatorSceneHooks, ChangedTreeRerunsItsUsersInCompositingTrees)
{
  QKE_kernel_init();
  QKE_globals_init();
  QKE_node_system_init();
  QKE_node_hooks_install();
  const RNA_NodeEditorHooks saved = RNA_node_editor_hooks;
  RNA_node_editor_hooks = {};
  creator_scene_hooks_install();
  ASSERT_NE(RNA_node_editor_hooks.tree_changed, nullptr);

  bNodeTree *group = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *inner = QKE_node_add(group, 213, nullptr, nullptr); /* Map Value */
  ASSERT_NE(inner, nullptr);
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
  for (bNode *node : {inner, gnode, plain, elsewhere}) {
    node->need_exec = 0;
  }

  RNA_node_editor_hooks.tree_changed(QKE_globals.main, group, inner);
  EXPECT_EQ(inner->need_exec, 1);
  EXPECT_EQ(gnode->need_exec, 1) << "the group node that leads into the changed tree";
  EXPECT_EQ(plain->need_exec, 0);
  EXPECT_EQ(elsewhere->need_exec, 0);

  /* A texture tree whose texture node leads back into itself is flagged. */
  Tex *tex = MEM_calloc_struct<Tex>("Tex");
  bNodeTree *tex_tree = MEM_calloc_struct<bNodeTree>("bNodeTree");
  tex_tree->type = NTREE_TEXTURE;
  tex->use_nodes = 1;
  tex->nodetree = tex_tree;
  bNode *self = MEM_calloc_struct<bNode>("bNode");
  self->type = 403;
  self->id = &tex->id;
  QVI_list_push_back(&tex_tree->nodes, self);
  RNA_node_editor_hooks.tree_changed(QKE_globals.main, tex_tree, self);
  EXPECT_EQ(self->custom2, 1);
  QVI_list_free_links(&tex_tree->nodes);
  MEM_free_block(tex_tree);
  MEM_free_block(tex);

  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  QKE_node_tree_free(group);
  MEM_free_block(group);
  QKE_node_system_free();
  RNA_node_editor_hooks = saved;
}

} // namespace
