/* An index of the names of the current main database's lists, so that naming a new block does
 * not scan its whole list.
 *
 * It is a cache of what the lists hold: built from a list on first use, kept up to date by the
 * kernel's own naming, sorting and freeing, and rebuilt when the list's ends show it was changed
 * some other way. Code that takes blocks out of the middle of a list or renames them without the
 * kernel's calls drops it (QKE_id_name_index_clear). Lists outside the current main database are
 * not indexed; the callers scan those. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct Main;
struct qke_NameIndex;

/* The index of list, up to date; null when list is not one of the current main database's
 * lists or the index cannot be built. appended: a block just pushed on the list's tail that the
 * caller is about to name and sort (it is taken in without a rebuild); fresh: appended is a
 * record just made, so no index can know it yet. */
qke_NameIndex *qke_name_index_get(ListBase *list, ID *appended, bool fresh = false);

/* Whether a local block other than id is named name. */
bool qke_name_index_name_used(qke_NameIndex *index, const ID *id, const char *name);
/* Over the local blocks other than id whose name splits into stem: marks in_use[n] for their
 * numbers n below count, and returns the largest number, or -1 when there is none. */
int qke_name_index_stem_numbers(qke_NameIndex *index, const ID *id, const char *stem,
                                bool *in_use, int count);

/* Moves id (a block of the list, named as it now is) to its sorted place. False when the list's
 * order does not allow the index to find it: the caller sorts by scanning, then calls
 * qke_name_index_resync. True also when the index had to be dropped (index is gone then). */
bool qke_name_index_sort(qke_NameIndex *index, ListBase *list, ID *id);
/* Takes id's current name and place after the caller moved it itself. */
void qke_name_index_resync(qke_NameIndex *index, ListBase *list, ID *id);

/* id is about to be unlinked from list and freed. */
void qke_name_index_forget_block(ListBase *list, ID *id);
/* Drops the indices of main's lists, when main is the one indexed. */
void qke_name_index_forget_main(const Main *main);
