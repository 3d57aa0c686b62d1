/* The edit-mesh elements: creation, lookup and release, the edge hash, bulk-load blocks, the
 * program-wide index arrays, counts, the active face and element data. */

#include "EM_editmesh.h"

#include "ED_space_api.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "MEM_huge_pages.h"
#include "MEM_populate.h"
#include "QKE_DerivedMesh.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "mesh_types.h"
#include "object_types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <sys/mman.h>
#include <unistd.h>

/* ---- Allocation ----
 *
 * Records come zeroed, one guarded block each, except inside a bulk load: then the next record
 * of the edit mesh's reserved block, marked in_block. A load that outgrows its reservation falls
 * back to single blocks rather than writing past the block. */

namespace
{

struct BlockLoad {
  EditMesh *em = nullptr;
  EditMeshVert *vert_next = nullptr;
  EditMeshEdge *edge_next = nullptr;
  EditMeshFace *face_next = nullptr;
  int vert_left = 0, edge_left = 0, face_left = 0;
  int vert_total = 0, edge_total = 0, face_total = 0; /* the counts of the load, for the runs */
  /* The reserved records, and the runs, came zeroed: handing them out need not clear them. */
  bool vert_zeroed = false, edge_zeroed = false, face_zeroed = false;
  bool run_zeroed[3] = {false, false, false};
};

BlockLoad block_load;

/* Vertex hash numbers: spread over the buckets, not unique. */
int vert_hash_counter = 0;

/* The next vertex's creation number: 64 bits never wrap, so that the order stays total. */
uint64_t vert_creation_counter = 1;

template <typename T>
T *record_new(T *&next, int &left, bool zeroed, const char *tag, bool from_block)
{
  if (from_block && next && left > 0) {
    /* Zeroed as it is handed out (unless the block came zeroed): the block is written once, where
     * zeroing it whole first would write it twice. */
    T *record = next++;
    left--;
    if (!zeroed) {
      std::memset(static_cast<void *>(record), 0, sizeof(T));
    }
    record->in_block = 1;
    return record;
  }
  return static_cast<T *>(MEM_alloc_block_zeroed(sizeof(T), tag));
}

EditMeshVert *vert_new(EditMesh *em)
{
  return record_new(block_load.vert_next, block_load.vert_left, block_load.vert_zeroed,
                    "EditMeshVert", block_load.em == em);
}

EditMeshEdge *edge_new(EditMesh *em)
{
  return record_new(block_load.edge_next, block_load.edge_left, block_load.edge_zeroed,
                    "EditMeshEdge", block_load.em == em);
}

EditMeshFace *face_new(EditMesh *em)
{
  return record_new(block_load.face_next, block_load.face_left, block_load.face_zeroed,
                    "EditMeshFace", block_load.em == em);
}

template <typename T> void record_free(T *record)
{
  if (!record->in_block) {
    MEM_free_block(record);
  }
}

void block_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

} // namespace

/* ---- Pages of a bulk load ----
 *
 * Making the fresh pages of a large load's records is most of its time. The edges' and faces'
 * pages are made on a thread of their own while the vertices are made and loaded; every use of
 * the records waits for nothing (a page not made yet faults in as usual). */

namespace
{

struct PageRange {
  void *start = nullptr;
  size_t len = 0;
};

/* A step at a time: the call holds the address space's lock, which every allocation that maps
 * memory on the loading thread would wait for till the whole range was made. */
void populate_in_steps(PageRange range)
{
  constexpr size_t step = size_t(2) << 20;
  auto *start = static_cast<char *>(range.start);
  for (size_t done = 0; done < range.len; done += step) {
    MEM_pages_populate(start + done, std::min(step, range.len - done));
  }
}

/* Below this the thread costs more than it saves. */
constexpr size_t populate_thread_min = size_t(16) << 20;

/* The ranges in the order the load reaches them. */
struct PageRanges {
  PageRange range[4];
  size_t len() const
  {
    size_t total = 0;
    for (const PageRange &r : range) {
      total += r.len;
    }
    return total;
  }
};

struct PopulateThread {
  std::thread thread;
  ~PopulateThread() { join(); }
  void join()
  {
    if (thread.joinable()) {
      thread.join();
    }
  }
  void start(const PageRanges &ranges)
  {
    join();
    if (ranges.len() >= populate_thread_min) {
      try {
        thread = std::thread([ranges] {
          for (const PageRange &r : ranges.range) {
            populate_in_steps(r);
          }
        });
        return;
      }
      catch (const std::system_error &) {
        /* No thread: made here instead. */
      }
    }
    for (const PageRange &r : ranges.range) {
      MEM_pages_populate(r.start, r.len);
    }
  }
};

PopulateThread populate_thread;

} // namespace

/* From this size on the heap would map the block on its own anyway (see the guarded
 * allocator's threshold); mapping it here tells that its pages come zeroed and untouched. */
static constexpr size_t em_block_mapped_min = size_t(32) << 20;

/* Data blocks are placed at a stride that keeps every layer's pointers aligned. */
static size_t data_run_stride(const CustomData *set)
{
  return (size_t(set->totsize) + 7) & ~size_t(7);
}

static void *block_alloc(size_t len, const char *name, bool *r_zeroed)
{
  const bool mapped = len >= em_block_mapped_min;
  void *block = mapped ? MEM_alloc_block_mapped(len, name) : MEM_alloc_block(len, name);
  if (r_zeroed) {
    *r_zeroed = block && mapped;
  }
  return block;
}

void em_block_alloc_begin(int totvert, int totedge, int totface, EditMesh *em)
{
  populate_thread.join();
  /* Without stored edges the faces' edges are a guess that may be twice too many: those records
   * fault in as they are used (under the huge-page advice) rather than all at once. */
  const bool edges_known = totedge > 0 || totface == 0;
  if (totedge == 0 && totface > 0) {
    totedge = 4 * totface;
  }
  const size_t vert_len = sizeof(EditMeshVert) * size_t(std::max(totvert, 0));
  const size_t edge_len = sizeof(EditMeshEdge) * size_t(std::max(totedge, 0));
  const size_t face_len = sizeof(EditMeshFace) * size_t(std::max(totface, 0));
  block_load = BlockLoad{};
  em->vert_block = em->vert_block_next =
      vert_len
          ? static_cast<EditMeshVert *>(block_alloc(vert_len, "allverts", &block_load.vert_zeroed))
          : nullptr;
  em->edge_block = em->edge_block_next =
      edge_len
          ? static_cast<EditMeshEdge *>(block_alloc(edge_len, "alledges", &block_load.edge_zeroed))
          : nullptr;
  em->face_block = em->face_block_next =
      face_len
          ? static_cast<EditMeshFace *>(block_alloc(face_len, "allfaces", &block_load.face_zeroed))
          : nullptr;
  /* The element data of sets laid out already is reserved with the records. */
  PageRange runs[3];
  const CustomData *sets[3] = {&em->vdata, &em->edata, &em->fdata};
  const int totals[3] = {totvert, totedge, totface};
  for (int kind = 0; kind < 3; kind++) {
    EditMeshDataRun &run = em->data_runs[kind];
    if (run.start || sets[kind]->totsize <= 0 || totals[kind] <= 0) {
      continue;
    }
    const size_t len = data_run_stride(sets[kind]) * size_t(totals[kind]);
    run.start =
        static_cast<char *>(block_alloc(len, "EditMesh data run", &block_load.run_zeroed[kind]));
    if (run.start) {
      run.next = run.start;
      run.end = run.start + len;
      runs[kind] = PageRange{run.start, len};
    }
  }
  if (!edges_known) {
    MEM_pages_advise_huge(em->edge_block, edge_len);
    MEM_pages_advise_huge(runs[1].start, runs[1].len);
  }
  populate_thread.start(PageRanges{{edges_known ? PageRange{em->edge_block, edge_len} : PageRange{},
                                    edges_known ? runs[1] : PageRange{},
                                    PageRange{em->face_block, face_len}, runs[2]}});
  MEM_pages_populate(em->vert_block, vert_len);
  MEM_pages_populate(runs[0].start, runs[0].len);
  block_load.em = em;
  block_load.vert_next = em->vert_block;
  block_load.edge_next = em->edge_block;
  block_load.face_next = em->face_block;
  block_load.vert_left = em->vert_block ? totvert : 0;
  block_load.edge_left = em->edge_block ? totedge : 0;
  block_load.face_left = em->face_block ? totface : 0;
  block_load.vert_total = totvert;
  block_load.edge_total = totedge;
  block_load.face_total = totface;
}

/* ---- Element data of a bulk load ----
 *
 * A large load would otherwise allocate one guarded block per element for its data: a million
 * small allocations whose fresh pages fault one by one. */

/* The run's index in em->data_runs, -1 for a set that is not one of em's. */
static int data_run_of(EditMesh *em, const CustomData *set, int *r_total)
{
  if (set == &em->vdata) {
    *r_total = block_load.vert_total;
    return 0;
  }
  if (set == &em->edata) {
    *r_total = block_load.edge_total;
    return 1;
  }
  if (set == &em->fdata) {
    *r_total = block_load.face_total;
    return 2;
  }
  return -1;
}

void em_data_block_take(EditMesh *em, CustomData *set, void **block)
{
  if (*block || block_load.em != em || set->totsize <= 0) {
    return;
  }
  int total = 0;
  const int kind = data_run_of(em, set, &total);
  if (kind < 0 || total <= 0) {
    return;
  }
  EditMeshDataRun *run = &em->data_runs[kind];
  const size_t stride = data_run_stride(set);
  if (!run->start) {
    const size_t len = stride * size_t(total);
    run->start = static_cast<char *>(
        em_block_alloc_huge(len, "EditMesh data run", &block_load.run_zeroed[kind], true));
    if (!run->start) {
      return;
    }
    run->next = run->start;
    run->end = run->start + len;
  }
  if (size_t(run->end - run->next) < stride) {
    return;
  }
  if (!block_load.run_zeroed[kind]) {
    std::memset(run->next, 0, stride);
  }
  *block = run->next;
  run->next += stride;
}

void em_data_block_release(EditMesh *em, CustomData *set, void **block)
{
  for (const EditMeshDataRun &run : em->data_runs) {
    if (*block && static_cast<char *>(*block) >= run.start &&
        static_cast<char *>(*block) < run.next) {
      CustomData_block_free_elements(set, *block);
      *block = nullptr;
      return;
    }
  }
  CustomData_block_release(set, block);
}

void *em_block_alloc_huge(size_t len, const char *name, bool *r_zeroed, bool whole)
{
  void *block = block_alloc(len, name, r_zeroed);
  if (block && whole) {
    MEM_pages_populate(block, len);
  }
  else if (block) {
    MEM_pages_advise_huge(block, len);
  }
  return block;
}

void *em_block_alloc_zeroed_huge(size_t len, const char *name)
{
  bool zeroed = false;
  void *block = em_block_alloc_huge(len, name, &zeroed, true);
  if (block && !zeroed) {
    std::memset(block, 0, len);
  }
  return block;
}

template <typename T>
static T *records_reserve(EditMesh *em, int count, const char *tag, bool *r_zeroed)
{
  if (count <= 0) {
    return nullptr;
  }
  auto *block = static_cast<EditMeshRecordBlock *>(em_block_alloc_huge(
      sizeof(EditMeshRecordBlock) + sizeof(T) * size_t(count), tag, r_zeroed, false));
  if (!block) {
    return nullptr;
  }
  QVI_list_push_back(&em->record_blocks, block);
  return reinterpret_cast<T *>(block + 1);
}

void em_block_reserve(EditMesh *em, int totvert, int totedge, int totface)
{
  em_block_alloc_end();
  block_load.em = em;
  block_load.vert_next =
      records_reserve<EditMeshVert>(em, totvert, "EditMeshVert block", &block_load.vert_zeroed);
  block_load.edge_next =
      records_reserve<EditMeshEdge>(em, totedge, "EditMeshEdge block", &block_load.edge_zeroed);
  block_load.face_next =
      records_reserve<EditMeshFace>(em, totface, "EditMeshFace block", &block_load.face_zeroed);
  block_load.vert_left = block_load.vert_next ? totvert : 0;
  block_load.edge_left = block_load.edge_next ? totedge : 0;
  block_load.face_left = block_load.face_next ? totface : 0;
}

void em_block_alloc_end(void)
{
  populate_thread.join();
  block_load = BlockLoad{};
}

/* ---- Edge hash ----
 *
 * A bucket per hash number of the end made first (v1). The bucket holds its first edge itself;
 * further edges chain through their own hash_link, newest right after the bucket. The table is
 * sized for the edges the mesh holds or is loading when it is made, and grows with them: a fixed
 * table would chain ever more edges per bucket on a large mesh. */

static constexpr unsigned int edge_hash_min_buckets = 1024;
/* Edges per bucket before the table grows. Buckets go by vertex, and a vertex is the first end
 * of about two edges: at two, a vertex mostly has its bucket to itself and a chain holds only its
 * own edges; at four, two vertices share each bucket, which made lookups on large meshes twice
 * as slow to save half the table's memory. */
static constexpr unsigned int edge_hash_load = 2;

static unsigned int edge_hash_buckets_for(size_t edges)
{
  unsigned int buckets = edge_hash_min_buckets;
  while (size_t(buckets) * edge_hash_load < edges && buckets < (1u << 30)) {
    buckets *= 2;
  }
  return buckets;
}

static EditMeshEdgeHashEntry *edge_hash_table_new(unsigned int buckets)
{
  /* Filled all over at once: huge pages fault far fewer times. */
  return static_cast<EditMeshEdgeHashEntry *>(
      em_block_alloc_zeroed_huge(sizeof(EditMeshEdgeHashEntry) * buckets, "hashedgetab"));
}

/* Null only when there is no memory for the table. */
static EditMeshEdgeHashEntry *edge_bucket(EditMesh *em, const EditMeshVert *v1)
{
  if (!em->edge_hash) {
    size_t expected = size_t(em->totedge > 0 ? em->totedge : 0);
    if (block_load.em == em) {
      expected += size_t(block_load.edge_left);
    }
    const unsigned int buckets = edge_hash_buckets_for(expected);
    em->edge_hash = edge_hash_table_new(buckets);
    if (!em->edge_hash) {
      return nullptr;
    }
    em->edge_hash_mask = buckets - 1;
    em->edge_hash_count = 0;
  }
  return &em->edge_hash[unsigned(v1->hash_id) & em->edge_hash_mask];
}

/* Appends entry's edge at the end of its bucket's chain in table. */
static void edge_hash_append(EditMeshEdgeHashEntry *table, unsigned int mask, EditMeshEdge *eed)
{
  EditMeshEdgeHashEntry *bucket = &table[unsigned(eed->v1->hash_id) & mask];
  eed->hash_link.edge = eed;
  eed->hash_link.next = nullptr;
  if (!bucket->edge) {
    bucket->edge = eed;
    return;
  }
  EditMeshEdgeHashEntry *tail = bucket;
  while (tail->next) {
    tail = tail->next;
  }
  tail->next = &eed->hash_link;
}

/* Four times the buckets. Each old bucket's edges are appended in their lookup order, so that
 * edges of one pair of vertices (one old bucket) are found in the same order as before. */
static void edge_hash_grow(EditMesh *em)
{
  const unsigned int buckets = (em->edge_hash_mask + 1) * 4;
  if (buckets > (1u << 30)) {
    return;
  }
  EditMeshEdgeHashEntry *table = edge_hash_table_new(buckets);
  if (!table) {
    return; /* the chains grow longer, lookups stay right */
  }
  for (unsigned int i = 0; i <= em->edge_hash_mask; i++) {
    EditMeshEdgeHashEntry *entry = &em->edge_hash[i];
    if (!entry->edge) {
      continue;
    }
    while (entry) {
      EditMeshEdgeHashEntry *next = entry->next;
      edge_hash_append(table, buckets - 1, entry->edge);
      entry = next;
    }
  }
  block_free(em->edge_hash);
  em->edge_hash = table;
  em->edge_hash_mask = buckets - 1;
}

/* False when there is no table and none can be made: lookups would then miss the edge. */
static bool edge_hash_insert(EditMesh *em, EditMeshEdge *eed)
{
  if (em->edge_hash &&
      size_t(em->edge_hash_count) >= size_t(em->edge_hash_mask + 1) * edge_hash_load) {
    edge_hash_grow(em);
  }
  EditMeshEdgeHashEntry *bucket = edge_bucket(em, eed->v1);
  if (!bucket) {
    return false;
  }
  em->edge_hash_count++;
  eed->hash_link.edge = eed;
  eed->hash_link.next = nullptr;
  if (!bucket->edge) {
    bucket->edge = eed;
    return true;
  }
  eed->hash_link.next = bucket->next;
  bucket->next = &eed->hash_link;
  return true;
}

static void edge_hash_remove(EditMesh *em, EditMeshEdge *eed)
{
  if (!em->edge_hash) {
    return;
  }
  EditMeshEdgeHashEntry *bucket = edge_bucket(em, eed->v1);
  if (bucket->edge == eed) {
    if (EditMeshEdgeHashEntry *chained = bucket->next) {
      bucket->edge = chained->edge;
      bucket->next = chained->next;
    } else {
      bucket->edge = nullptr;
    }
    em->edge_hash_count--;
    return;
  }
  for (EditMeshEdgeHashEntry *entry = bucket; entry->next; entry = entry->next) {
    if (entry->next == &eed->hash_link) {
      entry->next = eed->hash_link.next;
      em->edge_hash_count--;
      return;
    }
  }
}

EditMeshEdge *EM_edge_lookup(EditMesh *em, const EditMeshVert *va, const EditMeshVert *vb)
{
  if (!va || !vb) {
    return nullptr;
  }
  const EditMeshVert *v1 = em_vert_made_before(vb, va) ? vb : va;
  const EditMeshVert *v2 = v1 == va ? vb : va;
  for (EditMeshEdgeHashEntry *entry = edge_bucket(em, v1); entry; entry = entry->next) {
    if (entry->edge && entry->edge->v1 == v1 && entry->edge->v2 == v2) {
      return entry->edge;
    }
  }
  return nullptr;
}

void em_edge_hash_drop(EditMesh *em)
{
  block_free(em->edge_hash);
  em->edge_hash = nullptr;
}

/* The table there is cleared and filled again rather than made anew: short of memory a rebuild
 * then still has one. */
static void edge_hash_clear(EditMesh *em)
{
  if (em->edge_hash) {
    std::memset(static_cast<void *>(em->edge_hash), 0,
                sizeof(EditMeshEdgeHashEntry) * (size_t(em->edge_hash_mask) + 1));
  }
  em->edge_hash_count = 0;
}

bool EM_edge_hash_rebuild(EditMesh *em)
{
  edge_hash_clear(em);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!EM_edge_lookup(em, eed->v1, eed->v2) && !edge_hash_insert(em, eed)) {
      return false;
    }
  }
  return true;
}

bool em_edge_hash_add(EditMesh *em, EditMeshEdge *eed)
{
  return edge_hash_insert(em, eed);
}

bool em_edge_hash_rebuild_unique(EditMesh *em)
{
  edge_hash_clear(em);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!edge_hash_insert(em, eed)) {
      return false;
    }
  }
  return true;
}

/* ---- Creation ---- */

EditMeshVert *EM_vert_create(EditMesh *em, const float co[3], const EditMeshVert *example)
{
  EditMeshVert *eve = vert_new(em);
  if (!eve) {
    return nullptr;
  }
  QVI_list_push_back(&em->verts, eve);
  em->totvert++;
  if (co) {
    std::memcpy(eve->co, co, sizeof(eve->co));
  }
  eve->hash_id = vert_hash_counter++;
  if (vert_hash_counter == EM_VERT_HASH_RANGE) {
    vert_hash_counter = 0;
  }
  eve->creation_number = vert_creation_counter++;
  eve->key_index = -1;
  if (example) {
    CustomData_block_copy_named(&em->vdata, &em->vdata, example->data, &eve->data);
    eve->bweight = example->bweight;
  } else {
    em_data_block_take(em, &em->vdata, &eve->data);
    CustomData_block_set_defaults(&em->vdata, &eve->data);
  }
  return eve;
}

static EditMeshEdge *edge_make(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2, bool swapped,
                               const EditMeshEdge *example);
static EditMeshEdge *edge_make_in(EditMesh *em, EditMeshEdge *eed, EditMeshVert *v1,
                                  EditMeshVert *v2, bool swapped, const EditMeshEdge *example,
                                  bool hashed);

EditMeshEdge *EM_edge_create(EditMesh *em, EditMeshVert *va, EditMeshVert *vb,
                             const EditMeshEdge *example)
{
  if (!va || !vb || va == vb) {
    return nullptr;
  }
  const bool swapped = em_vert_made_before(vb, va);
  EditMeshVert *v1 = swapped ? vb : va;
  EditMeshVert *v2 = swapped ? va : vb;
  if (EditMeshEdge *existing = EM_edge_lookup(em, v1, v2)) {
    return existing;
  }
  return edge_make(em, v1, v2, swapped, example);
}

static EditMeshEdge *edge_create_new(EditMesh *em, EditMeshVert *va, EditMeshVert *vb,
                                     const EditMeshEdge *example, bool hashed)
{
  if (!va || !vb || va == vb) {
    return nullptr;
  }
  const bool swapped = em_vert_made_before(vb, va);
  return edge_make_in(em, edge_new(em), swapped ? vb : va, swapped ? va : vb, swapped, example,
                      hashed);
}

EditMeshEdge *em_edge_create_absent(EditMesh *em, EditMeshVert *va, EditMeshVert *vb,
                                    const EditMeshEdge *example)
{
  return edge_create_new(em, va, vb, example, true);
}

EditMeshEdge *em_edge_create_unhashed(EditMesh *em, EditMeshVert *va, EditMeshVert *vb,
                                      const EditMeshEdge *example)
{
  return edge_create_new(em, va, vb, example, false);
}

static EditMeshEdge *edge_make(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2, bool swapped,
                               const EditMeshEdge *example)
{
  return edge_make_in(em, edge_new(em), v1, v2, swapped, example, true);
}

static EditMeshEdge *edge_make_in(EditMesh *em, EditMeshEdge *eed, EditMeshVert *v1,
                                  EditMeshVert *v2, bool swapped, const EditMeshEdge *example,
                                  bool hashed)
{
  if (!eed) {
    return nullptr;
  }
  eed->v1 = v1;
  eed->v2 = v2;
  eed->dir = swapped ? 1 : 0;
  /* An edge the table cannot hold is refused as a refused record is: a later lookup would miss
   * it and make the shared edge twice. */
  if (hashed && !edge_hash_insert(em, eed)) {
    record_free(eed);
    return nullptr;
  }
  QVI_list_push_back(&em->edges, eed);
  em->totedge++;
  if (example) {
    eed->crease = example->crease;
    eed->bweight = example->bweight;
    eed->sharp = example->sharp;
    eed->seam = example->seam;
    eed->hide |= example->hide & EM_EDGE_FGON;
  }
  return eed;
}

void em_edge_relink(EditMesh *em, EditMeshEdge *eed, EditMeshVert *va, EditMeshVert *vb)
{
  EM_selection_history_remove(em, eed);
  em_data_block_release(em, &em->edata, &eed->data);
  const EditMeshEdge example = *eed;
  std::memset(static_cast<void *>(eed), 0, sizeof(*eed));
  eed->in_block = example.in_block;
  const bool swapped = em_vert_made_before(vb, va);
  edge_make_in(em, eed, swapped ? vb : va, swapped ? va : vb, swapped, &example, false);
}

static EditMeshFace *face_make(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3,
                               EditMeshVert *v4, const EditMeshFace *example,
                               const EditMeshFace *example_edges, EMEdgeFinder find, void *ctx)
{
  if (v4 == v1 || v4 == v2 || v4 == v3) {
    v4 = nullptr;
  }
  const EditMeshFace *ex = example_edges;
  const auto side = [&](EditMeshVert *a, EditMeshVert *b, const EditMeshEdge *example_edge) {
    EditMeshEdge *found = find && a && b ? find(ctx, a, b) : nullptr;
    return found ? found : EM_edge_create(em, a, b, example_edge);
  };
  EditMeshEdge *e1 = side(v1, v2, ex ? ex->e1 : nullptr);
  EditMeshEdge *e2 = side(v2, v3, ex ? ex->e2 : nullptr);
  EditMeshEdge *e3, *e4 = nullptr;
  if (v4) {
    e3 = side(v3, v4, ex ? ex->e3 : nullptr);
    e4 = side(v4, v1, ex ? ex->e4 : nullptr);
  } else {
    e3 = side(v3, v1, ex ? ex->e3 : nullptr);
  }
  if (!v1 || v1 == v2 || v2 == v3 || v1 == v3 || !e2) {
    return nullptr;
  }
  if (!e1 || !e3 || (v4 && !e4)) {
    return nullptr; /* short of memory for a side */
  }

  EditMeshFace *efa = face_new(em);
  if (!efa) {
    return nullptr;
  }
  efa->v1 = v1;
  efa->v2 = v2;
  efa->v3 = v3;
  efa->v4 = v4;
  efa->e1 = e1;
  efa->e2 = e2;
  efa->e3 = e3;
  efa->e4 = e4;
  if (example) {
    efa->mat_nr = example->mat_nr;
    efa->flag = example->flag;
    CustomData_block_copy_named(&em->fdata, &em->fdata, example->data, &efa->data);
  } else {
    efa->mat_nr = em->mat_nr;
    em_data_block_take(em, &em->fdata, &efa->data);
    CustomData_block_set_defaults(&em->fdata, &efa->data);
  }
  QVI_list_push_back(&em->faces, efa);
  em->totface++;
  if (v4) {
    QVI_v3_quad_normal(efa->n, v1->co, v2->co, v3->co, v4->co);
  } else {
    QVI_v3_tri_normal(efa->n, v1->co, v2->co, v3->co);
  }
  const int corners = v4 ? 4 : 3;
  const EditMeshVert *verts[4] = {v1, v2, v3, v4};
  for (int axis = 0; axis < 3; axis++) {
    float sum = 0.0f;
    for (int i = 0; i < corners; i++) {
      sum += verts[i]->co[axis];
    }
    efa->cent[axis] = sum / float(corners);
  }
  return efa;
}

EditMeshFace *EM_face_create(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3,
                             EditMeshVert *v4, const EditMeshFace *example,
                             const EditMeshFace *example_edges)
{
  return face_make(em, v1, v2, v3, v4, example, example_edges, nullptr, nullptr);
}

EditMeshFace *em_face_create_found(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2,
                                   EditMeshVert *v3, EditMeshVert *v4, EMEdgeFinder find,
                                   void *ctx, const EditMeshFace *example)
{
  return face_make(em, v1, v2, v3, v4, example, nullptr, find, ctx);
}

/* ---- Release ---- */

void EM_vert_release(EditMesh *em, EditMeshVert *eve)
{
  EM_selection_history_remove(em, eve);
  em_data_block_release(em, &em->vdata, &eve->data);
  record_free(eve);
  em->totvert--;
  /* The mirror tables hold vertex addresses and rebuild only on a count change. */
  ED_mesh_mirror_end();
}

void EM_edge_detach(EditMesh *em, EditMeshEdge *eed)
{
  QVI_list_unlink(&em->edges, eed);
  edge_hash_remove(em, eed);
  em->totedge--;
}

void EM_edge_release(EditMesh *em, EditMeshEdge *eed)
{
  EM_selection_history_remove(em, eed);
  em_data_block_release(em, &em->edata, &eed->data);
  record_free(eed);
}

void EM_face_release(EditMesh *em, EditMeshFace *efa)
{
  EM_selection_history_remove(em, efa);
  if (em->act_face == efa) {
    EditMeshFace *head = first<EditMeshFace>(em->faces);
    em->act_face = head == efa ? nullptr : head;
  }
  em_data_block_release(em, &em->fdata, &efa->data);
  record_free(efa);
  em->totface--;
}

/* The lists are released from the tail: a released active face hands activity to the head of
 * em->faces, which is then still alive. */

template <typename T, typename Release>
static void list_release_all(ListBase *list, Release release)
{
  for (T *element = static_cast<T *>(list->last); element;) {
    T *prev = element->prev;
    release(element);
    element = prev;
  }
  *list = ListBase{};
}

void em_vert_list_release_all(EditMesh *em, ListBase *list)
{
  list_release_all<EditMeshVert>(list, [em](EditMeshVert *eve) { EM_vert_release(em, eve); });
  if (list == &em->verts) {
    em->totvert = em->totvertsel = 0;
  }
}

void em_edge_list_release_all(EditMesh *em, ListBase *list)
{
  list_release_all<EditMeshEdge>(list, [em](EditMeshEdge *eed) {
    edge_hash_remove(em, eed);
    EM_edge_release(em, eed);
  });
  if (list == &em->edges) {
    em->totedge = em->totedgesel = 0;
  }
}

void em_face_list_release_all(EditMesh *em, ListBase *list)
{
  list_release_all<EditMeshFace>(list, [em](EditMeshFace *efa) { EM_face_release(em, efa); });
  if (list == &em->faces) {
    em->totface = em->totfacesel = 0;
  }
}

static void derived_release(DerivedMesh *dm)
{
  dm->freeOnRelease = 1;
  dm->release(dm);
}

void EM_editmesh_free(EditMesh *em)
{
  if (!em) {
    return;
  }
  /* Releasing each element would search the history for it; nothing is left to name. */
  QVI_list_free_links(&em->selected);
  /* The edit-mode derived meshes read the elements; they go first. */
  if (em->derived_final && em->derived_final != em->derived_cage) {
    derived_release(em->derived_final);
  }
  if (em->derived_cage) {
    derived_release(em->derived_cage);
  }
  em->derived_final = em->derived_cage = nullptr;

  em_face_list_release_all(em, &em->faces);
  em_edge_list_release_all(em, &em->edges);
  em_vert_list_release_all(em, &em->verts);

  CustomData_release_set(&em->vdata, 0);
  CustomData_release_set(&em->edata, 0);
  CustomData_release_set(&em->fdata, 0);

  if (block_load.em == em) {
    populate_thread.join();
  }
  block_free(em->edge_hash);
  block_free(em->vert_block);
  block_free(em->edge_block);
  block_free(em->face_block);
  QVI_list_free_links(&em->record_blocks);
  for (EditMeshDataRun &run : em->data_runs) {
    block_free(run.start);
    run = EditMeshDataRun{};
  }
  em->edge_hash = nullptr;
  em->vert_block = em->vert_block_next = nullptr;
  em->edge_block = em->edge_block_next = nullptr;
  em->face_block = em->face_block_next = nullptr;
  if (block_load.em == em) {
    em_block_alloc_end();
  }

  if (ED_editor_hooks.mesh_mirror_end) {
    ED_editor_hooks.mesh_mirror_end();
  }
  em->totvert = em->totedge = em->totface = 0;
  em->totvertsel = em->totedgesel = em->totfacesel = 0;
  em->act_face = nullptr;
}

/* ---- Queries ---- */

EditMeshVert *EM_edge_other_vert(const EditMeshEdge *eed, const EditMeshVert *eve)
{
  if (eed->v1 == eve) {
    return eed->v2;
  }
  if (eed->v2 == eve) {
    return eed->v1;
  }
  return nullptr;
}

EditMeshVert *EM_edges_shared_vert(const EditMeshEdge *a, const EditMeshEdge *b)
{
  if (a->v1 == b->v1 || a->v1 == b->v2) {
    return a->v1;
  }
  if (a->v2 == b->v1 || a->v2 == b->v2) {
    return a->v2;
  }
  return nullptr;
}

int EM_edge_uses_vert(const EditMeshEdge *eed, const EditMeshVert *eve)
{
  return eed->v1 == eve || eed->v2 == eve;
}

int EM_face_uses_edge(const EditMeshFace *efa, const EditMeshEdge *eed)
{
  return efa->e1 == eed || efa->e2 == eed || efa->e3 == eed || (efa->e4 && efa->e4 == eed);
}

int EM_has_uv_layer(const EditMesh *em)
{
  return em->faces.first && CustomData_has_layer_type(&em->fdata, CDMTFace);
}

int EM_has_color_layer(const EditMesh *em)
{
  return em->faces.first && CustomData_has_layer_type(&em->fdata, CDMCol);
}

/* ---- Index arrays ---- */

namespace
{

template <typename T> struct IndexArray {
  T **array = nullptr;
  int count = 0;

  void build(const ListBase &list, int &r_total, const char *tag)
  {
    r_total = QVI_list_count(&list);
    if (r_total == 0) {
      return;
    }
    array = static_cast<T **>(MEM_alloc_block(sizeof(T *) * size_t(r_total), tag));
    if (!array) {
      r_total = 0;
      return;
    }
    count = r_total;
    int i = 0;
    for (T *element = first<T>(list); element; element = element->next) {
      array[i++] = element;
    }
  }

  void release()
  {
    block_free(array);
    array = nullptr;
    count = 0;
  }

  T *at(int index) const { return array && index >= 0 && index < count ? array[index] : nullptr; }
};

IndexArray<EditMeshVert> vert_index;
IndexArray<EditMeshEdge> edge_index;
IndexArray<EditMeshFace> face_index;

} // namespace

void EM_index_arrays_build(EditMesh *em, int verts, int edges, int faces)
{
  EM_index_arrays_release();
  if (!em) {
    return;
  }
  if (verts) {
    vert_index.build(em->verts, em->totvert, "em_v_arr");
  }
  if (edges) {
    edge_index.build(em->edges, em->totedge, "em_e_arr");
  }
  if (faces) {
    face_index.build(em->faces, em->totface, "em_f_arr");
  }
}

void EM_index_arrays_release(void)
{
  vert_index.release();
  edge_index.release();
  face_index.release();
}

EditMeshVert *EM_vert_at_index(int index)
{
  return vert_index.at(index);
}

EditMeshEdge *EM_edge_at_index(int index)
{
  return edge_index.at(index);
}

EditMeshFace *EM_face_at_index(int index)
{
  return face_index.at(index);
}

/* ---- Counts and the active face ---- */

template <typename T> static int count_selected(const ListBase &list)
{
  int count = 0;
  for (const T *element = first<T>(list); element; element = element->next) {
    count += (element->select & EM_SELECT) != 0;
  }
  return count;
}

int EM_count_selected_verts(EditMesh *em)
{
  return em->totvertsel = count_selected<EditMeshVert>(em->verts);
}

int EM_count_selected_edges(EditMesh *em)
{
  return em->totedgesel = count_selected<EditMeshEdge>(em->edges);
}

int EM_count_selected_faces(EditMesh *em)
{
  return em->totfacesel = count_selected<EditMeshFace>(em->faces);
}

void EM_counts_update(EditMesh *em)
{
  em->totvert = QVI_list_count(&em->verts);
  em->totedge = QVI_list_count(&em->edges);
  em->totface = QVI_list_count(&em->faces);
  EM_count_selected_verts(em);
  EM_count_selected_edges(em);
  EM_count_selected_faces(em);
}

void EM_active_face_set(EditMesh *em, EditMeshFace *efa)
{
  em->act_face = efa;
}

EditMeshFace *EM_active_face_get(EditMesh *em, int fallback)
{
  if (em->act_face) {
    return em->act_face;
  }
  if (!fallback) {
    return nullptr;
  }
  for (auto *entry = static_cast<EditMeshSelection *>(em->selected.last); entry;
       entry = entry->prev) {
    if (entry->type == EDITFACE) {
      EditMeshFace *efa = static_cast<EditMeshFace *>(entry->data);
      if (!efa->hide) {
        return efa;
      }
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      return efa;
    }
  }
  return nullptr;
}

void EM_view_context_fill(const bContext *C, ViewContext3D *vc)
{
  ED_view3d_context_fill(C, vc);
  Object *obedit = vc->edit_object;
  vc->edit_mesh = obedit && obedit->type == OB_MESH && obedit->data
                      ? static_cast<Mesh *>(obedit->data)->edit_mesh
                      : nullptr;
}

/* ---- Element data ---- */

void EM_vert_data_interpolate(EditMesh *em, const EditMeshVert *va, const EditMeshVert *vb,
                              EditMeshVert *target, float t)
{
  if (!va->data || !vb->data) {
    return;
  }
  void *sources[2] = {va->data, vb->data};
  const float weights[2] = {1.0f - t, t};
  CustomData_block_interp(&em->vdata, sources, weights, nullptr, 2, target->data);
}

void EM_face_data_interpolate(EditMesh *em, const EditMeshFace *fa, const EditMeshFace *fb,
                              EditMeshFace *target, int i1, int i2, int i3, int i4)
{
  if (!fa->data) {
    return;
  }
  /* [source face][target corner][source corner] */
  float sub_weights[2][4][4] = {};
  const int corners[4] = {i1, i2, i3, i4};
  for (int k = 0; k < 4; k++) {
    const int index = corners[k];
    if (index < 0 || index > 7 || (index > 3 && !fb)) {
      continue;
    }
    sub_weights[index / 4][k][index % 4] = 1.0f;
  }
  void *sources[2] = {fa->data, fb ? fb->data : nullptr};
  const int count = fb && fb->data ? 2 : 1;
  CustomData_block_interp(&em->fdata, sources, nullptr, &sub_weights[0][0][0], count, target->data);
}

static EditMeshVert *face_corner(const EditMeshFace *fa, const EditMeshFace *fb, int index)
{
  const EditMeshFace *face = index < 4 ? fa : fb;
  if (!face || index < 0 || index > 7) {
    return nullptr;
  }
  EditMeshVert *const corners[4] = {face->v1, face->v2, face->v3, face->v4};
  return corners[index % 4];
}

EditMeshFace *EM_face_from_corners(EditMesh *em, EditMeshFace *fa, EditMeshFace *fb, int i1, int i2,
                                   int i3, int i4)
{
  EditMeshFace *efa =
      EM_face_create(em, face_corner(fa, fb, i1), face_corner(fa, fb, i2), face_corner(fa, fb, i3),
                     i4 >= 0 ? face_corner(fa, fb, i4) : nullptr, fa, nullptr);
  if (efa) {
    EM_face_data_interpolate(em, fa, fb, efa, i1, i2, i3, i4);
  }
  return efa;
}

/* Moves every element's block of data from the layout old to data's current one. */
template <typename T>
static void blocks_relay(EditMesh *em, const ListBase &list, CustomData *old, CustomData *data)
{
  for (T *element = first<T>(list); element; element = element->next) {
    void *block = nullptr;
    CustomData_block_set_defaults(data, &block);
    CustomData_block_copy_named(old, data, element->data, &block);
    em_data_block_release(em, old, &element->data);
    element->data = block;
  }
}

static void layer_change(EditMesh *em, CustomData *data, int type, bool add)
{
  CustomData old = *data;
  old.layers =
      data->layers ? static_cast<CustomDataLayer *>(MEM_duplicate_block(data->layers)) : nullptr;
  if (data->layers && !old.layers) {
    return;
  }
  const int before = CustomData_count_layers_of_type(data, type);
  if (add) {
    CustomData_add_layer_of_type(data, type, CD_ZEROED, nullptr, 0);
  } else {
    CustomData_remove_active_layer(data, type, 0);
  }
  const bool changed = CustomData_count_layers_of_type(data, type) != before;
  if (changed) {
    if (data == &em->vdata) {
      blocks_relay<EditMeshVert>(em, em->verts, &old, data);
    } else if (data == &em->edata) {
      blocks_relay<EditMeshEdge>(em, em->edges, &old, data);
    } else if (data == &em->fdata) {
      blocks_relay<EditMeshFace>(em, em->faces, &old, data);
    }
  }
  block_free(old.layers);
}

void EM_data_layer_add(EditMesh *em, CustomData *data, int type)
{
  layer_change(em, data, type, true);
}

void EM_data_layer_remove_active(EditMesh *em, CustomData *data, int type)
{
  layer_change(em, data, type, false);
}
