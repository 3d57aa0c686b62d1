/* Adding nodes from the menu and from image files, the open group through a document, and the
 * Render Layers buttons. */
#include "node_fixture.h"

#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_style.h"

#include "scene_types.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// Each test starts on an empty compositing tree that the editor shows as its owner's tree, with
// nothing open. The tree comes from tree(), so the base fixture frees it, and t must not be freed
// in a test.
class NodeAddTest : public NodeEditorTest
{
protected:
  void SetUp() override
  {
    NodeEditorTest::SetUp();
    t = tree(NTREE_COMPOSIT);
    show(t, SNODE_TREE_COMPOSITING);
  }
  // Reads the last entry of the report list, so the newest message counts and earlier ones may
  // stay in the list. With no report at all it gives an empty string.
  std::string report()
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r ? r->message : "";
  }
  bNodeTree *t = nullptr;
};

TEST_F(NodeAddTest, AddFileReportsWhatItCannotDo)
{
  wmOperator *o = op("NODE_OT_add_file");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(report(), "Not an Image.") << "neither path nor name";
  RNA_string_set(o->ptr, "name", "Nothing");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(report(), "Not an Image.") << "no such image";

  Image *ima = QKE_image_viewer_get_or_create(NODE_VIEWER_IMAGE_TYPE, "Viewer Node");
  RNA_string_set(o->ptr, "name", ima->id.name + 2);
  // The image is valid now, but the space claims to be a shader editor while the shown tree is a
  // compositing one. This reaches the second message, and the count of 0 proves that no half-made
  // node stays in the tree.
  snode.treetype = SNODE_TREE_SHADER;
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(report(), "Could not add an image node.");
  EXPECT_EQ(QVI_list_count(&t->nodes), 0);

  snode.treetype = SNODE_TREE_COMPOSITING;
  snode.mx = 40;
  snode.my = 10;
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  auto *node = static_cast<bNode *>(t->nodes.first);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->type, CMP_NODE_IMAGE);
  EXPECT_EQ(node->id, &ima->id);
  // The cursor is at my = 10 and the node lands at 70, so its origin is put 60 units above the
  // cursor.
  EXPECT_FLOAT_EQ(node->locy, 70.0f);
  // The node lets go of the image before the fixture frees the tree, so freeing the node has no
  // image to deal with.
  node->id = nullptr;
}

TEST_F(NodeAddTest, MenuChoiceLinksIntoTheSelectionAndLeavesOnlyTheNewNode)
{
  bNode *a = add(t, 213, 0, 0), *b = add(t, 213, 400, 0);
  a->flag |= NODE_SELECT;
  // New nodes arrive selected, so b is deselected by hand. With a alone selected, the single
  // expected link can only start at a.
  b->flag &= ~NODE_SELECT;
  snode.mx = 200;
  node_add_menu_apply(&snode, scene, 213);
  ASSERT_EQ(QVI_list_count(&t->nodes), 3);
  auto *added = static_cast<bNode *>(t->nodes.last);
  EXPECT_TRUE(added->flag & NODE_SELECT);
  EXPECT_FALSE(a->flag & NODE_SELECT);
  ASSERT_EQ(QVI_list_count(&t->links), 1);
  auto *link = static_cast<bNodeLink *>(t->links.first);
  EXPECT_EQ(link->fromnode, a);
  EXPECT_EQ(link->tonode, added);
}

TEST_F(NodeAddTest, GroupEntriesCountEveryTreeButListOnlyTheEditorsKind)
{
  Main *main = QKE_globals.main;
  bNodeTree *shader = QKE_node_tree_add(NTREE_SHADER);
  bNodeTree *compo = QKE_node_tree_add(NTREE_COMPOSIT);
  // The first two characters are the type prefix. The menu leaves them out, which is why
  // "NTCompoGroup" is listed as "CompoGroup".
  std::strcpy(shader->id.name, "NTShaderGroup");
  std::strcpy(compo->id.name, "NTCompoGroup");
  // The shader group goes in first on purpose: it takes index 0 and the compositing group index 1.
  // The menu shows only the second, yet its code is NODE_ADD_GROUP_CODE + 1, because the code
  // counts positions in main's list and not rows in the menu.
  QVI_list_push_back(&main->node_groups, shader);
  QVI_list_push_back(&main->node_groups, compo);
  NodeAddItem items[8];
  ASSERT_EQ(node_add_menu_items(t, NODE_CLASS_GROUP, items, 8), 1);
  EXPECT_STREQ(items[0].name, "CompoGroup");
  EXPECT_EQ(items[0].code, NODE_ADD_GROUP_CODE + 1);
  // Ownership moves here: the groups leave main's list before they join the fixture's, whose
  // TearDown frees them. A tree in both lists would have two owners.
  QVI_list_unlink(&main->node_groups, shader);
  QVI_list_unlink(&main->node_groups, compo);
  trees.push_back(shader);
  trees.push_back(compo);
}

TEST_F(NodeAddTest, OpenGroupSurvivesASaveAndReload)
{
  QVO_register_datablock_types();
  ED_node_tree_create_default_compositing(scene);
  scene->use_nodes = 1;
  // Selection decides what goes into the group, so it is set outright for the whole tree first,
  // and the next loop takes the Render Layers node out again.
  for (auto *node = static_cast<bNode *>(scene->nodetree->nodes.first); node;
       node = node->next) {
    node->flag |= NODE_SELECT;
  }
  snode.id = &scene->id;
  snode.nodetree = snode.edittree = scene->nodetree;
  /* The Render Layers node can't go into a group; group the Composite alone. */
  for (auto *node = static_cast<bNode *>(scene->nodetree->nodes.first); node;
       node = node->next) {
    if (node->type == CMP_NODE_R_LAYERS) {
      node->flag &= ~NODE_SELECT;
    }
  }
  bNode *gnode = QKE_node_group_make(QKE_globals.main, scene->nodetree);
  ASSERT_NE(gnode, nullptr);
  // Toggling on a group node opens it: edittree becomes the group, while nodetree stays the
  // scene's tree.
  node_group_edit_toggle(&snode, gnode);
  ASSERT_NE(snode.edittree, snode.nodetree);

  // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
  // outlives the call; a string literal would not do.
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_nodeed_XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::string path = (folder / "group.quorv").string();
  ASSERT_EQ(QVO_write_file(QKE_globals.main, path.c_str(), 0, nullptr), 1);
  QuorvFileData *read = QVO_read_document_file(path.c_str(), nullptr);
  ASSERT_NE(read, nullptr);
  auto *back = static_cast<Scene *>(read->main->scenes.first);
  ASSERT_NE(back, nullptr);
  // A fresh space with only its tree type set knows nothing of snode. If the group still comes out
  // open, that state was found through the scene read from the file.
  SpaceNode again = {};
  again.treetype = SNODE_TREE_COMPOSITING;
  node_space_resolve_trees(&again, back);
  ASSERT_NE(again.nodetree, nullptr);
  EXPECT_NE(again.edittree, again.nodetree) << "the group is still open";
  // The reloaded group is another object than the one in memory, so names are compared and not
  // pointers.
  EXPECT_EQ(std::string(again.edittree->id.name), std::string(gnode->id->name));
  QKE_main_destroy(read->main);
  // The main has just been destroyed, so the pointer is cleared before the rest of the file data
  // is freed and can't lead to it a second time.
  read->main = nullptr;
  QVO_free_document_data(read);
  std::filesystem::remove_all(folder);
}

// Defines just enough of a render operator for a button to refer to: its id name and the two
// string properties read back below. It has no exec callback, so it can be offered but not run.
void render_stand_in(wmOperatorType *ot)
{
  ot->idname = "RENDER_OT_render";
  ot->ui_name = "Render";
  RNA_def_string_prop(ot->props_struct, "layer", "", 64, "Layer", "");
  RNA_def_string_prop(ot->props_struct, "scene", "", 64, "Scene", "");
}

TEST_F(NodeAddTest, RenderLayersButtonsOfferARenderOfTheirLayerAndScene)
{
  // The type has to be registered before the layout runs, since the button is found below by the
  // operator type it holds.
  WM_operatortype_register(render_stand_in);
  std::strcpy(scene->id.name, "SCShot");
  bNode *rl = add(t, CMP_NODE_R_LAYERS);
  rl->id = &scene->id;
  NodeButtonLayout fn = node_button_layout_find(NTREE_COMPOSIT, CMP_NODE_R_LAYERS);
  ASSERT_NE(fn, nullptr);
  uiBlock *block = UI_block_begin(C, &region, "node buttons test");
  ASSERT_NE(block, nullptr);
  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 120, 20, UI_style_get());
  PointerRNA ptr;
  RNA_pointer_make(&t->id, RNA_struct_find("Node"), rl, &ptr);
  fn(layout, C, &ptr);
  uiBlockPlaceLayouts(block, nullptr, nullptr);
  uiBut *render = nullptr;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->op_type && std::strcmp(but->op_type->idname, "RENDER_OT_render") == 0) {
      render = but;
    }
  }
  ASSERT_NE(render, nullptr);
  ASSERT_NE(render->op_props, nullptr);
  char value[64];
  RNA_string_get(render->op_props, "scene", value);
  // The scene is called "SCShot", and the property carries the name without its two-letter prefix.
  EXPECT_STREQ(value, "Shot");
  RNA_string_get(render->op_props, "layer", value);
  EXPECT_STRNE(value, "");
  UI_region_blocks_free(C, &region);
  // The scene belongs to the edit fixture, so the node drops its pointer before the tree is freed.
  rl->id = nullptr;
}

} // namespace

namespace
{

/* Every layout on a node of its own type names only properties the node has. */
TEST_F(NodeAddTest, EveryLayoutNamesExistingProperties)
{
  // The layouts are reached through butfunc on the node types, so they must be installed before
  // the loop tests that pointer.
  ED_node_button_funcs_init();
  std::string missing;
  for (int kind : {NTREE_SHADER, NTREE_COMPOSIT, NTREE_TEXTURE}) {
    bNodeTree *kt = tree(kind);
    ListBase *types = QKE_node_type_list(kind);
    for (auto *type = static_cast<bNodeType *>(types->first); type; type = type->next) {
      if (!type->butfunc || type->type == NODE_DYNAMIC) {
        continue;
      }
      bNode *node = QKE_node_add(kt, type->type, nullptr, nullptr);
      if (!node) {
        continue;
      }
      // The button rectangle is 120 wide, the same width that is given to the layout root below.
      node->butr = {0, 120, 0, 0};
      uiBlock *block = UI_block_begin(C, &region, "node buttons all");
      uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 120, 20, UI_style_get());
      PointerRNA ptr;
      RNA_pointer_make(&kt->id, RNA_struct_find("Node"), node, &ptr);
      // Capturing starts right before the layout call, so output from adding the node isn't blamed
      // on the layout. Both captures must end in the same round, as a stream can't be captured
      // twice at once.
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      type->butfunc(layout, C, &ptr);
      uiBlockPlaceLayouts(block, nullptr, nullptr);
      const std::string said =
          testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
      if (!said.empty()) {
        // Messages are gathered with the type number in front and compared once at the end, so one
        // run names each faulty layout instead of stopping at the first.
        missing += std::to_string(type->type) + ": " + said;
      }
      UI_region_blocks_free(C, &region);
    }
  }
  EXPECT_EQ(missing, "");
}

} // namespace

#include "QKE_text.h"

namespace
{

/* A script node without a text offers the text menu; choosing renames the node after it. */
TEST_F(NodeAddTest, ScriptNodeMenuChoosesATextAndUpdateMarksItsUsers)
{
  Text *first = QKE_text_add_empty("first");
  Text *script = QKE_text_add_empty("my_script");
  (void)first;
  bNodeTree *shader = tree(NTREE_SHADER);
  // The node is allocated and linked in by hand, without QKE_node_add, so only the fields set here
  // differ from zero. It then belongs to the tree.
  auto *node = MEM_calloc_struct<bNode>("bNode");
  node->type = NODE_DYNAMIC;
  node->butr = {0, 120, 0, 0};
  QVI_list_push_back(&shader->nodes, node);
  NodeButtonLayout fn = node_button_layout_find(NTREE_SHADER, NODE_DYNAMIC);
  ASSERT_NE(fn, nullptr);
  // Builds the buttons anew and returns the last one that has a callback, or null. The button
  // lives in the region's blocks, so it is valid only until UI_region_blocks_free.
  auto run = [&]() -> uiBut * {
    uiBlock *block = UI_block_begin(C, &region, "node buttons script");
    uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 120, 20, UI_style_get());
    PointerRNA ptr;
    RNA_pointer_make(&shader->id, RNA_struct_find("Node"), node, &ptr);
    fn(layout, C, &ptr);
    uiBlockPlaceLayouts(block, nullptr, nullptr);
    uiBut *found = nullptr;
    for (uiBlock *b = static_cast<uiBlock *>(region.uiblocks.first); b; b = b->next) {
      for (auto *but = static_cast<uiBut *>(b->buttons.first); but; but = but->next) {
        if (but->callback) {
          found = but;
        }
      }
    }
    return found;
  };
  uiBut *menu = run();
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->tip, "Browses existing choices");
  // Menu numbers count from 1: "first" is 1 and "my_script" is 2. The callback puts the number
  // back to 0 after the choice.
  node->menunr = 2;
  menu->callback(C, menu->callback_arg1, menu->callback_arg2);
  UI_region_blocks_free(C, &region);
  EXPECT_EQ(node->id, &script->id);
  EXPECT_STREQ(node->name, "my_script");
  EXPECT_TRUE(node->custom1 & 0x4);
  EXPECT_EQ(node->menunr, 0);
  EXPECT_TRUE(node->flag & NODE_ACTIVE);

  // Now that the node has a text, the same layout offers the update button in place of the menu,
  // which the tip confirms.
  uiBut *update = run();
  ASSERT_NE(update, nullptr);
  EXPECT_STREQ(update->tip, "Refresh this node (and all others that use the same script)");
  UI_region_blocks_free(C, &region);
  node->id = nullptr;
}

} // namespace
