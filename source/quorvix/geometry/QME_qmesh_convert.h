/* Derived meshes into the legacy editing structure and back, with the per-element custom data
 * (sticky coordinates, deform weights and properties) and the face-corner UVs and colours moved
 * between the per-face layers of derived meshes and the per-loop layers of the structure; the face
 * splitter that keeps element flags; the cutting of faces of more than four corners.
 *
 * The "Bevel" modifier runs: QME_derivedmesh_to_qmesh, the bevel tool, QME_qmesh_to_derivedmesh,
 * QME_mesh_destroy. Single-threaded; the meshes belong to the caller. */
#pragma once

#include "QME_qmesh.h"

struct DerivedMesh;

/* A new structure; null on no memory. Source edges from a vertex to itself or with an index
 * outside the vertices, and faces whose sides are not all carried edges or that the face
 * operator refuses, are left out. */
QMesh *QME_derivedmesh_to_qmesh(DerivedMesh *dm);
/* A new custom-data derived mesh with template's layer layout holding the structure's
 * triangles and quads (other faces are dropped: tessellate first); edges between the same two
 * vertices are kept once. Null on no memory. */
DerivedMesh *QME_qmesh_to_derivedmesh(QMesh *bm, DerivedMesh *dm_template);
/* Face index of fdata (a derived mesh's face set) to and from the face's texture-polygon and loop
 * layers: the k-th UV-face layer with the k-th texture-polygon and loop-UV layers, the k-th colour
 * layer with the k-th loop-colour layer, corner j with the j-th loop from firstLoop. */
void QME_corners_to_loops(QMesh *bm, const CustomData *fdata, int index, QME_PolyRec *f, int numCol,
                          int numTex);
void QME_loops_to_corners(QMesh *bm, CustomData *fdata, int index, QME_PolyRec *f, int numCol,
                          int numTex);
/* QME_split_face_make_edge keeping flags: the new face takes f's flag, hidden state and
 * material; a selected example edge selects f; the new edge (when r_l is asked for) takes the
 * example's flag, hidden state, crease and bevel weight. Null when the split is refused. */
QME_PolyRec *QME_split_face(QMesh *bm, QME_PolyRec *f, QME_Vert *v1, QME_Vert *v2,
                            QME_LoopRec **r_l, const QME_EdgeRec *example);
/* Cuts every face of more than four corners into quads and at most one triangle; returns bm. */
QMesh *QME_tessellate(QMesh *bm);
