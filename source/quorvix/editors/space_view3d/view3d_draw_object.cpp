/* The per-object dispatcher: matrices, wire colour and draw type of one base, the drawer of its
 * type, then what every object kind shares (particles, smoke, extras, the origin marker and the
 * relationship and constraint lines). */
#include "view3d_draw_object.h"
#include "view3d_draw_armature.h"
#include "view3d_draw_particles.h"
#include "view3d_object_flags.h"
#include "view3d_text_cache.h"
#include "HOOK_registry.h"

#include "ED_view3d.h"
#include "view3d_intern.h"
#include "GPU_draw_state.h"
#include "MEM_guardedalloc.h"
#include "QKE_constraint.h"
#include "QKE_curve.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_object_transform.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "QVI_math_matrix.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "particle_types.h"
#include "curve_types.h"
#include "id_types.h"
#include "lamp_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

View3DObjectDrawHooks view3d_object_draw_hooks;
HOOK_TABLE_BEGIN(View3DObjectDrawHooks, view3d_object_draw_hooks)
  HOOK_SLOT(sculpt_paint_active)
  HOOK_SLOT(sculpt_redraw_planes)
HOOK_TABLE_END(view3d_object_draw_hooks)

namespace {

constexpr unsigned char kLibraryWire[3] = {0x00, 0x30, 0x40};
constexpr unsigned char kLibraryWireSelected[3] = {0x88, 0xFF, 0xFF};

/* Bits of the transform system's moving word and of the soft body and physics settings. */
constexpr int kMovingObjects = 0x1;
constexpr int kSoftBodyEstimateMatrix = 0x4;
constexpr int kGameDynamic = 0x1;
constexpr int kGameCollisionBounds = 0x800;
constexpr int kBoundsSphere = 1;
constexpr int kConstraintRigidBodyJoint = 17;
constexpr int kJointDrawPivot = 0x40;
constexpr int kConstraintExpanded = 0x1;
// Sculpting is not in this mask, so the dispatcher does not raise a sculpted object to solid and
// still passes it to origin_marker_draw.
constexpr int kPaintModes = OB_MODE_VERTEX_PAINT | OB_MODE_WEIGHT_PAINT | OB_MODE_TEXTURE_PAINT;

// The cast checks nothing, so the region must be one whose regiondata holds a RegionView3D.
RegionView3D *region_view(ARegion *region)
{
  return static_cast<RegionView3D *>(region->regiondata);
}

bool is_render_override(const View3D *v3d)
{
  return (v3d->flag2 & V3D_RENDER_OVERRIDE) != 0;
}

bool base_selected(const Base *base)
{
  return (base->flag & (BA_SELECT | BA_WAS_SEL)) != 0;
}

/* The object's wire colour made current; returns the library colour it chose, or null. */
const unsigned char *wire_colour_choose(Scene *scene, Base *base)
{
  Object *ob = base->object;
  const bool selected = base_selected(base);
  // The transform colour is tested first, so a selected object being moved shows it even when it
  // is linked or comes from a group. Null is returned then, so no library colour is restored
  // later.
  if (!scene->obedit && (QKE_globals.moving & kMovingObjects) && selected) {
    UI_theme_color_apply(THC_TRANSFORM);
    return nullptr;
  }
  int colour = ob->type == OB_LAMP ? THC_LAMP : THC_WIRE;
  if (selected) {
    colour = base == scene->basact ? THC_ACTIVE : THC_SELECT;
  }
  // The bytes are returned as well as applied because particles_draw changes the current colour
  // and uses them to put it back. The constant arrays outlive the call, so the caller may keep the
  // pointer.
  if (ob->id.lib) {
    const unsigned char *lib = selected ? kLibraryWireSelected : kLibraryWire;
    glColor3ubv(lib);
    return lib;
  }
  if (ob->flag & OB_FROMGROUP) {
    if (selected) {
      if (base == scene->basact) {
        UI_theme_color_apply(THC_GROUP_ACTIVE);
      }
      else {
        UI_theme_color_apply_shade(THC_GROUP_ACTIVE, -16);
      }
    }
    else {
      UI_theme_color_apply(THC_GROUP);
    }
    return nullptr;
  }
  UI_theme_color_apply(colour);
  return nullptr;
}

bool curve_in_edit_mode(Object *ob)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  return cu && cu->editnurb;
}

bool text_in_edit_mode(Object *ob)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  return cu && cu->editfont;
}

bool mball_in_edit_mode(Object *ob)
{
  MetaBall *mb = static_cast<MetaBall *>(ob->data);
  return mb && mb->editelems;
}

/* Curves, surfaces and text outside edit mode. */
int curve_object_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt)
{
  Object *ob = base->object;
  // The box is drawn without the visibility test below. With the render override on and the view
  // at wire or above, even the box is left out, and the result is still 0.
  if (dt == OB_BOUNDBOX) {
    if (!(is_render_override(v3d) && v3d->drawtype >= OB_WIRE)) {
      view3d_object_bounds_draw(scene, ob);
    }
    return 0;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  BoundBox *bb = ob->bb ? ob->bb : (cu ? cu->bb : nullptr);
  // A culled object returns 0 rather than 1: the result 1 would tell origin_marker_draw that
  // nothing visible was drawn, and a deselected object would then get a marker.
  if (!ED_view3d_boundbox_visible(rv3d, ob->obmat, bb)) {
    return 0;
  }
  return view3d_displist_draw(scene, v3d, rv3d, base, dt);
}

/* The drawer of the object's type; returns 1 when it drew nothing visible. */
int type_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d, Base *base, int dt,
              int flag, int *dtx)
{
  Object *ob = base->object;
  const bool override = is_render_override(v3d);
  int empty = 0;
  switch (ob->type) {
    case OB_EMPTY:
      if (!override) {
        view3d_object_empty_draw(rv3d, ob->empty_drawtype, ob->empty_drawsize);
      }
      break;
    case OB_MESH:
      empty = view3d_mesh_object_draw(scene, region, v3d, rv3d, base, dt, flag);
      // The wire bit is cleared so that extras_draw adds no wire overlay to a mesh. The comparison
      // is exact, not a mask test: when another bit is set beside the fixed-colour one, the wire
      // bit is cleared as well.
      if (flag != OBDRAW_FIXED_COLOUR) {
        *dtx &= ~OB_DRAWWIRE;
      }
      break;
    case OB_CURVE:
    case OB_SURFACE:
      if (curve_in_edit_mode(ob)) {
        view3d_curve_edit_draw(scene, v3d, rv3d, base, dt);
      }
      else {
        empty = curve_object_draw(scene, v3d, rv3d, base, dt);
      }
      break;
    case OB_TEXT:
      if (text_in_edit_mode(ob)) {
        view3d_text_edit_draw(scene, v3d, rv3d, base, dt);
      }
      else {
        empty = curve_object_draw(scene, v3d, rv3d, base, dt);
      }
      break;
    case OB_META: {
      const bool editing = mball_in_edit_mode(ob);
      if (!editing && dt == OB_BOUNDBOX) {
        if (!(override && v3d->drawtype >= OB_WIRE)) {
          view3d_object_bounds_draw(scene, ob);
        }
      }
      else {
        const int r = view3d_mball_draw(scene, region, v3d, rv3d, base, dt);
        // In edit mode the drawer's result is dropped, so a metaball being edited never counts as
        // empty.
        if (!editing) {
          empty = r;
        }
      }
      break;
    }
    case OB_LAMP:
      if (!override) {
        view3d_lamp_draw(scene, v3d, rv3d, base, dt, flag);
        // Extras such as axes and bounds are drawn in object space, so the object's matrix is
        // multiplied in for a lamp that has extras or is selected.
        if (*dtx || (base->flag & BA_SELECT)) {
          glMultMatrixf(&ob->obmat[0][0]);
        }
      }
      break;
    case OB_CAMERA:
      // With the override on, one camera is still drawn: the one the view is looking through.
      if (!override || (rv3d->persp == RV3D_CAMOB && v3d->camera == ob)) {
        view3d_camera_draw(scene, v3d, rv3d, ob, flag);
      }
      break;
    case OB_LATTICE:
      if (!override) {
        view3d_lattice_draw(scene, v3d, ob);
      }
      break;
    case OB_ARMATURE:
      if (!override) {
        if (dt > OB_WIRE) {
          GPU_enable_material(0, nullptr);
        }
        empty = view3d_armature_draw(scene, v3d, region, base, dt, flag);
        GPU_disable_material();
      }
      break;
    default:
      if (!override) {
        view3d_object_empty_draw(rv3d, OB_ARROWS, 1.0f);
      }
      break;
  }
  return empty;
}

void particles_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d, Base *base,
                    int dt, const unsigned char *library_colour)
{
  Object *ob = base->object;
  if (library_colour || (ob->flag & BA_SELECT)) {
    glColor3ub(255, 255, 255);
  }
  // The systems are drawn with the view matrix alone, and their texts are flushed with a null
  // matrix to match. The object's matrix is multiplied back at the end because joint pivots and
  // extras still follow in object space.
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  view3d_cached_text_begin();
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    if ((ob->mode & OB_MODE_PARTICLE_EDIT) && scene->basact && ob == scene->basact->object) {
      if (PTCacheEdit *edit = view3d_particle_edit_get(scene, ob, psys)) {
        view3d_particle_edit_prepare(ob, edit, scene);
      }
    }
    view3d_particle_system_draw(scene, rv3d, v3d, base, psys, dt);
  }
  view3d_cached_text_draw(v3d, region, 0, nullptr);
  glMultMatrixf(&ob->obmat[0][0]);
  if (library_colour) {
    glColor3ubv(library_colour);
  }
}

void extras_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt, int dtx,
                 int flag)
{
  Object *ob = base->object;
  if (dtx & OB_AXIS) {
    view3d_object_empty_draw(rv3d, OB_ARROWS, 1.0f);
  }
  if (dtx & OB_DRAWBOUNDOX) {
    view3d_object_bounds_draw(scene, ob);
  }
  if (dtx & OB_TEXSPACE) {
    view3d_texture_space_draw(ob);
  }
  // A nonzero flag, such as picking or a fixed colour, suppresses the name. Adding 2 skips the
  // first two characters of the ID name. The text is placed at (0, 0, 0) in object space and
  // reaches the object's origin when the dispatcher flushes the texts with obmat.
  if ((dtx & OB_DRAWNAME) && flag == 0) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    view3d_cached_text_add(origin, ob->id.name + 2, 10, 0);
  }
  if ((dtx & OB_DRAWWIRE) && dt >= OB_SOLID) {
    view3d_wire_overlay_draw(scene, v3d, rv3d, base);
  }
}

void physics_radius_draw(RegionView3D *rv3d, Object *ob)
{
  float inverse[4][4];
  // The circle drawer spans its circle with rows 0 and 1 of the matrix it is given. In the inverse
  // of the object-to-view matrix these are the screen's right and up directions in object space,
  // so the circle faces the viewer however the object is turned.
  QVI_m4_invert(inverse, rv3d->viewmatob);
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  UI_gl_line_stipple_set(2);
  view3d_circle_draw(GL_LINE_LOOP, origin, ob->inertia, inverse);
  UI_gl_line_stipple_set(0);
}

void origin_marker_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int flag,
                        int empty)
{
  Object *ob = base->object;
  int state = OB_CENTRE_DESELECT;
  if (base == scene->basact) {
    state = OB_CENTRE_ACTIVE;
  }
  else if (base->flag & BA_SELECT) {
    state = OB_CENTRE_SELECT;
  }
  // A deselected origin is skipped unless the view shows all centres or the type drawer reported
  // nothing visible; without a marker, an object with no vertices could not be seen at all.
  if (state == OB_CENTRE_DESELECT && !empty && !(v3d->flag & V3D_DRAW_CENTERS)) {
    return;
  }
  if (flag & OBDRAW_PICK) {
    glBegin(GL_POINTS);
    glVertex3fv(ob->obmat[3]);
    glEnd();
  }
  else if (!(flag & OBDRAW_FIXED_COLOUR) && QKE_userdef.obcenter_dia >= 1) {
    const int special = ob->id.lib || ob->id.us > 1;
    view3d_object_centre_draw(rv3d, state, ob->obmat[3], v3d, special);
  }
}

void constraint_lines_draw(Scene *scene, Object *ob)
{
  unsigned char grid[4], blue[3];
  UI_theme_color_get_bytes4(THC_GRID, grid);
  UI_theme_axis_color_make(grid, blue, 'Z');
  glColor3ubv(blue);
  bConstraintOb *cob = QKE_constraint_eval_context_create(scene, ob, nullptr,
                                                          CONSTRAINT_OBTYPE_OBJECT);
  if (!cob) {
    return;
  }
  const float frame = float(scene->r.cfra);
  UI_gl_line_stipple_set(3);
  for (bConstraint *con = static_cast<bConstraint *>(ob->constraints.first); con;
       con = con->next) {
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    if (!(con->flag & kConstraintExpanded) || !cti || !cti->collect_targets) {
      continue;
    }
    ListBase targets = {nullptr, nullptr};
    cti->collect_targets(con, &targets);
    for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(targets.first); ct;
         ct = ct->next) {
      if (cti->compute_target_matrix) {
        // The target time is the scene frame converted for this object, less its offset sf: a
        // converted frame of 20 with sf 5 gives 15.
        const float time = QKE_scene_frame_to_time(scene, ob, frame, 0.0f) - ob->sf;
        cti->compute_target_matrix(con, cob, ct, time);
      }
      else {
        // An identity matrix has zero translation, so the line of such a target runs to the world
        // origin.
        QVI_m4_identity(ct->matrix);
      }
      glBegin(GL_LINES);
      glVertex3fv(ct->matrix[3]);
      glVertex3fv(ob->obmat[3]);
      glEnd();
    }
    // This call pairs with collect_targets and ends the use of the list, so it has to come after
    // the last line is drawn.
    if (cti->return_targets) {
      cti->return_targets(con, &targets, 1);
    }
  }
  UI_gl_line_stipple_set(0);
  /* Freed without writing back: drawing must not change the object's matrix. */
  MEM_free_block(cob);
}

void relationship_lines_draw(Scene *scene, View3D *v3d, Object *ob)
{
  if (ob != scene->obedit) {
    view3d_hooks_draw(ob);
  }
  // The parent line is drawn only when the parent lies on a layer this view shows. Its end points
  // are world positions, which is why the dispatcher loads the plain view matrix before calling
  // here.
  if (ob->parent && (ob->parent->lay & v3d->lay)) {
    UI_gl_line_stipple_set(3);
    glBegin(GL_LINES);
    glVertex3fv(ob->obmat[3]);
    glVertex3fv(ob->orig);
    glEnd();
    UI_gl_line_stipple_set(0);
  }
  if (ob->constraints.first) {
    constraint_lines_draw(scene, ob);
  }
}

}  // namespace

void view3d_object_draw_install(void)
{
  view3d_draw_slots.object_draw = view3d_object_draw;
  view3d_draw_slots.uses_glsl_materials = view3d_uses_glsl_materials;
}

void view3d_object_draw(Scene *scene, ARegion *region, View3D *v3d, Base *base, int flag)
{
  RegionView3D *rv3d = region_view(region);
  Object *ob = base->object;

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // A hidden object is still drawn while it is the one in edit mode.
  if (ob != scene->obedit && (ob->restrictflag & OB_RESTRICT_VIEW)) {
    return;
  }
  // While a render runs, an object with particle systems is skipped whole, not just its particles.
  if (QKE_globals_rendering() && ob->particlesystem.first) {
    return;
  }
  // The base is queued for a later pass; requiring xray and transp to be 0 keeps such a pass from
  // queueing it again. Picks, duplis and particle-edited objects are drawn at once, and an object
  // with both the x-ray and the transparent bit is not queued here.
  if (!(flag & OBDRAW_PICK) && !(base->flag & BA_FROMDUPLI) &&
      !(ob->mode & OB_MODE_PARTICLE_EDIT) && v3d->xray == 0 && v3d->transp == 0 &&
      (ob->dtx & OB_DRAWXRAY) && !(ob->dtx & OB_DRAWTRANSP)) {
    ED_view3d_after_add(v3d, base, VIEW_AFTER_XRAY, flag);
    return;
  }
  view3d_cached_text_begin();
  if (ob->mpath) {
    view3d_object_motion_path_draw(scene, v3d, region, ob);
  }
  ED_view3d_object_matrices_set(ob, rv3d);

  const unsigned char *library_colour = nullptr;
  if (!(flag & OBDRAW_FIXED_COLOUR)) {
    // The projection writes two shorts through this pointer, so the field after sx in Base must be
    // its y partner. Fixed-colour draws leave the stored position alone.
    ED_view3d_project_short_clipped(region, ob->obmat[3], &base->sx);
    library_colour = wire_colour_choose(scene, base);
  }

  // The lower of the two types wins: a solid view shows a wire object as wire. Without a depth
  // buffer, anything above wire is then reduced to wire.
  int dt = v3d->drawtype < ob->dt ? v3d->drawtype : ob->dt;
  if (v3d->zbuf == 0 && dt > OB_WIRE) {
    dt = OB_WIRE;
  }
  const bool is_active = scene->basact && scene->basact->object == ob;
  bool depth_test_set = false;
  if (is_active && (ob->mode & kPaintModes)) {
    // The active object in a paint mode overrides the type chosen above. A mesh below solid
    // becomes solid, and one already at solid or higher becomes shaded; other types, and meshes in
    // edit mode, are just raised to solid.
    if (ob->type == OB_MESH && !(ob->mode & OB_MODE_EDIT)) {
      if (dt < OB_SOLID) {
        dt = OB_SOLID;
        depth_test_set = true;
      }
      else {
        dt = OB_SHADED;
      }
      glEnable(GL_DEPTH_TEST);
    }
    else if (dt < OB_SOLID) {
      dt = OB_SOLID;
      glEnable(GL_DEPTH_TEST);
      depth_test_set = true;
    }
  }

  int dtx = 0;
  if (dt >= OB_BOUNDBOX) {
    dtx = ob->dtx;
    if (ob->mode & OB_MODE_EDIT) {
      dtx &= (OB_TEXSPACE | OB_DRAWWIRE);
    }
  }

  if (ob->type == OB_CURVE || ob->type == OB_SURFACE || ob->type == OB_TEXT) {
    Curve *cu = static_cast<Curve *>(ob->data);
    // The display lists are built when first needed, before anything below draws the object.
    if (cu && !cu->disp.first) {
      QKE_curve_build_displists(scene, ob, 0);
    }
  }

  if ((v3d->flag & V3D_SELECT_OUTLINE) && !is_render_override(v3d) && ob->type != OB_MESH &&
      (dt == OB_SOLID || dt == OB_SHADED) && !(ob->mode & OB_MODE_EDIT) &&
      !(flag & OBDRAW_BACKGROUND_SET) && !(dtx & OB_DRAWWIRE) && (ob->flag & BA_SELECT) &&
      !(flag & OBDRAW_PICK)) {
    view3d_selection_outline_draw(scene, v3d, region, rv3d, base);
  }

  // type_draw can clear the wire bit in dtx, so the outline test has to stay above this call and
  // the extras below it.
  const int empty = type_draw(scene, region, v3d, rv3d, base, dt, flag, &dtx);

  if (!is_render_override(v3d)) {
    if (ob->soft && (ob->soft->solverflags & kSoftBodyEstimateMatrix)) {
      glLoadMatrixf(&rv3d->viewmat[0][0]);
      view3d_object_softbody_frame_draw(ob);
      glMultMatrixf(&ob->obmat[0][0]);
    }
    if (ob->pd && ob->pd->forcefield) {
      view3d_force_field_draw(scene, v3d, rv3d, base);
    }
  }

  if (ob->particlesystem.first && !(flag & OBDRAW_PICK) && ob != scene->obedit) {
    particles_draw(scene, region, v3d, rv3d, base, dt, library_colour);
  }
  if (!(flag & OBDRAW_PICK) && !scene->obedit && (ob->mode & OB_MODE_PARTICLE_EDIT) &&
      is_active) {
    if (PTCacheEdit *edit = view3d_particle_edit_get(scene, ob, nullptr)) {
      glLoadMatrixf(&rv3d->viewmat[0][0]);
      view3d_particle_edit_draw(scene, v3d, edit);
      glMultMatrixf(&ob->obmat[0][0]);
    }
  }
  view3d_object_smoke_draw(scene, v3d, rv3d, base);

  if (!is_render_override(v3d)) {
    for (bConstraint *con = static_cast<bConstraint *>(ob->constraints.first); con;
         con = con->next) {
      if (con->type == kConstraintRigidBodyJoint && con->data &&
          (static_cast<bRigidBodyJointConstraint *>(con->data)->flag & kJointDrawPivot)) {
        view3d_object_joint_pivot_draw(ob, con);
      }
    }
    if (dtx && !(QKE_globals.flags & GLOBAL_FLAG_OPENGL_RENDER)) {
      extras_draw(scene, v3d, rv3d, base, dt, dtx, flag);
    }
  }

  if (dt < OB_SHADED && ((ob->gameflag & kGameDynamic) ||
                         ((ob->gameflag & kGameCollisionBounds) && ob->boundtype == kBoundsSphere))) {
    physics_radius_draw(rv3d, ob);
  }

  // The texts are flushed with the object's matrix first. Then the plain view matrix is loaded,
  // which callers rely on and which the origin marker needs, since it is placed at the world
  // position in obmat[3].
  view3d_cached_text_draw(v3d, region, 1, ob->obmat);
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  if (depth_test_set) {
    glDisable(GL_DEPTH_TEST);
  }

  // Duplis and override draws end here, without an origin marker or relationship lines.
  if ((base->flag & BA_FROMDUPLI) || is_render_override(v3d)) {
    return;
  }
  if (!(is_active && (ob->mode & kPaintModes))) {
    origin_marker_draw(scene, v3d, rv3d, base, flag, empty);
  }
  if (flag == 0 && !(v3d->flag & V3D_HIDE_HELPLINES)) {
    relationship_lines_draw(scene, v3d, ob);
  }
  QKE_image_free_old();
}
