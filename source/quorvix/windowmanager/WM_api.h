/* The window manager's life cycle: start-up of the modules it needs, the window manager of the
 * current document kept consistent with its windows, the default key configuration, the main
 * loop, the registry of menu types and the ordered shutdown of the program. Main thread only. */
#pragma once

#include "QKE_screen.h"

struct ListBase;
struct bContext;
struct wmOperator;
struct wmWindowManager;
struct uiLayout;
struct Menu;



#define WM_RECENT_FILES_NAME ".Qlog"

/* Reads the recent-files list from ".Qlog" in the user folder, at most the preferences'
 * recent_files entries of existing files; the first becomes the current document path, which is
 * "<user folder>/untitled.quorv" when there is none. A missing file gives an empty list. */
void wm_recent_files_load(void);
/* Frees the list. */
void wm_recent_files_free(void);

/* Starts every module the window manager needs (the window system only in interactive mode),
 * then reads the start-up document into C. */
void WM_startup(bContext *C, int argc, const char **argv);
/* Fills the kernel's GPU frees and the data-access layer's GL calls; before the command line is
 * read. */
void WM_gpu_hooks_install(void);
/* Starts the GPU layer once a GL context is current (once); frees its textures, shaders and
 * buffers at exit. */
void wm_gpu_start(void);
void wm_gpu_release(void);
/* Ends jobs, frees every module in order, reports leaked guarded blocks, prints
 * "\nQuorvix quit\n" and ends the process: status 1 when the break flag is 1 or something the
 * command line asked for could not be done (WM_exit_failure_set), else 0. C may be null. */
[[noreturn]] void WM_shutdown(bContext *C);
/* Polls events, handles them, dispatches notifiers and draws, for ever. */
[[noreturn]] void WM_run_loop(bContext *C);

/* Gives C the first window manager of its main database when it has none; in interactive mode
 * then sets up its key maps, OS windows and screens once. Cheap when all is in place. */
void WM_manager_ensure(bContext *C);
/* Creates the default key configuration "Quorvix" when missing; fills the key maps once
 * scripting is ready. */
void WM_keyconfig_setup(bContext *C);
/* Creates a window manager "WinMan" with one window showing the context's screen and makes it
 * the context's. Null when out of memory. */
wmWindowManager *wm_manager_create_default(bContext *C);
/* Frees wm's window blocks (nothing they hold), paint cursors and reports. */
void wm_manager_blocks_free(wmWindowManager *wm);
/* Releases what wm holds (windows, operators, key configurations, queues, reports), not the
 * block itself; clears it in C when it is C's. C may be null. */
void wm_manager_release(bContext *C, wmWindowManager *wm);
/* Releases, unlinks and frees every window manager of list. */
void wm_manager_release_all(bContext *C, ListBase *list);
/* Zeroes the position and size of every window, so they open at the default size. */
void wm_window_sizes_reset(bContext *C);

/* Processes pending OS events and fires due timers; sleeps 5 ms when neither gave anything. */
void wm_events_poll(bContext *C);
/* Processes and dispatches pending OS events, no timers and no sleep. */
void wm_events_poll_nowait(bContext *C);
/* The kernel's break test: at most every 0.05 s lets pending OS events through. */
void wm_break_test_poll(void);

/* Calls the splash operator on the first window unless the preferences turn it off. */
void wm_splash_show(bContext *C);
/* Starts the document's game from the first window. */
void wm_game_autostart(bContext *C);

/* Reads the user's start-up document (".Q25.quorv" in the user folder) when there is one and
 * op's "factory" is not set, else the default document built into the program, as the current
 * document; a document without a screen gets a default window layout. op may be null.
 * OPERATOR_FINISHED, or OPERATOR_CANCELLED (printed) when neither could be read. */
int WM_startup_document_load(bContext *C, wmOperator *op);
/* Writes the current session as the user's start-up document (a temporary window shown in C is
 * closed first); no backups, the recent files stay. OPERATOR_FINISHED, or OPERATOR_CANCELLED
 * after an error in op's reports. */
int WM_startup_document_save_exec(bContext *C, wmOperator *op);

/* The first registered menu type called idname, or null; an empty or null idname gives null
 * silently, an unknown one prints "search for unknown menutype %s\n" unless quiet. */
MenuType *WM_menu_type_lookup(const char *idname, int quiet);
/* Appends mt (the registry owns it from now on); returns 1. */
int WM_menu_type_add(MenuType *mt);
/* Unlinks and frees mt. */
void WM_menu_type_remove(MenuType *mt);
/* Calls every record's release callback (when set), then unlinks and frees it. */
void WM_menu_type_release_all(void);

/* The first window's position and size from the command line ("-p"). */
struct WM_InitialWindowGeometry {
  int x, y, width, height;
  bool set;
};
extern WM_InitialWindowGeometry WM_initial_window_geometry;
void wm_initial_window_geometry_set(int x, int y, int width, int height);

/* Set when a render, script or document the command line asked for could not be done, so the
 * exit status shows it. */
void WM_exit_failure_set(void);
