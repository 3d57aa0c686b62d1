/* Ray queries: cast set-up, dispatch by handle kind, the exact face and box tests, bounds. */

#include "RE_raytrace.h"

#include <algorithm>
#include <cmath>

#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "RE_database.h"
#include "material_types.h"
#include "object_types.h"
#include "rayobject_intern.h"

// Rays are tested against tagged handles, whose kind decides the work: kind 1 points at stored
// corners, kind 2 at a record with its own function table, and kind 3 at a face whose corners are
// fetched again for each test. RE_rayaccel_cast prepares the query and hands it to
// RE_rayaccel_intersect, which ends in ray_face_intersect or in the record's cast function. The
// query is shared state: an accepted hit shortens its dist, so later tests accept only nearer
// faces. Bounds and cost follow the same dispatch and feed the tree builder.
static const float ray_eps = 1.1920929e-7f;
static const int ma_only_cast = 0x2000;

// A null callback means the work is never interrupted, but control itself must not be null;
// RTBuilder_close checks it before calling.
int RE_rayaccel_test_break(const RayAccelControl *control)
{
  return control->test_break ? control->test_break(control->data) : 0;
}

static int empty_cast(RayAccelObject *, RayQuery *)
{
  return 0;
}
static void empty_bounds(RayAccelObject *, float *, float *) {}
static float empty_cost(RayAccelObject *)
{
  return 0.0f;
}
static void empty_hint(RayAccelObject *, CastHint *, float *, float *) {}

// The three null entries are the insert, build and release operations. RE_rayaccel_release checks
// for null before calling; insert and build do not, so the empty object must not be passed to
// those two. Its bounds function leaves min and max untouched, so merging it widens nothing.
static const RayAccelOps empty_ops = {
    empty_cast, nullptr, nullptr, nullptr, empty_bounds, empty_cost, empty_hint};
static RayAccelObject empty_object = {&empty_ops, {nullptr, nullptr, 0}};

RayAccelObject *RE_rayaccel_empty(void)
{
  return RE_rayaccel_tag(&empty_object, 2);
}

// The handle refers to rayface itself, so the caller's storage must outlive it. With a null co4
// the fourth corner stays unwritten, and readers must look at quad first.
RayAccelObject *RE_traceface_init(TraceFace *rayface, ObjectInstanceRen *instance,
                                  RenderFace *face, const float co1[3], const float co2[3],
                                  const float co3[3], const float co4[3])
{
  QVI_v3_copy(rayface->co1, co1);
  QVI_v3_copy(rayface->co2, co2);
  QVI_v3_copy(rayface->co3, co3);
  if (co4) {
    QVI_v3_copy(rayface->co4, co4);
  }
  rayface->quad = co4 ? 1 : 0;
  rayface->instance = instance;
  rayface->face = face;
  return RE_rayaccel_tag(rayface, 1);
}

RayAccelObject *RE_traceface_from_face(TraceFace *rayface, ObjectInstanceRen *instance,
                                       RenderFace *face)
{
  return RE_traceface_init(rayface, instance, face, face->v1->co, face->v2->co, face->v3->co,
                           face->v4 ? face->v4->co : nullptr);
}

// Only the two pointers are kept. The corners are read from the face at test time, so the face and
// instance must stay alive as long as the handle is used.
RayAccelObject *RE_faceprim_init(FacePrimitive *primitive, ObjectInstanceRen *instance,
                                 RenderFace *face)
{
  primitive->instance = instance;
  primitive->face = face;
  return RE_rayaccel_tag(primitive, 3);
}

/* The corners of a face by reference, moved by its instance when flagged. */
static void faceprim_fill(TraceFace *out, const FacePrimitive *primitive)
{
  RenderFace *face = primitive->face;
  ObjectInstanceRen *obi = primitive->instance;
  RE_traceface_from_face(out, obi, face);
  // The corners were copied into out, so the transform changes the copy and never the shared
  // vertices.
  if (obi && obi->primitives_transformed) {
    QVI_m4_transform_point(obi->mat, out->co1);
    QVI_m4_transform_point(obi->mat, out->co2);
    QVI_m4_transform_point(obi->mat, out->co3);
    if (out->quad) {
      QVI_m4_transform_point(obi->mat, out->co4);
    }
  }
}

// Returns true when the face must be ignored. Either of the first two flags requires a traceable
// material and settles the answer there, so the bake test is reached only when neither is set.
static bool face_skipped_by_rules(const RayQuery *q, const TraceFace *f)
{
  const int skip = q->skip;
  if (skip & (RE_SKIP_VLR_RENDER_CHECK | RE_SKIP_VLR_NON_SOLID_MATERIAL)) {
    const Material *ma = f->face ? f->face->mat : nullptr;
    if (!ma || !(ma->mode & MA_TRACEBLE)) {
      return true;
    }
    if (q->mode == RE_RAY_TRACE) {
      if (ma->mode & ma_only_cast) {
        return true;
      }
    }
    else if (!f->instance || !(f->instance->lay & unsigned(q->layer_mask))) {
      // Layers are compared only for modes other than RE_RAY_TRACE, and a face without an instance
      // is then skipped.
      return true;
    }
    if (!(skip & RE_SKIP_VLR_RENDER_CHECK) && ma->material_type != MA_TYPE_SURFACE) {
      return true;
    }
    return false;
  }
  if (skip & RE_SKIP_VLR_BAKE_CHECK) {
    const ObjectInstanceRen *obi = f->instance;
    if (obi && obi->object_ren && obi->object_ren->object == q->user_data) {
      return true;
    }
  }
  return false;
}

static bool vertex_of(const RenderFace *face, const RenderVertex *v)
{
  // A triangle's v4 is null, so a null v would match it; callers must check an optional vertex
  // before asking.
  return v == face->v1 || v == face->v2 || v == face->v3 || v == face->v4;
}

// Tests the infinite line through start, with no limit on distance. Returns 1 or 2 for the
// triangle that was met, numbered as in ray_face_intersect, and 0 for a miss.
int ray_face_line_test(const RenderFace *face, const float start[3], const float dir[3])
{
  const float *c1 = face->v1->co, *c2 = face->v2->co;
  const float *c3 = face->v4 ? face->v4->co : face->v3->co;
  float t0[3], t1[3], x[3], m[3], q[3];
  QVI_v3_sub(t0, c3, c1);
  QVI_v3_sub(t1, c3, c2);
  QVI_v3_cross(x, t1, dir);
  QVI_v3_sub(m, start, c3);
  const float d1 = QVI_v3_dot(m, x);
  QVI_v3_cross(q, m, dir);
  const float det = QVI_v3_dot(t0, x);
  if (det != 0.0f) {
    const float u = d1 / det;
    if (u < ray_eps) {
      const float v = QVI_v3_dot(t0, q) / det;
      if (v < ray_eps && u + v > -(1.0f + ray_eps)) {
        return 1;
      }
    }
  }
  if (face->v4) {
    float t2[3];
    QVI_v3_sub(t2, c3, face->v3->co);
    const float det2 = QVI_v3_dot(t2, x);
    if (det2 != 0.0f) {
      const float u = d1 / det2;
      if (u < ray_eps) {
        const float v = QVI_v3_dot(t2, q) / det2;
        if (v < ray_eps && u + v >= -(1.0f + ray_eps)) {
          return 2;
        }
      }
    }
  }
  return 0;
}

// Solves for the crossing with edge vectors taken from c3, which is the fourth corner of a quad.
// Returns 1 and records the hit only if it is nearer than q->dist; a miss leaves the query
// unchanged.
int ray_face_intersect(RayQuery *q, const TraceFace *f, RayAccelObject *handle)
{
  if (q->origin_instance == f->instance && q->origin_face == f->face) {
    return 0;
  }
  if (q->skip && face_skipped_by_rules(q, f)) {
    return 0;
  }
  if (q->skip & RE_SKIP_CULLFACE) {
    float n[3];
    if (f->quad) {
      QVI_v3_quad_normal(n, f->co1, f->co2, f->co3, f->co4);
    }
    else {
      QVI_v3_tri_normal(n, f->co1, f->co2, f->co3);
    }
    // Written as a negation so that edge-on faces and a normal that is not a number are dropped
    // along with those facing away.
    if (!(QVI_v3_dot(n, q->dir) < 0.0f)) {
      return 0;
    }
  }

  const float *c1 = f->co1, *c2 = f->co2;
  const float *c3 = f->quad ? f->co4 : f->co3;
  const float *r = q->dir;
  float t0[3], t1[3], x[3], m[3], qv[3];
  QVI_v3_sub(t0, c3, c1);
  QVI_v3_sub(t1, c3, c2);
  QVI_v3_cross(x, r, t1);
  QVI_v3_sub(m, q->start, c3);
  const float d1 = QVI_v3_dot(m, x);

  int part = 0;
  float u = 0.0f, v = 0.0f, t = 0.0f;
  const float det = QVI_v3_dot(t0, x);
  // Zero means the ray is parallel to the triangle's plane or the triangle is degenerate, and the
  // division must be avoided.
  if (det != 0.0f) {
    const float k = 1.0f / det;
    u = d1 * k;
    // u and v are the negated weights of c1 and c2, so inside the triangle both lie between -1 and
    // 0 and their sum is at least -1. The centroid gives u = v = -1/3 and a sum of -2/3. The
    // epsilon lets hits on an edge count.
    if (u < ray_eps && u > -(1.0f + ray_eps)) {
      QVI_v3_cross(qv, m, t0);
      v = k * QVI_v3_dot(qv, r);
      if (v < ray_eps && u + v > -(1.0f + ray_eps)) {
        t = k * QVI_v3_dot(qv, t1);
        // t is measured in lengths of dir, which need not be normalised. The strict comparison
        // means that, of two hits at equal distance, the first one found stays.
        if (t > -ray_eps && t < q->dist) {
          part = 1;
        }
      }
    }
  }
  // The second triangle of a quad is co3, co2, co4. It shares the edge from co2 to co4 with the
  // first, so x and d1 are still valid and only t0 is replaced; u now belongs to co3.
  if (part == 0 && f->quad) {
    float t2[3];
    QVI_v3_sub(t2, c3, f->co3);
    const float det2 = QVI_v3_dot(t2, x);
    if (det2 != 0.0f) {
      const float k = 1.0f / det2;
      u = d1 * k;
      if (u < ray_eps && u > -(1.0f + ray_eps)) {
        QVI_v3_cross(qv, m, t2);
        v = k * QVI_v3_dot(qv, r);
        if (v < ray_eps && u + v > -(1.0f + ray_eps)) {
          t = k * QVI_v3_dot(qv, t1);
          if (t > -ray_eps && t < q->dist) {
            part = 2;
          }
        }
      }
    }
  }
  if (part == 0) {
    return 0;
  }

  // Handles near hits on a face adjoining the one the ray left. The limit is in units of dir: with
  // a dir of length 10, t = 0.05 is half a unit away and still qualifies.
  if ((q->skip & RE_SKIP_VLR_NEIGHBOUR) && t < 0.1f && q->origin_instance == f->instance &&
      q->origin_face && f->face)
  {
    const RenderFace *origin = q->origin_face;
    const RenderFace *hit = f->face;
    const bool shares = vertex_of(origin, hit->v1) || vertex_of(origin, hit->v2) ||
                        vertex_of(origin, hit->v3) || (hit->v4 && vertex_of(origin, hit->v4));
    if (shares) {
      const float back[3] = {-r[0], -r[1], -r[2]};
      // The neighbour's hit is kept only if the ray's line also passes through the origin face.
      if (!ray_face_line_test(origin, q->start, back)) {
        return 0;
      }
    }
  }

  q->dist = t;
  q->hit_part = short(part);
  q->u = u;
  q->v = v;
  q->hit_instance = f->instance;
  q->hit_face = f->face;
  // The caller's handle is stored, not the address of f, because f may be a temporary on the
  // stack.
  q->previous_hit = handle;
  return 1;
}

int ray_box_test(const RayQuery *q, const float box[6])
{
  return ray_box_hit(q, box);
}

int RE_rayaccel_intersect(RayAccelObject *object, RayQuery *query)
{
  switch (RE_rayaccel_kind(object)) {
    case 1:
      return ray_face_intersect(query, RE_rayaccel_address<TraceFace>(object), object);
    case 2: {
      RayAccelObject *record = RE_rayaccel_address<RayAccelObject>(object);
      return record->ops->cast(record, query);
    }
    case 3: {
      TraceFace face;
      faceprim_fill(&face, RE_rayaccel_address<FacePrimitive>(object));
      // The filled face lives only for this call, so the original handle goes along to be
      // remembered as the hit.
      return ray_face_intersect(query, &face, object);
    }
    default:
      return 0;
  }
}

// Must run after dir is set and again whenever it changes, since the inverse and the box order
// derive from it.
void ray_query_setup(RayQuery *query)
{
  query->dir_length = std::sqrt(query->dir[0] * query->dir[0] + query->dir[1] * query->dir[1] +
                                query->dir[2] * query->dir[2]);
  for (int a = 0; a < 3; a++) {
    // A zero component gives an infinity with the sign of that zero, which the next line then uses
    // to choose the order.
    query->inv_dir[a] = 1.0f / query->dir[a];
    const bool negative = query->inv_dir[a] < 0.0f;
    // Boxes hold the minima at 0 to 2 and the maxima at 3 to 5, and the side the ray meets first
    // is put first. For dir[0] = -2 the inverse is -0.5, giving indices 3 and then 0.
    query->box_index[2 * a] = negative ? a + 3 : a;
    query->box_index[2 * a + 1] = negative ? a : a + 3;
  }
}

int RE_rayaccel_cast(RayAccelObject *object, RayQuery *query)
{
  ray_query_setup(query);
  // Any blocker is enough for a shadow, so the last one is tried before the full search.
  // previous_hit must therefore be null or a handle that is still alive.
  if (query->mode == RE_RAY_SHADOW && query->previous_hit &&
      RE_rayaccel_intersect(query->previous_hit, query))
  {
    return 1;
  }
  return RE_rayaccel_intersect(object, query) ? 1 : 0;
}

static RayAccelObject *object_record(RayAccelObject *object)
{
  return RE_rayaccel_address<RayAccelObject>(object);
}

// The kind is not checked here, nor in build and release: the handle must be of kind 2, as a face
// has no function table.
void RE_rayaccel_insert(RayAccelObject *object, RayAccelObject *handle)
{
  RayAccelObject *record = object_record(object);
  record->ops->insert(record, handle);
}

void RE_rayaccel_build(RayAccelObject *object)
{
  RayAccelObject *record = object_record(object);
  record->ops->build(record);
}

void RE_rayaccel_release(RayAccelObject *object)
{
  RayAccelObject *record = object_record(object);
  if (record->ops->release) {
    record->ops->release(record);
  }
}

static void widen(float min[3], float max[3], const float co[3])
{
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], co[a]);
    max[a] = std::max(max[a], co[a]);
  }
}

// Widens the given range without resetting it, so the caller starts from an inverted one, as
// RTBuilder_insert does with 1.0e30 and -1.0e30.
void RE_rayaccel_merge_bounds(RayAccelObject *handle, float min[3], float max[3])
{
  switch (RE_rayaccel_kind(handle)) {
    case 1:
    case 3: {
      TraceFace scratch;
      const TraceFace *f;
      if (RE_rayaccel_kind(handle) == 1) {
        f = RE_rayaccel_address<TraceFace>(handle);
      }
      else {
        faceprim_fill(&scratch, RE_rayaccel_address<FacePrimitive>(handle));
        f = &scratch;
      }
      widen(min, max, f->co1);
      widen(min, max, f->co2);
      widen(min, max, f->co3);
      if (f->quad) {
        widen(min, max, f->co4);
      }
      break;
    }
    case 2: {
      RayAccelObject *record = object_record(handle);
      record->ops->bounds(record, min, max);
      break;
    }
    default:
      break;
  }
}

float RE_rayaccel_cost(RayAccelObject *handle)
{
  if (RE_rayaccel_kind(handle) == 2) {
    RayAccelObject *record = object_record(handle);
    return record->ops->cost(record);
  }
  // A face is the unit of cost that the builder's sweep adds up.
  return 1.0f;
}

void RE_rayaccel_hint_bounds(RayAccelObject *handle, CastHint *hint, float min[3], float max[3])
{
  // Faces add nothing here, so min and max keep the caller's values for them.
  if (RE_rayaccel_kind(handle) == 2) {
    RayAccelObject *record = object_record(handle);
    record->ops->hint_bounds(record, hint, min, max);
  }
}
