/* The centre of a run for its pivot (with its screen position and the 3D view's depth factor)
 * and each element's proportional weight for the falloff and radius. */
#include "transform.h"

#include "ED_view3d.h"
#include "EM_editmesh.h"

#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "QVI_string.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "view3d_types.h"

#include <cmath>

/* The float nearest -1e-5: elements further on the other side of the mirror plane. */
constexpr float TRANS_MIRROR_SIDE_LIMIT = -0.00001f;

/* The object whose space edit or pose data lives in, or none. */
static Object *trans_data_object(const TransInfo *t)
{
  // Edit mode wins over pose mode. A null result means the run's centre is already in world space,
  // and the callers then skip the object matrix.
  if ((t->flag & TF_EDIT) && t->obedit) {
    return t->obedit;
  }
  if ((t->flag & TF_POSE) && t->pose_object) {
    return t->pose_object;
  }
  return nullptr;
}

static Object *trans_active_object(const TransInfo *t)
{
  return (t->scene && t->scene->basact) ? t->scene->basact->object : nullptr;
}

static RegionView3D *trans_main_region_view(const TransInfo *t)
{
  if (t->spacetype != SPACE_VIEW3D || !t->region || t->region->regiontype != RGN_TYPE_WINDOW)
  {
    return nullptr;
  }
  return static_cast<RegionView3D *>(t->region->regiondata);
}

// t->center stays in the space of the edited or posed object, so a copy is taken to world space
// before projecting. Whatever changes t->center must call this afterwards, or center_px keeps the
// old pivot.
void trans_center_2d_update(TransInfo *t)
{
  float vec[3];
  QVI_v3_copy(vec, t->center);
  if (Object *ob = trans_data_object(t)) {
    QVI_m4_transform_point(ob->obmat, vec);
  }
  trans_project_int(t, vec, t->center_px);
}

void trans_center_cursor(TransInfo *t)
{
  View3D *v3d = t->spacetype == SPACE_VIEW3D ? static_cast<View3D *>(t->view) : nullptr;
  const float *cursor = t->scene ? ED_view3d_cursor_location(t->scene, v3d) : nullptr;
  if (!cursor) {
    QVI_v3_zero(t->center);
  }
  else {
    QVI_v3_copy(t->center, cursor);
  }
  // The cursor is in world space but t->center must be in the object's space: subtract the
  // object's origin, then undo its rotation and scale. With an object at x = 2 scaled by 2, a
  // cursor at x = 6 gives 4 and then 2, which maps back to 2 * 2 + 2 = 6. If the matrix can't be
  // inverted only the offset is removed.
  if (Object *ob = trans_data_object(t)) {
    float mat[3][3], imat[3][3];
    QVI_v3_sub(t->center, t->center, ob->obmat[3]);
    QVI_m3_from_m4(mat, ob->obmat);
    if (QVI_m3_invert(imat, mat)) {
      QVI_m3_transform_v3(imat, t->center);
    }
  }
  trans_center_2d_update(t);
}

void trans_center_image_cursor(TransInfo *t)
{
  const SpaceImage *sima =
      t->area ? static_cast<const SpaceImage *>(t->area->spacedata.first) : nullptr;
  float ax = 1.0f, ay = 1.0f;
  if (sima && TRANS_service_hooks.image_uv_aspect) {
    TRANS_service_hooks.image_uv_aspect(const_cast<SpaceImage *>(sima), &ax, &ay);
  }
  // The cursor is multiplied by the UV aspect, which stays 1 when the hook isn't set. Without an
  // image space the centre keeps its previous value.
  if (sima) {
    t->center[0] = sima->cursor[0] * ax;
    t->center[1] = sima->cursor[1] * ay;
  }
  trans_center_2d_update(t);
}

void trans_center_graph_cursor(TransInfo *t)
{
  const SpaceIpo *sipo = t->area ? static_cast<const SpaceIpo *>(t->area->spacedata.first)
                                 : nullptr;
  // The pivot is the current frame horizontally and the editor's cursor value vertically, with 0
  // for whichever is missing.
  t->center[0] = t->scene ? float(t->scene->r.cfra) : 0.0f;
  t->center[1] = sipo ? sipo->cursorVal : 0.0f;
  trans_center_2d_update(t);
}

void trans_center_median(TransInfo *t)
{
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int total = 0;
  for (int i = 0; i < t->count; i++) {
    const TransData *td = &t->elements[i];
    // Selected elements must come first in the array, because the walk ends at the first
    // unselected one. An element with TDF_NOCENTER is left out of the mean but doesn't end the
    // walk.
    if (!(td->flag & TDF_SELECTED)) {
      break;
    }
    if (!(td->flag & TDF_NOCENTER)) {
      QVI_v3_add(sum, sum, td->center);
      total++;
    }
  }
  if (total) {
    QVI_v3_scale(t->center, sum, 1.0f / float(total));
  }
  else {
    QVI_v3_zero(t->center);
  }
  trans_center_2d_update(t);
}

void trans_center_bounds(TransInfo *t)
{
  if (t->count > 0) {
    float min[3], max[3];
    QVI_v3_copy(min, t->elements[0].center);
    QVI_v3_copy(max, t->elements[0].center);
    for (int i = 1; i < t->count; i++) {
      const TransData *td = &t->elements[i];
      if (!(td->flag & TDF_SELECTED)) {
        break;
      }
      if (td->flag & TDF_NOCENTER) {
        continue;
      }
      for (int k = 0; k < 3; k++) {
        min[k] = std::fmin(min[k], td->center[k]);
        max[k] = std::fmax(max[k], td->center[k]);
      }
    }
    for (int k = 0; k < 3; k++) {
      // The middle of the extremes ignores how the elements cluster: centres at 1, 1 and 4 give
      // 2.5 here, where the median function gives their mean, 2.
      t->center[k] = 0.5f * (min[k] + max[k]);
    }
  }
  trans_center_2d_update(t);
}

/* The active element of mesh edit mode, or false when there is none. */
static bool trans_center_edit_mesh_active(TransInfo *t)
{
  if (!(t->flag & TF_EDIT) || !t->obedit || t->obedit->type != OB_MESH || !t->obedit->data) {
    return false;
  }
  EditMesh *em = static_cast<Mesh *>(t->obedit->data)->edit_mesh;
  EditMeshSelection entry;
  if (!em || !EM_active_element_get(em, &entry)) {
    return false;
  }
  EM_selection_center(t->center, &entry);
  trans_center_2d_update(t);
  return true;
}

static void trans_center_active(TransInfo *t)
{
  // The choice falls back in steps: the active mesh element, then the median, and outside edit and
  // pose mode the active object's origin in place of the median. That origin is used whether or
  // not the object is selected.
  if (trans_center_edit_mesh_active(t)) {
    return;
  }
  trans_center_median(t);
  if (t->flag & (TF_EDIT | TF_POSE)) {
    return;
  }
  if (Object *ob = trans_active_object(t)) {
    QVI_v3_copy(t->center, ob->obmat[3]);
    // The origin is already in world space, so it is projected directly.
    trans_project_int(t, t->center, t->center_px);
  }
}

void trans_center_calculate(TransInfo *t)
{
  switch (t->around) {
    case TRANS_AROUND_BOUNDING_BOX:
      trans_center_bounds(t);
      break;
    case TRANS_AROUND_CURSOR:
      if (t->spacetype == SPACE_IMAGE) {
        trans_center_image_cursor(t);
      }
      else if (t->spacetype == TRANS_SPACE_GRAPH) {
        trans_center_graph_cursor(t);
      }
      else {
        trans_center_cursor(t);
      }
      break;
    case TRANS_AROUND_ACTIVE:
      trans_center_active(t);
      break;
    default:
      trans_center_median(t);
      break;
  }

  // constraint.center is the pivot in world space, while t->center may be in object space. The
  // constraint code and the zoom factor below read the world copy, so it must follow the choice of
  // pivot.
  QVI_v3_copy(t->constraint.center, t->center);
  if (Object *ob = trans_data_object(t)) {
    QVI_m4_transform_point(ob->obmat, t->constraint.center);
  }

  RegionView3D *rv3d = trans_main_region_view(t);
  if ((t->flag & TF_OBJECT) && rv3d && rv3d->persp == RV3D_PERSP_CAMERA) {
    const View3D *v3d = static_cast<const View3D *>(t->view);
    Object *active = trans_active_object(t);
    // When looking through the camera that is itself being transformed, its origin lies at the eye
    // and has no usable screen position. A point six units in front of it is projected instead;
    // viewinv[2] points back at the viewer, hence the minus. Only a translation moves the pivot
    // itself there, so rotation still turns about the camera's own origin.
    if (v3d && active && v3d->camera == active) {
      float dir[3], point[3];
      QVI_v3_copy(dir, t->viewinv[2]);
      QVI_v3_normalize(dir);
      QVI_v3_madd(point, t->center, dir, -6.0f);
      trans_project_int(t, point, t->center_px);
      if (t->mode == TFM_TRANSLATION) {
        QVI_v3_copy(t->center, point);
        QVI_v3_copy(t->constraint.center, point);
      }
    }
  }

  // This comes last because the camera case above may have moved constraint.center.
  if (t->spacetype == SPACE_VIEW3D && rv3d) {
    ED_view3d_zoom_factor_init(rv3d, t->constraint.center);
  }
}

/* ---- Proportional editing ---- */

float trans_falloff_weight(int falloff, float r)
{
  // r is 1 at the selection and 0 at the edge of the radius. At r = 0.5 smooth gives 0.5, sphere
  // about 0.87, root about 0.71, sharp 0.25 and linear 0.5. Constant gives 1 even at the edge, and
  // random gives a new value for the same r on a later call.
  switch (falloff) {
    case PROP_SMOOTH:
      return 3.0f * r * r - 2.0f * r * r * r;
    case PROP_SPHERE:
      return std::sqrt(2.0f * r - r * r);
    case PROP_ROOT:
      return std::sqrt(r);
    case PROP_SHARP:
      return r * r;
    case PROP_LIN:
      return r;
    case PROP_CONST:
      return 1.0f;
    case PROP_RANDOM:
      QVI_rand_global_seed(unsigned(QVI_rand_global_int()));
      return r * QVI_rand_global_float();
    default:
      return 1.0f;
  }
}

// Indexed by t->falloff, so the order must match the PROP_ values up to PROP_RANDOM.
static const char *const trans_falloff_names[] = {"(Smooth)", "(Sphere)", "(Root)",    "(Sharp)",
                                                  "(Linear)", "(Constant)", "(Random)"};

void trans_proportional_factors_calculate(TransInfo *t)
{
  if (!(t->flag & TF_PROP_EDIT)) {
    for (int i = 0; i < t->count; i++) {
      t->elements[i].factor = 1.0f;
    }
    t->falloff_text[0] = '\0';
    return;
  }
  const float radius = t->prop_radius;
  const bool connected = (t->flag & TF_PROP_CONNECTED) != 0;
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    // Selected elements keep full weight whatever their distance or mirror side.
    if (td->flag & TDF_SELECTED) {
      td->factor = 1.0f;
      continue;
    }
    // With mirror_side 1, an element at x = -0.2 gives -0.2 and is skipped, while one on the plane
    // gives 0 and stays in.
    if ((t->flag & TF_MIRROR) && td->loc &&
        td->loc[0] * float(t->mirror_side) < TRANS_MIRROR_SIDE_LIMIT)
    {
      td->flag |= TDF_SKIP;
      td->factor = 0.0f;
      trans_element_restore(t, td);
      continue;
    }
    const float dist = connected ? td->prop_dist : td->near_dist;
    if ((connected && ((td->flag & TDF_NOTCONNECTED) || dist > radius)) ||
        (!connected && dist > radius))
    {
      // Unlike TDF_SKIP, this flag is cleared again below, so elements can leave and rejoin the
      // run as the radius changes and the factors are recalculated.
      td->flag |= TDF_NOACTION;
      td->factor = 0.0f;
      trans_element_restore(t, td);
      continue;
    }
    td->flag &= ~TDF_NOACTION;
    // Radius 2 and distance 0.5 give r = 0.75, which weighs 0.75 with the linear falloff and about
    // 0.84 with the smooth one. A zero radius would divide by zero, so r is 0 there.
    float r = radius != 0.0f ? (radius - dist) / radius : 0.0f;
    if (r < 0.0f) {
      r = 0.0f;
    }
    td->factor = trans_falloff_weight(t->falloff, r);
  }
  const char *name = (t->falloff >= 0 && t->falloff <= PROP_RANDOM)
                         ? trans_falloff_names[t->falloff]
                         : "";
  QVI_str_copy_bounded(t->falloff_text, name, sizeof(t->falloff_text));
}
