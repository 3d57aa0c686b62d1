/* The cheapest chain of edges between two edges, tagged with the edge property the scene's tool
 * settings name (selection, seam, sharp, crease or bevel weight), and its click operator. */

#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QVI_heap.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <initializer_list>

namespace
{

// Falls back to 0, the selection mode, when there is no scene or no tool settings, so the tag
// functions can be called without either.
int edge_mode(const Scene *scene)
{
  return scene && scene->toolsettings ? scene->toolsettings->edge_mode : 0;
}

// The memory is raw: no constructor runs, so T has to be a plain type. The search writes each slot
// before reading it, and releases the blocks with MEM_free_block.
template <typename T> T *array_alloc(size_t n, const char *tag)
{
  return static_cast<T *>(MEM_alloc_block(n * sizeof(T), tag));
}

} // namespace

// Writes only the two extremes. A crease of 0.3 that is cleared and set again comes back as 1.0. A
// mode outside 1 to 4 ends in the selection.
void EM_edge_tag_set(Scene *scene, EditMeshEdge *eed, int value)
{
  switch (edge_mode(scene)) {
    case 1: eed->seam = value ? 255 : 0; break;
    case 2: eed->sharp = value ? 1 : 0; break;
    case 3: eed->crease = value ? 1.0f : 0.0f; break;
    case 4: eed->bweight = value ? 1.0f : 0.0f; break;
    default: EM_edge_select_flag_set(eed, value); break;
  }
}

// Any nonzero value counts as tagged, so a crease of 0.3 reads as set even though EM_edge_tag_set
// would have written 1.0.
int EM_edge_tag_get(Scene *scene, const EditMeshEdge *eed)
{
  switch (edge_mode(scene)) {
    case 1: return eed->seam != 0;
    case 2: return eed->sharp != 0;
    case 3: return eed->crease != 0.0f;
    case 4: return eed->bweight != 0.0f;
    default: return (eed->select & EM_SELECT) != 0;
  }
}

// Adds both edge lengths, then a share that shrinks as the dot product grows. Two edges of length
// 1 in a straight line give c = 2, dot = 1 and a cost of 3; at a right angle dot = 0 and the cost
// is 4. The search repeats this formula inline, so a change has to be made in both places.
float EM_edge_path_step_cost(const EditMeshEdge *from, const EditMeshEdge *to)
{
  const EditMeshVert *v = EM_edges_shared_vert(from, to);
  // Edges that do not touch get the same 1e20 that the search uses for "not reached".
  if (!v) {
    return 1e20f;
  }
  const EditMeshVert *a = EM_edge_other_vert(from, v), *b = EM_edge_other_vert(to, v);
  float d1[3], d2[3];
  // d1 runs into the shared vertex and d2 out of it, so carrying straight on gives a positive dot
  // product.
  for (int i = 0; i < 3; i++) {
    d1[i] = v->co[i] - a->co[i];
    d2[i] = b->co[i] - v->co[i];
  }
  const float c = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]) +
                  std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
  const float dot = d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2];
  return c + 0.5f * c * (2.0f - std::fabs(dot));
}

// Dijkstra's search with edges as nodes and shared vertices as links. Both edges must be in em's
// list, because their list positions index the arrays. Returns 1 once a path has been tagged or
// untagged; otherwise returns 0 and leaves the tags alone. The tmp.l of vertices and edges is
// overwritten in either case.
int EM_edge_tag_shortest_path(Scene *scene, EditMesh *em, EditMeshEdge *source,
                              EditMeshEdge *target)
{
  int totvert = 0, totedge = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = totvert++;
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    eed->tmp.l = totedge++;
  }
  if (source == target || !totedge) {
    return 0;
  }

  /* Flat copies of what the search reads, so that it never walks the element records. */
  struct Link {
    int edge;  /* list position */
    int other; /* the edge's other end */
  };
  // Must start zeroed, since the counts are built by incrementing. The extra slot gives the last
  // vertex an end offset too.
  int *nedges = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * size_t(totvert + 1), "SeamPathNEdges"));
  Link *edges = array_alloc<Link>(size_t(totedge) * 2, "SeamPathEdges");
  int *prev = array_alloc<int>(size_t(totedge), "SeamPathPrevious");
  float *cost = array_alloc<float>(size_t(totedge), "SeamPathCost");
  int *ends = array_alloc<int>(size_t(totedge) * 2, "SeamPathEnds");
  float(*co)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(totvert), "SeamPathCoords"));
  /* Finished, or hidden and never entered. */
  unsigned char *done = array_alloc<unsigned char>(size_t(totedge), "SeamPathDone");
  int *fill = array_alloc<int>(size_t(totvert), "SeamPathFill");
  auto **records = array_alloc<EditMeshEdge *>(size_t(totedge), "SeamPathEdgeRecords");
  QVIHeap *heap = QVI_heap_create();

  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    for (int i = 0; i < 3; i++) {
      co[eve->tmp.l][i] = eve->co[i];
    }
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    const intptr_t i = eed->tmp.l;
    records[i] = eed;
    ends[2 * i] = int(eed->v1->tmp.l);
    ends[2 * i + 1] = int(eed->v2->tmp.l);
    done[i] = (eed->hide & EM_EDGE_HIDDEN) ? 1 : 0;
    cost[i] = 1e20f;
    prev[i] = -1;
    // Counts are stored one slot late so that the running sum below turns them into start offsets.
    nedges[ends[2 * i] + 1]++;
    nedges[ends[2 * i + 1] + 1]++;
  }
  // For edges 0-1 and 1-2 the counts 0, 1, 2, 1 become 0, 1, 3, 4: vertex 1 owns links 1 and 2.
  // fill gets a copy of each start as a write cursor, leaving nedges intact for the search.
  for (int i = 0; i < totvert; i++) {
    nedges[i + 1] += nedges[i];
    fill[i] = nedges[i];
  }
  for (int i = 0; i < totedge; i++) {
    const int a = ends[2 * i], b = ends[2 * i + 1];
    edges[fill[a]++] = Link{i, b};
    edges[fill[b]++] = Link{i, a};
  }
  MEM_free_block(fill);

  const int source_index = int(source->tmp.l), target_index = int(target->tmp.l);
  bool found = false, ok = heap != nullptr;
  cost[source_index] = 0.0f;
  /* Heap entries carry edge positions, not records. */
  ok = ok && QVI_heap_insert(heap, 0.0f, reinterpret_cast<void *>(intptr_t(source_index)));
  // Position 0 travels through the heap as a null pointer, so the loop tests for emptiness and not
  // the popped value.
  while (ok && !QVI_heap_is_empty(heap)) {
    const int index = int(reinterpret_cast<intptr_t>(QVI_heap_pop_min(heap)));
    // Stops when the target is popped, not when it is first reached, because a cheaper way in may
    // still turn up while it waits.
    if (index == target_index) {
      found = true;
      break;
    }
    // An edge is inserted again whenever its cost drops, so older entries surface later and are
    // dropped here. A hidden source also ends here, leaving no path.
    if (done[index]) {
      continue;
    }
    done[index] = 1;
    const float base = cost[index];
    // Leaves the edge through each end in turn: v is the end passed through, a the opposite one.
    // For index 3, side 0 reads v from ends[6] and a from ends[7], and side 1 swaps them.
    for (int side = 0; side < 2; side++) {
      /* The step cost of EM_edge_path_step_cost, with the taken edge's half done once. */
      const int v = ends[2 * index + side], a = ends[2 * index + 1 - side];
      const float d1[3] = {co[v][0] - co[a][0], co[v][1] - co[a][1], co[v][2] - co[a][2]};
      const float len1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
      for (int k = nedges[v]; k < nedges[v + 1]; k++) {
        const Link link = edges[k];
        if (done[link.edge]) {
          continue;
        }
        const int b = link.other;
        const float d2[3] = {co[b][0] - co[v][0], co[b][1] - co[v][1], co[b][2] - co[v][2]};
        const float c = len1 + std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
        const float dot = d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2];
        const float candidate = base + c + 0.5f * c * (2.0f - std::fabs(dot));
        // Strictly less, so a tie keeps the earlier predecessor and adds no heap entry.
        if (candidate < cost[link.edge]) {
          cost[link.edge] = candidate;
          prev[link.edge] = index;
          if (!QVI_heap_insert(heap, candidate,
                               reinterpret_cast<void *>(intptr_t(link.edge)))) {
            // A failed insert ends the search with found still false, so no tag is touched.
            ok = false;
            break;
          }
        }
      }
    }
  }
  QVI_heap_free(heap, nullptr);

  if (found) {
    // Decided in full before anything is written. The source's own tag is not consulted, but it
    // changes with the rest: if only the target is untagged the whole chain is set, and if all but
    // the source are tagged the whole chain is cleared.
    bool all_tagged = true;
    for (int i = target_index; i != source_index; i = prev[i]) {
      if (!EM_edge_tag_get(scene, records[i])) {
        all_tagged = false;
        break;
      }
    }
    // The source keeps prev -1, as it is finished first, so this walk includes it and then ends.
    for (int i = target_index; i != -1; i = prev[i]) {
      EM_edge_tag_set(scene, records[i], all_tagged ? 0 : 1);
    }
  }
  MEM_free_block(nedges);
  MEM_free_block(edges);
  MEM_free_block(prev);
  MEM_free_block(cost);
  MEM_free_block(ends);
  MEM_free_block(co);
  MEM_free_block(done);
  MEM_free_block(records);
  return found ? 1 : 0;
}

void em_mouse_shortest_path(bContext *C, const short mouse[2])
{
  ViewContext3D vc;
  EM_view_context_fill(C, &vc);
  EditMesh *em = vc.edit_mesh;
  if (!em || !vc.edit_object) {
    return;
  }
  vc.mouse[0] = mouse[0];
  vc.mouse[1] = mouse[1];
  if (vc.view3d) {
    ED_view3d_backbuf_validate(&vc);
  }
  int dist = 50;
  EditMeshEdge *eed = EM_nearest_edge_find(&vc, &dist);
  if (!eed) {
    return;
  }
  Scene *scene = vc.scene;
  // Only the newest history entry can be the path's start; if that is not an edge, the click just
  // toggles the edge it hit.
  auto *newest = static_cast<EditMeshSelection *>(em->selected.last);
  EditMeshEdge *former =
      newest && newest->type == EDITEDGE ? static_cast<EditMeshEdge *>(newest->data) : nullptr;
  // The toggle below also serves when no path joins the two edges.
  if (former && former != eed && EM_edge_tag_shortest_path(scene, em, former, eed)) {
    EM_selection_history_remove(em, former);
  }
  else {
    EM_edge_tag_set(scene, eed, !EM_edge_tag_get(scene, eed));
  }
  // Read again because either branch may have set or cleared the tag. A tagged edge becomes the
  // newest history entry, and so the start for the next click; an untagged one leaves the history.
  if (EM_edge_tag_get(scene, eed)) {
    /* In select mode the former end belongs to the path just selected. */
    if (former && former != eed && edge_mode(scene) != 0) {
      EM_edge_select_flag_set(former, 0);
    }
    EM_edge_select_flag_set(eed, 1);
    EM_selection_history_add(em, eed, EDITEDGE);
  }
  else {
    EM_selection_history_remove(em, eed);
  }
  EM_selectmode_flush(em);
  auto *me = static_cast<Mesh *>(vc.edit_object->data);
  static const short draw_bits[5] = {0, ME_DRAW_SEAMS, ME_DRAW_SHARP, ME_DRAW_CREASES,
                                     ME_DRAW_BWEIGHTS};
  const int mode = edge_mode(scene);
  // The tag functions accept any mode, but draw_bits has just five entries. Bits are added and
  // never removed here, and mode 0 adds none.
  if (mode >= 0 && mode < 5) {
    me->drawflag |= draw_bits[mode];
  }
  DAG_tag_id_and_flush(&vc.edit_object->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, me);
}

static int select_shortest_path_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  view3d_operator_needs_opengl(C);
  const short mouse[2] = {event->region_x, event->region_y};
  em_mouse_shortest_path(C, mouse);
  return OPERATOR_FINISHED;
}

static bool select_shortest_path_poll(bContext *C)
{
  return ED_poll_editmesh_view3d(C) != 0;
}

void MESH_OT_select_shortest_path(wmOperatorType *ot)
{
  ot->ui_name = "Shortest Path Select";
  ot->idname = "MESH_OT_select_shortest_path";
  ot->tip = "Select shortest path between two selections";
  // Only an invoke callback is set, since the target edge is found from the event's mouse
  // position.
  ot->on_invoke = select_shortest_path_invoke;
  ot->on_poll = select_shortest_path_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Select", "");
}
