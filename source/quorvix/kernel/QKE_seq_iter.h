/* Walking the strips of a scene's sequence editor, the strips inside meta strips included. The
 * walk works on a snapshot array, so strips may be changed (not freed) during it. Main thread
 * only. */
#pragma once

#include "sequence_types.h"

struct QKE_SeqIterator {
  Sequence **array; /* the snapshot, guarded ("SeqArray"); null when empty */
  int tot, cur;
  Sequence *seq; /* the current strip while valid */
  int valid;     /* 0 once the walk is over */
};

/* Starts a walk over every strip reached from the top-level strips of ed (all_strips non-zero)
 * or from the strip list shown (seqbasep), depth first with the contents of each meta strip
 * before the meta strip itself; every strip walked gets its nesting depth (0 in the list walked)
 * in `depth`. A null ed or no strips give a walk that is over at once; so does a snapshot that
 * cannot be allocated. End every walk with QKE_seq_iter_end. */
void QKE_seq_iter_begin(QKE_SeqIterator *iter, Editing *ed, int all_strips);
/* Moves to the next strip, or ends the walk. */
void QKE_seq_iter_next(QKE_SeqIterator *iter);
/* Frees the snapshot. */
void QKE_seq_iter_end(QKE_SeqIterator *iter);
