/* Replacing a cut triangle by smaller ones that have the cut's ends as corners, and the
 * triangles across the sides it ends on as well, so no corner sits inside another side. */
#pragma once

#include "BOP_Interface.h"
#include "BOP_Segment.h"

/* seg must be ordered (config1 >= config2). */
void BOP_splitFace(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, const BOP_Segment &seg);
/* Drops a piece repeating a corner or the corners of a face already listed (a retired
 * ancestor of the piece counts from the second on); otherwise tags, lists and adds it.
 * Returns whether it was added (a dropped piece is deleted). */
bool BOP_addPiece(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *piece, BOP_TAG tag);
BOP_Face *BOP_findNeighbour(const BOP_Mesh &mesh, const BOP_Faces &faces, const BOP_Face *face,
                            const BOP_Edge *edge);

void BOP_splitOnEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                     unsigned int side);
void BOP_splitInside(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p);
void BOP_splitTwoEdges(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                       unsigned int s, BOP_Index q, unsigned int t);
void BOP_splitSameEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                       BOP_Index q, unsigned int side);
void BOP_splitInsideEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index in,
                         BOP_Index on, unsigned int side);
void BOP_splitTwoInside(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                        BOP_Index q);

struct BOP_TrianglePair {
  BOP_Face3 *first, *second;
};
/* Two triangles along the diagonal that keeps them inside (or, convex, the better one). */
BOP_TrianglePair BOP_splitQuad(BOP_Mesh &mesh, BOP_Index i1, BOP_Index i2, BOP_Index i3,
                               BOP_Index i4, const BOP_Plane &plane, int sourceFace);

/* Splits every live face side that only one face uses at the corners of other such sides
 * lying on it, so the faces on both sides of a cut share their vertices. */
void BOP_closeTJunctions(BOP_Mesh &mesh);
