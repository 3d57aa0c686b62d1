/* The strip walk of the sequence editor. */

#include "QKE_seq_iter.h"

#include "MEM_guardedalloc.h"

static int qke_seq_count(const ListBase *list)
{
  int count = 0;
  for (const Sequence *seq = static_cast<const Sequence *>(list->first); seq; seq = seq->next) {
    count += 1 + qke_seq_count(&seq->seqbase);
  }
  return count;
}

/* Contents first: the document writer relies on a meta strip's record following the records of
 * the strips it holds. */
static void qke_seq_fill(const ListBase *list, Sequence ***cursor, int depth)
{
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    seq->depth = depth;
    qke_seq_fill(&seq->seqbase, cursor, depth + 1);
    **cursor = seq;
    (*cursor)++;
  }
}

void QKE_seq_iter_begin(QKE_SeqIterator *iter, Editing *ed, int all_strips)
{
  iter->array = nullptr;
  iter->tot = iter->cur = 0;
  iter->seq = nullptr;
  iter->valid = 0;
  if (!ed) {
    return;
  }
  const ListBase *list = all_strips ? &ed->seqbase : ed->seqbasep;
  if (!list) {
    return;
  }
  const int tot = qke_seq_count(list);
  if (tot == 0) {
    return;
  }
  iter->array =
      static_cast<Sequence **>(MEM_alloc_block(sizeof(Sequence *) * size_t(tot), "SeqArray"));
  if (!iter->array) {
    return;
  }
  Sequence **cursor = iter->array;
  qke_seq_fill(list, &cursor, 0);
  iter->tot = tot;
  iter->seq = iter->array[0];
  iter->valid = 1;
}

void QKE_seq_iter_next(QKE_SeqIterator *iter)
{
  if (!iter->valid) {
    return;
  }
  iter->cur++;
  if (iter->cur < iter->tot) {
    iter->seq = iter->array[iter->cur];
    return;
  }
  iter->seq = nullptr;
  iter->valid = 0;
}

void QKE_seq_iter_end(QKE_SeqIterator *iter)
{
  if (iter->array) {
    MEM_free_block(iter->array);
  }
  iter->array = nullptr;
  iter->seq = nullptr;
  iter->valid = 0;
}
