/* Overlays added to an object after its type drawer: bounds (box or bound shape), texture space,
 * the thick selection outline of non-mesh objects, the wire over solid curves, texts and
 * metaballs, hook markers and the pivot axes of rigid-body joints. */
#include "view3d_draw_object.h"
#include "view3d_draw_armature.h"
#include "view3d_text_cache.h"
#include "HOOK_registry.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "QKE_DerivedMesh.h"
#include "QKE_displist.h"
#include "QKE_mball.h"
#include "QKE_mesh.h"
#include "QKE_object_bounds.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

// These values are compared with Object.boundtype. The box is drawn from its eight corners, the
// other three through view3d_bound_shape_draw, and a value outside this set draws nothing.
constexpr int kBoundBox = 0;
constexpr int kBoundSphere = 1;
constexpr int kBoundCylinder = 2;
constexpr int kBoundCone = 3;

bool is_curve_kind(const Object *ob)
{
  return ob->type == OB_CURVE || ob->type == OB_SURFACE || ob->type == OB_TEXT;
}

// The box returned stays owned by the object or its curve, so callers must not free it. Null means
// no box is at hand, either because the type has none here or because none is stored yet.
BoundBox *bounds_of(Scene *scene, Object *ob)
{
  switch (ob->type) {
    case OB_MESH:
      return QKE_object_bound_box(ob);
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT: {
      Curve *cu = static_cast<Curve *>(ob->data);
      // The object's own box takes precedence over the one on the curve data, which may be shared
      // with other objects.
      return ob->bb ? ob->bb : (cu ? cu->bb : nullptr);
    }
    case OB_META:
      // An empty display list is built first, and only then is the box read from the object.
      if (!ob->disp.first) {
        QKE_mball_build_displist(scene, ob);
      }
      return ob->bb;
    default:
      return nullptr;
  }
}

/* Curve display lists as wire, their fill triangles left out for curves of type 2 or all. */
void curve_lists_wire(ListBase *list)
{
  // The switch is state that outlives this call, so it has to go back to 1 or the next drawer
  // would lose its indexed wire.
  view3d_displist_index_wire_set(0);
  view3d_displist_wire_draw(list);
  view3d_displist_index_wire_set(1);
}

Object *active_object(Scene *scene)
{
  return scene->basact ? scene->basact->object : nullptr;
}

}  // namespace

// Corners 0 to 3 must go round one face and corner i + 4 must lie opposite corner i. The strip
// covers nine of the twelve edges and the line pairs 1-5, 2-6 and 3-7 add the last three.
void view3d_boundbox_wire_draw(const float corners[8][3])
{
  static const int strip[10] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4};
  glBegin(GL_LINE_STRIP);
  for (int i : strip) {
    glVertex3fv(corners[i]);
  }
  glEnd();
  glBegin(GL_LINES);
  for (int i = 1; i <= 3; i++) {
    glVertex3fv(corners[i]);
    glVertex3fv(corners[i + 4]);
  }
  glEnd();
}

// Centre and half extents come from four corners alone: 0 and 4 differ in x, 0 and 2 in y, 0 and 1
// in z. A box from (-1, -1, 0) to (3, 1, 6) gives centre (1, 0, 3), half extents 2, 1 and 3, and a
// radius of 2.
void view3d_bound_shape_draw(int type, const float corners[8][3])
{
  const float cx = (corners[0][0] + corners[4][0]) / 2.0f;
  const float cy = (corners[0][1] + corners[2][1]) / 2.0f;
  const float cz = (corners[0][2] + corners[1][2]) / 2.0f;
  const float sx = std::fabs(corners[0][0] - corners[4][0]) / 2.0f;
  const float sy = std::fabs(corners[0][1] - corners[2][1]) / 2.0f;
  const float sz = std::fabs(corners[0][2] - corners[1][2]) / 2.0f;
  const float r = std::max(sx, sy);
  GLUquadricObj *q = gluNewQuadric();
  gluQuadricDrawStyle(q, GLU_LINE);
  glPushMatrix();
  switch (type) {
    case kBoundSphere:
      // The unit sphere is scaled by each half extent separately, so a box with unequal sides gets
      // an ellipsoid that touches its faces.
      glTranslatef(cx, cy, cz);
      glScalef(sx, sy, sz);
      gluSphere(q, 1.0, 8, 5);
      break;
    case kBoundCylinder:
      // gluCylinder builds upwards from z = 0, so the origin moves to the bottom of the box and
      // the unit height is stretched to the full 2 * sz.
      glTranslatef(cx, cy, cz - sz);
      glScalef(r, r, 2.0f * sz);
      gluCylinder(q, 1.0, 1.0, 1.0, 8, 1);
      break;
    case kBoundCone:
      glTranslatef(cx, cz - sz, cy);
      glScalef(r, 2.0f * sz, r);
      glRotatef(-90, 1, 0, 0);
      gluCylinder(q, 1.0, 0.0, 1.0, 8, 1);
      break;
    default:
      break;
  }
  glPopMatrix();
  gluDeleteQuadric(q);
}

void view3d_object_bounds_draw(Scene *scene, Object *ob)
{
  // Types without geometry bounds get the cube from -1 to 1 in the current matrix, whatever their
  // boundtype says.
  if (ob->type != OB_MESH && !is_curve_kind(ob) && ob->type != OB_META) {
    view3d_unit_cube_draw();
    return;
  }
  BoundBox *bb = bounds_of(scene, ob);
  if (!bb) {
    return;
  }
  if (ob->boundtype == kBoundBox) {
    view3d_boundbox_wire_draw(bb->vec);
  }
  else if (ob->boundtype == kBoundSphere || ob->boundtype == kBoundCylinder ||
           ob->boundtype == kBoundCone) {
    view3d_bound_shape_draw(ob->boundtype, bb->vec);
  }
}

void view3d_texture_space_draw(Object *ob)
{
  float loc[3], size[3];
  if (ob->type == OB_MESH) {
    QKE_mesh_texture_space(static_cast<Mesh *>(ob->data), loc, nullptr, size);
  }
  else if (is_curve_kind(ob)) {
    const Curve *cu = static_cast<Curve *>(ob->data);
    QVI_v3_copy(loc, cu->loc);
    QVI_v3_copy(size, cu->size);
  }
  else if (ob->type == OB_META) {
    const MetaBall *mb = static_cast<MetaBall *>(ob->data);
    QVI_v3_copy(loc, mb->loc);
    QVI_v3_copy(size, mb->size);
  }
  else {
    return;
  }
  float min[3], max[3];
  // The size is a half extent: a location of 1 with a size of 2 spans -1 to 3 on that axis.
  for (int k = 0; k < 3; k++) {
    min[k] = loc[k] - size[k];
    max[k] = loc[k] + size[k];
  }
  BoundBox bb{};
  QKE_boundbox_fill_min_max(&bb, min, max);
  UI_gl_line_stipple_set(2);
  view3d_boundbox_wire_draw(bb.vec);
  UI_gl_line_stipple_set(0);
}

// No colour is set here, so the outline takes the one current at the call. Line width and depth
// writing are changed at the start and put back at the end, which an early return in between would
// skip.
void view3d_selection_outline_draw(Scene *scene, View3D *v3d, ARegion *region, RegionView3D *rv3d,
                                   Base *base)
{
  Object *ob = base->object;
  glLineWidth(2);
  // Without depth writes the thick lines cannot hide what is drawn after them.
  glDepthMask(GL_FALSE);
  if (is_curve_kind(ob)) {
    Curve *cu = static_cast<Curve *>(ob->data);
    DerivedMesh *dm = ob->derivedFinal;
    // Curves that yield no faces get no outline here. When there is no derived mesh, faces can be
    // true only if cu is set, which is what lets the branch below use cu without another test.
    const bool faces = dm ? dm->faceCount(dm) > 0 : (cu && QKE_displist_has_faces(&cu->disp));
    if (faces && ED_view3d_boundbox_visible(rv3d, ob->obmat, bounds_of(scene, ob))) {
      view3d_displist_index_wire_set(0);
      if (dm) {
        view3d_mesh_outline_draw(v3d, ob, dm);
      }
      else {
        view3d_displist_wire_draw(&cu->disp);
      }
      view3d_displist_index_wire_set(1);
    }
  }
  else if (ob->type == OB_META) {
    // Metaballs that come from a duplicator are left without an outline.
    if (!(base->flag & BA_FROMDUPLI)) {
      view3d_displist_wire_draw(&ob->disp);
    }
  }
  else if (ob->type == OB_ARMATURE && !(ob->mode & OB_MODE_POSE)) {
    view3d_armature_draw(scene, v3d, region, base, OB_WIRE, 0);
  }
  glLineWidth(1);
  glDepthMask(GL_TRUE);
}

void view3d_wire_overlay_draw(Scene *scene, View3D * /*v3d*/, RegionView3D *rv3d, Base *base)
{
  Object *ob = base->object;
  const bool grouped = ob->flag & OB_FROMGROUP;
  // The object in edit mode is coloured as if unselected, even when its base is selected. Among
  // selected objects the active one is tested first, so an active group member gets the unshaded
  // group colour.
  if ((base->flag & BA_SELECT) && ob != scene->obedit) {
    if (ob == active_object(scene)) {
      UI_theme_color_apply(grouped ? THC_GROUP_ACTIVE : THC_ACTIVE);
    }
    else if (grouped) {
      UI_theme_color_apply_shade(THC_GROUP_ACTIVE, -16);
    }
    else {
      UI_theme_color_apply(THC_SELECT);
    }
  }
  else if (grouped) {
    UI_theme_color_apply(THC_GROUP);
  }
  else {
    glColor3ub(80, 80, 80);
  }
  // The offset separates the wire from the solid surface at the same depth. It must be set back to
  // 0 at the end, or later drawing would be shifted too.
  UI_gl_polygon_offset(rv3d->dist, 1.0f);
  glDepthMask(GL_FALSE);
  if (is_curve_kind(ob)) {
    if (ED_view3d_boundbox_visible(rv3d, ob->obmat, bounds_of(scene, ob))) {
      Curve *cu = static_cast<Curve *>(ob->data);
      if (ob->derivedFinal) {
        ob->derivedFinal->drawWire(ob->derivedFinal, 1, 0);
      }
      else if (cu && ob->type == OB_CURVE) {
        // Only plain curves switch the indexed wire off; surfaces and texts keep it on in the next
        // branch.
        curve_lists_wire(&cu->disp);
      }
      else if (cu) {
        view3d_displist_wire_draw(&cu->disp);
      }
    }
  }
  else if (ob->type == OB_META) {
    view3d_displist_wire_draw(&ob->disp);
  }
  glDepthMask(GL_TRUE);
  UI_gl_polygon_offset(rv3d->dist, 0.0f);
}

// Both ends of each line are world coordinates, since the hook centre goes through the object
// matrix first. The matrix loaded at the call must therefore be the view alone, without the
// object's transform.
void view3d_hooks_draw(Object *ob)
{
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_HOOK) {
      continue;
    }
    const HookModifierData *hmd = reinterpret_cast<HookModifierData *>(md);
    float centre[3];
    QVI_m4_transform_point_to(centre, ob->obmat, hmd->cent);
    // A hook without a target object still gets its point, just no dashed line.
    if (hmd->object) {
      UI_gl_line_stipple_set(3);
      glBegin(GL_LINES);
      glVertex3fv(hmd->object->obmat[3]);
      glVertex3fv(centre);
      glEnd();
      UI_gl_line_stipple_set(0);
    }
    glPointSize(3);
    UI_gl_points_begin(GL_POINTS);
    UI_gl_point_3f(centre[0], centre[1], centre[2]);
    UI_gl_points_end();
    glPointSize(1);
  }
}

void view3d_joint_pivot_draw(const bRigidBodyJointConstraint *data)
{
  const float pivot[3] = {data->pivX, data->pivY, data->pivZ};
  // The axis angles are stored in degrees and the factor is pi / 180, so 90 becomes about 1.5708
  // radians.
  const float euler[3] = {data->axX * 0.017453292f, data->axY * 0.017453292f,
                          data->axZ * 0.017453292f};
  float rot[3][3];
  QVI_euler_to_m3(rot, euler);
  static const char *const labels[3] = {"px", "py", "pz"};
  glLineWidth(4);
  UI_gl_line_stipple_set(2);
  for (int axis = 0; axis < 3; axis++) {
    // Each row of the rotation is a unit axis, so the lines are one unit long. With all angles at
    // 0 the first runs from the pivot to pivot + (1, 0, 0).
    const float end[3] = {pivot[0] + rot[axis][0], pivot[1] + rot[axis][1],
                          pivot[2] + rot[axis][2]};
    glBegin(GL_LINES);
    glVertex3fv(pivot);
    glVertex3fv(end);
    glEnd();
    view3d_cached_text_add(end, labels[axis], 0, 0);
  }
  glLineWidth(1);
  UI_gl_line_stipple_set(0);
}

// The constraint data is cast without looking at the constraint's type, so callers must pass
// rigid-body joint constraints with their data set.
void view3d_object_joint_pivot_draw(Object * /*ob*/, bConstraint *con)
{
  view3d_joint_pivot_draw(static_cast<const bRigidBodyJointConstraint *>(con->data));
}
