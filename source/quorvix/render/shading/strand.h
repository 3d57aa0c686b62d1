/* Hair strands: evaluation of a point on a strand (cardinal or B-spline through its vertices,
 * with a width along it), adaptive subdivision, depth sorting and scan conversion of strand
 * segments into per-pixel samples of a part's transparent pass, lines into shadow maps, shading
 * of strand vertices through a per-part cache with the samples interpolated between them, and
 * the per-emitter surface records that approximate occlusion fills.
 *
 * A part's strand pass and its shade cache run on that part's thread; surfaces are written while
 * the database is built and read while parts render. */
#pragma once

#include "listbase_types.h"

struct APixStrStrand;
struct DerivedMesh;
struct ListBase;
struct Material;
struct ObjectInstanceRen;
struct ObjectRen;
struct PixStr;
struct RenderPart;
struct RenderSession;
struct RenderStrand;
struct ShadingOutput;
struct ShadingPoint;
struct ShadingSampleSet;
struct StrandBound;
struct StrandBuffer;
struct StrandVert;
struct ZSpan;
struct GHash;
struct MemoryArena;

/* StrandBuffer.flag */
#define R_STRAND_BSPLINE 0x1
#define R_STRAND_WORLD_UNITS 0x2

/* At most this many strand samples land in one pixel. */
#define STRAND_MAX_PIXEL_SAMPLES 2000

struct StrandEvalPoint {
  float t;
  float co[3], normal[3], tangent[3];
  float strand_co, width;
  float dco_dt[3], side[3], dstrand_co_dt;
  float co1[3], co2[3];
  float hco1[4], hco2[4];
  float zco1[3], zco2[3];
  float hco[4];
  float x, y;
  float alpha;
};

struct StrandRenderSegment {
  StrandVert *vert[4]; /* before, the two ends, after; repeated at the strand's ends */
  RenderStrand *strand;
  StrandBuffer *buffer;
  ObjectInstanceRen *instance;
  float sq_adapt_cos;
  StrandEvalPoint point1, point2;
};

struct StrandSortSegment {
  StrandSortSegment *next;
  int instance, strand, segment;
  float z;
};

struct StrandShadeCache {
  GHash *results;   /* StrandVert -> ShadingOutput copy */
  GHash *refcounts; /* StrandVert -> int in arena */
  MemoryArena *arena;
};

struct StrandRasterPart {
  RenderSession *session;
  ZSpan *zspan;
  APixStrStrand *apixbuf;
  int *sample_counts;
  int *rectz, *rectmask;
  PixStr **pixel_lists;
  int width, height;
  int sample;
  int sample_count; /* sub-samples drawn: the pass's own, which its jitter table holds */
  int shadow;
  const float (*jitter)[2];
  StrandRenderSegment *segment;
  float t[3], s[3];
  StrandShadeCache *cache;
};

struct StrandSurface {
  StrandSurface *next, *prev;
  ObjectRen *object; /* a copy: object, dupli_parent and index identify the surface */
  int (*faces)[4];
  float (*co)[3];
  float (*ao)[3], (*env)[3], (*indirect)[3];
  float (*prev_co)[3], (*next_co)[3];
  int vertex_count, face_count;
};

float strand_width(const Material *ma, float strand_co);
void strand_point_evaluate(const StrandRenderSegment *sseg, StrandEvalPoint *spoint);
void strand_point_project(const float mat[4][4], int winx, int winy, StrandEvalPoint *spoint);
int strand_test_clip(const float mat[4][4], const float bounds[4], const float co[3], float *zcomp);
/* The window matrix of the instance's strands; the point through it, as the strand pass
 * projects its vertices; the part sides (and window clip code) that point lies beyond. */
void strand_instance_matrix(float out[4][4], const ObjectInstanceRen *obi,
                            const float winmat[4][4]);
void strand_vertex_project(const float mat[4][4], const float co[3], float ho[4]);
int strand_clip_flags(const float h[4], const float bounds[4]);

/* The strand pass of a part into apixbuf; returns the number of segments collected. */
int strand_zbuffer(RenderSession *re, RenderPart *pa, APixStrStrand *apixbuf, ListBase *pools,
                   unsigned int lay, int negzmask, const float winmat[4][4], int winx, int winy,
                   int sample_count, const float (*jitter)[2], float clip_crop, int shadow,
                   StrandShadeCache *cache);
/* The segment of strand that starts at vertex segment, its neighbours repeating the ends. */
void strand_segment_set(StrandRenderSegment *sseg, ObjectInstanceRen *obi, RenderStrand *strand,
                        int segment);
/* Draws one segment; without a raster part as lines into the n spans. */
void strand_render_segment(RenderSession *re, const float mat[4][4], StrandRasterPart *spart,
                           ZSpan *spans, int n, StrandRenderSegment *sseg);
/* The per-pixel fill of a ribbon triangle (u, v barycentric, z raster depth). */
void strand_pixel_fill(void *handle, int x, int y, float u, float v, float z);

StrandShadeCache *strand_shade_cache_create(void);
void strand_shade_cache_free(StrandShadeCache *cache);
void strand_shade_segment(RenderSession *re, StrandShadeCache *cache, StrandRenderSegment *sseg,
                          ShadingSampleSet *ssamp, float t, float s, int pass_flag);
void strand_shade_unref(StrandShadeCache *cache, StrandVert *svert);
void strand_shade_point(RenderSession *re, ShadingSampleSet *ssamp, StrandRenderSegment *sseg,
                        StrandVert *svert, StrandEvalPoint *spoint);
void shading_point_set_strand(ShadingPoint *shi, RenderStrand *strand,
                              const StrandEvalPoint *spoint);
void shading_point_set_strand_texco(ShadingPoint *shi, RenderStrand *strand, StrandVert *svert,
                                    const StrandEvalPoint *spoint);
void shading_output_interpolate(const ShadingOutput *a, const ShadingOutput *b, float t,
                                ShadingOutput *out, int pass_flag);
void shading_output_apply_alpha(ShadingOutput *shr, float alpha);

StrandSurface *strand_surface_cache(RenderSession *re, ObjectRen *obr, DerivedMesh *dm,
                                    const float mat[4][4], int timeoffset);
void strand_surfaces_free(RenderSession *re);
void strand_bounds_extend(const RenderStrand *strand, float min[3], float max[3]);
/* The box (min xyz, max xyz) of the bound's strands. */
void strand_bound_box(StrandBuffer *strandbuf, StrandBound *bound, float bbox[6]);

struct StrandShadowSegment;
struct ZSpan;
/* The shadow-map form of one strand segment: its centre line through the lamp's matrix. */
void strand_segment_shadow(ZSpan *zspan, const StrandShadowSegment *segment);
