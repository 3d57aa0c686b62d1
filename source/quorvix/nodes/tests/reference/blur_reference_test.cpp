/* The blur family beside OpenCV on one PNG: the Image node decodes it for the compositor and
 * OpenCV decodes it again for its own filters. Rows are compared flipped (the compositor's row
 * 0 is the bottom one), which the symmetric filters compared here do not notice. */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

#include "../composite_image_fixture.h"
#include "../composite_node_run.h"
#include "IMB_imbuf_types.h"
#include "QKE_image.h"
#include "QKE_image_format.h"
#include "image_types.h"
#include "node_composite_exec.h"
#include "scene_types.h"

namespace {

constexpr int W = 64, H = 48;

}  // namespace

struct BlurReferenceTest : CompositeImageTest {
  std::string path;
  bNodeTree *tree = nullptr;

  void SetUp() override
  {
    CompositeImageTest::SetUp();
    /* stripes, a disc and a noisy ramp: edges in every direction and flat areas */
    ImBuf *ibuf = IMB_imbuf_create(W, H, 32, IMBUF_BYTE_PIXELS);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        unsigned char *p = bytes + 4 * (size_t(y) * W + x);
        const bool disc = (x - 40) * (x - 40) + (y - 20) * (y - 20) < 120;
        p[0] = (unsigned char)((x / 6) % 2 ? 220 : 30);
        p[1] = (unsigned char)(disc ? 250 : (x * 3 + y * 2) % 256);
        p[2] = (unsigned char)((x * 37 + y * 91) % 251);
        p[3] = (unsigned char)(200 + (x + y) % 56);
      }
    }
    path = dir.path + "/picture.png";
    ASSERT_TRUE(QKE_image_buffer_write(nullptr, ibuf, path.c_str(), 17, 0, 90));
    IMB_imbuf_release(ibuf);
    tree = QKE_node_tree_add(NTREE_COMPOSIT);
  }
  void TearDown() override
  {
    QKE_node_tree_free(tree);
    MEM_free_block(tree);
    CompositeImageTest::TearDown();
  }

  /* The Image node's RGBA buffer of the PNG (the caller releases it). */
  CompBuf *image_buffer()
  {
    Image *ima = QKE_image_load_or_reuse(path.c_str());
    if (!ima) {
      return nullptr;
    }
    bNode *node = QKE_node_add(tree, CMP_NODE_IMAGE, nullptr, nullptr);
    node->id = &ima->id;
    RenderData rd = {};
    rd.cfra = 1;
    bNodeStack outs[18] = {};
    bNodeStack *out[19] = {};
    for (int a = 0; a < 18; a++) {
      out[a] = &outs[a];
      outs[a].hasoutput = a == 0;
    }
    node->typeinfo->execfunc(&rd, node, nullptr, out);
    return static_cast<CompBuf *>(outs[0].data);
  }
  /* OpenCV's decoding as float RGBA in 0..1, or one channel of it. */
  cv::Mat opencv_image(int channel = -1)
  {
    cv::Mat bgra = cv::imread(path, cv::IMREAD_UNCHANGED), rgba, f;
    cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
    rgba.convertTo(f, CV_32FC4, 1.0 / 255.0);
    if (channel < 0) {
      return f;
    }
    cv::Mat planes[4];
    cv::split(f, planes);
    return planes[channel];
  }
  bNode *add(int type) { return QKE_node_add(tree, type, nullptr, nullptr); }
};

/* Largest difference over the pixels at least margin away from the borders. */
static float interior_difference(CompBuf *ours, const cv::Mat &ref, int margin, int channels)
{
  float worst = 0.0f;
  const int chan = compbuf_channels(ours->type);
  for (int y = margin; y < H - margin; y++) {
    for (int x = margin; x < W - margin; x++) {
      const float *p = test_px(ours, x, y);
      const float *q = ref.ptr<float>(H - 1 - y) + size_t(x) * ref.channels();
      for (int c = 0; c < channels; c++) {
        worst = std::max(worst, std::fabs(p[c * (chan > 1)] - q[c]));
      }
    }
  }
  return worst;
}

TEST_F(BlurReferenceTest, FlatBlurIsABoxInside)
{
  const int radii[][2] = {{1, 1}, {3, 2}, {5, 5}};
  for (const auto &r : radii) {
    SCOPED_TRACE(std::to_string(r[0]) + "x" + std::to_string(r[1]));
    bNode *node = add(CMP_NODE_BLUR);
    NodeBlurData *nbd = static_cast<NodeBlurData *>(node->storage);
    nbd->filtertype = 0; /* FLAT */
    nbd->sizex = short(r[0]);
    nbd->sizey = short(r[1]);
    NodeRun run({{image_buffer()}, {nullptr, {1.0f}}}, 1);
    ASSERT_NE(run.input(0), nullptr);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    cv::Mat ref;
    cv::blur(opencv_image(), ref, cv::Size(2 * r[0] + 1, 2 * r[1] + 1));
    EXPECT_LT(interior_difference(run.result(), ref, std::max(r[0], r[1]), 4), 2e-6f);
  }
}

TEST_F(BlurReferenceTest, DilateErodeIsRepeated3x3Morphology)
{
  const short steps[] = {3, -3, 1};
  for (short s : steps) {
    SCOPED_TRACE(s);
    bNode *node = add(CMP_NODE_DILATEERODE);
    node->custom2 = s;
    CompBuf *rgba = image_buffer();
    ASSERT_NE(rgba, nullptr);
    NodeRun run({{compbuf_channel_to_value(rgba, 1)}}, 1);
    compbuf_release(rgba);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    cv::Mat ref;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    if (s > 0) {
      cv::dilate(opencv_image(1), ref, kernel, cv::Point(-1, -1), s);
    }
    else {
      cv::erode(opencv_image(1), ref, kernel, cv::Point(-1, -1), -s);
    }
    /* the whole image: both leave out what lies past the borders; the two decoders' byte
     * scales may differ in the last bit */
    EXPECT_LT(interior_difference(run.result(), ref, 0, 1), 1e-7f);
  }
}

TEST_F(BlurReferenceTest, SobelAtFullFactorIsTheGradientMagnitude)
{
  bNode *node = add(CMP_NODE_FILTER);
  node->custom1 = 3; /* SOBEL */
  CompBuf *rgba = image_buffer();
  ASSERT_NE(rgba, nullptr);
  /* RGBA: colour channels filtered, alpha kept */
  {
    NodeRun run({{nullptr, {1.0f}}, {compbuf_duplicate(rgba)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    cv::Mat img = opencv_image(), gx, gy, mag;
    cv::Sobel(img, gx, CV_32F, 1, 0, 3);
    cv::Sobel(img, gy, CV_32F, 0, 1, 3);
    cv::magnitude(gx.reshape(1), gy.reshape(1), mag);
    mag = mag.reshape(4);
    EXPECT_LT(interior_difference(run.result(), mag, 1, 3), 2e-5f);
    for (int y = 0; y < H; y++) {
      EXPECT_EQ(test_px(run.result(), 7, y)[3], test_px(rgba, 7, y)[3]);
    }
  }
  /* one channel: first and last column 0 */
  {
    NodeRun run({{nullptr, {1.0f}}, {compbuf_channel_to_value(rgba, 2)}}, 1);
    run.exec(node);
    ASSERT_NE(run.result(), nullptr);
    cv::Mat img = opencv_image(2), gx, gy, mag;
    cv::Sobel(img, gx, CV_32F, 1, 0, 3);
    cv::Sobel(img, gy, CV_32F, 0, 1, 3);
    cv::magnitude(gx, gy, mag);
    EXPECT_LT(interior_difference(run.result(), mag, 1, 1), 2e-5f);
    for (int y = 0; y < H; y++) {
      EXPECT_EQ(test_px(run.result(), 0, y)[0], 0.0f);
      EXPECT_EQ(test_px(run.result(), W - 1, y)[0], 0.0f);
    }
  }
  compbuf_release(rgba);
}
