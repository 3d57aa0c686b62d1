/* Convolution of the colour channels of an image with a large kernel image, block by block
 * (overlap-add), through two-dimensional fast Hartley transforms. The transforms run on strips
 * of lines side by side, so every butterfly works on a row of lanes and the tables of
 * twiddles and bit reversals are computed once per size. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "node_compbuf.h"
#include "QVI_cpu.h"

namespace {

/* Lines transformed side by side. */
constexpr int FHT_LANES = 16;

/* Bit reversal and twiddles cos / sin(2 pi k / n) for k below n / 4. */
struct FHTTable {
  int n;
  int *rev;
  float *cs, *sn;
};

FHTTable fht_table_new(int n)
{
  FHTTable t;
  t.n = n;
  t.rev = static_cast<int *>(MEM_alloc_block(size_t(n) * sizeof(int), "FHT bit reversal"));
  const size_t q = size_t(std::max(1, n / 4));
  t.cs = static_cast<float *>(MEM_alloc_block(q * sizeof(float), "FHT cosines"));
  t.sn = static_cast<float *>(MEM_alloc_block(q * sizeof(float), "FHT sines"));
  for (int i = 0, j = 0; i < n; i++) {
    t.rev[i] = j;
    int bit = n >> 1;
    for (; bit && (j & bit); bit >>= 1) {
      j ^= bit;
    }
    j |= bit;
  }
  for (size_t k = 0; k < q; k++) {
    const double theta = 2.0 * M_PI * double(k) / double(n);
    t.cs[k] = float(std::cos(theta));
    t.sn[k] = float(std::sin(theta));
  }
  return t;
}

void fht_table_free(FHTTable &t)
{
  MEM_free_block(t.rev);
  MEM_free_block(t.cs);
  MEM_free_block(t.sn);
}

/* The transforms are written once over a vector type: four floats everywhere, eight where
 * the processor has AVX2 (chosen at run time). The vectors never cross a call that is not
 * inlined, so their argument-passing ABI does not matter. */
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float fht_v4f __attribute__((vector_size(16)));
typedef float fht_v8f __attribute__((vector_size(32)));

/* One row of lanes as vectors. */
template <typename Vec> struct FHTRow {
  static constexpr int N = int(FHT_LANES * sizeof(float) / sizeof(Vec));
  Vec v[N];
};

/* One vector at a time, so every load and store is one instruction of the vector's width (a
 * copy of the whole row through the stack stalls the loads that follow it). */
template <typename Vec> inline __attribute__((always_inline)) FHTRow<Vec> fht_load(const float *p)
{
  constexpr int F = int(sizeof(Vec) / sizeof(float));
  FHTRow<Vec> r;
  for (int k = 0; k < FHTRow<Vec>::N; k++) {
    std::memcpy(&r.v[k], p + k * F, sizeof(Vec));
  }
  return r;
}

template <typename Vec>
inline __attribute__((always_inline)) void fht_store(float *p, const FHTRow<Vec> &r)
{
  constexpr int F = int(sizeof(Vec) / sizeof(float));
  for (int k = 0; k < FHTRow<Vec>::N; k++) {
    std::memcpy(p + k * F, &r.v[k], sizeof(Vec));
  }
}

/* p, q := p + q, p - q */
template <typename Vec> inline __attribute__((always_inline)) void fht_butterfly(float *p, float *q)
{
  FHTRow<Vec> u = fht_load<Vec>(p), v = fht_load<Vec>(q), s, d;
  for (int k = 0; k < FHTRow<Vec>::N; k++) {
    s.v[k] = u.v[k] + v.v[k];
    d.v[k] = u.v[k] - v.v[k];
  }
  fht_store<Vec>(p, s);
  fht_store<Vec>(q, d);
}

/* In-place radix-2 Hartley transforms, unscaled, of FHT_LANES interleaved lines of t.n
 * samples (sample i of lane l at i * FHT_LANES + l). From first_len 8 on the samples are
 * taken as already in bit-reversed order with the stages of lengths 2 and 4 done. */
template <typename Vec>
inline __attribute__((always_inline)) void fht_strip(float *a, const FHTTable &t, int first_len)
{
  constexpr int L = FHT_LANES, V = FHTRow<Vec>::N;
  const int n = t.n;
  for (int i = 0; i < n && first_len == 2; i++) {
    const int j = t.rev[i];
    if (i < j) {
      const FHTRow<Vec> p = fht_load<Vec>(a + size_t(i) * L), q = fht_load<Vec>(a + size_t(j) * L);
      fht_store<Vec>(a + size_t(i) * L, q);
      fht_store<Vec>(a + size_t(j) * L, p);
    }
  }
  for (int len = first_len; len <= n; len <<= 1) {
    const int half = len / 2, quarter = len / 4, step = n / len;
    for (int s = 0; s < n; s += len) {
      float *A = a + size_t(s) * L;
      fht_butterfly<Vec>(A, A + size_t(half) * L);
      if (quarter) {
        fht_butterfly<Vec>(A + size_t(quarter) * L, A + size_t(half + quarter) * L);
      }
      for (int k = 1; k < quarter; k++) {
        const float c = t.cs[k * step], sn = t.sn[k * step];
        float *p1 = A + size_t(k) * L, *p2 = A + size_t(half - k) * L;
        float *p3 = A + size_t(half + k) * L, *p4 = A + size_t(len - k) * L;
        const FHTRow<Vec> a1 = fht_load<Vec>(p1), a2 = fht_load<Vec>(p2);
        const FHTRow<Vec> a3 = fht_load<Vec>(p3), a4 = fht_load<Vec>(p4);
        FHTRow<Vec> o1, o2, o3, o4;
        for (int v = 0; v < V; v++) {
          const Vec t1 = a3.v[v] * c + a4.v[v] * sn;
          const Vec t2 = a3.v[v] * sn - a4.v[v] * c;
          o1.v[v] = a1.v[v] + t1;
          o3.v[v] = a1.v[v] - t1;
          o2.v[v] = a2.v[v] + t2;
          o4.v[v] = a2.v[v] - t2;
        }
        fht_store<Vec>(p1, o1);
        fht_store<Vec>(p2, o2);
        fht_store<Vec>(p3, o3);
        fht_store<Vec>(p4, o4);
      }
    }
  }
}

template <typename Vec>
inline __attribute__((always_inline)) void fht_columns_of(float *data, int width,
                                                          const FHTTable &t, int nonzero_cols,
                                                          float *strip)
{
  constexpr int L = FHT_LANES, V = FHTRow<Vec>::N;
  const int h = t.n;
  for (int x0 = 0; x0 < std::min(width, nonzero_cols); x0 += L) {
    const int cnt = std::min(L, width - x0);
    if (h < 4 || cnt < L) {
      if (cnt < L) {
        std::memset(strip, 0, size_t(h) * L * sizeof(float));
      }
      for (int y = 0; y < h; y++) {
        std::memcpy(strip + size_t(y) * L, data + size_t(y) * width + x0,
                    size_t(cnt) * sizeof(float));
      }
      fht_strip<Vec>(strip, t, 2);
    }
    else {
      /* The gather reads the rows in bit-reversed order and does the first two stages, a
       * four-point transform, on the way. */
      for (int m = 0; m < h; m += 4) {
        const FHTRow<Vec> x0r = fht_load<Vec>(data + size_t(t.rev[m]) * width + x0);
        const FHTRow<Vec> x1r = fht_load<Vec>(data + size_t(t.rev[m + 1]) * width + x0);
        const FHTRow<Vec> x2r = fht_load<Vec>(data + size_t(t.rev[m + 2]) * width + x0);
        const FHTRow<Vec> x3r = fht_load<Vec>(data + size_t(t.rev[m + 3]) * width + x0);
        FHTRow<Vec> y0, y1, y2, y3;
        for (int v = 0; v < V; v++) {
          const Vec s01 = x0r.v[v] + x1r.v[v], d01 = x0r.v[v] - x1r.v[v];
          const Vec s23 = x2r.v[v] + x3r.v[v], d23 = x2r.v[v] - x3r.v[v];
          y0.v[v] = s01 + s23;
          y2.v[v] = s01 - s23;
          y1.v[v] = d01 + d23;
          y3.v[v] = d01 - d23;
        }
        float *o = strip + size_t(m) * L;
        fht_store<Vec>(o, y0);
        fht_store<Vec>(o + L, y1);
        fht_store<Vec>(o + 2 * L, y2);
        fht_store<Vec>(o + 3 * L, y3);
      }
      fht_strip<Vec>(strip, t, 8);
    }
    if (cnt == L) {
      for (int y = 0; y < h; y++) {
        fht_store<Vec>(data + size_t(y) * width + x0, fht_load<Vec>(strip + size_t(y) * L));
      }
    }
    else {
      for (int y = 0; y < h; y++) {
        std::memcpy(data + size_t(y) * width + x0, strip + size_t(y) * L,
                    size_t(cnt) * sizeof(float));
      }
    }
  }
}

void fht_columns_sse(float *data, int width, const FHTTable &t, int nonzero_cols, float *strip)
{
  fht_columns_of<fht_v4f>(data, width, t, nonzero_cols, strip);
}

#if QVI_CPU_AVX2_VARIANTS
QVI_TARGET_AVX2 void fht_columns_avx2(float *data, int width,
                                                      const FHTTable &t, int nonzero_cols,
                                                      float *strip)
{
  fht_columns_of<fht_v8f>(data, width, t, nonzero_cols, strip);
}
#endif


/* Transforms the columns of a matrix of t.n rows of `width` samples, FHT_LANES columns at a
 * time; columns from `nonzero_cols` on are zero and stay so. strip holds t.n * FHT_LANES
 * floats. */
void fht_columns(float *data, int width, const FHTTable &t, int nonzero_cols, float *strip)
{
#if QVI_CPU_AVX2_VARIANTS
  const bool avx2 = QVI_cpu_has_avx2();
  if (avx2 && compbuf_filters_use_avx2) {
    fht_columns_avx2(data, width, t, nonzero_cols, strip);
    return;
  }
#endif
  fht_columns_sse(data, width, t, nonzero_cols, strip);
}

/* dst (w rows of h) := the transpose of src (h rows of w), in tiles that stay in cache, four
 * by four in registers where the sides allow. */
void transpose(const float *__restrict src, int w, int h, float *__restrict dst)
{
  constexpr int T = 16;
  for (int y0 = 0; y0 < h; y0 += T) {
    const int y1 = std::min(h, y0 + T);
    for (int x0 = 0; x0 < w; x0 += T) {
      const int x1 = std::min(w, x0 + T);
#if QVI_CPU_SSE
      if (y1 - y0 == T && x1 - x0 == T) {
        for (int y = y0; y < y1; y += 4) {
          for (int x = x0; x < x1; x += 4) {
            __m128 r0 = _mm_loadu_ps(src + size_t(y) * w + x);
            __m128 r1 = _mm_loadu_ps(src + size_t(y + 1) * w + x);
            __m128 r2 = _mm_loadu_ps(src + size_t(y + 2) * w + x);
            __m128 r3 = _mm_loadu_ps(src + size_t(y + 3) * w + x);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(dst + size_t(x) * h + y, r0);
            _mm_storeu_ps(dst + size_t(x + 1) * h + y, r1);
            _mm_storeu_ps(dst + size_t(x + 2) * h + y, r2);
            _mm_storeu_ps(dst + size_t(x + 3) * h + y, r3);
          }
        }
        continue;
      }
#endif
      for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
          dst[size_t(x) * h + y] = src[size_t(y) * w + x];
        }
      }
    }
  }
}

/* Separable (cas-cas) transform of data (th.n rows of tw.n samples, only the first
 * nonzero_cols columns non-zero) into tdata, transposed: the columns first, then the rows as
 * the columns of the transpose, so every pass works on whole rows. */
void fht_2d_forward(float *data, float *tdata, const FHTTable &tw, const FHTTable &th,
                    int nonzero_cols, float *strip)
{
  fht_columns(data, tw.n, th, nonzero_cols, strip);
  transpose(data, tw.n, th.n, tdata);
  fht_columns(tdata, th.n, tw, th.n, strip);
}

/* The same transform back from the transposed layout into data. */
void fht_2d_inverse(float *tdata, float *data, const FHTTable &tw, const FHTTable &th,
                    float *strip)
{
  fht_columns(tdata, th.n, tw, th.n, strip);
  transpose(tdata, th.n, tw.n, data);
  fht_columns(data, tw.n, th, tw.n, strip);
}

/* Calls f(a, b, c, d) on every group of four mirrored frequencies (u, v), (-u, v), (u, -v),
 * (-u, -v), given as indices; a group whose frequency is its own mirror in one direction
 * repeats its indices. */
template <typename F> void fht_for_mirrors(int w, int h, F f)
{
  for (int i = 0; i <= h / 2; i++) {
    const size_t ri = size_t(i) * w, rmi = size_t((h - i) % h) * w;
    for (int j = 0; j <= w / 2; j++) {
      const size_t mj = size_t((w - j) % w);
      f(ri + size_t(j), rmi + size_t(j), ri + mj, rmi + mj);
    }
  }
}

/* The separable transform into the true two-dimensional one (and back: the map is its own
 * inverse, and it commutes with the separable transform). */
inline void fht_unmix(float &a, float &b, float &c, float &d)
{
  const float e = (a + d - b - c) * 0.5f;
  a -= e;
  b += e;
  c += e;
  d -= e;
}

}  // namespace

void convolve_fast(CompBuf *dst, CompBuf *image, CompBuf *kernel)
{
  if (!dst || !image || !kernel || !dst->rect || !image->rect || !kernel->rect ||
      image->type != CBUF_RGBA || kernel->type != CBUF_RGBA || dst->type != CBUF_RGBA ||
      dst->width != image->width || dst->height != image->height) {
    return;
  }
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
  int w2 = 1, h2 = 1;
  while (w2 < 2 * kw - 1) {
    w2 <<= 1;
  }
  while (h2 < 2 * kh - 1) {
    h2 <<= 1;
  }
  const size_t n2 = size_t(w2) * size_t(h2);
  CompBuf *acc = compbuf_new(image->width, image->height, CBUF_RGBA, true);
  if (!acc) {
    return;
  }
  FHTTable tw = fht_table_new(w2), th = fht_table_new(h2);
  /* Per channel the kernel's even and odd parts (in the transposed layout of the transforms), (H(k) + H(-k)) / 2 and (H(k) - H(-k)) / 2,
   * scaled by 1 / n2 for the inverse. */
  float *kparts = static_cast<float *>(
      MEM_alloc_block(6 * n2 * sizeof(float), "convolve_fast kernel transform"));
  /* one block per colour channel, so the image is read and the sums written once a block */
  float *blocks =
      static_cast<float *>(MEM_alloc_block(3 * n2 * sizeof(float), "convolve_fast FHT data"));
  float *data = blocks;
  float *tdata = static_cast<float *>(
      MEM_alloc_block(n2 * sizeof(float), "convolve_fast FHT transposed data"));
  float *strip = static_cast<float *>(MEM_alloc_block(
      size_t(std::max(w2, h2)) * FHT_LANES * sizeof(float), "convolve_fast FHT strip"));
  const float scale = 1.0f / float(n2);
  for (int c = 0; c < 3; c++) {
    std::memset(data, 0, n2 * sizeof(float));
    for (int y = 0; y < kh; y++) {
      for (int x = 0; x < kw; x++) {
        data[x + size_t(y) * w2] = kernel->rect[4 * (x + size_t(y) * kw) + size_t(c)];
      }
    }
    fht_2d_forward(data, tdata, tw, th, kw, strip);
    float *E = kparts + size_t(2 * c) * n2, *O = E + n2;
    fht_for_mirrors(h2, w2, [&](size_t ia, size_t ib, size_t ic, size_t id) {
      float a = tdata[ia], b = tdata[ib], cc = tdata[ic], d = tdata[id];
      fht_unmix(a, b, cc, d);
      /* the mirror of a is d, that of b is c */
      E[ia] = (a + d) * 0.5f * scale;
      O[ia] = (a - d) * 0.5f * scale;
      E[id] = E[ia];
      O[id] = -O[ia];
      E[ib] = (b + cc) * 0.5f * scale;
      O[ib] = (b - cc) * 0.5f * scale;
      E[ic] = E[ib];
      O[ic] = -O[ib];
    });
  }
  const int bw = w2 - kw + 1, bh = h2 - kh + 1;
  const int W = image->width, H = image->height;
  const int xblocks = (W + bw - 1) / bw, yblocks = (H + bh - 1) / bh;
  for (int by = 0; by < yblocks; by++) {
    for (int bx = 0; bx < xblocks; bx++) {
      const int x0 = bx * bw, y0 = by * bh;
      const int cols = std::min(bw, W - x0), rows = std::min(bh, H - y0);
      /* the output window of this block, clipped to the image */
      const int ox0 = std::max(0, x0 - kw / 2), ox1 = std::min(W, x0 + w2 - kw / 2);
      const int oy0 = std::max(0, y0 - kh / 2), oy1 = std::min(H, y0 + h2 - kh / 2);
      std::memset(blocks, 0, 3 * n2 * sizeof(float));
      for (int y = 0; y < rows; y++) {
        const float *src = image->rect + 4 * (size_t(x0) + size_t(y0 + y) * W);
        const size_t row = size_t(y) * w2;
        for (int x = 0; x < cols; x++) {
          blocks[row + size_t(x)] = src[4 * size_t(x)];
          blocks[n2 + row + size_t(x)] = src[4 * size_t(x) + 1];
          blocks[2 * n2 + row + size_t(x)] = src[4 * size_t(x) + 2];
        }
      }
      for (int c = 0; c < 3; c++) {
        float *block = blocks + size_t(c) * n2;
        fht_2d_forward(block, tdata, tw, th, cols, strip);
        const float *E = kparts + size_t(2 * c) * n2, *O = E + n2;
        /* Into the true transform, the product Z(k) = X(k) E(k) + X(-k) O(k), and back to
         * separable form for the inverse, one group of mirrors at a time. */
        fht_for_mirrors(h2, w2, [&](size_t ia, size_t ib, size_t ic, size_t id) {
          float a = tdata[ia], b = tdata[ib], cc = tdata[ic], d = tdata[id];
          fht_unmix(a, b, cc, d);
          float za = a * E[ia] + d * O[ia], zd = d * E[id] + a * O[id];
          float zb = b * E[ib] + cc * O[ib], zc = cc * E[ic] + b * O[ic];
          fht_unmix(za, zb, zc, zd);
          tdata[ia] = za;
          tdata[ib] = zb;
          tdata[ic] = zc;
          tdata[id] = zd;
        });
        fht_2d_inverse(tdata, block, tw, th, strip);
      }
      for (int oy = oy0; oy < oy1; oy++) {
        const size_t row = size_t(oy - y0 + kh / 2) * w2 + size_t(ox0 - x0 + kw / 2);
        float *out = acc->rect + 4 * (size_t(ox0) + size_t(oy) * W);
        for (int i = 0; i < ox1 - ox0; i++) {
          out[4 * size_t(i)] += blocks[row + size_t(i)];
          out[4 * size_t(i) + 1] += blocks[n2 + row + size_t(i)];
          out[4 * size_t(i) + 2] += blocks[2 * n2 + row + size_t(i)];
        }
      }
    }
  }
  MEM_free_block(kparts);
  MEM_free_block(blocks);
  MEM_free_block(tdata);
  MEM_free_block(strip);
  fht_table_free(tw);
  fht_table_free(th);
  std::memcpy(dst->rect, acc->rect, compbuf_float_count(dst) * sizeof(float));
  compbuf_release(acc);
}
