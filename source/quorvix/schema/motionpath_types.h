/* Motion-path visualisation settings carried by objects and poses. */
#pragma once

struct bAnimVizSettings {
  int ghost_sf, ghost_ef; /* onion-skin frame range */
  int ghost_bc, ghost_ac; /* onion-skin frames before / after the current frame */
  short ghost_type, ghost_step, ghost_flag;
  short recalc; /* 0x1 paths must be recalculated */
  short path_type, path_step, path_viewflag, path_bakeflag;
  int path_sf, path_ef; /* path frame range */
  int path_bc, path_ac; /* path frames before / after the current frame */
};

static_assert(sizeof(bAnimVizSettings) == 48, "bAnimVizSettings has no implicit padding");

/* One point of a motion path. */
struct bMotionPathVert {
  float co[3]; /* world-space position */
  int flag;    /* 0x1 selected */
};

/* The baked path of an object or a pose channel: points cover the frames start_frame up to but
 * not including end_frame. */
struct bMotionPath {
  struct bMotionPathVert *points; /* length entries */
  int length;
  int start_frame, end_frame;
  int flag; /* 0x1 use the bone head, 0x2 being edited */
};

static_assert(sizeof(bMotionPathVert) == 16, "bMotionPathVert has no implicit padding");
static_assert(sizeof(bMotionPath) == 24, "bMotionPath has no implicit padding");
