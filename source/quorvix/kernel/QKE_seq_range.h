/* Shown ranges of strips: final starts and ends, single images, the derived display range and
 * the strip's clip in the scene's audio, and channel overlaps. The sequencer and the data access
 * layer share them (SEQ_time.h has the rest of strip timing). Main thread. */
#pragma once

#include "sequence_types.h"

struct Scene;

/* The frames a strip's start and ends keep within, as a scene's own frames do: start plus a
 * length then fits an int. */
#define SEQ_FRAME_LIMIT 300000

/* start + startofs - startstill (+ len - endofs + endstill); with clip_to_meta and the strip's
 * tmp pointing at its enclosing meta, clipped to the meta's own final range. */
int seq_final_start(const Sequence *seq, int clip_to_meta);
int seq_final_end(const Sequence *seq, int clip_to_meta);
/* Before start (after start + len) a still, else an offset. */
void seq_set_final_start(Sequence *seq, int frame);
void seq_set_final_end(Sequence *seq, int frame);
/* One frame of an image, colour or multicam strip. */
bool seq_is_single_image(const Sequence *seq);
/* Moves a single image's start onto its final start, keeping the final end. */
void seq_single_image_fix(Sequence *seq);
/* Clears doubled stills and sets startdisp, enddisp and handsize; moves the sound clip. */
void seq_update_display_range(Scene *scene, Sequence *seq);
/* The strip's clip (if any) follows its shown range. */
void seq_sound_update_bounds(Scene *scene, Sequence *seq);
/* Another strip of list on seq's channel overlaps seq's shown range. */
bool seq_overlaps(ListBase *list, Sequence *seq);
