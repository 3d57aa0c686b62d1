/* Object editing as far as it is built: moving a mesh object into and out of edit mode, the
 * operators that switch modes and the "Object Non-modal" keymap. Main thread only. */
#pragma once

struct bContext;
struct wmKeyConfig;
struct wmKeyMap;

/* ED_object_editmode_enter / _leave flags */
#define EM_FREEDATA 1   /* leave: write back and free the edit data */
#define EM_WAITCURSOR 4 /* passed by some callers; no effect here */
#define EM_DO_UNDO 8    /* push an undo step */
#define EM_IGNORE_LAYER 16 /* enter: the scene's active base, without the layer test */

/* Mode bits of Object.mode. */
#define OB_MODE_EDIT 1

/* Enters edit mode on the context's active base (with EM_IGNORE_LAYER the scene's); silently
 * nothing for a linked scene, object or data, a base on a hidden layer, or an object of a type
 * whose edit mode is not built (its edit bit is cleared again). */
void ED_object_editmode_enter(bContext *C, int flag);
/* Writes the context's edit object back; with EM_FREEDATA also frees the edit data and leaves
 * edit mode. Nothing without an edit object. */
void ED_object_editmode_leave(bContext *C, int flag);
/* Calls the toggle operator of each mode bit set, in the order 2, 4, 8, 16, 32, 64, 1. */
void ED_object_modes_toggle(bContext *C, int mode);

void ED_object_operatortypes_register(void);
void ED_object_keymap_define(wmKeyConfig *keyconf);
/* Appends the proportional-editing items to km: nothing below level 1; falloff cycling (Shift+O)
 * and the on/off toggle (O) from level 1; the connected toggle (Alt+O) from level 2. */
void ED_keymap_proportional_editing_items(wmKeyConfig *keyconf, wmKeyMap *km, int level);
/* Fills the editors' object-mode slots and the document save's edit-data flush. */
void ED_object_hooks_install(void);
