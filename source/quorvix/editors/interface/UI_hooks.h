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
struct uiFontStyle;

struct UI_ToolkitHooks {
  /* Layout engine: adds a button item for but to layout (null: the button stays unplaced). */
  void (*layout_button_item_add)(uiLayout *layout, uiBut *but);
  /* Button handling: ends the handling of a button being freed and frees its record. */
  void (*button_handling_end)(const bContext *C, uiBut *but);
  /* Layout engine: resolves and frees the block's layout roots. */
  void (*layouts_resolve)(uiBlock *block);
  /* Menu strings: writes the name of the item of value into out (len bytes); 0 when none. */
  int (*menu_string_item_name)(const char *menu, int value, char *out, int len);
  /* Keyframing layer: may automatic keying key id at frame; the keying flags of the scene;
   * inserts a key (1 done). Null: automatic keying keys nothing. */
  int (*autokey_allowed)(Scene *scene, ID *id, float frame);
  int (*autokey_flags)(Scene *scene);
  int (*keyframe_insert)(ID *id, const char *group, const char *rna_path, int index,
                         float frame, int flags);
  /* Widget layer: draws one button in its pixel rectangle (null: nothing drawn). */
  void (*widget_draw)(const bContext *C, uiBut *but, const rcti *rect);
  /* Widget layer: the menu background of a menu block; panels: a panel's back and header. */
  void (*menu_back_draw)(const bContext *C, uiBlock *block, const rcti *rect);
  void (*panel_draw)(const bContext *C, ARegion *region, uiBlock *block, const rcti *rect);
  /* Font styles: width in pixels of text in the current style's widget font. */
  int (*text_width)(const char *text);
};
extern UI_ToolkitHooks UI_hooks;
