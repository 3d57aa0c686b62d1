/* Direct image painting: brush-sized dabs stamped onto an image, in the image editor through its
 * 2D view and in the 3D view through the face and UV under the pointer. Main thread. */
#pragma once

#include "paint_image_proj.h"
#include "paint_image_redraw.h"

struct BrushPainter;
struct Image;
struct ImBuf;
struct Mesh;
struct Object;
struct Scene;
struct SpaceImage;
struct View2D;
struct ViewContext3D;
struct bScreen;

#define PAINT_TOOL_DRAW 0
#define PAINT_TOOL_SOFTEN 1

/* Clears paint_image_partial_redraw (after every event that painted). */
void paint_image_partial_redraw_clear();

struct PaintCanvasState {
  SpaceImage *image_space;
  View2D *v2d;
  Scene *scene;
  bScreen *screen;
  Brush *brush;
  short tool, mix_mode;
  Image *image;
  ImBuf *canvas;
  ImBuf *clone_canvas;
  int clone_float_made;
  const char *warn_packed_name;
  const char *warn_channels_name;
  Object *object;
  Mesh *mesh;
  int face_index; /* -1: none */
  float uv[2];
};

/* How the 3D view finds what lies under a region position; the default reads the selection back
 * buffer and the GL matrices. */
struct PaintCanvasPicker {
  /* 1 and the mesh face under mval. */
  int (*face)(void *data, const int mval[2], int *r_face);
  /* The UV of face at mval. */
  void (*uv)(void *data, int face, const int mval[2], float r_uv[2]);
  void *data;
};

/* What paint_canvas_sub_stroke uses when given no picker; null: the view's back buffer. Lets a
 * caller without a GL view (a test, a replay) say where faces lie. */
extern const PaintCanvasPicker *paint_canvas_default_picker;

/* Makes image the canvas; 0 when it cannot be painted (the reason's name is recorded for the
 * packed multilayer and channel-count warnings). */
int paint_canvas_set(PaintCanvasState *s, Image *ima);
/* Lets go of what paint_canvas_set made for cloning. */
void paint_canvas_release(PaintCanvasState *s);
/* One pointer event: prevmval and mval in region pixels; in_3d paints on the mesh through
 * picker (null: the view's back buffer). Returns whether something was painted. */
int paint_canvas_sub_stroke(ViewContext3D *vc, PaintCanvasState *s, BrushPainter *painter,
                            int in_3d, const int prevmval[2], const int mval[2], double time,
                            float pressure, const PaintCanvasPicker *picker = nullptr);
/* Paints image at uv through the painter; 1 when a dab painted. */
int paint_canvas_stroke(const float uv[2], PaintCanvasState *s, BrushPainter *painter,
                        Image *image, int in_3d, double time, int update, float pressure);
/* The painter's dab callback: 0 when nothing was painted (a smear that did not move). */
int paint_canvas_dab(void *state, ImBuf *ibufb, const float lastpos[2], const float pos[2]);
/* Whether the UV path of one event jumps (then the stroke breaks): u0 the last UV, p the old
 * face's UV at the new position, f the new face's UV at the old position, n the new UV. */
int paint_canvas_uv_jump(const float u0[2], const float p[2], const float f[2], const float n[2]);

/* A dab rectangle: destination in the canvas, source in the brush image. */
struct PaintDabRegion {
  int destx, desty, srcx, srcy, width, height;
};
/* Cuts a tiling dab into the pieces that wrap around the canvas edges; their count (0..4). */
int paint_canvas_wrap_split(PaintDabRegion r_regions[4], const ImBuf *canvas, const ImBuf *brush,
                            const PaintDabRegion &region);
