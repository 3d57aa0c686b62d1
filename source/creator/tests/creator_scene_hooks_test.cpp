/* The slots start-up fills for the scene definitions: turning a scene's nodes on builds the
 * default compositing tree over the node library, once. */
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
}

} // namespace
