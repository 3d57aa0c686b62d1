/* Layouts: a draw callback nests rows, columns, boxes, splits and flows on a block and adds
 * items that define buttons with a natural size; finishing the block measures the tree
 * bottom-up, then sizes and places it top-down, writing every button's rectangle, and frees the
 * tree (the buttons stay in the block). Widths are integer pixels at block scale. */
#pragma once

#include "UI_interface.h"

struct bContextStore;
struct uiStyle;

/* uiLayoutRoot.type */
enum { LAYOUT_PANEL = 0, LAYOUT_HEADER = 1, LAYOUT_MENU = 2, LAYOUT_TOOLSHELF = 3 };
/* uiLayout.alignment */
enum {
  LAYOUT_ALIGN_EXPAND = 0,
  LAYOUT_ALIGN_LEFT = 1,
  LAYOUT_ALIGN_CENTER = 2,
  LAYOUT_ALIGN_RIGHT = 3,
};
/* uiItem.itemtype */
enum {
  ITEM_BUTTON = 0,
  ITEM_LAYOUT_ROW = 1,
  ITEM_LAYOUT_COLUMN = 2,
  ITEM_LAYOUT_COLUMN_FLOW = 3,
  ITEM_LAYOUT_ROW_FLOW = 4,
  ITEM_LAYOUT_BOX = 5,
  ITEM_LAYOUT_ABSOLUTE = 6,
  ITEM_LAYOUT_SPLIT = 7,
  ITEM_LAYOUT_OVERLAP = 8,
  ITEM_LAYOUT_ROOT = 9,
};

struct uiLayoutRoot {
  uiLayoutRoot *next, *prev;
  int type;
  int op_context;
  int unit_w, unit_h;
  uiMenuCallback menu_handler;
  void *menu_handler_arg;
  uiStyle *style;
  uiBlock *block;
  uiLayout *layout;
};

/* The head of every node of the tree. */
struct uiItem {
  uiItem *next, *prev;
  int itemtype;
  int itemflag;
};

struct uiButtonItem {
  uiItem item;
  uiBut *but;
};

struct uiLayout {
  uiItem item;
  uiLayoutRoot *root;
  bContextStore *context;
  ListBase items;
  int x, y, w, h;
  float scale[2];
  short space;
  char align;
  char active;
  char enabled;
  char alignment;
};

struct uiLayoutItemFlow {
  uiLayout litem;
  int number;
  int totcol;
};

struct uiLayoutItemBx {
  uiLayout litem;
  uiBut *box_button;
};

struct uiLayoutItemSplt {
  uiLayout litem;
  float percentage;
};

uiLayout *uiLayoutRootBegin(uiBlock *block, int vertical, int type, int x, int y, int size,
                            int units, uiStyle *style);
/* Resolves and frees every root of the block; the final x and y of the last root's top layout. */
void uiBlockPlaceLayouts(uiBlock *block, int *r_x, int *r_y);
void uiBlockLayoutSet(uiBlock *block, uiLayout *layout);
uiBlock *uiLayoutBlock(uiLayout *layout);
int uiLayoutOpContextGet(uiLayout *layout);
void uiLayoutOpContextSet(uiLayout *layout, int op_context);
void uiLayoutMenuCallbackSet(uiLayout *layout, uiMenuCallback func, void *arg);
void uiLayoutContextPointerSet(uiLayout *layout, const char *name, const PointerRNA *ptr);
void uiLayoutButtonItemAdd(uiLayout *layout, uiBut *but);

uiLayout *uiLayoutRow(uiLayout *layout, int align);
uiLayout *uiLayoutColumn(uiLayout *layout, int align);
uiLayout *uiLayoutFlow(uiLayout *layout, int number, int align);
uiLayout *uiLayoutBoxItem(uiLayout *layout);
uiLayout *uiLayoutBoxForList(uiLayout *layout, const PointerRNA *searchptr,
                             PropertyRNA *search_ref, const PointerRNA *ptr, PropertyRNA *prop);
uiLayout *uiLayoutAbsolute(uiLayout *layout, int align);
uiBlock *uiLayoutAbsoluteArea(uiLayout *layout);
uiLayout *uiLayoutOverlap(uiLayout *layout);
uiLayout *uiLayoutSplitItem(uiLayout *layout, float percentage, int align);

void uiLayoutActiveSet(uiLayout *layout, int active);
void uiLayoutEnabledSet(uiLayout *layout, int enabled);
void uiLayoutAlignmentSet(uiLayout *layout, int alignment);
void uiLayoutScaleXSet(uiLayout *layout, float scale);
void uiLayoutScaleYSet(uiLayout *layout, float scale);
void uiLayoutKeepAspectSet(uiLayout *layout, int keep);
int uiLayoutActiveGet(const uiLayout *layout);
int uiLayoutEnabledGet(const uiLayout *layout);
int uiLayoutAlignmentGet(const uiLayout *layout);
float uiLayoutScaleXGet(const uiLayout *layout);
float uiLayoutScaleYGet(const uiLayout *layout);

/* A text describing the tree; valid until the next call. */
const char *uiLayoutDescribe(uiLayout *layout);
/* Frees the block's layout trees without placing them (a block freed before finishing). */
void ui_layout_roots_free(uiBlock *block);

/* Items: each makes the given layout current, defines its buttons at (0, 0) with a natural
 * size and leaves placement to the layout. A missing operator or property prints a line naming
 * the item and adds a disabled label instead. */
enum {
  PROP_ITEM_EXPAND = 0x2,
  PROP_ITEM_SLIDER = 0x4,
  PROP_ITEM_TOGGLE = 0x8,
  PROP_ITEM_ICON_ONLY = 0x10,
  PROP_ITEM_KEY_CAPTURE = 0x20,
  PROP_ITEM_KEY_BINDING = 0x40,
  PROP_ITEM_NO_EMBOSS = 0x80,
  PROP_ITEM_IMMEDIATE = 0x100,
};
enum { OP_ITEM_RETURN_PROPS = 0x1 };
/* The boolean options of the scripts' property item and the flags they set; ends with a null
 * name. */
struct uiItemScriptOption {
  const char *name;
  int flag;
};
extern const uiItemScriptOption UI_item_script_options[];

struct IDProperty;

void uiItemR(uiLayout *layout, PointerRNA *ptr, const char *propname, int flags,
             const char *name, int icon);
/* index -1: all elements of an array; -2: the one enum value given in value. name null: the
 * property's name; icon 0: the property's icon. */
void uiItemRFull(uiLayout *layout, PointerRNA *ptr, PropertyRNA *prop, int index, int value,
                 int flags, const char *name, int icon);
/* A search field for a pointer or string property over the collection searchpropname. */
void uiItemPointerR(uiLayout *layout, PointerRNA *ptr, const char *propname,
                    PointerRNA *searchptr, const char *searchpropname, const char *name, int icon);
/* For the file browser: the string property of the field defined just before the button last
 * handled in the context's region; both cleared when there is none. */
void uiFileBrowseTargetProperty(const bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop);
/* The icon of a data block: an object shows its data's icon (EMPTY_DATA without data), other
 * blocks their struct type's icon. */
int ui_id_icon(struct ID *id);
void uiItemEnumR(uiLayout *layout, const char *name, int icon, PointerRNA *ptr,
                 const char *propname, int value);
uiBut *uiButDefineAutoR(uiBlock *block, PointerRNA *ptr, PropertyRNA *prop, int index,
                        const char *name, int icon, int x, int y, int w, int h);
/* properties: a group the button takes over, or null. The returned pointer is empty (null
 * data) unless properties were given or OP_ITEM_RETURN_PROPS asked for them. */
PointerRNA uiItemOpFull(uiLayout *layout, const char *opname, const char *name, int icon,
                        IDProperty *properties, int context, int flags);
void uiItemOp(uiLayout *layout, const char *name, int icon, const char *opname);
void uiItemOpEnum(uiLayout *layout, const char *opname, const char *name, int icon,
                  const char *propname, int value);
void uiItemsOpEnumFull(uiLayout *layout, const char *opname, const char *propname,
                       IDProperty *properties, int context, int flags);
void uiItemsOpEnum(uiLayout *layout, const char *opname, const char *propname);
void uiItemOpBoolean(uiLayout *layout, const char *opname, const char *name, int icon,
                     const char *propname, int value);
void uiItemOpInt(uiLayout *layout, const char *opname, const char *name, int icon,
                 const char *propname, int value);
void uiItemOpString(uiLayout *layout, const char *opname, const char *name, int icon,
                    const char *propname, const char *value);
void uiItemEnumRByIdentifier(uiLayout *layout, PointerRNA *ptr, const char *propname,
                             const char *identifier);
/* The same labelled with name and icon when given, else with the value's own. */
void uiItemEnumRByIdentifierFull(uiLayout *layout, PointerRNA *ptr, const char *propname,
                                 const char *identifier, const char *name, int icon);
/* Every value of an enum, in columns split at its named header items. */
void uiItemEnumAllR(uiLayout *layout, PointerRNA *ptr, const char *propname);
/* Sub-menus listing the values of an operator's or a property's enum. */
void uiItemMenuEnumOp(uiLayout *layout, const char *opname, const char *propname,
                      const char *name, int icon);
void uiItemEnumMenuR(uiLayout *layout, PointerRNA *ptr, const char *propname, const char *name,
                     int icon);
/* columns 1: a label above each property's buttons; 2: labels left of them. */
void uiLayoutAllProperties(uiLayout *layout, PointerRNA *ptr, int columns);
void uiItemLabel(uiLayout *layout, const char *name, int icon);
void uiItemLabelDrag(uiLayout *layout, PointerRNA *ptr, const char *name, int icon);
void uiItemMenuValue(uiLayout *layout, const char *name, int icon, int value);
void uiItemSeparator(uiLayout *layout);
/* A sub-menu filled by the draw callback of the registered menu type menuname, named by its
 * label unless name is given; an unknown type prints "uiItemM: not found" and adds nothing. */
void uiItemM(uiLayout *layout, bContext *C, const char *menuname, const char *name, int icon);
void uiItemMenuCallback(uiLayout *layout, const char *name, int icon, uiMenuCreateFunc func,
                        void *arg);
