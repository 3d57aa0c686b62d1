/* Object editing: moving objects of every kind into and out of edit mode, the operators that
 * switch modes, deleting and copying objects, the object keymaps and the shared path of adding
 * objects. Main thread only. */
#pragma once

#include "object_types.h"

struct bContext;
struct wmKeyConfig;
struct wmKeyMap;

/* ED_object_editmode_enter / _leave flags */
#define EM_FREEDATA 1   /* leave: write back and free the edit data */
#define EM_WAITCURSOR 4 /* passed by some callers; no effect here */
#define EM_DO_UNDO 8    /* push an undo step */
#define EM_IGNORE_LAYER 16 /* enter: the scene's active base, without the layer test */

/* Enters edit mode on the context's active base (with EM_IGNORE_LAYER the scene's), building the
 * edit data of its kind; silently nothing for a linked scene, object or data or a base on a
 * hidden layer. An object without an edit mode (lamp, camera, empty) and a text too long to edit
 * whole stay in object mode (the edit bit is cleared again; the text says why on stderr), and so
 * does a mesh whose edit mesh cannot be had for want of memory (the mesh says why on stderr). */
void ED_object_editmode_enter(bContext *C, int flag);
/* Writes the context's edit object back (a text only with EM_FREEDATA); with EM_FREEDATA also
 * frees the edit data and leaves edit mode. Nothing without an edit object. False when the edit
 * data could not be written back (short of memory): the object stays in edit mode with its edit
 * data, and the window manager's reports say why. */
bool ED_object_editmode_leave(bContext *C, int flag);
/* The context member "object", else the active object; null without context. */
Object *ED_object_context_object(bContext *C);
/* Pose mode of an armature: restore_mode keeps the mode before; nothing for other objects or
 * linked ones (enter). */
void ED_object_posemode_enter(bContext *C, Object *ob);
void ED_object_posemode_exit(bContext *C, Object *ob);
/* Calls the toggle operator of each mode bit set, in the order 2, 4, 8, 16, 32, 64, 1. */
void ED_object_modes_toggle(bContext *C, int mode);

/* The object module's operator types in their fixed order (those built so far). */
void ED_object_operatortypes_register(void);
/* "OBJECT_OT_duplicate_move", "OBJECT_OT_duplicate_move_linked", "OBJECT_OT_add_named_cursor". */
void ED_object_operator_macros_define(void);
/* "Object Non-modal", "Object Mode" and "Lattice". */
void ED_object_keymaps_define(wmKeyConfig *keyconf);
/* Appends the proportional-editing items to km: nothing below level 1; falloff cycling (Shift+O)
 * and the on/off toggle (O) from level 1; the connected toggle (Alt+O) from level 2. */
void ED_keymap_proportional_editing_items(wmKeyConfig *keyconf, wmKeyMap *km, int level);
/* Calls into subsystems built later; an empty slot skips the step. */
struct ID;
struct Main;
struct Scene;
struct ED_ObjectServiceHooks {
  /* The preview and icon system: data block id of main changed (a new copy or object data). */
  void (*preview_id_changed)(Main *main, ID *id);
  /* Animation editors: 1 when automatic keying may key id at the scene's current frame. */
  int (*autokey_allowed)(Scene *scene, struct ID *id);
  /* Animation editors: keys the built-in keying set name on ob at frame (insert mode). */
  void (*builtin_keyingset_apply)(bContext *C, Object *ob, const char *name, float frame);
};
extern ED_ObjectServiceHooks ED_object_service_hooks;

/* Fills the editors' object-mode slots, the document save's edit-data flush and the slots of
 * the curve, text, metaball and lattice editors. */
void ED_object_hooks_install(void);

/* ---- Adding objects ---- */

struct Base;
struct Object;
struct Scene;
struct wmEvent;
struct wmOperator;
struct wmOperatorType;

/* "view_align", "enter_editmode" (only with with_editmode), "location", "rotation", "layer". */
void ED_object_add_props_define(wmOperatorType *ot, int with_editmode);
/* Fills what the caller left unset: "enter_editmode" from the preferences, "location" from the
 * 3D cursor, "layer" from the 3D view (its active layer; in local view with the view's layers)
 * or, without one, from the scene. */
void ED_object_add_props_fill_defaults(wmOperator *op, bContext *C);
/* Fills the defaults and runs the operator's exec. */
int ED_object_add_invoke(bContext *C, wmOperator *op, const wmEvent *event);
/* The add properties: the rotation is the view's when aligned to it ("view_align", or the
 * preference when unset); layer bit i for entry i of "layer". */
void ED_object_add_props_read(bContext *C, wmOperator *op, float r_loc[3], float r_rot[3],
                              int *r_enter_editmode, unsigned int *r_layer);
/* XYZ Euler angles of the context's 3D view orientation; (0, 0, 0) without a view. */
void ED_object_view_aligned_rotation(bContext *C, float r_rot[3]);
/* Copies loc and rot (each when given) into base's object and evaluates its world matrix. */
void ED_object_base_transform_init(bContext *C, Base *base, const float loc[3],
                                   const float rot[3]);
/* A new object of type on layer made the active base, placed at loc and rot (either may be
 * null); edit mode is left first, and entered on the new object with enter_editmode. Null when
 * the object cannot be made or there is no scene. */
Object *ED_object_add_of_type(bContext *C, int type, const float loc[3], const float rot[3],
                              int enter_editmode, unsigned int layer);
/* The matrix that places a primitive at loc and rot in the space of the context's edit object
 * (without one, in world space); returns the 3D view's grid, 1 without a view. */
float ED_object_primitive_matrix(bContext *C, const float loc[3], const float rot[3],
                                 float r_mat[4][4]);

/* A new force-field object of field type: a path curve "CurveGuide" for type 5 (curve guide),
 * else an empty "Field" (a single arrow for vortex and wind); reads op's add properties. */
Object *ED_object_effector_add(bContext *C, int type, wmOperator *op);

/* A new selected base at the head of the scene's bases, on base's layers, holding a copy of its
 * object; the data that dupflag names is copied (once per operation, shared by the copies), the
 * rest shared. The bases are sorted again. Null for an object in pose mode or without memory. */
Base *ED_object_duplicate_base(Scene *scene, Base *base, int dupflag);
/* Points the selected objects' constraints, modifiers, parents and proxies at the copies made in
 * this operation; with materials also their textures (with the texture bit). */
void ED_object_duplicate_relink(bContext *C, int dupflag);
/* Takes base out of the scene and frees it; its object loses a user (and is freed at none). */
void ED_object_base_remove_and_release(Scene *scene, Base *base);

/* Sets ob's parent of kind type (PARTYPE bits; higher bits kept) with the bone name substr;
 * a null parent, ob itself or a parent below ob clears the parent instead. */
void ED_object_parent_assign(Object *ob, Object *par, int type, const char *substr);

/* Moves the splines of the other selected editable objects of the active curve's type into the
 * active curve (in its space) and removes those objects; an operator result. */
int ED_curve_join_objects(bContext *C);

/* Single-user copies of every shared local object of the scene; with full also of their data,
 * then the new blocks' materials and textures (a full scene copy). */
void ED_object_single_users_make(Scene *scene, bool full);

/* Marks the selected editable objects' paths for recalculation and bakes them over their
 * frame ranges. */
void ED_object_motion_paths_recalc(bContext *C, Scene *scene);
/* Frees the motion paths of the selected editable objects. */
void ED_object_motion_paths_clear(bContext *C);
