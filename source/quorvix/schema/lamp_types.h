/* Lamp data blocks (code "LA"). */
#pragma once

#include "id_types.h"

struct AnimData;
struct CurveMapping;
struct Ipo;
struct MTex;
struct PreviewImage;

/* Texture slots of a lamp, material or world. */
#define MAX_MTEX 18

struct Lamp {
  ID id;
  struct AnimData *adt;
  short type; /* LA_LOCAL ... LA_AREA */
  short flag;
  int mode; /* LA_SHAD_* */
  short colormodel, totex;
  float r, g, b, k;
  float shdwr, shdwg, shdwb, shdwpad;
  float energy, dist;
  float spotsize; /* cone angle in degrees */
  float spotblend;
  float haint;
  float att1, att2;
  struct CurveMapping *curfalloff; /* owned; the custom falloff curve */
  short falloff_type;              /* LA_FALLOFF_* */
  short pad2;
  float clipsta, clipend, shadspotsize;
  float bias, soft, compressthresh;
  float pad5[3];
  short bufsize, samp, buffers, filtertype;
  char bufflag, buftype; /* LA_SHADBUF_* */
  short ray_samp, ray_sampy, ray_sampz;
  short ray_samp_type;
  short area_shape;
  float area_size, area_sizey, area_sizez;
  float adapt_thresh;
  short ray_samp_method; /* LA_SAMP_* */
  short pad1;
  short texact; /* the active texture slot */
  short shadhalostep;
  short sun_effect_type;
  short skyblendtype;
  float horizon_brightness, spread;
  float sun_brightness, sun_size;
  float backscattered_light, sun_intensity;
  float atm_turbidity;
  float atm_inscattering_factor, atm_extinction_factor, atm_distance_factor;
  float skyblendfac, sky_exposure;
  short sky_colorspace; /* LA_SKY_COLORSPACE_* */
  short pad4;

  /* Settings of the photon-mapping exporter, kept for documents that carry them. */
  short YF_numphotons, YF_numsearch;
  short YF_phdepth, YF_useqmc;
  short YF_bufsize, YF_pad;
  float YF_causticblur, YF_ltradius;
  float YF_glowint, YF_glowofs;
  short YF_glowtype, YF_pad2;
  int YF_pad3;

  struct Ipo *ipo;
  struct MTex *mtex[MAX_MTEX]; /* owned slot records; their textures are counted */
  short pr_texture;
  short pad[3];
  struct PreviewImage *preview; /* owned */
};

static_assert(sizeof(Lamp) == 504, "Lamp is laid out without implicit padding");

/* Lamp.type */
#define LA_LOCAL 0 /* point lamp */
#define LA_SUN 1
#define LA_SPOT 2
#define LA_HEMI 3
#define LA_AREA 4

/* Lamp.mode */
#define LA_SHAD_BUF 0x1
#define LA_SHAD_RAY 0x2000

/* Lamp.falloff_type */
#define LA_FALLOFF_CONSTANT 0
#define LA_FALLOFF_INVLINEAR 1
#define LA_FALLOFF_INVSQUARE 2
#define LA_FALLOFF_CURVE 3
#define LA_FALLOFF_SLIDERS 4 /* linear-quadratic weighted */

/* Lamp.buftype */
#define LA_SHADBUF_REGULAR 0
#define LA_SHADBUF_IRREGULAR 1
#define LA_SHADBUF_HALFWAY 2
#define LA_SHADBUF_DEEP 3

/* Lamp.ray_samp_method */
#define LA_SAMP_CONSTANT 0   /* constant jittered */
#define LA_SAMP_HALTON 1     /* adaptive QMC */
#define LA_SAMP_HAMMERSLEY 2 /* constant QMC */

/* Lamp.sky_colorspace */
#define LA_SKY_COLORSPACE_SMPTE 0
#define LA_SKY_COLORSPACE_REC709 1
#define LA_SKY_COLORSPACE_CIE 2
