/* Small edit-mode tools on the selection: shape-key propagation and blending, the shortest vertex
 * path, region and loop conversion, UV and colour rotation and mirroring, and selection along
 * one axis. */

#include "EM_editmesh.h"
#include "ED_mesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_key.h"
#include "QKE_report.h"
#include "QVI_heap.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <utility>

namespace
{

// ListBase carries untyped pointers, so the caller must name the type that was really linked in;
// nothing here checks it. An empty list gives null, which ends the for loops below at once.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// Casts the object's data to Mesh without a check, so it relies on the object having come from
// mesh_tool_edit_object. The result is null for a mesh without shape keys, and callers have to
// test for that.
Key *edit_mesh_key(Object *obedit)
{
  return static_cast<Mesh *>(obedit->data)->key;
}

/* ---- Shape keys ---- */

int shape_propagate_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  Key *key = edit_mesh_key(obedit);
  if (!key) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Object Has No Key");
    return OPERATOR_FINISHED;
  }
  if (!key->block.first) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Object Has No Blendshapes");
    return OPERATOR_FINISHED;
  }
  // Writes the edit-mode position of each selected vertex into every key block, with no exception
  // for the active one. Blocks that cannot hold the vertex are passed over one by one, so the
  // others still get the new position.
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (!(eve->select & EM_SELECT)) {
      continue;
    }
    for (KeyBlock *kb = first<KeyBlock>(key->block); kb; kb = kb->next) {
      /* Vertices made in edit mode have no element, and a block may hold fewer. */
      if (eve->key_index < 0 || eve->key_index >= kb->totelem || !kb->data) {
        continue;
      }
      // Block data is read as a flat run of floats, three per element: key_index 2 covers floats 6
      // to 8. The range test above has to come first, since this write has no bound of its own.
      QVI_v3_copy(static_cast<float *>(kb->data) + 3 * eve->key_index, eve->co);
    }
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int blend_from_shape_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  // A missing edit object and a mesh without keys both end up as a null key, so one test covers
  // both exits.
  Key *key = obedit ? edit_mesh_key(obedit) : nullptr;
  if (!key) {
    return OPERATOR_CANCELLED;
  }
  const int shape = RNA_enum_get(op->ptr, "shape");
  const float blend = RNA_float_get(op->ptr, "blend");
  const bool add = RNA_boolean_get(op->ptr, "add");
  // The enum value is used as the position of the block in key->block, the same numbering that
  // shape_items hands out. The sign is tested before the list lookup.
  auto *kb = shape >= 0 ? static_cast<KeyBlock *>(QVI_list_link_at(&key->block, shape)) : nullptr;
  if (!kb || !kb->data) {
    return OPERATOR_CANCELLED;
  }
  bool changed = false;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    // A vertex with no element in this block is left where it is and does not count as a change,
    // so a selection made only of new vertices cancels the operator.
    if (!(eve->select & EM_SELECT) || eve->key_index < 0 || eve->key_index >= kb->totelem) {
      continue;
    }
    const float *k = static_cast<const float *>(kb->data) + 3 * eve->key_index;
    for (int i = 0; i < 3; i++) {
      // With a coordinate of 2, a key value of 1 and blend 0.5, adding gives 2 + 0.5 * 1 = 2.5,
      // while blending gives 2 * 0.5 + 1 * 0.5 = 1.5. Blend is not clamped here, so values outside
      // 0 to 1 extrapolate.
      eve->co[i] = add ? eve->co[i] + blend * k[i] : eve->co[i] * (1.0f - blend) + k[i] * blend;
    }
    changed = true;
  }
  if (!changed) {
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int blend_from_shape_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  return WM_operator_exec_with_redo_popup(C, op);
}

// Holds only the terminator. It serves as the static item list when "shape" is defined, and
// shape_items then supplies the real entries.
const EnumPropertyItem no_items[] = {{0, nullptr, 0, nullptr, nullptr}};

// Builds the "shape" menu from the key blocks of the edit object. The list is allocated on each
// call, which is why the free flag is set before anything can go wrong. Without a context, an edit
// object, keys or an active block, the result is a list with just the terminator.
EnumPropertyItem *shape_items(bContext *C, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  EditMesh *em = nullptr;
  Object *obedit = C ? mesh_tool_edit_object(C, &em) : nullptr;
  Key *key = obedit ? edit_mesh_key(obedit) : nullptr;
  KeyBlock *active = key ? QKE_object_active_key_block(obedit) : nullptr;
  if (active) {
    int position = 0;
    // The position advances even past the skipped active block, so each value stays a true index
    // into key->block. With blocks A, B and C and B active, the items are A = 0 and C = 2, which
    // blend_from_shape_exec can look up directly.
    for (KeyBlock *kb = first<KeyBlock>(key->block); kb; kb = kb->next, position++) {
      if (kb == active) {
        continue;
      }
      const EnumPropertyItem item = {position, kb->name, 0, kb->name, ""};
      RNA_enum_item_append(&items, &count, &item);
    }
  }
  // Runs on every path, so the caller gets a terminated array even when no item was appended.
  RNA_enum_item_terminate(&items, &count);
  return items;
}

/* ---- Shortest vertex path ---- */

struct PathEdge {
  // The link pointers come first, as the list functions expect of anything put in a ListBase. Each
  // usable mesh edge yields two of these, one per direction, with target being an index into the
  // node array.
  PathEdge *next, *prev;
  int target;
  float cost;
};

// One node per vertex reachable from the start. The array is allocated zeroed, which makes every
// edge list empty and every node unvisited without further setup.
struct PathNode {
  int index;
  int visited;
  ListBase edges; /* PathEdge */
  EditMeshVert *vert;
};

// Finds the path with Dijkstra's algorithm: flood to find the reachable vertices, number them
// densely, build adjacency lists, settle nodes in order of cost, then walk back from the end. The
// path is added to the existing selection; nothing is deselected.
int select_vertex_path_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  // The selection history keeps the newest entry last. Only its last two entries are looked at,
  // and both must be vertices; the older becomes the start and the newer the end.
  auto *newer = static_cast<EditMeshSelection *>(em->selected.last);
  auto *older = newer ? newer->prev : nullptr;
  if (!older || newer->type != EDITVERT || older->type != EDITVERT) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Path Selection requires that exactly two vertices be selected");
    return OPERATOR_CANCELLED;
  }
  auto *start = static_cast<EditMeshVert *>(older->data);
  auto *end = static_cast<EditMeshVert *>(newer->data);
  const bool topological = RNA_enum_get(op->ptr, "type") == 1;

  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  start->mark1 = 1;
  // Spreads the mark along visible edges until a full pass changes nothing. Afterwards both ends
  // of any visible edge carry the same mark, and the graph building below depends on that.
  for (bool changed = true; changed;) {
    changed = false;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->hide == 0 && eed->v1->mark1 != eed->v2->mark1) {
        eed->v1->mark1 = eed->v2->mark1 = 1;
        changed = true;
      }
    }
  }
  // An end that cannot be reached over visible edges is not treated as an error: the operator
  // finishes with the selection as it was. Leaving here also means nothing has been allocated yet.
  if (!end->mark1) {
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
    return OPERATOR_FINISHED;
  }

  int total = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    // tmp.l holds the node index from here on, or -1 for a vertex outside the reachable set. The
    // start is always marked, so total is at least 1.
    eve->tmp.l = eve->mark1 ? total++ : -1;
  }
  auto *nodes = MEM_calloc_array<PathNode>(size_t(total), "Path Select Nodes");
  auto *costs = MEM_calloc_array<float>(size_t(total), "Path Select Costs");
  auto *previous = MEM_calloc_array<int>(size_t(total), "PathNode indices");
  QVIHeap *heap = QVI_heap_create();
  bool ok = nodes && costs && previous && heap;
  if (ok) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (eve->tmp.l >= 0) {
        nodes[eve->tmp.l].index = int(eve->tmp.l);
        nodes[eve->tmp.l].vert = eve;
      }
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed && ok; eed = eed->next) {
      // Testing v1 alone is enough, because the flood gave both ends of a visible edge the same
      // mark. Without this test an unreached vertex would index the node array with -1.
      if (eed->hide != 0 || !eed->v1->mark1) {
        continue;
      }
      // Topological mode counts each edge as 1, so the path with the fewest edges wins; otherwise
      // the cost is the straight distance between the ends.
      const float cost = topological ? 1.0f : QVI_v3_dist(eed->v1->co, eed->v2->co);
      const std::pair<EditMeshVert *, EditMeshVert *> ends[2] = {{eed->v1, eed->v2},
                                                                  {eed->v2, eed->v1}};
      for (const auto &[from, to] : ends) {
        auto *pe = static_cast<PathEdge *>(MEM_alloc_block_zeroed(sizeof(PathEdge), "Path Edge"));
        if (!pe) {
          ok = false;
          break;
        }
        pe->target = int(to->tmp.l);
        pe->cost = cost;
        QVI_list_push_back(&nodes[from->tmp.l].edges, pe);
      }
    }
  }
  if (ok) {
    for (int i = 0; i < total; i++) {
      // Stands for "not reached yet". Relaxation needs a strictly lower cost, so a node can only
      // be reached by a route costing less than this value.
      costs[i] = 1000000.0f;
      previous[i] = -1;
    }
    const int source = int(start->tmp.l), target = int(end->tmp.l);
    costs[source] = 0.0f;
    // The heap payload is the node index packed into a pointer, not an address, so it must be
    // converted back on popping and never dereferenced.
    QVI_heap_insert(heap, 0.0f, reinterpret_cast<void *>(intptr_t(source)));
    while (!QVI_heap_is_empty(heap)) {
      const int node = int(reinterpret_cast<intptr_t>(QVI_heap_pop_min(heap)));
      /* Settled when popped: a cheaper route found after the first relaxation still counts. */
      if (nodes[node].visited) {
        continue;
      }
      nodes[node].visited = 1;
      // The target's cost is final once it is popped, as edge costs are never negative, so the
      // rest of the graph need not be explored.
      if (node == target) {
        break;
      }
      for (PathEdge *pe = first<PathEdge>(nodes[node].edges); pe; pe = pe->next) {
        if (nodes[pe->target].visited || costs[node] + pe->cost >= costs[pe->target]) {
          continue;
        }
        costs[pe->target] = costs[node] + pe->cost;
        previous[pe->target] = node;
        // An improved node is pushed again rather than moved within the heap. If A is first
        // reached at cost 5 and later at 2, both entries exist; the one at 2 pops first and
        // settles A, and the one at 5 is dropped by the visited test.
        QVI_heap_insert(heap, costs[pe->target], reinterpret_cast<void *>(intptr_t(pe->target)));
      }
    }
    // Follows the predecessors from the end back to the start, whose own entry stays -1 and so
    // ends the walk. Both end vertices are included.
    for (int node = target; node != -1; node = previous[node]) {
      nodes[node].vert->select |= EM_SELECT;
    }
  }
  // Shared by success and failure. Any of the allocations may be null here, and the edge lists may
  // be only partly filled; the zeroed nodes make freeing an untouched list harmless. The edges
  // must go before the array that holds their list heads.
  if (nodes) {
    for (int i = 0; i < total; i++) {
      QVI_list_free_links(&nodes[i].edges);
    }
    MEM_free_block(nodes);
  }
  if (costs) {
    MEM_free_block(costs);
  }
  if (previous) {
    MEM_free_block(previous);
  }
  if (heap) {
    QVI_heap_free(heap, nullptr);
  }
  if (!ok) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Not enough memory to find the vertex path");
    return OPERATOR_CANCELLED;
  }
  EM_flush_select_from_verts(em);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

/* ---- Region and loop ---- */

int region_to_loop_exec(bContext *C, wmOperator *)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  // mark1 is scratch space shared by several tools here, so it has to be zeroed before it can
  // serve as a counter.
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
  }
  bool any = false;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      any = true;
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        // Counts the selected faces around each edge. For two selected quads sharing one edge,
        // that edge reaches 2 and the other six stay at 1.
        em_face_edge(efa, i)->mark1++;
      }
    }
  }
  if (!any) {
    return OPERATOR_CANCELLED;
  }
  // Must follow the counting pass, which reads the face selection that is dropped here. From now
  // on the marks are the only record of the region.
  EM_flag_clear_all(em, EM_SELECT);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    // Exactly one selected face means the edge lies on the border of the region. A fully selected
    // closed surface has no such edge, so it ends with no edges selected.
    if (eed->mark1 == 1) {
      EM_edge_select_flag_set(eed, 1);
    }
  }
  // The mode is stored both in the edit mesh and in the scene's tool settings so that the two
  // agree, and this happens before EM_selectmode_apply is called.
  em->selectmode = SCE_SELECT_EDGE;
  if (Scene *scene = CTX_get_scene(C); scene && scene->toolsettings) {
    scene->toolsettings->selectmode = em->selectmode;
  }
  EM_selectmode_apply(em);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

// Accepts a collection only if no vertex joins more than two of its edges and no edge has more
// than two faces. It overwrites mark1 on the loop's vertices and on all edges, so loop_bisect sets
// up its own marks afterwards.
bool loop_is_valid(EditMesh *em, const EMEdgeCollection *loop)
{
  // Clearing is a separate pass because neighbouring links share vertices; zeroing while counting
  // would wipe out counts already made.
  for (auto *ce = first<CollectedEdge>(loop->links); ce; ce = ce->next) {
    ce->edge->v1->mark1 = ce->edge->v2->mark1 = 0;
  }
  for (auto *ce = first<CollectedEdge>(loop->links); ce; ce = ce->next) {
    for (EditMeshVert *v : {ce->edge->v1, ce->edge->v2}) {
      // A third loop edge at the same vertex means the loop branches there and is no single chain.
      if (++v->mark1 > 2) {
        return false;
      }
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      em_face_edge(efa, i)->mark1++;
    }
  }
  for (auto *ce = first<CollectedEdge>(loop->links); ce; ce = ce->next) {
    // An edge used by three or more faces has no plain pair of sides, so the loop cannot be split
    // in two there.
    if (ce->edge->mark1 > 2) {
      return false;
    }
  }
  return true;
}

/* Floods the faces reachable from the side's seed without crossing the loop; the count
 * includes the seed. */
int loop_side_flood(EditMesh *em, short side)
{
  // Expects loop_bisect to have set the loop edges' mark1, marked the seed face, and put the side
  // number in mark2 of the seed's free edges. Starts at 1 because the seed is already marked and
  // is skipped below.
  int count = 1;
  for (bool changed = true; changed;) {
    changed = false;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      // Faces that already belong to a side are never taken again, which also keeps one side's
      // flood out of the other's seed.
      if (efa->mark1 != 0) {
        continue;
      }
      const int n = em_face_corner_count(efa);
      bool touches = false;
      for (int i = 0; i < n; i++) {
        touches |= em_face_edge(efa, i)->mark2 == side;
      }
      if (!touches) {
        continue;
      }
      bool nonzero = false;
      for (int i = 0; i < n; i++) {
        EditMeshEdge *eed = em_face_edge(efa, i);
        // Passes the side on to the face's other edges, while loop edges get 0. As only edges with
        // a matching mark2 carry the flood, it stops at the loop.
        eed->mark2 = eed->mark1 ? 0 : side;
        nonzero |= eed->mark2 != 0;
      }
      if (nonzero) {
        efa->mark1 = (unsigned char)side;
        count++;
        changed = true;
      }
    }
  }
  return count;
}

/* The side (1 or 2) of the loop with fewer faces, the second on a tie; -1 without two faces
 * at the loop's first edge. */
int loop_bisect(EditMesh *em, const EMEdgeCollection *loop)
{
  // Previous loops and loop_is_valid leave marks behind, so edges and faces are all reset first.
  // This also means that on a -1 return every face mark is 0.
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = eed->mark2 = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->mark1 = 0;
  }
  for (auto *ce = first<CollectedEdge>(loop->links); ce; ce = ce->next) {
    ce->edge->mark1 = 1;
  }
  auto *start_link = first<CollectedEdge>(loop->links);
  if (!start_link) {
    return -1;
  }
  EditMeshFace *sides[2] = {nullptr, nullptr};
  // Stops at the second face using the first loop edge. A border edge, with one face only, leaves
  // sides[1] null and gives -1.
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa && !sides[1]; efa = efa->next) {
    if (EM_face_uses_edge(efa, start_link->edge)) {
      sides[sides[0] ? 1 : 0] = efa;
    }
  }
  if (!sides[1]) {
    return -1;
  }
  // Both seeds are marked before either flood starts, so the first flood cannot claim the second
  // seed. Loop edges get no side number, which keeps the seeds from spreading across the loop.
  for (short side = 1; side <= 2; side++) {
    EditMeshFace *seed = sides[side - 1];
    seed->mark1 = (unsigned char)side;
    for (int i = 0; i < em_face_corner_count(seed); i++) {
      EditMeshEdge *eed = em_face_edge(seed, i);
      if (!eed->mark1) {
        eed->mark2 = side;
      }
    }
  }
  const int count1 = loop_side_flood(em, 1);
  const int count2 = loop_side_flood(em, 2);
  return count1 < count2 ? 1 : 2;
}

// For each valid loop, toggles the faces on its smaller side. Loops are collected once up front,
// before any face selection changes, and each one is measured afresh by loop_bisect.
int loop_to_region_exec(bContext *C, wmOperator *)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  ListBase loops{};
  EM_edge_collection_build(em, &loops);
  for (auto *loop = first<EMEdgeCollection>(loops); loop; loop = loop->next) {
    if (!loop_is_valid(em, loop)) {
      continue;
    }
    const int side = loop_bisect(em, loop);
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      // When loop_bisect returns -1 the face marks are all 0, so no face matches and that loop
      // changes nothing.
      if (efa->mark1 == side) {
        // Toggling lets nested loops combine: faces inside both of two rings are flipped twice and
        // end as they began, while those between the rings are flipped once.
        EM_face_select_flag_set(efa, !(efa->select & EM_SELECT));
      }
    }
  }
  // Sets the flag again on every face that ended up selected, so that these calls come after any
  // deselecting of neighbouring faces in the loop above.
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      EM_face_select_flag_set(efa, 1);
    }
  }
  EM_edge_collection_free(&loops);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

/* ---- UVs and colours ---- */

enum { DIRECTION_CW = 1, DIRECTION_CCW = 2 };
enum { AXIS_X = 1, AXIS_Y = 2 };

// Shifts the corners by one place. For a, b, c, d clockwise gives b, c, d, a and counter-clockwise
// gives d, a, b, c. A triangle becomes b, c, a or c, a, b, and its fourth slot is not touched. Any
// direction other than DIRECTION_CCW is handled as clockwise.
template <typename T> void corners_rotate(T c[4], bool quad, int direction)
{
  // Corner 0 is overwritten first in both directions, so its old value is kept for the slot that
  // is filled from it last.
  const T old0 = c[0];
  if (direction == DIRECTION_CCW) {
    if (quad) {
      c[0] = c[3];
      c[3] = c[2];
    }
    else {
      c[0] = c[2];
    }
    c[2] = c[1];
    c[1] = old0;
  }
  else {
    c[0] = c[1];
    c[1] = c[2];
    if (quad) {
      c[2] = c[3];
      c[3] = old0;
    }
    else {
      c[2] = old0;
    }
  }
}

// Swaps corners in pairs. A quad a, b, c, d becomes b, a, d, c for X and d, c, b, a for Y; a
// triangle a, b, c becomes b, a, c or a, c, b. Applying the same mirror twice restores the order.
template <typename T> void corners_mirror(T c[4], bool quad, int axis)
{
  if (axis == AXIS_Y) {
    std::swap(c[1], c[2]);
    if (quad) {
      std::swap(c[0], c[3]);
    }
  }
  else {
    std::swap(c[0], c[1]);
    if (quad) {
      std::swap(c[2], c[3]);
    }
  }
}

// Wraps one UV pair so that it can be assigned and swapped as a value, which the plain float
// arrays in MTFace do not allow.
struct UV {
  float u, v;
};

/* Applies the permutation to the corner UVs (layer CDMTFace) or colours (CDMCol) of every
 * selected face. */
int corners_exec(bContext *C, wmOperator *op, int layer, bool rotate, const char *missing)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  if (layer == CDMTFace ? !EM_has_uv_layer(em) : !EM_has_color_layer(em)) {
    QKE_report_list_add(op->reports, RPT_ERROR, missing);
    return OPERATOR_CANCELLED;
  }
  // Rotate operators define only "direction" and mirror operators only "axis", so the flag has to
  // match the operator being run.
  const int value = RNA_enum_get(op->ptr, rotate ? "direction" : "axis");
  bool any = false;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!(efa->select & EM_SELECT) || !efa->data) {
      continue;
    }
    void *element = CustomData_block_active_element(&em->fdata, efa->data, layer);
    if (!element) {
      continue;
    }
    any = true;
    const bool quad = efa->v4 != nullptr;
    if (layer == CDMTFace) {
      // All four corners are copied out and back even for a triangle; its unused fourth one
      // returns unchanged.
      UV c[4];
      auto *tf = static_cast<MTFace *>(element);
      for (int i = 0; i < 4; i++) {
        c[i] = {tf->uv[i][0], tf->uv[i][1]};
      }
      rotate ? corners_rotate(c, quad, value) : corners_mirror(c, quad, value);
      for (int i = 0; i < 4; i++) {
        tf->uv[i][0] = c[i].u;
        tf->uv[i][1] = c[i].v;
      }
    }
    else {
      auto *mcol = static_cast<MCol *>(element);
      // Colours need no copy: the element is treated as four consecutive MCol structs, which are
      // permuted in place.
      rotate ? corners_rotate(mcol, quad, value) : corners_mirror(mcol, quad, value);
    }
  }
  // Reached without a change when no selected face had an element in this layer, so no update is
  // sent.
  if (!any) {
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int uvs_rotate_exec(bContext *C, wmOperator *op)
{
  return corners_exec(C, op, CDMTFace, true, "Mesh has no uv/image layers.");
}
int uvs_mirror_exec(bContext *C, wmOperator *op)
{
  return corners_exec(C, op, CDMTFace, false, "Mesh has no uv/image layers.");
}
int colors_rotate_exec(bContext *C, wmOperator *op)
{
  return corners_exec(C, op, CDMCol, true, "Mesh has no color layers.");
}
int colors_mirror_exec(bContext *C, wmOperator *op)
{
  return corners_exec(C, op, CDMCol, false, "Mesh has no color layers");
}

/* ---- Select axis ---- */

enum { AXIS_MODE_ALIGNED = -1, AXIS_MODE_POSITIVE = 0, AXIS_MODE_NEGATIVE = 1 };

// Compares every visible vertex with the newest entry of the selection history along one axis, and
// adds the matches to the selection. If that entry is not a vertex, the comparison is skipped and
// only the flush and the notifier run.
int select_axis_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  auto *newest = obedit ? static_cast<EditMeshSelection *>(em->selected.last) : nullptr;
  if (!newest) {
    return OPERATOR_CANCELLED;
  }
  if (newest->type == EDITVERT) {
    const int mode = RNA_enum_get(op->ptr, "mode");
    const int axis = RNA_enum_get(op->ptr, "axis");
    Scene *scene = CTX_get_scene(C);
    const float limit = scene && scene->toolsettings ? scene->toolsettings->doublimit : 0.0f;
    // axis is used directly as an index into co, which is why the operator's enum values run from
    // 0 for X to 2 for Z.
    float r = static_cast<EditMeshVert *>(newest->data)->co[axis];
    if (mode == AXIS_MODE_POSITIVE) {
      // Widens the range so that vertices level with the reference count too. At a coordinate of
      // 2.0 with a limit of 0.25, positive mode takes everything above 1.75 and negative mode
      // everything below 2.25.
      r -= limit;
    }
    else if (mode == AXIS_MODE_NEGATIVE) {
      r += limit;
    }
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (eve->hide) {
        continue;
      }
      const float c = eve->co[axis];
      // Aligned mode leaves r unshifted and uses the limit as a tolerance on both sides. The
      // comparison is strict, so a limit of 0 matches nothing in that mode.
      const bool on = mode == AXIS_MODE_ALIGNED ? std::fabs(c - r) < limit
                      : mode == AXIS_MODE_NEGATIVE ? c < r
                                                   : c > r;
      if (on) {
        eve->select |= EM_SELECT;
      }
    }
  }
  EM_flush_select_from_verts(em);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data);
  return OPERATOR_FINISHED;
}

/* ---- Operator types ---- */

const EnumPropertyItem direction_items[] = {
    {DIRECTION_CW, "CW", 0, "Clockwise", ""},
    {DIRECTION_CCW, "CCW", 0, "Counter Clockwise", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
const EnumPropertyItem axis_items[] = {
    {AXIS_X, "X", 0, "X", ""},
    {AXIS_Y, "Y", 0, "Y", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void MESH_OT_shape_propagate_to_all(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Shape Propagate", "MESH_OT_shape_propagate_to_all",
         "Apply selected vertex locations to all other shape keys", shape_propagate_exec);
}

void MESH_OT_blend_from_shape(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Blend From Shape", "MESH_OT_blend_from_shape", "Blend in shape from a shape key",
         blend_from_shape_exec);
  ot->on_invoke = blend_from_shape_invoke;
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "shape", no_items, 0, "Shape",
                                   "Shape key to use for blending.");
  // Replaces the empty static list with entries built from the mesh being edited.
  RNA_def_enum_item_callback(prop, shape_items);
  // The hard limits span the whole float range, while the last two values give -2 to 2 as the
  // softer range for the interface.
  RNA_def_float_prop(ot->props_struct, "blend", 1.0f, -3.4028235e38f, 3.4028235e38f, "Blend",
                     "Blending factor.", -2.0f, 2.0f);
  RNA_def_boolean_prop(ot->props_struct, "add", 1, "Add", "Add rather then blend between shapes.");
}

void MESH_OT_select_vertex_path(wmOperatorType *ot)
{
  // The values are tied to select_vertex_path_exec, which tests for 1 as topological and treats
  // anything else as edge length.
  static const EnumPropertyItem type_items[] = {
      {0, "EDGE_LENGTH", 0, "Edge Length", nullptr},
      {1, "TOPOLOGICAL", 0, "Topological", nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  mesh_tool_define(ot, "Select Vertex Path", "MESH_OT_select_vertex_path",
         "Select shortest path between two vertices by distance type", select_vertex_path_exec);
  RNA_def_enum(ot->props_struct, "type", type_items, 0, "Type", "Method to compute distance.");
}

void MESH_OT_region_to_loop(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Region to Loop", "MESH_OT_region_to_loop",
         "Select a region as a loop of connected edges", region_to_loop_exec);
}

void MESH_OT_loop_to_region(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Loop to Region", "MESH_OT_loop_to_region",
         "Select a loop of connected edges as a region", loop_to_region_exec);
}

void MESH_OT_uvs_rotate(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Rotate UVs", "MESH_OT_uvs_rotate", "Rotate selected UVs", uvs_rotate_exec);
  RNA_def_enum(ot->props_struct, "direction", direction_items, DIRECTION_CW, "Direction",
               "Direction to rotate UVs around.");
}

void MESH_OT_uvs_mirror(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Mirror UVs", "MESH_OT_uvs_mirror", "Mirror selected UVs", uvs_mirror_exec);
  RNA_def_enum(ot->props_struct, "axis", axis_items, AXIS_X, "Axis",
               "Axis to mirror UVs around.");
}

void MESH_OT_colors_rotate(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Rotate Colors", "MESH_OT_colors_rotate", "Rotate UV/image color layer",
         colors_rotate_exec);
  RNA_def_enum(ot->props_struct, "direction", direction_items, DIRECTION_CW, "Direction",
               "Direction to rotate edge around.");
}

void MESH_OT_colors_mirror(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Mirror Colors", "MESH_OT_colors_mirror", "Mirror UV/image color layer",
         colors_mirror_exec);
  RNA_def_enum(ot->props_struct, "axis", axis_items, AXIS_X, "Axis",
               "Axis to mirror colors around.");
}

void MESH_OT_select_axis(wmOperatorType *ot)
{
  static const EnumPropertyItem mode_items[] = {
      {AXIS_MODE_POSITIVE, "POSITIVE", 0, "Positive Axis", ""},
      {AXIS_MODE_NEGATIVE, "NEGATIVE", 0, "Negative Axis", ""},
      {AXIS_MODE_ALIGNED, "ALIGNED", 0, "Aligned Axis", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // These values index the vertex coordinate directly, unlike AXIS_X and AXIS_Y, which start at 1;
  // the two sets must not be mixed.
  static const EnumPropertyItem axis_choice[] = {
      {0, "X_AXIS", 0, "X Axis", ""},
      {1, "Y_AXIS", 0, "Y Axis", ""},
      {2, "Z_AXIS", 0, "Z Axis", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  mesh_tool_define(ot, "Select Axis", "MESH_OT_select_axis",
         "Select all data in the mesh on a single axis", select_axis_exec);
  RNA_def_enum(ot->props_struct, "mode", mode_items, AXIS_MODE_POSITIVE, "Axis Mode",
               "Axis side to use when selecting");
  RNA_def_enum(ot->props_struct, "axis", axis_choice, 0, "Axis",
               "Select the axis to compare each vertex on");
}
