/* The draw pass: per window, only what is tagged, with the full, overlap, overlap with buffer
 * exchange or triple-buffer method; the triple-buffer textures; paint cursors. */

#include "WM_draw_api.h"
#include "WM_api.h"
#include "WM_cursors.h"
#include "WM_dragdrop_api.h"
#include "WM_gesture_api.h"
#include "GPU_draw.h"
#include "WM_window_api.h"
#include "wm_intern.h"
#include "HOOK_registry.h"

#include "GPU_extensions.h"

#include "QKE_context.h"
#include "QKE_global.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_rect.h"

#include "WM_event_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#ifndef GL_TEXTURE_RECTANGLE_ARB
#  define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif

// Draws the windows that have something tagged, choosing per window between a full redraw, overlap
// redraws into the existing picture, and a method that keeps the last picture in textures.
// WM_windows_draw drives the pass: it follows the preferred draw method, makes the window current,
// refreshes the screen if asked, runs one method and presents the result. Regions, edges and zones
// are drawn through the hook table defined here, and the methods set the context that region
// drawing needs. The textures hang from win->drawdata and live until wm_draw_state_release.
WM_DrawHooks WM_draw_hooks = {};
HOOK_TABLE_BEGIN(WM_DrawHooks, WM_draw_hooks)
  HOOK_SLOT(screen_refresh)
  HOOK_SLOT(region_draw)
  HOOK_SLOT(region_tag_redraw)
  HOOK_SLOT(region_pixelspace)
  HOOK_SLOT(area_azones_tag)
  HOOK_SLOT(area_azones_draw)
  HOOK_SLOT(screen_edges_draw)
HOOK_TABLE_END(WM_draw_hooks)

namespace {

// One of the three names is enough, as the extensions share the same target value. A null string,
// as glGetString gives without a current context, counts as no support.
int gl_has_rect_textures()
{
  const char *ext = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
  return ext && (std::strstr(ext, "GL_ARB_texture_rectangle") ||
                 std::strstr(ext, "GL_EXT_texture_rectangle") ||
                 std::strstr(ext, "GL_NV_texture_rectangle"));
}

int gl_max_texture_size()
{
  // Starting at 0 means that a query which writes nothing makes any positive size count as too
  // large, so texture creation fails and the window falls back to overlap drawing.
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return int(size);
}

/* 3D views keep a selection back buffer that any redraw of their area makes stale. */
constexpr short V3D_INVALID_BACKBUF = 0x8;

void area_view3d_backbuf_invalidate(ScrArea *area)
{
  // The type is tested before the cast, since the first entry of spacedata is a View3D only in an
  // area of that type. Just that first entry is marked.
  if (area->spacetype == SPACE_VIEW3D && area->spacedata.first) {
    static_cast<View3D *>(area->spacedata.first)->flag |= V3D_INVALID_BACKBUF;
  }
}

// Subtracting 1 flips the lowest set bit and those below it: 1024 & 1023 is 0, while 1366 & 1365
// leaves 1364. Zero would pass that test, hence the check for a positive value.
bool is_pow2(int a)
{
  return a > 0 && (a & (a - 1)) == 0;
}

// Largest power of two not above a, for a of at least 1: 1366 gives 1024. Smaller values give 1.
int pow2_floor(int a)
{
  int p = 1;
  while (p * 2 <= a) {
    p *= 2;
  }
  return p;
}

// Smallest power of two not below a: 86 gives 128 and 128 stays 128. Zero and negative values give
// 1.
int pow2_ceil(int a)
{
  int p = 1;
  while (p < a) {
    p *= 2;
  }
  return p;
}

/* A region's or screen region's redraw tag as overlap drawing sets it. */
void region_tag_for_overlap(ARegion *region)
{
  region->do_draw = 1;
  std::memset(&region->drawrct, 0, sizeof(region->drawrct));
  // A tagged region is about to be drawn again, so what was known about the two buffers is
  // dropped; with buffer exchange, method_draw_overlap_all sets WIN_BACK_OK once it has drawn.
  region->swap = WIN_NONE_OK;
}

bool regions_overlap(const ARegion *a, const ARegion *b)
{
  rcti out;
  return QVI_rcti_intersection(&a->winrct, &b->winrct, &out);
}

/* The triple method leaves the paint cursors out: the region's picture is kept in textures, and
 * a cursor drawn into it would stay where the pointer was. */
void region_draw(bContext *C, ScrArea *area, ARegion *region, bool paint_cursors = true)
{
  // The region must be in the context before the hook runs, and the cursors come after it so that
  // they lie on top. On return the context region is null, not what it was before.
  CTX_set_region(C, region);
  wm_call(WM_draw_hooks.region_draw, C, region);
  if (paint_cursors) {
    wm_paint_cursors_draw(C, region);
  }
  // Screen-level regions are drawn with a null area and have no zones to tag.
  if (area) {
    wm_call(WM_draw_hooks.area_azones_tag, area, region);
  }
  CTX_set_region(C, nullptr);
}

// Overlap drawing passes tagged_only, as untagged popups are still intact in the buffer. The full
// and triple methods have just painted the picture beneath, so there every popup with a subwindow
// must be drawn again.
void screen_regions_draw(bContext *C, bScreen *screen, bool tagged_only)
{
  for (auto *region = static_cast<ARegion *>(screen->regionbase.first); region;
       region = region->next) {
    if (region->swinid && (!tagged_only || region->do_draw)) {
      CTX_set_menu_region(C, region);
      region_draw(C, nullptr, region);
      CTX_set_menu_region(C, nullptr);
    }
  }
}

void gestures_draw(wmWindow *win)
{
  if (win->screen->do_draw_gesture) {
    WM_gestures_paint(win);
  }
}

// Ignores the tags and draws each region that has a subwindow. The order is the layering: area
// regions, edges, zones, popups, and gestures on top.
void method_draw_full(bContext *C, wmWindow *win)
{
  bScreen *screen = win->screen;
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    CTX_set_area(C, area);
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->swinid) {
        region_draw(C, area, region);
      }
    }
    area_view3d_backbuf_invalidate(area);
    CTX_set_area(C, nullptr);
  }
  wm_call(WM_draw_hooks.screen_edges_draw, win);
  wm_call(WM_draw_hooks.area_azones_draw, win, screen);
  screen_regions_draw(C, screen, false);
  gestures_draw(win);
}

/* Tags the screen-level regions the tagged area regions overlap, and the other way round. */
void overlap_tag_flush(bScreen *screen)
{
  if (!screen->regionbase.first) {
    return;
  }
  // The two loops must run in this order. With a popup lying over regions A and B and just A
  // tagged, the first loop tags the popup because of A, and the second then tags B because of the
  // popup. Swapped, B would keep its old pixels around a freshly drawn popup.
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (!region->do_draw) {
        continue;
      }
      for (auto *sr = static_cast<ARegion *>(screen->regionbase.first); sr; sr = sr->next) {
        if (regions_overlap(region, sr)) {
          region_tag_for_overlap(sr);
        }
      }
    }
  }
  for (auto *sr = static_cast<ARegion *>(screen->regionbase.first); sr; sr = sr->next) {
    if (!sr->do_draw) {
      continue;
    }
    for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
      for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
           region = region->next) {
        if (regions_overlap(region, sr)) {
          region_tag_for_overlap(region);
        }
      }
    }
  }
}

void area_regions_tag_in_rect(bScreen *screen, const rcti &rect)
{
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      rcti out;
      if (QVI_rcti_intersection(&region->winrct, &rect, &out)) {
        region_tag_for_overlap(region);
      }
    }
  }
}

/* Swap state after a pass in which the region (or screen) was not drawn. */
bool swap_needs_exchange_redraw(short *swap)
{
  // Traced over passes: a region drawn in pass 1 is set to WIN_BACK_OK by the caller; untagged in
  // pass 2 it returns true here, is drawn once more and becomes WIN_BOTH_OK; in pass 3 it is left
  // alone. WIN_FRONT_OK is put off by one pass, and other states stay as they are.
  if (*swap == WIN_BACK_OK) {
    *swap = WIN_BOTH_OK;
    return true;
  }
  if (*swap == WIN_FRONT_OK) {
    *swap = WIN_BACK_OK;
  }
  return false;
}

// Tagging has to be complete before the first region is drawn, so the overlap flush and the drag
// rectangle come first. Without exchange the swap states are neither read nor written.
void method_draw_overlap_all(bContext *C, wmWindow *win, bool exchange)
{
  bScreen *screen = win->screen;
  overlap_tag_flush(screen);
  rcti drag_rect;
  // Regions that meet this rectangle are repainted in this same pass, beneath the drag picture
  // drawn at the end.
  if (wm_drags_rect_take(win, &drag_rect)) {
    area_regions_tag_in_rect(screen, drag_rect);
  }

  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    CTX_set_area(C, area);
    bool drawn = false;
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (!region->swinid) {
        continue;
      }
      if (region->do_draw) {
        region_draw(C, area, region);
        drawn = true;
        if (exchange) {
          region->swap = WIN_BACK_OK;
        }
      } else if (exchange && swap_needs_exchange_redraw(&region->swap)) {
        /* The other buffer does not hold this region's last picture yet. */
        region_draw(C, area, region);
        drawn = true;
        std::printf("draws swap exchange %d\n", region->swinid);
      }
    }
    if (drawn) {
      area_view3d_backbuf_invalidate(area);
    }
    CTX_set_area(C, nullptr);
  }

  // The edges follow the same scheme as the regions, with the swap state kept on the screen: drawn
  // when tagged, then once more in the next pass for the other buffer.
  if (screen->do_draw) {
    wm_call(WM_draw_hooks.screen_edges_draw, win);
    if (exchange) {
      screen->swap = WIN_BACK_OK;
    }
  } else if (exchange && swap_needs_exchange_redraw(&screen->swap)) {
    wm_call(WM_draw_hooks.screen_edges_draw, win);
  }

  wm_call(WM_draw_hooks.area_azones_draw, win, screen);
  screen_regions_draw(C, screen, true);
  gestures_draw(win);
  wm_drags_window_draw(C, win);
}

// Puts the kept picture back on the window, one quad per texture, using the same rectangles
// triple_textures_copy filled them from. The two must agree, or the pieces would be shifted or
// scaled.
void triple_textures_draw(wmWindow *win, const wmDrawTriple *triple)
{
  rcti rects[9];
  wm_triple_quads_get(triple, win->sizex, win->sizey, rects);
  glEnable(triple->tex_target);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1.0f, 1.0f, 1.0f);
  for (int y = 0; y < triple->tex_count_y; y++) {
    for (int x = 0; x < triple->tex_count_x; x++) {
      const int i = y * triple->tex_count_x + x;
      const rcti &r = rects[i];
      const float sizex = float(r.xmax - r.xmin), sizey = float(r.ymax - r.ymin);
      float ratiox = sizex, ratioy = sizey, halfx = 0.375f, halfy = 0.375f;
      // Rectangle textures are addressed in texels, GL_TEXTURE_2D from 0 to 1, so sizes and the
      // 0.375 texel shift are divided for the latter. A last column 86 pixels wide in a texture of
      // 128 spans 86 / 128 = 0.671875 of it.
      if (triple->tex_target == GL_TEXTURE_2D) {
        ratiox /= float(triple->tex_widths[x]);
        ratioy /= float(triple->tex_heights[y]);
        halfx /= float(triple->tex_widths[x]);
        halfy /= float(triple->tex_heights[y]);
      }
      glBindTexture(triple->tex_target, triple->tex_names[i]);
      glBegin(GL_QUADS);
      glTexCoord2f(halfx, halfy);
      glVertex2f(float(r.xmin), float(r.ymin));
      glTexCoord2f(ratiox + halfx, halfy);
      glVertex2f(float(r.xmax), float(r.ymin));
      glTexCoord2f(ratiox + halfx, ratioy + halfy);
      glVertex2f(float(r.xmax), float(r.ymax));
      glTexCoord2f(halfx, ratioy + halfy);
      glVertex2f(float(r.xmin), float(r.ymax));
      glEnd();
    }
  }
  glBindTexture(triple->tex_target, 0);
  // Left enabled, the target would also texture the plain drawing that follows.
  glDisable(triple->tex_target);
}

// Saves the window's pixels into the textures, each piece starting at texel 0, 0. It reads the
// framebuffer as it stands, so what must not be kept has to be drawn afterwards.
void triple_textures_copy(wmWindow *win, const wmDrawTriple *triple)
{
  rcti rects[9];
  wm_triple_quads_get(triple, win->sizex, win->sizey, rects);
  glEnable(triple->tex_target);
  for (int i = 0; i < triple->tex_count_x * triple->tex_count_y; i++) {
    const rcti &r = rects[i];
    glBindTexture(triple->tex_target, triple->tex_names[i]);
    glCopyTexSubImage2D(triple->tex_target, 0, 0, 0, r.xmin, r.ymin, r.xmax - r.xmin,
                        r.ymax - r.ymin);
  }
  glBindTexture(triple->tex_target, 0);
  glDisable(triple->tex_target);
}

ARegion *screen_active_region(bScreen *screen, ScrArea **r_area)
{
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      // The test for a nonzero swinid keeps a region without a subwindow from matching when
      // subwinactive is 0. r_area is written only when a region is found.
      if (region->swinid && region->swinid == screen->subwinactive) {
        *r_area = area;
        return region;
      }
    }
  }
  return nullptr;
}

/* False when the textures could not be made: the window then draws with overlap. */
bool method_draw_triple(bContext *C, wmWindow *win)
{
  bScreen *screen = win->screen;
  auto *triple = static_cast<wmDrawTriple *>(win->drawdata);
  if (triple) {
    // The last picture goes back first and the tagged regions are drawn over it, which is why
    // untagged regions need no drawing in this method.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    wmSubWindowSetWhole(win, screen->mainwin);
    triple_textures_draw(win, triple);
  } else {
    // The zeroed block matters: if creation stops half way, wm_draw_state_release deletes the
    // nonzero names and nothing else.
    triple = MEM_calloc_struct<wmDrawTriple>("wmDrawTriple");
    win->drawdata = triple;
    if (!wm_triple_textures_create(triple, win->sizex, win->sizey)) {
      wm_draw_state_release(win);
      // While drawfail is set, WM_windows_draw goes straight to overlap drawing and does not try
      // the textures again.
      win->drawfail = 1;
      return false;
    }
  }

  bool copy = false;
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    CTX_set_area(C, area);
    bool drawn = false;
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->swinid && region->do_draw) {
        region_draw(C, area, region, false);
        drawn = true;
      }
    }
    if (drawn) {
      area_view3d_backbuf_invalidate(area);
      copy = true;
    }
    CTX_set_area(C, nullptr);
  }
  // The kept picture changes only when an area region was drawn. Zones are drawn before the copy
  // and so become part of it; edges, popups, gestures, cursors and drags come later and are
  // painted afresh each pass, leaving no trails in the textures.
  if (copy) {
    wmSubWindowSetWhole(win, screen->mainwin);
    wm_call(WM_draw_hooks.area_azones_draw, win, screen);
    triple_textures_copy(win, triple);
  }

  wm_call(WM_draw_hooks.screen_edges_draw, win);
  /* Popups are drawn over the unchanged picture every pass. */
  screen_regions_draw(C, screen, false);
  gestures_draw(win);
  if (wmWindowManager *wm = CTX_get_window_manager(C); wm && wm->paintcursors.first) {
    ScrArea *area = nullptr;
    if (ARegion *region = screen_active_region(screen, &area)) {
      /* The cursors' polls ask for the editor they draw in, as on a region redraw. */
      CTX_set_area(C, area);
      CTX_set_region(C, region);
      wmSubWindowSetWhole(win, region->swinid);
      wm_call(WM_draw_hooks.region_pixelspace, region);
      wm_paint_cursors_draw(C, region);
      CTX_set_region(C, nullptr);
      CTX_set_area(C, nullptr);
      // Cursors were drawn in the active region's own space; the drag picture that follows needs
      // the whole window again.
      wmSubWindowSetWhole(win, screen->mainwin);
    }
  }
  wm_drags_window_draw(C, win);
  return true;
}

} // namespace

// Texture creation and the choice of method ask about the graphics card through this table, so an
// entry can be replaced without touching either.
WM_DrawGpuQueries WM_draw_gpu_queries = {gl_has_rect_textures, GPU_npot_textures_supported,
                                         gl_max_texture_size, GPU_platform_matches};

// Splits a length into at most n powers of two that together cover it, and returns how many were
// used. With n of 3, 1366 becomes 1024 + 256 + 128: the floor is taken off twice and the last 86
// is rounded up. A length of zero or less gives 0 parts. r_parts needs room for n entries.
int wm_triple_split_size(int size, int n, int r_parts[3])
{
  if (size <= 0 || n <= 0) {
    return 0;
  }
  if (is_pow2(size)) {
    r_parts[0] = size;
    return 1;
  }
  if (n == 1) {
    r_parts[0] = pow2_ceil(size);
    return 1;
  }
  const int p = pow2_floor(size);
  r_parts[0] = p;
  const int count = 1 + wm_triple_split_size(size - p, n - 1, r_parts + 1);
  int total = 0;
  for (int i = 0; i < count; i++) {
    total += r_parts[i];
  }
  // When the parts add up to the next power of two, one texture of that size replaces them. For
  // 1900 the rest of 876 becomes 512 + 512, merged to 1024; then 1024 + 1024 is merged to a single
  // 2048.
  if (total >= 2 * p) {
    r_parts[0] = 2 * p;
    return 1;
  }
  return count;
}

void wm_triple_quads_get(const wmDrawTriple *triple, int sizex, int sizey, rcti r_rects[9])
{
  int offy = 0;
  for (int y = 0; y < triple->tex_count_y; y++) {
    // The last row and column take what is left of the window instead of the full texture size, as
    // textures may be larger than the area they cover. For a width of 1366 the columns are 0 to
    // 1024, 1024 to 1280 and 1280 to 1366.
    const int height =
        (y + 1 == triple->tex_count_y) ? sizey - offy : triple->tex_heights[y];
    int offx = 0;
    for (int x = 0; x < triple->tex_count_x; x++) {
      const int width = (x + 1 == triple->tex_count_x) ? sizex - offx : triple->tex_widths[x];
      rcti &r = r_rects[y * triple->tex_count_x + x];
      r.xmin = offx;
      r.xmax = offx + width;
      r.ymin = offy;
      r.ymax = offy + height;
      offx += triple->tex_widths[x];
    }
    offy += triple->tex_heights[y];
  }
}

// Prefers one texture of the window's size, and splits into up to 3 by 3 only when sizes must be
// powers of two. On failure the names already made stay in the struct; the caller has to release
// them, as method_draw_triple does.
bool wm_triple_textures_create(wmDrawTriple *triple, int sizex, int sizey)
{
  const WM_DrawGpuQueries &q = WM_draw_gpu_queries;
  if (q.rect_textures()) {
    triple->tex_target = GL_TEXTURE_RECTANGLE_ARB;
    triple->tex_count_x = triple->tex_count_y = 1;
    triple->tex_widths[0] = sizex;
    triple->tex_heights[0] = sizey;
  } else {
    triple->tex_target = GL_TEXTURE_2D;
    if (q.npot_textures()) {
      triple->tex_count_x = triple->tex_count_y = 1;
      triple->tex_widths[0] = sizex;
      triple->tex_heights[0] = sizey;
    } else {
      triple->tex_count_x = wm_triple_split_size(sizex, 3, triple->tex_widths);
      triple->tex_count_y = wm_triple_split_size(sizey, 3, triple->tex_heights);
    }
  }
  const int count = triple->tex_count_x * triple->tex_count_y;
  // Reached when splitting a window side of zero or less gave no parts.
  if (count == 0) {
    std::fprintf(stderr,
                 "WM: failed to allocate texture for triple buffer drawing (glGenTextures).\n");
    return false;
  }
  glGenTextures(count, triple->tex_names);
  const int max_size = q.max_texture_size();
  for (int y = 0; y < triple->tex_count_y; y++) {
    for (int x = 0; x < triple->tex_count_x; x++) {
      const unsigned int name = triple->tex_names[y * triple->tex_count_x + x];
      if (name == 0) {
        std::fprintf(
            stderr, "WM: failed to allocate texture for triple buffer drawing (glGenTextures).\n");
        return false;
      }
      const int width = triple->tex_widths[x], height = triple->tex_heights[y];
      if (width > max_size || height > max_size) {
        std::fprintf(stderr,
                     "WM: failed to allocate texture for triple buffer drawing (texture too large "
                     "for graphics card).\n");
        return false;
      }
      // Errors left by earlier GL calls are drained first, so that the out of memory test below
      // speaks of this texture alone.
      while (glGetError() != GL_NO_ERROR) {
      }
      glBindTexture(triple->tex_target, name);
      glTexImage2D(triple->tex_target, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                   nullptr);
      glTexParameteri(triple->tex_target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(triple->tex_target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glBindTexture(triple->tex_target, 0);
      if (glGetError() == GL_OUT_OF_MEMORY) {
        std::fprintf(
            stderr,
            "WM: failed to allocate texture for triple buffer drawing (out of memory).\n");
        return false;
      }
    }
  }
  return true;
}

// Deletes the textures and forgets the swap states, so the next pass starts without assumptions
// about any buffer. It may be called with no draw data or no screen, and repeated calls do no
// harm, since the names and the pointer are cleared.
void wm_draw_state_release(wmWindow *win)
{
  if (auto *triple = static_cast<wmDrawTriple *>(win->drawdata)) {
    for (unsigned int &name : triple->tex_names) {
      if (name) {
        glDeleteTextures(1, &name);
        name = 0;
      }
    }
    MEM_free_block(triple);
    win->drawdata = nullptr;
  }
  if (bScreen *screen = win->screen) {
    for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
      for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
           region = region->next) {
        region->swap = WIN_NONE_OK;
      }
    }
    screen->swap = WIN_NONE_OK;
  }
}

// A method set on the window wins. Otherwise known platforms are sorted out first, and the rest
// get the triple method if the current GL context has at least 8 bits of red, or overlap drawing
// below that.
int wm_window_draw_method(wmWindow *win)
{
  if (win->drawmethod != WM_DRAW_AUTOMATIC) {
    return win->drawmethod;
  }
  const WM_DrawGpuQueries &q = WM_draw_gpu_queries;
  if (q.platform_matches(GPU_DEVICE_ATI, 0x40000, GPU_DRIVER_OPENSOURCE)) {
    return WM_DRAW_OVERLAP;
  }
  if (q.platform_matches(GPU_DEVICE_SOFTWARE, 0x10000, GPU_DRIVER_SOFTWARE)) {
    return WM_DRAW_OVERLAP_FLIP;
  }
  GLint red = 0;
  glGetIntegerv(GL_RED_BITS, &red);
  return red > 7 ? WM_DRAW_TRIPLE : WM_DRAW_OVERLAP;
}

// A window without a screen gives 0, and WM_windows_draw relies on that when it uses the screen
// without a further check.
int wm_window_needs_draw(wmWindow *win)
{
  bScreen *screen = win->screen;
  if (!screen) {
    return 0;
  }
  if (screen->do_draw || screen->do_refresh || screen->do_draw_gesture ||
      screen->do_draw_paintcursor || screen->do_draw_drag) {
    return 1;
  }
  for (auto *region = static_cast<ARegion *>(screen->regionbase.first); region;
       region = region->next) {
    if (region->do_draw) {
      return 1;
    }
  }
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->swinid && region->do_draw) {
        return 1;
      }
    }
  }
  return 0;
}

void wm_draw_region_release_tag(wmWindow *win, ARegion *region)
{
  const int method = wm_window_draw_method(win);
  if (win->screen && (method == WM_DRAW_OVERLAP || method == WM_DRAW_OVERLAP_FLIP)) {
    bScreen *screen = win->screen;
    for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
      for (auto *other = static_cast<ARegion *>(area->regionbase.first); other;
           other = other->next) {
        // The region itself is left out: what needs repainting are the regions that share pixels
        // with it.
        if (other != region && regions_overlap(other, region)) {
          region_tag_for_overlap(other);
        }
      }
    }
  }
  if (win->screen) {
    win->screen->do_draw = 1;
  }
}

// With the triple method the cursors are painted over the kept picture in each pass, so moving one
// needs no region redraw. The other methods paint them along with the region, which has to be
// tagged.
void wm_region_redraw_unless_triple(wmWindow *win, ARegion *region)
{
  if (wm_window_draw_method(win) != WM_DRAW_TRIPLE) {
    wm_call(WM_draw_hooks.region_tag_redraw, region);
  }
}

void wm_paint_cursors_draw(bContext *C, ARegion *region)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  // Cursors belong to the active subwindow, so a call for another region draws nothing.
  if (!wm || !win || !wm->paintcursors.first || !win->screen ||
      region->swinid != win->screen->subwinactive) {
    return;
  }
  for (auto *pc = static_cast<wmPaintCursor *>(wm->paintcursors.first); pc; pc = pc->next) {
    if (pc->poll && !pc->poll(C)) {
      continue;
    }
    int x = 0, y = 0;
    // While the cursor is grabbed with wrapping or hiding, the position is asked of the cursor
    // code and not read from the last event. With no event state it stays 0, 0.
    if (win->grabcursor == WM_CURSOR_GRAB_WRAP || win->grabcursor == WM_CURSOR_GRAB_HIDE) {
      wm_cursor_position_get(win, &x, &y);
    } else if (win->eventstate) {
      x = win->eventstate->win_x;
      y = win->eventstate->win_y;
    }
    if (pc->draw) {
      // Cursor callbacks get region coordinates: a pointer at 250 over a region starting at 200 is
      // passed as 50.
      pc->draw(C, x - region->winrct.xmin, y - region->winrct.ymin, pc->custom_data);
    }
  }
}

void WM_windows_draw(bContext *C)
{
  GPU_free_deferred_images();
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  for (auto *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    if (win->drawmethod != QKE_userdef.wmdrawmethod) {
      wm_draw_state_release(win);
      win->drawmethod = QKE_userdef.wmdrawmethod;
    }
    if (!wm_window_needs_draw(win)) {
      continue;
    }
    CTX_set_window(C, win);
    wm_window_make_current(C, win);
    bScreen *screen = win->screen;
    // The refresh runs before a method is chosen, so drawing works on the refreshed screen.
    if (screen->do_refresh) {
      wm_call(WM_draw_hooks.screen_refresh, C, win);
    }
    if (win->drawfail) {
      method_draw_overlap_all(C, win, false);
    } else {
      switch (wm_window_draw_method(win)) {
        case WM_DRAW_FULL:
          method_draw_full(C, win);
          break;
        case WM_DRAW_OVERLAP:
          method_draw_overlap_all(C, win, false);
          break;
        case WM_DRAW_OVERLAP_FLIP:
          method_draw_overlap_all(C, win, true);
          break;
        default:
          if (!method_draw_triple(C, win)) {
            method_draw_overlap_all(C, win, false);
          }
          break;
      }
    }
    // These tags are cleared after drawing, since the methods still read do_draw_gesture. Cleared
    // earlier, the gesture would be missing from the picture.
    screen->do_draw_gesture = 0;
    screen->do_draw_paintcursor = 0;
    screen->do_draw_drag = 0;
    wm_window_present(win);
    CTX_set_window(C, nullptr);
  }
}

