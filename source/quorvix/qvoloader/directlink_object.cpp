/* Direct linking of objects: the object record and everything it owns (modifiers, physics
 * settings, vertex groups, legacy strips and channels), with the pose, constraints, logic
 * bricks and particle systems handed to their own files; and the conversion of the legacy
 * wave and build effects and hooks of old documents into modifiers.
 *
 * Every pointer of a record is cleared first and only those a rule restores, or leaves for
 * library linking, are put back. A modifier's record is checked against the settings struct
 * of its type: one the registry does not know, one too short for its type, or one whose
 * settings record is missing becomes a plain modifier of type 0 ("None"), which stays in the
 * list but owns nothing. The data-block pointers a modifier keeps for library linking are
 * those its type's walkers report. */

#include "object_io.h"
#include "pose_io.h"
#include "session_io.h"

#include "readfile_intern.h"

#include "QKE_effect.h"
#include "QKE_modifier.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "SDNA.h"

#include "deform_types.h"
#include "modifier_types.h"
#include "motionpath_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "physics_types.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

/* ParticleSystemModifierData.flag: the system was updated by the last evaluation. */
constexpr int QVO_PSMD_UPDATED = 0x20;
/* ClothSimSettings.presets: the highest preset. */
constexpr int QVO_CLOTH_PRESET_MAX = 10;
/* MeshDeformModifierData.flag: dynamic binding. */
constexpr int QVO_MDEF_DYNAMIC_BIND = 0x2;
/* CollisionModifierData.time of a modifier not yet evaluated. */
constexpr float QVO_COLLISION_TIME_UNSET = -1000.0f;

static void qvo_switch_words(void *data, int64_t words)
{
  if (words > 0) {
    QVI_endian_swap_array(data, 4, size_t(words));
  }
}

static bool qvo_switch_endian(const FileData *fd)
{
  return (fd->flags & QVO_FD_SWITCH_ENDIAN) != 0;
}

/* ---------------------------------------------------------------------- */
/* Lists of records of several structs                                     */

/* Walks a stored list whose nodes may be records of different structs (modifiers, effects):
 * each node is claimed whole and handed with its length to keep, which returns what to link in
 * its place (the node, a replacement, or null after freeing it). The walk stops at a node that
 * is missing, claimed before (a loop) or too short to be a list node. */
template <typename Keep> static void qvo_relink_mixed_list(FileData *fd, ListBase *list, Keep keep)
{
  const void *old = list->first;
  list->first = list->last = nullptr;
  while (old) {
    size_t length = 0;
    Link *node = static_cast<Link *>(qvo_new_data_record(fd, old, &length));
    if (!node) {
      return;
    }
    if (length < sizeof(Link)) {
      MEM_free_block(node);
      return;
    }
    old = node->next;
    node->next = node->prev = nullptr;
    if (Link *kept = static_cast<Link *>(keep(node, length))) {
      QVI_list_push_back(list, kept);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Physics records                                                         */

EffectorWeights *qvo_restore_effector_weights(FileData *fd, const void *old, void *group)
{
  EffectorWeights *weights =
      static_cast<EffectorWeights *>(qvo_new_struct_address(fd, old, "EffectorWeights", 1));
  if (!weights) {
    return QKE_effector_weights_create(static_cast<Group *>(group));
  }
  const EffectorWeights stored = qvo_take_pointers(fd, "EffectorWeights", weights);
  weights->group = stored.group; /* library linking */
  return weights;
}

static PartDeflect *qvo_restore_partdeflect(FileData *fd, const void *old)
{
  PartDeflect *pd = static_cast<PartDeflect *>(qvo_new_struct_address(fd, old, "PartDeflect", 1));
  if (pd) {
    const PartDeflect stored = qvo_take_pointers(fd, "PartDeflect", pd);
    pd->tex = stored.tex; /* library linking; the generator is made on first use */
  }
  return pd;
}

/* The legacy baked keys: a pointer array of totkey arrays of totpointkey points. Keys that are
 * missing are dropped, so every one of the totkey entries left is an array. */
static void qvo_restore_softbody_keys(FileData *fd, SoftBody *sb, const void *old)
{
  sb->keys = nullptr;
  const int totkey = std::max(sb->totkey, 0);
  sb->totkey = 0;
  sb->totpointkey = std::max(sb->totpointkey, 0);
  if (!old || totkey == 0) {
    return;
  }
  void **keys = qvo_new_pointer_array(fd, old, 0);
  if (!keys) {
    return;
  }
  const int held = int(std::min<size_t>(size_t(totkey), MEM_block_length(keys) / sizeof(void *)));
  int kept = 0;
  for (int k = 0; k < held; k++) {
    if (void *key = qvo_new_struct_address(fd, keys[k], "SBVertex", sb->totpointkey)) {
      keys[kept++] = key;
    }
  }
  if (kept == 0) {
    MEM_free_block(keys);
    return;
  }
  sb->keys = reinterpret_cast<SBVertex **>(keys);
  sb->totkey = kept;
}

static SoftBody *qvo_restore_softbody(FileData *fd, const void *old)
{
  SoftBody *sb = static_cast<SoftBody *>(qvo_new_struct_address(fd, old, "SoftBody", 1));
  if (!sb) {
    return nullptr;
  }
  const SoftBody stored = qvo_take_pointers(fd, "SoftBody", sb);
  qvo_terminate(sb->namedVG_Mass);
  qvo_terminate(sb->namedVG_Spring_K);
  sb->totpoint = sb->totspring = 0; /* the points and springs are rebuilt */
  qvo_restore_softbody_keys(fd, sb, stored.keys);
  sb->effector_weights = qvo_restore_effector_weights(fd, stored.effector_weights, nullptr);
  sb->ptcaches = stored.ptcaches;
  sb->pointcache = stored.pointcache;
  qvo_restore_pointcache_list(fd, &sb->ptcaches, &sb->pointcache);
  return sb;
}

static FluidsimSettings *qvo_restore_fluidsim_settings(FileData *fd, const void *old)
{
  FluidsimSettings *fss =
      static_cast<FluidsimSettings *>(qvo_new_struct_address(fd, old, "FluidsimSettings", 1));
  if (fss) {
    const FluidsimSettings stored = qvo_take_pointers(fd, "FluidsimSettings", fss);
    fss->ipo = stored.ipo; /* library linking (or version patching, for an object's own) */
    qvo_terminate(fss->surfdataPath);
  }
  return fss;
}

/* ---------------------------------------------------------------------- */
/* Modifiers                                                               */

/* A modifier that cannot be what its type says: a plain "None" record with its name and mode. */
static ModifierData *qvo_modifier_as_none(ModifierData *md)
{
  ModifierData *none = MEM_calloc_struct<ModifierData>("ModifierData");
  if (none) {
    none->type = MODIFIER_TYPE_NONE;
    none->mode = md->mode;
    none->stackindex = md->stackindex;
    QVI_str_copy_bounded(none->name, md->name, sizeof(none->name));
  }
  MEM_free_block(md);
  return none;
}

struct qvo_ModifierSlots {
  ModifierData *md;
  const unsigned char *stored;
  size_t length;
};

/* A data-block pointer a walker reports keeps its stored address for library linking. */
static void qvo_keep_modifier_slot(qvo_ModifierSlots *slots, void **slot)
{
  const unsigned char *base = reinterpret_cast<const unsigned char *>(slots->md);
  const unsigned char *at = reinterpret_cast<const unsigned char *>(slot);
  if (at < base + sizeof(ModifierData) || at + sizeof(void *) > base + slots->length) {
    return;
  }
  std::memcpy(slot, slots->stored + (at - base), sizeof(void *));
}

static void qvo_keep_id_slot(void *user, Object * /*ob*/, ID **slot)
{
  qvo_keep_modifier_slot(static_cast<qvo_ModifierSlots *>(user), reinterpret_cast<void **>(slot));
}

static void qvo_keep_object_slot(void *user, Object * /*ob*/, Object **slot)
{
  qvo_keep_modifier_slot(static_cast<qvo_ModifierSlots *>(user), reinterpret_cast<void **>(slot));
}

/* The static binding indexes influences by the offsets and cage vertices by the influences;
 * the dynamic one the same through the grid's cells. */
static bool qvo_mdef_influences_valid(const MDefInfluence *influences, int count, int totcagevert)
{
  for (int i = 0; i < count; i++) {
    if (influences[i].vertex < 0 || influences[i].vertex >= totcagevert) {
      return false;
    }
  }
  return true;
}

static bool qvo_mdef_static_valid(const MeshDeformModifierData *mmd)
{
  if (!mmd->bindinfluences || !mmd->bindoffsets) {
    return false;
  }
  for (int v = 0; v <= mmd->totvert; v++) {
    const int offset = mmd->bindoffsets[v];
    if (offset < 0 || offset > mmd->totinfluence || (v > 0 && offset < mmd->bindoffsets[v - 1])) {
      return false;
    }
  }
  return qvo_mdef_influences_valid(mmd->bindinfluences, mmd->totinfluence, mmd->totcagevert);
}

static bool qvo_mdef_dynamic_valid(const MeshDeformModifierData *mmd, int64_t cells)
{
  if (!mmd->dyngrid || !mmd->dyninfluences || !mmd->dynverts) {
    return false;
  }
  for (int64_t c = 0; c < cells; c++) {
    const MDefCell &cell = mmd->dyngrid[c];
    if (cell.offset < 0 || cell.totinfluence < 0 ||
        int64_t(cell.offset) + cell.totinfluence > mmd->totinfluence) {
      return false;
    }
  }
  return qvo_mdef_influences_valid(mmd->dyninfluences, mmd->totinfluence, mmd->totcagevert);
}

static void qvo_free_and_clear(void *pointer_field)
{
  void **field = static_cast<void **>(pointer_field);
  if (*field) {
    MEM_free_block(*field);
    *field = nullptr;
  }
}

/* A binding is kept only when every array it reads holds what its counts say and every index
 * it follows stays inside; anything else leaves the modifier unbound. */
static void qvo_restore_meshdeform(FileData *fd, MeshDeformModifierData *mmd,
                                   const MeshDeformModifierData &stored)
{
  mmd->totvert = std::max(mmd->totvert, 0);
  mmd->totcagevert = std::max(mmd->totcagevert, 0);
  mmd->totinfluence = std::max(mmd->totinfluence, 0);
  mmd->dyngridsize = std::max(mmd->dyngridsize, 0);
  const int64_t totvert = mmd->totvert;
  const int64_t totcagevert = mmd->totcagevert;
  const int64_t cells = qvo_mdef_grid_cells(mmd->dyngridsize);

  mmd->bindinfluences = static_cast<MDefInfluence *>(
      qvo_new_struct_address(fd, stored.bindinfluences, "MDefInfluence", mmd->totinfluence));
  mmd->bindoffsets =
      static_cast<int *>(qvo_new_array_address(fd, stored.bindoffsets, sizeof(int), totvert + 1));
  mmd->bindcagecos = static_cast<float *>(
      qvo_new_array_address(fd, stored.bindcagecos, 3 * sizeof(float), totcagevert));
  if (cells >= 0) {
    mmd->dyngrid =
        static_cast<MDefCell *>(qvo_new_struct_address(fd, stored.dyngrid, "MDefCell", int(cells)));
  }
  mmd->dyninfluences = static_cast<MDefInfluence *>(
      qvo_new_struct_address(fd, stored.dyninfluences, "MDefInfluence", mmd->totinfluence));
  mmd->dynverts =
      static_cast<int *>(qvo_new_array_address(fd, stored.dynverts, sizeof(int), totvert));
  mmd->bindweights = static_cast<float *>(
      qvo_new_array_address(fd, stored.bindweights, sizeof(float), totvert * totcagevert));
  mmd->bindcos = static_cast<float *>(
      qvo_new_array_address(fd, stored.bindcos, 3 * sizeof(float), totcagevert));

  if (qvo_switch_endian(fd)) {
    qvo_switch_words(mmd->bindoffsets, totvert + 1);
    qvo_switch_words(mmd->bindcagecos, totcagevert * 3);
    qvo_switch_words(mmd->dynverts, totvert);
    qvo_switch_words(mmd->bindweights, totvert * totcagevert);
    qvo_switch_words(mmd->bindcos, totcagevert * 3);
  }

  if (!mmd->bindcagecos) {
    return; /* unbound, or an old binding that version patching moves over from bindcos */
  }
  const bool bound = (mmd->flag & QVO_MDEF_DYNAMIC_BIND) ? qvo_mdef_dynamic_valid(mmd, cells)
                                                         : qvo_mdef_static_valid(mmd);
  if (!bound) {
    qvo_free_and_clear(&mmd->bindinfluences);
    qvo_free_and_clear(&mmd->bindoffsets);
    qvo_free_and_clear(&mmd->bindcagecos);
    qvo_free_and_clear(&mmd->dyngrid);
    qvo_free_and_clear(&mmd->dyninfluences);
    qvo_free_and_clear(&mmd->dynverts);
    mmd->totinfluence = 0;
  }
}

static bool qvo_restore_cloth(FileData *fd, ClothModifierData *cmd, const ClothModifierData &stored)
{
  cmd->sim_parms = static_cast<ClothSimSettings *>(
      qvo_new_struct_address(fd, stored.sim_parms, "ClothSimSettings", 1));
  if (!cmd->sim_parms) {
    return false;
  }
  const ClothSimSettings sim = qvo_take_pointers(fd, "ClothSimSettings", cmd->sim_parms);
  if (cmd->sim_parms->presets > QVO_CLOTH_PRESET_MAX) {
    cmd->sim_parms->presets = 0;
  }
  cmd->sim_parms->reset = 0;
  cmd->sim_parms->effector_weights =
      qvo_restore_effector_weights(fd, sim.effector_weights, nullptr);

  cmd->coll_parms = static_cast<ClothCollSettings *>(
      qvo_new_struct_address(fd, stored.coll_parms, "ClothCollSettings", 1));
  if (cmd->coll_parms) {
    const ClothCollSettings coll = qvo_take_pointers(fd, "ClothCollSettings", cmd->coll_parms);
    cmd->coll_parms->group = coll.group; /* library linking */
  }
  cmd->ptcaches = stored.ptcaches;
  cmd->point_cache = stored.point_cache;
  qvo_restore_pointcache_list(fd, &cmd->ptcaches, &cmd->point_cache);
  return true;
}

static bool qvo_restore_fluidsim(FileData *fd, FluidsimModifierData *fluidmd,
                                 const FluidsimModifierData &stored)
{
  fluidmd->fss = qvo_restore_fluidsim_settings(fd, stored.fss);
  if (!fluidmd->fss) {
    return false;
  }
  fluidmd->fss->fmd = fluidmd;
  return true;
}

static bool qvo_restore_smoke(FileData *fd, SmokeModifierData *smd, const SmokeModifierData &stored)
{
  switch (smd->type) {
  case MOD_SMOKE_TYPE_DOMAIN: {
    SmokeDomainSettings *domain = static_cast<SmokeDomainSettings *>(
        qvo_new_struct_address(fd, stored.domain, "SmokeDomainSettings", 1));
    if (!domain) {
      return false;
    }
    const SmokeDomainSettings settings = qvo_take_pointers(fd, "SmokeDomainSettings", domain);
    smd->domain = domain;
    domain->smd = smd;
    domain->fluid_group = settings.fluid_group; /* library linking */
    domain->eff_group = settings.eff_group;
    domain->coll_group = settings.coll_group;
    domain->effector_weights = qvo_restore_effector_weights(fd, settings.effector_weights, nullptr);
    for (int c = 0; c < 2; c++) {
      domain->ptcaches[c] = settings.ptcaches[c];
      domain->point_cache[c] = settings.point_cache[c];
      qvo_restore_pointcache_list(fd, &domain->ptcaches[c], &domain->point_cache[c]);
    }
    return true;
  }
  case MOD_SMOKE_TYPE_FLOW: {
    SmokeFlowSettings *flow = static_cast<SmokeFlowSettings *>(
        qvo_new_struct_address(fd, stored.flow, "SmokeFlowSettings", 1));
    if (!flow) {
      return false;
    }
    const SmokeFlowSettings settings = qvo_take_pointers(fd, "SmokeFlowSettings", flow);
    smd->flow = flow;
    flow->smd = smd;
    /* The system belongs to the object's list, which claims it later. */
    flow->psys = settings.psys;
    qvo_relink_shared(fd, reinterpret_cast<void **>(&flow->psys), "ParticleSystem", 1);
    return true;
  }
  case MOD_SMOKE_TYPE_COLL: {
    SmokeCollSettings *coll = static_cast<SmokeCollSettings *>(
        qvo_new_struct_address(fd, stored.coll, "SmokeCollSettings", 1));
    if (!coll) {
      return false;
    }
    qvo_clear_record_pointers(fd, "SmokeCollSettings", coll, 1);
    smd->coll = coll;
    coll->smd = smd;
    coll->numpoints = 0;
    return true;
  }
  default:
    /* No role (or several at once, which no record can stand for): the modifier keeps none. */
    smd->type = 0;
    return true;
  }
}

/* The type rule of a modifier whose record fits its type's struct; false when a settings record
 * the type cannot do without is missing. */
static bool qvo_restore_modifier_settings(FileData *fd, ModifierData *md, const void *stored)
{
  switch (md->type) {
  case MODIFIER_TYPE_HOOK: {
    HookModifierData *hmd = reinterpret_cast<HookModifierData *>(md);
    const HookModifierData &s = *static_cast<const HookModifierData *>(stored);
    hmd->indexar =
        static_cast<int *>(qvo_restore_raw_array(fd, s.indexar, sizeof(int), &hmd->totindex));
    if (qvo_switch_endian(fd)) {
      qvo_switch_words(hmd->indexar, hmd->totindex);
    }
    return true;
  }
  case MODIFIER_TYPE_MESHDEFORM:
    qvo_restore_meshdeform(fd, reinterpret_cast<MeshDeformModifierData *>(md),
                           *static_cast<const MeshDeformModifierData *>(stored));
    return true;
  case MODIFIER_TYPE_PARTICLE_SYSTEM: {
    ParticleSystemModifierData *psmd = reinterpret_cast<ParticleSystemModifierData *>(md);
    /* The system belongs to the object's list, which claims it later. */
    psmd->psys = static_cast<const ParticleSystemModifierData *>(stored)->psys;
    qvo_relink_shared(fd, reinterpret_cast<void **>(&psmd->psys), "ParticleSystem", 1);
    psmd->flag &= short(~QVO_PSMD_UPDATED);
    return true;
  }
  case MODIFIER_TYPE_CLOTH:
    return qvo_restore_cloth(fd, reinterpret_cast<ClothModifierData *>(md),
                             *static_cast<const ClothModifierData *>(stored));
  case MODIFIER_TYPE_COLLISION: {
    CollisionModifierData *collmd = reinterpret_cast<CollisionModifierData *>(md);
    collmd->numverts = 0;
    collmd->time = QVO_COLLISION_TIME_UNSET;
    return true;
  }
  case MODIFIER_TYPE_FLUIDSIM:
    return qvo_restore_fluidsim(fd, reinterpret_cast<FluidsimModifierData *>(md),
                                *static_cast<const FluidsimModifierData *>(stored));
  case MODIFIER_TYPE_SURFACE:
    reinterpret_cast<SurfaceModifierData *>(md)->numverts = 0;
    return true;
  case MODIFIER_TYPE_SMOKE:
    return qvo_restore_smoke(fd, reinterpret_cast<SmokeModifierData *>(md),
                             *static_cast<const SmokeModifierData *>(stored));
  default:
    /* Subsurf caches, armature positions, explode face maps: run-time, already cleared. */
    return true;
  }
}

/* The settings struct length a modifier's record must have, or 0 when the type is unknown or
 * its struct is not in the program's schema. */
static size_t qvo_modifier_record_length(FileData *fd, const ModifierTypeRecord *mti)
{
  if (!mti) {
    return 0;
  }
  const int index = SDNA_struct_index(fd->memsdna, mti->structName);
  const int length = index >= 0 ? SDNA_struct_length(fd->memsdna, index) : 0;
  if (length < int(sizeof(ModifierData))) {
    return 0;
  }
  return size_t(std::max(length, mti->structSize));
}

static ModifierData *qvo_restore_modifier(FileData *fd, Object *ob, ModifierData *md, size_t length)
{
  md->error = nullptr;
  md->scene = nullptr;
  qvo_terminate(md->name);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
  const size_t needed = qvo_modifier_record_length(fd, mti);
  if (needed == 0 || length < needed) {
    return qvo_modifier_as_none(md);
  }
  unsigned char *stored = static_cast<unsigned char *>(MEM_duplicate_block(md));
  if (!stored) {
    return qvo_modifier_as_none(md);
  }
  qvo_clear_record_pointers(fd, mti->structName, md, 1);
  qvo_ModifierSlots slots = {md, stored, needed};
  if (mti->forEachDataBlock) {
    mti->forEachDataBlock(md, ob, qvo_keep_id_slot, &slots);
  }
  if (mti->forEachObject) {
    mti->forEachObject(md, ob, qvo_keep_object_slot, &slots);
  }
  const bool complete = qvo_restore_modifier_settings(fd, md, stored);
  MEM_free_block(stored);
  return complete ? md : qvo_modifier_as_none(md);
}

void qvo_restore_modifiers(FileData *fd, Object *ob, ListBase *modifiers)
{
  qvo_relink_mixed_list(fd, modifiers, [fd, ob](Link *node, size_t length) -> void * {
    if (length < sizeof(ModifierData)) {
      MEM_free_block(node);
      return nullptr;
    }
    return qvo_restore_modifier(fd, ob, reinterpret_cast<ModifierData *>(node), length);
  });
}

/* ---------------------------------------------------------------------- */
/* Legacy effects and hooks                                                */

/* A new modifier of type whose settings hold at least size bytes, or null (the type is not
 * registered, or its record is too small to take the legacy values). */
static ModifierData *qvo_create_modifier(int type, size_t size)
{
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(type);
  if (!mti || size_t(mti->structSize) < size) {
    return nullptr;
  }
  return QKE_modifier_create(type);
}

static void qvo_append_modifier(Object *ob, ModifierData *md)
{
  QVI_list_push_back(&ob->modifiers, md);
  QKE_modifier_make_name_unique(&ob->modifiers, md);
}

static void qvo_convert_wave_effect(Object *ob, const WaveEff *wav)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(
      qvo_create_modifier(MODIFIER_TYPE_WAVE, sizeof(WaveModifierData)));
  if (!wmd) {
    return;
  }
  wmd->damp = wav->damp;
  wmd->flag = wav->flag;
  wmd->height = wav->height;
  wmd->lifetime = wav->lifetime;
  wmd->narrow = wav->narrow;
  wmd->speed = wav->speed;
  wmd->startx = wav->startx;
  wmd->starty = wav->starty;
  wmd->timeoffs = wav->timeoffs;
  wmd->width = wav->width;
  qvo_append_modifier(ob, &wmd->modifier);
}

static void qvo_convert_build_effect(Object *ob, const BuildEff *baf)
{
  BuildModifierData *bmd = reinterpret_cast<BuildModifierData *>(
      qvo_create_modifier(MODIFIER_TYPE_BUILD, sizeof(BuildModifierData)));
  if (!bmd) {
    return;
  }
  bmd->start = baf->sfra;
  bmd->length = baf->len;
  bmd->randomize = 0;
  bmd->seed = 1;
  qvo_append_modifier(ob, &bmd->modifier);
}

/* Particle effects stay for version patching; wave and build effects become modifiers and are
 * dropped (also when their type cannot be made: no writer stores effects). */
static void *qvo_restore_effect(Object *ob, Link *node, size_t length)
{
  Effect *eff = reinterpret_cast<Effect *>(node);
  if (length < sizeof(Effect)) {
    MEM_free_block(node);
    return nullptr;
  }
  switch (eff->type) {
  case EFF_PARTICLE: {
    if (length < sizeof(PartEff)) {
      break;
    }
    PartEff *paf = reinterpret_cast<PartEff *>(eff);
    paf->keys = nullptr; /* group: library linking */
    qvo_terminate(paf->vgroupname);
    qvo_terminate(paf->vgroupname_v);
    return paf;
  }
  case EFF_WAVE:
    if (length >= sizeof(WaveEff)) {
      qvo_convert_wave_effect(ob, reinterpret_cast<WaveEff *>(eff));
    }
    break;
  case EFF_BUILD:
    if (length >= sizeof(BuildEff)) {
      qvo_convert_build_effect(ob, reinterpret_cast<BuildEff *>(eff));
    }
    break;
  default:
    /* An effect of another kind is only ever freed; it keeps no pointer but its links. */
    return eff;
  }
  MEM_free_block(eff);
  return nullptr;
}

/* Each hook becomes a "Hook" modifier in front of the stack (so the last hook ends first) that
 * takes over its vertex indices; the hook's parent is left for library linking. */
static void qvo_convert_hooks(FileData *fd, Object *ob)
{
  qvo_relink_list(fd, &ob->hooks, "ObHook");
  while (ObHook *hook = static_cast<ObHook *>(ob->hooks.first)) {
    QVI_list_unlink(&ob->hooks, hook);
    hook->indexar =
        static_cast<int *>(qvo_restore_raw_array(fd, hook->indexar, sizeof(int), &hook->totindex));
    if (qvo_switch_endian(fd)) {
      qvo_switch_words(hook->indexar, hook->totindex);
    }
    HookModifierData *hmd = reinterpret_cast<HookModifierData *>(
        qvo_create_modifier(MODIFIER_TYPE_HOOK, sizeof(HookModifierData)));
    if (hmd) {
      std::copy_n(hook->cent, 3, hmd->cent);
      hmd->falloff = hook->falloff;
      hmd->force = hook->force;
      std::memcpy(hmd->parentinv, hook->parentinv, sizeof(hmd->parentinv));
      if (hmd->indexar) {
        MEM_free_block(hmd->indexar);
      }
      hmd->indexar = hook->indexar;
      hmd->totindex = hook->totindex;
      hook->indexar = nullptr;
      hmd->object = hook->parent;
      QVI_list_push_front(&ob->modifiers, hmd);
      QKE_modifier_make_name_unique(&ob->modifiers, &hmd->modifier);
    }
    if (hook->indexar) {
      MEM_free_block(hook->indexar);
    }
    MEM_free_block(hook);
  }
}

/* ---------------------------------------------------------------------- */
/* Object                                                                  */

static void qvo_restore_action_strips(FileData *fd, ListBase *strips)
{
  qvo_relink_list(fd, strips, "bActionStrip");
  for (bActionStrip *strip = static_cast<bActionStrip *>(strips->first); strip;
       strip = strip->next) {
    const bActionStrip stored = qvo_take_pointers(fd, "bActionStrip", strip);
    strip->next = stored.next;
    strip->prev = stored.prev;
    strip->ipo = stored.ipo; /* library linking */
    strip->act = stored.act;
    strip->object = stored.object;
    qvo_terminate(strip->stridechannel);
    qvo_terminate(strip->offs_bone);
    strip->modifiers = stored.modifiers;
    qvo_relink_list(fd, &strip->modifiers, "bActionModifier");
    for (bActionModifier *amod = static_cast<bActionModifier *>(strip->modifiers.first); amod;
         amod = amod->next) {
      const bActionModifier mod = qvo_take_pointers(fd, "bActionModifier", amod);
      amod->next = mod.next;
      amod->prev = mod.prev;
      amod->ob = mod.ob; /* library linking */
      qvo_terminate(amod->channel);
    }
  }
}

static void qvo_restore_constraint_channels(FileData *fd, ListBase *channels)
{
  qvo_relink_list(fd, channels, "bConstraintChannel");
  for (bConstraintChannel *chan = static_cast<bConstraintChannel *>(channels->first); chan;
       chan = chan->next) {
    const bConstraintChannel stored = qvo_take_pointers(fd, "bConstraintChannel", chan);
    chan->next = stored.next;
    chan->prev = stored.prev;
    chan->ipo = stored.ipo; /* library linking */
    qvo_terminate(chan->name);
  }
}

/* Materials: totcol is cut to the slots the array holds; the per-slot link bits, which older
 * documents lack (version patching builds them), are padded with zeros when short. */
static void qvo_restore_object_materials(FileData *fd, Object *ob, const Object &stored)
{
  ob->mat = reinterpret_cast<Material **>(qvo_new_pointer_array(fd, stored.mat, 0));
  const int held =
      ob->mat ? int(std::min<size_t>(MEM_block_length(ob->mat) / sizeof(void *), size_t(SHRT_MAX)))
              : 0;
  ob->totcol = std::clamp(ob->totcol, 0, held);
  ob->actcol = std::clamp(ob->actcol, 0, ob->totcol);
  if (ob->mat && ob->totcol == 0) {
    MEM_free_block(ob->mat);
    ob->mat = nullptr;
  }
  size_t length = 0;
  char *matbits = static_cast<char *>(qvo_new_data_record(fd, stored.matbits, &length));
  if (matbits && (ob->totcol == 0 || length < size_t(ob->totcol))) {
    char *padded =
        ob->totcol > 0
            ? static_cast<char *>(MEM_alloc_block_zeroed(size_t(ob->totcol), "ob->matbits"))
            : nullptr;
    if (padded) {
      std::memcpy(padded, matbits, length);
    }
    MEM_free_block(matbits);
    matbits = padded;
  }
  ob->matbits = matbits;
}

static void qvo_restore_object(FileData *fd, Main * /*main*/, ID *id)
{
  Object *ob = reinterpret_cast<Object *>(id);
  const Object stored = qvo_take_pointers(fd, "Object", ob);
  ob->id = stored.id;
  qvo_terminate(ob->parsubstr);

  /* Group membership is found again by library linking; undo never restores edit modes. */
  ob->flag &= short(~OB_FROMGROUP);
  if (fd->memfile) {
    ob->mode &= ~(OB_MODE_EDIT | OB_MODE_PARTICLE_EDIT);
  }

  /* Animation, pose and motion path. */
  ob->adt = stored.adt;
  qvo_restore_animdata(fd, &ob->adt);
  ob->pose = static_cast<bPose *>(qvo_new_struct_address(fd, stored.pose, "bPose", 1));
  qvo_restore_pose(fd, ob->pose);
  ob->mpath = qvo_restore_motionpath(fd, stored.mpath);

  /* Vertex groups, action strips and constraint channels. */
  ob->defbase = stored.defbase;
  qvo_relink_list(fd, &ob->defbase, "bDeformGroup");
  for (bDeformGroup *dg = static_cast<bDeformGroup *>(ob->defbase.first); dg; dg = dg->next) {
    qvo_terminate(dg->name);
  }
  ob->nlastrips = stored.nlastrips;
  qvo_restore_action_strips(fd, &ob->nlastrips);
  ob->constraintChannels = stored.constraintChannels;
  qvo_restore_constraint_channels(fd, &ob->constraintChannels);

  /* Material slots. */
  qvo_restore_object_materials(fd, ob, stored);

  /* Modifiers and effects. */
  ob->modifiers = stored.modifiers;
  qvo_restore_modifiers(fd, ob, &ob->modifiers);
  ob->effect = stored.effect;
  qvo_relink_mixed_list(fd, &ob->effect, [ob](Link *node, size_t length) -> void * {
    return qvo_restore_effect(ob, node, length);
  });

  /* Physics: deflection, soft bodies and fluid settings. */
  ob->pd = qvo_restore_partdeflect(fd, stored.pd);
  ob->soft = qvo_restore_softbody(fd, stored.soft);
  ob->bsoft =
      static_cast<BulletSoftBody *>(qvo_new_struct_address(fd, stored.bsoft, "BulletSoftBody", 1));
  ob->fluidsimSettings = qvo_restore_fluidsim_settings(fd, stored.fluidsimSettings);

  /* Particle systems. */
  ob->particlesystem = stored.particlesystem;
  qvo_relink_list(fd, &ob->particlesystem, "ParticleSystem");
  qvo_restore_particlesystems(fd, &ob->particlesystem);

  /* The constraints, then the game properties and logic bricks. */
  ob->constraints = stored.constraints;
  qvo_restore_constraints(fd, &ob->constraints);
  ob->prop = stored.prop;
  ob->sensors = stored.sensors;
  ob->controllers = stored.controllers;
  ob->actuators = stored.actuators;
  qvo_restore_logic_bricks(fd, ob);

  /* Hooks. */
  ob->hooks = stored.hooks;
  qvo_convert_hooks(fd, ob);

  /* Point-cache IDs. Bounds, evaluated meshes and GPU lamps were cleared with every other pointer.
   */
  ob->pc_ids = stored.pc_ids;
  qvo_relink_list(fd, &ob->pc_ids, "LinkData");

  /* A sculpt session is made anew, never read. */
  if (stored.sculpt && QVO_object_io_hooks.sculptsession_new) {
    ob->sculpt = QVO_object_io_hooks.sculptsession_new();
  }

  /* Pointers to other data blocks, for library linking. */
  ob->ipo = stored.ipo;
  ob->action = stored.action;
  ob->parent = stored.parent;
  ob->track = stored.track;
  ob->poselib = stored.poselib;
  ob->dup_group = stored.dup_group;
  ob->proxy = stored.proxy;
  ob->proxy_group = stored.proxy_group;
  ob->data = stored.data;
  ob->gpd = stored.gpd;
}

void qvo_register_object_direct_link(void)
{
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_OB)) {
    slots->direct_link = qvo_restore_object;
  }
}
