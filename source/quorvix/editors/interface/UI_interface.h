/* The interface toolkit's blocks and buttons: a region's draw callback makes named blocks,
 * defines buttons bound to plain values, data-access properties or operators, finishes and
 * draws them. Blocks are matched by name with the previous redraw's block so that the state of
 * a handled button survives. Every record is a zeroed guarded block freed by its owner (a
 * block frees its buttons). Main thread only. */
#pragma once

#include "QKE_rna_pointer.h"
#include "listbase_types.h"
#include "rect_types.h"

struct ARegion;
struct Panel;
struct PropertyRNA;
struct bContext;
struct bContextStore;
struct ID;
struct wmOperatorType;
struct uiBlock;
struct uiBut;
struct uiLayout;

typedef void (*uiButCallback)(bContext *C, void *arg1, void *arg2);
typedef void (*uiButOwnedCallback)(bContext *C, void *owned_arg, void *arg2);
typedef void (*uiMenuCallback)(bContext *C, void *arg, int retvalue);
typedef void (*uiAfterHandleFunc)(bContext *C, void *arg, int event);
typedef int (*uiBlockEventFunc)(bContext *C, uiBlock *block, const void *event);
/* data: the drawn button's data pointer. */
typedef void (*uiExtraDrawFunc)(const bContext *C, void *data, void *arg1, void *arg2,
                                const rcti *rect);
typedef void (*uiCompleteFunc)(bContext *C, char *text, int arg);
typedef void (*uiSearchFillFunc)(const bContext *C, void *arg, const char *text, void *items);
typedef void (*uiRenameFunc)(bContext *C, void *arg, char *old_text);
typedef void (*uiIDPointerFunc)(bContext *C, const char *text, ID **slot);
typedef uiBlock *(*uiBlockCreateFunc)(bContext *C, ARegion *region, void *arg);
typedef void (*uiMenuCreateFunc)(bContext *C, uiLayout *layout, void *arg);

/* Button types: multiples of 512, packed into bits 9..14 of a definition's type word. */
enum {
  BTYPE_PUSH = 512,
  BTYPE_RADIO = 1024,
  BTYPE_TOGGLE = 1536,
  BTYPE_SLIDER = 2048,
  BTYPE_NUMBER = 2560,
  BTYPE_TEXT = 3072,
  BTYPE_TOGGLE3 = 3584,
  BTYPE_TOGGLE_R = 4096,
  BTYPE_TOGGLE_N = 4608,
  BTYPE_LABEL = 5120,
  BTYPE_MENU = 5632,
  BTYPE_ICONROW = 6144,
  BTYPE_ICONTOGGLE = 6656,
  BTYPE_NUMSLIDER = 7168,
  BTYPE_COLOR = 7680,
  BTYPE_IDPOINTER = 8192,
  BTYPE_HSVSLIDER = 8704,
  BTYPE_SCROLL = 9216,
  BTYPE_BLOCK = 9728,
  BTYPE_MENUITEM = 10240,
  BTYPE_SEPARATOR = 10752,
  BTYPE_LINK = 11264,
  BTYPE_INLINK = 11776,
  BTYPE_KEYEVENT = 12288,
  BTYPE_ICONTEXTROW = 12800,
  BTYPE_HSVCUBE = 13312,
  BTYPE_PULLDOWN = 13824,
  BTYPE_ROUNDBOX = 14336,
  BTYPE_CHARTABLE = 14848,
  BTYPE_COLORBAND = 15360,
  BTYPE_NORMAL = 15872,
  BTYPE_CURVE = 16384,
  BTYPE_TOGGLE_DUAL = 16896,
  BTYPE_ICONTOGGLE_N = 17408,
  BTYPE_FONTPREVIEW = 17920,
  BTYPE_NUMBER_ABS = 18432,
  BTYPE_TOGGLE_BUT = 18944,
  BTYPE_OPTION = 19456,
  BTYPE_OPTION_N = 19968,
  BTYPE_SEARCH_MENU = 20480,
  BTYPE_EXTRA = 20992,
  BTYPE_HSVCIRCLE = 21504,
  BTYPE_LISTBOX = 22016,
  BTYPE_LISTROW = 22528,
  BTYPE_HOTKEY = 23040,
  BTYPE_IMAGE = 23552,
  BTYPE_HISTOGRAM = 24064,
  BTYPE_WAVEFORM = 24576,
  BTYPE_VECTORSCOPE = 25088,
};
#define BTYPE_MASK 0x7e00

/* Data types of plain values and the one-bit mode of the type word. */
/* Plain ints so that they combine with the button types without enum arithmetic. */
constexpr int DATA_CHAR = 32, DATA_SHORT = 64, DATA_INT = 96, DATA_FLOAT = 128;
#define DATA_TYPE_MASK 0xe0
#define DATA_BIT 0x100
#define DATA_BITINDEX_MASK 0x1f

/* uiBut.flag */
enum : unsigned int {
  BUT_SELECT = 0x1,
  BUT_ACTIVE_NOW = 0x4,
  BUT_HAS_ICON = 0x8,
  BUT_TEXTEDIT_DRAW = 0x10,
  BUT_HIDDEN = 0x20,
  BUT_TEXT_LEFT = 0x40,
  BUT_ICON_LEFT = 0x80,
  BUT_SUBMENU_ARROW = 0x100,
  BUT_ICON_PREVIEW = 0x200,
  BUT_OPENS_UP = 0x400,
  BUT_OPENS_DOWN = 0x800,
  BUT_OPENS_LEFT = 0x1000,
  BUT_OPENS_RIGHT = 0x2000,
  BUT_ALIGN_TOP = 0x4000,
  BUT_ALIGN_LEFT = 0x8000,
  BUT_ALIGN_RIGHT = 0x10000,
  BUT_ALIGN_BOTTOM = 0x20000,
  BUT_DISABLED = 0x40000,
  BUT_ANIMATED = 0x100000,
  BUT_KEY_ON_FRAME = 0x200000,
  BUT_DRIVEN = 0x400000,
  BUT_INACTIVE = 0x800000,
  BUT_HANDLED_LAST = 0x1000000,
  BUT_UNDO = 0x2000000,
  BUT_IMMEDIATE = 0x4000000,
  BUT_TOOLTIP_OFF = 0x8000000,
};
#define BUT_ALIGN_MASK 0x3c000u
#define BUT_ANIM_MASK 0x700000u

/* uiBlock.flag */
enum : unsigned int {
  BLOCK_MENU = 0x1,
  BLOCK_NUMBER_KEYS = 0x8,
  BLOCK_CLOSE_ON_LEAVE = 0x80,
  BLOCK_STAY_OPEN = 0x100,
  BLOCK_AT_MOUSE = 0x200,
  BLOCK_LEAVE_ACCEPTS = 0x400,
  BLOCK_KEEP_ORDER = 0x800,
  BLOCK_REMEMBER_CHOICE = 0x1000,
  BLOCK_ALIGN_OPEN = 0x20000,
};
#define BLOCK_ALIGN_MASK 0x3c000u

enum { EMBOSS_NORMAL = 0, EMBOSS_NONE = 1, EMBOSS_MENU = 2 };
enum {
  BOUNDS_NONE = 0,
  BOUNDS_PLAIN = 1,
  BOUNDS_TEXT = 2,
  BOUNDS_POPUP_MOUSE = 3,
  BOUNDS_POPUP_MENU = 4,
  BOUNDS_CENTRED = 5,
};

/* Sizes of the button's text buffers. */
#define UI_LABELBUF_SIZE 128
#define UI_DRAWTEXT_SIZE 400

struct uiBlock {
  uiBlock *next, *prev;
  ListBase buttons;
  Panel *panel;
  uiBlock *previous_block;
  ListBase layouts;
  uiLayout *current_layout;
  ListBase contexts;
  char name[128];
  float winmat[4][4];
  float minx, miny, maxx, maxy;
  float aspect;
  short align_counter;
  uiButCallback callback;
  void *callback_arg1, *callback_arg2;
  uiButOwnedCallback owned_callback;
  void *owned_arg;
  uiMenuCallback menu_func;
  void *menu_arg;
  uiAfterHandleFunc after_handle;
  void *after_handle_arg;
  uiBlockEventFunc event_func;
  uiExtraDrawFunc extra_draw;
  void *extra_draw_arg1;
  void *extra_draw_arg2;
  unsigned int flag;
  short direction;
  short emboss;
  short autoopen;
  double autoopen_time;
  int lock;
  const char *lock_message;
  float xofs, yofs;
  int boundskind;
  int popup_mx, popup_my;
  int bounds;
  int min_width;
  int finished;
  rctf safety;
  ListBase safety_rects;
  struct uiPopupBlockHandle *handle;
  int tooltip_disabled;
  int alive;
  int popup_hash;
  int colormanaged;
  bContext *context;
};

struct uiBut {
  uiBut *next, *prev;
  short type;
  short datatype;
  short usebit;
  short bitindex;
  short retvalue;
  short textwidth;
  short textofs;
  short cursor;
  short selstart, selend;
  short aligngroup;
  unsigned int flag;
  char *label;
  char labelbuf[UI_LABELBUF_SIZE];
  char drawtext[UI_DRAWTEXT_SIZE];
  float x1, y1, x2, y2;
  void *data;
  float hard_min, hard_max, soft_min, soft_max;
  float extra1, extra2;
  float hsv[3];
  float aspect;
  uiButCallback callback;
  void *callback_arg1, *callback_arg2;
  uiButOwnedCallback owned_callback;
  void *owned_arg;
  bContextStore *context;
  uiCompleteFunc complete_func;
  int complete_arg;
  uiSearchFillFunc search_fill;
  void *search_fill_arg;
  uiRenameFunc rename_callback;
  void *rename_callback_arg;
  char *rename_old_text;
  struct uiLink *link;
  short link_end[2];
  const char *tip;
  const char *lock_message;
  int icon;
  short lock;
  short hotkey_mods;
  short iconofs;
  short emboss;
  uiIDPointerFunc idptr_func;
  ID **idptr_slot;
  uiBlockCreateFunc block_func;
  uiMenuCreateFunc menu_func;
  PointerRNA prop_owner;
  PropertyRNA *prop_ref;
  int prop_index;
  PointerRNA search_owner;
  PropertyRNA *search_ref;
  wmOperatorType *op_type;
  int op_context;
  PointerRNA *op_props;
  int drag_kind;
  void *drag_data;
  struct ImBuf *drag_image;
  float drag_scale;
  struct uiHandleButtonData *active;
  char *editing_text;
  double *editing_value;
  float *editing_vector;
  struct ColorBand *editing_colorband;
  struct CurveMapping *editing_curvemap;
  uiBlock *block;
};

/* Blocks. region may be null (popups and menus: then the block is a menu on the main
 * window). The block is linked at the head of the region's uiblocks. */
uiBlock *uiBlockCreate(const bContext *C, ARegion *region, const char *name, short emboss);
void ui_block_region_attach(uiBlock *block, ARegion *region);
void uiBlockEmbossSet(uiBlock *block, short emboss);
void uiBlockDirectionSet(uiBlock *block, short direction);
void uiBlockFlagAdd(uiBlock *block, unsigned int bits);
void uiBlockFlagClear(uiBlock *block, unsigned int bits);
void uiBlockLockSet(uiBlock *block, int value, const char *message);
void uiBlockLockClear(uiBlock *block);
void uiBlockAlignStart(uiBlock *block);
void uiBlockAlignStop(uiBlock *block);
void uiBlockCallbackSet(uiBlock *block, uiButCallback func, void *first, void *second);
/* owned: a guarded block the block takes over (the previous one is freed). */
void uiBlockCallbackNSet(uiBlock *block, uiButOwnedCallback func, void *owned, void *second);
void uiBlockMenuCallbackSet(uiBlock *block, uiMenuCallback func, void *arg);
void uiBlockHandleFuncSet(uiBlock *block, uiAfterHandleFunc func, void *arg);
void uiBlockDrawExtraSet(uiBlock *block, uiExtraDrawFunc func, void *first, void *second);
void uiBlockBoundsSet(uiBlock *block, int margin);
void uiBlockTextBoundsSet(uiBlock *block, int margin);
void uiBlockPopupBoundsSet(uiBlock *block, int margin, int mx, int my);
void uiBlockMenuBoundsSet(uiBlock *block, int margin, int mx, int my);
void uiBlockCentredBoundsSet(uiBlock *block, int margin);

uiBut *uiButFlagAdd(uiBut *but, unsigned int bits);
uiBut *uiButCallbackSet(uiBut *but, uiButCallback func, void *first, void *second);
void uiButCallbackNSet(uiBut *but, uiButOwnedCallback func, void *owned, void *second);
void uiButRenameFuncSet(uiBut *but, uiRenameFunc func, void *arg);
void uiButAutocompleteSet(uiBut *but, uiCompleteFunc func, int arg);
uiBut *uiButSearchFuncSet(uiBut *but, uiSearchFillFunc search, void *arg, uiButCallback func,
                          void *active);
void uiButDragIDSet(uiBut *but, ID *id);
void uiButDragPathSet(uiBut *but, const char *path);
void uiButDragImageSet(uiBut *but, const char *path, int icon, struct ImBuf *imbuf, float scale);
/* The operator's properties, made on first use and owned by the button; null without an
 * operator. */
PointerRNA *uiButOperatorPtrGet(uiBut *but);
/* Releases operator properties made by uiButOperatorPtrGet and nulls the pointer. */
void ui_op_props_free(PointerRNA **props);

/* Freeing. C may be null. */
void ui_but_destroy(const bContext *C, uiBut *but);
void uiBlockFree(const bContext *C, uiBlock *block);
void uiBlocksFree(const bContext *C, ListBase *list);
/* Frees the blocks a redraw did not make again (popup blocks excepted). */
void uiBlocksFreeInactive(const bContext *C, ListBase *list);
/* Makes a just-defined field the active one of the context region and opens it. 0 when the
 * field was already handled in an earlier redraw: but is then freed and must not be used. */
int uiButActivateOnDefine(bContext *C, uiBlock *block, uiBut *but);
/* The window handler of a popup opened without a button, on a window's modal handlers. */
void uiPopupEventHandlerInstall(bContext *C, ListBase *handlers, struct uiPopupBlockHandle *popup);
void uiPopupEventHandlerUninstall(ListBase *handlers, struct uiPopupBlockHandle *popup);
/* Cancels the popups at the mouse whose regions belong to the screen: once it is taken off the
 * window they are never drawn again, yet their handlers would take every event. */
void uiPopupsCloseInScreen(bContext *C, struct wmWindow *win, struct bScreen *screen);
/* Interface start-up (the icons; needs a current GL context), after the preferences are read
 * (patching, then the styles), and shutdown (frees the icons). */
void UI_startup(void);
void UI_preferences_loaded(void);
/* Makes the window manager run UI_preferences_loaded whenever it has read preferences, the first
 * start-up read included (call before WM_startup); a read without any theme first gets the
 * built-in one, so that nothing draws in the error colour. */
void UI_preferences_read_hook_install(void);
void UI_shutdown(void);

/* Button definition: every member returns the new button (already in the block and with its
 * text), or null for data-type bits without data, a bad bit mask, or data-type bits on a
 * property or operator button. */
uiBut *uiButDefine(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                   short w, short h, void *data, float min, float max, float extra1,
                   float extra2, const char *tip);
uiBut *uiButDefineFloat(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                        short w, short h, float *data, float min, float max, float extra1,
                        float extra2, const char *tip);
uiBut *uiButDefineInt(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                      short w, short h, int *data, float min, float max, float extra1,
                      float extra2, const char *tip);
uiBut *uiButDefineShort(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                        short w, short h, short *data, float min, float max, float extra1,
                        float extra2, const char *tip);
uiBut *uiButDefineChar(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                       short w, short h, char *data, float min, float max, float extra1,
                       float extra2, const char *tip);
uiBut *uiButDefineBitInt(uiBlock *block, int type, int bit, int retvalue, const char *label,
                         int x, int y, short w, short h, int *data, float min, float max,
                         float extra1, float extra2, const char *tip);
uiBut *uiButDefineBitShort(uiBlock *block, int type, int bit, int retvalue, const char *label,
                           int x, int y, short w, short h, short *data, float min, float max,
                           float extra1, float extra2, const char *tip);
uiBut *uiButDefineR(uiBlock *block, int type, int retvalue, const char *label, int x, int y,
                    short w, short h, PointerRNA *ptr, const char *propname, int index,
                    float min, float max, float extra1, float extra2, const char *tip);
uiBut *uiButDefineOperator(uiBlock *block, int type, const char *opname, int op_context,
                           const char *label, int x, int y, short w, short h, const char *tip);
uiBut *uiButDefineIcon(uiBlock *block, int type, int retvalue, int icon, int x, int y, short w,
                       short h, void *data, float min, float max, float extra1, float extra2,
                       const char *tip);
uiBut *uiButDefineIconBitShort(uiBlock *block, int type, int bit, int retvalue, int icon, int x,
                               int y, short w, short h, short *data, float min, float max,
                               float extra1, float extra2, const char *tip);
uiBut *uiButDefineIconR(uiBlock *block, int type, int retvalue, int icon, int x, int y, short w,
                        short h, PointerRNA *ptr, const char *propname, int index, float min,
                        float max, float extra1, float extra2, const char *tip);
uiBut *uiButDefineIconText(uiBlock *block, int type, int retvalue, int icon, const char *label,
                           int x, int y, short w, short h, void *data, float min, float max,
                           float extra1, float extra2, const char *tip);
uiBut *uiButDefineIconTextR(uiBlock *block, int type, int retvalue, int icon, const char *label,
                            int x, int y, short w, short h, PointerRNA *ptr,
                            const char *propname, int index, float min, float max,
                            float extra1, float extra2, const char *tip);
uiBut *uiButDefineIconOperator(uiBlock *block, int type, const char *opname, int op_context,
                               int icon, int x, int y, short w, short h, const char *tip);
uiBut *uiButDefineIconTextOperator(uiBlock *block, int type, const char *opname,
                                   int op_context, int icon, const char *label, int x, int y,
                                   short w, short h, const char *tip);
uiBut *uiButDefineBlock(uiBlock *block, uiBlockCreateFunc func, void *arg, const char *label,
                        int x, int y, short w, short h, const char *tip);
uiBut *uiButDefinePulldown(uiBlock *block, uiBlockCreateFunc func, void *arg, const char *label,
                           int x, int y, short w, short h, const char *tip);
uiBut *uiButDefineMenu(uiBlock *block, uiMenuCreateFunc func, void *arg, const char *label,
                       int x, int y, short w, short h, const char *tip);
uiBut *uiButDefineKeyEvent(uiBlock *block, int retvalue, const char *label, int x, int y,
                           short w, short h, short *data, const char *tip);
uiBut *uiButDefineSearch(uiBlock *block, char *buffer, int retvalue, int icon, int maxlen,
                         int x, int y, short w, short h, float extra1, float extra2,
                         const char *tip);
uiBut *uiButDefineIconFloat(uiBlock *block, int type, int retvalue, int icon, int x, int y,
                            short w, short h, float *data, float min, float max, float extra1,
                            float extra2, const char *tip);
uiBut *uiButDefineIconShort(uiBlock *block, int type, int retvalue, int icon, int x, int y,
                            short w, short h, short *data, float min, float max, float extra1,
                            float extra2, const char *tip);
uiBut *uiButDefineIconBitInt(uiBlock *block, int type, int bit, int retvalue, int icon, int x,
                             int y, short w, short h, int *data, float min, float max,
                             float extra1, float extra2, const char *tip);
uiBut *uiButDefineIconBitChar(uiBlock *block, int type, int bit, int retvalue, int icon, int x,
                              int y, short w, short h, char *data, float min, float max,
                              float extra1, float extra2, const char *tip);
uiBut *uiButDefineIconTextFloat(uiBlock *block, int type, int retvalue, int icon,
                                const char *label, int x, int y, short w, short h, float *data,
                                float min, float max, float extra1, float extra2,
                                const char *tip);
uiBut *uiButDefineIconTextShort(uiBlock *block, int type, int retvalue, int icon,
                                const char *label, int x, int y, short w, short h, short *data,
                                float min, float max, float extra1, float extra2,
                                const char *tip);
uiBut *uiButDefineIconTextChar(uiBlock *block, int type, int retvalue, int icon,
                               const char *label, int x, int y, short w, short h, char *data,
                               float min, float max, float extra1, float extra2,
                               const char *tip);
/* A data-block name field: applying its text calls func (context, text, slot); a nonzero
 * idcode completes names from the data blocks of that kind. */
uiBut *uiButDefineIDPointer(uiBlock *block, uiIDPointerFunc func, short idcode, int retvalue,
                            const char *label, int x, int y, short w, short h, ID **slot,
                            const char *tip);
/* argN: a guarded block the button takes over (freed with it). */
uiBut *uiButDefineBlockN(uiBlock *block, uiBlockCreateFunc func, void *argN, const char *label,
                         int x, int y, short w, short h, const char *tip);
uiBut *uiButDefineIconBlock(uiBlock *block, uiBlockCreateFunc func, void *arg, int retvalue,
                            int icon, int x, int y, short w, short h, const char *tip);
uiBut *uiButDefineIconTextMenu(uiBlock *block, uiMenuCreateFunc func, void *arg, int icon,
                               const char *label, int x, int y, short w, short h,
                               const char *tip);
uiBut *uiButDefineIconMenu(uiBlock *block, uiMenuCreateFunc func, void *arg, int icon, int x,
                           int y, short w, short h, const char *tip);

/* Name completion: the common prefix of the offered names that start with start (at most
 * maxlen - 1 characters). End writes it into out (start itself when nothing matched and out
 * is another buffer) and frees the state. */
struct AutoComplete;
AutoComplete *uiAutocompleteBegin(const char *start, int maxlen);
void uiAutocompleteName(AutoComplete *state, const char *name);
void uiAutocompleteEnd(AutoComplete *state, char *out);
/* Completes text (at least 22 bytes) from the names of the data blocks of idcode. */
void ui_idname_autocomplete(bContext *C, char *text, int idcode);

/* The bit index of a one-bit mask; -1 for 0 or several bits. */
int ui_bit_index_of_mask(unsigned int mask);

/* Values and display. */
double ui_but_get_value(uiBut *but);
void ui_but_set_value(uiBut *but, double value);
void ui_get_but_vectorf(uiBut *but, float vec[3]);
void ui_set_but_vectorf(uiBut *but, const float vec[3]);
int ui_but_is_float(const uiBut *but);
int ui_but_is_unit(const uiBut *but);
double ui_but_unit_scale(const uiBut *but, double value);
double ui_but_unit_step(const uiBut *but, double value, double step);
void ui_but_unit_string(const uiBut *but, char *buf, int len, double value, bool pad);
void ui_but_get_string(uiBut *but, char *buf, int maxlen);
/* 1 when the text was taken, 0 when it is refused (the value then stays). */
int ui_but_set_string(bContext *C, uiBut *but, const char *text);
int ui_but_string_maxlen(const uiBut *but);
void ui_but_update_select(uiBut *but);
void ui_but_soft_range_update(uiBut *but, double value);
void ui_but_update(uiBut *but);
void ui_but_reset_default(bContext *C, uiBut *but);
float uiSnapValueByModifiers(int shift, int ctrl, float value, float step0, float step1,
                             float step2, int invert);

/* Animation state of property buttons. */
void ui_but_anim_state_update(uiBut *but, float frame);
/* 1 and the scripted driver expression in buf when the property has one, else 0. */
int ui_but_driver_expression_get(uiBut *but, char *buf, int maxlen);
int ui_but_driver_expression_set(uiBut *but, const char *text);
void ui_but_autokey(bContext *C, uiBut *but, struct Scene *scene, float frame);
void uiContextActiveButtonProperty(const bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop,
                                   int *r_index);
int ui_but_anim_keyframe_insert(bContext *C);
int ui_but_anim_keyframe_delete(bContext *C);
int ui_but_anim_driver_add(bContext *C);
int ui_but_anim_driver_remove(bContext *C);
int ui_but_anim_keyingset_add(bContext *C);
int ui_but_anim_keyingset_remove(bContext *C);

/* Finishing, alignment, placement, coordinates and drawing. */
void uiBlockFinish(const bContext *C, uiBlock *block);
/* Finishes the block first when needed; widgets and panels draw through UI_hooks. */
void uiBlockDrawButtons(const bContext *C, uiBlock *block);
void ui_block_align_all(uiBlock *block);
int ui_but_joins_alignment(const uiBut *but);
void ui_block_bounds_calc(uiBlock *block);
void ui_block_text_bounds(uiBlock *block, int x);
void ui_block_popup_bounds(const bContext *C, uiBlock *block, int kind);
void ui_block_centre(const bContext *C, uiBlock *block);
void ui_block_offset_by(uiBlock *block, int dx, int dy);
void ui_block_flip_order(uiBlock *block);
int ui_but_matches_previous(const uiBut *but, const uiBut *old);
/* Pixel rectangle in the region of but, or of the block's bounds when but is null. */
void ui_but_pixel_rect(const ARegion *region, const uiBlock *block, const uiBut *but,
                       rcti *rect);
void ui_block_to_window_coords(const ARegion *region, const uiBlock *block, float *x, float *y);
void ui_window_to_block_coords(const ARegion *region, const uiBlock *block, float *x, float *y);
void ui_window_to_block_int(const ARegion *region, const uiBlock *block, int *x, int *y);
void ui_window_to_region_coords(const ARegion *region, int *x, int *y);
int ui_fontstyle_scale_for_aspect(int points, float aspect);

/* Button handling: the region handler (install it on every region's handlers), activation,
 * states, and the queries of the active button. */
struct uiHandleButtonData;
struct wmEvent;
void uiRegionEventHandlerInstall(ListBase *handlers);
int uiRegionEventHandler(bContext *C, const wmEvent *event, void *userdata);
void uiButActivate(bContext *C, ARegion *region, uiBut *but, int kind);
void uiButActivateReplacing(bContext *C, ARegion *region, uiBut *but, int kind);
int uiButActivateOpen(bContext *C, ARegion *region, uiBut *but);
void uiButSetHandleState(bContext *C, uiBut *but, int state);
int uiButProcessEvent(bContext *C, const wmEvent *event, uiBut *but);
int uiButDispatchEvent(bContext *C, const wmEvent *event, uiBlock *block, uiBut *but);
uiBut *uiRegionActiveButton(ARegion *region);
/* Without an active button: a pointer move over a button activates it. */
int uiButHoverCheck(bContext *C, ARegion *region, const wmEvent *event);
int uiRegionHasActiveButton(ARegion *region);
int uiContextActiveIsTextField(const bContext *C);
int uiRegionContainsMouse(ARegion *region, int x, int y);
int uiButContainsMouse(ARegion *region, uiBut *but, int x, int y);
uiBut *uiRegionButtonAtMouse(ARegion *region, int x, int y);
int uiRegionFindButton(ARegion *region, const uiBut *but);
/* The first button of the context region's blocks, in order, that match accepts; null without
 * a region or a match. */
uiBut *uiContextRegionFindButton(const bContext *C, bool (*match)(const uiBut *but));
uiBut *uiButPrevSelectable(uiBut *but);
uiBut *uiButNextSelectable(uiBut *but);
uiBut *uiBlockFirstSelectable(uiBlock *block);
uiBut *uiBlockLastSelectable(uiBlock *block);
/* The next / previous editable field of the block, wrapping round; null when none. */
uiBut *uiTextEditNextField(uiBlock *block, uiBut *but);
uiBut *uiTextEditPrevField(uiBlock *block, uiBut *but);

/* Applying edits and the after-function queue. */
void uiButDeactivate(bContext *C, uiBut *but, uiHandleButtonData *data, bool request_mousemove);
/* The same for a button whose block is being freed: its data may be gone (an undo read a new
 * document), so the button is not refreshed from it. */
void uiButDeactivateFreed(bContext *C, uiBut *but, uiHandleButtonData *data);
void uiButApply(bContext *C, uiBlock *block, uiBut *but, uiHandleButtonData *data, int live);
void uiButApplyLive(bContext *C, uiBlock *block, uiBut *but, uiHandleButtonData *data);
/* Takes the result of the active button's open popup; 0 when it has none. */
int uiButTakePopupResult(bContext *C, const wmEvent *event, uiBut *but);
void uiButQueueCallbacks(bContext *C, uiBut *but);
void uiButQueueUndo(bContext *C, uiBut *but);
void uiRunQueuedCallbacks(bContext *C);
/* Frees queued and running callback records with what they own; at the program's end. */
void uiQueuedCallbacksFree(void);

/* The entries the screen code calls (its toolkit slots), filled at start-up. */
void UI_region_blocks_free(const bContext *C, ARegion *region);
void UI_region_blocks_free_inactive(const bContext *C, ARegion *region);
void UI_region_handlers_add(ListBase *handlers);
uiBlock *UI_block_begin(const bContext *C, ARegion *region, const char *name);
void UI_block_emboss_set(uiBlock *block, bool on);
void UI_icon_toggle_add(uiBlock *block, int bit, int icon, int x, int y, int w, int h,
                        short *value, const char *tip);
