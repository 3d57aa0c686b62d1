/* Pass outputs of the Image and Render Layers nodes: a multilayer OpenEXR file written through
 * the image buffers and read back as the layer and passes the image user picks, and the
 * hiding of outputs whose passes do not exist. */
#include <gtest/gtest.h>

#include "IMB_exr.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_image.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "RE_pipeline.h"
#include "composite_image_fixture.h"
#include "image_types.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_types.h"
#include "scene_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 3, H = 2;

/* Combined of layer l, pixel i, channel c: 10 l + i + c / 10; Depth of layer 0: 100 + i. */
float combined_value(int l, int i, int c)
{
  return float(10 * l + i) + float(c) / 10.0f;
}

struct PassOutputs {
  bNodeStack outs[18] = {};
  bNodeStack *out[19] = {};
  PassOutputs()
  {
    for (int a = 0; a < 18; a++) {
      out[a] = &outs[a];
      outs[a].hasoutput = 1;
    }
  }
  ~PassOutputs()
  {
    for (bNodeStack &ns : outs) {
      compbuf_release(static_cast<CompBuf *>(ns.data));
    }
  }
  CompBuf *buf(int a) const { return static_cast<CompBuf *>(outs[a].data); }
};

bool unavailable(bNode *node, int index)
{
  const bNodeSocket *sock = static_cast<bNodeSocket *>(QVI_list_link_at(&node->outputs, index));
  return sock && (sock->flag & SOCK_UNAVAIL);
}

}  // namespace

struct PassesTest : CompositeImageTest {
  std::vector<std::vector<float>> planes;

  void SetUp() override
  {
    CompositeImageTest::SetUp();
    RE_image_hooks_install();
  }

  /* Layer "Back": Combined RGBA and Depth; layer "Front": Combined RGBA only. */
  std::string write_multilayer()
  {
    const std::string path = dir.path + "/layers.exr";
    void *handle = IMB_exr_handle_new();
    planes.assign(9, std::vector<float>(W * H));
    const char *letters[4] = {"Combined.R", "Combined.G", "Combined.B", "Combined.A"};
    int plane = 0;
    for (int l = 0; l < 2; l++) {
      for (int c = 0; c < 4; c++, plane++) {
        for (int i = 0; i < W * H; i++) {
          planes[plane][i] = combined_value(l, i, c);
        }
        IMB_exr_channel_add(handle, l == 0 ? "Back" : "Front", letters[c], 1, W,
                            planes[plane].data());
      }
    }
    for (int i = 0; i < W * H; i++) {
      planes[plane][i] = 100.0f + float(i);
    }
    IMB_exr_channel_add(handle, "Back", "Depth.Z", 1, W, planes[plane].data());
    const int opened = IMB_exr_write_open(handle, path.c_str(), W, H, 2);
    if (opened) {
      IMB_exr_write_pixels(handle);
    }
    IMB_exr_handle_free(handle);
    return opened ? path : std::string();
  }
};

TEST_F(PassesTest, MultilayerImageGivesThePassesOfTheUsersLayer)
{
  const std::string path = write_multilayer();
  ASSERT_FALSE(path.empty());
  Image *ima = QKE_image_load_or_reuse(path.c_str());
  ASSERT_NE(ima, nullptr);
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_IMAGE, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  node->id = &ima->id;
  ImageUser *iuser = static_cast<ImageUser *>(node->storage);

  /* Before the first load only a multilayer image hides Z too. */
  QKE_node_tree_force_hidden_passes(t, nullptr);
  EXPECT_EQ(unavailable(node, 2), ima->type == IMA_TYPE_MULTILAYER);

  struct Case {
    short layer;
    bool has_image, has_depth;
  };
  const Case cases[] = {{0, true, true}, {1, true, false}, {5, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layer);
    iuser->layer = c.layer;
    RenderData rd = {};
    rd.cfra = 1;
    PassOutputs po;
    node->typeinfo->execfunc(&rd, node, nullptr, po.out);
    ASSERT_EQ(ima->type, IMA_TYPE_MULTILAYER);
    ASSERT_NE(ima->rr, nullptr);
    ASSERT_EQ(po.buf(0) != nullptr, c.has_image);
    EXPECT_EQ(po.buf(2) != nullptr, c.has_depth);
    EXPECT_EQ(po.buf(3), nullptr) << "a pass the file does not have";
    if (c.has_image) {
      const CompBuf *img = po.buf(0);
      ASSERT_EQ(img->type, CBUF_RGBA);
      ASSERT_EQ(img->width, W);
      ASSERT_EQ(img->height, H);
      for (int i = 0; i < W * H; i++) {
        for (int ch = 0; ch < 4; ch++) {
          ASSERT_NEAR(img->rect[4 * i + ch], combined_value(c.layer, i, ch), 1e-3f)
              << "pixel " << i << " channel " << ch;
        }
      }
      ASSERT_NE(po.buf(1), nullptr);
      EXPECT_NEAR(po.buf(1)->rect[W * H - 1], combined_value(c.layer, W * H - 1, 3), 1e-3f);
    }
    if (c.has_depth) {
      const CompBuf *z = po.buf(2);
      ASSERT_EQ(z->type, CBUF_VALUE);
      for (int i = 0; i < W * H; i++) {
        EXPECT_NEAR(z->rect[i], 100.0f + float(i), 1e-2f) << i;
      }
    }
    /* the outputs follow the layer's passes */
    QKE_node_tree_force_hidden_passes(t, nullptr);
    EXPECT_FALSE(unavailable(node, 0));
    EXPECT_FALSE(unavailable(node, 1));
    EXPECT_EQ(unavailable(node, 2), !c.has_depth);
    EXPECT_TRUE(unavailable(node, 3));
    EXPECT_TRUE(unavailable(node, 17));
  }
  QKE_node_tree_free(t);
  MEM_free_block(t);
}

/* Render Layers outputs follow the passes of the scene's render layer, and come back when the
 * pass is switched on; an image node without image shows no pass outputs, a plain picture Z. */
TEST_F(PassesTest, HiddenPassesFollowTheRenderLayer)
{
  static Scene scene; /* kept off the stack */
  std::memset(&scene, 0, sizeof(scene));
  std::strcpy(scene.id.name, "SCPasses");
  SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test scene render layer");
  QVI_list_push_back(&scene.r.layers, srl);
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *rl = QKE_node_add(t, CMP_NODE_R_LAYERS, nullptr, nullptr);
  bNode *img = QKE_node_add(t, CMP_NODE_IMAGE, nullptr, nullptr);
  ASSERT_NE(rl, nullptr);
  ASSERT_NE(img, nullptr);

  struct Case {
    int passflag;
    int custom1;
    std::vector<int> hidden, shown;
  };
  const Case cases[] = {
      {SCE_PASS_COMBINED, 0, {2, 3, 6, 16, 17}, {0, 1}},
      {SCE_PASS_COMBINED | SCE_PASS_Z | RE_PASS_NORMAL | RE_PASS_ENVIRONMENT, 0, {4, 5, 16},
       {0, 1, 2, 3, 17}},
      {RE_PASS_MIST | RE_PASS_VECTOR, 0, {2, 3}, {0, 1, 5, 15}},
      /* a layer number the scene does not have changes nothing */
      {0, 3, {2, 3}, {0, 1, 5, 15}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.passflag);
    srl->passflag = c.passflag;
    rl->custom1 = short(c.custom1);
    QKE_node_tree_force_hidden_passes(t, &scene); /* no scene of its own: the current one */
    for (int index : c.hidden) {
      EXPECT_TRUE(unavailable(rl, index)) << index;
    }
    for (int index : c.shown) {
      EXPECT_FALSE(unavailable(rl, index)) << index;
    }
    for (int index = 2; index < 18; index++) {
      EXPECT_TRUE(unavailable(img, index)) << "image node without image, output " << index;
    }
    EXPECT_FALSE(unavailable(img, 0));
  }
  QKE_node_tree_free(t);
  MEM_free_block(t);
  MEM_free_block(srl);
}
