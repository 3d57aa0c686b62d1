/* One 3D-view area of up to four main regions in a context, with the 3D view's operator types
 * and keymaps registered: what the view-changing operators read and write. */
#pragma once

#include "QKE_depsgraph.h"

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"

#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "ED_screen.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <functional>

/* Test base that builds its world from members by value, so the lists in area, win and wm link to
   storage inside the fixture and only what those structs point to is freed in TearDown. SetUp
   leaves one region in place; a test calls region_add for more. */
class ViewFixture : public ::testing::Test
{
protected:
  CTX_ServiceHooks saved_hooks = {};
  UserDef saved_userdef = {};
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  bScreen screen = {};
  Scene scene = {};
  ScrArea area = {};
  /* Region i pairs with views[i] through regiondata, which region_add sets. */
  ARegion regions[4] = {};
  RegionView3D views[4] = {};
  View3D v3d = {};
  wmKeyConfig *keyconf = nullptr;
  ARegion &region = regions[0];
  RegionView3D &rv3d = views[0];

  void SetUp() override
  {
    saved_hooks = CTX_hooks;
    /* The whole preferences struct is saved because the next lines overwrite global state that
       outlives the test. With uiflag cleared, USER_AUTO_DEPTH is off, so the cursor operator takes
       its path without a depth read. */
    saved_userdef = QKE_userdef;
    QKE_userdef.flag = 0;
    QKE_userdef.uiflag = 0;
    QKE_userdef.smooth_viewtx = 0;
    RNA_init();
    view3d_operatortypes_register();
    keyconf = WM_keyconfig_create(&wm, "Quorvix");
    view3d_keymap_define(keyconf);

    v3d.spacetype = SPACE_VIEW3D;
    v3d.grid = 1.0f;
    v3d.near = 0.1f;
    v3d.far = 500.0f;
    v3d.lens = 35.0f;
    v3d.lay = 1;
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
    /* Must come before the context is filled: it gives region its regiondata and links it into the
       area. */
    region_add(0, 400, 300);
    win.eventstate = &state;
    QVI_list_push_back(&wm.windows, &win);
    screen.scene = &scene;
    win.screen = &screen;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_scene(C, &scene);
  }
  void TearDown() override
  {
    /* Only the blocks hanging from each view are freed; the views themselves are members. A timer
       goes back through the window manager, so wm and win must still be intact here. */
    for (RegionView3D &view : views) {
      if (view.clipbb) {
        MEM_free_block(view.clipbb);
      }
      if (view.localvd) {
        MEM_free_block(view.localvd);
      }
      if (view.sms) {
        MEM_free_block(view.sms);
      }
      if (view.smooth_timer) {
        WM_window_timer_remove(&wm, &win, static_cast<wmTimer *>(view.smooth_timer));
      }
    }
    if (v3d.localvd) {
      MEM_free_block(v3d.localvd);
    }
    if (scene.theDag) {
      /* Made by a layer change's evaluation. */
      dag_forest_free(scene.theDag);
      MEM_free_block(scene.theDag);
      scene.theDag = nullptr;
    }
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    while (auto *kc = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
      /* Unlinking first is what moves the loop on, as it rereads the head of the list each time. */
      QVI_list_unlink(&wm.keyconfigs, kc);
      WM_keyconfig_destroy(kc);
    }
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_hooks = saved_hooks;
    QKE_userdef = saved_userdef;
  }

  /* Main region i of winx by winy, with a perspective view at distance 10. */
  ARegion &region_add(int i, int winx, int winy)
  {
    /* Valid for i from 0 to 3 and once per index, since pushing the same region twice would break
       the list's links. */
    ARegion &r = regions[i];
    RegionView3D &view = views[i];
    r.regiontype = RGN_TYPE_WINDOW;
    /* The rectangle is inclusive: a width of 400 gives 0..399. */
    r.winrct = {0, winx - 1, 0, winy - 1};
    r.winx = short(winx);
    r.winy = short(winy);
    r.regiondata = &view;
    QVI_list_push_back(&area.regionbase, &r);
    QVI_quat_identity(view.viewquat);
    view.dist = 10.0f;
    view.persp = RV3D_PERSP;
    for (int k = 0; k < 4; k++) {
      view.persmat[k][k] = view.persinv[k][k] = view.viewinv[k][k] = view.viewmat[k][k] = 1.0f;
      view.winmat[k][k] = 1.0f;
    }
    return r;
  }

  /* Runs an operator's exec (or invoke with an event) once and frees it unless it runs on. */
  int run(const char *idname, const std::function<void(PointerRNA *)> &props = nullptr,
          const wmEvent *event = nullptr)
  {
    /* Calls the callback directly, with no poll, so the type must have on_invoke when an event is
       given and on_exec otherwise. */
    wmOperator *op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(idname),
                                                 nullptr, nullptr);
    EXPECT_NE(op, nullptr) << idname;
    if (!op) {
      return 0;
    }
    if (props) {
      props(op->ptr);
    }
    const int result = event ? op->type->on_invoke(C, op, event) : op->type->on_exec(C, op);
    /* A modal operator must outlive this call, so it is left allocated. */
    if (!(result & OPERATOR_RUNNING_MODAL)) {
      WM_operator_release(op);
    }
    return result;
  }
};
