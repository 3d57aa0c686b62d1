/* The image editor's main region: the shown buffer at the space's zoom and offset (as colour,
 * over a checkerboard, as alpha or as depth, tiled or repeated), or a grid without one, the
 * render information bar, and the sample tool's information line. */
#include "ED_image.h"
#include "image_intern.h"

#include "HOOK_registry.h"
#include "IMB_convert.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_paint.h"
#include "QKE_render_result.h"
#include "QVF_api.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "ED_space_api.h"

#include "brush_types.h"
#include "camera_types.h"
#include "image_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

// The slots start null and stay so until other code fills them, so each call here and in the
// grease pencil panel tests its slot first.
ED_ImageEditorHooks ED_image_editor_draw_hooks = {};
HOOK_TABLE_BEGIN(ED_ImageEditorHooks, ED_image_editor_draw_hooks)
  HOOK_SLOT(draw_uvedit)
  HOOK_SLOT(draw_gpencil)
  HOOK_SLOT(gpencil_panel_draw)
HOOK_TABLE_END(ED_image_editor_draw_hooks)

namespace
{

/* SpaceImage.flag: draw channels and repetition. */
const int sima_draw_channels = 0x7000;
// These three values share the mask above and are compared for equality after masking, not tested
// bit by bit. A flag with two of them set, such as 0x3000, matches none and draws as plain colour.
const int sima_draw_color_alpha = 0x1000;
const int sima_draw_alpha = 0x2000;
const int sima_draw_zbuf = 0x4000;
const int sima_draw_repeated = 0x80000;
/* RenderData.color_mgt_flag: colour management on. */
const int color_management = 0x1;

// Turns view coordinates, where one copy of the image spans 0 to 1 on each axis, into region
// pixels. The result passes through integers, so drawing starts on whole pixels.
void region_position(const ARegion *region, float fx, float fy, float *r_x, float *r_y)
{
  int x, y;
  UI_view2d_to_region_coords(&region->v2d, fx, fy, &x, &y);
  *r_x = float(x);
  *r_y = float(y);
}

// Makes byte pixels for a buffer that has only float ones, since the colour paths draw bytes. The
// result stays in the buffer, so later draws skip the conversion and do not pick up float changes
// until the byte pixels are dropped.
void image_buffer_ensure_bytes(ImBuf *ibuf, const Image *image, const Scene *scene)
{
  if (!ibuf->float_pixels || ibuf->byte_pixels) {
    return;
  }
  const bool managed = scene && (scene->r.color_mgt_flag & color_management);
  // The profile steers the conversion and must be set before it. Without colour management it is
  // 0, a managed viewer image gets 1, and any other managed image keeps the profile it already
  // has.
  if (!managed || (image && image->source == IMA_SRC_VIEWER)) {
    ibuf->colour_profile = managed ? 1 : 0;
  }
  IMB_float_to_byte_rect(ibuf);
}

void draw_alpha_checker(float x, float y, int width, int height, float zoomx, float zoomy)
{
  // A stipple pattern is 32 x 32 bits, four bytes a row. Half the rows set the left 16 bits and
  // the other half the right 16, which gives squares of 16 pixels. OpenGL aligns the pattern to
  // the window, so the squares neither grow with the zoom nor move with the image.
  static GLubyte checker[32 * 4];
  static bool made = false;
  if (!made) {
    for (int row = 0; row < 32; row++) {
      const bool left = row < 16;
      checker[row * 4 + 0] = left ? 0xFF : 0x00;
      checker[row * 4 + 1] = left ? 0xFF : 0x00;
      checker[row * 4 + 2] = left ? 0x00 : 0xFF;
      checker[row * 4 + 3] = left ? 0x00 : 0xFF;
    }
    made = true;
  }
  const float x2 = x + float(width) * zoomx, y2 = y + float(height) * zoomy;
  glColor3ub(100, 100, 100);
  // The dark rectangle is drawn whole first; the stippled light one then covers only the set bits,
  // leaving dark squares between.
  glRectf(x, y, x2, y2);
  glColor3ub(160, 160, 160);
  glEnable(GL_POLYGON_STIPPLE);
  glPolygonStipple(checker);
  glRectf(x, y, x2, y2);
  glDisable(GL_POLYGON_STIPPLE);
}

void draw_float_luminance(float x, float y, int width, int height, const float *values)
{
  UI_gl_draw_pixels_clipped(x, y, width, height, width, GL_LUMINANCE, GL_FLOAT, values);
}

// Shows depth as grey: nearer than start is white, farther than end is black, and between them the
// linear falloff is squared. With the default range a depth of 50 gives 1 - 49.9 * 0.01 = 0.501,
// drawn as about 0.25.
void draw_float_zbuf_pixels(const Scene *scene, float x, float y, const ImBuf *ibuf,
                            const float *depth, int stride)
{
  float start = 0.1f, end = 100.0f, factor = 0.01f;
  if (scene && scene->camera && scene->camera->type == OB_CAMERA && scene->camera->data) {
    const Camera *cam = static_cast<const Camera *>(scene->camera->data);
    start = cam->clipsta;
    end = cam->clipend;
    // Equal clip distances would divide by zero; a factor of 0 draws a depth exactly at that
    // distance as white.
    factor = end != start ? 1.0f / (end - start) : 0.0f;
  }
  const int count = ibuf->width * ibuf->height;
  // At least one element is requested, so an empty buffer still gets an ordinary block to free.
  float *values = MEM_calloc_array<float>(size_t(count > 0 ? count : 1), "temp");
  for (int i = 0; i < count; i++) {
    const float z = depth[i * stride];
    if (z > end) {
      values[i] = 0.0f;
    }
    else if (z < start) {
      values[i] = 1.0f;
    }
    else {
      const float v = 1.0f - (z - start) * factor;
      values[i] = v * v;
    }
  }
  draw_float_luminance(x, y, ibuf->width, ibuf->height, values);
  MEM_free_block(values);
}

/* Draws width x height pixels of rect with the given row length at (x, y). */
void draw_byte_rect(float x, float y, int width, int height, int row_length,
                    const unsigned int *rect)
{
  UI_gl_draw_pixels_clipped(x, y, width, height, row_length, GL_RGBA, GL_UNSIGNED_BYTE, rect);
}

// Draws the whole buffer once with its lower left corner at view position (fx, fy). Pixel zoom,
// pixel transfer and blending are global OpenGL state, so each case has to undo its own changes
// and leave by break, letting the zoom reset at the end run.
void draw_image_buffer_at(SpaceImage *sima, ARegion *region, Scene *scene, ImBuf *ibuf, float fx,
                          float fy, float zoomx, float zoomy)
{
  glPixelZoom(zoomx, zoomy);
  float x, y;
  region_position(region, fx, fy, &x, &y);
  const int w = ibuf->width, h = ibuf->height;
  switch (image_draw_kind(sima->flag, ibuf)) {
    case IMAGE_DRAW_ALPHA_BYTE:
      // Reads each packed RGBA pixel as one 32-bit grey value. On a little-endian machine alpha is
      // the top byte and dominates: alpha 0x80 over black is 0x80000000, about 0.502, and the
      // colour bytes add less than 1/255.
      UI_gl_draw_pixels_clipped(x, y, w, h, w, GL_LUMINANCE, GL_UNSIGNED_INT, ibuf->byte_pixels);
      break;
    case IMAGE_DRAW_ALPHA_FLOAT: {
      float *alpha = MEM_calloc_array<float>(size_t(w * h > 0 ? w * h : 1), "temp");
      for (int i = 0; i < w * h; i++) {
        alpha[i] = ibuf->float_pixels[4 * i + 3];
      }
      draw_float_luminance(x, y, w, h, alpha);
      MEM_free_block(alpha);
      break;
    }
    case IMAGE_DRAW_Z_INT:
      // OpenGL maps signed integers to -1..1, and negative values would be clamped to black.
      // Scaling by 0.5 and adding 0.5 spreads the full range over 0..1, so a stored 0 becomes mid
      // grey. Luminance is expanded to red, green and blue, so all three need the same settings.
      glPixelTransferf(GL_RED_SCALE, 0.5f);
      glPixelTransferf(GL_GREEN_SCALE, 0.5f);
      glPixelTransferf(GL_BLUE_SCALE, 0.5f);
      glPixelTransferf(GL_RED_BIAS, 0.5f);
      glPixelTransferf(GL_GREEN_BIAS, 0.5f);
      glPixelTransferf(GL_BLUE_BIAS, 0.5f);
      UI_gl_draw_pixels_clipped(x, y, w, h, w, GL_LUMINANCE, GL_INT, ibuf->z_int);
      // Back to the OpenGL defaults; otherwise later pixel drawing would come out washed out.
      glPixelTransferf(GL_RED_SCALE, 1.0f);
      glPixelTransferf(GL_GREEN_SCALE, 1.0f);
      glPixelTransferf(GL_BLUE_SCALE, 1.0f);
      glPixelTransferf(GL_RED_BIAS, 0.0f);
      glPixelTransferf(GL_GREEN_BIAS, 0.0f);
      glPixelTransferf(GL_BLUE_BIAS, 0.0f);
      break;
    case IMAGE_DRAW_Z_FLOAT:
      draw_float_zbuf_pixels(scene, x, y, ibuf, ibuf->z_float, 1);
      break;
    case IMAGE_DRAW_Z_CHANNEL:
      draw_float_zbuf_pixels(scene, x, y, ibuf, ibuf->float_pixels, 1);
      break;
    case IMAGE_DRAW_NOTHING:
      break;
    case IMAGE_DRAW_COLOR:
    case IMAGE_DRAW_COLOR_ALPHA: {
      // Both colour kinds share this case, so the kind is asked again to learn which one it is.
      const bool checker = image_draw_kind(sima->flag, ibuf) == IMAGE_DRAW_COLOR_ALPHA;
      if (checker) {
        // The checkerboard goes down before blending is enabled, so it is opaque and the image is
        // then mixed over it.
        draw_alpha_checker(x, y, w, h, zoomx, zoomy);
        glEnable(GL_BLEND);
        // A source factor of one treats the colours as already multiplied by their alpha, unlike
        // the clone image below, which is blended with straight alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
      image_buffer_ensure_bytes(ibuf, sima->image, scene);
      // A buffer may have neither kind of pixels, for instance when it holds only depth, and then
      // nothing is drawn.
      if (ibuf->byte_pixels) {
        draw_byte_rect(x, y, w, h, w, ibuf->byte_pixels);
      }
      if (checker) {
        glDisable(GL_BLEND);
      }
      break;
    }
  }
  glPixelZoom(1.0f, 1.0f);
}

// Fills every tile position of the image with the current tile. It draws byte pixels directly, so
// the alpha and depth display modes have no effect on a tiled image.
void draw_image_buffer_tiled(SpaceImage *sima, ARegion *region, Scene *scene, Image *image,
                             ImBuf *ibuf, float fx, float fy, float zoomx, float zoomy)
{
  // The repeat counts are divisors below, so zero must not get past this point.
  if (image->xrep < 1 || image->yrep < 1) {
    return;
  }
  glPixelZoom(zoomx, zoomy);
  // The clamped index is written back, so drawing also corrects the space when the image's tile
  // counts have shrunk.
  sima->curtile = short(image_tile_clamp(sima->curtile, image->xrep, image->yrep));
  image_buffer_ensure_bytes(ibuf, image, scene);
  const int dx = ibuf->width / image->xrep, dy = ibuf->height / image->yrep;
  // A tile size of 0, from more tiles than pixels, would keep the loops below from advancing.
  if (ibuf->byte_pixels && dx > 0 && dy > 0) {
    // Tiles are numbered along the rows from the first one in memory. In a 256 x 256 image of 4 x
    // 2 tiles each is 64 x 128; tile 5 is column 1, row 1, so sx is 64, sy is 128 and it starts at
    // pixel 128 * 256 + 64 = 32832.
    const int sx = (sima->curtile % image->xrep) * dx, sy = (sima->curtile / image->xrep) * dy;
    const unsigned int *tile = ibuf->byte_pixels + size_t(sy) * size_t(ibuf->width) + size_t(sx);
    // Only whole tiles are placed; pixels left over by the integer division stay uncovered.
    for (int y = 0; y + dy <= ibuf->height; y += dy) {
      for (int x = 0; x + dx <= ibuf->width; x += dx) {
        float rx, ry;
        region_position(region, fx + float(x) / float(ibuf->width),
                        fy + float(y) / float(ibuf->height), &rx, &ry);
        // The row length is that of the full image, so that each row of the tile skips the pixels
        // of its neighbours.
        draw_byte_rect(rx, ry, dx, dy, ibuf->width, tile);
      }
    }
  }
  glPixelZoom(1.0f, 1.0f);
}

void draw_image_single(SpaceImage *sima, ARegion *region, Scene *scene, ImBuf *ibuf, float fx,
                       float fy, float zoomx, float zoomy)
{
  Image *image = sima->image;
  if (image && (image->tpageflag & IMA_TILES)) {
    draw_image_buffer_tiled(sima, region, scene, image, ibuf, fx, fy, zoomx, zoomy);
  }
  else {
    draw_image_buffer_at(sima, region, scene, ibuf, fx, fy, zoomx, zoomy);
  }
}

void draw_image_buffer_repeated(SpaceImage *sima, ARegion *region, Scene *scene, ImBuf *ibuf,
                                float zoomx, float zoomy)
{
  const auto start = std::chrono::steady_clock::now();
  const rctf &cur = region->v2d.cur;
  // Copies sit at whole view coordinates, starting at the one that covers the left edge. A view
  // from -0.3 to 1.2 gives columns at -1, 0 and 1.
  for (float x = std::floor(cur.xmin); x < cur.xmax; x += 1.0f) {
    for (float y = std::floor(cur.ymin); y < cur.ymax; y += 1.0f) {
      draw_image_single(sima, region, scene, ibuf, x, y, zoomx, zoomy);
      /* A tiny zoom would draw thousands of copies: stop rather than stall the interface. */
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(250)) {
        return;
      }
    }
  }
}

// Stands in for the image when there is no buffer: a shaded square over the 0 to 1 range with fine
// lines and, at every fourth step, stronger ones.
void draw_image_grid(ARegion *region, float zoomx, float zoomy)
{
  float x1, y1, x2, y2;
  region_position(region, 0.0f, 0.0f, &x1, &y1);
  region_position(region, 1.0f, 1.0f, &x2, &y2);
  UI_theme_color_apply_shade(THC_BACK, 20);
  glRectf(x1, y1, x2, y2);

  float step, fade;
  if (!image_grid_step((zoomx + zoomy) / 2.0f, &step, &fade)) {
    return;
  }
  const float w = x2 - x1, h = y2 - y1;
  glBegin(GL_LINES);
  // The square has shade 20 and the strong lines shade 0. As fade rises from 0.25 towards 1 the
  // fine lines go from shade 15 to 0, so they already look like strong lines when zooming in makes
  // the step four times smaller.
  UI_theme_color_apply_shade(THC_BACK, int((1.0f - fade) * 20.0f));
  for (float f = 0.0f; f < 1.0f; f += step) {
    glVertex2f(x1, y1 + f * h);
    glVertex2f(x2, y1 + f * h);
    glVertex2f(x1 + f * w, y1);
    glVertex2f(x1 + f * w, y2);
  }
  // Drawn second, so the strong lines cover the fine ones that lie at the same places.
  UI_theme_color_apply(THC_BACK);
  for (float f = 0.0f; f < 1.0f; f += 4.0f * step) {
    glVertex2f(x1, y1 + f * h);
    glVertex2f(x2, y1 + f * h);
    glVertex2f(x1 + f * w, y1);
    glVertex2f(x1 + f * w, y2);
  }
  glEnd();
}

/* Brush.imagepaint_tool of the clone tool. */
const char paint_tool_clone = 3;

/* The clone brush's source image over the canvas at the brush's offset, at its alpha. */
void draw_image_paint_helpers(ARegion *region, Scene *scene, float zoomx, float zoomy)
{
  Brush *brush = scene && scene->toolsettings
                     ? QKE_paint_active_brush(&scene->toolsettings->imapaint.paint)
                     : nullptr;
  if (!brush || brush->imagepaint_tool != paint_tool_clone || !brush->clone.image) {
    return;
  }
  Image *clone = brush->clone.image;
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(clone, nullptr, &lock);
  // Only byte pixels are used here; a clone image that has just float pixels is not converted and
  // does not show.
  if (ibuf && ibuf->byte_pixels && ibuf->width > 0 && ibuf->height > 0) {
    const size_t count = size_t(ibuf->width) * size_t(ibuf->height);
    // Works on a copy because the alpha of every pixel is overwritten, and the buffer belongs to
    // the image.
    auto *pixels = static_cast<unsigned char *>(MEM_alloc_block(count * 4, "clone_image_with_alpha"));
    std::memcpy(pixels, ibuf->byte_pixels, count * 4);
    // Clamped first because a value outside 0..1 would not fit a byte after scaling; 0.5 becomes
    // 127.
    const float alpha = brush->clone.alpha < 0.0f ? 0.0f : (brush->clone.alpha > 1.0f ? 1.0f : brush->clone.alpha);
    const unsigned char a = (unsigned char)(alpha * 255.0f);
    for (size_t i = 0; i < count; i++) {
      pixels[4 * i + 3] = a;
    }
    float x, y;
    region_position(region, brush->clone.offset[0], brush->clone.offset[1], &x, &y);
    glPixelZoom(zoomx, zoomy);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    UI_gl_draw_pixels_clipped(x, y, ibuf->width, ibuf->height, ibuf->width, GL_RGBA,
                              GL_UNSIGNED_BYTE, pixels);
    glDisable(GL_BLEND);
    glPixelZoom(1.0f, 1.0f);
    MEM_free_block(pixels);
  }
  // Runs whether or not anything was drawn, to pair with the acquire above.
  QKE_image_release_buffer(clone, lock);
}

void draw_render_info(Scene *scene, Image *image, ARegion *region)
{
  RenderResult *rr = QKE_image_render_result_acquire(scene, image);
  if (rr && rr->info_text) {
    const float w = float(region->winrct.xmax - region->winrct.xmin);
    const float h = float(region->winrct.ymax - region->winrct.ymin);
    float back[3];
    UI_theme_color_get_float3(THC_BACK, back);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(back[0] + 0.1f, back[1] + 0.1f, back[2] + 0.1f, 0.5f);
    // A bar 18 pixels high along the top edge, in region pixels, so it does not move with the
    // view.
    glRectf(0.0f, h - 18.0f, w, h + 1.0f);
    glDisable(GL_BLEND);
    UI_theme_color_apply(THC_TEXT_HI);
    QVF_text_draw_default_font(12.0f, h - 13.0f, 0.0f, rr->info_text);
  }
  // The result is released even when it is null or has no text, and only after its text has been
  // drawn.
  QKE_image_render_result_release(scene, image);
}

}  // namespace

// Chooses how to draw from the display mode and from what the buffer holds. The two special modes
// differ when their data is missing: alpha draws nothing, while depth falls through to plain
// colour. Integer depth is preferred to float depth, and a single-channel float buffer serves as
// depth last.
ImageDrawKind image_draw_kind(int sima_flag, const ImBuf *ibuf)
{
  const int channels = sima_flag & sima_draw_channels;
  if (channels == sima_draw_alpha) {
    if (ibuf->byte_pixels) {
      return IMAGE_DRAW_ALPHA_BYTE;
    }
    // The float alpha path reads the fourth of every four floats, so any other channel count must
    // be kept out of it.
    if (ibuf->float_pixels && ibuf->channel_count == 4) {
      return IMAGE_DRAW_ALPHA_FLOAT;
    }
    return IMAGE_DRAW_NOTHING;
  }
  if (channels == sima_draw_zbuf) {
    if (ibuf->z_int) {
      return IMAGE_DRAW_Z_INT;
    }
    if (ibuf->z_float) {
      return IMAGE_DRAW_Z_FLOAT;
    }
    if (ibuf->float_pixels && ibuf->channel_count == 1) {
      return IMAGE_DRAW_Z_CHANNEL;
    }
  }
  return channels == sima_draw_color_alpha ? IMAGE_DRAW_COLOR_ALPHA : IMAGE_DRAW_COLOR;
}

// With 4 x 2 tiles the last index is 7, so 9 becomes 7 and -1 becomes 0. The lower bound is
// applied last, so a repeat count of 0, whose last index is -1, also gives 0.
int image_tile_clamp(int curtile, int xrep, int yrep)
{
  const int last = xrep * yrep - 1;
  if (curtile > last) {
    curtile = last;
  }
  return curtile < 0 ? 0 : curtile;
}

bool image_grid_step(float g, float *r_step, float *r_fade)
{
  // Written as a negated test so that a NaN is refused along with zero and negative zooms, which
  // would never leave the loop below. The outputs are then left untouched.
  if (!(g > 0.0f)) {
    return false;
  }
  // Brings the zoom into the range from 1 up to 4 and changes the step by the same factor, so
  // lines keep a similar distance on screen. Zoom 0.5 becomes 2 with step 1/8; zoom 8 also becomes
  // 2, with step 1/128.
  float step = 1.0f / 32.0f;
  if (g < 1.0f) {
    while (g < 1.0f) {
      g *= 4.0f;
      step *= 4.0f;
    }
  }
  else {
    while (g >= 4.0f) {
      g /= 4.0f;
      step /= 4.0f;
    }
  }
  // Since g is now at least 1 and below 4, fade runs from 0.25 to just under 1; for g = 2 it is
  // 0.5.
  float fade = g / 4.0f - std::floor(g / 4.0f);
  *r_step = step;
  *r_fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
  return true;
}

// Derives the visible range from the space's zoom and offset. It has to run before drawing,
// because both the zoom query and the conversion to region pixels read the range set here.
void image_main_area_set_view2d(SpaceImage *sima, ARegion *region)
{
  int iw, ih;
  ED_space_image_size(sima, &iw, &ih);
  float w = float(iw), h = float(ih);
  // Stretches the height by the pixel aspect; an aspect of 0 counts as unset.
  if (sima->image && sima->image->aspx != 0.0f) {
    h *= sima->image->aspy / sima->image->aspx;
  }
  // The window rectangle includes its last pixel, hence the added one.
  const float winx = float(region->winrct.xmax - region->winrct.xmin + 1);
  const float winy = float(region->winrct.ymax - region->winrct.ymin + 1);
  View2D &v2d = region->v2d;
  v2d.tot = {0.0f, w, 0.0f, h};
  v2d.mask.xmin = v2d.mask.ymin = 0;
  v2d.mask.xmax = int(winx);
  v2d.mask.ymax = int(winy);
  const float zoom = sima->zoom != 0.0f ? sima->zoom : 1.0f;
  // The left edge of the image in window pixels when it is centred and shifted by the offset. For
  // a region of 512 pixels starting at 0, an image 256 wide, zoom 1 and no offset, it is (512 -
  // 256) / 2 = 128.
  const float x1 = float(region->winrct.xmin) + (winx - zoom * w) / 2.0f - zoom * sima->xof;
  const float y1 = float(region->winrct.ymin) + (winy - zoom * h) / 2.0f - zoom * sima->yof;
  v2d.cur.xmin = (float(region->winrct.xmin) - x1) / zoom;
  v2d.cur.xmax = v2d.cur.xmin + winx / zoom;
  v2d.cur.ymin = (float(region->winrct.ymin) - y1) / zoom;
  v2d.cur.ymax = v2d.cur.ymin + winy / zoom;
  // Changes the range from image pixels to fractions of the image. The example above goes from
  // -128..384 to -0.5..1.5, with the image centred at 0..1. An empty image keeps pixel units, as
  // there is nothing to divide by.
  if (w > 0.0f && h > 0.0f) {
    v2d.cur.xmin /= w;
    v2d.cur.xmax /= w;
    v2d.cur.ymin /= h;
    v2d.cur.ymax /= h;
  }
}

void draw_image_main(SpaceImage *sima, ARegion *region, Scene *scene)
{
  float zoomx, zoomy;
  ED_space_image_zoom(sima, region, &zoomx, &zoomy);
  void *lock;
  ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  if (!ibuf) {
    draw_image_grid(region, zoomx, zoomy);
  }
  else if (sima->flag & sima_draw_repeated) {
    draw_image_buffer_repeated(sima, region, scene, ibuf, zoomx, zoomy);
  }
  else {
    draw_image_single(sima, region, scene, ibuf, 0.0f, 0.0f, zoomx, zoomy);
  }
  /* Let go first: the clone image may be a viewer too, whose lock is not taken twice. */
  ED_space_image_release_buffer(sima, lock);
  draw_image_paint_helpers(region, scene, zoomx, zoomy);
  Image *image = sima->image;
  // Only a render result shown through a viewer image has the information bar, drawn last so that
  // it lies on top.
  if (image && image->source == IMA_SRC_VIEWER && image->type == IMA_TYPE_R_RESULT) {
    draw_render_info(scene, image, region);
  }
}

void image_main_area_draw(const bContext *C, ARegion *region)
{
  auto *sima = static_cast<SpaceImage *>(CTX_get_space_data(C));
  Scene *scene = CTX_get_scene(C);
  float back[3];
  UI_theme_color_get_float3(THC_BACK, back);
  glClearColor(back[0], back[1], back[2], 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The background is cleared before this test, so a region without a space shows an empty
  // background and not old contents.
  if (!sima) {
    return;
  }
  // Must be set before the buffer is taken, as the image user is what carries the scene.
  sima->iuser.scene = scene;
  image_main_area_set_view2d(sima, region);
  draw_image_main(sima, region, scene);

  // From here to the restore, drawing is in view coordinates, where the image spans 0 to 1; the UV
  // hook relies on that. The hooks and callbacks run after the image so that they appear over it.
  UI_view2d_ortho_apply(C, &region->v2d);
  if (ED_image_editor_draw_hooks.draw_uvedit) {
    ED_image_editor_draw_hooks.draw_uvedit(sima, region, scene, CTX_get_edit_object(C));
  }
  ED_region_draw_callbacks_run(C, region, 0);
  if (ED_image_editor_draw_hooks.draw_gpencil) {
    ED_image_editor_draw_hooks.draw_gpencil(C, true);
  }
  UI_view2d_ortho_restore(C);
  // The grease pencil hook runs twice, first with true inside the view projection and now with
  // false after it is restored, so it can draw each kind of stroke in its own coordinates.
  if (ED_image_editor_draw_hooks.draw_gpencil) {
    ED_image_editor_draw_hooks.draw_gpencil(C, false);
  }
  ED_region_draw_callbacks_run(C, region, 1);
}

void ED_image_draw_info_text(char *r_text, int text_size, int channels, int x, int y,
                             const unsigned char *cp, const float *fp, const int *zp,
                             const float *zpf)
{
  // From here on n is the length the full text would have. Once it reaches the buffer size, or is
  // negative after an error, append does nothing, so the text is cut but stays terminated.
  int n = std::snprintf(r_text, size_t(text_size), "X: %d Y: %d ", x, y);
  auto append = [&](auto... args) {
    if (n >= 0 && n < text_size) {
      n += std::snprintf(r_text + n, size_t(text_size - n), args...);
    }
  };
  if (cp) {
    append("| R: %d G: %d B: %d A: %d ", cp[0], cp[1], cp[2], cp[3]);
  }
  if (fp) {
    // Float values are printed for 1, 3 or 4 channels; other counts add nothing.
    if (channels == 4) {
      append("| R: %.3f G: %.3f B: %.3f A: %.3f ", fp[0], fp[1], fp[2], fp[3]);
    }
    else if (channels == 1) {
      append("| Val: %.3f ", fp[0]);
    }
    else if (channels == 3) {
      append("| R: %.3f G: %.3f B: %.3f ", fp[0], fp[1], fp[2]);
    }
  }
  if (zp) {
    // Maps the signed integer range to 0..1: the lowest value gives 0, a stored 0 gives 0.5. The
    // division is done in double, as a float cannot hold all 32 bits.
    append("| Z: %.4f ", 0.5 + 0.5 * (double(*zp) / 2147483648.0));
  }
  if (zpf) {
    append("| Z: %.3f ", *zpf);
  }
}

void ED_image_draw_info(ARegion *region, int channels, int x, int y, const unsigned char *cp,
                        const float *fp, const int *zp, const float *zpf)
{
  char text[256];
  ED_image_draw_info_text(text, sizeof(text), channels, x, y, cp, fp, zp, zpf);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, 0.25f);
  // A translucent strip 30 pixels high along the bottom of the region, which keeps the white text
  // readable over any image.
  glRectf(0.0f, 0.0f, float(region->winrct.xmax - region->winrct.xmin + 1), 30.0f);
  glDisable(GL_BLEND);
  glColor3ub(255, 255, 255);
  QVF_text_draw_default_font(10.0f, 10.0f, 0.0f, text);
}
