/* Bringing the window manager's modules up and the whole program down.
 *
 * Start-up, in order: the window system (interactive only); the window manager's operator types;
 * the kernel hooks; the editors; fonts; the start-up document; scripting; the window manager's
 * reports; the GPU layer and the interface (interactive only); copy buffers and the preview
 * scene; the recent files.
 *
 * Shutdown, in order: audio; jobs, handlers and screens; operator, drop-box and menu types and
 * the editors' exit; every module's buffers, the main database and the node types; the session
 * recovery file (interactive only); undo, interface, preferences, data access, window system,
 * context and system parameters; the leak report; the quit file; the goodbye line; the exit. */

#include "wm_intern.h"
#include "HOOK_registry.h"
#include "QKE_displist.h"
#include "QKE_mball.h"
#include "GPU_draw.h"
#include "WM_cursors.h"
#include "ED_space_api.h"
#include "WM_draw_api.h"
#include "WM_dragdrop_api.h"
#include "WM_gesture_api.h"
#include "WM_document_api.h"

#include "RE_engine.h"
#include "RE_pipeline.h"
#include "RNA_access.h"
#include "SEQ_sequencer.h"
#include "WM_hooks.h"
#include "WM_jobs_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_undo_api.h"
#include "WM_window_api.h"
#include "WM_builtin_operators.h"

#include "QKE_document.h"
#include "QKE_undo.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_material.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QKE_sound.h"
#include "QKE_vfont.h"

#include "MEM_guardedalloc.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "SystemParameters.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

/* User preferences bit: no mipmaps in game textures. */
constexpr int WM_GAMEFLAG_NO_MIPMAPS = 0x4;

/* ---------------------------------------------------------------------- */
/* Start-up                                                                */

void WM_startup(bContext *C, int argc, const char **argv)
{
  wm_cursor_hooks_install();
  wm_operator_hooks_install();
  wm_keymap_hooks_install();
  wm_notifier_hooks_install();
  wm_jobs_hooks_install();
  wm_dragdrop_hooks_install();
  const WM_ModuleHooks &h = WM_module_hooks;
  if (!QKE_globals.background) {
    if (!wm_window_system_start(C)) {
      std::fprintf(stderr, "cannot open display (use -b)\n");
      std::exit(1);
    }
    wm_cursor_table_init();
  }
  wm_operatortypes_register();

  wm_manager_free_callback_install();
  QKE_set_break_test_callback(wm_break_test_poll);

  /* Every editor's space type and operators, through the editors' own slot arrays. */
  ED_spacetypes_register_all();
  wm_call(h.bookmarks_read);
  wm_call(h.node_drawing_setup);

  wm_call(h.fonts_start, 11, QKE_userdef.dpi);
  wm_call(h.fonts_locale_setup);

  WM_startup_document_load(C, nullptr);

  wm_call(h.script_context_assign, C);
  wm_call(h.script_interpreter_start, argc, argv);
  wm_call(h.script_text_modules_load, C);

  if (wmWindowManager *wm = CTX_get_window_manager(C)) {
    QKE_report_list_clear(&wm->reports);
    QKE_report_list_init(&wm->reports, RPT_STORE);
  }

  if (!QKE_globals.background) {
    wm_gpu_start();
    GPU_mipmap_option_set((QKE_userdef.gameflags & WM_GAMEFLAG_NO_MIPMAPS) ? 0 : 1);
    wm_call(h.ui_startup);
  }

  QKE_material_copybuf_clear();
  wm_call(h.texture_copybuffer_clear);
  wm_call(h.preview_scene_startup);

  wm_recent_files_load();
  QVI_str_copy_bounded(QKE_globals.library_path, QKE_globals.document_path, QVI_PATH_MAX);
}

/* ---------------------------------------------------------------------- */
/* Shutdown                                                                */

void WM_shutdown(bContext *C)
{
  const WM_ModuleHooks &h = WM_module_hooks;
  QKE_sound_exit();

  wmWindowManager *wm = C ? CTX_get_window_manager(C) : nullptr;
  if (wm) {
    WM_jobs_end_all(wm);
    for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
      CTX_set_window(C, win);
      wm_call(h.window_handlers_release, C);
    }
  }
  /* After the jobs, which may wait on a script call of their own. */
  wm_call(h.script_threads_stop);

  /* Before their types: an operator's type is freed with its last instance. */
  if (wm) {
    WM_operator_stack_empty(C);
  }
  wm_call(h.script_classes_release);
  WM_operatortypes_free_all();
  WM_dropboxes_free_all();
  WM_menu_type_release_all();
  if (C) {
    ED_editors_edit_data_free();
  }

  wm_call(h.armature_buffers_free);
  QKE_vfont_free_temp_all();
  wm_recent_files_free();
  QKE_cube_table_free();
  QKE_shaded_view_free();
  wm_call(h.preview_scene_release);
  if (wm) {
    QKE_report_list_clear(&wm->reports);
  }
  seq_clipboard_free();
  QKE_material_copybuf_free();
  /* The main database (its window managers through wm_manager_release), the space types, the
   * image buffers and the node types. */
  QKE_free_all();
  if (C) {
    CTX_set_window_manager(C, nullptr);
    CTX_set_main(C, nullptr);
  }
  wm_call(h.anim_copybuffer_free);
  wm_call(h.pose_buffers_free);
  wm_call(h.fonts_shutdown);
  wm_call(h.anim_channel_defs_free);
  RE_render_free_all();
  RE_engine_infos_free();
  wm_call(h.script_interpreter_end);
  wm_gpu_release();

  if (!QKE_globals.background && (QKE_userdef.uiflag & USER_GLOBALUNDO)) {
    QKE_undo_save_quit();
  }

  QKE_undo_clear();
  wm_call(h.bookmarks_release);
  wm_call(h.ui_shutdown);
  QKE_userdef_free();
  RNA_shutdown();
  wm_window_system_dispose();
  CTX_free(C);
  SystemParameters_free(SystemParameters_instance());

  const size_t totblock = MEM_blocks_in_use();
  if (totblock != 0) {
    std::printf("Error Totblock: %d\n", int(totblock));
    MEM_print_block_list();
  }

  wm_autosave_keep_as_quit();

  std::printf("\nQuorvix quit\n");
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("press enter key to exit...\n\n");
    std::fflush(stdout);
    std::getchar();
  }
  std::fflush(stdout);
  /* In the window every escape press sets the break flag (closing a menu, ending a tool): only
   * work that ran in the background was broken off by it. */
  const bool broken = QKE_globals.background && QKE_globals_break_flag() == 1;
  if (wm_exit_terminated_get()) {
    std::exit(128 + SIGTERM);
  }
  std::exit((broken || wm_exit_failure_get()) ? 1 : 0);
}
