/* The region of the painted image changed since the display was last updated, shared by
 * direct and projection painting. */
#pragma once

struct ImagePaintPartialRedraw {
  int x1, y1, x2, y2;
  int enabled;
};

extern ImagePaintPartialRedraw paint_image_partial_redraw;
