/* Every window gets the default configuration's window and screen keymap handlers. */

#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QVI_listbase.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> keymap_names(ListBase *handlers)
{
  std::vector<std::string> names;
  for (auto *h = static_cast<wmHandlerEntry *>(handlers->first); h; h = h->next) {
    // A handler without a keymap shows up as "?" instead of being dropped, so an unexpected one
    // makes the comparison fail.
    names.push_back(h->bound_keymap ? h->bound_keymap->idname : "?");
  }
  return names;
}

TEST(WindowKeymaps, OpeningWindowsAddsTheDefaultHandlersOnce)
{
  bContext *C = CTX_create();
  wmWindowManager wm = {};
  CTX_set_window_manager(C, &wm);
  wm.defaultconf = WM_keyconfig_create(&wm, "Quorvix");
  wmWindow *win = wm_window_create(C);
  wm_windows_os_open_all(&wm);
  // The second call finds the handlers in place and must not add them again, or one key press
  // could be handled twice.
  wm_windows_os_open_all(&wm);
  EXPECT_EQ(keymap_names(&win->handlers), (std::vector<std::string>{"Window", "Screen"}));
  EXPECT_EQ(keymap_names(&win->modalhandlers), std::vector<std::string>{"Screen Editing"});

  QVI_list_unlink(&wm.windows, win);
  // The window goes before the configuration, because its handlers point at keymaps that the
  // configuration owns.
  wm_window_release(C, &wm, win);
  QVI_list_unlink(&wm.keyconfigs, wm.defaultconf);
  WM_keyconfig_destroy(wm.defaultconf);
  CTX_free(C);
}

} // namespace
