/* Calls the window manager's start-up and shutdown make into subsystems that are built
 * separately. A null slot means that subsystem is not there (yet): its step is skipped, or, for
 * the script entries the command line calls, the entry reports that the subsystem is not built.
 * Each subsystem fills its slots once at start-up, on the main thread, before WM_startup runs. */
#pragma once

struct ReportList;
struct bContext;
struct wmWindow;

struct WM_ModuleHooks {
  /* Screens: initialises the screens of every window. */
  void (*screens_init)(bContext *C);

  /* Editors. */
  void (*window_handlers_release)(bContext *C); /* the context window's handlers and screen */

  /* Interface toolkit, fonts, file browser, node editors, previews. */
  void (*fonts_start)(int points, int dpi);
  void (*fonts_locale_setup)(void);
  void (*fonts_shutdown)(void);
  void (*ui_startup)(void);
  void (*ui_shutdown)(void);
  void (*bookmarks_read)(void);
  void (*bookmarks_release)(void);
  void (*node_drawing_setup)(void);
  void (*preview_scene_startup)(void);
  void (*preview_scene_release)(void);
  void (*texture_copybuffer_clear)(void);

  /* Editors' buffers freed at exit. */
  void (*armature_buffers_free)(void);
  void (*pose_buffers_free)(void);
  void (*anim_copybuffer_free)(void);
  void (*anim_channel_defs_free)(void);

  /* Scripting layer. */
  void (*script_context_assign)(bContext *C);
  void (*script_interpreter_start)(int argc, const char **argv);
  void (*script_text_modules_load)(bContext *C);
  void (*script_interpreter_end)(void);
  /* From here to the interpreter's end no thread a script started runs again: the data it may
   * hold on to is about to be freed. */
  void (*script_threads_stop)(void);
  /* Unregisters every script class (panels, menus, headers, ...) while the registries they
   * are in still stand. */
  void (*script_classes_release)(void);
  /* Runs the script file at path; false when it could not be run. */
  bool (*script_run)(bContext *C, const char *path, ReportList *reports);
};

extern WM_ModuleHooks WM_module_hooks;
