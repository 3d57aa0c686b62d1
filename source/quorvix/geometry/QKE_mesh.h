/* Mesh data blocks: creation, copying, freeing and making local; the direct layer pointers;
 * bounds and texture space; original coordinates; the face corner rule; edges built from faces;
 * vertex normals; vertex-to-face and UV-vertex maps; the partial-visibility restore; small
 * per-face edits; and the check a document reader runs on a mesh it has read.
 *
 * Functions without a Main use the current main database (QKE_globals.main). Main thread only;
 * nothing here locks. */
#pragma once

#include "mesh_types.h"

struct BoundBox;
struct EditMesh;
struct ListBase;
struct Object;

/* A node of the vertex-to-face map: one face using the vertex of its list. */
struct IndexNode {
  IndexNode *next, *prev;
  int index;
  int pad;
};

/* One face corner of a UV-vertex map list. */
struct UvMapVert {
  UvMapVert *next;
  int face;               /* face index */
  unsigned char corner;   /* 0..3 */
  unsigned char separate; /* 1 on the first node of each group of coinciding UVs */
  unsigned char pad[2];
};

struct UvVertMap {
  UvMapVert **vert; /* one list head per vertex */
  UvMapVert *buf;   /* node storage */
};

/* Calls into subsystems built separately; an unset slot reads as "nothing there". */
struct QKE_MeshHooks {
  /* Mesh editing: frees an edit mesh's elements and their custom data, not the record. */
  void (*editmesh_free_contents)(EditMesh *em);
};

extern QKE_MeshHooks QKE_mesh_hooks;

/* Data block. */

/* Re-reads mvert, dvert, msticky, medge, mface, mcol and mtface from the active layers. */
void QKE_mesh_refresh_layer_pointers(Mesh *me);
/* A new mesh in the current main database with one user, named name (made unique), with the
 * defaults and a unit bound box; null without a main database or on no memory. */
Mesh *QKE_mesh_create(const char *name);
/* A full copy in the current main database with one user: its own layers, material array
 * (users added), bound box, shape key and partial-visibility record, no edit mesh and no
 * selection history. Null for null or on no memory. */
Mesh *QKE_mesh_duplicate(Mesh *me);
/* Drops the users the mesh holds (materials, shape key, texture mesh) and clears the pointers.
 * Null: nothing. */
void QKE_mesh_unlink(Mesh *me);
/* Frees what the mesh owns and drops the users it holds; not the record. Null: nothing. */
void QKE_mesh_free_data(Mesh *me);
/* Makes a library mesh local, or gives its local users a local copy when library objects use it
 * too. Local meshes and null: nothing. */
void QKE_mesh_make_local(Mesh *me);
/* Every library image used by a UV face of the mesh becomes local. */
void QKE_mesh_images_make_local(Mesh *me);
/* Fills dest[0..count) from source with their own weight arrays; nothing when either is null. */
void QKE_deform_verts_copy(MDeformVert *dest, const MDeformVert *source, int count);
/* Frees each weight array and the array; null does nothing. */
void QKE_deform_verts_free(MDeformVert *dvert, int count);

/* Bounds and texture space. */

/* Recomputes me->bb (allocated when missing) from the vertices; a mesh without vertices gets
 * (-1, -1, -1)..(1, 1, 1). loc and size (each may be null) receive the centre and half size. */
void QKE_mesh_bound_box_compute(Mesh *me, float loc[3], float size[3]);
/* Recomputes the bound box; with ME_TEXSPACE_AUTO the texture space follows it (sizes near 0 are
 * pushed away from it, rotation 0). */
void QKE_mesh_texture_space_auto(Mesh *me);
/* The object's own box, else its mesh's (computed when missing); null for an object without
 * either. */
BoundBox *QKE_object_bound_box(Object *ob);
/* Copies the texture space (computed when the mesh has no bound box) into loc, rot and size, each
 * of which may be null. */
void QKE_mesh_texture_space(Mesh *me, float loc[3], float rot[3], float size[3]);
/* One zero-initialised position per vertex of a mesh object's mesh (guarded, "orco mesh"; the
 * caller frees it): its texture mesh's positions where it has them, else its own. Null for
 * other objects or on no memory. */
float (*QKE_mesh_orco_array(Object *ob))[3];
/* Maps count positions into the texture space of the mesh (its texture mesh's when set), or back
 * out of it with invert. */
void QKE_mesh_orco_transform(Mesh *me, float (*orco)[3], int count, int invert);

/* Faces and edges. */

/* The face corner rule: drops a repeated corner and rotates vertex 0 out of the last used corner,
 * permuting the per-corner layers of element index of fdata (may be null) alike. nr is 3 for a
 * triangle, 4 for a quad; returns the corner count afterwards. */
int QKE_mesh_reorder_face_indices(MFace *mf, CustomData *fdata, int index, int nr);
/* The mesh of a mesh object, else null. */
Mesh *QKE_object_mesh_data(Object *ob);
/* A mesh object takes me (its old data loses a user, me gains one) and the material slots of its
 * users follow. Null object or other types: nothing. */
void QKE_object_mesh_assign(Object *ob, Mesh *me);
/* The distinct sides of totface faces as new edges (guarded, the caller frees *r_edges) and their
 * count. old: the faces come from an old document, whose edge-draw bits (edcode) are honoured. */
void QKE_edges_from_faces(int totface, const MFace *faces, int old, MEdge **r_edges, int *r_count);
/* Removes the two-vertex faces (v3 == 0) of faces[0 .. *count), keeping order; updates *count. */
void QKE_faces_strip_loose(MFace *faces, int *count);
/* The same on the mesh, moving the face layers' elements along. */
void QKE_mesh_faces_strip_loose(Mesh *me);
/* Replaces the mesh's edge set by the edges of its faces and drops its two-vertex faces; without
 * faces the mesh ends with no edges. */
void QKE_mesh_build_edges(Mesh *me, int old);
/* Vertex normals of the faces (int16, unit * 32767), a vertex used by no face, or by faces whose
 * normals cancel, taking its normalised position. *r_face_normals (may be null) receives the
 * face normals (guarded, the caller frees). */
void QKE_mesh_compute_normals(MVert *verts, int numVerts, const MFace *faces, int numFaces,
                              float (**r_face_normals)[3]);
/* The vertex positions (guarded, "vertexcos1"; the caller frees) and their count in *r_count (may
 * be null); null on no memory. */
float (*QKE_mesh_vert_cos(Mesh *me, int *r_count))[3];
/* *r_map: one list of IndexNodes per vertex naming the faces using it, in face order; *r_mem:
 * their storage. The caller frees both. Corners naming a vertex outside totvert are skipped. */
void QKE_vert_face_map_create(ListBase **r_map, IndexNode **r_mem, const MFace *faces, int totvert,
                              int totface);
/* The UV-vertex map of the faces (only the visible selected ones with selected_only): per vertex
 * the corners using it, grouped by UVs closer than limit. Null when no face takes part or on no
 * memory. Free with QKE_uv_vert_map_free. */
UvVertMap *QKE_uv_vert_map_create(const MFace *faces, const MTFace *tfaces, int totface,
                                  int totvert, int selected_only, const float limit[2]);
/* Regroups each of the first totvert lists so that corners whose UVs (uv_of(entry, user)) lie
 * closer than limit in u and in v follow one another, the first of each group separate. */
void QKE_uv_vert_map_group(UvVertMap *vmap, int totvert,
                           const float *(*uv_of)(const UvMapVert *entry, const void *user),
                           const void *user, const float limit[2]);
/* The first node of vertex v's list, or null. */
UvMapVert *QKE_uv_vert_map_entries(UvVertMap *vmap, int v);
void QKE_uv_vert_map_free(UvVertMap *vmap);

/* Partial visibility. */

/* Puts the full geometry of a partly hidden mesh back (the record stays, emptied of its arrays).
 * Nothing without pv. */
void QKE_mesh_partial_visibility_revert(Object *ob, Mesh *me);
/* With an object and a pv: reverts, then frees and clears pv. */
void QKE_mesh_partial_visibility_clear(Object *ob, Mesh *me);

/* Per-face edits. */

/* After material slot index (0-based) was removed: faces at a non-zero index at or above it move
 * down one. */
void QKE_mesh_material_index_remove(Mesh *me, int index);
/* Sets (on) or clears the smooth flag of every face of a mesh object's mesh. */
void QKE_mesh_set_smooth(Object *ob, int on);

/* Corners. */

/* The first edge or face a corner bound found naming a vertex the mesh does not have. */
struct MeshCornerFault {
  const char *element; /* "edge" or "face" */
  int index;
  int vertex;
};

/* Every reader of a mesh indexes its vertices by the corners of its edges and faces, which a
 * document or a script may set to anything: the corners of an edge or face naming a vertex the
 * mesh does not have all fall back to the first vertex, and a mesh without vertices keeps no
 * edges or faces. Clears ME_CORNERS_UNCHECKED. Returns how many edges and faces were mended;
 * r_first (may be null) gets the first of them. */
int QKE_mesh_corners_bound(Mesh *me, MeshCornerFault *r_first);

/* Start-up. */

/* Fills the mesh slots of the kernel's type dispatch (free, copy, make local, shape key), the
 * object hooks for mesh data, the material slots of meshes and the shape-key owner hooks. Once
 * at start-up. Main thread. */
void QKE_mesh_register_types(void);
