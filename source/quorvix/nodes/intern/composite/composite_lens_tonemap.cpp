/* Compositor Lens Distortion (radial distortion with chromatic dispersion, or a horizontal
 * projector fringe) and Tonemap (a simple Reinhard curve, or the photoreceptor model of
 * Reinhard and Devlin, "Dynamic range reduction inspired by photoreceptor physiology", 2005). */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MEM_guardedalloc.h"
#include "QVI_rand.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"

// Bends an image as a lens would, with colour fringes, or compresses its brightness range. Both
// nodes first get an RGBA version of the input, write to a new buffer and release the converted
// version if one was made. Lens distortion turns its two inputs into one factor per channel, then
// either shifts red and blue sideways or samples along the path between the channels' source
// points. Tonemapping gathers statistics over the whole image before it changes any pixel, since
// each curve depends on them.
static bNodeSocketType cmp_lensdist_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Distort", 0.0f, 0.0f, 0.0f, 0.0f, -0.999f, 1.0f),
    SOCK(SOCK_VALUE, "Dispersion", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_tonemap_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_image_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

// The weights add up to 1, so a grey pixel of 0.25 has luminance 0.25.
static float tonemap_luminance(const float *p)
{
  return 0.212671f * p[0] + 0.71516f * p[1] + 0.072169f * p[2];
}

/* --- Lens Distortion: projector ------------------------------------------------------------
 * Red and blue are taken 20 k pixels right and left of green, from a copy blurred along x. */
static void lensdist_projector(CompBuf *dst, const CompBuf *src, float k)
{
  // The blur works in place, so it needs a copy. If that fails, dst keeps the zeros it was filled
  // with.
  CompBuf *blurred = compbuf_duplicate(src);
  if (!blurred) {
    return;
  }
  // k is the dispersion factor, 0 to 0.25, so this runs from 0.25 to 0.5625.
  const float sigma = (k + 0.5f) * (k + 0.5f);
  for (int c = 0; c < 4; c++) {
    IIR_gauss(blurred, sigma, c, 1);
  }
  // At most 5 pixels, reached at k = 0.25.
  const float shift = 20.0f * k;
  for (int y = 0; y < dst->height; y++) {
    for (int x = 0; x < dst->width; x++) {
      float *p = dst->rect + 4 * (size_t(y) * dst->width + x);
      compbuf_sample_bilinear_channel(blurred, float(x) + shift, float(y), 0, &p[0]);
      p[1] = blurred->rect[4 * (size_t(y) * dst->width + x) + 1];
      compbuf_sample_bilinear_channel(blurred, float(x) - shift, float(y), 2, &p[2]);
    }
  }
  compbuf_release(blurred);
}

/* --- Lens Distortion: radial ---------------------------------------------------------------
 * Each channel has its own distortion k; the source point of radius r moves by
 * d = 1 / (1 + sqrt(1 - 4 k r^2)). Between the red and green points and between the green and
 * blue points the image is sampled along the spectrum, each sample weighted towards the
 * channel it lies nearer to. */
struct LensSegment {
  // The number of samples taken and the weighted sums for the two channels at the ends; the caller
  // turns them into averages.
  int samples;
  float sum_from, sum_to;
};

static LensSegment lensdist_segment(const CompBuf *src, bool jit, float u, float v, float r2,
                                    float k_from, float k_to, const float from[2],
                                    const float to[2], int ch_from, int ch_to)
{
  const int W = src->width, H = src->height;
  const float dx = float(int(to[0]) - int(from[0])), dy = float(int(to[1]) - int(from[1]));
  // Distance in whole pixels between the two source points, plus one so that coinciding points
  // still get a sample.
  const float dsf = std::sqrt(dx * dx + dy * dy) + 1.0f;
  // Points 15 pixels apart give 16 samples, or 4 when jittered. Jitter takes at least 2, so the
  // division below never meets zero.
  LensSegment seg = {int(jit ? (dsf < 4.0f ? 2.0f : std::sqrt(dsf)) : dsf), 0.0f, 0.0f};
  const float sd = 1.0f / float(seg.samples);
  for (int i = 0; i < seg.samples; i++) {
    // tau runs from 0 to 1 along the segment. Two samples without jitter fall at 0.25 and 0.75;
    // jitter picks a random place within each step.
    const float tau = (float(i) + (jit ? QVI_rand_global_float() : 0.5f)) * sd;
    const float kk = k_from + tau * (k_to - k_from);
    // Rounding could push this just below zero, and the square root would then give NaN.
    const float t = std::max(0.0f, 1.0f - 4.0f * kk * r2);
    const float d = 1.0f / (1.0f + std::sqrt(t));
    float col[4];
    compbuf_sample_bilinear(src, (u * d + 0.5f) * float(W) - 0.5f,
                            (v * d + 0.5f) * float(H) - 0.5f, col);
    // Near the start a sample counts mostly for the first channel, near the end for the second.
    // The two weights of a sample add up to 1.
    seg.sum_from += (1.0f - tau) * col[ch_from];
    seg.sum_to += tau * col[ch_to];
  }
  return seg;
}

static void lensdist_radial(bNode *node, const NodeLensDist *nld, CompBuf *dst,
                            const CompBuf *src, float kr, float kg, float kb)
{
  const int W = src->width, H = src->height;
  const float k[3] = {kr, kg, kb};
  const float kmax = std::max(std::max(kr, kg), kb);
  // With fit on, even the corners keep a source point: for kmax = 1 the scale is 1/3, the corner
  // r2 about 2/9, and 4 k r2 stays at 8/9. Without fit the scale is 1/2, the corner r2 about 1/2,
  // and 4 k r2 reaches 2, so corners drop out.
  const float sc = (nld->fit && kmax > 0.0f) ? 1.0f / (1.0f + 2.0f * kmax) : 1.0f / (1.0f + kmax);
  const bool jit = nld->jit & 1;
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) {
      // Centred coordinates, -1 to 1 across the image before scaling. With k = 0 the scale is 1
      // and d is 1/2, which maps each pixel back to itself.
      const float u = sc * (float(x) + 0.5f - float(W) * 0.5f) / (float(W) * 0.5f);
      const float v = sc * (float(y) + 0.5f - float(H) * 0.5f) / (float(H) * 0.5f);
      const float r2 = u * u + v * v;
      float pos[3][2];
      bool valid = true;
      for (int c = 0; c < 3 && valid; c++) {
        const float t = 1.0f - 4.0f * k[c] * r2;
        // No real root means that this channel has no source point here. One such channel is
        // enough to skip the pixel, which keeps the zeros from the fill.
        if (t < 0.0f) {
          valid = false;
          break;
        }
        const float d = 1.0f / (1.0f + std::sqrt(t));
        pos[c][0] = (u * d + 0.5f) * float(W) - 0.5f;
        pos[c][1] = (v * d + 0.5f) * float(H) - 0.5f;
      }
      if (!valid) {
        continue;
      }
      const LensSegment rg = lensdist_segment(src, jit, u, v, r2, kr, kg, pos[0], pos[1], 0, 1);
      const LensSegment gb = lensdist_segment(src, jit, u, v, r2, kg, kb, pos[1], pos[2], 1, 2);
      float *p = dst->rect + 4 * (size_t(y) * W + x);
      if (rg.samples > 0) {
        // The weights average one half, hence the factor 2. For a constant colour c and two
        // samples the sum is 0.75 c + 0.25 c = c, and 2 c / 2 gives c back.
        p[0] = 2.0f * rg.sum_from / float(rg.samples);
      }
      if (rg.samples + gb.samples > 0) {
        // Green ends the first segment and starts the second, so both sums and both sample counts
        // go into it.
        p[1] = 2.0f * (rg.sum_to + gb.sum_from) / float(rg.samples + gb.samples);
      }
      if (gb.samples > 0) {
        p[2] = 2.0f * gb.sum_to / float(gb.samples);
      }
    }
    // Checked once per row; on a break the remaining rows stay zero and the caller still stores
    // the buffer.
    if (cmp_node_break(node)) {
      return;
    }
  }
}

void cmp_lensdist_factors(float distort, float dispersion, float r_k[4])
{
  const float kg = std::clamp(distort, -0.999f, 1.0f);
  const float f = std::clamp(dispersion, 0.0f, 1.0f) * 0.25f;
  r_k[0] = std::clamp(kg + f, -0.999f, 1.0f);
  r_k[1] = kg;
  r_k[2] = std::clamp(kg - f, -0.999f, 1.0f);
  r_k[3] = f;
}

static void cmp_lensdist_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  const NodeLensDist *nld = static_cast<const NodeLensDist *>(node->storage);
  if (!img || !out[0]->hasoutput || !nld || !img->rect) {
    return;
  }
  float k[4];
  cmp_lensdist_factors(in[1]->vec[0], in[2]->vec[0], k);
  const float kr = k[0], kg = k[1], kb = k[2], f = k[3];
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  CompBuf *result = compbuf_new(rgba->width, rgba->height, CBUF_RGBA, true);
  if (result) {
    // Needed because both methods leave some floats unwritten, such as pixels without a source
    // point.
    std::fill(result->rect, result->rect + compbuf_float_count(result), 0.0f);
    if (nld->proj & 1) {
      lensdist_projector(result, rgba, f);
    }
    else {
      lensdist_radial(node, nld, result, rgba, kr, kg, kb);
    }
    out[0]->data = result;
  }
  // The conversion may hand back the input itself, which belongs to the stack and must not be
  // released here.
  if (rgba != img) {
    compbuf_release(rgba);
  }
}

static void cmp_lensdist_init(bNode *node)
{
  node->storage = MEM_calloc_struct<NodeLensDist>("node lensdist data");
}

/* --- Tonemap -------------------------------------------------------------------------------- */

struct TonemapStats {
  // Mean luminance, mean of each channel, the place of the log mean within the log range, and the
  // log mean turned back into a luminance.
  float Lav, cav[3], auto_key, log_average;
};

static TonemapStats tonemap_stats(const CompBuf *src)
{
  const size_t n = size_t(src->width) * src->height;
  // Summed in doubles, as adding many small floats to a large float total would lose them.
  double lsum = 0.0, csum[3] = {0, 0, 0}, logsum = 0.0;
  float Lmax = -1e10f, Lmin = 1e10f;
  for (size_t a = 0; a < n; a++) {
    const float *p = src->rect + 4 * a;
    const float L = tonemap_luminance(p);
    lsum += L;
    for (int c = 0; c < 3; c++) {
      csum[c] += p[c];
    }
    Lmax = std::max(Lmax, L);
    Lmin = std::min(Lmin, L);
    // The small constant keeps the logarithm finite for black, and negative luminance is counted
    // as black.
    logsum += std::log(double(std::max(L, 0.0f)) + 0.00001);
  }
  TonemapStats st;
  st.Lav = float(lsum / double(n));
  for (int c = 0; c < 3; c++) {
    st.cav[c] = float(csum[c] / double(n));
  }
  const float lmax = std::log(std::max(Lmax, 0.0f) + 0.00001f);
  const float lmin = std::log(std::max(Lmin, 0.0f) + 0.00001f);
  const float lavg = float(logsum / double(n));
  // 0 when the mean lies at the brightest pixel, 1 at the darkest: logs from -2 to 0 with mean
  // -0.5 give 0.25. A uniform image has no range and gets 1.
  st.auto_key = lmax > lmin ? (lmax - lavg) / (lmax - lmin) : 1.0f;
  st.log_average = std::exp(lavg);
  return st;
}

static void tonemap_apply(const NodeTonemap *ntm, CompBuf *dst, const CompBuf *src)
{
  const TonemapStats st = tonemap_stats(src);
  const size_t n = size_t(src->width) * src->height;
  const float igm = ntm->gamma == 0.0f ? 1.0f : 1.0f / ntm->gamma;
  // Scales the image so that its log average lands on the key.
  const float al = st.log_average == 0.0f ? 0.0f : ntm->key / st.log_average;
  if (ntm->type == 0) {
    for (size_t a = 0; a < n; a++) {
      float *d = dst->rect + 4 * a;
      for (int c = 0; c < 3; c++) {
        // dst starts as a copy of src, so d holds the input colour. With key 0.18 and log average
        // 0.09 the scale is 2: a channel of 0.5 becomes 1.0, and with offset 1 ends at 1 / 2 =
        // 0.5.
        float v = d[c] * al;
        const float den = v + ntm->offset;
        v /= den == 0.0f ? 1.0f : den;
        if (igm != 0.0f) {
          // A negative base with a fractional exponent would give NaN, so it is raised to zero
          // first.
          v = std::pow(std::max(v, 0.0f), igm);
        }
        d[c] = v;
      }
      d[3] = src->rect[4 * a + 3];
    }
    return;
  }
  const float f = std::exp(-ntm->f);
  // Unless a positive m is set, contrast comes from the image: auto_key 0 to 1 gives 0.3 to 1.0.
  const float m = ntm->m > 0.0f ? ntm->m : 0.3f + 0.7f * std::pow(st.auto_key, 1.4f);
  if (ntm->m == 0.0f) {
    std::printf("tonemap node, M: %g\n", double(m));
  }
  const float ic = 1.0f - ntm->c, ia = 1.0f - ntm->a;
  float Ig[3];
  for (int c = 0; c < 3; c++) {
    // The level for global adaptation: the overall mean luminance when c is 0, the channel's own
    // mean when c is 1.
    Ig[c] = st.cav[c] + ic * (st.Lav - st.cav[c]);
  }
  for (size_t a = 0; a < n; a++) {
    const float *s = src->rect + 4 * a;
    float *d = dst->rect + 4 * a;
    const float L = tonemap_luminance(s);
    for (int c = 0; c < 3; c++) {
      // The same blend for a single pixel, between its luminance and its channel value. The next
      // line mixes this with the global level: a = 1 uses the pixel alone, a = 0 the image alone.
      const float Il = s[c] + ic * (L - s[c]);
      const float Ia = Il + ia * (Ig[c] - Il);
      /* a black pixel adapted to black would be 0 / 0 */
      const float den = d[c] + std::pow(f * Ia, m);
      // With a = 1, c = 0, f = 0 and m = 0.5, a grey of 0.25 becomes 0.25 / (0.25 + 0.5), or one
      // third. Alpha is not touched and stays as copied.
      d[c] = den == 0.0f ? 0.0f : d[c] / den;
    }
  }
}

static void cmp_tonemap_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  const NodeTonemap *ntm = static_cast<const NodeTonemap *>(node->storage);
  if (!img || !out[0]->hasoutput || !ntm || !img->rect) {
    return;
  }
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  // A copy rather than an empty buffer, because tonemap_apply reads its input colours from the
  // destination.
  CompBuf *result = compbuf_duplicate(rgba);
  if (result) {
    tonemap_apply(ntm, result, rgba);
    out[0]->data = result;
  }
  if (rgba != img) {
    compbuf_release(rgba);
  }
}

static void cmp_tonemap_init(bNode *node)
{
  NodeTonemap *ntm = MEM_calloc_struct<NodeTonemap>("node tonemap data");
  // Starts on the photoreceptor curve. The fields not set here stay zero, so m is derived from the
  // image; key, offset and gamma matter once type is 0.
  ntm->type = 1;
  ntm->key = 0.18f;
  ntm->offset = 1.0f;
  ntm->gamma = 1.0f;
  ntm->a = 1.0f;
  node->storage = ntm;
}

/* --- Registration --------------------------------------------------------------------------- */

bool cmp_node_lens_tonemap_type(int type, bNodeType *r_type)
{
  switch (type) {
    case CMP_NODE_LENSDIST:
      *r_type = node_type_base(type, "Lens Distortion", NODE_CLASS_DISTORT, NODE_OPTIONS, 150.0f,
                               120.0f, 200.0f, cmp_lensdist_in, cmp_image_out, "NodeLensDist",
                               cmp_lensdist_exec);
      r_type->initfunc = cmp_lensdist_init;
      break;
    case CMP_NODE_TONEMAP:
      *r_type = node_type_base(type, "Tonemap", NODE_CLASS_OP_COLOR, NODE_OPTIONS, 150.0f,
                               120.0f, 200.0f, cmp_tonemap_in, cmp_image_out, "NodeTonemap",
                               cmp_tonemap_exec);
      r_type->initfunc = cmp_tonemap_init;
      break;
    // Returns before the storage callbacks are set, so r_type stays untouched for other types.
    default:
      return false;
  }
  // Both nodes keep one plain struct as storage, so they share the standard free and copy.
  r_type->freestoragefunc = QKE_node_storage_free_standard;
  r_type->copystoragefunc = QKE_node_storage_copy_standard;
  return true;
}
