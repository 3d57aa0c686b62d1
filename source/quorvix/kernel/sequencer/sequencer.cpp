/* Sound-clip muting and unique strip names. */

#include "QKE_sequencer.h"
#include "HOOK_registry.h"
#include "QKE_sound.h"
#include "QVI_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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

/* "%s.%03d" of base and counter, the base cut so the whole fits the visible name. */
static int qke_seq_name_room(int digit_count)
{
  const int room = int(QKE_SEQ_VISIBLE_SIZE) - 1 - 1 - digit_count;
  return room > 0 ? room : 0;
}

static void qke_seq_numbered_name(char *name, size_t size, const char *base, int counter)
{
  char digits[16];
  const int digit_count = std::snprintf(digits, sizeof(digits), "%03d", counter);
  const size_t room = std::min(std::strlen(base), size_t(qke_seq_name_room(digit_count)));
  std::snprintf(name, size, "%.*s.%s", int(QVI_str_utf8_cut_length(base, room)), base, digits);
}

/* The counter of name when it is base numbered as qke_seq_numbered_name numbers it, else 0. */
static int qke_seq_name_counter(const char *name, size_t length, const char *base)
{
  const char *dot = nullptr;
  for (const char *c = name; c < name + length; c++) {
    if (*c == '.') {
      dot = c;
    }
  }
  if (!dot) {
    return 0;
  }
  const char *digits = dot + 1;
  const size_t digit_count = size_t(name + length - digits);
  if (digit_count < 3 || digit_count > 7 || (digit_count > 3 && digits[0] == '0')) {
    return 0;
  }
  int counter = 0;
  for (size_t i = 0; i < digit_count; i++) {
    if (digits[i] < '0' || digits[i] > '9') {
      return 0;
    }
    counter = counter * 10 + (digits[i] - '0');
  }
  const size_t kept = std::min(std::strlen(base), size_t(qke_seq_name_room(int(digit_count))));
  if (counter < 1 || size_t(dot - name) != kept || std::strncmp(name, base, kept) != 0) {
    return 0;
  }
  return counter;
}

struct qke_NamesTaken {
  const Sequence *seq;
  const char *candidate, *base;
  bool candidate_taken = false;
  std::vector<bool> counters; /* counters[k]: base numbered k is taken */
};

/* Notes what the strips of list and of the metas inside it, but the named one, are called. */
static void qke_seq_names_taken(const ListBase *list, qke_NamesTaken &taken)
{
  for (const Sequence *other = static_cast<const Sequence *>(list->first); other;
       other = other->next) {
    if (other != taken.seq) {
      const char *name = other->name + 2;
      const size_t length = QVI_str_length_bounded(name, QKE_SEQ_VISIBLE_SIZE);
      if (std::strncmp(name, taken.candidate, QKE_SEQ_VISIBLE_SIZE) == 0) {
        taken.candidate_taken = true;
      }
      const int counter = qke_seq_name_counter(name, length, taken.base);
      if (counter > 0) {
        if (size_t(counter) >= taken.counters.size()) {
          taken.counters.resize(size_t(counter) + 1);
        }
        taken.counters[size_t(counter)] = true;
      }
    }
    if (other->seqbase.first) {
      qke_seq_names_taken(&other->seqbase, taken);
    }
  }
}

/* The name stays when no other strip has it; else the first of base.001, base.002, ... that none
 * has. One walk over the strips notes every name taken, which keeps an editor of thousands of
 * strips quick to name in. */
void seq_unique_name(ListBase *list, Sequence *seq)
{
  if (!list || !seq) {
    return;
  }
  char candidate[32], base[32];
  std::snprintf(candidate, QKE_SEQ_VISIBLE_SIZE, "%.*s", int(QKE_SEQ_VISIBLE_SIZE) - 1,
                seq->name + 2);
  QVI_str_utf8_cut(candidate, std::strlen(candidate));
  std::memcpy(base, candidate, sizeof(base));
  if (char *dot = std::strrchr(base, '.')) {
    *dot = '\0';
  }
  qke_NamesTaken taken;
  taken.seq = seq;
  taken.candidate = candidate;
  taken.base = base;
  qke_seq_names_taken(list, taken);
  if (taken.candidate_taken) {
    size_t counter = 1;
    while (counter < taken.counters.size() && taken.counters[counter]) {
      counter++;
    }
    qke_seq_numbered_name(candidate, sizeof(candidate), base, int(counter));
  }
  const size_t length = std::min(std::strlen(candidate), QKE_SEQ_VISIBLE_SIZE - 1);
  std::memcpy(seq->name + 2, candidate, length);
  seq->name[2 + length] = '\0';
}
