/* The scene group of the reader and writer: keying sets (shared sub-writer and linkers), the
 * sequencer strips of a scene's editing data, the scene's audio hooks, and the records-level
 * releases of what a read scene owns. Private to this module. */
#pragma once

#include "datablock_io.h"

struct Editing;
struct FileData;
struct ID;
struct Main;
struct Scene;
struct Sequence;
struct WriteData;

/* ---------------------------------------------------------------------- */
/* Keying sets                                                             */

/* Each keying set of the list, then each of its paths with its data path text. */
void qvo_write_keyingsets(WriteData *wd, const ListBase *keyingsets);
/* A relinked keying-set list: paths relinked, texts claimed and terminated. */
void qvo_restore_keyingsets(FileData *fd, ListBase *keyingsets);
/* Every path's data block resolved on behalf of owner (any code, no user). */
void qvo_resolve_keyingsets(FileData *fd, const ID *owner, ListBase *keyingsets);
/* Frees every keying set of the list with its paths and their texts; the list ends empty. */
void qvo_release_keyingsets(ListBase *keyingsets);

/* ---------------------------------------------------------------------- */
/* Sequencer strips                                                        */

/* Relinks the strip list and, below QVO_MAX_NESTING levels (depth counts from 0), the lists of
 * its meta strips; deeper strips are dropped. */
void qvo_restore_sequences(FileData *fd, ListBase *seqbase, int depth);
/* The settings struct of an effect strip's effectdata, or null for kinds that have none. */
const char *qvo_seq_effectdata_struct(int type);

/* ---------------------------------------------------------------------- */
/* The type's slots                                                        */

/* Installs the "SC" type writer. */
void qvo_register_scene_writer(void);
/* Direct linking of one scene (its sub-blocks are in the data map). */
void qvo_restore_scene(FileData *fd, Main *main, ID *id);
/* Library linking of one scene; reports lost bases to fd's report list. */
void qvo_resolve_scene(FileData *fd, Main *main, ID *id);

/* ---------------------------------------------------------------------- */
/* Releases                                                                */

/* Frees scene->ed with every strip at every level (a shared Strip when its last user goes),
 * the meta stack and the editing record, and clears scene->ed. Runtime caches of the strips
 * (frame caches, movie readers, audio handles) are the sequencer's and must be gone already. */
void qvo_release_editing(Scene *scene);
/* Frees id's animation data (tracks and strips, drivers, overrides) and clears the pointer;
 * nothing for a code without animation data. */
void qvo_release_animdata(ID *id);
