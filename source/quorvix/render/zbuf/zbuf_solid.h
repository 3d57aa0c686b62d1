/* The solid z-buffer pass of a part: the nearest opaque face per pixel and sub-sample, as face
 * and instance numbers with their depth. Runs on the part's render thread, reading
 * render_active. */
#pragma once

struct RenderLayer;
struct RenderPart;
struct ZSpan;

/* Material.mode bits the pass reads. */
#define ZB_MA_ZINV 0x100     /* invert_z: the farther face wins */
#define ZB_MA_ENV 0x200      /* use_sky: depth only, never shaded */
#define ZB_MA_ONLYCAST 0x2000 /* cast_shadows_only */

/* Called per sub-sample raster after drawing; may read and take the zspan's buffers. */
typedef void (*ZPassFillFunc)(RenderPart *part, ZSpan *zspan, int sample, void *data);

/* Draws every solid face of the database for part and render layer rl; the part's rectz, rectp
 * and recto (made when missing) hold the last sub-sample's raster afterwards. */
void zpass_solid(RenderPart *part, RenderLayer *rl, ZPassFillFunc fill_func, void *data);

void fill_solid(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                const float *v3, const float *v4);
void fill_solid_inverted(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                         const float *v3, const float *v4);
void line_solid(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2);
/* The pixels and depths of line_solid, each handed to pixel (which clips to the raster). */
typedef void (*ZLinePixelFunc)(ZSpan *zspan, int x, int y, int z, int obi, int zvlnr);
void line_walk(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
               ZLinePixelFunc pixel);
void fill_zmask_holes(int *rectz, int *rectp, int width, int height, int negated);
