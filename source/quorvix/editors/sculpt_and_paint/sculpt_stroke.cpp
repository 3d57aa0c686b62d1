/* The sculpt stroke: the cache set up at the stroke's start, and per dab the cache update, the
 * anchored restore, the symmetry passes (gather the nodes inside the brush, run the tool, write a
 * sculpted shape key) and the smallest redraw. Also the stroke's ray cast. */
#include "sculpt_intern.h"

#include "ED_screen.h"
#include "EM_editmesh.h"
#include "ED_sculpt.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_key.h"
#include "QKE_multires.h"
#include "QKE_modifier_stack.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "WM_types.h"
#include "paint_stroke.h"

#include "brush_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

/* ---- Stroke start ---- */

void sculpt_cache_setup(bContext * /*C*/, Sculpt *sd, SculptSession *ss, wmOperator *op,
                        PaintStroke *stroke)
{
  // Whatever cache an earlier stroke left is released first, because the session's pointer to it
  // is overwritten just below. The new block is zeroed, so radius, flip, grab motion and
  // from_saved start at 0 unless set here.
  sculpt_stroke_cache_free(ss);
  auto *cache = MEM_calloc_struct<SculptStrokeCache>("stroke cache");
  ss->stroke_cache = cache;
  RNA_float_get_array(op->ptr, "scale", cache->scale);
  cache->flag = RNA_int_get(op->ptr, "flag");
  RNA_float_get_array(op->ptr, "clip_tolerance", cache->clip_tolerance);
  RNA_float_get_array(op->ptr, "initial_mouse", cache->initial_mouse);
  cache->mouse[0] = cache->texture_anchor[0] = cache->initial_mouse[0];
  cache->mouse[1] = cache->texture_anchor[1] = cache->initial_mouse[1];
  cache->view = paint_stroke_get_view(stroke);
  cache->brush = sculpt_active_brush(sd);
  Brush *brush = cache->brush;
  // Without the subdivide flag, detail stays 0 from the zeroed allocation.
  if (brush && (brush->flag & BRUSH_SUBDIV)) {
    cache->detail = brush->detail;
  }
  // The matrices are copied by value into a block that hangs from the cache. Texture lookups in
  // every dab project through this copy, so they use the view as it was when the stroke began.
  cache->gl_mats = MEM_calloc_struct<ViewGLMatrices>("sculpt bglMats");
  *cache->gl_mats = *paint_stroke_gl_matrices(stroke);

  // The layer base belongs to the session, not to the stroke cache. It is kept from stroke to
  // stroke, so a persistent layer brush measures its height from the same surface each time.
  if (brush && brush->sculpt_tool == SCULPT_TOOL_LAYER && (brush->flag & BRUSH_PERSISTENT) &&
      !ss->multires && ss->mvert) {
    /* A base left from a mesh with another vertex count stands for nothing: take it again. */
    if (ss->layer_base && ss->layer_base_count != ss->totvert) {
      MEM_free_block(ss->layer_base);
      ss->layer_base = nullptr;
    }
    if (!ss->layer_base && ss->totvert > 0) {
      ss->layer_base = static_cast<float(*)[3]>(
          MEM_alloc_block(sizeof(float[3]) * size_t(ss->totvert), "sculpt mesh vertices copy"));
      for (int i = 0; i < ss->totvert; i++) {
        std::memcpy(ss->layer_base[i], ss->mvert[i].co, sizeof(float[3]));
      }
      ss->layer_base_count = ss->totvert;
    }
  }
  // from_saved makes the area normal and the stroke's ray cast read the shape in the undo records
  // instead of the shape already changed by this stroke.
  if (brush && (brush->flag & BRUSH_ANCHORED)) {
    cache->from_saved = 1;
  }
  // Without accumulation these three tools also work from the stroke-start surface. Otherwise each
  // dab would take its location and normal from the bump raised by the dab before it.
  if (brush && !(brush->flag & BRUSH_ACCUMULATE) &&
      (brush->sculpt_tool == SCULPT_TOOL_DRAW || brush->sculpt_tool == SCULPT_TOOL_LAYER ||
       brush->sculpt_tool == SCULPT_TOOL_INFLATE)) {
    cache->from_saved = 1;
  }
  // Stays set through all symmetry passes of the first dab; sculpt_symmetry_passes clears it at
  // its end.
  cache->first_dab = 1;
  cache->tex_rotation = 0.0f;
}

// Converts a length in screen pixels at center's depth to object units. Without a region or its
// view data, the pixel count is returned unchanged.
float sculpt_pixel_radius_to_object(const float center[3], Object *ob, ViewContext3D *vc,
                                    float pixels)
{
  if (!vc || !vc->region || !vc->region_view) {
    return pixels;
  }
  float world[3];
  QVI_m4_transform_point_to(world, ob->obmat, center);
  // The zoom factor must be set for the depth of this world point before the pixel delta is
  // converted, since in perspective one pixel spans more world space farther away.
  ED_view3d_zoom_factor_init(vc->region_view, world);
  float delta[3];
  ED_view3d_pixel_delta_to_world(vc->region, delta, pixels, 0.0f);
  const float len = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  // The length so far is in world units, while vertices are object-local. A world length of 0.6 on
  // an object with mean scale 2 becomes 0.3. A scale of zero counts as 1 to avoid dividing by it.
  float scale = std::fabs(QVI_m4_mean_scale(ob->obmat));
  if (scale == 0.0f) {
    scale = 1.0f;
  }
  return len / scale;
}

/* ---- Per dab ---- */

/* A script's stroke may put the pointer anywhere a float reaches: whole pixels, kept where an
 * int holds them and the sum of two squares stays exact enough. */
static float whole_pixels(float v)
{
  // Truncation is toward zero, so -3.7 gives -3. An infinity or a NaN gives 0.
  constexpr float limit = float(1 << 20);
  return std::isfinite(v) ? std::trunc(std::clamp(v, -limit, limit)) : 0.0f;
}

// Reads one stroke sample into the cache and derives the radius, texture rotation and grab motion
// from it. It must run before the symmetry passes, which mirror what is stored here.
void sculpt_cache_step_update(bContext * /*C*/, PointerRNA *item, Sculpt * /*sd*/,
                              SculptSession *ss)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  Brush *brush = cache->brush;
  Object *ob = ss->object;
  ViewContext3D *vc = cache->view;
  const bool anchored = brush->flag & BRUSH_ANCHORED;
  const bool grab = brush->sculpt_tool == SCULPT_TOOL_GRAB;

  // An anchored stroke keeps the location of its first dab; later samples change only its size and
  // rotation.
  if (!anchored || cache->first_dab) {
    RNA_float_get_array(item, "location", cache->dab_location);
  }
  cache->flip = RNA_boolean_get(item, "flip") ? 1.0f : 0.0f;
  RNA_float_get_array(item, "mouse", cache->mouse);
  cache->pressure = RNA_float_get(item, "pressure");

  cache->prev_radius_px = cache->radius_px;
  cache->radius_px = brush->size;
  // The object-space radius is measured once, at the first dab, so the brush keeps its size on the
  // object when the stroke moves to nearer or farther parts.
  if (cache->first_dab) {
    cache->start_radius =
        sculpt_pixel_radius_to_object(cache->dab_location, ob, vc, float(brush->size));
  }
  // With size 50 and pressure 0.5 the pixel radius becomes 25 and the object radius is halved too.
  // Grab ignores pressure here, since its region must not change during the stroke.
  if ((brush->flag & BRUSH_SIZE_PRESSURE) && !grab) {
    cache->radius_px = int(float(cache->radius_px) * cache->pressure);
    cache->radius = cache->start_radius * cache->pressure;
  } else {
    cache->radius = cache->start_radius;
  }
  if (!anchored) {
    cache->texture_anchor[0] = cache->mouse[0];
    cache->texture_anchor[1] = cache->mouse[1];
  }
  // This replaces the radius set above with the pointer's distance from where the stroke began. A
  // drag of 30 by 40 pixels gives 50. With no drag the radius is 0, and the strict sphere test
  // then finds no vertex.
  if (anchored) {
    const float dx = whole_pixels(cache->mouse[0] - cache->initial_mouse[0]);
    const float dy = whole_pixels(cache->mouse[1] - cache->initial_mouse[1]);
    cache->radius_px = int(std::sqrt(dx * dx + dy * dy));
    cache->radius =
        sculpt_pixel_radius_to_object(cache->dab_location, ob, vc, float(cache->radius_px));
    cache->tex_rotation = std::atan2(float(dy), float(dx));
  } else if (brush->flag & BRUSH_RAKE) {
    // The rake angle changes only after the pointer is more than 10 pixels from the anchor, which
    // steadies it against jitter. An offset of 6 by 8 gives 100 and does not count; 8 by 8 gives
    // 128 and does.
    const float dx = float(cache->rake_anchor[0]) - whole_pixels(cache->mouse[0]);
    const float dy = float(cache->rake_anchor[1]) - whole_pixels(cache->mouse[1]);
    const bool moved = dx * dx + dy * dy > 100.0f;
    // On the first dab there is no earlier anchor to take a direction from, so that dab only sets
    // the anchor.
    if (moved && !cache->first_dab) {
      cache->tex_rotation = std::atan2(float(dy), float(dx)) + float(M_PI_2);
    }
    if (moved || cache->first_dab) {
      cache->rake_anchor[0] = int(whole_pixels(cache->mouse[0]));
      cache->rake_anchor[1] = int(whole_pixels(cache->mouse[1]));
    }
  }

  // Grab moves by the pointer's travel since the previous dab, not by its absolute position. The
  // dab's center stays where the stroke began, whatever location the sample carried.
  if (grab) {
    if (cache->first_dab) {
      std::memcpy(cache->grab_start_location, cache->dab_location, sizeof(float[3]));
    }
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (vc && vc->region && vc->region_view) {
      ED_view3d_zoom_factor_init(vc->region_view, cache->grab_start_location);
      ED_view3d_pixel_delta_to_world(vc->region, point, whole_pixels(cache->mouse[0]),
                                     whole_pixels(cache->mouse[1]));
    }
    // The first dab has no previous point, so its motion stays at the zero of the fresh cache.
    if (!cache->first_dab) {
      float imat[4][4], imat3[3][3];
      // The motion is a difference of two points, hence only the 3x3 part of the inverse matrix
      // applies; the object's translation must not be added to it.
      QVI_m4_invert(imat, ob->obmat);
      QVI_m3_from_m4(imat3, imat);
      for (int c = 0; c < 3; c++) {
        cache->grab_motion[c] = point[c] - cache->grab_prev_point[c];
      }
      QVI_m3_transform_v3(imat3, cache->grab_motion);
    }
    std::memcpy(cache->grab_prev_point, point, sizeof(point));
    std::memcpy(cache->dab_location, cache->grab_start_location, sizeof(float[3]));
  }
}

namespace
{
// Query passed through the hierarchy's void pointer. use_start selects the node's box from the
// stroke's start in place of its current box.
struct SphereSearch {
  const float *center;
  float radius_squared;
  int use_start;
};
} // namespace

// Clamps the center to the box to get the box's nearest point, then compares squared distances.
// For a box from 0 to 1 and a center at (2, 0.5, 0.5), the nearest point is (1, 0.5, 0.5) and the
// squared distance 1, so a radius of 1 does not reach it.
int sculpt_node_in_sphere(PBVHTreeNode *node, void *data)
{
  const auto *search = static_cast<const SphereSearch *>(data);
  float min[3], max[3];
  if (search->use_start) {
    QVI_pbvh_node_start_box(node, min, max);
  } else {
    QVI_pbvh_node_box(node, min, max);
  }
  float d2 = 0.0f;
  for (int c = 0; c < 3; c++) {
    const float p = search->center[c];
    const float nearest = p < min[c] ? min[c] : (p > max[c] ? max[c] : p);
    d2 += (p - nearest) * (p - nearest);
  }
  return d2 < search->radius_squared;
}

// One pass for one mirror image of the dab. It expects pass_location, grab_motion_pass and
// pass_mirror to be set by sculpt_symmetry_passes, and dab_strength to be computed already.
static void sculpt_brush_pass(Sculpt *sd, SculptSession *ss)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  if (!ss->pbvh) {
    return;
  }
  const bool grab = cache->brush->sculpt_tool == SCULPT_TOOL_GRAB;
  // Grab searches the start boxes because it weighs vertices by their saved positions. The current
  // box may have been dragged away from the brush while its vertices still belong to the grabbed
  // region.
  SphereSearch search = {cache->pass_location, cache->radius * cache->radius, grab ? 1 : 0};
  PBVHTreeNode **nodes = nullptr;
  int count = 0;
  QVI_pbvh_gather_nodes(ss->pbvh, sculpt_node_in_sphere, &search, &nodes, &count);
  // Each mirror combination has its own slot for the grab center, filled on the first dab and read
  // back on later ones.
  if (grab) {
    float *fixed = cache->grab_pass_location[cache->pass_mirror];
    if (cache->first_dab) {
      std::memcpy(fixed, cache->pass_location, sizeof(float[3]));
    } else {
      std::memcpy(cache->pass_location, fixed, sizeof(float[3]));
    }
  }
  if (count) {
    sculpt_tool_apply(ss, sd, nodes, count);
  }
  // The shape key is refilled after each pass, also when the brush reached no node.
  if (ss->shape_block && ss->object) {
    QKE_key_block_fill_from_mesh(static_cast<Mesh *>(ss->object->data), ss->shape_block);
  }
  // The gathered array is owned here; the tools only borrow it.
  if (nodes) {
    MEM_free_block(nodes);
  }
}

// Runs the unmirrored pass, then one more for each combination of the enabled mirror axes.
// Strength is computed once, so all images of a dab are equally strong.
void sculpt_symmetry_passes(Sculpt *sd, SculptSession *ss)
{
  SculptStrokeCache *cache = ss->stroke_cache;
  std::memcpy(cache->pass_location, cache->dab_location, sizeof(float[3]));
  std::memcpy(cache->grab_motion_pass, cache->grab_motion, sizeof(float[3]));
  cache->pass_mirror = 0;
  cache->dab_strength = sculpt_brush_strength(sd, cache);
  sculpt_brush_pass(sd, ss);

  // The low three bits are the mirror axes X, Y and Z, and i runs over their combinations.
  const int m = (sd ? sd->flags : 0) & 7;
  for (int i = 1; i <= m; i++) {
    // An image may use only enabled axes. With m = 5 (X and Z), i = 2 shares no bit and is
    // skipped, but 3 shares X while also mirroring Y, so it is excluded by name. That leaves 1, 4
    // and 5. For m = 6 the passes are 2, 4 and 6.
    if (!(i & m) || (m == 5 && i == 3) || (m == 6 && (i == 3 || i == 5))) {
      continue;
    }
    for (int c = 0; c < 3; c++) {
      const float sign = (i & (1 << c)) ? -1.0f : 1.0f;
      cache->pass_location[c] = cache->dab_location[c] * sign;
      cache->grab_motion_pass[c] = cache->grab_motion[c] * sign;
    }
    cache->pass_mirror = i;
    sculpt_brush_pass(sd, ss);
  }
  // Cleared only now because every mirrored pass of the first dab has to store its own grab
  // center.
  cache->first_dab = 0;
}

/* ---- Redraw ---- */

int sculpt_dirty_rect(ARegion *region, RegionView3D *rv3d, Object *ob, rcti *r_rect)
{
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  if (!ss || !ss->pbvh || !region || !rv3d) {
    return 0;
  }
  float min[3], max[3];
  QVI_pbvh_dirty_bounds(ss->pbvh, min, max);
  // Bounds with min above max on an axis are empty, meaning there is nothing to redraw.
  for (int c = 0; c < 3; c++) {
    if (min[c] > max[c]) {
      return 0;
    }
  }
  float pmat[4][4];
  ED_view3d_object_projection_matrix(rv3d, ob, pmat);
  // Starts inverted, so the first projected corner sets all four sides.
  r_rect->xmin = r_rect->ymin = INT_MAX;
  r_rect->xmax = r_rect->ymax = INT_MIN;
  // The bits of i choose the corner: i = 5 takes max x, min y and max z. All eight are projected,
  // since any of them can be outermost on screen.
  for (int i = 0; i < 8; i++) {
    const float corner[3] = {(i & 1) ? max[0] : min[0], (i & 2) ? max[1] : min[1],
                             (i & 4) ? max[2] : min[2]};
    float p[2];
    ED_view3d_project_with_matrix(region, corner, p, pmat);
    r_rect->xmin = std::min(r_rect->xmin, int(p[0]));
    r_rect->ymin = std::min(r_rect->ymin, int(p[1]));
    r_rect->xmax = std::max(r_rect->xmax, int(p[0]));
    r_rect->ymax = std::max(r_rect->ymax, int(p[1]));
  }
  // A rectangle without width or height counts as nothing to draw, although r_rect has been
  // written by then.
  return r_rect->xmin < r_rect->xmax && r_rect->ymin < r_rect->ymax;
}

void sculpt_flush_and_redraw(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  if (!ss) {
    return;
  }
  ARegion *region = CTX_get_region(C);
  if (ss->multires) {
    QKE_multires_mark_modified(ob);
  }
  // With other modifiers the visible mesh is computed from the sculpted one and may change
  // anywhere, so the object is recalculated and the whole region redrawn instead of a rectangle.
  if (sculpt_has_other_modifiers(scene, ob)) {
    sculpt_tag_data_recalc(ob);
    if (region) {
      ED_region_mark_redraw(region);
    }
    return;
  }
  // The node boxes have to be current before sculpt_dirty_rect reads the dirty bounds from them.
  if (ss->pbvh) {
    QVI_pbvh_refresh_flagged(ss->pbvh, PBVH_UPDATE_BB, nullptr);
  }
  rcti r;
  RegionView3D *rv3d = region ? static_cast<RegionView3D *>(region->regiondata) : nullptr;
  if (region && sculpt_dirty_rect(region, rv3d, ob, &r)) {
    // Moves the rectangle from region to window coordinates and draws each side in by one pixel.
    // With the region at x = 200, a span of 10 to 50 becomes 211 to 249.
    r.xmin += region->winrct.xmin + 1;
    r.xmax += region->winrct.xmin - 1;
    r.ymin += region->winrct.ymin + 1;
    r.ymax += region->winrct.ymin - 1;
    ss->partial_redraw_pending = 1;
    ED_region_mark_redraw_partial(region, &r);
  }
}

// Builds the planes that limit drawing to the dirty rectangle, widened by two pixels on each side.
// Returns 0 and leaves planes untouched when nothing is dirty.
int ED_sculpt_redraw_clip_planes(float planes[4][4], ARegion *region, RegionView3D *rv3d,
                                 Object *ob)
{
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  rcti rect;
  if (!ss || !ss->pbvh || !sculpt_dirty_rect(region, rv3d, ob, &rect)) {
    return 0;
  }
  rect.xmin -= 2;
  rect.xmax += 2;
  rect.ymin -= 2;
  rect.ymax += 2;
  ViewGLMatrices mats;
  ED_view3d_gl_matrices_get(region, rv3d, ob, &mats);
  float corners[8][3];
  ED_view3d_clip_planes_from_rect(corners, planes, &mats, &rect);
  // The signs are reversed, so each plane's positive and negative sides trade places.
  for (int i = 0; i < 4; i++) {
    for (int c = 0; c < 4; c++) {
      planes[i][c] = -planes[i][c];
    }
  }
  // Comes after the rectangle has been taken, because the rectangle depends on which nodes are
  // dirty.
  QVI_pbvh_refresh_flagged(ss->pbvh, PBVH_UPDATE_REDRAW, nullptr);
  return 1;
}

void ED_sculpt_flush_multires(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  if (ob && (ob->mode & OB_MODE_SCULPT) && sculpt_active_multires(ob)) {
    QKE_multires_force_update(ob);
  }
}

/* ---- Ray cast ---- */

namespace
{
// State shared by all nodes the ray visits. distance starts as the segment's length and is handed
// by pointer to each node test; at the end it locates the hit.
struct RayCast {
  SculptSession *ss;
  const float *start;
  const float *direction;
  float distance;
  int saved;
  int hit;
};

// Tests one node. In a from_saved stroke the record's positions are used; a node without a record
// has not been changed by the stroke, so its current positions serve.
void ray_node(PBVHTreeNode *node, void *data)
{
  auto *ray = static_cast<RayCast *>(data);
  const float(*saved)[3] = nullptr;
  if (ray->saved) {
    if (SculptUndoNode *rec = sculpt_undo_node_get(node)) {
      saved = rec->co;
    }
  }
  // The result is or-ed in, so a later node that misses does not erase an earlier hit.
  ray->hit |=
      QVI_pbvh_node_ray_hit(ray->ss->pbvh, node, saved, ray->start, ray->direction, &ray->distance);
}
} // namespace

// Finds the object-space point under the mouse. mouse is in window pixels. The return value tells
// whether the surface was hit.
int sculpt_ray_location(bContext *C, PaintStroke *stroke, float r_location[3], const float mouse[2])
{
  ViewContext3D *vc = paint_stroke_get_view(stroke);
  Object *ob = vc->active_object;
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  if (!ss || !vc->region) {
    return 0;
  }
  const float mval[2] = {mouse[0] - float(vc->region->winrct.xmin),
                         mouse[1] - float(vc->region->winrct.ymin)};
  // May renew the session's data, so it runs before the hierarchy is read.
  sculpt_check_modifier_refresh(ss, C);
  float start[3], end[3];
  ED_view3d_win_to_segment(vc->region, vc->view3d, mval, start, end);
  float imat[4][4];
  QVI_m4_invert(imat, ob->obmat);
  QVI_m4_transform_point(imat, start);
  QVI_m4_transform_point(imat, end);
  float direction[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  const float len2 =
      direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
  // A segment of almost no length is given length 0, which skips the normalizing division.
  const float length = len2 > 1.0e-35f ? std::sqrt(len2) : 0.0f;
  if (length > 0.0f) {
    for (float &d : direction) {
      d /= length;
    }
  }
  RayCast ray = {ss, start, direction, length, 0, 0};
  ray.saved = ss->stroke_cache && ss->stroke_cache->from_saved;
  if (ss->pbvh) {
    QVI_pbvh_ray_walk(ss->pbvh, ray_node, &ray, start, direction, ray.saved);
  }
  // If no node was hit and distance was left alone, this is the far end of the segment, so callers
  // must check the return value before using it as a surface point.
  for (int c = 0; c < 3; c++) {
    r_location[c] = start[c] + direction[c] * ray.distance;
  }
  return ray.hit;
}

/* ---- The step ---- */

void sculpt_stroke_step(bContext *C, PaintStroke * /*stroke*/, PointerRNA *item)
{
  Object *ob = CTX_get_active_object(C);
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  Sculpt *sd = sculpt_settings(CTX_get_scene(C));
  if (!ss || !ss->stroke_cache || !ss->stroke_cache->brush) {
    return;
  }
  sculpt_check_modifier_refresh(ss, C);
  sculpt_cache_step_update(C, item, sd, ss);
  // The stroke-start shape is put back before the new dab is applied, so only the latest size of
  // an anchored dab remains. The cache update comes first but moves no vertices.
  if (ss->stroke_cache->brush->flag & BRUSH_ANCHORED) {
    sculpt_anchor_restore(ss);
  }
  sculpt_symmetry_passes(sd, ss);
  sculpt_flush_and_redraw(C);
}

/* ---- End-of-stroke subdivision ----
 *
 * The tools mark every vertex they move (bit 1); here every edge at a marked vertex that is at
 * least radius x detail long is cut once, smoothly, through the mesh editor, and the result is
 * written back into the mesh. The session's arrays and hierarchy are taken again from the new
 * mesh. */

void sculpt_dynamic_subdivide(SculptSession *ss)
{
  Scene *scene = ss->scene;
  Object *ob = ss->object;
  SculptStrokeCache *cache = ss->stroke_cache;
  if (!scene || !ob || !cache || ss->multires || !scene->toolsettings) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  ToolSettings *ts = scene->toolsettings;
  // Vertex mode is in force only while the edit mesh is built, so that the marks on the vertices
  // arrive as selection. The user's mode is put back at once, before any early return.
  const short selectmode = ts->selectmode;
  ts->selectmode = 1; /* vertex */
  EM_editmesh_from_mesh(scene, ob);
  ts->selectmode = selectmode;
  EditMesh *em = me->edit_mesh;
  ss->edit_mesh = em;
  if (!em) {
    return;
  }
  // With radius 0.5 and detail 0.2, edges of length 0.1 or more are cut.
  const float min_length = cache->radius * cache->detail;
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    const bool touched = (eed->v1->select & EM_SELECT) || (eed->v2->select & EM_SELECT);
    float d2 = 0.0f;
    for (int c = 0; c < 3; c++) {
      d2 += (eed->v1->co[c] - eed->v2->co[c]) * (eed->v1->co[c] - eed->v2->co[c]);
    }
    // Every edge's selection is overwritten, so edges selected earlier cannot be cut by accident.
    eed->select = touched && std::sqrt(d2) >= min_length ? EM_SELECT : 0;
  }
  EM_subdivide_edges(ob, em, EM_SELECT, 0.4f, 0.0f, EDIT_OPT_SMOOTH, 1, SUBDIV_CORNER_INNER_VERTEX,
                     SUBDIV_SELECT_ORIG);
  // Selection served only to choose the edges. It is cleared on edges and vertices before the mesh
  // is written, or the marks would go back into it.
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    eed->select = 0;
  }
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->select = 0;
  }
  /* Refused (said on standard error), the stroke goes on over the mesh as it was. */
  const bool written = EM_mesh_from_editmesh(scene, ob);
  // The first call frees the contents and the second the struct itself; then both the mesh's and
  // the session's pointers to it must be dropped.
  EM_editmesh_free(em);
  MEM_free_block(em);
  me->edit_mesh = nullptr;
  ss->edit_mesh = nullptr;
  if (!written) {
    return;
  }
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  sculpt_tag_data_recalc(ob);
  /* The hierarchy and the derived mesh still stand for the old vertex array. */
  QKE_mesh_caches_clear(ob);
  // Must follow the clearing of the caches, so that the session takes its arrays from the new
  // mesh.
  sculpt_refresh_mesh_arrays(scene, ob, 0);
}
