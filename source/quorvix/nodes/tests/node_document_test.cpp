/* Node trees through a document: written with their owners, read back, bound to their types;
 * links that do not join their own nodes' sockets, script nodes and settings records that are
 * too short do not survive the read. */
#include <filesystem>
#include <string>

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_texture.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "colortools_types.h"
#include "material_types.h"
#include "node_test_fixture.h"
#include "texture_types.h"

#include <unistd.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Keeps two documents alive at once: the one a test builds in QKE_globals.main and the one read
// back from disk. Both are torn down here, so tests free neither.
struct NodeDocumentTest : NodeTest {
  std::filesystem::path folder;
  // Owns the document that round_trip returns; stays null when a test never reads or the read
  // fails.
  QuorvFileData *read = nullptr;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QVO_register_datablock_types();
    QKE_node_hooks_install();
    NodeTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_nodedoc_XXXXXX").string();
    // mkdtemp overwrites the X characters in place, which is why it gets the string's writable
    // buffer. Each test thus works in a folder of its own.
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    if (read) {
      // The main is destroyed first and its pointer cleared, so that freeing the file data cannot
      // reach the destroyed main.
      QKE_main_destroy(read->main);
      read->main = nullptr;
      QVO_free_document_data(read);
    }
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    NodeTest::TearDown();
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(folder, ec);
  }
  // Writes the global document and reads it back from the same file. The result belongs to the
  // read member, so call this once per test: a second call would overwrite the only pointer to the
  // first result. Returns null when reading fails.
  Main *round_trip()
  {
    const std::string path = (folder / "nodes.quorv").string();
    EXPECT_EQ(QVO_write_file(QKE_globals.main, path.c_str(), 0, nullptr), 1);
    read = QVO_read_document_file(path.c_str(), nullptr);
    return read ? read->main : nullptr;
  }
};

TEST_F(NodeDocumentTest, MaterialAndTextureTreesComeBack)
{
  Material *ma = QKE_material_add("Nodes");
  ma->use_nodes = 1;
  ma->nodetree = QKE_node_tree_add(NTREE_SHADER);
  bNode *geometry = QKE_node_add(ma->nodetree, 108, nullptr, nullptr);
  bNode *curves = QKE_node_add(ma->nodetree, 111, nullptr, nullptr);
  bNode *output = QKE_node_add(ma->nodetree, 1, nullptr, nullptr);
  // A value inside the node's own storage record, to show that this record is written and bound
  // again with its node.
  QVI_str_copy_bounded(static_cast<NodeGeometry *>(geometry->storage)->uvname, "UVMap", 32);
  link(ma->nodetree, geometry, 6, curves, 1);
  link(ma->nodetree, curves, 0, output, 0);
  // This socket has no link, so its typed-in value is the only thing the round trip can preserve
  // for it.
  in(output, 1)->ns.vec[0] = 0.5f;
  QKE_node_tree_solve_order(ma->nodetree);

  Tex *tex = QKE_texture_add("Pattern");
  tex->use_nodes = 1;
  tex->nodetree = QKE_node_tree_add(NTREE_TEXTURE);
  bNode *checker = QKE_node_add(tex->nodetree, 402, nullptr, nullptr);
  bNode *tex_output = QKE_node_add(tex->nodetree, 401, nullptr, nullptr);
  link(tex->nodetree, checker, 0, tex_output, 0);

  Main *back = round_trip();
  ASSERT_NE(back, nullptr);
  Material *ma_back = static_cast<Material *>(back->materials.first);
  ASSERT_NE(ma_back->nodetree, nullptr);
  bNodeTree *t = ma_back->nodetree;
  ASSERT_EQ(QVI_list_count(&t->nodes), 3);
  EXPECT_EQ(QVI_list_count(&t->links), 2);
  bNode *geometry_back = QKE_node_find_by_name(t, "Geometry");
  bNode *curves_back = QKE_node_find_by_name(t, "RGB Curves");
  bNode *output_back = QKE_node_find_by_name(t, "Output");
  ASSERT_TRUE(geometry_back && curves_back && output_back);
  EXPECT_EQ(geometry_back->typeinfo->type, 108);
  EXPECT_STREQ(static_cast<NodeGeometry *>(geometry_back->storage)->uvname, "UVMap");
  // The curve points were never edited; this reaches through the storage into the nested curve
  // data, which has to come back as well.
  EXPECT_EQ(static_cast<CurveMapping *>(curves_back->storage)->cm[0].totpoint, 2);
  EXPECT_EQ(in(output_back, 1)->ns.vec[0], 0.5f);
  QKE_node_tree_solve_order(t);
  // The link must lead to the node of the tree just read, not to the one in the document that was
  // written, which is still in memory.
  EXPECT_EQ(in(output_back, 0)->link->fromnode, curves_back);

  Tex *tex_back = static_cast<Tex *>(back->textures.first);
  ASSERT_NE(tex_back->nodetree, nullptr);
  bNode *tex_output_back = QKE_node_find_by_name(tex_back->nodetree, "Output");
  ASSERT_NE(tex_output_back, nullptr);
  // The test never sets this name: it is what the output node's storage got when the node was
  // added.
  EXPECT_STREQ(static_cast<TexNodeOutput *>(tex_output_back->storage)->name, "Default");
  EXPECT_EQ(QVI_list_count(&tex_back->nodetree->links), 1);
}

TEST_F(NodeDocumentTest, ScriptNodesAndStrayLinksAreDroppedOnLoad)
{
  Material *ma = QKE_material_add("Nodes");
  ma->use_nodes = 1;
  ma->nodetree = QKE_node_tree_add(NTREE_SHADER);
  bNodeTree *t = ma->nodetree;
  bNode *rgb = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *script = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *output = QKE_node_add(t, 1, nullptr, nullptr);
  // Made as an ordinary RGB node and only then relabelled, so it has valid sockets and a valid
  // type while the file records it as a script node.
  script->type = NODE_DYNAMIC;
  QVI_str_copy_bounded(script->name, "Scripted", sizeof(script->name));
  link(t, rgb, 0, output, 0);
  /* a link whose socket belongs to another node than its from-node */
  QKE_node_link_add(t, script, out(rgb, 0), output, in(output, 1));

  // The message about the removed node is printed during the read, so stdout is captured around
  // the whole round trip.
  CaptureStdout();
  Main *back = round_trip();
  const std::string printed = GetCapturedStdout();
  ASSERT_NE(back, nullptr);
  EXPECT_NE(printed.find("Error: Node type Scripted doesn't exist anymore, removed\n"),
            std::string::npos)
      << printed;
  bNodeTree *t_back = static_cast<Material *>(back->materials.first)->nodetree;
  ASSERT_NE(t_back, nullptr);
  // The RGB and output nodes remain. Of the two links only the one from RGB into output 0 is kept,
  // as its sockets belong to the nodes it names.
  EXPECT_EQ(QVI_list_count(&t_back->nodes), 2);
  ASSERT_EQ(QVI_list_count(&t_back->links), 1);
  const bNodeLink *kept = static_cast<bNodeLink *>(t_back->links.first);
  EXPECT_STREQ(kept->fromnode->name, "RGB");
  // Gives the node back the type it was added with before TearDown frees the source document.
  script->type = 101;
}

/* A group that holds a group node of a group listed before it (groups inside groups are not
 * supported, but a document may hold them): the document loads, and freeing the groups in list
 * order frees the earlier group's type before the node that still names it. */
TEST_F(NodeDocumentTest, AGroupHoldingAnEarlierGroupLoadsAndFrees)
{
  Material *ma = QKE_material_add("Nodes");
  ma->use_nodes = 1;
  ma->nodetree = QKE_node_tree_add(NTREE_SHADER);
  bNodeTree *t = ma->nodetree;
  bNode *rgb = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *invert = QKE_node_add(t, 119, nullptr, nullptr);
  bNode *output = QKE_node_add(t, 1, nullptr, nullptr);
  link(t, rgb, 0, invert, 1);
  link(t, invert, 0, output, 0);
  // Grouping takes the selected nodes, so everything is deselected before the one wanted node is
  // selected. Returns the new group's tree, or null when grouping was refused.
  auto group_of = [&](bNode *node) {
    for (bNode *n = static_cast<bNode *>(t->nodes.first); n; n = n->next) {
      n->flag &= ~NODE_SELECT;
    }
    node->flag |= NODE_SELECT;
    bNode *gnode = QKE_node_group_make(QKE_globals.main, t);
    return gnode ? reinterpret_cast<bNodeTree *>(gnode->id) : nullptr;
  };
  // The order of these two calls matters: the group made first is the one the second will hold a
  // node of.
  bNodeTree *first = group_of(invert);
  bNodeTree *second = group_of(rgb);
  ASSERT_TRUE(first && second);
  ASSERT_NE(QKE_node_add(second, NODE_GROUP, first, nullptr), nullptr);

  CaptureStdout();
  Main *back = round_trip();
  // Whatever loading prints is dropped; only the loaded result counts here.
  GetCapturedStdout();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(QVI_list_count(&back->node_groups), 2);
  /* TearDown frees both documents' groups. */
}

TEST_F(NodeDocumentTest, AHundredThousandNodeChainLoadsAndSorts)
{
  Material *ma = QKE_material_add("Chain");
  ma->use_nodes = 1;
  ma->nodetree = QKE_node_tree_add(NTREE_SHADER);
  bNodeTree *t = ma->nodetree;
  // Added the normal way to obtain a type and its sockets, then taken out of the list so it is no
  // part of the chain. The chain's nodes copy its type and skip the naming that adding a node
  // does.
  bNode *proto = QKE_node_add(t, 105, nullptr, nullptr);
  QVI_list_unlink(&t->nodes, proto);
  const int count = 100000;
  bNode *previous = nullptr;
  for (int a = 0; a < count; a++) {
    bNode *node = MEM_calloc_struct<bNode>("new node");
    node->type = proto->type;
    node->typeinfo = proto->typeinfo;
    QKE_node_sockets_from_type(node, proto->typeinfo);
    /* last in the chain first in the list: the sort walks the whole chain from it */
    QVI_list_push_front(&t->nodes, node);
    if (previous) {
      // Data flows from the older node to the newer one, while the list runs from newest to
      // oldest: the stored order is exactly the reverse of the sorted one.
      QKE_node_link_add(t, previous, out(previous, 0), node, in(node, 0));
    }
    previous = node;
  }
  // Back into the list first, because QKE_node_free is given the tree along with the node and the
  // prototype was unlinked from it above.
  QVI_list_push_back(&t->nodes, proto);
  QKE_node_free(t, proto);

  Main *back = round_trip();
  ASSERT_NE(back, nullptr);
  bNodeTree *t_back = static_cast<Material *>(back->materials.first)->nodetree;
  ASSERT_NE(t_back, nullptr);
  EXPECT_EQ(QVI_list_count(&t_back->nodes), count);
  // A chain has one link fewer than nodes: 99,999 for 100,000.
  EXPECT_EQ(QVI_list_count(&t_back->links), count - 1);
  /* sorted on load: the chain's start, without input links, comes first */
  const bNode *first = static_cast<bNode *>(t_back->nodes.first);
  EXPECT_EQ(first->level, NODE_LEVEL_UNLINKED);
  // The chain's end feeds nothing, so it is the root of the sort at level 1 and comes last.
  EXPECT_EQ(static_cast<bNode *>(t_back->nodes.last)->level, 1);
}
