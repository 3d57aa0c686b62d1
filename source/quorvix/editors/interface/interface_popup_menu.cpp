/* Popup menus: menus from menu strings or fill callbacks opened by buttons or at the mouse,
 * menus that menu code fills between begin and finish, registered menu types, confirmation,
 * error and report popups, and the memory of the item last chosen in a menu. */
#include "UI_popup.h"
#include "HOOK_registry.h"

#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_menu_string.h"
#include "UI_style.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_idprop.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "WM_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"

#include "report_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int MENU_WIDTH = 200;
constexpr int MENU_TEXT_BOUNDS = 50;
// Bounds the texts that formatted() and confirm_string() build, terminator included, so longer
// input is cut at 511 characters. uiReportsPopup builds its menu in a std::string and has no such
// limit.
constexpr int MENU_STRING_SIZE = 512;

/* The hash of the label last chosen in each menu, by title hash modulo 256. */
int choice_memory[256];
// Zeroed static storage will not do as the empty state, because 0 is the hash of an empty label
// and would match a button without text. The first choice_slot() call therefore fills the table
// with -1.
bool choice_memory_ready = false;

// Returns a reference, so assigning to the result updates the table. Titles whose hashes agree in
// the low eight bits share a slot, and the later choice replaces the earlier one. A hash of -1
// becomes 4294967295 and lands in slot 255.
int &choice_slot(const uiBlock *block)
{
  if (!choice_memory_ready) {
    std::fill(std::begin(choice_memory), std::end(choice_memory), -1);
    choice_memory_ready = true;
  }
  /* Unsigned: a negative hash must not index before the table. */
  return choice_memory[static_cast<unsigned int>(block->popup_hash) % 256u];
}

// Yields 0, 0 when there is no window or the window has no event state, so callers need no check
// of their own.
void event_position(bContext *C, int *r_x, int *r_y)
{
  wmWindow *win = CTX_get_window(C);
  *r_x = win && win->eventstate ? win->eventstate->win_x : 0;
  *r_y = win && win->eventstate ? win->eventstate->win_y : 0;
}

uiLayout *menu_layout_begin(uiBlock *block, int opcontext)
{
  uiLayout *layout =
      uiLayoutRootBegin(block, 1, LAYOUT_MENU, 0, 0, MENU_WIDTH, 0, UI_style_get());
  uiBlockLayoutSet(block, layout);
  uiLayoutOpContextSet(layout, opcontext);
  return layout;
}

// Accept callback for confirm_name(). Values of zero or below run nothing. The name arrives as the
// raw pointer kept in the popup handle, so the string must stay valid until the menu is answered.
void run_operator_by_name(bContext *C, void *arg, int value)
{
  if (value > 0) {
    WM_operator_call_by_name(C, static_cast<const char *>(arg), WM_OP_EXEC_DEFAULT, nullptr);
  }
}

/* Menus at the mouse from a menu string, with the operator confirmation of accept. */
void menu_string_popup(bContext *C, const char *menu, uiPopupAcceptFunc accept,
                       uiPopupCancelFunc cancel, void *arg)
{
  // The callbacks can only be set once the handle exists, so they are not available while the menu
  // is being opened.
  uiPopupBlockHandle *handle = uiPopupMenuOpen(C, nullptr, nullptr, nullptr, nullptr, menu);
  if (handle) {
    handle->accept_callback = accept;
    handle->cancel_callback = cancel;
    handle->callback_arg = arg;
  }
  else if (cancel) {
    // No popup means no later answer, so the cancel callback runs at once and the owner of arg
    // still hears the outcome.
    cancel(arg);
  }
}

// Puts a % before each % and | so that the menu string parser takes them as text. For example,
// "50%|x" becomes "50%%%|x". Null gives an empty string.
std::string escaped(const char *text)
{
  std::string out;
  for (const char *s = text ? text : ""; *s; s++) {
    if (*s == '%' || *s == '|') {
      out += '%';
    }
    out += *s;
  }
  return out;
}

// The caller keeps charge of va_start and va_end; args must not be read again after this call
// without restarting it.
std::string formatted(const char *format, va_list args)
{
  char buffer[MENU_STRING_SIZE];
  vsnprintf(buffer, sizeof(buffer), format, args);
  return buffer;
}

/* "<title>%t|<item>" with both texts escaped, cut to the menu string size. */
void confirm_string(char *out, const char *title_code, const char *title, const char *item)
{
  std::string menu;
  // A null title leaves out the whole title part, while an empty one still writes the code and
  // separator. The code itself is not escaped because it carries menu codes: title "Delete", code
  // "%t" and item "50%" give "Delete%t|50%%".
  if (title) {
    menu = escaped(title) + title_code + "|";
  }
  menu += escaped(item);
  snprintf(out, MENU_STRING_SIZE, "%s", menu.c_str());
}

void confirm_name(bContext *C, const char *opname, const char *title, const char *title_code,
                  const char *item)
{
  char menu[MENU_STRING_SIZE];
  confirm_string(menu, title_code, title, item);
  menu_string_popup(C, menu, run_operator_by_name, nullptr, const_cast<char *>(opname));
}

} // namespace

// The capacity counts the terminator. Text that does not fit is cut after escaping, and with a
// capacity of zero or less the output is not touched at all.
void uiMenuStringEscape(char *out, const char *text, int capacity)
{
  if (capacity <= 0) {
    return;
  }
  snprintf(out, size_t(capacity), "%s", escaped(text).c_str());
}

// Multiplies by 37 and adds each byte, so "AB" gives 65 * 37 + 66 = 2471. Unsigned arithmetic
// makes overflow wrap in a defined way, and unsigned bytes keep the result the same whether char
// is signed or not. Null and empty both give 0.
int uiMenuTitleHash(const char *title)
{
  unsigned int h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(title ? title : ""); *p;
       p++) {
    h = h * 37 + *p;
  }
  return static_cast<int>(h);
}

// With a button, stores the hash of its label and returns it; with null, looks for the button
// whose label has the stored hash. Keeping a hash rather than a pointer lets the choice outlive
// the block. Among equal labels the first button wins, and null means nothing matched.
uiBut *uiPopupMenuRecall(uiBlock *block, uiBut *but)
{
  int &slot = choice_slot(block);
  if (but) {
    slot = uiMenuTitleHash(but->label);
    return but;
  }
  for (auto *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
    if (uiMenuTitleHash(b->label) == slot) {
      return b;
    }
  }
  return nullptr;
}

uiBlock *uiPopupMenuBlock(bContext *C, uiPopupBlockHandle *handle, void *record)
{
  auto *pup = static_cast<uiPupMenuRecord *>(record);
  uiBlock *block = pup->block;
  // Records from uiPupMenuBegin have no fill callback, as their layout is already filled. For the
  // others the block points at the live popup handle only while the callback runs, then gets its
  // former handle back.
  if (pup->fill) {
    uiPopupBlockHandle *own = block->handle;
    block->handle = handle;
    pup->fill(C, pup->layout, pup->fill_arg);
    block->handle = own;
  }

  // Without an opener the menu is at least 50 wide and goes down; with one it is at least as wide
  // as the button. An opener that is neither a pulldown nor has a menu_func sends the menu up, and
  // clearing flip keeps the header case below from reversing its order.
  int direction = UI_DIR_DOWN, min_width = 50;
  bool flip = true;
  uiBut *opener = pup->opener;
  if (opener) {
    min_width = int(opener->x2 - opener->x1);
    if (opener->type != BTYPE_PULLDOWN && !opener->menu_func) {
      direction = UI_DIR_TOP;
      flip = false;
    }
  }
  // The block may already be in the region's list, and attaching it again would enter it twice.
  bool in_region = false;
  for (auto *b = static_cast<uiBlock *>(handle->region->uiblocks.first); b; b = b->next) {
    in_region = in_region || b == block;
  }
  if (!in_region) {
    ui_block_region_attach(block, handle->region);
  }
  uiBlockDirectionSet(block, short(direction));
  uiBlockPlaceLayouts(block, nullptr, nullptr);
  block->flag |= BLOCK_CLOSE_ON_LEAVE;

  if (pup->at_mouse) {
    block->flag |= BLOCK_MENU | BLOCK_NUMBER_KEYS | 0x2 | 0x4;
    int offset_x = 0, offset_y = 30;
    uiBut *remembered =
        (block->flag & BLOCK_REMEMBER_CHOICE) ? uiPopupMenuRecall(block, nullptr) : nullptr;
    if (remembered) {
      // Negates a point 80% across the remembered button and 10 above its y1. With x1 = 0, x2 =
      // 200 and y1 = -40 the offsets are -160 and 30.
      offset_x = int(-(remembered->x1 + 0.8f * (remembered->x2 - remembered->x1)));
      offset_y = int(-(remembered->y1 + 10.0f));
    }
    else {
      // With nothing remembered, the lowest offset over the buttons is used, never above 0, and
      // offset_y stays 30.
      for (auto *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
        offset_x = std::min(offset_x, int(-(b->x1 + 0.8f * (b->x2 - b->x1))));
      }
    }
    block->min_width = min_width;
    uiBlockMenuBoundsSet(block, 1, offset_x, offset_y);
  }
  else {
    ScrArea *area = CTX_get_area(C);
    ARegion *region = CTX_get_region(C);
    if (!pup->from_popup && flip && area && area->headertype == 1 && region &&
        region->regiontype == RGN_TYPE_HEADER) {
      uiBlockDirectionSet(block, UI_DIR_TOP);
      ui_block_flip_order(block);
    }
    block->min_width = min_width;
    uiBlockTextBoundsSet(block, MENU_TEXT_BOUNDS);
  }
  // Comes last so that a menu opened from another menu goes to the right, whatever direction was
  // chosen above.
  if (pup->from_popup) {
    uiBlockDirectionSet(block, UI_DIR_RIGHT);
  }
  uiBlockFinish(C, block);
  return block;
}

uiPopupBlockHandle *uiPopupMenuOpen(bContext *C, ARegion *opener_region, uiBut *opener,
                                    uiMenuCreateFunc fill, void *arg, const char *menu)
{
  auto *pup = MEM_calloc_struct<uiPupMenuRecord>("menu dummy");
  pup->block = uiBlockCreate(C, nullptr, "ui_button_menu_create", EMBOSS_MENU);
  pup->layout = menu_layout_begin(pup->block, WM_OP_INVOKE_REGION_WIN);
  pup->from_popup = opener && (opener->block->flag & BLOCK_MENU) ? 1 : 0;
  pup->opener = opener;
  if (!opener) {
    event_position(C, &pup->mouse_x, &pup->mouse_y);
    pup->at_mouse = 1;
    pup->block->flag |= BLOCK_KEEP_ORDER;
  }
  // A menu string takes precedence: fill and arg are ignored when one is given.
  if (menu) {
    pup->fill = uiMenuStringBlock;
    pup->fill_arg = const_cast<char *>(menu);
  }
  else {
    pup->fill = fill;
    pup->fill_arg = arg;
  }
  uiPopupBlockHandle *handle =
      uiPopupRegionOpen(C, opener_region, opener, nullptr, uiPopupMenuBlock, pup);
  if (!handle) {
    // Nothing has taken over the block when opening fails, so it is freed here. On success it must
    // live on with the popup.
    uiBlockFree(C, pup->block);
  }
  else if (!opener) {
    uiPopupAtMouseStart(C, handle);
  }
  // Freed on both paths, so uiPopupMenuBlock must be done with the record before uiPopupRegionOpen
  // returns.
  MEM_free_block(pup);
  return handle;
}

// Starts a menu that the caller fills through uiPupMenuLayout() and must hand to
// uiPupMenuFinish(), which frees the record. The title hash selects the memory slot, and the flag
// makes uiPopupMenuBlock look there for the last choice.
uiPupMenuRecord *uiPupMenuBegin(bContext *C, const char *title, int icon)
{
  auto *pup = MEM_calloc_struct<uiPupMenuRecord>("popup menu");
  uiBlock *block = uiBlockCreate(C, nullptr, "uiPupMenuBegin", EMBOSS_MENU);
  pup->block = block;
  block->flag |= BLOCK_REMEMBER_CHOICE;
  block->popup_hash = uiMenuTitleHash(title);
  pup->layout = menu_layout_begin(block, WM_OP_EXEC_REGION_WIN);
  block->handle = MEM_calloc_struct<uiPopupBlockHandle>("uiPopupBlockHandle");
  if (title && title[0]) {
    if (icon) {
      char text[UI_LABELBUF_SIZE];
      snprintf(text, sizeof(text), " %s", title);
      uiButDefineIconText(block, BTYPE_LABEL, 0, icon, text, 0, 0, MENU_WIDTH, 20, nullptr, 0, 0,
                          0, 0, "");
    }
    else if (uiBut *but = uiButDefine(block, BTYPE_LABEL, 0, title, 0, 0, MENU_WIDTH, 20,
                                      nullptr, 0, 0, 0, 0, "")) {
      but->flag |= BUT_TEXT_LEFT;
    }
  }
  return pup;
}

uiLayout *uiPupMenuLayout(uiPupMenuRecord *record) { return record->layout; }

void uiPupMenuFinish(bContext *C, uiPupMenuRecord *record)
{
  record->at_mouse = 1;
  event_position(C, &record->mouse_x, &record->mouse_y);
  uiBlock *block = record->block;
  uiPopupBlockHandle *own = block->handle;
  uiPopupBlockHandle *handle =
      uiPopupRegionOpen(C, nullptr, nullptr, nullptr, uiPopupMenuBlock, record);
  if (handle) {
    uiPopupAtMouseStart(C, handle);
  }
  else {
    // The handle made in uiPupMenuBegin is detached before it is freed, so that uiBlockFree does
    // not meet a dangling pointer.
    block->handle = nullptr;
    MEM_free_block(own);
    uiBlockFree(C, block);
  }
  MEM_free_block(record);
}

void uiPupMenuInvoke(bContext *C, const char *name)
{
  MenuType *mt = WM_menu_type_lookup(name, 1);
  if (!mt) {
    printf("uiPupMenuInvoke: named menu \"%s\" not found\n", name);
    return;
  }
  // A failed poll ends the call silently, whereas an unknown name is printed.
  if (mt->poll && !mt->poll(C, mt)) {
    return;
  }
  uiPupMenuRecord *pup = uiPupMenuBegin(C, mt->label, 0);
  if (mt->draw) {
    // This Menu lives on the stack, so draw callbacks must not keep its address.
    Menu menu = {mt, pup->layout};
    mt->draw(C, &menu);
  }
  uiPupMenuFinish(C, pup);
}

void uiPupMenuConfirmName(bContext *C, const char *opname, const char *title,
                          const char *item_format, ...)
{
  va_list args;
  va_start(args, item_format);
  const std::string item = formatted(item_format, args);
  va_end(args);
  confirm_name(C, opname, title, "%t", item.c_str());
}

void uiPupMenuOkay(bContext *C, const char *opname, const char *item_format, ...)
{
  va_list args;
  va_start(args, item_format);
  const std::string item = formatted(item_format, args);
  va_end(args);
  char code[32];
  // The doubled percent signs print as single ones: an icon number of 7 would give "%i7%t".
  snprintf(code, sizeof(code), "%%i%d%%t", ICON_QUESTION);
  confirm_name(C, opname, "OK? ", code, item.c_str());
}

void uiPupMenuShowError(bContext *C, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string item = formatted(format, args);
  va_end(args);
  char code[32];
  snprintf(code, sizeof(code), "%%i%d%%t", ICON_ERROR);
  char menu[MENU_STRING_SIZE];
  confirm_string(menu, code, "Error ", item.c_str());
  menu_string_popup(C, menu, nullptr, nullptr, nullptr);
}

// The operator itself is the callback argument, so it must stay valid until one of the two
// callbacks runs. If the popup cannot open, the cancel callback runs before this function returns.
void uiPupMenuConfirmOperator(bContext *C, wmOperator *op, const char *title, const char *item)
{
  char menu[MENU_STRING_SIZE];
  confirm_string(menu, "%t", title ? title : "", title ? item : "");
  menu_string_popup(C, menu, ui_popup_operator_accept, ui_popup_operator_cancel, op);
}

void uiReportsPopup(bContext *C, ReportList *reports)
{
  if (!reports || !reports->list.first || !CTX_get_window(C)) {
    return;
  }
  std::string menu;
  for (auto *report = static_cast<Report *>(reports->list.first); report; report = report->next) {
    if (report->type <= reports->printlevel) {
      continue;
    }
    const char *kind = nullptr;
    int icon = 0;
    // The tests are lower bounds, so they must go from the most severe type down; testing RPT_INFO
    // first would label errors as "Info".
    if (report->type >= RPT_ERROR) {
      kind = "Error";
      icon = ICON_ERROR;
    }
    else if (report->type >= RPT_WARNING) {
      kind = "Warning";
      icon = ICON_ERROR;
    }
    else if (report->type >= RPT_INFO) {
      kind = "Info";
      icon = ICON_INFO;
    }
    else {
      continue;
    }
    char head[64];
    snprintf(head, sizeof(head), "%s %%i%d%%t|", kind, icon);
    menu += head;
    menu += escaped(report->message);
  }
  // Stays empty when every report was filtered out, and then no popup opens.
  if (!menu.empty()) {
    menu_string_popup(C, menu.c_str(), nullptr, nullptr, nullptr);
  }
}

static void enum_menu(bContext *C, wmOperator *op, const char *title, PropertyRNA *prop)
{
  uiPupMenuRecord *pup = uiPupMenuBegin(C, title, 0);
  // Only the operator's type name and the property identifier are passed on, not the operator or
  // its other property values.
  uiItemsOpEnum(pup->layout, op->type->idname, RNA_property_identifier_get(prop));
  uiPupMenuFinish(C, pup);
}

static void confirm_menu(bContext *C, wmOperator *op, const char *label)
{
  uiPupMenuRecord *pup = uiPupMenuBegin(C, "OK?", ICON_QUESTION);
  const IDProperty *own = op->ptr ? static_cast<const IDProperty *>(op->ptr->data) : op->properties;
  // The menu item gets a duplicate, so it does not share property data with the operator being
  // confirmed.
  IDProperty *properties = own ? IDP_duplicate(own) : nullptr;
  uiItemOpFull(pup->layout, op->type->idname, label, ICON_QUESTION, properties,
               WM_OP_EXEC_REGION_WIN, 0);
  uiPupMenuFinish(C, pup);
}

void UI_popup_hooks_install(void)
{
  HOOK_SET(WM_popup_hooks, enum_menu, enum_menu);
  HOOK_SET(WM_popup_hooks, confirm_menu, confirm_menu);
  HOOK_SET(WM_popup_hooks, menu_invoke, uiPupMenuInvoke);
  HOOK_SET(WM_popup_hooks, operator_popup, uiOperatorPopupOpen);
  // This hook passes the reports as void *, so the lambda casts them back; the operator hook takes
  // uiReportsPopup directly.
  HOOK_SET(WM_handler_hooks, reports_popup, [](bContext *C, void *reports) {
    uiReportsPopup(C, static_cast<ReportList *>(reports));
  });
  HOOK_SET(WM_operator_hooks, reports_popup, uiReportsPopup);
}
