/* The anisotropic image filters: EWA (elliptical weighted average over the footprint's
 * ellipse), FELINE (a line of bilinear probes along the ellipse's major axis) and AREA (a grid of
 * bilinear samples over the footprint's parallelogram), each on one or two mipmap levels.
 * Heckbert, "Fundamentals of Texture Mapping and Image Warping", 1989 (EWA); McCormack et al.,
 * "Feline: Fast Elliptical Lines for Anisotropic Texture Mapping", 1999. */
#include "image_texture_intern.h"

#include "RE_texture.h"

#include "IMB_imbuf_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Both the length of the weight table and the value that the ellipse equation is scaled to reach
// at the footprint's edge, so a value inside the ellipse can serve directly as an index.
const int weight_count = 256;

// read_edge treats CLAMP and EXTEND alike. They differ in alpha_clip, which fades the colour at
// the image border for CLAMP but not for EXTEND.
enum EdgeMode { EDGE_CLAMP = 0, EDGE_MIRROR_X = 1, EDGE_MIRROR_Y = 2, EDGE_REPEAT = 3,
                EDGE_EXTEND = 4 };

// What a filter needs besides the image and the centre. major, minor, theta, probes and the two
// scales are filled in for FELINE only and stay zero for the others.
struct FilterRecord {
  float dx[2], dy[2];
  bool interpolate;
  int edge;
  float major, minor, theta;
  int probes;
  float scale_u, scale_v;
  bool use_alpha;
};

// Converting a float beyond the int range is undefined, so the value is limited first. The limit
// also leaves room for the + 1 on neighbouring texels.
int to_int(float v)
{
  return int(std::clamp(v, -1e9f, 1e9f));
}

int wrap(int i, int size)
{
  // The remainder of a negative number is negative or zero in C++, hence the correction: with size
  // 8, -1 becomes 7.
  i %= size;
  return i < 0 ? i + size : i;
}

int mirror(int i, int size)
{
  // Repeats with a period of twice the size, showing the edge texel twice. With size 8, index 8
  // reads texel 7, and -1 becomes 15 and reads texel 0.
  i %= 2 * size;
  if (i < 0) {
    i += 2 * size;
  }
  return i >= size ? 2 * size - i - 1 : i;
}

void read_edge(const ImBuf *ibuf, int x, int y, int edge, float out[4])
{
  const int w = ibuf->width, h = ibuf->height;
  switch (edge) {
    case EDGE_MIRROR_X:
      x = mirror(x, w);
      y = wrap(y, h);
      break;
    case EDGE_MIRROR_Y:
      x = wrap(x, w);
      y = mirror(y, h);
      break;
    case EDGE_REPEAT:
      x = wrap(x, w);
      y = wrap(y, h);
      break;
    default:
      x = std::clamp(x, 0, w - 1);
      y = std::clamp(y, 0, h - 1);
      break;
  }
  image_pixel_read(ibuf, x, y, 0, out);
}

void read_bilinear(const ImBuf *ibuf, float px, float py, const FilterRecord &f, float out[4])
{
  if (!f.interpolate) {
    read_edge(ibuf, to_int(px), to_int(py), f.edge, out);
    return;
  }
  // Texel centres lie at half positions. For px = 3.25 the shifted value is 2.75, which blends
  // texels 2 and 3 with weights 0.25 and 0.75. Each corner goes through read_edge by itself, so
  // blending works across a repeated or mirrored border.
  px -= 0.5f;
  py -= 0.5f;
  const float ufl = std::floor(px), vfl = std::floor(py);
  const float uf = px - ufl, vf = py - vfl;
  const int x1 = to_int(ufl), y1 = to_int(vfl);
  float c00[4], c10[4], c01[4], c11[4];
  read_edge(ibuf, x1, y1, f.edge, c00);
  read_edge(ibuf, x1 + 1, y1, f.edge, c10);
  read_edge(ibuf, x1, y1 + 1, f.edge, c01);
  read_edge(ibuf, x1 + 1, y1 + 1, f.edge, c11);
  const float w00 = (1.0f - uf) * (1.0f - vf), w10 = uf * (1.0f - vf), w01 = (1.0f - uf) * vf,
              w11 = uf * vf;
  for (int c = 0; c < 4; c++) {
    out[c] = w00 * c00[c] + w10 * c10[c] + w01 * c01[c] + w11 * c11[c];
  }
}

void weighted_mean(const float sum[4], float total, bool use_alpha, float out[4])
{
  // A zero weight sum gives black instead of a division by zero. Alpha is set to 1 whenever it
  // isn't in use.
  const float inv = total != 0.0f ? 1.0f / total : 0.0f;
  for (int c = 0; c < 4; c++) {
    out[c] = sum[c] * inv;
  }
  if (!use_alpha) {
    out[3] = 1.0f;
  }
}

/* Radii a >= b, angle and eccentricity of the implicit ellipse A u² + B u v + C v² = F. */
void ellipse_radii(float A, float B, float C, float F, float *a, float *b, float *th, float *ecc)
{
  // A footprint squeezed to a line, or nearly so, has no usable minor radius. The huge
  // eccentricity makes the caller's limit on it take effect.
  if (F <= 0.00001f) {
    *a = std::sqrt(std::max(A, C));
    *b = 0.0f;
    *ecc = 1e10f;
    *th = 0.5f * (std::atan2(B, A - C) + float(M_PI));
    return;
  }
  const float amc = A - C, apc = A + C, r = std::sqrt(amc * amc + B * B);
  float d = apc - r;
  *a = d <= 0.0f ? std::sqrt(std::max(A, C)) : std::sqrt(2.0f * F / d);
  d = apc + r;
  // A zero denominator means the minor radius can't be computed, so this too is reported as
  // extremely eccentric.
  if (d <= 0.0f) {
    *b = 0.0f;
    *ecc = 1e10f;
  }
  else {
    *b = std::sqrt(2.0f * F / d);
    *ecc = *a / *b;
  }
  *th = 0.5f * (std::atan2(B, amc) + float(M_PI));
}

// The inverse of ellipse_radii, taking squared radii. For angle 0 it gives A = b2, C = a2, B = 0
// and F = a2 * b2, an ellipse whose long axis lies along u.
void ellipse_implicit(float a2, float b2, float th, float *A, float *B, float *C, float *F)
{
  const float ct = std::cos(th);
  const float c = ct * ct, s = 1.0f - c;
  *A = a2 * s + b2 * c;
  *B = (b2 - a2) * std::sin(2.0f * th);
  *C = a2 * c + b2 * s;
  *F = a2 * b2;
}

void ewa_filter(const ImBuf *ibuf, float fx, float fy, const FilterRecord &f, float out[4])
{
  const float *w = image_filter_weights();
  // Derivatives are scaled by the square root of the width, and in v by height over that root, so
  // one more factor ff turns them into pixels. For a 256 x 128 image ff is 16 and q is 8: a dx[0]
  // of 1/64 gives Ux = 0.25, which is 4 pixels.
  const float ff2 = float(ibuf->width), ff = std::sqrt(ff2), q = float(ibuf->height) / ff;
  const float Ux = f.dx[0] * ff, Vx = f.dx[1] * q, Uy = f.dy[0] * ff, Vy = f.dy[1] * q;
  float A = Vx * Vx + Vy * Vy;
  float B = -2.0f * (Ux * Vx + Uy * Vy);
  float C = Ux * Ux + Uy * Uy;
  float F = A * C - B * B * 0.25f;
  // The smallest allowed radius, squared: 1.25 pixels with interpolation, 0.875 without. A thinner
  // ellipse could fall between texel centres and collect no weight.
  const float rmin = (f.interpolate ? 1.5625f : 0.765625f) / ff2;
  float a, b, th, ecc;
  ellipse_radii(A, B, C, F, &a, &b, &th, &ecc);
  if (b * b < rmin) {
    // If even the major radius is too small, a circle of the minimum radius takes over. Otherwise
    // only the minor radius is raised and the ellipse is rebuilt with its direction kept.
    if (a * a < rmin) {
      B = 0.0f;
      A = C = rmin;
      F = A * C;
    }
    else {
      ellipse_implicit(a * a, rmin, th, &A, &B, &C, &F);
    }
  }
  const float ue = ff * std::sqrt(C), ve = ff * std::sqrt(A);
  // Rescales the equation to pixel units so that it equals weight_count on the edge of the
  // ellipse.
  const float d = float(weight_count) / (F * ff2);
  A *= d;
  B *= d;
  C *= d;
  float U0 = fx * float(ibuf->width), V0 = fy * float(ibuf->height);
  const int u1 = to_int(std::floor(U0 - ue)), u2 = to_int(std::ceil(U0 + ue));
  const int v1 = to_int(std::floor(V0 - ve)), v2 = to_int(std::ceil(V0 + ve));
  // The bounds above are taken from the unshifted centre; the shift by half a texel then makes u
  // and v measure distances to texel centres.
  U0 -= 0.5f;
  V0 -= 0.5f;
  const float U = float(u1) - U0;
  // Q is quadratic in u, so it is stepped by adding differences: DQ is the step to the next texel
  // and grows by 2A each time. Both are set afresh for each row, which keeps rounding errors from
  // spreading down the box.
  const float ac1 = A * (2.0f * U + 1.0f), ac2 = A * U * U, BU = B * U, DDQ = 2.0f * A;
  float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float total = 0.0f;
  for (int v = v1; v <= v2; v++) {
    const float V = float(v) - V0;
    float DQ = ac1 + B * V;
    float Q = (C * V + BU) * V + ac2;
    for (int u = u1; u <= u2; u++) {
      if (Q < float(weight_count)) {
        // Rounding can take Q slightly below 0 near the centre, which would index before the
        // table.
        const float wt = w[Q < 0.0f ? 0 : int(Q)];
        float col[4];
        read_edge(ibuf, u, v, f.edge, col);
        for (int c = 0; c < 4; c++) {
          sum[c] += wt * col[c];
        }
        total += wt;
      }
      Q += DQ;
      DQ += DDQ;
    }
  }
  weighted_mean(sum, total, f.use_alpha, out);
}

void feline_filter(const ImBuf *ibuf, float fx, float fy, const FilterRecord &f, float out[4])
{
  const float *w = image_filter_weights();
  const int maxn = f.probes - 1;
  // Distance between neighbouring probes, so that together they span the major axis less the minor
  // radius at both ends. A single probe has no spacing, and the divisor 1 avoids dividing by zero.
  const float ll = (f.major == f.minor ? 2.0f * f.major : 2.0f * (f.major - f.minor)) /
                   (maxn ? float(maxn) : 1.0f);
  float du = maxn ? std::cos(f.theta) * ll : 0.0f;
  float dv = maxn ? std::sin(f.theta) * ll : 0.0f;
  // Has to be computed before du and dv are scaled to texture coordinates, because major is still
  // in the scaled units.
  const float D = float(weight_count) * 0.25f * (du * du + dv * dv) / (f.major * f.major);
  du *= f.scale_u;
  dv *= f.scale_v;
  float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float total = 0.0f;
  // Steps of 2 centre the probes for odd and even counts alike. With 3 probes, major 2 and minor
  // 1, n is -2, 0, 2, the spacing is 1 and D is 16, so the outer probes read weight 64 and the
  // middle one weight 0.
  for (int n = -maxn; n <= maxn; n += 2) {
    const float hn = float(n) * 0.5f;
    const float idx = float(n * n) * D;
    const float wt = (idx >= 0.0f && idx < float(weight_count)) ? w[int(idx)] : 0.0f;
    float col[4];
    read_bilinear(ibuf, float(ibuf->width) * (fx + hn * du), float(ibuf->height) * (fy + hn * dv),
                  f, col);
    for (int c = 0; c < 4; c++) {
      sum[c] += wt * col[c];
    }
    total += wt;
  }
  weighted_mean(sum, total, f.use_alpha, out);
}

void area_filter(const ImBuf *ibuf, float fx, float fy, const FilterRecord &f, float out[4])
{
  const float ux = float(ibuf->width) * f.dx[0], uy = float(ibuf->height) * f.dx[1];
  const float vx = float(ibuf->width) * f.dy[0], vy = float(ibuf->height) * f.dy[1];
  const int minsam = f.interpolate ? 2 : 4;
  // About one sample per two pixels of footprint side: a side of 10 pixels gives 5. The upper
  // limit of twice the image size bounds the cost of a huge footprint.
  const int nx = std::clamp(int(0.5f * std::sqrt(ux * ux + uy * uy) + 0.5f), minsam,
                            std::max(minsam, 2 * ibuf->width));
  const int ny = std::clamp(int(0.5f * std::sqrt(vx * vx + vy * vy) + 0.5f), minsam,
                            std::max(minsam, 2 * ibuf->height));
  float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int j = 0; j < ny; j++) {
    for (int i = 0; i < nx; i++) {
      // Odd rows shift by half a cell in s and odd columns in t, which staggers the grid. Both
      // stay within -0.5 to 0.5, so samples remain inside the parallelogram around the centre.
      const float s = (float(i) + 0.25f + 0.5f * float(j & 1)) / float(nx) - 0.5f;
      const float t = (float(j) + 0.25f + 0.5f * float(i & 1)) / float(ny) - 0.5f;
      const float pu = fx + s * f.dx[0] + t * f.dy[0];
      const float pv = fy + s * f.dx[1] + t * f.dy[1];
      float col[4];
      read_bilinear(ibuf, pu * float(ibuf->width), pv * float(ibuf->height), f, col);
      for (int c = 0; c < 4; c++) {
        sum[c] += col[c];
      }
    }
  }
  weighted_mean(sum, float(nx * ny), f.use_alpha, out);
}

using FilterFn = void (*)(const ImBuf *, float, float, const FilterRecord &, float[4]);

// Scales colour and alpha by the share of the footprint's bounding box that lies on the image.
void alpha_clip(const ImBuf *ibuf, const ImageFootprint &fp, int edge, float col[4])
{
  if (edge == EDGE_REPEAT || edge == EDGE_EXTEND) {
    return;
  }
  const float w = float(ibuf->width), h = float(ibuf->height);
  // Share of the interval a..b inside 0..hi. For a width of 100, a centre of 0.05 and a half size
  // of 0.1, -5..15 is cut to 0..15 and 15 / 20 = 0.75 is kept. An interval of no length counts as
  // fully kept if it lies inside.
  auto kept = [](float a, float b, float hi) {
    const float size = b - a;
    a = std::max(a, 0.0f);
    b = std::min(b, hi);
    if (a > b) {
      return 0.0f;
    }
    return size != 0.0f ? (b - a) / size : 1.0f;
  };
  float clip = kept((fp.fx - fp.minx) * w, (fp.fx + fp.minx) * w, w) *
               kept((fp.fy - fp.miny) * h, (fp.fy + fp.miny) * h, h);
  clip = std::max(clip, 0.0f);
  if (clip != 1.0f) {
    for (int c = 0; c < 4; c++) {
      col[c] *= clip;
    }
  }
}

/* One filter evaluation on one level or mixed between two. */
void filter_levels(FilterFn fn, const ImBuf *first, const ImBuf *second, float mix, float fx,
                   float fy, const FilterRecord &f, float out[4])
{
  fn(first, fx, fy, f, out);
  if (second) {
    float col[4];
    fn(second, fx, fy, f, col);
    for (int c = 0; c < 4; c++) {
      out[c] += mix * (col[c] - out[c]);
    }
  }
}

} // namespace

// Table of a Gaussian over the squared radius, shifted and scaled so that it falls from 1 at index
// 0 to 0 at index 255 without a step at the edge. A local static is initialised once even when
// several threads arrive together.
const float *image_filter_weights(void)
{
  static const struct Table {
    float w[weight_count];
    Table()
    {
      const double e2 = std::exp(-2.0);
      for (int i = 0; i < weight_count; i++) {
        w[i] = float((std::exp(-2.0 * i / 255.0) - e2) / (1.0 - e2));
      }
    }
  } table;
  return table.w;
}

int image_texture_lookup_anisotropic(const Tex *tex, Image *ima, const ImBuf *ibuf,
                                     const float co[3], const float dx[3], const float dy[3],
                                     TextureSampleResult *res)
{
  // 3 when the caller supplied a normal array, else 1. Early exits return the same value, so it
  // doesn't tell whether the image was hit.
  const int retval = res->normal ? 3 : 1;
  ibuf = image_filtered_begin(tex, ima, ibuf, res);
  if (ibuf == nullptr) {
    return retval;
  }
  ImageFootprint fp;
  if (!image_texture_footprint(tex, ibuf, co, dx, dy, &fp)) {
    return retval;
  }
  FilterRecord f = {};
  std::memcpy(f.dx, fp.dx, sizeof(f.dx));
  std::memcpy(f.dy, fp.dy, sizeof(f.dy));
  // A rotated image swaps the axes: a derivative of (0.1, 0.02) becomes (0.02, -0.1). Only the
  // filter's copy turns; fp keeps its own values for the clipping below.
  if (tex->imaflag & TEX_IMAROT) {
    f.dx[0] = fp.dx[1];
    f.dx[1] = -fp.dx[0];
    f.dy[0] = fp.dy[1];
    f.dy[1] = -fp.dy[0];
  }
  f.interpolate = (tex->imaflag & TEX_INTERPOL) != 0;
  f.use_alpha = res->uses_alpha != 0;
  const short mirror_x = 0x80, mirror_y = 0x100;
  switch (tex->extend) {
    case TEX_REPEAT: {
      const bool mx = tex->flag & mirror_x, my = tex->flag & mirror_y;
      f.edge = mx && my ? EDGE_EXTEND : (mx ? EDGE_MIRROR_X : (my ? EDGE_MIRROR_Y : EDGE_REPEAT));
      break;
    }
    case TEX_EXTEND:
      f.edge = EDGE_EXTEND;
      break;
    default:
      f.edge = EDGE_CLAMP;
      break;
  }
  if (!image_texture_edges(tex, co, &fp, true)) {
    return retval;
  }
  // Caps each derivative at two image lengths with its direction kept, which bounds the texel area
  // that a filter walks through.
  for (float *v : {f.dx, f.dy}) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (len > 2.0f) {
      v[0] *= 2.0f / len;
      v[1] *= 2.0f / len;
    }
  }
  const FilterFn fn = tex->texfilter == TXF_FELINE ? feline_filter :
                      (tex->texfilter == TXF_AREA ? area_filter : ewa_filter);

  /* The footprint ellipse on the full image picks the probes and the mipmap level. */
  const float ff = std::sqrt(float(ibuf->width)), q = float(ibuf->height) / ff;
  const float Ux = f.dx[0] * ff, Vx = f.dx[1] * q, Uy = f.dy[0] * ff, Vy = f.dy[1] * q;
  const float A = Vx * Vx + Vy * Vy, B = -2.0f * (Ux * Vx + Uy * Vy), C = Ux * Ux + Uy * Uy;
  const float F = A * C - B * B * 0.25f;
  float a, b, th, ecc;
  ellipse_radii(A, B, C, F, &a, &b, &th, &ecc);
  float bp;
  const float afmax = float(std::max(tex->afmax, 1));
  if (tex->texfilter == TXF_FELINE) {
    // Radii in pixels, at least 1 each. The probe count follows their ratio: 2 * ap / bp - 1.
    const float ap = std::max(1.0f, a * ff);
    bp = std::max(1.0f, b * ff);
    const float wanted = 2.0f * ap / bp - 1.0f;
    f.probes = std::min(int(std::lround(wanted)), int(afmax));
    f.probes = std::max(f.probes, 1);
    // With fewer probes than wanted, the minor radius grows to close the gaps. For ap 16, bp 2 and
    // a limit of 8, 15 probes are wanted and bp becomes 32 / 9, about 3.6, which leads to a
    // coarser level.
    if (float(f.probes) < wanted) {
      bp = 2.0f * ap / float(f.probes + 1);
    }
    f.major = ap / ff;
    f.minor = bp / ff;
    f.theta = th;
    f.scale_u = 1.0f / ff;
    f.scale_v = ff / float(ibuf->height);
  }
  else {
    // This limit changes only the mipmap level, since the filters work from f.dx and f.dy. Radii
    // of 32 pixels and 1 with a limit of 8 give bp = 4, hence level 2.
    if (ecc > afmax) {
      b = a / afmax;
    }
    bp = b * ff;
  }

  const ImBuf *first = ibuf, *second = nullptr;
  float mix = 0.0f;
  if (tex->imaflag & TEX_MIPMAP) {
    const int n = std::max(ibuf->mip_count, 1);
    // Level 0 is the full image, so level i is found at mip_levels[i - 1].
    auto level = [ibuf](int i) { return i == 0 ? ibuf : ibuf->mip_levels[i - 1]; };
    const float l = std::log2(std::max(bp, 1e-8f));
    // Past the last level there is nothing to mix with, and FELINE drops to a single probe there.
    if (l >= float(n - 1)) {
      first = level(n - 1);
      if (tex->texfilter == TXF_FELINE) {
        f.probes = 1;
      }
    }
    else if (l >= 0.0f) {
      // bp = 3 gives l of about 1.58: levels 1 and 2 are mixed with 0.58 of the second. l is below
      // n - 1 here, so level li + 1 exists. A negative l keeps the full image alone.
      const int li = int(l);
      first = level(li);
      second = level(li + 1);
      mix = l - float(li);
    }
  }
  float col[4];
  const bool bump = res->normal && !(tex->imaflag & TEX_NORMALMAP);
  filter_levels(fn, first, second, mix, fp.fx, fp.fy, f, col);
  if (bump) {
    float c1[4], c2[4];
    // The bump is a forward difference: the filter runs again one derivative step away in each
    // direction, and the drop in summed colour becomes the slope. This makes bump lookups three
    // times as costly.
    filter_levels(fn, first, second, mix, fp.fx + f.dx[0], fp.fy + f.dx[1], f, c1);
    filter_levels(fn, first, second, mix, fp.fx + f.dy[0], fp.fy + f.dy[1], f, c2);
    const float s0 = col[0] + col[1] + col[2];
    res->normal[0] = s0 - (c1[0] + c1[1] + c1[2]);
    res->normal[1] = s0 - (c2[0] + c2[1] + c2[2]);
  }
  else {
    // Takes the full image, as its coverage is measured in full-size pixels whatever level was
    // filtered.
    alpha_clip(ibuf, fp, f.edge, col);
  }
  image_texture_finish_filtered(tex, col, res);
  return retval;
}
