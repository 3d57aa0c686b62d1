/* Metaball edit mode: the element list is edited in place. Entering and leaving, the new
 * element of the add operator, click selection by either ring, the element operators and the
 * edit-mode undo steps. Main thread. */
#pragma once

struct bContext;
struct MetaElem;
struct Object;

/* lastelem becomes the last selected element; editelems points at elems. */
void ED_metaball_edit_make(Object *ob);
/* editelems and lastelem become null. */
void ED_metaball_edit_load(Object *ob);
/* A new selected element at the translation of mat (the caller appends it), made lastelem; every
 * other element is deselected. Null without an edit metaball or memory. */
MetaElem *ED_metaball_element_add(bContext *C, const float mat[4][4], int type);
/* Picks an element under mouse (either ring); 1 when one was hit. */
int ED_metaball_mouse_select(bContext *C, const short mouse[2], int extend);
/* Forgets the pick's start element when it is about to be freed (null: whatever it is). */
void ED_metaball_pick_forget(const MetaElem *ml);
/* The pick's start element, for tests. */
const MetaElem *ED_metaball_pick_start(void);
/* Chooses the pick's element from hits (four words per hit, the fourth the name), walking from the
 * start element; sets bit 16 by ring as the walk meets names. Null without a match. */
MetaElem *metaball_pick_from_hits(struct ListBase *elems, const unsigned int *buffer, int hits);

void ED_metaball_undo_push(bContext *C, const char *name);
void *mball_undo_get_data(bContext *C);
void *mball_undo_from_edit(void *elems);
int mball_undo_to_edit(void *undo, void *elems);
void mball_undo_free(void *undo);

void ED_metaball_operatortypes_register(void);
/* The "Metaball" keymap. */
struct wmKeyConfig;
void ED_metaball_keymap_define(wmKeyConfig *keyconf);
/* Fills the 3D view's metaball pick slot and the editors' metaball operator and keymap slots. */
void ED_metaball_hooks_install(void);
