/* What particle edit mode's tools take from the 3D view: the view of the context, projection,
 * the captured depth buffer and the lasso test. */
#include "ED_particle_tool.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "HOOK_registry.h"
#include "QKE_context.h"
#include "view3d_intern.h"

#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

// Succeeds only for a window-type region that has region data, inside a 3D view. On failure it
// returns 0 and leaves all three outputs unwritten, so the caller must test the result before
// using them.
static int particle_view_get(const bContext *C, ARegion **r_region, View3D **r_v3d,
                             ViewGLMatrices *mats)
{
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!region || !v3d || region->regiontype != RGN_TYPE_WINDOW || !region->regiondata) {
    return 0;
  }
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  ED_view3d_gl_matrices_get(region, rv3d, nullptr, mats);
  *r_region = region;
  *r_v3d = v3d;
  return 1;
}

static void particle_depth_refresh(Scene *scene, ARegion *region, View3D *v3d)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  // A missing depth buffer counts as out of date, so the first call always draws; a buffer that is
  // present and not stale saves the whole redraw.
  if (rv3d->depths && !rv3d->depths->stale) {
    return;
  }
  ED_view3d_depth_draw(scene, region, v3d, nullptr, nullptr);
  if (rv3d->depths) {
    // The buffer just drawn over is marked stale before the update call, so the old values do not
    // pass for current ones.
    rv3d->depths->stale = 1;
  }
  ED_view3d_depths_update(region);
}

static float particle_depth_at(ARegion *region, int x, int y)
{
  const RegionView3D *rv3d = static_cast<const RegionView3D *>(region->regiondata);
  const ViewDepths *d = rv3d ? rv3d->depths : nullptr;
  // No buffer, or a pixel outside it, reads as 1.0, the far end of GL's default depth range, so
  // nothing counts as lying in front there.
  if (!d || !d->values || x < 0 || y < 0 || x >= d->width || y >= d->height) {
    return 1.0f;
  }
  // Rows are stored one after another: with width 640, pixel (3, 2) is value 2 * 640 + 3 = 1283.
  return d->values[size_t(y) * d->width + size_t(x)];
}

void view3d_particle_edit_services_install(void)
{
  HOOK_SET(PE_view_hooks, view_get, particle_view_get);
  HOOK_SET(PE_view_hooks, project_short, ED_view3d_project_short_clipped);
  HOOK_SET(PE_view_hooks, depth_refresh, particle_depth_refresh);
  HOOK_SET(PE_view_hooks, depth_at, particle_depth_at);
  HOOK_SET(PE_view_hooks, lasso_contains, ED_view3d_lasso_contains);
  HOOK_SET(PE_view_hooks, project_short_unclipped, ED_view3d_project_short_unclipped);
  HOOK_SET(PE_view_hooks, zoom_factor_init, ED_view3d_zoom_factor_init);
  HOOK_SET(PE_view_hooks, pixel_delta_to_world, ED_view3d_pixel_delta_to_world);
  HOOK_SET(PE_view_hooks, view_line, ED_view3d_win_to_segment);
  HOOK_SET(PE_view_hooks, needs_opengl, view3d_operator_needs_opengl);
}
