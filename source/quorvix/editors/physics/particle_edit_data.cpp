/* Finding an object's particle edit data, the fade window and the update pass as far as it needs
 * nothing of the shaping tools. */
#include "ED_particle.h"
#include "HOOK_registry.h"
#include "QKE_context.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <cmath>

PEHooks PE_hooks;
HOOK_TABLE_BEGIN(PEHooks, PE_hooks, "editors/physics")
  HOOK_SLOT(edit_path_cache)
  /* Particle edit mode's shaping (subsystem 24, built in this folder): a direct call then. */
  HOOK_WAITS(update_shape, HOOK_SUB_SCULPT_PAINT)
HOOK_TABLE_END(PE_hooks)

namespace {

enum { CACHE_SOFTBODY = 0, CACHE_PARTICLES = 1, CACHE_CLOTH = 2, CACHE_SMOKE = 3,
       CACHE_SMOKE_HIGH = 4 };

/* One cache of an object, in the order the physics kernel lists them. */
struct CacheRef {
  int type;
  PointCache *cache;
  ParticleSystem *psys;
};

template <typename Fn> void foreach_cache(Object *ob, Fn &&fn)
{
  if (ob->soft) {
    if (!fn(CacheRef{CACHE_SOFTBODY, ob->soft->pointcache, nullptr})) {
      return;
    }
  }
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    if (psys->part && !fn(CacheRef{CACHE_PARTICLES, psys->pointcache, psys})) {
      return;
    }
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_CLOTH) {
      if (!fn(CacheRef{CACHE_CLOTH, reinterpret_cast<ClothModifierData *>(md)->point_cache,
                       nullptr})) {
        return;
      }
    }
    else if (md->type == MODIFIER_TYPE_SMOKE) {
      const SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
      if ((smd->type & MOD_SMOKE_TYPE_DOMAIN) && smd->domain) {
        if (!fn(CacheRef{CACHE_SMOKE, smd->domain->point_cache[0], nullptr}) ||
            !fn(CacheRef{CACHE_SMOKE_HIGH, smd->domain->point_cache[1], nullptr})) {
          return;
        }
      }
    }
  }
}

int cache_type_of_edit_type(int edittype)
{
  switch (edittype) {
    case PE_TYPE_SOFTBODY:
      return CACHE_SOFTBODY;
    case PE_TYPE_CLOTH:
      return CACHE_CLOTH;
    default:
      return CACHE_PARTICLES;
  }
}

}  // namespace

ParticleEditSettings *PE_settings_get(Scene *scene)
{
  return scene && scene->toolsettings ? &scene->toolsettings->particle : nullptr;
}

int PE_mode_poll(const bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  return scene && ob && (ob->mode & OB_MODE_PARTICLE_EDIT) && PE_edit_current(scene, ob);
}

PTCacheEdit *PE_edit_current(Scene *scene, Object *ob)
{
  ParticleEditSettings *pset = PE_settings_get(scene);
  if (!pset || !ob) {
    return nullptr;
  }
  pset->scene = scene;
  pset->object = ob;

  int count = 0;
  int only_type = -1;
  foreach_cache(ob, [&](const CacheRef &ref) {
    count++;
    only_type = ref.type;
    return true;
  });
  if (count == 1) {
    if (only_type == CACHE_SOFTBODY) {
      pset->edittype = PE_TYPE_SOFTBODY;
    }
    else if (only_type == CACHE_PARTICLES) {
      pset->edittype = PE_TYPE_PARTICLES;
    }
    else if (only_type == CACHE_CLOTH) {
      pset->edittype = PE_TYPE_CLOTH;
    }
  }

  const int wanted = cache_type_of_edit_type(pset->edittype);
  PTCacheEdit *edit = nullptr;
  CacheRef found{};
  bool matched = false;
  foreach_cache(ob, [&](const CacheRef &ref) {
    if (ref.type != wanted) {
      return true;
    }
    if (ref.type == CACHE_PARTICLES) {
      if (!(ref.psys->flag & PSYS_CURRENT)) {
        return true;
      }
      const bool baked_dynamics = (ref.psys->flag & PSYS_HAIR_DYNAMICS) && ref.cache &&
                                  (ref.cache->flag & PTCACHE_BAKED);
      if (ref.psys->part->type == PART_HAIR && !baked_dynamics) {
        edit = ref.psys->edit;
      }
      else {
        edit = ref.cache ? ref.cache->edit : nullptr;
      }
    }
    else {
      edit = ref.cache ? ref.cache->edit : nullptr;
    }
    found = ref;
    matched = true;
    return false; /* the first match decides, also when it has no edit data */
  });
  if (matched && edit) {
    edit->cache_id.owner = ob;
    edit->cache_id.cache = found.cache;
    edit->cache_id.type = found.type;
    edit->cache_id.flag = found.psys && found.psys->part->type != PART_HAIR ? 0x1 : 0;
  }
  return edit;
}

void PE_keys_hide_by_time(Scene *scene, PTCacheEdit *edit, float frame)
{
  const ParticleEditSettings *pset = PE_settings_get(scene);
  if (!edit) {
    return;
  }
  const bool fade = pset && (pset->flag & PE_FADE_TIME) && pset->selectmode == PE_SELECT_POINT;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    for (int k = 0; k < point.key_count; k++) {
      PTCacheEditKey &key = point.keys[k];
      if (fade && !(std::fabs(frame - *key.time) < float(pset->fade_frames))) {
        key.flag |= EDIT_KEY_HIDDEN;
      }
      else {
        key.flag &= ~EDIT_KEY_HIDDEN;
      }
    }
  }
}

void PE_object_update(Scene *scene, Object *ob, int only_flagged)
{
  PTCacheEdit *edit = PE_edit_current(scene, ob);
  if (!edit) {
    return;
  }
  if (!only_flagged) {
    for (int p = 0; p < edit->point_count; p++) {
      edit->points[p].flag |= EDIT_POINT_RECALC;
    }
  }
  if (PE_hooks.update_shape) {
    PE_hooks.update_shape(scene, ob, edit);
  }
  const float frame = float(scene->r.cfra);
  PE_keys_hide_by_time(scene, edit, frame);
  if (PE_hooks.edit_path_cache) {
    PE_hooks.edit_path_cache(scene, ob, edit, frame);
  }
  for (int p = 0; p < edit->point_count; p++) {
    edit->points[p].flag &= ~EDIT_POINT_RECALC;
  }
  if (edit->system) {
    edit->system->flag &= ~PSYS_HAIR_UPDATED;
  }
}
