/* Entries of the interface toolkit that other subsystems fill: the keyframing layer, the
 * font styles of the program, animation editing and the scripting layer. A null slot skips that
 * step (see each slot). */
#pragma once

struct ID;
struct Scene;
struct bContext;

struct UI_ToolkitHooks {
  /* Keyframing layer: may automatic keying key id at frame; the keying flags of the scene;
   * inserts a key (1 done). Null: automatic keying keys nothing. */
  int (*autokey_allowed)(Scene *scene, ID *id, float frame);
  int (*autokey_flags)(Scene *scene);
  int (*keyframe_insert)(ID *id, const char *group, const char *rna_path, int index,
                         float frame, int flags);
  /* Animation editing: whether a copied driver can be pasted (null: never). */
  int (*driver_paste_available)(bContext *C);
  /* Scripting layer: evaluates a typed number as an expression; 0 and the value, or -1 (the
   * error goes to the window manager's reports). Null: only plain numbers are taken. */
  int (*script_expression_eval)(bContext *C, const char *expression, double *r_value);
};
extern UI_ToolkitHooks UI_hooks;
