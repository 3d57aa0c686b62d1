#include <cmath>
#include <cstring>

#include "RE_texture.h"
#include "node_test_fixture.h"
#include "texture_nodes.h"
#include "texture_types.h"

/* Evaluates a texture tree at a point and gives back the colour (r, g, b, a). */
class TextureTreeTest : public NodeTest {
 protected:
  TextureSampleResult eval(bNodeTree *t, float x, float y, float z, short which = 0)
  {
    TextureSampleResult res = {};
    res.red = res.green = res.blue = res.alpha = -1.0f;
    float co[3] = {x, y, z}, dx[3] = {}, dy[3] = {};
    QKE_node_texture_execute(t, &res, co, dx, dy, 0, 0, nullptr, which, 1, 0, nullptr, nullptr);
    return res;
  }
  bNodeTree *single(int type, bNode **r_node)
  {
    bNodeTree *t = tree(NTREE_TEXTURE);
    bNode *node = QKE_node_add(t, type, nullptr, nullptr);
    bNode *o = QKE_node_add(t, TEX_NODE_OUTPUT, nullptr, nullptr);
    link(t, node, 0, o, 0);
    QKE_node_tree_solve_order(t);
    *r_node = node;
    return t;
  }
};

TEST_F(TextureTreeTest, OutputIndicesAndNames)
{
  bNodeTree *t = tree(NTREE_TEXTURE);
  bNode *first = QKE_node_add(t, TEX_NODE_OUTPUT, nullptr, nullptr);
  bNode *second = QKE_node_add(t, TEX_NODE_OUTPUT, nullptr, nullptr);
  EXPECT_STREQ(static_cast<TexNodeOutput *>(first->storage)->name, "Default");
  EXPECT_EQ(first->custom1, 1);
  EXPECT_STREQ(static_cast<TexNodeOutput *>(second->storage)->name, "Default.001");
  EXPECT_EQ(second->custom1, 2);
  bNode *copy = QKE_node_copy(t, second, 0);
  EXPECT_STREQ(static_cast<TexNodeOutput *>(copy->storage)->name, "Default.002");
  EXPECT_EQ(copy->custom1, 3);
  QKE_node_free(t, copy);
  QKE_node_free(t, second);

  /* index 0 reads the output of index 1; index 2 without such an output leaves the result */
  in(first, 0)->ns.vec[0] = 0.25f;
  QKE_node_tree_solve_order(t);
  TextureSampleResult res = eval(t, 0, 0, 0, 0);
  EXPECT_EQ(res.red, 0.25f);
  EXPECT_EQ(res.uses_alpha, 1);
  res = eval(t, 0, 0, 0, 2);
  EXPECT_EQ(res.red, -1.0f);
  QKE_node_tree_end_exec(t);
}

TEST_F(TextureTreeTest, CheckerTakesTheCellAboveOnABorder)
{
  bNode *checker;
  bNodeTree *t = single(TEX_NODE_CHECKER, &checker);
  in(checker, 2)->ns.vec[0] = 0.5f;
  /* cells: colour 1 (red) where x and y cells agree with z's parity */
  EXPECT_EQ(eval(t, 0.25f, 0.25f, 0.25f).green, 1.0f); /* (0,0,0): colour 2 */
  EXPECT_EQ(eval(t, 0.75f, 0.25f, 0.25f).green, 0.0f); /* (1,0,0): colour 1 */
  EXPECT_EQ(eval(t, 0.5f, 0.25f, 0.25f).green, 0.0f);  /* on the border: the cell above */
  EXPECT_EQ(eval(t, 0.4999f, 0.25f, 0.25f).green, 1.0f);
  QKE_node_tree_end_exec(t);
}

TEST_F(TextureTreeTest, CheckerOfNoSizeOrATinyOneIsColourTwo)
{
  bNode *checker;
  bNodeTree *t = single(TEX_NODE_CHECKER, &checker);
  /* every cell index is then past any int (or not a number): all taken as even */
  const struct {
    float size, x, y, z;
  } cases[] = {
      {0.0f, 0.3f, 0.2f, 0.1f},
      {0.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, -0.3f, 0.2f, -0.1f},
      {1e-30f, 0.3f, -0.2f, 0.1f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " at " << c.x << ", " << c.y << ", " << c.z);
    in(checker, 2)->ns.vec[0] = c.size;
    EXPECT_EQ(eval(t, c.x, c.y, c.z).green, 1.0f);
  }
  /* and a cell of an ordinary size far out keeps its parity */
  in(checker, 2)->ns.vec[0] = 1.0f;
  EXPECT_EQ(eval(t, 3.5f, 0.5f, 0.5f).green, 0.0f);
  EXPECT_EQ(eval(t, -3.5f, 0.5f, 0.5f).green, 1.0f); /* floor gives -4 */
  QKE_node_tree_end_exec(t);
}

TEST_F(TextureTreeTest, BricksOffsetEverySecondRow)
{
  bNode *bricks;
  bNodeTree *t = single(TEX_NODE_BRICKS, &bricks);
  EXPECT_EQ(bricks->custom3, 0.5f);
  EXPECT_EQ(bricks->custom4, 1.0f);
  bricks->custom1 = 2;
  bricks->custom2 = 2;
  /* row height 0.25, brick width 0.5: with the offset, x = 0.26 sits in mortar-free brick
   * interior in rows 1, 3 but at x + 0.25 in rows 0, 2, 4 */
  auto mortar_at = [&](float x, int row) {
    const TextureSampleResult r = eval(t, x, row * 0.25f + 0.125f, 0.0f);
    return r.red == 0.0f && r.green == 0.0f && r.blue == 0.0f;
  };
  for (int row = 0; row < 5; row++) {
    const bool shifted = row % 2 == 0;
    /* x = 0.25 is a brick edge (mortar) exactly when the row is shifted by 0.25 */
    EXPECT_EQ(mortar_at(0.255f, row), shifted) << row;
    EXPECT_EQ(mortar_at(0.005f, row), !shifted) << row;
  }
  QKE_node_tree_end_exec(t);
}

TEST_F(TextureTreeTest, TextureNodeOnItsOwnTextureDrawsTheMarker)
{
  Tex tex = {};
  QVI_str_copy_bounded(tex.id.name, "TEself", sizeof(tex.id.name));
  bNode *node;
  bNodeTree *t = single(TEX_NODE_TEXTURE, &node);
  tex.use_nodes = 1;
  tex.nodetree = t;
  node->id = &tex.id;
  QKE_node_texture_check_cycles(t);
  EXPECT_EQ(node->custom2, 1);
  EXPECT_EQ(node->custom1, 0);
  TextureSampleResult on = eval(t, 0.3f, 0.305f, 0.0f);
  EXPECT_EQ(on.red, 1.0f);
  EXPECT_EQ(on.green, 1.0f);
  TextureSampleResult off = eval(t, 0.3f, 0.5f, 0.0f);
  EXPECT_EQ(off.red, 1.0f);
  EXPECT_EQ(off.green, 0.0f);
  QKE_node_tree_end_exec(t);
  node->id = nullptr;
}

TEST_F(TextureTreeTest, ColourInputsConvertValuesAndVectors)
{
  bNodeTree *t = tree(NTREE_TEXTURE);
  bNode *coord = QKE_node_add(t, TEX_NODE_COORD, nullptr, nullptr);
  bNode *o = QKE_node_add(t, TEX_NODE_OUTPUT, nullptr, nullptr);
  link(t, coord, 0, o, 0);
  QKE_node_tree_solve_order(t);
  TextureSampleResult res = eval(t, 0.5f, -1.0f, 0.0f);
  EXPECT_EQ(res.red, 0.75f);
  EXPECT_EQ(res.green, 0.0f);
  EXPECT_EQ(res.blue, 0.5f);
  EXPECT_EQ(res.alpha, 1.0f);
  QKE_node_tree_end_exec(t);
}

TEST_F(TextureTreeTest, TranslateMovesTheEvaluationPoint)
{
  bNodeTree *t = tree(NTREE_TEXTURE);
  bNode *coord = QKE_node_add(t, TEX_NODE_COORD, nullptr, nullptr);
  bNode *translate = QKE_node_add(t, TEX_NODE_TRANSLATE, nullptr, nullptr);
  bNode *o = QKE_node_add(t, TEX_NODE_OUTPUT, nullptr, nullptr);
  link(t, coord, 0, translate, 0);
  link(t, translate, 0, o, 0);
  in(translate, 1)->ns.vec[0] = 0.5f;
  QKE_node_tree_solve_order(t);
  EXPECT_EQ(eval(t, 0.0f, 0.0f, 0.0f).red, 0.75f);
  QKE_node_tree_end_exec(t);
}

TEST_F(TextureTreeTest, TimeFollowsTheFrameRangeAndImageWithoutImageLeavesItsOutput)
{
  bNode *time;
  bNodeTree *t = single(TEX_NODE_CURVE_TIME, &time);
  EXPECT_EQ(time->custom1, 1);
  EXPECT_EQ(time->custom2, 250);
  /* the default curve is the identity: the value is the fraction of the range */
  const struct {
    int frame;
    float expected;
  } cases[] = {{1, 0.0f}, {250, 1.0f}, {500, 1.0f}};
  for (const auto &c : cases) {
    TextureSampleResult res = {};
    float co[3] = {}, d[3] = {};
    QKE_node_texture_execute(t, &res, co, d, d, 0, 0, nullptr, 0, c.frame, 0, nullptr, nullptr);
    EXPECT_NEAR(res.red, c.expected, 1e-4f) << c.frame;
  }
  QKE_node_tree_end_exec(t);

  bNode *image;
  bNodeTree *u = single(TEX_NODE_IMAGE, &image);
  ASSERT_NE(image->storage, nullptr);
  out(image, 0)->ns.vec[0] = 0.0f;
  EXPECT_EQ(eval(u, 0.2f, 0.2f, 0.0f).red, 0.0f); /* the output's own zero, nothing sampled */
  QKE_node_tree_end_exec(u);
}

/* A texture tree is time-dependent through a Time node of its own or one inside a group. */
TEST_F(TextureTreeTest, TimeNodesTagTheTreeAndTheirGroups)
{
  bNodeTree *plain = tree(NTREE_TEXTURE);
  bNode *checker = QKE_node_add(plain, TEX_NODE_CHECKER, nullptr, nullptr);
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(QKE_node_tree_texture_tag_time_dependent(plain), 0);
  EXPECT_EQ(QKE_node_tree_texture_tag_time_dependent(nullptr), 0);

  bNodeTree *group = tree(NTREE_TEXTURE);
  std::strcpy(group->id.name, "NTTimed");
  bNode *time = QKE_node_add(group, TEX_NODE_CURVE_TIME, nullptr, nullptr);
  ASSERT_NE(time, nullptr);
  QKE_node_group_make_type(group);
  bNodeTree *outer = tree(NTREE_TEXTURE);
  bNode *gnode = QKE_node_add(outer, NODE_GROUP, group, nullptr);
  ASSERT_NE(gnode, nullptr);
  EXPECT_EQ(QKE_node_tree_texture_tag_time_dependent(group), 1);
  EXPECT_EQ(QKE_node_tree_texture_tag_time_dependent(outer), 1);
  QKE_node_free(group, time);
  EXPECT_EQ(QKE_node_tree_texture_tag_time_dependent(outer), 0);
  QKE_node_free(outer, gnode); /* its type goes with the group tree, which is freed first */
}
