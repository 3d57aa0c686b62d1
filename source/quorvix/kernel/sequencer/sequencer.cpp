/* Sound-clip muting and unique strip names. */

#include "QKE_sequencer.h"
#include "HOOK_registry.h"
#include "QKE_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

QKE_SequencerHooks QKE_sequencer_hooks = {};
HOOK_TABLE_BEGIN(QKE_SequencerHooks, QKE_sequencer_hooks)
  HOOK_SLOT(id_freed)
  HOOK_SLOT(main_destroyed)
HOOK_TABLE_END(QKE_sequencer_hooks)

/* Bytes of a strip's visible name with its terminator: the name field less its "SQ" code. */
#define QKE_SEQ_VISIBLE_SIZE (sizeof(((Sequence *)nullptr)->name) - 2)

/* ---------------------------------------------------------------------- */
/* Muting                                                                  */

static void qke_seq_mute_recursive(Scene *scene, ListBase *list, const Sequence *edited_meta,
                                   int mute)
{
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    const int silent = mute || (seq->flag & SEQ_MUTE);
    if (seq->type == SEQ_TYPE_META) {
      /* Inside the meta strip being edited only the strips' own bits count. */
      qke_seq_mute_recursive(scene, &seq->seqbase, edited_meta, seq == edited_meta ? 0 : silent);
      continue;
    }
    if ((seq->type == SEQ_TYPE_SOUND || seq->type == SEQ_TYPE_SCENE) && seq->scene_sound) {
      QKE_sound_mute_strip(scene, seq->scene_sound, silent);
    }
  }
}

void QKE_seq_update_mute(Scene *scene, Editing *ed)
{
  if (!ed) {
    return;
  }
  const MetaStack *ms = static_cast<const MetaStack *>(ed->metastack.last);
  const Sequence *edited_meta = ms ? ms->parseq : nullptr;
  qke_seq_mute_recursive(scene, &ed->seqbase, edited_meta, edited_meta ? 1 : 0);
}

/* ---------------------------------------------------------------------- */
/* Unique names                                                            */

struct qke_NameState {
  const Sequence *seq;
  char base[32];
  char candidate[32];
  int counter;
};

/* "%s.%03d" of the base and the counter, the base cut so the whole fits the visible name. */
static void qke_seq_name_next(qke_NameState *state)
{
  char digits[16];
  const int digit_count = std::snprintf(digits, sizeof(digits), "%03d", state->counter);
  const int room = int(QKE_SEQ_VISIBLE_SIZE) - 1 - 1 - digit_count;
  std::snprintf(state->candidate, sizeof(state->candidate), "%.*s.%s", room > 0 ? room : 0,
                state->base, digits);
  state->counter++;
}

/* One pass over list and the lists inside its meta strips; true when the candidate changed. */
static bool qke_seq_name_pass(qke_NameState *state, const ListBase *list)
{
  bool changed = false;
  for (const Sequence *other = static_cast<const Sequence *>(list->first); other;
       other = other->next) {
    if (other != state->seq &&
        std::strncmp(other->name + 2, state->candidate, QKE_SEQ_VISIBLE_SIZE) == 0) {
      qke_seq_name_next(state);
      changed = true;
    }
  }
  for (const Sequence *other = static_cast<const Sequence *>(list->first); other;
       other = other->next) {
    if (other->seqbase.first && qke_seq_name_pass(state, &other->seqbase)) {
      changed = true;
    }
  }
  return changed;
}

void seq_unique_name(ListBase *list, Sequence *seq)
{
  if (!list || !seq) {
    return;
  }
  qke_NameState state = {};
  state.seq = seq;
  state.counter = 1;
  std::snprintf(state.candidate, QKE_SEQ_VISIBLE_SIZE, "%.*s", int(QKE_SEQ_VISIBLE_SIZE) - 1,
                seq->name + 2);
  std::memcpy(state.base, state.candidate, sizeof(state.base));
  if (char *dot = std::strrchr(state.base, '.')) {
    *dot = '\0';
  }
  while (qke_seq_name_pass(&state, list)) {
  }
  const size_t length = std::min(std::strlen(state.candidate), QKE_SEQ_VISIBLE_SIZE - 1);
  std::memcpy(seq->name + 2, state.candidate, length);
  seq->name[2 + length] = '\0';
}
