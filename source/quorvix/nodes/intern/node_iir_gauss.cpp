/* Recursive Gaussian blur of one channel (Young and van Vliet, third order) with the
 * Triggs-Sdika end conditions, so the backward pass starts without edge artefacts. */
#include <algorithm>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "node_compbuf.h"
#include "QVI_cpu.h"

double IIR_gauss_q(float sigma)
{
  /* The switch point in the caller's precision, so that sigma 3.556 takes the large form. */
  const long double s = sigma, knee = 3.556f;
  return double(sigma >= 3.556f ? 0.9804L * (s - knee) + 2.5091L
                            : (0.0561L * s + 0.5784L) * s - 0.2568L);
}

/* The vectors below are internal and inlined: no call passes one between objects. */
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

struct IIRCoefficients {
  double B, b1, b2, b3;
  double M[3][3];
};

IIRCoefficients iir_coefficients(float sigma)
{
  const long double q = IIR_gauss_q(sigma);
  const long double s = (q + 1.1668L) * ((q + 2.21566L) * q + 3.203729649L);
  const long double b1 = q * ((3.0L * q + 6.76492L) * q + 5.788961737L) / s;
  const long double b2 = -(3.0L * q + 3.38246L) * q * q / s;
  const long double b3 = q * q * q / s;
  const long double B = 1.0L - b1 - b2 - b3;
  const long double f = B / ((1.0L + b2 + (b1 - b3) * b3) * (1.0L + b1 - b2 + b3) * B);
  IIRCoefficients c;
  c.B = double(B);
  c.b1 = double(b1);
  c.b2 = double(b2);
  c.b3 = double(b3);
  c.M[0][0] = double((1.0L - b1 * b3 - b3 * b3 - b2) * f);
  c.M[0][1] = double((b3 + b1) * (b2 + b1 * b3) * f);
  c.M[0][2] = double(b3 * (b1 + b2 * b3) * f);
  c.M[1][0] = double((b1 + b2 * b3) * f);
  c.M[1][1] = double(-(b2 - 1.0L) * (b2 + b1 * b3) * f);
  c.M[1][2] = double(-b3 * (b1 * b3 + b3 * b3 + b2 - 1.0L) * f);
  c.M[2][0] = double((b1 * b1 + b1 * b3 + b2 - b2 * b2) * f);
  c.M[2][1] = double((b1 * b2 + b3 * b2 * b2 - b1 * b3 * b3 - b3 * b3 * b3 - b3 * b2 + b3) * f);
  c.M[2][2] = c.M[0][2];
  return c;
}

/* Four lanes to a vector: without AVX the compiler pairs two SSE operations, which keeps
 * more of them in flight than one pair of doubles at a time. */
typedef float iir_v4f __attribute__((vector_size(16)));
typedef double iir_v4d __attribute__((vector_size(32)));

inline __attribute__((always_inline)) iir_v4d iir_load(const float *p)
{
  iir_v4f v;
  std::memcpy(&v, p, sizeof(v));
  return __builtin_convertvector(v, iir_v4d);
}

/* One recursion step of G lanes: v[g] = B v[g] + b1 v[g + d] + b2 v[g + 2d] + b3 v[g + 3d], in
 * double, four lanes to a vector (the same operations in the same order as one lane alone). */
template <int G>
inline __attribute__((always_inline)) void iir_step(float *v, int d, double B, double b1,
                                                    double b2, double b3)
{
  if constexpr (G % 4 == 0) {
    for (int g = 0; g < G; g += 4) {
      const iir_v4d r = B * iir_load(v + g) + b1 * iir_load(v + g + d) +
                        b2 * iir_load(v + g + 2 * d) + b3 * iir_load(v + g + 3 * d);
      const iir_v4f f = __builtin_convertvector(r, iir_v4f);
      std::memcpy(v + g, &f, sizeof(f));
    }
  }
  else {
    for (int g = 0; g < G; g++) {
      v[g] = float(B * v[g] + b1 * v[g + d] + b2 * v[g + 2 * d] + b3 * v[g + 3 * d]);
    }
  }
}

/* Filters G interleaved lines (sample i of lane g at i * G + g) of n >= 3 samples in place; the
 * lanes run side by side so that many lines share each step. The forward pass overwrites each
 * input sample once read, the backward pass each forward value, so one buffer serves. */
template <int G>
inline __attribute__((always_inline)) void iir_lines(const IIRCoefficients &c, float *A, int n)
{
  const double B = c.B, b1 = c.b1, b2 = c.b2, b3 = c.b3;
  float last[G];
  for (int g = 0; g < G; g++) {
    last[g] = A[size_t(n - 1) * G + g];
    const double x0 = A[g];
    const float w0 = float(B * x0 + b1 * x0 + b2 * x0 + b3 * x0);
    const float w1 = float(B * A[G + g] + b1 * w0 + b2 * x0 + b3 * x0);
    A[2 * G + g] = float(B * A[2 * G + g] + b1 * w1 + b2 * w0 + b3 * x0);
    A[g] = w0;
    A[G + g] = w1;
  }
  for (int i = 3; i < n; i++) {
    iir_step<G>(A + size_t(i) * G, -G, B, b1, b2, b3);
  }
  for (int g = 0; g < G; g++) {
    const size_t l1 = size_t(n - 1) * G + g, l2 = l1 - G, l3 = l2 - G;
    const double e = last[g];
    const double d1 = A[l1] - e, d2 = A[l2] - e, d3 = A[l3] - e;
    const double p1 = e + c.M[0][0] * d1 + c.M[0][1] * d2 + c.M[0][2] * d3;
    const double p2 = e + c.M[1][0] * d1 + c.M[1][1] * d2 + c.M[1][2] * d3;
    const double p3 = e + c.M[2][0] * d1 + c.M[2][1] * d2 + c.M[2][2] * d3;
    const float y1 = float(B * A[l1] + b1 * p1 + b2 * p2 + b3 * p3);
    const float y2 = float(B * A[l2] + b1 * y1 + b2 * p1 + b3 * p2);
    A[l3] = float(B * A[l3] + b1 * y2 + b2 * y1 + b3 * p1);
    A[l1] = y1;
    A[l2] = y2;
  }
  for (int i = n - 4; i >= 0; i--) {
    iir_step<G>(A + size_t(i) * G, G, B, b1, b2, b3);
  }
}

/* Lines filtered side by side: rows and columns alike are gathered into this many lanes. */
constexpr int IIR_LANES = 16;
/* Samples gathered per line before moving to the next line, so the gather reads whole cache
 * lines of every source line and writes a small block of the lanes. */
constexpr int IIR_GATHER_BLOCK = 64;

/* Line g, sample i of a strip at base + g * line_step + i * sample_step (in floats). */
struct IIRStrip {
  float *base;
  size_t line_step, sample_step;
};

/* Column strips read short runs of rows a page or more apart, which the hardware does not
 * fetch ahead: ask for the run of sample i a few rows early. */
constexpr int IIR_PREFETCH_AHEAD = 8;

inline void iir_prefetch_run(const IIRStrip &s, int i, int n, int write)
{
  if (i >= n) {
    return;
  }
  const float *run = s.base + size_t(i) * s.sample_step;
  const size_t run_floats = size_t(IIR_LANES) * s.line_step;
  for (size_t f = 0; f < run_floats; f += 16) {
    if (write) {
      __builtin_prefetch(run + f, 1);
    }
    else {
      __builtin_prefetch(run + f, 0);
    }
  }
}

void strip_gather(const IIRStrip &s, float *X, int n)
{
  if (s.line_step < s.sample_step) {
    /* columns: every sample of the strip is one short run of a row */
    for (int i = 0; i < n; i++) {
      const float *src = s.base + size_t(i) * s.sample_step;
      iir_prefetch_run(s, i + IIR_PREFETCH_AHEAD, n, 0);
      for (int g = 0; g < IIR_LANES; g++) {
        X[size_t(i) * IIR_LANES + size_t(g)] = src[size_t(g) * s.line_step];
      }
    }
    return;
  }
  const int samples_per_cache_line = std::max(1, int(16 / s.sample_step));
  for (int i0 = 0; i0 < n; i0 += IIR_GATHER_BLOCK) {
    const int i1 = std::min(n, i0 + IIR_GATHER_BLOCK);
    for (int g = 0; g < IIR_LANES; g++) {
      const float *src = s.base + size_t(g) * s.line_step;
      /* this line's next block, while the other lines are read */
      for (int i = i1; i < std::min(n, i1 + IIR_GATHER_BLOCK); i += samples_per_cache_line) {
        __builtin_prefetch(src + size_t(i) * s.sample_step);
      }
      for (int i = i0; i < i1; i++) {
        X[size_t(i) * IIR_LANES + size_t(g)] = src[size_t(i) * s.sample_step];
      }
    }
  }
}

void strip_scatter(const IIRStrip &s, const float *Y, int n)
{
  if (s.line_step < s.sample_step) {
    for (int i = 0; i < n; i++) {
      float *dst = s.base + size_t(i) * s.sample_step;
      iir_prefetch_run(s, i + IIR_PREFETCH_AHEAD, n, 1);
      for (int g = 0; g < IIR_LANES; g++) {
        dst[size_t(g) * s.line_step] = Y[size_t(i) * IIR_LANES + size_t(g)];
      }
    }
    return;
  }
  for (int i0 = 0; i0 < n; i0 += IIR_GATHER_BLOCK) {
    const int i1 = std::min(n, i0 + IIR_GATHER_BLOCK);
    for (int g = 0; g < IIR_LANES; g++) {
      float *dst = s.base + size_t(g) * s.line_step;
      for (int i = i0; i < i1; i++) {
        dst[size_t(i) * s.sample_step] = Y[size_t(i) * IIR_LANES + size_t(g)];
      }
    }
  }
}

/* A strip of lanes, compiled twice: for any processor, and with AVX2 (picked at run time) where
 * the four-double vectors are single instructions. The operations are the same, so are the
 * values. */
void iir_strip_any(const IIRCoefficients &c, float *A, int n)
{
  iir_lines<IIR_LANES>(c, A, n);
}

#if QVI_CPU_AVX2_VARIANTS
QVI_TARGET_AVX2 void iir_strip_avx2(const IIRCoefficients &c, float *A, int n)
{
  iir_lines<IIR_LANES>(c, A, n);
}
#endif

void iir_strip(const IIRCoefficients &c, float *A, int n)
{
#if QVI_CPU_AVX2_VARIANTS
  const bool avx2 = QVI_cpu_has_avx2();
  if (avx2 && compbuf_filters_use_avx2) {
    iir_strip_avx2(c, A, n);
    return;
  }
#endif
  iir_strip_any(c, A, n);
}

/* Filters `lines` lines of n samples: full strips of lanes, then the rest one at a time (the
 * arithmetic per lane is the same, so both give the same values). */
void iir_filter_lines(const IIRCoefficients &c, float *base, size_t line_step,
                      size_t sample_step, size_t lines, int n, float *A)
{
  size_t l = 0;
  for (; l + IIR_LANES <= lines; l += IIR_LANES) {
    const IIRStrip s = {base + l * line_step, line_step, sample_step};
    strip_gather(s, A, n);
    iir_strip(c, A, n);
    strip_scatter(s, A, n);
  }
  for (; l < lines; l++) {
    float *line = base + l * line_step;
    for (int i = 0; i < n; i++) {
      A[i] = line[size_t(i) * sample_step];
    }
    iir_lines<1>(c, A, n);
    for (int i = 0; i < n; i++) {
      line[size_t(i) * sample_step] = A[i];
    }
  }
}

}  // namespace

bool compbuf_filters_use_avx2 = true;

void IIR_gauss(CompBuf *buf, float sigma, int channel, int directions)
{
  if (!buf || !buf->rect || sigma < 0.5f) {
    return;
  }
  const int chan = compbuf_channels(buf->type);
  if (channel < 0 || channel >= chan) {
    return;
  }
  if (directions < 1 || directions > 3) {
    directions = 3;
  }
  const IIRCoefficients c = iir_coefficients(sigma);
  /* One work strip of the longer side, IIR_LANES lines wide. */
  const size_t len = size_t(std::max(buf->width, buf->height)) * IIR_LANES;
  float *A = static_cast<float *>(MEM_alloc_block(len * sizeof(float), "IIR_gauss lines"));
  const size_t w = size_t(buf->width), h = size_t(buf->height), ch = size_t(chan);
  float *base = buf->rect + size_t(channel);
  /* Lines shorter than three samples have no end conditions to take: they stay. */
  if ((directions & 1) && w >= 3) {
    iir_filter_lines(c, base, ch * w, ch, h, int(w), A);
  }
  if ((directions & 2) && h >= 3) {
    iir_filter_lines(c, base, ch, ch * w, w, int(h), A);
  }
  MEM_free_block(A);
}
