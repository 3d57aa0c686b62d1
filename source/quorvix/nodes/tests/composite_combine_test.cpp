/* Combining nodes on one-pixel buffers: AlphaOver's shared ends in every variant, its
 * variant formulas, and Mix keeping image 1 under a transparent second image. */
#include <gtest/gtest.h>

#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"
#include "node_types.h"
#include "scene_types.h"

namespace {

// The tests call a node's execfunc directly, with socket stacks built by hand and ended by a null
// pointer. For the one-pixel tests, run_two wraps two pixels in buffers made here, passes the
// factor as a constant, copies the result out and then releases all three buffers. The depth test
// builds its own 8x4 images and depths and executes the same node twice on them, first with hard
// edges and then with a smoothed seam, so its inputs must survive the first run.
CompBuf *pixel_buf(const float px[4])
{
  CompBuf *buf = compbuf_new(1, 1, CBUF_RGBA, true);
  std::copy(px, px + 4, buf->rect);
  return buf;
}

/* Runs node's exec on buffers bg / fg and factor f; returns the result pixel. */
void run_two(bNode *node, const float bg[4], const float fg[4], float f, float r[4])
{
  bNodeStack fac = {}, s1 = {}, s2 = {}, result = {};
  fac.vec[0] = f;
  s1.data = pixel_buf(bg);
  s2.data = pixel_buf(fg);
  result.hasoutput = 1;
  bNodeStack *ins[] = {&fac, &s1, &s2, nullptr};
  bNodeStack *outs[] = {&result, nullptr};
  node->typeinfo->execfunc(nullptr, node, ins, outs);
  // A fatal assertion can only leave a function that returns void, which is why the pixel goes
  // back through r. On failure it leaves run_two alone, and r stays unwritten.
  ASSERT_NE(result.data, nullptr);
  std::copy(static_cast<CompBuf *>(result.data)->rect,
            static_cast<CompBuf *>(result.data)->rect + 4, r);
  compbuf_release(static_cast<CompBuf *>(result.data));
  compbuf_release(static_cast<CompBuf *>(s1.data));
  compbuf_release(static_cast<CompBuf *>(s2.data));
}

}  // namespace

TEST_F(NodeTest, AlphaOverEndsAndVariants)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_ALPHAOVER, nullptr, nullptr);
  ASSERT_NE(node->storage, nullptr);
  NodeTwoFloats *ntf = static_cast<NodeTwoFloats *>(node->storage);
  const float bg[4] = {0.2f, 0.4f, 0.6f, 0.7f};
  struct Variant {
    const char *name;
    short convert;
    float premul;
  };
  const Variant variants[] = {{"plain", 0, 0.0f}, {"convert", 1, 0.0f}, {"mixed", 0, 0.5f}};
  for (const Variant &v : variants) {
    node->custom1 = v.convert;
    ntf->x = v.premul;
    float r[4];
    // The colour is 0.9 on purpose: under alpha 0 the plain formula, bg + fg, would give 0.2 + 0.9
    // = 1.1 in red. Exact equality with bg shows that such a pixel is skipped, whatever the
    // factor.
    const float clear[4] = {0.9f, 0.9f, 0.9f, 0.0f};
    run_two(node, bg, clear, 0.7f, r);
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(r[c], bg[c]) << v.name;
    }
    const float opaque[4] = {0.3f, 0.1f, 0.8f, 1.0f};
    run_two(node, bg, opaque, 1.0f, r);
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(r[c], opaque[c]) << v.name;
    }
  }
  /* half-transparent foreground, factor 1 */
  const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  struct Case {
    short convert;
    float premul;
    float expect[4];
  };
  const Case cases[] = {
      {0, 0.0f, {0.6f, 0.7f, 0.8f, 0.85f}},    /* m = 0.5: 0.5 bg + fg */
      {1, 0.0f, {0.35f, 0.45f, 0.55f, 0.85f}}, /* a = 0.5: mean colour, 0.5 bg alpha + 0.5 */
      {0, 0.5f, {0.475f, 0.575f, 0.675f, 0.85f}}, /* k = 0.75 */
  };
  // Red traced through the rows: 0.5 * 0.2 + 0.5 = 0.6, then 0.5 * 0.2 + 0.5 * 0.5 = 0.35, then
  // 0.5 * 0.2 + 0.75 * 0.5 = 0.475. Alpha is 0.5 * 0.7 + 0.5 = 0.85 in each.
  for (const Case &c : cases) {
    node->custom1 = c.convert;
    ntf->x = c.premul;
    float r[4];
    run_two(node, bg, half, 1.0f, r);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(r[i], c.expect[i], 1e-6f) << c.convert << "/" << c.premul << " ch " << i;
    }
  }
}

TEST_F(NodeTest, MixWithSecondAlphaKeepsImageOneUnderATransparentImage)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_MIX_RGB, nullptr, nullptr);
  const float img1[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  const float img2[4] = {0.9f, 0.8f, 0.7f, 0.0f};
  const int modes[] = {0, 1, 2, 3, 4};
  for (int mode : modes) {
    node->custom1 = short(mode);
    // With custom2 set, the second image's alpha scales the factor, so 1 * 0 = 0 and each of the
    // five modes must return image 1.
    node->custom2 = 1;
    float r[4];
    run_two(node, img1, img2, 1.0f, r);
    for (int c = 0; c < 4; c++) {
      EXPECT_FLOAT_EQ(r[c], img1[c]) << "mode " << mode;
    }
  }
  node->custom1 = 0;
  node->custom2 = 0;
  float r[4];
  run_two(node, img1, img2, 1.0f, r); /* mix fully: image 2's colour, image 1's alpha */
  EXPECT_FLOAT_EQ(r[0], 0.9f);
  EXPECT_FLOAT_EQ(r[3], 0.4f);
}

TEST_F(NodeTest, ZCombineKeepsTheNearerImage)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_ZCOMBINE, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  const int w = 8, h = 4;
  CompBuf *img1 = compbuf_new(w, h, CBUF_RGBA, true), *img2 = compbuf_new(w, h, CBUF_RGBA, true);
  CompBuf *z1 = compbuf_new(w, h, CBUF_VALUE, true), *z2 = compbuf_new(w, h, CBUF_VALUE, true);
  for (int a = 0; a < w * h; a++) {
    const int x = a % w;
    img1->rect[4 * a] = 1.0f;
    img2->rect[4 * a + 1] = 1.0f;
    z1->rect[a] = 5.0f;
    // Column 4 holds the tie at depth 5, so image 1 (red) should win columns 0 to 4 and image 2
    // (green) columns 5 to 7.
    z2->rect[a] = x < 4 ? 9.0f : (x == 4 ? 5.0f : 2.0f); /* far, a tie, then nearer */
  }
  bNodeStack s_img1 = {}, s_z1 = {}, s_img2 = {}, s_z2 = {}, o_img = {}, o_z = {};
  s_img1.data = img1;
  s_z1.data = z1;
  s_img2.data = img2;
  s_z2.data = z2;
  o_img.hasoutput = 1;
  bNodeStack *ins[] = {&s_img1, &s_z1, &s_img2, &s_z2, nullptr};
  bNodeStack *outs[] = {&o_img, &o_z, nullptr};

  RenderData rd = {};
  rd.scemode = R_FULL_SAMPLE; /* hard edges */
  node->typeinfo->execfunc(&rd, node, ins, outs);
  CompBuf *r = static_cast<CompBuf *>(o_img.data);
  ASSERT_NE(r, nullptr);
  for (int x = 0; x < w; x++) {
    // The zeros expected here are channels that were never written above, so the test relies on
    // new buffers starting out cleared.
    EXPECT_FLOAT_EQ(r->rect[4 * x], x <= 4 ? 1.0f : 0.0f) << x; /* ties keep image 1 */
    EXPECT_FLOAT_EQ(r->rect[4 * x + 1], x <= 4 ? 0.0f : 1.0f) << x;
  }
  EXPECT_EQ(node->custom1, 0);
  EXPECT_FLOAT_EQ(z1->rect[7], 5.0f); /* without a Z output the first depth stays */
  compbuf_release(r);
  // The same stacks serve the second run, so the pointer to the released buffer is dropped first.
  o_img.data = nullptr;

  /* anti-aliased seam, with the nearer depth on the Z output */
  rd.scemode = 0;
  o_z.hasoutput = 1;
  node->typeinfo->execfunc(&rd, node, ins, outs);
  r = static_cast<CompBuf *>(o_img.data);
  CompBuf *z = static_cast<CompBuf *>(o_z.data);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(node->custom1, 1);
  EXPECT_FLOAT_EQ(z->rect[7], 2.0f);
  EXPECT_FLOAT_EQ(z->rect[0], 5.0f);
  // The nearer depth, 2, went to a buffer of its own; the input depth still reads 5.
  EXPECT_FLOAT_EQ(z1->rect[7], 5.0f);
  EXPECT_FLOAT_EQ(r->rect[0], 1.0f);
  EXPECT_FLOAT_EQ(r->rect[4 * 7 + 1], 1.0f);
  bool mixed = false;
  for (int a = 0; a < w * h; a++) {
    // Both inputs hold only 0 or 1 in red, so a value in between can only come from blending them
    // at the seam.
    mixed |= r->rect[4 * a] > 0.0f && r->rect[4 * a] < 1.0f;
  }
  EXPECT_TRUE(mixed) << "the seam mixes the two images";
  compbuf_release(r);
  compbuf_release(z);
  compbuf_release(img1);
  compbuf_release(img2);
  compbuf_release(z1);
  compbuf_release(z2);
}
