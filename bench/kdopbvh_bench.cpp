/* k-DOP tree ray casts and nearest-point queries on a 1M-triangle noisy sphere, against Embree 3
 * on one thread (its BVH with rtcIntersect1 and rtcPointQuery). The tree's ray callback reads the
 * triangles' corners as the tree's leaf records, laid out in its leaf order as Embree lays out its
 * own copies (the nearest callback from the flat corner array in triangle order); rays are tested by
 * Moller-Trumbore (Embree: its watertight test), nearest points by one closest-point routine on
 * both sides. Every iteration runs one batch of queries; items per second are queries per
 * second. Before a tree's rays are timed, every ray of the batch is checked against Embree's hit;
 * the bench fails on any difference. */
#include "QVI_kdopbvh.h"

#include "QVI_math_geom.h"
#include "QVI_math_geom_inline.h"
#include "QVI_math_vector.h"

#include <benchmark/benchmark.h>
#ifdef QV_HAVE_EMBREE3
#include "embree_ray.h"

#include <embree3/rtcore.h>
#endif

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kRings = 500;     /* latitude bands */
constexpr int kSegments = 1000; /* longitude steps: 2 * 500 * 1000 = 1M triangles */
constexpr int kBatch = 20000;   /* queries per iteration */

struct Mesh {
  std::vector<float> co;   /* 3 per vertex */
  std::vector<int> tris;   /* 3 per triangle */
  std::vector<float> flat; /* 9 per triangle: the corners' coordinates, as Embree keeps them */
  int tri_count() const { return int(tris.size() / 3); }
  const float *vert(int tri, int corner) const { return &flat[size_t(9 * tri + 3 * corner)]; }
};

/* A sphere of radius about 1 with low-frequency bumps and per-vertex jitter, so the surface is
 * neither flat nor regular. */
const Mesh &noisy_sphere()
{
  static const Mesh mesh = [] {
    Mesh m;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
    for (int r = 0; r <= kRings; r++) {
      const float theta = float(M_PI) * float(r) / float(kRings);
      for (int s = 0; s < kSegments; s++) {
        const float phi = 2.0f * float(M_PI) * float(s) / float(kSegments);
        const float radius = 1.0f + 0.05f * sinf(7 * theta) * sinf(9 * phi) +
                             0.02f * sinf(23 * theta + 3 * phi) + jitter(rng);
        m.co.push_back(radius * sinf(theta) * cosf(phi));
        m.co.push_back(radius * sinf(theta) * sinf(phi));
        m.co.push_back(radius * cosf(theta));
      }
    }
    auto at = [](int r, int s) { return r * kSegments + (s % kSegments); };
    for (int r = 0; r < kRings; r++) {
      for (int s = 0; s < kSegments; s++) {
        m.tris.insert(m.tris.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
        m.tris.insert(m.tris.end(), {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
      }
    }
    for (int v : m.tris) {
      m.flat.insert(m.flat.end(), &m.co[size_t(3 * v)], &m.co[size_t(3 * v + 3)]);
    }
    return m;
  }();
  return mesh;
}

struct Rays {
  std::vector<float> origin, dir; /* 3 per ray; dir unit length */
};

/* Incoherent rays: from random points on a sphere of radius 3 towards random points inside the
 * mesh, so nearly all of them hit. */
const Rays &random_rays()
{
  static const Rays rays = [] {
    Rays r;
    std::mt19937 rng(11);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::uniform_real_distribution<float> u(-0.6f, 0.6f);
    for (int i = 0; i < kBatch; i++) {
      float o[3] = {n(rng), n(rng), n(rng)};
      QVI_v3_normalize(o);
      QVI_v3_scale(o, o, 3.0f);
      const float target[3] = {u(rng), u(rng), u(rng)};
      float d[3];
      QVI_v3_sub(d, target, o);
      QVI_v3_normalize(d);
      r.origin.insert(r.origin.end(), o, o + 3);
      r.dir.insert(r.dir.end(), d, d + 3);
    }
    return r;
  }();
  return rays;
}

/* Query points in the box around the sphere, inside and outside it. */
const std::vector<float> &random_points()
{
  static const std::vector<float> points = [] {
    std::vector<float> p;
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    for (int i = 0; i < 3 * kBatch; i++) {
      p.push_back(u(rng));
    }
    return p;
  }();
  return points;
}

/* Closest point on triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5). */
void closest_on_tri(float r[3], const float p[3], const float a[3], const float b[3],
                    const float c[3])
{
  float ab[3], ac[3], ap[3];
  QVI_v3_sub(ab, b, a);
  QVI_v3_sub(ac, c, a);
  QVI_v3_sub(ap, p, a);
  const float d1 = QVI_v3_dot(ab, ap), d2 = QVI_v3_dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) {
    QVI_v3_copy(r, a);
    return;
  }
  float bp[3];
  QVI_v3_sub(bp, p, b);
  const float d3 = QVI_v3_dot(ab, bp), d4 = QVI_v3_dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) {
    QVI_v3_copy(r, b);
    return;
  }
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    QVI_v3_madd(r, a, ab, d1 / (d1 - d3));
    return;
  }
  float cp[3];
  QVI_v3_sub(cp, p, c);
  const float d5 = QVI_v3_dot(ab, cp), d6 = QVI_v3_dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) {
    QVI_v3_copy(r, c);
    return;
  }
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    QVI_v3_madd(r, a, ac, d2 / (d2 - d6));
    return;
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    float bc[3];
    QVI_v3_sub(bc, c, b);
    QVI_v3_madd(r, b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    return;
  }
  const float denom = 1.0f / (va + vb + vc);
  QVI_v3_madd(r, a, ab, vb * denom);
  QVI_v3_madd(r, r, ac, vc * denom);
}

/* ---- k-DOP tree ---- */

struct QviTree {
  BVHTree *tree = nullptr;
  std::vector<float> corners; /* the leaves' corners in the tree's leaf order, 9 per leaf */
  ~QviTree() { QVI_bvhtree_delete(tree); }
};

BVHTree *build_qvi_tree(int tree_type, int axis)
{
  const Mesh &mesh = noisy_sphere();
  BVHTree *tree =
      QVI_bvhtree_create(mesh.tri_count(), 0.0f, (unsigned char)tree_type, (unsigned char)axis);
  for (int t = 0; t < mesh.tri_count(); t++) {
    float co[3][3];
    for (int k = 0; k < 3; k++) {
      QVI_v3_copy(co[k], mesh.vert(t, k));
    }
    QVI_bvhtree_add_leaf(tree, t, co, 3);
  }
  QVI_bvhtree_build(tree);
  return tree;
}

/* One tree per configuration, built on first use and kept for the process; with the corners as
 * leaf records for the ray callback, or without any (the nearest callback reads the corners in
 * triangle order, and records would only be fetched for nothing). */
BVHTree *qvi_tree(int tree_type, int axis, bool records)
{
  static QviTree trees[33][27];
  QviTree &slot = trees[tree_type][axis];
  if (slot.tree == nullptr) {
    slot.tree = build_qvi_tree(tree_type, axis);
    /* The ray callback's triangles as leaf records, the way the mesh face trees keep theirs:
     * Embree, too, reads copies it laid out in its own leaf order. */
    const Mesh &mesh = noisy_sphere();
    BVHTree *tree = slot.tree;
    slot.corners.resize(size_t(tree->totleaf) * 9);
    for (int p = 0; p < tree->totleaf; p++) {
      const float *tri = mesh.vert(tree->nodes[p]->index, 0);
      std::copy(tri, tri + 9, &slot.corners[size_t(9 * p)]);
    }
  }
  QVI_bvhtree_set_leaf_records(slot.tree, records ? slot.corners.data() : nullptr,
                               int(9 * sizeof(float)));
  return slot.tree;
}

void qvi_ray_cb(void *userdata, int index, const BVHRay *ray, BVHRayResult *hit)
{
  const Mesh &mesh = *static_cast<const Mesh *>(userdata);
  const float *tri = ray->leaf_record ? static_cast<const float *>(ray->leaf_record)
                                      : mesh.vert(index, 0);
  /* Moller-Trumbore as the face trees' callback runs it (QVI_v3_ray_tri_intersect's bits). */
  const float lambda =
      QVI_v3_ray_tri_dist_below(ray->origin, ray->direction, tri, tri + 3, tri + 6, hit->dist);
  if (lambda < hit->dist) {
    hit->index = index;
    hit->dist = lambda;
  }
}

void qvi_nearest_cb(void *userdata, int index, const float co[3], BVHNearestResult *nearest)
{
  const Mesh &mesh = *static_cast<const Mesh *>(userdata);
  float r[3];
  closest_on_tri(r, co, mesh.vert(index, 0), mesh.vert(index, 1), mesh.vert(index, 2));
  const float d = QVI_v3_dist_sq(r, co);
  if (d < nearest->dist) {
    nearest->index = index;
    nearest->dist = d;
    QVI_v3_copy(nearest->co, r);
  }
}

void BM_QviBuild(benchmark::State &state)
{
  noisy_sphere();
  for (auto _ : state) {
    BVHTree *tree = build_qvi_tree(int(state.range(0)), int(state.range(1)));
    benchmark::DoNotOptimize(tree);
    QVI_bvhtree_delete(tree);
  }
  state.SetItemsProcessed(state.iterations() * noisy_sphere().tri_count());
}
BENCHMARK(BM_QviBuild)
    ->ArgNames({"tree_type", "axis"})
    ->Args({2, 6})
    ->Args({4, 6})
    ->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_EMBREE3
bool qvi_rays_agree_with_embree(const BVHTree *tree, std::string *r_why);
#endif

void BM_QviRaycast(benchmark::State &state)
{
  const Mesh &mesh = noisy_sphere();
  const Rays &rays = random_rays();
  BVHTree *tree = qvi_tree(int(state.range(0)), int(state.range(1)), true);
#ifdef QV_HAVE_EMBREE3
  std::string why;
  if (!qvi_rays_agree_with_embree(tree, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
#endif
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int i = 0; i < kBatch; i++) {
      BVHRayResult hit;
      hit.index = -1;
      hit.dist = FLT_MAX;
      hits += QVI_bvhtree_raycast(tree, &rays.origin[size_t(3 * i)], &rays.dir[size_t(3 * i)], 0.0f,
                                  &hit, qvi_ray_cb, const_cast<Mesh *>(&mesh)) >= 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hit_fraction"] = double(hits) / kBatch;
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QviRaycast)->ArgNames({"tree_type", "axis"})->Args({2, 6})->Args({4, 6})->Args({8, 6});

void BM_QviNearest(benchmark::State &state)
{
  const Mesh &mesh = noisy_sphere();
  const std::vector<float> &points = random_points();
  BVHTree *tree = qvi_tree(int(state.range(0)), int(state.range(1)), false);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; i++) {
      BVHNearestResult nearest;
      nearest.index = -1;
      nearest.dist = FLT_MAX;
      benchmark::DoNotOptimize(QVI_bvhtree_nearest(tree, &points[size_t(3 * i)], &nearest,
                                                   qvi_nearest_cb, const_cast<Mesh *>(&mesh)));
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QviNearest)->ArgNames({"tree_type", "axis"})->Args({2, 6})->Args({4, 6})->Args({8, 6});

/* ---- Embree ---- */

#ifdef QV_HAVE_EMBREE3

struct EmbreeScene {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  ~EmbreeScene()
  {
    if (scene) {
      rtcReleaseScene(scene);
    }
    if (device) {
      rtcReleaseDevice(device);
    }
  }
};

RTCScene build_embree_scene(RTCDevice device)
{
  const Mesh &mesh = noisy_sphere();
  RTCScene scene = rtcNewScene(device);
  RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  const size_t verts = mesh.co.size() / 3;
  float *vb = static_cast<float *>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), verts));
  std::copy(mesh.co.begin(), mesh.co.end(), vb);
  unsigned *ib = static_cast<unsigned *>(
      rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                              3 * sizeof(unsigned), size_t(mesh.tri_count())));
  std::copy(mesh.tris.begin(), mesh.tris.end(), ib);
  rtcCommitGeometry(geom);
  rtcAttachGeometry(scene, geom);
  rtcReleaseGeometry(geom);
  rtcCommitScene(scene);
  return scene;
}

EmbreeScene &embree()
{
  static EmbreeScene e = [] {
    EmbreeScene s;
    s.device = rtcNewDevice("threads=1");
    s.scene = build_embree_scene(s.device);
    return s;
  }();
  return e;
}

/* Barycentric coordinates within this of an edge: a ray that two triangles may both claim, or
 * that passes between them for one exact test and not for the other. */
constexpr float kGraze = 1e-4f;

bool near_edge(float u, float v)
{
  return u < kGraze || v < kGraze || 1.0f - u - v < kGraze;
}

/* Ray i of the batch cast through the tree (into *r_hit) and through Embree (returned). */
EmbreeHit cast_both(const BVHTree *tree, RTCScene scene, int i, BVHRayResult *r_hit)
{
  const Rays &rays = random_rays();
  const float *o = &rays.origin[size_t(3 * i)], *d = &rays.dir[size_t(3 * i)];
  r_hit->index = -1;
  r_hit->dist = FLT_MAX;
  QVI_bvhtree_raycast(tree, o, d, 0.0f, r_hit, qvi_ray_cb, const_cast<Mesh *>(&noisy_sphere()));
  return embree_cast_ray(scene, o, d);
}

/* Whether the tree gives Embree's hit for every ray of the batch: the same triangle at the same
 * distance (up to the rounding of two different exact tests), or a miss on both sides; except for
 * a sliver of rays that graze an edge on either side, where either triangle, or none, is right. */
bool qvi_rays_agree_with_embree(const BVHTree *tree, std::string *r_why)
{
  const Mesh &mesh = noisy_sphere();
  const Rays &rays = random_rays();
  RTCScene scene = embree().scene;
  int differ = 0, grazing = 0, first = -1;
  for (int i = 0; i < kBatch; i++) {
    const float *o = &rays.origin[size_t(3 * i)], *d = &rays.dir[size_t(3 * i)];
    BVHRayResult hit;
    const EmbreeHit e = cast_both(tree, scene, i, &hit);
    bool grazes = e.face >= 0 && near_edge(e.u, e.v);
    if (hit.index >= 0) {
      float lambda, uv[2];
      QVI_v3_ray_tri_intersect(o, d, mesh.vert(hit.index, 0), mesh.vert(hit.index, 1),
                               mesh.vert(hit.index, 2), &lambda, uv);
      grazes = grazes || near_edge(uv[0], uv[1]);
    }
    const bool same = e.face == hit.index &&
                      (e.face < 0 || fabsf(e.dist - hit.dist) <= 1e-5f * e.dist);
    if (grazes) {
      grazing++;
    } else if (!same) {
      first = differ++ == 0 ? i : first;
    }
  }
  if (differ > 0) {
    *r_why = std::to_string(differ) + " rays hit otherwise than Embree's, the first ray " +
             std::to_string(first);
    return false;
  }
  if (grazing > kBatch / 100) {
    *r_why = std::to_string(grazing) + " rays graze an edge, too many to compare the hits";
    return false;
  }
  return true;
}

void BM_EmbreeBuild(benchmark::State &state)
{
  RTCDevice device = embree().device;
  for (auto _ : state) {
    RTCScene scene = build_embree_scene(device);
    benchmark::DoNotOptimize(scene);
    rtcReleaseScene(scene);
  }
  state.SetItemsProcessed(state.iterations() * noisy_sphere().tri_count());
}
BENCHMARK(BM_EmbreeBuild)->Unit(benchmark::kMillisecond);

void BM_EmbreeRaycast(benchmark::State &state)
{
  const Rays &rays = random_rays();
  RTCScene scene = embree().scene;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int i = 0; i < kBatch; i++) {
      hits += embree_cast_ray(scene, &rays.origin[size_t(3 * i)], &rays.dir[size_t(3 * i)]).face >= 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hit_fraction"] = double(hits) / kBatch;
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EmbreeRaycast);

struct EmbreeNearest {
  const Mesh *mesh;
  int index;
  float co[3];
};

bool embree_point_query_cb(RTCPointQueryFunctionArguments *args)
{
  EmbreeNearest *n = static_cast<EmbreeNearest *>(args->userPtr);
  const Mesh &mesh = *n->mesh;
  const int tri = int(args->primID);
  const float p[3] = {args->query->x, args->query->y, args->query->z};
  float r[3];
  closest_on_tri(r, p, mesh.vert(tri, 0), mesh.vert(tri, 1), mesh.vert(tri, 2));
  const float d = sqrtf(QVI_v3_dist_sq(r, p));
  if (d < args->query->radius) {
    args->query->radius = d;
    n->index = tri;
    QVI_v3_copy(n->co, r);
    return true; /* the query shrank */
  }
  return false;
}

int embree_nearest(RTCScene scene, const float p[3], float *r_dist)
{
  RTCPointQuery query;
  query.x = p[0];
  query.y = p[1];
  query.z = p[2];
  query.radius = INFINITY;
  query.time = 0.0f;
  RTCPointQueryContext context;
  rtcInitPointQueryContext(&context);
  EmbreeNearest n = {&noisy_sphere(), -1, {0, 0, 0}};
  rtcPointQuery(scene, &query, &context, embree_point_query_cb, &n);
  *r_dist = query.radius;
  return n.index;
}

void BM_EmbreeNearest(benchmark::State &state)
{
  const std::vector<float> &points = random_points();
  RTCScene scene = embree().scene;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; i++) {
      float dist;
      benchmark::DoNotOptimize(embree_nearest(scene, &points[size_t(3 * i)], &dist));
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EmbreeNearest);

/* Not timed: how often both sides agree, so the speeds compare the same work. */
void BM_AgreementWithEmbree(benchmark::State &state)
{
  const Mesh &mesh = noisy_sphere();
  const std::vector<float> &points = random_points();
  BVHTree *tree = qvi_tree(4, 6, false);
  RTCScene scene = embree().scene;
  int ray_same = 0, nearest_same = 0;
  for (auto _ : state) {
    ray_same = nearest_same = 0;
    for (int i = 0; i < 2000; i++) {
      BVHRayResult hit;
      const EmbreeHit e = cast_both(tree, scene, i, &hit);
      ray_same += (e.face == hit.index) ||
                  (e.face >= 0 && hit.index >= 0 && fabsf(e.dist - hit.dist) < 1e-5f);
      float edist;

      BVHNearestResult nearest;
      nearest.index = -1;
      nearest.dist = FLT_MAX;
      const float *p = &points[size_t(3 * i)];
      QVI_bvhtree_nearest(tree, p, &nearest, qvi_nearest_cb, const_cast<Mesh *>(&mesh));
      const int en = embree_nearest(scene, p, &edist);
      nearest_same += (en == nearest.index) || fabsf(edist - sqrtf(nearest.dist)) < 1e-6f;
    }
  }
  state.counters["ray_agree"] = ray_same / 2000.0;
  state.counters["nearest_agree"] = nearest_same / 2000.0;
}
BENCHMARK(BM_AgreementWithEmbree)->Iterations(1);

#endif

} // namespace

BENCHMARK_MAIN();
