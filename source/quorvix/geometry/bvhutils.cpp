/* Trees over derived meshes and their leaf callbacks.
 *
 * Building: look the kind up in the mesh's cache; otherwise fetch the arrays, add one leaf per
 * element in element order (a face with 3 or 4 points: quads stay one leaf and become two
 * triangle tests in the callbacks), balance, and put the tree at the front of the cache. */

#include "QKE_bvhutils.h"

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"

#include "MEM_guardedalloc.h"
#include "QVI_linklist.h"
#include "QVI_math_geom.h"
#include "QVI_math_geom_inline.h"
#include "QVI_math_vector.h"

#include "meshdata_types.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

static const float qke_bvh_eps = 1.1920929e-7f;

/* ---------------------------------------------------------------------- */
/* Cache                                                                   */

/* A tree serves only callers that would have built it alike: the epsilon widens its boxes for
 * swept spheres, and the branching and axes shape it. */
static const BVHCacheItem *qke_bvh_cache_find(LinkNode *cache, int kind, float epsilon,
                                              int tree_type, int axis)
{
  for (LinkNode *node = cache; node; node = node->next) {
    const BVHCacheItem *item = static_cast<const BVHCacheItem *>(node->value);
    if (item->kind == kind && item->epsilon == epsilon && item->tree_type == tree_type &&
        item->axis == axis) {
      return item;
    }
  }
  return nullptr;
}

/* Frees what an item holds and leaves it empty. */
static void qke_bvh_cache_item_clear(BVHCacheItem *item)
{
  QVI_bvhtree_delete(item->tree);
  MEM_free_block(item->face_corners);
  MEM_free_block(item->face_corner_slots);
  item->tree = nullptr;
  item->face_corners = nullptr;
  item->face_corner_slots = nullptr;
}

static void qke_bvh_cache_item_free(void *value)
{
  BVHCacheItem *item = static_cast<BVHCacheItem *>(value);
  qke_bvh_cache_item_clear(item);
  MEM_free_block(item);
}

/* Takes over the built item; on no memory it is freed (tree and corners too), since records of
 * the builders never own theirs. */
static const BVHCacheItem *qke_bvh_cache_insert(LinkNode **cache, BVHCacheItem built)
{
  BVHCacheItem *item = MEM_calloc_struct<BVHCacheItem>("BVHCacheItem");
  if (item) {
    *item = built;
    if (QVI_linknode_prepend(cache, item)) {
      return item;
    }
    MEM_free_block(item);
  }
  qke_bvh_cache_item_clear(&built);
  return nullptr;
}

void QKE_bvh_cache_free(LinkNode **cache)
{
  if (!cache) {
    return;
  }
  QVI_linknode_free_all(*cache, qke_bvh_cache_item_free);
  *cache = nullptr;
}

/* ---------------------------------------------------------------------- */
/* Building                                                                */

static BVHTree *qke_bvh_tree_new(int count, float epsilon, int tree_type, int axis)
{
  if (tree_type < 0 || tree_type > 255 || axis < 0 || axis > 255) {
    return nullptr;
  }
  return QVI_bvhtree_create(count, epsilon, (unsigned char)tree_type, (unsigned char)axis);
}

static BVHTree *qke_bvh_make_vert_tree(MVert *vert, int count, float epsilon, int tree_type,
                                       int axis)
{
  BVHTree *tree = qke_bvh_tree_new(count, epsilon, tree_type, axis);
  if (!tree) {
    return nullptr;
  }
  for (int i = 0; i < count; i++) {
    QVI_bvhtree_add_leaf(tree, i, &vert[i].co, 1);
  }
  QVI_bvhtree_build(tree);
  return tree;
}

/* Floats per face record: the corners, and with four corners a last float, 1 for a quad. */
static int qke_bvh_face_record_floats(int corner_count)
{
  return corner_count == 4 ? 13 : 9;
}

/* The corners of face f when all of its vertices exist: the face's corner count, else 0. */
static int qke_bvh_face_points(const MVert *vert, int vert_count, const MFace &f, float co[4][3])
{
  const int corners[4] = {f.v1, f.v2, f.v3, f.v4};
  const int n = f.v4 ? 4 : 3;
  for (int c = 0; c < n; c++) {
    if (corners[c] < 0 || corners[c] >= vert_count) {
      return 0;
    }
    QVI_v3_copy(co[c], vert[corners[c]].co);
  }
  return n;
}

/* Corner indices are checked against the vertex count: a face naming a missing vertex gets no
 * leaf rather than bounds read from outside the array (its record stays zero and is never read
 * by the tree's queries).
 *
 * The face records are laid out in the order of the tree's leaves, and the tree is told of them:
 * a query then fetches the records of the faces below a node together with the node's lower
 * levels, instead of waiting for one after reading a face's index at the bottom of the tree, and
 * a ray cast hands the callback its face's record. */
static bool qke_bvh_make_face_tree(BVHCacheItem *item, MVert *vert, int vert_count, MFace *face,
                                   int count, float epsilon, int tree_type, int axis)
{
  int corner_count = 3;
  for (int i = 0; i < count; i++) {
    if (face[i].v4) {
      corner_count = 4;
      break;
    }
  }
  const int floats = qke_bvh_face_record_floats(corner_count);
  item->tree = qke_bvh_tree_new(count, epsilon, tree_type, axis);
  item->face_corners = MEM_calloc_array<float>(size_t(count) * size_t(floats), "BVHFaceCorners");
  item->face_corner_slots = MEM_calloc_array<int>(size_t(count), "BVHFaceCornerSlots");
  item->face_corner_count = corner_count;
  if (!item->tree || (count > 0 && (!item->face_corners || !item->face_corner_slots))) {
    /* The caller caches the item when it holds a tree: leave none behind. */
    qke_bvh_cache_item_clear(item);
    return false;
  }
  for (int i = 0; i < count; i++) {
    float co[4][3];
    const int n = qke_bvh_face_points(vert, vert_count, face[i], co);
    if (n) {
      QVI_bvhtree_add_leaf(item->tree, i, co, n);
    }
  }
  QVI_bvhtree_build(item->tree);

  /* Faces without a leaf take the positions after the leaves. */
  const BVHTree *tree = item->tree;
  int *slots = item->face_corner_slots;
  for (int i = 0; i < count; i++) {
    slots[i] = -1;
  }
  int position = 0;
  for (; position < tree->totleaf; position++) {
    slots[tree->nodes[position]->index] = position;
  }
  for (int i = 0; i < count; i++) {
    if (slots[i] < 0) {
      slots[i] = position++;
    }
    float co[4][3];
    const int n = qke_bvh_face_points(vert, vert_count, face[i], co);
    float *record = item->face_corners + size_t(slots[i]) * size_t(floats);
    std::memcpy(record, co, sizeof(float[3]) * size_t(n));
    if (n == 4) {
      record[12] = 1.0f;
    }
  }
  QVI_bvhtree_set_leaf_records(item->tree, item->face_corners, int(sizeof(float)) * floats);
  /* Thin rays on triangles: the ray callback is then nothing but the tree's own triangle test. */
  if (corner_count == 3 && epsilon == 0.0f) {
    QVI_bvhtree_set_leaf_triangles(item->tree, QKE_bvh_faces_raycast);
  }
  return true;
}

static BVHTree *qke_bvh_make_edge_tree(MVert *vert, int vert_count, MEdge *edge, int count,
                                       float epsilon, int tree_type, int axis)
{
  BVHTree *tree = qke_bvh_tree_new(count, epsilon, tree_type, axis);
  if (!tree) {
    return nullptr;
  }
  for (int i = 0; i < count; i++) {
    const MEdge &e = edge[i];
    if (e.v1 < 0 || e.v2 < 0 || e.v1 >= vert_count || e.v2 >= vert_count) {
      continue;
    }
    float co[2][3];
    QVI_v3_copy(co[0], vert[e.v1].co);
    QVI_v3_copy(co[1], vert[e.v2].co);
    QVI_bvhtree_add_leaf(tree, i, co, 2);
  }
  QVI_bvhtree_build(tree);
  return tree;
}

static void qke_bvh_record_clear(BVHTreeFromMesh *data, BVHTree *tree)
{
  std::memset(data, 0, sizeof(*data));
  data->tree = tree;
}

static BVHTree *qke_bvh_build(BVHTreeFromMesh *data, DerivedMesh *dm, int kind, float epsilon,
                              int tree_type, int axis)
{
  qke_bvh_record_clear(data, nullptr);
  if (!dm) {
    return nullptr;
  }
  MVert *vert = static_cast<MVert *>(dm->vertLayerArray(dm, CDMVert));
  MFace *face = static_cast<MFace *>(dm->faceLayerArray(dm, CDMFace));
  MEdge *edge = static_cast<MEdge *>(dm->edgeLayerArray(dm, CDMEdge));
  const BVHCacheItem *item = qke_bvh_cache_find(dm->bvhCache, kind, epsilon, tree_type, axis);
  if (!item) {
    const int vert_count = dm->vertCount(dm);
    BVHCacheItem built = {};
    built.kind = kind;
    built.epsilon = epsilon;
    built.tree_type = tree_type;
    built.axis = axis;
    if (vert) {
      switch (kind) {
        case QKE_BVH_CACHE_VERTICES:
          built.tree = qke_bvh_make_vert_tree(vert, vert_count, epsilon, tree_type, axis);
          break;
        case QKE_BVH_CACHE_FACES:
          if (face) {
            qke_bvh_make_face_tree(&built, vert, vert_count, face, dm->faceCount(dm), epsilon,
                                   tree_type, axis);
          }
          break;
        case QKE_BVH_CACHE_EDGES:
          if (edge) {
            built.tree = qke_bvh_make_edge_tree(vert, vert_count, edge, dm->edgeCount(dm),
                                                epsilon, tree_type, axis);
          }
          break;
      }
    }
    if (built.tree) {
      item = qke_bvh_cache_insert(&dm->bvhCache, built);
    }
  }
  if (!item) {
    return nullptr;
  }
  BVHTree *tree = item->tree;
  data->tree = tree;
  data->cached = 1;
  data->mesh = dm;
  data->vert = vert;
  data->sphere_radius = epsilon;
  switch (kind) {
    case QKE_BVH_CACHE_VERTICES:
      data->face = face;
      break;
    case QKE_BVH_CACHE_FACES:
      data->nearest_callback = QKE_bvh_faces_nearest;
      data->raycast_callback = QKE_bvh_faces_raycast;
      data->face = face;
      data->face_corners = item->face_corners;
      data->face_corner_slots = item->face_corner_slots;
      data->face_corner_count = item->face_corner_count;
      break;
    case QKE_BVH_CACHE_EDGES:
      data->nearest_callback = QKE_bvh_edges_nearest;
      data->edge = edge;
      break;
  }
  return tree;
}

BVHTree *QKE_bvh_build_from_dm_verts(BVHTreeFromMesh *data, DerivedMesh *dm, float epsilon,
                                     int tree_type, int axis)
{
  return qke_bvh_build(data, dm, QKE_BVH_CACHE_VERTICES, epsilon, tree_type, axis);
}

BVHTree *QKE_bvh_build_from_dm_faces(BVHTreeFromMesh *data, DerivedMesh *dm, float epsilon,
                                     int tree_type, int axis)
{
  return qke_bvh_build(data, dm, QKE_BVH_CACHE_FACES, epsilon, tree_type, axis);
}

BVHTree *QKE_bvh_build_from_dm_edges(BVHTreeFromMesh *data, DerivedMesh *dm, float epsilon,
                                     int tree_type, int axis)
{
  return qke_bvh_build(data, dm, QKE_BVH_CACHE_EDGES, epsilon, tree_type, axis);
}

void QKE_bvh_mesh_data_free(BVHTreeFromMesh *data)
{
  if (!data->tree) {
    return;
  }
  if (!data->cached) {
    QVI_bvhtree_delete(data->tree);
  }
  data->tree = nullptr;
}

/* ---------------------------------------------------------------------- */
/* Closest point on a triangle                                             */

/* Eberly, "Distance Between Point and Triangle in 3D" (Geometric Tools): minimise
 * |a + s e0 + t e1 - p|^2 over s, t >= 0, s + t <= 1 by classifying the unconstrained minimum
 * (s, t) into the interior, the three edge regions and the three corner regions. Near-zero
 * denominators give quotient 0 so degenerate triangles fall back to a corner or an edge. */

static float qke_bvh_quot(float num, float den)
{
  return std::fabs(den) <= qke_bvh_eps ? 0.0f : num / den;
}

float QKE_bvh_tri_nearest_point(float r_co[3], const float p[3], const float a[3],
                                const float b[3], const float c[3])
{
  float e0[3], e1[3], d[3];
  QVI_v3_sub(e0, b, a);
  QVI_v3_sub(e1, c, a);
  QVI_v3_sub(d, a, p);
  const float A00 = QVI_v3_dot(e0, e0);
  const float A01 = QVI_v3_dot(e0, e1);
  const float A11 = QVI_v3_dot(e1, e1);
  const float B0 = QVI_v3_dot(d, e0);
  const float B1 = QVI_v3_dot(d, e1);
  const float C = QVI_v3_dot(d, d);
  const float det = std::fabs(A00 * A11 - A01 * A01);
  float s = A01 * B1 - A11 * B0;
  float t = A01 * B0 - A00 * B1;
  float dist;

  auto general = [&]() {
    return s * (A00 * s + A01 * t + 2.0f * B0) + t * (A01 * s + A11 * t + 2.0f * B1) + C;
  };
  /* Minimum along the edge s = 0 (t in [0, 1]). */
  auto edge_s0 = [&]() {
    s = 0.0f;
    if (B1 >= 0.0f) {
      t = 0.0f;
      dist = C;
    }
    else if (-B1 >= A11) {
      t = 1.0f;
      dist = A11 + 2.0f * B1 + C;
    }
    else {
      t = qke_bvh_quot(-B1, A11);
      dist = B1 * t + C;
    }
  };
  /* Minimum along the edge t = 0 (s in [0, 1]). */
  auto edge_t0 = [&]() {
    t = 0.0f;
    if (B0 >= 0.0f) {
      s = 0.0f;
      dist = C;
    }
    else if (-B0 >= A00) {
      s = 1.0f;
      dist = A00 + 2.0f * B0 + C;
    }
    else {
      s = qke_bvh_quot(-B0, A00);
      dist = B0 * s + C;
    }
  };

  if (s + t <= det) {
    if (s < 0.0f) {
      if (t < 0.0f) {
        /* Corner a. */
        if (B0 < 0.0f) {
          edge_t0();
        }
        else {
          edge_s0();
        }
      }
      else {
        edge_s0();
      }
    }
    else if (t < 0.0f) {
      edge_t0();
    }
    else {
      const float inv = qke_bvh_quot(1.0f, det);
      s *= inv;
      t *= inv;
      dist = general();
    }
  }
  else if (s < 0.0f) {
    /* Corner c. */
    const float tmp0 = A01 + B0;
    const float tmp1 = A11 + B1;
    if (tmp1 > tmp0) {
      const float numer = tmp1 - tmp0;
      const float denom = A00 - 2.0f * A01 + A11;
      if (numer >= denom) {
        s = 1.0f;
        t = 0.0f;
        dist = A00 + 2.0f * B0 + C;
      }
      else {
        s = qke_bvh_quot(numer, denom);
        t = 1.0f - s;
        dist = general();
      }
    }
    else {
      s = 0.0f;
      if (tmp1 <= 0.0f) {
        t = 1.0f;
        dist = A11 + 2.0f * B1 + C;
      }
      else if (B1 >= 0.0f) {
        t = 0.0f;
        dist = C;
      }
      else {
        t = qke_bvh_quot(-B1, A11);
        dist = B1 * t + C;
      }
    }
  }
  else if (t < 0.0f) {
    /* Corner b. */
    const float tmp0 = A01 + B1;
    const float tmp1 = A00 + B0;
    if (tmp1 > tmp0) {
      const float numer = tmp1 - tmp0;
      const float denom = A00 - 2.0f * A01 + A11;
      if (numer >= denom) {
        t = 1.0f;
        s = 0.0f;
        dist = A11 + 2.0f * B1 + C;
      }
      else {
        t = qke_bvh_quot(numer, denom);
        s = 1.0f - t;
        dist = general();
      }
    }
    else {
      t = 0.0f;
      if (tmp1 <= 0.0f) {
        s = 1.0f;
        dist = A00 + 2.0f * B0 + C;
      }
      else if (B0 >= 0.0f) {
        s = 0.0f;
        dist = C;
      }
      else {
        s = qke_bvh_quot(-B0, A00);
        dist = B0 * s + C;
      }
    }
  }
  else {
    /* Edge b-c. */
    const float numer = A11 + B1 - A01 - B0;
    if (numer <= 0.0f) {
      s = 0.0f;
      t = 1.0f;
      dist = A11 + 2.0f * B1 + C;
    }
    else {
      const float denom = A00 - 2.0f * A01 + A11;
      if (numer >= denom) {
        s = 1.0f;
        t = 0.0f;
        dist = A00 + 2.0f * B0 + C;
      }
      else {
        s = qke_bvh_quot(numer, denom);
        t = 1.0f - s;
        dist = general();
      }
    }
  }

  for (int i = 0; i < 3; i++) {
    r_co[i] = a[i] + s * e0[i] + t * e1[i];
  }
  return dist < qke_bvh_eps ? 0.0f : dist;
}

/* ---------------------------------------------------------------------- */
/* Leaf callbacks                                                          */

/* The triangles of face index: 1 or 2, corners into tris. record: the face's record as the tree
 * handed it over, or null. */
static int qke_bvh_face_tris(const BVHTreeFromMesh *data, int index, const void *record,
                             const float *tris[2][3])
{
  if (data->face_corners) {
    const float *co = static_cast<const float *>(record);
    const int floats = qke_bvh_face_record_floats(data->face_corner_count);
    /* A record handed over by a walk is used only when it lies in this record's copy. */
    const uintptr_t at = reinterpret_cast<uintptr_t>(co) -
                         reinterpret_cast<uintptr_t>(data->face_corners);
    if (!co || !data->tree || at >= size_t(data->tree->totleaf) * size_t(floats) * sizeof(float)) {
      co = data->face_corners + size_t(data->face_corner_slots[index]) * size_t(floats);
    }
    tris[0][0] = co;
    tris[0][1] = co + 3;
    tris[0][2] = co + 6;
    if (floats == 9 || co[12] == 0.0f) {
      return 1;
    }
    tris[1][0] = co;
    tris[1][1] = co + 6;
    tris[1][2] = co + 9;
    return 2;
  }
  const MFace &f = data->face[index];
  const MVert *v = data->vert;
  tris[0][0] = v[f.v1].co;
  tris[0][1] = v[f.v2].co;
  tris[0][2] = v[f.v3].co;
  if (!f.v4) {
    return 1;
  }
  tris[1][0] = v[f.v1].co;
  tris[1][1] = v[f.v3].co;
  tris[1][2] = v[f.v4].co;
  return 2;
}

void QKE_bvh_faces_nearest(void *userdata, int index, const float co[3],
                           BVHNearestResult *nearest)
{
  const BVHTreeFromMesh *data = static_cast<const BVHTreeFromMesh *>(userdata);
  const float *tris[2][3];
  const int count = qke_bvh_face_tris(data, index, nullptr, tris);
  for (int i = 0; i < count; i++) {
    float closest[3];
    const float dist = QKE_bvh_tri_nearest_point(closest, co, tris[i][0], tris[i][1], tris[i][2]);
    if (dist < nearest->dist) {
      nearest->index = index;
      nearest->dist = dist;
      QVI_v3_copy(nearest->co, closest);
      QVI_v3_tri_normal(nearest->no, tris[i][0], tris[i][1], tris[i][2]);
    }
  }
}

/* Ray parameter of the first contact of the swept sphere, FLT_MAX for none. The sphere sweeps
 * to origin + direction x the current best distance; an unbounded search (a best distance whose
 * end point leaves the float range) has no sweep end, so it takes the thin ray's hit instead. */
static float qke_bvh_sphere_tri_hit(const BVHRay *ray, float radius, float max_dist,
                                    const float *c0, const float *c1, const float *c2)
{
  float end[3];
  QVI_v3_madd(end, ray->origin, ray->direction, max_dist);
  if (!std::isfinite(end[0]) || !std::isfinite(end[1]) || !std::isfinite(end[2])) {
    float lambda;
    return QVI_v3_ray_tri_intersect(ray->origin, ray->direction, c0, c1, c2, &lambda, nullptr)
               ? lambda
               : FLT_MAX;
  }
  float lambda, hit[3];
  if (!QVI_v3_sweep_sphere_tri(ray->origin, end, radius, c0, c1, c2, &lambda, hit)) {
    return FLT_MAX;
  }
  return lambda * max_dist;
}

void QKE_bvh_faces_raycast(void *userdata, int index, const BVHRay *ray, BVHRayResult *hit)
{
  const BVHTreeFromMesh *data = static_cast<const BVHTreeFromMesh *>(userdata);
  const float *tris[2][3];
  const int count = qke_bvh_face_tris(data, index, ray->leaf_record, tris);
  for (int i = 0; i < count; i++) {
    float d;
    if (data->sphere_radius == 0.0f) {
      d = QVI_v3_ray_tri_dist_below(ray->origin, ray->direction, tris[i][0], tris[i][1],
                                    tris[i][2], hit->dist);
    }
    else {
      d = qke_bvh_sphere_tri_hit(ray, data->sphere_radius, hit->dist, tris[i][0], tris[i][1],
                                 tris[i][2]);
    }
    if (d >= 0.0f && d < hit->dist) {
      hit->index = index;
      hit->dist = d;
      QVI_v3_madd(hit->co, ray->origin, ray->direction, d);
      QVI_v3_tri_normal(hit->no, tris[i][0], tris[i][1], tris[i][2]);
    }
  }
}

/* Squared distances, as the face callback keeps: the tree prunes nodes by squared distance, so a
 * plain distance would let it skip nearer edges once the best lies farther than 1. */
void QKE_bvh_edges_nearest(void *userdata, int index, const float co[3],
                           BVHNearestResult *nearest)
{
  const BVHTreeFromMesh *data = static_cast<const BVHTreeFromMesh *>(userdata);
  const MEdge &e = data->edge[index];
  const float *v1 = data->vert[e.v1].co;
  const float *v2 = data->vert[e.v2].co;
  float closest[3];
  QVI_v3_segment_closest_point(closest, co, v1, v2);
  const float dist = QVI_v3_dist_sq(co, closest);
  if (dist < nearest->dist) {
    nearest->index = index;
    nearest->dist = dist;
    QVI_v3_copy(nearest->co, closest);
    QVI_v3_sub(nearest->no, v1, v2);
    QVI_v3_normalize(nearest->no);
  }
}
