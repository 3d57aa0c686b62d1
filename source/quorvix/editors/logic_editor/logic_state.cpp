/* Logic states in the brick window: the object's active and initial states, their menu and
 * request buttons, the state grid of 30 toggles and each controller's state index. */
#include "logic_intern.h"

#include "QKE_context.h"
#include "QKE_main.h"
#include "UI_interface.h"
#include "RNA_access.h"
#include "UI_layout.h"
#include "UI_templates.h"
#include "WM_notifier_api.h"

#include "logic_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "WM_event_types.h"
#include "windowmanager_types.h"

#include <cstdint>
#include <cstdio>

namespace
{

// Both pointers are checked because a context may have no window and a window no event state;
// either case counts as shift not held.
bool shift_held(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  return win && win->eventstate && win->eventstate->shift_key;
}

/* arg1: the state bits, arg2: the button's bit as a pointer-sized value. */
void object_state_button_changed(bContext *C, void *arg1, void *arg2)
{
  logic_state_changed(static_cast<int *>(arg1), int(reinterpret_cast<intptr_t>(arg2)),
                      shift_held(C));
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
}

// Assigns the whole mask instead of adding to it, so whatever was set before, the controller ends
// up in exactly the one state whose button was pressed. Shift plays no part here, unlike in the
// object's grid.
void controller_state_button_changed(bContext *C, void *arg1, void *arg2)
{
  auto *cont = static_cast<bController *>(arg1);
  cont->state_mask = int(reinterpret_cast<intptr_t>(arg2));
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
}

void object_state_menu_chosen(bContext *C, void *arg, int event)
{
  logic_object_state_menu_event(static_cast<Object *>(arg), event);
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
}

uiBlock *object_state_menu(bContext *C, ARegion *region, void *arg)
{
  // The item values 0, 1 and 2 are the events that logic_object_state_menu_event switches on, so a
  // renumbered item must be changed there too. y is lowered inside each call, which puts the rows
  // at -20, -40, -46 (separator) and -66.
  uiBlock *block = uiBlockCreate(C, region, "obstatemenu", EMBOSS_MENU);
  uiBlockMenuCallbackSet(block, object_state_menu_chosen, arg);
  int y = 0;
  uiButDefine(block, BTYPE_MENUITEM, 0, "Set all bits", 0, y -= 20, 160, 19, nullptr, 0, 0, 0, 0,
              "");
  uiButDefine(block, BTYPE_MENUITEM, 1, "Recall init state", 0, y -= 20, 160, 19, nullptr, 0, 0,
              0, 0, "");
  uiButDefine(block, BTYPE_SEPARATOR, 0, "", 0, y -= 6, 160, 6, nullptr, 0, 0, 0, 0, "");
  uiButDefine(block, BTYPE_MENUITEM, 2, "Store init state", 0, y -= 20, 160, 19, nullptr, 0, 0,
              0, 0, "");
  uiBlockDirectionSet(block, 1);
  uiBlockTextBoundsSet(block, 50);
  uiBlockFinish(C, block);
  return block;
}

uiBlock *controller_state_menu(bContext *C, ARegion *region, void *arg)
{
  auto *cont = static_cast<bController *>(arg);
  uiBlock *block = uiBlockCreate(C, region, "Controller state mask", EMBOSS_NORMAL);
  // An empty label that acts as a margin. The toggles below cover x 0 to 190 and y 0 to 24, and
  // the label reaches from -5 to 195 and from -5 to 29, leaving 5 units on every side.
  uiButDefine(block, BTYPE_LABEL, 0, "", -5, -5, 200, 34, nullptr, 0, 0, 0, 0, "");
  for (int bit = 0; bit < OB_MAX_STATES; bit++) {
    const int row = bit / 15, col = bit % 15;
    // Fifteen toggles to a row in three groups of five: groups start 65 apart, toggles 12 apart.
    // Bit 22 is row 1, column 7, so x = 1 * 65 + 2 * 12 = 89 and y = 0.
    const int x = (col / 5) * 65 + (col % 5) * 12;
    uiBut *but = uiButDefineBitInt(block, BTYPE_TOGGLE, 1 << bit, 0, "", x, row ? 0 : 12, 12, 12,
                                   &cont->state_mask, 0, 0, 0, 0, "");
    // The bit travels inside the pointer argument itself; nothing is allocated and the pointer
    // must not be dereferenced.
    uiButCallbackSet(but, controller_state_button_changed, cont,
                     reinterpret_cast<void *>(intptr_t(1) << bit));
  }
  uiBlockDirectionSet(block, 1);
  uiBlockBoundsSet(block, 5);
  uiBlockFinish(C, block);
  return block;
}

} // namespace

// Writes the 1-based number of the lowest set bit, or 0 for an empty mask. Mask 12 has bits 2 and
// 3 set, so the text is "3"; higher states in the same mask do not show.
void logic_state_index_label(int state_mask, char *out, int size)
{
  int index = 0;
  for (int bit = 0; bit < 32; bit++) {
    // Unsigned arithmetic keeps the test of bit 31 well defined, where 1 << 31 on a signed int
    // would reach the sign bit.
    if (unsigned(state_mask) & (1u << bit)) {
      index = bit + 1;
      break;
    }
  }
  std::snprintf(out, size_t(size), "%d", index);
}

// Without shift the pressed state replaces all others. With shift the value is left as found, so
// several states can be combined, unless it is 0: then bit is put back so that one state remains.
// State 5 with bit 4 stays 5 with shift and becomes 4 without.
void logic_state_changed(int *state, int bit, bool shift)
{
  if (*state == 0 || !shift) {
    *state = bit;
  }
}

void logic_object_state_menu_event(Object *ob, int event)
{
  switch (event) {
    case 0:
      ob->state = OB_STATE_ALL;
      break;
    case 1:
      // An init_state of 0 means none was stored; falling back to state 1 keeps the object from
      // ending up with no state at all.
      ob->state = ob->init_state ? ob->init_state : 1;
      break;
    case 2:
      ob->init_state = ob->state;
      break;
    default:
      break;
  }
}

// The event code does not say which object was meant, so all objects in main are searched for the
// request flag that the panel's toggle set. The flag is cleared as it is answered, which makes the
// toggle work as a one-shot button.
void logic_state_request_event(Main *main, int event)
{
  for (auto *ob = static_cast<Object *>(main->objects.first); ob; ob = static_cast<Object *>(ob->id.next)) {
    if (event == B_SET_STATE_BIT && (ob->scaflag & OB_ALLSTATE)) {
      ob->scaflag &= ~OB_ALLSTATE;
      ob->state = OB_STATE_ALL;
    }
    else if (event == B_INIT_STATE_BIT && (ob->scaflag & OB_INITSTBIT)) {
      ob->scaflag &= ~OB_INITSTBIT;
      ob->state = ob->init_state ? ob->init_state : 1;
    }
  }
}

// The first controller in list order that uses the bit supplies the text. The result points into
// that controller's own name, so it must not be kept beyond the controller's life; without a match
// it is an empty string.
const char *logic_state_tooltip(const Object *ob, int bit)
{
  for (auto *cont = static_cast<bController *>(ob->controllers.first); cont; cont = cont->next) {
    if (cont->state_mask & bit) {
      return cont->name;
    }
  }
  return "";
}

void logic_state_grid(uiBlock *block, int *bits, int x, int top_y, int bottom_y, Object *ob,
                      bool object_state)
{
  // Union of the state masks of all the object's controllers, so that states in use get the dual
  // toggle look. With a null ob it stays 0 and all buttons are plain.
  int used = 0;
  if (ob) {
    for (auto *cont = static_cast<bController *>(ob->controllers.first); cont;
         cont = cont->next) {
      used |= cont->state_mask;
    }
  }
  for (int bit = 0; bit < OB_MAX_STATES; bit++) {
    const int mask = 1 << bit, row = bit / 15, col = bit % 15;
    const int bx = x + (col / 5) * 65 + (col % 5) * 12;
    const int type = (used & mask) ? BTYPE_TOGGLE_DUAL : BTYPE_TOGGLE;
    uiBut *but = uiButDefineBitInt(block, type, mask, 0, "", bx, row ? bottom_y : top_y, 12, 12,
                                   bits, 0, 0, 0, 0, ob ? logic_state_tooltip(ob, mask) : "");
    // The exclusive-or-shift rule is attached only for the object's active state. Other masks
    // drawn with this grid keep the plain toggle behaviour, where each bit is independent.
    if (but && object_state) {
      uiButCallbackSet(but, object_state_button_changed, bits,
                       reinterpret_cast<void *>(intptr_t(mask)));
    }
  }
}

void logic_state_panel_old_style(bContext *, uiBlock *block, Object *ob, int y)
{
  // Repaired while drawing, before the grid is built on the same int, so the panel does not show
  // an object without a state.
  if (ob->state == 0) {
    ob->state = 1;
  }
  uiButDefineBlock(block, object_state_menu, ob, "State", 390, y - 30, 36, 20,
                   "Object state menu: store and retrieve initial state");
  // The last toggle of a row starts at 431 + 2 * 65 + 4 * 12 = 609 and ends at 621, just short of
  // the "All" button at 626. Changing the grid spacing means moving the buttons after it.
  logic_state_grid(block, &ob->state, 431, y - 20, y - 32, ob, true);
  uiBlockAlignStart(block);
  // "All" and "Ini" only set a flag in scaflag; the state itself changes when their event reaches
  // logic_state_request_event.
  uiButDefineBitShort(block, BTYPE_TOGGLE, OB_ALLSTATE, B_SET_STATE_BIT, "All", 626, y - 30, 22,
                      20, &ob->scaflag, 0, 0, 0, 0, "Set all state bits");
  uiButDefineBitShort(block, BTYPE_TOGGLE, OB_INITSTBIT, B_INIT_STATE_BIT, "Ini", 648, y - 30, 22,
                      20, &ob->scaflag, 0, 0, 0, 0, "Set the initial state");
  uiButDefineBitShort(block, BTYPE_TOGGLE, OB_DEBUGSTATE, 0, "D", 670, y - 30, 15, 20,
                      &ob->scaflag, 0, 0, 0, 0, "Print state debug info");
  uiBlockAlignStop(block);
}

// The label shows just the lowest state of the mask, worked out anew at each drawing. The popup
// gets cont itself and edits its mask in place.
uiBut *logic_controller_state_button(uiBlock *block, bController *cont, int x, int y)
{
  char label[16];
  logic_state_index_label(cont->state_mask, label, sizeof(label));
  return uiButDefineBlock(block, controller_state_menu, cont, label, x, y, 22, 19,
                          "Set controller state index (from 1 to 30)");
}

void logic_state_box_layout(uiLayout *layout, Object *ob)
{
  PointerRNA ptr;
  // The pointer describes the object's own memory as its game settings, so the widgets below edit
  // ob directly and no copy has to be written back.
  RNA_pointer_make(&ob->id, RNA_struct_find("GameObjectSettings"), ob, &ptr);
  uiLayout *box = uiLayoutBoxItem(layout);
  uiLayoutAlignmentSet(box, LAYOUT_ALIGN_CENTER);
  uiLayout *split = uiLayoutSplitItem(box, 0.2f, false);
  uiLayout *col = uiLayoutColumn(split, false);
  uiItemLabel(col, "Visible", 0);
  uiItemLabel(col, "Initial", 0);

  uiLayout *right = uiLayoutSplitItem(split, 0.85f, false);
  col = uiLayoutColumn(right, false);
  uiLayout *row = uiLayoutRow(col, false);
  // The visible states are greyed while OB_ALLSTATE is set; the initial states below stay active
  // regardless.
  uiLayoutActiveSet(row, !(ob->scaflag & OB_ALLSTATE));
  uiTemplateLayer(row, &ptr, "state", &ptr, "used_state", 0);
  row = uiLayoutRow(col, false);
  uiTemplateLayer(row, &ptr, "initial_state", &ptr, "used_state", 0);

  col = uiLayoutColumn(right, false);
  uiItemR(col, &ptr, "all_states", PROP_ITEM_TOGGLE, nullptr, 0);
  uiItemR(col, &ptr, "debug_state", 0, "", 0);
}
