/* The shadow-map pass of a spot lamp and the scattering pass of a part, with their fill
 * functions. */

#include "zbuf_shadow.h"
#include "strand.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "render_lamp.h"
#include "zbuf.h"
#include "zbuf_solid.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"

#include "lamp_types.h"
#include "material_types.h"

#include <algorithm>
#include <cstring>


/* Depth of an empty shadow-map pixel. */
static const int zb_shadow_empty = 0x7FFFFFFE;

// Keeps the two smallest depths offered to a pixel, whatever order they come in. From empty, 100
// then 80 leaves 80 in front and 100 behind, and a later 90 replaces only the 100. A depth equal
// to the nearest takes second place. With rz2 null only the nearest is kept.
static inline void depth_only_pixel(int *rz, int *rz2, int z)
{
  if (z < *rz) {
    // The old nearest moves down before it is overwritten, or the second depth would be lost.
    if (rz2) {
      *rz2 = *rz;
    }
    *rz = z;
  }
  else if (rz2 && z < *rz2) {
    *rz2 = z;
  }
}

// Walks the polygon's rows from my2 down to my0 and takes the depth from the plane that
// zspan_polygon_setup works out. The instance and face numbers go unused, as the map records depth
// alone.
void fill_depth_only(ZSpan *zspan, int /*obi*/, int /*zvlnr*/, const float *v1, const float *v2,
                     const float *v3, const float *v4)
{
  ZSpanPlane plane;
  if (!zspan_polygon_setup(zspan, v1, v2, v3, v4, &plane)) {
    return;
  }
  const int w = zspan->width;
  double zy0 = plane.zy0;
  for (int y = plane.my2; y >= plane.my0; y--, zy0 -= plane.zyd) {
    int first, last;
    zspan_row_range(zspan, plane.left[y], plane.right[y], &first, &last);
    // An empty row still runs the loop's step, which lowers zy0 by zyd, so the rows below keep the
    // right depth.
    if (first > last) {
      continue;
    }
    int *rz = zspan->rectz + y * w;
    int *rz2 = zspan->rectz_second ? zspan->rectz_second + y * w : nullptr;
    double z = zy0 + double(first) * plane.zxd;
    for (int x = first; x <= last; x++, z += plane.zxd) {
      depth_only_pixel(rz + x, rz2 ? rz2 + x : nullptr, zbuf_depth_clamp(z));
    }
  }
}

static void line_depth_pixel(ZSpan *zspan, int x, int y, int z, int, int)
{
  // The test must come before the index is formed: with a width of 512, x = -1 in row 1 would give
  // 511, the last pixel of row 0.
  if (x < 0 || y < 0 || x >= zspan->width || y >= zspan->height) {
    return;
  }
  const int i = y * zspan->width + x;
  depth_only_pixel(zspan->rectz + i, zspan->rectz_second ? zspan->rectz_second + i : nullptr, z);
}

void line_depth_only(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2)
{
  line_walk(zspan, obi, zvlnr, v1, v2, line_depth_pixel);
}

// Gives one matrix from the object's stored points to the window projection: the instance's
// transform first, then winmat, or winmat alone for an instance without a transform.
static void object_matrix(float out[4][4], const ObjectInstanceRen *obi, const float winmat[4][4])
{
  if (obi->flag & R_INST_TRANSFORMED) {
    QVI_m4_mul(out, obi->mat, winmat);
  }
  else {
    std::memcpy(out, winmat, sizeof(float[4][4]));
  }
}

// A session without a callback never asks to stop.
static bool session_break(RenderSession *re)
{
  return re->test_break && re->test_break(re->test_break_handle);
}

// Draws one instance's casting strands segment by segment. A group of strands whose box lies
// outside the lamp's view is skipped before any of its strands is looked up.
static void shadow_map_strands(ZSpan *zspan, const ObjectInstanceRen *obi, ObjectRen *obr,
                               const float obmat[4][4], unsigned int lay, RenderSession *re)
{
  const StrandBuffer *sb = obr->strand_buffer;
  if (!sb) {
    return;
  }
  ZProjectCache cache[ZB_PROJECT_CACHE_SIZE];
  const Material *prev_ma = nullptr;
  bool casts = false;
  int counted = 0;
  for (int b = 0; b < sb->totbounds; b++) {
    const StrandBound *bound = &sb->bounds[b];
    if (object_outside_view(bound->bbox, nullptr, obmat)) {
      continue;
    }
    for (int i = bound->start; i < bound->end; i++) {
      const RenderStrand *strand = findOrAddStrand(obr, i);
      if (!strand) {
        continue;
      }
      const StrandBuffer *buf = strand->buffer;
      if (buf->ma != prev_ma) {
        prev_ma = buf->ma;
        casts = prev_ma && (prev_ma->mode & MA_SHADBUF);
      }
      // Counting comes before the caster test, so a long run of strands that cast nothing still
      // reaches the break check every 256 strands.
      if (++counted % 256 == 0 && session_break(re)) {
        return;
      }
      if (!casts || !(buf->lay & lay)) {
        continue;
      }
      const int totvert = strand->totvert;
      // The cache is keyed by the point's index within the strand. These indices start at 0 again
      // for each strand, so entries left in place would return the previous strand's points.
      projection_cache_clear(cache, std::min(totvert, ZB_PROJECT_CACHE_SIZE));
      for (int s = 0; s + 1 < totvert; s++) {
        StrandShadowSegment seg;
        seg.session = re;
        seg.matrix = obmat;
        seg.obi = obi;
        seg.strand = strand;
        seg.buffer = buf;
        seg.adapt_cos_sq = buf->adapt_cos * buf->adapt_cos;
        int clip = ~0;
        for (int k = 0; k < 4; k++) {
          // Clamping repeats the end points where a neighbour is missing: a strand of 3 points
          // gives 0, 0, 1, 2 for its first segment and 0, 1, 2, 2 for its second.
          const int v = std::clamp(s - 1 + k, 0, totvert - 1);
          seg.co[k] = strand->verts[v].co;
          // The AND keeps only the clip bits shared by all four points, so a segment is dropped
          // only when they all lie beyond the same plane.
          clip &= project_cached(cache, v, obmat, seg.co[k], seg.ho[k]);
        }
        if (!clip) {
          strand_segment_shadow(zspan, &seg);
        }
      }
    }
  }
}

// The caller owns rectz, which must hold size x size ints; its old content is overwritten. A break
// stops the drawing but still reaches the merge and the freeing at the end, so the buffer then
// holds a partial map.
void zpass_shadow_map(RenderSession *re, const float winmat[4][4], const RenderLamp *lar,
                      int *rectz, int size, float jitter_x, float jitter_y)
{
  ZSpan zspan;
  std::memset(&zspan, 0, sizeof(zspan));
  zspan_create_edges(&zspan, size, size, 1.0f);
  zspan.scale_x = zspan.scale_y = float(size) / 2.0f;
  zspan.offset_x = jitter_x - 0.5f;
  zspan.offset_y = jitter_y - 0.5f;
  const size_t n = size_t(size) * size_t(size);
  zspan.rectz = rectz;
  std::fill(rectz, rectz + n, zb_shadow_empty);
  // The fill functions take a non-null rectz_second as the request for a second depth. The memset
  // above leaves it null for the other kinds.
  if (lar->buftype == LA_SHADBUF_HALFWAY) {
    zspan.rectz_second = static_cast<int *>(MEM_alloc_block(sizeof(int) * n,
                                                            "seconday z buffer"));
    std::fill(zspan.rectz_second, zspan.rectz_second + n, zb_shadow_empty);
  }
  zspan.fill_polygon = fill_depth_only;
  zspan.fill_line = line_depth_only;

  // Without either layer bit the mask is all ones and admits an instance that is on at least one
  // layer.
  const unsigned int lay = (lar->mode & (RE_LA_LAYER | RE_LA_LAYER_SHADOW)) ? unsigned(lar->lay)
                                                                             : ~0u;
  ZProjectCache cache[ZB_PROJECT_CACHE_SIZE];
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next) {
    ObjectRen *obr = obi->object_ren;
    if (!obr || (re->exclude_object && obi->object == re->exclude_object) || !(obi->lay & lay)) {
      continue;
    }
    float obmat[4][4];
    object_matrix(obmat, obi, winmat);
    if (object_outside_view(obr->bbox, nullptr, obmat)) {
      continue;
    }
    // Cached positions depend on obmat as well as on the vertex index, so they cannot be carried
    // over to the next instance.
    projection_cache_clear(cache, obr->totvert);

    const Material *prev_ma = nullptr;
    bool casts = false, wire = false;
    for (int v = 0; v < obr->totface; v++) {
      if (v && (v & 255) == 0 && session_break(re)) {
        break;
      }
      // Faces are stored in blocks of 256: face 300 is entry 44 of block 1.
      const RenderFace *face = obr->vlaknodes[v >> 8].vlak + (v & 255);
      if (face->mat != prev_ma || v == 0) {
        prev_ma = face->mat;
        casts = prev_ma && (prev_ma->mode & MA_SHADBUF);
        wire = prev_ma && prev_ma->material_type == MA_TYPE_WIRE;
      }
      if (!casts || (face->flag & R_FACE_HIDDEN)) {
        continue;
      }
      float ho1[4], ho2[4], ho3[4], ho4[4];
      const int c1 = project_cached(cache, face->v1->index, obmat, face->v1->co, ho1);
      const int c2 = project_cached(cache, face->v2->index, obmat, face->v2->co, ho2);
      const int c3 = project_cached(cache, face->v3->index, obmat, face->v3->co, ho3);
      int c4 = 0;
      if (face->v4) {
        c4 = project_cached(cache, face->v4->index, obmat, face->v4->co, ho4);
      }
      if (wire || (face->flag & R_FACE_STRAND)) {
        draw_wire_clipped(&zspan, 0, 0, face->edcode, ho1, ho2, ho3, face->v4 ? ho4 : nullptr,
                          c1, c2, c3, c4);
      }
      else if (face->v4) {
        draw_quad_clipped(&zspan, 0, 0, ho1, ho2, ho3, ho4, c1, c2, c3, c4);
      }
      else {
        draw_triangle_clipped(&zspan, 0, 0, ho1, ho2, ho3, c1, c2, c3);
      }
    }
    shadow_map_strands(&zspan, obi, obr, obmat, lay, re);
    // A break seen in the face or strand loop leaves only that loop, so it is asked for again here
    // to end the walk over the instances.
    if (session_break(re)) {
      break;
    }
  }

  if (zspan.rectz_second) {
    for (size_t i = 0; i < n; i++) {
      // Each depth is halved before the addition, since the sum of two large depths would overflow
      // an int. An empty pixel adds 0x3FFFFFFF twice and stays at 0x7FFFFFFE; a single surface at
      // 1000 gives 0x3FFFFFFF + 500.
      rectz[i] = (zspan.rectz_second[i] >> 1) + (rectz[i] >> 1);
    }
    MEM_free_block(zspan.rectz_second);
  }
  zspan_free_edges(&zspan);
}

namespace
{
// Carries the caller's collector through the span's one handle. It lives on the stack of
// zpass_scatter, so the pointer is valid only during that call.
struct ScatterTarget {
  void *handle;
  ZPassScatterFunc func;
};
}  // namespace

static void scatter_pixel(void *handle, int x, int y, float, float, float z, int obi, int zvlnr)
{
  const ScatterTarget *t = static_cast<const ScatterTarget *>(handle);
  t->func(t->handle, obi, zvlnr, x, y, zbuf_depth_clamp(z));
}

// Steps through rows as fill_depth_only does, but without a depth test: a pixel covered by several
// faces is reported for each of them.
void fill_sss(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2, const float *v3,
              const float *v4)
{
  ZSpanPlane plane;
  if (!zspan_polygon_setup(zspan, v1, v2, v3, v4, &plane)) {
    return;
  }
  double zy0 = plane.zy0;
  for (int y = plane.my2; y >= plane.my0; y--, zy0 -= plane.zyd) {
    int first, last;
    zspan_row_range(zspan, plane.left[y], plane.right[y], &first, &last);
    double z = zy0 + double(first) * plane.zxd;
    for (int x = first; x <= last; x++, z += plane.zxd) {
      zspan->pixel_func(zspan->pixel_handle, x, y, 0.0f, 0.0f, float(z), obi, zvlnr);
    }
  }
}

// Each set is cleared only when all three of its buffers exist. The fill function of the
// scattering pass writes none of them.
static void clear_part_depth(RenderPart *part)
{
  const size_t n = size_t(part->width) * size_t(part->height);
  if (part->rectz && part->rectp && part->recto) {
    std::fill(part->rectz, part->rectz + n, ZB_DEPTH_EMPTY);
    std::fill(part->rectp, part->rectp + n, 0);
    std::fill(part->recto, part->recto + n, 0);
  }
  if (part->rectbackz && part->rectbackp && part->rectbacko) {
    std::fill(part->rectbackz, part->rectbackz + n, -2147483647);
    std::fill(part->rectbackp, part->rectbackp + n, 0);
    std::fill(part->rectbacko, part->rectbacko + n, 0);
  }
}

void zpass_scatter(RenderPart *part, unsigned int lay, void *handle, ZPassScatterFunc func)
{
  RenderSession *re = render_active;
  ScatterTarget target = {handle, func};
  ZSpan zspan;
  std::memset(&zspan, 0, sizeof(zspan));
  zspan_create_edges(&zspan, part->width, part->height, re->clip_crop);
  zspan.scale_x = float(re->win_width) / 2.0f;
  zspan.scale_y = float(re->win_height) / 2.0f;
  // Subtracting the part's corner makes the collector's x and y count from the part: with xmin 64,
  // window column 70 arrives as 6.
  zspan.offset_x = -float(part->disp_rect.xmin) - 0.5f;
  zspan.offset_y = -float(part->disp_rect.ymin) - 0.5f;
  zspan.pixel_handle = &target;
  zspan.pixel_func = scatter_pixel;
  zspan.fill_polygon = fill_sss;

  float winmat[4][4];
  pass_window_matrix(re, winmat);
  float bounds[4];
  part_clip_bounds(bounds, part, re->win_width, re->win_height);
  clear_part_depth(part);

  ZProjectCache cache[ZB_PROJECT_CACHE_SIZE];
  for (int i = 0; i < re->instance_count; i++) {
    const ObjectInstanceRen *obi = &re->instances[i];
    const ObjectRen *obr = obi->object_ren;
    if (!obr || !(obi->lay & lay)) {
      continue;
    }
    float obmat[4][4];
    object_matrix(obmat, obi, winmat);
    if (object_outside_view(obr->bbox, bounds, obmat)) {
      continue;
    }
    projection_cache_clear(cache, obr->totvert);
    const Material *prev_ma = nullptr;
    bool skip = false;
    for (int v = 0; v < obr->totface; v++) {
      const RenderFace *face = obr->vlaknodes[v >> 8].vlak + (v & 255);
      // The null test matters when the session has no scattering material, as faces without a
      // material would otherwise match it.
      if (!face->mat || face->mat != re->sss_material) {
        continue;
      }
      if (face->mat != prev_ma) {
        prev_ma = face->mat;
        skip = (prev_ma->mode & (ZB_MA_ENV | ZB_MA_ONLYCAST)) ||
               prev_ma->material_type == MA_TYPE_WIRE;
      }
      if (skip) {
        continue;
      }
      float ho1[4], ho2[4], ho3[4], ho4[4];
      if (face_project_cached_in_part(cache, face, obmat, bounds, ho1, ho2, ho3, ho4)) {
        continue;
      }
      // The part test above only decides whether to skip the face; drawing needs a clip code for
      // each corner.
      const int c1 = clip_code(ho1), c2 = clip_code(ho2), c3 = clip_code(ho3);
      // Face numbers start at 1, and the second half of a quad adds ZB_QUAD_SECOND, so the
      // collector can tell the halves apart. Both halves share the diagonal from corner 1 to
      // corner 3.
      draw_triangle_clipped(&zspan, i, v + 1, ho1, ho2, ho3, c1, c2, c3);
      if (face->v4) {
        draw_triangle_clipped(&zspan, i, v + 1 + ZB_QUAD_SECOND, ho1, ho3, ho4, c1, c3,
                              clip_code(ho4));
      }
    }
  }
  zspan_free_edges(&zspan);
}
