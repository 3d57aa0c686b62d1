/* The process-wide registry of menu types. */

#include "WM_api.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "listbase_types.h"

#include <cstdio>
#include <cstring>

// Keeps the menu types in one list searched from the front, so the earlier of two equal names
// wins. Adding a type hands its memory to the registry, which frees it on removal.
static ListBase wm_menu_types = {nullptr, nullptr};

MenuType *WM_menu_type_lookup(const char *idname, int quiet)
{
  if (!idname || !idname[0]) {
    return nullptr;
  }
  for (MenuType *mt = static_cast<MenuType *>(wm_menu_types.first); mt; mt = mt->next) {
    // The bound keeps the comparison inside the fixed-size idname array.
    if (std::strncmp(mt->idname, idname, sizeof(mt->idname)) == 0) {
      return mt;
    }
  }
  if (!quiet) {
    std::printf("search for unknown menutype %s\n", idname);
  }
  return nullptr;
}

int WM_menu_type_add(MenuType *mt)
{
  QVI_list_push_back(&wm_menu_types, mt);
  return 1;
}

void WM_menu_type_remove(MenuType *mt)
{
  QVI_list_unlink(&wm_menu_types, mt);
  MEM_free_block(mt);
}

void WM_menu_type_release_all(void)
{
  while (MenuType *mt = static_cast<MenuType *>(wm_menu_types.first)) {
    // The extension data goes before the type that points to it.
    if (mt->ext.free) {
      mt->ext.free(mt->ext.data);
    }
    QVI_list_unlink(&wm_menu_types, mt);
    MEM_free_block(mt);
  }
}
