/* Link buttons: a BTYPE_LINK source points into the caller's records (one pointer, or an array
 * of pointers with a count); BTYPE_INLINK targets stand for the items that can be pointed to
 * (their data is the item, their hard_min its type code). Lines are rebuilt from the caller's
 * pointers on every redraw; deleting or adding a line edits those pointers in place. */
#pragma once

#include "listbase_types.h"

struct uiBlock;
struct uiBut;

/* One line from a source to a target; flag 1: selected (marked for removal). */
struct uiLinkLine {
  uiLinkLine *next, *prev;
  int flag;
  uiBut *from, *to;
};

/* The link data of a source button, owned by it ("new uilink"). */
struct uiLink {
  void **pointer_slot; /* used when array_slot is null */
  void ***array_slot;
  short *count_slot;
  short source_code;
  short target_code; /* a target's hard_min must equal it */
  ListBase lines;
};

/* Gives a BTYPE_LINK button its link data (a previous one is freed with its lines). */
void uiButLinkSet(uiBut *but, void **pointer_slot, void ***array_slot, short *count_slot,
                  int source_code, int target_code);
/* The first BTYPE_INLINK of the block whose data is item; null when none. */
uiBut *uiBlockFindInlink(uiBlock *block, void *item);
/* Rebuilds the lines of every link button of the block from the caller's pointers. */
void uiBlockComposeLinks(uiBlock *block);
/* Removes line from its source and the matching pointer from the caller's data (a one-entry
 * array is freed and its pointer cleared). The line is freed. */
void uiLinkLineDelete(uiLinkLine *line, uiBut *source);
/* Draws the lines of the block in block coordinates (after its buttons). */
void ui_block_links_draw(uiBlock *block);
/* Frees a button's link data with its lines. */
void ui_but_link_free(uiBut *but);
/* Connects source to target or, when they are connected already, removes that connection. 1
 * when the caller's pointers changed. */
int ui_link_connect(uiBut *source, uiBut *target);
