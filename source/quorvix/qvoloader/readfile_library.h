/* Library mains, library reading and expansion: the reader machinery behind data blocks used from
 * other documents. One main per library sits in a reader's main list; placeholders ("ID" blocks,
 * flag QVO_ID_FLAG_READ) wait in it until the library document is opened and the real blocks are
 * read, and every block read from a library pulls in what it points to (expansion).
 *
 * Library documents are as untrusted as the document itself: blocks are found only through the
 * reader's block lookups, names are compared as terminated strings, and the reading ends because
 * no main takes a block of one code and name twice. */
#pragma once

#include "readfile_intern.h"

struct AnimData;
struct ID;
struct Library;
struct ListBase;
struct Main;
struct ModifierData;

/* Direct-link rule of a "LI" block just read into main (the document's). Returns the main the
 * placeholders that follow go into: a new library main appended to fd's main list, or the main
 * already holding a library of the same absolute path, in which case lib is removed and freed
 * (reported "Library had multiple instances, save and reload!"). Null when no main could be
 * made; lib is dropped then and the placeholders must be skipped. */
Main *qvo_restore_library(FileData *fd, Library *lib, Main *main);
/* The main of mainlist whose library (or, without one, whose own file name) is path made
 * absolute against basepath; one is appended with a new Library when none is (null only when
 * memory ran out). fd gives the file versions a new main starts with. */
Main *qvo_find_main(FileData *fd, ListBase *mainlist, const char *path, const char *basepath);
/* Reads the placeholders of every library main of mainlist from their documents, expanding what
 * was read, until nothing more is read; then drops what is still unread, version-patches and
 * library-links each library main and closes the library readers. basefd is the document's. */
void qvo_read_libraries(FileData *basefd, ListBase *mainlist);
/* Reads the block of placeholder's code and full name from fd's document into main; *r_id gets
 * the new data block, or null when the document holds none. */
void qvo_read_placeholder(FileData *fd, Main *main, ID *placeholder, ID **r_id);
/* The first block before "ENDB" of idcode's block code whose stored name, after its first two
 * letters, is name; null when there is none. */
BHead *qvo_find_bhead_by_short_name(FileData *fd, short idcode, const char *name);
/* One expansion step: the block at old of fd's document is read into main (test and indirect
 * set) unless main holds its code and name already, or, for a placeholder of a further library,
 * becomes a placeholder in that library's main of fd's main list. Unknown old: nothing. */
void qvo_expand_pointer(FileData *fd, Main *main, const void *old);
/* Names beginning with "//" of main's libraries made relative to basepath again, from their
 * absolute file names. Empty basepath: nothing. */
void qvo_fix_library_paths(const char *basepath, Main *main);
/* Removes every placeholder still in main's lists and frees it; every library map of the
 * readers of mainlist's mains that held one holds null instead. */
void qvo_free_placeholders(FileData *fd, ListBase *mainlist, Main *main);
/* Number of placeholders still to be read in main. */
int qvo_count_unread(Main *main);
/* path (at most 239 characters) made absolute against basepath (a document path) and cleaned,
 * into out (240 bytes); a path whose absolute form would not fit is copied as given. */
void qvo_library_absolute_path(char out[240], const char *path, const char *basepath);
/* The first block of main with id_name (code and name); null when none. */
ID *qvo_main_find_id_name(Main *main, const char *id_name);
/* The same through fd's expansion name index when there is one: each list is indexed on its
 * first lookup and kept up to date by qvo_read_datablock, the only way blocks enter the lists
 * while an expansion runs (none leaves them). */
ID *qvo_find_id_name(FileData *fd, Main *main, const char *id_name);
/* Starts (true) or ends (false) fd's expansion name index; ending frees it. */
void qvo_id_names_use(FileData *fd, bool use);

/* ---------------------------------------------------------------------- */
/* Expansion rules                                                         */

/* The expansion rule of one data block: calls qvo_expand_pointer on every pointer to another data
 * block the block holds (still old addresses of fd's document). */
typedef void (*QVO_ExpandFn)(FileData *fd, Main *main, ID *id);

/* The rule slot of code, or null for a code without a list in Main. A type whose records are not
 * in the schema yet has an empty slot, which its module fills at start-up; without a rule only
 * the test bit is cleared. */
QVO_ExpandFn *qvo_expand_rule_slot(short code);

/* Rules that several types share; a null hook expands nothing. */
struct QVO_ExpandHooks {
  /* The data blocks of a "Mirror" (mirror_ob), "Array" (curve_ob, offset_ob) or "Displace"
   * (map_object, texture) modifier; filled by the modifier types' module. */
  void (*modifier)(FileData *fd, Main *main, ModifierData *md);
};

extern QVO_ExpandHooks QVO_expand_hooks;

/* The data blocks the F-curves of a list use (driver targets, script modifiers); the script of
 * every F-modifier of type 7 ("PYTHON") of a list. */
void qvo_expand_fcurve_list(FileData *fd, Main *main, ListBase *fcurves);
void qvo_expand_fmodifier_scripts(FileData *fd, Main *main, ListBase *modifiers);

/* Action, temporary action, driver F-curves and NLA strips (recursively) of adt; null: nothing. */
void qvo_expand_animdata(FileData *fd, Main *main, AnimData *adt);
/* Fills the rule slots of the types built so far; once at start-up. */
void qvo_register_expand_rules(void);
