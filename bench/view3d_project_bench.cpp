/* Projecting world points into region pixels: the 3D view's clipped short projection beside
 * GLM's glm::project, over the same 1M points with the same perspective and view matrices. */
#include "ED_view3d.h"

#include "screen_types.h"
#include "view3d_types.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace
{

constexpr int kPoints = 1 << 20;
constexpr int kWidth = 1280, kHeight = 1024;

struct Setup {
  glm::mat4 view, proj;
  std::vector<glm::vec3> points;
  ARegion region{};
  RegionView3D rv3d{};

  Setup()
  {
    view = glm::lookAt(glm::vec3(7.0f, -6.0f, 5.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    proj = glm::perspective(glm::radians(50.0f), float(kWidth) / float(kHeight), 0.1f, 100.0f);
    /* GLM matrices are column-major, the view's are rows of a row-vector transform: the same
     * sixteen floats. */
    const glm::mat4 pers = proj * view;
    std::memcpy(rv3d.persmat, glm::value_ptr(pers), sizeof(rv3d.persmat));
    region.winx = kWidth;
    region.winy = kHeight;
    region.regiondata = &rv3d;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-4.0f, 4.0f);
    points.resize(kPoints);
    for (glm::vec3 &p : points) {
      p = glm::vec3(d(rng), d(rng), d(rng));
    }
  }
};

Setup &setup()
{
  static Setup s;
  return s;
}

void BM_ED_view3d_project_short_clipped(benchmark::State &state)
{
  Setup &s = setup();
  for (auto _ : state) {
    long sum = 0;
    for (const glm::vec3 &p : s.points) {
      short out[2];
      ED_view3d_project_short_clipped(&s.region, &p.x, out);
      sum += out[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ED_view3d_project_short_clipped)->Unit(benchmark::kMillisecond);

void BM_glm_project(benchmark::State &state)
{
  Setup &s = setup();
  const glm::vec4 viewport(0.0f, 0.0f, float(kWidth), float(kHeight));
  for (auto _ : state) {
    long sum = 0;
    for (const glm::vec3 &p : s.points) {
      const glm::vec3 w = glm::project(p, s.view, s.proj, viewport);
      sum += long(w.x);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_glm_project)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
