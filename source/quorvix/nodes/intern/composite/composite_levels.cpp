/* Compositor Levels node: a 256-bin histogram of one channel drawn into the node preview, and
 * that channel's mean and standard deviation as constants. */
#include <algorithm>
#include <cmath>
#include <vector>

#include "QVI_math_color.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Measures one quantity of the linked image and reports it as a bar chart in the node preview and
// as two numbers on the output stacks. The exec callback reads the channel choice from custom1 and
// walks the pixels twice: once for bins and sum, then for squared deviations, which need the
// finished mean. Pixels with alpha 0 or less count in neither walk. The registration function at
// the end ties sockets, exec and init together.
static bNodeSocketType cmp_levels_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_levels_out[] = {
    SOCKN(SOCK_VALUE, "Mean", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Std Dev", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

#define LEVELS_BINS 256

/* The measured quantity of channel choice custom1 (1..5; others read as combined). */
static float levels_quantity(int channel, const float *p)
{
  switch (channel) {
    case 2:
      return p[0];
    case 3:
      return p[1];
    case 4:
      return p[2];
    case 5: {
      float y, u, v;
      QVI_color_rgb_to_yuv(p[0], p[1], p[2], &y, &u, &v);
      return y;
    }
  }
  // The weights add up to 1, so a grey pixel measures as its own level, up to rounding.
  return 0.35f * p[0] + 0.45f * p[1] + 0.2f * p[2];
}

static void levels_bar_colour(int channel, float out[4])
{
  const float colours[5][4] = {
      {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  const int i = (channel >= 1 && channel <= 5) ? channel - 1 : 0;
  std::copy(colours[i], colours[i] + 4, out);
}

static void cmp_levels_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!in[0]->hasinput || !img || !img->rect) {
    return;
  }
  // Allocated before the conversion, so that this early return has nothing to release.
  CompBuf *histogram = compbuf_new(LEVELS_BINS, LEVELS_BINS, CBUF_RGBA, true);
  if (!histogram) {
    return;
  }
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  const int channel = node->custom1;
  const size_t n = size_t(rgba->width) * rgba->height;
  std::vector<int> bins(LEVELS_BINS, 0);
  double sum = 0.0;
  size_t counted = 0;
  for (size_t a = 0; a < n; a++) {
    const float *p = rgba->rect + 4 * a;
    if (p[3] <= 0.0f) {
      continue;
    }
    const float q = levels_quantity(channel, p);
    /* clamped before the integer conversion: out-of-range values fall into the end bins */
    const int k = int(std::clamp(q * 255.0f, 0.0f, 255.0f));
    // q = 0.5 gives 127.5 and so bin 127; bin 255 takes only values from 1.0 up. The sum takes q
    // unclamped, so the mean can lie outside 0..1.
    bins[size_t(k)]++;
    sum += q;
    counted++;
  }
  /* no counted pixel: mean and deviation 0 and no bars; one pixel: deviation 0 */
  const double mean = counted ? sum / double(counted) : 0.0;
  double sq = 0.0;
  for (size_t a = 0; counted > 1 && a < n; a++) {
    const float *p = rgba->rect + 4 * a;
    if (p[3] > 0.0f) {
      const double d = double(levels_quantity(channel, p)) - mean;
      sq += d * d;
    }
  }
  // Divides by one less than the count: 0.2 and 0.6 have mean 0.4 and squares summing to 0.08,
  // giving about 0.283.
  const double deviation = counted > 1 ? std::sqrt(sq / double(counted - 1)) : 0.0;
  const int most = *std::max_element(bins.begin(), bins.end());
  float bar[4];
  levels_bar_colour(channel, bar);
  const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  for (int x = 0; x < LEVELS_BINS; x++) {
    // Scaled to the fullest bin: 50 pixels against a maximum of 200 give int(63.75) = 63 rows. The
    // fullest bar is 255 rows high, so row 255 stays grey.
    const int height = most ? int(float(bins[size_t(x)]) / float(most) * 255.0f) : 0;
    for (int y = 0; y < LEVELS_BINS; y++) {
      compbuf_write_pixel(histogram, x, y, y < height ? bar : grey);
    }
  }
  if (out[0]->hasoutput) {
    out[0]->vec[0] = float(mean);
  }
  if (out[1]->hasoutput) {
    out[1]->vec[0] = float(deviation);
  }
  node_preview_update(static_cast<RenderData *>(data), node, histogram);
  compbuf_release(histogram);
  // compbuf_convert can hand back img itself, which belongs to the input stack; only a separate
  // conversion is released.
  if (rgba != img) {
    compbuf_release(rgba);
  }
}

static void cmp_levels_init(bNode *node)
{
  node->custom1 = 1;
}

bool cmp_node_levels_type(int type, bNodeType *r_type)
{
  if (type != CMP_NODE_LEVELS) {
    return false;
  }
  *r_type = node_type_base(type, "Levels", NODE_CLASS_OUTPUT, NODE_OPTIONS | NODE_PREVIEW,
                           140.0f, 100.0f, 320.0f, cmp_levels_in, cmp_levels_out, "ImageUser",
                           cmp_levels_exec);
  r_type->initfunc = cmp_levels_init;
  return true;
}
