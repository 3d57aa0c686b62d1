/* Image textures: the plain one-pixel lookup, the box-filtered lookup with mipmaps, and the box
 * sampling of a rectangle that other subsystems call. The anisotropic filters live beside this
 * file; both share the pixel reads of image_texture_intern.h. */
#include "image_texture_intern.h"

#include "RE_image_texture.h"

#include "RE_render_types.h"
#include "RE_texture.h"

#include "IMB_imbuf_types.h"
#include "IMB_scale.h"
#include "QKE_image.h"
#include "QVI_threads.h"
#include "image_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

const int re_mode_fields = 0x40;
const short tex_mirror_x = 0x80, tex_mirror_y = 0x100;

// Edges are in 0..1 image fractions while the lookups build the box, and in pixels once
// image_box_sample has scaled it for splitting, clipping and rect_sample.
struct Rect {
  float xmin, xmax, ymin, ymax;
};

/* Wraps the pieces of a rectangle sticking out of x1..x2 back in, adding the split-off parts as
 * new pieces (at most four pieces over both axes). */
void split_x(Rect *stack, int *count, float x1, float x2)
{
  // The count is frozen on entry because the loop appends to the same stack; pieces added here
  // already lie in range and need no second visit. The caller's array must have room for twice the
  // incoming count.
  const int n = *count;
  for (int i = 0; i < n; i++) {
    Rect *rf = stack + i;
    if (rf->xmin < x1) {
      // Wholly outside, so the rectangle just moves by one period. With a range of 0..100,
      // -30..-10 becomes 70..90.
      if (rf->xmax < x1) {
        rf->xmin += x2 - x1;
        rf->xmax += x2 - x1;
      }
      else {
        if (rf->xmax > x2) {
          rf->xmax = x2;
        }
        // The part sticking out on the left reappears at the right end. With a range of 0..100,
        // -10..20 yields the piece 90..100 and leaves 0..20. The piece must be built before
        // rf->xmin is overwritten, as it derives from the old edge.
        Rect piece = {rf->xmin + (x2 - x1), x2, rf->ymin, rf->ymax};
        if (piece.xmin != piece.xmax) {
          stack[(*count)++] = piece;
        }
        rf->xmin = x1;
      }
    }
    else if (rf->xmax > x2) {
      if (rf->xmin > x2) {
        rf->xmin -= x2 - x1;
        rf->xmax -= x2 - x1;
      }
      else {
        if (rf->xmin < x1) {
          rf->xmin = x1;
        }
        Rect piece = {x1, rf->xmax - (x2 - x1), rf->ymin, rf->ymax};
        // A piece of no width would add nothing to the area-weighted average, so it takes no slot.
        if (piece.xmin != piece.xmax) {
          stack[(*count)++] = piece;
        }
        rf->xmax = x2;
      }
    }
  }
}

// Same scheme as split_x on the other axis. Run second, it also splits the piece split_x may have
// added, which is how one rectangle over a corner becomes four.
void split_y(Rect *stack, int *count, float y1, float y2)
{
  const int n = *count;
  for (int i = 0; i < n; i++) {
    Rect *rf = stack + i;
    if (rf->ymin < y1) {
      if (rf->ymax < y1) {
        rf->ymin += y2 - y1;
        rf->ymax += y2 - y1;
      }
      else {
        if (rf->ymax > y2) {
          rf->ymax = y2;
        }
        Rect piece = {rf->xmin, rf->xmax, rf->ymin + (y2 - y1), y2};
        if (piece.ymin != piece.ymax) {
          stack[(*count)++] = piece;
        }
        rf->ymin = y1;
      }
    }
    else if (rf->ymax > y2) {
      if (rf->ymin > y2) {
        rf->ymin -= y2 - y1;
        rf->ymax -= y2 - y1;
      }
      else {
        if (rf->ymin < y1) {
          rf->ymin = y1;
        }
        Rect piece = {rf->xmin, rf->xmax, y1, rf->ymax - (y2 - y1)};
        if (piece.ymin != piece.ymax) {
          stack[(*count)++] = piece;
        }
        rf->ymax = y2;
      }
    }
  }
}

/* The kept fraction of the extent a..b clipped to lo..hi. */
float clip_extent(float *a, float *b, float lo, float hi)
{
  const float size = *b - *a;
  *a = std::max(*a, lo);
  *b = std::min(*b, hi);
  // The extent misses the range entirely; it is collapsed to zero length so that later code never
  // sees reversed edges.
  if (*a > *b) {
    *a = *b;
    return 0.0f;
  }
  // Clipping -10..30 to 0..100 keeps 30 of 40, giving 0.75. An extent of zero length inside the
  // range counts as fully kept, which also avoids dividing by zero.
  return size != 0.0f ? (*b - *a) / size : 1.0f;
}

// Averages the pixels under a rectangle given in pixel units, weighting each by the share of it
// that is covered. Expects edges already wrapped, clamped or clipped to the image by
// image_box_sample.
void rect_sample(const ImBuf *ibuf, const Rect &rf, int pixel_offset, float out[4])
{
  int x1 = int(std::floor(rf.xmin)), x2 = int(std::floor(rf.xmax));
  int y1 = int(std::floor(rf.ymin)), y2 = int(std::floor(rf.ymax));
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  // An edge lying exactly on the image border floors to one past the last pixel. For width 100 and
  // xmax 100, x2 drops from 100 to 99, and the weight below becomes 100 - 99 = 1, a full pixel.
  x2 = std::min(x2, ibuf->width - 1);
  y2 = std::min(y2, ibuf->height - 1);
  // Inside a single pixel the average is that pixel, however small the rectangle, so even one
  // without area gives a colour.
  if (x1 == x2 && y1 == y2) {
    image_pixel_read(ibuf, x1, y1, pixel_offset, out);
    return;
  }
  float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float div = 0.0f;
  for (int y = y1; y <= y2; y++) {
    float muly = 1.0f;
    // With only one row the vertical share is the same for all pixels and would cancel in the
    // final division, so it is left at one. The columns below work likewise.
    if (y1 != y2) {
      if (y == y1) {
        muly = 1.0f - (rf.ymin - float(y));
      }
      if (y == y2) {
        muly = rf.ymax - float(y);
      }
    }
    for (int x = x1; x <= x2; x++) {
      // Edge pixels count by coverage, inner ones fully. For xmin 2.25 and xmax 4.5, columns 2, 3
      // and 4 weigh 0.75, 1 and 0.5, and with a single row div ends at 2.25.
      float mulx = muly;
      if (x1 != x2) {
        if (x == x1) {
          mulx *= 1.0f - (rf.xmin - float(x));
        }
        if (x == x2) {
          mulx *= rf.xmax - float(x);
        }
      }
      float col[4];
      image_pixel_read(ibuf, x, y, pixel_offset, col);
      for (int c = 0; c < 4; c++) {
        sum[c] += mulx * col[c];
      }
      div += mulx;
    }
  }
  for (int c = 0; c < 4; c++) {
    out[c] = div != 0.0f ? sum[c] / div : 0.0f;
  }
}

bool normal_wanted(const TextureSampleResult *res)
{
  return res->normal != nullptr;
}

/* A mipmap level and the finer level before it, mixed by how far the footprint is past it. */
struct MipChoice {
  const ImBuf *level;
  const ImBuf *previous;
  // maxd is the larger half-extent of the footprint and p the size of one pixel of level along its
  // shorter side, both as image fractions. They are read only when previous is set.
  float p, maxd;
};

// Samples the same box from both levels, which works because the rectangle is in image fractions
// and so does not depend on a level's resolution.
void box_mixed(const MipChoice &m, const Rect &r, bool repeat, bool extend,
               bool use_alpha, int pixel_offset, float out[4])
{
  image_box_sample(m.level, r.xmin, r.xmax, r.ymin, r.ymax, repeat, extend, use_alpha,
                   pixel_offset, out);
  if (m.previous) {
    float prev[4];
    image_box_sample(m.previous, r.xmin, r.xmax, r.ymin, r.ymax, repeat, extend, use_alpha,
                     pixel_offset, prev);
    // The finer level gains weight as the footprint shrinks below a pixel of the coarser one. At
    // maxd equal to p it has none, at three quarters of p it has half, and from half of p
    // downwards it replaces the coarser result.
    const float t = 2.0f * (m.p - m.maxd) / m.p;
    if (t >= 1.0f) {
      std::memcpy(out, prev, sizeof(prev));
    }
    else {
      for (int c = 0; c < 3; c++) {
        out[c] = t * prev[c] + (1.0f - t) * out[c];
      }
    }
  }
}

} // namespace

// Reads one pixel as four floats, preferring float pixels when both kinds exist. Coordinates are
// not checked here, so callers must first bring x and y inside the image.
void image_pixel_read(const ImBuf *ibuf, int x, int y, int pixel_offset, float out[4])
{
  const size_t index = size_t(y) * size_t(ibuf->width) + size_t(x);
  if (ibuf->float_pixels) {
    const float *fp = ibuf->float_pixels + index * size_t(ibuf->channel_count);
    if (ibuf->channel_count >= 4) {
      std::memcpy(out, fp, 4 * sizeof(float));
    }
    else if (ibuf->channel_count == 3) {
      out[0] = fp[0];
      out[1] = fp[1];
      out[2] = fp[2];
      out[3] = 1.0f;
    }
    else {
      // Fewer than three channels are read as a single value spread over colour and alpha alike.
      out[0] = out[1] = out[2] = out[3] = fp[0];
    }
    return;
  }
  // The offset is counted in pixels, hence it is added before the cast to bytes. The float branch
  // above does not use it.
  const unsigned char *bp =
      reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + pixel_offset + index);
  for (int c = 0; c < 4; c++) {
    out[c] = float(bp[c]) * (1.0f / 255.0f);
  }
}

int image_second_field_offset(const ImBuf *ibuf)
{
  // For the second field of a field image, reads move on by one whole image of width times height
  // pixels in the byte buffer; in all other cases they start at the beginning.
  if ((ibuf->kind_flags & IMBUF_FIELDS) && (render_active->flags & R_SEC_FIELD) &&
      ibuf->byte_pixels) {
    return ibuf->width * ibuf->height;
  }
  return 0;
}

// Averages a box given in image fractions. Repeat wins over extend; with neither set, the box is
// clipped and the result fades with the part that was cut off.
void image_box_sample(const ImBuf *ibuf, float xmin, float xmax, float ymin, float ymax,
                      bool repeat, bool extend, bool use_alpha, int pixel_offset, float out[4])
{
  const float w = float(ibuf->width), h = float(ibuf->height);
  // Wrapping over both axes leaves at most four rectangles, so the array has spare room.
  Rect stack[8];
  stack[0] = {xmin * w, xmax * w, ymin * h, ymax * h};
  int count = 1;
  float alphaclip = 1.0f;
  if (repeat) {
    split_x(stack, &count, 0.0f, w);
    split_y(stack, &count, 0.0f, h);
  }
  else if (extend) {
    Rect &r = stack[0];
    r.xmin = std::clamp(r.xmin, 0.0f, w - 1.0f);
    r.xmax = std::clamp(r.xmax, 0.0f, w - 1.0f);
    r.ymin = std::clamp(r.ymin, 0.0f, h - 1.0f);
    r.ymax = std::clamp(r.ymax, 0.0f, h - 1.0f);
  }
  else {
    Rect &r = stack[0];
    // The kept fractions of both axes multiply into the kept area. A box with half its width and
    // three quarters of its height inside gets 0.5 * 0.75 = 0.375.
    alphaclip = clip_extent(&r.xmin, &r.xmax, 0.0f, w);
    alphaclip *= clip_extent(&r.ymin, &r.ymax, 0.0f, h);
    if (alphaclip <= 0.0f) {
      out[0] = out[1] = out[2] = out[3] = 0.0f;
      return;
    }
  }
  if (count > 1) {
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float total = 0.0f;
    for (int i = 0; i < count; i++) {
      float col[4];
      rect_sample(ibuf, stack[i], pixel_offset, col);
      // Pieces count by area, since each rect_sample result is already an average. Pieces 10 and
      // 20 pixels wide of equal height contribute one third and two thirds.
      const float area = (stack[i].xmax - stack[i].xmin) * (stack[i].ymax - stack[i].ymin);
      total += area;
      for (int c = 0; c < 4; c++) {
        sum[c] += area * col[c];
      }
    }
    for (int c = 0; c < 4; c++) {
      out[c] = total != 0.0f ? sum[c] / total : 0.0f;
    }
  }
  else {
    rect_sample(ibuf, stack[0], pixel_offset, out);
  }
  // Opaque alpha has to be set before the fade below; in the reverse order a box hanging over a
  // clipped border would come out with full alpha.
  if (!use_alpha) {
    out[3] = 1.0f;
  }
  if (alphaclip != 1.0f) {
    for (int c = 0; c < 4; c++) {
      out[c] *= alphaclip;
    }
  }
}

// Picks the buffer to sample, or null if there is none with pixels and a valid size. A given image
// takes precedence and the passed ibuf is then ignored; ibuf matters only when ima is null.
const ImBuf *image_texture_buffer(const Tex *tex, Image *ima, const ImBuf *ibuf)
{
  if (ima) {
    // With R_NO_IMAGE_LOAD set, an image that holds no buffers yet is treated as missing instead
    // of being requested.
    if (ima->ibufs.first == nullptr &&
        (render_active->settings.scemode & R_NO_IMAGE_LOAD)) {
      return nullptr;
    }
    ibuf = QKE_image_get_buffer(ima, const_cast<ImageUser *>(&tex->iuser));
  }
  if (ibuf == nullptr || (ibuf->byte_pixels == nullptr && ibuf->float_pixels == nullptr) ||
      ibuf->width < 1 || ibuf->height < 1) {
    return nullptr;
  }
  return ibuf;
}

void image_texture_finish_alpha(const Tex *tex, TextureSampleResult *res)
{
  if (tex->flag & TEX_NEGALPHA) {
    res->alpha = 1.0f - res->alpha;
  }
  // Alpha of one would change nothing, and the lower bound keeps the reciprocal from blowing up at
  // or near zero, where the colour is left as it is. The test uses alpha after the inversion
  // above.
  if (res->alpha != 1.0f && res->alpha > 1.1920929e-7f) {
    const float inv = 1.0f / res->alpha;
    res->red *= inv;
    res->green *= inv;
    res->blue *= inv;
  }
}

// Maps colour from 0..1 to a vector in -1..1, with green flipped. Colour (0.5, 0.5, 1) gives (0,
// 0, 1). res->normal must not be null, which the callers test.
void image_texture_normal_map(TextureSampleResult *res)
{
  res->normal[0] = 2.0f * (res->red - 0.5f);
  res->normal[1] = 2.0f * (0.5f - res->green);
  res->normal[2] = 2.0f * (res->blue - 0.5f);
}

// Common start of a filtered lookup. Colour and intensity are cleared first so that every early
// exit leaves black, and mipmaps are built here because level selection reads them afterwards.
const ImBuf *image_filtered_begin(const Tex *tex, Image *ima, const ImBuf *ibuf,
                                  TextureSampleResult *res)
{
  res->intensity = res->red = res->green = res->blue = 0.0f;
  ibuf = image_texture_buffer(tex, ima, ibuf);
  if (ibuf) {
    image_mipmaps_ensure(tex, ibuf);
    res->uses_alpha = (tex->imaflag & TEX_USEALPHA) && !(tex->imaflag & TEX_CALCALPHA);
  }
  return ibuf;
}

void image_mipmaps_ensure(const Tex *tex, const ImBuf *ibuf)
{
  if (!(tex->imaflag & TEX_MIPMAP) || (ibuf->kind_flags & IMBUF_FIELDS) || ibuf->mip_count > 0) {
    return;
  }
  QVI_threads_lock_global(QVI_LOCK_IMAGE);
  // Tested again under the lock, since another thread may have built the levels while this one
  // waited. Levels already present are kept even if they were built with the other TEX_GAUSS_MIP
  // setting.
  if (ibuf->mip_count == 0) {
    IMB_mipmaps_make(const_cast<ImBuf *>(ibuf), (tex->imaflag & TEX_GAUSS_MIP) ? 1 : 0);
  }
  QVI_threads_unlock_global(QVI_LOCK_IMAGE);
}

// Takes the single pixel under the coordinate. Returns 3 if a normal was asked for, else 1, and
// does so on misses too, where colour and intensity stay zero.
int image_texture_lookup(const Tex *tex, Image *ima, const ImBuf *ibuf, const float co[3],
                         TextureSampleResult *res)
{
  res->intensity = res->red = res->green = res->blue = 0.0f;
  const int retval = normal_wanted(res) ? 3 : 1;
  ibuf = image_texture_buffer(tex, ima, ibuf);
  if (ibuf == nullptr) {
    return retval;
  }
  float fx = co[0], fy = co[1];
  if (tex->imaflag & TEX_IMAROT) {
    std::swap(fx, fy);
  }
  if (tex->extend == TEX_CHECKER) {
    const int xs = int(std::floor(fx)), ys = int(std::floor(fy));
    const bool even = ((xs + ys) & 1) == 0;
    // Cells whose indices add up to an even number show only with TEX_CHECKER_ODD, the others only
    // with TEX_CHECKER_EVEN. Coordinate (2.3, 1.6) is in cell (2, 1), sum 3, and so needs
    // TEX_CHECKER_EVEN.
    if ((even && !(tex->flag & TEX_CHECKER_ODD)) || (!even && !(tex->flag & TEX_CHECKER_EVEN))) {
      return retval;
    }
    if (tex->checkerdist < 1.0f) {
      // Shrinks the image about the cell centre. With checkerdist 0.5, a local 0.2 becomes -0.3 /
      // 0.5 + 0.5 = -0.1, which the clip test below rejects, leaving a gap between tiles. At one
      // or more the divisor would be zero or negative, hence the guard.
      fx = (fx - float(xs) - 0.5f) / (1.0f - tex->checkerdist) + 0.5f;
      fy = (fy - float(ys) - 0.5f) / (1.0f - tex->checkerdist) + 0.5f;
    }
    else {
      fx -= float(xs);
      fy -= float(ys);
    }
  }
  const int w = ibuf->width, h = ibuf->height;
  /* Coordinates far outside the image truncate within int range and are then clipped or
   * wrapped like any other. */
  const float lim = 1e9f;
  int x = int(std::clamp(fx * float(w), -lim, lim));
  int y = int(std::clamp(fy * float(h), -lim, lim));
  const bool outside = x < 0 || y < 0 || x >= w || y >= h;
  if (tex->extend == TEX_CLIPCUBE) {
    if (outside || co[2] < -1.0f || co[2] > 1.0f) {
      return retval;
    }
  }
  else if (tex->extend == TEX_CLIP || tex->extend == TEX_CHECKER) {
    if (outside) {
      return retval;
    }
  }
  else if (tex->extend == TEX_EXTEND) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
  }
  else {
    // The remainder keeps the sign of the dividend, so negative results need one more width. For w
    // = 100, x = -130 gives -30 and then 70.
    x %= w;
    y %= h;
    if (x < 0) {
      x += w;
    }
    if (y < 0) {
      y += h;
    }
  }
  const int offset = image_second_field_offset(ibuf);
  float col[4];
  image_pixel_read(ibuf, x, y, offset, col);
  res->red = col[0];
  res->green = col[1];
  res->blue = col[2];
  res->alpha = col[3];
  res->uses_alpha = (tex->imaflag & TEX_USEALPHA) && !(tex->imaflag & TEX_CALCALPHA);
  if (res->normal) {
    if (tex->imaflag & TEX_NORMALMAP) {
      image_texture_normal_map(res);
    }
    else {
      // Bump slopes are differences of summed colour towards the next column and row, taken from
      // the raw pixels before brightness and contrast. In the last column or row the neighbour
      // defaults to the pixel itself, giving a slope of zero.
      const float s0 = col[0] + col[1] + col[2];
      float s1 = s0, s2 = s0;
      if (x < w - 1) {
        float c1[4];
        image_pixel_read(ibuf, x + 1, y, offset, c1);
        s1 = c1[0] + c1[1] + c1[2];
      }
      if (y < h - 1) {
        float c2[4];
        image_pixel_read(ibuf, x, y + 1, offset, c2);
        s2 = c2[0] + c2[1] + c2[2];
      }
      res->normal[0] = s0 - s1;
      res->normal[1] = s0 - s2;
    }
  }
  texture_brightness_contrast_rgb(tex, res);
  // Intensity is settled before image_texture_finish_alpha runs, so TEX_NEGALPHA inverts alpha but
  // not intensity.
  if (res->uses_alpha) {
    res->intensity = res->alpha;
  }
  else if (tex->imaflag & TEX_CALCALPHA) {
    res->intensity = res->alpha = std::max({res->red, res->green, res->blue});
  }
  else {
    res->intensity = res->alpha = 1.0f;
  }
  image_texture_finish_alpha(tex, res);
  return retval;
}

// Turns the coordinate and its derivatives into a centre and half-extents for the filters. Returns
// false when the footprint lies within one hidden checker cell.
bool image_texture_footprint(const Tex *tex, const ImBuf *ibuf, const float co[3],
                             const float dx[3], const float dy[3], ImageFootprint *fp)
{
  fp->fx = co[0];
  fp->fy = co[1];
  if (tex->imaflag & TEX_IMAROT) {
    std::swap(fp->fx, fp->fy);
  }
  fp->field_offset_y = 0.0f;
  if ((ibuf->kind_flags & IMBUF_FIELDS) && (render_active->settings.mode & re_mode_fields) &&
      !(render_active->flags & R_SEC_FIELD)) {
    // Outside the second field, a field image is sampled half a pixel further along y; the shift
    // is kept in fp as well.
    fp->field_offset_y = 0.5f / float(ibuf->height);
    fp->fy += fp->field_offset_y;
  }
  fp->dx[0] = dx[0];
  fp->dx[1] = dx[1];
  fp->dy[0] = dy[0];
  fp->dy[1] = dy[1];
  // Half the spread of the two derivatives and their sum along x. Values 0.02 and 0.01 with sum
  // 0.03 spread over 0.02, so minx is 0.01.
  float minx = (std::max({dx[0], dy[0], dx[0] + dy[0]}) - std::min({dx[0], dy[0], dx[0] + dy[0]})) /
               2.0f;
  float miny = (std::max({dx[1], dy[1], dx[1] + dy[1]}) - std::min({dx[1], dy[1], dx[1] + dy[1]})) /
               2.0f;
  if (tex->imaflag & TEX_FILTER_MIN) {
    // Here filtersize is a lower bound in pixels, not a factor: size 2 on a shorter side of 100
    // gives a half-extent of 0.01, a box two pixels wide.
    const float m = 0.5f * tex->filtersize / float(std::min(ibuf->width, ibuf->height));
    minx = std::max(minx, m);
    miny = std::max(miny, m);
  }
  else if (tex->filtersize != 1.0f) {
    minx *= tex->filtersize;
    miny *= tex->filtersize;
    for (int i = 0; i < 2; i++) {
      // The derivatives grow with the box because the bump samples are displaced by them.
      fp->dx[i] *= tex->filtersize;
      fp->dy[i] *= tex->filtersize;
    }
  }
  // The extents were measured on unswapped axes and must follow the swap of fx and fy made at the
  // top.
  if (tex->imaflag & TEX_IMAROT) {
    std::swap(minx, miny);
  }
  // The lower limit keeps the box from having no area, the upper one holds it to half the image
  // per axis, before any checker scaling.
  fp->minx = std::clamp(minx, 0.00001f, 0.25f);
  fp->miny = std::clamp(miny, 0.00001f, 0.25f);
  const bool mirror = (tex->flag & (tex_mirror_x | tex_mirror_y)) != 0;
  fp->repeat = tex->extend == TEX_REPEAT && !mirror;
  // Mirrored repeat is sampled like extend, so a box at the border does not pick up pixels from
  // the opposite edge.
  fp->extend = tex->extend == TEX_EXTEND || (tex->extend == TEX_REPEAT && mirror);

  if (tex->extend == TEX_CHECKER) {
    const float xs = std::floor(fp->fx), ys = std::floor(fp->fy);
    const bool odd_flag = tex->flag & TEX_CHECKER_ODD, even_flag = tex->flag & TEX_CHECKER_EVEN;
    if (odd_flag && even_flag) {
      fp->fx -= xs;
      fp->fy -= ys;
    }
    else {
      const float xs1 = std::floor(fp->fx - fp->minx), xs2 = std::floor(fp->fx + fp->minx);
      const float ys1 = std::floor(fp->fy - fp->miny), ys2 = std::floor(fp->fy + fp->miny);
      if (xs1 == xs2 && ys1 == ys2) {
        const bool even = ((int(xs) + int(ys)) & 1) == 0;
        if ((even && !odd_flag) || (!even && !even_flag)) {
          return false;
        }
        fp->fx -= xs;
        fp->fy -= ys;
      }
      else {
        // The footprint straddles cells, so coordinates are taken relative to the visible one and
        // clipping later fades the rest. With only TEX_CHECKER_ODD, fx 0.95, minx 0.1 and fy
        // inside row 0, cell 0 is chosen; the box 0.85..1.05 then keeps three quarters.
        const bool ys_odd = (int(xs1 + ys) & 1) != 0, xs_odd = (int(ys1 + xs) & 1) != 0;
        if (odd_flag) {
          fp->fx -= ys_odd ? xs2 : xs1;
          fp->fy -= xs_odd ? ys2 : ys1;
        }
        else {
          fp->fx -= ys_odd ? xs1 : xs2;
          fp->fy -= xs_odd ? ys1 : ys2;
        }
      }
    }
    if (tex->checkerdist < 1.0f) {
      const float d = 1.0f - tex->checkerdist;
      fp->fx = (fp->fx - 0.5f) / d + 0.5f;
      fp->fy = (fp->fy - 0.5f) / d + 0.5f;
      fp->minx /= d;
      fp->miny /= d;
    }
  }
  return true;
}

/* Edges of the filtered lookups; false when the footprint lies wholly outside a clipped image. */
bool image_texture_edges(const Tex *tex, const float co[3], ImageFootprint *fp, bool floor_repeat)
{
  // Needs the values left by image_texture_footprint. For clipped modes it only tests, since
  // image_box_sample does the partial clipping; for the others it moves the centre into 0..1.
  if (tex->extend == TEX_CLIPCUBE || tex->extend == TEX_CLIP || tex->extend == TEX_CHECKER) {
    if (fp->fx + fp->minx < 0.0f || fp->fy + fp->miny < 0.0f || fp->fx - fp->minx > 1.0f ||
        fp->fy - fp->miny > 1.0f) {
      return false;
    }
    if (tex->extend == TEX_CLIPCUBE && (co[2] < -1.0f || co[2] > 1.0f)) {
      return false;
    }
    return true;
  }
  if (fp->extend) {
    fp->fx = std::clamp(fp->fx, 0.0f, 1.0f);
    fp->fy = std::clamp(fp->fy, 0.0f, 1.0f);
  }
  else if (floor_repeat) {
    // Flooring maps exactly 1 to 0, while the branch below leaves 1 alone. Both turn 2.25 into
    // 0.25 and -1.25 into 0.75.
    fp->fx -= std::floor(fp->fx);
    fp->fy -= std::floor(fp->fy);
  }
  else {
    float *v[2] = {&fp->fx, &fp->fy};
    for (float *f : v) {
      if (*f > 1.0f) {
        *f -= std::trunc(*f);
      }
      else if (*f < 0.0f) {
        *f += 1.0f - std::trunc(*f);
      }
    }
  }
  return true;
}

void image_texture_finish_filtered(const Tex *tex, const float col[4], TextureSampleResult *res)
{
  res->red = col[0];
  res->green = col[1];
  res->blue = col[2];
  res->alpha = col[3];
  texture_brightness_contrast_rgb(tex, res);
  if (tex->imaflag & TEX_CALCALPHA) {
    // Alpha goes into the product because it carries the fade of boxes cut off at a clipped
    // border.
    res->intensity = res->alpha = std::max({res->red, res->green, res->blue}) * res->alpha;
  }
  else {
    res->intensity = res->alpha;
  }
  if (tex->flag & TEX_NEGALPHA) {
    res->alpha = 1.0f - res->alpha;
  }
  if (res->normal && (tex->imaflag & TEX_NORMALMAP)) {
    image_texture_normal_map(res);
  }
  if (res->alpha != 1.0f && res->alpha > 1.1920929e-7f) {
    const float inv = 1.0f / res->alpha;
    res->red *= inv;
    res->green *= inv;
    res->blue *= inv;
  }
}

int image_texture_lookup_filtered(const Tex *tex, Image *ima, const ImBuf *ibuf,
                                  const float co[3], const float dx[3], const float dy[3],
                                  TextureSampleResult *res)
{
  if (tex->texfilter != TXF_BOX) {
    return image_texture_lookup_anisotropic(tex, ima, ibuf, co, dx, dy, res);
  }
  const int retval = normal_wanted(res) ? 3 : 1;
  ibuf = image_filtered_begin(tex, ima, ibuf, res);
  if (ibuf == nullptr) {
    return retval;
  }
  ImageFootprint fp;
  if (!image_texture_footprint(tex, ibuf, co, dx, dy, &fp) ||
      !image_texture_edges(tex, co, &fp, false)) {
    return retval;
  }
  const int offset = image_second_field_offset(ibuf);
  const bool bump = res->normal && !(tex->imaflag & TEX_NORMALMAP);
  float minx = fp.minx, miny = fp.miny;
  // Without mipmaps previous stays null, so box_mixed never divides by the zero p.
  MipChoice m = {ibuf, nullptr, 0.0f, 0.0f};
  if (tex->imaflag & TEX_MIPMAP) {
    const float maxd = std::min(std::max(minx, miny), 0.5f);
    float p = 1.0f / float(std::min(ibuf->width, ibuf->height));
    const ImBuf *previous = nullptr, *level = ibuf;
    int next = 0;
    // Moves to coarser levels until one pixel is larger than the footprint. For a 256 pixel square
    // with halving levels and maxd 0.01, it passes 1/256 and 1/128 and stops at 1/64, so level is
    // 64 wide and previous 128; box_mixed then gives the finer one a weight of 0.72.
    while (next < ibuf->mip_count - 1 && next < IMBUF_MIPMAP_LEVELS && ibuf->mip_levels[next] &&
           maxd >= p) {
      previous = level;
      level = ibuf->mip_levels[next++];
      p = 1.0f / float(std::min(level->width, level->height));
    }
    if (previous || (tex->imaflag & TEX_INTERPOL)) {
      // Widens the box to at least one full-size pixel, so that between pixel centres it covers
      // parts of neighbours and blends them.
      minx = std::max(minx, 0.5f / float(ibuf->width));
      miny = std::max(miny, 0.5f / float(ibuf->height));
    }
    m = {level, previous, p, maxd};
  }
  else if (tex->imaflag & TEX_INTERPOL) {
    minx = std::max(minx, 0.5f / float(ibuf->width));
    miny = std::max(miny, 0.5f / float(ibuf->height));
  }
  float col[4];
  const Rect r0 = {fp.fx - minx, fp.fx + minx, fp.fy - miny, fp.fy + miny};
  box_mixed(m, r0, fp.repeat, fp.extend, res->uses_alpha, offset, col);
  if (bump) {
    float c1[4], c2[4];
    // The same box displaced by each derivative gives two neighbouring samples; their summed
    // colour against the centre's forms the slope. All three share one level choice, so the
    // differences come from the image and not from a change of resolution.
    const Rect r1 = {r0.xmin + fp.dx[0], r0.xmax + fp.dx[0], r0.ymin + fp.dx[1],
                     r0.ymax + fp.dx[1]};
    const Rect r2 = {r0.xmin + fp.dy[0], r0.xmax + fp.dy[0], r0.ymin + fp.dy[1],
                     r0.ymax + fp.dy[1]};
    box_mixed(m, r1, fp.repeat, fp.extend, res->uses_alpha, offset, c1);
    box_mixed(m, r2, fp.repeat, fp.extend, res->uses_alpha, offset, c2);
    const float s0 = col[0] + col[1] + col[2];
    res->normal[0] = s0 - (c1[0] + c1[1] + c1[2]);
    res->normal[1] = s0 - (c2[0] + c2[1] + c2[2]);
  }
  image_texture_finish_filtered(tex, col, res);
  return retval;
}

int image_texture_evaluate(const Tex *tex, const float co[3], const float dx[3],
                           const float dy[3], int use_derivatives, TextureSampleResult *res,
                           short /*thread*/)
{
  // Filtering needs both derivatives; if either is null the plain lookup is used. No buffer is
  // passed, so the pixels come from tex->ima alone, and a texture without an image gives the zero
  // result.
  if (use_derivatives && dx && dy) {
    return image_texture_lookup_filtered(tex, tex->ima, nullptr, co, dx, dy, res);
  }
  return image_texture_lookup(tex, tex->ima, nullptr, co, res);
}

void RE_image_buffer_sample(const ImBuf *ibuf, float x, float y, float width, float height,
                            float rgba[4])
{
  if (ibuf == nullptr || ibuf->width < 1 || ibuf->height < 1 ||
      (ibuf->byte_pixels == nullptr && ibuf->float_pixels == nullptr)) {
    // Returns with rgba untouched, so the caller must preset it if the buffer may be unusable.
    // RE_image_sample clears it instead.
    return;
  }
  image_box_sample(ibuf, x, x + width, y, y + height, false, true, true, 0, rgba);
}

void RE_image_sample(Image *ima, float x, float y, float width, float height, float rgba[4])
{
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
  const ImBuf *ibuf = ima ? QKE_image_get_buffer(ima, nullptr) : nullptr;
  if (ibuf == nullptr || ibuf->width < 1 || ibuf->height < 1 ||
      (ibuf->byte_pixels == nullptr && ibuf->float_pixels == nullptr)) {
    return;
  }
  // Boxes reaching past the border are clamped to the edge pixels. Unlike RE_image_buffer_sample,
  // this honours the second field, which reads render_active for field images.
  image_box_sample(ibuf, x, x + width, y, y + height, false, true, true,
                   image_second_field_offset(ibuf), rgba);
}

int image_texture_has_byte_buffer(const Tex *tex)
{
  if (tex->ima == nullptr) {
    return 0;
  }
  const ImBuf *ibuf = QKE_image_get_buffer(tex->ima, const_cast<ImageUser *>(&tex->iuser));
  // True only if bytes are the sole pixels; a buffer that also has float pixels gives 0, in line
  // with image_pixel_read preferring those.
  return ibuf && ibuf->byte_pixels && ibuf->float_pixels == nullptr;
}

// Returns 1 on success; on 0 width and height are not written.
int image_texture_buffer_size(const Tex *tex, int *width, int *height)
{
  if (tex->ima == nullptr) {
    return 0;
  }
  const ImBuf *ibuf = QKE_image_get_buffer(tex->ima, const_cast<ImageUser *>(&tex->iuser));
  if (ibuf == nullptr) {
    return 0;
  }
  *width = ibuf->width;
  *height = ibuf->height;
  return 1;
}
