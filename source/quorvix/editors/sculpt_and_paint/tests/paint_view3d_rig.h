/* A 3D-view area for texture-paint tests: one main region of size x size pixels seen
 * orthographically down the z axis (scale per unit in persmat and winmat), made the context's
 * area and region, with the context hooks that find them. */
#pragma once

#include "QKE_context.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

struct PaintView3DRig {
  ScrArea area{};
  View3D v3d{};
  ARegion region{};
  RegionView3D rv3d{};

  void setup(bContext *C, int size, float scale, float clip_start, float clip_end)
  {
    area.spacetype = SPACE_VIEW3D;
    v3d.spacetype = SPACE_VIEW3D;
    v3d.lay = 1;
    v3d.near = clip_start;
    v3d.far = clip_end;
    QVI_list_push_back(&area.spacedata, &v3d);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winrct = {0, size - 1, 0, size - 1};
    region.winx = region.winy = short(size);
    region.regiondata = &rv3d;
    rv3d.persp = RV3D_ORTHO;
    for (int k = 0; k < 4; k++) {
      rv3d.viewmat[k][k] = rv3d.viewinv[k][k] = 1.0f;
      rv3d.winmat[k][k] = rv3d.persmat[k][k] = k < 3 ? scale : 1.0f;
    }
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
};
