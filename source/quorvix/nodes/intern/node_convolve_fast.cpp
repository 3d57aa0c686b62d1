/* Convolution of the colour channels of an image with a large kernel image, block by block
 * (overlap-add), through two-dimensional fast Hartley transforms. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "node_compbuf.h"

namespace {

/* In-place radix-2 Hartley transform of n (a power of two) samples, unscaled. */
void fht_1d(float *a, int n)
{
  for (int i = 1, j = 0; i < n; i++) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) {
      j ^= bit;
    }
    j ^= bit;
    if (i < j) {
      std::swap(a[i], a[j]);
    }
  }
  for (int len = 2; len <= n; len <<= 1) {
    const int half = len / 2, quarter = len / 4;
    for (int s = 0; s < n; s += len) {
      const float u = a[s], v = a[s + half];
      a[s] = u + v;
      a[s + half] = u - v;
      if (quarter) {
        const float p = a[s + quarter], q = a[s + half + quarter];
        a[s + quarter] = p + q;
        a[s + half + quarter] = p - q;
      }
    }
    for (int k = 1; k < quarter; k++) {
      const double theta = 2.0 * M_PI * k / len;
      const float c = float(std::cos(theta)), sn = float(std::sin(theta));
      for (int s = 0; s < n; s += len) {
        const int i1 = s + k, i2 = s + half - k, i3 = s + half + k, i4 = s + len - k;
        const float t1 = a[i3] * c + a[i4] * sn;
        const float t2 = a[i3] * sn - a[i4] * c;
        const float u1 = a[i1], u2 = a[i2];
        a[i1] = u1 + t1;
        a[i3] = u1 - t1;
        a[i2] = u2 + t2;
        a[i4] = u2 - t2;
      }
    }
  }
}

/* Two-dimensional Hartley transform of h rows of w samples (powers of two), unscaled; only
 * the first data_rows rows may be non-zero. col is a work line of h floats. */
void fht_2d(float *data, int w, int h, int data_rows, float *col)
{
  for (int y = 0; y < std::min(data_rows, h); y++) {
    fht_1d(data + size_t(y) * w, w);
  }
  for (int x = 0; x < w; x++) {
    for (int y = 0; y < h; y++) {
      col[y] = data[x + size_t(y) * w];
    }
    fht_1d(col, h);
    for (int y = 0; y < h; y++) {
      data[x + size_t(y) * w] = col[y];
    }
  }
  /* The separable cas-cas transform into the true two-dimensional one. */
  for (int i = 1; i <= h / 2; i++) {
    const int mi = h - i;
    for (int j = 0; j <= w / 2; j++) {
      const int mj = (w - j) % w;
      float &a = data[j + size_t(i) * w], &b = data[j + size_t(mi) * w];
      float &c = data[mj + size_t(i) * w], &d = data[mj + size_t(mi) * w];
      if (&a == &b || &a == &c) {
        continue; /* a frequency that is its own mirror in one direction needs nothing */
      }
      const float e = (a + d - b - c) * 0.5f;
      a -= e;
      b += e;
      c += e;
      d -= e;
    }
  }
}

/* x := transform of the circular convolution of x and y (both Hartley transforms). */
void fht_multiply(float *x, const float *y, int w, int h)
{
  for (int v = 0; v < h; v++) {
    const int mv = (h - v) % h;
    for (int u = 0; u < w; u++) {
      const int mu = (w - u) % w;
      const size_t k = u + size_t(v) * w, km = mu + size_t(mv) * w;
      if (km < k) {
        continue; /* done with its mirror */
      }
      const float xk = x[k], xm = x[km], yk = y[k], ym = y[km];
      x[k] = (xk * (yk + ym) + xm * (yk - ym)) * 0.5f;
      if (km != k) {
        x[km] = (xm * (ym + yk) + xk * (ym - yk)) * 0.5f;
      }
    }
  }
}

int next_pow2(int n)
{
  int p = 1;
  while (p < n) {
    p <<= 1;
  }
  return p;
}

}  // namespace

void convolve_fast(CompBuf *dst, CompBuf *image, CompBuf *kernel)
{
  if (!dst || !image || !kernel || !dst->rect || !image->rect || !kernel->rect ||
      image->type != CBUF_RGBA || kernel->type != CBUF_RGBA || dst->type != CBUF_RGBA ||
      dst->width != image->width || dst->height != image->height) {
    return;
  }
  CompBuf *acc = compbuf_new(image->width, image->height, CBUF_RGBA, true);
  const int kw = kernel->width, kh = kernel->height;
  const size_t kcount = size_t(kw) * size_t(kh);
  for (int c = 0; c < 3; c++) {
    double sum = 0.0;
    for (size_t a = 0; a < kcount; a++) {
      sum += kernel->rect[4 * a + size_t(c)];
    }
    if (sum != 0.0) {
      const float f = float(1.0 / sum);
      for (size_t a = 0; a < kcount; a++) {
        kernel->rect[4 * a + size_t(c)] *= f;
      }
    }
  }
  const int w2 = next_pow2(2 * kw - 1), h2 = next_pow2(2 * kh - 1);
  const size_t n2 = size_t(w2) * size_t(h2);
  float *data1 = static_cast<float *>(
      MEM_alloc_block_zeroed(3 * n2 * sizeof(float), "convolve_fast FHT data1"));
  float *data2 =
      static_cast<float *>(MEM_alloc_block(n2 * sizeof(float), "convolve_fast FHT data2"));
  float *col = static_cast<float *>(MEM_alloc_block(size_t(h2) * sizeof(float), "FHT column"));
  const int bw = w2 - kw + 1, bh = h2 - kh + 1;
  const int xblocks = (image->width + bw - 1) / bw, yblocks = (image->height + bh - 1) / bh;
  const int data_rows = std::min(h2, std::max(kh + 1, bh));
  const float scale = 1.0f / float(n2);
  for (int c = 0; c < 3; c++) {
    float *kt = data1 + size_t(c) * n2;
    for (int y = 0; y < kh; y++) {
      for (int x = 0; x < kw; x++) {
        kt[x + size_t(y) * w2] = kernel->rect[4 * (x + size_t(y) * kw) + size_t(c)];
      }
    }
    fht_2d(kt, w2, h2, kh, col);
  }
  for (int by = 0; by < yblocks; by++) {
    for (int bx = 0; bx < xblocks; bx++) {
      for (int c = 0; c < 3; c++) {
        std::memset(data2, 0, n2 * sizeof(float));
        for (int y = 0; y < bh; y++) {
          const int iy = by * bh + y;
          if (iy >= image->height) {
            break;
          }
          for (int x = 0; x < bw; x++) {
            const int ix = bx * bw + x;
            if (ix >= image->width) {
              break;
            }
            data2[x + size_t(y) * w2] = image->rect[4 * (ix + size_t(iy) * image->width) + c];
          }
        }
        fht_2d(data2, w2, h2, data_rows, col);
        fht_multiply(data2, data1 + size_t(c) * n2, w2, h2);
        fht_2d(data2, w2, h2, h2, col);
        for (int m = 0; m < h2; m++) {
          const int oy = by * bh + m - kh / 2;
          if (oy < 0 || oy >= image->height) {
            continue;
          }
          for (int l = 0; l < w2; l++) {
            const int ox = bx * bw + l - kw / 2;
            if (ox >= 0 && ox < image->width) {
              acc->rect[4 * (ox + size_t(oy) * image->width) + c] +=
                  data2[l + size_t(m) * w2] * scale;
            }
          }
        }
      }
    }
  }
  MEM_free_block(data1);
  MEM_free_block(data2);
  MEM_free_block(col);
  std::memcpy(dst->rect, acc->rect, compbuf_float_count(dst) * sizeof(float));
  compbuf_release(acc);
}
