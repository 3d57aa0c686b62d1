/* What the window-manager, event, keymap and screen definitions need of the window manager and
 * the screen editor, as hook slots those modules fill at start-up. Main thread only. */
#pragma once

struct ARegion;
struct PointerRNA;
struct ReportList;
struct ScrArea;
struct bContext;
struct uiLayout;
struct wmKeyConfig;
struct wmKeyMap;
struct wmKeyMapItem;
struct wmWindowManager;

/* The event fields scripts read, in the order the window manager answers them. */
enum RNA_EventField {
  RNA_EVENT_TYPE = 0,
  RNA_EVENT_VALUE,
  RNA_EVENT_ASCII,
  RNA_EVENT_SHIFT,
  RNA_EVENT_CTRL,
  RNA_EVENT_ALT,
  RNA_EVENT_OSKEY,
  RNA_EVENT_MOUSE_X,
  RNA_EVENT_MOUSE_Y,
  RNA_EVENT_MOUSE_REGION_X,
  RNA_EVENT_MOUSE_REGION_Y,
  RNA_EVENT_MOUSE_PREV_X,
  RNA_EVENT_MOUSE_PREV_Y,
};

struct RNA_WindowHooks {
  /* One field of an event record (RNA_EventField); 0 for a field it does not know. */
  int (*event_field)(const void *event, int field);
  /* An operator's report list (null when it has none) and the layout its draw fills. */
  ReportList *(*operator_reports)(void *op);
  uiLayout *(*operator_layout)(void *op);
  /* A macro step's input properties: its operator type's property struct over the step's
   * group; an empty pointer when no operator type has the step's identifier. */
  PointerRNA (*macro_step_properties)(void *step);
  /* The window manager's calls on a running operator in the context's window: the file
   * selector, a modal handler (false when none was added), the redo popup after exec, the
   * properties dialog, the search over its enum property and the properties popup. */
  void (*fileselect_add)(bContext *C, void *op);
  bool (*modal_handler_add)(bContext *C, void *op);
  int (*props_popup)(bContext *C, void *op, const void *event);
  int (*props_dialog)(bContext *C, void *op, int width, int height);
  void (*search_popup)(bContext *C, void *op);
  int (*ui_popup)(bContext *C, void *op, int width, int height);
  /* Key configurations: a new user-defined one appended to the window manager's, and removing
   * one with all its keymaps. */
  wmKeyConfig *(*keyconfig_add)(wmWindowManager *wm, const char *name);
  void (*keyconfig_remove)(wmWindowManager *wm, wmKeyConfig *keyconf);
  /* The modal keymap of the operator type named idname (either form); null when it has none,
   * a message when no operator type has that identifier. */
  wmKeyMap *(*operator_modal_keymap)(const char *idname);
  /* The keymap in force for keymap (user-defined, else the active configuration's, else the
   * default one's), and restoring one item of a user-defined keymap from its system keymap. */
  wmKeyMap *(*keymap_active)(bContext *C, wmKeyMap *keymap);
  void (*keymap_item_restore)(bContext *C, wmKeyMap *keymap, wmKeyMapItem *kmi);
  /* Screens: shows the editor type in the area (nothing when it already does) and marks every
   * region of the area for redraw. */
  void (*area_space_switch)(bContext *C, ScrArea *area, int type);
  void (*area_redraw_tag)(ScrArea *area);
  /* Window manager: queues a notifier for the context's window (WM_notifier_add). Unset: the
   * notifier is queued without a window. */
  void (*notifier_add)(bContext *C, unsigned int type, void *reference);
};

extern RNA_WindowHooks RNA_window_hooks;
