/* The scan-conversion core every rasterizing pass draws through: the ZSpan record with its edge
 * buffers and per-pass fill functions, projection of render vertices into homogeneous and raster
 * coordinates, clip codes, clipping of triangles, quads and lines in homogeneous space, and two
 * generic scan converters. A ZSpan belongs to one pass on one thread. */
#pragma once

#include <algorithm>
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

/* Below this a height or a homogeneous w counts as none. */
inline constexpr float ZB_EPS = 1.1920929e-7f;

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
inline void zspan_add_edge(ZSpan *zspan, const float *v1, const float *v2);

/* One Liang-Barsky step on [*u1, *u2]; 0 when the segment is wholly outside. */
int clip_param_step(float *u2, float *u1, float p, float q);
int clip_code(const float ho[4]);
/* The clip bits against x in -wx..wx and y, z in -w..w. */
int clip_code_bounds(const float ho[4], float wx, float w);
/* out may be ho itself. The window form is the raster one before the part's and the sample's
 * offset, which window_to_raster adds: one division serves every sample. */
inline void homogeneous_to_raster(const ZSpan *zspan, float out[3], const float ho[4]);
inline void homogeneous_to_window(const ZSpan *zspan, float out[3], const float ho[4]);
inline void window_to_raster(const ZSpan *zspan, float out[3], const float win[3]);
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
inline int zspan_polygon_setup(ZSpan *zspan, const float *v1, const float *v2, const float *v3,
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

inline void homogeneous_to_window(const ZSpan *zspan, float out[3], const float ho[4])
{
  const float div = 1.0f / ho[3];
  const float x = (ho[0] * div + 1.0f) * zspan->scale_x;
  const float y = (ho[1] * div + 1.0f) * zspan->scale_y;
  const float z = ho[2] * div * 2147483648.0f;
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

inline void window_to_raster(const ZSpan *zspan, float out[3], const float win[3])
{
  out[0] = win[0] + zspan->offset_x;
  out[1] = win[1] + zspan->offset_y;
  out[2] = win[2];
}

inline void homogeneous_to_raster(const ZSpan *zspan, float out[3], const float ho[4])
{
  homogeneous_to_window(zspan, out, ho);
  window_to_raster(zspan, out, out);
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

/* Defined here so the fill functions of each pass inline the set-up of their tiny polygons. */
inline void zspan_reset(ZSpan *zspan)
{
  zspan->row_min1 = zspan->row_min2 = zspan->height + 1;
  zspan->row_max1 = zspan->row_max2 = -1;
  zspan->low1 = zspan->high1 = zspan->low2 = zspan->high2 = nullptr;
}

inline void zspan_add_edge(ZSpan *zspan, const float *v1, const float *v2)
{
  const float *lower, *upper;
  if (v1[1] < v2[1]) {
    lower = v1;
    upper = v2;
  }
  else {
    lower = v2;
    upper = v1;
  }
  int first = int(std::ceil(lower[1]));
  int last = int(std::floor(upper[1]));
  if (last < 0 || first >= zspan->height) {
    return;
  }
  if (last >= zspan->height) {
    last = zspan->height - 1;
  }
  if (first < 0) {
    first = 0;
  }
  if (first > last) {
    return;
  }
  const float dy = upper[1] - lower[1];
  float step, x;
  if (dy > ZB_EPS) {
    step = (lower[0] - upper[0]) / dy;
    x = lower[0] + (lower[1] - float(last)) * step;
  }
  else {
    step = 0.0f;
    x = std::fmin(lower[0], upper[0]);
  }

  float *buf;
  if (zspan->high1 && upper != zspan->low1 && lower != zspan->high1) {
    buf = zspan->edge2;
    if (!zspan->low2 || lower[1] < zspan->low2[1]) {
      zspan->low2 = lower;
    }
    if (!zspan->high2 || upper[1] > zspan->high2[1]) {
      zspan->high2 = upper;
    }
    zspan->row_min2 = std::min(zspan->row_min2, first);
    zspan->row_max2 = std::max(zspan->row_max2, last);
  }
  else {
    buf = zspan->edge1;
    if (!zspan->low1 || lower[1] < zspan->low1[1]) {
      zspan->low1 = lower;
    }
    if (!zspan->high1 || upper[1] > zspan->high1[1]) {
      zspan->high1 = upper;
    }
    zspan->row_min1 = std::min(zspan->row_min1, first);
    zspan->row_max1 = std::max(zspan->row_max1, last);
  }
  for (int y = last; y >= first; y--) {
    buf[y] = x;
    x += step;
  }
}

inline int zspan_polygon_setup(ZSpan *zspan, const float *v1, const float *v2, const float *v3,
                        const float *v4, ZSpanPlane *plane)
{
  /* No pixel row between the lowest and highest corner: no edge would take a row. */
  float ylo = std::min(v1[1], std::min(v2[1], v3[1]));
  float yhi = std::max(v1[1], std::max(v2[1], v3[1]));
  if (v4) {
    ylo = std::min(ylo, v4[1]);
    yhi = std::max(yhi, v4[1]);
  }
  if (std::ceil(ylo) > std::floor(yhi)) {
    return 0;
  }
  zspan_reset(zspan);
  zspan_add_edge(zspan, v1, v2);
  zspan_add_edge(zspan, v2, v3);
  if (v4) {
    zspan_add_edge(zspan, v3, v4);
    zspan_add_edge(zspan, v4, v1);
  }
  else {
    zspan_add_edge(zspan, v3, v1);
  }
  if (!zspan->low2 || !zspan->high2) {
    return 0;
  }
  const int my0 = std::max(zspan->row_min1, zspan->row_min2);
  const int my2 = std::min(zspan->row_max1, zspan->row_max2);
  if (my2 < my0) {
    return 0;
  }
  const float x1 = v1[0] - v2[0], x2 = v2[0] - v3[0];
  const float y1 = v1[1] - v2[1], y2 = v2[1] - v3[1];
  const float z1 = v1[2] - v2[2], z2 = v2[2] - v3[2];
  const float x0 = y1 * z2 - z1 * y2;
  const float y0 = z1 * x2 - x1 * z2;
  const float z0 = x1 * y2 - y1 * x2;
  if (z0 == 0.0f) {
    return 0;
  }
  plane->zxd = -double(x0) / double(z0);
  plane->zyd = -double(y0) / double(z0);
  const float bracket = (x0 * v1[0] + y0 * v1[1]) / z0 + v1[2];
  plane->zy0 = double(my2) * plane->zyd + double(bracket);
  plane->my0 = my0;
  plane->my2 = my2;
  const int mid = (my0 + my2) / 2;
  if (zspan->edge1[mid] < zspan->edge2[mid]) {
    plane->left = zspan->edge1;
    plane->right = zspan->edge2;
  }
  else {
    plane->left = zspan->edge2;
    plane->right = zspan->edge1;
  }
  return 1;
}
