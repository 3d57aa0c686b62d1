#include "QVI_scanfill.h"

#include "QVI_error.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

ListBase fillvertbase = {nullptr, nullptr};
ListBase filledgebase = {nullptr, nullptr};
ListBase fillfacebase = {nullptr, nullptr};

/* Projection axes of the current fill: every 2-D test uses (co[cox], co[coy]). */
static short cox = 0, coy = 1;

/* Two positions closer than this in every coordinate count as one place. */
static const float qvi_fill_limit = 0.00003f;

enum {
  QVI_FILL_BLOCK_SIZE = 16384,
  QVI_FILL_MAX_EDGES = 251, /* what an 8-bit edge count leaves room for during the sweep */
  QVI_FILL_COLLAPSED = 255,
  QVI_FILL_MADE = 2,         /* flag of edges and faces the filler makes */
  QVI_FILL_FLOOD_PASSES = 8, /* flood or cut passes before the table takes over */
};

/* One connected polygon group (or several merged because their bounds overlap). */
struct ScanFillPoly {
  int edges, verts;
  float min[3], max[3]; /* 2-D bounds: only [cox] and [coy] are used */
  short f;              /* 1 when some vertex has more than two edges */
  short _pad;
  int nr;
};

/* A vertex of the sweep with the edges that start at it, ordered left to right. */
struct ScanFillVert {
  EditMeshVert *vert;
  ListBase edges;
};

/* ---- Block store ----
 * Records are carved from zero-filled blocks so that a fill with many thousands of records
 * costs a handful of allocations, and the end call frees them all at once. */

struct FillBlockLink {
  FillBlockLink *next, *prev;
  void *block;
};

static ListBase qvi_fill_blocks = {nullptr, nullptr};
static unsigned char *qvi_fill_block = nullptr;
static size_t qvi_fill_offset = 0;

static void *qvi_fill_alloc(size_t size)
{
  /* Rounded to pointer alignment, not 4: the records hold pointers on this 64-bit build. */
  size = (size + alignof(void *) - 1) & ~(alignof(void *) - 1);
  if (qvi_fill_block == nullptr || qvi_fill_offset + size >= QVI_FILL_BLOCK_SIZE) {
    FillBlockLink *link = MEM_calloc_struct<FillBlockLink>("newmem");
    void *block = MEM_alloc_block_zeroed(QVI_FILL_BLOCK_SIZE, "newmem");
    if (link == nullptr || block == nullptr) {
      if (link != nullptr) {
        MEM_free_block(link);
      }
      if (block != nullptr) {
        MEM_free_block(block);
      }
      return nullptr;
    }
    link->block = block;
    QVI_list_push_back(&qvi_fill_blocks, link);
    qvi_fill_block = static_cast<unsigned char *>(block);
    qvi_fill_offset = 0;
  }
  void *record = qvi_fill_block + qvi_fill_offset;
  qvi_fill_offset += size;
  return record;
}

void QVI_scanfill_end(void)
{
  FillBlockLink *link = static_cast<FillBlockLink *>(qvi_fill_blocks.first);
  while (link != nullptr) {
    FillBlockLink *next = link->next;
    MEM_free_block(link->block);
    MEM_free_block(link);
    link = next;
  }
  qvi_fill_blocks.first = qvi_fill_blocks.last = nullptr;
  qvi_fill_block = nullptr;
  qvi_fill_offset = 0;
  fillvertbase.first = fillvertbase.last = nullptr;
  filledgebase.first = filledgebase.last = nullptr;
  fillfacebase.first = fillfacebase.last = nullptr;
}

EditMeshVert *QVI_scanfill_add_vert(const float co[3])
{
  if (co == nullptr) {
    return nullptr;
  }
  EditMeshVert *eve = static_cast<EditMeshVert *>(qvi_fill_alloc(sizeof(EditMeshVert)));
  if (eve == nullptr) {
    return nullptr;
  }
  QVI_v3_copy(eve->co, co);
  QVI_list_push_back(&fillvertbase, eve);
  return eve;
}

/* An edge that is in no list yet. */
static EditMeshEdge *qvi_fill_new_edge(EditMeshVert *v1, EditMeshVert *v2)
{
  EditMeshEdge *eed = static_cast<EditMeshEdge *>(qvi_fill_alloc(sizeof(EditMeshEdge)));
  if (eed != nullptr) {
    eed->v1 = v1;
    eed->v2 = v2;
  }
  return eed;
}

EditMeshEdge *QVI_scanfill_add_edge(EditMeshVert *v1, EditMeshVert *v2)
{
  if (v1 == nullptr || v2 == nullptr) {
    return nullptr;
  }
  EditMeshEdge *eed = qvi_fill_new_edge(v1, v2);
  if (eed != nullptr) {
    QVI_list_push_back(&filledgebase, eed);
  }
  return eed;
}

static void qvi_fill_add_face(EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3, short mat_nr)
{
  EditMeshFace *efa = static_cast<EditMeshFace *>(qvi_fill_alloc(sizeof(EditMeshFace)));
  if (efa == nullptr) {
    return;
  }
  efa->v1 = v1;
  efa->v2 = v2;
  efa->v3 = v3;
  efa->flag = QVI_FILL_MADE;
  efa->mat_nr = mat_nr;
  QVI_list_push_back(&fillfacebase, efa);
}

/* ---- Small helpers ---- */

static float qvi_x(const EditMeshVert *v)
{
  return v->co[cox];
}

static float qvi_y(const EditMeshVert *v)
{
  return v->co[coy];
}

static bool qvi_fill_same_place(const float a[3], const float b[3])
{
  return std::fabs(a[0] - b[0]) < qvi_fill_limit && std::fabs(a[1] - b[1]) < qvi_fill_limit &&
         std::fabs(a[2] - b[2]) < qvi_fill_limit;
}

/* The counts saturate rather than wrap: a wrapped count would make a busy vertex look loose and
 * cut its edges. */
static void qvi_count_raise(EditMeshVert *v)
{
  if (v->edge_count < 255) {
    v->edge_count++;
  }
}

static void qvi_count_drop(EditMeshVert *v)
{
  if (v->edge_count > 0) {
    v->edge_count--;
  }
}

/* ---- Sweep of one group ----
 * 1. Edges of zero 2-D length collapse one end onto the other.
 * 2. The remaining vertices are sorted top to bottom, left to right, and every edge is hung
 *    from its upper end, its edges ordered left to right.
 * 3. Each vertex in turn cuts triangles off its two leftmost edges; a vertex further down that
 *    lies inside such a triangle is first joined to it by a new edge, so that no triangle
 *    covers a hole or a notch. */

/* Sort order: y descending, then x ascending. */
static int qvi_fill_compare_scan(const void *a, const void *b)
{
  const EditMeshVert *va = static_cast<const ScanFillVert *>(a)->vert;
  const EditMeshVert *vb = static_cast<const ScanFillVert *>(b)->vert;
  if (qvi_y(va) < qvi_y(vb)) {
    return 1;
  }
  if (qvi_y(va) > qvi_y(vb)) {
    return -1;
  }
  if (qvi_x(va) > qvi_x(vb)) {
    return 1;
  }
  if (qvi_x(va) < qvi_x(vb)) {
    return -1;
  }
  return 0;
}

/* The scan vertex at the 2-D place of v, or null. */
static ScanFillVert *qvi_fill_search(ScanFillVert *sc, int len, const EditMeshVert *v)
{
  const float x = qvi_x(v), y = qvi_y(v);
  int low = 0, high = len - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const EditMeshVert *m = sc[mid].vert;
    if (qvi_y(m) == y && qvi_x(m) == x) {
      return &sc[mid];
    }
    if (y > qvi_y(m) || (y == qvi_y(m) && x < qvi_x(m))) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return nullptr;
}

/* Left-to-right order of the edges leaving one scan vertex (a above b). */
static float qvi_fill_edge_key(const EditMeshEdge *eed)
{
  const EditMeshVert *a = eed->v1, *b = eed->v2;
  if (qvi_y(a) == qvi_y(b)) {
    return (qvi_x(b) - qvi_x(a)) * 1.0e10f;
  }
  return (qvi_x(a) - qvi_x(b)) / (qvi_y(b) - qvi_y(a));
}

enum { QVI_FILL_ATTACHED = 1, QVI_FILL_DUPLICATE = 0, QVI_FILL_NOT_FOUND = -1 };

/* Hangs eed from its upper end; *entry (when given) receives that end's scan vertex. An edge
 * that repeats one already there is left out. */
static int qvi_fill_attach(ScanFillVert *sc, int len, EditMeshEdge *eed, ScanFillVert **entry)
{
  if (qvi_y(eed->v1) < qvi_y(eed->v2) ||
      (qvi_y(eed->v1) == qvi_y(eed->v2) && qvi_x(eed->v1) > qvi_x(eed->v2))) {
    EditMeshVert *swap = eed->v1;
    eed->v1 = eed->v2;
    eed->v2 = swap;
  }
  ScanFillVert *s = qvi_fill_search(sc, len, eed->v1);
  if (entry != nullptr) {
    *entry = s;
  }
  if (s == nullptr) {
    std::printf("Error in search edge: %p\n", static_cast<void *>(eed));
    return QVI_FILL_NOT_FOUND;
  }
  const float key = qvi_fill_edge_key(eed);
  EditMeshEdge *ed = static_cast<EditMeshEdge *>(s->edges.first);
  for (; ed != nullptr; ed = ed->next) {
    if (ed->v2 == eed->v2) {
      return QVI_FILL_DUPLICATE;
    }
    if (qvi_fill_edge_key(ed) > key) {
      break;
    }
  }
  QVI_list_insert_before(&s->edges, ed, eed);
  return QVI_FILL_ATTACHED;
}

/* A collapsed end stands for the scan vertex at its place (they share x and y exactly). Returns
 * false when no scan vertex is there. */
static bool qvi_fill_resolve_end(ScanFillVert *sc, int len, EditMeshVert **end)
{
  if ((*end)->fill_flag != QVI_FILL_COLLAPSED) {
    return true;
  }
  ScanFillVert *s = qvi_fill_search(sc, len, *end);
  if (s == nullptr) {
    return false;
  }
  *end = s->vert;
  return true;
}

/* Takes eed out of the sweep; a count of 1 is kept, so that the other edges at that vertex
 * still see it as the end of a chain. */
static void qvi_fill_remove(ScanFillVert *s, EditMeshEdge *eed)
{
  QVI_list_unlink(&s->edges, eed);
  QVI_list_push_back(&filledgebase, eed);
  if (eed->v1->edge_count > 1) {
    eed->v1->edge_count--;
  }
  if (eed->v2->edge_count > 1) {
    eed->v2->edge_count--;
  }
}

/* Gives an edge of the sweep back to filledgebase once a face has used it. */
static void qvi_fill_return(ScanFillVert *s, EditMeshEdge *eed)
{
  QVI_list_unlink(&s->edges, eed);
  QVI_list_push_back(&filledgebase, eed);
  eed->v2->fill_flag = 0;
  qvi_count_drop(eed->v1);
  qvi_count_drop(eed->v2);
}

/* Which side of the line from b to a the point (px, py) lies: not negative on the triangle's
 * side. */
static float qvi_fill_side_at(const EditMeshVert *a, const EditMeshVert *b, float px, float py)
{
  return (qvi_x(a) - qvi_x(b)) * (qvi_y(b) - py) + (qvi_y(b) - qvi_y(a)) * (qvi_x(b) - px);
}

/* P inside the triangle (c1, c2, c3) or on an edge of it, the corners themselves excluded. */
static bool qvi_fill_inside(const EditMeshVert *p, const EditMeshVert *c1, const EditMeshVert *c2,
                            const EditMeshVert *c3)
{
  const EditMeshVert *pairs[3][2] = {{c2, c1}, {c3, c2}, {c1, c3}};
  for (const auto &pair : pairs) {
    const EditMeshVert *a = pair[0], *b = pair[1];
    const float d = qvi_fill_side_at(a, b, qvi_x(p), qvi_y(p));
    if (d < 0.0f) {
      return false;
    }
    if (d == 0.0f) {
      if ((qvi_x(p) == qvi_x(b) && qvi_y(p) == qvi_y(b)) ||
          (qvi_x(p) == qvi_x(a) && qvi_y(p) == qvi_y(a))) {
        return false;
      }
    }
  }
  return true;
}

/* ---- Inner search ----
 * Before cutting a triangle off, the sweep looks for the first unreached vertex below (in scan
 * order) that lies in it. Tested point by point over every vertex down to the triangle's lowest
 * corner, that is quadratic where a long edge faces a finely cut curve, as in text at a high
 * resolution. A k-d tree over the scan vertices answers it instead: each node holds its
 * points' 2-D bounds and the range of their scan positions, and is skipped when one of the
 * triangle's side tests fails at the corner of its bounds that is best for that side. The skip
 * never loses a point the plain test would take: a side test is a rounded linear function of
 * x and of y, and rounding keeps order, so over a box its largest value is at that corner.
 * Boxes that hold two rows of equal y (a comb's tips and gaps) pass all three tests beyond a
 * thin triangle's tip without touching it, so the first rows of the search are taken one at a
 * time: along a row each side test's passing points are one end of it, found by binary
 * search. */

enum {
  QVI_FILL_PLAIN_SEARCH = 32, /* vertices tested one by one before the rows and the tree */
  QVI_FILL_ROW_SEARCHES = 4,  /* rows searched one at a time before the tree is asked */
  QVI_FILL_SHORT_ROW = 8,     /* rows up to this long are tested point by point */
  QVI_FILL_LEAF = 8,          /* most points in a leaf of the tree */
};

struct ScanFillNode {
  float min[2], max[2]; /* (x, y) bounds of the node's points */
  int first, last;      /* smallest and largest scan position among them */
};

/* A scan vertex's 2-D place beside its scan position, so that building the tree does not chase
 * the vertex records. */
struct ScanFillPoint {
  float co[2];
  int at;
};

struct ScanFillTree {
  const ScanFillVert *sc;
  int len;
  bool wanted;           /* not built yet, and may be */
  ScanFillNode *nodes;   /* node k has children 2k and 2k + 1; the root is 1 */
  ScanFillPoint *points; /* each node's a run of them */
  int *row_end;          /* per scan position, where its row of equal y ends */
};

/* The split axis comes from the node's cell (its parent's cell cut at the median), which needs
 * no pass over the points; the bounds kept for the search are the points' own, gathered from
 * the leaves up. */
static void qvi_fill_tree_build(ScanFillTree *tree, int k, int lo, int hi, const float cell_min[2],
                                const float cell_max[2])
{
  ScanFillNode *node = &tree->nodes[k];
  if (hi - lo <= QVI_FILL_LEAF) {
    node->min[0] = node->max[0] = tree->points[lo].co[0];
    node->min[1] = node->max[1] = tree->points[lo].co[1];
    node->first = node->last = tree->points[lo].at;
    for (int i = lo + 1; i < hi; i++) {
      const ScanFillPoint &p = tree->points[i];
      for (int axis = 0; axis < 2; axis++) {
        node->min[axis] = p.co[axis] < node->min[axis] ? p.co[axis] : node->min[axis];
        node->max[axis] = p.co[axis] > node->max[axis] ? p.co[axis] : node->max[axis];
      }
      node->first = p.at < node->first ? p.at : node->first;
      node->last = p.at > node->last ? p.at : node->last;
    }
    return;
  }
  const int axis = cell_max[0] - cell_min[0] >= cell_max[1] - cell_min[1] ? 0 : 1;
  const int mid = lo + (hi - lo) / 2;
  std::nth_element(
      tree->points + lo, tree->points + mid, tree->points + hi,
      [axis](const ScanFillPoint &p, const ScanFillPoint &q) { return p.co[axis] < q.co[axis]; });
  const float split = tree->points[mid].co[axis];
  float low_max[2] = {cell_max[0], cell_max[1]}, high_min[2] = {cell_min[0], cell_min[1]};
  low_max[axis] = split;
  high_min[axis] = split;
  qvi_fill_tree_build(tree, 2 * k, lo, mid, cell_min, low_max);
  qvi_fill_tree_build(tree, 2 * k + 1, mid, hi, high_min, cell_max);
  const ScanFillNode *low = &tree->nodes[2 * k], *high = &tree->nodes[2 * k + 1];
  for (int ax = 0; ax < 2; ax++) {
    node->min[ax] = low->min[ax] < high->min[ax] ? low->min[ax] : high->min[ax];
    node->max[ax] = low->max[ax] > high->max[ax] ? low->max[ax] : high->max[ax];
  }
  node->first = low->first < high->first ? low->first : high->first;
  node->last = low->last > high->last ? low->last : high->last;
}

static void qvi_fill_tree_free(ScanFillTree *tree)
{
  void *blocks[3] = {tree->nodes, tree->points, tree->row_end};
  for (void *block : blocks) {
    if (block != nullptr) {
      MEM_free_block(block);
    }
  }
  tree->nodes = nullptr;
  tree->points = nullptr;
  tree->row_end = nullptr;
}

/* Built at the first long search, so that a sweep of short triangles never pays for it. Short
 * of memory the tree stays empty and the search goes on point by point. */
static void qvi_fill_tree_create(ScanFillTree *tree)
{
  tree->wanted = false;
  int depth = 0;
  while ((int64_t(QVI_FILL_LEAF) << depth) < tree->len) {
    depth++;
  }
  tree->nodes = MEM_calloc_array<ScanFillNode>(size_t(2) << depth, "Scanfill tree");
  tree->points = MEM_calloc_array<ScanFillPoint>(size_t(tree->len), "Scanfill tree");
  tree->row_end = MEM_calloc_array<int>(size_t(tree->len), "Scanfill rows");
  if (tree->nodes == nullptr || tree->points == nullptr || tree->row_end == nullptr) {
    qvi_fill_tree_free(tree);
    return;
  }
  for (int a = tree->len - 1; a >= 0; a--) {
    const bool same_row =
        a + 1 < tree->len && qvi_y(tree->sc[a + 1].vert) == qvi_y(tree->sc[a].vert);
    tree->row_end[a] = same_row ? tree->row_end[a + 1] : a + 1;
  }
  float cell_min[2] = {INFINITY, INFINITY}, cell_max[2] = {-INFINITY, -INFINITY};
  for (int i = 0; i < tree->len; i++) {
    const EditMeshVert *v = tree->sc[i].vert;
    ScanFillPoint &p = tree->points[i];
    p = {{qvi_x(v), qvi_y(v)}, i};
    for (int axis = 0; axis < 2; axis++) {
      cell_min[axis] = p.co[axis] < cell_min[axis] ? p.co[axis] : cell_min[axis];
      cell_max[axis] = p.co[axis] > cell_max[axis] ? p.co[axis] : cell_max[axis];
    }
  }
  qvi_fill_tree_build(tree, 1, 0, tree->len, cell_min, cell_max);
}

struct ScanFillSearch {
  const EditMeshVert *corners[3];
  const EditMeshVert *pairs[3][2];
  int after, before; /* the scan positions searched lie strictly between */
  int found;         /* the best so far, before when none */
};

/* Whether one side test fails over all of the node's bounds. */
static bool qvi_fill_node_outside(const ScanFillNode *node, const ScanFillSearch *search)
{
  for (const auto &pair : search->pairs) {
    const EditMeshVert *a = pair[0], *b = pair[1];
    const float px = qvi_y(b) - qvi_y(a) > 0.0f ? node->min[0] : node->max[0];
    const float py = qvi_x(a) - qvi_x(b) > 0.0f ? node->min[1] : node->max[1];
    if (qvi_fill_side_at(a, b, px, py) < 0.0f) {
      return true;
    }
  }
  return false;
}

static void qvi_fill_tree_search(const ScanFillTree *tree, ScanFillSearch *search, int k, int lo,
                                 int hi)
{
  const ScanFillNode *node = &tree->nodes[k];
  if (node->last <= search->after || node->first >= search->found ||
      qvi_fill_node_outside(node, search)) {
    return;
  }
  if (hi - lo <= QVI_FILL_LEAF) {
    for (int i = lo; i < hi; i++) {
      const int at = tree->points[i].at;
      const EditMeshVert *p = tree->sc[at].vert;
      if (at > search->after && at < search->found && p->fill_flag == 0 &&
          qvi_fill_inside(p, search->corners[0], search->corners[1], search->corners[2])) {
        search->found = at;
      }
    }
    return;
  }
  const int mid = lo + (hi - lo) / 2;
  if (tree->nodes[2 * k].first <= tree->nodes[2 * k + 1].first) {
    qvi_fill_tree_search(tree, search, 2 * k, lo, mid);
    qvi_fill_tree_search(tree, search, 2 * k + 1, mid, hi);
  } else {
    qvi_fill_tree_search(tree, search, 2 * k + 1, mid, hi);
    qvi_fill_tree_search(tree, search, 2 * k, lo, mid);
  }
}

/* The first index in [lo, hi) of a row whose point fails the side test of (a, b), when the
 * passing points come first. */
static int qvi_fill_row_passing_end(const ScanFillVert *sc, int lo, int hi, const EditMeshVert *a,
                                    const EditMeshVert *b)
{
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (qvi_fill_side_at(a, b, qvi_x(sc[mid].vert), qvi_y(sc[mid].vert)) >= 0.0f) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

/* The first index in [lo, hi) of a row whose point passes the side test of (a, b), when the
 * failing points come first. */
static int qvi_fill_row_passing_start(const ScanFillVert *sc, int lo, int hi, const EditMeshVert *a,
                                      const EditMeshVert *b)
{
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (qvi_fill_side_at(a, b, qvi_x(sc[mid].vert), qvi_y(sc[mid].vert)) >= 0.0f) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

/* The first vertex with flag 0 in the triangle among scan positions [lo, hi) of one row. */
static EditMeshVert *qvi_fill_row_first_inside(const ScanFillVert *sc, int lo, int hi,
                                               const ScanFillSearch *search)
{
  if (hi - lo > QVI_FILL_SHORT_ROW) {
    for (const auto &pair : search->pairs) {
      const EditMeshVert *a = pair[0], *b = pair[1];
      const float rise = qvi_y(b) - qvi_y(a);
      if (rise > 0.0f) {
        hi = qvi_fill_row_passing_end(sc, lo, hi, a, b);
      } else if (rise < 0.0f) {
        lo = qvi_fill_row_passing_start(sc, lo, hi, a, b);
      } else if (qvi_fill_side_at(a, b, qvi_x(sc[lo].vert), qvi_y(sc[lo].vert)) < 0.0f) {
        hi = lo;
      }
      if (lo >= hi) {
        return nullptr;
      }
    }
  }
  for (int i = lo; i < hi; i++) {
    EditMeshVert *p = sc[i].vert;
    if (p->fill_flag == 0 &&
        qvi_fill_inside(p, search->corners[0], search->corners[1], search->corners[2])) {
      return p;
    }
  }
  return nullptr;
}

/* The first scan vertex after position a with flag 0 that lies in the triangle (c1, c2, c3);
 * vertices come in scan order, so none at or below the lowest corner can be inside. The next
 * few vertices are tested one by one, which is all a short triangle needs; the tree takes the
 * rest. */
static EditMeshVert *qvi_fill_first_inside(ScanFillTree *tree, int a, EditMeshVert *c1,
                                           EditMeshVert *c2, EditMeshVert *c3)
{
  const ScanFillVert *sc = tree->sc;
  const float miny = std::fmin(qvi_y(c1), qvi_y(c3));
  const bool plain = tree->nodes == nullptr && !tree->wanted;
  const int plain_end = plain ? tree->len : std::min(tree->len, a + 1 + QVI_FILL_PLAIN_SEARCH);
  int b = a + 1;
  for (; b < plain_end && qvi_y(sc[b].vert) > miny; b++) {
    EditMeshVert *p = sc[b].vert;
    if (p->fill_flag == 0 && qvi_fill_inside(p, c1, c2, c3)) {
      return p;
    }
  }
  if (b < plain_end || b == tree->len || qvi_y(sc[b].vert) <= miny) {
    return nullptr;
  }
  if (tree->wanted) {
    qvi_fill_tree_create(tree);
    if (tree->nodes == nullptr) {
      return qvi_fill_first_inside(tree, b - 1, c1, c2, c3);
    }
  }
  ScanFillSearch search = {{c1, c2, c3}, {{c2, c1}, {c3, c2}, {c1, c3}}, 0, 0, 0};
  for (int rows = 0; rows < QVI_FILL_ROW_SEARCHES; rows++) {
    const int end = tree->row_end[b];
    EditMeshVert *p = qvi_fill_row_first_inside(sc, b, end, &search);
    if (p != nullptr) {
      return p;
    }
    b = end;
    if (b == tree->len || qvi_y(sc[b].vert) <= miny) {
      return nullptr;
    }
  }
  const ScanFillVert *below = std::partition_point(
      sc + b, sc + tree->len, [=](const ScanFillVert &s) { return qvi_y(s.vert) > miny; });
  search.after = b - 1;
  search.before = search.found = int(below - sc);
  qvi_fill_tree_search(tree, &search, 1, 0, tree->len);
  return search.found < search.before ? sc[search.found].vert : nullptr;
}

static void qvi_fill_collapse_edges(void)
{
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
       eed = eed->next) {
    if (qvi_x(eed->v1) != qvi_x(eed->v2) || qvi_y(eed->v1) != qvi_y(eed->v2)) {
      continue;
    }
    if (eed->v2->fill_flag != QVI_FILL_COLLAPSED) {
      eed->v2->fill_flag = QVI_FILL_COLLAPSED;
    } else if (eed->v1->fill_flag != QVI_FILL_COLLAPSED) {
      eed->v1->fill_flag = QVI_FILL_COLLAPSED;
    }
  }
}

static void qvi_fill_sweep(const ScanFillPoly *pf, short mat_nr)
{
  const bool twoconnected = pf->f == 0;

  qvi_fill_collapse_edges();

  ScanFillVert *sc = MEM_calloc_array<ScanFillVert>(size_t(pf->verts), "Scanfill1");
  if (sc == nullptr) {
    return;
  }
  int verts = 0;
  float largest = 0.0f;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
       eve = eve->next) {
    largest = std::fmax(largest, std::fmax(std::fabs(qvi_x(eve)), std::fabs(qvi_y(eve))));
    if (eve->fill_flag != QVI_FILL_COLLAPSED && verts < pf->verts) {
      eve->fill_flag = 0;
      sc[verts++].vert = eve;
    }
  }
  std::qsort(sc, size_t(verts), sizeof(ScanFillVert), qvi_fill_compare_scan);

  /* Coordinates this large could overflow a side test, whose order the tree relies on. */
  ScanFillTree tree = {sc, verts, largest < 1.0e18f, nullptr, nullptr, nullptr};

  EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first);
  while (eed != nullptr) {
    EditMeshEdge *next = eed->next;
    QVI_list_unlink(&filledgebase, eed);
    eed->fill_flag = 0;
    if (!qvi_fill_resolve_end(sc, verts, &eed->v1) || !qvi_fill_resolve_end(sc, verts, &eed->v2)) {
      std::printf("Error in search edge: %p\n", static_cast<void *>(eed));
    } else if (eed->v1 != eed->v2) {
      qvi_fill_attach(sc, verts, eed, nullptr);
    }
    eed = next;
  }

  int totface = 0;
  for (int a = 0; a < verts; a++) {
    ScanFillVert *s = &sc[a];

    /* Chains that end here give no triangle. */
    for (EditMeshEdge *ed = static_cast<EditMeshEdge *>(s->edges.first); ed != nullptr;) {
      EditMeshEdge *next = ed->next;
      if (ed->v1->edge_count == 1 || ed->v2->edge_count == 1) {
        qvi_fill_remove(s, ed);
      } else {
        ed->v2->fill_flag = 1;
      }
      ed = next;
    }

    while (s->edges.first != nullptr) {
      /* A fill that goes round in circles (crossing outlines) stops here. */
      if (totface > verts * 2) {
        qvi_fill_tree_free(&tree);
        MEM_free_block(sc);
        return;
      }
      EditMeshEdge *ed1 = static_cast<EditMeshEdge *>(s->edges.first);
      EditMeshEdge *ed2 = ed1->next;
      if (ed2 == nullptr) {
        qvi_fill_return(s, ed1);
        break;
      }
      EditMeshVert *c1 = ed1->v2, *c2 = s->vert, *c3 = ed2->v2;
      if (c1 == c2 || c3 == c2) {
        break;
      }

      /* An unreached vertex below that lies in the triangle is joined first. */
      EditMeshVert *inner = qvi_fill_first_inside(&tree, a, c1, c2, c3);

      if (inner != nullptr) {
        EditMeshEdge *ed3 = qvi_fill_new_edge(c2, inner);
        if (ed3 == nullptr) {
          break;
        }
        QVI_list_insert_before(&s->edges, ed2, ed3);
        inner->fill_flag = 1;
        ed3->fill_flag = QVI_FILL_MADE;
        qvi_count_raise(c2);
        qvi_count_raise(inner);
      } else {
        qvi_fill_add_face(c1, c2, c3, mat_nr);
        qvi_fill_return(s, ed1);
        if (ed2->fill_flag == 0 && twoconnected) {
          qvi_fill_return(s, ed2);
        }
        EditMeshEdge *ed3 = qvi_fill_new_edge(c1, c3);
        if (ed3 == nullptr) {
          break;
        }
        ed3->fill_flag = QVI_FILL_MADE;
        qvi_count_raise(c1);
        qvi_count_raise(c3);
        ScanFillVert *entry = nullptr;
        const int attached = qvi_fill_attach(sc, verts, ed3, &entry);
        totface++;
        if (attached == QVI_FILL_DUPLICATE) {
          qvi_count_drop(c1);
          qvi_count_drop(c3);
          if (twoconnected) {
            /* The closing edge was there already: both its faces are made, so it goes. */
            for (EditMeshEdge *ed = static_cast<EditMeshEdge *>(entry->edges.first); ed != nullptr;
                 ed = ed->next) {
              if ((ed->v1 == c1 && ed->v2 == c3) || (ed->v1 == c3 && ed->v2 == c1)) {
                QVI_list_unlink(&entry->edges, ed);
                QVI_list_push_back(&filledgebase, ed);
                qvi_count_drop(ed->v1);
                qvi_count_drop(ed->v2);
                break;
              }
            }
          }
        }
      }

      for (EditMeshEdge *ed = static_cast<EditMeshEdge *>(s->edges.first); ed != nullptr;) {
        EditMeshEdge *next = ed->next;
        if (ed->v1->edge_count < 2 || ed->v2->edge_count < 2) {
          qvi_fill_remove(s, ed);
        }
        ed = next;
      }
    }
  }
  qvi_fill_tree_free(&tree);
  MEM_free_block(sc);
}

/* ---- The fill ----
 * 1. Mark the vertices that edges reach; pick a normal from three vertices and project onto
 *    the coordinate plane most nearly perpendicular to it.
 * 2. Number the connected groups by flooding over the edges; count the edges at each vertex.
 * 3. Close open chains onto a coinciding vertex or split the edge their end lies on, then cut
 *    off what is still loose.
 * 4. Merge groups whose 2-D bounds overlap, so that an outline inside another becomes its
 *    hole, and sweep each group with more than one edge on its own. */

static bool qvi_fill_set_projection(void)
{
  const EditMeshVert *p1 = static_cast<const EditMeshVert *>(fillvertbase.last);
  const EditMeshVert *p2 = static_cast<const EditMeshVert *>(fillvertbase.first);
  while (p2 != nullptr && qvi_fill_same_place(p1->co, p2->co)) {
    p2 = p2->next;
  }
  if (p2 == nullptr) {
    return false;
  }
  float n[3];
  float len = 0.0f;
  for (const EditMeshVert *p3 = p2->next; p3 != nullptr && len == 0.0f; p3 = p3->next) {
    if (!qvi_fill_same_place(p2->co, p3->co)) {
      len = QVI_v3_tri_normal(n, p1->co, p2->co, p3->co);
    }
  }
  if (len == 0.0f) {
    return false;
  }
  n[0] = std::fabs(n[0]);
  n[1] = std::fabs(n[1]);
  n[2] = std::fabs(n[2]);
  if (n[0] <= n[2] && n[2] >= n[1]) {
    cox = 0;
    coy = 1;
  } else if (n[0] <= n[1] && n[2] <= n[1]) {
    cox = 0;
    coy = 2;
  } else {
    cox = 1;
    coy = 2;
  }
  return true;
}

/* Gives nr to every vertex and edge connected to the vertices that already carry it. Passes
 * run alternately forwards and backwards so that a chain listed in either order fills fast;
 * false when max_passes were not enough (edges listed out of order along the chain). */
static bool qvi_fill_flood(int nr, int max_passes)
{
  bool changed = true;
  for (int pass = 0; changed; pass++) {
    if (pass == max_passes) {
      return false;
    }
    changed = false;
    const bool forwards = (pass & 1) == 0;
    EditMeshEdge *eed =
        static_cast<EditMeshEdge *>(forwards ? filledgebase.first : filledgebase.last);
    for (; eed != nullptr; eed = forwards ? eed->next : eed->prev) {
      if (eed->v1->poly_nr == nr && eed->v2->poly_nr == 0) {
        eed->v2->poly_nr = nr;
        eed->poly_nr = nr;
        changed = true;
      } else if (eed->v2->poly_nr == nr && eed->v1->poly_nr == 0) {
        eed->v1->poly_nr = nr;
        eed->poly_nr = nr;
        changed = true;
      } else if (eed->v1->poly_nr == nr && eed->v2->poly_nr == nr && eed->poly_nr == 0) {
        eed->poly_nr = nr;
        changed = true;
      }
    }
  }
  return true;
}

/* The working lists as a table: the vertices by address, the edges in list order with the
 * table places of their ends, and the edges at each vertex. */
struct ScanFillEdgeTable {
  int verts, edges;
  EditMeshVert **sorted;
  EditMeshEdge **edge_at;
  int *ends;     /* edge e joins ends[2e] and ends[2e + 1] */
  int *start;    /* the edges at vertex v are incident[start[v]] to incident[start[v + 1]] */
  int *incident; /* edge numbers */
};

static void qvi_fill_edge_table_free(ScanFillEdgeTable *table)
{
  void *blocks[] = {table->sorted, table->edge_at, table->ends, table->start, table->incident};
  for (void *block : blocks) {
    if (block != nullptr) {
      MEM_free_block(block);
    }
  }
  *table = {0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
}

static int qvi_fill_edge_table_index(const ScanFillEdgeTable *table, const EditMeshVert *v)
{
  EditMeshVert *const *first = table->sorted, *const *end = first + table->verts;
  EditMeshVert *const *at = std::lower_bound(first, end, v);
  return at != end && *at == v ? int(at - first) : -1;
}

/* False (and an empty table) when memory runs out, a list is empty or an edge reaches a vertex
 * that is not in the list. */
static bool qvi_fill_edge_table_create(ScanFillEdgeTable *table)
{
  const int verts = QVI_list_count(&fillvertbase), edges = QVI_list_count(&filledgebase);
  *table = {verts, edges, nullptr, nullptr, nullptr, nullptr, nullptr};
  if (verts == 0 || edges == 0) {
    return false;
  }
  table->sorted = MEM_calloc_array<EditMeshVert *>(size_t(verts), "Scanfill table");
  table->edge_at = MEM_calloc_array<EditMeshEdge *>(size_t(edges), "Scanfill table");
  table->ends = MEM_calloc_array<int>(size_t(edges) * 2, "Scanfill table");
  table->start = MEM_calloc_array<int>(size_t(verts) + 2, "Scanfill table");
  table->incident = MEM_calloc_array<int>(size_t(edges) * 2, "Scanfill table");
  if (table->sorted == nullptr || table->edge_at == nullptr || table->ends == nullptr ||
      table->start == nullptr || table->incident == nullptr) {
    qvi_fill_edge_table_free(table);
    return false;
  }
  int i = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
       eve = eve->next) {
    table->sorted[i++] = eve;
  }
  std::sort(table->sorted, table->sorted + verts);
  i = 0;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
       eed = eed->next, i++) {
    table->edge_at[i] = eed;
    table->ends[2 * i] = qvi_fill_edge_table_index(table, eed->v1);
    table->ends[2 * i + 1] = qvi_fill_edge_table_index(table, eed->v2);
    if (table->ends[2 * i] < 0 || table->ends[2 * i + 1] < 0) {
      qvi_fill_edge_table_free(table);
      return false;
    }
  }
  /* Counted into start[v + 2], summed into start[v + 1], filled by moving start[v + 1] on to
   * where vertex v + 1 starts. */
  for (int e = 0; e < 2 * edges; e++) {
    table->start[table->ends[e] + 2]++;
  }
  for (int v = 0; v < verts; v++) {
    table->start[v + 2] += table->start[v + 1];
  }
  for (int e = 0; e < 2 * edges; e++) {
    table->incident[table->start[table->ends[e] + 1]++] = e / 2;
  }
  return true;
}

/* Finishes group *groups (when there is one) and numbers the groups not numbered yet after it,
 * as flooding from each vertex in list order would, through the edge table instead of passes
 * over the whole edge list per group. False (nothing numbered) without a table; the caller
 * floods then. */
static bool qvi_fill_number_groups_by_table(int *groups)
{
  ScanFillEdgeTable table;
  if (!qvi_fill_edge_table_create(&table)) {
    return false;
  }
  int *stack = MEM_calloc_array<int>(size_t(table.verts), "Scanfill table");
  if (stack == nullptr) {
    qvi_fill_edge_table_free(&table);
    return false;
  }
  int poly = *groups, depth = 0;
  auto spread = [&]() {
    while (depth > 0) {
      const int v = stack[--depth];
      for (int k = table.start[v]; k < table.start[v + 1]; k++) {
        const int e = table.incident[k];
        table.edge_at[e]->poly_nr = poly;
        const int other = table.ends[2 * e] == v ? table.ends[2 * e + 1] : table.ends[2 * e];
        if (table.sorted[other]->poly_nr == 0) {
          table.sorted[other]->poly_nr = poly;
          stack[depth++] = other;
        }
      }
    }
  };
  for (int v = 0; v < table.verts && poly > 0; v++) {
    if (table.sorted[v]->poly_nr == poly) {
      stack[depth++] = v;
    }
  }
  spread();
  for (EditMeshVert *seed = static_cast<EditMeshVert *>(fillvertbase.first); seed != nullptr;
       seed = seed->next) {
    if (seed->poly_nr == 0) {
      seed->poly_nr = ++poly;
      stack[depth++] = qvi_fill_edge_table_index(&table, seed);
      spread();
    }
  }
  *groups = poly;
  MEM_free_block(stack);
  qvi_fill_edge_table_free(&table);
  return true;
}

/* An open chain's end (count 1) that coincides with another vertex is joined to it; one that
 * lies on an edge of its group splits that edge there. */
static void qvi_fill_join_loose_ends(void)
{
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
       eve = eve->next) {
    if (eve->edge_count != 1) {
      continue;
    }
    EditMeshEdge *own = static_cast<EditMeshEdge *>(filledgebase.first);
    while (own != nullptr && own->v1 != eve && own->v2 != eve) {
      own = own->next;
    }
    if (own == nullptr) {
      continue;
    }
    if (own->v1 == eve) {
      own->v1 = own->v2;
      own->v2 = eve;
    }
    const float p[2] = {eve->co[cox], eve->co[coy]};
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
         eed = eed->next) {
      if (eed == own || eed->v1 == eve || eed->v2 == eve || eed->poly_nr != eve->poly_nr) {
        continue;
      }
      if (qvi_fill_same_place(eve->co, eed->v1->co)) {
        own->v2 = eed->v1;
        qvi_count_raise(eed->v1);
        eve->edge_count = 0;
        break;
      }
      if (qvi_fill_same_place(eve->co, eed->v2->co)) {
        own->v2 = eed->v2;
        qvi_count_raise(eed->v2);
        eve->edge_count = 0;
        break;
      }
      const float a[2] = {eed->v1->co[cox], eed->v1->co[coy]};
      const float b[2] = {eed->v2->co[cox], eed->v2->co[coy]};
      if (p[0] < std::fmin(a[0], b[0]) || p[0] > std::fmax(a[0], b[0]) ||
          p[1] < std::fmin(a[1], b[1]) || p[1] > std::fmax(a[1], b[1])) {
        continue;
      }
      if (QVI_v2_dist_point_line(a, b, p) < qvi_fill_limit) {
        EditMeshEdge *split = QVI_scanfill_add_edge(eed->v1, eve);
        if (split == nullptr) {
          break;
        }
        split->poly_nr = eed->poly_nr;
        eed->v1 = eve;
        eve->edge_count = 3;
        break;
      }
    }
  }
}

/* Removes eed, whose end loose has count 1, as a pass of the cut does. */
static void qvi_fill_cut_edge(EditMeshEdge *eed, EditMeshVert *loose, EditMeshVert *other)
{
  qvi_count_drop(other);
  /* A count of 1 means this edge is the vertex's only one, so it is unlinked once. */
  loose->edge_count = 0;
  QVI_list_unlink(&fillvertbase, loose);
  QVI_list_unlink(&filledgebase, eed);
}

static EditMeshVert *qvi_fill_loose_end(const EditMeshEdge *eed, EditMeshVert **other)
{
  if (eed->v1->edge_count == 1) {
    *other = eed->v2;
    return eed->v1;
  }
  if (eed->v2->edge_count == 1) {
    *other = eed->v1;
    return eed->v2;
  }
  return nullptr;
}

/* Goes on with the cut from pass `pass` as the passes would, without walking the whole list per
 * pass: each edge that comes to have a loose end is removed when the pass in its direction
 * reaches it, in this pass when it lies ahead, else in the next. The counts must be the edges
 * at each vertex, which is checked. False (nothing done) when that fails or memory runs out. */
static bool qvi_fill_cut_by_table(int pass)
{
  ScanFillEdgeTable table;
  if (!qvi_fill_edge_table_create(&table)) {
    return false;
  }
  const int edges = table.edges;
  unsigned char *state = MEM_calloc_array<unsigned char>(size_t(edges), "Scanfill table");
  int *ahead = MEM_calloc_array<int>(size_t(edges), "Scanfill table");
  int *later = MEM_calloc_array<int>(size_t(edges), "Scanfill table");
  bool ok = state != nullptr && ahead != nullptr && later != nullptr;
  for (int v = 0; v < table.verts && ok; v++) {
    ok = table.sorted[v]->edge_count == table.start[v + 1] - table.start[v];
  }
  if (ok) {
    enum { IDLE = 0, DUE = 1, CUT = 2 };
    int nlater = 0;
    for (int e = 0; e < edges; e++) {
      EditMeshVert *other;
      if (qvi_fill_loose_end(table.edge_at[e], &other) != nullptr) {
        state[e] = DUE;
        later[nlater++] = e;
      }
    }
    for (; nlater > 0; pass++) {
      const bool forwards = (pass & 1) == 0;
      /* The heap's top is the next edge the pass reaches. */
      auto reached_later = [forwards](int a, int b) { return forwards ? a > b : a < b; };
      int nahead = nlater;
      std::copy(later, later + nlater, ahead);
      std::make_heap(ahead, ahead + nahead, reached_later);
      nlater = 0;
      while (nahead > 0) {
        std::pop_heap(ahead, ahead + nahead, reached_later);
        const int e = ahead[--nahead];
        EditMeshEdge *eed = table.edge_at[e];
        EditMeshVert *other = nullptr;
        EditMeshVert *loose = qvi_fill_loose_end(eed, &other);
        qvi_fill_cut_edge(eed, loose, other);
        state[e] = CUT;
        if (other->edge_count != 1) {
          continue;
        }
        const int o = qvi_fill_edge_table_index(&table, other);
        for (int k = table.start[o]; k < table.start[o + 1]; k++) {
          const int f = table.incident[k];
          if (state[f] == IDLE) {
            state[f] = DUE;
            if (forwards ? f > e : f < e) {
              ahead[nahead++] = f;
              std::push_heap(ahead, ahead + nahead, reached_later);
            } else {
              later[nlater++] = f;
            }
          }
        }
      }
    }
  }
  void *blocks[] = {state, ahead, later};
  for (void *block : blocks) {
    if (block != nullptr) {
      MEM_free_block(block);
    }
  }
  qvi_fill_edge_table_free(&table);
  return ok;
}

/* Unlinks edges (and their end vertex) that end a chain, until none is left. A chain whose
 * edges are listed out of order takes many passes; past a few the rest goes by the table. */
static void qvi_fill_cut_loose_chains(void)
{
  bool changed = true;
  for (int pass = 0; changed; pass++) {
    if (pass == QVI_FILL_FLOOD_PASSES && qvi_fill_cut_by_table(pass)) {
      return;
    }
    changed = false;
    const bool forwards = (pass & 1) == 0;
    EditMeshEdge *eed =
        static_cast<EditMeshEdge *>(forwards ? filledgebase.first : filledgebase.last);
    while (eed != nullptr) {
      EditMeshEdge *next = forwards ? eed->next : eed->prev;
      EditMeshVert *other = nullptr;
      EditMeshVert *loose = qvi_fill_loose_end(eed, &other);
      if (loose != nullptr) {
        qvi_fill_cut_edge(eed, loose, other);
        changed = true;
      }
      eed = next;
    }
  }
}

static int qvi_fill_compare_poly(const void *a, const void *b)
{
  const ScanFillPoly *pa = static_cast<const ScanFillPoly *>(a);
  const ScanFillPoly *pb = static_cast<const ScanFillPoly *>(b);
  if (pa->min[cox] < pb->min[cox]) {
    return -1;
  }
  if (pa->min[cox] > pb->min[cox]) {
    return 1;
  }
  if (pa->min[coy] < pb->min[coy]) {
    return -1;
  }
  if (pa->min[coy] > pb->min[coy]) {
    return 1;
  }
  return 0;
}

/* True when the 2-D bounds overlap or touch; a then grows to hold both. */
static bool qvi_fill_bounds_meet(ScanFillPoly *a, const ScanFillPoly *b)
{
  if (a->max[cox] < b->min[cox] || a->min[cox] > b->max[cox] || a->max[coy] < b->min[coy] ||
      a->min[coy] > b->max[coy]) {
    return false;
  }
  a->min[cox] = std::fmin(a->min[cox], b->min[cox]);
  a->min[coy] = std::fmin(a->min[coy], b->min[coy]);
  a->max[cox] = std::fmax(a->max[cox], b->max[cox]);
  a->max[coy] = std::fmax(a->max[coy], b->max[coy]);
  return true;
}

/* With merged_into (by group number) the records take into's number later, in one pass for
 * all merges; without it (short of memory for it) at once. */
static void qvi_fill_merge_polys(ScanFillPoly *into, ScanFillPoly *from, int *merged_into)
{
  if (merged_into != nullptr) {
    merged_into[from->nr] = into->nr;
  } else {
    for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
         eve = eve->next) {
      if (eve->poly_nr == from->nr) {
        eve->poly_nr = into->nr;
      }
    }
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
         eed = eed->next) {
      if (eed->poly_nr == from->nr) {
        eed->poly_nr = into->nr;
      }
    }
  }
  into->verts += from->verts;
  into->edges += from->edges;
  from->verts = from->edges = 0;
  into->f |= from->f;
}

static int qvi_fill_merged_number(const int *merged_into, int count, int nr)
{
  if (nr < 1 || nr > count) {
    return nr;
  }
  while (merged_into[nr] != nr) {
    nr = merged_into[nr];
  }
  return nr;
}

static void qvi_fill_merge_overlapping(ScanFillPoly *polys, int count)
{
  int *noted = MEM_calloc_array<int>(size_t(count), "polycache");
  if (noted == nullptr) {
    return;
  }
  int *merged_into = MEM_calloc_array<int>(size_t(count) + 1, "Scanfill groups");
  for (int nr = 0; merged_into != nullptr && nr <= count; nr++) {
    merged_into[nr] = nr;
  }
  bool merged = false;
  for (int a = 0; a < count; a++) {
    int totnoted = 0;
    for (int c = a + 1; c < count; c++) {
      /* The groups come by their left ends: past a's right end none meets a (nor widens it). */
      if (polys[c].min[cox] > polys[a].max[cox]) {
        break;
      }
      if (polys[a].edges != 0 && polys[c].edges != 0 &&
          qvi_fill_bounds_meet(&polys[a], &polys[c])) {
        noted[totnoted++] = c;
      }
    }
    merged = merged || totnoted > 0;
    while (totnoted > 0) {
      qvi_fill_merge_polys(&polys[a], &polys[noted[--totnoted]], merged_into);
    }
  }
  if (merged_into != nullptr && merged) {
    for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
         eve = eve->next) {
      eve->poly_nr = qvi_fill_merged_number(merged_into, count, eve->poly_nr);
    }
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
         eed = eed->next) {
      eed->poly_nr = qvi_fill_merged_number(merged_into, count, eed->poly_nr);
    }
  }
  if (merged_into != nullptr) {
    MEM_free_block(merged_into);
  }
  MEM_free_block(noted);
}

/* The records of each group in list order, so that taking a group out of the aside lists need
 * not walk them whole. */
struct ScanFillGroupRecords {
  int *vert_start, *edge_start; /* by group number: group nr's records start at [nr] */
  EditMeshVert **verts;
  EditMeshEdge **edges;
};

static void qvi_fill_group_records_free(ScanFillGroupRecords *records)
{
  void *blocks[] = {records->vert_start, records->edge_start, records->verts, records->edges};
  for (void *block : blocks) {
    if (block != nullptr) {
      MEM_free_block(block);
    }
  }
  *records = {nullptr, nullptr, nullptr, nullptr};
}

/* A stable sort by group number of one list's records into out, start[nr] to start[nr + 1]. */
template <typename Record>
static void qvi_fill_group_records_sort(const ListBase *list, int groups, int *start, Record **out)
{
  for (const Record *r = static_cast<const Record *>(list->first); r != nullptr; r = r->next) {
    if (r->poly_nr >= 1 && r->poly_nr <= groups) {
      start[r->poly_nr + 1]++;
    }
  }
  for (int nr = 1; nr <= groups; nr++) {
    start[nr + 1] += start[nr];
  }
  /* start[nr] moves through its group, and is set back after. */
  for (Record *r = static_cast<Record *>(list->first); r != nullptr; r = r->next) {
    if (r->poly_nr >= 1 && r->poly_nr <= groups) {
      out[start[r->poly_nr]++] = r;
    }
  }
  for (int nr = groups; nr >= 1; nr--) {
    start[nr] = start[nr - 1];
  }
  start[0] = start[1] = 0;
}

/* False when memory runs out. */
static bool qvi_fill_group_records_create(ScanFillGroupRecords *records, const ListBase *verts,
                                          const ListBase *edges, int groups)
{
  records->vert_start = MEM_calloc_array<int>(size_t(groups) + 2, "Scanfill groups");
  records->edge_start = MEM_calloc_array<int>(size_t(groups) + 2, "Scanfill groups");
  records->verts =
      MEM_calloc_array<EditMeshVert *>(size_t(QVI_list_count(verts)) + 1, "Scanfill groups");
  records->edges =
      MEM_calloc_array<EditMeshEdge *>(size_t(QVI_list_count(edges)) + 1, "Scanfill groups");
  if (records->vert_start == nullptr || records->edge_start == nullptr ||
      records->verts == nullptr || records->edges == nullptr) {
    qvi_fill_group_records_free(records);
    return false;
  }
  qvi_fill_group_records_sort(verts, groups, records->vert_start, records->verts);
  qvi_fill_group_records_sort(edges, groups, records->edge_start, records->edges);
  return true;
}

/* Moves the records of group nr from the aside lists into the (emptied) working lists; records
 * (when there are) names them, else the aside lists are searched. */
static void qvi_fill_take_group(ListBase *aside_verts, ListBase *aside_edges, int nr,
                                const ScanFillGroupRecords *records)
{
  QVI_list_move_all_to_tail(aside_verts, &fillvertbase);
  QVI_list_move_all_to_tail(aside_edges, &filledgebase);
  if (records->verts != nullptr) {
    for (int i = records->vert_start[nr]; i < records->vert_start[nr + 1]; i++) {
      QVI_list_unlink(aside_verts, records->verts[i]);
      QVI_list_push_back(&fillvertbase, records->verts[i]);
    }
    for (int i = records->edge_start[nr]; i < records->edge_start[nr + 1]; i++) {
      QVI_list_unlink(aside_edges, records->edges[i]);
      QVI_list_push_back(&filledgebase, records->edges[i]);
    }
    return;
  }
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(aside_verts->first); eve != nullptr;) {
    EditMeshVert *next = eve->next;
    if (eve->poly_nr == nr) {
      QVI_list_unlink(aside_verts, eve);
      QVI_list_push_back(&fillvertbase, eve);
    }
    eve = next;
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(aside_edges->first); eed != nullptr;) {
    EditMeshEdge *next = eed->next;
    if (eed->poly_nr == nr) {
      QVI_list_unlink(aside_edges, eed);
      QVI_list_push_back(&filledgebase, eed);
    }
    eed = next;
  }
}

int QVI_scanfill_triangulate(short mat_nr)
{
  bool reached = false;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
       eve = eve->next) {
    /* Non-finite coordinates would make the scan order inconsistent for the sorts. */
    if (!std::isfinite(eve->co[0]) || !std::isfinite(eve->co[1]) || !std::isfinite(eve->co[2])) {
      return 0;
    }
    eve->poly_nr = 0;
    eve->fill_flag = 0;
    eve->edge_count = 0;
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
       eed = eed->next) {
    eed->poly_nr = 0;
    eed->fill_flag = 0;
    eed->v1->fill_flag = 1;
    eed->v2->fill_flag = 1;
    reached = true;
  }
  if (!reached || !qvi_fill_set_projection()) {
    return 0;
  }

  /* The first two groups flood (an outline listed in order takes two passes): an outline and
   * its hole, as most letters are, need no table. A third group, or a flood that needs many
   * passes, asks the table to number the rest. */
  int poly = 0;
  bool table_tried = false;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
       eve = eve->next) {
    if (eve->poly_nr != 0) {
      continue;
    }
    if (poly > 1 && !table_tried) {
      table_tried = true;
      if (qvi_fill_number_groups_by_table(&poly)) {
        break;
      }
    }
    eve->poly_nr = ++poly;
    if (!qvi_fill_flood(poly, table_tried ? INT_MAX : QVI_FILL_FLOOD_PASSES)) {
      table_tried = true;
      if (qvi_fill_number_groups_by_table(&poly)) {
        break;
      }
      qvi_fill_flood(poly, INT_MAX);
    }
  }

  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
       eed = eed->next) {
    EditMeshVert *ends[2] = {eed->v1, eed->v2};
    for (EditMeshVert *end : ends) {
      if (end->edge_count > QVI_FILL_MAX_EDGES - 1) {
        QVI_report_error("No vertices with 250 edges allowed!");
        return 0;
      }
      end->edge_count++;
    }
  }

  qvi_fill_join_loose_ends();
  qvi_fill_cut_loose_chains();
  if (filledgebase.first == nullptr) {
    return 0;
  }

  ScanFillPoly *polys = MEM_calloc_array<ScanFillPoly>(size_t(poly), "edgefill");
  if (polys == nullptr) {
    return 0;
  }
  for (int a = 0; a < poly; a++) {
    polys[a].nr = a + 1;
    polys[a].min[0] = polys[a].min[1] = polys[a].min[2] = 1.0e20f;
    polys[a].max[0] = polys[a].max[1] = polys[a].max[2] = -1.0e20f;
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(filledgebase.first); eed != nullptr;
       eed = eed->next) {
    assert(eed->poly_nr >= 1 && eed->poly_nr <= poly && "every edge is numbered by the flood");
    polys[eed->poly_nr - 1].edges++;
  }
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(fillvertbase.first); eve != nullptr;
       eve = eve->next) {
    assert(eve->poly_nr >= 1 && eve->poly_nr <= poly && "every vertex is numbered");
    ScanFillPoly *pf = &polys[eve->poly_nr - 1];
    pf->verts++;
    pf->min[cox] = std::fmin(pf->min[cox], eve->co[cox]);
    pf->min[coy] = std::fmin(pf->min[coy], eve->co[coy]);
    pf->max[cox] = std::fmax(pf->max[cox], eve->co[cox]);
    pf->max[coy] = std::fmax(pf->max[coy], eve->co[coy]);
    if (eve->edge_count > 2) {
      pf->f = 1;
    }
  }

  if (poly > 1) {
    std::qsort(polys, size_t(poly), sizeof(ScanFillPoly), qvi_fill_compare_poly);
    qvi_fill_merge_overlapping(polys, poly);
  }

  ListBase aside_verts = fillvertbase, aside_edges = filledgebase;
  fillvertbase.first = fillvertbase.last = nullptr;
  filledgebase.first = filledgebase.last = nullptr;
  ScanFillGroupRecords records = {nullptr, nullptr, nullptr, nullptr};
  if (poly > 1) {
    qvi_fill_group_records_create(&records, &aside_verts, &aside_edges, poly);
  }
  for (int a = 0; a < poly; a++) {
    if (polys[a].edges > 1) {
      qvi_fill_take_group(&aside_verts, &aside_edges, polys[a].nr, &records);
      qvi_fill_sweep(&polys[a], mat_nr);
    }
  }
  qvi_fill_group_records_free(&records);
  QVI_list_move_all_to_tail(&fillvertbase, &aside_verts);
  QVI_list_move_all_to_tail(&filledgebase, &aside_edges);
  MEM_free_block(polys);
  return 1;
}
