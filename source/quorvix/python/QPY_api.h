/* The scripting layer's entries for the rest of the program: the interpreter's start and end,
 * running a script file or a text block, importing the texts flagged as modules, number-button
 * expressions, context members answered from a script dictionary, scripted drivers and the
 * release of script objects the program keeps. Every entry takes the interpreter lock itself
 * except QPY_context_assign. Main thread, except the driver evaluation and QPY_object_release,
 * which may run on any thread. */
#pragma once

struct ChannelDriver;
struct ContextDataResult;
struct ID;
struct Main;
struct ReportList;
struct SpaceScript;
struct Text;
struct bContext;

void QPY_interpreter_start(int argc, const char **argv);
/* Ends the interpreter and prints the run statistics. */
void QPY_interpreter_end(void);
/* Keeps the interpreter lock on the main thread until the interpreter ends. */
void QPY_script_threads_stop(void);
/* Unregisters every script class still registered and lets go of the classes of run-time types;
 * takes the lock. */
void QPY_script_classes_release(void);
/* True between start and end. */
bool QPY_interpreter_running(void);
/* The context the scripts see; takes no lock. */
void QPY_context_assign(bContext *C);
/* Runs the file at path, or the text block text; 1 when it ran without an exception. Errors go
 * into reports (printed when null). */
int QPY_script_run(bContext *C, const char *path, Text *text, ReportList *reports);
/* The document whose text blocks scripts import as modules (null: none); takes no lock. */
void qpy_import_main_set(Main *main);
/* Imports the text blocks flagged as modules (only when automatic scripts are allowed). */
void QPY_text_modules_load(bContext *C);
/* 0 and the value in r_value, or -1 with the error in the window manager's reports. */
int QPY_button_expression_eval(bContext *C, const char *expression, double *r_value);
/* 1 when the context's script dictionary answers member (into result), else 0. */
int QPY_context_member_get(const bContext *C, const char *member, ContextDataResult *result);
/* Draws a script space: runs its script's file when no draw callback is installed yet, then
 * calls the draw callback; a failing callback is printed and the script cleared. Returns 1. */
int QPY_script_space_draw(bContext *C, SpaceScript *sc);
/* Drops one reference of a script object the program kept. */
void QPY_object_release(void *object);
/* Releases the compiled form of text. */
void qpy_text_compiled_free(Text *text);
/* The value of a scripted driver's expression; 0 on any failure. */
float QPY_driver_expression_eval(ChannelDriver *driver);
/* 1 when text is a script the Script constraint can run. Script constraints run no script in
 * this system (their evaluation hooks are empty), so no text qualifies. */
int QPY_text_is_script_constraint(Text *text);

/* The program's build texts (unquoted) and its path, for qpy.app; keep them alive. */
void QPY_app_build_info_set(const char *date, const char *time, const char *revision,
                            const char *platform, const char *type, const char *binary_path);

/* The key and driver calls the struct wrapper's helpers make. This layer fills them with least
 * forms over the animation kernel; the animation editors replace them with their full ones
 * (HOOK_REPLACE). An empty slot makes the helper raise a runtime error after its checks. */
struct QPY_AnimEditorHooks {
  int (*keyframe_insert_path)(ID *id, const char *group, const char *path, int index, float frame,
                              int flags);
  int (*keyframe_delete_path)(ID *id, const char *group, const char *path, int index, float frame,
                              int flags);
  int (*driver_create_at_path)(ID *id, const char *path, int index, int flags, int driver_type);
  int (*driver_remove_at_path)(ID *id, const char *path, int index, int flags);
};
extern QPY_AnimEditorHooks QPY_anim_editor_hooks;

/* Fills the script slots of the window manager, the interface, the context, the texts, the
 * data blocks, the operators and the animation kernel. */
void QPY_hooks_install(void);
