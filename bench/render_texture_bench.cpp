/* Texture samples per second, side by side with peers doing the same work:
 * - noise textures at equal octaves (six, lacunarity 2, gain 0.5): CLOUDS (soft original
 *   Perlin turbulence), MUSGRAVE fBm over original Perlin and a four-octave VORONOI F1 texture,
 *   against libnoise's Perlin module (standard quality) and stb_perlin's fBm (libstb-dev);
 * - image filtering on a 1024² float RGBA image with mipmaps: the box filter and the EWA filter
 *   of an IMAGE texture, against OpenImageIO's TextureSystem (trilinear mipmap and EWA) on the
 *   same pixels held in an ImageCache.
 * Sample points are uniform in [-100, 100]^3 (noise) or [0, 1]^2 with a footprint of 1..8
 * pixels (images), cycled through a fixed list. */
#include "RE_texture.h"
#include "image_texture_intern.h"
#include "texture_evaluators.h"

#include "IMB_imbuf.h"
#include "IMB_scale.h"
#include "texture_types.h"

#include <benchmark/benchmark.h>
#if QV_HAVE_LIBNOISE == 1
#include <libnoise/noise.h>
#elif QV_HAVE_LIBNOISE == 2
#include <noise/noise.h>
#endif
#ifdef QV_HAVE_STB_PERLIN
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>
#endif
#ifdef QV_HAVE_OIIO
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imagecache.h>
#include <OpenImageIO/texture.h>
#endif

#include <cstring>
#include <random>
#include <vector>

namespace
{

// Length of the sample lists. The timed loops advance with i = (i + 1) % kSamples, so a list read
// by index i must hold an entry for 0 to 4095; after sample 4095 the loop starts again at 0.
constexpr size_t kSamples = 4096;
constexpr int kOctaves = 6;

// Point i occupies p[3 * i] to p[3 * i + 2]. The generator has a fixed seed, so the noise
// benchmarks in one build all walk the same points, and the list is filled during static
// initialisation, outside timing.
struct Points {
  std::vector<float> p;
  Points() : p(3 * kSamples)
  {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (float &v : p) {
      v = coord(gen);
    }
  }
};
const Points points;

// Clears the whole Tex first, so a setting not assigned below is zero. The caller still has to set
// stype when it needs a subtype.
Tex noise_texture(short type)
{
  Tex tex;
  std::memset(&tex, 0, sizeof(tex));
  tex.type = type;
  tex.bright = tex.contrast = 1.0f;
  tex.rfac = tex.gfac = tex.bfac = 1.0f;
  tex.noisesize = 1.0f;
  tex.noisedepth = kOctaves - 1; /* octaves 0..depth */
  tex.noisebasis = 1;            /* original Perlin */
  tex.mg_H = 1.0f;               /* gain 2^-1 */
  // With mg_H = 1 the amplitude ratio between octaves is 2^-1 = 0.5, so lacunarity and gain equal
  // the 2.0f and 0.5f handed to stb_perlin below.
  tex.mg_lacunarity = 2.0f;
  tex.mg_octaves = float(kOctaves);
  tex.ns_outscale = 1.0f;
  tex.vn_w1 = 1.0f;
  tex.vn_mexp = 2.5f;
  tex.nabla = 0.025f;
  return tex;
}

// The texture is built once before the loop, so its setup is not timed; each iteration pays for
// one evaluation, clearing the result and stepping the index.
void texture_samples(benchmark::State &state, short type, short stype)
{
  Tex tex = noise_texture(type);
  tex.stype = stype;
  size_t i = 0;
  for (auto _ : state) {
    TextureSampleResult res = {};
    texture_procedural_evaluate(&tex, &points.p[3 * i], &res);
    // Keeps the result observable; otherwise the compiler could drop work whose output is unused.
    benchmark::DoNotOptimize(res.intensity);
    i = (i + 1) % kSamples;
  }
  // One iteration is one sample, so the reported items per second are samples per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_clouds_texture(benchmark::State &state)
{
  texture_samples(state, TEX_CLOUDS, 0);
}
void BM_musgrave_fbm_texture(benchmark::State &state)
{
  texture_samples(state, TEX_MUSGRAVE, 3);
}
void BM_voronoi_texture(benchmark::State &state)
{
  texture_samples(state, TEX_VORONOI, 0);
}
BENCHMARK(BM_clouds_texture);
BENCHMARK(BM_musgrave_fbm_texture);
BENCHMARK(BM_voronoi_texture);

#if QV_HAVE_LIBNOISE
void BM_libnoise_perlin(benchmark::State &state)
{
  noise::module::Perlin perlin;
  // Frequency, lacunarity and persistence stay at libnoise's defaults of 1, 2 and 0.5, which match
  // the other fBm settings here.
  perlin.SetOctaveCount(kOctaves);
  perlin.SetNoiseQuality(noise::QUALITY_STD);
  size_t i = 0;
  for (auto _ : state) {
    const float *p = &points.p[3 * i];
    benchmark::DoNotOptimize(perlin.GetValue(p[0], p[1], p[2]));
    i = (i + 1) % kSamples;
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_libnoise_voronoi(benchmark::State &state)
{
  noise::module::Voronoi voronoi;
  // Adds the distance to the nearest seed point to the output; without it the value would be
  // constant inside a cell.
  voronoi.EnableDistance(true);
  size_t i = 0;
  for (auto _ : state) {
    const float *p = &points.p[3 * i];
    benchmark::DoNotOptimize(voronoi.GetValue(p[0], p[1], p[2]));
    i = (i + 1) % kSamples;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_libnoise_perlin);
BENCHMARK(BM_libnoise_voronoi);
#endif

#ifdef QV_HAVE_STB_PERLIN
void BM_stb_perlin_fbm(benchmark::State &state)
{
  size_t i = 0;
  for (auto _ : state) {
    const float *p = &points.p[3 * i];
    benchmark::DoNotOptimize(stb_perlin_fbm_noise3(p[0], p[1], p[2], 2.0f, 0.5f, kOctaves));
    i = (i + 1) % kSamples;
  }
  state.SetItemsProcessed(state.iterations());
}
// Unlike the fBm above, this sums the absolute value of each octave.
void BM_stb_perlin_turbulence(benchmark::State &state)
{
  size_t i = 0;
  for (auto _ : state) {
    const float *p = &points.p[3 * i];
    benchmark::DoNotOptimize(
        stb_perlin_turbulence_noise3(p[0], p[1], p[2], 2.0f, 0.5f, kOctaves));
    i = (i + 1) % kSamples;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_stb_perlin_fbm);
BENCHMARK(BM_stb_perlin_turbulence);
#endif

constexpr int kImageSize = 1024;

// Lookup i uses uv[2 * i], uv[2 * i + 1] and d[i]. Both lists draw from one generator, uv first,
// so changing the order or length of the first fill also changes the footprints.
struct Lookups {
  std::vector<float> uv, d;
  Lookups() : uv(2 * kSamples), d(kSamples)
  {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> coord(0.0f, 1.0f), px(1.0f, 8.0f);
    for (float &v : uv) {
      v = coord(gen);
    }
    for (float &v : d) {
      // Turns pixels into texture coordinates: a footprint of 4 pixels becomes 4 / 1024 =
      // 0.00390625.
      v = px(gen) / float(kImageSize);
    }
  }
};
const Lookups lookups;

// The fixed seed gives both image libraries identical pixels. Alpha is 1 and takes no random draw,
// so each pixel uses three values.
std::vector<float> image_pixels()
{
  std::vector<float> pixels(size_t(4) * kImageSize * kImageSize);
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  for (size_t i = 0; i < pixels.size(); i++) {
    pixels[i] = (i % 4 == 3) ? 1.0f : value(gen);
  }
  return pixels;
}

// Owns ibuf and releases it on destruction, so a fixture should stay one local object and not be
// copied.
struct ImageFixture {
  ImBuf *ibuf;
  Tex tex;
  ImageFixture(int filter)
  {
    ibuf = IMB_imbuf_create(kImageSize, kImageSize, 32, IMBUF_FLOAT_PIXELS);
    const std::vector<float> pixels = image_pixels();
    std::memcpy(ibuf->float_pixels, pixels.data(), pixels.size() * sizeof(float));
    // Must follow the memcpy, because the smaller levels are computed from the full-size pixels.
    IMB_mipmaps_make(ibuf, 0);
    std::memset(&tex, 0, sizeof(tex));
    tex.type = TEX_IMAGE;
    tex.bright = tex.contrast = 1.0f;
    tex.rfac = tex.gfac = tex.bfac = 1.0f;
    tex.imaflag = TEX_INTERPOL | TEX_MIPMAP;
    tex.extend = TEX_REPEAT;
    tex.texfilter = filter;
    // The same anisotropy limit as opt.anisotropic in the OpenImageIO lookups.
    tex.afmax = 8;
    tex.filtersize = 1.0f;
  }
  ~ImageFixture() { IMB_imbuf_release(ibuf); }
};

void image_lookups(benchmark::State &state, int filter)
{
  ImageFixture f(filter);
  size_t i = 0;
  for (auto _ : state) {
    const float co[3] = {lookups.uv[2 * i], lookups.uv[2 * i + 1], 0.0f};
    // The footprint is d along u and half of that along v: 8 pixels wide means 4 high, a 2:1 ratio
    // well under the limit of 8.
    const float dx[3] = {lookups.d[i], 0.0f, 0.0f}, dy[3] = {0.0f, lookups.d[i] * 0.5f, 0.0f};
    TextureSampleResult res = {};
    image_texture_lookup_filtered(&f.tex, nullptr, f.ibuf, co, dx, dy, &res);
    benchmark::DoNotOptimize(res.red);
    i = (i + 1) % kSamples;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_image_box_mipmap(benchmark::State &state)
{
  image_lookups(state, TXF_BOX);
}
void BM_image_ewa(benchmark::State &state)
{
  image_lookups(state, TXF_EWA);
}
BENCHMARK(BM_image_box_mipmap);
BENCHMARK(BM_image_ewa);

#ifdef QV_HAVE_OIIO
// Writes the pixels to a mipmapped texture file, then samples it through a texture system of its
// own. This setup lies outside the timed loop, but tiles are read on demand, so the first lookups
// can include loading them.
void oiio_lookups(benchmark::State &state, OIIO::TextureOpt::MipMode mip,
                  OIIO::TextureOpt::InterpMode interp)
{
  const std::vector<float> pixels = image_pixels();
  OIIO::ImageSpec spec(kImageSize, kImageSize, 4, OIIO::TypeDesc::FLOAT);
  // The ImageBuf wraps this memory without copying it, so pixels must outlive source.
  OIIO::ImageBuf source(spec, const_cast<float *>(pixels.data()));
  const std::string path = "/tmp/qv_render_texture_bench.exr";
  OIIO::ImageSpec config;
  config.attribute("maketx:filtername", "box");
  if (!OIIO::ImageBufAlgo::make_texture(OIIO::ImageBufAlgo::MakeTxTexture, source, path,
                                        config)) {
    state.SkipWithError("cannot make the OpenImageIO texture file");
    return;
  }
  // false asks for a private system, so cached tiles are not shared between the two benchmarks.
  auto ts = OIIO::TextureSystem::create(false);
  OIIO::TextureOpt opt;
  opt.mipmode = mip;
  opt.interpmode = interp;
  opt.swrap = opt.twrap = OIIO::TextureOpt::WrapPeriodic;
  opt.anisotropic = 8;
  const OIIO::ustring name(path);
  // Resolving the handle once spares every sample a lookup by file name.
  OIIO::TextureSystem::TextureHandle *handle = ts->get_texture_handle(name);
  size_t i = 0;
  float out[4];
  for (auto _ : state) {
    // The four derivatives are ds/dx, dt/dx, ds/dy and dt/dy, giving the same d by d / 2 footprint
    // as image_lookups.
    ts->texture(handle, nullptr, opt, lookups.uv[2 * i], lookups.uv[2 * i + 1], lookups.d[i],
                0.0f, 0.0f, lookups.d[i] * 0.5f, 4, out);
    benchmark::DoNotOptimize(out[0]);
    i = (i + 1) % kSamples;
  }
  state.SetItemsProcessed(state.iterations());
  // Destroyed before the file is removed, since the system may still hold it open; handle is
  // invalid from here on.
  OIIO::TextureSystem::destroy(ts);
  std::remove(path.c_str());
}
void BM_oiio_trilinear_mipmap(benchmark::State &state)
{
  oiio_lookups(state, OIIO::TextureOpt::MipModeTrilinear, OIIO::TextureOpt::InterpBilinear);
}
void BM_oiio_ewa(benchmark::State &state)
{
  oiio_lookups(state, OIIO::TextureOpt::MipModeAniso, OIIO::TextureOpt::InterpBilinear);
}
BENCHMARK(BM_oiio_trilinear_mipmap);
BENCHMARK(BM_oiio_ewa);
#endif

} // namespace

// Stays outside the unnamed namespace, because it defines the program's main.
BENCHMARK_MAIN();
