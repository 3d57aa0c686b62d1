/* The main database: one list per data-block type. The document reader builds one per document
 * and per linked library and chains them through next; the current one is QKE_globals.main.
 * Main thread only; nothing here locks. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct Main {
  struct Main *next, *prev;
  char name[240]; /* the document's file path */
  short versionfile, subversionfile;
  short minversionfile, minsubversionfile;
  struct Library *curlib; /* the library this database was read from; null for the document */
  ListBase scenes;
  ListBase libraries;
  ListBase objects;
  ListBase meshes;
  ListBase curves;
  ListBase metaballs;
  ListBase materials;
  ListBase textures;
  ListBase images;
  ListBase waves;
  ListBase lattices;
  ListBase lamps;
  ListBase cameras;
  ListBase ipos;
  ListBase keys;
  ListBase worlds;
  ListBase screens;
  ListBase scripts;
  ListBase fonts;
  ListBase texts;
  ListBase sounds;
  ListBase groups;
  ListBase armatures;
  ListBase actions;
  ListBase node_groups;
  ListBase brushes;
  ListBase particles;
  ListBase window_managers;
  ListBase gpencil;
};

/* Number of data-block lists of a Main, and the size of the array QKE_main_list_array fills
 * (one more, for the terminating null). */
#define QKE_MAIN_LIST_COUNT 29
#define QKE_MAIN_LIST_ARRAY_LEN 30

/* The list of a code in main; null for a null main or a code without a list (ID, SQ, unknown). */
ListBase *QKE_main_list_of_idcode(Main *main, short code);
/* Fills array (QKE_MAIN_LIST_ARRAY_LEN entries) with main's lists in processing order, the last
 * entry null; returns QKE_MAIN_LIST_COUNT. Bulk operations walk it from the last list to the
 * first, so scenes go before objects and objects before the data they use. */
int QKE_main_list_array(Main *main, ListBase *array[QKE_MAIN_LIST_ARRAY_LEN]);

/* Frees every block (through the per-type free) and then the Main record. Null: nothing. */
void QKE_main_destroy(Main *main);
/* Clears ID_FLAG_NEW and newid on every block of the current main database. */
void QKE_main_clear_new_pointers(void);
/* Sets (set non-zero) or clears ID_FLAG_TAG on every block of main. Null main: nothing. */
void QKE_main_tag_all_ids(Main *main, int set);
/* Sets (set non-zero) or clears bits of flag on every block of the current main database. */
void QKE_main_set_id_flags(short bits, short set);
/* Every object of main read from a library gets recalc |= 7 (transform, data, time). */
void QKE_main_tag_linked_objects_recalc(Main *main);
/* Makes the library blocks of the current main database local: those of lib, or of every
 * library for null lib; with untagged_only, only blocks without ID_FLAG_PRE_EXISTING (what an
 * append brought in). Then marks what local objects use from libraries as extern. */
void QKE_main_make_library_local(Library *lib, int untagged_only);
