/*
 * Checks how point caches are identified, stored, read back and reset for soft bodies, cloth,
 * smoke and particles, on hand-built structs rather than a stepped simulation. The storage tests
 * follow one path: build a PTCacheID for an owner, write frames with known values, overwrite the
 * live values, then read, so that what appears afterwards must have come from the cache. Disk
 * caches depend on the global document path, which is pointed at a temporary folder for the length
 * of a test round. The remaining tests look at the object level: which caches are collected and in
 * what order, which ones a reset reaches, and how the frame range is derived.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "MEM_guardedalloc.h"
#include "QKE_cloth.h"
#include "QKE_global.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"

#include "group_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "ptcache_file.h"
#include "scene_types.h"
#include "smoke_API.h"

namespace fs = std::filesystem;

namespace {

/* A saved document in a fresh folder, restored afterwards. */
struct SavedDocument {
  fs::path root;
  // Member initialisers run before the constructor body, so this copy holds the globals as they
  // were before the path is changed.
  Globals saved = QKE_globals;
  explicit SavedDocument(const char *tag)
  {
    // The process ID keeps test programs running side by side apart. Two instances with the same
    // tag in one process would share the folder, so one must be gone before the next is made, as
    // the loops below do by scoping it to a round.
    root = fs::temp_directory_path() / (std::string(tag) + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
             (root / "doc.quorv").c_str());
    QKE_globals.relbase_valid = 1;
  }
  ~SavedDocument()
  {
    QKE_globals = saved;
    fs::remove_all(root);
  }
};

/* A soft body and a cloth modifier of 3 points each, whose points move along X at one unit a
 * frame; state(f) puts them where they are at frame f. */
struct PointSims {
  Object ob = {};
  SoftBody sb = {};
  BodyPoint bpoints[3] = {};
  ClothModifierData clmd = {};
  Cloth cloth = {};
  ClothVertex verts[3] = {};

  // sb, cloth and clmd are wired to arrays inside this same object. A copy would still point into
  // the original and free its caches a second time, so pass it by reference.
  PointSims()
  {
    strcpy(ob.id.name, "OBSims");
    sb.totpoint = 3;
    sb.bpoint = bpoints;
    sb.pointcache = QKE_ptcache_create(&sb.ptcaches);
    cloth.vertices = verts;
    cloth.vertex_count = 3;
    clmd.modifier.type = MODIFIER_TYPE_CLOTH;
    clmd.clothObject = &cloth;
    clmd.point_cache = QKE_ptcache_create(&clmd.ptcaches);
  }
  ~PointSims()
  {
    QKE_ptcache_destroy_list(&sb.ptcaches);
    QKE_ptcache_destroy_list(&clmd.ptcaches);
    QVI_list_free_links(&ob.pc_ids);
  }
  // For example state(11) puts point 2 at (13, 2, 0) with velocity (1, 0, 0) and, for cloth, its
  // pinned target at (11, -1, 2). The target differs from the position, so a mix-up of the two
  // shows.
  void state(float f)
  {
    for (int i = 0; i < 3; i++) {
      const float pos[3] = {f + float(i), float(i), 0.0f};
      const float vel[3] = {1.0f, 0.0f, 0.0f};
      memcpy(bpoints[i].pos, pos, sizeof(pos));
      memcpy(bpoints[i].vec, vel, sizeof(vel));
      memcpy(verts[i].position, pos, sizeof(pos));
      memcpy(verts[i].velocity, vel, sizeof(vel));
      const float goal[3] = {f, -1.0f, float(i)};
      memcpy(verts[i].goal_position, goal, sizeof(goal));
    }
  }
  // Puts -99 into the X parts, a value that state() does not produce for the frames used here, so
  // a correct X after a read cannot be a leftover.
  void scramble()
  {
    for (int i = 0; i < 3; i++) {
      bpoints[i].pos[0] = bpoints[i].vec[0] = -99.0f;
      verts[i].position[0] = verts[i].velocity[0] = verts[i].goal_position[0] = -99.0f;
    }
  }
};

// Lets one test body run for both simulations: make builds the ID, pos and vel reach the live
// values. They are plain function pointers, so the lambdas in the table must not capture anything.
struct PointKind {
  const char *name;
  unsigned int data_types;
  void (*make)(PTCacheID *pid, PointSims &s);
  const float *(*pos)(PointSims &s, int i);
  const float *(*vel)(PointSims &s, int i);
};

const PointKind kinds[] = {
    {"softbody", 0x06,
     [](PTCacheID *pid, PointSims &s) { QKE_ptcache_id_for_softbody(pid, &s.ob, &s.sb); },
     [](PointSims &s, int i) -> const float * { return s.bpoints[i].pos; },
     [](PointSims &s, int i) -> const float * { return s.bpoints[i].vec; }},
    {"cloth", 0x16,
     [](PTCacheID *pid, PointSims &s) { QKE_ptcache_id_for_cloth(pid, &s.ob, &s.clmd); },
     [](PointSims &s, int i) -> const float * { return s.verts[i].position; },
     [](PointSims &s, int i) -> const float * { return s.verts[i].velocity; }},
};

TEST(PointCacheKinds, SoftBodyAndClothStoreReadAndInterpolateTheirPoints)
{
  for (const bool disk : {false, true}) {
    for (const PointKind &kind : kinds) {
      SCOPED_TRACE(std::string(kind.name) + (disk ? " on disk" : " in memory"));
      SavedDocument doc("qphys_kinds_");
      PointSims s;
      PTCacheID pid;
      kind.make(&pid, s);
      EXPECT_EQ(pid.data_types, kind.data_types);
      EXPECT_EQ(pid.info_types, 0u);
      if (disk) {
        // The ID refers to the cache by pointer, so the flag can still be set after the ID is
        // built, but it has to be there before the first write.
        pid.cache->flag |= PTCACHE_DISK_CACHE;
      }
      // Two stored frames with a gap between them: 11 serves the exact read, and the pair 1 and 11
      // encloses the later read at 3.5.
      for (const int f : {1, 11}) {
        s.state(float(f));
        ASSERT_EQ(QKE_ptcache_write_frame(&pid, f), 1);
      }
      if (disk) {
        /* Location, velocity (and the pinned target) per point after the header. */
        const int record = pid.type == PTCACHE_TYPE_CLOTH ? 36 : 24;
        char path[PTCACHE_PATH_MAX];
        QKE_ptcache_file_name(&pid, path, 11, true, true);
        // Header of 20 bytes plus three records: 20 + 3 * 24 = 92 for the soft body with six
        // floats a point, 20 + 3 * 36 = 128 for cloth with nine.
        EXPECT_EQ(fs::file_size(path), uintmax_t(20 + 3 * record));
      }
      s.scramble();
      EXPECT_EQ(QKE_ptcache_read_frame(&pid, 11.0f, 25.0f), PTCACHE_READ_EXACT);
      // Point 2 at frame 11 lies at 11 + 2 = 13.
      EXPECT_FLOAT_EQ(kind.pos(s, 2)[0], 13.0f);
      EXPECT_FLOAT_EQ(kind.vel(s, 2)[0], 1.0f);
      if (pid.type == PTCACHE_TYPE_CLOTH) {
        EXPECT_FLOAT_EQ(s.verts[2].goal_position[0], 11.0f);
        EXPECT_FLOAT_EQ(s.verts[2].goal_position[2], 2.0f);
      }
      /* Uniform motion: the Hermite curve between frames 1 and 11 is the straight line. */
      s.scramble();
      ASSERT_EQ(QKE_ptcache_read_frame(&pid, 3.5f, 25.0f), PTCACHE_READ_INTERPOLATED);
      for (int i = 0; i < 3; i++) {
        // 3.5 is a quarter of the way from 1 to 11, so point 0 is due at 1 + 0.25 * 10 = 3.5 and
        // point 2 at 5.5. The blend is computed in floats, hence the tolerance in place of the
        // tighter comparison used for exact reads.
        EXPECT_NEAR(kind.pos(s, i)[0], 3.5f + float(i), 1e-4f);
        EXPECT_NEAR(kind.pos(s, i)[1], float(i), 1e-4f);
        EXPECT_NEAR(kind.vel(s, i)[0], 1.0f, 1e-4f);
      }
      if (pid.type == PTCACHE_TYPE_CLOTH) {
        /* The pinning target comes from the older frame and is not interpolated. */
        EXPECT_FLOAT_EQ(s.verts[0].goal_position[0], 1.0f);
      }
    }
  }
}

// The older layout has no header, only bare floats: 72 bytes for the soft body and 108 for cloth.
// In cloth records the pinned target stands before the velocity, while current files put it last.
TEST(PointCacheKinds, LegacyFilesOfSoftBodiesAndClothAreRead)
{
  for (const PointKind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    SavedDocument doc("qphys_legacy_");
    PointSims s;
    PTCacheID pid;
    kind.make(&pid, s);
    pid.cache->flag |= PTCACHE_DISK_CACHE;
    char path[PTCACHE_PATH_MAX];
    ASSERT_GT(QKE_ptcache_file_name(&pid, path, 4, true, true), 0);
    // No frame is written through the cache in this test, so the folder for the file has to be
    // made by hand.
    fs::create_directories(fs::path(path).parent_path());
    /* Soft body: position, velocity; cloth: position, pinned target, velocity. */
    std::vector<float> records;
    for (int i = 0; i < 3; i++) {
      // Each field has its own range, so reading them in the wrong order shows at once: point 1
      // must give 11 for position, 21 for target and 31 for velocity.
      const float pos[3] = {10.0f + i, 0, 0}, goal[3] = {20.0f + i, 0, 0}, vel[3] = {30.0f + i, 0, 0};
      records.insert(records.end(), pos, pos + 3);
      if (pid.type == PTCACHE_TYPE_CLOTH) {
        records.insert(records.end(), goal, goal + 3);
      }
      records.insert(records.end(), vel, vel + 3);
    }
    FILE *fp = fopen(path, "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(records.data(), sizeof(float), records.size(), fp);
    // Closing flushes the buffered floats; the read below opens the file anew.
    fclose(fp);
    EXPECT_EQ(QKE_ptcache_read_frame(&pid, 4.0f, 25.0f), PTCACHE_READ_EXACT);
    EXPECT_FLOAT_EQ(kind.pos(s, 1)[0], 11.0f);
    EXPECT_FLOAT_EQ(kind.vel(s, 1)[0], 31.0f);
    if (pid.type == PTCACHE_TYPE_CLOTH) {
      EXPECT_FLOAT_EQ(s.verts[1].goal_position[0], 21.0f);
    }
  }
}

TEST(PointCacheKinds, ClothWithoutItsSimulationHasNothingToStore)
{
  PointSims s;
  // The modifier and its cache are still there, only the run-time cloth is missing. Writing and
  // reading must both report 0 instead of following the null pointer.
  s.clmd.clothObject = nullptr;
  PTCacheID pid;
  QKE_ptcache_id_for_cloth(&pid, &s.ob, &s.clmd);
  EXPECT_EQ(QKE_ptcache_write_frame(&pid, 1), 0);
  EXPECT_EQ(QKE_ptcache_read_frame(&pid, 1.0f, 25.0f), 0);
}

/* A smoke domain of 3x3x4 cells with a turbulence of 6x6x8 (the real solver once started, with
 * the silent noise so no noise tile is made); grid g holds base + g * 1000 + cell. */
constexpr int kSmokeCells = 36, kSmokeCellsBig = 288;
struct SmokeDomain {
  Object ob = {};
  SmokeModifierData smd = {};
  SmokeDomainSettings sds = {};
  // These point into the solver's own memory and stay null until start_solver() has run; fill()
  // must not be called before that.
  float *grids[10] = {};
  float *upres[5] = {};
  unsigned char *obstacles = nullptr;
  std::vector<float> shadow;

  SmokeDomain()
  {
    strcpy(ob.id.name, "OBDomain");
    smd.modifier.type = MODIFIER_TYPE_SMOKE;
    smd.type = MOD_SMOKE_TYPE_DOMAIN;
    smd.domain = &sds;
    sds.res[0] = 3, sds.res[1] = 3, sds.res[2] = 4;
    sds.res_wt[0] = 6, sds.res_wt[1] = 6, sds.res_wt[2] = 8;
    // Slot 0 is the cache of the plain domain and slot 1 that of the turbulence, each in a list of
    // its own. Both go to disk, so writing them needs a SavedDocument.
    for (int c = 0; c < 2; c++) {
      sds.point_cache[c] = QKE_ptcache_create(&sds.ptcaches[c]);
      sds.point_cache[c]->flag |= PTCACHE_DISK_CACHE;
      sds.point_cache[c]->step = 1;
    }
  }
  ~SmokeDomain()
  {
    // Both pointers are still null here when a test did not call start_solver(), as in the
    // collection test.
    smoke_upres_delete(sds.wt);
    smoke_solver_delete(sds.fluid);
    for (int c = 0; c < 2; c++) {
      QKE_ptcache_destroy_list(&sds.ptcaches[c]);
    }
    QVI_list_free_links(&ob.pc_ids);
  }
  // Kept out of the constructor so that a domain without a solver can be tested first. It must
  // return void, because ASSERT_NE leaves the function with a bare return.
  void start_solver()
  {
    const float p0[3] = {0.0f, 0.0f, 0.0f};
    sds.fluid = smoke_solver_new(sds.res, p0, 0.1f);
    ASSERT_NE(sds.fluid, nullptr);
    sds.wt = smoke_upres_new(sds.res, 2, 2);
    ASSERT_NE(sds.wt, nullptr);
    float **g = grids;
    smoke_solver_arrays(sds.fluid, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8],
                        &g[9], &obstacles);
    smoke_upres_arrays(sds.wt, &upres[0], &upres[1], &upres[2], &upres[3], &upres[4]);
    fill(0.0f);
  }
  // With base 0, grid 2 holds 2023 in cell 23; with base -5000 it holds -2977. Each cell thus
  // differs between the two fills, and its value tells which grid and cell it belongs to.
  void fill(float base)
  {
    for (int g = 0; g < 10; g++) {
      for (int c = 0; c < kSmokeCells; c++) {
        grids[g][c] = base + float(g * 1000 + c);
      }
    }
    shadow.assign(kSmokeCells, base + 0.5f);
    for (int c = 0; c < kSmokeCells; c++) {
      // Obstacles are bytes and cannot carry the base, so they switch between 1 for the written
      // state and 0 for the overwritten one.
      obstacles[c] = base == 0.0f ? 1 : 0;
    }
    for (int g = 0; g < 5; g++) {
      // Only the first two turbulence arrays have the fine resolution; looping to 288 over the
      // other three would run past their 36 cells.
      const int n = g < 2 ? kSmokeCellsBig : kSmokeCells;
      for (int c = 0; c < n; c++) {
        upres[g][c] = base + float(g * 1000) + float(c);
      }
    }
    // Set again after each fill because assign() may move the vector's storage. The vector stays
    // the owner, so sds.shadow must not be freed.
    sds.shadow = shadow.data();
  }
};

TEST(PointCacheKinds, SmokeCachesStreamTheSolverGridsWithEitherCompressor)
{
  for (const int comp : {0, 1}) {
    SCOPED_TRACE(comp == 1 ? "LZMA" : "LZO");
    SavedDocument doc("qphys_smoke_");
    SmokeDomain d;
    d.sds.cache_comp = d.sds.cache_high_comp = comp;
    PTCacheID dom, high;
    QKE_ptcache_id_for_smoke(&dom, &d.ob, &d.smd);
    QKE_ptcache_id_for_smoke_turbulence(&high, &d.ob, &d.smd);
    EXPECT_EQ(dom.type, PTCACHE_TYPE_SMOKE_DOMAIN);
    EXPECT_EQ(high.type, PTCACHE_TYPE_SMOKE_HIGHRES);
    EXPECT_EQ(dom.cache, d.sds.point_cache[0]);
    EXPECT_EQ(high.cache, d.sds.point_cache[1]);
    /* No solver yet: no cells, nothing written or read. */
    EXPECT_EQ(QKE_ptcache_write_frame(&dom, 1), 0);
    EXPECT_EQ(QKE_ptcache_write_frame(&high, 1), 0);

    // The IDs made before the solver existed are used again from here on. They must therefore find
    // the grids through the modifier at the time of each call.
    d.start_solver();
    ASSERT_EQ(QKE_ptcache_write_frame(&dom, 1), 1);
    ASSERT_EQ(QKE_ptcache_write_frame(&high, 1), 1);
    d.fill(-5000.0f);
    EXPECT_EQ(QKE_ptcache_read_frame(&dom, 1.0f, 25.0f), PTCACHE_READ_EXACT);
    EXPECT_EQ(QKE_ptcache_read_frame(&high, 1.0f, 25.0f), PTCACHE_READ_EXACT);
    for (int g = 0; g < 10; g++) {
      EXPECT_FLOAT_EQ(d.grids[g][23], float(g * 1000 + 23)) << g;
    }
    EXPECT_FLOAT_EQ(d.shadow[5], 0.5f);
    EXPECT_EQ(d.obstacles[7], 1);
    // The last of the 288 cells, expected at 1000 + 287 = 1287, shows that the fine grid was
    // stored to its end and not just for the coarse cell count.
    EXPECT_FLOAT_EQ(d.upres[1][kSmokeCellsBig - 1], 1000.0f + float(kSmokeCellsBig - 1));
    EXPECT_FLOAT_EQ(d.upres[4][23], 4023.0f);

    /* A domain of another size does not read the frame. */
    d.sds.res[2] = 5;
    d.fill(-5000.0f);
    EXPECT_EQ(QKE_ptcache_read_frame(&dom, 1.0f, 25.0f), 0);
    EXPECT_FLOAT_EQ(d.grids[0][0], -5000.0f);
  }
}

// The expected order is soft body, particle systems, then modifiers as they stand in the list. The
// system without settings or cache and the smoke flow add nothing, while the one smoke domain adds
// two entries.
TEST(PointCacheIds, EveryCacheOfAnObjectIsCollectedInOrder)
{
  PointSims s;
  s.ob.soft = &s.sb;
  ParticleSettings part = {};
  ParticleSystem with = {}, without = {};
  with.part = &part;
  with.pointcache = QKE_ptcache_create(&with.ptcaches);
  QVI_list_push_back(&s.ob.particlesystem, &without);
  QVI_list_push_back(&s.ob.particlesystem, &with);
  SmokeDomain d;
  SmokeModifierData flow = {};
  flow.modifier.type = MODIFIER_TYPE_SMOKE;
  flow.type = MOD_SMOKE_TYPE_FLOW;
  QVI_list_push_back(&s.ob.modifiers, &flow);
  QVI_list_push_back(&s.ob.modifiers, &d.smd);
  QVI_list_push_back(&s.ob.modifiers, &s.clmd);

  ListBase ids = {nullptr, nullptr};
  QKE_ptcache_collect_ids(&ids, &s.ob, nullptr, 0);
  std::vector<int> types;
  for (PTCacheID *pid = static_cast<PTCacheID *>(ids.first); pid; pid = pid->next) {
    types.push_back(pid->type);
  }
  EXPECT_EQ(types, (std::vector<int>{PTCACHE_TYPE_SOFTBODY, PTCACHE_TYPE_PARTICLES,
                                     PTCACHE_TYPE_SMOKE_DOMAIN, PTCACHE_TYPE_SMOKE_HIGHRES,
                                     PTCACHE_TYPE_CLOTH}));
  QKE_ptcache_free_ids(&ids);
  // A bare ParticleSystem has no destructor to free its cache. Those of the soft body, cloth and
  // smoke go with their helper structs.
  QKE_ptcache_destroy_list(&with.ptcaches);
}

TEST(PointCacheIds, ResettingAnObjectReachesEveryCacheButBakedHair)
{
  PointSims s;
  s.ob.soft = &s.sb;
  ParticleSettings hair = {}, emitter = {};
  hair.type = PART_HAIR;
  ParticleSystem hsys = {}, esys = {};
  ClothModifierData hair_cloth = {};
  hsys.part = &hair;
  hsys.pointcache = QKE_ptcache_create(&hsys.ptcaches);
  hsys.clmd = &hair_cloth;
  hair_cloth.point_cache = QKE_ptcache_create(&hair_cloth.ptcaches);
  // The baked flag sits on the cache of the hair's cloth, not on the system's own, and it is this
  // one that holds the reset back.
  hair_cloth.point_cache->flag |= PTCACHE_BAKED;
  esys.part = &emitter;
  esys.pointcache = QKE_ptcache_create(&esys.ptcaches);
  // The order matters: the emitter has nothing baked itself and is passed over only because it
  // comes after the hair system.
  QVI_list_push_back(&s.ob.particlesystem, &hsys);
  QVI_list_push_back(&s.ob.particlesystem, &esys);
  QVI_list_push_back(&s.ob.modifiers, &s.clmd);
  Scene scene = {};

  /* A dependency change marks the caches outdated; the system with baked hair dynamics and
   * every later system are left alone. */
  EXPECT_EQ(QKE_ptcache_reset_all_of_object(&scene, &s.ob, PTCACHE_RESET_DEPSGRAPH), 1);
  EXPECT_TRUE(s.sb.pointcache->flag & PTCACHE_OUTDATED);
  // The stop affects the particle systems alone; the cloth modifier is still reached.
  EXPECT_TRUE(s.clmd.point_cache->flag & PTCACHE_OUTDATED);
  EXPECT_FALSE(hsys.pointcache->flag & PTCACHE_OUTDATED);
  EXPECT_FALSE(esys.pointcache->flag & PTCACHE_OUTDATED);
  EXPECT_FALSE(hair_cloth.point_cache->flag & PTCACHE_OUTDATED);

  /* Once the hair dynamics are no longer baked, every cache is reached. */
  hair_cloth.point_cache->flag &= ~PTCACHE_BAKED;
  EXPECT_EQ(QKE_ptcache_reset_all_of_object(&scene, &s.ob, PTCACHE_RESET_DEPSGRAPH), 1);
  // The flags are not cleared between the two calls, so only the three caches that were still
  // unmarked are checked here.
  EXPECT_TRUE(hsys.pointcache->flag & PTCACHE_OUTDATED);
  EXPECT_TRUE(esys.pointcache->flag & PTCACHE_OUTDATED);
  EXPECT_TRUE(hair_cloth.point_cache->flag & PTCACHE_OUTDATED);

  for (ListBase *lb : {&hsys.ptcaches, &esys.ptcaches, &hair_cloth.ptcaches}) {
    QKE_ptcache_destroy_list(lb);
  }
}

TEST(PointCacheIds, FrameRangeFollowsTheOwnersTimeOffset)
{
  // The unshifted range is 1 to 250, and the offset is rounded to the nearest whole frame: 2.4
  // shifts it by 2 to 3..252, 2.6 by 3 to 4..253. With PARSLOW set the same 2.6 shifts nothing.
  struct Case {
    float sf;
    short partype;
    int start, end;
  } cases[] = {
      {0.0f, 0, 1, 250},
      {2.4f, 0, 3, 252},
      {2.6f, 0, 4, 253},
      {2.6f, PARSLOW, 1, 250},
  };
  for (const Case &c : cases) {
    PointSims s;
    s.ob.sf = c.sf;
    s.ob.partype = c.partype;
    PTCacheID pid;
    QKE_ptcache_id_for_softbody(&pid, &s.ob, &s.sb);
    Scene scene = {};
    scene.r.framelen = 0.5f;
    int start = -1, end = -1;
    float timescale = -1.0f;
    // start, end and timescale begin at -1, which no case expects, so an output left unwritten is
    // noticed. The timescale is the scene's framelen handed back.
    QKE_ptcache_frame_range(&pid, &scene, 10.0f, &start, &end, &timescale);
    EXPECT_EQ(start, c.start) << c.sf;
    EXPECT_EQ(end, c.end) << c.sf;
    EXPECT_FLOAT_EQ(timescale, 0.5f);
    /* Asking for only one end fills neither. */
    int only = -7;
    // A caller that needs the start must therefore ask for the end as well; -7 survives because
    // the null end holds back both.
    QKE_ptcache_frame_range(&pid, &scene, 10.0f, &only, nullptr, nullptr);
    EXPECT_EQ(only, -7);
  }
}

TEST(PointCacheIds, EditingAnObjectOutdatesAllButItsParticleCaches)
{
  PointSims s;
  ParticleSettings part = {};
  ParticleSystem psys = {};
  /* The particle reset may free the particles: they are the system's own block. */
  ParticleData *pa = MEM_calloc_array<ParticleData>(1, "particles");
  pa->dietime = 100.0f;
  psys.part = &part;
  psys.particles = pa;
  psys.totpart = 1;
  psys.pointcache = QKE_ptcache_create(&psys.ptcaches);
  QVI_list_push_back(&s.ob.particlesystem, &psys);
  QVI_list_push_back(&s.ob.modifiers, &s.clmd);
  PTCacheID cloth, particles;
  QKE_ptcache_id_for_cloth(&cloth, &s.ob, &s.clmd);
  QKE_ptcache_id_for_particles(&particles, &s.ob, &psys);
  for (PTCacheID *pid : {&cloth, &particles}) {
    s.state(1.0f);
    ASSERT_EQ(QKE_ptcache_write_frame(pid, 1), 1);
  }
  /* The reset frees the cloth's run-time record, so here it is a real one. */
  Cloth *record = MEM_calloc_struct<Cloth>("cloth");
  record->vertices = MEM_calloc_array<ClothVertex>(3, "clothVertex");
  record->vertex_count = 3;
  // Swapped in only after the frame was written from the member cloth, which is part of PointSims
  // and not a heap block, so it must not reach a reset that frees it.
  s.clmd.clothObject = record;
  Scene scene = {};
  EXPECT_EQ(QKE_ptcache_object_outdate_and_reset(&scene, &s.ob), 1);
  EXPECT_EQ(s.clmd.clothObject, nullptr);
  EXPECT_EQ(s.clmd.point_cache->mem_cache.first, nullptr);
  // The cloth cache ends up emptied with no outdated mark left on it, while the particle cache
  // below keeps its stored frame.
  EXPECT_FALSE(s.clmd.point_cache->flag & PTCACHE_OUTDATED);
  EXPECT_NE(psys.pointcache->mem_cache.first, nullptr);
  QKE_ptcache_destroy_list(&psys.ptcaches);
  // The reset may or may not have released the block, so it is freed here only if the system still
  // holds it.
  if (psys.particles) {
    MEM_free_block(psys.particles);
  }
}

TEST(PointCacheIds, DuplicatedObjectsBringTheirCachesToTheGivenDepth)
{
  PointSims member;
  member.ob.soft = &member.sb;
  for (int k = 0; k < 4; k++) {
    member.ob.obmat[k][k] = 1.0f;
  }
  GroupObject go = {};
  go.ob = &member.ob;
  Group group = {};
  // Group, owner and scene share layer bit 1, so a comparison between their layers cannot drop the
  // duplicate.
  group.layer = 1;
  QVI_list_push_back(&group.gobject, &go);
  Object owner = {};
  strcpy(owner.id.name, "OBOwner");
  owner.transflag = OB_DUPLIGROUP;
  owner.dup_group = &group;
  owner.lay = 1;
  for (int k = 0; k < 4; k++) {
    owner.obmat[k][k] = 1.0f;
  }
  Scene scene = {};
  scene.lay = 1;
  for (const int depth : {0, 1}) {
    ListBase ids = {nullptr, nullptr};
    QKE_ptcache_collect_ids(&ids, &owner, &scene, depth);
    // The owner has no cache of its own and the member offers just its soft body, as its cloth was
    // not put in the modifier list. The count therefore equals the depth: 0 at depth 0, 1 at depth
    // 1.
    ASSERT_EQ(QVI_list_count(&ids), depth) << depth;
    if (depth) {
      const PTCacheID *pid = static_cast<const PTCacheID *>(ids.first);
      EXPECT_EQ(pid->type, PTCACHE_TYPE_SOFTBODY);
      // The entry names the group member that owns the cache, not the object that duplicates it.
      EXPECT_EQ(pid->owner, &member.ob);
    }
    QKE_ptcache_free_ids(&ids);
  }
  /* Without a scene no duplicates are made. */
  ListBase ids = {nullptr, nullptr};
  QKE_ptcache_collect_ids(&ids, &owner, nullptr, 1);
  EXPECT_EQ(ids.first, nullptr);
}

/* Frame duplicates are the object itself at other frames: its caches count once, however deep
 * and however many frames. */
TEST(PointCacheIds, FrameDuplicatesOfTheObjectBringNoCachesAgain)
{
  PointSims sims;
  Object &ob = sims.ob;
  ob.soft = &sims.sb;
  Object parent = {};
  strcpy(parent.id.name, "OBParent");
  for (int k = 0; k < 4; k++) {
    ob.obmat[k][k] = parent.obmat[k][k] = 1.0f;
    // size has three elements, so k % 3 sends the fourth round back to index 0 instead of past the
    // end.
    ob.size[k % 3] = parent.size[k % 3] = 1.0f;
  }
  ob.parent = &parent;
  ob.transflag = OB_DUPLIFRAMES;
  ob.dupon = 1;
  Scene scene = {};
  strcpy(scene.id.name, "SCScene");
  scene.r.frs_sec = 25;
  scene.r.frs_sec_base = 1.0f;
  const struct {
    int frames, depth;
  } cases[] = {{3, 1}, {3, 2}, {10, 4}};
  // Following 10 frames at each of 4 levels would open 10 * 10 * 10 * 10 = 10000 paths, yet the
  // list must still hold only the one soft body entry.
  for (const auto &c : cases) {
    ob.dupsta = 1;
    ob.dupend = c.frames;
    ListBase ids = {nullptr, nullptr};
    QKE_ptcache_collect_ids(&ids, &ob, &scene, c.depth);
    EXPECT_EQ(QVI_list_count(&ids), 1) << c.frames << " frames, depth " << c.depth;
    QKE_ptcache_free_ids(&ids);
  }
}

}  // namespace
