/*
 * Implements the derived mesh that keeps vertices, edges and faces in custom-data layers. Each
 * constructor gets its object and function table from cddm_create, sets counts and layers, then
 * caches the three element arrays in verts, edges and faces, through which the accessors and
 * operations work. Those cached pointers must be refreshed whenever a layer is added, replaced or
 * given its own copy. CDDM_from_mesh refers to the mesh's arrays instead of copying them, so the
 * vertex-writing operations take their own copy first. Original-index layers link elements back to
 * their source for the mapped iterators, where -1 means no source.
 */
#include "QKE_cdderivedmesh.h"

#include "QKE_mesh.h"
#include "QKE_subsurf.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_edgehash.h"
#include "QVI_math_vector.h"
#include "QVI_pbvh.h"

#include "cdderivedmesh_intern.h"
#include "mesh_intern.h"

#include <algorithm>
#include <cstring>


// The cast relies on the DerivedMesh lying at the very start of CDDerivedMesh, and on dm having
// been made by cddm_create; a mesh of another kind must not be passed.
static CDDerivedMesh *cddm_of(DerivedMesh *dm)
{
  return reinterpret_cast<CDDerivedMesh *>(dm);
}

// Looks up the active layer of each type, so the cache follows whatever the custom data holds now.
// An outdated cache would keep reading an array that its layer no longer uses.
static void cddm_refresh_pointers(CDDerivedMesh *cddm)
{
  DerivedMesh *dm = &cddm->dm;
  cddm->verts = static_cast<MVert *>(CustomData_active_layer_data(&dm->vertData, CDMVert));
  cddm->edges = static_cast<MEdge *>(CustomData_active_layer_data(&dm->edgeData, CDMEdge));
  cddm->faces = static_cast<MFace *>(CustomData_active_layer_data(&dm->faceData, CDMFace));
}

/* The original index of element i, or i without an index layer. */
static int orig_index(const int *index, int i)
{
  // A stored -1 is passed through unchanged, and the iterators test for it. Without a layer the
  // result is i itself, so no element is skipped.
  return index ? index[i] : i;
}

/* ---- Element access ---- */

static int cddm_vert_count(DerivedMesh *dm)
{
  // The counts come from dm rather than from the layers, so a truncation shows here at once.
  return dm->numVerts;
}

static int cddm_edge_count(DerivedMesh *dm)
{
  return dm->numEdges;
}

static int cddm_face_count(DerivedMesh *dm)
{
  return dm->numFaces;
}

// The three single-element copies do not check index; it must lie between 0 and the element count
// less one.
static void cddm_copy_vert(DerivedMesh *dm, int index, MVert *r_vert)
{
  *r_vert = cddm_of(dm)->verts[index];
}

static void cddm_copy_edge(DerivedMesh *dm, int index, MEdge *r_edge)
{
  *r_edge = cddm_of(dm)->edges[index];
}

static void cddm_copy_face(DerivedMesh *dm, int index, MFace *r_face)
{
  *r_face = cddm_of(dm)->faces[index];
}

// Leaves dest untouched when there is nothing to copy or no layer, so memcpy is not called with a
// null source. Otherwise dest must have room for count records.
template <typename T> static void copy_records(T *dest, const T *source, int count)
{
  if (count > 0 && source) {
    std::memcpy(dest, source, sizeof(T) * size_t(count));
  }
}

static void cddm_copy_vert_array(DerivedMesh *dm, MVert *r_verts)
{
  copy_records(r_verts, cddm_of(dm)->verts, dm->numVerts);
}

static void cddm_copy_edge_array(DerivedMesh *dm, MEdge *r_edges)
{
  copy_records(r_edges, cddm_of(dm)->edges, dm->numEdges);
}

static void cddm_copy_face_array(DerivedMesh *dm, MFace *r_faces)
{
  copy_records(r_faces, cddm_of(dm)->faces, dm->numFaces);
}

static void cddm_vert_co(DerivedMesh *dm, int index, float r_co[3])
{
  QVI_v3_copy(r_co, cddm_of(dm)->verts[index].co);
}

static void cddm_copy_vert_cos(DerivedMesh *dm, float (*r_cos)[3])
{
  const MVert *verts = cddm_of(dm)->verts;
  for (int i = 0; i < dm->numVerts; i++) {
    QVI_v3_copy(r_cos[i], verts[i].co);
  }
}

static void cddm_vert_normal(DerivedMesh *dm, int index, float r_no[3])
{
  const short *no = cddm_of(dm)->verts[index].no;
  for (int i = 0; i < 3; i++) {
    // Stored normals are shorts in which 32767 stands for 1.0: 16384 gives about 0.50002, and
    // -32767 gives exactly -1.
    r_no[i] = no[i] / 32767.0f;
  }
}

// With vertices present, min and max are not reset before the loop, so the caller must start them
// off and can carry one box over several meshes. A mesh without vertices overwrites both with zero
// instead.
static void cddm_min_max(DerivedMesh *dm, float min[3], float max[3])
{
  const CDDerivedMesh *cddm = cddm_of(dm);
  if (dm->numVerts <= 0 || !cddm->verts) {
    QVI_v3_zero(min);
    QVI_v3_zero(max);
    return;
  }
  for (int i = 0; i < dm->numVerts; i++) {
    QVI_v3_minmax(min, max, cddm->verts[i].co);
  }
}

/* ---- Mapped iteration ---- */

static void cddm_foreach_mapped_vert(DerivedMesh *dm, DMMappedVertFn fn, void *user)
{
  // The callback receives the original index, not the position in this mesh, so it may see one
  // index several times when several vertices come from the same source. Its fourth argument is
  // null because the normal is handed over as shorts in the fifth.
  const MVert *verts = cddm_of(dm)->verts;
  const int *index = static_cast<const int *>(dm->vertLayerArray(dm, CDOrigIndex));
  for (int i = 0; i < dm->numVerts; i++) {
    const int orig = orig_index(index, i);
    if (orig == -1) {
      continue;
    }
    fn(user, orig, verts[i].co, nullptr, verts[i].no);
  }
}

static void cddm_foreach_mapped_edge(DerivedMesh *dm, DMMappedEdgeFn fn, void *user)
{
  const CDDerivedMesh *cddm = cddm_of(dm);
  const int *index = static_cast<const int *>(dm->edgeLayerArray(dm, CDOrigIndex));
  for (int i = 0; i < dm->numEdges; i++) {
    const int orig = orig_index(index, i);
    if (orig == -1) {
      continue;
    }
    // The end points are looked up with the edge's own vertex indices, which count in this mesh;
    // only the index reported to the callback refers to the source.
    const MEdge *med = &cddm->edges[i];
    fn(user, orig, cddm->verts[med->v1].co, cddm->verts[med->v2].co);
  }
}

static void cddm_foreach_mapped_face_centre(DerivedMesh *dm, DMMappedFaceCentreFn fn, void *user)
{
  const CDDerivedMesh *cddm = cddm_of(dm);
  const int *index = static_cast<const int *>(dm->faceLayerArray(dm, CDOrigIndex));
  for (int i = 0; i < dm->numFaces; i++) {
    const int orig = orig_index(index, i);
    if (orig == -1) {
      continue;
    }
    // The centre is the plain average of the corners: a quad at (0,0), (2,0), (2,2), (0,2) sums to
    // (4,4), and times 0.25 gives (1,1). A v4 of 0 means a triangle, so vertex 0 can never be read
    // as a fourth corner.
    const MFace *mf = &cddm->faces[i];
    float centre[3], no[3];
    QVI_v3_add(centre, cddm->verts[mf->v1].co, cddm->verts[mf->v2].co);
    QVI_v3_add(centre, centre, cddm->verts[mf->v3].co);
    if (mf->v4) {
      QVI_v3_add(centre, centre, cddm->verts[mf->v4].co);
      QVI_v3_scale(centre, centre, 0.25f);
    } else {
      QVI_v3_scale(centre, centre, 0.33333334f);
    }
    qke_mesh_face_normal(cddm->verts, mf, no);
    fn(user, orig, centre, no);
  }
}

/* ---- Maps over the object's mesh ---- */

static ListBase *cddm_vert_face_map(Object *ob, DerivedMesh *dm)
{
  // The map is built on the first request from the faces of the object's mesh, not from this
  // derived mesh's own, so its indices are those of the mesh. It is then kept until cddm_release;
  // later changes to the mesh's faces do not rebuild it.
  CDDerivedMesh *cddm = cddm_of(dm);
  Mesh *me = QKE_object_mesh_data(ob);
  if (!me) {
    return nullptr;
  }
  if (!cddm->faceMap && me->mface) {
    QKE_vert_face_map_create(&cddm->faceMap, &cddm->faceMapMem, me->mface, me->totvert,
                             me->totface);
  }
  return cddm->faceMap;
}

static PBVH *cddm_sculpt_pbvh(Object *ob, DerivedMesh *dm)
{
  // Without an object the cached hierarchy is forgotten; without a sculpt session null is returned
  // but the cache stays. A hierarchy already held by the session replaces the cached one, so a new
  // one is built only when neither exists.
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!ob) {
    cddm->pbvh = nullptr;
    return nullptr;
  }
  if (!ob->sculpt) {
    return nullptr;
  }
  if (QKE_derivedmesh_hooks.sculptsession_pbvh) {
    if (PBVH *held = QKE_derivedmesh_hooks.sculptsession_pbvh(ob->sculpt)) {
      cddm->pbvh = held;
    }
  }
  Mesh *me = QKE_object_mesh_data(ob);
  /* The session owns the hierarchy: without a way to hand it over, build none. */
  if (!cddm->pbvh && me && QKE_subsurf_hooks.sculptsession_pbvh_set) {
    PBVH *pbvh = QVI_pbvh_new();
    // A failed build is freed here because the session has not received it yet. The cache then
    // stays null, and the next call tries again.
    if (pbvh && !QVI_pbvh_build_mesh(pbvh, me->mface, me->mvert, me->totface, me->totvert)) {
      QVI_pbvh_free(pbvh);
      pbvh = nullptr;
    }
    if (pbvh) {
      QKE_subsurf_hooks.sculptsession_pbvh_set(ob->sculpt, pbvh);
    }
    cddm->pbvh = pbvh;
  }
  return cddm->pbvh;
}

static int cddm_release(DerivedMesh *dm)
{
  // A zero result means the mesh stays alive, so nothing of its own may be freed yet. After that
  // only the face map's two blocks and the struct remain; the hierarchy is left alone because the
  // sculpt session owns it.
  if (!DM_release_data(dm)) {
    return 0;
  }
  CDDerivedMesh *cddm = cddm_of(dm);
  if (cddm->faceMap) {
    MEM_free_block(cddm->faceMap);
  }
  if (cddm->faceMapMem) {
    MEM_free_block(cddm->faceMapMem);
  }
  MEM_free_block(cddm);
  return 1;
}

/* ---- Construction ---- */

static CDDerivedMesh *cddm_create(const char *tag)
{
  // The memory must be zeroed: the face map and the hierarchy are built on demand when their
  // pointers are null, and cddm_release frees only map blocks that are set. The result has no
  // counts or layers yet; the caller adds them.
  CDDerivedMesh *cddm =
      static_cast<CDDerivedMesh *>(MEM_alloc_block_zeroed(sizeof(CDDerivedMesh), tag));
  if (!cddm) {
    return nullptr;
  }
  DerivedMesh *dm = &cddm->dm;
  // The defaults go in first, since setting them later would replace the functions assigned below.
  DM_default_ops_set(dm);
  dm->vertCount = cddm_vert_count;
  dm->edgeCount = cddm_edge_count;
  dm->faceCount = cddm_face_count;
  dm->copyVert = cddm_copy_vert;
  dm->copyEdge = cddm_copy_edge;
  dm->copyFace = cddm_copy_face;
  dm->copyVertArray = cddm_copy_vert_array;
  dm->copyEdgeArray = cddm_copy_edge_array;
  dm->copyFaceArray = cddm_copy_face_array;
  dm->forEachMappedVert = cddm_foreach_mapped_vert;
  dm->forEachMappedEdge = cddm_foreach_mapped_edge;
  dm->forEachMappedFaceCentre = cddm_foreach_mapped_face_centre;
  dm->minMax = cddm_min_max;
  dm->vertCo = cddm_vert_co;
  dm->copyVertCos = cddm_copy_vert_cos;
  dm->vertNormal = cddm_vert_normal;
  dm->vertFaceMap = cddm_vert_face_map;
  dm->sculptPBVH = cddm_sculpt_pbvh;
  cddm_set_draw_ops(dm);
  dm->release = cddm_release;
  return cddm;
}

// Reads the counts from dm, so the setup call that stores them must come first.
static void add_zeroed_element_layers(DerivedMesh *dm)
{
  CustomData_add_layer_of_type(&dm->vertData, CDMVert, CD_ZEROED, nullptr, dm->numVerts);
  CustomData_add_layer_of_type(&dm->edgeData, CDMEdge, CD_ZEROED, nullptr, dm->numEdges);
  CustomData_add_layer_of_type(&dm->faceData, CDMFace, CD_ZEROED, nullptr, dm->numFaces);
}

DerivedMesh *CDDM_new(int numVerts, int numEdges, int numFaces)
{
  CDDerivedMesh *cddm = cddm_create("CDDM_new dm");
  if (!cddm) {
    return nullptr;
  }
  DerivedMesh *dm = &cddm->dm;
  DM_setup(dm, DM_KIND_CDDM, numVerts, numEdges, numFaces);
  // Zeroed index layers claim source element 0 for every element, not "no source". A caller that
  // uses mapped iteration must fill them in, as CDDM_from_editmesh does, or write -1.
  CustomData_add_layer_of_type(&dm->vertData, CDOrigIndex, CD_ZEROED, nullptr, numVerts);
  CustomData_add_layer_of_type(&dm->edgeData, CDOrigIndex, CD_ZEROED, nullptr, numEdges);
  CustomData_add_layer_of_type(&dm->faceData, CDOrigIndex, CD_ZEROED, nullptr, numFaces);
  add_zeroed_element_layers(dm);
  cddm_refresh_pointers(cddm);
  return dm;
}

DerivedMesh *CDDM_from_mesh(Mesh *me, Object * /*ob*/)
{
  CDDerivedMesh *cddm = cddm_create("CDDM_from_mesh dm");
  if (!cddm) {
    return nullptr;
  }
  DerivedMesh *dm = &cddm->dm;
  DM_setup(dm, DM_KIND_CDDM, me->totvert, me->totedge, me->totface);
  // Elements correspond one to one with the mesh's. No index layer is added here, so unless the
  // mesh brings one along, the mapped iterators report each element's own position.
  dm->topologyUnchanged = 1;
  // The layers are references, so the mesh's arrays must outlive this derived mesh, and a write
  // without taking a copy first would change the mesh itself.
  CustomData_merge_layers(&me->vdata, &dm->vertData, CD_MASK_MESH_NO_DISPS, CD_REFERENCE,
                          me->totvert);
  CustomData_merge_layers(&me->edata, &dm->edgeData, CD_MASK_MESH_NO_DISPS, CD_REFERENCE,
                          me->totedge);
  CustomData_merge_layers(&me->fdata, &dm->faceData, CD_MASK_MESH_NO_DISPS, CD_REFERENCE,
                          me->totface);
  cddm_refresh_pointers(cddm);
  return dm;
}

template <typename T> static int list_length(const ListBase *list)
{
  int count = 0;
  for (const T *link = static_cast<const T *>(list->first); link; link = link->next) {
    count++;
  }
  return count;
}

// Converts the linked lists into arrays in list order. The edit mesh serves as scratch space on
// the way: tmp.l of its vertices and mark1 of its edges are overwritten, so no caller may keep
// values there.
DerivedMesh *CDDM_from_editmesh(EditMesh *em, Mesh * /*me*/)
{
  const int numVerts = list_length<EditMeshVert>(&em->verts);
  const int numEdges = list_length<EditMeshEdge>(&em->edges);
  const int numFaces = list_length<EditMeshFace>(&em->faces);
  DerivedMesh *dm = CDDM_new(numVerts, numEdges, numFaces);
  if (!dm) {
    return nullptr;
  }
  CDDerivedMesh *cddm = cddm_of(dm);
  dm->topologyUnchanged = 1;
  // Only vertex and face custom data are merged; edges carry just the fields set below. The
  // pointers are refreshed afterwards, before the loops write through them.
  CustomData_merge_layers(&em->vdata, &dm->vertData, CD_MASK_DERIVEDMESH, CD_ZEROED, numVerts);
  CustomData_merge_layers(&em->fdata, &dm->faceData, CD_MASK_DERIVEDMESH, CD_ZEROED, numFaces);
  cddm_refresh_pointers(cddm);

  int i = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    // Numbers the vertices before edges and faces are converted, because those find their vertex
    // indices through tmp.l.
    eve->tmp.l = i++;
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    eed->mark1 = 0;
  }
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    // Marks the edges used by a face; those still at 0 afterwards become loose edges. The fourth
    // side is null for a triangle, hence the test.
    EditMeshEdge *sides[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    for (EditMeshEdge *eed : sides) {
      if (eed) {
        eed->mark1 = 1;
      }
    }
  }

  int *index = static_cast<int *>(CustomData_active_layer_data(&dm->vertData, CDOrigIndex));
  i = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve;
       eve = eve->next, i++) {
    MVert *mv = &cddm->verts[i];
    QVI_v3_copy(mv->co, eve->co);
    for (int c = 0; c < 3; c++) {
      mv->no[c] = qke_normal_to_short(eve->no[c]);
    }
    mv->mat_nr = 0;
    mv->flag = 0;
    mv->bweight = qke_unit_to_byte(eve->bweight);
    // Array order equals list order, so each element is its own original; this replaces the zeros
    // left by CDDM_new.
    index[i] = i;
    CustomData_block_to_arrays(&em->vdata, &dm->vertData, eve->data, i);
  }

  index = static_cast<int *>(CustomData_active_layer_data(&dm->edgeData, CDOrigIndex));
  i = 0;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed;
       eed = eed->next, i++) {
    MEdge *med = &cddm->edges[i];
    med->v1 = int(eed->v1->tmp.l);
    med->v2 = int(eed->v2->tmp.l);
    med->crease = qke_unit_to_byte(eed->crease);
    med->bweight = qke_unit_to_byte(eed->bweight);
    med->flag = ME_EDGE_DRAW | ME_EDGE_RENDER;
    if (eed->seam) {
      med->flag |= ME_EDGE_SEAM;
    }
    if (eed->sharp) {
      med->flag |= ME_EDGE_SHARP;
    }
    if (!eed->mark1) {
      med->flag |= ME_EDGE_LOOSE;
    }
    index[i] = i;
  }

  index = static_cast<int *>(CustomData_active_layer_data(&dm->faceData, CDOrigIndex));
  i = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa;
       efa = efa->next, i++) {
    MFace *mf = &cddm->faces[i];
    mf->v1 = int(efa->v1->tmp.l);
    mf->v2 = int(efa->v2->tmp.l);
    mf->v3 = int(efa->v3->tmp.l);
    // A triangle stores 0 here, which makes a quad ending in vertex 0, such as (5, 6, 7, 0), look
    // like a triangle.
    mf->v4 = efa->v4 ? int(efa->v4->tmp.l) : 0;
    mf->mat_nr = efa->mat_nr;
    mf->flag = char(efa->flag);
    index[i] = i;
    CustomData_block_to_arrays(&em->fdata, &dm->faceData, efa->data, i);
    // The true corner count is taken from efa->v4, since mf->v4 cannot tell a triangle from a quad
    // ending in vertex 0. The call comes after the face's custom data has been copied, because it
    // works on that data as well.
    QKE_mesh_reorder_face_indices(mf, &dm->faceData, i, efa->v4 ? 4 : 3);
  }
  return dm;
}

DerivedMesh *CDDM_copy(DerivedMesh *source)
{
  /* Implementations that build original indices on demand create them now, so that they are
   * copied. */
  source->vertLayerArray(source, CDOrigIndex);
  source->edgeLayerArray(source, CDOrigIndex);
  source->faceLayerArray(source, CDOrigIndex);

  CDDerivedMesh *cddm = cddm_create("CDDM_copy cddm");
  if (!cddm) {
    return nullptr;
  }
  DerivedMesh *dm = &cddm->dm;
  const int numVerts = source->vertCount(source);
  const int numEdges = source->edgeCount(source);
  const int numFaces = source->faceCount(source);
  // The layer layout comes from the source and the layer contents are copied next. The vertex,
  // edge and face records are then fetched through the source's dup functions, so that the source
  // may be any kind of derived mesh, not just one with such arrays in its layers.
  DM_setup_like(dm, source, DM_KIND_CDDM, numVerts, numEdges, numFaces);
  dm->topologyUnchanged = source->topologyUnchanged;
  CustomData_copy_elements(&source->vertData, &dm->vertData, 0, 0, numVerts);
  CustomData_copy_elements(&source->edgeData, &dm->edgeData, 0, 0, numEdges);
  CustomData_copy_elements(&source->faceData, &dm->faceData, 0, 0, numFaces);

  MVert *verts = source->dupVertArray(source);
  MEdge *edges = source->dupEdgeArray(source);
  MFace *faces = source->dupFaceArray(source);
  // With CD_ASSIGN the layer takes over the duplicated array. If the layer cannot be added, the
  // array still belongs to this function and has to be freed here.
  if (verts && !CustomData_add_layer_of_type(&dm->vertData, CDMVert, CD_ASSIGN, verts, numVerts)) {
    MEM_free_block(verts);
  }
  if (edges && !CustomData_add_layer_of_type(&dm->edgeData, CDMEdge, CD_ASSIGN, edges, numEdges)) {
    MEM_free_block(edges);
  }
  if (faces && !CustomData_add_layer_of_type(&dm->faceData, CDMFace, CD_ASSIGN, faces, numFaces)) {
    MEM_free_block(faces);
  }
  cddm_refresh_pointers(cddm);
  return dm;
}

// Takes over only the source's kinds of layers, not its elements: the new counts may differ
// freely, and the vertex, edge and face records start zeroed for the caller to fill.
DerivedMesh *CDDM_from_template(DerivedMesh *source, int numVerts, int numEdges, int numFaces)
{
  CDDerivedMesh *cddm = cddm_create("CDDM_from_template dest");
  if (!cddm) {
    return nullptr;
  }
  DerivedMesh *dm = &cddm->dm;
  DM_setup_like(dm, source, DM_KIND_CDDM, numVerts, numEdges, numFaces);
  add_zeroed_element_layers(dm);
  CustomData *sets[3] = {&dm->vertData, &dm->edgeData, &dm->faceData};
  const int counts[3] = {numVerts, numEdges, numFaces};
  for (int s = 0; s < 3; s++) {
    // The source's layout may already include an index layer, so one is added only where it is
    // lacking. An added layer starts at 0, not -1, as in CDDM_new.
    if (!CustomData_has_layer_type(sets[s], CDOrigIndex)) {
      CustomData_add_layer_of_type(sets[s], CDOrigIndex, CD_ZEROED, nullptr, counts[s]);
    }
  }
  cddm_refresh_pointers(cddm);
  return dm;
}

/* ---- Operations ---- */

/* The vertex layer may reference a mesh's array: it gets its own copy before any write. */
static MVert *cddm_own_verts(DerivedMesh *dm)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  CustomData_own_active_layer(&dm->vertData, CDMVert);
  // Taking a copy can move the layer to a new array, so vertex pointers obtained before this call
  // must not be used after it.
  cddm_refresh_pointers(cddm);
  return cddm->verts;
}

// cos must hold one position for each vertex of dm. Normals are not recalculated.
void CDDM_apply_vert_coords(DerivedMesh *dm, float (*cos)[3])
{
  MVert *verts = cddm_own_verts(dm);
  if (!verts) {
    return;
  }
  for (int i = 0; i < dm->numVerts; i++) {
    QVI_v3_copy(verts[i].co, cos[i]);
  }
}

void CDDM_apply_vert_normals(DerivedMesh *dm, short (*normals)[3])
{
  MVert *verts = cddm_own_verts(dm);
  if (!verts) {
    return;
  }
  for (int i = 0; i < dm->numVerts; i++) {
    std::memcpy(verts[i].no, normals[i], sizeof(short[3]));
  }
}

// Adds each face's normal to its corners, with no weighting here by area or angle, then finishes
// each sum and stores it as shorts. A vertex whose faces have normals (0,0,1) and (1,0,0) holds
// (1,0,1) before finishing. The face normals stay in the CDNormal layer, which is created when
// absent. When memory runs out the vertex normals keep their old values.
void CDDM_calc_normals(DerivedMesh *dm)
{
  if (dm->numVerts <= 0) {
    return;
  }
  float(*temp_nors)[3] =
      MEM_calloc_array<float[3]>(size_t(dm->numVerts), "CDDM_calc_normals temp_nors");
  if (!temp_nors) {
    return;
  }
  MVert *verts = cddm_own_verts(dm);
  float(*face_nors)[3] =
      static_cast<float(*)[3]>(CustomData_active_layer_data(&dm->faceData, CDNormal));
  if (!face_nors) {
    face_nors = static_cast<float(*)[3]>(DM_face_layer_add(dm, CDNormal, CD_ZEROED, nullptr));
  }
  const MFace *faces = cddm_of(dm)->faces;
  // A missing face-normal array is acceptable when there are no faces, as the loop below then
  // never touches it.
  if (!verts || (!face_nors && dm->numFaces > 0)) {
    MEM_free_block(temp_nors);
    return;
  }

  for (int i = 0; i < dm->numFaces && faces; i++) {
    const MFace *mf = &faces[i];
    float *no = face_nors[i];
    qke_mesh_face_normal(verts, mf, no);
    QVI_v3_add(temp_nors[mf->v1], temp_nors[mf->v1], no);
    QVI_v3_add(temp_nors[mf->v2], temp_nors[mf->v2], no);
    QVI_v3_add(temp_nors[mf->v3], temp_nors[mf->v3], no);
    if (mf->v4) {
      QVI_v3_add(temp_nors[mf->v4], temp_nors[mf->v4], no);
    }
  }
  for (int i = 0; i < dm->numVerts; i++) {
    qke_vertex_normal_finish(temp_nors[i], verts[i].co);
    for (int c = 0; c < 3; c++) {
      verts[i].no[c] = qke_normal_to_short(temp_nors[i][c]);
    }
  }
  MEM_free_block(temp_nors);
}

// Keeps one entry per vertex pair. Neighbouring faces often name their common side in opposite
// directions, so this counts on the hash treating (a, b) and (b, a) as the same key.
static void calc_edges_insert(EdgeHash *eh, int v1, int v2)
{
  if (!QVI_edgehash_contains(eh, unsigned(v1), unsigned(v2))) {
    QVI_edgehash_insert(eh, unsigned(v1), unsigned(v2), nullptr);
  }
}

// Replaces all edges with those found along the faces: triangles (0,1,2) and (0,2,3) have six
// sides but give five edges. Loose edges, creases, bevel weights and other edge data of the old
// set are lost.
void CDDM_calc_edges(DerivedMesh *dm)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  EdgeHash *eh = QVI_edgehash_create();
  if (!eh) {
    return;
  }
  for (int i = 0; i < dm->numFaces && cddm->faces; i++) {
    const MFace *mf = &cddm->faces[i];
    calc_edges_insert(eh, mf->v1, mf->v2);
    calc_edges_insert(eh, mf->v2, mf->v3);
    if (mf->v4) {
      calc_edges_insert(eh, mf->v3, mf->v4);
      calc_edges_insert(eh, mf->v4, mf->v1);
    } else {
      calc_edges_insert(eh, mf->v3, mf->v1);
    }
  }

  const int numEdges = int(QVI_edgehash_size(eh));
  // The new set is built apart from dm, so a failed allocation releases only this set and leaves
  // the old edges in place.
  CustomData edgeData;
  std::memset(&edgeData, 0, sizeof(edgeData));
  MEdge *edges = static_cast<MEdge *>(
      CustomData_add_layer_of_type(&edgeData, CDMEdge, CD_ZEROED, nullptr, numEdges));
  int *index = static_cast<int *>(
      CustomData_add_layer_of_type(&edgeData, CDOrigIndex, CD_ZEROED, nullptr, numEdges));
  if (numEdges > 0 && (!edges || !index)) {
    CustomData_release_set(&edgeData, numEdges);
    QVI_edgehash_delete(eh, nullptr);
    return;
  }

  EdgeHashIter *ehi = QVI_edgehash_iter_create(eh);
  for (int i = 0; ehi && i < numEdges && !QVI_edgehash_iter_done(ehi);
       QVI_edgehash_iter_step(ehi), i++) {
    unsigned int v1, v2;
    // The edges come out in the order in which the hash is walked, so callers must not expect them
    // to follow the faces.
    QVI_edgehash_iter_key(ehi, &v1, &v2);
    edges[i].v1 = int(v1);
    edges[i].v2 = int(v2);
    edges[i].flag = ME_EDGE_DRAW | ME_EDGE_RENDER;
    // These edges have no source, so cddm_foreach_mapped_edge skips them.
    index[i] = -1;
  }
  if (ehi) {
    QVI_edgehash_iter_free(ehi);
  }
  QVI_edgehash_delete(eh, nullptr);

  // The old set has to be released with its old count, before numEdges changes. The struct
  // assignment then hands the new layers to dm, which is why the local set is not released.
  CustomData_release_set(&dm->edgeData, dm->numEdges);
  dm->edgeData = edgeData;
  dm->numEdges = numEdges;
  cddm_refresh_pointers(cddm);
}

static void truncate_set(CustomData *set, int *count, int new_count)
{
  /* Raising the count would make the mesh report elements its arrays do not hold. */
  new_count = std::max(new_count, 0);
  if (new_count >= *count) {
    return;
  }
  // Going from 10 elements to 4 releases 6, starting at element 4. The cached pointers are not
  // refreshed afterwards, so this depends on the layer arrays staying where they are.
  CustomData_release_elements(set, new_count, *count - new_count);
  *count = new_count;
}

// Edges and faces are not examined; the caller must see to it that none of those it keeps refers
// to a removed vertex.
void CDDM_truncate_verts(DerivedMesh *dm, int numVerts)
{
  truncate_set(&dm->vertData, &dm->numVerts, numVerts);
}

void CDDM_truncate_edges(DerivedMesh *dm, int numEdges)
{
  truncate_set(&dm->edgeData, &dm->numEdges, numEdges);
}

void CDDM_truncate_faces(DerivedMesh *dm, int numFaces)
{
  truncate_set(&dm->faceData, &dm->numFaces, numFaces);
}

// Points into the current array, with no bounds check and without taking a copy. After
// CDDM_from_mesh that array can still be the mesh's own, so a write would reach the mesh.
MVert *CDDM_vert_at(DerivedMesh *dm, int index)
{
  return &cddm_of(dm)->verts[index];
}

MEdge *CDDM_edge_at(DerivedMesh *dm, int index)
{
  return &cddm_of(dm)->edges[index];
}

MFace *CDDM_face_at(DerivedMesh *dm, int index)
{
  return &cddm_of(dm)->faces[index];
}

// Stays valid only until the vertex layer gets its own copy, which setting coordinates or normals
// can cause; fetch it again afterwards.
MVert *CDDM_vert_array(DerivedMesh *dm)
{
  return cddm_of(dm)->verts;
}

// CDDM_calc_edges releases this array and installs another, so a pointer taken earlier must be
// fetched again.
MEdge *CDDM_edge_array(DerivedMesh *dm)
{
  return cddm_of(dm)->edges;
}

MFace *CDDM_face_array(DerivedMesh *dm)
{
  return cddm_of(dm)->faces;
}
