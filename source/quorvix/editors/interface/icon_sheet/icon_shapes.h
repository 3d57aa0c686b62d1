/* The shapes the icon sheet's pictures are made of, in a 16 x 16 cell with y up. */
#pragma once

#include "icon_canvas.h"

/* Gives the icon drawing code a fixed palette and a set of shape functions that draw on the canvas
   passed to them by reference. Colours are four floats from 0 to 1, the last one being alpha. The
   caller picks the target cell with set_cell before drawing, as the sheet's main loop does, and
   the shapes then use that cell's coordinates. Shapes without a colour parameter choose their own
   colours. falloff has its body here because it is a template, built for whatever callable the
   caller passes in. */
inline constexpr IconColor BLACK = {0.05f, 0.05f, 0.05f, 1.0f};
inline constexpr IconColor DARK = {0.2f, 0.2f, 0.2f, 1.0f};
inline constexpr IconColor GREY = {0.55f, 0.55f, 0.55f, 1.0f};
inline constexpr IconColor LIGHT = {0.88f, 0.88f, 0.88f, 1.0f};
inline constexpr IconColor WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr IconColor ORANGE = {0.95f, 0.55f, 0.1f, 1.0f};
inline constexpr IconColor YELLOW = {1.0f, 0.85f, 0.2f, 1.0f};
inline constexpr IconColor RED = {0.85f, 0.15f, 0.1f, 1.0f};
inline constexpr IconColor GREEN = {0.25f, 0.7f, 0.25f, 1.0f};
inline constexpr IconColor BLUE = {0.25f, 0.45f, 0.9f, 1.0f};
inline constexpr IconColor PURPLE = {0.6f, 0.35f, 0.8f, 1.0f};
inline constexpr IconColor TEAL = {0.2f, 0.65f, 0.65f, 1.0f};

inline constexpr float PI = 3.14159265f;

/* The third corner is named d because c is already the canvas. */
void triangle(IconCanvas &c, IconPoint a, IconPoint b, IconPoint d, IconColor color);
/* A filled triangle pointing in direction (dx, dy) around the cell's centre. */
void arrow_head(IconCanvas &c, float dx, float dy, IconColor color);
void arrow(IconCanvas &c, float x0, float y0, float x1, float y1, IconColor color);
/* The upper half of a disk, or the lower one with down set. */
void half_disk(IconCanvas &c, float cx, float cy, float radius, IconColor color, bool down = false);
void plus(IconCanvas &c, IconColor color);
void cross(IconCanvas &c, IconColor color);
void check(IconCanvas &c, IconColor color);
void magnifier(IconCanvas &c);
void padlock(IconCanvas &c, bool locked);
void pin(IconCanvas &c, bool pinned);
void cube(IconCanvas &c, IconColor top, IconColor side, IconColor front);
void sphere(IconCanvas &c, IconColor color);
void lamp(IconCanvas &c);
void sun(IconCanvas &c);
void play(IconCanvas &c, bool reverse);
void camera(IconCanvas &c);
void folder(IconCanvas &c);
void page(IconCanvas &c, IconColor mark);
void grid(IconCanvas &c, IconColor color);
void screen_split(IconCanvas &c, bool vertical);
void dots(IconCanvas &c, float y);
void axes(IconCanvas &c, IconColor color);
void curve(IconCanvas &c, IconColor color);
void lattice(IconCanvas &c, IconColor color);
void metaballs(IconCanvas &c, IconColor color);
void bone(IconCanvas &c, IconColor color);
void letter_f(IconCanvas &c, IconColor color);
void surface(IconCanvas &c, IconColor color);
void strips(IconCanvas &c, IconColor a, IconColor b);
void picture(IconCanvas &c);
void nodes(IconCanvas &c);
void graph(IconCanvas &c);
void brush(IconCanvas &c, IconColor tip);
void spiral(IconCanvas &c, IconColor color);
void waves(IconCanvas &c, IconColor color, int count);
void text_lines(IconCanvas &c, int lines, bool wrap);
void bars(IconCanvas &c, const float *heights, int n, IconColor color);

/* A falloff curve y = f(t) over the cell. */
template <typename F> void falloff(IconCanvas &c, F f)
{
  c.line(2, 2, 14, 2, 1.0f, GREY);
  /* The curve area runs from x 2 to 14 and from y 2 to 13, so f is expected to stay within 0 to 1;
     a larger result is drawn above y 13. */
  float px = 2, py = 2 + 11 * f(0.0f);
  /* Twelve straight segments join thirteen samples, both ends included. At i = 6, t is 0.5 and x
     is 8; if f gives 0.5 there, y is 7.5. */
  for (int i = 1; i <= 12; i++) {
    const float t = float(i) / 12.0f;
    const float x = 2 + 12 * t, y = 2 + 11 * f(t);
    c.line(px, py, x, y, 1.4f, DARK);
    px = x;
    py = y;
  }
}
