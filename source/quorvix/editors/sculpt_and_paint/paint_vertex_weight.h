/* Vertex and weight painting: the colour and weight mixing, the per-vertex brush weight and the
 * face sampling they share, and their operators. Main thread. */
#pragma once

#include "ED_view3d.h"
#include "WM_types.h"

struct Brush;
struct MCol;
struct MDeformVert;
struct MDeformWeight;
struct Mesh;
struct Object;
struct PaintStroke;
struct PointerRNA;
struct wmEvent;
struct wmOperatorType;
struct VPaint;
struct bContext;
struct wmKeyConfig;
struct wmOperator;
struct Scene;
struct RegionView3D;

/* VPaint.flag */
#define VP_AREA 0x1 /* restrict to the object's active material */
#define VP_ALL_FACES 0x2
#define VP_NORMALS 0x8
#define VP_SPRAY 0x10
#define VP_ONLY_EXISTING 0x80 /* weight paint: entries are looked up, never added */

/* Brush.vertexpaint_tool */
enum { VP_MIX, VP_ADD, VP_SUB, VP_MUL, VP_BLUR, VP_LIGHTEN, VP_DARKEN };

/* Mesh.editflag "use_mirror_x". */
#define VP_ME_MIRROR_X 0x1
/* MTFace.mode: the face takes part in shared-colour averaging. */
#define VP_TF_SHAREDCOL 0x40

/* ---- Shared with weight painting ---- */

int *paint_face_index_array(Mesh *me);
/* The 1-based face indices seen in the back-buffer square around (x, y), ascending and without
 * repeats, compacted into the start of indices; their count (0 when the read fails). */
int paint_backbuf_faces_in_square(int *indices, ViewContext3D *vc, int face_count, int x, int y,
                                  int size);
/* A stroke item's pointer in region coordinates into r_mouse, and the 1-based faces it reaches
 * into indices: every face seen in the brush square with `VP_ALL_FACES`, else the one under the
 * pointer. Their count. */
int paint_stroke_item_faces(const VPaint *vp, const Brush *brush, ViewContext3D *vc, int face_count,
                            PointerRNA *item, int *indices, float r_mouse[2]);
/* The brush weight of one vertex; the region view's persmat must be the object-to-screen
 * matrix. */
float paint_vertex_alpha(VPaint *vp, ViewContext3D *vc, const float inv_view_rot[3][3],
                         const float co_no[6], const float mouse[2], float pressure);

/* Positions and normals (six floats a vertex, "vertexcosnos map") of the evaluated mesh on the
 * mesh's own vertices. */
float *paint_mapped_co_no(Scene *scene, Object *ob);
/* The 3x3 of the inverse of the object-then-view matrix. */
void paint_inverse_view_rotation(Object *ob, RegionView3D *rv3d, float r_mat[3][3]);
/* The radial control of vertex and weight painting on vp's brush: invoke takes the brush
 * circle away, modal puts it back (drawn while poll holds) when the control ends. */
int paint_radial_invoke(bContext *C, wmOperator *op, const wmEvent *event, VPaint *vp);
int paint_radial_modal(bContext *C, wmOperator *op, const wmEvent *event,
                       bool (*poll)(bContext *C));
int paint_radial_exec(bContext *C, wmOperator *op, VPaint *vp);

/* Fills ot's callbacks for the radial control over the settings settings() gives. */
template <VPaint *(*settings)(bContext *), bool (*poll)(bContext *)>
void paint_radial_control_callbacks(wmOperatorType *ot)
{
  ot->on_invoke = [](bContext *C, wmOperator *op, const wmEvent *event) {
    return paint_radial_invoke(C, op, event, settings(C));
  };
  ot->on_modal = [](bContext *C, wmOperator *op, const wmEvent *event) {
    return paint_radial_modal(C, op, event, poll);
  };
  ot->on_exec = [](bContext *C, wmOperator *op) { return paint_radial_exec(C, op, settings(C)); };
  ot->on_poll = poll;
}

/* The stroke operators' invoke: a paint stroke with these callbacks, run modally from event. */
int paint_stroke_invoke(bContext *C, wmOperator *op, const wmEvent *event,
                        int (*start)(bContext *, wmOperator *, const wmEvent *),
                        void (*step)(bContext *, PaintStroke *, PointerRNA *),
                        void (*done)(bContext *, PaintStroke *));

/* ---- Vertex paint ---- */

unsigned int vpaint_color_pack(float r, float g, float b, float a);
unsigned int vpaint_brush_color(VPaint *vp);
int vpaint_mode_poll(bContext *C);
int vpaint_ensure_color_layer(Object *ob);
void vpaint_fill_faces(Object *ob, unsigned int colour);
unsigned int vpaint_mix_color(unsigned int c1, unsigned int c2, int f);
/* The mixing function of tool (VP_*). */
unsigned int vpaint_tool_mix(int tool, unsigned int c1, unsigned int c2, int f);
void vpaint_apply_color(VPaint *vp, unsigned int *colour, const unsigned int *start,
                        unsigned int paint, int f);
void vpaint_average_shared_colors(Mesh *me);
/* The face's own average for "BLUR": quads the mean of both halves, triangles corner 3 mixed
 * with the mean of corners 1 and 2 at 170. */
unsigned int vpaint_face_average(const unsigned int colours[4], int is_quad);

void ED_paint_vertex_register_operators(void);

/* ---- Weight paint ---- */

int wpaint_mode_poll(bContext *C);
unsigned char *wpaint_valid_group_map(Object *ob);
void wpaint_save_start_weights(VPaint *wp, const MDeformVert *dverts, int count);
void wpaint_apply_weight(VPaint *wp, MDeformWeight *dw, const MDeformWeight *start, float alpha,
                         float paint, int flip);
void wpaint_auto_normalize(const unsigned char *valid, int group_count, int group,
                           MDeformVert *dv);
void wpaint_paint_vertex(VPaint *wp, Object *ob, int index, float alpha, float paint, int flip,
                         int mirror_group, const unsigned char *valid);
/* The group mirroring the active one (created when missing, the active group kept), or -1. */
int wpaint_mirror_group(Object *ob);
void wpaint_fill_faces(VPaint *wp, Object *ob, float weight);
/* One dab of weight painting over the given 1-based face indices: each vertex is painted at most
 * once however many faces share it. co_no holds six floats a vertex. */
void wpaint_dab_faces(VPaint *wp, Object *ob, ViewContext3D *vc, const float inv_view_rot[3][3],
                      const float *co_no, const int *faces, int count, const float mouse[2],
                      float pressure, int flip, int mirror_group, const unsigned char *valid);

/* Enters or leaves weight paint mode; "PASS_THROUGH" for a linked object or one without a mesh. */
int wpaint_mode_toggle(bContext *C, wmOperator *op);
void ED_paint_weight_register_operators(void);

/* ---- Registration and keymaps ---- */

/* Every paint operator type, brush and face-selection ones included, in the documented order. */
void ED_paint_register_operators(void);
/* "Sculpt", "Vertex Paint", "Weight Paint", "Image Paint" and "Face Mask". */
void ED_paint_keymaps_define(wmKeyConfig *keyconf);
