#pragma once
/* The text editor space: its space data, listener, context member, drop poll and the
 * properties region. */

struct ARegion;
struct ScrArea;
struct SpaceLink;
struct SpaceText;
struct Text;
struct bContext;
struct wmDragData;
struct wmEvent;
struct wmNoticeEntry;
struct wmKeyConfig;
struct ContextDataResult;

SpaceLink *text_space_new(const bContext *C);
/* The space only points at its text; freeing it never frees the text. */
void text_space_free(SpaceLink *sl);
void text_space_listener(ScrArea *area, wmNoticeEntry *note);
int text_space_context(const bContext *C, const char *member, ContextDataResult *result);
/* A dragged file path without an icon, or with the blank file icon. */
bool text_drop_poll(bContext *C, wmDragData *drag, const wmEvent *event);
/* The area's properties region, created hidden after the first header; null without either. */
ARegion *text_properties_region_ensure(ScrArea *area);

/* Drops the cached colouring of every line so the next draw formats them again. */
void text_free_formats(Text *text);

/* A text editor space showing text shows none afterwards (the text is being unlinked). */
void text_space_clear_text(SpaceLink *space, Text *text);
/* The global undo (1) and redo (-1) inside a text editor: the edit text's own history. */
void ED_text_undo_step(bContext *C, int step);
/* The text editor space type, with its three region types (once at start-up). */
void ED_spacetype_text(void);
void text_space_operatortypes(void);
/* Keymap "Text"; the middle-mouse paste item follows the preference at the time it is built. */
void text_space_keymap(wmKeyConfig *keyconf);
void text_space_dropboxes(void);

/* Fills the kernel's and the window manager's slots that wait for the text editor. */
void ED_text_hooks_install(void);
