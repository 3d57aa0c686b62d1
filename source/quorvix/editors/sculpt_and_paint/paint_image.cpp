/* Direct image painting. Each dab of the brush painter combines the brush image (shape and
 * colour with alpha) into the canvas over the brush rectangle, after soften, smear or clone
 * have filled the brush colour from the image; the tiles under the rectangle are saved for undo
 * before it changes. */
#include "paint_image.h"

#include "paint_image_undo.h"
#include "paint_pick.h"

#include "ED_view3d.h"
#include "GPU_draw.h"
#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "QKE_brush_painter.h"
#include "QKE_image.h"
#include "UI_view2d.h"

#include "IMB_imbuf_types.h"
#include "brush_types.h"
#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <algorithm>
#include <cmath>

// Used by paint_canvas_sub_stroke when its caller passes no picker, ahead of the one built on the
// view. The pointer is borrowed: whoever sets it must keep the picker alive for as long as it is
// set.
const PaintCanvasPicker *paint_canvas_default_picker = nullptr;

// Zeroing enabled is what matters: canvas_dirty_region then starts a new rectangle from the next
// dab instead of widening the old one. sub_stroke_3d also calls this in the middle of an event,
// when a stroke breaks.
void paint_image_partial_redraw_clear()
{
  paint_image_partial_redraw = {0, 0, 0, 0, 0};
}

static bool has_pixels(const ImBuf *ibuf)
{
  return ibuf && (ibuf->byte_pixels || ibuf->float_pixels);
}

static ImageUser *canvas_image_user(PaintCanvasState *s)
{
  return s->image_space ? &s->image_space->iuser : nullptr;
}

// Image and canvas are written after every check has passed, so a refused image leaves both as
// they were. The warning names point into the image's ID, two characters past its start; they are
// not copies. A null image, a missing buffer or one without pixels is refused without a warning.
int paint_canvas_set(PaintCanvasState *s, Image *ima)
{
  if (!ima) {
    return 0;
  }
  if (ima->packedfile && ima->rr) {
    s->warn_packed_name = ima->id.name + 2;
    return 0;
  }
  ImBuf *ibuf = QKE_image_get_buffer(ima, canvas_image_user(s));
  if (!ibuf) {
    return 0;
  }
  if (ibuf->channel_count != 4) {
    s->warn_channels_name = ima->id.name + 2;
    return 0;
  }
  if (!has_pixels(ibuf)) {
    return 0;
  }
  if (s->tool != PAINT_TOOL_CLONE) {
    s->image = ima;
    s->canvas = ibuf;
    return 1;
  }

  // A clone stroke without a usable source is refused here, before s->image and s->canvas change.
  Image *clone = s->brush ? s->brush->clone.image : nullptr;
  ImBuf *cbuf = clone ? QKE_image_get_buffer(clone, nullptr) : nullptr;
  if (!has_pixels(cbuf)) {
    return 0;
  }
  s->image = ima;
  s->canvas = ibuf;
  s->clone_canvas = cbuf;
  // The source is given the canvas's kind of pixels, floats for a float canvas and bytes for a
  // byte canvas. Nothing is converted when it already has them.
  if (ibuf->float_pixels && !cbuf->float_pixels) {
    /* Cloned bytes go in unchanged, as the canvas's floats hold them. */
    const short profile = cbuf->colour_profile;
    cbuf->colour_profile = 0;
    IMB_byte_to_float_rect(cbuf);
    cbuf->colour_profile = profile;
    // Remembers that the floats were made here, so that paint_canvas_release does not free floats
    // the clone image already had.
    s->clone_float_made = 1;
  }
  else if (!ibuf->float_pixels && !cbuf->byte_pixels) {
    IMB_float_to_byte_rect(cbuf);
  }
  return 1;
}

// Clearing the flag and the pointer makes a second call do nothing. The paint operator relies on
// that: its exit calls this directly and again through paint_operation_free.
void paint_canvas_release(PaintCanvasState *s)
{
  if (s->clone_float_made && s->clone_canvas) {
    IMB_rect_float_free(s->clone_canvas);
  }
  s->clone_float_made = 0;
  s->clone_canvas = nullptr;
}

/* ---- Pixels ---- */

static int wrap(int v, int size)
{
  // The % operator keeps the sign of its left side, hence the second step: with size 256, -3 stays
  // -3 and becomes 253, while 259 gives 3. The result lies in 0..size - 1, and size must not be
  // zero.
  v %= size;
  return v < 0 ? v + size : v;
}

/* The colour of canvas pixel (x, y) as floats 0..1 (bytes divided by 255). */
static void pixel_get(const ImBuf *ibuf, int x, int y, float r_rgba[4])
{
  const size_t i = size_t(y) * size_t(ibuf->width) + size_t(x);
  if (ibuf->float_pixels) {
    std::copy_n(ibuf->float_pixels + i * 4, 4, r_rgba);
    return;
  }
  const auto *b = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + i);
  for (int c = 0; c < 4; c++) {
    r_rgba[c] = float(b[c]) / 255.0f;
  }
}

/* Writes the colour (not the alpha) of pixel (x, y). */
static void pixel_set_rgb(ImBuf *ibuf, int x, int y, const float rgb[3])
{
  const size_t i = size_t(y) * size_t(ibuf->width) + size_t(x);
  if (ibuf->float_pixels) {
    std::copy_n(rgb, 3, ibuf->float_pixels + i * 4);
    return;
  }
  auto *b = reinterpret_cast<unsigned char *>(ibuf->byte_pixels + i);
  // The alpha stays as the painter made it because it carries the dab's shape: soften and smear
  // change which colour is laid down, not where.
  for (int c = 0; c < 3; c++) {
    b[c] = proj_paint_float_to_byte(rgb[c]);
  }
}

/* Soften: each brush pixel over the canvas gets the mean of the canvas pixel and its eight
 * neighbours (those inside the canvas; all of them, wrapped, when tiling). */
static void dab_soften(const PaintCanvasState *s, ImBuf *ibufb, const int origin[2], bool tiling)
{
  // Reads go to the canvas and writes to the brush image, so no mean takes in a pixel this dab has
  // already softened.
  const ImBuf *canvas = s->canvas;
  const int cw = canvas->width, ch = canvas->height;
  for (int by = 0; by < ibufb->height; by++) {
    for (int bx = 0; bx < ibufb->width; bx++) {
      int x = origin[0] + bx, y = origin[1] + by;
      if (tiling) {
        x = wrap(x, cw);
        y = wrap(y, ch);
      }
      else if (x < 0 || y < 0 || x >= cw || y >= ch) {
        // The brush pixel keeps its old colour; it lies off the canvas and is clipped away when
        // the dab is combined.
        continue;
      }
      float sum[3] = {0.0f, 0.0f, 0.0f};
      int count = 0;
      for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
          int nx = x + dx, ny = y + dy;
          if (tiling) {
            nx = wrap(nx, cw);
            ny = wrap(ny, ch);
          }
          else if (nx < 0 || ny < 0 || nx >= cw || ny >= ch) {
            continue;
          }
          float rgba[4];
          pixel_get(canvas, nx, ny, rgba);
          sum[0] += rgba[0];
          sum[1] += rgba[1];
          sum[2] += rgba[2];
          count++;
        }
      }
      // The count cannot be zero, as the centre pixel is inside the canvas. Without tiling, on a
      // canvas of at least 2 by 2 pixels, it is 4 in a corner, 6 along an edge and 9 elsewhere.
      const float mean[3] = {sum[0] / float(count), sum[1] / float(count),
                             sum[2] / float(count)};
      pixel_set_rgb(ibufb, bx, by, mean);
    }
  }
}

/* Smear: the brush takes the canvas colour under the last dab, wrapping around the edges. */
static void dab_smear(const PaintCanvasState *s, ImBuf *ibufb, const int origin[2])
{
  const ImBuf *canvas = s->canvas;
  for (int by = 0; by < ibufb->height; by++) {
    for (int bx = 0; bx < ibufb->width; bx++) {
      float rgba[4];
      // The last dab may hang over an edge and pixel_get checks no bounds, so both coordinates are
      // wrapped whether or not the brush tiles.
      pixel_get(canvas, wrap(origin[0] + bx, canvas->width), wrap(origin[1] + by, canvas->height),
                rgba);
      pixel_set_rgb(ibufb, bx, by, rgba);
    }
  }
}

/* Clone: a brush-sized image of the clone canvas's colour at origin with the brush's alpha. */
static ImBuf *dab_clone_lift(const PaintCanvasState *s, const ImBuf *ibufb, const int origin[2])
{
  const unsigned int flags = ibufb->float_pixels ? IMBUF_FLOAT_PIXELS : IMBUF_BYTE_PIXELS;
  ImBuf *clonebuf = IMB_imbuf_create(ibufb->width, ibufb->height, 32, flags);
  if (!clonebuf) {
    return nullptr;
  }
  // Colour and alpha come from different images in two passes: first the clone canvas's colour
  // from origin on, then the brush's alpha from its own corner. The caller releases the result.
  IMB_rect_combine(clonebuf, s->clone_canvas, 0, 0, origin[0], origin[1], ibufb->width,
                   ibufb->height, IMB_BLEND_COPY_RGB);
  IMB_rect_combine(clonebuf, ibufb, 0, 0, 0, 0, ibufb->width, ibufb->height,
                   IMB_BLEND_COPY_ALPHA);
  return clonebuf;
}

int paint_canvas_wrap_split(PaintDabRegion r_regions[4], const ImBuf *canvas, const ImBuf *brush,
                            const PaintDabRegion &region)
{
  int destx = wrap(region.destx, canvas->width);
  int desty = wrap(region.desty, canvas->height);
  int srcx = wrap(region.srcx, brush->width);
  int srcy = wrap(region.srcy, brush->height);
  /* Never wider than the brush image, so no canvas pixel gets the brush twice. */
  const int origw = std::min(region.width, int(brush->width));
  const int origh = std::min(region.height, int(brush->height));
  int w = origw, h = origh;
  IMB_rect_clip(canvas, brush, &destx, &desty, &srcx, &srcy, &w, &h);
  if (w <= 0 || h <= 0) {
    return 0;
  }
  int count = 0;
  // The first piece is what fits before the edges; the others continue at the opposite side. With
  // a canvas 256 wide, a brush 32 wide and destx 240, the clip leaves w at 16, and the second
  // piece starts at canvas x 0 and brush x 16, 16 wide. If the height is cut too, the fourth piece
  // fills the diagonal corner.
  r_regions[count++] = {destx, desty, srcx, srcy, w, h};
  const int cw = canvas->width, ch = canvas->height;
  const int bw = brush->width, bh = brush->height;
  if (w < origw) {
    r_regions[count++] = {(destx + w) % cw, desty, (srcx + w) % bw, srcy, origw - w, h};
  }
  if (h < origh) {
    r_regions[count++] = {destx, (desty + h) % ch, srcx, (srcy + h) % bh, w, origh - h};
  }
  if (w < origw && h < origh) {
    r_regions[count++] = {(destx + w) % cw, (desty + h) % ch, (srcx + w) % bw, (srcy + h) % bh,
                          origw - w, origh - h};
  }
  return count;
}

/* Clips the region to the canvas, widens the partial-redraw rectangle over it and saves the undo
 * tiles under it; false when nothing of it lies on the canvas. */
static bool canvas_dirty_region(PaintCanvasState *s, PaintDabRegion &r)
{
  ImBuf *canvas = s->canvas;
  IMB_rect_clip(canvas, nullptr, &r.destx, &r.desty, &r.srcx, &r.srcy, &r.width, &r.height);
  if (r.width <= 0 || r.height <= 0) {
    return false;
  }
  const int x = r.destx, y = r.desty, w = r.width, h = r.height;
  ImagePaintPartialRedraw &pr = paint_image_partial_redraw;
  if (!pr.enabled) {
    // x2 and y2 lie one past the last changed pixel, so canvas_display_update gets the size by
    // plain subtraction.
    pr = {x, y, x + w, y + h, 1};
  }
  else {
    pr.x1 = std::min(pr.x1, x);
    pr.y1 = std::min(pr.y1, y);
    pr.x2 = std::max(pr.x2, x + w);
    pr.y2 = std::max(pr.y2, y + h);
  }

  ImBuf *scratch = nullptr;
  // The - 1 names the last pixel inside the rectangle, so one that ends exactly on a tile border
  // does not save the tile beyond it. This has to happen before the caller combines the dab, or
  // the undo tiles would hold painted pixels.
  for (int ty = y >> IMAPAINT_TILE_BITS; ty <= (y + h - 1) >> IMAPAINT_TILE_BITS; ty++) {
    for (int tx = x >> IMAPAINT_TILE_BITS; tx <= (x + w - 1) >> IMAPAINT_TILE_BITS; tx++) {
      undo_image_tile_push(s->image, canvas, &scratch, tx, ty);
    }
  }
  canvas->owner_flags |= QKE_IMAGE_BUFFER_CHANGED;
  if (scratch) {
    IMB_imbuf_release(scratch);
  }
  return true;
}

/* A dab placed further off than this lies wholly outside any canvas, and its corner with the
 * sizes added to it would not fit an int. */
static bool within_int_reach(const float pos[2])
{
  constexpr float reach = float(1 << 30);
  // A NaN coordinate fails these comparisons as well and so counts as out of reach, which keeps it
  // from being converted to an int.
  return std::fabs(pos[0]) < reach && std::fabs(pos[1]) < reach;
}

// The painter calls this with the state that paint_canvas_stroke handed it. The tool step first
// fills the colour of ibufb, or makes a separate stamp for clone; then the dab is cut into
// regions, and each one that touches the canvas has its undo tiles saved before its pixels change.
// The brush image stays the painter's and is not released here.
int paint_canvas_dab(void *state, ImBuf *ibufb, const float lastpos[2], const float pos[2])
{
  auto *s = static_cast<PaintCanvasState *>(state);
  if (!ibufb || !s->canvas) {
    return 0;
  }
  const int w = ibufb->width, h = ibufb->height;
  if (!within_int_reach(pos)) {
    return 0;
  }
  // Half the size is an integer division: a brush 25 wide at x 100.7 starts at 100.7 - 12 = 88.7,
  // cut to 88.
  const int origin[2] = {int(pos[0] - float(w / 2)), int(pos[1] - float(h / 2))};
  const bool tiling = s->brush && (s->brush->flag & BRUSH_TORUS);

  ImBuf *clonebuf = nullptr;
  if (s->tool == PAINT_TOOL_SOFTEN) {
    dab_soften(s, ibufb, origin, tiling);
  }
  else if (s->tool == PAINT_TOOL_SMEAR) {
    if ((lastpos[0] == pos[0] && lastpos[1] == pos[1]) || !within_int_reach(lastpos)) {
      return 0;
    }
    const int last[2] = {int(lastpos[0] - float(w / 2)), int(lastpos[1] - float(h / 2))};
    dab_smear(s, ibufb, last);
  }
  else if (s->tool == PAINT_TOOL_CLONE && s->clone_canvas) {
    // The offset is a fraction of the canvas size: 0.25 on a canvas 512 wide reads the source 128
    // pixels to the left, so a dab at x 300 takes its colour from around x 172.
    const float clonepos[2] = {pos[0] - s->brush->clone.offset[0] * float(s->canvas->width),
                               pos[1] - s->brush->clone.offset[1] * float(s->canvas->height)};
    if (!within_int_reach(clonepos)) {
      return 0;
    }
    const int corigin[2] = {int(clonepos[0] - float(w / 2)), int(clonepos[1] - float(h / 2))};
    clonebuf = dab_clone_lift(s, ibufb, corigin);
  }
  ImBuf *stamp = clonebuf ? clonebuf : ibufb;

  PaintDabRegion regions[4];
  const PaintDabRegion whole = {origin[0], origin[1], 0, 0, w, h};
  int count = 1;
  if (tiling) {
    count = paint_canvas_wrap_split(regions, s->canvas, stamp, whole);
  }
  else {
    regions[0] = whole;
  }
  for (int i = 0; i < count; i++) {
    PaintDabRegion r = regions[i];
    if (canvas_dirty_region(s, r)) {
      IMB_rect_combine(s->canvas, stamp, r.destx, r.desty, r.srcx, r.srcy, r.width, r.height,
                       s->mix_mode);
    }
  }
  if (clonebuf) {
    IMB_imbuf_release(clonebuf);
  }
  return 1;
}

/* ---- Strokes ---- */

/* Byte pixels rebuilt from floats and mipmaps dropped, then the changed rectangle reaches the
 * texture: always in the 3D view, in the image editor only with live update. */
static void canvas_display_update(PaintCanvasState *s, Image *image, ImBuf *ibuf, int in_3d)
{
  if (ibuf->float_pixels) {
    IMB_rect_free(ibuf);
  }
  if (ibuf->mip_count > 0) {
    IMB_mipmaps_free(ibuf);
  }
  if (!in_3d && !(s->image_space && s->image_space->lock)) {
    return;
  }
  const ImagePaintPartialRedraw &pr = paint_image_partial_redraw;
  GPU_paint_update_image(image, pr.x1, pr.y1, pr.x2 - pr.x1, pr.y2 - pr.y1, !in_3d);
}

// Turns uv into canvas pixels and lets the painter place the dabs through paint_canvas_dab. With
// update 0 the pixels change but the display does not, so a caller can paint two points and
// refresh once, as sub_stroke_3d does after a break.
int paint_canvas_stroke(const float uv[2], PaintCanvasState *s, BrushPainter *painter,
                        Image *image, int in_3d, double time, int update, float pressure)
{
  ImBuf *ibuf = QKE_image_get_buffer(image, canvas_image_user(s));
  if (!ibuf) {
    return 0;
  }
  const float pos[2] = {uv[0] * float(ibuf->width), uv[1] * float(ibuf->height)};
  QKE_stroke_painter_use_image(painter, ibuf->float_pixels != nullptr, 0, 0);
  if (!QKE_stroke_painter_step(painter, paint_canvas_dab, pos, time, pressure, s)) {
    return 0;
  }
  if (update) {
    canvas_display_update(s, image, ibuf, in_3d);
  }
  return 1;
}

// Two tests. The steps u0 to p and f to n must not point in opposite directions, and p and n may
// lie at most twice the longer step apart. With u0 0.10, p 0.12, f 0.11 and n 0.13 along one axis,
// the gap is 0.01 against a limit of 0.04: no jump. With f 0.81 and n 0.83 the gap is 0.71: the
// stroke breaks.
int paint_canvas_uv_jump(const float u0[2], const float p[2], const float f[2], const float n[2])
{
  const float nf[2] = {n[0] - f[0], n[1] - f[1]};
  const float pu[2] = {p[0] - u0[0], p[1] - u0[1]};
  if (nf[0] * pu[0] + nf[1] * pu[1] < 0.0f) {
    return 1;
  }
  const float pn = std::hypot(p[0] - n[0], p[1] - n[1]);
  const float fn = std::hypot(nf[0], nf[1]);
  const float up = std::hypot(pu[0], pu[1]);
  return pn > 2.0f * std::max(fn, up) ? 1 : 0;
}

/* The back-buffer picker of a real 3D view. */
struct ViewPicker {
  ViewContext3D *vc;
  PaintCanvasState *s;
};

static int view_pick_face(void *data, const int mval[2], int *r_face)
{
  auto *p = static_cast<ViewPicker *>(data);
  const short m[2] = {short(mval[0]), short(mval[1])};
  unsigned int index = 0;
  if (!paint_pick_face(p->vc, p->s->mesh, m, &index)) {
    return 0;
  }
  *r_face = int(index);
  return 1;
}

static void view_pick_uv(void *data, int face, const int mval[2], float r_uv[2])
{
  auto *p = static_cast<ViewPicker *>(data);
  paint_pick_uv(p->s->scene, p->s->object, unsigned(face), mval, r_uv);
}

static ImBuf *face_byte_buffer(Image *ima)
{
  ImBuf *ibuf = ima ? QKE_image_get_buffer(ima, nullptr) : nullptr;
  // An image with float pixels alone counts as none here, so painting directly on the mesh passes
  // over it.
  return ibuf && ibuf->byte_pixels ? ibuf : nullptr;
}

// Finds the face, image and UV under the pointer, then compares them with those kept from the last
// event. If the stroke goes on, it paints one point. If it breaks, it finishes on the old image,
// restarts the painter and begins again on the new one. Leaving the mesh also counts as a break.
static int sub_stroke_3d(PaintCanvasState *s, BrushPainter *painter, const int prevmval[2],
                         const int mval[2], double time, float pressure,
                         const PaintCanvasPicker &pick)
{
  Mesh *me = s->mesh;
  int newface = -1;
  Image *newimage = nullptr;
  float newuv[2] = {0.0f, 0.0f};
  if (me && me->mtface && pick.face(pick.data, mval, &newface) && newface < me->totface &&
      !((me->editflag & ME_EDIT_PAINT_MASK) && !(me->mface[newface].flag & ME_FACE_SEL)))
  {
    newimage = me->mtface[newface].tpage;
    if (face_byte_buffer(newimage)) {
      pick.uv(pick.data, newface, mval, newuv);
    }
    else {
      newimage = nullptr;
    }
  }
  else {
    newface = -1;
  }

  int redraw = 0;
  bool breakstroke = false;
  float fwuv[2] = {0.0f, 0.0f};
  if (s->image && s->face_index >= 0) {
    float prevuv[2];
    // The old face's mapping is carried on to the new pointer position, and below the new face's
    // mapping back to the old position. This lets the stroke run out over the seam on both sides.
    pick.uv(pick.data, s->face_index, mval, prevuv);
    if (newimage) {
      pick.uv(pick.data, newface, prevmval, fwuv);
    }
    breakstroke = newimage != s->image ||
                  (newimage && paint_canvas_uv_jump(s->uv, prevuv, fwuv, newuv));
    if (breakstroke) {
      redraw |= paint_canvas_stroke(prevuv, s, painter, s->image, 1, time, 1, pressure);
      // The old image has just been updated with this rectangle. Kept, it would mix the
      // coordinates of two images, and the painter would join the two ends with dabs.
      paint_image_partial_redraw_clear();
      QKE_stroke_painter_restart(painter);
    }
  }

  if (newimage) {
    if (newimage == s->image || paint_canvas_set(s, newimage)) {
      if (breakstroke) {
        redraw |= paint_canvas_stroke(fwuv, s, painter, newimage, 1, time, 0, pressure);
      }
      redraw |= paint_canvas_stroke(newuv, s, painter, newimage, 1, time, 1, pressure);
    }
    else {
      newimage = nullptr;
    }
  }

  s->uv[0] = newuv[0];
  s->uv[1] = newuv[1];
  s->image = newimage;
  // A miss or a refused image stores -1, so the next event starts afresh without a break to
  // handle.
  s->face_index = newimage ? newface : -1;
  return redraw;
}

int paint_canvas_sub_stroke(ViewContext3D *vc, PaintCanvasState *s, BrushPainter *painter,
                            int in_3d, const int prevmval[2], const int mval[2], double time,
                            float pressure, const PaintCanvasPicker *picker)
{
  int redraw = 0;
  if (in_3d) {
    ViewPicker view{vc, s};
    const PaintCanvasPicker view_pick = {view_pick_face, view_pick_uv, &view};
    // The view's picker lives on this stack frame, so it must not be kept beyond the call.
    if (!picker) {
      picker = paint_canvas_default_picker ? paint_canvas_default_picker : &view_pick;
    }
    redraw = sub_stroke_3d(s, painter, prevmval, mval, time, pressure, *picker);
  }
  else if (s->image && s->v2d) {
    float uv[2];
    UI_view2d_from_region_coords(s->v2d, mval[0], mval[1], &uv[0], &uv[1]);
    redraw = paint_canvas_stroke(uv, s, painter, s->image, 0, time, 1, pressure);
  }
  if (redraw) {
    paint_image_partial_redraw_clear();
  }
  return redraw;
}
