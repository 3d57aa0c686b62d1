/*
 * Creates, copies and frees the physics and effect records that hang off objects. The create
 * functions start from zeroed memory and set just the values that differ from zero, returning null
 * when the allocation fails. The free functions empty each list from its head and give up the user
 * a record holds on a shared block before the record's memory goes. QKE_object_release_legacy_data
 * ties the list functions together for an object that is being freed.
 */
#include "QKE_effect.h"

#include "QKE_id.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_rand.h"

#include "object_legacy_types.h"
#include "object_types.h"
#include "physics_types.h"

#include <cmath>
#include <ctime>

EffectorWeights *QKE_effector_weights_create(Group *group)
{
  EffectorWeights *weights = MEM_calloc_struct<EffectorWeights>("EffectorWeights");
  if (!weights) {
    return nullptr;
  }
  weights->group = group;
  // Full weight for each kind of effector, because the zeroed record would otherwise switch them
  // all off.
  for (float &weight : weights->weight) {
    weight = 1.0f;
  }
  weights->global_gravity = 1.0f;
  return weights;
}

PartDeflect *QKE_partdeflect_create(int type)
{
  PartDeflect *pd = MEM_calloc_struct<PartDeflect>("PartDeflect");
  if (!pd) {
    return nullptr;
  }
  enum { FIELD_VORTEX = 2, FIELD_WIND = 4, FIELD_TEXTURE = 6, SHAPE_PLANE = 1 };
  pd->forcefield = static_cast<short>(type);
  pd->pdef_sbdamp = 0.1f;
  pd->pdef_sbift = 0.2f;
  pd->pdef_sboft = 0.02f;
  // The remainder keeps the seed between 0 and 127: a clock value of 1000 gives 1001 % 128 = 105.
  // Fields made within the same second get the same seed.
  pd->seed = static_cast<int>((static_cast<long long>(std::ceil(static_cast<double>(time(nullptr)))) + 1) % 128);
  pd->f_strength = 1.0f;
  pd->f_damp = 1.0f;
  pd->flag = 0xC000; /* do_location | do_rotation */
  switch (type) {
    // Types without a case here keep the zeroed shape, flow and size.
    case FIELD_VORTEX:
      pd->shape = SHAPE_PLANE;
      break;
    case FIELD_WIND:
      pd->shape = SHAPE_PLANE;
      pd->f_flow = 1.0f;
      break;
    case FIELD_TEXTURE:
      pd->f_size = 1.0f;
      break;
  }
  return pd;
}

PartDeflect *QKE_partdeflect_duplicate(const PartDeflect *pd)
{
  PartDeflect *copy = pd ? static_cast<PartDeflect *>(MEM_duplicate_block(pd)) : nullptr;
  if (!copy) {
    return nullptr;
  }
  /* The copy draws the same numbers from its own generator. */
  copy->rng = pd->rng ? static_cast<RNG *>(MEM_duplicate_block(pd->rng)) : nullptr;
  // The byte copy shares the texture, so it counts as one more user; QKE_partdeflect_free gives
  // that user up again.
  QKE_id_user_increment(reinterpret_cast<ID *>(copy->tex));
  return copy;
}

void QKE_partdeflect_free(PartDeflect *pd)
{
  if (!pd) {
    return;
  }
  QKE_id_user_decrement(reinterpret_cast<ID *>(pd->tex));
  if (pd->rng) {
    QVI_rng_free(pd->rng);
  }
  MEM_free_block(pd);
}

BulletSoftBody *QKE_bulletsoftbody_new(void)
{
  BulletSoftBody *bsb = MEM_calloc_struct<BulletSoftBody>("bulletsoftbody");
  if (!bsb) {
    return nullptr;
  }
  bsb->flag = 26;
  bsb->linStiff = 0.5f;
  bsb->angStiff = 1.0f;
  bsb->volume = 1.0f;
  bsb->piterations = 2;
  bsb->citerations = 4;
  bsb->kSRHR_CL = 0.1f;
  bsb->kSKHR_CL = 1.0f;
  bsb->kSSHR_CL = 0.5f;
  bsb->kSR_SPLT_CL = 0.5f;
  bsb->kSK_SPLT_CL = 0.5f;
  bsb->kSS_SPLT_CL = 0.5f;
  bsb->kVCF = 1.0f;
  bsb->kDF = 0.2f;
  bsb->kMT = 0.05f;
  bsb->kCHR = 1.0f;
  bsb->kSHR = 1.0f;
  bsb->kKHR = 0.1f;
  bsb->kAHR = 0.7f;
  bsb->numclusteriterations = 64;
  return bsb;
}

PartEff *QKE_object_first_particle_effect(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  // Walks in list order, so with several particle effects the earliest one is returned; it still
  // belongs to the object.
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
  // The head is read afresh on each pass and unlinked before it is freed, so the loop never
  // follows a link out of freed memory.
  while (Effect *eff = static_cast<Effect *>(effects->first)) {
    QVI_list_unlink(effects, eff);
    if (eff->type == EFF_PARTICLE) {
      PartEff *paf = reinterpret_cast<PartEff *>(eff);
      // The keys are a separate block reachable only through the effect, so they go first.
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

void QKE_object_release_legacy_data(Object *ob)
{
  if (!ob) {
    return;
  }
  // The list functions leave their lists empty and the fluid settings pointer is cleared below, so
  // a second call finds nothing to free.
  QKE_object_free_effects(&ob->effect);
  qke_free_hooks(&ob->hooks);
  qke_free_action_strips(&ob->nlastrips);
  qke_free_constraint_channels(&ob->constraintChannels);
  if (FluidsimSettings *fss = ob->fluidsimSettings) {
    // The normals are owned by the settings and must go while fss can still be read.
    if (fss->meshSurfNormals) {
      MEM_free_block(fss->meshSurfNormals);
    }
    MEM_free_block(fss);
    ob->fluidsimSettings = nullptr;
  }
}
