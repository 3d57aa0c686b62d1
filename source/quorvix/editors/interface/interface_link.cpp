/* Link lines between link buttons: made from the caller's pointers, drawn from button centre to
 * button centre, and deleted or added by editing those pointers in place. */
#include "UI_link.h"
#include "interface_widgets.h"
#include "UI_interface.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "rect_types.h"

#include <GL/gl.h>

#include <cmath>

static void link_lines_free(uiLink *link)
{
  QVI_list_free_links(&link->lines);
}

// Clearing but->link makes a second call harmless and lets uiButLinkSet call this on a button that
// has no link yet.
void ui_but_link_free(uiBut *but)
{
  if (!but->link) {
    return;
  }
  link_lines_free(but->link);
  MEM_free_block(but->link);
  but->link = nullptr;
}

// The slots are addresses of the caller's own variables and are written later by ui_link_connect
// and uiLinkLineDelete, so they must outlive the link. An array behind array_slot is freed and
// replaced there, so it has to come from the MEM allocator.
void uiButLinkSet(uiBut *but, void **pointer_slot, void ***array_slot, short *count_slot,
                  int source_code, int target_code)
{
  ui_but_link_free(but);
  auto *link = MEM_calloc_struct<uiLink>("new uilink");
  link->pointer_slot = pointer_slot;
  link->array_slot = array_slot;
  link->count_slot = count_slot;
  link->source_code = short(source_code);
  link->target_code = short(target_code);
  but->link = link;
}

/* The lookup used here; editors get the same behaviour through uiBlockFindInlink. */
static uiBut *find_inlink(uiBlock *block, void *item)
{
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type == BTYPE_INLINK && but->data == item) {
      return but;
    }
  }
  return nullptr;
}

uiBut *uiBlockFindInlink(uiBlock *block, void *item) { return find_inlink(block, item); }

static void line_add(uiBut *from, uiBut *to)
{
  auto *line = MEM_calloc_struct<uiLinkLine>("linkline");
  line->from = from;
  line->to = to;
  QVI_list_push_back(&from->link->lines, line);
}

// Lines are derived data: the old ones are freed first, so a repeated call does not double them,
// and any uiLinkLine pointer kept from before is stale. An item without an in-link button in this
// block gets no line: with entries A, X, B and no button for X, two lines result.
void uiBlockComposeLinks(uiBlock *block)
{
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type != BTYPE_LINK || !but->link) {
      continue;
    }
    uiLink *link = but->link;
    link_lines_free(link);
    if (link->array_slot && *link->array_slot) {
      void **array = *link->array_slot;
      const int count = link->count_slot ? *link->count_slot : 0;
      for (int i = 0; i < count; i++) {
        if (uiBut *target = find_inlink(block, array[i])) {
          line_add(but, target);
        }
      }
    }
    else if (link->pointer_slot && *link->pointer_slot) {
      if (uiBut *target = find_inlink(block, *link->pointer_slot)) {
        line_add(but, target);
      }
    }
  }
}

// The source must be the button whose link holds this line, because the line is unlinked from that
// list. The line itself is freed last, after its target has been used to find the item.
void uiLinkLineDelete(uiLinkLine *line, uiBut *source)
{
  uiLink *link = source->link;
  QVI_list_unlink(&link->lines, line);
  void *item = line->to ? line->to->data : nullptr;
  if (link->array_slot) {
    void **array = *link->array_slot;
    const int count = link->count_slot ? *link->count_slot : 0;
    if (array && count == 1) {
      *link->count_slot = 0;
      MEM_free_block(array);
      *link->array_slot = nullptr;
    }
    else if (array && count > 1) {
      // Compacts in place: removing A from A, B, A, C moves B and C to the front and leaves kept
      // at 2. The allocation keeps its size.
      int kept = 0;
      for (int i = 0; i < count; i++) {
        if (array[i] != item) {
          array[kept++] = array[i];
        }
      }
      /* Every entry naming the item went: the count follows what is left, so that no stale
       * duplicate stays counted. */
      *link->count_slot = short(kept);
    }
  }
  else if (link->pointer_slot) {
    *link->pointer_slot = nullptr;
  }
  MEM_free_block(line);
}

// Floor rounds down on both sides of zero, where a plain cast would round towards it: edges 10 and
// 35 give 22, edges -3 and 0 give -2.
static void but_centre(const uiBut *but, int *x, int *y)
{
  *x = int(std::floor((but->x1 + but->x2) * 0.5f));
  *y = int(std::floor((but->y1 + but->y2) * 0.5f));
}

void ui_block_links_draw(uiBlock *block)
{
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type != BTYPE_LINK || !but->link) {
      continue;
    }
    for (uiLinkLine *line = static_cast<uiLinkLine *>(but->link->lines.first); line;
         line = line->next) {
      // The rect carries two points, not an ordered box: min is the start of the line and max its
      // end, so xmin may be greater than xmax.
      rcti rect;
      but_centre(line->from, &rect.xmin, &rect.ymin);
      but_centre(line->to, &rect.xmax, &rect.ymax);
      if (line->flag & 1) {
        glColor3ub(100, 100, 100);
      }
      else {
        glColor3ub(0, 0, 0);
      }
      UI_link_curve_draw(&rect);
    }
  }
}

// Works as a toggle: an existing line to the target is removed, otherwise the target's data is
// entered in the caller's pointers. Returns 1 when it did either and 0 when it refused. No line is
// made for a new connection; that takes another uiBlockComposeLinks.
int ui_link_connect(uiBut *source, uiBut *target)
{
  uiLink *link = source->link;
  if (!link) {
    return 0;
  }
  for (uiLinkLine *line = static_cast<uiLinkLine *>(link->lines.first); line; line = line->next) {
    if (line->to != target) {
      continue;
    }
    line->flag |= 1;
    /* Removing the connection takes out every marked line of the block. */
    for (uiBut *but = static_cast<uiBut *>(source->block->buttons.first); but; but = but->next) {
      if (but->type != BTYPE_LINK || !but->link) {
        continue;
      }
      // The successor is fetched first because uiLinkLineDelete frees l.
      uiLinkLine *next;
      for (uiLinkLine *l = static_cast<uiLinkLine *>(but->link->lines.first); l; l = next) {
        next = l->next;
        if (l->flag & 1) {
          uiLinkLineDelete(l, but);
        }
      }
    }
    // The marked line has been freed by now, so the outer loop must not go on to line->next.
    return 1;
  }
  if (source->type != BTYPE_LINK || target->type != BTYPE_INLINK ||
      link->target_code != int(target->hard_min)) {
    return 0;
  }
  if (!link->array_slot) {
    if (!link->pointer_slot) {
      return 0;
    }
    *link->pointer_slot = target->data;
    return 1;
  }
  // The count is a short, so 32767 entries is the limit: 32766 may still grow by one, 32767 is
  // refused before anything is allocated.
  if (!link->count_slot || *link->count_slot < 0 || *link->count_slot >= 0x7fff) {
    return 0;
  }
  const int count = *link->count_slot;
  // The new array is filled completely before the old one is freed and the slots change, so a
  // failed allocation leaves the caller's data as it was.
  void **grown = MEM_calloc_array<void *>(size_t(count) + 1, "new link");
  if (!grown) {
    return 0;
  }
  void **old = *link->array_slot;
  for (int i = 0; i < count && old; i++) {
    grown[i] = old[i];
  }
  grown[count] = target->data;
  if (old) {
    MEM_free_block(old);
  }
  *link->array_slot = grown;
  *link->count_slot = short(count + 1);
  return 1;
}
