/* A ray object seen through a matrix, and the foundation library's k-DOP tree as a ray object. */

#include <algorithm>
#include <cmath>

#include "MEM_guardedalloc.h"
#include "QVI_kdopbvh.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "rayobject_intern.h"

// Carries rays through two kinds of ray object. An instance moves the query into the space of its
// target, intersects the target there, then puts the query back as the caller had it. The tree
// object collects handles by insert, has to be built before rays are cast, and passes each
// candidate leaf to the general intersect call through a callback. Both are reached through
// operation tables and keep the header first, so that a header pointer can be cast to the whole
// struct.
struct InstanceRayObject {
  RayAccelObject header;
  RayAccelObject *target;
  ObjectInstanceRen *instance;
  ObjectInstanceRen *target_instance;
  float to_target[4][4];
  float to_world[4][4];
};

static int instance_cast(RayAccelObject *object, RayQuery *q)
{
  InstanceRayObject *obj = reinterpret_cast<InstanceRayObject *>(object);
  ObjectInstanceRen *origin = q->origin_instance;
  // A ray that starts on this instance must look to the target like one starting on
  // target_instance; a null instance never swaps.
  const bool swapped = obj->instance && obj->instance == origin;
  if (swapped) {
    q->origin_instance = obj->target_instance;
  }
  float start[3], dir[3];
  QVI_v3_copy(start, q->start);
  QVI_v3_copy(dir, q->dir);
  const float dist = q->dist;
  const float dir_length = q->dir_length;

  float end[3];
  // Both ends go through the matrix and are then subtracted, so its translation drops out: with a
  // shift of -5 in x, start 7 and end 8 become 2 and 3, leaving a direction of 1.
  QVI_v3_add(end, start, dir);
  QVI_m4_transform_point(obj->to_target, end);
  QVI_m4_transform_point(obj->to_target, q->start);
  QVI_v3_sub(q->dir, end, q->start);
  const float lt = std::sqrt(QVI_v3_dot(q->dir, q->dir));
  q->dist = dist * (lt / dir_length);
  ray_query_setup(q);
  q->dir_length = lt;

  const int hit = RE_rayaccel_intersect(obj->target, q);
  if (hit) {
    q->dist = (dir_length / lt) * q->dist;
    q->hit_instance = obj->instance;
  }
  else {
    q->dist = dist;
  }
  QVI_v3_copy(q->start, start);
  QVI_v3_copy(q->dir, dir);
  if (swapped) {
    q->origin_instance = origin;
  }
  // The derived fields must match the restored direction again; dir_length comes last because
  // setup writes it too.
  ray_query_setup(q);
  q->dir_length = dir_length;
  return hit;
}

// Frees the wrapper alone; the target is not released with it.
static void instance_release(RayAccelObject *object)
{
  MEM_free_block(object);
}

static void instance_bounds(RayAccelObject *object, float min[3], float max[3])
{
  InstanceRayObject *obj = reinterpret_cast<InstanceRayObject *>(object);
  float tmin[3] = {1.0e30f, 1.0e30f, 1.0e30f}, tmax[3] = {-1.0e30f, -1.0e30f, -1.0e30f};
  RE_rayaccel_merge_bounds(obj->target, tmin, tmax);
  // A rotation can carry any corner to the outside, so all eight are transformed; corner 5 takes
  // max x, min y and max z.
  for (int corner = 0; corner < 8; corner++) {
    float co[3] = {(corner & 1) ? tmax[0] : tmin[0], (corner & 2) ? tmax[1] : tmin[1],
                   (corner & 4) ? tmax[2] : tmin[2]};
    QVI_m4_transform_point(obj->to_world, co);
    for (int a = 0; a < 3; a++) {
      min[a] = std::min(min[a], co[a]);
      max[a] = std::max(max[a], co[a]);
    }
  }
}

static float instance_cost(RayAccelObject *object)
{
  return RE_rayaccel_cost(reinterpret_cast<InstanceRayObject *>(object)->target) + 1.0f;
}

static void no_hint(RayAccelObject *, CastHint *, float *, float *) {}

static const RayAccelOps instance_ops = {
    instance_cast, nullptr, nullptr, instance_release, instance_bounds, instance_cost, no_hint};

RayAccelObject *RE_rayaccel_instance_create(RayAccelObject *target, const float matrix[4][4],
                                            ObjectInstanceRen *instance,
                                            ObjectInstanceRen *target_instance)
{
  InstanceRayObject *obj = MEM_calloc_struct<InstanceRayObject>("InstanceRayObject");
  obj->header.ops = &instance_ops;
  obj->target = target;
  obj->instance = instance;
  obj->target_instance = target_instance;
  QVI_m4_copy(obj->to_world, matrix);
  QVI_m4_invert(obj->to_target, matrix);
  return RE_rayaccel_tag(obj, 2);
}

// A handle's position in leaves is its index in the tree, and leaves_end is the next free slot. bb
// holds the minimum in 0 to 2 and the maximum in 3 to 5.
struct BVHObject {
  RayAccelObject header;
  RayAccelObject **leaves, **leaves_end;
  BVHTree *tree;
  float bb[6];
};

struct BVHCastData {
  BVHObject *obj;
  RayQuery *query;
  int hit;
};

static void bvh_leaf_test(void *userdata, int index, const BVHRay *, BVHRayResult *result)
{
  BVHCastData *data = static_cast<BVHCastData *>(userdata);
  RayQuery *q = data->query;
  if (RE_rayaccel_intersect(data->obj->leaves[index], q)) {
    data->hit = 1;
    result->index = index;
    // The tree measures along a unit direction, so dist 3 with dir_length 2 is reported as 6; a
    // shadow ray needs just one hit, and 0 leaves nothing nearer to look for.
    result->dist = q->mode == RE_RAY_SHADOW ? 0.0f : q->dir_length * q->dist;
  }
}

static int bvh_cast(RayAccelObject *object, RayQuery *q)
{
  BVHObject *obj = reinterpret_cast<BVHObject *>(object);
  if (!obj->tree) {
    return 0;
  }
  float dir[3];
  QVI_v3_copy(dir, q->dir);
  const float length = std::sqrt(QVI_v3_dot(dir, dir));
  if (length > 1e-35f) {
    QVI_v3_scale(dir, dir, 1.0f / length);
  }
  else {
    QVI_v3_zero(dir);
  }
  BVHRayResult result;
  result.index = -1;
  result.dist = q->dir_length * q->dist;
  BVHCastData data = {obj, q, 0};
  QVI_bvhtree_raycast(obj->tree, q->start, dir, 0.0f, &result, bvh_leaf_test, &data);
  return data.hit;
}

static void bvh_insert(RayAccelObject *object, RayAccelObject *handle)
{
  BVHObject *obj = reinterpret_cast<BVHObject *>(object);
  float min[3] = {1.0e30f, 1.0e30f, 1.0e30f}, max[3] = {-1.0e30f, -1.0e30f, -1.0e30f};
  RE_rayaccel_merge_bounds(handle, min, max);
  for (int a = 0; a < 3; a++) {
    obj->bb[a] = std::min(obj->bb[a], min[a]);
    obj->bb[a + 3] = std::max(obj->bb[a + 3], max[a]);
  }
  const float points[2][3] = {{min[0], min[1], min[2]}, {max[0], max[1], max[2]}};
  // The index offered to the tree is the slot filled on success; a refused leaf does not move
  // leaves_end, so array and tree stay in step.
  if (obj->tree &&
      QVI_bvhtree_add_leaf(obj->tree, int(obj->leaves_end - obj->leaves), points, 2)) {
    *obj->leaves_end++ = handle;
  }
}

static void bvh_build(RayAccelObject *object)
{
  BVHObject *obj = reinterpret_cast<BVHObject *>(object);
  if (obj->tree) {
    QVI_bvhtree_build(obj->tree);
  }
}

static void bvh_release(RayAccelObject *object)
{
  BVHObject *obj = reinterpret_cast<BVHObject *>(object);
  QVI_bvhtree_delete(obj->tree);
  MEM_free_block(obj->leaves);
  MEM_free_block(obj);
}

static void bvh_bounds(RayAccelObject *object, float min[3], float max[3])
{
  BVHObject *obj = reinterpret_cast<BVHObject *>(object);
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], obj->bb[a]);
    max[a] = std::max(max[a], obj->bb[a + 3]);
  }
}

static float unit_cost(RayAccelObject *)
{
  return 1.0f;
}

static const RayAccelOps bvh_ops = {
    bvh_cast, bvh_insert, bvh_build, bvh_release, bvh_bounds, unit_cost, no_hint};

RayAccelObject *RE_rayaccel_bvh_create(int size)
{
  BVHObject *obj = MEM_calloc_struct<BVHObject>("BVHObject");
  obj->header.ops = &bvh_ops;
  // The array never grows, so size must cover every insert.
  obj->leaves = obj->leaves_end = MEM_calloc_array<RayAccelObject *>(
      size_t(std::max(size, 1)), "BVHObject leafs");
  obj->tree = QVI_bvhtree_create(std::max(size, 0), 0.0f, 4, 6);
  // An inverted box: the first insert replaces it, and merging it before then changes nothing.
  obj->bb[0] = obj->bb[1] = obj->bb[2] = 1.0e30f;
  obj->bb[3] = obj->bb[4] = obj->bb[5] = -1.0e30f;
  return RE_rayaccel_tag(obj, 2);
}
