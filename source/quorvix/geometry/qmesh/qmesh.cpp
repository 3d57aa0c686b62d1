/* The legacy mesh-editing structure: records, element pools, the circular lists and the
 * consistency check. The Euler operators are in qmesh_euler.cpp. */
#include "QME_qmesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_mempool.h"

#include <climits>
#include <cstdio>
#include <cstring>

// Keeps the mesh as pooled vertex, edge, loop and face records tied together by rings: each edge
// sits in a disk ring at both of its ends, and each loop in its face's cycle and its edge's radial
// ring. The add functions only create records and count them; linking edges into disks and loops
// into radial rings is a separate step, and unlinking must come before a free. Editing runs
// between QME_edit_begin and QME_edit_end, which compares the running totals with the lists and
// then runs the full check. Failures are printed through QME_report_error, and the program goes
// on.
void QME_report_error(void)
{
  std::printf("QME modelling error!");
  // The message ends without a newline, so a line-buffered stdout would hold it back without this
  // flush.
  std::fflush(stdout);
}

/* ---- Structure ---- */

static QVI_Mempool *pool_for(size_t esize, int count)
{
  // A count of 0 or less becomes 1, so an empty mesh still gets a pool with room for one element.
  const size_t n = count < 1 ? 1 : size_t(count);
  return QVI_mempool_create(esize, n, n, false);
}

// The zeroed struct gives empty lists, zero totals and ids that start at 0. If one pool fails,
// QME_mesh_destroy takes the half-built mesh; its element loops then have nothing to visit.
QMesh *QME_mesh_create(int verts, int edges, int loops, int polys)
{
  QMesh *bm = MEM_calloc_struct<QMesh>("QMesh");
  if (!bm) {
    return nullptr;
  }
  bm->vertPool = pool_for(sizeof(QME_Vert), verts);
  bm->edgePool = pool_for(sizeof(QME_EdgeRec), edges);
  bm->loopPool = pool_for(sizeof(QME_LoopRec), loops);
  bm->polyPool = pool_for(sizeof(QME_PolyRec), polys);
  if (!bm->vertPool || !bm->edgePool || !bm->loopPool || !bm->polyPool) {
    QME_mesh_destroy(bm);
    return nullptr;
  }
  return bm;
}

// Clearing the pointers and lengths makes a second call do nothing, which begin, end and destroy
// rely on because each calls this whatever state the arrays are in.
static void free_scratch(QMesh *bm)
{
  void *arrays[4] = {bm->vertScratch, bm->edgeScratch, bm->loopScratch, bm->polyScratch};
  for (void *array : arrays) {
    if (array) {
      MEM_free_block(array);
    }
  }
  bm->vertScratch = nullptr;
  bm->edgeScratch = nullptr;
  bm->loopScratch = nullptr;
  bm->polyScratch = nullptr;
  bm->vertScratchLen = bm->edgeScratchLen = bm->loopScratchLen = bm->polyScratchLen = 0;
}

// Custom data blocks are released element by element while the sets that describe them still
// exist; the records themselves go with their pools. A null mesh is ignored.
void QME_mesh_destroy(QMesh *bm)
{
  if (!bm) {
    return;
  }
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
    CustomData_pool_block_release(&bm->vdata, &v->data);
  }
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    CustomData_pool_block_release(&bm->edata, &e->data);
  }
  for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    CustomData_pool_block_release(&bm->pdata, &f->data);
    // The length is taken before the walk, so a face without loops gives 0 steps, and a chain
    // broken by a null next is followed only as far as it reaches.
    const int len = QME_loop_cycle_length(f->firstLoop);
    QME_LoopRec *l = f->firstLoop;
    for (int i = 0; i < len; i++, l = l->next) {
      CustomData_pool_block_release(&bm->ldata, &l->data);
    }
  }
  CustomData_release_set(&bm->vdata, 0);
  CustomData_release_set(&bm->edata, 0);
  CustomData_release_set(&bm->pdata, 0);
  CustomData_release_set(&bm->ldata, 0);
  QVI_mempool_destroy(bm->vertPool);
  QVI_mempool_destroy(bm->edgePool);
  QVI_mempool_destroy(bm->loopPool);
  QVI_mempool_destroy(bm->polyPool);
  free_scratch(bm);
  MEM_free_block(bm);
}

// Returns 1 with all four arrays ready, or 0 with none of them: a partial allocation is undone.
int QME_edit_begin(QMesh *bm)
{
  // Arrays left by a session that was not ended are freed here, otherwise the new pointers would
  // overwrite and leak them.
  free_scratch(bm);
  bm->vertScratch = MEM_calloc_array<QME_Vert *>(1024, "QMesh scratch vert array");
  bm->edgeScratch = MEM_calloc_array<QME_EdgeRec *>(1024, "QMesh scratch edge array");
  bm->loopScratch = MEM_calloc_array<QME_LoopRec *>(1024, "QMesh scratch loop array");
  bm->polyScratch = MEM_calloc_array<QME_PolyRec *>(1024, "QMesh scratch poly array");
  if (!bm->vertScratch || !bm->edgeScratch || !bm->loopScratch || !bm->polyScratch) {
    free_scratch(bm);
    return 0;
  }
  bm->vertScratchLen = bm->edgeScratchLen = bm->loopScratchLen = bm->polyScratchLen = 1024;
  return 1;
}

// Loops have no list of their own, so only vertices, edges and faces are compared with their
// totals. A mismatch is reported without skipping the check that follows.
void QME_edit_end(QMesh *bm)
{
  const int totvert = QVI_list_count(&bm->verts);
  const int totedge = QVI_list_count(&bm->edges);
  const int totpoly = QVI_list_count(&bm->polys);
  free_scratch(bm);
  if (totvert != bm->totvert || totedge != bm->totedge || totpoly != bm->totpoly) {
    QME_report_error();
  }
  // With halt set, a failed condition is printed inside the check and once more here.
  if (!QME_mesh_check(bm, 1)) {
    QME_report_error();
  }
}

/* ---- Elements ---- */

/* The block of a new element: a copy of the example's, else the set's defaults. */
static void block_for(CustomData *set, const void *example_block, void **block)
{
  *block = nullptr;
  // An example whose own block is null also arrives here as null, so its copy gets the defaults.
  if (example_block) {
    CustomData_pool_block_copy_named(set, set, example_block, block);
  } else {
    CustomData_pool_block_set_defaults(set, block);
  }
}

// From the example come only the position and the custom data; flags, weight and edge stay zero.
// Without one the vertex lies at the origin.
QME_Vert *QME_add_vert(QMesh *bm, const QME_Vert *example)
{
  QME_Vert *v = static_cast<QME_Vert *>(QVI_mempool_get_zeroed(bm->vertPool));
  if (!v) {
    return nullptr;
  }
  // The counter is not lowered when a vertex is freed, so an id is not handed out again while it
  // counts up.
  v->id = bm->nextVertId++;
  if (example) {
    std::memcpy(v->co, example->co, sizeof(v->co));
  }
  QVI_list_push_back(&bm->verts, v);
  block_for(&bm->vdata, example ? example->data : nullptr, &v->data);
  bm->totvert++;
  return v;
}

QME_Vert *QME_make_vert(QMesh *bm, const float co[3])
{
  QME_Vert *v = QME_add_vert(bm, nullptr);
  if (v) {
    std::memcpy(v->co, co, sizeof(v->co));
  }
  return v;
}

// Sets the two ends but joins neither vertex's disk; QME_disk_append_edge must follow for each
// end, or the consistency check fails.
QME_EdgeRec *QME_add_edge(QMesh *bm, QME_Vert *v1, QME_Vert *v2, const QME_EdgeRec *example)
{
  QME_EdgeRec *e = static_cast<QME_EdgeRec *>(QVI_mempool_get_zeroed(bm->edgePool));
  if (!e) {
    return nullptr;
  }
  e->id = bm->nextEdgeId++;
  e->v1 = v1;
  e->v2 = v2;
  // Ring links point at other links, not at edges. This back pointer is how QME_disk_next_edge
  // gets from a link to its edge.
  e->diskLink1.data = e;
  e->diskLink2.data = e;
  QVI_list_push_back(&bm->edges, e);
  block_for(&bm->edata, example ? example->data : nullptr, &e->data);
  bm->totedge++;
  return e;
}

// The new loop is in no list: it can be reached only once the caller links it into a face cycle
// and a radial ring. Its next and prev are still null here.
QME_LoopRec *QME_add_loop(QMesh *bm, QME_Vert *v, QME_EdgeRec *e, QME_PolyRec *f,
                          const QME_LoopRec *example)
{
  QME_LoopRec *l = static_cast<QME_LoopRec *>(QVI_mempool_get_zeroed(bm->loopPool));
  if (!l) {
    return nullptr;
  }
  l->id = bm->nextLoopId++;
  l->radialLink.data = l;
  l->v = v;
  l->e = e;
  l->f = f;
  block_for(&bm->ldata, example ? example->data : nullptr, &l->data);
  bm->totloop++;
  return l;
}

// The face starts with a null firstLoop and fails the consistency check until a cycle of at least
// two loops is attached.
QME_PolyRec *QME_add_poly(QMesh *bm, const QME_PolyRec *example)
{
  QME_PolyRec *f = static_cast<QME_PolyRec *>(QVI_mempool_get_zeroed(bm->polyPool));
  if (!f) {
    return nullptr;
  }
  f->id = bm->nextPolyId++;
  QVI_list_push_back(&bm->polys, f);
  block_for(&bm->pdata, example ? example->data : nullptr, &f->data);
  bm->totpoly++;
  return f;
}

// Does not take v out of bm->verts or out of its edges. The list links lie inside the record, so
// unlink it before it returns to the pool.
void QME_free_vert(QMesh *bm, QME_Vert *v)
{
  bm->totvert--;
  CustomData_pool_block_release(&bm->vdata, &v->data);
  QVI_mempool_put(bm->vertPool, v);
}

// The edge must already be out of bm->edges and both disks, since neighbouring links would
// otherwise point into a returned record.
void QME_free_edge(QMesh *bm, QME_EdgeRec *e)
{
  bm->totedge--;
  CustomData_pool_block_release(&bm->edata, &e->data);
  QVI_mempool_put(bm->edgePool, e);
}

// The face's loops are not freed with it; they need QME_free_loop, and must be fetched before
// firstLoop is gone.
void QME_free_poly(QMesh *bm, QME_PolyRec *f)
{
  bm->totpoly--;
  CustomData_pool_block_release(&bm->pdata, &f->data);
  QVI_mempool_put(bm->polyPool, f);
}

// Take the loop out of its face cycle and its radial ring first; both keep pointers to this
// record.
void QME_free_loop(QMesh *bm, QME_LoopRec *l)
{
  bm->totloop--;
  CustomData_pool_block_release(&bm->ldata, &l->data);
  QVI_mempool_put(bm->loopPool, l);
}

/* ---- Circular lists ---- */

void QME_cycle_append(QME_CycleLink *head, QME_CycleLink *link)
{
  // A null next marks a head that is not in a ring yet, so the two links form a ring of two.
  // Otherwise the link goes just before head, at the end of the ring: A, B plus C becomes A, B, C.
  if (!head->next) {
    head->next = head->prev = link;
    link->next = link->prev = head;
    return;
  }
  link->prev = head->prev;
  link->next = head;
  head->prev->next = link;
  head->prev = link;
}

/* Both kinds of circular list link through next and prev. */
template <typename T> static int cycle_length(const T *head)
{
  if (!head) {
    return 0;
  }
  int len = 0;
  const T *c = head;
  do {
    // A damaged chain that circles without coming back to head would never end; the count stops
    // here and -1 reports it.
    if (len == INT_MAX) {
      return -1;
    }
    len++;
    c = c->next;
  } while (c && c != head);
  return len;
}

// Walks len steps both ways, and each walk must finish on head, which tests next and prev alike.
// In a ring of 3 with len 2, forward stops on the third link and the result is 0. A len of 0 or
// less passes without looking at head.
template <typename T> static int cycle_validate(int len, const T *head)
{
  if (len <= 0) {
    return 1;
  }
  if (!head) {
    return 0;
  }
  const T *forward = head, *backward = head;
  for (int i = 0; i < len; i++) {
    forward = forward ? forward->next : nullptr;
    backward = backward ? backward->prev : nullptr;
  }
  return forward == head && backward == head;
}

int QME_cycle_length(const QME_CycleLink *head)
{
  return cycle_length(head);
}

// Returns 1 only if link was found in head's ring. A caller that keeps a pointer to the ring's
// start must move it off the removed element itself, as the disk and radial removals do.
int QME_cycle_remove(QME_CycleLink *head, QME_CycleLink *link)
{
  const int len = QME_cycle_length(head);
  if (len <= 0) {
    return 0;
  }
  if (len == 1) {
    if (head != link) {
      return 0;
    }
    head->next = head->prev = nullptr;
    return 1;
  }
  QME_CycleLink *c = head;
  for (int i = 0; i < len; i++, c = c->next) {
    if (c == link) {
      // Only the neighbours are rewired; link keeps its old next and prev until it is appended
      // elsewhere or cleared.
      link->prev->next = link->next;
      link->next->prev = link->prev;
      return 1;
    }
  }
  return 0;
}

int QME_cycle_validate(int len, const QME_CycleLink *head)
{
  return cycle_validate(len, head);
}

int QME_loop_cycle_length(const QME_LoopRec *first)
{
  return cycle_length(first);
}

int QME_loop_cycle_validate(int len, const QME_LoopRec *first)
{
  return cycle_validate(len, first);
}

/* ---- Disk and radial cycles ---- */

int QME_vert_in_edge(const QME_EdgeRec *e, const QME_Vert *v)
{
  return e && v && (e->v1 == v || e->v2 == v);
}

int QME_verts_in_edge(const QME_Vert *a, const QME_Vert *b, const QME_EdgeRec *e)
{
  return e && ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a));
}

QME_Vert *QME_edge_other_vert(const QME_EdgeRec *e, const QME_Vert *v)
{
  if (e->v1 == v) {
    return e->v2;
  }
  if (e->v2 == v) {
    return e->v1;
  }
  return nullptr;
}

// Replaces one end of e and clears that end's link. Remove e from old_v's disk first, because the
// old neighbours would still point at the cleared link, and append it to new_v's disk afterwards.
int QME_edge_swap_vert(QME_EdgeRec *e, const QME_Vert *old_v, QME_Vert *new_v)
{
  // Looked up before the ends change, since the link is found by comparing with old_v.
  QME_CycleLink *link = QME_disk_link(e, old_v);
  if (!link) {
    return 0;
  }
  if (e->v1 == old_v) {
    e->v1 = new_v;
  } else {
    e->v2 = new_v;
  }
  link->next = link->prev = nullptr;
  return 1;
}

// An edge is in two disks at once, so the vertex decides which of its two links is meant. Null
// means v is not an end of e.
QME_CycleLink *QME_disk_link(QME_EdgeRec *e, const QME_Vert *v)
{
  if (!e) {
    return nullptr;
  }
  if (e->v1 == v) {
    return &e->diskLink1;
  }
  if (e->v2 == v) {
    return &e->diskLink2;
  }
  return nullptr;
}

// An edge alone in its disk returns itself; null means that e does not touch v or is not linked
// there.
QME_EdgeRec *QME_disk_next_edge(QME_EdgeRec *e, const QME_Vert *v)
{
  QME_CycleLink *link = QME_disk_link(e, v);
  if (!link || !link->next) {
    return nullptr;
  }
  return static_cast<QME_EdgeRec *>(link->next->data);
}

int QME_disk_length(const QME_Vert *v)
{
  if (!v->edge) {
    return 0;
  }
  if (!QME_vert_in_edge(v->edge, v)) {
    QME_report_error();
    return 0;
  }
  return QME_cycle_length(QME_disk_link(v->edge, v));
}

// e must already have v as an end, otherwise nothing changes and 0 is returned.
int QME_disk_append_edge(QME_EdgeRec *e, QME_Vert *v)
{
  QME_CycleLink *link = QME_disk_link(e, v);
  if (!link) {
    return 0;
  }
  QME_CycleLink *head = QME_disk_link(v->edge, v);
  // No head means v has no edge, or its edge does not touch it. The second case is reported, and
  // in both e starts a new disk, linked to itself as a ring of one.
  if (!head) {
    if (v->edge) {
      QME_report_error();
    }
    v->edge = e;
    link->next = link->prev = link;
    return 1;
  }
  QME_cycle_append(head, link);
  return 1;
}

void QME_disk_remove_edge(QME_EdgeRec *e, QME_Vert *v)
{
  QME_CycleLink *head = QME_disk_link(v->edge, v);
  QME_CycleLink *link = QME_disk_link(e, v);
  if (!head || !link) {
    return;
  }
  // v->edge is moved on while e is still in the ring, because its successor is read through e's
  // link. With disk A, B and v->edge at A, v->edge becomes B and then A is cut out.
  if (QME_cycle_length(head) == 1) {
    v->edge = nullptr;
  } else if (v->edge == e) {
    v->edge = QME_disk_next_edge(e, v);
  }
  QME_cycle_remove(head, link);
}

static int flag_matches(const QME_EdgeRec *e, int eflag, int tflag)
{
  // The flags are compared for equality, not as bits: a toolFlag of 3 does not match a tflag of 1.
  // With both arguments 0, edges whose eulerFlag is 0 match.
  return tflag ? e->toolFlag == tflag : e->eulerFlag == eflag;
}

// The search begins after e and stops on coming back to it, so e itself is not returned even if it
// matches. Asking for both kinds of flag gives null.
QME_EdgeRec *QME_disk_next_flagged(QME_EdgeRec *e, QME_Vert *v, int eflag, int tflag)
{
  if (eflag && tflag) {
    return nullptr;
  }
  const int len = QME_cycle_length(QME_disk_link(e, v));
  QME_EdgeRec *cur = QME_disk_next_edge(e, v);
  for (int i = 0; cur && cur != e && i < len; i++) {
    if (flag_matches(cur, eflag, tflag)) {
      return cur;
    }
    cur = QME_disk_next_edge(cur, v);
  }
  return nullptr;
}

// Unlike QME_disk_next_flagged, this also tests the edge it starts from.
int QME_disk_count_flagged(const QME_Vert *v, int eflag, int tflag)
{
  if ((eflag && tflag) || !v->edge) {
    return 0;
  }
  const int len = QME_disk_length(v);
  int count = 0;
  QME_EdgeRec *cur = v->edge;
  for (int i = 0; cur && i < len; i++) {
    count += flag_matches(cur, eflag, tflag);
    cur = QME_disk_next_edge(cur, v);
  }
  return count;
}

int QME_disk_has_edge(const QME_Vert *v, const QME_EdgeRec *e)
{
  if (!v->edge) {
    return 0;
  }
  const int len = QME_disk_length(v);
  QME_EdgeRec *cur = v->edge;
  for (int i = 0; cur && i < len; i++) {
    if (cur == e) {
      return 1;
    }
    cur = QME_disk_next_edge(cur, v);
  }
  return 0;
}

// Leaves l->e alone; it has to name this same edge, which the consistency check verifies for
// e->loop.
void QME_radial_append(QME_EdgeRec *e, QME_LoopRec *l)
{
  if (!e->loop) {
    e->loop = l;
    l->radialLink.next = l->radialLink.prev = &l->radialLink;
    return;
  }
  QME_cycle_append(&e->loop->radialLink, &l->radialLink);
}

void QME_radial_remove(QME_LoopRec *l, QME_EdgeRec *e)
{
  if (!e->loop) {
    return;
  }
  QME_CycleLink *head = &e->loop->radialLink;
  if (QME_cycle_length(head) == 1) {
    e->loop = nullptr;
  } else if (e->loop == l) {
    // As in the disk, the successor is read before the ring is cut, so e->loop does not stay on
    // the removed loop.
    e->loop = QME_radial_next(l);
  }
  QME_cycle_remove(head, &l->radialLink);
}

// On an edge with a single face the loop returns itself, which is how callers recognise an open
// boundary.
QME_LoopRec *QME_radial_next(const QME_LoopRec *l)
{
  return l->radialLink.next ? static_cast<QME_LoopRec *>(l->radialLink.next->data) : nullptr;
}

int QME_radial_length(const QME_EdgeRec *e)
{
  return e->loop ? QME_cycle_length(&e->loop->radialLink) : 0;
}

int QME_radial_has_face(const QME_EdgeRec *e, const QME_PolyRec *f)
{
  const int len = QME_radial_length(e);
  const QME_LoopRec *l = e->loop;
  for (int i = 0; l && i < len; i++, l = QME_radial_next(l)) {
    if (l->f == f) {
      return 1;
    }
  }
  return 0;
}

/* ---- Consistency check ----
 * Edges first (ends, links, loop), then each vertex's disk against its counted edges, then
 * every face's loop cycle, counting the loops per edge, then each edge's radial cycle against
 * that count. The counts live in the operators' scratch fields, which every operator sets before
 * it reads them: a tool's flags must survive the check that ends each of its edit sessions. */

#define CHECK_OR_HALT(condition)                                                                   \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      QME_report_error();                                                                          \
      if (halt) {                                                                                  \
        return 0;                                                                                  \
      }                                                                                            \
    }                                                                                              \
  } while (0)

// With halt 0 each failure is printed and the result is still 1, so only a call with halt set
// tells by its return value whether the mesh holds together.
int QME_mesh_check(QMesh *bm, int halt)
{
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    CHECK_OR_HALT(e->v1 && e->v2 && e->v1 != e->v2);
    CHECK_OR_HALT(e->diskLink1.data == e && e->diskLink2.data == e);
    CHECK_OR_HALT(!e->loop || e->loop->e == e);
  }
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
    v->eulerCount = 0;
  }
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    if (e->v1) {
      e->v1->eulerCount++;
    }
    if (e->v2) {
      e->v2->eulerCount++;
    }
  }
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
    if (v->eulerCount == 0) {
      continue;
    }
    const bool has_edge = v->edge && QME_vert_in_edge(v->edge, v);
    CHECK_OR_HALT(has_edge);
    // Needed when halt is 0: the macro then falls through, and the walk below must not start from
    // a missing or foreign edge.
    if (!has_edge) {
      continue;
    }
    // The disk must close after as many steps as edges name v. With three such edges but a disk of
    // two, three steps end on the second link and the test fails.
    const bool valid = QME_cycle_validate(v->eulerCount, QME_disk_link(v->edge, v));
    CHECK_OR_HALT(valid);
    if (!valid) {
      continue;
    }
    QME_EdgeRec *cur = v->edge;
    for (int i = 0; i < v->eulerCount; i++) {
      CHECK_OR_HALT(QME_vert_in_edge(cur, v));
      cur = QME_disk_next_edge(cur, v);
      if (!cur) {
        break;
      }
    }
  }
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    CHECK_OR_HALT(e->v1 && e->v2 && QME_disk_has_edge(e->v1, e) && QME_disk_has_edge(e->v2, e));
    // Reset before the face pass, which adds one for each loop that uses the edge.
    e->eulerCount = 0;
  }
  for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    const int len = QME_loop_cycle_length(f->firstLoop);
    f->eulerCount = len;
    // A face of two corners is accepted; an empty face (0) or an endless cycle (-1) fails.
    CHECK_OR_HALT(len >= 2);
    QME_LoopRec *l = f->firstLoop;
    for (int i = 0; l && i < len; i++, l = l->next) {
      // A loop's edge must run from its own vertex to the next loop's vertex, in either direction
      // of v1 and v2.
      CHECK_OR_HALT(l->next && QME_verts_in_edge(l->v, l->next->v, l->e));
      CHECK_OR_HALT(l->radialLink.data == l);
      CHECK_OR_HALT(l->e && l->e->loop);
      CHECK_OR_HALT(l->f == f);
      if (l->e) {
        l->e->eulerCount++;
      }
    }
  }
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    if (e->loop) {
      // An edge used by two loops has a count of 2, so its radial ring must close in two steps.
      CHECK_OR_HALT(QME_cycle_validate(e->eulerCount, &e->loop->radialLink));
    }
  }
  return 1;
}
