/* Moving strips in time and between channels, and resolving the overlaps a transform left. */

#include "SEQ_time.h"

#include "QKE_fcurve.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Shifts strips in time together with their animation keys, and finds room when strips collide.
// Overlap resolution works on strips whose tmp mark is set beforehand: it tries moves on the
// display range alone, then applies the chosen one through seq_offset_time.
static Sequence *seq_first(ListBase *list)
{
  return static_cast<Sequence *>(list->first);
}

void seq_offset_anim_keys(Scene *scene, Sequence *seq, int delta)
{
  if (!scene || !scene->adt || !scene->adt->action || delta == 0) {
    return;
  }
  char key[40];
  // The quotes and brackets are part of the search key, so "cam" does not match the curves of
  // "cam.001".
  std::snprintf(key, sizeof(key), "[\"%s\"]", seq->name + 2);
  for (FCurve *fcu = static_cast<FCurve *>(scene->adt->action->curves.first); fcu;
       fcu = fcu->next) {
    if (!fcu->rna_path || !fcu->bezt || !std::strstr(fcu->rna_path,
                                                     "sequence_editor.sequences_all[") ||
        !std::strstr(fcu->rna_path, key)) {
      continue;
    }
    for (int i = 0; i < fcu->totvert; i++) {
      // Moves the key and both its handles by the same amount in time, which keeps the curve's
      // shape.
      for (float *point : fcu->bezt[i].vec) {
        point[0] += float(delta);
      }
    }
    /* Shifted, not recalculated: rounding may leave other bits than a recalculation. */
    QKE_fcurve_handles_unsettle(fcu);
  }
}

void seq_offset_time(Scene *scene, Sequence *seq, int delta)
{
  seq_offset_anim_keys(scene, seq, delta);
  seq->start += delta;
  // Children move by the same delta, keys included, before the parent's display range is refreshed
  // from the new positions.
  for (Sequence *child = seq_first(&seq->seqbase); child; child = child->next) {
    seq_offset_time(scene, child, delta);
  }
  seq_update_display_range(scene, seq);
}

bool seq_move_to_free_channel(ListBase *list, Sequence *seq, Scene *scene)
{
  const int old_channel = seq->machine;
  for (int channel = old_channel + 1; channel < SEQ_CHANNEL_LIMIT; channel++) {
    seq->machine = channel;
    seq_update_bounds(scene, seq);
    if (!seq_overlaps(list, seq)) {
      return true;
    }
  }
  seq->machine = old_channel;
  seq_update_bounds(scene, seq);
  // With no free channel above, the strip returns to its old one and goes behind the last strip
  // there. For a strip at 10..30 and another ending at 50, the new start is 50 and the shift 40.
  int new_start = seq->enddisp;
  for (const Sequence *other = seq_first(list); other; other = other->next) {
    if (other->machine == old_channel) {
      new_start = std::max(new_start, other->enddisp);
    }
  }
  seq_offset_time(scene, seq, new_start - seq->startdisp);
  seq_update_bounds(scene, seq);
  return false;
}

int seq_overlap_offset(ListBase *list, char direction)
{
  int offset = 0;
  for (const Sequence *marked = seq_first(list); marked; marked = marked->next) {
    if (!marked->tmp) {
      continue;
    }
    for (const Sequence *other = seq_first(list); other; other = other->next) {
      if (other->tmp || other->machine != marked->machine ||
          !(other->startdisp < marked->enddisp && marked->startdisp < other->enddisp)) {
        continue;
      }
      if (direction == 'L') {
        offset = std::min(offset, other->startdisp - marked->enddisp);
      }
      else {
        offset = std::max(offset, other->enddisp - marked->startdisp);
      }
    }
  }
  return offset;
}

int seq_overlap_resolve_side(ListBase *list, Scene *scene, char direction)
{
  int total = 0;
  /* Each step can uncover a further overlap; bounded since every step moves at least a frame
   * the same way and strips are finite. */
  for (int offset = seq_overlap_offset(list, direction); offset != 0;
       offset = seq_overlap_offset(list, direction)) {
    for (Sequence *seq = seq_first(list); seq; seq = seq->next) {
      if (seq->tmp) {
        // A trial move: start and the animation keys stay put, so the refresh after the loop can
        // restore the real display range.
        seq->startdisp += offset;
        seq->enddisp += offset;
      }
    }
    total += offset;
  }
  for (Sequence *seq = seq_first(list); seq; seq = seq->next) {
    if (seq->tmp) {
      seq_update_display_range(scene, seq);
    }
  }
  return total;
}

bool seq_overlap_resolve(ListBase *list, Scene *scene)
{
  const int left = seq_overlap_resolve_side(list, scene, 'L');
  const int right = seq_overlap_resolve_side(list, scene, 'R');
  // Takes the shorter way, and the right one on a tie: -10 against +30 moves the strips 10 frames
  // left.
  const int offset = -left < right ? left : right;
  if (offset != 0) {
    for (Sequence *seq = seq_first(list); seq; seq = seq->next) {
      if (seq->tmp) {
        seq_offset_time(scene, seq, offset);
        seq->flag &= ~SEQ_OVERLAP;
      }
    }
  }
  return offset == 0;
}
