/* Immediate-mode GL helpers of the interface and the editors: lines, outlines, stipple,
 * inverted drawing, arcs, images drawn by pixels (clipped at the window origin) or through a
 * tiled work texture, pixel-space areas, emulated large points, matrix capture and a polygon
 * offset made by shifting the projection. Drawing thread, with a current GL context. */
#pragma once

struct rcti;

struct ViewGLMatrices {
  double modelview[16];
  double projection[16];
  int viewport[4];
};

void UI_gl_line_2f(float x1, float y1, float x2, float y2);
void UI_gl_line_2s(short x1, short y1, short x2, short y2);
void UI_gl_rect_outline_2f(float x1, float y1, float x2, float y2);
void UI_gl_rect_outline_2s(short x1, short y1, short x2, short y2);
/* 0: stippling off; otherwise pattern 0xAAAA at factor. */
void UI_gl_line_stipple_set(int factor);
void UI_gl_inverted_set(int on);
/* n >= 2 points on a circle of radius around the origin from angle start over span. */
void UI_gl_arc(float start, float span, float radius, int n);
void UI_gl_arc_filled(float start, float span, float radius, int n);
int UI_gl_get_integer(int param);
/* A raster position that may lie outside the viewport, reached from a valid one. */
void UI_gl_raster_pos_safe(float x, float y, float good_x, float good_y);
/* Draws pixels whose lower-left corner may lie left of or below the window origin; format and
 * type: luminance or red with float, int or unsigned int, RGBA with float or unsigned byte. */
void UI_gl_draw_pixels_clipped(float x, float y, int width, int height, int row_length, int format,
                               int type, const void *pixels);
/* RGBA pixels (unsigned byte or float) of any size through the 256 x 256 work texture. */
void UI_gl_draw_pixels_tex(float x, float y, int width, int height, int type, const void *pixels);
void UI_gl_draw_pixels_tex_scaled(float x, float y, int width, int height, int type,
                                  const void *pixels, float scale_x, float scale_y);
/* The byte pixels of ibuf (nothing without them) at (x, y), scaled and blended with alpha. */
void UI_gl_draw_imbuf_blended(float x, float y, const struct ImBuf *ibuf, float scale, float alpha);
/* The work texture, made on first use; its size in size[2] when not null. */
unsigned int UI_gl_work_texture_get(int size[2]);
/* Frees the work texture (needs the context it was made in). */
void UI_gl_work_texture_free(void);
/* Viewport, scissor and a pixel projection over rect. */
void UI_gl_area_2d_define(const rcti *rect);
void UI_gl_points_begin(int mode);
void UI_gl_point_3f(float x, float y, float z);
void UI_gl_point_2f(float x, float y);
void UI_gl_points_end(void);
void UI_gl_matrices_get(ViewGLMatrices *mats);
/* Shifts the projection's depth by offset (0 undoes every shift since the last 0). */
void UI_gl_polygon_offset(float viewdist, float offset);
/* Float RGBA pixels drawn clipped, through the linear-to-sRGB curve when convert is set. */
void UI_gl_draw_float_image(float x, float y, int width, int height, const float *rect,
                            int convert);
