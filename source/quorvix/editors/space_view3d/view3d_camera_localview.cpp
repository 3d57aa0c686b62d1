/* Aligning the view's camera to the view, making the active object the camera, and local views:
 * the selected objects isolated on one of eight spare layer bits. */

#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_main.h"
#include "QKE_object_bounds.h"
#include "QVI_math_vector.h"

#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Aligns the view and its camera with each other, and isolates objects by giving them a spare
// layer bit from 24 to 31. Entering a local view finds a free bit, tags the chosen bases with it,
// keeps copies of the view and its window regions in their localvd pointers, then narrows the
// view's lay to that bit. Leaving runs the reverse: it puts selected fields back from the copies,
// frees them and takes the bit off the bases. A non-null View3D localvd marks a view as local, and
// the toggle operator picks its direction from it. Base and object hold separate copies of lay, so
// the two are written together.
static constexpr int LOCAL_VIEW_BITS = int(0xFF000000u);

/* ---- Camera operators ---- */

static bool camera_to_view_poll(bContext *C)
{
  if (!view3d_space_poll(C)) {
    return false;
  }
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  // A missing region is let through here because exec looks the region up by another call and
  // cancels if that finds none.
  return v3d && v3d->camera && (!rv3d || rv3d->viewlock == 0);
}

static int camera_to_view_exec(bContext *C, wmOperator * /*op*/)
{
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = ED_view3d_context_region_view(C);
  if (!v3d || !v3d->camera || !rv3d) {
    return OPERATOR_CANCELLED;
  }
  view3d_object_from_view(rv3d, v3d->camera);
  // The switch to camera view comes after the camera has been placed from the region's view.
  rv3d->persp = RV3D_CAMOB;
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, v3d->camera);
  return OPERATOR_FINISHED;
}

static int object_as_camera_exec(bContext *C, wmOperator * /*op*/)
{
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = ED_view3d_context_region_view(C);
  Scene *scene = CTX_get_scene(C);
  if (!v3d || !rv3d || !scene) {
    return OPERATOR_CANCELLED;
  }
  if (scene->basact && scene->basact->object) {
    rv3d->persp = RV3D_CAMOB;
    v3d->camera = scene->basact->object;
    // With scenelock the view follows the scene's camera, so the scene has to change along with
    // it.
    if (v3d->scenelock) {
      scene->camera = v3d->camera;
    }
    // The current view is copied into locals, so the pointers handed over do not alias the
    // region's own fields.
    const float ofs[3] = {rv3d->ofs[0], rv3d->ofs[1], rv3d->ofs[2]};
    const float quat[4] = {rv3d->viewquat[0], rv3d->viewquat[1], rv3d->viewquat[2],
                           rv3d->viewquat[3]};
    const float dist = rv3d->dist, lens = v3d->lens;
    ED_view3d_smooth_view(C, nullptr, v3d->camera, ofs, quat, &dist, &lens);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, scene);
  return OPERATOR_FINISHED;
}

void VIEW3D_OT_camera_to_view(wmOperatorType *ot)
{
  ot->ui_name = "Align Camera To View";
  ot->idname = "VIEW3D_OT_camera_to_view";
  ot->tip = "Set camera view to active view";
  ot->on_exec = camera_to_view_exec;
  ot->on_poll = camera_to_view_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void VIEW3D_OT_object_as_camera(wmOperatorType *ot)
{
  ot->ui_name = "Set Active Object as Camera";
  ot->idname = "VIEW3D_OT_object_as_camera";
  ot->tip = "Set the active object as the active camera for this view or scene";
  ot->on_exec = object_as_camera_exec;
  ot->on_poll = view3d_space_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Local view ---- */

int view3d_localview_free_bit(Main *main)
{
  int used = 0;
  for (bScreen *screen = main ? static_cast<bScreen *>(main->screens.first) : nullptr; screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area;
         area = area->next) {
      for (SpaceLink *space = static_cast<SpaceLink *>(area->spacedata.first); space;
           space = space->next) {
        if (space->spacetype == SPACE_VIEW3D) {
          // A local view has its bit in lay, so the union over all screens shows which bits are
          // taken. Inactive spaces of an area count too, as they can still be in local view.
          used |= reinterpret_cast<View3D *>(space)->lay;
        }
      }
    }
  }
  for (int bit = 24; bit < 32; bit++) {
    // The shift is unsigned because bit 31 is the sign bit of an int. The mask for it is negative,
    // so callers must compare the result with 0 and not test for a positive value. With 0x01000000
    // in use, the result is 0x02000000.
    const int mask = int(1u << bit);
    if (!(used & mask)) {
      return mask;
    }
  }
  return 0;
}

/* A base losing the local bit keeps at least the view's active layer. */
static void base_local_bit_clear(Base *base, int bit, const View3D *v3d)
{
  base->lay &= ~bit;
  if (base->lay == 0) {
    base->lay = v3d->layact;
  }
}

static void base_select(Base *base)
{
  base->flag |= BA_SELECT;
  base->object->flag |= BA_SELECT;
}

void view3d_localview_enter(Main *main, Scene *scene, ScrArea *area)
{
  View3D *v3d = static_cast<View3D *>(area->spacedata.first);
  if (!v3d || v3d->localvd) {
    return;
  }
  // The bit is not reserved by this call; it counts as taken only once lay is set at the end.
  const int bit = view3d_localview_free_bit(main);
  if (bit == 0) {
    std::printf("Sorry, no more than 8 localviews\n");
    return;
  }
  // The bounds start inverted, so the first object expanded replaces both ends.
  float min[3] = {1.0e30f, 1.0e30f, 1.0e30f}, max[3] = {-1.0e30f, -1.0e30f, -1.0e30f};
  bool found = false;
  // In edit mode the selection is ignored: the edited object gives the bounds and the active base
  // gets the bit.
  if (scene->obedit) {
    QKE_object_expand_min_max(scene->obedit, min, max);
    if (Base *base = scene->basact) {
      base->lay |= bit;
      base->object->lay = base->lay;
    }
    found = true;
  }
  else {
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      // This needs the view's ordinary layers, so lay must not be narrowed before the loop.
      if ((base->flag & BA_SELECT) && (base->lay & v3d->lay) && base->object &&
          !(base->object->restrictflag & OB_RESTRICT_VIEW)) {
        QKE_object_expand_min_max(base->object, min, max);
        base->lay |= bit;
        base->object->lay = base->lay;
        found = true;
      }
    }
  }

  // Nothing was isolated, so the view stays as it was; bases already carrying the bit lose it and
  // are selected.
  if (!found) {
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (!(base->lay & bit)) {
        continue;
      }
      base_local_bit_clear(base, bit, v3d);
      if (base->object && base->object != scene->obedit) {
        base_select(base);
      }
      if (base->object) {
        base->object->lay = base->lay;
      }
    }
    return;
  }

  // The largest extent sets the distance, with a floor of 0.01 for a single point. Bounds from
  // (0,0,0) to (4,2,1) give size 4 and centre (2,1,0.5).
  const float size = std::max(
      {max[0] - min[0], max[1] - min[1], max[2] - min[2], 0.01f});
  float centre[3];
  for (int i = 0; i < 3; i++) {
    centre[i] = (min[i] + max[i]) / 2.0f;
  }
  v3d->localvd = MEM_calloc_struct<View3D>("localview");
  // The copy is taken before near, lay and the cursor change, since leaving reads the old values
  // from it.
  std::memcpy(v3d->localvd, v3d, sizeof(View3D));
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype != RGN_TYPE_WINDOW || !region->regiondata) {
      continue;
    }
    RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
    rv3d->localvd = MEM_calloc_struct<RegionView3D>("localview region");
    std::memcpy(rv3d->localvd, rv3d, sizeof(RegionView3D));
    // These pointers stay with the live region; clearing them in the copy keeps it from sharing
    // ownership.
    rv3d->localvd->localvd = nullptr;
    rv3d->localvd->clipbb = nullptr;
    rv3d->localvd->depths = nullptr;
    rv3d->localvd->sms = nullptr;
    rv3d->localvd->smooth_timer = nullptr;
    // The offset is the negated centre, so (2,1,0.5) is stored as (-2,-1,-0.5).
    QVI_v3_negate(rv3d->ofs, centre);
    rv3d->dist = size;
    if (rv3d->persp == RV3D_ORTHO) {
      rv3d->dist *= 0.7f;
    }
    view3d_dist_aspect_correct(region, &rv3d->dist);
    // The saved copy still says camera view, so leaving returns to it.
    if (rv3d->persp == RV3D_CAMOB) {
      rv3d->persp = RV3D_PERSP;
    }
    QVI_v3_copy(v3d->cursor, centre);
  }
  v3d->near = std::min(v3d->near, 0.1f);
  v3d->lay = bit;
}

void view3d_localview_leave(ScrArea *area, Scene *scene)
{
  View3D *v3d = static_cast<View3D *>(area->spacedata.first);
  if (!v3d || !v3d->localvd) {
    return;
  }
  // Read the bit before lay is restored below, or it would be lost.
  const int bit = v3d->lay & LOCAL_VIEW_BITS;
  View3D *stored = v3d->localvd;
  v3d->near = stored->near;
  v3d->far = stored->far;
  v3d->lay = stored->lay;
  v3d->layact = stored->layact;
  v3d->drawtype = stored->drawtype;
  v3d->camera = stored->camera;
  MEM_free_block(stored);
  v3d->localvd = nullptr;
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    RegionView3D *rv3d = region->regiontype == RGN_TYPE_WINDOW
                             ? static_cast<RegionView3D *>(region->regiondata)
                             : nullptr;
    if (!rv3d || !rv3d->localvd) {
      continue;
    }
    const RegionView3D *kept = rv3d->localvd;
    rv3d->dist = kept->dist;
    QVI_v3_copy(rv3d->ofs, kept->ofs);
    std::memcpy(rv3d->viewquat, kept->viewquat, sizeof(rv3d->viewquat));
    rv3d->view = kept->view;
    rv3d->persp = kept->persp;
    rv3d->camzoom = kept->camzoom;
    MEM_free_block(rv3d->localvd);
    rv3d->localvd = nullptr;
  }
  // A view locked to the scene takes the scene's present layers, which may have changed since
  // entering.
  if (v3d->scenelock) {
    v3d->lay = scene->lay;
  }
  if (bit == 0) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!(base->lay & bit)) {
      continue;
    }
    // This relies on layact having been restored above. A base with 0x01000001 keeps layer 1,
    // while one with only 0x01000000 falls back to layact.
    base_local_bit_clear(base, bit, v3d);
    // The object in edit mode is not selected, but its layers are still cleaned up.
    if (base->object && base->object != scene->obedit) {
      base_select(base);
    }
    if (base->object) {
      base->object->lay = base->lay;
    }
  }
}

static int localview_exec(bContext *C, wmOperator * /*op*/)
{
  ScrArea *area = CTX_get_area(C);
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!area || !scene || !v3d) {
    return OPERATOR_CANCELLED;
  }
  if (v3d->localvd) {
    view3d_localview_leave(area, scene);
  }
  else {
    view3d_localview_enter(CTX_get_main(C), scene, area);
  }
  ED_area_mark_redraw(area);
  return OPERATOR_FINISHED;
}

void VIEW3D_OT_localview(wmOperatorType *ot)
{
  ot->ui_name = "Local View";
  ot->idname = "VIEW3D_OT_localview";
  ot->tip = "Toggle display of selected object(s) separately and centered in view";
  ot->on_exec = localview_exec;
  ot->on_poll = view3d_space_poll;
}
