/* Shown ranges of strips and their sound clips. */

#include "QKE_seq_range.h"

#include "QKE_sound.h"

#include <algorithm>

// A trim moves the shown start right and a still moves it left: start 10 gives 15 with startofs 5,
// or 7 with startstill 3. With clip_to_meta the strip in tmp bounds the result, and so do the
// strips above it through the recursion.
int seq_final_start(const Sequence *seq, int clip_to_meta)
{
  int frame = seq->start + seq->startofs - seq->startstill;
  if (clip_to_meta && seq->tmp) {
    frame = std::max(frame, seq_final_start(static_cast<const Sequence *>(seq->tmp), 1));
  }
  return frame;
}

// The end is exclusive: start 10, len 20 and endofs 5 give 25, so frame 24 is the last one shown.
int seq_final_end(const Sequence *seq, int clip_to_meta)
{
  int frame = seq->start + seq->len - seq->endofs + seq->endstill;
  if (clip_to_meta && seq->tmp) {
    frame = std::min(frame, seq_final_end(static_cast<const Sequence *>(seq->tmp), 1));
  }
  return frame;
}

void seq_set_final_start(Sequence *seq, int frame)
{
  if (frame < seq->start) {
    seq->startstill = seq->start - frame;
    seq->startofs = 0;
  }
  else {
    seq->startofs = frame - seq->start;
    seq->startstill = 0;
  }
}

void seq_set_final_end(Sequence *seq, int frame)
{
  const int end = seq->start + seq->len;
  if (frame > end) {
    seq->endstill = frame - end;
    seq->endofs = 0;
  }
  else {
    seq->endofs = end - frame;
    seq->endstill = 0;
  }
}

bool seq_is_single_image(const Sequence *seq)
{
  return seq->len == 1 && (seq->type == SEQ_TYPE_IMAGE || seq->type == SEQ_TYPE_COLOR ||
                           seq->type == SEQ_TYPE_MULTICAM);
}

void seq_single_image_fix(Sequence *seq)
{
  if (!seq_is_single_image(seq)) {
    return;
  }
  const int final_start = seq_final_start(seq, 0);
  if (final_start == seq->start) {
    return;
  }
  const int delta = final_start - seq->start;
  const int final_end = seq_final_end(seq, 0);
  seq->startofs = seq->startstill = 0;
  // The new end is set against the old start, hence the minus delta; moving start afterwards
  // brings it back. Start 10, startofs 5, len 1, endstill 9 shows 15 to 20 and becomes start 15,
  // endstill 4, still 15 to 20.
  seq_set_final_end(seq, final_end - delta);
  seq->start += delta;
}

void seq_update_display_range(Scene *scene, Sequence *seq)
{
  if (seq->startofs && seq->startstill) {
    seq->startstill = 0;
  }
  if (seq->endofs && seq->endstill) {
    seq->endstill = 0;
  }
  seq->startdisp = seq_final_start(seq, 0);
  seq->enddisp = seq_final_end(seq, 0);
  const int shown = seq->enddisp - seq->startdisp;
  // Handles are 10 frames wide, half the strip below 10 shown frames, and a whole 25th above 250:
  // 8 gives 4, 500 gives 20.
  seq->handsize = 10.0f;
  if (shown < 10) {
    seq->handsize = 0.5f * float(shown);
  }
  else if (shown > 250) {
    seq->handsize = float(shown / 25);
  }
  seq_sound_update_bounds(scene, seq);
}

void seq_sound_update_bounds(Scene *scene, Sequence *seq)
{
  if (scene && seq->scene_sound) {
    QKE_sound_move_strip(scene, seq->scene_sound, seq->startdisp, seq->enddisp,
                         seq->startofs + seq->anim_startofs);
  }
}

static Sequence *seq_first(ListBase *list)
{
  return static_cast<Sequence *>(list->first);
}

// Compares the stored display ranges, so seq_update_display_range must have run on the strips
// first. Ranges that merely touch, such as 10 to 20 and 20 to 30, do not overlap.
bool seq_overlaps(ListBase *list, Sequence *seq)
{
  for (const Sequence *other = seq_first(list); other; other = other->next) {
    if (other != seq && other->machine == seq->machine && other->startdisp < seq->enddisp &&
        seq->startdisp < other->enddisp) {
      return true;
    }
  }
  return false;
}
