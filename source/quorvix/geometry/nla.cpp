/* Release and deep copy of NLA strips and tracks.
 *
 * Ownership is a tree: track -> strips -> member strips (meta strips, any depth), each strip with
 * its own F-curves and modifiers. Actions are shared: every strip that plays one holds one user,
 * so a release takes a user away and a copy adds one. */

#include "QKE_nla.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QVI_listbase.h"

#include "anim_types.h"
#include "id_types.h"

QKE_NlaAnimHooks QKE_nla_anim_hooks = {};
HOOK_TABLE_BEGIN(QKE_NlaAnimHooks, QKE_nla_anim_hooks)
  HOOK_SLOT(fcurve_list_destroy)
  HOOK_SLOT(fmodifier_list_destroy)
  HOOK_SLOT(fcurve_list_copy)
  HOOK_SLOT(fmodifier_list_copy)
HOOK_TABLE_END(QKE_nla_anim_hooks)

/* Actions begin with their ID header; the animation kernel owns the rest of the record. */
static ID *nla_action_id(bAction *act)
{
  return reinterpret_cast<ID *>(act);
}

void QKE_nlastrip_free(ListBase *list, NlaStrip *strip)
{
  if (!strip) {
    return;
  }
  for (NlaStrip *member = static_cast<NlaStrip *>(strip->strips.first); member;) {
    NlaStrip *next = member->next;
    QKE_nlastrip_free(&strip->strips, member);
    member = next;
  }
  if (strip->act) {
    nla_action_id(strip->act)->us--;
  }
  if (QKE_nla_anim_hooks.fcurve_list_destroy) {
    QKE_nla_anim_hooks.fcurve_list_destroy(&strip->fcurves);
  }
  if (QKE_nla_anim_hooks.fmodifier_list_destroy) {
    QKE_nla_anim_hooks.fmodifier_list_destroy(&strip->modifiers);
  }
  /* The strip does not say whose it is: script wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, strip);
  if (list) {
    QVI_list_unlink_free(list, strip);
  } else {
    MEM_free_block(strip);
  }
}

void QKE_nlatrack_free(ListBase *list, NlaTrack *track)
{
  if (!track) {
    return;
  }
  for (NlaStrip *strip = static_cast<NlaStrip *>(track->strips.first); strip;) {
    NlaStrip *next = strip->next;
    QKE_nlastrip_free(&track->strips, strip);
    strip = next;
  }
  QKE_id_data_block_freed(nullptr, track);
  if (list) {
    QVI_list_unlink_free(list, track);
  } else {
    MEM_free_block(track);
  }
}

void QKE_nlatrack_list_free(ListBase *list)
{
  if (!list || !list->first) {
    return;
  }
  for (NlaTrack *track = static_cast<NlaTrack *>(list->first); track;) {
    NlaTrack *next = track->next;
    QKE_nlatrack_free(list, track);
    track = next;
  }
  list->first = list->last = nullptr;
}

NlaStrip *QKE_nlastrip_copy(const NlaStrip *strip)
{
  if (!strip) {
    return nullptr;
  }
  NlaStrip *copy = static_cast<NlaStrip *>(MEM_duplicate_block(strip));
  if (!copy) {
    return nullptr;
  }
  copy->next = copy->prev = nullptr;
  if (copy->act) {
    nla_action_id(copy->act)->us++;
  }

  /* The duplicate's list heads still name the source's records: overwrite, never release. */
  copy->fcurves.first = copy->fcurves.last = nullptr;
  copy->modifiers.first = copy->modifiers.last = nullptr;
  if (QKE_nla_anim_hooks.fcurve_list_copy) {
    QKE_nla_anim_hooks.fcurve_list_copy(&copy->fcurves, &strip->fcurves);
  }
  if (QKE_nla_anim_hooks.fmodifier_list_copy) {
    QKE_nla_anim_hooks.fmodifier_list_copy(&copy->modifiers, &strip->modifiers);
  }

  copy->strips.first = copy->strips.last = nullptr;
  for (const NlaStrip *member = static_cast<const NlaStrip *>(strip->strips.first); member;
       member = member->next) {
    QVI_list_push_back(&copy->strips, QKE_nlastrip_copy(member));
  }
  return copy;
}

NlaTrack *QKE_nlatrack_copy(const NlaTrack *track)
{
  if (!track) {
    return nullptr;
  }
  NlaTrack *copy = static_cast<NlaTrack *>(MEM_duplicate_block(track));
  if (!copy) {
    return nullptr;
  }
  copy->next = copy->prev = nullptr;
  copy->strips.first = copy->strips.last = nullptr;
  for (const NlaStrip *strip = static_cast<const NlaStrip *>(track->strips.first); strip;
       strip = strip->next) {
    QVI_list_push_back(&copy->strips, QKE_nlastrip_copy(strip));
  }
  return copy;
}

void QKE_nlatrack_list_copy(ListBase *dst, const ListBase *src)
{
  if (!dst || !src) {
    return;
  }
  dst->first = dst->last = nullptr;
  for (const NlaTrack *track = static_cast<const NlaTrack *>(src->first); track;
       track = track->next) {
    QVI_list_push_back(dst, QKE_nlatrack_copy(track));
  }
}
