/* Strip layout over the stored strip records, for the strip definitions. */

#include "rna_sequencer_intern.h"
#include "SEQ_cache.h"
#include "SEQ_sequencer.h"

#include "MEM_guardedalloc.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"

#include "scene_types.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Works out where strips sit on the timeline and which element a frame shows, reading and writing
// the strip records directly. seq_calc_strip is the centre: it goes down into children first, then
// derives an effect's range from its inputs, a meta strip's from its children, and leaves the rest
// to seq_update_display_range. Reloading a source and moving to a free channel both end in that
// recalculation. Lengths are kept in both the strip and its Strip record, and the element lookups
// never go past the smaller of that length and the real allocation.
static Sequence *seq_first(const ListBase *list)
{
  return static_cast<Sequence *>(list->first);
}

ListBase *seq_find_strip_list(ListBase *list, Sequence *seq)
{
  if (!list) {
    return nullptr;
  }
  // This level is searched in full before any children. Strips are compared by address only, so
  // seq itself is never read.
  for (Sequence *other = seq_first(list); other; other = other->next) {
    if (other == seq) {
      return list;
    }
  }
  for (Sequence *other = seq_first(list); other; other = other->next) {
    if (ListBase *found = seq_find_strip_list(&other->seqbase, seq)) {
      return found;
    }
  }
  return nullptr;
}

void seq_calc_strip(Scene *scene, Sequence *seq)
{
  // Children come first because a meta strip's range is read from their startdisp and enddisp. An
  // effect's inputs are not recalculated here, so they must already be up to date.
  for (Sequence *child = seq_first(&seq->seqbase); child; child = child->next) {
    seq_calc_strip(scene, child);
  }
  if (seq->type & SEQ_TYPE_EFFECT) {
    const Sequence *inputs[3] = {seq->seq1, seq->seq2, seq->seq3};
    int start = INT_MIN, end = INT_MAX;
    bool any = false;
    // The result is the overlap of the inputs: 10 to 50 and 30 to 80 give start 30, end 50 and
    // length 20. An effect with no inputs falls through to the ordinary range update.
    for (const Sequence *input : inputs) {
      if (input) {
        start = std::max(start, input->startdisp);
        end = std::min(end, input->enddisp);
        any = true;
      }
    }
    if (any) {
      seq->start = seq->startdisp = start;
      seq->enddisp = end;
      seq->len = end - start;
      return;
    }
  }
  else if (seq->type == SEQ_TYPE_META && seq->seqbase.first) {
    int lo = INT_MAX, hi = INT_MIN;
    for (const Sequence *child = seq_first(&seq->seqbase); child; child = child->next) {
      lo = std::min(lo, child->startdisp);
      hi = std::max(hi, child->enddisp);
    }
    // Children spanning 10 to 90 with offsets 5 and 3 give start 15 and length 72.
    seq->start = lo + seq->anim_startofs;
    seq->len = hi - lo - seq->anim_startofs - seq->anim_endofs;
  }
  seq_update_display_range(scene, seq);
}

/* Moves seq and, for a meta strip, everything inside it by delta frames. */
static void seq_translate(Scene *scene, Sequence *seq, int delta)
{
  seq->start += delta;
  // Children shift by the same delta, since seq_calc_strip would otherwise pull a meta strip back
  // to where they are.
  for (Sequence *child = seq_first(&seq->seqbase); child; child = child->next) {
    seq_translate(scene, child, delta);
  }
  seq_update_display_range(scene, seq);
}

int rna_seq_move_to_free_channel(ListBase *list, Sequence *seq, Scene *scene)
{
  const int old_channel = seq->machine;
  for (int channel = old_channel + 1; channel < RNA_SEQ_CHANNELS; channel++) {
    seq->machine = channel;
    seq_calc_strip(scene, seq);
    if (!seq_overlaps(list, seq)) {
      return 1;
    }
  }
  seq->machine = old_channel;
  seq_calc_strip(scene, seq);
  // Starting from the strip's own end means it only goes later: a strip at 10 to 30 with a
  // neighbour ending at 100 moves by 90.
  int new_start = seq->enddisp;
  for (const Sequence *other = seq_first(list); other; other = other->next) {
    if (other->machine == old_channel) {
      new_start = std::max(new_start, other->enddisp);
    }
  }
  /* new_start is where the displayed start goes; start keeps its distance to it. */
  seq_translate(scene, seq, new_start - seq->startdisp);
  seq_calc_strip(scene, seq);
  return 0;
}

void seq_sort_effects_last(Scene *scene)
{
  Editing *ed = scene ? scene->ed : nullptr;
  ListBase *list = ed ? ed->seqbasep : nullptr;
  if (!list) {
    return;
  }
  ListBase plain = {nullptr, nullptr}, effects = {nullptr, nullptr};
  // Each strip is unlinked before it is appended, as both lists use the same links. E1 A E2 B
  // becomes A B E1 E2.
  while (Sequence *seq = seq_first(list)) {
    QVI_list_unlink(list, seq);
    QVI_list_push_back((seq->type & SEQ_TYPE_EFFECT) ? &effects : &plain, seq);
  }
  QVI_list_move_all_to_tail(list, &plain);
  QVI_list_move_all_to_tail(list, &effects);
}

int seq_strip_elem_count(const Sequence *seq)
{
  const Strip *strip = seq->strip;
  if (!strip || !strip->stripdata) {
    return 0;
  }
  const size_t held = MEM_block_length(strip->stripdata) / sizeof(StripElem);
  return int(std::min<size_t>(held, size_t(std::max(strip->len, 0))));
}

static void seq_length_less_offsets(Sequence *seq, int source_length)
{
  seq->len = std::max(source_length - seq->anim_startofs - seq->anim_endofs, 0);
  if (seq->strip) {
    seq->strip->len = seq->len;
  }
}

void seq_source_reload(Scene *scene, Sequence *seq, int file_changed)
{
  switch (seq->type) {
  case SEQ_TYPE_IMAGE:
    if (seq->strip && seq->strip->stripdata) {
      // The count comes from the allocation, not strip->len, which already has the offsets taken
      // off and would lose them again at each reload.
      const size_t held = MEM_block_length(seq->strip->stripdata) / sizeof(StripElem);
      seq_length_less_offsets(seq, int(std::min<size_t>(held, INT_MAX)));
    }
    break;
  case SEQ_TYPE_SCENE:
    if (seq->scene) {
      // Both end frames count, so 1 to 250 is 250 frames.
      seq_length_less_offsets(seq, seq->scene->r.efra - seq->scene->r.sfra + 1);
    }
    break;
  case SEQ_TYPE_MOVIE:
  case SEQ_TYPE_SOUND:
    seq_media_length_reload(scene, seq, file_changed);
    break;
  default:
    break;
  }
  seq_calc_strip(scene, seq);
}

void seq_free_image_caches(Scene *scene, ListBase *list, int check_limit)
{
  seq_free_images(scene, list, check_limit);
}

StripElem *seq_strip_elem_at_frame(Sequence *seq, int frame)
{
  const int count = seq_strip_elem_count(seq);
  if (count == 0) {
    return nullptr;
  }
  StripElem *elems = seq->strip->stripdata;
  if (seq->type == SEQ_TYPE_MOVIE) {
    return elems;
  }
  if (frame < seq->startdisp || frame >= seq->enddisp || seq->len <= 0) {
    return nullptr;
  }
  const int last = seq->len - 1;
  // Frames displayed outside the source repeat its first or last element: with start 10 and length
  // 20, frame 5 gives 0 and frame 40 gives 19.
  int index = std::clamp(frame - seq->start, 0, last);
  if (seq->flag & 0x80) {
    index = last - index;
  }
  const float strobe = std::max(seq->strobe, 1.0f);
  // Rounds down to a multiple of the strobe, after any reversal: index 7 with strobe 3 gives 6.
  if (strobe > 1.0f) {
    index = int(float(index) - std::fmod(float(index), strobe));
  }
  index += seq->anim_startofs;
  return (index >= 0 && index < count) ? elems + index : nullptr;
}
