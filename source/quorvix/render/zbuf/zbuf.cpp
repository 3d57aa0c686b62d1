/* The scan-conversion core: edge spans, projection and clip codes, homogeneous clipping of
 * triangles, quads and lines, and the generic triangle scanners. */

#include "zbuf.h"

#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

// Clears the whole struct first, so buffers, scales and fill callbacks must be set after this
// call. Calling it again without zspan_free_edges would lose the two edge arrays, which hold one
// float per row.
void zspan_create_edges(ZSpan *zspan, int width, int height, float clip_widen)
{
  std::memset(zspan, 0, sizeof(*zspan));
  zspan->width = width;
  zspan->height = height;
  zspan->clip_widen = clip_widen;
  zspan->edge1 = MEM_calloc_array<float>(size_t(height), "zspan");
  zspan->edge2 = MEM_calloc_array<float>(size_t(height), "zspan");
}

// Frees just the edge arrays; the buffers behind rectz and rectp belong to the caller. The
// pointers are cleared, so a second call does nothing.
void zspan_free_edges(ZSpan *zspan)
{
  if (!zspan) {
    return;
  }
  if (zspan->edge1) {
    MEM_free_block(zspan->edge1);
    zspan->edge1 = nullptr;
  }
  if (zspan->edge2) {
    MEM_free_block(zspan->edge2);
    zspan->edge2 = nullptr;
  }
}

// Narrows the range u1..u2 of a line by the condition t * p <= q. Negative p gives a lower limit,
// positive p an upper one, and with p = 0 the line runs parallel and q alone decides. For p = -2
// and q = -1 the limit is 0.5, so u1 rises from 0 to 0.5. Returns 0 once the range is empty. Note
// the order of the arguments, u2 before u1.
int clip_param_step(float *u2, float *u1, float p, float q)
{
  if (p < 0.0f) {
    const float r = q / p;
    if (r > *u2) {
      return 0;
    }
    if (r > *u1) {
      *u1 = r;
    }
  }
  else if (p > 0.0f) {
    const float r = q / p;
    if (r < *u1) {
      return 0;
    }
    if (r < *u2) {
      *u2 = r;
    }
  }
  else if (q < 0.0f) {
    return 0;
  }
  return 1;
}

int clip_code(const float ho[4])
{
  // The small margin lets points exactly on a plane count as inside, which avoids needless
  // clipping. The absolute value keeps the range from inverting when w is negative.
  const float w = std::fabs(ho[3]) + ZB_EPS;
  return clip_code_bounds(ho, w, w);
}

// The caller supplies the limits, x apart from y and z. Callers combine the codes: an OR of 0
// means nothing to clip, a non-zero AND means that all points lie beyond one common plane.
int clip_code_bounds(const float ho[4], float wx, float w)
{
  int c = 0;
  if (ho[0] < -wx) {
    c |= ZB_CLIP_XMIN;
  }
  else if (ho[0] > wx) {
    c |= ZB_CLIP_XMAX;
  }
  if (ho[1] > w) {
    c |= ZB_CLIP_YMAX;
  }
  else if (ho[1] < -w) {
    c |= ZB_CLIP_YMIN;
  }
  if (ho[2] < -w) {
    c |= ZB_CLIP_ZNEAR;
  }
  else if (ho[2] > w) {
    c |= ZB_CLIP_ZFAR;
  }
  return c;
}


// Points are row vectors with an implied w of 1, so row 3 of the matrix is the translation. Matrix
// products in these functions put the transform applied first on the left.
void project_point(const float co[3], const float mat[4][4], float ho[4])
{
  const float x = co[0], y = co[1], z = co[2];
  for (int i = 0; i < 4; i++) {
    ho[i] = x * mat[0][i] + y * mat[1][i] + z * mat[2][i] + mat[3][i];
  }
}

// A shorter form that skips the terms a plain window matrix has as zero; with rotation in mat the
// result would be wrong. co and ho must not overlap, since co[2] is still read after ho[2] is
// written.
void project_point_diagonal(const float co[3], const float mat[4][4], float ho[4])
{
  ho[0] = co[0] * mat[0][0] + co[2] * mat[2][0] + mat[3][0];
  ho[1] = co[1] * mat[1][1] + co[2] * mat[2][1] + mat[3][1];
  ho[2] = co[2] * mat[2][2] + mat[3][2];
  ho[3] = co[2] * mat[2][3] + mat[3][3];
}

void project_for_shading(const float mat[4][4], const float co[3], float ho[4])
{
  const float copy[3] = {co[0], co[1], co[2]};
  project_point(copy, mat, ho);
}

// For a panorama the view is first turned about the y axis by the part's angle and then projected,
// hence the rotation on the left of the product; otherwise it is a plain copy.
void pass_window_matrix(const RenderSession *re, float out[4][4])
{
  if (re->settings.mode & R_PANORAMA) {
    float rot[4][4] = {};
    rot[0][0] = re->pano_cos;
    rot[0][2] = re->pano_sin;
    rot[1][1] = 1.0f;
    rot[2][0] = -re->pano_sin;
    rot[2][2] = re->pano_cos;
    rot[3][3] = 1.0f;
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        out[i][j] = rot[i][0] * re->win_mat[0][j] + rot[i][1] * re->win_mat[1][j] +
                    rot[i][2] * re->win_mat[2][j] + rot[i][3] * re->win_mat[3][j];
      }
    }
  }
  else {
    std::memcpy(out, re->win_mat, sizeof(float[4][4]));
  }
}

void instance_window_matrix(const ObjectInstanceRen *obi, const float winmat[4][4],
                            float out[4][4])
{
  // Without one of these flags the instance matrix is not used at all, and the points are taken as
  // already placed.
  if (obi->flag & (R_INST_TRANSFORMED | R_INST_ENV_TRANSFORMED)) {
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) {
        out[r][c] = obi->mat[r][0] * winmat[0][c] + obi->mat[r][1] * winmat[1][c] +
                    obi->mat[r][2] * winmat[2][c] + obi->mat[r][3] * winmat[3][c];
      }
    }
  }
  else {
    std::memcpy(out, winmat, sizeof(float[4][4]));
  }
}

// Gives the part's rectangle as x low, x high, y low and y high in -1..1 of the whole window,
// widened by half a pixel on each side. For a width of 100 and x from 0 to 50, the bounds are
// -1.01 and 0.01.
void part_clip_bounds(float bounds[4], const RenderPart *part, int winx, int winy)
{
  const float wx = float(winx), wy = float(winy);
  bounds[0] = (2.0f * float(part->disp_rect.xmin) - wx - 1.0f) / wx;
  bounds[1] = (2.0f * float(part->disp_rect.xmax) - wx + 1.0f) / wx;
  bounds[2] = (2.0f * float(part->disp_rect.ymin) - wy - 1.0f) / wy;
  bounds[3] = (2.0f * float(part->disp_rect.ymax) - wy + 1.0f) / wy;
}

void projection_cache_clear(ZProjectCache *cache, int totvert)
{
  // Vertices numbered below totvert use no slot at or above it, so clearing that many is enough.
  // -1 matches no vertex index.
  const int n = totvert < ZB_PROJECT_CACHE_SIZE ? totvert : ZB_PROJECT_CACHE_SIZE;
  for (int i = 0; i < n; i++) {
    cache[i].index = -1;
  }
}

// Entries are found by vertex index alone, so the cache must be cleared whenever the matrix or the
// vertices change. A colliding index simply overwrites the slot. The mask works only if
// ZB_PROJECT_CACHE_SIZE is a power of two.
int project_cached(ZProjectCache *cache, int index, const float mat[4][4], const float co[3],
                   float ho[4])
{
  ZProjectCache &entry = cache[index & (ZB_PROJECT_CACHE_SIZE - 1)];
  if (entry.index != index) {
    project_point(co, mat, entry.ho);
    entry.clip = clip_code(entry.ho);
    entry.index = index;
  }
  std::memcpy(ho, entry.ho, sizeof(float[4]));
  return entry.clip;
}

// Stores clip codes relative to the part's bounds in the same field that project_cached uses for
// the full window. One cache must therefore not serve both functions, or two parts, without being
// cleared in between.
int project_cached_in_part(ZProjectCache *cache, int index, const float mat[4][4],
                           const float bounds[4], const float co[3], float ho[4])
{
  ZProjectCache &entry = cache[index & (ZB_PROJECT_CACHE_SIZE - 1)];
  if (entry.index != index) {
    project_point(co, mat, entry.ho);
    entry.clip = clip_code_in_part(entry.ho, bounds);
    entry.index = index;
  }
  std::memcpy(ho, entry.ho, sizeof(float[4]));
  return entry.clip;
}

// True when all corners lie beyond one common plane, so the face can be skipped. False does not
// prove it visible. ho4 is written only for faces with four vertices.
bool face_project_cached_in_part(ZProjectCache *cache, const RenderFace *face, const float mat[4][4],
                                 const float bounds[4], float ho1[4], float ho2[4], float ho3[4],
                                 float ho4[4])
{
  const int p1 = project_cached_in_part(cache, face->v1->index, mat, bounds, face->v1->co, ho1);
  const int p2 = project_cached_in_part(cache, face->v2->index, mat, bounds, face->v2->co, ho2);
  const int p3 = project_cached_in_part(cache, face->v3->index, mat, bounds, face->v3->co, ho3);
  // For a triangle this keeps the final AND unchanged, as if the missing corner shared the codes
  // of the others.
  int p4 = p1 & p2 & p3;
  if (face->v4) {
    p4 = project_cached_in_part(cache, face->v4->index, mat, bounds, face->v4->co, ho4);
  }
  return (p1 & p2 & p3 & p4) != 0;
}

// Projects the eight corners of the box and keeps the bits they all share. Non-zero means that the
// whole box is beyond one plane; 0 means that it may be visible. The x and y bits stand for
// opposite sides with and without bounds, so callers should test only for zero.
int object_outside_view(const float bbox[6], const float *bounds, const float mat[4][4])
{
  int result = 0xFF;
  for (int a = 0; a < 8; a++) {
    const float co[3] = {(a & 1) ? bbox[0] : bbox[3], (a & 2) ? bbox[1] : bbox[4],
                         (a & 4) ? bbox[2] : bbox[5]};
    float ho[4];
    project_point(co, mat, ho);
    const float w = ho[3];
    int c = 0;
    // The tests are separate, not either-or, because with negative w a corner can be beyond both
    // planes of a pair: x = 0 and w = -1 sets both x bits.
    if (bounds) {
      if (ho[0] > w * bounds[1]) {
        c |= 0x01;
      }
      if (ho[0] < w * bounds[0]) {
        c |= 0x02;
      }
      if (ho[1] > w * bounds[3]) {
        c |= 0x04;
      }
      if (ho[1] < w * bounds[2]) {
        c |= 0x08;
      }
    }
    else {
      if (ho[0] < -w) {
        c |= 0x01;
      }
      if (ho[0] > w) {
        c |= 0x02;
      }
      if (ho[1] < -w) {
        c |= 0x04;
      }
      if (ho[1] > w) {
        c |= 0x08;
      }
    }
    if (ho[2] < -w) {
      c |= 0x10;
    }
    if (ho[2] > w) {
      c |= 0x20;
    }
    result &= c;
    // Bits can only be lost from here on, so the remaining corners cannot change the answer.
    if (result == 0) {
      return 0;
    }
  }
  return result;
}

/* ---- Polygon set-up ---- */

/* ---- Clipping ---- */

namespace {

// Fixed working memory for clipping one triangle. The triangles point into points, so the struct
// must not be copied while in use. Both lists only grow, and a triangle whose first pointer is
// null has been used up.
struct ClipStore {
  float points[ZB_CLIP_POINTS][4];
  int point_count;
  float *tri[ZB_CLIP_TRIANGLES][3];
  int tri_count;
  bool overflow;
};

// Returns null and sets overflow when the pool is full, so callers must test the result.
float *clip_point_new(ClipStore &cs)
{
  if (cs.point_count >= ZB_CLIP_POINTS) {
    cs.overflow = true;
    return nullptr;
  }
  return cs.points[cs.point_count++];
}

/* Entry and exit parameters of the edge v1-v2 against the stage's two planes; both -1 when the
 * edge is outside. */
void clip_polygon_planes(const float *v1, const float *v2, int stage, float widen, float u[2])
{
  float u1 = 0.0f, u2 = 1.0f;
  const float dw = v2[3] - v1[3];
  bool inside;
  // Stage 0 tests z against -w and w; stages 1 and 2 test x and y against w times widen. Both
  // planes of a pair are handled at once, which yields one inside range per edge.
  if (stage == 0) {
    const float dz = v2[2] - v1[2];
    inside = clip_param_step(&u2, &u1, -dz - dw, v1[3] + v1[2]) &&
             clip_param_step(&u2, &u1, dz - dw, v1[3] - v1[2]);
  }
  else {
    const int a = stage == 1 ? 0 : 1;
    const float d = v2[a] - v1[a];
    const float cdw = widen * dw, cw = widen * v1[3];
    inside = clip_param_step(&u2, &u1, -d - cdw, v1[a] + cw) &&
             clip_param_step(&u2, &u1, d - cdw, cw - v1[a]);
  }
  if (inside) {
    u[0] = u1;
    u[1] = u2;
  }
  else {
    // Cannot be mistaken for a real parameter, since u1 starts at 0 and only rises.
    u[0] = u[1] = -1.0f;
  }
}

void clip_lerp(float out[4], const float *a, const float *b, float t)
{
  for (int i = 0; i < 4; i++) {
    out[i] = a[i] + t * (b[i] - a[i]);
  }
}

/* One stage of the clipper over the live triangles [start, end). */
bool clip_stage(ClipStore &cs, int start, int end, int stage, float widen)
{
  // The caller passes the triangle count as end by value, so the triangles appended here wait for
  // the next stage. The result tells whether a triangle was really cut, not whether some were
  // dropped.
  bool cut_any = false;
  for (int t = start; t < end; t++) {
    if (!cs.tri[t][0]) {
      continue;
    }
    float *v[3] = {cs.tri[t][0], cs.tri[t][1], cs.tri[t][2]};
    float u[3][2];
    bool cut = false, inside = false;
    for (int e = 0; e < 3; e++) {
      clip_polygon_planes(v[e], v[(e + 1) % 3], stage, widen, u[e]);
      if (u[e][0] == -1.0f) {
        cut = true;
      }
      else {
        inside = true;
        if (u[e][0] > 0.0f || u[e][1] < 1.0f) {
          cut = true;
        }
      }
    }
    // An untouched triangle is appended again with the same points, because its old entry is
    // struck out below.
    if (!cut && inside) {
      if (cs.tri_count < ZB_CLIP_TRIANGLES) {
        float **dst = cs.tri[cs.tri_count++];
        dst[0] = v[0];
        dst[1] = v[1];
        dst[2] = v[2];
      }
      else {
        cs.overflow = true;
      }
    }
    else if (inside) {
      cut_any = true;
      float *poly[8];
      int n = 0;
      for (int e = 0; e < 3; e++) {
        // An edge outside adds no points; the neighbouring edges supply the points where the
        // outline leaves and re-enters, and the new side joins them.
        if (u[e][0] == -1.0f) {
          continue;
        }
        const float *a = v[e], *b = v[(e + 1) % 3];
        if (u[e][0] > 0.0f) {
          float *p = clip_point_new(cs);
          if (!p) {
            break;
          }
          clip_lerp(p, a, b, u[e][0]);
          poly[n++] = p;
        }
        else {
          poly[n++] = v[e];
        }
        // An exit point is added only when the edge is cut short. An uncut end is left out, as the
        // next edge adds it as its own start.
        if (u[e][1] < 1.0f) {
          float *p = clip_point_new(cs);
          if (!p) {
            break;
          }
          clip_lerp(p, a, b, u[e][1]);
          poly[n++] = p;
        }
      }
      // Splits the polygon into a fan around its first point. With one corner cut off, the edges
      // yield the entry point, two old corners and the exit point: 4 points and so 2 triangles.
      for (int i = 1; i + 1 < n; i++) {
        if (cs.tri_count >= ZB_CLIP_TRIANGLES) {
          cs.overflow = true;
          break;
        }
        float **dst = cs.tri[cs.tri_count++];
        dst[0] = poly[0];
        dst[1] = poly[i];
        dst[2] = poly[i + 1];
      }
    }
    // Strikes out the input whether it was kept, cut or dropped, so that later stages and the
    // final drawing see only its successors.
    cs.tri[t][0] = nullptr;
  }
  return cut_any;
}

}  // namespace

// Takes homogeneous corners with their clip codes. With no codes the triangle is drawn as it is,
// and with a shared code it is dropped. Otherwise it is clipped by z, then x, then y, and the
// pieces are drawn.
void draw_triangle_clipped(ZSpan *zspan, int obi, int zvlnr, const float *f1, const float *f2,
                           const float *f3, int c1, int c2, int c3)
{
  if ((c1 | c2 | c3) == 0) {
    float v1[3], v2[3], v3[3];
    homogeneous_to_raster(zspan, v1, f1);
    homogeneous_to_raster(zspan, v2, f2);
    homogeneous_to_raster(zspan, v3, f3);
    zspan->fill_polygon(zspan, obi, zvlnr, v1, v2, v3, nullptr);
    return;
  }
  if (c1 & c2 & c3) {
    return;
  }
  ClipStore cs;
  std::memcpy(cs.points[0], f1, sizeof(float[4]));
  std::memcpy(cs.points[1], f2, sizeof(float[4]));
  std::memcpy(cs.points[2], f3, sizeof(float[4]));
  cs.point_count = 3;
  cs.tri[0][0] = cs.points[0];
  cs.tri[0][1] = cs.points[1];
  cs.tri[0][2] = cs.points[2];
  cs.tri_count = 1;
  cs.overflow = false;

  const int codes = c1 | c2 | c3;
  // The masks pick the z, x and y bits and must agree with the ZB_CLIP_ constants.
  bool need[3] = {(codes & 0x30) != 0, (codes & 0x03) != 0, (codes & 0x0C) != 0};
  // Cutting by z makes new points that the corner codes say nothing about, so the x and y decision
  // is put off until those points exist.
  if (need[0]) {
    need[1] = need[2] = false;
  }
  for (int stage = 0; stage < 3; stage++) {
    if (!need[stage]) {
      continue;
    }
    const float widen = stage == 0 ? 1.0f : zspan->clip_widen;
    const bool cut = clip_stage(cs, 0, cs.tri_count, stage, widen);
    if (stage == 0 && cut) {
      int all = 0;
      // Looks at all stored points, including corners already cut away. This can cause a needless
      // x or y stage but does not miss a needed one.
      for (int i = 0; i < cs.point_count; i++) {
        all |= clip_code(cs.points[i]);
      }
      need[1] = (all & 0x03) != 0;
      need[2] = (all & 0x0C) != 0;
    }
  }
  if (cs.point_count > 38 || cs.tri_count > 31 || cs.overflow) {
    std::printf("clip overflow: clve clvl %d %d\n", cs.point_count, cs.tri_count);
  }
  for (int i = 0; i < cs.point_count; i++) {
    // Converts each point once and in place. Pieces share points, so converting triangle by
    // triangle would apply the division repeatedly. No clipping may follow, as w no longer
    // applies.
    homogeneous_to_raster(zspan, cs.points[i], cs.points[i]);
  }
  // Starts at 1 because entry 0 is the input triangle, which the first stage has struck out.
  for (int t = 1; t < cs.tri_count; t++) {
    if (cs.tri[t][0]) {
      zspan->fill_polygon(zspan, obi, zvlnr, cs.tri[t][0], cs.tri[t][1], cs.tri[t][2], nullptr);
    }
  }
}

void draw_quad_clipped(ZSpan *zspan, int obi, int zvlnr, const float *f1, const float *f2,
                       const float *f3, const float *f4, int c1, int c2, int c3, int c4)
{
  if ((c1 | c2 | c3 | c4) == 0) {
    float v1[3], v2[3], v3[3], v4[3];
    homogeneous_to_raster(zspan, v1, f1);
    homogeneous_to_raster(zspan, v2, f2);
    homogeneous_to_raster(zspan, v3, f3);
    homogeneous_to_raster(zspan, v4, f4);
    // A quad that needs no clipping is filled in one call, without a seam along its diagonal.
    zspan->fill_polygon(zspan, obi, zvlnr, v1, v2, v3, v4);
    return;
  }
  if (c1 & c2 & c3 & c4) {
    return;
  }
  // Split along the diagonal f1-f3, keeping the winding. The shared-code test above covers all
  // four corners; each half is tested again and may still be dropped alone.
  draw_triangle_clipped(zspan, obi, zvlnr, f1, f2, f3, c1, c2, c3);
  draw_triangle_clipped(zspan, obi, zvlnr, f1, f3, f4, c1, c3, c4);
}

int clip_line_homogeneous(float v1[4], float v2[4])
{
  float u1 = 0.0f, u2 = 1.0f;
  const float dz = v2[2] - v1[2];
  const float dw = v2[3] - v1[3];
  if (!clip_param_step(&u2, &u1, -dz - dw, v1[3] + v1[2]) ||
      !clip_param_step(&u2, &u1, dz - dw, v1[3] - v1[2])) {
    return 0;
  }
  const float dw1 = 1.01f * dw, w1 = 1.01f * v1[3];
  const float dx = v2[0] - v1[0];
  if (!clip_param_step(&u2, &u1, -dx - dw1, v1[0] + w1) ||
      !clip_param_step(&u2, &u1, dx - dw1, w1 - v1[0])) {
    return 0;
  }
  const float dy = v2[1] - v1[1];
  if (!clip_param_step(&u2, &u1, -dy - dw1, v1[1] + w1) ||
      !clip_param_step(&u2, &u1, dy - dw1, w1 - v1[1])) {
    return 0;
  }
  // Both new ends are measured on the original line, and v2 is overwritten before v1 is computed,
  // hence the copies.
  const float p1[4] = {v1[0], v1[1], v1[2], v1[3]};
  const float p2[4] = {v2[0], v2[1], v2[2], v2[3]};
  if (u2 < 1.0f) {
    for (int i = 0; i < 4; i++) {
      v2[i] = p1[i] + u2 * (p2[i] - p1[i]);
    }
  }
  if (u1 > 0.0f) {
    for (int i = 0; i < 4; i++) {
      v1[i] = p1[i] + u1 * (p2[i] - p1[i]);
    }
  }
  return 1;
}

static void draw_line_clipped_codes(ZSpan *zspan, int obi, int zvlnr, const float *ho1,
                                    const float *ho2)
{
  float a[4], b[4];
  // Clipping changes its arguments, and the same corners serve the other edges of a face, so it
  // works on copies.
  std::memcpy(a, ho1, sizeof(a));
  std::memcpy(b, ho2, sizeof(b));
  if (clip_line_homogeneous(a, b)) {
    float v1[3], v2[3];
    homogeneous_to_raster(zspan, v1, a);
    homogeneous_to_raster(zspan, v2, b);
    zspan->fill_line(zspan, obi, zvlnr, v1, v2);
  }
}

void draw_line_clipped(ZSpan *zspan, int obi, int zvlnr, const float *ho1, const float *ho2)
{
  const int c1 = clip_code(ho1), c2 = clip_code(ho2);
  if ((c1 | c2) == 0) {
    float v1[3], v2[3];
    homogeneous_to_raster(zspan, v1, ho1);
    homogeneous_to_raster(zspan, v2, ho2);
    zspan->fill_line(zspan, obi, zvlnr, v1, v2);
  }
  else if (!(c1 & c2)) {
    draw_line_clipped_codes(zspan, obi, zvlnr, ho1, ho2);
  }
}

// Draws the outline edges chosen by the bits of edcode. ho4 is null for a triangle, and c4 is then
// ignored. If any corner has a clip code, the chosen edges are clipped one by one; if all share
// one, nothing is drawn.
void draw_wire_clipped(ZSpan *zspan, int obi, int zvlnr, int edcode, const float *ho1,
                       const float *ho2, const float *ho3, const float *ho4, int c1, int c2, int c3,
                       int c4)
{
  if (edcode == 0) {
    return;
  }
  const int all_or = ho4 ? (c1 | c2 | c3 | c4) : (c1 | c2 | c3);
  const int all_and = ho4 ? (c1 & c2 & c3 & c4) : (c1 & c2 & c3);
  if (all_or == 0) {
    float v1[3], v2[3], v3[3], v4[3];
    homogeneous_to_raster(zspan, v1, ho1);
    homogeneous_to_raster(zspan, v2, ho2);
    homogeneous_to_raster(zspan, v3, ho3);
    if (ho4) {
      homogeneous_to_raster(zspan, v4, ho4);
      if (edcode & R_EDGE_V3V4) {
        zspan->fill_line(zspan, obi, zvlnr, v3, v4);
      }
      if (edcode & R_EDGE_V4V1) {
        zspan->fill_line(zspan, obi, zvlnr, v4, v1);
      }
    }
    else if (edcode & R_EDGE_V3V4) {
      // A triangle has no fourth corner, so the V3V4 bit stands for its closing edge from v3 to
      // v1. The clipped branch below follows the same rule.
      zspan->fill_line(zspan, obi, zvlnr, v3, v1);
    }
    if (edcode & R_EDGE_V1V2) {
      zspan->fill_line(zspan, obi, zvlnr, v1, v2);
    }
    if (edcode & R_EDGE_V2V3) {
      zspan->fill_line(zspan, obi, zvlnr, v2, v3);
    }
    return;
  }
  if (all_and) {
    return;
  }
  if (edcode & R_EDGE_V1V2) {
    draw_line_clipped_codes(zspan, obi, zvlnr, ho1, ho2);
  }
  if (edcode & R_EDGE_V2V3) {
    draw_line_clipped_codes(zspan, obi, zvlnr, ho2, ho3);
  }
  if (ho4) {
    if (edcode & R_EDGE_V3V4) {
      draw_line_clipped_codes(zspan, obi, zvlnr, ho3, ho4);
    }
    if (edcode & R_EDGE_V4V1) {
      draw_line_clipped_codes(zspan, obi, zvlnr, ho4, ho1);
    }
  }
  else if (edcode & R_EDGE_V3V4) {
    draw_line_clipped_codes(zspan, obi, zvlnr, ho3, ho1);
  }
}

/* ---- Generic scanners ---- */

namespace {

// A value that changes linearly over the raster: at pixel (x, y) it is y0 + yd * y + xd * x.
struct ScanPlane {
  double xd, yd, y0;
};

/* The plane through (v1, a1), (v2, a2), (v3, a3) with the same edge vectors as the depth plane;
 * false when degenerate. */
bool scan_plane(const float *v1, const float *v2, const float *v3, float z1, float z2, float a1,
                ScanPlane *out)
{
  const float x1 = v1[0] - v2[0], x2 = v2[0] - v3[0];
  const float y1 = v1[1] - v2[1], y2 = v2[1] - v3[1];
  // Cross product of two edges, where z1 and z2 are the differences of the value along them.
  // Dividing by zz gives the slopes; zz is 0 when the three points lie on one line in the raster.
  const float x0 = y1 * z2 - z1 * y2;
  const float y0 = z1 * x2 - x1 * z2;
  const float zz = x1 * y2 - y1 * x2;
  if (zz == 0.0f) {
    return false;
  }
  out->xd = -double(x0) / double(zz);
  out->yd = -double(y0) / double(zz);
  out->y0 = double((x0 * v1[0] + y0 * v1[1]) / zz + a1);
  return true;
}

// Calls func for the pixels inside the triangle, rows from high to low and x rising. u is 1 at v1
// and v is 1 at v2, both 0 at the other corners, so the weight of v3 is 1 - u - v. Nothing is
// called for a degenerate triangle.
template<typename Func>
void scan_triangle(ZSpan *zspan, const float *v1, const float *v2, const float *v3, bool with_z,
                   Func &&func)
{
  zspan_reset(zspan);
  zspan_add_edge(zspan, v1, v2);
  zspan_add_edge(zspan, v2, v3);
  zspan_add_edge(zspan, v3, v1);
  if (!zspan->low2 || !zspan->high2) {
    return;
  }
  // Only rows that both outlines cover have a valid left and right end.
  const int my0 = std::max(zspan->row_min1, zspan->row_min2);
  const int my2 = std::min(zspan->row_max1, zspan->row_max2);
  if (my2 < my0) {
    return;
  }
  // pz starts at zero, so without with_z the scan hands func a constant z of 0.
  ScanPlane pu, pv, pz = {};
  // The arguments are differences between the corner values: for u the values 1, 0, 0 give 1 and
  // 0, and for v the values 0, 1, 0 give -1 and 1.
  if (!scan_plane(v1, v2, v3, 1.0f, 0.0f, 1.0f, &pu) ||
      !scan_plane(v1, v2, v3, -1.0f, 1.0f, 0.0f, &pv)) {
    return;
  }
  if (with_z && !scan_plane(v1, v2, v3, v1[2] - v2[2], v2[2] - v3[2], v1[2], &pz)) {
    return;
  }
  // Which outline lies on the left depends on the winding; one comparison in the middle row
  // settles it for the whole triangle.
  const int mid = (my0 + my2) / 2;
  const float *left = zspan->edge1, *right = zspan->edge2;
  if (!(zspan->edge1[mid] < zspan->edge2[mid])) {
    left = zspan->edge2;
    right = zspan->edge1;
  }
  for (int y = my2; y >= my0; y--) {
    int first, last;
    zspan_row_range(zspan, left[y], right[y], &first, &last);
    // Computed afresh from the plane for each row, so rounding errors from stepping along x do not
    // carry over to the next row.
    double u = pu.y0 + pu.yd * y + pu.xd * first;
    double v = pv.y0 + pv.yd * y + pv.xd * first;
    double z = pz.y0 + pz.yd * y + pz.xd * first;
    for (int x = first; x <= last; x++) {
      func(x, y, float(u), float(v), float(z));
      u += pu.xd;
      v += pv.xd;
      z += pz.xd;
    }
  }
}

}  // namespace

// Passes handle through to func untouched. Only x and y of the corners matter; depth is neither
// computed nor passed.
void scan_triangle_uv(ZSpan *zspan, void *handle, const float *v1, const float *v2,
                      const float *v3, void (*func)(void *, int, int, float, float))
{
  scan_triangle(zspan, v1, v2, v3, false,
                [&](int x, int y, float u, float v, float) { func(handle, x, y, u, v); });
}

// Also interpolates the third component of the corners, linearly in raster space.
void scan_triangle_uvz(ZSpan *zspan, void *handle, const float *v1, const float *v2,
                       const float *v3, void (*func)(void *, int, int, float, float, float))
{
  scan_triangle(zspan, v1, v2, v3, true,
                [&](int x, int y, float u, float v, float z) { func(handle, x, y, u, v, z); });
}
