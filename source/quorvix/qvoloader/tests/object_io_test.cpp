/* Objects in documents: modifiers with their settings and point caches, physics records, the
 * legacy effects and hooks of old documents turned into modifiers, the repairs of library
 * linking (lost data, local proxies) and damaged stored records. */

#include "object_fixture.h"

#include "deform_types.h"
#include "mesh_types.h"
#include "motionpath_types.h"
#include "pose_types.h"
#include "texture_types.h"

using namespace qvo_obtest;

namespace
{

// Adds nothing to the fixture; it names the suite and gives the damage tables a type to call back
// into. A test fills a source scene, then either uses round_trip() or calls write(), changes the
// stored records through stored<>() and calls read_doc(). The order matters: stored<>() looks up
// the written copy of a source record, so it has to follow write().
struct ObjectIO : ObjectFixture {
};

// Returns one copy of the line for each place it occurs in the output, so comparing the result
// with the line itself demands exactly one occurrence. No match gives an empty string, and two
// matches give the line doubled; both fail the comparison.
std::string captured_lines_of(const std::string &output, const std::string &line)
{
  std::string found;
  for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) {
    found += line;
  }
  return found;
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Modifiers                                                               */

TEST_F(ObjectIO, ModifiersStopAtTheFirstUnknownType)
{
  // The wave modifier comes before the unknown one and must survive; the build modifier behind it
  // is valid in itself and must be lost only because of its place.
  Object *ob = add_object("Plane", OB_MESH);
  WaveModifierData *wave = add_modifier<WaveModifierData>(ob, MODIFIER_TYPE_WAVE);
  wave->height = 0.75f;
  wave->starty = -2.0f;
  wave->lifetime = 12.0f;
  std::strcpy(wave->defgrp_name, "Group");
  // Made by hand as a bare ModifierData, since this type has no larger struct to go with it here.
  ModifierData *unknown = MEM_calloc_struct<ModifierData>("ModifierData");
  unknown->type = MODIFIER_TYPE_DECIMATE; /* no type record */
  std::strcpy(unknown->name, "Decimate");
  QVI_list_push_back(&ob->modifiers, unknown);
  add_modifier<BuildModifierData>(ob, MODIFIER_TYPE_BUILD);
  /* A record too short for its type would be read past its end: it stops the walk too. */
  Object *other = add_object("Other", OB_MESH);
  // The type promises a HookModifierData, but the block is only as long as the common head that
  // all modifiers start with.
  ModifierData *short_hook = MEM_calloc_struct<ModifierData>("ModifierData");
  short_hook->type = MODIFIER_TYPE_HOOK;
  QVI_list_push_back(&other->modifiers, short_hook);
  add_modifier<BuildModifierData>(other, MODIFIER_TYPE_BUILD);
  write();
  // Has to come after write(), which needs to see the mismatch, and before the source scene is
  // torn down, where a hook's own fields would be looked for past the end of this block.
  short_hook->type = MODIFIER_TYPE_NONE; /* freed as what it is */

  // The short hook is missing under both names, its own struct and plain ModifierData, so the
  // writer drops such a record whole instead of storing a shortened one. The same holds for the
  // unknown type.
  EXPECT_EQ(count_struct_blocks(doc, "HookModifierData"), 0);
  EXPECT_EQ(count_struct_blocks(doc, "WaveModifierData"), 1);
  EXPECT_EQ(count_struct_blocks(doc, "ModifierData"), 0);
  EXPECT_EQ(count_struct_blocks(doc, "BuildModifierData"), 0);

  Main *m = read_doc();
  Object *back = object_named(m, "Plane");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(QVI_list_count(&back->modifiers), 1);
  // The source modifier is still alive after writing, so it serves as the expected value.
  records.expect_equal("WaveModifierData", wave, modifier_at(back, 0));
  // The short record was at the head of this list, so the walk ends before anything is stored and
  // the object comes back with no modifiers at all.
  EXPECT_EQ(object_named(m, "Other")->modifiers.first, nullptr);
}

// One object carries five modifiers that own different kinds of blocks: plain arrays, settings
// structs, lists of caches and pointers back to the modifier. The order in which they are added is
// the index used to fetch them after reading, from 0 for the hook to 4 for the smoke.
TEST_F(ObjectIO, ModifierSettingsAndCachesRoundTrip)
{
  Object *ob = add_object("Cloth", OB_MESH);
  HookModifierData *hook = add_modifier<HookModifierData>(ob, MODIFIER_TYPE_HOOK);
  // The count and the array length have to agree; a stored count that exceeds the stored array is
  // cut down on reading.
  hook->totindex = 3;
  hook->indexar = MEM_calloc_array<int>(3, "hook indices");
  hook->indexar[0] = 4;
  hook->indexar[1] = 9;
  hook->indexar[2] = 16;
  hook->falloff = 2.5f;
  hook->parentinv[3][1] = 7.0f;

  MeshDeformModifierData *mdef = add_modifier<MeshDeformModifierData>(ob, MODIFIER_TYPE_MESHDEFORM);
  // A consistent static binding: 2 vertices need 3 offsets, here {0, 1, 3}. Vertex 0 takes
  // influence 0, vertex 1 takes influences 1 and 2, and the last offset equals totinfluence. The
  // influences name cage vertices 0 to 2, below totcagevert. A binding that breaks these bounds
  // would be dropped on reading.
  mdef->totvert = 2;
  mdef->totcagevert = 3;
  mdef->totinfluence = 3;
  mdef->bindinfluences = MEM_calloc_array<MDefInfluence>(3, "influences");
  mdef->bindinfluences[0] = {0, 1.0f};
  mdef->bindinfluences[1] = {1, 0.25f};
  mdef->bindinfluences[2] = {2, 0.75f};
  mdef->bindoffsets = MEM_calloc_array<int>(3, "offsets");
  mdef->bindoffsets[1] = 1;
  mdef->bindoffsets[2] = 3;
  // Three coordinates for each of the 3 cage vertices. Setting the last float shows later that the
  // array came back in full length.
  mdef->bindcagecos = MEM_calloc_array<float>(9, "cage");
  mdef->bindcagecos[8] = 3.5f;

  ClothModifierData *cloth = add_modifier<ClothModifierData>(ob, MODIFIER_TYPE_CLOTH);
  cloth->sim_parms = MEM_calloc_struct<ClothSimSettings>("cloth sim parms");
  cloth->sim_parms->mass = 0.3f;
  // Expected to survive because effector weights are stored with the settings; when they are
  // missing, presets goes back to 0.
  cloth->sim_parms->presets = 2;
  cloth->sim_parms->effector_weights = QKE_effector_weights_create(nullptr);
  cloth->sim_parms->effector_weights->weight[4] = 0.5f;
  cloth->coll_parms = MEM_calloc_struct<ClothCollSettings>("cloth coll parms");
  cloth->coll_parms->epsilon = 0.015f;
  PointCache *first = QKE_ptcache_create(&cloth->ptcaches);
  std::strcpy(first->name, "Low");
  // The second argument is the number of points, so the two frames differ in size (4 and 2) as
  // well as in frame number.
  QVI_list_push_back(&first->mem_cache, cache_frame(1, 4));
  QVI_list_push_back(&first->mem_cache, cache_frame(11, 2));
  PointCache *second = QKE_ptcache_create(&cloth->ptcaches);
  second->flag = PTCACHE_BAKED;
  // The current cache is the second of the list on purpose: a reader that simply took the first
  // one would pass with a single cache but fails here.
  cloth->point_cache = second;

  FluidsimModifierData *fluid = add_modifier<FluidsimModifierData>(ob, MODIFIER_TYPE_FLUIDSIM);
  fluid->fss = MEM_calloc_struct<FluidsimSettings>("fluidsimsettings");
  fluid->fss->type = 2;
  std::strcpy(fluid->fss->surfdataPath, "/tmp/fluid");
  fluid->fss->lastgoodframe = -1;

  SmokeModifierData *smoke = add_modifier<SmokeModifierData>(ob, MODIFIER_TYPE_SMOKE);
  // The type tells which of the settings pointers of a smoke modifier counts; a domain without its
  // domain settings would be read back as a modifier of no type.
  smoke->type = MOD_SMOKE_TYPE_DOMAIN;
  smoke->domain = MEM_calloc_struct<SmokeDomainSettings>("SmokeDomain");
  smoke->domain->maxres = 32;
  smoke->domain->effector_weights = QKE_effector_weights_create(nullptr);
  // A smoke domain has two current caches, each with a list of its own, so a mix-up of the two
  // lists has to show.
  for (int c = 0; c < 2; c++) {
    smoke->domain->point_cache[c] = QKE_ptcache_create(&smoke->domain->ptcaches[c]);
    smoke->domain->point_cache[c]->flag = PTCACHE_DISK_CACHE;
    smoke->domain->point_cache[c]->step = 1;
  }

  Object *back = nth<Object>(round_trip(), ID_OB);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(QVI_list_count(&back->modifiers), 5);

  HookModifierData *hook_back = modifier_at<HookModifierData>(back, 0);
  records.expect_equal("HookModifierData", hook, hook_back);
  ASSERT_NE(hook_back->indexar, nullptr);
  // The record comparison covers the struct itself; what its pointers lead to is checked on its
  // own, here and for the modifiers below.
  EXPECT_EQ(std::vector<int>(hook_back->indexar, hook_back->indexar + 3),
            (std::vector<int>{4, 9, 16}));

  MeshDeformModifierData *mdef_back = modifier_at<MeshDeformModifierData>(back, 1);
  records.expect_equal("MeshDeformModifierData", mdef, mdef_back);
  ASSERT_NE(mdef_back->bindinfluences, nullptr);
  records.expect_equal_array("MDefInfluence", mdef->bindinfluences, mdef_back->bindinfluences, 3);
  ASSERT_NE(mdef_back->bindoffsets, nullptr);
  EXPECT_EQ(mdef_back->bindoffsets[2], 3);
  ASSERT_NE(mdef_back->bindcagecos, nullptr);
  EXPECT_EQ(mdef_back->bindcagecos[8], 3.5f);

  ClothModifierData *cloth_back = modifier_at<ClothModifierData>(back, 2);
  ASSERT_NE(cloth_back->sim_parms, nullptr);
  records.expect_equal("ClothSimSettings", cloth->sim_parms, cloth_back->sim_parms);
  ASSERT_NE(cloth_back->sim_parms->effector_weights, nullptr);
  records.expect_equal("EffectorWeights", cloth->sim_parms->effector_weights,
                       cloth_back->sim_parms->effector_weights);
  ASSERT_NE(cloth_back->coll_parms, nullptr);
  records.expect_equal("ClothCollSettings", cloth->coll_parms, cloth_back->coll_parms);
  ASSERT_EQ(QVI_list_count(&cloth_back->ptcaches), 2);
  // The current cache must be the very element of the list that was read, not a second copy and
  // not the head of the list.
  EXPECT_EQ(cloth_back->point_cache, cloth_back->ptcaches.last);
  const PointCache *first_back = static_cast<const PointCache *>(cloth_back->ptcaches.first);
  records.expect_equal("PointCache", first, first_back);
  ASSERT_EQ(QVI_list_count(&first_back->mem_cache), 2);
  for (int f = 0; f < 2; f++) {
    SCOPED_TRACE(f);
    const PTCacheMem *pm = static_cast<const PTCacheMem *>(QVI_list_link_at(&first->mem_cache, f));
    const PTCacheMem *pm_back =
        static_cast<const PTCacheMem *>(QVI_list_link_at(&first_back->mem_cache, f));
    records.expect_equal("PTCacheMem", pm, pm_back);
    // Slots 1 and 2 are the ones cache_frame() fills. A point takes 12 bytes in either slot, so
    // the frame with 4 points compares 48 bytes and the one with 2 points compares 24.
    for (int slot : {1, 2}) {
      ASSERT_NE(pm_back->data[slot], nullptr);
      EXPECT_EQ(std::memcmp(pm->data[slot], pm_back->data[slot], size_t(pm->totpoint) * 12), 0);
    }
  }

  FluidsimModifierData *fluid_back = modifier_at<FluidsimModifierData>(back, 3);
  ASSERT_NE(fluid_back->fss, nullptr);
  records.expect_equal("FluidsimSettings", fluid->fss, fluid_back->fss);
  // The settings were allocated zeroed and this pointer was never set in the source, so the reader
  // has to point it at the new modifier itself.
  EXPECT_EQ(fluid_back->fss->fmd, fluid_back);

  SmokeModifierData *smoke_back = modifier_at<SmokeModifierData>(back, 4);
  ASSERT_NE(smoke_back->domain, nullptr);
  records.expect_equal("SmokeDomainSettings", smoke->domain, smoke_back->domain);
  // As with the fluid settings, the link from the domain to its modifier is made on reading.
  EXPECT_EQ(smoke_back->domain->smd, smoke_back);
  ASSERT_NE(smoke_back->domain->effector_weights, nullptr);
  for (int c = 0; c < 2; c++) {
    // A match alone would also hold for two null pointers, which is why the next line asks for a
    // cache to be there.
    EXPECT_EQ(smoke_back->domain->point_cache[c], smoke_back->domain->ptcaches[c].first);
    EXPECT_NE(smoke_back->domain->point_cache[c], nullptr);
  }
}

/* The run-time state of simulations never comes back from a document. */
TEST_F(ObjectIO, SimulationRuntimeStateStartsEmpty)
{
  Object *ob = add_object("Collider", OB_MESH);
  CollisionModifierData *coll = add_modifier<CollisionModifierData>(ob, MODIFIER_TYPE_COLLISION);
  // Of these three values numfaces is expected back unchanged, while time and numverts are reset.
  // The reader therefore clears chosen fields and does not wipe the record.
  coll->time = 12.0f;
  coll->numverts = 8;
  coll->numfaces = 6;
  SubsurfModifierData *subsurf = add_modifier<SubsurfModifierData>(ob, MODIFIER_TYPE_SUBSURF);
  subsurf->levels = 2;
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  ob->soft->totpoint = 8;
  PointCache *cache = QKE_ptcache_create(&ob->soft->ptcaches);
  // The two bits are told apart on reading: the validity of the simulation is lost, while the
  // outdated mark stays. The frame reached, 40, goes back to 0.
  cache->flag = PTCACHE_SIMULATION_VALID | PTCACHE_OUTDATED;
  cache->simframe = 40;
  ob->soft->pointcache = cache;
  write();
  /* Stored as they lay in memory when the document was written. */
  store_address(stored<SubsurfModifierData>(subsurf)->mCache, subsurf);
  store_address(stored<CollisionModifierData>(coll)->x, coll);

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  CollisionModifierData *coll_back = modifier_at<CollisionModifierData>(back, 0);
  // The reader sets the time to a fixed value well before any frame used here, rather than to
  // zero.
  EXPECT_EQ(coll_back->time, -1000.0f);
  EXPECT_EQ(coll_back->numverts, 0);
  EXPECT_EQ(coll_back->numfaces, 6);
  EXPECT_EQ(coll_back->x, nullptr);
  SubsurfModifierData *subsurf_back = modifier_at<SubsurfModifierData>(back, 1);
  // The level is a setting and stays, while the cache pointer in the same record is cleared.
  EXPECT_EQ(subsurf_back->levels, 2);
  EXPECT_EQ(subsurf_back->mCache, nullptr);
  ASSERT_NE(back->soft, nullptr);
  EXPECT_EQ(back->soft->totpoint, 0);
  ASSERT_NE(back->soft->pointcache, nullptr);
  EXPECT_EQ(back->soft->pointcache->flag, PTCACHE_OUTDATED);
  EXPECT_EQ(back->soft->pointcache->simframe, 0);
}

/* ---------------------------------------------------------------------- */
/* Physics records of the object                                           */

TEST_F(ObjectIO, SoftBodyForceFieldAndGroupsRoundTrip)
{
  Tex *tex = add<Tex>(ID_TE, "Clouds");
  Object *ob = add_object("Soft", OB_MESH);
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  ob->soft->goalspring = 0.5f;
  std::strcpy(ob->soft->namedVG_Mass, "Mass");
  ob->soft->effector_weights = QKE_effector_weights_create(nullptr);
  ob->soft->effector_weights->global_gravity = 0.25f;
  // Two caches that differ in one flag: the frames of the first belong in the document, those of
  // the disk cache do not. The disk cache is made the current one, so its record has to be stored
  // even though its frames are not.
  PointCache *memory = QKE_ptcache_create(&ob->soft->ptcaches);
  QVI_list_push_back(&memory->mem_cache, cache_frame(1, 3));
  PointCache *disk = QKE_ptcache_create(&ob->soft->ptcaches);
  disk->flag = PTCACHE_DISK_CACHE;
  QVI_list_push_back(&disk->mem_cache, cache_frame(5, 3)); /* never stored */
  ob->soft->pointcache = disk;
  ob->pd = MEM_calloc_struct<PartDeflect>("PartDeflect");
  ob->pd->forcefield = 4;
  ob->pd->f_strength = 3.0f;
  ob->pd->tex = tex;
  // The source counts its reference by hand. After reading, the count must still be 1: one user
  // for one reference, not the stored count with another added on top.
  tex->id.us++;
  ob->bsoft = MEM_calloc_struct<BulletSoftBody>("bulletsoftbody");
  ob->bsoft->linStiff = 0.5f;
  // The order of the groups is part of what is stored; the name of the last one is checked after
  // reading.
  for (const char *name : {"Mass", "Spring"}) {
    bDeformGroup *dg = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
    std::strcpy(dg->name, name);
    QVI_list_push_back(&ob->defbase, dg);
  }
  ob->mpath = MEM_calloc_struct<bMotionPath>("motionpath");
  // The length has to match the array of points; the value is set in the last point to show that
  // the whole array comes back.
  ob->mpath->length = 3;
  ob->mpath->points = MEM_calloc_array<bMotionPathVert>(3, "motionpath points");
  ob->mpath->points[2].co[1] = 4.0f;
  write();

  // Two frames were built and one is stored, so the frame of the disk cache is left out while
  // writing and not merely dropped on reading.
  EXPECT_EQ(count_struct_blocks(doc, "PTCacheMem"), 1);

  Main *m = read_doc();
  Object *back = nth<Object>(m, ID_OB);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->soft, nullptr);
  records.expect_equal("SoftBody", ob->soft, back->soft);
  ASSERT_NE(back->soft->effector_weights, nullptr);
  EXPECT_EQ(back->soft->effector_weights->global_gravity, 0.25f);
  ASSERT_EQ(QVI_list_count(&back->soft->ptcaches), 2);
  // The current cache is the disk cache, second in the list, and it comes back as an element of
  // that list with no frames.
  EXPECT_EQ(back->soft->pointcache, back->soft->ptcaches.last);
  EXPECT_EQ(QVI_list_count(&static_cast<PointCache *>(back->soft->ptcaches.first)->mem_cache), 1);
  EXPECT_EQ(back->soft->pointcache->mem_cache.first, nullptr);
  ASSERT_NE(back->pd, nullptr);
  records.expect_equal("PartDeflect", ob->pd, back->pd);
  EXPECT_EQ(back->pd->tex, nth<Tex>(m, ID_TE));
  EXPECT_EQ(nth<Tex>(m, ID_TE)->id.us, 1);
  ASSERT_NE(back->bsoft, nullptr);
  records.expect_equal("BulletSoftBody", ob->bsoft, back->bsoft);
  ASSERT_EQ(QVI_list_count(&back->defbase), 2);
  EXPECT_STREQ(static_cast<bDeformGroup *>(back->defbase.last)->name, "Spring");
  ASSERT_NE(back->mpath, nullptr);
  ASSERT_EQ(back->mpath->length, 3);
  EXPECT_EQ(back->mpath->points[2].co[1], 4.0f);
}

/* Soft bodies, cloth and smoke domains without stored weights get fresh ones at full weight. */
TEST_F(ObjectIO, MissingEffectorWeightsAreMadeAnew)
{
  Object *ob = add_object("Soft", OB_MESH);
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  ClothModifierData *cloth = add_modifier<ClothModifierData>(ob, MODIFIER_TYPE_CLOTH);
  cloth->sim_parms = MEM_calloc_struct<ClothSimSettings>("cloth sim parms");
  // Both values are set so that their reset can be seen: new weights for the cloth come together
  // with clearing presets and reset. Where weights are stored, presets keeps its value.
  cloth->sim_parms->presets = 11;
  cloth->sim_parms->reset = 1;
  SmokeModifierData *smoke = add_modifier<SmokeModifierData>(ob, MODIFIER_TYPE_SMOKE);
  smoke->type = MOD_SMOKE_TYPE_DOMAIN;
  // Allocated zeroed, so its effector weights pointer is null, as in the soft body and the cloth
  // settings above.
  smoke->domain = MEM_calloc_struct<SmokeDomainSettings>("SmokeDomain");

  Object *back = nth<Object>(round_trip(), ID_OB);
  ASSERT_NE(back, nullptr);
  ClothModifierData *cloth_back = modifier_at<ClothModifierData>(back, 0);
  SmokeModifierData *smoke_back = modifier_at<SmokeModifierData>(back, 1);
  ASSERT_NE(cloth_back->sim_parms, nullptr);
  EXPECT_EQ(cloth_back->sim_parms->presets, 0);
  EXPECT_EQ(cloth_back->sim_parms->reset, 0);
  ASSERT_NE(smoke_back->domain, nullptr);
  ASSERT_NE(back->soft, nullptr);
  // Building this list reads through all three owners, so they have to be checked for null before
  // it. The weights themselves are checked inside the loop.
  for (const EffectorWeights *weights :
       {back->soft->effector_weights, cloth_back->sim_parms->effector_weights,
        smoke_back->domain->effector_weights}) {
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->group, nullptr);
    for (float weight : weights->weight) {
      EXPECT_EQ(weight, 1.0f);
    }
    EXPECT_EQ(weights->global_gravity, 1.0f);
  }
}

/* ---------------------------------------------------------------------- */
/* Legacy records                                                          */

TEST_F(ObjectIO, LegacyWaveAndBuildEffectsBecomeModifiers)
{
  Object *ob = add_object("Plane", OB_MESH);
  // Takes the name "Wave" before the old effects are converted. The converted wave then has to be
  // renamed to "Wave.001" and has to go behind this one in the list.
  add_modifier<WaveModifierData>(ob, MODIFIER_TYPE_WAVE);
  write();

  // The fields get values that differ from one another, so a conversion that copies one field into
  // another cannot pass.
  WaveEff wav = {};
  wav.type = EFF_WAVE;
  wav.flag = 0x2;
  wav.startx = 1.0f;
  wav.starty = 2.5f;
  wav.height = 0.4f;
  wav.width = 1.25f;
  wav.narrow = 1.75f;
  wav.speed = 0.3f;
  wav.damp = 8.0f;
  wav.timeoffs = 3.0f;
  wav.lifetime = 20.0f;
  // The particle effect sits between the two effects that become modifiers. Conversion must take
  // out both its neighbours and leave it linked correctly as the only element.
  PartEff paf = {};
  paf.type = EFF_PARTICLE;
  paf.totpart = 500;
  BuildEff baf = {};
  baf.type = EFF_BUILD;
  baf.sfra = 12.0f;
  baf.len = 30.0f;
  /* Addresses of records of this test, so they clash with nothing stored. */
  const void *wav_at = &wav, *paf_at = &paf, *baf_at = &baf;
  // The three records form one list of mixed structs. Each link field is typed as a pointer to its
  // own struct, hence the casts.
  wav.next = reinterpret_cast<WaveEff *>(const_cast<void *>(paf_at));
  paf.prev = reinterpret_cast<PartEff *>(const_cast<void *>(wav_at));
  paf.next = reinterpret_cast<PartEff *>(const_cast<void *>(baf_at));
  // Names a block that is in the document, though it holds no particles. The keys must come back
  // null all the same.
  paf.keys = reinterpret_cast<Particle *>(const_cast<void *>(wav_at));
  baf.prev = reinterpret_cast<BuildEff *>(const_cast<void *>(paf_at));
  // These blocks go into the document after write(), since the old effects are tested as stored
  // data and not as something the writer produces.
  insert_after(doc, ob,
               {record_block("WaveEff", wav, wav_at), record_block("PartEff", paf, paf_at),
                record_block("BuildEff", baf, baf_at)});
  // The links inside the records are not enough; the stored object must name the head and the tail
  // of the list as well.
  stored<Object>(ob)->effect.first = const_cast<void *>(wav_at);
  stored<Object>(ob)->effect.last = const_cast<void *>(baf_at);

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  // One modifier that was there already, one from the wave and one from the build effect. The
  // particle effect makes none.
  ASSERT_EQ(QVI_list_count(&back->modifiers), 3);
  const WaveModifierData *wmd = modifier_at<WaveModifierData>(back, 1);
  EXPECT_EQ(wmd->modifier.type, MODIFIER_TYPE_WAVE);
  EXPECT_STREQ(wmd->modifier.name, "Wave.001");
  EXPECT_EQ(wmd->flag, 0x2);
  EXPECT_EQ(wmd->startx, 1.0f);
  EXPECT_EQ(wmd->starty, 2.5f);
  EXPECT_EQ(wmd->height, 0.4f);
  EXPECT_EQ(wmd->width, 1.25f);
  EXPECT_EQ(wmd->narrow, 1.75f);
  EXPECT_EQ(wmd->speed, 0.3f);
  EXPECT_EQ(wmd->damp, 8.0f);
  EXPECT_EQ(wmd->timeoffs, 3.0f);
  EXPECT_EQ(wmd->lifetime, 20.0f);
  const BuildModifierData *bmd = modifier_at<BuildModifierData>(back, 2);
  EXPECT_EQ(bmd->modifier.type, MODIFIER_TYPE_BUILD);
  EXPECT_EQ(bmd->start, 12.0f);
  EXPECT_EQ(bmd->length, 30.0f);
  // No value for the seed or the random switch was set in the old effect; these are what a
  // converted build modifier starts with.
  EXPECT_EQ(bmd->seed, 1);
  EXPECT_EQ(bmd->randomize, 0);

  // The converted effects have left the old list, so they cannot be applied a second time beside
  // their modifiers.
  ASSERT_EQ(QVI_list_count(&back->effect), 1);
  PartEff *paf_back = QKE_object_first_particle_effect(back);
  ASSERT_NE(paf_back, nullptr);
  EXPECT_EQ(paf_back->totpart, 500);
  EXPECT_EQ(paf_back->keys, nullptr);
}

// Old hooks are put at the head of the modifier list one after the other, which turns their order
// round. Hooks 0 and 1 in front of a build modifier give first {0, build}, then {1, 0, build}.
// Hook 0 is converted first and gets the plain name "Hook"; hook 1 gets "Hook.001" and ends up at
// the front.
TEST_F(ObjectIO, LegacyHooksBecomeHookModifiersAtTheHead)
{
  Object *first_target = add_object("First");
  Object *second_target = add_object("Second");
  Object *ob = add_object("Plane", OB_MESH);
  add_modifier<BuildModifierData>(ob, MODIFIER_TYPE_BUILD);
  write();

  // Keeps a hook record together with its index array. The addresses of both are used as stored
  // addresses, so the vectors must not be resized once their data() has been taken.
  struct StoredHook {
    ObHook hook;
    std::vector<int> indices;
  } hooks[2] = {{{}, {3, 5}}, {{}, {7}}};
  const Object *targets[2] = {first_target, second_target};
  for (int h = 0; h < 2; h++) {
    ObHook &hook = hooks[h].hook;
    store_address(hook.parent, targets[h]);
    store_address(hook.indexar, hooks[h].indices.data());
    hook.totindex = int(hooks[h].indices.size());
    // The values depend on the hook number: the centres are 1 and 2, the falloffs 0.5 and 1, the
    // matrix entries 10 and 11. Swapped hooks would therefore be noticed.
    hook.cent[0] = float(h + 1);
    hook.falloff = 0.5f * float(h + 1);
    hook.force = 0.25f;
    hook.parentinv[3][2] = float(h + 10);
  }
  // Links the two records into a list by the same addresses under which their blocks are stored
  // below.
  store_address(hooks[0].hook.next, &hooks[1].hook);
  store_address(hooks[1].hook.prev, &hooks[0].hook);
  std::vector<Block> blocks;
  for (StoredHook &stored_hook : hooks) {
    // The record and its index array are separate blocks, tied together by the address held in
    // indexar. The arrays hold 2 and 1 indices, matching totindex.
    blocks.push_back(record_block("ObHook", stored_hook.hook, &stored_hook.hook));
    blocks.push_back(raw_block(stored_hook.indices.data(), stored_hook.indices.size() * sizeof(int),
                               stored_hook.indices.data()));
  }
  insert_after(doc, ob, blocks);
  stored<Object>(ob)->hooks.first = &hooks[0].hook;
  stored<Object>(ob)->hooks.last = &hooks[1].hook;

  Main *m = read_doc();
  Object *back = object_named(m, "Plane");
  ASSERT_NE(back, nullptr);
  // The old list has to be empty after conversion, since its hooks now live on as modifiers.
  EXPECT_EQ(back->hooks.first, nullptr);
  ASSERT_EQ(QVI_list_count(&back->modifiers), 3);
  // Expected modifiers in list order; the last field says which of the stored hooks each one came
  // from. The turned order is visible here: hook 1, then hook 0.
  const struct {
    const char *name;
    const char *target;
    int hook;
  } rows[] = {{"Hook.001", "Second", 1}, {"Hook", "First", 0}};
  for (int r = 0; r < 2; r++) {
    SCOPED_TRACE(rows[r].name);
    const HookModifierData *hmd = modifier_at<HookModifierData>(back, r);
    const ObHook &hook = hooks[rows[r].hook].hook;
    EXPECT_EQ(hmd->modifier.type, MODIFIER_TYPE_HOOK);
    EXPECT_STREQ(hmd->modifier.name, rows[r].name);
    // The parent of the old hook becomes the object of the modifier, resolved to the object that
    // was read.
    EXPECT_EQ(hmd->object, object_named(m, rows[r].target));
    ASSERT_EQ(hmd->totindex, hook.totindex);
    ASSERT_NE(hmd->indexar, nullptr);
    EXPECT_EQ(std::vector<int>(hmd->indexar, hmd->indexar + hmd->totindex),
              hooks[rows[r].hook].indices);
    EXPECT_EQ(hmd->cent[0], hook.cent[0]);
    EXPECT_EQ(hmd->falloff, hook.falloff);
    EXPECT_EQ(hmd->force, hook.force);
    EXPECT_EQ(std::memcmp(hmd->parentinv, hook.parentinv, sizeof(hook.parentinv)), 0);
  }
  // The modifier that was in the list before now comes after the converted ones.
  EXPECT_EQ(modifier_at(back, 2)->type, MODIFIER_TYPE_BUILD);
  /* A hook's object is no user of its target. */
  EXPECT_EQ(object_named(m, "First")->id.us, 0);
  EXPECT_EQ(object_named(m, "Second")->id.us, 0);
}

/* Strips and channels stay for version patching, with their objects resolved. */
TEST_F(ObjectIO, LegacyStripsAndChannelsAreKeptAndLinked)
{
  Object *target = add_object("Target");
  Object *ob = add_object("Walker", OB_MESH);
  write();

  bActionStrip strip = {};
  bActionModifier amod = {};
  bConstraintChannel chan = {};
  strip.start = 1.0f;
  strip.end = 20.0f;
  std::strcpy(strip.stridechannel, "Root");
  store_address(strip.object, target);
  // A list with one element names it as both first and last.
  strip.modifiers.first = strip.modifiers.last = &amod;
  // The address belongs to a stored record, but that record is not an action. It must not be
  // accepted as one, so the pointer comes back null.
  store_address(strip.act, &chan); /* names no data block */
  amod.type = 1;
  // Fills the whole array including its last byte, so no terminator is stored.
  std::memset(amod.channel, 'c', sizeof(amod.channel)); /* unterminated */
  store_address(amod.ob, target);
  std::strcpy(chan.name, "IK");
  insert_after(doc, ob,
               {record_block("bActionStrip", strip, &strip),
                record_block("bActionModifier", amod, &amod),
                record_block("bConstraintChannel", chan, &chan)});
  // Written into the stored object, since the strips and channels were added to the document and
  // are not part of the source object.
  stored<Object>(ob)->nlastrips.first = stored<Object>(ob)->nlastrips.last = &strip;
  stored<Object>(ob)->constraintChannels.first = &chan;
  stored<Object>(ob)->constraintChannels.last = &chan;

  Main *m = read_doc();
  Object *back = object_named(m, "Walker");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(QVI_list_count(&back->nlastrips), 1);
  const bActionStrip *strip_back = static_cast<const bActionStrip *>(back->nlastrips.first);
  EXPECT_EQ(strip_back->end, 20.0f);
  EXPECT_STREQ(strip_back->stridechannel, "Root");
  EXPECT_EQ(strip_back->object, object_named(m, "Target"));
  EXPECT_EQ(strip_back->act, nullptr);
  ASSERT_EQ(QVI_list_count(&strip_back->modifiers), 1);
  const bActionModifier *amod_back =
      static_cast<const bActionModifier *>(strip_back->modifiers.first);
  EXPECT_EQ(amod_back->ob, object_named(m, "Target"));
  // The last byte is replaced by a terminator and the characters before it are kept, so the length
  // is one less than the array size.
  EXPECT_EQ(std::strlen(amod_back->channel), sizeof(amod_back->channel) - 1);
  ASSERT_EQ(QVI_list_count(&back->constraintChannels), 1);
  EXPECT_STREQ(static_cast<const bConstraintChannel *>(back->constraintChannels.first)->name, "IK");
}

/* Old baked soft-body keys: a pointer array of per-key point arrays; keys that are missing are
 * dropped and the count follows. */
TEST_F(ObjectIO, LegacySoftBodyKeysKeepOnlyStoredArrays)
{
  Object *ob = add_object("Soft", OB_MESH);
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  write();

  // Each key has 2 points, as totpointkey says, and the two keys differ in content so that they
  // can be told apart after the gap between them is closed.
  SBVertex key_a[2] = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}};
  SBVertex key_b[2] = {{{9, 9, 9, 9}}, {{0, 0, 0, 1}}};
  // Its address appears in the stored pointer array, but no block is ever inserted for it, so it
  // stands for a key that is not in the document.
  SBVertex missing[2] = {};
  const void *keys[4] = {key_a, missing, key_b, nullptr}; /* stored pointer array */
  insert_after(doc, ob->soft,
               {raw_block(keys, sizeof(void *) * 3, keys),
                struct_block("SBVertex", key_a, sizeof(key_a), key_a, 2),
                struct_block("SBVertex", key_b, sizeof(key_b), key_b, 2)});
  SoftBody *sb = stored<SoftBody>(ob->soft);
  store_address(sb->keys, keys);
  // The count is corrected in two steps: from 4 to the 3 pointers the block holds, then to 2
  // because the middle key has no block. The last key moves from slot 2 to slot 1.
  sb->totkey = 4; /* one more than the array holds */
  sb->totpointkey = 2;

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->soft, nullptr);
  ASSERT_EQ(back->soft->totkey, 2);
  ASSERT_NE(back->soft->keys, nullptr);
  EXPECT_EQ(back->soft->keys[0][1].vec[3], 8.0f);
  // The 9 comes from the third stored key, which shows that the later key was moved up and no
  // empty slot was left.
  EXPECT_EQ(back->soft->keys[1][0].vec[0], 9.0f);
}

/* ---------------------------------------------------------------------- */
/* Reading modes                                                           */

TEST_F(ObjectIO, EditModesSurviveFilesButNotUndoSteps)
{
  Object *ob = add_object("Plane", OB_MESH);
  // Together 0x61. Reading an undo step clears 0x1 and 0x20 and leaves pose mode, 0x40; reading a
  // file leaves all three bits alone.
  ob->mode = 0x1 | 0x20 | 0x40; /* edit, particle edit, pose */
  const struct {
    const char *name;
    bool undo;
    int mode;
  } rows[] = {{"file", false, 0x61}, {"undo step", true, 0x40}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Both rows start from the same source object, which reading leaves untouched, so the results
    // differ only by the way of reading.
    Main *m = row.undo ? undo_round_trip() : round_trip();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(nth<Object>(m, ID_OB)->mode, row.mode);
  }
}

// A state that is not zero is kept. A zero state is replaced by the initial state, and if that is
// zero too, by 1, so an object never starts without a state. The rows show this as (init 4, state
// 0) to 4, (0, 0) to 1 and (0, 6) to 6.
TEST_F(ObjectIO, GameStateStartsFromTheInitialState)
{
  const struct {
    const char *name;
    int init_state, state, expected;
  } rows[] = {{"initial", 4, 0, 4}, {"none", 0, 0, 1}, {"kept", 0, 6, 6}};
  for (const auto &row : rows) {
    Object *ob = add_object(row.name);
    ob->init_state = row.init_state;
    ob->state = row.state;
  }
  Main *m = round_trip();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Object *back = object_named(m, row.name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->state, row.expected);
  }
}

TEST_F(ObjectIO, GamePropertyKeepsItsValueInItsRecord)
{
  Object *ob = add_object("Player");
  bProperty *prop = MEM_calloc_struct<bProperty>("bProperty");
  std::strcpy(prop->name, "score");
  prop->type = GPROP_INT;
  prop->data = 42;
  // For this type the value lives in the record itself and the pointer refers to the data field
  // beside it, so there is no separate block to store.
  prop->poin = &prop->data;
  QVI_list_push_back(&ob->prop, prop);
  write();

  /* The record and nothing for its value. */
  int raw_blocks = 0;
  for (const Block &block : doc.blocks) {
    // Counts data blocks that name no struct, which is how a separately stored value would show
    // up. The condition adds 0 or 1 per block.
    raw_blocks += block.head.code == QVO_CODE_DATA && block.head.SDNAnr == 0;
  }
  EXPECT_EQ(raw_blocks, 0);

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  bProperty *prop_back = static_cast<bProperty *>(back->prop.first);
  ASSERT_NE(prop_back, nullptr);
  // The pointer has to lead into the new record; the address of the source record would be wrong
  // after reading.
  EXPECT_EQ(prop_back->poin, &prop_back->data);
  EXPECT_EQ(prop_back->data, 42);
}

/* ---------------------------------------------------------------------- */
/* Library-linking repairs                                                 */

TEST_F(ObjectIO, ObjectsWhoseDataVanishedBecomeEmptiesWithOneWarning)
{
  Mesh *kept = add<Mesh>(ID_ME, "Kept");
  // This mesh is not part of the main data, so it is not written. The objects that use it are
  // stored with an address for which the document has no block.
  Mesh *gone = MEM_calloc_struct<Mesh>("mesh outside main");
  std::strcpy(gone->id.name, "MEGone");
  Object *first = add_object("First", OB_MESH);
  Object *second = add_object("Second", OB_MESH);
  Object *whole = add_object("Whole", OB_MESH);
  first->data = second->data = gone;
  whole->data = kept;
  // Only this object gets pose mode and a pose, so that the repair can be seen to clear both. The
  // second object takes the same path with nothing to clear.
  first->mode = 0x40;
  first->pose = MEM_calloc_struct<bPose>("pose");
  bPoseChannel *pchan = MEM_calloc_struct<bPoseChannel>("pose channel");
  std::strcpy(pchan->name, "Bone");
  QVI_list_push_back(&first->pose->chanbase, pchan);
  write();
  // Both pointers are cleared before the mesh is freed, so the source objects do not keep the
  // address of freed memory. This must wait until write() has stored that address.
  first->data = second->data = nullptr;
  MEM_free_block(gone);

  testing::internal::CaptureStdout();
  Main *m = read_doc();
  // The capture ends before the first assertion, so a failed read cannot leave standard output
  // captured.
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_NE(m, nullptr);

  for (const char *name : {"First", "Second"}) {
    SCOPED_TRACE(name);
    Object *back = object_named(m, name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type, OB_EMPTY);
    EXPECT_EQ(back->data, nullptr);
    EXPECT_EQ(back->pose, nullptr);
    EXPECT_EQ(back->mode & 0x40, 0);
    const std::string line = std::string("Object ") + name + " lost data.\n";
    // Holds only if the line was printed exactly once for this object.
    EXPECT_EQ(captured_lines_of(output, line), line);
  }
  Object *whole_back = object_named(m, "Whole");
  EXPECT_EQ(whole_back->type, OB_MESH);
  EXPECT_EQ(whole_back->data, nth<Mesh>(m, ID_ME));
  // Two objects lost their data, yet one report covers both; the details go to the console, one
  // line per object.
  EXPECT_EQ(count_reports(RPT_WARNING, "Warning in console"), 1);
}

TEST_F(ObjectIO, LocalProxyLosesItsLinkOnBothSides)
{
  Object *proxy = add_object("Proxy");
  Object *target = add_object("Target");
  // The pair is linked in both directions and both objects are local, so neither side may keep its
  // pointer after reading.
  proxy->proxy = target;
  target->proxy_from = proxy;

  testing::internal::CaptureStdout();
  Main *m = round_trip();
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_NE(m, nullptr);
  Object *proxy_back = object_named(m, "Proxy");
  Object *target_back = object_named(m, "Target");
  EXPECT_EQ(proxy_back->proxy, nullptr);
  EXPECT_EQ(target_back->proxy_from, nullptr);
  // The broken proxy link must not leave a user behind on its former target.
  EXPECT_EQ(target_back->id.us, 0);
  // The message is matched to the letter, including its two spaces in a row.
  EXPECT_NE(output.find("Proxy lost from  object Proxy lib <NONE>\n"), std::string::npos);
  // Unlike lost object data, a lost proxy is told on the console but adds no report of this kind.
  EXPECT_EQ(count_reports(RPT_WARNING, "Warning in console"), 0);
}

// No user count is raised in the source, so the counts checked at the end come from reading. The
// texture gains one user from the wave modifier; the object used by both modifiers gains none.
TEST_F(ObjectIO, ModifierDataBlocksGainUsersButObjectsDoNot)
{
  Tex *tex = add<Tex>(ID_TE, "Waves");
  Object *centre = add_object("Centre");
  Object *ob = add_object("Plane", OB_MESH);
  HookModifierData *hook = add_modifier<HookModifierData>(ob, MODIFIER_TYPE_HOOK);
  hook->object = centre;
  WaveModifierData *wave = add_modifier<WaveModifierData>(ob, MODIFIER_TYPE_WAVE);
  wave->texture = tex;
  wave->objectcenter = centre;

  Main *m = round_trip();
  Object *back = object_named(m, "Plane");
  ASSERT_NE(back, nullptr);
  Object *centre_back = object_named(m, "Centre");
  EXPECT_EQ(modifier_at<HookModifierData>(back, 0)->object, centre_back);
  WaveModifierData *wave_back = modifier_at<WaveModifierData>(back, 1);
  EXPECT_EQ(wave_back->objectcenter, centre_back);
  EXPECT_EQ(wave_back->texture, nth<Tex>(m, ID_TE));
  EXPECT_EQ(centre_back->id.us, 0);
  EXPECT_EQ(nth<Tex>(m, ID_TE)->id.us, 1);
}

/* ---------------------------------------------------------------------- */
/* Damaged documents                                                       */

TEST_F(ObjectIO, ModifiersOfUnknownTypesReadAsNone)
{
  // The first four numbers have no usable type behind them. The last row has a valid type, but the
  // stored record is a build modifier, which is too small to be read as a hook.
  const struct {
    const char *name;
    int type;
  } rows[] = {
      {"past the table", 35},
      {"far past", 99},
      {"negative", -3},
      {"unregistered", 6},
      {"short for its type", MODIFIER_TYPE_HOOK},
  };
  // The modifiers are valid when written and get their bad types afterwards in the document. The
  // writer stops at an unknown type, so with a bad type from the start nothing would be stored to
  // read back.
  std::vector<BuildModifierData *> stored_mds;
  for (const auto &row : rows) {
    Object *ob = add_object(row.name, OB_MESH);
    BuildModifierData *bmd = add_modifier<BuildModifierData>(ob, MODIFIER_TYPE_BUILD);
    std::strcpy(bmd->modifier.name, "Named");
    stored_mds.push_back(bmd);
  }
  write();
  for (size_t r = 0; r < std::size(rows); r++) {
    // The modifiers were collected in the order of the rows, so one index serves both.
    stored<BuildModifierData>(stored_mds[r])->modifier.type = rows[r].type;
  }

  Main *m = read_doc();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Object *back = object_named(m, row.name);
    ASSERT_NE(back, nullptr);
    // The modifier is kept in the list, with its name, and turned into one of no type rather than
    // removed.
    ASSERT_EQ(QVI_list_count(&back->modifiers), 1);
    const ModifierData *md = modifier_at(back, 0);
    EXPECT_EQ(md->type, MODIFIER_TYPE_NONE);
    EXPECT_STREQ(md->name, "Named");
    // The block shrinks to the common head as well, so its size agrees with the type it now has.
    EXPECT_EQ(MEM_block_length(md), sizeof(ModifierData));
  }
}

TEST_F(ObjectIO, SimulationModifiersWithoutTheirSettingsReadAsNone)
{
  // A row works in two steps around write(): build gives the source modifier complete settings, so
  // that it is stored in full, and lose then breaks the stored copy.
  struct Row {
    const char *name;
    int type;
    std::function<void(ModifierData *)> build;
    std::function<void(ObjectIO &, ModifierData *)> lose;
  };
  const Row rows[] = {
      {"fluid", MODIFIER_TYPE_FLUIDSIM,
       [](ModifierData *md) {
         // The cast works because the common modifier head is the first member of the full struct.
         reinterpret_cast<FluidsimModifierData *>(md)->fss =
             MEM_calloc_struct<FluidsimSettings>("fluidsimsettings");
       },
       [](ObjectIO &t, ModifierData *md) { t.stored<FluidsimModifierData>(md)->fss = nullptr; }},
      {"cloth", MODIFIER_TYPE_CLOTH,
       [](ModifierData *md) {
         ClothModifierData *cmd = reinterpret_cast<ClothModifierData *>(md);
         cmd->sim_parms = MEM_calloc_struct<ClothSimSettings>("cloth sim parms");
         cmd->coll_parms = MEM_calloc_struct<ClothCollSettings>("cloth coll parms");
         cmd->point_cache = QKE_ptcache_create(&cmd->ptcaches);
       },
       [](ObjectIO &t, ModifierData *md) {
         /* Names a record of another struct. */
         ClothModifierData *cmd = reinterpret_cast<ClothModifierData *>(md);
         // The address is that of the collision settings: it can be found in the document, but the
         // record is of the wrong struct. That must count as missing settings, just like the null
         // pointer of the fluid row.
         store_address(t.stored<ClothModifierData>(md)->sim_parms, cmd->coll_parms);
       }},
  };
  const struct {
    const char *name;
    int role;
  } smoke_rows[] = {{"domain", MOD_SMOKE_TYPE_DOMAIN},
                    {"flow", MOD_SMOKE_TYPE_FLOW},
                    {"collider", MOD_SMOKE_TYPE_COLL}};
  // Holds the broken modifiers of both tables, first the function-driven rows, then the smoke
  // rows. The loops after write() rely on this order.
  std::vector<std::pair<std::string, ModifierData *>> cases;
  for (const Row &row : rows) {
    // The type is known only at run time, so the common head is asked for here. The build step
    // then casts it to the full struct, which relies on the block being sized by the type and not
    // by the template argument.
    ModifierData *md = add_modifier<ModifierData>(add_object(row.name, OB_MESH), row.type);
    row.build(md);
    cases.emplace_back(row.name, md);
  }
  for (const auto &row : smoke_rows) {
    SmokeModifierData *smd =
        add_modifier<SmokeModifierData>(add_object(row.name, OB_MESH), MODIFIER_TYPE_SMOKE);
    smd->type = row.role;
    // Just the pointer that belongs to the role is set and the other two are null, so each smoke
    // row depends on one settings record.
    smd->domain = row.role == MOD_SMOKE_TYPE_DOMAIN
                      ? MEM_calloc_struct<SmokeDomainSettings>("SmokeDomain")
                      : nullptr;
    smd->flow = row.role == MOD_SMOKE_TYPE_FLOW ? MEM_calloc_struct<SmokeFlowSettings>("SmokeFlow")
                                                : nullptr;
    smd->coll = row.role == MOD_SMOKE_TYPE_COLL ? MEM_calloc_struct<SmokeCollSettings>("SmokeColl")
                                                : nullptr;
    cases.emplace_back(row.name, &smd->modifier);
  }
  write();
  for (size_t r = 0; r < std::size(rows); r++) {
    rows[r].lose(*this, cases[r].second);
  }
  // The smoke cases begin behind the rows of the first table. Clearing all three pointers takes
  // away the right one whatever the role is.
  for (size_t r = std::size(rows); r < cases.size(); r++) {
    SmokeModifierData *smd = stored<SmokeModifierData>(cases[r].second);
    smd->domain = nullptr;
    smd->flow = nullptr;
    smd->coll = nullptr;
  }

  Main *m = read_doc();
  for (const auto &[name, md] : cases) {
    SCOPED_TRACE(name);
    Object *back = object_named(m, name.c_str());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(QVI_list_count(&back->modifiers), 1);
    EXPECT_EQ(modifier_at(back, 0)->type, MODIFIER_TYPE_NONE);
  }
}

// Counts are stored apart from the arrays they describe and may claim more than is there. The
// document is written with matching counts, then the stored counts are raised and the arrays left
// as they are.
TEST_F(ObjectIO, StoredCountsAreCutToTheStoredArrays)
{
  Material *materials[2] = {add<Material>(ID_MA, "Red"), add<Material>(ID_MA, "Blue")};
  Object *ob = add_object("Plane", OB_MESH);
  ob->totcol = 2;
  ob->mat = MEM_calloc_array<Material *>(2, "matar");
  ob->mat[0] = materials[0];
  ob->mat[1] = materials[1];
  ob->matbits = MEM_calloc_array<char>(2, "matbits");
  ob->matbits[1] = 1;
  ob->actcol = 2;
  HookModifierData *hook = add_modifier<HookModifierData>(ob, MODIFIER_TYPE_HOOK);
  hook->totindex = 2;
  hook->indexar = MEM_calloc_array<int>(2, "hook indices");
  ob->mpath = MEM_calloc_struct<bMotionPath>("motionpath");
  ob->mpath->length = 3;
  ob->mpath->points = MEM_calloc_array<bMotionPathVert>(3, "motionpath points");
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  PointCache *cache = QKE_ptcache_create(&ob->soft->ptcaches);
  ob->soft->pointcache = cache;
  PTCacheMem *frame = cache_frame(1, 3);
  QVI_list_push_back(&cache->mem_cache, frame);
  write();
  // Expected after reading: totcol 9 and actcol 9 become 2, the hook's 1000 becomes 2 and the path
  // length 50 becomes 3, the lengths of the stored arrays. The active slot has to follow, as it
  // may not exceed the number of slots.
  stored<Object>(ob)->totcol = 9;
  stored<Object>(ob)->actcol = 9;
  stored<HookModifierData>(hook)->totindex = 1000;
  stored<bMotionPath>(ob->mpath)->length = 50;
  // Treated differently from the counts above: the point count is not cut to fit, the arrays that
  // are too short for it are dropped instead.
  stored<PTCacheMem>(frame)->totpoint = 100;

  Main *m = read_doc();
  Object *back = nth<Object>(m, ID_OB);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->totcol, 2);
  EXPECT_EQ(back->actcol, 2);
  ASSERT_NE(back->matbits, nullptr);
  EXPECT_EQ(back->matbits[1], 1);
  EXPECT_EQ(modifier_at<HookModifierData>(back, 0)->totindex, 2);
  ASSERT_NE(back->mpath, nullptr);
  EXPECT_EQ(back->mpath->length, 3);
  ASSERT_NE(back->soft, nullptr);
  ASSERT_NE(back->soft->pointcache, nullptr);
  const PTCacheMem *frame_back =
      static_cast<const PTCacheMem *>(back->soft->pointcache->mem_cache.first);
  ASSERT_NE(frame_back, nullptr);
  /* Arrays of 3 points cannot stand for 100: the frame keeps no slot. */
  EXPECT_EQ(frame_back->data_types, 0);
  EXPECT_EQ(frame_back->data[1], nullptr);
  EXPECT_EQ(frame_back->data[2], nullptr);
}

TEST_F(ObjectIO, PointCacheIndexEntriesPastTheFrameReadAsAbsent)
{
  Object *ob = add_object("Soft", OB_MESH);
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  ob->soft->pointcache = QKE_ptcache_create(&ob->soft->ptcaches);
  PTCacheMem *frame = cache_frame(1, 2);
  // Slot 0 is not filled by cache_frame(), so its bit and its array are added together by hand.
  frame->data_types |= 0x1;
  frame->data[0] = MEM_calloc_array<int>(2, "PTCache Data");
  // Four entries for a frame of 2 points, so some of them have no point of their own in the frame.
  frame->index_array = MEM_calloc_array<int>(4, "PTCacheMem index_array");
  QVI_list_push_back(&ob->soft->pointcache->mem_cache, frame);
  write();
  int *stored_index = reinterpret_cast<int *>(block_of(doc, frame->index_array)->data.data());
  // Entries count positions from 1, and 0 means absent. With 2 points in the frame, 1 and 2 are
  // valid, so {1, 3, -1, 2} has to be read as {1, 0, 0, 2}.
  const int index[4] = {1, 3, -1, 2}; /* 3 and -1 name no stored position */
  std::memcpy(stored_index, index, sizeof(index));

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  const PTCacheMem *frame_back =
      static_cast<const PTCacheMem *>(back->soft->pointcache->mem_cache.first);
  ASSERT_NE(frame_back, nullptr);
  ASSERT_NE(frame_back->index_array, nullptr);
  EXPECT_EQ(std::vector<int>(frame_back->index_array, frame_back->index_array + 4),
            (std::vector<int>{1, 0, 0, 2}));
}

TEST_F(ObjectIO, DiskCacheLosesTheFramesAFileHolds)
{
  Object *ob = add_object("Soft", OB_MESH);
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  PointCache *cache = QKE_ptcache_create(&ob->soft->ptcaches);
  ob->soft->pointcache = cache;
  PTCacheMem *frame = cache_frame(1, 2);
  QVI_list_push_back(&cache->mem_cache, frame);
  write();
  // The flag is set in the document after writing. Had it been set in the source, the writer would
  // have left the frame out and the reader would have had nothing to drop.
  stored<PointCache>(cache)->flag |= PTCACHE_DISK_CACHE;

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->soft->pointcache, nullptr);
  EXPECT_EQ(back->soft->pointcache->mem_cache.first, nullptr);
}

TEST_F(ObjectIO, CurrentCacheOfAnotherListFallsBackToTheFirstOfItsOwn)
{
  Object *ob = add_object("Soft", OB_MESH);
  ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  ob->soft->pointcache = QKE_ptcache_create(&ob->soft->ptcaches);
  // A second cache makes "the first of its own list" a real choice for the reader.
  QKE_ptcache_create(&ob->soft->ptcaches);
  ClothModifierData *cloth = add_modifier<ClothModifierData>(ob, MODIFIER_TYPE_CLOTH);
  cloth->sim_parms = MEM_calloc_struct<ClothSimSettings>("cloth sim parms");
  cloth->point_cache = QKE_ptcache_create(&cloth->ptcaches);
  write();
  // The address leads to a proper cache record, but one in the cloth's list. Accepting it would
  // make the soft body use a cache that the cloth owns.
  store_address(stored<SoftBody>(ob->soft)->pointcache, cloth->point_cache);

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->soft, nullptr);
  EXPECT_EQ(QVI_list_count(&back->soft->ptcaches), 2);
  EXPECT_EQ(back->soft->pointcache, back->soft->ptcaches.first);
  ClothModifierData *cloth_back = modifier_at<ClothModifierData>(back, 0);
  // The cloth must keep its own cache and list, unaffected by the wrong pointer in the soft body.
  EXPECT_EQ(QVI_list_count(&cloth_back->ptcaches), 1);
  EXPECT_EQ(cloth_back->point_cache, cloth_back->ptcaches.first);
}

TEST_F(ObjectIO, ModifierListThatLoopsIsCut)
{
  Object *ob = add_object("Plane", OB_MESH);
  ModifierData *first = &add_modifier<BuildModifierData>(ob, MODIFIER_TYPE_BUILD)->modifier;
  ModifierData *second = &add_modifier<WaveModifierData>(ob, MODIFIER_TYPE_WAVE)->modifier;
  write();
  // Turns the stored list into a ring, build to wave and back to build. A reader that followed the
  // links without noticing would never come to an end.
  store_address(stored<ModifierData>(second)->next, first);

  Object *back = nth<Object>(read_doc(), ID_OB);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(QVI_list_count(&back->modifiers), 2);
  // The list is cut behind the last new element: the wave ends it, and the list's tail pointer
  // names that same element.
  EXPECT_EQ(modifier_at(back, 1)->next, nullptr);
  EXPECT_EQ(back->modifiers.last, modifier_at(back, 1));
}

TEST_F(ObjectIO, MeshDeformBindingThatIndexesOutsideIsDropped)
{
  using Damage = std::function<void(ObjectIO &, MeshDeformModifierData *)>;
  // A row without a damage function is the undamaged control for its kind of binding. The last
  // field says whether the binding is expected to survive reading.
  const struct {
    const char *name;
    bool dynamic;
    Damage damage;
    bool bound;
  } rows[] = {
      {"static", false, nullptr, true},
      {"offset past the end", false,
       [](ObjectIO &t, MeshDeformModifierData *mmd) {
         // The offsets were {0, 1, 2}; the last one now points far behind the 2 stored influences.
         static_cast<int *>(t.block_of_data(mmd->bindoffsets))[2] = 40;
       },
       false},
      {"vertex past the cage", false,
       [](ObjectIO &t, MeshDeformModifierData *mmd) {
         // The cage has 2 vertices, so 0 and 1 are the valid numbers.
         static_cast<MDefInfluence *>(t.block_of_data(mmd->bindinfluences))[1].vertex = 3;
       },
       false},
      {"too few offsets", false,
       [](ObjectIO &t, MeshDeformModifierData *mmd) {
         // Five vertices would need 6 offsets, but the block holds 3.
         t.stored<MeshDeformModifierData>(mmd)->totvert = 5;
       },
       false},
      {"dynamic", true, nullptr, true},
      {"cell past the end", true,
       [](ObjectIO &t, MeshDeformModifierData *mmd) {
         // The cell now claims influences 0 to 2, while 2 are stored.
         static_cast<MDefCell *>(t.block_of_data(mmd->dyngrid))[0].totinfluence = 3;
       },
       false},
      {"grid past any block", true,
       [](ObjectIO &t, MeshDeformModifierData *mmd) {
         // Claims a grid size of 1048576 where a single cell is stored.
         t.stored<MeshDeformModifierData>(mmd)->dyngridsize = 1 << 20;
       },
       false},
  };
  std::vector<MeshDeformModifierData *> mds;
  for (const auto &row : rows) {
    MeshDeformModifierData *mmd = add_modifier<MeshDeformModifierData>(
        add_object(row.name, OB_MESH), MODIFIER_TYPE_MESHDEFORM);
    mmd->totvert = 2;
    mmd->totcagevert = 2;
    mmd->totinfluence = 2;
    mmd->bindcagecos = MEM_calloc_array<float>(6, "cage");
    // Both kinds of binding use the same two influences; the field that receives the array below
    // becomes its owner.
    MDefInfluence *influences = MEM_calloc_array<MDefInfluence>(2, "influences");
    influences[0] = {0, 1.0f};
    influences[1] = {1, 1.0f};
    // The flag 0x2 marks a dynamic binding, which uses a grid of cells, its influences and
    // dynverts. A static binding uses offsets per vertex instead, so the two kinds fill different
    // fields.
    if (row.dynamic) {
      mmd->flag = 0x2;
      mmd->dyngridsize = 1;
      mmd->dyngrid = MEM_calloc_array<MDefCell>(1, "grid");
      // One cell that starts at influence 0 and has 2 of them, which uses up the array exactly.
      mmd->dyngrid[0] = {0, 2};
      mmd->dyninfluences = influences;
      mmd->dynverts = MEM_calloc_array<int>(2, "dynverts");
    } else {
      mmd->bindinfluences = influences;
      mmd->bindoffsets = MEM_calloc_array<int>(3, "offsets");
      mmd->bindoffsets[1] = 1;
      mmd->bindoffsets[2] = 2;
    }
    mds.push_back(mmd);
  }
  write();
  for (size_t r = 0; r < std::size(rows); r++) {
    // An empty function tests as false, so the control rows are read as they were written.
    if (rows[r].damage) {
      rows[r].damage(*this, mds[r]);
    }
  }

  Main *m = read_doc();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Object *back = object_named(m, row.name);
    ASSERT_NE(back, nullptr);
    const MeshDeformModifierData *mmd = modifier_at<MeshDeformModifierData>(back, 0);
    // Losing the binding costs the modifier neither its type nor its place; it can be bound again.
    EXPECT_EQ(mmd->modifier.type, MODIFIER_TYPE_MESHDEFORM);
    // The arrays stand or fall together: damage in one of them also removes the cage coordinates,
    // in static and dynamic bindings alike, so no half of a binding is left behind.
    EXPECT_EQ(mmd->bindcagecos != nullptr, row.bound);
    if (row.dynamic) {
      EXPECT_EQ(mmd->dyngrid != nullptr, row.bound);
      EXPECT_EQ(mmd->dyninfluences != nullptr, row.bound);
    } else {
      EXPECT_EQ(mmd->bindinfluences != nullptr, row.bound);
      EXPECT_EQ(mmd->bindoffsets != nullptr, row.bound);
    }
  }
}
