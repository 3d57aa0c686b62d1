/*
 * Presents an edit mesh, whose elements live in linked lists, through the function slots of a
 * DerivedMesh. The create function counts the elements, fills the slots, borrows the edit mesh and
 * takes over an optional array of deformed positions, from which it computes normals. Code that
 * needs vertex indices in bulk first numbers the vertices in their shared scratch word tmp.l, and
 * the position and normal getters index the deformed arrays through that word. The copy functions
 * read the edit elements themselves, while iteration and bounds use the deformed positions when
 * there are any.
 */
#include "QKE_editderivedmesh.h"

#include "QKE_mesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include "derivedmesh_intern.h"
#include "editderivedmesh_intern.h"
#include "mesh_intern.h"

#include <cstring>

static EditMeshVert *first_vert(EditMesh *em)
{
  return static_cast<EditMeshVert *>(em->verts.first);
}

static EditMeshEdge *first_edge(EditMesh *em)
{
  return static_cast<EditMeshEdge *>(em->edges.first);
}

static EditMeshFace *first_face(EditMesh *em)
{
  return static_cast<EditMeshFace *>(em->faces.first);
}

/* The element at list position index, or null past the end. */
template <typename T> static T *element_at(T *first, int index)
{
  // In a list of three, index 2 takes two steps to the last element, and index 3 takes a third
  // step and ends on null. A negative index takes no step, so the return has to turn it into null
  // itself.
  T *link = first;
  for (int i = 0; link && i < index; i++) {
    link = link->next;
  }
  return index < 0 ? nullptr : link;
}

template <typename T> static int list_length(T *first)
{
  int count = 0;
  for (T *link = first; link; link = link->next) {
    count++;
  }
  return count;
}

/* The list position of a vertex without touching scratch words; 0 when it is not in the list. */
static int vert_position(EditMesh *em, const EditMeshVert *target)
{
  // Searching costs a walk of the list per corner, the price of leaving tmp.l alone. The array
  // copies number all vertices once instead. The fallback of 0 is also the position of the first
  // vertex, so a caller cannot tell the two apart.
  int i = 0;
  for (EditMeshVert *eve = first_vert(em); eve; eve = eve->next, i++) {
    if (eve == target) {
      return i;
    }
  }
  return 0;
}

// Numbers start at 0 in list order, the order of positions and vertNormals. They go stale when the
// list changes or tmp.l is written for another purpose, so the users in this module renumber at
// the start of each pass.
void qke_emdm_number_verts(EditMesh *em)
{
  intptr_t i = 0;
  for (EditMeshVert *eve = first_vert(em); eve; eve = eve->next) {
    eve->tmp.l = i++;
  }
}

// The presence of positions is the switch for all three getters. The normal arrays are not tested
// on their own, because creation fails when they cannot be computed. The pointer returned leads
// into the deformed array or into the edit element, so it lasts no longer than its owner.
const float *qke_emdm_vert_co(const EditMeshDerivedMesh *emdm, const EditMeshVert *eve)
{
  return emdm->positions ? emdm->positions[eve->tmp.l] : eve->co;
}

const float *qke_emdm_vert_no(const EditMeshDerivedMesh *emdm, const EditMeshVert *eve)
{
  return emdm->positions ? emdm->vertNormals[eve->tmp.l] : eve->no;
}

// Faces carry no number of their own, so i must be the list position of efa. Callers therefore
// advance i for the faces they skip as well.
const float *qke_emdm_face_no(const EditMeshDerivedMesh *emdm, const EditMeshFace *efa, int i)
{
  return emdm->positions ? emdm->faceNormals[i] : efa->n;
}

/* ---- Element access ---- */

static int emdm_vert_count(DerivedMesh *dm)
{
  // Walks the list on each call and so follows later edits to the mesh, while the counts given to
  // DM_setup stay those of creation time.
  return list_length(first_vert(qke_emdm_of(dm)->editMesh));
}

static int emdm_edge_count(DerivedMesh *dm)
{
  return list_length(first_edge(qke_emdm_of(dm)->editMesh));
}

static int emdm_face_count(DerivedMesh *dm)
{
  return list_length(first_face(qke_emdm_of(dm)->editMesh));
}

/* Fills everything but flag. */
static void fill_vert(const EditMeshVert *eve, MVert *mv)
{
  QVI_v3_copy(mv->co, eve->co);
  for (int c = 0; c < 3; c++) {
    mv->no[c] = qke_normal_to_short(eve->no[c]);
  }
  mv->mat_nr = 0;
  mv->bweight = qke_unit_to_byte(eve->bweight);
}

// The vertex indices are parameters because the two copy paths find them differently: by search
// for a single edge, from tmp.l for the whole array.
static void fill_edge(const EditMeshEdge *eed, int v1, int v2, MEdge *med)
{
  med->v1 = v1;
  med->v2 = v2;
  med->crease = qke_unit_to_byte(eed->crease);
  med->bweight = qke_unit_to_byte(eed->bweight);
  med->flag = ME_EDGE_DRAW | ME_EDGE_RENDER;
  if (eed->seam) {
    med->flag |= ME_EDGE_SEAM;
  }
  if (eed->sharp) {
    med->flag |= ME_EDGE_SHARP;
  }
}

static void fill_face(const EditMeshFace *efa, const int corners[4], MFace *mf)
{
  mf->v1 = corners[0];
  mf->v2 = corners[1];
  mf->v3 = corners[2];
  mf->v4 = efa->v4 ? corners[3] : 0;
  mf->mat_nr = efa->mat_nr;
  mf->flag = char(efa->flag);
  mf->edcode = 0;
  // A stored v4 of 0 also stands for a triangle, so a quad with corners 5, 6, 7, 0 looks like one
  // in the record alone. The explicit count of 4 tells the reorder call that the last corner is
  // real.
  QKE_mesh_reorder_face_indices(mf, nullptr, 0, efa->v4 ? 4 : 3);
}

static void emdm_copy_vert(DerivedMesh *dm, int index, MVert *r_vert)
{
  const EditMeshVert *eve = element_at(first_vert(qke_emdm_of(dm)->editMesh), index);
  // With an index out of range the caller's record stays untouched, and no error is reported; the
  // edge and face copies do the same.
  if (eve) {
    fill_vert(eve, r_vert);
  }
}

static void emdm_copy_edge(DerivedMesh *dm, int index, MEdge *r_edge)
{
  EditMesh *em = qke_emdm_of(dm)->editMesh;
  const EditMeshEdge *eed = element_at(first_edge(em), index);
  if (eed) {
    fill_edge(eed, vert_position(em, eed->v1), vert_position(em, eed->v2), r_edge);
  }
}

static void emdm_copy_face(DerivedMesh *dm, int index, MFace *r_face)
{
  EditMesh *em = qke_emdm_of(dm)->editMesh;
  const EditMeshFace *efa = element_at(first_face(em), index);
  if (!efa) {
    return;
  }
  const int corners[4] = {vert_position(em, efa->v1), vert_position(em, efa->v2),
                          vert_position(em, efa->v3), efa->v4 ? vert_position(em, efa->v4) : 0};
  fill_face(efa, corners, r_face);
}

static void emdm_copy_vert_array(DerivedMesh *dm, MVert *r_verts)
{
  MVert *mv = r_verts;
  for (const EditMeshVert *eve = first_vert(qke_emdm_of(dm)->editMesh); eve; eve = eve->next) {
    fill_vert(eve, mv);
    // Cleared in the array copy alone; emdm_copy_vert leaves the flag of the caller's record as it
    // was.
    mv->flag = 0;
    mv++;
  }
}

static void emdm_copy_edge_array(DerivedMesh *dm, MEdge *r_edges)
{
  EditMesh *em = qke_emdm_of(dm)->editMesh;
  // Must come before the loop, which writes tmp.l out as the indices of the edge ends. The
  // caller's array needs room for every edge in the list.
  qke_emdm_number_verts(em);
  MEdge *med = r_edges;
  for (const EditMeshEdge *eed = first_edge(em); eed; eed = eed->next) {
    fill_edge(eed, int(eed->v1->tmp.l), int(eed->v2->tmp.l), med++);
  }
}

static void emdm_copy_face_array(DerivedMesh *dm, MFace *r_faces)
{
  EditMesh *em = qke_emdm_of(dm)->editMesh;
  qke_emdm_number_verts(em);
  MFace *mf = r_faces;
  for (const EditMeshFace *efa = first_face(em); efa; efa = efa->next) {
    const int corners[4] = {int(efa->v1->tmp.l), int(efa->v2->tmp.l), int(efa->v3->tmp.l),
                            efa->v4 ? int(efa->v4->tmp.l) : 0};
    fill_face(efa, corners, mf++);
  }
}

/* UV and colour layers are built from the edit mesh's blocks on first request and kept as
 * temporary layers until the next release. */
static void *emdm_face_layer_array(DerivedMesh *dm, int kind)
{
  if (kind == CDMFace) {
    return dm->faceArray(dm);
  }
  // A layer already on the derived mesh is returned as it is, so a second request does not rebuild
  // it or pick up later changes to the edit mesh.
  if (void *data = CustomData_active_layer_data(&dm->faceData, kind)) {
    return data;
  }
  EditMesh *em = qke_emdm_of(dm)->editMesh;
  if ((kind != CDMTFace && kind != CDMCol) || !CustomData_has_layer_type(&em->fdata, kind)) {
    return nullptr;
  }
  char *data = static_cast<char *>(
      CustomData_add_layer_of_type(&dm->faceData, kind, CD_ZEROED, nullptr, dm->numFaces));
  if (!data) {
    return nullptr;
  }
  CustomData_set_layer_flag_bits(&dm->faceData, kind, CD_FLAG_NOCOPY | CD_FLAG_TEMPORARY);
  const size_t size = size_t(CustomData_type_size(kind));
  int i = 0;
  // The array was sized from numFaces, the count at creation, so the walk stops there even if the
  // list has grown since. A face without an element keeps the zeroes of CD_ZEROED.
  for (EditMeshFace *efa = first_face(em); efa && i < dm->numFaces; efa = efa->next, i++) {
    const void *element = CustomData_block_active_element(&em->fdata, efa->data, kind);
    if (element) {
      std::memcpy(data + size * size_t(i), element, size);
    }
  }
  return data;
}

/* ---- Iteration and bounds ---- */

static void emdm_foreach_mapped_vert(DerivedMesh *dm, DMMappedVertFn fn, void *user)
{
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  qke_emdm_number_verts(emdm->editMesh);
  int i = 0;
  for (const EditMeshVert *eve = first_vert(emdm->editMesh); eve; eve = eve->next, i++) {
    fn(user, i, qke_emdm_vert_co(emdm, eve), qke_emdm_vert_no(emdm, eve), nullptr);
  }
}

static void emdm_foreach_mapped_edge(DerivedMesh *dm, DMMappedEdgeFn fn, void *user)
{
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  qke_emdm_number_verts(emdm->editMesh);
  int i = 0;
  for (const EditMeshEdge *eed = first_edge(emdm->editMesh); eed; eed = eed->next, i++) {
    fn(user, i, qke_emdm_vert_co(emdm, eed->v1), qke_emdm_vert_co(emdm, eed->v2));
  }
}

static void emdm_foreach_mapped_face_centre(DerivedMesh *dm, DMMappedFaceCentreFn fn, void *user)
{
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  qke_emdm_number_verts(emdm->editMesh);
  int i = 0;
  for (const EditMeshFace *efa = first_face(emdm->editMesh); efa; efa = efa->next, i++) {
    // The centre is the mean of the corners. A quad at (0,0,0), (4,0,0), (4,4,0), (0,4,0) sums to
    // (8,8,0), and the factor 0.25 gives (2,2,0).
    float centre[3];
    QVI_v3_add(centre, qke_emdm_vert_co(emdm, efa->v1), qke_emdm_vert_co(emdm, efa->v2));
    QVI_v3_add(centre, centre, qke_emdm_vert_co(emdm, efa->v3));
    if (efa->v4) {
      QVI_v3_add(centre, centre, qke_emdm_vert_co(emdm, efa->v4));
      QVI_v3_scale(centre, centre, 0.25f);
    } else {
      QVI_v3_scale(centre, centre, 0.33333334f);
    }
    fn(user, i, centre, qke_emdm_face_no(emdm, efa, i));
  }
}

static void emdm_min_max(DerivedMesh *dm, float min[3], float max[3])
{
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  // An empty mesh gets a box of zeroes. Otherwise min and max are not reset before the walk, so
  // the caller must have set them to starting values.
  if (!emdm->editMesh->verts.first) {
    QVI_v3_zero(min);
    QVI_v3_zero(max);
    return;
  }
  qke_emdm_number_verts(emdm->editMesh);
  for (const EditMeshVert *eve = first_vert(emdm->editMesh); eve; eve = eve->next) {
    QVI_v3_minmax(min, max, qke_emdm_vert_co(emdm, eve));
  }
}

/* ---- Life cycle ---- */

static void free_optional(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

static int emdm_release(DerivedMesh *dm)
{
  // A zero answer means the derived mesh stays in use, so neither the arrays nor the struct may be
  // freed yet.
  if (!DM_release_data(dm)) {
    return 0;
  }
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  // Normals exist only together with positions. Either array can still be null here, when
  // emdm_compute_normals ran out of memory and creation backs out through this function. The edit
  // mesh is borrowed and stays.
  if (emdm->positions) {
    MEM_free_block(emdm->positions);
    free_optional(emdm->vertNormals);
    free_optional(emdm->faceNormals);
  }
  MEM_free_block(emdm);
  return 1;
}

CustomData *qke_editderived_face_data(DerivedMesh *dm)
{
  // The release slot serves as a type tag: create installs emdm_release, and the cast below is
  // valid only for a mesh that carries it.
  if (dm->release != emdm_release) {
    return nullptr;
  }
  return &qke_emdm_of(dm)->editMesh->fdata;
}

/* Face normals of the deformed positions, summed unweighted into their corners' vertex normals;
 * a vertex whose sum vanishes (no face, or cancelling ones) takes its normalised position. */
static bool emdm_compute_normals(EditMeshDerivedMesh *emdm)
{
  EditMesh *em = emdm->editMesh;
  const int numVerts = emdm->dm.numVerts;
  const int numFaces = emdm->dm.numFaces;
  // The vertex array has to start at zero because face normals are added into it. On failure,
  // whichever block was obtained stays in the struct for emdm_release to free.
  emdm->vertNormals = MEM_calloc_array<float[3]>(size_t(numVerts), "emdm_vno");
  emdm->faceNormals = MEM_calloc_array<float[3]>(size_t(numFaces), "emdm_vno");
  if (!emdm->vertNormals || !emdm->faceNormals) {
    return false;
  }
  qke_emdm_number_verts(em);
  float(*positions)[3] = emdm->positions;
  int i = 0;
  for (const EditMeshFace *efa = first_face(em); efa; efa = efa->next, i++) {
    float *no = emdm->faceNormals[i];
    if (efa->v4) {
      QVI_v3_quad_normal(no, positions[efa->v1->tmp.l], positions[efa->v2->tmp.l],
                         positions[efa->v3->tmp.l], positions[efa->v4->tmp.l]);
    } else {
      QVI_v3_tri_normal(no, positions[efa->v1->tmp.l], positions[efa->v2->tmp.l],
                        positions[efa->v3->tmp.l]);
    }
    const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (const EditMeshVert *eve : corners) {
      if (eve) {
        float *vno = emdm->vertNormals[eve->tmp.l];
        QVI_v3_add(vno, vno, no);
      }
    }
  }
  for (int v = 0; v < numVerts; v++) {
    // Runs after the last face, when the sums are complete. A vertex between faces with normals
    // (0,0,1) and (0,1,0) holds (0,1,1) here, whatever the size of the faces, and ends as about
    // (0, 0.707, 0.707).
    qke_vertex_normal_finish(emdm->vertNormals[v], positions[v]);
  }
  return true;
}

// Ownership of positions passes in whatever the outcome: it is freed at once if the struct cannot
// be allocated, and by emdm_release otherwise. It must be null or a guarded block with one
// coordinate per vertex in list order.
DerivedMesh *QKE_editmesh_derived_create(EditMesh *em, float (*positions)[3])
{
  EditMeshDerivedMesh *emdm = MEM_calloc_struct<EditMeshDerivedMesh>("emdm");
  if (!emdm) {
    free_optional(positions);
    return nullptr;
  }
  DerivedMesh *dm = &emdm->dm;
  DM_setup(dm, DM_KIND_EDITMESH, list_length(first_vert(em)), list_length(first_edge(em)),
           list_length(first_face(em)));
  dm->vertCount = emdm_vert_count;
  dm->edgeCount = emdm_edge_count;
  dm->faceCount = emdm_face_count;
  dm->copyVert = emdm_copy_vert;
  dm->copyEdge = emdm_copy_edge;
  dm->copyFace = emdm_copy_face;
  dm->copyVertArray = emdm_copy_vert_array;
  dm->copyEdgeArray = emdm_copy_edge_array;
  dm->copyFaceArray = emdm_copy_face_array;
  dm->faceLayerArray = emdm_face_layer_array;
  dm->forEachMappedVert = emdm_foreach_mapped_vert;
  dm->forEachMappedEdge = emdm_foreach_mapped_edge;
  dm->forEachMappedFaceCentre = emdm_foreach_mapped_face_centre;
  dm->minMax = emdm_min_max;
  dm->release = emdm_release;
  qke_emdm_set_draw_slots(dm);
  emdm->editMesh = em;
  emdm->positions = positions;

  // Moves the deform weights from the per-vertex blocks into a layer indexed by list position. If
  // the layer cannot be added, the mesh is still returned, without weights.
  if (CustomData_has_layer_type(&em->vdata, CDMDeformVert) &&
      DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr)) {
    int n = 0;
    for (EditMeshVert *eve = first_vert(em); eve; eve = eve->next, n++) {
      CustomData_set_active_element(
          &dm->vertData, n, CDMDeformVert,
          CustomData_block_active_element(&em->vdata, eve->data, CDMDeformVert));
    }
  }

  // By now the release slot, editMesh and positions are set, so a failure can be undone with a
  // plain release, which frees positions too.
  if (positions && !emdm_compute_normals(emdm)) {
    dm->release(dm);
    return nullptr;
  }
  return dm;
}
