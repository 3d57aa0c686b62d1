/* Mesh conversions: display lists to mesh arrays, loose edges to poly curves, and the fluid
 * solver's triangle export. */

#include "QKE_mesh_convert.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_displist.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_edgehash.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "curve_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <cstring>

/* Null-tolerant: arrays of zero elements may be absent. */
static void qke_free_array(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

/* ---------------------------------------------------------------------- */
/* Display lists to mesh arrays                                            */

/* Counting first: polygons give a two-vertex face per point (loops closed), segments one per
 * step, surfaces a quad per grid cell (one more row or column when cyclic), indexed triangles
 * one face per triple. Two-vertex faces only carry the edges and are stripped at the end. */

static void qke_dl_count(const DisplayList *dl, long long *verts, long long *faces)
{
  // The products are taken in 64 bits, so large counts reach the caller's range check without
  // wrapping as int.
  const long long parts = dl->parts, nr = dl->points;
  switch (dl->type) {
    case DL_POLYGON:
      *verts += parts * nr;
      *faces += parts * nr;
      break;
    // A strip of n points has n - 1 steps: 2 parts of 5 points give 10 vertices and 8 faces.
    case DL_SEGMENT:
      *verts += parts * nr;
      *faces += parts * (nr - 1);
      break;
    // With 4 parts of 6 points, an open grid gives 5 * 3 = 15 quads, cyclic u alone 6 * 3 = 18,
    // and both directions cyclic 6 * 4 = 24.
    case DL_SURFACE:
      *verts += parts * nr;
      *faces += (nr - 1 + ((dl->flag & DL_CYCLIC_U) ? 1 : 0)) *
                (parts - 1 + ((dl->flag & DL_CYCLIC_V) ? 1 : 0));
      break;
    case DL_TRIANGLES:
      *verts += nr;
      *faces += parts;
      break;
    default:
      break;
  }
}

/* Lists whose counts are negative or whose arrays are missing add nothing: their points cannot
 * be read. */
static bool qke_dl_usable(const DisplayList *dl)
{
  switch (dl->type) {
    case DL_POLYGON:
    case DL_SEGMENT:
    case DL_SURFACE:
      return dl->parts > 0 && dl->points > 0 && dl->verts;
    case DL_TRIANGLES:
      // Zero triangles are accepted without an index array; the list then adds only its points.
      return dl->parts >= 0 && dl->points > 0 && dl->verts && (dl->parts == 0 || dl->index);
    default:
      return false;
  }
}

// Works in two passes over the lists: the first totals vertices and faces, the second fills arrays
// of exactly that size. Both passes must apply the same usable test and the same counting rules,
// or mv and mf would run past their arrays. Returns 0 and hands the three arrays to the caller, or
// -1 with the outputs untouched.
int QKE_displist_to_mesh_data(Object * /*ob*/, ListBase *dispbase, MVert **r_verts,
                              int *r_totvert, MEdge **r_edges, int *r_totedge, MFace **r_faces,
                              int *r_totface)
{
  long long totvert = 0, totface = 0;
  for (DisplayList *dl = static_cast<DisplayList *>(dispbase->first); dl; dl = dl->next) {
    if (qke_dl_usable(dl)) {
      qke_dl_count(dl, &totvert, &totface);
    }
  }
  // Vertex and face numbers are stored as int, so larger totals are refused, as is a result
  // without vertices. No faces at all is acceptable.
  if (totvert == 0 || totvert > 0x7fffffff || totface > 0x7fffffff || totface < 0) {
    return -1;
  }
  MVert *mvert = MEM_calloc_array<MVert>(size_t(totvert), "nurbs_init mvert");
  // At least one face is allocated, so a null pointer below means failure and not an empty face
  // list.
  MFace *mface = MEM_calloc_array<MFace>(size_t(totface > 0 ? totface : 1), "nurbs_init mface");
  if (!mvert || !mface) {
    qke_free_array(mvert);
    qke_free_array(mface);
    return -1;
  }

  int vertcount = 0;
  MVert *mv = mvert;
  MFace *mf = mface;
  for (DisplayList *dl = static_cast<DisplayList *>(dispbase->first); dl; dl = dl->next) {
    if (!qke_dl_usable(dl)) {
      continue;
    }
    const char smooth = (dl->renderFlags & 0x1) ? ME_FACE_SMOOTH : 0;
    const int parts = dl->parts, nr = dl->points;
    // Triangle lists hold nr points in total and parts counts their faces; in the other types each
    // part has nr points of its own.
    const int npoints = dl->type == DL_TRIANGLES ? nr : parts * nr;
    for (int a = 0; a < npoints; a++, mv++) {
      QVI_v3_copy(mv->co, dl->verts + 3 * a);
    }
    switch (dl->type) {
      case DL_POLYGON:
        for (int a = 0; a < parts; a++) {
          const int start = vertcount + a * nr;
          for (int b = 0; b < nr; b++, mf++) {
            mf->v1 = start + b;
            // The last point links back to the first: 4 points from start 0 give 0-1, 1-2, 2-3 and
            // 3-0.
            mf->v2 = b == nr - 1 ? start : start + b + 1;
            mf->flag = smooth;
          }
        }
        break;
      case DL_SEGMENT:
        for (int a = 0; a < parts; a++) {
          const int start = vertcount + a * nr;
          // Starting at 1 joins each point to the one before it and leaves the strip open,
          // matching the nr - 1 faces counted.
          for (int b = 1; b < nr; b++, mf++) {
            mf->v1 = start + b - 1;
            mf->v2 = start + b;
            mf->flag = smooth;
          }
        }
        break;
      case DL_TRIANGLES:
        for (int a = 0; a < parts; a++, mf++) {
          const int *idx = dl->index + 3 * a;
          /* Indices beyond the list's points would name another list's vertices. */
          const bool valid = idx[0] >= 0 && idx[1] >= 0 && idx[2] >= 0 && idx[0] < nr &&
                             idx[1] < nr && idx[2] < nr;
          // A bad triple still fills its slot, with each corner on the list's first point, so mf
          // stays in step with the count. For a good triple the second and third indices swap
          // places: 0, 1, 2 is stored as 0, 2, 1, which reverses the winding.
          mf->v1 = vertcount + (valid ? idx[0] : 0);
          mf->v2 = vertcount + (valid ? idx[2] : 0);
          mf->v3 = vertcount + (valid ? idx[1] : 0);
          mf->flag = smooth;
          QKE_mesh_reorder_face_indices(mf, nullptr, 0, 3);
        }
        break;
      case DL_SURFACE: {
        const bool cyclic_u = dl->flag & DL_CYCLIC_U;
        const bool cyclic_v = dl->flag & DL_CYCLIC_V;
        for (int a = 0; a < parts; a++) {
          // The last row has no row after it to join, unless the surface closes in v.
          if (a == parts - 1 && !cyclic_v) {
            break;
          }
          int p1, p2, b;
          // p1 and p2 are neighbouring points of this row, p3 and p4 the points below them in the
          // next. With 4 points per row, a cyclic row starts at p1 = 0, p2 = 3, so its first quad
          // closes the seam and 4 quads follow from b = 0. An open row starts at p1 = 1, p2 = 0
          // and makes 3.
          if (cyclic_u) {
            p1 = a * nr;
            p2 = p1 + nr - 1;
            b = 0;
          }
          else {
            p2 = a * nr;
            p1 = p2 + 1;
            b = 1;
          }
          int p3 = p1 + nr, p4 = p2 + nr;
          // The row after the last is row 0. With 3 open rows of 4 points, the last row begins
          // with p3 = 13 and p4 = 12, and taking off 12 gives 1 and 0.
          if (cyclic_v && a == parts - 1) {
            p3 -= parts * nr;
            p4 -= parts * nr;
          }
          for (; b < nr; b++, mf++) {
            mf->v1 = vertcount + p1;
            mf->v2 = vertcount + p3;
            mf->v3 = vertcount + p4;
            mf->v4 = vertcount + p2;
            mf->mat_nr = dl->material;
            mf->flag = smooth;
            // A zero v4 marks a triangle, so a quad must not be left with vertex 0 as its last
            // corner.
            QKE_mesh_reorder_face_indices(mf, nullptr, 0, 4);
            // The leading side of this quad becomes the trailing side of the next, so only p1 and
            // p3 advance.
            p2 = p1;
            p4 = p3;
            p1++;
            p3++;
          }
        }
        break;
      }
    }
    // Moved on only after the list's faces are written, because they add vertcount to numbers
    // local to the list.
    vertcount += npoints;
  }

  // Edges must be collected before the strip, since the two-vertex faces are the sole record of
  // polygon and segment edges. The strip then lowers facecount, while the array keeps its
  // allocated size.
  int facecount = int(totface);
  MEdge *medge = nullptr;
  int edgecount = 0;
  QKE_edges_from_faces(facecount, mface, 0, &medge, &edgecount);
  QKE_faces_strip_loose(mface, &facecount);

  *r_verts = mvert;
  *r_totvert = int(totvert);
  *r_edges = medge;
  *r_totedge = edgecount;
  *r_faces = mface;
  *r_totface = facecount;
  return 0;
}

// Copies the converted arrays into a new derived mesh and frees the temporaries. When nothing can
// be converted the caller gets an empty mesh, not null.
DerivedMesh *QKE_cddm_from_curve_displist(Object *ob, ListBase *dispbase)
{
  MVert *verts;
  MEdge *edges;
  MFace *faces;
  int totvert, totedge, totface;
  if (QKE_displist_to_mesh_data(ob, dispbase, &verts, &totvert, &edges, &totedge, &faces,
                                &totface) != 0)
  {
    return CDDM_new(0, 0, 0);
  }
  DerivedMesh *dm = CDDM_new(totvert, totedge, totface);
  dm->topologyUnchanged = 1;
  std::memcpy(CDDM_vert_array(dm), verts, sizeof(MVert) * size_t(totvert));
  if (totedge) {
    std::memcpy(CDDM_edge_array(dm), edges, sizeof(MEdge) * size_t(totedge));
  }
  if (totface) {
    std::memcpy(CDDM_face_array(dm), faces, sizeof(MFace) * size_t(totface));
  }
  qke_free_array(verts);
  qke_free_array(edges);
  qke_free_array(faces);
  return dm;
}

/* ---------------------------------------------------------------------- */
/* Indexed quads to a mesh                                                 */

void QKE_mesh_from_index_displist(ListBase *dispbase, Mesh *me)
{
  // Only the first list is read, and it must hold indexed quads; with anything else the mesh is
  // left as it was.
  const DisplayList *dl = static_cast<const DisplayList *>(dispbase->first);
  if (!dl || dl->type != DL_QUADS || dl->points < 0 || dl->parts < 0 || !dl->verts ||
      (dl->parts && !dl->index))
  {
    return;
  }
  const int nr = dl->points, parts = dl->parts;
  me->flag = 0x2; /* normals are not flipped toward the view */
  me->totvert = nr;
  me->totface = parts;
  MVert *mvert = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, nr));
  MFace *mface = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, parts));
  // The layers were just added, so the cached pointers must be renewed before the edge build at
  // the end works on this mesh.
  QKE_mesh_refresh_layer_pointers(me);
  if ((nr && !mvert) || (parts && !mface)) {
    return;
  }
  for (int a = 0; a < nr; a++) {
    QVI_v3_copy(mvert[a].co, dl->verts + 3 * a);
    if (dl->normals) {
      for (int c = 0; c < 3; c++) {
        // Unit normals are scaled to the short range, so components must lie within -1 to 1: 1.0
        // becomes 32767 and 0.5 becomes 16383, the fraction being cut.
        mvert[a].no[c] = short(dl->normals[3 * a + c] * 32767.0f);
      }
    }
  }
  for (int a = 0; a < parts; a++) {
    const int *idx = dl->index + 4 * a;
    MFace *mf = &mface[a];
    bool valid = true;
    for (int c = 0; c < 4; c++) {
      valid = valid && idx[c] >= 0 && idx[c] < nr;
    }
    /* A face naming a missing vertex collapses onto vertex 0 and is dropped with the loose
     * faces when the edges are built. */
    mf->v1 = valid ? idx[0] : 0;
    mf->v2 = valid ? idx[1] : 0;
    mf->v3 = valid ? idx[2] : 0;
    mf->v4 = valid ? idx[3] : 0;
    mf->flag = ME_FACE_SMOOTH;
    QKE_mesh_reorder_face_indices(mf, nullptr, 0, 4);
  }
  // Comes last because the edges are derived from the finished faces.
  QKE_mesh_build_edges(me, 0);
}

/* ---------------------------------------------------------------------- */
/* Curve objects to meshes                                                 */

void QKE_curve_object_to_mesh(Object *ob)
{
  if (ob->type != OB_CURVE && ob->type != OB_SURFACE && ob->type != OB_TEXT) {
    return;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu) {
    return;
  }
  Mesh *me = nullptr;
  // An already evaluated result is preferred; otherwise the curve's own display lists are
  // converted. If that fails, the function returns before the object or the curve has been
  // changed.
  DerivedMesh *dm = ob->derivedFinal;
  if (dm) {
    me = QKE_mesh_create("Mesh");
    DM_write_to_mesh(dm, me);
  }
  else {
    MVert *verts;
    MEdge *edges;
    MFace *faces;
    int totvert, totedge, totface;
    if (QKE_displist_to_mesh_data(ob, &cu->disp, &verts, &totvert, &edges, &totedge, &faces,
                                  &totface) != 0)
    {
      return;
    }
    me = QKE_mesh_create("Mesh");
    me->totvert = totvert;
    me->totedge = totedge;
    me->totface = totface;
    // CD_ASSIGN hands the three arrays over to the mesh, so they are not freed here.
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ASSIGN, verts, totvert);
    CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ASSIGN, edges, totedge);
    CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ASSIGN, faces, totface);
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
  }
  // The material array moves with its users, so no counts change. Clearing the curve's fields
  // keeps its removal below from touching materials the mesh now holds.
  me->mat = cu->mat;
  me->totcol = cu->totcol;
  cu->mat = nullptr;
  cu->totcol = 0;
  QKE_mesh_texture_space_auto(me);

  Main *main = QKE_globals.main;
  // Other objects may share this curve. Each is switched to the new mesh and adds a user, so that
  // none still points at the curve when it is freed.
  for (Object *other = static_cast<Object *>(main->objects.first); other;
       other = static_cast<Object *>(other->id.next))
  {
    if (other != ob && other->data == cu) {
      other->type = OB_MESH;
      other->data = me;
      QKE_id_user_increment(&me->id);
    }
  }
  ob->type = OB_MESH;
  ob->data = me;
  // Must follow the loop, which finds the sharing objects by comparing their data with cu.
  QKE_id_free_from_list(&main->curves, &cu->id);
}

/* ---------------------------------------------------------------------- */
/* Loose mesh edges to poly curves                                         */

/* Chains grow from the last loose edge: scans from the last remaining edge to the first extend
 * the chain at whichever end an edge touches, until a scan adds nothing. A chain whose ends meet
 * becomes a closed curve. */

struct EdgeLink {
  EdgeLink *next, *prev;
  // Points into the derived mesh's edge array, so the links must be gone before that mesh is
  // released.
  const MEdge *edge;
};
struct VertLink {
  VertLink *next, *prev;
  int index;
};

static bool qke_chain_push(ListBase *chain, int index, bool at_end)
{
  VertLink *link = MEM_calloc_struct<VertLink>("VertLink");
  if (!link) {
    return false;
  }
  link->index = index;
  if (at_end) {
    QVI_list_push_back(chain, link);
  }
  else {
    QVI_list_push_front(chain, link);
  }
  return true;
}

// Builds a one-row poly spline with a point per chain link. If either allocation fails, both
// blocks are freed and null is returned.
static Nurb *qke_chain_to_nurb(const ListBase *chain, bool closed, const MVert *mverts)
{
  const int count = QVI_list_count(chain);
  Nurb *nu = MEM_calloc_struct<Nurb>("MeshNurb");
  BPoint *bp = MEM_calloc_array<BPoint>(size_t(count), "bpoints");
  if (!nu || !bp) {
    qke_free_array(nu);
    qke_free_array(bp);
    return nullptr;
  }
  nu->type = 0; /* poly */
  nu->pntsu = short(count);
  nu->pntsv = 1;
  nu->orderu = 4;
  nu->flagu = short(0x2 | (closed ? 0x1 : 0));
  nu->resolu = 12;
  // Stored before the loop, which moves bp along with the chain.
  nu->bp = bp;
  for (const VertLink *vl = static_cast<const VertLink *>(chain->first); vl; vl = vl->next, bp++) {
    QVI_v3_copy(bp->vec, mverts[vl->index].co);
    bp->vec[3] = 1.0f;
    bp->f1 = 1;
    bp->weight = 1.0f;
    bp->radius = 1.0f;
  }
  return nu;
}

// Turns the edges that belong to no face into poly curves and swaps the object's mesh for them. It
// gathers the face sides, lists the edges outside that set, links them into chains and makes one
// spline per chain. An object without loose edges stays a mesh.
void QKE_mesh_object_to_curve(Scene *scene, Object *ob)
{
  DerivedMesh *dm = QKE_object_final_derived(scene, ob, CD_MASK_MESH);
  if (!dm) {
    return;
  }
  MVert *mverts = dm->vertArray(dm);
  MEdge *medges = dm->edgeArray(dm);
  MFace *mfaces = dm->faceArray(dm);
  const int totvert = dm->vertCount(dm), totedge = dm->edgeCount(dm),
            totface = dm->faceCount(dm);

  // Holds the face sides first and the accepted loose edges later; an edge found in it is not
  // taken.
  EdgeHash *sides = QVI_edgehash_create();
  for (int i = 0; i < totface && sides; i++) {
    const MFace &f = mfaces[i];
    const int n = f.v4 ? 4 : 3;
    const int v[4] = {f.v1, f.v2, f.v3, f.v4};
    for (int c = 0; c < n; c++) {
      // The modulo closes the face: a triangle 4, 5, 6 gives the sides 4-5, 5-6 and 6-4.
      const unsigned a = unsigned(v[c]), b = unsigned(v[(c + 1) % n]);
      if (!QVI_edgehash_contains(sides, a, b)) {
        QVI_edgehash_insert(sides, a, b, nullptr);
      }
    }
  }
  ListBase loose = {nullptr, nullptr};
  for (int i = 0; i < totedge && sides; i++) {
    const MEdge &e = medges[i];
    if (e.v1 < 0 || e.v2 < 0 || e.v1 >= totvert || e.v2 >= totvert ||
        QVI_edgehash_contains(sides, unsigned(e.v1), unsigned(e.v2)))
    {
      continue;
    }
    // Entering the loose edge as well makes a second edge between the same vertices drop out, so
    // it cannot be chained twice.
    QVI_edgehash_insert(sides, unsigned(e.v1), unsigned(e.v2), nullptr);
    EdgeLink *link = MEM_calloc_struct<EdgeLink>("EdgeLink");
    if (link) {
      link->edge = &e;
      QVI_list_push_back(&loose, link);
    }
  }
  if (sides) {
    QVI_edgehash_delete(sides, nullptr);
  }

  Curve *cu = nullptr;
  if (loose.first) {
    // The name is taken after the two-character type code that starts an ID name.
    cu = QKE_curve_create(ob->id.name + 2, OB_CURVE);
    if (cu) {
      cu->flag |= 0x1;
    }
  }
  // Each pass removes at least one edge from the list, so the loop ends. Edges 0-1, 1-2, 2-3 start
  // the chain as 2, 3; the scan then adds 1 and 0 at the front, giving the open chain 0, 1, 2, 3.
  while (cu && loose.last) {
    EdgeLink *first = static_cast<EdgeLink *>(loose.last);
    ListBase chain = {nullptr, nullptr};
    int start = first->edge->v1, end = first->edge->v2;
    qke_chain_push(&chain, start, true);
    qke_chain_push(&chain, end, true);
    QVI_list_unlink(&loose, first);
    MEM_free_block(first);
    bool grown = true;
    while (grown) {
      grown = false;
      EdgeLink *el = static_cast<EdgeLink *>(loose.last);
      while (el) {
        // Saved now because el may be freed before the step to the previous link.
        EdgeLink *prev = el->prev;
        const int v1 = el->edge->v1, v2 = el->edge->v2;
        int added = -1;
        bool at_end = true;
        // The end is tested first, so an edge touching both ends is added once, at the end. For
        // the edges 0-1, 1-2, 2-0 the chain grows from 2, 0 to 1, 2, 0 and then 1, 2, 0, 1, where
        // start equals end.
        if (v1 == end || v2 == end) {
          added = v1 == end ? v2 : v1;
          end = added;
        }
        else if (v1 == start || v2 == start) {
          added = v1 == start ? v2 : v1;
          start = added;
          at_end = false;
        }
        if (added != -1) {
          qke_chain_push(&chain, added, at_end);
          QVI_list_unlink(&loose, el);
          MEM_free_block(el);
          grown = true;
        }
        el = prev;
      }
    }
    bool closed = false;
    // A closed chain lists its first vertex twice. The repeat is removed and the cyclic flag
    // closes the curve: 1, 2, 0, 1 becomes 1, 2, 0.
    if (start == end && chain.first != chain.last) {
      VertLink *last = static_cast<VertLink *>(chain.last);
      QVI_list_unlink(&chain, last);
      MEM_free_block(last);
      closed = true;
    }
    Nurb *nu = qke_chain_to_nurb(&chain, closed, mverts);
    if (nu) {
      QVI_list_push_back(&cu->nurb, nu);
    }
    QVI_list_free_links(&chain);
  }
  // Frees the links left over when no curve could be created.
  QVI_list_free_links(&loose);

  // The object is switched only once a spline exists. The mesh loses this object's user but is not
  // freed here.
  if (cu && cu->nurb.first) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    QKE_id_user_decrement(&me->id);
    ob->data = cu;
    ob->type = OB_CURVE;
    /* The object's final mesh belonged to the mesh object: free it with the cache. */
    QKE_mesh_caches_clear(ob);
  }
  else {
    // The object remains a mesh, so only the derived mesh obtained at the start is given back.
    dm->release(dm);
  }
}

/* ---------------------------------------------------------------------- */
/* Fluid export                                                            */

void QKE_fluid_mesh_export(Scene *scene, Object *ob, int *r_numVerts, float **r_verts,
                           int *r_numTris, int **r_tris, int useGlobalCoords, int modifierIndex)
{
  *r_numVerts = 0;
  *r_verts = nullptr;
  *r_numTris = 0;
  *r_tris = nullptr;
  // The outputs are already zero and null, so the early returns hand back an empty export.
  DerivedMesh *dm = QKE_mesh_render_derived_upto(scene, ob, CD_MASK_BAREMESH, modifierIndex);
  if (!dm) {
    return;
  }
  const int totvert = dm->vertCount(dm), totface = dm->faceCount(dm);
  MFace *mface = dm->faceArray(dm);
  int tottri = 0;
  for (int i = 0; i < totface; i++) {
    tottri += mface[i].v4 ? 2 : 1;
  }
  float *verts = MEM_calloc_array<float>(size_t(totvert) * 3, "lbxmesh_vertices");
  int *tris = MEM_calloc_array<int>(size_t(tottri) * 3, "lbxmesh_triangles");
  // A null array counts as failure only when elements were expected; a mesh without vertices or
  // faces passes.
  if ((totvert && !verts) || (tottri && !tris)) {
    qke_free_array(verts);
    qke_free_array(tris);
    dm->release(dm);
    return;
  }
  for (int i = 0; i < totvert; i++) {
    float *co = verts + 3 * i;
    dm->vertCo(dm, i, co);
    // Coordinates are object-local unless asked for in global space, when obmat transforms each
    // one in place.
    if (useGlobalCoords) {
      QVI_m4_transform_point(ob->obmat, co);
    }
  }
  // t moves through the array while tris keeps its start for the caller.
  int *t = tris;
  for (int i = 0; i < totface; i++) {
    const MFace &f = mface[i];
    *t++ = f.v1;
    *t++ = f.v2;
    *t++ = f.v3;
    // A quad is split along v1-v3: corners 4, 5, 6, 7 give the triangles 4, 5, 6 and 4, 6, 7, with
    // the same winding. This must match the two triangles counted per quad above.
    if (f.v4) {
      *t++ = f.v1;
      *t++ = f.v3;
      *t++ = f.v4;
    }
  }
  // Released only now because mface belongs to it. The two exported arrays are separate copies
  // that pass to the caller.
  dm->release(dm);
  *r_numVerts = totvert;
  *r_verts = verts;
  *r_numTris = tottri;
  *r_tris = tris;
}
