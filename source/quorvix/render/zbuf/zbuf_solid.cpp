/* The solid z-buffer pass: up to four jittered sub-sample rasters per walk over the database,
 * z-mask passes, the solid fill functions and the z-mask hole repair. */

#include "zbuf_solid.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "zbuf.h"
#include "result_buffers.h"
#include "zbuf_bins.h"

#include "MEM_guardedalloc.h"

#include "material_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Writes one sample's depth, face number and instance index for a convex polygon, v4 being null
// for a triangle. Making the depth order a template argument keeps that choice out of the
// per-pixel work. The rows run from my2 down to my0, and depth comes from the plane equation
// rather than from the corners.
template<bool Inverted>
static void fill_solid_impl(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                            const float *v3, const float *v4)
{
  ZSpanPlane plane;
  if (!zspan_polygon_setup(zspan, v1, v2, v3, v4, &plane)) {
    return;
  }
  const int w = zspan->width;
  const int *rectmask = zspan->rectmask;
  double zy0 = plane.zy0;
  // zy0 is the plane's depth at x = 0 of the current row. It steps in the loop header so that a
  // row skipped by continue still moves it on; otherwise the rows below would get the wrong depth.
  for (int y = plane.my2; y >= plane.my0; y--, zy0 -= plane.zyd) {
    int first, last;
    zspan_row_range(zspan, plane.left[y], plane.right[y], &first, &last);
    if (first > last) {
      continue;
    }
    const int row = y * w;
    int *rz = zspan->rectz + row;
    int *rp = zspan->rectp + row;
    int *ro = zspan->recto + row;
    const int *rm = rectmask ? rectmask + row : nullptr;
    // Depth is taken at the first covered pixel and then stepped by zxd: with zy0 = 100, zxd = 2
    // and first = 5 the row starts at 110, then 112, 114.
    double z = zy0 + double(first) * plane.zxd;
    for (int x = first; x <= last; x++, z += plane.zxd) {
      const int zi = zbuf_depth_clamp(z);
      // The normal order relies on ZB_DEPTH_EMPTY losing to a real depth. The inverted order keeps
      // the largest depth, so it has to test for an empty pixel explicitly. On equal depths the
      // face drawn first stays, which makes the drawing order matter.
      const bool wins = Inverted ? (zi > rz[x] || rz[x] == ZB_DEPTH_EMPTY) : (zi < rz[x]);
      // With a mask present, a pixel is written only where its depth is greater than the mask's,
      // whichever order is in use.
      if (wins && (!rm || zi > rm[x])) {
        rz[x] = zi;
        rp[x] = zvlnr;
        ro[x] = obi;
      }
    }
  }
}

void fill_solid(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                const float *v3, const float *v4)
{
  fill_solid_impl<false>(zspan, obi, zvlnr, v1, v2, v3, v4);
}

void fill_solid_inverted(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                         const float *v3, const float *v4)
{
  fill_solid_impl<true>(zspan, obi, zvlnr, v1, v2, v3, v4);
}

// Per-pixel callback of line_walk. The range test is needed because line_walk limits just the far
// end of its major axis; the start and the other axis may lie outside the raster.
static void line_pixel(ZSpan *zspan, int x, int y, int z, int obi, int zvlnr)
{
  if (x < 0 || y < 0 || x >= zspan->width || y >= zspan->height) {
    return;
  }
  const int i = y * zspan->width + x;
  if (z < zspan->rectz[i] && (!zspan->rectmask || z > zspan->rectmask[i])) {
    zspan->rectz[i] = z;
    zspan->rectp[i] = zvlnr;
    zspan->recto[i] = obi;
  }
}

// Steps one pixel at a time along the longer axis and hands each position to the callback, which
// must reject positions outside the raster. From (2, 1) to (6, 3), d is 4 and the y step 0.5, so x
// runs from 2 to 6 on rows 1, 1, 2, 2, 3. A line at exactly 45 degrees walks along y.
void line_walk(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
               ZLinePixelFunc pixel)
{
  const float dx = v2[0] - v1[0];
  const float dy = v2[1] - v1[1];
  const bool x_major = std::fabs(dy) < std::fabs(dx);
  const float *s = v1, *e = v2;
  // The ends are swapped so the walk always goes upwards along its axis; slope and depth step are
  // both taken from s to e and so stay consistent.
  if (x_major ? (v2[0] < v1[0]) : (v2[1] < v1[1])) {
    s = v2;
    e = v1;
  }
  const float d = x_major ? e[0] - s[0] : e[1] - s[1];
  // This must come before the divisions by d below, which need a length above zero.
  if (!(d > 0.0f)) {
    /* A single point: both ends in the same pixel. */
    pixel(zspan, int(std::floor(s[0])), int(std::floor(s[1])), int(std::floor(s[2])), obi,
          zvlnr);
    return;
  }
  double zd = std::floor(double(s[2]));
  int z = zbuf_depth_clamp(zd);
  // The depth step is rounded down to a whole number per pixel: a difference of 10 over a length
  // of 4 gives 2, and -10 gives -3.
  const int dz = zbuf_depth_clamp(std::floor(double(e[2] - s[2]) / double(d)));
  // For a line that starts deep and goes deeper, z stops at 0x7FFFFFF0 instead of overflowing. The
  // limit is compared with dz already subtracted so the test itself cannot overflow; once reached,
  // the value stays there.
  const bool hold = z >= 0x50000001 && dz > 0;
  if (x_major) {
    const int start = int(std::floor(s[0]));
    int end = start + int(std::floor(d));
    end = std::min(end, zspan->width - 1);
    float y = s[1];
    const float ystep = (e[1] - s[1]) / d;
    for (int x = start; x <= end; x++) {
      pixel(zspan, x, int(std::floor(y)), z, obi, zvlnr);
      y += ystep;
      z = (hold && z > 0x7FFFFFF0 - dz) ? 0x7FFFFFF0 : z + dz;
    }
  }
  else {
    const int start = int(std::floor(s[1]));
    int end = start + int(std::floor(d));
    if (start >= zspan->height || end < 0) {
      return;
    }
    end = std::min(end, zspan->height - 1);
    float x = s[0];
    const float xstep = (e[0] - s[0]) / d;
    for (int y = start; y <= end; y++) {
      pixel(zspan, int(std::floor(x)), y, z, obi, zvlnr);
      x += xstep;
      z = (hold && z > 0x7FFFFFF0 - dz) ? 0x7FFFFFF0 : z + dz;
    }
  }
}

void line_solid(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2)
{
  line_walk(zspan, obi, zvlnr, v1, v2, line_pixel);
}

// Grows the z-mask by one pixel: an uncovered pixel (rectp 0) takes the mean depth of its covered
// neighbours and is marked -1, the number sky faces also use. Depths 100 and 200 beside a hole
// give 150.
void fill_zmask_holes(int *rectz, int *rectp, int width, int height, int negated)
{
  const size_t n = size_t(width) * size_t(height);
  int *copy = static_cast<int *>(MEM_alloc_block(sizeof(int) * n, "fill_zmask_holes"));
  // Coverage is read from this copy, so a pixel filled here never counts as a source for the next
  // one; without it the mask would spread across the whole row.
  std::memcpy(copy, rectp, sizeof(int) * n);
  for (int y = 0; y < height; y++) {
    const int rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, height - 1)};
    for (int x = 0; x < width; x++) {
      const int i = y * width + x;
      if (rectp[i] != 0) {
        continue;
      }
      const int cols[3] = {std::max(x - 1, 0), x, x + 1};
      // At the right border the third column is dropped, while the left column and the outer rows
      // are clamped to the border, so a neighbour there can be counted twice.
      const int ncols = (x + 1 < width) ? 3 : 2;
      float sum = 0.0f;
      int count = 0;
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < ncols; c++) {
          if (rows[r] == y && cols[c] == x && c == 1) {
            continue;
          }
          const int j = rows[r] * width + cols[c];
          if (copy[j] != 0) {
            sum += float(rectz[j]);
            count++;
          }
        }
      }
      if (count) {
        rectz[i] = int(sum / float(count));
        rectp[i] = -1;
      }
    }
  }
  // For a mask that is not negated, pixels still uncovered get a depth no later face can be in
  // front of, so nothing is drawn outside the mask. A negated mask leaves them empty.
  if (!negated) {
    for (size_t i = 0; i < n; i++) {
      if (rectp[i] == 0) {
        rectz[i] = -2147483647;
        rectp[i] = -1;
      }
    }
  }
  MEM_free_block(copy);
}

// The contents count as undefined: zpass_solid clears a buffer before drawing into it.
static int *zb_buffer_new(size_t n, const char *tag)
{
  return static_cast<int *>(render_scratch_new(sizeof(int) * n, tag, false));
}

static void zb_buffer_clear(int *buf, size_t n, int value)
{
  std::fill(buf, buf + n, value);
}

namespace
{

/* What the solid pass does with the faces of one material on one instance. */
struct FaceState {
  // skip leaves the face out, sky writes -1 instead of a face number, wire draws edges instead of
  // a filled face, and inverted selects the fill that keeps the largest depth.
  bool skip, sky, wire, inverted;
};

/* The state of each face from its material, worked out once per run of faces sharing one. */
struct FaceStateCache {
  // A face may have no material, so null is a valid key and have is what tells an empty cache from
  // a cached null.
  const Material *ma = nullptr;
  bool have = false;
  FaceState state = {};
};

// The settings shared by every face of one walk. spans and bounds point at locals of zpass_solid,
// so a walk must not outlive that call.
struct SolidWalk {
  ZSpan *spans;
  int count;
  bool zmask_pass, zmask_negate, all_z;
  unsigned int lay, lay_zmask;
  const float *bounds;
};

/* An instance the pass draws in this walk: in the visible or z-mask layers as the pass asks. */
bool instance_drawn(const SolidWalk &w, const ObjectInstanceRen *obi)
{
  // The mask pass looks at the z-mask layers alone; neither the visible layers nor all_z brings an
  // instance in.
  if (w.zmask_pass) {
    return (obi->lay & w.lay_zmask) != 0;
  }
  return w.all_z || (obi->lay & (w.lay | w.lay_zmask));
}

/* A face of an instance outside the visible layers is drawn as sky (depth only) when the pass
 * takes every z or the instance is in a z-mask layer; it draws the way the pass does, never in a
 * material's inverted order. */
const FaceState &face_state(const SolidWalk &w, const ObjectInstanceRen *obi, const Material *ma,
                            FaceStateCache &cache)
{
  const bool visible = (obi->lay & w.lay) != 0;
  if (cache.have && visible && ma == cache.ma) {
    return cache.state;
  }
  const bool pass_inverted = w.zmask_pass && w.zmask_negate;
  // The result is a reference into the cache, so it holds only until the next call with the same
  // cache.
  FaceState &st = cache.state;
  if (visible) {
    const int mode = ma ? ma->mode : 0;
    // A transparent material is left out only when it also has MA_ZTRANSP; with MA_TRANSP alone it
    // is still drawn here. A face without a material has mode 0 and is drawn plainly.
    st.skip = (mode & ZB_MA_ONLYCAST) || ((mode & MA_TRANSP) && (mode & MA_ZTRANSP));
    st.sky = (mode & ZB_MA_ENV) != 0;
    st.wire = ma && ma->material_type == MA_TYPE_WIRE;
    st.inverted = (mode & ZB_MA_ZINV) || pass_inverted;
    cache.ma = ma;
    cache.have = true;
  }
  else {
    st.skip = !(w.all_z || (obi->lay & w.lay_zmask));
    st.sky = true;
    st.wire = false;
    st.inverted = pass_inverted;
    // The state was just overwritten with one that does not come from the material, so it must not
    // be found again under the old key.
    cache.have = false;
  }
  return st;
}

/* Fills a triangle wholly inside the clip planes from its corners' window coordinates. */
void fill_unclipped(ZSpan *zs, bool inverted, int obi, int zvlnr, const float *w1,
                    const float *w2, const float *w3)
{
  // The window coordinates are shared by all samples; the conversion through zs places them in
  // this sample's own raster.
  float v1[3], v2[3], v3[3];
  window_to_raster(zs, v1, w1);
  window_to_raster(zs, v2, w2);
  window_to_raster(zs, v3, w3);
  if (inverted) {
    fill_solid_impl<true>(zs, obi, zvlnr, v1, v2, v3, nullptr);
  }
  else {
    fill_solid_impl<false>(zs, obi, zvlnr, v1, v2, v3, nullptr);
  }
}

/* Draws a face (ho4 null for a triangle) into each sub-sample raster of the walk. */
void draw_face(const SolidWalk &w, int obi_index, int v, int flag, int edcode,
               const FaceState &st, const float *ho1, const float *ho2, const float *ho3,
               const float *ho4, int c1, int c2, int c3, int c4)
{
  // Face numbers are stored plus one because 0 in rectp means that nothing was drawn.
  const int zvlnr = st.sky ? -1 : v + 1;
  // Strand quads go to the clipper whole instead of as two triangles; a strand triangle takes the
  // ordinary path below.
  if (st.wire || (ho4 && (flag & R_FACE_STRAND))) {
    for (int s = 0; s < w.count; s++) {
      ZSpan *zs = &w.spans[s];
      zs->fill_polygon = st.inverted ? fill_solid_inverted : fill_solid;
      if (st.wire) {
        draw_wire_clipped(zs, obi_index, zvlnr, edcode, ho1, ho2, ho3, ho4, c1, c2, c3, c4);
      }
      else {
        draw_quad_clipped(zs, obi_index, zvlnr, ho1, ho2, ho3, ho4, c1, c2, c3, c4);
      }
    }
    return;
  }
  /* Triangles inside the clip planes are divided once for all samples; the rest clip in each. */
  const int zvlnr2 = st.sky ? zvlnr : zvlnr + ZB_QUAD_SECOND;
  // A quad is split along its diagonal from corner 1 to corner 3, and each half is tested by
  // itself. If just c4 is set, triangle 1-2-3 is filled directly and triangle 1-3-4 goes through
  // the clipper. The second half carries ZB_QUAD_SECOND in its number, except for sky, which stays
  // -1.
  const bool in1 = (c1 | c2 | c3) == 0;
  const bool in2 = ho4 && (c1 | c3 | c4) == 0;
  float w1[3], w2[3], w3[3], w4[3];
  // Corners 1 and 3 belong to both halves, so either one needs them. The first span serves for all
  // samples because zpass_solid gives them the same scale; they differ in offset.
  if (in1 || in2) {
    homogeneous_to_window(w.spans, w1, ho1);
    homogeneous_to_window(w.spans, w3, ho3);
  }
  if (in1) {
    homogeneous_to_window(w.spans, w2, ho2);
  }
  if (in2) {
    homogeneous_to_window(w.spans, w4, ho4);
  }
  for (int s = 0; s < w.count; s++) {
    ZSpan *zs = &w.spans[s];
    zs->fill_polygon = st.inverted ? fill_solid_inverted : fill_solid;
    if (in1) {
      fill_unclipped(zs, st.inverted, obi_index, zvlnr, w1, w2, w3);
    }
    else {
      draw_triangle_clipped(zs, obi_index, zvlnr, ho1, ho2, ho3, c1, c2, c3);
    }
    if (in2) {
      fill_unclipped(zs, st.inverted, obi_index, zvlnr2, w1, w3, w4);
    }
    else if (ho4) {
      draw_triangle_clipped(zs, obi_index, zvlnr2, ho1, ho3, ho4, c1, c3, c4);
    }
  }
}

/* Every face of the database, projected through the part's own cache. */
void walk_all_faces(const RenderSession *re, const SolidWalk &w)
{
  float winmat[4][4];
  pass_window_matrix(re, winmat);
  ZProjectCache cache[ZB_PROJECT_CACHE_SIZE];
  for (int i = 0; i < re->instance_count; i++) {
    const ObjectInstanceRen *obi = &re->instances[i];
    const ObjectRen *obr = obi->object_ren;
    if (!obr || !instance_drawn(w, obi)) {
      continue;
    }
    float obmat[4][4];
    instance_window_matrix(obi, winmat, obmat);
    if (object_outside_view(obr->bbox, w.bounds, obmat)) {
      continue;
    }
    // Cached projections were made with one instance's matrix, so they must be dropped before the
    // next instance uses the cache.
    projection_cache_clear(cache, obr->totvert);
    FaceStateCache states;
    for (int v = 0; v < obr->totface; v++) {
      // Faces are stored in blocks of 256: face 600 is entry 88 of block 2.
      const RenderFace *face = obr->vlaknodes[v >> 8].vlak + (v & 255);
      const FaceState &st = face_state(w, obi, face->mat, states);
      if ((face->flag & R_FACE_HIDDEN) || st.skip) {
        continue;
      }
      float ho1[4], ho2[4], ho3[4], ho4[4];
      if (face_project_cached_in_part(cache, face, obmat, w.bounds, ho1, ho2, ho3, ho4)) {
        continue;
      }
      const int c1 = clip_code(ho1), c2 = clip_code(ho2), c3 = clip_code(ho3);
      // A triangle has no fourth projection: ho4 is not read, its code is 0 and draw_face gets
      // null.
      const int c4 = face->v4 ? clip_code(ho4) : 0;
      draw_face(w, i, v, face->flag, face->edcode, st, ho1, ho2, ho3, face->v4 ? ho4 : nullptr,
                c1, c2, c3, c4);
    }
  }
}

/* A corner's projection from the frame's bins, or projected here when its index lies outside. */
const float *binned_vertex(const ZBinInstance &inst, const ZBinFace &e, const RenderVertex *rv,
                           int k, float scratch[4], int *clip)
{
  // When projected is set, all the corner indices are usable and rv is not touched, so the caller
  // may pass null for it.
  if (e.projected) {
    *clip = inst.clip[e.vert[k]];
    return inst.ho[e.vert[k]];
  }
  const int idx = rv->index;
  if (idx >= 0 && idx < inst.totvert) {
    *clip = inst.clip[idx];
    return inst.ho[idx];
  }
  // Uses the matrix the binned vertices were projected with, so shared edges still meet. The
  // result lives in the caller's scratch, which must last until the face is drawn.
  project_point(rv->co, inst.obmat, scratch);
  *clip = clip_code(scratch);
  return scratch;
}

/* The faces the frame's bins hold for the part, in database order as walk_all_faces meets them;
 * the same tests on the same projections decide what is drawn. */
void walk_binned_faces(const RenderSession *re, const ZBufBins *bins, int bin,
                       const SolidWalk &w)
{
  // bin counts from zero here, one less than RenderPart.bin. Equal neighbouring offsets mean an
  // empty part, and the loop does not run.
  const ZBinFace *it = bins->faces + bins->part_first[bin];
  const ZBinFace *end = bins->faces + bins->part_first[bin + 1];
  int current = -1;
  bool drawn = false;
  const ObjectInstanceRen *obi = nullptr;
  const ZBinInstance *inst = nullptr;
  FaceStateCache states;
  for (; it != end; ++it) {
    const ZBinFace &e = *it;
    // Entries of one instance follow each other, so the lookups and the instance tests run once
    // per run of entries. Starting at -1 makes the first entry set everything up.
    if (e.instance != current) {
      current = e.instance;
      obi = &re->instances[current];
      inst = &bins->instances[current];
      const ObjectRen *obr = obi->object_ren;
      drawn = obr && inst->ho && instance_drawn(w, obi) &&
              !object_outside_view(obr->bbox, w.bounds, inst->obmat);
      states = FaceStateCache();
    }
    if (!drawn) {
      continue;
    }
    const FaceState &st = face_state(w, obi, e.mat, states);
    if (st.skip) {
      continue;
    }
    const RenderFace *face = nullptr;
    // The database face is read only when a corner has to be looked up by its vertex.
    if (!e.projected) {
      face = obi->object_ren->vlaknodes[e.face >> 8].vlak + (e.face & 255);
    }
    const bool quad = e.vert[3] >= 0;
    float s1[4], s2[4], s3[4], s4[4];
    int c1, c2, c3, c4 = 0;
    const float *ho1 = binned_vertex(*inst, e, face ? face->v1 : nullptr, 0, s1, &c1);
    const float *ho2 = binned_vertex(*inst, e, face ? face->v2 : nullptr, 1, s2, &c2);
    const float *ho3 = binned_vertex(*inst, e, face ? face->v3 : nullptr, 2, s3, &c3);
    const float *ho4 = quad ? binned_vertex(*inst, e, face ? face->v4 : nullptr, 3, s4, &c4) :
                              nullptr;
    // A face is dropped only when all its corners share an outside bit. Codes 1, 3 and 1 leave 1
    // and drop it; codes 1, 2 and 1 leave 0 and keep it, since it may cross the part.
    int outside = clip_code_in_part(ho1, w.bounds) & clip_code_in_part(ho2, w.bounds) &
                  clip_code_in_part(ho3, w.bounds);
    if (ho4) {
      outside &= clip_code_in_part(ho4, w.bounds);
    }
    if (outside) {
      continue;
    }
    draw_face(w, current, e.face, e.flag, e.edcode, st, ho1, ho2, ho3, ho4, c1, c2, c3, c4);
  }
}

}  // namespace

// Draws up to four samples starting at the part's sample_group, passes each raster to fill_func,
// then frees all but the last, whose buffers belong to the part.
void zpass_solid(RenderPart *part, RenderLayer *rl, ZPassFillFunc fill_func, void *data)
{
  const RenderSession *re = render_active;
  const int sample_first = part->sample_group;
  // A sample_count of 0 still means one raster. With 11 samples, group 4 draws four of them and
  // group 8 the last three; a group past the end returns before anything is allocated.
  int count = (re->sample_count ? re->sample_count : 1) - sample_first;
  count = std::min(count, 4);
  if (count <= 0) {
    return;
  }
  const size_t n = size_t(part->width) * size_t(part->height);
  const bool zmask = (rl->layer_flags & RE_LAYER_ZMASK) != 0;
  const bool zmask_negate = zmask && (rl->layer_flags & RE_LAYER_NEG_ZMASK);

  if (!part->rectz) {
    part->rectz = zb_buffer_new(n, "rectz");
  }
  if (!part->rectp) {
    part->rectp = zb_buffer_new(n, "rectp");
  }
  if (!part->recto) {
    part->recto = zb_buffer_new(n, "recto");
  }

  ZSpan spans[4];
  for (int s = 0; s < count; s++) {
    ZSpan *zs = &spans[s];
    zspan_create_edges(zs, part->width, part->height, re->clip_crop);
    zs->scale_x = float(re->win_width) / 2.0f;
    zs->scale_y = float(re->win_height) / 2.0f;
    float jx = 0.0f, jy = 0.0f;
    if (re->sample_count) {
      jx = re->jitter[sample_first + s][0];
      jy = re->jitter[sample_first + s][1];
    }
    else if (re->stats.current_blur > 0) {
      // current_blur counts from 1, so 0 means no blur offset.
      jx = re->blur_jitter[re->stats.current_blur - 1][0];
      jy = re->blur_jitter[re->stats.current_blur - 1][1];
    }
    // Moves window coordinates to the part's own origin, with the sample's jitter and half a pixel
    // taken off: xmin 64 and jitter 0.25 give -64.75.
    zs->offset_x = -float(part->disp_rect.xmin) - jx - 0.5f;
    zs->offset_y = -float(part->disp_rect.ymin) - jy - 0.5f;
    // The last sample draws into the part's buffers, so its result remains after the call; the
    // others get temporary ones.
    if (s == count - 1) {
      zs->rectz = part->rectz;
      zs->rectp = part->rectp;
      zs->recto = part->recto;
    }
    else {
      zs->rectz = zb_buffer_new(n, "rectz");
      zs->rectp = zb_buffer_new(n, "rectp");
      zs->recto = zb_buffer_new(n, "recto");
    }
    zb_buffer_clear(zs->rectz, n, ZB_DEPTH_EMPTY);
    zb_buffer_clear(zs->rectp, n, 0);
    zb_buffer_clear(zs->recto, n, 0);
    zs->fill_line = line_solid;
  }

  float bounds[4];
  part_clip_bounds(bounds, part, re->win_width, re->win_height);
  const ZBufBins *bins = re->zbuf_bins;
  // bin is 1-based and 0 means the part has no bin, in which case every face is walked.
  const bool binned = bins && bins->valid && part->bin > 0 && part->bin <= bins->part_count;

  // Pass 0 draws the z-mask and pass 1 the visible faces. The mask has to be complete first,
  // because pass 1 tests against it; without a z-mask the loop starts at 1.
  for (int pass = zmask ? 0 : 1; pass < 2; pass++) {
    SolidWalk walk;
    walk.spans = spans;
    walk.count = count;
    walk.zmask_pass = pass == 0;
    walk.zmask_negate = zmask_negate;
    walk.all_z = (rl->layer_flags & RE_LAYER_ALL_Z) != 0;
    walk.lay = unsigned(rl->visible_layers);
    walk.lay_zmask = unsigned(rl->zmask_layers);
    walk.bounds = bounds;
    if (binned) {
      walk_binned_faces(re, bins, part->bin - 1, walk);
    }
    else {
      walk_all_faces(re, walk);
    }

    if (walk.zmask_pass) {
      for (int s = 0; s < count; s++) {
        ZSpan *zs = &spans[s];
        // A negated mask turns its depth buffer into rectmask and pass 1 gets a freshly cleared
        // one. Otherwise the mask's depths stay in rectz, and pass 1 has to draw in front of them.
        if (zmask_negate) {
          zs->rectmask = zs->rectz;
          if (s == count - 1) {
            /* The mask of an earlier call (or one made for the part) gives way to this one. */
            if (part->rectmask && part->rectmask != zs->rectmask) {
              render_buffer_free(part->rectmask);
            }
            // The part takes over the mask, and both the part and the span must point at the new
            // depth buffer, or the final result would end up in the mask.
            part->rectmask = zs->rectmask;
            part->rectz = zb_buffer_new(n, "rectz");
            zs->rectz = part->rectz;
          }
          else {
            zs->rectz = zb_buffer_new(n, "rectz");
          }
          zb_buffer_clear(zs->rectz, n, ZB_DEPTH_EMPTY);
          fill_zmask_holes(zs->rectmask, zs->rectp, part->width, part->height, 1);
        }
        else {
          fill_zmask_holes(zs->rectz, zs->rectp, part->width, part->height, 0);
        }
      }
    }
  }

  // The callbacks run in sample order while all the rasters still exist. A callback must copy what
  // it needs from any but the last, as those are freed right after.
  for (int s = 0; s < count; s++) {
    if (fill_func) {
      fill_func(part, &spans[s], sample_first + s, data);
    }
  }
  for (int s = 0; s < count; s++) {
    ZSpan *zs = &spans[s];
    if (s != count - 1) {
      render_buffer_free(zs->rectz);
      render_buffer_free(zs->rectp);
      render_buffer_free(zs->recto);
      render_buffer_free(zs->rectmask);
    }
    zspan_free_edges(zs);
  }
}
