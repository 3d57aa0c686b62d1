/* The background of a pixel or a view direction: the background image or the world's sky, the
 * sky models of sun lamps mixed over it, and a sun's atmosphere seen through a pixel. Reads
 * render_active and its world copy only; safe on every render thread. */
#pragma once

struct SunSkyRecord;

/* Texture slots of the world, the physical sky and atmosphere models and the image lookup. */
/* May change hor, zen and mixf for the world's texture slots. */
void world_textures_apply(const float *position, const float lo[3], const float *derivatives,
                          float hor[3], float zen[3], float *mixf, int sky_flag, int thread);
/* The sun's sky in direction s, converted to RGB in the lamp's sky colour space. */
void sky_rgb_dir(const SunSkyRecord *record, const float s[3], float rgb[3]);
void atmosphere_shade(const SunSkyRecord *record, const float view[3], float distance,
                      float rgb[3]);
/* Box-filtered background image colour at (u, v) with filter size (du, dv); 0 when none. */
int backbuf_image_sample(const void *image, float u, float v, float du, float dv, float rgba[4]);

/* World.skytype bit: the world has sky textures (set by the database build). */
#define RE_WO_SKYTEX 0x8
/* Sky flag passed to world textures when the view looks up. */
#define RE_SKY_FLAG_UP 16

void render_sky_pixel(float col[4], float x, float y, int thread);
void render_sky_view(float col[3], const float *position, const float view[3],
                     const float *derivatives, int thread);
/* Mixes the sun lamps' skies into col, which it reads: the sun alone starts from black. */
void render_sun_view(float col[3], const float view[3]);
void render_sky_background_image(float col[4], float x, float y);
void render_atmosphere_pixel(const SunSkyRecord *record, float col[3], float x, float y,
                             float distance);
