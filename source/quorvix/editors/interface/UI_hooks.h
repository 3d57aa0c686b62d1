/* Entries of the interface toolkit that later toolkit modules and other subsystems fill: the
 * layout engine, the button handling of a button being freed, menu strings, the keyframing
 * layer and the widget and panel drawing. A null slot skips that step (see each slot). */
#pragma once

struct ARegion;
struct ID;
struct Scene;
struct bContext;
struct rcti;
struct uiBlock;
struct uiBut;
struct uiLayout;
struct uiHandleButtonData;
struct wmEvent;
struct uiFontStyle;
struct uiStyle;
struct uiPopupBlockHandle;
struct uiWidgetColors;

struct UI_ToolkitHooks {
  /* Layout engine: adds a button item for but to layout (null: the button stays unplaced). */
  void (*layout_button_item_add)(uiLayout *layout, uiBut *but);
  /* Layout engine: resolves and frees the block's layout roots. */
  void (*layouts_resolve)(uiBlock *block);
  /* Menu strings: writes the name of the item of value into out (len bytes); 0 when none. The
   * value of the next (direction 1) or previous (-1) item of but's menu after its value. */
  int (*menu_string_item_name)(const char *menu, int value, char *out, int len);
  int (*menu_step_value)(uiBut *but, int direction);
  /* Keyframing layer: may automatic keying key id at frame; the keying flags of the scene;
   * inserts a key (1 done). Null: automatic keying keys nothing. */
  int (*autokey_allowed)(Scene *scene, ID *id, float frame);
  int (*autokey_flags)(Scene *scene);
  int (*keyframe_insert)(ID *id, const char *group, const char *rna_path, int index,
                         float frame, int flags);
  /* Widget layer: draws one button in its pixel rectangle with a style whose font sizes are
   * already scaled for the block's zoom (null: nothing drawn). */
  void (*widget_draw)(const bContext *C, ARegion *region, const uiStyle *style, uiBut *but,
                      const rcti *rect);
  /* Widget layer: the menu background of a menu block; panels: a panel's back and header. */
  void (*menu_back_draw)(const uiStyle *style, uiBlock *block, const rcti *rect);
  /* Widget layer: the curve of a link line from (xmin, ymin) to (xmax, ymax) of rect. */
  void (*link_curve_draw)(const rcti *rect);
  void (*panel_draw)(const bContext *C, ARegion *region, uiBlock *block, const rcti *rect);
  /* Buttons the widget layer leaves to later parts, each given the theme's regular colour set
   * (null: not drawn): colour-picker squares, strips and wheels; colour bands, normals, curves
   * and images; histograms, waveforms and vector scopes. */
  void (*color_picker_draw)(uiBut *but, const uiWidgetColors *colors, const rcti *rect);
  void (*special_button_draw)(ARegion *region, uiBut *but, const uiWidgetColors *colors,
                              const rcti *rect);
  void (*scope_draw)(ARegion *region, uiBut *but, const uiWidgetColors *colors, const rcti *rect);
  /* Font styles: width in pixels of text in the current style's widget font. */
  int (*text_width)(const char *text);

  /* Button handling of later toolkit parts; each returns 1 when it consumed the event. A null
   * handler passes the event on (the button type then does nothing). */
  int (*panel_event)(bContext *C, ARegion *region, const wmEvent *event);
  int (*text_handler)(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event);
  void (*text_edit_begin)(bContext *C, uiBut *but, uiHandleButtonData *data);
  void (*text_edit_end)(bContext *C, uiBut *but, uiHandleButtonData *data);
  /* Number dragging: begins and ends the drag of a button entering / leaving its drag state. */
  void (*drag_edit_start)(uiHandleButtonData *data, uiBut *but);
  void (*drag_edit_stop)(uiHandleButtonData *data, uiBut *but);
  /* Popups: opens the button's popup (storing its handle in data->submenu) / closes it; runs
   * the open popups (1: consumed); remembers a menu's last choice. */
  void (*popup_open)(bContext *C, uiBut *but, uiHandleButtonData *data);
  void (*popup_close)(bContext *C, uiBut *but, uiHandleButtonData *data);
  int (*popup_nested_event)(bContext *C, const wmEvent *event, uiBut *but,
                            uiHandleButtonData *data);
  void (*popup_choice_remember)(bContext *C, uiBlock *block, uiBut *but);
  /* The window handler of a popup opened without a button and its remove callback (frees the
   * popup and runs the after-functions). A null handler passes the event on. */
  int (*popup_event_handler)(bContext *C, const wmEvent *event, uiPopupBlockHandle *handle);
  void (*popup_event_handler_remove)(bContext *C, uiPopupBlockHandle *handle);
  /* Search boxes of search fields (null: a search field edits as a plain text field). Opens
   * the popup of but; refills it (reset: the active item is chosen afresh); whether the event's
   * pointer lies in its item area; hands it a pointer or wheel event; steps its active item
   * (scrolling refills it from but); writes its active item into text (capacity bytes) and
   * but's chosen item pointer; frees it; completes text from its items
   * (1 when text changed). */
  ARegion *(*search_popup_open)(bContext *C, ARegion *region, uiBut *but);
  void (*search_popup_update)(bContext *C, ARegion *popup, uiBut *but, int reset);
  int (*search_popup_inside)(ARegion *popup, const wmEvent *event);
  void (*search_popup_event)(bContext *C, ARegion *popup, uiBut *but, const wmEvent *event);
  void (*search_popup_step)(bContext *C, ARegion *popup, uiBut *but, int direction);
  void (*search_popup_accept)(ARegion *popup, uiBut *but, char *text, int capacity);
  void (*search_popup_free)(bContext *C, ARegion *popup);
  int (*search_complete)(bContext *C, uiBut *but, char *text);
  /* Adds an item to the search items being filled; 0 when they are full. */
  int (*search_item_add)(void *items, const char *name, void *poin, int icon);
  /* Context menu of a button (1 when one opened); copy (paste 0) or paste (1) of its value. */
  int (*context_menu)(bContext *C, uiBut *but);
  void (*copy_paste)(bContext *C, uiBut *but, uiHandleButtonData *data, int paste);
  /* Animation editing: whether a copied driver can be pasted (null: never). */
  int (*driver_paste_available)(bContext *C);
  /* Tooltips: opens the tooltip region of but; frees one. */
  ARegion *(*tooltip_create)(bContext *C, ARegion *region, uiBut *but);
  void (*tooltip_free)(bContext *C, ARegion *tooltip);

  /* Preferences: patches the preferences and themes of older versions after they are read. */
  void (*preferences_patch)(void);
  /* Scripting layer: evaluates a typed number as an expression; 0 and the value, or -1 (the
   * error goes to the window manager's reports). Null: only plain numbers are taken. */
  int (*script_expression_eval)(bContext *C, const char *expression, double *r_value);
};
extern UI_ToolkitHooks UI_hooks;
