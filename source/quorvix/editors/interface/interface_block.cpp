/* Blocks: creation, matching with the previous redraw's block of the same name, the small
 * setters and freeing. */
#include "UI_interface.h"
#include "UI_hooks.h"
#include "UI_interface_icons.h"
#include "UI_layout.h"
#include "UI_menu_string.h"
#include "UI_number_drag.h"
#include "UI_panel.h"
#include "UI_context_menu.h"
#include "UI_ops.h"
#include "UI_preferences_patch.h"
#include "UI_color_edit.h"
#include "UI_text_edit.h"
#include "UI_link.h"
#include "UI_popup.h"
#include "UI_popup_handle.h"
#include "UI_resources.h"
#include "UI_search.h"
#include "UI_splash.h"
#include "UI_style.h"
#include "UI_tooltip.h"
#include "interface_intern.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "WM_draw_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"

#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <cmath>
#include <initializer_list>
#include <cstring>

// Creates blocks, ties each new one to the block of the same name in its region, and frees both
// blocks and buttons. uiBlockCreate puts a block at the head of the region's list and clears the
// alive mark of the older namesake, which stays reachable through previous_block so that a button
// being defined can look up its predecessor. uiBlocksFreeInactive later frees the blocks whose
// mark is clear and clears the mark of those it keeps, so a block that is not built again goes on
// the following pass. The setters mostly store borrowed pointers; labels, owned_arg and op_props
// are heap memory that ui_but_destroy and uiBlockFree release.
UI_ToolkitHooks UI_hooks = {};
HOOK_TABLE_BEGIN(UI_ToolkitHooks, UI_hooks)
  HOOK_SLOT(autokey_allowed)
  HOOK_SLOT(autokey_flags)
  HOOK_SLOT(keyframe_insert)
  HOOK_SLOT(driver_paste_available)
  HOOK_SLOT(script_expression_eval)
HOOK_TABLE_END(UI_hooks)

void ui_text_copy(char *dst, const char *src, size_t capacity)
{
  // A null source is stored as empty text. The capacity is the full size of dst, and the cut is
  // made by the UTF-8 aware copy.
  QVI_str_copy_bounded_utf8(dst, src ? src : "", capacity);
}

// A label is on the heap exactly when it points elsewhere than labelbuf, so that comparison
// decides whether to free. Afterwards label points at labelbuf again, whose old contents are left
// as they were.
void ui_but_label_free(uiBut *but)
{
  if (but->label && but->label != but->labelbuf) {
    MEM_free_block(but->label);
  }
  but->label = but->labelbuf;
}

// Keeps the whole text whatever its length: short text goes into labelbuf, longer text into a heap
// copy. Null is stored as an empty label.
void ui_but_label_store(uiBut *but, const char *text)
{
  const char *src = text ? text : "";
  size_t len = strlen(src);
  if (len < UI_LABELBUF_SIZE - 1) {
    /* text may be the current label itself (labelbuf or an own copy). */
    char *old = but->label;
    // The move comes before the free because src may be the old heap label, and it is memmove
    // because src may also lie inside labelbuf.
    memmove(but->labelbuf, src, len + 1);
    if (old && old != but->labelbuf) {
      MEM_free_block(old);
    }
    but->label = but->labelbuf;
    return;
  }
  // The copy is finished before the old label is released, since text may point into that label.
  char *copy = static_cast<char *>(MEM_alloc_block(len + 2, "uiDefBut"));
  memcpy(copy, src, len + 1);
  ui_but_label_free(but);
  but->label = copy;
}

// Unlike ui_but_label_store this never allocates: text too long for labelbuf is cut. Going through
// a local copy lets text be the present label, which is freed only after its characters have been
// taken.
void ui_but_label_set_bounded(uiBut *but, const char *text)
{
  char *old = but->label;
  char copy[UI_LABELBUF_SIZE];
  ui_text_copy(copy, text, sizeof(copy));
  memcpy(but->labelbuf, copy, sizeof(copy));
  if (old && old != but->labelbuf) {
    MEM_free_block(old);
  }
  but->label = but->labelbuf;
}

// Loads the subwindow's projection and derives the aspect, the number of block units per pixel.
// With 400 pixels showing 800 units, winmat[0][0] is 2/800, the scale is 400 * 0.0025 = 1 and the
// aspect 2; showing 400 units gives scale 2 and aspect 1. Without a window or subwindow the width
// stays 0 and the aspect falls back to 1, which avoids a division by zero.
static void block_window_matrix(uiBlock *block, wmWindow *win, int sub_id)
{
  int width = 0, height = 0;
  if (win && sub_id) {
    wm_subwindow_projection_get(win, sub_id, block->winmat);
    wm_subwindow_size_get(win, sub_id, &width, &height);
  }
  float scale = std::fabs(float(width) * block->winmat[0][0]);
  block->aspect = scale > 0.0f ? 2.0f / scale : 1.0f;
}

// The context may be null, as may the region. Without a scene colormanaged stays 0 from the zeroed
// allocation, and without a region the block is in no list, so the caller has to keep track of it.
uiBlock *uiBlockCreate(const bContext *C, ARegion *region, const char *name, short emboss)
{
  wmWindow *win = C ? CTX_get_window(C) : nullptr;
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  auto *block = MEM_calloc_struct<uiBlock>("uiBlock");
  block->alive = 1;
  block->emboss = emboss;
  block->context = const_cast<bContext *>(C);
  if (scene) {
    block->colormanaged = scene->r.color_mgt_flag & 0x1;
  }
  // The name has to be in place before the attach below, which finds the previous block by
  // comparing names.
  ui_text_copy(block->name, name, sizeof(block->name));
  if (region) {
    ui_block_region_attach(block, region);
  }
  if (region && region->swinid) {
    block_window_matrix(block, win, region->swinid);
  }
  else {
    // A block without a region, or whose region has no subwindow yet, is measured against the
    // screen's main subwindow and treated as a menu.
    int main_sub = (win && win->screen) ? win->screen->mainwin : 0;
    block_window_matrix(block, win, main_sub);
    block->autoopen = 2;
    block->flag |= BLOCK_MENU;
  }
  return block;
}

// Looks for the namesake before inserting, otherwise the block would find itself. Blocks are
// pushed at the front, so the first match is the one attached last, and the search stops there.
void ui_block_region_attach(uiBlock *block, ARegion *region)
{
  for (uiBlock *old = static_cast<uiBlock *>(region->uiblocks.first); old; old = old->next) {
    if (strcmp(old->name, block->name) == 0) {
      old->alive = 0;
      old->panel = nullptr;
      block->previous_block = old;
      break;
    }
  }
  QVI_list_push_front(&region->uiblocks, block);
}

void uiBlockEmbossSet(uiBlock *block, short emboss) { block->emboss = emboss; }
void uiBlockDirectionSet(uiBlock *block, short direction) { block->direction = direction; }
void uiBlockFlagAdd(uiBlock *block, unsigned int bits) { block->flag |= bits; }
void uiBlockFlagClear(uiBlock *block, unsigned int bits) { block->flag &= ~bits; }

// Lock bits accumulate over calls while the message is that of the latest one. A value of 0
// changes nothing; unlocking takes uiBlockLockClear. Only the message pointer is kept, so the text
// must outlive the lock.
void uiBlockLockSet(uiBlock *block, int value, const char *message)
{
  if (value) {
    block->lock |= value;
    block->lock_message = message;
  }
}

void uiBlockLockClear(uiBlock *block)
{
  block->lock = 0;
  block->lock_message = nullptr;
}

// Raising the counter gives every run of aligned buttons its own number, so two runs that follow
// each other directly stay apart. The mask is cleared first so that no alignment bits of an
// earlier run remain.
void uiBlockAlignStart(uiBlock *block)
{
  block->flag &= ~BLOCK_ALIGN_MASK;
  block->flag |= BLOCK_ALIGN_OPEN;
  block->align_counter++;
}

void uiBlockAlignStop(uiBlock *block) { block->flag &= ~BLOCK_ALIGN_MASK; }

// Both arguments stay the caller's: the block neither copies nor frees them, and they must remain
// valid for as long as the callback can run.
void uiBlockCallbackSet(uiBlock *block, uiButCallback func, void *first, void *second)
{
  block->callback = func;
  block->callback_arg1 = first;
  block->callback_arg2 = second;
}

// Takes ownership of owned, which uiBlockFree releases. It must be a new allocation, because the
// one held so far is freed before the new one is stored. The second argument is borrowed and
// shares its field with uiBlockCallbackSet, so the later of the two calls decides it.
void uiBlockCallbackNSet(uiBlock *block, uiButOwnedCallback func, void *owned, void *second)
{
  if (block->owned_arg) {
    MEM_free_block(block->owned_arg);
  }
  block->owned_callback = func;
  block->owned_arg = owned;
  block->callback_arg2 = second;
}

void uiBlockMenuCallbackSet(uiBlock *block, uiMenuCallback func, void *arg)
{
  block->menu_func = func;
  block->menu_arg = arg;
}

void uiBlockHandleFuncSet(uiBlock *block, uiAfterHandleFunc func, void *arg)
{
  block->after_handle = func;
  block->after_handle_arg = arg;
}

void uiBlockDrawExtraSet(uiBlock *block, uiExtraDrawFunc func, void *first, void *second)
{
  block->extra_draw = func;
  block->extra_draw_arg1 = first;
  block->extra_draw_arg2 = second;
}

// The bounds setters write the same margin and kind, so the last call wins. This one accepts a
// null block.
void uiBlockBoundsSet(uiBlock *block, int margin)
{
  if (block) {
    block->bounds = margin;
    block->boundskind = BOUNDS_PLAIN;
  }
}

void uiBlockTextBoundsSet(uiBlock *block, int margin)
{
  block->bounds = margin;
  block->boundskind = BOUNDS_TEXT;
}

// mx and my are kept with the block for the later placement; nothing is positioned here.
void uiBlockPopupBoundsSet(uiBlock *block, int margin, int mx, int my)
{
  block->bounds = margin;
  block->boundskind = BOUNDS_POPUP_MOUSE;
  block->popup_mx = mx;
  block->popup_my = my;
}

void uiBlockMenuBoundsSet(uiBlock *block, int margin, int mx, int my)
{
  block->bounds = margin;
  block->boundskind = BOUNDS_POPUP_MENU;
  block->popup_mx = mx;
  block->popup_my = my;
}

void uiBlockCentredBoundsSet(uiBlock *block, int margin)
{
  block->bounds = margin;
  block->boundskind = BOUNDS_CENTRED;
}

uiBut *uiButFlagAdd(uiBut *but, unsigned int bits)
{
  but->flag |= bits;
  return but;
}

// Borrowed arguments, as for the block's callback. Returning the button lets calls be chained.
uiBut *uiButCallbackSet(uiBut *but, uiButCallback func, void *first, void *second)
{
  but->callback = func;
  but->callback_arg1 = first;
  but->callback_arg2 = second;
  return but;
}

// The button owns the first argument from here on and frees it in ui_but_destroy or when another
// replaces it, so the same pointer must not be handed to two buttons.
void uiButCallbackNSet(uiBut *but, uiButOwnedCallback func, void *owned, void *second)
{
  if (but->owned_arg) {
    MEM_free_block(but->owned_arg);
  }
  but->owned_callback = func;
  but->owned_arg = owned;
  but->callback_arg2 = second;
}

void uiButRenameFuncSet(uiBut *but, uiRenameFunc func, void *arg)
{
  but->rename_callback = func;
  but->rename_callback_arg = arg;
}

void uiButAutocompleteSet(uiBut *but, uiCompleteFunc func, int arg)
{
  but->complete_func = func;
  but->complete_arg = arg;
}

// The one arg goes both to the fill function and to the callback as its first argument, with
// active as the second. A callback set earlier with uiButCallbackSet is replaced.
uiBut *uiButSearchFuncSet(uiBut *but, uiSearchFillFunc search, void *arg, uiButCallback func,
                          void *active)
{
  but->search_fill = search;
  but->search_fill_arg = arg;
  but->callback = func;
  but->callback_arg1 = arg;
  but->callback_arg2 = active;
  return but;
}

// drag_kind tells how drag_data is to be read: 0 here for an ID, 2 for a path in the setters
// below. The pointer is borrowed in each case and has to outlive the button.
void uiButDragIDSet(uiBut *but, ID *id)
{
  but->drag_kind = 0;
  but->drag_data = id;
}

void uiButDragPathSet(uiBut *but, const char *path)
{
  but->drag_kind = 2;
  but->drag_data = const_cast<char *>(path);
}

// Also replaces the button's icon, besides storing the image and its scale for the drag.
void uiButDragImageSet(uiBut *but, const char *path, int icon, ImBuf *imbuf, float scale)
{
  but->drag_kind = 2;
  but->drag_data = const_cast<char *>(path);
  but->icon = icon;
  but->drag_image = imbuf;
  but->drag_scale = scale;
}

// Creates the operator properties on first request, so buttons nobody asks about cost no
// allocation. The button keeps ownership, and a button without an operator type gets no new
// properties.
PointerRNA *uiButOperatorPtrGet(uiBut *but)
{
  if (but->op_type && !but->op_props) {
    but->op_props = MEM_calloc_struct<PointerRNA>("uiButOpPtr");
    WM_op_properties_pointer_from_type(but->op_props, but->op_type);
  }
  return but->op_props;
}

// Takes the address of the pointer so that it can be nulled, which makes a second call harmless.
void ui_op_props_free(PointerRNA **props)
{
  if (*props) {
    WM_op_properties_release(*props);
    MEM_free_block(*props);
    *props = nullptr;
  }
}

// Does not unlink the button: callers take it out of the block's list first, or the list would
// keep a pointer to freed memory. C may be null, which changes how an active button is taken down.
void ui_but_destroy(const bContext *C, uiBut *but)
{
  ui_op_props_free(&but->op_props);
  if (but->owned_arg) {
    MEM_free_block(but->owned_arg);
  }
  /* The text before the last edit, kept when no callback took it. */
  if (but->rename_old_text) {
    MEM_free_block(but->rename_old_text);
  }
  if (but->active) {
    if (C) {
      ui_but_active_free(C, but);
    }
    else {
      /* Freed with its screen (a window closed on a field being edited): no context to
       * deactivate with, but the edit's own buffers go with it. */
      for (char *text : {but->active->edit_text, but->active->text_before}) {
        if (text) {
          MEM_free_block(text);
        }
      }
      MEM_free_block(but->active);
      but->active = nullptr;
    }
  }
  ui_but_label_free(but);
  ui_but_link_free(but);
  MEM_free_block(but);
}

// The caller unlinks the block from its region's list beforehand. The buttons go first, while the
// block they belong to still exists.
void uiBlockFree(const bContext *C, uiBlock *block)
{
  while (uiBut *but = static_cast<uiBut *>(block->buttons.first)) {
    QVI_list_unlink(&block->buttons, but);
    ui_but_destroy(C, but);
  }
  if (block->owned_arg) {
    MEM_free_block(block->owned_arg);
  }
  ui_layout_roots_free(block);
  CTX_store_free_list(&block->contexts);
  QVI_list_free_links(&block->safety_rects);
  MEM_free_block(block);
}

void uiBlocksFree(const bContext *C, ListBase *list)
{
  // Unlinking moves the list's head to the next block, so the loop never reads from a block it has
  // just freed.
  while (uiBlock *block = static_cast<uiBlock *>(list->first)) {
    QVI_list_unlink(list, block);
    uiBlockFree(C, block);
  }
}

// A block is created with alive at 1; the first pass sets it to 0 and the second frees it. If the
// redraw between them builds a namesake, that one arrives with its own mark set and survives the
// second pass while the old block goes.
void uiBlocksFreeInactive(const bContext *C, ListBase *list)
{
  uiBlock *next;
  for (uiBlock *block = static_cast<uiBlock *>(list->first); block; block = next) {
    next = block->next;
    // A block with a handle belongs to an open popup and is kept whatever its mark says.
    if (block->handle) {
      continue;
    }
    if (block->alive) {
      block->alive = 0;
    }
    else {
      QVI_list_unlink(list, block);
      uiBlockFree(C, block);
    }
  }
}

// Opens a field for editing as soon as it is defined, unless the previous redraw already did. A
// result of 1 means the button still exists; after 0 it has been unlinked and freed, and the
// caller must not touch it.
int uiButActivateOnDefine(bContext *C, uiBlock *block, uiBut *but)
{
  if (uiBlock *old_block = block->previous_block) {
    for (uiBut *old = static_cast<uiBut *>(old_block->buttons.first); old; old = old->next) {
      if (!ui_but_matches_previous(but, old)) {
        continue;
      }
      /* Finishing carries the handling of the old button over to this one. */
      if (old->active) {
        return 1;
      }
      /* The field was opened by an earlier redraw and has been left since. */
      QVI_list_unlink(&block->buttons, but);
      ui_but_destroy(C, but);
      return 0;
    }
  }
  // The menu region has priority, so a field inside a popup opens there and not in the region
  // beneath. With neither region the button stays defined but unopened.
  ARegion *region = CTX_get_menu_region(C);
  if (!region) {
    region = CTX_get_region(C);
  }
  if (region) {
    uiButActivateOpen(C, region, but);
  }
  return 1;
}

/* The popup's own handler and remove callback are reached through these two, so that the
 * handler list holds one fixed pair to find again when uninstalling. */
static int popup_handler(bContext *C, const wmEvent *event, void *popup)
{
  return uiPopupEventHandler(C, event, static_cast<uiPopupBlockHandle *>(popup));
}

static void popup_handler_remove(bContext *C, void *popup)
{
  uiPopupEventHandlerRemove(C, static_cast<uiPopupBlockHandle *>(popup));
}

void uiPopupEventHandlerInstall(bContext *C, ListBase *handlers, uiPopupBlockHandle *popup)
{
  WM_ui_handler_add(C, handlers, popup_handler, popup_handler_remove, popup);
}

void uiPopupEventHandlerUninstall(ListBase *handlers, uiPopupBlockHandle *popup)
{
  WM_ui_handler_remove(handlers, popup_handler, popup_handler_remove, popup);
}

// Closes the popups whose region belongs to the given screen, and leaves those of other screens in
// the window's handler list.
void uiPopupsCloseInScreen(bContext *C, wmWindow *win, bScreen *screen)
{
  /* Closing one may close others (its submenus): look again from the head after each. */
  for (;;) {
    uiPopupBlockHandle *popup = nullptr;
    for (auto *h = static_cast<wmHandlerEntry *>(win->modalhandlers.first); h && !popup;
         h = h->next) {
      auto *handle = static_cast<uiPopupBlockHandle *>(h->ui_data);
      // The handler data is known to be a popup only once the callback has matched, so the handle
      // is not dereferenced before that test. Entries already marked removed are passed over.
      if (!h->removed && h->ui_callback == popup_handler && handle &&
          QVI_list_index_of(&screen->regionbase, handle->region) != -1) {
        popup = handle;
      }
    }
    if (!popup) {
      return;
    }
    // The handler has to leave the list before the popup is taken down, otherwise the next scan
    // could find it again and the loop would not end.
    uiPopupEventHandlerUninstall(&win->modalhandlers, popup);
    uiPopupEventHandlerRemove(C, popup);
  }
}

void UI_startup(void)
{
  UI_panel_hooks_install();
  UI_popup_hooks_install();
  UI_search_hooks_install();
  UI_splash_hooks_install();
  UI_resources_init();
}

void UI_preferences_loaded(void)
{
  UI_preferences_patch();
  uiStyleInit();
}

static void ui_preferences_read(void)
{
  // Preferences that come without a theme get the default one before patching and style set-up
  // run.
  if (!QKE_userdef.themes.first) {
    UI_theme_default_init();
  }
  UI_preferences_loaded();
}

/* Before WM_startup: its first read of the start-up document comes before UI_startup. */
void UI_preferences_read_hook_install(void)
{
  HOOK_SET(WM_window_hooks, ui_styles_setup, ui_preferences_read);
}

void UI_shutdown(void)
{
  uiQueuedCallbacksFree();
  UI_resources_free();
}

void UI_region_blocks_free(const bContext *C, ARegion *region) { uiBlocksFree(C, &region->uiblocks); }

void UI_region_blocks_free_inactive(const bContext *C, ARegion *region)
{
  uiBlocksFreeInactive(C, &region->uiblocks);
}

void UI_region_handlers_add(ListBase *handlers) { uiRegionEventHandlerInstall(handlers); }

uiBlock *UI_block_begin(const bContext *C, ARegion *region, const char *name)
{
  return uiBlockCreate(C, region, name, EMBOSS_NORMAL);
}

void UI_block_emboss_set(uiBlock *block, bool on)
{
  uiBlockEmbossSet(block, on ? EMBOSS_NORMAL : EMBOSS_NONE);
}

void UI_icon_toggle_add(uiBlock *block, int bit, int icon, int x, int y, int w, int h,
                        short *value, const char *tip)
{
  uiButDefineIconBitShort(block, BTYPE_ICONTOGGLE, bit, 0, icon, x, y, short(w), short(h), value,
                          0, 0, 0, 0, tip);
}
