/* Shared inside the grease-pencil editor. */
#pragma once

struct ARegion;
struct ScrArea;
struct Scene;
struct View2D;
struct bContext;
struct bGPDframe;
struct bGPDlayer;
struct bGPDstroke;
struct bGPdata;
struct wmEvent;
struct wmKeyConfig;
struct wmOperator;
struct wmOperatorType;
struct PointerRNA;

/* Registers the data operators, in their order. */
void gpencil_edit_operatortypes_register(void);

/* The data-access pointer of the slot's owner (a data block, or the image editor's space);
 * false where the context has no slot. */
bool gpencil_data_owner_pointer(const bContext *C, PointerRNA *r_owner);

/* ---- Painting ---- */

/* A point of the stroke being drawn, in region pixels. */
struct GPBufferPoint {
  short x, y;
  float pressure;
};
/* Points the stroke buffer holds; a longer freehand stroke continues in a new stroke. */
constexpr int GP_STROKE_BUFFER_MAX = 5000;

/* "mode" of "GPENCIL_OT_draw". */
enum { GP_PAINTMODE_DRAW = 0, GP_PAINTMODE_ERASER = 1, GP_PAINTMODE_DRAW_STRAIGHT = 2 };
/* GPencilDrawingData.status */
enum { GP_STATUS_IDLE = 0, GP_STATUS_PAINTING = 1, GP_STATUS_ERROR = 2 };
/* GPencilDrawingData.flags */
enum { GP_PAINTFLAG_FIRSTRUN = 1 };
/* UserDef.gp_settings */
enum { GP_PAINT_DOSMOOTH = 1, GP_PAINT_DOSIMPLIFY = 2 };

/* The state of one run of the draw operator (op->customdata). */
struct GPencilDrawingData {
  Scene *scene;
  ScrArea *area;
  ARegion *region;
  View2D *v2d; /* image and node editors */
  void *owner; /* the data-access owner of the data's slot */
  bGPdata *gpd;
  bGPDlayer *gpl;
  bGPDframe *gpf;
  int status;
  int paintmode;
  int mval[2], mvalo[2];
  float pressure, opressure;
  short radius; /* eraser */
  int flags;
};

void GPENCIL_OT_draw(wmOperatorType *ot);
void ED_gpencil_keymap_define(wmKeyConfig *keyconf);

/* Creates the painting state and starts a stroke for op's "mode"; false (nothing left
 * allocated) when the context has no place to paint. */
bool gp_draw_init(bContext *C, wmOperator *op);
/* One pointer event while painting: recorded in "stroke" and applied, unless it is the first
 * tablet sample at full pressure. */
void gp_draw_apply_event(wmOperator *op, const wmEvent *event);
/* Ends the stroke into the frame and frees the painting state. */
void gp_draw_exit(bContext *C, wmOperator *op);

/* ---- Drawing ---- */

/* Draw flags of one pass. */
enum {
  GP_DRAWDATA_ONLYV2D_BASE = 0x1,
  GP_DRAWDATA_ONLY3D = 0x2,
  GP_DRAWDATA_ONLYV2D = 0x4,
  GP_DRAWDATA_ONLYI2D = 0x8,
  GP_DRAWDATA_IEDITHACK = 0x10,
};
void gp_draw_data(bGPdata *gpd, int offsx, int offsy, int winx, int winy, int cfra, int dflag);
/* The quads of a band through count screen points of thickness pixels at their pressures, four
 * corners each (the caps' two corners are repeated), into r_verts (2 floats a corner, room for
 * 8 (count + 1) floats); the number of corners written. */
int gp_stroke_2d_band(const float (*points)[2], const float *pressures, int count, short thickness,
                      float (*r_verts)[2]);
