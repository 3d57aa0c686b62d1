/* A file browser space alone in an area, showing a temporary folder, with a context pointing at
 * the area and its main region. */
#pragma once

#include "file_browser_test_folder.h"
#include "file_intern.h"
#include "file_layout.h"
#include "filelist.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>

class FileBrowserSpaceTest : public FileBrowserFolderTest
{
protected:
  bContext *C = nullptr;
  wmWindowManager wm = {};
  CTX_ServiceHooks saved_hooks = {};
  ScrArea area = {};
  ARegion region = {};
  SpaceFile space = {};

  void SetUp() override
  {
    FileBrowserFolderTest::SetUp();
    saved_hooks = CTX_hooks;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    space.spacetype = SPACE_FILE;
    area.spacetype = SPACE_FILE;
    QVI_list_push_back(&area.spacedata, &space);
    region.regiontype = RGN_TYPE_WINDOW;
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    space.params = MEM_calloc_struct<FileSelectParams>("test params");
    std::strcpy(space.params->dir, dir.c_str());
    space.params->display = FILE_SHORTDISPLAY;
    space.params->sort = FILE_SORT_ALPHA;
    space.params->active_file = -1;
  }
  /* Jobs serving the list must have ended before this runs. */
  void TearDown() override
  {
    file_space_free(reinterpret_cast<SpaceLink *>(&space));
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    CTX_hooks = saved_hooks;
    FileBrowserFolderTest::TearDown();
  }
  /* Reads the folder as the browser's refresh does. */
  void refresh() { file_space_refresh(C, &area); }
  BrowseEntry *entry(const char *name) const
  {
    const int at = filelist_find_visible(space.files, name);
    return at >= 0 ? filelist_entry_at(space.files, at) : nullptr;
  }
};
