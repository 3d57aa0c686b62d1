/* X-mirror lookup: the vertex across the object's local X = 0 plane, found spatially through a
 * coarse 8 x 8 x 8 grid or topologically through a connectivity signature, for stored meshes (by
 * vertex index) and edit meshes (by vertex record); the mirror table of a stored mesh's faces;
 * and mirror partners of edit vertices paired through tmp.
 *
 * Both tables are program-wide, built for whichever mesh asked last; callers that switch meshes
 * or between a stored and an edit mesh rebuild them. Main thread only. */

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

template <typename T> static T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

static Mesh *object_mesh(Object *ob)
{
  return (ob && ob->type == OB_MESH) ? static_cast<Mesh *>(ob->data) : nullptr;
}

/* ---- Spatial grid ----
 * A vertex within MOC_THRESH cell widths of a cell face is filed in the neighbouring cell too,
 * so a lookup needs to search one cell only; of the vertices filed in that cell whose position
 * matches, the one filed first answers. Within a cell the filings are split further by position
 * into boxes of MOC_BOX a side, and a hash of cell and box leads to a bucket holding its
 * filings in filing order: a match lies in at most two boxes per axis, so a lookup reads a few
 * short buckets instead of the whole cell. Boxes hold the positions at the build, as the cells
 * do: callers that move vertices rebuild. */

namespace
{
constexpr int MOC_RES = 8;
constexpr float MOC_THRESH = 0.00002f;
/* The search, twice the tolerance each side, spans at most two boxes per axis and mostly one. */
constexpr double MOC_BOX = 32.0 * double(MOC_THRESH);
/* Coordinates past the float range's useful part share the outermost box. */
constexpr double MOC_BOX_LIMIT = 4.0e18;

struct MocEntry {
  int64_t box[3];
  int cell;
  int order;      /* the vertex's place in the build */
  intptr_t value; /* a stored vertex's index + 1, or an edit vertex's address */
};

struct MirrorGrid {
  MocEntry *entries = nullptr; /* by bucket, each bucket in filing order; null: no grid */
  int *bucket_start = nullptr; /* bucket_mask + 2 offsets into entries */
  unsigned int bucket_mask = 0;
  float offset[3] = {0.0f, 0.0f, 0.0f};
  float cell_size[3] = {1.0f, 1.0f, 1.0f};
  bool from_editmesh = false;
};

MirrorGrid grid;
} // namespace

static int64_t box_of(double c)
{
  return int64_t(std::floor(std::clamp(c / MOC_BOX, -MOC_BOX_LIMIT, MOC_BOX_LIMIT)));
}

static unsigned int bucket_of(int cell, const int64_t box[3])
{
  uint64_t h = uint64_t(cell) * 0x9E3779B97F4A7C15ull;
  for (int k = 0; k < 3; k++) {
    h = (h ^ uint64_t(box[k])) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return unsigned(h) & grid.bucket_mask;
}

static int cell_index(int x, int y, int z)
{
  return x * MOC_RES * MOC_RES + y * MOC_RES + z;
}

/* Calls file(cell) for every cell co is filed in: its own, then the neighbours it lies close
 * to, each once. */
template <typename Fn> static void grid_cells_of(const float co[3], Fn &&file)
{
  float f[3];
  int cell[3];
  for (int k = 0; k < 3; k++) {
    f[k] = std::clamp((co[k] - grid.offset[k]) / grid.cell_size[k], 0.0f, 7.99998f);
    cell[k] = int(std::floor(f[k]));
  }
  file(cell_index(cell[0], cell[1], cell[2]));
  for (int k = 0; k < 3; k++) {
    int below[3] = {cell[0], cell[1], cell[2]};
    int above[3] = {cell[0], cell[1], cell[2]};
    below[k]--;
    above[k]++;
    if (cell[k] >= 1 && f[k] - float(cell[k]) - MOC_THRESH < 0.0f) {
      file(cell_index(below[0], below[1], below[2]));
    }
    if (cell[k] <= MOC_RES - 2 && f[k] - float(cell[k]) + MOC_THRESH > 1.0f) {
      file(cell_index(above[0], above[1], above[2]));
    }
  }
}

static void grid_free()
{
  for (void *block : {static_cast<void *>(grid.entries), static_cast<void *>(grid.bucket_start)}) {
    if (block) {
      MEM_free_block(block);
    }
  }
  grid.entries = nullptr;
  grid.bucket_start = nullptr;
  grid.bucket_mask = 0;
}

static void grid_build(Mesh *me, EditMesh *em)
{
  grid_free();
  grid.from_editmesh = em != nullptr && em == me->edit_mesh;
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  auto extend = [&](const float co[3]) {
    if (QVI_v3_is_finite(co)) {
      for (int k = 0; k < 3; k++) {
        min[k] = std::min(min[k], co[k]);
        max[k] = std::max(max[k], co[k]);
      }
    }
  };
  /* Calls visit(co, value) for every finite vertex of the source, in its order. */
  auto each_vert = [&](auto &&visit) {
    if (grid.from_editmesh) {
      for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
        if (QVI_v3_is_finite(eve->co)) {
          visit(eve->co, reinterpret_cast<intptr_t>(eve));
        }
      }
    }
    else if (me->mvert) {
      for (int i = 0; i < me->totvert; i++) {
        if (QVI_v3_is_finite(me->mvert[i].co)) {
          visit(me->mvert[i].co, intptr_t(i) + 1);
        }
      }
    }
  };
  each_vert([&](const float co[3], intptr_t) { extend(co); });
  for (int k = 0; k < 3; k++) {
    grid.offset[k] = min[k] - MOC_THRESH;
    grid.cell_size[k] = (max[k] - min[k] + 2.0f * MOC_THRESH) / float(MOC_RES);
    if (!std::isfinite(grid.cell_size[k])) {
      /* The span of huge coordinates overflows a float; an infinite cell would make inf / inf
       * cell positions. */
      grid.cell_size[k] = float((double(max[k]) - double(min[k])) / MOC_RES);
    }
    if (grid.cell_size[k] == 0.0f) {
      grid.cell_size[k] = 1.0f;
    }
  }
  size_t total = 0;
  each_vert([&](const float co[3], intptr_t) { grid_cells_of(co, [&](int) { total++; }); });
  unsigned int buckets = 64;
  while (buckets < total && buckets < (1u << 30)) {
    buckets *= 2;
  }
  grid.bucket_mask = buckets - 1;
  MocEntry *filings = MEM_calloc_array<MocEntry>(std::max<size_t>(total, 1), "sym filings");
  grid.entries = MEM_calloc_array<MocEntry>(std::max<size_t>(total, 1), "sym table");
  grid.bucket_start = MEM_calloc_array<int>(size_t(buckets) + 1, "sym buckets");
  if (!filings || !grid.entries || !grid.bucket_start) {
    if (filings) {
      MEM_free_block(filings);
    }
    grid_free();
    return;
  }
  size_t n = 0;
  int order = 0;
  each_vert([&](const float co[3], intptr_t value) {
    const int64_t box[3] = {box_of(co[0]), box_of(co[1]), box_of(co[2])};
    grid_cells_of(co, [&](int cell) {
      filings[n++] = {{box[0], box[1], box[2]}, cell, order, value};
    });
    order++;
  });
  /* Bucket by bucket, keeping the filing order inside each. */
  int *start = grid.bucket_start;
  for (size_t i = 0; i < n; i++) {
    start[bucket_of(filings[i].cell, filings[i].box) + 1]++;
  }
  for (unsigned int b = 0; b < buckets; b++) {
    start[b + 1] += start[b];
  }
  int *fill = MEM_calloc_array<int>(size_t(buckets), "sym bucket fill");
  if (!fill) {
    MEM_free_block(filings);
    grid_free();
    return;
  }
  std::copy(start, start + buckets, fill);
  for (size_t i = 0; i < n; i++) {
    grid.entries[fill[bucket_of(filings[i].cell, filings[i].box)]++] = filings[i];
  }
  MEM_free_block(fill);
  MEM_free_block(filings);
}

static bool positions_match(const float a[3], const float b[3])
{
  return std::fabs(a[0] - b[0]) < MOC_THRESH && std::fabs(a[1] - b[1]) < MOC_THRESH &&
         std::fabs(a[2] - b[2]) < MOC_THRESH;
}

static intptr_t grid_lookup(Mesh *me, bool editmesh, const float co[3])
{
  /* Values are only meaningful as the kind of source the grid was built from. */
  if (!grid.entries || editmesh != grid.from_editmesh || !QVI_v3_is_finite(co)) {
    return -1;
  }
  int cell[3];
  int64_t lo[3], hi[3];
  for (int k = 0; k < 3; k++) {
    const float f = std::floor((co[k] - grid.offset[k]) / grid.cell_size[k]);
    cell[k] = int(std::clamp(f, 0.0f, float(MOC_RES - 1)));
    lo[k] = box_of(double(co[k]) - 2.0 * double(MOC_THRESH));
    hi[k] = box_of(double(co[k]) + 2.0 * double(MOC_THRESH));
  }
  const int query_cell = cell_index(cell[0], cell[1], cell[2]);
  const MocEntry *best = nullptr;
  int64_t box[3];
  for (box[0] = lo[0]; box[0] <= hi[0]; box[0]++) {
    for (box[1] = lo[1]; box[1] <= hi[1]; box[1]++) {
      for (box[2] = lo[2]; box[2] <= hi[2]; box[2]++) {
        const unsigned int b = bucket_of(query_cell, box);
        const MocEntry *e = grid.entries + grid.bucket_start[b];
        const MocEntry *const end = grid.entries + grid.bucket_start[b + 1];
        for (; e != end && !(best && e->order >= best->order); e++) {
          if (e->cell != query_cell || e->box[0] != box[0] || e->box[1] != box[1] ||
              e->box[2] != box[2])
          {
            continue;
          }
          const bool match = editmesh ? positions_match(
                                            reinterpret_cast<EditMeshVert *>(e->value)->co, co)
                                      : me->mvert && e->value <= me->totvert &&
                                            positions_match(me->mvert[e->value - 1].co, co);
          if (match) {
            best = e;
            break;
          }
        }
      }
    }
  }
  if (!best) {
    return -1;
  }
  return editmesh ? best->value : best->value - 1;
}

intptr_t ED_mesh_mirror_spatial_table(Object *ob, EditMesh *em, const float co[3], char mode)
{
  if (mode == 'e') {
    grid_free();
    return 0;
  }
  Mesh *me = object_mesh(ob);
  if (!me) {
    return -1;
  }
  if (mode == 's') {
    grid_build(me, em);
    return 0;
  }
  if (mode == 'u') {
    if (!grid.entries) {
      grid_build(me, em);
    }
    return co ? grid_lookup(me, em != nullptr, co) : -1;
  }
  return -1;
}

/* ---- Topology table ----
 * Each vertex starts with its degree; every pass adds to it the previous values of its
 * neighbours, until a pass no longer raises the number of distinct values. Vertices whose final
 * value exactly one other vertex shares are partners. */

namespace
{
struct TopoTable {
  intptr_t *partner = nullptr; /* stored index or EditMeshVert address per vertex, -1 none */
  EditMeshVert **verts = nullptr; /* from an edit mesh: its vertices in list order at the build */
  int totvert = -1;            /* -1: no table */
  int ob_mode = 0;
  bool from_editmesh = false;
};

TopoTable topo;
} // namespace

static void topo_free()
{
  if (topo.partner) {
    MEM_free_block(topo.partner);
  }
  if (topo.verts) {
    MEM_free_block(topo.verts);
  }
  topo.partner = nullptr;
  topo.verts = nullptr;
  topo.totvert = -1;
}

/* The number of distinct values, counted over a sorted copy. A pass runs once per step of the
 * signature's spread across the mesh, so the copy is sorted by radix (three passes of 11, 11
 * and 10 bits, through two scratch arrays of n) rather than by comparison. */
static int count_distinct(const uint32_t *values, uint32_t *scratch, uint32_t *scratch2, int n)
{
  constexpr int RADIX_BITS = 11;
  constexpr int RADIX = 1 << RADIX_BITS;
  int count[RADIX];
  const uint32_t *from = values;
  uint32_t *to = scratch, *other = scratch2;
  for (int shift = 0; shift < 32; shift += RADIX_BITS) {
    std::fill(count, count + RADIX, 0);
    for (int i = 0; i < n; i++) {
      count[(from[i] >> shift) & (RADIX - 1)]++;
    }
    for (int d = 0, sum = 0; d < RADIX; d++) {
      const int c = count[d];
      count[d] = sum;
      sum += c;
    }
    for (int i = 0; i < n; i++) {
      to[count[(from[i] >> shift) & (RADIX - 1)]++] = from[i];
    }
    from = to;
    std::swap(to, other);
  }
  int distinct = 0;
  for (int i = 0; i < n; i++) {
    distinct += i == 0 || from[i] != from[i - 1];
  }
  return distinct;
}

namespace
{
struct TopoValue {
  uint32_t value;
  int vert;
  bool operator<(const TopoValue &o) const
  {
    return value != o.value ? value < o.value : vert < o.vert;
  }
};
} // namespace

/* Partners per vertex number from the edges (pairs of vertex numbers below n). */
static bool topo_pairs_compute(const int (*edges)[2], int totedge, int n, int *r_partner)
{
  uint32_t *value = MEM_calloc_array<uint32_t>(size_t(n) * 4, "TopoMirr");
  TopoValue *pairs = MEM_calloc_array<TopoValue>(size_t(n), "MirrTopoPairs");
  if (!value || !pairs) {
    if (value) {
      MEM_free_block(value);
    }
    if (pairs) {
      MEM_free_block(pairs);
    }
    return false;
  }
  uint32_t *prev = value + n, *scratch = value + 2 * n, *scratch2 = value + 3 * n;
  for (int i = 0; i < totedge; i++) {
    value[edges[i][0]]++;
    value[edges[i][1]]++;
  }
  int distinct_prev = -1;
  for (;;) {
    std::copy(value, value + n, prev);
    for (int i = 0; i < totedge; i++) {
      value[edges[i][0]] += prev[edges[i][1]];
      value[edges[i][1]] += prev[edges[i][0]];
    }
    const int distinct = count_distinct(value, scratch, scratch2, n);
    if (distinct <= distinct_prev) {
      break;
    }
    distinct_prev = distinct;
  }
  for (int i = 0; i < n; i++) {
    pairs[i] = {value[i], i};
    r_partner[i] = -1;
  }
  std::sort(pairs, pairs + n);
  for (int start = 0; start < n;) {
    int end = start + 1;
    while (end < n && pairs[end].value == pairs[start].value) {
      end++;
    }
    if (end - start == 2) {
      r_partner[pairs[start].vert] = pairs[start + 1].vert;
      r_partner[pairs[start + 1].vert] = pairs[start].vert;
    }
    start = end;
  }
  MEM_free_block(value);
  MEM_free_block(pairs);
  return true;
}

static void topo_build(Object *ob, Mesh *me)
{
  topo.ob_mode = ob->mode;
  topo_free();
  EditMesh *em = me->edit_mesh;
  topo.from_editmesh = em != nullptr;
  const int n = em ? QVI_list_count(&em->verts) : me->totvert;
  if (n <= 0) {
    return;
  }
  const int edge_cap = em ? QVI_list_count(&em->edges) : me->totedge;
  int(*edges)[2] = MEM_calloc_array<int[2]>(size_t(std::max(edge_cap, 1)), "MirrTopoEdges");
  int *partner = MEM_calloc_array<int>(size_t(n), "MirrTopoPartners");
  EditMeshVert **verts =
      em ? MEM_calloc_array<EditMeshVert *>(size_t(n), "MirrTopoVerts") : nullptr;
  intptr_t *saved_tmp = em ? MEM_calloc_array<intptr_t>(size_t(n), "MirrTopoTmp") : nullptr;
  topo.partner = MEM_calloc_array<intptr_t>(size_t(n), "mesh_topo_lookup");
  bool ok = edges && partner && topo.partner && (!em || (verts && saved_tmp));
  int totedge = 0;
  if (ok && em) {
    /* Number the vertices in tmp for the pass and give the caller its scratch words back. */
    int i = 0;
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next, i++) {
      saved_tmp[i] = eve->tmp.l;
      eve->tmp.l = i;
      verts[i] = eve;
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      edges[totedge][0] = int(eed->v1->tmp.l);
      edges[totedge][1] = int(eed->v2->tmp.l);
      totedge++;
    }
    for (i = 0; i < n; i++) {
      verts[i]->tmp.l = saved_tmp[i];
    }
  } else if (ok && me->medge) {
    for (int i = 0; i < me->totedge; i++) {
      const MEdge &e = me->medge[i];
      if (e.v1 >= 0 && e.v1 < n && e.v2 >= 0 && e.v2 < n) {
        edges[totedge][0] = e.v1;
        edges[totedge][1] = e.v2;
        totedge++;
      }
    }
  }
  ok = ok && topo_pairs_compute(edges, totedge, n, partner);
  if (ok) {
    for (int i = 0; i < n; i++) {
      topo.partner[i] = partner[i] == -1 ? -1
                        : em             ? reinterpret_cast<intptr_t>(verts[partner[i]])
                                         : intptr_t(partner[i]);
    }
    topo.totvert = n;
    topo.verts = verts; /* kept: finds a vertex's position without walking the list */
    verts = nullptr;
  } else {
    topo_free();
  }
  for (void *block : {static_cast<void *>(edges), static_cast<void *>(partner),
                      static_cast<void *>(verts), static_cast<void *>(saved_tmp)}) {
    if (block) {
      MEM_free_block(block);
    }
  }
}

int ED_mesh_mirror_topology_table(Object *ob, char mode)
{
  if (mode == 'e') {
    topo_free();
    return 0;
  }
  Mesh *me = object_mesh(ob);
  if (!me) {
    return -1;
  }
  if (mode == 'u') {
    const int totvert = me->edit_mesh ? me->edit_mesh->totvert : me->totvert;
    if (!topo.partner || topo.ob_mode != ob->mode || topo.totvert != totvert) {
      topo_build(ob, me);
    }
  } else if (mode == 's') {
    topo_build(ob, me);
  } else {
    return -1;
  }
  return topo.partner ? 0 : -1;
}

void ED_mesh_mirror_end(void)
{
  ED_mesh_mirror_spatial_table(nullptr, nullptr, nullptr, 'e');
  ED_mesh_mirror_topology_table(nullptr, 'e');
}

/* ---- Partners ---- */

static bool use_topology(const Mesh *me)
{
  return (me->editflag & ME_EDIT_MIRROR_TOPO) != 0;
}

int ED_mesh_mirror_vertex_index(Object *ob, int index)
{
  Mesh *me = object_mesh(ob);
  if (!me || index < 0 || index >= me->totvert) {
    return -1;
  }
  if (use_topology(me)) {
    if (ED_mesh_mirror_topology_table(ob, 'u') == -1 || topo.from_editmesh ||
        index >= topo.totvert) {
      return -1;
    }
    return int(topo.partner[index]);
  }
  if (!me->mvert) {
    return -1;
  }
  const float *co = me->mvert[index].co;
  const float mirrored[3] = {-co[0], co[1], co[2]};
  return int(ED_mesh_mirror_spatial_table(ob, nullptr, mirrored, 'u'));
}

EditMeshVert *editmesh_mirror_vert_spatial(const float co[3], Object *ob, EditMesh *em)
{
  if (!QVI_v3_is_finite(co)) {
    return nullptr;
  }
  const float mirrored[3] = {-co[0], co[1], co[2]};
  const intptr_t value = ED_mesh_mirror_spatial_table(ob, em, mirrored, 'u');
  return value == -1 ? nullptr : reinterpret_cast<EditMeshVert *>(value);
}

EditMeshVert *ED_editmesh_mirror_vert(Object *ob, EditMesh *em, EditMeshVert *eve,
                                      const float co[3], int index)
{
  Mesh *me = object_mesh(ob);
  if (!me || !em || !eve) {
    return nullptr;
  }
  if (!use_topology(me)) {
    return editmesh_mirror_vert_spatial(co ? co : eve->co, ob, em);
  }
  if (ED_mesh_mirror_topology_table(ob, 'u') == -1 || !topo.from_editmesh || index == -1) {
    return nullptr;
  }
  /* The callers count the vertices in list order: while the list is as it was at the build,
   * the vertex stands at index. Otherwise its position is counted. */
  int position = 0;
  if (topo.verts && index >= 0 && index < topo.totvert && topo.verts[index] == eve) {
    position = index;
  } else {
    for (EditMeshVert *v = first<EditMeshVert>(em->verts); v && v != eve; v = v->next) {
      position++;
    }
  }
  if (position >= topo.totvert || topo.partner[position] == -1) {
    return nullptr;
  }
  return reinterpret_cast<EditMeshVert *>(topo.partner[position]);
}

/* ---- Mirror faces ----
 * Faces are hashed by their lowest and highest vertex index; two faces are equal when one is
 * the other turned by 0 to 3 corners. */

static int face_rotation(const MFace *a, const MFace *b)
{
  if (b->v4) {
    if (a->v1 == b->v1 && a->v2 == b->v2 && a->v3 == b->v3 && a->v4 == b->v4) {
      return 0;
    }
    if (a->v4 == b->v1 && a->v1 == b->v2 && a->v2 == b->v3 && a->v3 == b->v4) {
      return 1;
    }
    if (a->v3 == b->v1 && a->v4 == b->v2 && a->v1 == b->v3 && a->v2 == b->v4) {
      return 2;
    }
    if (a->v2 == b->v1 && a->v3 == b->v2 && a->v4 == b->v3 && a->v1 == b->v4) {
      return 3;
    }
    return -1;
  }
  if (a->v1 == b->v1 && a->v2 == b->v2 && a->v3 == b->v3) {
    return 0;
  }
  if (a->v3 == b->v1 && a->v1 == b->v2 && a->v2 == b->v3) {
    return 1;
  }
  if (a->v2 == b->v1 && a->v3 == b->v2 && a->v1 == b->v3) {
    return 2;
  }
  return -1;
}

static unsigned int mirror_face_hash(const void *key)
{
  const MFace *mf = static_cast<const MFace *>(key);
  const unsigned int v[4] = {unsigned(mf->v1), unsigned(mf->v2), unsigned(mf->v3),
                             unsigned(mf->v4)};
  const int n = mf->v4 ? 4 : 3;
  const unsigned int lo = *std::min_element(v, v + n), hi = *std::max_element(v, v + n);
  return (lo * 39u) ^ (hi * 31u);
}

/* The table's compare callback gets the looked-up key first. */
static int mirror_face_compare(const void *query, const void *stored)
{
  return face_rotation(static_cast<const MFace *>(query), static_cast<const MFace *>(stored)) == -1
             ? 1
             : 0;
}

int *ED_mesh_mirror_faces(Object *ob, EditMesh * /*em*/)
{
  Mesh *me = object_mesh(ob);
  if (!me || me->totface <= 0 || !me->mface) {
    return nullptr;
  }
  int *mirrorfaces = MEM_calloc_array<int>(size_t(me->totface) * 2, "MirrorFaces");
  int *mirrorverts = MEM_calloc_array<int>(size_t(std::max(me->totvert, 1)), "MirrorVerts");
  GHash *hash = QVI_ghash_create(mirror_face_hash, mirror_face_compare, "mirror_facehash gh");
  if (!mirrorfaces || !mirrorverts || !hash) {
    if (mirrorfaces) {
      MEM_free_block(mirrorfaces);
    }
    if (mirrorverts) {
      MEM_free_block(mirrorverts);
    }
    QVI_ghash_delete(hash, nullptr, nullptr);
    return nullptr;
  }
  /* The faces are a stored mesh's: the grid has to hold its stored vertices. */
  ED_mesh_mirror_spatial_table(ob, nullptr, nullptr, 's');
  for (int a = 0; a < me->totvert; a++) {
    mirrorverts[a] = ED_mesh_mirror_vertex_index(ob, a);
  }
  ED_mesh_mirror_spatial_table(ob, nullptr, nullptr, 'e');

  MFace *mface = me->mface;
  for (int a = 0; a < me->totface; a++) {
    QVI_ghash_insert(hash, &mface[a], reinterpret_cast<void *>(intptr_t(a) + 1));
  }
  auto mirror_of = [&](int v) { return (v >= 0 && v < me->totvert) ? mirrorverts[v] : -1; };
  for (int a = 0; a < me->totface; a++) {
    const MFace &mf = mface[a];
    MFace query = {};
    query.v1 = mirror_of(mf.v3);
    query.v2 = mirror_of(mf.v2);
    query.v3 = mirror_of(mf.v1);
    query.v4 = mf.v4 ? mirror_of(mf.v4) : 0;
    /* A quad never ends in vertex 0. */
    if (mf.v4 && query.v4 == 0) {
      std::swap(query.v1, query.v3);
      std::swap(query.v2, query.v4);
    }
    void *found = QVI_ghash_lookup(hash, &query);
    if (found) {
      const int index = int(reinterpret_cast<intptr_t>(found) - 1);
      mirrorfaces[a * 2] = index;
      mirrorfaces[a * 2 + 1] = face_rotation(&query, &mface[index]);
    } else {
      mirrorfaces[a * 2] = -1;
    }
  }
  QVI_ghash_delete(hash, nullptr, nullptr);
  MEM_free_block(mirrorverts);
  return mirrorfaces;
}

/* ---- Edit-vertex pairs and mirrored selection ---- */

void EM_mirror_pairs_build(Object *ob, EditMesh *em)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->tmp.v = nullptr;
  }
  int index = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next, index++) {
    if (eve->tmp.v) {
      continue;
    }
    if (EditMeshVert *mirror = ED_editmesh_mirror_vert(ob, em, eve, eve->co, index)) {
      eve->tmp.v = mirror;
      mirror->tmp.v = eve;
    }
  }
}

void EM_select_mirrored(Object *ob, EditMesh *em, int extend)
{
  EM_mirror_pairs_build(ob, em);
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    EditMeshVert *mirror = eve->tmp.v;
    if (!(eve->select & EM_SELECT) || !mirror || mirror == eve) {
      continue;
    }
    mirror->select |= EM_SELECT;
    if (!extend) {
      eve->select &= ~EM_SELECT;
    }
    /* Keep the partner from swapping back later in this pass. */
    eve->tmp.v = nullptr;
    mirror->tmp.v = nullptr;
  }
}
