/* "VIEW3D_OT_game_start": the game engine runs in a 3D view's main region (in letterbox camera
 * view only inside the camera frame) while the window's pending events and the GL state wait,
 * and gets the context it was started from back afterwards. */
#include "view3d_game_start.h"
#include "view3d_intern.h"
#include "view3d_object_flags.h"
#include "HOOK_registry.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_rect.h"
#include "SystemParameters.h"
#include "WM_event_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"
#include "WM_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cstring>

// Starting a game works as a bracket around one hook call: the operator remembers the context's
// window, area and region, points the context at a main region, writes the engine settings and
// works out the rectangle, then puts the event queue and GL attributes aside. With an empty hook
// slot the same steps run without a game and the operator ends cancelled. saved_queue holds one
// queue and is shared by the save and restore calls, so these must come in pairs and cannot nest.
// The old context goes back before the restore, which finds the window and the active object
// through it.
View3DGameHooks view3d_game_hooks;
HOOK_TABLE_BEGIN(View3DGameHooks, view3d_game_hooks)
  HOOK_SLOT(start_shell)
HOOK_TABLE_END(view3d_game_hooks)

namespace {

constexpr int kGameFixedTime = 0x2;
constexpr int kGameShowProperties = 0x4;
constexpr int kGameShowFramerate = 0x8;
constexpr int kGameShowPhysics = 0x10;
constexpr int kGameDisplayLists = 0x20;
constexpr int kGameIgnoreDeprecation = 0x1000;
constexpr int kGameAnimationRecord = 0x2000;
constexpr int kUserNoMipmaps = 0x4;
constexpr int kFramingLetterbox = 0;
constexpr int kStereoDome = 3;

/* The window's queue while the game runs. */
ListBase saved_queue;

bool texture_painting(bContext *C)
{
  const Object *ob = CTX_get_active_object(C);
  return ob && (ob->mode & OB_MODE_TEXTURE_PAINT);
}

/* The rectangle the game draws into, in window pixels. */
rcti game_rect(Scene *scene, ARegion *region, View3D *v3d, RegionView3D *rv3d)
{
  rcti rect = region->winrct;
  if (rv3d->persp == RV3D_CAMOB && scene->gm.framing.type == kFramingLetterbox &&
      scene->gm.stereoflag != kStereoDome) {
    rctf frame;
    view3d_camera_frame_rect(scene, region, rv3d, v3d, &frame);
    rcti cam;
    // The camera frame is relative to the region, so the region's window origin is added: a frame
    // starting at 100 in a region starting at 300 begins at 400. The cast drops the fraction.
    cam.xmin = int(frame.xmin + float(region->winrct.xmin));
    cam.xmax = int(frame.xmax + float(region->winrct.xmin));
    cam.ymin = int(frame.ymin + float(region->winrct.ymin));
    cam.ymax = int(frame.ymax + float(region->winrct.ymin));
    // The frame can reach past the region, so only the shared part is used: 400 to 1500 in a
    // region of 300 to 1200 becomes 400 to 1200. Without any overlap the rectangle is all zero.
    if (!QVI_rcti_intersection(&cam, &region->winrct, &rect)) {
      rect = {0, 0, 0, 0};
    }
  }
  return rect;
}

int game_start_exec(bContext *C, wmOperator *op)
{
  // Taken before the activation, which may replace the area and region.
  ScrArea *prev_area = CTX_get_area(C);
  ARegion *prev_region = CTX_get_region(C);
  wmWindow *prev_win = CTX_get_window(C);
  // A failed activation has not touched the context, so this return has nothing to put back.
  if (!view3d_game_context_activate(C)) {
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  view3d_operator_needs_opengl(C);
  view3d_game_settings_apply(&scene->gm);
  const rcti rect = game_rect(scene, region, v3d, rv3d);

  view3d_game_state_save(C);
  const bool engine = view3d_game_hooks.start_shell != nullptr;
  if (engine) {
    /* The game takes the window's events itself; a quit or close asked meanwhile ends it and is
     * carried out afterwards. */
    WM_window_requests_hold(true);
    view3d_game_hooks.start_shell(C, region, &rect, 1);
    WM_window_requests_hold(false);
  }
  else {
    QKE_report_list_add(op->reports, RPT_ERROR, "The game engine is not built");
  }
  /* Setting a window clears the area, and an area the region. */
  CTX_set_window(C, prev_win);
  CTX_set_area(C, prev_area);
  CTX_set_region(C, prev_region);
  view3d_game_state_restore(C);

  QKE_scene_prepare_as_current(scene);
  if (prev_area) {
    // This is the area the operator was started from, which need not be the 3D view the game ran
    // in.
    ED_area_mark_redraw(prev_area);
  }
  // The hook returns nothing, so finished only means that it was called.
  return engine ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

bool game_start_poll(bContext *C)
{
  // The area may be of any type, since the activation can pick a 3D view elsewhere in the screen.
  return CTX_get_window(C) && CTX_get_screen(C) && CTX_get_area(C) &&
         std::strcmp(CTX_get_mode_name(C), "objectmode") == 0;
}

}  // namespace

void view3d_game_settings_apply(const GameData *gm)
{
  SystemParameters *sp = SystemParameters_instance();
  if (!sp) {
    return;
  }
  const int nomipmap = QKE_userdef.gameflags & kUserNoMipmaps;
  SystemParameters_write_int(sp, "nomipmap", nomipmap);
  // The option is the inverse of the preference: a masked value of 4 passes 0, and 0 passes 1.
  GPU_mipmap_option_set(!nomipmap);
  // The flag parameters get the masked bit rather than 0 or 1, so a set framerate flag is written
  // as 8. The same bit also drives show_profile.
  SystemParameters_write_int(sp, "show_framerate", gm->flag & kGameShowFramerate);
  SystemParameters_write_int(sp, "show_profile", gm->flag & kGameShowFramerate);
  SystemParameters_write_int(sp, "show_properties", gm->flag & kGameShowProperties);
  SystemParameters_write_int(sp, "show_physics", gm->flag & kGameShowPhysics);
  SystemParameters_write_int(sp, "fixedtime", gm->flag & kGameFixedTime);
  SystemParameters_write_int(sp, "animation_record", gm->flag & kGameAnimationRecord);
  SystemParameters_write_int(sp, "ignore_deprecation_warnings", gm->flag & kGameIgnoreDeprecation);
  // At most one of the two material parameters is 1; a matmode other than 1 or 2 leaves both at 0.
  SystemParameters_write_int(sp, "quorvix_material", gm->matmode == 1);
  SystemParameters_write_int(sp, "quorvix_glsl_material", gm->matmode == 2);
  SystemParameters_write_int(sp, "displaylists", gm->flag & kGameDisplayLists);
}

int view3d_game_context_activate(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  ScrArea *area = CTX_get_area(C);
  if (!area || area->spacetype != SPACE_VIEW3D) {
    area = nullptr;
    for (ScrArea *a = screen ? static_cast<ScrArea *>(screen->areabase.first) : nullptr; a;
         a = a->next) {
      if (a->spacetype == SPACE_VIEW3D) {
        area = a;
        break;
      }
    }
    if (!area) {
      return 0;
    }
  }
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    // Only the chosen area is searched: if it has no main region the result is 0, even when
    // another 3D view follows.
    if (region->regiontype == RGN_TYPE_WINDOW) {
      CTX_set_area(C, area); /* clears the context region */
      CTX_set_region(C, region);
      return 1;
    }
  }
  return 0;
}

void view3d_game_state_save(bContext *C)
{
  // Popped again in view3d_game_state_restore; GL's attribute stack is limited, so each push needs
  // its pop.
  glPushAttrib(0xFFFFF);
  if (texture_painting(C)) {
    GPU_paint_set_mipmap(1);
  }
  wmWindow *win = CTX_get_window(C);
  // Only the list head is copied. The waiting events stay allocated and are reached through
  // saved_queue, while the game starts with an empty queue.
  saved_queue = win->queue;
  win->queue.first = win->queue.last = nullptr;
}

void view3d_game_state_restore(bContext *C)
{
  if (texture_painting(C)) {
    GPU_paint_set_mipmap(0);
  }
  wmWindow *win = CTX_get_window(C);
  /* Events the game left behind would be lost with the queue it ran on. */
  wm_window_events_release_all(win);
  // This must follow the release, which would otherwise take the kept events too.
  win->queue = saved_queue;
  saved_queue.first = saved_queue.last = nullptr;
  // The reset comes before the pop, so that the pushed attributes end with their saved values and
  // not with the defaults.
  GPU_gl_state_reset_defaults();
  glPopAttrib();
}

void VIEW3D_OT_game_start(wmOperatorType *ot)
{
  ot->ui_name = "Start Game Engine";
  ot->idname = "VIEW3D_OT_game_start";
  ot->tip = "Start game engine";
  ot->on_exec = game_start_exec;
  ot->on_poll = game_start_poll;
}
