/* Document commands: saving with the untitled path and the overwrite check, COLLADA exchange,
 * the splash screen and the operator search. */

#include "WM_file_commands_api.h"
#include "HOOK_registry.h"

#include "WM_api.h"
#include "WM_document_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "QVI_path.h"
#include "WM_types.h"
#include "wm_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstring>

WM_FileCommandHooks WM_file_command_hooks = {};
const char *WM_build_revision = "unknown";
HOOK_TABLE_BEGIN(WM_FileCommandHooks, WM_file_command_hooks)
  HOOK_SLOT(collada_export)
  HOOK_SLOT(collada_import)
  HOOK_SLOT(overwrite_confirm)
  HOOK_WINDOW(splash_open)
HOOK_TABLE_END(WM_file_command_hooks)

namespace
{

bool has_property(wmOperator *op, const char *name)
{
  return RNA_struct_lookup_property(op->ptr, name) != nullptr;
}

/* Compression follows the document once it was saved, before that the user preference. */
void compress_default(wmOperator *op)
{
  if (!RNA_property_was_set(op->ptr, "compress")) {
    RNA_boolean_set(op->ptr, "compress",
                    QKE_globals.relbase_valid ? (QKE_globals.file_flags & QKE_FILE_COMPRESS) != 0
                                              : (QKE_userdef.flag & WM_USER_FILE_COMPRESS) != 0);
  }
}

int save_exec(bContext *C, wmOperator *op)
{
  char path[256];
  if (RNA_property_was_set(op->ptr, "path")) {
    RNA_string_get(op->ptr, "path", path);
  } else {
    wm_untitled_path(path);
  }
  compress_default(op);
  int flags = QKE_globals.file_flags & ~(QKE_FILE_COMPRESS | (1 << 24));
  if (RNA_boolean_get(op->ptr, "compress")) {
    flags |= QKE_FILE_COMPRESS;
  }
  if (RNA_boolean_get(op->ptr, "relative_remap")) {
    flags |= 1 << 24;
  }
  QKE_globals.file_flags = (QKE_globals.file_flags & ~(1 << 24)) | (flags & (1 << 24));
  if (WM_document_save(C, path, flags, op->reports) != 0) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_WM | NDATA_FILE_SAVED, nullptr);
  return OPERATOR_FINISHED;
}

int save_as_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  compress_default(op);
  char path[256];
  wm_untitled_path(path);
  RNA_string_set(op->ptr, "path", path);
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

/* A save done here concludes the operator with its own result (reports shown, operator freed);
 * only the overwrite question keeps it running. */
int save_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!CTX_get_window(C)) {
    return OPERATOR_CANCELLED;
  }
  compress_default(op);
  char path[256];
  wm_untitled_path(path);
  RNA_string_set(op->ptr, "path", path);
  if (!QKE_globals.relbase_valid) {
    if (!WM_file_browser_available()) {
      /* Saving under the proposed name unasked could overwrite a file the user never chose. */
      QKE_report_list_add(op->reports, RPT_ERROR,
                          "Not saved: the document has never been saved, and choosing its file "
                          "needs the file browser, which is not built yet");
      std::fprintf(stderr,
                   "%s: not saved: the document has never been saved, and choosing its file "
                   "needs the file browser, which is not built yet\n",
                   path);
      return OPERATOR_CANCELLED;
    }
    return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
  }
  const bool check = !has_property(op, "check_existing") ||
                     RNA_boolean_get(op->ptr, "check_existing");
  if (!check) {
    return save_exec(C, op);
  }
  const size_t len = std::strlen(path);
  if (len && path[len - 1] == '/') {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cannot overwrite a directory");
    return OPERATOR_CANCELLED;
  }
  if (QVI_path_exists(path) && WM_file_command_hooks.overwrite_confirm) {
    WM_file_command_hooks.overwrite_confirm(C, op, path);
    return OPERATOR_RUNNING_MODAL;
  }
  return save_exec(C, op);
}

/* Background mode never has a window, and saving to a given path needs none: scripts run
 * there save through this operator. */
bool save_as_poll(bContext *C)
{
  return QKE_globals.background || WM_poll_window_active(C);
}

void save_props(wmOperatorType *ot, bool poll)
{
  ot->on_exec = save_exec;
  ot->on_poll = poll ? save_as_poll : nullptr;
  WM_op_props_define_filebrowser(ot, WM_FILTER_QUORVIX | WM_FILTER_FOLDER, 8, true);
  RNA_def_boolean_prop(ot->props_struct, "compress", 0, "Compress",
                       "Write compressed .quorv file");
  RNA_def_boolean_prop(ot->props_struct, "relative_remap", 0, "Remap Relative",
                       "Remap relative paths when saving in a different directory");
}

int collada_export_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!RNA_property_was_set(op->ptr, "path")) {
    char path[256];
    QVI_str_copy_bounded(path, QKE_globals.document_path, sizeof(path));
    const size_t len = std::strlen(path);
    if (len >= 6 && std::strcmp(path + len - 6, ".quorv") == 0) {
      path[len - 6] = '\0';
    }
    const size_t base = std::strlen(path);
    QVI_str_copy_bounded(path + base, ".dae", sizeof(path) - base);
    RNA_string_set(op->ptr, "path", path);
  }
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

int collada_export_exec(bContext *C, wmOperator *op)
{
  if (!RNA_property_was_set(op->ptr, "path")) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No filename given");
    return OPERATOR_CANCELLED;
  }
  char path[256];
  RNA_string_get(op->ptr, "path", path);
  if (!WM_file_command_hooks.collada_export) {
    QKE_report_list_add(op->reports, RPT_ERROR, "COLLADA export is not built");
    return OPERATOR_CANCELLED;
  }
  if (!WM_file_command_hooks.collada_export(CTX_get_scene(C), path)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cannot write the COLLADA document");
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

int collada_import_exec(bContext *C, wmOperator *op)
{
  if (!RNA_property_was_set(op->ptr, "path")) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No filename given");
    return OPERATOR_CANCELLED;
  }
  char path[256];
  RNA_string_get(op->ptr, "path", path);
  if (!WM_file_command_hooks.collada_import) {
    QKE_report_list_add(op->reports, RPT_ERROR, "COLLADA import is not built");
    return OPERATOR_CANCELLED;
  }
  if (!WM_file_command_hooks.collada_import(C, path)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cannot read the COLLADA document");
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

int splash_invoke(bContext *C, wmOperator *, const wmEvent *)
{
  WM_SplashContents contents = {};
  for (auto *file = static_cast<RecentFile *>(QKE_globals.recent_files.first);
       file && contents.recent_count < 5; file = file->next) {
    contents.recent[contents.recent_count++] = file->filepath;
  }
  contents.menu = WM_menu_type_lookup("USERPREF_MT_splash", 1);
  QVI_str_format_bounded(contents.version, sizeof(contents.version), "%d.%02d.%d", 2, 52, 5);
  QVI_str_copy_bounded(contents.revision, WM_build_revision ? WM_build_revision : "",
                       sizeof(contents.revision));
  if (WM_file_command_hooks.splash_open) {
    WM_file_command_hooks.splash_open(C, &contents);
  }
  return OPERATOR_FINISHED;
}

bool search_menu_poll(bContext *C)
{
  if (!CTX_get_window(C)) {
    return false;
  }
  if (ScrArea *area = CTX_get_area(C)) {
    if (area->spacetype == SPACE_TEXT || area->spacetype == SPACE_CONSOLE) {
      return false;
    }
  }
  Object *edit = CTX_get_edit_object(C);
  return !(edit && edit->type == OB_TEXT);
}

int search_menu_invoke(bContext *C, wmOperator *, const wmEvent *)
{
  WM_operator_search_popup_open(C);
  return OPERATOR_CANCELLED;
}

int search_menu_exec(bContext *, wmOperator *)
{
  return OPERATOR_FINISHED;
}

} // namespace

void wm_untitled_path(char *out)
{
  QVI_str_copy_bounded(out, QKE_globals.document_path, 256);
  if (QKE_globals.relbase_valid || std::strlen(out) >= 224) {
    return;
  }
  char *slash = std::strrchr(out, '/');
  char *name = slash ? slash + 1 : out;
  QVI_str_copy_bounded(name, "untitled.quorv", size_t(256 - (name - out)));
}

void WM_op_props_define_filebrowser(wmOperatorType *type, int filter, int mode,
                                    bool check_existing)
{
  void *props = type->props_struct;
  RNA_def_string_file_path_prop(props, "path", "", QVI_PATH_MAX, "File Path", "Path to file");
  RNA_def_string_filename_prop(props, "filename", "", QVI_PATH_MAX, "File Name",
                               "Name of the file");
  RNA_def_string_directory_path_prop(props, "directory", "", QVI_PATH_MAX, "Directory",
                                     "Directory of the file");
  if (check_existing) {
    RNA_def_property_add_flag(RNA_def_boolean_prop(props, "check_existing", 1, "Check Existing",
                                                   "Check and warn on overwriting existing files"),
                              PF_HIDDEN);
  }
  const struct {
    const char *name;
    int bit;
    const char *label;
  } filters[] = {
      {"filter_quorvix", WM_FILTER_QUORVIX, "Filter .quorv files"},
      {"filter_image", WM_FILTER_IMAGE, "Filter image files"},
      {"filter_movie", WM_FILTER_MOVIE, "Filter movie files"},
      {"filter_python", WM_FILTER_PYTHON, "Filter python files"},
      {"filter_font", WM_FILTER_FONT, "Filter font files"},
      {"filter_sound", WM_FILTER_SOUND, "Filter sound files"},
      {"filter_text", WM_FILTER_TEXT, "Filter text files"},
      {"filter_btx", WM_FILTER_BTX, "Filter btx files"},
      {"filter_collada", WM_FILTER_COLLADA, "Filter COLLADA files"},
      {"filter_folder", WM_FILTER_FOLDER, "Filter folders"},
  };
  for (const auto &f : filters) {
    RNA_def_property_add_flag(
        RNA_def_boolean_prop(props, f.name, (filter & f.bit) != 0, f.label, ""), PF_HIDDEN);
  }
  RNA_def_property_add_flag(
      RNA_def_int_prop(props, "filemode", mode, 1, 9, "File Browser Mode",
                       "The setting for the file browser mode to load a .quorv file, a library "
                       "or a special file",
                       1, 9),
      PF_HIDDEN);
}

int WM_operator_invoke_filebrowser(bContext *C, wmOperator *op, const wmEvent *)
{
  if (RNA_property_was_set(op->ptr, "path")) {
    return op->type->on_exec ? op->type->on_exec(C, op) : OPERATOR_CANCELLED;
  }
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

void WM_OT_save_as_mainfile(wmOperatorType *ot)
{
  ot->ui_name = "Save As Quorvix File";
  ot->idname = "WM_OT_save_as_mainfile";
  ot->tip = "Save the current file in the desired location";
  ot->on_invoke = save_as_invoke;
  save_props(ot, true);
}

void WM_OT_save_mainfile(wmOperatorType *ot)
{
  ot->ui_name = "Save Quorvix File";
  ot->idname = "WM_OT_save_mainfile";
  ot->tip = "Save the current Quorvix file";
  ot->on_invoke = save_invoke;
  save_props(ot, false);
}

void WM_OT_splash(wmOperatorType *ot)
{
  ot->ui_name = "Splash Screen";
  ot->idname = "WM_OT_splash";
  ot->tip = "Opens a blocking popup region with release info";
  ot->on_invoke = splash_invoke;
  ot->on_poll = WM_poll_window_active;
}

void WM_OT_search_menu(wmOperatorType *ot)
{
  ot->ui_name = "Search Menu";
  ot->idname = "WM_OT_search_menu";
  ot->on_invoke = search_menu_invoke;
  ot->on_exec = search_menu_exec;
  ot->on_poll = search_menu_poll;
}

void WM_OT_collada_export(wmOperatorType *ot)
{
  ot->ui_name = "Export COLLADA";
  ot->idname = "WM_OT_collada_export";
  ot->on_invoke = collada_export_invoke;
  ot->on_exec = collada_export_exec;
  /* Like saving, exchange runs from background scripts too. */
  ot->on_poll = save_as_poll;
  WM_op_props_define_filebrowser(ot, WM_FILTER_COLLADA | WM_FILTER_FOLDER, 8, true);
}

void WM_OT_collada_import(wmOperatorType *ot)
{
  ot->ui_name = "Import COLLADA";
  ot->idname = "WM_OT_collada_import";
  ot->on_invoke = WM_operator_invoke_filebrowser;
  ot->on_exec = collada_import_exec;
  ot->on_poll = save_as_poll;
  WM_op_props_define_filebrowser(ot, WM_FILTER_COLLADA | WM_FILTER_FOLDER, 8, false);
}
