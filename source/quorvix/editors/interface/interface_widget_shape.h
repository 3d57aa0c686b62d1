/* Widget shapes: rounded outlines built from a rectangle, decoration triangles, and their
 * drawing with a widget colour set; also shadows, scroll bars and smoothed triangles. */
#pragma once

#include "theme_types.h"

struct rcti;

#define ROUND_TOP_LEFT 1
#define ROUND_TOP_RIGHT 2
#define ROUND_BOTTOM_RIGHT 4
#define ROUND_BOTTOM_LEFT 8
#define ROUND_ALL 15

#define SCROLL_HANDLE_PRESSED 1
#define SCROLL_HANDLE_ENDS 2

#define WIDGET_SIZE_MAX 64

struct uiWidgetTriangles {
  int count;
  float points[32][2];
  const unsigned int (*faces)[3];
};

struct uiWidgetShape {
  int vertex_count;
  int half_count; /* leading points of the bottom half (emboss line) */
  float outer[WIDGET_SIZE_MAX][2];
  float inner[WIDGET_SIZE_MAX][2];
  float inner_uv[WIDGET_SIZE_MAX][2];
  short draw_inner, draw_outline, draw_emboss;
  short shade_axis; /* 0 shade along x, 1 along y */
  uiWidgetTriangles mark1, mark2;
};

/* Counts 0, every pass on, shading along y. */
void widget_shape_init(uiWidgetShape *shape);
void widget_shape_from_rect(uiWidgetShape *shape, const rcti *rect, int corners, float radius,
                            float inner_radius);
/* 36 points of the rectangle's outline grown by step. */
int widget_shadow_outline(float points[WIDGET_SIZE_MAX][2], const rcti *rect, float radius,
                          int corners, float step);
void widget_arrow_triangle(uiWidgetTriangles *tria, const rcti *rect, float size, char side);
void widget_scroll_dot(uiWidgetTriangles *tria, const rcti *rect, float size, char side);
void widget_menu_arrows(uiWidgetTriangles *tria, const rcti *rect);
void widget_check_mark(uiWidgetTriangles *tria, const rcti *rect);
void widget_shape_draw(const uiWidgetShape *shape, const uiWidgetColors *colors);
void widget_outline_band_draw(const uiWidgetShape *shape);
/* Returns the number of shadow rings drawn. */
int widget_soft_shadow_draw(const rcti *rect, int corners, float inner_radius, float outer_radius);
/* Each of R, G, B moves fac of the way to target; alpha untouched. */
void widget_state_mix(unsigned char color[4], const unsigned char target[4], float fac);
/* Raised by 15 (255 from 240 on): a highlighted fill. */
void widget_state_highlight(unsigned char color[4]);

/* Draws the trough and, when the handle is at least 2 pixels each way, the handle; colors is
 * changed in place. Returns the number of shapes drawn. */
int UI_scroll_bar_draw(uiWidgetColors *colors, const rcti *rect, const rcti *handle, int state);
void UI_triangle_draw_smooth(float x1, float y1, float x2, float y2, float x3, float y3);
