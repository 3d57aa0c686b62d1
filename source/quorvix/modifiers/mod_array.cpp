/* "Array": a row of copies of the mesh, each moved from the previous by one offset transform,
 * with optional welds between neighbouring copies and start and end caps from other objects. */
#include "MOD_util.h"
#include "mod_array_weld.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_curve.h"
#include "QKE_curve_path.h"
#include "QKE_mesh.h"
#include "QKE_object_transform.h"
#include "QVI_edgehash.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "curve_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Builds one mesh from repeated copies of the input, copy k being moved k times by the same offset
// matrix, and appends optional caps. arrayModifier_doArray settles matrix and count, allocates as
// if nothing welded, then fills vertices, edges, faces and caps. That order matters: the later
// stages find their result vertices through the index map the vertex stage fills. Welding leaves
// vertices out, and the map redirects their users to a neighbouring copy. ArrayBuild carries the
// map, edge hash and running counts. On failure the input mesh itself is returned, which
// array_apply detects by comparing pointers.
static void array_init(ModifierData *md)
{
  ArrayModifierData *amd = reinterpret_cast<ArrayModifierData *>(md);
  amd->start_cap = amd->end_cap = amd->curve_ob = amd->offset_ob = nullptr;
  amd->count = 2;
  amd->offset[0] = amd->offset[1] = amd->offset[2] = 0.0f;
  // Relative factors multiply the mesh's own extent: with 1 on x, a mesh 4 units wide repeats
  // every 4 units, so neighbouring copies touch without overlapping.
  amd->scale[0] = 1.0f;
  amd->scale[1] = amd->scale[2] = 0.0f;
  amd->length = 0.0f;
  amd->merge_dist = 0.01f;
  amd->fit_type = MOD_ARR_FIXEDCOUNT;
  amd->offset_type = MOD_ARR_OFF_RELATIVE;
  amd->flags = 0;
}

// Copies the settings one by one, so a setting added to the struct needs a line here too. The
// object links are copied as pointers; both modifiers then refer to the same objects.
static void array_copy(const ModifierData *md, ModifierData *target)
{
  const ArrayModifierData *amd = reinterpret_cast<const ArrayModifierData *>(md);
  ArrayModifierData *tamd = reinterpret_cast<ArrayModifierData *>(target);
  tamd->start_cap = amd->start_cap;
  tamd->end_cap = amd->end_cap;
  tamd->curve_ob = amd->curve_ob;
  tamd->offset_ob = amd->offset_ob;
  std::memcpy(tamd->offset, amd->offset, sizeof(amd->offset));
  std::memcpy(tamd->scale, amd->scale, sizeof(amd->scale));
  tamd->length = amd->length;
  tamd->merge_dist = amd->merge_dist;
  tamd->fit_type = amd->fit_type;
  tamd->offset_type = amd->offset_type;
  tamd->flags = amd->flags;
  tamd->count = amd->count;
}

// Passes the address of each link, so the callback can replace or clear it. The four links are the
// same ones array_relations reports; a new link belongs in both.
static void array_walk_objects(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk, void *user_data)
{
  ArrayModifierData *amd = reinterpret_cast<ArrayModifierData *>(md);
  walk(user_data, ob, &amd->start_cap);
  walk(user_data, ob, &amd->end_cap);
  walk(user_data, ob, &amd->curve_ob);
  walk(user_data, ob, &amd->offset_ob);
}

static void array_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  ArrayModifierData *amd = reinterpret_cast<ArrayModifierData *>(md);
  QKE_modifier_relation_from_object(forest, amd->start_cap, obNode, "Array Modifier");
  QKE_modifier_relation_from_object(forest, amd->end_cap, obNode, "Array Modifier");
  QKE_modifier_relation_from_object(forest, amd->curve_ob, obNode, "Array Modifier");
  QKE_modifier_relation_from_object(forest, amd->offset_ob, obNode, "Array Modifier");
}

static float array_axis_extent(int numVerts, int axis, const MVert *verts)
{
  // An empty mesh has no first vertex to start the range from, and an extent of 0 adds nothing to
  // the relative offset.
  if (numVerts <= 0) {
    return 0.0f;
  }
  float lo = verts[0].co[axis], hi = verts[0].co[axis];
  for (int i = 1; i < numVerts; i++) {
    lo = std::min(lo, verts[i].co[axis]);
    hi = std::max(hi, verts[i].co[axis]);
  }
  return hi - lo;
}

/* Per input vertex. */
struct ArrayIndexMapEntry {
  int new_index;    /* its first copy in the result */
  int merge;        /* input vertex it welds to in the next copy, -1 none */
  int merge_final;  /* 1: its first copy also coincides with the last copy of its target */
};

/* The result index standing for copy k of input vertex v, following welds back a copy a step. */
static int array_index_map_resolve(const ArrayIndexMapEntry *map, int v, int k)
{
  // Copy k of a welded vertex lies on copy k - 1 of its target, so each round gives up one copy
  // and the loop ends at k = 0 at the latest. If vertex 5 welds to an unwelded vertex 2 whose
  // new_index is 6, copy 3 of vertex 5 resolves to 6 + 2 = 8.
  for (;;) {
    const ArrayIndexMapEntry &e = map[v];
    if (e.merge < 0) {
      return e.new_index + k;
    }
    // A vertex welded to itself, as happens when the offset is shorter than the merge distance,
    // has one result vertex standing for all its copies.
    if (e.merge == v || k <= 0) {
      return e.new_index;
    }
    v = e.merge;
    k--;
  }
}

// A vertex flagged merge_final that welds to another vertex got no result vertex of its own, so
// its first copy is looked up as copy count - 1 of that target.
static int array_first_copy(const ArrayIndexMapEntry *map, int v, int count)
{
  return map[v].merge_final ? array_index_map_resolve(map, map[v].merge, count - 1)
                            : map[v].new_index;
}

static void array_set_orig_index(void *origindex, int index)
{
  if (origindex) {
    *static_cast<int *>(origindex) = index;
  }
}

/* A degenerate face of the copy rules: v3 0, or a non-zero v1 on v3 or v4. */
static bool array_face_degenerate(const MFace *mf)
{
  return mf->v3 == 0 || (mf->v1 != 0 && (mf->v1 == mf->v3 || mf->v1 == mf->v4));
}

/* The path length of curve_ob times its mean scale; length unchanged without a path. */
static float array_curve_length(Scene *scene, Object *curve_ob, float length)
{
  if (!curve_ob || curve_ob->type != OB_CURVE || !curve_ob->data) {
    return length;
  }
  Curve *cu = static_cast<Curve *>(curve_ob->data);
  float rot_scale[3][3];
  QKE_object_rot_scale_to_mat3(curve_ob, rot_scale);
  const float scale = QVI_m3_mean_scale(rot_scale);
  // The path is built on demand: the curve is flagged to have one and its display data rebuilt,
  // and the flag stays set. The path is tested again below because the rebuild may still leave
  // none.
  if (!cu->path) {
    cu->flag |= CU_PATH;
    QKE_curve_build_displists(scene, curve_ob, 0);
  }
  return cu->path ? cu->path->total_length * scale : length;
}

// A null dm means no cap; the counts are then 0, so they can be added to the result size without a
// test.
struct ArrayCap {
  DerivedMesh *dm;
  int verts, edges, faces;
};

// An object named as its own cap is ignored, as is one without a final mesh.
static ArrayCap array_cap_of(Object *cap_ob, Object *ob)
{
  ArrayCap cap = {};
  if (cap_ob && cap_ob != ob && cap_ob->derivedFinal) {
    cap.dm = cap_ob->derivedFinal;
    cap.verts = cap.dm->vertCount(cap.dm);
    cap.edges = cap.dm->edgeCount(cap.dm);
    cap.faces = cap.dm->faceCount(cap.dm);
  }
  return cap;
}

// State shared by the stages that fill the result. nv, ne and nf are both the number of elements
// written so far and the index of the next free slot.
struct ArrayBuild {
  ArrayModifierData *amd;
  DerivedMesh *dm, *result;
  const ArrayIndexMapEntry *map;
  const ArrayWeldGrid *grid; /* null without welding */
  EdgeHash *edges;
  int count;
  int nv, ne, nf;
};

/* Adds a cap's elements, placed by place; weld_by moves a cap vertex for the weld test and
 * weld_copy picks the copy a welded vertex maps to. */
static bool array_add_cap(ArrayBuild &b, const ArrayCap &cap, const float place[4][4],
                          const float weld_by[4][4], int weld_copy)
{
  DerivedMesh *cdm = cap.dm;
  int *vert_map = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(std::max(cap.verts, 1)),
                                                     "arrayModifier_doArray vert_map"));
  if (!vert_map) {
    return false;
  }
  for (int i = 0; i < cap.verts; i++) {
    MVert mv;
    cdm->copyVert(cdm, i, &mv);
    if (b.grid) {
      float p[3];
      // The test uses the cap vertex in its own coordinates moved by weld_by, which brings it next
      // to the unmoved input vertices in the grid. mv.co must therefore not be placed until the
      // test has failed.
      QVI_m4_transform_point_to(p, weld_by, mv.co);
      const int j = array_weld_grid_first(b.grid, p, nullptr);
      if (j >= 0) {
        vert_map[i] = array_index_map_resolve(b.map, j, weld_copy);
        continue;
      }
    }
    DM_vert_data_copy(cdm, b.result, i, b.nv, 1);
    QVI_m4_transform_point(place, mv.co);
    *CDDM_vert_at(b.result, b.nv) = mv;
    // The layers were copied from the cap's mesh, so an original index among them would not refer
    // to this modifier's input; -1 marks the element as having no origin there.
    array_set_orig_index(DM_vert_element(b.result, b.nv, CDOrigIndex), -1);
    vert_map[i] = b.nv++;
  }
  for (int i = 0; i < cap.edges; i++) {
    MEdge me;
    cdm->copyEdge(cdm, i, &me);
    me.v1 = vert_map[me.v1];
    me.v2 = vert_map[me.v2];
    // An edge whose ends both welded onto an edge the copies already have would be a duplicate, so
    // it is dropped.
    if (QVI_edgehash_contains(b.edges, unsigned(me.v1), unsigned(me.v2))) {
      continue;
    }
    DM_edge_data_copy(cdm, b.result, i, b.ne, 1);
    *CDDM_edge_at(b.result, b.ne) = me;
    array_set_orig_index(DM_edge_element(b.result, b.ne, CDOrigIndex), -1);
    b.ne++;
  }
  for (int i = 0; i < cap.faces; i++) {
    MFace mf;
    cdm->copyFace(cdm, i, &mf);
    // Has to be read before the remapping: v4 == 0 marks a triangle, but a quad's fourth corner
    // may itself be mapped to result vertex 0. From here on the corner count is passed on
    // explicitly.
    const bool quad = mf.v4 != 0;
    mf.v1 = vert_map[mf.v1];
    mf.v2 = vert_map[mf.v2];
    mf.v3 = vert_map[mf.v3];
    if (quad) {
      mf.v4 = vert_map[mf.v4];
    }
    DM_face_data_copy(cdm, b.result, i, b.nf, 1);
    MFace *out = CDDM_face_at(b.result, b.nf);
    *out = mf;
    QKE_mesh_reorder_face_indices(out, &b.result->faceData, b.nf, quad ? 4 : 3);
    array_set_orig_index(DM_face_element(b.result, b.nf, CDOrigIndex), -1);
    b.nf++;
  }
  MEM_free_block(vert_map);
  return true;
}

static void array_add_edge(ArrayBuild &b, int input, const MEdge &in, int v1, int v2)
{
  DM_edge_data_copy(b.dm, b.result, input, b.ne, 1);
  MEdge *me = CDDM_edge_at(b.result, b.ne);
  *me = in;
  me->v1 = v1;
  me->v2 = v2;
  b.ne++;
  // Keyed by result vertices, not input ones, so that edges of neighbouring copies that welding
  // has laid on top of each other are recognised as the same.
  QVI_edgehash_insert(b.edges, unsigned(v1), unsigned(v2), nullptr);
}

DerivedMesh *arrayModifier_doArray(ArrayModifierData *amd, Scene *scene, Object *ob,
                                   DerivedMesh *dm)
{
  const ArrayCap start_cap = array_cap_of(amd->start_cap, ob);
  const ArrayCap end_cap = array_cap_of(amd->end_cap, ob);

  float offset[4][4];
  QVI_m4_identity(offset);
  const int numVerts = dm->vertCount(dm);
  const int numEdges = dm->edgeCount(dm);
  const int numFaces = dm->faceCount(dm);
  MVert *src_mvert = dm->dupVertArray(dm);
  // A null array is an error only if there are vertices to copy; an empty mesh goes on and may
  // still receive caps.
  if (!src_mvert && numVerts > 0) {
    QKE_modifier_set_error(&amd->modifier, "Out of memory for the result, input kept");
    return dm;
  }
  // The offset types are bits and add up: a constant 1 on x plus a relative 1 on a mesh 4 wide
  // gives a step of 5.
  if (amd->offset_type & MOD_ARR_OFF_CONST) {
    for (int a = 0; a < 3; a++) {
      offset[3][a] += amd->offset[a];
    }
  }
  if (amd->offset_type & MOD_ARR_OFF_RELATIVE) {
    for (int a = 0; a < 3; a++) {
      offset[3][a] += array_axis_extent(numVerts, a, src_mvert) * amd->scale[a];
    }
  }
  // Combining the offset object's matrix with the inverse of ob's makes the step relative to the
  // modified object. It can bring in rotation and scale, which is why a whole matrix is carried
  // rather than a vector.
  if ((amd->offset_type & MOD_ARR_OFF_OBJ) && amd->offset_ob) {
    float inv_world[4][4], step[4][4];
    if (ob) {
      QVI_m4_invert(inv_world, ob->obmat);
    } else {
      QVI_m4_identity(inv_world);
    }
    QVI_m4_mul(step, amd->offset_ob->obmat, inv_world);
    QVI_m4_mul(offset, step, offset);
  }

  float length = amd->length;
  if (amd->fit_type == MOD_ARR_FITCURVE) {
    length = array_curve_length(scene, amd->curve_ob, length);
  }
  int64_t count = amd->count;
  if (amd->fit_type == MOD_ARR_FITLENGTH || amd->fit_type == MOD_ARR_FITCURVE) {
    // Only the translation's length counts as the step. A length of 10 with a step of 2.5 gives 4
    // copies; the small addend keeps a length that rounding left just under a multiple from losing
    // a copy. A near-zero step would divide by almost nothing, so it gives one copy.
    const float dist = QVI_v3_length(offset[3]);
    if (dist > 1e-6f) {
      /* In double and capped: a huge length over a tiny step must not wrap. */
      const double copies = std::floor((double(length) + 1e-6) / double(dist));
      count = copies >= double(MOD_ELEMENTS_MAX) ? MOD_ELEMENTS_MAX : int64_t(copies);
    } else {
      count = 1;
    }
  }
  // A length shorter than one step floors to 0, yet the input itself is still kept as the first
  // copy.
  if (count < 1) {
    count = 1;
  }

  // These sizes are upper bounds, reached when nothing welds or collapses; the unused tail is cut
  // off at the end. The products are formed in 64 bits so that they cannot wrap before the size is
  // judged.
  DerivedMesh *result =
      mod_result_new(&amd->modifier, dm, int64_t(numVerts) * count + start_cap.verts + end_cap.verts,
                     int64_t(numEdges) * count + start_cap.edges + end_cap.edges,
                     int64_t(numFaces) * count + start_cap.faces + end_cap.faces);
  if (!result) {
    mod_free(src_mvert);
    return dm;
  }
  const int copies = int(count);

  float final_offset[4][4];
  QVI_m4_identity(final_offset);
  // Takes the first copy to the last in copies - 1 steps, so it stays the identity for a single
  // copy.
  for (int j = 0; j < copies - 1; j++) {
    QVI_m4_mul(final_offset, final_offset, offset);
  }

  // At least one entry is requested, so that a null pointer means failure even for an empty mesh.
  // Zeroing clears merge_final, but merge needs its own -1 below because 0 is a valid vertex.
  ArrayIndexMapEntry *map = static_cast<ArrayIndexMapEntry *>(MEM_alloc_block_zeroed(
      sizeof(ArrayIndexMapEntry) * size_t(std::max(numVerts, 1)), "indexmap"));
  float(*cos)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(std::max(numVerts, 1)), "array weld positions"));
  ArrayWeldGrid grid = {};
  const bool welding = (amd->flags & MOD_ARR_MERGE) && amd->merge_dist > 0.0f;
  bool ok = map && cos;
  if (ok) {
    for (int i = 0; i < numVerts; i++) {
      map[i].merge = -1;
      QVI_v3_copy(cos[i], src_mvert[i].co);
    }
    if (welding) {
      ok = array_weld_grid_build(&grid, cos, numVerts, amd->merge_dist);
    }
  }
  EdgeHash *edges = ok ? QVI_edgehash_create() : nullptr;
  if (!edges) {
    // A grid build that failed has already freed its arrays, so the grid is freed here only if it
    // was built.
    if (welding && ok) {
      array_weld_grid_free(&grid);
    }
    mod_free(map);
    mod_free(cos);
    mod_free(src_mvert);
    result->release(result);
    QKE_modifier_set_error(&amd->modifier, "Out of memory for the result, input kept");
    return dm;
  }

  ArrayBuild b = {amd, dm, result, map, welding ? &grid : nullptr, edges, copies, 0, 0, 0};
  /* map[].merge, contiguous for the weld search. */
  int *merge_of = static_cast<int *>(
      MEM_alloc_block(sizeof(int) * size_t(std::max(numVerts, 1)), "array weld targets"));
  // Clearing ok makes all the following stages skip their work and leads to the shared cleanup at
  // the end.
  if (!merge_of) {
    ok = false;
  }
  for (int i = 0; ok && i < numVerts; i++) {
    merge_of[i] = -1;
  }
  for (int i = 0; ok && i < numVerts; i++) {
    const MVert &inMV = src_mvert[i];
    DM_vert_data_copy(dm, result, i, b.nv, 1);
    *CDDM_vert_at(result, b.nv) = inMV;
    // The copies of an unwelded vertex take consecutive slots from here, which is what lets the
    // map find copy k at new_index + k.
    map[i].new_index = b.nv;

    if (copies > 1 && welding) {
      float p[3];
      QVI_m4_transform_point_to(p, offset, inMV.co);
      // Asks which input vertex the next copy of this one lands on. On a mesh from x = -1 to 1
      // with a step of 2, the vertex at -1 lands on the one at 1. Passing merge_of excludes
      // vertices already welded as targets; i itself is still -1 there and can be its own match.
      const int j = array_weld_grid_first(&grid, p, merge_of);
      if (j >= 0) {
        map[i].merge = merge_of[i] = j;
        if (amd->flags & MOD_ARR_MERGEFINAL) {
          float q[3];
          // Tests whether the row closes into a ring: the target's last copy must come back to
          // within the merge distance of this vertex's first.
          QVI_m4_transform_point_to(q, final_offset, cos[j]);
          if (QVI_v3_dist_sq(q, inMV.co) < amd->merge_dist * amd->merge_dist) {
            map[i].merge_final = 1;
          }
        }
      }
    }

    if (map[i].merge < 0) {
      b.nv++;
      float co[3];
      QVI_v3_copy(co, inMV.co);
      for (int k = 1; k < copies; k++) {
        DM_vert_data_copy(result, result, b.nv - 1, b.nv, 1);
        MVert *mv = CDDM_vert_at(result, b.nv);
        *mv = *CDDM_vert_at(result, map[i].new_index);
        // co carries over from copy to copy, so the offset accumulates: with a step of 2, x = 1
        // becomes 3, then 5.
        QVI_m4_transform_point(offset, co);
        QVI_v3_copy(mv->co, co);
        b.nv++;
      }
    } else if (map[i].merge != i && map[i].merge_final) {
      /* Its first copy coincides with another vertex's last: it has no copy of its own. */
      DM_vert_data_free(result, b.nv, 1);
    } else {
      // A welded vertex keeps just its first copy; its later ones are supplied by the target.
      b.nv++;
    }
  }

  for (int i = 0; ok && i < numEdges; i++) {
    MEdge in;
    dm->copyEdge(dm, i, &in);
    const int a = array_first_copy(map, in.v1, copies);
    const int c = array_first_copy(map, in.v2, copies);
    // Both ends fell onto one result vertex, so the edge is left out together with its copies.
    if (a == c) {
      continue;
    }
    if (!QVI_edgehash_contains(edges, unsigned(a), unsigned(c))) {
      array_add_edge(b, i, in, a, c);
    }
    for (int k = 1; k < copies; k++) {
      const int a2 = array_index_map_resolve(map, in.v1, k);
      const int c2 = array_index_map_resolve(map, in.v2, k);
      if (!QVI_edgehash_contains(edges, unsigned(a2), unsigned(c2))) {
        array_add_edge(b, i, in, a2, c2);
      }
    }
  }

  for (int i = 0; ok && i < numFaces; i++) {
    MFace in;
    dm->copyFace(dm, i, &in);
    const int corners = in.v4 ? 4 : 3;
    DM_face_data_copy(dm, result, i, b.nf, 1);
    MFace *mf = CDDM_face_at(result, b.nf);
    *mf = in;
    mf->v1 = array_first_copy(map, in.v1, copies);
    mf->v2 = array_first_copy(map, in.v2, copies);
    mf->v3 = array_first_copy(map, in.v3, copies);
    if (in.v4) {
      mf->v4 = array_first_copy(map, in.v4, copies);
    }
    if (QKE_mesh_reorder_face_indices(mf, &result->faceData, b.nf, corners) < 3) {
      DM_face_data_free(result, b.nf, 1);
      continue;
    }
    // Saved by value because the slot mf points to is overwritten by the next copy if this face
    // turns out degenerate.
    const MFace first = *mf;
    b.nf++;
    if (array_face_degenerate(&first)) {
      b.nf--;
      DM_face_data_free(result, b.nf, 1);
    }
    for (int k = 1; k < copies; k++) {
      // The layers come from the input again, not from the first copy, whose corners may have been
      // rotated by the reordering. The indices below are in input order too, so both are rotated
      // together.
      DM_face_data_copy(dm, result, i, b.nf, 1);
      MFace *copy = CDDM_face_at(result, b.nf);
      *copy = first;
      copy->v1 = array_index_map_resolve(map, in.v1, k);
      copy->v2 = array_index_map_resolve(map, in.v2, k);
      copy->v3 = array_index_map_resolve(map, in.v3, k);
      if (in.v4) {
        copy->v4 = array_index_map_resolve(map, in.v4, k);
      }
      QKE_mesh_reorder_face_indices(copy, &result->faceData, b.nf, corners);
      b.nf++;
      if (array_face_degenerate(copy)) {
        b.nf--;
        DM_face_data_free(result, b.nf, 1);
      }
    }
  }

  if (ok && start_cap.dm) {
    float place[4][4];
    // The start cap sits one step before the first copy and the end cap one step past the last:
    // three copies at 0, 2 and 4 put the caps at -2 and 6.
    QVI_m4_invert(place, offset);
    ok = array_add_cap(b, start_cap, place, place, 0);
  }
  if (ok && end_cap.dm) {
    float place[4][4];
    QVI_m4_mul(place, final_offset, offset);
    // Welding is tested with a single offset although the cap is placed past the last copy: the
    // grid holds unmoved input vertices, so the shared final_offset is left out and copies - 1
    // selects the last copy instead.
    ok = array_add_cap(b, end_cap, place, offset, copies - 1);
  }
  if (start_cap.dm) {
    start_cap.dm->release(start_cap.dm);
  }
  if (end_cap.dm) {
    end_cap.dm->release(end_cap.dm);
  }

  QVI_edgehash_delete(edges, nullptr);
  if (welding) {
    // The grid only borrows cos, which is why that array outlives it and is freed separately.
    array_weld_grid_free(&grid);
  }
  mod_free(merge_of);
  mod_free(map);
  mod_free(cos);
  mod_free(src_mvert);
  if (!ok) {
    result->release(result);
    QKE_modifier_set_error(&amd->modifier, "Out of memory for the result, input kept");
    return dm;
  }
  // Cuts the allocation down to the elements actually written, now that welds and dropped faces
  // are known.
  CDDM_truncate_verts(result, b.nv);
  CDDM_truncate_edges(result, b.ne);
  CDDM_truncate_faces(result, b.nf);
  return result;
}

static DerivedMesh *array_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  ArrayModifierData *amd = reinterpret_cast<ArrayModifierData *>(md);
  DerivedMesh *result = arrayModifier_doArray(amd, md->scene, ob, dm);
  // Getting dm back means nothing was built, so its normals are left as they are.
  if (result != dm) {
    CDDM_calc_normals(result);
  }
  return QKE_modifier_finite_result(md, dm, result);
}

static DerivedMesh *array_apply_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm)
{
  return array_apply(md, ob, dm, 0, 0);
}

const ModifierTypeRecord modifierType_Array = {
    .name = "Array",
    .structName = "ArrayModifierData",
    .structSize = int(sizeof(ArrayModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_MAPPING |
             MOD_TYPE_SUPPORTS_EDITMODE | MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = array_copy,
    .apply = array_apply,
    .applyEdit = array_apply_edit,
    .initSettings = array_init,
    .addDependencies = array_relations,
    .forEachObject = array_walk_objects,
};
