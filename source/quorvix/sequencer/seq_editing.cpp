/* The editor record, strips and the Strip media they share, over their life. */

#include "SEQ_sequencer.h"

#include "SEQ_cache.h"
#include "SEQ_effects.h"

#include "IMB_anim.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"

#include "scene_types.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

ListBase seqed_clipboard = {nullptr, nullptr};

Editing *seq_editing_ensure(Scene *scene, int create)
{
  if (!scene) {
    return nullptr;
  }
  if (!scene->ed && create) {
    Editing *ed = MEM_calloc_struct<Editing>("addseq");
    if (!ed) {
      return nullptr;
    }
    ed->seqbasep = &ed->seqbase;
    scene->ed = ed;
  }
  return scene->ed;
}

void seq_editing_free(Scene *scene)
{
  Editing *ed = scene ? scene->ed : nullptr;
  if (!ed) {
    return;
  }
  /* Children precede their meta in the array, and seq_sequence_free leaves children alone, so
   * every strip is freed once whatever its depth. */
  Sequence **array = nullptr;
  int count = 0;
  seq_array_build(ed, &array, &count, 0);
  for (int i = 0; i < count; i++) {
    seq_sequence_free(scene, array[i]);
  }
  if (array) {
    MEM_free_block(array);
  }
  ed->seqbase = ListBase{nullptr, nullptr};
  while (Link *ms = static_cast<Link *>(ed->metastack.first)) {
    QVI_list_unlink(&ed->metastack, ms);
    MEM_free_block(ms);
  }
  MEM_free_block(ed);
}

Sequence *seq_sequence_new(ListBase *list, int start, int channel)
{
  Sequence *seq = MEM_calloc_struct<Sequence>("addseq");
  if (!seq) {
    return nullptr;
  }
  QVI_list_push_back(list, seq);
  seq->flag = SEQ_SELECT;
  seq->name[0] = 'S';
  seq->name[1] = 'Q';
  seq->start = start;
  seq->machine = channel;
  seq->mul = 1.0f;
  seq->blend_opacity = 100.0f;
  seq->volume = 1.0f;
  return seq;
}

static void seq_free_if_set(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

void seq_strip_release(Strip *strip)
{
  if (!strip) {
    return;
  }
  strip->us--;
  if (strip->us > 0) {
    return;
  }
  if (strip->us < 0) {
    std::printf("error: negative users in strip\n");
    return;
  }
  seq_free_if_set(strip->stripdata);
  if (strip->proxy) {
    if (strip->proxy->anim) {
      IMB_anim_close(strip->proxy->anim);
    }
    MEM_free_block(strip->proxy);
  }
  seq_free_if_set(strip->crop);
  seq_free_if_set(strip->transform);
  seq_free_if_set(strip->color_balance);
  seq_tstripelems_free(strip->len, strip->tstripdata);
  seq_tstripelems_free(strip->endstill, strip->tstripdata_endstill);
  seq_tstripelems_free(strip->startstill, strip->tstripdata_startstill);
  IMB_imbuf_release(strip->ibuf_startstill);
  IMB_imbuf_release(strip->ibuf_endstill);
  MEM_free_block(strip);
}

/* What a strip owns apart from its record, without any scene. */
static void seq_sequence_release_data(Sequence *seq)
{
  if (seq->strip) {
    seq_strip_release(seq->strip);
    seq->strip = nullptr;
  }
  if (seq->anim) {
    IMB_anim_close(seq->anim);
    seq->anim = nullptr;
  }
  if (seq->type & SEQ_TYPE_EFFECT) {
    /* The row itself: a strip read from a document is not loaded just to be freed. */
    SeqEffectOps ops;
    seq_effect_table_fill(&ops, seq->type);
    ops.free(seq);
  }
  /* A document may carry blocks no effect of its type owns. */
  if (seq->plugin) {
    MEM_free_block(seq->plugin);
    seq->plugin = nullptr;
  }
  if (seq->effectdata) {
    MEM_free_block(seq->effectdata);
    seq->effectdata = nullptr;
  }
}

void seq_sequence_free(Scene *scene, Sequence *seq)
{
  if (!seq) {
    return;
  }
  ID *owner = scene ? &scene->id : nullptr;
  if (seq->strip) {
    QKE_id_data_block_freed(owner, seq->strip->stripdata);
    QKE_id_data_block_freed(owner, seq->strip);
  }
  QKE_id_data_block_freed(owner, seq);
  seq_sequence_release_data(seq);
  if (scene && scene->ed) {
    if (scene->ed->act_seq == seq) {
      scene->ed->act_seq = nullptr;
    }
    if (seq->scene_sound) {
      QKE_sound_remove_strip(scene, seq->scene_sound);
      seq->scene_sound = nullptr;
    }
  }
  MEM_free_block(seq);
}

/* Copied strips belong to no scene; a copied meta owns copies of its children. */
static void seq_detached_list_free(ListBase *list)
{
  while (Sequence *seq = static_cast<Sequence *>(list->first)) {
    QVI_list_unlink(list, seq);
    seq_detached_list_free(&seq->seqbase);
    seq_sequence_release_data(seq);
    MEM_free_block(seq);
  }
}

void seq_clipboard_free(void)
{
  seq_detached_list_free(&seqed_clipboard);
}

static bool seq_list_uses_id(const ListBase *list, const ID *id)
{
  for (const Sequence *seq = static_cast<const Sequence *>(list->first); seq; seq = seq->next) {
    const void *used[] = {seq->scene, seq->sound, seq->scene_camera, seq->ipo};
    for (const void *block : used) {
      if (block && block == id) {
        return true;
      }
    }
    if (seq_list_uses_id(&seq->seqbase, id)) {
      return true;
    }
  }
  return false;
}

void seq_clipboard_release_for_id(ID *id)
{
  if (id && seq_list_uses_id(&seqed_clipboard, id)) {
    seq_clipboard_free();
  }
}

void seq_apply_recursive(ListBase *list, int (*callback)(Sequence *seq, void *user_data),
                         void *user_data)
{
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    if (callback(seq, user_data) && seq->seqbase.first) {
      seq_apply_recursive(&seq->seqbase, callback, user_data);
    }
  }
}

void seq_list_sort_effects_last(Scene *scene)
{
  Editing *ed = seq_editing_ensure(scene, 0);
  ListBase *list = ed ? ed->seqbasep : nullptr;
  if (!list) {
    return;
  }
  /* Channels ascend; strips sharing a channel come out in the reverse of their old order, as if
   * each were inserted before the first strip on its channel or above. A sort rather than those
   * insertions keeps an editor of thousands of strips quick to sort after every change. */
  std::vector<Sequence *> plain, effects;
  while (Sequence *seq = static_cast<Sequence *>(list->first)) {
    QVI_list_unlink(list, seq);
    ((seq->type & SEQ_TYPE_EFFECT) ? effects : plain).push_back(seq);
  }
  for (std::vector<Sequence *> *group : {&plain, &effects}) {
    std::reverse(group->begin(), group->end());
    std::stable_sort(group->begin(), group->end(), [](const Sequence *a, const Sequence *b) {
      return a->machine < b->machine;
    });
    for (Sequence *seq : *group) {
      QVI_list_push_back(list, seq);
    }
  }
}
