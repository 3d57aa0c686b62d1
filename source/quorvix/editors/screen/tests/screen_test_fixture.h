/* A main database, a window of a given size and the registered space types the screen tests
 * share; everything they allocate is freed at the end of each test. */
#pragma once

#include "ED_screen.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "WM_draw_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"

#include "screen_types.h"
#include "space_types.h"
#include "space_editors_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

/* Space types whose spaces are plain SpaceLink records that can be copied and created. */
/* Large enough for the editors' records the screen code reads (3D views, image editors). */
inline SpaceLink *screen_test_space_new(int type)
{
  const size_t size = std::max({sizeof(View3D), sizeof(SpaceImage), sizeof(SpaceLink)});
  auto *sl = static_cast<SpaceLink *>(MEM_alloc_block_zeroed(size, "test space"));
  sl->spacetype = type;
  return sl;
}
/* The create callback receives only a context and not the type wanted, so each type gets a
   function of its own. */
template <int Type> SpaceLink *screen_test_space_create(const bContext *)
{
  return screen_test_space_new(Type);
}
template <size_t... I>
constexpr std::array<SpaceLink *(*)(const bContext *), sizeof...(I)>
screen_test_creators(std::index_sequence<I...>)
{
  /* Entry i creates spaces of type i: the function at index 3 returns a space with spacetype 3. */
  return {screen_test_space_create<int(I)>...};
}
/* The 20 entries cover the ids 0 to 19 registered in SetUp; raising one number needs the other
   raised too. */
inline constexpr auto screen_test_create_fns = screen_test_creators(std::make_index_sequence<20>());
inline SpaceLink *screen_test_space_copy(SpaceLink *sl)
{
  /* Duplicates the whole allocated block, so the larger editor records are not cut down to the
     size of a SpaceLink. */
  auto *copy = static_cast<SpaceLink *>(MEM_duplicate_block(sl));
  /* The copy is in no list yet, and it must not share its regions with the original or both would
     own them. */
  copy->next = copy->prev = nullptr;
  copy->regionbase = {nullptr, nullptr};
  return copy;
}

/* Gives each test its own main database, window manager, 1000 x 800 window and context, and puts
   the global state back afterwards. A derived class calls SetUp here before its own work and
   TearDown after it, because its screens need the window and the space types. Screens left over
   are freed here, whether shown or not; other data and extra windows are up to the test that made
   them. */
class ScreenTest : public ::testing::Test {
 protected:
  Main bmain = {};
  Main *saved_main = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  bContext *C = nullptr;

  CTX_ServiceHooks saved_ctx_hooks = {};

  void SetUp() override
  {
    /* Saved before anything is replaced: the global main pointer refers to a member of this object
       during the test and must not outlive it. */
    saved_ctx_hooks = CTX_hooks;
    saved_main = QKE_globals.main;
    QKE_globals.main = &bmain;
    QKE_screen_idtype_init();
    for (int id = 0; id < 20; id++) {
      register_space_type(id, 26);
    }
    win.winid = 1;
    win.sizex = 1000;
    win.sizey = 800;
    QVI_list_push_back(&wm.windows, &win);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
  }

  void TearDown() override
  {
    /* Closing works on the context's window, so each window is made current before its screen is
       closed. */
    for (wmWindow *w = static_cast<wmWindow *>(wm.windows.first); w; w = w->next) {
      if (w->screen) {
        CTX_set_window(C, w);
        ED_screen_close(C, w, w->screen);
      }
      wm_subwindows_release(w);
    }
    /* Freeing removes the screen from the list, so the loop takes the first one until none is
       left. */
    while (ID *id = static_cast<ID *>(bmain.screens.first)) {
      QKE_id_free_from_list(&bmain.screens, id);
    }
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    /* The space types go only after the screens whose areas used them. */
    QKE_spacetypes_free();
    QKE_globals.main = saved_main;
    CTX_hooks = saved_ctx_hooks;
  }

  /* Every type has region types 0..7; the header's preferred height is header_height. */
  static void register_space_type(int id, int header_height)
  {
    auto *st = MEM_calloc_struct<SpaceType>("spacetype");
    st->spaceid = id;
    std::snprintf(st->name, sizeof(st->name), "type %d", id);
    st->duplicate = screen_test_space_copy;
    /* The table has 20 entries, so id must be between 0 and 19. */
    st->create = screen_test_create_fns[size_t(id)];
    for (int rid = 0; rid < 8; rid++) {
      auto *art = MEM_calloc_struct<ARegionType>("spacetype region");
      art->regionid = rid;
      if (rid == RGN_TYPE_HEADER) {
        art->prefsizey = header_height;
      }
      if (rid == RGN_TYPE_UI || rid == RGN_TYPE_TOOLS) {
        art->prefsizex = 100;
      }
      QVI_list_push_back(&st->regiontypes, art);
    }
    QKE_spacetype_register(st);
  }

  /* A screen shown in the window (its areas set up). */
  bScreen *shown_screen(const char *name)
  {
    bScreen *screen = ED_screen_create(&win, nullptr, name);
    /* The rebuild is given the window and finds the screen through it, so this comes first. */
    win.screen = screen;
    ED_screen_rebuild(&wm, &win);
    return screen;
  }

  static int count(const ListBase &list)
  {
    return QVI_list_count(&list);
  }
};

/* "xmin xmax ymin ymax" */
inline std::string rect(const rcti &r)
{
  return std::to_string(r.xmin) + " " + std::to_string(r.xmax) + " " + std::to_string(r.ymin) +
         " " + std::to_string(r.ymax);
}

inline ARegion *screen_test_region_add(ScrArea *area, short type, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>("area region");
  region->regiontype = type;
  region->alignment = alignment;
  /* Added at the end, so the order of calls decides which region a test finds first or last in the
     area. */
  QVI_list_push_back(&area->regionbase, region);
  return region;
}

inline SpaceLink *screen_test_space_add(ScrArea *area, int type)
{
  SpaceLink *sl = screen_test_space_new(type);
  QVI_list_push_back(&area->spacedata, sl);
  return sl;
}
