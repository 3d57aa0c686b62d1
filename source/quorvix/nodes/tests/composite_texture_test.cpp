/* The compositor Texture node over a real texture of the renderer: a Blend texture's ramp
 * sampled across the reader's size, through the texture service the render module installs. */
#include <gtest/gtest.h>

#include "MEM_guardedalloc.h"
#include "QKE_texture.h"
#include "QKE_texture_hooks.h"
#include "RE_texture.h"
#include "composite_image_fixture.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_types.h"
#include "scene_types.h"
#include "texture_types.h"

// Installs the renderer's texture types for each test, then executes the Texture node and compares
// both of its output buffers with formulas for the ramp. The hooks are global, so SetUp saves them
// before installing and TearDown puts them back before the base fixture is torn down. Offset and
// scale reach the node as constants on its input stacks, and the buffers it returns belong to the
// test.
struct TextureNodeTest : CompositeImageTest {
  QKE_TextureHooks saved_texture = {};
  void SetUp() override
  {
    CompositeImageTest::SetUp();
    saved_texture = QKE_texture_hooks;
    RE_texture_types_install();
  }
  void TearDown() override
  {
    QKE_texture_hooks = saved_texture;
    CompositeImageTest::TearDown();
  }
};

TEST_F(TextureNodeTest, BlendTextureRampAcrossTheReader)
{
  Tex *tex = QKE_texture_add("Ramp");
  ASSERT_NE(tex, nullptr);
  tex->type = TEX_BLEND;
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_TEXTURE, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  node->id = &tex->id;
  RenderData rd = {};
  // These give the reader's size, 8 x 4, from which the expected coordinates are derived.
  rd.xsch = 8;
  rd.ysch = 4;

  struct Case {
    short stype;
    float offset_x, scale;
    /* expected intensity at centred pixel (x, y) of the 8 x 4 reader: u = x / 4, v = y / 2 */
    float (*expect)(float u, float v);
  };
  const Case cases[] = {
      {0, 0.0f, 1.0f, [](float u, float) { return (u + 1.0f) / 2.0f; }}, /* linear */
      {0, 0.5f, 0.5f, [](float u, float) { return ((0.5f + u) * 0.5f + 1.0f) / 2.0f; }},
      {3, 0.0f, 1.0f, [](float u, float v) { return (2.0f + u + v) / 4.0f; }}, /* diagonal */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stype);
    tex->stype = c.stype;
    bNodeStack s_offset = {}, s_scale = {}, s_value = {}, s_colour = {};
    s_offset.vec[0] = c.offset_x;
    s_scale.vec[0] = s_scale.vec[1] = s_scale.vec[2] = c.scale;
    s_value.hasoutput = s_colour.hasoutput = 1;
    bNodeStack *in[] = {&s_offset, &s_scale, nullptr};
    bNodeStack *out[] = {&s_value, &s_colour, nullptr};
    node->typeinfo->execfunc(&rd, node, in, out);
    CompBuf *value = static_cast<CompBuf *>(s_value.data);
    CompBuf *colour = static_cast<CompBuf *>(s_colour.data);
    ASSERT_TRUE(value && colour);
    float px[4];
    // Coordinates count from the centre at (4, 2), so x = -4, y = -2 is the first pixel, with u =
    // v = -1.
    for (int y = -2; y < 2; y++) {
      for (int x = -4; x < 4; x++) {
        const float u = float(x) / 4.0f, v = float(y) / 2.0f;
        const float want = std::clamp(c.expect(u, v), 0.0f, 1.0f);
        EXPECT_NEAR(compbuf_pixel_at(value, px, x, y, 4, 2)[0], want, 1e-5f) << x << "," << y;
        const float *rgba = compbuf_pixel_at(colour, px, x, y, 4, 2);
        for (int ch = 0; ch < 4; ch++) {
          EXPECT_NEAR(rgba[ch], want, 1e-5f) << "a grey texture: intensity in every channel";
        }
      }
    }
    // Each case gets new buffers from the node, so they are released inside the loop.
    compbuf_release(value);
    compbuf_release(colour);
  }
  QKE_node_tree_free(t);
  MEM_free_block(t);
}
