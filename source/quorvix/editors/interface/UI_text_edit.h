/* Editing text in place in text, data-block name and search fields (and number fields asked to
 * take a typed value): cursor, selection, word jumps, deletion, clipboard, completion and
 * tabbing on to the next field. Works on the active button's handling record. */
#pragma once

struct bContext;
struct uiBut;
struct uiHandleButtonData;
struct wmEvent;

void uiTextEditStart(uiHandleButtonData *data, uiBut *but, bContext *C);
void uiTextEditStop(uiHandleButtonData *data, uiBut *but, bContext *C);
int uiHandleTextButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C);
int uiTextEditEvent(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event);
int uiTextSelectEvent(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event);

/* Each returns 1 when the text changed. */
int uiTextInsertChar(uiBut *but, uiHandleButtonData *data, char c);
/* Inserts the n bytes of one UTF-8 character (or of any text) whole, over the selection; 0 when
 * they do not fit. */
int uiTextInsertText(uiBut *but, uiHandleButtonData *data, const char *text, int n);
/* direction 1 forward, -1 backward; all: the whole text. */
int uiTextErase(uiBut *but, uiHandleButtonData *data, int direction, int all);
int uiTextEraseSelection(uiBut *but, uiHandleButtonData *data);
enum { TEXT_PASTE = 0, TEXT_COPY = 1, TEXT_CUT = 2 };
int uiTextClipboard(uiBut *but, uiHandleButtonData *data, int mode);
/* Pastes clip up to its first line break and at most 399 characters, as far as room allows. */
int uiTextPaste(uiBut *but, uiHandleButtonData *data, const char *clip);
int uiTextComplete(bContext *C, uiBut *but, uiHandleButtonData *data);

/* direction 1 right, -1 left. */
void uiTextMoveCursor(uiBut *but, uiHandleButtonData *data, int direction, int select, int jump);
/* to_end 1 end, 0 start. */
void uiTextJumpEnd(uiBut *but, uiHandleButtonData *data, int to_end, int select);
/* x in block coordinates. */
void uiTextSetCursorFromX(uiBut *but, uiHandleButtonData *data, int x);
void uiTextSelectToX(uiBut *but, uiHandleButtonData *data, int x);
/* Whether c stops a ctrl word jump. */
int uiTextIsDelimiter(char c);
