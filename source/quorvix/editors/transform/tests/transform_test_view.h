/* A context in a 3D view's main region of a window, with a whole scene and its tool settings,
 * for tests that call operators and orientation functions through the context. */
#pragma once

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <memory>

struct TestViewContext {
  CTX_ServiceHooks saved_hooks = {};
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  View3D v3d = {};
  RegionView3D rv3d = {};
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  ToolSettings settings = {};

  void view_setup()
  {
    saved_hooks = CTX_hooks;
    *scene = Scene{};
    scene->toolsettings = &settings;
    v3d.spacetype = SPACE_VIEW3D;
    v3d.far = 100.0f;
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = 200;
    region.winy = 100;
    region.regiondata = &rv3d;
    QVI_list_push_back(&area.regionbase, &region);
    QVI_m4_identity(rv3d.viewmat);
    QVI_m4_identity(rv3d.viewinv);
    QVI_m4_identity(rv3d.persmat);
    QVI_m4_identity(rv3d.persinv);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_scene(C, scene.get());
  }
  void view_teardown()
  {
    /* Converting objects flushes tags through the scene's graph, which the scene owns. */
    if (scene->theDag) {
      dag_forest_free(scene->theDag);
      MEM_free_block(scene->theDag);
    }
    QVI_list_free_links(&scene->transform_spaces);
    CTX_free(C);
    CTX_hooks = saved_hooks;
  }
};
