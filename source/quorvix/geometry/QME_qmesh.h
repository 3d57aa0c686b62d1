/* The legacy mesh-editing structure: a boundary representation of vertices, edges, faces of any
 * corner count and face corners (loops), tied together by circular lists (the disk cycle of the
 * edges around a vertex, the radial cycle of the loops around an edge, the loop cycle of a face),
 * and the Euler operators that keep it consistent. Its client is the bevel tool
 * (QME_qmesh_bevel.h), reached through the conversions of QME_qmesh_convert.h.
 *
 * Elements come from per-mesh pools; every element holds a custom-data block of its set. The
 * operators refuse bad input by returning null or 0 before changing anything. A consistency check
 * that fails after a change prints "QME modelling error!" and the operation still completes.
 * The operators need the scratch arrays of QME_edit_begin. A mesh belongs to one thread. */
#pragma once

#include "QKE_customdata.h"
#include "listbase_types.h"

struct QVI_Mempool;
struct QME_EdgeRec;
struct QME_LoopRec;
struct QME_PolyRec;

/* A link of a circular list. next null: in no list; a list of one link points to itself. */
struct QME_CycleLink {
  QME_CycleLink *next, *prev;
  void *data; /* the element that holds the link */
};

struct QME_Vert {
  QME_Vert *next, *prev;
  int id;
  float co[3];
  float no[3];
  QME_EdgeRec *edge;         /* one edge of its disk cycle; null for a loose vertex */
  void *data;                /* custom-data block of QMesh.vdata */
  int eulerFlag, eulerCount; /* the operators' scratch */
  int toolFlag, toolCount;   /* the tools' scratch */
  short flag;                /* the mesh vertex flag */
  short hidden;
  float bweight; /* bevel weight 0..1 */
};

struct QME_EdgeRec {
  QME_EdgeRec *next, *prev;
  int id;
  QME_Vert *v1, *v2;                  /* their order carries no meaning for the operators */
  QME_CycleLink diskLink1, diskLink2; /* links of the disk cycles around v1 and v2 */
  QME_LoopRec *loop;                  /* one loop of its radial cycle; null for a wire edge */
  void *data;
  int eulerFlag, eulerCount, toolFlag, toolCount;
  short flag;
  short hidden;
  float crease;  /* 0..1 */
  float bweight; /* 0..1 */
};

struct QME_LoopRec {
  QME_LoopRec *next, *prev; /* the neighbouring corners around the face */
  int id;
  QME_CycleLink radialLink; /* link of the radial cycle around e */
  QME_Vert *v;              /* where the corner starts */
  QME_EdgeRec *e;           /* from v to next's vertex */
  QME_PolyRec *f;
  void *data;
  int eulerFlag, eulerCount, toolFlag, toolCount;
  short flag, hidden;
};

struct QME_PolyRec {
  QME_PolyRec *next, *prev;
  int id;
  QME_LoopRec *firstLoop; /* the face's base corner */
  unsigned int len;       /* corner count */
  void *data;
  int eulerFlag, eulerCount, toolFlag, toolCount;
  short flag, hidden;
  short mat_nr;
};

struct QMesh {
  ListBase verts, edges, polys; /* creation order; loops are reached through their faces */
  QVI_Mempool *vertPool, *edgePool, *polyPool, *loopPool;
  QME_Vert **vertScratch;
  QME_EdgeRec **edgeScratch;
  QME_LoopRec **loopScratch;
  QME_PolyRec **polyScratch;
  int vertScratchLen, edgeScratchLen, loopScratchLen, polyScratchLen; /* capacities */
  int totvert, totedge, totpoly, totloop;
  int nextVertId, nextEdgeId, nextPolyId, nextLoopId; /* ids are never reused */
  CustomData vdata, edata, pdata, ldata;
};

/* Structure. */

/* A zero-filled mesh whose pools hold the expected counts per chunk (a count below 1 counts as
 * 1); null on no memory. End with QME_mesh_destroy. */
QMesh *QME_mesh_create(int verts, int edges, int loops, int polys);
/* Releases every element's block, the four sets with their pools, the element pools, any scratch
 * arrays and the record. Null: nothing. */
void QME_mesh_destroy(QMesh *bm);
/* Gives each scratch array 1024 zeroed entries; 1, or 0 on no memory. */
int QME_edit_begin(QMesh *bm);
/* Frees the scratch arrays, then checks the list counts and the whole structure, printing the
 * error message for each failure. */
void QME_edit_end(QMesh *bm);
/* 1 valid; 0 when halt is set and an error was met. Without halt every problem is reported and
 * the result is 1. Counts in the eulerCount of vertices, edges and faces; tool fields are kept. */
int QME_mesh_check(QMesh *bm, int halt);
void QME_report_error(void);

/* Elements. Each add returns null on no memory. Freeing does not unlink from the lists. */

QME_Vert *QME_add_vert(QMesh *bm, const QME_Vert *example);
QME_Vert *QME_make_vert(QMesh *bm, const float co[3]);
/* Not entered into any disk cycle. */
QME_EdgeRec *QME_add_edge(QMesh *bm, QME_Vert *v1, QME_Vert *v2, const QME_EdgeRec *example);
/* Not linked into the face or any radial cycle. */
QME_LoopRec *QME_add_loop(QMesh *bm, QME_Vert *v, QME_EdgeRec *e, QME_PolyRec *f,
                          const QME_LoopRec *example);
QME_PolyRec *QME_add_poly(QMesh *bm, const QME_PolyRec *example);
void QME_free_vert(QMesh *bm, QME_Vert *v);
void QME_free_edge(QMesh *bm, QME_EdgeRec *e);
void QME_free_poly(QMesh *bm, QME_PolyRec *f);
void QME_free_loop(QMesh *bm, QME_LoopRec *l);

/* Circular lists. */

/* head's next null: the two form a cycle of two; else link goes before head. */
void QME_cycle_append(QME_CycleLink *head, QME_CycleLink *link);
/* Links in the cycle: 0 for null, -1 past the largest int. */
int QME_cycle_length(const QME_CycleLink *head);
/* 1 when removed (a lone head becomes empty; another link is unlinked, its own pointers left);
 * 0 when the cycle is empty or does not hold link. */
int QME_cycle_remove(QME_CycleLink *head, QME_CycleLink *link);
/* 1 when following next and following prev len times both come back to head; 1 for len <= 0. */
int QME_cycle_validate(int len, const QME_CycleLink *head);
/* The same for a face's loops. */
int QME_loop_cycle_length(const QME_LoopRec *first);
int QME_loop_cycle_validate(int len, const QME_LoopRec *first);

/* Disk and radial cycles. */

int QME_vert_in_edge(const QME_EdgeRec *e, const QME_Vert *v);
int QME_verts_in_edge(const QME_Vert *a, const QME_Vert *b, const QME_EdgeRec *e);
/* Null when v is not an end. */
QME_Vert *QME_edge_other_vert(const QME_EdgeRec *e, const QME_Vert *v);
/* Replaces the end old by new and empties that end's disk link; 0 when old is not an end. */
int QME_edge_swap_vert(QME_EdgeRec *e, const QME_Vert *old_v, QME_Vert *new_v);
/* The link of e at v, or null when v is not an end. */
QME_CycleLink *QME_disk_link(QME_EdgeRec *e, const QME_Vert *v);
/* The edge after e in the disk of v, or null. */
QME_EdgeRec *QME_disk_next_edge(QME_EdgeRec *e, const QME_Vert *v);
/* Disk length of v; 0 without edge (and, reporting the error, when v's edge does not hold v). */
int QME_disk_length(const QME_Vert *v);
/* 0 when v is not an end of e. */
int QME_disk_append_edge(QME_EdgeRec *e, QME_Vert *v);
void QME_disk_remove_edge(QME_EdgeRec *e, QME_Vert *v);
/* The next edge around v after e whose toolFlag equals tflag (when nonzero), else whose eulerFlag
 * equals eflag; null when both are nonzero or none matches. */
QME_EdgeRec *QME_disk_next_flagged(QME_EdgeRec *e, QME_Vert *v, int eflag, int tflag);
/* Edges at v matching as above; 0 when both flags are nonzero or v has no edge. */
int QME_disk_count_flagged(const QME_Vert *v, int eflag, int tflag);
int QME_disk_has_edge(const QME_Vert *v, const QME_EdgeRec *e);
void QME_radial_append(QME_EdgeRec *e, QME_LoopRec *l);
void QME_radial_remove(QME_LoopRec *l, QME_EdgeRec *e);
QME_LoopRec *QME_radial_next(const QME_LoopRec *l);
/* Loops around e; 0 for a wire edge. */
int QME_radial_length(const QME_EdgeRec *e);
int QME_radial_has_face(const QME_EdgeRec *e, const QME_PolyRec *f);

/* Euler operators. */

/* Null when v1 = v2. */
QME_EdgeRec *QME_make_edge(QMesh *bm, QME_Vert *v1, QME_Vert *v2);
/* A face bounded by the n >= 2 edges, which must form one closed loop of n corners, starting at
 * v1 then v2 (the ends of edges[0]); null otherwise. The edges' eulerFlags stay marked. */
QME_PolyRec *QME_make_face(QMesh *bm, QME_Vert *v1, QME_Vert *v2, QME_EdgeRec **edges, int n);
/* A new vertex splitting e next to v (null when v is not an end); the new edge (new vertex, v)
 * is handed out through r_e when asked for. */
QME_Vert *QME_split_edge_make_vert(QMesh *bm, QME_Vert *v, QME_EdgeRec *e, QME_EdgeRec **r_e);
/* Cuts f by a new edge from v1 to v2 and returns the new face, or null when either vertex is not
 * a corner of f. The new face's corner at v1 is handed out through r_l. The new face keeps flag,
 * hidden state and material 0. */
QME_PolyRec *QME_split_face_make_edge(QMesh *bm, QME_PolyRec *f, QME_Vert *v1, QME_Vert *v2,
                                      QME_LoopRec **r_l);
/* Removes kv, which must be an end of ke with exactly two edges not running to the same vertex,
 * merging its edges into the other one; 1, or 0 when refused. */
int QME_join_edge_kill_vert(QMesh *bm, QME_EdgeRec *ke, QME_Vert *kv);
/* Grows f1 over f2 across their shared edge e and removes e and f2; null when the faces are the
 * same, do not both use e (alone), run the same way, or share an edge next to e. */
QME_PolyRec *QME_join_faces_kill_edge(QMesh *bm, QME_PolyRec *f1, QME_PolyRec *f2, QME_EdgeRec *e);
/* Reverses the corner order of f; 1. */
int QME_reverse_face_loops(QMesh *bm, QME_PolyRec *f);
