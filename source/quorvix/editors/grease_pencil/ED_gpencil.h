/* Grease pencil in the editors: where a context keeps its grease-pencil data, the operators that
 * add, unlink and edit it, and converting a layer into a curve object. */
#pragma once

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

/* Registers the grease-pencil operator types. */
void ED_gpencil_operatortypes(void);
/* Fills the editor registry's grease-pencil operator slot. */
void ED_gpencil_hooks_install(void);
