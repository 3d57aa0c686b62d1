/* Immediate-mode GL helpers shared by the interface and the editors. */
#include "UI_glutil.h"

#include "IMB_imbuf_types.h"

#include "IMB_convert.h"
#include "MEM_guardedalloc.h"
#include "rect_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Draws lines, arcs, points and images with fixed-function GL and needs a current GL context
// throughout. Images take one of two paths: glDrawPixels after clipping to the scissor box, or
// textured quads fed through one shared work texture tile by tile. Both read the current pixel
// zoom, so the caller sets that first. The file-level variables hold state between calls, so
// points go between a begin and an end call, and a polygon offset is undone by a later call with
// offset 0.
constexpr int UI_GL_WORK_TEXTURE_SIZE = 256;

namespace
{

GLuint g_work_texture = 0;
bool g_work_texture_made = false;
int g_points_mode = 0;
// 0 means real GL points inside glBegin; otherwise the side in pixels of the bitmap squares drawn
// instead.
int g_points_emulated_size = 0;
// The projection as last loaded by UI_gl_polygon_offset, with the offset included.
float g_offset_projection[16];
// Sum of all offsets since the last undo, so that one call can take them all back.
float g_offset_total = 0.0f;
bool g_offset_saved = false;

} // namespace

void UI_gl_line_2f(float x1, float y1, float x2, float y2)
{
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

void UI_gl_line_2s(short x1, short y1, short x2, short y2)
{
  glBegin(GL_LINE_STRIP);
  glVertex2s(x1, y1);
  glVertex2s(x2, y2);
  glEnd();
}

// The first corner is repeated at the end because a line strip does not close itself.
void UI_gl_rect_outline_2f(float x1, float y1, float x2, float y2)
{
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1, y1);
  glVertex2f(x1, y2);
  glVertex2f(x2, y2);
  glVertex2f(x2, y1);
  glVertex2f(x1, y1);
  glEnd();
}

void UI_gl_rect_outline_2s(short x1, short y1, short x2, short y2)
{
  glBegin(GL_LINE_STRIP);
  glVertex2s(x1, y1);
  glVertex2s(x1, y2);
  glVertex2s(x2, y2);
  glVertex2s(x2, y1);
  glVertex2s(x1, y1);
  glEnd();
}

// The pattern alternates single bits and the factor stretches each of them, so a factor of 3 gives
// three pixels on and three off. A factor of 0 turns stippling off.
void UI_gl_line_stipple_set(int factor)
{
  if (factor == 0) {
    glDisable(GL_LINE_STIPPLE);
    return;
  }
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(factor, 0xAAAA);
}

// Inverting ignores the current colour and flips what is on screen, so drawing the same shape a
// second time brings the old picture back.
void UI_gl_inverted_set(int on)
{
  if (on) {
    glLogicOp(GL_INVERT);
    glEnable(GL_COLOR_LOGIC_OP);
    glDisable(GL_DITHER);
  } else {
    glLogicOp(GL_COPY);
    glDisable(GL_COLOR_LOGIC_OP);
    glEnable(GL_DITHER);
  }
}

// Divides by n - 1 so that both ends of the arc get a point; n must be at least 2. Angles are in
// radians. With n = 5 and a full turn the points are a quarter turn apart, and the last falls on
// the first.
static void gl_arc_points(float start, float span, float radius, int n)
{
  for (int i = 0; i < n; i++) {
    const float t = start + span * float(i) / float(n - 1);
    glVertex2f(radius * std::cos(t), radius * std::sin(t));
  }
}

void UI_gl_arc(float start, float span, float radius, int n)
{
  glBegin(GL_LINE_STRIP);
  gl_arc_points(start, span, radius, n);
  glEnd();
}

// The fan starts at the origin, so the caller moves the matrix to the arc's centre.
void UI_gl_arc_filled(float start, float span, float radius, int n)
{
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(0.0f, 0.0f);
  gl_arc_points(start, span, radius, n);
  glEnd();
}

int UI_gl_get_integer(int param)
{
  GLint value = 0;
  glGetIntegerv(GLenum(param), &value);
  return value;
}

// GL discards a raster position outside the view, and everything drawn from it. Setting a visible
// one first and then moving it with an empty bitmap avoids that, since the bitmap's move is not
// clipped. The good position must itself be visible.
void UI_gl_raster_pos_safe(float x, float y, float good_x, float good_y)
{
  const GLubyte dummy = 0;
  glRasterPos2f(good_x, good_y);
  glBitmap(0, 0, 0, 0, x - good_x, y - good_y, &dummy);
}

/* Values per pixel of a supported format and type; 0 for the unsupported ones. */
static int gl_pixel_values(int format, int type, size_t *value_size)
{
  if ((format == GL_LUMINANCE || format == GL_RED) &&
      (type == GL_FLOAT || type == GL_INT || type == GL_UNSIGNED_INT)) {
    *value_size = 4;
    return 1;
  }
  if (format == GL_RGBA && type == GL_FLOAT) {
    *value_size = 4;
    return 4;
  }
  if (format == GL_RGBA && type == GL_UNSIGNED_BYTE) {
    *value_size = 1;
    return 4;
  }
  return 0;
}

// Cuts away the columns and rows left of and below the origin, then those beyond the scissor box,
// and draws the remainder straight from the caller's memory. row_length is the width in pixels of
// the stored rows and may exceed width when only part of a larger image is drawn.
void UI_gl_draw_pixels_clipped(float x, float y, int width, int height, int row_length, int format,
                               int type, const void *pixels)
{
  size_t value_size = 0;
  const int values = gl_pixel_values(format, type, &value_size);
  if (values == 0) {
    return;
  }
  float zx = 1.0f, zy = 1.0f;
  glGetFloatv(GL_ZOOM_X, &zx);
  glGetFloatv(GL_ZOOM_Y, &zy);
  /* Panned far off or zoomed to the limits, the counts leave the int range: they are compared
   * as floats until they are known to lie within the image. */
  const float skip_x = std::floor(std::max(-x / zx, 0.0f));
  // At zoom 2, a start of -30 skips 15 pixels and drawing begins at 0; a start of -31 also skips
  // 15 and begins at -1, so a partly visible pixel is kept.
  const float skip_y = std::floor(std::max(-y / zy, 0.0f));
  // Written as a negation so that a NaN also ends here and never reaches the integer casts.
  if (!(skip_x < float(width) && skip_y < float(height))) {
    return;
  }
  const int off_x = int(skip_x), off_y = int(skip_y);
  const float rast_x = x + float(off_x) * zx;
  const float rast_y = y + float(off_y) * zy;
  GLint scissor[4];
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  // Rounded up so that a partly visible last pixel is drawn: a box 101 wide at zoom 2 takes 51
  // columns.
  const float fit_w = std::ceil((float(scissor[2]) - rast_x) / zx);
  const float fit_h = std::ceil((float(scissor[3]) - rast_y) / zy);
  if (!(fit_w > 0.0f && fit_h > 0.0f)) {
    return;
  }
  const int draw_w = int(std::min(float(width - off_x), fit_w));
  const int draw_h = int(std::min(float(height - off_y), fit_h));
  if (draw_w <= 0 || draw_h <= 0) {
    return;
  }
  // A start just outside the lower or left edge would be an invalid raster position, hence the
  // detour for negative values.
  if (rast_x >= 0.0f && rast_y >= 0.0f) {
    glRasterPos2f(rast_x, rast_y);
  } else {
    UI_gl_raster_pos_safe(rast_x, rast_y, 0.0f, 0.0f);
  }
  GLint old_row_length = 0;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &old_row_length);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
  // The skipped rows and columns are applied to the pointer itself, counted in values and scaled
  // to bytes below.
  const size_t start = (size_t(off_y) * size_t(row_length) + size_t(off_x)) * size_t(values);
  glDrawPixels(draw_w, draw_h, GLenum(format), GLenum(type),
               static_cast<const unsigned char *>(pixels) + start * value_size);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, old_row_length);
}

// Creates the texture on first use, filled with zeros, and returns the same one until it is freed.
// The caller's texture binding is restored; size may be null.
unsigned int UI_gl_work_texture_get(int size[2])
{
  if (!g_work_texture_made) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &g_work_texture);
    glBindTexture(GL_TEXTURE_2D, g_work_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const size_t bytes = size_t(UI_GL_WORK_TEXTURE_SIZE) * UI_GL_WORK_TEXTURE_SIZE * 4;
    void *zero = MEM_alloc_block_zeroed(bytes, "tbuf");
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, UI_GL_WORK_TEXTURE_SIZE, UI_GL_WORK_TEXTURE_SIZE, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, zero);
    MEM_free_block(zero);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    g_work_texture_made = true;
  }
  if (size) {
    size[0] = size[1] = UI_GL_WORK_TEXTURE_SIZE;
  }
  return g_work_texture;
}

// The next UI_gl_work_texture_get makes a new texture, so freeing is possible at any time while a
// GL context is current.
void UI_gl_work_texture_free(void)
{
  if (g_work_texture_made) {
    glDeleteTextures(1, &g_work_texture);
    g_work_texture_made = false;
    g_work_texture = 0;
  }
}

void UI_gl_draw_pixels_tex(float x, float y, int width, int height, int type, const void *pixels)
{
  UI_gl_draw_pixels_tex_scaled(x, y, width, height, type, pixels, 1.0f, 1.0f);
}

/* Tiles of the image go through the work texture in turn. A seamed image overlaps its tiles by
 * two pixels so that linear filtering never reads past a tile; a tile smaller than the texture
 * repeats its last column and row beside it. */
void UI_gl_draw_pixels_tex_scaled(float x, float y, int width, int height, int type,
                                  const void *pixels, float scale_x, float scale_y)
{
  if (width <= 0 || height <= 0 || (type != GL_UNSIGNED_BYTE && type != GL_FLOAT)) {
    return;
  }
  float zx = 1.0f, zy = 1.0f;
  glGetFloatv(GL_ZOOM_X, &zx);
  glGetFloatv(GL_ZOOM_Y, &zy);
  GLint bound = 0, old_row_length = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &old_row_length);
  int tex_size[2];
  const GLuint texture = UI_gl_work_texture_get(tex_size);
  const int tex_w = tex_size[0], tex_h = tex_size[1];
  // The texture is multiplied by the current colour, so the caller's colour tints the image and
  // its alpha fades it.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Uploads take a rectangle out of the full image, so GL has to know the length of the stored
  // rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // The overlap is needed only if the image exceeds the texture in at least one direction.
  const int seam = ((width > tex_w || height > tex_h) && tex_w > 2 && tex_h > 2) ? 2 : 0;
  const int step_x = tex_w - seam, step_y = tex_h - seam;
  // Rounded up: with a 256 texture and an overlap of 2 the step is 254, so an image 300 wide takes
  // two tiles, the second with 46 columns.
  const int tiles_x = (width + step_x - 1) / step_x;
  const int tiles_y = (height + step_y - 1) / step_y;
  const size_t pixel_size = type == GL_FLOAT ? 4 * sizeof(float) : 4;
  const unsigned char *bytes = static_cast<const unsigned char *>(pixels);
  auto at = [&](int col, int row) {
    return bytes + (size_t(row) * size_t(width) + size_t(col)) * pixel_size;
  };

  glEnable(GL_TEXTURE_2D);
  for (int j = 0; j < tiles_y; j++) {
    for (int i = 0; i < tiles_x; i++) {
      const int remain_x = width - i * step_x, remain_y = height - j * step_y;
      const int sub_w = std::min(remain_x, tex_w), sub_h = std::min(remain_y, tex_h);
      // Such a remainder was already drawn by the tile before. An image 510 wide counts three
      // tiles, but the second covers columns 254 to 509, and the 2 left for the third are skipped.
      if (sub_w <= seam || sub_h <= seam) {
        continue;
      }
      // Each tile gives up one pixel at an edge it shares, so neighbours meet without drawing
      // twice: the first tile draws columns 0 to 254, and the second starts at 255.
      const int left = (seam && i > 0) ? 1 : 0;
      const int bottom = (seam && j > 0) ? 1 : 0;
      const int right = (seam && remain_x > tex_w) ? 1 : 0;
      const int top = (seam && remain_y > tex_h) ? 1 : 0;
      const int col0 = i * step_x, row0 = j * step_y;
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sub_w, sub_h, GL_RGBA, GLenum(type), at(col0, row0));
      if (sub_w < tex_w) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, sub_w, 0, 1, sub_h, GL_RGBA, GLenum(type),
                        at(col0 + sub_w - 1, row0));
      }
      if (sub_h < tex_h) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, sub_h, sub_w, 1, GL_RGBA, GLenum(type),
                        at(col0, row0 + sub_h - 1));
      }
      // Filtering at the far corner also reads the diagonal neighbour, which neither the extra
      // column nor the extra row covers.
      if (sub_w < tex_w && sub_h < tex_h) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, sub_w, sub_h, 1, 1, GL_RGBA, GLenum(type),
                        at(col0 + sub_w - 1, row0 + sub_h - 1));
      }
      const float rx = x + float(i * step_x) * zx;
      const float ry = y + float(j * step_y) * zy;
      const float s0 = float(left) / float(tex_w), t0 = float(bottom) / float(tex_h);
      const float s1 = float(sub_w - right) / float(tex_w);
      const float t1 = float(sub_h - top) / float(tex_h);
      const float x0 = rx + float(left) * zx, y0 = ry + float(bottom) * zy;
      const float x1 = rx + float(sub_w - right) * zx * scale_x;
      const float y1 = ry + float(sub_h - top) * zy * scale_y;
      glBegin(GL_QUADS);
      glTexCoord2f(s0, t0);
      glVertex2f(x0, y0);
      glTexCoord2f(s1, t0);
      glVertex2f(x1, y0);
      glTexCoord2f(s1, t1);
      glVertex2f(x1, y1);
      glTexCoord2f(s0, t1);
      glVertex2f(x0, y1);
      glEnd();
    }
  }
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, old_row_length);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Makes one unit one pixel with the origin at the rectangle's corner. The rectangle includes its
// last pixel, so 100..899 is 800 wide. Leaves the modelview matrix reset and current.
void UI_gl_area_2d_define(const rcti *rect)
{
  const int w = rect->xmax - rect->xmin + 1;
  const int h = rect->ymax - rect->ymin + 1;
  glViewport(rect->xmin, rect->ymin, w, h);
  glScissor(rect->xmin, rect->ymin, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, double(w), 0.0, double(h), -1.0, 1.0);
  // A shift of less than half a pixel keeps whole-number coordinates off pixel boundaries, where
  // lines and fills could round to different pixels.
  glTranslatef(0.375f, 0.375f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Modes other than GL_POINTS turn the point calls and the end call into no-ops.
void UI_gl_points_begin(int mode)
{
  g_points_mode = mode;
  if (mode != GL_POINTS) {
    return;
  }
  GLfloat range[2] = {1.0f, 1.0f};
  glGetFloatv(GL_POINT_SIZE_RANGE, range);
  // If GL can draw points of at least 2 pixels, real ones are used, and glBegin stays open until
  // UI_gl_points_end.
  if (range[1] >= 2.0f) {
    g_points_emulated_size = 0;
    glBegin(GL_POINTS);
    return;
  }
  GLfloat size = 1.0f;
  glGetFloatv(GL_POINT_SIZE, &size);
  // glBegin is not opened on this path, because raster positions and bitmaps are not allowed
  // inside it. The size is capped at 4, the side of the solid bitmap.
  g_points_emulated_size = std::min(int(std::floor(size + 0.5f)), 4);
}

static void gl_point_square(float xorig, float yorig)
{
  // Bitmap rows start on four-byte boundaries under GL's default unpack alignment, so four rows
  // take 16 bytes though each uses at most 4 bits.
  static const GLubyte solid[4 * 4] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  const int s = g_points_emulated_size;
  glBitmap(s, s, xorig, yorig, 0.0f, 0.0f, solid);
}

void UI_gl_point_3f(float x, float y, float z)
{
  if (g_points_mode != GL_POINTS) {
    return;
  }
  if (g_points_emulated_size) {
    glRasterPos3f(x, y, z);
    gl_point_square(float(g_points_emulated_size) * 0.5f, float(g_points_emulated_size) * 0.5f);
  } else {
    glVertex3f(x, y, z);
  }
}

void UI_gl_point_2f(float x, float y)
{
  if (g_points_mode != GL_POINTS) {
    return;
  }
  if (g_points_emulated_size) {
    glRasterPos2f(x, y);
    gl_point_square(float(g_points_emulated_size) * 0.5f, float(g_points_emulated_size / 2));
  } else {
    glVertex2f(x, y);
  }
}

void UI_gl_points_end(void)
{
  if (g_points_mode != GL_POINTS) {
    return;
  }
  if (g_points_emulated_size) {
    // There is no open glBegin to close when squares were drawn.
    g_points_emulated_size = 0;
  } else {
    glEnd();
  }
}

void UI_gl_matrices_get(ViewGLMatrices *mats)
{
  glGetDoublev(GL_MODELVIEW_MATRIX, mats->modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, mats->projection);
  glGetIntegerv(GL_VIEWPORT, mats->viewport);
  // Entries 0 and 5 are the x and y scale on the diagonal; rounding noise around zero is replaced
  // by an exact 0.
  for (int i : {0, 5}) {
    if (std::fabs(mats->modelview[i]) < 1e-6) {
      mats->modelview[i] = 0.0;
    }
  }
  // With the origin at 0, points projected with these matrices are counted from the viewport's
  // corner, not the window's.
  mats->viewport[0] = 0;
  mats->viewport[1] = 0;
}

// Shifts depth by changing the projection, so that lines can be drawn over surfaces at the same
// place. Nonzero calls add up, and one call with 0 undoes them all. The undo loads the saved
// matrix, so the projection must not be changed in between. The modelview matrix is current
// afterwards.
void UI_gl_polygon_offset(float viewdist, float offset)
{
  glMatrixMode(GL_PROJECTION);
  if (offset != 0.0f) {
    glGetFloatv(GL_PROJECTION_MATRIX, g_offset_projection);
    // Entry 15 is 1 in an orthographic projection and 0 in a perspective one. Only the
    // orthographic shift grows with the view distance: offset 1 at distance 10 gives 0.0001, while
    // perspective gives 0.0005 at any distance.
    const float o =
        g_offset_projection[15] > 0.5f ? 0.00001f * offset * viewdist : 0.0005f * offset;
    g_offset_projection[14] -= o;
    g_offset_total += o;
    g_offset_saved = true;
  } else if (!g_offset_saved) {
    /* Nothing to undo: loading the never-saved matrix would wipe the projection. */
    glMatrixMode(GL_MODELVIEW);
    return;
  } else {
    g_offset_projection[14] += g_offset_total;
    g_offset_total = 0.0f;
    g_offset_saved = false;
  }
  glLoadMatrixf(g_offset_projection);
  glMatrixMode(GL_MODELVIEW);
}

// Converts four floats per pixel into a temporary byte image and draws that with clipping. With
// convert set the values go through the sRGB conversion; otherwise each is turned into a byte on
// its own.
void UI_gl_draw_float_image(float x, float y, int width, int height, const float *rect, int convert)
{
  if (width <= 0 || height <= 0) {
    return;
  }
  const size_t count = size_t(width) * size_t(height);
  unsigned char *bytes = static_cast<unsigned char *>(MEM_alloc_block(count * 4, "temp 32 bits"));
  if (convert) {
    IMB_float_pixels_to_bytes_srgb(rect, bytes, count);
  } else {
    for (size_t i = 0; i < count * 4; i++) {
      bytes[i] = IMB_unit_float_to_byte(rect[i]);
    }
  }
  UI_gl_draw_pixels_clipped(x, y, width, height, width, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
  MEM_free_block(bytes);
}

// Draws nothing for an image without byte pixels. The alpha goes in through the current colour,
// which the textured path multiplies with each pixel. Blending is off afterwards, even if it was
// on before.
void UI_gl_draw_imbuf_blended(float x, float y, const ImBuf *ibuf, float scale, float alpha)
{
  if (!ibuf || !ibuf->byte_pixels) {
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  UI_gl_draw_pixels_tex_scaled(x, y, ibuf->width, ibuf->height, GL_UNSIGNED_BYTE, ibuf->byte_pixels,
                               scale, scale);
  glDisable(GL_BLEND);
}
