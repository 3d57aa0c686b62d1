/* The grease-pencil data operators, and converting a layer into a curve object. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_gpencil.h"
#include "QKE_id.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "curve_types.h"
#include "gpencil_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <cstring>
#include <initializer_list>

namespace
{

// Sent by the four operators that change the data or its slot; converting sends object and scene
// notes instead.
constexpr unsigned NOTE_GPENCIL_EDITED = NOTIFY_SCREEN | NDATA_GREASE_PENCIL | NOTIFY_ACTION_EDITED;

/* The slot add, unlink and layer add work on; reports when there is none. */
bGPdata **data_place_or_report(bContext *C, wmOperator *op)
{
  // The owner argument is null because the callers need only the slot. A slot that is found may
  // still hold a null data pointer, so callers must check both levels.
  bGPdata **slot = gpencil_data_get_pointers(C, nullptr);
  if (!slot) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Nowhere for Grease Pencil data to go");
  }
  return slot;
}

// True as soon as the context has a slot, even an empty one, so that data and layers can be added
// where there is no data yet.
bool gp_poll_data_owner(bContext *C)
{
  return gpencil_data_get_pointers(C, nullptr) != nullptr;
}

// Needs the data itself and not just a slot for it, since unlinking an empty slot would change
// nothing.
bool gp_poll_data_present(bContext *C)
{
  return gpencil_data_get_active(C) != nullptr;
}

// Looks at the frame the layer already holds as current. The exec function makes its own lookup by
// the scene's frame number and reports when that finds none.
bool gp_poll_active_frame(bContext *C)
{
  bGPDlayer *layer = QKE_gpencil_layer_active_get(gpencil_data_get_active(C));
  return layer && layer->actframe;
}

// Asks for a 3D view and an active layer. Whether the layer has strokes on the current frame is
// tested later, in gp_layer_to_curve.
bool gp_poll_convert(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  return area && area->spacetype == SPACE_VIEW3D &&
         QKE_gpencil_layer_active_get(gpencil_data_get_active(C)) != nullptr;
}

// Fills in just the texts; each definition function still has to set its own callbacks and, where
// it needs them, flags and properties.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
}

int data_add_exec(bContext *C, wmOperator *op)
{
  bGPdata **slot = data_place_or_report(C, op);
  if (!slot) {
    return OPERATOR_CANCELLED;
  }
  /* A block already there keeps its users: other owners may still show it. */
  *slot = QKE_gpencil_data_create("GPencil");
  WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

void GPENCIL_OT_data_add(wmOperatorType *ot)
{
  operator_base(ot, "Grease Pencil Add New", "GPENCIL_OT_data_add",
                "Add new Grease Pencil datablock");
  ot->on_exec = data_add_exec;
  ot->on_poll = gp_poll_data_owner;
}

int data_unlink_exec(bContext *C, wmOperator *op)
{
  bGPdata **slot = data_place_or_report(C, op);
  if (!slot) {
    return OPERATOR_CANCELLED;
  }
  if (*slot) {
    // The user count is lowered while the slot still points to the block, because clearing the
    // slot drops the pointer needed to reach it. An empty slot skips this and still finishes.
    QKE_id_user_decrement(&(*slot)->id);
    *slot = nullptr;
  }
  WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

void GPENCIL_OT_data_unlink(wmOperatorType *ot)
{
  operator_base(ot, "Grease Pencil Unlink", "GPENCIL_OT_data_unlink",
                "Unlink active Grease Pencil datablock");
  ot->on_exec = data_unlink_exec;
  ot->on_poll = gp_poll_data_present;
}

int layer_add_exec(bContext *C, wmOperator *op)
{
  bGPdata **slot = data_place_or_report(C, op);
  if (!slot) {
    return OPERATOR_CANCELLED;
  }
  // An empty slot gets a new data block first, so adding a layer works without a separate step to
  // add data.
  if (!*slot) {
    *slot = QKE_gpencil_data_create("GPencil");
  }
  QKE_gpencil_layer_create(*slot);
  WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

void GPENCIL_OT_layer_add(wmOperatorType *ot)
{
  operator_base(ot, "Add New Layer", "GPENCIL_OT_layer_add",
                "Add new Grease Pencil layer for the active Grease Pencil datablock");
  ot->on_exec = layer_add_exec;
  ot->on_poll = gp_poll_data_owner;
}

// Falls back to frame 1 without a scene, the same fallback gp_layer_to_curve uses, so both look at
// the same frame.
int current_frame(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  return scene ? scene->r.cfra : 1;
}

int active_frame_delete_exec(bContext *C, wmOperator *op)
{
  bGPdata *gpd = gpencil_data_get_active(C);
  bGPDlayer *layer = QKE_gpencil_layer_active_get(gpd);
  bGPDframe *frame = layer ? QKE_gpencil_frame_at(layer, current_frame(C), 0) : nullptr;
  // One test covers three failures, and the message tells them apart: with data present, a missing
  // layer and a missing frame both read as no active frame.
  if (!gpd || !layer || !frame) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        gpd ? "No active frame to delete" : "No Grease Pencil data");
    return OPERATOR_CANCELLED;
  }
  QKE_gpencil_frame_delete(layer, frame);
  WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

void GPENCIL_OT_active_frame_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete Active Frame", "GPENCIL_OT_active_frame_delete",
                "Delete the active frame for the active Grease Pencil datablock");
  ot->on_exec = active_frame_delete_exec;
  ot->on_poll = gp_poll_active_frame;
}

// The values must stay the ones convert_exec accepts; the row with the null identifier ends the
// list.
const EnumPropertyItem convert_type_items[] = {
    {GP_STROKECONVERT_PATH, "PATH", 0, "Path", ""},
    {GP_STROKECONVERT_CURVE, "CURVE", 0, "Bezier Curve", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The 3D view region of the context, when it is one. */
ARegion *view3d_region(bContext *C)
{
  // The checks let callers cast the region's data to RegionView3D and the context's space data to
  // View3D. Other regions of a 3D view, such as side panels, give null.
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  if (!area || area->spacetype != SPACE_VIEW3D || !region || !region->regiondata ||
      region->regiontype != RGN_TYPE_WINDOW) {
    return nullptr;
  }
  return region;
}

int convert_exec(bContext *C, wmOperator *op)
{
  bGPdata *gpd = gpencil_data_get_active(C);
  if (!gpd) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No Grease Pencil data to work on.");
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // Checked here because gp_layer_to_curve treats whatever is not a path as a Bezier curve, so an
  // unknown value would otherwise be converted silently.
  if (type != GP_STROKECONVERT_PATH && type != GP_STROKECONVERT_CURVE) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Unknown conversion option.");
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  // Sets the view's zoom factor at the 3D cursor before points are converted, since
  // gp_stroke_point_to_3d turns pixel distances into world distances relative to that cursor.
  // Without such a region this is skipped and stored coordinates are copied unchanged.
  if (ARegion *region = view3d_region(C)) {
    auto *v3d = static_cast<View3D *>(CTX_get_space_data(C));
    ED_view3d_zoom_factor_init(static_cast<RegionView3D *>(region->regiondata),
                               ED_view3d_cursor_location(scene, v3d));
  }
  gp_layer_to_curve(C, gpd, QKE_gpencil_layer_active_get(gpd), type);
  WM_notifier_add(C, NOTIFY_OBJECT | NOTIFY_ACTION_ADDED, nullptr);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
  return OPERATOR_FINISHED;
}

// Makes one poly spline with a control point for each stroke point. The count is narrowed to
// short, which painted strokes fit because the stroke buffer ends them at 5000 points.
void gpstroke_to_path(bContext *C, const bGPDlayer *layer, const bGPDstroke *stroke, Curve *cu)
{
  auto *nu = MEM_calloc_struct<Nurb>("gpstroke_to_path(nurb)");
  const int count = stroke->totpoints;
  nu->type = CU_POLY;
  nu->pntsu = short(count);
  nu->pntsv = 1;
  nu->orderu = short(count);
  nu->flagu = CU_NURB_ENDPOINT;
  nu->resolu = 32;
  nu->bp = MEM_calloc_array<BPoint>(size_t(count), "bpoints");
  for (int i = 0; i < count; i++) {
    const bGPDspoint *pt = &stroke->points[i];
    BPoint *bp = &nu->bp[i];
    gp_stroke_point_to_3d(C, stroke, pt, bp->vec);
    bp->f1 = 1; /* selected */
    // Radius and weight follow the pen: pressure 0.5 on a layer of thickness 3 gives 1.5. The
    // Bezier version scales this by 0.1, giving 0.15.
    bp->weight = bp->radius = pt->pressure * float(layer->thickness);
  }
  QVI_list_push_back(&cu->nurb, nu);
}

// Works in two passes: the first places the points, the second derives the handles from their
// neighbours, which must already be converted on both sides.
void gpstroke_to_bezier(bContext *C, const bGPDlayer *layer, const bGPDstroke *stroke, Curve *cu)
{
  auto *nu = MEM_calloc_struct<Nurb>("gpstroke_to_bezier(nurb)");
  const int count = stroke->totpoints;
  nu->type = CU_BEZIER;
  nu->pntsu = short(count);
  nu->resolu = nu->resolv = 12;
  nu->bezt = MEM_calloc_array<BezTriple>(size_t(count), "bezts");
  for (int i = 0; i < count; i++) {
    gp_stroke_point_to_3d(C, stroke, &stroke->points[i], nu->bezt[i].vec[1]);
  }
  // Read only for a stroke of a single point, which has no neighbour; with two or more points both
  // ends use their real one.
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < count; i++) {
    BezTriple *bezt = &nu->bezt[i];
    const float *p = bezt->vec[1];
    const float *prev = i > 0 ? nu->bezt[i - 1].vec[1] : origin;
    const float *next = i + 1 < count ? nu->bezt[i + 1].vec[1] : origin;
    // Handles reach 0.3 of the way to the neighbours. For x values 0, 10 and 30, the middle point
    // gets handles at 7 and 16, the first at -3 and 3, and the last at 24 and 36.
    for (int k = 0; k < 3; k++) {
      /* Ends mirror their only neighbour, so the handles stay on the stroke's line. */
      bezt->vec[0][k] = i > 0 ? p[k] + 0.3f * (prev[k] - p[k]) : p[k] - 0.3f * (next[k] - p[k]);
      bezt->vec[2][k] =
          i + 1 < count ? p[k] + 0.3f * (next[k] - p[k]) : p[k] - 0.3f * (prev[k] - p[k]);
    }
    // Free handles are not tied to an automatic shape, so the positions computed above can stand
    // when the handles are recalculated below.
    bezt->h1 = bezt->h2 = HD_FREE;
    bezt->f1 = bezt->f2 = bezt->f3 = 1; /* selected */
    bezt->weight = bezt->radius =
        stroke->points[i].pressure * float(layer->thickness) * 0.1f;
  }
  QKE_nurb_recalc_handles(nu);
  QVI_list_push_back(&cu->nurb, nu);
}

} // namespace

void gp_stroke_point_to_3d(bContext *C, const bGPDstroke *stroke, const bGPDspoint *point,
                           float r_co[3])
{
  ARegion *region = view3d_region(C);
  // World-space strokes need no view, so their coordinates are copied as they are.
  if ((stroke->flag & GP_STROKE_3DSPACE) || !region) {
    /* Without a 3D view there is nothing to place a screen stroke by; keep its values. */
    r_co[0] = point->x;
    r_co[1] = point->y;
    r_co[2] = point->z;
    return;
  }
  int mval[2];
  if (stroke->flag & GP_STROKE_2DSPACE) {
    UI_view2d_to_region_coords(&region->v2d, point->x, point->y, &mval[0], &mval[1]);
  }
  else {
    // Strokes without a space flag hold percentages of the region size: 25 in a region 800 pixels
    // wide becomes pixel 200.
    mval[0] = int(point->x / 100.0f * float(region->winx));
    mval[1] = int(point->y / 100.0f * float(region->winy));
  }
  auto *v3d = static_cast<View3D *>(CTX_get_space_data(C));
  const float *cursor = ED_view3d_cursor_location(CTX_get_scene(C), v3d);
  int cursor_px[2];
  ED_view3d_project_int_noclip(region, cursor, cursor_px);
  float delta[3];
  // The offset runs from the point to the cursor, so taking it away from the cursor's position
  // lands on the point, at the cursor's depth. With the cursor at pixel 400 and the point at 250,
  // the offset covers 150 pixels.
  ED_view3d_pixel_delta_to_world(region, delta, float(cursor_px[0] - mval[0]),
                                 float(cursor_px[1] - mval[1]));
  for (int k = 0; k < 3; k++) {
    r_co[k] = cursor[k] - delta[k];
  }
}

void gp_layer_to_curve(bContext *C, bGPdata *gpd, bGPDlayer *layer, int type)
{
  Scene *scene = CTX_get_scene(C);
  bGPDframe *frame = layer ? QKE_gpencil_frame_at(layer, scene ? scene->r.cfra : 1, 0) : nullptr;
  // Leaves before an object is added, so a layer without strokes on this frame creates no empty
  // curve.
  if (!gpd || !frame || !frame->strokes.first) {
    return;
  }
  Object *ob = QKE_object_add_of_type(scene, OB_CURVE);
  if (!ob || !ob->data) {
    return;
  }
  auto *cu = static_cast<Curve *>(ob->data);
  // The spline points are already in world space, so the object must sit at the origin without
  // rotation or they would be shifted a second time.
  std::memset(ob->loc, 0, sizeof(ob->loc));
  std::memset(ob->rot, 0, sizeof(ob->rot));
  cu->flag |= CU_3D;
  QKE_id_rename(&ob->id, layer->info);
  QKE_id_rename(&cu->id, layer->info);
  for (auto *stroke = static_cast<bGPDstroke *>(frame->strokes.first); stroke;
       stroke = stroke->next) {
    // Strokes without points are passed over, as a spline needs at least one point.
    if (stroke->totpoints < 1 || !stroke->points) {
      continue;
    }
    if (type == GP_STROKECONVERT_PATH) {
      gpstroke_to_path(C, layer, stroke, cu);
    }
    else {
      gpstroke_to_bezier(C, layer, stroke, cu);
    }
  }
}

void GPENCIL_OT_convert(wmOperatorType *ot)
{
  operator_base(ot, "Convert Grease Pencil", "GPENCIL_OT_convert",
                "Convert the active Grease Pencil layer to a new Object");
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_exec = convert_exec;
  // Invoking shows a menu built from menu_prop, and the chosen entry becomes the "type" that
  // convert_exec reads.
  ot->on_invoke = WM_menu_invoke;
  ot->on_poll = gp_poll_convert;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", convert_type_items, 0, "Type", "");
}

void gpencil_edit_operatortypes_register(void)
{
  // A new operator in this file must be added to this list to be registered.
  for (auto *define : {GPENCIL_OT_data_add, GPENCIL_OT_data_unlink, GPENCIL_OT_layer_add,
                       GPENCIL_OT_active_frame_delete, GPENCIL_OT_convert}) {
    WM_operatortype_register(define);
  }
}
