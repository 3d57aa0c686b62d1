/* Projection painting, the pixels of one bucket: every image pixel whose centre, traced
 * through the UV layer, lands on a visible face inside the bucket becomes a pixel record; pixels
 * along UV seams are added again just outside their face so that filtering never shows the
 * unpainted background there. */
#include "paint_image_proj.h"

#include "ED_view3d.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QVI_linklist.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "paint_image_undo.h"

#include "meshdata_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

// In screen pixels for both of its users: clip_segment takes an edge this close to an axis as
// parallel to it, and points_equal merges corners this close together.
static constexpr float PROJ_GEOM_TOLERANCE = 0.00075f;
// A ratio of areas, not a distance: a triangle of area 100 accepts points whose three partial
// areas sum to less than 100.075.
static constexpr float PROJ_PIXEL_TOLERANCE = 1.00075f;
static constexpr uintptr_t PROJ_CACHE_LINE = 64;

// Twice the signed area of a, b, c: positive when they run counter-clockwise with y up, zero when
// they lie on one line. Only the sign is used here, to compare windings.
static float cross_v2(const float a[2], const float b[2], const float c[2])
{
  return (a[0] - c[0]) * (b[1] - c[1]) - (b[0] - c[0]) * (a[1] - c[1]);
}

// Both ends are inclusive, so a point on the border of two buckets is inside both; pixel_claim
// later decides which of them keeps the pixel.
static bool in_bounds(const float b[4], const float p[2])
{
  return p[0] >= b[0] && p[0] <= b[1] && p[1] >= b[2] && p[1] <= b[3];
}

/* A point inside a screen triangle, with a little tolerance so that bucket corners on an edge
 * count as inside. */
static bool in_tri_tolerant(const float p[2], const float *s1, const float *s2, const float *s3)
{
  const float area = QVI_v2_tri_area(s1, s2, s3);
  // The triangles that p forms with the three edges add up to the whole area when p is inside and
  // to more when it is outside. A triangle of zero area contains nothing, since the comparison is
  // strict.
  const float sum = QVI_v2_tri_area(p, s1, s2) + QVI_v2_tri_area(p, s2, s3) +
                    QVI_v2_tri_area(p, s3, s1);
  return sum < area * PROJ_PIXEL_TOLERANCE;
}

/* Clips a segment to a rectangle (bounds inclusive); edges closer than the tolerance to
 * vertical or horizontal are clipped as such. */
static bool clip_segment(const float b[4], const float l1[2], const float l2[2], float r1[2],
                         float r2[2])
{
  // Handled apart because the general case divides by the x extent. The side test looks at l1
  // alone, as l2 is within the tolerance of it; a segment shrunk to a point also ends here.
  if (std::fabs(l1[0] - l2[0]) < PROJ_GEOM_TOLERANCE) {
    if (l1[0] < b[0] || l1[0] > b[1] || (l1[1] < b[2] && l2[1] < b[2]) ||
        (l1[1] > b[3] && l2[1] > b[3]))
    {
      return false;
    }
    r1[0] = l1[0], r2[0] = l2[0];
    r1[1] = std::clamp(l1[1], b[2], b[3]);
    r2[1] = std::clamp(l2[1], b[2], b[3]);
    return true;
  }
  if (std::fabs(l1[1] - l2[1]) < PROJ_GEOM_TOLERANCE) {
    if (l1[1] < b[2] || l1[1] > b[3] || (l1[0] < b[0] && l2[0] < b[0]) ||
        (l1[0] > b[1] && l2[0] > b[1]))
    {
      return false;
    }
    r1[1] = l1[1], r2[1] = l2[1];
    r1[0] = std::clamp(l1[0], b[0], b[1]);
    r2[0] = std::clamp(l2[0], b[0], b[1]);
    return true;
  }
  const float d[2] = {l2[0] - l1[0], l2[1] - l1[1]};
  // The segment is l1 + d * t; t0 is the latest entry over the four sides and t1 the earliest
  // exit. With x going from 0 to 10 and bounds 2 to 6, the left side gives t0 = 0.2 and the right
  // side t1 = 0.6. No p is zero, because both near-parallel cases have returned.
  float t0 = 0.0f, t1 = 1.0f;
  const float p[4] = {-d[0], d[0], -d[1], d[1]};
  const float q[4] = {l1[0] - b[0], b[1] - l1[0], l1[1] - b[2], b[3] - l1[1]};
  for (int i = 0; i < 4; i++) {
    const float t = q[i] / p[i];
    if (p[i] < 0.0f) {
      t0 = std::max(t0, t);
    }
    else {
      t1 = std::min(t1, t);
    }
  }
  // The segment leaves through one side before it enters through another, so it passes the
  // rectangle by a corner without touching it.
  if (t0 > t1) {
    return false;
  }
  r1[0] = l1[0] + d[0] * t0, r1[1] = l1[1] + d[1] * t0;
  r2[0] = l1[0] + d[0] * t1, r2[1] = l1[1] + d[1] * t1;
  /* an end inside stays exactly itself */
  if (t0 == 0.0f) {
    r1[0] = l1[0], r1[1] = l1[1];
  }
  if (t1 == 1.0f) {
    r2[0] = l2[0], r2[1] = l2[1];
  }
  return true;
}

static bool points_equal(const float a[2], const float b[2])
{
  return std::fabs(a[0] - b[0]) < PROJ_GEOM_TOLERANCE &&
         std::fabs(a[1] - b[1]) < PROJ_GEOM_TOLERANCE;
}

static void uv_of_screen_point(const ProjectionPaintState *ps, const float *s1, const float *s2,
                               const float *s3, const float u1[2], const float u2[2],
                               const float u3[2], const float p[2], float r_uv[2])
{
  float w[3];
  // The weights are perspective-correct outside orthographic views, so a polygon corner cut on
  // screen gets the UV of the surface point seen there rather than a plain screen blend.
  proj_paint_screen_weights(ps, s1, s2, s3, p, w);
  r_uv[0] = w[0] * u1[0] + w[1] * u2[0] + w[2] * u3[0];
  r_uv[1] = w[0] * u1[1] + w[1] * u2[1] + w[2] * u3[1];
}

int proj_paint_clip_face_to_bucket(const ProjectionPaintState *ps, const float b[4],
                                   const float *s1, const float *s2, const float *s3,
                                   const float u1[2], const float u2[2], const float u3[2],
                                   float r_poly[8][2])
{
  // Set when the UV layout is mirrored against the screen. The outputs below then run in reverse
  // order, because a mirroring map turns a clockwise screen order into a counter-clockwise UV
  // order.
  const bool flip = (cross_v2(s1, s2, s3) > 0.0f) != (cross_v2(u1, u2, u3) > 0.0f);
  const bool corner_in[3] = {in_bounds(b, s1), in_bounds(b, s2), in_bounds(b, s3)};
  // Nothing to cut: the face's own UVs are returned without any weight calculation. After the swap
  // they turn in UV space the same way as the corners do on screen.
  if (corner_in[0] && corner_in[1] && corner_in[2]) {
    const float *uv[3] = {u1, u2, u3};
    for (int i = 0; i < 3; i++) {
      const float *src = uv[flip ? 2 - i : i];
      r_poly[i][0] = src[0], r_poly[i][1] = src[1];
    }
    return 3;
  }
  // Counter-clockwise on screen, starting at the lower right. The covered-bucket case below relies
  // on this order.
  const float bucket[4][2] = {{b[1], b[2]}, {b[1], b[3]}, {b[0], b[3]}, {b[0], b[2]}};
  bool bucket_in[4];
  int bucket_in_count = 0;
  for (int i = 0; i < 4; i++) {
    bucket_in[i] = in_tri_tolerant(bucket[i], s1, s2, s3);
    bucket_in_count += bucket_in[i];
  }
  // The triangle covers the whole bucket, so the polygon is the bucket rectangle itself, carried
  // into UV space.
  if (bucket_in_count == 4) {
    for (int i = 0; i < 4; i++) {
      uv_of_screen_point(ps, s1, s2, s3, u1, u2, u3, bucket[flip ? 3 - i : i], r_poly[i]);
    }
    return 4;
  }

  // Candidate corners in no useful order yet: at most 4 bucket corners, 3 face corners and 2 cuts
  // for each of 3 edges, 13 in all, so 16 places are enough.
  float pts[16][2];
  int count = 0;
  auto add = [&](const float p[2]) {
    pts[count][0] = p[0];
    pts[count][1] = p[1];
    count++;
  };
  for (int i = 0; i < 4; i++) {
    if (bucket_in[i]) {
      add(bucket[i]);
    }
  }
  const float *s[3] = {s1, s2, s3};
  for (int i = 0; i < 3; i++) {
    if (corner_in[i]) {
      add(s[i]);
    }
  }
  for (int e = 0; e < 3; e++) {
    const int a = e, c = (e + 1) % 3;
    // An edge wholly inside adds no cut, and its two ends are already listed as face corners.
    if (corner_in[a] && corner_in[c]) {
      continue;
    }
    float r1[2], r2[2];
    if (!clip_segment(b, s[a], s[c], r1, r2)) {
      continue;
    }
    // Only ends that were outside are added; an inside end comes back from clip_segment unchanged
    // and would repeat a listed corner.
    if (!corner_in[a]) {
      add(r1);
    }
    if (!corner_in[c]) {
      add(r2);
    }
  }
  if (count < 3) {
    return 0;
  }

  /* order by angle around the centre, so the polygon is convex and wound one way */
  float centre[2] = {0.0f, 0.0f};
  for (int i = 0; i < count; i++) {
    centre[0] += pts[i][0] / count;
    centre[1] += pts[i][1] / count;
  }
  float angle[16];
  for (int i = 0; i < count; i++) {
    const float v[2] = {pts[i][0] - centre[0], pts[i][1] - centre[1]};
    /* measured from (0, 1) */
    angle[i] = std::atan2(-v[0], v[1]);
  }
  int order[16];
  for (int i = 0; i < count; i++) {
    order[i] = i;
  }
  // Rising angle is counter-clockwise on screen, since the angle grows from (0, 1) towards
  // negative x. A mirrored layout sorts the other way, so the polygon is counter-clockwise once in
  // UV space.
  std::sort(order, order + count, [&](int x, int y) {
    return flip ? angle[x] > angle[y] : angle[x] < angle[y];
  });
  float sorted[16][2];
  for (int i = 0; i < count; i++) {
    sorted[i][0] = pts[order[i]][0];
    sorted[i][1] = pts[order[i]][1];
  }

  // A face corner or cut on a bucket corner is collected more than once. Sorting makes such points
  // neighbours, but the loop below compares only i - 1 with i, so the pair formed by the last and
  // first points is checked here.
  if (points_equal(sorted[count - 1], sorted[0])) {
    count--;
  }
  bool dropped = true;
  // Each removal restarts the scan, since closing the gap creates a new pair of neighbours. The
  // loop also ends once fewer than three points are left.
  while (dropped && count >= 3) {
    dropped = false;
    for (int i = 1; i < count; i++) {
      if (points_equal(sorted[i - 1], sorted[i])) {
        memmove(sorted[i], sorted[i + 1], sizeof(float[2]) * (count - i - 1));
        count--;
        dropped = true;
        break;
      }
    }
  }
  if (count < 3) {
    return 0;
  }
  // r_poly has room for 8. A triangle cut by a rectangle has at most 7 corners; the cap covers
  // extra points let in by the tolerances.
  count = std::min(count, 8);
  for (int i = 0; i < count; i++) {
    uv_of_screen_point(ps, s1, s2, s3, u1, u2, u3, sorted[i], r_poly[i]);
  }
  return count;
}

/* The region's clip planes cut the object-space point of a face's side at weights w. */
static bool point_clipped(const ProjectionPaintState *ps, const int vi[3], const float w[3])
{
  // Blends the object-space corners, not the screen ones, because the clip planes are tested
  // against object-space positions.
  float co[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; i++) {
    for (int k = 0; k < 3; k++) {
      co[k] += w[i] * ps->verts[vi[i]].co[k];
    }
  }
  return ED_view3d_clipping_point_test(ps->view_region_data, co, 1) != 0;
}

static bool region_clips(const ProjectionPaintState *ps)
{
  // Clip planes belong to the 3D view, so they are ignored when the projection comes from an image
  // or a stored camera.
  return ps->source == PROJ_SRC_VIEW && ps->view_region_data &&
         (ps->view_region_data->rflag & RV3D_FLAG_CLIPPING);
}

// TRI_OUTSIDE means the triangle has no say about the point, so a quad's other half is still
// tried. TRI_BEHIND means it covers the point without hiding it, which settles the whole face.
enum { TRI_OUTSIDE = 0, TRI_BEHIND, TRI_HIDES };

static int tri_hides_point(const ProjectionPaintState *ps, const int vi[3], const float p[3],
                           bool clipping)
{
  const float *a = ps->screenVerts[vi[0]], *b = ps->screenVerts[vi[1]],
              *c = ps->screenVerts[vi[2]];
  // Smaller depth is nearer. A triangle with all corners deeper than the point cannot hide it, so
  // the cheap depth comparison comes before the coverage test.
  if ((a[2] > p[2] && b[2] > p[2] && c[2] > p[2]) || !QVI_v2_point_in_tri(p, a, b, c)) {
    return TRI_OUTSIDE;
  }
  float w[3];
  bool hides;
  // All corners are nearer, so the depth at the point need not be calculated; the weights are
  // filled only because the clipping test below reads them.
  if (a[2] < p[2] && b[2] < p[2] && c[2] < p[2]) {
    hides = true;
    if (clipping) {
      proj_paint_screen_weights(ps, a, b, c, p, w);
    }
  }
  else {
    proj_paint_screen_weights(ps, a, b, c, p, w);
    // With corner depths 0.2, 0.4 and 0.6 and equal weights the triangle lies at 0.4 and hides a
    // point at 0.5. Equal depth does not hide.
    hides = w[0] * a[2] + w[1] * b[2] + w[2] * c[2] < p[2];
  }
  // A part of the face cut away by the clip planes is not drawn, so it must not block paint from
  // what shows behind it.
  if (hides && clipping && point_clipped(ps, vi, w)) {
    hides = false;
  }
  return hides ? TRI_HIDES : TRI_BEHIND;
}

int proj_paint_point_occluded(const ProjectionPaintState *ps, const LinkNode *bucket_faces,
                              int face, const float p[3])
{
  const bool clipping = region_clips(ps);
  for (const LinkNode *n = bucket_faces; n; n = n->next) {
    // The list stores the face index in the pointer value itself; there is nothing behind it to
    // dereference or free.
    const int f = int(intptr_t(n->value));
    // The point lies on this face, and rounding in its depth could otherwise make the face hide
    // itself.
    if (f == face) {
      continue;
    }
    const MFace *mf = &ps->faces[f];
    const int first[3] = {int(mf->v1), int(mf->v2), int(mf->v3)};
    int result = tri_hides_point(ps, first, p, clipping);
    // v4 of 0 marks a triangle. The second half of a quad is tested only when the first half did
    // not cover the point.
    if (result == TRI_OUTSIDE && mf->v4) {
      const int second[3] = {int(mf->v1), int(mf->v3), int(mf->v4)};
      result = tri_hides_point(ps, second, p, clipping);
    }
    if (result == TRI_HIDES) {
      return 1;
    }
  }
  return 0;
}

/* Claims image pixel (x, y) for bucket; false when another bucket's list already holds it. */
static bool pixel_claim(ProjectionPaintState *ps, int image_index, const ImBuf *ibuf, int x,
                        int y, int bucket)
{
  // Without ownership tables every claim succeeds and no pixel is tied to a bucket.
  if (ps->pixel_owners == nullptr) {
    return true;
  }
  int **tiles = ps->pixel_owners[image_index];
  const int tile_count = IMAPAINT_TILE_NUMBER(ibuf->width) * IMAPAINT_TILE_NUMBER(ibuf->height);
  // With 64-pixel tiles, four to a row, pixel (130, 70) falls in tile 2 + 1 * 4 = 6.
  const int t = (x >> IMAPAINT_TILE_BITS) +
                (y >> IMAPAINT_TILE_BITS) * IMAPAINT_TILE_NUMBER(ibuf->width);
  std::atomic_ref<int *> tile_atomic(tiles[t]);
  // Acquire pairs with the exchange that publishes a tile, so a thread that sees the pointer also
  // sees the zeroed contents.
  int *tile = tile_atomic.load(std::memory_order_acquire);
  if (tile == nullptr) {
    /* On whole cache lines, so that a bucket's part of an owner row shares as few lines as
     * may be with the buckets beside it, which other threads are building. */
    void *block = MEM_alloc_block_zeroed(
        sizeof(int) * IMAPAINT_TILE_SIZE * IMAPAINT_TILE_SIZE + PROJ_CACHE_LINE,
        "paint-pixelOwners");
    // Rounds up to the next multiple of 64, for instance from 1000 to 1024. The shift is at most
    // 63 bytes, which the extra cache line in the allocation covers.
    int *made = reinterpret_cast<int *>((uintptr_t(block) + PROJ_CACHE_LINE - 1) &
                                        ~uintptr_t(PROJ_CACHE_LINE - 1));
    // Several threads may make the same tile at once. One exchange wins; a loser finds the
    // winner's pointer in tile and frees its own block.
    if (tile_atomic.compare_exchange_strong(tile, made, std::memory_order_acq_rel)) {
      tile = made;
      // The aligned pointer may not be the start of the allocation, so the block is kept in the
      // second half of the table. Only the winning thread writes this entry, so it needs no atomic
      // store.
      tiles[tile_count + t] = static_cast<int *>(block); /* what to free */
    }
    else {
      MEM_free_block(block);
    }
  }
  std::atomic_ref<int> owner(tile[IMAPAINT_TILE_PLACE(x, y)]);
  // 0 means unclaimed, which is why bucket + 1 is stored. A repeated claim by the same bucket
  // succeeds, so several threads can fill one bucket together, and a pixel reached by two of its
  // faces gets a record for each.
  int expected = 0;
  return owner.compare_exchange_strong(expected, bucket + 1, std::memory_order_acq_rel) ||
         expected == bucket + 1;
}

void proj_paint_pixel_owners_free(ProjectionPaintState *ps)
{
  if (ps->pixel_owners == nullptr) {
    return;
  }
  for (int i = 0; i < ps->image_count; i++) {
    // The table's size comes from the image buffer, so the buffers must still exist here, and no
    // thread may still be claiming pixels.
    const ImBuf *ibuf = ps->images[i].ibuf;
    const int tiles = IMAPAINT_TILE_NUMBER(ibuf->width) * IMAPAINT_TILE_NUMBER(ibuf->height);
    for (int t = 0; t < tiles; t++) {
      // Null for tiles that no bucket ever reached. The first half of the table points into these
      // same blocks and is not freed separately.
      if (ps->pixel_owners[i][tiles + t]) {
        MEM_free_block(ps->pixel_owners[i][tiles + t]);
      }
    }
    MEM_free_block(ps->pixel_owners[i]);
  }
  MEM_free_block(ps->pixel_owners);
  ps->pixel_owners = nullptr;
}

/* Everything one face needs while its pixels inside a bucket are made. */
struct FacePixelsContext {
  ProjectionPaintState *ps;
  // thread selects the arena for records and list nodes. Arena use takes no lock here, so two
  // threads running at once must not share a number.
  int thread, bucket, face, image_index;
  ImBuf *ibuf;
  const float *bounds;
  // The bucket's complete list even when only a part of it is being filled, since any of its faces
  // can hide a pixel.
  const LinkNode *bucket_faces;
  bool clipping;
  LinkNode **list; /* where the records go */
};

static void add_pixel(const FacePixelsContext &fc, int x, int y, const float screen_co[3],
                      int side, const float w[3])
{
  ProjectionPaintState *ps = fc.ps;
  if (ps->use_occlusion && proj_paint_point_occluded(ps, fc.bucket_faces, fc.face, screen_co)) {
    return;
  }
  const float mask = proj_paint_pixel_mask(ps, fc.face, side, w);
  // The claim comes last: it is never given back, so claiming before the occlusion and mask tests
  // would keep the pixel from another bucket even though this one drops it.
  if (mask <= 0.0f || !pixel_claim(ps, fc.image_index, fc.ibuf, x, y, fc.bucket)) {
    return;
  }
  ProjectionPaintPixel *pp = proj_paint_pixel_new(ps, fc.thread, fc.ibuf, x, y, mask, fc.face,
                                                  fc.image_index, screen_co, side, w);
  QVI_linknode_prepend_arena(fc.list, pp, ps->arenas[fc.thread]);
}

static bool in_polygon(const float (*poly)[2], int count, const float p[2], bool one_sided)
{
  int sign = 0;
  for (int i = 0; i < count; i++) {
    const float *a = poly[i], *b = poly[(i + 1) % count];
    // Positive when p lies left of the edge from a to b. One-sided testing therefore accepts only
    // counter-clockwise polygons, while the other mode takes either winding as long as the signs
    // agree. Zero, on an edge's line, never rejects.
    const float side = (b[1] - p[1]) * (a[0] - p[0]) - (a[1] - p[1]) * (b[0] - p[0]);
    if (one_sided) {
      if (side < 0.0f) {
        return false;
      }
      continue;
    }
    const int s = side > 0.0f ? 1 : (side < 0.0f ? -1 : 0);
    if (s != 0) {
      if (sign != 0 && s != sign) {
        return false;
      }
      sign = s;
    }
  }
  return true;
}

/* Pixel range [min, max) of a UV polygon along one axis, within the image. */
static void pixel_range(const float (*poly)[2], int count, int axis, int size, int *r_min,
                        int *r_max)
{
  // For an extent of 0.1 to 0.5 in an image 100 pixels wide the range is [10, 51), so pixel 50 is
  // still tested. An extent wholly outside the image clamps both ends to the same border and
  // leaves nothing to visit.
  float lo = FLT_MAX, hi = -FLT_MAX;
  for (int i = 0; i < count; i++) {
    lo = std::min(lo, poly[i][axis]);
    hi = std::max(hi, poly[i][axis]);
  }
  lo = std::clamp(lo, -1e30f, 1e30f);
  hi = std::clamp(hi, -1e30f, 1e30f);
  /* UVs beyond the image wrap on screen but have no pixels of their own here */
  *r_min = int(std::clamp(double(int64_t(double(lo) * size)), 0.0, double(size)));
  *r_max = int(std::clamp(double(int64_t(double(hi) * size) + 1), 0.0, double(size)));
}

static void face_tri_pixels(const FacePixelsContext &fc, const float uv[4][2], int side)
{
  ProjectionPaintState *ps = fc.ps;
  const MFace *mf = &ps->faces[fc.face];
  // Side 0 is corners 0, 1, 2 and side 1 is corners 0, 2, 3. The mask and clone lookups get the
  // same side number, so the weights must keep this corner order.
  const int corner[3] = {0, side ? 2 : 1, side ? 3 : 2};
  const int vall[4] = {int(mf->v1), int(mf->v2), int(mf->v3), int(mf->v4)};
  const int vi[3] = {vall[corner[0]], vall[corner[1]], vall[corner[2]]};
  const float *s[3] = {ps->screenVerts[vi[0]], ps->screenVerts[vi[1]], ps->screenVerts[vi[2]]};
  const float *u[3] = {uv[corner[0]], uv[corner[1]], uv[corner[2]]};

  float poly[8][2];
  const int count = proj_paint_clip_face_to_bucket(ps, fc.bounds, s[0], s[1], s[2], u[0], u[1],
                                                   u[2], poly);
  if (count < 3) {
    return;
  }
  const int width = fc.ibuf->width, height = fc.ibuf->height;
  int xmin, xmax, ymin, ymax;
  pixel_range(poly, count, 0, width, &xmin, &xmax);
  pixel_range(poly, count, 1, height, &ymin, &ymax);
  if (xmin >= xmax || ymin >= ymax) {
    return;
  }
  bool any_row = false;
  for (int y = ymin; y < ymax; y++) {
    bool row_hit = false;
    for (int x = xmin; x < xmax; x++) {
      const float p[2] = {float(x) / width, float(y) / height};
      if (!in_polygon(poly, count, p, ps->use_backface_cull)) {
        // The polygon is convex, so its pixels in a row are contiguous and the first miss after a
        // hit ends the row.
        if (row_hit) {
          break;
        }
        continue;
      }
      row_hit = true;
      float w[3];
      QVI_v2_barycentric_weights(u[0], u[1], u[2], p, w);
      if (!ps->orthographic) {
        // Weights found in UV space are linear on the surface, not on screen. Scaling by each
        // corner's w and renormalising converts them: 0.5, 0.5, 0 with w of 1 and 3 become 0.25,
        // 0.75, 0, closer to the far corner as perspective shows it.
        for (int i = 0; i < 3; i++) {
          w[i] *= s[i][3];
        }
        const float sum = w[0] + w[1] + w[2];
        if (sum != 0.0f) {
          w[0] /= sum, w[1] /= sum, w[2] /= sum;
        }
        else {
          w[0] = w[1] = w[2] = 1.0f / 3.0f;
        }
      }
      float co[3];
      // Screen x and y plus depth, the form the occlusion test compares with other faces.
      for (int k = 0; k < 3; k++) {
        co[k] = w[0] * s[0][k] + w[1] * s[1][k] + w[2] * s[2][k];
      }
      if (fc.clipping && point_clipped(ps, vi, w)) {
        continue;
      }
      add_pixel(fc, x, y, co, side, w);
    }
    if (row_hit) {
      any_row = true;
    }
    else if (any_row) {
      break; /* the polygon is convex */
    }
  }
}

/* The seam flags of a face and, when it has a seam, its outset UVs, computed once. */
static unsigned char face_seam_data(const FacePixelsContext &fc, const float uv[4][2],
                                    float r_seam_uvs[4][2])
{
  ProjectionPaintState *ps = fc.ps;
  const unsigned char flags = proj_paint_face_seams_compute(ps, fc.face);
  // The low four bits hold one seam flag per edge. With none set r_seam_uvs is left unwritten, so
  // the caller must look at the flags before reading it.
  if (!(flags & 0x0f)) {
    return flags;
  }
  // A face can lie in several buckets that different threads build at once, and its outset UVs are
  // shared. The copy is also made under the lock, so no thread reads them half written.
  const bool locked = ps->thread_count > 1;
  if (locked) {
    QVI_threads_lock_global(QVI_LOCK_GENERAL);
  }
  float(*seam_uvs)[2] = ps->faceSeamUVs[fc.face];
  // FLT_MAX in the first value marks a face whose outset has not been worked out. The incoming UVs
  // carry the half-pixel shift, so the stored ones carry it too and match the face's edges.
  if (seam_uvs[0][0] == FLT_MAX) {
    proj_paint_seam_uvs_outset(seam_uvs, uv, ps->faces[fc.face].v4 != 0, ps->seam_bleed,
                               fc.ibuf->width, fc.ibuf->height);
  }
  memcpy(r_seam_uvs, seam_uvs, sizeof(float[4][2]));
  if (locked) {
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  }
  return flags;
}

static void lerp_v2(float r[2], const float a[2], const float b[2], float t)
{
  r[0] = a[0] + (b[0] - a[0]) * t;
  r[1] = a[1] + (b[1] - a[1]) * t;
}

static void lerp_v3(float r[3], const float a[3], const float b[3], float t)
{
  for (int k = 0; k < 3; k++) {
    r[k] = a[k] + (b[k] - a[k]) * t;
  }
}

static void face_seam_pixels(const FacePixelsContext &fc, const float uv[4][2])
{
  ProjectionPaintState *ps = fc.ps;
  float seam_uvs[4][2];
  const unsigned char flags = face_seam_data(fc, uv, seam_uvs);
  if (!(flags & 0x0f)) {
    return;
  }
  const MFace *mf = &ps->faces[fc.face];
  const int corners = mf->v4 ? 4 : 3;
  const int vi[4] = {int(mf->v1), int(mf->v2), int(mf->v3), int(mf->v4)};

  /* corners pulled in a little, so that the bleed takes its colour from just inside the face */
  float inset[4][3], mean[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < corners; i++) {
    // In perspective the points stay in object space and are projected per pixel, because even
    // steps along an edge are not even steps on screen.
    const float *src = ps->orthographic ? ps->screenVerts[vi[i]] : ps->verts[vi[i]].co;
    for (int k = 0; k < 3; k++) {
      inset[i][k] = src[k];
      mean[k] += src[k] / corners;
    }
  }
  for (int i = 0; i < corners; i++) {
    // Moves each corner 1% towards the mean: with the mean at 50, a corner at 100 becomes 99.5.
    // Points taken from the exact edge could land on or beyond the neighbouring face.
    lerp_v3(inset[i], mean, inset[i], 0.99f);
  }

  // Only these features read the corner weights; otherwise equal thirds are passed on and the work
  // is skipped.
  const bool need_weights = ps->use_normal_falloff || ps->use_clone_layer ||
                            ps->use_stencil_layer || fc.clipping;
  const int width = fc.ibuf->width, height = fc.ibuf->height;
  for (int e = 0; e < corners; e++) {
    if (!(flags & (1 << e))) {
      continue;
    }
    const int i = e, j = (e + 1) % corners;
    const float *si = ps->screenVerts[vi[i]], *sj = ps->screenVerts[vi[j]];
    float c1[2], c2[2];
    // Each bucket bleeds only the part of the edge inside it; the rest is left to the buckets the
    // edge crosses next.
    if (!clip_segment(fc.bounds, si, sj, c1, c2)) {
      continue;
    }
    const float len = std::hypot(sj[0] - si[0], sj[1] - si[1]);
    if (!(len > 0.0f)) {
      continue;
    }
    // Fractions of the whole edge, measured from corner i: a 10 pixel edge cut at 2 and 6 gives
    // 0.2 and 0.6. clip_segment keeps the direction of its input, so fac1 is the end nearer to i.
    const float fac1 = std::hypot(c1[0] - si[0], c1[1] - si[1]) / len;
    const float fac2 = std::hypot(c2[0] - si[0], c2[1] - si[1]) / len;
    // The strip to fill, in UV space: along the face's edge, then back along the outset edge. The
    // corners must go round the outline in this order for the point-in-quad test.
    float quad[4][2];
    lerp_v2(quad[0], uv[i], uv[j], fac1);
    lerp_v2(quad[1], uv[i], uv[j], fac2);
    lerp_v2(quad[2], seam_uvs[i], seam_uvs[j], fac2);
    lerp_v2(quad[3], seam_uvs[i], seam_uvs[j], fac1);
    float seg1[3], seg2[3];
    lerp_v3(seg1, inset[i], inset[j], fac1);
    lerp_v3(seg2, inset[i], inset[j], fac2);

    /* the triangle of the face holding this edge, and where the edge's corners sit in it */
    int side = 0, wi = 0, wj = 1;
    if (corners == 4) {
      // Edges 0 and 1 belong to the triangle 0, 1, 2 and edges 2 and 3 to 0, 2, 3. Edge 3 runs
      // from corner 3 to corner 0, so wi becomes 2 and wj 0.
      side = e >= 2 ? 1 : 0;
      const int tri[3] = {0, side ? 2 : 1, side ? 3 : 2};
      for (int k = 0; k < 3; k++) {
        wi = tri[k] == i ? k : wi;
        wj = tri[k] == j ? k : wj;
      }
    }
    else {
      wi = i, wj = j;
    }
    const int tri_corner[3] = {0, side ? 2 : 1, side ? 3 : 2};
    const int tri_vi[3] = {vi[tri_corner[0]], vi[tri_corner[1]], vi[tri_corner[2]]};

    int xmin, xmax, ymin, ymax;
    pixel_range(quad, 4, 0, width, &xmin, &xmax);
    pixel_range(quad, 4, 1, height, &ymin, &ymax);
    const float side_d[2] = {quad[1][0] - quad[0][0], quad[1][1] - quad[0][1]};
    const float side_len_sq = side_d[0] * side_d[0] + side_d[1] * side_d[1];
    for (int y = ymin; y < ymax; y++) {
      for (int x = xmin; x < xmax; x++) {
        const float p[2] = {float(x) / width, float(y) / height};
        if (!QVI_v2_point_in_quad(p, quad[0], quad[1], quad[2], quad[3])) {
          continue;
        }
        // How far along the clipped edge the pixel's projection falls, 0 at quad[0] and 1 at
        // quad[1]. An edge without length in UV space uses its start.
        const float t = side_len_sq > 0.0f ? ((p[0] - quad[0][0]) * side_d[0] +
                                              (p[1] - quad[0][1]) * side_d[1]) /
                                                 side_len_sq :
                                             0.0f;
        float point[3];
        // The outset edge can reach past the ends of the face's edge, so pixels there take the
        // nearest end instead of a point off the face.
        if (t < 0.0f) {
          memcpy(point, seg1, sizeof(point));
        }
        else if (t > 1.0f) {
          memcpy(point, seg2, sizeof(point));
        }
        else {
          lerp_v3(point, seg1, seg2, t);
        }
        float co[3];
        if (ps->orthographic) {
          memcpy(co, point, sizeof(co));
        }
        else {
          const float v4[4] = {point[0], point[1], point[2], 1.0f};
          float h[4];
          QVI_m4_transform_v4_to(h, ps->project_matrix, v4);
          // Maps -1 .. 1 to pixels: with a width of 800, a projected x of 0.5 lands at 400 + 200 =
          // 600.
          co[0] = ps->target_w * 0.5f + ps->target_w * 0.5f * h[0] / h[3];
          co[1] = ps->target_h * 0.5f + ps->target_h * 0.5f * h[1] / h[3];
          co[2] = h[2] / h[3];
        }
        if (ps->use_occlusion && proj_paint_point_occluded(ps, fc.bucket_faces, fc.face, co)) {
          continue;
        }
        float w[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
        if (need_weights) {
          // Turns t back into a position on the whole edge: fac1 0.2, fac2 0.6 and t 0.5 give 0.4,
          // hence weights 0.6 for corner i, 0.4 for corner j and 0 for the corner opposite.
          const float f = fac1 + (fac2 - fac1) * std::clamp(t, 0.0f, 1.0f);
          w[0] = w[1] = w[2] = 0.0f;
          w[wi] = 1.0f - f;
          w[wj] = f;
          if (fc.clipping && point_clipped(ps, tri_vi, w)) {
            continue;
          }
        }
        const float mask = proj_paint_pixel_mask(ps, fc.face, side, w);
        // As in add_pixel, the claim follows every test that can reject the pixel.
        if (mask <= 0.0f || !pixel_claim(ps, fc.image_index, fc.ibuf, x, y, fc.bucket)) {
          continue;
        }
        ProjectionPaintPixel *pp = proj_paint_pixel_new(ps, fc.thread, fc.ibuf, x, y, mask,
                                                        fc.face, fc.image_index, co, side, w);
        QVI_linknode_prepend_arena(fc.list, pp, ps->arenas[fc.thread]);
      }
    }
  }
}

static void face_pixels(const FacePixelsContext &fc)
{
  const ProjectionPaintState *ps = fc.ps;
  const MTFace *tf = &ps->face_uvs[fc.face];
  /* offset by half a pixel, so that pixel (x, y) tested at (x / w, y / h) is its centre */
  const float du = 0.50025f / fc.ibuf->width, dv = 0.5001875f / fc.ibuf->height;
  float uv[4][2];
  // All four UVs are shifted even for a triangle, whose fourth one the triangle pass does not
  // read.
  for (int i = 0; i < 4; i++) {
    uv[i][0] = tf->uv[i][0] - du;
    uv[i][1] = tf->uv[i][1] - dv;
  }
  if (ps->faces[fc.face].v4) {
    face_tri_pixels(fc, uv, 1);
  }
  face_tri_pixels(fc, uv, 0);
  if (ps->seam_bleed > 0.0f) {
    face_seam_pixels(fc, uv);
  }
}

void proj_paint_bucket_fill_part(ProjectionPaintState *ps, int thread, int bucket_index,
                                 const float bounds[4], const LinkNode *faces, int face_count,
                                 LinkNode **r_list)
{
  FacePixelsContext fc{};
  fc.ps = ps;
  fc.thread = thread;
  fc.bucket = bucket_index;
  fc.bounds = bounds;
  // Taken from the bucket and not from faces, which may start in the middle of the list.
  fc.bucket_faces = ps->bucketFaces[bucket_index];
  fc.clipping = region_clips(ps);
  fc.image_index = -1;
  /* Built in a local head and stored once: neighbouring heads share cache lines with lists
   * other threads are building. */
  LinkNode *list = *r_list;
  fc.list = &list;
  const Image *last = nullptr;
  // Stops at the end of the list or after face_count faces, whichever comes first. Faces skipped
  // for their image count too, so parts split by count stay aligned.
  for (const LinkNode *n = faces; n && face_count > 0; n = n->next, face_count--) {
    fc.face = int(intptr_t(n->value));
    // With a single image every face is taken to use it, and its texture is not compared.
    if (ps->image_count == 1) {
      fc.image_index = 0;
    }
    else if (fc.image_index == -1 || ps->face_uvs[fc.face].tpage != last) {
      last = ps->face_uvs[fc.face].tpage;
      fc.image_index = -1;
      for (int i = 0; i < ps->image_count; i++) {
        if (ps->images[i].image == last) {
          fc.image_index = i;
          break;
        }
      }
      // The face's texture is not among the stroke's images, so it gets no records, though it
      // still hides other faces through the bucket's list.
      if (fc.image_index == -1) {
        continue;
      }
    }
    fc.ibuf = ps->images[fc.image_index].ibuf;
    face_pixels(fc);
  }
  *r_list = list;
}

void proj_paint_bucket_fill(ProjectionPaintState *ps, int thread, int bucket_index,
                            const float bounds[4])
{
  // INT_MAX lifts the face limit, so the whole list is processed and the records go straight to
  // the bucket's own list.
  proj_paint_bucket_fill_part(ps, thread, bucket_index, bounds, ps->bucketFaces[bucket_index],
                              INT_MAX, &ps->bucketRect[bucket_index]);
  // Set only after the list has been stored, and also when no pixel was found, so an empty bucket
  // counts as built. The update is not atomic, so one thread at a time may finish a given bucket.
  ps->bucketDone[bucket_index] |= PROJ_BUCKET_DONE;
}
