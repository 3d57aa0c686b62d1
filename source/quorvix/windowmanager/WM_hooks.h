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
  /* Window-system layer: starts it; false when no display can be opened. */
  bool (*window_system_start)(void);
  void (*window_system_dispose)(void);
  /* Window cursors: fills the table of built-in cursor bitmaps. */
  void (*cursors_init)(void);
  /* Processes pending OS events (waiting when wait is set); true when there were any. */
  bool (*window_system_process_events)(bool wait);
  void (*window_system_dispatch_events)(void);
  /* The main loop's passes after the event pass: notifiers, drawing. */
  void (*notifiers_dispatch)(bContext *C);
  void (*windows_draw)(bContext *C);
  /* Window timers (windows): fires the due ones; true when one fired. */
  bool (*timers_fire)(bContext *C);
  /* Windows: opens the OS windows the window manager's windows lack. */
  void (*windows_os_open_all)(bContext *C);
  /* Windows: before a document read replaces the window manager, keeps the running OS windows;
   * after it, matches them to the read window manager's windows. */
  void (*window_match_prepare)(bContext *C);
  void (*window_match_finish)(bContext *C);
  /* Applies the user preferences read with a document to the running program. */
  void (*user_preferences_apply)(bContext *C);
  /* Notifiers: queues one (32-bit code, reference) for the next notifier pass. */
  void (*notifier_add)(bContext *C, unsigned int type, void *reference);
  /* Editors: puts the objects back into the modes the read document stored. */
  void (*editors_modes_restore)(bContext *C);
  /* GPU layer: default lights of the solid drawing when the preferences have none. */
  void (*solid_lights_default)(void);
  /* Screens: initialises the screens of every window. */
  void (*screens_init)(bContext *C);

  /* Operator types and editors. */
  void (*operatortypes_register)(void);    /* the window manager's own */
  void (*spacetypes_register)(void);       /* every editor's, with their operators */
  void (*dropboxes_free)(void);
  void (*editors_exit)(bContext *C);
  /* Key configurations: creates one of that name in wm's list (null when it cannot). */
  struct wmKeyConfig *(*keyconfig_create)(struct wmWindowManager *wm, const char *name);
  void (*keymaps_fill)(bContext *C); /* window manager, editors and user changes */
  /* Frees wm's registered operators, key configurations, notifier queue, paint cursors and
   * drags (the runtime lists the later window-manager modules fill). */
  void (*manager_runtime_release)(struct wmWindowManager *wm);
  void (*autosave_timer_start)(bContext *C);
  void (*autosave_timer_stop)(bContext *C);
  void (*autosave_keep_as_quit)(void);
  void (*jobs_end_all)(bContext *C);
  void (*window_handlers_release)(bContext *C); /* the context window's handlers and screen */
  void (*window_release)(bContext *C, wmWindow *win);
  /* Operator calls by identifier with call context INVOKE_DEFAULT or EXEC_DEFAULT. */
  void (*operator_call)(bContext *C, const char *idname, bool invoke);
  /* Interactive document open through the window manager's document commands. */
  void (*document_open)(bContext *C, const char *path, ReportList *reports);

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
  void (*geometry_caches_release)(void);
  void (*node_types_free)(void);

  /* Image buffers and GPU layer. */
  void (*gpu_extensions_startup)(void);
  void (*gpu_mipmap_option_set)(int enable);
  void (*gpu_mipmap_linear_option_set)(int enable);
  void (*gpu_glsl_turn_off)(void);
  void (*gpu_release)(void);
  /* Main loop: frees the GL textures other threads released. */
  void (*gpu_deferred_free)(void);

  /* Node library: registers the compositor, shader and texture node types. */
  void (*node_types_register_all)(void);

  /* Scripting layer. */
  void (*script_context_assign)(bContext *C);
  void (*script_interpreter_start)(int argc, const char **argv);
  void (*script_text_modules_load)(bContext *C);
  void (*script_interpreter_end)(void);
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
