/* The key-map view: one row per key map of the default key configuration. */
#include "outliner_intern.h"

#include "QKE_main.h"

#include "windowmanager_types.h"

void outliner_build_data_views(SpaceOops *soops, Main *mainvar, bool)
{
  if (soops->outlinevis != OUTLINER_KEYMAPS) {
    return;
  }
  auto *wm = static_cast<wmWindowManager *>(mainvar->window_managers.first);
  if (!wm || !wm->defaultconf) {
    return;
  }
  for (auto *km = static_cast<wmKeyMap *>(wm->defaultconf->keymaps.first); km; km = km->next) {
    TreeElem *te = outliner_element_add(soops, &soops->tree, km, nullptr, OE_KEYMAP, 0);
    te->name = km->idname;
    te->directdata = km;
    /* Items are listed only for an open key map; a collapsed one still shows its triangle. */
    if (outliner_element_closed(soops, te)) {
      te->flag |= ELEM_HIDDEN_CHILDREN;
    }
  }
}
