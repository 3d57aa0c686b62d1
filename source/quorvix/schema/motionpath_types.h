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
