/* Lattice edit mode: the points are edited on a copy of the lattice record, written back into
 * the lattice or its active shape key. Click selection, Select All, Make Regular and the
 * edit-mode undo steps. Main thread. */
#pragma once

struct bContext;
struct Object;

void ED_lattice_edit_make(Object *ob);
void ED_lattice_edit_load(Object *ob);
void ED_lattice_edit_free(Object *ob);
/* Every visible point of the edit copy gets f1 = value. */
void ED_lattice_select_flags_set(Object *ob, int value);
/* Picks the nearest visible point (unselected ones preferred) within 100 pixels of mouse; 1 when
 * one was hit. */
int ED_lattice_mouse_select(bContext *C, const short mouse[2], int extend);
void ED_lattice_undo_push(bContext *C, const char *name);
void *lattice_undo_get_data(bContext *C);
void *lattice_undo_from_edit(void *editlatt);
int lattice_undo_to_edit(void *undo, void *editlatt);
int lattice_undo_validate(void *undo, void *editlatt);
void lattice_undo_free(void *undo);

/* "LATTICE_OT_select_all" and "LATTICE_OT_make_regular" (registered with the object types). */
struct wmOperatorType;
void LATTICE_OT_select_all(wmOperatorType *ot);
void LATTICE_OT_make_regular(wmOperatorType *ot);
/* Fills the 3D view's lattice pick slot. */
void ED_lattice_hooks_install(void);
