/* Painting grease-pencil strokes: pointer samples are filtered into the data's stroke buffer,
 * which becomes a stroke of the active layer's current frame when the button is let go (or the
 * buffer fills up); the eraser cuts stored strokes instead. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "gpencil_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Sent when a run finishes, from the exec and modal callbacks; the paths that return cancelled do
// not send it.
constexpr unsigned NOTE_GPENCIL_EDITED = NOTIFY_SCREEN | NDATA_GREASE_PENCIL | NOTIFY_ACTION_EDITED;

bool debug_prints()
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

void debug_print(const char *text)
{
  if (debug_prints()) {
    std::fputs(text, stdout);
  }
}

/* Region pixels kept in a buffer point: positions beyond the 16-bit range (a pointer far outside
 * the region) are clamped rather than wrapped round. */
short buffer_coord(int v)
{
  // A pointer at 40000 is kept as 32767, where a plain cast would turn it into -25536 and throw
  // the line to the other side.
  return short(std::clamp(v, -32768, 32767));
}

// The data block holds the buffer as an untyped pointer, so this cast is the one place for writers
// to get its element type. It is null until gp_session_validatebuffer has run.
GPBufferPoint *buffer_points(bGPdata *gpd)
{
  return static_cast<GPBufferPoint *>(gpd->sbuffer);
}

/* The buffer, allocated on first use and emptied for every new stroke. */
void gp_session_validatebuffer(GPencilDrawingData *p)
{
  bGPdata *gpd = p->gpd;
  if (gpd->sbuffer) {
    std::memset(gpd->sbuffer, 0, sizeof(GPBufferPoint) * GP_STROKE_BUFFER_MAX);
  }
  else {
    gpd->sbuffer = MEM_calloc_array<GPBufferPoint>(GP_STROKE_BUFFER_MAX, "gp_session_strokebuffer");
  }
  // Clears the space and eraser flags along with the count. Callers that continue the same run
  // therefore save sbuffer_sflag first and put it back afterwards.
  gpd->sbuffer_size = 0;
  gpd->sbuffer_sflag = 0;
}

// The data block outlives the painting run, so pointer, count and flags are all reset; the next
// run then sees null and allocates afresh. Accepts null data, which a run that failed early
// passes.
void gp_session_free_buffer(bGPdata *gpd)
{
  if (gpd && gpd->sbuffer) {
    MEM_free_block(gpd->sbuffer);
    gpd->sbuffer = nullptr;
    gpd->sbuffer_size = 0;
    gpd->sbuffer_sflag = 0;
  }
}

// Takes the area's first space as a View3D without checking, so call it only when the area is
// known to be a 3D view, as strokes flagged GP_STROKE_3DSPACE imply.
View3D *area_view3d(const GPencilDrawingData *p)
{
  return static_cast<View3D *>(p->area->spacedata.first);
}

// Gathers the context for one run. Null is returned only when there is no area. Later failures
// return the state with GP_STATUS_ERROR set, so that gp_draw_init can pass it to gp_draw_exit for
// freeing.
GPencilDrawingData *gp_paint_state_init(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  if (!area) {
    debug_print("Error: No active view for painting \n");
    return nullptr;
  }
  // Zeroed memory matters on the error paths: gpd, gpl and gpf stay null, and gp_draw_exit takes
  // that to mean there is no stroke to store.
  auto *p = MEM_calloc_struct<GPencilDrawingData>("GPencil Drawing Data");
  p->scene = CTX_get_scene(C);
  switch (area->spacetype) {
    case SPACE_VIEW3D:
      p->area = area;
      p->region = region;
      if (!region || !region->regiondata) {
        p->status = GP_STATUS_ERROR;
        debug_print("Error: 3D-View active region doesn't have any region data, so cannot be "
                    "drawable \n");
        return p;
      }
      break;
    case SPACE_IMAGE:
    case SPACE_NODE:
      p->area = area;
      p->region = region;
      if (!region) {
        p->status = GP_STATUS_ERROR;
        return p;
      }
      // Set for image and node editors alone; in a 3D view it stays null, which
      // stroke_point_to_screen tests before using it.
      p->v2d = &region->v2d;
      break;
    default:
      p->status = GP_STATUS_ERROR;
      debug_print("Error: Active view not appropriate for Grease Pencil drawing \n");
      return p;
  }
  ID *owner = nullptr;
  bGPdata **slot = gpencil_data_get_pointers(C, &owner);
  if (!slot) {
    p->status = GP_STATUS_ERROR;
    debug_print("Error: Current context doesn't allow for any Grease Pencil data \n");
    return p;
  }
  // An empty slot gets its data block now, so drawing works without adding data first.
  if (!*slot) {
    *slot = QKE_gpencil_data_create("GPencil");
  }
  p->owner = owner;
  p->gpd = *slot;
  if (!p->gpd) {
    p->status = GP_STATUS_ERROR;
    return p;
  }
  // Reached only once the data is in place. gp_draw_exit clears this global flag, so each path
  // after this point has to end there.
  QKE_globals.flags |= GP_GLOBAL_PAINTING;
  p->flags |= GP_PAINTFLAG_FIRSTRUN;
  gp_session_validatebuffer(p);
  return p;
}

// Picks the layer and frame to paint on and fixes the space the strokes are stored in. It must
// follow gp_paint_state_init, whose buffer reset would wipe the flags set here.
void gp_paint_init_stroke(GPencilDrawingData *p, int paintmode)
{
  p->gpl = QKE_gpencil_layer_active_get(p->gpd);
  if (!p->gpl) {
    p->gpl = QKE_gpencil_layer_create(p->gpd);
  }
  // The lock is tested before the frame lookup below, which may add a frame, so a locked layer is
  // left unchanged.
  if (!p->gpl || (p->gpl->flag & GP_LAYER_LOCKED)) {
    p->status = GP_STATUS_ERROR;
    debug_print("Error: Cannot paint on locked layer \n");
    return;
  }
  p->gpf = QKE_gpencil_frame_at(p->gpl, p->scene ? p->scene->r.cfra : 1, 1);
  if (!p->gpf) {
    p->status = GP_STATUS_ERROR;
    debug_print("Error: No frame created (gpencil_paint_init) \n");
    return;
  }
  // Marks the frame as being painted on until gp_draw_exit clears the flag.
  p->gpf->flag |= GP_FRAME_PAINT;
  p->paintmode = paintmode;
  if (paintmode == GP_PAINTMODE_ERASER) {
    p->gpd->sbuffer_sflag |= GP_STROKE_ERASER;
  }
  // Without view alignment no space flag is set, and the points are stored as percentages of the
  // region size.
  if (!(p->gpd->flag & GP_DATA_VIEWALIGN)) {
    return;
  }
  switch (p->area->spacetype) {
    case SPACE_VIEW3D: {
      View3D *v3d = area_view3d(p);
      // The zoom factor at the 3D cursor has to be set before points are converted, as
      // gp_stroke_convert_coords measures from that cursor.
      ED_view3d_zoom_factor_init(static_cast<RegionView3D *>(p->region->regiondata),
                                 ED_view3d_cursor_location(p->scene, v3d));
      p->gpd->sbuffer_sflag |= GP_STROKE_3DSPACE;
      break;
    }
    case SPACE_IMAGE: {
      auto *sima = static_cast<SpaceImage *>(p->area->spacedata.first);
      if (sima && sima->image) {
        p->gpd->sbuffer_sflag |= GP_STROKE_2DSPACE;
      }
      else {
        /* Nothing to stick the stroke to: it stays on the screen, and so do later ones. */
        p->gpd->sbuffer_sflag &= ~GP_STROKE_2DSPACE;
        p->gpd->flag &= ~GP_DATA_VIEWALIGN;
      }
      break;
    }
    case SPACE_NODE:
      p->gpd->sbuffer_sflag |= GP_STROKE_2DSPACE;
      break;
    default:
      break;
  }
}

/* ---- The buffer ---- */

bool gp_stroke_filter_mouse(const GPencilDrawingData *p)
{
  // The first point has no predecessor to be compared with, so it is accepted at once.
  if (p->gpd->sbuffer_size == 0) {
    return true;
  }
  const int dx = std::abs(p->mval[0] - p->mvalo[0]);
  const int dy = std::abs(p->mval[1] - p->mvalo[1]);
  // Passes when both axes moved beyond the Manhattan limit, or when the straight distance exceeds
  // the Euclidean one. With limits of 1 and 2, a move of (2, 2) passes here, while (3, 0) passes
  // by its distance.
  if (dx > QKE_userdef.gp_manhattendist && dy > QKE_userdef.gp_manhattendist) {
    return true;
  }
  return std::sqrt(float(dx * dx + dy * dy)) > float(QKE_userdef.gp_euclideandist);
}

// FULL means that the point was stored and took the last place; OVERFLOW means that there was no
// room and it was not stored. gp_draw_apply starts a new stroke for both.
enum { GP_STROKEADD_INVALID = -2, GP_STROKEADD_OVERFLOW = -1, GP_STROKEADD_NORMAL = 0,
       GP_STROKEADD_FULL = 1 };

int gp_stroke_add_point(GPencilDrawingData *p, const int mval[2], float pressure)
{
  bGPdata *gpd = p->gpd;
  GPBufferPoint *points = buffer_points(gpd);
  if (p->paintmode == GP_PAINTMODE_DRAW_STRAIGHT) {
    // A straight line keeps its first point and overwrites the second with each new sample, so the
    // count goes from 0 to 1 to 2 and stays there however far the pointer travels.
    GPBufferPoint *pt = gpd->sbuffer_size == 0 ? &points[0] : &points[1];
    pt->x = buffer_coord(mval[0]);
    pt->y = buffer_coord(mval[1]);
    pt->pressure = pressure;
    gpd->sbuffer_size = gpd->sbuffer_size == 0 ? 1 : 2;
    return GP_STROKEADD_NORMAL;
  }
  if (p->paintmode != GP_PAINTMODE_DRAW) {
    // Eraser samples do not belong in the buffer; gp_draw_apply sends them to the eraser before
    // getting this far.
    return GP_STROKEADD_INVALID;
  }
  if (gpd->sbuffer_size >= GP_STROKE_BUFFER_MAX) {
    return GP_STROKEADD_OVERFLOW;
  }
  GPBufferPoint *pt = &points[gpd->sbuffer_size++];
  pt->x = buffer_coord(mval[0]);
  pt->y = buffer_coord(mval[1]);
  pt->pressure = pressure;
  return gpd->sbuffer_size == GP_STROKE_BUFFER_MAX ? GP_STROKEADD_FULL : GP_STROKEADD_NORMAL;
}

void gp_stroke_smooth(GPencilDrawingData *p)
{
  bGPdata *gpd = p->gpd;
  const int size = gpd->sbuffer_size;
  // Needs the user setting, a freehand stroke and at least three points; a straight line has
  // nothing to smooth.
  if (!(QKE_userdef.gp_settings & GP_PAINT_DOSMOOTH) ||
      p->paintmode == GP_PAINTMODE_DRAW_STRAIGHT || size <= 2) {
    return;
  }
  GPBufferPoint *pts = buffer_points(gpd);
  for (int k = 0; k < size; k++) {
    const GPBufferPoint &b = k > 1 ? pts[k - 1] : pts[k];
    const GPBufferPoint &a = k > 2 ? pts[k - 2] : b;
    const GPBufferPoint &d = k + 1 < size ? pts[k + 1] : pts[k];
    const GPBufferPoint &e = k + 2 < size ? pts[k + 2] : d;
    // The weights add up to 1, so a run of equal coordinates keeps its value. Points are changed
    // in place, which means that the points before k are already smoothed when k is computed.
    // Pressure is left alone.
    const float x = 0.1f * a.x + 0.2f * b.x + 0.4f * pts[k].x + 0.2f * d.x + 0.1f * e.x;
    const float y = 0.1f * a.y + 0.2f * b.y + 0.4f * pts[k].y + 0.2f * d.y + 0.1f * e.y;
    pts[k].x = short(x);
    pts[k].y = short(y);
  }
}

void gp_stroke_simplify(GPencilDrawingData *p)
{
  bGPdata *gpd = p->gpd;
  const int size = gpd->sbuffer_size;
  /* Fewer than four points would come out as none at all: keep them as drawn. */
  if (!(QKE_userdef.gp_settings & GP_PAINT_DOSIMPLIFY) ||
      p->paintmode == GP_PAINTMODE_DRAW_STRAIGHT || size < 4 || !gpd->sbuffer) {
    return;
  }
  GPBufferPoint *old = buffer_points(gpd);
  const short flag = gpd->sbuffer_sflag;
  // Detaching the old buffer makes gp_session_validatebuffer allocate a second one, so the old
  // points stay readable while the new ones are written. They are freed at the end, and the flags
  // are restored because the reset clears them.
  gpd->sbuffer = nullptr;
  gp_session_validatebuffer(p);
  gpd->sbuffer_sflag = flag;
  // Windows of four points advance by two, and each yields one point. Eight points give the
  // windows 0-3, 2-5 and 4-7, so three points remain.
  for (int i = 0, j = 0; i < size; i++) {
    if (i - j != 3) {
      continue;
    }
    // The weights add up to 1 and favour the middle pair: x values 0, 10, 20 and 30 give 7.5 + 15
    // - 7.5 = 15, halfway between the two inner points.
    const float w[4] = {-0.25f, 0.75f, 0.75f, -0.25f};
    float x = 0.0f, y = 0.0f, pressure = 0.0f;
    for (int k = 0; k < 4; k++) {
      x += float(old[j + k].x) * w[k];
      y += float(old[j + k].y) * w[k];
      pressure += old[j + k].pressure * w[k];
    }
    const int mval[2] = {int(x), int(y)};
    gp_stroke_add_point(p, mval, pressure);
    j += 2;
  }
  MEM_free_block(old);
}

// Depth matters only for strokes stored in world space, and only when the data asks to stick to
// surfaces or to other strokes.
bool stroke_takes_depth(const GPencilDrawingData *p)
{
  return (p->gpd->sbuffer_sflag & GP_STROKE_3DSPACE) &&
         (p->gpd->flag & (GP_DATA_DEPTH_VIEW | GP_DATA_DEPTH_STROKE));
}

/* A buffer point in the space the stroke is stored in; depth (or null) is the captured depth of
 * the point, for strokes stuck to surfaces or strokes. */
void gp_stroke_convert_coords(const GPencilDrawingData *p, const GPBufferPoint *pt,
                              const float *depth, float r_out[3])
{
  const bGPdata *gpd = p->gpd;
  // Flat spaces write x and y only, so z is set here for them.
  r_out[2] = 0.0f;
  if (depth && stroke_takes_depth(p)) {
    const short position[2] = {pt->x, pt->y};
    // When the depth gives no usable position, the code below places the point on the cursor's
    // plane instead.
    if (view3d_depth_point(p->region, position, r_out, 0, depth)) {
      return;
    }
  }
  if (gpd->sbuffer_sflag & GP_STROKE_3DSPACE) {
    /* On the plane through the 3D cursor facing the view. */
    const float *cursor = ED_view3d_cursor_location(p->scene, area_view3d(p));
    int cursor_px[2];
    ED_view3d_project_int_noclip(p->region, cursor, cursor_px);
    float delta[3];
    // The offset runs from the point to the cursor, so subtracting it from the cursor's position
    // gives the point. gp_stroke_point_to_3d repeats this arithmetic for screen strokes and must
    // stay in step.
    ED_view3d_pixel_delta_to_world(p->region, delta, float(cursor_px[0] - pt->x),
                                   float(cursor_px[1] - pt->y));
    for (int k = 0; k < 3; k++) {
      r_out[k] = cursor[k] - delta[k];
    }
  }
  else if (gpd->sbuffer_sflag & GP_STROKE_2DSPACE) {
    UI_view2d_from_region_coords(p->v2d, pt->x, pt->y, &r_out[0], &r_out[1]);
  }
  else {
    // Percentages keep the stroke in proportion when the region is resized: pixel 320 of 640 is
    // stored as 50. The lower limit of 1 avoids dividing by zero in a region without size.
    r_out[0] = float(pt->x) / float(std::max<short>(p->region->winx, 1)) * 100.0f;
    r_out[1] = float(pt->y) / float(std::max<short>(p->region->winy, 1)) * 100.0f;
  }
}

/* Depths of the buffer's points in the captured depth buffer (tag "depth_points"): points
 * without depth take their neighbours' (only the two ends' with "use_stroke_endpoints"), all of
 * them 0.9999 when none has one. */
float *stroke_depths(const GPencilDrawingData *p, int count)
{
  const bGPdata *gpd = p->gpd;
  const GPBufferPoint *buffer = static_cast<const GPBufferPoint *>(gpd->sbuffer);
  auto *depths = MEM_calloc_array<float>(size_t(count), "depth_points");
  // Sticking to strokes searches a margin around the point, as drawn lines are thin and easily
  // missed by a single pixel.
  const int margin = (gpd->flag & GP_DATA_DEPTH_STROKE) ? 4 : 0;
  int first = -1, last = -1;
  for (int i = 0; i < count; i++) {
    const short position[2] = {buffer[i].x, buffer[i].y};
    if (view3d_depth_sample(p->region, position, margin, &depths[i])) {
      last = i;
      first = first < 0 ? i : first;
    }
    else {
      // FLT_MAX marks a missing depth, and the interpolation below fills just the entries holding
      // that value, so both places must use the same marker.
      depths[i] = FLT_MAX;
    }
  }
  if (first < 0) {
    std::fill(depths, depths + count, 0.9999f);
    return depths;
  }
  if (gpd->flag & GP_DATA_DEPTH_STROKE_ENDPOINTS) {
    std::fill(depths + first + 1, depths + last, FLT_MAX);
  }
  QVI_interp_sparse_array(depths, count, FLT_MAX);
  return depths;
}

/* with_depth: the region's depth buffer has just been captured for this stroke. */
void gp_stroke_new_from_buffer(GPencilDrawingData *p, bool with_depth)
{
  // Turns the buffer into a stored stroke: allocates it, converts the points to the space given by
  // the buffer's flags and appends it to the frame, which owns it from then on. An empty buffer
  // adds nothing.
  bGPdata *gpd = p->gpd;
  int count = gpd->sbuffer_size;
  if (p->paintmode == GP_PAINTMODE_DRAW_STRAIGHT) {
    count = std::min(count, 2);
  }
  if (count <= 0) {
    if (debug_prints()) {
      std::printf("Error: No valid points in stroke buffer to convert (tot=%d) \n", count);
    }
    return;
  }
  auto *gps = MEM_calloc_struct<bGPDstroke>("gp_stroke");
  gps->points = MEM_calloc_array<bGPDspoint>(size_t(count), "gp_stroke_points");
  gps->totpoints = count;
  // Thickness is copied into the stroke, while the flags carry the space its coordinates are in;
  // later readers need those flags to interpret the points.
  gps->thickness = p->gpl->thickness;
  gps->flag = gpd->sbuffer_sflag;
  const GPBufferPoint *buffer = buffer_points(gpd);
  if (p->paintmode == GP_PAINTMODE_DRAW_STRAIGHT) {
    // With a single sample both entries name the same point, and the loop stops after the first
    // because count is 1.
    const GPBufferPoint *ends[2] = {&buffer[0], &buffer[gpd->sbuffer_size - 1]};
    for (int i = 0; i < count; i++) {
      // Passing the address of x as an array of three relies on x, y and z lying next to each
      // other in bGPDspoint.
      gp_stroke_convert_coords(p, ends[i], nullptr, &gps->points[i].x);
      gps->points[i].pressure = ends[i]->pressure;
    }
  }
  else {
    float *depths = with_depth && stroke_takes_depth(p) ? stroke_depths(p, count) : nullptr;
    for (int i = 0; i < count; i++) {
      gp_stroke_convert_coords(p, &buffer[i], depths ? &depths[i] : nullptr,
                               &gps->points[i].x);
      gps->points[i].pressure = buffer[i].pressure;
    }
    if (depths) {
      MEM_free_block(depths);
    }
  }
  QVI_list_push_back(&p->gpf->strokes, gps);
}

void gp_paint_stroke_end(GPencilDrawingData *p, bool with_depth)
{
  bGPdata *gpd = p->gpd;
  // An eraser run changes stored strokes directly and has nothing to add. For drawing, the order
  // counts: smoothing and simplifying edit the buffer, so they must come before it is converted.
  if (!(gpd->sbuffer_sflag & GP_STROKE_ERASER)) {
    gp_stroke_smooth(p);
    gp_stroke_simplify(p);
    gp_stroke_new_from_buffer(p, with_depth);
  }
  /* The flags describe the run, not one stroke: a continued stroke keeps them. */
  const short flag = gpd->sbuffer_sflag;
  // Empties the buffer so that a run split by a full buffer can go straight on with its next
  // stroke.
  gp_session_validatebuffer(p);
  gpd->sbuffer_sflag = flag;
}

/* ---- The eraser ---- */

void stroke_point_to_screen(const GPencilDrawingData *p, const bGPDstroke *gps,
                            const bGPDspoint *pt, int r_xy[2])
{
  if (gps->flag & GP_STROKE_3DSPACE) {
    short xy[2] = {0, 0};
    ED_view3d_project_short_clipped(p->region, &pt->x, xy);
    r_xy[0] = xy[0];
    r_xy[1] = xy[1];
  }
  else if ((gps->flag & GP_STROKE_2DSPACE) && p->v2d) {
    short xy[2];
    UI_view2d_to_region_clipped(p->v2d, pt->x, pt->y, &xy[0], &xy[1]);
    r_xy[0] = xy[0];
    r_xy[1] = xy[1];
  }
  else {
    // Reverses the percentages written by gp_stroke_convert_coords: 50 in a region 640 pixels wide
    // is pixel 320.
    r_xy[0] = int(pt->x / 100.0f * float(p->region->winx));
    r_xy[1] = int(pt->y / 100.0f * float(p->region->winy));
  }
}

void stroke_free(bGPDframe *gpf, bGPDstroke *gps)
{
  MEM_free_block(gps->points);
  // Unlinking reads the stroke's own list pointers, so it has to happen before the stroke is
  // freed.
  QVI_list_unlink(&gpf->strokes, gps);
  MEM_free_block(gps);
}

/* Cuts segment i (points i, i + 1) out of the stroke; true when the stroke needs no more tests. */
bool gp_stroke_eraser_split_delete(bGPDframe *gpf, bGPDstroke *gps, int i)
{
  const int n = gps->totpoints;
  // Two points make a single segment, so cutting it leaves no line and the whole stroke goes. The
  // caller must not touch gps after this, which the true result ensures.
  if (n == 2) {
    stroke_free(gpf, gps);
    return true;
  }
  if (i == n - 2) {
    gps->totpoints = n - 1; /* the array keeps its size; only the count matters */
    return true;
  }
  if (i == 0) {
    // The shorter array is filled before the old one is freed, since the points are copied from
    // it.
    auto *points = MEM_calloc_array<bGPDspoint>(size_t(n - 1), "gp_stroke_points");
    std::memcpy(points, gps->points + 1, sizeof(bGPDspoint) * size_t(n - 1));
    MEM_free_block(gps->points);
    gps->points = points;
    gps->totpoints = n - 1;
    return false;
  }
  auto *tail = static_cast<bGPDstroke *>(MEM_duplicate_block(gps));
  // The copy still carries the original's list links and points pointer. Both are replaced before
  // it is linked in; otherwise two strokes would own one array and it would be freed twice.
  tail->next = tail->prev = nullptr;
  tail->totpoints = n - i;
  tail->points = MEM_calloc_array<bGPDspoint>(size_t(n - i), "gp_stroke_points");
  std::memcpy(tail->points, gps->points + i, sizeof(bGPDspoint) * size_t(n - i));
  QVI_list_insert_after(&gpf->strokes, gps, tail);
  auto *head = MEM_calloc_array<bGPDspoint>(size_t(i), "gp_stroke_points");
  std::memcpy(head, gps->points, sizeof(bGPDspoint) * size_t(i));
  MEM_free_block(gps->points);
  gps->points = head;
  gps->totpoints = i;
  return true;
}

bool in_rect(const rcti &r, const int xy[2])
{
  return xy[0] >= r.xmin && xy[0] <= r.xmax && xy[1] >= r.ymin && xy[1] <= r.ymax;
}

// Squared distances let callers compare with radius * radius and avoid a square root.
int dist_sq(const int a[2], const int b[2])
{
  const int dx = a[0] - b[0], dy = a[1] - b[1];
  return dx * dx + dy * dy;
}

void gp_stroke_eraser_do_stroke(GPencilDrawingData *p, bGPDstroke *gps, const rcti &rect)
{
  const int radius = p->radius;
  if (gps->totpoints == 0 || !gps->points) {
    stroke_free(p->gpf, gps);
    return;
  }
  // A lone point has no segment, so it is tested by itself and the stroke is removed when the
  // point lies within the radius.
  if (gps->totpoints == 1) {
    int xy[2];
    stroke_point_to_screen(p, gps, &gps->points[0], xy);
    if (in_rect(rect, xy) && dist_sq(xy, p->mval) <= radius * radius) {
      stroke_free(p->gpf, gps);
    }
    return;
  }
  // The bound reads totpoints on each pass, because a cut at the start shortens the stroke and
  // replaces its array while the loop goes on.
  for (int i = 0; i + 2 <= gps->totpoints; i++) {
    int a[2], b[2];
    stroke_point_to_screen(p, gps, &gps->points[i], a);
    stroke_point_to_screen(p, gps, &gps->points[i + 1], b);
    // A cheap test against the square around the eraser comes first, and the exact distances are
    // worked out only for segments with an end inside it.
    if (!in_rect(rect, a) && !in_rect(rect, b)) {
      continue;
    }
    const float mf[2] = {float(p->mval[0]), float(p->mval[1])};
    const float af[2] = {float(a[0]), float(a[1])};
    const float bf[2] = {float(b[0]), float(b[1])};
    // An end point exactly on the circle counts: at radius 10, an offset of (6, 8) gives 36 + 64 =
    // 100 and touches. The segment distance catches an eraser lying between two distant points.
    const bool touches = dist_sq(a, p->mval) <= radius * radius ||
                         dist_sq(b, p->mval) <= radius * radius ||
                         QVI_v2_dist_point_segment(mf, af, bf) < float(radius);
    if (touches && gp_stroke_eraser_split_delete(p->gpf, gps, i)) {
      return;
    }
  }
}

void gp_stroke_eraser_apply(GPencilDrawingData *p)
{
  rcti rect;
  rect.xmin = p->mval[0] - p->radius;
  rect.ymin = p->mval[1] - p->radius;
  rect.xmax = p->mval[0] + p->radius;
  rect.ymax = p->mval[1] + p->radius;
  for (auto *gps = static_cast<bGPDstroke *>(p->gpf->strokes.first); gps;) {
    // The next stroke is fetched first because the current one may be freed. A piece split off is
    // inserted before that next stroke, so it is not tested until a later sample.
    auto *next = gps->next;
    gp_stroke_eraser_do_stroke(p, gps, rect);
    gps = next;
  }
}

/* ---- Applying samples ---- */

void gp_draw_apply(wmOperator *op, GPencilDrawingData *p)
{
  if (p->paintmode == GP_PAINTMODE_ERASER) {
    gp_stroke_eraser_apply(p);
  }
  else if (gp_stroke_filter_mouse(p)) {
    const int ok = gp_stroke_add_point(p, p->mval, p->pressure);
    if (ok == GP_STROKEADD_INVALID) {
      QKE_report_list_add(op->reports, RPT_ERROR, "Cannot paint stroke");
      // The status does not stop the run by itself; the modal and exec callbacks check it and end
      // the run through gp_draw_exit.
      p->status = GP_STATUS_ERROR;
      debug_print("Error: Grease-Pencil Paint - Add Point Invalid \n");
      return;
    }
    if (ok == GP_STROKEADD_FULL || ok == GP_STROKEADD_OVERFLOW) {
      /* Depths are captured once, when the run ends: a full buffer goes on the cursor's plane. */
      gp_paint_stroke_end(p, false);
      /* The line goes on from where the full stroke ended. */
      gp_stroke_add_point(p, p->mvalo, p->opressure);
      gp_stroke_add_point(p, p->mval, p->pressure);
    }
  }
  p->mvalo[0] = p->mval[0];
  p->mvalo[1] = p->mval[1];
  p->opressure = p->pressure;
}

// Stores the sample before filtering, so that gpencil_draw_exec can replay the same input through
// the same filter.
void record_sample(wmOperator *op, const GPencilDrawingData *p)
{
  PointerRNA item;
  RNA_collection_add(op->ptr, "stroke", &item);
  const float mouse[2] = {float(p->mval[0]), float(p->mval[1])};
  RNA_float_set_array(&item, "mouse", mouse);
  RNA_float_set(&item, "pressure", p->pressure);
}

/* ---- The operator ---- */

bool gp_poll_draw(bContext *C)
{
  return gpencil_data_get_pointers(C, nullptr) != nullptr;
}

// Ends through gp_draw_exit like a finished run, so points still in the buffer are stored as a
// stroke.
int gpencil_draw_cancel(bContext *C, wmOperator *op)
{
  gp_draw_exit(C, op);
  return OPERATOR_CANCELLED;
}

// Repeats a stroke from the "stroke" samples without any events, stopping early when a sample puts
// the state in error.
int gpencil_draw_exec(bContext *C, wmOperator *op)
{
  if (!gp_draw_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  auto *p = static_cast<GPencilDrawingData *>(op->customdata);
  CollectionIterator iter;
  RNA_collection_begin(op->ptr, "stroke", &iter);
  bool first = true;
  for (; iter.valid && p->status != GP_STATUS_ERROR; RNA_property_collection_advance(&iter)) {
    float mouse[2];
    RNA_float_get_array(&iter.ptr, "mouse", mouse);
    p->mval[0] = int(mouse[0]);
    p->mval[1] = int(mouse[1]);
    p->pressure = RNA_float_get(&iter.ptr, "pressure");
    // The first sample is its own predecessor, as gp_draw_apply_event arranges for a live run;
    // otherwise the previous position would still be zero.
    if (first) {
      p->mvalo[0] = p->mval[0];
      p->mvalo[1] = p->mval[1];
      p->opressure = p->pressure;
      first = false;
    }
    gp_draw_apply(op, p);
  }
  RNA_property_collection_finish(&iter);
  gp_draw_exit(C, op);
  WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

int gpencil_draw_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  debug_print("GPencil - Starting Drawing \n");
  if (!gp_draw_init(C, op)) {
    debug_print("\tGP - no valid data \n");
    return OPERATOR_CANCELLED;
  }
  auto *p = static_cast<GPencilDrawingData *>(op->customdata);
  // The cursor is changed only after a successful start, and gp_draw_exit restores it.
  WM_window_cursor_modal_set(CTX_get_window(C), p->paintmode == GP_PAINTMODE_ERASER ? 6 : 12);
  // Started by an event, the run paints at once with that event as its first sample. Otherwise it
  // stays idle, and the modal callback waits for a button.
  if (event && event->kind) {
    p->status = GP_STATUS_PAINTING;
    gp_draw_apply_event(op, event);
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

bool event_in_area(const ScrArea *area, const wmEvent *event)
{
  // The event and the area's rectangle are both in window coordinates, and the edges count as
  // inside.
  const rcti &r = area->totrct;
  return event->win_x >= r.xmin && event->win_x <= r.xmax && event->win_y >= r.ymin &&
         event->win_y <= r.ymax;
}

int gpencil_draw_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *p = static_cast<GPencilDrawingData *>(op->customdata);
  switch (event->kind) {
    case LEFTMOUSE:
    case RIGHTMOUSE:
      // While painting, a left or right button event ends the stroke. While idle, the same event
      // starts one inside the area and cancels the run outside it.
      if (p->status == GP_STATUS_PAINTING) {
        gp_draw_exit(C, op);
        WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
        return OPERATOR_FINISHED;
      }
      if (!event_in_area(p->area, event)) {
        gp_draw_exit(C, op);
        return OPERATOR_CANCELLED;
      }
      p->status = GP_STATUS_PAINTING;
      gp_draw_apply_event(op, event);
      break;
    case MOUSEMOVE:
      if (p->status == GP_STATUS_PAINTING) {
        gp_draw_apply_event(op, event);
        // Applying a sample can fail, and the state must then be freed here because no later event
        // will reach this operator.
        if (p->status == GP_STATUS_ERROR) {
          gp_draw_exit(C, op);
          return OPERATOR_CANCELLED;
        }
      }
      break;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

const EnumPropertyItem paint_mode_items[] = {
    {GP_PAINTMODE_DRAW, "DRAW", 0, "Draw Freehand", ""},
    {GP_PAINTMODE_DRAW_STRAIGHT, "DRAW_STRAIGHT", 0, "Draw Straight Lines", ""},
    {GP_PAINTMODE_ERASER, "ERASER", 0, "Eraser", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

bool gp_draw_init(bContext *C, wmOperator *op)
{
  const int mode = RNA_enum_get(op->ptr, "mode");
  GPencilDrawingData *p = gp_paint_state_init(C);
  // Stored before the checks because gp_draw_exit finds the state through customdata; a failed
  // start would otherwise leak it.
  op->customdata = p;
  if (!p) {
    return false;
  }
  if (p->status != GP_STATUS_ERROR) {
    gp_paint_init_stroke(p, mode);
  }
  if (p->status == GP_STATUS_ERROR) {
    gp_draw_exit(C, op);
    return false;
  }
  p->radius = QKE_userdef.gp_eraser;
  return true;
}

void gp_draw_apply_event(wmOperator *op, const wmEvent *event)
{
  auto *p = static_cast<GPencilDrawingData *>(op->customdata);
  // Turns window coordinates into region pixels: an event at 110 in a region starting at 100
  // becomes 11.
  p->mval[0] = event->win_x - p->region->winrct.xmin + 1;
  p->mval[1] = event->win_y - p->region->winrct.ymin + 1;
  bool tablet = false;
  // A mouse, or a tablet that is not active, counts as full pressure.
  p->pressure = 1.0f;
  if (event->data_kind == WM_EVENT_DATA_TABLET && event->data) {
    const auto *wmtab = static_cast<const wmTabletData *>(event->data);
    tablet = wmtab->active != 0;
    if (tablet) {
      p->pressure = wmtab->pressure;
    }
  }
  // Makes the first event its own predecessor, so that no distance is measured from the zeroed
  // state.
  if (p->flags & GP_PAINTFLAG_FIRSTRUN) {
    p->flags &= ~GP_PAINTFLAG_FIRSTRUN;
    p->mvalo[0] = p->mval[0];
    p->mvalo[1] = p->mval[1];
    p->opressure = p->pressure;
    /* A pen touching down reports full pressure before it settles. */
    if (tablet && p->pressure >= 0.99f) {
      return;
    }
  }
  record_sample(op, p);
  gp_draw_apply(op, p);
  if (p->region) {
    ED_region_mark_redraw(p->region);
  }
}

// The common end of finished, cancelled and failed runs. It copes with a null state and with one
// that was only partly set up, and it leaves customdata null.
void gp_draw_exit(bContext *C, wmOperator *op)
{
  auto *p = static_cast<GPencilDrawingData *>(op->customdata);
  QKE_globals.flags &= ~GP_GLOBAL_PAINTING;
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_restore(win);
  }
  if (p) {
    bool with_depth = false;
    // Capturing depth draws into a window, so it is skipped in background mode and without a
    // window; the stroke then falls back to the cursor's plane.
    if (p->gpd && p->gpf && p->gpl && stroke_takes_depth(p) && CTX_get_window(C) &&
        !QKE_globals.background) {
      /* The surfaces (or strokes) under the stroke, drawn into the view's own depth buffer. */
      view3d_operator_needs_opengl(C);
      view3d_depth_prepare(p->scene, p->region, area_view3d(p),
                           (p->gpd->flag & GP_DATA_DEPTH_STROKE) ? 1 : 0);
      with_depth = true;
    }
    // The stroke must be stored before the buffer is freed below, and a run that got no layer or
    // frame has none to store.
    if (p->gpd && p->gpf && p->gpl) {
      gp_paint_stroke_end(p, with_depth);
    }
    if (p->gpf) {
      p->gpf->flag &= ~GP_FRAME_PAINT;
    }
    gp_session_free_buffer(p->gpd);
    MEM_free_block(p);
  }
  op->customdata = nullptr;
}

void GPENCIL_OT_draw(wmOperatorType *ot)
{
  ot->ui_name = "Grease Pencil Draw";
  ot->idname = "GPENCIL_OT_draw";
  ot->tip = "Make annotations on the active data";
  ot->on_exec = gpencil_draw_exec;
  ot->on_invoke = gpencil_draw_invoke;
  ot->on_modal = gpencil_draw_modal;
  ot->on_cancel = gpencil_draw_cancel;
  ot->on_poll = gp_poll_draw;
  // The undo flag makes a finished run one undo step, however many strokes it was split into.
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  RNA_def_enum(ot->props_struct, "mode", paint_mode_items, GP_PAINTMODE_DRAW, "Mode",
               "Way to intepret mouse movements.");
  // Filled by record_sample during a live run and read back by gpencil_draw_exec.
  RNA_def_collection_runtime_prop(ot->props_struct, "stroke", WM_operator_stroke_element_struct(),
                                  "Stroke", "");
}

void ED_gpencil_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Grease Pencil", 0, 0);
  // Sets no mode, so this item uses the property's default, freehand drawing; the two items below
  // override it.
  WM_keymap_item_add(km, "GPENCIL_OT_draw", LEFTMOUSE, WM_EVENT_PRESS, 0, D);
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "GPENCIL_OT_draw", LEFTMOUSE, WM_EVENT_PRESS, KM_CTRL, D);
  RNA_enum_set(kmi->ptr, "mode", GP_PAINTMODE_DRAW_STRAIGHT);
  kmi = WM_keymap_item_add(km, "GPENCIL_OT_draw", RIGHTMOUSE, WM_EVENT_PRESS, 0, D);
  RNA_enum_set(kmi->ptr, "mode", GP_PAINTMODE_ERASER);
}
