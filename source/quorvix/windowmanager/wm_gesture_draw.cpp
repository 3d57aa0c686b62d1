/* Drawing the window's gestures over the regions: faint white fills and outlines drawn twice,
 * grey then white, with complementary stipples so that they show on any background. */

#include "WM_draw_api.h"
#include "WM_gesture_api.h"

#include "QVI_scanfill.h"

#include "rect_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>

namespace {

// Paints the gestures on a window's list over what is already there. WM_gestures_paint selects
// each gesture's subwindow and picks a drawing function by type, which reads customdata as an rcti
// or, for lasso and lines, as an array of short pairs. Where there is a fill it comes first,
// blended; the outline follows in two passes, each opened by outline_begin, with a single
// outline_end after the second.
constexpr float FILL_ALPHA = 0.05f;
constexpr int CIRCLE_SEGMENTS = 40;

// With a repeat factor of 1 each pattern bit covers one pixel, lowest bit first: 0x3333 draws
// pixels 0 and 1 and skips 2 and 3, and 0xCCCC does the reverse. The passes interlock only if both
// send the same vertices in the same order.
void outline_begin(unsigned short stipple, bool white)
{
  glEnable(GL_LINE_STIPPLE);
  if (white) {
    glColor3ub(255, 255, 255);
  } else {
    glColor3ub(96, 96, 96);
  }
  glLineStipple(1, stipple);
}

void outline_end()
{
  glDisable(GL_LINE_STIPPLE);
}

// At 5 percent white a channel of 200 becomes 200 * 0.95 + 255 * 0.05, about 203, so what lies
// beneath stays readable.
void fill_begin()
{
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, FILL_ALPHA);
}

void fill_end()
{
  glDisable(GL_BLEND);
}

void rect_outline(const rcti &r)
{
  glBegin(GL_LINE_LOOP);
  glVertex2i(r.xmin, r.ymin);
  glVertex2i(r.xmax, r.ymin);
  glVertex2i(r.xmax, r.ymax);
  glVertex2i(r.xmin, r.ymax);
  glEnd();
}

void draw_rect(const wmGesture *gesture)
{
  const rcti &r = *static_cast<const rcti *>(gesture->customdata);
  fill_begin();
  glRecti(r.xmin, r.ymin, r.xmax, r.ymax);
  fill_end();
  outline_begin(0xCCCC, false);
  rect_outline(r);
  outline_begin(0x3333, true);
  rect_outline(r);
  outline_end();
}

// Each line reaches a full window size to both sides, so it spans the window wherever the point
// lies in it: with width 1000 and xmin 300 it runs from -700 to 1300.
void cross_lines(const rcti &r, int width, int height)
{
  glBegin(GL_LINES);
  glVertex2i(r.xmin - width, r.ymin);
  glVertex2i(r.xmin + width, r.ymin);
  glVertex2i(r.xmin, r.ymin - height);
  glVertex2i(r.xmin, r.ymin + height);
  glEnd();
}

void draw_cross(const wmWindow *win, const wmGesture *gesture)
{
  const rcti &r = *static_cast<const rcti *>(gesture->customdata);
  outline_begin(0xCCCC, false);
  cross_lines(r, win->sizex, win->sizey);
  outline_begin(0x3333, true);
  cross_lines(r, win->sizex, win->sizey);
  outline_end();
}

void line_segment(const rcti &r)
{
  glBegin(GL_LINES);
  glVertex2i(r.xmin, r.ymin);
  glVertex2i(r.xmax, r.ymax);
  glEnd();
}

void draw_line(const wmGesture *gesture)
{
  const rcti &r = *static_cast<const rcti *>(gesture->customdata);
  outline_begin(0xAAAA, false);
  line_segment(r);
  outline_begin(0x5555, true);
  line_segment(r);
  outline_end();
}

// Must be called between glBegin and glEnd. The steps are 9 degrees, from (radius, 0) at i = 0 to
// 351 degrees at i = 39; the start is not repeated, so closing the ring is left to the caller.
void circle_vertices(float radius)
{
  for (int i = 0; i < CIRCLE_SEGMENTS; i++) {
    const double angle = 2.0 * M_PI * i / CIRCLE_SEGMENTS;
    glVertex2f(float(std::cos(angle)) * radius, float(std::sin(angle)) * radius);
  }
}

void draw_circle(const wmGesture *gesture)
{
  // This rcti is no rectangle: xmin and ymin hold the centre, xmax the radius.
  const rcti &r = *static_cast<const rcti *>(gesture->customdata);
  const float radius = float(r.xmax);
  glPushMatrix();
  glTranslatef(float(r.xmin), float(r.ymin), 0.0f);
  fill_begin();
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(0.0f, 0.0f);
  circle_vertices(radius);
  // Repeats the first rim vertex; without it the fan would lack its last wedge, from 351 to 360
  // degrees.
  glVertex2f(radius, 0.0f);
  glEnd();
  fill_end();
  for (const bool white : {false, true}) {
    outline_begin(white ? 0x5555 : 0xAAAA, white);
    glBegin(GL_LINE_LOOP);
    circle_vertices(radius);
    glEnd();
  }
  outline_end();
  glPopMatrix();
}

// Triangulates the outline because a lasso can be concave, while GL_POLYGON is defined only for
// convex shapes.
void lasso_fill(const wmGesture *gesture)
{
  const auto *points = static_cast<const short(*)[2]>(gesture->customdata);
  EditMeshVert *first = nullptr, *last = nullptr;
  for (int i = 0; i < gesture->points; i++) {
    const float co[3] = {float(points[i][0]), float(points[i][1]), 0.0f};
    EditMeshVert *v = QVI_scanfill_add_vert(co);
    if (!v) {
      break;
    }
    if (last) {
      QVI_scanfill_add_edge(last, v);
    } else {
      first = v;
    }
    last = v;
  }
  // A single vertex is both first and last and gets no edge to itself.
  if (first && last && first != last) {
    QVI_scanfill_add_edge(last, first);
  }
  if (first && QVI_scanfill_triangulate(0)) {
    fill_begin();
    glBegin(GL_TRIANGLES);
    for (auto *face = static_cast<EditMeshFace *>(fillfacebase.first); face; face = face->next) {
      glVertex2f(face->v1->co[0], face->v1->co[1]);
      glVertex2f(face->v2->co[0], face->v2->co[1]);
      glVertex2f(face->v3->co[0], face->v3->co[1]);
    }
    glEnd();
    fill_end();
  }
  // Runs on every path, even when nothing was triangulated, but after the drawing, which still
  // reads the faces from fillfacebase.
  QVI_scanfill_end();
}

void draw_lasso(const wmGesture *gesture, bool closed)
{
  // Fewer than three points enclose no area. The fill does not depend on closed, which only
  // decides whether the outline joins the last point to the first.
  if (gesture->points > 2) {
    lasso_fill(gesture);
  }
  const auto *points = static_cast<const short(*)[2]>(gesture->customdata);
  for (const bool white : {false, true}) {
    outline_begin(white ? 0x5555 : 0xAAAA, white);
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int i = 0; i < gesture->points; i++) {
      glVertex2s(points[i][0], points[i][1]);
    }
    glEnd();
  }
  outline_end();
}

} // namespace

void WM_gestures_paint(wmWindow *win)
{
  for (auto *gesture = static_cast<wmGesture *>(win->gesture.first); gesture;
       gesture = gesture->next) {
    wmSubWindowSetWhole(win, gesture->swinid);
    switch (gesture->type) {
      case WM_GESTURE_RECT:
        draw_rect(gesture);
        break;
      case WM_GESTURE_CROSS_RECT:
        if (gesture->mode) {
          draw_rect(gesture);
        } else {
          draw_cross(win, gesture);
        }
        break;
      case WM_GESTURE_TWEAK:
      case WM_GESTURE_STRAIGHTLINE:
        draw_line(gesture);
        break;
      case WM_GESTURE_CIRCLE:
        draw_circle(gesture);
        break;
      case WM_GESTURE_LASSO:
        draw_lasso(gesture, true);
        break;
      case WM_GESTURE_LINES:
        draw_lasso(gesture, false);
        break;
      default:
        break;
    }
  }
}
