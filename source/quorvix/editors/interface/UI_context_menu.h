/* What a hovered button answers besides its editing: the right-click context menu of its
 * property or operator, the shortcut popups of its operator, and copy and paste of its value
 * through the system clipboard as text. */
#pragma once

struct bContext;
struct uiBut;
struct uiHandleButtonData;

/* 1 when a menu opened; 0 for a button with neither property nor operator. */
int uiButContextMenu(bContext *C, uiBut *but);
/* mode 'c' copies the button's value to the clipboard, 'v' pastes the clipboard into it. */
void uiButClipboardExchange(bContext *C, uiBut *but, uiHandleButtonData *data, char mode);
/* Button callbacks of the context menu's shortcut entries (arg1: the button). */
void uiShortcutChangeOpen(bContext *C, void *arg1, void *arg2);
void uiShortcutAddOpen(bContext *C, void *arg1, void *arg2);
void uiShortcutRemove(bContext *C, void *arg1, void *arg2);
/* Keeps a menu item's "label|shortcut" text current with its operator's key binding. */
void uiMenuItemShortcutUpdate(bContext *C, uiBut *but);
