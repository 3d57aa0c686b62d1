/* Euler operators of the legacy mesh-editing structure. Each one tests its preconditions before
 * it changes anything, records the cycle lengths it expects and checks them afterwards; a failed
 * check is reported and the operation goes on. */
#include "QME_qmesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

static void check(bool condition)
{
  if (!condition) {
    QME_report_error();
  }
}

/* Grows a scratch array to n entries when it holds fewer; false on no memory. */
template <typename T> static bool grow_scratch(T **&array, int &capacity, int n, const char *name)
{
  if (capacity >= n && array) {
    return true;
  }
  // The new array is allocated before the old one is freed, so a failure leaves the caller's array
  // and capacity usable. Old entries are not carried over; callers fill the array afresh after
  // each call.
  T **grown = MEM_calloc_array<T *>(size_t(n), name);
  if (!grown) {
    return false;
  }
  if (array) {
    MEM_free_block(array);
  }
  array = grown;
  capacity = n;
  return true;
}

// Refuses null vertices and an edge from a vertex to itself. Two vertices that are already joined
// get a further edge, and QME_qmesh_to_derivedmesh leaves out such doubles.
QME_EdgeRec *QME_make_edge(QMesh *bm, QME_Vert *v1, QME_Vert *v2)
{
  if (!v1 || !v2 || v1 == v2) {
    return nullptr;
  }
  // Measured before the edge is hooked in, so the checks below can expect the cycle at each vertex
  // to have grown by exactly one.
  const int len1 = QME_disk_length(v1);
  const int len2 = QME_disk_length(v2);
  QME_EdgeRec *e = QME_add_edge(bm, v1, v2, nullptr);
  if (!e) {
    return nullptr;
  }
  QME_disk_append_edge(e, v1);
  QME_disk_append_edge(e, v2);
  check(QME_cycle_validate(len1 + 1, QME_disk_link(v1->edge, v1)));
  check(QME_cycle_validate(len2 + 1, QME_disk_link(v2->edge, v2)));
  check(QME_disk_has_edge(v1, e) && QME_disk_has_edge(v2, e));
  return e;
}

/* Edge marks of the face walk. */
enum { FACE_CANDIDATE = 1, FACE_VISITED = 2 };

/* Walks the candidate edges from v2 back to v1, storing one vertex per edge. The walk stops
 * after n vertices: edge lists that pass the two-candidates test can still lead away from v1
 * (along stale marks of other edges), and the array holds only n. Returns the vertices stored,
 * or -1 when the walk does not close. */
static int walk_face_boundary(QME_Vert **verts, QME_Vert *v1, QME_Vert *v2, QME_EdgeRec *first,
                              int n)
{
  // For a quad with corners v1, v2, a, b the array fills in that order. The fourth edge then leads
  // from b back to v1 while count is 4, which is the result.
  verts[0] = v1;
  int count = 1;
  QME_EdgeRec *cur_e = first;
  QME_Vert *cur_v = v2;
  for (;;) {
    if (count >= n) {
      return -1;
    }
    verts[count++] = cur_v;
    cur_e->eulerFlag |= FACE_VISITED;
    QME_EdgeRec *next_e = QME_disk_next_flagged(cur_e, cur_v, FACE_CANDIDATE, 0);
    if (!next_e) {
      return -1;
    }
    cur_v = QME_edge_other_vert(next_e, cur_v);
    cur_e = next_e;
    if (cur_v == v1) {
      // The closing edge doesn't reach the mark at the top of the loop, and QME_make_face refuses
      // a face that has an unmarked edge.
      cur_e->eulerFlag |= FACE_VISITED;
      return count;
    }
  }
}

// The edges may come in any order, except that edges[0] must join v1 and v2; the face runs from v1
// to v2 along it. Until QME_add_poly just marks, counts and the scratch array are written, so a
// refusal before that leaves the mesh as it was. Faces already on these edges are not looked for,
// so a second one can be made.
QME_PolyRec *QME_make_face(QMesh *bm, QME_Vert *v1, QME_Vert *v2, QME_EdgeRec **edges, int n)
{
  if (n < 2 || !edges || !QME_verts_in_edge(v1, v2, edges[0])) {
    return nullptr;
  }
  for (int i = 0; i < n; i++) {
    if (!edges[i]) {
      return nullptr;
    }
  }
  for (int i = 0; i < n; i++) {
    // Plain assignment wipes the marks an earlier call left on these edges. The radial length is
    // kept so that the end of the function can check that the edge gained one loop.
    edges[i]->eulerFlag = FACE_CANDIDATE;
    edges[i]->eulerCount = QME_radial_length(edges[i]);
  }
  for (int i = 0; i < n; i++) {
    // In a simple closed ring each vertex touches exactly two of the edges. An open chain fails at
    // its ends, which touch one, and a figure of eight at its crossing, which touches four.
    if (QME_disk_count_flagged(edges[i]->v1, FACE_CANDIDATE, 0) != 2 ||
        QME_disk_count_flagged(edges[i]->v2, FACE_CANDIDATE, 0) != 2) {
      return nullptr;
    }
  }
  if (!grow_scratch(bm->vertScratch, bm->vertScratchLen, n, "QMesh Vert pointer array")) {
    return nullptr;
  }
  QME_Vert **verts = bm->vertScratch;
  // Two separate triangles given as six edges pass the test above, but the walk closes after 3
  // vertices instead of 6 and the face is refused.
  if (walk_face_boundary(verts, v1, v2, edges[0], n) != n) {
    return nullptr;
  }
  for (int i = 0; i < n; i++) {
    // Stale marks can lead the walk over an edge outside the list and still give the right length.
    // One of the listed edges then stays unvisited.
    if (!(edges[i]->eulerFlag & FACE_VISITED)) {
      return nullptr;
    }
  }

  QME_PolyRec *f = QME_add_poly(bm, nullptr);
  if (!f) {
    return nullptr;
  }
  f->len = unsigned(n);
  for (int i = 0; i < n; i++) {
    QME_LoopRec *l = QME_add_loop(bm, verts[i], nullptr, f, nullptr);
    if (!l) {
      QME_report_error();
      continue;
    }
    if (!f->firstLoop) {
      f->firstLoop = l;
      l->next = l->prev = l;
      continue;
    }
    // Later loops go in between the last one and the first, so firstLoop stays at v1 and the ring
    // keeps the order of verts.
    QME_LoopRec *last = f->firstLoop->prev;
    l->prev = last;
    l->next = f->firstLoop;
    last->next = l;
    f->firstLoop->prev = l;
  }

  QME_LoopRec *l = f->firstLoop;
  for (int i = 0; l && i < n; i++, l = l->next) {
    // Loop 0 takes edges[0] outright and the search starts at 1. With n of 2 both edges join the
    // same two vertices, and this is what gives each loop its own edge.
    if (i == 0) {
      l->e = edges[0];
    } else {
      for (int j = 1; j < n; j++) {
        if (QME_verts_in_edge(l->v, l->next->v, edges[j])) {
          l->e = edges[j];
          break;
        }
      }
    }
    if (!l->e) {
      QME_report_error();
      continue;
    }
    QME_radial_append(l->e, l);
  }

  check(QME_loop_cycle_validate(n, f->firstLoop));
  l = f->firstLoop;
  for (int i = 0; l && i < n; i++, l = l->next) {
    check(QME_verts_in_edge(l->v, l->next->v, l->e));
    check(l->e && QME_radial_length(l->e) == l->e->eulerCount + 1);
  }
  return f;
}

/* The loops of a radial cycle after the split of an edge: each uses its edge, holds its own
 * link, lies next to a loop of the other edge and joins distinct corners in a sound face. */
static void check_split_radial(QME_EdgeRec *e, QME_EdgeRec *other, int r)
{
  check(QME_cycle_validate(r, e->loop ? &e->loop->radialLink : nullptr));
  QME_LoopRec *l = e->loop;
  for (int i = 0; l && i < r; i++, l = QME_radial_next(l)) {
    check(l->e == e);
    check(l->radialLink.data == l);
    check(l->prev->e == other || l->next->e == other);
    check(QME_verts_in_edge(l->v, l->next->v, l->e));
    check(l->v != l->next->v);
    check(l->e != l->next->e);
    check(QME_loop_cycle_validate(int(l->f->len), l->f->firstLoop));
  }
}

/* Starts or extends the radial cycle held in *head with l's emptied link. */
static void add_to_new_radial(QME_CycleLink **head, QME_LoopRec *l)
{
  l->radialLink.next = l->radialLink.prev = nullptr;
  if (!*head) {
    *head = &l->radialLink;
    l->radialLink.next = l->radialLink.prev = &l->radialLink;
    return;
  }
  QME_cycle_append(*head, &l->radialLink);
}

// Puts a new vertex nv into e. Afterwards e runs from the far vertex ov to nv, the new edge ne
// runs from nv to v, and the faces on e gain a corner. Returns nv, with ne through r_e if asked
// for, or null when v is not an end of e.
QME_Vert *QME_split_edge_make_vert(QMesh *bm, QME_Vert *v, QME_EdgeRec *e, QME_EdgeRec **r_e)
{
  if (!QME_vert_in_edge(e, v)) {
    return nullptr;
  }
  QME_Vert *ov = QME_edge_other_vert(e, v);
  const int ov_len = QME_disk_length(ov);
  const int v_len = QME_disk_length(v);
  QME_Vert *nv = QME_add_vert(bm, v);
  if (!nv) {
    return nullptr;
  }
  QME_EdgeRec *ne = QME_add_edge(bm, nv, v, e);
  if (!ne) {
    return nullptr;
  }
  // The edge must leave the cycle of v while it still names v, because its links are looked up by
  // vertex. The length at v stays the same: it loses e and gains ne.
  QME_disk_remove_edge(e, v);
  QME_edge_swap_vert(e, v, nv);
  QME_disk_append_edge(e, nv);
  QME_disk_append_edge(ne, nv);
  QME_disk_append_edge(ne, v);
  check(QME_cycle_validate(ov_len, QME_disk_link(ov->edge, ov)));
  check(QME_cycle_validate(v_len, QME_disk_link(v->edge, v)));
  check(QME_cycle_validate(2, QME_disk_link(nv->edge, nv)));

  if (e->loop) {
    // Each loop on the old edge becomes one loop on e and one on ne, so both are checked against
    // this same length.
    const int r = QME_radial_length(e);
    QME_CycleLink *e_head = nullptr, *ne_head = nullptr;
    // Takes loops off until e has none. The new cycles grow under separate heads, because hooking
    // a loop back onto e in here would keep this going without end.
    while (e->loop) {
      QME_LoopRec *l = e->loop;
      l->f->len++;
      QME_radial_remove(l, e);
      QME_LoopRec *nl = QME_add_loop(bm, nv, nullptr, l->f, l);
      if (!nl) {
        QME_report_error();
        break;
      }
      nl->next = l->next;
      nl->prev = l;
      l->next->prev = nl;
      l->next = nl;
      // The direction of l decides. If l started at v, it now runs from v to nv on ne, and nl goes
      // on from nv to ov on e. If l started at ov, the two edges change places.
      if (QME_verts_in_edge(nl->v, nl->next->v, e)) {
        nl->e = e;
        l->e = ne;
        add_to_new_radial(&e_head, nl);
        add_to_new_radial(&ne_head, l);
      } else {
        check(QME_verts_in_edge(nl->v, nl->next->v, ne));
        nl->e = ne;
        l->e = e;
        add_to_new_radial(&ne_head, nl);
        add_to_new_radial(&e_head, l);
      }
    }
    e->loop = e_head ? static_cast<QME_LoopRec *>(e_head->data) : nullptr;
    ne->loop = ne_head ? static_cast<QME_LoopRec *>(ne_head->data) : nullptr;
    check_split_radial(e, ne, r);
    check_split_radial(ne, e, r);
  }
  if (r_e) {
    *r_e = ne;
  }
  return nv;
}

// Cuts f along a new edge between v1 and v2, which become corners of both parts. In a hexagon 0 to
// 5 with v1 = 0 and v2 = 3, f keeps 0, 1, 2, 3 and the new face takes 3, 4, 5, 0. r_l receives the
// new face's loop on the new edge.
QME_PolyRec *QME_split_face_make_edge(QMesh *bm, QME_PolyRec *f, QME_Vert *v1, QME_Vert *v2,
                                      QME_LoopRec **r_l)
{
  const int len = QME_loop_cycle_length(f->firstLoop);
  QME_LoopRec *lv1 = nullptr, *lv2 = nullptr;
  QME_LoopRec *l = f->firstLoop;
  for (int i = 0; l && i < len; i++, l = l->next) {
    if (l->v == v1) {
      lv1 = l;
    } else if (l->v == v2) {
      lv2 = l;
    }
  }
  // Refuses vertices that are not corners of f. It also refuses v1 equal to v2, as the first
  // branch above then takes the match and lv2 is not set.
  if (!lv1 || !lv2) {
    return nullptr;
  }
  QME_EdgeRec *e = QME_add_edge(bm, v1, v2, nullptr);
  if (!e) {
    return nullptr;
  }
  QME_disk_append_edge(e, v1);
  QME_disk_append_edge(e, v2);
  QME_PolyRec *f2 = QME_add_poly(bm, f);
  QME_LoopRec *l1 = QME_add_loop(bm, v2, e, f, lv2);
  QME_LoopRec *l2 = f2 ? QME_add_loop(bm, v1, e, f2, lv1) : nullptr;
  if (!f2 || !l1 || !l2) {
    QME_report_error();
    return nullptr;
  }
  // Both predecessors are read before relinking, since the writes to lv1->prev and lv2->prev below
  // replace them.
  QME_LoopRec *before_v1 = lv1->prev, *before_v2 = lv2->prev;
  before_v2->next = l1;
  l1->prev = before_v2;
  l1->next = lv1;
  lv1->prev = l1;
  before_v1->next = l2;
  l2->prev = before_v1;
  l2->next = lv2;
  lv2->prev = l2;
  f2->firstLoop = l2;
  f->firstLoop = l1;

  const int len2 = QME_loop_cycle_length(l2);
  l = l2;
  for (int i = 0; i < len2; i++, l = l->next) {
    // These corners still name f. QME_tessellate relies on the change, as it goes on with the face
    // its loop belongs to.
    l->f = f2;
  }
  QME_radial_append(e, l1);
  QME_radial_append(e, l2);
  f2->len = unsigned(len2);
  f->len = unsigned(QME_loop_cycle_length(l1));
  if (r_l) {
    *r_l = l2;
  }
  return f2;
}

// Removes kv and ke where kv joins just two edges: the chain ov, oe, kv, ke, tv becomes ov, oe,
// tv. Returns 1 when done, or 0 with nothing changed when refused.
int QME_join_edge_kill_vert(QMesh *bm, QME_EdgeRec *ke, QME_Vert *kv)
{
  if (!QME_vert_in_edge(ke, kv) || QME_disk_length(kv) != 2) {
    return 0;
  }
  QME_EdgeRec *oe = QME_disk_next_edge(ke, kv);
  QME_Vert *tv = QME_edge_other_vert(ke, kv);
  QME_Vert *ov = oe ? QME_edge_other_vert(oe, kv) : nullptr;
  // If oe also joined kv and tv, moving its end to tv would leave an edge with the same vertex at
  // both ends.
  if (!oe || !ov || QME_verts_in_edge(kv, tv, oe)) {
    return 0;
  }
  const int ov_len = QME_disk_length(ov);
  const int tv_len = QME_disk_length(tv);
  QME_disk_remove_edge(oe, kv);
  QME_edge_swap_vert(oe, kv, tv);
  QME_disk_append_edge(oe, tv);
  // Only tv's cycle has to let go of ke, since kv is freed together with it. The length at tv
  // stays the same: it gained oe and loses ke.
  QME_disk_remove_edge(ke, tv);

  const int r = QME_radial_length(ke);
  if (r > 0) {
    QME_LoopRec *l = ke->loop;
    for (int i = 0; i < r; i++, l = QME_radial_next(l)) {
      QME_PolyRec *f = l->f;
      l->prev->next = l->next;
      l->next->prev = l->prev;
      // A loop that ran from tv to kv takes the corner at tv with it, so the loop after it, at kv,
      // moves to tv. In the other direction the dropped loop is the one at kv, and no corner needs
      // a new vertex.
      if (l->next->v == kv) {
        l->next->v = tv;
      }
      f->len--;
      if (f->firstLoop == l) {
        f->firstLoop = l->next;
      }
    }
    if (grow_scratch(bm->loopScratch, bm->loopScratchLen, r, "QMesh Loop pointer array")) {
      // Stepping round the cycle reads links inside the loops, so the pointers are gathered before
      // the first loop is freed.
      l = ke->loop;
      for (int i = 0; i < r; i++, l = QME_radial_next(l)) {
        bm->loopScratch[i] = l;
      }
      for (int i = 0; i < r; i++) {
        QME_free_loop(bm, bm->loopScratch[i]);
      }
    } else {
      QME_report_error();
    }
    // With just two edges at kv, a face that passes along ke passes along oe too, so oe must carry
    // as many loops as ke did.
    check(QME_cycle_validate(r, oe->loop ? &oe->loop->radialLink : nullptr));
  }
  check(QME_cycle_validate(ov_len, QME_disk_link(ov->edge, ov)));
  check(QME_cycle_validate(tv_len, QME_disk_link(tv->edge, tv)));
  const int oe_r = QME_radial_length(oe);
  QME_LoopRec *l = oe->loop;
  for (int i = 0; l && i < oe_r; i++, l = QME_radial_next(l)) {
    check(QME_loop_cycle_validate(int(l->f->len), l->f->firstLoop));
  }

  QVI_list_unlink(&bm->verts, kv);
  QME_free_vert(bm, kv);
  QVI_list_unlink(&bm->edges, ke);
  QME_free_edge(bm, ke);
  return 1;
}

// Null means that f doesn't use e, and QME_join_faces_kill_edge then refuses the pair.
static QME_LoopRec *loop_of_face_on_edge(QME_PolyRec *f, const QME_EdgeRec *e)
{
  const int len = QME_loop_cycle_length(f->firstLoop);
  QME_LoopRec *l = f->firstLoop;
  for (int i = 0; l && i < len; i++, l = l->next) {
    if (l->e == e) {
      return l;
    }
  }
  return nullptr;
}

// Merges f2 into f1 across e, which must carry exactly two loops, one from each face, starting at
// different vertices. Returns f1, or null with nothing changed. On success f2, e and the two loops
// on e are freed, so callers must drop their pointers to them.
QME_PolyRec *QME_join_faces_kill_edge(QMesh *bm, QME_PolyRec *f1, QME_PolyRec *f2, QME_EdgeRec *e)
{
  if (!f1 || !f2 || f1 == f2 || !e) {
    return nullptr;
  }
  QME_LoopRec *l1 = loop_of_face_on_edge(f1, e);
  QME_LoopRec *l2 = loop_of_face_on_edge(f2, e);
  if (!l1 || !l2 || QME_radial_length(e) != 2 || l1->v == l2->v) {
    return nullptr;
  }
  // If the faces also shared an edge next to e, the merged ring would run along that edge and
  // straight back.
  if (QME_radial_has_face(l1->prev->e, f2) || QME_radial_has_face(l1->next->e, f2) ||
      QME_radial_has_face(l2->prev->e, f1) || QME_radial_has_face(l2->next->e, f1)) {
    return nullptr;
  }
  const int len1 = QME_loop_cycle_length(f1->firstLoop);
  const int len2 = QME_loop_cycle_length(f2->firstLoop);

  // Joins the rings past l1 and l2: the corners of f1 up to e, then those of f2 beyond it, then
  // back into f1. Two quads give 4 + 4 - 2 = 6 corners.
  l1->prev->next = l2->next;
  l2->next->prev = l1->prev;
  l2->prev->next = l1->next;
  l1->next->prev = l2->prev;
  // l1 is freed below, so the face must not keep it as its entry to the ring.
  if (f1->firstLoop == l1) {
    f1->firstLoop = l1->next;
  }
  check(QME_loop_cycle_validate(len1 + len2 - 2, f1->firstLoop));
  const int len = QME_loop_cycle_length(f1->firstLoop);
  QME_LoopRec *l = f1->firstLoop;
  for (int i = 0; i < len; i++, l = l->next) {
    l->f = f1;
  }
  f1->len = unsigned(len);
  check(QME_loop_cycle_validate(len, f1->firstLoop));

  QME_disk_remove_edge(e, e->v1);
  QME_disk_remove_edge(e, e->v2);
  QVI_list_unlink(&bm->edges, e);
  QVI_list_unlink(&bm->polys, f2);
  QME_free_edge(bm, e);
  QME_free_loop(bm, l1);
  QME_free_loop(bm, l2);
  // Just the face record goes, as the remaining loops of f2 now belong to f1.
  QME_free_poly(bm, f2);
  return f1;
}

// The corner at firstLoop stays first and the others follow in reverse. Returns 1 for a face
// without loops, and 0 when scratch memory runs out, before anything has changed.
int QME_reverse_face_loops(QMesh *bm, QME_PolyRec *f)
{
  const int n = QME_loop_cycle_length(f->firstLoop);
  if (n <= 0) {
    return 1;
  }
  if (!grow_scratch(bm->edgeScratch, bm->edgeScratchLen, n, "QMesh Edge pointer array")) {
    return 0;
  }
  QME_EdgeRec **edges = bm->edgeScratch;
  QME_LoopRec *l = f->firstLoop;
  for (int i = 0; i < n; i++, l = l->next) {
    QME_EdgeRec *e = l->e;
    e->eulerFlag = 0;
    e->eulerCount = QME_radial_length(e);
    // A loop's edge is the one to its next corner, so reversal gives the loops other edges. They
    // leave their radial cycles first and join those of the new edges at the end.
    QME_radial_remove(l, e);
    l->radialLink.next = l->radialLink.prev = nullptr;
    edges[i] = e;
  }
  l = f->firstLoop;
  for (int i = 0; i < n; i++) {
    // The swap turns l->next backwards, so the old value is kept for the step to the following
    // loop.
    QME_LoopRec *old_next = l->next;
    l->next = l->prev;
    l->prev = old_next;
    l = old_next;
  }
  l = f->firstLoop;
  // Both edges join the same two vertices, so the search below would give edges[0] to both loops.
  // They trade edges instead.
  if (n == 2) {
    l->e = edges[1];
    l->next->e = edges[0];
  } else {
    for (int i = 0; i < n; i++, l = l->next) {
      for (int j = 0; j < n; j++) {
        // In a triangle A, B, C with edges AB, BC and CA, loop A now runs to C and takes CA, C
        // takes BC and B takes AB.
        if (QME_verts_in_edge(l->v, l->next->v, edges[j])) {
          l->e = edges[j];
          break;
        }
      }
    }
  }
  l = f->firstLoop;
  for (int i = 0; i < n; i++, l = l->next) {
    QME_radial_append(l->e, l);
  }
  l = f->firstLoop;
  for (int i = 0; i < n; i++, l = l->next) {
    // An edge that lost a loop of this face has gained another one, so its length must be back at
    // the stored count.
    check(QME_cycle_validate(l->e->eulerCount, &l->e->loop->radialLink));
  }
  return 1;
}
