/* Copy and paste of a hovered button's value through the system clipboard as text. */
#pragma once

struct bContext;
struct uiBut;
struct uiHandleButtonData;

/* mode 'c' copies the button's value to the clipboard, 'v' pastes the clipboard into it. */
void uiButClipboardExchange(bContext *C, uiBut *but, uiHandleButtonData *data, char mode);
void UI_clipboard_hooks_install(void);
