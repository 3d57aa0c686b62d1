/* Round trips of particle systems and particle settings. Objects are written and linked by a
 * stand-in for the object type that handles only their particle-system modifiers and particle
 * systems, so these tests do not depend on the rest of the object's sub-data. Particle
 * systems are freed through the kernel's object hook the particle group installs, particle
 * settings through the kernel's settings free. */
#pragma once

#include "datablock_fixture.h"

#include "particle_io.h"
#include "session_io.h"

#include "QKE_effect.h"
#include "QKE_object_hooks.h"
#include "QKE_particle.h"
#include "QKE_pointcache.h"

#include "modifier_types.h"
#include "particle_types.h"
#include "physics_types.h"

namespace qvo_parttest
{

using namespace qvo_dbtest;

/* ---------------------------------------------------------------------- */
/* The object stand-in                                                     */

inline void write_objects(WriteData *wd, ListBase *list)
{
  // Each object goes out as its own block, followed by its modifiers and then its particle
  // systems. Modifiers are written as ParticleSystemModifierData whatever their type says, so a
  // test may hang only that kind on an object.
  for (Object *ob = static_cast<Object *>(list->first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_OB), "Object", 1, ob);
    for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ParticleSystemModifierData", 1, md);
    }
    qvo_write_particle_systems(wd, &ob->particlesystem);
  }
}

// First reading stage: it rebuilds the lists and pointers inside one object. Pointers to other
// data blocks wait for resolve_object.
inline void restore_object(FileData *fd, Main * /*main*/, ID *id)
{
  Object *ob = reinterpret_cast<Object *>(id);
  const Object stored = qvo_take_pointers(fd, "Object", ob);
  // The ID header and the two list heads are put back from the stored copy. They hold addresses
  // from the document until the relink calls turn them into links between the blocks that were
  // read.
  ob->id = stored.id;
  ob->modifiers = stored.modifiers;
  qvo_relink_list(fd, &ob->modifiers, "ParticleSystemModifierData");
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    ParticleSystemModifierData *psmd = reinterpret_cast<ParticleSystemModifierData *>(md);
    // The copy is taken after the list has been relinked, so next and prev in it are already the
    // new neighbours. Putting them back keeps the loop able to walk on.
    const ParticleSystemModifierData settings =
        qvo_take_pointers(fd, "ParticleSystemModifierData", psmd);
    psmd->modifier.next = settings.modifier.next;
    psmd->modifier.prev = settings.modifier.prev;
    psmd->psys = settings.psys;
    // The system is relinked as a shared pointer because the modifier only refers to it. The same
    // block is also an item of ob->particlesystem, which is relinked below and owns it.
    qvo_relink_shared(fd, reinterpret_cast<void **>(&psmd->psys), "ParticleSystem", 1);
  }
  ob->particlesystem = stored.particlesystem;
  qvo_relink_list(fd, &ob->particlesystem, "ParticleSystem");
  qvo_restore_particlesystems(fd, &ob->particlesystem);
}

inline void resolve_object(FileData *fd, Main * /*main*/, ID *id)
{
  Object *ob = reinterpret_cast<Object *>(id);
  qvo_resolve_particlesystems(fd, ob, &ob->particlesystem);
}

/* Everything the stand-in and the particle group give an object, and the settings' contents;
 * the records themselves go with the main database. */
inline void release_particle_data(Main *m)
{
  // A read may have left no main database, and TearDown passes each one on without looking.
  if (!m) {
    return;
  }
  for (Object *ob = static_cast<Object *>(m->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // The modifiers go as plain links, since the systems they point to belong to the other list
    // and are freed next.
    QVI_list_free_links(&ob->modifiers);
    // Each system is unlinked before it is destroyed, so the list head never points at freed
    // memory and the loop ends when the list is empty.
    while (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first)) {
      QVI_list_unlink(&ob->particlesystem, psys);
      QKE_object_hooks.particlesystem_destroy(ob, psys);
    }
  }
  // Settings come after all systems, because destroying a system still touches the settings it
  // uses.
  for (ParticleSettings *part = static_cast<ParticleSettings *>(m->particles.first); part;
       part = static_cast<ParticleSettings *>(part->id.next)) {
    free_animdata(part->adt);
    // Cleared because the record itself stays in the main database and must not keep a pointer to
    // freed animation data.
    part->adt = nullptr;
    QKE_particlesettings_free(part);
  }
}

/* ---------------------------------------------------------------------- */
/* The fixture                                                             */

struct ParticleFixture : DatablockFixture {
  // The object type's writer and read slots as they were before the test. The slots outlive the
  // fixture, so TearDown has to put both back.
  QVO_IDTypeWriteFn saved_writer = nullptr;
  QVO_ReadTypeSlots saved_slots = {};

  void SetUp() override
  {
    DatablockFixture::SetUp();
    QVO_IDTypeWriteFn *writer = qvo_id_writer_slot(ID_OB);
    QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_OB);
    saved_writer = *writer;
    // Saved whole before any member changes. Only direct_link and lib_link are replaced, so the
    // other slots keep working as installed.
    saved_slots = *slots;
    *writer = write_objects;
    slots->direct_link = restore_object;
    slots->lib_link = resolve_object;
  }

  void TearDown() override
  {
    // The source and every database read from it are emptied first. The base TearDown then
    // disposes of the records, and would leave behind what they own.
    release_particle_data(main);
    for (QuorvFileData *qfd : reads) {
      release_particle_data(qfd->main);
    }
    *qvo_id_writer_slot(ID_OB) = saved_writer;
    *qvo_read_type_slots(ID_OB) = saved_slots;
    DatablockFixture::TearDown();
  }

  /* Settings with the kernel's defaults, of the given type and physics. */
  ParticleSettings *add_settings(const char *name, short type, short phystype)
  {
    // The defaults also give the settings their effector weights, which make_hair_settings writes
    // to and one test frees.
    ParticleSettings *part = add<ParticleSettings>(ID_PA, name);
    QKE_particlesettings_defaults(part);
    part->type = type;
    part->phystype = phystype;
    return part;
  }

  /* A system of part in ob with its modifier; the object's list and modifier list own them. */
  ParticleSystem *add_system(Object *ob, ParticleSettings *part, const char *name)
  {
    ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle_system");
    std::strncpy(psys->name, name, sizeof(psys->name) - 1);
    // The user count of part is not raised here. Counts are checked only on the blocks read back,
    // where the reader makes them.
    psys->part = part;
    psys->flag = PSYS_CURRENT;
    psys->seed = 17;
    psys->cfra = 12.5f;
    psys->vgroup[0] = 2;
    psys->vg_neg = 0x5;
    std::strcpy(psys->bb_uvname[1], "UVTime");
    psys->imat[0][0] = psys->imat[1][1] = psys->imat[2][2] = psys->imat[3][3] = 1.0f;
    // The new cache is put in ptcaches and becomes the current one. A later call on the same list
    // adds another, and the caller chooses which is current.
    psys->pointcache = QKE_ptcache_create(&psys->ptcaches);
    QVI_list_push_back(&ob->particlesystem, psys);

    ParticleSystemModifierData *psmd =
        MEM_calloc_struct<ParticleSystemModifierData>("ParticleSystemModifierData");
    psmd->modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
    std::snprintf(psmd->modifier.name, sizeof(psmd->modifier.name), "Modifier %s", name);
    psmd->psys = psys;
    // System and modifier are appended together, so item n of one list belongs to item n of the
    // other. The tests compare them by index.
    QVI_list_push_back(&ob->modifiers, psmd);
    return psys;
  }

  Object *read_object(Main *m, int n = 0) { return nth<Object>(m, ID_OB, n); }
};

/* ---------------------------------------------------------------------- */
/* Builders                                                                */

/* totpart particles with distinct states; each particle p has p + 2 hair keys when hair. */
inline void fill_particles(ParticleSystem *psys, int totpart, bool hair)
{
  // The system must not have particles yet, since the pointer is overwritten. Most values grow
  // with p, so records that change places on the way show up as differences.
  psys->totpart = totpart;
  psys->particles = MEM_calloc_array<ParticleData>(size_t(totpart), "particles");
  for (int p = 0; p < totpart; p++) {
    ParticleData &pa = psys->particles[p];
    pa.state.co[0] = float(p);
    pa.state.vel[1] = 0.5f * float(p);
    pa.state.rot[0] = 1.0f;
    pa.state.time = 3.0f + float(p);
    pa.prev_state.co[2] = -float(p);
    pa.time = float(p);
    pa.lifetime = 50.0f;
    pa.dietime = pa.time + pa.lifetime;
    pa.num = p * 3;
    pa.num_dmcache = -1;
    pa.fuv[0] = 0.25f;
    pa.fuv[1] = 0.75f;
    pa.foffset = 0.125f;
    pa.size = 0.05f + 0.01f * float(p);
    pa.alive = PARS_ALIVE;
    pa.flag = short(p == 1 ? PARS_NO_DISP : 0);
    if (!hair) {
      continue;
    }
    // At least two keys per strand keep the division by totkey - 1 below away from zero. Particle
    // 1 has three keys, with times 0, 50 and 100 and weights 1, 0.5 and 0.
    pa.totkey = p + 2;
    pa.hair = MEM_calloc_array<HairKey>(size_t(pa.totkey), "HairKeys");
    for (int k = 0; k < pa.totkey; k++) {
      HairKey &key = pa.hair[k];
      key.co[2] = 0.1f * float(k);
      key.time = 100.0f * float(k) / float(pa.totkey - 1);
      key.weight = 1.0f - key.time / 100.0f;
      key.editflag = short(k);
    }
  }
}

/* One boid record per particle, as one block the first particle owns. */
inline BoidParticle *fill_boid_particles(ParticleSystem *psys, Object *ground)
{
  // fill_particles has to run first, as both the count and the particles that receive the
  // addresses come from it. With four particles the health values are 1.0, 0.9, 0.8 and 0.7.
  BoidParticle *boids = MEM_calloc_array<BoidParticle>(size_t(psys->totpart), "boid particles");
  for (int p = 0; p < psys->totpart; p++) {
    BoidParticle &bpa = boids[p];
    bpa.ground = ground;
    bpa.data.health = 1.0f - 0.1f * float(p);
    bpa.data.acc[0] = float(p);
    bpa.data.state_id = short(p % 2);
    bpa.data.mode = BOID_MODE_LAND;
    bpa.gravity[2] = -1.0f;
    bpa.wander[1] = 0.5f * float(p);
    psys->particles[p].boid = &bpa;
  }
  return boids;
}

// The cloth borrows the cache that is current at the time of the call, so a system's last cache
// must be made before its cloth. The cloth's own ptcaches list stays empty.
inline ClothModifierData *make_hair_cloth(ParticleSystem *psys, Group *collision_group)
{
  ClothModifierData *clmd = MEM_calloc_struct<ClothModifierData>("ClothModifierData");
  clmd->modifier.type = MODIFIER_TYPE_CLOTH;
  std::strcpy(clmd->modifier.name, "Cloth");
  clmd->sim_parms = MEM_calloc_struct<ClothSimSettings>("cloth sim parms");
  clmd->sim_parms->mass = 0.3f;
  clmd->sim_parms->structural = 15.0f;
  clmd->sim_parms->stepsPerFrame = 5;
  clmd->sim_parms->presets = 2;
  clmd->coll_parms = MEM_calloc_struct<ClothCollSettings>("cloth coll parms");
  clmd->coll_parms->epsilon = 0.015f;
  clmd->coll_parms->loop_count = 2;
  clmd->coll_parms->group = collision_group;
  /* The system's caches serve the hair dynamics. */
  clmd->point_cache = psys->pointcache;
  return clmd;
}

// T has to be BoidRule or a struct that begins with one, because the header is reached by a cast.
// The block is allocated at the size of T, which a test compares after reading.
template <typename T> T *add_rule(BoidState *state, int type, const char *name)
{
  T *rule = MEM_calloc_struct<T>("BoidRule");
  BoidRule *header = reinterpret_cast<BoidRule *>(rule);
  header->type = type;
  header->flag = BOIDRULE_IN_AIR | BOIDRULE_ON_LAND;
  std::strncpy(header->name, name, sizeof(header->name) - 1);
  QVI_list_push_back(&state->rules, rule);
  return rule;
}

// States are appended, so the first one added stays first in the settings. The caller picks the
// id, and nothing here checks it for duplicates.
inline BoidState *add_state(BoidSettings *boids, const char *name, int id)
{
  BoidState *state = MEM_calloc_struct<BoidState>("BoidState");
  std::strncpy(state->name, name, sizeof(state->name) - 1);
  state->id = id;
  state->rule_fuzziness = 0.5f;
  state->channels = -1;
  state->volume = 1.0f;
  QVI_list_push_back(&boids->states, state);
  return state;
}

} // namespace qvo_parttest
