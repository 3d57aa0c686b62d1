/* Subsurface scattering: dipole profiles, the scatter octree and the gathering pre-pass. */
#include "sss.h"
#include "material_shade.h"
#include "shading_point.h"
#include "RE_hooks.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"

#include "material_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int sss_table_size = 10001;
constexpr int sss_max_depth = 15;
constexpr int sss_leaf_samples = 8;
constexpr short re_flag_baking = 0x100;

struct ScatterPoint {
  float co[3], rad[3];
  float area;
  int back;
};

struct ScatterNode {
  float co[3];
  float rad[3], backrad[3];
  float area, backarea;
  int totpoint;
  ScatterPoint *points;
  float split[3];
  ScatterNode *child[8];
};

struct ScatterResult {
  float rad[3], backrad[3], rdsum[3], backrdsum[3];
};


struct SSSData {
  ScatterTree *tree;
  ScatterSettings *ss[3];
};
} // namespace

struct ScatterTree {
  MemoryArena *arena;
  ScatterSettings *ss[3];
  float error, scale;
  ScatterNode *root;
  ScatterPoint *points;
  ScatterPoint **refpoints;
  ScatterPoint **tmppoints;
  int totpoint;
  float min[3], max[3];
};

/* ---- Profiles ---- */

float scatter_rd(const ScatterSettings *ss, float r2)
{
  const float dr = std::sqrt(ss->zr * ss->zr + r2);
  const float dv = std::sqrt(ss->zv * ss->zv + r2);
  const float rd = ss->zr * (ss->sigma_tr * dr + 1.0f) * std::exp(-ss->sigma_tr * dr) /
                       (dr * dr * dr) +
                   ss->zv * (ss->sigma_tr * dv + 1.0f) * std::exp(-ss->sigma_tr * dv) /
                       (dv * dv * dv);
  return rd * 0.07957747154594767f;
}

float scatter_rd_table(const ScatterSettings *ss, float r2)
{
  const float *table = nullptr;
  float x = 0.0f;
  if (r2 <= 100.0f) {
    x = r2 * 100.0f;
    table = ss->tableRd;
  }
  else if (r2 <= 1e8f) {
    x = std::sqrt(r2);
    table = ss->tableRd2;
  }
  if (table) {
    const int i = int(x);
    const float t = x - float(i);
    if (i <= sss_table_size - 2) {
      return (1.0f - t) * table[i] + t * table[i + 1];
    }
  }
  return scatter_rd(ss, r2);
}

static float sss_rt(float alpha, float A, float ro)
{
  const float s = std::sqrt(3.0f * (1.0f - alpha));
  return (alpha / 2.0f) * (1.0f + std::exp(-1.3333333730697632f * A * s)) * std::exp(-s) - ro;
}

static float sss_reduced_albedo(float A, float ro)
{
  float x = 1.0f, xo = 0.0f;
  float f = sss_rt(x, A, ro), fo = sss_rt(xo, A, ro);
  for (int i = 0; i < 20; i++) {
    if (std::fabs(f - fo) < 1e-8f) {
      break;
    }
    const float d = (x - xo) / (f - fo) * f;
    if (std::fabs(d) < 1e-8f) {
      break;
    }
    xo = x;
    fo = f;
    x = x - d;
    x = std::min(x, 1.0f);
    xo = std::min(xo, 1.0f);
    f = sss_rt(x, A, ro);
  }
  return x <= 0.0f ? 0.00001f : x;
}

ScatterSettings *scatter_settings_make(float refl, float radius, float ior, float colfac,
                                       float frontweight, float backweight)
{
  ScatterSettings *ss = MEM_calloc_struct<ScatterSettings>("ScatterSettings");
  ss->eta = ior;
  ss->Fdr = -1.44f / (ior * ior) + 0.71f / ior + 0.668f + 0.0636f * ior;
  ss->A = (1.0f + ss->Fdr) / (1.0f - ss->Fdr);
  ss->ld = radius;
  ss->ro = std::min(refl, 0.999f);
  ss->color = ss->ro * colfac + (1.0f - colfac);
  ss->alpha_ = sss_reduced_albedo(ss->A, ss->ro);
  ss->sigma_tr = 1.0f / ss->ld;
  ss->sigma_t_ = ss->sigma_tr / std::sqrt(3.0f * (1.0f - ss->alpha_));
  ss->sigma_s_ = ss->alpha_ * ss->sigma_t_;
  ss->sigma_a = ss->sigma_t_ - ss->sigma_s_;
  ss->D = 1.0f / (3.0f * ss->sigma_t_);
  ss->zr = 1.0f / ss->sigma_t_;
  ss->zv = ss->zr + 4.0f * ss->A * ss->D;
  ss->invsigma_t_ = 1.0f / ss->sigma_t_;
  ss->frontweight = frontweight;
  ss->backweight = backweight;
  ss->tableRd = MEM_calloc_array<float>(sss_table_size, "scatterTableRd");
  ss->tableRd2 = MEM_calloc_array<float>(sss_table_size, "scatterTableRd");
  for (int i = 0; i < sss_table_size; i++) {
    const float b = std::sqrt(0.01f * float(i));
    ss->tableRd[i] = scatter_rd(ss, b * b);
    ss->tableRd2[i] = scatter_rd(ss, float(i) * float(i));
  }
  return ss;
}

void scatter_settings_free(ScatterSettings *ss)
{
  MEM_free_block(ss->tableRd);
  MEM_free_block(ss->tableRd2);
  MEM_free_block(ss);
}

/* ---- Tree ---- */

ScatterTree *scatter_tree_new(ScatterSettings *ss[3], float scale, float error,
                              float (*co)[3], float (*color)[3], float *area, int n)
{
  ScatterTree *tree = MEM_calloc_struct<ScatterTree>("ScatterTree");
  for (int c = 0; c < 3; c++) {
    tree->ss[c] = ss[c];
  }
  tree->scale = scale;
  tree->error = error;
  tree->totpoint = n;
  tree->points = MEM_calloc_array<ScatterPoint>(size_t(n), "ScatterTreePoints");
  tree->refpoints = MEM_calloc_array<ScatterPoint *>(size_t(n), "ScatterTreeRefPoints");
  for (int i = 0; i < 3; i++) {
    tree->min[i] = 1e30f;
    tree->max[i] = -1e30f;
  }
  for (int i = 0; i < n; i++) {
    ScatterPoint &p = tree->points[i];
    QVI_v3_scale(p.co, co[i], 1.0f / scale);
    QVI_v3_copy(p.rad, color[i]);
    p.area = std::fabs(area[i]) / (scale * scale);
    p.back = area[i] < 0.0f;
    for (int a = 0; a < 3; a++) {
      tree->min[a] = std::min(tree->min[a], p.co[a]);
      tree->max[a] = std::max(tree->max[a], p.co[a]);
    }
    tree->refpoints[i] = &p;
  }
  return tree;
}

static int scatter_octant(const float co[3], const float m[3])
{
  return (co[0] >= m[0] ? 1 : 0) + (co[1] >= m[1] ? 2 : 0) + (co[2] >= m[2] ? 4 : 0);
}

static void scatter_node_build(ScatterTree *tree, ScatterNode *node, const float m[3],
                               const float h[3], ScatterPoint **refs, ScatterPoint **tmp,
                               int depth)
{
  const int n = node->totpoint;
  if (n <= sss_leaf_samples || depth == sss_max_depth) {
    for (int i = 0; i < n; i++) {
      node->points[i] = *refs[i];
    }
    return;
  }
  QVI_v3_copy(node->split, m);
  int count[8] = {0};
  for (int i = 0; i < n; i++) {
    count[scatter_octant(refs[i]->co, m)]++;
  }
  int used = 0, last = 0;
  for (int o = 0; o < 8; o++) {
    if (count[o]) {
      used++;
      last = o;
    }
  }
  if (used < 2) {
    float mm[3], hh[3];
    for (int a = 0; a < 3; a++) {
      hh[a] = h[a] * 0.5f;
      mm[a] = (last & (1 << a)) ? m[a] + hh[a] : m[a] - hh[a];
    }
    scatter_node_build(tree, node, mm, hh, refs, tmp, depth + 1);
    return;
  }
  int start[8], fill[8];
  for (int o = 0, s = 0; o < 8; o++) {
    start[o] = fill[o] = s;
    s += count[o];
  }
  for (int i = 0; i < n; i++) {
    tmp[fill[scatter_octant(refs[i]->co, m)]++] = refs[i];
  }
  std::memcpy(refs, tmp, sizeof(ScatterPoint *) * size_t(n));
  for (int o = 0; o < 8; o++) {
    if (!count[o]) {
      continue;
    }
    ScatterNode *child = static_cast<ScatterNode *>(
        QVI_memarena_take(tree->arena, sizeof(ScatterNode)));
    child->totpoint = count[o];
    child->points = node->points + start[o];
    float mm[3], hh[3];
    for (int a = 0; a < 3; a++) {
      hh[a] = h[a] * 0.5f;
      mm[a] = (o & (1 << a)) ? m[a] + hh[a] : m[a] - hh[a];
    }
    node->child[o] = child;
    scatter_node_build(tree, child, mm, hh, refs + start[o], tmp + start[o], depth + 1);
  }
  node->totpoint = 0;
  node->points = nullptr;
}

static void scatter_node_sum(ScatterNode *node)
{
  float co[3] = {0, 0, 0}, plain[3] = {0, 0, 0}, totw = 0.0f;
  int parts = 0;
  QVI_v3_zero(node->rad);
  QVI_v3_zero(node->backrad);
  node->area = node->backarea = 0.0f;
  if (node->totpoint) {
    for (int i = 0; i < node->totpoint; i++) {
      const ScatterPoint &p = node->points[i];
      const float w = std::fabs(p.rad[0] + p.rad[1] + p.rad[2]) * p.area;
      QVI_v3_madd(co, co, p.co, w);
      totw += w;
      QVI_v3_add(plain, plain, p.co);
      parts++;
      if (p.back) {
        QVI_v3_madd(node->backrad, node->backrad, p.rad, p.area);
        node->backarea += p.area;
      }
      else {
        QVI_v3_madd(node->rad, node->rad, p.rad, p.area);
        node->area += p.area;
      }
    }
  }
  else {
    for (ScatterNode *child : node->child) {
      if (!child) {
        continue;
      }
      scatter_node_sum(child);
      const float w = std::fabs(child->rad[0] + child->rad[1] + child->rad[2]) * child->area +
                      std::fabs(child->backrad[0] + child->backrad[1] + child->backrad[2]) *
                          child->backarea;
      QVI_v3_madd(co, co, child->co, w);
      totw += w;
      QVI_v3_add(plain, plain, child->co);
      parts++;
      QVI_v3_madd(node->rad, node->rad, child->rad, child->area);
      node->area += child->area;
      QVI_v3_madd(node->backrad, node->backrad, child->backrad, child->backarea);
      node->backarea += child->backarea;
    }
  }
  if (node->area > 1e-16f) {
    QVI_v3_scale(node->rad, node->rad, 1.0f / node->area);
  }
  if (node->backarea > 1e-16f) {
    QVI_v3_scale(node->backrad, node->backrad, 1.0f / node->backarea);
  }
  if (totw > 1e-16f) {
    QVI_v3_scale(node->co, co, 1.0f / totw);
  }
  else if (parts) {
    QVI_v3_scale(node->co, plain, 1.0f / float(parts));
  }
}

void scatter_tree_build(ScatterTree *tree)
{
  ScatterPoint *newpoints =
      MEM_calloc_array<ScatterPoint>(size_t(std::max(tree->totpoint, 1)), "ScatterPoints");
  tree->tmppoints =
      MEM_calloc_array<ScatterPoint *>(size_t(std::max(tree->totpoint, 1)), "ScatterTmpPoints");
  tree->arena = QVI_memarena_create(sizeof(ScatterNode) * 32768, "sss tree arena");
  QVI_memarena_zeroed_on(tree->arena);
  tree->root = static_cast<ScatterNode *>(QVI_memarena_take(tree->arena, sizeof(ScatterNode)));
  tree->root->totpoint = tree->totpoint;
  tree->root->points = newpoints;
  float m[3], h[3];
  for (int a = 0; a < 3; a++) {
    m[a] = (tree->min[a] + tree->max[a]) * 0.5f;
    h[a] = (tree->max[a] - tree->min[a]) * 0.5f;
  }
  scatter_node_build(tree, tree->root, m, h, tree->refpoints, tree->tmppoints, 0);
  MEM_free_block(tree->points);
  MEM_free_block(tree->refpoints);
  MEM_free_block(tree->tmppoints);
  tree->refpoints = tree->tmppoints = nullptr;
  tree->points = newpoints;
  scatter_node_sum(tree->root);
}

static int scatter_node_depth(const ScatterNode *node)
{
  int d = 0;
  for (const ScatterNode *child : node->child) {
    if (child) {
      d = std::max(d, 1 + scatter_node_depth(child));
    }
  }
  return d;
}

int scatter_tree_depth(const ScatterTree *tree)
{
  return tree->root ? scatter_node_depth(tree->root) : 0;
}

static void scatter_add_radiance(const ScatterTree *tree, ScatterResult *result,
                                 const float *rad, const float *backrad, float area,
                                 float backarea, float d2)
{
  for (int c = 0; c < 3; c++) {
    const float rd = scatter_rd_table(tree->ss[c], d2);
    if (rad && area != 0.0f) {
      result->rad[c] += rad[c] * area * rd;
      result->rdsum[c] += area * rd;
    }
    if (backrad && backarea != 0.0f) {
      result->backrad[c] += backrad[c] * backarea * rd;
      result->backrdsum[c] += backarea * rd;
    }
  }
}

static void scatter_tree_traverse(const ScatterTree *tree, const ScatterNode *node,
                                  const float p[3], bool self, ScatterResult *result)
{
  if (node->totpoint) {
    for (int i = 0; i < node->totpoint; i++) {
      const ScatterPoint &sp = node->points[i];
      const float d2 = QVI_v3_dist_sq(p, sp.co);
      if (sp.back) {
        scatter_add_radiance(tree, result, nullptr, sp.rad, 0.0f, sp.area, d2);
      }
      else {
        scatter_add_radiance(tree, result, sp.rad, nullptr, sp.area, 0.0f, d2);
      }
    }
    return;
  }
  const int own = self ? scatter_octant(p, node->split) : -1;
  for (int o = 0; o < 8; o++) {
    const ScatterNode *child = node->child[o];
    if (!child) {
      continue;
    }
    if (o == own) {
      scatter_tree_traverse(tree, child, p, true, result);
      continue;
    }
    const float d2 = QVI_v3_dist_sq(p, child->co);
    if (child->area + child->backarea > tree->error * d2) {
      scatter_tree_traverse(tree, child, p, false, result);
    }
    else {
      scatter_add_radiance(tree, result, child->rad, child->backrad, child->area,
                           child->backarea, d2);
    }
  }
}

void scatter_tree_sample_scaled(ScatterTree *tree, const float co[3], float color[3])
{
  float p[3];
  QVI_v3_scale(p, co, 1.0f / tree->scale);
  ScatterResult result{};
  scatter_tree_traverse(tree, tree->root, p, true, &result);
  for (int c = 0; c < 3; c++) {
    const ScatterSettings *ss = tree->ss[c];
    const float front = result.rad[c] * ss->frontweight;
    const float back = result.backrad[c] * ss->backweight;
    const float f = result.rdsum[c] > 1e-16f ? front * ss->color / result.rdsum[c] : front;
    const float sum = result.rdsum[c] + result.backrdsum[c];
    const float t = sum > 1e-16f ? (front + back) * ss->color / sum : front + back;
    color[c] = std::max(f, t);
  }
}

void scatter_tree_free(ScatterTree *tree)
{
  if (tree->arena) {
    QVI_memarena_delete(tree->arena);
  }
  if (tree->points) {
    MEM_free_block(tree->points);
  }
  if (tree->refpoints) {
    MEM_free_block(tree->refpoints);
  }
  if (tree->tmppoints) {
    MEM_free_block(tree->tmppoints);
  }
  MEM_free_block(tree);
}

/* ---- Session ---- */

void sss_points_add(RenderSession *re, float (*co)[3], float (*color)[3], float *area, int count)
{
  if (count <= 0) {
    return;
  }
  SSSPoints *p = MEM_calloc_struct<SSSPoints>("SSSPoints");
  p->co = co;
  p->color = color;
  p->area = area;
  p->totpoint = count;
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  QVI_list_push_back(static_cast<ListBase *>(re->sss_points), p);
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
}

static void sss_points_free(ListBase *points)
{
  for (SSSPoints *p = static_cast<SSSPoints *>(points->first); p; p = p->next) {
    MEM_free_block(p->co);
    MEM_free_block(p->color);
    MEM_free_block(p->area);
  }
  QVI_list_free_links(points);
}

static int sss_test_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

static void sss_tree_for_material(RenderSession *re, Material *mat)
{
  if (sss_test_break(re)) {
    return;
  }
  ListBase points = {nullptr, nullptr};
  const bool preview = (re->settings.scemode & R_PREVIEWBUTS) != 0;
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  const short parts_done = re->stats.parts_done;
  const short sample_count = re->sample_count;
  const int osa = re->settings.mode & R_OSA;
  re->stats.parts_done = 0;
  re->sample_count = 0;
  re->settings.mode &= ~R_OSA;
  RenderResult *saved = re->result;
  if (!preview) {
    re->result = nullptr;
  }
  re->sss_points = &points;
  re->sss_material = mat;
  QVI_rw_mutex_unlock(&re->result_lock);

  RE_render_parts(re);

  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  if (!preview) {
    if (re->result) {
      render_result_free(re->result);
    }
    re->result = saved;
  }
  re->stats.parts_done = parts_done;
  re->sample_count = sample_count;
  re->settings.mode |= osa;
  re->sss_points = nullptr;
  re->sss_material = nullptr;
  QVI_rw_mutex_unlock(&re->result_lock);

  int total = 0;
  for (SSSPoints *p = static_cast<SSSPoints *>(points.first); p; p = p->next) {
    total += p->totpoint;
  }
  if (total == 0) {
    return;
  }
  if (sss_test_break(re)) {
    sss_points_free(&points);
    return;
  }
  float(*co)[3] = MEM_calloc_array<float[3]>(size_t(total), "SSSCo");
  float(*color)[3] = MEM_calloc_array<float[3]>(size_t(total), "SSSColor");
  float *area = MEM_calloc_array<float>(size_t(total), "SSSArea");
  int at = 0;
  for (SSSPoints *p = static_cast<SSSPoints *>(points.first); p; p = p->next) {
    std::memcpy(co + at, p->co, sizeof(float[3]) * size_t(p->totpoint));
    std::memcpy(color + at, p->color, sizeof(float[3]) * size_t(p->totpoint));
    std::memcpy(area + at, p->area, sizeof(float) * size_t(p->totpoint));
    at += p->totpoint;
  }
  sss_points_free(&points);

  float error = QKE_render_simplify_ao_sss_error(&re->settings, mat->sss_error);
  if (preview) {
    error = std::max(error, 0.5f);
  }
  SSSData *data = MEM_calloc_struct<SSSData>("SSSData");
  for (int c = 0; c < 3; c++) {
    data->ss[c] = scatter_settings_make(mat->sss_col[c], mat->sss_radius[c], mat->sss_ior,
                                        mat->sss_colfac, mat->sss_front, mat->sss_back);
  }
  data->tree = scatter_tree_new(data->ss, mat->sss_scale, error, co, color, area, total);
  MEM_free_block(co);
  MEM_free_block(color);
  MEM_free_block(area);
  scatter_tree_build(data->tree);
  QVI_ghash_insert(static_cast<GHash *>(re->sss_trees), mat, data);
}

void make_sss_tree(RenderSession *re)
{
  re->sss_trees = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "make_sss_tree gh");
  re->stats.info_text = "SSS preprocessing";
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  if (!re->main) {
    return;
  }
  for (Material *mat = static_cast<Material *>(re->main->materials.first); mat;
       mat = reinterpret_cast<Material *>(mat->id.next)) {
    if (mat->id.us && (mat->flag & 1) && (mat->sss_flag & 1)) {
      sss_tree_for_material(re, mat);
    }
  }
}

static void sss_data_free(void *value)
{
  SSSData *data = static_cast<SSSData *>(value);
  scatter_tree_free(data->tree);
  for (ScatterSettings *ss : data->ss) {
    scatter_settings_free(ss);
  }
  MEM_free_block(data);
}

void sss_free(RenderSession *re)
{
  if (re->sss_trees) {
    QVI_ghash_delete(static_cast<GHash *>(re->sss_trees), nullptr, sss_data_free);
    re->sss_trees = nullptr;
  }
}

int sss_pass_done(RenderSession *re, Material *mat)
{
  if ((re->flags & re_flag_baking) || !(re->settings.mode & R_SSS)) {
    return 1;
  }
  return re->sss_trees && QVI_ghash_lookup(static_cast<GHash *>(re->sss_trees), mat) ? 1 : 0;
}

int sss_sample(RenderSession *re, Material *mat, const float co[3], float color[3])
{
  SSSData *data = re->sss_trees ? static_cast<SSSData *>(QVI_ghash_lookup(
                                      static_cast<GHash *>(re->sss_trees), mat))
                                : nullptr;
  if (!data) {
    QVI_v3_zero(color);
    return 0;
  }
  scatter_tree_sample_scaled(data->tree, co, color);
  return 1;
}

int sss_shading_pass_done(const ShadingPoint *shi)
{
  return sss_pass_done(render_active, shi->material);
}

int sss_shading_sample(const ShadingPoint *shi, const float co[3], float out[3])
{
  return sss_sample(render_active, shi->material, co, out);
}
