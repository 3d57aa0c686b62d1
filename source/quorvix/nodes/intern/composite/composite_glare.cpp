/* Compositor Glare node: the bright parts of a (downscaled) copy of the image grow a simple
 * star, streaks, lens ghosts or a fog glow, which is mixed back into the image. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"

// Bright pixels are spread into one of four glare shapes and mixed into a copy of the image.
// cmp_glare_exec makes two RGBA copies, a result with negative colours cut to zero and an
// untouched source, limits the stored settings and calls one effect. Each effect starts from
// glare_bright_pass, works at the reduced size in scratch buffers that it releases itself, and
// then writes into the result, all but the simple star through glare_mix. When a scratch buffer
// cannot be made, the effect writes nothing and the result stays a plain copy.
static bNodeSocketType cmp_glare_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_glare_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

// NodeGlare stores these numbers, so reordering them would change what stored nodes mean.
enum { GLARE_SIMPLE_STAR, GLARE_FOG_GLOW, GLARE_STREAKS, GLARE_GHOSTS };

/* The settings after clamping stored values into the properties' ranges: the streak step
 * divides by angle and the streak weight by 6 - iter. */
struct GlareSettings {
  int quality, type, iter, angle, angle_ofs, size;
  float colmod, mix, threshold, fade;
};

static GlareSettings glare_settings(const NodeGlare *ng)
{
  GlareSettings s;
  // A power of two: 0, 1 and 2 shrink the working copy by 1, 2 and 4.
  s.quality = std::clamp(int(ng->quality), 0, 2);
  // Not limited, because cmp_glare_exec sends an unknown type to the streaks.
  s.type = ng->type;
  // The upper limit of 5 also sizes the tables in glare_ghosts, which have room for 4 * 5 entries;
  // raising it means enlarging them.
  s.iter = std::clamp(int(ng->iter), 2, 5);
  s.angle = std::clamp(int(ng->angle), 2, 16);
  s.angle_ofs = std::clamp(int(ng->angle_ofs), 0, 180);
  s.size = std::clamp(int(ng->size), 6, 9);
  s.colmod = ng->colmod;
  s.mix = ng->mix;
  s.threshold = ng->threshold;
  s.fade = ng->fade;
  return s;
}

static float glare_luminance(const float *p)
{
  // The weights add up to 1, so a grey pixel's luminance equals its value and compares directly
  // with the threshold.
  return 0.212671f * p[0] + 0.71516f * p[1] + 0.072169f * p[2];
}

static float *glare_px(CompBuf *buf, int x, int y)
{
  // Assumes four channels and a position inside the buffer; neither is checked.
  return buf->rect + 4 * (size_t(y) * buf->width + x);
}

static void glare_fill(CompBuf *buf, float v)
{
  std::fill(buf->rect, buf->rect + compbuf_float_count(buf), v);
}

/* The downscaled copy keeping only what lies above the threshold, less the threshold. */
static CompBuf *glare_bright_pass(const GlareSettings &s, const CompBuf *src)
{
  CompBuf *b = compbuf_downscale_box(src, 1 << s.quality);
  if (!b) {
    return nullptr;
  }
  const size_t n = size_t(b->width) * b->height;
  for (size_t a = 0; a < n; a++) {
    float *p = b->rect + 4 * a;
    if (glare_luminance(p) >= s.threshold) {
      // Luminance decides whether the pixel stays, but the threshold comes off each channel, so a
      // weak channel stops at zero. With a threshold of 1, (3, 1.5, 0.5) has a luminance of about
      // 1.75 and becomes (2, 0.5, 0).
      for (int c = 0; c < 3; c++) {
        p[c] = std::max(p[c] - s.threshold, 0.0f);
      }
    }
    else {
      p[0] = p[1] = p[2] = 0.0f;
    }
  }
  return b;
}

/* dst = max(d + m (g - d), 0) x mf per colour channel, the glare resampled when its size
 * differs; mf = 2 - 2 |m - 0.5| keeps the 50/50 mix at full brightness. */
static void glare_mix(CompBuf *dst, CompBuf *glare, float m)
{
  // At m = 0.5 the factor is 2 and the mix becomes a plain sum: 0.4 and 0.3 give 0.35 * 2 = 0.7.
  // At m = 0 or 1 it is 1, leaving only the image or only the glare.
  const float mf = 2.0f - 2.0f * std::fabs(m - 0.5f);
  const bool same = dst->width == glare->width && dst->height == glare->height;
  const float sx = float(glare->width) / float(dst->width);
  const float sy = float(glare->height) / float(dst->height);
  for (int y = 0; y < dst->height; y++) {
    for (int x = 0; x < dst->width; x++) {
      float *d = glare_px(dst, x, y), g[4];
      if (same) {
        std::memcpy(g, glare_px(glare, x, y), sizeof(g));
      }
      else {
        // The half-pixel shifts line up pixel centres between the two sizes. For glare at half
        // size, x = 0 reads -0.25 and x = 1 reads 0.25, evenly around glare pixel 0.
        compbuf_sample_bilinear(glare, (float(x) + 0.5f) * sx - 0.5f,
                                (float(y) + 0.5f) * sy - 0.5f, g);
      }
      for (int c = 0; c < 3; c++) {
        d[c] = std::max(d[c] + m * (g[c] - d[c]), 0.0f) * mf;
      }
    }
  }
}

/* --- Simple star ------------------------------------------------------------------------------
 * Iterated in-place smearing along two axes (or the diagonals), each sweep once forward and
 * once backward so the smear runs both ways. */
static void star_sweep(CompBuf *t, int i, int ox1, int oy1, int ox2, int oy2, float f1, float f2,
                       bool ascending)
{
  const int w = t->width, h = t->height;
  for (int yy = 0; yy < h; yy++) {
    const int y = ascending ? yy : h - 1 - yy;
    for (int xx = 0; xx < w; xx++) {
      const int x = ascending ? xx : w - 1 - xx;
      float p[4], q1[4], q2[4];
      // Reading and writing the same buffer is intended: pixels visited earlier already carry the
      // smear, which passes it along the scan direction within a single sweep. i is the distance
      // to both neighbours in pixels.
      compbuf_read_pixel(t, x, y, p);
      compbuf_read_pixel(t, x + ox1 * i, y + oy1 * i, q1);
      compbuf_read_pixel(t, x + ox2 * i, y + oy2 * i, q2);
      for (int c = 0; c < 3; c++) {
        p[c] = f1 * p[c] + f2 * q1[c] + f2 * q2[c];
      }
      compbuf_write_pixel(t, x, y, p);
    }
  }
}

static void glare_simple_star(const GlareSettings &s, CompBuf *out, CompBuf *src)
{
  // f1 + 2 * f2 is 1, so away from the borders a flat area keeps its brightness. A fade of 0.9
  // gives the pixel 0.1 and each neighbour 0.45.
  const float f1 = 1.0f - s.fade, f2 = (1.0f - f1) * 0.5f;
  CompBuf *b = glare_bright_pass(s, src);
  CompBuf *t1 = compbuf_duplicate(b), *t2 = compbuf_duplicate(b);
  if (b && t1 && t2) {
    // An odd angle turns the star to the diagonals. The two arms are smeared in separate copies,
    // t1 and t2, so that neither spreads the other, and are added afterwards.
    const bool rot45 = s.angle & 1;
    for (int i = 0; i < s.iter; i++) {
      for (bool ascending : {true, false}) {
        if (rot45) {
          star_sweep(t1, i, -1, -1, 1, 1, f1, f2, ascending);
        }
        else {
          star_sweep(t1, i, 0, -1, 0, 1, f1, f2, ascending);
        }
      }
      for (bool ascending : {true, false}) {
        if (rot45) {
          star_sweep(t2, i, -1, 1, 1, -1, f1, f2, ascending);
        }
        else {
          star_sweep(t2, i, -1, 0, 1, 0, f1, f2, ascending);
        }
      }
    }
    const size_t n = size_t(t1->width) * t1->height;
    for (size_t a = 0; a < n; a++) {
      for (int c = 0; c < 3; c++) {
        t1->rect[4 * a + c] += t2->rect[4 * a + c];
      }
    }
    // A mix of -1, 0 and 1 gives m = 0, 0.5 and 1. This is a plain blend of source and star,
    // without the brightness factor of glare_mix.
    const float scale = float(1 << s.quality), m = 0.5f + 0.5f * s.mix;
    for (int y = 0; y < out->height; y++) {
      for (int x = 0; x < out->width; x++) {
        float t[4];
        compbuf_sample_bilinear(t1, float(x) / scale, float(y) / scale, t);
        float *o = glare_px(out, x, y);
        const float *sp = glare_px(src, x, y);
        for (int c = 0; c < 3; c++) {
          o[c] = sp[c] + (t[c] - sp[c]) * m;
        }
      }
    }
  }
  compbuf_release(t1);
  compbuf_release(t2);
  compbuf_release(b);
}

/* --- Streaks ------------------------------------------------------------------------------------
 * Per direction, iter passes each gathering three samples at 4^n pixel steps, so the streak
 * length grows geometrically; colour modulation shifts the three samples' hues apart. */
static void glare_streaks(bNode *node, const GlareSettings &s, CompBuf *out, CompBuf *src)
{
  CompBuf *b = glare_bright_pass(s, src);
  CompBuf *t = compbuf_duplicate(b);
  CompBuf *d = b ? compbuf_new(b->width, b->height, CBUF_RGBA, true) : nullptr;
  CompBuf *acc = b ? compbuf_new(b->width, b->height, CBUF_RGBA, true) : nullptr;
  if (b && t && d && acc) {
    glare_fill(d, 0.0f);
    glare_fill(acc, 0.0f);
    // angle is the number of streaks: 4 gives directions 0, 90, 180 and 270 degrees, all turned by
    // angle_ofs.
    const float step = 360.0f / float(s.angle);
    const size_t nfloats = compbuf_float_count(t);
    for (float a = 0.0f; a < 360.0f; a += step) {
      const float phi = (a + float(s.angle_ofs)) * 3.1415927f / 180.0f;
      const float vx = std::cos(phi), vy = std::sin(phi);
      for (int n = 0; n < s.iter; n++) {
        // The step is 1, 4, 16 and so on, so three passes sample at 1 to 3, then 4, 8 and 12, then
        // 16, 32 and 48 pixels.
        const float p = float(1 << (2 * n));
        const float sx = p * vx, sy = p * vy;
        // The fade over one step of p pixels: 0.9 gives 0.9, then about 0.656, then about 0.185.
        // The nested sum below applies it once, twice and three times, so samples further out
        // count less.
        const float w = std::pow(s.fade, p);
        // The tint weakens with each pass: a colmod of 0.25 gives k = 0.75, then 0.9375. The near
        // sample keeps its red, the middle one its blue and the far one its green; a colmod of 0
        // leaves the colours alone.
        const float k = 1.0f - std::pow(s.colmod, float(n + 1));
        for (int y = 0; y < t->height; y++) {
          for (int x = 0; x < t->width; x++) {
            float c0[4] = {0, 0, 0, 0}, c1[4], c2[4], c3[4];
            // The pixel itself enters only in the first pass; in later ones it is already part of
            // d.
            if (n == 0) {
              std::memcpy(c0, glare_px(t, x, y), sizeof(c0));
            }
            compbuf_sample_bilinear(t, float(x) + sx, float(y) + sy, c1);
            compbuf_sample_bilinear(t, float(x) + 2.0f * sx, float(y) + 2.0f * sy, c2);
            compbuf_sample_bilinear(t, float(x) + 3.0f * sx, float(y) + 3.0f * sy, c3);
            c1[1] *= k;
            c1[2] *= k;
            c2[0] *= k;
            c2[1] *= k;
            c3[0] *= k;
            c3[2] *= k;
            float *dp = glare_px(d, x, y);
            for (int c = 0; c < 3; c++) {
              // d keeps the previous pass, so this averages the new samples with it. Samples come
              // from t and not from d, so they do not see pixels written in the same pass.
              dp[c] = (dp[c] + c0[c] + w * (c1[c] + w * (c2[c] + w * c3[c]))) * 0.5f;
            }
          }
        }
        std::memcpy(t->rect, d->rect, nfloats * sizeof(float));
      }
      // More passes weigh more: 2 give 1/4, 3 give 1/3 and 5 give 1.
      const float weight = 1.0f / float(6 - s.iter);
      for (size_t f = 0; f < nfloats; f++) {
        acc->rect[f] += t->rect[f] * weight;
      }
      // The next direction starts again from the bright pass; without this reset it would smear
      // the streak just made.
      glare_fill(d, 0.0f);
      std::memcpy(t->rect, b->rect, nfloats * sizeof(float));
      // Tested once per direction, after the streak has been added, so an interrupted run still
      // mixes in the streaks finished so far.
      if (cmp_node_break(node)) {
        break;
      }
    }
    glare_mix(out, acc, 0.5f + 0.5f * s.mix);
  }
  compbuf_release(t);
  compbuf_release(d);
  compbuf_release(acc);
  compbuf_release(b);
}

/* --- Ghosts ---------------------------------------------------------------------------------
 * Two blurred copies mirrored and scaled about the centre make the first ghosts; then each
 * iteration adds four more, scaled and tinted per ghost, fading towards the border. */
static float ghost_fade(float u, float v, float scale)
{
  return std::max(1.0f - std::sqrt((scale * u) * (scale * u) + (scale * v) * (scale * v)),
                  0.0f);
}

static void glare_ghosts(const GlareSettings &s, CompBuf *out, CompBuf *src)
{
  const float k = 1.0f - s.colmod;
  // The blur shrinks with the working copy, so it covers about the same part of the picture at
  // each quality: 4 and 8 at quality 0, 1 and 2 at quality 2.
  const float s1 = 4.0f / float(1 << s.quality), s2 = 2.0f * s1;
  CompBuf *g = glare_bright_pass(s, src);
  CompBuf *t1 = compbuf_duplicate(g);
  if (t1) {
    for (int c = 0; c < 3; c++) {
      IIR_gauss(t1, s1, c, 3);
    }
  }
  // Starts from the blurred t1, so the second blur comes on top of the first.
  CompBuf *t2 = compbuf_duplicate(t1);
  if (t2) {
    for (int c = 0; c < 3; c++) {
      IIR_gauss(t2, s2, c, 3);
    }
  }
  if (g && t1 && t2) {
    const int count = 4 * s.iter;
    float cm[4 * 5][3], sc[4 * 5];
    const float o = (s.iter & 1) ? 0.5f : 0.0f;
    for (int j = 0; j < count; j++) {
      const float tint[4][3] = {{1, 1, 1}, {1, k, k}, {k, k, 1}, {k, 1, k}};
      std::memcpy(cm[j], tint[j % 4], sizeof(cm[j]));
      // The factors fall from about 2.1 towards 0 without reaching it, so the division below is
      // defined. With iter = 3, j = 0 gives 2.1 * (1 - 0.5 / 12) = 2.0125; j = 1 gives 1.8375 and
      // then -0.99 / 1.8375, about -0.54. A negative factor mirrors the ghost through the centre.
      sc[j] = 2.1f * (1.0f - (float(j) + o) / float(count));
      if (j & 1) {
        sc[j] = -0.99f / sc[j];
      }
    }
    const int W = g->width, H = g->height;
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        // u and v run from -0.5 to 0.5 with 0 at the centre, so multiplying them scales about the
        // middle of the picture.
        const float u = (float(x) + 0.5f) / float(W) - 0.5f;
        const float v = (float(y) + 0.5f) / float(H) - 0.5f;
        float a[4], b[4], c[4];
        compbuf_sample_bilinear(t1, float(W) * (2.13f * u + 0.5f), float(H) * (2.13f * v + 0.5f),
                                a);
        compbuf_sample_bilinear(t2, float(W) * (0.5f - 0.97f * u) - 0.5f,
                                float(H) * (0.5f - 0.97f * v) - 0.5f, b);
        // The fade factors are twice the lookup factors, so a ghost vanishes as its lookup reaches
        // the picture's edge: at u = 0.235, 2.13 * u is about 0.5 and 4.26 * u about 1.
        const float fa = ghost_fade(u, v, 4.26f), fb = ghost_fade(u, v, 1.94f);
        for (int ch = 0; ch < 4; ch++) {
          c[ch] = a[ch] * fa + b[ch] * fb;
        }
        compbuf_write_pixel(g, x, y, c);
      }
    }
    // Both blurred copies have been used by now, so t1 is free to collect the sum of the passes.
    glare_fill(t1, 0.0f);
    for (int n = 1; n < s.iter; n++) {
      for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
          const float u = (float(x) + 0.5f) / float(W) - 0.5f;
          const float v = (float(y) + 0.5f) / float(H) - 0.5f;
          float c[4] = {0, 0, 0, 0};
          // Pass n takes table entries 4n to 4n + 3, one of each tint.
          for (int j = 4 * n; j < 4 * n + 4; j++) {
            float p[4];
            compbuf_sample_bilinear(g, float(W) * (sc[j] * u + 0.5f) - 0.5f,
                                    float(H) * (sc[j] * v + 0.5f) - 0.5f, p);
            // A quarter for each of the four ghosts. The fade squares its factor, so mirrored
            // ghosts with a negative sc fade in the same way.
            const float f = 0.25f * ghost_fade(u, v, 2.0f * sc[j]);
            for (int ch = 0; ch < 3; ch++) {
              c[ch] += cm[j][ch] * p[ch] * f;
            }
            c[3] += p[3] * f;
          }
          float *tp = glare_px(t1, x, y);
          for (int ch = 0; ch < 4; ch++) {
            tp[ch] += c[ch];
          }
        }
      }
      // g changes only after the whole pass has sampled it. The next pass then makes ghosts of
      // this sum, and t1 is not cleared, so the earlier ones remain.
      std::memcpy(g->rect, t1->rect, compbuf_float_count(g) * sizeof(float));
    }
    glare_mix(out, g, 0.5f + 0.5f * s.mix);
  }
  compbuf_release(t1);
  compbuf_release(t2);
  compbuf_release(g);
}

/* --- Fog glow -------------------------------------------------------------------------------
 * The bright pass convolved with a wide, sharply peaked kernel (exp of the eighth root of the
 * squared radius) under a raised-cosine window. */
static void glare_fog_glow(const GlareSettings &s, CompBuf *out, CompBuf *src)
{
  CompBuf *b = glare_bright_pass(s, src);
  // The kernel is a square of 64 to 512 pixels a side for sizes 6 to 9, whatever the image's size.
  const int n = 1 << s.size;
  CompBuf *kernel = b ? compbuf_new(n, n, CBUF_RGBA, true) : nullptr;
  if (b && kernel) {
    const float scale = std::sqrt(float(n * n)) * 0.25f;
    for (int y = 0; y < n; y++) {
      const float v = 2.0f * (float(y) / float(n)) - 1.0f;
      for (int x = 0; x < n; x++) {
        const float u = 2.0f * (float(x) / float(n)) - 1.0f;
        const float r = (u * u + v * v) * scale;
        // x = n / 2 gives u = 0, so the middle of the kernel holds the peak of 1. At x = 0, u is
        // -1 and the window is zero, which lets the glow run out without a visible square edge.
        const float e = std::exp(-9.0f * std::sqrt(std::sqrt(std::sqrt(r))));
        const float window = (0.5f + 0.5f * std::cos(u * float(M_PI))) *
                             (0.5f + 0.5f * std::cos(v * float(M_PI)));
        float *p = glare_px(kernel, x, y);
        p[0] = p[1] = p[2] = e * window;
        p[3] = 1.0f;
      }
    }
    // The bright pass is source and destination at once; it is not needed afterwards.
    convolve_fast(b, b, kernel);
    glare_mix(out, b, 0.5f + 0.5f * s.mix);
  }
  compbuf_release(kernel);
  compbuf_release(b);
}

static CompBuf *glare_working_copy(CompBuf *img)
{
  // An RGBA image must be duplicated, since a conversion to the type it already has can return the
  // input itself. The caller writes into these copies and releases them, so they must not be the
  // input.
  return img->type == CBUF_RGBA ? compbuf_duplicate(img) : compbuf_convert(img, CBUF_RGBA);
}

static void cmp_glare_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  const NodeGlare *ng = static_cast<const NodeGlare *>(node->storage);
  if (!img || !out[0]->hasoutput || !ng || !img->rect) {
    return;
  }
  CompBuf *result = glare_working_copy(img), *src = glare_working_copy(img);
  if (result && src) {
    const size_t n = size_t(result->width) * result->height;
    for (size_t a = 0; a < n; a++) {
      for (int c = 0; c < 3; c++) {
        float &v = result->rect[4 * a + c];
        // The comparison is false for NaN as well, so NaN becomes 0 like a negative value.
        v = v > 0.0f ? v : 0.0f;
      }
    }
    const GlareSettings s = glare_settings(ng);
    switch (s.type) {
      case GLARE_SIMPLE_STAR:
        glare_simple_star(s, result, src);
        break;
      case GLARE_FOG_GLOW:
        glare_fog_glow(s, result, src);
        break;
      case GLARE_GHOSTS:
        glare_ghosts(s, result, src);
        break;
      default:
        glare_streaks(node, s, result, src);
        break;
    }
    out[0]->data = result;
    // The output now holds the buffer; clearing the pointer keeps the release below from taking it
    // away.
    result = nullptr;
  }
  compbuf_release(result);
  compbuf_release(src);
}

static void cmp_glare_init(bNode *node)
{
  NodeGlare *ng = MEM_calloc_struct<NodeGlare>("node glare data");
  // Fields not set here stay zero: a mix of 0 weighs image and glare equally, and angle_ofs starts
  // the streaks at 0 degrees.
  ng->quality = 1;
  ng->type = GLARE_STREAKS;
  ng->iter = 3;
  ng->angle = 4;
  ng->size = 8;
  ng->colmod = 0.25f;
  ng->threshold = 1.0f;
  ng->fade = 0.9f;
  node->storage = ng;
}

bool cmp_node_glare_type(int type, bNodeType *r_type)
{
  if (type != CMP_NODE_GLARE) {
    return false;
  }
  *r_type = node_type_base(type, "Glare", NODE_CLASS_OP_FILTER, NODE_OPTIONS, 150.0f, 120.0f,
                           200.0f, cmp_glare_in, cmp_glare_out, "NodeGlare", cmp_glare_exec);
  // These go in after the assignment, which overwrites the whole struct; the free and copy
  // callbacks look after the NodeGlare block that the init allocates.
  r_type->initfunc = cmp_glare_init;
  r_type->freestoragefunc = QKE_node_storage_free_standard;
  r_type->copystoragefunc = QKE_node_storage_copy_standard;
  return true;
}
