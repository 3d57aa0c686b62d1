/*
 * Fills in default effector weights, finds an object's first particle effect and frees an object's
 * older data: effects, hooks, strips, constraint channels and fluid settings. Each list is drained
 * from its head, unlinking an item before freeing it, so the header in the object ends up empty.
 * What an item owns goes before the item itself, because its pointers can't be read afterwards.
 */
#include "QKE_effect.h"

#include "QKE_id.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "object_legacy_types.h"
#include "object_types.h"
#include "physics_types.h"

EffectorWeights *QKE_effector_weights_create(Group *group)
{
  // The block starts zeroed, so only the group and the weights that must be 1 are set; no user is
  // added to the group here.
  EffectorWeights *weights = MEM_calloc_struct<EffectorWeights>("EffectorWeights");
  if (!weights) {
    return nullptr;
  }
  weights->group = group;
  for (float &weight : weights->weight) {
    weight = 1.0f;
  }
  weights->global_gravity = 1.0f;
  return weights;
}

PartEff *QKE_object_first_particle_effect(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  for (Effect *eff = static_cast<Effect *>(ob->effect.first); eff; eff = eff->next) {
    if (eff->type == EFF_PARTICLE) {
      return reinterpret_cast<PartEff *>(eff);
    }
  }
  return nullptr;
}

void QKE_object_free_effects(ListBase *effects)
{
  if (!effects) {
    return;
  }
  while (Effect *eff = static_cast<Effect *>(effects->first)) {
    QVI_list_unlink(effects, eff);
    // Only particle effects are read for keys, so the type is checked before the cast.
    if (eff->type == EFF_PARTICLE) {
      PartEff *paf = reinterpret_cast<PartEff *>(eff);
      if (paf->keys) {
        MEM_free_block(paf->keys);
      }
    }
    MEM_free_block(eff);
  }
}

static void qke_free_hooks(ListBase *hooks)
{
  while (ObHook *hook = static_cast<ObHook *>(hooks->first)) {
    QVI_list_unlink(hooks, hook);
    if (hook->indexar) {
      MEM_free_block(hook->indexar);
    }
    MEM_free_block(hook);
  }
}

/* Strips hold a user of their action. */
static void qke_free_action_strips(ListBase *strips)
{
  while (bActionStrip *strip = static_cast<bActionStrip *>(strips->first)) {
    QVI_list_unlink(strips, strip);
    QVI_list_free_links(&strip->modifiers);
    QKE_id_user_decrement(reinterpret_cast<ID *>(strip->act));
    MEM_free_block(strip);
  }
}

static void qke_free_constraint_channels(ListBase *channels)
{
  while (bConstraintChannel *chan = static_cast<bConstraintChannel *>(channels->first)) {
    QVI_list_unlink(channels, chan);
    QKE_id_user_decrement(reinterpret_cast<ID *>(chan->ipo));
    MEM_free_block(chan);
  }
}

// The object itself stays allocated. Its lists end empty and the fluid pointer null, so a second
// call finds nothing left to free.
void QKE_object_release_legacy_data(Object *ob)
{
  if (!ob) {
    return;
  }
  QKE_object_free_effects(&ob->effect);
  qke_free_hooks(&ob->hooks);
  qke_free_action_strips(&ob->nlastrips);
  qke_free_constraint_channels(&ob->constraintChannels);
  if (FluidsimSettings *fss = ob->fluidsimSettings) {
    if (fss->meshSurfNormals) {
      MEM_free_block(fss->meshSurfNormals);
    }
    MEM_free_block(fss);
    ob->fluidsimSettings = nullptr;
  }
}
