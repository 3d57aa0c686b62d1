/* Node trees, nodes and sockets, colour ramps, curve mappings and scopes through the data-access
 * layer: refinement, names made unique with the curves following, paths, socket values and
 * ranges, the per-type node settings and the updates that reach the owners. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QVI_listbase.h"
#include "QKE_render_result.h"
#include "QKE_scene.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "colortools_types.h"
#include "fcurve_types.h"
#include "image_types.h"
#include "material_types.h"
#include "node_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cmath>
#include <string>
#include <vector>

// Builds a node tree by hand and hands out pointers into it. A test adds nodes with add_node(),
// gives them storage from owned(), writes through node_ptr(), runs update() and asks changed()
// which nodes were marked.
class RNANodeTreeTest : public RNADataTest
{
protected:
  // A member of the fixture and not a block of the main database, so TearDown takes it apart by
  // hand. A test that links it into the main database must unlink it again before it ends.
  bNodeTree tree = {};
  Scene *scene = nullptr;
  // The blocks handed out by owned(), freed together in TearDown.
  std::vector<void *> blocks;

  /* The tree is the compositing tree of a scene, so the node editor marks its changed nodes to
   * run again. */
  void SetUp() override
  {
    RNADataTest::SetUp();
    // The name starts with the two-letter type code, so the visible name is "Tree".
    QVI_str_copy_bounded(tree.id.name, "NTTree", sizeof(tree.id.name));
    tree.type = NTREE_COMPOSIT;
    scene = QKE_scene_add("Scene");
    scene->use_nodes = 1;
    scene->nodetree = &tree;
    RNA_notifier_record_clear();
  }
  void TearDown() override
  {
    // The scene must let go of the tree before the base tear-down, because the tree is part of
    // this object and cannot be freed as a block.
    scene->nodetree = nullptr;
    for (bNode *node = static_cast<bNode *>(tree.nodes.first); node; node = node->next) {
      // The sockets go before their nodes, since the heads of the socket lists lie inside the
      // nodes.
      QVI_list_free_links(&node->inputs);
      QVI_list_free_links(&node->outputs);
    }
    QVI_list_free_links(&tree.nodes);
    // Runs after the lists are gone. Node storage comes from owned() and is freed here, not with
    // the nodes.
    for (void *block : blocks) {
      MEM_free_block(block);
    }
    RNADataTest::TearDown();
  }

  // Returns a zeroed block that lives until TearDown. A test must neither free it nor link it into
  // tree.nodes, whose links are freed separately, or it would be freed twice.
  template <typename T> T *owned(const char *tag)
  {
    T *block = MEM_calloc_struct<T>(tag);
    blocks.push_back(block);
    return block;
  }

  // The name is taken as given and is not made unique. Storage stays null until the test sets it.
  bNode *add_node(short type, const char *name, int inputs = 0, int outputs = 0)
  {
    bNode *node = MEM_calloc_struct<bNode>("bNode");
    node->type = type;
    QVI_str_copy_bounded(node->name, name, sizeof(node->name));
    for (int i = 0; i < inputs + outputs; i++) {
      bNodeSocket *sock = MEM_calloc_struct<bNodeSocket>("bNodeSocket");
      // The inputs are filled first: with 1 input and 2 outputs, socket 0 becomes the input and
      // sockets 1 and 2 the outputs.
      QVI_list_push_back(i < inputs ? &node->inputs : &node->outputs, sock);
    }
    QVI_list_push_back(&tree.nodes, node);
    return node;
  }

  /* The nodes the node editor marked to run again, in the tree's order; clears the marks. */
  std::vector<bNode *> changed()
  {
    std::vector<bNode *> marked;
    for (bNode *node = static_cast<bNode *>(tree.nodes.first); node; node = node->next) {
      if (node->need_exec) {
        marked.push_back(node);
      }
      // The mark is cleared on each node, marked or not, so the next call reports only what
      // happened in between.
      node->need_exec = 0;
    }
    return marked;
  }

  // The pointer starts as a general "Node" and is refined by the node's type. The node need not be
  // linked into the tree for this, but the tree is always given as the owner.
  PointerRNA node_ptr(bNode *node)
  {
    PointerRNA ptr;
    RNA_pointer_make(&tree.id, rna_struct("Node"), node, &ptr);
    return ptr;
  }

  std::string path_of(PointerRNA ptr)
  {
    char *path = RNA_path_from_id_to_struct_build(&ptr);
    // A std::string cannot be built from a null pointer, so a missing path gets a text of its own
    // that tests can compare.
    if (!path) {
      return "<none>";
    }
    std::string out = path;
    MEM_free_block(path);
    return out;
  }

  // Runs the update of a property without writing it, so a test can check the write and the update
  // apart. A failed lookup ends this helper but not the test.
  void update(PointerRNA *ptr, const char *name)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
    ASSERT_NE(prop, nullptr) << name;
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr, prop);
  }
};


TEST_F(RNANodeTreeTest, NodesAndSocketsRefineByType)
{
  // Types 123 and 500 have no struct of their own and must fall back to the general "Node".
  const struct {
    short type;
    const char *expected;
  } nodes[] = {
      {2, "NodeGroup"},
      {123, "Node"},
      {500, "Node"},
      {204, "CompositorNodeMixRGB"},
      {238, "CompositorNodeChannelMatte"},
      {109, "ShaderNodeMapping"},
      {404, "TextureNodeBricks"},
  };
  for (const auto &c : nodes) {
    bNode node = {};
    node.type = c.type;
    EXPECT_STREQ(RNA_struct_identifier_get(node_ptr(&node).type), c.expected) << c.type;
  }
  // The value property belongs to the refined socket structs, so a socket of unknown type must
  // offer no "default_value" at all.
  const struct {
    short type;
    const char *expected;
    bool has_value;
  } sockets[] = {
      {SOCK_VALUE, "ValueNodeSocket", true},
      {SOCK_VECTOR, "VectorNodeSocket", true},
      {SOCK_RGBA, "RGBANodeSocket", true},
      {3, "UnknownType", false},
  };
  for (const auto &c : sockets) {
    bNodeSocket sock = {};
    sock.type = c.type;
    PointerRNA ptr;
    RNA_pointer_make(&tree.id, rna_struct("NodeSocket"), &sock, &ptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
    EXPECT_EQ(RNA_struct_lookup_property(&ptr, "default_value") != nullptr, c.has_value) << c.type;
  }
}

TEST_F(RNANodeTreeTest, RenameIsUniqueMarksTheNameAndMovesCurves)
{
  // Occupies "Mix", so that renaming "Blur" to it below has to end as "Mix.001".
  add_node(204, "Mix");
  bNode *node = add_node(204, "Blur");
  bAction *act = QKE_action_create("Act");
  tree.adt = MEM_calloc_struct<AnimData>("AnimData");
  tree.adt->action = act;
  act->id.us++;
  // Linked into the main database for the length of this test. The lines at the end undo this and
  // free the animation data, since neither may outlive the test.
  QVI_list_push_back(&QKE_globals.main->node_groups, &tree);
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->rna_path = QVI_str_dup("nodes[\"Blur\"].location");
  QVI_list_push_back(&act->curves, fcu);

  PointerRNA ptr = node_ptr(node);
  RNA_string_set(&ptr, "name", "Mix");
  update(&ptr, "name");
  EXPECT_STREQ(node->name, "Mix.001");
  EXPECT_TRUE(node->flag & 0x400);
  // The curve must follow to the unique name. With plain "Mix" it would move the other node.
  EXPECT_STREQ(fcu->rna_path, "nodes[\"Mix.001\"].location");
  EXPECT_EQ(changed(), std::vector<bNode *>{node}) << "the node update follows the rename";
  QVI_list_unlink(&QKE_globals.main->node_groups, &tree);
  MEM_free_block(tree.adt);
  tree.adt = nullptr;
}

TEST_F(RNANodeTreeTest, LocationClampsAndSocketValuesKeepWhatIsWritten)
{
  bNode *mix = add_node(204, "Mix", 1, 2);
  PointerRNA ptr = node_ptr(mix);
  // Both axes are clamped to 10000 either way, so 20000 and -20000 are stored as 10000 and -10000.
  const float far[2] = {20000.0f, -20000.0f};
  RNA_float_set_array(&ptr, "location", far);
  EXPECT_EQ(mix->locx, 10000.0f);
  EXPECT_EQ(mix->locy, -10000.0f);

  bNodeSocket *in = static_cast<bNodeSocket *>(mix->inputs.first);
  // The limits belong to the socket itself, so the range of "default_value" differs from one
  // socket to another and has to be asked for through its pointer.
  in->ns.min = 0.0f;
  in->ns.max = 1.0f;
  PointerRNA sock;
  RNA_pointer_make(&tree.id, rna_struct("NodeSocket"), in, &sock);
  PropertyRNA *value = RNA_struct_lookup_property(&sock, "default_value");
  float lo = -1, hi = -1;
  RNA_property_float_hard_range(&sock, value, &lo, &hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 1.0f);
  const float five[1] = {5.0f};
  RNA_property_float_write_array(&sock, value, five);
  // The range of 0 to 1 is reported but not enforced by the write, so 5 is stored as it is.
  EXPECT_EQ(in->ns.vec[0], 5.0f);
  update(&sock, "default_value");
  // The update of a socket marks the node that holds it.
  EXPECT_EQ(changed(), std::vector<bNode *>{mix});

  /* Sockets of no node: no path and no update. */
  bNodeSocket stray = {};
  PointerRNA stray_ptr;
  RNA_pointer_make(&tree.id, rna_struct("NodeSocket"), &stray, &stray_ptr);
  EXPECT_EQ(path_of(stray_ptr), "<none>");
  // Throws away any marks still set, so that the empty result below speaks for the next update
  // alone.
  changed();
  update(&stray_ptr, "default_value");
  EXPECT_TRUE(changed().empty());
}

TEST_F(RNANodeTreeTest, PathsOfNodesAndSockets)
{
  bNode *mix = add_node(204, "Mix", 2, 2);
  EXPECT_EQ(path_of(node_ptr(mix)), "nodes[\"Mix\"]");
  PointerRNA sock;
  // The index counts within the socket's own list. The second output is outputs[1], although two
  // inputs were made before it.
  RNA_pointer_make(&tree.id, rna_struct("NodeSocket"), QVI_list_link_at(&mix->outputs, 1), &sock);
  EXPECT_EQ(path_of(sock), "nodes[\"Mix\"].outputs[1]");
  RNA_pointer_make(&tree.id, rna_struct("NodeSocket"), QVI_list_link_at(&mix->inputs, 1), &sock);
  EXPECT_EQ(path_of(sock), "nodes[\"Mix\"].inputs[1]");
}

TEST_F(RNANodeTreeTest, ShaderAndTextureNodeSettings)
{
  tree.type = NTREE_SHADER;
  bNode *mapping = add_node(109, "Mapping");
  TexMapping *map = owned<TexMapping>("TexMapping");
  // A zeroed mapping has a size of 0, which would scale the matrix to nothing and hide the
  // rotation.
  map->size[0] = map->size[1] = map->size[2] = 1.0f;
  mapping->storage = map;
  PointerRNA ptr = node_ptr(mapping);
  // The angle is in degrees: 90 about X gives a sine of 1 in mat[1][2] and a cosine of 0 in
  // mat[1][1].
  const float rot[3] = {90.0f, 0.0f, 0.0f};
  RNA_float_set_array(&ptr, "rotation", rot);
  update(&ptr, "rotation");
  EXPECT_NEAR(map->mat[1][2], 1.0f, 1e-6f) << "a quarter turn about X takes Y to Z";
  EXPECT_NEAR(map->mat[1][1], 0.0f, 1e-6f);
  const float before = map->mat[1][2];
  // The rotation is changed behind the layer's back. If the update of "minimum" rebuilt the
  // matrix, mat[1][2] would drop from 1 to 0 and the comparison below would fail.
  map->rot[0] = 0.0f;
  const float lows[3] = {-1.0f, -1.0f, -1.0f};
  RNA_float_set_array(&ptr, "minimum", lows);
  update(&ptr, "minimum");
  EXPECT_EQ(map->mat[1][2], before) << "the limits leave the matrix";
  EXPECT_EQ(map->min[0], -1.0f);

  bNode *geometry = add_node(108, "Geometry");
  geometry->storage = owned<NodeGeometry>("NodeGeometry");
  PointerRNA gptr = node_ptr(geometry);
  // The name is stored as given, with no check that such a layer exists.
  RNA_string_set(&gptr, "uv_layer", "NoSuchLayer");
  EXPECT_STREQ(static_cast<NodeGeometry *>(geometry->storage)->uvname, "NoSuchLayer");

  tree.type = NTREE_TEXTURE;
  bNode *bricks = add_node(404, "Bricks");
  PointerRNA bptr = node_ptr(bricks);
  // Both writes fall outside the limits of the brick node: a frequency of 1 is raised to 2 and a
  // squash of 120 is lowered to 99.
  RNA_int_set(&bptr, "offset_frequency", 1);
  RNA_float_set(&bptr, "squash", 120.0f);
  EXPECT_EQ(bricks->custom1, 2);
  EXPECT_EQ(bricks->custom4, 99.0f);
}

TEST_F(RNANodeTreeTest, DataBlockPointersMoveOneUser)
{
  Tex *a = owned<Tex>("Tex");
  Tex *b = owned<Tex>("Tex");
  QVI_str_copy_bounded(a->id.name, "TEA", sizeof(a->id.name));
  QVI_str_copy_bounded(b->id.name, "TEB", sizeof(b->id.name));
  // One user each to begin with, so that the counts show the pointer's user moving: a goes from 1
  // to 2 and back to 1, while b goes from 1 to 2. No update is run, so the write alone has to do
  // this.
  a->id.us = b->id.us = 1;
  bNode *node = add_node(106, "Texture");
  PointerRNA ptr = node_ptr(node);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "texture");
  ASSERT_NE(prop, nullptr);
  PointerRNA value;
  RNA_pointer_make_for_id(&a->id, &value);
  RNA_property_pointer_write(&ptr, prop, value);
  EXPECT_EQ(a->id.us, 2);
  RNA_pointer_make_for_id(&b->id, &value);
  RNA_property_pointer_write(&ptr, prop, value);
  EXPECT_EQ(a->id.us, 1);
  EXPECT_EQ(b->id.us, 2);
  EXPECT_EQ(node->id, &b->id);

  /* The render layers node names its scene without counting it. */
  Scene *scene = owned<Scene>("Scene");
  // This local scene hides the fixture's member of the same name, which still holds the
  // compositing tree and is the one TearDown uses.
  QVI_str_copy_bounded(scene->id.name, "SCShot", sizeof(scene->id.name));
  scene->id.us = 1;
  bNode *layers = add_node(221, "Layers");
  PointerRNA lptr = node_ptr(layers);
  RNA_pointer_make_for_id(&scene->id, &value);
  RNA_property_pointer_write(&lptr, RNA_struct_lookup_property(&lptr, "scene"), value);
  EXPECT_EQ(layers->id, &scene->id);
  EXPECT_EQ(scene->id.us, 1);
}

/* A group node may not be given a tree that holds, through groups at any depth, the tree the
 * node sits in: its evaluation would go round for ever. Trees that loop among themselves
 * elsewhere are still walked to an end. */
TEST_F(RNANodeTreeTest, GroupRefusesATreeThatHoldsItsOwnTree)
{
  // These trees stand outside the main database. Their node lists are not freed link by link,
  // which is why hold() may fill them with blocks from owned().
  auto group_tree = [this](const char *name) {
    bNodeTree *group = owned<bNodeTree>("bNodeTree");
    QVI_str_copy_bounded(group->id.name, name, sizeof(group->id.name));
    group->id.us = 1;
    return group;
  };
  auto hold = [this](bNodeTree *within, bNodeTree *held) {
    bNode *node = owned<bNode>("bNode");
    // Type 2 is the group node, and its id is the tree it stands for. The held tree's users are
    // not raised here.
    node->type = 2;
    node->id = &held->id;
    QVI_list_push_back(&within->nodes, node);
  };
  bNodeTree *inner = group_tree("NTInner"), *outer = group_tree("NTOuter");
  bNodeTree *plain = group_tree("NTPlain"), *ring = group_tree("NTRing");
  bNodeTree *other = group_tree("NTOther");
  hold(inner, &tree);
  // The harmless group comes before the one that leads back to the fixture's tree, so a search
  // that stopped after the first group would miss it.
  hold(outer, plain);
  hold(outer, inner);
  // These two hold each other and never reach the fixture's tree. A search that did not remember
  // the trees it had visited would go round here without end.
  hold(ring, other);
  hold(other, ring);

  // A refused value comes with a reason that names the tree without its type code, except for the
  // tree itself, which is refused without one.
  const struct {
    const char *name;
    bNodeTree *value;
    bool taken;
    const char *reason;
  } rows[] = {
      {"the tree itself", &tree, false, ""},
      {"a group holding the tree", inner, false,
       "node tree \"Inner\" holds this group node, a group cannot hold itself"},
      {"the tree two groups down", outer, false,
       "node tree \"Outer\" holds this group node, a group cannot hold itself"},
      {"groups in a ring of their own", ring, true, ""},
      {"a group of plain nodes", plain, true, ""},
      {"none", nullptr, true, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    bNodeTree *before = other;
    bNode *node = add_node(2, "Group");
    // Each row starts from a node that already has a tree, so a refusal shows as that tree still
    // being in place. The user is counted by hand because the field is set directly.
    node->id = &before->id;
    before->id.us++;
    PointerRNA ptr = node_ptr(node);
    PointerRNA value = {};
    if (row.value) {
      RNA_pointer_make_for_id(&row.value->id, &value);
    }
    const int users = row.value ? row.value->id.us : 0;
    char reason[256] = "";
    // Taking the reason also removes it, so this empties what an earlier write may have left
    // behind. The buffer is then reset, so an old text in it cannot pass for a new reason.
    RNA_property_refusal_take(reason, int(sizeof(reason)));
    RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "nodetree"), value);
    reason[0] = '\0';
    RNA_property_refusal_take(reason, int(sizeof(reason)));
    EXPECT_STREQ(reason, row.reason);
    EXPECT_EQ(node->id, row.taken ? (row.value ? &row.value->id : nullptr) : &before->id);
    // The tree the node started with is left out, as the write itself changes its users. For the
    // others an accepted value gains one user and a refused one gains none.
    if (row.value && row.value != before) {
      EXPECT_EQ(row.value->id.us, users + (row.taken ? 1 : 0));
    }
    // The node is removed so that the next row begins with the tree holding no groups. It has no
    // sockets or storage, so freeing the block is enough.
    QVI_list_unlink(&tree.nodes, node);
    MEM_free_block(node);
  }
}

TEST_F(RNANodeTreeTest, RampPathsByOwner)
{
  Material *ma = owned<Material>("Material");
  QVI_str_copy_bounded(ma->id.name, "MAMat", sizeof(ma->id.name));
  ma->ramp_col = owned<ColorBand>("ColorBand");
  ma->ramp_spec = owned<ColorBand>("ColorBand");
  // The material has both ramps, and they are of the same type. The path must therefore come from
  // which of the two the pointer refers to.
  ma->ramp_col->tot = ma->ramp_spec->tot = 4;
  PointerRNA ma_ptr = id_pointer(&ma->id);
  PointerRNA ramp = RNA_pointer_get(&ma_ptr, "specular_ramp");
  EXPECT_EQ(path_of(ramp), "specular_ramp");
  PointerRNA element;
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &ramp, RNA_struct_lookup_property(&ramp, "elements"), 2, &element));
  EXPECT_EQ(path_of(element), "specular_ramp.elements[2]");
  EXPECT_EQ(path_of(RNA_pointer_get(&ma_ptr, "diffuse_ramp")), "diffuse_ramp");

  Tex *tex = owned<Tex>("Tex");
  QVI_str_copy_bounded(tex->id.name, "TETex", sizeof(tex->id.name));
  tex->coba = owned<ColorBand>("ColorBand");
  // With two elements, index 1 is the last one. The lookup of index 2 at the end must fail, even
  // though the block is large enough for more.
  tex->coba->tot = 2;
  PointerRNA tex_ptr = id_pointer(&tex->id);
  PointerRNA tramp = RNA_pointer_get(&tex_ptr, "color_ramp");
  EXPECT_EQ(path_of(tramp), "color_ramp");
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &tramp, RNA_struct_lookup_property(&tramp, "elements"), 1, &element));
  EXPECT_EQ(path_of(element), "color_ramp.elements[1]");
  EXPECT_FALSE(RNA_property_collection_find_by_index(
      &tramp, RNA_struct_lookup_property(&tramp, "elements"), 2, &element));
}

TEST_F(RNANodeTreeTest, RampOfATreeUpdatesEachRampNode)
{
  // Types 104, 205 and 408 are the ramp nodes of the three kinds of tree, while the mix node is
  // there to stay unmarked.
  bNode *shader_ramp = add_node(104, "A");
  bNode *comp_ramp = add_node(205, "B");
  add_node(204, "Mix");
  bNode *tex_ramp = add_node(408, "C");
  ColorBand *coba = owned<ColorBand>("ColorBand");
  coba->tot = 2;
  comp_ramp->storage = coba;
  PointerRNA node = node_ptr(comp_ramp);
  PointerRNA ramp = RNA_pointer_get(&node, "color_ramp");
  ASSERT_EQ(ramp.data, coba);
  RNA_enum_set_identifier(&ramp, "interpolation", "CONSTANT");
  EXPECT_EQ(coba->ipotype, 4);
  update(&ramp, "interpolation");
  // The edited ramp belongs to the second node alone, yet the update marks all three ramp nodes,
  // in the order of the tree.
  EXPECT_EQ(changed(), (std::vector<bNode *>{shader_ramp, comp_ramp, tex_ramp}));
  PointerRNA element;
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &ramp, RNA_struct_lookup_property(&ramp, "elements"), 1, &element));
  // The path of a ramp inside a tree does not name its node.
  EXPECT_EQ(path_of(element), "color_ramp.elements[1]");
}

TEST_F(RNANodeTreeTest, CurveMappingLevelsCurvesAndClipRanges)
{
  CurveMapping *cumap = owned<CurveMapping>("CurveMapping");
  // Tear-down frees the mapping block but not what it points to, so the points can live on the
  // stack.
  CurveMapPoint points[2] = {};
  cumap->cm[0].curve = points;
  cumap->cm[0].totpoint = 2;
  cumap->cm[2].curve = points;
  cumap->cm[2].totpoint = 2;
  cumap->clipr.xmin = -1.0f;
  cumap->clipr.xmax = 2.0f;
  PointerRNA ptr;
  RNA_pointer_make(nullptr, rna_struct("CurveMapping"), cumap, &ptr);
  // Curve 1 is missing between curves 0 and 2. The count stops at the first gap and gives 1, not
  // 2.
  EXPECT_EQ(RNA_property_collection_count(&ptr, RNA_struct_lookup_property(&ptr, "curves")), 1);

  const float grey[3] = {0.5f, 0.5f, 0.5f};
  const float white[3] = {1.0f, 0.5f, 0.25f};
  RNA_float_set_array(&ptr, "black_level", grey);
  RNA_float_set_array(&ptr, "white_level", white);
  // Each factor is 1 divided by white minus black: 1 / (1.0 - 0.5) is 2 and 1 / (0.25 - 0.5) is
  // -4. In the middle channel the levels are equal, and the factor is 0 instead of a division by
  // zero.
  EXPECT_FLOAT_EQ(cumap->bwmul[0], 2.0f);
  EXPECT_EQ(cumap->bwmul[1], 0.0f);
  EXPECT_FLOAT_EQ(cumap->bwmul[2], -4.0f);

  PropertyRNA *min_x = RNA_struct_lookup_property(&ptr, "clip_min_x");
  float lo = 0, hi = 0;
  // The upper limit reported for the minimum is the current maximum, 2, while the lower one is
  // fixed at -100.
  RNA_property_float_hard_range(&ptr, min_x, &lo, &hi);
  EXPECT_EQ(lo, -100.0f);
  EXPECT_EQ(hi, 2.0f);
  RNA_float_set(&ptr, "clip_min_x", 50.0f);
  EXPECT_EQ(cumap->clipr.xmin, 50.0f) << "a write clamps to -100..100 only";
  RNA_float_set(&ptr, "clip_min_x", 500.0f);
  EXPECT_EQ(cumap->clipr.xmin, 100.0f);
}

TEST_F(RNANodeTreeTest, ScopesUpdateClearsOk)
{
  Scopes *scopes = owned<Scopes>("Scopes");
  PointerRNA ptr;
  RNA_pointer_make(nullptr, rna_struct("Scopes"), scopes, &ptr);
  // The two alpha settings leave ok at 1. The other three clear it, so the flag has to be set
  // again before each row.
  const struct {
    const char *property;
    int ok_after;
  } cases[] = {{"waveform_alpha", 1}, {"vectorscope_alpha", 1}, {"accuracy", 0},
               {"waveform_mode", 0}, {"use_full_resolution", 0}};
  for (const auto &c : cases) {
    scopes->ok = 1;
    update(&ptr, c.property);
    EXPECT_EQ(scopes->ok, c.ok_after) << c.property;
  }
  EXPECT_STREQ(RNA_struct_identifier_get(RNA_pointer_get(&ptr, "histogram").type), "Histogram");
}

TEST_F(RNANodeTreeTest, CompositorSettingsOfTheStorage)
{
  bNode *glare = add_node(301, "Glare");
  NodeGlare *ng = owned<NodeGlare>("NodeGlare");
  glare->storage = ng;
  PointerRNA ptr = node_ptr(glare);
  // "streaks" and "rotate_45" share one field: 5 is 101 in binary, so its lowest bit is set and
  // the switch reads as on.
  RNA_int_set(&ptr, "streaks", 5);
  EXPECT_EQ(ng->angle, 5);
  EXPECT_TRUE(RNA_boolean_get(&ptr, "rotate_45")) << "bit 0x1 of the same field";
  // A signed byte would turn 170 into -86, so reading back the same number shows that the byte is
  // taken as unsigned.
  RNA_float_set(&ptr, "angle_offset", 170.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "angle_offset"), 170.0f) << "a byte field holds 0 to 255";

  bNode *balance = add_node(260, "Balance");
  NodeColorBalance *cb = owned<NodeColorBalance>("NodeColorBalance");
  balance->storage = cb;
  PointerRNA bptr = node_ptr(balance);
  const float lift[3] = {0.1f, 0.2f, 0.3f};
  RNA_float_set_array(&bptr, "lift", lift);
  float offset[3] = {};
  // "lift" and "offset" are two names for the same stored values, so what is written to one is
  // read from the other. In the same way "slope" writes to gain.
  RNA_float_get_array(&bptr, "offset", offset);
  EXPECT_EQ(std::vector<float>(offset, offset + 3), std::vector<float>(lift, lift + 3));
  const float slope[3] = {2.0f, 2.0f, 2.0f};
  RNA_float_set_array(&bptr, "slope", slope);
  EXPECT_EQ(cb->gain[1], 2.0f);

  bNode *map_value = add_node(213, "Map");
  TexMapping *map = owned<TexMapping>("TexMapping");
  map_value->storage = map;
  PointerRNA mptr = node_ptr(map_value);
  // The offset of this node is an array of length 1, unlike the three values in the mapping struct
  // behind it. The one-element array below is therefore long enough.
  EXPECT_EQ(RNA_property_dimension_length_at(&mptr, RNA_struct_lookup_property(&mptr, "offset"), 0), 1);
  const float shift[1] = {4.0f};
  RNA_float_set_array(&mptr, "offset", shift);
  EXPECT_EQ(map->loc[0], 4.0f);

  /* A node without its record reads zeros and ignores writes. */
  bNode *bare = add_node(301, "Bare");
  PointerRNA bare_ptr = node_ptr(bare);
  RNA_int_set(&bare_ptr, "streaks", 7);
  EXPECT_EQ(RNA_int_get(&bare_ptr, "streaks"), 0);
}

TEST_F(RNANodeTreeTest, LayerListsOfImageAndRenderLayersNodes)
{
  // Turns the layer list into "value:identifier:name" texts. The loop stops at the count or at an
  // entry without an identifier, and the free flag tells whether the caller has to release the
  // list.
  auto items = [this](bNode *node) {
    PointerRNA ptr = node_ptr(node);
    const EnumPropertyItem *list = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(nullptr, &ptr, RNA_struct_lookup_property(&ptr, "layer"), &list,
                                &count, &free);
    std::vector<std::string> out;
    for (int i = 0; i < count && list[i].identifier; i++) {
      out.push_back(std::to_string(list[i].value) + ":" + list[i].identifier + ":" + list[i].name);
    }
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(list));
    }
    return out;
  };
  bNode *image_node = add_node(220, "Image");
  image_node->storage = owned<ImageUser>("ImageUser");
  EXPECT_TRUE(items(image_node).empty()) << "no image, no layers";

  Image *ima = owned<Image>("Image");
  QVI_str_copy_bounded(ima->id.name, "IMRender", sizeof(ima->id.name));
  ima->id.us = 1;
  RenderResult *rr = owned<RenderResult>("RenderResult");
  const char *names[] = {"Fore", "Mid", "Back"};
  for (const char *name : names) {
    RenderLayer *layer = owned<RenderLayer>("RenderLayer");
    QVI_str_copy_bounded(layer->name, name, sizeof(layer->name));
    QVI_list_push_back(&rr->layers, layer);
  }
  // The list needs both an image and its render result. Until both are there it is empty, and then
  // it numbers the layers from 0 in the order of the result.
  image_node->id = &ima->id;
  EXPECT_TRUE(items(image_node).empty()) << "an image without a render result";
  ima->rr = rr;
  EXPECT_EQ(items(image_node), (std::vector<std::string>{"0:Fore:Fore", "1:Mid:Mid",
                                                         "2:Back:Back"}));
  // The result is taken off the image and its list emptied before tear-down, so that no links are
  // left to layers that are freed as separate blocks.
  ima->rr = nullptr;
  rr->layers = {nullptr, nullptr};

  bNode *layers_node = add_node(221, "Layers");
  EXPECT_TRUE(items(layers_node).empty());
}

TEST_F(RNANodeTreeTest, KeyingThresholdsFollowEachOther)
{
  bNode *key = add_node(238, "Key");
  NodeChroma *c = owned<NodeChroma>("NodeChroma");
  key->storage = c;
  PointerRNA ptr = node_ptr(key);
  // "high" is stored in t1 and "low" in t2, and low may not exceed high. Setting high to 0.2 below
  // a low of 0.5 pulls low down to 0.2. Setting low to 0.9 above a high of 0.6 stops at 0.6 and
  // leaves high alone.
  const struct {
    float t1, t2;
    const char *property;
    float value, t1_after, t2_after;
  } cases[] = {
      {0.6f, 0.5f, "high", 0.2f, 0.2f, 0.2f},
      {0.6f, 0.1f, "high", 0.8f, 0.8f, 0.1f},
      {0.6f, 0.1f, "low", 0.9f, 0.6f, 0.6f},
      {0.6f, 0.5f, "low", 0.3f, 0.6f, 0.3f},
  };
  for (const auto &k : cases) {
    // Set in the struct directly, so that the link between the two setters cannot disturb the
    // starting values.
    c->t1 = k.t1;
    c->t2 = k.t2;
    RNA_float_set(&ptr, k.property, k.value);
    EXPECT_EQ(c->t1, k.t1_after) << k.property << " " << k.value;
    EXPECT_EQ(c->t2, k.t2_after) << k.property << " " << k.value;
  }

  bNode *chroma = add_node(237, "Chroma");
  NodeChroma *cc = owned<NodeChroma>("NodeChroma");
  chroma->storage = cc;
  PointerRNA cptr = node_ptr(chroma);
  // "acceptance" uses the same t1 field as "high" does above, but in another type of node.
  RNA_float_set(&cptr, "acceptance", 200.0f);
  EXPECT_EQ(cc->t1, 200.0f) << "the thresholds are not clamped";
}

TEST_F(RNANodeTreeTest, ChannelKeyOffersTheChannelsOfItsColorSpace)
{
  bNode *key = add_node(238, "Key");
  key->storage = owned<NodeChroma>("NodeChroma");
  PointerRNA ptr = node_ptr(key);
  auto offered = [&](const char *property) {
    const EnumPropertyItem *list = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(nullptr, &ptr, RNA_struct_lookup_property(&ptr, property), &list,
                                &count, &free);
    std::string out;
    for (int i = 0; i < count && list[i].identifier; i++) {
      // Each entry ends with a space, hence the trailing spaces in the expected texts.
      out += std::to_string(list[i].value) + list[i].identifier + "/" + list[i].name + " ";
    }
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(list));
    }
    return out;
  };
  // The values run from 1 to 3 in each color space and only their labels change. A space outside
  // the four known ones must give an empty list and not the channels of another.
  const struct {
    short space;
    const char *expected;
  } cases[] = {
      {1, "1R/R 2G/G 3B/B "},
      {2, "1H/H 2S/S 3V/V "},
      {3, "1Y/Y 2U/U 3V/V "},
      {4, "1Y/Y 2CB/Cb 3CR/Cr "},
      {5, ""},
  };
  for (const auto &c : cases) {
    // The color space is read again at each request, so changing the field is enough to change
    // what both properties offer.
    key->custom1 = c.space;
    EXPECT_EQ(offered("channel"), c.expected) << c.space;
    EXPECT_EQ(offered("limit_channel"), c.expected) << c.space;
  }
}

TEST_F(RNANodeTreeTest, DefocusUsesTheZBufferWhileItsBitIsClear)
{
  bNode *defocus = add_node(244, "Defocus");
  NodeDefocus *d = owned<NodeDefocus>("NodeDefocus");
  defocus->storage = d;
  PointerRNA ptr = node_ptr(defocus);
  // The property is the reverse of the stored bit: 0 reads as true and 1 as false.
  d->no_zbuf = 0;
  EXPECT_TRUE(RNA_boolean_get(&ptr, "use_zbuffer"));
  d->no_zbuf = 1;
  EXPECT_FALSE(RNA_boolean_get(&ptr, "use_zbuffer"));
  // Bit 0x2 is set beforehand to show that it survives. Turning the buffer off adds bit 0x1, and 2
  // becomes 3.
  d->no_zbuf = 2;
  RNA_boolean_set(&ptr, "use_zbuffer", 0);
  EXPECT_EQ(d->no_zbuf, 3) << "only bit 0x1 changes";
  // The lower limit is 16, so a write of 4 is stored as 16.
  RNA_int_set(&ptr, "samples", 4);
  EXPECT_EQ(d->samples, 16);
}
