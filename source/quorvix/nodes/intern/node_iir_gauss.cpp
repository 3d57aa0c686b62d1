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

/* Filters X (n >= 3 samples) into Y through W. */
void iir_line(const IIRCoefficients &c, const float *X, float *W, float *Y, int n)
{
  const double B = c.B, b1 = c.b1, b2 = c.b2, b3 = c.b3;
  W[0] = float(B * X[0] + b1 * X[0] + b2 * X[0] + b3 * X[0]);
  W[1] = float(B * X[1] + b1 * W[0] + b2 * X[0] + b3 * X[0]);
  W[2] = float(B * X[2] + b1 * W[1] + b2 * W[0] + b3 * X[0]);
  for (int i = 3; i < n; i++) {
    W[i] = float(B * X[i] + b1 * W[i - 1] + b2 * W[i - 2] + b3 * W[i - 3]);
  }
  const double e = X[n - 1];
  const double d1 = W[n - 1] - e, d2 = W[n - 2] - e, d3 = W[n - 3] - e;
  const double p1 = e + c.M[0][0] * d1 + c.M[0][1] * d2 + c.M[0][2] * d3;
  const double p2 = e + c.M[1][0] * d1 + c.M[1][1] * d2 + c.M[1][2] * d3;
  const double p3 = e + c.M[2][0] * d1 + c.M[2][1] * d2 + c.M[2][2] * d3;
  Y[n - 1] = float(B * W[n - 1] + b1 * p1 + b2 * p2 + b3 * p3);
  Y[n - 2] = float(B * W[n - 2] + b1 * Y[n - 1] + b2 * p1 + b3 * p2);
  Y[n - 3] = float(B * W[n - 3] + b1 * Y[n - 2] + b2 * Y[n - 1] + b3 * p1);
  for (int i = n - 4; i >= 0; i--) {
    Y[i] = float(B * W[i] + b1 * Y[i + 1] + b2 * Y[i + 2] + b3 * Y[i + 3]);
  }
}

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
  const size_t len = size_t(std::max(buf->width, buf->height));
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
      iir_line(c, X, W, Y, int(w));
      for (size_t x = 0; x < w; x++) {
        row[size_t(chan) * x] = Y[x];
      }
    }
  }
  if ((directions & 2) && h >= 3) {
    for (size_t x = 0; x < w; x++) {
      float *col = buf->rect + size_t(chan) * x + size_t(channel);
      for (size_t y = 0; y < h; y++) {
        X[y] = col[size_t(chan) * w * y];
      }
      iir_line(c, X, W, Y, int(h));
      for (size_t y = 0; y < h; y++) {
        col[size_t(chan) * w * y] = Y[y];
      }
    }
  }
  MEM_free_block(X);
  MEM_free_block(Y);
  MEM_free_block(W);
}
