/* Noise evaluations per second against libnoise for the matching bases:
 * - one octave of gradient noise: our original Perlin (cubic s-curve) against libnoise's
 *   GradientCoherentNoise3D at standard quality (cubic), our improved Perlin (quintic fade)
 *   against it at best quality (quintic);
 * - six-octave fBm, lacunarity 2, persistence 0.5: our Musgrave fBm over original Perlin against
 *   libnoise's Perlin module (same parameters, its defaults);
 * - Worley F1: our Voronoi basis (and the full four-distance search with points) against
 *   libnoise's Voronoi module, with and without its distance term.
 * Sample points are uniform in [-100, 100]^3, cycled through a fixed list. */
#include "QVI_noise.h"

#include <benchmark/benchmark.h>
#if QV_HAVE_LIBNOISE == 1
#include <libnoise/noise.h>
#elif QV_HAVE_LIBNOISE == 2
#include <noise/noise.h>
#endif

#include <random>
#include <vector>

namespace
{

constexpr size_t kSamples = 4096;

struct Samples {
  std::vector<float> f;
  std::vector<double> d;
  Samples() : f(3 * kSamples), d(3 * kSamples)
  {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (size_t i = 0; i < f.size(); i++) {
      f[i] = coord(gen);
      d[i] = double(f[i]);
    }
  }
};

const Samples &samples()
{
  static const Samples s;
  return s;
}

template <typename Fn> void run_float(benchmark::State &state, Fn fn)
{
  const float *p = samples().f.data();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
    i = (i + 1) & (kSamples - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_QVI_OriginalPerlin(benchmark::State &state)
{
  run_float(state, [](float x, float y, float z) {
    return QVI_noise_generic(0.0f, x, y, z, 0, QVI_NOISE_ORIGINAL_PERLIN);
  });
}
BENCHMARK(BM_QVI_OriginalPerlin);

void BM_QVI_ImprovedPerlin(benchmark::State &state)
{
  run_float(state, [](float x, float y, float z) {
    return QVI_noise_generic(0.0f, x, y, z, 0, QVI_NOISE_IMPROVED_PERLIN);
  });
}
BENCHMARK(BM_QVI_ImprovedPerlin);

void BM_QVI_OwnNoise(benchmark::State &state)
{
  run_float(state, [](float x, float y, float z) {
    return QVI_noise_generic(0.0f, x, y, z, 0, QVI_NOISE_QUORVIX_ORIGINAL);
  });
}
BENCHMARK(BM_QVI_OwnNoise);

void BM_QVI_Fbm6_OriginalPerlin(benchmark::State &state)
{
  run_float(state, [](float x, float y, float z) {
    return QVI_noise_musgrave_fbm(x, y, z, 1.0f, 2.0f, 6.0f, QVI_NOISE_ORIGINAL_PERLIN);
  });
}
BENCHMARK(BM_QVI_Fbm6_OriginalPerlin);

void BM_QVI_VoronoiF1(benchmark::State &state)
{
  run_float(state, [](float x, float y, float z) {
    return QVI_noise_generic(0.0f, x, y, z, 0, QVI_NOISE_VORONOI_F1);
  });
}
BENCHMARK(BM_QVI_VoronoiF1);

void BM_QVI_VoronoiFull(benchmark::State &state)
{
  run_float(state, [](float x, float y, float z) {
    float da[4], pa[12];
    QVI_voronoi(x, y, z, da, pa, 1.0f, QVI_NOISE_DISTANCE);
    return da[0] + pa[0];
  });
}
BENCHMARK(BM_QVI_VoronoiFull);

#ifdef QV_HAVE_LIBNOISE
template <typename Fn> void run_double(benchmark::State &state, Fn fn)
{
  const double *p = samples().d.data();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
    i = (i + 1) & (kSamples - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_libnoise_GradientStd(benchmark::State &state)
{
  run_double(state, [](double x, double y, double z) {
    return noise::GradientCoherentNoise3D(x, y, z, 0, noise::QUALITY_STD);
  });
}
BENCHMARK(BM_libnoise_GradientStd);

void BM_libnoise_GradientBest(benchmark::State &state)
{
  run_double(state, [](double x, double y, double z) {
    return noise::GradientCoherentNoise3D(x, y, z, 0, noise::QUALITY_BEST);
  });
}
BENCHMARK(BM_libnoise_GradientBest);

void BM_libnoise_Perlin6(benchmark::State &state)
{
  noise::module::Perlin perlin; /* 6 octaves, lacunarity 2, persistence 0.5 */
  run_double(state, [&perlin](double x, double y, double z) { return perlin.GetValue(x, y, z); });
}
BENCHMARK(BM_libnoise_Perlin6);

void BM_libnoise_Voronoi(benchmark::State &state)
{
  noise::module::Voronoi voronoi;
  run_double(state, [&voronoi](double x, double y, double z) { return voronoi.GetValue(x, y, z); });
}
BENCHMARK(BM_libnoise_Voronoi);

void BM_libnoise_VoronoiDistance(benchmark::State &state)
{
  noise::module::Voronoi voronoi;
  voronoi.EnableDistance(true);
  run_double(state, [&voronoi](double x, double y, double z) { return voronoi.GetValue(x, y, z); });
}
BENCHMARK(BM_libnoise_VoronoiDistance);
#endif

} // namespace

BENCHMARK_MAIN();
