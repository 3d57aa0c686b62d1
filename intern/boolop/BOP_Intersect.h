/* Cutting the faces of A and B along each other wherever their surfaces cross, so both end
 * up sharing corners and sides along every intersection curve. */
#pragma once

#include "BOP_Interface.h"
#include "BOP_Segment.h"

#include <cstddef>
#include <cstdint>

/* Every pair with overlapping boxes; DISCARDED faces leave facesA afterwards. Stops, giving
 * false, once the mesh holds more than faceLimit faces; the cuts are then unfinished. */
bool BOP_intersectFaces(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB,
                        size_t faceLimit = SIZE_MAX);
/* The same, also telling whether a pair lay on one plane. */
bool BOP_intersectFaces(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB, size_t faceLimit,
                        bool &coplanar);
void BOP_intersectNonCoplanarFaces(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB,
                                   BOP_Face *faceA, BOP_Face *faceB);
/* Cuts face along the sides of cutter; invert is true when the cutter is from B. */
void BOP_intersectCoplanarFaces(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *cutter,
                                BOP_Face *face, bool invert);
void BOP_cutByEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, const BOP_Segment &edge,
                   const BOP_Plane &edgePlane, bool invert);
/* Where the plane crosses the triangle. */
BOP_Segment BOP_faceSegment(const BOP_Plane &plane, const BOP_Mesh &mesh, const BOP_Face *face);
/* The overlap of the two segments on the line where the planes meet, with the mesh
 * vertices at its ends made or merged. faceA may be none (its segment then has corner ends
 * only). */
void BOP_mergeSegments(BOP_Mesh &mesh, const BOP_Face *faceA, const BOP_Face *faceB,
                       const BOP_Plane &planeA, const BOP_Plane &planeB, BOP_Segment segA,
                       BOP_Segment segB, bool invert, BOP_Segment &outA, BOP_Segment &outB);
BOP_Index BOP_vertexForBoth(BOP_Mesh &mesh, const MT_Point3 &point, int configA, int configB,
                            BOP_Index vertexA, BOP_Index vertexB, bool invert);
BOP_Index BOP_vertexForOne(BOP_Mesh &mesh, const MT_Point3 &point, int config, BOP_Index vertex);

/* Pairs of faces of the list on the same three corners the opposite way round (the two
 * sides of an input folded onto itself, cut alike) are DISCARDED: together they bound
 * nothing, and the winding around any point is the same without them. */
void BOP_removeOppositePairs(BOP_Faces &faces);
/* B faces coplanar with and covered by an A face leave; that A face is COPLANAR_MATCH. */
void BOP_removeCoplanarDuplicates(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB);
/* A faces cut by the sides of same-facing coplanar B faces; stops as BOP_intersectFaces
 * does. */
bool BOP_cutCoplanarByB(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB,
                        size_t faceLimit = SIZE_MAX);
