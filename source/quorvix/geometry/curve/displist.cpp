/* Display-list records and lists: freeing, lookup, counts, the quad walk of surface grids,
 * normals, outlines of a curve's Nurbs, the fill of closed outlines, position gathering, curve
 * bound boxes and the reset of a scene's lists. */
#include "QKE_displist.h"
#include "HOOK_registry.h"

#include "QKE_curve.h"
#include "curve_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_object_bounds.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "QVI_scanfill.h"

#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <utility>
#include <vector>

// Turns a curve's Nurbs into outline records, fills the closed ones with triangles and offers
// walks over the resulting lists. QKE_curve_nurbs_to_displist writes cyclic outlines as
// DL_POLYGON, and filldisplist later picks those out and sends them through the scanfill, whose
// vertices and faces live in global lists and so must be ended before the next fill starts.
// Surface grids share one quad walk for indices and normals, and the gather, apply and bound box
// walks share one vertex count. Records own their arrays, and lists own their records.
QKE_DisplistRenderHooks QKE_displist_render_hooks = {};
HOOK_TABLE_BEGIN(QKE_DisplistRenderHooks, QKE_displist_render_hooks)
  HOOK_SLOT(render_by_name)
  HOOK_SLOT(database_free)
  HOOK_SLOT(render_free)
HOOK_TABLE_END(QKE_displist_render_hooks)

DisplayList *QKE_displist_new(int type)
{
  // The zeroed block leaves the array pointers null and the counts at 0, so a record whose later
  // allocation fails can go straight to QKE_displist_free.
  DisplayList *dl = static_cast<DisplayList *>(MEM_alloc_block_zeroed(sizeof(DisplayList), "DisplayList"));
  dl->type = short(type);
  return dl;
}

// Frees the record with the arrays it owns. A record still linked in a list has to be unlinked
// first, as QKE_displist_free_list does, or its neighbours would keep pointing at freed memory.
void QKE_displist_free(DisplayList *dl)
{
  if (!dl) {
    return;
  }
  curve_mem_free(dl->verts);
  curve_mem_free(dl->normals);
  curve_mem_free(dl->index);
  curve_mem_free(dl->colours1);
  curve_mem_free(dl->colours2);
  curve_mem_free(dl->splitFlags);
  curve_mem_free(dl);
}

void QKE_displist_free_list(ListBase *list)
{
  if (!list) {
    return;
  }
  DisplayList *dl;
  // The head is read again on each turn because the record just handled is gone and its next
  // pointer can no longer be followed. The list ends up empty and can be reused.
  while ((dl = static_cast<DisplayList *>(list->first))) {
    QVI_list_unlink(list, dl);
    QKE_displist_free(dl);
  }
}

// Returns the first match in list order, still owned by the list, or null when the list is null or
// holds no such type.
DisplayList *QKE_displist_find_type(ListBase *list, int type)
{
  if (!list) {
    return nullptr;
  }
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    if (dl->type == type) {
      return dl;
    }
  }
  return nullptr;
}

int QKE_displist_has_faces(ListBase *list)
{
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    if (dl->type == DL_SURFACE || dl->type == DL_TRIANGLES || dl->type == DL_QUADS) {
      return 1;
    }
  }
  return 0;
}

// Adds to the two counters without clearing them, so the caller sets their start values and can
// sum several lists. Outlines add vertices but no faces.
void QKE_displist_count(ListBase *list, int *vertices, int *faces)
{
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    switch (dl->type) {
      case DL_POLYGON:
      case DL_SEGMENT:
        *vertices += dl->parts * dl->points;
        break;
      // A grid of 4 parts with 5 points each adds 20 vertices and 3 * 4 = 12 faces.
      case DL_SURFACE:
        *vertices += dl->parts * dl->points;
        *faces += (dl->parts - 1) * (dl->points - 1);
        break;
      // Indexed lists use the fields differently: points is the number of shared vertices and
      // parts the number of faces.
      case DL_TRIANGLES:
      case DL_QUADS:
        *vertices += dl->points;
        *faces += dl->parts;
        break;
      default:
        break;
    }
  }
}

// Gives the corners of the first quad between row a and the next row, and in b the column to start
// from. The caller then loops b up to points, moving the corners along by one each time. With 4
// points per row and a = 1, an open row gives p2 = 4, p1 = 5, p4 = 8, p3 = 9 and b = 1, hence
// three quads.
int QKE_displist_surface_quad(const DisplayList *dl, int a, int *b, int *p1, int *p2, int *p3,
                              int *p4)
{
  // Without the cyclic V flag the last row has no row after it, so callers can stop their loop at
  // the 0 returned here.
  if (!(dl->flag & DL_CYCLIC_V) && a == dl->parts - 1) {
    return 0;
  }
  // Around a closed row the first quad joins the last point to the first. With 4 points and a = 1
  // that is p1 = 4, p2 = 7, p3 = 8, p4 = 11, and b = 0 yields four quads rather than three.
  if (dl->flag & DL_CYCLIC_U) {
    *p1 = dl->points * a;
    *p2 = *p1 + dl->points - 1;
    *p3 = *p1 + dl->points;
    *p4 = *p2 + dl->points;
    *b = 0;
  }
  else {
    *p2 = dl->points * a;
    *p1 = *p2 + 1;
    *p4 = *p2 + dl->points;
    *p3 = *p1 + dl->points;
    *b = 1;
  }
  // The last row of a grid closed in V connects back to row 0. With 3 parts of 4 points, an open
  // row at a = 2 has p4 = 12 and p3 = 13, which become 0 and 1.
  if ((dl->flag & DL_CYCLIC_V) && a == dl->parts - 1) {
    *p3 -= dl->parts * dl->points;
    *p4 -= dl->parts * dl->points;
  }
  return 1;
}

// Rebuilds the index array from scratch, four ints per quad; indexCount counts quads, not ints.
// The walk writes at most parts * points quads, so the allocation, one larger in both directions,
// has room for grids closed both ways.
void QKE_displist_surface_indices(DisplayList *dl)
{
  curve_mem_free(dl->index);
  dl->indexCount = 0;
  dl->index = static_cast<int *>(MEM_alloc_block_zeroed(
      sizeof(int) * 4 * size_t(dl->parts + 1) * size_t(dl->points + 1), "index array nurbs"));
  int *index = dl->index;
  for (int a = 0; a < dl->parts; a++) {
    int b, p1, p2, p3, p4;
    if (!QKE_displist_surface_quad(dl, a, &b, &p1, &p2, &p3, &p4)) {
      break;
    }
    for (; b < dl->points; b++, index += 4) {
      // The corners are written in order round the quad: p1 and p2 on this row, then p4 and p3 on
      // the next. Writing p3 before p4 would cross the quad's sides.
      index[0] = p1;
      index[1] = p2;
      index[2] = p4;
      index[3] = p3;
      dl->indexCount++;
      // The leading corners become the trailing ones of the next quad. This also leaves the
      // wrap-around column behind after the first quad of a closed row.
      p2 = p1;
      p1++;
      p4 = p3;
      p3++;
    }
  }
}

void QKE_displist_add_normals(Object * /*ob*/, ListBase *list)
{
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    // Existing normals are kept, so after the vertices change they must be freed and set to null
    // before this call has any effect on the list.
    if (dl->normals) {
      continue;
    }
    // A filled list gets a single normal along z for all its vertices. It points down when the
    // first vertex lies below z = 0 and up otherwise, including when there are no vertices.
    if (dl->type == DL_TRIANGLES) {
      dl->normals = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]), "dlnors"));
      dl->normals[2] = (dl->verts && dl->points > 0 && dl->verts[2] < 0.0f) ? -1.0f : 1.0f;
    }
    else if (dl->type == DL_SURFACE) {
      const int total = dl->parts * dl->points;
      dl->normals = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(total, 1)), "dlnors"));
      if (!dl->verts) {
        continue;
      }
      for (int a = 0; a < dl->parts; a++) {
        int b, p1, p2, p3, p4;
        if (!QKE_displist_surface_quad(dl, a, &b, &p1, &p2, &p3, &p4)) {
          break;
        }
        for (; b < dl->points; b++) {
          float n[3];
          // The corners run p1, p3, p4, p2, the reverse of the order QKE_displist_surface_indices
          // writes. The order decides which side the normal points to.
          QVI_v3_quad_normal(n, dl->verts + 3 * p1, dl->verts + 3 * p3, dl->verts + 3 * p4,
                             dl->verts + 3 * p2);
          // Each quad adds its normal to its four corners, so a shared vertex collects the sum of
          // the faces around it. Normalizing has to wait until the whole grid is walked.
          for (int p : {p1, p2, p3, p4}) {
            QVI_v3_add(dl->normals + 3 * p, dl->normals + 3 * p, n);
          }
          p2 = p1;
          p1++;
          p4 = p3;
          p3++;
        }
      }
      for (int a = 0; a < total; a++) {
        QVI_v3_normalize(dl->normals + 3 * a);
      }
    }
  }
}

// Sets the final type, replacing the one given at creation: cyclic outlines become DL_POLYGON, the
// only type filldisplist fills, and open ones DL_SEGMENT.
static void displist_from_nurb(DisplayList *dl, const Nurb *nu, int points, bool cyclic)
{
  dl->type = cyclic ? DL_POLYGON : DL_SEGMENT;
  dl->parts = 1;
  dl->points = points;
  dl->material = nu->mat_nr;
  dl->charIndex = nu->charidx;
  dl->renderFlags = short(nu->flag & ~CU_2D);
}

// The curve's render resolution wins only while rendering and only if it is not 0; otherwise the
// Nurb's own value counts.
static int nurb_resolution(const Curve *cu, const Nurb *nu)
{
  if (QKE_globals_rendering() && cu->resolu_ren != 0) {
    return cu->resolu_ren;
  }
  return nu->resolu;
}

// Appends one record per visible, valid Nurb to out, keeping what out already holds. A Nurb that
// lacks its points, exceeds the evaluation limit or fails to get memory is skipped, and the rest
// still go through.
void QKE_curve_nurbs_to_displist(Curve *cu, ListBase *nurbs, ListBase *out)
{
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->hide != 0 || !QKE_nurb_valid_u(nu)) {
      continue;
    }
    const int resolution = nurb_resolution(cu, nu);
    const bool cyclic = nu->flagu & CU_NURB_CYCLIC;
    if (nu->type == CU_BEZIER) {
      if (!nu->bezt || resolution <= 0) {
        continue;
      }
      const int segments = cyclic ? nu->pntsu : nu->pntsu - 1;
      // An open outline needs one extra point for its far end, while in a closed one the end of
      // each segment is the start of another. Three open points at resolution 12 with one straight
      // segment give 1 + 1 + 12 = 14.
      int n = cyclic ? 0 : 1;
      for (int s = 0; s < segments; s++) {
        // A closed outline starts with the segment from the last point to point 0: with 4 points,
        // s = 0 takes prev = 3 and cur = 0. An open one simply pairs s with s + 1.
        const BezTriple *prev = &nu->bezt[cyclic ? (s + nu->pntsu - 1) % nu->pntsu : s];
        const BezTriple *cur = &nu->bezt[cyclic ? s : s + 1];
        n += (prev->h2 == HD_VECT && cur->h1 == HD_VECT) ? 1 : resolution;
      }
      if (!curve_eval_count_fits(cu, n)) {
        continue;
      }
      DisplayList *dl = QKE_displist_new(DL_SEGMENT);
      dl->verts = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(n + 1), "dlverts"));
      if (!dl->verts) {
        QKE_displist_free(dl);
        continue;
      }
      displist_from_nurb(dl, nu, n, cyclic);
      float *data = dl->verts;
      const BezTriple *last = nullptr;
      for (int s = 0; s < segments; s++) {
        const BezTriple *prev = &nu->bezt[cyclic ? (s + nu->pntsu - 1) % nu->pntsu : s];
        const BezTriple *cur = &nu->bezt[cyclic ? s : s + 1];
        // This test must stay the same as in the counting loop above. If the two differed, data
        // would run out of step with the n points allocated.
        if (prev->h2 == HD_VECT && cur->h1 == HD_VECT) {
          QVI_v3_copy(data, prev->vec[1]);
          data += 3;
        }
        else {
          // The three coordinates are evaluated one after another, each writing every third float,
          // so that they interleave as xyz triples.
          for (int k = 0; k < 3; k++) {
            QKE_bezier_forward_differences(prev->vec[1][k], prev->vec[2][k], cur->vec[0][k],
                                           cur->vec[1][k], data + k, resolution,
                                           int(sizeof(float[3])));
          }
          data += 3 * resolution;
        }
        last = cur;
      }
      if (!cyclic && last) {
        QVI_v3_copy(data, last->vec[1]);
      }
      QVI_list_push_back(out, dl);
    }
    else if (nu->type == CU_NURBS) {
      const int n = resolution * SEGMENTSU(nu);
      if (n <= 0 || !curve_eval_count_fits(cu, n)) {
        continue;
      }
      DisplayList *dl = QKE_displist_new(DL_SEGMENT);
      dl->verts = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(n), "dlverts"));
      if (!dl->verts) {
        QKE_displist_free(dl);
        continue;
      }
      displist_from_nurb(dl, nu, n, cyclic);
      makeNurbcurve(nu, dl->verts, nullptr, nullptr, nullptr, resolution, int(sizeof(float[3])));
      QVI_list_push_back(out, dl);
    }
    else if (nu->type == CU_POLY) {
      if (!nu->bp) {
        continue;
      }
      const int n = nu->pntsu;
      DisplayList *dl = QKE_displist_new(DL_SEGMENT);
      dl->verts = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(n), "dlverts"));
      if (!dl->verts) {
        QKE_displist_free(dl);
        continue;
      }
      displist_from_nurb(dl, nu, n, cyclic);
      for (int a = 0; a < n; a++) {
        QVI_v3_copy(dl->verts + 3 * a, nu->bp[a].vec);
      }
      QVI_list_push_back(out, dl);
    }
  }
}

// Fills the DL_POLYGON outlines of in, character by character, and puts the triangle lists in out.
// The same list may be passed for both, because the outlines are gathered before anything is
// added. The outlines themselves stay in the list.
void filldisplist(ListBase *in, ListBase *out)
{
  if (!in || !in->first) {
    return;
  }
  /* Each character's polygons in list order, the characters ascending: gathered in one pass
   * rather than a walk over all lists per character, which for a text of 30000 characters took
   * over a minute. */
  std::vector<std::pair<int, DisplayList *>> polygons;
  for (DisplayList *dl = static_cast<DisplayList *>(in->first); dl; dl = dl->next) {
    if (dl->type == DL_POLYGON) {
      polygons.emplace_back(dl->charIndex, dl);
    }
  }
  // The sort has to be stable to keep the outlines of one character in list order, which also
  // decides whose material the fill takes.
  std::stable_sort(polygons.begin(), polygons.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  // Each turn handles the run [begin, end) of one character: indices 0, 0, 1 give [0, 2) and [2,
  // 3). Outlines of one character share a fill, since an inner outline filled on its own would get
  // faces instead of cutting a hole.
  for (size_t begin = 0, end = 0; begin < polygons.size(); begin = end) {
    while (end < polygons.size() && polygons[end].first == polygons[begin].first) {
      end++;
    }
    short material = 0;
    int added = 0;
    for (size_t i = begin; i < end; i++) {
      DisplayList *dl = polygons[i].second;
      if (!dl->verts) {
        continue;
      }
      EditMeshVert *first = nullptr, *prev = nullptr;
      for (int a = 0; a < dl->parts * dl->points; a++) {
        EditMeshVert *v = QVI_scanfill_add_vert(dl->verts + 3 * a);
        if (!v) {
          break;
        }
        added++;
        if (prev) {
          QVI_scanfill_add_edge(prev, v);
        }
        else {
          first = v;
        }
        prev = v;
      }
      // Closes the loop. A single point has first equal to prev and gets no edge to itself.
      if (first && prev && first != prev) {
        QVI_scanfill_add_edge(prev, first);
      }
      material = dl->material;
    }
    if (added && QVI_scanfill_triangulate(0) && fillfacebase.first) {
      int totvert = 0, totface = 0;
      // The position in the vertex list is stored in each vertex, because faces refer to their
      // corners by pointer and the index array needs numbers. Coordinates are copied below in the
      // same list order.
      for (EditMeshVert *v = static_cast<EditMeshVert *>(fillvertbase.first); v; v = v->next) {
        v->tmp.l = totvert++;
      }
      for (EditMeshFace *f = static_cast<EditMeshFace *>(fillfacebase.first); f; f = f->next) {
        totface++;
      }
      DisplayList *dl = QKE_displist_new(DL_TRIANGLES);
      dl->material = material;
      dl->points = totvert;
      dl->parts = totface;
      dl->verts = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(totvert), "dlverts"));
      dl->index = static_cast<int *>(
          MEM_alloc_block_zeroed(sizeof(int[3]) * size_t(totface), "dlindex"));
      if (!dl->verts || !dl->index) {
        QKE_displist_free(dl);
        // The scanfill lists are global, so they are cleared on this path too; otherwise the next
        // character would be filled together with this one's vertices.
        QVI_scanfill_end();
        continue;
      }
      float *co = dl->verts;
      for (EditMeshVert *v = static_cast<EditMeshVert *>(fillvertbase.first); v; v = v->next) {
        QVI_v3_copy(co, v->co);
        co += 3;
      }
      int *index = dl->index;
      for (EditMeshFace *f = static_cast<EditMeshFace *>(fillfacebase.first); f; f = f->next) {
        index[0] = int(f->v1->tmp.l);
        index[1] = int(f->v2->tmp.l);
        index[2] = int(f->v3->tmp.l);
        index += 3;
      }
      // Adding at the front places triangles ahead of the outlines and leaves the highest
      // character index first.
      QVI_list_push_front(out, dl);
    }
    QVI_scanfill_end();
  }
}

// Builds end caps for bevelled surfaces that are closed in V and open in U, fills them into the
// list, and then fills the polygons the list already held. The caps are temporary outlines, freed
// once their triangles exist.
void QKE_bevels_to_filled_polys(Curve *cu, ListBase *list)
{
  // Back and front caps are kept in separate lists because they carry the same character index; in
  // one list they would enter the same fill.
  ListBase front = {nullptr, nullptr}, back = {nullptr, nullptr};
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    if (dl->type != DL_SURFACE || !(dl->flag & DL_CYCLIC_V) || (dl->flag & DL_CYCLIC_U) ||
        !dl->verts) {
      continue;
    }
    for (int kind = 0; kind < 2; kind++) {
      const bool is_back = kind == 0;
      if (is_back ? !((cu->flag & CU_BACK) && (dl->flag & DL_BACK_PART))
                  : !((cu->flag & CU_FRONT) && (dl->flag & DL_FRONT_PART))) {
        continue;
      }
      DisplayList *cap = QKE_displist_new(DL_POLYGON);
      cap->parts = 1;
      cap->points = dl->parts;
      cap->material = dl->material;
      cap->charIndex = dl->charIndex;
      cap->verts = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(dl->parts, 1)), "dlverts"));
      for (int a = 0; a < dl->parts; a++) {
        // Takes one point from each row: the first column for the back cap, the last for the
        // front. With 4 points per row, row 2 gives vertex 8 or 11.
        const int p = a * dl->points + (is_back ? 0 : dl->points - 1);
        QVI_v3_copy(cap->verts + 3 * a, dl->verts + 3 * p);
      }
      QVI_list_push_back(is_back ? &back : &front, cap);
    }
  }
  filldisplist(&back, list);
  filldisplist(&front, list);
  QKE_displist_free_list(&front);
  QKE_displist_free_list(&back);
  filldisplist(list, list);
}

void QKE_curve_fill_polys(ListBase *list, Curve *cu)
{
  if (cu->flag & CU_3D) {
    return;
  }
  // Only the first record decides the route, so this must run before triangles are put at the
  // front of the list.
  DisplayList *first = static_cast<DisplayList *>(list->first);
  if (first && first->type == DL_SURFACE) {
    QKE_bevels_to_filled_polys(cu, list);
  }
  else {
    filldisplist(list, list);
  }
}

// The gather and apply walks depend on this count for their offsets. A triangle list with points 4
// and parts 2 counts 4 vertices, not 8.
int QKE_displist_vertex_count(const DisplayList *dl)
{
  /* Index lists hold points vertices; parts counts their faces. */
  return (dl->type == DL_TRIANGLES || dl->type == DL_QUADS) ? dl->points : dl->parts * dl->points;
}

// Copies all positions into one new block that the caller must free. With no vertices it returns
// null and sets count to 0.
float (*QKE_displist_all_verts(ListBase *list, int *count))[3]
{
  int total = 0;
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    total += QKE_displist_vertex_count(dl);
  }
  *count = total;
  if (total <= 0) {
    return nullptr;
  }
  float(*positions)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(total), "displist_all_verts"));
  float *out = positions[0];
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    const int n = QKE_displist_vertex_count(dl);
    if (dl->verts) {
      std::memcpy(out, dl->verts, sizeof(float[3]) * size_t(n));
    }
    else {
      // A record without vertices still takes up its n positions, filled with zeros, so that later
      // records keep their offsets.
      std::memset(out, 0, sizeof(float[3]) * size_t(n));
    }
    out += 3 * n;
  }
  return positions;
}

// Writes back an array laid out by QKE_displist_all_verts. The list must have the same records,
// order and counts as at gathering, since only the running offset links positions to records.
void QKE_displist_apply_all_verts(ListBase *list, float (*positions)[3])
{
  if (!positions) {
    return;
  }
  const float *in = positions[0];
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    const int n = QKE_displist_vertex_count(dl);
    if (dl->verts) {
      std::memcpy(dl->verts, in, sizeof(float[3]) * size_t(n));
    }
    in += 3 * n;
  }
}

// Measures the vertices of the curve's own list, cu->disp, and not ob->disp. The box is allocated
// once and refilled on later calls.
void QKE_object_displist_bound_box(Object *ob)
{
  if (!ob || (ob->type != OB_CURVE && ob->type != OB_SURFACE && ob->type != OB_TEXT) || !ob->data) {
    return;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu->bb) {
    cu->bb = static_cast<BoundBox *>(MEM_alloc_block_zeroed(sizeof(BoundBox), "boundbox"));
  }
  float min[3] = {1.0e30f, 1.0e30f, 1.0e30f}, max[3] = {-1.0e30f, -1.0e30f, -1.0e30f};
  bool any = false;
  for (DisplayList *dl = static_cast<DisplayList *>(cu->disp.first); dl; dl = dl->next) {
    const int n = QKE_displist_vertex_count(dl);
    for (int a = 0; a < n && dl->verts; a++) {
      any = true;
      for (int k = 0; k < 3; k++) {
        min[k] = std::min(min[k], dl->verts[3 * a + k]);
        max[k] = std::max(max[k], dl->verts[3 * a + k]);
      }
    }
  }
  // Without any vertex the limits would still be the inverted start values, so the box becomes a
  // cube from -1 to 1.
  if (!any) {
    min[0] = min[1] = min[2] = -1.0f;
    max[0] = max[1] = max[2] = 1.0f;
  }
  QKE_boundbox_fill_min_max(cu->bb, min, max);
}

// Does nothing unless the lookup hook is set and finds the render. The other two hooks are
// optional, and the database goes first because it is reached through the render that render_free
// releases.
void QKE_shaded_view_free(void)
{
  QKE_DisplistRenderHooks &hooks = QKE_displist_render_hooks;
  if (!hooks.render_by_name) {
    return;
  }
  void *render = hooks.render_by_name("_Shade View_");
  if (!render) {
    return;
  }
  if (hooks.database_free) {
    hooks.database_free(render);
  }
  if (hooks.render_free) {
    hooks.render_free(render);
  }
}

// The shaded view is freed even when scene is null. After that only ob->disp is emptied, for
// object types 1 to 5; lists kept in a curve's own data are left alone.
void QKE_scene_displists_reset(Scene *scene)
{
  QKE_shaded_view_free();
  if (!scene) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (ob && ob->type >= 1 && ob->type <= 5) {
      QKE_displist_free_list(&ob->disp);
    }
  }
}
