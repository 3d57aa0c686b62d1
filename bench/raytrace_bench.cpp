/* The renderer's wide ray tree against Embree 3 on the bunny (69,666 triangles), one thread:
 * build time (also on 8 and 15 threads, each side with that many), camera rays (nearest hit, rtcIntersect1) and ambient-occlusion rays (any hit,
 * rtcOccluded1) from the camera hits over their hemispheres. Before anything is timed, the
 * tree's hits are checked against a loop over every face (bit for bit, on a sample of the rays)
 * and against Embree's (hit or miss on every ray that passes no closer than 1e-4 to an edge). */

#include "RE_database.h"
#include "RE_raytrace.h"
#include "bunny_mesh.h"
#include "material_types.h"

#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <string>

namespace
{

// Loads the bunny once and times the same rays against two acceleration structures made from it.
// Scene holds the shared mesh, the renderer's faces and the ray lists; its builders return a fresh
// tree or Embree scene that the caller releases. Each bench first passes NEED_SCENE, then check(),
// which compares the two tracers once per process and makes the benches skip if they disagree.
// Only then does a bench build what it needs and enter its timed loop. The occlusion rays depend
// on camera hits, so they are made later than the camera rays, from an Embree scene.
struct Scene {
  bool ok = false;
  std::string why;
  BunnyMesh mesh;
  Material ma{};
  ObjectInstanceRen obi{};
  std::vector<RenderVertex> verts;
  std::vector<RenderFace> faces;
  std::vector<TraceFace> trace;
  RTCDevice device = nullptr;
  // The bounds start inverted, so the first vertex replaces both ends on each axis.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  std::vector<std::array<float, 6>> camera_rays; /* origin, unit direction */
  std::vector<std::array<float, 6>> ao_rays;

  Scene()
  {
    ok = bunny_mesh_load(QV_RAY_BENCH_CACHE, &mesh, &why);
    if (!ok) {
      return;
    }
    ma.mode = MA_TRACEBLE;
    // The vertices get their final size before any face points at them; growing this vector later
    // would leave v1, v2 and v3 dangling.
    verts.resize(mesh.verts.size());
    for (size_t i = 0; i < mesh.verts.size(); i++) {
      std::memcpy(verts[i].co, mesh.verts[i].data(), sizeof(verts[i].co));
      for (int a = 0; a < 3; a++) {
        lo[a] = std::min(lo[a], mesh.verts[i][a]);
        hi[a] = std::max(hi[a], mesh.verts[i][a]);
      }
    }
    faces.resize(mesh.tris.size());
    trace.resize(mesh.tris.size());
    for (size_t i = 0; i < mesh.tris.size(); i++) {
      faces[i].v1 = &verts[mesh.tris[i][0]];
      faces[i].v2 = &verts[mesh.tris[i][1]];
      faces[i].v3 = &verts[mesh.tris[i][2]];
      faces[i].mat = &ma;
      // The index follows the order of mesh.tris, as Embree's primID does, which lets
      // disagreement() compare the two directly.
      faces[i].index = int(i);
    }
    device = rtcNewDevice("threads=1");
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    // The eye sits two extents beyond the top of the z range and looks at the middle z plane. For
    // a mesh from 0 to 1 on each axis that is z = 3, aiming at z = 0.5.
    const float eye[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, hi[2] + 2.0f * extent};
    const int size = 256;
    for (int y = 0; y < size; y++) {
      for (int x = 0; x < size; x++) {
        // The 0.5 aims at cell centres: column 0 of 256 lies 0.5/256 of the width from the low
        // side. The grid yields 65,536 rays.
        float d[3] = {lo[0] + (hi[0] - lo[0]) * (x + 0.5f) / size - eye[0],
                      lo[1] + (hi[1] - lo[1]) * (y + 0.5f) / size - eye[1],
                      (lo[2] + hi[2]) / 2 - eye[2]};
        const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        camera_rays.push_back({eye[0], eye[1], eye[2], d[0] / l, d[1] / l, d[2] / l});
      }
    }
  }
  ~Scene()
  {
    if (device) {
      rtcReleaseDevice(device);
    }
  }

  // Makes a tree over all faces, which the caller releases. It also fills the trace array on the
  // way, and the loop over every face in disagreement() reads that array, so a tree has to be
  // built before that loop runs.
  RayAccelObject *build_tree(int threads = 1)
  {
    RayAccelObject *tree = RE_rayaccel_vbvh_create(int(faces.size()));
    // The thread count is set on the tree before RE_rayaccel_build, the step that is meant to use
    // it.
    RE_rayaccel_address<RayAccelObject>(tree)->control.threads = threads;
    for (size_t i = 0; i < faces.size(); i++) {
      RE_rayaccel_insert(tree, RE_traceface_from_face(&trace[i], &obi, &faces[i]));
    }
    RE_rayaccel_build(tree);
    return tree;
  }

  RTCScene build_embree() { return build_embree(device); }
  // The parameter hides the member of the same name, so a bench can build on a device with its own
  // thread count; the overload without arguments uses the single-threaded one.
  RTCScene build_embree(RTCDevice device)
  {
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    void *vb = rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                       3 * sizeof(float), mesh.verts.size());
    void *ib = rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                       3 * sizeof(unsigned), mesh.tris.size());
    // Embree owns both buffers and expects 12 bytes per element, so the plain copies rely on the
    // mesh storing three packed floats per vertex and three packed 32-bit indices per triangle.
    std::memcpy(vb, mesh.verts.data(), mesh.verts.size() * sizeof(mesh.verts[0]));
    std::memcpy(ib, mesh.tris.data(), mesh.tris.size() * sizeof(mesh.tris[0]));
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene, geom);
    // The scene took its own reference when the geometry was attached, so dropping this one leaves
    // the geometry alive until the scene is released.
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
    return scene;
  }

  /* Eight hemisphere rays from every camera hit, made once with Embree's hits. */
  void make_ao_rays(RTCScene scene)
  {
    // The first call fixes the rays for the whole process, so both occlusion benches trace the
    // same list whichever runs first.
    if (!ao_rays.empty()) {
      return;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    for (const auto &r : camera_rays) {
      RTCRayHit rh = embree_ray(r, 1e30f);
      rtcIntersect1(scene, nullptr_context(), &rh);
      if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
        continue;
      }
      float n[3] = {rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z};
      const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // Embree's geometric normal follows the triangle's winding. If it points along the camera
      // ray it is turned round, so the hemisphere lies on the side the camera sees.
      if (n[0] * r[3] + n[1] * r[4] + n[2] * r[5] > 0) {
        for (float &c : n) {
          c = -c;
        }
      }
      // Ng is not unit length, hence the division by nl. The origin is lifted by 1e-4 of the
      // mesh's extent along the normal, which keeps the ray from starting on the face it was made
      // from.
      const float p[3] = {r[0] + rh.ray.tfar * r[3] + 1e-4f * extent * n[0] / nl,
                          r[1] + rh.ray.tfar * r[4] + 1e-4f * extent * n[1] / nl,
                          r[2] + rh.ray.tfar * r[5] + 1e-4f * extent * n[2] / nl};
      for (int k = 0; k < 8; k++) {
        float d[3];
        float l2;
        // Points are drawn in a cube and kept only inside the unit ball, so directions don't crowd
        // towards the cube's corners. Very short vectors are redrawn too, as dividing by their
        // length would be imprecise. For example (0.6, 0, 0) has l2 = 0.36, is kept, and becomes
        // (1, 0, 0).
        do {
          d[0] = u(rng), d[1] = u(rng), d[2] = u(rng);
          l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        } while (l2 > 1.0f || l2 < 1e-4f);
        // A direction below the surface is mirrored through the origin rather than redrawn, which
        // keeps the spread over the hemisphere even.
        if (d[0] * n[0] + d[1] * n[1] + d[2] * n[2] < 0) {
          d[0] = -d[0], d[1] = -d[1], d[2] = -d[2];
        }
        const float l = std::sqrt(l2);
        ao_rays.push_back({p[0], p[1], p[2], d[0] / l, d[1] / l, d[2] / l});
      }
    }
  }

  // Returns this thread's one context, reset on each call. The pointer stays valid for the
  // thread's lifetime, but a later call on the same thread resets what it points to.
  static RTCIntersectContext *nullptr_context()
  {
    static thread_local RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    return &context;
  }
  static RTCRayHit embree_ray(const std::array<float, 6> &r, float tfar)
  {
    RTCRayHit rh{};
    rh.ray.org_x = r[0], rh.ray.org_y = r[1], rh.ray.org_z = r[2];
    rh.ray.dir_x = r[3], rh.ray.dir_y = r[4], rh.ray.dir_z = r[5];
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = tfar;
    rh.ray.mask = ~0u;
    // rtcIntersect1 writes the hit only when it finds one, so the id must start as invalid for a
    // miss to be recognised.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    return rh;
  }
};

Scene &scene()
{
  static Scene s;
  return s;
}

// This is a macro so that its return leaves the calling bench.
#define NEED_SCENE(state)                                                                     \
  if (!scene().ok) {                                                                          \
    state.SkipWithError(scene().why.c_str());                                                 \
    return;                                                                                   \
  }

RayQuery query_of(const std::array<float, 6> &r, float dist, short mode)
{
  RayQuery q;
  // The query is cleared first so that fields not set below start at zero. A layer mask of -1 has
  // all bits set.
  std::memset(&q, 0, sizeof(q));
  std::memcpy(q.start, r.data(), sizeof(q.start));
  std::memcpy(q.dir, r.data() + 3, sizeof(q.dir));
  q.dist = dist;
  q.mode = mode;
  q.layer_mask = -1;
  return q;
}

// Stricter than ==, since 0.0 and -0.0 count as different here, while two NaNs with the same bits
// count as equal.
bool same_bits(float a, float b)
{
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

/* Empty when the tree agrees with the loop over every face and with Embree, else what differs. */
std::string disagreement()
{
  Scene &sc = scene();
  RTCScene s = sc.build_embree();
  sc.make_ao_rays(s);
  RayAccelObject *tree = sc.build_tree();
  const float ao_dist = 0.25f * (sc.hi[1] - sc.lo[1]);
  std::string why;
  // Casts one query at each face in turn. A trace must go through all of them, because a later
  // face may be nearer; a shadow ray can stop at its first hit.
  const auto brute = [&sc](RayQuery *q) {
    int hit = 0;
    for (TraceFace &f : sc.trace) {
      hit |= RE_rayaccel_cast(RE_rayaccel_tag(&f, 1), q);
      if (hit && q->mode == RE_RAY_SHADOW) {
        break;
      }
    }
    return hit;
  };
  for (size_t i = 0; i < sc.camera_rays.size() && why.empty(); i++) {
    const auto &r = sc.camera_rays[i];
    RayQuery q = query_of(r, 1e30f, RE_RAY_TRACE);
    const int ours = RE_rayaccel_cast(tree, &q);
    // The full loop is slow, so it checks one camera ray in 128, which is 512 of the 65,536. The
    // comparison with Embree below still covers each ray.
    if (i % 128 == 0) {
      RayQuery ref = query_of(r, 1e30f, RE_RAY_TRACE);
      const int expected = brute(&ref);
      if (ours != expected || (ours && (q.hit_face != ref.hit_face || !same_bits(q.dist, ref.dist) ||
                                        !same_bits(q.u, ref.u) || !same_bits(q.v, ref.v) ||
                                        q.hit_part != ref.hit_part))) {
        why = "camera ray " + std::to_string(i) + ": the tree's hit is not the nearest face's";
      }
    }
    RTCRayHit rh = Scene::embree_ray(r, 1e30f);
    rtcIntersect1(s, Scene::nullptr_context(), &rh);
    const bool theirs = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    // The smallest barycentric weight tells how near the hit is to an edge. The tree's u and v
    // carry the opposite sign to Embree's: a hit with Embree's 0.2 and 0.3 is -0.2 and -0.3 here,
    // and the third weight is 0.5 either way. Near an edge the tracers may round to different
    // faces, so those rays are left out.
    const bool grazing = (theirs && std::min({rh.hit.u, rh.hit.v, 1.0f - rh.hit.u - rh.hit.v}) < 1e-4f) ||
                         (ours && std::min({-q.u, -q.v, 1.0f + q.u + q.v}) < 1e-4f);
    if (!grazing && (ours != int(theirs) || (ours && q.hit_face->index != int(rh.hit.primID)))) {
      why = "camera ray " + std::to_string(i) + ": the tree and Embree hit different faces";
    }
  }
  for (size_t i = 0; i < sc.ao_rays.size() && why.empty(); i += 512) {
    RayQuery q = query_of(sc.ao_rays[i], ao_dist, RE_RAY_SHADOW);
    // The copy is taken before the cast, so the reference loop starts from an untouched query.
    RayQuery ref = q;
    if (RE_rayaccel_cast(tree, &q) != brute(&ref)) {
      why = "occlusion ray " + std::to_string(i) + ": the tree and the loop over every face differ";
    }
  }
  RE_rayaccel_release(tree);
  rtcReleaseScene(s);
  return why;
}

bool check(benchmark::State &state)
{
  // The static runs the comparison on the first call only; later benches reuse the stored message,
  // and an empty one means agreement.
  static const std::string why = scene().ok ? disagreement() : scene().why;
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
  }
  return why.empty();
}

void BM_Build_VBVH(benchmark::State &state)
{
  NEED_SCENE(state);
  if (!check(state)) {
    return;
  }
  const int threads = int(state.range(0));
  /* The tree of several threads must be the tree of one: the same hits on every camera ray. */
  if (threads > 1) {
    RayAccelObject *one = scene().build_tree(1), *many = scene().build_tree(threads);
    for (const auto &r : scene().camera_rays) {
      RayQuery a = query_of(r, 1e30f, RE_RAY_TRACE), b = a;
      if (RE_rayaccel_cast(one, &a) != RE_rayaccel_cast(many, &b) || a.hit_face != b.hit_face ||
          std::memcmp(&a.dist, &b.dist, sizeof(a.dist)) != 0) {
        state.SkipWithError("the tree built on several threads hits otherwise");
        break;
      }
    }
    RE_rayaccel_release(one);
    RE_rayaccel_release(many);
  }
  // Timing covers creation, insertion, build and release. If the check above reported an error,
  // this loop runs no iterations.
  for (auto _ : state) {
    RayAccelObject *tree = scene().build_tree(threads);
    benchmark::DoNotOptimize(tree);
    RE_rayaccel_release(tree);
  }
}
// Wall time is used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_Build_VBVH)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Build_Embree(benchmark::State &state)
{
  NEED_SCENE(state);
  if (!check(state)) {
    return;
  }
  const std::string config = "threads=" + std::to_string(state.range(0));
  // A device's thread count is fixed at creation, so each count needs its own device. Making it
  // stays outside the timing.
  RTCDevice device = rtcNewDevice(config.c_str());
  for (auto _ : state) {
    RTCScene s = scene().build_embree(device);
    benchmark::DoNotOptimize(s);
    rtcReleaseScene(s);
  }
  rtcReleaseDevice(device);
}
BENCHMARK(BM_Build_Embree)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

int cast(RayAccelObject *tree, const std::array<float, 6> &r, float dist, short mode)
{
  // Each cast gets a fresh query, so no distance or hit carries over from the previous ray. The
  // Embree benches likewise set up their ray inside the timed loop.
  RayQuery q = query_of(r, dist, mode);
  return RE_rayaccel_cast(tree, &q);
}

void BM_Primary_VBVH(benchmark::State &state)
{
  NEED_SCENE(state);
  if (!check(state)) {
    return;
  }
  RayAccelObject *tree = scene().build_tree();
  int hits = 0;
  for (auto _ : state) {
    for (const auto &r : scene().camera_rays) {
      hits += cast(tree, r, 1e30f, RE_RAY_TRACE);
    }
  }
  benchmark::DoNotOptimize(hits);
  // Items are rays, so the reported rate is rays per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene().camera_rays.size()));
  RE_rayaccel_release(tree);
}
BENCHMARK(BM_Primary_VBVH)->Unit(benchmark::kMillisecond);

void BM_Primary_Embree(benchmark::State &state)
{
  NEED_SCENE(state);
  if (!check(state)) {
    return;
  }
  RTCScene s = scene().build_embree();
  int hits = 0;
  for (auto _ : state) {
    for (const auto &r : scene().camera_rays) {
      RTCRayHit rh = Scene::embree_ray(r, 1e30f);
      rtcIntersect1(s, Scene::nullptr_context(), &rh);
      hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene().camera_rays.size()));
  rtcReleaseScene(s);
}
BENCHMARK(BM_Primary_Embree)->Unit(benchmark::kMillisecond);

void BM_AO_VBVH(benchmark::State &state)
{
  NEED_SCENE(state);
  if (!check(state)) {
    return;
  }
  RTCScene s = scene().build_embree();
  scene().make_ao_rays(s);
  rtcReleaseScene(s);
  RayAccelObject *tree = scene().build_tree();
  // The reach is a quarter of the mesh's y extent, the same as in the Embree bench and in
  // disagreement().
  const float dist = 0.25f * (scene().hi[1] - scene().lo[1]);
  int hits = 0;
  for (auto _ : state) {
    for (const auto &r : scene().ao_rays) {
      hits += cast(tree, r, dist, RE_RAY_SHADOW);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene().ao_rays.size()));
  RE_rayaccel_release(tree);
}
BENCHMARK(BM_AO_VBVH)->Unit(benchmark::kMillisecond);

void BM_AO_Embree(benchmark::State &state)
{
  NEED_SCENE(state);
  if (!check(state)) {
    return;
  }
  RTCScene s = scene().build_embree();
  scene().make_ao_rays(s);
  const float dist = 0.25f * (scene().hi[1] - scene().lo[1]);
  int hits = 0;
  for (auto _ : state) {
    for (const auto &r : scene().ao_rays) {
      RTCRayHit rh = Scene::embree_ray(r, dist);
      rtcOccluded1(s, Scene::nullptr_context(), &rh.ray);
      // On a hit rtcOccluded1 sets tfar to minus infinity, and on a miss it leaves the positive
      // distance, so the sign alone tells them apart.
      hits += rh.ray.tfar < 0.0f;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene().ao_rays.size()));
  rtcReleaseScene(s);
}
BENCHMARK(BM_AO_Embree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
