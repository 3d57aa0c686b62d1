/* The layout engine: the tree of rows, columns, flows, boxes, splits and overlaps a draw
 * callback builds on a block, its bottom-up estimate and top-down resolve, and its
 * introspection text. */
#include "UI_layout.h"

#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_operator_api.h"
#include "rna_internal_types.h"
#include "style_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

/* Widest a row squeezes an item to before it keeps its minimum. */
constexpr int ROW_MIN_ITEM_WIDTH = 40;

/* itemflag of row children held at their minimum width. */
constexpr int ITEM_FIXED = 1;

// Everything but a button counts as a layout, and this answer decides which cast the callers use.
// The casts rely on uiItem standing at the start of both node structs.
static bool item_is_layout(const uiItem *item) { return item->itemtype != ITEM_BUTTON; }

// A button's size comes from its rectangle, a layout's from w and h. Those hold the estimate until
// the parent's resolve step overwrites them with the final size.
static void item_size(const uiItem *item, int *r_w, int *r_h)
{
  if (!item_is_layout(item)) {
    const uiBut *but = reinterpret_cast<const uiButtonItem *>(item)->but;
    *r_w = int(but->x2 - but->x1);
    *r_h = int(but->y2 - but->y1);
    return;
  }
  const uiLayout *layout = reinterpret_cast<const uiLayout *>(item);
  *r_w = layout->w;
  *r_h = layout->h;
}

// Only buttons carry an offset of their own, which matters in absolute layouts. Nested layouts
// count as starting at (0, 0).
static void item_offset(const uiItem *item, int *r_x, int *r_y)
{
  if (!item_is_layout(item)) {
    const uiBut *but = reinterpret_cast<const uiButtonItem *>(item)->but;
    *r_x = int(but->x1);
    *r_y = int(but->y1);
    return;
  }
  *r_x = 0;
  *r_y = 0;
}

/* y is the bottom edge. */
static void item_position(uiItem *item, int x, int y, int w, int h)
{
  if (!item_is_layout(item)) {
    uiBut *but = reinterpret_cast<uiButtonItem *>(item)->but;
    but->x1 = float(x);
    but->y1 = float(y);
    but->x2 = float(x + w);
    but->y2 = float(y + h);
    ui_but_update(but);
    return;
  }
  uiLayout *layout = reinterpret_cast<uiLayout *>(item);
  layout->x = x;
  // Layouts fill downwards from their top edge, so the bottom edge passed in is converted: y = 80
  // with h = 20 stores 100.
  layout->y = y + h;
  layout->w = w;
  layout->h = h;
}

static const uiStyle *layout_style(const uiLayout *layout) { return layout->root->style; }

// Reads one spacing value through a member pointer. Without a style the answer is 0, so layouts
// can be built unstyled.
static short style_value(const uiLayout *layout, short uiStyle::*field)
{
  const uiStyle *style = layout_style(layout);
  return style ? style->*field : 0;
}

/* Roots and blocks. */

uiLayout *uiLayoutRootBegin(uiBlock *block, int vertical, int type, int x, int y, int size,
                            int units, uiStyle *style)
{
  auto *root = MEM_calloc_struct<uiLayoutRoot>("uiLayoutRoot");
  root->type = type;
  root->style = style;
  root->block = block;
  root->op_context = 1; /* INVOKE_REGION_WIN */

  auto *layout = MEM_calloc_struct<uiLayout>("uiLayout");
  layout->item.itemtype = ITEM_LAYOUT_ROOT;
  layout->x = x;
  layout->y = y;
  layout->root = root;
  // Menus, and roots without a style, put their top-level items directly against each other.
  layout->space = (type == LAYOUT_MENU || !style) ? 0 : style->templatespace;
  layout->active = 1;
  layout->enabled = 1;
  layout->context = nullptr;
  // Only the given direction gets a size; the other stays 0 and follows from the content. The unit
  // size matters for column flows, which fit their columns into unit_w: 20 units give 400.
  if (vertical) {
    layout->w = size;
    root->unit_w = 20 * units;
  }
  else {
    layout->h = size;
    root->unit_h = 20 * units;
  }
  root->layout = layout;
  block->current_layout = layout;
  QVI_list_push_back(&block->layouts, root);
  return layout;
}

void uiBlockLayoutSet(uiBlock *block, uiLayout *layout) { block->current_layout = layout; }

uiBlock *uiLayoutBlock(uiLayout *layout) { return layout->root->block; }

int uiLayoutOpContextGet(uiLayout *layout) { return layout->root->op_context; }

// Stored on the root, so a change through any sub-layout applies to the whole tree.
void uiLayoutOpContextSet(uiLayout *layout, int op_context) { layout->root->op_context = op_context; }

// Kept on the root and passed to the block when uiBlockPlaceLayouts runs.
void uiLayoutMenuCallbackSet(uiLayout *layout, uiMenuCallback func, void *arg)
{
  layout->root->menu_handler = func;
  layout->root->menu_handler_arg = arg;
}

// Applies to buttons added to this layout from now on and to sub-layouts created from now on.
// Existing children keep the context pointer they copied earlier.
void uiLayoutContextPointerSet(uiLayout *layout, const char *name, const PointerRNA *ptr)
{
  uiBlock *block = layout->root->block;
  layout->context = CTX_store_add(&block->contexts, name, ptr);
}

// Wraps the button in an item of this layout. The item only refers to the button, so layout_free
// releases the wrapper and leaves the button alone.
void uiLayoutButtonItemAdd(uiLayout *layout, uiBut *but)
{
  auto *item = MEM_calloc_struct<uiButtonItem>("uiButtonItem");
  item->item.itemtype = ITEM_BUTTON;
  item->but = but;
  QVI_list_push_back(&layout->items, item);
  if (layout->context) {
    but->context = layout->context;
    // Marks the store as referred to by a button.
    layout->context->used = 1;
  }
}

/* Sub-layouts. */

template <typename T> static T *layout_child(uiLayout *parent, const char *tag, int kind)
{
  // T must begin with a uiLayout, since the node is linked, cast and later freed through that
  // address.
  T *node = MEM_calloc_struct<T>(tag);
  uiLayout *layout = reinterpret_cast<uiLayout *>(node);
  layout->item.itemtype = kind;
  layout->root = parent->root;
  layout->context = parent->context;
  layout->active = 1;
  layout->enabled = 1;
  QVI_list_push_back(&parent->items, layout);
  // The new child becomes the block's current layout. To go on in the parent, a caller has to
  // select it again with uiBlockLayoutSet.
  parent->root->block->current_layout = layout;
  return node;
}

// An aligned row has no gaps, so that its buttons can join into one group when the layout is
// resolved.
uiLayout *uiLayoutRow(uiLayout *layout, int align)
{
  uiLayout *row = layout_child<uiLayout>(layout, "uiLayoutRow", ITEM_LAYOUT_ROW);
  row->align = char(align);
  row->space = align ? 0 : style_value(layout, &uiStyle::buttonspacex);
  return row;
}

uiLayout *uiLayoutColumn(uiLayout *layout, int align)
{
  uiLayout *col = layout_child<uiLayout>(layout, "uiLayoutColumn", ITEM_LAYOUT_COLUMN);
  col->align = char(align);
  col->space = align ? 0 : style_value(layout, &uiStyle::buttonspacey);
  return col;
}

// A number above 0 fixes the column count. With 0 or less, estimate_column_flow works it out from
// the root's unit width and the widest item.
uiLayout *uiLayoutFlow(uiLayout *layout, int number, int align)
{
  auto *flow = layout_child<uiLayoutItemFlow>(layout, "uiLayoutItemFlow", ITEM_LAYOUT_COLUMN_FLOW);
  flow->litem.align = char(align);
  flow->litem.space = align ? 0 : style_value(layout, &uiStyle::columnspace);
  flow->number = number;
  return &flow->litem;
}

// Makes the box layout together with the button that stands for its frame. The button starts with
// a zero rectangle, and resolve_box gives it the final one once the contents are placed.
static uiLayoutItemBx *box_begin(uiLayout *layout, int type)
{
  auto *box = layout_child<uiLayoutItemBx>(layout, "uiLayoutItemBx", ITEM_LAYOUT_BOX);
  box->litem.space = style_value(layout, &uiStyle::columnspace);
  box->box_button = uiButDefine(layout->root->block, type, 0, "", 0, 0, 0, 0, nullptr, 0.0f,
                                0.0f, 0.0f, 0.0f, "");
  return box;
}

uiLayout *uiLayoutBoxItem(uiLayout *layout) { return &box_begin(layout, BTYPE_ROUNDBOX)->litem; }

// The box button carries two property references: the searched collection, and the property on
// ptr. Both pointer structs are copied, so the caller's need not outlive the call.
uiLayout *uiLayoutBoxForList(uiLayout *layout, const PointerRNA *searchptr,
                             PropertyRNA *search_ref, const PointerRNA *ptr, PropertyRNA *prop)
{
  uiLayoutItemBx *box = box_begin(layout, BTYPE_LISTBOX);
  if (uiBut *but = box->box_button) {
    but->search_owner = *searchptr;
    but->search_ref = search_ref;
    but->prop_owner = *ptr;
    but->prop_ref = prop;
  }
  return &box->litem;
}

uiLayout *uiLayoutAbsolute(uiLayout *layout, int align)
{
  uiLayout *abs = layout_child<uiLayout>(layout, "uiLayoutAbsolute", ITEM_LAYOUT_ABSOLUTE);
  abs->align = char(align);
  return abs;
}

// Returns the block instead of the layout. The new absolute layout is already the block's current
// one through layout_child.
uiBlock *uiLayoutAbsoluteArea(uiLayout *layout)
{
  uiLayoutAbsolute(layout, 0);
  return layout->root->block;
}

uiLayout *uiLayoutOverlap(uiLayout *layout)
{
  return layout_child<uiLayout>(layout, "uiLayoutOverlap", ITEM_LAYOUT_OVERLAP);
}

// The percentage is the first item's share as a fraction from 0 to 1; 0 means equal shares. The
// gap stays even when aligned, unlike in rows and columns.
uiLayout *uiLayoutSplitItem(uiLayout *layout, float percentage, int align)
{
  auto *split = layout_child<uiLayoutItemSplt>(layout, "uiLayoutItemSplt", ITEM_LAYOUT_SPLIT);
  split->litem.align = char(align);
  split->litem.space = style_value(layout, &uiStyle::columnspace);
  split->percentage = percentage;
  return &split->litem;
}

/* Attributes. */

void uiLayoutActiveSet(uiLayout *layout, int active) { layout->active = char(active); }
// Takes effect in layout_resolve, which flags every button below the layout. An enabled child
// therefore cannot undo a disabled parent.
void uiLayoutEnabledSet(uiLayout *layout, int enabled) { layout->enabled = char(enabled); }
void uiLayoutAlignmentSet(uiLayout *layout, int alignment) { layout->alignment = char(alignment); }
// A factor of 0, the value a new layout starts with, means no scaling on that axis.
void uiLayoutScaleXSet(uiLayout *layout, float scale) { layout->scale[0] = scale; }
void uiLayoutScaleYSet(uiLayout *layout, float scale) { layout->scale[1] = scale; }
void uiLayoutKeepAspectSet(uiLayout * /*layout*/, int /*keep*/) {}
int uiLayoutActiveGet(const uiLayout *layout) { return layout->active; }
int uiLayoutEnabledGet(const uiLayout *layout) { return layout->enabled; }
int uiLayoutAlignmentGet(const uiLayout *layout) { return layout->alignment; }
float uiLayoutScaleXGet(const uiLayout *layout) { return layout->scale[0]; }
float uiLayoutScaleYGet(const uiLayout *layout) { return layout->scale[1]; }

/* Estimate. */

static void estimate_scale(uiLayout *layout)
{
  // Scales offset and size of the direct children, each axis on its own. With a horizontal factor
  // of 1.5 a child 100 wide becomes 150. Nested layouts have finished their own estimate by now,
  // so factors multiply down the tree.
  for (uiItem *item = static_cast<uiItem *>(layout->items.last); item; item = item->prev) {
    int x, y, w, h;
    item_offset(item, &x, &y);
    item_size(item, &w, &h);
    if (layout->scale[0] != 0.0f) {
      x = int(float(x) * layout->scale[0]);
      w = int(float(w) * layout->scale[0]);
    }
    if (layout->scale[1] != 0.0f) {
      y = int(float(y) * layout->scale[1]);
      h = int(float(h) * layout->scale[1]);
    }
    item_position(item, x, y, w, h);
  }
}

// Chooses the column count for resolve_column_flow and estimates the extent. A first pass finds
// the widest item and the summed height, a second walks the items through the columns.
static void estimate_column_flow(uiLayout *layout)
{
  auto *flow = reinterpret_cast<uiLayoutItemFlow *>(layout);
  const int buttonspacey = style_value(layout, &uiStyle::buttonspacey);
  int maxw = 0, toth = 0, count = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    maxw = std::max(maxw, w);
    toth += h;
    count++;
  }
  if (flow->number > 0) {
    flow->totcol = flow->number;
  }
  else if (maxw == 0) {
    // Without any width there is nothing to divide by, so a single column is used.
    flow->totcol = 1;
    return;
  }
  else {
    // As many of the widest items as fit the unit width, between 1 and the item count. A unit
    // width of 400 with a widest item of 150 gives 2 columns.
    flow->totcol = std::clamp(layout->root->unit_w / maxw, 1, std::max(count, 1));
  }
  const int unit_h = toth / flow->totcol;
  int x = 0, y = 0, miny = 0, emy = 0, cw = 0, col = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    y -= h + buttonspacey;
    miny = std::min(miny, y);
    emy -= h;
    cw = std::max(cw, w);
    // The last column never breaks and takes all the remaining items.
    if (col < flow->totcol - 1 && emy <= -unit_h) {
      x += cw + layout->space;
      cw = 0;
      y = 0;
      col++;
    }
  }
  layout->w = x;
  layout->h = layout->y - miny;
}

/* The children's extent: the least corner and the furthest edges (from 0). */
static void absolute_bounds(const uiLayout *layout, int *r_minx, int *r_miny, int *r_maxx,
                            int *r_maxy)
{
  // The minima start at a huge value, so any child lowers them, while the maxima start at 0. An
  // empty list would leave the huge minima in place; layout_estimate and layout_resolve both
  // return before that can happen.
  int minx = 1 << 30, miny = 1 << 30, maxx = 0, maxy = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int x, y, w, h;
    item_offset(item, &x, &y);
    item_size(item, &w, &h);
    minx = std::min(minx, x);
    miny = std::min(miny, y);
    maxx = std::max(maxx, x + w);
    maxy = std::max(maxy, y + h);
  }
  *r_minx = minx;
  *r_miny = miny;
  *r_maxx = maxx;
  *r_maxy = maxy;
}

static void estimate_absolute(uiLayout *layout)
{
  int minx, miny, maxx, maxy;
  absolute_bounds(layout, &minx, &miny, &maxx, &maxy);
  layout->w = maxx - minx;
  layout->h = maxy - miny;
}

// Works bottom-up: each layout's w and h are built from the sizes its children have already worked
// out. The results are what layout_resolve shares space by later.
static void layout_estimate(uiLayout *layout)
{
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    if (item_is_layout(item)) {
      layout_estimate(reinterpret_cast<uiLayout *>(item));
    }
  }
  // An empty layout keeps the size it has, which also keeps count at 1 or more for the gap sum
  // below.
  if (!layout->items.first) {
    return;
  }
  // Scaling has to precede the sums so that the parent reserves room for the scaled children.
  if (layout->scale[0] != 0.0f || layout->scale[1] != 0.0f) {
    estimate_scale(layout);
  }
  int sumw = 0, sumh = 0, maxw = 0, maxh = 0, count = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    sumw += w;
    sumh += h;
    maxw = std::max(maxw, w);
    maxh = std::max(maxh, h);
    count++;
  }
  const int gaps = layout->space * (count - 1);
  switch (layout->item.itemtype) {
    case ITEM_LAYOUT_ROW:
    case ITEM_LAYOUT_SPLIT:
      layout->w = sumw + gaps;
      layout->h = maxh;
      break;
    case ITEM_LAYOUT_COLUMN:
      layout->w = maxw;
      layout->h = sumh + gaps;
      break;
    case ITEM_LAYOUT_BOX: {
      const int b = style_value(layout, &uiStyle::boxspace);
      // The border counts on both sides but only once in height, since resolve_box adds space
      // below the contents and none above. With a border of 5, contents of 100 x 40 need 110 x 45.
      layout->w = maxw + 2 * b;
      layout->h = sumh + gaps + b;
      break;
    }
    case ITEM_LAYOUT_OVERLAP:
      layout->w = maxw;
      layout->h = maxh;
      break;
    case ITEM_LAYOUT_ABSOLUTE:
      estimate_absolute(layout);
      break;
    case ITEM_LAYOUT_COLUMN_FLOW:
      estimate_column_flow(layout);
      break;
    // Roots fall through to here and keep the size given to uiLayoutRootBegin.
    default:
      break;
  }
}

/* Resolve. */

static void align_group_set(uiBlock *block, uiLayout *layout, short group)
{
  // Walks backwards because box buttons are moved to the front of the block's list one by one.
  // Boxes A and B are handled as B, then A, which leaves them at the front in the order A, B.
  for (uiItem *item = static_cast<uiItem *>(layout->items.last); item; item = item->prev) {
    if (!item_is_layout(item)) {
      uiBut *but = reinterpret_cast<uiButtonItem *>(item)->but;
      // Only buttons without a group are marked. Layouts resolve from the outside in, so an
      // aligned outer layout claims its buttons before an aligned inner one can.
      if (ui_but_joins_alignment(but) && but->aligngroup == 0) {
        but->aligngroup = group;
      }
      continue;
    }
    uiLayout *child = reinterpret_cast<uiLayout *>(item);
    switch (item->itemtype) {
      case ITEM_LAYOUT_BOX: {
        uiBut *box_button = reinterpret_cast<uiLayoutItemBx *>(child)->box_button;
        if (box_button) {
          box_button->aligngroup = group;
          QVI_list_unlink(&block->buttons, box_button);
          QVI_list_push_front(&block->buttons, box_button);
        }
        // The box joins the group by its frame alone; its contents are not entered. Absolute and
        // overlapping layouts take no part at all.
        break;
      }
      case ITEM_LAYOUT_ABSOLUTE:
      case ITEM_LAYOUT_OVERLAP:
        break;
      default:
        align_group_set(block, child, group);
        break;
    }
  }
}

// Adds the bits to every button in the tree below. Bits are only ever set, so nested layouts
// accumulate them.
static void flag_buttons(uiLayout *layout, unsigned int bits)
{
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    if (item_is_layout(item)) {
      flag_buttons(reinterpret_cast<uiLayout *>(item), bits);
    }
    else {
      reinterpret_cast<uiButtonItem *>(item)->but->flag |= bits;
    }
  }
}

// Stacks the children downwards at full width, each keeping its height. From a top of 100, two
// items of 20 with a gap of 5 get bottoms of 80 and 55.
static void resolve_column(uiLayout *layout)
{
  const int top = layout->y;
  int y = top;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    y -= h;
    item_position(item, layout->x, y, layout->w, h);
    if (item->next) {
      y -= layout->space;
    }
  }
  // y moves from the top edge to the bottom of the last item, where resolve_box and
  // uiBlockPlaceLayouts pick it up. The height is now the real one, 45 in the example above.
  layout->y = y;
  layout->h = top - y;
}

// Shares the row's width in two stages: the first finds the items that must be held at their
// minimum, the second hands out positions. A width of 0 means no limit, and each item then keeps
// its own width.
static void resolve_row(uiLayout *layout)
{
  int W = layout->w;
  int totw = 0, count = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    totw += w;
    count++;
  }
  // All items have zero width, so there is nothing to share and no total to divide by.
  if (totw == 0) {
    return;
  }
  if (W != 0) {
    // The gaps come off first, so only the room for the items themselves is shared. An unlimited
    // row keeps its 0, which the tests below depend on.
    W -= layout->space * (count - 1);
  }
  const bool expand = layout->alignment == LAYOUT_ALIGN_EXPAND;

  /* Each pass shares the room the earlier passes left against the total of the items still
   * free. An item fixed during a pass only counts from the next one: taking its width off the
   * room at once, while the total still holds it, shrank every later share and fixed a row of
   * items that fit (menu labels in a header) at their minimum width. */
  int fixedw = 0;
  bool fixed_any;
  // Example with a room of 100 and items of 30 and 200: the first pass offers 13 and 87, which
  // fixes the first item at 30. The second pass offers the other item the remaining 70, above its
  // minimum of 40. Each repeat has fixed at least one more item, so the loop ends.
  do {
    fixed_any = false;
    int given = 0, newtotw = totw, newfixedw = fixedw;
    const int r = W - fixedw;
    for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
      if (item->itemflag & ITEM_FIXED) {
        continue;
      }
      int w, h;
      item_size(item, &w, &h);
      // An item already narrower than 40 has its own width as minimum, so it is never asked to
      // grow to 40.
      const int minw = std::min(w, ROW_MIN_ITEM_WIDTH);
      int share;
      if (r <= 0) {
        share = 0;
      }
      else if (r >= totw && !expand) {
        share = w;
      }
      else if (!item->next) {
        // The last item takes the rest, so pixels lost to rounding down in the earlier shares are
        // not left over.
        share = r - given;
      }
      else {
        share = int(float(w) * float(r) / float(totw));
      }
      given += share;
      // An item no wider than its minimum is fixed at once, as it has nothing to give up.
      // Unlimited rows fix nothing.
      if (W != 0 && (share < minw || w == minw)) {
        item->itemflag |= ITEM_FIXED;
        newfixedw += minw;
        newtotw -= w;
        fixed_any = true;
      }
    }
    totw = newtotw;
    fixedw = newfixedw;
  } while (fixed_any);

  const int start = layout->x;
  int x = start;
  const int free = W - fixedw;
  const int fixed_room = std::min(W, fixedw);
  int f = 0, u = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    const bool last = !item->next;
    int width;
    if (item->itemflag & ITEM_FIXED) {
      const int minw = std::min(w, ROW_MIN_ITEM_WIDTH);
      // Fixed items get their minimum as long as all the minima fit. Otherwise they shrink in
      // proportion: three items of 40 in a room of 60 get 20 each.
      if (fixed_room == 0 || (fixed_room >= fixedw && !expand)) {
        width = minw;
      }
      else if (last) {
        width = fixed_room - f;
      }
      else {
        width = int(float(minw) * float(fixed_room) / float(fixedw));
      }
      f += width;
    }
    else {
      // Free items keep their width when there is room enough and the row does not expand.
      // Otherwise they divide what the fixed items left, in proportion to their widths.
      if (W == fixedw || (free >= totw && !expand)) {
        width = w;
      }
      else if (last) {
        width = free - u;
      }
      else {
        width = int(float(w) * float(free) / float(totw));
      }
      u += width;
    }
    int offset = 0;
    // Left-over room shifts the items without widening them. With 100 free and 60 needed, centring
    // moves them by 20 and right alignment by 40. A row of only fixed items has a zero total and
    // is not shifted.
    if (free > totw && totw > 0) {
      if (layout->alignment == LAYOUT_ALIGN_CENTER) {
        offset = (free - totw) / 2;
      }
      else if (layout->alignment == LAYOUT_ALIGN_RIGHT) {
        offset = free - totw;
      }
    }
    // Items hang from the row's top edge, so shorter ones leave space below and not above.
    item_position(item, x + offset, layout->y - h, width, h);
    x += width;
    if (!last) {
      x += layout->space;
    }
  }
  // x ends behind the last item and w becomes the width used, while y stays at the top. The parent
  // has already placed its children by the estimated height, so clearing h does not move them.
  layout->x = x;
  layout->w = x - start;
  layout->h = 0;
}

static void resolve_column_flow(uiLayout *layout)
{
  auto *flow = reinterpret_cast<uiLayoutItemFlow *>(layout);
  const int W = layout->w;
  const int c = style_value(layout, &uiStyle::columnspace);
  const int buttonspacey = style_value(layout, &uiStyle::buttonspacey);
  // At least one column, because the count is a divisor further down.
  const int totcol = std::max(flow->totcol, 1);
  const int m = c * (totcol - 1);
  int toth = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    toth += h;
  }
  const int unit_h = toth / totcol;
  int x = layout->x, y = layout->y, miny = 0, emy = 0, col = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    int width;
    if (W == m || (W - m >= totcol && layout->alignment != LAYOUT_ALIGN_EXPAND)) {
      width = 1;
    }
    else if (col == totcol - 1) {
      width = (W - m) - (x - layout->x);
    }
    else {
      width = (W - m) / totcol;
    }
    item_position(item, x, y - h, width, h);
    y -= h + buttonspacey;
    miny = std::min(miny, y);
    emy -= h;
    if (col < totcol - 1 && emy <= -unit_h) {
      y = layout->y;
      x += width + c;
      col++;
    }
  }
  layout->h = layout->y - miny;
  layout->x = x;
  layout->y = miny;
}

// Insets the box, lets resolve_column place the contents, then takes the inset back. With a border
// of 5, a box at x = 0, top 100 and width 200 with contents 40 high places them at x = 5 and 190
// wide. It ends as (0, 55) to (200, 100).
static void resolve_box(uiLayout *layout)
{
  const int b = style_value(layout, &uiStyle::boxspace);
  // Recorded before the column runs, because that overwrites h. A width of 0 means unset and must
  // not turn negative through the border.
  const bool had_w = layout->w != 0, had_h = layout->h != 0;
  layout->x += b;
  if (had_w) {
    layout->w -= 2 * b;
  }
  if (had_h) {
    layout->h -= 2 * b;
  }
  resolve_column(layout);
  layout->x -= b;
  layout->y -= b;
  if (had_w) {
    layout->w += 2 * b;
  }
  if (had_h) {
    layout->h += b;
  }
  // The frame button can only be placed now, after the contents have settled the real height.
  if (uiBut *but = reinterpret_cast<uiLayoutItemBx *>(layout)->box_button) {
    but->x1 = float(layout->x);
    but->y1 = float(layout->y);
    but->x2 = float(layout->x + layout->w);
    but->y2 = float(layout->y + layout->h);
  }
}

// Stretches the children's extent to the size the layout was given; an axis without a size keeps a
// factor of 1. Positions are first taken relative to the least corner, then moved to the layout's
// own place.
static void resolve_absolute(uiLayout *layout)
{
  int minx, miny, maxx, maxy;
  absolute_bounds(layout, &minx, &miny, &maxx, &maxy);
  const int totw = maxx - minx, toth = maxy - miny;
  const float sx = (layout->w > 0 && totw > 0) ? float(layout->w) / float(totw) : 1.0f;
  const float sy = (layout->h > 0 && toth > 0) ? float(layout->h) / float(toth) : 1.0f;
  const int y0 = int(float(layout->y) - float(toth) * sy);
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int x, y, w, h;
    item_offset(item, &x, &y);
    item_size(item, &w, &h);
    if (sx != 1.0f) {
      // The width is the difference of the two scaled edges, so neighbours still touch after
      // rounding. At a factor of 1.5, items covering 0 to 5 and 5 to 10 become 0 to 7 and 7 to 15.
      // x has to be replaced last, as the width needs the old value.
      const int nx = int(sx * float(x - minx));
      w = int(sx * float(x + w - minx)) - nx;
      x = minx + nx;
    }
    if (sy != 1.0f) {
      const int ny = int(sy * float(y - miny));
      h = int(sy * float(y + h - miny)) - ny;
      y = miny + ny;
    }
    item_position(item, x + layout->x - minx, y + y0 - miny, w, h);
  }
  layout->w = int(float(totw) * sx);
  layout->h = layout->y - y0;
  layout->x += layout->w;
  layout->y = y0;
}

// Gives the first item its percentage and divides the rest evenly. A width of 220 with three items
// and gaps of 10 leaves 200; at 0.25 the first gets 50 and the others 75 each.
static void resolve_split(uiLayout *layout)
{
  const float percentage = reinterpret_cast<uiLayoutItemSplt *>(layout)->percentage;
  const int count = QVI_list_count(&layout->items);
  const float p = percentage != 0.0f ? percentage : 1.0f / float(count);
  const int W = layout->w - (count - 1) * layout->space;
  const int w0 = std::max(int(float(W) * p), 0);
  // A single item has nothing to share with, and the test avoids a division by zero. Too narrow a
  // layout gives widths of 0, not negative ones.
  const int wrest = count > 1 ? std::max((W - w0) / (count - 1), 0) : 0;
  int x = layout->x;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    const int width = item == layout->items.first ? w0 : wrest;
    item_position(item, x, layout->y - h, width, h);
    x += width;
    if (item->next) {
      x += layout->space;
    }
  }
  // The width is measured from the old x, so it must be set before x moves to the right end.
  layout->w = x - layout->x;
  layout->h = 0;
  layout->x = x;
}

// Every child gets the same left edge, top edge and width; only heights differ. The layout ends up
// as high as its tallest child.
static void resolve_overlap(uiLayout *layout)
{
  int maxh = 0;
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    int w, h;
    item_size(item, &w, &h);
    item_position(item, layout->x, layout->y - h, layout->w, h);
    maxh = std::max(maxh, h);
  }
  layout->h = maxh;
  layout->y -= maxh;
}

// Works top-down on the sizes from layout_estimate: groups and flags first, then the positions of
// the direct children, then the children themselves.
static void layout_resolve(uiLayout *layout)
{
  if (!layout->items.first) {
    return;
  }
  uiBlock *block = layout->root->block;
  if (layout->align) {
    // Each aligned layout takes a fresh group number. Buttons already claimed by an outer layout
    // keep the earlier one.
    block->align_counter++;
    align_group_set(block, layout, block->align_counter);
  }
  if (!layout->active) {
    flag_buttons(layout, BUT_INACTIVE);
  }
  if (!layout->enabled) {
    flag_buttons(layout, BUT_DISABLED);
  }
  switch (layout->item.itemtype) {
    case ITEM_LAYOUT_ROW:
      resolve_row(layout);
      break;
    case ITEM_LAYOUT_COLUMN:
      resolve_column(layout);
      break;
    case ITEM_LAYOUT_COLUMN_FLOW:
      resolve_column_flow(layout);
      break;
    case ITEM_LAYOUT_BOX:
      resolve_box(layout);
      break;
    case ITEM_LAYOUT_ABSOLUTE:
      resolve_absolute(layout);
      break;
    case ITEM_LAYOUT_SPLIT:
      resolve_split(layout);
      break;
    case ITEM_LAYOUT_OVERLAP:
      resolve_overlap(layout);
      break;
    case ITEM_LAYOUT_ROOT:
      // A header root lays its items out side by side; every other root stacks them.
      if (layout->root->type == LAYOUT_HEADER) {
        resolve_row(layout);
      }
      else {
        resolve_column(layout);
      }
      break;
    default:
      break;
  }
  // Has to follow the switch, which has just given each sub-layout its final place and size.
  // Resolving a child earlier would use only its estimated rectangle.
  for (uiItem *item = static_cast<uiItem *>(layout->items.first); item; item = item->next) {
    if (item_is_layout(item)) {
      layout_resolve(reinterpret_cast<uiLayout *>(item));
    }
  }
}

// Frees the tree of items but not the buttons they point to. Each node is unlinked before it is
// freed, so the loop always reads a valid first item.
static void layout_free(uiLayout *layout)
{
  while (uiItem *item = static_cast<uiItem *>(layout->items.first)) {
    QVI_list_unlink(&layout->items, item);
    if (item_is_layout(item)) {
      layout_free(reinterpret_cast<uiLayout *>(item));
    }
    else {
      MEM_free_block(item);
    }
  }
  MEM_free_block(layout);
}

void ui_layout_roots_free(uiBlock *block)
{
  while (uiLayoutRoot *root = static_cast<uiLayoutRoot *>(block->layouts.first)) {
    QVI_list_unlink(&block->layouts, root);
    if (root->layout) {
      layout_free(root->layout);
    }
    MEM_free_block(root);
  }
  // The layout it pointed to may just have been freed.
  block->current_layout = nullptr;
}

// Runs both passes over every root, then frees all layouts, so no uiLayout pointer of this block
// may be used afterwards. The reported position is where the last root ended, or (0, 0) without
// roots. Either result pointer may be null.
void uiBlockPlaceLayouts(uiBlock *block, int *r_x, int *r_y)
{
  int x = 0, y = 0;
  block->current_layout = nullptr;
  for (uiLayoutRoot *root = static_cast<uiLayoutRoot *>(block->layouts.first); root;
       root = root->next) {
    if (root->menu_handler) {
      uiBlockMenuCallbackSet(block, root->menu_handler, root->menu_handler_arg);
    }
    layout_estimate(root->layout);
    layout_resolve(root->layout);
    // Read before the roots are freed below. After resolving, y is the bottom edge for a stacked
    // root, while a header root reports its right end in x.
    x = root->layout->x;
    y = root->layout->y;
  }
  ui_layout_roots_free(block);
  if (r_x) {
    *r_x = x;
  }
  if (r_y) {
    *r_y = y;
  }
}

/* Introspection. */

static const char *item_kind_text(int itemtype)
{
  switch (itemtype) {
    case ITEM_BUTTON: return "'type':'BUTTON', ";
    case ITEM_LAYOUT_ROW: return "'type':'ROW', ";
    case ITEM_LAYOUT_COLUMN: return "'type':'COLUMN', ";
    case ITEM_LAYOUT_COLUMN_FLOW: return "'type':'COLUMN_FLOW', ";
    case ITEM_LAYOUT_ROW_FLOW: return "'type':'ROW_FLOW', ";
    case ITEM_LAYOUT_BOX: return "'type':'BOX', ";
    case ITEM_LAYOUT_ABSOLUTE: return "'type':'ABSOLUTE', ";
    case ITEM_LAYOUT_SPLIT: return "'type':'SPLIT', ";
    case ITEM_LAYOUT_OVERLAP: return "'type':'OVERLAP', ";
    case ITEM_LAYOUT_ROOT: return "'type':'ROOT', ";
    default: return "'type':'UNKNOWN', ";
  }
}

// Appends the items as nested lists of braces and quoted keys, descending into sub-layouts. Each
// list closes with a comma and a space, the outermost one included.
static void describe_items(std::string &out, const ListBase *items)
{
  out += "[";
  for (uiItem *item = static_cast<uiItem *>(items->first); item; item = item->next) {
    out += "{";
    out += item_kind_text(item->itemtype);
    if (item_is_layout(item)) {
      out += "'items':";
      describe_items(out, &reinterpret_cast<uiLayout *>(item)->items);
    }
    else {
      uiBut *but = reinterpret_cast<uiButtonItem *>(item)->but;
      out += "'type':" + std::to_string(but->type) + ", ";
      out += std::string("'draw_string':'''") + but->drawtext + "''', ";
      out += std::string("'tip':'''") + (but->tip ? but->tip : "") + "''', ";
      if (but->op_type) {
        // The operator call is written out only when its properties have a type; otherwise the
        // text stays empty. The returned string is released here once it is copied.
        PointerRNA *props = uiButOperatorPtrGet(but);
        char *call = (props && props->type) ?
                         WM_operator_script_string(nullptr, but->op_type, props, false) :
                         nullptr;
        out += std::string("'operator':'''") + (call ? call : "") + "''', ";
        if (call) {
          MEM_free_block(call);
        }
      }
      // A property is named only when its owner's type is known, because the identifier is read
      // from that type.
      if (but->prop_ref && but->prop_owner.type) {
        out += std::string("'rna':'") + RNA_struct_identifier_get(but->prop_owner.type) + "." +
               RNA_property_identifier_get(but->prop_ref) + "[" +
               std::to_string(but->prop_index) + "]', ";
      }
    }
    out += "}";
    if (item->next) {
      out += ", ";
    }
  }
  out += "], ";
}

// The text lives in a static string, so the returned pointer holds only until the next call; copy
// it to keep it. Call this before uiBlockPlaceLayouts, which frees the layout.
const char *uiLayoutDescribe(uiLayout *layout)
{
  static std::string text;
  text.clear();
  describe_items(text, &layout->items);
  return text.c_str();
}

