/* The off-screen buffer as the one region of a window's only subwindow, with a context on the
 * window, its screen and the region, for drawing blocks and panels as a region draws them. */
#pragma once

#include "interface_gl_fixture.h"

#include "UI_interface.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"

#include "screen_types.h"
#include "windowmanager_types.h"

class InterfaceRegionGLTest : public InterfaceGLTest<64>
{
protected:
  bContext *C = nullptr;
  wmWindow win = {};
  bScreen screen = {};
  ARegion region = {};

  void SetUp() override
  {
    InterfaceGLTest<64>::SetUp();
    if (IsSkipped()) {
      return;
    }
    auto *swin = MEM_calloc_struct<wmSubWindow>("swinopen");
    swin->sub_id = 1;
    swin->win_rect = {0, kSize - 1, 0, kSize - 1};
    QVI_list_push_back(&win.subwindows, swin);
    screen.mainwin = 1;
    win.screen = &screen;
    region.swinid = 1;
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    region.winx = kSize;
    region.winy = kSize;
    C = CTX_create();
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_region(C, &region);
  }
  /* Before the buffer goes: the region's blocks, the context and the subwindow. */
  void free_region()
  {
    uiBlocksFree(C, &region.uiblocks);
    CTX_free(C);
    QVI_list_free_links(&win.subwindows);
  }
};
