/* Strand rasterization: a point on a strand segment (cardinal or B-spline through the strand
 * vertices) with its ribbon edges, adaptive subdivision of segments on screen, and the strand
 * pass of a part that culls, depth-sorts and scan-converts segments into per-pixel samples, or
 * draws them as centre lines into shadow maps. */
#include "strand.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "shading_point.h"
#include "zbuf.h"
#include "zbuf_bins.h"
#include "zbuf_shadow.h"
#include "zbuf_transp.h"

#include "MEM_guardedalloc.h"
#include "QKE_key.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"

#include "key_types.h"
#include "material_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

float strand_width(const Material *ma, float strand_co)
{
  const double x = 0.5 * (double(strand_co) + 1.0);
  const double e = ma->strand_ease;
  double f = x;
  if (e < 0.0) {
    f = std::pow(x, 1.0 + e);
  }
  else if (e > 0.0) {
    f = std::pow(x, 1.0 / (1.0 - e));
  }
  return float((1.0 - f) * double(ma->strand_sta) + f * double(ma->strand_end));
}

// Fills the point from p->t, which the caller must set first. The screen position and projected
// edges are left to strand_point_project and sr_edges_project.
void strand_point_evaluate(const StrandRenderSegment *sseg, StrandEvalPoint *p)
{
  const StrandBuffer *buffer = sseg->buffer;
  float P[4][3];
  for (int k = 0; k < 4; k++) {
    QVI_v3_copy(P[k], sseg->vert[k]->co);
    if (sseg->instance && (sseg->instance->flag & R_INST_TRANSFORMED)) {
      QVI_m4_transform_point(sseg->instance->mat, P[k]);
    }
  }
  const int type = (buffer->flag & R_STRAND_BSPLINE) ? KEY_BSPLINE : KEY_CARDINAL;
  const float t = p->t;
  float w[4];
  // Both ends take the vertex itself instead of a weighted sum. B-spline weights would pull the
  // point off it, while this way one segment's end and the next one's start coincide.
  if (t == 0.0f) {
    QVI_v3_copy(p->co, P[1]);
    p->strand_co = sseg->vert[1]->param;
    p->dstrand_co_dt = sseg->vert[2]->param - sseg->vert[0]->param;
    // The slope spans two steps, hence the half. On a strand's first segment vert[0] repeats
    // vert[1], so the difference covers one step and stays whole: params -1, -0.5, 0 give 0.5 at
    // the first vertex and (0 - -1) * 0.5 = 0.5 at the second.
    if (sseg->vert[0] != sseg->vert[1]) {
      p->dstrand_co_dt *= 0.5f;
    }
  }
  else if (t == 1.0f) {
    QVI_v3_copy(p->co, P[2]);
    p->strand_co = sseg->vert[2]->param;
    p->dstrand_co_dt = sseg->vert[3]->param - sseg->vert[1]->param;
    if (sseg->vert[3] != sseg->vert[2]) {
      p->dstrand_co_dt *= 0.5f;
    }
  }
  else {
    QKE_key_interp_weights(t, w, type);
    QVI_v3_zero(p->co);
    for (int k = 0; k < 4; k++) {
      QVI_v3_madd(p->co, p->co, P[k], w[k]);
    }
    p->strand_co = (1.0f - t) * sseg->vert[1]->param + t * sseg->vert[2]->param;
    p->dstrand_co_dt = 0.0f;
  }
  // w is reused here, so the position sum must be finished by now.
  QKE_key_interp_derivative_weights(t, w, type);
  QVI_v3_zero(p->dco_dt);
  for (int k = 0; k < 4; k++) {
    QVI_v3_madd(p->dco_dt, p->dco_dt, P[k], w[k]);
  }
  QVI_v3_copy(p->tangent, p->dco_dt);
  QVI_v3_normalize(p->tangent);
  QVI_v3_negate(p->normal, p->co);
  QVI_v3_normalize(p->normal);

  p->width = strand_width(buffer->ma, p->strand_co);
  const float *simplify = sseg->strand && sseg->buffer->object_ren ?
                              rdb_strand_simplify(sseg->buffer->object_ren, sseg->strand, 0) :
                              nullptr;
  p->alpha = simplify ? simplify[1] : 1.0f;

  float c[3];
  // This vector is perpendicular to both the ray from the origin and the strand, so a ribbon
  // spread along it faces the viewer. Its length means nothing until it is scaled below.
  QVI_v3_cross(c, p->co, p->tangent);
  const float(*wm)[4] = buffer->window_matrix;
  const float wz = p->co[2] * wm[2][3] + wm[3][3];
  const float dx = float(buffer->window_width) * c[0] * wm[0][0] / wz;
  const float dy = float(buffer->window_height) * c[1] * wm[1][1] / wz;
  // Window coordinates run from -1 to 1, two units for the full width, so this is the length in
  // pixels of 2c, the whole ribbon from co - c to co + c.
  const float pixels = std::sqrt(dx * dx + dy * dy);
  // A strand running straight along the view ray has a zero c; it is left unscaled and both edges
  // fall on the centre line.
  if (pixels > 0.0f) {
    if (buffer->flag & R_STRAND_WORLD_UNITS) {
      const float len = QVI_v3_length(c);
      // The minimum width in pixels, converted to the strand's units. A thinner strand is widened
      // to it and made more transparent in proportion: a width of 0.25 against a minimum of 1.0 is
      // drawn 1.0 wide at alpha 0.25.
      const float min_width = 2.0f * len * buffer->min_width / pixels;
      if (p->width < min_width) {
        p->alpha = p->width / min_width;
        p->width = min_width;
      }
      if (simplify) {
        p->width *= simplify[0] * simplify[0];
      }
      QVI_v3_scale(c, c, p->width * 0.5f / len);
    }
    else {
      // Here the width is already in pixels, and since pixels measures the full ribbon, the
      // quotient needs no half.
      QVI_v3_scale(c, c, p->width / pixels);
    }
  }
  QVI_v3_sub(p->co1, p->co, c);
  QVI_v3_add(p->co2, p->co, c);
  QVI_v3_copy(p->side, c);
}

static void sr_project(const float mat[4][4], const float co[3], float ho[4])
{
  const float p[4] = {co[0], co[1], co[2], 1.0f};
  QVI_m4_transform_v4_to(ho, mat, p);
}

// Gives x and y in pixels from the window's centre: an x / w of 0.5 in a window 200 wide becomes
// 50. sr_subdivide takes differences of these, so the origin does not matter to it.
void strand_point_project(const float mat[4][4], int winx, int winy, StrandEvalPoint *p)
{
  sr_project(mat, p->co, p->hco);
  p->x = p->hco[0] / p->hco[3] * float(winx) * 0.5f;
  p->y = p->hco[1] / p->hco[3] * float(winy) * 0.5f;
}

void strand_vertex_project(const float mat[4][4], const float co[3], float ho[4])
{
  sr_project(mat, co, ho);
}

/* Every side of the part the point lies beyond: a segment is dropped when its four vertices
 * share one, so a point beyond two sides must name both. */
int strand_clip_flags(const float h[4], const float bounds[4])
{
  int flags = 0;
  // Multiplying the bound by w avoids a division, so w zero needs no special case. With bounds[1]
  // 0.5 and w 4, an x of 3 exceeds 2 and lies beyond this side.
  if (h[0] > bounds[1] * h[3]) {
    flags |= 1;
  }
  if (h[0] < bounds[0] * h[3]) {
    flags |= 2;
  }
  if (h[1] > bounds[3] * h[3]) {
    flags |= 4;
  }
  if (h[1] < bounds[2] * h[3]) {
    flags |= 8;
  }
  /* The window's clip code goes above the part's bits: its x bits mean the opposite sides, so
   * OR-ing them together would make a segment from beyond the left to beyond the right look
   * wholly outside one plane. */
  return flags | (clip_code(h) << 4);
}

int strand_test_clip(const float mat[4][4], const float bounds[4], const float co[3], float *zcomp)
{
  float h[4];
  sr_project(mat, co, h);
  *zcomp = h[2];
  return strand_clip_flags(h, bounds);
}

/* A fresh block of the span's strand pool. */
static APixStrStrand *sr_pool_next(ZSpan *zspan)
{
  // strand_pool_block points at the block handed out last and strand_pool_free counts those left
  // after it. strand_zbuffer zeroes the span, so its first request allocates. The pool joins the
  // caller's list, which must live as long as the pixel buffer linking to its blocks.
  if (zspan->strand_pool_free == 0) {
    APixStrStrand *blocks = MEM_calloc_array<APixStrStrand>(APIX_POOL_SIZE, "pixstr");
    APixStrPool *pool = MEM_calloc_struct<APixStrPool>("addpsmainA");
    pool->blocks = reinterpret_cast<APixStr *>(blocks);
    QVI_list_push_back(zspan->pool_list, pool);
    zspan->strand_pool_block = blocks;
    zspan->strand_pool_free = APIX_POOL_SIZE - 1;
    return blocks;
  }
  APixStrStrand *next = static_cast<APixStrStrand *>(zspan->strand_pool_block) + 1;
  zspan->strand_pool_block = next;
  zspan->strand_pool_free--;
  return next;
}

// Counters live in the cache's arena and are not freed singly. ss_unref takes the entry out of the
// table, and a vertex referenced again later gets a new counter.
static void sr_refcount_add(StrandShadeCache *cache, StrandVert *svert)
{
  int *refcount = static_cast<int *>(QVI_ghash_lookup(cache->refcounts, svert));
  if (!refcount) {
    refcount = static_cast<int *>(QVI_memarena_take(cache->arena, sizeof(int)));
    *refcount = 0;
    QVI_ghash_insert(cache->refcounts, svert, refcount);
  }
  (*refcount)++;
}

// Starts a slot with its first sample. strnr is the strand index plus one, so a p of zero marks an
// empty slot. v and u are running sums, to which strand_pixel_fill adds further samples.
static void sr_slot_set(APixStrStrand *ap, int k, int obi, int strnr, int zz, unsigned short bit,
                        float t, float s, int seg)
{
  ap->obi[k] = obi;
  ap->p[k] = strnr;
  ap->z[k] = zz;
  ap->mask[k] = bit;
  ap->v[k] = t;
  ap->u[k] = s;
  ap->seg[k] = seg;
}

// Callback of scan_triangle_uvz for one pixel of one sample, with u and v the weights of the
// triangle's first two corners. It reads segment, sample, t and s from the part, so these must be
// set before each scan.
void strand_pixel_fill(void *handle, int x, int y, float u, float v, float z)
{
  StrandRasterPart *spart = static_cast<StrandRasterPart *>(handle);
  if (x < 0 || y < 0 || x >= spart->width || y >= spart->height) {
    return;
  }
  const StrandRenderSegment *sseg = spart->segment;
  const int i = y * spart->width + x;
  const int obi = int(sseg->instance - spart->session->instances);
  const int strnr = sseg->strand->index + 1;
  const int seg = int(sseg->vert[1] - sseg->strand->verts);
  const unsigned short bit = (unsigned short)(1u << spart->sample);
  const int zz = int(z);

  // With pixel lists, the first entry whose mask has this sample's bit supplies the solid depth;
  // otherwise one depth serves the whole pixel. A solid depth left empty hides nothing nearer than
  // ZB_DEPTH_EMPTY.
  int bz = ZB_DEPTH_EMPTY, mz = ZB_DEPTH_EMPTY;
  if (spart->pixel_lists) {
    for (const PixStr *ps = spart->pixel_lists[i]; ps; ps = ps->next) {
      if (ps->mask & bit) {
        bz = ps->z;
        mz = ps->mask_z;
        break;
      }
    }
  }
  else {
    bz = spart->rectz ? spart->rectz[i] : ZB_DEPTH_EMPTY;
    if (spart->rectmask) {
      mz = spart->rectmask[i];
    }
  }
  // Equal depth counts as hidden. The cap on samples drops whatever arrives last, which is why
  // strand_zbuffer draws segments with the smallest z first.
  if (zz >= bz || spart->sample_counts[i] >= STRAND_MAX_PIXEL_SAMPLES ||
      (spart->rectmask && zz <= mz)) {
    return;
  }
  // s is -1 and 1 at the ribbon's edges, so its absolute value is 0 on the centre line. Corner t
  // values 0.25, 0.25 and 0.5 with u 0.2 and v 0.3 give 0.05 + 0.075 + 0.25 = 0.375.
  const float t = u * spart->t[0] + v * spart->t[1] + (1.0f - u - v) * spart->t[2];
  const float s = std::fabs(u * spart->s[0] + v * spart->s[1] + (1.0f - u - v) * spart->s[2]);

  for (APixStrStrand *ap = spart->apixbuf + i; ap;) {
    int k = 0;
    for (; k < 4; k++) {
      if (ap->p[k] == strnr && ap->obi[k] == obi && ap->seg[k] == seg) {
        // If the same sample hits this segment again, say from the quad's other triangle, its t
        // and s must not be summed twice.
        if (!(ap->mask[k] & bit)) {
          ap->mask[k] |= bit;
          ap->v[k] += t;
          ap->u[k] += s;
        }
        break;
      }
    }
    if (k < 4) {
      break;
    }
    for (k = 0; k < 4 && ap->p[k]; k++) {
    }
    if (k < 4) {
      sr_slot_set(ap, k, obi, strnr, zz, bit, t, s, seg);
      break;
    }
    if (ap->next) {
      ap = ap->next;
      continue;
    }
    // The pixel's first block sits in the apixbuf array and cannot move. When the chain's last
    // block is full, its contents go to a fresh block behind it and it is emptied: a fifth segment
    // lands in slot 0 of the array's block, with the earlier four one link on.
    APixStrStrand *fresh = sr_pool_next(spart->zspan);
    *fresh = *ap;
    std::memset(ap, 0, sizeof(*ap));
    ap->next = fresh;
    sr_slot_set(ap, 0, obi, strnr, zz, bit, t, s, seg);
    break;
  }
  // Each accepted hit references both vertices, whether it was merged or got a new slot. Shading
  // or releasing a sample later drops a reference to each.
  if (spart->cache) {
    sr_refcount_add(spart->cache, sseg->vert[1]);
    sr_refcount_add(spart->cache, sseg->vert[2]);
  }
  spart->sample_counts[i]++;
}

// Scans the quad as triangles q1 q2 q3 and q1 q3 q4. q1 and q2 lie at t - dt, q3 and q4 at t; q1
// and q4 are on the s = -1 edge, the others on s = 1. The values put in spart must follow each
// triangle's corner order, since the callback interpolates them.
static void sr_scan_quad(StrandRasterPart *spart, ZSpan *zspan, float t, float dt,
                         const float *q1, const float *q2, const float *q3, const float *q4,
                         int sample)
{
  float c[4][3];
  const float *src[4] = {q1, q2, q3, q4};
  for (int k = 0; k < 4; k++) {
    QVI_v3_copy(c[k], src[k]);
    // Moving the corners against the sample's offset has the effect of moving the sample point
    // itself.
    if (spart->jitter) {
      c[k][0] -= spart->jitter[sample][0];
      c[k][1] -= spart->jitter[sample][1];
    }
  }
  spart->sample = sample;
  spart->t[0] = spart->t[1] = t - dt;
  spart->t[2] = t;
  spart->s[0] = -1.0f;
  spart->s[1] = spart->s[2] = 1.0f;
  scan_triangle_uvz(zspan, spart, c[0], c[1], c[2], strand_pixel_fill);
  spart->t[0] = t - dt;
  spart->t[1] = spart->t[2] = t;
  spart->s[0] = -1.0f;
  spart->s[1] = 1.0f;
  spart->s[2] = -1.0f;
  scan_triangle_uvz(zspan, spart, c[0], c[2], c[3], strand_pixel_fill);
}

// Draws one piece with projected ends: a ribbon quad per sample when there is a raster part, a
// centre line into each span when spart is null.
static void sr_draw(RenderSession *re, const float mat[4][4], StrandRasterPart *spart,
                    ZSpan *spans, int n, StrandRenderSegment *sseg, const StrandEvalPoint *p1,
                    const StrandEvalPoint *p2)
{
  if (spart) {
    const float t = p2->t, dt = p2->t - p1->t;
    const int samples = std::max(spart->sample_count, 1);
    for (int a = 0; a < samples; a++) {
      sr_scan_quad(spart, spans, t, dt, p1->zco2, p1->zco1, p2->zco1, p2->zco2, a);
    }
    return;
  }
  float h1[4], h2[4];
  sr_project(mat, p1->co, h1);
  sr_project(mat, p2->co, h2);
  const int obi = re && re->instances ? int(sseg->instance - re->instances) : 0;
  for (int a = 0; a < n; a++) {
    draw_line_clipped(&spans[a], obi, sseg->strand->index, h1, h2);
  }
}

static void sr_edges_project(const float mat[4][4], StrandRasterPart *spart, StrandEvalPoint *p)
{
  sr_project(mat, p->co1, p->hco1);
  sr_project(mat, p->co2, p->hco2);
  homogeneous_to_raster(spart->zspan, p->zco1, p->hco1);
  homogeneous_to_raster(spart->zspan, p->zco2, p->hco2);
}

// The screen position comes from the strand buffer's own window matrix, not the one drawn with, so
// shadow maps split segments by how they bend in the buffer's view.
static void sr_evaluate_projected(StrandRenderSegment *sseg, StrandEvalPoint *p)
{
  const StrandBuffer *b = sseg->buffer;
  strand_point_evaluate(sseg, p);
  strand_point_project(b->window_matrix, b->window_width, b->window_height, p);
}

// Splits a piece at its middle t while it bends on screen. Returns 0 when the piece stays whole
// and the caller must draw it, 1 when both halves are drawn. p1 and p2 must be projected already.
static int sr_subdivide(RenderSession *re, const float mat[4][4], StrandRasterPart *spart,
                        ZSpan *spans, int n, StrandRenderSegment *sseg, const StrandEvalPoint *p1,
                        const StrandEvalPoint *p2, int depth)
{
  // Each level halves the pieces, so a subdiv_depth of 3 gives at most 8 per segment.
  if (depth == sseg->buffer->subdiv_depth) {
    return 0;
  }
  StrandEvalPoint p;
  std::memset(&p, 0, sizeof(p));
  p.t = (p1->t + p2->t) * 0.5f;
  sr_evaluate_projected(sseg, &p);
  const float d1[2] = {p.x - p1->x, p.y - p1->y};
  const float d2[2] = {p2->x - p.x, p2->y - p.y};
  const float l1 = d1[0] * d1[0] + d1[1] * d1[1];
  const float l2 = d2[0] * d2[0] + d2[1] * d2[1];
  // A half without length on screen has no direction to compare.
  if (l1 == 0.0f || l2 == 0.0f) {
    return 0;
  }
  const float dot = d1[0] * d2[0] + d1[1] * d2[1];
  // Squared on both sides to avoid roots. With adapt_cos 0.9, halves (10, 0) and (8, 6) give 80 *
  // 80 = 6400 against 0.81 * 100 * 100 = 8100, so the piece is split.
  if (dot * dot > sseg->sq_adapt_cos * l1 * l2) {
    return 0;
  }
  if (spart) {
    sr_edges_project(mat, spart, &p);
  }
  if (!sr_subdivide(re, mat, spart, spans, n, sseg, p1, &p, depth + 1)) {
    sr_draw(re, mat, spart, spans, n, sseg, p1, &p);
  }
  if (!sr_subdivide(re, mat, spart, spans, n, sseg, &p, p2, depth + 1)) {
    sr_draw(re, mat, spart, spans, n, sseg, &p, p2);
  }
  return 1;
}

void strand_render_segment(RenderSession *re, const float mat[4][4], StrandRasterPart *spart,
                           ZSpan *spans, int n, StrandRenderSegment *sseg)
{
  StrandEvalPoint *p1 = &sseg->point1, *p2 = &sseg->point2;
  std::memset(p1, 0, sizeof(*p1));
  std::memset(p2, 0, sizeof(*p2));
  p1->t = 0.0f;
  p2->t = 1.0f;
  sr_evaluate_projected(sseg, p1);
  sr_evaluate_projected(sseg, p2);
  if (spart) {
    sr_edges_project(mat, spart, p1);
    sr_edges_project(mat, spart, p2);
  }
  if (!sr_subdivide(re, mat, spart, spans, n, sseg, p1, p2, 0)) {
    sr_draw(re, mat, spart, spans, n, sseg, p1, p2);
  }
}

void strand_instance_matrix(float out[4][4], const ObjectInstanceRen *obi,
                            const float winmat[4][4])
{
  if (obi->flag & R_INST_TRANSFORMED) {
    QVI_m4_mul(out, obi->mat, winmat);
  }
  else {
    std::memcpy(out, winmat, sizeof(float[4][4]));
  }
}

static bool sr_break(const RenderSession *re)
{
  return re->test_break && re->test_break(re->test_break_handle);
}

/* The segments of the strand with their clip flags against the part, pushed to the list; ho
 * holds its vertices projected. */
static int sr_strand_collect(const float (*ho)[4], const float bounds[4], RenderStrand *strand,
                             int instance, MemoryArena *arena, StrandSortSegment **list,
                             std::vector<int> &clip)
{
  const int totvert = strand->totvert;
  if (totvert < 2) {
    return 0;
  }
  clip.resize(size_t(totvert));
  for (int v = 0; v < totvert; v++) {
    clip[size_t(v)] = strand_clip_flags(ho[v], bounds);
  }
  int count = 0;
  for (int k = 0; k + 1 < totvert; k++) {
    // Neighbours are clamped as in strand_segment_set: with 4 vertices, segment 0 tests 0, 0, 1, 2
    // and segment 2 tests 1, 2, 3, 3. All four shape the curve, so two inner vertices outside are
    // not enough to drop it.
    const size_t before = size_t(std::max(k - 1, 0)), after = size_t(std::min(k + 2, totvert - 1));
    if (clip[before] & clip[size_t(k)] & clip[size_t(k) + 1] & clip[after]) {
      continue;
    }
    StrandSortSegment *sortseg = static_cast<StrandSortSegment *>(
        QVI_memarena_take(arena, sizeof(StrandSortSegment)));
    sortseg->instance = instance;
    sortseg->strand = strand->index;
    sortseg->segment = k;
    sortseg->z = 0.5f * (ho[k][2] + ho[k + 1][2]);
    sortseg->next = *list;
    *list = sortseg;
    count++;
  }
  return count;
}

/* The part's strands from the frame's bins, in the order of the full walk; the object and bound
 * tests are the walk's own, made once per run of one object or bound. */
static int sr_collect_binned(RenderSession *re, const ZBufBins *bins, int bin, unsigned int lay,
                             const float winmat[4][4], const float bounds[4], MemoryArena *arena,
                             StrandSortSegment **list, std::vector<int> &clip)
{
  int totsegment = 0, instance = -1, bound = -1;
  bool instance_in = false, bound_in = false;
  float mat[4][4];
  // strand_part_first holds offsets: a part's entries end where the next part's begin, and equal
  // offsets mean it has none.
  const ZBinStrand *end = bins->strands + bins->strand_part_first[bin + 1];
  for (const ZBinStrand *e = bins->strands + bins->strand_part_first[bin]; e != end; e++) {
    ObjectInstanceRen *obi = &re->instances[e->instance];
    ObjectRen *obr = obi->object_ren;
    const StrandBuffer *sb = obr->strand_buffer;
    if (e->instance != instance) {
      instance = e->instance;
      // Another object may have a bound of the same number, so the old result must not carry over.
      bound = -1;
      instance_in = (sb->lay & lay) != 0;
      if (instance_in) {
        strand_instance_matrix(mat, obi, winmat);
        instance_in = !object_outside_view(obr->bbox, bounds, mat);
      }
    }
    if (!instance_in) {
      continue;
    }
    if (e->bound != bound) {
      bound = e->bound;
      bound_in = !object_outside_view(sb->bounds[bound].bbox, bounds, mat);
    }
    if (bound_in) {
      totsegment += sr_strand_collect(bins->strand_ho + e->ho, bounds,
                                      findOrAddStrand(obr, e->strand), e->instance, arena, list,
                                      clip);
    }
  }
  return totsegment;
}

// segment must lie in 0 to totvert - 2, since the vertex after it is used. At a strand's ends the
// missing neighbour is the end vertex repeated, and strand_point_evaluate compares these pointers
// to recognise an end.
void strand_segment_set(StrandRenderSegment *sseg, ObjectInstanceRen *obi, RenderStrand *strand,
                        int segment)
{
  std::memset(sseg, 0, sizeof(*sseg));
  sseg->instance = obi;
  sseg->strand = strand;
  sseg->buffer = strand->buffer;
  sseg->sq_adapt_cos = sseg->buffer->adapt_cos * sseg->buffer->adapt_cos;
  StrandVert *svert = strand->verts + segment;
  sseg->vert[1] = svert;
  sseg->vert[2] = svert + 1;
  sseg->vert[0] = segment > 0 ? svert - 1 : svert;
  sseg->vert[3] = segment + 2 < strand->totvert ? svert + 2 : svert + 1;
}

// Collects the part's segments, sorts them and scans them into apixbuf. Returns the number
// collected, even if a break cuts the drawing short. With a null cache no references are counted.
int strand_zbuffer(RenderSession *re, RenderPart *pa, APixStrStrand *apixbuf, ListBase *pools,
                   unsigned int lay, int /*negzmask*/, const float winmat[4][4], int winx,
                   int winy, int sample_count, const float (*jitter)[2], float clip_crop,
                   int shadow, StrandShadeCache *cache)
{
  if (sr_break(re) || re->totstrand == 0) {
    return 0;
  }
  ZSpan zspan;
  std::memset(&zspan, 0, sizeof(zspan));
  StrandRasterPart spart;
  std::memset(static_cast<void *>(&spart), 0, sizeof(spart));
  spart.session = re;
  spart.width = pa->width;
  spart.height = pa->height;
  spart.apixbuf = apixbuf;
  spart.zspan = &zspan;
  spart.pixel_lists = reinterpret_cast<PixStr **>(pa->rect_pixlists);
  spart.rectz = pa->rectz;
  spart.rectmask = pa->rectmask;
  spart.cache = cache;
  spart.shadow = shadow;
  spart.jitter = jitter;
  spart.sample_count = sample_count;

  zspan_create_edges(&zspan, pa->width, pa->height, clip_crop);
  zspan.scale_x = float(winx) / 2.0f;
  zspan.scale_y = float(winy) / 2.0f;
  zspan.offset_x = -float(pa->disp_rect.xmin);
  zspan.offset_y = -float(pa->disp_rect.ymin);
  if (!shadow) {
    zspan.offset_x -= 0.5f;
    zspan.offset_y -= 0.5f;
  }
  zspan.pool_list = pools;

  const float W = float(winx), H = float(winy);
  // The part's rectangle in window coordinates, widened by half a pixel on each side. With W 200,
  // xmin 50 and xmax 100, the x bounds are (100 - 200 - 1) / 200 = -0.505 and (200 - 200 + 1) /
  // 200 = 0.005.
  const float bounds[4] = {(2.0f * float(pa->disp_rect.xmin) - W - 1.0f) / W,
                           (2.0f * float(pa->disp_rect.xmax) - W + 1.0f) / W,
                           (2.0f * float(pa->disp_rect.ymin) - H - 1.0f) / H,
                           (2.0f * float(pa->disp_rect.ymax) - H + 1.0f) / H};

  MemoryArena *arena = QVI_memarena_create(16384, "strand sort arena");
  StrandSortSegment *list = nullptr;
  int totsegment = 0;
  std::vector<int> clip;
  /* The frame's bins, when they were made for this window, give the part's strands with their
   * vertices projected. */
  const ZBufBins *bins = re->zbuf_bins;
  // The bins hold vertices projected with one matrix and window size, so both must match, the
  // matrix byte for byte; otherwise the walk below projects afresh. pa->bin counts from 1.
  const bool binned = !shadow && bins && bins->valid && bins->strands_valid && pa->bin > 0 &&
                      pa->bin <= bins->part_count && bins->instance_count == re->instance_count &&
                      winx == re->win_width && winy == re->win_height &&
                      std::memcmp(winmat, bins->winmat, sizeof(bins->winmat)) == 0;
  if (binned) {
    totsegment = sr_collect_binned(re, bins, pa->bin - 1, lay, winmat, bounds, arena, &list, clip);
  }
  std::vector<std::array<float, 4>> ho;
  // Culls from coarse to fine, by layer, object box and bound box, so vertices are projected only
  // for strands whose bound passes.
  for (int i = 0; i < re->instance_count && !binned; i++) {
    ObjectInstanceRen *obi = &re->instances[i];
    ObjectRen *obr = obi->object_ren;
    const StrandBuffer *sb = obr ? obr->strand_buffer : nullptr;
    if (!sb || !(sb->lay & lay)) {
      continue;
    }
    float mat[4][4];
    strand_instance_matrix(mat, obi, winmat);
    if (object_outside_view(obr->bbox, bounds, mat)) {
      continue;
    }
    for (int b = 0; b < sb->totbounds; b++) {
      const StrandBound *sbound = &sb->bounds[b];
      if (object_outside_view(sbound->bbox, bounds, mat)) {
        continue;
      }
      for (int s = sbound->start; s < sbound->end; s++) {
        RenderStrand *strand = findOrAddStrand(obr, s);
        ho.resize(size_t(std::max(strand->totvert, 0)));
        for (int v = 0; v < strand->totvert; v++) {
          sr_project(mat, strand->verts[v].co, ho[size_t(v)].data());
        }
        totsegment += sr_strand_collect(reinterpret_cast<const float(*)[4]>(ho.data()), bounds,
                                        strand, i, arena, &list, clip);
      }
    }
  }

  StrandSortSegment *sorted = nullptr;
  // On a break sorted stays null, which skips the drawing but not the frees below.
  if (!sr_break(re) && totsegment) {
    sorted = MEM_calloc_array<StrandSortSegment>(size_t(totsegment), "StrandSortSegment");
    int n = 0;
    // Copied out so that the arena can go before drawing starts; the copies' next links are not
    // used after that.
    for (StrandSortSegment *s = list; s; s = s->next) {
      sorted[n++] = *s;
    }
    std::sort(sorted, sorted + totsegment,
              [](const StrandSortSegment &a, const StrandSortSegment &b) { return a.z < b.z; });
  }
  QVI_memarena_delete(arena);
  spart.sample_counts = MEM_calloc_array<int>(size_t(pa->width) * size_t(pa->height),
                                              "totapixbuf");

  if (sorted && !sr_break(re)) {
    for (int a = 0; a < totsegment; a++) {
      if (sr_break(re)) {
        break;
      }
      ObjectInstanceRen *obi = &re->instances[sorted[a].instance];
      RenderStrand *strand = findOrAddStrand(obi->object_ren, sorted[a].strand);
      StrandRenderSegment sseg;
      strand_segment_set(&sseg, obi, strand, sorted[a].segment);
      spart.segment = &sseg;
      float mat[4][4];
      strand_instance_matrix(mat, obi, winmat);
      strand_render_segment(re, mat, &spart, &zspan, 1, &sseg);
    }
  }
  if (sorted) {
    MEM_free_block(sorted);
  }
  // The pools are not freed here, as apixbuf links to their blocks.
  MEM_free_block(spart.sample_counts);
  zspan_free_edges(&zspan);
  return totsegment;
}

/* The shadow-map form: one segment as centre lines through the lamp's matrix. */
void strand_segment_shadow(ZSpan *zspan, const StrandShadowSegment *seg)
{
  StrandRenderSegment sseg;
  std::memset(&sseg, 0, sizeof(sseg));
  // strand_point_evaluate reads param as well as co through these pointers, so each seg->co must
  // be the start of a whole StrandVert.
  for (int k = 0; k < 4; k++) {
    /* The positions are the first member of their strand vertices. */
    sseg.vert[k] = reinterpret_cast<StrandVert *>(const_cast<float *>(seg->co[k]));
  }
  sseg.strand = const_cast<RenderStrand *>(seg->strand);
  sseg.buffer = const_cast<StrandBuffer *>(seg->buffer);
  sseg.instance = const_cast<ObjectInstanceRen *>(seg->obi);
  sseg.sq_adapt_cos = seg->adapt_cos_sq;
  strand_render_segment(seg->session, seg->matrix, nullptr, zspan, 1, &sseg);
}

// Takes the cache as a plain pointer; it must come from ss_cache_create or be null.
int sr_transparent_pass(RenderSession *re, RenderPart *part, APixStrStrand *apixbuf,
                        ListBase *pools, unsigned int lay, const float winmat[4][4], int winx,
                        int winy, int sample_count, const float (*jitter)[2], float clip_crop,
                        int shadow, void *cache)
{
  return strand_zbuffer(re, part, apixbuf, pools, lay, 0, winmat, winx, winy, sample_count,
                        jitter, clip_crop, shadow, static_cast<StrandShadeCache *>(cache));
}
