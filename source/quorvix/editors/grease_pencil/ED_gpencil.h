/* Grease pencil in the editors: where a context keeps its grease-pencil data, the operators that
 * add, unlink, paint and edit it, converting a layer into a curve object, drawing the data and
 * its panel. */
#pragma once

struct ARegion;
struct ImBuf;
struct Panel;
struct bContext;
struct bGPDlayer;
struct bGPDstroke;
struct bGPDspoint;
struct bGPdata;
struct ID;
struct Scene;

/* The slot holding the context's data, by the type of its area: the active object's (the
 * scene's without one) in a 3D view, the space's in the image editor, the scene's in the
 * sequencer and without an area, the node tree's in the node editor. Null where there is none;
 * r_owner (may be null) gets the slot's owner. */
bGPdata **gpencil_data_get_pointers(const bContext *C, ID **r_owner);
/* The data in that slot, or null. */
bGPdata *gpencil_data_get_active(const bContext *C);
/* The data of the scene's active base's object when it has some, else the scene's. */
bGPdata *gpencil_data_get_active_v3d(Scene *scene);

/* The converted curve's type. */
enum { GP_STROKECONVERT_PATH = 1, GP_STROKECONVERT_CURVE = 2 };
/* The layer's frame at the scene's current frame as a new curve object named after the layer,
 * one spline per stroke; nothing when there is no such frame or it has no strokes. The context
 * needs a 3D view region for strokes that are not 3D. */
void gp_layer_to_curve(bContext *C, bGPdata *gpd, bGPDlayer *layer, int type);
/* A stroke point in world space: 3D strokes as stored, others through the region at the depth of
 * the 3D cursor (which the view's zoom factor must have been set for). */
void gp_stroke_point_to_3d(bContext *C, const bGPDstroke *stroke, const bGPDspoint *point,
                           float r_co[3]);

/* Globals.flags bit set while a stroke is being painted; the drawing shows the stroke buffer
 * only then. */
#define GP_GLOBAL_PAINTING 0x20000

/* The 3D view's data (gpencil_data_get_active_v3d): only the 3D strokes, or only the screen
 * strokes in region pixels. */
void ED_gpencil_draw_view3d_scene(Scene *scene, ARegion *region, bool only3d);
void ED_gpencil_draw_view3d(const bContext *C, bool only3d);
/* The context's data in a 2D editor: only the strokes stored in the 2D view (in view space),
 * else the screen strokes (in region pixels). */
void ED_gpencil_draw_view2d(const bContext *C, bool onlyv2d);
/* The strokes drawn over a shown image buffer; nothing without one. */
void ED_gpencil_draw_2dimage(const bContext *C, ImBuf *ibuf);
/* The "Grease Pencil" panel of the context's data slot; empty where there is no slot. */
void ED_gpencil_panel_draw(const bContext *C, Panel *panel);

/* Registers the grease-pencil operator types. */
void ED_gpencil_operatortypes(void);
/* Fills the editor registry's grease-pencil operator and keymap slots and the 3D view's drawing
 * and panel slots. */
void ED_gpencil_hooks_install(void);
