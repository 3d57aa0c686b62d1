/* Drawing one base of a 3D view's main region: the per-object dispatcher, mesh objects outside
 * edit mode, lamps, cameras, lattices and the small shapes other drawers share (view-facing
 * circles, origin dots, wire cubes, axis letters). Main thread, with the region's GL context
 * current and its view matrix loaded. */
#pragma once

struct ARegion;
struct Base;
struct DerivedMesh;
struct EditMesh;
struct Object;
struct ParticleSystem;
struct RegionView3D;
struct Scene;
struct View3D;
struct bConstraint;

/* Sculpting's answers to the mesh drawer; an unset slot draws the mesh whole. */
struct View3DObjectDrawHooks {
  /* Sculpting: 1 when the paint settings of the mode are active, with the fast-navigation bit;
   * the four partial-redraw planes (returns 1 when they were asked for and computed). */
  int (*sculpt_paint_active)(Scene *scene, int *r_fast_navigate);
  int (*sculpt_redraw_planes)(Object *ob, ARegion *region, RegionView3D *rv3d, float planes[4][4]);
};
extern View3DObjectDrawHooks view3d_object_draw_hooks;

/* ---- Per-object drawing ---- */

/* Start-up: makes view3d_object_draw the drawer of the main-region passes and answers the GPU
 * layer whether a view draws its transparent pass. */
void view3d_object_draw_install(void);

/* Draws one base; flag is a mask of OBDRAW_*. On return the view matrix is loaded again. */
void view3d_object_draw(Scene *scene, ARegion *region, View3D *v3d, Base *base, int flag);

/* ---- Mesh objects ---- */

/* 1 when the object was drawn in object mode from a mesh with no vertices, else 0. */
int view3d_mesh_object_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d,
                            Base *base, int dt, int flag);
void view3d_mesh_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d, Base *base,
                      int dt, int flag);
void view3d_mesh_outline_draw(View3D *v3d, Object *ob, DerivedMesh *dm);
/* ob may be null: whether the view draws any object with GLSL materials. */
int view3d_uses_glsl_materials(Scene *scene, Object *ob, View3D *v3d, int dt);
void view3d_mesh_instance_draw(Object *ob, Scene *scene, View3D *v3d, RegionView3D *rv3d, int dt,
                               int outline);
/* 1 when the curve object has no final derived mesh, else 0. */
int view3d_curve_derived_draw(Base *base, int dt, Scene *scene, View3D *v3d, RegionView3D *rv3d);
int paint_solid_draw_options(void *user, int index, int *smooth);

/* ---- Edit mode and textured faces ---- */

/* A mesh object in edit mode: cage the edit-mode cage (elements drawn and measured), final_dm
 * the mesh whose faces are drawn (the cage when nothing changes what edit mode shows). */
void view3d_edit_mesh_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob,
                           EditMesh *em, DerivedMesh *cage, DerivedMesh *final_dm, int dt);
/* Faces with their face textures and modes, without GLSL; faceselect: face-mask painting of the
 * active object (draws the face-selection overlay too). */
void view3d_mesh_textured_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob,
                               DerivedMesh *dm, int faceselect);
/* The game engine's text faces of a mesh object, with GLSL materials or the textured state. */
void view3d_mesh_text_draw(Scene *scene, Object *ob, int glsl);

/* ---- Lamps, cameras, lattices and shared shapes ---- */

/* primitive: GL_POLYGON or GL_LINE_LOOP; the circle lies in the plane of rows 0 and 1 of mat. */
void view3d_circle_draw(int primitive, const float centre[3], float radius, float mat[4][4]);
/* The origin dot; special: a shared or linked object. */
void view3d_object_centre_draw(RegionView3D *rv3d, int state, const float co[3], View3D *v3d,
                               int special);
void view3d_unit_cube_draw(void);
void view3d_cube_size_draw(float size);
void view3d_axis_letter_draw(RegionView3D *rv3d, const float co[3], float mat[4][4], float size,
                             int letter);
void view3d_lamp_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt,
                      int flag);
void view3d_camera_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, int flag);
void view3d_lattice_draw(Scene *scene, View3D *v3d, Object *ob);
/* World size of one pixel at co under rv3d. */
float view3d_pixel_size(RegionView3D *rv3d, const float co[3]);

/* ---- Display lists of curves, surfaces, texts and metaballs ---- */

struct ListBase;

/* 1 when there was nothing to draw (no display list), else 0. */
int view3d_displist_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt);
/* 1 when list itself is missing, else 0. */
int view3d_displist_wire_draw(ListBase *list);
void view3d_displist_solid_draw(ListBase *list, Object *ob, int glsl);
void view3d_displist_shaded_draw(ListBase *list, Object *ob);
/* The bound vertex arrays of count particles in the vertices per particle of draw style
 * draw_as; dt the object's draw type. */
void view3d_point_array_draw(int draw_as, int count, int dt, int select);
/* Index-wire drawing: triangle and quad lists drawn by the wire drawer (default on). */
void view3d_displist_index_wire_set(int on);

/* ---- Empties, edit overlays of curves, texts and metaballs, force fields ---- */

struct Nurb;

/* mat orients the axis letters (the region view's viewmatob for objects). */
void view3d_empty_draw(RegionView3D *rv3d, float mat[4][4], float size, int flag, int drawtype);
void view3d_curve_edit_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt);
void view3d_bezier_handles_draw(Nurb *nu, int sel, int hide_handles);
void view3d_bezier_active_draw(Nurb *nu);
/* lastsel: the curve's last selected BezTriple or BPoint. */
void view3d_nurb_points_draw(Nurb *nu, int sel, int hide_handles, void *lastsel);
void view3d_nurb_lines_draw(ListBase *nurbs, int sel, int actnu);
void view3d_poly_active_draw(Nurb *nu);
void view3d_nurbs_active_draw(Nurb *nu);
void view3d_text_edit_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt);
void view3d_text_cursor_draw(const float corners[4][2]);
/* 1 when the metaball has no element, else 0. */
int view3d_mball_draw(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d, Base *base,
                      int dt);
void view3d_force_field_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base);
void view3d_field_spiral_draw(const float centre[3], float axes[4][4], float size, int start,
                              int grow);
void view3d_field_tube_draw(const float centre[3], float axes[4][4], float radius, float dist,
                            int positive_z);
void view3d_field_cone_draw(const float centre[3], float axes[4][4], float radius, float height,
                            int positive_z);
void view3d_softbody_frame_draw(float mat[3][3], const float centre[3], float side_factor,
                                float pos_factor, float half_length);
/* An empty's shape of drawtype and size in the object's space; the soft body's estimated frame. */
void view3d_object_empty_draw(RegionView3D *rv3d, int drawtype, float size);
void view3d_object_softbody_frame_draw(Object *ob);

/* ---- Object extras and outlines ---- */

struct bRigidBodyJointConstraint;

void view3d_object_bounds_draw(Scene *scene, Object *ob);
void view3d_boundbox_wire_draw(const float corners[8][3]);
void view3d_bound_shape_draw(int type, const float corners[8][3]);
void view3d_texture_space_draw(Object *ob);
void view3d_selection_outline_draw(Scene *scene, View3D *v3d, ARegion *region, RegionView3D *rv3d,
                                   Base *base);
void view3d_wire_overlay_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base);
void view3d_hooks_draw(Object *ob);
void view3d_joint_pivot_draw(const bRigidBodyJointConstraint *data);
/* The pivot of a rigid-body joint constraint of ob. */
void view3d_object_joint_pivot_draw(Object *ob, bConstraint *con);

/* ---- Smoke volumes ---- */

struct GPUTexture;

/* Edges: 12 of (start, direction); writes the points where plane a x + b y + c z + d = 0 crosses
 * them strictly inside and returns their number. */
int smoke_slice_edges_intersect(float (*points)[3], float a, float b, float c, float d,
                                const float edges[12][2][3]);
/* 1 when n . ((b - p0) x (a - p0)) >= 0. */
int smoke_points_convex_order(const float p0[3], const float a[3], const float b[3],
                              const float n[3]);
/* Per axis 1, or res over the next power of two when textures were padded to one. */
void smoke_texture_correction(const int res[3], float r_correction[3]);
/* min and max: the domain's world-space box; tex_shadow may be null. */
void view3d_smoke_volume_draw(Scene *scene, RegionView3D *rv3d, View3D *v3d, Base *base,
                              GPUTexture *tex, const float min[3], const float max[3],
                              const int res[3], float dx, GPUTexture *tex_shadow);
/* The smoke volume of an object with a smoke domain; nothing for others. */
void view3d_object_smoke_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base);
