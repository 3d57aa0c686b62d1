/* Derived meshes: evaluated meshes (the result of a modifier stack, or a view of mesh or
 * edit-mode data) behind one record of element layers and one table of operations. Consumers
 * read geometry only through the operations; every derived mesh handed out is given back with
 * its release operation.
 *
 * The record is allocated by an implementation (custom-data, edit-mesh, subdivision surface)
 * with its private part appended. Slots that an implementation leaves null are tested by the
 * callers. A derived mesh is used by one thread at a time. */
#pragma once

#include "QKE_customdata.h"
#include "dmgrid_types.h"
#include "meshdata_types.h"

struct DerivedMesh;
struct GPUMeshDrawData;
struct KeyBlock;
struct LinkNode;
struct ListBase;
struct Mesh;
struct Object;
struct PBVH;
struct SculptSession;

enum DerivedMeshKind {
  DM_KIND_CDDM = 0,     /* custom-data derived mesh */
  DM_KIND_EDITMESH = 1, /* view of an edit mesh */
  DM_KIND_CCGDM = 2,    /* subdivision surface */
};

/* Masks of layer kinds beside CD_MASK_MESH and CD_MASK_DERIVEDMESH (QKE_customdata.h). */
#define CD_MASK_BAREMESH CustomDataMask(0x19)        /* vertices, edges, faces */
#define CD_MASK_MESH_NO_DISPS CustomDataMask(0x1c7f) /* CD_MASK_MESH without CDMDisps */

/* The GLSL attribute request of a GPU material, filled by the GPU layer through setMaterial. */
#define GPU_MAX_ATTRIBUTES 32
struct GPUAttributeRequestEntry {
  int type;      /* layer kind: CDMTFace, CDMCol, CDTangent or CDOrco */
  int glindex;   /* GL attribute index */
  char name[32]; /* layer name; empty for the active layer */
};
struct GPUAttributeRequest {
  GPUAttributeRequestEntry layer[GPU_MAX_ATTRIBUTES];
  int totlayer;
};

/* One resolved attribute: the layer's data array (null for block-form layers), the layer's
 * byte offset inside edit-mode element blocks and the GL attribute index. */
struct DMVertexAttrib {
  void *array;
  int em_offset;
  int glIndex;
};

/* What a GLSL material's request resolves to. */
struct DMVertexAttribs {
  DMVertexAttrib tface[8]; /* UV layers */
  DMVertexAttrib mcol[8];  /* colour layers */
  DMVertexAttrib tang;
  DMVertexAttrib orco;
  int tottface, totmcol, tottang, totorco;
};

/* Callback types of the operation table. */
typedef void (*DMMappedVertFn)(void *user, int index, const float co[3], const float no_f[3],
                               const short no_s[3]);
typedef void (*DMMappedEdgeFn)(void *user, int index, const float co1[3], const float co2[3]);
typedef void (*DMMappedFaceCentreFn)(void *user, int index, const float centre[3],
                                     const float no[3]);
/* Non-zero draws the faces of material number matnr (1-based); the GPU material fills request. */
typedef int (*DMSetMaterialFn)(int matnr, GPUAttributeRequest *request);
/* Non-zero draws the face; smooth may be changed; 2 asks for stippled drawing (edit mesh). */
typedef int (*DMSetDrawOptionsSolidFn)(void *user, int index, int *smooth);
typedef int (*DMSetDrawOptionsTexFn)(MTFace *tface, MCol *mcol, int matnr);
typedef int (*DMSetDrawOptionsFn)(void *user, int index);
typedef void (*DMSetDrawInterpOptionsFn)(void *user, int index, float t);

struct DerivedMesh {
  CustomData vertData, edgeData, faceData;
  int numVerts, numEdges, numFaces;
  /* Release frees the record and all its data; 0: owned by a cache, release only drops
   * temporary layers. */
  int freeOnRelease;
  /* 1 when the elements correspond one to one, in order, to those of the source mesh or edit
   * mesh (only positions and normals may differ). */
  int topologyUnchanged;
  int pad;
  LinkNode *bvhCache;        /* BVH cache items, newest first; null when empty */
  GPUMeshDrawData *drawData; /* built on demand by the GPU layer */
  int kind;                  /* DerivedMeshKind */
  int pad1;

  /* Element counts. */
  int (*vertCount)(DerivedMesh *dm);
  int (*faceCount)(DerivedMesh *dm);
  int (*edgeCount)(DerivedMesh *dm);
  /* One element copied out. */
  void (*copyVert)(DerivedMesh *dm, int index, MVert *r_vert);
  void (*copyEdge)(DerivedMesh *dm, int index, MEdge *r_edge);
  void (*copyFace)(DerivedMesh *dm, int index, MFace *r_face);
  /* The whole arrays, owned by dm */
  MVert *(*vertArray)(DerivedMesh *dm);
  MEdge *(*edgeArray)(DerivedMesh *dm);
  MFace *(*faceArray)(DerivedMesh *dm);
  /* Fill arrays of vertCount / edgeCount / faceCount records */
  void (*copyVertArray)(DerivedMesh *dm, MVert *r_verts);
  void (*copyEdgeArray)(DerivedMesh *dm, MEdge *r_edges);
  void (*copyFaceArray)(DerivedMesh *dm, MFace *r_faces);
  /* New arrays the caller frees; null on no memory */
  MVert *(*dupVertArray)(DerivedMesh *dm);
  MEdge *(*dupEdgeArray)(DerivedMesh *dm);
  MFace *(*dupFaceArray)(DerivedMesh *dm);
  /* Element index of the active layer of kind, or null */
  void *(*vertElement)(DerivedMesh *dm, int index, int kind);
  void *(*edgeElement)(DerivedMesh *dm, int index, int kind);
  void *(*faceElement)(DerivedMesh *dm, int index, int kind);
  /* The element arrays for their own kind, else the active layer of kind, or null */
  void *(*vertLayerArray)(DerivedMesh *dm, int kind);
  void *(*edgeLayerArray)(DerivedMesh *dm, int kind);
  void *(*faceLayerArray)(DerivedMesh *dm, int kind);
  /* Multires grids (subdivision surfaces only) */
  int (*gridCount)(DerivedMesh *dm);
  int (*gridSize)(DerivedMesh *dm);
  DMGridPoint **(*gridData)(DerivedMesh *dm);
  DMGridNeighbours *(*gridAdjacency)(DerivedMesh *dm);
  int *(*gridOffsets)(DerivedMesh *dm);
  /* Once per element that has an original index (its own index without an index layer) */
  void (*forEachMappedVert)(DerivedMesh *dm, DMMappedVertFn fn, void *user);
  void (*forEachMappedEdge)(DerivedMesh *dm, DMMappedEdgeFn fn, void *user);
  void (*forEachMappedFaceCentre)(DerivedMesh *dm, DMMappedFaceCentreFn fn, void *user);
  /* Widens min and max by every vertex; without vertices both become the origin */
  void (*minMax)(DerivedMesh *dm, float min[3], float max[3]);
  /* Vertex positions and normals. */
  void (*vertCo)(DerivedMesh *dm, int index, float r_co[3]);
  void (*copyVertCos)(DerivedMesh *dm, float (*r_cos)[3]);
  void (*vertNormal)(DerivedMesh *dm, int index, float r_no[3]);
  /* Sculpting: face map and tree; these take the object first */
  ListBase *(*vertFaceMap)(Object *ob, DerivedMesh *dm);
  PBVH *(*sculptPBVH)(Object *ob, DerivedMesh *dm);
  /* Drawing */
  void (*drawVerts)(DerivedMesh *dm);
  void (*drawUVWire)(DerivedMesh *dm);
  void (*drawWire)(DerivedMesh *dm, int drawLoose, int drawAll);
  void (*drawLooseWire)(DerivedMesh *dm);
  void (*drawSolid)(DerivedMesh *dm, float (*partial_redraw_planes)[4], int fast,
                    DMSetMaterialFn setMaterial);
  void (*drawVertexColours)(DerivedMesh *dm, int twoSided, unsigned char *col1,
                            unsigned char *col2);
  void (*drawTextured)(DerivedMesh *dm, DMSetDrawOptionsTexFn setDrawOptions);
  void (*drawShaded)(DerivedMesh *dm, DMSetMaterialFn setMaterial);
  void (*drawMappedSolid)(DerivedMesh *dm, DMSetDrawOptionsSolidFn setDrawOptions, void *user,
                          int useColours);
  void (*drawMappedTextured)(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions, void *user);
  void (*drawMappedShaded)(DerivedMesh *dm, DMSetMaterialFn setMaterial,
                           DMSetDrawOptionsFn setDrawOptions, void *user);
  void (*drawMappedWire)(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions, void *user);
  void (*drawMappedWireGradient)(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions,
                                 DMSetDrawInterpOptionsFn setDrawInterpOptions, void *user);
  /* Gives dm back; returns 1 when it was freed */
  int (*release)(DerivedMesh *dm);
};

/* GL enumerants the drawing hooks receive (the GL values). */
#define QKE_GL_POINTS 0x0000
#define QKE_GL_LINES 0x0001
#define QKE_GL_LINE_STRIP 0x0003
#define QKE_GL_QUAD_STRIP 0x0008
#define QKE_GL_CULL_FACE 0x0B44
#define QKE_GL_FRONT 0x0404
#define QKE_GL_BACK 0x0405
#define QKE_GL_FLOAT 0x1406
#define QKE_GL_UNSIGNED_BYTE 0x1401

/* Elements (three a triangle) [start, end) of the GPU layer's triangle list drawn with material
 * mat_nr. */
struct QKE_GPUMaterialRange {
  int start, end, mat_nr;
};
/* One generic attribute of an interleaved buffer: GL index, components, GL type. */
struct QKE_GPUAttrib {
  int index, size, type;
};
#define QKE_GL_TRIANGLES 0x0004
#define QKE_GL_QUADS 0x0007
#define QKE_GL_FLAT 0x1D00
#define QKE_GL_SMOOTH 0x1D01
#define QKE_GL_POLYGON_STIPPLE 0x0B42

/* Calls into subsystems built separately; an unset slot reads as "nothing there". The drawing
 * operations of the implementations emit immediate-mode GL through the gl_* slots; while
 * gl_begin is unset (a run without the GPU layer) they draw nothing and call no callback. */
struct QKE_DerivedMeshHooks {
  /* GPU layer: frees the draw data of dm and returns its buffers to the pool. */
  void (*gpu_draw_data_free)(DerivedMesh *dm);
  /* GPU layer: the current material transparency mode (0 solid) and switching it. */
  int (*gpu_material_transparency_get)(void);
  void (*gpu_material_transparency_set)(int mode);
  /* Sculpting: the hierarchy a sculpt session holds, or null. */
  PBVH *(*sculptsession_pbvh)(SculptSession *ss);

  /* Immediate-mode GL. */
  void (*gl_begin)(int mode);
  void (*gl_end)(void);
  void (*gl_vertex2fv)(const float v[2]);
  void (*gl_vertex3fv)(const float v[3]);
  void (*gl_normal3fv)(const float n[3]);
  void (*gl_texcoord2fv)(const float uv[2]);
  void (*gl_color3ub)(unsigned char r, unsigned char g, unsigned char b);
  void (*gl_shade_model)(int mode);
  void (*gl_enable)(int capability);
  void (*gl_disable)(int capability);
  /* 32 x 32 bits, 4 bytes per row. */
  void (*gl_polygon_stipple)(const unsigned char mask[128]);
  void (*gl_vertex_attrib2fv)(int index, const float v[2]);
  void (*gl_vertex_attrib3fv)(int index, const float v[3]);
  void (*gl_vertex_attrib4ubv)(int index, const unsigned char v[4]);
  void (*gl_draw_arrays)(int mode, int first, int count);
  void (*gl_cull_face)(int mode);

  /* GPU layer vertex buffers of a derived mesh. gpu_buffer_legacy: 1 when the mesh must draw
   * in immediate mode (the preference, or its draw data marked legacy); unset reads as 1. The
   * setups make the buffer when missing and bind it. */
  int (*gpu_buffer_legacy)(DerivedMesh *dm);
  void (*gpu_vertex_setup)(DerivedMesh *dm);
  void (*gpu_normal_setup)(DerivedMesh *dm);
  void (*gpu_uv_setup)(DerivedMesh *dm);
  void (*gpu_color_setup)(DerivedMesh *dm);
  void (*gpu_edge_setup)(DerivedMesh *dm);
  void (*gpu_uvedge_setup)(DerivedMesh *dm);
  /* 3 bytes a corner, 4 corners a face; kind: the custom-data kind the colours came from. */
  void (*gpu_color3_upload)(DerivedMesh *dm, const unsigned char *data, int kind);
  void (*gpu_color_switch)(int on);
  void (*gpu_buffer_unbind)(void);
  /* count indices of the edge buffer from index start. */
  void (*gpu_draw_edges)(DerivedMesh *dm, int start, int count);
  /* The draw data: the mesh face of each triangle (the count returned) and the material ranges. */
  int (*gpu_triangle_faces)(DerivedMesh *dm, const int **r_faces);
  int (*gpu_material_ranges)(DerivedMesh *dm, const QKE_GPUMaterialRange **r_ranges);
  void (*gpu_mark_legacy)(DerivedMesh *dm);
  /* Interleaved attribute buffers for GLSL drawing from the buffer pool; null on failure. */
  void *(*gpu_attrib_buffer_alloc)(int size);
  void *(*gpu_attrib_buffer_lock)(void *buffer);
  void (*gpu_attrib_buffer_unlock)(void *buffer);
  void (*gpu_attrib_buffer_setup)(void *buffer, const QKE_GPUAttrib *attribs, int count);
  void (*gpu_attrib_buffer_free)(void *buffer);
};

extern QKE_DerivedMeshHooks QKE_derivedmesh_hooks;

/* Set-up of a new record by an implementation. */

/* Sets the defaults of slots 7-9 and 13-21 and clears bvhCache. */
void DM_default_ops_set(DerivedMesh *dm);
/* Stores kind and counts, sets the defaults and freeOnRelease = 1; the layer sets stay as the
 * zeroed allocation made them. */
void DM_setup(DerivedMesh *dm, int kind, int numVerts, int numEdges, int numFaces);
/* As DM_setup, with empty (zeroed) copies of source's derived-mask layers for the new counts. */
void DM_setup_like(DerivedMesh *dm, DerivedMesh *source, int kind, int numVerts, int numEdges,
                   int numFaces);
/* The shared part of every release: with freeOnRelease frees the BVH cache, draw data and layer
 * sets and returns 1 (the caller then frees its record); else drops temporary layers and
 * returns 0. */
int DM_release_data(DerivedMesh *dm);

/* Writing back. */

/* Replaces the mesh's geometry by dm's (mesh-mask layers duplicated). When the vertex count
 * changes the mesh's shape key is detached (one user fewer). dm must not reference the mesh's
 * own arrays afterwards: they are freed. */
void DM_write_to_mesh(DerivedMesh *dm, Mesh *me);
/* Stores dm's vertex positions into kb; nothing when the counts differ, either has no vertices or
 * the mesh has no point key. */
void DM_write_to_shape_key(DerivedMesh *dm, Mesh *me, KeyBlock *kb);

/* Layers. */

void *DM_vert_layer_add(DerivedMesh *dm, int kind, int mode, void *data);
void *DM_edge_layer_add(DerivedMesh *dm, int kind, int mode, void *data);
void *DM_face_layer_add(DerivedMesh *dm, int kind, int mode, void *data);
/* Element index of the active layer of kind, or null. index is not checked. */
void *DM_vert_element(DerivedMesh *dm, int index, int kind);
void *DM_edge_element(DerivedMesh *dm, int index, int kind);
void *DM_face_element(DerivedMesh *dm, int index, int kind);
/* As slots 19-21. */
void *DM_vert_layer_array(DerivedMesh *dm, int kind);
void *DM_edge_layer_array(DerivedMesh *dm, int kind);
void *DM_face_layer_array(DerivedMesh *dm, int kind);
/* Copies count elements of every paired layer from source to dest. */
void DM_vert_data_copy(DerivedMesh *source, DerivedMesh *dest, int source_index, int dest_index,
                       int count);
void DM_edge_data_copy(DerivedMesh *source, DerivedMesh *dest, int source_index, int dest_index,
                       int count);
void DM_face_data_copy(DerivedMesh *source, DerivedMesh *dest, int source_index, int dest_index,
                       int count);
void DM_vert_data_free(DerivedMesh *dm, int index, int count);
void DM_face_data_free(DerivedMesh *dm, int index, int count);
void DM_vert_data_interp(DerivedMesh *source, DerivedMesh *dest, const int *source_indices,
                         const float *weights, int count, int dest_index);
void DM_face_data_interp(DerivedMesh *source, DerivedMesh *dest, const int *source_indices,
                         const float *weights, const float *sub_weights, int count, int dest_index);
/* Reorders the per-corner layers of face index: new corner j from old corner order[j]. The
 * corner count is read from the face record (v4 == 0: 3), so call it once the face's vertices
 * are final. */
void DM_face_corners_swap(DerivedMesh *dm, int index, const int order[4]);
/* Adds the CDTangent face layer (4 corners x 3 floats per face) from the UVs, or from the orco
 * layer mapped onto a sphere; nothing when it exists or neither is there. */
void DM_tangent_layer_add(DerivedMesh *dm);
/* Resolves a GLSL material's request into layer arrays (at most 8 UV and 8 colour layers; more
 * are ignored); adds the tangent layer first when one is requested. */
void DM_gpu_attributes_from_request(DerivedMesh *dm, const GPUAttributeRequest *request,
                                    DMVertexAttribs *attribs);
/* False when any vertex position is inf or NaN. */
bool DM_coords_finite(DerivedMesh *dm);
/* Sets ob->bb (allocated when missing) from dm's bounds. */
void DM_object_bound_box_set(Object *ob, DerivedMesh *dm);
