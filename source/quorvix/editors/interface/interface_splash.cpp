/* The splash: a blocking popup with the version, the splash menu, links and recent files. */

#include "UI_popup.h"

#include "HOOK_registry.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_style.h"
#include "interface_intern.h"

#include "QVI_string.h"
#include "WM_api.h"
#include "WM_file_commands_api.h"

#include <cstring>
#include <initializer_list>

namespace
{

/* The popup builds its block again on refreshes, after the opener's contents are gone. */
WM_SplashContents g_splash = {};

void splash_close(bContext *C, void *block, void *)
{
  uiPupBlockDismiss(C, static_cast<uiBlock *>(block));
}

uiBlock *splash_block(bContext *C, ARegion *region, void *)
{
  const WM_SplashContents &c = g_splash;
  uiBlock *block = uiBlockCreate(C, region, "_popup", EMBOSS_NORMAL);
  block->flag |= BLOCK_STAY_OPEN | BLOCK_KEEP_ORDER;

  if (uiBut *image = uiButDefine(block, BTYPE_PUSH, 0, "", 0, 10, 501, 282, nullptr, 0, 0, 0, 0,
                                 "")) {
    uiButCallbackSet(image, splash_close, block, nullptr);
  }
  const int width = UI_style_text_width(c.version) + 5;
  uiButDefine(block, BTYPE_LABEL, 0, c.version, 494 - width, 258, short(width), 20, nullptr, 0, 0,
              0, 0, "");

  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 10, 2, 480, 110, UI_style_get());
  uiBlockLayoutSet(block, layout);
  if (c.menu && c.menu->draw) {
    Menu menu = {c.menu, layout};
    c.menu->draw(C, &menu);
  }
  uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
  uiLayout *links = uiLayoutColumn(split, 0);
  uiItemLabel(links, "Links", 0);
  for (const char *op : {"HELP_OT_release_logs", "HELP_OT_manual", "HELP_OT_quorvix_website",
                         "HELP_OT_user_community", "HELP_OT_python_api"}) {
    uiItemOp(links, nullptr, ICON_URL, op);
  }
  uiItemLabel(links, "", 0);
  uiLayout *recent = uiLayoutColumn(split, 0);
  uiItemLabel(recent, "Recent", 0);
  for (int i = 0; i < c.recent_count && i < 5; i++) {
    const char *slash = std::strrchr(c.recent[i], '/');
    uiItemOpString(recent, "WM_OT_open_mainfile", slash ? slash + 1 : c.recent[i], ICON_FILE,
                   "path", c.recent[i]);
  }
  uiItemSeparator(recent);
  uiItemOp(recent, nullptr, ICON_RECOVER_LAST, "WM_OT_recover_last_session");
  uiItemLabel(recent, "", 0);

  uiBlockPlaceLayouts(block, nullptr, nullptr);
  ui_block_centre(C, block);
  return block;
}

void splash_open(bContext *C, const WM_SplashContents *contents)
{
  g_splash = *contents;
  uiPupBlockOpen(C, splash_block, nullptr);
}

} // namespace

void UI_splash_hooks_install(void)
{
  HOOK_SET(WM_file_command_hooks, splash_open, splash_open);
}
