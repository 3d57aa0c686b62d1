/* Compositor Defocus node: depth of field by scattering every pixel over a disk or a regular
 * polygon of its circle-of-confusion radius, exactly (anti-aliased scan conversion) or by
 * quasi-random samples in preview mode; colours and weights are summed apart and divided at
 * the end. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_object_transform.h"
#include "QVI_rand.h"
#include "camera_types.h"
#include "composite_nodes.h"
#include "id_types.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "object_types.h"
#include "scene_types.h"

// Blurs an image by spreading each source pixel over its own blur shape. cmp_defocus_exec checks
// the inputs, prepares the depth buffer and an optional gamma-adjusted copy, and calls
// defocus_blur. That function first fills a radius for each pixel, from camera and depth or
// directly from the second input, and only then scatters, because DefocusScatter::add compares the
// source radius with that of the target. The scatter functions add to the result and to a weight
// buffer that share one pixel index, and a last pass divides one by the other.
static bNodeSocketType cmp_defocus_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Z", 0.8f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_defocus_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* --- The bokeh polygon -------------------------------------------------------------------- */

struct BokehSide {
  // Holds data of two different edges. x0, y0 is the vertex and dx, dy the unit direction to the
  // next vertex, as bokeh_inside needs; the slopes and the min and max values describe the edge
  // arriving from the previous vertex, as polygon_crossings needs.
  float x0, y0, dx, dy, ls_x, ls_y, min_x, min_y, max_x, max_y;
};

// Describes a regular polygon with its vertices on the unit circle, so a single shape serves the
// whole image and is scaled by each pixel's radius.
struct BokehShape {
  std::vector<BokehSide> sides;
  float bound[4]; /* x min, x max, y min, y max */
  // Squared distance from the centre to the middle of a side: 0.5 for a square. Points nearer than
  // this are inside without testing the sides.
  float inner_radius_sq;
  float area;
};

static BokehShape bokeh_polygon(int sides, int rotation)
{
  BokehShape s;
  s.sides.resize(size_t(sides));
  // The tiny minimum angle keeps the first vertex off y = 0. Exactly there, the row through the
  // centre would meet both sides sharing that vertex, and polygon_crossings would stop at those
  // two hits.
  float w = std::max(float(rotation), 0.00001f) * float(M_PI) / 180.0f;
  const float step = 2.0f * float(M_PI) / float(sides);
  for (int i = 0; i < sides; i++) {
    BokehSide &e = s.sides[size_t(i)];
    e.x0 = std::cos(w);
    e.y0 = std::sin(w);
    w += step;
    const float x1 = std::cos(w), y1 = std::sin(w);
    if (i == 0) {
      const float mx = 0.5f * (e.x0 + x1), my = 0.5f * (e.y0 + y1);
      s.inner_radius_sq = mx * mx + my * my;
    }
    const float len = std::sqrt((x1 - e.x0) * (x1 - e.x0) + (y1 - e.y0) * (y1 - e.y0));
    e.dx = (x1 - e.x0) / len;
    e.dy = (y1 - e.y0) / len;
  }
  s.bound[0] = s.bound[2] = 1e10f;
  s.bound[1] = s.bound[3] = -1e10f;
  // Needs a second pass because side 0 refers back to the last vertex, which is known only when
  // the first loop has finished.
  for (int n = 0; n < sides; n++) {
    BokehSide &e = s.sides[size_t(n)];
    const BokehSide &o = s.sides[size_t(n == 0 ? sides - 1 : n - 1)];
    s.bound[0] = std::min(s.bound[0], e.x0);
    s.bound[1] = std::max(s.bound[1], e.x0);
    s.bound[2] = std::min(s.bound[2], e.y0);
    s.bound[3] = std::max(s.bound[3], e.y0);
    e.min_x = std::min(o.x0, e.x0);
    e.max_x = std::max(o.x0, e.x0);
    e.min_y = std::min(o.y0, e.y0);
    e.max_y = std::max(o.y0, e.y0);
    const float dy = e.y0 - o.y0;
    // ls_x is the change of x per unit of y, and ls_y its inverse. Zero differences are replaced
    // by 1 so that neither division is by zero.
    e.ls_x = (e.x0 - o.x0) / (dy == 0.0f ? 1.0f : dy);
    e.ls_y = e.ls_x == 0.0f ? 1.0f : 1.0f / e.ls_x;
  }
  // Area of a regular polygon in the unit circle: 4 sides give 2, 6 sides about 2.598. The caller
  // multiplies it by the squared radius.
  s.area = 0.5f * float(sides) * std::sin(2.0f * float(M_PI) / float(sides));
  return s;
}

/* 1 inside the unit polygon scaled by r, else 0. */
static float bokeh_inside(const BokehShape &s, float u, float v, float r)
{
  const float ir = r == 0.0f ? 1.0f : 1.0f / r;
  u *= ir;
  v *= ir;
  const float d = u * u + v * v;
  // Two cheap circle tests settle most of the disk: beyond the outer circle is outside, within the
  // inner one is inside. Only the ring between them needs the sides.
  if (d > 1.0f) {
    return 0.0f;
  }
  if (d <= s.inner_radius_sq) {
    return 1.0f;
  }
  for (const BokehSide &e : s.sides) {
    // The vertices run counter-clockwise, so a positive value means the point lies beyond that
    // side. For a square's first side, from (1, 0) to (0, 1), the point (1, 1) gives about 0.707
    // and the centre about -0.707.
    if (e.dy * (u - e.x0) - e.dx * (v - e.y0) > 0.0f) {
      return 0.0f;
    }
  }
  return 1.0f;
}

/* --- The scatter ------------------------------------------------------------------------------ */

struct DefocusScatter {
  // The pointers are borrowed from defocus_blur, which keeps the buffers alive during the scatter.
  // All three buffers have the same width and height; result has chan floats per pixel.
  CompBuf *result;
  float *weights;
  const float *radii;
  int width, height, chan;
  float bthresh;

  /* source radius r adds f x (colour c, weight w) to target (tx, ty) under the threshold rule */
  void add(int tx, int ty, float r, const float *c, float w, float f) const
  {
    if (tx < 0 || ty < 0 || tx >= width || ty >= height) {
      return;
    }
    const size_t at = size_t(ty) * width + tx;
    // Keeps strongly blurred areas from bleeding over sharp ones. With a threshold of 1, a source
    // of radius 5 is dropped on a target of radius 0.5 but lands on one of radius 3; a source of
    // radius 1 or less lands anywhere.
    if (!(r <= bthresh || radii[at] > bthresh)) {
      return;
    }
    float *o = result->rect + at * chan;
    for (int k = 0; k < chan; k++) {
      o[k] += f * c[k];
    }
    // Colour and weight are scaled by the same f, so the final division cancels partial coverage
    // as well as contributions lost at the border or to the threshold.
    weights[at] += f * w;
  }
  void span(int ty, int x0, int x1, float r, const float *c, float w) const
  {
    if (ty < 0 || ty >= height) {
      return;
    }
    // Both ends are inclusive and cut to the image. Callers may pass x0 greater than x1, as
    // scatter_disk does for its narrowest rows, and then nothing is added.
    for (int tx = std::max(x0, 0); tx <= std::min(x1, width - 1); tx++) {
      add(tx, ty, r, c, w, 1.0f);
    }
  }
};

/* Wu-style anti-aliased disk: per octant step the fractional part of the edge gives its
 * coverage, the inside rows are full spans. */
static void scatter_disk(const DefocusScatter &sc, int x, int y, float r, const float *c,
                         float w)
{
  int i = int(std::ceil(r));
  float T = 0.0f;
  for (int j = 0; j < i; j++) {
    float D = std::sqrt(r * r - float(j * j));
    D -= std::floor(D);
    bool row_change = false;
    // i follows the edge inwards as j grows. A rise in the fractional part means that the edge has
    // passed a whole pixel, so i drops by one. For r = 1.5 the first step takes i from 2 to 1 and
    // the loop ends, with the centre at full weight and its four neighbours at 0.5.
    if (T < D) {
      i--;
      row_change = true;
    }
    T = D;
    // The tests on i and j stop pixels on the diagonals and axes, where mirrored positions
    // coincide, from being added twice.
    if (i != j) {
      sc.add(x + j, y + i, r, c, w, D);
      sc.add(x + j, y - i, r, c, w, D);
      if (j != 0) {
        sc.add(x - j, y + i, r, c, w, D);
        sc.add(x - j, y - i, r, c, w, D);
      }
      // The rows at y + i and y - i are filled only in the step where i changes; filling them for
      // each j would count the same pixels repeatedly.
      if (row_change) {
        sc.span(y + i, x - j + 1, x + j - 1, r, c, w);
        sc.span(y - i, x - j + 1, x + j - 1, r, c, w);
      }
    }
    sc.add(x + i, y + j, r, c, w, D);
    if (i != 0) {
      sc.add(x - i, y + j, r, c, w, D);
    }
    sc.span(y + j, x - i + 1, x + i - 1, r, c, w);
    if (j != 0) {
      sc.add(x + i, y - j, r, c, w, D);
      if (i != 0) {
        sc.add(x - i, y - j, r, c, w, D);
      }
      sc.span(y - j, x - i + 1, x + i - 1, r, c, w);
    }
  }
}

/* The two crossings of the polygon's outline with the line at t (v for rows, u for columns):
 * false without one. */
static bool polygon_crossings(const BokehShape &s, float t, bool rows, float *lo, float *lo_slope,
                              float *hi, float *hi_slope)
{
  *lo = 1e10f;
  *hi = -1e10f;
  // A line crosses a convex outline at two points at most, so the search stops after two hits.
  // With a single hit lo and hi are equal.
  int hits = 0;
  const int n = int(s.sides.size());
  for (int k = 0; k < n && hits < 2; k++) {
    const BokehSide &e = s.sides[size_t(k)], &o = s.sides[size_t(k == 0 ? n - 1 : k - 1)];
    const float mn = rows ? e.min_y : e.min_x, mx = rows ? e.max_y : e.max_x;
    if (t < mn || t > mx) {
      continue;
    }
    const float slope = rows ? e.ls_x : e.ls_y;
    // o is the previous vertex, the start of the edge that the slope of e describes, so the
    // interpolation has to begin there and not at e.
    const float cross = rows ? (t - o.y0) * slope + o.x0 : (t - o.x0) * slope + o.y0;
    hits++;
    if (cross < *lo) {
      *lo = cross;
      *lo_slope = slope;
    }
    if (cross > *hi) {
      *hi = cross;
      *hi_slope = slope;
    }
  }
  return hits > 0;
}

static void scatter_polygon(const DefocusScatter &sc, const BokehShape &s, int x, int y, float r,
                            const float *c, float w)
{
  // First pass, by rows: fills the interior and softens the steep sides. The rows are cut to the
  // image beforehand, and r is never 0 here because defocus_blur copies such pixels directly.
  const int y0 = std::max(0, int(std::floor(float(y) + r * s.bound[2])));
  const int y1 = std::min(sc.height - 1, int(std::ceil(float(y) + r * s.bound[3])));
  for (int yy = y0; yy <= y1; yy++) {
    float lo, lo_s = 0.0f, hi, hi_s = 0.0f;
    if (!polygon_crossings(s, float(yy - y) / r, true, &lo, &lo_s, &hi, &hi_s)) {
      continue;
    }
    const float lx = float(x) + r * lo, rx = float(x) + r * hi;
    const int li = int(std::floor(lx)), ri = int(std::ceil(rx));
    // Only sides that move at most one pixel in x per row are softened here; flatter ones are left
    // to the column pass. The coverage is the part of the pixel inside the edge: a left edge at
    // 3.25 gives pixel 3 a weight of 0.75.
    if (std::fabs(lo_s) <= 1.0f && li >= 0 && li < sc.width) {
      sc.add(li, yy, r, c, w, 1.0f - (lx - float(li)));
    }
    if (std::fabs(hi_s) <= 1.0f && ri >= 0 && ri < sc.width) {
      sc.add(ri, yy, r, c, w, 1.0f - (float(ri) - rx));
    }
    sc.span(yy, std::max(0, li + 1), std::min(sc.width, ri) - 1, r, c, w);
  }
  // Second pass, by columns: adds only the soft pixels above and below the flatter sides, since
  // the interior is already filled.
  const int x0 = std::max(0, int(std::floor(float(x) + r * s.bound[0])));
  const int x1 = std::min(sc.width - 1, int(std::ceil(float(x) + r * s.bound[1])));
  for (int xx = x0; xx <= x1; xx++) {
    float lo, lo_s = 0.0f, hi, hi_s = 0.0f;
    if (!polygon_crossings(s, float(xx - x) / r, false, &lo, &lo_s, &hi, &hi_s)) {
      continue;
    }
    const float ly = float(y) + r * lo, ry = float(y) + r * hi;
    if (std::fabs(lo_s) <= 1.0f) {
      const int fy = int(std::floor(ly));
      sc.add(xx, fy, r, c, w, 1.0f - (ly - float(fy)));
    }
    if (std::fabs(hi_s) <= 1.0f) {
      const int cy = int(std::ceil(ry));
      sc.add(xx, cy, r, c, w, 1.0f - (float(cy) - ry));
    }
  }
}

/* Base-2 radical inverse of s (its 32 bits reversed). */
static unsigned int radical_inverse_bits(unsigned int s)
{
  // Swaps halves, then bytes, nibbles, bit pairs and single bits. Divided by 2 to the power 32,
  // the inputs 1, 2 and 3 become 0.5, 0.25 and 0.75, which spreads successive samples evenly.
  s = (s << 16) | (s >> 16);
  s = ((s & 0x00ff00ffu) << 8) | ((s & 0xff00ff00u) >> 8);
  s = ((s & 0x0f0f0f0fu) << 4) | ((s & 0xf0f0f0f0u) >> 4);
  s = ((s & 0x33333333u) << 2) | ((s & 0xccccccccu) >> 2);
  s = ((s & 0x55555555u) << 1) | ((s & 0xaaaaaaaau) >> 1);
  return s;
}

static void scatter_samples(const DefocusScatter &sc, const BokehShape *shape, int x, int y,
                            float r, const float *colour, int n)
{
  // Fresh random values for each source pixel vary the pattern, so neighbours do not show the same
  // dots. The XOR with one scramble value keeps the even spread of the sequence.
  const unsigned int scramble =
      unsigned(QVI_rand_global_int()) * unsigned(QVI_rand_global_int());
  const float offset = QVI_rand_global_float();
  for (int s = 0; s < n; s++) {
    const double q = double(radical_inverse_bits(unsigned(s)) ^ scramble) / 4294967296.0;
    const float u = r * (2.0f * float(q) - 1.0f);
    // v moves through n equal strips, one sample in each, while u comes from the bit-reversed
    // sequence; together they cover the square around the shape.
    const float v = r * (2.0f * (float(s) + offset) / float(n) - 1.0f);
    const int tx = int(float(x) + u + 0.5f), ty = int(float(y) + v + 0.5f);
    // Samples outside the shape are dropped without replacement. The lost share does no harm, as
    // the weights are lowered along with the colours.
    const float inside = shape ? bokeh_inside(*shape, u, v, r) : (u * u + v * v <= r * r);
    const float wt = inside / float(n);
    if (wt != 0.0f) {
      sc.add(tx, ty, r, colour, 1.0f, wt); /* weight x colour, not divided by the area */
    }
  }
}

/* --- The blur ------------------------------------------------------------------------------------ */

struct DefocusCamera {
  float lens = 35.0f, focal = 1.0f;
};

static DefocusCamera defocus_camera(const bNode *node)
{
  DefocusCamera cam;
  short code = 0;
  if (node->id) {
    // The first two bytes of an ID name hold its type code. They are compared before the cast, so
    // only a scene is read as a Scene; otherwise the default lens and distance remain.
    std::memcpy(&code, node->id->name, sizeof(code));
  }
  if (code == ID_SC) {
    const Scene *scene = reinterpret_cast<const Scene *>(node->id);
    const Object *ob = scene->camera;
    if (ob && ob->type == OB_CAMERA && ob->data) {
      cam.lens = static_cast<const Camera *>(ob->data)->lens;
      cam.focal = QKE_camera_dof_distance(ob);
      if (cam.focal == 0.0f) {
        // A distance of 0 stands for focus at infinity: 1e10 makes invdist practically 0 and
        // avoids a division by zero.
        cam.focal = 1e10f;
      }
    }
  }
  return cam;
}

static void defocus_blur(bNode *node, const NodeDefocus *nqd, CompBuf *result, CompBuf *img,
                         CompBuf *zbuf, float radius_value, bool no_zbuf)
{
  const int width = img->width, height = img->height, chan = compbuf_channels(img->type);
  const DefocusCamera cam = defocus_camera(node);
  const float invdist = 1.0f / cam.focal;
  const float minsz = float(std::min(width, height));
  const float dof_sp = minsz / (16.0f / cam.lens);
  const float aspect = width > height ? float(height) / float(width)
                                      : float(width) / float(height);
  // For 1920 x 1080, a lens of 35 and an f-stop of 2.8, aspect is 0.5625, aperture about 0.347 and
  // dof_sp 2362.5. With focus at 10, a depth of 20 then gives a radius of about 20.3 pixels.
  const float aperture = 0.5f * (cam.lens / (aspect * 32.0f)) / nqd->fstop;

  BokehShape shape;
  const bool polygon = nqd->bktype != 0;
  if (polygon) {
    // bokeh_polygon relies on this clamp for at least three sides. A bktype of 0 never gets here
    // and means a disk.
    shape = bokeh_polygon(std::clamp(int(nqd->bktype), 3, 8),
                          int(static_cast<unsigned char>(nqd->rotation)));
  }

  CompBuf *radii = compbuf_new(width, height, CBUF_VALUE, true);
  CompBuf *weights = compbuf_new(width, height, CBUF_VALUE, true);
  if (!radii || !weights) {
    compbuf_release(radii);
    compbuf_release(weights);
    return;
  }
  const size_t n = size_t(width) * height;
  std::fill(weights->rect, weights->rect + n, 0.0f);
  std::fill(result->rect, result->rect + compbuf_float_count(result), 0.0f);
  if (no_zbuf) {
    for (size_t a = 0; a < n; a++) {
      float r = zbuf ? zbuf->rect[a] * nqd->scale : radius_value;
      // The lower limit keeps the radius above zero, since the weight below divides by its square;
      // the upper one stops a blur from exceeding half the shorter side. A maxblur of 0 means no
      // further limit.
      r = std::min(std::max(r, 0.00001f), minsz * 0.5f);
      if (nqd->maxblur != 0.0f) {
        r = std::min(r, nqd->maxblur);
      }
      radii->rect[a] = r;
    }
  }
  else {
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        const size_t a = size_t(y) * width + x;
        const float z = zbuf->rect[a];
        float r = 0.0f;
        // A depth of 0 leaves the radius at 0, which marks the pixel to be copied unblurred and
        // avoids dividing by z.
        if (z != 0.0f) {
          r = std::max(0.5f * std::fabs(aperture * (dof_sp * (invdist - 1.0f / z) - 1.0f)), 0.5f);
          if (nqd->maxblur != 0.0f) {
            r = std::min(r, nqd->maxblur);
          }
        }
        radii->rect[a] = r;
      }
      if (cmp_node_break(node)) {
        break;
      }
    }
  }

  // Can be used only once the radius buffer is filled, because a source pixel also looks up the
  // radii of targets in rows not yet processed.
  const DefocusScatter sc = {result, weights->rect, radii->rect, width, height, chan,
                             nqd->bthresh};
  for (int y = 0; y < height; y++) {
    if ((y % 8 == 0 || y == height - 1) && !QKE_globals.background) {
      std::printf("\rdefocus: Processing Line %d of %d ... ", y + 1, height);
      std::fflush(stdout);
    }
    if (cmp_node_break(node)) {
      break;
    }
    for (int x = 0; x < width; x++) {
      const size_t a = size_t(y) * width + x;
      const float r = radii->rect[a];
      const float *src = img->rect + a * chan;
      // The pixel is copied and adds no weight, so the final division skips it if no other source
      // lands there.
      if (r == 0.0f) {
        std::memcpy(result->rect + a * chan, src, sizeof(float) * chan);
        continue;
      }
      if (nqd->preview) {
        int samples = nqd->samples;
        if (!no_zbuf) {
          // Spends fewer samples near the focal distance, where blur is small. With samples at 64,
          // a difference of 1 gives 40, and no difference gives 0, which is raised to 16.
          samples = int(float(nqd->samples) *
                            (1.0f - std::exp(-std::fabs(zbuf->rect[a] - cam.focal))) +
                        0.5f);
          samples = std::max(samples, 16);
        }
        if (samples > 0) {
          scatter_samples(sc, polygon ? &shape : nullptr, x, y, r, src, samples);
        }
        continue;
      }
      // One over the shape's area, so a source pixel spreads about the same total whatever its
      // radius. The colours are multiplied by it once here, ahead of the scatter loops.
      const float w = 1.0f / ((polygon ? shape.area : float(M_PI)) * r * r);
      float c[4];
      for (int k = 0; k < chan; k++) {
        c[k] = w * src[k];
      }
      if (polygon) {
        scatter_polygon(sc, shape, x, y, r, c, w);
      }
      else {
        scatter_disk(sc, x, y, r, c, w);
      }
    }
  }
  for (size_t a = 0; a < n; a++) {
    const float wt = weights->rect[a];
    // Pixels that received no weight are left as they are, which also avoids a division by zero.
    if (wt != 0.0f) {
      float *o = result->rect + a * chan;
      for (int k = 0; k < chan; k++) {
        o[k] *= 1.0f / wt;
      }
    }
  }
  compbuf_release(radii);
  compbuf_release(weights);
  std::printf("Done\n");
}

static void defocus_gamma(CompBuf *buf, bool inverse)
{
  // The two premultiply calls have opposite flags, so the gamma step sees the other alpha form and
  // the buffer ends in the form it came in.
  compbuf_premultiply(buf, true);
  compbuf_gamma_apply(buf, inverse);
  compbuf_premultiply(buf, false);
}

static void cmp_defocus_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]), *zgiven = cmp_stack_buf(in[1]);
  const NodeDefocus *nqd = static_cast<const NodeDefocus *>(node->storage);
  if (!img || !out[0]->hasoutput || !nqd || !img->rect) {
    return;
  }
  // An f-stop of 128 means no blur when depth is in use, so the image is shared unchanged; the
  // same happens to types other than RGBA and single value.
  if ((img->type != CBUF_RGBA && img->type != CBUF_VALUE) || (!nqd->no_zbuf && nqd->fstop == 128.0f)) {
    out[0]->data = compbuf_share(img);
    return;
  }
  CompBuf *zbuf = nullptr;
  if (zgiven) {
    if (zgiven->width != img->width || zgiven->height != img->height) {
      std::printf("Z input must be same size as image !\n");
      return;
    }
    zbuf = compbuf_convert(zgiven, CBUF_VALUE);
    if (!zbuf || !zbuf->rect) {
      return;
    }
  }
  // Without a depth buffer the radius comes from the constant of the second input, times scale.
  const bool no_zbuf = nqd->no_zbuf || !zbuf;
  CompBuf *source = img;
  // The gamma step works in place, so it needs a copy of the input. If the copy fails, source is
  // null, no result is allocated and the output becomes null.
  if (nqd->gamco && (source = compbuf_duplicate(img))) {
    defocus_gamma(source, false);
  }
  CompBuf *result = source ? compbuf_new(img->width, img->height, img->type, true) : nullptr;
  if (result) {
    defocus_blur(node, nqd, result, source, zbuf, nqd->scale * in[1]->vec[0], no_zbuf);
    if (nqd->gamco) {
      defocus_gamma(result, true);
    }
    // A cancelled run leaves only part of the pixels scattered, so the result is discarded and not
    // passed on.
    if (cmp_node_break(node)) {
      compbuf_release(result);
      result = nullptr;
    }
  }
  out[0]->data = result;
  if (source != img) {
    compbuf_release(source);
  }
  // The conversion returns the given buffer itself when it already holds single values; only a
  // buffer made here is released.
  if (zbuf != zgiven) {
    compbuf_release(zbuf);
  }
}

static void cmp_defocus_init(bNode *node)
{
  // The block comes zeroed, so fields not set below start at 0: bktype 0 selects the disk and
  // maxblur 0 sets no limit. With no_zbuf on, the second input is read as a radius, and the f-stop
  // of 128 has no effect until that is turned off.
  NodeDefocus *nqd = MEM_calloc_struct<NodeDefocus>("node defocus data");
  nqd->preview = 1;
  nqd->samples = 16;
  nqd->no_zbuf = 1;
  nqd->fstop = 128.0f;
  nqd->bthresh = 1.0f;
  nqd->scale = 1.0f;
  node->storage = nqd;
}

bool cmp_node_defocus_type(int type, bNodeType *r_type)
{
  if (type != CMP_NODE_DEFOCUS) {
    return false;
  }
  *r_type = node_type_base(type, "Defocus", NODE_CLASS_OP_FILTER, NODE_OPTIONS, 150.0f, 120.0f,
                           200.0f, cmp_defocus_in, cmp_defocus_out, "NodeDefocus",
                           cmp_defocus_exec);
  // Set after the assignment above, which replaces the whole of *r_type.
  r_type->initfunc = cmp_defocus_init;
  r_type->freestoragefunc = QKE_node_storage_free_standard;
  r_type->copystoragefunc = QKE_node_storage_copy_standard;
  return true;
}
