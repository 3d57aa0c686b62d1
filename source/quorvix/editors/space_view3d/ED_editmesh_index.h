/* What the 3D view's drawing and picking need of mesh editing before the mesh editor is built:
 * the program-wide index arrays of the edit mesh's elements, element selection with its
 * vertices and face groups, and the hit set of the index back-buffer (one byte per index)
 * that area selection tests elements against. Main thread. */
#pragma once

struct EditMesh;
struct EditMeshEdge;
struct EditMeshFace;
struct EditMeshVert;
struct Object;
struct ViewContext3D;
struct bContext;
struct rcti;

/* The edge and its two vertices. */
void EM_edge_select_flag_set(EditMeshEdge *eed, int select);
/* The face with its vertices and edges, or every face of its face group. */
void EM_face_select_flag_set(EditMesh *em, EditMeshFace *efa, int select);

/* Hit sets from the index back-buffer of vc's region: 1 once built; 0 (no set) unless the
 * view draws solid with occluded geometry and there is an edit object. The lasso form also
 * serves face-mask painting without an edit object. */
int EM_backbuf_mask_rect(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax);
int EM_backbuf_mask_circle(ViewContext3D *vc, int x, int y, int radius);
int EM_backbuf_mask_lasso(ViewContext3D *vc, const short (*points)[2], int count,
                          const rcti *bounds);
/* 1 when index is in the hit set, and for every index while there is no set. */
int EM_backbuf_check(unsigned int index);
void EM_backbuf_mask_free(void);

/* What the mesh editor fills when it is built; a null slot selects nothing. */
struct EM_MeshEditHooks {
  /* A click in edit mode: 1 when something was selected. */
  int (*select_pick)(bContext *C, const short mouse[2], int extend);
  /* A click on a mesh with face-selection masking: 1 when a face was hit. */
  int (*paint_face_select_pick)(bContext *C, Object *ob, const short mouse[2], int extend);
  /* The program-wide arrays of em's elements in list order, for the kinds asked for (non-zero);
   * arrays built before are released first. */
  void (*index_arrays_build)(EditMesh *em, int verts, int edges, int faces);
  void (*index_arrays_release)(void);
  /* The element of index, or null when its array is not built or index is out of range. */
  EditMeshVert *(*vert_at_index)(int index);
  EditMeshEdge *(*edge_at_index)(int index);
  EditMeshFace *(*face_at_index)(int index);
  /* Face and vertex normals after the view moved vertices. */
  void (*normals_recompute)(EditMesh *em);
  /* The X-mirror vertex of eve (at co, list position index or -1), or null. */
  EditMeshVert *(*mirror_vert_get)(Object *ob, EditMesh *em, EditMeshVert *eve, const float co[3],
                                   int index);
};
extern EM_MeshEditHooks EM_mesh_edit_hooks;

/* The index arrays through the hooks: without the mesh editor nothing is built. */
void view3d_em_index_arrays_build(EditMesh *em, int verts, int edges, int faces);
void view3d_em_index_arrays_release(void);
EditMeshVert *view3d_em_vert_at_index(int index);
EditMeshEdge *view3d_em_edge_at_index(int index);
EditMeshFace *view3d_em_face_at_index(int index);

/* ---- Selection state ---- */

/* Clears the selection of every element and the selection history. */
void EM_deselect_all(EditMesh *em);
/* Edges and faces follow the select mode (scene tool settings bits 0x1 vertices, 0x2 edges,
 * 0x4 faces): in vertex mode an edge or face is selected exactly when all its vertices are, in
 * edge mode a face exactly when all its edges are. Hidden elements are left alone. */
void EM_select_flush_by_mode(EditMesh *em, int selectmode);

/* The newest selection-history entry, else the active face when it is selected: 1 and the entry
 * in r_element (type 0 vertex, 1 edge, 2 face), or 0. */
struct EditMeshSelection;
int EM_active_element_get(EditMesh *em, EditMeshSelection *r_element);
/* The vertex position, edge midpoint or face centre (mean of its corners), local space. */
void EM_element_center(float r_point[3], const EditMeshSelection *element);
