/* The 3D manipulator: where it stands and how it is turned for the selection of every mode,
 * which handles show, the handle under the mouse and the transform a click starts. */
#include "transform.h"
#include "transform_orientations.h"
#include "HOOK_registry.h"

#include "ED_view3d.h"
#include "EM_editmesh.h"
#include "QKE_context.h"
#include "QKE_editbone.h"
#include "QKE_global.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "view3d_border_cursor.h"

#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "id_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_object_flags.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <cmath>

static constexpr int CURVE_BEZIER = 1;
static constexpr short CURVE_HIDE_HANDLES = 0x1;
static constexpr short METAELEM_SELECT = 0x1;
static constexpr int EDITBONE_SELECTED_TAIL = 0x4, EDITBONE_SELECTED_HEAD = 0x2;
static constexpr int EDITBONE_EDITMODE_LOCKED = 0x80000;
static constexpr int BONE_TRANSFORM_FLAG = 0x8;
// With one of these mode bits set on the active object, outside edit and pose mode,
// stats_calculate_for gathers nothing and no manipulator shows.
static constexpr int OB_SCULPT_PAINT_MODES = 0x1e;
/* The handles a locked edit bone leaves: view rotation, trackball and the bits above them. */
static constexpr int MANIP_KEEP_FOR_LOCKED = ~0x7ff | MANIP_ROT_VIEW | MANIP_ROT_TRACKBALL;

// Adds to a running sum: twcent is a centre only after the caller divides it by its count. The sum
// must start at zero and the bounds at 1e30 and -1e30, as stats_calculate_for sets them.
void manip_stats_add_point(Scene *scene, const float point[3])
{
  QVI_v3_add(scene->twcent, scene->twcent, point);
  for (int i = 0; i < 3; i++) {
    scene->twmin[i] = std::fmin(scene->twmin[i], point[i]);
    scene->twmax[i] = std::fmax(scene->twmax[i], point[i]);
  }
}

// Each lock bit clears one axis handle: a protectflag of 0x9 removes MANIP_MOVE_X and MANIP_ROT_X.
// Bits are only ever cleared, so feeding the result back in for each selected item hides an axis
// that is locked on any one of them.
int manip_lock_bits_hide(int drawflags, short protectflag)
{
  static const int locks[9][2] = {
      {0x1, MANIP_MOVE_X},    {0x2, MANIP_MOVE_Y},     {0x4, MANIP_MOVE_Z},
      {0x8, MANIP_ROT_X},     {0x10, MANIP_ROT_Y},     {0x20, MANIP_ROT_Z},
      {0x40, MANIP_SCALE_X},  {0x80, MANIP_SCALE_Y},   {0x100, MANIP_SCALE_Z},
  };
  for (const auto &lock : locks) {
    if (protectflag & lock[0]) {
      drawflags &= ~lock[1];
    }
  }
  return drawflags;
}

static RegionView3D *region_view_of(ARegion *region)
{
  return region ? static_cast<RegionView3D *>(region->regiondata) : nullptr;
}

// Hands out the address so that the gathering functions can narrow the flags in place while they
// walk the selection.
static short *drawflag_of(RegionView3D *rv3d)
{
  return &rv3d->twdrawflag;
}

/* ---- Gathering the selection ---- */

static int stats_edit_mesh(Scene *scene, View3D *v3d, Mesh *me)
{
  EditMesh *em = me ? me->edit_mesh : nullptr;
  if (!em) {
    return 0;
  }
  EditMeshSelection active;
  // With the pivot on the active element only its centre is added, so twmin, twmax and twcent all
  // coincide there. Without an active element the selected vertices are used after all.
  if (v3d->around == TRANS_AROUND_ACTIVE && EM_active_element_get(em, &active)) {
    float centre[3];
    EM_selection_center(centre, &active);
    manip_stats_add_point(scene, centre);
    return 1;
  }
  int count = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      manip_stats_add_point(scene, eve->co);
      count++;
    }
  }
  return count;
}

static int stats_edit_curve(Scene *scene, Curve *cu)
{
  if (!cu->editnurb) {
    return 0;
  }
  int count = 0;
  for (auto *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    if ((nu->type & 7) == CURVE_BEZIER && nu->bezt) {
      for (int a = 0; a < nu->pntsu; a++) {
        const BezTriple *bezt = &nu->bezt[a];
        // With the handles hidden the middle point alone decides, and handle selection is ignored.
        if (cu->drawflag & CURVE_HIDE_HANDLES) {
          if (bezt->f2 & 1) {
            manip_stats_add_point(scene, bezt->vec[1]);
            count++;
          }
          continue;
        }
        // Two or three selected points of a triple count once, at the middle point, even if that
        // one is not selected itself: f1 and f3 set without f2 still adds vec[1]. This keeps a
        // fully selected triple from weighing three times as much in the centre.
        const int selected = (bezt->f1 & 1) + (bezt->f2 & 1) + (bezt->f3 & 1);
        if (selected >= 2) {
          manip_stats_add_point(scene, bezt->vec[1]);
          count++;
          continue;
        }
        const unsigned char flags[3] = {bezt->f1, bezt->f2, bezt->f3};
        // At most one flag is set by now, so this adds that single point or nothing.
        for (int k = 0; k < 3; k++) {
          if (flags[k] & 1) {
            manip_stats_add_point(scene, bezt->vec[k]);
            count++;
          }
        }
      }
    }
    else if (nu->bp) {
      // The points form one array of pntsu by pntsv, so a single index covers a surface's whole
      // grid.
      const int points = nu->pntsu * nu->pntsv;
      for (int a = 0; a < points; a++) {
        if (nu->bp[a].f1 & 1) {
          manip_stats_add_point(scene, nu->bp[a].vec);
          count++;
        }
      }
    }
  }
  return count;
}

static int stats_edit_mball(Scene *scene, MetaBall *mb)
{
  if (!mb->editelems) {
    return 0;
  }
  int count = 0;
  for (auto *ml = static_cast<MetaElem *>(mb->editelems->first); ml; ml = ml->next) {
    if (ml->flag & METAELEM_SELECT) {
      const float co[3] = {ml->x, ml->y, ml->z};
      manip_stats_add_point(scene, co);
      count++;
    }
  }
  return count;
}

static int stats_edit_lattice(Scene *scene, Lattice *lt)
{
  // The points come from the edit copy in editlatt, not from the lattice itself.
  Lattice *edit = lt->editlatt ? lt->editlatt : nullptr;
  if (!edit || !edit->def) {
    return 0;
  }
  int count = 0;
  const int points = edit->pntsu * edit->pntsv * edit->pntsw;
  for (int a = 0; a < points; a++) {
    if (edit->def[a].f1 & 1) {
      manip_stats_add_point(scene, edit->def[a].vec);
      count++;
    }
  }
  return count;
}

// Heads and tails count separately, so a bone with both ends selected adds two points and pulls
// the centre to its middle. Bones on layers the armature does not show are skipped, including
// their locks.
static int stats_edit_armature(Scene *scene, RegionView3D *rv3d, bArmature *arm)
{
  if (!arm->edbo) {
    return 0;
  }
  int count = 0;
  for (auto *ebone = static_cast<EditBone *>(arm->edbo->first); ebone; ebone = ebone->next) {
    if (!(ebone->layer & arm->layer)) {
      continue;
    }
    if (ebone->flag & EDITBONE_SELECTED_TAIL) {
      manip_stats_add_point(scene, ebone->tail);
      count++;
    }
    if (ebone->flag & EDITBONE_SELECTED_HEAD) {
      manip_stats_add_point(scene, ebone->head);
      count++;
    }
    // One such bone is enough to take the handles away for the whole selection, since the mask is
    // applied to the region's shared flags.
    if ((ebone->flag & 0x1) && (ebone->flag & EDITBONE_EDITMODE_LOCKED)) {
      *drawflag_of(rv3d) &= short(MANIP_KEEP_FOR_LOCKED);
    }
  }
  return count;
}

// Turns the sum into a mean and moves the results from object space to world space. count must not
// be 0. Under a rotation twmin and twmax are no longer the smallest and largest world coordinates,
// but their midpoint is still the middle of the box measured in object space, and that midpoint is
// what manip_place uses.
static void stats_to_world(Scene *scene, const float mat[4][4], int count)
{
  QVI_v3_scale(scene->twcent, scene->twcent, 1.0f / float(count));
  QVI_m4_transform_point(mat, scene->twcent);
  QVI_m4_transform_point(mat, scene->twmin);
  QVI_m4_transform_point(mat, scene->twmax);
}

// Needs the object on a layer the view shows. Each gatherer works in the object's own space, and
// the shared step at the end converts the result.
static int stats_edit_object(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *obedit)
{
  if (!(obedit->lay & v3d->lay) || !obedit->data) {
    return 0;
  }
  int count = 0;
  switch (obedit->type) {
    case OB_MESH:
      count = stats_edit_mesh(scene, v3d, static_cast<Mesh *>(obedit->data));
      break;
    case OB_CURVE:
    case OB_SURFACE:
      count = stats_edit_curve(scene, static_cast<Curve *>(obedit->data));
      break;
    case OB_META:
      count = stats_edit_mball(scene, static_cast<MetaBall *>(obedit->data));
      break;
    case OB_LATTICE:
      count = stats_edit_lattice(scene, static_cast<Lattice *>(obedit->data));
      break;
    case OB_ARMATURE:
      count = stats_edit_armature(scene, rv3d, static_cast<bArmature *>(obedit->data));
      break;
    default:
      break;
  }
  // An empty selection must not reach stats_to_world, which divides by the count.
  if (count) {
    stats_to_world(scene, obedit->obmat, count);
  }
  return count;
}

static int stats_pose(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob)
{
  if (!(ob->lay & v3d->lay) || !ob->pose) {
    return 0;
  }
  /* Flags the bones a rotation would move, as the pose conversion does. */
  int mode = TFM_ROTATION;
  // The call matters for the bone flags it sets as much as for its count, because the loop below
  // picks bones by BONE_TRANSFORM_FLAG. mode is passed by address, so a change to it stays local.
  if (trans_pose_flags_count(&mode, TRANS_AROUND_BOUNDING_BOX, ob) == 0) {
    return 0;
  }
  int count = 0;
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next)
  {
    if (pchan->bone && (pchan->bone->flag & BONE_TRANSFORM_FLAG)) {
      manip_stats_add_point(scene, pchan->pose_head);
      *drawflag_of(rv3d) = short(manip_lock_bits_hide(*drawflag_of(rv3d), pchan->protectflag));
      count++;
    }
  }
  if (count) {
    stats_to_world(scene, ob->obmat, count);
  }
  return count;
}

// The reference object, whose axes the manipulator may take, is the active object if it is
// selected, otherwise the first object that passes the filters. It can be set even when the count
// is 0, so the caller checks both.
static int stats_objects(Scene *scene, RegionView3D *rv3d, Object **r_reference)
{
  Object *reference = nullptr;
  if (scene->basact && (scene->basact->flag & BA_SELECT)) {
    reference = scene->basact->object;
  }
  int count = 0;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    // Objects from a library, hidden objects and those outside the scene's layers do not count.
    if (!ob || !(base->flag & BA_SELECT) || !(base->lay & scene->lay) || ob->id.lib ||
        (ob->restrictflag & OB_RESTRICT_VIEW))
    {
      continue;
    }
    if (!reference) {
      reference = ob;
    }
    // Row 3 of obmat is the object's origin in world space already, so nothing has to be converted
    // afterwards.
    manip_stats_add_point(scene, ob->obmat[3]);
    *drawflag_of(rv3d) = short(manip_lock_bits_hide(*drawflag_of(rv3d), ob->protectflag));
    count++;
  }
  if (count) {
    QVI_v3_scale(scene->twcent, scene->twcent, 1.0f / float(count));
  }
  *r_reference = reference;
  return count;
}

// Returns 1 with the axes in r_mat, or 0 with r_mat untouched when there are none to give: no
// object, quaternion or axis-angle rotation, or pose mode without an active bone. orientation_set
// then falls back to another orientation.
int manip_gimbal_axes(Object *ob, float r_mat[3][3])
{
  if (!ob) {
    return 0;
  }
  if (ob->mode & OB_MODE_POSE) {
    bArmature *arm = ob->type == OB_ARMATURE ? static_cast<bArmature *>(ob->data) : nullptr;
    if (!arm || !arm->act_bone || !ob->pose) {
      return 0;
    }
    for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next)
    {
      if (pchan->bone != arm->act_bone) {
        continue;
      }
      if (pchan->rotmode == ROT_MODE_QUAT || pchan->rotmode == ROT_MODE_AXISANGLE) {
        return 0;
      }
      float gimbal[3][3], rest[3][3], mat[3][3], obmat[3][3];
      QVI_euler_order_gimbal_axes(gimbal, pchan->eul, pchan->rotmode);
      QVI_m3_from_m4(rest, pchan->bone->arm_mat);
      QVI_m3_mul(mat, rest, gimbal);
      if (pchan->parent) {
        float parent[3][3];
        QVI_m3_from_m4(parent, pchan->parent->pose_mat);
        QVI_m3_mul(mat, parent, mat);
      }
      QVI_m3_from_m4(obmat, ob->obmat);
      QVI_m3_mul(r_mat, obmat, mat);
      QVI_m3_normalize_axes(r_mat);
      return 1;
    }
    return 0;
  }
  if (ob->rotmode == ROT_MODE_QUAT || ob->rotmode == ROT_MODE_AXISANGLE) {
    return 0;
  }
  float gimbal[3][3];
  QVI_euler_order_gimbal_axes(gimbal, ob->rot, ob->rotmode);
  if (ob->parent) {
    float parent[3][3];
    QVI_m3_from_m4(parent, ob->parent->obmat);
    // The parent's scale is taken out first so that it does not stretch the axes.
    QVI_m3_normalize_axes(parent);
    QVI_m3_mul(r_mat, parent, gimbal);
  }
  else {
    QVI_m3_copy(r_mat, gimbal);
  }
  return 1;
}

static void orientation_set(const bContext *C, View3D *v3d, RegionView3D *rv3d, Object *obedit,
                            Object *ob)
{
  float mat[3][3];
  // mode is a local copy that is rewritten on the way down: gimbal falls back to normal and normal
  // to local, while v3d->twmode keeps the user's choice. The order of the tests is what makes the
  // chain work.
  int mode = v3d->twmode;
  // twmat was set to identity before the gathering, which already is the global orientation.
  if (mode == TRANS_ORIENT_GLOBAL) {
    return;
  }
  if (mode == TRANS_ORIENT_GIMBAL) {
    if (manip_gimbal_axes(ob, mat)) {
      QVI_m4_from_m3(rv3d->twmat, mat);
      return;
    }
    mode = TRANS_ORIENT_NORMAL;
  }
  if (mode == TRANS_ORIENT_NORMAL) {
    // Selection normals exist only for elements or bones, so plain objects go on to local.
    if (obedit || (ob->mode & OB_MODE_POSE)) {
      transform_orientation_selection_matrix(const_cast<bContext *>(C), mat,
                                             v3d->around == TRANS_AROUND_ACTIVE);
      QVI_m4_from_m3(rv3d->twmat, mat);
      return;
    }
    mode = TRANS_ORIENT_LOCAL;
  }
  if (mode == TRANS_ORIENT_LOCAL) {
    // This copies the object's location as well; manip_place then overwrites row 3 with the pivot.
    QVI_m4_copy(rv3d->twmat, ob->obmat);
    QVI_m4_normalize_axes(rv3d->twmat);
    return;
  }
  if (mode == TRANS_ORIENT_VIEW) {
    QVI_m3_from_m4(mat, rv3d->viewinv);
    QVI_m3_normalize_axes(mat);
    QVI_m4_from_m3(rv3d->twmat, mat);
    return;
  }
  // The remaining values of twmode are left to transform_orientation_apply. If it returns 0 the
  // manipulator keeps the global axes.
  if (transform_orientation_apply(const_cast<bContext *>(C), mat, nullptr)) {
    QVI_m4_from_m3(rv3d->twmat, mat);
  }
}

/* The selection gathered into region's manipulator (the region drawn may not be the
 * context's). */
static int stats_calculate_for(const bContext *C, ARegion *region)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = region_view_of(region);
  if (!scene || !v3d || !rv3d) {
    return 0;
  }
  Object *obedit = scene->obedit;
  Object *active = scene->basact ? scene->basact->object : nullptr;
  // Everything the gatherers add to or narrow is reset first, before the paint modes can return
  // early. All handle bits start on, and the bounds start inverted so that the first point sets
  // both of them.
  QVI_m4_identity(rv3d->twmat);
  rv3d->twdrawflag = short(0xffff);
  QVI_v3_zero(scene->twcent);
  for (int i = 0; i < 3; i++) {
    scene->twmin[i] = 1e30f;
    scene->twmax[i] = -1e30f;
  }

  Object *reference = nullptr;
  int count = 0;
  // The order decides which selection counts: edit mode before pose mode, and plain objects only
  // when no other mode applies.
  if (obedit) {
    reference = obedit;
    count = stats_edit_object(scene, v3d, rv3d, obedit);
  }
  else if (active && (active->mode & OB_MODE_POSE)) {
    reference = active;
    count = stats_pose(scene, v3d, rv3d, active);
  }
  else if (active && (active->mode & OB_SCULPT_PAINT_MODES)) {
    return 0;
  }
  else if (active && (active->mode & OB_MODE_PARTICLE_EDIT)) {
    count = trans_particle_edit_points_add(scene, active);
    if (count) {
      // The helper's points are only summed, and unlike the edit and pose gatherers nothing has
      // divided them yet.
      QVI_v3_scale(scene->twcent, scene->twcent, 1.0f / float(count));
    }
  }
  else {
    count = stats_objects(scene, rv3d, &reference);
  }
  if (reference && count) {
    orientation_set(C, v3d, rv3d, obedit, reference);
  }
  return count;
}

int manip_stats_calculate(const bContext *C)
{
  return stats_calculate_for(C, CTX_get_region(C));
}

/* ---- Placing it and testing its axes against the view ---- */

static void axes_test_view_for(ARegion *region)
{
  // Reads the position and axes in twmat, so it belongs after the manipulator has been placed. It
  // only clears bits, leaving handles hidden by locks hidden.
  RegionView3D *rv3d = region_view_of(region);
  if (!rv3d) {
    return;
  }
  float view[3];
  ED_view3d_view_vector_at(rv3d, rv3d->twmat[3], view);
  static const int hidden[3] = {MANIP_MOVE_X | MANIP_SCALE_X, MANIP_MOVE_Y | MANIP_SCALE_Y,
                                MANIP_MOVE_Z | MANIP_SCALE_Z};
  for (int i = 0; i < 3; i++) {
    float angle = QVI_v3_angle(rv3d->twmat[i], view);
    // An axis pointing towards the viewer is as foreshortened as one pointing away, so angles are
    // folded into 0 to 90 degrees. An axis at 177 degrees becomes 3, is under the limit of 5 and
    // loses its move and scale handles, while its rotation handle stays.
    if (angle > float(M_PI_2)) {
      angle = float(M_PI) - angle;
    }
    rv3d->twangle[i] = angle * float(180.0 / M_PI);
    if (rv3d->twangle[i] < 5.0f) {
      rv3d->twdrawflag &= short(~hidden[i]);
    }
  }
}

void manip_axes_test_view(const bContext *C)
{
  axes_test_view_for(CTX_get_region(C));
}

// Scales the user's size setting by the size of a pixel at the manipulator's position, so it looks
// equally large at any distance. twmat[3] has to be set before this, and the region must have 3D
// view data.
float manip_draw_size(ARegion *region)
{
  RegionView3D *rv3d = region_view_of(region);
  return float(QKE_userdef.tw_size) * trans_view_pixel_size(region, rv3d->twmat[3]);
}

// Gathers the selection, sets the pivot, scales the axes and then tests them against the view, in
// that order because each step reads what the one before left in rv3d. Returns 1 only when there
// is something to draw.
int manip_place(const bContext *C, ARegion *region)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = region_view_of(region);
  if (!scene || !v3d || !rv3d || !(v3d->twflag & V3D_MANIP_ON)) {
    return 0;
  }
  // Cleared before gathering and set again only if something is selected.
  // ED_manipulator_click_transform refuses clicks without this flag, so an old manipulator cannot
  // be picked after the selection is gone.
  v3d->twflag &= short(~V3D_MANIP_DRAWN);
  if (stats_calculate_for(C, region) == 0) {
    return 0;
  }
  v3d->twflag |= short(V3D_MANIP_DRAWN);

  Object *active = scene->basact ? scene->basact->object : nullptr;
  switch (v3d->around) {
    case TRANS_AROUND_BOUNDING_BOX:
    case TRANS_AROUND_ACTIVE:
      // In object mode the active object's own origin is the pivot. Otherwise the middle of the
      // bounds is used; for an active mesh element both bounds are its centre, so the same formula
      // lands on it.
      if (v3d->around == TRANS_AROUND_ACTIVE && !scene->obedit && active &&
          !(active->mode & OB_MODE_POSE))
      {
        QVI_v3_copy(rv3d->twmat[3], active->obmat[3]);
      }
      else {
        QVI_v3_add(rv3d->twmat[3], scene->twmin, scene->twmax);
        QVI_v3_scale(rv3d->twmat[3], rv3d->twmat[3], 0.5f);
      }
      break;
    case TRANS_AROUND_INDIVIDUAL:
    case V3D_AROUND_MEDIAN:
      QVI_v3_copy(rv3d->twmat[3], scene->twcent);
      break;
    case TRANS_AROUND_CURSOR:
      QVI_v3_copy(rv3d->twmat[3], ED_view3d_cursor_location(scene, v3d));
      break;
    // For an unlisted pivot row 3 keeps what the orientation step left there.
    default:
      break;
  }
  const float size = manip_draw_size(region);
  for (int i = 0; i < 3; i++) {
    // The axes carry the size from here on, so twmat is no longer a pure rotation.
    QVI_v3_scale(rv3d->twmat[i], rv3d->twmat[i], size);
  }
  axes_test_view_for(region);
  return 1;
}

void ED_manipulator_draw(const bContext *C, ARegion *region)
{
  // Placing on each draw also refreshes twmat and twdrawflag, which later picks rely on.
  if (!manip_place(C, region)) {
    return;
  }
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = region_view_of(region);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  // twdrawflag is a short, so with all bits set it is -1 and would widen to 0xffffffff. The mask
  // keeps just the 16 handle bits.
  const int drawflags = rv3d->twdrawflag & 0xffff;
  if (v3d->twtype & V3D_MANIP_ROTATE) {
    // manip_pick tests the same debug value, so the shapes that can be clicked are the ones on
    // screen.
    if (QKE_globals.debug_value == 3) {
      manip_draw_rotate_cylinders(v3d, rv3d, QKE_globals.moving ? 1 : 0, drawflags, v3d->twtype,
                                  QKE_globals.moving ? MANIP_COLOR_MOVING : MANIP_COLOR_AXES);
    }
    else {
      manip_draw_rotate(v3d, rv3d, drawflags, v3d->twtype);
    }
  }
  if (v3d->twtype & V3D_MANIP_SCALE) {
    manip_draw_scale(v3d, rv3d, drawflags, v3d->twtype, MANIP_COLOR_AXES);
  }
  if (v3d->twtype & V3D_MANIP_TRANSLATE) {
    manip_draw_translate(v3d, rv3d, drawflags, v3d->twtype, MANIP_COLOR_AXES);
  }
  glDisable(GL_BLEND);
}

/* ---- Picking and the click ---- */

int manip_pick_hits(const unsigned int *buffer, int hits)
{
  // Each record is four integers: the number of names, the nearest depth, the farthest depth and
  // the name. This layout holds only while one name is on the stack.
  if (hits == 1) {
    return int(buffer[3]);
  }
  if (hits <= 0) {
    /* A negative count is an overflowed buffer whose records cannot be trusted. */
    return 0;
  }
  int rotation = 0, other = 0;
  unsigned int rotation_depth = 0xffffffffu, other_depth = 0xffffffffu;
  for (int a = 0; a < hits; a++) {
    const unsigned int *record = buffer + 4 * a;
    const int name = int(record[3]);
    // The centre handles lie among the axis handles, so they win over any other hit whatever the
    // depth.
    if (name == MANIP_MOVE_ALL || name == MANIP_SCALE_ALL) {
      return name;
    }
    // The nearest rotation handle and the nearest other handle are kept apart, so depth only
    // decides within each group.
    if (name & MANIP_ROT_ALL) {
      if (!rotation || record[1] < rotation_depth) {
        rotation = name;
        rotation_depth = record[1];
      }
    }
    else if (!other || record[1] < other_depth) {
      other = name;
      other_depth = record[1];
    }
  }
  // A move or scale handle beats a rotation handle even when it lies behind it.
  return other ? other : rotation;
}

// Draws the handles once more in OpenGL selection mode, with the projection narrowed to a square
// of twice hotspot around the mouse, and returns the handle hit or 0. It does not place the
// manipulator: twmat and twdrawflag must still hold what the last manip_place left.
int manip_pick(const short mouse[2], float hotspot, ScrArea *area, ARegion *region)
{
  View3D *v3d = area ? static_cast<View3D *>(area->spacedata.first) : nullptr;
  RegionView3D *rv3d = region_view_of(region);
  if (!v3d || !rv3d) {
    return 0;
  }
  /* Sized for 64 integers: 16 records of four. */
  static constexpr int kBufferLength = 64;
  unsigned int buffer[kBufferLength] = {};
  rctf rect;
  rect.xmin = float(mouse[0]) - hotspot;
  rect.xmax = float(mouse[0]) + hotspot;
  rect.ymin = float(mouse[1]) - hotspot;
  rect.ymax = float(mouse[1]) + hotspot;

  QKE_globals.flags |= GLOBAL_FLAG_PICK_SELECT;
  ED_view3d_window_matrix_set(region, v3d, &rect);
  // persmat and the loaded matrix must follow the narrowed projection, and the same steps are
  // repeated after picking to bring back the full view.
  QVI_m4_mul(rv3d->persmat, rv3d->viewmat, rv3d->winmat);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d->viewmat[0][0]);

  // OpenGL needs the buffer before it enters selection mode.
  glSelectBuffer(kBufferLength, buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  // glLoadName is an error on an empty name stack, so a placeholder goes on first for the handles'
  // names to replace.
  glPushName(GLuint(-2));
  const int drawflags = rv3d->twdrawflag & 0xffff;
  if (v3d->twtype & V3D_MANIP_ROTATE) {
    if (QKE_globals.debug_value == 3) {
      // The flags are cut down to the handles of each kind before its draw call, so each pass is
      // given only its own bits.
      manip_draw_rotate_cylinders(v3d, rv3d, 0, drawflags & MANIP_ROT_ALL, v3d->twtype,
                                  MANIP_COLOR_AXES);
    }
    else {
      manip_draw_rotate(v3d, rv3d, drawflags & MANIP_ROT_ALL, v3d->twtype);
    }
  }
  if (v3d->twtype & V3D_MANIP_SCALE) {
    manip_draw_scale(v3d, rv3d, drawflags & MANIP_SCALE_ALL, v3d->twtype, MANIP_COLOR_AXES);
  }
  if (v3d->twtype & V3D_MANIP_TRANSLATE) {
    manip_draw_translate(v3d, rv3d, drawflags & MANIP_MOVE_ALL, v3d->twtype, MANIP_COLOR_AXES);
  }
  glPopName();
  // Leaving selection mode is what returns the number of hits; the buffer must not be read before
  // this.
  const GLint hits = glRenderMode(GL_RENDER);
  QKE_globals.flags &= ~GLOBAL_FLAG_PICK_SELECT;

  ED_view3d_window_matrix_set(region, v3d, nullptr);
  QVI_m4_mul(rv3d->persmat, rv3d->viewmat, rv3d->winmat);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  return manip_pick_hits(buffer, int(hits));
}

// Returns which operator a handle starts and fills r_axes with its constraint. MANIP_MOVE_X gives
// (1, 0, 0), or (0, 1, 1) with shift, which moves in the plane across that axis. Handles that
// match no single axis leave all three at 0, meaning no constraint. Shift makes no difference to
// rotation.
int manip_click_operator(int handle, int shift, int r_axes[3])
{
  r_axes[0] = r_axes[1] = r_axes[2] = 0;
  static const int move[3] = {MANIP_MOVE_X, MANIP_MOVE_Y, MANIP_MOVE_Z};
  static const int scale[3] = {MANIP_SCALE_X, MANIP_SCALE_Y, MANIP_SCALE_Z};
  static const int rot[3] = {MANIP_ROT_X, MANIP_ROT_Y, MANIP_ROT_Z};
  const int *axis_handles = nullptr;
  int kind = MANIP_OPERATOR_NONE;
  if (handle & MANIP_MOVE_ALL) {
    axis_handles = move;
    kind = MANIP_OPERATOR_TRANSLATE;
  }
  else if (handle & MANIP_SCALE_ALL) {
    axis_handles = scale;
    kind = MANIP_OPERATOR_RESIZE;
  }
  else if (handle == MANIP_ROT_TRACKBALL) {
    return MANIP_OPERATOR_TRACKBALL;
  }
  else if (handle & MANIP_ROT_ALL) {
    for (int i = 0; i < 3; i++) {
      r_axes[i] = handle == rot[i];
    }
    return MANIP_OPERATOR_ROTATE;
  }
  else {
    return MANIP_OPERATOR_NONE;
  }
  for (int i = 0; i < 3; i++) {
    if (handle == axis_handles[i]) {
      for (int j = 0; j < 3; j++) {
        r_axes[j] = shift ? (j != i) : (j == i);
      }
    }
  }
  return kind;
}

// Returns the handle found, or 0 if the click was not on the manipulator or starts nothing. op_v
// must be a wmOperator, since it is cast without a check.
int ED_manipulator_click_transform(bContext *C, const wmEvent *event, void *op_v)
{
  wmOperator *op = static_cast<wmOperator *>(op_v);
  View3D *v3d = CTX_get_view3d_space(C);
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  // Both flags are needed: the manipulator switched on, and drawn for a selection that was not
  // empty.
  if (!v3d || !region || !op || (v3d->twflag & (V3D_MANIP_ON | V3D_MANIP_DRAWN)) !=
                                    (V3D_MANIP_ON | V3D_MANIP_DRAWN))
  {
    return 0;
  }
  RNA_enum_set(op->ptr, "constraint_orientation", v3d->twmode);
  const short mouse[2] = {event->region_x, event->region_y};
  const int handle = manip_pick(mouse, 0.5f * float(QKE_userdef.tw_hotspot), area, region);
  if (!handle) {
    return 0;
  }
  // The wide area decides whether the click hit at all, the narrow one which handle was meant when
  // several are close together. If the narrow one finds nothing, the wide result stands.
  int chosen = manip_pick(mouse, 0.2f * float(QKE_userdef.tw_hotspot), area, region);
  if (!chosen) {
    chosen = handle;
  }
  int axes[3];
  const int kind = manip_click_operator(chosen, event->shift_key != 0, axes);
  // Indexed by kind, so the order must follow the MANIP_OPERATOR values, with the null entry for
  // MANIP_OPERATOR_NONE.
  static const char *const names[] = {nullptr, "TRANSFORM_OT_translate", "TRANSFORM_OT_resize",
                                      "TRANSFORM_OT_rotate", "TRANSFORM_OT_trackball"};
  if (kind == MANIP_OPERATOR_NONE) {
    return 0;
  }
  if (kind != MANIP_OPERATOR_TRACKBALL) {
    RNA_boolean_set_array(op->ptr, "constraint_axis", axes);
  }
  WM_operator_call_by_name(C, names[kind], WM_OP_INVOKE_DEFAULT, op->ptr);
  return handle;
}

// The click writes constraint_orientation and constraint_axis to its operator's properties, so the
// operator type behind it has to define them.
static void manipulator_props_define(wmOperatorType *ot)
{
  transform_properties_define(ot, TFM_PROP_CONSTRAINT);
}

// The 3D view reaches these functions through its hook tables, so this must run before a draw or
// click can get here that way.
void trans_manipulator_hooks_install(void)
{
  HOOK_SET(ED_view3d_hooks, manipulator_draw, ED_manipulator_draw);
  HOOK_SET(ED_view3d_manipulator_hooks, manipulator_click_transform,
           ED_manipulator_click_transform);
  HOOK_SET(ED_view3d_manipulator_hooks, constraint_props_define, manipulator_props_define);
}
