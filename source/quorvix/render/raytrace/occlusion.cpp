/* The approximate occlusion tree: build, its packed copy for the lookups, correction passes,
 * strand surfaces and the per-thread pixel cache. */
#include "occlusion.h"
#include "occlusion_tree.h"
#include "render_intern.h"
#include "material_shade.h"
#include "shading_point.h"
#include "strand.h"
#include "tile_shading.h"
#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"

#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int occ_arena_nodes = 32768;
constexpr int occ_build_threads = 8;
constexpr int occ_threaded_faces = 10000;
constexpr short wo_ao_falloff = 1;
constexpr short wo_ao_pixel_cache = 4;
constexpr short ao_plain = 0;
constexpr int ma_only_shadow = 0x400;
constexpr int wo_indirect_lighting = 0x80;

// One cached pixel. co, n and dist2 decide whether a shading point may reuse it: dist2 adds the
// squared lengths of the two pixel derivatives, so the tolerated distance grows with the pixel's
// size on the surface. intensity is the largest of the nine stored colour values.
struct OcclusionCacheSample {
  float co[3], n[3];
  float ao[3], env[3], indirect[3];
  float intensity, dist2;
  int x, y, filled;
};

} // namespace

// One thread's pixel rectangle. x and y are its window origin, sample holds w * h records row by
// row, and step is the grid spacing of the prefilled samples. A step of 0 switches lookups off.
struct OcclusionCache {
  OcclusionCacheSample *sample;
  int x, y, w, h, step;
};

/* ---- Faces ---- */

namespace
{
struct OccFaceGeom {
  float c[4][3];
  int corners;
};
} // namespace

static RenderFace *occ_face_get(RenderSession *re, const OcclusionFace &f,
                                ObjectInstanceRen **obi_out)
{
  ObjectInstanceRen *obi = &re->instances[f.obi];
  *obi_out = obi;
  return findOrAddVlak(obi->object_ren, f.facenr);
}

static void occ_face_corners(RenderSession *re, const OcclusionFace &f, OccFaceGeom *g)
{
  ObjectInstanceRen *obi;
  RenderFace *face = occ_face_get(re, f, &obi);
  const RenderVertex *v[4] = {face->v1, face->v2, face->v3, face->v4};
  g->corners = face->v4 ? 4 : 3;
  for (int i = 0; i < g->corners; i++) {
    QVI_v3_copy(g->c[i], v[i]->co);
    if (obi->flag & R_INST_TRANSFORMED) {
      QVI_m4_transform_point(obi->mat, g->c[i]);
    }
  }
}

// A quad takes the midpoint of its 0-2 diagonal, so (0,0) (4,0) (4,2) (0,2) gives (2,1). The tree
// is split by these points, not by the face corners.
static void occ_face_centre(RenderSession *re, const OcclusionFace &f, float co[3])
{
  OccFaceGeom g;
  occ_face_corners(re, f, &g);
  if (g.corners == 4) {
    QVI_v3_lerp(co, g.c[0], g.c[2], 0.5f);
  }
  else {
    QVI_v3_centroid_tri(co, g.c[0], g.c[1], g.c[2]);
  }
}

// The stored face normal is turned round, and the callers depend on that sign: the correction
// passes negate this result again, while the bounces use it as it is.
static void occ_face_normal(RenderSession *re, const OcclusionFace &f, float n[3])
{
  ObjectInstanceRen *obi;
  RenderFace *face = occ_face_get(re, f, &obi);
  n[0] = -face->no[0];
  n[1] = -face->no[1];
  n[2] = -face->no[2];
  if (obi->flag & R_INST_TRANSFORMED) {
    QVI_m3_transform_v3(obi->normal_matrix, n);
  }
}

static float occ_face_area(RenderSession *re, const OcclusionFace &f)
{
  OccFaceGeom g;
  occ_face_corners(re, f, &g);
  if (g.corners == 4) {
    return QVI_v3_tri_area(g.c[0], g.c[1], g.c[2]) + QVI_v3_tri_area(g.c[0], g.c[2], g.c[3]);
  }
  return QVI_v3_tri_area(g.c[0], g.c[1], g.c[2]);
}

/* ---- Spherical harmonics ---- */

static void occ_sh_from_direction(float sh[9], const float d[3], float w)
{
  // Nine spherical harmonic values up to degree 2 for a unit direction d. They are linear in w, so
  // area-weighted faces can simply be added up. For d = (0, 0, 1) and w = 2, sh[0] is 0.564, sh[2]
  // is 0.977, sh[6] is 1.262 and the rest are 0.
  const float x = d[0], y = d[1], z = d[2];
  sh[0] = 0.282095f * w;
  sh[1] = 0.488603f * y * w;
  sh[2] = 0.488603f * z * w;
  sh[3] = 0.488603f * x * w;
  sh[4] = 1.092548f * x * y * w;
  sh[5] = 1.092548f * y * z * w;
  sh[6] = 0.315392f * (3.0f * z * z - 1.0f) * w;
  sh[7] = 1.092548f * x * z * w;
  sh[8] = 0.546274f * (x * x - y * y) * w;
}

/* ---- Build ---- */

int occ_range_split(OcclusionFace *face, float (*co)[3], int begin, int end)
{
  float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
  for (int a = begin; a < end; a++) {
    for (int i = 0; i < 3; i++) {
      mn[i] = std::min(mn[i], co[a][i]);
      mx[i] = std::max(mx[i], co[a][i]);
    }
  }
  float ext[3] = {mx[0] - mn[0], mx[1] - mn[1], mx[2] - mn[2]};
  if (begin >= end) {
    ext[0] = -1.0f;
  }
  int axis;
  if (ext[2] > std::max(ext[0], ext[1])) {
    axis = 2;
  }
  else if (ext[1] > ext[0]) {
    axis = 1;
  }
  else {
    axis = 0;
  }
  // The cut is the middle of the box, not the median, so the halves can be uneven: x values 0, 1,
  // 2 and 10 give mid 5 and return begin + 3. When all points coincide, nothing exceeds mid and
  // the result is end.
  const float mid = (mn[axis] + mx[axis]) * 0.5f;
  int i = begin, j = end;
  // Entries before i are at most mid, entries from j on are above it. A point swapped in from j -
  // 1 has not been examined yet, so i stays put for it.
  while (i < j) {
    if (co[i][axis] > mid) {
      // face and co are parallel arrays and must be swapped together.
      std::swap(face[i], face[j - 1]);
      float tmp[3];
      QVI_v3_copy(tmp, co[i]);
      QVI_v3_copy(co[i], co[j - 1]);
      QVI_v3_copy(co[j - 1], tmp);
      j--;
    }
    else {
      i++;
    }
  }
  return j;
}

// Part b runs from starts[b] to starts[b + 1], the last one to end. The starts never decrease, but
// neighbours may be equal, which marks an empty part.
void occ_range_split8(OcclusionFace *face, float (*co)[3], int begin, int end, int starts[8])
{
  int m = occ_range_split(face, co, begin, end);
  if (m == begin || m == end) {
    // Coincident centres leave one side empty. Cutting by index instead gives both sides some
    // faces, so the recursion in occ_node_build always gets smaller ranges; ten equal points split
    // into 5 and 5.
    m = (begin + end) / 2;
  }
  const int m1 = occ_range_split(face, co, begin, m);
  const int m2 = occ_range_split(face, co, m, end);
  const int m11 = occ_range_split(face, co, begin, m1);
  const int m12 = occ_range_split(face, co, m1, m);
  const int m21 = occ_range_split(face, co, m, m2);
  const int m22 = occ_range_split(face, co, m2, end);
  const int s[8] = {begin, m11, m1, m12, m, m21, m2, m22};
  std::memcpy(starts, s, sizeof(s));
}

// The arena is shared by the build threads, so taking from it needs the lock. Its memory comes
// zeroed, so a new node starts without children and with childflag 0.
static OccNode *occ_node_new(OcclusionTree *tree)
{
  if (tree->dothreadedbuild) {
    QVI_threads_lock_global(QVI_LOCK_GENERAL);
  }
  OccNode *node = static_cast<OccNode *>(QVI_memarena_take(tree->arena, sizeof(OccNode)));
  if (tree->dothreadedbuild) {
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  }
  return node;
}

static void occ_node_build(OcclusionTree *tree, OccNode *node, int begin, int end, int depth);

namespace
{
struct OccBuildJob {
  OcclusionTree *tree;
  int begin, end, depth;
  OccNode *node;
};
} // namespace

static void *occ_build_thread(void *data)
{
  OccBuildJob *job = static_cast<OccBuildJob *>(data);
  occ_node_build(job->tree, job->node, job->begin, job->end, job->depth);
  return nullptr;
}

// Largest squared distance from co to a face centre or node centre below node. It reads tree->co,
// so it must run before occ_tree_new releases that array.
static float occ_node_radius(const OcclusionTree *tree, const OccNode *node, const float co[3])
{
  float r = 0.0f;
  for (int b = 0; b < 8; b++) {
    if (node->childflag & (1 << b)) {
      r = std::max(r, QVI_v3_dist_sq(co, tree->co[node->child[b].face]));
    }
    else if (node->child[b].node) {
      r = std::max(r, QVI_v3_dist_sq(co, node->child[b].node->co));
      r = std::max(r, occ_node_radius(tree, node->child[b].node, co));
    }
  }
  return r;
}

// Fills a zeroed node from the faces begin to end - 1; the root has depth 1. The range is first
// reordered in place, then the children are built, and the sums at the end read the finished
// children. Threads work on disjoint ranges, so face and co need no lock.
static void occ_node_build(OcclusionTree *tree, OccNode *node, int begin, int end, int depth)
{
  RenderSession *re = tree->re;
  node->occlusion = 1.0f;
  if (end - begin > 8) {
    int starts[8];
    occ_range_split8(tree->face, tree->co, begin, end, starts);
    OccBuildJob jobs[8];
    int jobcount = 0;
    for (int b = 0; b < 8; b++) {
      const int sb = starts[b], se = b == 7 ? end : starts[b + 1];
      if (se == sb) {
        node->child[b].node = nullptr;
      }
      else if (se - sb == 1) {
        // A single face needs no node of its own. The childflag bit tells readers to take
        // child[b].face and not child[b].node.
        node->child[b].face = sb;
        node->childflag |= 1 << b;
      }
      else {
        OccNode *child = occ_node_new(tree);
        node->child[b].node = child;
        if (tree->dothreadedbuild) {
          QVI_threads_lock_global(QVI_LOCK_GENERAL);
        }
        // maxdepth later sizes the lookup stacks. It is shared by the build threads, hence the
        // lock, which occ_node_new has already released by now.
        tree->maxdepth = std::max(tree->maxdepth, depth + 1);
        if (tree->dothreadedbuild) {
          QVI_threads_unlock_global(QVI_LOCK_GENERAL);
        }
        if (depth == 1 && tree->dothreadedbuild) {
          jobs[jobcount++] = {tree, sb, se, depth + 1, child};
        }
        else {
          occ_node_build(tree, child, sb, se, depth + 1);
        }
      }
    }
    if (jobcount) {
      ListBase threads = {nullptr, nullptr};
      QVI_threads_init(&threads, occ_build_thread, tree->totbuildthread);
      for (int j = 0; j < jobcount; j++) {
        /* A job whose thread cannot start is built here rather than left zeroed. */
        if (!QVI_threads_insert(&threads, &jobs[j])) {
          occ_build_thread(&jobs[j]);
        }
      }
      // The wait must come before the sums below, which read the children, and before jobs goes
      // out of scope.
      QVI_threads_end(&threads);
    }
  }
  else {
    for (int b = begin; b < end; b++) {
      node->child[b - begin].face = b;
      node->childflag |= 1 << (b - begin);
    }
  }

  float co[3] = {0, 0, 0};
  node->area = 0.0f;
  std::memset(node->sh, 0, sizeof(node->sh));
  for (int b = 0; b < 8; b++) {
    if (node->childflag & (1 << b)) {
      const int a = node->child[b].face;
      float n[3], sh[9];
      const float area = occ_face_area(re, tree->face[a]);
      occ_face_normal(re, tree->face[a], n);
      occ_sh_from_direction(sh, n, area);
      for (int i = 0; i < 9; i++) {
        node->sh[i] += sh[i];
      }
      QVI_v3_madd(co, co, tree->co[a], area);
      node->area += area;
    }
    else if (node->child[b].node) {
      const OccNode *child = node->child[b].node;
      // Child coefficients are still area-weighted sums here, so plain addition is right;
      // occ_node_normalise divides them once the whole tree is done.
      for (int i = 0; i < 9; i++) {
        node->sh[i] += child->sh[i];
      }
      QVI_v3_madd(co, co, child->co, child->area);
      node->area += child->area;
    }
  }
  // The centre is the area-weighted mean: areas 1 and 3 at x = 0 and x = 4 give 12 / 4 = 3. With
  // no area at all it stays at the origin.
  if (node->area != 0.0f) {
    QVI_v3_scale(co, co, 1.0f / node->area);
  }
  QVI_v3_copy(node->co, co);
  node->dco = occ_node_radius(tree, node, node->co);
}

// Must run once, after the build: a parent adds up its children's undivided sums, and a second run
// would divide by the area again.
static void occ_node_normalise(OccNode *node)
{
  if (node->area != 0.0f) {
    for (float &c : node->sh) {
      c /= node->area;
    }
  }
  for (int b = 0; b < 8; b++) {
    if (!(node->childflag & (1 << b)) && node->child[b].node) {
      occ_node_normalise(node->child[b].node);
    }
  }
}

// Distance from co to the farthest face corner below node. Unlike dco it measures corners, not
// centres, and comes back as a plain length, hence the squaring of the child result.
static float occ_node_bound(const OcclusionTree *tree, const OccNode *node, const float co[3])
{
  float d2 = 0.0f;
  for (int b = 0; b < 8; b++) {
    if (node->childflag & (1 << b)) {
      const OccWalkFace &g = tree->walk_face[node->child[b].face];
      for (int i = 0; i < g.corners; i++) {
        d2 = std::max(d2, QVI_v3_dist_sq(g.c[i], co));
      }
    }
    else if (node->child[b].node) {
      const float r = occ_node_bound(tree, node->child[b].node, co);
      d2 = std::max(d2, r * r);
    }
  }
  return std::sqrt(d2);
}

static void occ_node_bounds_set(const OcclusionTree *tree, OccNode *node)
{
  // The slight enlargement keeps rounding from making the bound shorter than the true distance.
  node->bound = occ_node_bound(tree, node, node->co) * 1.0001f + 1e-6f;
  for (int b = 0; b < 8; b++) {
    if (!(node->childflag & (1 << b)) && node->child[b].node) {
      occ_node_bounds_set(tree, node->child[b].node);
    }
  }
}

// Area-weighted means of occlusion and radiance, from the leaves up. It has to run again whenever
// tree->occlusion or tree->rad changes, or the node values go stale. Areas 1 and 3 with occlusion
// 1 and 0.6 give (1 + 1.8) / 4 = 0.7.
static void occ_node_sum(OcclusionTree *tree, OccNode *node)
{
  float occ = 0.0f, rad[3] = {0, 0, 0}, total = 0.0f;
  for (int b = 0; b < 8; b++) {
    if (node->childflag & (1 << b)) {
      const int a = node->child[b].face;
      const float area = tree->facecache[a].area;
      occ += area * tree->occlusion[a];
      if (tree->rad) {
        QVI_v3_madd(rad, rad, tree->rad[a], area);
      }
      total += area;
    }
    else if (node->child[b].node) {
      OccNode *child = node->child[b].node;
      occ_node_sum(tree, child);
      occ += child->area * child->occlusion;
      QVI_v3_madd(rad, rad, child->rad, child->area);
      total += child->area;
    }
  }
  if (total != 0.0f) {
    occ /= total;
    QVI_v3_scale(rad, rad, 1.0f / total);
  }
  node->occlusion = occ;
  QVI_v3_copy(node->rad, rad);
  // Once the packed copy exists it must follow the nodes. Before that there is nothing to update,
  // and occ_walk_pack_node picks up the node values later.
  if (tree->walk_summary) {
    OccWalkSummary &ws = tree->walk_summary[node->walk];
    ws.occlusion = occ;
    QVI_v3_copy(ws.rad, rad);
  }
}

/* A zeroed block of n records on a cache line boundary, freed with the tree. */
template<typename T>
static T *occ_walk_alloc(OcclusionTree *tree, int slot, size_t n, const char *name)
{
  // The 64 spare bytes leave room to move the start up to a multiple of 64: a block at 1000 is
  // used from 1024. walk_blocks keeps the raw pointer, because that is the one to free.
  void *block = MEM_alloc_block_zeroed(n * sizeof(T) + 64, name);
  tree->walk_blocks[slot] = block;
  if (!block) {
    return nullptr;
  }
  const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t(63);
  return reinterpret_cast<T *>(at);
}

static int occ_node_count(const OccNode *node)
{
  int count = 1;
  for (int b = 0; b < 8; b++) {
    if (!(node->childflag & (1 << b)) && node->child[b].node) {
      count += occ_node_count(node->child[b].node);
    }
  }
  return count;
}

static float occ_face_reach(const OccWalkFace &f, const float co[3])
{
  float d2 = 0.0f;
  for (int i = 0; i < f.corners; i++) {
    d2 = std::max(d2, QVI_v3_dist_sq(f.c[i], co));
  }
  return std::sqrt(d2) * 1.0001f + 1e-6f;
}

// Numbers the nodes depth first. The caller sets node->walk before the call, and facecache,
// walk_face and the node bounds must be ready.
static void occ_walk_pack_node(OcclusionTree *tree, OccNode *node, int *next)
{
  OccWalkSummary &ws = tree->walk_summary[node->walk];
  std::memcpy(ws.sh, node->sh, sizeof(ws.sh));
  ws.area = node->area;
  ws.occlusion = node->occlusion;
  QVI_v3_copy(ws.rad, node->rad);
  OccWalkNode &wn = tree->walk[node->walk];
  for (int b = 0; b < 8; b++) {
    const float *co;
    if (node->childflag & (1 << b)) {
      const int a = node->child[b].face;
      co = tree->facecache[a].co;
      // Faces are stored as -(a + 1), so face 0 becomes -1 and face 4 becomes -5. Positive values
      // are node indices, and 0 is free to mean an empty slot, as the root is nobody's child.
      wn.child[b] = -(a + 1);
      const OccWalkFace &f = tree->walk_face[a];
      wn.reach[b] = occ_face_reach(f, co);
      OccWalkCorners &wc = tree->walk_corners[node->walk];
      for (int k = 0; k < 4; k++) {
        // A triangle repeats its third corner in the fourth place, so all four corner rows hold
        // valid points.
        const float *c = f.c[std::min(k, f.corners - 1)];
        wc.x[k][b] = c[0];
        wc.y[k][b] = c[1];
        wc.z[k][b] = c[2];
      }
    }
    else if (OccNode *child = node->child[b].node) {
      child->walk = (*next)++;
      co = child->co;
      wn.child[b] = child->walk;
      // Area and squared radius are both square lengths, so the larger one can stand for the
      // node's size. Face slots keep the zeroed size 0.
      wn.size[b] = std::max(child->area, child->dco);
      wn.reach[b] = child->bound;
      occ_walk_pack_node(tree, child, next);
    }
    else {
      continue;
    }
    wn.cx[b] = co[0];
    wn.cy[b] = co[1];
    wn.cz[b] = co[2];
  }
}

/* The packed copy of the built tree the lookups walk; its summaries follow the node sums. */
static void occ_walk_pack(OcclusionTree *tree)
{
  tree->walk_count = occ_node_count(tree->root);
  tree->walk = occ_walk_alloc<OccWalkNode>(tree, 0, size_t(tree->walk_count), "OcclusionWalk");
  tree->walk_summary = occ_walk_alloc<OccWalkSummary>(tree, 1, size_t(tree->walk_count),
                                                      "OcclusionWalkSummary");
  tree->walk_corners = occ_walk_alloc<OccWalkCorners>(tree, 3, size_t(tree->walk_count),
                                                      "OcclusionWalkCorners");
  int next = 1;
  tree->root->walk = 0;
  occ_walk_pack_node(tree, tree->root, &next);
}

// A face without a material stays out of the tree. Both face loops in occ_tree_new rely on this
// test giving the same answer, as the first one sizes the arrays for the second.
static bool occ_face_casts(const RenderFace *face)
{
  const Material *ma = face->mat;
  return ma && (ma->shade_flag & MA_SHADE_APPROX_OCCLUSION) && ma->material_type == 0;
}

/* ---- Face radiance ---- */

/* The face lit by the material loop at one point, looked at along the view from the camera. */
static void occ_face_shade(RenderSession *re, OcclusionTree *tree, int a, ShadingPoint *shi)
{
  ObjectInstanceRen *obi;
  RenderFace *face = occ_face_get(re, tree->face[a], &obi);
  const float u = face->v4 ? 0.5f : 0.33333334f, v = u;
  shading_point_set_triangle(shi, obi, obi->object_ren, face, 0, 1, 2);
  shi->face_index = tree->face[a].facenr;
  for (int k = 0; k < 3; k++) {
    shi->co[k] = (1.0f - u - v) * face->v3->co[k] + u * face->v1->co[k] + v * face->v2->co[k];
  }
  QVI_v3_copy(shi->view, shi->co);
  QVI_v3_normalize(shi->view);
  shi->u = -u;
  shi->v = -v;
  shi->sample_number++;
  shi->pixel_x = shi->pixel_y = 0;
  shading_point_set_normals(shi);
  if (shi->normal_flipped) {
    shading_point_flip_normals(shi);
  }
  QVI_v3_madd(shi->co, shi->co, shi->normal, 0.0001f);
  const Object *ob = obi->object_ren->object;
  if (ob && (ob->transflag & OB_NEG_SCALE)) {
    QVI_v3_negate(shi->normal, shi->normal);
    QVI_v3_negate(shi->original_normal, shi->original_normal);
  }
  ShadingOutput shr;
  std::memset(&shr, 0, sizeof(shr));
  // Without a material shr stays zeroed and the face gets black radiance.
  if (shi->material) {
    shade_material_values_load(shi);
    shading_point_set_texco(shi);
    shade_material_loop(shi, &shr);
  }
  QVI_v3_copy(tree->rad[a], shr.combined);
}

static void occ_faces_shade_all(RenderSession *re, OcclusionTree *tree)
{
  render_session_activate(re);
  tree->rad = MEM_calloc_array<float[3]>(size_t(tree->totface), "OcclusionRad");
  ShadingPoint *shi = MEM_calloc_struct<ShadingPoint>("occ face shading point");
  shi->lay = unsigned(re->lay);
  shi->pass_flag = RE_PASS_DIFFUSE | RE_PASS_RGBA;
  // Specular light depends on the viewer, so it is left out of the radiance that other surfaces
  // receive.
  shi->combined_flag = ~RE_PASS_SPEC;
  for (int a = 0; a < tree->totface; a++) {
    occ_face_shade(re, tree, a, shi);
  }
  MEM_free_block(shi);
}

// Returns null when no face casts occlusion. The order of the steps matters: the build reorders
// the faces, the per-face caches follow the final order, and the packed copy comes last because it
// takes its values from the caches and the finished nodes.
OcclusionTree *occ_tree_new(RenderSession *re)
{
  int totface = 0;
  for (int i = 0; i < re->instance_count; i++) {
    ObjectRen *obr = re->instances[i].object_ren;
    for (int a = 0; a < obr->totface; a++) {
      totface += occ_face_casts(findOrAddVlak(obr, a)) ? 1 : 0;
    }
  }
  if (totface == 0) {
    return nullptr;
  }
  OcclusionTree *tree = MEM_calloc_struct<OcclusionTree>("OcclusionTree");
  tree->re = re;
  tree->totface = totface;
  tree->arena = QVI_memarena_create(sizeof(OccNode) * occ_arena_nodes, "occ tree arena");
  QVI_memarena_zeroed_on(tree->arena);
  tree->error = QKE_render_simplify_ao_sss_error(&re->settings, re->world.ao_approx_error);
  tree->distfac = (re->world.aomode & wo_ao_falloff) ? re->world.aodistfac : 0.0f;
  tree->doindirect = re->world.ao_indirect_energy > 0.0f && re->world.ao_indirect_bounces > 0;
  if (re->settings.threads > 1 && totface > occ_threaded_faces) {
    tree->dothreadedbuild = 1;
    tree->totbuildthread = occ_build_threads;
  }
  else {
    tree->totbuildthread = 1;
  }
  tree->co = MEM_calloc_array<float[3]>(size_t(totface), "OcclusionCo");
  tree->face = MEM_calloc_array<OcclusionFace>(size_t(totface), "OcclusionFace");
  tree->occlusion = MEM_calloc_array<float>(size_t(totface), "OcclusionOcclusion");
  int b = 0;
  for (int i = 0; i < re->instance_count; i++) {
    ObjectRen *obr = re->instances[i].object_ren;
    for (int a = 0; a < obr->totface; a++) {
      if (!occ_face_casts(findOrAddVlak(obr, a))) {
        continue;
      }
      tree->face[b] = {i, a};
      tree->occlusion[b] = 1.0f;
      occ_face_centre(re, tree->face[b], tree->co[b]);
      b++;
    }
  }
  tree->maxdepth = 1;
  tree->root = static_cast<OccNode *>(QVI_memarena_take(tree->arena, sizeof(OccNode)));
  occ_node_build(tree, tree->root, 0, totface, 1);
  tree->dothreadedbuild = 0;

  tree->facecache = MEM_calloc_array<OccFaceCache>(size_t(totface), "OcclusionFaceCache");
  tree->walk_face = occ_walk_alloc<OccWalkFace>(tree, 2, size_t(totface), "OcclusionWalkFace");
  for (int a = 0; a < totface; a++) {
    OccFaceCache &fc = tree->facecache[a];
    QVI_v3_copy(fc.co, tree->co[a]);
    occ_face_normal(re, tree->face[a], fc.n);
    fc.area = occ_face_area(re, tree->face[a]);
    OccWalkFace &wf = tree->walk_face[a];
    OccFaceGeom g;
    occ_face_corners(re, tree->face[a], &g);
    std::memcpy(wf.c, g.c, sizeof(wf.c));
    wf.corners = g.corners;
    wf.face = tree->face[a];
    for (int i = 0; i < g.corners; i++) {
      tree->extent = std::max(tree->extent, std::sqrt(QVI_v3_dot(g.c[i], g.c[i])));
    }
  }
  // The node means of the radiance have to exist before occ_walk_pack copies them into the
  // summaries.
  if (tree->doindirect) {
    occ_faces_shade_all(re, tree);
    occ_node_sum(tree, tree->root);
  }
  MEM_free_block(tree->co);
  tree->co = nullptr;
  occ_node_normalise(tree->root);
  occ_node_bounds_set(tree, tree->root);
  occ_walk_pack(tree);
  for (auto &stack : tree->stack) {
    // A depth-first walk that replaces a node by up to 8 children leaves at most 7 entries waiting
    // per level, so 8 per level plus a spare level is enough. With maxdepth 4 that is 8 * 5 = 40
    // entries.
    stack = MEM_calloc_array<OccWalkEntry>(size_t(8) * size_t(tree->maxdepth + 1), "OccStack");
  }
  if (re->world.aomode & wo_ao_pixel_cache) {
    // Zeroed, so each cache starts with step 0 and gives no results until a part is filled.
    tree->cache = MEM_calloc_array<OcclusionCache>(OCC_MAX_THREADS, "OcclusionCache");
  }
  return tree;
}

// Accepts null. The nodes go with the arena, and the packed arrays go through walk_blocks, since
// their aligned pointers are not the addresses the allocator returned.
void occ_tree_free(OcclusionTree *tree)
{
  if (!tree) {
    return;
  }
  if (tree->arena) {
    QVI_memarena_delete(tree->arena);
  }
  for (void *block : tree->walk_blocks) {
    if (block) {
      MEM_free_block(block);
    }
  }
  for (OccWalkEntry *stack : tree->stack) {
    if (stack) {
      MEM_free_block(stack);
    }
  }
  if (tree->co) {
    MEM_free_block(tree->co);
  }
  MEM_free_block(tree->face);
  MEM_free_block(tree->occlusion);
  if (tree->facecache) {
    MEM_free_block(tree->facecache);
  }
  if (tree->rad) {
    MEM_free_block(tree->rad);
  }
  if (tree->cache) {
    for (int t = 0; t < OCC_MAX_THREADS; t++) {
      if (tree->cache[t].sample) {
        MEM_free_block(tree->cache[t].sample);
      }
    }
    MEM_free_block(tree->cache);
  }
  MEM_free_block(tree);
}

/* ---- Passes ---- */

static int occ_test_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

// Each pass lowers a face's occlusion by how much the tree covers it, so that faces hidden behind
// others count less as occluders. A face at 1 with lookups of 0.3 and then 0.2 goes to 0.7 and
// then 0.5; it cannot fall below 0.
static void occ_passes_compute(RenderSession *re, OcclusionTree *tree, int passes)
{
  float *occ = MEM_calloc_array<float>(size_t(tree->totface), "OcclusionPassOcc");
  for (int pass = 0; pass < passes; pass++) {
    bool stopped = false;
    for (int a = 0; a < tree->totface; a++) {
      float co[3], n[3];
      QVI_v3_copy(co, tree->facecache[a].co);
      QVI_v3_negate(n, tree->facecache[a].n);
      QVI_v3_madd(co, co, n, 1e-8f);
      occ_tree_lookup(tree, 0, &tree->face[a], co, n, &occ[a], nullptr, nullptr);
      if (occ_test_break(re)) {
        stopped = true;
        break;
      }
    }
    if (stopped) {
      // A stopped pass is dropped whole, so the tree keeps the values of the last complete one.
      break;
    }
    for (int a = 0; a < tree->totface; a++) {
      // The lookups of a pass are all done before a face changes, so the result does not depend on
      // the face order.
      tree->occlusion[a] = std::max(0.0f, tree->occlusion[a] - occ[a]);
    }
    occ_node_sum(tree, tree->root);
  }
  MEM_free_block(occ);
}

/* Radiance spread over count - 1 further bounces; the faces keep the sum of all. */
static void occ_bounces_compute(RenderSession *re, OcclusionTree *tree, int count)
{
  // sum starts as the faces' own shaded radiance and gathers all bounces, while tree->rad holds
  // the latest bounce, which is what the next one spreads.
  float(*sum)[3] = static_cast<float(*)[3]>(MEM_duplicate_block(tree->rad));
  float(*rad)[3] = MEM_calloc_array<float[3]>(size_t(tree->totface), "OcclusionBounceRad");
  bool stopped = false;
  // The radiance already in tree->rad counts as the first bounce, so count 1 adds nothing and
  // count 3 runs two rounds.
  for (int bounce = 1; bounce < count && !stopped; bounce++) {
    for (int a = 0; a < tree->totface; a++) {
      float co[3];
      const float *n = tree->facecache[a].n;
      QVI_v3_copy(co, tree->facecache[a].co);
      QVI_v3_madd(co, co, n, 1e-8f);
      occ_tree_lookup(tree, 0, &tree->face[a], co, n, nullptr, rad[a], nullptr);
      for (int k = 0; k < 3; k++) {
        rad[a][k] = std::max(0.0f, rad[a][k]);
        sum[a][k] += rad[a][k];
      }
      if (occ_test_break(re)) {
        stopped = true;
        break;
      }
    }
    if (stopped) {
      break;
    }
    std::memcpy(tree->rad, rad, sizeof(float[3]) * size_t(tree->totface));
    occ_node_sum(tree, tree->root);
  }
  // Shading must see the total of all bounces, so the sums replace the last bounce in the faces
  // and, unless stopped, in the nodes.
  std::memcpy(tree->rad, sum, sizeof(float[3]) * size_t(tree->totface));
  if (!stopped) {
    occ_node_sum(tree, tree->root);
  }
  MEM_free_block(rad);
  MEM_free_block(sum);
}

/* ---- Samples ---- */

void occ_point_sample(RenderSession *re, OcclusionTree *tree, const OcclusionFace *exclude,
                      const float co[3], const float n[3], int thread, int onlyshadow,
                      float ao[3], float env[3], float indirect[3])
{
  const World &w = re->world;
  // A shadow-only material ignores the world's sky colours and gets an env equal to ao.
  const short envcolor = onlyshadow ? ao_plain : w.aocolor;
  const float nn[3] = {-n[0], -n[1], -n[2]};
  float occ = 0.0f, rad[3] = {0, 0, 0}, bent[3] = {0, 0, 0};
  const bool want_bent = env && envcolor != ao_plain;
  occ_tree_lookup(tree, thread, exclude, co, nn, &occ, tree->doindirect ? rad : nullptr,
                  want_bent ? bent : nullptr);
  const float c = w.ao_approx_correction;
  // c blends a linear term with an exponential one that does not reach zero. With c = 0.5, occ =
  // 0.5 gives 0.25 + 0.5 * 0.607 = 0.55, and occ = 2 gives 0 + 0.5 * 0.135 = 0.07.
  float a = std::clamp((1.0f - c) * (1.0f - occ), 0.0f, 1.0f);
  if (c != 0.0f) {
    a += c * std::exp(-occ);
  }
  if (ao) {
    ao[0] = ao[1] = ao[2] = a;
  }
  if (env) {
    if (envcolor == ao_plain) {
      env[0] = env[1] = env[2] = a;
    }
    else {
      // For unit vectors s runs from 0, with the bent direction against up_vector, to 1 along it,
      // and mixes horizon into zenith colour. A level direction takes half of each.
      const float s = 0.5f * (1.0f + QVI_v3_dot(re->up_vector, bent));
      env[0] = a * ((1.0f - s) * w.horr + s * w.zenr);
      env[1] = a * ((1.0f - s) * w.horg + s * w.zeng);
      env[2] = a * ((1.0f - s) * w.horb + s * w.zenb);
    }
  }
  if (indirect) {
    if (tree->doindirect) {
      QVI_v3_copy(indirect, rad);
    }
    else {
      indirect[0] = indirect[1] = indirect[2] = 0.0f;
    }
  }
}

/* ---- Strand surfaces ---- */

namespace
{
// One slice of the strand faces. The output arrays are shared, but the jobs write separate ranges,
// begin to end - 1; thread selects the lookup stack.
struct OccStrandJob {
  RenderSession *re;
  StrandSurface *surface;
  float (*ao)[3], (*env)[3], (*indirect)[3];
  int begin, end, thread;
};
} // namespace

static void *occ_strand_faces_thread(void *data)
{
  OccStrandJob *job = static_cast<OccStrandJob *>(data);
  StrandSurface *mesh = job->surface;
  for (int a = job->begin; a < job->end; a++) {
    const int *f = mesh->faces[a];
    float co[3], n[3];
    // Index 0 in the fourth place marks a triangle.
    if (f[3]) {
      QVI_v3_lerp(co, mesh->co[f[0]], mesh->co[f[2]], 0.5f);
      QVI_v3_quad_normal(n, mesh->co[f[0]], mesh->co[f[1]], mesh->co[f[2]], mesh->co[f[3]]);
    }
    else {
      QVI_v3_centroid_tri(co, mesh->co[f[0]], mesh->co[f[1]], mesh->co[f[2]]);
      QVI_v3_tri_normal(n, mesh->co[f[0]], mesh->co[f[1]], mesh->co[f[2]]);
    }
    QVI_v3_negate(n, n);
    occ_point_sample(job->re, job->re->occlusion_tree, nullptr, co, n, job->thread, 0,
                     job->ao[a], job->env[a], job->indirect[a]);
  }
  return nullptr;
}

// Samples the tree at the face centres, then gives each vertex the plain mean of the faces around
// it. A vertex with face values 0.4 and 0.8 gets 0.6; one without faces stays at 0.
static void occ_strand_surface_compute(RenderSession *re, StrandSurface *mesh)
{
  const int totface = mesh->face_count;
  float(*fao)[3] = MEM_calloc_array<float[3]>(size_t(totface), "StrandSurfFaceAO");
  float(*fenv)[3] = MEM_calloc_array<float[3]>(size_t(totface), "StrandSurfFaceEnv");
  float(*find)[3] = MEM_calloc_array<float[3]>(size_t(totface), "StrandSurfFaceIndirect");
  if (totface > occ_threaded_faces && re->settings.threads > 1) {
    const int threads = std::min<int>(re->settings.threads, OCC_MAX_THREADS);
    OccStrandJob jobs[OCC_MAX_THREADS];
    ListBase list = {nullptr, nullptr};
    QVI_threads_init(&list, occ_strand_faces_thread, threads);
    const int step = totface / threads;
    for (int t = 0; t < threads; t++) {
      // The last job takes the remainder: 10003 faces on 4 threads give a step of 2500 and a last
      // range from 7500 to 10003.
      jobs[t] = {re, mesh, fao, fenv, find, t * step, t == threads - 1 ? totface : (t + 1) * step,
                 t};
      if (!QVI_threads_insert(&list, &jobs[t])) {
        // The job keeps its own thread number when it runs here, so it does not share a lookup
        // stack with a job already running.
        occ_strand_faces_thread(&jobs[t]);
      }
    }
    QVI_threads_end(&list);
  }
  else {
    OccStrandJob job = {re, mesh, fao, fenv, find, 0, totface, 0};
    occ_strand_faces_thread(&job);
  }
  int *count = MEM_calloc_array<int>(size_t(mesh->vertex_count), "OcclusionCount");
  std::memset(mesh->ao, 0, sizeof(float[3]) * size_t(mesh->vertex_count));
  std::memset(mesh->env, 0, sizeof(float[3]) * size_t(mesh->vertex_count));
  std::memset(mesh->indirect, 0, sizeof(float[3]) * size_t(mesh->vertex_count));
  for (int a = 0; a < totface; a++) {
    const int *f = mesh->faces[a];
    for (int c = 0; c < (f[3] ? 4 : 3); c++) {
      QVI_v3_add(mesh->ao[f[c]], mesh->ao[f[c]], fao[a]);
      QVI_v3_add(mesh->env[f[c]], mesh->env[f[c]], fenv[a]);
      QVI_v3_add(mesh->indirect[f[c]], mesh->indirect[f[c]], find[a]);
      count[f[c]]++;
    }
  }
  for (int v = 0; v < mesh->vertex_count; v++) {
    if (count[v]) {
      const float inv = 1.0f / float(count[v]);
      QVI_v3_scale(mesh->ao[v], mesh->ao[v], inv);
      QVI_v3_scale(mesh->env[v], mesh->env[v], inv);
      QVI_v3_scale(mesh->indirect[v], mesh->indirect[v], inv);
    }
  }
  MEM_free_block(count);
  MEM_free_block(fao);
  MEM_free_block(fenv);
  MEM_free_block(find);
}

// The strand gets one value, interpolated at the position of its first vertex in the surface face
// recorded for it. Without usable surface data the point counts as unoccluded, with no environment
// or indirect light.
static void occ_strand_surface_sample(ShadingPoint *shi)
{
  const StrandBuffer *buffer = shi->instance->object_ren->strand_buffer;
  const StrandSurface *mesh = buffer ? buffer->surface : nullptr;
  const int *face = mesh ? rdb_strand_face(shi->instance->object_ren, shi->strand, 0) : nullptr;
  if (!mesh || !mesh->ao || !face || *face < 0 || *face >= mesh->face_count) {
    shi->ao[0] = shi->ao[1] = shi->ao[2] = 1.0f;
    QVI_v3_zero(shi->env);
    QVI_v3_zero(shi->indirect);
    return;
  }
  const int *f = mesh->faces[*face];
  const bool quad = f[3] != 0;
  float w[4];
  QVI_v3_face_interp_weights(w, mesh->co[f[0]], mesh->co[f[1]], mesh->co[f[2]],
                             quad ? mesh->co[f[3]] : nullptr, shi->strand->verts[0].co);
  QVI_v3_zero(shi->ao);
  QVI_v3_zero(shi->env);
  QVI_v3_zero(shi->indirect);
  for (int c = 0; c < (quad ? 4 : 3); c++) {
    QVI_v3_madd(shi->ao, shi->ao, mesh->ao[f[c]], w[c]);
    QVI_v3_madd(shi->env, shi->env, mesh->env[f[c]], w[c]);
    QVI_v3_madd(shi->indirect, shi->indirect, mesh->indirect[f[c]], w[c]);
  }
}


/* ---- Pixel cache ---- */

static OcclusionCache *occ_thread_cache(const OcclusionTree *tree, int thread)
{
  if (!tree || !tree->cache) {
    return nullptr;
  }
  assert(thread >= 0 && thread < OCC_MAX_THREADS);
  return &tree->cache[thread];
}

// Takes window coordinates. The result is null outside the rectangle, which also covers grid
// neighbours past its edge and a cleared cache, whose w and h are 0.
static OcclusionCacheSample *occ_cache_sample_at(OcclusionCache *cache, int x, int y)
{
  x -= cache->x;
  y -= cache->y;
  if (x < 0 || y < 0 || x >= cache->w || y >= cache->h) {
    return nullptr;
  }
  return &cache->sample[size_t(y) * size_t(cache->w) + size_t(x)];
}

static void occ_cache_sample_store(OcclusionCacheSample *sample, const ShadingPoint *shi)
{
  QVI_v3_copy(sample->co, shi->co);
  QVI_v3_copy(sample->n, shi->original_normal);
  QVI_v3_copy(sample->ao, shi->ao);
  QVI_v3_copy(sample->env, shi->env);
  QVI_v3_copy(sample->indirect, shi->indirect);
  float m = shi->ao[0];
  for (int i = 0; i < 3; i++) {
    m = std::max({m, shi->ao[i], shi->env[i], shi->indirect[i]});
  }
  sample->intensity = m;
  sample->dist2 = QVI_v3_dot(shi->dco_dx, shi->dco_dx) + QVI_v3_dot(shi->dco_dy, shi->dco_dy);
  sample->x = shi->pixel_x;
  sample->y = shi->pixel_y;
  sample->filled = 1;
}

/* 1 with ao, env and indirect interpolated from the cache around pixel (x, y). */
static int occ_cache_lookup(OcclusionCache *cache, const float co[3], const float n[3], int x,
                            int y, float ao[3], float env[3], float indirect[3])
{
  if (!cache || cache->step == 0) {
    return 0;
  }
  const OcclusionCacheSample *own = occ_cache_sample_at(cache, x, y);
  // A result in the same pixel is taken as it is when it lies within about 0.7 of the pixel's
  // extent and the normals differ by less than some 11 degrees.
  if (own && own->filled && QVI_v3_dist_sq(own->co, co) < own->dist2 * 0.5f &&
      QVI_v3_dot(own->n, n) > 0.98f) {
    QVI_v3_copy(ao, own->ao);
    QVI_v3_copy(env, own->env);
    QVI_v3_copy(indirect, own->indirect);
    return 1;
  }
  const int step = cache->step;
  // Rounds down to the grid, counted from the corner of the rectangle. With cache->x = 100 and
  // step 3, x = 107 gives 106, so the columns are 106 and 109 and tx becomes 1/3.
  const int cx = cache->x + ((x - cache->x) / step) * step;
  const int cy = cache->y + ((y - cache->y) / step) * step;
  const OcclusionCacheSample *s[4] = {
      occ_cache_sample_at(cache, cx, cy), occ_cache_sample_at(cache, cx + step, cy),
      occ_cache_sample_at(cache, cx, cy + step), occ_cache_sample_at(cache, cx + step, cy + step)};
  float lo = 1e30f, hi = -1e30f;
  for (const OcclusionCacheSample *sp : s) {
    // One empty corner, for instance a pixel where no face was seen, is enough to fall back to
    // full sampling.
    if (!sp || !sp->filled) {
      return 0;
    }
    lo = std::min(lo, sp->intensity);
    hi = std::max(hi, sp->intensity);
  }
  // Corners that differ this much suggest an edge or a contact shadow, which interpolation would
  // smear.
  if (hi - lo > 0.05f) {
    return 0;
  }
  const float dx = float(s[3]->x - s[0]->x), dy = float(s[3]->y - s[0]->y);
  const float tx = dx != 0.0f ? float(x - s[0]->x) / dx : 0.0f;
  const float ty = dy != 0.0f ? float(y - s[0]->y) / dy : 0.0f;
  float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  float total = 0.0f;
  for (int i = 0; i < 4; i++) {
    // The power makes corners on differently turned surfaces drop out quickly: a cosine of 0.9
    // leaves about 0.03.
    w[i] *= std::pow(std::max(QVI_v3_dot(s[i]->n, n), 0.0f), 32.0f);
    total += w[i];
  }
  // The position weights add up to 1, so the total shows how much the normals took away; dividing
  // by it below restores the full level.
  if (total < 0.9f) {
    return 0;
  }
  QVI_v3_zero(ao);
  QVI_v3_zero(env);
  QVI_v3_zero(indirect);
  for (int i = 0; i < 4; i++) {
    QVI_v3_madd(ao, ao, s[i]->ao, w[i] / total);
    QVI_v3_madd(env, env, s[i]->env, w[i] / total);
    QVI_v3_madd(indirect, indirect, s[i]->indirect, w[i] / total);
  }
  return 1;
}

// Run this before the part is shaded, with the tree in place. It samples a sparse grid of pixels
// for occ_cache_lookup to interpolate between; misses in occ_shading_point_sample add further
// samples later.
void occ_cache_fill_part(RenderPart *pa)
{
  RenderSession *re = render_active;
  OcclusionCache *cache = occ_thread_cache(re->occlusion_tree, pa->thread);
  if (!cache) {
    return;
  }
  cache->x = pa->disp_rect.xmin;
  cache->y = pa->disp_rect.ymin;
  cache->w = pa->disp_rect.xmax - pa->disp_rect.xmin;
  cache->h = pa->disp_rect.ymax - pa->disp_rect.ymin;
  if (cache->w <= 0 || cache->h <= 0) {
    cache->step = 0;
    return;
  }
  /* A part filled again on this thread before its free replaces the samples. */
  if (cache->sample) {
    MEM_free_block(cache->sample);
  }
  cache->sample = MEM_calloc_array<OcclusionCacheSample>(size_t(cache->w) * size_t(cache->h),
                                                         "OcclusionCacheSample");
  // The spacing has to match the 3 in the loops below, because occ_cache_lookup looks for
  // neighbours at multiples of step.
  cache->step = 3;
  RenderLayer *rl = pa->result ? static_cast<RenderLayer *>(pa->result->layers.first) : nullptr;
  if (!rl) {
    // The zeroed samples count as unfilled, so lookups miss and shading fills them one at a time.
    return;
  }
  ShadingSampleSet *ssamp = MEM_calloc_array<ShadingSampleSet>(1, "occ cache sample set");
  shading_samples_init(ssamp, pa, rl);
  PixStr **lists = reinterpret_cast<PixStr **>(pa->rect_pixlists);
  for (int y = 0; y < cache->h; y++) {
    if (y % 3 != 0 && y != cache->h - 1) {
      continue;
    }
    for (int x = 0; x < cache->w; x++) {
      if (x % 3 != 0 && x != cache->w - 1) {
        continue;
      }
      const size_t off = size_t(y) * size_t(pa->width) + size_t(x);
      PixStr single{};
      const PixStr *ps;
      if (re->sample_count != 0) {
        ps = lists ? lists[off] : nullptr;
      }
      else {
        if (!pa->rectp || pa->rectp[off] == 0) {
          continue;
        }
        // Without sub-samples the part's buffers give one face per pixel, so a single entry with a
        // full mask takes the place of the pixel list.
        single.face = pa->rectp[off];
        single.z = pa->rectz[off];
        single.instance = pa->recto[off];
        single.mask = 0xFFFF;
        ps = &single;
      }
      if (!ps) {
        continue;
      }
      const int px = cache->x + x, py = cache->y + y;
      shading_samples_fill(ssamp, ps, px, py);
      ShadingPoint *shi = &ssamp->points[0];
      if (!shi->face) {
        continue;
      }
      // The instance pointer is turned back into an index into re->instances, the form in which
      // the tree names its faces.
      const OcclusionFace exclude = {shi->instance ? int(shi->instance - re->instances) : -1,
                                     shi->face_index};
      const int onlyshadow = shi->material && (shi->material->mode & ma_only_shadow);
      occ_point_sample(re, re->occlusion_tree, &exclude, shi->co, shi->original_normal,
                       pa->thread, onlyshadow, shi->ao, shi->env, shi->indirect);
      shi->pixel_x = px;
      shi->pixel_y = py;
      occ_cache_sample_store(&cache->sample[size_t(y) * size_t(cache->w) + size_t(x)], shi);
      if (re->test_break && re->test_break(re->test_break_handle)) {
        break;
      }
    }
  }
  MEM_free_block(ssamp);
}

// Call this after the part is shaded and before pa->thread changes. The step of 0 makes lookups on
// this thread miss until the next fill.
void occ_cache_free_part(RenderPart *pa)
{
  OcclusionCache *cache = occ_thread_cache(render_active->occlusion_tree, pa->thread);
  if (!cache) {
    return;
  }
  if (cache->sample) {
    MEM_free_block(cache->sample);
    cache->sample = nullptr;
  }
  cache->w = cache->h = cache->step = 0;
}

/* ---- Session entries ---- */

void occ_shading_point_sample(ShadingPoint *shi)
{
  RenderSession *re = render_active;
  OcclusionTree *tree = re->occlusion_tree;
  if (!tree) {
    shi->ao[0] = shi->ao[1] = shi->ao[2] = 1.0f;
    QVI_v3_zero(shi->env);
    QVI_v3_zero(shi->indirect);
    return;
  }
  if (shi->strand) {
    occ_strand_surface_sample(shi);
    return;
  }
  OcclusionCache *cache = occ_thread_cache(tree, shi->thread);
  // Points at depth 0 alone read the cache: a point reached through a reflection shares the pixel
  // but lies elsewhere in the scene.
  if (shi->depth == 0 && occ_cache_lookup(cache, shi->co, shi->original_normal, shi->pixel_x,
                                          shi->pixel_y, shi->ao, shi->env, shi->indirect)) {
    return;
  }
  OcclusionFace exclude = {shi->instance ? int(shi->instance - re->instances) : -1,
                           shi->face_index};
  const int onlyshadow = shi->material && (shi->material->mode & ma_only_shadow);
  occ_point_sample(re, tree, &exclude, shi->co, shi->original_normal, shi->thread, onlyshadow,
                   shi->ao, shi->env, shi->indirect);
  if (cache && cache->step) {
    OcclusionCacheSample *sample = occ_cache_sample_at(cache, shi->pixel_x, shi->pixel_y);
    if (sample) {
      occ_cache_sample_store(sample, shi);
    }
  }
}

// Runs before shading. The tree is stored in the session first because the strand jobs read it
// there; strands are sampled last, so that they see the corrected occlusion and the summed
// bounces.
void occ_tree_prepare(RenderSession *re)
{
  render_session_activate(re);
  re->stats.info_text = "Occlusion preprocessing";
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  re->occlusion_tree = occ_tree_new(re);
  OcclusionTree *tree = re->occlusion_tree;
  if (!tree) {
    return;
  }
  if (re->world.ao_approx_passes > 0) {
    occ_passes_compute(re, tree, re->world.ao_approx_passes);
  }
  if (tree->doindirect && (re->world.mode & wo_indirect_lighting)) {
    occ_bounces_compute(re, tree, re->world.ao_indirect_bounces);
  }
  for (StrandSurface *mesh = static_cast<StrandSurface *>(re->strand_surfaces.first); mesh;
       mesh = mesh->next) {
    if (mesh->face_count && mesh->co && mesh->ao) {
      occ_strand_surface_compute(re, mesh);
    }
  }
}

// Clearing the pointer sends later shading down the path without a tree and makes a second call
// harmless.
void occ_tree_release(RenderSession *re)
{
  occ_tree_free(re->occlusion_tree);
  re->occlusion_tree = nullptr;
}
