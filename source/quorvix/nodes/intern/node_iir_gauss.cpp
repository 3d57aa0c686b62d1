/* Recursive Gaussian blur of one channel (Young and van Vliet, third order) with the
 * Triggs-Sdika end conditions, so the backward pass starts without edge artefacts. */
#include <algorithm>

#include "MEM_guardedalloc.h"
#include "node_compbuf.h"

double IIR_gauss_q(float sigma)
{
  /* The switch point in the caller's precision, so that sigma 3.556 takes the large form. */
  const long double s = sigma, knee = 3.556f;
  return double(sigma >= 3.556f ? 0.9804L * (s - knee) + 2.5091L
                            : (0.0561L * s + 0.5784L) * s - 0.2568L);
}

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

/* Filters G interleaved lines (sample i of lane g at i * G + g) of n >= 3 samples from X into Y
 * through W; the lanes run side by side so that columns are filtered a row at a time. */
template <int G> void iir_lines(const IIRCoefficients &c, const float *X, float *W, float *Y, int n)
{
  const double B = c.B, b1 = c.b1, b2 = c.b2, b3 = c.b3;
  for (int g = 0; g < G; g++) {
    const double x0 = X[g];
    W[g] = float(B * x0 + b1 * x0 + b2 * x0 + b3 * x0);
    W[G + g] = float(B * X[G + g] + b1 * W[g] + b2 * x0 + b3 * x0);
    W[2 * G + g] = float(B * X[2 * G + g] + b1 * W[G + g] + b2 * W[g] + b3 * x0);
  }
  for (int i = 3; i < n; i++) {
    const float *x = X + size_t(i) * G;
    float *w = W + size_t(i) * G;
    for (int g = 0; g < G; g++) {
      w[g] = float(B * x[g] + b1 * w[g - G] + b2 * w[g - 2 * G] + b3 * w[g - 3 * G]);
    }
  }
  for (int g = 0; g < G; g++) {
    const size_t l1 = size_t(n - 1) * G + g, l2 = l1 - G, l3 = l2 - G;
    const double e = X[l1];
    const double d1 = W[l1] - e, d2 = W[l2] - e, d3 = W[l3] - e;
    const double p1 = e + c.M[0][0] * d1 + c.M[0][1] * d2 + c.M[0][2] * d3;
    const double p2 = e + c.M[1][0] * d1 + c.M[1][1] * d2 + c.M[1][2] * d3;
    const double p3 = e + c.M[2][0] * d1 + c.M[2][1] * d2 + c.M[2][2] * d3;
    Y[l1] = float(B * W[l1] + b1 * p1 + b2 * p2 + b3 * p3);
    Y[l2] = float(B * W[l2] + b1 * Y[l1] + b2 * p1 + b3 * p2);
    Y[l3] = float(B * W[l3] + b1 * Y[l2] + b2 * Y[l1] + b3 * p1);
  }
  for (int i = n - 4; i >= 0; i--) {
    const float *w = W + size_t(i) * G;
    float *y = Y + size_t(i) * G;
    for (int g = 0; g < G; g++) {
      y[g] = float(B * w[g] + b1 * y[g + G] + b2 * y[g + 2 * G] + b3 * y[g + 3 * G]);
    }
  }
}

/* Columns filtered this many at a time. */
constexpr int IIR_LANES = 16;

}  // namespace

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
  /* Three work lines of the longer side, IIR_LANES wide for the columns. */
  const size_t len = size_t(std::max(buf->width, buf->height)) * IIR_LANES;
  float *X = static_cast<float *>(MEM_alloc_block(len * sizeof(float), "IIR_gauss X buf"));
  float *Y = static_cast<float *>(MEM_alloc_block(len * sizeof(float), "IIR_gauss Y buf"));
  float *W = static_cast<float *>(MEM_alloc_block(len * sizeof(float), "IIR_gauss W buf"));
  const size_t w = size_t(buf->width), h = size_t(buf->height);
  /* Lines shorter than three samples have no end conditions to take: they stay. */
  if ((directions & 1) && w >= 3) {
    for (size_t y = 0; y < h; y++) {
      float *row = buf->rect + size_t(chan) * y * w + size_t(channel);
      for (size_t x = 0; x < w; x++) {
        X[x] = row[size_t(chan) * x];
      }
      iir_lines<1>(c, X, W, Y, int(w));
      for (size_t x = 0; x < w; x++) {
        row[size_t(chan) * x] = Y[x];
      }
    }
  }
  if ((directions & 2) && h >= 3) {
    size_t x0 = 0;
    for (; x0 + IIR_LANES <= w; x0 += IIR_LANES) {
      for (size_t y = 0; y < h; y++) {
        const float *src = buf->rect + size_t(chan) * (y * w + x0) + size_t(channel);
        for (int g = 0; g < IIR_LANES; g++) {
          X[y * IIR_LANES + size_t(g)] = src[size_t(chan) * size_t(g)];
        }
      }
      iir_lines<IIR_LANES>(c, X, W, Y, int(h));
      for (size_t y = 0; y < h; y++) {
        float *dst = buf->rect + size_t(chan) * (y * w + x0) + size_t(channel);
        for (int g = 0; g < IIR_LANES; g++) {
          dst[size_t(chan) * size_t(g)] = Y[y * IIR_LANES + size_t(g)];
        }
      }
    }
    for (; x0 < w; x0++) {
      float *col = buf->rect + size_t(chan) * x0 + size_t(channel);
      for (size_t y = 0; y < h; y++) {
        X[y] = col[size_t(chan) * w * y];
      }
      iir_lines<1>(c, X, W, Y, int(h));
      for (size_t y = 0; y < h; y++) {
        col[size_t(chan) * w * y] = Y[y];
      }
    }
  }
  MEM_free_block(X);
  MEM_free_block(Y);
  MEM_free_block(W);
}
