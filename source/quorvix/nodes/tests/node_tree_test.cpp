/*
 * Checks how node trees are built, linked, sorted, verified and taken apart, without executing a
 * node. The tests take their trees from the fixture, write to nodes and sockets directly, then
 * call a tree function and read the structures back. The type lists filled at setup decide which
 * nodes can be added. Socket links are shared state: sorting sets them and removal clears them.
 * Error messages count as results, so stdout is captured around the calls that print them.
 */
#include <string>

#include "node_composite_exec.h"
#include "node_intern.h"
#include "node_test_fixture.h"
#include "scene_types.h"
#include "texture_types.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST_F(NodeTest, TreeKindsAreNamedAndUnknownKindsStayEmpty)
{
  const struct {
    int kind;
    const char *name;
  } cases[] = {{NTREE_SHADER, "NTShader Nodetree"},
               {NTREE_COMPOSIT, "NTCompositing Nodetree"},
               {NTREE_TEXTURE, "NTTexture Nodetree"}};
  for (const auto &c : cases) {
    bNodeTree *t = tree(c.kind);
    EXPECT_STREQ(t->id.name, c.name);
    EXPECT_TRUE(t->init & NTREE_TYPE_INIT);
  }
  // The message is printed while the tree is made, so the capture has to start before tree(3).
  CaptureStdout();
  bNodeTree *other = tree(3);
  EXPECT_EQ(GetCapturedStdout(), "Error: no type definitions for nodes\n");
  EXPECT_STREQ(other->id.name, "");
}

TEST_F(NodeTest, SecondNodeOfATypeIsNumbered)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *a = QKE_node_add(t, 115, nullptr, nullptr);
  bNode *b = QKE_node_add(t, 115, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_STREQ(a->name, "Math");
  EXPECT_STREQ(b->name, "Math.001");
  EXPECT_EQ(b->flag & NODE_SELECT, NODE_SELECT);
  EXPECT_EQ(b->miniwidth, 42.0f);
  EXPECT_EQ(b->width, 120.0f);
}

TEST_F(NodeTest, UnregisteredTypesAndGroupsWithoutTreeAddNothing)
{
  bNodeTree *t = tree(NTREE_SHADER);
  EXPECT_EQ(QKE_node_add(t, 999, nullptr, nullptr), nullptr);
  EXPECT_EQ(QKE_node_add(t, NODE_GROUP, nullptr, nullptr), nullptr);
  EXPECT_EQ(QKE_node_add(t, NODE_DYNAMIC, nullptr, nullptr), nullptr);
  EXPECT_EQ(t->nodes.first, nullptr);
}

/* The data-block argument names a script node's text only: an ordinary type given some other
 * block (here a zeroed scene, as a Render Layers caller might pass) matches no type and adds
 * nothing, without reading the block; the scene is set on the added node instead. */
TEST_F(NodeTest, OrdinaryTypesGivenADataBlockAddNothing)
{
  static Scene scene; /* zeroed */
  bNodeTree *t = tree(NTREE_COMPOSIT);
  // The list begins with the group type, so this loop also tries NODE_GROUP with a block but no
  // tree.
  for (bNodeType *nt : node_list<bNodeType>(*QKE_node_type_list(NTREE_COMPOSIT))) {
    EXPECT_EQ(QKE_node_add(t, nt->type, nullptr, &scene.id), nullptr) << nt->name;
  }
  EXPECT_EQ(QKE_node_add(t, NODE_GROUP, reinterpret_cast<bNodeTree *>(&scene), &scene.id),
            nullptr)
      << "a scene is no node tree";
  EXPECT_EQ(t->nodes.first, nullptr);
  bNode *layers = QKE_node_add(t, CMP_NODE_R_LAYERS, nullptr, nullptr);
  ASSERT_NE(layers, nullptr);
  layers->id = &scene.id;
  QKE_node_tree_solve_order(t);
  EXPECT_EQ(QKE_node_tree_tag_time_dependent(t), 1);
}

TEST_F(NodeTest, InputLinkIsSetByTheNextSort)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *rgb = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *output = QKE_node_add(t, 1, nullptr, nullptr);
  bNodeLink *l = link(t, rgb, 0, output, 0);
  // Adding a link only puts it in the tree; the receiving socket still points at nothing until the
  // sort. Removal needs no second sort to clear the pointer.
  EXPECT_EQ(in(output, 0)->link, nullptr);
  QKE_node_tree_solve_order(t);
  EXPECT_EQ(in(output, 0)->link, l);
  QKE_node_link_remove(t, l);
  EXPECT_EQ(in(output, 0)->link, nullptr);
}

TEST_F(NodeTest, RemovingAFeedingNodeTagsTheReceiverOnlyInCompositingTrees)
{
  for (int kind : {NTREE_SHADER, NTREE_COMPOSIT}) {
    bNodeTree *t = tree(kind);
    /* compositor records carry no sockets yet: give the pair one socket each */
    const int from_type = kind == NTREE_SHADER ? 101 : 202;
    const int to_type = kind == NTREE_SHADER ? 1 : 222;
    bNode *from = QKE_node_add(t, from_type, nullptr, nullptr);
    bNode *to = QKE_node_add(t, to_type, nullptr, nullptr);
    if (kind == NTREE_COMPOSIT) {
      // One template serves both ends, as link() looks sockets up by index and needs a socket 0 on
      // either node.
      bNodeSocketType st = {SOCK_RGBA, 0, "Image", 0, 0, 0, 1, 0, 1, nullptr, nullptr, 0};
      QKE_node_socket_make(&from->outputs, &st);
      QKE_node_socket_make(&to->inputs, &st);
    }
    link(t, from, 0, to, 0);
    // Cleared after linking, so a 1 found below can only come from freeing the feeding node.
    to->need_exec = 0;
    QKE_node_free(t, from);
    EXPECT_EQ(to->need_exec, kind == NTREE_COMPOSIT ? 1 : 0) << kind;
    // The link goes with its node in both kinds of tree; only the tag differs.
    EXPECT_EQ(t->links.first, nullptr);
  }
}

TEST_F(NodeTest, PreviewPixelsAndZeroSizedRequests)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *node = QKE_node_add(t, 1, nullptr, nullptr);
  QKE_node_preview_init(node, 4, 2);
  ASSERT_NE(node->preview, nullptr);
  unsigned char *rect = node->preview->rect;
  // Channels are clamped and rounded to the nearest byte: -1 gives 0, 0.5 * 255 = 127.5 gives 128,
  // 0.9981 * 255 = 254.5 gives 255 and 0.2 * 255 gives 51. Truncation would give 127 and 254 for
  // the middle two.
  const float col[4] = {-1.0f, 0.5f, 0.9981f, 0.2f};
  QKE_node_preview_set_pixel(node, col, 1, 1);
  QKE_node_preview_set_pixel(node, col, 4, 0); /* outside: ignored */
  // Four bytes a pixel and four pixels a row: column 1 of row 1 is pixel 5, at byte 20.
  const unsigned char *px = rect + 4 * (1 * 4 + 1);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 128);
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[3], 51);
  // A request with a zero side keeps the existing buffer and its size, so rect stays valid.
  QKE_node_preview_init(node, 0, 7);
  EXPECT_EQ(node->preview->rect, rect);
  EXPECT_EQ(node->preview->xsize, 4);
}

TEST_F(NodeTest, TypeListsInRegistrationOrder)
{
  ListBase *shaders = QKE_node_type_list(NTREE_SHADER);
  ListBase *textures = QKE_node_type_list(NTREE_TEXTURE);
  ListBase *composit = QKE_node_type_list(NTREE_COMPOSIT);
  for (ListBase *list : {shaders, textures, composit}) {
    bNodeType *first = static_cast<bNodeType *>(list->first);
    EXPECT_EQ(first->type, NODE_GROUP);
    EXPECT_STREQ(first->name, "Group");
  }
  EXPECT_EQ(QVI_list_count(shaders), 1 + 22 + 1);
  EXPECT_EQ(QVI_list_count(textures), 1 + 33);
  EXPECT_EQ(QVI_list_count(composit), 1 + 63);
  // Index 19 holds an entry with type 0 and a null name, between types 106 and 119. Code that
  // walks the shader list must not take every name for a string.
  bNodeType *after_texture = static_cast<bNodeType *>(QVI_list_link_at(shaders, 19));
  EXPECT_EQ(static_cast<bNodeType *>(QVI_list_link_at(shaders, 18))->type, 106);
  EXPECT_EQ(after_texture->type, 0);
  EXPECT_EQ(after_texture->name, nullptr);
  EXPECT_EQ(after_texture->next->type, 119);
  EXPECT_STREQ(static_cast<bNodeType *>(QVI_list_link_at(composit, 63))->name, "Lens Distortion");

  // A copy of a type that is already listed is not added, so the count stays at 24 and the list
  // does not end up holding this local variable.
  bNodeType again = *static_cast<bNodeType *>(shaders->last);
  QKE_node_type_register(shaders, &again);
  EXPECT_EQ(QVI_list_count(shaders), 24);
}

TEST_F(NodeTest, LoadingResolvesTypesAndRemovesUnknownAndScriptNodes)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *keep = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *gone = QKE_node_add(t, 115, nullptr, nullptr);
  bNode *script = QKE_node_add(t, 101, nullptr, nullptr);
  // Types are changed only after the nodes exist, because QKE_node_add refuses unregistered
  // numbers and NODE_DYNAMIC without a block.
  gone->type = 777;
  script->type = NODE_DYNAMIC;
  // The message prints the node's own name, not that of its type, so this name tells the two
  // removals apart.
  QVI_str_copy_bounded(script->name, "Dyn", sizeof(script->name));
  CaptureStdout();
  QKE_node_tree_verify_types(t);
  EXPECT_EQ(GetCapturedStdout(),
            "Error: Node type Math doesn't exist anymore, removed\n"
            "Error: Node type Dyn doesn't exist anymore, removed\n");
  EXPECT_EQ(t->nodes.first, keep);
  EXPECT_EQ(t->nodes.last, keep);

  /* a tree of an unknown kind loses every node */
  bNodeTree *odd = tree(NTREE_SHADER);
  QKE_node_add(odd, 101, nullptr, nullptr);
  // The kind changes after the node is in, so that there is something to lose.
  odd->type = 3;
  CaptureStdout();
  QKE_node_tree_verify_types(odd);
  const std::string printed = GetCapturedStdout();
  // rfind from position 0 tests for a prefix; other messages may follow it.
  EXPECT_EQ(printed.rfind("Error: no type definitions for nodes\n", 0), 0u);
  EXPECT_EQ(odd->nodes.first, nullptr);
  // Back to a known kind before TearDown frees the tree.
  odd->type = NTREE_SHADER;
}

TEST_F(NodeTest, SocketVerificationKeepsMatchesAndRebuildsTheRest)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *value = QKE_node_add(t, 102, nullptr, nullptr);
  bNode *mix = QKE_node_add(t, 103, nullptr, nullptr);
  link(t, value, 0, mix, 1);
  // Without this sort the socket's link would still be null, and the check for a lost link below
  // would prove nothing.
  QKE_node_tree_solve_order(t);
  /* a renamed input gets a fresh socket with its default and loses its link */
  QVI_str_copy_bounded(in(mix, 1)->name, "Old Name", 32);
  // Differs from the default of 0.5, so the check below can tell a fresh socket from a kept one.
  in(mix, 1)->ns.vec[0] = 0.9f;
  /* a retyped input keeps its floats */
  in(mix, 2)->type = SOCK_VALUE;
  in(mix, 2)->ns.vec[0] = 0.1f;
  // The fourth float is set too, to show that the whole vector survives the change of type and not
  // just the first value.
  in(mix, 2)->ns.vec[3] = 0.7f;
  QKE_node_tree_verify_types(t);
  EXPECT_STREQ(in(mix, 1)->name, "Color1");
  EXPECT_EQ(in(mix, 1)->ns.vec[0], 0.5f);
  EXPECT_EQ(in(mix, 1)->link, nullptr);
  EXPECT_EQ(t->links.first, nullptr);
  EXPECT_EQ(in(mix, 2)->type, SOCK_RGBA);
  EXPECT_EQ(in(mix, 2)->ns.vec[0], 0.1f);
  EXPECT_EQ(in(mix, 2)->ns.vec[3], 0.7f);
  EXPECT_EQ(in(mix, 0)->limit, 1);
  EXPECT_EQ(out(mix, 0)->limit, NODE_LINK_LIMIT_UNLIMITED);
}

TEST_F(NodeTest, ActiveNodesAndDataBlocks)
{
  bNodeTree *t = tree(NTREE_SHADER);
  Tex tex_a = {}, tex_b = {};
  QVI_str_copy_bounded(tex_a.id.name, "TEa", sizeof(tex_a.id.name));
  QVI_str_copy_bounded(tex_b.id.name, "TEb", sizeof(tex_b.id.name));
  bNode *a = QKE_node_add(t, 106, nullptr, nullptr);
  bNode *b = QKE_node_add(t, 106, nullptr, nullptr);
  a->id = &tex_a.id;
  b->id = &tex_b.id;
  // Making a node active also makes it the active one for its kind of data block, which the ID_TE
  // lookup below relies on.
  QKE_node_set_active(t, a);
  EXPECT_EQ(QKE_node_get_active(t), a);
  EXPECT_EQ(QKE_node_get_active_id(t, ID_TE), a);
  // Finds the node by its block and moves the mark: b gains it and a loses it.
  EXPECT_EQ(QKE_node_set_active_id(t, ID_TE, &tex_b.id), 1);
  EXPECT_EQ(QKE_node_get_active_id(t, ID_TE), b);
  EXPECT_FALSE(a->flag & NODE_ACTIVE_ID);
  QKE_node_clear_active_id(t, ID_TE);
  EXPECT_EQ(QKE_node_get_active_id(t, ID_TE), nullptr);
  // The textures are locals and are gone when TearDown frees the tree, so the nodes must let go of
  // them here.
  a->id = b->id = nullptr;
}
