/* The compositor Time node: the default curve over its frame range, clamped outside it, and 0
 * for an empty range. */
#include <gtest/gtest.h>

#include "QKE_main.h"
#include "QVI_listbase.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"
#include "node_types.h"
#include "scene_types.h"

TEST_F(NodeTest, CompositeTimeMapsTheFrameRangeThroughItsCurve)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_TIME, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->typeinfo->execfunc, nullptr);
  ASSERT_NE(node->storage, nullptr) << "a curve mapping";
  EXPECT_EQ(node->custom1, 1);
  EXPECT_EQ(node->custom2, 250);
  struct Case {
    short start, end;
    int cfra;
    float fac;
  };
  const Case cases[] = {
      {1, 250, 1, 0.0f},   {1, 250, 250, 1.0f}, {1, 11, 6, 0.5f},
      {1, 11, -20, 0.0f},  {1, 11, 40, 1.0f},   {10, 10, 10, 0.0f},
      {20, 10, 15, 0.0f},
  };
  for (const Case &c : cases) {
    node->custom1 = c.start;
    node->custom2 = c.end;
    RenderData rd = {};
    rd.cfra = c.cfra;
    bNodeStack s_out = {};
    s_out.vec[0] = -1.0f;
    bNodeStack *out[] = {&s_out, nullptr};
    node->typeinfo->execfunc(&rd, node, nullptr, out);
    EXPECT_NEAR(s_out.vec[0], c.fac, 1e-4f) << c.start << ".." << c.end << " at " << c.cfra;
    EXPECT_EQ(s_out.data, nullptr) << "no buffer";
  }
}

#include "QKE_texture_hooks.h"
#include "node_compbuf.h"
#include "texture_types.h"

/* The Texture node's buffers sample at (offset + u, v) x scale, u and v from -1 to just under
 * 1 across the reader's size; a texture without colour gives its intensity in every channel. */
TEST_F(NodeTest, CompositeTextureSamplesAcrossTheReader)
{
  const QKE_TextureHooks saved = QKE_texture_hooks;
  /* intensity x, colour when y > 0 */
  QKE_texture_hooks.texture_sample_plain = [](Tex *, const float co[3], QKE_TexSample *r) {
    r->tin = co[0];
    r->tr = co[1];
    r->tg = co[2];
    r->tb = 0.25f;
    r->ta = 0.75f;
    return co[1] > 0.0f ? QKE_TEX_SAMPLE_RGB : 0;
  };
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_TEXTURE, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->typeinfo->execfunc, nullptr);
  static Tex tex; /* only its address reaches the sampler */
  node->id = reinterpret_cast<ID *>(&tex);
  RenderData rd = {};
  rd.xsch = 4;
  rd.ysch = 2;
  bNodeStack s_offset = {}, s_scale = {}, s_value = {}, s_colour = {};
  s_scale.vec[0] = s_scale.vec[1] = s_scale.vec[2] = 1.0f;
  s_offset.vec[2] = 0.5f;
  s_value.hasoutput = 1;
  s_colour.hasoutput = 1;
  bNodeStack *in[] = {&s_offset, &s_scale, nullptr};
  bNodeStack *out[] = {&s_value, &s_colour, nullptr};
  node->typeinfo->execfunc(&rd, node, in, out);
  CompBuf *value = static_cast<CompBuf *>(s_value.data);
  CompBuf *colour = static_cast<CompBuf *>(s_colour.data);
  ASSERT_NE(value, nullptr);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(value->width, 4);
  EXPECT_EQ(colour->height, 2);

  struct Case {
    int x, y; /* centred pixel of a 4 x 2 reader: u = x / 2, v = y / 1 */
    float value;
    float rgba[4];
  };
  const Case cases[] = {
      {-2, -1, -1.0f, {-1.0f, -1.0f, -1.0f, -1.0f}}, /* no colour: intensity everywhere */
      {1, 0, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  float pixel[4];
  for (const Case &c : cases) {
    const float *v = compbuf_pixel_at(value, pixel, c.x, c.y, 2, 1);
    EXPECT_FLOAT_EQ(v[0], c.value) << c.x << "," << c.y;
    const float *p = compbuf_pixel_at(colour, pixel, c.x, c.y, 2, 1);
    for (int ch = 0; ch < 4; ch++) {
      EXPECT_FLOAT_EQ(p[ch], c.rgba[ch]) << c.x << "," << c.y << " channel " << ch;
    }
  }
  /* a colour sample: (r, g, b) and alpha as the fourth channel */
  s_offset.vec[1] = 1.0f;
  compbuf_release(value);
  compbuf_release(colour);
  s_value.data = s_colour.data = nullptr;
  node->typeinfo->execfunc(&rd, node, in, out);
  colour = static_cast<CompBuf *>(s_colour.data);
  ASSERT_NE(colour, nullptr);
  const float *p = compbuf_pixel_at(colour, pixel, 0, 0, 2, 1);
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  EXPECT_FLOAT_EQ(p[1], 0.5f);
  EXPECT_FLOAT_EQ(p[2], 0.25f);
  EXPECT_FLOAT_EQ(p[3], 0.75f);
  compbuf_release(static_cast<CompBuf *>(s_value.data));
  compbuf_release(colour);
  QKE_texture_hooks = saved;
}

/* Before a scene is freed, Render Layers nodes of the other scenes' trees that read it stop
 * reading it; its own tree and nodes reading other scenes keep theirs. */
TEST_F(NodeTest, ClearingSceneRefsBeforeASceneIsFreed)
{
  static Scene gone, other, third; /* zeroed */
  Main main = {};
  QVI_list_push_back(&main.scenes, &gone);
  QVI_list_push_back(&main.scenes, &other);
  QVI_list_push_back(&main.scenes, &third);
  gone.nodetree = tree(NTREE_COMPOSIT);
  other.nodetree = tree(NTREE_COMPOSIT);
  bNode *own = QKE_node_add(gone.nodetree, CMP_NODE_R_LAYERS, nullptr, nullptr);
  bNode *reads_gone = QKE_node_add(other.nodetree, CMP_NODE_R_LAYERS, nullptr, nullptr);
  bNode *reads_third = QKE_node_add(other.nodetree, CMP_NODE_R_LAYERS, nullptr, nullptr);
  own->id = &gone.id;
  reads_gone->id = &gone.id;
  reads_third->id = &third.id;
  QKE_node_tree_clear_scene_refs(&main, &gone);
  EXPECT_EQ(reads_gone->id, nullptr);
  EXPECT_EQ(reads_third->id, &third.id);
  EXPECT_EQ(own->id, &gone.id);
  QKE_node_tree_clear_scene_refs(nullptr, &gone);
  gone.nodetree = other.nodetree = nullptr;
}
