/* Two further rasterizing passes over the render database: the depth of every shadow caster seen
 * from a spot lamp into a square buffer, and the scattering pass that hands every pixel of the
 * faces of one scattering material to a collector. Each runs on its own thread with its own span;
 * the database is only read. */
#pragma once

struct ObjectInstanceRen;
struct RenderLamp;
struct RenderPart;
struct RenderSession;
struct RenderStrand;
struct StrandBuffer;
struct ZSpan;
struct ZProjectCache;

/* Lamp.mode bits that limit casters to the lamp's layers. */
#define RE_LA_LAYER 0x4
#define RE_LA_LAYER_SHADOW 0x8000

/* One strand segment as the strand rasterizer takes it: the points before, at, after and two
 * after the segment start, clamped to the strand's ends. */
struct StrandShadowSegment {
  RenderSession *session;
  const float (*matrix)[4]; /* the instance's placement through the lamp's projection */
  const ObjectInstanceRen *obi;
  const RenderStrand *strand;
  const StrandBuffer *buffer;
  float adapt_cos_sq;
  const float *co[4];
  float ho[4][4];
};


/* Renders the casters of buffered shadows of lar into rectz (size x size), through winmat; the
 * halfway kind stores the mean of the nearest and second-nearest depth. */
void zpass_shadow_map(RenderSession *re, const float winmat[4][4], const RenderLamp *lar,
                      int *rectz, int size, float jitter_x, float jitter_y);

/* Nearest and second-nearest depth per pixel. */
void fill_depth_only(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                     const float *v3, const float *v4);
void line_depth_only(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2);

/* The pixel collector of the scattering pass: instance number, face number, pixel and depth. */
typedef void (*ZPassScatterFunc)(void *handle, int obi, int face, int x, int y, int z);
/* Hands every pixel of every face of the session's current scattering material in part to
 * func; render_active is the session. */
void zpass_scatter(RenderPart *part, unsigned int lay, void *handle, ZPassScatterFunc func);
/* Calls zspan->pixel_func per pixel with the truncated depth; writes no buffer. */
void fill_sss(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2, const float *v3,
              const float *v4);
