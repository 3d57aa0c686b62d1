/* The render-side lamp: a lamp object's settings in camera-view space with what shading derives
 * from them, its shadow-sample caches, and the light lists of a render database.
 *
 * Made while the database is built, on the building thread; read-only while parts render, where
 * the per-thread arrays are indexed by the render thread number (0..63). */
#pragma once

#include "RE_render_types.h"
#include "lamp_types.h"
#include "listbase_types.h"

struct CurveMapping;
struct MTex;
struct ShadowBuffer;

/* One cached shadow value of a shading sample. */
struct ShadowSampleSlot {
  int sample_number; /* -1: empty */
  float shadow[4];
};

/* The shadow cache of one render thread; the tail keeps the next thread's slots out of the
 * cache lines of this one's. */
struct ShadowSampleCache {
  ShadowSampleSlot slots[16];
  char pad[RE_CACHE_LINE];
};

/* The pixel an area lamp's jitter table of one thread was made for. */
struct LampJitterPixel {
  short x, y;
};

/* The sun/sky state of a sun lamp with sky or atmosphere; the sky model owns what follows the
 * effect bits. */
struct SunSkyRecord {
  short effect_type; /* Lamp.sun_effect_type: 0x1 sky, 0x2 atmosphere */
  short skyblendtype;
  short sky_colorspace; /* 0 SMPTE, 1 REC709, 2 CIE */
  short pad;
  float turbidity;
  float theta, phi; /* the sun: angle from the zenith, azimuth */
  float to_sun[3];  /* world space, z up */
  float sun_solid_angle;
  float zenith_Y, zenith_x, zenith_y;
  float perez_Y[5], perez_x[5], perez_y[5];
  float horizon_brightness, spread, sun_brightness, sun_size, backscattered_light;
  float skyblendfac;
  float sky_exposure; /* minus the user's exposure; 0: none */
  float hg_g;
  float sun_intensity;
  float inscatter_mult, extinction_mult, ray_mult, mie_mult, distance_mult;
  float beta_ray[3], beta_dash_ray[3], beta_mie[3], beta_dash_mie[3];
};

struct RenderLamp {
  RenderLamp *next, *prev;
  float dist;
  float position[3]; /* view space */
  short type;        /* LA_LOCAL .. LA_AREA */
  short pad0;
  int mode;      /* Lamp.mode, adjusted (LA_TEXTURE, LA_SHAD_TEX, LA_OSATEX) */
  float r, g, b; /* colour times the signed energy */
  float k;
  float shdwr, shdwg, shdwb;
  float energy; /* negative for a negative lamp */
  float haint;
  int lay;
  float spot_cos, spot_smooth;
  float direction[3]; /* unit, the way the light travels */
  float dist_squared;
  short falloff_type;
  short pad1;
  float att1, att2;
  CurveMapping *curfalloff; /* owned copy */
  short bufsize, samp;
  float soft;
  short buffers, filtertype, buftype, bufflag;
  short shadhalostep;
  short pad2;
  float clipsta, clipend;
  float bias;
  float compressthresh;
  short ray_samp, ray_sampy, ray_sampz;
  short ray_samp_method, ray_samp_type;
  short area_shape;
  short ray_totsamp;
  short pad3;
  RenderThreadSlot<LampJitterPixel> jitter_last[RE_MAX_THREADS];
  float area_size, area_sizey, area_sizez;
  float adapt_thresh;
  SunSkyRecord *sunsky;        /* owned, or null */
  ShadowBuffer *shadow_buffer; /* owned, or null */
  float *jitter;               /* owned area-lamp jitter table, or null */
  float view_to_lamp[3][3];
  float spot_tex_factor;
  float halo_cam_pos[3];
  float halo_z_factor;
  float lamp_to_view[3][3];
  float area_corners[4][3];
  float area_factor;
  ShadowSampleCache *shadow_samples; /* owned, one per settings thread, or null */
  RenderThreadSlot<void *> last_hit[RE_MAX_THREADS];
  MTex *mtex[18]; /* the lamp's slots, not owned */
  int thread_claimed, thread_done;
};

/* Lamp.mode bits the conversion reads or adds. */
#define RE_LA_HALO 0x2
#define RE_LA_NEG 0x10
#define RE_LA_ONLYSHADOW 0x20
#define RE_LA_TEXTURE 0x100
#define RE_LA_OSATEX 0x200
#define RE_LA_SHAD_TEX 0x10000

/* The shadow cache of thread (< RE_MAX_THREADS) of a lamp that has one. */
ShadowSampleCache *render_lamp_shadow_cache(RenderLamp *lar, int thread);
