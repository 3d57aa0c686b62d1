/* Meshes from the Inventor reader's display lists: one mesh of all lists when they hold at most
 * 32,000 points, else batches by colour cut where the running point count passes 32,000. The
 * vertices of one list are never shared with another's. */
#include "QKE_foreign_import.h"
#include "import_intern.h"
#include "inventor_intern.h"

#include "QKE_displist.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object_transform.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Gives the vertices a list adds to the mesh. The same number sizes the arrays, drives the fill
// and offsets the next list, so all uses must go through here. DL_TRIANGLES does not multiply by
// parts, because its points is already the full count; a polygon of fewer than three points adds
// none.
int dl_point_count(const DisplayList *dl)
{
  switch (dl->type) {
    case DL_POLYGON:
      return dl->points >= 3 ? dl->parts * dl->points : 0;
    case DL_SEGMENT:
    case DL_SURFACE:
      return dl->parts * dl->points;
    case DL_TRIANGLES:
      return dl->points;
    default:
      return 0;
  }
}

// Must match, case by case, the number of set_face calls made while filling, as the face array is
// sized from it. A polygon of five or more points becomes a closed ring of edges, one per point,
// while an open polyline of n points has n - 1. A surface of 2 by 4 points gives 1 * 3 = 3 quads.
int dl_face_count(const DisplayList *dl)
{
  switch (dl->type) {
    case DL_POLYGON:
      if (dl->points == 3 || dl->points == 4) {
        return dl->parts;
      }
      return dl->points >= 5 ? dl->parts * dl->points : 0;
    case DL_SEGMENT:
      return dl->parts * (dl->points - 1);
    case DL_SURFACE:
      return (dl->points - 1) * (dl->parts - 1);
    case DL_TRIANGLES:
      return dl->parts;
    default:
      return 0;
  }
}

// Index 0 doubles as "no corner" in v3 and v4: an edge is written with both 0. A triangle 1 2 0
// would thus look like an edge, so real faces pass their corner count in nr and go through the
// reorder call; edges pass 0 and stay as given.
void set_face(MFace *mf, int v1, int v2, int v3, int v4, int nr, short mat_nr)
{
  mf->v1 = v1;
  mf->v2 = v2;
  mf->v3 = v3;
  mf->v4 = v4;
  mf->mat_nr = mat_nr;
  if (nr > 0) {
    QKE_mesh_reorder_face_indices(mf, nullptr, 0, nr);
  }
}

}  // namespace

void import_displists_to_mesh(Scene *scene, ListBase *dlist)
{
  int colours = 0, totvert = 0, totface = 0;
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  for (DisplayList *dl = static_cast<DisplayList *>(dlist->first); dl; dl = dl->next) {
    /* A closed polyline of one part is a polygon. */
    if (dl->type == DL_SEGMENT && dl->parts == 1 && dl->points > 2 &&
        std::memcmp(dl->verts, dl->verts + 3 * (dl->points - 1), sizeof(float) * 3) == 0)
    {
      dl->type = DL_POLYGON;
      // Drops the repeated end point: five points whose last equals the first become one quad.
      // This changes the caller's list.
      dl->points--;
    }
    colours = std::max<int>(colours, dl->material);
    const int points = dl_point_count(dl);
    totvert += points;
    totface += dl_face_count(dl);
    for (int p = 0; p < points; p++) {
      for (int k = 0; k < 3; k++) {
        min[k] = std::min(min[k], dl->verts[3 * p + k]);
        max[k] = std::max(max[k], dl->verts[3 * p + k]);
      }
    }
  }
  if (totvert == 0) {
    return;
  }
  MVert *verts = MEM_calloc_array<MVert>(size_t(totvert), "mvert");
  // At least one face is allocated, so a null pointer means only that memory ran out, not that the
  // lists hold no faces.
  MFace *faces = MEM_calloc_array<MFace>(size_t(totface > 0 ? totface : 1), "mface");
  if (!verts || !faces) {
    for (void *block : {static_cast<void *>(verts), static_cast<void *>(faces)}) {
      if (block) {
        MEM_free_block(block);
      }
    }
    import_report("Can't allocate storage for %d vertices and %d faces!", totvert, totface);
    return;
  }
  // Both arrays belong to the call from here on, even when it fails, so the early return must not
  // free them.
  Object *ob = import_add_mesh_object(scene, totvert, totface, verts, faces);
  if (!ob) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  float centre[3];
  for (int k = 0; k < 3; k++) {
    // The object sits at the middle of the bounding box and the vertices are stored relative to
    // it: x from 0 to 4 gives location 2 and vertices from -2 to 2.
    centre[k] = (min[k] + max[k]) / 2.0f;
    ob->loc[k] = centre[k];
  }
  QKE_object_evaluate_transform(scene, ob);
  // The highest colour index sets the number of slots, and slot c takes table entry c, so a list
  // with index 3 uses slot 2.
  if (colours > 0) {
    if (import_material_slots(ob, me, colours)) {
      for (int c = 0; c < colours; c++) {
        me->mat[c] = import_colour_material(iv_colors.rgb[std::min(c, IV_MAX_COLORS - 1)]);
      }
    }
  }
  std::printf("Import: %d vertices %d faces\n", totvert, totface);
  if (!me->mvert || !me->mface) {
    import_finish_mesh(me);
    return;
  }

  MVert *mv = me->mvert;
  MFace *mf = me->mface;
  int start = 0;
  for (DisplayList *dl = static_cast<DisplayList *>(dlist->first); dl; dl = dl->next) {
    const int points = dl_point_count(dl);
    if (points == 0) {
      continue;
    }
    for (int p = 0; p < points; p++, mv++) {
      for (int k = 0; k < 3; k++) {
        mv->co[k] = dl->verts[3 * p + k] - centre[k];
      }
    }
    const short mat_nr = dl->material > 0 ? short(dl->material - 1) : 0;
    const int n = dl->points;
    switch (dl->type) {
      case DL_POLYGON:
        for (int part = 0; part < dl->parts; part++) {
          const int first = start + part * n;
          if (n == 3 || n == 4) {
            set_face(mf++, first, first + 1, first + 2, n == 4 ? first + 3 : 0, n, mat_nr);
          }
          else {
            for (int p = 0; p < n; p++) {
              set_face(mf++, first + p, first + (p + 1) % n, 0, 0, 0, mat_nr);
            }
          }
        }
        break;
      case DL_SEGMENT:
        for (int part = 0; part < dl->parts; part++) {
          for (int p = 0; p + 1 < n; p++) {
            const int v = start + part * n + p;
            set_face(mf++, v, v + 1, 0, 0, 0, mat_nr);
          }
        }
        break;
      case DL_SURFACE:
        for (int r = 0; r + 1 < dl->parts; r++) {
          for (int j = 1; j < n; j++) {
            const int base = start + r * n;
            set_face(mf++, base + j, base + j - 1, base + n + j - 1, base + n + j, 4, mat_nr);
          }
        }
        break;
      case DL_TRIANGLES:
        for (int t = 0; t < dl->parts; t++) {
          int v[3];
          for (int k = 0; k < 3; k++) {
            // Indices count from the list's own first point; after lists of 100 vertices, index 2
            // becomes 102.
            v[k] = std::min(dl->index[3 * t + k] + start, totvert - 1);
          }
          set_face(mf++, v[0], v[1], v[2], 0, 3, mat_nr);
        }
        break;
    }
    start += points;
  }
  import_finish_mesh(me);
}

void iv_displists_to_meshes(Scene *scene, ListBase *dlist, Object *surface)
{
  if (surface) {
    QKE_object_evaluate_transform(scene, surface);
  }
  int totpoints = 0;
  for (DisplayList *dl = static_cast<DisplayList *>(dlist->first); dl; dl = dl->next) {
    // A two-point polygon would count no vertices and vanish, so it is kept as a segment. This has
    // to precede the count.
    if (dl->type == DL_POLYGON && dl->points == 2) {
      dl->type = DL_SEGMENT;
    }
    totpoints += dl_point_count(dl);
  }
  if (totpoints > 0 && totpoints <= IV_MESH_MAX_POINTS) {
    import_displists_to_mesh(scene, dlist);
  }
  else if (totpoints > IV_MESH_MAX_POINTS) {
    for (int colour = 0; dlist->first && colour <= IV_MAX_COLORS; colour++) {
      ListBase batch = {nullptr, nullptr};
      DisplayList *dl = static_cast<DisplayList *>(dlist->first);
      while (dl) {
        DisplayList *next = dl->next;
        if (dl->material == colour) {
          QVI_list_unlink(dlist, dl);
          dl->material = 0;
          QVI_list_push_back(&batch, dl);
        }
        dl = next;
      }
      int sum = 0;
      ListBase part = {nullptr, nullptr};
      while ((dl = static_cast<DisplayList *>(batch.first))) {
        sum += dl_point_count(dl);
        // Lists of 20000, 10000, 5000 and 1000 points pass the limit at the third, so the first
        // two form one mesh and the last two another. A list is not split, and the last one of a
        // colour joins the current part.
        if (sum > IV_MESH_MAX_POINTS && part.first && dl->next) {
          import_displists_to_mesh(scene, &part);
          QKE_displist_free_list(&part);
          sum = 0;
        }
        QVI_list_unlink(&batch, dl);
        QVI_list_push_back(&part, dl);
        if (!batch.first) {
          import_displists_to_mesh(scene, &part);
          QKE_displist_free_list(&part);
        }
      }
    }
  }
  QKE_displist_free_list(dlist);
}
