/* Strip timing and placement: handles, the derived bounds of strips, effects and metas, media
 * reloads, moves in time and between channels, overlap resolution and the muting of sound clips.
 * The shown ranges themselves are QKE_seq_range.h. Main thread only. */
#pragma once

#include "QKE_seq_range.h"
#include "sequence_types.h"

struct Scene;

/* The top channel a strip may be placed on, exclusive. */
#define SEQ_CHANNEL_LIMIT 32

/* Keeps trimmed handles at least one frame apart and inside the content. */
void seq_handles_clamp(Sequence *seq, int left, int right);
/* Non-effects and effects without inputs. */
bool seq_can_transform(const Sequence *seq);
/* False when nothing is selected or an effect and one of its inputs differ in selection. */
bool seq_selection_is_isolated(ListBase *list);

/* seq_update_display_range after a meta's children, an effect's range from its inputs (a
 * negative len when they no longer intersect) and a meta's from its children. */
void seq_update_bounds(Scene *scene, Sequence *seq);
/* Reads the length of an image, meta, scene, movie or sound strip's source again; keep_range
 * keeps the shown range. A movie that cannot be opened keeps its old length. */
void seq_reload_file(Scene *scene, Sequence *seq, int keep_range);

/* Moves the strip (and its keys, and a meta's contents) by delta frames. */
void seq_offset_time(Scene *scene, Sequence *seq, int delta);
void seq_offset_anim_keys(Scene *scene, Sequence *seq, int delta);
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

/* Mutes everything outside the meta strip being edited (QKE_seq_update_mute). */
void seq_sound_update_muting(Scene *scene, Editing *ed);
