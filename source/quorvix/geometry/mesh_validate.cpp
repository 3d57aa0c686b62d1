/* Partial visibility (a mesh with a hidden part keeps its full geometry aside), the check a
 * document reader runs on a mesh it has read, and the bound on corners that name no vertex. */
#include "QKE_mesh.h"

#include "QKE_customdata.h"

#include "QKE_report.h"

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

/* ---- Checking a mesh read from a document ----
 *
 * Element indices come straight from the file. Faces and edges naming a vertex outside the
 * vertex array are dropped (their layer elements moved down as when stripping loose faces), and
 * a partial-visibility record that names elements outside its own arrays is discarded. */

static const char *mesh_name(const Mesh *me)
{
  return me->id.name + 2;
}

/* Drops the elements for which is_bad(i, &bad_vertex) holds, compacting every layer of set;
 * reports the first one. Returns how many were dropped. */
template <typename IsBad>
static int drop_elements(const Mesh *me, CustomData *set, int *count, const char *what,
                         const char *what_plural, int totvert, ReportList *reports, IsBad is_bad)
{
  int kept = 0, dropped = 0, first = -1, first_vertex = 0;
  for (int a = 0; a < *count; a++) {
    int bad_vertex = 0;
    if (is_bad(a, &bad_vertex)) {
      if (dropped++ == 0) {
        first = a;
        first_vertex = bad_vertex;
      }
      CustomData_release_elements(set, a, 1);
      continue;
    }
    if (a != kept) {
      CustomData_copy_elements(set, set, a, kept, 1);
      CustomData_release_elements(set, a, 1);
    }
    kept++;
  }
  if (dropped) {
    QKE_report_list_add_formatted(
        reports, RPT_WARNING,
        "Mesh \"%s\": dropped %d of %d %s using a vertex outside its %d vertices (first: %s %d "
        "uses vertex %d)",
        mesh_name(me), dropped, *count, what_plural, totvert, what, first, first_vertex);
    *count = kept;
  }
  return dropped;
}

static bool index_outside(int index, int total)
{
  return index < 0 || index >= total;
}

static bool face_is_bad(const MFace *mf, int totvert, int *r_vertex)
{
  const int corners[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  for (int c : corners) {
    if (index_outside(c, totvert)) {
      *r_vertex = c;
      return true;
    }
  }
  return false;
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

/* Why the record cannot be used, or null when it can. */
static const char *partial_visibility_fault(const Mesh *me, const PartialVisibility *pv)
{
  if (pv->totvert < 0 || pv->totedge < 0 || pv->totface < 0) {
    return "negative element count";
  }
  if (pv->totvert < me->totvert || pv->totedge < me->totedge || pv->totface < me->totface) {
    return "fewer elements than the visible part";
  }
  if ((pv->totvert && !pv->vert_map) || (pv->totedge && !pv->old_edges) ||
      (pv->totface && !pv->old_faces)) {
    return "missing array";
  }
  const size_t available = me->mvert ? MEM_block_length(me->mvert) / sizeof(MVert) : 0;
  for (int i = 0; i < pv->totvert; i++) {
    if (pv->vert_map[i] < 0 || size_t(pv->vert_map[i]) >= available) {
      return "vertex map entry outside the vertex array";
    }
  }
  int bad_vertex = 0;
  for (int i = 0; i < pv->totedge; i++) {
    if (edge_is_bad(&pv->old_edges[i], pv->totvert, &bad_vertex)) {
      return "hidden edge using a vertex outside the full mesh";
    }
  }
  for (int i = 0; i < pv->totface; i++) {
    if (face_is_bad(&pv->old_faces[i], pv->totvert, &bad_vertex)) {
      return "hidden face using a vertex outside the full mesh";
    }
  }
  return nullptr;
}

static void release_tail(CustomData *set, int from, int to)
{
  if (to > from) {
    CustomData_release_elements(set, from, to - from);
  }
}

int QKE_mesh_validate_loaded(Mesh *me, ReportList *reports)
{
  int unchanged = 1;
  int *counts[3] = {&me->totvert, &me->totedge, &me->totface};
  for (int *count : counts) {
    if (*count < 0) {
      QKE_report_list_add_formatted(reports, RPT_WARNING,
                                    "Mesh \"%s\": element count %d is negative, set to 0",
                                    mesh_name(me), *count);
      *count = 0;
      unchanged = 0;
    }
  }
  QKE_mesh_refresh_layer_pointers(me);

  if (me->pv) {
    const char *fault = partial_visibility_fault(me, me->pv);
    if (fault) {
      QKE_report_list_add_formatted(reports, RPT_WARNING,
                                    "Mesh \"%s\": hidden part discarded (%s; %d vertices, %d "
                                    "edges, %d faces)",
                                    mesh_name(me), fault, me->pv->totvert, me->pv->totedge,
                                    me->pv->totface);
      PartialVisibility *pv = me->pv;
      /* The sets hold the full counts; what the hidden elements own goes with them. */
      release_tail(&me->vdata, me->totvert, pv->totvert);
      release_tail(&me->edata, me->totedge, pv->totedge);
      release_tail(&me->fdata, me->totface, pv->totface);
      free_optional(pv->vert_map);
      free_optional(pv->edge_map);
      free_optional(pv->old_faces);
      free_optional(pv->old_edges);
      MEM_free_block(pv);
      me->pv = nullptr;
      unchanged = 0;
    }
  }

  const int totvert = me->mvert ? me->totvert : 0;
  if (me->mface) {
    const MFace *faces = me->mface;
    if (drop_elements(
            me, &me->fdata, &me->totface, "face", "faces", totvert, reports,
            [&](int a, int *r_vertex) { return face_is_bad(&faces[a], totvert, r_vertex); })) {
      unchanged = 0;
    }
  }
  if (me->medge) {
    const MEdge *edges = me->medge;
    if (drop_elements(
            me, &me->edata, &me->totedge, "edge", "edges", totvert, reports,
            [&](int a, int *r_vertex) { return edge_is_bad(&edges[a], totvert, r_vertex); })) {
      unchanged = 0;
    }
  }
  return unchanged;
}

/* ---- Corners that name no vertex ---- */

int QKE_mesh_corners_bound(Mesh *me, MeshCornerFault *r_first)
{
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
