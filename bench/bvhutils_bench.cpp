/* Face trees of derived meshes against Embree on one thread, on the bunny of glmark2-data:
 * building the tree, and casting 10,000 random rays through the face callbacks (the way
 * shrinkwrap and snapping use them) against rtcIntersect1. Before a tree's rays are timed, every
 * ray's hit is checked against Embree's; the bench fails on any difference. */
#include "QKE_bvhutils.h"

#include "bunny_embree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

const BunnyMesh &bunny()
{
  static const BunnyMesh mesh = [] {
    BunnyMesh m;
    std::string why;
    if (!bunny_mesh_load(QV_BVH_BENCH_CACHE, &m, &why)) {
      std::fprintf(stderr, "bvhutils_bench: %s\n", why.c_str());
      std::exit(1);
    }
    return m;
  }();
  return mesh;
}

const BunnyRays &rays()
{
  static const BunnyRays r = bunny_random_rays(bunny(), 10000, 36);
  return r;
}

RTCDevice embree_device()
{
  static RTCDevice device = rtcNewDevice("threads=1");
  return device;
}

void BM_FaceTreeBuild(benchmark::State &state)
{
  DerivedMesh *dm = bunny_derived_mesh(bunny());
  for (auto _ : state) {
    BVHTreeFromMesh data;
    benchmark::DoNotOptimize(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6));
    QKE_bvh_cache_free(&dm->bvhCache);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(bunny().tris.size()));
  dm->release(dm);
}
BENCHMARK(BM_FaceTreeBuild)->Unit(benchmark::kMillisecond);

void BM_EmbreeBuild(benchmark::State &state)
{
  for (auto _ : state) {
    RTCScene scene = bunny_embree_scene(embree_device(), bunny());
    benchmark::DoNotOptimize(scene);
    rtcReleaseScene(scene);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(bunny().tris.size()));
}
BENCHMARK(BM_EmbreeBuild)->Unit(benchmark::kMillisecond);

/* Whether the face tree gives Embree's hit for every ray: the same face at the same distance,
 * except for a sliver of rays that graze an edge, where either face (or none) is right. */
bool face_tree_agrees_with_embree(const BVHTreeFromMesh &data, const DerivedMesh *dm,
                                  std::string *r_why)
{
  RTCScene scene = bunny_embree_scene(embree_device(), bunny());
  const BunnyRays &r = rays();
  int differ = 0, grazing = 0, first = -1;
  for (size_t i = 0; i < r.origin.size(); i++) {
    const float *o = r.origin[i].data(), *d = r.dir[i].data();
    BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 1e30f};
    QVI_bvhtree_raycast(data.tree, o, d, 0.0f, &hit, data.raycast_callback,
                        const_cast<BVHTreeFromMesh *>(&data));
    const EmbreeHit ref = embree_cast_ray(scene, o, d);
    if (bunny_hit_grazes(dm, hit, ref)) {
      grazing++;
    } else if (!bunny_same_hit(hit, ref)) {
      first = differ++ == 0 ? int(i) : first;
    }
  }
  rtcReleaseScene(scene);
  if (differ > 0) {
    *r_why = std::to_string(differ) + " rays hit otherwise than Embree's, the first ray " +
             std::to_string(first);
    return false;
  }
  if (grazing > int(r.origin.size()) / 100) {
    *r_why = std::to_string(grazing) + " rays graze an edge, too many to compare the hits";
    return false;
  }
  return true;
}

void BM_FaceTreeRaycast(benchmark::State &state)
{
  DerivedMesh *dm = bunny_derived_mesh(bunny());
  BVHTreeFromMesh data;
  QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, int(state.range(0)), int(state.range(1)));
  std::string why;
  if (!face_tree_agrees_with_embree(data, dm, &why)) {
    state.SkipWithError(why.c_str());
    dm->release(dm);
    return;
  }
  const BunnyRays &r = rays();
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < r.origin.size(); i++) {
      BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 1e30f};
      hits += QVI_bvhtree_raycast(data.tree, r.origin[i].data(), r.dir[i].data(), 0.0f, &hit,
                                  data.raycast_callback, &data) >= 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * int64_t(r.origin.size()));
  dm->release(dm);
}
BENCHMARK(BM_FaceTreeRaycast)->Args({4, 6})->Args({8, 26})->Unit(benchmark::kMillisecond);

void BM_EmbreeRaycast(benchmark::State &state)
{
  RTCScene scene = bunny_embree_scene(embree_device(), bunny());
  const BunnyRays &r = rays();
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < r.origin.size(); i++) {
      hits += embree_cast_ray(scene, r.origin[i].data(), r.dir[i].data()).face >= 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * int64_t(r.origin.size()));
  rtcReleaseScene(scene);
}
BENCHMARK(BM_EmbreeRaycast)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
