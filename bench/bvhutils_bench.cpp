/* Face trees of derived meshes against Embree on one thread, on the bunny of glmark2-data:
 * building the tree, and casting 10,000 random rays through the face callbacks (the way
 * shrinkwrap and snapping use them) against rtcIntersect1; the same on fifty of those rays cast
 * over and over (_Cached), which leaves out the memory's share. Before a tree's rays are timed,
 * every ray's hit is checked against Embree's; the bench fails on any difference. The _Apart
 * walks at the end measure what the tree's fixed choices cost (see there). */
#include "QKE_bvhutils.h"

#include "QVI_cpu.h"
#include "QVI_math_geom_inline.h"
#include "bunny_embree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/* Fifty of those rays cast over and over: the tree's lines and the branch history stay in the
 * core, so that what is left is the walks' own work. */
const BunnyRays &cached_rays()
{
  static const BunnyRays r = [] {
    BunnyRays few = rays();
    for (size_t i = 0; i < few.origin.size(); i++) {
      few.origin[i] = few.origin[i % 50];
      few.dir[i] = few.dir[i % 50];
    }
    return few;
  }();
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

void face_tree_raycast(benchmark::State &state, const BunnyRays &r)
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

void BM_FaceTreeRaycast(benchmark::State &state)
{
  face_tree_raycast(state, rays());
}
BENCHMARK(BM_FaceTreeRaycast)->Args({4, 6})->Args({8, 26})->Unit(benchmark::kMillisecond);

void BM_FaceTreeRaycast_Cached(benchmark::State &state)
{
  face_tree_raycast(state, cached_rays());
}
BENCHMARK(BM_FaceTreeRaycast_Cached)->Args({8, 26})->Unit(benchmark::kMillisecond);

void embree_raycast(benchmark::State &state, const BunnyRays &r)
{
  RTCScene scene = bunny_embree_scene(embree_device(), bunny());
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

void BM_EmbreeRaycast(benchmark::State &state)
{
  embree_raycast(state, rays());
}
BENCHMARK(BM_EmbreeRaycast)->Unit(benchmark::kMillisecond);

void BM_EmbreeRaycast_Cached(benchmark::State &state)
{
  embree_raycast(state, cached_rays());
}
BENCHMARK(BM_EmbreeRaycast_Cached)->Unit(benchmark::kMillisecond);

#if QVI_CPU_AVX2_VARIANTS
/* ---- Walks the program does not take ----
 * Three choices of the face tree are fixed: it is split at the median, children are visited by
 * their node's main axis, and every leaf holds one face. These walks read the tree's child
 * blocks (six rows of bounds, then the references and infos) and measure what each choice costs:
 * visiting the entered children nearest first; treating a block whose children are all leaves as
 * one leaf of several faces, tested eight at a time without their boxes; and a tree built by the
 * surface area heuristic, with one face or up to four a leaf (below), the four also tested side
 * by side in one register as Embree tests a leaf's (side_by_side). With none of these the walk
 * stands for the program's own, to show that it is not slower for being written apart.
 * The arithmetic is fixed too, and so is where a leaf's corners come from; the walks named after
 * face_leaves/ change that alone on the program's tree: the triangle test dividing only once a
 * triangle is hit (divide_last), the corners read through the mesh's faces (mesh_arrays) or kept
 * right after their leaves' block (in_block), the slabs by fused multiply-adds (fma_slabs). */

constexpr int kWalkT = 8;
constexpr int kWalkBlockFloats = 8 * kWalkT;
/* Enough for trees of up to 36 levels: each level leaves at most seven children waiting. */
constexpr int kWalkStack = 36 * (kWalkT - 1) + 1;

struct WalkPending {
  float dist;
  int ref;
  int info;
};

struct WalkHit {
  int index = -1;
  float dist = 1e30f;
};

/* In-block trees: an inner child's info holds its count of leaf children from this bit on. */
constexpr int kInBlockLeavesShift = 24;

/* What the walks read of a tree: its child blocks, the root's, and the leaves' triangles. */
struct WalkTree {
  const float *blocks;
  int root_ref, root_info; /* root_info: children | main axis << 8 */
  const char *records;
  int64_t record_bytes;
  /* Null where a leaf holds one face, its info; else a leaf's info is its count of faces, its
   * records follow each other and this gives each record's face. */
  const int *leaf_faces;
  /* The derived mesh's arrays, for walks that fetch a leaf's corners through its face. */
  const MFace *faces = nullptr;
  const MVert *verts = nullptr;
};

WalkTree walk_tree_of(const BVHTree *tree)
{
  const BVHNode *root = tree->nodes[tree->totleaf];
  return {tree->childboxes, tree->childbox_slot[0], root->totnode | (root->main_axis << 8),
          tree->leaf_records, tree->leaf_record_bytes, nullptr};
}

/* Blocks entered and triangles measured, counted outside the timed runs. */
struct WalkCounts {
  int64_t blocks = 0, triangles = 0;
};

#pragma GCC diagnostic ignored "-Wpsabi"

/* Where a leaf's triangle comes from and how it is measured; the program's walk takes the first
 * of each. */
enum class TriStore {
  records,  /* the leaf records: the corners in a flat array in leaf order */
  mesh,     /* through the leaf's face into the mesh's face and vertex arrays */
  in_block, /* the corners right after the block that holds the leaf, as Embree keeps them */
};
enum class TriTest {
  divide_first, /* QVI_v3_ray_tri_dist_below: one reciprocal of det, then u, lambda, v */
  divide_last,  /* the same products with det's sign folded in and the bounds scaled by |det|:
                 * no division until a triangle is hit (Embree's order) */
};

/* The hit distance of the divide_last test, FLT_MAX for none. */
inline float ray_tri_dist_divide_last(const float o[3], const float d[3], const float *c0,
                                      const float *c1, const float *c2, float max_dist)
{
  float e1[3], e2[3], q[3], s[3], r[3];
  QVI_v3_sub(e1, c1, c0);
  QVI_v3_sub(e2, c2, c0);
  QVI_v3_cross(q, d, e2);
  const float det = QVI_v3_dot(e1, q);
  QVI_v3_sub(s, o, c0);
  QVI_v3_cross(r, s, e1);
  const float abs_det = std::fabs(det);
  const float sign = det < 0.0f ? -1.0f : 1.0f;
  const float u = sign * QVI_v3_dot(s, q), v = sign * QVI_v3_dot(d, r);
  const float lambda = sign * QVI_v3_dot(e2, r);
  const bool hit = (abs_det >= 1e-8f) & (u >= 0.0f) & (v >= 0.0f) & (u + v <= abs_det) &
                   (lambda >= 0.0f) & (lambda < max_dist * abs_det);
  if (!hit) {
    return FLT_MAX;
  }
  return lambda / abs_det;
}

/* The program's triangle test (the operations of QVI_v3_ray_tri_dist_below) on the N lanes of V
 * side by side, corner coordinate m of lane j in c[m][j]: a bit per lane whose triangle is hit
 * below dist, and the lanes' distances. (The leaf blocks' eight lanes below keep their own
 * spelling: their figures were measured with it, and this one is slower there.) */
template <typename V, int N>
[[gnu::always_inline]] CPU_TARGET_AVX2_FMA inline int tris_side_by_side(const float (*c)[N], const V o[3],
                                                    const V d[3], float dist, float lambda_out[N])
{
  static_assert(sizeof(V) == N * sizeof(float), "one float a lane");
  V row[9];
  for (int m = 0; m < 9; m++) {
    std::memcpy(&row[m], c[m], sizeof(V));
  }
  V e1[3], e2[3], s[3];
  for (int a = 0; a < 3; a++) {
    e1[a] = row[3 + a] - row[a];
    e2[a] = row[6 + a] - row[a];
    s[a] = o[a] - row[a];
  }
  const V q[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                  d[0] * e2[1] - d[1] * e2[0]};
  const V det = e1[0] * q[0] + e1[1] * q[1] + e1[2] * q[2];
  const V inv = 1.0f / det;
  const V u = (s[0] * q[0] + s[1] * q[1] + s[2] * q[2]) * inv;
  const V r[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                  s[0] * e1[1] - s[1] * e1[0]};
  const V lambda = (e2[0] * r[0] + e2[1] * r[1] + e2[2] * r[2]) * inv;
  const V v = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) * inv;
  const auto hit = ~((det > -1e-8f) & (det < 1e-8f)) & (u >= 0.0f) & (u <= 1.0f) &
                   (v >= 0.0f) & (u + v <= 1.0f) & (lambda >= 0.0f) & (lambda < dist);
  std::memcpy(lambda_out, &lambda, sizeof(V));
  if constexpr (N == 8) {
    return _mm256_movemask_ps(reinterpret_cast<__m256>(hit));
  } else {
    return _mm_movemask_ps(reinterpret_cast<__m128>(hit));
  }
}

[[gnu::always_inline]] QVI_TARGET_AVX2 inline void cross8(const __m256 *x,
                                                                          const __m256 *y,
                                                                          __m256 *r)
{
  r[0] = _mm256_sub_ps(_mm256_mul_ps(x[1], y[2]), _mm256_mul_ps(x[2], y[1]));
  r[1] = _mm256_sub_ps(_mm256_mul_ps(x[2], y[0]), _mm256_mul_ps(x[0], y[2]));
  r[2] = _mm256_sub_ps(_mm256_mul_ps(x[0], y[1]), _mm256_mul_ps(x[1], y[0]));
}

[[gnu::always_inline]] QVI_TARGET_AVX2 inline __m256 dot8(const __m256 *x,
                                                                          const __m256 *y)
{
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x[0], y[0]), _mm256_mul_ps(x[1], y[1])),
                       _mm256_mul_ps(x[2], y[2]));
}

/* FmaSlabs: the slab test as Embree makes it, bound * inverse - origin * inverse in one fused
 * multiply-add (other roundings than the program's (bound - origin) * inverse). The file is built
 * without contraction, so the other walks keep the program's operations. */
template <bool NearestFirst, bool LeafBlocks, TriTest Test = TriTest::divide_first,
          TriStore Store = TriStore::records, bool FmaSlabs = false, bool LeafTris4 = false>
CPU_TARGET_AVX2_FMA WalkHit walk_variant(const WalkTree &tree, const float o[3],
                                                     const float d_in[3],
                                                     WalkCounts *counts = nullptr)
{
  static_assert(!LeafBlocks || Store == TriStore::records, "leaf blocks read the records");
  /* In-block trees give blocks by their first float, the others by their number. */
  constexpr int64_t block_scale = Store == TriStore::in_block ? 1 : kWalkBlockFloats;
  float d[3] = {d_in[0], d_in[1], d_in[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float &c : d) {
    c /= len;
  }
  int near_row[3], far_row[3], forward[3];
  __m256 ov[3], iv[3], dv[3], oiv[3];
  for (int a = 0; a < 3; a++) {
    const float inv = 1.0f / d[a];
    const int flip = inv < 0.0f;
    near_row[a] = (2 * a + flip) * kWalkT;
    far_row[a] = (2 * a + 1 - flip) * kWalkT;
    forward[a] = d[a] > 0.0f;
    ov[a] = _mm256_set1_ps(o[a]);
    iv[a] = _mm256_set1_ps(inv);
    dv[a] = _mm256_set1_ps(d[a]);
    oiv[a] = _mm256_set1_ps(o[a] * inv);
  }
  WalkPending stack[kWalkStack];
  int height = 0;
  WalkHit hit;
  int ref = tree.root_ref, info = tree.root_info;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (;;) {
    const float *block = tree.blocks + int64_t(ref) * block_scale;
    const int *refs = reinterpret_cast<const int *>(block + 6 * kWalkT);
    const int *infos = refs + kWalkT;
    const int count = info & 0xff;
    const __m256 live = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(count), lane));
    const __m256i ref_v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(refs));
    const int leaf_bits = _mm256_movemask_ps(_mm256_castsi256_ps(ref_v)) & ((1 << count) - 1);
    if (counts != nullptr) {
      counts->blocks++;
    }
    if (LeafBlocks && leaf_bits == (1 << count) - 1) {
      if (counts != nullptr) {
        counts->triangles += count;
      }
      /* One leaf of count faces: their triangles side by side, no box tested. */
      const char *records = tree.records;
      const int64_t bytes = tree.record_bytes;
      alignas(32) float c[9][8];
      for (int k = 0; k < kWalkT; k++) {
        const float *co = reinterpret_cast<const float *>(
            records + (-1 - int64_t(refs[k < count ? k : 0])) * bytes);
        for (int j = 0; j < 9; j++) {
          c[j][k] = co[j];
        }
      }
      __m256 e1[3], e2[3], s[3];
      for (int a = 0; a < 3; a++) {
        const __m256 c0 = _mm256_load_ps(c[a]);
        e1[a] = _mm256_sub_ps(_mm256_load_ps(c[3 + a]), c0);
        e2[a] = _mm256_sub_ps(_mm256_load_ps(c[6 + a]), c0);
        s[a] = _mm256_sub_ps(ov[a], c0);
      }
      __m256 q[3], r[3];
      cross8(dv, e2, q);
      const __m256 det = dot8(e1, q);
      const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), det);
      const __m256 u = _mm256_mul_ps(dot8(s, q), inv);
      cross8(s, e1, r);
      const __m256 lambda = _mm256_mul_ps(dot8(e2, r), inv);
      const __m256 v = _mm256_mul_ps(dot8(dv, r), inv);
      const __m256 zero = _mm256_setzero_ps();
      const __m256 flat = _mm256_and_ps(_mm256_cmp_ps(det, _mm256_set1_ps(-1e-8f), _CMP_GT_OQ),
                                        _mm256_cmp_ps(det, _mm256_set1_ps(1e-8f), _CMP_LT_OQ));
      __m256 ok = _mm256_andnot_ps(flat, live);
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(u, zero, _CMP_GE_OQ));
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(v, zero, _CMP_GE_OQ));
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(_mm256_add_ps(u, v), _mm256_set1_ps(1.0f), _CMP_LE_OQ));
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(lambda, zero, _CMP_GE_OQ));
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(lambda, _mm256_set1_ps(hit.dist), _CMP_LT_OQ));
      for (int bits = _mm256_movemask_ps(ok); bits != 0; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        alignas(32) float l[8];
        _mm256_store_ps(l, lambda);
        if (l[k] < hit.dist) {
          hit.dist = l[k];
          hit.index = infos[k];
        }
      }
    } else {
      __m256 tn[3], tf[3];
      for (int a = 0; a < 3; a++) {
        if constexpr (FmaSlabs) {
          tn[a] = _mm256_fmsub_ps(_mm256_loadu_ps(block + near_row[a]), iv[a], oiv[a]);
          tf[a] = _mm256_fmsub_ps(_mm256_loadu_ps(block + far_row[a]), iv[a], oiv[a]);
        } else {
          tn[a] = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(block + near_row[a]), ov[a]), iv[a]);
          tf[a] = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(block + far_row[a]), ov[a]), iv[a]);
        }
      }
      const __m256 entry = _mm256_max_ps(tn[0], _mm256_max_ps(tn[1], tn[2]));
      const __m256 exit = _mm256_min_ps(tf[0], _mm256_min_ps(tf[1], tf[2]));
      __m256 in = _mm256_and_ps(live, _mm256_cmp_ps(entry, exit, _CMP_LE_OQ));
      in = _mm256_and_ps(in, _mm256_cmp_ps(exit, _mm256_setzero_ps(), _CMP_GE_OQ));
      in = _mm256_and_ps(in, _mm256_cmp_ps(entry, _mm256_set1_ps(hit.dist), _CMP_LT_OQ));
      int bits = _mm256_movemask_ps(in);
      alignas(32) float e[8];
      _mm256_store_ps(e, entry);
      /* Leaves entered here are tested at once, in the block's order. */
      for (int left = bits & leaf_bits; left != 0; left &= left - 1) {
        const int k = __builtin_ctz(left);
        const int faces = tree.leaf_faces ? infos[k] : 1;
        if constexpr (LeafTris4) {
          /* Up to four faces of the leaf side by side, by the program's operations lane by
           * lane, as Embree tests its leaves. */
          const int64_t first = -1 - int64_t(refs[k]);
          alignas(16) float c[9][4];
          for (int j = 0; j < 4; j++) {
            const float *co = reinterpret_cast<const float *>(
                tree.records + (first + std::min(j, faces - 1)) * tree.record_bytes);
            for (int m = 0; m < 9; m++) {
              c[m][j] = co[m];
            }
          }
          __m128 o4[3], d4[3];
          for (int a = 0; a < 3; a++) {
            o4[a] = _mm256_castps256_ps128(ov[a]);
            d4[a] = _mm256_castps256_ps128(dv[a]);
          }
          alignas(16) float l[4];
          const int hit_bits = tris_side_by_side<__m128, 4>(c, o4, d4, hit.dist, l);
          for (int bits4 = hit_bits & ((1 << faces) - 1); bits4 != 0; bits4 &= bits4 - 1) {
            const int j = __builtin_ctz(bits4);
            if (l[j] < hit.dist) {
              hit.dist = l[j];
              hit.index = tree.leaf_faces[first + j];
            }
          }
          if (counts != nullptr) {
            counts->triangles += faces;
          }
          continue;
        }
        for (int i = 0; i < faces; i++) {
          const int64_t record = -1 - int64_t(refs[k]) + i;
          const float *c0, *c1, *c2;
          if constexpr (Store == TriStore::mesh) {
            const MFace &f = tree.faces[infos[k]];
            c0 = tree.verts[f.v1].co;
            c1 = tree.verts[f.v2].co;
            c2 = tree.verts[f.v3].co;
          } else {
            c0 = Store == TriStore::in_block
                     ? block + kWalkBlockFloats + 9 * record
                     : reinterpret_cast<const float *>(tree.records + record * tree.record_bytes);
            c1 = c0 + 3;
            c2 = c0 + 6;
          }
          const float t = Test == TriTest::divide_first
                              ? QVI_v3_ray_tri_dist_below(o, d, c0, c1, c2, hit.dist)
                              : ray_tri_dist_divide_last(o, d, c0, c1, c2, hit.dist);
          if (t >= 0.0f && t < hit.dist) {
            hit.dist = t;
            hit.index = tree.leaf_faces ? tree.leaf_faces[record] : infos[k];
          }
        }
        if (counts != nullptr) {
          counts->triangles += faces;
        }
      }
      bits &= ~leaf_bits;
      /* Pushed last to first, so that the first in visiting order is taken next. */
      int order[kWalkT], n = 0;
      for (int left = bits; left != 0; left &= left - 1) {
        order[n++] = __builtin_ctz(left);
      }
      if (NearestFirst) {
        for (int i = 1; i < n; i++) {
          const int k = order[i];
          int j = i;
          for (; j > 0 && e[order[j - 1]] < e[k]; j--) {
            order[j] = order[j - 1];
          }
          order[j] = k;
        }
      } else if (forward[(info >> 8) & 3]) {
        std::reverse(order, order + n);
      }
      for (int i = 0; i < n; i++) {
        const int k = order[i];
        stack[height++] = {e[k], refs[k], infos[k]};
      }
      if (n > 0) {
        /* The block taken next is asked for now, as the program's walk asks for it on a tree
         * that stays in cache (in-block trees: with the triangles after it, whose count the
         * info carries). */
        const int k = order[n - 1];
        const char *child = reinterpret_cast<const char *>(tree.blocks + int64_t(refs[k]) * block_scale);
        const int child_bytes = Store == TriStore::in_block
                                    ? (kWalkBlockFloats + 9 * (infos[k] >> kInBlockLeavesShift)) *
                                          int(sizeof(float))
                                    : kWalkBlockFloats * int(sizeof(float));
        for (int line = 0; line < child_bytes; line += 64) {
          __builtin_prefetch(child + line);
        }
      }
    }
    bool found = false;
    while (height > 0) {
      const WalkPending &top = stack[--height];
      if (top.dist < hit.dist) {
        ref = top.ref;
        info = top.info;
        found = true;
        break;
      }
    }
    if (!found) {
      return hit;
    }
  }
}

/* The faces of the bunny in a tree built by the surface area heuristic instead of the median
 * split (one face per leaf, eight children a node, children ordered along the node's largest
 * axis as the median tree's are), in the same block layout: what a tree the program may not
 * build does for the same walks. */
struct SahTree {
  std::vector<float> blocks;
  std::vector<float> records; /* 9 per leaf: its triangle */
  std::vector<int> faces;     /* per record: its face */
  int root_info = 0;
  int levels = 0;
  bool several_faces = false; /* leaves of up to four faces, else of one */
  WalkTree view() const
  {
    return {blocks.data(), 0, root_info, reinterpret_cast<const char *>(records.data()),
            int64_t(9 * sizeof(float)), several_faces ? faces.data() : nullptr};
  }
};

struct SahBox {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  void add(const float p[3])
  {
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  void add(const SahBox &b)
  {
    add(b.lo);
    add(b.hi);
  }
  float area() const
  {
    if (lo[0] > hi[0]) {
      return 0.0f;
    }
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
  }
  int largest_axis() const
  {
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x > y && x > z ? 0 : (y > z ? 1 : 2);
  }
};

struct SahBuilder {
  const BunnyMesh &mesh;
  std::vector<SahBox> box;
  std::vector<std::array<float, 3>> centre;
  std::vector<int> prims;
  SahTree *out;
  int leaf_faces; /* most faces a leaf holds */

  const float *corner(int f, int c) const
  {
    return mesh.verts[mesh.tris[size_t(f)][size_t(c)]].data();
  }

  SahBox bounds(int begin, int end) const
  {
    SahBox b;
    for (int i = begin; i < end; i++) {
      b.add(box[size_t(prims[size_t(i)])]);
    }
    return b;
  }

  /* The cut of [begin, end) that the heuristic likes best over 16 bins of the centres along
   * their widest axis; the median when the centres coincide. */
  int split(int begin, int end)
  {
    SahBox cb;
    for (int i = begin; i < end; i++) {
      cb.add(centre[size_t(prims[size_t(i)])].data());
    }
    const int axis = cb.largest_axis();
    const float lo = cb.lo[axis], extent = cb.hi[axis] - cb.lo[axis];
    if (!(extent > 0.0f)) {
      return (begin + end) / 2;
    }
    constexpr int kBins = 16;
    SahBox bins[kBins];
    int counts[kBins] = {};
    auto bin_of = [&](int p) {
      return std::min(kBins - 1, int(kBins * (centre[size_t(p)][size_t(axis)] - lo) / extent));
    };
    for (int i = begin; i < end; i++) {
      const int b = bin_of(prims[size_t(i)]);
      bins[b].add(box[size_t(prims[size_t(i)])]);
      counts[b]++;
    }
    float best = 1e30f;
    int best_cut = -1;
    for (int cut = 1; cut < kBins; cut++) {
      SahBox l, r;
      int nl = 0, nr = 0;
      for (int b = 0; b < cut; b++) {
        l.add(bins[b]);
        nl += counts[b];
      }
      for (int b = cut; b < kBins; b++) {
        r.add(bins[b]);
        nr += counts[b];
      }
      const float cost = l.area() * float(nl) + r.area() * float(nr);
      if (nl > 0 && nr > 0 && cost < best) {
        best = cost;
        best_cut = cut;
      }
    }
    if (best_cut < 0) {
      std::nth_element(prims.begin() + begin, prims.begin() + (begin + end) / 2, prims.begin() + end, [&](int a, int b) {
        return centre[size_t(a)][size_t(axis)] < centre[size_t(b)][size_t(axis)];
      });
      return (begin + end) / 2;
    }
    auto cut = std::partition(prims.begin() + begin, prims.begin() + end,
                              [&](int p) { return bin_of(p) < best_cut; });
    return int(cut - prims.begin());
  }

  /* Fills block `slot` with the children of [begin, end): the range split in two, then the
   * child of most area split again, until there are eight or none can be split. Returns how
   * many children it has. */
  int build(int slot, int begin, int end, int level = 1)
  {
    out->levels = std::max(out->levels, level);
    std::vector<std::pair<int, int>> parts = {{begin, end}};
    while (parts.size() < size_t(kWalkT)) {
      int pick = -1;
      float most = -1.0f;
      for (size_t i = 0; i < parts.size(); i++) {
        const float a = bounds(parts[i].first, parts[i].second).area();
        if (parts[i].second - parts[i].first > leaf_faces && a > most) {
          most = a;
          pick = int(i);
        }
      }
      if (pick < 0) {
        break;
      }
      const auto [b, e] = parts[size_t(pick)];
      const int cut = split(b, e);
      parts[size_t(pick)] = {b, cut};
      parts.insert(parts.begin() + pick + 1, {cut, e});
    }
    const int axis = bounds(begin, end).largest_axis();
    std::sort(parts.begin(), parts.end(), [&](auto x, auto y) {
      const SahBox bx = bounds(x.first, x.second), by = bounds(y.first, y.second);
      return bx.lo[axis] + bx.hi[axis] < by.lo[axis] + by.hi[axis];
    });
    std::vector<int> child_slots(parts.size(), -1);
    for (size_t k = 0; k < parts.size(); k++) {
      if (parts[k].second - parts[k].first > leaf_faces) {
        child_slots[k] = int(out->blocks.size() / kWalkBlockFloats);
        out->blocks.resize(out->blocks.size() + kWalkBlockFloats, 0.0f);
      }
    }
    for (size_t k = 0; k < parts.size(); k++) {
      float *block = out->blocks.data() + int64_t(slot) * kWalkBlockFloats;
      int *refs = reinterpret_cast<int *>(block + 6 * kWalkT), *infos = refs + kWalkT;
      const SahBox b = bounds(parts[k].first, parts[k].second);
      for (int a = 0; a < 3; a++) {
        block[2 * a * kWalkT + int(k)] = b.lo[a];
        block[(2 * a + 1) * kWalkT + int(k)] = b.hi[a];
      }
      if (child_slots[k] < 0) {
        refs[k] = -1 - int(out->faces.size());
        infos[k] = leaf_faces > 1 ? parts[k].second - parts[k].first : prims[size_t(parts[k].first)];
        for (int i = parts[k].first; i < parts[k].second; i++) {
          const int f = prims[size_t(i)];
          out->faces.push_back(f);
          for (int c = 0; c < 3; c++) {
            out->records.insert(out->records.end(), corner(f, c), corner(f, c) + 3);
          }
        }
      } else {
        refs[k] = child_slots[k];
        const int children = build(child_slots[k], parts[k].first, parts[k].second, level + 1);
        /* The child's build grew the blocks: this one may have moved. */
        block = out->blocks.data() + int64_t(slot) * kWalkBlockFloats;
        infos = reinterpret_cast<int *>(block + 6 * kWalkT) + kWalkT;
        infos[k] = children | (b.largest_axis() << 8);
      }
    }
    return int(parts.size());
  }
};

SahTree build_bunny_sah_tree(int leaf_faces)
{
  SahTree t;
  t.several_faces = leaf_faces > 1;
  {
    SahBuilder b{bunny(), {}, {}, {}, &t, leaf_faces};
    const size_t n = bunny().tris.size();
    for (size_t f = 0; f < n; f++) {
      SahBox box;
      float c[3] = {0, 0, 0};
      for (int k = 0; k < 3; k++) {
        const float *p = b.corner(int(f), k);
        box.add(p);
        for (int a = 0; a < 3; a++) {
          c[a] += p[a] / 3.0f;
        }
      }
      b.box.push_back(box);
      b.centre.push_back({c[0], c[1], c[2]});
      b.prims.push_back(int(f));
    }
    t.blocks.resize(kWalkBlockFloats, 0.0f);
    t.root_info = b.build(0, 0, int(n)) | (b.bounds(0, int(n)).largest_axis() << 8);
  }
  return t;
}

/* One tree per leaf size, built on first use. */
const SahTree &bunny_sah_tree(int leaf_faces)
{
  static const SahTree one = build_bunny_sah_tree(1), four = build_bunny_sah_tree(4);
  return leaf_faces > 1 ? four : one;
}

/* The program's tree with the triangles of each block's leaves right after that block, in the
 * same block order: an inner child's reference is the first float of its block, a leaf's is
 * -1 - its place among its block's leaves, and the triangles are copies of the leaf records. */
struct InBlockTree {
  std::vector<float> floats;
  int root_ref = 0, root_info = 0;
  WalkTree view() const { return {floats.data(), root_ref, root_info, nullptr, 0, nullptr}; }
};

InBlockTree build_in_block_tree(const BVHTree *tree)
{
  const WalkTree from = walk_tree_of(tree);
  const size_t blocks = size_t(tree->totbranch);
  auto refs_of = [&](int b) {
    return reinterpret_cast<const int *>(from.blocks + int64_t(b) * kWalkBlockFloats + 6 * kWalkT);
  };
  /* Children per block, known only to its parent. */
  std::vector<int> count(blocks, 0);
  std::vector<std::pair<int, int>> todo = {{from.root_ref, from.root_info}};
  while (!todo.empty()) {
    const auto [b, info] = todo.back();
    todo.pop_back();
    count[size_t(b)] = info & 0xff;
    const int *refs = refs_of(b);
    for (int k = 0; k < count[size_t(b)]; k++) {
      if (refs[k] >= 0) {
        todo.push_back({refs[k], refs[kWalkT + k]});
      }
    }
  }
  std::vector<int> leaves(blocks, 0), at(blocks, 0);
  int64_t size = 0;
  for (size_t b = 0; b < blocks; b++) {
    for (int k = 0; k < count[b]; k++) {
      leaves[b] += refs_of(int(b))[k] < 0;
    }
    at[b] = int(size);
    size += kWalkBlockFloats + 9 * leaves[b];
  }
  InBlockTree out;
  out.floats.assign(size_t(size), 0.0f);
  for (size_t b = 0; b < blocks; b++) {
    float *block = out.floats.data() + at[b];
    std::copy_n(from.blocks + int64_t(b) * kWalkBlockFloats, kWalkBlockFloats, block);
    int *refs = reinterpret_cast<int *>(block + 6 * kWalkT), *infos = refs + kWalkT;
    for (int k = 0, leaf = 0; k < count[b]; k++) {
      if (refs[k] >= 0) {
        infos[k] = (infos[k] & 0x3ff) | (leaves[size_t(refs[k])] << kInBlockLeavesShift);
        refs[k] = at[size_t(refs[k])];
        continue;
      }
      const float *co = reinterpret_cast<const float *>(
          from.records + (-1 - int64_t(refs[k])) * from.record_bytes);
      std::copy_n(co, 9, block + kWalkBlockFloats + 9 * leaf);
      refs[k] = -1 - leaf++;
    }
  }
  out.root_ref = at[size_t(from.root_ref)];
  out.root_info = from.root_info & 0x3ff;
  return out;
}

/* Walk and tree as named; counters: blocks entered and triangles measured per ray, and rays
 * whose face differs from the program's (not grazing an edge). */
template <bool NearestFirst, bool LeafBlocks, int SahLeafFaces, bool Cached = false,
          TriTest Test = TriTest::divide_first, TriStore Store = TriStore::records,
          bool FmaSlabs = false, bool LeafTris4 = false>
void BM_FaceTreeRaycast_Variant(benchmark::State &state)
{
  if (!CPU_has_avx2_fma()) {
    state.SkipWithError("the walks apart need AVX2 and FMA");
    return;
  }
  if (SahLeafFaces > 0 && (bunny_sah_tree(SahLeafFaces).levels + 1) * (kWalkT - 1) >= kWalkStack) {
    state.SkipWithError("the tree is too deep for the walk's stack");
    return;
  }
  DerivedMesh *dm = bunny_derived_mesh(bunny());
  BVHTreeFromMesh data;
  QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, kWalkT, 26);
  static_assert(SahLeafFaces == 0 || Store == TriStore::records, "SAH trees keep records");
  static_assert(!LeafTris4 || SahLeafFaces > 1, "four faces a leaf");
  const InBlockTree in_block =
      Store == TriStore::in_block ? build_in_block_tree(data.tree) : InBlockTree{};
  WalkTree tree = SahLeafFaces > 0              ? bunny_sah_tree(SahLeafFaces).view()
                  : Store == TriStore::in_block ? in_block.view()
                                                : walk_tree_of(data.tree);
  tree.faces = CDDM_face_array(dm);
  tree.verts = CDDM_vert_array(dm);
  const BunnyRays &r = Cached ? cached_rays() : rays();
  /* The same face as the program's walk, or a graze of an edge where either is right. */
  int differ = 0;
  WalkCounts counts;
  for (size_t i = 0; i < r.origin.size(); i++) {
    BVHRayResult ref = {-1, {0, 0, 0}, {0, 0, 0}, 1e30f};
    QVI_bvhtree_raycast(data.tree, r.origin[i].data(), r.dir[i].data(), 0.0f, &ref,
                        data.raycast_callback, &data);
    const WalkHit hit = walk_variant<NearestFirst, LeafBlocks, Test, Store, FmaSlabs, LeafTris4>(
        tree, r.origin[i].data(), r.dir[i].data(), &counts);
    differ += hit.index != ref.index && std::fabs(hit.dist - ref.dist) > 1e-5f * ref.dist;
  }
  if (differ > int(r.origin.size()) / 100) {
    state.SkipWithError((std::to_string(differ) + " rays hit otherwise than the tree's").c_str());
    dm->release(dm);
    return;
  }
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < r.origin.size(); i++) {
      hits += walk_variant<NearestFirst, LeafBlocks, Test, Store, FmaSlabs, LeafTris4>(
                  tree, r.origin[i].data(), r.dir[i].data())
                  .index >= 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["differ"] = differ;
  state.counters["blocks"] = double(counts.blocks) / double(r.origin.size());
  state.counters["tris"] = double(counts.triangles) / double(r.origin.size());
  state.counters["faces"] = double(bunny().tris.size());
  state.counters["block_kib"] =
      SahLeafFaces > 0 ? double(bunny_sah_tree(SahLeafFaces).blocks.size() * sizeof(float)) / 1024.0
      : Store == TriStore::in_block ? double(in_block.floats.size() * sizeof(float)) / 1024.0
          : double(data.tree->totbranch) * kWalkBlockFloats * sizeof(float) / 1024.0;
  state.SetItemsProcessed(state.iterations() * int64_t(r.origin.size()));
  dm->release(dm);
}
BENCHMARK(BM_FaceTreeRaycast_Variant<false, false, 0>)->Name("BM_FaceTreeRaycast_Apart/median/main_axis/face_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<true, false, 0>)->Name("BM_FaceTreeRaycast_Apart/median/nearest_first/face_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<false, true, 0>)->Name("BM_FaceTreeRaycast_Apart/median/main_axis/block_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<true, true, 0>)->Name("BM_FaceTreeRaycast_Apart/median/nearest_first/block_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<false, false, 1>)->Name("BM_FaceTreeRaycast_Apart/sah/main_axis/face_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<true, false, 1>)->Name("BM_FaceTreeRaycast_Apart/sah/nearest_first/face_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<false, false, 4>)->Name("BM_FaceTreeRaycast_Apart/sah/main_axis/four_face_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<true, false, 4>)->Name("BM_FaceTreeRaycast_Apart/sah/nearest_first/four_face_leaves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<false, false, 0, true>)->Name("BM_FaceTreeRaycast_Apart_Cached/median/main_axis/face_leaves")->Unit(benchmark::kMillisecond);
/* The fixed arithmetic and storage one at a time and together, on the program's tree and walk. */
constexpr TriTest kFirst = TriTest::divide_first, kLast = TriTest::divide_last;
constexpr TriStore kRecords = TriStore::records, kMesh = TriStore::mesh, kInBlock = TriStore::in_block;
#define QV_FACE_TREE_ARITH(cached, test, store, fma, name)                                          \
  BENCHMARK(BM_FaceTreeRaycast_Variant<false, false, 0, cached, test, store, fma>)                 \
      ->Name(std::string(cached ? "BM_FaceTreeRaycast_Apart_Cached" : "BM_FaceTreeRaycast_Apart") + \
             "/median/main_axis/face_leaves/" name)                                                 \
      ->Unit(benchmark::kMillisecond)
QV_FACE_TREE_ARITH(false, kFirst, kMesh, false, "mesh_arrays");
QV_FACE_TREE_ARITH(false, kLast, kRecords, false, "divide_last");
QV_FACE_TREE_ARITH(false, kFirst, kInBlock, false, "in_block");
QV_FACE_TREE_ARITH(false, kLast, kInBlock, false, "divide_last/in_block");
QV_FACE_TREE_ARITH(false, kFirst, kRecords, true, "fma_slabs");
QV_FACE_TREE_ARITH(false, kLast, kInBlock, true, "divide_last/in_block/fma_slabs");
QV_FACE_TREE_ARITH(true, kLast, kRecords, false, "divide_last");
QV_FACE_TREE_ARITH(true, kFirst, kInBlock, false, "in_block");
QV_FACE_TREE_ARITH(true, kLast, kInBlock, false, "divide_last/in_block");
QV_FACE_TREE_ARITH(true, kFirst, kRecords, true, "fma_slabs");
QV_FACE_TREE_ARITH(true, kLast, kInBlock, true, "divide_last/in_block/fma_slabs");
BENCHMARK(BM_FaceTreeRaycast_Variant<true, false, 4, true>)->Name("BM_FaceTreeRaycast_Apart_Cached/sah/nearest_first/four_face_leaves")->Unit(benchmark::kMillisecond);
/* The SAH tree of four faces a leaf with the leaf's faces tested side by side, as Embree does. */
BENCHMARK(BM_FaceTreeRaycast_Variant<true, false, 4, false, TriTest::divide_first, TriStore::records, false, true>)->Name("BM_FaceTreeRaycast_Apart/sah/nearest_first/four_face_leaves/side_by_side")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<true, false, 4, true, TriTest::divide_first, TriStore::records, false, true>)->Name("BM_FaceTreeRaycast_Apart_Cached/sah/nearest_first/four_face_leaves/side_by_side")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeRaycast_Variant<true, false, 4, false, TriTest::divide_first, TriStore::records, true, true>)->Name("BM_FaceTreeRaycast_Apart/sah/nearest_first/four_face_leaves/side_by_side/fma_slabs")->Unit(benchmark::kMillisecond);

#endif

} // namespace
BENCHMARK_MAIN();
