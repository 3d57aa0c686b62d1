/* What the strip definitions need of the video sequencer, as hook slots the sequencer fills at
 * start-up. Main thread only. */
#pragma once

struct ListBase;
struct Scene;
struct Sequence;

struct RNA_SequencerHooks {
  /* Frees the cached images of the strips of list and of the meta strips inside it; with
   * check_limit only while memory use exceeds the cache limit. Unset: nothing is cached, since
   * only the sequencer fills those caches. */
  void (*free_image_caches)(Scene *scene, ListBase *list, int check_limit);
  /* Reads the length of a movie or sound strip's source anew (file_changed 1 after a new file,
   * 0 after new animation offsets) into the strip's len, less the animation offsets. Unset: a
   * movie or sound strip keeps its length. */
  void (*media_length_reload)(Scene *scene, Sequence *seq, int file_changed);
};

extern RNA_SequencerHooks RNA_sequencer_hooks;
