/*
 * Draws small pictures from a few canvas primitives, using fixed coordinates in a cell whose
 * centre is (8, 8) and whose y axis points up. No state is kept between calls: the result depends
 * on the arguments, and the only output goes to the canvas passed in. Call order is the stacking
 * order, so backgrounds and bodies come before the details laid over them. Some shapes build on
 * others: triangle() supplies arrow tips and wedges, and graph() puts curve() over its axis lines.
 */
#include "icon_shapes.h"

#include <cmath>
#include <vector>

void triangle(IconCanvas &c, IconPoint a, IconPoint b, IconPoint d, IconColor color)
{
  c.polygon({a, b, d}, color);
}

/* A filled triangle pointing in direction (dx, dy) around the cell's centre. */
void arrow_head(IconCanvas &c, float dx, float dy, IconColor color)
{
  // (dx, dy) is used as given, so a unit vector yields the intended size: (1, 0) puts the tip at
  // (12.5, 8) and the base corners at (3.5, 12) and (3.5, 4). A longer vector enlarges the head.
  const float cx = 8.0f, cy = 8.0f, len = 4.5f, half = 4.0f;
  triangle(c, {cx + dx * len, cy + dy * len}, {cx - dx * len - dy * half, cy - dy * len + dx * half},
           {cx - dx * len + dy * half, cy - dy * len - dx * half}, color);
}

// Draws a shaft with a solid tip that ends exactly at (x1, y1). The two ends must differ, because
// the direction is found by dividing by their distance.
void arrow(IconCanvas &c, float x0, float y0, float x1, float y1, IconColor color)
{
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float ux = dx / len, uy = dy / len;
  // The shaft stops 3 units before the tip while the head's base lies 4 units back, so they
  // overlap by 1 and the blunt line end stays hidden. From (2, 8) to (14, 8), the shaft ends at x
  // = 11 and the base is at x = 10.
  c.line(x0, y0, x1 - ux * 3.0f, y1 - uy * 3.0f, 1.5f, color);
  triangle(c, {x1, y1}, {x1 - ux * 4.0f - uy * 3.0f, y1 - uy * 4.0f + ux * 3.0f},
           {x1 - ux * 4.0f + uy * 3.0f, y1 - uy * 4.0f - ux * 3.0f}, color);
}

/* The upper half of a disk, or the lower one with down set. */
void half_disk(IconCanvas &c, float cx, float cy, float radius, IconColor color, bool down)
{
  std::vector<IconPoint> points;
  // Seventeen points run from angle 0 to PI inclusive; both ends are needed, as the polygon's
  // closing edge between them forms the flat side.
  for (int i = 0; i <= 16; i++) {
    const float a = float(i) * PI / 16.0f;
    points.push_back({cx + radius * std::cos(a), cy + (down ? -1.0f : 1.0f) * radius * std::sin(a)});
  }
  c.polygon(points, color);
}

void plus(IconCanvas &c, IconColor color)
{
  c.rect(3, 7, 13, 9, color);
  c.rect(7, 3, 9, 13, color);
}

void cross(IconCanvas &c, IconColor color)
{
  c.line(4, 4, 12, 12, 2.0f, color);
  c.line(12, 4, 4, 12, 2.0f, color);
}

void check(IconCanvas &c, IconColor color)
{
  c.line(3.5f, 8, 6.5f, 4.5f, 2.0f, color);
  c.line(6.5f, 4.5f, 12.5f, 12, 2.0f, color);
}

void magnifier(IconCanvas &c)
{
  c.ring(7, 9, 4.5f, 1.5f, DARK);
  c.disk(7, 9, 3.0f, {0.7f, 0.85f, 1.0f, 0.6f});
  c.line(10, 6, 13.5f, 2.5f, 2.2f, DARK);
}

void padlock(IconCanvas &c, bool locked)
{
  if (locked) {
    c.ring(8, 10, 3.5f, 1.3f, GREY);
  } else {
    c.ring(11, 12, 3.0f, 1.3f, GREY);
  }
  // The body goes over the ring, hiding the lower part of the closed shackle. The open one is
  // centred at (11, 12) with radius 3, so it only reaches down to the body's top edge at y = 9.
  c.rect(3, 2, 13, 9, YELLOW);
  c.rect(7, 4, 9, 7, DARK);
}

void pin(IconCanvas &c, bool pinned)
{
  if (pinned) {
    c.line(8, 2, 8, 8, 1.3f, DARK);
    c.disk(8, 10.5f, 3.5f, RED);
  } else {
    c.line(4, 4, 8, 8, 1.3f, DARK);
    c.disk(10, 10, 3.5f, RED);
  }
}

// The three faces meet at (8, 8) and share their edges' end points, so moving a corner means
// changing it in each face that uses it.
void cube(IconCanvas &c, IconColor top, IconColor side, IconColor front)
{
  c.polygon({{2, 11}, {8, 14}, {14, 11}, {8, 8}}, top);
  c.polygon({{8, 8}, {14, 11}, {14, 5}, {8, 2}}, side);
  c.polygon({{2, 11}, {8, 8}, {8, 2}, {2, 5}}, front);
}

void sphere(IconCanvas &c, IconColor color)
{
  c.disk(8, 8, 6.0f, color);
  c.disk(6.5f, 9.5f, 2.0f, {1, 1, 1, 0.5f});
}

void lamp(IconCanvas &c)
{
  c.disk(8, 9.5f, 4.5f, YELLOW);
  c.rect(6, 2, 10, 5, GREY);
}

void sun(IconCanvas &c)
{
  c.disk(8, 8, 3.5f, YELLOW);
  for (int i = 0; i < 8; i++) {
    const float a = float(i) * PI / 4.0f;
    // Rays span radius 4.5 to 7, leaving a gap around the disk of radius 3.5.
    c.line(8 + 4.5f * std::cos(a), 8 + 4.5f * std::sin(a), 8 + 7 * std::cos(a),
           8 + 7 * std::sin(a), 1.2f, YELLOW);
  }
}

void play(IconCanvas &c, bool reverse)
{
  if (reverse) {
    triangle(c, {12, 13}, {12, 3}, {4, 8}, DARK);
  } else {
    triangle(c, {4, 13}, {4, 3}, {12, 8}, DARK);
  }
}

void camera(IconCanvas &c)
{
  c.rect(2, 4, 11, 12, DARK);
  triangle(c, {11, 8}, {15, 12}, {15, 4}, DARK);
}

void folder(IconCanvas &c)
{
  c.rect(1, 3, 15, 11, YELLOW);
  c.rect(1, 11, 7, 13, ORANGE);
}

void page(IconCanvas &c, IconColor mark)
{
  c.polygon({{3, 1}, {13, 1}, {13, 11}, {9, 15}, {3, 15}}, WHITE);
  // This triangle sits inside the corner cut from the sheet and shares its slanted edge, giving a
  // folded corner.
  c.polygon({{9, 15}, {9, 11}, {13, 11}}, GREY);
  c.rect(5, 4, 11, 8, mark);
}

void grid(IconCanvas &c, IconColor color)
{
  for (int i = 0; i < 4; i++) {
    const float p = 2.5f + float(i) * 3.7f;
    c.line(p, 2, p, 14, 1.0f, color);
    c.line(2, p, 14, p, 1.0f, color);
  }
}

void screen_split(IconCanvas &c, bool vertical)
{
  c.rect_outline(1, 2, 15, 14, 1.2f, DARK);
  if (vertical) {
    c.rect(7.4f, 2, 8.6f, 14, DARK);
  } else {
    c.rect(1, 7.4f, 15, 8.6f, DARK);
  }
}

void dots(IconCanvas &c, float y)
{
  for (int i = 0; i < 3; i++) {
    c.disk(4.0f + float(i) * 4.0f, y, 1.2f, DARK);
  }
}

void axes(IconCanvas &c, IconColor color)
{
  c.line(2, 8, 14, 8, 1.3f, color);
  c.line(8, 2, 8, 14, 1.3f, color);
  c.line(3.5f, 3.5f, 12.5f, 12.5f, 1.3f, color);
}

void curve(IconCanvas &c, IconColor color)
{
  float px = 1.5f, py = 4.0f;
  for (int i = 1; i <= 12; i++) {
    const float t = float(i) / 12.0f;
    // The cosine covers three quarters of a period, with a slight upward drift from t: y peaks
    // near 13.7 at i = 8 and ends at 9 at i = 12.
    const float x = 1.5f + 13.0f * t, y = 8.0f - 5.0f * std::cos(t * PI * 1.5f) + 1.0f * t;
    c.line(px, py, x, y, 1.6f, color);
    px = x;
    py = y;
  }
}

void lattice(IconCanvas &c, IconColor color)
{
  for (int i = 0; i < 3; i++) {
    const float p = 3.0f + float(i) * 5.0f;
    c.line(p, 3, p, 13, 1.0f, color);
    c.line(3, p, 13, p, 1.0f, color);
    for (int j = 0; j < 3; j++) {
      c.disk(p, 3.0f + float(j) * 5.0f, 1.4f, color);
    }
  }
}

void metaballs(IconCanvas &c, IconColor color)
{
  c.disk(6, 7, 4.5f, color);
  c.disk(11, 10, 3.5f, color);
}

void bone(IconCanvas &c, IconColor color)
{
  c.polygon({{3, 3}, {5.5f, 10}, {13, 13}, {10, 5.5f}}, color);
  c.disk(3, 3, 2.0f, color);
  c.disk(13, 13, 1.6f, color);
}

void letter_f(IconCanvas &c, IconColor color)
{
  c.rect(4, 2, 7, 14, color);
  c.rect(4, 11, 13, 14, color);
  c.rect(4, 7, 11, 9.5f, color);
}

void surface(IconCanvas &c, IconColor color)
{
  std::vector<IconPoint> points;
  for (int i = 0; i <= 8; i++) {
    const float t = float(i) / 8.0f;
    points.push_back({1.5f + 9.0f * t, 4.0f + 2.0f * std::sin(t * PI)});
  }
  // The upper edge is walked backwards so that the outline runs around the patch; going forwards
  // again would make it cross itself.
  for (int i = 8; i >= 0; i--) {
    const float t = float(i) / 8.0f;
    points.push_back({5.0f + 9.0f * t, 11.0f + 2.0f * std::sin(t * PI)});
  }
  c.polygon(points, color);
}

void strips(IconCanvas &c, IconColor a, IconColor b)
{
  c.rect(1, 10, 9, 13, a);
  c.rect(5, 6, 15, 9, b);
  c.rect(2, 2, 11, 5, a);
}

void picture(IconCanvas &c)
{
  c.rect(1, 2, 15, 14, WHITE);
  c.rect(2, 3, 14, 13, BLUE);
  triangle(c, {2, 3}, {7, 10}, {11, 3}, GREEN);
  c.disk(11.5f, 10.5f, 1.5f, YELLOW);
}

void nodes(IconCanvas &c)
{
  c.rect(1, 9, 7, 14, LIGHT);
  c.rect(9, 2, 15, 7, LIGHT);
  // Joins the middle of the first box's right side to the middle of the second box's left side.
  c.line(7, 11.5f, 9, 4.5f, 1.2f, DARK);
}

void graph(IconCanvas &c)
{
  c.line(2, 2, 2, 14, 1.0f, GREY);
  c.line(2, 2, 14, 2, 1.0f, GREY);
  curve(c, RED);
}

void brush(IconCanvas &c, IconColor tip)
{
  c.line(13, 13, 7, 7, 2.0f, {0.55f, 0.35f, 0.2f, 1.0f});
  c.polygon({{7.5f, 8.5f}, {5.5f, 6.5f}, {2, 2}, {8.5f, 5.5f}}, tip);
}

void spiral(IconCanvas &c, IconColor color)
{
  float px = 8, py = 8;
  for (int i = 1; i <= 24; i++) {
    // Angle and radius both grow with i, so the last point is 6.72 from the centre after about 1.7
    // turns.
    const float a = float(i) * 0.45f, r = 0.28f * float(i);
    const float x = 8 + r * std::cos(a), y = 8 + r * std::sin(a);
    c.line(px, py, x, y, 1.3f, color);
    px = x;
    py = y;
  }
}

void waves(IconCanvas &c, IconColor color, int count)
{
  for (int k = 0; k < count; k++) {
    const float y0 = 4.0f + float(k) * 4.0f;
    float px = 1.5f, py = y0;
    for (int i = 1; i <= 8; i++) {
      const float x = 1.5f + 13.0f * float(i) / 8.0f;
      // Quarter-period steps make the sine run 1, 0, -1, 0, so eight segments give two zigzag
      // periods. Rows are centred on y = 4, 8 and 12; a fourth would lie on the cell's edge.
      const float y = y0 + 1.5f * std::sin(float(i) * PI / 2.0f);
      c.line(px, py, x, y, 1.2f, color);
      px = x;
      py = y;
    }
  }
}


void text_lines(IconCanvas &c, int lines, bool wrap)
{
  for (int i = 0; i < lines; i++) {
    const float y = 12.0f - float(i) * 3.0f;
    // The condition groups as (wrap || i % 2) ? 11 : 14, so wrap shortens all lines, and otherwise
    // just the odd ones are short.
    c.rect(2, y, wrap || i % 2 ? 11 : 14, y + 1.4f, DARK);
  }
}

void bars(IconCanvas &c, const float *heights, int n, IconColor color)
{
  const float w = 12.0f / float(n);
  for (int i = 0; i < n; i++) {
    c.rect(2 + float(i) * w, 2, 2 + float(i + 1) * w - 0.6f, 2 + 12 * heights[i], color);
  }
}
