/* Sculpt undo: the first time a stroke touches a hierarchy node its positions (and, for the
 * stroke's own use, its normals) are saved in a record of the current paint-undo step. The same
 * records serve undo and redo, because applying one swaps saved and live positions. */
#include "sculpt_intern.h"

#include "ED_mesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_DerivedMesh.h"
#include "QKE_key.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_multires.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "brush_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

/* ---- Cells ---- */

static SculptNodeCells *node_cells_build(const float (*co)[3], int count)
{
  // Nodes without vertices get no cells, so rec->cells can be null; the box below is seeded from
  // co[0] and needs at least one vertex.
  if (count <= 0) {
    return nullptr;
  }
  float min[3] = {co[0][0], co[0][1], co[0][2]}, max[3] = {co[0][0], co[0][1], co[0][2]};
  for (int i = 1; i < count; i++) {
    for (int c = 0; c < 3; c++) {
      min[c] = std::min(min[c], co[i][c]);
      max[c] = std::max(max[c], co[i][c]);
    }
  }
  /* About 64 vertices a cell, the cells as near to cubes (squares on flat nodes) as the node's
   * box allows. */
  const float target = std::max(1.0f, float(count) / 64.0f);
  float ext[3], widest = 0.0f;
  for (int c = 0; c < 3; c++) {
    ext[c] = max[c] - min[c];
    widest = std::max(widest, ext[c]);
  }
  int dims[3] = {1, 1, 1};
  if (widest > 0.0f) {
    // Axes thinner than a thousandth of the widest are left out, since a near-zero factor would
    // collapse the volume and with it the cell side. For finite extents the widest axis itself
    // passes, so axes is at least 1 in the division below.
    double volume = 1.0;
    int axes = 0;
    for (int c = 0; c < 3; c++) {
      if (ext[c] > widest * 1.0e-3f) {
        volume *= double(ext[c]);
        axes++;
      }
    }
    // Side of a cube (or square) that holds one cell's share of the volume. With 640 vertices the
    // target is 10; a flat node of 10 by 4 by 0 has volume 40 over two axes, so side is sqrt(40 /
    // 10) = 2 and dims become 5, 2, 1.
    const double side = std::pow(volume / double(target), 1.0 / double(axes));
    for (int c = 0; c < 3; c++) {
      if (ext[c] > widest * 1.0e-3f) {
        // Truncation can give 0 on a short axis, hence the lower bound; the upper one caps the
        // grid at 32 * 32 * 32 cells.
        dims[c] = std::clamp(int(double(ext[c]) / side), 1, 32);
      }
    }
  }
  auto *cells = MEM_calloc_struct<SculptNodeCells>("sculpt node cells");
  cells->count = dims[0] * dims[1] * dims[2];
  // One entry more than there are cells, so that start[c] to start[c + 1] delimits cell c in
  // order, the last cell included. The zero fill matters because the entries first serve as
  // counters.
  cells->start = MEM_calloc_array<int>(size_t(cells->count) + 1, "sculpt node cells");
  cells->order = MEM_calloc_array<int>(size_t(count), "sculpt node cells");
  cells->cell_of = MEM_calloc_array<int>(size_t(count), "sculpt node cells");
  cells->box = MEM_calloc_array<PBVHBox>(size_t(cells->count), "sculpt node cells");
  float scale[3];
  for (int c = 0; c < 3; c++) {
    // A scale of 0 puts every finite coordinate of a one-cell axis in slot 0 and avoids dividing
    // by the zero extent of a flat one.
    scale[c] = dims[c] > 1 ? float(dims[c]) / ext[c] : 0.0f;
  }
  for (int i = 0; i < count; i++) {
    int cell = 0;
    // Going from z down to x makes x vary fastest. With dims 5, 2, 1 the slots x = 3, y = 1, z = 0
    // give 0, then 0 * 2 + 1 = 1, then 1 * 5 + 3 = 8.
    for (int c = 2; c >= 0; c--) {
      /* Compared before the conversion: NaN and huge values must not reach int(). */
      const float t = (co[i][c] - min[c]) * scale[c];
      // A vertex on the upper face gets t equal to dims[c] and is pulled back into the last slot;
      // NaN fails the first comparison and lands in slot 0.
      const int k = t >= 0.0f ? (t < float(dims[c]) ? int(t) : dims[c] - 1) : 0;
      cell = cell * dims[c] + k;
    }
    cells->cell_of[i] = cell;
    // Counted one entry up, so that the running sum below leaves each cell's first position in
    // start[cell].
    cells->start[cell + 1]++;
  }
  // Cells holding 3, 0 and 2 vertices enter as 0, 3, 0, 2 and leave as 0, 3, 3, 5. The boxes start
  // inside out, so the first vertex sets both corners and an empty cell keeps min above max.
  for (int c = 0; c < cells->count; c++) {
    cells->start[c + 1] += cells->start[c];
    cells->box[c] = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  }
  // Write cursors, copied so that start itself stays intact. Vertices end up in ascending order
  // within their cell.
  std::vector<int> fill(cells->start, cells->start + cells->count);
  for (int i = 0; i < count; i++) {
    const int cell = cells->cell_of[i];
    cells->order[fill[size_t(cell)]++] = i;
    PBVHBox &b = cells->box[cell];
    for (int c = 0; c < 3; c++) {
      b.min[c] = std::min(b.min[c], co[i][c]);
      b.max[c] = std::max(b.max[c], co[i][c]);
    }
  }
  return cells;
}

void sculpt_node_cells_free(SculptUndoNode *rec)
{
  // Clearing the pointer makes a second call harmless: a finished step has already dropped its
  // cells when its records are freed.
  if (SculptNodeCells *cells = rec->cells) {
    MEM_free_block(cells->start);
    MEM_free_block(cells->order);
    MEM_free_block(cells->cell_of);
    MEM_free_block(cells->box);
    MEM_free_block(cells);
    rec->cells = nullptr;
  }
}

static ListBase *undo_records()
{
  return ED_paint_undo_tile_list(SCULPT_UNDO_KIND);
}

/* The records of the current step by node. A stroke asks for the same few hundred records for
 * every node of every pass; the map is rebuilt whenever the list is not the one it was made
 * from (another step, or records the stack freed). */
namespace
{
struct RecordIndex {
  const ListBase *list = nullptr;
  // Only compared, never dereferenced, so they may outlive the records they pointed to.
  const void *first = nullptr, *last = nullptr;
  std::unordered_map<const PBVHTreeNode *, SculptUndoNode *> by_node;
};
RecordIndex record_index;

void record_index_sync(ListBase *records)
{
  RecordIndex &ix = record_index;
  if (ix.list == records && ix.first == records->first && ix.last == records->last) {
    return;
  }
  ix.by_node.clear();
  for (auto *rec = static_cast<SculptUndoNode *>(records->first); rec; rec = rec->next) {
    // If a node had two records, emplace would keep the earlier one.
    ix.by_node.emplace(rec->node, rec);
  }
  ix.list = records;
  ix.first = records->first;
  ix.last = records->last;
}
} // namespace

SculptUndoNode *sculpt_undo_node_get(PBVHTreeNode *node)
{
  // Null means either that there is no record list or that the node has no record yet.
  ListBase *records = undo_records();
  if (!records) {
    return nullptr;
  }
  record_index_sync(records);
  auto found = record_index.by_node.find(node);
  return found == record_index.by_node.end() ? nullptr : found->second;
}

// Returns the existing record untouched if the node has one, so the saved positions stay those
// from before the stroke's first change. It must therefore be called before the node's vertices
// are moved.
SculptUndoNode *sculpt_undo_node_push(PBVHTreeNode *node, SculptSession *ss)
{
  ListBase *records = undo_records();
  if (!records || !ss || !ss->pbvh) {
    return nullptr;
  }
  // Lookup and insertion share one lock, otherwise two threads could each add a record for the
  // same node.
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  if (SculptUndoNode *found = sculpt_undo_node_get(node)) {
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
    return found;
  }
  // The zero fill is relied upon: unused arrays stay null for the freeing code, and a record has
  // either mesh_vertex_count or grid_total set, which tells undo_record_apply which kind it is.
  auto *rec = MEM_calloc_struct<SculptUndoNode>("SculptUndoNode");
  QVI_str_copy_bounded(rec->object_name, ss->object->id.name, sizeof(rec->object_name));
  rec->node = node;
  int unique = 0, total = 0;
  QVI_pbvh_node_vertex_counts(ss->pbvh, node, &unique, &total);
  int *grid_indices = nullptr;
  int grid_count = 0, grid_total = 0, grid_size = 0;
  QVI_pbvh_node_grid_info(ss->pbvh, node, &grid_indices, &grid_count, &grid_total, &grid_size,
                          nullptr, nullptr);
  rec->unique_count = unique;
  const size_t n = size_t(total > 0 ? total : 1);
  rec->co = static_cast<float(*)[3]>(MEM_alloc_block(sizeof(float[3]) * n, "SculptUndoNode.co"));
  rec->no = static_cast<short(*)[3]>(MEM_alloc_block(sizeof(short[3]) * n, "SculptUndoNode.no"));
  ED_paint_undo_add_memory(SCULPT_UNDO_KIND, size_t(total) * 22);
  if (grid_total) {
    rec->grid_total = grid_total;
    rec->grid_size = grid_size;
    rec->grid_count = grid_count;
    rec->grids = static_cast<int *>(MEM_alloc_block(
        sizeof(int) * size_t(grid_count > 0 ? grid_count : 1), "SculptUndoNode.grids"));
  } else {
    rec->mesh_vertex_count = ss->totvert;
    rec->index = static_cast<int *>(MEM_alloc_block(sizeof(int) * n, "SculptUndoNode.index"));
  }
  QVI_list_push_back(records, rec);
  // Kept in step by hand so that the next lookup finds the index current and does not rebuild it.
  // The first pointer is read again because the list may have been empty until now.
  record_index.by_node.emplace(node, rec);
  record_index.last = rec;
  record_index.first = records->first;
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);

  /* No other thread sees the new record's arrays yet: fill them outside the lock. */
  if (grid_total) {
    DMGridPoint **grids = nullptr;
    QVI_pbvh_node_grid_info(ss->pbvh, node, nullptr, nullptr, nullptr, nullptr, &grids, nullptr);
    const int per_grid = grid_size * grid_size;
    int k = 0;
    for (int g = 0; g < grid_count; g++) {
      rec->grids[g] = grid_indices[g];
      const DMGridPoint *grid = grids ? grids[grid_indices[g]] : nullptr;
      // k runs on across grids, so point i of the g-th grid sits at g * per_grid + i: with
      // grid_size 3, point 4 of grid 2 is entry 22. undo_record_apply walks the same order.
      for (int i = 0; i < per_grid; i++, k++) {
        if (!grid) {
          continue;
        }
        std::memcpy(rec->co[k], grid[i].co, sizeof(float[3]));
        for (int c = 0; c < 3; c++) {
          // Expects components within -1 to 1; the cast truncates, so 0.5 becomes 16383.
          rec->no[k][c] = short(grid[i].no[c] * 32767.0f);
        }
      }
    }
  } else {
    int *vert_indices = nullptr;
    MVert *verts = nullptr;
    QVI_pbvh_node_vertex_arrays(ss->pbvh, node, &vert_indices, &verts);
    // Copied into the record so that applying it needs no access to the node.
    std::memcpy(rec->index, vert_indices, sizeof(int) * size_t(total));
    /* The node's vertices lie scattered over the mesh: fetch ahead of the copy. */
    constexpr int ahead = 16;
    for (int i = 0; i < total; i++) {
      if (i + ahead < total) {
        __builtin_prefetch(&verts[vert_indices[i + ahead]]);
      }
      const MVert &v = verts[vert_indices[i]];
      std::memcpy(rec->co[i], v.co, sizeof(float[3]));
      std::memcpy(rec->no[i], v.no, sizeof(short[3]));
    }
    // Built from the saved positions, so the cells stay valid while the stroke moves the live
    // vertices. Grid records have none.
    rec->cells = node_cells_build(rec->co, rec->unique_count);
  }
  return rec;
}

// The names are string literals, so the caller must not free them.
const char *sculpt_undo_step_name(Sculpt *sd)
{
  Brush *brush = sculpt_active_brush(sd);
  switch (brush ? brush->sculpt_tool : 0) {
  case SCULPT_TOOL_DRAW:
    return "Draw Brush";
  case SCULPT_TOOL_SMOOTH:
    return "Smooth Brush";
  case SCULPT_TOOL_PINCH:
    return "Pinch Brush";
  case SCULPT_TOOL_INFLATE:
    return "Inflate Brush";
  case SCULPT_TOOL_GRAB:
    return "Grab Brush";
  case SCULPT_TOOL_LAYER:
    return "Layer Brush";
  case SCULPT_TOOL_FLATTEN:
    return "Flatten Brush";
  default:
    return "Sculpting";
  }
}

void sculpt_undo_step_begin(Sculpt *sd)
{
  ED_paint_undo_begin(SCULPT_UNDO_KIND, sculpt_undo_step_name(sd), sculpt_undo_apply,
                      sculpt_undo_free_nodes);
}

// Drops normals, layer displacements and cells, which applying a record does not need, and keeps
// positions with their indices or grids. Each pointer is cleared because sculpt_undo_free_nodes
// later looks at the same fields.
void sculpt_undo_step_finish(void)
{
  if (ListBase *records = undo_records()) {
    for (auto *rec = static_cast<SculptUndoNode *>(records->first); rec; rec = rec->next) {
      if (rec->no) {
        MEM_free_block(rec->no);
        rec->no = nullptr;
      }
      if (rec->layer_disp) {
        MEM_free_block(rec->layer_disp);
        rec->layer_disp = nullptr;
      }
      sculpt_node_cells_free(rec);
    }
  }
  ED_paint_undo_end(SCULPT_UNDO_KIND);
}

// Frees what the records point to, not the records themselves, and leaves most pointers dangling,
// so the records must not be used afterwards.
void sculpt_undo_free_nodes(ListBase *records)
{
  for (auto *rec = static_cast<SculptUndoNode *>(records->first); rec; rec = rec->next) {
    sculpt_node_cells_free(rec);
    for (void *block : {static_cast<void *>(rec->co), static_cast<void *>(rec->no),
                        static_cast<void *>(rec->index), static_cast<void *>(rec->grids),
                        static_cast<void *>(rec->layer_disp)}) {
      if (block) {
        MEM_free_block(block);
      }
    }
  }
}

void sculpt_node_tag_update(PBVHTreeNode *node, void * /*data*/)
{
  QVI_pbvh_node_tag_all(node);
}

// Checks that the record still fits the mesh or grids before the first swap, so a refused record
// leaves both sides unchanged.
static bool undo_record_apply(SculptSession *ss, DerivedMesh *dm, SculptUndoNode *rec)
{
  if (rec->mesh_vertex_count) {
    if (!ss->mvert || rec->mesh_vertex_count != ss->totvert) {
      return false;
    }
    MVert *mvert = ss->mvert;
    // Only the unique vertices are swapped, though all were saved. Swapping one vertex through two
    // records breaks redo: with 1 saved in both and 2 live, undo leaves 2 in the first and 1 in
    // the second, and redo then sets 2 and at once 1 again.
    for (int i = 0; i < rec->unique_count; i++) {
      MVert &v = mvert[rec->index[i]];
      for (int c = 0; c < 3; c++) {
        std::swap(v.co[c], rec->co[i][c]);
      }
      v.flag |= ME_VERT_PBVH_UPDATE;
    }
    return true;
  }
  if (rec->grid_total) {
    DMGridPoint **grids = dm && dm->gridData ? dm->gridData(dm) : nullptr;
    // The saved grid numbers and the stride of grid_size squared hold only for the layout they
    // were taken from.
    if (!grids || dm->gridCount(dm) != rec->grid_total || dm->gridSize(dm) != rec->grid_size) {
      return false;
    }
    const int per_grid = rec->grid_size * rec->grid_size;
    int k = 0;
    for (int g = 0; g < rec->grid_count; g++) {
      DMGridPoint *grid = grids[rec->grids[g]];
      for (int i = 0; i < per_grid; i++, k++) {
        for (int c = 0; c < 3; c++) {
          std::swap(grid[i].co[c], rec->co[k][c]);
        }
      }
    }
    return true;
  }
  return true;
}

void sculpt_undo_apply(bContext *C, ListBase *records)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  if (!ss) {
    return;
  }
  // Comes first because the records are checked against the session's vertex array and count, and
  // the multires test below reads the session too.
  sculpt_refresh_mesh_arrays(scene, ob, 0);
  DerivedMesh *dm = ss->multires ? QKE_object_final_derived(scene, ob, CD_MASK_BAREMESH) : nullptr;
  bool applied = false;
  for (auto *rec = static_cast<SculptUndoNode *>(records->first); rec; rec = rec->next) {
    // A step can hold records of other objects; only those named like the active one are applied.
    if (std::strcmp(rec->object_name, ob->id.name) != 0) {
      continue;
    }
    // The compound assignment does not short-circuit, so every matching record is tried even after
    // one has succeeded.
    applied |= undo_record_apply(ss, dm, rec);
  }
  if (!applied) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  if (ss->shape_block) {
    QKE_key_block_fill_from_mesh(me, ss->shape_block);
  }
  if (ss->ref_shape_block) {
    sculpt_reference_key_apply(ss);
  }
  if (ss->pbvh) {
    // Every node is tagged before the refresh, which works from the flags; swapped positions make
    // the old bounding boxes stale.
    QVI_pbvh_walk_nodes(ss->pbvh, nullptr, nullptr, sculpt_node_tag_update, nullptr);
    QVI_pbvh_refresh_flagged(
        ss->pbvh, PBVH_UPDATE_BB | PBVH_UPDATE_ORIGINAL_BB | PBVH_UPDATE_REDRAW, nullptr);
  }
  if (ss->multires) {
    QKE_multires_mark_modified(ob);
  }
  if (sculpt_has_other_modifiers(scene, ob)) {
    sculpt_tag_data_recalc(ob);
  }
}
