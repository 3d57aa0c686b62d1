/* The approximate occlusion tree: build, lookup, correction passes, strand surfaces and the
 * per-thread pixel cache. */
#include "occlusion.h"
#include "occlusion_tree.h"
#include "convert_hooks.h"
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

#include <emmintrin.h>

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
constexpr float occ_k = 0.31830987f;

struct OcclusionCacheSample {
  float co[3], n[3];
  float ao[3], env[3], indirect[3];
  float intensity, dist2;
  int x, y, filled;
};

} // namespace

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

static float occ_sh_eval(const float c[9], const float d[3])
{
  const float x = d[0], y = d[1], z = d[2];
  return 0.429043f * c[8] * (x * x - y * y) + 0.743125f * c[6] * z * z + 0.886227f * c[0] -
         0.247708f * c[6] + 0.858086f * (c[4] * x * y + c[7] * x * z + c[5] * y * z) +
         1.023328f * (c[3] * x + c[1] * y + c[2] * z);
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
  const float mid = (mn[axis] + mx[axis]) * 0.5f;
  int i = begin, j = end;
  while (i < j) {
    if (co[i][axis] > mid) {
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

void occ_range_split8(OcclusionFace *face, float (*co)[3], int begin, int end, int starts[8])
{
  int m = occ_range_split(face, co, begin, end);
  if (m == begin || m == end) {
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
        node->child[b].face = sb;
        node->childflag |= 1 << b;
      }
      else {
        OccNode *child = occ_node_new(tree);
        node->child[b].node = child;
        if (tree->dothreadedbuild) {
          QVI_threads_lock_global(QVI_LOCK_GENERAL);
        }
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
      for (int i = 0; i < 9; i++) {
        node->sh[i] += child->sh[i];
      }
      QVI_v3_madd(co, co, child->co, child->area);
      node->area += child->area;
    }
  }
  if (node->area != 0.0f) {
    QVI_v3_scale(co, co, 1.0f / node->area);
  }
  QVI_v3_copy(node->co, co);
  node->dco = occ_node_radius(tree, node, node->co);
}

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
  node->bound = occ_node_bound(tree, node, node->co) * 1.0001f + 1e-6f;
  for (int b = 0; b < 8; b++) {
    if (!(node->childflag & (1 << b)) && node->child[b].node) {
      occ_node_bounds_set(tree, node->child[b].node);
    }
  }
}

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
      wn.child[b] = -(a + 1);
      const OccWalkFace &f = tree->walk_face[a];
      wn.reach[b] = occ_face_reach(f, co);
      OccWalkCorners &wc = tree->walk_corners[node->walk];
      for (int k = 0; k < 4; k++) {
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
  if (shi->material) {
    shade_material_values_load(shi);
    shading_point_set_texco(shi);
    shade_material_loop(shi, &shr);
  }
  QVI_v3_copy(tree->rad[a], shr.combined);
}

static void occ_faces_shade_all(RenderSession *re, OcclusionTree *tree)
{
  render_active = *re;
  tree->rad = MEM_calloc_array<float[3]>(size_t(tree->totface), "OcclusionRad");
  ShadingPoint *shi = MEM_calloc_struct<ShadingPoint>("occ face shading point");
  shi->lay = unsigned(re->lay);
  shi->pass_flag = RE_PASS_DIFFUSE | RE_PASS_RGBA;
  shi->combined_flag = ~RE_PASS_SPEC;
  for (int a = 0; a < tree->totface; a++) {
    occ_face_shade(re, tree, a, shi);
  }
  MEM_free_block(shi);
}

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
    stack = MEM_calloc_array<OccWalkEntry>(size_t(8) * size_t(tree->maxdepth + 1), "OccStack");
  }
  if (re->world.aomode & wo_ao_pixel_cache) {
    tree->cache = MEM_calloc_array<OcclusionCache>(OCC_MAX_THREADS, "OcclusionCache");
  }
  return tree;
}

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

/* ---- Form factors ---- */

float occ_node_solid_angle(const float sh[9], float area, const float v[3], float d2, float invd,
                           const float n[3])
{
  const float dir[3] = {-v[0] * invd, -v[1] * invd, -v[2] * invd};
  const float fe = std::clamp(occ_sh_eval(sh, dir), 0.0f, 1.0f);
  const float fr = std::clamp(QVI_v3_dot(n, v) * invd, 0.0f, 1.0f);
  return (area * fe * fr / (area * occ_k + d2)) * occ_k;
}

int occ_triangle_clip(const float p[3], const float n[3], const float c1[3], const float c2[3],
                      const float c3[3], float out[4][3])
{
  const float *c[3] = {c1, c2, c3};
  const float np = QVI_v3_dot(n, p);
  float s[3];
  bool any = false;
  for (int i = 0; i < 3; i++) {
    s[i] = QVI_v3_dot(n, c[i]) - np;
    if (std::fabs(s[i]) < 1e-6f) {
      s[i] = 0.0f;
    }
    any |= s[i] > 0.0f;
  }
  if (!any) {
    return 0;
  }
  int count = 0;
  for (int i = 0; i < 3; i++) {
    const int j = (i + 1) % 3;
    if (s[i] >= 0.0f && count < 4) {
      QVI_v3_copy(out[count++], c[i]);
    }
    if ((s[i] > 0.0f && s[j] < 0.0f) || (s[i] < 0.0f && s[j] > 0.0f)) {
      const float t = s[i] / (s[i] - s[j]);
      if (count < 4) {
        for (int k = 0; k < 3; k++) {
          out[count][k] = c[i][k] + (c[j][k] - c[i][k]) * t;
        }
        count++;
      }
    }
  }
  if (count == 3) {
    QVI_v3_copy(out[3], out[2]);
  }
  return count;
}

typedef float OccF4 __attribute__((vector_size(16)));
typedef int OccI4 __attribute__((vector_size(16)));

/* Four vectors in rows of x, y and z normalised at once: lane by lane the operations of
 * QVI_v3_normalize, whose square root and division the vector forms round alike. */
static void occ_normalize4(OccF4 &x, OccF4 &y, OccF4 &z)
{
  const OccF4 d = x * x + y * y + z * z;
  const OccI4 keep = d > QVI_NORMALIZE_EPSILON;
  const OccF4 f = 1.0f / __builtin_ia32_sqrtps(d);
  const OccF4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  x = keep ? x * f : zero;
  y = keep ? y * f : zero;
  z = keep ? z * f : zero;
}

/* The corners' directions and the edges' plane normals of the polygon are made four at a time;
 * the angles and their sum go corner by corner as before. */
static inline float occ_polygon_form_factor_inline(const float p[3], const float n[3],
                                                   const float q[4][3])
{
  /* A repeated last corner adds an edge of zero length, which contributes nothing. */
  const int count = (q[3][0] == q[2][0] && q[3][1] == q[2][1] && q[3][2] == q[2][2]) ? 3 : 4;
  OccF4 ix = {q[0][0] - p[0], q[1][0] - p[0], q[2][0] - p[0], q[3][0] - p[0]};
  OccF4 iy = {q[0][1] - p[1], q[1][1] - p[1], q[2][1] - p[1], q[3][1] - p[1]};
  OccF4 iz = {q[0][2] - p[2], q[1][2] - p[2], q[2][2] - p[2], q[3][2] - p[2]};
  occ_normalize4(ix, iy, iz);
  /* Each corner's next one around the polygon. */
  const OccF4 jx = count == 4 ? __builtin_shufflevector(ix, ix, 1, 2, 3, 0)
                              : __builtin_shufflevector(ix, ix, 1, 2, 0, 0);
  const OccF4 jy = count == 4 ? __builtin_shufflevector(iy, iy, 1, 2, 3, 0)
                              : __builtin_shufflevector(iy, iy, 1, 2, 0, 0);
  const OccF4 jz = count == 4 ? __builtin_shufflevector(iz, iz, 1, 2, 3, 0)
                              : __builtin_shufflevector(iz, iz, 1, 2, 0, 0);
  OccF4 gx = jy * iz - jz * iy, gy = jz * ix - jx * iz, gz = jx * iy - jy * ix;
  occ_normalize4(gx, gy, gz);
  const OccF4 d = ix * jx + iy * jy + iz * jz;
  const OccF4 ng = n[0] * gx + n[1] * gy + n[2] * gz;
  float sum = 0.0f;
  for (int i = 0; i < count; i++) {
    const float theta = d[i] <= -1.0f ? float(M_PI) : (d[i] >= 1.0f ? 0.0f : std::acos(d[i]));
    sum += theta * ng[i];
  }
  return std::max(0.0f, sum / (2.0f * float(M_PI)));
}

float occ_polygon_form_factor(const float p[3], const float n[3], const float q[4][3])
{
  return occ_polygon_form_factor_inline(p, n, q);
}

static float occ_face_form_factor(const OccWalkFace &g, const float p[3], const float n[3])
{
  float clipped[4][3];
  float ff = 0.0f;
  if (occ_triangle_clip(p, n, g.c[0], g.c[1], g.c[2], clipped)) {
    ff += occ_polygon_form_factor(p, n, clipped);
  }
  if (g.corners == 4 && occ_triangle_clip(p, n, g.c[0], g.c[2], g.c[3], clipped)) {
    ff += occ_polygon_form_factor(p, n, clipped);
  }
  return ff;
}

float occ_tree_face_form_factor(const OcclusionTree *tree, int a, const float p[3],
                                const float n[3])
{
  return occ_face_form_factor(tree->walk_face[a], p, n);
}

/* ---- Lookup ---- */

namespace
{
/* What one lookup gathers. */
struct OccGather {
  float occ = 0.0f;
  float rad[3] = {0, 0, 0};
  float bent[3];
};
} // namespace

/* A node taken whole, with e's solid angle. */
static inline void occ_gather_node(const OcclusionTree *tree, const OccWalkSummary &ws,
                                   const OccWalkEntry &e, OccGather &g)
{
  float w = 1.0f;
  if (tree->distfac != 0.0f) {
    w = 1.0f / (1.0f + tree->distfac * e.d2);
    if (w < 0.01f) {
      return;
    }
  }
  const float s = e.s;
  QVI_v3_madd(g.rad, g.rad, ws.rad, s * w);
  const float so = s * ws.occlusion;
  QVI_v3_madd(g.bent, g.bent, e.v, -so * e.invd);
  g.occ += w * so;
}

/* std::clamp (x, 0, 1) lane by lane, with its choices (a -0 stays). */
static inline __m128 occ_clamp01_4(__m128 x)
{
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 below = _mm_cmplt_ps(x, zero), above = _mm_cmplt_ps(one, x);
  const __m128 r = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, x));
  return _mm_andnot_ps(below, r);
}

/* occ_node_solid_angle for four nodes at once, operation for operation; sh[i] and area hold
 * the four nodes' values, v and d2 as for one. */
static inline __m128 occ_node_solid_angle4(const __m128 sh[9], __m128 area, __m128 vx, __m128 vy,
                                           __m128 vz, __m128 d2, __m128 invd, const float n[3])
{
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 x = _mm_mul_ps(_mm_xor_ps(vx, sign), invd);
  const __m128 y = _mm_mul_ps(_mm_xor_ps(vy, sign), invd);
  const __m128 z = _mm_mul_ps(_mm_xor_ps(vz, sign), invd);
  const auto k = [](float f) { return _mm_set1_ps(f); };
  __m128 e = _mm_mul_ps(_mm_mul_ps(k(0.429043f), sh[8]),
                        _mm_sub_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
  e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(k(0.743125f), sh[6]), z), z));
  e = _mm_add_ps(e, _mm_mul_ps(k(0.886227f), sh[0]));
  e = _mm_sub_ps(e, _mm_mul_ps(k(0.247708f), sh[6]));
  const __m128 quad = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(sh[4], x), y),
                                            _mm_mul_ps(_mm_mul_ps(sh[7], x), z)),
                                 _mm_mul_ps(_mm_mul_ps(sh[5], y), z));
  e = _mm_add_ps(e, _mm_mul_ps(k(0.858086f), quad));
  const __m128 lin = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sh[3], x), _mm_mul_ps(sh[1], y)),
                                _mm_mul_ps(sh[2], z));
  e = _mm_add_ps(e, _mm_mul_ps(k(1.023328f), lin));
  const __m128 fe = occ_clamp01_4(e);
  const __m128 nv = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k(n[0]), vx), _mm_mul_ps(k(n[1]), vy)),
                               _mm_mul_ps(k(n[2]), vz));
  const __m128 fr = occ_clamp01_4(_mm_mul_ps(nv, invd));
  const __m128 num = _mm_mul_ps(_mm_mul_ps(area, fe), fr);
  const __m128 den = _mm_add_ps(_mm_mul_ps(area, k(occ_k)), d2);
  return _mm_mul_ps(_mm_div_ps(num, den), k(occ_k));
}

/* Solid angles and 1/|v| of the nodes taken whole among entries e[0..count), four at a time. */
static void occ_entries_solid_angle(const OcclusionTree *tree, OccWalkEntry *const *e, int count,
                                    const float n[3])
{
  for (int i = 0; i < count; i += 4) {
    const OccWalkEntry *q[4];
    for (int j = 0; j < 4; j++) {
      q[j] = e[std::min(i + j, count - 1)];
    }
    const float *w[4];
    for (int j = 0; j < 4; j++) {
      w[j] = tree->walk_summary[q[j]->node].sh;
    }
    /* sh 0-3, 4-7 and 8 with the area, one row per node, turned into one vector per value. */
    __m128 a0 = _mm_load_ps(w[0]), a1 = _mm_load_ps(w[1]), a2 = _mm_load_ps(w[2]),
           a3 = _mm_load_ps(w[3]);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    __m128 b0 = _mm_load_ps(w[0] + 4), b1 = _mm_load_ps(w[1] + 4), b2 = _mm_load_ps(w[2] + 4),
           b3 = _mm_load_ps(w[3] + 4);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    __m128 c0 = _mm_load_ps(w[0] + 8), c1 = _mm_load_ps(w[1] + 8), c2 = _mm_load_ps(w[2] + 8),
           c3 = _mm_load_ps(w[3] + 8);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    const __m128 sh[9] = {a0, a1, a2, a3, b0, b1, b2, b3, c0};
    const __m128 vx = _mm_setr_ps(q[0]->v[0], q[1]->v[0], q[2]->v[0], q[3]->v[0]);
    const __m128 vy = _mm_setr_ps(q[0]->v[1], q[1]->v[1], q[2]->v[1], q[3]->v[1]);
    const __m128 vz = _mm_setr_ps(q[0]->v[2], q[1]->v[2], q[2]->v[2], q[3]->v[2]);
    const __m128 d2 = _mm_setr_ps(q[0]->d2, q[1]->d2, q[2]->d2, q[3]->d2);
    const __m128 invd = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d2));
    alignas(16) float s[4], id[4];
    _mm_store_ps(s, occ_node_solid_angle4(sh, c1, vx, vy, vz, d2, invd, n));
    _mm_store_ps(id, invd);
    for (int j = 0; j < 4 && i + j < count; j++) {
      e[i + j]->s = s[j];
      e[i + j]->invd = id[j];
    }
  }
}

/* The form factor of what the clip leaves of triangle (c1, c2, c3), whose corners ahead of the
 * plane are the bits of ahead. */
static inline float occ_triangle_form_factor(const float c1[3], const float c2[3],
                                             const float c3[3], int ahead, const float p[3],
                                             const float n[3])
{
  float q[4][3];
  if (ahead == 7) {
    QVI_v3_copy(q[0], c1);
    QVI_v3_copy(q[1], c2);
    QVI_v3_copy(q[2], c3);
    QVI_v3_copy(q[3], c3);
  }
  else if (!ahead || !occ_triangle_clip(p, n, c1, c2, c3, q)) {
    return 0.0f;
  }
  return occ_polygon_form_factor_inline(p, n, q);
}

/* Face a through its exact form factor, v and d2 as for a node; ahead has a bit for each corner
 * ahead of the plane, as the clip finds it. */
static inline void occ_gather_face(const OcclusionTree *tree, int a, int ahead, const float p[3],
                                   const float v[3], float d2, const float n[3], bool want_bent,
                                   OccGather &g)
{
  float w = 1.0f, fv[3] = {0, 0, 0}, finvd = 0.0f;
  if (want_bent || tree->distfac != 0.0f) {
    QVI_v3_copy(fv, v);
    finvd = 1.0f / std::sqrt(d2);
    if (tree->distfac != 0.0f) {
      w = 1.0f / (1.0f + tree->distfac * d2);
      if (w < 0.01f) {
        return;
      }
    }
  }
  const OccWalkFace &f = tree->walk_face[a];
  float s = 0.0f;
  s += occ_triangle_form_factor(f.c[0], f.c[1], f.c[2], ahead & 7, p, n);
  if (f.corners == 4) {
    s += occ_triangle_form_factor(f.c[0], f.c[2], f.c[3],
                                  (ahead & 1) | ((ahead >> 1) & 6), p, n);
  }
  if (tree->rad) {
    QVI_v3_madd(g.rad, g.rad, tree->rad[a], w * s);
  }
  const float so = s * tree->occlusion[a];
  QVI_v3_madd(g.bent, g.bent, fv, -so * finvd);
  g.occ += w * so;
}

/* The walk of the documented lookup, which pops every node and forms every face of an opened
 * node, with what adds exactly nothing left out: nodes taken whole with their centre on or
 * behind the tangent plane (their solid angle is 0), and opened nodes and faces whose every
 * corner lies behind it (no corner survives the clip). The children of an opened node are tested
 * side by side from its packed copy, so a dropped child is never read. The rest keeps the order
 * of the documented walk, and with it the sums' bits. */
void occ_tree_lookup(OcclusionTree *tree, int thread, const OcclusionFace *exclude,
                     const float co[3], const float n[3], float *occ, float rad[3],
                     float bentn[3])
{
  assert(thread >= 0 && thread < OCC_MAX_THREADS);
  OccGather g;
  float p[3];
  QVI_v3_copy(p, co);
  QVI_v3_madd(p, p, n, 0.0001f);
  QVI_v3_copy(g.bent, n);
  const bool want_bent = bentn != nullptr;

  /* "Behind" must hold for the clip's own signed distances n.c - n.p, whose rounding grows with
   * the size of the coordinates: a margin of a few units in the last place of the largest. */
  const float nlen = std::sqrt(QVI_v3_dot(n, n)) * 1.00001f;
  const float margin = 1e-6f * nlen * (tree->extent + std::sqrt(QVI_v3_dot(p, p)));

  OccWalkEntry *stack = tree->stack[thread];
  const int room = 8 * (tree->maxdepth + 1);
  int top = 0;
  {
    const OccNode *root = tree->root;
    OccWalkEntry &e = stack[top];
    QVI_v3_sub(e.v, root->co, p);
    e.d2 = QVI_v3_dot(e.v, e.v) + 1e-16f;
    e.node = 0;
    const float nv = QVI_v3_dot(n, e.v);
    e.whole = std::max(root->area, root->dco) < e.d2 * tree->error;
    if (e.whole ? nv > 0.0f : !(nv < -(nlen * root->bound + margin))) {
      top++;
      if (e.whole) {
        OccWalkEntry *only = &e;
        occ_entries_solid_angle(tree, &only, 1, n);
      }
    }
  }
  const float np = QVI_v3_dot(n, p);

  const __m128 px = _mm_set1_ps(p[0]), py = _mm_set1_ps(p[1]), pz = _mm_set1_ps(p[2]);
  const __m128 nx = _mm_set1_ps(n[0]), ny = _mm_set1_ps(n[1]), nz = _mm_set1_ps(n[2]);
  const __m128 eps = _mm_set1_ps(1e-16f), err = _mm_set1_ps(tree->error);
  const __m128 vnlen = _mm_set1_ps(nlen), vmargin = _mm_set1_ps(margin);
  const __m128 zero = _mm_setzero_ps(), vnp = _mm_set1_ps(np), tiny = _mm_set1_ps(1e-6f);
  const __m128 absmask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  while (top > 0) {
    const OccWalkEntry &e = stack[--top];
    if (e.whole) {
      occ_gather_node(tree, tree->walk_summary[e.node], e, g);
      continue;
    }
    /* e's slot is taken by the first child pushed. */
    const int node = e.node;
    const OccWalkNode &wn = tree->walk[node];
    alignas(16) float vx[8], vy[8], vz[8], d2[8];
    int keep = 0, whole = 0, faceslots = 0;
    for (int h = 0; h < 8; h += 4) {
      const __m128 x = _mm_sub_ps(_mm_load_ps(wn.cx + h), px);
      const __m128 y = _mm_sub_ps(_mm_load_ps(wn.cy + h), py);
      const __m128 z = _mm_sub_ps(_mm_load_ps(wn.cz + h), pz);
      const __m128 dd = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)), eps);
      const __m128 nv = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)),
                                   _mm_mul_ps(nz, z));
      const __m128i child = _mm_load_si128(reinterpret_cast<const __m128i *>(wn.child + h));
      const __m128 isnode = _mm_castsi128_ps(_mm_cmpgt_epi32(child, _mm_setzero_si128()));
      const __m128 isface = _mm_castsi128_ps(_mm_cmplt_epi32(child, _mm_setzero_si128()));
      const __m128 w = _mm_and_ps(isnode, _mm_cmplt_ps(_mm_load_ps(wn.size + h),
                                                       _mm_mul_ps(dd, err)));
      const __m128 limit = _mm_sub_ps(zero, _mm_add_ps(_mm_mul_ps(vnlen, _mm_load_ps(wn.reach + h)),
                                                        vmargin));
      const __m128 ahead = _mm_andnot_ps(_mm_cmplt_ps(nv, limit), _mm_or_ps(isnode, isface));
      /* Whole: in front of the plane; opened nodes and faces: not wholly behind it. */
      const __m128 k = _mm_or_ps(_mm_and_ps(w, _mm_cmpgt_ps(nv, zero)), _mm_andnot_ps(w, ahead));
      keep |= _mm_movemask_ps(k) << h;
      whole |= _mm_movemask_ps(w) << h;
      faceslots |= _mm_movemask_ps(isface) << h;
      _mm_store_ps(vx + h, x);
      _mm_store_ps(vy + h, y);
      _mm_store_ps(vz + h, z);
      _mm_store_ps(d2 + h, dd);
    }
    /* The faces the clip leaves something of: a corner at a signed distance n.c - n.p (as
     * the clip makes it) of at least 1e-6. */
    int corner_bits[4] = {0, 0, 0, 0};
    const int faces = keep & faceslots;
    if (faces) {
      const OccWalkCorners &wc = tree->walk_corners[node];
      for (int h = 0; h < 8; h += 4) {
        if (!((faces >> h) & 15)) {
          continue;
        }
        for (int k = 0; k < 4; k++) {
          const __m128 d = _mm_sub_ps(
              _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, _mm_load_ps(wc.x[k] + h)),
                                    _mm_mul_ps(ny, _mm_load_ps(wc.y[k] + h))),
                         _mm_mul_ps(nz, _mm_load_ps(wc.z[k] + h))),
              vnp);
          const __m128 ahead = _mm_and_ps(_mm_cmpge_ps(_mm_and_ps(d, absmask), tiny),
                                          _mm_cmpgt_ps(d, zero));
          corner_bits[k] |= _mm_movemask_ps(ahead) << h;
        }
      }
      keep &= ~(faces & ~(corner_bits[0] | corner_bits[1] | corner_bits[2] | corner_bits[3]));
    }
    /* Each kept child is asked for as soon as it is known to be read. The children are pushed
     * first (they add nothing until popped), then the faces gathered in order. */
    OccWalkEntry *taken[8];
    int ntaken = 0;
    for (int m = keep; m; m &= m - 1) {
      const int b = __builtin_ctz(m);
      const int c = wn.child[b];
      if (c < 0) {
        const int a = -c - 1;
        _mm_prefetch(reinterpret_cast<const char *>(&tree->walk_face[a]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(&tree->occlusion[a]), _MM_HINT_T0);
        if (tree->rad) {
          _mm_prefetch(reinterpret_cast<const char *>(tree->rad[a]), _MM_HINT_T0);
        }
        continue;
      }
      assert(top < room);
      OccWalkEntry &push = stack[top++];
      push.node = c;
      push.whole = (whole >> b) & 1;
      push.v[0] = vx[b];
      push.v[1] = vy[b];
      push.v[2] = vz[b];
      push.d2 = d2[b];
      if (push.whole) {
        _mm_prefetch(reinterpret_cast<const char *>(&tree->walk_summary[c]), _MM_HINT_T0);
        taken[ntaken++] = &push;
      }
      else {
        const char *at = reinterpret_cast<const char *>(&tree->walk[c]);
        for (int line = 0; line < int(sizeof(OccWalkNode)); line += 64) {
          _mm_prefetch(at + line, _MM_HINT_T0);
        }
        at = reinterpret_cast<const char *>(&tree->walk_corners[c]);
        for (int line = 0; line < int(sizeof(OccWalkCorners)); line += 64) {
          _mm_prefetch(at + line, _MM_HINT_T0);
        }
      }
    }
    if (ntaken) {
      occ_entries_solid_angle(tree, taken, ntaken, n);
    }
    for (int m = keep & faceslots; m; m &= m - 1) {
      const int b = __builtin_ctz(m);
      const int a = -wn.child[b] - 1;
      const OcclusionFace &f = tree->walk_face[a].face;
      if (exclude && exclude->obi == f.obi && exclude->facenr == f.facenr) {
        continue;
      }
      const float v[3] = {vx[b], vy[b], vz[b]};
      int ahead = 0;
      for (int k = 0; k < 4; k++) {
        ahead |= ((corner_bits[k] >> b) & 1) << k;
      }
      occ_gather_face(tree, a, ahead, p, v, d2[b], n, want_bent, g);
    }
  }
  (void)room;
  if (occ) {
    *occ = g.occ;
  }
  if (rad) {
    QVI_v3_copy(rad, g.rad);
  }
  if (bentn) {
    const float len = std::sqrt(QVI_v3_dot(g.bent, g.bent));
    if (len < 1e-35f) {
      bentn[0] = bentn[1] = bentn[2] = 0.0f;
    }
    else {
      QVI_v3_scale(bentn, g.bent, 1.0f / len);
    }
  }
}

/* ---- Passes ---- */

static int occ_test_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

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
      break;
    }
    for (int a = 0; a < tree->totface; a++) {
      tree->occlusion[a] = std::max(0.0f, tree->occlusion[a] - occ[a]);
    }
    occ_node_sum(tree, tree->root);
  }
  MEM_free_block(occ);
}

/* Radiance spread over count - 1 further bounces; the faces keep the sum of all. */
static void occ_bounces_compute(RenderSession *re, OcclusionTree *tree, int count)
{
  float(*sum)[3] = static_cast<float(*)[3]>(MEM_duplicate_block(tree->rad));
  float(*rad)[3] = MEM_calloc_array<float[3]>(size_t(tree->totface), "OcclusionBounceRad");
  bool stopped = false;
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
  const short envcolor = onlyshadow ? ao_plain : w.aocolor;
  const float nn[3] = {-n[0], -n[1], -n[2]};
  float occ = 0.0f, rad[3] = {0, 0, 0}, bent[3] = {0, 0, 0};
  const bool want_bent = env && envcolor != ao_plain;
  occ_tree_lookup(tree, thread, exclude, co, nn, &occ, tree->doindirect ? rad : nullptr,
                  want_bent ? bent : nullptr);
  const float c = w.ao_approx_correction;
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
      jobs[t] = {re, mesh, fao, fenv, find, t * step, t == threads - 1 ? totface : (t + 1) * step,
                 t};
      if (!QVI_threads_insert(&list, &jobs[t])) {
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
  if (own && own->filled && QVI_v3_dist_sq(own->co, co) < own->dist2 * 0.5f &&
      QVI_v3_dot(own->n, n) > 0.98f) {
    QVI_v3_copy(ao, own->ao);
    QVI_v3_copy(env, own->env);
    QVI_v3_copy(indirect, own->indirect);
    return 1;
  }
  const int step = cache->step;
  const int cx = cache->x + ((x - cache->x) / step) * step;
  const int cy = cache->y + ((y - cache->y) / step) * step;
  const OcclusionCacheSample *s[4] = {
      occ_cache_sample_at(cache, cx, cy), occ_cache_sample_at(cache, cx + step, cy),
      occ_cache_sample_at(cache, cx, cy + step), occ_cache_sample_at(cache, cx + step, cy + step)};
  float lo = 1e30f, hi = -1e30f;
  for (const OcclusionCacheSample *sp : s) {
    if (!sp || !sp->filled) {
      return 0;
    }
    lo = std::min(lo, sp->intensity);
    hi = std::max(hi, sp->intensity);
  }
  if (hi - lo > 0.05f) {
    return 0;
  }
  const float dx = float(s[3]->x - s[0]->x), dy = float(s[3]->y - s[0]->y);
  const float tx = dx != 0.0f ? float(x - s[0]->x) / dx : 0.0f;
  const float ty = dy != 0.0f ? float(y - s[0]->y) / dy : 0.0f;
  float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  float total = 0.0f;
  for (int i = 0; i < 4; i++) {
    w[i] *= std::pow(std::max(QVI_v3_dot(s[i]->n, n), 0.0f), 32.0f);
    total += w[i];
  }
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

void occ_cache_fill_part(RenderPart *pa)
{
  RenderSession *re = &render_active;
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
  cache->step = 3;
  RenderLayer *rl = pa->result ? static_cast<RenderLayer *>(pa->result->layers.first) : nullptr;
  if (!rl) {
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

void occ_cache_free_part(RenderPart *pa)
{
  OcclusionCache *cache = occ_thread_cache(render_active.occlusion_tree, pa->thread);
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
  RenderSession *re = &render_active;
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

void occ_tree_prepare(RenderSession *re)
{
  render_active = *re;
  re->stats.info_text = "Occlusion preprocessing";
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  re->occlusion_tree = occ_tree_new(re);
  render_active.occlusion_tree = re->occlusion_tree;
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

void occ_tree_release(RenderSession *re)
{
  occ_tree_free(re->occlusion_tree);
  re->occlusion_tree = nullptr;
}

void occlusion_install(void)
{
  render_convert_hooks.occ_tree_prepare = occ_tree_prepare;
  render_convert_hooks.occ_tree_release = occ_tree_release;
  render_shade_hooks.occ_shading_point_sample = occ_shading_point_sample;
  render_tile_hooks.occ_cache_fill_part = occ_cache_fill_part;
  render_tile_hooks.occ_cache_free_part = occ_cache_free_part;
}
