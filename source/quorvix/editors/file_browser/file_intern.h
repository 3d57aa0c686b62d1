/* What the browser's space type, drawing and operators share. */
#pragma once

struct ARegion;
struct BrowseEntry;
struct FileLayout;
struct ListBase;
struct ScrArea;
struct SpaceFile;
struct SpaceLink;
struct bContext;
struct rcti;
struct wmHandlerEntry;
struct wmEvent;
struct wmKeyConfig;
struct wmWindowManager;

/* Heights and widths of the browser's regions. */
#define FILE_HEADER_HEIGHT 26
#define FILE_BUTTONS_HEIGHT 60
#define FILE_CHANNELS_WIDTH 240

/* Interface icon identifiers of the file types. */
enum {
  FILE_ICON_PARENT = 691,
  FILE_ICON_FOLDER = 693,
  FILE_ICON_BLANK = 694,
  FILE_ICON_DOCUMENT = 695,
  FILE_ICON_IMAGE = 696,
  FILE_ICON_MOVIE = 697,
  FILE_ICON_SCRIPT = 698,
  FILE_ICON_SOUND = 699,
  FILE_ICON_FONT = 700,
};

/* Results of file_select_range. */
#define FILE_SELECT_DIR 1
#define FILE_SELECT_FILE 2

/* ---- space ---- */
SpaceLink *file_space_new(const bContext *C);
void file_space_free(SpaceLink *sl);
/* Hands the list and folder history to a free that runs at the space's next refresh. */
void file_space_undo_release(SpaceLink *sl);
void file_space_refresh(const bContext *C, ScrArea *area);
SpaceLink *file_space_duplicate(SpaceLink *sl);
void file_operator_types(void);
void file_keymap(wmKeyConfig *keyconf);
/* The area's file browser space, or null. */
SpaceFile *file_space_of_area(ScrArea *area);

/* ---- drawing ---- */
int file_type_icon(const BrowseEntry *entry);
/* text cut to max_width pixels measured by width_of, ending in "..." when cut and longer than
 * three characters; out holds 80 bytes. */
void file_text_fit(char *out, const char *text, int max_width, int (*width_of)(const char *));
/* Bytes that are not valid UTF-8 and control bytes become U+FFFD; out holds out_size bytes. */
void file_text_displayable(char *out, int out_size, const char *text);
void file_layout_update(SpaceFile *space, ARegion *region);
void file_draw_list(const bContext *C, ARegion *region);
void file_draw_buttons(const bContext *C, ARegion *region);
/* The buttons region's block, defined but not finished: the folder and file-name fields, the
 * number buttons and the execute and cancel buttons, as far as the width allows. */
struct uiBlock *file_buttons_block(const bContext *C, ARegion *region, SpaceFile *space);
/* Button events of the buttons block. */
#define FILE_BUTTON_FOLDER 0
#define FILE_BUTTON_FILE 1
/* A folder typed into the folder field is entered ('~' is the home folder, empty the root); a
 * pattern typed into the file-name field selects the entries it matches and is cleared. */
void file_buttons_event(bContext *C, void *arg, int event);

/* The operator properties of an operator button, with the group made so that values stick. */
struct PointerRNA *file_button_operator_props(struct uiBut *but);

/* ---- in-place editing ---- */
#define FILE_RENAME_MAX 240
#define FILE_NUMBER_BUTTONS_WIDTH 40
/* What the rename field edits (FILE_RENAME_MAX bytes). */
char *file_rename_buffer();
/* Rename callback of the field: the entry being edited gets the buffer's name on disk, unless
 * a file of that name exists or the name would leave the folder; the list is then read again. */
void file_rename_done(bContext *C, void *arg, char *old_name);
/* Completion of the folder field (sub-folders of the typed folder) and of the file-name field
 * (the visible files); size is the capacity of text. */
void file_complete_folder(bContext *C, char *text, int size);
void file_complete_file(bContext *C, char *text, int size);

/* ---- selection ---- */
/* The list position under region coordinates (x, y). */
int file_position_at(const ARegion *region, int x, int y, const SpaceFile *space, bool clamp);
int file_select_range(SpaceFile *space, const ARegion *region, const rcti *rect, bool select,
                      bool toggle, bool fill);
void file_deselect_all(SpaceFile *space);
bool file_highlight_at(SpaceFile *space, const ARegion *region, int region_x, int region_y);
/* Hands the chosen path to the waiting operator: filename, directory, path, files, dirs. */
void file_operator_fill(SpaceFile *space, struct wmOperator *op);
void file_operators_register(void);
void file_operator_macros_define(void);
void ED_spacetype_file(void);

/* ---- window manager ---- */
int file_browser_handler_call(wmHandlerEntry *handler, bContext *C, ListBase *handlers,
                              wmEvent *event);
void file_browser_exit(bContext *C, ScrArea *area);
/* Stops the list's thumbnail job and empties the list so the next refresh reads params.dir
 * again. C may be null (the job is then looked for in every window manager). */
void file_list_reset(const bContext *C, SpaceFile *space);
