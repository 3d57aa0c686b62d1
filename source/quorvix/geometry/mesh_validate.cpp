/* Partial visibility (a mesh with a hidden part keeps its full geometry aside) and the bound on
 * corners that name no vertex. */
#include "QKE_mesh.h"

#include "QKE_customdata.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <span>

/* ---- Partial visibility ---- */

static void free_optional(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

/* Installs data as the element layer of type, taking ownership; false (data still the caller's)
 * when the layer could not be added. */
static bool set_element_layer(CustomData *set, int type, void *data, int count)
{
  if (!data) {
    return false;
  }
  return CustomData_add_layer_of_type(set, type, CD_ASSIGN, data, count) != nullptr;
}

void QKE_mesh_partial_visibility_revert(Object * /*ob*/, Mesh *me)
{
  PartialVisibility *pv = me->pv;
  if (!pv) {
    return;
  }
  const int totvert = std::max(pv->totvert, 0);
  MVert *verts = MEM_calloc_array<MVert>(size_t(totvert), "PMV revert verts");
  if (!verts) {
    return;
  }
  /* The vertex array holds every full vertex (visible ones first); a map entry outside it keeps
   * a zeroed vertex rather than reading past the array. */
  const size_t available = me->mvert ? MEM_block_length(me->mvert) / sizeof(MVert) : 0;
  for (int i = 0; i < totvert && pv->vert_map; i++) {
    const int index = pv->vert_map[i];
    if (index >= 0 && size_t(index) < available) {
      verts[i] = me->mvert[index];
    }
  }

  CustomData_remove_active_layer(&me->vdata, CDMVert, me->totvert);
  CustomData_remove_active_layer(&me->edata, CDMEdge, me->totedge);
  CustomData_remove_active_layer(&me->fdata, CDMFace, me->totface);
  if (!set_element_layer(&me->vdata, CDMVert, verts, totvert)) {
    MEM_free_block(verts);
  }
  if (set_element_layer(&me->edata, CDMEdge, pv->old_edges, pv->totedge)) {
    pv->old_edges = nullptr;
  }
  if (set_element_layer(&me->fdata, CDMFace, pv->old_faces, pv->totface)) {
    pv->old_faces = nullptr;
  }
  QKE_mesh_refresh_layer_pointers(me);
  me->totvert = pv->totvert;
  me->totedge = pv->totedge;
  me->totface = pv->totface;

  free_optional(pv->edge_map);
  pv->edge_map = nullptr;
  free_optional(pv->vert_map);
  pv->vert_map = nullptr;
}

void QKE_mesh_partial_visibility_clear(Object *ob, Mesh *me)
{
  if (!ob || !me->pv) {
    return;
  }
  QKE_mesh_partial_visibility_revert(ob, me);
  free_optional(me->pv->old_faces);
  free_optional(me->pv->old_edges);
  MEM_free_block(me->pv);
  me->pv = nullptr;
}

/* ---- Corners that name no vertex ---- */

static bool index_outside(int index, int total)
{
  return index < 0 || index >= total;
}

static bool edge_is_bad(const MEdge *med, int totvert, int *r_vertex)
{
  if (index_outside(med->v1, totvert)) {
    *r_vertex = med->v1;
    return true;
  }
  if (index_outside(med->v2, totvert)) {
    *r_vertex = med->v2;
    return true;
  }
  return false;
}

int QKE_mesh_corners_bound(Mesh *me, MeshCornerFault *r_first)
{
  me->flag &= ~ME_CORNERS_UNCHECKED;
  const int totvert = me->totvert;
  int bad = 0;
  const auto note = [&](const char *element, int index, int vertex) {
    if (bad++ == 0 && r_first) {
      *r_first = {element, index, vertex};
    }
  };
  if (me->medge) {
    const int count = std::min<int>(me->totedge, int(MEM_block_length(me->medge) / sizeof(MEdge)));
    int index = 0;
    for (MEdge &edge : std::span(me->medge, size_t(std::max(count, 0)))) {
      int vertex = 0;
      if (edge_is_bad(&edge, totvert, &vertex)) {
        note("edge", index, vertex);
        edge.v1 = edge.v2 = 0;
      }
      index++;
    }
  }
  if (me->mface) {
    const int count = std::min<int>(me->totface, int(MEM_block_length(me->mface) / sizeof(MFace)));
    int index = 0;
    for (MFace &face : std::span(me->mface, size_t(std::max(count, 0)))) {
      /* v4 0 marks a triangle, so it names no vertex. */
      const int corners[4] = {face.v1, face.v2, face.v3, face.v4};
      for (int c = 0; c < (face.v4 != 0 ? 4 : 3); c++) {
        if (index_outside(corners[c], totvert)) {
          note("face", index, corners[c]);
          face.v1 = face.v2 = face.v3 = face.v4 = 0;
          break;
        }
      }
      index++;
    }
  }
  if (totvert == 0 && me->edata.totlayer > 0 && me->totedge > 0) {
    CustomData_release_set(&me->edata, me->totedge);
    me->totedge = 0;
    me->medge = nullptr;
  }
  if (totvert == 0 && me->fdata.totlayer > 0 && me->totface > 0) {
    CustomData_release_set(&me->fdata, me->totface);
    me->totface = 0;
    me->mface = nullptr;
    me->mtface = nullptr;
    me->mcol = nullptr;
  }
  return bad;
}
