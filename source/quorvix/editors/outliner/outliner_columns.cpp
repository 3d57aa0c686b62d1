/* The columns right of the rows in the data views: an editable value for every property row of
 * the data-access views, and for every key-map item the buttons that edit its event, with an
 * operator search for items that have no operator yet. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_screen.h"

#include "QKE_context.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_search.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{

/* The toolkit's automatic emboss of value columns. */
constexpr short kColumnEmboss = 3;
constexpr int kButtonHeight = 18;

/* One search text for the whole program, emptied whenever the popup opens. */
char operator_search_text[256];

struct MenuItem {
  const char *label;
  int value;
};

/* A menu definition string in buf: the title, then "|label %xvalue" per item. */
template <size_t N, size_t M>
const char *menu_string(char (&buf)[N], const char *title, const MenuItem (&items)[M])
{
  // The title goes through "%s", so its own "%t" reaches the buffer unchanged.
  int len = std::snprintf(buf, N, "%s", title);
  for (const MenuItem &item : items) {
    // snprintf returns the length the full text would have had, which can exceed N. Stopping here
    // keeps the next write inside the buffer and N - len from wrapping; the string is then cut
    // short but still terminated.
    if (len < 0 || size_t(len) >= N) {
      break;
    }
    // "%%x%d" writes a literal "%x" before the number, so the item {"Mouse", 1} becomes "|Mouse
    // %x1".
    len += std::snprintf(buf + len, N - size_t(len), "|%s %%x%d", item.label, item.value);
  }
  return buf;
}

// Calls fn for the rows in view, depth first, using the te->ys that the layout pass stored, so the
// layout must run first. The state pointer is handed through untouched, which lets the value
// column and the key-map column share this walk.
void visible_rows(SpaceOops *soops, const View2D *v2d, ListBase *lb,
                  void (*fn)(void *state, TreeElem *te, TreeStoreElem *tselem), void *state)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    // An element without a store entry is skipped together with its whole subtree.
    if (!tselem) {
      continue;
    }
    if (outliner_row_in_view(v2d, te)) {
      fn(state, te, tselem);
    }
    // Children are visited even when their parent is out of view, since an open parent scrolled
    // off the top can still have visible rows below it.
    if (!(tselem->flag & STORE_CLOSED)) {
      visible_rows(soops, v2d, &te->subtree, fn, state);
    }
  }
}

struct ValueState {
  uiBlock *block;
  int column;
};

// Adds one value button for a property or array element row; rows of other types, or without a
// property, get none.
void value_row(void *state, TreeElem *te, TreeStoreElem *tselem)
{
  auto *vs = static_cast<ValueState *>(state);
  auto *prop = static_cast<PropertyRNA *>(te->directdata);
  if (!prop) {
    return;
  }
  // The index stays -1 for a whole property, while an array element row passes its own position.
  int index = -1;
  if (tselem->type == OE_RNA_PROPERTY) {
    if (RNA_property_value_type(prop) == PROP_POINTER && !(tselem->flag & STORE_CLOSED)) {
      return; /* the struct row below stands for the value */
    }
  } else if (tselem->type == OE_RNA_ARRAY_ELEM) {
    index = te->index;
  } else {
    return;
  }
  uiButDefineAutoR(vs->block, &te->rnaptr, prop, index, "", 0, vs->column, int(te->ys), 150,
                   kButtonHeight);
}

uiBlock *search_popup_cb(bContext *C, ARegion *region, void *kmi)
{
  return outliner_operator_search_popup(C, region, static_cast<wmKeyMapItem *>(kmi));
}

void search_items_cb(const bContext *C, void *kmi, const char *text, void *items)
{
  outliner_operator_search_items(C, static_cast<wmKeyMapItem *>(kmi), text, items);
}

void search_pick_cb(bContext *C, void *kmi, void *ot)
{
  outliner_operator_search_pick(C, static_cast<wmKeyMapItem *>(kmi),
                                static_cast<wmOperatorType *>(ot));
}

// Adapts the untyped button callback to the typed handler; the unused last argument matches the
// nullptr given when it is registered.
void class_changed_cb(bContext *C, void *kmi, void *)
{
  outliner_event_class_changed(C, static_cast<wmKeyMapItem *>(kmi));
}

// Lays out the buttons of one key-map item from left to right. They edit the item's own fields
// through pointers, so the item has to outlive the block.
void keymap_row(void *state, TreeElem *te, TreeStoreElem *tselem)
{
  auto *block = static_cast<uiBlock *>(state);
  if (tselem->type != OE_KEYMAP_ITEM || !te->directdata) {
    return;
  }
  auto *kmi = static_cast<wmKeyMapItem *>(te->directdata);
  const int y = int(te->ys);
  if (kmi->propvalue == 0) {
    uiButDefineBlock(block, search_popup_cb, kmi, "", 240, y + 1, 20, kButtonHeight,
                     "Assign new Operator");
  }
  // The class is derived from the event type on each draw, so the menu below shows what the type
  // really is. A later difference between the two therefore means that the user picked another
  // class.
  kmi->maptype = short(outliner_event_class(kmi->type));
  uiBut *but = uiButDefineShort(block, BTYPE_MENU, 0, outliner_event_class_menu_string(), 270, y,
                                90, kButtonHeight, &kmi->maptype, 0, 0, 0, 0, "Event type");
  if (but) {
    uiButCallbackSet(but, class_changed_cb, kmi, nullptr);
  }
  // The modifier buttons start here unless the tweak case needs the space for its direction menu.
  int d = 460;
  switch (kmi->maptype) {
  case OUTLINER_EVENT_MOUSE:
    uiButDefineShort(block, BTYPE_MENU, 0, outliner_mouse_event_menu_string(), 365, y, 90,
                     kButtonHeight, &kmi->type, 0, 0, 0, 0, "Mouse button");
    break;
  case OUTLINER_EVENT_TWEAK:
    uiButDefineShort(block, BTYPE_MENU, 0, outliner_tweak_event_menu_string(), 365, y, 90,
                     kButtonHeight, &kmi->type, 0, 0, 0, 0, "Tweak gesture");
    // For a tweak the direction is kept in val, so this menu edits val while the one before it
    // edits type.
    uiButDefineShort(block, BTYPE_MENU, 0, outliner_tweak_direction_menu_string(), 460, y, 90,
                     kButtonHeight, &kmi->val, 0, 0, 0, 0, "Tweak gesture direction");
    d = 555;
    break;
  default:
    uiButDefineKeyEvent(block, 0, "", 365, y, 90, kButtonHeight, &kmi->type, "Key code");
    break;
  }
  struct Modifier {
    const char *label;
    int dx, width;
    short *value;
  };
  // The dx values are running sums of the widths, which makes the buttons touch: 48, then 48 + 43
  // = 91, then 91 + 43 = 134. For a tweak item Shift starts at 555 and Cmd at 555 + 134 = 689.
  const Modifier modifiers[] = {
      {"Shift", 0, 48, &kmi->shift},
      {"Ctrl", 48, 43, &kmi->ctrl},
      {"Alt", 91, 43, &kmi->alt},
      {"Cmd", 134, 43, &kmi->oskey},
  };
  for (const Modifier &m : modifiers) {
    uiButDefineShort(block, BTYPE_OPTION, 0, m.label, d + m.dx, y, short(m.width), kButtonHeight,
                     m.value, 0, 0, 0, 0, "Modifier");
  }
  uiButDefineKeyEvent(block, 0, "", d + 182, y, 43, kButtonHeight, &kmi->keymodifier,
                      "Key Modifier code");
  if (kmi->ptr && kmi->ptr->data) {
    uiButDefine(block, BTYPE_LABEL, 0, "(RNA property)", d + 230, y, 90, kButtonHeight, nullptr, 0,
                0, 0, 0, "");
  }
}

} // namespace

// Sorts an event type into a class by number range. Types outside the three ranges, such as 0 or
// 25, count as keyboard, so there is always a class to show.
int outliner_event_class(int type)
{
  if (type >= 32 && type <= 320) {
    return OUTLINER_EVENT_KEYBOARD;
  }
  if (type >= 20482 && type <= 20496) {
    return OUTLINER_EVENT_TWEAK;
  }
  if (type >= 1 && type <= 16) {
    return OUTLINER_EVENT_MOUSE;
  }
  return OUTLINER_EVENT_KEYBOARD;
}

const char *outliner_event_class_menu_string(void)
{
  // The buffer is static because the caller keeps using the returned pointer after the call. Each
  // call writes the same text: "Event Type %t|Keyboard %x0|Mouse %x1|Tweak %x2".
  static char buf[128];
  static const MenuItem items[] = {{"Keyboard", 0}, {"Mouse", 1}, {"Tweak", 2}};
  return menu_string(buf, "Event Type %t", items);
}

const char *outliner_mouse_event_menu_string(void)
{
  static char buf[512];
  static const MenuItem items[] = {
      {"Left Mouse", 1},
      {"Middle Mouse", 2},
      {"Right Mouse", 3},
      {"Button4 Mouse ", 7},
      {"Button5 Mouse ", 8},
      {"Action Mouse", 5},
      {"Select Mouse", 6},
      {"Mouse Move", 4},
      {"Wheel Up", 10},
      {"Wheel Down", 11},
      {"Wheel In", 12},
      {"Wheel Out", 13},
      {"Mouse/Trackpad Pan", 14},
      {"Mouse/Trackpad Zoom", 15},
      {"Mouse/Trackpad Rotate", 16},
  };
  return menu_string(buf, "Mouse Event %t", items);
}

const char *outliner_tweak_event_menu_string(void)
{
  static char buf[256];
  // These values must stay within the tweak range of outliner_event_class, or the next draw would
  // show the item under another class.
  static const MenuItem items[] = {{"Left Mouse", 20482},
                                   {"Middle Mouse", 20483},
                                   {"Right Mouse", 20484},
                                   {"Action Mouse", 20485},
                                   {"Select Mouse", 20486}};
  return menu_string(buf, "Tweak Event %t", items);
}

const char *outliner_tweak_direction_menu_string(void)
{
  static char buf[256];
  static const MenuItem items[] = {{"Any", -1},       {"North", 1},     {"North-East", 2},
                                   {"East", 3},       {"Sout-East", 4}, {"South", 5},
                                   {"South-West", 6}, {"West", 7},      {"North-West", 8}};
  return menu_string(buf, "Tweak Direction %t", items);
}

void outliner_value_buttons_draw(bContext *, uiBlock *block, ARegion *region, SpaceOops *soops,
                                 int column, ListBase *lb)
{
  uiBlockEmbossSet(block, kColumnEmboss);
  ValueState state = {block, column};
  visible_rows(soops, &region->v2d, lb, value_row, &state);
}

void outliner_keymap_buttons_draw(bContext *, uiBlock *block, ARegion *region, SpaceOops *soops,
                                  ListBase *lb)
{
  uiBlockEmbossSet(block, kColumnEmboss);
  visible_rows(soops, &region->v2d, lb, keymap_row, block);
}

// Runs after the class menu has written maptype, and gives the item an event that belongs to the
// new class.
void outliner_event_class_changed(bContext *C, wmKeyMapItem *kmi)
{
  const int chosen = kmi->maptype;
  // Picking the class the item already has keeps its event. A right mouse item (3) stays 3 when
  // Mouse is chosen again, but becomes 20482 with val -1 when Tweak is chosen.
  if (outliner_event_class(kmi->type) != chosen) {
    switch (chosen) {
    case OUTLINER_EVENT_MOUSE:
      kmi->type = LEFTMOUSE;
      kmi->val = WM_EVENT_PRESS;
      break;
    case OUTLINER_EVENT_TWEAK:
      kmi->type = 20482; /* left-mouse tweak */
      kmi->val = -1;     /* any direction */
      break;
    default:
      kmi->type = A;
      kmi->val = WM_EVENT_PRESS;
      break;
    }
  }
  // The redraw is requested even if the event did not change; a null context just skips it.
  if (ARegion *region = C ? CTX_get_region(C) : nullptr) {
    ED_region_mark_redraw(region);
  }
}

// Builds the popup block and asks for its search field to be opened at once. The item travels
// through the field's callbacks to outliner_operator_search_pick, which writes the chosen operator
// into it.
uiBlock *outliner_operator_search_popup(bContext *C, ARegion *region, wmKeyMapItem *kmi)
{
  operator_search_text[0] = '\0';
  // The item's present operator, if found, is handed to the search field as its current choice.
  wmOperatorType *current = WM_operatortype_lookup_silent(kmi->idname);
  uiBlock *block = uiBlockCreate(C, region, "_popup", EMBOSS_NORMAL);
  uiBlockFlagAdd(block, BLOCK_MENU | 0x2u | 0x4u);
  // The empty label is as high as the default search box, so the bounds set below include that
  // space.
  uiButDefine(block, BTYPE_LABEL, 0, "", 10, 15, 150, short(uiSearchBoxDefaultHeight()), nullptr, 0,
              0, 0, 0, nullptr);
  uiBut *field = uiButDefineSearch(block, operator_search_text, 0, ICON_VIEWZOOM,
                                   int(sizeof(operator_search_text)), 10, 0, 150, 19, 0, 0, "");
  if (field) {
    uiButSearchFuncSet(field, search_items_cb, kmi, search_pick_cb, current);
  }
  // The bounds are set after the buttons have been added, because they are computed around them.
  uiBlockBoundsSet(block, 6);
  uiBlockDirectionSet(block, UI_DIR_DOWN);
  uiBlockFinish(C, block);
  wmWindow *win = C ? CTX_get_window(C) : nullptr;
  if (win && field) {
    wmEvent event = {};
    // Starting from the window's last event state carries over details such as the pointer
    // position; only the fields that make it an open request are replaced.
    if (win->eventstate) {
      event = *win->eventstate;
    }
    event.kind = EVT_OPEN_REQUEST;
    event.state = WM_EVENT_PRESS;
    event.data = field;
    // The field belongs to the block, so the event is marked as not owning its data.
    event.data_owned = 0;
    WM_event_queue_append(win, &event);
  }
  return block;
}

// Offers the operators whose idname contains the text, ignoring case; an empty text matches each
// of them. The script name is only what is displayed, and the operator type attached to an entry
// is what the pick callback receives.
void outliner_operator_search_items(const bContext *, wmKeyMapItem *, const char *text, void *items)
{
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    if (!ot->idname || !strcasestr(ot->idname, text)) {
      continue;
    }
    const std::string name = outliner_operator_script_name(ot->idname);
    // A false result means that the list takes no more entries, so the walk ends.
    if (!uiSearchItemsAppend(items, name.c_str(), ot, 0)) {
      break;
    }
  }
}

void outliner_operator_search_pick(bContext *, wmKeyMapItem *kmi, wmOperatorType *ot)
{
  // Closing the search without a choice can arrive as a null type; the item then keeps its
  // operator.
  if (ot && ot->idname) {
    QVI_str_copy_bounded(kmi->idname, ot->idname, sizeof(kmi->idname));
  }
}
