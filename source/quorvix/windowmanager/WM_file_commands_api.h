/* Document and window commands: the file-browser property set, the generic file-browser
 * invoke, saving, COLLADA exchange, the splash screen and the operator search. Main thread
 * only. */
#pragma once

struct Scene;
struct StructRNA;
struct bContext;
struct wmEvent;
struct wmOperator;
struct wmOperatorType;

/* Filter bits of the file browser. */
enum {
  WM_FILTER_QUORVIX = 4,
  WM_FILTER_IMAGE = 16,
  WM_FILTER_MOVIE = 32,
  WM_FILTER_PYTHON = 64,
  WM_FILTER_FONT = 128,
  WM_FILTER_SOUND = 256,
  WM_FILTER_TEXT = 512,
  WM_FILTER_FOLDER = 2048,
  WM_FILTER_BTX = 4096,
  WM_FILTER_COLLADA = 8192,
};

/* "path", "filename", "directory", "check_existing" (when asked), the filters and "filemode". */
void WM_op_props_define_filebrowser(wmOperatorType *type, int filter, int mode,
                                    bool check_existing);
/* Runs exec when "path" is set, otherwise opens the file browser (running modal). */
int WM_operator_invoke_filebrowser(bContext *C, wmOperator *op, const wmEvent *event);
/* The current document path with its file name replaced by "untitled.quorv" when the document
 * was never saved (out holds 256 bytes). */
void wm_untitled_path(char *out);

/* "OperatorFileListElement": one chosen file ("name") of a "files" collection, defined once. */
StructRNA *WM_file_list_element_struct(void);

struct MenuType;

/* What the splash block shows besides its image and links. */
struct WM_SplashContents {
  const char *recent[5]; /* the first recent files, full paths */
  int recent_count;
  MenuType *menu;    /* "USERPREF_MT_splash" when registered, drawn into the block's layout */
  char version[16];  /* "2.52.5", right-aligned at x 494, y 258 */
  char revision[64]; /* the build revision, below the version */
};

/* The build revision the splash shows; the program sets it at start-up. */
extern const char *WM_build_revision;

/* COLLADA exchange and the toolkit's popups; null slots do nothing. */
struct WM_FileCommandHooks {
  /* COLLADA: writes the scene to path / reads path into the context; false on failure. */
  bool (*collada_export)(Scene *scene, const char *path);
  bool (*collada_import)(bContext *C, const char *path);
  /* Interface toolkit: asks "Save Over" for an existing path before op's exec runs. */
  void (*overwrite_confirm)(bContext *C, wmOperator *op, const char *path);
  /* Interface toolkit: the splash block. */
  void (*splash_open)(bContext *C, const WM_SplashContents *contents);
};
extern WM_FileCommandHooks WM_file_command_hooks;

void WM_OT_window_duplicate(wmOperatorType *ot);
void WM_OT_read_homefile(wmOperatorType *ot);
void WM_OT_save_homefile(wmOperatorType *ot);
void WM_OT_window_fullscreen_toggle(wmOperatorType *ot);
void WM_OT_exit_quorvix(wmOperatorType *ot);
void WM_OT_open_mainfile(wmOperatorType *ot);
void WM_OT_link_append(wmOperatorType *ot);
void WM_OT_recover_last_session(wmOperatorType *ot);
void WM_OT_recover_auto_save(wmOperatorType *ot);
void WM_OT_save_as_mainfile(wmOperatorType *ot);
void WM_OT_save_mainfile(wmOperatorType *ot);
void WM_OT_splash(wmOperatorType *ot);
void WM_OT_search_menu(wmOperatorType *ot);
void WM_OT_collada_export(wmOperatorType *ot);
void WM_OT_collada_import(wmOperatorType *ot);
