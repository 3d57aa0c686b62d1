/* The Blur node's separable "GAUSS" blur beside OpenCV's sepFilter2D with the same 21 taps,
 * and Dilate/Erode beside cv::dilate, on the same 4096 x 4096 pixels, one thread each. */
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_node.h"
#include "QKE_node_type.h"
#include "RE_view.h"
#include "node_compbuf.h"
#include "node_types.h"

namespace {

// An RGBA buffer of this size holds 4096 * 4096 * 4 = 67108864 floats, or 256 MiB.
constexpr int SIDE = 4096;

// Fills the buffer with the same values in every run, from 0 to 0.999: element 1 gives 2654435761
// % 1000 = 761, so 0.761, and element 2 gives 0.522. The caller releases the buffer.
CompBuf *noise(int type)
{
  CompBuf *buf = compbuf_new(SIDE, SIDE, type, true);
  const size_t n = compbuf_float_count(buf);
  for (size_t a = 0; a < n; a++) {
    buf->rect[a] = float((a * 2654435761u) % 1000) / 1000.0f;
  }
  return buf;
}

/* Runs a compositor node of type on image with constant second input value2. */
template <typename Setup> void run_node(benchmark::State &state, int type, int buf_type,
                                        float value2, Setup setup)
{
  QKE_node_system_init();
  bNodeTree *tree = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(tree, type, nullptr, nullptr);
  // Runs after the node is added, because the callers' setups write into the node itself or into
  // the storage it already has.
  setup(node);
  CompBuf *img = noise(buf_type);
  // Zeroed stacks: s_two has no buffer, so its value is carried by vec[0] alone. Both pointer
  // arrays end in nullptr.
  bNodeStack s_img = {}, s_two = {}, s_out = {};
  s_img.data = img;
  s_two.vec[0] = value2;
  s_out.hasoutput = 1;
  bNodeStack *in[] = {&s_img, &s_two, nullptr}, *out[] = {&s_out, nullptr};
  for (auto _ : state) {
    node->typeinfo->execfunc(nullptr, node, in, out);
    benchmark::DoNotOptimize(static_cast<CompBuf *>(s_out.data)->rect[0]);
    // The node leaves a new buffer in s_out.data in each pass. It is released here, within the
    // timed loop, and the pointer is cleared so that each pass starts from the same empty output.
    compbuf_release(static_cast<CompBuf *>(s_out.data));
    s_out.data = nullptr;
  }
  compbuf_release(img);
  // Frees what the tree holds, then the tree's own block, and only then the node system, whose
  // types the nodes point to through typeinfo.
  QKE_node_tree_free(tree);
  MEM_free_block(tree);
  QKE_node_system_free();
}

void BM_blur_node_gauss_r10(benchmark::State &state)
{
  run_node(state, 211, CBUF_RGBA, 1.0f, [](bNode *node) {
    NodeBlurData *nbd = static_cast<NodeBlurData *>(node->storage);
    nbd->filtertype = R_FILTER_GAUSS;
    // A size of 10 reaches 10 pixels to each side of the centre: 2 * 10 + 1 = 21 taps, as in the
    // OpenCV run below.
    nbd->sizex = nbd->sizey = 10;
  });
}
BENCHMARK(BM_blur_node_gauss_r10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_cv_sepFilter2D_21_taps(benchmark::State &state)
{
  cv::setNumThreads(1);
  std::vector<float> taps(21);
  float sum = 0.0f;
  for (int i = -10; i <= 10; i++) {
    // The filter is sampled from -1 to 1 in steps of 0.1. Dividing by the sum afterwards makes the
    // taps add up to 1, so the blur keeps the overall brightness.
    sum += taps[size_t(i + 10)] = RE_filter_value(R_FILTER_GAUSS, float(i) / 10.0f);
  }
  for (float &t : taps) {
    t /= sum;
  }
  const cv::Mat k(21, 1, CV_32F, taps.data());
  CompBuf *buf = noise(CBUF_RGBA);
  // Wraps the pixels without copying them, so buf may be released only after the loop; k refers to
  // taps in the same way.
  cv::Mat img(SIDE, SIDE, CV_32FC4, buf->rect);
  for (auto _ : state) {
    cv::Mat out; /* a new image per call, as the node makes */
    cv::sepFilter2D(img, out, CV_32F, k, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
  compbuf_release(buf);
}
BENCHMARK(BM_cv_sepFilter2D_21_taps)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_dilate_node_4(benchmark::State &state)
{
  run_node(state, 228, CBUF_VALUE, 0.0f, [](bNode *node) { node->custom2 = 4; });
}
BENCHMARK(BM_dilate_node_4)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_cv_dilate_4(benchmark::State &state)
{
  cv::setNumThreads(1);
  CompBuf *buf = noise(CBUF_VALUE);
  cv::Mat img(SIDE, SIDE, CV_32F, buf->rect);
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  for (auto _ : state) {
    cv::Mat out;
    // Four passes of a 3 x 3 square reach 4 pixels to each side, the same as one 9 x 9 square.
    cv::dilate(img, out, kernel, cv::Point(-1, -1), 4);
    benchmark::DoNotOptimize(out.data);
  }
  compbuf_release(buf);
}
BENCHMARK(BM_cv_dilate_4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
