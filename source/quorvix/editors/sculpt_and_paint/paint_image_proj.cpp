/* Projection painting setup: settings, the bucket grid that cuts the painted screen area into
 * cells a quarter of the brush wide, faces sorted into those cells, and the per-pass bucket
 * iterator. */
#include "paint_image_proj.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_paint.h"
#include "QVI_linklist.h"
#include "QVI_math_geom.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"

#include "brush_types.h"
#include "meshdata_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

static constexpr float DEG_TO_RAD = float(M_PI / 180.0);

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
  ps->use_backface_cull = (flag & IMAGEPAINT_PROJECT_BACKFACE) == 0;
  ps->use_occlusion = (flag & IMAGEPAINT_PROJECT_XRAY) == 0;
  ps->use_normal_falloff = (flag & IMAGEPAINT_PROJECT_FLAT) == 0;
  ps->use_clone_layer = ps->tool == PAINT_TOOL_CLONE && (flag & IMAGEPAINT_PROJECT_LAYER_CLONE);
  ps->use_stencil_layer = (flag & IMAGEPAINT_PROJECT_LAYER_STENCIL) != 0;
  ps->invert_stencil = (flag & IMAGEPAINT_PROJECT_LAYER_STENCIL_INV) != 0;
  ps->seam_bleed = settings->seam_bleed;

  float inner = settings->normal_angle, outer = settings->normal_angle;
  if (ps->use_normal_falloff) {
    /* the falloff runs from the set angle out to halfway to 90 degrees */
    outer = (inner + 90.0f) / 2.0f;
  }
  ps->normal_angle_inner = inner * DEG_TO_RAD;
  ps->normal_angle = outer * DEG_TO_RAD;
  ps->normal_angle_range = ps->normal_angle - ps->normal_angle_inner;
  if (ps->normal_angle_range <= 0.0f) {
    ps->use_normal_falloff = 0;
  }
}

int proj_paint_bucket_count(float extent, int brush_size)
{
  const double count = double(extent) / (double(brush_size) * 0.25);
  if (!(count > PROJ_BUCKET_MIN)) {
    return PROJ_BUCKET_MIN;
  }
  return count >= PROJ_BUCKET_MAX ? PROJ_BUCKET_MAX : int(count);
}

void proj_paint_grid_alloc(ProjectionPaintState *ps)
{
  const size_t buckets = size_t(ps->bucket_cols) * ps->bucket_rows;
  ps->bucketRect = static_cast<LinkNode **>(
      MEM_alloc_block_zeroed(sizeof(LinkNode *) * buckets, "paint-bucketRect"));
  ps->bucketFaces = static_cast<LinkNode **>(
      MEM_alloc_block_zeroed(sizeof(LinkNode *) * buckets, "paint-bucketFaces"));
  ps->bucketDone = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(buckets, "paint-bucketFaces"));
  if (ps->seam_bleed > 0.0f) {
    ps->vertFaces = static_cast<LinkNode **>(MEM_alloc_block_zeroed(
        sizeof(LinkNode *) * std::max(ps->vert_count, 1), "paint-vertFaces"));
    ps->faceSeamFlags = static_cast<unsigned char *>(
        MEM_alloc_block_zeroed(std::max(ps->face_count, 1), "paint-faceSeamFlags"));
    ps->faceSeamUVs = static_cast<float(*)[4][2]>(MEM_alloc_block(
        sizeof(float[4][2]) * std::max(ps->face_count, 1), "paint-faceSeamUVs"));
  }
  if (ps->arenas[0] == nullptr) {
    ps->arenas[0] = QVI_memarena_create(1 << 16, "project paint arena");
  }
}

static int bucket_coord(float value, float min, float size, int count)
{
  const int index = int((value - min) / size * count);
  return std::clamp(index, 0, count);
}

void proj_paint_bucket_range(const ProjectionPaintState *ps, const float min[2],
                             const float max[2], int bucket_min[2], int bucket_max[2])
{
  bucket_min[0] = bucket_coord(min[0], ps->screen_min[0], ps->screen_size[0], ps->bucket_cols);
  bucket_min[1] = bucket_coord(min[1], ps->screen_min[1], ps->screen_size[1], ps->bucket_rows);
  /* one past the last, so that a rectangle inside one bucket still covers it */
  bucket_max[0] = std::clamp(
      int((max[0] - ps->screen_min[0]) / ps->screen_size[0] * ps->bucket_cols) + 1, 0,
      ps->bucket_cols);
  bucket_max[1] = std::clamp(
      int((max[1] - ps->screen_min[1]) / ps->screen_size[1] * ps->bucket_rows) + 1, 0,
      ps->bucket_rows);
}

static void bucket_bounds_get(const ProjectionPaintState *ps, int x, int y, float bounds[4])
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

static bool face_overlaps_bucket(const ProjectionPaintState *ps, const MFace *mf,
                                 const float bounds[4])
{
  const int corners = mf->v4 ? 4 : 3;
  const float *v[4] = {ps->screenVerts[mf->v1], ps->screenVerts[mf->v2], ps->screenVerts[mf->v3],
                       mf->v4 ? ps->screenVerts[mf->v4] : nullptr};
  for (int i = 0; i < corners; i++) {
    if (point_in_bounds(bounds, v[i])) {
      return true;
    }
  }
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
      bucket_bounds_get(ps, x, y, bounds);
      if (face_overlaps_bucket(ps, mf, bounds)) {
        QVI_linknode_prepend_arena(&ps->bucketFaces[x + y * ps->bucket_cols],
                                   reinterpret_cast<void *>(intptr_t(face)), ps->arenas[0]);
        row_hit = any_hit = true;
      }
      else if (row_hit) {
        break; /* faces are convex on screen */
      }
    }
    if (!row_hit && any_hit) {
      break;
    }
  }
  if (ps->seam_bleed > 0.0f) {
    if (!mf->v4) {
      ps->faceSeamFlags[face] |= 0x80; /* a triangle has no fourth edge */
    }
    ps->faceSeamUVs[face][0][0] = FLT_MAX;
  }
}

int proj_paint_bucket_at(const ProjectionPaintState *ps, const float co[2])
{
  const int index =
      int((co[1] - ps->screen_min[1]) / ps->screen_size[1] * ps->bucket_rows) * ps->bucket_cols +
      int((co[0] - ps->screen_min[0]) / ps->screen_size[0] * ps->bucket_cols);
  if (index < 0 || index >= ps->bucket_cols * ps->bucket_rows) {
    return -1;
  }
  return index;
}

int proj_paint_bucket_iter_init(ProjectionPaintState *ps, const float mval[2])
{
  if (ps->source == PROJ_SRC_VIEW) {
    const float half = ps->brush ? ps->brush->size * 0.5f : 0.0f;
    const float min[2] = {mval[0] - half, mval[1] - half};
    const float max[2] = {mval[0] + half, mval[1] + half};
    proj_paint_bucket_range(ps, min, max, ps->bucket_min, ps->bucket_max);
    if (ps->bucket_min[0] == ps->bucket_max[0] || ps->bucket_min[1] == ps->bucket_max[1]) {
      return 0;
    }
  }
  else {
    ps->bucket_min[0] = ps->bucket_min[1] = 0;
    ps->bucket_max[0] = ps->bucket_cols;
    ps->bucket_max[1] = ps->bucket_rows;
  }
  ps->bucket_next[0] = ps->bucket_min[0];
  ps->bucket_next[1] = ps->bucket_min[1];
  return 1;
}

/* Whether the bucket meets the circle of squared radius radius_sq around p. */
static bool bucket_meets_circle(float radius_sq, const float p[2], const float bounds[4])
{
  if ((bounds[0] <= p[0] && bounds[1] >= p[0]) || (bounds[2] <= p[1] && bounds[3] >= p[1])) {
    return true;
  }
  const float x = p[0] < bounds[0] ? bounds[0] : bounds[1];
  const float y = p[1] < bounds[2] ? bounds[2] : bounds[3];
  const float dx = p[0] - x, dy = p[1] - y;
  return dx * dx + dy * dy < radius_sq;
}

int proj_paint_bucket_iter_next(ProjectionPaintState *ps, float bucket_bounds[4],
                                int *bucket_index, const float mval[2])
{
  const bool locked = ps->thread_count > 1;
  if (locked) {
    QVI_threads_lock_global(QVI_LOCK_GENERAL);
  }
  const float size = ps->brush ? float(ps->brush->size) : 0.0f;
  int found = 0;
  for (; ps->bucket_next[1] < ps->bucket_max[1]; ps->bucket_next[1]++) {
    for (; ps->bucket_next[0] < ps->bucket_max[0]; ps->bucket_next[0]++) {
      const int x = ps->bucket_next[0], y = ps->bucket_next[1];
      bucket_bounds_get(ps, x, y, bucket_bounds);
      if (ps->source != PROJ_SRC_VIEW || bucket_meets_circle(size * size, mval, bucket_bounds)) {
        *bucket_index = x + y * ps->bucket_cols;
        ps->bucket_next[0]++;
        found = 1;
        break;
      }
    }
    if (found) {
      break;
    }
    ps->bucket_next[0] = ps->bucket_min[0];
  }
  if (locked) {
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  }
  return found;
}

template<typename T> static void free_block(T *&block)
{
  if (block) {
    MEM_free_block(block);
    block = nullptr;
  }
}

void proj_paint_end(ProjectionPaintState *ps)
{
  free_block(ps->screenVerts);
  free_block(ps->bucketRect);
  free_block(ps->bucketFaces);
  free_block(ps->bucketDone);
  free_block(ps->vertFaces);
  free_block(ps->faceSeamFlags);
  free_block(ps->faceSeamUVs);
  free_block(ps->vertFlags);
  for (MemoryArena *&arena : ps->arenas) {
    if (arena) {
      QVI_memarena_delete(arena);
      arena = nullptr;
    }
  }
  ps->images = nullptr;
  ps->image_count = 0;
}
