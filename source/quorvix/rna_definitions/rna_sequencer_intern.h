/* Strip layout services the strip definitions call: displayed ranges, channel shuffling, the
 * effects-last order, handles, content reloading, caches and sound placement. They work on the
 * stored strip records; what needs the sequencer's media and caches calls the sequencer. */
#pragma once

#include "QKE_seq_range.h"
#include "sequence_types.h"

struct Scene;

/* Channels run from 0 to this less one. */
#define RNA_SEQ_CHANNELS 32

/* The list (list itself or, at any depth, a meta strip's children) that holds seq, or null. */
ListBase *seq_find_strip_list(ListBase *list, Sequence *seq);
/* seq_update_display_range after the children of a meta strip, an effect's range taken from its
 * inputs and a meta strip's from its children. */
void seq_calc_strip(Scene *scene, Sequence *seq);
/* Puts seq on the first free channel above its own (returning 1), or, with none free, keeps
 * the channel and moves seq to start after the last strip there (returning 0). */
int rna_seq_move_to_free_channel(ListBase *list, Sequence *seq, Scene *scene);
/* Effect strips after all others in the scene's edited strip list, each group in its order. */
void seq_sort_effects_last(Scene *scene);

/* Recomputes the strip's length from its source, less its animation offsets. */
void seq_source_reload(Scene *scene, Sequence *seq, int file_changed);

void seq_free_image_caches(Scene *scene, ListBase *list, int check_limit);
/* The element of the strip's frame, or null. */
StripElem *seq_strip_elem_at_frame(Sequence *seq, int frame);
/* Number of elements the strip record really holds (bounded by its allocation). */
int seq_strip_elem_count(const Sequence *seq);

struct Main;
struct PointerRNA;

struct StructRNA;

/* Inherited by every strip type. */
StructRNA *rna_Sequence_refine(PointerRNA *ptr);
char *rna_Sequence_path(PointerRNA *ptr);
/* The scene that owns a strip pointer, or null when the owner is no scene. */
Scene *rna_sequence_scene(PointerRNA *ptr);
/* Keeps a strip in place after a frame change: its list found, its range recomputed, moved out
 * of any overlap and the edited list re-sorted. */
void rna_sequence_settle(Scene *scene, Sequence *seq);
/* The update after a strip change: image caches freed, a sound strip's clip placed again. */
void rna_Sequence_update(Main *main, Scene *scene, PointerRNA *ptr);
