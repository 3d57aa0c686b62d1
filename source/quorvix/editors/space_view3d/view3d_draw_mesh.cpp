/* Mesh objects outside edit mode: culling, material set-up and the draw-type cases over the
 * object's final derived mesh; the selection outline, meshes drawn as instances and curves that
 * have a derived mesh. */
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "GPU_draw_state.h"
#include "GPU_extensions.h"
#include "QKE_DerivedMesh.h"
#include "QKE_displist.h"
#include "QKE_global.h"
#include "QKE_key.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_paint.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

namespace {

/* Display-list type of precomputed vertex colours. */
constexpr int kDisplistVertexColours = 6;
/* GameData.matmode of GLSL materials. */
constexpr int kGameMaterialGLSL = 2;
/* ARegion.do_draw: a partial redraw is asked for. */
constexpr int kRegionDrawPartial = 0x2;

// Returns null when no base is active, so comparing a real object with the result simply fails and
// callers need no separate null test.
Object *active_object(Scene *scene)
{
  return scene->basact ? scene->basact->object : nullptr;
}

/* The view draws textured faces: textured drawtype above solid, or solid with textured solid. */
bool view_draws_textured(const View3D *v3d, int dt)
{
  return (v3d->drawtype == OB_TEXTURE && dt > OB_SOLID) ||
         (v3d->drawtype == OB_SOLID && (v3d->flag2 & V3D_SOLID_TEX));
}

// The wire is hidden only when the view itself is at solid or above. A wireframe view keeps its
// wire even with render override on, as there would otherwise be nothing left to see.
bool render_override_hides_wire(const View3D *v3d)
{
  return (v3d->flag2 & V3D_RENDER_OVERRIDE) && v3d->drawtype >= OB_SOLID;
}

// Sets the colour for loose edges drawn after the faces. Unlike wire_colour_apply it ignores
// groups and the fixed-colour flag.
void selection_colour_apply(Scene *scene, Base *base)
{
  if (base->flag & BA_SELECT) {
    UI_theme_color_apply(base->object == active_object(scene) ? THC_ACTIVE : THC_SELECT);
  }
  else {
    UI_theme_color_apply(THC_WIRE);
  }
}

// A negative scale mirrors the object and reverses the winding of its faces, so clockwise becomes
// the front. GL keeps this state, which is why the drawing cases put GL_CCW back once their faces
// are done.
void front_face_set(const Object *ob)
{
  glFrontFace((ob->transflag & OB_NEG_SCALE) ? GL_CW : GL_CCW);
}

// Gives GPU_enable_material the shape of the callback that drawSolid and drawShaded take. The mesh
// calls it with a material number while it draws.
int material_enable(int nr, GPUAttributeRequest *request)
{
  return GPU_enable_material(nr, request);
}

/* The colour the wire and the later extras are drawn in. */
void wire_colour_apply(Scene *scene, Base *base, int flag)
{
  Object *ob = base->object;
  const bool in_group = (ob->flag & OB_FROMGROUP) != 0;
  // Selection is tested before group membership and the fixed colour last, so a selected group
  // member keeps its group colour even when flag is OBDRAW_FIXED_COLOUR.
  if (base->flag & BA_SELECT) {
    if (in_group) {
      if (ob == active_object(scene)) {
        UI_theme_color_apply(THC_GROUP_ACTIVE);
      }
      else {
        // Selected group members that are not active use the same theme colour shifted by -16,
        // which keeps the active one distinguishable.
        UI_theme_color_apply_shade(THC_GROUP_ACTIVE, -16);
      }
    }
    else if (flag != OBDRAW_FIXED_COLOUR) {
      UI_theme_color_apply(ob == active_object(scene) ? THC_ACTIVE : THC_SELECT);
    }
    else {
      glColor3ub(80, 80, 80);
    }
  }
  else if (in_group) {
    UI_theme_color_apply(THC_GROUP);
  }
  else if ((ob->dtx & OB_DRAWWIRE) && flag == OBDRAW_FIXED_COLOUR) {
    glColor3ub(80, 80, 80);
  }
  else {
    UI_theme_color_apply(THC_WIRE);
  }
}

// The outline needs the view option, a selected base, no render override and wire_mode 0. An
// object with OB_DRAWWIRE has wire_mode 2 and so gets no outline, unless the face mask has reset
// the mode to 0.
bool outline_rule(const View3D *v3d, const Base *base, int wire_mode)
{
  return (v3d->flag & V3D_SELECT_OUTLINE) && !(v3d->flag2 & V3D_RENDER_OVERRIDE) &&
         (base->flag & BA_SELECT) && wire_mode == 0;
}

void textured_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, DerivedMesh *dm,
                   int wire_mode, bool face_mask)
{
  Object *ob = base->object;
  const bool faceselect = ob == active_object(scene) && face_mask;
  // The outline comes before the faces because it writes no depth: faces drawn later cover its
  // inner part and leave the rim. Picking and face masking go without it.
  if (outline_rule(v3d, base, wire_mode) && !(QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT) &&
      !face_mask) {
    view3d_mesh_outline_draw(v3d, ob, dm);
  }
  // Asks with OB_TEXTURE instead of the object's own draw type, since this function is also
  // reached for texture painting and face masks at other draw types.
  if (view3d_uses_glsl_materials(scene, ob, v3d, OB_TEXTURE)) {
    front_face_set(ob);
    // drawShaded is an optional entry of the derived mesh, hence the test before the call.
    if (dm->drawShaded) {
      dm->drawShaded(dm, material_enable);
    }
    GPU_disable_material();
    glFrontFace(GL_CCW);
  }
  else {
    view3d_mesh_textured_draw(scene, v3d, rv3d, ob, dm, faceselect);
  }
  // Loose edges are left out while faces are being selected on the active object.
  if (!faceselect) {
    selection_colour_apply(scene, base);
    dm->drawLooseWire(dm);
  }
}

// Draws the painted faces first and then a faint stippled wire over them. The depth mask,
// blending, stipple and polygon offset are all put back at the end, as later drawing relies on the
// defaults.
void weight_paint_solid_draw(Mesh *me, DerivedMesh *dm, RegionView3D *rv3d)
{
  GPU_enable_material(0, nullptr);
  dm->drawMappedSolid(dm, paint_solid_draw_options, me->mface, 1);
  // Shifts the wire towards the viewer so that it does not flicker against the faces it lies on.
  // The second call with 0.0f takes the shift back.
  UI_gl_polygon_offset(rv3d->dist, 1.0f);
  // The wire is only an overlay, so it must not leave its shifted depth in the buffer.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glColor4ub(196, 196, 196, 196);
  glEnable(GL_LINE_STIPPLE);
  // The pattern 0x8888 has one bit set in four, so with a factor of 1 one pixel in four of a line
  // is drawn.
  glLineStipple(1, 0x8888);
  dm->drawWire(dm, 1, 0);
  UI_gl_polygon_offset(rv3d->dist, 0.0f);
  glDepthMask(GL_TRUE);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_BLEND);
  GPU_disable_material();
}

void solid_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d, Base *base,
                Mesh *me, DerivedMesh *dm, int wire_mode)
{
  Object *ob = base->object;
  if (outline_rule(v3d, base, wire_mode) && !ob->sculpt) {
    view3d_mesh_outline_draw(v3d, ob, dm);
  }
  // GL light model state outlives the object, so it is set both ways here instead of only being
  // switched on for two-sided meshes.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (me->flag & ME_TWOSIDED) ? GL_TRUE : GL_FALSE);
  glEnable(GL_LIGHTING);
  front_face_set(ob);
  int fast = 0;
  // Sculpt drawing needs sculpt data on the object, a registered hook and the hook's consent. The
  // hook also fills fast, which is used only if it returned true.
  bool sculpting = ob->sculpt && view3d_object_draw_hooks.sculpt_paint_active &&
                   view3d_object_draw_hooks.sculpt_paint_active(scene, &fast);
  if (sculpting) {
    // The fast setting holds only while the view is being navigated; a still view is drawn with 0.
    fast = (rv3d->rflag & RV3D_FLAG_NAVIGATING) ? fast : 0;
    float planes[4][4];
    // planes is filled by the hook, so it may be passed on only when the region asks for a partial
    // redraw and the hook succeeded. In the other cases drawSolid gets null and is given no planes
    // to limit it.
    const bool partial = (region->do_draw & kRegionDrawPartial) &&
                         view3d_object_draw_hooks.sculpt_redraw_planes &&
                         view3d_object_draw_hooks.sculpt_redraw_planes(ob, region, rv3d, planes);
    dm->drawSolid(dm, partial ? planes : nullptr, fast, material_enable);
  }
  else {
    dm->drawSolid(dm, nullptr, 0, material_enable);
  }
  GPU_disable_material();
  glFrontFace(GL_CCW);
  glDisable(GL_LIGHTING);
  selection_colour_apply(scene, base);
  if (!sculpting) {
    dm->drawLooseWire(dm);
  }
}

void weight_paint_shaded_draw(Mesh *me, DerivedMesh *dm)
{
  // Sets a grey specular colour through colour tracking, then tracks diffuse while the faces are
  // drawn, so that the painted colours are lit. The material keeps the grey after tracking is
  // disabled.
  GPU_enable_material(0, nullptr);
  glColorMaterial(GL_FRONT_AND_BACK, GL_SPECULAR);
  glEnable(GL_COLOR_MATERIAL);
  glColor3ub(120, 120, 120);
  // Tracking is switched off before the tracked parameter changes to diffuse; if it stayed on, the
  // current grey would be copied into the diffuse colour as well.
  glDisable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  dm->drawMappedSolid(dm, paint_solid_draw_options, me->mface, 1);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  GPU_disable_material();
}

/* The shaded case without paint modes; may take the final mesh again and returns it. */
DerivedMesh *shaded_draw(Scene *scene, View3D *v3d, Base *base, Mesh *me, DerivedMesh *dm,
                         int wire_mode)
{
  Object *ob = base->object;
  DisplayList *dl = static_cast<DisplayList *>(ob->disp.first);
  if (!dl || !dl->colours1) {
    /* Shading the vertex-colour lists is the geometry kernel's, which computes none here. */
    dm->release(dm);
    dl = nullptr;
    // The first test looked only at the head of the list, while this finds a vertex-colour list at
    // any position. If there is none, the faces are skipped but the outline and loose edges are
    // still drawn.
    dl = QKE_displist_find_type(&ob->disp, kDisplistVertexColours);
    dm = QKE_object_final_derived(scene, ob, CustomDataMask(v3d->customdata_mask));
  }
  if (outline_rule(v3d, base, wire_mode)) {
    view3d_mesh_outline_draw(v3d, ob, dm);
  }
  if (dl) {
    dm->drawVertexColours(dm, (me->flag & ME_TWOSIDED) != 0,
                          reinterpret_cast<unsigned char *>(dl->colours1),
                          reinterpret_cast<unsigned char *>(dl->colours2));
  }
  selection_colour_apply(scene, base);
  dm->drawLooseWire(dm);
  return dm;
}

}  // namespace

// Per-face callback for drawMappedSolid in the paint modes. It gives the same answer for each
// face: return 1 and shade smoothly, whatever the face's own setting.
int paint_solid_draw_options(void * /*user*/, int /*index*/, int *smooth)
{
  *smooth = 1;
  return 1;
}

// Decides between GLSL materials and fixed-function drawing. Callers pass the result to
// GPU_begin_object_materials, so the set-up and the drawing should ask with matching arguments.
// Picking and weight painting on the active object rule GLSL out; a null ob merely skips the
// weight-paint test.
int view3d_uses_glsl_materials(Scene *scene, Object *ob, View3D *v3d, int dt)
{
  if (!GPU_glsl_available() || (QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT)) {
    return 0;
  }
  if (!view_draws_textured(v3d, dt)) {
    return 0;
  }
  if (ob && ob == active_object(scene) && (ob->mode & OB_MODE_WEIGHT_PAINT)) {
    return 0;
  }
  // Solid draw type stays fixed-function even when the view shows textures in solid mode.
  return scene->gm.matmode == kGameMaterialGLSL && dt > OB_SOLID;
}

void view3d_mesh_outline_draw(View3D *v3d, Object *ob, DerivedMesh *dm)
{
  // Nothing is outlined while v3d->transp is set.
  if (v3d->transp) {
    return;
  }
  // At a width of 2, about one pixel of the line falls outside the silhouette and stays visible
  // once the faces cover the rest.
  glLineWidth(2.0f);
  glDepthMask(GL_FALSE);
  if (ob->dtx & OB_DRAWTRANSP) {
    // Draws the faces themselves as lines, so that the material callback is consulted for them.
    // The fill mode has to come back at once, or later polygons would appear as outlines too.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    dm->drawSolid(dm, nullptr, 0, material_enable);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GPU_disable_material();
  }
  else {
    dm->drawWire(dm, 0, 1);
  }
  glLineWidth(1.0f);
  glDepthMask(GL_TRUE);
}

// Holds one reference to the final mesh, draws the faces by draw type and then the wire on top,
// and releases the mesh at the end. The order of the cases matters: bounds, then points, then wire
// only, then textured, solid and shaded, with the first match winning.
void view3d_mesh_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d, Base *base,
                      int dt, int flag)
{
  Object *ob = base->object;
  Mesh *me = static_cast<Mesh *>(ob->data);
  DerivedMesh *dm = me ? QKE_object_final_derived(scene, ob, CustomDataMask(v3d->customdata_mask))
                       : nullptr;
  if (!dm) {
    return;
  }
  Material *ma = QKE_object_material_get(ob, 1);
  const bool halo = ma && ma->material_type == MA_TYPE_HALO;
  const int totedge = dm->edgeCount(dm);
  const int totface = dm->faceCount(dm);
  const bool is_active = ob == active_object(scene);
  const bool face_mask = is_active && QKE_paint_face_mask_enabled(ob);

  if (dt != OB_SHADED) {
    front_face_set(ob);
  }
  // wire_mode is 0 for no wire, 1 for wire instead of faces and 2 for wire over faces. A face mask
  // resets 2 to 0, while a wire draw type still sets 1 further down.
  int wire_mode = (ob->dtx & OB_DRAWWIRE) ? 2 : 0;
  if (face_mask) {
    wire_mode = 0;
  }

  if (dt == OB_BOUNDBOX) {
    view3d_object_bounds_draw(scene, ob);
  }
  else if (halo || (totface == 0 && totedge == 0)) {
    glPointSize(1.5f);
    dm->drawVerts(dm);
    glPointSize(1.0f);
  }
  else if (dt == OB_WIRE || totface == 0) {
    wire_mode = 1;
  }
  else if ((is_active && ((ob->mode & OB_MODE_TEXTURE_PAINT) || face_mask)) ||
           view_draws_textured(v3d, dt)) {
    textured_draw(scene, v3d, rv3d, base, dm, wire_mode, face_mask);
  }
  else if (dt == OB_SOLID) {
    if (is_active && (ob->mode & OB_MODE_WEIGHT_PAINT)) {
      weight_paint_solid_draw(me, dm, rv3d);
    }
    else {
      solid_draw(scene, region, v3d, rv3d, base, me, dm, wire_mode);
    }
  }
  else if (dt == OB_SHADED) {
    if (is_active && (ob->mode & OB_MODE_WEIGHT_PAINT)) {
      weight_paint_shaded_draw(me, dm);
    }
    else if (is_active && (ob->mode & (OB_MODE_VERTEX_PAINT | OB_MODE_TEXTURE_PAINT))) {
      // Without a colour layer the faces are drawn plain white, and the last argument tells the
      // mesh whether to use colours.
      if (me->mcol) {
        dm->drawMappedSolid(dm, paint_solid_draw_options, nullptr, 1);
      }
      else {
        glColor3f(1.0f, 1.0f, 1.0f);
        dm->drawMappedSolid(dm, paint_solid_draw_options, nullptr, 0);
      }
    }
    else {
      // dm has to be replaced here, because the mesh passed in may have been released inside.
      dm = shaded_draw(scene, v3d, base, me, dm, wire_mode);
      if (!dm) {
        return;
      }
    }
  }

  // For OB_WIRE the colour already current in GL is kept, so the caller decides it.
  if (dt != OB_WIRE) {
    wire_colour_apply(scene, base, flag);
  }
  if (wire_mode) {
    if (is_active && (ob->mode & OB_MODE_PARTICLE_EDIT)) {
      float col[4], back[3];
      glGetFloatv(GL_CURRENT_COLOR, col);
      UI_theme_color_get_float3(THC_BACK, back);
      // In particle edit the wire is faded to 15% of its colour and 85% of the background, so the
      // particles stand out. A component of 1.0 over a background of 0.4 becomes 0.15 + 0.34 =
      // 0.49.
      glColor3f(0.15f * col[0] + 0.85f * back[0], 0.15f * col[1] + 0.85f * back[1],
                0.15f * col[2] + 0.85f * back[2]);
    }
    // Only a wire lying on drawn faces needs the depth offset. A wire drawn alone keeps normal
    // depth writing, so it can hide and be hidden.
    const bool over_faces = dt != OB_WIRE && wire_mode == 2;
    if (over_faces) {
      UI_gl_polygon_offset(rv3d->dist, 1.0f);
      glDepthMask(GL_FALSE);
    }
    if (!render_override_hides_wire(v3d)) {
      dm->drawWire(dm, (dt == OB_WIRE || totface == 0) ? 1 : 0, 0);
    }
    if (over_faces) {
      glDepthMask(GL_TRUE);
      UI_gl_polygon_offset(rv3d->dist, 0.0f);
    }
  }
  dm->release(dm);
}

// Returns 1 only for a mesh without vertices that went through normal drawing; missing data, edit
// mode and culled objects return 0. Brackets the drawing with the GPU material set-up and queues a
// second, transparent pass where the materials ask for one.
int view3d_mesh_object_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d,
                            Base *base, int dt, int flag)
{
  Object *ob = base->object;
  Object *obedit = scene->obedit;
  Mesh *me = static_cast<Mesh *>(ob->data);
  if (!me) {
    return 0;
  }
  // Another object sharing the edited mesh also shows the edit state, unless it has a shape key
  // and so a form of its own.
  const bool is_edit = ob == obedit ||
                       (obedit && ob->data == obedit->data && !QKE_object_shape_key(ob));
  const CustomDataMask mask = CustomDataMask(v3d->customdata_mask);

  if (is_edit && me->edit_mesh) {
    EditMesh *em = me->edit_mesh;
    DerivedMesh *final_dm = nullptr, *cage = nullptr;
    DerivedMesh *base_dm = nullptr;
    if (ob == obedit) {
      cage = QKE_editmesh_cage_and_final_derived(scene, ob, em, &final_dm, mask);
    }
    else {
      // An object that merely shares the mesh gets the base mesh as both cage and final. This
      // reference is taken here and released below, whereas the edited object's pair is not
      // released in this function.
      base_dm = QKE_editmesh_base_derived(ob, em);
      cage = final_dm = base_dm;
    }
    if (dt > OB_WIRE) {
      GPU_begin_object_materials(v3d, rv3d, scene, ob,
                                 view3d_uses_glsl_materials(scene, ob, v3d, dt), nullptr);
    }
    view3d_edit_mesh_draw(scene, v3d, rv3d, ob, em, cage, final_dm, dt);
    GPU_end_object_materials();
    if (base_dm) {
      base_dm->release(base_dm);
    }
    return 0;
  }

  // Culling is skipped for up to four faces, where the test would hardly save anything. An object
  // without a stored bounding box gets one from QKE_object_bound_box, and if that is null it is
  // drawn untested.
  if (me->totface > 4) {
    BoundBox *bb = ob->bb ? ob->bb : QKE_object_bound_box(ob);
    if (bb && !ED_view3d_boundbox_visible(rv3d, ob->obmat, bb)) {
      return 0;
    }
  }

  const int glsl = view3d_uses_glsl_materials(scene, ob, v3d, dt);
  // Alpha is checked only for GLSL or OB_DRAWTRANSP, and not for duplicates, picking or meshes
  // with edit data. If the check is off, null is passed below and do_alpha_pass stays 0.
  const bool check_alpha = !(base->flag & BA_FROMDUPLI) &&
                           !(QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT) && !me->edit_mesh &&
                           (glsl || (ob->dtx & OB_DRAWTRANSP));
  int do_alpha_pass = 0;
  if (dt == OB_SOLID || glsl) {
    GPU_begin_object_materials(v3d, rv3d, scene, ob, glsl,
                               check_alpha ? &do_alpha_pass : nullptr);
  }
  view3d_mesh_draw(scene, region, v3d, rv3d, base, dt, flag);
  GPU_end_object_materials();
  const int empty = me->totvert == 0 ? 1 : 0;
  if (do_alpha_pass) {
    // Queued after the opaque drawing, with the same flag, so that the transparent parts blend
    // over what is already there.
    ED_view3d_after_add(v3d, base, VIEW_AFTER_TRANSPARENT, flag);
  }
  return empty;
}

// Draws a mesh in the place of something else, without selection colours or an alpha pass. An
// edit-mode object uses its base mesh and one theme colour instead of its materials. Either kind
// of mesh is released at the end.
void view3d_mesh_instance_draw(Object *ob, Scene *scene, View3D *v3d, RegionView3D *rv3d, int dt,
                               int outline)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  if (!me) {
    return;
  }
  EditMesh *em = (ob->mode & OB_MODE_EDIT) ? me->edit_mesh : nullptr;
  DerivedMesh *dm = em ? QKE_editmesh_base_derived(ob, em)
                       : QKE_object_final_derived(scene, ob, CD_MASK_BAREMESH);
  if (!dm) {
    return;
  }
  if (dt > OB_WIRE) {
    if (outline) {
      view3d_mesh_outline_draw(v3d, ob, dm);
    }
    if (em) {
      // Lighting ignores the plain GL colour, so it is copied into the material while tracking is
      // on. The material keeps it after tracking is switched off.
      glEnable(GL_COLOR_MATERIAL);
      UI_theme_color_apply(THC_BONE_SOLID);
      glDisable(GL_COLOR_MATERIAL);
    }
    else {
      GPU_begin_object_materials(v3d, rv3d, scene, ob,
                                 view3d_uses_glsl_materials(scene, ob, v3d, dt), nullptr);
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    front_face_set(ob);
    glEnable(GL_LIGHTING);
    if (em) {
      dm->drawMappedSolid(dm, nullptr, nullptr, 0);
    }
    else {
      dm->drawSolid(dm, nullptr, 0, material_enable);
      GPU_end_object_materials();
    }
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CCW);
  }
  else {
    dm->drawWire(dm, 1, 0);
  }
  dm->release(dm);
}

// Returns 1 when the curve has no derived mesh, so the caller can draw it another way, and 0
// otherwise, even if render override hid the wire. The mesh is borrowed from the object and
// therefore not released.
int view3d_curve_derived_draw(Base *base, int dt, Scene *scene, View3D *v3d, RegionView3D *rv3d)
{
  Object *ob = base->object;
  DerivedMesh *dm = ob->derivedFinal;
  if (!dm) {
    return 1;
  }
  if (dt > OB_WIRE && dm->faceCount(dm)) {
    const int glsl = view3d_uses_glsl_materials(scene, ob, v3d, dt);
    GPU_begin_object_materials(v3d, rv3d, scene, ob, glsl, nullptr);
    if (!glsl) {
      glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    }
    glEnable(GL_LIGHTING);
    dm->drawSolid(dm, nullptr, 0, material_enable);
    glDisable(GL_LIGHTING);
    GPU_end_object_materials();
  }
  else if (!render_override_hides_wire(v3d)) {
    dm->drawWire(dm, 1, 0);
  }
  return 0;
}
