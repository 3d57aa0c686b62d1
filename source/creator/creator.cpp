/* The program's start-up.
 *
 * In order: the context; the error callbacks; the program's path and the system data folder;
 * the build strings; the modules that need no document; pass 1 of the command line (help,
 * version, background, script permission); the interrupt handler (background only); the kernel
 * defaults; passes 2 and 3 (interactive) or 3 (background) and the window manager; the key
 * configuration; pass 4 (documents, render, frame range, output and script options in the order
 * given); then the shutdown (background) or the main loop. */

#include "creator_intern.h"

#include "HOOK_link_map.h"
#include "HOOK_registry.h"
#include "NL_sparsenl.h"

#include "RE_engine.h"
#include "RE_pipeline.h"
#include "RE_texture.h"
#include "RNA_access.h"
#include "RNA_definitions.h"
#include "WM_api.h"
#include "WM_document_api.h"
#include "WM_dragdrop_api.h"
#include "WM_file_commands_api.h"
#include "WM_hooks.h"
#include "ED_fileselect.h"
#include "ED_screen_hooks.h"
#include "WM_window_api.h"
#include "ED_screen.h"
#include "ED_armature.h"
#include "ED_mesh.h"
#include "ED_image.h"
#include "ED_uvedit.h"
#include "ED_object.h"
#include "ED_object_data.h"
#include "ED_particle.h"
#include "ED_console.h"
#include "ED_info.h"
#include "ED_script.h"
#include "ED_sound.h"
#include "ED_gpencil.h"
#include "ED_preferences.h"
#include "ED_render.h"
#include "ED_view3d.h"
#include "ED_transform.h"
#include "UI_hooks.h"
#include "UI_glutil.h"
#include "UI_interface.h"
#include "UI_popup.h"
#include "UI_resources.h"
#include "UI_interface_icons.h"
#include "UI_layout.h"
#include "UI_ops.h"
#include "UI_panel.h"
#include "screen_types.h"
#include "style_types.h"
#include "UI_style.h"
#include "UI_view2d.h"
#include "interface_draw.h"
#include "QVF_api.h"
#include "QPY_api.h"
#include "ED_anim_install.h"
#include "QGE_converter_hooks.h"
#include "QGE_core_hooks.h"
#include "QGE_logic_hooks.h"
#include "ED_dopesheet.h"
#include "ED_logic.h"
#include "ED_sequencer.h"
#include "ED_text.h"
#include "ED_outliner.h"
#include "ED_properties.h"
#include "ED_graph.h"
#include "ED_nla.h"
#include "ED_sculpt.h"
#include "ED_timeline.h"
#include "COLLADA_import.h"

#include "IMB_formats.h"
#include "IMB_plugin.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "MOD_modifiertypes.h"
#include "MOD_util.h"
#include "QKE_ptcache.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_node.h"
#include "QKE_session.h"
#include "QKE_sound.h"
#include "QVO_datablocks.h"

#include "MEM_guardedalloc.h"
#include "QVI_args.h"
#include "QVI_error.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"
#include "QVI_threads.h"
#include "SystemParameters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

char creator_system_data_folder[QVI_PATH_MAX] = "";
char creator_program_path[QVI_PATH_MAX] = "";

int creator_document_load(int argc, const char *const *argv, void *data);

/* The utility library's errors: one line each on standard error, where the other errors go (its
 * messages mostly end in their own newline). */
void startup_print_line(const char *text)
{
  const size_t length = std::strlen(text);
  std::fflush(stdout);
  flockfile(stderr); /* worker threads report too: one line stays whole */
  std::fputs(text, stderr);
  if (length == 0 || text[length - 1] != '\n') {
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
  funlockfile(stderr);
}

void startup_print_stderr(const char *text)
{
  std::fputs(text, stderr);
  std::fflush(stderr);
}

static void creator_unquote(char *text)
{
  if (text[0] != '"') {
    return;
  }
  const size_t length = std::strlen(text);
  std::memmove(text, text + 1, length);
  const size_t rest = length - 1;
  if (rest > 0 && text[rest - 1] == '"') {
    text[rest - 1] = '\0';
  }
}

void creator_build_strings_unquote(void)
{
  creator_unquote(build_date);
  creator_unquote(build_time);
  creator_unquote(build_rev);
  creator_unquote(build_platform);
  creator_unquote(build_type);
}

void creator_main(int argc, const char **argv)
{
  creator_memory_limit_blas_threads(argv);
  /* Before any thread of ours starts: the BLAS's spinning threads would take their time. */
  nlBlasIdleThreadsEnd();
  bContext *C = CTX_create();
  MEM_set_error_callback(startup_print_stderr);
  QVI_set_error_callback(startup_print_line);

  QVI_program_path_find(creator_program_path, argc > 0 ? argv[0] : nullptr);
  QVI_sysdirs_set_program_path(creator_program_path);
  if (const char *data_folder = std::getenv("QUORVIXPATH")) {
    /* A folder that does not fit is refused rather than cut to another folder's name. */
    if (std::strlen(data_folder) < QVI_PATH_MAX) {
      QVI_str_copy_bounded(creator_system_data_folder, data_folder, QVI_PATH_MAX);
      QVI_sysdirs_set_system_data_folder(data_folder);
    } else {
      std::fprintf(stderr, "QUORVIXPATH: folder name too long (at most %d characters), ignored\n",
                   QVI_PATH_MAX - 1);
    }
  }
  creator_build_strings_unquote();

  QVI_threads_api_init();
  RNA_definitions_register();
  RNA_init();
  QKE_node_hooks_install();
  QKE_node_system_init();
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  MOD_modifiers_init();
  QKE_physics_hooks_install();
  creator_physics_install();
  creator_smoke_install();
  creator_game_install();
  creator_sequencer_install();
  QGE_logic_hooks_install();
  QGE_core_hooks_install();
  QGE_converter_hooks_install();
  ED_file_browser_install();
  HOOK_SET(MOD_texture_hooks, texture_sample_plain,
           [](Tex *tex, const float co[3], MOD_TexResult *out) {
             TextureSampleResult res = {};
             const int flags = RE_texture_sample_plain(tex, co, nullptr, nullptr, 0, &res);
             *out = {res.intensity, res.red, res.green, res.blue, res.alpha};
             return flags;
           });
  QKE_anim_hooks_install();
  RE_image_hooks_install();
  RE_texture_types_install();
  RE_pipeline_install();
  WM_gpu_hooks_install();
  ED_screen_hooks_install();
  ED_view3d_hooks_install();
  ED_physics_hooks_install();
  ED_mesh_hooks_install();
  ED_transform_hooks_install();
  QPY_hooks_install();
  QPY_app_build_info_set(build_date, build_time, build_rev, build_platform, build_type,
                         creator_program_path);
  WM_build_revision = build_rev;
  ED_mesh_undo_hooks_install();
  ED_object_hooks_install();
  ED_animation_hooks_install();
  ED_dopesheet_hooks_install();
  ED_logic_hooks_install();
  ED_sequencer_hooks_install();
  ED_text_hooks_install();
  ED_outliner_hooks_install();
  ED_properties_hooks_install();
  ED_graph_hooks_install();
  ED_timeline_hooks_install();
  ED_nla_hooks_install();
  ED_sculpt_hooks_install();
  COLLADA_hooks_install();
  ED_render_hooks_install();
  ED_preferences_hooks_install();
  ED_info_hooks_install();
  ED_console_hooks_install();
  ED_script_hooks_install();
  ED_sound_hooks_install();
  ED_gpencil_hooks_install();
  creator_gpencil_install();
  ED_image_editor_hooks_install();
  ED_uvedit_hooks_install();
  /* Before the window manager starts: its registration of the modules' operator types reads it. */
  UI_ops_hooks_install();
  creator_scene_hooks_install();
  UI_view2d_hooks_install();
  HOOK_SET(WM_module_hooks, fonts_start,
           [](int points, int dpi) { QVF_library_init(points, dpi); });
  QVF_image_font_hooks_install();
  HOOK_SET(WM_module_hooks, fonts_locale_setup, QVF_locale_init);
  HOOK_SET(WM_module_hooks, fonts_shutdown, QVF_library_exit);
  HOOK_SET(WM_module_hooks, ui_startup, UI_startup);
  HOOK_SET(WM_module_hooks, ui_shutdown, UI_shutdown);
  HOOK_SET(WM_drag_ui_hooks, icon_draw, [](float x, float y, int icon, float alpha) {
    UI_icon_draw_scaled(x, y, icon, 1.0f, alpha);
  });
  HOOK_SET(WM_drag_ui_hooks, text_width, UI_style_text_width);
  HOOK_SET(WM_drag_ui_hooks, image_draw,
           [](float x, float y, ImBuf *imb, float scale, float alpha) {
             UI_gl_draw_imbuf_blended(x, y, imb, scale, alpha);
           });
  HOOK_SET(WM_drag_ui_hooks, text_draw,
           [](int x, int y, const char *text) { UI_style_text_draw(float(x), float(y), text); });
  HOOK_SET(WM_drag_ui_hooks, active_text_field, [](ARegion *region) {
    for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
         block = block->next) {
      for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
        const int kind = but->type & BTYPE_MASK;
        if (but->active && (kind == BTYPE_TEXT || kind == BTYPE_SEARCH_MENU)) {
          return true;
        }
      }
    }
    return false;
  });
  UI_preferences_read_hook_install();
  UI_draw_hooks_install();
  QVO_register_datablock_types();
  IMB_library_init();
  /* Output paths and writers offer TIFF only when the image library has it. */
  QKE_globals.have_image_lib = IMB_tiff_available();
  /* The picture-name test follows the preferences' extension filter; the exports for plug-ins
   * stay linked. */
  IMB_userdef_uiflag = &QKE_userdef.uiflag;
  IMB_userdef_pixel_limit = &QKE_userdef.image_pixel_limit;
  IMB_plugin_exports_keep();
  SystemParameters *system = SystemParameters_instance();

  bArgs *ba = QVI_args_create(argc, argv);
  cli_options_register(C, ba, &system);
  QVI_args_parse(ba, 1, nullptr, nullptr);

  if (QKE_globals.background) {
    startup_interrupt_handler_install();
  }
  creator_audio_install();
  QKE_sound_init_once();

  if (!QKE_globals.background) {
    QVI_args_parse(ba, 2, nullptr, nullptr);
    QVI_args_parse(ba, 3, nullptr, nullptr);
    WM_startup(C, argc, argv);
    cli_script_autoexec_reapply();
    QKE_userdef_tempdir_apply();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  } else {
    QVI_args_parse(ba, 3, nullptr, nullptr);
    WM_startup(C, argc, argv);
    cli_script_autoexec_reapply();
  }

  CTX_set_script_started(C, 1);
  WM_keyconfig_setup(C);
  /* Every module has installed its slots by now: an empty one would fail at its first call,
   * somewhere later and far from the cause. With -d, list the fills and the slots that wait
   * for a module not built yet. */
  const int hooks_empty = HOOK_check_empty(stderr, QKE_globals.background);
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    /* The build writes the map beside the program (see its CMakeLists.txt). */
    char map_path[QVI_PATH_MAX + 8];
    std::snprintf(map_path, sizeof(map_path), "%s.map", creator_program_path);
    HOOK_report_with_link_map(stdout, stderr, QKE_globals.background, map_path);
    std::fflush(stdout);
  }
  if (hooks_empty) {
    std::exit(3);
  }

  QVI_args_parse(ba, 4, creator_document_load, C);
  QVI_args_free(ba);

  if (QKE_globals.background) {
    WM_shutdown(C);
  }
  if ((QKE_globals.file_flags & QKE_FILE_AUTOPLAY) &&
      (QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    wm_game_autostart(C);
  } else if (!QKE_globals.file_loaded) {
    wm_splash_show(C);
  }
  WM_run_loop(C);
}
