#pragma once

/* Ray objects: every thing a ray can be cast against is one tagged pointer. The two lowest bits
 * give the kind (0 structure-internal, 1 TraceFace, 2 object, 3 FacePrimitive); a kind-2 record
 * begins with a RayAccelObject header. */

#include <cstdint>

struct ObjectInstanceRen;
struct RenderFace;
struct RayQuery;
struct CastHint;

struct RayAccelControl {
  void *data;
  /* Asked only on the thread that builds. */
  int (*test_break)(void *data);
  /* Threads a build may use, 0 or 1 for the calling thread alone. */
  int threads;
};

struct RayAccelOps;

/* The common header of every kind-2 record. */
struct RayAccelObject {
  const RayAccelOps *ops;
  RayAccelControl control;
};

struct RayAccelOps {
  int (*cast)(RayAccelObject *object, RayQuery *query);
  void (*insert)(RayAccelObject *object, RayAccelObject *handle);
  void (*build)(RayAccelObject *object);
  void (*release)(RayAccelObject *object);
  void (*bounds)(RayAccelObject *object, float min[3], float max[3]);
  float (*cost)(RayAccelObject *object);
  void (*hint_bounds)(RayAccelObject *object, CastHint *hint, float min[3], float max[3]);
};

struct TraceFace {
  float co1[3], co2[3], co3[3], co4[3];
  int quad;
  ObjectInstanceRen *instance;
  RenderFace *face;
};

struct FacePrimitive {
  ObjectInstanceRen *instance;
  RenderFace *face;
};

struct CastHint {
  int count;
  RayAccelObject **handles;
};

/* RayQuery.mode */
#define RE_RAY_SHADOW 0
#define RE_RAY_TRACE 1
#define RE_RAY_SHADOW_TRA 2

/* RayQuery.skip */
#define RE_SKIP_CULLFACE 1
#define RE_SKIP_VLR_NEIGHBOUR 2
#define RE_SKIP_VLR_RENDER_CHECK 4
#define RE_SKIP_VLR_NON_SOLID_MATERIAL 8
#define RE_SKIP_VLR_BAKE_CHECK 16

struct RayQuery {
  float start[3];
  float dir[3];
  float dist;
  int box_index[6];
  float inv_dir[3];
  float dir_length;
  float u, v;
  ObjectInstanceRen *hit_instance;
  RenderFace *hit_face;
  ObjectInstanceRen *origin_instance;
  RenderFace *origin_face;
  RayAccelObject *previous_hit;
  short hit_part;
  short mode;
  int layer_mask;
  int skip;
  float colour[4];
  void *user_data;
  CastHint *hint;
};

inline int RE_rayaccel_kind(const RayAccelObject *handle)
{
  return int(reinterpret_cast<uintptr_t>(handle) & 3u);
}
template<typename T> inline T *RE_rayaccel_address(const RayAccelObject *handle)
{
  return reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(handle) & ~uintptr_t(3));
}
inline RayAccelObject *RE_rayaccel_tag(const void *record, int kind)
{
  return reinterpret_cast<RayAccelObject *>(reinterpret_cast<uintptr_t>(record) | uintptr_t(kind));
}

/* 1 when a hit was recorded in query (start, dir, dist, mode, skip, layer_mask, origin_*,
 * previous_hit and user_data filled by the caller). */
int RE_rayaccel_cast(RayAccelObject *object, RayQuery *query);
/* The same without the set-up of inv_dir, box_index and dir_length. */
int RE_rayaccel_intersect(RayAccelObject *object, RayQuery *query);
void RE_rayaccel_insert(RayAccelObject *object, RayAccelObject *handle);
void RE_rayaccel_build(RayAccelObject *object);
void RE_rayaccel_release(RayAccelObject *object);
void RE_rayaccel_merge_bounds(RayAccelObject *handle, float min[3], float max[3]);
float RE_rayaccel_cost(RayAccelObject *handle);
void RE_rayaccel_hint_bounds(RayAccelObject *handle, CastHint *hint, float min[3], float max[3]);
int RE_rayaccel_test_break(const RayAccelControl *control);
/* The static never-freed object that no ray hits. */
RayAccelObject *RE_rayaccel_empty(void);

RayAccelObject *RE_traceface_init(TraceFace *rayface, ObjectInstanceRen *instance,
                                  RenderFace *face, const float co1[3], const float co2[3],
                                  const float co3[3], const float co4[3]);
RayAccelObject *RE_traceface_from_face(TraceFace *rayface, ObjectInstanceRen *instance,
                                       RenderFace *face);
RayAccelObject *RE_faceprim_init(FacePrimitive *primitive, ObjectInstanceRen *instance,
                                 RenderFace *face);

/* Structures: size is the largest number of handles that will be inserted. */
RayAccelObject *RE_rayaccel_vbvh_create(int size);
RayAccelObject *RE_rayaccel_bvh_create(int size);
RayAccelObject *RE_rayaccel_octree_create(int resolution, int size);
RayAccelObject *RE_rayaccel_instance_create(RayAccelObject *target, const float matrix[4][4],
                                            ObjectInstanceRen *instance,
                                            ObjectInstanceRen *target_instance);

/* Slab test of box (min x, y, z, max x, y, z) against a query already set up by a cast. */
int ray_box_test(const RayQuery *query, const float box[6]);
/* Face test of one TraceFace; handle is recorded as previous_hit on a hit. */
int ray_face_intersect(RayQuery *query, const TraceFace *face, RayAccelObject *handle);
/* Whether the line from start along dir crosses face inside its edges: 0, or the triangle 1/2. */
int ray_face_line_test(const RenderFace *face, const float start[3], const float dir[3]);
