/* The locked side views of a quad view kept in step, the box they clip the scene to, and the
 * clipping border drawn with a rectangle. */

#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include "RNA_access.h"
#include "RNA_define.h"

#include "WM_gesture_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "object_types.h"
#include "rect_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <climits>
#include <cstring>
#include <utility>

// Returns null both for other kinds of region and for a window region without data, so one test is
// enough in the loops below.
static RegionView3D *main_region_view(ARegion *region)
{
  if (region->regiontype != RGN_TYPE_WINDOW) {
    return nullptr;
  }
  return static_cast<RegionView3D *>(region->regiondata);
}

static bool is_top_or_bottom(short view)
{
  return view == RV3D_VIEW_TOP || view == RV3D_VIEW_BOTTOM;
}

static bool is_front_or_back(short view)
{
  return view == RV3D_VIEW_FRONT || view == RV3D_VIEW_BACK;
}

static bool is_left_or_right(short view)
{
  return view == RV3D_VIEW_LEFT || view == RV3D_VIEW_RIGHT;
}

// The order of the corners decides which way the normal points; the offset is chosen so that a
// lies exactly on the plane.
static void plane_from_corners(float plane[4], const float a[3], const float b[3],
                               const float c[3])
{
  QVI_v3_tri_normal(plane, a, b, c);
  plane[3] = -QVI_v3_dot(plane, a);
}

// Expects corners 0 to 3 around one face and 4 to 7 in the same order on the opposite one, the
// layout ED_view3d_clip_planes_from_rect also produces. Another order would flip some of the
// normals.
void view3d_box_side_planes(float planes[4][4], const float corners[8][3])
{
  for (int k = 0; k < 4; k++) {
    plane_from_corners(planes[k], corners[k], corners[(k + 1) % 4], corners[k + 4]);
  }
}

// Works in two passes: the first collects the box's size and centre from the box-clipped views,
// the second gives every one of those views the same box. A top or bottom view supplies x and y, a
// front or back view supplies z, and side views contribute nothing.
void view3d_quad_clip_update(ScrArea *area)
{
  float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
  float ofs[3] = {0.0f, 0.0f, 0.0f};
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    RegionView3D *rv3d = main_region_view(region);
    if (!rv3d || !(rv3d->viewlock & RV3D_VIEWLOCK_BOX_CLIP)) {
      continue;
    }
    const bool wide = region->winx > region->winy;
    const float width = float(region->winx), height = float(region->winy);
    if (is_top_or_bottom(rv3d->view)) {
      if (wide) {
        // dist spans half of the longer side. For a region of 800 by 400 with dist 10, x1 is 10
        // and y1 is 10 * 400 / 800 = 5.
        x1 = rv3d->dist;
        y1 = rv3d->dist * height / width;
      }
      else {
        x1 = rv3d->dist * width / height;
        y1 = rv3d->dist;
      }
      ofs[0] = rv3d->ofs[0];
      ofs[1] = rv3d->ofs[1];
    }
    else if (is_front_or_back(rv3d->view)) {
      z1 = wide ? rv3d->dist * height / width : rv3d->dist;
      ofs[2] = rv3d->ofs[2];
    }
  }

  BoundBox box = {};
  for (int i = 0; i < 8; i++) {
    const int corner = i % 4;
    // ofs is the negated view centre, so it is subtracted. The corners circle in x and y as the
    // side planes need, with the upper face first and the lower face second.
    box.vec[i][0] = ((corner == 0 || corner == 3) ? -x1 : x1) - ofs[0];
    box.vec[i][1] = ((corner == 0 || corner == 1) ? -y1 : y1) - ofs[1];
    box.vec[i][2] = (i < 4 ? z1 : -z1) - ofs[2];
  }
  float planes[6][4];
  view3d_box_side_planes(planes, box.vec);
  plane_from_corners(planes[4], box.vec[4], box.vec[5], box.vec[6]);
  // The upper face is taken in the reverse order of the lower one, so that both normals point into
  // the box like those of the sides.
  plane_from_corners(planes[5], box.vec[0], box.vec[2], box.vec[1]);

  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    RegionView3D *rv3d = main_region_view(region);
    if (!rv3d || !(rv3d->viewlock & RV3D_VIEWLOCK_BOX_CLIP)) {
      continue;
    }
    rv3d->rflag |= RV3D_FLAG_CLIPPING;
    // Copies all six planes, which ED_view3d_clipping_enable uses for views with a lock.
    std::memcpy(rv3d->clip, planes, sizeof(planes));
    if (rv3d->clipbb) {
      MEM_free_block(rv3d->clipbb);
    }
    // Each view gets its own copy of the box, because each frees its clipbb separately; a shared
    // pointer would be freed more than once.
    rv3d->clipbb = MEM_calloc_struct<BoundBox>("clipbb");
    *rv3d->clipbb = box;
  }
}

/* Which offset component a view takes over from a navigated one; -1 for none. */
static int shared_component(short navigated, short other)
{
  // Two axis-aligned views at right angles have one world axis in common on screen. A front view
  // shows x and z, so it shares z (2) with a side view and x (0) with a top view. Views of the
  // same pair, or not axis-aligned, share none by this table.
  if (is_front_or_back(navigated)) {
    return is_left_or_right(other) ? 2 : is_top_or_bottom(other) ? 0 : -1;
  }
  if (is_left_or_right(navigated)) {
    return is_top_or_bottom(other) ? 1 : is_front_or_back(other) ? 2 : -1;
  }
  if (is_top_or_bottom(navigated)) {
    return is_front_or_back(other) ? 0 : is_left_or_right(other) ? 1 : -1;
  }
  return -1;
}

// Called with the region that was just navigated. The other locked views take its zoom and the one
// offset component they share with it, so each keeps its own position along the remaining axes.
void view3d_quad_sync(ARegion *region, ScrArea *area)
{
  const RegionView3D *source = static_cast<const RegionView3D *>(region->regiondata);
  for (ARegion *other = static_cast<ARegion *>(area->regionbase.first); other;
       other = other->next) {
    RegionView3D *rv3d = main_region_view(other);
    if (other == region || !rv3d || rv3d->viewlock == 0) {
      continue;
    }
    rv3d->dist = source->dist;
    const int component = shared_component(source->view, rv3d->view);
    if (component >= 0) {
      rv3d->ofs[component] = source->ofs[component];
    }
    ED_region_mark_redraw(other);
  }
  // Has to come after the loop, since the box is computed from the dist and ofs values just
  // written.
  view3d_quad_clip_update(area);
}

// Unlike view3d_quad_sync this copies the whole offset, which brings every locked view to the same
// centre whatever it showed before.
void view3d_quad_copy(ScrArea *area, ARegion *region)
{
  const RegionView3D *source = static_cast<const RegionView3D *>(region->regiondata);
  for (ARegion *other = static_cast<ARegion *>(area->regionbase.first); other;
       other = other->next) {
    RegionView3D *rv3d = main_region_view(other);
    if (other == region || !rv3d || rv3d->viewlock == 0) {
      continue;
    }
    rv3d->dist = source->dist;
    QVI_v3_copy(rv3d->ofs, source->ofs);
    ED_region_mark_redraw(other);
  }
  view3d_quad_clip_update(area);
}

void ED_view3d_quad_lock_apply(ScrArea *area, ARegion *region)
{
  const RegionView3D *own = static_cast<const RegionView3D *>(region->regiondata);
  // Taken as a copy before the walk, which may overwrite the region's own viewlock.
  short lock = own->viewlock;
  // The options depend on each other: without the rotation lock all of them are dropped, and
  // without the box preview the box clipping goes too.
  if (!(lock & RV3D_VIEWLOCK_ROTATION)) {
    lock = 0;
  }
  else if (!(lock & RV3D_VIEWLOCK_BOX_PREVIEW)) {
    lock &= ~RV3D_VIEWLOCK_BOX_CLIP;
  }
  short last_written = own->viewlock;
  // Walks backwards from the given region, so quad-split regions that come after it in the list
  // are not changed. It should be called with the last of them.
  for (ARegion *walk = region; walk; walk = walk->prev) {
    RegionView3D *rv3d = main_region_view(walk);
    if (rv3d && walk->alignment == RGN_ALIGN_QSPLIT) {
      rv3d->viewlock = lock;
      last_written = lock;
    }
  }
  // With the preview on, the other locked views are aligned to the area's last region, which also
  // rebuilds the clip box. If no region was written above, the region's own setting decides.
  if ((last_written & RV3D_VIEWLOCK_BOX_PREVIEW) && area->regionbase.last) {
    ARegion *last = static_cast<ARegion *>(area->regionbase.last);
    if (main_region_view(last)) {
      view3d_quad_copy(area, last);
    }
  }
  ED_area_mark_redraw(area);
}

/* ---- Clipping border ---- */

bool view3d_space_poll(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

// Turns the drawn rectangle into a clip volume: the corners go into a fresh clipbb and the four
// side planes into clip. The view's GL matrices are read after the GL context has been made ready.
static int clip_border_exec(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (!region || !rv3d) {
    return OPERATOR_CANCELLED;
  }
  rcti rect;
  rect.xmin = RNA_int_get(op->ptr, "xmin");
  rect.ymin = RNA_int_get(op->ptr, "ymin");
  rect.xmax = RNA_int_get(op->ptr, "xmax");
  rect.ymax = RNA_int_get(op->ptr, "ymax");

  rv3d->rflag |= RV3D_FLAG_CLIPPING;
  // The earlier box has to be freed before the pointer is replaced, as this view owns it.
  if (rv3d->clipbb) {
    MEM_free_block(rv3d->clipbb);
  }
  rv3d->clipbb = MEM_calloc_struct<BoundBox>("clipbb");

  view3d_operator_needs_opengl(C);
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  ViewGLMatrices mats;
  ED_view3d_gl_matrices_get(region, rv3d, nullptr, &mats);
  ED_view3d_clip_planes_from_rect(rv3d->clipbb->vec, rv3d->clip, &mats, &rect);
  ED_region_mark_redraw(region);
  return OPERATOR_FINISHED;
}

static int clip_border_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  // The operator is a toggle: with clipping on, it switches it off and finishes at once, and only
  // otherwise does it start the box gesture that leads to clip_border_exec.
  if (rv3d && (rv3d->rflag & RV3D_FLAG_CLIPPING)) {
    rv3d->rflag &= ~RV3D_FLAG_CLIPPING;
    ED_region_mark_redraw(CTX_get_region(C));
    if (rv3d->clipbb) {
      MEM_free_block(rv3d->clipbb);
    }
    // Cleared after the free, so that the next border or quad update does not free the same box
    // again.
    rv3d->clipbb = nullptr;
    return OPERATOR_FINISHED;
  }
  return WM_gesture_box_invoke(C, op, event);
}

// Defines the four names clip_border_exec reads. The full int range is allowed, so the rectangle
// may extend past the region.
void view3d_rect_props_define(wmOperatorType *ot)
{
  for (const auto &[name, ui_name] : {std::pair{"xmin", "X Min"}, std::pair{"xmax", "X Max"},
                                      std::pair{"ymin", "Y Min"}, std::pair{"ymax", "Y Max"}}) {
    RNA_def_int_prop(ot->props_struct, name, 0, INT_MIN, INT_MAX, ui_name, "", INT_MIN, INT_MAX);
  }
}

void VIEW3D_OT_clip_border(wmOperatorType *ot)
{
  ot->ui_name = "Clipping Border";
  ot->idname = "VIEW3D_OT_clip_border";
  ot->tip = "Set the view clipping border";
  ot->on_invoke = clip_border_invoke;
  ot->on_exec = clip_border_exec;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_poll = view3d_space_poll;
  // No undo flag here, in contrast to the selection operators: clipping changes the view and not
  // the scene.
  ot->flag = 0;
  view3d_rect_props_define(ot);
}

void view3d_view_operatortypes(void)
{
  WM_operatortype_register(VIEW3D_OT_clip_border);
  WM_operatortype_register(VIEW3D_OT_smoothview);
  WM_operatortype_register(VIEW3D_OT_camera_to_view);
  WM_operatortype_register(VIEW3D_OT_object_as_camera);
  WM_operatortype_register(VIEW3D_OT_localview);
  view3d_framing_operatortypes();
}
