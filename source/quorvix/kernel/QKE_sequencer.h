/* Strip services of the video sequencer that the data access layer and the document reader
 * rely on as well: the mute state of sound clips and unique strip names. The strip walk is
 * QKE_seq_iter.h. Main thread. */
#pragma once

#include "sequence_types.h"

struct ID;
struct Main;
struct Scene;

/* Calls into the sequencer, built separately; a null slot skips that part. Filled once at
 * start-up by the sequencer module. */
struct QKE_SequencerHooks {
  /* The sequencer: id is about to be freed; the strip clipboard lets go of strips using it. */
  void (*id_freed)(ID *id);
  /* The sequencer: main, the current database, is about to be destroyed (a document loads or
   * the program ends); the strip clipboard is emptied. */
  void (*main_destroyed)(Main *main);
};

extern QKE_SequencerHooks QKE_sequencer_hooks;

/* Mutes or unmutes the clip of every sound and scene strip of ed (any depth): a strip is silent
 * when its mute bit or that of an enclosing meta strip is set, or, while a meta strip is being
 * edited (the last entry of metastack), when it lies outside that meta strip. Null ed: nothing. */
void QKE_seq_update_mute(Scene *scene, Editing *ed);
/* Makes the visible name of seq (after its "SQ" code) differ from that of every other strip of
 * list and of the meta strips inside it: the name cut at its last '.' gets ".001", ".002" ...
 * until it is free, the name part shortened so the whole fits 21 characters. seq may be in list
 * or not; null arguments: nothing. */
void seq_unique_name(ListBase *list, Sequence *seq);
