/* Drawing the graph editor: the curves of each pass with their keys, handles or samples, the
 * ghost curves behind them, the main and channel regions, and making the ghosts. Immediate-mode
 * GL in view units; pixel sizes go through the view's scale. */
#include "graph_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_anim_install.h"
#include "ED_screen.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"
#include "UI_glutil.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Paints the graph editor's main and channel regions and samples the ghost curves. A redraw lays
// down the grid, then the ghosts, the unselected curves and last the selected ones, so that these
// end up on top. For one curve the line comes first, then the parts chosen by
// graph_fcurve_draw_parts. Keys are converted in place to scene time and display units and
// converted back after drawing, so a curve's turn must run to its end. The helpers share GL state:
// handles and markers blend with the function set in graph_draw_curves, and line width, point size
// and stipple are put back after use.
constexpr int FILTER_CURVES_DRAWN =
    ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY | ANIMFILTER_CURVE_VISIBLE;
// Ghosts are taken from selected curves. The no-duplicates flag keeps a curve that is listed twice
// from getting two ghosts.
constexpr int FILTER_GHOSTED = FILTER_CURVES_DRAWN | ANIMFILTER_SELECTED | ANIMFILTER_NO_DUPLICATES;
// The channel list has rows for more than curves, so the curves-only flag is left out here.
constexpr int FILTER_CHANNEL_ROWS = ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS;

// Takes key_data when it is set and falls back to data. The result is null when both are null, so
// the callers test it before use.
FCurve *curve_of(bAnimListElem *ale)
{
  return static_cast<FCurve *>(ale->key_data ? ale->key_data : ale->data);
}

// f2 is the flag of the key point, f1 and f3 are those of the left and right handle. One selected
// part is enough to make the key count as selected.
bool selected(const BezTriple &bezt)
{
  return (bezt.f1 | bezt.f2 | bezt.f3) & BEZT_SELECT;
}

/* The view scale: view units per pixel on each axis. */
void units_per_pixel(const View2D *v2d, float *r_x, float *r_y)
{
  // A scale of zero or less gives 1 instead of a division by zero. With 4 pixels per unit the
  // result is 0.25 units per pixel.
  float sx = 1.0f, sy = 1.0f;
  UI_view2d_pixels_per_unit(v2d, &sx, &sy);
  *r_x = sx > 0.0f ? 1.0f / sx : 1.0f;
  *r_y = sy > 0.0f ? 1.0f / sy : 1.0f;
}

/* The y at the view edge x of the line through the key at (kx, ky) and (ox, oy). */
float extrapolated(float kx, float ky, float ox, float oy, float edge)
{
  // The edge must differ from kx, which the callers ensure by comparing strictly first. Example:
  // key (10, 5), other point (20, 7) and edge 0 give fac = -1, and the result is 5 - (-1) * (5 -
  // 7) = 3, which lies on the line of slope 0.2.
  float fac = (kx - ox) / (kx - edge);
  // When both points share one x, as with a vertical handle, fac stays 0 and the extension runs
  // flat at ky.
  if (fac != 0.0f) {
    fac = 1.0f / fac;
  }
  return ky - fac * (ky - oy);
}

// Adds the vertex where the curve enters the view from the left. It must run inside an open line
// strip, before the first key is emitted, and needs at least one key.
void vertex_left_edge(const FCurve *fcu, const View2D *v2d)
{
  const BezTriple *first = fcu->bezt;
  const float x = first->vec[1][0], y = first->vec[1][1];
  // With the first key at or before the edge there is nothing to extend. The test also keeps x -
  // edge from being zero in extrapolated.
  if (v2d->cur.xmin >= x) {
    return;
  }
  float edge_y = y;
  // The flat value set above stays for constant extrapolation, for a stepped first key and for a
  // lone key, which has no second point to give a slope.
  if (fcu->extend != FCURVE_EXTRAPOLATE_CONSTANT && first->ipo != BEZT_IPO_CONST &&
      fcu->totvert > 1) {
    // A linear key continues the line through the second key. Other keys continue along their left
    // handle, so the extension leaves the curve without a kink.
    if (first->ipo == BEZT_IPO_LIN) {
      edge_y = extrapolated(x, y, first[1].vec[1][0], first[1].vec[1][1], v2d->cur.xmin);
    } else {
      edge_y = extrapolated(x, y, first->vec[0][0], first->vec[0][1], v2d->cur.xmin);
    }
  }
  glVertex2f(v2d->cur.xmin, edge_y);
}

// The counterpart for the right edge, to be called after the last key. The last key's own
// interpolation decides the slope, although no segment starts at it.
void vertex_right_edge(const FCurve *fcu, const View2D *v2d)
{
  const BezTriple *last = fcu->bezt + fcu->totvert - 1;
  const float x = last->vec[1][0], y = last->vec[1][1];
  if (v2d->cur.xmax <= x) {
    return;
  }
  float edge_y = y;
  if (fcu->extend != FCURVE_EXTRAPOLATE_CONSTANT && last->ipo != BEZT_IPO_CONST &&
      fcu->totvert > 1) {
    // The step back to last[-1] is covered by the totvert test above.
    if (last->ipo == BEZT_IPO_LIN) {
      edge_y = extrapolated(x, y, last[-1].vec[1][0], last[-1].vec[1][1], v2d->cur.xmax);
    } else {
      edge_y = extrapolated(x, y, last->vec[2][0], last->vec[2][1], v2d->cur.xmax);
    }
  }
  glVertex2f(v2d->cur.xmax, edge_y);
}

// A key's ipo governs the segment that starts at that key. A segment emits its start and its inner
// points but not its end, which the next segment or the vertex after the loop supplies, so the
// strip has no gaps. The caller must have converted the keys to view space and made sure that
// there is at least one.
void draw_fcurve_bezts(const FCurve *fcu, const View2D *v2d)
{
  glBegin(GL_LINE_STRIP);
  vertex_left_edge(fcu, v2d);
  const BezTriple *bezt = fcu->bezt;
  if (fcu->totvert == 1) {
    glVertex2fv(bezt->vec[1]);
  }
  for (int i = 1; i < fcu->totvert; i++) {
    const BezTriple *prev = bezt + i - 1, *cur = bezt + i;
    switch (prev->ipo) {
      // The value is held up to the next key's time, and the next vertex makes the riser. Keys (0,
      // 1) and (10, 3) give (0, 1), (10, 1) and then (10, 3).
      case BEZT_IPO_CONST:
        glVertex2fv(prev->vec[1]);
        glVertex2f(cur->vec[1][0], prev->vec[1][1]);
        break;
      case BEZT_IPO_LIN:
        glVertex2fv(prev->vec[1]);
        break;
      default: {
        const int resol =
            graph_bezier_segment_count(cur->vec[1][0] - prev->vec[1][0], fcu->driver != nullptr);
        // With fewer than two pieces the segment is drawn as one straight line to the next key.
        if (resol < 2) {
          glVertex2fv(prev->vec[1]);
          break;
        }
        // The handles are corrected on local copies, so the stored keys keep theirs.
        float v1[2] = {prev->vec[1][0], prev->vec[1][1]};
        float v2[2] = {prev->vec[2][0], prev->vec[2][1]};
        float v3[2] = {cur->vec[0][0], cur->vec[0][1]};
        float v4[2] = {cur->vec[1][0], cur->vec[1][1]};
        QKE_bezier_correct_segment(v1, v2, v3, v4);
        // One entry more than the cap of 32 in graph_bezier_segment_count. Raising that cap means
        // enlarging this array as well.
        float data[33][2];
        // The x and y values are computed by separate calls into the same array of pairs, hence
        // the start offsets 0 and 1 and the stride of two floats.
        QKE_bezier_forward_differences(v1[0], v2[0], v3[0], v4[0], &data[0][0], resol,
                                       sizeof(float[2]));
        QKE_bezier_forward_differences(v1[1], v2[1], v3[1], v4[1], &data[0][1], resol,
                                       sizeof(float[2]));
        // Stops before the segment's end point, since the next segment begins there.
        for (int k = 0; k < resol; k++) {
          glVertex2fv(data[k]);
        }
        break;
      }
    }
  }
  // A lone key was already emitted before the loop, so it is excluded here.
  if (fcu->totvert > 1) {
    glVertex2fv(bezt[fcu->totvert - 1].vec[1]);
  }
  vertex_right_edge(fcu, v2d);
  glEnd();
}

// Draws a sampled curve as straight pieces through its samples and extends it to the view edges.
// Both graph_draw_curves and the ghosts use it, and both check first that there is at least one
// sample.
void draw_fcurve_samples(const FCurve *fcu, const View2D *v2d)
{
  const FPoint *first = fcu->fpt, *last = fcu->fpt + fcu->totvert - 1;
  // A slope needs two samples. A single one is extended flat whatever the extrapolation mode,
  // which also keeps first[1] and last[-1] in range.
  const bool linear = fcu->extend == FCURVE_EXTRAPOLATE_LINEAR && fcu->totvert > 1;
  glBegin(GL_LINE_STRIP);
  if (v2d->cur.xmin < first->vec[0]) {
    const float y = linear ? extrapolated(first->vec[0], first->vec[1], first[1].vec[0],
                                          first[1].vec[1], v2d->cur.xmin)
                           : first->vec[1];
    glVertex2f(v2d->cur.xmin, y);
  }
  for (int i = 0; i < fcu->totvert; i++) {
    glVertex2fv(fcu->fpt[i].vec);
  }
  if (v2d->cur.xmax > last->vec[0]) {
    const float y = linear ? extrapolated(last->vec[0], last->vec[1], last[-1].vec[0],
                                          last[-1].vec[1], v2d->cur.xmax)
                           : last->vec[1];
    glVertex2f(v2d->cur.xmax, y);
  }
  glEnd();
}

// Draws a curve whose shape its keys alone don't give, by evaluating it across the visible range.
// The unit factor is applied to the results here, so the caller must not convert the keys to
// display units beforehand.
void draw_fcurve_evaluated(AnimFilterContext *ac, bAnimListElem *ale, FCurve *fcu,
                           const View2D *v2d, const View2DGrid *grid)
{
  float dx = 0.0f;
  UI_view2d_grid_steps_get(grid, &dx, nullptr);
  // Written as a negation so that a NaN step returns too. The return comes before the driver is
  // detached, so the curve is left untouched.
  if (!(dx > 0.0f)) {
    return;
  }
  const float gridsize = float(std::max<short>(QKE_userdef.v2d_min_gridsize, 1));
  // Ties the sampling to the zoom: a grid step of 10 frames with a minimum grid size of 40 pixels
  // gives a sample every 0.25 frames. The lower bound keeps the step above zero at extreme zoom.
  const float step = std::max(dx / gridsize, 0.00001f);
  const float factor = ANIM_unit_map_factor(ac->scene, ale->id, fcu, false);
  // The driver is taken off while sampling so that the line shows the curve itself over time. It
  // has to be put back after the loop, or the curve would lose it.
  ChannelDriver *driver = fcu->driver;
  fcu->driver = nullptr;
  glBegin(GL_LINE_STRIP);
  // Going one step beyond the edge keeps the line from ending short of the region's right border.
  const float end = v2d->cur.xmax + step;
  for (float t = v2d->cur.xmin; t <= end; t += step) {
    glVertex2f(t, QKE_fcurve_value_at(fcu, t) * factor);
  }
  glEnd();
  fcu->driver = driver;
}

/* An outline of radius 0.7 (or an X) at a constant pixel size. */
void draw_marker(float x, float y, float size, float ux, float uy, bool cross)
{
  // The matrix carries position and size, so the outline below can use fixed coordinates. Size 4
  // at 0.25 units per pixel scales by 1, which makes a radius of 0.7 units or 2.8 pixels.
  glPushMatrix();
  glTranslatef(x, y, 0.0f);
  glScalef(size * ux, size * uy, 1.0f);
  if (cross) {
    glBegin(GL_LINES);
    glVertex2f(-0.7f, -0.7f);
    glVertex2f(0.7f, 0.7f);
    glVertex2f(-0.7f, 0.7f);
    glVertex2f(0.7f, -0.7f);
    glEnd();
  } else {
    glBegin(GL_LINE_LOOP);
    // Eight points, 45 degrees apart, are round enough at marker size.
    for (int i = 0; i < 8; i++) {
      const float a = float(i) * float(M_PI) / 4.0f;
      glVertex2f(0.7f * std::cos(a), 0.7f * std::sin(a));
    }
    glEnd();
  }
  glPopMatrix();
}

/* Calls body(bezt, prev, draw_left, draw_right) for the keys whose handle parts show in the
 * selection state sel. */
template <typename Body> void handle_parts(const SpaceIpo *sipo, FCurve *fcu, int sel, Body body)
{
  // Without a space there are no display options, and handles of unselected keys are shown too.
  const bool only_selected = sipo && (sipo->flag & SIPO_SELVHANDLESONLY);
  for (int i = 0; i < fcu->totvert; i++) {
    BezTriple *bezt = fcu->bezt + i;
    // The first key has no predecessor, so its own interpolation decides whether its left handle
    // shows.
    const BezTriple *prev = i > 0 ? bezt - 1 : bezt;
    if (only_selected && !selected(*bezt)) {
      continue;
    }
    // The left handle shapes the segment before the key, which belongs to the previous key. The
    // right handle shapes the key's own segment.
    const bool left_bezier = prev->ipo == BEZT_IPO_BEZ, right_bezier = bezt->ipo == BEZT_IPO_BEZ;
    // If the key point is in the other state, just the handles that are themselves in state sel
    // are passed on. If the point matches, both Bezier handles go through whatever their own flags
    // say. The masked flag is compared directly with sel, which requires BEZT_SELECT to be the bit
    // with value 1.
    if ((bezt->f2 & BEZT_SELECT) != sel) {
      body(bezt, left_bezier && (bezt->f1 & BEZT_SELECT) == sel,
           right_bezier && (bezt->f3 & BEZT_SELECT) == sel);
    } else {
      body(bezt, left_bezier, right_bezier);
    }
  }
}

void draw_handle_vertices(const SpaceIpo *sipo, FCurve *fcu, const View2D *v2d, int sel)
{
  UI_theme_color_apply(sel ? THC_HANDLE_VERTEX_SELECT : THC_HANDLE_VERTEX);
  const float size = float(UI_theme_value_get(THC_HANDLE_VERTEX_SIZE));
  float ux, uy;
  units_per_pixel(v2d, &ux, &uy);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  handle_parts(sipo, fcu, sel, [&](BezTriple *bezt, bool left, bool right) {
    // handle_parts lets both handles through when the key point matches, so the handle's own flag
    // is tested again. An unselected handle on a selected key is thus skipped in pass 1 and drawn
    // in pass 0, once and in its own colour.
    if (left && (bezt->f1 & BEZT_SELECT) == sel) {
      draw_marker(bezt->vec[0][0], bezt->vec[0][1], size, ux, uy, false);
    }
    if (right && (bezt->f3 & BEZT_SELECT) == sel) {
      draw_marker(bezt->vec[2][0], bezt->vec[2][1], size, ux, uy, false);
    }
  });
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

// The theme ids of the handle types follow one another from a base for each selection state, in
// the order of the type numbers. A type outside 0 to 3 is clamped to the nearest, so 4 takes the
// colour of 3.
void handle_colour(int handle_type, int sel, float alpha)
{
  const int base = sel ? THC_HANDLE_SEL_FREE : THC_HANDLE_FREE;
  unsigned char c[4];
  UI_theme_color_get_bytes4(base + std::clamp(handle_type, 0, 3), c);
  glColor4ub(c[0], c[1], c[2], (unsigned char)(alpha * 255.0f));
}

// Draws the lines from key to handle in one GL_LINES batch, with the colour changed between
// vertices as GL allows.
void draw_fcurve_handles(const SpaceIpo *sipo, FCurve *fcu, float alpha)
{
  glEnable(GL_BLEND);
  glBegin(GL_LINES);
  // Unselected lines go first. A selected key with an unselected handle gets that line in both
  // passes, and the selected colour lands on top.
  for (int sel = 0; sel < 2; sel++) {
    if (sel == 0 && sipo && (sipo->flag & SIPO_SELVHANDLESONLY)) {
      continue;
    }
    handle_parts(sipo, fcu, sel, [&](BezTriple *bezt, bool left, bool right) {
      if (left) {
        handle_colour(bezt->h1, sel, alpha);
        glVertex2fv(bezt->vec[0]);
        glVertex2fv(bezt->vec[1]);
      }
      if (right) {
        handle_colour(bezt->h2, sel, alpha);
        glVertex2fv(bezt->vec[1]);
        glVertex2fv(bezt->vec[2]);
      }
    });
  }
  glEnd();
  glDisable(GL_BLEND);
}

// Draws the key points, with the handle dots beneath them if handles is set. The unselected pass
// runs first, so selected keys cover their neighbours.
void draw_fcurve_vertices(const SpaceIpo *sipo, FCurve *fcu, const View2D *v2d, bool handles,
                          float alpha)
{
  const bool locked = graph_fcurve_locked(fcu);
  // Keys slightly outside the view are kept so that a point at the border isn't cut off. A view of
  // 0 to 100 accepts keys between -5 and 105.
  const float margin = 0.05f * (v2d->cur.xmax - v2d->cur.xmin);
  const float lo = v2d->cur.xmin - margin, hi = v2d->cur.xmax + margin;
  // The theme call takes an offset and not an absolute alpha: a line alpha of 0.25 gives -191, an
  // alpha of 1 gives 0.
  const int alpha_offset = int((alpha - 1.0f) * 255.0f);
  glPointSize(float(UI_theme_value_get(THC_VERTEX_SIZE)));
  glEnable(GL_BLEND);
  for (int sel = 0; sel < 2; sel++) {
    if (handles) {
      draw_handle_vertices(sipo, fcu, v2d, sel);
    }
    UI_theme_color_apply_shade_alpha(graph_vertex_color_id(locked, sel), 0, alpha_offset);
    glBegin(GL_POINTS);
    for (int i = 0; i < fcu->totvert; i++) {
      const BezTriple &bezt = fcu->bezt[i];
      if (!(bezt.vec[1][0] > lo && bezt.vec[1][0] < hi)) {
        continue;
      }
      // The keys of a locked curve are drawn in both passes whatever their selection, so the
      // colour of the second pass is the one laid down last.
      if (locked || (bezt.f2 & BEZT_SELECT) == sel) {
        glVertex2fv(bezt.vec[1]);
      }
    }
    glEnd();
  }
  glDisable(GL_BLEND);
  glPointSize(1.0f);
}

// Marks the range of a sampled curve with an X on its first and last sample. At least one sample
// is required, which graph_fcurve_draw_parts checks; with just one, both marks fall on the same
// spot.
void draw_fcurve_sample_ends(FCurve *fcu, const View2D *v2d)
{
  float ux, uy;
  units_per_pixel(v2d, &ux, &uy);
  const float size = float(UI_theme_value_get(THC_VERTEX_SIZE));
  UI_theme_color_apply((fcu->flag & (FCURVE_SELECTED | FCURVE_ACTIVE)) ? THC_TEXT_HI : THC_TEXT);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  const FPoint *first = fcu->fpt, *last = fcu->fpt + fcu->totvert - 1;
  draw_marker(first->vec[0], first->vec[1], size, ux, uy, true);
  draw_marker(last->vec[0], last->vec[1], size, ux, uy, true);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

// Shows the two limits as stippled lines across the view and the control points as dots. The
// limits are offsets from midval: midval 2 with min -1 and max 1 gives lines at 1 and 3.
void draw_fcurve_envelope(FModifier *fcm, const View2D *v2d)
{
  auto *env = static_cast<FMod_Envelope *>(fcm->data);
  if (!env) {
    return;
  }
  glColor3f(0.0f, 0.0f, 0.0f);
  UI_gl_line_stipple_set(1);
  glBegin(GL_LINES);
  glVertex2f(v2d->cur.xmin, env->midval + env->min);
  glVertex2f(v2d->cur.xmax, env->midval + env->min);
  glVertex2f(v2d->cur.xmin, env->midval + env->max);
  glVertex2f(v2d->cur.xmax, env->midval + env->max);
  glEnd();
  UI_gl_line_stipple_set(0);
  const float margin = 0.05f * (v2d->cur.xmax - v2d->cur.xmin);
  glPointSize(2.0f);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_POINTS);
  // An envelope without control points may have a null array, which ends the loop before the first
  // access.
  for (int i = 0; env->data && i < env->totvert; i++) {
    const FCM_EnvelopeData &p = env->data[i];
    if (p.time > v2d->cur.xmin - margin && p.time < v2d->cur.xmax + margin) {
      glVertex2f(p.time, p.min);
      glVertex2f(p.time, p.max);
    }
  }
  glEnd();
  glPointSize(1.0f);
}

/* Allocation of a region's 2D view range for its channel list. */
float channel_list_height(int count)
{
  // The extra two row heights leave room around the rows and keep the range above zero for an
  // empty list.
  return GRAPH_CHANNEL_STEP * float(count) + 2.0f * GRAPH_CHANNEL_HEIGHT;
}

// One edge inside the view is enough, so rows that are partly scrolled out are still drawn.
bool row_visible(const View2D *v2d, float y)
{
  const float lo = y - GRAPH_CHANNEL_HEIGHT / 2.0f, hi = y + GRAPH_CHANNEL_HEIGHT / 2.0f;
  auto inside = [&](float edge) { return edge > v2d->cur.ymin && edge < v2d->cur.ymax; };
  return inside(lo) || inside(hi);
}

SpaceIpo *space_of(const bContext *C)
{
  // The type is checked before the cast, since the space data may belong to another editor. The
  // callers must handle the null result.
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  return sl && sl->spacetype == SPACE_IPO ? reinterpret_cast<SpaceIpo *>(sl) : nullptr;
}

} // namespace

// Gives the number of straight pieces for a Bezier segment that spans dx frames. dx must not be
// negative, so the keys have to be in time order.
int graph_bezier_segment_count(float dx, bool driver)
{
  if (driver) {
    return 32;
  }
  // The square root lets long segments grow slowly: 0.4 frames give 1 piece, 25 give 15, and from
  // about 114 the cap of 32 applies.
  const int resol = int(3.0f * std::sqrt(dx));
  return std::min(resol, 32);
}

// Protection on the curve or on its group is enough. A curve without a group depends on its own
// flag.
bool graph_fcurve_locked(const FCurve *fcu)
{
  return (fcu->flag & FCURVE_PROTECTED) || (fcu->grp && (fcu->grp->flag & AGRP_PROTECTED));
}

int graph_vertex_color_id(bool locked, int sel)
{
  if (locked) {
    return sel ? THC_TEXT_HI : THC_TEXT;
  }
  return sel ? THC_VERTEX_SELECT : THC_VERTEX;
}

// The alpha matters beyond the line, because graph_draw_curves passes it on to the handles and
// keys. Unselected curves are therefore faint as a whole.
void graph_fcurve_line_color(const FCurve *fcu, float r_color[4])
{
  const bool muted = (fcu->flag & FCURVE_MUTED) || (fcu->grp && (fcu->grp->flag & AGRP_MUTED));
  r_color[3] = (fcu->flag & FCURVE_SELECTED) ? 1.0f : 0.25f;
  // Muting wins over both the curve's colour and the faint alpha set above, so a muted curve is
  // opaque even when unselected.
  if (muted) {
    UI_theme_color_get_shade_float3(THC_HEADER, 50, r_color);
    r_color[3] = 1.0f;
  } else {
    r_color[0] = fcu->color[0], r_color[1] = fcu->color[1], r_color[2] = fcu->color[2];
  }
}

// Decides what is drawn on top of the curve's line and returns it as a bit mask, with 0 for
// nothing. It also guarantees to the drawing helpers that the data they read exist. A null sipo
// means that no display option restricts the result.
int graph_fcurve_draw_parts(const SpaceIpo *sipo, FCurve *fcu)
{
  if (sipo && (sipo->flag & SIPO_SELCUVERTSONLY) && !(fcu->flag & FCURVE_SELECTED)) {
    return 0;
  }
  FModifier *fcm = QKE_fmodifier_active(&fcu->modifiers);
  // Keys that don't shape the visible curve are not shown. The envelope takes their place if the
  // curve is active and its active modifier is an envelope, which also ensures that
  // graph_draw_curves has a modifier to pass on.
  if (graph_fcurve_keys_overridden(fcu, fcm)) {
    const bool envelope = (fcu->flag & FCURVE_ACTIVE) && fcm &&
                          fcm->type == FMODIFIER_TYPE_ENVELOPE;
    return envelope ? GRAPH_DRAW_ENVELOPE : 0;
  }
  if (!(fcu->bezt || fcu->fpt) || fcu->totvert <= 0) {
    return 0;
  }
  if (!fcu->bezt) {
    return GRAPH_DRAW_SAMPLE_ENDS;
  }
  int parts = GRAPH_DRAW_KEYS;
  // Handles are offered where they can be used: not on locked or integer curves, and not on a lone
  // key, which has no segment to shape.
  if (!(sipo && (sipo->flag & SIPO_NOHANDLES)) && !graph_fcurve_locked(fcu) &&
      !(fcu->flag & FCURVE_INT_VALUES) && fcu->totvert >= 2) {
    parts |= GRAPH_DRAW_HANDLES;
  }
  return parts;
}

// Draws one half of the visible curves, the selected or the unselected ones. The main region calls
// it twice with the same grid, which must stay allocated for both calls.
void graph_draw_curves(AnimFilterContext *ac, SpaceIpo *sipo, ARegion *region, View2DGrid *grid,
                       bool sel)
{
  View2D *v2d = &region->v2d;
  ListBase list = {};
  ANIM_animdata_filter(ac, &list,
                       FILTER_CURVES_DRAWN | (sel ? ANIMFILTER_SELECTED : ANIMFILTER_UNSELECTED),
                       ac->data, ac->datatype);
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    FCurve *fcu = curve_of(ale);
    if (!fcu) {
      continue;
    }
    // From here to the end of the loop body the keys are in scene time. A continue between this
    // mapping and its undoing would leave the curve changed.
    AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 0, 0);
    }
    if (graph_fcurve_locked(fcu)) {
      UI_gl_line_stipple_set(1);
    }
    float colour[4];
    graph_fcurve_line_color(fcu, colour);
    glColor4fv(colour);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Modifiers and integer values change the curve between its keys, so it is evaluated instead
    // of drawn from its segments. The key conversion to display units is left to the other branch,
    // because the evaluation multiplies by the factor itself.
    if (fcu->modifiers.first || (fcu->flag & FCURVE_INT_VALUES)) {
      draw_fcurve_evaluated(ac, ale, fcu, v2d, grid);
    } else if ((fcu->bezt || fcu->fpt) && fcu->totvert > 0) {
      ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, 0);
      if (fcu->bezt) {
        draw_fcurve_bezts(fcu, v2d);
      } else {
        draw_fcurve_samples(fcu, v2d);
      }
      ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, ANIM_UNITCONV_RESTORE);
    }
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    // Reset without a test, so a locked curve's stipple reaches neither its keys nor the next
    // curve.
    UI_gl_line_stipple_set(0);

    const int parts = graph_fcurve_draw_parts(sipo, fcu);
    if (parts & GRAPH_DRAW_ENVELOPE) {
      draw_fcurve_envelope(QKE_fmodifier_active(&fcu->modifiers), v2d);
    } else if (parts) {
      // Converted again because the line may have come from the evaluating branch, which leaves
      // the keys in their stored units. Each conversion is undone in its own block, inside the NLA
      // mapping.
      ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, 0);
      if (parts & GRAPH_DRAW_KEYS) {
        // Handle lines go first so that the points and dots cover their ends.
        if (parts & GRAPH_DRAW_HANDLES) {
          draw_fcurve_handles(sipo, fcu, colour[3]);
        }
        draw_fcurve_vertices(sipo, fcu, v2d, parts & GRAPH_DRAW_HANDLES, colour[3]);
      } else {
        draw_fcurve_sample_ends(fcu, v2d);
      }
      ANIM_fcurve_unit_map(ac->scene, ale->id, fcu, ANIM_UNITCONV_RESTORE);
    }
    if (adt) {
      ANIM_fcurve_nla_map(adt, fcu, 1, 0);
    }
  }
  QVI_list_free_links(&list);
}

// Draws the stored ghosts wide, stippled and half transparent. Their values were multiplied by the
// unit factor when they were made, so no conversion happens here.
void graph_draw_ghost_curves(AnimFilterContext *, SpaceIpo *sipo, ARegion *region)
{
  UI_gl_line_stipple_set(10);
  glLineWidth(3.0f);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (auto *fcu = static_cast<FCurve *>(sipo->ghostCurves.first); fcu; fcu = fcu->next) {
    if (!fcu->fpt || fcu->totvert <= 0) {
      continue;
    }
    glColor4f(fcu->color[0], fcu->color[1], fcu->color[2], 0.5f);
    draw_fcurve_samples(fcu, &region->v2d);
  }
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  UI_gl_line_stipple_set(0);
}

// Replaces the space's ghosts by samples of the selected curves, one for each frame from start to
// end inclusive. The new curves belong to sipo->ghostCurves, which also frees them on the next
// call.
void graph_ghost_curves_create(AnimFilterContext *ac, int start, int end)
{
  SpaceIpo *sipo = graph_space_of_area(ac->area);
  if (!sipo) {
    return;
  }
  // The old ghosts go before the range is checked, so a bad range leaves none behind.
  QKE_fcurve_list_destroy(&sipo->ghostCurves);
  if (start >= end) {
    printf("Error: Frame range for Ghost F-Curve creation is inappropriate \n");
    return;
  }
  ListBase list = {};
  ANIM_animdata_filter(ac, &list, FILTER_GHOSTED, ac->data, ac->datatype);
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    FCurve *fcu = curve_of(ale);
    if (!fcu) {
      continue;
    }
    AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
    const float factor = ANIM_unit_map_factor(ac->scene, ale->id, fcu, false);
    auto *ghost = MEM_calloc_struct<FCurve>("Ghost FCurve");
    // Both ends count: frames 1 to 10 give 10 samples. The range check above makes this at least
    // 2.
    const int count = end - start + 1;
    ghost->fpt = static_cast<FPoint *>(
        MEM_alloc_block_zeroed(sizeof(FPoint) * size_t(count), "Ghost FPoint Samples"));
    ghost->totvert = count;
    // As in draw_fcurve_evaluated, the driver is off during the sampling and must be put back
    // before the next curve.
    ChannelDriver *driver = fcu->driver;
    fcu->driver = nullptr;
    for (int i = 0; i < count; i++) {
      const float frame = float(start + i);
      // The keys are not mapped to scene time here, so the frame is converted to the action's time
      // instead before evaluating.
      const float t = adt ? QKE_nla_tweak_time_remap(adt, frame, NLATIME_CONVERT_UNMAP) : frame;
      ghost->fpt[i].vec[0] = t;
      ghost->fpt[i].vec[1] = QKE_fcurve_value_at(fcu, t) * factor;
    }
    fcu->driver = driver;
    for (int k = 0; k < 3; k++) {
      // Slightly darker than the original, to tell the two apart. A component may drop below 0,
      // which GL clamps when drawing.
      ghost->color[k] = fcu->color[k] - 0.07f;
    }
    QVI_list_push_back(&sipo->ghostCurves, ghost);
  }
  QVI_list_free_links(&list);
}

// Sets the scrollable height from the row count, then walks the same list twice: once for the rows
// and once for their widgets.
void graph_draw_channel_names(const bContext *C, AnimFilterContext *ac, ARegion *region)
{
  View2D *v2d = &region->v2d;
  ListBase list = {};
  const int count = ANIM_animdata_filter(ac, &list, FILTER_CHANNEL_ROWS, ac->data, ac->datatype);
  const float height = channel_list_height(count);
  UI_view2d_total_rect_set(v2d, region->winx, int(height));
  // Shared by both passes so that the widgets land exactly on their rows. y is the row's centre
  // and moves down for hidden rows too, which keeps the following rows in place.
  auto each_row = [&](auto body) {
    float y = GRAPH_CHANNEL_FIRST;
    for (auto *ale = static_cast<bAnimListElem *>(list.first); ale;
         ale = ale->next, y -= GRAPH_CHANNEL_STEP) {
      if (row_visible(v2d, y)) {
        body(ale, y);
      }
    }
  };
  each_row([&](bAnimListElem *ale, float y) {
    ANIM_channel_draw(ac, ale, y - GRAPH_CHANNEL_HEIGHT / 2.0f, y + GRAPH_CHANNEL_HEIGHT / 2.0f);
  });
  // The widgets are collected in a block and drawn once it is finished, over the rows painted
  // above. Without a block the rows still appear.
  if (uiBlock *block = UI_block_begin(C, region, "graph channel buttons")) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    each_row([&](bAnimListElem *ale, float y) {
      ANIM_channel_draw_widgets(ac, ale, block, y - GRAPH_CHANNEL_HEIGHT / 2.0f,
                                y + GRAPH_CHANNEL_HEIGHT / 2.0f);
    });
    uiBlockFinish(C, block);
    uiBlockDrawButtons(C, block);
    glDisable(GL_BLEND);
  }
  QVI_list_free_links(&list);
}

void graph_main_region_draw(const bContext *C, ARegion *region)
{
  SpaceIpo *sipo = space_of(C);
  View2D *v2d = &region->v2d;
  const bool seconds = sipo && (sipo->flag & SIPO_DRAWTIME);
  // The unit affects the grid and the scrollers; the curves themselves stay in frames.
  const int unit = seconds ? V2D_UNIT_SECONDS : V2D_UNIT_FRAMES;
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, v2d);

  // The grid also sets the sampling step of evaluated curves, so it is released after both curve
  // passes and not right after painting.
  View2DGrid *grid = UI_view2d_grid_compute(C, v2d, unit, V2D_GRID_NOCLAMP, V2D_UNIT_VALUES,
                                            V2D_GRID_NOCLAMP, region->winx, region->winy);
  UI_view2d_grid_paint(C, v2d, grid,
                       V2D_HORIZONTAL_LINES | V2D_VERTICAL_LINES | V2D_HORIZONTAL_AXIS |
                           V2D_VERTICAL_AXIS | V2D_HORIZONTAL_FINELINES);

  AnimFilterContext ac;
  if (sipo && ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    graph_draw_ghost_curves(&ac, sipo, region);
    graph_draw_curves(&ac, sipo, region, grid, false);
    graph_draw_curves(&ac, sipo, region, grid, true);
    // The total range follows the keys. The 10 frames added on both sides let the user scroll a
    // little past them: keys from 1 to 250 give -9 to 260.
    graph_keyframe_extents(&ac, &v2d->tot.xmin, &v2d->tot.xmax, &v2d->tot.ymin, &v2d->tot.ymax);
    v2d->tot.xmin -= 10.0f;
    v2d->tot.xmax += 10.0f;
  }
  UI_view2d_grid_release(grid);

  if (sipo) {
    graph_draw_value_cursor(sipo, v2d);
  }
  ANIM_frame_line_draw(C, v2d, graph_frame_line_flags(sipo));

  // Markers are drawn with a projection along one axis. The full view projection must be back
  // before the preview range is drawn.
  UI_view2d_ortho_axis_apply(C, v2d, 1);
  ED_markers_draw(C, 0);
  UI_view2d_ortho_apply(C, v2d);
  ANIM_preview_range_draw(C, v2d);

  // The scrollers are drawn outside the view projection, so it is undone first.
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, unit, V2D_GRID_NOCLAMP,
                                                           V2D_UNIT_VALUES, V2D_GRID_NOCLAMP);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

// Draws the horizontal line of the value cursor across the view. sipo must not be null, which the
// caller checks.
void graph_draw_value_cursor(const SpaceIpo *sipo, const View2D *v2d)
{
  if (sipo->flag & SIPO_NODRAWCURSOR) {
    return;
  }
  glLineWidth(2.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  UI_theme_color_apply_shade_alpha(THC_CFRAME, -10, -50);
  glBegin(GL_LINES);
  glVertex2f(v2d->cur.xmin, sipo->cursorVal);
  glVertex2f(v2d->cur.xmax, sipo->cursorVal);
  glEnd();
  glDisable(GL_BLEND);
  glLineWidth(1.0f);
}

// The options have opposite senses: seconds must be switched on, while the frame number shows
// unless it is switched off. Without a space the result is the number flag alone.
short graph_frame_line_flags(const SpaceIpo *sipo)
{
  short flag = 0;
  if (sipo && (sipo->flag & SIPO_DRAWTIME)) {
    flag |= ANIM_FRAME_LINE_SECONDS;
  }
  if (!sipo || !(sipo->flag & SIPO_NODRAWCFRANUM)) {
    flag |= ANIM_FRAME_LINE_NUMBER;
  }
  return flag;
}

// The row drawing sets the total height of the view, so it has to come before the scrollers are
// computed.
void graph_channel_region_draw(const bContext *C, ARegion *region)
{
  View2D *v2d = &region->v2d;
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, v2d);
  AnimFilterContext ac;
  if (ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    graph_draw_channel_names(C, &ac, region);
  }
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                           V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}
