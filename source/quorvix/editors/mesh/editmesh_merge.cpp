/* Welding coincident vertices and the merge tools built on it: merging at the first or last
 * selected vertex, at the centre or the 3D cursor, and collapsing connected edge groups, with
 * their UV averaging and welding. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "MEM_huge_pages.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

bool marked(const EditMeshVert *eve)
{
  return (eve->select & EM_TEMP_MARK) != 0;
}

/* ---- Candidate search ----
 *
 * The survivor rule is that of a scan over the vertices sorted by coordinate sum (equal sums in
 * list order): each unmarked vertex marks the later ones whose sum exceeds its own by at most
 * the limit and that lie within the limit on every axis. On flat or axis-aligned meshes that
 * window holds whole diagonals, so pairs are found through a hash grid instead. A vertex's fate
 * depends only on the near vertices sorted before it, so the scan runs per group of vertices
 * connected by nearness, each sorted on its own, and gives the same marks as the whole scan. */

/* A float's bits as an unsigned word that orders as the floats do (NaN at either end). */
uint32_t float_order(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, sizeof(u));
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

struct Candidate {
  float co[3];
  float key;
};

/* Grid coordinates are clamped: far cells share a bucket, which costs only time, since at those
 * magnitudes a float step is far wider than any limit. */
int64_t cell_of(double v, double inv_cell)
{
  /* Round numbers, common in modelled meshes, fall in the middle of a cell. */
  const double t = v * inv_cell + 0.5;
  constexpr double bound = 4503599627370496.0; /* 2^52 */
  if (!(t > -bound)) {
    return -int64_t(bound);
  }
  if (!(t < bound)) {
    return int64_t(bound);
  }
  /* floor() without the library call: the conversion truncates towards zero. */
  const int64_t i = int64_t(t);
  return double(i) > t ? i - 1 : i;
}

uint32_t cell_hash(int64_t x, int64_t y, int64_t z, uint32_t mask)
{
  uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
  h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h >> 32);
  h ^= h >> 31;
  return uint32_t(h) & mask;
}

/* The scratch arrays of a large mesh run to hundreds of megabytes, touched once or twice each:
 * large pages spare most of the page faults of first touch. */
template <typename T> T *array_alloc(size_t n, const char *tag)
{
  T *block = static_cast<T *>(MEM_alloc_block(n * sizeof(T), tag));
  if (block) {
    MEM_pages_advise_huge(block, n * sizeof(T));
  }
  return block;
}

void *zeroed_alloc(size_t bytes, const char *tag)
{
  void *block = MEM_alloc_block_zeroed(bytes, tag);
  if (block) {
    MEM_pages_advise_huge(block, bytes);
  }
  return block;
}

template <typename T> void array_free(T *&block)
{
  if (block) {
    MEM_free_block(block);
    block = nullptr;
  }
}

/* The walk over an open-addressed table from a slot near an element's own address: a few
 * neighbouring slots, then jumps of an odd step of the element's other parts. Entries sharing
 * the start (the edges or faces of a vertex with thousands of them, as after a merge at the
 * centre) would otherwise fill one run of slots that every later one walks. */
struct TableProbe {
  uint32_t slot;
  uint32_t step;
  uint32_t mask;
  int walked = 0;

  TableProbe(uintptr_t near, uintptr_t other, uint32_t mask_)
      : slot(uint32_t(near) & mask_),
        step(uint32_t(((uint64_t(other) >> 4) * 0x9E3779B97F4A7C15ull) >> 32) | 1u),
        mask(mask_)
  {
  }
  void next()
  {
    constexpr int NEAR = 8;
    slot = (walked++ < NEAR ? slot + 1 : slot + step) & mask;
  }
};

bool is_candidate(const EditMeshVert *eve, int flag, bool automerge)
{
  return !eve->hide && (automerge || (eve->select & flag));
}

/* Also clears the vertices' marks, as the search does. */
int candidate_count(EditMesh *em, int flag, bool automerge)
{
  int n = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->select &= static_cast<unsigned char>(~EM_TEMP_MARK);
    n += is_candidate(eve, flag, automerge);
  }
  return n;
}

struct DoublesSearch {
  int count = 0;
  size_t reserved = 0;
  EditMeshVert **verts = nullptr; /* candidates in list order */
  Candidate *cands = nullptr;
  int *next = nullptr; /* grid chains */
  int *head = nullptr;
  int *parent = nullptr; /* groups of near vertices (union-find) */
  uint32_t *own = nullptr; /* each candidate's cell */
  /* Members chained by group in list order, a group sorted, and each member's place in it. */
  int *first_member = nullptr, *next_member = nullptr, *group = nullptr, *rank = nullptr;
  uint32_t buckets = 0;
  uint32_t mask = 0;
  double inv_cell = 1.0;
  float limit = 0.0f;

  DoublesSearch() = default;
  DoublesSearch(const DoublesSearch &) = delete;
  DoublesSearch &operator=(const DoublesSearch &) = delete;
  ~DoublesSearch() { release(); }

  void release()
  {
    array_free(verts);
    array_free(cands);
    array_free(next);
    array_free(head);
    array_free(parent);
    array_free(own);
    array_free(first_member);
    array_free(next_member);
    array_free(group);
    array_free(rank);
  }

  /* Symmetric: what the sorted scan tests in either order. */
  bool near(int j, int k) const
  {
    const Candidate &a = cands[j], &b = cands[k];
    return std::fabs(b.key - a.key) <= limit && std::fabs(b.co[0] - a.co[0]) <= limit &&
           std::fabs(b.co[1] - a.co[1]) <= limit && std::fabs(b.co[2] - a.co[2]) <= limit;
  }

  bool before(int j, int k) const
  {
    const uint32_t a = float_order(cands[j].key), b = float_order(cands[k].key);
    return a != b ? a < b : j < k;
  }

  /* Calls visit(k) for every k != j in the grid (so far) within the limit of j. */
  template <typename Visit> void for_each_near(int j, Visit visit) const
  {
    const Candidate &c = cands[j];
    int64_t lo[3], hi[3];
    for (int a = 0; a < 3; a++) {
      /* A little over the limit: near() tests rounded float differences, and the cell of
       * v - reach is computed in doubles. */
      const double reach =
          double(limit) * (1.0 + 1e-5) + std::fabs(double(c.co[a])) * 4e-16;
      lo[a] = cell_of(double(c.co[a]) - reach, inv_cell);
      hi[a] = cell_of(double(c.co[a]) + reach, inv_cell);
    }
    for (int64_t x = lo[0]; x <= hi[0]; x++) {
      for (int64_t y = lo[1]; y <= hi[1]; y++) {
        for (int64_t z = lo[2]; z <= hi[2]; z++) {
          for (int k = head[cell_hash(x, y, z, mask)]; k >= 0; k = next[k]) {
            if (k != j && near(j, k)) {
              visit(k);
            }
          }
        }
      }
    }
  }

  int root(int i)
  {
    while (parent[i] != i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }

  /* Every array for n candidates, before anything of the mesh changes; false short of memory
   * (the destructor frees what was had). */
  bool reserve(size_t n)
  {
    const size_t capacity = std::max<size_t>(n, 1);
    buckets = 1024;
    while (buckets < n && buckets < (1u << 30)) {
      buckets <<= 1;
    }
    mask = buckets - 1;
    verts = array_alloc<EditMeshVert *>(capacity, "sortremovedoub");
    cands = array_alloc<Candidate>(capacity, "sortremovedoub");
    parent = array_alloc<int>(capacity, "sortremovedoub");
    own = array_alloc<uint32_t>(capacity, "sortremovedoub");
    next = array_alloc<int>(capacity, "sortremovedoub");
    head = array_alloc<int>(buckets, "sortremovedoub");
    first_member = array_alloc<int>(capacity, "sortremovedoub");
    next_member = array_alloc<int>(capacity, "sortremovedoub");
    rank = array_alloc<int>(capacity, "sortremovedoub");
    group = array_alloc<int>(capacity, "sortremovedoub");
    reserved = capacity;
    return verts && cands && parent && own && next && head && first_member && next_member &&
           rank && group;
  }

  /* Into the reserved arrays: the candidates (at most the count reserved for) and their groups;
   * false when there are none. */
  bool build(EditMesh *em, int flag, bool automerge, float limit_)
  {
    limit = limit_;
    /* Cells four limits wide: a box of twice the limit around a vertex meets one or two cells
     * per axis. A zero limit only welds equal positions, which share any cell. */
    const double cell = limit > 0.0f && std::isfinite(limit) ? 4.0 * double(limit) : 1.0;
    inv_cell = 1.0 / cell;
    /* One walk over the vertices. Own cells come first so that the bucket of a vertex a little
     * ahead can be fetched while this one is searched: the buckets are spread over a table far
     * larger than the caches. */
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      eve->select &= static_cast<unsigned char>(~EM_TEMP_MARK);
      if (!is_candidate(eve, flag, automerge) || size_t(count) == reserved) {
        continue;
      }
      const int i = count++;
      verts[i] = eve;
      Candidate &c = cands[i];
      std::memcpy(c.co, eve->co, sizeof(c.co));
      c.key = eve->co[0] + eve->co[1] + eve->co[2];
      parent[i] = i;
      own[i] = cell_hash(cell_of(c.co[0], inv_cell), cell_of(c.co[1], inv_cell),
                         cell_of(c.co[2], inv_cell), mask);
    }
    if (count == 0) {
      return false;
    }
    std::fill(head, head + buckets, -1);
    constexpr int AHEAD = 16;
    for (int j = 0; j < count; j++) {
      const Candidate &c = cands[j];
      next[j] = -1;
      if (j + AHEAD < count) {
        __builtin_prefetch(&head[own[j + AHEAD]]);
      }
      if (!std::isfinite(c.key)) {
        continue; /* never within any limit of anything */
      }
      const auto join = [&](int k) {
        const int a = root(j), b = root(k);
        if (a != b) {
          parent[std::max(a, b)] = std::min(a, b);
        }
      };
      /* A vertex at the very place of one already in the grid is near what that one is near,
       * and all of those are in its group by now: joining it is enough. Without this, n
       * coincident vertices (a merge at the centre) searched each other, n^2 / 2 tests. */
      int twin = -1;
      for (int k = head[own[j]]; k >= 0 && twin < 0; k = next[k]) {
        if (cands[k].co[0] == c.co[0] && cands[k].co[1] == c.co[1] && cands[k].co[2] == c.co[2]) {
          twin = k;
        }
      }
      if (twin >= 0) {
        join(twin);
      }
      else {
        for_each_near(j, join);
      }
      next[j] = head[own[j]];
      head[own[j]] = j;
    }
    return true;
  }
};

void mark_vert(EditMeshVert *eve, EditMeshVert *survivor)
{
  eve->select |= EM_TEMP_MARK;
  eve->tmp.v = survivor;
}

/* The sorted scan over one group (members in sorted order). Large groups reach their near
 * vertices through the grid, with rank giving each member's place in the group. */
void group_mark(const DoublesSearch &s, const int *members, int m, int *rank, bool automerge,
                int flag)
{
  constexpr int SMALL = 16;
  auto later_near = [&](int a, auto visit) {
    const int j = members[a];
    if (m <= SMALL) {
      for (int b = a + 1; b < m; b++) {
        if (s.near(j, members[b]) && !visit(b)) {
          return;
        }
      }
      return;
    }
    /* Grid order is not sorted order: gather the lowest qualifying rank first when it counts. */
    s.for_each_near(j, [&](int k) {
      if (rank[k] > a) {
        visit(rank[k]);
      }
    });
  };
  if (m > SMALL) {
    for (int a = 0; a < m; a++) {
      rank[members[a]] = a;
    }
  }
  for (int a = 0; a < m; a++) {
    EditMeshVert *v = s.verts[members[a]];
    if (marked(v)) {
      continue;
    }
    if (!automerge) {
      later_near(a, [&](int b) {
        EditMeshVert *w = s.verts[members[b]];
        if (!marked(w)) {
          mark_vert(w, v);
        }
        return true;
      });
      continue;
    }
    /* Automerge: only mixed pairs weld, towards the selected vertex; an unselected vertex goes
     * to the first selected one after it. */
    if (v->select & flag) {
      later_near(a, [&](int b) {
        EditMeshVert *w = s.verts[members[b]];
        if (!marked(w) && !(w->select & flag)) {
          mark_vert(w, v);
        }
        return true;
      });
      continue;
    }
    int best = -1;
    later_near(a, [&](int b) {
      const EditMeshVert *w = s.verts[members[b]];
      if (!marked(w) && (w->select & flag) && (best < 0 || b < best)) {
        best = b;
      }
      return m > SMALL; /* in sorted order the first one found is the one */
    });
    if (best >= 0) {
      mark_vert(v, s.verts[members[best]]);
    }
  }
}

void mark_doubles(DoublesSearch &s, bool automerge, int flag)
{
  const int n = s.count;
  int *first_member = s.first_member, *next_member = s.next_member, *group = s.group;
  std::fill(first_member, first_member + n, -1);
  for (int i = n - 1; i >= 0; i--) {
    const int r = s.root(i);
    next_member[i] = first_member[r];
    first_member[r] = i;
  }
  for (int r = 0; r < n; r++) {
    if (first_member[r] < 0 || next_member[first_member[r]] < 0) {
      continue;
    }
    int m = 0;
    for (int i = first_member[r]; i >= 0; i = next_member[i]) {
      group[m++] = i;
    }
    std::sort(group, group + m, [&](int a, int b) { return s.before(a, b); });
    group_mark(s, group, m, s.rank, automerge, flag);
  }
}

/* The edges by their ends while they are rebuilt. The edit mesh's own edge hash has a fixed
 * number of buckets, and a large mesh walks long chains in it for every detach and lookup; it is
 * rebuilt once afterwards instead. */
struct EdgeMap {
  EditMeshEdge **slots = nullptr;
  uint32_t mask = 0;
  uint32_t used = 0;

  /* Sized for the edges the mesh counts (slots null short of memory); it grows should the count
   * be short. */
  explicit EdgeMap(int edges)
  {
    uint32_t size = 1024;
    while (size < 2u * uint32_t(std::max(edges, 0)) && size < (1u << 30)) {
      size <<= 1;
    }
    allocate(size);
  }
  ~EdgeMap() { array_free(slots); }
  EdgeMap(const EdgeMap &) = delete;
  EdgeMap &operator=(const EdgeMap &) = delete;

  void allocate(uint32_t size)
  {
    mask = size - 1;
    slots = static_cast<EditMeshEdge **>(
        zeroed_alloc(size_t(size) * sizeof(EditMeshEdge *), "removedoub edge map"));
  }
  /* The ends in an edge's own order, which find compares with. */
  static void order(const EditMeshVert *&a, const EditMeshVert *&b)
  {
    if (em_vert_made_before(b, a)) {
      std::swap(a, b);
    }
  }
  /* Near the first end's address, so that walking edges or faces in list order, whose corners
   * were mostly made in that order, visits neighbouring slots. */
  TableProbe probe_of(const EditMeshVert *a, const EditMeshVert *b) const
  {
    const uintptr_t mix = (uintptr_t(b) >> 4) * 0x9E3779B1u;
    return TableProbe((uintptr_t(a) >> 4) + ((mix >> 16) & 3), uintptr_t(b), mask);
  }
  EditMeshEdge *find(const EditMeshVert *a, const EditMeshVert *b) const
  {
    if (!a || !b) {
      return nullptr;
    }
    order(a, b);
    for (TableProbe p = probe_of(a, b);; p.next()) {
      EditMeshEdge *e = slots[p.slot];
      if (!e || (e->v1 == a && e->v2 == b)) {
        return e;
      }
    }
  }
  void place(EditMeshEdge *eed)
  {
    TableProbe p = probe_of(eed->v1, eed->v2);
    while (slots[p.slot]) {
      p.next();
    }
    slots[p.slot] = eed;
  }
  /* For an edge whose ends no other entry has. */
  void insert(EditMeshEdge *eed)
  {
    if (2 * (used + 1) > mask + 1 && mask + 1 < (1u << 31)) {
      EditMeshEdge **old = slots;
      const uint32_t old_size = mask + 1;
      allocate(old_size * 2);
      if (!slots) {
        /* Short of memory the fuller table serves, only slower, while it has a free slot. */
        slots = old;
        mask = old_size - 1;
        if (used + 1 < old_size) {
          place(eed);
          used++;
          return;
        }
        std::abort();
      }
      for (uint32_t i = 0; i < old_size; i++) {
        if (old[i]) {
          place(old[i]);
        }
      }
      MEM_free_block(old);
    }
    place(eed);
    used++;
  }
};

/* false when the list held two edges on one pair of vertices, which only the edge hash's own
 * rebuild resolves as the hash did before. */
bool edges_rebuild(EditMesh *em, EdgeMap &map)
{
  bool unique = true;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark2 = 0;
    if (!marked(eed->v1) && !marked(eed->v2)) {
      if (map.find(eed->v1, eed->v2)) {
        unique = false;
      }
      else {
        map.insert(eed);
      }
    }
  }
  if (em->edge_hash) {
    MEM_free_block(em->edge_hash);
    em->edge_hash = nullptr;
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.last); eed;) {
    EditMeshEdge *prev = eed->prev;
    if (eed->mark2 == 0 && (marked(eed->v1) || marked(eed->v2))) {
      QVI_list_unlink(&em->edges, eed);
      em->totedge--;
      EditMeshVert *a = marked(eed->v1) ? eed->v1->tmp.v : eed->v1;
      EditMeshVert *b = marked(eed->v2) ? eed->v2->tmp.v : eed->v2;
      EditMeshEdge *made = a != b ? map.find(a, b) : nullptr;
      const bool selected = (eed->select & EM_SELECT) != 0;
      if (a != b && !made) {
        /* The old record becomes the new edge, as no other edge holds the pair. */
        em_edge_relink(em, eed, a, b);
        made = eed;
        map.insert(made);
      }
      if (made) {
        made->mark2 = 1;
        if (selected) {
          made->select |= EM_SELECT;
        }
      }
      if (made != eed) {
        EM_edge_release(em, eed);
      }
    }
    eed = prev;
  }
  return unique;
}

void face_unlink_release(EditMesh *em, EditMeshFace *efa)
{
  QVI_list_unlink(&em->faces, efa);
  EM_face_release(em, efa);
}

void face_edges_lookup(const EdgeMap &map, EditMeshFace *efa)
{
  efa->e1 = map.find(efa->v1, efa->v2);
  efa->e2 = map.find(efa->v2, efa->v3);
  if (efa->v4) {
    efa->e3 = map.find(efa->v3, efa->v4);
    efa->e4 = map.find(efa->v4, efa->v1);
  }
  else {
    efa->e3 = map.find(efa->v3, efa->v1);
    efa->e4 = nullptr;
  }
}

void faces_rebuild(EditMesh *em, const EdgeMap &map)
{
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa;) {
    EditMeshFace *next = efa->next;
    EditMeshVert **corners[4] = {&efa->v1, &efa->v2, &efa->v3, &efa->v4};
    efa->mark1 = 0;
    for (EditMeshVert **c : corners) {
      if (*c && marked(*c)) {
        efa->mark1 = 1;
      }
    }
    if (!efa->mark1) {
      efa = next;
      continue;
    }
    for (EditMeshVert **c : corners) {
      if (*c && marked(*c)) {
        *c = (*c)->tmp.v;
      }
    }
    int bits = 0;
    if (efa->v1 == efa->v2) bits |= 1;
    if (efa->v2 == efa->v3) bits |= 2;
    if (efa->v1 == efa->v3) bits |= 4;
    if (efa->v4) {
      if (efa->v1 == efa->v4) bits |= 8;
      if (efa->v3 == efa->v4) bits |= 16;
      if (efa->v2 == efa->v4) bits |= 32;
    }
    if (bits) {
      if (!efa->v4 || !(bits == 1 || bits == 2 || bits == 8 || bits == 16)) {
        face_unlink_release(em, efa);
        efa = next;
        continue;
      }
      if (bits == 1 || bits == 2) {
        efa->v2 = efa->v3;
        efa->v3 = efa->v4;
        efa->v4 = nullptr;
        EM_face_data_interpolate(em, efa, efa, efa, 0, 2, 3, -1);
      }
      else {
        efa->v4 = nullptr;
      }
    }
    face_edges_lookup(map, efa);
    efa = next;
  }
}

uintptr_t lowest_corner(const EditMeshFace *efa)
{
  uintptr_t low = uintptr_t(efa->v1);
  low = std::min(low, uintptr_t(efa->v2));
  low = std::min(low, uintptr_t(efa->v3));
  if (efa->v4) {
    low = std::min(low, uintptr_t(efa->v4));
  }
  return low;
}

/* The table of duplicate_faces_remove, made before the mesh changes: sized for count faces,
 * slots null short of memory. */
struct FaceTable {
  EditMeshFace **slots = nullptr;
  uint32_t size = 0;

  explicit FaceTable(int count)
  {
    size = 1024;
    while (size < 2u * uint32_t(std::max(count, 0)) && size < (1u << 30)) {
      size <<= 1;
    }
    slots = static_cast<EditMeshFace **>(
        zeroed_alloc(size_t(size) * sizeof(EditMeshFace *), "sortremovedoub"));
  }
  ~FaceTable() { array_free(slots); }
  FaceTable(const FaceTable &) = delete;
  FaceTable &operator=(const FaceTable &) = delete;
};

/* At least the faces duplicate_faces_remove will count: a corner selected once the marked
 * vertices are their survivors. Before any search (nothing marked) a merge of selected vertices
 * only, whose survivors are selected, counts the same. */
int faces_with_selected_corner(EditMesh *em)
{
  int count = 0;
  for (const EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    const EditMeshVert *const corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    bool any = false;
    for (const EditMeshVert *c : corners) {
      if (c && marked(c)) {
        c = c->tmp.v;
      }
      any = any || (c && (c->select & EM_SELECT));
    }
    count += any;
  }
  return count;
}

/* Faces with a selected corner that use the same vertices as an earlier one (in list order,
 * among faces with the same lowest corner) are removed. A table keyed by the lowest corner
 * finds the earlier face; keyed near that corner's address it is walked almost in order. Past
 * its first slots a face walks by its corners' sum, which faces on the same corners share. */
void duplicate_faces_remove(EditMesh *em, FaceTable &table)
{
  int count = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    const bool any = (efa->v1->select & EM_SELECT) || (efa->v2->select & EM_SELECT) ||
                     (efa->v3->select & EM_SELECT) || (efa->v4 && (efa->v4->select & EM_SELECT));
    efa->mark1 = any ? 1 : 0;
    count += any;
  }
  if (count == 0) {
    return;
  }
  const uint32_t mask = table.size - 1;
  EditMeshFace **slots = table.slots;
  bool any_double = false;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!efa->mark1) {
      continue;
    }
    const uintptr_t key = lowest_corner(efa);
    const EditMeshVert *const corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    /* The corners' sum: a face on the same vertices takes the same walk. */
    const uintptr_t sum = uintptr_t(efa->v1) + uintptr_t(efa->v2) + uintptr_t(efa->v3) +
                          uintptr_t(efa->v4);
    TableProbe p(key >> 4, sum, mask);
    for (; slots[p.slot]; p.next()) {
      EditMeshFace *earlier = slots[p.slot];
      if (lowest_corner(earlier) == key && em_face_same_verts(corners, earlier)) {
        efa->mark1 |= EM_TEMP_MARK;
        any_double = true;
        break;
      }
    }
    if (!slots[p.slot]) {
      slots[p.slot] = efa;
    }
  }
  if (!any_double) {
    return;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa;) {
    EditMeshFace *next = efa->next;
    if (efa->mark1 & EM_TEMP_MARK) {
      face_unlink_release(em, efa);
    }
    efa = next;
  }
}

/* The tables of the rebuild, had before it starts. */
struct WeldTables {
  EdgeMap map;
  FaceTable faces;

  WeldTables(int edges, int faces_counted) : map(edges), faces(faces_counted) {}
  bool had() const { return map.slots && faces.slots; }
};

void marks_clear(EditMesh *em)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->select &= static_cast<unsigned char>(~EM_TEMP_MARK);
  }
}

/* The marked vertices welded to their survivors; the number removed. */
int weld_marked(EditMesh *em, bool automerge, WeldTables &tables)
{
  const bool unique = edges_rebuild(em, tables.map);
  faces_rebuild(em, tables.map);
  array_free(tables.map.slots);
  if (unique) {
    em_edge_hash_rebuild_unique(em);
  }
  else {
    EM_edge_hash_rebuild(em);
  }
  duplicate_faces_remove(em, tables.faces);
  int removed = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve;) {
    EditMeshVert *next = eve->next;
    /* Only candidates are ever marked: hidden vertices and, outside automerge, unflagged ones
     * never enter the search. */
    if (marked(eve)) {
      /* Averaged here, in list order, as the rebuilds above read no vertex data. */
      if (!automerge) {
        EM_vert_data_interpolate(em, eve, eve->tmp.v, eve->tmp.v, 0.5f);
      }
      QVI_list_unlink(&em->verts, eve);
      EM_vert_release(em, eve);
      removed++;
    }
    eve = next;
  }
  return removed;
}

/* What the merge tools' weld of the selected vertices needs, had before they move a vertex: what
 * it allocates depends on the selection, not on the positions. */
struct ReservedWeld {
  int candidates;
  DoublesSearch search;
  std::optional<WeldTables> tables;

  explicit ReservedWeld(EditMesh *em) : candidates(candidate_count(em, EM_SELECT, false))
  {
    if (candidates > 0 && search.reserve(size_t(candidates))) {
      tables.emplace(em->totedge, faces_with_selected_corner(em));
    }
  }
  bool had() const { return candidates == 0 || (tables && tables->had()); }

  int run(EditMesh *em)
  {
    if (candidates == 0 || !search.build(em, EM_SELECT, false, 1e-6f)) {
      return 0;
    }
    mark_doubles(search, false, EM_SELECT);
    search.release();
    return weld_marked(em, false, *tables);
  }
};

} // namespace

int EM_remove_doubles(EditMesh *em, int flag, int automerge, float limit)
{
  const bool merge_all = automerge != 0;
  {
    /* Each allocation comes before anything of the mesh changes; the search's arrays go before
     * the rebuild's tables come, as they are never held together. */
    DoublesSearch search;
    const int candidates = candidate_count(em, flag, merge_all);
    if (candidates == 0) {
      return 0;
    }
    if (!search.reserve(size_t(candidates))) {
      return -1;
    }
    if (!search.build(em, flag, merge_all, limit)) {
      return 0;
    }
    mark_doubles(search, merge_all, flag);
  }
  WeldTables tables(em->totedge, faces_with_selected_corner(em));
  if (!tables.had()) {
    marks_clear(em);
    return -1;
  }
  return weld_marked(em, merge_all, tables);
}

int EM_merge_doubles_after_transform(Scene *scene, Object *obedit, int tag)
{
  if (!scene || !scene->toolsettings || !scene->toolsettings->automerge || !obedit ||
      obedit->type != OB_MESH)
  {
    return 0;
  }
  Mesh *me = static_cast<Mesh *>(obedit->data);
  if (!me->edit_mesh || me->mr) {
    return 0;
  }
  /* The release of each welded vertex already takes it off the edit mesh's count. */
  const int removed =
      EM_remove_doubles(me->edit_mesh, EM_SELECT, 1, scene->toolsettings->doublimit);
  if (removed < 0) {
    fprintf(stderr, "Automerge: out of memory for the weld of \"%s\", no vertex was merged\n",
            obedit->id.name + 2);
    return 0;
  }
  if (removed && tag) {
    DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  }
  return removed;
}

/* ---- UVs ---- */

namespace
{

MTFace *face_uvs(EditMesh *em, EditMeshFace *efa)
{
  return static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
}

int face_corner_count(const EditMeshFace *efa)
{
  return efa->v4 ? 4 : 3;
}

EditMeshVert *face_corner_vert(const EditMeshFace *efa, int i)
{
  const EditMeshVert *c[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
  return const_cast<EditMeshVert *>(c[i]);
}

} // namespace

void EM_merge_uvs_at(EditMeshVert *merge_vert, EditMesh *em)
{
  if (!EM_has_uv_layer(em)) {
    return;
  }
  float sum[2] = {0.0f, 0.0f};
  int count = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    MTFace *tf = face_uvs(em, efa);
    if (!tf) {
      continue;
    }
    for (int i = 0; i < face_corner_count(efa); i++) {
      const EditMeshVert *eve = face_corner_vert(efa, i);
      if (eve->mark1 && (!merge_vert || eve == merge_vert)) {
        sum[0] += tf->uv[i][0];
        sum[1] += tf->uv[i][1];
        count++;
      }
    }
  }
  if (count == 0) {
    return;
  }
  const float u = sum[0] / float(count), v = sum[1] / float(count);
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    MTFace *tf = face_uvs(em, efa);
    if (!tf) {
      continue;
    }
    for (int i = 0; i < face_corner_count(efa); i++) {
      if (face_corner_vert(efa, i)->mark1) {
        tf->uv[i][0] = u;
        tf->uv[i][1] = v;
      }
    }
  }
}

static void selected_verts_mark1(EditMesh *em)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = (eve->select & EM_SELECT) ? 1 : 0;
  }
}

/* ---- Edge collections ---- */

namespace
{

struct WeldedUVVertNode {
  WeldedUVVertNode *next, *prev;
  float *u, *v;
};

struct WeldedUVVert {
  WeldedUVVert *next, *prev;
  ListBase nodes; /* WeldedUVVertNode */
  float u, v;
  EditMeshVert *vert;
  intptr_t label; /* group of the welding pass */
};

struct WeldedUVEdge {
  WeldedUVEdge *next, *prev;
  float u1, v1, u2, v2;
  WeldedUVVert *uv1, *uv2;
  intptr_t label;
  EditMeshEdge *edge;
};

struct CollectedUVEdge {
  CollectedUVEdge *next, *prev;
  WeldedUVEdge *uv_edge;
};

} // namespace

static EMEdgeCollection *collection_for(ListBase *collections, intptr_t label)
{
  for (auto *c = static_cast<EMEdgeCollection *>(collections->first); c; c = c->next) {
    if (c->label == label) {
      return c;
    }
  }
  auto *c = static_cast<EMEdgeCollection *>(
      MEM_alloc_block_zeroed(sizeof(EMEdgeCollection), "element collection"));
  c->label = label;
  QVI_list_push_back(collections, c);
  return c;
}

void EM_edge_collection_free(ListBase *collections)
{
  for (auto *c = static_cast<EMEdgeCollection *>(collections->first); c; c = c->next) {
    QVI_list_free_links(&c->links);
  }
  QVI_list_free_links(collections);
}

void EM_edge_collection_build(EditMesh *em, ListBase *collections)
{
  *collections = ListBase{};
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->tmp.l = 0;
    eed->v1->tmp.l = 0;
    eed->v2->tmp.l = 0;
  }
  intptr_t label = 1;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->select & EM_SELECT) {
      eed->v1->tmp.l = label++;
      eed->v2->tmp.l = label++;
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (!(eed->select & EM_SELECT)) {
        continue;
      }
      const intptr_t a = eed->v1->tmp.l, b = eed->v2->tmp.l;
      if (a != b) {
        if (b < a) {
          eed->v1->tmp.l = b;
        }
        else {
          eed->v2->tmp.l = a;
        }
        changed = true;
      }
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->select & EM_SELECT) {
      eed->tmp.l = eed->v1->tmp.l;
      EMEdgeCollection *c = collection_for(collections, eed->tmp.l);
      auto *link =
          static_cast<CollectedEdge *>(MEM_alloc_block_zeroed(sizeof(CollectedEdge), "collected edge"));
      link->edge = eed;
      QVI_list_push_back(&c->links, link);
    }
  }
}

/* ---- UV welding of the collapse ---- */

static WeldedUVVert *welded_vert_find(ListBase *verts, EditMeshVert *eve, float u, float v)
{
  for (auto *w = static_cast<WeldedUVVert *>(verts->first); w; w = w->next) {
    if (w->vert == eve && w->u == u && w->v == v) {
      return w;
    }
  }
  return nullptr;
}

void EM_collapse_uvs(EditMesh *em)
{
  ListBase verts{}, edges{};
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    MTFace *tf = face_uvs(em, efa);
    if (!tf) {
      continue;
    }
    for (int i = 0; i < face_corner_count(efa); i++) {
      EditMeshVert *eve = face_corner_vert(efa, i);
      if (!eve->mark1) {
        continue;
      }
      WeldedUVVert *w = welded_vert_find(&verts, eve, tf->uv[i][0], tf->uv[i][1]);
      if (!w) {
        w = static_cast<WeldedUVVert *>(MEM_alloc_block_zeroed(sizeof(WeldedUVVert), "Welded UV Vert"));
        w->u = tf->uv[i][0];
        w->v = tf->uv[i][1];
        w->vert = eve;
        QVI_list_push_back(&verts, w);
      }
      auto *node = static_cast<WeldedUVVertNode *>(
          MEM_alloc_block_zeroed(sizeof(WeldedUVVertNode), "Welded UV Vert Node"));
      node->u = &tf->uv[i][0];
      node->v = &tf->uv[i][1];
      QVI_list_push_back(&w->nodes, node);
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    MTFace *tf = face_uvs(em, efa);
    if (!tf) {
      continue;
    }
    EditMeshEdge *sides[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    const int n = face_corner_count(efa);
    for (int i = 0; i < n; i++) {
      EditMeshEdge *eed = sides[i];
      if (!eed || !eed->mark1) {
        continue;
      }
      /* The side's UVs in the order of the edge's own ends. */
      const int a = i, b = (i + 1) % n;
      const bool same = face_corner_vert(efa, a) == eed->v1;
      const float *p1 = tf->uv[same ? a : b], *p2 = tf->uv[same ? b : a];
      bool exists = false;
      for (auto *we = static_cast<WeldedUVEdge *>(edges.first); we && !exists; we = we->next) {
        exists = we->edge == eed && we->u1 == p1[0] && we->v1 == p1[1] && we->u2 == p2[0] &&
                 we->v2 == p2[1];
      }
      if (exists) {
        continue;
      }
      auto *we = static_cast<WeldedUVEdge *>(MEM_alloc_block_zeroed(sizeof(WeldedUVEdge), "Welded UV Edge"));
      we->u1 = p1[0];
      we->v1 = p1[1];
      we->u2 = p2[0];
      we->v2 = p2[1];
      we->edge = eed;
      QVI_list_push_back(&edges, we);
    }
  }
  intptr_t label = 0;
  for (auto *we = static_cast<WeldedUVEdge *>(edges.first); we; we = we->next) {
    we->uv1 = welded_vert_find(&verts, we->edge->v1, we->u1, we->v1);
    we->uv2 = welded_vert_find(&verts, we->edge->v2, we->u2, we->v2);
    we->label = label;
    for (WeldedUVVert *w : {we->uv1, we->uv2}) {
      if (w) {
        w->label = label;
      }
    }
    label++;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (auto *we = static_cast<WeldedUVEdge *>(edges.first); we; we = we->next) {
      if (we->uv1 && we->uv2 && we->uv1->label != we->uv2->label) {
        const intptr_t low = std::min(we->uv1->label, we->uv2->label);
        we->uv1->label = we->uv2->label = low;
        changed = true;
      }
    }
  }
  ListBase groups{};
  for (auto *we = static_cast<WeldedUVEdge *>(edges.first); we; we = we->next) {
    we->label = we->uv1 ? we->uv1->label : we->label;
    EMEdgeCollection *c = collection_for(&groups, we->label);
    auto *link = static_cast<CollectedUVEdge *>(
        MEM_alloc_block_zeroed(sizeof(CollectedUVEdge), "Collected Welded UV Edge"));
    link->uv_edge = we;
    QVI_list_push_back(&c->links, link);
  }
  for (auto *c = static_cast<EMEdgeCollection *>(groups.first); c; c = c->next) {
    float sum[2] = {0.0f, 0.0f};
    int samples = 0;
    for (auto *l = static_cast<CollectedUVEdge *>(c->links.first); l; l = l->next) {
      sum[0] += l->uv_edge->u1 + l->uv_edge->u2;
      sum[1] += l->uv_edge->v1 + l->uv_edge->v2;
      samples += 2;
    }
    const float u = sum[0] / float(samples), v = sum[1] / float(samples);
    for (auto *l = static_cast<CollectedUVEdge *>(c->links.first); l; l = l->next) {
      for (WeldedUVVert *w : {l->uv_edge->uv1, l->uv_edge->uv2}) {
        if (!w) {
          continue;
        }
        for (auto *node = static_cast<WeldedUVVertNode *>(w->nodes.first); node; node = node->next) {
          *node->u = u;
          *node->v = v;
        }
      }
    }
  }
  EM_edge_collection_free(&groups);
  for (auto *w = static_cast<WeldedUVVert *>(verts.first); w; w = w->next) {
    QVI_list_free_links(&w->nodes);
  }
  QVI_list_free_links(&verts);
  QVI_list_free_links(&edges);
}

/* ---- Merge tools ---- */

int EM_merge_first_last(EditMesh *em, int first_entry, int uvs)
{
  auto *entry = static_cast<EditMeshSelection *>(first_entry ? em->selected.first
                                                             : em->selected.last);
  /* A script can ask for an end of the history that holds no vertex. */
  if (!entry || entry->type != EDITVERT || !entry->data) {
    return 0;
  }
  auto *merge_vert = static_cast<EditMeshVert *>(entry->data);
  ReservedWeld weld(em);
  if (!weld.had()) {
    return -1;
  }
  if (merge_vert->select & EM_SELECT) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (eve->select & EM_SELECT) {
        std::memcpy(eve->co, merge_vert->co, sizeof(eve->co));
      }
    }
  }
  if (uvs && CustomData_has_layer_type(&em->fdata, CDMTFace)) {
    selected_verts_mark1(em);
    EM_merge_uvs_at(merge_vert, em);
  }
  return weld.run(em);
}

int EM_merge_center_or_cursor(bContext *C, EditMesh *em, int cursor, int uvs)
{
  ReservedWeld weld(em);
  if (!weld.had()) {
    return -1;
  }
  float target[3] = {0.0f, 0.0f, 0.0f};
  bool have_target = false;
  if (cursor) {
    Scene *scene = CTX_get_scene(C);
    Object *obedit = CTX_get_edit_object(C);
    const float *loc = scene ? ED_view3d_cursor_location(scene, CTX_get_view3d_space(C)) : nullptr;
    float inv[4][4];
    if (loc && obedit && QVI_m4_invert(inv, obedit->obmat)) {
      QVI_m4_transform_point_to(target, inv, loc);
      have_target = true;
    }
  }
  else {
    int count = 0;
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (eve->select & EM_SELECT) {
        for (int i = 0; i < 3; i++) {
          target[i] += eve->co[i];
        }
        count++;
      }
    }
    if (count > 0) {
      const float scale = 1.0f / float(count);
      for (float &c : target) {
        c *= scale;
      }
      have_target = true;
    }
  }
  if (have_target) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (eve->select & EM_SELECT) {
        std::memcpy(eve->co, target, sizeof(eve->co));
      }
    }
  }
  if (uvs && CustomData_has_layer_type(&em->fdata, CDMTFace)) {
    selected_verts_mark1(em);
    EM_merge_uvs_at(nullptr, em);
  }
  return weld.run(em);
}

int EM_merge_collapse(EditMesh *em)
{
  ReservedWeld weld(em);
  if (!weld.had()) {
    return -1;
  }
  ListBase collections;
  EM_edge_collection_build(em, &collections);
  int total = 0;
  for (auto *c = static_cast<EMEdgeCollection *>(collections.first); c; c = c->next) {
    float centre[3] = {0.0f, 0.0f, 0.0f};
    int samples = 0;
    for (auto *l = static_cast<CollectedEdge *>(c->links.first); l; l = l->next) {
      for (int i = 0; i < 3; i++) {
        centre[i] += l->edge->v1->co[i] + l->edge->v2->co[i];
      }
      samples += 2;
      total++;
    }
    for (float &v : centre) {
      v /= float(samples);
    }
    for (auto *l = static_cast<CollectedEdge *>(c->links.first); l; l = l->next) {
      std::memcpy(l->edge->v1->co, centre, sizeof(centre));
      std::memcpy(l->edge->v2->co, centre, sizeof(centre));
    }
    if (EM_has_uv_layer(em)) {
      for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
        eve->mark1 = 0;
      }
      for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
        eed->mark1 = 0;
      }
      for (auto *l = static_cast<CollectedEdge *>(c->links.first); l; l = l->next) {
        l->edge->mark1 = 1;
        l->edge->v1->mark1 = 1;
        l->edge->v2->mark1 = 1;
      }
      EM_collapse_uvs(em);
    }
  }
  EM_edge_collection_free(&collections);
  weld.run(em);
  return total;
}

/* ---- Operators ---- */

static int remove_doubles_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  if (EM_remove_doubles(em, EM_SELECT, 0, RNA_float_get(op->ptr, "limit")) < 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Out of memory for the search, no vertex was removed");
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

void MESH_OT_remove_doubles(wmOperatorType *ot)
{
  ot->ui_name = "Remove Doubles";
  ot->idname = "MESH_OT_remove_doubles";
  ot->tip = "Remove duplicate vertices";
  ot->on_exec = remove_doubles_exec;
  ot->on_poll = mesh_tool_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_float_prop(ot->props_struct, "limit", 0.0001f, 0.000001f, 50.0f, "Merge Threshold",
                     "Minimum distance between merged verts", 0.00001f, 2.0f);
}

enum { MERGE_LAST = 1, MERGE_CENTER = 3, MERGE_CURSOR = 4, MERGE_COLLAPSE = 5, MERGE_FIRST = 6 };

static const EnumPropertyItem merge_type_items[] = {
    {MERGE_FIRST, "FIRST", 0, "At First", ""},
    {MERGE_LAST, "LAST", 0, "At Last", ""},
    {MERGE_CENTER, "CENTER", 0, "At Center", ""},
    {MERGE_CURSOR, "CURSOR", 0, "At Cursor", ""},
    {MERGE_COLLAPSE, "COLLAPSE", 0, "Collapse", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static int merge_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const int uvs = RNA_boolean_get(op->ptr, "uvs");
  int count = 0;
  switch (RNA_enum_get(op->ptr, "type")) {
    case MERGE_LAST: count = EM_merge_first_last(em, 0, uvs); break;
    case MERGE_CENTER: count = EM_merge_center_or_cursor(C, em, 0, uvs); break;
    case MERGE_CURSOR: count = EM_merge_center_or_cursor(C, em, 1, uvs); break;
    case MERGE_COLLAPSE: count = EM_merge_collapse(em); break;
    case MERGE_FIRST: count = EM_merge_first_last(em, 1, uvs); break;
    default: return OPERATOR_CANCELLED;
  }
  if (count < 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Out of memory for the merge, nothing was merged");
    return OPERATOR_CANCELLED;
  }
  if (count == 0) {
    return OPERATOR_CANCELLED;
  }
  QKE_report_list_add_formatted(op->reports, RPT_INFO, "Removed %d vert%s.", count,
                                count == 1 ? "ex" : "ices");
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

static EnumPropertyItem *merge_type_itemf(bContext *C, PointerRNA * /*ptr*/, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  if (!C) {
    for (const EnumPropertyItem *it = merge_type_items; it->identifier; it++) {
      RNA_enum_item_append(&items, &count, it);
    }
    RNA_enum_item_terminate(&items, &count);
    return items;
  }
  Object *obedit = CTX_get_edit_object(C);
  if (obedit && obedit->type == OB_MESH && static_cast<Mesh *>(obedit->data)->edit_mesh) {
    EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh;
    if (em->selectmode & SCE_SELECT_VERTEX) {
      auto *head = static_cast<EditMeshSelection *>(em->selected.first);
      auto *tail = static_cast<EditMeshSelection *>(em->selected.last);
      const bool first_vert = head && head->type == EDITVERT;
      const bool last_vert = tail && tail->type == EDITVERT;
      if (first_vert) {
        RNA_enum_item_append_by_value(&items, &count, merge_type_items, MERGE_FIRST);
      }
      if (last_vert) {
        RNA_enum_item_append_by_value(&items, &count, merge_type_items, MERGE_LAST);
      }
    }
    for (int value : {MERGE_CENTER, MERGE_CURSOR, MERGE_COLLAPSE}) {
      RNA_enum_item_append_by_value(&items, &count, merge_type_items, value);
    }
  }
  RNA_enum_item_terminate(&items, &count);
  return items;
}

void MESH_OT_merge(wmOperatorType *ot)
{
  ot->ui_name = "Merge";
  ot->idname = "MESH_OT_merge";
  ot->tip = "Merge selected vertices";
  ot->on_exec = merge_exec;
  ot->on_invoke = WM_menu_invoke;
  ot->on_poll = mesh_tool_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "type", merge_type_items, MERGE_CENTER,
                                   "Type", "Merge method to use.");
  RNA_def_enum_item_callback(prop, merge_type_itemf);
  ot->menu_prop = prop;
  RNA_def_boolean_prop(ot->props_struct, "uvs", 0, "UVs", "Move UVs according to merge.");
}
