/* The scan-conversion core every rasterizing pass draws through: the ZSpan record with its edge
 * buffers and per-pass fill functions, projection of render vertices into homogeneous and raster
 * coordinates, clip codes, clipping of triangles, quads and lines in homogeneous space, and two
 * generic scan converters. A ZSpan belongs to one pass on one thread. */
#pragma once

#include <cmath>

struct APixStr;
struct APixStrStrand;
struct ListBase;
struct ObjectInstanceRen;
struct RenderPart;
struct RenderSession;
struct RenderFace;

/* Clip-code bits of a homogeneous point. */
#define ZB_CLIP_XMIN 0x01
#define ZB_CLIP_XMAX 0x02
#define ZB_CLIP_YMAX 0x04
#define ZB_CLIP_YMIN 0x08
#define ZB_CLIP_ZNEAR 0x10
#define ZB_CLIP_ZFAR 0x20

/* Face-number bit of the second triangle of a quad. */
#define ZB_QUAD_SECOND 0x8000000
/* Depth of an empty pixel of the solid pass. */
#define ZB_DEPTH_EMPTY 0x7FFFFFFF

/* Room of the clipping stores: the worst case of three stages is 1 + 3 + 9 + 27 entries. */
#define ZB_CLIP_TRIANGLES 64
#define ZB_CLIP_POINTS 128

/* A plane depth as a buffer depth, saturated to the int range. */
inline int zbuf_depth_clamp(double z)
{
  if (z > 2147483647.0) {
    return 2147483647;
  }
  if (z < -2147483648.0) {
    return -2147483647 - 1;
  }
  return int(z);
}

struct ZSpan;
typedef void (*ZSpanFillPolygon)(ZSpan *zspan, int obi, int zvlnr, const float *v1,
                                 const float *v2, const float *v3, const float *v4);
typedef void (*ZSpanFillLine)(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2);

struct ZSpan {
  int width, height;
  int row_min1, row_max1, row_min2, row_max2;
  const float *low1, *high1, *low2, *high2;
  float *edge1, *edge2;
  float scale_x, scale_y, offset_x, offset_y;
  int *rectz;
  int *arectz;
  int *rectz_second;
  int *rectp;
  int *recto;
  int *rectmask;
  APixStr *APixbuf;
  void *pool_block;
  void *strand_pool_block;
  ListBase *pool_list;
  int depth_offset;
  unsigned int sample_bit;
  int pool_free;
  int strand_pool_free;
  float clip_widen;
  void *pixel_handle;
  void (*pixel_func)(void *handle, int x, int y, float u, float v, float z, int obi, int zvlnr);
  ZSpanFillPolygon fill_polygon;
  ZSpanFillLine fill_line;
};

/* One entry of a projection cache; vertex i uses entry i & 255. */
struct ZProjectCache {
  int index;
  int clip;
  float ho[4];
};
#define ZB_PROJECT_CACHE_SIZE 256

void zspan_create_edges(ZSpan *zspan, int width, int height, float clip_widen);
void zspan_free_edges(ZSpan *zspan);
void zspan_add_edge(ZSpan *zspan, const float *v1, const float *v2);

/* One Liang-Barsky step on [*u1, *u2]; 0 when the segment is wholly outside. */
int clip_param_step(float *u2, float *u1, float p, float q);
int clip_code(const float ho[4]);
/* The clip bits against x in -wx..wx and y, z in -w..w. */
int clip_code_bounds(const float ho[4], float wx, float w);
/* out may be ho itself. */
inline void homogeneous_to_raster(const ZSpan *zspan, float out[3], const float ho[4]);
void project_point(const float co[3], const float mat[4][4], float ho[4]);
void project_point_diagonal(const float co[3], const float mat[4][4], float ho[4]);
void project_for_shading(const float mat[4][4], const float co[3], float ho[4]);
void pass_window_matrix(const RenderSession *re, float out[4][4]);
void part_clip_bounds(float bounds[4], const RenderPart *part, int winx, int winy);
/* The instance's placement followed by the window matrix (winmat alone when not moved). */
void instance_window_matrix(const ObjectInstanceRen *obi, const float winmat[4][4],
                            float out[4][4]);

void projection_cache_clear(ZProjectCache *cache, int totvert);
/* The sides of the part (bounds from part_clip_bounds) a homogeneous point lies beyond. */
inline int clip_code_in_part(const float h[4], const float bounds[4])
{
  const float w = h[3];
  int c = 0;
  if (h[0] > w * bounds[1]) {
    c |= ZB_CLIP_XMIN;
  }
  else if (h[0] < w * bounds[0]) {
    c |= ZB_CLIP_XMAX;
  }
  if (h[1] > w * bounds[3]) {
    c |= ZB_CLIP_YMAX;
  }
  else if (h[1] < w * bounds[2]) {
    c |= ZB_CLIP_YMIN;
  }
  return c;
}
int project_cached(ZProjectCache *cache, int index, const float mat[4][4], const float co[3],
                   float ho[4]);
int project_cached_in_part(ZProjectCache *cache, int index, const float mat[4][4],
                           const float bounds[4], const float co[3], float ho[4]);
/* Projects the face's corners (ho4 only for a quad); true when every corner lies beyond one
 * side of the part, so the face draws nothing there. */
bool face_project_cached_in_part(ZProjectCache *cache, const RenderFace *face, const float mat[4][4],
                                 const float bounds[4], float ho1[4], float ho2[4], float ho3[4],
                                 float ho4[4]);
/* Non-zero when the 8 corners of bbox (min xyz, max xyz) all lie beyond one plane. */
int object_outside_view(const float bbox[6], const float *bounds, const float mat[4][4]);

/* Sets up the spans and the depth plane of a polygon (shared by every fill function). Returns 0
 * when nothing is drawn; else the rows my0..my2, the left and right edge buffers and the plane. */
struct ZSpanPlane {
  int my0, my2;
  const float *left, *right;
  double zxd, zyd, zy0;
};
int zspan_polygon_setup(ZSpan *zspan, const float *v1, const float *v2, const float *v3,
                        const float *v4, ZSpanPlane *plane);
/* The pixel range of a row from its edge x values: first = floor(left) + 1 raised to 0, last =
 * floor(right) cut to width - 1. */
inline void zspan_row_range(const ZSpan *zspan, float left, float right, int *first, int *last);

/* Clip and draw through zspan->fill_polygon / fill_line. */
void draw_triangle_clipped(ZSpan *zspan, int obi, int zvlnr, const float *f1, const float *f2,
                           const float *f3, int c1, int c2, int c3);
void draw_quad_clipped(ZSpan *zspan, int obi, int zvlnr, const float *f1, const float *f2,
                       const float *f3, const float *f4, int c1, int c2, int c3, int c4);
int clip_line_homogeneous(float v1[4], float v2[4]);
void draw_line_clipped(ZSpan *zspan, int obi, int zvlnr, const float *ho1, const float *ho2);
void draw_wire_clipped(ZSpan *zspan, int obi, int zvlnr, int edcode, const float *ho1,
                       const float *ho2, const float *ho3, const float *ho4, int c1, int c2, int c3,
                       int c4);

/* Calls func for every covered pixel with the interpolated u, v (and z for the strand form). */
void scan_triangle_uv(ZSpan *zspan, void *handle, const float *v1, const float *v2,
                      const float *v3, void (*func)(void *, int, int, float, float));
void scan_triangle_uvz(ZSpan *zspan, void *handle, const float *v1, const float *v2,
                       const float *v3, void (*func)(void *, int, int, float, float, float));

/* ---- Inline helpers of the hot drawing loops ---- */

inline void homogeneous_to_raster(const ZSpan *zspan, float out[3], const float ho[4])
{
  const float div = 1.0f / ho[3];
  const float x = (ho[0] * div + 1.0f) * zspan->scale_x + zspan->offset_x;
  const float y = (ho[1] * div + 1.0f) * zspan->scale_y + zspan->offset_y;
  const float z = ho[2] * div * 2147483648.0f;
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

inline void zspan_row_range(const ZSpan *zspan, float left, float right, int *first, int *last)
{
  int sn1 = int(std::floor(left)) + 1;
  int sn2 = int(std::floor(right));
  if (sn1 < 0) {
    sn1 = 0;
  }
  if (sn2 >= zspan->width) {
    sn2 = zspan->width - 1;
  }
  *first = sn1;
  *last = sn2;
}
