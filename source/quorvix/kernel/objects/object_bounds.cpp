/* Object bounds, extents and the smaller object helpers. */

#include "QKE_object_bounds.h"

#include "QKE_id.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"

#include "QKE_duplilist.h"
#include "scene_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

/* Shape keys and caches. */

KeyBlock *QKE_object_add_shape_key_block(Scene *scene, Object *ob, const char *name, int from_mix)
{
  if (!ob) {
    return nullptr;
  }
  KeyBlock *(*add)(Scene *, Object *, const char *, int) = nullptr;
  switch (ob->type) {
  case OB_MESH:
    add = QKE_object_hooks.shape_key_add_to_mesh;
    break;
  case OB_LATTICE:
    add = QKE_object_hooks.shape_key_add_to_lattice;
    break;
  case OB_CURVE:
  case OB_SURFACE:
    add = QKE_object_hooks.shape_key_add_to_curve;
    break;
  default:
    break;
  }
  // A type without a case above and a hook that is not set both leave add null, so either one
  // returns null instead of calling through a null pointer. OB_TEXT has no case here, although the
  // bounds code below treats it like a curve.
  return add ? add(scene, ob, name, from_mix) : nullptr;
}

// The index is the value of the data pointer itself, so data must not be dereferenced or freed as
// memory.
static intptr_t qke_pc_index(const void *link)
{
  return reinterpret_cast<intptr_t>(static_cast<const LinkData *>(link)->data);
}

static int qke_pc_index_after(void *a, void *b)
{
  return qke_pc_index(a) > qke_pc_index(b) ? 1 : 0;
}

/* The links are sorted by index; walking them with a counter from 0, the first place whose
 * index exceeds the counter is a gap, and the counter is free there. */
int QKE_object_claim_point_cache_index(Object *ob)
{
  if (!ob) {
    return -1;
  }
  // Claimed links are appended at the end, so the order has to be restored before each search.
  // With indices 0, 1 and 3 the counter reaches 2, stops at the link holding 3, and 2 is claimed.
  // After each link the counter is greater than that link's index, so the result is unused even
  // when the list holds duplicates.
  QVI_list_sort_insertion(&ob->pc_ids, qke_pc_index_after);
  intptr_t index = 0;
  for (const Link *link = static_cast<const Link *>(ob->pc_ids.first); link; link = link->next) {
    if (index < qke_pc_index(link)) {
      break;
    }
    index++;
  }
  LinkData *claimed = MEM_calloc_struct<LinkData>("PCLink");
  if (!claimed) {
    return -1;
  }
  claimed->data = reinterpret_cast<void *>(index);
  QVI_list_push_back(&ob->pc_ids, claimed);
  return int(index);
}

/* Bounds and extents. */

BoundBox *QKE_boundbox_alloc_default(void)
{
  BoundBox *bb = MEM_calloc_struct<BoundBox>("bb");
  if (!bb) {
    return nullptr;
  }
  /* Deliberately degenerate: every corner at (-1, -1, -1) until the data computes its box. */
  const float corner[3] = {-1.0f, -1.0f, -1.0f};
  // Each extent of this box is 0, so QKE_object_extent_set changes no size through it.
  QKE_boundbox_fill_min_max(bb, corner, corner);
  return bb;
}

// Corners 0 to 3 lie at min x and 4 to 7 at max x; 0 holds the minimum and 6 the maximum on all
// three axes. The extent code and the triangle table of the ray test rely on this numbering. The
// flag is left as it was.
void QKE_boundbox_fill_min_max(BoundBox *bb, const float min[3], const float max[3])
{
  bb->vec[0][0] = bb->vec[1][0] = bb->vec[2][0] = bb->vec[3][0] = min[0];
  bb->vec[4][0] = bb->vec[5][0] = bb->vec[6][0] = bb->vec[7][0] = max[0];

  bb->vec[0][1] = bb->vec[1][1] = bb->vec[4][1] = bb->vec[5][1] = min[1];
  bb->vec[2][1] = bb->vec[3][1] = bb->vec[6][1] = bb->vec[7][1] = max[1];

  bb->vec[0][2] = bb->vec[3][2] = bb->vec[4][2] = bb->vec[7][2] = min[2];
  bb->vec[1][2] = bb->vec[2][2] = bb->vec[5][2] = bb->vec[6][2] = max[2];
}

static BoundBox *qke_curve_bound_box(ID *curve)
{
  if (!curve || !QKE_object_hooks.curve_bound_box) {
    return nullptr;
  }
  return QKE_object_hooks.curve_bound_box(curve);
}

BoundBox *QKE_object_bound_box_get(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  switch (ob->type) {
  case OB_MESH:
    return QKE_object_hooks.mesh_bound_box ? QKE_object_hooks.mesh_bound_box(ob) : nullptr;
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT:
    // The object's own box wins; the curve data is asked only when there is none.
    return ob->bb ? ob->bb : qke_curve_bound_box(static_cast<ID *>(ob->data));
  case OB_META:
    return ob->bb;
  default:
    return nullptr;
  }
}

void QKE_object_bound_box_set_flag(Object *ob, int bits, int set)
{
  BoundBox *bb = QKE_object_bound_box_get(ob);
  if (!bb) {
    return;
  }
  // Bits outside the mask keep their value. For a curve object without its own box, the change
  // lands on the box its data returned.
  if (set) {
    bb->flag |= bits;
  } else {
    bb->flag &= ~bits;
  }
}

// Corners 4, 2 and 1 are used because they differ from corner 0 on x, y and z respectively; corner
// 2 also differs on z, but only its y is read.
static void qke_boundbox_extent(const BoundBox *bb, float extent[3])
{
  extent[0] = bb->vec[4][0] - bb->vec[0][0];
  extent[1] = bb->vec[2][1] - bb->vec[0][1];
  extent[2] = bb->vec[1][2] - bb->vec[0][2];
}

void QKE_object_extent_get(Object *ob, float out[3])
{
  BoundBox *bb = QKE_object_bound_box_get(ob);
  if (!bb) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  float extent[3];
  qke_boundbox_extent(bb, extent);
  for (int i = 0; i < 3; i++) {
    // The first three rows of obmat are the object's axes, so their lengths carry the scale
    // without its sign. A box 2 wide on an axis of length 3 gives 6.
    out[i] = std::fabs(QVI_v3_length(ob->obmat[i])) * extent[i];
  }
}

void QKE_object_extent_set(Object *ob, const float value[3])
{
  BoundBox *bb = QKE_object_bound_box_get(ob);
  if (!bb) {
    return;
  }
  float extent[3];
  qke_boundbox_extent(bb, extent);
  for (int i = 0; i < 3; i++) {
    // A flat axis has extent 0 and keeps its size, which avoids a division by zero. Otherwise a
    // wanted 6 over an extent of 2 gives size 3. Only size is written, so QKE_object_extent_get
    // reports the old value until obmat is rebuilt.
    if (extent[i] > 0.0f) {
      /* Over an axis shorter than 1 the largest dimensions would make an infinite size. */
      ob->size[i] = std::clamp(value[i] / extent[i], -FLT_MAX, FLT_MAX);
    }
  }
}

static void qke_expand_by_box(const BoundBox *bb, const float mat[4][4], float min[3], float max[3])
{
  // All eight corners are needed because a rotation can make any of them the outermost. Turning a
  // box from -1 to 1 by 45 degrees about z puts its minimum and maximum corners both at x 0, while
  // other corners reach about 1.41.
  for (int a = 0; a < 8; a++) {
    float co[3];
    QVI_m4_transform_point_to(co, mat, bb->vec[a]);
    QVI_v3_minmax(min, max, co);
  }
}

// Carries the matrix and the caller's range through the user_data pointer of the channel callback.
// It only borrows them, so it must not outlive the call it is passed to.
struct qke_MinMaxByMatrix {
  const float (*mat)[4];
  float *min, *max;
};

static void qke_expand_by_point(void *user_data, const float point[3])
{
  const qke_MinMaxByMatrix *mm = static_cast<const qke_MinMaxByMatrix *>(user_data);
  float co[3];
  QVI_m4_transform_point_to(co, mm->mat, point);
  QVI_v3_minmax(mm->min, mm->max, co);
}

/* Curves widen by their box, posed armatures by their channel ends, meshes by their box; an
 * armature without a pose, a mesh that leaves min[0] at or above max[0] and every other type
 * widen by the origin and the origin plus and minus size. */
void QKE_object_expand_min_max(Object *ob, float min[3], float max[3])
{
  if (!ob) {
    return;
  }
  switch (ob->type) {
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT: {
    ID *curve = static_cast<ID *>(ob->data);
    BoundBox *bb = qke_curve_bound_box(curve);
    // The box is asked for a second time after the texture space update; if it is still null, min
    // and max stay unchanged.
    if (!bb && curve && QKE_object_hooks.curve_texture_space_update) {
      QKE_object_hooks.curve_texture_space_update(curve);
      bb = qke_curve_bound_box(curve);
    }
    if (bb) {
      qke_expand_by_box(bb, ob->obmat, min, max);
    }
    return;
  }
  case OB_ARMATURE:
    if (ob->pose) {
      if (QKE_object_hooks.pose_foreach_channel_end) {
        qke_MinMaxByMatrix mm = {ob->obmat, min, max};
        QKE_object_hooks.pose_foreach_channel_end(ob->pose, qke_expand_by_point, &mm);
      }
      return;
    }
    [[fallthrough]];
  case OB_MESH:
    // An armature without a pose also arrives here, so the type is tested again to keep it away
    // from the mesh hook.
    if (ob->type == OB_MESH && QKE_object_hooks.mesh_bound_box) {
      BoundBox *bb = QKE_object_hooks.mesh_bound_box(ob);
      if (bb) {
        qke_expand_by_box(bb, ob->obmat, min, max);
      }
    }
    // This reads the range as passed in and widened so far, and only on x. Starting from an
    // inverted range, a mesh that is flat on x ends with min[0] equal to max[0] and goes on to the
    // origin and size below.
    if (min[0] < max[0]) {
      return;
    }
    [[fallthrough]];
  default: {
    const float *origin = ob->obmat[3];
    float co[3];
    QVI_v3_minmax(min, max, origin);
    // Size is added along the world axes, without the object's rotation: origin 5 and size 2 cover
    // 3 to 7. Since both signs are applied, a negative size covers the same range.
    for (int i = 0; i < 3; i++) {
      co[i] = origin[i] + ob->size[i];
    }
    QVI_v3_minmax(min, max, co);
    for (int i = 0; i < 3; i++) {
      co[i] = origin[i] - ob->size[i];
    }
    QVI_v3_minmax(min, max, co);
    return;
  }
  }
}

int QKE_object_expand_min_max_of_duplicates(Scene *scene, Object *ob, float min[3], float max[3])
{
  if (!ob || !(ob->transflag & OB_DUPLI) || !QKE_scene_hooks.object_make_duplilist) {
    return 0;
  }
  ListBase *duplis = QKE_scene_hooks.object_make_duplilist(scene, ob);
  if (!duplis) {
    return 0;
  }
  int used = 0;
  for (DupliObject *dob = static_cast<DupliObject *>(duplis->first); dob; dob = dob->next) {
    BoundBox *bb = QKE_object_bound_box_get(dob->ob);
    if (bb) {
      // Each duplicate is placed by its own matrix in the list, not by the obmat of the object it
      // refers to.
      qke_expand_by_box(bb, dob->mat, min, max);
      used = 1;
    }
  }
  // The list is released only after the loop, which still reads its entries. The return value is 1
  // only if at least one duplicate had a box.
  if (QKE_scene_hooks.object_release_duplilist) {
    QKE_scene_hooks.object_release_duplilist(duplis);
  }
  return used;
}

int QKE_boundbox_ray_test(const BoundBox *bb, const float start[3], const float direction[3])
{
  if (!bb) {
    return 0;
  }
  /* Two triangles per face: -x, +y, +z, +x, -z, -y. */
  static const int triangles[12][3] = {
      {0, 1, 2}, {0, 2, 3}, {3, 2, 6}, {3, 6, 7}, {1, 2, 6}, {1, 6, 5},
      {5, 6, 7}, {4, 5, 7}, {0, 3, 7}, {0, 4, 7}, {0, 1, 5}, {0, 4, 5},
  };
  // The first triangle hit ends the test, and lambda is discarded, so the result tells whether the
  // ray hits but not where. The ray must be in the same space as the box corners.
  for (const int *tri : triangles) {
    float lambda;
    if (QVI_v3_ray_tri_intersect(start, direction, bb->vec[tri[0]], bb->vec[tri[1]],
                                 bb->vec[tri[2]], &lambda, nullptr)) {
      return 1;
    }
  }
  return 0;
}

int QKE_object_data_texture_space(Object *ob, short **texflag, float **loc, float **size,
                                  float **rot)
{
  if (!ob || !ob->data || !QKE_object_hooks.obdata_texture_space) {
    return 0;
  }
  ID *data = static_cast<ID *>(ob->data);
  const short code = QKE_id_code(data);
  // Other data types return before the hook runs, leaving the output pointers unwritten, so
  // callers must check for 0 before using them.
  if (code != ID_MB && code != ID_ME && code != ID_CU) {
    return 0;
  }
  return QKE_object_hooks.obdata_texture_space(data, texflag, loc, size, rot);
}

/* Transform backup. */

template <typename To, typename From> static void qke_copy_transform(To *to, const From *from)
{
  // Saving and loading share this template, so both directions cover the same fields. Each size is
  // taken from the destination, so the arrays in Object and ObTfmBack must match in size.
  std::memcpy(to->loc, from->loc, sizeof(to->loc));
  std::memcpy(to->dloc, from->dloc, sizeof(to->dloc));
  std::memcpy(to->orig, from->orig, sizeof(to->orig));
  std::memcpy(to->size, from->size, sizeof(to->size));
  std::memcpy(to->dsize, from->dsize, sizeof(to->dsize));
  std::memcpy(to->rot, from->rot, sizeof(to->rot));
  std::memcpy(to->drot, from->drot, sizeof(to->drot));
  std::memcpy(to->quat, from->quat, sizeof(to->quat));
  std::memcpy(to->dquat, from->dquat, sizeof(to->dquat));
  std::memcpy(to->rotAxis, from->rotAxis, sizeof(to->rotAxis));
  std::memcpy(to->drotAxis, from->drotAxis, sizeof(to->drotAxis));
  to->rotAngle = from->rotAngle;
  to->drotAngle = from->drotAngle;
  std::memcpy(to->obmat, from->obmat, sizeof(to->obmat));
  std::memcpy(to->parentinv, from->parentinv, sizeof(to->parentinv));
  std::memcpy(to->constinv, from->constinv, sizeof(to->constinv));
  std::memcpy(to->imat, from->imat, sizeof(to->imat));
}

ObTfmBack *QKE_object_save_transform(const Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  // The caller owns the returned block. A null from a failed allocation can be handed to
  // QKE_object_load_transform, which then does nothing.
  ObTfmBack *backup = MEM_calloc_struct<ObTfmBack>("ObTfmBack");
  if (backup) {
    qke_copy_transform(backup, ob);
  }
  return backup;
}

void QKE_object_load_transform(Object *ob, const ObTfmBack *backup)
{
  // The backup is neither changed nor freed, so it can be restored more than once.
  if (ob && backup) {
    qke_copy_transform(ob, backup);
  }
}

/* Base flags. */

void QKE_scene_push_base_flags_to_objects(Scene *scene)
{
  if (!scene) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base->object) {
      // The object's flags are replaced, not merged, and narrowed to short. If two bases share an
      // object, the later one in the list decides.
      base->object->flag = short(base->flag);
    }
  }
}
