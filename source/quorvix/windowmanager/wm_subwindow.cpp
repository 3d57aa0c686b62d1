/* Sub-windows: GL viewport rectangles of a window, their projections, and the colour coding
 * of selection indices for back-buffer picking. */

#include "WM_draw_api.h"

#include "QKE_global.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_transform.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cstdio>

namespace {

/* The sub-window last made current in any window. */
wmSubWindow *g_swin_current = nullptr;

// Null means that the window has no sub-window with this id, and each caller tests for it before
// use.
wmSubWindow *swin_from_id(wmWindow *win, int sub_id)
{
  for (auto *swin = static_cast<wmSubWindow *>(win->subwindows.first); swin; swin = swin->next) {
    if (swin->sub_id == sub_id) {
      return swin;
    }
  }
  return nullptr;
}

// One more than the highest id in use, so an empty window starts at 1 and gaps below the highest
// id are not filled: ids 1 and 3 give 4.
int swin_next_id(wmWindow *win)
{
  int id = 1;
  for (auto *swin = static_cast<wmSubWindow *>(win->subwindows.first); swin; swin = swin->next) {
    if (id <= swin->sub_id) {
      id = swin->sub_id + 1;
    }
  }
  return id;
}

// Both edges belong to the rectangle, hence the + 1: xmin 0 and xmax 99 make 100 pixels.
int rect_width(const rcti &r)
{
  return r.xmax - r.xmin + 1;
}
int rect_height(const rcti &r)
{
  return r.ymax - r.ymin + 1;
}

/* The 2D pixel projection of a sub-window, centred on pixel centres. */
void swin_pixel_ortho(const wmSubWindow *swin)
{
  // The range spans as many units as the rectangle has pixels, so one unit is one pixel: a width
  // of 100 runs from -0.375 to 99.625.
  const int width = rect_width(swin->win_rect), height = rect_height(swin->win_rect);
  WM_ortho2d_set(-0.375f, float(width) - 0.375f, -0.375f, float(height) - 0.375f);
}

} // namespace

wmSubWindow *wm_subwindow_current(void)
{
  return g_swin_current;
}

// The rectangle is copied and the new sub-window ends up current. The GL calls act on the active
// context, so that has to be this window's own.
int wm_subwindow_add(wmWindow *win, const rcti *rect)
{
  const int id = swin_next_id(win);
  auto *swin = MEM_calloc_struct<wmSubWindow>("swinopen");
  QVI_list_push_back(&win->subwindows, swin);
  win->curswin = swin;
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("swin %d added\n", id);
  }
  // Id and rectangle must be in place before wmSubWindowSetWhole, which finds the sub-window by
  // this id and takes the viewport from its rectangle.
  swin->sub_id = id;
  swin->win_rect = *rect;
  wmSubWindowSetWhole(win, id);
  swin_pixel_ortho(swin);
  glLoadIdentity();
  return id;
}

void wm_subwindow_position(wmWindow *win, int sub_id, const rcti *rect)
{
  wmSubWindow *swin = swin_from_id(win, sub_id);
  if (!swin) {
    std::printf("wm_subwindow_position: Internal error, bad winid: %d\n", sub_id);
    return;
  }
  swin->win_rect = *rect;
  if (swin->win_rect.xmax > win->sizex) {
    swin->win_rect.xmax = win->sizex;
  }
  if (swin->win_rect.ymax > win->sizey) {
    swin->win_rect.ymax = win->sizey;
  }
  // Repositioning also makes the sub-window current, with viewport, scissor and projection taken
  // from the new rectangle.
  wmSubWindowSetWhole(win, sub_id);
  swin_pixel_ortho(swin);
}

void wm_subwindow_close(wmWindow *win, int sub_id)
{
  wmSubWindow *swin = swin_from_id(win, sub_id);
  if (!swin) {
    std::printf("wm_subwindow_close: Internal error, bad winid: %d\n", sub_id);
    return;
  }
  // A pointer that still names this sub-window is cleared before the memory goes. No neighbour
  // takes its place; the next wmSubWindowSet picks one.
  if (win->curswin == swin) {
    win->curswin = nullptr;
  }
  if (g_swin_current == swin) {
    g_swin_current = nullptr;
  }
  QVI_list_unlink_free(&win->subwindows, swin);
}

void wm_subwindows_release(wmWindow *win)
{
  // g_swin_current is shared by all windows, so it is cleared only when it is found in this
  // window's list, and before the links are freed.
  for (auto *swin = static_cast<wmSubWindow *>(win->subwindows.first); swin; swin = swin->next) {
    if (g_swin_current == swin) {
      g_swin_current = nullptr;
    }
  }
  win->curswin = nullptr;
  QVI_list_free_links(&win->subwindows);
}

// An unknown id changes neither the current sub-window nor any GL state.
void wmSubWindowSet(wmWindow *win, int sub_id, const rcti *scissor)
{
  wmSubWindow *swin = swin_from_id(win, sub_id);
  if (!swin) {
    std::printf("wmSubWindowSet %d: doesn't exist\n", sub_id);
    return;
  }
  win->curswin = swin;
  g_swin_current = swin;
  const rcti &r = swin->win_rect;
  glViewport(r.xmin, r.ymin, rect_width(r), rect_height(r));
  // The scissor is in window coordinates, like win_rect, not relative to the sub-window. It limits
  // only which pixels are touched: viewport and projection still cover the whole rectangle, so a
  // partial redraw can use the same drawing coordinates.
  if (scissor) {
    glScissor(scissor->xmin, scissor->ymin, rect_width(*scissor), rect_height(*scissor));
  } else {
    glScissor(r.xmin, r.ymin, rect_width(r), rect_height(r));
  }
  swin_pixel_ortho(swin);
  // wm_ortho_set left the modelview matrix selected, so this resets that one and not the
  // projection just loaded.
  glLoadIdentity();
  glFlush();
}

void wmSubWindowSetWhole(wmWindow *win, int sub_id)
{
  wmSubWindowSet(win, sub_id, nullptr);
}

// With an unknown id the outputs stay unwritten, so the caller has to give them values beforehand.
void wm_subwindow_size_get(wmWindow *win, int sub_id, int *r_width, int *r_height)
{
  if (wmSubWindow *swin = swin_from_id(win, sub_id)) {
    *r_width = rect_width(swin->win_rect);
    *r_height = rect_height(swin->win_rect);
  }
}

void wm_subwindow_corner_get(wmWindow *win, int sub_id, int *r_x, int *r_y)
{
  if (wmSubWindow *swin = swin_from_id(win, sub_id)) {
    *r_x = swin->win_rect.xmin;
    *r_y = swin->win_rect.ymin;
  }
}

void wm_subwindow_projection_get(wmWindow *win, int sub_id, float r_mat[4][4])
{
  wmSubWindow *swin = swin_from_id(win, sub_id);
  if (!swin) {
    return;
  }
  // The main sub-window's matrix is computed from its rectangle, with the ranges of
  // swin_pixel_ortho, whatever GL holds. For the others the projection loaded at this moment is
  // read back, so the sub-window must have been made current first.
  if (win->screen && win->screen->mainwin == sub_id) {
    const int width = rect_width(swin->win_rect), height = rect_height(swin->win_rect);
    QVI_m4_ortho_projection(r_mat, -0.375f, float(width) - 0.375f, -0.375f,
                            float(height) - 0.375f, -100.0f, 100.0f);
  } else {
    glGetFloatv(GL_PROJECTION_MATRIX, &r_mat[0][0]);
  }
}

/* ---------------------------------------------------------------------- */
/* Projections                                                             */

void wm_ortho_set(float x1, float x2, float y1, float y2, float n, float f)
{
  glMatrixMode(GL_PROJECTION);
  // glOrtho multiplies onto the matrix in place, so without the identity the projections would
  // pile up.
  glLoadIdentity();
  glOrtho(x1, x2, y1, y2, n, f);
  glMatrixMode(GL_MODELVIEW);
}

// n and f must be positive, or glFrustum raises a GL error and leaves the identity loaded before
// it.
void wm_frustum_set(float x1, float x2, float y1, float y2, float n, float f)
{
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(x1, x2, y1, y2, n, f);
  glMatrixMode(GL_MODELVIEW);
}

void WM_ortho2d_set(float x1, float x2, float y1, float y2)
{
  /* An empty range would make the matrix singular. */
  if (x1 == x2) {
    // A range of 5 to 5 becomes 5 to 6.
    x2 += 1.0f;
  }
  if (y1 == y2) {
    y2 += 1.0f;
  }
  wm_ortho_set(x1, x2, y1, y2, -100.0f, 100.0f);
}

/* ---------------------------------------------------------------------- */
/* Picking colours                                                         */

int wm_framebuffer_color_bits(void)
{
  /* GL answers 0 inside glBegin or without a context; such an answer is not kept, or the
   * index colours of the whole session would wrap. */
  static int bits = 0;
  // GL is asked again on each call until the sum is positive; from then on that sum serves every
  // window. Eight bits each of red, green and blue give 24.
  if (bits <= 0) {
    GLint r = 0, g = 0, b = 0, aux = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_AUX_BUFFERS, &aux);
    bits = int(r + g + b);
    if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      std::printf("Color depth r %d g %d b %d\n", int(r), int(g), int(b));
      std::printf("Aux buffers: %d\n", int(aux));
    }
  }
  return bits;
}

// The index bits are spread over three bytes, red lowest, and sit in the top bits of each. The low
// bits are filled with ones, which the decoder masks away.
unsigned int wm_index_to_backbuf_color_bits(unsigned int i, int bits)
{
  switch (bits) {
    case 8:
      // Two bits per channel, so 64 indices: 0x1B splits into 1, 2 and 3 and becomes 0x7FBFFF.
      return (((((i & 0x30) << 6) | (i & 0x0C)) << 6 | (i & 3)) << 6) | 0x3F3F3F;
    case 12:
      // Four bits per channel: 0xABC becomes 0xAFBFCF.
      return (((((i & 0xF00) << 4) | (i & 0xF0)) << 4 | (i & 0x0F)) << 4) | 0x0F0F0F;
    case 15:
    case 16:
      // Five bits per channel at both depths, so the highest index is 32767. Index 33 becomes
      // 0x070F0F.
      return (((i & 0x1F) | (((i & 0x3E0) | ((i & 0x7C00) << 3)) << 3)) * 8) | 0x070707;
    case 24:
      return i;
    default:
      // Six bits per channel for every other sum, such as 30, or 0 when GL gave no answer: 65
      // becomes 0x030707.
      return (((i & 0x3F) | (((i & 0xFC0) | ((i & 0x3F000) << 2)) << 2)) * 4) | 0x030303;
  }
}

unsigned int wm_backbuf_color_to_index_bits(unsigned int c, int bits)
{
  // At the reduced depths index 0 is drawn as a dark grey, not black; both decode to 0.
  if (c == 0) {
    return 0;
  }
  switch (bits) {
    case 8:
      return ((c >> 18) & 0x30) | ((c >> 12) & 0x0C) | ((c >> 6) & 3);
    case 12:
      return ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0x0F);
    case 15:
    case 16:
      return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
    case 24:
      return c & 0xFFFFFF;
    default:
      return ((c >> 6) & 0x3F000) | ((c >> 4) & 0xFC0) | ((c >> 2) & 0x3F);
  }
}

unsigned int wm_index_to_backbuf_color(unsigned int index)
{
  return wm_index_to_backbuf_color_bits(index, wm_framebuffer_color_bits());
}

void WM_backbuf_index_color_set(unsigned int index)
{
  const unsigned int c = wm_index_to_backbuf_color(index);
  glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
}

// The depth must be the one the colour was drawn with; encoder and decoder share the value kept by
// wm_framebuffer_color_bits.
unsigned int WM_backbuf_color_to_index(unsigned int color)
{
  return wm_backbuf_color_to_index_bits(color, wm_framebuffer_color_bits());
}
