/*
 * Supplies the common part of derived meshes: default slots, setup and release, access to element
 * layers, and writing results back to a mesh or shape key. DM_setup fills in the counts and the
 * default slots; these read the mesh's CustomData sets and fall back on the implementation's own
 * copy slots when the vertex, edge or face layer is missing. Arrays built that way are kept as
 * temporary layers until DM_release_data drops them or frees the whole data. Other functions reach
 * the mesh through its slots where an implementation may answer differently, and through the layer
 * sets directly elsewhere.
 */
#include "QKE_DerivedMesh.h"
#include "HOOK_registry.h"

#include "QKE_bvhutils.h"
#include "QKE_mesh.h"

#include "QKE_id.h"
#include "QKE_object_bounds.h"
#include "key_types.h"
#include "mesh_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_vector.h"

#include "derivedmesh_intern.h"

#include <algorithm>
#include <cstring>

// Slots start out null, so a caller tests a slot before using it, as DM_release_data does.
QKE_DerivedMeshHooks QKE_derivedmesh_hooks = {};
HOOK_TABLE_BEGIN(QKE_DerivedMeshHooks, QKE_derivedmesh_hooks)
  HOOK_SLOT(gpu_draw_data_free)
  HOOK_SLOT(gpu_material_transparency_get)
  HOOK_SLOT(gpu_material_transparency_set)
  HOOK_SLOT(sculptsession_pbvh)
  HOOK_SLOT(gl_begin)
  HOOK_SLOT(gl_end)
  HOOK_SLOT(gl_vertex2fv)
  HOOK_SLOT(gl_vertex3fv)
  HOOK_SLOT(gl_normal3fv)
  HOOK_SLOT(gl_texcoord2fv)
  HOOK_SLOT(gl_color3ub)
  HOOK_SLOT(gl_shade_model)
  HOOK_SLOT(gl_enable)
  HOOK_SLOT(gl_disable)
  HOOK_SLOT(gl_polygon_stipple)
  HOOK_SLOT(gl_vertex_attrib2fv)
  HOOK_SLOT(gl_vertex_attrib3fv)
  HOOK_SLOT(gl_vertex_attrib4ubv)
  HOOK_SLOT(gl_draw_arrays)
  HOOK_SLOT(gl_cull_face)
  HOOK_SLOT(gpu_buffer_legacy)
  HOOK_SLOT(gpu_vertex_setup)
  HOOK_SLOT(gpu_normal_setup)
  HOOK_SLOT(gpu_uv_setup)
  HOOK_SLOT(gpu_color_setup)
  HOOK_SLOT(gpu_edge_setup)
  HOOK_SLOT(gpu_uvedge_setup)
  HOOK_SLOT(gpu_color3_upload)
  HOOK_SLOT(gpu_color_switch)
  HOOK_SLOT(gpu_buffer_unbind)
  HOOK_SLOT(gpu_draw_edges)
  HOOK_SLOT(gpu_triangle_faces)
  HOOK_SLOT(gpu_material_ranges)
  HOOK_SLOT(gpu_mark_legacy)
  HOOK_SLOT(gpu_attrib_buffer_alloc)
  HOOK_SLOT(gpu_attrib_buffer_lock)
  HOOK_SLOT(gpu_attrib_buffer_unlock)
  HOOK_SLOT(gpu_attrib_buffer_setup)
  HOOK_SLOT(gpu_attrib_buffer_free)
HOOK_TABLE_END(QKE_derivedmesh_hooks)

/* ---- Default slots ----
 *
 * An implementation without element layers gets the whole arrays built on demand through its
 * copy slots, as temporary layers that live until the next release. */

static void *dm_temporary_element_layer(CustomData *set, int kind, int count)
{
  void *data = CustomData_add_layer_of_type(set, kind, CD_ZEROED, nullptr, count);
  if (data) {
    // The temporary flag is what lets DM_release_data drop the layer from a mesh that lives on.
    CustomData_set_layer_flag_bits(set, kind, CD_FLAG_NOCOPY | CD_FLAG_TEMPORARY);
  }
  return data;
}

// Returns the vertex layer, creating it through copyVertArray if there is none. The new layer is
// found by the next call, so later callers share one array and the copying is not repeated. The
// array belongs to the mesh and must not be freed by the caller. The edge and face versions below
// work the same way.
static MVert *dm_vert_array(DerivedMesh *dm)
{
  MVert *verts = static_cast<MVert *>(CustomData_active_layer_data(&dm->vertData, CDMVert));
  if (!verts) {
    // The layer is sized by dm->numVerts, so that field must agree with what copyVertArray writes.
    verts = static_cast<MVert *>(dm_temporary_element_layer(&dm->vertData, CDMVert, dm->numVerts));
    if (verts) {
      dm->copyVertArray(dm, verts);
    }
  }
  return verts;
}

static MEdge *dm_edge_array(DerivedMesh *dm)
{
  MEdge *edges = static_cast<MEdge *>(CustomData_active_layer_data(&dm->edgeData, CDMEdge));
  if (!edges) {
    edges = static_cast<MEdge *>(dm_temporary_element_layer(&dm->edgeData, CDMEdge, dm->numEdges));
    if (edges) {
      dm->copyEdgeArray(dm, edges);
    }
  }
  return edges;
}

static MFace *dm_face_array(DerivedMesh *dm)
{
  MFace *faces = static_cast<MFace *>(CustomData_active_layer_data(&dm->faceData, CDMFace));
  if (!faces) {
    faces = static_cast<MFace *>(dm_temporary_element_layer(&dm->faceData, CDMFace, dm->numFaces));
    if (faces) {
      dm->copyFaceArray(dm, faces);
    }
  }
  return faces;
}

// A negative count is raised to 0 before the cast, since -1 as a size_t would ask for an enormous
// block.
template <typename T> static T *dm_dup_array(int count, const char *tag)
{
  return MEM_calloc_array<T>(size_t(count > 0 ? count : 0), tag);
}

// Unlike dm_vert_array, this gives a separate array that the caller owns and has to free. Its size
// comes from the vertCount slot, not from numVerts.
static MVert *dm_dup_vert_array(DerivedMesh *dm)
{
  MVert *verts = dm_dup_array<MVert>(dm->vertCount(dm), "dm_dupVertArray tmp");
  if (verts) {
    dm->copyVertArray(dm, verts);
  }
  return verts;
}

static MEdge *dm_dup_edge_array(DerivedMesh *dm)
{
  MEdge *edges = dm_dup_array<MEdge>(dm->edgeCount(dm), "dm_dupEdgeArray tmp");
  if (edges) {
    dm->copyEdgeArray(dm, edges);
  }
  return edges;
}

static MFace *dm_dup_face_array(DerivedMesh *dm)
{
  MFace *faces = dm_dup_array<MFace>(dm->faceCount(dm), "dm_dupFaceArray tmp");
  if (faces) {
    dm->copyFaceArray(dm, faces);
  }
  return faces;
}

static void *dm_vert_element(DerivedMesh *dm, int index, int kind)
{
  return CustomData_active_element(&dm->vertData, index, kind);
}

static void *dm_edge_element(DerivedMesh *dm, int index, int kind)
{
  return CustomData_active_element(&dm->edgeData, index, kind);
}

static void *dm_face_element(DerivedMesh *dm, int index, int kind)
{
  return CustomData_active_element(&dm->faceData, index, kind);
}

// Vertices are fetched through the vertArray slot, so a mesh without a vertex layer still yields
// an array. Other kinds are looked up as they are, and none is built. The edge and face versions
// follow the same rule.
static void *dm_vert_layer_array(DerivedMesh *dm, int kind)
{
  if (kind == CDMVert) {
    return dm->vertArray(dm);
  }
  return CustomData_active_layer_data(&dm->vertData, kind);
}

static void *dm_edge_layer_array(DerivedMesh *dm, int kind)
{
  if (kind == CDMEdge) {
    return dm->edgeArray(dm);
  }
  return CustomData_active_layer_data(&dm->edgeData, kind);
}

static void *dm_face_layer_array(DerivedMesh *dm, int kind)
{
  if (kind == CDMFace) {
    return dm->faceArray(dm);
  }
  return CustomData_active_layer_data(&dm->faceData, kind);
}

// An implementation puts its own slots in after this call, which would otherwise overwrite them.
// The count, copy, vertCo and minMax slots have no default here and must come from the
// implementation.
void DM_default_ops_set(DerivedMesh *dm)
{
  dm->vertArray = dm_vert_array;
  dm->edgeArray = dm_edge_array;
  dm->faceArray = dm_face_array;
  dm->dupVertArray = dm_dup_vert_array;
  dm->dupEdgeArray = dm_dup_edge_array;
  dm->dupFaceArray = dm_dup_face_array;
  dm->vertElement = dm_vert_element;
  dm->edgeElement = dm_edge_element;
  dm->faceElement = dm_face_element;
  dm->vertLayerArray = dm_vert_layer_array;
  dm->edgeLayerArray = dm_edge_layer_array;
  dm->faceLayerArray = dm_face_layer_array;
  // The pointer is cleared without freeing, so this is meant for a mesh that has no cache yet.
  dm->bvhCache = nullptr;
}

// Does not touch the three layer sets, which must be zeroed or filled already. freeOnRelease
// starts at 1, so the first release frees the data unless an owner clears it.
void DM_setup(DerivedMesh *dm, int kind, int numVerts, int numEdges, int numFaces)
{
  dm->kind = kind;
  dm->numVerts = numVerts;
  dm->numEdges = numEdges;
  dm->numFaces = numFaces;
  DM_default_ops_set(dm);
  dm->freeOnRelease = 1;
}

void DM_setup_like(DerivedMesh *dm, DerivedMesh *source, int kind, int numVerts, int numEdges,
                   int numFaces)
{
  // The new mesh takes over the source's layer kinds, limited by the mask, with zeroed contents
  // sized for its own counts. The sets are overwritten, so dm should not own layers yet.
  CustomData_copy_set(&source->vertData, &dm->vertData, CD_MASK_DERIVEDMESH, CD_ZEROED, numVerts);
  CustomData_copy_set(&source->edgeData, &dm->edgeData, CD_MASK_DERIVEDMESH, CD_ZEROED, numEdges);
  CustomData_copy_set(&source->faceData, &dm->faceData, CD_MASK_DERIVEDMESH, CD_ZEROED, numFaces);
  DM_setup(dm, kind, numVerts, numEdges, numFaces);
}

// Returns 1 when the data has been freed, which leaves the DerivedMesh struct itself to the
// caller, and 0 when the mesh lives on.
int DM_release_data(DerivedMesh *dm)
{
  // A kept mesh loses its temporary arrays, so the next request copies them afresh and sees later
  // changes to the mesh.
  if (!dm->freeOnRelease) {
    CustomData_drop_temporary_layers(&dm->vertData, dm->numVerts);
    CustomData_drop_temporary_layers(&dm->edgeData, dm->numEdges);
    CustomData_drop_temporary_layers(&dm->faceData, dm->numFaces);
    return 0;
  }
  QKE_bvh_cache_free(&dm->bvhCache);
  // The hook receives the whole mesh, so it runs while the layer sets still exist.
  if (dm->drawData && QKE_derivedmesh_hooks.gpu_draw_data_free) {
    QKE_derivedmesh_hooks.gpu_draw_data_free(dm);
  }
  CustomData_release_set(&dm->vertData, dm->numVerts);
  CustomData_release_set(&dm->edgeData, dm->numEdges);
  CustomData_release_set(&dm->faceData, dm->numFaces);
  return 1;
}

/* ---- Writing back ---- */

void DM_write_to_mesh(DerivedMesh *dm, Mesh *me)
{
  const int totvert = dm->vertCount(dm);
  const int totedge = dm->edgeCount(dm);
  const int totface = dm->faceCount(dm);

  // The result is assembled in a shallow copy, and the old layers of me stay alive until it is
  // complete. This matters if layers of dm refer to arrays of me.
  Mesh tmp = *me;
  // The struct copy shares its layer sets with me. Clearing them here makes the copies below start
  // from empty sets and leaves those of me untouched.
  std::memset(&tmp.vdata, 0, sizeof(tmp.vdata));
  std::memset(&tmp.edata, 0, sizeof(tmp.edata));
  std::memset(&tmp.fdata, 0, sizeof(tmp.fdata));
  CustomData_copy_set(&dm->vertData, &tmp.vdata, CD_MASK_MESH, CD_DUPLICATE, totvert);
  CustomData_copy_set(&dm->edgeData, &tmp.edata, CD_MASK_MESH, CD_DUPLICATE, totedge);
  CustomData_copy_set(&dm->faceData, &tmp.fdata, CD_MASK_MESH, CD_DUPLICATE, totface);
  tmp.totvert = totvert;
  tmp.totedge = totedge;
  tmp.totface = totface;

  /* An implementation without element layers hands out copies through its copy slots. */
  if (!CustomData_has_layer_type(&tmp.vdata, CDMVert)) {
    MVert *verts = dm->dupVertArray(dm);
    // With CD_ASSIGN the layer set takes over the array. Only if adding the layer fails does it
    // remain ours to free.
    if (verts && !CustomData_add_layer_of_type(&tmp.vdata, CDMVert, CD_ASSIGN, verts, totvert)) {
      MEM_free_block(verts);
    }
  }
  if (!CustomData_has_layer_type(&tmp.edata, CDMEdge)) {
    MEdge *edges = dm->dupEdgeArray(dm);
    if (edges && !CustomData_add_layer_of_type(&tmp.edata, CDMEdge, CD_ASSIGN, edges, totedge)) {
      MEM_free_block(edges);
    }
  }
  if (!CustomData_has_layer_type(&tmp.fdata, CDMFace)) {
    MFace *faces = dm->dupFaceArray(dm);
    if (faces && !CustomData_add_layer_of_type(&tmp.fdata, CDMFace, CD_ASSIGN, faces, totface)) {
      MEM_free_block(faces);
    }
  }

  // Until this call the direct array pointers in tmp are still those of me, whose layers are freed
  // next.
  QKE_mesh_refresh_layer_pointers(&tmp);
  // The old layers are released with the old counts, so this has to come before me is overwritten.
  CustomData_release_set(&me->vdata, me->totvert);
  CustomData_release_set(&me->edata, me->totedge);
  CustomData_release_set(&me->fdata, me->totface);

  // Shape keys hold data per vertex and no longer fit after the count changes. Going from 8
  // vertices to 26 gives up the mesh's use of the key; a result with 8 keeps it.
  if (tmp.totvert != me->totvert && tmp.key) {
    QKE_id_user_decrement(&tmp.key->id);
    tmp.key = nullptr;
  }
  *me = tmp;
}

void DM_write_to_shape_key(DerivedMesh *dm, Mesh *me, KeyBlock *kb)
{
  // Keys match vertices by index, so nothing is written unless both meshes have the same, nonzero
  // vertex count.
  const int totvert = dm->vertCount(dm);
  if (totvert == 0 || me->totvert == 0 || totvert != me->totvert) {
    return;
  }
  /* Three floats are written per vertex: a key of another layout is left alone. */
  if (!me->key || me->key->elemsize < int(sizeof(float[3]))) {
    return;
  }
  // Positions are fetched before the old key data is freed, so a failure here leaves the key block
  // as it was.
  const MVert *verts = static_cast<const MVert *>(dm->vertLayerArray(dm, CDMVert));
  if (!verts) {
    return;
  }
  if (kb->data) {
    MEM_free_block(kb->data);
  }
  const size_t elemsize = size_t(me->key->elemsize);
  char *data =
      static_cast<char *>(MEM_alloc_block_zeroed(elemsize * size_t(me->totvert), "kb->data"));
  kb->data = data;
  // The count is 0 when the allocation failed, so that it agrees with the null data pointer.
  kb->totelem = data ? totvert : 0;
  if (!data) {
    return;
  }
  for (int a = 0; a < totvert; a++) {
    // Elements are elemsize bytes apart. With an elemsize of 16, vertex 2 goes to byte 32; its
    // first 12 bytes take the position and the other 4 stay zero.
    std::memcpy(data + elemsize * size_t(a), verts[a].co, sizeof(float[3]));
  }
}

/* ---- Layers ---- */

void *DM_vert_layer_add(DerivedMesh *dm, int kind, int mode, void *data)
{
  // The layer is sized by dm->numVerts, so an array passed in with CD_ASSIGN must hold that many
  // elements. Edge and face layers go by their own counts.
  return CustomData_add_layer_of_type(&dm->vertData, kind, mode, data, dm->numVerts);
}

void *DM_edge_layer_add(DerivedMesh *dm, int kind, int mode, void *data)
{
  return CustomData_add_layer_of_type(&dm->edgeData, kind, mode, data, dm->numEdges);
}

void *DM_face_layer_add(DerivedMesh *dm, int kind, int mode, void *data)
{
  return CustomData_add_layer_of_type(&dm->faceData, kind, mode, data, dm->numFaces);
}

// Reads the layer set directly and does not consult the vertElement slot, so an implementation's
// replacement for that slot has no effect here.
void *DM_vert_element(DerivedMesh *dm, int index, int kind)
{
  return CustomData_active_element(&dm->vertData, index, kind);
}

void *DM_edge_element(DerivedMesh *dm, int index, int kind)
{
  return CustomData_active_element(&dm->edgeData, index, kind);
}

void *DM_face_element(DerivedMesh *dm, int index, int kind)
{
  return CustomData_active_element(&dm->faceData, index, kind);
}

// Goes through the slot, so that arrays built on demand and an implementation's own version are
// reached. The edge and face versions do the same.
void *DM_vert_layer_array(DerivedMesh *dm, int kind)
{
  return dm->vertLayerArray(dm, kind);
}

void *DM_edge_layer_array(DerivedMesh *dm, int kind)
{
  return dm->edgeLayerArray(dm, kind);
}

void *DM_face_layer_array(DerivedMesh *dm, int kind)
{
  return dm->faceLayerArray(dm, kind);
}

void DM_vert_data_copy(DerivedMesh *source, DerivedMesh *dest, int source_index, int dest_index,
                       int count)
{
  // Both index ranges are the caller's to keep inside the two meshes; source_index counts in
  // source and dest_index in dest.
  CustomData_copy_elements(&source->vertData, &dest->vertData, source_index, dest_index, count);
}

void DM_edge_data_copy(DerivedMesh *source, DerivedMesh *dest, int source_index, int dest_index,
                       int count)
{
  CustomData_copy_elements(&source->edgeData, &dest->edgeData, source_index, dest_index, count);
}

void DM_face_data_copy(DerivedMesh *source, DerivedMesh *dest, int source_index, int dest_index,
                       int count)
{
  CustomData_copy_elements(&source->faceData, &dest->faceData, source_index, dest_index, count);
}

void DM_vert_data_free(DerivedMesh *dm, int index, int count)
{
  CustomData_release_elements(&dm->vertData, index, count);
}

void DM_face_data_free(DerivedMesh *dm, int index, int count)
{
  CustomData_release_elements(&dm->faceData, index, count);
}

void DM_vert_data_interp(DerivedMesh *source, DerivedMesh *dest, const int *source_indices,
                         const float *weights, int count, int dest_index)
{
  // Vertices have no corners, so there are no sub-weights to pass, unlike in DM_face_data_interp.
  CustomData_interp(&source->vertData, &dest->vertData, source_indices, weights, nullptr, count,
                    dest_index);
}

void DM_face_data_interp(DerivedMesh *source, DerivedMesh *dest, const int *source_indices,
                         const float *weights, const float *sub_weights, int count, int dest_index)
{
  CustomData_interp(&source->faceData, &dest->faceData, source_indices, weights, sub_weights, count,
                    dest_index);
}

void DM_face_corners_swap(DerivedMesh *dm, int index, const int order[4])
{
  const MFace *mf =
      static_cast<const MFace *>(CustomData_active_element(&dm->faceData, index, CDMFace));
  // A v4 of 0 marks a triangle, whose three corners are reordered. Without a face layer the face
  // is taken as a quad.
  const int corners = (mf && mf->v4 == 0) ? 3 : 4;
  CustomData_swap_corners(&dm->faceData, index, order, corners);
}

/* ---- Attributes and bounds ---- */

void DM_gpu_attributes_from_request(DerivedMesh *dm, const GPUAttributeRequest *request,
                                    DMVertexAttribs *attribs)
{
  std::memset(attribs, 0, sizeof(*attribs));

  /* UV and colour layers of an edit-mesh view live in the edit mesh, in block form. */
  CustomData *fdata = qke_editderived_face_data(dm);
  if (!fdata) {
    fdata = &dm->faceData;
  }

  /* A request never holds more than the record has room for, whatever its count says. */
  const int totlayer = std::min(request->totlayer, GPU_MAX_ATTRIBUTES);
  // The tangent layer is made before any slot is filled, so that the second loop finds it. One
  // layer serves every tangent entry, hence the break.
  for (int b = 0; b < totlayer; b++) {
    if (request->layer[b].type == CDTangent) {
      if (!CustomData_has_layer_type(&dm->faceData, CDTangent)) {
        DM_tangent_layer_add(dm);
      }
      break;
    }
  }

  for (int b = 0; b < totlayer; b++) {
    const GPUAttributeRequestEntry &entry = request->layer[b];
    if (entry.type == CDMTFace || entry.type == CDMCol) {
      // A named entry asks for that layer and an unnamed one for the active layer. A missing layer
      // is skipped and takes up no slot.
      const int layer = entry.name[0]
                            ? CustomData_index_of_named_layer(fdata, entry.type, entry.name)
                            : CustomData_index_of_active_layer(fdata, entry.type);
      if (layer == -1) {
        continue;
      }
      DMVertexAttrib *slot = nullptr;
      // There is room for eight UV and eight colour layers; further ones find no slot and are
      // dropped.
      if (entry.type == CDMTFace && attribs->tottface < 8) {
        slot = &attribs->tface[attribs->tottface++];
      } else if (entry.type == CDMCol && attribs->totmcol < 8) {
        slot = &attribs->mcol[attribs->totmcol++];
      }
      if (slot) {
        slot->array = fdata->layers[layer].data;
        slot->em_offset = fdata->layers[layer].offset;
        slot->glIndex = entry.glindex;
      }
    } else if (entry.type == CDTangent || entry.type == CDOrco) {
      // Tangents and orco come from the derived mesh's own sets, even when UVs and colours are
      // read from the edit mesh.
      CustomData *set = entry.type == CDTangent ? &dm->faceData : &dm->vertData;
      const int layer = CustomData_index_of_first_layer(set, entry.type);
      if (layer == -1) {
        continue;
      }
      // There is one slot for each of these two kinds, so a repeated entry overwrites the earlier
      // one and the count stays 1.
      DMVertexAttrib *slot = entry.type == CDTangent ? &attribs->tang : &attribs->orco;
      slot->array = set->layers[layer].data;
      slot->em_offset = set->layers[layer].offset;
      slot->glIndex = entry.glindex;
      (entry.type == CDTangent ? attribs->tottang : attribs->totorco) = 1;
    }
  }
}

// Stops at the first position that is not finite. A mesh without vertices passes.
bool DM_coords_finite(DerivedMesh *dm)
{
  const int count = dm->vertCount(dm);
  for (int i = 0; i < count; i++) {
    float co[3];
    dm->vertCo(dm, i, co);
    if (!QVI_v3_is_finite(co)) {
      return false;
    }
  }
  return true;
}

void DM_object_bound_box_set(Object *ob, DerivedMesh *dm)
{
  // The limits start inside out, so the first point taken in replaces both: x = 2 is below 1e30
  // and above -1e30.
  float min[3] = {1e30f, 1e30f, 1e30f};
  float max[3] = {-1e30f, -1e30f, -1e30f};
  dm->minMax(dm, min, max);
  // The box is allocated once, kept on the object and refilled by later calls.
  if (!ob->bb) {
    ob->bb = MEM_calloc_struct<BoundBox>("bb");
    if (!ob->bb) {
      return;
    }
  }
  QKE_boundbox_fill_min_max(ob->bb, min, max);
}
