/* Final ranges, handles and the derived bounds of strips. */

#include "SEQ_time.h"

#include "SEQ_cache.h"
#include "SEQ_effects.h"
#include "SEQ_sequencer.h"
#include "seq_intern.h"

#include "IMB_anim.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "QVI_path.h"

#include "scene_types.h"

#include <algorithm>
#include <climits>
#include <cstdio>

// Keeps a strip's start, length and shown range in step with its handles, its inputs, its nested
// strips and the media on disk. Moved handles are clamped so that at least one frame stays between
// them. seq_update_bounds then derives the range, taking an effect from its inputs and a meta
// strip from its children, and drops cached frames when the length changed. seq_reload_file reads
// the length from the media again, can put the old handles back, and ends in seq_update_bounds.
// The results are written into the Sequence itself, so inputs and children must be up to date
// before the strips that depend on them.
void seq_handles_clamp(Sequence *seq, int left, int right)
{
  const bool single = seq_is_single_image(seq);
  if (left) {
    if (seq_final_start(seq, 0) >= seq_final_end(seq, 0)) {
      seq_set_final_start(seq, seq_final_end(seq, 0) - 1);
    }
    if (!single && seq_final_start(seq, 0) >= seq->start + seq->len) {
      seq_set_final_start(seq, seq->start + seq->len - 1);
    }
  }
  if (right) {
    if (seq_final_end(seq, 0) <= seq_final_start(seq, 0)) {
      seq_set_final_end(seq, seq_final_start(seq, 0) + 1);
    }
    if (!single && seq_final_end(seq, 0) <= seq->start) {
      seq_set_final_end(seq, seq->start + 1);
    }
  }
  if (seq->type == SEQ_TYPE_SOUND) {
    seq->startstill = 0;
    seq->endstill = 0;
  }
}

// An effect with inputs gets its range from them in seq_update_bounds, so moving it directly would
// be undone there. Effects that take no input move like ordinary strips.
bool seq_can_transform(const Sequence *seq)
{
  return !(seq->type & SEQ_TYPE_EFFECT) || seq_effect_input_count(seq->type) == 0;
}

static bool seq_selected(const Sequence *seq)
{
  return seq && (seq->flag & SEQ_SELECT);
}

// True when something is selected and no effect is split from an input by the selection.
// Unselected effects are checked too, so selecting an input without its effect also gives false.
// An empty list or one without selection gives false.
bool seq_selection_is_isolated(ListBase *list)
{
  bool any = false;
  for (const Sequence *seq = static_cast<const Sequence *>(list->first); seq; seq = seq->next) {
    if (seq->flag & SEQ_SELECT) {
      any = true;
    }
    if (!(seq->type & SEQ_TYPE_EFFECT)) {
      continue;
    }
    const Sequence *inputs[3] = {seq->seq1, seq->seq2, seq->seq3};
    for (const Sequence *input : inputs) {
      if (input && seq_selected(input) != seq_selected(seq)) {
        return false;
      }
    }
  }
  return any;
}

// Cached frames are laid out for strip->len frames, so a different sequence length makes them
// stale.
static void seq_cache_follow_len(Sequence *seq)
{
  if (seq->strip && seq->strip->len != seq->len) {
    seq_strip_cache_reset(seq);
  }
}

void seq_update_bounds(Scene *scene, Sequence *seq)
{
  for (Sequence *child = static_cast<Sequence *>(seq->seqbase.first); child;
       child = child->next) {
    // Children that hold strips themselves are updated first, because the minimum and maximum
    // below read their startdisp and enddisp. Other children are taken with the range they already
    // have.
    if (child->seqbase.first) {
      seq_update_bounds(scene, child);
    }
  }
  if (seq->type & SEQ_TYPE_EFFECT) {
    // Empty second and third inputs fall back to the first, so the loop below meets no null input
    // once seq1 is set.
    if (!seq->seq2) {
      seq->seq2 = seq->seq1;
    }
    if (!seq->seq3) {
      seq->seq3 = seq->seq1;
    }
    if (seq->seq1) {
      const Sequence *inputs[3] = {seq->seq1, seq->seq2, seq->seq3};
      // The effect covers the overlap of its inputs: the latest start and the earliest end. Inputs
      // at 0 to 10 and 20 to 30 do not overlap and give start 20, end 10 and length -10, so
      // readers of len must cope with negative values.
      int start = INT_MIN, end = INT_MAX;
      for (const Sequence *input : inputs) {
        start = std::max(start, input->startdisp);
        end = std::min(end, input->enddisp);
      }
      seq->start = seq->startdisp = start;
      seq->enddisp = end;
      seq->len = end - start;
    }
    else {
      seq_update_display_range(scene, seq);
    }
    seq_cache_follow_len(seq);
    return;
  }
  if (seq->type == SEQ_TYPE_META && seq->seqbase.first) {
    // Children at 10 to 30 and 20 to 50 with trims of 5 and 2 give lo 10 and hi 50, so start is 15
    // and len is 50 - 2 - 5 - 10 = 33. A meta strip without children skips this and keeps its
    // start and length.
    int lo = 1000000, hi = -1000000;
    for (const Sequence *child = static_cast<const Sequence *>(seq->seqbase.first); child;
         child = child->next) {
      lo = std::min(lo, child->startdisp);
      hi = std::max(hi, child->enddisp);
    }
    seq->start = lo + seq->anim_startofs;
    seq->len = hi - seq->anim_endofs - seq->anim_startofs - lo;
    seq_cache_follow_len(seq);
  }
  seq_update_display_range(scene, seq);
}

/* The Strip's first file as an absolute path; false when it does not fit. */
static bool seq_strip_first_file(const Sequence *seq, char *path)
{
  const Strip *strip = seq->strip;
  if (!strip || !strip->stripdata) {
    return false;
  }
  if (!QVI_path_join_dir_file(path, strip->dir, strip->stripdata[0].name)) {
    return false;
  }
  const Main *main = QKE_globals.main;
  return QVI_path_make_absolute(path, main ? main->name : "") >= 0;
}

void seq_reload_file(Scene *scene, Sequence *seq, int keep_range)
{
  if (!(seq->type == SEQ_TYPE_IMAGE || seq->type == SEQ_TYPE_META ||
        seq->type == SEQ_TYPE_SCENE || seq->type == SEQ_TYPE_MOVIE ||
        seq->type == SEQ_TYPE_SOUND)) {
    return;
  }
  int kept_start = 0, kept_end = 0;
  // The shown range has to be read before the length changes below, since the handles are put back
  // from these two values at the end.
  if (keep_range) {
    seq_update_display_range(scene, seq);
    kept_start = seq->startdisp;
    kept_end = seq->enddisp;
  }
  seq_strip_cache_reset(seq);

  char path[QVI_PATH_MAX] = "";
  if (seq->type == SEQ_TYPE_MOVIE || seq->type == SEQ_TYPE_SOUND) {
    if (!seq_strip_first_file(seq, path)) {
      std::fprintf(stderr, "strip \"%s\": the media path is too long to reload\n", seq->name + 2);
      return;
    }
  }
  switch (seq->type) {
  case SEQ_TYPE_IMAGE:
    if (seq->strip && seq->strip->stripdata) {
      // The number of images comes from the size of the allocated list, not from strip->len, which
      // may already be trimmed. Ten entries with trims of 2 and 1 leave 7 frames.
      const int entries = int(MEM_block_length(seq->strip->stripdata) / sizeof(StripElem));
      seq->len = entries - seq->anim_endofs - seq->anim_startofs;
    }
    break;
  case SEQ_TYPE_MOVIE: {
    if (seq->anim) {
      // The handle is cleared as well as closed, so a failed reopen leaves a null pointer and not
      // a closed movie. In that case the old length stays.
      IMB_anim_close(seq->anim);
      seq->anim = nullptr;
    }
    seq->anim = seq_movie_reopen(path, seq->flag & SEQ_DEINTERLACE);
    if (!seq->anim) {
      std::fprintf(stderr, "%s: cannot open the movie\n", path);
      return;
    }
    seq->len = IMB_anim_duration(seq->anim) - seq->anim_endofs - seq->anim_startofs;
    seq->anim_preseek = IMB_anim_get_preseek(seq->anim);
    break;
  }
  case SEQ_TYPE_SOUND:
    seq->len = seq_sound_length_frames(scene, path) - seq->anim_startofs - seq->anim_endofs;
    break;
  case SEQ_TYPE_SCENE: {
    const Main *main = QKE_globals.main;
    // scenenr counts from 1 while the list index counts from 0.
    Scene *source = main ? static_cast<Scene *>(QVI_list_link_at(&main->scenes,
                                                                 seq->scenenr - 1))
                         : nullptr;
    if (source) {
      seq->scene = source;
    }
    /* Without a source scene the strip keeps the length it had. */
    if (seq->scene) {
      // Both end frames belong to the scene, hence the + 1: frames 1 to 250 untrimmed are 250
      // frames.
      seq->len = seq->scene->r.efra - seq->scene->r.sfra + 1 - seq->anim_startofs -
                 seq->anim_endofs;
    }
    break;
  }
  default:
    break;
  }
  // Trims can exceed media that became shorter: 5 frames with trims of 4 and 3 would give -2.
  if (seq->len < 0) {
    seq->len = 0;
  }
  if (seq->strip) {
    seq->strip->len = seq->len;
  }
  if (seq->strip && seq->strip->proxy && seq->strip->proxy->anim) {
    IMB_anim_close(seq->strip->proxy->anim);
    seq->strip->proxy->anim = nullptr;
  }
  if (keep_range) {
    seq_set_final_start(seq, kept_start);
    seq_set_final_end(seq, kept_end);
    seq_single_image_fix(seq);
  }
  seq_update_bounds(scene, seq);
}

void seq_sound_update_muting(Scene *scene, Editing *ed)
{
  QKE_seq_update_mute(scene, ed);
}
