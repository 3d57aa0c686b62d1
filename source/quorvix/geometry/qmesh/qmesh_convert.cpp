/* Derived meshes to and from the legacy editing structure, the flag-keeping face splitter and
 * the tessellation of faces of more than four corners. */
#include "QME_qmesh_convert.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_mesh.h"
#include "QVI_edgehash.h"

/* Expected element counts of a new structure: its pool chunk sizes. */
enum { EXPECT_VERTS = 512, EXPECT_EDGES = 512, EXPECT_LOOPS = 2048, EXPECT_POLYS = 512 };

// Scales a weight from 0 to 1 to a byte by truncation, so 1.0 gives 255 and 0.5 gives 127. The
// input must stay in that range, because the mask keeps just the low eight bits: 1.01 scales to
// 257 and ends as 1.
static unsigned char unit_to_byte(float value)
{
  return static_cast<unsigned char>(int(value * 255.0f) & 0xff);
}

/* ---- Face corners ----
 * One walk serves both directions: the texture-polygon fields and the colour bytes carry the same
 * names on both sides. */

template <typename To, typename From> static void copy_poly_fields(To *to, const From *from)
{
  to->tpage = from->tpage;
  to->flag = from->flag;
  to->transp = from->transp;
  to->mode = from->mode;
  to->tile = from->tile;
  to->unwrap = from->unwrap;
}

template <typename To, typename From> static void copy_colour(To *to, const From *from)
{
  to->a = from->a;
  to->r = from->r;
  to->g = from->g;
  to->b = from->b;
}

// Layer k of fdata is paired with layer k of the structure, so the layers must stand in the same
// order on both sides. The loops of f must also run in the order of the face's corners, since loop
// j exchanges data with corner j.
static void move_corner_data(QMesh *bm, CustomData *fdata, int index, QME_PolyRec *f, int numCol,
                             int numTex, bool to_loops)
{
  for (int k = 0; k < numTex; k++) {
    MTFace *tf = static_cast<MTFace *>(CustomData_nth_layer_data(fdata, CDMTFace, k));
    MTexPoly *tp =
        static_cast<MTexPoly *>(CustomData_block_nth_element(&bm->pdata, f->data, CDMTexPoly, k));
    if (!tf) {
      continue;
    }
    tf += index;
    if (tp) {
      to_loops ? copy_poly_fields(tp, tf) : copy_poly_fields(tf, tp);
    }
    QME_LoopRec *l = f->firstLoop;
    // An MTFace has room for four corners, so the walk stops at four even when f is longer. For a
    // triangle f->len ends it after three, and the fourth slot is left alone.
    for (int j = 0; l && j < 4 && j < int(f->len); j++, l = l->next) {
      MLoopUV *luv =
          static_cast<MLoopUV *>(CustomData_block_nth_element(&bm->ldata, l->data, CDMLoopUV, k));
      if (!luv) {
        continue;
      }
      float *to = to_loops ? luv->uv : tf->uv[j];
      const float *from = to_loops ? tf->uv[j] : luv->uv;
      to[0] = from[0];
      to[1] = from[1];
    }
  }
  for (int k = 0; k < numCol; k++) {
    MCol *mcol = static_cast<MCol *>(CustomData_nth_layer_data(fdata, CDMCol, k));
    if (!mcol) {
      continue;
    }
    QME_LoopRec *l = f->firstLoop;
    for (int j = 0; l && j < 4 && j < int(f->len); j++, l = l->next) {
      MLoopCol *lcol =
          static_cast<MLoopCol *>(CustomData_block_nth_element(&bm->ldata, l->data, CDMloopCol, k));
      // A colour layer holds four consecutive entries per face, so corner 2 of face 5 is entry 22.
      // A texture face is a single record with its corners inside, which is why tf above advances
      // by index alone.
      MCol *c = &mcol[index * 4 + j];
      if (lcol) {
        to_loops ? copy_colour(lcol, c) : copy_colour(c, lcol);
      }
    }
  }
}

void QME_corners_to_loops(QMesh *bm, const CustomData *fdata, int index, QME_PolyRec *f, int numCol,
                          int numTex)
{
  /* Only read in this direction. */
  move_corner_data(bm, const_cast<CustomData *>(fdata), index, f, numCol, numTex, true);
}

void QME_loops_to_corners(QMesh *bm, CustomData *fdata, int index, QME_PolyRec *f, int numCol,
                          int numTex)
{
  move_corner_data(bm, fdata, index, f, numCol, numTex, false);
}

/* ---- Derived mesh to structure ----
 * Layouts first (element layers of the mask, texture-polygon and loop layers for the corner
 * layers, one block pool per set), then vertices, edges (into a hash by vertex pair) and the
 * triangles and quads whose sides are all carried edges. */

static void add_source_face(QMesh *bm, DerivedMesh *dm, EdgeHash *eh, QME_Vert **vtable,
                            int totvert, const MFace &mf, int index, int numCol, int numTex)
{
  // A fourth index of 0 marks a triangle, so vertex 0 can't stand in that place of a quad.
  // QME_qmesh_to_derivedmesh reorders its quads because of this rule.
  const int corners = mf.v4 ? 4 : 3;
  const int idx[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
  for (int c = 0; c < corners; c++) {
    // The vertex table has totvert entries, so a face that names a vertex outside it is dropped
    // before any lookup.
    if (idx[c] < 0 || idx[c] >= totvert) {
      return;
    }
  }
  QME_EdgeRec *sides[4];
  // Side c joins corner c to the next one, and the modulo closes the ring: in a quad, side 3 joins
  // corner 3 to corner 0. A side whose edge was not made, for instance because both ends are the
  // same vertex, is not in the hash and drops the face.
  for (int c = 0; c < corners; c++) {
    sides[c] = static_cast<QME_EdgeRec *>(
        QVI_edgehash_lookup(eh, unsigned(idx[c]), unsigned(idx[(c + 1) % corners])));
    if (!sides[c]) {
      return;
    }
  }
  // QME_make_face demands that sides[0] join these two vertices. Passing them in this order makes
  // the loops start at v1 and run towards v2, so loop j matches corner j in the corner copy below.
  QME_PolyRec *f = QME_make_face(bm, vtable[mf.v1], vtable[mf.v2], sides, corners);
  if (!f) {
    return;
  }
  f->mat_nr = mf.mat_nr;
  f->flag = static_cast<unsigned char>(mf.flag);
  // This has to come before the corner copy, which looks up the texture polygons in f->data.
  CustomData_pool_block_from_arrays(&dm->faceData, &bm->pdata, index, &f->data);
  QME_corners_to_loops(bm, &dm->faceData, index, f, numCol, numTex);
}

// Returns a new structure that the caller owns, or null if the hash, the structure, the vertex
// table or the edit session can't be had. Bad elements don't fail the conversion: a vertex that
// was not made takes with it the edges that name it, and a missing edge takes the faces that need
// it.
QMesh *QME_derivedmesh_to_qmesh(DerivedMesh *dm)
{
  EdgeHash *eh = QVI_edgehash_create();
  QMesh *bm = QME_mesh_create(EXPECT_VERTS, EXPECT_EDGES, EXPECT_LOOPS, EXPECT_POLYS);
  if (!eh || !bm) {
    QVI_edgehash_delete(eh, nullptr);
    QME_mesh_destroy(bm);
    return nullptr;
  }
  CustomData_copy_set(&dm->vertData, &bm->vdata, CD_MASK_QMESH, CD_ZEROED, 0);
  CustomData_copy_set(&dm->edgeData, &bm->edata, CD_MASK_QMESH, CD_ZEROED, 0);
  CustomData_copy_set(&dm->faceData, &bm->pdata, CD_MASK_QMESH, CD_ZEROED, 0);
  CustomData_add_loop_layers_from_faces(&dm->faceData, &bm->pdata, &bm->ldata);
  // The pools are created once the layer sets are complete, loop layers included, because the
  // element blocks drawn from them hold those layers.
  CustomData_pool_create(&bm->vdata, EXPECT_VERTS);
  CustomData_pool_create(&bm->edata, EXPECT_EDGES);
  CustomData_pool_create(&bm->pdata, EXPECT_POLYS);
  CustomData_pool_create(&bm->ldata, EXPECT_LOOPS);
  // Texture polygons are stored per face and colours per loop, hence the counts from two different
  // sets. Both serve as layer limits in the corner copy.
  const int numTex = CustomData_count_layers_of_type(&bm->pdata, CDMTexPoly);
  const int numCol = CustomData_count_layers_of_type(&bm->ldata, CDMloopCol);

  const int totvert = dm->vertCount(dm);
  const int totedge = dm->edgeCount(dm);
  const int totface = dm->faceCount(dm);
  MVert *mvert = totvert ? dm->vertArray(dm) : nullptr;
  MEdge *medge = totedge ? dm->edgeArray(dm) : nullptr;
  MFace *mface = totface ? dm->faceArray(dm) : nullptr;
  // At least one entry is requested, so that null means failure and not an empty mesh. The entries
  // start zeroed, and one that stays null stands for a vertex that was not made.
  QME_Vert **vtable = MEM_calloc_array<QME_Vert *>(size_t(totvert > 0 ? totvert : 1),
                                                   "QME_derivedmesh_to_qmesh QME_Vert* array");
  if (!vtable || !QME_edit_begin(bm)) {
    if (vtable) {
      MEM_free_block(vtable);
    }
    QVI_edgehash_delete(eh, nullptr);
    QME_mesh_destroy(bm);
    return nullptr;
  }

  for (int i = 0; mvert && i < totvert; i++) {
    QME_Vert *v = QME_make_vert(bm, mvert[i].co);
    if (!v) {
      continue;
    }
    vtable[i] = v;
    v->flag = static_cast<unsigned char>(mvert[i].flag);
    // Byte weights become fractions: 255 gives 1.0 and 51 gives 0.2. unit_to_byte is the way back.
    v->bweight = float(mvert[i].bweight) / 255.0f;
    CustomData_pool_block_from_arrays(&dm->vertData, &bm->vdata, i, &v->data);
  }
  for (int i = 0; medge && i < totedge; i++) {
    const MEdge &me = medge[i];
    if (me.v1 < 0 || me.v1 >= totvert || me.v2 < 0 || me.v2 >= totvert) {
      continue;
    }
    // A null table entry or two equal ends make this return null, and the edge is skipped.
    QME_EdgeRec *e = QME_make_edge(bm, vtable[me.v1], vtable[me.v2]);
    if (!e) {
      continue;
    }
    e->crease = float(me.crease) / 255.0f;
    e->bweight = float(me.bweight) / 255.0f;
    e->flag = static_cast<short>(me.flag & 0xff);
    // The key is the pair of source indices, since that is how the faces name their sides.
    QVI_edgehash_insert(eh, unsigned(me.v1), unsigned(me.v2), e);
    CustomData_pool_block_from_arrays(&dm->edgeData, &bm->edata, i, &e->data);
  }
  for (int i = 0; mface && i < totface; i++) {
    add_source_face(bm, dm, eh, vtable, totvert, mface[i], i, numCol, numTex);
  }

  QME_edit_end(bm);
  QVI_edgehash_delete(eh, nullptr);
  MEM_free_block(vtable);
  return bm;
}

/* ---- Structure to derived mesh ----
 * Vertices are numbered in list order (toolFlag); duplicate edges are marked (toolCount 0);
 * triangles and quads are counted; the result takes the template's layout, the structure's
 * element layers and one UV-face or colour layer per texture-polygon or loop-colour layer that
 * the template does not already pair with it. */

/* Face-corner layers of fdata for the texture-polygon and loop-colour layers beyond the first
 * `have` of each kind: a template's own UV-face and colour layers are paired with the first
 * ones, so adding one per loop layer would leave zeroed doubles behind. */
static void add_missing_corner_layers(CustomData *fdata, const CustomData *pdata,
                                      const CustomData *ldata, int count)
{
  // Each row names the set to read, its layer type and the face layer type that receives the data.
  // With one UV-face layer in the template and three texture-polygon layers, n runs 0, 1, 2, and
  // the layers at 1 and 2 are added under their own names.
  const struct {
    const CustomData *from;
    int from_type, to_type;
  } kinds[2] = {{pdata, CDMTexPoly, CDMTFace}, {ldata, CDMloopCol, CDMCol}};
  for (const auto &kind : kinds) {
    int n = 0;
    const int have = CustomData_count_layers_of_type(fdata, kind.to_type);
    for (int i = 0; i < kind.from->totlayer; i++) {
      if (kind.from->layers[i].type != kind.from_type) {
        continue;
      }
      if (n++ >= have) {
        CustomData_insert_layer(fdata, kind.to_type, CD_ZEROED, nullptr, count,
                                kind.from->layers[i].name);
      }
    }
  }
}

// Overwrites toolFlag on the vertices and toolCount on the edges of bm. Faces with other than
// three or four corners are left out, so QME_tessellate has to run first if larger ones are to
// appear in the result. Returns null when the hash or the result can't be made.
DerivedMesh *QME_qmesh_to_derivedmesh(QMesh *bm, DerivedMesh *dm_template)
{
  int totvert = 0, totedge = 0, totface = 0;
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
    v->toolFlag = totvert++;
  }
  EdgeHash *eh = QVI_edgehash_create();
  if (!eh) {
    return nullptr;
  }
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    const unsigned a = unsigned(e->v1->toolFlag), b = unsigned(e->v2->toolFlag);
    // Of several edges on the same two vertices, the first in the list is the one that is counted
    // and written.
    if (QVI_edgehash_contains(eh, a, b)) {
      e->toolCount = 0;
      continue;
    }
    QVI_edgehash_insert(eh, a, b, e);
    e->toolCount = 1;
    totedge++;
  }
  for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    const int len = QME_loop_cycle_length(f->firstLoop);
    // The filling pass below repeats this test on the same walked length. If the two differed, it
    // would write past the totface entries or leave some of them blank.
    totface += (len == 3 || len == 4);
  }

  DerivedMesh *result = CDDM_from_template(dm_template, totvert, totedge, totface);
  if (!result) {
    QVI_edgehash_delete(eh, nullptr);
    return nullptr;
  }
  CustomData_merge_layers(&bm->vdata, &result->vertData, CD_MASK_QMESH, CD_ZEROED, totvert);
  CustomData_merge_layers(&bm->edata, &result->edgeData, CD_MASK_QMESH, CD_ZEROED, totedge);
  CustomData_merge_layers(&bm->pdata, &result->faceData, CD_MASK_QMESH, CD_ZEROED, totface);
  add_missing_corner_layers(&result->faceData, &bm->pdata, &bm->ldata, totface);
  const int numTex = CustomData_count_layers_of_type(&bm->pdata, CDMTexPoly);
  const int numCol = CustomData_count_layers_of_type(&bm->ldata, CDMloopCol);

  MVert *mvert = CDDM_vert_array(result);
  MEdge *medge = CDDM_edge_array(result);
  MFace *mface = CDDM_face_array(result);
  int i = 0;
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next, i++) {
    MVert &mv = mvert[i];
    mv.co[0] = v->co[0];
    mv.co[1] = v->co[1];
    mv.co[2] = v->co[2];
    mv.flag = static_cast<char>(v->flag & 0xff);
    mv.bweight = unit_to_byte(v->bweight);
    CustomData_block_to_arrays(&bm->vdata, &result->vertData, v->data, i);
  }
  i = 0;
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    if (!e->toolCount) {
      // Here i counts written edges and not list positions, so skipped duplicates leave no gaps in
      // the array.
      continue;
    }
    MEdge &me = medge[i];
    const int a = e->v1->toolFlag, b = e->v2->toolFlag;
    // The smaller index goes first, whichever way round the edge holds its vertices.
    me.v1 = a < b ? a : b;
    me.v2 = a < b ? b : a;
    me.crease = unit_to_byte(e->crease);
    me.bweight = unit_to_byte(e->bweight);
    me.flag = e->flag;
    CustomData_block_to_arrays(&bm->edata, &result->edgeData, e->data, i);
    i++;
  }
  i = 0;
  for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    const int len = QME_loop_cycle_length(f->firstLoop);
    if (len != 3 && len != 4) {
      continue;
    }
    MFace &mf = mface[i];
    const QME_LoopRec *l = f->firstLoop;
    mf.v1 = l->v->toolFlag;
    mf.v2 = l->next->v->toolFlag;
    mf.v3 = l->next->next->v->toolFlag;
    // In a quad the loop before the first is the fourth corner. A triangle stores 0, the marker
    // that add_source_face reads.
    mf.v4 = len == 4 ? l->prev->v->toolFlag : 0;
    mf.mat_nr = static_cast<short>(f->mat_nr & 0xff);
    mf.flag = static_cast<char>(f->flag & 0xff);
    CustomData_block_to_arrays(&bm->pdata, &result->faceData, f->data, i);
    QME_loops_to_corners(bm, &result->faceData, i, f, numCol, numTex);
    /* The corner layers are filled in loop order first, so the rotation carries them along
     * with the vertex numbers. */
    if (mf.v3 == 0 || (len == 4 && mf.v4 == 0)) {
      // Without this a quad numbered 5, 6, 7, 0 would be read back as the triangle 5, 6, 7.
      QKE_mesh_reorder_face_indices(&mf, &result->faceData, i, len);
    }
    i++;
  }
  QVI_edgehash_delete(eh, nullptr);
  return result;
}

/* ---- Splitting and tessellation ---- */

QME_PolyRec *QME_split_face(QMesh *bm, QME_PolyRec *f, QME_Vert *v1, QME_Vert *v2,
                            QME_LoopRec **r_l, const QME_EdgeRec *example)
{
  // The new face gets the corners from v2 on to v1, while f keeps those from v1 on to v2.
  QME_PolyRec *nf = QME_split_face_make_edge(bm, f, v1, v2, r_l);
  if (!nf) {
    return nullptr;
  }
  nf->flag = f->flag;
  if (example && (example->flag & 1)) {
    f->flag |= 2;
  }
  nf->hidden = f->hidden;
  nf->mat_nr = f->mat_nr;
  // The new edge is reached through the loop handed back in r_l, so its settings are copied only
  // if the caller asked for that loop and gave an example.
  if (r_l && example) {
    QME_EdgeRec *ne = (*r_l)->e;
    ne->flag = example->flag;
    ne->hidden = example->hidden;
    ne->crease = example->crease;
    ne->bweight = example->bweight;
  }
  return nf;
}

// Works in place and returns the same bm. Each cut takes a quad off and leaves two corners fewer:
// 7 corners become 4 and 5, then the 5 become 4 and 3, while 8 end as three quads.
QMesh *QME_tessellate(QMesh *bm)
{
  for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    QME_LoopRec *l = f->firstLoop;
    while (l && l->f->len > 4) {
      // Three steps on from l, so that l to n spans the four corners which the current face keeps.
      QME_LoopRec *n = l->next->next->next;
      if (!QME_split_face(bm, l->f, l->v, n->v, nullptr, l->e)) {
        break;
      }
      // The split moved n to the new face along with the remaining corners, so l->f is now the
      // part still to be cut.
      l = n;
    }
  }
  return bm;
}
