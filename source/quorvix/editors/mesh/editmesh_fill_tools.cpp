/* The tools that re-triangulate or join faces: fill, beautify, quads to triangles and back, edge
 * flip and edge rotate, with the triangle-pair helpers they share. */

#include "EM_editmesh.h"

#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "MEM_guardedalloc.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_types.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "QVI_scanfill.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// Any index above 2 gives v4, which is null for a triangle, so loops over corners must stop at
// corner_count.
EditMeshVert *corner(const EditMeshFace *efa, int i)
{
  switch (i) {
    case 0: return efa->v1;
    case 1: return efa->v2;
    case 2: return efa->v3;
    default: return efa->v4;
  }
}

int corner_count(const EditMeshFace *efa)
{
  return efa->v4 ? 4 : 3;
}

// Gives -1 for a vertex the face does not use, which is how EM_pair_corners finds the corner two
// faces do not share.
int corner_index(const EditMeshFace *efa, const EditMeshVert *eve)
{
  for (int i = 0; i < corner_count(efa); i++) {
    if (corner(efa, i) == eve) {
      return i;
    }
  }
  return -1;
}

// Reads three edges only, which is enough for the triangles that EM_collect_pairs puts in its
// slots. A marked edge means that one of the face's pairs was already handled in this round.
bool face_edges_marked(const EditMeshFace *efa)
{
  return efa->e1->mark1 || efa->e2->mark1 || efa->e3->mark1;
}

/* Counts the selected edges, clearing every edge's tmp. */
int selected_edges_count(EditMesh *em)
{
  // The result sizes the slot array that EM_collect_pairs fills with one slot for each selected
  // edge, so the selection must not grow between the two calls.
  int count = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->tmp.p = nullptr;
    count += (eed->select & EM_SELECT) ? 1 : 0;
  }
  return count;
}

EMFacePair *pair_slots_alloc(int count, const char *tag)
{
  return MEM_calloc_array<EMFacePair>(size_t(count), tag);
}

// Valid only for an edge that EM_collect_pairs gave a slot, and only until the slot array is
// freed; for the others it is null.
EMFacePair *slot_of(const EditMeshEdge *eed)
{
  return static_cast<EMFacePair *>(eed->tmp.p);
}

// The face leaves the list first, because its links are gone once it is released. A loop over the
// faces must have saved its neighbor before calling this.
void face_unlink_release(EditMesh *em, EditMeshFace *efa)
{
  QVI_list_unlink(&em->faces, efa);
  EM_face_release(em, efa);
}

/* The quads of the mesh by their lowest corner: asking whether a quad on four corners exists
 * scans one corner's few quads instead of every face, which made a join over the whole mesh
 * quadratic. A matching quad's corners all lie among the four, so its lowest one is one of them. */
class QuadLookup
{
  // Holds plain pointers to faces, so a lookup must not be used after one of its quads is
  // released. The callers here release faces only after their last query.
  std::unordered_multimap<const EditMeshVert *, const EditMeshFace *> by_lowest_;

public:
  explicit QuadLookup(EditMesh *em)
  {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      add(efa);
    }
  }
  void add(const EditMeshFace *efa)
  {
    if (efa->v4) {
      // std::less gives one consistent order even for pointers to separate allocations, which the
      // built-in comparison does not promise.
      by_lowest_.emplace(std::min({efa->v1, efa->v2, efa->v3, efa->v4}, std::less<>()), efa);
    }
  }
  bool contains(EditMeshVert *const q[4]) const
  {
    const EditMeshVert *corners[4] = {q[0], q[1], q[2], q[3]};
    for (int k = 0; k < 4; k++) {
      // A vertex that appears twice among the four is looked up once only.
      if (std::find(corners, corners + k, corners[k]) != corners + k) {
        continue;
      }
      const auto range = by_lowest_.equal_range(corners[k]);
      for (auto it = range.first; it != range.second; ++it) {
        if (em_face_same_verts(corners, it->second)) {
          return true;
        }
      }
    }
    return false;
  }
};

/* Score of a triangle: its area over its perimeter; a zero perimeter scores 0. */
float tri_score(const float a[3], const float b[3], const float c[3], float ab, float bc, float ca)
{
  // A triangle with sides 3, 4 and 5 has area 6 and perimeter 12 and scores 0.5; the thinner a
  // triangle of the same perimeter, the lower its score.
  const float perimeter = ab + bc + ca;
  return perimeter > 0.0f ? QVI_v3_tri_area(a, b, c) / perimeter : 0.0f;
}

} // namespace

/* ---- Pair helpers ---- */

int EM_collect_pairs(EditMesh *em, EMFacePair *slots)
{
  // Leaves mark2 at 2 on exactly those selected edges that join two selected triangles and no
  // other face; the two are then in the edge's slot. The value 3 rules an edge out. slots must
  // have room for every selected edge.
  int count = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = eed->mark2 = 0;
    if (eed->select & EM_SELECT) {
      slots[count] = EMFacePair{};
      eed->tmp.p = &slots[count++];
    }
    else {
      eed->tmp.p = nullptr;
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->mark1 = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    EditMeshEdge *edges[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    if (!efa->v4 && (efa->select & EM_SELECT)) {
      for (int i = 0; i < 3; i++) {
        EditMeshEdge *eed = edges[i];
        if (eed->mark2 < 3 && eed->tmp.p) {
          // A slot has two places, so a third triangle is counted but not stored, and its count of
          // 3 takes the edge out.
          if (eed->mark2 < 2) {
            slot_of(eed)->face[eed->mark2] = efa;
          }
          eed->mark2++;
        }
      }
    }
    else {
      // A quad or an unselected face rules out all its edges. This works in any face order: a
      // later 3 overwrites the count, and an earlier 3 stops the counting above.
      for (EditMeshEdge *eed : edges) {
        if (eed) {
          eed->mark2 = 3;
        }
      }
    }
  }
  return count;
}

// Fills r_q with the outline of the quad two triangles form. For (A, B, C) and (C, B, D) it gives
// A, B from the first and D, C from the second, so the shared edge runs from r_q[1] to r_q[3]. r_i
// holds each corner's index in its own face. Returns 0 when a face has no corner of its own.
int EM_pair_corners(const EditMeshFace *fa, const EditMeshFace *fb, EditMeshVert *r_q[4],
                    int r_i[4])
{
  for (int k = 0; k < 4; k++) {
    r_q[k] = nullptr;
    r_i[k] = -1;
  }
  const auto other_side = [](const EditMeshFace *f, const EditMeshFace *g, EditMeshVert **q,
                             int *idx) {
    const int count = corner_count(f);
    for (int i = 0; i < count; i++) {
      if (corner_index(g, corner(f, i)) < 0) {
        idx[0] = i;
        idx[1] = (i + 1) % count;
        q[0] = corner(f, idx[0]);
        q[1] = corner(f, idx[1]);
        return;
      }
    }
  };
  other_side(fa, fb, r_q, r_i);
  other_side(fb, fa, r_q + 2, r_i + 2);
  return r_q[0] && r_q[1] && r_q[2] && r_q[3];
}

// Releases the faces with mark1 set, then the marked edges that no remaining face uses. Callers
// therefore mark freely, but mark1 has to be zero on every loose edge that is to stay.
void EM_release_tagged(EditMesh *em)
{
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces), *next; efa; efa = next) {
    next = efa->next;
    if (efa->mark1) {
      face_unlink_release(em, efa);
    }
  }
  // Takes the mark off edges that surviving or newly made faces still need. It has to run between
  // the two releases: earlier, the dying faces would protect their edges too.
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->e1->mark1 = efa->e2->mark1 = efa->e3->mark1 = 0;
    if (efa->e4) {
      efa->e4->mark1 = 0;
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges), *next; eed; eed = next) {
    next = eed->next;
    if (eed->mark1) {
      EM_edge_detach(em, eed);
      EM_edge_release(em, eed);
    }
  }
}

// An edge does not count as sharing a face with itself. Each call scans the whole face list, which
// matters when it is used in a loop.
int EM_edges_share_face(EditMesh *em, const EditMeshEdge *a, const EditMeshEdge *b)
{
  if (a == b) {
    return 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (EM_face_uses_edge(efa, a) && EM_face_uses_edge(efa, b)) {
      return 1;
    }
  }
  return 0;
}

/* ---- Fill ---- */

void EM_fill(EditMesh *em)
{
  /* The fill vertices count their outline edges in hash_id, a field the filler leaves alone. */
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    // Cleared on all vertices, so that the edge and face loops below can take a null as not part
    // of the fill.
    eve->tmp.v = nullptr;
    if (eve->select & EM_SELECT) {
      EditMeshVert *fill = QVI_scanfill_add_vert(eve->co);
      if (fill) {
        eve->tmp.v = fill;
        // The link goes both ways: from mesh to filler for passing in the edges, and back for
        // turning the resulting triangles into mesh faces.
        fill->tmp.v = eve;
        fill->hash_id = 0;
      }
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    EditMeshVert *a = eed->v1->tmp.v, *b = eed->v2->tmp.v;
    if (a && b && QVI_scanfill_add_edge(a, b)) {
      a->hash_id++;
      b->hash_id++;
    }
  }
  bool filled_faces = false;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!EM_face_all_verts_flag(efa, EM_SELECT)) {
      continue;
    }
    filled_faces = true;
    for (int i = 0; i < corner_count(efa); i++) {
      if (EditMeshVert *fill = corner(efa, i)->tmp.v) {
        // Each existing face takes one from its corners' edge counts. A lone selected quad has 2
        // edges at each corner, drops to 1 and loses its outline below, so it is not filled twice.
        // A corner of an outline without faces keeps its 2.
        fill->hash_id--;
      }
    }
  }
  if (filled_faces) {
    // Edges are taken out of the list while it is walked, so the next one is saved first.
    for (EditMeshEdge *fed = first<EditMeshEdge>(filledgebase), *next; fed; fed = next) {
      next = fed->next;
      if (fed->v1->hash_id < 2 || fed->v2->hash_id < 2) {
        QVI_list_unlink(&filledgebase, fed);
      }
    }
  }
  if (QVI_scanfill_triangulate(em->mat_nr)) {
    for (EditMeshFace *ffa = first<EditMeshFace>(fillfacebase); ffa; ffa = ffa->next) {
      // The corners are passed in reverse order, which turns the new face the other way round from
      // the filler's triangle.
      EditMeshFace *efa = EM_face_create(em, ffa->v3->tmp.v, ffa->v2->tmp.v, ffa->v1->tmp.v,
                                         nullptr, nullptr, nullptr);
      if (efa) {
        // The new faces are selected so that EM_beautify_fill, called below, works on them.
        EM_face_select_flag_set(efa, 1);
      }
    }
  }
  // The triangles above are read from the filler's own list, so it may be closed only after that
  // loop.
  QVI_scanfill_end();
  EM_beautify_fill(em);
  EM_flush_select_from_verts(em);
}

/* ---- Beautify ---- */

void EM_beautify_fill(EditMesh *em)
{
  EM_selectmode_apply(em);
  const int count = selected_edges_count(em);
  if (count == 0) {
    return;
  }
  EMFacePair *slots = pair_slots_alloc(count, "beautyfill");
  if (!slots) {
    return;
  }
  // A triangle takes part in one swap a pass at most, so improving one place may need several
  // passes. The limit bounds the work, and a pass without a swap ends it sooner.
  for (int pass = 0; pass < 8; pass++) {
    EM_collect_pairs(em, slots);
    bool swapped = false;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->mark2 != 2 || eed->hide != 0) {
        continue;
      }
      EditMeshFace *fa = slot_of(eed)->face[0], *fb = slot_of(eed)->face[1];
      // A triangle with a marked edge is already due for release in this pass, and swapping it
      // again would build on a face about to vanish. Its replacement gets its turn in the next
      // pass.
      if (face_edges_marked(fa) || face_edges_marked(fb) || fa->fgon_flag || fb->fgon_flag) {
        continue;
      }
      EditMeshVert *q[4];
      int i[4];
      // In a concave outline the other diagonal would run outside the quad, so such a pair is left
      // as it is.
      if (!EM_pair_corners(fa, fb, q, i) ||
          !EM_quad_is_convex(q[0]->co, q[1]->co, q[2]->co, q[3]->co)) {
        continue;
      }
      const float l12 = QVI_v3_dist(q[0]->co, q[1]->co), l23 = QVI_v3_dist(q[1]->co, q[2]->co),
                  l34 = QVI_v3_dist(q[2]->co, q[3]->co), l41 = QVI_v3_dist(q[3]->co, q[0]->co),
                  l13 = QVI_v3_dist(q[0]->co, q[2]->co), l24 = QVI_v3_dist(q[1]->co, q[3]->co);
      // s13 rates the cut from q[0] to q[2], s24 the present one from q[1] to q[3]. For a diamond
      // with corners (0,1), (2,0), (0,-1), (-2,0) the sums are about 0.62 and 0.47, so the short
      // cut wins.
      const float s13 = tri_score(q[0]->co, q[1]->co, q[2]->co, l12, l23, l13) +
                        tri_score(q[0]->co, q[2]->co, q[3]->co, l34, l41, l13);
      const float s24 = tri_score(q[1]->co, q[2]->co, q[3]->co, l23, l34, l24) +
                        tri_score(q[1]->co, q[3]->co, q[0]->co, l41, l12, l24);
      const bool ends_q2_q4 = (eed->v1 == q[1] && eed->v2 == q[3]) ||
                              (eed->v1 == q[3] && eed->v2 == q[1]);
      // The comparison is strict, so two equal cuts are not swapped back and forth from pass to
      // pass.
      if (s13 > s24 && ends_q2_q4) {
        eed->mark1 = 1;
        fa->mark1 = fb->mark1 = 1;
        // Corner numbers from 4 up refer to fb. The two triangles are q[0], q[1], q[2] and q[0],
        // q[2], q[3], which together cover the same outline.
        EditMeshFace *n1 = EM_face_from_corners(em, fa, fb, i[0], i[1], 4 + i[2], -1);
        EditMeshFace *n2 = EM_face_from_corners(em, fa, fb, i[0], 4 + i[2], 4 + i[3], -1);
        for (EditMeshFace *efa : {n1, n2}) {
          if (efa) {
            efa->select |= EM_SELECT;
          }
        }
        swapped = true;
      }
    }
    // The release waits until the edge loop is over, because that loop and the slots still point
    // at the old faces and edges.
    EM_release_tagged(em);
    if (!swapped) {
      break;
    }
    EM_selectmode_apply(em);
  }
  MEM_free_block(slots);
  EM_selectmode_flush(em);
}

/* ---- Quads and triangles ---- */

void EM_quads_to_tris(EditMesh *em)
{
  // The quad is released at the end of its turn, so the walk saves prev beforehand.
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.last), *prev; efa; efa = prev) {
    prev = efa->prev;
    if (!efa->v4 || !(efa->select & EM_SELECT)) {
      continue;
    }
    const float d13 = QVI_v3_dist(efa->v1->co, efa->v3->co);
    const float d24 = QVI_v3_dist(efa->v2->co, efa->v4->co);
    // The quad is cut along its shorter diagonal. Lengths that differ by less than FLT_EPSILON
    // count as equal and go to corners 1 and 3.
    const bool along_13 = d13 - d24 < FLT_EPSILON;
    // Along 1-3 the rows are (0, 1, 2) and (0, 2, 3), along 2-4 they are (0, 1, 3) and (1, 2, 3).
    // Both keep the quad's corner order, so the triangles face the same way.
    const int split[2][3] = {{0, 1, along_13 ? 2 : 3}, {along_13 ? 0 : 1, 2, 3}};
    for (const int *tri : split) {
      if (EditMeshFace *made = EM_face_from_corners(em, efa, nullptr, tri[0], tri[1], tri[2], -1)) {
        EM_face_select_flag_set(made, 1);
      }
    }
    // The triangles are made from the quad's corners, so it can go only after both exist.
    face_unlink_release(em, efa);
  }
  EM_fgon_flags_compute(em);
}

// Rates how poor a quad the four points make: 0 for a flat rectangle, with additions for a fold,
// for corners away from 90 degrees and for unequal area. Once the sum passes limit it returns
// early, so a result above limit is only a lower bound.
float EM_quad_join_measure(const float q1[3], const float q2[3], const float q3[3],
                           const float q4[3], float limit)
{
  constexpr double to_degrees = 57.29577951308232;
  const auto normal_angle = [&](const float a[3], const float b[3], const float c[3],
                                const float d[3], const float e[3], const float f[3]) {
    float n1[3], n2[3];
    QVI_v3_tri_normal(n1, a, b, c);
    QVI_v3_tri_normal(n2, d, e, f);
    // Equal normals give exactly 0 without going through the angle calculation.
    if (n1[0] == n2[0] && n1[1] == n2[1] && n1[2] == n2[2]) {
      return 0.0f;
    }
    return float(double(QVI_v3_angle(n1, n2)) * to_degrees);
  };
  // The fold is measured across both diagonals, since a bent quad may be cut along either one. A
  // fold of 90 degrees on both adds 0.25 twice.
  const float dA = normal_angle(q1, q2, q3, q1, q3, q4);
  const float dB = normal_angle(q2, q3, q4, q4, q1, q2);
  float measure = dA / 360.0f + dB / 360.0f;
  if (measure > limit) {
    return measure;
  }
  float e[4][3];
  QVI_v3_sub(e[0], q1, q2);
  QVI_v3_sub(e[1], q2, q3);
  QVI_v3_sub(e[2], q3, q4);
  QVI_v3_sub(e[3], q4, q1);
  float squareness = 0.0f;
  for (int i = 0; i < 4; i++) {
    squareness +=
        std::fabs(float(double(QVI_v3_angle(e[i], e[(i + 1) % 4])) * to_degrees) - 90.0f);
  }
  // The average deviation in units of 90 degrees: a rhombus with angles of 60 and 120 is off by 30
  // at each corner, so it adds 120 / 360, about 0.33.
  squareness /= 360.0f;
  if (squareness == 0.0f) {
    return 0.0f;
  }
  measure += squareness;
  if (measure > limit) {
    return measure;
  }
  const float aA = QVI_v3_tri_area(q1, q2, q3) + QVI_v3_tri_area(q1, q3, q4);
  const float aB = QVI_v3_tri_area(q2, q3, q4) + QVI_v3_tri_area(q4, q1, q2);
  const float lo = std::min(aA, aB), hi = std::max(aA, aB);
  // Both cuts of a flat convex quad cover the same area and add 0. If neither covers any area, the
  // term is 1, which also avoids dividing zero by zero.
  measure += hi == 0.0f ? 1.0f : 1.0f - lo / hi;
  return measure;
}

/* EditMeshEdge.mark1 bits of the join */
constexpr int JOIN_RELEASE = 1;
// Set on an edge whose quad measured below the limit; only these edges are sorted and compete for
// their triangles.
constexpr int JOIN_CANDIDATE = 2;
// Set on an edge whose two triangles are to become one quad, either from the sorted run or because
// they had no other partner.
constexpr int JOIN_CHOSEN = 4;

// Joins pairs of selected triangles in three rounds: pairs with no alternative first, then the
// remaining ones from the best measure to the worst, then the building of the quads. The edge's
// crease serves as the sort key meanwhile, so every path after the saving loop must put the
// creases back.
void EM_tris_to_quads(EditMesh *em)
{
  constexpr float limit = 0.8f;
  const int count = selected_edges_count(em);
  if (count == 0) {
    return;
  }
  float *creases = MEM_calloc_array<float>(size_t(em->totedge), "Join Triangles Crease Array");
  EMFacePair *slots = pair_slots_alloc(count, "Tri2Quad");
  if ((!creases && em->totedge) || !slots) {
    // Either allocation may have succeeded alone, so each block is checked before it is freed.
    for (void *block : {static_cast<void *>(creases), static_cast<void *>(slots)}) {
      if (block) {
        MEM_free_block(block);
      }
    }
    return;
  }
  int index = 0;
  // Bounded by totedge as well as by the list, because the array has totedge entries; saved
  // remembers how many were really stored.
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed && index < em->totedge;
       eed = eed->next) {
    creases[index++] = eed->crease;
    eed->crease = 0.0f;
  }
  const int saved = index;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = eve->mark2 = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->mark1 = 0;
    efa->tmp.l = 0;
  }
  EM_collect_pairs(em, slots);

  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    // Counts for each triangle how many partners it could join with.
    if (eed->mark2 == 2) {
      slot_of(eed)->face[0]->tmp.l++;
      slot_of(eed)->face[1]->tmp.l++;
    }
  }
  std::vector<std::pair<float, EditMeshEdge *>> candidates;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->mark2 != 2) {
      continue;
    }
    EditMeshFace *fa = slot_of(eed)->face[0], *fb = slot_of(eed)->face[1];
    EditMeshVert *q[4];
    int i[4];
    if (!EM_pair_corners(fa, fb, q, i)) {
      continue;
    }
    // Two triangles that have only each other are joined without being measured, so the limit does
    // not apply to them.
    if (fa->tmp.l == 1 && fb->tmp.l == 1) {
      eed->mark1 |= JOIN_CHOSEN;
      fa->mark1 = fb->mark1 = 1;
      continue;
    }
    const float measure = EM_quad_join_measure(q[0]->co, q[1]->co, q[2]->co, q[3]->co, limit);
    if (measure < limit) {
      eed->mark1 |= JOIN_CANDIDATE;
      eed->crease = measure;
    }
  }
  int candidate_count = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    candidate_count += (eed->mark1 & JOIN_CANDIDATE) ? 1 : 0;
  }
  // One entry more than needed, so that the size is not zero without candidates.
  auto *sorted = MEM_calloc_array<EditMeshEdge *>(size_t(candidate_count) + 1,
                                                  "Face Pairs quicksort Array");
  // If this array cannot be had, only the measured pairs are dropped; the pairs chosen above are
  // still joined.
  if (sorted) {
    int n = 0;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->mark1 & JOIN_CANDIDATE) {
        sorted[n++] = eed;
      }
    }
    // The sort is stable, so edges of equal measure keep their list order and the result does not
    // vary between runs.
    std::stable_sort(sorted, sorted + n, [](const EditMeshEdge *a, const EditMeshEdge *b) {
      return a->crease < b->crease;
    });
    for (int k = 0; k < n; k++) {
      EditMeshFace *fa = slot_of(sorted[k])->face[0], *fb = slot_of(sorted[k])->face[1];
      // Each triangle is spent once. If the middle one of three could join at 0.1 on one side and
      // 0.3 on the other, the 0.1 edge takes it and the third triangle stays a triangle.
      if (!fa->mark1 && !fb->mark1) {
        fa->mark1 = fb->mark1 = 1;
        sorted[k]->mark1 |= JOIN_CHOSEN;
      }
    }
    MEM_free_block(sorted);
  }
  QuadLookup quads(em);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!(eed->mark1 & JOIN_CHOSEN)) {
      continue;
    }
    EditMeshFace *fa = slot_of(eed)->face[0], *fb = slot_of(eed)->face[1];
    EditMeshVert *q[4];
    int i[4];
    // If a quad on these corners exists already, the join would double it. The triangles then lose
    // their mark and survive the release.
    if (EM_pair_corners(fa, fb, q, i) && !quads.contains(q)) {
      eed->mark1 |= JOIN_RELEASE;
      if (EditMeshFace *quad = EM_face_from_corners(em, fa, fb, i[0], i[1], 4 + i[2], 4 + i[3])) {
        EM_face_select_flag_set(quad, 1);
        // Added at once, so that a later pair on the same four corners finds this quad too.
        quads.add(quad);
      }
    }
    else {
      fa->mark1 = fb->mark1 = 0;
    }
  }
  /* The join makes no edges: the saved creases go back in list order. */
  index = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next, index++) {
    if (index < saved) {
      eed->crease = creases[index];
    }
    // EM_release_tagged takes any nonzero mark1 as a request to delete, so the candidate and
    // chosen bits have to be dropped before it runs.
    eed->mark1 = (eed->mark1 & JOIN_RELEASE) ? 1 : 0;
  }
  MEM_free_block(slots);
  MEM_free_block(creases);
  EM_release_tagged(em);
  EM_selectmode_flush(em);
}

/* ---- Edge flip and rotate ---- */

void EM_edge_flip(EditMesh *em)
{
  EM_selectmode_flush(em);
  const int count = selected_edges_count(em);
  if (count == 0) {
    return;
  }
  EMFacePair *slots = pair_slots_alloc(count, "edgeflip");
  if (!slots) {
    return;
  }
  EM_collect_pairs(em, slots);
  // No quad is added while flipping, as only triangles are made, so the lookup stays valid as
  // built.
  const QuadLookup quads(em);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges), *next; eed; eed = next) {
    next = eed->next;
    if (eed->mark2 != 2) {
      continue;
    }
    EditMeshFace *fa = slot_of(eed)->face[0], *fb = slot_of(eed)->face[1];
    // A triangle takes part in one flip a call. With two of its edges selected, the first in the
    // list is flipped and the second is passed over.
    if (face_edges_marked(fa) || face_edges_marked(fb)) {
      continue;
    }
    EditMeshVert *q[4];
    int i[4];
    if (!EM_pair_corners(fa, fb, q, i) ||
        !EM_quad_is_convex(q[0]->co, q[1]->co, q[2]->co, q[3]->co)) {
      continue;
    }
    // When a quad already covers the four corners no triangles are made, but the old pair is
    // released all the same.
    if (!quads.contains(q)) {
      EditMeshFace *n1 = EM_face_from_corners(em, fa, fb, i[0], i[1], 4 + i[2], -1);
      EditMeshFace *n2 = EM_face_from_corners(em, fa, fb, i[0], 4 + i[2], 4 + i[3], -1);
      for (EditMeshFace *efa : {n1, n2}) {
        if (efa) {
          EM_face_select_flag_set(efa, 1);
        }
      }
    }
    fa->mark1 = fb->mark1 = 1;
    eed->mark1 = 1;
  }
  EM_release_tagged(em);
  MEM_free_block(slots);
}

namespace
{

/* One row of the rotation table: the corners of the two new faces and the two corners that get
 * selected, as (face, k) with face 0 for f0 and 1 for f1; k = -1 ends a triangle. */
struct RotateCorner {
  // k counts corners on from rotate_start, not from v1, so one row serves whichever side of the
  // face the edge lies on.
  int face, k;
};
struct RotateRow {
  // n0 and n1 are the corner counts of the two faces, so a pair is matched in the order in which
  // the face list gave them.
  int n0, n1, direction; /* direction 0: either */
  RotateCorner first[4], second[4], selected[2];
};

constexpr RotateCorner none = {0, -1};
// For f0 = (A, B, C) and f1 = (C, B, D) with edge B-C, the starts are C in f0 and B in f1. The
// first row then reads as faces A, B, D and D, C, A with A and D selected: the edge has moved from
// B-C to A-D.
const RotateRow rotate_rows[] = {
    {3, 3, 0, {{0, 1}, {0, 2}, {1, 1}, none}, {{1, 1}, {1, 2}, {0, 1}, none}, {{0, 1}, {1, 1}}},
    {4, 3, 1, {{0, 2}, {1, 1}, {0, 0}, {0, 1}}, {{0, 2}, {1, 0}, {1, 1}, none}, {{0, 2}, {1, 1}}},
    {4, 3, 2, {{0, 1}, {0, 2}, {0, 3}, {1, 1}}, {{1, 1}, {1, 2}, {0, 1}, none}, {{0, 1}, {1, 1}}},
    {3, 4, 1, {{0, 0}, {0, 1}, {1, 2}, none}, {{1, 1}, {1, 2}, {0, 1}, {0, 2}}, {{0, 1}, {1, 2}}},
    {3, 4, 2, {{0, 1}, {0, 2}, {1, 1}, none}, {{1, 1}, {1, 2}, {1, 3}, {0, 1}}, {{0, 1}, {1, 1}}},
    {4, 4, 1, {{0, 2}, {0, 3}, {1, 1}, {1, 2}}, {{1, 2}, {1, 3}, {0, 1}, {0, 2}}, {{0, 2}, {1, 2}}},
    {4, 4, 2, {{0, 1}, {0, 2}, {0, 3}, {1, 1}}, {{1, 1}, {1, 2}, {1, 3}, {0, 1}}, {{0, 1}, {1, 1}}},
};

/* Index in efa of whichever end of eed comes second along its corners (0 for an end not found). */
int rotate_start(const EditMeshFace *efa, const EditMeshEdge *eed)
{
  const int i1 = std::max(corner_index(efa, eed->v1), 0);
  const int i2 = std::max(corner_index(efa, eed->v2), 0);
  return (i1 + 1) % corner_count(efa) == i2 ? i2 : i1;
}

} // namespace

// Replaces the two faces on eed by two that meet along the rotated edge, and releases eed. It
// returns without touching the mesh unless exactly two faces use the edge and it is the only one
// they share. On success eed is gone, so the caller must not use it again.
void EM_edge_rotate(EditMesh *em, ReportList *reports, EditMeshEdge *eed, int direction)
{
  EditMeshFace *f[2] = {nullptr, nullptr};
  int users = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (EM_face_uses_edge(efa, eed)) {
      if (users == 2) {
        return;
      }
      f[users++] = efa;
    }
  }
  if (users < 2) {
    return;
  }
  const int n[2] = {corner_count(f[0]), corner_count(f[1])};
  int shared = 0;
  const EditMeshEdge *e0[4] = {f[0]->e1, f[0]->e2, f[0]->e3, f[0]->e4};
  const EditMeshEdge *e1[4] = {f[1]->e1, f[1]->e2, f[1]->e3, f[1]->e4};
  for (int i = 0; i < n[0]; i++) {
    for (int j = 0; j < n[1]; j++) {
      shared += e0[i] == e1[j] ? 1 : 0;
    }
  }
  if (shared > 1) {
    return;
  }
  const int start[2] = {rotate_start(f[0], eed), rotate_start(f[1], eed)};
  // Turns a table offset into a corner index of the face, wrapping past the last corner.
  const auto p = [&](int face, int k) { return (start[face] + k) % n[face]; };

  // Hidden edges at a selected vertex are noted beforehand, because the copy loop further down may
  // overwrite their hide flag. They are counted first to size the array.
  size_t hidden_count = 0;
  for (EditMeshEdge *h = first<EditMeshEdge>(em->edges); h; h = h->next) {
    hidden_count += (h->hide && ((h->v1->select | h->v2->select) & EM_SELECT)) ? 1 : 0;
  }
  auto **hidden = MEM_calloc_array<EditMeshEdge *>(hidden_count + 1, "RotateEdgeHiddenVerts");
  if (!hidden) {
    QKE_report_list_add(reports, RPT_ERROR, "Memory allocation failed");
    return;
  }
  size_t hidden_used = 0;
  for (EditMeshEdge *h = first<EditMeshEdge>(em->edges); h; h = h->next) {
    if (h->hide && ((h->v1->select | h->v2->select) & EM_SELECT)) {
      hidden[hidden_used++] = h;
    }
  }

  for (const RotateRow &row : rotate_rows) {
    if (row.n0 != n[0] || row.n1 != n[1] || (row.direction && row.direction != direction)) {
      continue;
    }
    /* Corner numbers of EM_face_from_corners: 0-3 in its first face, 4-7 in its second. */
    const auto made = [&](const RotateCorner *corners, int own) {
      int index[4];
      for (int c = 0; c < 4; c++) {
        // The face passed first owns numbers 0 to 3. For the second new face that is f[1], so a
        // corner of f[0] at index 2 becomes 6 there.
        index[c] = corners[c].k < 0 ? -1
                                    : p(corners[c].face, corners[c].k) +
                                          (corners[c].face == own ? 0 : 4);
      }
      EM_face_from_corners(em, f[own], f[1 - own], index[0], index[1], index[2], index[3]);
    };
    made(row.first, 0);
    made(row.second, 1);
    for (const RotateCorner &sel : row.selected) {
      // Both ends of the new edge get selected, since the loop below recognizes it only by having
      // two selected ends.
      corner(f[sel.face], p(sel.face, sel.k))->select |= EM_SELECT;
    }
    break;
  }

  // Hands the old edge's settings to the new one. The test matches every edge between two selected
  // vertices, so others in the selection receive them too.
  for (EditMeshEdge *e = first<EditMeshEdge>(em->edges); e; e = e->next) {
    if ((e->v1->select & e->v2->select & EM_SELECT) && e != eed) {
      e->select = eed->select;
      e->hide = eed->hide;
      e->dir = eed->dir;
      e->seam = eed->seam;
      e->crease = eed->crease;
      e->bweight = eed->bweight;
    }
  }
  for (size_t i = 0; i < hidden_used; i++) {
    hidden[i]->hide = 1;
  }
  for (EditMeshEdge *e = first<EditMeshEdge>(em->edges); e; e = e->next) {
    e->mark1 = -1;
  }
  MEM_free_block(hidden);
  // The old edge and faces go last: the loop above still copies from eed, and the new faces are
  // built from f[0] and f[1].
  EM_edge_detach(em, eed);
  EM_edge_release(em, eed);
  face_unlink_release(em, f[0]);
  face_unlink_release(em, f[1]);
}

/* ---- Operators ---- */

namespace
{

/* Runs tool on the context's edit mesh, then tags and notifies. */
template <void (*tool)(EditMesh *)> int tool_exec(bContext *C, wmOperator *)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  // The tools return nothing, so the mesh is tagged as changed even when the selection gave them
  // nothing to do.
  tool(em);
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

void faces_smooth_set(EditMesh *em, bool smooth)
{
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      // Only the lowest bit of the flag changes; the cast brings the int result back to the flag's
      // type.
      efa->flag = (unsigned char)(smooth ? efa->flag | 1 : efa->flag & ~1);
    }
  }
}

// tool_exec takes a function of the mesh alone as its template argument, so each of the two
// settings needs a wrapper of its own.
void faces_smooth(EditMesh *em)
{
  faces_smooth_set(em, true);
}

void faces_flat(EditMesh *em)
{
  faces_smooth_set(em, false);
}

// Finds the edge to rotate in one of two ways: the single selected edge, or the one edge between
// two selected faces. Any other selection is reported and cancelled.
int edge_rotate_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  int selected = 0;
  EditMeshEdge *only = nullptr;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark2 &= ~2;
    eed->mark1 = 0;
    if (eed->select & EM_SELECT) {
      selected++;
      only = eed;
    }
  }
  EditMeshEdge *rotate = nullptr;
  if (selected == 1) {
    // Deselected before the rotation, which tells the new edge by its selected ends and would
    // otherwise count the old ends as well.
    EM_edge_select_flag_set(only, 0);
    rotate = only;
  }
  else if (selected > 1) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->select & EM_SELECT) {
        for (EditMeshEdge *eed : {efa->e1, efa->e2, efa->e3, efa->e4}) {
          if (eed) {
            // Counts the selected faces on each edge. Two adjacent quads give 2 on the edge
            // between them and 1 on the six others.
            eed->mark1++;
          }
        }
      }
    }
    int shared = 0;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->mark1 == 2) {
        shared++;
        rotate = eed;
      }
    }
    // Three quads in a row have two edges with a count of 2, so there is no single edge to choose
    // and the selection is refused.
    if (shared != 1) {
      rotate = nullptr;
    }
  }
  if (!rotate) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Select one edge or two adjacent faces");
    return OPERATOR_CANCELLED;
  }
  EM_edge_rotate(em, op->reports, rotate, RNA_enum_get(op->ptr, "direction"));
  EM_selectmode_flush(em);
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

// The values 1 and 2 are matched against the direction column of rotate_rows, so they must stay in
// step with that table.
const EnumPropertyItem direction_items[] = {
    {1, "CW", 0, "Clockwise", ""},
    {2, "CCW", 0, "Counter Clockwise", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void MESH_OT_fill(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Fill", "MESH_OT_fill", "Create a segment, edge or face", tool_exec<EM_fill>);
}

void MESH_OT_beautify_fill(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Beautify Fill", "MESH_OT_beautify_fill",
              "Rearrange geometry on a selected surface to avoid skinny faces",
              tool_exec<EM_beautify_fill>);
}

void MESH_OT_quads_convert_to_tris(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Quads to Tris", "MESH_OT_quads_convert_to_tris",
              "Convert selected quads to triangles", tool_exec<EM_quads_to_tris>);
}

void MESH_OT_tris_convert_to_quads(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Tris to Quads", "MESH_OT_tris_convert_to_quads",
              "Convert selected triangles to quads", tool_exec<EM_tris_to_quads>);
}

void MESH_OT_edge_flip(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Edge Flip", "MESH_OT_edge_flip", "Flip selected edge or adjoining faces",
              tool_exec<EM_edge_flip>);
}

// Has its own exec function instead of tool_exec, because it reads a property and reports an
// unsuitable selection.
void MESH_OT_edge_rotate(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Rotate Selected Edge", "MESH_OT_edge_rotate",
              "Rotate selected edge or adjoining faces", edge_rotate_exec);
  RNA_def_enum(ot->props_struct, "direction", direction_items, 1, "Direction",
               "Direction to rotate the edge around.");
}

void MESH_OT_faces_shade_smooth(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Shade Smooth", "MESH_OT_faces_shade_smooth",
              "Display faces 'smooth' (using vertex normals)", tool_exec<faces_smooth>);
}

void MESH_OT_faces_shade_flat(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Shade Flat", "MESH_OT_faces_shade_flat", "Display faces 'flat'",
              tool_exec<faces_flat>);
}
