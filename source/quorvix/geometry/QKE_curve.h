/* Curves: the Nurb records (poly lines, Bezier curves, NURBS curves and surfaces) with their
 * knots, basis functions and evaluation; Bezier handles and forward differencing; the bevel
 * lists, outlines and taper that curve objects are swept with; the curve data block; and the
 * evaluation of curve, surface and text objects into display lists and derived meshes.
 *
 * Every array returned belongs to the caller and comes from the guarded allocator. Main
 * thread; evaluation is not re-entrant. */
#pragma once

#include "curve_types.h"
#include "listbase_types.h"

struct DerivedMesh;
struct EditFont;
struct ModifierData;
struct Object;
struct Path;
struct Scene;

#define KNOTSU(nu) ((nu)->orderu + (nu)->pntsu + (((nu)->flagu & CU_NURB_CYCLIC) ? ((nu)->orderu - 1) : 0))
#define KNOTSV(nu) ((nu)->orderv + (nu)->pntsv + (((nu)->flagv & CU_NURB_CYCLIC) ? ((nu)->orderv - 1) : 0))
#define SEGMENTSU(nu) (((nu)->flagu & CU_NURB_CYCLIC) ? (nu)->pntsu : (nu)->pntsu - 1)

/* ---- Nurbs ---- */

void QKE_nurb_free(Nurb *nu);
void QKE_nurb_list_free(ListBase *list);
Nurb *duplicateNurb(const Nurb *nu);
void QKE_nurb_list_duplicate(ListBase *dst, const ListBase *src);
int QKE_nurbs_total_points(const ListBase *list);
void QKE_nurb_flatten_if_2d(Nurb *nu);
void QKE_nurb_min_max(const Nurb *nu, float min[3], float max[3]);
void QKE_nurb_add_points(Nurb *nu, int n);
void QKE_nurb_add_bezier_points(Nurb *nu, int n);
int QKE_nurb_valid_u(const Nurb *nu);
int QKE_nurb_valid_v(const Nurb *nu);
int QKE_nurb_clamp_order_u(Nurb *nu);
int QKE_nurb_clamp_order_v(Nurb *nu);
/* dir 1: u, 2: v. */
void makeknots(Nurb *nu, short dir);
void QKE_knots_fill(float *knots, short points, short order, short rule);
void QKE_knots_make_cyclic(float *knots, short points, short order);
void QKE_nurb_basis(float t, short order, short points, const float *knots, float *basis,
                    int *first, int *last);
void makeNurbcurve(Nurb *nu, float *coords, float *tilts, float *radii, float *weights,
                   int resolution, int stride);
void makeNurbfaces(Nurb *nu, float *coords, int rowstride);
float (*QKE_surface_orco(Object *ob))[3];
float (*QKE_curve_orco(Scene *scene, Object *ob))[3];
void QKE_nurb_switch_direction(Nurb *nu);
float (*QKE_curve_vertex_cos_get(Curve *cu, ListBase *nurbs, int *count))[3];
void QKE_curve_vertex_cos_apply(Curve *cu, ListBase *nurbs, float (*positions)[3]);
float (*QKE_curve_key_vertex_cos_get(Curve *cu, ListBase *nurbs, const float *key))[3];
void QKE_curve_key_tilts_apply(Curve *cu, ListBase *nurbs, const float *key);
/* Stored Nurbs from a document: counts, orders and resolutions clamped into what evaluation
 * handles, knot vectors shorter than their count rebuilt. 1 when something changed. */
int QKE_nurb_validate_stored(Nurb *nu);

/* ---- Bezier handles and forward differencing ---- */

void QKE_bezier_handle_calc(BezTriple *bezt, const BezTriple *prev, const BezTriple *next,
                            int mode);
void QKE_nurb_recalc_handles(Nurb *nu);
void QKE_nurb_test_handles(Nurb *nu);
void QKE_nurbs_set_handles(ListBase *nurbs, short code);
void QKE_bezier_forward_differences(float q0, float q1, float q2, float q3, float *out, int it,
                                    int stride);
void QKE_bezier_second_derivative(const float p0[3], const float p1[3], const float p2[3],
                                  const float p3[3], float *out, int it, int stride);

/* ---- Bevel lists, outlines and taper ---- */

struct CurveBevelPoint {
  float co[3];
  float tilt;
  float radius;
  float weight;
  float sinAngle, cosAngle;
  float direction[3];
  float tangent[3];
  float orientation[4];
  short splitTag;
  short duplicateTag;
};

/* One allocation: this header directly followed by its points. */
struct CurveBevelList {
  CurveBevelList *next, *prev;
  int count;
  int duplicateCount;
  short polyIndex; /* -1 open; closed lists are numbered 1, 2, ... */
  short isHole;
};

inline CurveBevelPoint *QKE_bevel_points(CurveBevelList *bl)
{
  return reinterpret_cast<CurveBevelPoint *>(bl + 1);
}

struct CurveBevelSort {
  float left;
  CurveBevelList *list;
  int dir;
};

void makeBevelList(Object *ob);
void makebevelcurve(Scene *scene, Object *ob, ListBase *out, int forRender);
float QKE_curve_taper_factor(Scene *scene, Object *taper, int cur, int tot);
void QKE_bezier_tilt_radius_interpolate(const BezTriple *prevbezt, const BezTriple *bezt,
                                        const Nurb *nu, float *tilts, float *radii,
                                        float *weights, int resolution, int stride);
void QKE_bevel_sin_cos(float x1, float y1, float x2, float y2, float *sinAngle,
                       float *cosAngle);
int QKE_bevel_list_inside(CurveBevelList *candidate, CurveBevelList *polygon);
int QKE_bevel_intersect_lines_2d(const float p1[3], const float p2[3], const float p3[3],
                                 const float p4[3], short a, short b, float *lambda, float *mu,
                                 float vec[3]);
int QKE_bevel_sort_compare(const void *a, const void *b);
void QKE_bevel_list_bisect(CurveBevelList *bl);
void QKE_bevel_list_twist_z_up(CurveBevelList *bl);
void QKE_bevel_list_twist_minimum(CurveBevelList *bl);
void QKE_bevel_list_twist_tangent(CurveBevelList *bl);
void QKE_bevel_list_flip_tangents(CurveBevelList *bl);
void QKE_bevel_list_fix_open_ends(CurveBevelList *bl);
void QKE_bevel_list_smooth(CurveBevelList *bl, int iterations);
void QKE_bevel_list_apply_tilt(CurveBevelList *bl);
void QKE_bevel_list_segment(CurveBevelList *bl);
void QKE_curve_bevel_lists_free(ListBase *bev);

/* ---- Curve data block ---- */

Curve *QKE_curve_create(const char *name, int type);
int QKE_curve_kind(const Curve *cu);
void QKE_object_curve_type_sync(Object *ob);
void QKE_curve_unlink(Curve *cu);
void QKE_curve_free_editfont(Curve *cu);
void QKE_curve_free(Curve *cu);
Curve *QKE_curve_duplicate(Curve *cu);
void QKE_curve_make_local(Curve *cu);
void QKE_curve_texture_space(Curve *cu);
/* The type slots, object hooks and shape-key owner hooks of curves and lattices. */
void QKE_curve_register_types(void);

/* ---- Evaluation and the curve modifier stack ---- */

void QKE_curve_build_displists(Scene *scene, Object *ob, int forOrco);
void QKE_curve_types_build_displist(Scene *scene, Object *ob, ListBase *out,
                                    DerivedMesh **derived, int forRender, int forOrco);
void QKE_surface_build_displist(Scene *scene, Object *ob, ListBase *out, DerivedMesh **derived,
                                int forRender, int forOrco);
void QKE_curve_build_displists_render(Scene *scene, Object *ob, ListBase *out,
                                      DerivedMesh **derived, int forOrco);
void QKE_curve_build_displists_orco(Scene *scene, Object *ob, ListBase *out);
ModifierData *QKE_curve_tessellate_point(Object *ob, Scene *scene, int forRender, int editmode);
void QKE_curve_modifiers_pre(Scene *scene, Object *ob, int forRender,
                             float (**undeformed)[3], float (**deformed)[3], int *count);
void QKE_curve_modifiers_post(Scene *scene, Object *ob, ListBase *list, DerivedMesh **derived,
                              int forRender, float (*undeformed)[3], float (*deformed)[3]);
DerivedMesh *QKE_curve_orco_derived_mesh(Object *ob, Scene *scene);
void QKE_curve_orco_calc(Scene *scene, Object *ob, DerivedMesh *dm, int forRender);
void QKE_curve_add_orco_layer(DerivedMesh *orcodm, Scene *scene, Object *ob, DerivedMesh *dm);
float (*QKE_curve_orco_array(Scene *scene, Object *ob, DerivedMesh *dm, int forRender))[3];

/* Calls into subsystems built separately, filled by them at start-up. While a slot is empty its
 * step is skipped: no path is built (curve deformation then
 * finds none), a constructive modifier ends the walk as without a derived-mesh slot. */
struct QKE_CurveDataHooks {
  /* Animation kernel: frees the curve's old path and builds one from its first bevel list. */
  void (*curve_path_build)(Object *ob);
  /* Animation kernel: the number of points of a path and its total length; one point's
   * position with tilt, rotation and radius (0 for an index outside the path). */
  void (*path_measure)(const Path *path, int *len, float *totdist);
  int (*path_point)(const Path *path, int index, float vec[4], float quat[4], float *radius);
  /* Text editing: frees the text-editing record with its buffers. */
  void (*editfont_free)(EditFont *editfont);
};

extern QKE_CurveDataHooks QKE_curve_data_hooks;
