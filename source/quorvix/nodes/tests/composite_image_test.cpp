/* The Image node on a PNG written and loaded back: plain byte / 255 without colour management,
 * premultiplying into a copy of its own, and alpha as a value output. */
#include <gtest/gtest.h>

#include "composite_image_fixture.h"
#include "IMB_imbuf_types.h"
#include "QKE_image.h"
#include "QKE_node.h"
#include "QKE_node_type.h"
#include "MEM_guardedalloc.h"
#include "QKE_image_format.h"
#include "image_types.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_types.h"
#include "scene_types.h"
#include "QVI_listbase.h"
#include "RE_pipeline.h"

#include <cstring>

// Supplies an image that has really been through a file. The source buffer is released before
// loading, and png() returns null when writing fails.
struct ImageNodeTest : CompositeImageTest {
  /* A 2 x 1 PNG: (128, 128, 128, 255) and (255, 255, 255, 128). */
  Image *png()
  {
    ImBuf *ibuf = IMB_imbuf_create(2, 1, 32, IMBUF_BYTE_PIXELS);
    unsigned char *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    const unsigned char bytes[8] = {128, 128, 128, 255, 255, 255, 255, 128};
    std::copy(bytes, bytes + 8, px);
    const std::string path = dir.path + "/pixels.png";
    const int written = QKE_image_buffer_write(nullptr, ibuf, path.c_str(), 17, 0, 90);
    IMB_imbuf_release(ibuf);
    return written ? QKE_image_load_or_reuse(path.c_str()) : nullptr;
  }
};

// Runs the node's function directly on the loaded file, then looks at the image's own bytes again
// to see that premultiplying or cropping did not change them.
TEST_F(ImageNodeTest, PngPixelsReachTheTree)
{
  struct Case {
    const char *what;
    short image_flag;
    bool crop; /* to the right half */
    int width;
    float first[4], second[4];
  };
  const float half = 128.0f / 255.0f;
  // Premultiplying turns the second pixel's 1.0 into 1.0 * 128 / 255 and leaves the opaque first
  // pixel alone. Cropping keeps only the right pixel, so the second expectation is unused there.
  const Case cases[] = {
      {"plain", 0, false, 2, {half, half, half, 1.0f}, {1.0f, 1.0f, 1.0f, half}},
      {"premultiplied", IMA_DO_PREMUL, false, 2, {half, half, half, 1.0f},
       {half, half, half, half}},
      {"cropped", 0, true, 1, {1.0f, 1.0f, 1.0f, half}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image *ima = png();
    ASSERT_NE(ima, nullptr);
    // Assigned, not ORed in: every case uses the same path, and no flag of an earlier case may
    // remain.
    ima->flag = c.image_flag;
    bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
    bNode *node = QKE_node_add(t, CMP_NODE_IMAGE, nullptr, nullptr);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->typeinfo->execfunc, nullptr);
    node->id = &ima->id;
    RenderData rd = {};
    rd.cfra = 1;
    // Cropping takes both the scene flag and the border mode. At 100% the frame is 2 x 1, so a
    // border from 0.5 to 1 covers column 1 only.
    if (c.crop) {
      rd.scemode = R_COMP_CROP;
      rd.mode = R_BORDER;
      rd.size = 100;
      rd.xsch = 2;
      rd.ysch = 1;
      rd.border = {0.5f, 1.0f, 0.0f, 1.0f};
    }
    bNodeStack outs[18] = {};
    // One entry more than there are outputs, so the list ends in a null pointer.
    bNodeStack *out[19] = {};
    for (int a = 0; a < 18; a++) {
      out[a] = &outs[a];
    }
    // The alpha buffer is requested through this flag; the image in output 0 arrives without it.
    outs[1].hasoutput = 1;
    node->typeinfo->execfunc(&rd, node, nullptr, out);
    CompBuf *image = static_cast<CompBuf *>(outs[0].data);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->type, CBUF_RGBA);
    ASSERT_EQ(image->width, c.width);
    for (int ch = 0; ch < 4; ch++) {
      EXPECT_NEAR(image->rect[ch], c.first[ch], 1e-5f) << ch;
      if (c.width == 2) {
        EXPECT_NEAR(image->rect[4 + ch], c.second[ch], 1e-5f) << ch;
      }
    }
    CompBuf *alpha = static_cast<CompBuf *>(outs[1].data);
    ASSERT_NE(alpha, nullptr);
    // The last pixel is the half-transparent one in every case: index 1 at width 2, index 0 after
    // cropping.
    EXPECT_NEAR(alpha->rect[c.width - 1], half, 1e-5f);
    /* the image's own bytes are untouched by the node */
    ImBuf *ibuf = QKE_image_get_buffer(ima, static_cast<ImageUser *>(node->storage));
    ASSERT_NE(ibuf, nullptr);
    const unsigned char *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    // Red of the second pixel. Premultiplying in place would have lowered it to 128.
    EXPECT_EQ(bytes[4], 255);
    EXPECT_EQ(bytes[7], 128);
    EXPECT_EQ(ibuf->float_pixels, nullptr) << "the shared image buffer got rebuilt";
    // No executor takes over the outputs here, so the test releases them itself.
    compbuf_release(image);
    compbuf_release(alpha);
    QKE_node_tree_free(t);
    MEM_free_block(t);
  }
}

TEST_F(ImageNodeTest, NoImageLeavesTheOutputsEmpty)
{
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_IMAGE, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  RenderData rd = {};
  bNodeStack outs[18] = {};
  bNodeStack *out[19] = {};
  for (int a = 0; a < 18; a++) {
    out[a] = &outs[a];
  }
  node->typeinfo->execfunc(&rd, node, nullptr, out);
  EXPECT_EQ(outs[0].data, nullptr);
  QKE_node_tree_free(t);
  MEM_free_block(t);
}

/* Render Layers reading a session's result: borrowed whole, cropped to the border, or nothing
 * with the error line for an empty border. */
TEST_F(ImageNodeTest, RenderLayersCropsOrBorrowsTheLayer)
{
  static Scene scene; /* large: kept off the stack */
  std::memset(&scene, 0, sizeof(scene));
  // The first two letters are the ID code and the rest is the scene's name, the same RLayerTest
  // under which the session is acquired below.
  std::strcpy(scene.id.name, "SCRLayerTest");
  SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test scene render layer");
  std::strcpy(srl->name, "Main");
  QVI_list_push_back(&scene.r.layers, srl);
  RenderSession *re = RE_render_acquire_named("RLayerTest");
  ASSERT_NE(re, nullptr);
  RenderResult *rr = MEM_calloc_struct<RenderResult>("test render result");
  rr->resolution_x = 4;
  rr->resolution_y = 2;
  rr->offset_x = 3;
  RenderLayer *rl = MEM_calloc_struct<RenderLayer>("test render layer");
  std::strcpy(rl->name, "Main");
  float combined[32], depth[8];
  // Each float holds its own index, so the first red tells the column: column 2 starts at 2 * 4 =
  // 8. The depth there is 2.5.
  for (int a = 0; a < 32; a++) {
    combined[a] = float(a);
  }
  for (int a = 0; a < 8; a++) {
    depth[a] = float(a) + 0.5f;
  }
  // The layer and the pass point at arrays on the stack, which makes it possible to see borrowing
  // but means that the result must never free them.
  rl->rect = combined;
  RenderPass *zpass = MEM_calloc_struct<RenderPass>("test pass");
  zpass->type = RE_PASS_Z;
  zpass->channels = 1;
  zpass->rect = depth;
  QVI_list_push_back(&rl->passes, zpass);
  QVI_list_push_back(&rr->layers, rl);
  // The swap puts the test's result into the session and leaves the session's former one in this
  // variable, ready to be put back at the end.
  RenderResult *previous = rr;
  RE_result_swap(re, &previous);

  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_R_LAYERS, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->typeinfo->execfunc, nullptr);
  node->id = &scene.id;

  struct Case {
    const char *what;
    bool crop;
    float border_xmax;
    int width;         /* 0: no outputs */
    float first_red;   /* of output 0 */
    float first_depth; /* of output 2 */
    bool error_line;
  };
  // The border always starts at 0.5 of 4 columns, which is column 2. An xmax of 1 gives columns 2
  // and 3, and an xmax of 0.5 gives no width at all.
  const Case cases[] = {
      {"whole", false, 0.0f, 4, 0.0f, 0.5f, false},
      {"cropped to columns 2-3", true, 1.0f, 2, 8.0f, 2.5f, false},
      {"zero-width border", true, 0.5f, 0, 0.0f, 0.0f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RenderData rd = {};
    rd.size = 100;
    rd.xsch = 4;
    rd.ysch = 2;
    rd.scemode = c.crop ? R_COMP_CROP : 0;
    rd.mode = c.crop ? R_BORDER : 0;
    rd.border.xmin = 0.5f;
    rd.border.xmax = c.border_xmax;
    rd.border.ymin = 0.0f;
    rd.border.ymax = 1.0f;
    bNodeStack outs[18] = {};
    bNodeStack *out[19] = {};
    for (int a = 0; a < 18; a++) {
      out[a] = &outs[a];
    }
    outs[2].hasoutput = 1;
    testing::internal::CaptureStdout();
    node->typeinfo->execfunc(&rd, node, nullptr, out);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Compares two truth values, so the line must appear for the empty border and must be absent
    // in the other cases.
    EXPECT_EQ(printed == "Error; Preview Panel in UV Window returns zero sized image\n",
              c.error_line)
        << printed;
    CompBuf *image = static_cast<CompBuf *>(outs[0].data);
    CompBuf *z = static_cast<CompBuf *>(outs[2].data);
    if (c.width == 0) {
      EXPECT_EQ(image, nullptr);
      EXPECT_EQ(z, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(image->width, c.width);
    // The crop does not add its starting column: the offset is 3 for the cropped layer as well.
    EXPECT_EQ(image->offset_x, 3) << "the result's place in the frame";
    EXPECT_FLOAT_EQ(image->rect[0], c.first_red);
    EXPECT_EQ(z->type, CBUF_VALUE);
    EXPECT_FLOAT_EQ(z->rect[0], c.first_depth);
    // Releasing a borrowed buffer must leave the pixel arrays alone, since the next case reads
    // them again.
    compbuf_release(image);
    compbuf_release(z);
  }
  QKE_node_tree_free(t);
  MEM_free_block(t);
  // Takes the test's result out of the session before either is freed; otherwise both would claim
  // it.
  RE_result_swap(re, &previous);
  // The stack arrays are detached first, because render_result_free would otherwise try to free
  // them along with the layer and its pass.
  rl->rect = nullptr;
  zpass->rect = nullptr;
  render_result_free(rr);
  RE_render_free(re);
  QVI_list_free_links(&scene.r.layers);
}
