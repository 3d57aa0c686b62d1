/* Helpers shared by the 2D-view files of the interface module. */
#pragma once

#include "UI_view2d.h"

#include "screen_types.h"

/* scroll with the hidden bits applied. */
inline int view2d_visible_scroll(const View2D *v2d)
{
  int scroll = v2d->scroll;
  if (scroll & V2D_SCROLL_VERTICAL_HIDE) {
    scroll &= ~(V2D_SCROLL_LEFT | V2D_SCROLL_RIGHT);
  }
  if (scroll & V2D_SCROLL_HORIZONTAL_HIDE) {
    scroll &= ~(V2D_SCROLL_TOP | V2D_SCROLL_BOTTOM | V2D_SCROLL_BOTTOM_O);
  }
  return scroll;
}

inline bool view2d_has_vertical_bar(int scroll)
{
  return scroll & (V2D_SCROLL_LEFT | V2D_SCROLL_RIGHT);
}

inline bool view2d_has_horizontal_bar(int scroll)
{
  return scroll & (V2D_SCROLL_TOP | V2D_SCROLL_BOTTOM | V2D_SCROLL_BOTTOM_O);
}

inline float view2d_width(const rctf &r) { return r.xmax - r.xmin; }
inline float view2d_height(const rctf &r) { return r.ymax - r.ymin; }
