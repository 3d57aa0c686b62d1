/*
 * Holds the shared rules for which UV faces count as shown and selected, along with searches,
 * bounds and the assignment of images and tiles. With sync on, selection lives in the mesh's own
 * select flags and the select mode decides which ones; with it off, it lives in bits of the face's
 * UV flag. Tests and setters both branch on this, so a change to one side usually needs its
 * counterpart in the other. The three searches that fill a hit record renumber the vertices'
 * scratch integers, overwriting what a caller kept there.
 */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "ED_image.h"
#include "EM_editmesh.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_geom.h"
#include "WM_notifier_api.h"
#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>

namespace {

bool uv_synced(const Scene *scene)
{
  return (scene->toolsettings->uv_flag & UV_SYNC_SELECTION) != 0;
}

void vert_select_set(EditMeshVert *eve, bool on)
{
  if (on) {
    eve->select |= EM_SELECT;
  } else {
    eve->select &= ~EM_SELECT;
  }
}

/* Vertices get their list index as scratch integer, as the hit records report them. */
void index_verts(EditMesh *em)
{
  intptr_t i = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = i++;
  }
}

}  // namespace

MTFace *ED_uvedit_face_uv(EditMesh *em, EditMeshFace *efa)
{
  return static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
}

int ED_uvedit_has_uvs(Object *obedit)
{
  EditMesh *em = uvedit_edit_mesh(obedit);
  return em && EM_has_uv_layer(em);
}

// The image filter applies first, in both sync modes. After that sync shows every face that is not
// hidden, while without sync a face must also be selected in the mesh.
int uvedit_face_shown(Scene *scene, Image *image, EditMeshFace *efa, MTFace *tf)
{
  if ((scene->toolsettings->uv_flag & UV_SHOW_SAME_IMAGE) && tf->tpage != image) {
    return 0;
  }
  if (uv_synced(scene)) {
    return efa->hide == 0;
  }
  return efa->hide == 0 && (efa->select & EM_SELECT);
}

int uvedit_face_test(Scene *scene, EditMeshFace *efa, MTFace *tf)
{
  if (uv_synced(scene)) {
    return (efa->select & EM_SELECT) != 0;
  }
  const int bits = efa->v4 ? UV_FACE_SEL_ALL : 0x1c;
  // All bits of the mask must be set, so a partly selected face counts as unselected.
  return (tf->flag & bits) == bits;
}

void uvedit_face_mark(Scene *scene, EditMeshFace *efa, MTFace *tf)
{
  if (uv_synced(scene)) {
    EM_face_select_flag_set(efa, 1);
  } else {
    tf->flag |= UV_FACE_SEL_ALL;
  }
}

void uvedit_face_unmark(Scene *scene, EditMeshFace *efa, MTFace *tf)
{
  if (uv_synced(scene)) {
    EM_face_select_flag_set(efa, 0);
  } else {
    tf->flag &= ~UV_FACE_SEL_ALL;
  }
}

// Edge i runs from corner i to the next one, and the last edge closes back to corner 0: in a
// triangle edge 2 joins corners 2 and 0.
int uvedit_edge_test(Scene *scene, EditMeshFace *efa, MTFace *tf, int i)
{
  const int j = (i + 1) % em_face_corner_count(efa);
  if (!uv_synced(scene)) {
    return (tf->flag & UV_CORNER_SEL(i)) && (tf->flag & UV_CORNER_SEL(j));
  }
  const short mode = scene->toolsettings->selectmode;
  if (mode == SCE_SELECT_FACE) {
    return (efa->select & EM_SELECT) != 0;
  }
  if (mode == SCE_SELECT_EDGE) {
    return (em_face_edge(efa, i)->select & EM_SELECT) != 0;
  }
  // Reached in vertex mode and in mixed modes, where an edge counts as selected once both its ends
  // are.
  return (em_face_vert(efa, i)->select & EM_SELECT) && (em_face_vert(efa, j)->select & EM_SELECT);
}

static void uv_edge_set(Scene *scene, EditMeshFace *efa, MTFace *tf, int i, bool on)
{
  const int j = (i + 1) % em_face_corner_count(efa);
  if (!uv_synced(scene)) {
    // An edge has no bit of its own here, so clearing one also affects its neighbours. In a fully
    // selected triangle, unmarking edge 0 clears corners 0 and 1, and with only corner 2 left no
    // edge passes the test.
    const int bits = UV_CORNER_SEL(i) | UV_CORNER_SEL(j);
    tf->flag = on ? char(tf->flag | bits) : char(tf->flag & ~bits);
    return;
  }
  const short mode = scene->toolsettings->selectmode;
  if (mode == SCE_SELECT_FACE) {
    EM_face_select_flag_set(efa, on);
  } else if (mode == SCE_SELECT_EDGE) {
    EM_edge_select_flag_set(em_face_edge(efa, i), on);
  } else {
    // Only vertex flags change here; the edges and faces that use them keep their own select
    // state.
    vert_select_set(em_face_vert(efa, i), on);
    vert_select_set(em_face_vert(efa, j), on);
  }
}

void uvedit_edge_mark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i)
{
  uv_edge_set(scene, efa, tf, i, true);
}

void uvedit_edge_unmark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i)
{
  uv_edge_set(scene, efa, tf, i, false);
}

int uvedit_corner_test(Scene *scene, EditMeshFace *efa, MTFace *tf, int i)
{
  if (!uv_synced(scene)) {
    return (tf->flag & UV_CORNER_SEL(i)) != 0;
  }
  // Face mode has no selection per corner, so each corner answers for the whole face, and setting
  // one in uv_corner_set selects or clears the whole face.
  if (scene->toolsettings->selectmode == SCE_SELECT_FACE) {
    return (efa->select & EM_SELECT) != 0;
  }
  return (em_face_vert(efa, i)->select & EM_SELECT) != 0;
}

static void uv_corner_set(Scene *scene, EditMeshFace *efa, MTFace *tf, int i, bool on)
{
  if (!uv_synced(scene)) {
    tf->flag = on ? char(tf->flag | UV_CORNER_SEL(i)) : char(tf->flag & ~UV_CORNER_SEL(i));
  } else if (scene->toolsettings->selectmode == SCE_SELECT_FACE) {
    EM_face_select_flag_set(efa, on);
  } else {
    vert_select_set(em_face_vert(efa, i), on);
  }
}

void uvedit_corner_mark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i)
{
  uv_corner_set(scene, efa, tf, i, true);
}

void uvedit_corner_unmark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i)
{
  uv_corner_set(scene, efa, tf, i, false);
}

// Converts a length in image pixels to UV units per axis: 8 pixels on a 512 by 256 image give
// 0.015625 and 0.03125. Without an image space a 256 by 256 image is assumed.
void uvedit_pixel_size(SpaceImage *sima, float r_out[2], float length)
{
  int width = 256, height = 256;
  if (sima) {
    ED_space_image_size(sima, &width, &height);
  }
  r_out[0] = length / float(width);
  r_out[1] = length / float(height);
}

void uvedit_face_uv_centre(const MTFace *tf, float r_out[2], int is_quad)
{
  const int n = is_quad ? 4 : 3;
  r_out[0] = r_out[1] = 0.0f;
  for (int i = 0; i < n; i++) {
    r_out[0] += tf->uv[i][0];
    r_out[1] += tf->uv[i][1];
  }
  r_out[0] /= float(n);
  r_out[1] /= float(n);
}

// A quad is measured as two triangles split along the diagonal from corner 0 to corner 2; for a
// triangle the fourth UV is not read.
float uvedit_face_uv_area(const float uv[4][2], int is_quad)
{
  float area = QVI_v2_tri_area(uv[0], uv[1], uv[2]);
  if (is_quad) {
    area += QVI_v2_tri_area(uv[0], uv[2], uv[3]);
  }
  return area;
}

void uvedit_face_uv_scaled_copy(const MTFace *tf, float r_uv[4][2], float x, float y)
{
  for (int i = 0; i < 4; i++) {
    r_uv[i][0] = tf->uv[i][0] * x;
    r_uv[i][1] = tf->uv[i][1] * y;
  }
}

int ED_uvedit_selection_bounds(Scene *scene, Image *image, Object *obedit, float r_min[2],
                               float r_max[2])
{
  // The bounds start inside out, so the first selected corner replaces both ends. They stay that
  // way when the result is 0 and must not be used then.
  r_min[0] = r_min[1] = 1e30f;
  r_max[0] = r_max[1] = -1e30f;
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return 0;
  }
  int any = 0;
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      if (uvedit_corner_test(scene, efa, tf, i)) {
        for (int a = 0; a < 2; a++) {
          r_min[a] = std::fmin(r_min[a], tf->uv[i][a]);
          r_max[a] = std::fmax(r_max[a], tf->uv[i][a]);
        }
        any = 1;
      }
    }
  });
  return any;
}

// Takes the midpoint of the bounds, not the average of the corners: selected u values 0.1, 0.1 and
// 0.9 give 0.5. When it returns 0, r_out is not written.
int ED_uvedit_selection_centre(Scene *scene, Image *image, Object *obedit, float r_out[2],
                               int mode)
{
  if (mode != 0 && mode != 1) {
    return 0;
  }
  float min[2], max[2];
  if (!ED_uvedit_selection_bounds(scene, image, obedit, min, max)) {
    return 0;
  }
  r_out[0] = (min[0] + max[0]) / 2.0f;
  r_out[1] = (min[1] + max[1]) / 2.0f;
  return 1;
}

void uvedit_find_nearest_edge(EditMesh *em, Scene *scene, Image *image, const float co[2],
                              UvNearestHit *hit)
{
  *hit = UvNearestHit{};
  index_verts(em);
  float best = 1e10f;
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    const int n = em_face_corner_count(efa);
    for (int i = 0; i < n; i++) {
      const int j = (i + 1) % n;
      const float dist = QVI_v2_dist_point_segment(co, tf->uv[i], tf->uv[j]);
      // The strict comparison keeps the first edge found when several are equally near, such as an
      // edge shared by two faces.
      if (dist < best) {
        best = dist;
        hit->efa = efa;
        hit->tf = tf;
        hit->edge = i;
        hit->vert = int(em_face_vert(efa, i)->tmp.l);
        hit->vert2 = int(em_face_vert(efa, j)->tmp.l);
      }
    }
  });
}

void uvedit_find_nearest_face(EditMesh *em, Scene *scene, Image *image, const float co[2],
                              UvNearestHit *hit)
{
  *hit = UvNearestHit{};
  index_verts(em);
  float best = 1e10f;
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    float centre[2];
    uvedit_face_uv_centre(tf, centre, efa->v4 != nullptr);
    // Distance is the sum of both axes, measured to the centre and not to the outline, so a click
    // inside a large face can pick a small neighbour whose centre is nearer.
    const float dist = std::fabs(co[0] - centre[0]) + std::fabs(co[1] - centre[1]);
    if (dist < best) {
      best = dist;
      hit->efa = efa;
      hit->tf = tf;
    }
  });
}

int uvedit_point_in_corner(const float uv[4][2], int i, const float co[2], int corners)
{
  const float *c = uv[i];
  const float *p = uv[(i + corners - 1) % corners];
  const float *n = uv[(i + 1) % corners];
  const float e1[2] = {p[0] - c[0], p[1] - c[1]};
  const float e2[2] = {n[0] - c[0], n[1] - c[1]};
  const float d[2] = {co[0] - c[0], co[1] - c[1]};
  auto cross = [](const float a[2], const float b[2]) { return a[0] * b[1] - a[1] * b[0]; };
  return cross(e1, d) * cross(e1, e2) >= 0.0f && cross(e2, d) * cross(e2, e1) >= 0.0f;
}

void uvedit_find_nearest_corner(EditMesh *em, Scene *scene, Image *image, const float co[2],
                                const float penalty[2], UvNearestHit *hit)
{
  *hit = UvNearestHit{};
  index_verts(em);
  float best = 1e10f;
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    const int n = em_face_corner_count(efa);
    for (int i = 0; i < n; i++) {
      float dist = std::fabs(co[0] - tf->uv[i][0]) + std::fabs(co[1] - tf->uv[i][1]);
      // Makes selected corners seem farther away, so that of several corners close together an
      // unselected one is preferred. A null penalty turns this off.
      if (penalty && uvedit_corner_test(scene, efa, tf, i)) {
        dist += penalty[0] + penalty[1];
      }
      if (dist > best) {
        continue;
      }
      // Corners of adjoining faces often share the same UV and so tie exactly. A later one then
      // replaces the current hit only if the click lies within its wedge, which picks the face on
      // the clicked side.
      if (dist == best && !uvedit_point_in_corner(tf->uv, i, co, n)) {
        continue;
      }
      best = dist;
      hit->efa = efa;
      hit->tf = tf;
      hit->corner = i;
      hit->vert = int(em_face_vert(efa, i)->tmp.l);
    }
  });
}

// Returns 1 as soon as any face is shown. Otherwise r_uv is just a copy of co, so the caller has a
// usable position either way.
int ED_uvedit_nearest_uv_coord(Scene *scene, Object *obedit, Image *image, const float co[2],
                               float r_uv[2])
{
  r_uv[0] = co[0];
  r_uv[1] = co[1];
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return 0;
  }
  int found = 0;
  float best = 1e10f;
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    found = 1;
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      const float dist = std::fabs(co[0] - tf->uv[i][0]) + std::fabs(co[1] - tf->uv[i][1]);
      if (dist <= best) {
        best = dist;
        r_uv[0] = tf->uv[i][0];
        r_uv[1] = tf->uv[i][1];
      }
    }
  });
  return found;
}

// Null passes because it means clearing the image; render results and compositor images are
// refused.
static bool image_assignable(const Image *image)
{
  return !image || (image->type != IMA_TYPE_R_RESULT && image->type != IMA_TYPE_COMPOSITE);
}

void ED_uvedit_set_face_image(Scene *scene, Object *obedit, Image *image, Image *previous)
{
  if (!image_assignable(image)) {
    return;
  }
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em || !em->faces.first) {
    return;
  }
  bool changed = false;
  // Adding the layer counts as a change in itself, so the object is tagged even if no face passes
  // the filter below.
  if (!CustomData_has_layer_type(&em->fdata, CDMTFace)) {
    EM_data_layer_add(em, &em->fdata, CDMTFace);
    changed = true;
  }
  // Filters by the image the faces had before; filtering by the new one would miss the very faces
  // that are to change.
  uvedit_foreach_shown_face(scene, previous, em, [&](EditMeshFace *, MTFace *tf) {
    if (image) {
      tf->mode |= UV_FACE_TEX;
      tf->tpage = image;
      // The increment runs only while the user count is zero, so it is not repeated for every
      // face.
      if (image->id.us == 0) {
        QKE_id_user_increment(&image->id);
      } else {
        QKE_id_make_extern(&image->id);
      }
    } else {
      tf->mode &= ~UV_FACE_TEX;
      tf->tpage = nullptr;
    }
    changed = true;
  });
  if (changed) {
    DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  }
}

// Works on faces selected in the mesh and not hidden, whatever the sync setting or the image
// filter. It returns 1 even when no face was selected, and a null C only skips the notifier.
int ED_uvedit_set_tile(bContext *C, Scene * /*scene*/, Object *obedit, Image *image, int tile)
{
  if (!image || !obedit || !ED_uvedit_has_uvs(obedit) || !image_assignable(image)) {
    return 0;
  }
  EditMesh *em = uvedit_edit_mesh(obedit);
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    if (tf && efa->hide == 0 && (efa->select & EM_SELECT)) {
      // Narrowed to short without a check, so the caller must keep the index within range, as
      // tile_set_exec does.
      tf->tile = short(tile);
    }
  }
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  if (C) {
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data);
  }
  return 1;
}
