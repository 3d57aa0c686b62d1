/* An image editor as the window manager runs its view operators: a window with its event state,
 * a screen whose image area holds the space and its main region, the view operator types and
 * the "Image" keymap, in a scene of a fresh main database. */
#pragma once

#include "ED_image.h"
#include "image_intern.h"

#include "editmesh_scene_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <functional>

/* Window, screen, area, region and space are members linked to each other, so the lists own none
   of them. TearDown frees just what was attached during a test, such as handlers, events and
   scopes. */
class ImageViewTest : public EditMeshSceneTest
{
protected:
  bContext *C = nullptr;
  wmWindowManager wm{};
  wmWindow win{};
  wmEvent state{};
  bScreen screen{};
  ScrArea area{};
  ARegion region{};
  SpaceImage sima{};
  wmKeyConfig *keyconf = nullptr;
  CTX_ServiceHooks saved_hooks{};

  void SetUp() override
  {
    /* The order matters: RNA must be up before the operator types define their properties, and
       these types must exist before the keymap refers to them. */
    EditMeshSceneTest::SetUp();
    RNA_init();
    image_view_operatortypes();
    saved_hooks = CTX_hooks;

    win.eventstate = &state;
    win.screen = &screen;
    QVI_list_push_back(&wm.windows, &win);
    QVI_list_push_back(&screen.areabase, &area);
    area.spacetype = SPACE_IMAGE;
    sima.spacetype = SPACE_IMAGE;
    sima.zoom = 1.0f;
    sima.iuser.ok = 1;
    QVI_list_push_back(&area.spacedata, &sima);
    region.regiontype = RGN_TYPE_WINDOW;
    QVI_list_push_back(&area.regionbase, &region);
    region_size(1000, 800);

    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_scene(C, scene);
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    keyconf = WM_keyconfig_create(&wm, "test");
    image_view_keymap(WM_keymap_ensure(keyconf, "Image", SPACE_IMAGE, 0));
  }
  void TearDown() override
  {
    /* Handlers go first, since a modal one may still hold a running operator that needs the
       context and its type to end. */
    WM_handlers_release(C, &win.modalhandlers);
    WM_handlers_release(C, &region.handlers);
    wm_window_events_release_all(&win);
    WM_keyconfig_delete(&wm, keyconf);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_hooks = saved_hooks;
    QKE_scopes_free(&sima.scopes);
    EditMeshSceneTest::TearDown();
  }

  /* The rectangle includes its last pixel, so a width of 1000 spans 0 to 999 while winx is 1000.
     It starts at the origin, which makes window and region coordinates the same. */
  void region_size(int width, int height)
  {
    region.winrct = {0, width - 1, 0, height - 1};
    region.winx = short(width);
    region.winy = short(height);
  }

  /* A generated image of that size shown in the space. */
  Image *show_image(int width, int height)
  {
    const float colour[4] = {0, 0, 0, 1};
    sima.image = QKE_image_add_generated("View", width, height, 0, 0, colour);
    return sima.image;
  }

  /* Runs an operator by name and returns its result. set may fill in properties beforehand; an
     empty function is skipped and leaves the defaults. */
  int call(const char *idname, int context = WM_OP_EXEC_DEFAULT,
           const std::function<void(PointerRNA *)> &set = {})
  {
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr, &properties, idname);
    if (set) {
      set(ptr);
    }
    const int result = WM_operator_call_by_name(C, idname, context, ptr);
    /* The properties are released first, then the pointer that was allocated to hold them. */
    WM_op_properties_release(ptr);
    MEM_free_block(ptr);
    return result;
  }

  /* Fields not given stay zero, so no modifier is held. Positions are window coordinates and must
     fit a short. */
  static wmEvent event(short kind, short value, int x = 0, int y = 0)
  {
    wmEvent e{};
    e.kind = kind;
    e.state = value;
    e.win_x = short(x);
    e.win_y = short(y);
    return e;
  }

  /* Sends e to the region's handler of the "Image" keymap, as the event pass does. */
  int keymap_event(wmEvent e)
  {
    /* The handler is added for this one event and released again, so calls do not pile up. An
       operator that turns modal waits in the window's own list, which modal_event() serves. */
    WM_event_add_keymap_handler(&region.handlers,
                                WM_keymap_ensure(keyconf, "Image", SPACE_IMAGE, 0));
    const int result = wm_handlers_process(C, &e, &region.handlers);
    WM_handlers_release(C, &region.handlers);
    return result;
  }
  int modal_event(wmEvent e) { return wm_handlers_process(C, &e, &win.modalhandlers); }
};
