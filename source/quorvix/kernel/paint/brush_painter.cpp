/* The brush painter: spaced dabs along a stroke and the brush image cache. */

#include "QKE_brush_painter.h"

#include "QKE_brush.h"
#include "brush_intern.h"

#include "brush_types.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QVI_rand.h"

#include <algorithm>
#include <cmath>

BrushPainter *QKE_stroke_painter_create(Brush *brush)
{
  if (!brush) {
    return nullptr;
  }
  BrushPainter *painter = MEM_calloc_struct<BrushPainter>("BrushPainter");
  if (!painter) {
    return nullptr;
  }
  painter->brush = brush;
  painter->is_first = 1;
  painter->built_size = -1;
  painter->base_size = float(brush->size);
  painter->base_alpha = brush->alpha;
  painter->base_jitter = brush->jitter;
  painter->base_spacing = brush->spacing;
  return painter;
}

static void qke_image_release(ImBuf **ibuf)
{
  if (*ibuf) {
    IMB_imbuf_release(*ibuf);
    *ibuf = nullptr;
  }
}

void QKE_stroke_painter_use_image(BrushPainter *painter, int use_float, int texture_only, int size)
{
  if (!painter) {
    return;
  }
  if (painter->cache_float != use_float || painter->cache_size != size ||
      (texture_only && painter->cache_texture_only != texture_only)) {
    qke_image_release(&painter->stamp_image);
    qke_image_release(&painter->mask_image);
    painter->built_size = -1;
  }
  if (painter->cache_float != use_float) {
    qke_image_release(&painter->texture_image);
    painter->built_size = -1;
  }
  painter->cache_float = short(use_float);
  painter->cache_texture_only = short(texture_only);
  painter->cache_size = size;
  painter->cache_on = 1;
}

void QKE_stroke_painter_restart(BrushPainter *painter)
{
  if (painter) {
    painter->is_first = 1;
  }
}

static void qke_painter_restore_brush(BrushPainter *painter)
{
  Brush *brush = painter->brush;
  brush->size = qke_brush_float_to_int(painter->base_size);
  brush->alpha = painter->base_alpha;
  brush->jitter = painter->base_jitter;
  brush->spacing = painter->base_spacing;
}

void QKE_stroke_painter_release(BrushPainter *painter)
{
  if (!painter) {
    return;
  }
  qke_painter_restore_brush(painter);
  qke_image_release(&painter->stamp_image);
  qke_image_release(&painter->texture_image);
  qke_image_release(&painter->mask_image);
  MEM_free_block(painter);
}

/* Fixed-texture mode: the texture stays in place on screen while the falloff mask moves with
 * the brush. Each update shifts what is still valid of the last texture image by the brush's
 * move, samples the uncovered bands fresh and stamps texture x mask. */

/* Clips a copy of a width x height block from (srcx, srcy) of a source to (destx, desty) of a
 * destination to both images; an empty result has width and height 0. */
static void qke_rect_clip(int dest_w, int dest_h, int src_w, int src_h, int *destx, int *desty,
                          int *srcx, int *srcy, int *width, int *height)
{
  if (*destx < 0) {
    *srcx -= *destx;
    *width += *destx;
    *destx = 0;
  }
  if (*srcx < 0) {
    *destx -= *srcx;
    *width += *srcx;
    *srcx = 0;
  }
  if (*desty < 0) {
    *srcy -= *desty;
    *height += *desty;
    *desty = 0;
  }
  if (*srcy < 0) {
    *desty -= *srcy;
    *height += *srcy;
    *srcy = 0;
  }
  *width = std::min({*width, dest_w - *destx, src_w - *srcx});
  *height = std::min({*height, dest_h - *desty, src_h - *srcy});
  if (*width <= 0 || *height <= 0) {
    *width = *height = 0;
  }
}

static bool qke_has_pixels(const ImBuf *ibuf, bool use_float)
{
  return ibuf && (use_float ? (ibuf->float_pixels && ibuf->channel_count == 4)
                            : ibuf->byte_pixels != nullptr);
}

/* Fills columns x0..x1 and rows y0..y1 of the texture image, from the old image at (xt, yt)
 * when given, else by sampling, and stamps them. The range is cut to every image involved:
 * the mask may be of the cache size while the others follow the brush size. */
static void qke_painter_fill_part(BrushPainter *painter, const ImBuf *old, int x0, int y0, int x1,
                                  int y1, int xt, int yt, const float pos[2])
{
  Brush *brush = painter->brush;
  ImBuf *stamp = painter->stamp_image;
  ImBuf *texture = painter->texture_image;
  ImBuf *mask = painter->mask_image;
  const bool use_float = painter->cache_float != 0;
  if (!qke_has_pixels(stamp, use_float) || !qke_has_pixels(texture, use_float) ||
      !qke_has_pixels(mask, use_float) || (old && !qke_has_pixels(old, use_float))) {
    return;
  }
  x1 = std::min({x1, int(stamp->width), int(texture->width), int(mask->width)});
  y1 = std::min({y1, int(stamp->height), int(texture->height), int(mask->height)});
  if (old) {
    x1 = std::min(x1, x0 + int(old->width) - xt);
    y1 = std::min(y1, y0 + int(old->height) - yt);
  }
  const float xoff =
      -float(brush->size) / 2.0f + 0.5f +
      float(qke_brush_float_to_int(pos[0]) - qke_brush_float_to_int(painter->stroke_origin[0]));
  const float yoff =
      -float(brush->size) / 2.0f + 0.5f +
      float(qke_brush_float_to_int(pos[1]) - qke_brush_float_to_int(painter->stroke_origin[1]));

  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      const size_t b = (size_t(y) * size_t(stamp->width) + size_t(x)) * 4;
      const size_t t = (size_t(y) * size_t(texture->width) + size_t(x)) * 4;
      const size_t m = (size_t(y) * size_t(mask->width) + size_t(x)) * 4;
      const size_t o =
          old ? (size_t(y - y0 + yt) * size_t(old->width) + size_t(x - x0 + xt)) * 4 : 0;
      float rgba[4];
      if (!old) {
        const float xy[2] = {float(x) + xoff, float(y) + yoff};
        QKE_brush_texture_sample(brush, xy, rgba);
      }
      if (use_float) {
        float *tf = texture->float_pixels + t;
        const float *mf = mask->float_pixels + m;
        float *bf = stamp->float_pixels + b;
        for (int c = 0; c < 4; c++) {
          tf[c] = old ? old->float_pixels[o + c] : rgba[c];
          bf[c] = tf[c] * mf[c];
        }
        continue;
      }
      unsigned char *tb = reinterpret_cast<unsigned char *>(texture->byte_pixels) + t;
      const unsigned char *mb = reinterpret_cast<const unsigned char *>(mask->byte_pixels) + m;
      unsigned char *bb = reinterpret_cast<unsigned char *>(stamp->byte_pixels) + b;
      const unsigned char *ob =
          old ? reinterpret_cast<const unsigned char *>(old->byte_pixels) + o : nullptr;
      for (int c = 0; c < 4; c++) {
        tb[c] = ob ? ob[c] : qke_brush_float_to_byte(rgba[c]);
        bb[c] = static_cast<unsigned char>(tb[c] * mb[c] / 255);
      }
    }
  }
}

static void qke_painter_fixed_texture_update(BrushPainter *painter, const float pos[2])
{
  Brush *brush = painter->brush;
  const unsigned int flags = painter->cache_float ? IMBUF_FLOAT_PIXELS : IMBUF_BYTE_PIXELS;
  if (!painter->stamp_image) {
    painter->stamp_image = IMB_imbuf_create(brush->size, brush->size, 32, flags);
  }
  ImBuf *old = painter->texture_image;
  painter->texture_image = IMB_imbuf_create(brush->size, brush->size, 32, flags);
  ImBuf *stamp = painter->stamp_image;
  if (!stamp || !painter->texture_image) {
    qke_image_release(&old);
    return;
  }

  int destx = 0, desty = 0, srcx = 0, srcy = 0, width = 0, height = 0;
  if (old) {
    destx = qke_brush_float_to_int(painter->dab_pos[0]) - qke_brush_float_to_int(pos[0]);
    desty = qke_brush_float_to_int(painter->dab_pos[1]) - qke_brush_float_to_int(pos[1]);
    width = old->width;
    height = old->height;
    qke_rect_clip(painter->texture_image->width, painter->texture_image->height, old->width,
                  old->height, &destx, &desty, &srcx, &srcy, &width, &height);
  }
  const int x1 = destx, y1 = desty, x2 = destx + width, y2 = desty + height;
  if (x1 < x2 && y1 < y2) {
    qke_painter_fill_part(painter, old, x1, y1, x2, y2, srcx, srcy, pos);
  }
  qke_image_release(&old);

  /* The bands left, right, below and above the copied block. */
  const int w = stamp->width, h = stamp->height;
  if (0 < x1 && 0 < h) {
    qke_painter_fill_part(painter, nullptr, 0, 0, x1, h, 0, 0, pos);
  }
  if (x2 < w && 0 < h) {
    qke_painter_fill_part(painter, nullptr, x2, 0, w, h, 0, 0, pos);
  }
  if (x1 < x2 && 0 < y1) {
    qke_painter_fill_part(painter, nullptr, x1, 0, x2, y1, 0, 0, pos);
  }
  if (x1 < x2 && y2 < h) {
    qke_painter_fill_part(painter, nullptr, x1, y2, x2, h, 0, 0, pos);
  }
}

/* Before each dab: the brush image is rebuilt when size, strength or jitter changed since it
 * was built; otherwise only a fixed texture follows the brush's move. */
static void qke_painter_refresh_cache(BrushPainter *painter, const float pos[2])
{
  Brush *brush = painter->brush;
  Tex *tex = brush->mtex.tex;
  if (brush->size == painter->built_size && brush->alpha == painter->built_alpha &&
      brush->jitter == painter->built_jitter) {
    if ((brush->flag & BRUSH_FIXED_TEX) && tex &&
        (qke_brush_float_to_int(painter->dab_pos[0]) != qke_brush_float_to_int(pos[0]) ||
         qke_brush_float_to_int(painter->dab_pos[1]) != qke_brush_float_to_int(pos[1]))) {
      qke_painter_fixed_texture_update(painter, pos);
    }
    return;
  }
  qke_image_release(&painter->stamp_image);
  qke_image_release(&painter->mask_image);
  const int size = painter->cache_size ? painter->cache_size : brush->size;
  const int use_float = painter->cache_float;
  if (!tex || tex->type == TEX_TYPE_NONE) {
    QKE_brush_stamp_image_fill(brush, use_float, QKE_BRUSH_STAMP_FALLOFF, size,
                               &painter->stamp_image);
  } else if (brush->flag & BRUSH_FIXED_TEX) {
    QKE_brush_stamp_image_fill(brush, use_float, QKE_BRUSH_STAMP_FALLOFF, size,
                               &painter->mask_image);
    qke_painter_fixed_texture_update(painter, pos);
  } else {
    QKE_brush_stamp_image_fill(brush, use_float, QKE_BRUSH_STAMP_TEXTURE_FALLOFF, size,
                               &painter->stamp_image);
  }
  painter->built_size = brush->size;
  painter->built_alpha = brush->alpha;
  painter->built_jitter = brush->jitter;
}

/* Pressure scales the settings whose pressure bit is on, from their start values. */
static void qke_painter_apply_pressure(BrushPainter *painter, float pressure)
{
  Brush *brush = painter->brush;
  if (brush->flag & BRUSH_ALPHA_PRESSURE) {
    brush->alpha = std::max(0.0f, painter->base_alpha * pressure);
  }
  if (brush->flag & BRUSH_SIZE_PRESSURE) {
    brush->size = qke_brush_float_to_int(std::max(1.0f, painter->base_size * pressure));
  }
  if (brush->flag & BRUSH_JITTER_PRESSURE) {
    brush->jitter = std::max(0.0f, painter->base_jitter * pressure);
  }
  if (brush->flag & BRUSH_SPACING_PRESSURE) {
    brush->spacing = std::max(1.0f, painter->base_spacing * (1.5f - pressure));
  }
}

static void qke_painter_jitter(const Brush *brush, const float pos[2], float out[2])
{
  if (brush->jitter == 0.0f) {
    out[0] = pos[0];
    out[1] = pos[1];
    return;
  }
  const float spread = float(brush->size) * brush->jitter * 2.0f;
  out[0] = pos[0] + (QVI_rand_global_float() - 0.5f) * spread;
  out[1] = pos[1] + (QVI_rand_global_float() - 0.5f) * spread;
}

static float qke_painter_spacing(const Brush *brush)
{
  return std::max(1.0f, float(brush->size)) * brush->spacing * 0.01f;
}

static int qke_painter_dab(BrushPainter *painter, QKE_BrushDabFn dab, const float from[2],
                           const float to[2], void *user_data)
{
  if (painter->cache_on) {
    qke_painter_refresh_cache(painter, to);
  }
  return dab ? dab(user_data, painter->stamp_image, from, to) : 0;
}

/* One input event:
 * 1. the first event of a stroke paints exactly once where it is;
 * 2. later events walk from the last input position and paint a dab whenever the distance
 *    walked reaches the spacing (a percentage of the size), with pressure interpolated along;
 * 3. the airbrush adds a dab per elapsed interval not covered by the spaced dabs;
 * 4. the brush gets its start values back. */
int QKE_stroke_painter_step(BrushPainter *painter, QKE_BrushDabFn dab, const float pos[2],
                            double time, float pressure, void *user_data)
{
  if (!painter || !pos) {
    return 0;
  }
  if (!std::isfinite(pos[0]) || !std::isfinite(pos[1])) {
    return 0; /* nowhere to paint, and nothing to walk from next time */
  }
  Brush *brush = painter->brush;
  int total = 0;
  /* Zero pressure means no tablet. */
  if (pressure == 0.0f) {
    pressure = painter->last_pressure != 0.0f ? painter->last_pressure : 1.0f;
  }

  if (painter->is_first) {
    painter->stroke_origin[0] = pos[0];
    painter->stroke_origin[1] = pos[1];
    qke_painter_apply_pressure(painter, pressure);
    total += qke_painter_dab(painter, dab, pos, pos, user_data);
    painter->last_event_time = time;
    painter->is_first = 0;
    painter->dab_pos[0] = pos[0];
    painter->dab_pos[1] = pos[1];
  } else {
    qke_painter_apply_pressure(painter, painter->last_pressure);
    float spacing = qke_painter_spacing(brush);

    float d[2] = {pos[0] - painter->input_pos[0], pos[1] - painter->input_pos[1]};
    float len = d[0] * d[0] + d[1] * d[1];
    if (len > 1e-35f) {
      len = std::sqrt(len);
      d[0] /= len;
      d[1] /= len;
    } else {
      d[0] = d[1] = len = 0.0f;
    }
    float startdistance = painter->walked;
    painter->walked += len;

    if (len > 0.0f && spacing > 0.0f &&
        !(std::isfinite(painter->walked) && painter->walked - spacing < painter->walked)) {
      /* Too far to walk in steps of the spacing (a float no longer tells them apart): the move
       * is a jump, painted once where it lands, and the walk starts again there. */
      float dabpos[2];
      qke_painter_jitter(brush, pos, dabpos);
      total += qke_painter_dab(painter, dab, pos, dabpos, user_data);
      painter->dab_pos[0] = pos[0];
      painter->dab_pos[1] = pos[1];
      painter->walked = 0.0f;
      len = 0.0f;
    }

    /* A spacing of 0, or one too small to shorten the walk, would never end the loop. */
    while (len > 0.0f && spacing > 0.0f && painter->walked >= spacing) {
      const float step = spacing - startdistance;
      const float paintpos[2] = {painter->input_pos[0] + d[0] * step,
                                 painter->input_pos[1] + d[1] * step};
      const float t = step / len;
      qke_painter_apply_pressure(painter, (1.0f - t) * painter->last_pressure + t * pressure);
      spacing = qke_painter_spacing(brush);

      float dabpos[2];
      qke_painter_jitter(brush, paintpos, dabpos);
      total += qke_painter_dab(painter, dab, painter->dab_pos, dabpos, user_data);
      painter->dab_pos[0] = paintpos[0];
      painter->dab_pos[1] = paintpos[1];
      const float walked = painter->walked - spacing;
      if (!(walked < painter->walked)) {
        break;
      }
      painter->walked = walked;
      startdistance -= spacing;
    }

    if (brush->flag & BRUSH_AIRBRUSH) {
      const double rate = brush->rate;
      const double painttime = rate * total;
      painter->air_time += time - painter->last_event_time;
      if (painter->air_time <= painttime) {
        painter->air_time = 0.0;
      } else {
        painter->air_time -= painttime;
      }
      while (rate > 0.0 && painter->air_time >= rate) {
        qke_painter_apply_pressure(painter, pressure);
        float dabpos[2];
        qke_painter_jitter(brush, pos, dabpos);
        total += qke_painter_dab(painter, dab, painter->input_pos, dabpos, user_data);
        const double remaining = painter->air_time - rate;
        if (!(remaining < painter->air_time)) {
          painter->air_time = 0.0;
          break;
        }
        painter->air_time = remaining;
      }
      painter->last_event_time = time;
    }
  }

  painter->input_pos[0] = pos[0];
  painter->input_pos[1] = pos[1];
  painter->last_pressure = pressure;
  qke_painter_restore_brush(painter);
  return total;
}
