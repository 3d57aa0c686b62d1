/* Records-level releases of what a scene read from a document owns, for the kernel's scene free
 * while the sequencer and the animation kernel are not there to free their records. They free
 * exactly the records the reader restores. */

#include "scene_io.h"

#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_nla.h"
#include "QKE_seq_iter.h"

#include "MEM_guardedalloc.h"

#include "anim_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <cstdio>

/* One user of strip less; at none, the Strip and what it owns go. */
static void qvo_release_strip(Strip *strip)
{
  strip->us--;
  if (strip->us > 0) {
    return;
  }
  if (strip->us < 0) {
    std::printf("error: negative users in strip\n");
    return;
  }
  qvo_free_if_set(strip->stripdata);
  qvo_free_if_set(strip->proxy);
  qvo_free_if_set(strip->crop);
  qvo_free_if_set(strip->transform);
  qvo_free_if_set(strip->color_balance);
  MEM_free_block(strip);
}

void qvo_release_editing(Scene *scene)
{
  Editing *ed = scene->ed;
  if (!ed) {
    return;
  }
  /* The walk is a snapshot: records are freed behind it. */
  SeqArrayIter iter;
  for (seq_iter_begin(ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    Sequence *seq = iter.current;
    if (seq->strip) {
      qvo_release_strip(seq->strip);
    }
    qvo_free_if_set(seq->plugin);
    if (seq->effectdata) {
      if (seq->type == SEQ_TYPE_SPEED) {
        qvo_free_if_set(static_cast<SpeedControlVars *>(seq->effectdata)->frameMap);
      }
      MEM_free_block(seq->effectdata);
    }
    MEM_free_block(seq);
  }
  seq_iter_end(&iter);
  for (MetaStack *ms = static_cast<MetaStack *>(ed->metastack.first); ms;) {
    MetaStack *next = ms->next;
    MEM_free_block(ms);
    ms = next;
  }
  MEM_free_block(ed);
  scene->ed = nullptr;
}

void qvo_release_animdata(ID *id)
{
  if (!id || !QKE_idtype_has_animdata(ID_CODE(id->name[0], id->name[1]))) {
    return;
  }
  /* Every block that has animation data holds it right after its ID header. */
  AnimData **field = reinterpret_cast<AnimData **>(id + 1);
  AnimData *adt = *field;
  if (!adt) {
    return;
  }
  QKE_id_user_decrement(reinterpret_cast<ID *>(adt->action));
  QKE_id_user_decrement(reinterpret_cast<ID *>(adt->tmpact));
  QKE_nlatrack_list_free(&adt->nla_tracks);
  if (QKE_nla_anim_hooks.fcurve_list_destroy) {
    QKE_nla_anim_hooks.fcurve_list_destroy(&adt->drivers);
  }
  for (AnimOverride *aor = static_cast<AnimOverride *>(adt->overrides.first); aor;) {
    AnimOverride *next = aor->next;
    qvo_free_if_set(aor->rna_path);
    MEM_free_block(aor);
    aor = next;
  }
  MEM_free_block(adt);
  *field = nullptr;
}
