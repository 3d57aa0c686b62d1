/*
 * Merges close nodes of a node-and-arc graph, tests it for cycles and marks branches that mirror
 * or repeat around a node. The adjacency builder turns node degrees into per-node arc lists; the
 * cycle test and the symmetry walk follow those lists, so they need a rebuild after arcs or
 * degrees change. The flag field of nodes is scratch space shared by the builder, the cycle test
 * and the shape measure, each overwriting what the last one left. During marking, an arc's
 * symmetry_level is negative while it waits, holding minus the shape of its subtree, and positive
 * once walked.
 */
#include "QVI_graph.h"

#include "QVI_listbase.h"
#include "QVI_math_vector.h"

#include "MEM_guardedalloc.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The node must be one of the arc's ends: for any other node the head comes back. For an arc from
// a node to itself the answer is that node.
static QVI_GraphNode *qvi_other_node(const QVI_GraphArc *arc, const QVI_GraphNode *node)
{
  return arc->head == node ? arc->tail : arc->head;
}

static void qvi_graph_clear_node_flags(QVI_Graph *graph)
{
  for (QVI_GraphNode *node = static_cast<QVI_GraphNode *>(graph->nodes.first); node != nullptr;
       node = node->next) {
    node->flag = 0;
  }
}

/* ---- Arc iterator ---- */

void *QVI_arc_iterator_head(QVI_ArcIterator *iter)
{
  if (iter == nullptr || iter->head == nullptr) {
    return nullptr;
  }
  return iter->head(iter);
}

// Looks n places from the current index without going outside the sequence. With index 2 and
// length 5, n = 1 calls peek, n = -3 gives target -1 and calls head, and n = 3 gives target 5 and
// calls tail. A missing callback yields null.
void *QVI_arc_iterator_peek(QVI_ArcIterator *iter, int n)
{
  if (iter == nullptr) {
    return nullptr;
  }
  /* 64-bit sum: index + n must not overflow for an n far out of range. */
  const int64_t target = int64_t(iter->index) + n;
  QVI_ArcIteratorFn end = nullptr;
  if (target < 0) {
    end = iter->head;
  } else if (target < iter->length) {
    return iter->peek != nullptr ? iter->peek(iter, n) : nullptr;
  } else {
    end = iter->tail;
  }
  return end != nullptr ? end(iter) : nullptr;
}

/* ---- Nodes, arcs and adjacency ---- */

void QVI_graph_free_node(QVI_Graph *graph, QVI_GraphNode *node)
{
  if (graph == nullptr || node == nullptr) {
    return;
  }
  if (node->arcs != nullptr) {
    MEM_free_block(node->arcs);
    node->arcs = nullptr;
  }
  if (graph->free_node != nullptr) {
    graph->free_node(node);
  }
}

// Arcs are not looked at, so any arc still ending here would be left with a dangling pointer.
// Callers move or remove such arcs first.
void QVI_graph_remove_node(QVI_Graph *graph, QVI_GraphNode *node)
{
  if (graph == nullptr || node == nullptr) {
    return;
  }
  QVI_graph_free_node(graph, node);
  QVI_list_unlink(&graph->nodes, node);
  MEM_free_block(node);
}

// The degrees and arc lists of the two ends are left alone. The caller corrects the degrees, and
// the lists hold a dead pointer until they are rebuilt.
void QVI_graph_remove_arc(QVI_Graph *graph, QVI_GraphArc *arc)
{
  if (graph == nullptr || arc == nullptr) {
    return;
  }
  if (graph->free_arc != nullptr) {
    graph->free_arc(arc);
  }
  QVI_list_unlink(&graph->arcs, arc);
  MEM_free_block(arc);
}

/* The flag counts every end offered, so that the report shows how many arcs the node really
 * has; only degree of them fit in the list. */
static void qvi_graph_add_to_adjacency(QVI_GraphNode *node, QVI_GraphArc *arc)
{
  if (node->arcs != nullptr && node->flag < node->degree) {
    node->arcs[node->flag] = arc;
  }
  node->flag++;
}

// Depends on every degree already being right, since it sizes the lists. An arc from a node to
// itself fills two slots and counts twice. When a node of degree 2 is offered three arcs, the list
// keeps the first two, flag reaches 3 and the last loop prints the mismatch.
void QVI_graph_build_adjacency(QVI_Graph *graph)
{
  if (graph == nullptr) {
    return;
  }
  for (QVI_GraphNode *node = static_cast<QVI_GraphNode *>(graph->nodes.first); node != nullptr;
       node = node->next) {
    if (node->arcs != nullptr) {
      MEM_free_block(node->arcs);
      node->arcs = nullptr;
    }
    if (node->degree > 0) {
      node->arcs = MEM_calloc_array<QVI_GraphArc *>(size_t(node->degree), "adjacency list");
    }
    // From here until the last loop, flag is the next free slot of the node's list.
    node->flag = 0;
  }
  for (QVI_GraphArc *arc = static_cast<QVI_GraphArc *>(graph->arcs.first); arc != nullptr;
       arc = arc->next) {
    qvi_graph_add_to_adjacency(arc->head, arc);
    qvi_graph_add_to_adjacency(arc->tail, arc);
  }
  for (QVI_GraphNode *node = static_cast<QVI_GraphNode *>(graph->nodes.first); node != nullptr;
       node = node->next) {
    if (node->flag != node->degree) {
      std::printf("error in node [%p]. Added only %i arcs out of %i\n", static_cast<void *>(node),
                  node->flag, node->degree);
    }
  }
}

/* Drops an arc whose two ends have become the replacing node. Returns true when it did. */
static bool qvi_graph_drop_loop(QVI_Graph *graph, QVI_GraphArc *arc, QVI_GraphNode *replacing)
{
  if (arc->head != replacing || arc->tail != replacing) {
    return false;
  }
  // Both ends had been counted on this node, so two come off. The arc is freed next, and callers
  // must not touch it after a true result.
  replacing->degree -= 2;
  QVI_graph_remove_arc(graph, arc);
  return true;
}

void QVI_graph_replace_node_in_arc(QVI_Graph *graph, QVI_GraphArc *arc, QVI_GraphNode *replacing,
                                   QVI_GraphNode *replaced)
{
  if (graph == nullptr || arc == nullptr || replacing == nullptr || replaced == nullptr ||
      replacing == replaced) {
    return;
  }
  bool moved = false;
  if (arc->head == replaced) {
    arc->head = replacing;
    replacing->degree++;
    moved = true;
  }
  if (arc->tail == replaced) {
    arc->tail = replacing;
    replacing->degree++;
    moved = true;
  }
  if (moved) {
    qvi_graph_drop_loop(graph, arc, replacing);
  }
  if (replaced->degree == 0) {
    QVI_graph_remove_node(graph, replaced);
  }
}

// Moves every arc end from one node to the other, then removes the emptied node. The arc lists are
// not updated, so the replacing node's degree can exceed the length of its list until the
// adjacency is rebuilt.
void QVI_graph_replace_node(QVI_Graph *graph, QVI_GraphNode *replacing, QVI_GraphNode *replaced)
{
  if (graph == nullptr || replacing == nullptr || replaced == nullptr || replacing == replaced) {
    return;
  }
  QVI_GraphArc *arc = static_cast<QVI_GraphArc *>(graph->arcs.first);
  while (arc != nullptr) {
    // Read ahead, because the arc is freed if it turns out to be a loop.
    QVI_GraphArc *next = arc->next;
    bool moved = false;
    if (arc->head == replaced) {
      arc->head = replacing;
      replacing->degree++;
      replaced->degree--;
      moved = true;
    }
    if (arc->tail == replaced) {
      arc->tail = replacing;
      replacing->degree++;
      replaced->degree--;
      moved = true;
    }
    // An arc that joined the two nodes now starts and ends at the same one. With that as the only
    // arc, the replacing node goes from degree 1 to 2 and back to 0, while the replaced node drops
    // to 0 and is removed below.
    if (moved) {
      qvi_graph_drop_loop(graph, arc, replacing);
    }
    arc = next;
  }
  if (replaced->degree == 0) {
    QVI_graph_remove_node(graph, replaced);
  }
}

// The surviving node keeps its position, so closeness does not chain. With nodes at 0, 1 and 2 on
// a line and limit 1, the first absorbs the second, while the third stays because it is 2 away
// from the first. The limit is inclusive, so 0 still merges nodes at the same point.
void QVI_graph_remove_double_nodes(QVI_Graph *graph, float limit)
{
  if (graph == nullptr) {
    return;
  }
  /* A is never removed here (it only gains arcs), so its next link stays valid; B's successor
   * is read before B may go. */
  for (QVI_GraphNode *a = static_cast<QVI_GraphNode *>(graph->nodes.first); a != nullptr;
       a = a->next) {
    QVI_GraphNode *b = static_cast<QVI_GraphNode *>(graph->nodes.first);
    while (b != nullptr) {
      QVI_GraphNode *next = b->next;
      if (b != a && QVI_v3_dist(a->p, b->p) <= limit) {
        QVI_graph_replace_node(graph, a, b);
      }
      b = next;
    }
  }
}

QVI_GraphNode *QVI_graph_find_node_by_position(QVI_Graph *graph, const float p[3], float limit)
{
  if (graph == nullptr || p == nullptr) {
    return nullptr;
  }
  QVI_GraphNode *closest = nullptr;
  float closest_dist = 0.0f;
  for (QVI_GraphNode *node = static_cast<QVI_GraphNode *>(graph->nodes.first); node != nullptr;
       node = node->next) {
    const float dist = QVI_v3_dist(p, node->p);
    // A node exactly at the limit qualifies. Of equally near nodes the first in the list wins,
    // since a later one must be strictly closer.
    if (dist <= limit && (closest == nullptr || dist < closest_dist)) {
      closest = node;
      closest_dist = dist;
    }
  }
  return closest;
}

/* ---- Cycles and shapes ---- */

static bool qvi_graph_detect_cycle(QVI_GraphNode *node, const QVI_GraphArc *from)
{
  node->flag = 1;
  if (node->arcs == nullptr) {
    return false;
  }
  for (int i = 0; i < node->degree; i++) {
    QVI_GraphArc *arc = node->arcs[i];
    if (arc == nullptr || arc == from) {
      continue;
    }
    QVI_GraphNode *other = qvi_other_node(arc, node);
    if (other->flag != 0 || qvi_graph_detect_cycle(other, arc)) {
      return true;
    }
  }
  return false;
}

int QVI_graph_is_cyclic(QVI_Graph *graph)
{
  if (graph == nullptr) {
    return 0;
  }
  qvi_graph_clear_node_flags(graph);
  for (QVI_GraphNode *node = static_cast<QVI_GraphNode *>(graph->nodes.first); node != nullptr;
       node = node->next) {
    // Starting again from each unmarked node covers parts of the graph that are not connected to
    // the first node.
    if (node->flag == 0 && qvi_graph_detect_cycle(node, nullptr)) {
      return 1;
    }
  }
  return 0;
}

/* The shape writes the subtree in base 10, one digit per level holding the number of nodes at
 * that depth, so equal shapes mean equal branching (up to carries). */
static int qvi_graph_shape(QVI_GraphNode *node, const QVI_GraphArc *root_arc)
{
  node->flag = 1;
  if (node->arcs == nullptr || node->degree <= 0 || node->arcs[0] == nullptr) {
    return 0;
  }
  // A leaf gives 10 * 0 + 1 = 1, a node with one leaf 11 and a node with two leaves 21. Ten nodes
  // in a row give 1111111111, which still fits an int; longer rows are all clamped to INT_MAX and
  // then look alike. Summing in 64 bits keeps the multiplication below from overflowing.
  int64_t sum = 0;
  for (int i = 0; i < node->degree; i++) {
    QVI_GraphArc *arc = node->arcs[i];
    if (arc == nullptr || arc == root_arc) {
      continue;
    }
    QVI_GraphNode *other = qvi_other_node(arc, node);
    if (other->flag == 0) {
      sum += qvi_graph_shape(other, arc);
      if (sum > INT_MAX) {
        sum = INT_MAX;
      }
    }
  }
  const int64_t shape = 10 * sum + 1;
  return shape > INT_MAX ? INT_MAX : int(shape);
}

// Measures the branch at node with root_arc left out. With include_root set, the node is marked as
// visited and the measure starts at the far end of root_arc instead. Flags must be cleared
// beforehand, because marked nodes are not counted.
int QVI_graph_subtree_shape(QVI_GraphNode *node, QVI_GraphArc *root_arc, int include_root)
{
  if (node == nullptr) {
    return 0;
  }
  if (include_root && root_arc != nullptr) {
    node->flag = 1;
    node = qvi_other_node(root_arc, node);
  }
  return qvi_graph_shape(node, root_arc);
}

// Reflects v in place through the plane that passes through the center with the given normal, by
// taking away twice the offset along the normal. With center at the origin and normal (1, 0, 0),
// (3, 1, 0) becomes (-3, 1, 0). A zero normal defines no plane, and v stays as it is.
void QVI_graph_mirror_along_axis(float v[3], const float center[3], const float normal[3])
{
  if (QVI_v3_len_sq(normal) == 0.0f) {
    return;
  }
  float d[3], proj[3];
  QVI_v3_sub(d, v, center);
  QVI_v3_project_onto(proj, d, normal);
  QVI_v3_madd(v, v, proj, -2.0f);
}

/* ---- Symmetry ----
 * The walk starts at the root on level 1. At each node every arc leading away gets minus the
 * shape of its subtree; the one subtree whose shape no sibling shares is the axis and the walk
 * continues down it on the same level. Siblings of equal shape are examined as a mirrored pair
 * (two) or a ring (more), around the axis given by the level's arcs at the node, and then
 * walked one level deeper. Finally arcs never reached are set to 0 and every node takes the
 * lowest level of its arcs. */

static void qvi_graph_symmetry_walk(QVI_Graph *graph, QVI_GraphArc *arc, QVI_GraphNode *node,
                                    int level, float limit);

// Derives a mirror plane containing the axis from the two end positions, then accepts the pair
// only if node2 reflected lands within the limit of node1. With root at the origin, axis (0, 0, 1)
// and ends (1, 0, 1) and (-1, 0, 1), the cross products give normal (-2, 0, 0), which is turned to
// (2, 0, 0). The second end then reflects exactly onto the first.
static void qvi_graph_test_axial(QVI_Graph *graph, QVI_GraphNode *root, QVI_GraphNode *node1,
                                 QVI_GraphNode *node2, QVI_GraphArc *arc1, QVI_GraphArc *arc2,
                                 const float axis[3], float limit, int group)
{
  float vec[3], c1[3], c2[3], sum[3], nor[3];
  QVI_v3_sub(vec, node1->p, root->p);
  QVI_v3_cross(c1, vec, axis);
  QVI_v3_sub(vec, root->p, node2->p);
  QVI_v3_cross(c2, vec, axis);
  QVI_v3_add(sum, c1, c2);
  QVI_v3_cross(nor, sum, axis);

  /* Point the normal so that its largest component is positive: sides then do not depend on
   * which of the two arcs came first. */
  const float ax = std::fabs(nor[0]), ay = std::fabs(nor[1]), az = std::fabs(nor[2]);
  if ((ax > ay && ax > az && nor[0] < 0.0f) || (ay > ax && ay > az && nor[1] < 0.0f) ||
      (az > ax && az > ay && nor[2] < 0.0f)) {
    QVI_v3_negate(nor, nor);
  }

  float mirrored[3];
  QVI_v3_copy(mirrored, node2->p);
  QVI_graph_mirror_along_axis(mirrored, root->p, nor);
  // Nothing has been written yet, so a failed pair leaves node and arcs unchanged.
  if (QVI_v3_dist(mirrored, node1->p) > limit) {
    return;
  }

  // For a mirrored pair symmetry_axis holds the normal of the plane; for a ring it holds the axis
  // the arcs stand around.
  QVI_v3_copy(root->symmetry_axis, nor);
  root->symmetry_flag |= SYM_PHYSICAL | SYM_AXIAL;
  QVI_GraphNode *nodes[2] = {node1, node2};
  QVI_GraphArc *arcs[2] = {arc1, arc2};
  for (int i = 0; i < 2; i++) {
    float d[3];
    QVI_v3_sub(d, nodes[i]->p, root->p);
    arcs[i]->symmetry_group = group;
    // An end lying exactly in the plane has dot product 0 and counts as positive.
    arcs[i]->symmetry_flag |= QVI_v3_dot(nor, d) < 0.0f ? SYM_SIDE_NEGATIVE : SYM_SIDE_POSITIVE;
  }
  if (graph->axial_symmetry != nullptr) {
    graph->axial_symmetry(root, node1, node2, arc1, arc2);
  }
}

// Reorders the ring in place, then requires each arc to be the mirror image of the next one, the
// last being paired with the first. The vectors n must already be unit length and cleared of their
// part along the axis.
static void qvi_graph_test_radial(QVI_Graph *graph, QVI_GraphNode *root, QVI_RadialArc *ring,
                                  int count, const float axis[3], float limit, int group)
{
  /* Order the ring: each next arc is the one whose cosine with the current is smallest but not
   * negative (nearest a quarter turn on the near side); arcs beyond a quarter turn rank after
   * all of those (a negative cosine counts as 1 - cos). */
  for (int i = 0; i < count - 1; i++) {
    int best = -1;
    float best_value = 0.0f;
    for (int j = i + 1; j < count; j++) {
      float value = QVI_v3_dot(ring[i].n, ring[j].n);
      if (value < 0.0f) {
        // With unit vectors a cosine of -0.1 becomes 1.1 and -0.5 becomes 1.5. Both lie above 1,
        // the largest value on the near side, and the smaller angle still ranks first.
        value = 1.0f - value;
      }
      if (best < 0 || value < best_value) {
        best = j;
        best_value = value;
      }
    }
    const QVI_RadialArc swap = ring[i + 1];
    ring[i + 1] = ring[best];
    ring[best] = swap;
  }

  for (int i = 0; i < count; i++) {
    const int j = (i + 1) % count;
    float bisector[3], normal[3], mirrored[3];
    QVI_v3_add(bisector, ring[i].n, ring[j].n);
    // The plane between two neighbours contains their bisector and the axis. For (1, 0, 0) and (0,
    // 1, 0) around (0, 0, 1) the bisector is (1, 1, 0) and the normal (1, -1, 0), which reflects
    // the second vector onto the first.
    QVI_v3_cross(normal, bisector, axis);
    QVI_v3_copy(mirrored, qvi_other_node(ring[j].arc, root)->p);
    QVI_graph_mirror_along_axis(mirrored, root->p, normal);
    if (QVI_v3_dist(mirrored, qvi_other_node(ring[i].arc, root)->p) > limit) {
      // One pair that does not match rejects the whole ring before any mark is set.
      return;
    }
  }

  QVI_v3_copy(root->symmetry_axis, axis);
  root->symmetry_flag |= SYM_PHYSICAL | SYM_RADIAL;
  for (int i = 0; i < count; i++) {
    ring[i].arc->symmetry_group = group;
    // The side flag encodes the arc's place in the reordered ring. It is assigned, not OR-ed in as
    // for a mirrored pair.
    ring[i].arc->symmetry_flag = SYM_SIDE_RADIAL + i;
  }
  if (graph->radial_symmetry != nullptr) {
    // The array is freed soon after this returns, so the callback must not keep the pointer.
    graph->radial_symmetry(root, ring, count);
  }
}

// Collects the arcs whose subtrees share one shape, sorts them by length and tests each run of
// similar length by itself: two arcs as a mirrored pair, more as a ring. Four arcs can therefore
// give two mirrored pairs with different group numbers.
static void qvi_graph_handle_radial(QVI_Graph *graph, QVI_GraphNode *node, int depth,
                                    const float axis[3], float limit)
{
  // Set before any position is compared: matching shapes are enough for topological symmetry,
  // while SYM_PHYSICAL waits for a passed geometry test.
  node->symmetry_flag |= SYM_TOPOLOGICAL;

  int count = 0;
  for (int i = 0; i < node->degree; i++) {
    if (node->arcs[i] != nullptr && node->arcs[i]->symmetry_level == -depth) {
      count++;
    }
  }
  if (count == 0) {
    return;
  }
  QVI_RadialArc *ring = MEM_calloc_array<QVI_RadialArc>(size_t(count), "radial symmetry ring");
  if (ring == nullptr) {
    return;
  }
  int filled = 0;
  for (int i = 0; i < node->degree; i++) {
    QVI_GraphArc *arc = node->arcs[i];
    if (arc == nullptr || arc->symmetry_level != -depth) {
      continue;
    }
    QVI_RadialArc *r = &ring[filled++];
    r->arc = arc;
    float proj[3];
    QVI_v3_sub(r->n, qvi_other_node(arc, node)->p, node->p);
    // Taking out the part along the axis leaves the direction around it, so arcs leaning up or
    // down the axis can be compared by angle. Without an axis the full direction is kept.
    if (QVI_v3_len_sq(axis) != 0.0f) {
      QVI_v3_project_onto(proj, r->n, axis);
      QVI_v3_sub(r->n, r->n, proj);
    }
    QVI_v3_normalize(r->n);
  }

  // Insertion sort by length; the grouping below needs similar lengths side by side.
  for (int i = 1; i < count; i++) {
    const QVI_RadialArc key = ring[i];
    int j = i - 1;
    for (; j >= 0 && ring[j].arc->length > key.arc->length; j--) {
      ring[j + 1] = ring[j];
    }
    ring[j + 1] = key;
  }

  /* Arcs of the same length (within the limit) form one group of candidates. */
  int first = 0, group = 0;
  for (int i = 1; i < count; i++) {
    int last = -1;
    // Compared with the first arc of the run, not with the previous one, so a run cannot drift.
    // Lengths 1, 1.5 and 2 with limit 0.5 give the pair 1 and 1.5 and leave 2 alone.
    if (std::fabs(ring[first].arc->length - ring[i].arc->length) > limit) {
      last = i - 1;
    } else if (i == count - 1) {
      last = i;
    }
    if (last < 0) {
      continue;
    }
    const int size = last - first + 1;
    group++;
    if (size == 1) {
      // A lone arc has no partner and gives its number back, so the numbers used for tested groups
      // stay consecutive.
      group--;
    } else if (size == 2) {
      qvi_graph_test_axial(graph, node, qvi_other_node(ring[first].arc, node),
                           qvi_other_node(ring[last].arc, node), ring[first].arc, ring[last].arc,
                           axis, limit, group);
    } else if (size == count) {
      qvi_graph_test_radial(graph, node, ring, count, axis, limit, group);
    } else {
      QVI_RadialArc *part = MEM_calloc_array<QVI_RadialArc>(size_t(size), "radial symmetry ring");
      if (part != nullptr) {
        // The ring test reorders what it is given, so a partial run is handed over as its own
        // array, and the later arcs in ring keep their sorted order.
        std::memcpy(part, ring + first, sizeof(QVI_RadialArc) * size_t(size));
        qvi_graph_test_radial(graph, node, part, size, axis, limit, group);
        MEM_free_block(part);
      }
    }
    first = i;
  }
  MEM_free_block(ring);
}

// Takes the two arcs that share this shape, without comparing lengths as the ring handler does;
// the mirror test on their end positions decides. There is one pair here, so its group number is
// 1.
static void qvi_graph_handle_axial(QVI_Graph *graph, QVI_GraphNode *node, int depth,
                                   const float axis[3], float limit)
{
  node->symmetry_flag |= SYM_TOPOLOGICAL;
  QVI_GraphArc *found[2] = {nullptr, nullptr};
  int count = 0;
  for (int i = 0; i < node->degree && count < 2; i++) {
    QVI_GraphArc *arc = node->arcs[i];
    if (arc != nullptr && arc->symmetry_level == -depth) {
      found[count++] = arc;
    }
  }
  if (count < 2) {
    return;
  }
  qvi_graph_test_axial(graph, node, qvi_other_node(found[0], node), qvi_other_node(found[1], node),
                       found[0], found[1], axis, limit, 1);
}

// Handles one set of siblings with equal shape: finds the axis at the node, tests the set around
// it, then walks each of its arcs one level deeper. The walk goes on whether or not the test
// succeeded.
static void qvi_graph_secondary_symmetry(QVI_Graph *graph, QVI_GraphNode *node, int depth,
                                         int level, float limit)
{
  float axis[3] = {0.0f, 0.0f, 0.0f};
  int count = 0;
  for (int i = 0; i < node->degree; i++) {
    const QVI_GraphArc *arc = node->arcs[i];
    if (arc == nullptr) {
      continue;
    }
    // Arcs at this level are the one the walk came in by and the axis it continued along. At a
    // starting node with neither, the sum stays zero.
    if (arc->symmetry_level == level) {
      float d[3];
      QVI_v3_sub(d, arc->head->p, arc->tail->p);
      QVI_v3_add(axis, axis, d);
    } else if (arc->symmetry_level == -depth) {
      count++;
    }
  }
  QVI_v3_normalize(axis);

  if (count == 2) {
    qvi_graph_handle_axial(graph, node, depth, axis, limit);
  } else {
    qvi_graph_handle_radial(graph, node, depth, axis, limit);
  }

  for (int i = 0; i < node->degree; i++) {
    QVI_GraphArc *arc = node->arcs[i];
    if (arc != nullptr && arc->symmetry_level == -depth) {
      // The walk gives the arc a positive level at once, so this set is not picked up again by the
      // caller's loop.
      qvi_graph_symmetry_walk(graph, arc, node, level + 1, limit);
    }
  }
}

static void qvi_graph_symmetry_walk(QVI_Graph *graph, QVI_GraphArc *arc, QVI_GraphNode *node,
                                    int level, float limit)
{
  if (arc != nullptr) {
    arc->symmetry_level = level;
    // The caller passes the near end; the work is done at the far end. A null arc means the walk
    // begins at the node itself.
    node = qvi_other_node(arc, node);
  }
  if (node->arcs == nullptr) {
    return;
  }

  for (int i = 0; i < node->degree; i++) {
    QVI_GraphArc *other_arc = node->arcs[i];
    if (other_arc == nullptr || other_arc == arc) {
      continue;
    }
    // Each shape measure leaves its nodes marked, and a marked node would not be counted by the
    // next one.
    qvi_graph_clear_node_flags(graph);
    // The minus sign marks the arc as waiting and keeps shapes apart from real levels, which start
    // at 1. Shapes 21, 1 and 1 become -21, -1 and -1.
    other_arc->symmetry_level =
        -QVI_graph_subtree_shape(qvi_other_node(other_arc, node), other_arc, 0);
  }

  /* The axis: the most complex subtree whose shape no sibling shares. */
  QVI_GraphArc *axis_arc = nullptr;
  for (int i = 0; i < node->degree; i++) {
    QVI_GraphArc *candidate = node->arcs[i];
    if (candidate == nullptr || candidate->symmetry_level >= 0) {
      continue;
    }
    bool unique = true;
    for (int j = 0; j < node->degree && unique; j++) {
      const QVI_GraphArc *sibling = node->arcs[j];
      if (j != i && sibling != nullptr && sibling != candidate &&
          sibling->symmetry_level == candidate->symmetry_level) {
        unique = false;
      }
    }
    // The lowest level means the largest shape. With -21, -1 and -1 the first arc becomes the
    // axis, and the other two are left for the loop below as a pair.
    if (unique && (axis_arc == nullptr || candidate->symmetry_level < axis_arc->symmetry_level)) {
      axis_arc = candidate;
    }
  }
  if (axis_arc != nullptr) {
    qvi_graph_symmetry_walk(graph, axis_arc, node, level, limit);
  }

  // Runs after the axis has been walked, because the axis direction is summed from arcs that
  // already carry this level.
  for (int i = 0; i < node->degree; i++) {
    const QVI_GraphArc *candidate = node->arcs[i];
    if (candidate != nullptr && candidate->symmetry_level < 0) {
      qvi_graph_secondary_symmetry(graph, node, -candidate->symmetry_level, level, limit);
    }
  }
}

// Needs adjacency lists that are up to date. Graphs with a cycle are refused, because the walk
// relies on every arc other than the one it came by leading to new nodes, and would otherwise not
// end.
void QVI_graph_mark_symmetry(QVI_Graph *graph, QVI_GraphNode *root, float limit)
{
  if (graph == nullptr || root == nullptr || QVI_graph_is_cyclic(graph)) {
    return;
  }
  for (QVI_GraphArc *arc = static_cast<QVI_GraphArc *>(graph->arcs.first); arc != nullptr;
       arc = arc->next) {
    arc->flag = 0;
  }
  for (QVI_GraphNode *node = static_cast<QVI_GraphNode *>(graph->nodes.first); node != nullptr;
       node = node->next) {
    node->flag = 0;
    /* Reset so that a node's level is that of this marking, also when the graph is marked
     * again. */
    node->symmetry_level = 0;
  }
  if (root->degree <= 0 || root->arcs == nullptr) {
    return;
  }

  // A root with one arc has no siblings to compare, so that arc takes level 1 directly and the
  // comparison starts at its far end.
  if (root->degree == 1) {
    if (root->arcs[0] == nullptr) {
      return;
    }
    qvi_graph_symmetry_walk(graph, root->arcs[0], root, 1, limit);
  } else {
    qvi_graph_symmetry_walk(graph, nullptr, root, 1, limit);
  }

  for (QVI_GraphArc *arc = static_cast<QVI_GraphArc *>(graph->arcs.first); arc != nullptr;
       arc = arc->next) {
    if (arc->symmetry_level < 0) {
      arc->symmetry_level = 0;
      continue;
    }
    if (arc->symmetry_level == 0) {
      continue;
    }
    QVI_GraphNode *ends[2] = {arc->head, arc->tail};
    for (QVI_GraphNode *end : ends) {
      // Zero means no level yet, so the first arc always sets it and later ones can only lower it.
      // A node between arcs of level 1 and 2 ends at 1.
      if (end->symmetry_level == 0 || arc->symmetry_level < end->symmetry_level) {
        end->symmetry_level = arc->symmetry_level;
      }
    }
  }
}
