/* The splash screen: the built-in picture with the version over it, the splash menu the
 * start-up scripts define, links to the project's pages and the recent documents. */
#include "UI_splash.h"

#include "HOOK_registry.h"
#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_style.h"

#include "QKE_screen.h"
#include "RNA_access.h"
#include "WM_file_commands_api.h"
#include "WM_operator_api.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{

constexpr int PICTURE_W = 501, PICTURE_H = 282;
constexpr int VERSION_RIGHT = 494;

/* Runs at once (its first argument is the button): the popup closes with nothing to answer. */
void splash_close(bContext * /*C*/, void *but, void * /*arg2*/)
{
  if (uiPopupBlockHandle *handle = static_cast<uiBut *>(but)->block->handle) {
    handle->menu_result = POPUP_ACCEPTED;
  }
}

const char *file_name_of(const char *path)
{
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

/* A label whose right edge sits at VERSION_RIGHT. */
void right_aligned_label(uiBlock *block, const char *text, int y)
{
  const int w = UI_style_text_width(text) + 5;
  uiButDefine(block, BTYPE_LABEL, 0, text, VERSION_RIGHT - w, y, short(w), 20, nullptr, 0, 0, 0,
              0, nullptr);
}

uiBlock *splash_block_create(bContext *C, ARegion *region, void *arg)
{
  return uiSplashBlock(C, region, static_cast<const WM_SplashContents *>(arg));
}

void splash_open(bContext *C, const WM_SplashContents *contents)
{
  uiPupBlockOpen(C, splash_block_create, const_cast<WM_SplashContents *>(contents));
}

} // namespace

uiBlock *uiSplashBlock(bContext *C, ARegion *region, const WM_SplashContents *contents)
{
  char revision[80];
  std::snprintf(revision, sizeof(revision), "r%s", contents->revision);

  uiBlock *block = uiBlockCreate(C, region, "_popup", EMBOSS_NORMAL);
  block->flag |= BLOCK_STAY_OPEN;
  if (uiBut *picture = uiButDefine(block, BTYPE_IMAGE, 0, "", 0, 10, PICTURE_W, PICTURE_H,
                                   nullptr, 0, 0, 0, 0, nullptr)) {
    uiButCallbackSet(picture, splash_close, picture, nullptr);
  }
  right_aligned_label(block, contents->version, 258);
  right_aligned_label(block, revision, 246);

  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 10, 2, 480, 110, UI_style_get());
  uiBlockLayoutSet(block, layout);
  uiLayoutOpContextSet(layout, WM_OP_INVOKE_REGION_WIN);
  if (contents->menu && contents->menu->draw) {
    Menu menu = {contents->menu, layout};
    contents->menu->draw(C, &menu);
  }
  /* The links and files run at once: invoking the open operator would ask for a file again. */
  uiLayoutOpContextSet(layout, WM_OP_EXEC_REGION_WIN);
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
  const int count = contents->recent_count < 5 ? contents->recent_count : 5;
  for (int i = 0; i < count; i++) {
    const char *path = contents->recent[i];
    uiItemOpString(recent, "WM_OT_open_mainfile", file_name_of(path), ICON_FILE_QUORV, "path",
                   path);
  }
  uiItemSeparator(recent);
  uiItemOp(recent, nullptr, ICON_RECOVER_LAST, "WM_OT_recover_last_session");
  uiItemLabel(recent, "", 0);

  uiBlockPlaceLayouts(block, nullptr, nullptr);
  uiBlockCentredBoundsSet(block, 0);
  uiBlockFinish(C, block);
  return block;
}

void UI_splash_hooks_install(void)
{
  HOOK_SET(WM_file_command_hooks, splash_open, splash_open);
}
