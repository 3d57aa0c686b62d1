/* Drawers of the buttons that paint their own content (colour bands, normal balls, curve
 * mappings, the image button, colour fields and scopes), and the geometry they share. */
#pragma once

#include "theme_types.h"

struct ARegion;
struct rcti;
struct rctf;
struct uiBut;

#define UI_ROUNDBOX_POINTS_MAX 36

/* Outline points of a rounded box in drawing order; fac (may be null) gets each point's
 * height fraction for vertical shading. Returns the count. */
int ui_roundbox_points(float points[UI_ROUNDBOX_POINTS_MAX][2], float fac[UI_ROUNDBOX_POINTS_MAX],
                       float minx, float miny, float maxx, float maxy, float radius);

struct uiDropShadowRing {
  float grow, radius;
  int alpha;
};
/* The rings of a drop shadow, outermost first; at most max are written, the count returned. */
int ui_drop_shadow_rings(const rctf *rect, float radius, float aspect, uiDropShadowRing *rings,
                         int max);

/* R, G and B raised by amount, each kept within 0..255. */
void ui_color_lighten(unsigned char out[3], const unsigned char in[3], int amount);

void widget_colorband_draw(uiBut *but, const uiWidgetColors *colors, const rcti *rect);
void widget_normal_draw(uiBut *but, const uiWidgetColors *colors, const rcti *rect);
void widget_curve_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                       const rcti *rect);
/* Returns whether the picture could be decoded and drawn. */
int widget_image_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors, const rcti *rect);

/* Colour fields and where their cursor sits for the button's colour. */
void widget_color_wheel_draw(uiBut *but, const uiWidgetColors *colors, const rcti *rect);
void widget_hsv_square_draw(uiBut *but, const rcti *rect);
void widget_value_strip_draw(const rcti *rect, uiBut *but);
void widget_color_cursor_draw(float x, float y);
void ui_color_wheel_cursor(uiBut *but, const rcti *rect, float *x, float *y);
void ui_hsv_square_cursor(uiBut *but, const rcti *rect, float *x, float *y);
void ui_value_strip_cursor(uiBut *but, const rcti *rect, float *x, float *y);
/* Whether the button's colour is stored linear and shown in display values. */
int ui_but_color_managed(const uiBut *but);

void widget_histogram_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                           const rcti *rect);
void widget_waveform_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                          const rcti *rect);
void widget_vectorscope_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                             const rcti *rect);

/* Buttons drawn outside the widget kinds, each given the theme's regular colour set:
 * colour-picker squares, strips and wheels; colour bands, normals, curves and images;
 * histograms, waveforms and vector scopes. */
void ui_color_picker_draw(uiBut *but, const uiWidgetColors *colors, const rcti *rect);
void ui_special_button_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                            const rcti *rect);
void ui_scope_draw(ARegion *region, uiBut *but, const uiWidgetColors *colors, const rcti *rect);

/* Fills the window manager's drag-box drawing slot. */
void UI_draw_hooks_install(void);
