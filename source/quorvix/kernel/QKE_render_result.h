/* Render results with their layers and passes: what a render produces and what the image editor,
 * the compositor, saving, script engines and their data-access definitions read. One record
 * serves the whole image, one part being rendered, and one sub-sample of a full-sample render.
 * The renderer makes and frees them (RE_pipeline.h). */
#pragma once

#include "listbase_types.h"
#include "rect_types.h"

struct Group;
struct Material;

/* RenderPass.type (and RenderLayer.pass_flags): the pass kinds, the bits of SceneRenderLayer's
 * passflag. */
#define RE_PASS_COMBINED 0x1
#define RE_PASS_Z 0x2
#define RE_PASS_RGBA 0x4
#define RE_PASS_DIFFUSE 0x8
#define RE_PASS_SPEC 0x10
#define RE_PASS_SHADOW 0x20
#define RE_PASS_AO 0x40
#define RE_PASS_REFLECT 0x80
#define RE_PASS_NORMAL 0x100
#define RE_PASS_VECTOR 0x200
#define RE_PASS_REFRACT 0x400
#define RE_PASS_INDEXOB 0x800
#define RE_PASS_UV 0x1000
#define RE_PASS_INDIRECT 0x2000
#define RE_PASS_MIST 0x4000
#define RE_PASS_RAYHITS 0x8000
#define RE_PASS_EMIT 0x10000
#define RE_PASS_ENVIRONMENT 0x20000

/* Initial values of new depth and vector buffers. */
#define RE_PASS_Z_EMPTY 1.0e11f
#define RE_PASS_VECTOR_EMPTY 10000.0f

/* RenderLayer.layer_flags (SceneRenderLayer.layflag) */
#define RE_LAYER_SOLID 0x1
#define RE_LAYER_ZTRANSP 0x2
#define RE_LAYER_HALO 0x4
#define RE_LAYER_EDGE 0x8
#define RE_LAYER_SKY 0x10
#define RE_LAYER_STRAND 0x20
#define RE_LAYER_ALL_Z 0x8000
#define RE_LAYER_DISABLE 0x20000
#define RE_LAYER_ZMASK 0x40000
#define RE_LAYER_NEG_ZMASK 0x80000

struct RenderPass {
  RenderPass *next, *prev;
  int type; /* one RE_PASS_* bit; 0 for an unrecognised pass read from a file */
  int channels;
  char name[16];
  char channel_id[8]; /* one letter per channel for passes read from files */
  float *rect;        /* channels floats per pixel, row after row */
  int width, height;
};

struct RenderLayer {
  RenderLayer *next, *prev;
  char name[32];
  int visible_layers;
  int zmask_layers;
  int layer_flags;
  int pass_flags;
  int pass_exclude;
  int pad;
  Material *material_override;
  Group *light_override;
  float *rect;       /* combined RGBA, "Combined rgba" */
  float *rect_saved; /* transparent colours, "alpha layer" */
  int width, height;
  ListBase passes; /* RenderPass */
};

struct RenderResult {
  RenderResult *next, *prev;
  int resolution_x, resolution_y; /* crop border included */
  short crop;                     /* border not merged: 0 or 2 pixels */
  short sample_index;             /* sub-sample number in full-sample mode */
  unsigned int *bytes_rgba;
  float *float_rgba; /* combined RGBA after compositing or sequencing */
  float *float_depth;
  rcti tile_rect; /* position inside the whole, relative to the session's disp_rect */
  int offset_x, offset_y;
  ListBase layers; /* RenderLayer */
  rcti drawn_rect;
  RenderLayer *shown_layer;
  void *exr_handle; /* open temporary file receiving the tiles, or null */
  int has_combined; /* only in display views */
  int framenr;      /* the frame an image sequence loaded it for */
  int pad;
  char *info_text; /* the interface's statistics line (512 bytes, "rendertext"), or null */
};
