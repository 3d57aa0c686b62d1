/*
 * Creates, selects and destroys an object's particle systems and the data they own. Adding a
 * system links it to the object together with a modifier that points at it, and removal undoes
 * both while clearing other pointers to the system. Ownership of particle data is mixed: hair keys
 * are one block per particle, whereas keyed keys and boid records are one block for the whole
 * system, held by particle 0. The freeing functions depend on that split and on totpart matching
 * the array. The code here keeps a single system marked PSYS_CURRENT, and the rest are told to
 * update through dependency graph tags.
 */
#include "QKE_particle_system.h"
#include "QKE_effectors.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cloth.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QKE_object_transform.h"
#include "QKE_particle.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QVI_kdtree.h"
#include "QVI_listbase.h"
#include "QVI_rand.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

static ParticleSystem *psys_first(Object *ob)
{
  return static_cast<ParticleSystem *>(ob->particlesystem.first);
}

ModifierData *QKE_particlesystem_add(Scene *scene, Object *ob, const char *name)
{
  if (!ob || ob->type != OB_MESH) {
    return nullptr;
  }
  ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle_system");
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_PARTICLE_SYSTEM);
  ParticleSettings *part = QKE_particlesettings_create("ParticleSettings", nullptr);
  // The three allocations are checked together before anything is linked, so a failure can be
  // undone without touching the object.
  if (!psys || !md || !part) {
    fprintf(stderr, "particle system: no memory for a new system\n");
    MEM_free_block(psys);
    if (md) {
      QKE_modifier_destroy(md);
    }
    if (part) {
      QKE_id_user_decrement(&part->id);
    }
    return nullptr;
  }
  for (ParticleSystem *p = psys_first(ob); p; p = p->next) {
    p->flag &= ~PSYS_CURRENT;
  }
  psys->pointcache = QKE_ptcache_create(&psys->ptcaches);
  QVI_list_push_back(&ob->particlesystem, psys);
  psys->part = part;
  // Counted after the insertion, so the new system is included: the first is plain
  // "ParticleSystem", the second "ParticleSystem 2".
  const int count = QVI_list_count(&ob->particlesystem);
  if (count < 2) {
    snprintf(psys->name, sizeof(psys->name), "ParticleSystem");
  }
  else {
    snprintf(psys->name, sizeof(psys->name), "ParticleSystem %i", count);
  }
  if (name) {
    snprintf(md->name, sizeof(md->name), "%s", name);
  }
  else {
    snprintf(md->name, sizeof(md->name), "ParticleSystem %i", count);
  }
  QKE_modifier_make_name_unique(&ob->modifiers, md);
  reinterpret_cast<ParticleSystemModifierData *>(md)->psys = psys;
  QVI_list_push_back(&ob->modifiers, md);
  psys->totpart = 0;
  psys->flag = PSYS_CURRENT | 0x10;
  // The clock is set one frame ahead. A first simulated step at the current frame then runs
  // backwards, which makes the dynamics place the particles instead of moving them.
  psys->cfra = scene ? QKE_scene_frame_to_time(scene, nullptr, float(scene->r.cfra + 1), 0.0f) : 1.0f;
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  return md;
}

void QKE_particlesystem_remove_current(Scene *scene, Object *ob)
{
  ParticleSystem *psys = ob ? QKE_particlesystem_current(ob) : nullptr;
  if (!psys) {
    return;
  }
  /* A smoke flow emitting from this system would keep a dangling link. */
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_SMOKE) {
      continue;
    }
    SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
    if ((smd->type & MOD_SMOKE_TYPE_FLOW) && smd->flow && smd->flow->psys == psys) {
      smd->flow->psys = nullptr;
    }
  }
  if (ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys)) {
    // The modifier goes before the system it points to. Both are unlinked first, so the object's
    // lists never hold a freed entry.
    QVI_list_unlink(&ob->modifiers, psmd);
    QKE_id_data_block_freed(&ob->id, psmd);
    QKE_modifier_destroy(&psmd->modifier);
  }
  QVI_list_unlink(&ob->particlesystem, psys);
  QKE_id_data_block_freed(&ob->id, psys);
  QKE_particlesystem_destroy(ob, psys);
  // The first remaining system becomes current. With none left there is nothing to edit, so
  // particle edit mode is switched off.
  if (ParticleSystem *first = psys_first(ob)) {
    first->flag |= PSYS_CURRENT;
  }
  else {
    ob->mode &= ~OB_MODE_PARTICLE_EDIT;
  }
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
}

// Does nothing for hair, where totkey counts the hair keys and must survive.
void QKE_particle_free_keyed_keys(ParticleSystem *psys)
{
  if (!psys->particles || (psys->part && psys->part->type == PART_HAIR)) {
    return;
  }
  // Particle 0 holds the start of the shared block and the others point into it, so one free
  // releases the keys of all. The loop then clears every pointer so that none is left dangling.
  if (psys->totpart > 0 && psys->particles[0].keys) {
    QKE_id_data_block_freed(nullptr, psys->particles[0].keys);
    MEM_free_block(psys->particles[0].keys);
  }
  for (int p = 0; p < psys->totpart; p++) {
    psys->particles[p].keys = nullptr;
    psys->particles[p].totkey = 0;
  }
}

void QKE_particle_free_particles(ParticleSystem *psys)
{
  // A count without an array would send later loops through a null pointer, so it is zeroed here
  // as well.
  if (!psys->particles) {
    psys->totpart = 0;
    return;
  }
  /* Hair keys outlive a change of the settings' type, so they are freed whatever it says. */
  for (int p = 0; p < psys->totpart; p++) {
    if (psys->particles[p].hair) {
      QKE_id_data_block_freed(nullptr, psys->particles[p].hair);
      MEM_free_block(psys->particles[p].hair);
    }
  }
  // Keys and boid records are freed once, through particle 0, and must go before the array that
  // holds their pointers.
  if (psys->totpart > 0) {
    if (psys->particles[0].keys) {
      QKE_id_data_block_freed(nullptr, psys->particles[0].keys);
      MEM_free_block(psys->particles[0].keys);
    }
    if (psys->particles[0].boid) {
      MEM_free_block(psys->particles[0].boid);
    }
  }
  QKE_id_data_block_freed(nullptr, psys->particles);
  MEM_free_block(psys->particles);
  psys->particles = nullptr;
  psys->totpart = 0;
}

// Makes the boid records agree with the physics type: allocated for boids, absent for anything
// else. Calling it again changes nothing.
void QKE_particlesystem_match_boid_records(ParticleSystem *psys)
{
  if (!psys || !psys->particles || psys->totpart <= 0) {
    return;
  }
  ParticleData *pa = psys->particles;
  const bool boids = psys->part && psys->part->phystype == PART_PHYS_BOIDS;
  if (boids) {
    // Existing records are taken to fit, so whoever resizes the particle array has to resize or
    // drop them as well.
    if (pa[0].boid) {
      return;
    }
    BoidParticle *records = MEM_calloc_array<BoidParticle>(size_t(psys->totpart), "Boid Data");
    if (!records) {
      fprintf(stderr, "particles: no memory for the boid data of \"%s\"\n", psys->name);
      return;
    }
    for (int p = 0; p < psys->totpart; p++) {
      // Each particle points at its own element of the one block, which particle 0 therefore owns.
      pa[p].boid = records + p;
    }
    return;
  }
  if (pa[0].boid) {
    MEM_free_block(pa[0].boid);
  }
  for (int p = 0; p < psys->totpart; p++) {
    pa[p].boid = nullptr;
  }
}

void QKE_particle_free_children(ParticleSystem *psys)
{
  if (psys->child) {
    MEM_free_block(psys->child);
    psys->child = nullptr;
  }
  psys->totchild = 0;
  QKE_particle_free_child_path_cache(psys);
}

// Frees the strands and the meshes made from them. With dynamics 0 the cloth modifier and the
// caches survive, as regrowing hair needs; with 1 they go too.
void QKE_particle_free_hair(Object *ob, ParticleSystem *psys, int dynamics)
{
  /* Also after the settings left hair: a type change frees the keys the hair type made. An
   * emitter's totkey counts its keyed keys, which stay. */
  const bool hair_type = psys->part && psys->part->type == PART_HAIR;
  for (int p = 0; psys->particles && p < psys->totpart; p++) {
    ParticleData &pa = psys->particles[p];
    if (pa.hair || hair_type) {
      if (pa.hair) {
        MEM_free_block(pa.hair);
      }
      pa.hair = nullptr;
      pa.totkey = 0;
    }
  }
  psys->flag &= ~PSYS_HAIR_DONE;
  if (psys->clmd) {
    cloth_free_modifier(ob, psys->clmd);
  }
  if (psys->clmd && dynamics) {
    /* The hair modifier shares the system's caches. */
    QKE_ptcache_destroy_list(&psys->ptcaches);
    // The caches are already destroyed at this point. The modifier's pointers to them are cleared
    // before it is destroyed, so that it cannot free them again.
    psys->pointcache = nullptr;
    psys->clmd->point_cache = nullptr;
    psys->clmd->ptcaches.first = psys->clmd->ptcaches.last = nullptr;
    QKE_modifier_destroy(&psys->clmd->modifier);
    psys->clmd = nullptr;
  }
  for (DerivedMesh **dm : {&psys->hair_in_dm, &psys->hair_out_dm}) {
    if (*dm) {
      (*dm)->release(*dm);
      *dm = nullptr;
    }
  }
}

// Frees the system and all it owns. The order matters: hair is freed while the settings and the
// particle array still exist, since both are read for it, and the system's own block goes last.
void QKE_particlesystem_destroy(Object *ob, ParticleSystem *psys)
{
  if (!psys) {
    return;
  }
  QKE_particle_free_path_cache(psys, nullptr);
  QKE_effectors_end(&psys->effectors);
  /* A duplicated modifier may still share the system: it must not keep its address. */
  if (ob) {
    for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
      if (md->type == MODIFIER_TYPE_PARTICLE_SYSTEM &&
          reinterpret_cast<ParticleSystemModifierData *>(md)->psys == psys) {
        reinterpret_cast<ParticleSystemModifierData *>(md)->psys = nullptr;
      }
    }
  }
  QKE_particle_free_hair(ob, psys, 1);
  QKE_particle_free_particles(psys);
  // The edit data is released through the callback stored with it, which the system carries for
  // that purpose.
  if (psys->edit && psys->free_edit) {
    psys->free_edit(psys->edit);
  }
  psys->edit = nullptr;
  QKE_particle_free_children(psys);
  if (ob) {
    bool dupli = false;
    for (ParticleSystem *p = psys_first(ob); p; p = p->next) {
      // The object keeps its duplication flag as long as another of its systems renders as objects
      // or groups.
      if (p != psys && p->part && (p->part->ren_as == PART_DRAW_OB || p->part->ren_as == PART_DRAW_GR)) {
        dupli = true;
      }
    }
    if (!dupli) {
      ob->transflag &= ~OB_DUPLIPARTS;
    }
  }
  if (psys->part) {
    // Settings can be shared between systems, so this gives up one user instead of freeing them.
    QKE_id_user_decrement(&psys->part->id);
    psys->part = nullptr;
  }
  QKE_ptcache_destroy_list(&psys->ptcaches);
  psys->pointcache = nullptr;
  QVI_list_free_links(&psys->targets);
  if (psys->tree) {
    QVI_kdtree_delete(psys->tree);
    psys->tree = nullptr;
  }
  if (psys->frand) {
    MEM_free_block(psys->frand);
  }
  QKE_particle_free_draw_data(psys);
  MEM_free_block(psys);
}

ParticleSystem *QKE_particlesystem_current(Object *ob)
{
  for (ParticleSystem *p = ob ? psys_first(ob) : nullptr; p; p = p->next) {
    if (p->flag & PSYS_CURRENT) {
      return p;
    }
  }
  return nullptr;
}

// Without a current system the result is the length of the list, one past the last valid index,
// and 0 for an empty list or no object.
int QKE_particlesystem_current_index(Object *ob)
{
  int i = 0;
  for (ParticleSystem *p = ob ? psys_first(ob) : nullptr; p; p = p->next, i++) {
    if (p->flag & PSYS_CURRENT) {
      return i;
    }
  }
  return i;
}

// Setting one flag and clearing the others in the same pass keeps at most one system current. An
// index outside the list leaves none current. The return value is always 0.
int QKE_particlesystem_set_current_index(Object *ob, int index)
{
  int i = 0;
  for (ParticleSystem *p = ob ? psys_first(ob) : nullptr; p; p = p->next, i++) {
    if (i == index) {
      p->flag |= PSYS_CURRENT;
    }
    else {
      p->flag &= ~PSYS_CURRENT;
    }
  }
  return 0;
}

void QKE_particlesystems_disable_all(Object *ob)
{
  for (ParticleSystem *p = psys_first(ob); p; p = p->next) {
    p->flag |= PSYS_DISABLED;
  }
}

void QKE_particlesystems_enable_all(Object *ob)
{
  for (ParticleSystem *p = psys_first(ob); p; p = p->next) {
    p->flag &= ~PSYS_DISABLED;
  }
}

// The same seed gives the same table, so sizes and display picks repeat between sessions. If the
// allocation fails, frand stays null and the simulation's lookups return 0.
void QKE_particle_random_table_make(ParticleSystem *psys)
{
  if (psys->frand) {
    MEM_free_block(psys->frand);
  }
  psys->frand = MEM_calloc_array<float>(PSYS_RANDOM_TABLE_SIZE, "particle randoms");
  if (!psys->frand) {
    return;
  }
  QVI_rand_global_seed_hashed(unsigned(psys->seed));
  for (int i = 0; i < PSYS_RANDOM_TABLE_SIZE; i++) {
    psys->frand[i] = QVI_rand_global_float();
  }
}

// Besides answering, this makes the random table when it is missing or a reset is pending. That
// happens after the tests, so a disabled system does not pay for it.
int QKE_particlesystem_enabled_check(Object *ob, ParticleSystem *psys)
{
  if (!psys || !psys->part || (psys->flag & (PSYS_DELETE | PSYS_DISABLED))) {
    return 0;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  if (!psmd) {
    return 0;
  }
  // The modifier can be switched separately for render and viewport; render data on the system
  // decides which switch counts.
  const int needed = psys->renderdata ? MOD_MODE_RENDER : MOD_MODE_REALTIME;
  if (!(psmd->modifier.mode & needed)) {
    return 0;
  }
  if (!psys->frand || (psys->recalc & PSYS_RECALC_RESET)) {
    QKE_particle_random_table_make(psys);
  }
  return 1;
}

static bool particle_shown(const ParticleSystem *psys, const ParticleData &pa)
{
  // Particles that do not exist or are hidden by the display percentage never count; unborn and
  // dead ones count if the settings show them.
  if (pa.flag & (PARS_UNEXIST | PARS_NO_DISP)) {
    return false;
  }
  const int flag = psys->part ? psys->part->flag : 0;
  if (pa.alive == PARS_UNBORN && !(flag & PART_UNBORN)) {
    return false;
  }
  if (pa.alive == PARS_DEAD && !(flag & PART_DIED)) {
    return false;
  }
  return true;
}

int QKE_particle_count_shown(const ParticleSystem *psys)
{
  return QKE_particle_count_shown_of_share(psys, 1, 0);
}

// Counts the shown particles among every n-th one, beginning at k: n = 3 and k = 1 looks at 1, 4,
// 7 and so on. The shares for k = 0 to n - 1 add up to the full count. A k outside that range
// gives 0, and the test on n prevents a modulo by zero.
int QKE_particle_count_shown_of_share(const ParticleSystem *psys, int n, int k)
{
  if (!psys || !psys->particles || n <= 0) {
    return 0;
  }
  int count = 0;
  for (int p = 0; p < psys->totpart; p++) {
    count += (p % n == k && particle_shown(psys, psys->particles[p])) ? 1 : 0;
  }
  return count;
}

// Seconds per frame: 0.04 at a timetweak of 1, which is 25 frames per second whatever the scene's
// rate.
float QKE_particle_time_step(const ParticleSystem *psys)
{
  return 0.04f * (psys && psys->part ? psys->part->timetweak : 1.0f);
}

void QKE_particle_key_copy(ParticleKey *to, const ParticleKey *from, int with_time)
{
  // The whole key is copied, so the target's time is saved beforehand and put back when with_time
  // is 0.
  const float time = to->time;
  *to = *from;
  if (!with_time) {
    to->time = time;
  }
}
