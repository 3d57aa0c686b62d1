/* Shared by the window manager's own files. */
#pragma once

#include "WM_api.h"

struct Main;
struct Scene;
struct bScreen;

#define WM_SPACE_TYPE_COUNT 20 /* space types 0..19 */

/* The start-up document built into the program (8-byte aligned). */
extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

/* A new screen called name in main showing scene (may be null), with the default layout: info
 * strip, 3D view, outliner, properties and timeline. Null when main is null or out of memory. */
bScreen *wm_screen_default_create(Main *main, const char *name, Scene *scene);
/* Registers a placeholder editor for every space type 0..19 that no editor registered: it
 * frees what the stored editor data owns and nothing else. */
void wm_placeholder_spacetypes_register(void);
/* Installs wm_manager_release as the kernel's window-manager free. */
void wm_manager_free_callback_install(void);
/* Whether WM_exit_failure_set was called. */
bool wm_exit_failure_get(void);
/* The program was asked to end by the termination signal: it ends cleanly, with the status of a
 * process that signal ended (128 + SIGTERM), so that whoever sent it sees it obeyed. */
void wm_exit_terminated_set(void);
bool wm_exit_terminated_get(void);
/* Whether an operator is running inside a script's call (WM_operator_call_with_reports). */
bool wm_operator_called_from_script(void);
/* Asks the main loop to quit once the running handler (and a script in it) has returned:
 * quitting ends the script interpreter, which cannot end inside one of its own calls. */
void wm_quit_request(void);
/* The kept requests of WM_window_requests_hold: whether the hold is on, keeping one, and
 * carrying out the kept ones (nothing while the hold is on). */
bool wm_window_requests_held(void);
void wm_window_request_keep_quit(void);
void wm_window_request_keep_close(wmWindow *win);
void wm_window_kept_requests_run(bContext *C);

/* UserDef.flag bits the document commands read. */
#define WM_USER_FILE_COMPRESS 0x8000
#define WM_USER_RELATIVE_PATHS 0x100000
#define WM_USER_SCRIPT_AUTOEXEC_OFF 0x400000
#define WM_USER_NO_UI_FROM_FILES 0x800000

/* Calls a hook slot when it is filled. */
template <typename... Args> inline void wm_call(void (*fn)(Args...), Args... args)
{
  if (fn) {
    fn(args...);
  }
}
