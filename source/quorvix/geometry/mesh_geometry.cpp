/* Geometry queries and edits of mesh data blocks: bounds and texture space, original
 * coordinates, the face corner rule, edges from faces, vertex normals and the vertex maps. */
#include "QKE_mesh.h"

#include "QKE_customdata.h"

#include "QKE_object_bounds.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include "mesh_intern.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

/* ---- Bounds and texture space ---- */

void QKE_mesh_bound_box_compute(Mesh *me, float r_loc[3], float r_size[3])
{
  // The box is allocated on first use and refilled by later calls, so a pointer to it stays valid
  // when the bounds are computed again.
  if (!me->bb) {
    me->bb = MEM_calloc_struct<BoundBox>("boundbox");
  }
  float min[3] = {1e30f, 1e30f, 1e30f};
  float max[3] = {-1e30f, -1e30f, -1e30f};
  // A mesh without a vertex array counts as empty, whatever its totvert says.
  const int totvert = me->mvert ? me->totvert : 0;
  for (int a = 0; a < totvert; a++) {
    QVI_v3_minmax(min, max, me->mvert[a].co);
  }
  // With no vertices min and max still hold their huge start values, which would give an inverted
  // box. A cube from -1 to 1 replaces them, so loc becomes 0 and size 1 on each axis.
  if (totvert <= 0) {
    min[0] = min[1] = min[2] = -1.0f;
    max[0] = max[1] = max[2] = 1.0f;
  }
  for (int i = 0; i < 3; i++) {
    if (r_loc) {
      r_loc[i] = (min[i] + max[i]) / 2.0f;
    }
    if (r_size) {
      // Size is half the extent: x from 2 to 6 gives loc 4 and size 2.
      r_size[i] = (max[i] - min[i]) / 2.0f;
    }
  }
  if (me->bb) {
    QKE_boundbox_fill_min_max(me->bb, min, max);
  }
}

void QKE_mesh_texture_space_auto(Mesh *me)
{
  float loc[3], size[3];
  QKE_mesh_bound_box_compute(me, loc, size);
  // The box is brought up to date even when the automatic flag is clear; only loc, size and rot
  // are then left as they were set by hand.
  if (!(me->texflag & ME_TEXSPACE_AUTO)) {
    return;
  }
  for (int i = 0; i < 3; i++) {
    // A flat mesh has no extent on one axis. QKE_mesh_orco_transform divides by size, so zero
    // becomes 1 and a tiny extent is raised to 0.00001.
    if (size[i] == 0.0f) {
      size[i] = 1.0f;
    } else if (size[i] > 0.0f && size[i] < 0.00001f) {
      size[i] = 0.00001f;
    } else if (size[i] < 0.0f && size[i] > -0.00001f) {
      size[i] = -0.00001f;
    }
  }
  QVI_v3_copy(me->loc, loc);
  QVI_v3_copy(me->size, size);
  me->rot[0] = me->rot[1] = me->rot[2] = 0.0f;
}

BoundBox *QKE_object_bound_box(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  // A box on the object itself takes precedence over the one of its mesh. The returned box belongs
  // to the object or the mesh, not to the caller.
  if (ob->bb) {
    return ob->bb;
  }
  Mesh *me = QKE_object_mesh_data(ob);
  if (!me) {
    return nullptr;
  }
  if (!me->bb) {
    QKE_mesh_texture_space_auto(me);
  }
  return me->bb;
}

void QKE_mesh_texture_space(Mesh *me, float r_loc[3], float r_rot[3], float r_size[3])
{
  // A missing box is taken to mean that the texture space was not computed yet. With the automatic
  // flag clear this call only adds the box, and the stored values are returned unchanged.
  if (!me->bb) {
    QKE_mesh_texture_space_auto(me);
  }
  if (r_loc) {
    QVI_v3_copy(r_loc, me->loc);
  }
  if (r_rot) {
    QVI_v3_copy(r_rot, me->rot);
  }
  if (r_size) {
    QVI_v3_copy(r_size, me->size);
  }
}

float (*QKE_mesh_orco_array(Object *ob))[3]
{
  Mesh *me = QKE_object_mesh_data(ob);
  if (!me) {
    return nullptr;
  }
  // The array is sized by the object's own mesh, not by texcomesh, so it can be indexed with this
  // mesh's vertex numbers.
  const int totvert = std::max(me->totvert, 0);
  float(*orco)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(totvert), "orco mesh"));
  if (!orco) {
    return nullptr;
  }
  const Mesh *source = me->texcomesh ? me->texcomesh : me;
  // Only vertices that both meshes have are copied. With 8 vertices here and 5 in texcomesh,
  // entries 5 to 7 keep the zeros of the allocation.
  const int count = source->mvert ? std::min(source->totvert, totvert) : 0;
  for (int a = 0; a < count; a++) {
    QVI_v3_copy(orco[a], source->mvert[a].co);
  }
  // The caller owns the array and has to free it.
  return orco;
}

void QKE_mesh_orco_transform(Mesh *me, float (*orco)[3], int count, int invert)
{
  // The texture space must come from the same mesh that QKE_mesh_orco_array takes its coordinates
  // from, hence the same choice of texcomesh.
  Mesh *tme = me->texcomesh ? me->texcomesh : me;
  if (!tme->bb) {
    QKE_mesh_texture_space_auto(tme);
  }
  const float *loc = tme->loc;
  const float *size = tme->size;
  for (int a = 0; a < count; a++) {
    float *co = orco[a];
    for (int i = 0; i < 3; i++) {
      // The two directions undo each other: with loc 1 and size 2, coordinate 3 becomes (3 - 1) /
      // 2 = 1, and inverted 1 + 2 * 1 = 3 again.
      co[i] = invert ? loc[i] + size[i] * co[i] : (co[i] - loc[i]) / size[i];
    }
  }
}

/* ---- The face corner rule ---- */

int QKE_mesh_reorder_face_indices(MFace *mf, CustomData *fdata, int index, int nr)
{
  // Zero in v4 marks a triangle, so a repeated corner is closed up and the freed last place set to
  // 0. The test for a nonzero v3 keeps a triangle such as (5, 7, 0, 0) from being read as having a
  // doubled corner: there v3 is vertex 0 and v4 is unused.
  if (mf->v3 && mf->v3 == mf->v4) {
    mf->v4 = 0;
    nr--;
  }
  if (mf->v2 && mf->v2 == mf->v3) {
    mf->v3 = mf->v4;
    mf->v4 = 0;
    nr--;
  }
  // The later corners move down one place: quad (1, 1, 2, 3) becomes triangle (1, 2, 3, 0) and nr
  // drops from 4 to 3.
  if (mf->v1 == mf->v2) {
    mf->v2 = mf->v3;
    mf->v3 = mf->v4;
    mf->v4 = 0;
    nr--;
  }

  // A triangle with vertex 0 in v3 would read as a loose edge. Rotating the corners keeps the
  // winding: (5, 7, 0) becomes (7, 0, 5). The per-corner layers are reordered the same way so that
  // they stay with their vertices.
  if (nr == 3 && mf->v3 == 0) {
    const int v1 = mf->v1;
    mf->v1 = mf->v2;
    mf->v2 = mf->v3;
    mf->v3 = v1;
    if (fdata) {
      static const int corner_indices[4] = {1, 2, 0, 3};
      CustomData_swap_corners(fdata, index, corner_indices, 3);
    }
  } else if (nr == 4 && (mf->v3 == 0 || mf->v4 == 0)) {
    // A quad with vertex 0 in v4 would read as a triangle. Turning it by two places moves a zero
    // from v3 or v4 to v1 or v2 and keeps the winding: (4, 5, 6, 0) becomes (6, 0, 4, 5).
    std::swap(mf->v1, mf->v3);
    std::swap(mf->v2, mf->v4);
    if (fdata) {
      static const int corner_indices[4] = {2, 3, 0, 1};
      CustomData_swap_corners(fdata, index, corner_indices, 4);
    }
  }
  return nr;
}

/* ---- Edges from faces ----
 *
 * Every face side goes into one array with its lower vertex first; after sorting, equal sides are
 * neighbours, so each run of equal sides becomes one edge that is drawn when any of them was. */

namespace
{
// One face side before merging. is_loose marks the side of a two-vertex face (v3 is 0), is_draw
// carries the face's edcode bit for that side.
struct EdgeSort {
  int v1, v2; /* v1 <= v2 */
  short is_loose, is_draw;
};
} // namespace

/* Runs of one v1 sorted by v2, keeping the order of equal sides: insertion for the usual few
 * sides of a vertex, a merge sort for a vertex many faces share. */
static void edge_sort_runs(EdgeSort *sorted, int count)
{
  // Expects entries with equal v1 to be adjacent already; only the order inside each such run
  // changes.
  for (int run = 0; run < count;) {
    int end = run + 1;
    while (end < count && sorted[end].v1 == sorted[run].v1) {
      end++;
    }
    if (end - run > 16) {
      std::stable_sort(sorted + run, sorted + end,
                       [](const EdgeSort &x, const EdgeSort &y) { return x.v2 < y.v2; });
    }
    else {
      for (int a = run + 1; a < end; a++) {
        const EdgeSort moving = sorted[a];
        int b = a;
        // The strict comparison stops at an equal v2, so an equal side that came later stays
        // behind the earlier one.
        while (b > run && sorted[b - 1].v2 > moving.v2) {
          sorted[b] = sorted[b - 1];
          b--;
        }
        sorted[b] = moving;
      }
    }
    run = end;
  }
}

static void edge_sort_fill(EdgeSort *ed, int v1, int v2, bool is_loose, bool is_draw)
{
  // Ordering the two vertices makes the side 7-3 of one face equal to the side 3-7 of its
  // neighbour, so the two can merge.
  ed->v1 = std::min(v1, v2);
  ed->v2 = std::max(v1, v2);
  ed->is_loose = is_loose ? 1 : 0;
  ed->is_draw = is_draw ? 1 : 0;
}

/* Faces that share no vertices and number them in order, as triangle soups (STL) are read: every
 * side is an edge of its own and the sorted order is known face by face. */
static bool faces_disjoint_in_order(int totface, const MFace *faces)
{
  // The vertex number the next face has to start with. A quad 0 1 2 3 followed by a triangle 4 5 6
  // passes and leaves it at 7.
  int next = 0;
  for (int a = 0; a < totface; a++) {
    const MFace &mf = faces[a];
    // The bound is tested first so that next + 3 and the later step cannot overflow. Loose edges
    // fail the test as well, since v3 has to be next + 2 and so is not 0.
    if (next > INT_MAX - 8 || mf.v1 != next || mf.v2 != next + 1 || mf.v3 != next + 2 ||
        (mf.v4 != 0 && mf.v4 != next + 3)) {
      return false;
    }
    next += mf.v4 ? 4 : 3;
  }
  return true;
}

/* The edges the sort would give for such faces, without the sort and its buffers. */
static MEdge *edges_of_disjoint_faces(int totface, const MFace *faces, int old, int *r_count)
{
  // Equals the number of vertices walked by faces_disjoint_in_order, whose bound keeps it within
  // an int for r_count.
  size_t total = 0;
  for (int a = 0; a < totface; a++) {
    total += faces[a].v4 ? 4 : 3;
  }
  MEdge *medge = static_cast<MEdge *>(
      MEM_alloc_block(sizeof(MEdge) * total, "make_edges mdge")); /* all written below */
  if (!medge) {
    return nullptr;
  }
  const short drawn = ME_EDGE_DRAW | ME_EDGE_RENDER;
  MEdge *me = medge;
  auto edge = [&](int v1, int v2, int drawcode, const MFace &mf) {
    me->v1 = v1;
    me->v2 = v2;
    me->crease = 0;
    me->bweight = 0;
    // With old set, the face's edcode decides which edges are drawn; otherwise every edge is.
    me->flag = (old == 0 || (mf.edcode & drawcode)) ? drawn : 0;
    me++;
  };
  for (int a = 0; a < totface; a++) {
    const MFace &mf = faces[a];
    const int b = mf.v1;
    /* Sorted by (lower, higher) vertex; sides between non-consecutive vertices point back. */
    edge(b, b + 1, ME_FACE_V1V2, mf);
    if (mf.v4) {
      // For a quad starting at 0 the sorted sides are 0-1, 0-3, 1-2 and 2-3. This is the 0-3 side,
      // stored as 3 to 0.
      edge(b + 3, b, ME_FACE_V4V1, mf);
      edge(b + 1, b + 2, ME_FACE_V2V3, mf);
      edge(b + 2, b + 3, ME_FACE_V3V4, mf);
    }
    else {
      // The closing side of a triangle runs from v3 to v1 but has its draw bit under ME_FACE_V3V4,
      // as in for_each_side below.
      edge(b + 2, b, ME_FACE_V3V4, mf);
      edge(b + 1, b + 2, ME_FACE_V2V3, mf);
    }
  }
  /* As after the sort, the last edge is always drawn. */
  medge[total - 1].flag = drawn;
  *r_count = int(total);
  return medge;
}

void QKE_edges_from_faces(int totface, const MFace *faces, int old, MEdge **r_edges, int *r_count)
{
  *r_edges = nullptr;
  *r_count = 0;
  if (totface > 0 && faces_disjoint_in_order(totface, faces)) {
    *r_edges = edges_of_disjoint_faces(totface, faces, old, r_count);
    return;
  }
  // The count has to agree with the number of calls for_each_side makes, because edsort gets
  // exactly this many entries and all of them are read. A face with neither v3 nor v4 is a single
  // loose side.
  int totsides = 0;
  int lowest_vertex = 0, highest_vertex = 0;
  for (int a = 0; a < totface; a++) {
    const MFace &mf = faces[a];
    totsides += mf.v4 ? 4 : (mf.v3 ? 3 : 1);
    lowest_vertex = std::min({lowest_vertex, mf.v1, mf.v2, mf.v3, mf.v4});
    highest_vertex = std::max({highest_vertex, mf.v1, mf.v2, mf.v3, mf.v4});
  }
  // No sides still hands out a block with a count of 0, which the caller has to free;
  // QKE_mesh_build_edges does so.
  if (totsides == 0) {
    *r_edges = static_cast<MEdge *>(MEM_alloc_block_zeroed(0, "make mesh edges"));
    return;
  }

  /* Calls side(v1, v2, is_loose, is_draw) for every side in face order. */
  auto for_each_side = [&](auto side) {
    for (int a = 0; a < totface; a++) {
      const MFace *mf = &faces[a];
      side(mf->v1, mf->v2, mf->v3 == 0, mf->edcode & ME_FACE_V1V2);
      if (mf->v4) {
        side(mf->v2, mf->v3, false, mf->edcode & ME_FACE_V2V3);
        side(mf->v3, mf->v4, false, mf->edcode & ME_FACE_V3V4);
        side(mf->v4, mf->v1, false, mf->edcode & ME_FACE_V4V1);
      } else if (mf->v3) {
        side(mf->v2, mf->v3, false, mf->edcode & ME_FACE_V2V3);
        side(mf->v3, mf->v1, false, mf->edcode & ME_FACE_V3V4);
      }
    }
  };
  /* The sides sorted by (v1, v2), equal sides in face order (so which of several equal sides
   * comes last, and gives its loose flag, depends on the faces only): bucketed by v1 straight from
   * the faces, each bucket then by v2; linear for meshes whose vertices have few sides. Vertex
   * numbers outside [0, 4 * sides + 2^20) (damaged faces) take a stable comparison sort. */
  EdgeSort *edsort = static_cast<EdgeSort *>(
      MEM_alloc_block(sizeof(EdgeSort) * size_t(totsides), "edgesort")); /* all written below */
  if (!edsort) {
    return;
  }
  // Computed in 64 bits, since a highest vertex of INT_MAX plus one would overflow an int.
  const long long buckets = (long long)highest_vertex + 1;
  int *starts = nullptr;
  // The limit keeps the table in proportion to the mesh: 12 sides allow up to 48 + 1048576
  // buckets. If the table cannot be allocated, starts stays null and the comparison sort takes
  // over.
  if (lowest_vertex >= 0 && buckets <= 4LL * totsides + (1 << 20)) {
    starts = MEM_calloc_array<int>(size_t(buckets) + 1, "edgesort buckets");
  }
  if (starts) {
    // Counts go one place up so that the running sum turns starts[v] into the first slot of bucket
    // v. Triangle 0 1 2 has lower vertices 0, 1 and 0: the counts 0 2 1 0 sum to 0 2 3 3, so
    // vertex 0 gets slots 0 and 1, and vertex 1 gets slot 2.
    for_each_side([&](int v1, int v2, bool, bool) { starts[std::min(v1, v2) + 1]++; });
    for (long long v = 0; v < buckets; v++) {
      starts[v + 1] += starts[v];
    }
    // Each write advances its bucket's start, so sides land in face order, which the merging below
    // relies on.
    for_each_side([&](int v1, int v2, bool is_loose, bool is_draw) {
      edge_sort_fill(&edsort[starts[std::min(v1, v2)]++], v1, v2, is_loose, is_draw);
    });
    MEM_free_block(starts);
    edge_sort_runs(edsort, totsides);
  }
  else {
    EdgeSort *ed = edsort;
    for_each_side([&](int v1, int v2, bool is_loose, bool is_draw) {
      edge_sort_fill(ed++, v1, v2, is_loose, is_draw);
    });
    std::stable_sort(edsort, edsort + totsides, [](const EdgeSort &x, const EdgeSort &y) {
      return x.v1 != y.v1 ? x.v1 < y.v1 : x.v2 < y.v2;
    });
  }

  // There is at least one side here, so the first run is counted in advance and each change of
  // vertices adds another.
  int totedge = 1;
  for (int a = 1; a < totsides; a++) {
    if (edsort[a].v1 != edsort[a - 1].v1 || edsort[a].v2 != edsort[a - 1].v2) {
      totedge++;
    }
  }
  MEdge *medge = MEM_calloc_array<MEdge>(size_t(totedge), "make_edges mdge");
  if (!medge) {
    MEM_free_block(edsort);
    return;
  }

  MEdge *me = medge;
  // Only the last side of a run writes an edge. Earlier ones pass their draw flag on, so an edge
  // drawn by one of its faces is drawn. The loose flag is not passed on.
  for (int a = 0; a < totsides - 1; a++) {
    EdgeSort *cur = &edsort[a];
    EdgeSort *next = &edsort[a + 1];
    if (cur->v1 == next->v1 && cur->v2 == next->v2) {
      next->is_draw |= cur->is_draw;
      continue;
    }
    me->v1 = cur->v1;
    me->v2 = cur->v2;
    if (old == 0 || cur->is_draw) {
      me->flag = ME_EDGE_DRAW | ME_EDGE_RENDER;
    }
    if (cur->is_loose) {
      me->flag |= ME_EDGE_LOOSE;
    }
    /* Edges not between consecutive vertices point backwards, so that a surface extruded from a
     * cyclic curve keeps its face normals. */
    if (cur->v1 + 1 != cur->v2) {
      std::swap(me->v1, me->v2);
    }
    me++;
  }
  // The loop writes a run on meeting a different successor, which the final run does not have, so
  // it is written here and drawn whatever its flags say.
  const EdgeSort *last = &edsort[totsides - 1];
  me->v1 = last->v1;
  me->v2 = last->v2;
  me->flag = ME_EDGE_DRAW | ME_EDGE_RENDER;
  if (last->is_loose) {
    me->flag |= ME_EDGE_LOOSE;
  }

  MEM_free_block(edsort);
  *r_edges = medge;
  *r_count = totedge;
}

void QKE_faces_strip_loose(MFace *faces, int *count)
{
  // Kept faces move down in their original order, b being the next free slot. The array keeps its
  // allocated size; only the count shrinks.
  int b = 0;
  for (int a = 0; a < *count; a++) {
    if (faces[a].v3) {
      if (a != b) {
        faces[b] = faces[a];
      }
      b++;
    }
  }
  *count = b;
}

void QKE_mesh_faces_strip_loose(Mesh *me)
{
  if (!me->mface) {
    return;
  }
  int b = 0;
  for (int a = 0; a < me->totface; a++) {
    if (!me->mface[a].v3) {
      /* What the dropped face's elements own goes now; its slot is overwritten later. */
      CustomData_release_elements(&me->fdata, a, 1);
      continue;
    }
    // When b lags behind a, slot b was already released, either as a dropped face or after its own
    // face moved down, so the copy overwrites nothing that is still owned.
    if (a != b) {
      CustomData_copy_elements(&me->fdata, &me->fdata, a, b, 1);
      CustomData_release_elements(&me->fdata, a, 1);
    }
    b++;
  }
  me->totface = b;
}

void QKE_mesh_build_edges(Mesh *me, int old)
{
  MEdge *medge = nullptr;
  int totedge = 0;
  // Edges are built before the loose faces are stripped, because two-vertex faces are what the
  // loose edges come from.
  QKE_edges_from_faces(me->mface ? me->totface : 0, me->mface, old, &medge, &totedge);

  // The old layers are released with the old count, so totedge may change only afterwards.
  CustomData_release_set(&me->edata, me->totedge);
  me->totedge = 0;
  // CD_ASSIGN hands medge over to the layer. If adding the layer fails, the array is still owned
  // here and has to be freed.
  if (totedge > 0 &&
      !CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ASSIGN, medge, totedge)) {
    MEM_free_block(medge);
    medge = nullptr;
    totedge = 0;
  }
  // Reached without sides or after a failed allocation or layer. The mesh then has no edges, and
  // its two-vertex faces are kept rather than lost without a replacement.
  if (totedge == 0) {
    if (medge) {
      MEM_free_block(medge);
    }
    QKE_mesh_refresh_layer_pointers(me);
    return;
  }
  me->totedge = totedge;
  // The layer pointers have to follow the replaced edge layers before the mesh is used further.
  QKE_mesh_refresh_layer_pointers(me);
  QKE_mesh_faces_strip_loose(me);
}

/* ---- Normals ---- */

void QKE_mesh_compute_normals(MVert *verts, int numVerts, const MFace *faces, int numFaces,
                              float (**r_face_normals)[3])
{
  // Cleared first, so the caller sees null if an allocation below fails; the vertex normals are
  // then left untouched.
  if (r_face_normals) {
    *r_face_normals = nullptr;
  }
  numVerts = std::max(numVerts, 0);
  numFaces = std::max(numFaces, 0);
  float(*tnorms)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(numVerts), "tnorms"));
  float(*fnors)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(numFaces), "meshnormals"));
  if (!tnorms || !fnors) {
    if (tnorms) {
      MEM_free_block(tnorms);
    }
    if (fnors) {
      MEM_free_block(fnors);
    }
    return;
  }
  for (int a = 0; a < numFaces; a++) {
    const MFace *mf = &faces[a];
    // Each face adds its unit normal, so large and small faces weigh the same at a shared vertex.
    // Corners index the arrays directly and must be below numVerts.
    qke_mesh_face_normal(verts, mf, fnors[a]);
    QVI_v3_add(tnorms[mf->v1], tnorms[mf->v1], fnors[a]);
    QVI_v3_add(tnorms[mf->v2], tnorms[mf->v2], fnors[a]);
    QVI_v3_add(tnorms[mf->v3], tnorms[mf->v3], fnors[a]);
    if (mf->v4) {
      QVI_v3_add(tnorms[mf->v4], tnorms[mf->v4], fnors[a]);
    }
  }
  for (int a = 0; a < numVerts; a++) {
    // The sum has to be normalised before it is stored as shorts: 1.0 becomes 32767 and 0.5
    // becomes 16383. A vertex without faces has a zero sum and takes its direction from its
    // position.
    qke_vertex_normal_finish(tnorms[a], verts[a].co);
    for (int i = 0; i < 3; i++) {
      verts[a].no[i] = qke_normal_to_short(tnorms[a][i]);
    }
  }
  MEM_free_block(tnorms);
  // A caller that asked for the face normals takes ownership of them.
  if (r_face_normals) {
    *r_face_normals = fnors;
  } else {
    MEM_free_block(fnors);
  }
}

float (*QKE_mesh_vert_cos(Mesh *me, int *r_count))[3]
{
  const int totvert = me->mvert ? std::max(me->totvert, 0) : 0;
  float(*cos)[3] =
      static_cast<float(*)[3]>(MEM_alloc_block(sizeof(float[3]) * size_t(totvert), "vertexcos1"));
  // The count lets the caller tell how many entries may be read; it is 0 when the allocation
  // failed. The returned array is the caller's to free.
  if (r_count) {
    *r_count = cos ? totvert : 0;
  }
  if (!cos) {
    return nullptr;
  }
  for (int a = 0; a < totvert; a++) {
    QVI_v3_copy(cos[a], me->mvert[a].co);
  }
  return cos;
}

/* ---- Vertex maps ---- */

void QKE_vert_face_map_create(ListBase **r_map, IndexNode **r_mem, const MFace *faces, int totvert,
                              int totface)
{
  totvert = std::max(totvert, 0);
  totface = std::max(totface, 0);
  ListBase *map = MEM_calloc_array<ListBase>(size_t(totvert), "vert face map");
  // Four nodes per face is the upper limit, so the fill needs no bounds check; triangles leave
  // some unused. The lists link nodes inside this block, so they are freed with the two blocks and
  // not node by node.
  IndexNode *mem = MEM_calloc_array<IndexNode>(size_t(totface) * 4, "vert face map mem");
  if (!map || !mem) {
    if (map) {
      MEM_free_block(map);
    }
    if (mem) {
      MEM_free_block(mem);
    }
    *r_map = nullptr;
    *r_mem = nullptr;
    return;
  }
  IndexNode *node = mem;
  for (int i = 0; i < totface; i++) {
    const int corners[4] = {faces[i].v1, faces[i].v2, faces[i].v3, faces[i].v4};
    const int nr = faces[i].v4 ? 4 : 3;
    for (int j = 0; j < nr; j++) {
      // A corner outside the vertex range is left out and takes no node.
      if (corners[j] < 0 || corners[j] >= totvert) {
        continue;
      }
      node->index = i;
      // Appending keeps each vertex's faces in ascending order.
      QVI_list_push_back(&map[corners[j]], node);
      node++;
    }
  }
  *r_map = map;
  *r_mem = mem;
}

UvVertMap *QKE_uv_vert_map_create(const MFace *faces, const MTFace *tfaces, int totface,
                                  int totvert, int selected_only, const float limit[2])
{
  // Used by both the counting and the filling pass, which must select the same faces or buf would
  // be too small. Hidden faces are left out only when selected_only is set.
  auto takes_part = [&](const MFace *mf) {
    return !selected_only || (!(mf->flag & ME_FACE_HIDE) && (mf->flag & ME_FACE_SEL));
  };
  size_t totuv = 0;
  for (int a = 0; a < totface; a++) {
    if (takes_part(&faces[a])) {
      totuv += faces[a].v4 ? 4 : 3;
    }
  }
  // Null stands for nothing to map as well as for a failed allocation below.
  if (totuv == 0 || totvert <= 0) {
    return nullptr;
  }
  UvVertMap *vmap = MEM_calloc_struct<UvVertMap>("UvVertMap");
  if (!vmap) {
    return nullptr;
  }
  vmap->vert = MEM_calloc_array<UvMapVert *>(size_t(totvert), "UvMapVert*");
  vmap->buf = MEM_calloc_array<UvMapVert>(totuv, "UvMapVert");
  // The struct starts zeroed, so the free function can tell which of the two arrays exists.
  if (!vmap->vert || !vmap->buf) {
    QKE_uv_vert_map_free(vmap);
    return nullptr;
  }

  UvMapVert *buf = vmap->buf;
  for (int a = 0; a < totface; a++) {
    const MFace *mf = &faces[a];
    if (!takes_part(mf)) {
      continue;
    }
    const int corners[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    const int nr = mf->v4 ? 4 : 3;
    for (int j = 0; j < nr; j++) {
      if (corners[j] < 0 || corners[j] >= totvert) {
        continue;
      }
      buf->face = a;
      buf->corner = static_cast<unsigned char>(j);
      buf->separate = 0;
      // Entries are put at the front, so before grouping each list runs from the last face to the
      // first.
      buf->next = vmap->vert[corners[j]];
      vmap->vert[corners[j]] = buf;
      buf++;
    }
  }

  // The callback finds an entry's UV by face and corner, so tfaces must be parallel to faces.
  QKE_uv_vert_map_group(
      vmap, totvert,
      [](const UvMapVert *v, const void *user) -> const float * {
        return static_cast<const MTFace *>(user)[v->face].uv[v->corner];
      },
      tfaces, limit);
  return vmap;
}

/* Regroup each vertex's list: take the first remaining node as the head of a group, pull every
 * remaining node with coinciding UVs in behind it, and mark the node that ends up first. */
void QKE_uv_vert_map_group(UvVertMap *vmap, int totvert,
                           const float *(*uv_of)(const UvMapVert *entry, const void *user),
                           const void *user, const float limit[2])
{
  for (int a = 0; a < totvert; a++) {
    UvMapVert *newvlist = nullptr;
    UvMapVert *vlist = vmap->vert[a];
    while (vlist) {
      // For a list A, B, C where A and C coincide, A starts a group and C is put before it, giving
      // C, A with C marked. B then goes in front as its own group, so the result is B, C, A with B
      // and C marked.
      UvMapVert *v = vlist;
      vlist = vlist->next;
      v->next = newvlist;
      newvlist = v;
      const float *uv = uv_of(v, user);

      UvMapVert *lastv = nullptr;
      UvMapVert *iterv = vlist;
      while (iterv) {
        UvMapVert *next = iterv->next;
        const float *uv2 = uv_of(iterv, user);
        // Nodes are compared with the group's first node, not with each other: at a limit of 0.1,
        // a U of 0.16 does not join a group begun at 0.0 through a member at 0.08. The comparison
        // is strict, so a limit of 0 matches nothing, not even equal UVs.
        if (std::fabs(uv[0] - uv2[0]) < limit[0] && std::fabs(uv[1] - uv2[1]) < limit[1]) {
          if (lastv) {
            lastv->next = next;
          } else {
            vlist = next;
          }
          iterv->next = newvlist;
          newvlist = iterv;
        } else {
          lastv = iterv;
        }
        iterv = next;
      }
      // The mark is set here but not cleared on the others, so separate has to be 0 on entry.
      newvlist->separate = 1;
    }
    vmap->vert[a] = newvlist;
  }
}

UvMapVert *QKE_uv_vert_map_entries(UvVertMap *vmap, int v)
{
  // v is not checked and must be below the totvert the map was built with. The list may be empty.
  return vmap->vert[v];
}

void QKE_uv_vert_map_free(UvVertMap *vmap)
{
  // Accepts null and a partly built map. The entries live in buf, so no list has to be walked.
  if (!vmap) {
    return;
  }
  if (vmap->vert) {
    MEM_free_block(vmap->vert);
  }
  if (vmap->buf) {
    MEM_free_block(vmap->buf);
  }
  MEM_free_block(vmap);
}
