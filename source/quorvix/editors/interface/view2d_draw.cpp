/* 2D-view drawing: the adaptive and the constant grid, scroll bars with their scales, and the
 * cache of strings drawn in region pixels after the view-space drawing. */
#include "UI_view2d.h"
#include "HOOK_registry.h"

#include "UI_resources.h"
#include "interface_widget_shape.h"
#include "view2d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"

#include "scene_types.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws what lies around and under the contents of a 2D view: grid lines, scroll bars with number
// scales, and short strings. Grids and scroll bars share one life cycle: a compute call allocates
// a result from the view rectangle and the pixel sizes, a paint call draws it and a release call
// frees it; the scroll-bar result owns a grid of its own when a scale is shown. Strings go another
// way, through a list shared by the whole file: they are converted to region pixels and queued
// while the view-space drawing runs, then one flush draws and frees them. Computing scroll bars
// also updates flags in the view, so it has to come before painting them.
UI_View2DHooks UI_view2d_hooks = {};
HOOK_TABLE_BEGIN(UI_View2DHooks, UI_view2d_hooks)
  HOOK_SLOT(timecode_write)
HOOK_TABLE_END(UI_view2d_hooks)

namespace
{

constexpr int V2D_HANDLE_MIN = 12; /* pixels: shortest bar and handle */
constexpr int V2D_BAR_INSET = 4;
constexpr int V2D_LABEL_MAX = 10000; /* labels per scale, so that a degenerate step ends */

// One queued string, placed either at region_pos or inside region_rect. Entries are allocated
// zeroed, so a point string keeps an empty rectangle, and the flush tells the two kinds apart by
// that.
struct View2DString {
  View2DString *next, *prev;
  // Colour current in OpenGL when the string was queued, kept because other drawing changes it
  // before the flush.
  float color[4];
  char text[128];
  short region_pos[2];
  rcti region_rect;
};

// Owns its entries until the flush. An entry does not record its region, so the strings of one
// region must be flushed before another region queues its own.
ListBase g_strings = {nullptr, nullptr};

// Frames per second, for example 30 / 1.001 = 29.97. Callers divide by the result, so a missing
// scene, a zero base or a rate that is not positive gives 1.
float frame_rate(const Scene *scene)
{
  if (!scene || scene->r.frs_sec_base == 0.0f) {
    return 1.0f;
  }
  const float fps = float(scene->r.frs_sec) / scene->r.frs_sec_base;
  return fps > 0.0f ? fps : 1.0f;
}

int min_grid_size() { return QKE_userdef.v2d_min_gridsize; }

// Opens and closes its own primitive, so it must not be called between glBegin and glEnd. The line
// takes the current colour.
void line(float x1, float y1, float x2, float y2)
{
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

// NaN fails the first comparison, so it is rejected along with zero, negative and infinite values.
bool finite_positive(float value) { return value > 0.0f && std::isfinite(value); }

/* The number form of the animation editors' formatter: whole numbers when decimals is
 * positive, else 1 - decimals decimals. */
void number_write(char *buf, int len, int decimals, float value)
{
  if (decimals > 0) {
    // Adding 0.375 absorbs the small error of a repeatedly added step: 2.9999 gives 3, while 2.6
    // still gives 2.
    std::snprintf(buf, size_t(len), "%d", int(std::floor(value + 0.375f)));
  }
  else {
    // Zero decimals prints one digit after the point and -2 prints three.
    std::snprintf(buf, size_t(len), "%.*f", 1 - decimals, double(value));
  }
}

// Returns false and leaves the buffer alone when no formatter is installed; the label functions
// empty the buffer beforehand.
bool timecode_write(char *buf, int len, const Scene *scene, int decimals, float value)
{
  if (!UI_view2d_hooks.timecode_write) {
    return false;
  }
  UI_view2d_hooks.timecode_write(buf, len, scene, decimals, value);
  return true;
}

void degree_append(char *buf, int len)
{
  const size_t n = std::strlen(buf);
  // Needs room for the sign and the terminator; a full buffer keeps its text without the sign.
  if (n + 1 < size_t(len)) {
    buf[n] = char(0xBA);
    buf[n + 1] = '\0';
  }
}

/* A horizontal-scale label centred by its unit's rule at pos; false when the unit has none. */
bool horizontal_label(const Scene *scene, int unit, int decimals, float value, float pos,
                      char *buf, int len, float *r_x)
{
  buf[0] = '\0';
  switch (unit) {
    case V2D_UNIT_SECONDS:
      // The value is in frames here, so it is divided by the rate to get seconds. The label then
      // moves left 3 pixels per byte, 15 pixels for a text of five bytes.
      if (!timecode_write(buf, len, scene, decimals, value / frame_rate(scene))) {
        return false;
      }
      *r_x = pos - 3.0f * float(std::strlen(buf));
      return true;
    case V2D_UNIT_FRAMES:
    case V2D_UNIT_VALUES:
      // Centred with 4 pixels per byte, so "250" starts 12 pixels left of its line.
      number_write(buf, len, decimals, value);
      *r_x = pos - 4.0f * float(std::strlen(buf));
      return true;
    case V2D_UNIT_DEGREES:
      // The view holds tens of degrees: 9 is shown as 90. The value grows tenfold, so it needs one
      // digit less after the point, which is what decimals + 1 gives.
      number_write(buf, len, decimals + 1, value * 10.0f);
      degree_append(buf, len);
      *r_x = pos;
      return true;
    case V2D_UNIT_SECONDSSEQ: {
      const float fps = frame_rate(scene);
      const float s = value / fps;
      const float whole = std::floor(s);
      // Puts the left-over frames behind the point as hundredths. At 25 frames per second, frame
      // 60 is 2.4 seconds; 0.4 * 25 / 100 = 0.1, so with two digits it reads 2.10, 2 seconds and
      // 10 frames.
      number_write(buf, len, decimals, whole + (s - whole) * fps / 100.0f);
      *r_x = pos - 4.0f * float(std::strlen(buf));
      return true;
    }
    default:
      return false;
  }
}

// Unlike the horizontal scale, seconds are passed on undivided and an unlisted unit is written as
// a plain number, so false can only come from a missing timecode formatter.
bool vertical_label(const Scene *scene, int unit, int decimals, float value, char *buf, int len)
{
  buf[0] = '\0';
  switch (unit) {
    case V2D_UNIT_SECONDS:
      return timecode_write(buf, len, scene, decimals, value);
    case V2D_UNIT_DEGREES:
      number_write(buf, len, decimals + 1, value * 10.0f);
      degree_append(buf, len);
      return true;
    case V2D_UNIT_TIME:
      number_write(buf, len, decimals + 1, value * 10.0f);
      return true;
    default:
      number_write(buf, len, decimals, value);
      return true;
  }
}

/* Clamped before the conversion so that a far-off view cannot overflow an int. */
int bar_position(int start, float length, float f)
{
  // std::clamp would hand NaN through, and converting NaN to int is undefined.
  if (std::isnan(f)) {
    f = 0.0f;
  }
  // The range reaches one bar length past both ends, so that the caller can still see that a
  // position is off the bar. From 100 over a length of 200, 0.25 gives 150 and 50 gives 500.
  return int(float(start) + std::clamp(f, -1.0f, 2.0f) * length);
}

/* A handle along a bar from start to end for the part f1..f2 of the content; at least 12 pixels
 * long and inside the bar. */
void handle_place(int start, int end, float f1, float f2, int *r_lo, int *r_hi)
{
  const float length = float(end - start);
  // A view edge at or past the content's edge snaps to the exact end of the bar, free of float
  // rounding.
  int lo = f1 <= 0.0f ? start : bar_position(start, length, f1);
  int hi = f2 >= 1.0f ? end : bar_position(start, length, f2);
  // The ends cross when the view lies wholly outside the content. On a bar 0..100 with f1 = 1.5
  // and f2 = 2, lo is 150 and hi is 100, so both become 100 and the minimum length below turns
  // them into 88..100.
  if (lo > hi) {
    lo = hi;
  }
  // The handle grows upwards first and is then pushed back inside: 50..52 becomes 50..62, and a
  // view before the content ends up at 0..12. This relies on a bar of at least 12 pixels, which
  // the scroller computation ensures.
  if (hi - lo < V2D_HANDLE_MIN) {
    hi = lo + V2D_HANDLE_MIN;
    hi = std::max(hi, start + V2D_HANDLE_MIN);
    hi = std::min(hi, end);
    if (lo < start) {
      lo = start;
    }
    else if (lo > end - V2D_HANDLE_MIN) {
      lo = end - V2D_HANDLE_MIN;
    }
  }
  *r_lo = lo;
  *r_hi = hi;
}

// Null when the theme list is empty; the bars are then left out and the scales are still drawn.
const bTheme *first_theme() { return static_cast<const bTheme *>(QKE_userdef.themes.first); }

} // namespace

/* Grid step: the raw step's power of ten and mantissa, the mantissa rounded up to the next of
 * 1, 2, 5 (0.2, 0.5, 1 below 1), the decimals raised with the rounding. */
void UI_view2d_grid_step(float *step, int *decimals, int unit)
{
  const float s = *step;
  // The logarithm of such a step would be infinite or NaN and could not become an int, so the step
  // stays as it is.
  if (!finite_positive(s)) {
    *decimals = 0;
    return;
  }
  const float l = std::log10(s);
  // Truncates towards zero, so a step below 1 gets a mantissa between 0.1 and 1. For 0.03 the
  // power is -1 and the mantissa 0.3, which rounds to 0.5: the step is 0.05 and decimals -1 prints
  // two digits.
  int d = int(l);
  float r = std::pow(10.0f, l - float(d));
  if (l < 0.0f) {
    r = r < 0.2f ? 0.2f : (r < 0.5f ? 0.5f : 1.0f);
    *step = r * std::pow(10.0f, float(d));
    // Frames are not divided, so a finer step becomes one whole frame.
    if (unit == V2D_UNIT_FRAMES) {
      *step = 1.0f;
      d++;
    }
    else if (r == 1.0f) {
      // A mantissa of 1 reaches the next power of ten and needs one digit less: 0.07 becomes 0.1
      // with decimals 0.
      d++;
    }
  }
  else {
    // There is no 1 here, so a step of 1 goes to 2. A step of 30 becomes 50 with decimals 2, and
    // 70 becomes 100 with decimals 3; both print as whole numbers.
    r = r < 2.0f ? 2.0f : (r < 5.0f ? 5.0f : 10.0f);
    *step = r * std::pow(10.0f, float(d));
    d += r == 10.0f ? 2 : 1;
  }
  *decimals = d;
}

// An axis is computed when neither its unit nor its clamp is the dummy value, and with no such
// axis the result is null. The caller owns the result and frees it with UI_view2d_grid_release.
View2DGrid *UI_view2d_grid_compute(const bContext *C, const View2D *v2d, int xunits, int xclamp,
                                   int yunits, int yclamp, int /*winx*/, int winy)
{
  const bool do_x = xunits != V2D_ARG_DUMMY && xclamp != V2D_ARG_DUMMY;
  const bool do_y = yunits != V2D_ARG_DUMMY && yclamp != V2D_ARG_DUMMY;
  if (!do_x && !do_y) {
    return nullptr;
  }
  // Zeroed memory leaves the step of an axis that was not asked for at 0, which the scale drawing
  // takes as nothing to draw.
  auto *grid = MEM_calloc_struct<View2DGrid>("View2DGrid");
  const Scene *scene = C ? CTX_get_scene(C) : nullptr;
  // Seconds are rounded in hundredths of a second instead of frames; sd is the number of frames in
  // one of these, 0.25 at 25 frames per second.
  const float sd = xunits == V2D_UNIT_SECONDS ? 0.01f * frame_rate(scene) : 1.0f;
  const float space = float(min_grid_size());
  const rctf &cur = v2d->cur;

  if (do_x) {
    const float pixels = float(v2d->mask.xmax - v2d->mask.xmin);
    // View units covered by the smallest allowed gap. With 200 units on 400 pixels and a gap of 35
    // it is 17.5, rounded up to 20, so the lines stand 40 pixels apart. Rounding up keeps them
    // from getting closer than the gap.
    grid->step_x = view2d_width(cur) * space / (pixels * sd);
    UI_view2d_grid_step(&grid->step_x, &grid->decimals_x, xunits);
    // Back to frames. In the same view at 25 frames per second, 17.5 / 0.25 = 70 rounds to 100,
    // which makes 25 frames, one full second.
    grid->step_x *= sd;
    if (xclamp == V2D_GRID_CLAMP) {
      grid->step_x = std::max(grid->step_x, 0.1f);
      // Lowering decimals asks for more digits; the floor of -2 stops at three after the point.
      grid->decimals_x = std::max(grid->decimals_x - 2, -2);
    }
  }
  if (do_y) {
    // The height comes from the caller and not from the mask, so a scale can fit its step to the
    // length of its bar.
    grid->step_y = view2d_height(cur) * space / float(winy);
    UI_view2d_grid_step(&grid->step_y, &grid->decimals_y, yunits);
    if (yclamp == V2D_GRID_CLAMP) {
      grid->step_y = std::max(grid->step_y, 1.0f);
      grid->decimals_y = std::max(grid->decimals_y, 1);
    }
  }

  grid->first_x = cur.xmin;
  if (do_x && finite_positive(grid->step_x)) {
    const float xmin = cur.xmin / sd;
    // Starts on a multiple of the step at or before the view's edge. std::fmod keeps the sign of
    // xmin, so a negative edge rounds towards zero and needs one step more: with step 20, 37 gives
    // 20, while -37 gives -20 and then -40.
    grid->first_x = sd * (xmin - std::fmod(xmin, grid->step_x / sd));
    if (cur.xmin < 0.0f) {
      grid->first_x -= grid->step_x;
    }
  }
  grid->first_y = cur.ymin;
  if (do_y && finite_positive(grid->step_y)) {
    grid->first_y = cur.ymin - std::fmod(cur.ymin, grid->step_y);
    if (cur.ymin < 0.0f) {
      grid->first_y -= grid->step_y;
    }
  }
  return grid;
}

// Draws in view units and expects the view's own projection to be set. A null grid draws nothing.
void UI_view2d_grid_paint(const bContext * /*C*/, const View2D *v2d, const View2DGrid *grid,
                          int flag)
{
  if (!grid) {
    return;
  }
  const rctf &cur = v2d->cur;
  // The preference may be zero, and the line counts divide by it.
  const int space = std::max(min_grid_size(), 1);
  if (flag & V2D_VERTICAL_LINES) {
    const int n = (v2d->mask.xmax - v2d->mask.xmin + 1) / space;
    float x = grid->first_x;
    UI_theme_color_apply(THC_GRID);
    for (int i = 0; i < n; i++, x += grid->step_x) {
      line(x, grid->first_y, x, cur.ymax);
    }
    // The loop left x one step past its last line. Half a step back and then walking down puts the
    // lighter lines midway: lines at 0, 20 and 40 leave x at 60, and the lighter ones follow at
    // 50, 30, 10 and on past the start.
    x -= 0.5f * grid->step_x;
    UI_theme_color_apply_shade(THC_GRID, 16);
    for (int i = 0; i < n + 2; i++, x -= grid->step_x) {
      line(x, grid->first_y, x, cur.ymax);
    }
  }
  if (flag & V2D_HORIZONTAL_LINES) {
    const int n = (v2d->mask.ymax - v2d->mask.ymin + 1) / space;
    float y = grid->first_y;
    UI_theme_color_apply(THC_GRID);
    for (int i = 0; i < n + 1; i++, y += grid->step_y) {
      line(grid->first_x, y, cur.xmax, y);
    }
    y -= 0.5f * grid->step_y;
    if (flag & V2D_HORIZONTAL_FINELINES) {
      UI_theme_color_apply_shade(THC_GRID, 16);
      for (int i = 0; i < n + 1; i++, y -= grid->step_y) {
        line(grid->first_x, y, cur.xmax, y);
      }
    }
  }
  // Drawn after the grid so that the axes cover the lines they coincide with.
  if (flag & (V2D_HORIZONTAL_AXIS | V2D_VERTICAL_AXIS)) {
    UI_theme_color_apply_shade(THC_GRID, -50);
    if (flag & V2D_HORIZONTAL_AXIS) {
      line(cur.xmin, 0.0f, cur.xmax, 0.0f);
    }
    if (flag & V2D_VERTICAL_AXIS) {
      line(0.0f, cur.ymin, 0.0f, cur.ymax);
    }
  }
}

void UI_view2d_grid_steps_get(const View2DGrid *grid, float *r_dx, float *r_dy)
{
  if (r_dx) {
    *r_dx = grid ? grid->step_x : 0.0f;
  }
  if (r_dy) {
    *r_dy = grid ? grid->step_y : 0.0f;
  }
}

void UI_view2d_grid_release(View2DGrid *grid)
{
  if (grid) {
    MEM_free_block(grid);
  }
}

void UI_view2d_constant_grid_paint(const bContext * /*C*/, const View2D *v2d)
{
  const rctf &cur = v2d->cur;
  constexpr float step = 25.0f;
  /* Bounded so that a view far from the origin cannot spin on steps the floats lose. */
  const float first_x = cur.xmin - std::fmod(cur.xmin, step);
  // Rounds towards zero: from -30 it starts at -25, the first line inside the view, and from 30 at
  // 25, just outside it.
  const float first_y = cur.ymin - std::fmod(cur.ymin, step);
  UI_theme_color_apply_shade(THC_BACK, -10);
  glBegin(GL_LINES);
  // From about 537 million on, neighbouring floats are 64 apart, so adding 25 gives x back. The
  // second condition ends the loop there.
  for (float x = first_x; x < cur.xmax && x + step != x; x += step) {
    glVertex2f(x, cur.ymin);
    glVertex2f(x, cur.ymax);
  }
  for (float y = first_y; y < cur.ymax && y + step != y; y += step) {
    glVertex2f(cur.xmin, y);
    glVertex2f(cur.xmax, y);
  }
  glEnd();
  UI_theme_color_apply_shade(THC_BACK, -18);
  line(0.0f, cur.ymin, 0.0f, cur.ymax);
  line(cur.xmin, 0.0f, cur.xmax, 0.0f);
}

// Bar rectangles and handle ends are in region pixels. Besides filling the result, which the
// caller releases, this sets or clears the full-range bits in v2d->scroll that painting and the
// scroller operator read afterwards.
View2DScrollers *UI_view2d_scrollers_compute(const bContext *C, View2D *v2d, int xunits,
                                             int xclamp, int yunits, int yclamp)
{
  auto *sc = MEM_calloc_struct<View2DScrollers>("View2DScrollers");
  const int scroll = view2d_visible_scroll(v2d);
  rcti &vert = sc->vert_bar;
  rcti &hor = sc->hor_bar;
  vert = v2d->vert;
  hor = v2d->hor;

  if (scroll & V2D_SCROLL_LEFT) {
    vert.xmin += V2D_BAR_INSET;
  }
  else {
    vert.xmax -= V2D_BAR_INSET;
  }
  vert.ymin += V2D_BAR_INSET;
  vert.ymax -= V2D_BAR_INSET;
  // Keeps the bar as long as the shortest handle, by moving its lower end.
  if (vert.ymax - vert.ymin < V2D_HANDLE_MIN) {
    vert.ymin = vert.ymax - V2D_HANDLE_MIN;
  }
  hor.xmin += V2D_BAR_INSET;
  hor.xmax -= V2D_BAR_INSET;
  if (scroll & V2D_SCROLL_BOTTOM) {
    hor.ymin += V2D_BAR_INSET;
  }
  else {
    hor.ymax -= V2D_BAR_INSET;
  }
  if (hor.xmax - hor.xmin < V2D_HANDLE_MIN) {
    hor.xmin = hor.xmax - V2D_HANDLE_MIN;
  }

  const rctf &tot = v2d->tot;
  const rctf &cur = v2d->cur;
  if (view2d_has_horizontal_bar(scroll)) {
    float tw = view2d_width(tot);
    // Content without width would divide by zero.
    if (tw == 0.0f) {
      tw = 1.0f;
    }
    // Edges of the view as fractions of the content: a view of 50..150 in content 0..200 gives
    // 0.25 and 0.75.
    const float f1 = (cur.xmin - tot.xmin) / tw;
    const float f2 = (cur.xmax - tot.xmin) / tw;
    handle_place(hor.xmin, hor.xmax, f1, f2, &sc->hor_handle_lo, &sc->hor_handle_hi);
    // Views without keeptot keep their full-range bits as they were.
    if (v2d->keeptot) {
      if (f1 <= 0.0f && f2 >= 1.0f) {
        v2d->scroll |= V2D_SCROLL_HORIZONTAL_FULLR;
        sc->hor_handle_spans = 1;
      }
      else {
        v2d->scroll &= ~V2D_SCROLL_HORIZONTAL_FULLR;
      }
    }
  }
  if (view2d_has_vertical_bar(scroll)) {
    float th = view2d_height(tot);
    if (th == 0.0f) {
      th = 1.0f;
    }
    const float f1 = (cur.ymin - tot.ymin) / th;
    const float f2 = (cur.ymax - tot.ymin) / th;
    handle_place(vert.ymin, vert.ymax, f1, f2, &sc->vert_handle_lo, &sc->vert_handle_hi);
    if (v2d->keeptot) {
      if (f1 <= 0.0f && f2 >= 1.0f) {
        v2d->scroll |= V2D_SCROLL_VERTICAL_FULLR;
        sc->vert_handle_spans = 1;
      }
      else {
        v2d->scroll &= ~V2D_SCROLL_VERTICAL_FULLR;
      }
    }
  }

  // Without a visible scale sc->grid stays null, and painting checks for that.
  if (scroll & (V2D_SCROLL_SCALE_VERTICAL | V2D_SCROLL_SCALE_HORIZONTAL)) {
    sc->x_scale_unit = short(xunits);
    sc->x_scale_clamp = short(xclamp);
    sc->y_scale_unit = short(yunits);
    sc->y_scale_clamp = short(yclamp);
    sc->grid = UI_view2d_grid_compute(C, v2d, xunits, xclamp, yunits, yclamp,
                                      hor.xmax - hor.xmin, vert.ymax - vert.ymin);
  }
  return sc;
}

// Writes through sc->grid although sc is const, so the doubled step and the changed decimals stay
// in the grid after the call.
static void horizontal_scale_draw(const Scene *scene, const View2D *v2d,
                                  const View2DScrollers *sc)
{
  View2DGrid &grid = *sc->grid;
  const rcti &bar = sc->hor_bar;
  const float length = float(bar.xmax - bar.xmin);
  const float curwidth = view2d_width(v2d->cur);
  if (sc->x_scale_clamp == V2D_GRID_CLAMP) {
    // Doubles a fine step until it is about one unit: 0.1, 0.2, 0.4, 0.8, 1.6. A zero step would
    // never grow, hence the first condition.
    while (finite_positive(grid.step_x) && grid.step_x < 0.9999f) {
      grid.step_x *= 2.0f;
    }
  }
  if (sc->x_scale_unit == V2D_UNIT_FRAMES) {
    grid.decimals_x = 1;
  }
  // Pixels between labels: a step of 20 in a view 200 wide on a 400-pixel bar gives 40.
  const float dfac = grid.step_x / curwidth * length;
  // Written as a negation so that NaN leaves as well.
  if (!(dfac > 0.0f)) {
    return;
  }
  float pos = float(bar.xmin) + (grid.first_x - v2d->cur.xmin) / curwidth * length;
  float value = grid.first_x;
  UI_theme_color_apply(THC_TEXT);
  char text[64];
  // The first label may lie left of the bar, so positions are walked from there and labels within
  // 10 pixels of either end are skipped.
  for (int i = 0; i < V2D_LABEL_MAX && pos < float(bar.xmax - 10); i++) {
    if (pos >= float(bar.xmin + 10)) {
      float x = pos;
      if (horizontal_label(scene, sc->x_scale_unit, grid.decimals_x, value, pos, text,
                           sizeof(text), &x)) {
        QVF_text_draw_default_font(x, float(bar.ymin + 2), 0.0f, text);
      }
    }
    pos += dfac;
    value += grid.step_x;
  }
}

static void vertical_scale_draw(const Scene *scene, const View2D *v2d, const View2DScrollers *sc)
{
  const View2DGrid &grid = *sc->grid;
  const rcti &bar = sc->vert_bar;
  // The lowest V2D_SCROLL_WIDTH pixels are left out of the scale, and pos below starts after them.
  const float length = float(bar.ymax - bar.ymin - V2D_SCROLL_WIDTH);
  const float curheight = view2d_height(v2d->cur);
  const float dfac = grid.step_y / curheight * length;
  if (!(dfac > 0.0f)) {
    return;
  }
  float pos = float(bar.ymin + V2D_SCROLL_WIDTH) +
              (grid.first_y - v2d->cur.ymin) / curheight * length;
  // Clamped scales put each label midway between two lines.
  if (sc->y_scale_clamp == V2D_GRID_CLAMP) {
    pos += 0.5f * dfac;
  }
  float value = grid.first_y;
  UI_theme_color_apply(THC_TEXT);
  QVF_rotation_set_default_font(90.0f);
  QVF_option_enable_default_font(QVF_ROTATION);
  char text[64];
  for (int i = 0; i < V2D_LABEL_MAX && pos < float(bar.ymax - 10); i++) {
    if (pos >= float(bar.ymin + 10) &&
        vertical_label(scene, sc->y_scale_unit, grid.decimals_y, value, text, sizeof(text))) {
      QVF_text_draw_default_font(float(bar.xmax - 2), pos, 0.0f, text);
    }
    pos += dfac;
    value += grid.step_y;
  }
  // The default font is shared, so later text would come out rotated if this stayed on.
  QVF_option_disable_default_font(QVF_ROTATION);
}

void UI_view2d_scrollers_paint(const bContext *C, const View2D *v2d,
                               const View2DScrollers *scrollers)
{
  const int scroll = view2d_visible_scroll(v2d);
  const bTheme *theme = first_theme();
  const Scene *scene = C ? CTX_get_scene(C) : nullptr;
  const View2DScrollers &sc = *scrollers;

  if (view2d_has_horizontal_bar(scroll)) {
    // Content that fits entirely hides the bar, while its scale is still drawn below.
    if (theme && !(scroll & V2D_SCROLL_HORIZONTAL_FULLR)) {
      uiWidgetColors colors = theme->tui.wcol_scroll;
      const rcti handle = {sc.hor_handle_lo, sc.hor_handle_hi, sc.hor_bar.ymin, sc.hor_bar.ymax};
      int state = 0;
      if (v2d->scroll_ui & V2D_SCROLL_H_ACTIVE) {
        state |= SCROLL_HANDLE_PRESSED;
      }
      // The ends are marked for zooming under the same lock and scale conditions with which
      // scroller_invoke lets them be dragged, and only on a handle longer than the minimum.
      if (!(v2d->keepzoom & V2D_LOCKZOOM_X) && (scroll & V2D_SCROLL_SCALE_HORIZONTAL) &&
          sc.hor_handle_hi - sc.hor_handle_lo > V2D_HANDLE_MIN) {
        state |= SCROLL_HANDLE_ENDS;
      }
      UI_scroll_bar_draw(&colors, &sc.hor_bar, &handle, state);
    }
    if ((scroll & V2D_SCROLL_SCALE_HORIZONTAL) && sc.grid) {
      horizontal_scale_draw(scene, v2d, &sc);
    }
  }
  if (view2d_has_vertical_bar(scroll)) {
    if (theme && !(scroll & V2D_SCROLL_VERTICAL_FULLR)) {
      uiWidgetColors colors = theme->tui.wcol_scroll;
      const rcti handle = {sc.vert_bar.xmin, sc.vert_bar.xmax, sc.vert_handle_lo,
                           sc.vert_handle_hi};
      int state = 0;
      if (v2d->scroll_ui & V2D_SCROLL_V_ACTIVE) {
        state |= SCROLL_HANDLE_PRESSED;
      }
      if (!(v2d->keepzoom & V2D_LOCKZOOM_Y) && (scroll & V2D_SCROLL_SCALE_VERTICAL) &&
          sc.vert_handle_hi - sc.vert_handle_lo > V2D_HANDLE_MIN) {
        state |= SCROLL_HANDLE_ENDS;
      }
      UI_scroll_bar_draw(&colors, &sc.vert_bar, &handle, state);
    }
    if ((scroll & V2D_SCROLL_SCALE_VERTICAL) && sc.grid) {
      vertical_scale_draw(scene, v2d, &sc);
    }
  }
}

// The grid goes first because its pointer is stored in the block freed next.
void UI_view2d_scrollers_release(View2DScrollers *scrollers)
{
  if (!scrollers) {
    return;
  }
  UI_view2d_grid_release(scrollers->grid);
  MEM_free_block(scrollers);
}

static View2DString *string_append(const char *text)
{
  auto *entry = MEM_calloc_struct<View2DString>("View2DString");
  // Copies at most 127 bytes; the zeroed entry supplies the terminator. A null text becomes an
  // empty string.
  std::strncpy(entry->text, text ? text : "", sizeof(entry->text) - 1);
  glGetFloatv(GL_CURRENT_COLOR, entry->color);
  QVI_list_push_back(&g_strings, entry);
  return entry;
}

void UI_view2d_deferred_text_add(const View2D *v2d, float x, float y, const char *text)
{
  short rx = 0;
  short ry = 0;
  UI_view2d_to_region_clipped(v2d, x, y, &rx, &ry);
  // Tested before anything is allocated, so a point outside the region leaves no entry.
  if (rx == UI_VIEW2D_CLIPPED || ry == UI_VIEW2D_CLIPPED) {
    return;
  }
  View2DString *entry = string_append(text);
  entry->region_pos[0] = rx;
  entry->region_pos[1] = ry;
}

// No clipping test here: a rectangle partly outside the region is still queued.
void UI_view2d_deferred_text_add_rect(const View2D *v2d, const rctf *rect, const char *text)
{
  View2DString *entry = string_append(text);
  UI_view2d_to_region_coords(v2d, rect->xmin, rect->ymin, &entry->region_rect.xmin,
                             &entry->region_rect.ymin);
  UI_view2d_to_region_coords(v2d, rect->xmax, rect->ymax, &entry->region_rect.xmax,
                             &entry->region_rect.ymax);
}

void UI_view2d_deferred_text_flush(ARegion *region)
{
  if (!g_strings.first) {
    return;
  }
  // The stored positions are region pixels, so the projection has to change before the first
  // string.
  if (region && WM_draw_hooks.region_pixelspace) {
    WM_draw_hooks.region_pixelspace(region);
  }
  for (auto *entry = static_cast<View2DString *>(g_strings.first); entry; entry = entry->next) {
    glColor3fv(entry->color);
    const rcti &r = entry->region_rect;
    // Empty width marks a string queued by point.
    if (r.xmin == r.xmax) {
      QVF_text_draw_default_font(float(entry->region_pos[0]), float(entry->region_pos[1]), 0.0f,
                                 entry->text);
      continue;
    }
    // Measured on a fixed sample, so the baseline does not depend on the letters of each text.
    const float text_height = QVF_text_height_default_font("28");
    // Centres the text vertically: a rectangle 20 high and a text 9 high give 5.5, rounded up to
    // 6. Text taller than its rectangle still starts 1 pixel above the lower edge.
    const int offset = std::max(
        int(std::ceil((float(r.ymax - r.ymin) - text_height) * 0.5f)), 1);
    QVF_clipping_set_default_font(float(r.xmin - 4), float(r.ymin - 4), float(r.xmax + 4),
                                  float(r.ymax + 4));
    QVF_option_enable_default_font(QVF_CLIPPING);
    QVF_text_draw_default_font(float(r.xmin), float(r.ymin + offset), 0.0f, entry->text);
    QVF_option_disable_default_font(QVF_CLIPPING);
  }
  // Empties the list, so the next region starts without these strings.
  QVI_list_free_links(&g_strings);
}
