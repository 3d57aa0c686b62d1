/* Simple rounded boxes whose corners come from one global corner word, box and drop shadows,
 * bevel frames and point squares; the colour-field gradients and the wheel mapping; the scope
 * frames. Drawing thread with a current GL context; the corner word is shared, so none of this
 * is re-entrant. */
#pragma once

struct rcti;
struct rctf;

/* ROUND_* bits of interface_widget_shape.h, plus this one for the outline and smooth boxes. */
#define ROUND_HALF_ALPHA 16

/* Stays until set again (initially every corner). */
void UI_roundbox_corners_set(int corners);
int UI_roundbox_corners_get(void);
/* The box's outline as one primitive of mode (GL_POLYGON, GL_LINE_LOOP ...). */
void UI_roundbox_draw(int mode, float minx, float miny, float maxx, float maxy, float radius);
/* Shaded from the current colour + shadetop at the top to + shadedown at the bottom. */
void UI_roundbox_draw_shaded(int mode, float minx, float miny, float maxx, float maxy,
                             float radius, float shadetop, float shadedown);
void UI_roundbox_draw_outline(float minx, float miny, float maxx, float maxy, float radius);
void UI_roundbox_draw_smooth(float minx, float miny, float maxx, float maxy, float radius);
void UI_shadow_box_draw(unsigned char alpha, float minx, float miny, float maxx, float maxy);
/* The selected flag makes no difference. */
void UI_drop_shadow_draw(const rctf *rect, float radius, float aspect, int selected);
void UI_bevel_frame_draw(int x1, int y1, int x2, int y2, int flag);
void UI_point_squares_draw(const int (*points)[2], int count, int half_size);
/* Grid lines every step curve units over rect for a view mapped by zoom and offset. */
void UI_curve_grid_draw(const rcti *rect, float zoomx, float zoomy, float offsx, float offsy,
                        float step);

/* Colour fields: layouts 0..5 of the HSV gradient (value across, hue/value, hue/saturation, hue,
 * saturation and value strips) at alpha; hue and saturation at (x, y) of the colour wheel
 * filling rect (saturation 1 outside the circle). */
void UI_hsv_gradient_draw(const rcti *rect, const float rgb[3], int layout, float alpha);
void UI_color_wheel_hs_at(float *hue, float *saturation, const rcti *rect, float x, float y);

/* Scopes: the scissor box back to viewport, the resize grip below r and r's outline; one
 * histogram channel of count bins (at most 256) over width, scaled by height; the targets of a
 * vectorscope of diameter diam for one colour. */
void UI_scope_frame_draw(const int viewport[4], const rctf *r);
void UI_histogram_channel_draw(float r, float g, float b, float alpha, float x, float y,
                               float width, float height, const float *data, int count);
void UI_vectorscope_target_draw(float cx, float cy, float diam, float r, float g, float b);
