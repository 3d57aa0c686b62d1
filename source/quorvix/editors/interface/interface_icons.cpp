/* Icons: the built-in sheet and vector icons, their drawing information in the kernel's icon
 * registry, drawing at any size, and the preview icons of data blocks. */
#include "UI_interface_icons.h"
#include "HOOK_registry.h"

#include "UI_glutil.h"

#include "GPU_extensions.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_scale.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_id.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_sysdirs.h"
#include "id_types.h"
#include "previewimage_types.h"
#include "theme_types.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

/* The compiled-in sheet, written at build time. */
extern const unsigned char ui_icon_sheet_png_data[];
// Byte length of the compiled-in sheet, handed to the decoder together with the data in
// icons_define_builtin when the theme gives no usable sheet.
extern const int ui_icon_sheet_png_size;

// Starts with a null slot, so icon_preview_level_render tests the hook before calling it. Without
// a hook, freshly allocated preview pixels stay zeroed.
UI_IconHooks UI_icon_hooks = {};
HOOK_TABLE_BEGIN(UI_IconHooks, UI_icon_hooks)
  HOOK_SLOT(preview_render_start)
HOOK_TABLE_END(UI_icon_hooks)

namespace
{

// Selects how icon_draw_mipmap draws an icon and which member of the union in DrawInfo is valid. A
// preview record uses no union member, because its pixels are looked up through the icon's data
// block at draw time.
enum IconDrawType {
  ICON_DRAW_PREVIEW = 0,
  ICON_DRAW_TEXTURE = 1,
  ICON_DRAW_BUFFER = 2,
  ICON_DRAW_VECTOR = 3,
};

/* A copy of one cell's pixels, for drawing without the icon texture. */
struct IconImage {
  int w, h;
  unsigned int *rect;
};

using VectorDrawFunc = void (*)(int x, int y, int w, int h, float alpha);

// Drawing data hung on a kernel icon. Check type before reading data, since the members share
// storage. Only the buffer type owns further memory, the image and its pixels, which drawinfo_free
// releases.
struct DrawInfo {
  int type;
  union {
    struct {
      int x, y, w, h;
    } texture;
    IconImage *image;
    VectorDrawFunc vector;
  } data;
};

// The whole sheet as one texture. An id of 0 means there is no texture, and icons_define_sheet
// then makes buffer icons instead. The inverse sizes turn pixel positions in the sheet into
// texture coordinates.
struct IconTexture {
  GLuint id;
  int w, h;
  float invw, invh;
};

constexpr int ICON_SIZE = 16;
// Distance between cell starts: 16 pixels of icon and a gap of 5.
constexpr int ICON_CELL_STEP = 21;
constexpr int ICON_CELL_FIRST = 5;
// The minimum sheet size must cover the cell loops in icons_define_sheet. The last cell starts at
// (530, 614) and ends at (546, 630), inside 600 x 640. Widening the loops means raising these
// limits too.
constexpr int ICON_SHEET_MIN_W = 600;
constexpr int ICON_SHEET_MIN_H = 640;
// Largest side icon_draw_rect will scale to; anything bigger is not drawn, which bounds the
// temporary buffer.
constexpr int ICON_SCALE_MAX = 2000;

IconTexture g_icon_texture = {};
// Set while the registry holds the built-in icons, so that a second UI_icons_init frees the first
// set before defining a new one.
bool g_icons_defined = false;

bool debug_mode()
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

// Installed as the icon's free callback, hence the untyped argument. It also cleans up in
// icon_define when no icon record can be allocated. The pixels must go before the image that
// points to them.
void drawinfo_free(void *drawinfo)
{
  DrawInfo *di = static_cast<DrawInfo *>(drawinfo);
  if (!di) {
    return;
  }
  if (di->type == ICON_DRAW_BUFFER && di->data.image) {
    MEM_free_block(di->data.image->rect);
    MEM_free_block(di->data.image);
  }
  MEM_free_block(di);
}

/* Registers drawinfo under icon_id; false (nothing kept) when the record cannot be made or the
 * id already has one. */
bool icon_define(int icon_id, DrawInfo *di)
{
  QKE_Icon *icon = MEM_calloc_struct<QKE_Icon>("texicon");
  if (!icon) {
    drawinfo_free(di);
    return false;
  }
  // From here the icon holds the drawing data, and the callback stored beside it is what frees
  // that data later.
  icon->drawinfo = di;
  icon->drawinfo_free = drawinfo_free;
  QKE_icon_set(icon_id, icon);
  return true;
}

/* Vector icons. */

void vicon_square(float cx, float cy, float half)
{
  glRectf(cx - half, cy - half, cx + half, cy + half);
}

// Two grey line pairs around a black cross. For a 16 x 16 cell at the origin c is 16 / 3 = 5, so
// the grey lines lie at 3 and 13 and the cross at 8. The floor of 2 keeps the pairs apart from the
// cross in very small cells.
void vicon_view3d_draw(int x, int y, int w, int h, float alpha)
{
  int c = h / 3;
  if (c < 2) {
    c = 2;
  }
  const int cx = x + w / 2;
  const int cy = y + h / 2;
  glColor4f(0.5f, 0.5f, 0.5f, alpha);
  glBegin(GL_LINES);
  glVertex2i(x, cy - c);
  glVertex2i(x + w, cy - c);
  glVertex2i(x, cy + c);
  glVertex2i(x + w, cy + c);
  glVertex2i(cx - c, y);
  glVertex2i(cx - c, y + h);
  glVertex2i(cx + c, y);
  glVertex2i(cx + c, y + h);
  glEnd();
  // The cross is drawn second so that it stays black where it meets the grey lines.
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  glBegin(GL_LINES);
  glVertex2i(x, cy);
  glVertex2i(x + w, cy);
  glVertex2i(cx, y);
  glVertex2i(cx, y + h);
  glEnd();
}

// An outline inset by 3 pixels with a 2 x 2 yellow square centred on each corner. In a 16 pixel
// cell the corners sit at 3 and 13.
void vicon_edit_draw(int x, int y, int w, int h, float alpha)
{
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  glBegin(GL_LINE_LOOP);
  glVertex2i(x + 3, y + 3);
  glVertex2i(x + w - 3, y + 3);
  glVertex2i(x + w - 3, y + h - 3);
  glVertex2i(x + 3, y + h - 3);
  glEnd();
  glColor4f(1.0f, 1.0f, 0.0f, alpha);
  vicon_square(float(x + 3), float(y + 3), 1.0f);
  vicon_square(float(x + w - 3), float(y + 3), 1.0f);
  vicon_square(float(x + w - 3), float(y + h - 3), 1.0f);
  vicon_square(float(x + 3), float(y + h - 3), 1.0f);
}

/* Smoothed lines need mixing; the caller's mixing state is put back afterwards, since icons
 * are drawn with the mixing state of the caller. */
bool vicon_smooth_begin()
{
  // Must be read before blending is enabled below. The result belongs in the matching
  // vicon_smooth_end call.
  const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  return blend;
}

void vicon_smooth_end(bool blend)
{
  // Line smoothing is switched off unconditionally, while blending is switched off only if it was
  // off before vicon_smooth_begin.
  glDisable(GL_LINE_SMOOTH);
  if (!blend) {
    glDisable(GL_BLEND);
  }
}

// Draws a closed outline in the current colour, so the caller sets the colour first. The last
// point is joined to the first by the line loop and need not be repeated.
void vicon_smooth_loop(const float (*points)[2], int count)
{
  const bool blend = vicon_smooth_begin();
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < count; i++) {
    glVertex2fv(points[i]);
  }
  glEnd();
  vicon_smooth_end(blend);
}

// Shared by the highlighted and plain edit mode icons, which differ in corner colour and fill. In
// a 16 pixel cell the corners are (8, 14), (3, 4) and (13, 4). Outline and corner squares are
// opaque, as no alpha is passed in.
void vicon_editmode_triangle(int x, int y, int w, int h, const float corner_rgb[3])
{
  const float tri[3][2] = {{float(x + w / 2), float(y + h - 2)},
                           {float(x + 3), float(y + 4)},
                           {float(x + w - 3), float(y + 4)}};
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  vicon_smooth_loop(tri, 3);
  glColor3fv(corner_rgb);
  for (const auto &p : tri) {
    vicon_square(p[0], p[1], 1.0f);
  }
}

void vicon_editmode_hlt_draw(int x, int y, int w, int h, float alpha)
{
  // The translucent fill uses the same three corners as vicon_editmode_triangle and has to come
  // first, or it would cover the outline and squares.
  glColor4f(0.5f, 0.5f, 0.5f, alpha);
  glBegin(GL_TRIANGLES);
  glVertex2i(x + w / 2, y + h - 2);
  glVertex2i(x + 3, y + 4);
  glVertex2i(x + w - 3, y + 4);
  glEnd();
  const float yellow[3] = {1.0f, 1.0f, 0.0f};
  vicon_editmode_triangle(x, y, w, h, yellow);
}

void vicon_editmode_dehlt_draw(int x, int y, int w, int h, float /*alpha*/)
{
  const float grey[3] = {0.9f, 0.9f, 0.9f};
  vicon_editmode_triangle(x, y, w, h, grey);
}

/* A triangle shaded from light at its first two corners to dark at the third, outlined. */
void vicon_disclosure_triangle(const float tri[3][2], float alpha)
{
  // Smooth shading is needed to blend the corner colours; under flat shading the triangle would
  // take a single colour. Flat shading is set again once the triangle is done.
  glShadeModel(GL_SMOOTH);
  glBegin(GL_TRIANGLES);
  glColor4f(0.8f, 0.8f, 0.8f, alpha);
  glVertex2fv(tri[0]);
  glVertex2fv(tri[1]);
  glColor4f(0.3f, 0.3f, 0.3f, alpha);
  glVertex2fv(tri[2]);
  glEnd();
  glShadeModel(GL_FLAT);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  vicon_smooth_loop(tri, 3);
}

// The height is ignored and w serves for both directions. With w = 16 at the origin the corners
// are (5, 13), (5, 3) and (11, 8), the last being the dark tip.
void vicon_disclosure_tri_right_draw(int x, int y, int w, int /*h*/, float alpha)
{
  const int cx = x + w / 2;
  const int cy = y + w / 2;
  const float tri[3][2] = {{float(cx - w / 5), float(cy + w / 3)},
                           {float(cx - w / 5), float(cy - w / 3)},
                           {float(cx + w / 5), float(cy)}};
  vicon_disclosure_triangle(tri, alpha);
}

// The same scheme turned downwards: with w = 16 at the origin the corners are (13, 11), (3, 11)
// and the dark tip (8, 5).
void vicon_disclosure_tri_down_draw(int x, int y, int w, int /*h*/, float alpha)
{
  const int cx = x + w / 2;
  const int cy = y + w / 2;
  const float tri[3][2] = {{float(cx + w / 3), float(cy + w / 5)},
                           {float(cx - w / 3), float(cy + w / 5)},
                           {float(cx), float(cy - w / 5)}};
  vicon_disclosure_triangle(tri, alpha);
}

// Sits 4 pixels left of the cell's centre. With w = 16 at the origin the corners are (2, 11), (2,
// 5) and (6, 8).
void vicon_small_tri_right_draw(int x, int y, int w, int /*h*/, float alpha)
{
  const int cx = x + w / 2 - 4;
  const int cy = y + w / 2;
  glColor4f(0.2f, 0.2f, 0.2f, alpha);
  glBegin(GL_TRIANGLES);
  glVertex2i(cx - w / 7, cy + w / 5);
  glVertex2i(cx - w / 7, cy - w / 5);
  glVertex2i(cx + w / 7, cy);
  glEnd();
}

// An open black line, unlike the closed loop of vicon_smooth_loop. Line width and colour are set
// here, and glColor3f makes the line opaque whatever alpha was current.
void vicon_smooth_strip(const int (*points)[2], int count)
{
  const bool blend = vicon_smooth_begin();
  glLineWidth(1.0f);
  glColor3f(0.0f, 0.0f, 0.0f);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < count; i++) {
    glVertex2iv(points[i]);
  }
  glEnd();
  vicon_smooth_end(blend);
}

// An open angle pointing up, with fixed offsets from the cell's centre. In a 16 pixel cell it runs
// (12, 6), (8, 11), (4, 6).
void vicon_move_up_draw(int x, int y, int w, int h, float /*alpha*/)
{
  const int strip[3][2] = {
      {x + w / 2 + 4, y + h / 2 - 2}, {x + w / 2, y + h / 2 + 3}, {x + w / 2 - 4, y + h / 2 - 2}};
  vicon_smooth_strip(strip, 3);
}

void vicon_move_down_draw(int x, int y, int w, int h, float /*alpha*/)
{
  const int strip[3][2] = {
      {x + w / 2 - 4, y + h / 2 + 2}, {x + w / 2, y + h / 2 - 3}, {x + w / 2 + 4, y + h / 2 + 2}};
  vicon_smooth_strip(strip, 3);
}

void vicon_x_draw(int x, int y, int w, int h, float alpha)
{
  const bool blend = vicon_smooth_begin();
  glLineWidth(2.5f);
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  glBegin(GL_LINES);
  glVertex2i(x + 3, y + 3);
  glVertex2i(x + w - 3, y + h - 3);
  glVertex2i(x + w - 3, y + 3);
  glVertex2i(x + 3, y + h - 3);
  glEnd();
  // Line width is global GL state, so it goes back to 1 or later lines would come out thick.
  glLineWidth(1.0f);
  vicon_smooth_end(blend);
}

/* Built-in icons. */

/* The theme's icon file when it decodes and is large enough, else null. */
ImBuf *icon_sheet_from_theme()
{
  const bTheme *theme = static_cast<const bTheme *>(QKE_userdef.themes.first);
  if (!theme || theme->tui.iconfile[0] == '\0') {
    return nullptr;
  }
  char name[QVI_PATH_MAX];
  char path[QVI_PATH_MAX];
  // A result as long as the buffer or longer means the name was cut, and a cut name could match a
  // different file, so it counts as no file.
  if (std::snprintf(name, sizeof(name), "icons/%s", theme->tui.iconfile) >= int(sizeof(name)) ||
      !QVI_path_compose("/", path, QVI_dir_home(), name) || !QVI_path_exists(path))
  {
    return nullptr;
  }
  ImBuf *ibuf = IMB_imbuf_load_file(path, IMBUF_BYTE_PIXELS);
  if (!ibuf) {
    return nullptr;
  }
  if (!ibuf->byte_pixels) {
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  // The cells are copied at fixed positions, so a sheet below the minimum would be read past its
  // pixels. Returning null makes icons_define_builtin use the compiled-in sheet.
  if (ibuf->width < ICON_SHEET_MIN_W || ibuf->height < ICON_SHEET_MIN_H) {
    if (debug_mode()) {
      std::printf("\n***WARNING***\nIcons file %s too small.\nUsing built-in Icons instead\n",
                  path);
    }
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  return ibuf;
}

void icon_texture_delete()
{
  if (g_icon_texture.id) {
    glDeleteTextures(1, &g_icon_texture.id);
  }
  g_icon_texture = {};
}

// Uploads the sheet as the shared texture, or leaves the id at 0 when sizes other than powers of
// two are unsupported or memory runs out. It must run before icons_define_sheet, which reads the
// id to choose the icon type.
void icon_texture_create(const ImBuf *sheet)
{
  icon_texture_delete();
  if (!GPU_npot_textures_supported()) {
    return;
  }
  // Drains errors left by earlier GL calls, so that the check after the upload does not mistake an
  // old one for its own.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGenTextures(1, &g_icon_texture.id);
  glBindTexture(GL_TEXTURE_2D, g_icon_texture.id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sheet->width, sheet->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, sheet->byte_pixels);
  // Only level 0 is uploaded. GL's default minifying filter expects mipmaps, and without this
  // setting the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Puts back the binding found on entry, so defining icons does not disturb texture state in use
  // elsewhere.
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  if (glGetError() == GL_OUT_OF_MEMORY) {
    icon_texture_delete();
    return;
  }
  g_icon_texture.w = sheet->width;
  g_icon_texture.h = sheet->height;
  g_icon_texture.invw = 1.0f / float(sheet->width);
  g_icon_texture.invh = 1.0f / float(sheet->height);
}

// Copies one cell into memory of its own, so the icon outlives the sheet. Returns null with
// nothing left allocated when either allocation fails.
IconImage *icon_image_from_cell(const ImBuf *sheet, int x, int y)
{
  IconImage *image = MEM_calloc_struct<IconImage>("icon_img");
  if (!image) {
    return nullptr;
  }
  image->rect = MEM_calloc_array<unsigned int>(ICON_SIZE * ICON_SIZE, "icon_rect");
  if (!image->rect) {
    MEM_free_block(image);
    return nullptr;
  }
  image->w = image->h = ICON_SIZE;
  for (int row = 0; row < ICON_SIZE; row++) {
    // Cell rows are contiguous in the copy but a full sheet width apart in the source. With a 600
    // wide sheet, row 2 of the cell at (26, 5) starts at pixel 7 * 600 + 26 = 4226.
    std::memcpy(image->rect + row * ICON_SIZE,
                sheet->byte_pixels + size_t(y + row) * size_t(sheet->width) + size_t(x),
                ICON_SIZE * sizeof(unsigned int));
  }
  return image;
}

void icons_define_sheet(const ImBuf *sheet)
{
  const int type = g_icon_texture.id ? ICON_DRAW_TEXTURE : ICON_DRAW_BUFFER;
  int icon_id = 0;
  // Ids follow the cells row by row. Starts run from 5 to 614 in y, 30 rows, and from 5 to 530 in
  // x, 26 columns, giving ids 0 to 779. The second cell of the second row is id 27.
  for (int y = ICON_CELL_FIRST; y < 635; y += ICON_CELL_STEP) {
    for (int x = ICON_CELL_FIRST; x <= 550; x += ICON_CELL_STEP, icon_id++) {
      DrawInfo *di = MEM_calloc_struct<DrawInfo>("drawinfo");
      if (!di) {
        // The id still advances, because it is stepped in the loop header. A failed cell leaves
        // its own id undefined without shifting the ones after it.
        continue;
      }
      di->type = type;
      if (type == ICON_DRAW_TEXTURE) {
        di->data.texture = {x, y, ICON_SIZE, ICON_SIZE};
      } else {
        di->data.image = icon_image_from_cell(sheet, x, y);
        if (!di->data.image) {
          MEM_free_block(di);
          continue;
        }
      }
      icon_define(icon_id, di);
    }
  }
}

void icon_define_vector(int icon_id, VectorDrawFunc func)
{
  DrawInfo *di = MEM_calloc_struct<DrawInfo>("drawinfo");
  if (!di) {
    return;
  }
  di->type = ICON_DRAW_VECTOR;
  di->data.vector = func;
  icon_define(icon_id, di);
}

void icons_define_builtin()
{
  ImBuf *sheet = icon_sheet_from_theme();
  if (!sheet) {
    sheet = ibImageFromMemory(ui_icon_sheet_png_data, size_t(ui_icon_sheet_png_size),
                              IMBUF_BYTE_PIXELS);
    /* The cells are cut without further bounds checks. */
    if (sheet && (!sheet->byte_pixels || sheet->width < ICON_SHEET_MIN_W ||
                  sheet->height < ICON_SHEET_MIN_H))
    {
      IMB_imbuf_release(sheet);
      sheet = nullptr;
    }
  }
  // Without any sheet the vector icons below are still defined. The sheet can be released at the
  // end because the texture and the buffer icons hold copies.
  if (sheet) {
    icon_texture_create(sheet);
    icons_define_sheet(sheet);
  }

  icon_define_vector(ICON_VIEW3D_VEC, vicon_view3d_draw);
  icon_define_vector(ICON_EDIT_VEC, vicon_edit_draw);
  icon_define_vector(ICON_EDITMODE_VEC_DEHLT, vicon_editmode_dehlt_draw);
  icon_define_vector(ICON_EDITMODE_VEC_HLT, vicon_editmode_hlt_draw);
  icon_define_vector(ICON_DISCLOSURE_TRI_RIGHT_VEC, vicon_disclosure_tri_right_draw);
  icon_define_vector(ICON_DISCLOSURE_TRI_DOWN_VEC, vicon_disclosure_tri_down_draw);
  icon_define_vector(ICON_MOVE_UP_VEC, vicon_move_up_draw);
  icon_define_vector(ICON_MOVE_DOWN_VEC, vicon_move_down_draw);
  icon_define_vector(ICON_X_VEC, vicon_x_draw);
  icon_define_vector(ICON_SMALL_TRI_RIGHT_VEC, vicon_small_tri_right_draw);

  IMB_imbuf_release(sheet);
}

/* Drawing. */

/* The icon's drawing data, given preview-type data when it has none; null without an icon. */
DrawInfo *icon_drawinfo_get(int icon_id, const char *caller)
{
  QKE_Icon *icon = QKE_icon_get(icon_id);
  if (!icon) {
    if (debug_mode()) {
      std::printf("%s: Internal error, no icon for icon ID: %d\n", caller, icon_id);
    }
    return nullptr;
  }
  // Icons added without drawing data get a preview record on first use. The free callback is set
  // with it, so the registry can release it like the built-in ones.
  if (!icon->drawinfo) {
    DrawInfo *di = MEM_calloc_struct<DrawInfo>("di_icon");
    if (!di) {
      return nullptr;
    }
    di->type = ICON_DRAW_PREVIEW;
    icon->drawinfo = di;
    icon->drawinfo_free = drawinfo_free;
  }
  return static_cast<DrawInfo *>(icon->drawinfo);
}

/* Pixels of rw x rh drawn w x h at (x, y), scaled through a temporary buffer when the sizes
 * differ, with alpha and rgb as pixel transfer scales. */
void icon_draw_rect(float x, float y, int w, int h, int rw, int rh, const unsigned int *rect,
                    float alpha, const float *rgb)
{
  // Pixel transfer scales are GL state that outlasts this call. They are set back to 1 at the end
  // on every path, so no early return may be added in between.
  if (alpha != 1.0f) {
    glPixelTransferf(GL_ALPHA_SCALE, alpha);
  }
  if (rgb) {
    glPixelTransferf(GL_RED_SCALE, rgb[0]);
    glPixelTransferf(GL_GREEN_SCALE, rgb[1]);
    glPixelTransferf(GL_BLUE_SCALE, rgb[2]);
  }
  if (w < 1 || h < 1) {
    if (debug_mode()) {
      std::printf("what the heck! - icons are %i x %i pixels?\n", w, h);
    }
  } else if (w == rw && h == rh) {
    UI_gl_draw_pixels_clipped(x, y, w, h, w, GL_RGBA, GL_UNSIGNED_BYTE, rect);
  } else if (w <= ICON_SCALE_MAX && h <= ICON_SCALE_MAX) {
    // Scaling works on a copy so the icon's own pixels stay at their stored size. The result is
    // drawn only if it really has the requested size, because the draw call reads w x h pixels
    // from it.
    ImBuf *ima = IMB_imbuf_create(rw, rh, 32, IMBUF_BYTE_PIXELS);
    if (ima) {
      std::memcpy(ima->byte_pixels, rect, size_t(rw) * size_t(rh) * sizeof(unsigned int));
      IMB_imbuf_scale(ima, w, h);
      if (ima->width == w && ima->height == h) {
        UI_gl_draw_pixels_clipped(x, y, w, h, w, GL_RGBA, GL_UNSIGNED_BYTE, ima->byte_pixels);
      }
      IMB_imbuf_release(ima);
    }
  } else if (debug_mode()) {
    std::printf("insane icon size w=%d h=%d\n", w, h);
  }
  if (alpha != 1.0f) {
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
  }
  if (rgb) {
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
  }
}

// Draws one cell of the shared texture as a size x size quad, tinted through the vertex colour. In
// a 600 wide sheet the cell at x = 26 spans s from 26 / 600 to 42 / 600. The cell's first row
// lands on the edge at y.
void icon_draw_texture(float x, float y, int size, const DrawInfo *di, float alpha,
                       const float *rgb)
{
  const float s0 = float(di->data.texture.x) * g_icon_texture.invw;
  const float t0 = float(di->data.texture.y) * g_icon_texture.invh;
  const float s1 = float(di->data.texture.x + di->data.texture.w) * g_icon_texture.invw;
  const float t1 = float(di->data.texture.y + di->data.texture.h) * g_icon_texture.invh;
  if (rgb) {
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
  } else {
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, g_icon_texture.id);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(x, y);
  glTexCoord2f(s1, t0);
  glVertex2f(x + float(size), y);
  glTexCoord2f(s1, t1);
  glVertex2f(x + float(size), y + float(size));
  glTexCoord2f(s0, t1);
  glVertex2f(x, y + float(size));
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

// Draws the preview pixels kept with the icon's data block, scaled to size. It draws nothing when
// the icon, its preview or the requested level is missing. Source alpha blending is set on the way
// out.
void icon_draw_preview(float x, float y, int size, int icon_id, int level)
{
  QKE_Icon *icon = QKE_icon_get(icon_id);
  PreviewImage *preview = icon ? QKE_previewimg_get(static_cast<ID *>(icon->obj)) : nullptr;
  if (!preview || !preview->rect[level]) {
    return;
  }
  /* Preview pixels are premultiplied. */
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  icon_draw_rect(x, y, size, size, preview->w[level], preview->h[level],
                 reinterpret_cast<const unsigned int *>(preview->rect[level]), 1.0f, nullptr);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void icon_draw_mipmap(int icon_id, float x, float y, float aspect, float alpha, const float *rgb,
                      int level, int size)
{
  const DrawInfo *di = icon_drawinfo_get(icon_id, "icon_draw_mipmap");
  if (!di) {
    return;
  }
  // Rounds to the nearest pixel: size 16 at aspect 1.5 gives 10.67, drawn as 11. A larger aspect
  // means a smaller icon.
  const int s = int(float(size) / aspect + 0.5f);
  switch (di->type) {
  case ICON_DRAW_VECTOR:
    di->data.vector(int(x), int(y), ICON_SIZE, ICON_SIZE, 1.0f);
    break;
  case ICON_DRAW_TEXTURE:
    icon_draw_texture(x, y, s, di, alpha, rgb);
    break;
  case ICON_DRAW_BUFFER:
    if (di->data.image && di->data.image->rect) {
      icon_draw_rect(x, y, s, s, di->data.image->w, di->data.image->h, di->data.image->rect,
                     alpha, rgb);
    }
    break;
  default:
    icon_draw_preview(x, y, s, icon_id, level);
    break;
  }
}

/* Allocates the level's pixels when missing and hands them to the preview render. */
void icon_preview_level_render(bContext *C, ID *id, PreviewImage *preview, int level)
{
  if (!preview->rect[level]) {
    // Levels are square: 32 pixels for the icon size and 96 for the larger preview. An existing
    // buffer keeps its recorded size.
    const int size = level == PREVIEW_SIZE_ICON ? 32 : 96;
    preview->rect[level] = MEM_calloc_array<int>(size_t(size) * size_t(size), "prv_rect");
    if (!preview->rect[level]) {
      return;
    }
    preview->w[level] = preview->h[level] = size;
    preview->changed[level] = 1;
  }
  if (UI_icon_hooks.preview_render_start) {
    UI_icon_hooks.preview_render_start(C, preview, id,
                                       reinterpret_cast<unsigned int *>(preview->rect[level]),
                                       preview->w[level], preview->h[level]);
  }
}

} // namespace

// May be called again to rebuild the icons, for instance with another sheet. The registry has to
// be set up before the built-in icons can be entered into it.
void UI_icons_init(int first_dynamic_id)
{
  if (g_icons_defined) {
    UI_icons_free();
  }
  QKE_icons_init(first_dynamic_id);
  icons_define_builtin();
  g_icons_defined = true;
}

// Needs a current GL context when the sheet texture exists, since that texture is deleted here.
// The icons that refer to the texture are released right after it.
void UI_icons_free(void)
{
  icon_texture_delete();
  QKE_icons_free();
  g_icons_defined = false;
}

void UI_resources_init(void)
{
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
}

void UI_resources_free(void)
{
  UI_icons_free();
}

void UI_icon_draw_at(float x, float y, int icon_id)
{
  icon_draw_mipmap(icon_id, x, y, 1.0f, 1.0f, nullptr, PREVIEW_SIZE_ICON, ICON_SIZE);
}

void UI_icon_draw_scaled(float x, float y, int icon_id, float aspect, float alpha)
{
  icon_draw_mipmap(icon_id, x, y, aspect, alpha, nullptr, PREVIEW_SIZE_ICON, ICON_SIZE);
}

void UI_icon_draw_tinted(float x, float y, int icon_id, float aspect, const float rgb[3])
{
  icon_draw_mipmap(icon_id, x, y, aspect, 1.0f, rgb, PREVIEW_SIZE_ICON, ICON_SIZE);
}

void UI_icon_draw_preview_sized(float x, float y, int icon_id, float aspect, int size)
{
  icon_draw_mipmap(icon_id, x, y, aspect, 1.0f, nullptr, PREVIEW_SIZE_PREVIEW, size);
}

// Gives 16 for an existing icon and 0 otherwise, whatever size it is drawn at. The lookup may
// attach a preview record to the icon.
int UI_icon_get_width(int icon_id)
{
  return icon_drawinfo_get(icon_id, "UI_icon_get_width") ? ICON_SIZE : 0;
}

// Returns the icon id of a data block and asks for its preview to be rendered when it is missing
// or marked changed. Only the five listed types have such icons; others give 0. A nonzero preview
// argument also requests the larger level.
int UI_id_icon_get(bContext *C, ID *id, int preview)
{
  if (!id) {
    return 0;
  }
  switch (QKE_id_code(id)) {
  case ID_MA:
  case ID_TE:
  case ID_IM:
  case ID_WO:
  case ID_LA:
    break;
  default:
    return 0;
  }
  const int icon_id = QKE_icon_getid(id);
  if (!icon_id) {
    return 0;
  }
  PreviewImage *prv = QKE_previewimg_get(id);
  if (!prv) {
    if (debug_mode()) {
      std::printf("No preview image for this ID: %s\n", id->name + 2);
    }
    return icon_id;
  }
  if (prv->changed[PREVIEW_SIZE_ICON] || !prv->rect[PREVIEW_SIZE_ICON]) {
    icon_preview_level_render(C, id, prv, PREVIEW_SIZE_ICON);
    if (preview) {
      icon_preview_level_render(C, id, prv, PREVIEW_SIZE_PREVIEW);
    }
    // Cleared after the request, as allocating the level sets the mark again. Left set, the mark
    // would start a new render on every call.
    prv->changed[PREVIEW_SIZE_ICON] = 0;
  }
  return icon_id;
}
