/* The user preferences' lists and the release of everything at exit. */

#include "QKE_document.h"

#include "QKE_session.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_screen.h"

#include "QVO_readfile.h"

#include "IMB_formats.h"

#include "QVI_listbase.h"

#include "listbase_types.h"
#include "userdef_types.h"

void QKE_userdef_free(void)
{
  UserDef &U = QKE_userdef;
  /* Key-map items (with their operator properties) are the window manager's records. */
  if (QVO_keymap_free_hook) {
    for (Link *keymap = static_cast<Link *>(U.keymaps.first); keymap; keymap = keymap->next) {
      QVO_keymap_free_hook(keymap);
    }
  }
  QVI_list_free_links(&U.uistyles);
  QVI_list_free_links(&U.uifonts);
  QVI_list_free_links(&U.themes);
  QVI_list_free_links(&U.keymaps);
  QVI_list_free_links(&U.addons);
}

void QKE_free_all(void)
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  QKE_spacetypes_free();
  IMB_library_exit();
  if (QKE_session_hooks.node_types_free) {
    QKE_session_hooks.node_types_free();
  }
}
