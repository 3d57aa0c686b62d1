/* Calls the window manager's start-up, shutdown and command line make into subsystems that are
 * built separately. A null slot means that subsystem is not there (yet): its step is skipped,
 * or, for the render and script entries the command line calls, the entry reports that the
 * subsystem is not built. Each subsystem fills its slots once at start-up, on the main thread,
 * before WM_startup runs. */
#pragma once

struct Main;
struct ReportList;
struct RenderSession;
struct Scene;
struct bContext;
struct wmWindow;

struct WM_ModuleHooks {
  /* GPU layer: default lights of the solid drawing when the preferences have none. */
  void (*solid_lights_default)(void);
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
  void (*sequencer_caches_release)(void);
  void (*node_types_free)(void);

  /* Node library: registers the compositor, shader and texture node types. */
  void (*node_types_register_all)(void);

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

/* The renderer's entries the command line calls. */
struct WM_RenderHooks {
  /* The render session of that name (found or created). */
  RenderSession *(*acquire_named)(const char *name);
  /* Renders and saves the frames first..last by step of scene (in the database main) with the
   * scene's layers, watching the break flag; errors go to reports. */
  void (*render_animation)(RenderSession *session, Main *main, Scene *scene, unsigned int layers,
                           int first, int last, int step, ReportList *reports);
  /* The render-thread override of "-t": 0 the processor count, 1..64, else an error print. */
  void (*threads_option_set)(int threads);
  void (*release_all)(void);
  /* Frees the render engine kinds that scripts registered (the built-in ones stay). */
  void (*engine_types_release_nonbuiltin)(void);
};

extern WM_RenderHooks WM_render_hooks;
