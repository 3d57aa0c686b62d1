/* Colour fields: the HSV wheel, the squares and strips of HSV gradients, the vertical value
 * strip, and the ring cursor each draws at the current colour. */
#include "UI_draw.h"

#include "interface_draw.h"

#include "QVI_math_color.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "UI_glutil.h"
#include "UI_interface.h"
#include "interface_widget_shape.h"
#include "rect_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// Converts between a button's RGB colour and positions in a colour field, and draws the field in
// immediate-mode OpenGL. The wheel, square and strip drawers paint the field, then ask the
// matching cursor function where the ring belongs, so the two formulas have to stay inverses of
// each other. The wheel's rim gets its colours from UI_color_wheel_hs_at; squares and flat strips
// share a layout number between gradient_color and ui_hsv_square_cursor. The value strip is drawn
// as a shaded widget shape. Drawing the ring ends with blending off and black as the current
// colour.
static void hsv_to_rgb_v(float h, float s, float v, float rgb[3])
{
  rgb[0] = rgb[1] = rgb[2] = 0.0f;
  QVI_color_hsv_to_rgb(h, s, v, &rgb[0], &rgb[1], &rgb[2]);
}

// A PROP_COLOR_GAMMA property opts out even inside a managed block, and a button without a
// property follows its block alone. ui_value_strip_cursor uses the answer to choose whether the
// value is converted to sRGB first.
int ui_but_color_managed(const uiBut *but)
{
  if (!but->block || !but->block->colormanaged) {
    return 0;
  }
  if (but->prop_ref && RNA_property_value_subtype(but->prop_ref) == PROP_COLOR_GAMMA) {
    return 0;
  }
  return 1;
}

// atan2 takes dx first, so the angle is measured from straight up: directly above the centre gives
// 0.5, to the right pi/2 gives 0.75, to the left 0.25. Positions beyond the circle keep their hue
// and get saturation 1, so a drag may leave the wheel.
void UI_color_wheel_hs_at(float *hue, float *saturation, const rcti *rect, float x, float y)
{
  const float cx = float(rect->xmin + rect->xmax) / 2.0f;
  const float cy = float(rect->ymin + rect->ymax) / 2.0f;
  const float dx = x - cx, dy = y - cy;
  const float radius = float(std::min(rect->xmax - rect->xmin, rect->ymax - rect->ymin)) / 2.0f;
  // The strict comparison below also covers a rectangle of zero size: dist < 0 fails, saturation
  // becomes 1 and nothing is divided by zero.
  const float dist = std::sqrt(dx * dx + dy * dy);
  *saturation = dist < radius ? dist / radius : 1.0f;
  *hue = float(std::atan2(dx, dy) / (2.0 * M_PI) + 0.5);
}

void widget_color_cursor_draw(float x, float y)
{
  // The arcs are generated round the origin, so the matrix is moved to the cursor and restored
  // afterwards. The white disc under the black ring keeps the mark visible on dark and on light
  // colours.
  glPushMatrix();
  glTranslatef(x, y, 0.0f);
  glColor3f(1, 1, 1);
  UI_gl_arc_filled(0.0f, float(M_PI * 2.0), 3.0f, 8);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  glColor3f(0, 0, 0);
  UI_gl_arc(0.0f, float(M_PI * 2.0), 3.0f, 12);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glPopMatrix();
}

/* Wheel: hue round the circle (0.5 straight up, growing clockwise), saturation outwards. */

void ui_color_wheel_cursor(uiBut *but, const rcti *rect, float *x, float *y)
{
  float rgb[3], h, s, v;
  ui_get_but_vectorf(but, rgb);
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  const float cx = float(rect->xmin + rect->xmax) / 2.0f;
  const float cy = float(rect->ymin + rect->ymax) / 2.0f;
  const float r = float(std::min(rect->xmax - rect->xmin, rect->ymax - rect->ymin)) / 2.0f;
  // Inverse of UI_color_wheel_hs_at. For h = 0.5 the angle is 3 pi / 2, and its negation has
  // cosine 0 and sine 1, which is straight up; h = 0.75 gives a full turn and points right. The
  // quarter turn and the sign have to change together with the atan2 there.
  const float angle = float(2.0 * M_PI * h + M_PI_2);
  *x = cx + std::cos(-angle) * s * r;
  *y = cy + std::sin(-angle) * s * r;
}

void widget_color_wheel_draw(uiBut *but, const uiWidgetColors *colors, const rcti *rect)
{
  const float cx = float(rect->xmin + rect->xmax) / 2.0f;
  const float cy = float(rect->ymin + rect->ymax) / 2.0f;
  const float r = float(std::min(rect->xmax - rect->xmin, rect->ymax - rect->ymin)) / 2.0f;
  float rgb[3], h, s, v;
  ui_get_but_vectorf(but, rgb);
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  // A non-zero extra2 paints the wheel at full value, so a dark colour doesn't turn the whole
  // wheel black. The ring isn't affected, as its position depends on hue and saturation only.
  if (but->extra2 != 0.0f) {
    v = 1.0f;
  }
  glShadeModel(GL_SMOOTH);
  glBegin(GL_TRIANGLE_FAN);
  float c[3];
  hsv_to_rgb_v(0.0f, 0.0f, v, c);
  glColor3fv(c);
  glVertex2f(cx, cy);
  // Runs to 32 inclusive: the 33rd rim vertex repeats the first and closes the fan.
  for (int k = 0; k <= 32; k++) {
    const float a = float(k) * float(2.0 * M_PI / 32.0);
    const float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    float ph, ps;
    UI_color_wheel_hs_at(&ph, &ps, rect, x, y);
    hsv_to_rgb_v(ph, ps, v, c);
    glColor3fv(c);
    glVertex2f(x, y);
  }
  glEnd();
  glShadeModel(GL_FLAT);

  glPushMatrix();
  glTranslatef(cx, cy, 0.0f);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  glColor3ubv(colors->outline);
  UI_gl_arc(0.0f, float(M_PI * 2.0), r, 32);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glPopMatrix();

  float x, y;
  ui_color_wheel_cursor(but, rect, &x, &y);
  widget_color_cursor_draw(x, y);
}

/* Gradients: 20 steps across, three bands up, each corner coloured by the layout's formula. */

static void gradient_color(int layout, float h, float s, float v, float t, float dx, float out[3])
{
  // t is the height and dx the distance across, both 0 to 1. Layouts 0 to 2 vary two components
  // and 3 to 5 vary one, ignoring t. The axes must match those in ui_hsv_square_cursor, or the
  // ring would sit on a different colour from the button's.
  switch (layout) {
    case 0:
      hsv_to_rgb_v(h, t, dx, out);
      break;
    case 1:
      hsv_to_rgb_v(dx, s, t, out);
      break;
    case 2:
      hsv_to_rgb_v(dx, t, v, out);
      break;
    case 3:
      hsv_to_rgb_v(dx, 1.0f, 1.0f, out);
      break;
    case 4:
      hsv_to_rgb_v(h, dx, 1.0f, out);
      break;
    case 5:
      hsv_to_rgb_v(h, 1.0f, dx, out);
      break;
    default:
      out[0] = out[1] = out[2] = 0.0f;
      break;
  }
}

void UI_hsv_gradient_draw(const rcti *rect, const float rgb[3], int layout, float alpha)
{
  float h, s, v;
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  const float levels[4] = {0.0f, 0.333f, 0.666f, 1.0f};
  float left[4][3], right[4][3];
  // Seeds the column at 0, which the first pass of the loop moves into left. Later passes reuse
  // the previous column in the same way, so each pass computes just four new colours.
  for (int k = 0; k < 4; k++) {
    gradient_color(layout, h, s, v, levels[k], 0.0f, right[k]);
  }
  const float width = float(rect->xmax - rect->xmin), height = float(rect->ymax - rect->ymin);
  glShadeModel(GL_SMOOTH);
  glBegin(GL_QUADS);
  for (float dx = 0.0f; dx < 1.0f; dx += 0.05f) {
    for (int k = 0; k < 4; k++) {
      std::copy(right[k], right[k] + 3, left[k]);
      gradient_color(layout, h, s, v, levels[k], dx, right[k]);
    }
    const float x1 = float(rect->xmin) + dx * width;
    const float x2 = float(rect->xmin) + (dx + 0.05f) * width;
    // Three bands need four levels, hence the k + 1 reads up to index 3. The alpha shows only if
    // the caller has enabled blending, since this function leaves that state alone.
    for (int k = 0; k < 3; k++) {
      const float y1 = float(rect->ymin) + float(k) * height / 3.0f;
      const float y2 = float(rect->ymin) + float(k + 1) * height / 3.0f;
      glColor4f(left[k][0], left[k][1], left[k][2], alpha);
      glVertex2f(x1, y1);
      glColor4f(right[k][0], right[k][1], right[k][2], alpha);
      glVertex2f(x2, y1);
      glColor4f(right[k + 1][0], right[k + 1][1], right[k + 1][2], alpha);
      glVertex2f(x2, y2);
      glColor4f(left[k + 1][0], left[k + 1][1], left[k + 1][2], alpha);
      glVertex2f(x1, y2);
    }
  }
  glEnd();
  glShadeModel(GL_FLAT);
}

void ui_hsv_square_cursor(uiBut *but, const rcti *rect, float *x, float *y)
{
  float rgb[3], h, s, v;
  ui_get_but_vectorf(but, rgb);
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  // An unknown layout leaves both at 0, which puts the ring in the lower left corner; the
  // one-component layouts centre it vertically with 0.5.
  float fx = 0.0f, fy = 0.0f;
  switch (int(but->extra1)) {
    case 0:
      fx = v, fy = s;
      break;
    case 1:
      fx = h, fy = v;
      break;
    case 2:
      fx = h, fy = s;
      break;
    case 3:
      fx = h, fy = 0.5f;
      break;
    case 4:
      fx = s, fy = 0.5f;
      break;
    case 5:
      fx = v, fy = 0.5f;
      break;
    default:
      break;
  }
  // The 3 pixel margin is the ring's radius and keeps it inside the field. std::clamp needs its
  // low bound not above the high one, so the high bound is raised for narrow fields: with xmin 10
  // and xmax 14 both bounds become 13.
  const float w = float(rect->xmax - rect->xmin), ht = float(rect->ymax - rect->ymin);
  *x = std::clamp(float(rect->xmin) + fx * w, float(rect->xmin) + 3.0f,
                  std::max(float(rect->xmin) + 3.0f, float(rect->xmax) - 3.0f));
  *y = std::clamp(float(rect->ymin) + fy * ht, float(rect->ymin) + 3.0f,
                  std::max(float(rect->ymin) + 3.0f, float(rect->ymax) - 3.0f));
}

void widget_hsv_square_draw(uiBut *but, const rcti *rect)
{
  float rgb[3];
  ui_get_but_vectorf(but, rgb);
  UI_hsv_gradient_draw(rect, rgb, int(but->extra1), 1.0f);
  float x, y;
  ui_hsv_square_cursor(but, rect, &x, &y);
  widget_color_cursor_draw(x, y);
  glColor3f(0, 0, 0);
  UI_gl_rect_outline_2f(float(rect->xmin), float(rect->ymin), float(rect->xmax),
                        float(rect->ymax));
}

/* Vertical value strip: a grey pill, the cursor at the value within the soft range (display
 * values when colour-managed). */

void ui_value_strip_cursor(uiBut *but, const rcti *rect, float *x, float *y)
{
  float rgb[3], h, s, v;
  ui_get_but_vectorf(but, rgb);
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  if (ui_but_color_managed(but)) {
    v = QVI_color_linear_to_srgb(v);
  }
  // Maps the soft range onto the strip: value 0.5 in a range of 0 to 2 lands a quarter of the way
  // up. An empty range puts the cursor at the bottom instead of dividing by zero.
  const float range = but->soft_max - but->soft_min;
  v = range != 0.0f ? (v - but->soft_min) / range : 0.0f;
  *x = float(rect->xmin) + float(rect->xmax - rect->xmin) / 2.0f;
  *y = std::clamp(float(rect->ymin) + v * float(rect->ymax - rect->ymin),
                  float(rect->ymin) + 3.0f,
                  std::max(float(rect->ymin) + 3.0f, float(rect->ymax) - 3.0f));
}

void widget_value_strip_draw(const rcti *rect, uiBut *but)
{
  uiWidgetColors grey = {};
  grey.outline[3] = 255;
  for (int i = 0; i < 3; i++) {
    grey.inner[i] = 128;
  }
  grey.inner[3] = 255;
  grey.shaded = 1;
  // Added to the grey 128, these offsets give 255 at the top and 0 at the bottom, the full span
  // from white to black.
  grey.shadetop = 127;
  grey.shadedown = -128;
  // Half the width makes the ends semicircles. The inner outline lies one pixel further in, so its
  // radius is one less and the border keeps an even thickness.
  const float radius = float(rect->xmax - rect->xmin) / 2.0f;
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, rect, ROUND_ALL, radius, radius - 1.0f);
  shape.shade_axis = 1;
  widget_shape_draw(&shape, &grey);
  float x, y;
  ui_value_strip_cursor(but, rect, &x, &y);
  widget_color_cursor_draw(x, y);
}
