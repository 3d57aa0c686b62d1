/* Shrinkwrap modes on the target's trees.
 *
 * Every mode walks the vertices in order: a vertex of weight 0 is skipped; its source position
 * goes into target space, is answered there, and the answer comes back into local space; the
 * coordinates move toward it by the weight. The nearest modes start each search with the squared
 * distance to the previous vertex's answer, which bounds the tree walk. */

#include "QKE_shrinkwrap.h"

#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_deform.h"
#include "QKE_modifier_stack.h"
#include "QKE_subsurf.h"
#include "CCGSubSurf.h"

#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

// Squared or plain lengths at or below this count as zero, which keeps the divisions by a distance
// below away from a zero divisor.
static const float qke_wrap_eps = 1.1920929e-7f;

/* ---------------------------------------------------------------------- */
/* Space transform                                                         */

void QKE_space_transform_set(WrapSpaceTransform *data, const float local[4][4],
                             const float target[4][4])
{
  // With row vectors a point goes from local to world to target. A vertex at (1,0,0) on an object
  // moved to x = 5 lies at world x = 6, which is x = 4 for a target moved to x = 2.
  float itarget[4][4];
  QVI_m4_invert(itarget, target);
  /* Row vectors: local first, then the target's inverse. */
  QVI_m4_mul(data->toTarget, local, itarget);
  // Inverting the finished product, not rebuilding it from the two matrices, makes this the way
  // back for whatever toTarget holds.
  QVI_m4_invert(data->fromTarget, data->toTarget);
}

void QKE_space_transform_apply(const WrapSpaceTransform *data, float co[3])
{
  QVI_m4_transform_point(data->toTarget, co);
}

void QKE_space_transform_invert(const WrapSpaceTransform *data, float co[3])
{
  QVI_m4_transform_point(data->fromTarget, co);
}

void QKE_space_transform_apply_normal(const WrapSpaceTransform *data, float no[3])
{
  // A direction takes no translation. Scaling in the matrix would change its length, hence the
  // normalize that follows; any length the caller passed in is lost.
  QVI_m4_transform_direction(data->toTarget, no);
  QVI_v3_normalize(no);
}

void QKE_space_transform_invert_normal(const WrapSpaceTransform *data, float no[3])
{
  QVI_m4_transform_direction(data->fromTarget, no);
  QVI_v3_normalize(no);
}

/* ---------------------------------------------------------------------- */
/* Target meshes                                                           */

DerivedMesh *QKE_object_final_derived_any(Scene *scene, Object *ob, CustomDataMask mask)
{
  if (ob->type == OB_MESH && ob->data) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    // A mesh in edit mode is evaluated from its edit data. The result can stay null, and callers
    // test for that; they also release what they get.
    if (me->edit_mesh) {
      DerivedMesh *final = nullptr;
      QKE_editmesh_cage_and_final_derived(scene, ob, me->edit_mesh, &final, mask);
      return final;
    }
  }
  return QKE_object_final_derived(scene, ob, mask);
}

/* ---------------------------------------------------------------------- */
/* Per call                                                                */

struct ShrinkwrapCalc {
  ShrinkwrapModifierData *smd;
  Object *ob;
  MVert *vert; /* source positions and normals; null unless projecting a derived mesh */
  // Read and overwritten in place: entry i is the vertex's current position until its own blend
  // writes the result there.
  float (*vertexCos)[3];
  int numVerts;
  MDeformVert *dvert;
  int vgroup;
  // Stays null without a target, and then no mode runs. QKE_shrinkwrap_deform owns the reference
  // and releases it after the mode is done.
  DerivedMesh *target;
  WrapSpaceTransform local2target;
  // Applied to distances measured in target space, so a scaled target scales the gap seen in local
  // space.
  float keepDist;
};

static float qke_wrap_weight(const ShrinkwrapCalc *calc, int i)
{
  return QKE_defvert_array_weight(calc->dvert, i, calc->vgroup);
}

static const float *qke_wrap_source(const ShrinkwrapCalc *calc, int i)
{
  // The nearest modes run with vert null and so read vertexCos[i], before their own blend changes
  // that entry.
  return calc->vert ? calc->vert[i].co : calc->vertexCos[i];
}

/* The nearest query of vertex i, bounded by the previous answer; the query position (target
 * space) in co. False when nothing was found. */
static bool qke_wrap_nearest_query(const ShrinkwrapCalc *calc, const BVHTreeFromMesh *data, int i,
                                   BVHNearestResult *nearest, float co[3])
{
  QVI_v3_copy(co, qke_wrap_source(calc, i));
  QKE_space_transform_apply(&calc->local2target, co);
  // The previous answer is still a point of the target, so its distance is a valid upper bound for
  // this vertex. With that answer at the origin and a query at (3,4,0) the search starts at 25. If
  // nothing closer turns up, index and co keep the old answer, which is then the right one.
  // Without an earlier answer the search is unbounded.
  nearest->dist = nearest->index == -1 ? FLT_MAX : QVI_v3_dist_sq(co, nearest->co);
  QVI_bvhtree_nearest(data->tree, co, nearest, data->nearest_callback,
                      const_cast<BVHTreeFromMesh *>(data));
  return nearest->index != -1;
}

static void qke_wrap_nearest_vertex(ShrinkwrapCalc *calc)
{
  BVHTreeFromMesh data;
  if (!QKE_bvh_build_from_dm_verts(&data, calc->target, 0.0f, 2, 6)) {
    std::printf("Shrinkwrap: Out of memory\n");
    return;
  }
  // Declared outside the loop on purpose: the result carries over from vertex to vertex, and index
  // -1 marks that there is none yet.
  BVHNearestResult nearest = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
  for (int i = 0; i < calc->numVerts; i++) {
    float weight = qke_wrap_weight(calc, i);
    if (weight == 0.0f) {
      continue;
    }
    float co[3];
    if (!qke_wrap_nearest_query(calc, &data, i, &nearest, co)) {
      continue;
    }
    const float dist = nearest.dist > 0.0f ? std::sqrt(nearest.dist) : 0.0f;
    // The gap is kept by shortening the blend. At distance 2 with keepDist 0.5 the weight is
    // multiplied by 0.75, so a full weight stops 0.5 short. At distance 0.25 the factor is -1 and
    // the vertex is pushed away until it is 0.5 off. At distance near zero there is no direction
    // to keep a gap along, and the weight stays as it is.
    if (dist > qke_wrap_eps) {
      weight *= (dist - calc->keepDist) / dist;
    }
    float r[3];
    QVI_v3_copy(r, nearest.co);
    QKE_space_transform_invert(&calc->local2target, r);
    QVI_v3_lerp(calc->vertexCos[i], calc->vertexCos[i], r, weight);
  }
  QKE_bvh_mesh_data_free(&data);
}

static void qke_wrap_nearest_surface(ShrinkwrapCalc *calc)
{
  BVHTreeFromMesh data;
  if (!QKE_bvh_build_from_dm_faces(&data, calc->target, 0.0f, 2, 6)) {
    std::printf("Shrinkwrap: Out of memory\n");
    return;
  }
  const bool keep_above = calc->smd->shrinkOpts & MOD_SHRINKWRAP_OPT_KEEP_ABOVE_SURFACE;
  BVHNearestResult nearest = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
  for (int i = 0; i < calc->numVerts; i++) {
    const float weight = qke_wrap_weight(calc, i);
    if (weight == 0.0f) {
      continue;
    }
    float co[3];
    if (!qke_wrap_nearest_query(calc, &data, i, &nearest, co)) {
      continue;
    }
    float r[3];
    if (keep_above) {
      // The offset follows the surface normal, whichever side the vertex started on. With the
      // surface at z = 0 facing up and keepDist 0.1, a vertex at z = -2 goes to z = 0.1; the
      // branch below would stop it at z = -0.1.
      QVI_v3_madd(r, nearest.co, nearest.no, calc->keepDist);
    }
    else {
      const float dist = nearest.dist > 0.0f ? std::sqrt(nearest.dist) : 0.0f;
      if (dist > qke_wrap_eps) {
        float delta[3];
        // Walks from the query position toward the answer and stops keepDist before it. Here the
        // gap is part of the goal point, so the weight itself is left alone.
        QVI_v3_sub(delta, nearest.co, co);
        QVI_v3_madd(r, co, delta, (dist - calc->keepDist) / dist);
      }
      else {
        QVI_v3_copy(r, nearest.co);
      }
    }
    QKE_space_transform_invert(&calc->local2target, r);
    QVI_v3_lerp(calc->vertexCos[i], calc->vertexCos[i], r, weight);
  }
  QKE_bvh_mesh_data_free(&data);
}

int QKE_shrinkwrap_project_point(int options, const float point[3], const float dir[3],
                                 const WrapSpaceTransform *transform, BVHTree *tree,
                                 BVHRayResult *hit, BVHRayCastCallback callback, void *userdata)
{
  float co[3], no[3];
  QVI_v3_copy(co, point);
  QVI_v3_copy(no, dir);
  // Works on a copy, so a miss or a culled face leaves the caller's hit untouched. The incoming
  // dist is the reach of the ray, given in the space of point.
  BVHRayResult local = *hit;
  if (transform) {
    QKE_space_transform_apply(transform, co);
    QKE_space_transform_apply_normal(transform, no);
    // The reach must be in the tree's units. For a transform of uniform scale 2, a reach of 10
    // becomes 20.
    local.dist *= QVI_m4_mean_scale(transform->toTarget);
  }
  // The caller's hit may already hold an index from an earlier cast; clearing it here is what lets
  // the test below tell a new hit from that old one.
  local.index = -1;
  QVI_bvhtree_raycast(tree, co, no, 0.0f, &local, callback, userdata);
  if (local.index == -1) {
    return 0;
  }
  // A negative dot means the ray runs against the normal and meets the front of the face. A face
  // seen exactly edge-on, with dot 0, is dropped by either cull option.
  const float dot = QVI_v3_dot(no, local.no);
  if (((options & MOD_SHRINKWRAP_OPT_CULL_FRONT) && dot <= 0.0f) ||
      ((options & MOD_SHRINKWRAP_OPT_CULL_BACK) && dot >= 0.0f))
  {
    return 0;
  }
  if (transform) {
    QKE_space_transform_invert(transform, local.co);
    QKE_space_transform_invert_normal(transform, local.no);
    // Measured again in the caller's space, so that hits on targets of different scale can be
    // compared and can bound the next cast.
    local.dist = QVI_v3_dist(point, local.co);
  }
  *hit = local;
  return 1;
}

static void qke_wrap_projection(ShrinkwrapCalc *calc, Scene *scene)
{
  ShrinkwrapModifierData *smd = calc->smd;
  const int opts = smd->shrinkOpts;
  // With neither direction enabled no ray would be cast, so leave before any tree is built.
  if (!(opts & (MOD_SHRINKWRAP_OPT_PROJECT_POSITIVE | MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE))) {
    return;
  }
  float axis[3] = {0, 0, 0};
  // Axis 0 stands for projection along the vertex normals, which exist only in a mesh's vertex
  // array, not in plain coordinates.
  if (smd->projAxis == 0) {
    if (!calc->vert) {
      return;
    }
  }
  else {
    axis[0] = (smd->projAxis & MOD_SHRINKWRAP_AXIS_X) ? 1.0f : 0.0f;
    axis[1] = (smd->projAxis & MOD_SHRINKWRAP_AXIS_Y) ? 1.0f : 0.0f;
    axis[2] = (smd->projAxis & MOD_SHRINKWRAP_AXIS_Z) ? 1.0f : 0.0f;
    // Several axes combine into one diagonal: X and Y together give about (0.707, 0.707, 0). If
    // none of the three bits is set, the vector is zero and there is nothing to project along.
    QVI_v3_normalize(axis);
    if (QVI_v3_len_sq(axis) < qke_wrap_eps) {
      return;
    }
  }

  DerivedMesh *aux_dm = nullptr;
  WrapSpaceTransform local2aux;
  if (smd->auxTarget) {
    aux_dm = QKE_object_final_derived_any(scene, smd->auxTarget, CD_MASK_BAREMESH);
    QKE_space_transform_set(&local2aux, calc->ob->obmat, smd->auxTarget->obmat);
  }

  BVHTreeFromMesh tree_data, aux_data;
  // A null tree in the zeroed record later means that there is no auxiliary target to cast
  // against.
  std::memset(&aux_data, 0, sizeof(aux_data));
  // Here keepDist goes into the tree build, where the nearest modes pass 0; the hit position is
  // not shifted by it afterwards.
  const bool have_tree = QKE_bvh_build_from_dm_faces(&tree_data, calc->target, calc->keepDist,
                                                     4, 6) != nullptr;
  // No auxiliary mesh is fine, but one whose tree cannot be built stops the whole projection.
  const bool have_aux = !aux_dm ||
                        QKE_bvh_build_from_dm_faces(&aux_data, aux_dm, 0.0f, 4, 6) != nullptr;
  if (have_tree && have_aux) {
    for (int i = 0; i < calc->numVerts; i++) {
      const float weight = qke_wrap_weight(calc, i);
      if (weight == 0.0f) {
        continue;
      }
      float co[3], no[3];
      if (calc->vert) {
        QVI_v3_copy(co, calc->vert[i].co);
        if (smd->projAxis == 0) {
          for (int a = 0; a < 3; a++) {
            // Mesh normals are stored as shorts; 32767 maps to 1.0.
            no[a] = calc->vert[i].no[a] * (1.0f / 32767.0f);
          }
        }
        else {
          QVI_v3_copy(no, axis);
        }
      }
      else {
        QVI_v3_copy(co, calc->vertexCos[i]);
        QVI_v3_copy(no, axis);
      }
      // One hit is shared by up to four casts: two directions, each against the auxiliary and the
      // main target. Every accepted hit shortens the reach to its own distance, so after a hit at
      // 5 a later one at 3 replaces it, while one at 7 is out of reach. The first reach is 10000
      // local units.
      BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 10000.0f};
      for (int side = 0; side < 2; side++) {
        const int flag = side == 0 ? MOD_SHRINKWRAP_OPT_PROJECT_POSITIVE :
                                     MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE;
        if (!(opts & flag)) {
          continue;
        }
        float dir[3];
        QVI_v3_copy(dir, no);
        if (side == 1) {
          QVI_v3_negate(dir, no);
        }
        if (aux_data.tree) {
          // Options 0 turn culling off for the auxiliary target; the cull options affect the main
          // target alone.
          QKE_shrinkwrap_project_point(0, co, dir, &local2aux, aux_data.tree, &hit,
                                       aux_data.raycast_callback, &aux_data);
        }
        QKE_shrinkwrap_project_point(opts, co, dir, &calc->local2target, tree_data.tree, &hit,
                                     tree_data.raycast_callback, &tree_data);
      }
      // The hit may come from either target. A vertex whose rays all miss keeps its position.
      if (hit.index != -1) {
        QVI_v3_lerp(calc->vertexCos[i], calc->vertexCos[i], hit.co, weight);
      }
    }
  }
  QKE_bvh_mesh_data_free(&tree_data);
  QKE_bvh_mesh_data_free(&aux_data);
  if (aux_dm) {
    aux_dm->release(aux_dm);
  }
}

/* ---------------------------------------------------------------------- */
/* Entry                                                                   */

void QKE_shrinkwrap_deform(ShrinkwrapModifierData *smd, Scene *scene, Object *ob,
                           DerivedMesh *dm, float (*vertexCos)[3], int numVerts)
{
  // An object cannot be wrapped onto itself, as its final mesh would depend on this very result.
  // The pointer is cleared in the modifier itself, so the setting stays cleared after the call.
  if (smd->target == ob) {
    smd->target = nullptr;
  }
  if (smd->auxTarget == ob) {
    smd->auxTarget = nullptr;
  }

  ShrinkwrapCalc calc;
  // The null and zero defaults matter: vert, dvert and target are tested or passed on even when no
  // branch below sets them.
  std::memset(&calc, 0, sizeof(calc));
  calc.smd = smd;
  calc.ob = ob;
  calc.vertexCos = vertexCos;
  calc.numVerts = numVerts;
  calc.vgroup = QKE_defgroup_index_of_name(ob, smd->vgroup_name);
  if (dm) {
    calc.dvert = static_cast<MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
  }
  else if (ob->type == OB_LATTICE && ob->data) {
    calc.dvert = static_cast<Lattice *>(ob->data)->dvert;
  }

  if (smd->target) {
    calc.target = QKE_object_final_derived_any(scene, smd->target, CD_MASK_BAREMESH);
    QKE_space_transform_set(&calc.local2target, ob->obmat, smd->target->obmat);
    calc.keepDist = smd->keepDist;
  }

  DerivedMesh *ss_mesh = nullptr;
  // Only projection reads vertex normals and smoothed positions, so the other modes leave vert
  // null and work from vertexCos.
  if (dm && smd->shrinkType == MOD_SHRINKWRAP_PROJECT) {
    calc.vert = static_cast<MVert *>(dm->vertLayerArray(dm, CDMVert));
    calc.dvert = static_cast<MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
    /* A stored level beyond what the subdivision kernel takes would be cut by it anyway; a
     * negative one means none. */
    const int levels = std::clamp(int(smd->subsurfLevels), 0, CCG_MAX_LEVELS);
    if (levels != 0) {
      SubsurfModifierData ssmd;
      std::memset(&ssmd, 0, sizeof(ssmd));
      ssmd.levels = short(levels);
      ss_mesh = QKE_subsurf_make_derived(dm, &ssmd, 0, nullptr, 0, 0);
      /* Without a subdivision the unsmoothed positions are projected. */
      if (ss_mesh == dm) {
        ss_mesh = nullptr;
      }
      if (ss_mesh) {
        MVert *ss_vert = static_cast<MVert *>(ss_mesh->vertLayerArray(ss_mesh, CDMVert));
        // The control vertices are taken from the end of the subdivided array. A cube at level 1
        // has 26 points, so its 8 corners start at 18, and vert[i] again matches vertexCos[i].
        const int offset = ss_mesh->vertCount(ss_mesh) - dm->vertCount(dm);
        if (ss_vert && offset >= 0) {
          calc.vert = ss_vert + offset;
        }
      }
    }
  }

  if (calc.target) {
    switch (smd->shrinkType) {
      case MOD_SHRINKWRAP_NEAREST_SURFACEPOINT:
        qke_wrap_nearest_surface(&calc);
        break;
      case MOD_SHRINKWRAP_PROJECT:
        qke_wrap_projection(&calc, scene);
        break;
      case MOD_SHRINKWRAP_NEAREST_VERTEX:
        qke_wrap_nearest_vertex(&calc);
        break;
    }
    calc.target->release(calc.target);
  }
  // Must come after the projection, because calc.vert may point into this mesh.
  if (ss_mesh) {
    ss_mesh->release(ss_mesh);
  }
}
