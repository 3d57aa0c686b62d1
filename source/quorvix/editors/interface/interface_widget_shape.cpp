/* Widget shapes: outer and inner outlines of a rounded rectangle from a quarter-circle table,
 * decoration triangles from unit tables, and drawing: a flat or shaded fill, an outline band
 * and the decorations, each anti-aliased by drawing at eight jittered offsets. */
#include "interface_widget_shape.h"

#include "rect_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

// Builds widget geometry on the CPU and draws it in immediate-mode OpenGL. A caller initialises a
// uiWidgetShape, fills its outlines from a rectangle, optionally adds marks, and passes it with a
// colour set to widget_shape_draw, which paints fill, outline and marks in that order. Outer and
// inner outlines hold matching points at equal indices, which lets quad strips join them into
// bands. The tables are shared by the builders: corner_curve runs from (0, 0) to (1, 1) as sine
// and one minus cosine in steps of 11.25 degrees, and is mirrored for each corner.
// UI_scroll_bar_draw goes through the whole sequence twice, for trough and handle.
static const float corner_curve[9][2] = {{0.0f, 0.0f},     {0.195f, 0.02f},  {0.383f, 0.067f},
                                         {0.55f, 0.169f},  {0.707f, 0.293f}, {0.831f, 0.45f},
                                         {0.924f, 0.617f}, {0.98f, 0.805f},  {1.0f, 1.0f}};

// Offsets below half a pixel in each direction, spread round the centre. Drawing the same geometry
// faintly at each one softens its edges without multisampling.
static const float jitter[8][2] = {{0.468813f, -0.48143f},  {-0.155755f, -0.35282f},
                                   {0.219306f, -0.238501f}, {-0.393286f, -0.110949f},
                                   {-0.024699f, 0.013908f}, {0.343805f, 0.147431f},
                                   {-0.272855f, 0.269918f}, {0.095909f, 0.38871f}};

// The tip is at positive x; widget_side_triangles mirrors or transposes the table to point it at
// the wanted side.
static const float arrow_points[3][2] = {
    {-0.352077f, 0.532607f}, {-0.352077f, -0.549313f}, {0.330000f, -0.008353f}};
static const unsigned int arrow_faces[1][3] = {{0, 1, 2}};

static const float scroll_points[16][2] = {
    {0, 1},  {-0.382683f, 0.92388f},  {-0.707107f, 0.707107f},  {-0.92388f, 0.382684f},
    {-1, 0}, {-0.92388f, -0.382684f}, {-0.707107f, -0.707107f}, {-0.382683f, -0.92388f},
    {0, -1}, {0.382684f, -0.92388f},  {0.707107f, -0.707107f},  {0.92388f, -0.382684f},
    {1, 0},  {0.92388f, 0.382683f},   {0.707107f, 0.707107f},   {0.382683f, 0.92388f}};
// Covers the 16-point circle with a zigzag of 14 triangles, the number a convex polygon of 16
// corners needs.
static const unsigned int scroll_faces[14][3] = {
    {0, 1, 2},  {2, 0, 3},   {3, 0, 15}, {3, 15, 4},  {4, 15, 14}, {4, 14, 5},  {5, 14, 13},
    {5, 13, 6}, {6, 13, 12}, {6, 12, 7}, {7, 12, 11}, {7, 11, 8},  {8, 11, 10}, {8, 10, 9}};

static const float menu_points[6][2] = {{-0.41f, 0.16f}, {0.41f, 0.16f},   {0, 0.82f},
                                        {0, -0.82f},     {-0.41f, -0.16f}, {0.41f, -0.16f}};
// The first triangle points up and the second down, with a gap between them round y = 0.
static const unsigned int menu_faces[2][3] = {{2, 0, 1}, {3, 5, 4}};

static const float check_points[6][2] = {{-0.578579f, 0.253369f},  {-0.392773f, 0.412794f},
                                         {-0.004241f, -0.328551f}, {-0.003001f, 0.034320f},
                                         {1.055313f, 0.864744f},   {0.866408f, 1.026895f}};
static const unsigned int check_faces[4][3] = {{3, 2, 4}, {3, 4, 5}, {1, 0, 3}, {0, 2, 3}};

// Resets counts and flags only; the point arrays keep whatever they held. It must run before the
// outlines are built and before marks are added, because the zero mark counts are what keep
// widget_shape_draw from following unset face pointers.
void widget_shape_init(uiWidgetShape *shape)
{
  shape->vertex_count = 0;
  shape->half_count = 0;
  shape->mark1.count = 0;
  shape->mark2.count = 0;
  shape->draw_inner = 1;
  shape->draw_outline = 1;
  shape->draw_emboss = 1;
  shape->shade_axis = 1;
}

void widget_shape_from_rect(uiWidgetShape *shape, const rcti *rect, int corners, float radius,
                            float inner_radius)
{
  const float xmin = float(rect->xmin), xmax = float(rect->xmax);
  const float ymin = float(rect->ymin), ymax = float(rect->ymax);
  const float ixmin = xmin + 1.0f, ixmax = xmax - 1.0f;
  const float iymin = ymin + 1.0f, iymax = ymax - 1.0f;
  const float fx = 1.0f / (ixmax - ixmin), fy = 1.0f / (iymax - iymin);
  const int minsize = std::min(rect->xmax - rect->xmin, rect->ymax - rect->ymin);
  // Radii too large for the rectangle shrink to half its shorter side. On a bar 20 pixels high,
  // radius 15 becomes 10 and inner radius 14 becomes 9, so the inner curve stays one pixel inside
  // the outer one.
  if (2.0f * radius > float(minsize)) {
    radius = 0.5f * float(minsize);
  }
  if (2.0f * (inner_radius + 1.0f) > float(minsize)) {
    inner_radius = 0.5f * float(minsize) - 1.0f;
  }
  const float r = radius, ri = inner_radius;
  float v[9][2], vi[9][2];
  for (int a = 0; a < 9; a++) {
    v[a][0] = r * corner_curve[a][0];
    v[a][1] = r * corner_curve[a][1];
    vi[a][0] = ri * corner_curve[a][0];
    vi[a][1] = ri * corner_curve[a][1];
  }
  int n = 0;
  auto emit = [&](float ix, float iy, float ox, float oy) {
    shape->inner[n][0] = ix;
    shape->inner[n][1] = iy;
    shape->outer[n][0] = ox;
    shape->outer[n][1] = oy;
    // Position within the inner rectangle as 0 to 1 on each axis, which the shaded fill uses as
    // its blend factor.
    shape->inner_uv[n][0] = fx * (ix - ixmin);
    shape->inner_uv[n][1] = fy * (iy - iymin);
    n++;
  };
  // Square corners store their exact 0 or 1, so rounding in the multiplication can't shift the end
  // colours of a gradient.
  auto emit_square = [&](float ix, float iy, float ox, float oy, float u, float uv) {
    emit(ix, iy, ox, oy);
    shape->inner_uv[n - 1][0] = u;
    shape->inner_uv[n - 1][1] = uv;
  };
  // Corners follow counter-clockwise from the bottom left, with nine points for a rounded one and
  // one for a square one, so at most 36 of the 64 slots are used. Changing the order would break
  // the polygon fill as well as half_count.
  if (corners & ROUND_BOTTOM_LEFT) {
    for (int a = 0; a < 9; a++) {
      emit(ixmin + vi[a][1], iymin + ri - vi[a][0], xmin + v[a][1], ymin + r - v[a][0]);
    }
  } else {
    emit_square(ixmin, iymin, xmin, ymin, 0.0f, 0.0f);
  }
  if (corners & ROUND_BOTTOM_RIGHT) {
    for (int a = 0; a < 9; a++) {
      emit(ixmax - ri + vi[a][0], iymin + vi[a][1], xmax - r + v[a][0], ymin + v[a][1]);
    }
  } else {
    emit_square(ixmax, iymin, xmax, ymin, 1.0f, 0.0f);
  }
  // Taken after both bottom corners, so the emboss line covers just the lower edge. With only the
  // left corners rounded this is 9 + 1 = 10 of 20 points.
  shape->half_count = n;
  if (corners & ROUND_TOP_RIGHT) {
    for (int a = 0; a < 9; a++) {
      emit(ixmax - vi[a][1], iymax - ri + vi[a][0], xmax - v[a][1], ymax - r + v[a][0]);
    }
  } else {
    emit_square(ixmax, iymax, xmax, ymax, 1.0f, 1.0f);
  }
  if (corners & ROUND_TOP_LEFT) {
    for (int a = 0; a < 9; a++) {
      emit(ixmin + ri - vi[a][0], iymax - vi[a][1], xmin + r - v[a][0], ymax - v[a][1]);
    }
  } else {
    emit_square(ixmin, iymax, xmin, ymax, 0.0f, 1.0f);
  }
  shape->vertex_count = n;
}

int widget_shadow_outline(float points[WIDGET_SIZE_MAX][2], const rcti *rect, float radius,
                          int corners, float step)
{
  // The radius grows with the outline so that successive rings stay parallel, but is capped at
  // half the original height: height 20, radius 8 and step 4 give 12, reduced to 10.
  radius += step;
  const float height = float(rect->ymax - rect->ymin);
  if (2.0f * radius > height) {
    radius = 0.5f * height;
  }
  const float r = radius;
  const float xmin = float(rect->xmin) - step, xmax = float(rect->xmax) + step;
  const float ymin = float(rect->ymin) - step, ymax = float(rect->ymax) + step;
  float v[9][2];
  for (int a = 0; a < 9; a++) {
    v[a][0] = r * corner_curve[a][0];
    v[a][1] = r * corner_curve[a][1];
  }
  int n = 0;
  auto put = [&](float x, float y) {
    points[n][0] = x;
    points[n][1] = y;
    n++;
  };
  // A square corner repeats its point nine times rather than emitting it once. The count is
  // therefore 36 for any corner mask, and outlines with different masks can be paired index by
  // index in widget_soft_shadow_draw.
  for (int a = 0; a < 9; a++) {
    if (corners & ROUND_TOP_LEFT) {
      put(xmin + r - v[a][0], ymax - v[a][1]);
    } else {
      put(xmin, ymax);
    }
  }
  for (int a = 0; a < 9; a++) {
    if (corners & ROUND_BOTTOM_LEFT) {
      put(xmin + v[a][1], ymin + r - v[a][0]);
    } else {
      put(xmin, ymin);
    }
  }
  for (int a = 0; a < 9; a++) {
    if (corners & ROUND_BOTTOM_RIGHT) {
      put(xmax - r + v[a][0], ymin + v[a][1]);
    } else {
      put(xmax, ymin);
    }
  }
  for (int a = 0; a < 9; a++) {
    if (corners & ROUND_TOP_RIGHT) {
      put(xmax - v[a][1], ymax - r + v[a][0]);
    } else {
      put(xmax, ymax);
    }
  }
  return n;
}

static void widget_side_triangles(uiWidgetTriangles *tria, const rcti *rect, float size, char side,
                                  const float (*table)[2], int points,
                                  const unsigned int (*faces)[3], int face_count)
{
  // Marks are sized by the shorter side and centred half that length from the chosen end. A handle
  // of 100 by 16 with size 0.6 gets a centre 8 pixels in and a scale of 4.8.
  const float minsize = float(std::min(rect->xmax - rect->xmin, rect->ymax - rect->ymin));
  float cx = float(rect->xmin) + 0.5f * minsize;
  float cy = float(rect->ymin) + 0.5f * minsize;
  float sx = -size * 0.5f * minsize;
  float sy = sx;
  // For top and bottom the table's x and y trade places, turning the sideways mark upright; the
  // signs of sx and sy then pick the direction. Any side other than 'r', 't' or 'b' is treated as
  // left.
  int first = 0, second = 1;
  if (side == 'r') {
    cx = float(rect->xmax) - 0.5f * minsize;
    sx = -sx;
  } else if (side == 't') {
    cy = float(rect->ymax) - 0.5f * minsize;
    sy = -sy;
    std::swap(first, second);
  } else if (side == 'b') {
    sx = -sx;
    std::swap(first, second);
  }
  for (int i = 0; i < points; i++) {
    tria->points[i][0] = sx * table[i][first] + cx;
    tria->points[i][1] = sy * table[i][second] + cy;
  }
  tria->count = face_count;
  // Points at a static table, so the mark owns nothing and can be copied freely.
  tria->faces = faces;
}

void widget_arrow_triangle(uiWidgetTriangles *tria, const rcti *rect, float size, char side)
{
  widget_side_triangles(tria, rect, size, side, arrow_points, 3, arrow_faces, 1);
}

void widget_scroll_dot(uiWidgetTriangles *tria, const rcti *rect, float size, char side)
{
  widget_side_triangles(tria, rect, size, side, scroll_points, 16, scroll_faces, 14);
}

static void widget_centred_triangles(uiWidgetTriangles *tria, float cx, float cy, float size,
                                     const float (*table)[2], int points,
                                     const unsigned int (*faces)[3], int face_count)
{
  for (int i = 0; i < points; i++) {
    tria->points[i][0] = size * table[i][0] + cx;
    tria->points[i][1] = size * table[i][1] + cy;
  }
  tria->count = face_count;
  tria->faces = faces;
}

void widget_menu_arrows(uiWidgetTriangles *tria, const rcti *rect)
{
  const float h = float(rect->ymax - rect->ymin);
  const float aspect = float(rect->xmax - rect->xmin) / h;
  // Buttons of middling width have the arrows closer to the edge to leave room: 40 by 20 has
  // aspect 2 and puts them 6 pixels from the right, while 100 by 20 uses 10.
  const float cx = (aspect > 1.2f && aspect < 2.6f) ? float(rect->xmax) - 0.3f * h
                                                    : float(rect->xmax) - 0.5f * h;
  widget_centred_triangles(tria, cx, float(rect->ymin) + 0.5f * h, 0.4f * h, menu_points, 6,
                           menu_faces, 2);
}

void widget_check_mark(uiWidgetTriangles *tria, const rcti *rect)
{
  // The mark is centred in a square of the button's height at its left end. Its long stroke
  // reaches slightly past that square, since the table goes beyond 1.
  const float h = float(rect->ymax - rect->ymin);
  widget_centred_triangles(tria, float(rect->xmin) + 0.5f * h, float(rect->ymin) + 0.5f * h,
                           0.5f * h, check_points, 6, check_faces, 4);
}

static unsigned char clamp_byte(int value)
{
  return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

static void widget_band_strip(const uiWidgetShape *shape)
{
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i < shape->vertex_count; i++) {
    glVertex2fv(shape->outer[i]);
    glVertex2fv(shape->inner[i]);
  }
  // Repeating the first pair closes the band; without it the last side would be missing.
  glVertex2fv(shape->outer[0]);
  glVertex2fv(shape->inner[0]);
  glEnd();
}

static void widget_triangles_draw(const uiWidgetTriangles *tria)
{
  glBegin(GL_TRIANGLES);
  for (int t = 0; t < tria->count; t++) {
    for (int k = 0; k < 3; k++) {
      glVertex2fv(tria->points[tria->faces[t][k]]);
    }
  }
  glEnd();
}

// Expects outlines already built and changes GL state: blending is off and the shade model flat on
// return, whatever they were before. The fill is a GL_POLYGON, which relies on the outline being
// convex.
void widget_shape_draw(const uiWidgetShape *shape, const uiWidgetColors *colors)
{
  glEnable(GL_BLEND);
  if (shape->draw_inner) {
    if (colors->shaded == 0) {
      glColor4ubv(colors->inner);
      glBegin(GL_POLYGON);
      for (int i = 0; i < shape->vertex_count; i++) {
        glVertex2fv(shape->inner[i]);
      }
      glEnd();
    } else {
      unsigned char top[4], down[4];
      // The shade offsets are signed and may push a channel out of range, so the sum is clamped:
      // 200 + 100 gives 255 instead of wrapping.
      for (int c = 0; c < 3; c++) {
        top[c] = clamp_byte(colors->inner[c] + colors->shadetop);
        down[c] = clamp_byte(colors->inner[c] + colors->shadedown);
      }
      top[3] = down[3] = colors->inner[3];
      glShadeModel(GL_SMOOTH);
      glBegin(GL_POLYGON);
      for (int i = 0; i < shape->vertex_count; i++) {
        // The extra 0.1 absorbs rounding, so a coordinate of 0.9999 still reaches 255. The weights
        // add up to 255 while the shift divides by 256, so an even 200 comes out as 199.
        const int u = int(std::floor(255.1f * shape->inner_uv[i][shape->shade_axis]));
        unsigned char col[4];
        for (int c = 0; c < 4; c++) {
          col[c] = static_cast<unsigned char>((u * top[c] + (255 - u) * down[c]) >> 8);
        }
        glColor4ubv(col);
        glVertex2fv(shape->inner[i]);
      }
      glEnd();
      glShadeModel(GL_FLAT);
    }
  }
  if (shape->draw_outline) {
    // The alpha of 32 replaces the outline's own. Eight layers of it build up to about 66 percent
    // where all overlap and fade out at the edges. Each translation is undone by hand, so the
    // matrix must not change between the two calls.
    for (const float *j : jitter) {
      glTranslatef(j[0], j[1], 0.0f);
      glColor4ub(colors->outline[0], colors->outline[1], colors->outline[2], 32);
      widget_band_strip(shape);
      if (shape->draw_emboss) {
        glColor4f(1.0f, 1.0f, 1.0f, 0.02f);
        glBegin(GL_QUAD_STRIP);
        // A nearly transparent white line one pixel below the bottom edge gives the raised look.
        for (int i = 0; i < shape->half_count; i++) {
          glVertex2fv(shape->outer[i]);
          glVertex2f(shape->outer[i][0], shape->outer[i][1] - 1.0f);
        }
        glEnd();
      }
      glTranslatef(-j[0], -j[1], 0.0f);
    }
  }
  if (shape->mark1.count || shape->mark2.count) {
    for (const float *j : jitter) {
      glTranslatef(j[0], j[1], 0.0f);
      glColor4ub(colors->item[0], colors->item[1], colors->item[2], 32);
      if (shape->mark1.count) {
        widget_triangles_draw(&shape->mark1);
      }
      if (shape->mark2.count) {
        widget_triangles_draw(&shape->mark2);
      }
      glTranslatef(-j[0], -j[1], 0.0f);
    }
  }
  glDisable(GL_BLEND);
}

// One pass in the current colour, without jitter; the caller sets colour and blending.
void widget_outline_band_draw(const uiWidgetShape *shape)
{
  widget_band_strip(shape);
}

int widget_soft_shadow_draw(const rcti *rect, int corners, float inner_radius, float outer_radius)
{
  rcti r1 = *rect;
  const float height = float(rect->ymax - rect->ymin);
  // Lowers the top by a fifth of the height or twice the shadow's width, whichever is less, so the
  // shadow starts beneath the upper edge: height 100 and outer radius 8 lower it by 16.
  r1.ymax -= int(std::min(0.2f * height, 2.0f * outer_radius));
  float inner[WIDGET_SIZE_MAX][2], outer[WIDGET_SIZE_MAX][2];
  const int count = widget_shadow_outline(inner, &r1, inner_radius,
                                          corners & (ROUND_BOTTOM_LEFT | ROUND_BOTTOM_RIGHT), 0.0f);
  float alpha = 0.15f;
  int rings = 0;
  // Every ring spans from the same inner outline to one a pixel further out, so layers pile up
  // near the widget and thin outwards, with alphas 0.15, 0.10, 0.067 and so on. The strip isn't
  // closed, which leaves the top without shadow. Blending has to be enabled by the caller. An
  // outer radius below 1 draws nothing.
  for (int step = 1; float(step) <= outer_radius; step++) {
    widget_shadow_outline(outer, &r1, inner_radius, ROUND_ALL, float(step));
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < count; i++) {
      glVertex2fv(outer[i]);
      glVertex2fv(inner[i]);
    }
    glEnd();
    alpha *= 0.67f;
    rings++;
  }
  return rings;
}

// Fractions are cut off, not rounded: half way from 100 to 201 gives 150. A factor of 0 returns
// early and leaves the colour exactly as it was.
void widget_state_mix(unsigned char color[4], const unsigned char target[4], float fac)
{
  if (fac == 0.0f) {
    return;
  }
  for (int c = 0; c < 3; c++) {
    color[c] = static_cast<unsigned char>(fac * float(target[c]) + (1.0f - fac) * float(color[c]));
  }
}

void widget_state_highlight(unsigned char color[4])
{
  for (int c = 0; c < 3; c++) {
    // The threshold prevents wrapping: 239 becomes 254, whereas 241 + 15 would exceed a byte.
    color[c] = color[c] >= 240 ? 255 : static_cast<unsigned char>(color[c] + 15);
  }
}

int UI_scroll_bar_draw(uiWidgetColors *colors, const rcti *rect, const rcti *handle, int state)
{
  const int width = rect->xmax - rect->xmin, height = rect->ymax - rect->ymin;
  const bool horizontal = width > height;
  const float radius = 0.5f * float(std::min(width, height));
  uiWidgetShape shape;
  widget_shape_init(&shape);
  // Shading runs across the bar's thickness, so along y for a horizontal bar and along x for a
  // vertical one. A square bar counts as vertical.
  shape.shade_axis = horizontal ? 1 : 0;
  if (horizontal) {
    std::swap(colors->shadetop, colors->shadedown);
  }
  widget_shape_from_rect(&shape, rect, ROUND_ALL, radius, radius - 1.0f);
  widget_shape_draw(&shape, colors);
  // This return comes after the swap above, so a horizontal bar hands its colours back with the
  // two shades exchanged.
  if (handle->xmax - handle->xmin < 2 || handle->ymax - handle->ymin < 2) {
    return 1;
  }
  // Gives the handle the opposite gradient to the trough, so one looks raised and the other
  // sunken. The lighter end is then raised by 20: trough shades of -10 and 15 become 15 and -10,
  // then 35 and -10.
  std::swap(colors->shadetop, colors->shadedown);
  // Has to precede the darkening of item below, which is meant for the end dots and not for the
  // handle's fill.
  std::copy_n(colors->item, 4, colors->inner);
  if (colors->shadetop > colors->shadedown) {
    colors->shadetop += 20;
  } else {
    colors->shadedown += 20;
  }
  if (state & SCROLL_HANDLE_PRESSED) {
    for (int c = 0; c < 3; c++) {
      colors->inner[c] = colors->inner[c] >= 250 ? 255 : clamp_byte(colors->inner[c] + 5);
    }
  }
  // Clears the trough's geometry and flags so the same variable can hold the handle.
  widget_shape_init(&shape);
  shape.shade_axis = horizontal ? 1 : 0;
  widget_shape_from_rect(&shape, handle, ROUND_ALL, radius, radius - 1.0f);
  shape.draw_emboss = 0;
  if (state & SCROLL_HANDLE_ENDS) {
    for (int c = 0; c < 3; c++) {
      if (colors->item[c] > 48) {
        colors->item[c] -= 48;
      }
    }
    colors->item[3] = 255;
    widget_scroll_dot(&shape.mark1, handle, 0.6f, horizontal ? 'l' : 'b');
    widget_scroll_dot(&shape.mark2, handle, 0.6f, horizontal ? 'r' : 't');
  }
  widget_shape_draw(&shape, colors);
  return 2;
}

void UI_triangle_draw_smooth(float x1, float y1, float x2, float y2, float x3, float y3)
{
  glEnable(GL_BLEND);
  float color[4];
  // Keeps the caller's current colour but replaces its alpha by one eighth for the eight passes.
  // The colour is left at that alpha, so a caller that goes on drawing must set it again.
  glGetFloatv(GL_CURRENT_COLOR, color);
  glColor4f(color[0], color[1], color[2], 0.125f);
  for (const float *j : jitter) {
    glTranslatef(j[0], j[1], 0.0f);
    glBegin(GL_POLYGON);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glVertex2f(x3, y3);
    glEnd();
    glTranslatef(-j[0], -j[1], 0.0f);
  }
  glDisable(GL_BLEND);
}
