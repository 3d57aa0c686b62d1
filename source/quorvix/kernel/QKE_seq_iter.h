/* Walking the strips of a scene's sequence editor, the strips inside meta strips included, and
 * the flat strip array the walk stands on. The sequencer, the data access layer and the document
 * writer share this one walk. A walk works on a snapshot array, so strips may be changed (not
 * freed) during it. Main thread only. */
#pragma once

#include "sequence_types.h"

struct SeqArrayIter {
  Sequence **array; /* the snapshot, guarded ("SeqArray"); null when empty */
  int count, index;
  Sequence *current; /* the current strip while valid */
  int valid;         /* 0 once the walk is over */
};

/* Adds the number of strips of list and of every meta strip inside it to *count. */
void seq_count_recursive(const ListBase *list, int *count);
/* Stores the strips of list at *cursor (advancing it), the contents of a meta strip before the
 * meta strip itself; each strip gets its nesting depth (depth in list) in `depth`. */
void seq_collect_recursive(ListBase *list, Sequence ***cursor, int depth);
/* *array becomes a new snapshot of every strip under ed's seqbasep (edited_level non-zero) or
 * seqbase, in collect order, and *count its length; null and 0 for a null ed, no strips, or an
 * array that cannot be allocated. The caller frees the array (MEM_free_block). */
void seq_array_build(Editing *ed, Sequence ***array, int *count, int edited_level);
/* Starts a walk over seq_array_build's array; a walk with no strips is over at once. End every
 * walk with seq_iter_end. */
void seq_iter_begin(Editing *ed, SeqArrayIter *iter, int edited_level);
/* Moves to the next strip, or ends the walk. */
void seq_iter_next(SeqArrayIter *iter);
/* Frees the snapshot. */
void seq_iter_end(SeqArrayIter *iter);
