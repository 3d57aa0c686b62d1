/*
 * Sets up, copies and tears down particle settings blocks, and finds the modifier that points to a
 * given particle system. The settings own several separate blocks (two force fields, effector
 * weights, fluid data, boid settings) and a list of weights, so the copy path gives the new block
 * its own set and the free path releases that same set. Boid settings nest one level deeper, with
 * three lists in each state, and have their own copy and free pair. The init function at the end
 * enters the free and copy functions in the ID_PA type table.
 */
#include "QKE_particle.h"

#include "QKE_effect.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_rand.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "texture_types.h"

/* ---------------------------------------------------------------------- */
/* Force fields                                                            */

template <typename T> static T *qke_duplicate(const T *record)
{
  // Null passes through, so an optional block that the source lacks is absent in the copy too.
  return record ? static_cast<T *>(MEM_duplicate_block(record)) : nullptr;
}

/* ---------------------------------------------------------------------- */
/* Boid settings                                                           */

static void qke_boid_state_free_lists(BoidState *state)
{
  QVI_list_free_links(&state->rules);
  QVI_list_free_links(&state->conditions);
  QVI_list_free_links(&state->actions);
}

void QKE_boid_settings_free(BoidSettings *boids)
{
  if (!boids) {
    return;
  }
  // The loop reads state->next after a state's own lists are gone, so the states themselves must
  // stay allocated until it ends; they are freed together afterwards.
  for (BoidState *state = static_cast<BoidState *>(boids->states.first); state;
       state = state->next) {
    qke_boid_state_free_lists(state);
  }
  QVI_list_free_links(&boids->states);
  MEM_free_block(boids);
}

BoidSettings *QKE_boid_settings_copy(const BoidSettings *boids)
{
  if (!boids) {
    return nullptr;
  }
  BoidSettings *copy = static_cast<BoidSettings *>(MEM_duplicate_block(boids));
  if (!copy) {
    return nullptr;
  }
  // Until this call the list head in the duplicated block still points at the source's states.
  QVI_list_duplicate(&copy->states, &boids->states);
  /* Each copied state still shares its source's lists until they are duplicated here. */
  const BoidState *source = static_cast<const BoidState *>(boids->states.first);
  // Both lists have the same order, so walking them in step pairs each copied state with its
  // source.
  for (BoidState *state = static_cast<BoidState *>(copy->states.first); state && source;
       state = state->next, source = source->next) {
    QVI_list_duplicate(&state->rules, &source->rules);
    QVI_list_duplicate(&state->conditions, &source->conditions);
    QVI_list_duplicate(&state->actions, &source->actions);
  }
  return copy;
}

/* ---------------------------------------------------------------------- */
/* Settings                                                                */

void QKE_particlesettings_defaults(ParticleSettings *part)
{
  if (!part) {
    return;
  }
  // Fields not set in this function keep whatever the block already holds.
  part->from = PART_FROM_FACE;
  part->phystype = PART_PHYS_NEWTON;
  part->rotmode = 2; /* velocity */
  part->avemode = 1; /* spin */
  // A plain assignment: any flags set earlier are dropped, not merged.
  part->flag = PART_REACT_MULTIPLE | PART_HAIR_GEOMETRY | PART_TRAND | PART_EDISTR;

  part->draw = PART_DRAW_EMITTER | PART_DRAW_MAT_COL;
  part->draw_as = PART_DRAW_REN;
  part->ren_as = 1; /* halo */
  part->draw_step = 2;
  part->ren_step = 3;
  part->hair_step = 5;
  part->keys_step = 5;
  part->adapt_angle = 5;
  part->adapt_pix = 3;
  part->disp = 100;
  part->integrator = 1; /* midpoint */
  part->kink_axis = 2;  /* z */
  part->bb_align = 3;   /* view */
  part->bb_uv_split = 1;
  part->bb_split_offset = 1; /* linear */

  part->simplify_refsize = 1920;
  part->simplify_rate = 1.0f;
  part->simplify_transition = 0.1f;
  part->simplify_viewport = 0.8f;

  part->sta = 1.0f;
  part->end = 200.0f;
  part->lifetime = 50.0f;
  part->timetweak = 1.0f;
  part->jitfac = 1.0f;
  part->totpart = 1000;
  part->grid_res = 10;
  part->normfac = 1.0f;
  part->mass = 1.0f;
  part->size = 0.05f;
  part->reactshape = 1.0f;

  part->child_nbr = 10;
  part->ren_child_nbr = 100;
  part->childsize = 1.0f;
  part->childrad = 0.2f;
  part->kink_amp = 0.2f;
  part->kink_freq = 2.0f;
  part->rough1_size = 1.0f;
  part->rough2_size = 1.0f;
  part->rough_end_shape = 1.0f;
  part->clength = 1.0f;

  part->draw_line[0] = 0.5f;
  part->path_end = 1.0f;
  part->keyed_loops = 1;

  // Existing weights are kept, so applying the defaults again does not leak the block.
  if (!part->effector_weights) {
    part->effector_weights = QKE_effector_weights_create(nullptr);
  }
}

ParticleSettings *QKE_particlesettings_create(const char *name, Main *main)
{
  if (!main) {
    // A null main means the global one; creation fails only if that is missing too or no block can
    // be made.
    main = QKE_globals.main;
  }
  if (!main) {
    return nullptr;
  }
  ParticleSettings *part =
      reinterpret_cast<ParticleSettings *>(QKE_id_create_in_list(&main->particles, ID_PA, name));
  // Accepts null, so a failed creation simply falls through to the return.
  QKE_particlesettings_defaults(part);
  return part;
}

ParticleSettings *QKE_particlesettings_duplicate(ParticleSettings *part)
{
  if (!part) {
    return nullptr;
  }
  ParticleSettings *copy = reinterpret_cast<ParticleSettings *>(QKE_id_copy_generic(&part->id));
  if (!copy) {
    return nullptr;
  }
  // Each owned pointer is replaced by a duplicate. One left shared would be freed twice, once
  // through each block's QKE_particlesettings_free.
  copy->pd = QKE_partdeflect_duplicate(part->pd);
  copy->pd2 = QKE_partdeflect_duplicate(part->pd2);
  copy->boids = QKE_boid_settings_copy(part->boids);
  copy->effector_weights = qke_duplicate(part->effector_weights);
  copy->fluid = qke_duplicate(part->fluid);
  QVI_list_duplicate(&copy->dupliweights, &part->dupliweights);
  return copy;
}

void QKE_particlesettings_free(ParticleSettings *part)
{
  if (!part) {
    return;
  }
  // Animation data is released through a hook, and stays untouched when none is installed.
  if (part->adt && QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(&part->id);
  }
  QKE_partdeflect_free(part->pd);
  // Pointers are cleared as their blocks go, so a second call finds nothing left to free. The
  // settings block itself is not freed here.
  part->pd = nullptr;
  QKE_partdeflect_free(part->pd2);
  part->pd2 = nullptr;
  if (part->effector_weights) {
    MEM_free_block(part->effector_weights);
    part->effector_weights = nullptr;
  }
  QVI_list_free_links(&part->dupliweights);
  QKE_boid_settings_free(part->boids);
  part->boids = nullptr;
  if (part->fluid) {
    MEM_free_block(part->fluid);
    part->fluid = nullptr;
  }
}

/* ---------------------------------------------------------------------- */
/* Systems                                                                 */

ParticleSystemModifierData *QKE_particlesystem_modifier(Object *ob, ParticleSystem *psys)
{
  if (!ob || !psys) {
    return nullptr;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    // The type must be checked before the cast, because only this kind of modifier has a psys
    // field to compare.
    if (md->type != MODIFIER_TYPE_PARTICLE_SYSTEM) {
      continue;
    }
    ParticleSystemModifierData *psmd = reinterpret_cast<ParticleSystemModifierData *>(md);
    if (psmd->psys == psys) {
      return psmd;
    }
  }
  return nullptr;
}

/* ---------------------------------------------------------------------- */
/* Per-type dispatch                                                       */

static void qke_particlesettings_free_id(ID *id)
{
  // The cast relies on the ID being at the very start of ParticleSettings.
  QKE_particlesettings_free(reinterpret_cast<ParticleSettings *>(id));
}

static ID *qke_particlesettings_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(
      QKE_particlesettings_duplicate(reinterpret_cast<ParticleSettings *>(id)));
}

void QKE_particle_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_PA);
  // Only these two entries are written; the others in the ID_PA table stay as they were.
  ops->free = qke_particlesettings_free_id;
  ops->copy = qke_particlesettings_copy_id;
}
