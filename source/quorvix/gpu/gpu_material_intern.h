/* The GPUMaterial and GPULamp records and the steps of the material shading graph, shared by
 * the GPU layer's material files and tests. */
#pragma once

#include "GPU_material.h"
#include "listbase_types.h"

struct CurveMapping;
struct GPUFrameBuffer;
struct GPUPass;
struct Lamp;

struct GPUMaterial {
  Scene *scene;
  Material *material;

  ListBase nodes; /* while the graph is built */
  GPUNodeLink *output_link;

  GPUPass *pass;
  GPUVertexAttribs attribs;
  int bound;
  int builtins;
  int alpha, obcolor_alpha;
  int lamp_properties; /* GPU_DYNAMIC_LAMP_* */

  int location_viewmat, location_invviewmat;
  int location_obmat, location_invobmat;
  int location_obcolor;

  ListBase lamps; /* LinkData ("GPULinkData") of GPULamp */
};

struct GPULamp {
  Scene *scene;
  Object *ob;
  Object *par;
  Lamp *la;

  int type;
  int mode;
  int lay;

  float dynenergy, dyncol[3];
  float energy, col[3];

  float co[3], vec[3];
  float dynco[3], dynvec[3];
  float obmat[4][4];
  float imat[4][4];
  float dynimat[4][4];

  float spotsi, spotbl, k;
  float dist, att1, att2;
  float bias, clipsta, clipend;
  int size;

  int falloff_type;
  CurveMapping *curfalloff;

  float winmat[4][4];
  float viewmat[4][4];
  float persmat[4][4];
  float dynpersmat[4][4];

  GPUFrameBuffer *framebuffer;
  GPUTexture *texture;

  ListBase materials; /* LinkData ("GPULinkData") of Material */
};

/* Lamp.mode bits the GLSL lamps read. */
#define GPU_LAMP_HALO 0x2
#define GPU_LAMP_LAYER 0x4
#define GPU_LAMP_NEG 0x10
#define GPU_LAMP_ONLYSHADOW 0x20
#define GPU_LAMP_SPHERE 0x40
#define GPU_LAMP_SQUARE 0x80
#define GPU_LAMP_NO_DIFF 0x800
#define GPU_LAMP_NO_SPEC 0x1000
#define GPU_LAMP_LAYER_SHADOW 0x8000

/* Scene game-settings flag bits that switch GLSL features off. */
#define GPU_GAME_GLSL_NO_LIGHTS 0x40
#define GPU_GAME_GLSL_NO_SHADERS 0x80
#define GPU_GAME_GLSL_NO_SHADOWS 0x100
#define GPU_GAME_GLSL_NO_RAMPS 0x200
#define GPU_GAME_GLSL_NO_NODES 0x400
#define GPU_GAME_GLSL_NO_EXTRA_TEX 0x800

/* A new "GPULinkData" link record holding data; null on no memory. */
LinkData *gpu_link_data_new(void *data);

/* The lamp visibility chain of the shading graph: sets *lv and *dist, returns the visibility. */
GPUNodeLink *lamp_get_visibility(GPUMaterial *mat, GPULamp *lamp, GPUNodeLink **lv,
                                 GPUNodeLink **dist);
