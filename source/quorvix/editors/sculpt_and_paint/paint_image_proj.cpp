/* Projection painting setup: settings, the bucket grid that cuts the painted screen area into
 * cells a quarter of the brush wide, faces sorted into those cells, and the per-pass bucket
 * iterator. */
#include "paint_image_proj.h"

#include "MEM_guardedalloc.h"
#include "ED_view3d.h"
#include "QKE_DerivedMesh.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_idprop.h"
#include "QKE_image.h"
#include "QKE_modifier_stack.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "IMB_imbuf_types.h"
#include "QKE_global.h"
#include "paint_image_undo.h"
#include "userdef_types.h"
#include "QKE_object_transform.h"
#include "QKE_paint.h"
#include "QVI_linklist.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_math_geom.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"

#include "brush_types.h"
#include "idprop_types.h"
#include "image_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "view3d_types.h"
#include "meshdata_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Multiplying by this turns degrees into radians; the normal angles in the settings are in
// degrees, while the std::acos results they are compared with are in radians.
static constexpr float DEG_TO_RAD = float(M_PI / 180.0);

// Copies brush and tool settings into the state before proj_paint_begin uses them. With no active
// brush, the tool, blend and texture fields keep the values they already had, and later code takes
// its own fallback for the brush size.
void proj_paint_settings_from_context(bContext *C, ProjectionPaintState *ps, Object *ob)
{
  Scene *scene = CTX_get_scene(C);
  ImagePaintSettings *settings = &scene->toolsettings->imapaint;
  Brush *brush = QKE_paint_active_brush(&settings->paint);
  ps->scene = scene;
  ps->object = ob;
  ps->brush = brush;
  if (brush) {
    ps->tool = brush->imagepaint_tool;
    ps->mix_mode = brush->blend;
    ps->airbrush = (brush->flag & 0x1) != 0;
    ps->textured_brush = brush->mtex.tex != nullptr;
  }
  const int flag = settings->flag;
  // These three bits switch something off when set: IMAGEPAINT_PROJECT_BACKFACE disables back-face
  // culling, XRAY disables occlusion and FLAT disables the normal falloff. The layer bits below
  // work the ordinary way round.
  ps->use_backface_cull = (flag & IMAGEPAINT_PROJECT_BACKFACE) == 0;
  ps->use_occlusion = (flag & IMAGEPAINT_PROJECT_XRAY) == 0;
  ps->use_normal_falloff = (flag & IMAGEPAINT_PROJECT_FLAT) == 0;
  // Depends on ps->tool, so it has to come after the brush block above.
  ps->use_clone_layer = ps->tool == PAINT_TOOL_CLONE && (flag & IMAGEPAINT_PROJECT_LAYER_CLONE);
  ps->use_stencil_layer = (flag & IMAGEPAINT_PROJECT_LAYER_STENCIL) != 0;
  ps->invert_stencil = (flag & IMAGEPAINT_PROJECT_LAYER_STENCIL_INV) != 0;
  ps->seam_bleed = settings->seam_bleed;

  float inner = settings->normal_angle, outer = settings->normal_angle;
  if (ps->use_normal_falloff) {
    /* the falloff runs from the set angle out to halfway to 90 degrees */
    outer = (inner + 90.0f) / 2.0f;
  }
  // With a set angle of 80 degrees the falloff starts at 80 and reaches zero at (80 + 90) / 2 =
  // 85, a range of 5. At 90 or more the range is zero or negative, so falloff is switched off,
  // which also keeps proj_paint_pixel_mask from dividing by such a range.
  ps->normal_angle_inner = inner * DEG_TO_RAD;
  ps->normal_angle = outer * DEG_TO_RAD;
  ps->normal_angle_range = ps->normal_angle - ps->normal_angle_inner;
  if (ps->normal_angle_range <= 0.0f) {
    ps->use_normal_falloff = 0;
  }
}

// Number of buckets along one axis, one per quarter brush width: an extent of 1000 with a brush of
// 50 gives 1000 / 12.5 = 80, before the limits are applied.
int proj_paint_bucket_count(float extent, int brush_size)
{
  const double count = double(extent) / (double(brush_size) * 0.25);
  // Written as a negated comparison so that NaN (zero extent with a zero brush) lands on the
  // minimum, as a negative extent does. A positive extent with a zero brush gives infinity, which
  // the upper limit catches before the cast to int.
  if (!(count > PROJ_BUCKET_MIN)) {
    return PROJ_BUCKET_MIN;
  }
  return count >= PROJ_BUCKET_MAX ? PROJ_BUCKET_MAX : int(count);
}

// Needs bucket_cols, bucket_rows, vert_count, face_count and seam_bleed to be set. The heap blocks
// made here are freed one by one in proj_paint_end; the list nodes hung on them come from the
// arenas.
void proj_paint_grid_alloc(ProjectionPaintState *ps)
{
  // Widened before multiplying so that the product is not formed in int.
  const size_t buckets = size_t(ps->bucket_cols) * ps->bucket_rows;
  ps->bucketRect = static_cast<LinkNode **>(
      MEM_alloc_block_zeroed(sizeof(LinkNode *) * buckets, "paint-bucketRect"));
  ps->bucketFaces = static_cast<LinkNode **>(
      MEM_alloc_block_zeroed(sizeof(LinkNode *) * buckets, "paint-bucketFaces"));
  ps->bucketDone = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(buckets, "paint-bucketFaces"));
  // The seam tables exist just when there is bleed, so code that touches vertFaces, faceSeamFlags
  // or faceSeamUVs has to test seam_bleed first, as the face loop and proj_paint_face_to_buckets
  // do.
  if (ps->seam_bleed > 0.0f) {
    ps->vertFaces = static_cast<LinkNode **>(MEM_alloc_block_zeroed(
        sizeof(LinkNode *) * std::max(ps->vert_count, 1), "paint-vertFaces"));
    ps->faceSeamFlags = static_cast<unsigned char *>(
        MEM_alloc_block_zeroed(std::max(ps->face_count, 1), "paint-faceSeamFlags"));
    ps->faceSeamUVs = static_cast<float(*)[4][2]>(MEM_alloc_block(
        sizeof(float[4][2]) * std::max(ps->face_count, 1), "paint-faceSeamUVs"));
  }
  // Arena 0 serves both the setup and the first painting thread. The arenas of the other threads
  // are made in proj_paint_begin once the thread count is known.
  if (ps->arenas[0] == nullptr) {
    ps->arenas[0] = QVI_memarena_create(1 << 16, "project paint arena");
  }
}

/* The bucket a screen position falls in along one axis, truncated but still a float: far past
 * the screen it leaves the int range, so it is clamped before it becomes an index. */
static float bucket_place(float value, float min, float size, int count)
{
  return std::trunc((value - min) / size * float(count));
}

static int bucket_clamped(float place, int count)
{
  // The limit is applied while the value is still a float, because converting an out-of-range
  // float to int is undefined. NaN fails the first comparison and gives 0. The result may equal
  // count, which is valid as an exclusive end but not as an index.
  return place > 0.0f ? int(std::min(place, float(count))) : 0;
}

// Gives the half-open range of buckets a screen rectangle touches, clamped to the grid. With
// screen_min 0, a size of 800 and 80 columns, x from 95 to 118 falls in places 9 and 11, so the
// range is 9 to 12 and covers buckets 9, 10 and 11. A rectangle wholly past the right or top edge
// gives count for both ends, an empty range.
void proj_paint_bucket_range(const ProjectionPaintState *ps, const float min[2],
                             const float max[2], int bucket_min[2], int bucket_max[2])
{
  const int cols = ps->bucket_cols, rows = ps->bucket_rows;
  bucket_min[0] = bucket_clamped(bucket_place(min[0], ps->screen_min[0], ps->screen_size[0], cols),
                                 cols);
  bucket_min[1] = bucket_clamped(bucket_place(min[1], ps->screen_min[1], ps->screen_size[1], rows),
                                 rows);
  /* one past the last, so that a rectangle inside one bucket still covers it */
  bucket_max[0] = bucket_clamped(
      bucket_place(max[0], ps->screen_min[0], ps->screen_size[0], cols) + 1.0f, cols);
  bucket_max[1] = bucket_clamped(
      bucket_place(max[1], ps->screen_min[1], ps->screen_size[1], rows) + 1.0f, rows);
}

// Screen rectangle of one bucket in the order xmin, xmax, ymin, ymax. That order matters to
// point_in_bounds and bucket_meets_circle, which index the array directly.
void proj_paint_bucket_bounds(const ProjectionPaintState *ps, int x, int y, float bounds[4])
{
  bounds[0] = ps->screen_min[0] + x * (ps->screen_size[0] / ps->bucket_cols); /* xmin */
  bounds[1] = ps->screen_min[0] + (x + 1) * (ps->screen_size[0] / ps->bucket_cols);
  bounds[2] = ps->screen_min[1] + y * (ps->screen_size[1] / ps->bucket_rows); /* ymin */
  bounds[3] = ps->screen_min[1] + (y + 1) * (ps->screen_size[1] / ps->bucket_rows);
}

static bool point_in_bounds(const float bounds[4], const float p[2])
{
  return p[0] >= bounds[0] && p[0] <= bounds[1] && p[1] >= bounds[2] && p[1] <= bounds[3];
}

// Exact overlap test in three stages: a face corner inside the bucket, a bucket corner inside the
// face, then crossing edges. The last stage is needed for shapes that cross like a plus sign,
// where neither holds a corner of the other.
static bool face_overlaps_bucket(const ProjectionPaintState *ps, const MFace *mf,
                                 const float bounds[4])
{
  // A fourth vertex index of 0 marks a triangle throughout this code, so a quad must not have
  // vertex 0 as its fourth corner.
  const int corners = mf->v4 ? 4 : 3;
  const float *v[4] = {ps->screenVerts[mf->v1], ps->screenVerts[mf->v2], ps->screenVerts[mf->v3],
                       mf->v4 ? ps->screenVerts[mf->v4] : nullptr};
  for (int i = 0; i < corners; i++) {
    if (point_in_bounds(bounds, v[i])) {
      return true;
    }
  }
  // The corners go round the rectangle in order, so that consecutive entries form its four edges
  // in the crossing test below.
  const float bucket[4][2] = {{bounds[0], bounds[2]},
                              {bounds[0], bounds[3]},
                              {bounds[1], bounds[3]},
                              {bounds[1], bounds[2]}};
  for (const float *corner : bucket) {
    const bool inside = corners == 4 ? QVI_v2_point_in_quad(corner, v[0], v[1], v[2], v[3]) != 0 :
                                       QVI_v2_point_in_tri(corner, v[0], v[1], v[2]) != 0;
    if (inside) {
      return true;
    }
  }
  for (int e = 0; e < corners; e++) {
    const float *a = v[e], *b = v[(e + 1) % corners];
    for (int be = 0; be < 4; be++) {
      if (QVI_v2_segments_intersect(a, b, bucket[be], bucket[(be + 1) % 4]) > 0) {
        return true;
      }
    }
  }
  return false;
}

// Adds a face to the list of each bucket it overlaps. The bounding box narrows the search and the
// exact test then drops buckets that the box touches but the face does not, such as those beside a
// long diagonal triangle. Needs screenVerts and the grid in place.
void proj_paint_face_to_buckets(ProjectionPaintState *ps, int face)
{
  const MFace *mf = &ps->faces[face];
  const int corners = mf->v4 ? 4 : 3;
  const int vi[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  float min[2] = {FLT_MAX, FLT_MAX}, max[2] = {-FLT_MAX, -FLT_MAX};
  for (int i = 0; i < corners; i++) {
    for (int k = 0; k < 2; k++) {
      min[k] = std::min(min[k], ps->screenVerts[vi[i]][k]);
      max[k] = std::max(max[k], ps->screenVerts[vi[i]][k]);
    }
  }
  int bmin[2], bmax[2];
  proj_paint_bucket_range(ps, min, max, bmin, bmax);

  bool any_hit = false;
  for (int y = bmin[1]; y < bmax[1]; y++) {
    bool row_hit = false;
    for (int x = bmin[0]; x < bmax[0]; x++) {
      float bounds[4];
      proj_paint_bucket_bounds(ps, x, y, bounds);
      if (face_overlaps_bucket(ps, mf, bounds)) {
        // The face number itself is stored in the node's pointer value. Face 0 is therefore a null
        // value, so readers must end on a null node and not on a null value. Prepending means that
        // later faces come first in a list.
        QVI_linknode_prepend_arena(&ps->bucketFaces[x + y * ps->bucket_cols],
                                   reinterpret_cast<void *>(intptr_t(face)), ps->arenas[0]);
        row_hit = any_hit = true;
      }
      else if (row_hit) {
        break; /* faces are convex on screen */
      }
    }
    // The same convexity argument applied to rows: once a row has been hit, the first row without
    // a hit ends the search. Empty rows before the first hit do not stop it.
    if (!row_hit && any_hit) {
      break;
    }
  }
  if (ps->seam_bleed > 0.0f) {
    if (!mf->v4) {
      // 0x80 is 16 << 3, the bit that proj_paint_face_seams_compute uses for edge 3 being known
      // and not a seam, so the missing edge of a triangle does not look undecided.
      ps->faceSeamFlags[face] |= 0x80; /* a triangle has no fourth edge */
    }
    // faceSeamUVs comes from a block that is not zeroed, so the first number is set to FLT_MAX, a
    // value no ordinary UV has. The other numbers of the entry stay undefined until something
    // fills them.
    ps->faceSeamUVs[face][0][0] = FLT_MAX;
  }
}

// Index of the bucket holding a screen point, as column plus row times bucket_cols, or -1 when the
// computed index lies outside the grid.
int proj_paint_bucket_at(const ProjectionPaintState *ps, const float co[2])
{
  const float x = bucket_place(co[0], ps->screen_min[0], ps->screen_size[0], ps->bucket_cols);
  const float y = bucket_place(co[1], ps->screen_min[1], ps->screen_size[1], ps->bucket_rows);
  /* Far enough off to lie in no bucket, and past what the index sum below holds. */
  constexpr float far = float(1 << 20);
  // The negated form also rejects NaN, for which both comparisons are false. Checking here, before
  // the casts, keeps them within the range of int.
  if (!(std::fabs(x) < far && std::fabs(y) < far)) {
    return -1;
  }
  const int index = int(y) * ps->bucket_cols + int(x);
  if (index < 0 || index >= ps->bucket_cols * ps->bucket_rows) {
    return -1;
  }
  return index;
}

/* Whether the bucket meets the circle of squared radius radius_sq around p. */
static bool bucket_meets_circle(float radius_sq, const float p[2], const float bounds[4])
{
  // A bucket that spans the centre's column or row is accepted without measuring a distance, so
  // the corner calculation below deals just with buckets diagonal to the centre.
  if ((bounds[0] <= p[0] && bounds[1] >= p[0]) || (bounds[2] <= p[1] && bounds[3] >= p[1])) {
    return true;
  }
  // For a diagonal bucket the nearest point is a corner. With a centre at (10, 10) and a bucket
  // from 14 to 20 in x and 13 to 20 in y, that corner is (14, 13), with a squared distance of 16 +
  // 9 = 25.
  const float x = p[0] < bounds[0] ? bounds[0] : bounds[1];
  const float y = p[1] < bounds[2] ? bounds[2] : bounds[3];
  const float dx = p[0] - x, dy = p[1] - y;
  return dx * dx + dy * dy < radius_sq;
}

// Prepares one painting pass at mval by listing the buckets it visits. It writes shared state
// without a lock, so it must finish before threads start calling proj_paint_bucket_iter_next.
int proj_paint_bucket_iter_init(ProjectionPaintState *ps, const float mval[2])
{
  if (ps->source == PROJ_SRC_VIEW) {
    const float half = ps->brush ? ps->brush->size * 0.5f : 0.0f;
    const float min[2] = {mval[0] - half, mval[1] - half};
    const float max[2] = {mval[0] + half, mval[1] + half};
    proj_paint_bucket_range(ps, min, max, ps->bucket_min, ps->bucket_max);
    if (ps->bucket_min[0] == ps->bucket_max[0] || ps->bucket_min[1] == ps->bucket_max[1]) {
      // Returning 0 leaves pass_count and pass_next as the previous pass left them, so the caller
      // must not go on to iterate.
      return 0;
    }
  }
  else {
    // When projecting from an image the pass covers the whole grid, and mval plays no part.
    ps->bucket_min[0] = ps->bucket_min[1] = 0;
    ps->bucket_max[0] = ps->bucket_cols;
    ps->bucket_max[1] = ps->bucket_rows;
  }
  ps->bucket_next[0] = ps->bucket_min[0];
  ps->bucket_next[1] = ps->bucket_min[1];
  /* List the buckets the pass paints now, row by row, so that the painting threads take them
   * one after another without waiting for each other on a lock. */
  if (ps->pass_buckets == nullptr) {
    // Allocated on the first pass and kept until proj_paint_end. It has room for the whole grid,
    // so later passes reuse it whatever region they cover.
    ps->pass_buckets = static_cast<int *>(MEM_alloc_block(
        sizeof(int) * std::max(ps->bucket_cols * ps->bucket_rows, 1), "paint-passBuckets"));
  }
  const float size = ps->brush ? float(ps->brush->size) : 0.0f;
  ps->pass_count = 0;
  ps->pass_next = 0;
  for (int y = ps->bucket_min[1]; y < ps->bucket_max[1]; y++) {
    for (int x = ps->bucket_min[0]; x < ps->bucket_max[0]; x++) {
      float bounds[4];
      proj_paint_bucket_bounds(ps, x, y, bounds);
      if (ps->source != PROJ_SRC_VIEW || bucket_meets_circle(size * size, mval, bounds)) {
        ps->pass_buckets[ps->pass_count++] = x + y * ps->bucket_cols;
      }
    }
  }
  return 1;
}

int proj_paint_bucket_iter_next(ProjectionPaintState *ps, float bucket_bounds[4],
                                int *bucket_index, const float /*mval*/[2])
{
  /* the pass's buckets were listed by the init; each is handed out once */
  const int i = std::atomic_ref<int>(ps->pass_next).fetch_add(1, std::memory_order_relaxed);
  // The counter keeps growing when threads ask for more after the list has run out, so it can
  // exceed pass_count; the comparison has to be >= and not ==. Relaxed ordering is enough because
  // the counter just hands out distinct numbers and the list does not change during the pass.
  if (i >= ps->pass_count) {
    return 0;
  }
  *bucket_index = ps->pass_buckets[i];
  // Undoes the x + y * bucket_cols packing: with 80 columns, index 165 is column 5 of row 2.
  proj_paint_bucket_bounds(ps, *bucket_index % ps->bucket_cols, *bucket_index / ps->bucket_cols,
                           bucket_bounds);
  return 1;
}

// Reads the view stored with an image as an ID property. Returns 0 and leaves r_view_data
// untouched when the image is null, the property is absent, or its type or length is not as
// expected.
int proj_paint_view_data_get(Image *ima, float r_view_data[35])
{
  IDProperty *group = ima ? IDP_id_properties_get(&ima->id, 0) : nullptr;
  IDProperty *prop = group ? IDP_group_find_by_name(group, "view_data") : nullptr;
  if (prop == nullptr || prop->type != IDP_ARRAY ||
      (prop->subtype != IDP_FLOAT && prop->subtype != IDP_DOUBLE) ||
      prop->len != PROJ_VIEW_DATA_SIZE || prop->data.pointer == nullptr)
  {
    return 0;
  }
  /* A script's numbers are stored as doubles: a view written from a script is one too. */
  if (prop->subtype == IDP_DOUBLE) {
    const double *values = static_cast<const double *>(prop->data.pointer);
    for (int i = 0; i < PROJ_VIEW_DATA_SIZE; i++) {
      r_view_data[i] = float(values[i]);
    }
    return 1;
  }
  memcpy(r_view_data, prop->data.pointer, sizeof(float) * PROJ_VIEW_DATA_SIZE);
  return 1;
}

static void *uv_layer_data(DerivedMesh *dm, int index)
{
  // The layer lookups can yield a negative index; it is turned into null here so that callers test
  // one thing.
  return index >= 0 ? dm->faceData.layers[index].data : nullptr;
}

/* The matrices of the projection: project_matrix, the view matrices, clip range and target
 * size. 0 when the source gives none. */
static int proj_paint_matrices(ProjectionPaintState *ps, float viewinv[4][4])
{
  Object *ob = ps->object;
  float viewmat[4][4], winmat[4][4];
  if (ps->source == PROJ_SRC_VIEW) {
    RegionView3D *rv3d = ps->view_region_data;
    if (rv3d == nullptr || ps->region == nullptr) {
      return 0;
    }
    ps->target_w = ps->region->winx;
    ps->target_h = ps->region->winy;
    QVI_m4_copy(viewmat, rv3d->viewmat);
    QVI_m4_copy(viewinv, rv3d->viewinv);
    // project_matrix takes object-space points straight to clip space, so the mesh vertices are
    // not transformed to world space first.
    QVI_m4_mul(ps->project_matrix, ob->obmat, rv3d->persmat);
    ps->orthographic =
        short(ED_view3d_clip_range_get(ps->view, rv3d, &ps->clipsta, &ps->clipend) != 0);
    if (ps->orthographic) {
      // Scales the clip distances so that they lie 2 apart, the depth of the clip-space cube: -500
      // and 500 give a scale of 0.002 and become -1 and 1.
      const float scale = 2.0f / (ps->clipend - ps->clipsta);
      ps->clipsta *= scale;
      ps->clipend *= scale;
    }
    return 1;
  }
  if (ps->source_ibuf == nullptr) {
    return 0;
  }
  ps->target_w = ps->source_ibuf->width;
  ps->target_h = ps->source_ibuf->height;
  if (ps->source == PROJ_SRC_IMAGE_VIEW) {
    float view_data[PROJ_VIEW_DATA_SIZE];
    if (!proj_paint_view_data_get(ps->source_image, view_data)) {
      return 0;
    }
    // Layout of the 35 stored numbers: 0 to 15 the window matrix, 16 to 31 the view matrix, 32 and
    // 33 the clip distances, and 34 non-zero for an orthographic view.
    memcpy(winmat, view_data, sizeof(winmat));
    memcpy(viewmat, view_data + 16, sizeof(viewmat));
    ps->clipsta = view_data[32];
    ps->clipend = view_data[33];
    ps->orthographic = view_data[34] != 0.0f;
    QVI_m4_invert(viewinv, viewmat);
  }
  else {
    Object *camera = ps->scene ? ps->scene->camera : nullptr;
    if (camera == nullptr) {
      return 0;
    }
    QVI_m4_copy(viewinv, camera->obmat);
    // Drops any scale on the camera object, so that scaling the camera does not scale the
    // projected view.
    QVI_m4_normalize_axes(viewinv);
    QVI_m4_invert(viewmat, viewinv);
    rctf viewplane;
    float lens, ycor, dx, dy;
    QKE_object_camera_view_params(&ps->scene->r, camera, ps->target_w, ps->target_h, 0, winmat,
                                  &viewplane, &ps->clipsta, &ps->clipend, &lens, &ycor, &dx, &dy);
    ps->orthographic = (ps->scene->r.mode & 0x8) != 0;
  }
  QVI_m4_mul_chain(ps->project_matrix, winmat, viewmat, ob->obmat);
  return 1;
}

// Fills screenVerts with pixel x and y, depth, and the clip-space w, then derives the screen
// rectangle that the bucket grid divides. The w is kept because proj_paint_screen_weights needs it
// to correct for perspective.
static void proj_paint_screen_coords(ProjectionPaintState *ps)
{
  const float half_w = ps->target_w * 0.5f, half_h = ps->target_h * 0.5f;
  ps->screenVerts = static_cast<float(*)[4]>(MEM_alloc_block(
      sizeof(float[4]) * std::max(ps->vert_count, 1), "ProjectPaint ScreenVerts"));
  ps->screen_min[0] = ps->screen_min[1] = FLT_MAX;
  ps->screen_max[0] = ps->screen_max[1] = -FLT_MAX;
  for (int i = 0; i < ps->vert_count; i++) {
    float *sv = ps->screenVerts[i];
    const float co[4] = {ps->verts[i].co[0], ps->verts[i].co[1], ps->verts[i].co[2], 1.0f};
    QVI_m4_transform_v4_to(sv, ps->project_matrix, co);
    if (ps->orthographic) {
      // Maps -1 to 1 onto the target size: on a target 800 wide, -1 becomes 0, 0 becomes 400 and
      // 0.5 becomes 600.
      sv[0] = half_w + half_w * sv[0];
      sv[1] = half_h + half_h * sv[1];
    }
    else if (sv[3] > ps->clipsta) {
      const float w = sv[3];
      sv[0] = half_w + half_w * sv[0] / w;
      sv[1] = half_h + half_h * sv[1] / w;
      sv[2] = sv[2] / w;
    }
    else {
      // FLT_MAX in x is the mark that proj_paint_face_visible looks for. The continue keeps this
      // vertex out of the min and max, which it would otherwise stretch to FLT_MAX.
      sv[0] = FLT_MAX; /* behind the near clip */
      continue;
    }
    for (int k = 0; k < 2; k++) {
      ps->screen_min[k] = std::min(ps->screen_min[k], sv[k]);
      ps->screen_max[k] = std::max(ps->screen_max[k], sv[k]);
    }
  }
  // A margin of a millionth of the extent on each side, so that vertices on the very edge of the
  // mesh's bounds do not sit exactly on the border of the grid.
  const float margin[2] = {(ps->screen_max[0] - ps->screen_min[0]) * 1e-6f,
                           (ps->screen_max[1] - ps->screen_min[1]) * 1e-6f};
  const float target[2] = {float(ps->target_w), float(ps->target_h)};
  const float size = ps->brush ? float(ps->brush->size) : 0.0f;
  for (int k = 0; k < 2; k++) {
    if (ps->source == PROJ_SRC_VIEW) {
      // Limits the grid to the region plus one brush size, so a close-up of a large mesh does not
      // spread the buckets over unseen area while a brush centred just outside can still reach in.
      // If no vertex was projected, min and max end up swapped: with a target of 800 and a brush
      // of 50 they are 850 and -50, and the negative size yields the minimum bucket count.
      ps->screen_min[k] = std::clamp(ps->screen_min[k] - margin[k], -size, target[k] + size);
      ps->screen_max[k] = std::clamp(ps->screen_max[k] + margin[k], -size, target[k] + size);
    }
    else {
      // An image source uses its whole area, whatever part of it the mesh covers.
      ps->screen_min[k] = 0.0f;
      ps->screen_max[k] = target[k];
    }
    ps->screen_size[k] = ps->screen_max[k] - ps->screen_min[k];
  }
}

// Flags vertices whose normal turns away from the viewer by normal_angle or more. proj_paint_begin
// calls it just when culling and falloff are both on, so vertFlags stays unallocated otherwise and
// must be read under the same two conditions.
static void proj_paint_cull_vertices(ProjectionPaintState *ps)
{
  ps->vertFlags = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(std::max(ps->vert_count, 1), "paint-vertFlags"));
  for (int i = 0; i < ps->vert_count; i++) {
    const MVert *mv = &ps->verts[i];
    // Normals are stored as shorts with 32767 standing for 1.0. The division brings them near unit
    // length and the normalize below removes the rounding error.
    float no[3] = {mv->no[0] / 32767.0f, mv->no[1] / 32767.0f, mv->no[2] / 32767.0f};
    float view[3];
    if (ps->orthographic) {
      QVI_v3_copy(view, ps->view_dir);
    }
    else {
      // In perspective the direction towards the viewer differs per vertex. Both view_pos and the
      // vertices are in object space, so no transform is needed.
      view[0] = ps->view_pos[0] - mv->co[0];
      view[1] = ps->view_pos[1] - mv->co[1];
      view[2] = ps->view_pos[2] - mv->co[2];
      QVI_v3_normalize(view);
    }
    QVI_v3_normalize(no);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN, hence the clamp.
    const float angle = std::acos(std::clamp(QVI_v3_dot(no, view), -1.0f, 1.0f));
    if (angle >= ps->normal_angle) {
      ps->vertFlags[i] |= PROJ_VERT_CULL;
    }
  }
}

/* Whether face f can be painted at all, before its image is known. */
static bool proj_paint_face_visible(const ProjectionPaintState *ps, const Mesh *me, int f)
{
  const MFace *mf = &ps->faces[f];
  const int corners = mf->v4 ? 4 : 3;
  const int vi[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  if ((me->editflag & ME_EDIT_PAINT_MASK) && !(mf->flag & 0x2)) {
    return false;
  }
  if (!ps->orthographic) {
    for (int i = 0; i < corners; i++) {
      // One corner behind the near clip rejects the whole face, since that corner has no usable
      // screen position.
      if (ps->screenVerts[vi[i]][0] == FLT_MAX) {
        return false;
      }
    }
  }
  /* all corners beyond one edge of the screen rectangle */
  for (int k = 0; k < 2; k++) {
    bool below = true, above = true;
    for (int i = 0; i < corners; i++) {
      below = below && ps->screenVerts[vi[i]][k] < ps->screen_min[k];
      above = above && ps->screenVerts[vi[i]][k] > ps->screen_max[k];
    }
    // A face is dropped when its corners all lie beyond the same edge. One that passes may still
    // miss the rectangle near a corner; the bucket test settles that later.
    if (below || above) {
      return false;
    }
  }
  if (ps->use_backface_cull) {
    if (ps->use_normal_falloff) {
      bool all = true;
      for (int i = 0; i < corners; i++) {
        // With falloff, a face goes just when its corners are all culled. A face that is partly
        // turned away stays, and proj_paint_pixel_mask fades or rejects its pixels one at a time.
        all = all && (ps->vertFlags[vi[i]] & PROJ_VERT_CULL);
      }
      if (all) {
        return false;
      }
    }
    else {
      const float *v1 = ps->screenVerts[vi[0]], *v2 = ps->screenVerts[vi[1]],
                  *v3 = ps->screenVerts[vi[2]];
      // Twice the signed screen area of the first three corners. (0,0), (1,0), (0,1) gives +1, so
      // counter-clockwise faces stay and clockwise ones are hidden; a zero area is kept.
      if ((v2[1] - v3[1]) * (v1[0] - v3[0]) - (v2[0] - v3[0]) * (v1[1] - v3[1]) < 0.0f) {
        return false;
      }
    }
  }
  return true;
}

static void side_images_collect(ProjectionPaintState *ps);

// Sets up a stroke in dependency order: mesh and UV layers, matrices, screen positions, bucket
// grid, arenas, vertex culling, then faces into buckets with their images. The settings and the
// source fields must be filled in beforehand. It reports nothing; on failure mesh_eval is left
// null.
void proj_paint_begin(ProjectionPaintState *ps)
{
  Object *ob = ps->object;
  Mesh *me = ob ? static_cast<Mesh *>(ob->data) : nullptr;
  if (me == nullptr) {
    return;
  }
  if (ps->source == PROJ_SRC_VIEW && ps->view_region_data) {
    ED_view3d_clipping_local_update(ps->view_region_data, ob->obmat);
  }
  // The UV faces have to be requested explicitly, because the check below gives up on a mesh
  // without them.
  const CustomDataMask mask = CD_MASK_OF(CDMTFace) |
                              (ps->view ? CustomDataMask(ps->view->customdata_mask) : 0);
  DerivedMesh *dm = nullptr;
  if (ps->source == PROJ_SRC_IMAGE_CAM) {
    dm = QKE_mesh_render_derived(ps->scene, ob, mask);
    ps->mesh_owned = 1;
  }
  else if (ob->derivedFinal && CustomData_has_layer_type(&ob->derivedFinal->faceData, CDMTFace)) {
    // This mesh belongs to the object, so mesh_owned is not set and proj_paint_end does not
    // release it. The meshes obtained in the other two branches are released there.
    dm = ob->derivedFinal;
  }
  else {
    dm = QKE_object_final_derived(ps->scene, ob, mask);
    ps->mesh_owned = 1;
  }
  if (dm == nullptr || !CustomData_has_layer_type(&dm->faceData, CDMTFace)) {
    if (dm && ps->mesh_owned) {
      dm->release(dm);
    }
    ps->mesh_owned = 0;
    return;
  }
  ps->mesh_eval = dm;
  ps->vert_count = dm->vertCount(dm);
  ps->face_count = dm->faceCount(dm);
  /* meshes that compute their arrays on request hand out copies */
  ps->verts = dm->kind ? dm->dupVertArray(dm) : dm->vertArray(dm);
  // When kind is non-zero, verts and faces are private copies. proj_paint_end makes the same test
  // on kind to decide whether to free them, so the two places must change together.
  ps->faces = dm->kind ? dm->dupFaceArray(dm) : dm->faceArray(dm);
  ps->face_uvs = static_cast<MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  const int active = CustomData_index_of_active_layer(&dm->faceData, CDMTFace);
  if (ps->use_clone_layer) {
    const int clone = CustomData_index_of_clone_layer(&dm->faceData, CDMTFace);
    // A clone layer that is also the active layer counts as none, since the source and the target
    // would be the same UVs. The stencil layer below follows the same rule.
    ps->clone_uvs = clone != active ? static_cast<MTFace *>(uv_layer_data(dm, clone)) : nullptr;
    if (ps->clone_uvs == nullptr) {
      ps->use_clone_layer = 0;
      printf("ACK!\n");
    }
  }
  if (ps->use_stencil_layer) {
    const int stencil = CustomData_index_of_mask_layer(&dm->faceData, CDMTFace);
    ps->stencil_uvs = stencil != active ? static_cast<MTFace *>(uv_layer_data(dm, stencil)) :
                                          nullptr;
    if (ps->stencil_uvs == nullptr) {
      ps->use_stencil_layer = 0;
    }
  }

  float viewinv[4][4], obinv[4][4];
  QVI_m4_invert(obinv, ob->obmat);
  if (!proj_paint_matrices(ps, viewinv)) {
    // mesh_eval and possibly copied arrays exist by now, so the full teardown runs here, whereas
    // the earlier return had just the mesh to release.
    proj_paint_end(ps);
    return;
  }
  // The view's +Z axis points towards the viewer. It is carried to world space and then to object
  // space, so that a surface facing the viewer has a normal at angle 0 to it.
  float view_dir[3] = {0.0f, 0.0f, 1.0f};
  QVI_m4_transform_direction(viewinv, view_dir);
  QVI_m4_transform_direction(obinv, view_dir);
  QVI_v3_normalize(view_dir);
  QVI_v3_copy(ps->view_dir, view_dir);
  QVI_m4_transform_point_to(ps->view_pos, obinv, viewinv[3]);

  proj_paint_screen_coords(ps);
  // Without a brush a size of 1 stands in, which gives quarter-pixel buckets until the maximum
  // count applies.
  const int size = ps->brush ? ps->brush->size : 1;
  ps->bucket_cols = proj_paint_bucket_count(ps->screen_size[0], size);
  ps->bucket_rows = proj_paint_bucket_count(ps->screen_size[1], size);
  proj_paint_grid_alloc(ps);

  ps->thread_count = (ps->scene && (ps->scene->r.mode & 0x80000)) ?
                         std::clamp(int(ps->scene->r.threads), 1, QVI_MAX_THREADS) :
                         QVI_threads_cpu_count();
  ps->thread_count = std::clamp(ps->thread_count, 1, QVI_MAX_THREADS);
  // One arena per thread, because proj_paint_pixel_new allocates from the arena of its own thread
  // without a lock.
  for (int i = 1; i < ps->thread_count; i++) {
    ps->arenas[i] = QVI_memarena_create(1 << 16, "project paint arena");
  }
  // Must run before the face loop, where proj_paint_face_visible reads vertFlags.
  if (ps->use_backface_cull && ps->use_normal_falloff) {
    proj_paint_cull_vertices(ps);
  }

  /* images in order of discovery; a face without an image buffer is never painted */
  std::vector<Image *> images;
  std::vector<ImBuf *> buffers;
  Image *last_image = nullptr;
  for (int f = 0; f < ps->face_count; f++) {
    const MFace *mf = &ps->faces[f];
    // Done before the visibility test on purpose: a visible face may border a hidden or imageless
    // one, and the seam search has to find that neighbour.
    if (ps->seam_bleed > 0.0f) {
      const int vi[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
      for (int i = 0; i < (mf->v4 ? 4 : 3); i++) {
        QVI_linknode_prepend_arena(&ps->vertFaces[vi[i]], reinterpret_cast<void *>(intptr_t(f)),
                                   ps->arenas[0]);
      }
    }
    Image *tpage = ps->face_uvs[f].tpage;
    if (tpage == nullptr || !proj_paint_face_visible(ps, me, f)) {
      continue;
    }
    // Neighbouring faces often share an image, so remembering the last accepted one avoids a
    // search for most of them.
    if (tpage != last_image) {
      if (std::find(images.begin(), images.end(), tpage) == images.end()) {
        ImBuf *ibuf = QKE_image_get_buffer(tpage, nullptr);
        if (ibuf == nullptr || (ibuf->byte_pixels == nullptr && ibuf->float_pixels == nullptr)) {
          // last_image is left alone here, so the next face with this image is looked up again and
          // not accepted by the shortcut above.
          continue;
        }
        images.push_back(tpage);
        buffers.push_back(ibuf);
      }
      last_image = tpage;
    }
    proj_paint_face_to_buckets(ps, f);
  }

  ps->image_count = int(images.size());
  // The image records and their redraw cells live in arena 0 and vanish with it. undo_tiles is a
  // separate heap block and has to be freed per image.
  ps->images = static_cast<ProjectionPaintImage *>(QVI_memarena_take(
      ps->arenas[0], sizeof(ProjectionPaintImage) * std::max(ps->image_count, 1)));
  for (int i = 0; i < ps->image_count; i++) {
    ProjectionPaintImage *pi = &ps->images[i];
    pi->image = images[i];
    pi->ibuf = buffers[i];
    pi->redraw_cells = static_cast<PaintRedrawCell *>(
        QVI_memarena_take(ps->arenas[0], sizeof(PaintRedrawCell) * PROJ_REDRAW_CELLS));
    memset(pi->redraw_cells, 0, sizeof(PaintRedrawCell) * PROJ_REDRAW_CELLS);
    pi->undo_tiles = nullptr;
    pi->touched = 0;
  }
  side_images_collect(ps);
  ps->pixel_owners = static_cast<int ***>(
      MEM_alloc_block_zeroed(sizeof(int **) * std::max(ps->image_count, 1), "paint-pixelOwners"));
  for (int i = 0; i < ps->image_count; i++) {
    const ImBuf *ibuf = ps->images[i].ibuf;
    const size_t tiles = size_t(IMAPAINT_TILE_NUMBER(ibuf->width)) *
                         IMAPAINT_TILE_NUMBER(ibuf->height);
    /* the tiles, then the blocks they were cut from */
    ps->pixel_owners[i] = static_cast<int **>(
        MEM_alloc_block_zeroed(sizeof(int *) * tiles * 2, "paint-pixelOwners"));
  }
}

static float uv_wrapped(float v)
{
  // Keeps the fractional part, counted upwards from the floor: 1.25 gives 0.25 and -0.25 gives
  // 0.75. A tiny negative such as -1e-9 rounds to 1.0 in float, so the result can reach 1.
  return v - std::floor(v);
}

/* The buffer of a UV face's image when it has pixels. The painting threads find it among the
 * buffers the stroke looked up when it began, never through the image (which records its use). */
static ImBuf *face_image_buffer(const ProjectionPaintState *ps, const MTFace *tf)
{
  if (tf->tpage == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < ps->image_count; i++) {
    if (ps->images[i].image == tf->tpage) {
      return ps->images[i].ibuf;
    }
  }
  // A null stored here is a valid answer: the image was looked up at the start and had no pixels.
  for (int i = 0; i < ps->side_image_count; i++) {
    if (ps->side_images[i] == tf->tpage) {
      return ps->side_ibufs[i];
    }
  }
  ImBuf *ibuf = QKE_image_get_buffer(tf->tpage, nullptr);
  if (ibuf == nullptr || (ibuf->byte_pixels == nullptr && ibuf->float_pixels == nullptr)) {
    return nullptr;
  }
  return ibuf;
}

/* The buffers of the clone and stencil layers' images, looked up once for the threads. */
static void side_images_collect(ProjectionPaintState *ps)
{
  const MTFace *layers[2] = {ps->use_clone_layer ? ps->clone_uvs : nullptr,
                             ps->use_stencil_layer ? ps->stencil_uvs : nullptr};
  std::vector<Image *> images;
  std::vector<ImBuf *> buffers;
  for (const MTFace *layer : layers) {
    for (int f = 0; layer && f < ps->face_count; f++) {
      Image *ima = layer[f].tpage;
      if (ima == nullptr || std::find(images.begin(), images.end(), ima) != images.end()) {
        continue;
      }
      ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
      // Images without pixels are listed too, with a null buffer, so that one lookup per image is
      // enough and the threads get their answer from the list.
      images.push_back(ima);
      buffers.push_back(
          ibuf && (ibuf->byte_pixels || ibuf->float_pixels) ? ibuf : nullptr);
    }
  }
  ps->side_image_count = int(images.size());
  if (images.empty()) {
    return;
  }
  ps->side_images = static_cast<Image **>(
      QVI_memarena_take(ps->arenas[0], sizeof(Image *) * images.size()));
  ps->side_ibufs = static_cast<ImBuf **>(
      QVI_memarena_take(ps->arenas[0], sizeof(ImBuf *) * images.size()));
  std::copy(images.begin(), images.end(), ps->side_images);
  std::copy(buffers.begin(), buffers.end(), ps->side_ibufs);
}

/* The UV at weights w of a face's side (0 corners 1 2 3, 1 corners 1 3 4). */
static void face_side_uv(const MTFace *tf, int side, const float w[3], float r_uv[2])
{
  // The same corner order in which proj_paint_pick_face gives its weights. For side 1, weights
  // (0.5, 0, 0.5) average corners 0 and 3.
  const int corner[3] = {0, side ? 2 : 1, side ? 3 : 2};
  r_uv[0] = r_uv[1] = 0.0f;
  for (int i = 0; i < 3; i++) {
    r_uv[0] += w[i] * tf->uv[corner[i]][0];
    r_uv[1] += w[i] * tf->uv[corner[i]][1];
  }
}

static bool uvs_match(const float a[2], const float b[2])
{
  // Compares positions after wrapping, so UVs that are whole tiles apart, such as 0.25 and 1.25,
  // count as the same place in a repeating image.
  return std::fabs(uv_wrapped(a[0]) - uv_wrapped(b[0])) < PROJ_SEAM_UV_LIMIT &&
         std::fabs(uv_wrapped(a[1]) - uv_wrapped(b[1])) < PROJ_SEAM_UV_LIMIT;
}

static int face_corner_of(const MFace *mf, int vert)
{
  const int vi[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  for (int i = 0; i < (mf->v4 ? 4 : 3); i++) {
    if (vi[i] == vert) {
      return i;
    }
  }
  return -1;
}

/* The edge of a face joining corners a and b: the lower one, or the wrapping edge. */
static int face_edge_of(const MFace *mf, int a, int b)
{
  const int lo = std::min(a, b), hi = std::max(a, b);
  // Corners 1 and 2 give edge 1. The pair that closes the loop is 0 and 2 in a triangle, giving
  // edge 2, and 0 and 3 in a quad, giving edge 3.
  return hi == lo + 1 ? lo : (mf->v4 ? 3 : 2);
}

// Decides for each edge of a face whether it is a seam and returns the flags. The low four bits
// mean seam, the high four mean known not to be one, and an edge with neither is undecided: edge 2
// is recorded as 4 or as 64. Needs the tables that exist just when seam_bleed is above zero.
unsigned char proj_paint_face_seams_compute(ProjectionPaintState *ps, int face)
{
  const bool locked = ps->thread_count > 1;
  // The function also writes the flags of neighbouring faces, which another thread may be working
  // on, so the read, search and write happen under one lock. A single thread skips it.
  if (locked) {
    QVI_threads_lock_global(QVI_LOCK_GENERAL);
  }
  const MFace *mf = &ps->faces[face];
  const int corners = mf->v4 ? 4 : 3;
  const int vi[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  for (int e = corners - 1; e >= 0; e--) {
    // Already decided, perhaps while a neighbour was being computed.
    if (ps->faceSeamFlags[face] & ((1 << e) | (16 << e))) {
      continue;
    }
    const int c1 = e, c2 = (e + 1) % corners;
    int other = -1, oc1 = -1, oc2 = -1;
    // Any other face around the first vertex that also contains the second shares the edge. The
    // search stops at the first match, so where more than two faces meet on an edge just one of
    // them is compared.
    for (LinkNode *n = ps->vertFaces[vi[c1]]; n; n = n->next) {
      const int g = int(intptr_t(n->value));
      if (g == face) {
        continue;
      }
      const int k2 = face_corner_of(&ps->faces[g], vi[c2]);
      if (k2 != -1) {
        other = g;
        oc1 = face_corner_of(&ps->faces[g], vi[c1]);
        oc2 = k2;
        break;
      }
    }
    // An edge without a neighbour is a border of the mesh and stays a seam.
    bool seam = true;
    if (other != -1) {
      const MTFace *tf = &ps->face_uvs[face], *otf = &ps->face_uvs[other];
      // Without a seam, both faces use the same image and both ends of the edge lie at the same
      // UV. Corners are matched by vertex, since the neighbour usually runs along the edge in the
      // opposite direction.
      seam = tf->tpage != otf->tpage || !uvs_match(tf->uv[c1], otf->uv[oc1]) ||
             !uvs_match(tf->uv[c2], otf->uv[oc2]);
    }
    const unsigned char bit = seam ? 1 : 16;
    ps->faceSeamFlags[face] |= bit << e;
    if (other != -1) {
      // The answer is the same seen from the other face, so storing it there saves that face the
      // search.
      ps->faceSeamFlags[other] |= bit << face_edge_of(&ps->faces[other], oc1, oc2);
    }
  }
  const unsigned char flags = ps->faceSeamFlags[face];
  if (locked) {
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  }
  return flags;
}

static int proj_paint_face_sample(const ProjectionPaintState *ps, const MTFace *tf, int side,
                                  const float w[3], float *r_f, unsigned char *r_b);

// How strongly a pixel may be painted, from 0 for not at all up to 1. The stencil comes first
// because a zero from it makes the normal calculation unnecessary.
float proj_paint_pixel_mask(const ProjectionPaintState *ps, int face, int side, const float w[3])
{
  const MFace *mf = &ps->faces[face];
  /* side 0: corners 1 2 3; side 1: corners 1 3 4 */
  const int corner[3] = {0, side ? 2 : 1, side ? 3 : 2};
  const int vi[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  float mask = 1.0f;
  if (ps->use_stencil_layer) {
    const MTFace *tf = &ps->stencil_uvs[face];
    const ImBuf *ibuf = face_image_buffer(ps, tf);
    if (ibuf == nullptr) {
      // With a stencil layer in use, a face whose stencil image has no pixels is not painted.
      return 0.0f;
    }
    float value;
    if (ibuf->float_pixels) {
      float rgba[4];
      proj_paint_face_sample(ps, tf, side, w, rgba, nullptr);
      value = (rgba[0] + rgba[1] + rgba[2]) / 3.0f * rgba[3];
    }
    else {
      unsigned char rgba[4];
      proj_paint_face_sample(ps, tf, side, w, nullptr, rgba);
      /* 768 and 256, so that white stays just below a full mask */
      value = (rgba[0] + rgba[1] + rgba[2]) / 768.0f * (rgba[3] / 256.0f);
    }
    // By default bright stencil areas block paint. Opaque white in a byte image has the value
    // 765/768 * 255/256, about 0.992, leaving a mask of 0.008; in a float image it is exactly 1
    // and leaves 0.
    mask = ps->invert_stencil ? value : 1.0f - value;
    if (mask == 0.0f) {
      return 0.0f;
    }
  }
  if (ps->use_normal_falloff) {
    float no[3] = {0, 0, 0}, co[3] = {0, 0, 0};
    // Normal and position are blended with the pixel's weights, so the falloff varies smoothly
    // across a face. The normal needs no division by 32767 because it is normalized afterwards.
    for (int i = 0; i < 3; i++) {
      const MVert *mv = &ps->verts[vi[corner[i]]];
      for (int k = 0; k < 3; k++) {
        no[k] += w[i] * mv->no[k];
        co[k] += w[i] * mv->co[k];
      }
    }
    QVI_v3_normalize(no);
    float view[3];
    if (ps->orthographic) {
      QVI_v3_copy(view, ps->view_dir);
    }
    else {
      view[0] = ps->view_pos[0] - co[0];
      view[1] = ps->view_pos[1] - co[1];
      view[2] = ps->view_pos[2] - co[2];
      QVI_v3_normalize(view);
    }
    const float angle = std::acos(std::clamp(QVI_v3_dot(no, view), -1.0f, 1.0f));
    if (angle >= ps->normal_angle) {
      return 0.0f;
    }
    // Linear fade between the two angles: from 80 to 85 degrees, a pixel at 82 keeps (85 - 82) / 5
    // = 0.6 of its mask.
    if (angle > ps->normal_angle_inner) {
      mask *= (ps->normal_angle - angle) / ps->normal_angle_range;
    }
  }
  return mask;
}

/* The factor that keeps a pushed-out corner at the bleed distance from both its edges. */
static float seam_corner_factor(const float in[2], const float out[2])
{
  const float dot = std::clamp(in[0] * out[0] + in[1] * out[1], -1.0f, 1.0f);
  const float a = std::acos(dot) * float(M_PI / 180.0);
  return a < 1e-8f ? 1.0f : std::fabs(1.0f / std::cos(a));
}

// Pushes the corners of a UV face outwards so that paint bleeds over its seams. For a triangle the
// fourth entry of r_seam_uvs is not written.
void proj_paint_seam_uvs_outset(float r_seam_uvs[4][2], const float uvs[4][2], int is_quad,
                                float seam_bleed, int width, int height)
{
  const int corners = is_quad ? 4 : 3;
  float p[4][2], dir[4][2];
  for (int i = 0; i < corners; i++) {
    // Works in pixels, so that a bleed given in pixels is the same distance in both directions
    // when the image is not square.
    p[i][0] = uvs[i][0] * width;
    p[i][1] = uvs[i][1] * height;
  }
  for (int i = 0; i < corners; i++) {
    const int j = (i + 1) % corners;
    dir[i][0] = p[j][0] - p[i][0];
    dir[i][1] = p[j][1] - p[i][1];
    const float len_sq = dir[i][0] * dir[i][0] + dir[i][1] * dir[i][1];
    if (len_sq > 1e-35f) {
      const float len = std::sqrt(len_sq);
      dir[i][0] /= len;
      dir[i][1] /= len;
    }
    else {
      // Repeated UV corners have no direction; zero avoids a division by zero, and the
      // neighbouring edge alone then decides where the corner moves.
      dir[i][0] = dir[i][1] = 0.0f;
    }
  }
  for (int i = 0; i < corners; i++) {
    const float *in = dir[(i + corners - 1) % corners], *out = dir[i];
    const float factor = seam_corner_factor(in, out);
    // At a convex corner the incoming minus the outgoing direction points outwards, whichever way
    // the face winds: (1,0) followed by (0,1) gives (1,-1). On a straight line the difference is
    // zero and the corner stays put.
    float d[2] = {in[0] - out[0], in[1] - out[1]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len > 0.0f) {
      d[0] /= len;
      d[1] /= len;
    }
    r_seam_uvs[i][0] = (p[i][0] + d[0] * seam_bleed * factor) / width;
    r_seam_uvs[i][1] = (p[i][1] + d[1] * seam_bleed * factor) / height;
  }
}

/* Screen weights of pt in the triangle of corners a, b, c, corrected for perspective. */
void proj_paint_screen_weights(const ProjectionPaintState *ps, const float *a, const float *b,
                               const float *c, const float pt[2], float w[3])
{
  QVI_v2_barycentric_weights(a, b, c, pt, w);
  if (!ps->orthographic) {
    // Screen-space weights are not linear on a surface seen in perspective; dividing by each
    // corner's w and rescaling to a sum of 1 corrects that. Weights 0.5 and 0.5 with w of 1 and 3
    // become 0.75 and 0.25, in favour of the nearer corner.
    w[0] /= a[3];
    w[1] /= b[3];
    w[2] /= c[3];
    const float sum = w[0] + w[1] + w[2];
    if (sum != 0.0f) {
      w[0] /= sum;
      w[1] /= sum;
      w[2] /= sum;
    }
    else {
      // Equal thirds keep the weights summing to 1 when the division is not possible.
      w[0] = w[1] = w[2] = 1.0f / 3.0f;
    }
  }
}

// Finds the face with the smallest depth under a screen point, looking just at the faces listed in
// the point's bucket. Returns -1 when there is none, and r_side and r_w are then left unset.
int proj_paint_pick_face(const ProjectionPaintState *ps, const float pt[2], int *r_side,
                         float r_w[3])
{
  const int bucket = proj_paint_bucket_at(ps, pt);
  if (bucket == -1) {
    return -1;
  }
  int best = -1;
  float best_depth = FLT_MAX;
  for (LinkNode *n = ps->bucketFaces[bucket]; n; n = n->next) {
    const int f = int(intptr_t(n->value));
    const MFace *mf = &ps->faces[f];
    const float *v1 = ps->screenVerts[mf->v1], *v2 = ps->screenVerts[mf->v2],
                *v3 = ps->screenVerts[mf->v3];
    const float *v4 = mf->v4 ? ps->screenVerts[mf->v4] : nullptr;
    int side;
    const float *c[3];
    // Side 0 is tried first, so a point on a quad's diagonal that passes both tests belongs to it.
    if (QVI_v2_point_in_tri(pt, v1, v2, v3)) {
      side = 0;
      c[0] = v1, c[1] = v2, c[2] = v3;
    }
    else if (v4 && QVI_v2_point_in_tri(pt, v1, v3, v4)) {
      side = 1;
      c[0] = v1, c[1] = v3, c[2] = v4;
    }
    else {
      continue;
    }
    float w[3];
    proj_paint_screen_weights(ps, c[0], c[1], c[2], pt, w);
    const float depth = w[0] * c[0][2] + w[1] * c[1][2] + w[2] * c[2][2];
    if (depth < best_depth) {
      best_depth = depth;
      best = f;
      *r_side = side;
      r_w[0] = w[0];
      r_w[1] = w[1];
      r_w[2] = w[2];
    }
  }
  return best;
}

unsigned char proj_paint_float_to_byte(float v)
{
  if (v <= 0.0f) {
    return 0;
  }
  // Values that would round to 255 or beyond are settled here, so the cast below cannot overflow a
  // byte. In between, the added half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  if (v > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  return (unsigned char)(v * 255.0f + 0.5f);
}

// Colour of the surface under a screen point, written as floats if r_rgba_f is given and as bytes
// otherwise, so one of the two must be non-null. Returns 0 with the outputs untouched when there
// is no face or no pixels.
int proj_paint_pick_color(const ProjectionPaintState *ps, const float pt[2], float *r_rgba_f,
                          unsigned char *r_rgba_b, int interpolate)
{
  int side;
  float w[3];
  const int face = proj_paint_pick_face(ps, pt, &side, w);
  if (face == -1) {
    return 0;
  }
  const MTFace *tf = &ps->face_uvs[face];
  ImBuf *ibuf = face_image_buffer(ps, tf);
  if (ibuf == nullptr) {
    return 0;
  }
  float uv[2];
  face_side_uv(tf, side, w, uv);
  float rgba_f[4];
  unsigned char rgba_b[4];
  if (interpolate) {
    // Pixel centres lie at half positions: the middle of the first pixel, u = 0.5 / width, becomes
    // x = 0. Positions down to -0.5 arise at the border, which the wrapping sampler handles.
    const float x = uv_wrapped(uv[0]) * ibuf->width - 0.5f;
    const float y = uv_wrapped(uv[1]) * ibuf->height - 0.5f;
    // Sampled in the image's own format; the loop at the end converts to the one requested.
    IMB_sample_bilinear_wrap(ibuf, ibuf->float_pixels ? nullptr : rgba_b,
                             ibuf->float_pixels ? rgba_f : nullptr, x, y);
  }
  else {
    int x = int(uv[0] * ibuf->width) % ibuf->width;
    int y = int(uv[1] * ibuf->height) % ibuf->height;
    // The % operator keeps the sign in C++, so -3 % 256 is -3 and has to be lifted to 253.
    x += x < 0 ? ibuf->width : 0;
    y += y < 0 ? ibuf->height : 0;
    const size_t index = size_t(x) + size_t(y) * ibuf->width;
    if (ibuf->float_pixels) {
      // float_pixels holds four floats per pixel, byte_pixels one packed integer, hence the factor
      // of 4 on this side alone.
      memcpy(rgba_f, ibuf->float_pixels + 4 * index, sizeof(rgba_f));
    }
    else {
      memcpy(rgba_b, ibuf->byte_pixels + index, sizeof(rgba_b));
    }
  }
  for (int k = 0; k < 4; k++) {
    if (ibuf->float_pixels) {
      if (r_rgba_f) {
        r_rgba_f[k] = rgba_f[k];
      }
      else {
        r_rgba_b[k] = proj_paint_float_to_byte(rgba_f[k]);
      }
    }
    else if (r_rgba_f) {
      r_rgba_f[k] = rgba_b[k] / 255.0f;
    }
    else {
      r_rgba_b[k] = rgba_b[k];
    }
  }
  return 1;
}

/* Bilinear sample of the image of UV face tf at the weights of side, into floats or bytes of
 * the kind asked; 0 when the face's image has no pixels. */
static int proj_paint_face_sample(const ProjectionPaintState *ps, const MTFace *tf, int side,
                                  const float w[3], float *r_f, unsigned char *r_b)
{
  ImBuf *ibuf = face_image_buffer(ps, tf);
  if (ibuf == nullptr) {
    return 0;
  }
  float uv[2];
  face_side_uv(tf, side, w, uv);
  const float x = uv_wrapped(uv[0]) * ibuf->width - 0.5f;
  const float y = uv_wrapped(uv[1]) * ibuf->height - 0.5f;
  float f[4] = {0, 0, 0, 0};
  unsigned char b[4] = {0, 0, 0, 0};
  IMB_sample_bilinear_wrap(ibuf, ibuf->float_pixels ? nullptr : b, ibuf->float_pixels ? f : nullptr,
                           x, y);
  for (int k = 0; k < 4; k++) {
    if (r_f) {
      r_f[k] = ibuf->float_pixels ? f[k] : b[k] / 255.0f;
    }
    else {
      r_b[k] = ibuf->float_pixels ? proj_paint_float_to_byte(f[k]) : b[k];
    }
  }
  return 1;
}

// Creates the record of one image pixel under the projection, with a pointer to the live pixel and
// a copy of its colour from before painting. The thread argument must be the caller's own, since
// the arena is used without a lock. The record lives until proj_paint_end.
ProjectionPaintPixel *proj_paint_pixel_new(const ProjectionPaintState *ps, int thread,
                                           ImBuf *ibuf, int x, int y, float mask, int face,
                                           int image_index, const float screen_co[2], int side,
                                           const float w[3])
{
  const bool with_clone = ps->tool == PAINT_TOOL_CLONE || ps->tool == PAINT_TOOL_SMEAR;
  // Clone and smear need a further colour per pixel, so they get the larger record. Code may cast
  // to ProjectionPaintPixelClone just for these two tools.
  const size_t size = with_clone ? sizeof(ProjectionPaintPixelClone) :
                                   sizeof(ProjectionPaintPixel);
  auto *pp = static_cast<ProjectionPaintPixel *>(QVI_memarena_take(ps->arenas[thread], size));
  memset(pp, 0, size);
  const size_t index = size_t(x) + size_t(y) * ibuf->width;
  const bool is_float = ibuf->float_pixels != nullptr;
  if (is_float) {
    pp->pixel.f = ibuf->float_pixels + 4 * index;
    memcpy(pp->orig_color.f, pp->pixel.f, sizeof(float[4]));
  }
  else {
    pp->pixel.uint = ibuf->byte_pixels + index;
    // proj_paint_undo_tiles_save later compares this copy with the live pixel, so it must be taken
    // before anything is painted here.
    pp->orig_color.uint = *pp->pixel.uint;
  }
  pp->new_color = pp->orig_color;
  pp->screen_co[0] = screen_co[0];
  pp->screen_co[1] = screen_co[1];
  // Stores 0 to 1 as 0 to 65535, truncated: 0.5 becomes 32767. A mask above 1 would not fit.
  pp->mask = (unsigned short)(mask * 65535.0f);
  pp->x = short(x);
  pp->y = short(y);
  pp->image_index = short(image_index);
  // Cell of an 8 by 8 grid over the image, numbered 0 to 63 row by row. In a 1024 by 1024 image
  // the pixel (300, 600) is in column 2 and row 4, cell 34.
  pp->redraw_cell = (unsigned char)(int(8.0f * x / ibuf->width) +
                                    8 * int(8.0f * y / ibuf->height));
  if (ps->tool == PAINT_TOOL_CLONE) {
    ProjPixelColor *clone = &reinterpret_cast<ProjectionPaintPixelClone *>(pp)->clone_color;
    int found;
    if (ps->use_clone_layer) {
      found = proj_paint_face_sample(ps, &ps->clone_uvs[face], side, w, is_float ? clone->f : nullptr,
                                     is_float ? nullptr : clone->ch);
    }
    else {
      // Without a clone layer the source is the surface seen clone_offset away on screen, which
      // may belong to a different face or image.
      const float src[2] = {screen_co[0] - ps->clone_offset[0],
                            screen_co[1] - ps->clone_offset[1]};
      found = proj_paint_pick_color(ps, src, is_float ? clone->f : nullptr,
                                    is_float ? nullptr : clone->ch, 1);
    }
    // Zero alpha marks a pixel that has nothing to clone. The memset above has already cleared the
    // colour.
    if (!found) {
      if (is_float) {
        clone->f[3] = 0.0f;
      }
      else {
        clone->ch[3] = 0;
      }
    }
  }
  return pp;
}

// Builds the undo step at the end of the stroke from the pixel records. A tile is pushed when its
// first changed pixel turns up, so tiles the stroke left alone take no memory. It reads bucketRect
// and the arenas and must therefore run before they are freed.
void proj_paint_undo_tiles_save(ProjectionPaintState *ps)
{
  // The null and zero checks matter because proj_paint_end also runs when proj_paint_begin gave up
  // before the grid or the images existed.
  if (!(QKE_userdef.uiflag & USER_GLOBALUNDO) || ps->image_count == 0 || ps->bucketRect == nullptr)
  {
    return;
  }
  for (int i = 0; i < ps->image_count; i++) {
    ProjectionPaintImage *pi = &ps->images[i];
    const size_t tiles = size_t(IMAPAINT_TILE_NUMBER(pi->ibuf->width)) *
                         IMAPAINT_TILE_NUMBER(pi->ibuf->height);
    pi->undo_tiles = static_cast<void **>(
        MEM_alloc_block_zeroed(sizeof(void *) * std::max<size_t>(tiles, 1), "paint-undoTiles"));
    pi->ibuf->owner_flags |= QKE_IMAGE_BUFFER_CHANGED;
  }
  ImBuf *scratch_float = nullptr, *scratch_byte = nullptr;
  int last_index = -1;
  ProjectionPaintImage *pi = nullptr;
  bool is_float = false;
  int tiles_across = 0;
  const int buckets = ps->bucket_cols * ps->bucket_rows;
  for (int b = 0; b < buckets; b++) {
    for (LinkNode *node = ps->bucketRect[b]; node; node = node->next) {
      const ProjectionPaintPixel *pp = static_cast<const ProjectionPaintPixel *>(node->value);
      // Records of one image tend to follow each other, so its details are fetched again just when
      // the image changes.
      if (pp->image_index != last_index) {
        last_index = pp->image_index;
        pi = &ps->images[last_index];
        is_float = pi->ibuf->float_pixels != nullptr;
        tiles_across = IMAPAINT_TILE_NUMBER(pi->ibuf->width);
      }
      // A pixel that still has its old colour needs no repair in the copied tile, and on its own
      // it is no reason to push one.
      if (is_float ? memcmp(pp->pixel.f, pp->orig_color.f, sizeof(float[4])) == 0 :
                     *pp->pixel.uint == pp->orig_color.uint)
      {
        continue;
      }
      const int tx = pp->x >> IMAPAINT_TILE_BITS, ty = pp->y >> IMAPAINT_TILE_BITS;
      // A reference into the table, so the assignment below also registers the tile for later
      // pixels.
      void *&tile = pi->undo_tiles[tx + ty * tiles_across];
      if (tile == nullptr) {
        tile = undo_image_tile_push(pi->image, pi->ibuf, is_float ? &scratch_float : &scratch_byte,
                                    tx, ty);
        if (tile == nullptr) {
          continue;
        }
      }
      /* the tile was copied after painting: put back what the pixel held before */
      const int place = IMAPAINT_TILE_PLACE(pp->x, pp->y);
      if (is_float) {
        memcpy(static_cast<float *>(tile) + place * 4, pp->orig_color.f, sizeof(float[4]));
      }
      else {
        static_cast<unsigned int *>(tile)[place] = pp->orig_color.uint;
      }
    }
  }
  IMB_imbuf_release(scratch_float);
  IMB_imbuf_release(scratch_byte);
}

// Takes the pointer by reference and clears it, so freeing the same field again does nothing.
template<typename T> static void free_block(T *&block)
{
  if (block) {
    MEM_free_block(block);
    block = nullptr;
  }
}

// Ends a stroke and releases what proj_paint_begin made, including after a partial setup. The
// order matters: the undo tiles are built from the pixel records, so that step comes before the
// blocks and arenas are freed.
void proj_paint_end(ProjectionPaintState *ps)
{
  proj_paint_workers_free(ps);
  proj_paint_undo_tiles_save(ps);
  for (int i = 0; i < ps->image_count; i++) {
    // Done before the arenas go, because the image records that hold these pointers lie in arena
    // 0.
    free_block(ps->images[i].undo_tiles);
  }
  free_block(ps->screenVerts);
  free_block(ps->bucketRect);
  free_block(ps->bucketFaces);
  free_block(ps->bucketDone);
  free_block(ps->vertFaces);
  free_block(ps->faceSeamFlags);
  free_block(ps->faceSeamUVs);
  free_block(ps->vertFlags);
  free_block(ps->pass_buckets);
  free_block(ps->pass_order);
  free_block(ps->bucketHome);
  proj_paint_pixel_owners_free(ps);
  for (MemoryArena *&arena : ps->arenas) {
    if (arena) {
      QVI_memarena_delete(arena);
      arena = nullptr;
    }
  }
  // These arrays were part of arena 0, so they are just forgotten here and not freed.
  ps->images = nullptr;
  ps->image_count = 0;
  ps->side_images = nullptr;
  ps->side_ibufs = nullptr;
  ps->side_image_count = 0;
  if (ps->mesh_eval) {
    // Before the mesh is released, because kind is read from it.
    if (ps->mesh_eval->kind) {
      free_block(ps->verts);
      free_block(ps->faces);
    }
    if (ps->mesh_owned) {
      ps->mesh_eval->release(ps->mesh_eval);
    }
    ps->mesh_eval = nullptr;
    ps->mesh_owned = 0;
  }
}
