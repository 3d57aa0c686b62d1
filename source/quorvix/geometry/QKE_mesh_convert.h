/* Display lists to mesh arrays and meshes, loose mesh edges to a poly curve, and the fluid
 * solver's triangle export of an evaluated mesh. Main thread (they change the main database or
 * evaluate modifier stacks). */
#pragma once

struct DerivedMesh;
struct ListBase;
struct MEdge;
struct MFace;
struct MVert;
struct Mesh;
struct Object;
struct Scene;

/* Vertices, edges and faces (guarded arrays the caller frees) of the polygon, segment, surface
 * and indexed-triangle lists of dispbase. 0 on success; -1 (nothing allocated, outputs
 * untouched) when the lists hold no points or memory runs out. */
int QKE_displist_to_mesh_data(Object *ob, ListBase *dispbase, MVert **r_verts, int *r_totvert,
                              MEdge **r_edges, int *r_totedge, MFace **r_faces, int *r_totface);

/* Fills the empty mesh me from a first display list of indexed quads (a metaball's); anything
 * else leaves it alone. */
void QKE_mesh_from_index_displist(ListBase *dispbase, Mesh *me);

/* A curve, surface or text object becomes a mesh object (as do the other users of its data),
 * its curve data block freed. */
void QKE_curve_object_to_mesh(Object *ob);

/* A mesh object whose final mesh has loose edges becomes a curve object of poly curves along
 * their chains; without loose edges nothing changes. */
void QKE_mesh_object_to_curve(Scene *scene, Object *ob);

/* The render evaluation of ob up to modifier index (-1: all) as vertices (3 floats each, world
 * coordinates when useGlobalCoords) and triangles (3 ints each, quads split (v1, v2, v3),
 * (v1, v3, v4)); guarded arrays the caller frees. Counts 0 and null arrays when there is no mesh
 * or no memory. */
void QKE_fluid_mesh_export(Scene *scene, Object *ob, int *r_numVerts, float **r_verts,
                           int *r_numTris, int **r_tris, int useGlobalCoords, int modifierIndex);

/* The derived mesh of the display lists: the arrays above in a custom-data derived mesh, or an
 * empty one when they hold no geometry. */
DerivedMesh *QKE_cddm_from_curve_displist(Object *ob, ListBase *dispbase);
