/* Menu strings: parsing, the item name of a value, stepping through values and filling a menu
 * layout with their items. */
#include "UI_menu_string.h"

#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_popup_handle.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Doubles the array when full, from 1 to 2 to 4, so the capacity must start above zero. The text
// is stored as a pointer and has to live as long as the MenuData.
static void menu_add(MenuData *md, const char *text, int value, int icon, int separator)
{
  if (md->count == md->capacity) {
    md->capacity *= 2;
    auto *items = static_cast<MenuEntry *>(
        MEM_alloc_block_zeroed(sizeof(MenuEntry) * size_t(md->capacity), "md->items"));
    memcpy(items, md->items, sizeof(MenuEntry) * size_t(md->count));
    MEM_free_block(md->items);
    md->items = items;
  }
  md->items[md->count++] = {text, value, icon, separator};
}

// Items are split at a bar or newline; %t marks the title, %l a separator, %x sets the value and
// %i the icon. "Mode%t|Object%x5|%l|Edit" gives the heading Mode, Object with 5, a blank separator
// and Edit with 3. Free the result with MenuDataFree.
MenuData *MenuDataParse(const char *string)
{
  auto *md = MEM_calloc_struct<MenuData>("MenuData");
  const size_t len = strlen(string);
  md->copy = static_cast<char *>(MEM_alloc_block(len + 1, "MenuData copy"));
  memcpy(md->copy, string, len + 1);
  md->capacity = 1;
  md->items = static_cast<MenuEntry *>(MEM_alloc_block_zeroed(sizeof(MenuEntry), "md->items"));

  /* Item texts are written compacted into the copy: escapes "%%" and "%|" leave one
   * character, codes and what follows them leave nothing. */
  char *w = md->copy;
  const char *text = nullptr;
  int value = 1, icon = 0;
  bool is_title = false, is_separator = false, cut = false;
  // Text starts at the first character kept, and whatever follows a code that came after text is
  // dropped.
  auto put = [&](char c) {
    if (cut) {
      return;
    }
    if (!text) {
      text = w;
    }
    *w++ = c;
  };
  for (const char *s = string;; s++) {
    const char c = *s;
    if (c == '%' && (s[1] == '%' || s[1] == '|')) {
      put(s[1]);
      s++;
    }
    else if (c == '%' && s[1] && strchr("txil", s[1])) {
      const char code = s[1];
      // The first code after text ends the text; later codes must not write a second terminator.
      // With no text yet nothing is cut, so "%x5Name" still yields Name.
      if (text && !cut) {
        *w++ = '\0';
        cut = true;
      }
      s++;
      if (code == 't') {
        is_title = true;
      }
      else if (code == 'l') {
        is_separator = true;
      }
      else {
        char *end;
        const long number = strtol(s + 1, &end, 10);
        (code == 'x' ? value : icon) = int(number);
        // The loop's own s++ then lands on the first character after the number. Without digits
        // the number is 0 and nothing more is skipped.
        s = end - 1;
      }
    }
    else if (c == '|' || c == '\n' || c == '\0') {
      if (text && !cut) {
        *w++ = '\0';
      }
      // The first title wins and later ones are dropped. An empty stretch with no code adds
      // nothing, so "A||B" has two items.
      if (is_title) {
        if (!md->heading) {
          md->heading = text ? text : "";
          md->heading_icon = icon;
        }
      }
      else if (is_separator) {
        menu_add(md, text ? text : "", -1, icon, 1);
      }
      else if (text) {
        menu_add(md, text, value, icon, 0);
      }
      if (c == '\0') {
        break;
      }
      text = nullptr;
      icon = 0;
      is_title = is_separator = cut = false;
      // The default value is the position counted from 1. Separators take up a number, the title
      // does not.
      value = md->count + 1;
    }
    else if (c != '%' || text) {
      // A lone percent sign is dropped at the start of an item and kept after text, as in "100%
      // sure".
      put(c);
    }
  }
  return md;
}

// Item texts and the heading point into the copy, so none of them may be used after this.
void MenuDataFree(MenuData *md)
{
  MEM_free_block(md->copy);
  MEM_free_block(md->items);
  MEM_free_block(md);
}

// When nothing matches, out is left untouched and 0 is returned, so the caller must test the
// result. If values repeat, the text of the last match remains.
int uiMenuStringItemName(const char *string, int value, char *out, int len)
{
  MenuData *md = MenuDataParse(string);
  int found = 0;
  for (int i = 0; i < md->count; i++) {
    if (md->items[i].value == value && !md->items[i].separator) {
      ui_text_copy(out, md->items[i].text, size_t(len));
      found = 1;
    }
  }
  MenuDataFree(md);
  return found;
}

// The direction is +1 or -1; the loop advances by it, so zero is not allowed. Separators are
// skipped, and at either end the current value comes back unchanged.
int uiButStepMenuValue(uiBut *but, int direction)
{
  const int current = int(ui_but_get_value(but));
  MenuData *md = MenuDataParse(but->label ? but->label : "");
  int at = -1;
  for (int i = 0; i < md->count; i++) {
    if (md->items[i].value == current) {
      at = i;
      break;
    }
  }
  // A value not in the menu steps in from the end: forward starts at the first item through at =
  // -1, backward at the last.
  if (at < 0 && direction < 0) {
    at = md->count;
  }
  int result = current;
  for (int i = at + direction; i >= 0 && i < md->count; i += direction) {
    if (!md->items[i].separator) {
      result = md->items[i].value;
      break;
    }
  }
  MenuDataFree(md);
  return result;
}

void uiMenuStringGrid(int count, int *r_columns, int *r_rows)
{
  // Up to 19 items give one column and 20 give two. For 160 items the first formula gives 9, over
  // the limit of 8, so the second one makes it 7 columns with 23 rows.
  int columns = (count + 20) / 20;
  if (columns < 1) {
    columns = 1;
  }
  if (columns > 8) {
    columns = (count + 25) / 25;
  }
  int rows = count / columns;
  // At least one row even for an empty menu, because uiMenuStringBlock takes a remainder by this
  // number.
  if (rows < 1) {
    rows = 1;
  }
  while (rows * columns < count) {
    rows++;
  }
  *r_columns = columns;
  *r_rows = rows;
}

// uiItemLabel is not asked for its button, so the label is picked up as the block's last one. The
// assignment replaces any flags it had.
static void text_left_label(uiLayout *layout, const char *text, int icon)
{
  uiItemLabel(layout, text, icon);
  if (uiBut *label = static_cast<uiBut *>(uiLayoutBlock(layout)->buttons.last)) {
    label->flag = BUT_TEXT_LEFT;
  }
}

void uiMenuStringBlock(bContext * /*C*/, uiLayout *layout, void *arg)
{
  uiBlock *block = uiLayoutBlock(layout);
  block->flag |= BLOCK_CLOSE_ON_LEAVE;
  MenuData *md = MenuDataParse(static_cast<const char *>(arg));
  int columns, rows;
  uiMenuStringGrid(md->count, &columns, &rows);
  if (md->heading) {
    if (md->heading_icon) {
      uiItemLabel(layout, md->heading, md->heading_icon);
    }
    else {
      text_left_label(layout, md->heading, 0);
    }
  }
  // A separator with text heads the items after it, so one of them is enough to keep the string's
  // order. Otherwise the items are laid out from last to first.
  for (int i = 0; i < md->count; i++) {
    if (md->items[i].separator && md->items[i].text[0]) {
      block->flag |= BLOCK_KEEP_ORDER;
    }
  }
  uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
  uiLayout *column = nullptr;
  const bool keep_order = block->flag & BLOCK_KEEP_ORDER;
  float *chosen = block->handle ? &block->handle->chosen_value : nullptr;
  int row = 0;
  for (int n = 0; n < md->count; n++) {
    const MenuEntry &item = md->items[keep_order ? n : md->count - 1 - n];
    const bool column_start = row % rows == 0;
    if (column_start) {
      column = uiLayoutColumn(split, 0);
    }
    row++;
    if (item.separator) {
      if (column_start) {
        text_left_label(column, item.text, 0);
      }
      else if (item.text[0]) {
        // A titled separator in mid-column opens a new column, and row restarts at 1 because the
        // label already fills its first place.
        column = uiLayoutColumn(split, 0);
        row = 1;
        text_left_label(column, item.text, 0);
      }
      else {
        text_left_label(column, "", 0);
      }
      continue;
    }
    uiBlockLayoutSet(block, column);
    /* Float items: applying one writes its value into the handle's chosen value. */
    uiBut *but = item.icon ?
                     uiButDefineIconTextFloat(block, BTYPE_MENUITEM, -1, item.icon, item.text, 0,
                                              0, 100, 20, chosen, 0, 0, 0, 0, "") :
                     uiButDefineFloat(block, BTYPE_MENUITEM, -1, item.text, 0, 0, 100, 20,
                                      chosen, 0, 0, 0, 0, "");
    if (but) {
      but->hard_min = float(item.value);
    }
  }
  MenuDataFree(md);
}

// One button per value from hard_min to hard_max, both included. The opener's icon stands for
// hard_min and the rest follow by number: a range of 2 to 4 uses the icon, the icon + 1 and the
// icon + 2.
void uiIconRowBlock(bContext * /*C*/, uiLayout *layout, void *arg)
{
  uiBut *opener = static_cast<uiBut *>(arg);
  uiBlock *block = uiLayoutBlock(layout);
  block->flag |= BLOCK_CLOSE_ON_LEAVE;
  float *chosen = block->handle ? &block->handle->chosen_value : nullptr;
  for (int v = int(opener->hard_min); v <= int(opener->hard_max); v++) {
    uiBut *but = uiButDefineIconFloat(block, BTYPE_MENUITEM, -1,
                                      opener->icon + (v - int(opener->hard_min)), 0, 0, 100, 20,
                                      chosen, 0, 0, 0, 0, "");
    if (but) {
      but->hard_min = float(v);
    }
  }
}

void uiIconTextRowBlock(bContext * /*C*/, uiLayout *layout, void *arg)
{
  uiBut *opener = static_cast<uiBut *>(arg);
  uiBlock *block = uiLayoutBlock(layout);
  block->flag |= BLOCK_CLOSE_ON_LEAVE;
  float *chosen = block->handle ? &block->handle->chosen_value : nullptr;
  MenuData *md = MenuDataParse(opener->label ? opener->label : "");
  if (md->heading) {
    uiBut *title = uiButDefine(block, BTYPE_LABEL, 0, md->heading, 0, 0, 100, 20, nullptr, 0, 0,
                               0, 0, "");
    if (title) {
      title->flag = BUT_TEXT_LEFT;
    }
  }
  // Runs backwards, so the last item of the string is defined first, after the title.
  for (int i = md->count - 1; i >= 0; i--) {
    const MenuEntry &item = md->items[i];
    if (item.separator) {
      uiItemSeparator(layout);
      continue;
    }
    // The icon follows the item's value, not its place: with hard_min 3, the value 5 takes the
    // opener's icon + 2.
    const int icon = opener->icon + (item.value - int(opener->hard_min));
    uiBut *but = uiButDefineIconTextFloat(block, BTYPE_MENUITEM, -1, icon, item.text, 0, 0, 100,
                                          20, chosen, 0, 0, 0, 0, "");
    if (but) {
      but->hard_min = float(item.value);
    }
  }
  MenuDataFree(md);
}

