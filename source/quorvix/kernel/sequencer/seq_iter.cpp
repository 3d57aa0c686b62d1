/* The strip walk of the sequence editor. */

#include "QKE_seq_iter.h"

#include "MEM_guardedalloc.h"

void seq_count_recursive(const ListBase *list, int *count)
{
  for (const Sequence *seq = static_cast<const Sequence *>(list->first); seq; seq = seq->next) {
    (*count)++;
    if (seq->seqbase.first) {
      seq_count_recursive(&seq->seqbase, count);
    }
  }
}

/* Contents first: the document writer relies on a meta strip's record following the records of
 * the strips it holds. */
void seq_collect_recursive(ListBase *list, Sequence ***cursor, int depth)
{
  // Strips A, M holding B and C, then D come out as A, B, C, M, D with depths 0, 1, 1, 0, 0.
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    seq->depth = depth;
    if (seq->seqbase.first) {
      seq_collect_recursive(&seq->seqbase, cursor, depth + 1);
    }
    **cursor = seq;
    (*cursor)++;
  }
}

// The outputs stay null and 0 unless the whole snapshot gets built, so a null editing, an empty
// list and a failed allocation look alike to the caller, who otherwise owns the array.
void seq_array_build(Editing *ed, Sequence ***array, int *count, int edited_level)
{
  *array = nullptr;
  *count = 0;
  if (!ed) {
    return;
  }
  ListBase *list = edited_level ? ed->seqbasep : &ed->seqbase;
  if (!list) {
    return;
  }
  int total = 0;
  // This count must cover the same strips as the collecting walk below, which writes through its
  // cursor without a bounds check.
  seq_count_recursive(list, &total);
  if (total == 0) {
    return;
  }
  Sequence **snapshot =
      static_cast<Sequence **>(MEM_alloc_block(sizeof(Sequence *) * size_t(total), "SeqArray"));
  if (!snapshot) {
    return;
  }
  Sequence **cursor = snapshot;
  seq_collect_recursive(list, &cursor, 0);
  *array = snapshot;
  *count = total;
}

void seq_iter_begin(Editing *ed, SeqArrayIter *iter, int edited_level)
{
  *iter = SeqArrayIter{};
  seq_array_build(ed, &iter->array, &iter->count, edited_level);
  if (iter->count > 0) {
    iter->index = 0;
    iter->current = iter->array[0];
    iter->valid = 1;
  }
}

void seq_iter_next(SeqArrayIter *iter)
{
  if (!iter->valid) {
    return;
  }
  iter->index++;
  if (iter->index < iter->count) {
    iter->current = iter->array[iter->index];
    return;
  }
  iter->current = nullptr;
  iter->valid = 0;
}

// Needed even after the walk has run out, because seq_iter_next leaves the array allocated. The
// pointer is cleared, so a second call frees nothing.
void seq_iter_end(SeqArrayIter *iter)
{
  if (iter->array) {
    MEM_free_block(iter->array);
  }
  iter->array = nullptr;
  iter->current = nullptr;
  iter->valid = 0;
}
