/* The data-access views of the main database and the user preferences, and the key-map view of
 * the default key configuration. */
#include "outliner_intern.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "RNA_access.h"

#include "windowmanager_types.h"

// Key maps fill the tree with one row per map and return early; the other two views share the
// single root struct row added at the end.
void outliner_build_data_views(SpaceOops *soops, Main *mainvar, bool first_build)
{
  PointerRNA ptr = {};
  switch (soops->outlinevis) {
    case OUTLINER_DATABLOCKS:
      RNA_pointer_make_for_main(mainvar, &ptr);
      break;
    case OUTLINER_USER_PREFERENCES:
      RNA_pointer_make(nullptr, RNA_struct_find("UserPreferences"), &QKE_userdef, &ptr);
      break;
    case OUTLINER_KEYMAPS: {
      // With no window manager or no default configuration, no rows are added.
      auto *wm = static_cast<wmWindowManager *>(mainvar->window_managers.first);
      if (!wm || !wm->defaultconf) {
        return;
      }
      for (auto *km = static_cast<wmKeyMap *>(wm->defaultconf->keymaps.first); km;
           km = km->next) {
        outliner_element_add(soops, &soops->tree, km, nullptr, OE_KEYMAP, 0);
      }
      return;
    }
    default:
      return;
  }
  TreeElem *te = outliner_element_add(soops, &soops->tree, &ptr, nullptr, OE_RNA_STRUCT, -1);
  // The root is opened on the first build only, so a root the user closes later stays closed when
  // the tree is rebuilt.
  if (te && first_build) {
    if (TreeStoreElem *tselem = outliner_store_elem(soops, te)) {
      tselem->flag &= ~STORE_CLOSED;
    }
  }
}
