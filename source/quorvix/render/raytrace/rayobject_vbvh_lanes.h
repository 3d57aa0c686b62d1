/* The wide tree's test of one child block on the walk: the lanes' box and face tests and the
 * pushes onto the traversal stack, which its checks run on blocks of their own too. Static:
 * each file that includes it has its own copy. */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "rayobject_vbvh_blocks.h"

/* A child whose box the ray passes: its entry distance is checked again on the pop against
 * the distance then, which only a hit meanwhile changes. */
struct VBVHEntry {
  /* The child's word of its block. */
  uintptr_t word;
  /* The largest entry distance, a NaN one left out (a NaN never exceeds the distance). */
  float enter;
};

/* A stack's entries moved to a block twice as large; the one they were in is freed unless it is
 * the caller's own. Out of line, so that no pointer to the stack itself escapes the walk. */
[[gnu::noinline]] static VBVHEntry *vbvh_stack_grown(VBVHEntry *entries, const VBVHEntry *local,
                                                     int count, int capacity)
{
  VBVHEntry *grown = static_cast<VBVHEntry *>(
      MEM_alloc_block(sizeof(VBVHEntry) * size_t(capacity) * 2, "vbvh traversal stack"));
  std::memcpy(grown, entries, sizeof(VBVHEntry) * size_t(count));
  if (entries != local) {
    MEM_free_block(entries);
  }
  return grown;
}

/* The traversal stack: the caller's entries (on the call's stack), moved to a growing block
 * beyond. Its address is never taken out of line, so that its count and entries stay in
 * registers on the walk rather than being stored and loaded again with every push and pop. */
struct VBVHStack {
  VBVHEntry *entries;
  const VBVHEntry *local;
  int capacity;
  int count = 0;

  VBVHStack(VBVHEntry *buffer, int size) : entries(buffer), local(buffer), capacity(size) {}
  VBVHStack(const VBVHStack &) = delete;
  VBVHStack &operator=(const VBVHStack &) = delete;
  ~VBVHStack()
  {
    if (entries != local) {
      MEM_free_block(entries);
    }
  }
  void grow()
  {
    entries = vbvh_stack_grown(entries, local, count, capacity);
    capacity *= 2;
  }
};

static VBVHf4 f4_splat(float x)
{
  return VBVHf4{x, x, x, x};
}

/* The ray's slab terms spread over the lanes, made once per walk: a cast into a nested object
 * puts the ray back as it was. */
struct VBVHLaneRay {
  VBVHf4 start[3], inv_dir[3], dir[3];
  int row[6];
  /* The rows' byte offsets in a block of four lanes, where most blocks are of four. */
  ptrdiff_t row4[6];

  explicit VBVHLaneRay(const RayQuery *q)
  {
    for (int a = 0; a < 3; a++) {
      start[a] = f4_splat(q->start[a]);
      inv_dir[a] = f4_splat(q->inv_dir[a]);
      dir[a] = f4_splat(q->dir[a]);
    }
    for (int i = 0; i < 6; i++) {
      row[i] = q->box_index[i];
      row4[i] = ptrdiff_t(row[i]) * 4 * ptrdiff_t(sizeof(float));
    }
  }
};

static int lane_bits(VBVHi4 mask)
{
  return __builtin_ia32_movmskps(reinterpret_cast<VBVHf4>(mask));
}

/* What the lanes' face test found: each lane's u, v and distance for the triangle it passes,
 * and the lanes that pass by a quad's second triangle. */
struct VBVHLaneHits {
  VBVHf4 u, v, t;
  int second;
  /* The lanes that are quads: one whose first triangle passed may still hit by its second
   * once a nearer hit has put the first out of reach. */
  int quads;
};

/* How the walk takes the faces the lanes pass. The lanes' arithmetic is the exact test's, so
 * when no skip rule applies only the origin rule is left, which the block's rows of instances
 * and faces decide. */
struct VBVHFaceMode {
  enum { exact, lanes } how;

  explicit VBVHFaceMode(const RayQuery *q) : how(q->skip ? exact : lanes) {}
};

/* The faces in pass, in lane order, as the exact face test takes them; true when a shadow ray
 * has its hit. */
[[gnu::always_inline]] static inline bool confirm_faces(const uintptr_t *words,
                                                        const VBVHFaceIds &ids, int pass,
                                                        const VBVHLaneHits &lane,
                                                        const VBVHFaceMode &mode,
                                                        RayQuery *query, int *hit)
{
  while (pass) {
    const int l = __builtin_ctz(unsigned(pass));
    pass &= pass - 1;
    RayAccelObject *handle = reinterpret_cast<RayAccelObject *>(words[l]);
    /* A nearer hit found since the lanes were tested: out of reach, unless a quad's second
     * triangle is nearer still. */
    const bool beyond = !(lane.t[l] < query->dist);
    if (mode.how == VBVHFaceMode::exact || (beyond && (lane.quads >> l & 1))) {
      if (ray_face_intersect(query, RE_rayaccel_address<TraceFace>(handle), handle)) {
        *hit = 1;
        if (query->mode == RE_RAY_SHADOW) {
          return true;
        }
      }
      continue;
    }
    if (beyond) {
      continue;
    }
    if (query->origin_instance == ids.instance[l] && query->origin_face == ids.face[l]) {
      continue;
    }
    query->hit_instance = ids.instance[l];
    query->hit_face = ids.face[l];
    query->dist = lane.t[l];
    query->hit_part = short(lane.second >> l & 1 ? 2 : 1);
    query->u = lane.u[l];
    query->v = lane.v[l];
    query->previous_hit = handle;
    *hit = 1;
    if (query->mode == RE_RAY_SHADOW) {
      return true;
    }
  }
  return false;
}

/* An inner child's block starts loading whole: its header, boxes, words and a face block's
 * rows, which else wait on each other's loads one after the other. */
[[gnu::always_inline]] static inline void prefetch_block(const char *base, uintptr_t word)
{
  const char *at = base + word_offset(word);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 128);
  __builtin_prefetch(at + 192);
  __builtin_prefetch(at + 287);
}

/* The blocks of the inner children just pushed start loading: a block's first use would wait on
 * memory otherwise, the tree being larger than the caches. */
[[gnu::always_inline]] static inline void prefetch_kept(const char *base, const uintptr_t *words,
                                                        int kept)
{
  while (kept) {
    const int l = __builtin_ctz(unsigned(kept));
    kept &= kept - 1;
    if (!word_is_leaf(words[l])) {
      prefetch_block(base, words[l]);
    }
  }
}

/* ray_face_intersect's geometric test of a triangle on four lanes, its operations in its order,
 * so that a lane passes exactly when the exact test's corners, edges and distance would. */
[[gnu::always_inline]] static inline int face_lanes_pass(const float *face_rows, int lanes, int j,
                                                        const VBVHLaneRay &ray, float dist,
                                                        int quads, VBVHLaneHits *r_hits)
{
  VBVHf4 c3[3], t0[3], t1[3];
  for (int a = 0; a < 3; a++) {
    std::memcpy(&c3[a], face_rows + a * lanes + j, 16);
    std::memcpy(&t0[a], face_rows + (3 + a) * lanes + j, 16);
    std::memcpy(&t1[a], face_rows + (6 + a) * lanes + j, 16);
  }
  const VBVHf4 *r = ray.dir;
  const VBVHf4 x0 = r[1] * t1[2] - r[2] * t1[1];
  const VBVHf4 x1 = r[2] * t1[0] - r[0] * t1[2];
  const VBVHf4 x2 = r[0] * t1[1] - r[1] * t1[0];
  const VBVHf4 m0 = ray.start[0] - c3[0], m1 = ray.start[1] - c3[1], m2 = ray.start[2] - c3[2];
  const VBVHf4 d1 = m0 * x0 + m1 * x1 + m2 * x2;
  const VBVHf4 eps = f4_splat(1.1920929e-7f), low = f4_splat(-(1.0f + 1.1920929e-7f));
  /* The triangle of edge e from the third corner (t0, or a quad's t2 for its second one). */
  const auto triangle_pass = [&](const VBVHf4 e[3], VBVHf4 &u, VBVHf4 &v, VBVHf4 &t) {
    const VBVHf4 det = e[0] * x0 + e[1] * x1 + e[2] * x2;
    const VBVHf4 k = f4_splat(1.0f) / det;
    u = d1 * k;
    const VBVHf4 q0 = m1 * e[2] - m2 * e[1];
    const VBVHf4 q1 = m2 * e[0] - m0 * e[2];
    const VBVHf4 q2 = m0 * e[1] - m1 * e[0];
    v = k * (q0 * r[0] + q1 * r[1] + q2 * r[2]);
    t = k * (q0 * t1[0] + q1 * t1[1] + q2 * t1[2]);
    return lane_bits((det != f4_splat(0.0f)) & (u < eps) & (u > low) & (v < eps) &
                     (u + v > low) & (t > -eps) & (t < f4_splat(dist)));
  };
  int bits = triangle_pass(t0, r_hits->u, r_hits->v, r_hits->t);
  r_hits->second = 0;
  r_hits->quads = quads;
  if (quads & ~bits) {
    VBVHf4 t2[3];
    for (int a = 0; a < 3; a++) {
      std::memcpy(&t2[a], face_rows + (9 + a) * lanes + j, 16);
    }
    VBVHf4 u2, v2, tt2;
    /* A quad's second triangle counts only where its first one missed. */
    const int second = triangle_pass(t2, u2, v2, tt2) & quads & ~bits;
    if (second) {
      const VBVHi4 take = (VBVHi4{1, 2, 4, 8} & VBVHi4{second, second, second, second}) != 0;
      r_hits->u = take ? u2 : r_hits->u;
      r_hits->v = take ? v2 : r_hits->v;
      r_hits->t = take ? tt2 : r_hits->t;
      r_hits->second = second;
      bits |= second;
    }
  }
  return bits;
}

/* The slab test of ray_box_hit on four children at once: the same operations lane by lane, the
 * distance test left to the pop. Triangles among the children that the ray's box test passes are
 * tested at once; true when a shadow ray has its hit. */
template<int FixedLanes, bool Branchless>
[[gnu::always_inline]] static inline bool vbvh_push_lanes(const char *base,
                                                          const VBVHBlock *block,
                                                          const VBVHLaneRay &ray, VBVHStack &stack,
                                                          const VBVHFaceMode &mode, RayQuery *query,
                                                          int *hit)
{
  const int lanes = FixedLanes ? FixedLanes : block->lanes;
  const float *rows = block_rows(block);
  while (stack.count + lanes > stack.capacity) {
    stack.grow();
  }
  const VBVHf4 sx = ray.start[0], sy = ray.start[1], sz = ray.start[2];
  const VBVHf4 ix = ray.inv_dir[0], iy = ray.inv_dir[1], iz = ray.inv_dir[2];
  const float *r1x = rows + ray.row[0] * lanes, *r2x = rows + ray.row[1] * lanes;
  const float *r1y = rows + ray.row[2] * lanes, *r2y = rows + ray.row[3] * lanes;
  const float *r1z = rows + ray.row[4] * lanes, *r2z = rows + ray.row[5] * lanes;
  const VBVHf4 zero = f4_splat(0.0f), lowest = f4_splat(-INFINITY);
  const uintptr_t *words = block_words(block);
  for (int j = 0; j < (FixedLanes ? FixedLanes : block->count); j += 4) {
    VBVHf4 b1x, b2x, b1y, b2y, b1z, b2z;
    std::memcpy(&b1x, r1x + j, 16);
    std::memcpy(&b2x, r2x + j, 16);
    std::memcpy(&b1y, r1y + j, 16);
    std::memcpy(&b2y, r2y + j, 16);
    std::memcpy(&b1z, r1z + j, 16);
    std::memcpy(&b2z, r2z + j, 16);
    const VBVHf4 t1x = (b1x - sx) * ix, t2x = (b2x - sx) * ix;
    const VBVHf4 t1y = (b1y - sy) * iy, t2y = (b2y - sy) * iy;
    const VBVHf4 t1z = (b1z - sz) * iz, t2z = (b2z - sz) * iz;
    const VBVHi4 miss = (t1x > t2y) | (t1y > t2x) | (t1x > t2z) | (t2x < t1z) | (t1y > t2z) |
                        (t2y < t1z) | (t2x < zero) | (t2y < zero) | (t2z < zero);
    VBVHf4 enter = t1x == t1x ? t1x : lowest;
    enter = t1y > enter ? t1y : enter;
    enter = t1z > enter ? t1z : enter;
    const int n = std::min(4, block->count - j);
    const int faces = (block->face_lanes >> j) & 0xf;
    if (faces) {
      const int reached = faces & ~lane_bits(miss) & ~lane_bits(enter > f4_splat(query->dist)) &
                          ((1 << n) - 1);
      VBVHLaneHits lane;
      const float *face_rows = block_face_rows(block);
      int pass = reached ? reached & face_lanes_pass(face_rows, lanes, j, ray, query->dist,
                                                     (block->quad_lanes >> j) & 0xf, &lane)
                         : 0;
      const VBVHFaceIds ids = block_face_ids(face_rows, lanes, block->quad_lanes);
      if (confirm_faces(words + j, {ids.instance + j, ids.face + j}, pass, lane, mode, query,
                        hit)) {
        return true;
      }
    }
    /* The branches: over all four lanes, those past the children never kept (a loop of fixed
     * length; the lanes lie within the block). Without: over the children only, measured faster
     * so. The room for the lanes was made above. */
    if (Branchless) {
      for (int l = 0; l < n; l++) {
        stack.entries[stack.count] = {words[j + l], enter[l]};
        stack.count += (miss[l] || (faces >> l & 1)) ? 0 : 1;
      }
      prefetch_kept(base, words + j, ~(lane_bits(miss) | faces) & ((1 << n) - 1));
    }
    else {
      /* The nearest child is pushed last, so that it is walked first and its hits cut the
       * distance before the farther ones are popped. */
      VBVHEntry kept[4];
      int k = 0;
      for (int l = 0; l < 4; l++) {
        if (l < n && !miss[l] && !(faces >> l & 1)) {
          const VBVHEntry e = {words[j + l], enter[l]};
          int at = k++;
          while (at > 0 && kept[at - 1].enter < e.enter) {
            kept[at] = kept[at - 1];
            at--;
          }
          kept[at] = e;
        }
      }
      for (int l = 0; l < k; l++) {
        stack.entries[stack.count++] = kept[l];
      }
      prefetch_kept(base, words + j, ~(lane_bits(miss) | faces) & ((1 << n) - 1));
    }
  }
  return false;
}

/* A block of triangles only: each lane's face test, the exact test for those that pass. Four
 * fixed lanes (a block its word marks) place the words and face rows without the header. */
template<int FixedLanes = 0>
[[gnu::always_inline]] static inline bool vbvh_test_faces(const VBVHBlock *block,
                                                          const VBVHLaneRay &ray,
                                                          VBVHFaceMode &mode, RayQuery *query,
                                                          int *hit)
{
  const int lanes = FixedLanes ? FixedLanes : block->lanes;
  const uintptr_t *words = FixedLanes ? reinterpret_cast<const uintptr_t *>(block + 1) :
                                        block_words(block);
  const float *face_rows = reinterpret_cast<const float *>(words + lanes);
  for (int j = 0; j < (FixedLanes ? FixedLanes : block->count); j += 4) {
    const int n = std::min(4, block->count - j);
    VBVHLaneHits lane;
    int pass = face_lanes_pass(face_rows, lanes, j, ray, query->dist,
                               (block->quad_lanes >> j) & 0xf, &lane) &
               ((1 << n) - 1);
    if (pass) {
      const VBVHFaceIds ids = block_face_ids(face_rows, lanes, block->quad_lanes);
      if (confirm_faces(words + j, {ids.instance + j, ids.face + j}, pass, lane, mode, query,
                        hit)) {
        return true;
      }
    }
  }
  return false;
}

/* Most blocks hold up to four children: for them the row offsets are constants and the lane loop
 * runs once. Branchless writes every lane and keeps those the ray passes, which pays for
 * incoherent rays (shadow and occlusion rays over a hemisphere), whose outcomes no predictor
 * guesses; a coherent bundle of camera rays is faster with the branch. Both push the same. */
template<bool Branchless>
[[gnu::always_inline]] static inline bool vbvh_push_hits(const char *base, size_t at,
                                                         const VBVHLaneRay &ray, VBVHStack &stack,
                                                         VBVHFaceMode &mode, RayQuery *query,
                                                         int *hit)
{
  const VBVHBlock *block = reinterpret_cast<const VBVHBlock *>(base + at);
  if (block->box_rows == 0) {
    return vbvh_test_faces(block, ray, mode, query, hit);
  }
  if (block->lanes == 4) {
    return vbvh_push_lanes<4, Branchless>(base, block, ray, stack, mode, query, hit);
  }
  if (block->lanes == 8) {
    return vbvh_push_lanes<8, Branchless>(base, block, ray, stack, mode, query, hit);
  }
  return vbvh_push_lanes<0, Branchless>(base, block, ray, stack, mode, query, hit);
}
