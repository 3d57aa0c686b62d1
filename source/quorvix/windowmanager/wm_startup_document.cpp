/* Reading the start-up document: the user's own when there is one, else the one built into the
 * program. */

#include "notifier_codes.h"
#include "wm_intern.h"

#include "WM_hooks.h"

#include "GPU_draw_state.h"

#include "QKE_document.h"
#include "QKE_undo.h"
#include "QKE_vfont.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "QVO_writefile.h"

#include "RNA_access.h"

#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include "WM_document_api.h"
#include "WM_types.h"
#include "WM_window_api.h"
#include "ED_space_api.h"
#include "WM_notifier_api.h"

#include <cstdio>
#include <sys/stat.h>

/* The user's start-up document path into out (QVI_PATH_MAX bytes); false when it does not fit. */
static bool wm_user_startup_path(char *out)
{
  const int written =
      QVI_str_format_bounded(out, QVI_PATH_MAX, "%s/%s", QVI_dir_home(), QVO_STARTUP_FILE);
  // The formatter's result must lie between 1 and QVI_PATH_MAX - 1; anything else counts as a path
  // that did not fit, and the caller must then leave out alone.
  if (written > 0 && written < QVI_PATH_MAX) {
    return true;
  }
  std::fprintf(stderr, "%s: the user folder's path is too long for the start-up document (at most "
               "%d characters), using the built-in one\n", QVI_dir_home(), QVI_PATH_MAX - 1);
  return false;
}

static bool wm_file_exists(const char *path)
{
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while a directory of the same
  // name does not.
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/* A document without a window layout gets the default one, so that every later step finds a
 * screen and a window manager. */
static void wm_layout_ensure(bContext *C)
{
  Main *main = CTX_get_main(C);
  if (!main) {
    return;
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  // The context may not know the window manager yet although the document holds one, so the
  // document's first is used before deciding that there is none.
  if (!wm) {
    wm = static_cast<wmWindowManager *>(main->window_managers.first);
  }
  if (!main->screens.first) {
    bScreen *screen =
        wm_screen_default_create(main, "Default", static_cast<Scene *>(main->scenes.first));
    if (!screen) {
      return;
    }
    CTX_set_screen(C, screen);
    // Windows that came without a layout all get the new screen, so none is left pointing at
    // nothing.
    for (wmWindow *win = wm ? static_cast<wmWindow *>(wm->windows.first) : nullptr; win;
         win = win->next) {
      win->screen = screen;
    }
  }
  if (!wm) {
    // The default window manager is created last and relies on the context's screen, so one is
    // chosen first.
    if (!CTX_get_screen(C)) {
      CTX_set_screen(C, static_cast<bScreen *>(main->screens.first));
    }
    wm_manager_create_default(C);
  }
}

int WM_startup_document_load(bContext *C, wmOperator *op)
{
  // op may be null when the program calls this directly; the factory option then counts as off.
  const bool factory = op && op->ptr && RNA_boolean_get(op->ptr, "factory");
  QKE_vfont_free_temp_all();
  QKE_globals.relbase_valid = 0;
  char path[QVI_PATH_MAX];
  const bool have_user_path = !factory && wm_user_startup_path(path);
  char remembered_path[sizeof(QKE_globals.document_path)];
  // Reading a document can replace the current path, but the start-up document is only a template.
  // The earlier path is kept here and put back after the load.
  QVI_str_copy_bounded(remembered_path, QKE_globals.document_path, sizeof(remembered_path));
  QKE_globals.file_flags &= ~QKE_FILE_NO_UI;
  wm_windows_match_prepare(C);

  // Taken before the read, which may itself bring in a window manager. Window sizes are reset only
  // if there was none before and the built-in document is used.
  const bool had_window_manager = CTX_get_window_manager(C) != nullptr;
  int read = QKE_READ_FILE_FAIL;
  if (have_user_path && wm_file_exists(path)) {
    read = QKE_read_file(C, path, nullptr);
    if (read == QKE_READ_FILE_FAIL) {
      std::fprintf(stderr, "%s: cannot read the start-up document, using the built-in one\n",
                   path);
    }
  }
  // Reached by three routes: the factory option, no usable user file, or a failed read. If the
  // built-in data fails too, nothing is left to fall back on, so the exit status is marked as
  // failed.
  if (read == QKE_READ_FILE_FAIL) {
    read = QKE_read_file_from_memory(C, wm_startup_document_data, wm_startup_document_size,
                                     nullptr);
    if (read == QKE_READ_FILE_FAIL) {
      std::fprintf(stderr, "the built-in start-up document cannot be read\n");
      WM_exit_failure_set();
      return OPERATOR_CANCELLED;
    }
    if (!had_window_manager) {
      wm_window_sizes_reset(C);
    }
  }
  wm_windows_match_finish(C);
  // Has to come before the window manager is set up on the next line, which expects a screen and a
  // window manager to exist.
  wm_layout_ensure(C);
  WM_manager_ensure(C);
  QVI_str_copy_bounded(QKE_globals.document_path, remembered_path,
                       sizeof(QKE_globals.document_path));
  QKE_userdef_tempdir_apply();
  wm_user_preferences_apply(C);
  // A background run has no OpenGL context to set lights in.
  if (!QKE_globals.background) {
    GPU_default_lights();
  }

  QKE_globals.file_flags &= ~QKE_FILE_AUTOPLAY;
  QKE_globals.save_over = 0;
  // Undo steps from the previous document no longer apply. The new "original" step is the state
  // that the first undo can return to.
  QKE_undo_clear();
  QKE_undo_push(C, "original");
  ED_editors_modes_restore(C);
  WM_notifier_add(C, NOTIFY_WM | NDATA_FILE_READ, nullptr);
  /* Leaving the window also leaves its screen's scene. A background run has no window to give
   * it back, so the start-up document's scene stays current: -o, -s, -e, -f and -a act on it. */
  Scene *scene = CTX_get_scene(C);
  CTX_set_window(C, nullptr);
  if (QKE_globals.background) {
    CTX_set_scene(C, scene);
  }
  return OPERATOR_FINISHED;
}

int WM_startup_document_save_exec(bContext *C, wmOperator *op)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  // A temporary window is closed before writing, so that it does not become part of every later
  // start.
  if (wm && win && win->screen && win->screen->full == SCREEN_TEMPORARY) {
    wm_window_shut(C, wm, win);
  }
  char path[QVI_PATH_MAX];
  if (!wm_user_startup_path(path)) {
    QKE_report_list_add(op ? op->reports : nullptr, RPT_ERROR,
                        "The user folder's path is too long for the start-up document");
    return OPERATOR_CANCELLED;
  }
  // Flags covered by the mask describe the running session and are stripped from the value
  // written; the global flags themselves stay unchanged.
  const int written = QVO_write_file(CTX_get_main(C), path,
                                     QKE_globals.file_flags & ~WM_FILE_FLAGS_UNSAVED_MASK,
                                     op ? op->reports : nullptr);
  QKE_globals.save_over = 0;
  // QVO_write_file returns zero on failure, which becomes a cancelled operator; the details go to
  // the operator's reports if there is one.
  return written ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}
