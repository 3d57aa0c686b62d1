/* Strip timing and placement: final (shown) ranges and handles, the derived bounds of strips,
 * effects and metas, media reloads, moves in time and between channels, overlap resolution and
 * the strips' clips in the scene's audio. Main thread only. */
#pragma once

#include "sequence_types.h"

struct Scene;

/* The top channel a strip may be placed on, exclusive. */
#define SEQ_CHANNEL_LIMIT 32

/* start + startofs - startstill (+ len - endofs + endstill); with clip_to_meta and the strip's
 * tmp pointing at its enclosing meta, clipped to the meta's own final range. */
int seq_final_start(const Sequence *seq, int clip_to_meta);
int seq_final_end(const Sequence *seq, int clip_to_meta);
/* Before start (after start + len) a still, else an offset. */
void seq_set_final_start(Sequence *seq, int frame);
void seq_set_final_end(Sequence *seq, int frame);
bool seq_is_single_image(const Sequence *seq);
/* Keeps trimmed handles at least one frame apart and inside the content. */
void seq_handles_clamp(Sequence *seq, int left, int right);
/* Moves a single image's start onto its final start, keeping the final end. */
void seq_single_image_fix(Sequence *seq);
/* Non-effects and effects without inputs. */
bool seq_can_transform(const Sequence *seq);
/* False when nothing is selected or an effect and one of its inputs differ in selection. */
bool seq_selection_is_isolated(ListBase *list);

/* Clears doubled stills and sets startdisp, enddisp and handsize; moves the sound clip. */
void seq_update_display_range(Scene *scene, Sequence *seq);
/* seq_update_display_range after a meta's children, an effect's range from its inputs (a
 * negative len when they no longer intersect) and a meta's from its children. */
void seq_update_bounds(Scene *scene, Sequence *seq);
/* Reads the length of an image, meta, scene, movie or sound strip's source again; keep_range
 * keeps the shown range. A movie that cannot be opened keeps its old length. */
void seq_reload_file(Scene *scene, Sequence *seq, int keep_range);

/* Moves the strip (and its keys, and a meta's contents) by delta frames. */
void seq_offset_time(Scene *scene, Sequence *seq, int delta);
void seq_offset_anim_keys(Scene *scene, Sequence *seq, int delta);
bool seq_overlaps(ListBase *list, Sequence *seq);
/* Places seq on the first free channel above its own (true), or keeps its channel and moves it
 * after the last strip there (false). */
bool seq_move_to_free_channel(ListBase *list, Sequence *seq, Scene *scene);
/* The offset that moves the marked strips (tmp set) out of every unmarked one, towards 'L' or
 * 'R'; 0 when nothing overlaps. */
int seq_overlap_offset(ListBase *list, char direction);
int seq_overlap_resolve_side(ListBase *list, Scene *scene, char direction);
/* Moves the marked strips by the smaller of the two sides (a tie goes right); true when they
 * did not have to move. */
bool seq_overlap_resolve(ListBase *list, Scene *scene);

/* The strip's clip follows its shown range. */
void seq_sound_update_bounds(Scene *scene, Sequence *seq);
/* Mutes everything outside the meta strip being edited (QKE_seq_update_mute). */
void seq_sound_update_muting(Scene *scene, Editing *ed);
