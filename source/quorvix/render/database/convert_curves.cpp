/* Curve, text, surface and metaball objects converted from their render display lists: filled
 * text triangles, bevel and extrusion strips with their sharp-edge splits, NURBS surface grids
 * with smooth seams, and the polygonised surface of a metaball family. */
#include "convert_curves.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "convert.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_mball.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "curve_types.h"
#include "material_types.h"
#include "object_types.h"

#include <cmath>

static const int cv_texco_orco = 0x0001;
static const short cv_curve_noflip = 0x40;
static const short cv_face_noflip = 0x08;
static const short cv_ob_neg_scale = 0x4;
static const short cv_ob_recalc_data = 0x2;

// Lengths whose square is at most 1e-35 give the zero vector instead of a division by almost
// nothing, so degenerate faces add nothing to vertex normals. cv_strip_add uses the same limit to
// find such normals.
static void cv_normalize_or_zero(float v[3])
{
  const float len_sq = QVI_v3_dot(v, v);
  if (len_sq > 1e-35f) {
    QVI_v3_scale(v, v, 1.0f / std::sqrt(len_sq));
  }
  else {
    QVI_v3_zero(v);
  }
}

/* (p - q) x (q - r), normalised. */
static void cv_tri_normal(float n[3], const float p[3], const float q[3], const float r[3])
{
  float a[3], b[3];
  QVI_v3_sub(a, p, q);
  QVI_v3_sub(b, q, r);
  QVI_v3_cross(n, a, b);
  cv_normalize_or_zero(n);
}

/* (p - r) x (q - s), normalised. */
static void cv_quad_normal(float n[3], const float p[3], const float q[3], const float r[3],
                           const float s[3])
{
  float a[3], b[3];
  QVI_v3_sub(a, p, r);
  QVI_v3_sub(b, q, s);
  QVI_v3_cross(n, a, b);
  cv_normalize_or_zero(n);
}

/* Material table of totcol + 1 entries; orco_needed when an entry maps original coordinates. */
static Material **cv_material_table(RenderSession *re, Object *ob, bool *orco_needed)
{
  // Entry i holds slot i + 1. The extra entry means that even an object with totcol 0 has an entry
  // 0, which cv_table_entry falls back to.
  Material **table =
      MEM_calloc_array<Material *>(size_t(ob->totcol) + 1, "init_render_surf matar");
  *orco_needed = false;
  for (int i = 0; i <= ob->totcol; i++) {
    table[i] = render_material_get(re, ob, i + 1);
    if (table[i]->texco & cv_texco_orco) {
      *orco_needed = true;
    }
  }
  return table;
}

// With totcol 2 the indices 0 to 2 are used as they are; 3 or -1 gives entry 0.
static Material *cv_table_entry(Material **table, const Object *ob, int index)
{
  return table[index >= 0 && index <= ob->totcol ? index : 0];
}

// Adds one vertex transformed by mat. The vertex keeps a pointer into the orco array, not a copy,
// so the array must outlive the render object's use of it. The caller's pointer moves on by one
// triple per vertex; a null pointer stays null.
static RenderVertex *cv_vertex_add(ObjectRen *obr, const float mat[4][4], const float co[3],
                                   float **orco)
{
  RenderVertex *ver = findOrAddVert(obr, obr->totvert++);
  QVI_m4_transform_point_to(ver->co, mat, co);
  if (*orco) {
    ver->orco = *orco;
    *orco += 3;
  }
  return ver;
}

// Builds a grid of sizeu rows with sizev vertices each and joins its closed sides by duplicated
// vertices rather than shared ones. Returns the number of orco triples used, duplicates included,
// so that the caller can move its pointer on; 0 without orco. With 4 parts, 5 points and both
// directions cyclic, that is 4 rows of 6 plus a closing row of 6: 30 vertices, 30 triples and 20
// faces.
int render_surface_grid_add(ObjectRen *obr, const DisplayList *dl, Material **table, float *orco,
                            const float mat[4][4])
{
  Object *ob = obr->object;
  const Curve *cu = static_cast<const Curve *>(ob->data);
  int sizeu = dl->parts, sizev = dl->points;
  const int first_vert = obr->totvert;
  float *orco_start = orco;
  float *orco_at = orco;

  for (int u = 0; u < sizeu; u++) {
    const float *row = dl->verts + 3 * size_t(u) * size_t(dl->points);
    RenderVertex *r0 = cv_vertex_add(obr, mat, row, &orco_at);
    for (int v = 1; v < sizev; v++) {
      cv_vertex_add(obr, mat, row + 3 * v, &orco_at);
    }
    // The row's first vertex is repeated at its end with its own orco triple, so texture
    // coordinates can run on across the seam instead of jumping back.
    if (dl->flag & DL_CYCLIC_U) {
      RenderVertex *ver = findOrAddVert(obr, obr->totvert++);
      QVI_v3_copy(ver->co, r0->co);
      if (orco_at) {
        ver->orco = orco_at;
        orco_at += 3;
      }
    }
  }
  // Raised only now, because the loop above reads sizev source points per row. It must happen
  // before the closing row is copied, so that this row also gets its duplicate end vertex.
  if (dl->flag & DL_CYCLIC_U) {
    sizev++;
  }
  if (dl->flag & DL_CYCLIC_V) {
    sizeu++;
    for (int v = 0; v < sizev; v++) {
      RenderVertex *src = findOrAddVert(obr, first_vert + v);
      RenderVertex *ver = findOrAddVert(obr, obr->totvert++);
      QVI_v3_copy(ver->co, src->co);
      if (orco_at) {
        ver->orco = orco_at;
        orco_at += 3;
      }
    }
  }

  const int first_face = obr->totface;
  if (sizeu >= 2 && sizev >= 2) {
    Material *ma = cv_table_entry(table, ob, dl->material);
    for (int u = 0; u < sizeu - 1; u++) {
      for (int v = 0; v < sizev - 1; v++) {
        // With first_vert 0 and sizev 6, the face at u 1, v 2 has p1 = 8, p2 = 9, p3 = 15 and p4 =
        // 14.
        const int p1 = first_vert + u * sizev + v, p2 = p1 + 1, p4 = p1 + sizev, p3 = p4 + 1;
        RenderFace *vlr = findOrAddVlak(obr, obr->totface++);
        vlr->v1 = findOrAddVert(obr, p1);
        vlr->v2 = findOrAddVert(obr, p2);
        vlr->v3 = findOrAddVert(obr, p3);
        vlr->v4 = findOrAddVert(obr, p4);
        // The corners go in backwards, which turns the normal to the opposite side from the one v1
        // to v4 would give.
        cv_quad_normal(vlr->no, vlr->v4->co, vlr->v3->co, vlr->v2->co, vlr->v1->co);
        vlr->mat = ma;
        vlr->edcode = 3;
        vlr->flag = static_cast<unsigned char>(dl->renderFlags & 0xFF);
        if (cu && (cu->flag & cv_curve_noflip)) {
          vlr->flag |= cv_face_noflip;
        }
        // Vertex normals are plain sums of face normals until the end of the function; the seam
        // code below relies on adding to sums that are not yet normalised.
        for (RenderVertex *ver : {vlr->v1, vlr->v2, vlr->v3, vlr->v4}) {
          QVI_v3_add(ver->no, ver->no, vlr->no);
        }
      }
    }

    const int rows = sizeu - 1, n = sizev - 1;
    // Faces were added row by row, n to a row, so a row and column give the face's index directly.
    auto face = [&](int row, int col) { return findOrAddVlak(obr, first_face + row * n + col); };
    // The first and last vertex rows lie on the same points but are separate vertices. Each side
    // receives the normals of the faces across the seam, so both copies reach the same sum and
    // shade without a visible edge.
    if (dl->flag & DL_CYCLIC_V) {
      for (int i = 0; i < n; i++) {
        RenderFace *f = face(0, i), *g = face(rows - 1, i);
        QVI_v3_add(f->v1->no, f->v1->no, g->no);
        QVI_v3_add(f->v2->no, f->v2->no, g->no);
        QVI_v3_add(g->v3->no, g->v3->no, f->no);
        QVI_v3_add(g->v4->no, g->v4->no, f->no);
      }
    }
    // The same exchange for the first and last column: v1 and v4 of the first face in a row
    // coincide with v2 and v3 of the last one.
    if (dl->flag & DL_CYCLIC_U) {
      for (int r = 0; r < rows; r++) {
        RenderFace *f = face(r, 0), *g = face(r, n - 1);
        QVI_v3_add(g->v2->no, g->v2->no, f->no);
        QVI_v3_add(g->v3->no, g->v3->no, f->no);
        QVI_v3_add(f->v1->no, f->v1->no, g->no);
        QVI_v3_add(f->v4->no, f->v4->no, g->no);
      }
    }
    // When both directions close, four vertices share the corner point. The two loops above give
    // each of them its own face and its two direct neighbours but miss the diagonal one, so all
    // four are overwritten with the sum of the four corner faces.
    if ((dl->flag & DL_CYCLIC_U) && (dl->flag & DL_CYCLIC_V)) {
      RenderFace *first = face(0, 0), *last = face(rows - 1, n - 1);
      RenderFace *first_row_last = face(0, n - 1), *last_row_first = face(rows - 1, 0);
      float sum[3];
      QVI_v3_add(sum, first->no, last->no);
      QVI_v3_add(sum, sum, first_row_last->no);
      QVI_v3_add(sum, sum, last_row_first->no);
      QVI_v3_copy(first->v1->no, sum);
      QVI_v3_copy(last->v3->no, sum);
      QVI_v3_copy(first_row_last->v2->no, sum);
      QVI_v3_copy(last_row_first->v4->no, sum);
    }
  }
  for (int a = first_vert; a < obr->totvert; a++) {
    cv_normalize_or_zero(findOrAddVert(obr, a)->no);
  }
  return orco_start ? int((orco_at - orco_start) / 3) : 0;
}

// Makes the edge between a row and the one before it sharp: the row's faces get copies of their v1
// and v2 vertices, while v3 and v4 stay shared with the next row. Neighbouring faces within the
// row share each copy, so the row stays smooth along its length. Each row must hold exactly count
// faces starting at first_face: with 4 points, open row 2 starts at first_face + 6 and cyclic row
// 2 at first_face + 8.
void render_curve_bevel_split(ObjectRen *obr, int first_face, int points, int row, int cyclic)
{
  const int count = points - 1 + (cyclic ? 1 : 0);
  const int start = first_face + row * count;
  for (int i = 0; i < count; i++) {
    RenderFace *vlr = findOrAddVlak(obr, start + i);
    RenderVertex *copy = rdb_copy_vertex(obr, vlr->v2);
    vlr->v2 = copy;
    if (i + 1 < count) {
      findOrAddVlak(obr, start + i + 1)->v1 = copy;
    }
    else if (cyclic) {
      findOrAddVlak(obr, start)->v1 = copy;
    }
  }
  // The loop replaces each face's v2 and the next face's v1, which leaves the first v1 of an open
  // row still shared.
  if (!cyclic && count > 0) {
    RenderFace *vlr = findOrAddVlak(obr, start);
    vlr->v1 = rdb_copy_vertex(obr, vlr->v1);
  }
}

// Adds the flat caps of filled curves and text. ob->imat must already hold the inverse of mat, as
// cv_object_matrix leaves it: its third column is the object's z axis carried over as a normal.
static void cv_filled_add(ObjectRen *obr, const DisplayList *dl, Material **table, float **orco,
                          const float mat[4][4], int timeoffset)
{
  Object *ob = obr->object;
  const Curve *cu = static_cast<const Curve *>(ob->data);
  float n[3] = {ob->imat[0][2], ob->imat[1][2], ob->imat[2][2]};
  cv_normalize_or_zero(n);
  const int first = obr->totvert;
  for (int a = 0; a < dl->points; a++) {
    const float *co = dl->verts + 3 * a;
    RenderVertex *ver = cv_vertex_add(obr, mat, co, orco);
    // The side is chosen by z in object space, before the transform. The flag records it for the
    // triangles below.
    if (co[2] >= 0.0f) {
      QVI_v3_scale(ver->no, n, -1.0f);
      ver->flag = 0;
    }
    else {
      QVI_v3_copy(ver->no, n);
      ver->flag = 1;
    }
  }
  // For a time offset only the vertex positions are made, without faces.
  if (timeoffset != 0 || !dl->index) {
    return;
  }
  Material *ma = cv_table_entry(table, ob, dl->material);
  // In a triangle list parts counts triangles, and the indices are relative to this list's own
  // vertices, hence the added first.
  for (int a = 0; a < dl->parts; a++) {
    const int *idx = dl->index + 3 * a;
    RenderFace *vlr = findOrAddVlak(obr, obr->totface++);
    vlr->v1 = findOrAddVert(obr, first + idx[0]);
    vlr->v2 = findOrAddVert(obr, first + idx[1]);
    vlr->v3 = findOrAddVert(obr, first + idx[2]);
    vlr->v4 = nullptr;
    // The side of the first corner decides for the whole triangle.
    if (vlr->v1->flag == 0) {
      QVI_v3_scale(vlr->no, n, -1.0f);
    }
    else {
      QVI_v3_copy(vlr->no, n);
    }
    vlr->flag = (cu && (cu->flag & cv_curve_noflip)) ? cv_face_noflip : 0;
    vlr->edcode = 0;
    vlr->mat = ma;
  }
}

static void cv_strip_add(ObjectRen *obr, const DisplayList *dl, Material **table, float **orco,
                         const float mat[4][4], int timeoffset)
{
  Object *ob = obr->object;
  const int first_vert = obr->totvert;
  for (int a = 0; a < dl->points * dl->parts; a++) {
    cv_vertex_add(obr, mat, dl->verts + 3 * a, orco);
  }
  // Splitting adds vertex copies, so a list with split flags goes on through the faces even for a
  // time offset; otherwise it would end with fewer vertices than the same list at offset 0.
  if (!dl->splitFlags && timeoffset != 0) {
    return;
  }
  const int first_face = obr->totface;
  Material *ma = cv_table_entry(table, ob, dl->material);
  for (int a = 0; a < dl->parts; a++) {
    int b, p1, p2, p3, p4;
    if (!QKE_displist_surface_quad(dl, a, &b, &p1, &p2, &p3, &p4)) {
      break;
    }
    for (; b < dl->points; b++) {
      RenderFace *vlr = findOrAddVlak(obr, obr->totface++);
      vlr->v1 = findOrAddVert(obr, first_vert + p2);
      vlr->v2 = findOrAddVert(obr, first_vert + p1);
      vlr->v3 = findOrAddVert(obr, first_vert + p3);
      vlr->v4 = findOrAddVert(obr, first_vert + p4);
      vlr->edcode = a == 0 ? 7 : 6;
      vlr->flag = static_cast<unsigned char>(dl->renderFlags & 0xFF);
      vlr->mat = ma;
      if (a >= dl->points / 2) {
        cv_tri_normal(vlr->no, vlr->v2->co, vlr->v3->co, vlr->v4->co);
      }
      else {
        cv_tri_normal(vlr->no, vlr->v1->co, vlr->v2->co, vlr->v3->co);
      }
      // The four corners move one point along the row: p1, p2, p3, p4 of 1, 0, 5, 4 become 2, 1,
      // 6, 5.
      p4 = p3;
      p3++;
      p2 = p1;
      p1++;
    }
  }
  // One bit per row, 32 to a word: row 37 is bit 5 of word 1. The splits must come before the
  // normals are summed, so that each copy collects only the faces on its own side of the sharp
  // edge.
  if (dl->splitFlags) {
    const int cyclic_v = (dl->flag & DL_CYCLIC_V) ? 1 : 0;
    for (int a = 0; a < dl->parts - 1 + cyclic_v; a++) {
      if (dl->splitFlags[a >> 5] & (1u << (a & 31))) {
        render_curve_bevel_split(obr, first_face, dl->points, a, dl->flag & DL_CYCLIC_U);
      }
    }
  }
  for (int f = first_face; f < obr->totface; f++) {
    RenderFace *vlr = findOrAddVlak(obr, f);
    for (RenderVertex *ver : {vlr->v1, vlr->v2, vlr->v3, vlr->v4}) {
      QVI_v3_add(ver->no, ver->no, vlr->no);
    }
  }
  // A vertex whose face normals cancel out, or that has no face, ends with a zero normal. The flag
  // marks it, and the loop below gives it the normal of a face that uses it; with several faces
  // the last one wins.
  for (int a = first_vert; a < obr->totvert; a++) {
    RenderVertex *ver = findOrAddVert(obr, a);
    const bool zero = QVI_v3_dot(ver->no, ver->no) <= 1e-35f;
    cv_normalize_or_zero(ver->no);
    ver->flag = zero ? 1 : 0;
  }
  for (int f = first_face; f < obr->totface; f++) {
    RenderFace *vlr = findOrAddVlak(obr, f);
    for (RenderVertex *ver : {vlr->v1, vlr->v2, vlr->v3, vlr->v4}) {
      if (ver->flag == 1) {
        QVI_v3_copy(ver->no, vlr->no);
      }
    }
  }
}

// Adds the lists in order while one orco pointer runs through them all, so the array must hold its
// triples in the same order. Lists of other types are skipped without moving the pointer. Strips
// closed in U go to the grid builder, which smooths their seam and makes faces for every time
// offset; the rest go to cv_strip_add.
void render_curve_displists_add(ObjectRen *obr, const ListBase *disp, Material **table,
                                float *orco, const float mat[4][4], int timeoffset)
{
  for (const DisplayList *dl = static_cast<const DisplayList *>(disp->first); dl; dl = dl->next) {
    if (dl->type == DL_TRIANGLES) {
      cv_filled_add(obr, dl, table, &orco, mat, timeoffset);
    }
    else if (dl->type == DL_SURFACE && (dl->flag & DL_CYCLIC_U)) {
      const int used = render_surface_grid_add(obr, dl, table, orco, mat);
      if (orco) {
        orco += 3 * used;
      }
    }
    else if (dl->type == DL_SURFACE) {
      cv_strip_add(obr, dl, table, &orco, mat, timeoffset);
    }
  }
}

// Makes the object-to-camera matrix and, as a side effect, stores its inverse in ob->imat. The cap
// normals in cv_filled_add and the metaball normals read that inverse, so this has to run before
// they do.
static void cv_object_matrix(RenderSession *re, Object *ob, float mat[4][4])
{
  QVI_m4_mul(mat, ob->obmat, re->view_mat);
  QVI_m4_invert(ob->imat, mat);
}

// The vertices must be added first and together, since render_derived_faces_add places its faces
// on the last totvert vertices; the normals follow once the faces exist. A nonzero timeoffset
// stops after the vertices. dm still belongs to the caller.
void render_derived_mesh_init(ObjectRen *obr, DerivedMesh *dm, RenderSession *re, int timeoffset,
                              float *orco, const float mat[4][4])
{
  Object *ob = obr->object;
  const int totvert = dm->vertCount(dm);
  const MVert *mvert = dm->vertArray(dm);
  float *orco_at = orco;
  for (int a = 0; a < totvert; a++) {
    cv_vertex_add(obr, mat, mvert[a].co, &orco_at);
  }
  if (timeoffset != 0) {
    return;
  }
  const Curve *cu = static_cast<const Curve *>(ob->data);
  // Surfaces use the same data type, but the flag is honoured only for curves and text.
  const bool noflip =
      (ob->type == OB_CURVE || ob->type == OB_TEXT) && cu && (cu->flag & cv_curve_noflip);
  render_derived_faces_add(re, obr, dm, totvert, nullptr, noflip ? char(cv_face_noflip) : char(0),
                           false);
  render_vertex_normals_compute(re, obr, 0, 0);
}

/* A curve, text or surface whose modifiers made a mesh; releases dm. */
static void cv_derived_mesh_convert(RenderSession *re, ObjectRen *obr, DerivedMesh *dm,
                                    bool orco_needed, const float mat[4][4], int timeoffset)
{
  Object *ob = obr->object;
  float *orco = nullptr;
  if (orco_needed) {
    orco = reinterpret_cast<float *>(QKE_curve_orco_array(re->scene, ob, dm, 1));
    // The cache takes the array over. When that fails the array has already been freed, so the
    // pointer must be dropped before vertices point into it.
    if (orco && !render_object_orco_set(re, ob, orco)) {
      orco = nullptr;
    }
  }
  render_derived_mesh_init(obr, dm, re, timeoffset, orco, mat);
  dm->release(dm);
}

void render_curve_init(RenderSession *re, ObjectRen *obr, int timeoffset)
{
  Object *ob = obr->object;
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu || (ob->type == OB_TEXT && !cu->str) ||
      (ob->type == OB_CURVE && !cu->nurb.first)) {
    return;
  }
  float mat[4][4];
  cv_object_matrix(re, ob, mat);

  ListBase disp = {nullptr, nullptr};
  DerivedMesh *dm = nullptr;
  QKE_curve_build_displists_render(re->scene, ob, &disp, &dm, 0);
  // Nothing to convert; this returns before the material table is allocated.
  if (!disp.first && !dm) {
    return;
  }
  bool orco_needed = false;
  Material **table = cv_material_table(re, ob, &orco_needed);
  if (dm) {
    cv_derived_mesh_convert(re, obr, dm, orco_needed, mat, timeoffset);
  }
  else {
    // These coordinates belong to the cache and are not freed here, unlike the table and the
    // display lists.
    float *orco = orco_needed ? render_object_orco_get(re, ob) : nullptr;
    render_curve_displists_add(obr, &disp, table, orco, mat, timeoffset);
  }
  QKE_displist_free_list(&disp);
  MEM_free_block(table);
}

void render_surface_init(RenderSession *re, ObjectRen *obr, int timeoffset)
{
  Object *ob = obr->object;
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu || !cu->nurb.first) {
    return;
  }
  float mat[4][4];
  cv_object_matrix(re, ob, mat);
  bool orco_needed = false;
  Material **table = cv_material_table(re, ob, &orco_needed);
  // A lattice parent asks for original coordinates even when no material maps them.
  if (ob->parent && ob->parent->type == OB_LATTICE) {
    orco_needed = true;
  }
  ListBase disp = {nullptr, nullptr};
  DerivedMesh *dm = nullptr;
  QKE_surface_build_displist(re->scene, ob, &disp, &dm, 1, 0);
  if (dm) {
    cv_derived_mesh_convert(re, obr, dm, orco_needed, mat, timeoffset);
  }
  else {
    float *orco = orco_needed ? render_object_orco_get(re, ob) : nullptr;
    // Each grid reports the triples it used, duplicated seam vertices included, so the next grid
    // starts at its own coordinates.
    for (DisplayList *dl = static_cast<DisplayList *>(disp.first); dl; dl = dl->next) {
      if (dl->type == DL_SURFACE) {
        const int used = render_surface_grid_add(obr, dl, table, orco, mat);
        if (orco) {
          orco += 3 * used;
        }
      }
    }
  }
  QKE_displist_free_list(&disp);
  MEM_free_block(table);
}

// Adds a polygonised surface whose faces have four indices each, split into triangles. Normals are
// negated and multiplied by the transpose of imat, the inverse matrix, which keeps them
// perpendicular under uneven scaling.
void render_mball_displist_add(ObjectRen *obr, const DisplayList *dl, Material *ma, float *orco,
                               const float mat[4][4], const float imat[3][3], bool mirrored)
{
  float *orco_at = orco;
  const int first = obr->totvert;
  for (int a = 0; a < dl->points; a++) {
    RenderVertex *ver = cv_vertex_add(obr, mat, dl->verts + 3 * a, &orco_at);
    if (dl->normals) {
      const float *nor = dl->normals + 3 * a;
      const float neg[3] = {-nor[0], -nor[1], -nor[2]};
      for (int i = 0; i < 3; i++) {
        ver->no[i] = imat[i][0] * neg[0] + imat[i][1] * neg[1] + imat[i][2] * neg[2];
      }
      cv_normalize_or_zero(ver->no);
    }
  }
  for (int a = 0; a < dl->parts && dl->index; a++) {
    const int *idx = dl->index + 4 * a;
    RenderFace *vlr = findOrAddVlak(obr, obr->totface++);
    vlr->v1 = findOrAddVert(obr, first + idx[0]);
    vlr->v2 = findOrAddVert(obr, first + idx[1]);
    vlr->v3 = findOrAddVert(obr, first + idx[2]);
    vlr->v4 = nullptr;
    // A negative scale reverses the winding of the transformed corners, so a mirrored object takes
    // them in the opposite order to keep its normals on the same side.
    if (mirrored) {
      cv_tri_normal(vlr->no, vlr->v1->co, vlr->v2->co, vlr->v3->co);
    }
    else {
      cv_tri_normal(vlr->no, vlr->v3->co, vlr->v2->co, vlr->v1->co);
    }
    vlr->mat = ma;
    vlr->flag = 9;
    vlr->edcode = 0;
    // A fourth index of 0, or equal to the third, means a triangle. Otherwise 4, 5, 6, 7 becomes
    // the triangles 4, 5, 6 and 4, 6, 7; the copy keeps v1, the material and the flags.
    if (idx[3] != 0 && idx[3] != idx[2]) {
      RenderFace *second = rdb_copy_face(obr, vlr);
      second->v2 = vlr->v3;
      second->v3 = findOrAddVert(obr, first + idx[3]);
      if (mirrored) {
        cv_tri_normal(second->no, second->v1->co, second->v2->co, second->v3->co);
      }
      else {
        cv_tri_normal(second->no, second->v3->co, second->v2->co, second->v1->co);
      }
    }
  }
}

void render_mball_init(RenderSession *re, ObjectRen *obr)
{
  Object *ob = obr->object;
  // The basis object carries the surface of the whole family, so the other members add nothing.
  if (QKE_mball_basis_of_family(re->scene, ob) != ob) {
    return;
  }
  float mat[4][4], imat[3][3];
  cv_object_matrix(re, ob, mat);
  QVI_m3_from_m4(imat, ob->imat);

  Material *ma = render_material_get(re, ob, 1);
  const bool orco_needed = (ma->texco & cv_texco_orco) != 0;
  QKE_mball_build_displist(re->scene, ob);
  DisplayList *dl = static_cast<DisplayList *>(ob->disp.first);
  if (!dl) {
    return;
  }
  float *orco = render_object_orco_get(re, ob);
  render_mball_displist_add(obr, dl, ma, orco_needed ? orco : nullptr, mat, imat,
                            (ob->transflag & cv_ob_neg_scale) != 0);
  // The list built for this render hung on the object itself. Once it is freed the object has no
  // surface, so its data is flagged for recalculation.
  QKE_displist_free_list(&ob->disp);
  ob->recalc |= cv_ob_recalc_data;
}
