/* F-gons made from and cleared off selected faces, edges and faces made from selected vertices or
 * a selected edge net, and duplication of the selection. */

#include "EM_editmesh.h"
#include "ED_mesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_types.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

// Operators at the bottom resolve the edit mesh from the context, call an EM_ function that does
// the work, and signal a change when it succeeds. The editing functions keep scratch values in the
// mark1 and mark2 fields of edges and vertices, so those hold nothing across calls. New faces
// follow one path: an overlap test, creation, then face_orient, which fits the face to its
// neighbours. That logic is shared by a scan of the whole mesh, for one face, and by
// EdgeNetAdjacency, an index by vertex, for filling a net.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// A null op drops the message, so the editing functions can be called without an operator.
void report_error(wmOperator *op, const char *message)
{
  if (op) {
    QKE_report_list_add(op->reports, RPT_ERROR, message);
  }
}

/* Position 1..n of v among efa's corners, 0 when absent. */
int corner_position(const EditMeshFace *efa, const EditMeshVert *v)
{
  const int n = em_face_corner_count(efa);
  for (int i = 0; i < n; i++) {
    if (em_face_vert(efa, i) == v) {
      return i + 1;
    }
  }
  return 0;
}

/* Positions of the edge's ends in efa; on the closing side the end at n reads as 0, so the
 * comparison follows the winding across it. */
void edge_positions(const EditMeshFace *efa, const EditMeshEdge *eed, int *r_p1, int *r_p2)
{
  const int n = em_face_corner_count(efa);
  int p1 = corner_position(efa, eed->v1);
  int p2 = corner_position(efa, eed->v2);
  // In a quad with v1 at corner 1 and v2 at corner 4 the results are 1 and 0. The face runs from 4
  // on to 1, that is from v2 to v1, and p1 < p2 is false as for any other side run that way.
  if (p1 == 1 && p2 == n) {
    p2 = 0;
  }
  else if (p2 == 1 && p1 == n) {
    p1 = 0;
  }
  *r_p1 = p1;
  *r_p2 = p2;
}

} // namespace

// Returns nonzero when the caller has a change to announce: for clearing, when a face was
// selected; for making, when at least one edge was hidden. Both refusals return before any edge is
// hidden.
int EM_fgon_set(EditMesh *em, wmOperator *op, int make)
{
  if (!make) {
    int any = 0;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (!(efa->select & EM_SELECT)) {
        continue;
      }
      any = 1;
      efa->fgon_flag = 0;
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        // This clears every side of the face, including a side shared with an unselected face.
        em_face_edge(efa, i)->hide &= (unsigned char)~EM_EDGE_FGON;
      }
    }
    EM_fgon_flags_compute(em);
    return any;
  }

  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = eed->mark2 = 0;
  }
  EditMeshFace *first_selected = nullptr;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    const bool selected = efa->select & EM_SELECT;
    if (selected && !first_selected) {
      first_selected = efa;
    }
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      EditMeshEdge *eed = em_face_edge(efa, i);
      // For now mark1 counts the selected faces on the edge and mark2 the unselected ones.
      // Stopping at 3 is enough to tell exactly two from more, and keeps the shorts from
      // overflowing.
      short &count = selected ? eed->mark1 : eed->mark2;
      if (count < 3) {
        count++;
      }
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    // From here mark1 is a yes or no: the edge lies between exactly two selected faces and touches
    // no unselected one. Two selected triangles forming a lone square give their diagonal 2 and 0,
    // so it becomes 1; the four outer edges have 1 and 0 and become 0.
    eed->mark1 = (eed->mark1 == 2 && eed->mark2 == 0) ? 1 : 0;
  }
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    // Each vertex gathers bit 1 from interior edges and bit 2 from all others. The centre of a
    // fully selected fan has only interior spokes and ends at 1, which is refused below; an end of
    // a square's diagonal also touches the outline and ends at 3. Loose vertices stay 0.
    const unsigned char kind = eed->mark1 ? 1 : 2;
    eed->v1->mark1 |= kind;
    eed->v2->mark1 |= kind;
  }
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->mark1 == 1) {
      report_error(op, "Cannot make a polygon with interior vertices");
      return 0;
    }
  }
  if (!first_selected) {
    report_error(op, "No faces were selected to make FGon");
    return 0;
  }
  int changed = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->mark1) {
      eed->hide |= EM_EDGE_FGON;
      changed = 1;
    }
  }
  if (changed) {
    EM_fgon_flags_compute(em);
  }
  return changed;
}

namespace
{

/* Both triangles or both quads with the same vertices, or a triangle and a quad sharing three. */
bool face_overlaps(const EditMeshVert *const corners[4], const EditMeshFace *efa)
{
  const int n = corners[3] ? 4 : 3;
  if (em_face_corner_count(efa) == n) {
    return em_face_same_verts(corners, efa);
  }
  int shared = 0;
  for (int i = 0; i < n; i++) {
    shared += corner_position(efa, corners[i]) ? 1 : 0;
  }
  return shared >= 3;
}

/* Only faces sharing a corner with efa move the sums, which do not depend on the order the
 * faces come in. */
template <typename ForEachOther> void face_orient(EditMesh *em, EditMeshFace *efa, ForEachOther each)
{
  int vote = 0;
  int count = 0;
  const int n = em_face_corner_count(efa);
  each([&](const EditMeshFace *other) {
    EditMeshVert *found[2] = {nullptr, nullptr};
    int shared = 0;
    for (int i = 0; i < n; i++) {
      EditMeshVert *v = em_face_vert(efa, i);
      if (corner_position(other, v)) {
        if (shared < 2) {
          found[shared] = v;
        }
        shared++;
      }
    }
    // Each neighbour votes for its own value of flag bit 0, weighted by the corners it shares. A
    // tie, or no neighbour at all, sets the bit.
    vote += (other->flag & 1) ? shared : -shared;
    if (!found[0] || !found[1] || found[0] == found[1]) {
      return;
    }
    // The first two shared corners may lie across a diagonal with no edge between them; such a
    // face votes on the flag but not on the winding.
    const EditMeshEdge *eed = EM_edge_lookup(em, found[0], found[1]);
    if (!eed) {
      return;
    }
    int a1, a2, b1, b2;
    edge_positions(efa, eed, &a1, &a2);
    edge_positions(other, eed, &b1, &b2);
    // Neighbours with matching winding run along their common edge in opposite directions. Faces
    // A, B, C and A, B, D both run A to B, giving positions 1 and 2 in each, so this adds 1 and
    // efa is flipped unless other neighbours outweigh it.
    count += ((a1 < a2) == (b1 < b2)) ? 1 : -1;
  });
  if (vote >= 0) {
    efa->flag |= 1;
  }
  else {
    efa->flag &= (unsigned char)~1;
  }
  if (count > 0) {
    EM_face_flip(em, efa);
  }
}

/* The edges and faces at each vertex, in list order, so the net is walked around each vertex
 * instead of across the whole mesh for every pair of edges. */
struct EdgeNetAdjacency {
  std::unordered_map<const EditMeshVert *, std::vector<EditMeshEdge *>> edges;
  std::unordered_map<const EditMeshVert *, std::vector<EditMeshFace *>> faces;
  // Rank of each selected vertex in list order, used to choose between several possible fourth
  // corners.
  std::unordered_map<const EditMeshVert *, int> selected_order;
  // Scratch storage behind faces_at: the next call overwrites it, so a returned reference must be
  // used up before then.
  std::vector<const EditMeshFace *> nearby;

  explicit EdgeNetAdjacency(EditMesh *em)
  {
    int order = 0;
    for (EditMeshVert *v = first<EditMeshVert>(em->verts); v; v = v->next) {
      if (v->select & EM_SELECT) {
        selected_order.emplace(v, order++);
      }
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      edges[eed->v1].push_back(eed);
      if (eed->v2 != eed->v1) {
        edges[eed->v2].push_back(eed);
      }
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      add_face(efa);
    }
  }

  void add_face(EditMeshFace *efa)
  {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      std::vector<EditMeshFace *> &at = faces[em_face_vert(efa, i)];
      // Faces are added one at a time, so comparing with the last entry is enough to keep a face
      // from being listed twice at one vertex.
      if (at.empty() || at.back() != efa) {
        at.push_back(efa);
      }
    }
  }

  const std::vector<EditMeshEdge *> &edges_of(const EditMeshVert *v) const
  {
    static const std::vector<EditMeshEdge *> none;
    const auto it = edges.find(v);
    return it == edges.end() ? none : it->second;
  }

  /* Every face with a vertex among the corners, each once. */
  const std::vector<const EditMeshFace *> &faces_at(const EditMeshVert *const corners[4])
  {
    nearby.clear();
    for (int i = 0; i < 4 && corners[i]; i++) {
      const auto it = faces.find(corners[i]);
      if (it != faces.end()) {
        nearby.insert(nearby.end(), it->second.begin(), it->second.end());
      }
    }
    // Sorting by address only serves to drop repeats. The order can differ between runs, which is
    // harmless because the users either ask whether some face overlaps or add up sums.
    std::sort(nearby.begin(), nearby.end());
    nearby.erase(std::unique(nearby.begin(), nearby.end()), nearby.end());
    return nearby;
  }

  bool overlap_exists(const EditMeshVert *const corners[4])
  {
    for (const EditMeshFace *efa : faces_at(corners)) {
      if (face_overlaps(corners, efa)) {
        return true;
      }
    }
    return false;
  }

  void face_add(EditMesh *em, EditMeshVert *a, EditMeshVert *b, EditMeshVert *c,
                EditMeshVert *d)
  {
    EditMeshFace *efa = EM_face_create(em, a, b, c, d, nullptr, nullptr);
    if (!efa) {
      return;
    }
    const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    face_orient(em, efa, [&](auto visit) {
      for (const EditMeshFace *other : faces_at(corners)) {
        visit(other);
      }
    });
    // The face is indexed only after orienting, so that faces_at does not hand it to itself as a
    // neighbour. It must be indexed before the next overlap test, or the same face would be made
    // again.
    add_face(efa);
  }
};

} // namespace

// Leave v4 null to test a triangle. The result is the first overlapping face in list order.
EditMeshFace *EM_face_overlap_exists(EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3,
                                     EditMesh *em, EditMeshVert *v4)
{
  const EditMeshVert *const corners[4] = {v1, v2, v3, v4};
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (face_overlaps(corners, efa)) {
      return efa;
    }
  }
  return nullptr;
}

void EM_new_face_orient(EditMesh *em, EditMeshFace *efa)
{
  face_orient(em, efa, [&](auto visit) {
    for (EditMeshFace *other = first<EditMeshFace>(em->faces); other; other = other->next) {
      if (other != efa) {
        visit(other);
      }
    }
  });
}

// Returns null when fewer than four edges qualify or the corners cannot be joined up; the caller
// then tries vertex orders instead. An edge qualifies by its own selection or by having both ends
// selected.
EditMeshFace *EM_face_from_four_edges(EditMesh *em)
{
  EditMeshEdge *edges[4] = {nullptr, nullptr, nullptr, nullptr};
  int found = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if ((eed->select & EM_SELECT) ||
        ((eed->v1->select & EM_SELECT) && (eed->v2->select & EM_SELECT))) {
      // A fifth or later match replaces the fourth.
      edges[found < 3 ? found : 3] = eed;
      found++;
    }
  }
  if (!edges[3]) {
    return nullptr;
  }
  EditMeshVert *c1 = edges[0]->v1, *c2 = edges[0]->v2, *c3 = nullptr, *c4 = nullptr;
  for (int i = 1; i < 4; i++) {
    EditMeshEdge *eed = edges[i];
    // With edges 0-1, 1-2, 2-3 and 3-0, c1 is 0 and c2 is 1. Edge 1-2 gives c3 = 2, 2-3 touches
    // neither end, and 3-0 gives c4 = 3. The loop below then finds 2-3 joining c3 to c4, and the
    // quad is 0, 1, 2, 3.
    if (EM_edge_uses_vert(eed, c2)) {
      c3 = EM_edge_other_vert(eed, c2);
    }
    else if (EM_edge_uses_vert(eed, c1)) {
      c4 = EM_edge_other_vert(eed, c1);
    }
  }
  if (!c3 || !c4) {
    return nullptr;
  }
  for (int i = 1; i < 4; i++) {
    if (EM_edge_uses_vert(edges[i], c3) && EM_edge_uses_vert(edges[i], c4)) {
      return EM_face_create(em, c1, c2, c3, c4, nullptr, nullptr);
    }
  }
  return nullptr;
}

// Takes each selected vertex a with each ordered pair of its selected neighbours b and c. Joined
// neighbours make a triangle; otherwise a fourth vertex d is sought to close a quad. The same
// outline is met again from its other corners and with b and c swapped, so each creation depends
// on the overlap test, which also sees the faces made earlier in the run.
void EM_faces_from_edge_net(EditMesh *em)
{
  /* The faces made here use only existing edges, so the edge lists stay as built. */
  EdgeNetAdjacency net(em);
  auto selected = [](const EditMeshVert *v) { return (v->select & EM_SELECT) != 0; };
  for (EditMeshVert *a = first<EditMeshVert>(em->verts); a; a = a->next) {
    if (!selected(a)) {
      continue;
    }
    const std::vector<EditMeshEdge *> &at_a = net.edges_of(a);
    for (EditMeshEdge *ab : at_a) {
      EditMeshVert *b = EM_edge_other_vert(ab, a);
      if (!selected(b)) {
        continue;
      }
      for (EditMeshEdge *ac : at_a) {
        if (ac == ab) {
          continue;
        }
        EditMeshVert *c = EM_edge_other_vert(ac, a);
        if (c == b || !selected(c)) {
          continue;
        }
        if (EM_edge_lookup(em, b, c)) {
          const EditMeshVert *corners[4] = {a, b, c, nullptr};
          if (!net.overlap_exists(corners)) {
            net.face_add(em, a, b, c, nullptr);
          }
          continue;
        }
        /* The first such d in list order is one of b's neighbours. */
        EditMeshVert *d = nullptr;
        int d_order = 0;
        for (EditMeshEdge *bd : net.edges_of(b)) {
          EditMeshVert *cand = EM_edge_other_vert(bd, b);
          // A candidate joined to a is refused because that edge splits the quad: in square 0, 1,
          // 2, 3 with diagonal 0-2, starting at 0 gives triangles 0, 1, 2 and 0, 2, 3. Without the
          // diagonal, a = 0, b = 1, c = 3 finds d = 2.
          if (cand == a || cand == b || cand == c || !selected(cand) ||
              EM_edge_lookup(em, a, cand) || !EM_edge_lookup(em, b, cand) ||
              !EM_edge_lookup(em, c, cand)) {
            continue;
          }
          const int order = net.selected_order.at(cand);
          if (!d || order < d_order) {
            d = cand;
            d_order = order;
          }
        }
        if (d) {
          // The corners go a, b, d, c because d lies opposite a; a, b, c, d would cross over
          // itself.
          const EditMeshVert *corners[4] = {a, b, d, c};
          if (!net.overlap_exists(corners)) {
            net.face_add(em, a, b, d, c);
          }
        }
      }
    }
  }
  EM_flush_select_from_verts(em);
}

void EM_edge_face_add(EditMesh *em, wmOperator *op)
{
  if (em->selectmode & SCE_SELECT_EDGE) {
    EM_selectmode_apply(em);
  }
  EditMeshVert *c[4] = {nullptr, nullptr, nullptr, nullptr};
  int amount = 0;
  // Counting stops at five, since any larger selection is handled the same way.
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve && amount < 5; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      if (amount < 4) {
        c[amount] = eve;
      }
      amount++;
    }
  }
  if (amount == 2) {
    if (EditMeshEdge *eed = EM_edge_create(em, c[0], c[1], nullptr)) {
      EM_edge_select_flag_set(eed, 1);
    }
    return;
  }
  if (amount >= 5) {
    EM_faces_from_edge_net(em);
    return;
  }
  if (amount < 2) {
    report_error(op, "More vertices are needed to make an edge/face");
    return;
  }
  EditMeshFace *efa = nullptr;
  if (amount == 3) {
    if (EM_face_overlap_exists(c[0], c[1], c[2], em, nullptr)) {
      report_error(op, "The selected vertices already form a face");
      return;
    }
    efa = EM_face_create(em, c[0], c[1], c[2], nullptr, nullptr, nullptr);
  }
  else {
    if (EM_face_exists(em, c[0], c[1], c[2], c[3])) {
      report_error(op, "The selected vertices already form a face");
      return;
    }
    static const int tris[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    int existing = 0;
    // Exactly two existing triangles on the four vertices are joined into a quad. This has to come
    // before the overlap test, which would report those triangles as an existing face.
    for (const auto &t : tris) {
      existing += EM_face_exists(em, c[t[0]], c[t[1]], c[t[2]], nullptr) ? 1 : 0;
    }
    if (existing == 2) {
      EM_tris_to_quads(em);
      return;
    }
    if (EM_face_overlap_exists(c[0], c[1], c[2], em, c[3])) {
      report_error(op, "The selected vertices already form a face");
      return;
    }
    // Four vertices have only four edges round a quad, so more than four selected means a diagonal
    // is present and the net fill decides between triangles.
    if (EM_count_selected_edges(em) > 4) {
      EM_faces_from_edge_net(em);
      return;
    }
    efa = EM_face_from_four_edges(em);
    if (!efa) {
      // Four points allow three different loops, and each is listed in both directions. For points
      // 0 (0,0), 1 (1,1), 2 (1,0) and 3 (0,1), the first two orders cross themselves, and 0, 2, 1,
      // 3 runs round the square and is used.
      static const int orders[6][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 2, 1, 3},
                                       {0, 1, 3, 2}, {0, 3, 2, 1}, {0, 3, 1, 2}};
      for (const auto &o : orders) {
        if (EM_quad_is_convex(c[o[0]]->co, c[o[1]]->co, c[o[2]]->co, c[o[3]]->co)) {
          efa = EM_face_create(em, c[o[0]], c[o[1]], c[o[2]], c[o[3]], nullptr, nullptr);
          break;
        }
      }
      if (!efa) {
        report_error(op, "cannot find nice quad from concave set of vertices");
        return;
      }
    }
  }
  if (efa) {
    EM_face_select_flag_set(efa, 1);
    EM_new_face_orient(em, efa);
    // Normals come last, as orienting may have flipped the face.
    EM_normals_recompute(em);
  }
}

namespace
{

// Fills in what the operators here have in common. Call it first in a registration function,
// because it overwrites flag.
void define(wmOperatorType *ot, const char *ui_name, const char *idname, const char *tip)
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = mesh_tool_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// The template argument gives make and clear each a plain function to store in on_exec. A zero
// result cancels without signalling a change.
template <int make> int fgon_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit || !EM_fgon_set(em, op, make)) {
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int edge_face_add_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  EM_edge_face_add(em, op);
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int duplicate_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  if (!EM_duplicate_by_flag(em, EM_SELECT)) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Out of memory for the duplicate, nothing was duplicated");
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  WM_windows_busy_cursor(C, true);
  // The result is held so that the normal cursor comes back whether the duplication succeeded or
  // not.
  const int result = duplicate_exec(C, op);
  WM_windows_busy_cursor(C, false);
  return result;
}

} // namespace

void MESH_OT_fgon_make(wmOperatorType *ot)
{
  define(ot, "Make F-gon", "MESH_OT_fgon_make", "Make fgon from selected faces");
  ot->on_exec = fgon_exec<1>;
}

void MESH_OT_fgon_clear(wmOperatorType *ot)
{
  define(ot, "Clear F-gon", "MESH_OT_fgon_clear", "Clear fgon from selected face");
  ot->on_exec = fgon_exec<0>;
}

void MESH_OT_edge_face_add(wmOperatorType *ot)
{
  define(ot, "Make Edge/Face", "MESH_OT_edge_face_add", "Add an edge or face to selected");
  ot->on_exec = edge_face_add_exec;
}

void MESH_OT_duplicate(wmOperatorType *ot)
{
  define(ot, "Duplicate", "MESH_OT_duplicate", "Duplicate selected vertices, edges or faces");
  // This must follow define, which turns on register and undo; here both are left off.
  ot->flag = 0;
  ot->on_exec = duplicate_exec;
  ot->on_invoke = duplicate_invoke;
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, 2147483647, "Mode", "", 0, 2147483647);
}

void MESH_OT_dupli_extrude_cursor(wmOperatorType *ot)
{
  define(ot, "Duplicate or Extrude at 3D Cursor", "MESH_OT_dupli_extrude_cursor",
         "Duplicate and extrude selected vertices, edges or faces towards 3D Cursor");
  // Only on_invoke is set, so this operator is run through an event.
  ot->on_invoke = dupli_extrude_cursor_invoke;
}
