/* Sequencer strips as transform elements: whole strips moving in time and between channels, or
 * only a strip's trimmed start or end, entering meta strips that move whole. Overlaps stay (and
 * are flagged) while the run lasts and are shuffled away when it is confirmed. */
#include "transform.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "scene_types.h"
#include "sequence_types.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

/* Sequence.flag */
#define TRANS_SEQ_LEFTSEL 0x2
#define TRANS_SEQ_RIGHTSEL 0x4
#define TRANS_SEQ_HANDLES (TRANS_SEQ_LEFTSEL | TRANS_SEQ_RIGHTSEL)
constexpr int TRANS_SEQ_OVERLAP = 0x8;
// A locked strip is left out of the transform at the top level, and as an input it does not pull
// an effect into the selection.
constexpr int TRANS_SEQ_LOCK = 0x4000;

constexpr int TRANS_SEQ_CHANNEL_MIN = 1;
constexpr int TRANS_SEQ_CHANNEL_MAX = 32;

static Editing *trans_seq_editing(const TransInfo *t)
{
  if (!t->scene) {
    return nullptr;
  }
  return seq_editing_ensure(t->scene, 0);
}

static int trans_seq_left(Sequence *seq)
{
  return seq_final_start(seq, 0);
}

static int trans_seq_right(Sequence *seq)
{
  return seq_final_end(seq, 0);
}

static int trans_seq_cfra(const TransInfo *t)
{
  return t->scene ? t->scene->r.cfra : 0;
}

// True for a selected, unlocked strip with neither handle selected, that is, one that moves as a
// whole. A null pointer gives false, so the unused inputs of an effect can be passed as they are.
static bool trans_seq_selected_whole(const Sequence *seq)
{
  return seq && (seq->flag & SEQ_SELECT) && !(seq->flag & TRANS_SEQ_LOCK) &&
         !(seq->flag & TRANS_SEQ_HANDLES);
}

static bool trans_seq_is_transformable(Sequence *seq)
{
  return seq_can_transform(seq);
}

// Decides one strip's part when extending from the current frame. With the frame at 100 and side
// 'R', a strip from 50 to 100 is left out, one from 80 to 120 gives its right handle, and one from
// 110 to 130 moves whole; the other side mirrors this. The reported flags are built here, so
// handles selected beforehand play no part.
static void trans_seq_info_extend(TransInfo *t, Sequence *seq, int *r_recursive, int *r_count,
                                  int *r_flag)
{
  const int cfra = trans_seq_cfra(t);
  const int left = trans_seq_left(seq);
  const int right = trans_seq_right(seq);
  const char side = t->side_of_frame;
  *r_recursive = 0;
  *r_count = 0;
  *r_flag = 0;
  // Selection and lock count at the top level only. A strip inside a meta is reached through that
  // meta and judged by its frames alone.
  if (seq->depth == 0 && (!(seq->flag & SEQ_SELECT) || (seq->flag & TRANS_SEQ_LOCK))) {
    return;
  }
  if (seq->type == SEQ_TYPE_META) {
    // A meta gives no element of its own in this mode. Its contents are visited unless the whole
    // meta lies on the side that stays still, and each is then compared with the current frame
    // separately.
    const bool away = (side == 'R' && right <= cfra) || (side == 'L' && cfra <= left);
    *r_recursive = away ? 0 : 1;
    return;
  }
  const int whole = (seq->flag | SEQ_SELECT) & ~TRANS_SEQ_HANDLES;
  if (side == 'R') {
    if (right <= cfra) {
      return;
    }
    *r_count = 1;
    *r_flag = (left <= cfra) ? (SEQ_SELECT | TRANS_SEQ_RIGHTSEL) : whole;
  }
  else {
    if (cfra <= left) {
      return;
    }
    *r_count = 1;
    *r_flag = (cfra <= right) ? (SEQ_SELECT | TRANS_SEQ_LEFTSEL) : whole;
  }
}

// Reports how many elements a strip needs, which handle flags they use and whether to descend into
// its contents. Counting and filling both ask here, so the answers have to agree between the two.
// It reads seq->depth, which trans_seq_count must have set.
void trans_seq_info(TransInfo *t, Sequence *seq, int *r_recursive, int *r_count, int *r_flag)
{
  // An effect joins the selection when one of its inputs moves whole. The strip's own flag is
  // changed, so another effect that uses this one as input can join in turn.
  if ((seq->type & SEQ_TYPE_EFFECT) && !(seq->flag & SEQ_SELECT) &&
      (trans_seq_selected_whole(seq->seq1) || trans_seq_selected_whole(seq->seq2) ||
       trans_seq_selected_whole(seq->seq3)))
  {
    seq->flag |= SEQ_SELECT;
  }
  if (t->mode == TFM_TIME_EXTEND) {
    trans_seq_info_extend(t, seq, r_recursive, r_count, r_flag);
    return;
  }
  *r_recursive = 0;
  *r_count = 0;
  *r_flag = 0;
  if (seq->depth == 0) {
    if (!(seq->flag & SEQ_SELECT) || (seq->flag & TRANS_SEQ_LOCK)) {
      return;
    }
    *r_flag = seq->flag;
    *r_count = ((seq->flag & TRANS_SEQ_HANDLES) == TRANS_SEQ_HANDLES) ? 2 : 1;
    /* A meta strip trimmed by a handle keeps its contents where they are. */
    *r_recursive = (seq->type == SEQ_TYPE_META && !(seq->flag & TRANS_SEQ_HANDLES)) ? 1 : 0;
    return;
  }
  /* Inside a meta strip moved whole: the meta's own range follows its contents. */
  if (seq->type == SEQ_TYPE_META) {
    *r_recursive = 1;
    return;
  }
  *r_flag = (seq->flag | SEQ_SELECT) & ~TRANS_SEQ_HANDLES;
  *r_count = 1;
}

// Sets the depth of the strips it visits, one more for each meta entered, and adds up their
// elements. The selection may grow on the way, so a single call need not give the final number.
int trans_seq_count(TransInfo *t, ListBase *seqbase, int depth)
{
  int total = 0;
  for (Sequence *seq = static_cast<Sequence *>(seqbase->first); seq; seq = seq->next) {
    seq->depth = depth;
    int recursive, count, flag;
    trans_seq_info(t, seq, &recursive, &count, &flag);
    total += count;
    if (recursive) {
      total += trans_seq_count(t, &seq->seqbase, depth + 1);
    }
  }
  return total;
}

// Sets up one element with the frame in loc[0] and the channel in loc[1]. The element points into
// its td2d and tdsq, so the three blocks must stay where they are while the transform runs.
static void trans_seq_element_fill(TransData *td, TransData2D *td2d, TransDataSeq *tdsq,
                                   Sequence *seq, int flag, int sel_flag)
{
  const int left = trans_seq_left(seq);
  td2d->loc[0] = float(sel_flag == TRANS_SEQ_RIGHT ? trans_seq_right(seq) : left);
  td2d->loc[1] = float(seq->machine);
  td2d->loc[2] = 0.0f;
  td2d->target = nullptr;

  tdsq->seq = seq;
  tdsq->flag = flag;
  // Distance from the strip's start to its final start. With start 10 and final start 14 it is 4,
  // so moving the element to frame 24 later gives start 20.
  tdsq->start_offset = short(left - seq->start);
  tdsq->sel_flag = short(sel_flag);

  td->loc = td2d->loc;
  QVI_v3_copy(td->center, td->loc);
  QVI_v3_copy(td->loc_init, td->loc);
  QVI_m3_zero(td->axes);
  td->axes[2][2] = 1.0f;
  td->flag |= TDF_SELECTED;
  td->prop_dist = 0.0f;
  td->extension = nullptr;
  QVI_m3_identity(td->to_global);
  QVI_m3_identity(td->from_global);
  // The single value is the frame itself, the same number as loc[0], so a change through either is
  // seen by the flush.
  td->value = &td2d->loc[0];
  td->value_init = td2d->loc[0];
  td->link = tdsq;
}

// Writes the elements in visiting order and returns how many it wrote. A meta's own element comes
// before those of its contents, and the two handles of a strip stand side by side, which
// trans_seq_flush needs to tell when a strip is finished.
int trans_seq_fill(TransInfo *t, ListBase *seqbase, TransData *td, TransData2D *td2d,
                   TransDataSeq *tdsq)
{
  int filled = 0;
  auto add = [&](Sequence *seq, int flag, int sel_flag) {
    trans_seq_element_fill(td + filled, td2d + filled, tdsq + filled, seq, flag, sel_flag);
    filled++;
  };
  for (Sequence *seq = static_cast<Sequence *>(seqbase->first); seq; seq = seq->next) {
    int recursive, count, flag;
    trans_seq_info(t, seq, &recursive, &count, &flag);
    if (count > 0) {
      if (flag & TRANS_SEQ_HANDLES) {
        if (flag & TRANS_SEQ_LEFTSEL) {
          add(seq, flag, TRANS_SEQ_LEFT);
        }
        if (flag & TRANS_SEQ_RIGHTSEL) {
          add(seq, flag, TRANS_SEQ_RIGHT);
        }
      }
      else {
        add(seq, flag, TRANS_SEQ_WHOLE);
      }
    }
    if (recursive) {
      // The nested call starts at the first unused element, and its result moves the index past
      // what it wrote.
      filled += trans_seq_fill(t, &seq->seqbase, td + filled, td2d + filled, tdsq + filled);
    }
  }
  return filled;
}

void trans_seq_create(bContext * /*C*/, TransInfo *t)
{
  t->count = 0;
  Editing *ed = trans_seq_editing(t);
  if (!ed || !ed->seqbasep) {
    return;
  }
  t->mode_data_free = trans_seq_free;
  // The extend mode reads side_of_frame while counting, so this has to come first.
  trans_side_of_frame_set(t);
  /* Counting selects effects whose inputs are selected; an effect listed before its effect input
   * is reached only by a later pass, so count until nothing more joins, or the fill would write
   * past what was counted. */
  int count = trans_seq_count(t, ed->seqbasep, 0);
  for (int again = trans_seq_count(t, ed->seqbasep, 0); again != count;
       again = trans_seq_count(t, ed->seqbasep, 0))
  {
    count = again;
  }
  if (count == 0) {
    return;
  }
  auto *td = static_cast<TransData *>(
      MEM_alloc_block_zeroed(sizeof(TransData) * size_t(count), "TransSeq TransData"));
  auto *td2d = static_cast<TransData2D *>(
      MEM_alloc_block_zeroed(sizeof(TransData2D) * size_t(count), "TransSeq TransData2D"));
  auto *tdsq = static_cast<TransDataSeq *>(
      MEM_alloc_block_zeroed(sizeof(TransDataSeq) * size_t(count), "TransSeq TransDataSeq"));
  if (!td || !td2d || !tdsq) {
    // If one block is missing the others are released here, because t does not hold them yet and
    // trans_seq_free would not find them.
    for (void *block : {static_cast<void *>(td), static_cast<void *>(td2d),
                        static_cast<void *>(tdsq)})
    {
      if (block) {
        MEM_free_block(block);
      }
    }
    return;
  }
  t->elements = td;
  t->elements_2d = td2d;
  t->mode_data = tdsq;
  t->count = trans_seq_fill(t, ed->seqbasep, td, td2d, tdsq);
}

// Rounds to the nearest frame with halves going up: 2.5 gives 3 and -2.5 gives -2. A plain cast
// would cut towards zero and treat negative frames differently.
static int trans_seq_round(float value)
{
  return int(std::floor(value + 0.5f));
}

// Keeps a channel within 1 to 32, so 0 becomes 1 and 40 becomes 32.
static int trans_seq_channel_clamp(int channel)
{
  return channel < TRANS_SEQ_CHANNEL_MIN   ? TRANS_SEQ_CHANNEL_MIN
         : channel > TRANS_SEQ_CHANNEL_MAX ? TRANS_SEQ_CHANNEL_MAX
                                           : channel;
}

static TransDataSeq *trans_seq_of(const TransData *td)
{
  return static_cast<TransDataSeq *>(td->link);
}

// Writes the element positions back to the strips in three stages: move or trim each strip, flag
// top-level overlaps, then refresh selected metas when translating.
void trans_seq_flush(TransInfo *t)
{
  Editing *ed = trans_seq_editing(t);
  if (!ed || !t->elements || !t->elements_2d) {
    return;
  }
  Sequence *prev = nullptr;
  for (int i = 0; i < t->count; i++) {
    const TransData2D *td2d = &t->elements_2d[i];
    TransDataSeq *tdsq = trans_seq_of(&t->elements[i]);
    Sequence *seq = tdsq->seq;
    const int frame = trans_seq_round(td2d->loc[0]);
    switch (tdsq->sel_flag) {
      case TRANS_SEQ_WHOLE:
        if (seq != prev) {
          // The shift is measured against the present start, so this must run before start is
          // written below; afterwards the difference would be 0.
          seq_offset_time(t->scene, seq, frame - tdsq->start_offset - seq->start);
        }
        // A meta keeps its start here, as does a top-level strip that cannot be transformed; both
        // still get seq_update_bounds below. Nested strips skip the test.
        if (seq->type != SEQ_TYPE_META &&
            (seq->depth != 0 || trans_seq_is_transformable(seq)))
        {
          seq->start = frame - tdsq->start_offset;
        }
        // Only top-level strips change channel; nested ones keep theirs inside the meta.
        if (seq->depth == 0) {
          seq->machine = trans_seq_channel_clamp(trans_seq_round(td2d->loc[1]));
        }
        break;
      case TRANS_SEQ_LEFT:
      case TRANS_SEQ_RIGHT:
        if (tdsq->sel_flag == TRANS_SEQ_LEFT) {
          seq_set_final_start(seq, frame);
        }
        else {
          seq_set_final_end(seq, frame);
        }
        // The element's flags are used rather than the strip's, since the extend mode chooses
        // handles without touching the strip's own flag.
        seq_handles_clamp(seq, (tdsq->flag & TRANS_SEQ_LEFTSEL) != 0,
                          (tdsq->flag & TRANS_SEQ_RIGHTSEL) != 0);
        seq_single_image_fix(seq);
        break;
      default:
        break;
    }
    /* Once per strip, after its last element: a strip with both handles is recalculated with
     * both ends written. */
    const bool last_of_strip = i + 1 == t->count || trans_seq_of(&t->elements[i + 1])->seq != seq;
    if (last_of_strip) {
      if (seq->depth == 0) {
        seq_update_bounds(t->scene, seq);
      }
      else {
        seq_update_display_range(t->scene, seq);
      }
    }
    prev = seq;
  }

  // A separate pass, because overlaps can be judged only when all strips have their new place.
  // Inside the loop above, a strip would be compared with others still waiting to move.
  prev = nullptr;
  for (int i = 0; i < t->count; i++) {
    Sequence *seq = trans_seq_of(&t->elements[i])->seq;
    if (seq == prev || seq->depth != 0) {
      continue;
    }
    seq->flag &= ~TRANS_SEQ_OVERLAP;
    if (seq_overlaps(ed->seqbasep, seq)) {
      seq->flag |= TRANS_SEQ_OVERLAP;
    }
    prev = seq;
  }

  // A whole meta is handled above before its contents, so its bounds were updated while they still
  // had their old places and need another update now.
  if (t->mode == TFM_TIME_TRANSLATE) {
    for (Sequence *seq = static_cast<Sequence *>(ed->seqbasep->first); seq; seq = seq->next) {
      if (seq->type == SEQ_TYPE_META && (seq->flag & SEQ_SELECT)) {
        seq_update_bounds(t->scene, seq);
      }
    }
  }
}

static bool trans_seq_any_input_selected(const Sequence *seq)
{
  for (const Sequence *input : {seq->seq1, seq->seq2, seq->seq3}) {
    if (input && (input->flag & SEQ_SELECT)) {
      return true;
    }
  }
  return false;
}

/* Moves the transformed top-level strips off any strip they overlap. */
static void trans_seq_overlaps_resolve(TransInfo *t, Editing *ed)
{
  bool overlap = false;
  // One overlapping strip is enough to start the shuffle; without any, the strips and their tmp
  // fields are left alone.
  for (int i = 0; i < t->count && !overlap; i++) {
    Sequence *seq = trans_seq_of(&t->elements[i])->seq;
    overlap = seq->depth == 0 && seq_overlaps(ed->seqbasep, seq);
  }
  if (overlap) {
    // Old tmp values are cleared first, so that afterwards only strips of this transform carry a
    // mark.
    for (Sequence *seq = static_cast<Sequence *>(ed->seqbasep->first); seq; seq = seq->next) {
      seq->tmp = nullptr;
    }
    for (int i = 0; i < t->count; i++) {
      Sequence *seq = trans_seq_of(&t->elements[i])->seq;
      if (seq->depth == 0) {
        seq->tmp = reinterpret_cast<void *>(intptr_t(1));
      }
    }
    seq_overlap_resolve(ed->seqbasep, t->scene);
    /* The marks are not strips: left behind, a later meta clip would follow them. */
    for (Sequence *seq = static_cast<Sequence *>(ed->seqbasep->first); seq; seq = seq->next) {
      seq->tmp = nullptr;
    }
  }
}

// Resolves overlaps first, since that may move strips again, and only then updates the effects
// that have a selected input.
static void trans_seq_confirm(TransInfo *t, Editing *ed)
{
  trans_seq_overlaps_resolve(t, ed);
  for (Sequence *seq = static_cast<Sequence *>(ed->seqbasep->first); seq; seq = seq->next) {
    if ((seq->type & SEQ_TYPE_EFFECT) && trans_seq_any_input_selected(seq)) {
      seq_update_bounds(t->scene, seq);
    }
  }
  seq_list_sort_effects_last(t->scene);
}

// Ends the run for both outcomes, then releases the blocks. It also copes with a create that
// stopped early: without elements or mode data it leaves the strips alone and frees whatever is
// there.
void trans_seq_free(TransInfo *t)
{
  Editing *ed = trans_seq_editing(t);
  if (ed && ed->seqbasep && t->elements && t->mode_data) {
    if (t->state == TRANS_CANCEL) {
      Sequence *prev = nullptr;
      for (int i = 0; i < t->count; i++) {
        Sequence *seq = trans_seq_of(&t->elements[i])->seq;
        if (seq != prev && seq->depth == 0) {
          seq_update_display_range(t->scene, seq);
        }
        prev = seq;
      }
      /* Back where they started, strips can still lie on others: copies that a duplicate
       * placed over their sources before this transform. */
      trans_seq_overlaps_resolve(t, ed);
    }
    else {
      trans_seq_confirm(t, ed);
    }
  }
  if (t->mode_data) {
    MEM_free_block(t->mode_data);
    t->mode_data = nullptr;
  }
  if (t->elements) {
    MEM_free_block(t->elements);
    t->elements = nullptr;
  }
}
