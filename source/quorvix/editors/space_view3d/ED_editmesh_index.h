/* What the 3D view's drawing and picking need of the mesh editor, which lies above it: the
 * program-wide index arrays of the edit mesh's elements, element selection with its vertices
 * and face groups, and the hit set of the index back-buffer (one byte per index) that area
 * selection tests elements against. Main thread. */
#pragma once

struct EditMesh;
struct EditMeshEdge;
struct EditMeshFace;
struct EditMeshSelection;
struct EditMeshVert;
struct Object;
struct ViewContext3D;
struct bContext;
struct rcti;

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
  /* Selection: an edge with its vertices; a face with its edges and vertices, or every face of
   * its face group. */
  void (*edge_select_set)(EditMeshEdge *eed, int select);
  void (*face_select_set)(EditMesh *em, EditMeshFace *efa, int select);
  /* Every element deselected and the selection history emptied. */
  void (*deselect_all)(EditMesh *em);
  /* Edges and faces follow em->selectmode. */
  void (*select_flush)(EditMesh *em);
  /* The selection made consistent after em->selectmode changed; converted when the mode grows
   * (vertices to edges, vertices or edges to faces). */
  void (*select_mode_apply)(EditMesh *em);
  void (*select_mode_convert)(EditMesh *em, int old_mode, int new_mode);
  /* 1 and the active element (type 0 vertex, 1 edge, 2 face), or 0 when there is none. */
  int (*active_element_get)(EditMesh *em, EditMeshSelection *r_element);
  /* The vertex position, edge midpoint or face centre, local space. */
  void (*element_center)(float r_point[3], const EditMeshSelection *element);
  /* Hit sets from the index back-buffer of vc's region: 1 once built; 0 (no set) unless the
   * view draws solid with occluded geometry and there is an edit object. The lasso form also
   * serves face-mask painting without an edit object. */
  int (*backbuf_init_border)(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax);
  int (*backbuf_init_lasso)(ViewContext3D *vc, const short (*points)[2], int count, int xmin,
                            int ymin, int xmax, int ymax);
  int (*backbuf_init_circle)(ViewContext3D *vc, int x, int y, int radius);
  /* 1 when index is in the hit set, and for every index while there is no set. */
  int (*backbuf_check)(unsigned int index);
  void (*backbuf_free)(void);
};
extern EM_MeshEditHooks EM_mesh_edit_hooks;

/* The index arrays through the hooks: without the mesh editor nothing is built. */
void view3d_em_index_arrays_build(EditMesh *em, int verts, int edges, int faces);
void view3d_em_index_arrays_release(void);
EditMeshVert *view3d_em_vert_at_index(int index);
EditMeshEdge *view3d_em_edge_at_index(int index);
EditMeshFace *view3d_em_face_at_index(int index);

/* ---- Selection through the hooks: without the mesh editor nothing changes ---- */

void view3d_em_edge_select_set(EditMeshEdge *eed, int select);
void view3d_em_face_select_set(EditMesh *em, EditMeshFace *efa, int select);
void view3d_em_deselect_all(EditMesh *em);
void view3d_em_select_flush(EditMesh *em);
/* 0 without the mesh editor. */
int view3d_em_active_element_get(EditMesh *em, EditMeshSelection *r_element);
void view3d_em_element_center(float r_point[3], const EditMeshSelection *element);


/* ---- Back-buffer hit sets through the hooks: without the mesh editor no set is built ---- */

int view3d_em_backbuf_init_border(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax);
int view3d_em_backbuf_init_lasso(ViewContext3D *vc, const short (*points)[2], int count,
                                 const rcti *bounds);
int view3d_em_backbuf_init_circle(ViewContext3D *vc, int x, int y, int radius);
int view3d_em_backbuf_check(unsigned int index);
void view3d_em_backbuf_free(void);
