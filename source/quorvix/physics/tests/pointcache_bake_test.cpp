/*
 * Checks point cache baking, quick caching, moving frames between memory and disk, and scanning
 * external cache folders, all on the one-triangle emitter. The fixture installs the hooks through
 * which a scene update reaches the particle systems, and the tests then bake or step frames and
 * look at the cache's frame list, its flags and the scene's current frame. Several tests also
 * change process-wide state such as the document path, the break flag or the background flag, and
 * put it back before they end. Disk tests work in fresh temporary folders that they remove
 * themselves.
 */
#include "physics_test_emitter.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "QKE_depsgraph.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_ptcache_bake.h"
#include "ptcache_file.h"

#include "modifier_types.h"
#include "physics_types.h"

namespace {

// Adds the hooks and settings that a bake needs to the emitter, and helpers that wrap the system's
// cache in an id and a baker.
class Baking : public Simulation {
 protected:
  void SetUp() override
  {
    Simulation::SetUp();
    /* The scene update reaches the particle systems through these two; other tests rely on the
     * remaining physics slots being empty. */
    saved_eval = QKE_object_eval_hooks;
    saved_dag = QKE_dag_hooks;
    QKE_object_eval_hooks.particle_system_update = QKE_particlesystem_update;
    QKE_dag_hooks.particle_system_enabled = QKE_particlesystem_enabled_check;
    s.scene.r.efra = 250;
    // Born at -10, the particles now live until frame 990, past the last frame of the default
    // range.
    part->lifetime = 1000.0f;
    psys->pointcache->step = 1; /* keep every frame */
  }
  void TearDown() override
  {
    /* Evaluating the scene sorted its bases into a graph. */
    if (s.scene.theDag) {
      // The graph hangs off the scene member, which does not free it. The first call frees its
      // contents, the second the graph itself.
      dag_forest_free(s.scene.theDag);
      MEM_free_block(s.scene.theDag);
      s.scene.theDag = nullptr;
    }
    // The tables are put back before the base TearDown, so the next test finds the slots as they
    // were.
    QKE_object_eval_hooks = saved_eval;
    QKE_dag_hooks = saved_dag;
    Simulation::TearDown();
  }
  QKE_ObjectEvalHooks saved_eval = {};
  QKE_DagHooks saved_dag = {};
  PTCacheID pid() const
  {
    PTCacheID id;
    QKE_ptcache_id_for_particles(&id, ob, psys);
    return id;
  }
  /* A bake of the system's cache alone. */
  PTCacheBaker baker_of(PTCacheID *id)
  {
    // Zeroed first, so no progress callback is set unless the test adds one. The baker keeps the
    // pointer to the id, which must therefore outlive it.
    PTCacheBaker baker = {};
    baker.scene = &s.scene;
    baker.bake = 1;
    baker.frame_step = 1;
    baker.pid = id;
    return baker;
  }
  // Frame numbers in the order of the cache's memory list. Frames held on disk do not appear, so
  // the result is empty after a move to disk.
  std::vector<int> cached_frames() const
  {
    std::vector<int> frames;
    for (PTCacheMem *pm = static_cast<PTCacheMem *>(psys->pointcache->mem_cache.first); pm;
         pm = pm->next) {
      frames.push_back(pm->frame);
    }
    return frames;
  }
};

// The callback here ignores its user pointer and collects into this global, so a test must clear
// it before it bakes.
std::vector<int> progress_seen;
void note_progress(void *, int progress) { progress_seen.push_back(progress); }

// A range of 250 frames advances 0.4 percent per frame, so neighbouring frames often share a whole
// percentage, yet each value may be reported once only. The current frame must be back at 1 after
// the bake.
TEST_F(Baking, ProgressRisesToAHundredWithoutRepeats)
{
  PTCacheID id = pid();
  PTCacheBaker baker = baker_of(&id);
  baker.progress_update = note_progress;
  progress_seen.clear();
  QKE_ptcache_bake(&baker);

  ASSERT_FALSE(progress_seen.empty());
  EXPECT_EQ(progress_seen.front(), 0);
  EXPECT_EQ(progress_seen.back(), 100);
  for (size_t i = 1; i < progress_seen.size(); i++) {
    EXPECT_GT(progress_seen[i], progress_seen[i - 1]);
  }
  const int flag = psys->pointcache->flag;
  EXPECT_TRUE(flag & PTCACHE_BAKED);
  EXPECT_TRUE(flag & PTCACHE_SIMULATION_VALID);
  EXPECT_FALSE(flag & PTCACHE_BAKING);
  std::vector<int> frames = cached_frames();
  ASSERT_EQ(frames.size(), 250u);
  EXPECT_EQ(frames.front(), 1);
  EXPECT_EQ(frames.back(), 250);
  EXPECT_EQ(s.scene.r.cfra, 1);
}

// From frame 1 to frame 1 the span is 0, so progress cannot come from dividing by it; the last
// report still has to be 100.
TEST_F(Baking, ARangeOfOneFrameReportsAHundred)
{
  s.scene.r.efra = 1;
  PTCacheID id = pid();
  PTCacheBaker baker = baker_of(&id);
  baker.progress_update = note_progress;
  progress_seen.clear();
  QKE_ptcache_bake(&baker);
  ASSERT_FALSE(progress_seen.empty());
  EXPECT_EQ(progress_seen.back(), 100);
}

// A range holds frames for cloth if it has a second frame or if a pre-roll leads into its first
// one. A pre-roll does not rescue a reversed range: even 10 - 3 = 7 lies past the end at 4.
// Refused ranges must leave both the flags and the current frame alone.
TEST_F(Baking, ARangeWithoutASecondFrameIsNotBakedForClothOrSoftBodies)
{
  struct Case {
    const char *what;
    int type, preroll, start, end;
    bool holds;
  };
  const Case cases[] = {
      {"cloth of one frame", PTCACHE_TYPE_CLOTH, 0, 5, 5, false},
      {"soft body of one frame", PTCACHE_TYPE_SOFTBODY, 0, 5, 5, false},
      {"reversed cloth", PTCACHE_TYPE_CLOTH, 0, 10, 4, false},
      {"reversed cloth after a pre-roll", PTCACHE_TYPE_CLOTH, 3, 10, 4, false},
      {"cloth of two frames", PTCACHE_TYPE_CLOTH, 0, 1, 2, true},
      /* Stepped into from the pre-roll, the first frame is written. */
      {"cloth of one frame after a pre-roll", PTCACHE_TYPE_CLOTH, 3, 5, 5, true},
      /* An emitter's first frame is a frame of particles. */
      {"particles of one frame", PTCACHE_TYPE_PARTICLES, 0, 5, 5, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    /* Nothing of the owner but its settings is reached before the bake is refused. */
    PointCache cache = {};
    cache.startframe = c.start;
    cache.endframe = c.end;
    ClothSimSettings sim = {};
    sim.preroll = c.preroll;
    ClothModifierData clmd = {};
    clmd.sim_parms = &sim;
    PTCacheID id = {};
    id.type = c.type;
    id.cache = &cache;
    // Only the cloth cases need an owner, since the pre-roll is read from its settings.
    id.owner_data = c.type == PTCACHE_TYPE_CLOTH ? &clmd : nullptr;
    EXPECT_EQ(QKE_ptcache_bake_range_holds_frames(&id), c.holds);
    // Ranges that hold frames stop here, because this bare id has no real simulation behind it to
    // bake.
    if (c.holds) {
      continue;
    }
    PTCacheBaker baker = baker_of(&id);
    // Differs from the start and end of the refused ranges, so a bake that moved the scene to
    // either would show.
    s.scene.r.cfra = 3;
    QKE_ptcache_bake(&baker);
    EXPECT_FALSE(cache.flag & (PTCACHE_BAKED | PTCACHE_BAKING));
    EXPECT_EQ(s.scene.r.cfra, 3);
  }
}

// Quick caching runs from the start to the current frame, not to the scene's end: steps of 3 from
// 1 to 10 give 1, 4, 7 and 10. The cache is marked as having gaps and is not baked.
TEST_F(Baking, QuickCacheStepsAndLeavesFramesSkipped)
{
  s.scene.r.cfra = 10;
  s.scene.physics_settings.quick_cache_step = 3;
  QKE_ptcache_quick_cache_scene(&s.scene);
  EXPECT_EQ(cached_frames(), (std::vector<int>{1, 4, 7, 10}));
  EXPECT_TRUE(psys->pointcache->flag & PTCACHE_FRAMES_SKIPPED);
  EXPECT_FALSE(psys->pointcache->flag & PTCACHE_BAKED);
  EXPECT_EQ(s.scene.r.cfra, 10);
}

int breaks_asked = 0;
// Requests a break the first time it is asked, and counts the calls so the test can tell that the
// bake did ask.
void break_at_once()
{
  breaks_asked++;
  QKE_globals.break_flag = 1;
}

// The range is long enough for the break to come well before its end, and the lifetime of 300000
// keeps the particles alive throughout.
TEST_F(Baking, ABreakKeepsTheFramesMadeAndMarksThemBaked)
{
  s.scene.r.efra = 200000;
  part->lifetime = 300000.0f;
  PTCacheID id = pid();
  PTCacheBaker baker = baker_of(&id);
  QKE_set_break_test_callback(break_at_once);
  QKE_ptcache_bake(&baker);
  // The callback and the flag are global; left set, they would break off later bakes in the same
  // process.
  QKE_set_break_test_callback(nullptr);
  QKE_globals.break_flag = 0;

  EXPECT_GE(breaks_asked, 1);
  std::vector<int> frames = cached_frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), 1);
  EXPECT_LT(frames.back(), 200000);
  // With the first frame at 1, a count equal to the last frame number means there are no gaps: 40
  // frames ending at 40, for instance.
  EXPECT_EQ(int(frames.size()), frames.back());
  EXPECT_TRUE(psys->pointcache->flag & PTCACHE_BAKED);
  EXPECT_TRUE(psys->pointcache->flag & PTCACHE_SIMULATION_VALID);
}

TEST_F(Baking, BackgroundBakesOnTheCallingThreadAndPrintsEachFrame)
{
  s.scene.r.efra = 3;
  PTCacheID id = pid();
  PTCacheBaker baker = baker_of(&id);
  QKE_globals.background = 1;
  testing::internal::CaptureStdout();
  QKE_ptcache_bake(&baker);
  const std::string out = testing::internal::GetCapturedStdout();
  // Cleared before the comparison, so a mismatch does not leave the process in background mode.
  QKE_globals.background = 0;
  EXPECT_EQ(out, "bake: frame 1 :: 3\nbake: frame 2 :: 3\nbake: frame 3 :: 3\n");
}

// Frames 1 to 5 go from memory to files and back. The frame list must survive the round trip, and
// no file may remain afterwards.
TEST_F(Baking, MemoryToDiskAndBackKeepsTheFramesAndLeavesNoFile)
{
  char folder[] = "/tmp/qphys_bake_XXXXXX";
  // mkdtemp writes the unique name over the trailing X characters, so folder has to be a writable
  // array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string saved_path = QKE_globals.document_path;
  const int saved_valid = QKE_globals.relbase_valid;
  snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s/doc.quorv",
           folder);
  // Makes the document count as saved, which a disk cache requires; the cache folder takes its
  // name from doc.quorv.
  QKE_globals.relbase_valid = 1;

  for (int f = 1; f <= 5; f++) {
    go_to(f);
  }
  const std::vector<int> before = cached_frames();
  ASSERT_EQ(before.size(), 5u);
  // Kept to compare with the state read back after the round trip.
  const float z5 = psys->particles[2].state.co[2];

  PTCacheID id = pid();
  // The flag states the wanted storage and is set first; the switch then moves the frames to match
  // it.
  psys->pointcache->flag |= PTCACHE_DISK_CACHE;
  QKE_ptcache_switch_storage(&id);
  EXPECT_TRUE(psys->pointcache->flag & PTCACHE_DISK_CACHE);
  EXPECT_TRUE(cached_frames().empty());
  const std::string cache_folder = std::string(folder) + "/quorvcache_doc";
  int files = 0;
  for (int f = 1; f <= 5; f++) {
    files += QKE_ptcache_frame_exists(&id, f);
  }
  EXPECT_EQ(files, 5);

  psys->pointcache->flag &= ~PTCACHE_DISK_CACHE;
  QKE_ptcache_switch_storage(&id);
  EXPECT_EQ(cached_frames(), before);
  // The existence check looks where this flag points, so it is set for a moment to look for
  // leftover files without moving any frames.
  psys->pointcache->flag |= PTCACHE_DISK_CACHE;
  files = 0;
  for (int f = 1; f <= 5; f++) {
    files += QKE_ptcache_frame_exists(&id, f);
  }
  psys->pointcache->flag &= ~PTCACHE_DISK_CACHE;
  EXPECT_EQ(files, 0);

  // Going to frame 3 first changes the particle's state, so the match at frame 5 cannot be a
  // leftover.
  go_to(3);
  go_to(5);
  EXPECT_FLOAT_EQ(psys->particles[2].state.co[2], z5);

  snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
           saved_path.c_str());
  QKE_globals.relbase_valid = saved_valid;
  // rmdir removes empty directories only, so the inner folder goes first.
  rmdir(cache_folder.c_str());
  rmdir(folder);
}

/* A plain file where the cache folder goes: no frame gets a file, so the frames stay in memory
 * and the cache stays a memory cache, baked or not. */
TEST_F(Baking, MemoryToDiskWithoutAFolderKeepsTheFramesInMemory)
{
  char folder[] = "/tmp/qphys_nodir_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string blocker = std::string(folder) + "/quorvcache_doc";
  FILE *fp = fopen(blocker.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fclose(fp);
  const std::string saved_path = QKE_globals.document_path;
  const int saved_valid = QKE_globals.relbase_valid;
  snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s/doc.quorv",
           folder);
  QKE_globals.relbase_valid = 1;

  for (int f = 1; f <= 4; f++) {
    go_to(f);
  }
  const std::vector<int> before = cached_frames();
  ASSERT_EQ(before.size(), 4u);
  PTCacheID id = pid();
  // The second pass repeats the failed move with the cache marked baked. The disk flag is set
  // again each time because a failed switch clears it.
  for (const bool baked : {false, true}) {
    SCOPED_TRACE(baked ? "baked" : "not baked");
    if (baked) {
      psys->pointcache->flag |= PTCACHE_BAKED;
    }
    psys->pointcache->flag |= PTCACHE_DISK_CACHE;
    QKE_ptcache_switch_storage(&id);
    EXPECT_FALSE(psys->pointcache->flag & PTCACHE_DISK_CACHE);
    EXPECT_EQ(cached_frames(), before);
    // rfind with position 0 tests for a prefix: it returns 0 only if the text starts with it.
    EXPECT_EQ(std::string(psys->pointcache->info).rfind("4 frames in memory", 0), 0u)
        << psys->pointcache->info;
  }
  psys->pointcache->flag &= ~PTCACHE_BAKED;

  snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
           saved_path.c_str());
  QKE_globals.relbase_valid = saved_valid;
  unlink(blocker.c_str());
  rmdir(folder);
}

// With no saved document there is no place for the files, so the switch clears the disk flag and
// the one frame stays in memory.
TEST_F(Baking, DiskCacheOfAnUnsavedDocumentIsRefused)
{
  const int saved_valid = QKE_globals.relbase_valid;
  QKE_globals.relbase_valid = 0;
  go_to(1);
  PTCacheID id = pid();
  psys->pointcache->flag |= PTCACHE_DISK_CACHE;
  QKE_ptcache_switch_storage(&id);
  EXPECT_FALSE(psys->pointcache->flag & PTCACHE_DISK_CACHE);
  EXPECT_EQ(cached_frames().size(), 1u);
  QKE_globals.relbase_valid = saved_valid;
}

// The frame range comes from the file names and the point count from the file size: three zeroed
// records make 3 points. Eight files at frames 5, 10 and so on up to 40 must give the range 5 to
// 40.
TEST_F(Baking, ScanningAnExternalFolderFindsItsFramesAndPoints)
{
  char folder[] = "/tmp/qphys_ext_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::vector<std::string> files;
  // Writes a file of the given number of empty records and notes its path for removal. An ASSERT
  // in here leaves just the lambda, not the test.
  auto make = [&](const char *name, int records) {
    const std::string path = std::string(folder) + "/" + name;
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    const std::vector<char> bytes(
        size_t(records * ptcache_legacy_record_size(PTCACHE_TYPE_PARTICLES)), 0);
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    files.push_back(path);
  };
  char name[64];
  for (int f = 5; f <= 40; f += 5) {
    snprintf(name, sizeof(name), "ext_%06d_00.qphys", f);
    make(name, 3);
  }
  // Decoys that must be passed over. The frame numbers 2 and 1 would lower the start below 5, and
  // nine records would show up as a wrong point count.
  make("ext_000002_01.qphys", 9);   /* another index */
  make("other_000001_00.qphys", 9); /* another cache */
  make("ext_00001x_00.qphys", 9);   /* not a frame number */

  PointCache *cache = psys->pointcache;
  cache->flag |= PTCACHE_EXTERNAL;
  snprintf(cache->path, sizeof(cache->path), "%s", folder);
  snprintf(cache->name, sizeof(cache->name), "ext");
  cache->index = 0;
  cache->flag |= PTCACHE_BAKED; /* as the caller marks it */
  PTCacheID id = pid();
  QKE_ptcache_scan_external(&id);
  EXPECT_EQ(cache->startframe, 5);
  EXPECT_EQ(cache->endframe, 40);
  EXPECT_EQ(cache->totpoint, 3);
  EXPECT_TRUE(cache->flag & PTCACHE_BAKED);

  for (const std::string &f : files) {
    unlink(f.c_str());
  }
  rmdir(folder);
}

// The baked mark set by the caller must be taken back when the folder is missing, when it has no
// files under the cache's name, or when the frames found hold no points.
TEST_F(Baking, AnExternalCacheWithNothingToReadIsNotBaked)
{
  char folder[] = "/tmp/qphys_ext_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string missing = std::string(folder) + "/missing";
  const std::string empty_frame = std::string(folder) + "/ext_000001_00.qphys";
  FILE *fp = fopen(empty_frame.c_str(), "wb"); /* a frame of no points */
  ASSERT_NE(fp, nullptr);
  fclose(fp);
  struct Case {
    const char *what, *path, *name;
  };
  const Case cases[] = {
      {"missing folder", missing.c_str(), "ext"},
      {"folder without the cache's files", folder, "other"},
      {"frames without points", folder, "ext"},
  };
  PointCache *cache = psys->pointcache;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both flags are set anew for each case, because the scan of the case before has cleared the
    // baked one.
    cache->flag |= PTCACHE_EXTERNAL | PTCACHE_BAKED;
    snprintf(cache->path, sizeof(cache->path), "%s", c.path);
    snprintf(cache->name, sizeof(cache->name), "%s", c.name);
    cache->index = 0;
    PTCacheID id = pid();
    QKE_ptcache_scan_external(&id);
    EXPECT_FALSE(cache->flag & PTCACHE_BAKED);
  }
  unlink(empty_frame.c_str());
  rmdir(folder);
}

}  // namespace
