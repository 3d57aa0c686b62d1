/* Histogram, waveform and vectorscope buttons: statistics computed beforehand by the kernel's
 * colour tools, drawn on a dark translucent backdrop clipped to the scope, with a resize grip
 * below. */
#include "UI_draw.h"

#include "interface_draw.h"

#include "QVF_api.h"
#include "QVI_math_color.h"
#include "UI_glutil.h"
#include "UI_interface.h"
#include "colortools_types.h"
#include "interface_widget_shape.h"
#include "rect_types.h"
#include "screen_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr float k_grid_alpha = 0.08f;

// The scope is inset by one pixel at the sides and top but by 11 at the bottom, which leaves a
// strip for the resize grip. With ymin 100 the scope starts at 111, and the grip lines, drawn 4 to
// 8 units below that, land at 107 to 103, still inside the widget.
rctf scope_rect(const rcti *rect)
{
  return {float(rect->xmin) + 1.0f, float(rect->xmax) - 1.0f, float(rect->ymin) + 11.0f,
          float(rect->ymax) - 1.0f};
}

/* Backdrop, then the scissor box on it in window coordinates; the viewport is saved. */
void scope_backdrop_begin(const ARegion *region, const rctf &r, GLint viewport[4])
{
  // Leaves blending enabled and the scissor box narrowed, so each caller finishes with
  // UI_scope_frame_draw and then turns blending off.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  UI_roundbox_corners_set(ROUND_ALL);
  glColor4f(0.0f, 0.0f, 0.0f, 0.3f);
  UI_roundbox_draw(GL_POLYGON, r.xmin - 1.0f, r.ymin - 1.0f, r.xmax + 1.0f, r.ymax + 1.0f, 3.0f);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int wx = region ? region->winrct.xmin : 0, wy = region ? region->winrct.ymin : 0;
  // The scissor box takes window pixels while r is relative to the region, hence the added region
  // corner; without a region r is used as it stands. The two extra pixels take in the backdrop's
  // one-pixel border.
  glScissor(wx + int(r.xmin - 1.0f), wy + int(r.ymin - 1.0f), int(r.xmax - r.xmin + 2.0f),
            int(r.ymax - r.ymin + 2.0f));
}

void grid_color(void) { glColor4f(1.0f, 1.0f, 1.0f, k_grid_alpha); }

// Expects x and y packed in pairs, so points must hold at least 2 * count floats. Colour, blending
// and matrix are the caller's business: the waveform and vectorscope scale their normalised points
// through the matrix.
void points_draw(const float *points, int count)
{
  glBegin(GL_POINTS);
  for (int i = 0; i < count; i++) {
    glVertex2fv(points + 2 * i);
  }
  glEnd();
}

/* A min/max mark at x for channel c, clamped into the scope's height. */
void minmax_line(const rctf &r, float x, float yofs, float h, const float minmax[2])
{
  // Readings outside 0..1 would put the mark outside the scope. With the scope from 11 to 111,
  // yofs 12 and h 98, a minimum of -0.2 gives -7.6 and is held at 11.
  const float y1 = std::clamp(yofs + h * minmax[0], r.ymin, r.ymax);
  const float y2 = std::clamp(yofs + h * minmax[1], r.ymin, r.ymax);
  UI_gl_line_2f(x, y1, x, y2);
}

// The angle is in radians, counterclockwise from the right. The amplitude is a fraction of the
// full diameter, so 0.5 lies on the outermost ring and not 1.
void polar_vertex(float cx, float cy, float diam, float amplitude, float angle)
{
  glVertex2f(cx + diam * amplitude * std::cos(angle), cy + diam * amplitude * std::sin(angle));
}

float deg(float degrees) { return degrees * float(M_PI / 180.0); }

} // namespace

void UI_scope_frame_draw(const int viewport[4], const rctf *r)
{
  // The scissor box has to be widened to the viewport before anything is drawn here: it ends one
  // pixel below the scope, and the grip lies 4 to 8 units below.
  glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  // The waveform and vectorscope come here with additive blending still set, under which the dark
  // lines would add nothing.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const float cx = (r->xmin + r->xmax) / 2.0f;
  // Each dark line sits one unit above a light one (4 over 5, 7 over 8), which makes the two grip
  // ridges look embossed.
  glColor4f(0.0f, 0.0f, 0.0f, 0.25f);
  UI_gl_line_2f(cx - 9.0f, r->ymin - 4.0f, cx + 9.0f, r->ymin - 4.0f);
  UI_gl_line_2f(cx - 9.0f, r->ymin - 7.0f, cx + 9.0f, r->ymin - 7.0f);
  glColor4f(1.0f, 1.0f, 1.0f, 0.25f);
  UI_gl_line_2f(cx - 9.0f, r->ymin - 5.0f, cx + 9.0f, r->ymin - 5.0f);
  UI_gl_line_2f(cx - 9.0f, r->ymin - 8.0f, cx + 9.0f, r->ymin - 8.0f);
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  UI_roundbox_draw(GL_LINE_LOOP, r->xmin - 1.0f, r->ymin, r->xmax + 1.0f, r->ymax + 1.0f, 3.0f);
}

void UI_histogram_channel_draw(float r, float g, float b, float alpha, float x, float y,
                               float width, float height, const float *data, int count)
{
  // Samples past the 256th are not read. Positions are divided by the capped count, so the curve
  // still spreads over the given width.
  count = std::min(count, 256);
  if (!data || count <= 0) {
    return;
  }
  // Additive blending lets overlapping channels mix: where red and green cover the same area it
  // turns yellow. The outline below needs ordinary blending, since black adds nothing.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glColor4f(r, g, b, alpha);
  glShadeModel(GL_FLAT);
  glBegin(GL_QUAD_STRIP);
  glVertex2f(x, y);
  glVertex2f(x, y + data[0] * height);
  for (int i = 1; i < count; i++) {
    const float px = x + float(i) * width / float(count);
    glVertex2f(px, y + data[i] * height);
    glVertex2f(px, y);
  }
  glEnd();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, 0.25f);
  glEnable(GL_LINE_SMOOTH);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < count; i++) {
    glVertex2f(x + float(i) * width / float(count), y + data[i] * height);
  }
  glEnd();
  glDisable(GL_LINE_SMOOTH);
}

void widget_histogram_draw(ARegion *region, uiBut *but, const uiWidgetColors * /*colors*/,
                           const rcti *rect)
{
  Histogram *hist = static_cast<Histogram *>(but->data);
  if (!hist) {
    return;
  }
  const rctf r = scope_rect(rect);
  // The stored ymax zooms the height, and grid and data share it. For a scope 100 high and ymax 2,
  // h is 200: a value of 0.5 touches the top, the second grid line lies there too, and the third,
  // at 150, falls outside the scissor box.
  const float w = r.xmax - r.xmin, h = (r.ymax - r.ymin) * hist->ymax;
  GLint viewport[4];
  scope_backdrop_begin(region, r, viewport);
  grid_color();
  for (int i = 1; i <= 3; i++) {
    UI_gl_line_2f(r.xmin, r.ymin + float(i) / 4.0f * h, r.xmax, r.ymin + float(i) / 4.0f * h);
    UI_gl_line_2f(r.xmin + float(i) / 4.0f * w, r.ymin, r.xmin + float(i) / 4.0f * w, r.ymax);
  }
  const int count = hist->x_resolution;
  auto channel = [&](float cr, float cg, float cb, const float *data) {
    UI_histogram_channel_draw(cr, cg, cb, 0.75f, r.xmin, r.ymin, w, h, data, count);
  };
  // Mode 0 draws luma, 1 the three channels over each other, 2 to 4 a single one; another value
  // leaves just the grid and frame.
  switch (hist->mode) {
    case 0:
      channel(1.0f, 1.0f, 1.0f, hist->data_luma);
      break;
    case 1:
      channel(1.0f, 0.0f, 0.0f, hist->data_r);
      channel(0.0f, 1.0f, 0.0f, hist->data_g);
      channel(0.0f, 0.0f, 1.0f, hist->data_b);
      break;
    case 2:
      channel(1.0f, 0.0f, 0.0f, hist->data_r);
      break;
    case 3:
      channel(0.0f, 1.0f, 0.0f, hist->data_g);
      break;
    case 4:
      channel(0.0f, 0.0f, 1.0f, hist->data_b);
      break;
    default:
      break;
  }
  UI_scope_frame_draw(viewport, &r);
  glDisable(GL_BLEND);
}

/* Waveform: luma or three channels side by side, with a 0..100 scale and broadcast limits. */

void widget_waveform_draw(ARegion *region, uiBut *but, const uiWidgetColors * /*colors*/,
                          const rcti *rect)
{
  Scopes *scopes = static_cast<Scopes *>(but->data);
  if (!scopes) {
    return;
  }
  // Drawing writes to the stored settings here: a factor below one half, such as a zeroed one,
  // becomes 0.98 and stays so.
  if (scopes->wavefrm_yfac < 0.5f) {
    scopes->wavefrm_yfac = 0.98f;
  }
  const rctf r = scope_rect(rect);
  const float scope_h = r.ymax - r.ymin;
  // The seven units kept free on the right hold the min/max marks, which go at w + 2, w + 4 and w
  // + 6.
  const float w = r.xmax - r.xmin - 7.0f;
  const float h = scope_h * scopes->wavefrm_yfac;
  // Centres the trace vertically: a scope 100 high with factor 0.98 gives h 98 and one unit of
  // margin at either end.
  const float yofs = r.ymin + (scope_h - h) / 2.0f;
  const float w3 = w / 3.0f;
  const float alpha = scopes->wavefrm_alpha * scopes->wavefrm_alpha;
  const int mode = scopes->wavefrm_mode;

  GLint viewport[4];
  scope_backdrop_begin(region, r, viewport);
  for (int i = 0; i <= 5; i++) {
    const float y = yofs + float(i) / 5.0f * h;
    // Colour and blending are set again on each turn, so the lines don't depend on the state in
    // which the text drawing leaves them.
    grid_color();
    UI_gl_line_2f(r.xmin + 22.0f, y, r.xmax + 1.0f, y);
    char label[8];
    std::snprintf(label, sizeof(label), "%-3d", i * 20);
    QVF_text_draw_default_font(r.xmin + 1.0f, y - 5.0f, 0.0f, label);
    glEnable(GL_BLEND);
  }
  grid_color();
  if (mode != SCOPES_WAVEFRM_LUMA) {
    UI_gl_line_2f(r.xmin + w3, r.ymin, r.xmin + w3, r.ymax);
    UI_gl_line_2f(r.xmin + 2.0f * w3, r.ymin, r.xmin + 2.0f * w3, r.ymax);
  }
  UI_gl_line_2f(r.xmin + w, r.ymin, r.xmin + w, r.ymax);

  glColor4f(1.0f, 0.4f, 0.0f, 0.2f);
  // Maps a level of 0..1 to the same height as the trace and the scale.
  auto level = [&](float l) { return yofs + l * h; };
  // Video-range limits in 8-bit steps: 16 is the floor across the scope, 235 the ceiling for luma
  // in the first column, 240 the ceiling for chroma in the other two.
  if (mode == SCOPES_WAVEFRM_YCC_601 || mode == SCOPES_WAVEFRM_YCC_709) {
    UI_gl_line_2f(r.xmin + 22.0f, level(16.0f / 255.0f), r.xmax + 1.0f, level(16.0f / 255.0f));
    UI_gl_line_2f(r.xmin + 22.0f, level(235.0f / 255.0f), r.xmin + w3, level(235.0f / 255.0f));
    UI_gl_line_2f(r.xmin + 3.0f * w3, level(235.0f / 255.0f), r.xmax + 1.0f,
                  level(235.0f / 255.0f));
    UI_gl_line_2f(r.xmin + w3, level(240.0f / 255.0f), r.xmax + 1.0f, level(240.0f / 255.0f));
  }
  else if (mode == SCOPES_WAVEFRM_LUMA) {
    UI_gl_line_2f(r.xmin, level(0.075f), r.xmax + 1.0f, level(0.075f));
  }

  if (scopes->ok && scopes->waveform_1) {
    // Points add up, so crowded places grow brighter. This blend function ignores the alpha
    // channel, which is why the squared alpha setting is multiplied into the colour.
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(alpha, alpha, alpha);
    if (mode == SCOPES_WAVEFRM_LUMA) {
      glPushMatrix();
      glTranslatef(r.xmin, yofs, 0.0f);
      glScalef(w, h, 0.0f);
      points_draw(scopes->waveform_1, scopes->waveform_tot);
      glPopMatrix();
      glColor3f(0.5f, 0.5f, 0.5f);
      minmax_line(r, r.xmax - 3.0f, yofs, h, scopes->minmax[0]);
    }
    else {
      static const float rgb[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      static const float ycc[3][3] = {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}};
      const float(*col)[3] = mode == SCOPES_WAVEFRM_RGB ? rgb : ycc;
      const float *channels[3] = {scopes->waveform_1, scopes->waveform_2, scopes->waveform_3};
      glPushMatrix();
      glTranslatef(r.xmin, yofs, 0.0f);
      glScalef(w3, h, 0.0f);
      for (int k = 0; k < 3; k++) {
        if (k > 0) {
          // The translation comes after the scale by w3, so one unit moves a whole column. It also
          // happens for a channel without data, which keeps the later columns in place.
          glTranslatef(1.0f, 0.0f, 0.0f);
        }
        glColor3f(col[k][0] * alpha, col[k][1] * alpha, col[k][2] * alpha);
        if (channels[k]) {
          points_draw(channels[k], scopes->waveform_tot);
        }
      }
      glPopMatrix();
      // The marks are in pixels, so they have to wait until the matrix is popped.
      for (int k = 0; k < 3; k++) {
        glColor3f(0.75f * col[k][0], 0.75f * col[k][1], 0.75f * col[k][2]);
        minmax_line(r, r.xmin + w + 2.0f + 2.0f * float(k), yofs, h, scopes->minmax[k]);
      }
    }
  }
  UI_scope_frame_draw(viewport, &r);
  glDisable(GL_BLEND);
}

/* Vectorscope: chroma as polar points around the centre, with targets of the six primaries
 * and secondaries at 75 % and the skin-tone line. */

void UI_vectorscope_target_draw(float cx, float cy, float diam, float r, float g, float b)
{
  float y, u, v;
  QVI_color_rgb_to_yuv(r, g, b, &y, &u, &v);
  // The arctangent covers only the right half plane, so the other quadrants are corrected by hand:
  // u -0.1 and v 0.1 give -45 degrees, plus 180 makes 135. A zero u is handled apart to avoid the
  // division, and grey keeps angle 0.
  float t = 0.0f;
  if (u > 0.0f && v >= 0.0f) {
    t = std::atan(v / u);
  }
  else if (u > 0.0f && v < 0.0f) {
    t = std::atan(v / u) + float(2.0 * M_PI);
  }
  else if (u < 0.0f) {
    t = std::atan(v / u) + float(M_PI);
  }
  else if (u == 0.0f && v > 0.0f) {
    t = float(M_PI_2);
  }
  else if (u == 0.0f && v < 0.0f) {
    t = -float(M_PI_2);
  }
  const float a = std::sqrt(u * u + v * v);
  glColor4f(1.0f, 1.0f, 1.0f, 0.12f);
  glBegin(GL_LINE_STRIP);
  polar_vertex(cx, cy, diam, a + 0.0125f, t + deg(2.5f));
  polar_vertex(cx, cy, diam, a - 0.0125f, t + deg(2.5f));
  polar_vertex(cx, cy, diam, a - 0.0125f, t - deg(2.5f));
  polar_vertex(cx, cy, diam, a + 0.0125f, t - deg(2.5f));
  polar_vertex(cx, cy, diam, a + 0.0125f, t + deg(2.5f));
  glEnd();
  const float D = 0.2f * a, D2 = D / 2.0f;
  const float offset = deg(10.0f), tick = deg(5.0f);
  // Four brackets stand around the target, 20 % of its amplitude outward and inward and 10 degrees
  // to either side. For a = 0.4 the corners lie at 0.48 and 0.32, and their arms run to 0.44 and
  // 0.36, that is, towards the target.
  const float corners[4][2] = {{D, 1}, {-D, 1}, {-D, -1}, {D, -1}};
  for (const float *c : corners) {
    const float outer = a + c[0];
    const float inner = a + c[0] - (c[0] > 0 ? D2 : -D2);
    glBegin(GL_LINE_STRIP);
    polar_vertex(cx, cy, diam, inner, t + c[1] * offset);
    polar_vertex(cx, cy, diam, outer, t + c[1] * offset);
    polar_vertex(cx, cy, diam, outer, t + c[1] * tick);
    glEnd();
  }
}

void widget_vectorscope_draw(ARegion *region, uiBut *but, const uiWidgetColors * /*colors*/,
                             const rcti *rect)
{
  Scopes *scopes = static_cast<Scopes *>(but->data);
  if (!scopes) {
    return;
  }
  const rctf r = scope_rect(rect);
  const float w = r.xmax - r.xmin, h = r.ymax - r.ymin;
  const float cx = r.xmin + w / 2.0f, cy = r.ymin + h / 2.0f;
  const float diam = std::min(w, h);
  // Cubing the setting gives finer control at the faint end: 0.5 becomes 0.125.
  const float alpha = scopes->vecscope_alpha * scopes->vecscope_alpha * scopes->vecscope_alpha;

  GLint viewport[4];
  scope_backdrop_begin(region, r, viewport);
  grid_color();
  UI_gl_line_2f(cx - diam / 2.0f - 5.0f, cy, cx + diam / 2.0f + 5.0f, cy);
  UI_gl_line_2f(cx, cy - diam / 2.0f - 5.0f, cx, cy + diam / 2.0f + 5.0f);
  for (int j = 1; j <= 5; j++) {
    glBegin(GL_LINE_STRIP);
    // Steps of 15 degrees make 24 segments; 360 is included so that the strip closes.
    for (int a = 0; a <= 360; a += 15) {
      polar_vertex(cx, cy, diam, float(j) / 10.0f, deg(float(a)));
    }
    glEnd();
  }
  glColor4f(1.0f, 0.4f, 0.0f, 0.2f);
  // An angle in radians, about 123 degrees.
  const float skin = 2.1467549f;
  glBegin(GL_LINES);
  polar_vertex(cx, cy, diam, 0.1f, skin);
  polar_vertex(cx, cy, diam, 0.5f, skin);
  glEnd();
  const float targets[6][3] = {{0.75f, 0, 0}, {0.75f, 0.75f, 0}, {0, 0.75f, 0},
                               {0, 0.75f, 0.75f}, {0, 0, 0.75f}, {0.75f, 0, 0.75f}};
  for (const float *c : targets) {
    UI_vectorscope_target_draw(cx, cy, diam, c[0], c[1], c[2]);
  }
  // The vectorscope has no count of its own: its array must hold as many points as the waveforms,
  // in coordinates around the centre where 0.5 is the outer ring.
  if (scopes->ok && scopes->vecscope) {
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(alpha, alpha, alpha);
    glPushMatrix();
    glTranslatef(cx, cy, 0.0f);
    glScalef(diam, diam, 0.0f);
    points_draw(scopes->vecscope, scopes->waveform_tot);
    glPopMatrix();
  }
  UI_scope_frame_draw(viewport, &r);
  glDisable(GL_BLEND);
}
