/* Document and window commands: opening documents, the two recovery documents, the start-up
 * document, duplicating a window, full screen and quitting. */

#include "WM_file_commands_api.h"

#include "WM_api.h"
#include "WM_document_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_window_api.h"
#include "wm_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QKE_undo.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{

// Compared with the screen's full field in window_duplicate_poll, so it has to stay equal to the
// number stored there for such a screen.
constexpr short kScreenTemporary = 3;

/* "load_ui" and "use_scripts" follow the user preferences unless the caller set them. */
void open_defaults(wmOperator *op)
{
  // Runs from both open_invoke and open_exec, because a direct exec skips the invoke. The was-set
  // test keeps a value the caller gave from being replaced by the preference.
  if (!RNA_property_was_set(op->ptr, "load_ui")) {
    // The preference is worded the other way round, hence the negation: with
    // WM_USER_NO_UI_FROM_FILES set, load_ui becomes false.
    RNA_boolean_set(op->ptr, "load_ui", !(QKE_userdef.flag & WM_USER_NO_UI_FROM_FILES));
  }
  if (!RNA_property_was_set(op->ptr, "use_scripts")) {
    RNA_boolean_set(op->ptr, "use_scripts", !(QKE_userdef.flag & WM_USER_SCRIPT_AUTOEXEC_OFF));
  }
}

/* A file that cannot be read says why, with its path, before the reader is involved. */
bool document_read(bContext *C, const char *path, ReportList *reports)
{
  // A missing file or an empty path stops here, but a readable folder passes, since access() tests
  // permission and not the kind of file. Failures past this point are left to wm_document_read,
  // which gets the same report list.
  if (::access(path, R_OK) != 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Cannot read %s: %s", path,
                                  std::strerror(errno));
    return false;
  }
  return wm_document_read(C, path, reports);
}

int open_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // Presets the browser with the current document's path, replacing a path the caller may have
  // passed. Nothing is read here; that is left to open_exec.
  RNA_string_set(op->ptr, "path", QKE_globals.document_path);
  open_defaults(op);
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

int open_exec(bContext *C, wmOperator *op)
{
  char path[256];
  RNA_string_get(op->ptr, "path", path);
  open_defaults(op);
  // Both branches write the flag, so that the choice of an earlier open cannot carry over into
  // this one. The sense is inverted: load_ui true clears QKE_FILE_NO_UI.
  if (RNA_boolean_get(op->ptr, "load_ui")) {
    QKE_globals.file_flags &= ~QKE_FILE_NO_UI;
  } else {
    QKE_globals.file_flags |= QKE_FILE_NO_UI;
  }
  // Set before the read so that it is in place while the document loads. Unlike QKE_FILE_RECOVER
  // in recover, this function does not put it back afterwards, even when the read fails.
  if (RNA_boolean_get(op->ptr, "use_scripts")) {
    QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  } else {
    QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  }
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
  return document_read(C, path, op->reports) ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

int recover(bContext *C, wmOperator *op, const char *path)
{
  // The flag marks this one read as a recovery. The result is held in a variable so that the flag
  // is cleared on success and failure alike; an early return between the two lines would leave it
  // set for the next ordinary open.
  QKE_globals.file_flags |= QKE_FILE_RECOVER;
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
  const bool read = document_read(C, path, op->reports);
  QKE_globals.file_flags &= ~QKE_FILE_RECOVER;
  return read ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

int recover_last_session_exec(bContext *C, wmOperator *op)
{
  char folder[QVI_PATH_MAX], path[QVI_PATH_MAX];
  // The join runs only once the folder is known, and either failure gives the same report. Whether
  // the file itself exists is not tested here: document_read reports that, with the path.
  if (!QKE_undo_recovery_folder(folder) ||
      !QVI_path_join_dir_file(path, folder, QKE_UNDO_QUIT_FILE)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No folder for the last session's document");
    return OPERATOR_CANCELLED;
  }
  return recover(C, op, path);
}

// Does not call open_defaults, as this operator defines neither load_ui nor use_scripts. The
// auto-save path is only a proposal: recover_auto_save_exec reads whatever path the operator holds
// by then.
int recover_auto_save_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  char path[QVI_PATH_MAX];
  wm_autosave_path_make(path);
  RNA_string_set(op->ptr, "path", path);
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

int recover_auto_save_exec(bContext *C, wmOperator *op)
{
  char path[256];
  RNA_string_get(op->ptr, "path", path);
  return recover(C, op, path);
}

int read_homefile_exec(bContext *C, wmOperator *op)
{
  return WM_startup_document_load(C, op);
}

int save_homefile_exec(bContext *C, wmOperator *op)
{
  return WM_startup_document_save_exec(C, op);
}

bool window_duplicate_poll(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  // No window means no duplicate, while a window without a screen is still allowed. A screen whose
  // full is 3 refuses the command.
  return win && !(win->screen && win->screen->full == kScreenTemporary);
}

int window_duplicate_exec(bContext *C, wmOperator *)
{
  return wm_window_duplicate_exec(C);
}

int fullscreen_toggle_exec(bContext *C, wmOperator *)
{
  return wm_window_fullscreen_toggle_exec(C);
}

int exit_exec(bContext *C, wmOperator *op)
{
  // A calling script still has to get its result back, so the quit is only requested here and the
  // operator finishes normally.
  if (wm_operator_called_from_script()) {
    wm_quit_request();
    return OPERATOR_FINISHED;
  }
  // Released ahead of the shutdown, so nothing after this line may use op.
  WM_operator_release(op);
  WM_shutdown(C);
}

} // namespace

void WM_OT_window_duplicate(wmOperatorType *ot)
{
  ot->ui_name = "Duplicate Window";
  ot->idname = "WM_OT_window_duplicate";
  ot->tip = "Duplicate the current Quorvix window";
  ot->on_exec = window_duplicate_exec;
  ot->on_poll = window_duplicate_poll;
}

void WM_OT_read_homefile(wmOperatorType *ot)
{
  ot->ui_name = "Reload Start-Up File";
  ot->idname = "WM_OT_read_homefile";
  ot->tip = "Open the default file (doesn't save the current file)";
  // The confirmation belongs to the invoke path alone; running on_exec directly loads the start-up
  // document without asking.
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_exec = read_homefile_exec;
  ot->on_poll = WM_poll_window_active;
  // Not read in this file: read_homefile_exec hands the whole operator on to
  // WM_startup_document_load.
  RNA_def_boolean_prop(ot->props_struct, "factory", 0, "Factory Settings", "");
}

void WM_OT_save_homefile(wmOperatorType *ot)
{
  ot->ui_name = "Save User Settings";
  ot->idname = "WM_OT_save_homefile";
  ot->tip = "Make the current file the default .quorv file";
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_exec = save_homefile_exec;
  ot->on_poll = WM_poll_window_active;
}

void WM_OT_window_fullscreen_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Fullscreen";
  ot->idname = "WM_OT_window_fullscreen_toggle";
  ot->tip = "Toggle the current window fullscreen";
  ot->on_exec = fullscreen_toggle_exec;
  ot->on_poll = WM_poll_window_active;
}

void WM_OT_exit_quorvix(wmOperatorType *ot)
{
  ot->ui_name = "Exit Quorvix";
  ot->idname = "WM_OT_exit_quorvix";
  ot->tip = "Quit Quorvix";
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_exec = exit_exec;
  ot->on_poll = WM_poll_window_active;
}

void WM_OT_open_mainfile(wmOperatorType *ot)
{
  ot->ui_name = "Open Quorvix File";
  ot->idname = "WM_OT_open_mainfile";
  ot->tip = "Open a Quorvix file";
  ot->on_invoke = open_invoke;
  ot->on_exec = open_exec;
  ot->on_poll = WM_poll_window_active;
  // The path property that open_invoke and open_exec use is not defined by name here, so it has to
  // come from this call.
  WM_op_props_define_filebrowser(ot, WM_FILTER_QUORVIX | WM_FILTER_FOLDER, 8, false);
  // The default of 1 here, as for use_scripts below, gives way to the user preference in
  // open_defaults unless the caller set the property.
  RNA_def_boolean_prop(ot->props_struct, "load_ui", 1, "Load UI",
                       "Load user interface setup in the .quorv file");
  RNA_def_boolean_prop(ot->props_struct, "use_scripts", 1, "Trusted Source",
                       "Allow quorv file execute scripts automatically, default available from "
                       "system preferences");
}

void WM_OT_recover_last_session(wmOperatorType *ot)
{
  ot->ui_name = "Recover Last Session";
  ot->idname = "WM_OT_recover_last_session";
  ot->tip = "Open the last closed file (\"quit.quorv\")";
  // There is no on_invoke and no path property, because recover_last_session_exec builds the one
  // path it reads.
  ot->on_exec = recover_last_session_exec;
  ot->on_poll = WM_poll_window_active;
}

void WM_OT_recover_auto_save(wmOperatorType *ot)
{
  ot->ui_name = "Recover Auto Save";
  ot->idname = "WM_OT_recover_auto_save";
  ot->tip = "Open an automatically saved file to recover it";
  ot->on_invoke = recover_auto_save_invoke;
  // Run without the invoke, this needs the caller to supply the path, since only
  // recover_auto_save_invoke fills it in.
  ot->on_exec = recover_auto_save_exec;
  ot->on_poll = WM_poll_window_active;
  WM_op_props_define_filebrowser(ot, WM_FILTER_QUORVIX, 8, false);
}
