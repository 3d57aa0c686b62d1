/* A context over one 3D-view area and its main region, with a window manager (whose queue takes
 * the notifiers), a window and a screen whose context members come from the test's provider. */
#pragma once

#include "QKE_context.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

struct ContextRig {
  bContext *C = nullptr;
  CTX_ServiceHooks saved_hooks{};
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  ScrArea area{};

  static inline ContextProviderFn provider = nullptr;

  void begin(Scene *scene, View3D *v3d, ARegion *region, ContextProviderFn provide)
  {
    provider = provide;
    saved_hooks = CTX_hooks;
    screen.context = reinterpret_cast<void *>(provider);
    v3d->spacetype = SPACE_VIEW3D;
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, v3d);
    region->regiontype = RGN_TYPE_WINDOW;
    QVI_list_push_back(&area.regionbase, region);
    win.screen = &screen;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, region);
    CTX_set_scene(C, scene);
  }

  void end()
  {
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    C = nullptr;
    CTX_hooks = saved_hooks;
    provider = nullptr;
  }
};
