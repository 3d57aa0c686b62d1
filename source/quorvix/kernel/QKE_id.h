/* The life cycle of data blocks: creation, unique names, user counts, the generic copy, the
 * per-type copy, make-local and free dispatch (slots in QKE_idtype.h), and the browse-menu text.
 * Functions that take no list use the current main database (QKE_globals.main). Main thread
 * only; nothing here locks. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

#include <cstddef>

struct DynStr;
struct Object;
struct bContext;
struct wmWindowManager;

/* The block's two-letter code as a 16-bit value (ID_OB ...). */
inline short QKE_id_code(const ID *id)
{
  return ID_CODE(id->name[0], id->name[1]);
}

/* Creation and naming. */

/* A zeroed record of code's structure (guarded, under the type's allocation name); null for a
 * code without a list, for PY, for a type whose record is not laid out yet and on no memory. */
void *QKE_id_alloc_record(short code);
/* Allocates a block of code, appends it to list with one user and names it uniquely (null or
 * empty name: "Untitled"). Null when list is null or the record cannot be allocated. */
ID *QKE_id_create_in_list(ListBase *list, short code, const char *name);
/* Gives the block name (null: its own name), cut to 21 characters and made unique among the
 * local blocks of list (null: the code's list in the current main database), and re-sorts it.
 * 1 when the name had to change, else 0; library blocks return 0 unchanged. The block must be
 * in list. */
int QKE_id_assign_unique_name(ListBase *list, ID *id, const char *name);
/* Copies at most 21 characters of name and makes the block's name unique in its current list. */
void QKE_id_rename(ID *id, const char *name);
/* text points at the name inside a block's name field (the code is the two bytes before it).
 * Makes the first block of that name unique and re-sorts its list. */
void QKE_id_name_test_and_sort(char *text);
/* The first block of code type[0..1] in the current main database named exactly name; null. */
ID *QKE_main_find_id(const char *type, const char *name);

/* Splits "Cube.012" into stem "Cube" (a buffer of at least 22 bytes) and number 12; a name
 * without a ".digits" ending is its own stem with number 0. Numbers are capped at 999999999. */
void QKE_id_name_split(const char *name, char *stem, int *number);
/* The first local block of list other than id named exactly name, or null. */
ID *QKE_id_find_duplicate_name(ListBase *list, ID *id, const char *name);
/* Rewrites name (a buffer of at least 22 bytes holding at most 21 characters) so that no other
 * local block of list has it; 1 when it was changed, 0 when it was free. */
int QKE_id_name_make_unique(ID *id, char *name, ListBase *list);
/* Moves the block before the first block that sorts after it (case-insensitive, code included)
 * or is a library block. A list of zero or one block is left alone. */
void QKE_id_sort_by_name(ListBase *list, ID *id);
/* Naming keeps an index of the current main database's names. Code that takes blocks out of a
 * list or renames them other than through the calls above, QKE_id_unlink_from_list and
 * QKE_id_free_from_list, or swaps
 * the current main database's content, calls this so that the index is built again. */
void QKE_id_name_index_clear(void);
/* Whether every index the next naming call would trust holds what a fresh look at its list
 * finds: the same blocks under the same names, numbers and order. For checks after code that
 * changes lists. */
bool QKE_id_name_index_agrees(void);

/* User counts and linking state. Each accepts null and then does nothing. */

/* Adds a user; an indirect library block becomes extern. Returns id. */
ID *QKE_id_user_increment(ID *id);
/* Removes a user with no lower bound. Returns id. */
ID *QKE_id_user_decrement(ID *id);
/* An indirect library block becomes extern. Returns the flag word, 0 for null. */
short QKE_id_make_extern(ID *id);
/* Removes a user. A count below 0 is reported ("ERROR block ...") and the block kept; at exactly
 * 0 an object is first unlinked from its users, then the block is freed from list. */
void QKE_id_free_user(ListBase *list, ID *id);

/* Per-type dispatch. */

/* 1 when the block's type can be made local and its module is there; with test 0 it is then
 * made local (for ME, LT and CU its shape key after it). Indirect blocks and other codes: 0. */
int QKE_id_make_local(ID *id, int test);
/* How QKE_obdata_make_local treats one kind of object data. */
struct QKE_ObdataLocalOps {
  short object_type;              /* users are objects of this type; -1: of any type */
  void (*become_local)(ID *id);   /* the library block itself turns local */
  ID *(*duplicate)(ID *id);       /* a local copy, or null */
  void (*assign)(Object *ob, ID *copy); /* null: the data pointer and one user move over */
};
/* Makes a library object-data block local: with one user, or with local object users only, it
 * becomes local itself; used by both local and library objects, the local objects take a copy
 * (whose count starts at 0) and the library ones keep the original; the materials of the local
 * data's slots become extern. Unused by local objects, or not from a library: nothing. */
void QKE_obdata_make_local(ID *id, const QKE_ObdataLocalOps *ops);
/* 1 when the block's type can be copied and its module is there; with test 0 *out first becomes
 * null and then receives the copy (which may be null on failure). Other codes: 0. */
int QKE_id_copy(ID *id, ID **out, int test);
/* Frees what the block owns (its type's free), its ID properties, unlinks it from list, clears
 * driver targets that point at it and frees the record. */
void QKE_id_free_from_list(ListBase *list, ID *id);
/* Before a part of id's data is freed or moved ([begin, begin + size); a null begin: every part
 * but the block itself): script wrappers of that part stop reaching it. A null id with a begin
 * looks at the wrappers of every block. */
void QKE_id_data_freed(ID *id, const void *begin, size_t size);
/* The same for one guarded block (its whole length); nothing for null. */
void QKE_id_data_block_freed(ID *id, const void *block);
/* Takes the block out of list (where it must be) and out of the list's name index, and keeps
 * the record: the caller owns it then. */
void QKE_id_unlink_from_list(ListBase *list, ID *id);
/* Installs the function that frees a window-manager block; it is called with a null context. */
void QKE_set_windowmanager_free_callback(void (*free_fn)(bContext *C, wmWindowManager *wm));

/* Generic copy. */

/* A new block of the same code in the current main database with one user and a unique name
 * made from id's, holding a byte copy of everything behind the header (pointers shared until
 * the caller replaces them), its own ID properties and animation data. Sets id->newid and
 * ID_FLAG_NEW on the copy. Null when the code has no record or on no memory. */
ID *QKE_id_copy_generic(ID *id);
/* new_id gets a deep copy of old_id's ID properties and its own copy of the (byte-copied)
 * animation data. */
void QKE_id_copy_properties_and_animdata(ID *new_id, const ID *old_id);

/* Browse-menu text for the legacy popup menus. */

/* Writes the status prefix ("-1W ", "LFO ", "  N  "..., five blanks) into buffer (>= 6 bytes). */
void QKE_id_info_prefix(const ID *id, char *buffer);
/* *out receives a new guarded string: "title%t|", the extra items and "|", then the entries of
 * list. The caller frees it. number_out as for QKE_id_list_menu_append. */
void QKE_id_list_menu_string(char **out, const char *title, const char *extra, ListBase *list,
                             ID *current, short *number_out);
/* Appends "prefix name%xN[%iICON]|" per block of list (numbered from 1) to ds, or only
 * "DataBrowse %x-2" for more than 60 blocks when number_out is given. number_out (may be null)
 * receives current's number, -1 when absent, -2 for the browse item. */
void QKE_id_list_menu_append(ListBase *list, short *number_out, DynStr *ds, ID *current,
                             int skip_viewer_images);
