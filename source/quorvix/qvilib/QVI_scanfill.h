/* Scan-line polygon fill: turns closed 3-D outlines (several polygons, holes, touching parts)
 * into triangles.
 *
 * Use: add vertices and edges, call QVI_scanfill_triangulate, read the faces from fillfacebase,
 * then call QVI_scanfill_end, which frees every record at once; end must follow every use, a
 * failed fill too. The outlines are projected onto the coordinate plane most nearly
 * perpendicular to their normal and swept from top to bottom. User-level errors go through
 * QVI_report_error (QVI_error.h).
 *
 * There is one filler: its lists and state are process-wide and unlocked, so one fill at a time
 * from one thread. Records live in 16 KB zero-filled blocks ("newmem") until the end call;
 * never free or relink them yourself. */
#pragma once

#include "QVI_editmesh_types.h"
#include "listbase_types.h"

/* The working lists: EditMeshVert, EditMeshEdge and EditMeshFace records. After a fill the
 * outline edges are still in filledgebase (reordered) and vertices may have been unlinked. */
extern ListBase fillvertbase;
extern ListBase filledgebase;
extern ListBase fillfacebase;

/* Appends a vertex at co (other fields zero). Null for null co or when memory runs out. */
EditMeshVert *QVI_scanfill_add_vert(const float co[3]);
/* Appends an edge joining two vertices of fillvertbase. Null when either is null or memory runs
 * out. */
EditMeshEdge *QVI_scanfill_add_edge(EditMeshVert *v1, EditMeshVert *v2);
/* Fills the outlines; the triangles (flag 2, material mat_nr) are appended to fillfacebase.
 * Returns 1 when it filled, 0 when there was nothing to fill: no vertex on an edge, all
 * vertices collinear or coincident, a vertex with more than 251 edges (reported), nothing left
 * once loose chains are cut off, or a non-finite coordinate. */
int QVI_scanfill_triangulate(short mat_nr);
/* Frees every record and empties the three lists. Safe to call when nothing was added. */
void QVI_scanfill_end(void);
