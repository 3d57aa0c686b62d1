/*
 * Keeps bounding volume trees over collider meshes in step with their motion and gathers the
 * colliders an object can hit. A tree is built with one leaf per face, then refitted from the same
 * faces as positions change. Moving a collider interpolates its vertices between two stored
 * position sets and refits the tree from the result. Both gathering functions share one walk over
 * a group or a scene: one returns an array of objects, the other a list of colliders already moved
 * over their full span. The triangle functions at the end give a point's corner weights and blend
 * corner values by such weights.
 */
#include "QKE_collision.h"

#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QVI_kdopbvh.h"
#include "QVI_listbase.h"

#include "group_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

// Returns the corner count; out needs room for four. A v4 of 0 marks a triangle, so a quad must
// not have vertex 0 as its last corner.
static int collision_face_points(const MFace &f, const MVert *verts, float (*out)[3])
{
  const int idx[4] = {f.v1, f.v2, f.v3, f.v4};
  const int n = f.v4 ? 4 : 3;
  for (int k = 0; k < n; k++) {
    memcpy(out[k], verts[idx[k]].co, sizeof(float[3]));
  }
  return n;
}

// Leaf i stands for face i, and the update relies on the same numbering, so the faces must keep
// their order while the tree lives. Returns null when the tree cannot be created.
BVHTree *QKE_collision_bvh_build(const MFace *faces, int face_count, const MVert *verts,
                                 int /*vert_count*/, float epsilon)
{
  BVHTree *tree = QVI_bvhtree_create(face_count * 2, epsilon, 4, 26);
  if (!tree) {
    return nullptr;
  }
  for (int i = 0; i < face_count; i++) {
    float co[4][3];
    const int n = collision_face_points(faces[i], verts, co);
    QVI_bvhtree_add_leaf(tree, i, co, n);
  }
  QVI_bvhtree_build(tree);
  return tree;
}

void QKE_collision_bvh_update(BVHTree *tree, const MFace *faces, int face_count,
                              const MVert *positions, const MVert *positions_moving,
                              int /*vert_count*/, int moving)
{
  if (!tree || !positions) {
    return;
  }
  for (int i = 0; i < face_count; i++) {
    float co[4][3], co_moving[4][3];
    const int n = collision_face_points(faces[i], positions, co);
    const bool sweep = moving && positions_moving;
    // With a second position set, each leaf is given its corners at both ends of the motion, so
    // its bounds cover the path between them.
    if (sweep) {
      collision_face_points(faces[i], positions_moving, co_moving);
    }
    // A refused leaf ends the loop, but the tree update below still runs for the leaves changed so
    // far.
    if (!QVI_bvhtree_update_leaf(tree, i, co, sweep ? co_moving : nullptr, n)) {
      break;
    }
  }
  QVI_bvhtree_update_tree(tree);
}

// Both steps are fractions of the way from x to xnew. For x = 2, xnew = 4, prev_step = 0.25 and
// step = 0.5, current_x is 2.5, current_xnew 3 and current_v 0.5: a displacement over the
// interval, not divided by time.
void QKE_collision_move_object(CollisionModifierData *collmd, float step, float prev_step)
{
  for (int i = 0; i < collmd->numverts; i++) {
    for (int k = 0; k < 3; k++) {
      const float t = collmd->xnew[i].co[k] - collmd->x[i].co[k];
      collmd->current_x[i].co[k] = collmd->x[i].co[k] + t * prev_step;
      collmd->current_xnew[i].co[k] = collmd->x[i].co[k] + t * step;
      collmd->current_v[i].co[k] = collmd->current_xnew[i].co[k] - collmd->current_x[i].co[k];
    }
  }
  QKE_collision_bvh_update(collmd->bvhtree, collmd->mfaces, collmd->numfaces,
                           collmd->current_x, collmd->current_xnew, collmd->numverts, 1);
}

static CollisionModifierData *collision_modifier_of(Object *ob)
{
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_COLLISION) {
      return reinterpret_cast<CollisionModifierData *>(md);
    }
  }
  return nullptr;
}

/* Walks the group's objects, or the scene's bases (those sharing a layer with self when self
 * is given), offering each with its dupli-group one level deep. */
template <typename Offer>
static void collision_walk(Scene *scene, Object *self, Group *group, bool need_layer, Offer offer)
{
  // Skipping self also skips its dupli-group. Nothing filters repeats, so an object reached by two
  // routes is offered twice.
  auto offer_with_dupli = [&](Object *ob) {
    if (ob == self) {
      return;
    }
    offer(ob);
    if (ob->dup_group) {
      for (GroupObject *go = static_cast<GroupObject *>(ob->dup_group->gobject.first); go;
           go = go->next) {
        if (go->ob && go->ob != self) {
          offer(go->ob);
        }
      }
    }
  };
  // A given group replaces the scene entirely, and its members are not tested for layers.
  if (group) {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      if (go->ob) {
        offer_with_dupli(go->ob);
      }
    }
    return;
  }
  if (!scene) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base->object) {
      continue;
    }
    if (need_layer && !(self && (base->lay & self->lay))) {
      continue;
    }
    offer_with_dupli(base->object);
  }
}

Object **QKE_collision_objects_get(Scene *scene, Object *self, Group *group, int *r_count)
{
  int capacity = 100, count = 0;
  Object **objects = MEM_calloc_array<Object *>(size_t(capacity), "CollisionObjectsArray");
  collision_walk(scene, self, group, true, [&](Object *ob) {
    if (!objects || !ob->pd || !ob->pd->deflect || !collision_modifier_of(ob)) {
      return;
    }
    if (count == capacity) {
      Object **grown = static_cast<Object **>(
          MEM_reallocate_block(objects, sizeof(Object *) * size_t(capacity) * 2));
      // When growing fails, the old array and its count stay valid and only this object is left
      // out.
      if (!grown) {
        return;
      }
      objects = grown;
      capacity *= 2;
    }
    objects[count++] = ob;
  });
  *r_count = count;
  return objects;
}

// The list is created at the first collider found, so having none gives null rather than an empty
// list. Entries point to the objects and modifiers without owning them.
ListBase *QKE_collider_cache_get(Scene *scene, Object *self, Group *group)
{
  ListBase *list = nullptr;
  collision_walk(scene, self, group, self != nullptr, [&](Object *ob) {
    if (!ob->pd || !ob->pd->deflect) {
      return;
    }
    CollisionModifierData *collmd = collision_modifier_of(ob);
    if (!collmd || !collmd->bvhtree) {
      return;
    }
    if (!list) {
      list = MEM_calloc_struct<ListBase>("ColliderCache array");
      if (!list) {
        return;
      }
    }
    ColliderCache *col = MEM_calloc_struct<ColliderCache>("ColliderCache");
    if (!col) {
      return;
    }
    col->object = ob;
    col->collision_modifier = collmd;
    // Steps 1 and 0 set the current positions to the whole motion from x to xnew, and the tree's
    // leaves then cover all of it.
    QKE_collision_move_object(collmd, 1.0f, 0.0f);
    QVI_list_push_back(list, col);
  });
  return list;
}

void QKE_collider_cache_free(ListBase **colliders)
{
  if (!colliders || !*colliders) {
    return;
  }
  QVI_list_free_links(*colliders);
  MEM_free_block(*colliders);
  *colliders = nullptr;
}

// Least-squares weights of p, from the edges that meet at p3. Differences are taken in double to
// limit cancellation between nearby points.
void collision_barycentric(const float p[3], const float p1[3], const float p2[3],
                           const float p3[3], float *w1, float *w2, float *w3)
{
  double e1[3], e2[3], e4[3];
  for (int k = 0; k < 3; k++) {
    e1[k] = double(p1[k]) - p3[k];
    e2[k] = double(p2[k]) - p3[k];
    e4[k] = double(p[k]) - p3[k];
  }
  auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const double a = dot(e1, e1), b = dot(e1, e2), c = dot(e2, e2), e = dot(e1, e4),
               f = dot(e2, e4);
  const double det = a * c - b * b;
  // det is the square of twice the triangle's area, so the test depends on size as well as shape:
  // a right triangle with legs of 0.01 gives 1e-8 and gets equal weights. Past this test c cannot
  // be zero, which the division for w2 needs.
  if (std::fabs(det) < 1.1920929e-7) {
    *w1 = *w2 = *w3 = 1.0f / 3.0f;
    return;
  }
  *w1 = float((e * c - b * f) / det);
  // Clamped before w2 is solved, so that w2 fits the value actually used. For corners (1,0,0),
  // (0,1,0), (0,0,0) and p = (-1, 0.5, 0), w1 goes from -1 to 0, then w2 and w3 are 0.5.
  if (*w1 < 0.0f) {
    *w1 = 0.0f;
  }
  *w2 = float((f - b * double(*w1)) / c);
  if (*w2 < 0.0f) {
    *w2 = 0.0f;
  }
  *w3 = 1.0f - *w1 - *w2;
}

// Sums in double and rounds once per component. Each component is read before it is written, so
// out may be one of the corners.
void collision_interpolate_on_triangle(float out[3], const float a[3], const float b[3],
                                       const float c[3], double w1, double w2, double w3)
{
  for (int k = 0; k < 3; k++) {
    double s = 0.0;
    s += a[k] * w1;
    s += b[k] * w2;
    s += c[k] * w3;
    out[k] = float(s);
  }
}
