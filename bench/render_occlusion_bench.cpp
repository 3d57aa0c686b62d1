/* Approximate occlusion (the face tree) against ray-traced occlusion (the wide ray tree, 5 x 5
 * stratified hemisphere rays per point as at aosamp 5, the default distance 10) on the bunny
 * (69,666 triangles): the occlusion of every fourth face centre, shared by 1, 8 and 15 threads.
 * The approximate side runs as a render with a new world's settings does: error 0.25, no
 * correction, passes or pixel cache, plain colour, indirect energy 1 with one bounce (so the
 * lookups gather the faces' radiance too), through the shading's point sample. */

#include "RE_database.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"
#include "bunny_mesh.h"
#include "occlusion.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_vector.h"
#include "material_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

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
  ObjectInstanceRen obi{};
  std::vector<RenderVertex> verts;
  std::vector<RenderFace> faces;
  std::vector<TraceFace> trace;
  RayAccelObject *ray_tree = nullptr;
  std::vector<Receiver> receivers;
  float ao_dist = 1.0f;

  BunnyScene()
  {
    ok = bunny_mesh_load(QV_RAY_BENCH_CACHE, &mesh, &why);
    if (!ok) {
      return;
    }
    ma.mode = MA_TRACEBLE;
    ma.shade_flag = MA_SHADE_APPROX_OCCLUSION;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto &v : mesh.verts) {
      for (int a = 0; a < 3; a++) {
        lo[a] = std::min(lo[a], v[a]);
        hi[a] = std::max(hi[a], v[a]);
      }
    }
    ao_dist = 10.0f; /* the world's default occlusion distance */

    re = MEM_calloc_struct<RenderSession>("bench session");
    re->settings.threads = 1;
    re->world.ao_approx_error = 0.25f;
    re->world.ao_indirect_energy = 1.0f;
    re->world.ao_indirect_bounces = 1;
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (size_t i = 0; i < mesh.verts.size(); i++) {
      RenderVertex *v = findOrAddVert(obr, obr->totvert++);
      std::memcpy(v->co, mesh.verts[i].data(), sizeof(v->co));
    }
    verts.resize(mesh.verts.size());
    faces.resize(mesh.tris.size());
    trace.resize(mesh.tris.size());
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
      faces[i] = *f;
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
    tree = occ_tree_new(re);

    ray_tree = RE_rayaccel_vbvh_create(int(faces.size()));
    for (size_t i = 0; i < faces.size(); i++) {
      RE_rayaccel_insert(ray_tree, RE_traceface_from_face(&trace[i], &obi, &faces[i]));
    }
    RE_rayaccel_build(ray_tree);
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

float ray_ao(BunnyScene &s, const Receiver &r)
{
  float t[3], b[3];
  const float up[3] = {std::fabs(r.n[0]) < 0.9f ? 1.0f : 0.0f,
                       std::fabs(r.n[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
  QVI_v3_cross(t, r.n, up);
  QVI_v3_normalize(t);
  QVI_v3_cross(b, r.n, t);
  int hits = 0;
  const int samp = 5;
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
      q.dist = s.ao_dist;
      q.mode = RE_RAY_SHADOW;
      q.layer_mask = -1;
      hits += RE_rayaccel_cast(s.ray_tree, &q);
    }
  }
  return 1.0f - float(hits) / float(samp * samp);
}

/* The sum of fn over the receivers, which the threads take in runs of neighbours from a shared
 * counter as render threads take image parts. */
template<typename Fn> float over_threads(BunnyScene &s, int threads, Fn fn)
{
  constexpr size_t run = 64;
  std::vector<float> values(s.receivers.size(), 0.0f);
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([&, t] {
      for (size_t b = next.fetch_add(run); b < values.size(); b = next.fetch_add(run)) {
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

void BM_AO_Approximate(benchmark::State &state)
{
  NEED_BUNNY(state);
  BunnyScene &s = bunny();
  float ao = 0.0f;
  for (auto _ : state) {
    ao = over_threads(s, int(state.range(0)),
                      [&](const Receiver &r, int t) { return approximate_ao(s, r, t); });
  }
  state.counters["mean_ao"] = ao / float(s.receivers.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.receivers.size()));
}

void BM_AO_Ray(benchmark::State &state)
{
  NEED_BUNNY(state);
  BunnyScene &s = bunny();
  float ao = 0.0f;
  for (auto _ : state) {
    ao = over_threads(s, int(state.range(0)), [&](const Receiver &r, int) { return ray_ao(s, r); });
  }
  state.counters["mean_ao"] = ao / float(s.receivers.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.receivers.size()));
}

/* The two sides of each thread count run one after the other, so that the load of a busy
 * machine weighs on both alike. */
const int registered = [] {
  for (int threads : {1, 8, 15}) {
    benchmark::RegisterBenchmark("BM_AO_Approximate", BM_AO_Approximate)
        ->Arg(threads)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AO_Ray", BM_AO_Ray)
        ->Arg(threads)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

} // namespace

BENCHMARK_MAIN();
