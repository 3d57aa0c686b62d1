/* Axis-aligned rectangles stored inside many persistent records (window and
 * region extents, button bounds, view extents, render borders). Bounds are
 * inclusive on both ends. */
#pragma once

struct rcti {
  int xmin, xmax;
  int ymin, ymax;
};

struct rctf {
  float xmin, xmax;
  float ymin, ymax;
};

static_assert(sizeof(rcti) == 16, "rcti is stored as four ints");
static_assert(sizeof(rctf) == 16, "rctf is stored as four floats");
