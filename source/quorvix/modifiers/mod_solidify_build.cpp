/* The shell of the solidify modifier: the mesh twice, the second copy turned around, both pushed
 * apart along the vertex normals, and the open borders closed by a rim of quads. */
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_deform.h"
#include "QKE_mesh.h"
#include "QVI_edgehash.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "modifier_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

constexpr float SOLID_NORMAL_SCALE = 3.0518509447574615e-05f; /* 1 / 32767 */

// For a triangle c[3] is 0, so callers take the number of corners from mf.v4 and not from this
// array.
static void solid_face_corners(const MFace &mf, int c[4])
{
  c[0] = mf.v1;
  c[1] = mf.v2;
  c[2] = mf.v3;
  c[3] = mf.v4;
}

/* Calls fn(face, k, a, b) for each side k of each face, from corner a to corner b. */
template<typename Fn> static void solid_for_each_side(DerivedMesh *dm, Fn fn)
{
  // A v4 of 0 marks a triangle, so its sides run 0-1, 1-2, 2-0 and the last corner wraps by 3
  // instead of 4. The face is copied out for each step, so fn may read dm freely.
  const int numFaces = dm->faceCount(dm);
  for (int i = 0; i < numFaces; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    int c[4];
    solid_face_corners(mf, c);
    const int nc = mf.v4 ? 4 : 3;
    for (int k = 0; k < nc; k++) {
      fn(i, k, c[k], c[(k + 1) % nc]);
    }
  }
}

/* Unit face normals of dm's faces. */
static void solid_face_normals(DerivedMesh *dm, const MVert *verts, float (*out)[3])
{
  const int numFaces = dm->faceCount(dm);
  for (int i = 0; i < numFaces; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    if (mf.v4) {
      QVI_v3_quad_normal(out[i], verts[mf.v1].co, verts[mf.v2].co, verts[mf.v3].co,
                         verts[mf.v4].co);
    } else {
      QVI_v3_tri_normal(out[i], verts[mf.v1].co, verts[mf.v2].co, verts[mf.v3].co);
    }
  }
}

static void solid_stored_normal(const MVert &mv, float out[3])
{
  for (int a = 0; a < 3; a++) {
    out[a] = float(mv.no[a]) * SOLID_NORMAL_SCALE;
  }
}

// The cast cuts toward zero, and components must lie in -1..1 to fit a short.
static void solid_store_normal(MVert &mv, const float no[3])
{
  for (int a = 0; a < 3; a++) {
    mv.no[a] = short(no[a] * 32767.0f);
  }
}

// Sums one normal per edge into both of its end vertices, weighted by the angle between the edge's
// two faces. A flat edge has angle 0 and adds nothing, while a right-angled fold weighs about
// 1.57, so creases decide the direction. If a working array cannot be made, the sums stay zero and
// the stored normals are used instead.
void QKE_solidify_vertex_normals(DerivedMesh *dm, float (*normals)[3])
{
  const int numVerts = dm->vertCount(dm);
  const int numFaces = dm->faceCount(dm);
  MVert *verts = dm->dupVertArray(dm);
  float(*face_nors)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(std::max(numFaces, 1)), "mod_solid_face_nos"));
  // Each side of each face may turn out to be a new edge, hence room for four per face.
  int(*pairs)[2] = static_cast<int(*)[2]>(MEM_alloc_block(
      sizeof(int[2]) * size_t(std::max(numFaces, 1)) * 4, "Edge Connectivity"));
  int(*ends)[2] = static_cast<int(*)[2]>(MEM_alloc_block(
      sizeof(int[2]) * size_t(std::max(numFaces, 1)) * 4, "Edge Connectivity"));
  EdgeHash *hash = QVI_edgehash_create();
  for (int i = 0; i < numVerts; i++) {
    normals[i][0] = normals[i][1] = normals[i][2] = 0.0f;
  }
  if (verts && face_nors && pairs && ends && hash) {
    solid_face_normals(dm, verts, face_nors);
    int count = 0;
    solid_for_each_side(dm, [&](int i, int, int a, int b) {
      void **slot = QVI_edgehash_lookup_pointer(hash, unsigned(a), unsigned(b));
      if (slot) {
        // The hash holds the index plus one: the first edge is stored as 1 and read back as entry
        // 0.
        int *pair = pairs[reinterpret_cast<intptr_t>(*slot) - 1];
        // Only the first two faces of an edge count; a third or later one changes nothing.
        if (pair[1] == -1) {
          pair[1] = i;
        }
        return;
      }
      pairs[count][0] = i;
      pairs[count][1] = -1;
      ends[count][0] = a;
      ends[count][1] = b;
      count++;
      QVI_edgehash_insert(hash, unsigned(a), unsigned(b), reinterpret_cast<void *>(intptr_t(count)));
    });
    for (int i = 0; i < count; i++) {
      float edge_no[3];
      // A border edge has no second face to measure against and gets the weight of a right-angled
      // fold.
      if (pairs[i][1] == -1) {
        QVI_v3_scale(edge_no, face_nors[pairs[i][0]], 1.5707964f);
      } else {
        const float *n1 = face_nors[pairs[i][0]], *n2 = face_nors[pairs[i][1]];
        QVI_v3_add(edge_no, n1, n2);
        QVI_v3_normalize(edge_no);
        QVI_v3_scale(edge_no, edge_no, QVI_v3_angle_unit(n1, n2));
      }
      QVI_v3_add(normals[ends[i][0]], normals[ends[i][0]], edge_no);
      QVI_v3_add(normals[ends[i][1]], normals[ends[i][1]], edge_no);
    }
  }
  // Normalizing returns the former length. Zero means no face, or only flat surroundings, so the
  // vertex takes the normal stored in the mesh.
  for (int i = 0; i < numVerts; i++) {
    if (QVI_v3_normalize(normals[i]) == 0.0f && verts) {
      solid_stored_normal(verts[i], normals[i]);
    }
  }
  if (hash) {
    QVI_edgehash_delete(hash, nullptr);
  }
  mod_free(ends);
  mod_free(pairs);
  mod_free(face_nors);
  mod_free(verts);
}

// Maps 0..1 to the byte range with rounding and clamps the rest: 0.5 gives 127.5 and so 128, and
// 2.0 gives 255.
static unsigned char solid_crease(float value)
{
  return static_cast<unsigned char>(std::clamp(std::lround(value * 255.0f), 0L, 255L));
}

/* Working arrays of one build. */
struct SolidWork {
  // Per edge: -1 for no face, -2 for two or more, otherwise the only face i, stored as i when its
  // side runs the same way as the edge and as i + f when it runs against it.
  int *edge_users;           /* "solid_mod edges" */
  // Number, 0 to 3, of the side that the edge forms in its only face; has meaning only where
  // edge_users is not negative.
  unsigned char *edge_order; /* "solid_mod eorder" */
  int *rim_edges;            /* "solid_mod arr" */
  // Source vertices on rim edges in rising order, each once; entry j owns the connecting edge 2 *
  // m + j.
  int *rim_verts;            /* "solid_mod new_varr" */
  float (*vno)[3];           /* quality or stored normals */
  // Per vertex, [0] is the sum of corner angle times stretch factor and [1] the sum of the corner
  // angles, so [0] / [1] is the averaged factor.
  float (*angle_sums)[2];    /* "mod_solid_pair" */
  float (*face_nors)[3];
  float (*rim_nos)[3]; /* "solidify_edge_nos" */
  // Null when no vertex group applies, which means full offset everywhere.
  float *weights;
  MVert *src_verts;
};

// Usable at every exit of the build, because SolidWork starts zeroed and arrays not yet made are
// null.
static void solid_work_free(SolidWork &w)
{
  mod_free(w.edge_users);
  mod_free(w.edge_order);
  mod_free(w.rim_edges);
  mod_free(w.rim_verts);
  mod_free(w.vno);
  mod_free(w.angle_sums);
  mod_free(w.face_nors);
  mod_free(w.rim_nos);
  mod_free(w.weights);
  mod_free(w.src_verts);
}

/* Moves vertices [first, first + n) by offset along the input's normals. */
static void solid_move_half(SolidifyModifierData *smd, DerivedMesh *dm, SolidWork &w, MVert *out,
                            int first, float offset)
{
  const int n = dm->vertCount(dm);
  if (offset == 0.0f) {
    return;
  }
  // Simple mode moves each vertex by the plain offset along its short normal, so the walls get
  // thinner where faces meet at an angle.
  if (!(smd->flag & MOD_SOLIDIFY_EVEN)) {
    for (int i = 0; i < n; i++) {
      float scale = offset * SOLID_NORMAL_SCALE;
      if (w.weights) {
        scale *= w.weights[i];
      }
      for (int a = 0; a < 3; a++) {
        out[first + i].co[a] += float(w.src_verts[i].no[a]) * scale;
      }
    }
    return;
  }
  for (int i = 0; i < n; i++) {
    // A zero angle sum, as for a vertex without faces, would divide by zero; such a vertex stays
    // where it is. The weights are already inside the first sum and must not be applied again
    // here.
    if (w.angle_sums[i][1] != 0.0f) {
      QVI_v3_madd(out[first + i].co, out[first + i].co, w.vno[i],
                  w.angle_sums[i][0] / w.angle_sums[i][1] * offset);
    }
  }
}

// Works out how much farther a vertex must travel so that its faces end up a full offset away. At
// a cube corner the vertex normal has a dot of 0.577 with each of the three faces, so the factor
// is 1.732 and an offset of 0.1 moves the corner by 0.173. Needs vno, face_nors and src_verts to
// be filled.
static void solid_angle_sums(DerivedMesh *dm, SolidWork &w)
{
  const int n = dm->vertCount(dm);
  const int f = dm->faceCount(dm);
  for (int i = 0; i < n; i++) {
    w.angle_sums[i][0] = w.angle_sums[i][1] = 0.0f;
  }
  for (int i = 0; i < f; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    int c[4];
    solid_face_corners(mf, c);
    const int nc = mf.v4 ? 4 : 3;
    float angles[4];
    if (nc == 4) {
      QVI_v3_quad_angles(angles, w.src_verts[c[0]].co, w.src_verts[c[1]].co,
                         w.src_verts[c[2]].co, w.src_verts[c[3]].co);
    } else {
      QVI_v3_tri_angles(angles, w.src_verts[c[0]].co, w.src_verts[c[1]].co,
                        w.src_verts[c[2]].co);
    }
    for (int k = nc - 1; k >= 0; k--) {
      const int v = c[k];
      // Rounding can push the dot of two unit vectors just past 1, where acos would return NaN.
      const float dot = std::clamp(QVI_v3_dot(w.vno[v], w.face_nors[i]), -1.0f, 1.0f);
      const float alpha = std::acos(dot);
      const float factor = alpha < 1e-08f ? 1.0f : std::fabs(1.0f / std::cos(alpha));
      w.angle_sums[v][1] += angles[k];
      w.angle_sums[v][0] += angles[k] * factor;
    }
  }
  // Scaling only the first sum makes the later quotient weight times factor.
  if (w.weights) {
    for (int i = 0; i < n; i++) {
      w.angle_sums[i][0] *= w.weights[i];
    }
  }
}

// Asks for at least one element, so that a null block means failure and not an empty mesh. The ok
// flag only ever turns from true to false, so a run of allocations can be checked once at its end.
template<typename T> static T *solid_alloc(size_t count, const char *tag, bool &ok)
{
  T *block = static_cast<T *>(MEM_alloc_block_zeroed(sizeof(T) * std::max<size_t>(count, 1), tag));
  ok = ok && block;
  return block;
}

// Gathers everything that can fail into SolidWork first, then creates the result and fills it.
// Vertices 0..n-1 keep the input's winding and n..2n-1 are the turned copy; edges and faces follow
// the same layout with m and f, and the rim elements come last. Returns either a new mesh or dm
// itself on failure, so the caller must compare before releasing.
DerivedMesh *QKE_solidify_build(SolidifyModifierData *smd, Object *ob, DerivedMesh *dm)
{
  ModifierData *md = &smd->modifier;
  const int n = dm->vertCount(dm);
  const int m = dm->edgeCount(dm);
  const int f = dm->faceCount(dm);
  // The distance between the layers is always the offset, and offset_fac slides both along the
  // normal. With offset 0.1, a factor of 0 gives 0.05 and -0.05, 1 gives 0.1 and 0, and -1 gives 0
  // and -0.1.
  const float half = (1.0f - smd->offset_fac) * 0.5f * smd->offset;
  const float ofs_outer = smd->offset - half;
  const float ofs_inner = -half;
  const bool rim = (smd->flag & MOD_SOLIDIFY_RIM) != 0;
  const bool even = (smd->flag & MOD_SOLIDIFY_EVEN) != 0;
  const bool quality = (smd->flag & MOD_SOLIDIFY_NORMAL_CALC) != 0;

  SolidWork w = {};
  bool ok = true;
  w.src_verts = dm->dupVertArray(dm);
  ok = ok && (w.src_verts || n == 0);

  const int group = ob ? QKE_defgroup_index_of_name(ob, smd->defgrp_name) : -1;
  MDeformVert *dvert =
      group >= 0 ? static_cast<MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert)) : nullptr;
  if (dvert) {
    w.weights = solid_alloc<float>(size_t(n), "solid_mod weights", ok);
    for (int i = 0; ok && i < n; i++) {
      const float weight = QKE_defvert_weight_of_group(&dvert[i], group);
      w.weights[i] = (smd->flag & MOD_SOLIDIFY_VGROUP_INV) ? 1.0f - weight : weight;
    }
  }

  int rim_edge_count = 0, rim_vert_count = 0;
  if (rim && ok) {
    w.edge_users = solid_alloc<int>(size_t(m), "solid_mod edges", ok);
    w.edge_order = solid_alloc<unsigned char>(size_t(m), "solid_mod eorder", ok);
    w.rim_edges = solid_alloc<int>(size_t(m), "solid_mod arr", ok);
    w.rim_verts = solid_alloc<int>(size_t(n), "solid_mod new_varr", ok);
    unsigned char *tag = solid_alloc<unsigned char>(size_t(n), "solid_mod vert tag", ok);
    EdgeHash *hash = ok ? QVI_edgehash_create() : nullptr;
    if (hash) {
      for (int i = 0; i < m; i++) {
        MEdge me;
        dm->copyEdge(dm, i, &me);
        w.edge_users[i] = -1;
        // Stored as index plus one, since a lookup that returns null means not found and edge 0
        // would look the same.
        QVI_edgehash_insert(hash, unsigned(me.v1), unsigned(me.v2),
                            reinterpret_cast<void *>(intptr_t(i) + 1));
      }
      solid_for_each_side(dm, [&](int i, int k, int a, int b) {
        void *found = QVI_edgehash_lookup(hash, unsigned(a), unsigned(b));
        if (!found) {
          return;
        }
        const int e = int(reinterpret_cast<intptr_t>(found) - 1);
        if (w.edge_users[e] == -1) {
          MEdge me;
          dm->copyEdge(dm, e, &me);
          // Example: a side running 7 to 3 on an edge stored as 3, 7 compares false with true, so
          // it runs against the edge and is kept as i + f.
          const bool against = (a < b) != (me.v1 < me.v2);
          w.edge_users[e] = against ? i + f : i;
          w.edge_order[e] = static_cast<unsigned char>(k);
        } else {
          // The second face makes the edge an inner one; further faces find -2 and write it again.
          w.edge_users[e] = -2;
        }
      });
      // Rim edges come out in the hash's order, not by index, so entry j of rim_edges is the only
      // link between a rim face and its edge.
      for (EdgeHashIter *it = QVI_edgehash_iter_create(hash); it;) {
        if (QVI_edgehash_iter_done(it)) {
          QVI_edgehash_iter_free(it);
          break;
        }
        const int e = int(reinterpret_cast<intptr_t>(QVI_edgehash_iter_value(it)) - 1);
        if (w.edge_users[e] >= 0) {
          MEdge me;
          dm->copyEdge(dm, e, &me);
          tag[me.v1] = tag[me.v2] = 1;
          w.rim_edges[rim_edge_count++] = e;
        }
        QVI_edgehash_iter_step(it);
      }
      QVI_edgehash_delete(hash, nullptr);
      for (int i = 0; i < n; i++) {
        if (tag[i]) {
          w.rim_verts[rim_vert_count++] = i;
        }
      }
    } else {
      ok = false;
    }
    // The tags are not part of SolidWork, so they are freed here before the failure exit below.
    mod_free(tag);
  }

  if (ok && (even || quality)) {
    w.vno = solid_alloc<float[3]>(size_t(n), quality ? "mod_solid_vno_hq" : "mod_solid_vno", ok);
    if (ok) {
      if (quality) {
        QKE_solidify_vertex_normals(dm, w.vno);
      } else {
        for (int i = 0; i < n; i++) {
          solid_stored_normal(w.src_verts[i], w.vno[i]);
        }
      }
    }
  }
  // Even thickness compares vertex normals with face normals, so it must come after vno is filled.
  if (ok && even) {
    w.face_nors = solid_alloc<float[3]>(size_t(f), "mod_solid_face_nos", ok);
    w.angle_sums = solid_alloc<float[2]>(size_t(n), "mod_solid_pair", ok);
    if (ok) {
      solid_face_normals(dm, w.src_verts, w.face_nors);
      solid_angle_sums(dm, w);
    }
  }
  if (!ok) {
    solid_work_free(w);
    QKE_modifier_set_error(md, "Out of memory for the result, input kept");
    return dm;
  }

  // The sums are made in 64 bits because doubling can leave the int range: 1.5 billion vertices
  // would need 3 billion. The rim adds one edge per rim vertex and one face per rim edge.
  DerivedMesh *result = mod_result_new(md, dm, 2 * int64_t(n),
                                       2 * int64_t(m) + rim_vert_count,
                                       2 * int64_t(f) + rim_edge_count);
  if (!result) {
    solid_work_free(w);
    return dm;
  }
  for (int half_index = 0; half_index < 2; half_index++) {
    DM_vert_data_copy(dm, result, 0, half_index * n, n);
    DM_edge_data_copy(dm, result, 0, half_index * m, m);
    DM_face_data_copy(dm, result, 0, half_index * f, f);
  }
  MVert *verts = CDDM_vert_array(result);
  MEdge *edges = CDDM_edge_array(result);
  MFace *faces = CDDM_face_array(result);
  for (int i = 0; i < n; i++) {
    verts[i] = verts[i + n] = w.src_verts[i];
  }
  for (int i = 0; i < m; i++) {
    MEdge me;
    dm->copyEdge(dm, i, &me);
    edges[i] = me;
    me.v1 += n;
    me.v2 += n;
    edges[i + m] = me;
  }
  // Swapping corners 0 and 2 reverses the winding of both kinds: 0 1 2 becomes 2 1 0, and 0 1 2 3
  // becomes 2 1 0 3, the same loop walked backwards.
  static const int turn[4] = {2, 1, 0, 3};
  for (int i = 0; i < f; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    faces[i] = mf;
    // Must be read before the shift. Adding n to a triangle's v4 of 0 would turn it into a quad.
    const bool quad = mf.v4 != 0;
    mf.v1 += n;
    mf.v2 += n;
    mf.v3 += n;
    if (quad) {
      mf.v4 += n;
    }
    std::swap(mf.v1, mf.v3);
    faces[i + f] = mf;
    // The corner data was copied in the old order and has to follow the vertex swap.
    DM_face_corners_swap(result, i + f, turn);
    QKE_mesh_reorder_face_indices(&faces[i + f], &result->faceData, i + f, quad ? 4 : 3);
  }

  // The first layer keeps the input's winding, so it gets the larger offset. With offset -0.1 and
  // factor 0, outer is -0.05 and inner 0.05; without the exchange the shell would face inward.
  if (ofs_outer >= ofs_inner) {
    solid_move_half(smd, dm, w, verts, 0, ofs_outer);
    solid_move_half(smd, dm, w, verts, n, ofs_inner);
  } else {
    solid_move_half(smd, dm, w, verts, 0, ofs_inner);
    solid_move_half(smd, dm, w, verts, n, ofs_outer);
  }
  // The second layer's faces are turned around, so its stored normals must point the other way
  // too.
  for (int i = n; i < 2 * n; i++) {
    for (int a = 0; a < 3; a++) {
      verts[i].no[a] = short(-verts[i].no[a]);
    }
  }

  if (rim) {
    const unsigned char crease_rim = solid_crease(smd->crease_rim);
    const unsigned char crease_outer = solid_crease(smd->crease_outer);
    const unsigned char crease_inner = solid_crease(smd->crease_inner);
    // Separate from ok: if this array cannot be made, the rim is still built and only the blending
    // of its normals is left out.
    bool rim_ok = true;
    w.rim_nos = solid_alloc<float[3]>(size_t(n), "solidify_edge_nos", rim_ok);
    for (int j = 0; j < rim_vert_count; j++) {
      MEdge &me = edges[2 * m + j];
      me.v1 = w.rim_verts[j];
      me.v2 = w.rim_verts[j] + n;
      me.flag |= ME_EDGE_DRAW;
      // A crease setting of 0 leaves the edge's crease as it is; the outer and inner settings
      // below work alike.
      if (crease_rim) {
        me.crease = crease_rim;
      }
    }
    for (int j = 0; j < rim_edge_count; j++) {
      const int e = w.rim_edges[j];
      const int user = w.edge_users[e];
      const int face = user >= f ? user - f : user;
      const int k = w.edge_order[e];
      const int slot = 2 * f + j;
      MEdge me;
      dm->copyEdge(dm, e, &me);
      const int a = me.v1, b = me.v2;
      // The rim face inherits the data and the MFace settings of the face it grows from; only then
      // are its four vertices replaced.
      DM_face_data_copy(dm, result, face, slot, 1);
      MFace &mf = faces[slot];
      mf = faces[face];
      // Neighbours must walk a shared edge in opposite directions, so the quad runs a to b where
      // the face runs b to a, and the reverse otherwise. In both cases v4 is an index of the
      // second layer and thus never 0, which would read as a triangle.
      if (user >= f) {
        mf.v1 = a;
        mf.v2 = b;
        mf.v3 = b + n;
        mf.v4 = a + n;
      } else {
        mf.v1 = b;
        mf.v2 = a;
        mf.v3 = a + n;
        mf.v4 = b + n;
      }
      const int order[4] = {(k + 1) % 4, k, k, (k + 1) % 4};
      DM_face_corners_swap(result, slot, order);
      if (crease_outer) {
        edges[e].crease = crease_outer;
      }
      if (crease_inner) {
        edges[e + m].crease = crease_inner;
      }
      if (rim_ok) {
        float no[3];
        // Uses the moved positions, so both layers must have been offset by now.
        QVI_v3_quad_normal(no, verts[mf.v1].co, verts[mf.v2].co, verts[mf.v3].co, verts[mf.v4].co);
        QVI_v3_add(w.rim_nos[a], w.rim_nos[a], no);
        QVI_v3_add(w.rim_nos[b], w.rim_nos[b], no);
      }
    }
    // Tilts the border normals toward the rim. A vertex normal of (0, 0, 1) with a rim normal of
    // (1, 0, 0) becomes about (0.71, 0, 0.71), and its already negated copy (0.71, 0, -0.71).
    for (int j = 0; rim_ok && j < rim_vert_count; j++) {
      const int v = w.rim_verts[j];
      float rim_no[3];
      QVI_v3_normalize_to(rim_no, w.rim_nos[v]);
      for (int copy = 0; copy < 2; copy++) {
        MVert &mv = verts[v + copy * n];
        float no[3];
        solid_stored_normal(mv, no);
        QVI_v3_add(no, no, rim_no);
        QVI_v3_normalize(no);
        solid_store_normal(mv, no);
      }
    }
  }
  solid_work_free(w);
  return result;
}
