/* Edit-mesh vertices and edges as transform elements: which vertices the select mode takes,
 * distances along the mesh's connections for connected proportional editing, X-mirror partners,
 * and the matrices that let a deformed cage be edited as if undeformed. */
#include "transform.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cfloat>
#include <cmath>
#include <cstring>

/* Vertices this close to X = 0 lie on the mirror plane. */
constexpr float TRANS_MIRROR_EDGE_LIMIT = 0.00001f;

// Null is let through, so the cleanup paths below can release whichever of their blocks were
// allocated without testing them one by one.
static void trans_block_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

// Null unless the object in edit mode is a mesh with data. A mesh whose edit_mesh is unset also
// gives null, so callers test one result instead of the whole chain.
static EditMesh *trans_editmesh_of(const TransInfo *t)
{
  if (!t->obedit || t->obedit->type != OB_MESH || !t->obedit->data) {
    return nullptr;
  }
  return static_cast<Mesh *>(t->obedit->data)->edit_mesh;
}

// Hidden vertices are counted as well, because the arrays sized by this count are indexed by
// position in the list.
static int trans_vert_count(const EditMesh *em)
{
  int count = 0;
  for (auto *eve = static_cast<const EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    count++;
  }
  return count;
}

/* Running index of every vertex in its scratch word. */
static void trans_vert_indices_set(EditMesh *em)
{
  // The scratch word is open to other uses, so these indices hold only until something else writes
  // it. Functions below therefore renumber shortly before they index by tmp.l instead of relying
  // on an earlier pass.
  intptr_t i = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = i++;
  }
}

// A null v4 marks a triangle. Corners at x = 0, 2, 2, 0 sum to 4, and a quarter of that is 1; a
// triangle with 0, 3, 3 sums to 6, and a third is 2.
static void trans_face_center(float r_center[3], const EditMeshFace *efa)
{
  QVI_v3_add(r_center, efa->v1->co, efa->v2->co);
  QVI_v3_add(r_center, r_center, efa->v3->co);
  if (efa->v4) {
    QVI_v3_add(r_center, r_center, efa->v4->co);
    QVI_v3_scale(r_center, r_center, 0.25f);
  }
  else {
    QVI_v3_scale(r_center, r_center, 1.0f / 3.0f);
  }
}

// In a triangle v4 is null and cannot equal a real vertex, so the fourth test needs no guard.
static bool trans_face_uses_vert(const EditMeshFace *efa, const EditMeshVert *eve)
{
  return efa->v1 == eve || efa->v2 == eve || efa->v3 == eve || efa->v4 == eve;
}

// Stops at the first selected face in list order that uses the vertex, so a vertex shared by
// several selected faces gets the earliest. Without such a face the vertex's own position is
// written and null returned: r_center is filled either way. trans_centre_faces makes the same
// choice in one pass over the faces instead of one walk per vertex.
const EditMeshFace *trans_editmesh_face_center_of_vertex(float r_center[3], EditMesh *em,
                                                         const EditMeshVert *eve)
{
  for (auto *efa = static_cast<const EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if ((efa->select & EM_SELECT) && trans_face_uses_vert(efa, eve)) {
      trans_face_center(r_center, efa);
      return efa;
    }
  }
  QVI_v3_copy(r_center, eve->co);
  return nullptr;
}

/* ---- Which vertices ---- */

/* Per vertex in list order: 1 when the select mode takes it. */
static void trans_editmesh_mark(const TransInfo *t, EditMesh *em, unsigned char *marked)
{
  // The scene settings win over the mesh's own mode, and edge slide forces edge mode whatever
  // either says. The bits are then tried in the order vertex, edge, face, so with several set the
  // first one found decides alone.
  int selectmode = t->settings ? t->settings->selectmode : em->selectmode;
  if (t->mode == TFM_EDGESLIDE) {
    selectmode = SCE_SELECT_EDGE;
  }
  trans_vert_indices_set(em);
  if (selectmode & SCE_SELECT_VERTEX) {
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      marked[eve->tmp.l] = (!eve->hide && (eve->select & EM_SELECT)) ? 1 : 0;
    }
    return;
  }
  // Edge and face modes write nothing but ones, so the table has to arrive zeroed. Two edges may
  // mark the same vertex without harm. The ends are marked without a look at their own hide flag,
  // which is why trans_editmesh_create tests hide again when it counts and fills.
  if (selectmode & SCE_SELECT_EDGE) {
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (!(eed->hide & EM_EDGE_HIDDEN) && (eed->select & EM_SELECT)) {
        marked[eed->v1->tmp.l] = marked[eed->v2->tmp.l] = 1;
      }
    }
    return;
  }
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (!efa->hide && (efa->select & EM_SELECT)) {
      marked[efa->v1->tmp.l] = marked[efa->v2->tmp.l] = marked[efa->v3->tmp.l] = 1;
      if (efa->v4) {
        marked[efa->v4->tmp.l] = 1;
      }
    }
  }
}

/* ---- Connectivity distances ----
 * The shortest paths from the selected vertices, by a priority walk over a compact adjacency
 * table: the value repeated relaxation of every connection settles on, in one pass. */

namespace
{
// The key is a double so that sums over long chains of connections lose little precision; r_dist
// receives the sum rounded to float.
struct DistEntry {
  double key;
  int v;
};

/* A 4-ary min-heap of vertices with their distances, with each vertex's heap slot so that a
 * shorter distance moves it up in place. */
struct DistHeap {
  DistEntry *heap = nullptr;
  int *slot = nullptr; /* -1: not in the heap */
  int size = 0;

  // Entries are written through here alone, which keeps slot[heap[i].v] equal to i. A write to
  // heap without the slot would make push_or_lower raise the wrong entry.
  void place(int at, const DistEntry &e)
  {
    heap[at] = e;
    slot[e.v] = at;
  }
  // Larger parents are shifted down into the hole and e is written once at the end. The children
  // of i sit at 4i + 1 to 4i + 4, so the parent of 8 is (8 - 1) >> 2 = 1, as it is for 5, 6 and 7.
  void up(int at, DistEntry e)
  {
    while (at > 0) {
      const int parent = (at - 1) >> 2;
      if (heap[parent].key <= e.key) {
        break;
      }
      place(at, heap[parent]);
      at = parent;
    }
    place(at, e);
  }
  // The hole sinks while its smallest child is less than e. The last group of children may be
  // partial: with size 7 and at = 1, first is 5 and end is 7, so just 5 and 6 are compared.
  void down(int at, DistEntry e)
  {
    for (;;) {
      const int first = (at << 2) + 1;
      if (first >= size) {
        break;
      }
      int best = first;
      const int end = first + 4 < size ? first + 4 : size;
      for (int c = first + 1; c < end; c++) {
        if (heap[c].key < heap[best].key) {
          best = c;
        }
      }
      if (heap[best].key >= e.key) {
        break;
      }
      place(at, heap[best]);
      at = best;
    }
    place(at, e);
  }
  // A vertex already in the heap is overwritten in its slot and can move only toward the root, so
  // the new key must not exceed the current one. Others are appended. A vertex has at most one
  // entry, so a block with room for one per vertex is large enough.
  void push_or_lower(int v, double key)
  {
    const int at = slot[v] < 0 ? size++ : slot[v];
    up(at, DistEntry{key, v});
  }
  // The heap must not be empty. Once size has dropped, heap[size] is the old last entry, which
  // refills the root. If the popped entry was the last one left, there is nothing to move.
  DistEntry pop()
  {
    const DistEntry top = heap[0];
    slot[top.v] = -1;
    size--;
    if (size > 0) {
      down(0, heap[size]);
    }
    return top;
  }
};

struct VertPair {
  int a, b;
};

/* The connections as index pairs, in a block that grows by doubling. */
struct PairList {
  // There is no destructor: whoever fills the list frees pairs, also after a failure.
  VertPair *pairs = nullptr;
  size_t count = 0, capacity = 0;
  bool failed = false;

  // A failed reservation is not an error. Capacity stays 0 and add allocates a first block of 1024
  // pairs itself.
  void reserve(size_t n)
  {
    if (n > 0) {
      pairs = static_cast<VertPair *>(MEM_alloc_block(n * sizeof(VertPair), "trans connect pairs"));
      capacity = pairs ? n : 0;
    }
  }
  // Needs vertex indices in tmp.l. Pairs that touch a hidden vertex are dropped, so no path runs
  // through hidden geometry.
  void add(const EditMeshVert *a, const EditMeshVert *b)
  {
    if (a == b || a->hide || b->hide || failed) {
      return;
    }
    // A full block of 1024 pairs grows to 2048. When that fails, pairs still points at the old
    // block for the caller to free, and the failed flag turns later calls into no-ops.
    if (count == capacity) {
      const size_t grown = capacity ? capacity * 2 : 1024;
      void *block = pairs ? MEM_reallocate_block(pairs, grown * sizeof(VertPair))
                          : MEM_alloc_block(grown * sizeof(VertPair), "trans connect pairs");
      if (!block) {
        failed = true;
        return;
      }
      pairs = static_cast<VertPair *>(block);
      capacity = grown;
    }
    pairs[count++] = VertPair{int(a->tmp.l), int(b->tmp.l)};
  }
};
} // namespace

/* Visible edges and both diagonals of visible quads. */
static void trans_connections_collect(EditMesh *em, PairList *list)
{
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (!(eed->hide & EM_EDGE_HIDDEN)) {
      list->add(eed->v1, eed->v2);
    }
  }
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    // With the diagonals, the far corner of a unit quad is about 1.41 away instead of 2 along its
    // edges. A triangle has no diagonal, so its corners are linked through the edge list alone.
    if (efa->v4 && !efa->hide) {
      list->add(efa->v1, efa->v3);
      list->add(efa->v2, efa->v4);
    }
  }
}

/* Every vertex's neighbours in next[start[v] .. start[v + 1]); 0 on no memory. */
static int trans_adjacency_build(const PairList &list, int count, int *start, int **r_next)
{
  // Counts are stored one place to the right so that the running sum turns them into offsets. With
  // three vertices and the pairs (0, 1) and (1, 2), start becomes 0 1 2 1, then 0 1 3 4, and next
  // ends as 1 0 2 1. The caller has to pass start zeroed, with count + 1 entries.
  for (size_t k = 0; k < list.count; k++) {
    start[list.pairs[k].a + 1]++;
    start[list.pairs[k].b + 1]++;
  }
  for (int v = 0; v < count; v++) {
    start[v + 1] += start[v];
  }
  // The extra entry keeps the request above zero elements when the mesh has no connections.
  int *next = MEM_calloc_array<int>(size_t(start[count]) + 1, "trans connect neighbours");
  int *fill = MEM_calloc_array<int>(size_t(count), "trans connect fill");
  if (next && fill) {
    // fill holds the next write position of each vertex and advances as neighbours are stored,
    // while start has to stay intact as the index into the table.
    std::memcpy(fill, start, sizeof(int) * size_t(count));
    for (size_t k = 0; k < list.count; k++) {
      const VertPair &p = list.pairs[k];
      next[fill[p.a]++] = p.b;
      next[fill[p.b]++] = p.a;
    }
  }
  trans_block_free(fill);
  if (!next || !fill) {
    trans_block_free(next);
    return 0;
  }
  *r_next = next;
  return 1;
}

// count must be the length of em->verts, and both output arrays need that many entries. Returns 0
// on no memory or a count that does not fit the list; the outputs may then be partly written and
// should be ignored. The scratch words are renumbered on the way. A vertex that no path reaches
// keeps TRANS_CONNECT_UNVISITED with distance 0, so read the state before the distance.
int trans_editmesh_connectivity_distances(EditMesh *em, const float to_global[3][3], int count,
                                          float *r_dist, unsigned char *r_state)
{
  // A count of zero succeeds only for an empty mesh, and a negative one fails.
  if (count <= 0) {
    return count == 0 && !em->verts.first;
  }
  auto *co = MEM_calloc_array<float[3]>(size_t(count), "trans connect coords");
  auto *start = MEM_calloc_array<int>(size_t(count) + 1, "trans connect offsets");
  auto *slot = MEM_calloc_array<int>(size_t(count), "trans connect heap slots");
  if (!co || !start || !slot) {
    trans_block_free(co);
    trans_block_free(start);
    trans_block_free(slot);
    return 0;
  }
  int i = 0;
  auto *eve = static_cast<EditMeshVert *>(em->verts.first);
  for (; eve && i < count; eve = eve->next, i++) {
    eve->tmp.l = i;
    /* Lengths of mapped differences are differences of mapped points. */
    QVI_m3_transform_v3_to(co[i], to_global, eve->co);
    r_state[i] = (!eve->hide && (eve->select & EM_SELECT)) ? TRANS_CONNECT_SELECTED
                                                             : TRANS_CONNECT_UNVISITED;
    r_dist[i] = 0.0f;
    slot[i] = -1;
  }
  // The list is longer than count or ended early. Indices and arrays would no longer agree, so the
  // walk must not start.
  if (eve || i != count) {
    trans_block_free(co);
    trans_block_free(start);
    trans_block_free(slot);
    return 0;
  }
  PairList list;
  /* The counts are a hint: collecting grows the block past them when they fall short. */
  list.reserve(size_t(em->totedge > 0 ? em->totedge : 0) +
               2 * size_t(em->totface > 0 ? em->totface : 0));
  trans_connections_collect(em, &list);
  int *next = nullptr;
  // From here on failures are gathered in ok, so that success and failure run through the same
  // cleanup at the end.
  int ok = !list.failed && trans_adjacency_build(list, count, start, &next);
  trans_block_free(list.pairs);
  auto *heap = ok ? MEM_calloc_array<DistEntry>(size_t(count), "trans connect heap") : nullptr;
  ok = ok && heap;
  if (ok) {
    DistHeap queue;
    queue.heap = heap;
    queue.slot = slot;
    // Selected vertices start with key 0. As these keys are equal, appending them in order already
    // gives a valid heap and nothing has to be sifted.
    for (int v = 0; v < count; v++) {
      if (r_state[v] == TRANS_CONNECT_SELECTED) {
        queue.place(queue.size++, DistEntry{0.0, v});
      }
    }
    while (queue.size > 0) {
      const DistEntry top = queue.pop();
      const int a = top.v;
      const float *ca = co[a];
      for (int k = start[a]; k < start[a + 1]; k++) {
        const int b = next[k];
        // Selected vertices keep distance 0 and are not queued again.
        if (r_state[b] == TRANS_CONNECT_SELECTED) {
          continue;
        }
        const float dx = co[b][0] - ca[0], dy = co[b][1] - ca[1], dz = co[b][2] - ca[2];
        const double d = top.key + double(std::sqrt(dx * dx + dy * dy + dz * dz));
        /* A reached vertex out of the heap is settled: no longer path can shorten it. */
        if (r_state[b] == TRANS_CONNECT_UNVISITED || (slot[b] >= 0 && d < heap[slot[b]].key)) {
          // Suppose one neighbour offers b a distance of 6 and another, popped later, offers 5: b
          // is still in the heap, so its key drops to 5 and it moves up. The test compares double
          // keys, not the rounded r_dist.
          r_state[b] = TRANS_CONNECT_REACHED;
          r_dist[b] = float(d);
          queue.push_or_lower(b, d);
        }
      }
    }
  }
  trans_block_free(co);
  trans_block_free(start);
  trans_block_free(slot);
  trans_block_free(heap);
  trans_block_free(next);
  return ok;
}

/* ---- Crazy space ---- */

int trans_subsurf_cage_toggle(Object *ob)
{
  // The flip is its own inverse: a second call puts the flags back, so calls have to come in
  // pairs. The result tells whether a modifier changed and the cage needs building again.
  int toggled = 0;
  for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_SUBSURF && (md->mode & MOD_MODE_ON_CAGE)) {
      md->mode ^= MOD_MODE_DISABLE_TEMP;
      toggled = 1;
    }
  }
  return toggled;
}

namespace
{
struct MappedCoords {
  float (*co)[3];
  int count;
};
} // namespace

static void trans_mapped_vert_store(void *user, int index, const float co[3],
                                    const float * /*no_f*/, const short * /*no_s*/)
{
  auto *mapped = static_cast<MappedCoords *>(user);
  // The array is sized by the vertex list, so an index from the derived mesh outside that range is
  // dropped instead of written past the end.
  if (index >= 0 && index < mapped->count) {
    QVI_v3_copy(mapped->co[index], co);
  }
}

// The cage positions of the vertices in list order, read while the on-cage subdivision modifiers
// are flipped by trans_subsurf_cage_toggle. The caller frees the block. A null result comes with
// *r_count at 0.
float (*trans_crazyspace_mapped_coords(TransInfo *t, int *r_count))[3]
{
  *r_count = 0;
  EditMesh *em = trans_editmesh_of(t);
  if (!em) {
    return nullptr;
  }
  Object *ob = t->obedit;
  // Without building again after a flip, the cage fetched below could still reflect the modifiers'
  // earlier state.
  if (trans_subsurf_cage_toggle(ob)) {
    QKE_editmesh_build_derived(ob, t->scene, em, CD_MASK_BAREMESH);
  }
  DerivedMesh *dm = QKE_editmesh_cage_derived(t->scene, ob, em, CD_MASK_BAREMESH);
  MappedCoords mapped = {nullptr, trans_vert_count(em)};
  if (dm && mapped.count > 0) {
    mapped.co = MEM_calloc_array<float[3]>(size_t(mapped.count), "vertexcos map");
    if (mapped.co && dm->forEachMappedVert) {
      dm->forEachMappedVert(dm, trans_mapped_vert_store, &mapped);
    }
  }
  if (dm && dm->release) {
    dm->release(dm);
  }
  // Reached even when the cage or the block could not be had, so the modifier flags end as they
  // began.
  trans_subsurf_cage_toggle(ob);
  if (mapped.co) {
    *r_count = mapped.count;
  }
  return mapped.co;
}

// Builds one triangle at the corner in its undeformed shape and one in its mapped shape, then
// combines the second rotation with the inverse of the first to get the turn between them. If both
// shapes are the same, the result is no rotation.
void trans_crazyspace_quat(float r_quat[4], const float v[3], const float next[3],
                           const float prev[3], const float mv[3], const float mnext[3],
                           const float mprev[3])
{
  float a[3], b[3], q1[4], q2[4];
  for (int k = 0; k < 3; k++) {
    // The helper points lie beyond the corner, away from the neighbours: with v at x = 0 and next
    // at x = 1, a is at x = -0.2. Both shapes must use the same construction, or the two triangles
    // could not be compared.
    a[k] = v[k] + 0.2f * (v[k] - next[k]);
    b[k] = v[k] + 0.2f * (v[k] - prev[k]);
  }
  QVI_quat_from_triangle(q1, v, a, b);
  for (int k = 0; k < 3; k++) {
    a[k] = mv[k] + 0.2f * (mv[k] - mnext[k]);
    b[k] = mv[k] + 0.2f * (mv[k] - mprev[k]);
  }
  QVI_quat_from_triangle(q2, mv, a, b);
  QVI_quat_invert(q1);
  QVI_quat_mul(r_quat, q2, q1);
}

// A vertex takes its quaternion from the first face in list order that uses it; a marked vertex
// without a face gets none. r_quats is written just where r_has becomes 1, so readers have to
// check r_has. undeformed may be null, and the current coordinates are then used.
void trans_crazyspace_quats_set(EditMesh *em, const unsigned char *marked,
                                const float (*undeformed)[3], const float (*mapped)[3],
                                float (*r_quats)[4], unsigned char *r_has)
{
  trans_vert_indices_set(em);
  const int count = trans_vert_count(em);
  std::memset(r_has, 0, size_t(count));
  auto undeformed_co = [&](const EditMeshVert *eve) -> const float * {
    return undeformed ? undeformed[eve->tmp.l] : eve->co;
  };
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    const int n = efa->v4 ? 4 : 3;
    static const int order[4] = {1, 0, 2, 3};
    for (int o = 0; o < n; o++) {
      const int c = order[o];
      EditMeshVert *v = corners[c];
      const intptr_t i = v->tmp.l;
      if (r_has[i] || !marked[i]) {
        continue;
      }
      // Neighbours wrap around the face. For c = 0 the previous corner is (0 + 4 - 1) % 4 = 3 in a
      // quad and (0 + 3 - 1) % 3 = 2 in a triangle, so a triangle's null fourth corner is not
      // touched.
      const EditMeshVert *nv = corners[(c + 1) % n];
      const EditMeshVert *pv = corners[(c + n - 1) % n];
      trans_crazyspace_quat(r_quats[i], undeformed_co(v), undeformed_co(nv), undeformed_co(pv),
                            mapped[i], mapped[nv->tmp.l], mapped[pv->tmp.l]);
      r_has[i] = 1;
    }
  }
}

/* ---- Elements ---- */

void trans_editmesh_vertex_fill(TransInfo *t, TransData *td, EditMeshVert *eve,
                                const EditMeshFace *centre_face)
{
  // Flags and link are reset in this function, so callers add theirs afterwards. loc points at the
  // live coordinate while loc_init and center are copies, which keeps the starting position once
  // the vertex moves.
  td->flag = 0;
  td->loc = eve->co;
  const bool face_mode = t->settings && (t->settings->selectmode & SCE_SELECT_FACE);
  if (t->around == TRANS_AROUND_INDIVIDUAL && face_mode && centre_face) {
    trans_face_center(td->center, centre_face);
  }
  else {
    QVI_v3_copy(td->center, eve->co);
  }
  QVI_v3_copy(td->loc_init, eve->co);
  // Only the third axis, the vertex normal, carries a direction; the other two stay zero.
  QVI_m3_zero(td->axes);
  QVI_v3_copy(td->axes[2], eve->no);
  td->extension = nullptr;
  td->value = nullptr;
  td->link = nullptr;
  if (t->mode == TFM_BWEIGHT) {
    td->value = &eve->bweight;
    td->value_init = eve->bweight;
  }
}

/* Per vertex in list order the first selected face using it, when individual origins in face
 * mode ask for face centres. */
static const EditMeshFace **trans_centre_faces(TransInfo *t, EditMesh *em, int count)
{
  // Null means that no face centres are wanted or that memory ran out. Either way
  // trans_editmesh_vertex_fill then falls back to the vertex's own position.
  const bool face_mode = t->settings && (t->settings->selectmode & SCE_SELECT_FACE);
  if (t->around != TRANS_AROUND_INDIVIDUAL || !face_mode) {
    return nullptr;
  }
  auto **faces = MEM_calloc_array<const EditMeshFace *>(size_t(count), "trans centre faces");
  if (!faces) {
    return nullptr;
  }
  trans_vert_indices_set(em);
  for (auto *efa = static_cast<const EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (!(efa->select & EM_SELECT)) {
      continue;
    }
    const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (const EditMeshVert *v : corners) {
      // A filled entry is not replaced, so the first face wins. A null v is the unused fourth
      // corner of a triangle.
      if (v && !faces[v->tmp.l]) {
        faces[v->tmp.l] = efa;
      }
    }
  }
  return faces;
}

/* The deformation of the cage up to the first modifier that changes the mesh, when the stack
 * has a cage and an armature or shape key that deforms it. */
struct TransCrazySpace {
  // The arrays go by list position. They stay null when there is nothing to correct, a state that
  // both trans_element_matrices_set and trans_crazyspace_free accept.
  float (*matrices)[3][3] = nullptr;
  float (*positions)[3] = nullptr;
  float (*quats)[4] = nullptr;
  unsigned char *has_quat = nullptr;
};

static void trans_crazyspace_build(TransInfo *t, EditMesh *em, const unsigned char *marked,
                                   int count, TransCrazySpace *cs)
{
  Object *ob = t->obedit;
  if (QKE_modifiers_cage_index(t->scene, ob, nullptr, 1) < 0 ||
      !QKE_object_has_correctable_deform(t->scene, ob))
  {
    return;
  }
  QKE_editmesh_first_deform_matrices(t->scene, ob, em, &cs->matrices, &cs->positions);
  if (!cs->matrices) {
    return;
  }
  int mapped_count = 0;
  float(*mapped)[3] = trans_crazyspace_mapped_coords(t, &mapped_count);
  // With a different count the positions would not line up with the vertex list, so the
  // quaternions are left out and the deform matrices work alone. The same happens when one of the
  // two allocations fails.
  if (mapped && mapped_count == count) {
    cs->quats = MEM_calloc_array<float[4]>(size_t(count), "crazy quats");
    cs->has_quat = MEM_calloc_array<unsigned char>(size_t(count), "crazy quats used");
    if (cs->quats && cs->has_quat) {
      trans_crazyspace_quats_set(em, marked, cs->positions, mapped, cs->quats, cs->has_quat);
    }
  }
  trans_block_free(mapped);
}

static void trans_crazyspace_free(TransCrazySpace *cs)
{
  trans_block_free(cs->matrices);
  trans_block_free(cs->positions);
  trans_block_free(cs->quats);
  trans_block_free(cs->has_quat);
}

// to_global combines the object matrix with the vertex's deform matrix and, where there is one,
// the quaternion's turn. Its inverse brings a global movement back into undeformed coordinates.
// Without a deformation the ready-made pair is copied, which spares an inversion per vertex.
static void trans_element_matrices_set(TransData *td, const TransCrazySpace &cs, int index,
                                       const float obmat3[3][3], const float obinv3[3][3])
{
  const bool quat = cs.quats && cs.has_quat && cs.has_quat[index];
  if (!cs.matrices && !quat) {
    QVI_m3_copy(td->to_global, obmat3);
    QVI_m3_copy(td->from_global, obinv3);
    return;
  }
  float m[3][3];
  QVI_m3_identity(m);
  if (cs.matrices) {
    QVI_m3_copy(m, cs.matrices[index]);
  }
  if (quat) {
    float qmat[3][3];
    QVI_quat_to_m3(qmat, cs.quats[index]);
    QVI_m3_mul(m, qmat, m);
  }
  QVI_m3_mul(td->to_global, obmat3, m);
  QVI_m3_invert(td->from_global, td->to_global);
}

// The last entry of the selection history counts only when it is a vertex. If an edge or face was
// picked last, there is no active vertex.
static EditMeshVert *trans_active_vert(EditMesh *em)
{
  auto *last = static_cast<EditMeshSelection *>(em->selected.last);
  return (last && last->type == EDITVERT) ? static_cast<EditMeshVert *>(last->data) : nullptr;
}

void trans_editmesh_create(bContext * /*C*/, TransInfo *t)
{
  EditMesh *em = trans_editmesh_of(t);
  if (!em) {
    return;
  }
  const int total = trans_vert_count(em);
  if (total == 0) {
    return;
  }
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  auto *marked = MEM_calloc_array<unsigned char>(size_t(total), "trans marked verts");
  if (!marked) {
    return;
  }
  trans_editmesh_mark(t, em, marked);
  // The count has to equal the number of vertices the fill loop accepts. With 8 vertices, 1 hidden
  // and 3 visible ones marked, it is 7 for proportional editing and 3 otherwise. Hidden vertices
  // that edge or face mode marked are left out in both places.
  int count = 0, marked_count = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (!eve->hide) {
      marked_count += marked[eve->tmp.l];
      count++;
    }
  }
  if (!prop) {
    count = marked_count;
  }
  if (marked_count == 0) {
    trans_block_free(marked);
    return;
  }
  EditMeshVert *active = trans_active_vert(em);
  t->elements = MEM_calloc_array<TransData>(size_t(count), "TransObData(Mesh EditMode)");
  if (!t->elements) {
    trans_block_free(marked);
    return;
  }
  t->count = count;
  float obmat3[3][3], obinv3[3][3];
  QVI_m3_from_m4(obmat3, t->obedit->obmat);
  QVI_m3_invert(obinv3, obmat3);

  TransCrazySpace cs;
  // With proportional editing cs stays empty, so the elements get the plain object matrices.
  if (!prop) {
    trans_crazyspace_build(t, em, marked, total, &cs);
  }
  float *dist = nullptr;
  unsigned char *state = nullptr;
  if (prop) {
    dist = MEM_calloc_array<float>(size_t(total), "trans connect result");
    state = MEM_calloc_array<unsigned char>(size_t(total), "trans connect states");
    // A failed run may have written some states already. Resetting them makes the elements count
    // as not connected instead of using half-finished distances.
    if (dist && state && !trans_editmesh_connectivity_distances(em, obmat3, total, dist, state)) {
      std::memset(state, TRANS_CONNECT_UNVISITED, size_t(total));
    }
  }

  const bool mirror = (t->flag & TF_MIRROR) != 0;
  // The first marked vertex off X = 0 decides which side leads; the positive side is the default,
  // also when the marked vertices lie exactly on the plane.
  if (mirror) {
    t->mirror_side = 1;
    trans_vert_indices_set(em);
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      if (!eve->hide && marked[eve->tmp.l] && eve->co[0] != 0.0f) {
        if (eve->co[0] < 0.0f) {
          t->mirror_side = -1;
        }
        break;
      }
    }
    /* The lookup's grid is built from the positions of now, not those of an earlier run. */
    ED_mesh_mirror_spatial_table(t->obedit, em, nullptr, 's');
  }
  const EditMeshFace **centre_faces = trans_centre_faces(t, em, total);
  trans_vert_indices_set(em);

  TransData *td = t->elements;
  // index counts skipped vertices too, because marked, dist, state, centre_faces and the
  // crazy-space arrays go by list position, whereas td advances only for vertices that are taken.
  int index = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, index++)
  {
    if (eve->hide || (!marked[index] && !prop)) {
      continue;
    }
    trans_editmesh_vertex_fill(t, td, eve, centre_faces ? centre_faces[index] : nullptr);
    if (marked[index]) {
      td->flag |= TDF_SELECTED;
    }
    if (eve == active) {
      td->flag |= TDF_ACTIVE;
    }
    if (prop) {
      // The state is tested first because an unreached vertex still has 0 in dist, which would
      // read as being right at the selection.
      if (!state || !dist || state[index] == TRANS_CONNECT_UNVISITED) {
        td->flag |= TDF_NOTCONNECTED;
        td->prop_dist = FLT_MAX;
      }
      else {
        td->prop_dist = dist[index];
      }
    }
    trans_element_matrices_set(td, cs, index, obmat3, obinv3);
    if (mirror && ((t->mirror_side == 1 && td->loc_init[0] > 0.0f) ||
                   (t->mirror_side == -1 && td->loc_init[0] < 0.0f)))
    {
      // Partners are looked up from the leading side alone, so a pair is not linked from both
      // ends. With mirror_side at 1, a vertex at x = 2 can link to one at x = -2, and that one
      // gets no link of its own.
      EditMeshVert *partner = ED_editmesh_mirror_vert(t->obedit, em, eve, td->loc_init, index);
      if (partner && partner != eve) {
        td->link = partner;
      }
    }
    td++;
  }
  if (mirror) {
    // The lookups in the loop above use the table, so it can end only after them.
    ED_mesh_mirror_spatial_table(nullptr, nullptr, nullptr, 'e');
    for (int i = 0; i < t->count; i++) {
      if (std::fabs(t->elements[i].loc_init[0]) <= TRANS_MIRROR_EDGE_LIMIT) {
        t->elements[i].flag |= TDF_MIRROR_EDGE;
      }
    }
  }
  trans_crazyspace_free(&cs);
  trans_block_free(centre_faces);
  trans_block_free(dist);
  trans_block_free(state);
  trans_block_free(marked);
}

// Counts under one test and fills under the same test, so td cannot run past the block. With
// proportional editing the visible edges are taken as soon as one of them is selected; otherwise
// just the selected ones.
void trans_edges_create(bContext * /*C*/, TransInfo *t)
{
  EditMesh *em = trans_editmesh_of(t);
  if (!em) {
    return;
  }
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  int selected = 0, visible = 0;
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (!(eed->hide & EM_EDGE_HIDDEN)) {
      visible++;
      selected += (eed->select & EM_SELECT) ? 1 : 0;
    }
  }
  if (selected == 0) {
    return;
  }
  const int count = prop ? visible : selected;
  t->elements = MEM_calloc_array<TransData>(size_t(count), "TransCrease");
  if (!t->elements) {
    return;
  }
  t->count = count;
  float obmat3[3][3], obinv3[3][3];
  QVI_m3_from_m4(obmat3, t->obedit->obmat);
  QVI_m3_invert(obinv3, obmat3);
  TransData *td = t->elements;
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if ((eed->hide & EM_EDGE_HIDDEN) || (!prop && !(eed->select & EM_SELECT))) {
      continue;
    }
    // Ends at x = 1 and x = 3 sum to 4, and half of that puts the centre at 2.
    QVI_v3_add(td->center, eed->v1->co, eed->v2->co);
    QVI_v3_scale(td->center, td->center, 0.5f);
    td->flag = (eed->select & EM_SELECT) ? TDF_SELECTED : 0;
    // With loc null there is no position to move: the run edits the number that value points at,
    // and value_init keeps where it started.
    td->loc = nullptr;
    td->extension = nullptr;
    QVI_m3_copy(td->to_global, obmat3);
    QVI_m3_copy(td->from_global, obinv3);
    td->value = t->mode == TFM_BWEIGHT ? &eed->bweight : &eed->crease;
    td->value_init = *td->value;
    td->prop_dist = 0.0f;
    td++;
  }
}
