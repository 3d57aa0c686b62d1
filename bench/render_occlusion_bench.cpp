/* Approximate occlusion (the face tree) against the renderer's ray-traced occlusion on the bunny
 * (69,666 triangles): the occlusion of every fourth face centre, shared by 1, 8 and 15 threads.
 * Both sides read a new world's settings and a new scene's render settings, as a default render
 * does. The approximate side: error 0.25, no correction, passes or pixel cache, plain colour,
 * indirect energy 1 with one bounce (so the lookups gather the faces' radiance too), through the
 * shading's point sample. The ray side: the renderer's ray occlusion entry on a shading point
 * set up for the face as for a pixel seeing it from outside, against the session's ray tree;
 * aosamp 5 with the constant QMC method (25 Hammersley rays), distance 10, no falloff, plain
 * colour. A third line casts a plain stratified 5 x 5 set straight into the same tree, without
 * the renderer's sampler and neighbour skips. */

#include "RE_database.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"
#include "bunny_mesh.h"
#include "convert.h"
#include "occlusion.h"
#include "ray_scene.h"
#include "ray_shade.h"
#include "shading_point.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_scene.h"
#include "QKE_world.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "material_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

constexpr int max_threads = 15;

struct Receiver {
  float co[3], n[3]; /* n: outward unit normal */
  int face;
};

struct BunnyScene {
  bool ok = false;
  std::string why;
  BunnyMesh mesh;
  Material ma{};
  RenderSession *re = nullptr;
  OcclusionTree *tree = nullptr;
  ShadingPoint *points = nullptr; /* one per thread, as a render part keeps its own */
  std::vector<Receiver> receivers;

  BunnyScene()
  {
    ok = bunny_mesh_load(QV_RAY_BENCH_CACHE, &mesh, &why);
    if (!ok) {
      return;
    }
    ma.mode = MA_TRACEBLE;
    ma.shade_flag = MA_SHADE_APPROX_OCCLUSION;

    QKE_globals_init();
    Scene *scene = QKE_scene_add("Scene");
    World *world = QKE_world_create("World");
    if (!scene || !world) {
      ok = false;
      why = "no new scene or world";
      return;
    }
    scene->world = world;
    re = MEM_calloc_struct<RenderSession>("bench session");
    re->scene = scene;
    re->settings = scene->r;
    render_world_init(re);

    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (size_t i = 0; i < mesh.verts.size(); i++) {
      RenderVertex *v = findOrAddVert(obr, obr->totvert++);
      std::memcpy(v->co, mesh.verts[i].data(), sizeof(v->co));
    }
    for (size_t i = 0; i < mesh.tris.size(); i++) {
      RenderFace *f = findOrAddVlak(obr, obr->totface++);
      f->v1 = findOrAddVert(obr, int(mesh.tris[i][0]));
      f->v2 = findOrAddVert(obr, int(mesh.tris[i][1]));
      f->v3 = findOrAddVert(obr, int(mesh.tris[i][2]));
      float e1[3], e2[3], n[3];
      QVI_v3_sub(e1, f->v2->co, f->v1->co);
      QVI_v3_sub(e2, f->v3->co, f->v1->co);
      QVI_v3_cross(n, e1, e2);
      QVI_v3_normalize(n);
      QVI_v3_negate(f->no, n);
      f->mat = &ma;
      f->index = int(i);
      if (i % 4 == 0) {
        Receiver r;
        for (int a = 0; a < 3; a++) {
          r.co[a] = (f->v1->co[a] + f->v2->co[a] + f->v3->co[a]) / 3.0f;
        }
        QVI_v3_copy(r.n, n);
        r.face = int(i);
        receivers.push_back(r);
      }
    }
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);

    /* What a render prepares before its parts: samplers, the ray tree, the face tree. */
    qmc_samplers_init(re);
    ray_scene_build(re);
    tree = occ_tree_new(re);
    render_active = re;

    points = MEM_calloc_array<ShadingPoint>(max_threads, "bench shading points");
    for (int t = 0; t < max_threads; t++) {
      shading_point_init(&points[t], nullptr, nullptr, 0);
      points[t].thread = t;
    }
  }
};

BunnyScene &bunny()
{
  static BunnyScene s;
  return s;
}

float approximate_ao(BunnyScene &s, const Receiver &r, int thread)
{
  const OcclusionFace self = {0, r.face};
  /* The shading point's normal faces away from the surface's outside. */
  const float n[3] = {-r.n[0], -r.n[1], -r.n[2]};
  float ao[3], env[3], indirect[3];
  occ_point_sample(s.re, s.tree, &self, r.co, n, thread, 0, ao, env, indirect);
  return ao[0];
}

float renderer_ray_ao(BunnyScene &s, const Receiver &r, int thread)
{
  ShadingPoint *shi = &s.points[thread];
  /* The face as a pixel sees it from outside (the camera sits inside the bunny), so the
   * flip towards the camera is undone as the face shading does. */
  shading_point_set_face(shi, 0, r.face + 1);
  QVI_v3_copy(shi->co, r.co);
  shading_point_set_normals(shi);
  if (shi->normal_flipped) {
    shading_point_flip_normals(shi);
  }
  float ao[3], env[3];
  ray_ao(shi, ao, env);
  return ao[0];
}

float stratified_ray_ao(BunnyScene &s, const Receiver &r)
{
  float t[3], b[3];
  const float up[3] = {std::fabs(r.n[0]) < 0.9f ? 1.0f : 0.0f,
                       std::fabs(r.n[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
  QVI_v3_cross(t, r.n, up);
  QVI_v3_normalize(t);
  QVI_v3_cross(b, r.n, t);
  int hits = 0;
  const int samp = s.re->world.aosamp;
  for (int i = 0; i < samp; i++) {
    for (int j = 0; j < samp; j++) {
      const float u = (float(i) + 0.5f) / samp, v = (float(j) + 0.5f) / samp;
      const float z = std::sqrt(1.0f - u), rr = std::sqrt(u), phi = 6.2831853f * v;
      const float x = rr * std::cos(phi), y = rr * std::sin(phi);
      RayQuery q;
      std::memset(&q, 0, sizeof(q));
      for (int a = 0; a < 3; a++) {
        q.dir[a] = x * t[a] + y * b[a] + z * r.n[a];
        q.start[a] = r.co[a] + 1e-4f * r.n[a];
      }
      q.dist = s.re->world.aodist;
      q.mode = RE_RAY_SHADOW;
      q.layer_mask = -1;
      hits += RE_rayaccel_cast(s.re->ray_tree, &q);
    }
  }
  return 1.0f - float(hits) / float(samp * samp);
}

/* The sum of fn over the receivers, which the threads take in runs of neighbours from a shared
 * counter as render threads take image parts; each run reseeds its thread's random numbers, as
 * the tile shading does per line. */
template<typename Fn> float over_threads(BunnyScene &s, int threads, Fn fn)
{
  constexpr size_t run = 64;
  std::vector<float> values(s.receivers.size(), 0.0f);
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([&, t] {
      for (size_t b = next.fetch_add(run); b < values.size(); b = next.fetch_add(run)) {
        QVI_thread_rand_seed(t, unsigned(b));
        for (size_t i = b; i < std::min(b + run, values.size()); i++) {
          values[i] = fn(s.receivers[i], t);
        }
      }
    });
  }
  for (auto &th : pool) {
    th.join();
  }
  float total = 0.0f;
  for (float v : values) {
    total += v;
  }
  return total;
}

#define NEED_BUNNY(state)                                                                     \
  if (!bunny().ok) {                                                                          \
    state.SkipWithError(bunny().why.c_str());                                                 \
    return;                                                                                   \
  }

template<typename Fn> void run_side(benchmark::State &state, Fn fn)
{
  NEED_BUNNY(state);
  BunnyScene &s = bunny();
  float ao = 0.0f;
  for (auto _ : state) {
    ao = over_threads(s, int(state.range(0)), fn);
  }
  state.counters["mean_ao"] = ao / float(s.receivers.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.receivers.size()));
}

void BM_AO_Approximate(benchmark::State &state)
{
  run_side(state, [](const Receiver &r, int t) { return approximate_ao(bunny(), r, t); });
}

void BM_AO_Ray(benchmark::State &state)
{
  run_side(state, [](const Receiver &r, int t) { return renderer_ray_ao(bunny(), r, t); });
}

void BM_AO_RayStratified(benchmark::State &state)
{
  run_side(state, [](const Receiver &r, int) { return stratified_ray_ao(bunny(), r); });
}

/* The sides of each thread count run one after the other, so that the load of a busy machine
 * weighs on them alike. */
const int registered = [] {
  for (int threads : {1, 8, max_threads}) {
    for (auto side : {std::make_pair("BM_AO_Approximate", BM_AO_Approximate),
                      std::make_pair("BM_AO_Ray", BM_AO_Ray),
                      std::make_pair("BM_AO_RayStratified", BM_AO_RayStratified)})
    {
      benchmark::RegisterBenchmark(side.first, side.second)
          ->Arg(threads)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}();

} // namespace

BENCHMARK_MAIN();
