/* Rounded boxes through the global corner word, shadows, bevel frames, point squares, and the
 * buttons that draw their own content: colour bands, normal balls, curve mappings and the
 * image button. */
#include "UI_draw.h"
#include "HOOK_registry.h"

#include "interface_draw.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QKE_colorband.h"
#include "QKE_colortools.h"
#include "QVI_math_color.h"
#include "UI_glutil.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "WM_dragdrop_api.h"
#include "colortools_types.h"
#include "interface_widget_shape.h"
#include "rect_types.h"
#include "screen_types.h"
#include "texture_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

/* The built-in picture of image buttons, drawn at build time. */
extern const unsigned char ui_image_button_png_data[];
// The size travels apart from the array because the array is declared without a length, so sizeof
// cannot give it here.
extern const int ui_image_button_png_size;

namespace
{

// Shared by each box drawn through ui_roundbox_points, and a value stays until the next set.
// Besides the four corner bits it can carry ROUND_HALF_ALPHA, which the outline and smooth fill
// read.
int g_roundbox_corners = ROUND_ALL;
// Zero means that no list has been made yet; widget_normal_draw fills it on first use.
GLuint g_normal_sphere_list = 0;

/* One quarter circle of unit radius, without its two end points. */
const float k_corner_curve[7][2] = {{0.195f, 0.02f},  {0.383f, 0.067f}, {0.55f, 0.169f},
                                    {0.707f, 0.293f}, {0.831f, 0.45f},  {0.924f, 0.617f},
                                    {0.98f, 0.805f}};

} // namespace

// Nothing puts the old word back afterwards, so a caller that needs particular corners sets them
// right before it draws.
void UI_roundbox_corners_set(int corners) { g_roundbox_corners = corners; }

int UI_roundbox_corners_get(void) { return g_roundbox_corners; }

/* Corners run bottom-right, top-right, top-left, bottom-left; the shading fraction of each point
 * is its height over the box (div = maxy - miny). */
int ui_roundbox_points(float points[UI_ROUNDBOX_POINTS_MAX][2], float fac[UI_ROUNDBOX_POINTS_MAX],
                       float minx, float miny, float maxx, float maxy, float r)
{
  // The unit curve is scaled once and reused for all four corners with signs and axes swapped.
  // With r = 10 the first point becomes (1.95, 0.2) and the last (9.8, 8.05).
  float vec[7][2];
  for (int i = 0; i < 7; i++) {
    vec[i][0] = k_corner_curve[i][0] * r;
    vec[i][1] = k_corner_curve[i][1] * r;
  }
  const float div = maxy - miny;
  // A box without height would divide by zero, so its computed fractions become 0 while the fixed
  // 0 and 1 of the corner ends stay.
  const float inv = div != 0.0f ? 1.0f / div : 0.0f;
  int n = 0;
  // Appends one point and advances n, which keeps points and fac in step. fac may be null when the
  // caller needs no shading.
  auto put = [&](float x, float y, float f) {
    points[n][0] = x;
    points[n][1] = y;
    if (fac) {
      fac[n] = f;
    }
    n++;
  };
  const int corners = g_roundbox_corners;
  // A rounded corner gives nine points, two ends and seven between, and a square one gives a
  // single point. The result is thus 4 to 36 points, and both arrays must have room for 36.
  if (corners & ROUND_BOTTOM_RIGHT) {
    put(maxx - r, miny, 0.0f);
    // With maxx = 100, miny = 0 and r = 10 the arc starts at (90, 0), passes (91.95, 0.2) and
    // (99.8, 8.05), and ends at (100, 10).
    for (const float *v : vec) {
      put(maxx - r + v[0], miny + v[1], v[1] * inv);
    }
    put(maxx, miny + r, r * inv);
  }
  else {
    put(maxx, miny, 0.0f);
  }
  if (corners & ROUND_TOP_RIGHT) {
    put(maxx, maxy - r, (div - r) * inv);
    // The curve is turned by a quarter: its second component now moves x inward and its first
    // moves y upward, so the outline goes on anticlockwise without a jump.
    for (const float *v : vec) {
      put(maxx - v[1], maxy - r + v[0], (div - r + v[1]) * inv);
    }
    put(maxx - r, maxy, 1.0f);
  }
  else {
    put(maxx, maxy, 1.0f);
  }
  if (corners & ROUND_TOP_LEFT) {
    put(minx + r, maxy, 1.0f);
    // Both components are subtracted, which is the bottom-right arc turned by half a circle.
    for (const float *v : vec) {
      put(minx + r - v[0], maxy - v[1], (div - v[1]) * inv);
    }
    put(minx, maxy - r, (div - r) * inv);
  }
  else {
    put(minx, maxy, 1.0f);
  }
  if (corners & ROUND_BOTTOM_LEFT) {
    put(minx, miny + r, r * inv);
    // The last arc leads back to the bottom edge. The first point is not repeated, as GL_POLYGON
    // and GL_LINE_LOOP close the shape themselves.
    for (const float *v : vec) {
      put(minx + v[1], miny + r - v[0], (r - v[1]) * inv);
    }
    put(minx + r, miny, 0.0f);
  }
  else {
    put(minx, miny, 0.0f);
  }
  return n;
}

// The same point list serves as fill or outline, depending on the GL primitive in mode. The
// current GL colour is used, and radius is taken as given, so it should not exceed half the
// shorter side.
void UI_roundbox_draw(int mode, float minx, float miny, float maxx, float maxy, float radius)
{
  float points[UI_ROUNDBOX_POINTS_MAX][2];
  const int n = ui_roundbox_points(points, nullptr, minx, miny, maxx, maxy, radius);
  glBegin(GLenum(mode));
  for (int i = 0; i < n; i++) {
    glVertex2fv(points[i]);
  }
  glEnd();
}

void UI_roundbox_draw_shaded(int mode, float minx, float miny, float maxx, float maxy,
                             float radius, float shadetop, float shadedown)
{
  float color[4];
  // The base colour is read back from GL, so the caller must set it before this call.
  glGetFloatv(GL_CURRENT_COLOR, color);
  float top[3], down[3];
  for (int i = 0; i < 3; i++) {
    // The top is limited only at 1 and the bottom only at 0, which suits a positive shadetop and a
    // negative shadedown. A channel of 0.5 with +0.3 and -0.2 runs from 0.8 at the top to 0.3 at
    // the bottom.
    top[i] = std::min(1.0f, color[i] + shadetop);
    down[i] = std::max(0.0f, color[i] + shadedown);
  }
  float points[UI_ROUNDBOX_POINTS_MAX][2], fac[UI_ROUNDBOX_POINTS_MAX];
  const int n = ui_roundbox_points(points, fac, minx, miny, maxx, maxy, radius);
  // Flat shading would give the whole polygon one colour. GL_FLAT is set again at the end,
  // whatever the model was before.
  glShadeModel(GL_SMOOTH);
  glBegin(GLenum(mode));
  for (int i = 0; i < n; i++) {
    const float f = fac[i];
    glColor4f(f * top[0] + (1.0f - f) * down[0], f * top[1] + (1.0f - f) * down[1],
              f * top[2] + (1.0f - f) * down[2], color[3]);
    glVertex2fv(points[i]);
  }
  glEnd();
  glShadeModel(GL_FLAT);
}

// Replaces the alpha of the current colour by 0.5 and leaves blending on for the fill that may
// follow. roundbox_smooth_outline turns blending off, so it has to come after this.
static void roundbox_half_alpha_begin(void)
{
  if (!(g_roundbox_corners & ROUND_HALF_ALPHA)) {
    return;
  }
  float color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  glColor4f(color[0], color[1], color[2], 0.5f);
  glEnable(GL_BLEND);
}

static void roundbox_smooth_outline(float minx, float miny, float maxx, float maxy, float radius)
{
  // Line smoothing puts the edge coverage into alpha, so it shows only while blending is on.
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  UI_roundbox_draw(GL_LINE_LOOP, minx, miny, maxx, maxy, radius);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

void UI_roundbox_draw_outline(float minx, float miny, float maxx, float maxy, float radius)
{
  roundbox_half_alpha_begin();
  roundbox_smooth_outline(minx, miny, maxx, maxy, radius);
}

void UI_roundbox_draw_smooth(float minx, float miny, float maxx, float maxy, float radius)
{
  roundbox_half_alpha_begin();
  UI_roundbox_draw(GL_POLYGON, minx, miny, maxx, maxy, radius);
  // The antialiased outline runs over the polygon's edge and hides its steps.
  roundbox_smooth_outline(minx, miny, maxx, maxy, radius);
}

// Draws one soft layer as three polygons: a strip on the right, a corner piece and a strip below.
// Each is black with the given alpha at the box edge and fades to nothing at a distance of s,
// which needs smooth shading.
static void shadow_pass(float minx, float miny, float maxx, float maxy, float s, float alpha)
{
  glEnable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
  glBegin(GL_POLYGON);
  glColor4f(0, 0, 0, alpha);
  glVertex2f(maxx, miny);
  glVertex2f(maxx, maxy - 0.3f * s);
  glColor4f(0, 0, 0, 0);
  glVertex2f(maxx + s, maxy - 0.75f * s);
  glVertex2f(maxx + s, miny);
  glEnd();
  glBegin(GL_POLYGON);
  glColor4f(0, 0, 0, alpha);
  glVertex2f(maxx, miny);
  glColor4f(0, 0, 0, 0);
  glVertex2f(maxx + s, miny);
  // 0.7 stands close to the cosine of 45 degrees, so the three outer points lie about s from the
  // corner and the fade looks round.
  glVertex2f(maxx + 0.7f * s, miny - 0.7f * s);
  glVertex2f(maxx, miny - s);
  glEnd();
  glBegin(GL_POLYGON);
  glColor4f(0, 0, 0, alpha);
  glVertex2f(minx + 0.3f * s, miny);
  glVertex2f(maxx, miny);
  glColor4f(0, 0, 0, 0);
  glVertex2f(maxx, miny - s);
  glVertex2f(minx + 0.5f * s, miny - s);
  glEnd();
  glDisable(GL_BLEND);
  glShadeModel(GL_FLAT);
}

void UI_shadow_box_draw(unsigned char alpha, float minx, float miny, float maxx, float maxy)
{
  const int a = alpha;
  // The layers go from wide and faint to narrow and dark, and they add up near the box. With alpha
  // 255 the integer steps give 19, 39 and 79 out of 255.
  shadow_pass(minx, miny, maxx, maxy, 11.0f, float((20 * a) >> 8) / 255.0f);
  shadow_pass(minx, miny, maxx, maxy, 7.0f, float((40 * a) >> 8) / 255.0f);
  shadow_pass(minx, miny, maxx, maxy, 5.0f, float((80 * a) >> 8) / 255.0f);
}

int ui_drop_shadow_rings(const rctf *rect, float radius, float aspect, uiDropShadowRing *rings,
                         int max)
{
  // The radius is held to half the height that remains once 10 is taken off the top, as
  // UI_drop_shadow_draw does. A rect 30 high allows at most 10.
  const float rad = std::min(radius, (rect->ymax - rect->ymin - 10.0f) / 2.0f);
  int alpha = 2;
  int n = 0;
  /* A non-positive aspect would never step down. */
  if (!(aspect > 0.0f)) {
    return 0;
  }
  // Growth shrinks by one aspect per ring while alpha rises by 2. With aspect 1 the rings grow by
  // 12, 11 and so on down to 1, with alphas 2, 4 up to 24; max limits what is written to rings.
  for (float a = 12.0f * aspect; a > 0.0f && n < max; a -= aspect, alpha += 2) {
    rings[n++] = {a, rad + a, alpha};
  }
  return n;
}

void UI_drop_shadow_draw(const rctf *rect, float radius, float aspect, int /*selected*/)
{
  uiDropShadowRing rings[64];
  const int n = ui_drop_shadow_rings(rect, radius, aspect, rings, 64);
  glEnable(GL_BLEND);
  // Rings come largest first, and each smaller one blends over those before, so the shadow darkens
  // towards the box.
  for (int i = 0; i < n; i++) {
    const float a = rings[i].grow;
    glColor4ub(0, 0, 0, static_cast<unsigned char>(std::min(rings[i].alpha, 255)));
    // The top edge is lowered by 10, which shifts the shadow downwards: a ring grown by 12 reaches
    // only 2 above the rect.
    UI_roundbox_draw(GL_POLYGON, rect->xmin - a, rect->ymin - a, rect->xmax + a,
                     rect->ymax - 10.0f + a, rings[i].radius);
  }
  glEnable(GL_LINE_SMOOTH);
  glColor4ub(0, 0, 0, 100);
  // The thin outline follows the full rect, half a unit outside it, and uses the radius as passed
  // in, not the limited one.
  UI_roundbox_draw(GL_LINE_LOOP, rect->xmin - 0.5f, rect->ymin - 0.5f, rect->xmax + 0.5f,
                   rect->ymax + 0.5f, radius);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
}

void UI_bevel_frame_draw(int x1, int y1, int x2, int y2, int flag)
{
  // A nonzero flag makes the bottom and right edges light and the top and left dark, which looks
  // sunken; zero swaps them for a raised look.
  const unsigned char light = flag ? 200 : 50;
  const unsigned char dark = flag ? 50 : 200;
  glColor3ub(light, light, light);
  UI_gl_line_2f(float(x1), float(y1), float(x2), float(y1));
  UI_gl_line_2f(float(x2), float(y1), float(x2), float(y2));
  glColor3ub(dark, dark, dark);
  UI_gl_line_2f(float(x1), float(y2), float(x2), float(y2));
  UI_gl_line_2f(float(x1), float(y1), float(x1), float(y2));
}

// All squares share one glBegin batch in the current colour. A point at (10, 10) with half_size 3
// covers 7 to 13 on both axes.
void UI_point_squares_draw(const int (*points)[2], int count, int half_size)
{
  const int s = half_size;
  glBegin(GL_QUADS);
  for (int i = 0; i < count; i++) {
    const int x = points[i][0], y = points[i][1];
    glVertex2i(x - s, y - s);
    glVertex2i(x + s, y - s);
    glVertex2i(x + s, y + s);
    glVertex2i(x - s, y + s);
  }
  glEnd();
}

void ui_color_lighten(unsigned char out[3], const unsigned char in[3], int amount)
{
  for (int i = 0; i < 3; i++) {
    // The sum is formed as int and clamped before the cast, so 250 + 20 gives 255 and does not
    // wrap. A negative amount darkens.
    out[i] = static_cast<unsigned char>(std::clamp(int(in[i]) + amount, 0, 255));
  }
}

// Only the first three channels are read, and glColor3ubv sets the current alpha to full.
static void color_lightened_set(const unsigned char in[4], int amount)
{
  unsigned char c[3];
  ui_color_lighten(c, in, amount);
  glColor3ubv(c);
}

/* Colour band: checker, the evaluated gradient one column at a time, frame and key lines. */

void widget_colorband_draw(uiBut *but, const uiWidgetColors * /*colors*/, const rcti *rect)
{
  // A band under edit takes precedence over the one the button's data points to.
  const ColorBand *coba = but->editing_colorband
                              ? but->editing_colorband
                              : static_cast<const ColorBand *>(but->data);
  if (!coba) {
    return;
  }
  const float x1 = float(rect->xmin), y1 = float(rect->ymin);
  const float sizex = float(rect->xmax - rect->xmin), sizey = float(rect->ymax - rect->ymin);
  const float half = y1 + sizey / 2.0f;
  const float dx = sizex / 12.0f;
  // Twelve columns in two rows with swapped greys form the checker that shows through translucent
  // parts of the band. A width of 120 gives columns of 10.
  for (int i = 0; i < 12; i++) {
    const float x = x1 + float(i) * dx;
    const float low = (i & 1) ? 0.3f : 0.8f;
    const float high = (i & 1) ? 0.8f : 0.3f;
    glColor3f(low, low, low);
    glRectf(x, y1, x + dx, half);
    glColor3f(high, high, high);
    glRectf(x, half, x + dx, y1 + sizey);
  }

  // The clamp keeps both loops below inside the data array. With no keys, only the checker and the
  // frame are drawn.
  const int tot = std::clamp(int(coba->tot), 0, MAXCOLORBAND);
  if (tot > 0) {
    glEnable(GL_BLEND);
    // Under flat shading each quad of the strip takes the colour of its last vertex, so every
    // column has one even colour and the first pair only fixes the left edge.
    glShadeModel(GL_FLAT);
    glBegin(GL_QUAD_STRIP);
    const CBData &first = coba->data[0];
    glColor4f(first.r, first.g, first.b, first.a);
    glVertex2f(x1, y1);
    glVertex2f(x1, y1 + sizey);
    const bool managed = but->block && but->block->colormanaged;
    for (int a = 1; float(a) < sizex; a++) {
      // Dividing by sizex - 1 makes the last column land on the end of the band: for a width of
      // 101, a = 1 gives 0.01 and a = 100 gives 1.
      const float pos = float(a) / (sizex - 1.0f);
      float c[4] = {0, 0, 0, 0};
      QKE_colorband_evaluate(coba, pos, c);
      // Only red, green and blue are converted for a colour-managed block; alpha is passed on as
      // evaluated.
      if (managed) {
        QVI_color_linear_to_srgb_v3(c, c);
      }
      glColor4fv(c);
      glVertex2f(x1 + float(a), y1);
      glVertex2f(x1 + float(a), y1 + sizey);
    }
    glEnd();
    glDisable(GL_BLEND);
  }

  glColor3f(0, 0, 0);
  UI_gl_rect_outline_2f(x1, y1, x1 + sizex, y1 + sizey);

  for (int i = 0; i < tot; i++) {
    const float x = x1 + sizex * coba->data[i].pos;
    // The current key is a full-height black line with a stippled white one on top. The others are
    // black below and white above, so a part of each stands out on light and dark colours alike.
    if (i == coba->cur) {
      glColor3f(0, 0, 0);
      UI_gl_line_2f(x, y1, x, y1 + sizey);
      glColor3f(1, 1, 1);
      UI_gl_line_stipple_set(2);
      UI_gl_line_2f(x, y1, x, y1 + sizey);
      UI_gl_line_stipple_set(0);
    }
    else {
      glColor3f(0, 0, 0);
      UI_gl_line_2f(x, y1, x, half);
      glColor3f(1, 1, 1);
      UI_gl_line_2f(x, half, x, y1 + sizey);
    }
  }
}

/* Normal ball: a lit sphere from a display list kept for the program (remade when the current
 * context does not know it). */

void widget_normal_draw(uiBut *but, const uiWidgetColors *colors, const rcti *rect)
{
  float diffuse[4];
  // The material is shared GL state, so its diffuse colour is saved here and put back after the
  // ball is drawn.
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  UI_roundbox_corners_set(ROUND_ALL);
  glColor4ubv(colors->inner);
  UI_roundbox_draw(GL_POLYGON, float(rect->xmin), float(rect->ymin), float(rect->xmax),
                   float(rect->ymax), 5.0f);

  const float white[4] = {1, 1, 1, 1};
  const float black[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  // A sphere is convex, so dropping its back faces leaves just the near half and no depth test is
  // needed.
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  // The ball must be lit by light 7 alone. The state of all eight lights is remembered, light 7
  // included, and those that were on are enabled again at the end.
  bool lights_on[8];
  for (int i = 0; i < 8; i++) {
    lights_on[i] = glIsEnabled(GLenum(GL_LIGHT0 + i));
    glDisable(GLenum(GL_LIGHT0 + i));
  }
  glEnable(GL_LIGHT7);
  glEnable(GL_LIGHTING);
  float vec[3];
  ui_get_but_vectorf(but, vec);
  // A fourth component of 0 makes the light directional, so the button's vector is the direction
  // the light comes from.
  const float position[4] = {vec[0], vec[1], vec[2], 0.0f};
  glLightfv(GL_LIGHT7, GL_POSITION, position);
  glLightfv(GL_LIGHT7, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT7, GL_SPECULAR, black);
  glLightf(GL_LIGHT7, GL_CONSTANT_ATTENUATION, 1.0f);
  glLightf(GL_LIGHT7, GL_LINEAR_ATTENUATION, 0.0f);

  glPushMatrix();
  glTranslatef(float(rect->xmin + rect->xmax) / 2.0f, float(rect->ymin + rect->ymax) / 2.0f,
               0.0f);
  // The sphere in the list has radius 100, so dividing the shorter side by 200 makes it fit
  // exactly. A side of 50 gives a scale of 0.25.
  const float size = float(std::min(rect->xmax - rect->xmin, rect->ymax - rect->ymin)) / 200.0f;
  glScalef(size, size, size);
  if (g_normal_sphere_list == 0 || !glIsList(g_normal_sphere_list)) {
    g_normal_sphere_list = glGenLists(1);
    // glGenLists returns 0 when it fails. The ball is then left out and the next draw tries again.
    if (g_normal_sphere_list) {
      glNewList(g_normal_sphere_list, GL_COMPILE);
      GLUquadricObj *quad = gluNewQuadric();
      if (quad) {
        gluQuadricDrawStyle(quad, GLU_FILL);
        gluQuadricNormals(quad, GLU_SMOOTH);
        gluSphere(quad, 100.0, 32, 24);
        gluDeleteQuadric(quad);
      }
      glEndList();
    }
  }
  glShadeModel(GL_SMOOTH);
  if (g_normal_sphere_list) {
    glCallList(g_normal_sphere_list);
  }
  glShadeModel(GL_FLAT);

  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHT7);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glColor4ubv(colors->inner);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  // The circle has the sphere's radius and relies on the same scaled matrix, so it must come
  // before glPopMatrix. It softens the rim in the backdrop's colour.
  UI_gl_arc(0.0f, float(M_PI * 2.0), 100.0f, 32);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glPopMatrix();
  for (int i = 0; i < 8; i++) {
    if (lights_on[i]) {
      glEnable(GLenum(GL_LIGHT0 + i));
    }
  }
}

/* Curve mapping: backdrop, grid, the hue band of hue curves, the table's line and the points. */

void UI_curve_grid_draw(const rcti *rect, float zoomx, float zoomy, float offsx, float offsy,
                        float step)
{
  const float xmin = float(rect->xmin), xmax = float(rect->xmax);
  const float ymin = float(rect->ymin), ymax = float(rect->ymax);
  const float dx = step * zoomx;
  const float dy = step * zoomy;
  // Written as negated comparisons so that NaN is refused too. A step that is not positive would
  // keep the loops from advancing.
  if (!(dx > 0.0f) || !(dy > 0.0f)) {
    return;
  }
  // This is where the curve value 0 falls on screen, so the lines sit on multiples of step.
  float fx = xmin - zoomx * offsx;
  if (fx > xmin) {
    // Moving back by a whole number of steps keeps that alignment. Lines may now start left of the
    // rect, and widget_curve_draw sets the scissor box to the rect before it calls this.
    fx -= dx * std::floor(fx - xmin);
  }
  glBegin(GL_LINES);
  // The guard ends the loop when dx is tiny, or too small beside fx to change it in float
  // arithmetic.
  for (int guard = 0; fx < xmax && guard < 100000; fx += dx, guard++) {
    glVertex2f(fx, ymin);
    glVertex2f(fx, ymax);
  }
  float fy = ymin - zoomy * offsy;
  if (fy > ymin) {
    fy -= dy * std::floor(fy - ymin);
  }
  for (int guard = 0; fy < ymax && guard < 100000; fy += dy, guard++) {
    glVertex2f(xmin, fy);
    glVertex2f(xmax, fy);
  }
  glEnd();
}

void widget_curve_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                       const rcti *rect)
{
  CurveMapping *cumap = but->editing_curvemap ? but->editing_curvemap
                                              : static_cast<CurveMapping *>(but->data);
  if (!cumap) {
    return;
  }
  // The index is clamped so that it always names one of the CM_TOT curves.
  const int cur = std::clamp(cumap->cur, 0, CM_TOT - 1);
  CurveMap *cuma = &cumap->cm[cur];
  const float width = float(rect->xmax - rect->xmin), height = float(rect->ymax - rect->ymin);
  const float curr_w = cumap->curr.xmax - cumap->curr.xmin;
  const float curr_h = cumap->curr.ymax - cumap->curr.ymin;
  const float aspect = but->aspect;
  // A margin of one aspect is left on each side of the view. A width of 202 with aspect 1 and a
  // view 1 wide gives a zoom of 200, and to_x then puts the view's left edge 1 inside the rect.
  const float zoomx = (width - 2.0f * aspect) / curr_w;
  const float zoomy = (height - 2.0f * aspect) / curr_h;
  // A view without extent gives an infinite or NaN zoom, and a zoom of zero would break the
  // divisions just below.
  if (!std::isfinite(zoomx) || !std::isfinite(zoomy) || zoomx == 0.0f || zoomy == 0.0f) {
    return;
  }
  const float offsx = cumap->curr.xmin - aspect / zoomx;
  const float offsy = cumap->curr.ymin - aspect / zoomy;
  const float xmin = float(rect->xmin), ymin = float(rect->ymin);
  auto to_x = [&](float x) { return xmin + zoomx * (x - offsx); };
  auto to_y = [&](float y) { return ymin + zoomy * (y - offsy); };

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int wx = region ? region->winrct.xmin : 0, wy = region ? region->winrct.ymin : 0;
  // glScissor works in window coordinates, so the region's origin is added to the rect. The
  // viewport read above becomes the scissor box again at the end.
  glScissor(wx + rect->xmin, wy + rect->ymin, rect->xmax - rect->xmin, rect->ymax - rect->ymin);

  if (cumap->flag & CUMA_DO_CLIP) {
    // With clipping on, the whole area is first filled lighter and the clip rectangle is then
    // painted in the normal colour, which marks the outside as out of reach.
    color_lightened_set(colors->inner, 20);
    glRectf(xmin, ymin, float(rect->xmax), float(rect->ymax));
    glColor3ubv(colors->inner);
    glRectf(to_x(cumap->clipr.xmin), to_y(cumap->clipr.ymin), to_x(cumap->clipr.xmax),
            to_y(cumap->clipr.ymax));
  }
  else {
    glColor3ubv(colors->inner);
    glRectf(xmin, ymin, float(rect->xmax), float(rect->ymax));
  }

  // Quarter lines come first, then whole units, then the two axes, each lighter than the last. The
  // order matters because the coarser lines fall on top of finer ones.
  color_lightened_set(colors->inner, 16);
  UI_curve_grid_draw(rect, zoomx, zoomy, offsx, offsy, 0.25f);
  color_lightened_set(colors->inner, 24);
  UI_curve_grid_draw(rect, zoomx, zoomy, offsx, offsy, 1.0f);
  color_lightened_set(colors->inner, 50);
  glBegin(GL_LINES);
  glVertex2f(xmin, to_y(0.0f));
  glVertex2f(float(rect->xmax), to_y(0.0f));
  glVertex2f(to_x(0.0f), ymin);
  glVertex2f(to_x(0.0f), float(rect->ymax));
  glEnd();

  if (but->extra1 == 3.0f) {
    const float rgb[3] = {1.0f, 1.0f, 1.0f};
    rcti band = *rect;
    // The band keeps the rect's size and moves with the view offset only; zoom does not stretch
    // it.
    const int sx = int(zoomx * -offsx), sy = int(zoomy * -offsy);
    band.xmin += sx;
    band.xmax += sx;
    band.ymin += sy;
    band.ymax += sy;
    glEnable(GL_BLEND);
    UI_hsv_gradient_draw(&band, rgb, 3, 0.5f);
    glDisable(GL_BLEND);
  }

  // Drawing may therefore write to the curve: a missing table is built here and stays with it. The
  // check after it covers a table that is still null.
  if (!cuma->table) {
    QKE_curvemap_make_table(cuma, &cumap->clipr);
  }
  if (cuma->table) {
    const CurveMapPoint *table = cuma->table;
    glColor3ubv(colors->item);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBegin(GL_LINE_STRIP);
    const bool extrapolate = cuma->flag & CUMA_EXTEND_EXTRAPOLATE;
    if (extrapolate) {
      // Extrapolated curves go on from the end points by ext_in and, with the opposite sign,
      // ext_out. Otherwise the line runs level to the sides of the rect.
      glVertex2f(to_x(table[0].x + cuma->ext_in[0]), to_y(table[0].y + cuma->ext_in[1]));
    }
    else {
      glVertex2f(xmin, to_y(table[0].y));
    }
    // The bound is inclusive, so the table must hold CM_TABLE + 1 entries.
    for (int i = 0; i <= CM_TABLE; i++) {
      glVertex2f(to_x(table[i].x), to_y(table[i].y));
    }
    if (extrapolate) {
      glVertex2f(to_x(table[CM_TABLE].x - cuma->ext_out[0]),
                 to_y(table[CM_TABLE].y - cuma->ext_out[1]));
    }
    else {
      glVertex2f(float(rect->xmax), to_y(table[CM_TABLE].y));
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }

  // Points are drawn after the line so that they stay visible on top of it.
  if (cuma->curve && cuma->totpoint > 0) {
    glPointSize(3.0f);
    UI_gl_points_begin(GL_POINTS);
    for (int i = 0; i < cuma->totpoint; i++) {
      const CurveMapPoint &p = cuma->curve[i];
      UI_theme_color_apply((p.flag & CUMA_SELECT) ? THC_TEXT_HI : THC_TEXT);
      UI_gl_point_2f(to_x(p.x), to_y(p.y));
    }
    UI_gl_points_end();
  }
  glPointSize(1.0f);

  // The scissor box is widened before the frame is drawn, since the rect's own box could cut off
  // its edge lines.
  glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  glColor3ubv(colors->outline);
  UI_gl_rect_outline_2f(xmin, ymin, float(rect->xmax), float(rect->ymax));
}

/* Image button: the compiled-in picture, decoded again for every draw. */

int widget_image_draw(ARegion * /*region*/, uiBut * /*but*/, const uiWidgetColors * /*colors*/,
                      const rcti *rect)
{
  // The decoded buffer belongs to this function and is released below whether or not it holds byte
  // pixels. The return value is 1 only when a picture was drawn.
  ImBuf *ibuf = ibImageFromMemory(ui_image_button_png_data, size_t(ui_image_button_png_size),
                                  IMBUF_BYTE_PIXELS);
  if (!ibuf) {
    return 0;
  }
  const bool ok = ibuf->byte_pixels != nullptr;
  if (ok) {
    glEnable(GL_BLEND);
    glColor4f(0, 0, 0, 0);
    UI_gl_draw_pixels_clipped(float(rect->xmin), float(rect->ymin), ibuf->width, ibuf->height,
                              ibuf->width, GL_RGBA, GL_UNSIGNED_BYTE, ibuf->byte_pixels);
    glDisable(GL_BLEND);
  }
  IMB_imbuf_release(ibuf);
  return ok ? 1 : 0;
}

void ui_special_button_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                            const rcti *rect)
{
  switch (but->type) {
    case BTYPE_COLORBAND:
      widget_colorband_draw(but, colors, rect);
      break;
    case BTYPE_NORMAL:
      widget_normal_draw(but, colors, rect);
      break;
    case BTYPE_CURVE:
      widget_curve_draw(region, but, colors, rect);
      break;
    case BTYPE_IMAGE:
      // The result is dropped here, so a picture that fails to decode simply leaves the button
      // without one.
      widget_image_draw(region, but, colors, rect);
      break;
    default:
      break;
  }
}

void ui_scope_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors, const rcti *rect)
{
  switch (but->type) {
    case BTYPE_HISTOGRAM:
      widget_histogram_draw(region, but, colors, rect);
      break;
    case BTYPE_WAVEFORM:
      widget_waveform_draw(region, but, colors, rect);
      break;
    case BTYPE_VECTORSCOPE:
      widget_vectorscope_draw(region, but, colors, rect);
      break;
    default:
      break;
  }
}

// The type is tested first, so a wheel ignores extra1. For the other buttons a value of exactly 9
// selects the strip, and anything else falls through to the square.
void ui_color_picker_draw(uiBut *but, const uiWidgetColors *colors, const rcti *rect)
{
  if (but->type == BTYPE_HSVCIRCLE) {
    widget_color_wheel_draw(but, colors, rect);
  }
  else if (but->extra1 == 9.0f) {
    widget_value_strip_draw(rect, but);
  }
  else {
    widget_hsv_square_draw(but, rect);
  }
}

// Gives the drag code a way to draw filled boxes through a hook. The corner word is set on each
// call because an earlier box may have left some corners square.
void UI_draw_hooks_install(void)
{
  HOOK_SET(WM_drag_ui_hooks, roundbox_draw,
           [](float x1, float y1, float x2, float y2, float radius) {
             UI_roundbox_corners_set(ROUND_ALL);
             UI_roundbox_draw(GL_POLYGON, x1, y1, x2, y2, radius);
           });
}
