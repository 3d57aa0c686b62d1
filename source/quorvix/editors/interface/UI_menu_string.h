/* Menu strings: a menu described as one string of items separated by '|' or line feeds, with
 * codes %t (title), %xN (value), %iN (icon) and %l (separator). */
#pragma once

struct bContext;
struct uiBut;
struct uiLayout;

struct MenuEntry {
  const char *text;
  int value;
  int icon;
  int separator;
};

/* Items point into the record's own copy of the string. */
struct MenuData {
  char *copy;
  const char *heading;
  int heading_icon;
  MenuEntry *items;
  int count;
  int capacity;
};

MenuData *MenuDataParse(const char *string);
void MenuDataFree(MenuData *md);
/* The text of the last item whose value is value, into out (len bytes); 0 when none. */
int uiMenuStringItemName(const char *string, int value, char *out, int len);
/* The value of the next (direction 1) or previous (-1) non-separator item after the button's
 * value; the current value when there is none. */
int uiButStepMenuValue(uiBut *but, int direction);
/* Columns and rows of a menu of count items. */
void uiMenuStringGrid(int count, int *r_columns, int *r_rows);
/* Fills a menu layout from the menu string arg. */
void uiMenuStringBlock(bContext *C, uiLayout *layout, void *arg);
/* Fill the menu of an icon row or icon-text row; arg is the opener button. */
void uiIconRowBlock(bContext *C, uiLayout *layout, void *arg);
void uiIconTextRowBlock(bContext *C, uiLayout *layout, void *arg);
