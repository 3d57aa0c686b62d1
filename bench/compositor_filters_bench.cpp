/* The compositor's large filters beside their peers on the same pixels: the recursive
 * Gaussian beside OpenCV's GaussianBlur, the Hartley convolution beside an FFTW r2c/c2r
 * convolution of the same padded blocks. */
#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <vector>

#include "node_compbuf.h"

namespace {

// Repeatable noise from 0 to 0.999 in all four channels; the caller releases the buffer.
CompBuf *noise_rgba(int w, int h)
{
  CompBuf *buf = compbuf_new(w, h, CBUF_RGBA, true);
  const size_t n = compbuf_float_count(buf);
  for (size_t a = 0; a < n; a++) {
    buf->rect[a] = float((a * 2654435761u) % 1000) / 1000.0f;
  }
  return buf;
}

void BM_IIR_gauss(benchmark::State &state)
{
  const float sigma = float(state.range(0));
  CompBuf *buf = noise_rgba(4096, 4096);
  for (auto _ : state) {
    for (int c = 0; c < 4; c++) {
      // The blur goes back into buf, one channel per call, so the second pass works on the result
      // of the first.
      IIR_gauss(buf, sigma, c, 3);
    }
    benchmark::DoNotOptimize(buf->rect[0]);
  }
  compbuf_release(buf);
}
BENCHMARK(BM_IIR_gauss)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_cv_GaussianBlur(benchmark::State &state)
{
  const double sigma = double(state.range(0));
  cv::setNumThreads(1); /* IIR_gauss runs on one thread */
  CompBuf *buf = noise_rgba(4096, 4096);
  cv::Mat img(4096, 4096, CV_32FC4, buf->rect), out;
  for (auto _ : state) {
    // With a size of (0, 0) OpenCV derives the kernel from sigma: for float pixels 25 taps at
    // sigma 3 and 241 at sigma 30. Its work therefore grows with sigma, which the two arguments
    // bring out.
    cv::GaussianBlur(img, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
  compbuf_release(buf);
}
BENCHMARK(BM_cv_GaussianBlur)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_convolve_fast(benchmark::State &state)
{
  CompBuf *img = noise_rgba(2048, 2048);
  CompBuf *kernel = noise_rgba(256, 256);
  for (auto _ : state) {
    // img is passed as both the first and the second argument. With a single iteration, what is
    // convolved is the noise and not an earlier result.
    convolve_fast(img, img, kernel);
    benchmark::DoNotOptimize(img->rect[0]);
  }
  compbuf_release(kernel);
  compbuf_release(img);
}
BENCHMARK(BM_convolve_fast)->Unit(benchmark::kMillisecond)->Iterations(1);

/* The same overlap-add with FFTW: 512 x 512 blocks, one r2c per block and channel, one
 * pointwise product with the kernel's transform, one c2r. */
void BM_fftw_convolution(benchmark::State &state)
{
  // A block of bs = 257 samples and a kernel of 256 give 257 + 256 - 1 = 512 samples, exactly n,
  // so the circular convolution does not wrap round.
  const int w = 2048, h = 2048, ks = 256, n = 512, bs = n - ks + 1;
  CompBuf *img = noise_rgba(w, h);
  CompBuf *kernel = noise_rgba(ks, ks);
  float *real = fftwf_alloc_real(size_t(n) * n);
  // A real transform has a mirrored half that FFTW leaves out, so each row needs n / 2 + 1 = 257
  // values rather than 512. kfreq holds three such spectra, one per colour channel.
  fftwf_complex *freq = fftwf_alloc_complex(size_t(n) * (n / 2 + 1));
  fftwf_complex *kfreq = fftwf_alloc_complex(3 * size_t(n) * (n / 2 + 1));
  // The plans are tied to real and freq, so all data has to pass through these two arrays.
  // Planning happens once, outside the timed loop.
  fftwf_plan fwd = fftwf_plan_dft_r2c_2d(n, n, real, freq, FFTW_ESTIMATE);
  fftwf_plan inv = fftwf_plan_dft_c2r_2d(n, n, freq, real, FFTW_ESTIMATE);
  const size_t nfreq = size_t(n) * (n / 2 + 1);
  std::vector<float> acc(size_t(w) * h * 4);
  for (auto _ : state) {
    for (int c = 0; c < 3; c++) {
      // The kernel fills only a corner of the block; the rest must be zero, and real still holds
      // old samples after the first use.
      std::memset(real, 0, sizeof(float) * n * n);
      for (int y = 0; y < ks; y++) {
        for (int x = 0; x < ks; x++) {
          real[x + y * n] = kernel->rect[4 * (x + y * ks) + c];
        }
      }
      fftwf_execute(fwd);
      std::memcpy(kfreq + c * nfreq, freq, sizeof(fftwf_complex) * nfreq);
    }
    // Eight blocks along each axis: the last starts at 7 * 257 = 1799 and has only 249 samples,
    // which the bounds in the copy loops take care of.
    for (int by = 0; by * bs < h; by++) {
      for (int bx = 0; bx * bs < w; bx++) {
        for (int c = 0; c < 3; c++) {
          std::memset(real, 0, sizeof(float) * n * n);
          for (int y = 0; y < bs && by * bs + y < h; y++) {
            for (int x = 0; x < bs && bx * bs + x < w; x++) {
              real[x + y * n] = img->rect[4 * ((bx * bs + x) + size_t(by * bs + y) * w) + c];
            }
          }
          fftwf_execute(fwd);
          const fftwf_complex *k = kfreq + c * nfreq;
          for (size_t a = 0; a < nfreq; a++) {
            // Both parts are computed before either is stored, because im still needs the old real
            // part.
            const float re = freq[a][0] * k[a][0] - freq[a][1] * k[a][1];
            const float im = freq[a][0] * k[a][1] + freq[a][1] * k[a][0];
            freq[a][0] = re;
            freq[a][1] = im;
          }
          fftwf_execute(inv);
          for (int y = 0; y < n; y++) {
            // Shifting by half the kernel, 128, centres the result on the image: in the first
            // block, row 128 lands on output row 0 and the rows before it are dropped.
            const int oy = by * bs + y - ks / 2;
            if (oy < 0 || oy >= h) {
              continue;
            }
            for (int x = 0; x < n; x++) {
              const int ox = bx * bs + x - ks / 2;
              if (ox >= 0 && ox < w) {
                // Added, not assigned: neighbouring blocks overlap by 255 samples, and the sum of
                // their parts is the convolution there.
                acc[4 * (ox + size_t(oy) * w) + c] += real[x + y * n];
              }
            }
          }
        }
      }
    }
    benchmark::DoNotOptimize(acc.data());
  }
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(real);
  fftwf_free(freq);
  fftwf_free(kfreq);
  compbuf_release(kernel);
  compbuf_release(img);
}
BENCHMARK(BM_fftw_convolution)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
