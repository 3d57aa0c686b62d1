/* Generic undirected graph of positioned nodes joined by arcs, for skeleton analysis: adjacency
 * lists, node merging, cycle test, subtree shapes and the marking of topological and geometric
 * symmetry (arcs on a symmetry axis, mirrored pairs, radial rings, sides).
 *
 * Users build their own node, arc and graph records that begin with QVI_GraphNode, QVI_GraphArc
 * and QVI_Graph (derive from them) and allocate them with the guarded allocator: removing a node
 * or arc frees it with MEM_free_block after the graph's callback. The adjacency lists are built
 * on demand from each node's degree (QVI_graph_build_adjacency) and go stale when arcs change.
 * Nothing is thread-safe; a graph belongs to one thread at a time. */
#pragma once

#include "listbase_types.h"

/* Node symmetry_flag bits. */
enum {
  SYM_TOPOLOGICAL = 1,
  SYM_PHYSICAL = 2,
  SYM_AXIAL = 4,
  SYM_RADIAL = 8,
};

/* Arc symmetry_flag values: the side of an axial pair, or SYM_SIDE_RADIAL + i for the i-th arc
 * of a radial ring. */
enum {
  SYM_SIDE_POSITIVE = 1,
  SYM_SIDE_NEGATIVE = 2,
  SYM_SIDE_RADIAL = 3,
};

struct QVI_GraphArc;

struct QVI_GraphNode {
  QVI_GraphNode *next, *prev;
  float p[3];
  int flag;            /* walk scratch (visited); entry counter while adjacency is built */
  int degree;          /* arc ends at the node; kept by the user and the replace operations */
  QVI_GraphArc **arcs; /* degree entries ("adjacency list"), null before it is built */
  int symmetry_level;  /* lowest level of the symmetric arcs meeting the node, 0 when none */
  int symmetry_flag;   /* SYM_TOPOLOGICAL | SYM_PHYSICAL | SYM_AXIAL | SYM_RADIAL */
  float symmetry_axis[3];
};

struct QVI_GraphArc {
  QVI_GraphArc *next, *prev;
  QVI_GraphNode *head, *tail;
  int flag;
  float length; /* set by the user; radial rings are split by it */
  /* While marking, minus the shape of the subtree behind the arc; afterwards the level of the
   * symmetry axis the arc lies on, 0 when not symmetric. */
  int symmetry_level;
  int symmetry_group;
  int symmetry_flag;
};

/* A ring element: an arc leaving the root and the unit direction towards its far node,
 * projected onto the plane perpendicular to the symmetry axis. */
struct QVI_RadialArc {
  QVI_GraphArc *arc;
  float n[3];
};

typedef void (*QVI_GraphFreeArcFn)(QVI_GraphArc *arc);
typedef void (*QVI_GraphFreeNodeFn)(QVI_GraphNode *node);
/* The ring is only valid during the call. */
typedef void (*QVI_GraphRadialSymmetryFn)(QVI_GraphNode *root, QVI_RadialArc *ring, int count);
typedef void (*QVI_GraphAxialSymmetryFn)(QVI_GraphNode *root, QVI_GraphNode *node1,
                                         QVI_GraphNode *node2, QVI_GraphArc *arc1,
                                         QVI_GraphArc *arc2);

/* Every callback is optional (null). */
struct QVI_Graph {
  ListBase arcs;                 /* QVI_GraphArc (or user records beginning with one) */
  ListBase nodes;                /* QVI_GraphNode */
  QVI_GraphFreeArcFn free_arc;   /* releases what the user's arc owns, not the arc itself */
  QVI_GraphFreeNodeFn free_node; /* the same for nodes */
  QVI_GraphRadialSymmetryFn radial_symmetry;
  QVI_GraphAxialSymmetryFn axial_symmetry;
};

/* An iterator over the buckets of an arc, filled in by its users; their own records begin with
 * it. index is the current position, length the number of positions. */
struct QVI_ArcIterator;
typedef void *(*QVI_ArcIteratorFn)(QVI_ArcIterator *iter);
typedef void *(*QVI_ArcIteratorPeekFn)(QVI_ArcIterator *iter, int n);
struct QVI_ArcIterator {
  QVI_ArcIteratorFn head;
  QVI_ArcIteratorFn tail;
  QVI_ArcIteratorPeekFn peek;
  int length;
  int index;
};

/* head(iter); null for a null iterator or callback. */
void *QVI_arc_iterator_head(QVI_ArcIterator *iter);
/* n steps from the current position, clamped: head(iter) before the start, tail(iter) past the
 * end, else peek(iter, n). Null for a null iterator or callback. */
void *QVI_arc_iterator_peek(QVI_ArcIterator *iter, int n);

/* Frees the node's adjacency list and calls free_node; the node stays linked. Null: nothing. */
void QVI_graph_free_node(QVI_Graph *graph, QVI_GraphNode *node);
/* QVI_graph_free_node, then unlinks and frees the node. Arcs still naming it are the caller's to
 * fix. Null: nothing. */
void QVI_graph_remove_node(QVI_Graph *graph, QVI_GraphNode *node);
/* Calls free_arc, then unlinks and frees the arc. Degrees and adjacency lists are not touched.
 * Null: nothing. */
void QVI_graph_remove_arc(QVI_Graph *graph, QVI_GraphArc *arc);
/* Rebuilds every node's adjacency list from its degree. A degree that does not match the arcs
 * prints "error in node [%p]. Added only %i arcs out of %i\n"; arcs beyond the degree are left
 * out of the list. */
void QVI_graph_build_adjacency(QVI_Graph *graph);
/* Moves the arc's ends at replaced to replacing (whose degree grows); an arc left joining
 * replacing to itself is removed, and replaced is removed when its degree is 0. Nothing for null
 * arguments or replacing == replaced. */
void QVI_graph_replace_node_in_arc(QVI_Graph *graph, QVI_GraphArc *arc, QVI_GraphNode *replacing,
                                   QVI_GraphNode *replaced);
/* The same for every arc of the graph, moving degree from replaced to replacing; replaced is
 * removed once its degree is 0. */
void QVI_graph_replace_node(QVI_Graph *graph, QVI_GraphNode *replacing, QVI_GraphNode *replaced);
/* Merges every node into an earlier one at most limit away; arcs between merged nodes vanish.
 * Adjacency lists must be rebuilt afterwards. */
void QVI_graph_remove_double_nodes(QVI_Graph *graph, float limit);
/* The nearest node at most limit from p (the first in list order among equals); null when none.
 */
QVI_GraphNode *QVI_graph_find_node_by_position(QVI_Graph *graph, const float p[3], float limit);
/* 1 when some connected part has a cycle (a loop or a double arc counts), else 0. Needs the
 * adjacency lists; clears every node flag. */
int QVI_graph_is_cyclic(QVI_Graph *graph);
/* Shape of the subtree behind root_arc seen from node (with include_root, of the subtree beyond
 * the arc's other node): 10 x the sum of the shapes further out + 1 per node, 0 for a node
 * without adjacency list. Marks the nodes it visits: every node flag must be 0 beforehand.
 * Saturates at INT_MAX for subtrees deeper than nine levels. */
int QVI_graph_subtree_shape(QVI_GraphNode *node, QVI_GraphArc *root_arc, int include_root);
/* Reflects v across the plane through center with normal (any length); a zero normal leaves v.
 */
void QVI_graph_mirror_along_axis(float v[3], const float center[3], const float normal[3]);
/* Marks symmetry levels, groups, sides and node flags from root, matching positions within
 * limit, and calls the symmetry callbacks for what it finds. Needs the adjacency lists. Nothing
 * happens for a null root or a cyclic graph. */
void QVI_graph_mark_symmetry(QVI_Graph *graph, QVI_GraphNode *root, float limit);
