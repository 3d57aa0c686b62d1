/* The custom-data derived mesh (kind DM_KIND_CDDM): vertices, edges and faces held as the
 * element layers of its own layer sets, so that every other layer travels with them. The plain
 * implementation that modifiers build their results with.
 *
 * Every constructor returns a mesh with freeOnRelease = 1 that the caller ends with release, or
 * null on no memory. One thread at a time. */
#pragma once

#include "QKE_DerivedMesh.h"

struct EditMesh;
struct ListBase;
struct Mesh;
struct Object;

/* Empty mesh of the counts: zeroed original-index and element layers. */
DerivedMesh *CDDM_new(int numVerts, int numEdges, int numFaces);
/* A view of the mesh: its layers (without displacements) referenced, not copied; positions and
 * normals are written through CDDM_apply_vert_coords, CDDM_apply_vert_normals or
 * CDDM_calc_normals, which copy the vertex layer first. The mesh must outlive the view. ob is
 * not read. */
DerivedMesh *CDDM_from_mesh(Mesh *me, Object *ob);
/* A snapshot of edit-mode data: element arrays, original indices and the derived-mask vertex
 * and face layers. Overwrites the vertices' scratch words and the edges' face-use marks. me is
 * not read. */
DerivedMesh *CDDM_from_editmesh(EditMesh *em, Mesh *me);
/* A deep copy of any kind of derived mesh. */
DerivedMesh *CDDM_copy(DerivedMesh *source);
/* A new mesh of the counts with source's layer layout, all layers zeroed. */
DerivedMesh *CDDM_from_template(DerivedMesh *source, int numVerts, int numEdges, int numFaces);

/* Sets every vertex position (count: numVerts entries). */
void CDDM_apply_vert_coords(DerivedMesh *dm, float (*cos)[3]);
/* Sets every vertex's stored normal. */
void CDDM_apply_vert_normals(DerivedMesh *dm, short (*normals)[3]);
/* Recomputes the vertex normals and the CDNormal face layer. */
void CDDM_calc_normals(DerivedMesh *dm);
/* Rebuilds the edges from the face sides (original index -1, drawn and rendered). */
void CDDM_calc_edges(DerivedMesh *dm);
/* Lowers the element count, releasing the dropped tail; a count that is not lower is ignored. */
void CDDM_truncate_verts(DerivedMesh *dm, int numVerts);
void CDDM_truncate_edges(DerivedMesh *dm, int numEdges);
void CDDM_truncate_faces(DerivedMesh *dm, int numFaces);

/* One element record; index is not checked. */
MVert *CDDM_vert_at(DerivedMesh *dm, int index);
MEdge *CDDM_edge_at(DerivedMesh *dm, int index);
MFace *CDDM_face_at(DerivedMesh *dm, int index);
MVert *CDDM_vert_array(DerivedMesh *dm);
MEdge *CDDM_edge_array(DerivedMesh *dm);
MFace *CDDM_face_array(DerivedMesh *dm);

/* The textured drawing behind drawTextured (setDrawOptions) and drawMappedTextured
 * (setDrawOptionsMapped with user): answer 0 hides a face, 1 draws it with its colours, others
 * without. With neither callback every face is drawn. */
void cdDM_drawFacesTex_common(DerivedMesh *dm, DMSetDrawOptionsTexFn setDrawOptions,
                              DMSetDrawOptionsFn setDrawOptionsMapped, void *user);
