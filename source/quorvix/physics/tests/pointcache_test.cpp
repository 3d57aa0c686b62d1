/*
 * Checks the point cache with its frames held in memory: which frames a write keeps, what a read
 * gives between and after them, the info text, clearing, resetting and duplicating. Many tests
 * build a ParticleFixture, call write() for some frames so that positions equal frame numbers,
 * then compare stored_frames() or read back through the same pid. Frames have to be written in
 * rising order, because one that is not newer than the last is not stored. The soft body test
 * compares storing on one thread with storing on four.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "ptcache_file.h"

namespace {

/* An object with one particle system of n particles, its cache in memory. */
struct ParticleFixture {
  // The members refer to each other: psys points at part, the object's list holds psys, and pid is
  // built from ob and psys. A copy would still point into the fixture it came from, so use it
  // where it was made.
  Object ob = {};
  ParticleSystem psys = {};
  ParticleSettings part = {};
  PTCacheID pid = {};

  explicit ParticleFixture(int n, float born = 0.0f, float dies = 1000.0f)
  {
    strcpy(ob.id.name, "OBEmitter");
    part.rotmode = PART_ROT_VEL;
    part.avemode = PART_AVE_SPIN;
    psys.part = &part;
    psys.totpart = n;
    // The array starts zeroed, so only the lifespan and the rotation need setting. The rotation
    // becomes (1, 0, 0, 0), the identity quaternion, because an all-zero one is no rotation.
    psys.particles = MEM_calloc_array<ParticleData>(size_t(n), "test particles");
    for (int p = 0; p < n; p++) {
      psys.particles[p].time = born;
      psys.particles[p].dietime = dies;
      psys.particles[p].lifetime = dies - born;
      psys.particles[p].state.rot[0] = 1.0f;
    }
    psys.pointcache = QKE_ptcache_create(&psys.ptcaches);
    QVI_list_push_back(&ob.particlesystem, &psys);
    QKE_ptcache_id_for_particles(&pid, &ob, &psys);
  }
  ~ParticleFixture()
  {
    // Only what hangs from the members is freed. The particlesystem list is left alone, as its one
    // node is psys itself, a member of this struct.
    QKE_ptcache_destroy_list(&psys.ptcaches);
    MEM_free_block(psys.particles);
    QVI_list_free_links(&ob.pc_ids);
  }
  /* Positions particle p at x = value along X at the given frame. */
  void place(float value, float frame)
  {
    // Particles stand one unit apart, so a position tells both value and index: with value 10,
    // particle 1 is at x = 11. The last step runs from frame - 1 to frame, which matters to the
    // test of particles born during it.
    for (int p = 0; p < psys.totpart; p++) {
      ParticleKey &k = psys.particles[p].state;
      k.co[0] = value + float(p);
      k.co[1] = k.co[2] = 0.0f;
      k.vel[0] = k.vel[1] = k.vel[2] = 0.0f;
      k.time = frame;
      psys.particles[p].prev_state.time = frame - 1.0f;
    }
  }
  // The frame number doubles as the position, so a later read shows which frame it came from. A
  // failing ASSERT_EQ leaves only this helper and the test runs on, hence the frame in the
  // message.
  void write(int frame)
  {
    place(float(frame), float(frame));
    ASSERT_EQ(QKE_ptcache_write_frame(&pid, frame), 1) << frame;
  }
  std::vector<int> stored_frames() const
  {
    std::vector<int> out;
    for (auto *pm = static_cast<PTCacheMem *>(psys.pointcache->mem_cache.first); pm; pm = pm->next) {
      out.push_back(pm->frame);
    }
    return out;
  }
};

// Kept frames lie 10 apart, counted from the first. Another frame lasts only while it is the
// newest: 29 is replaced when 30 is written, and 30 stays because nothing follows it.
TEST(PointCacheMemory, ThinningKeepsOneFramePerStepAndTheNewest)
{
  ParticleFixture f(3);
  for (int frame = 1; frame <= 30; frame++) {
    f.write(frame);
  }
  EXPECT_EQ(f.stored_frames(), (std::vector<int>{1, 11, 21, 30}));
}

TEST(PointCacheMemory, WritingAFrameNotNewerStoresNothing)
{
  ParticleFixture f(2);
  f.write(1);
  f.write(5);
  f.place(0.0f, 3.0f);
  // The result is 1 even though frame 3 is passed over, so a caller cannot tell from it that
  // nothing was stored.
  EXPECT_EQ(QKE_ptcache_write_frame(&f.pid, 3), 1);
  EXPECT_EQ(f.stored_frames(), (std::vector<int>{1, 5}));
}

TEST(PointCacheMemory, ReadExactInterpolatedAndOlder)
{
  ParticleFixture f(2);
  // Steps count from the start frame, so 10 and 20 stay and give a pair to interpolate between.
  f.psys.pointcache->startframe = 10;
  for (int frame = 10; frame <= 20; frame++) {
    f.write(frame);
  }
  ASSERT_EQ(f.stored_frames(), (std::vector<int>{10, 20}));
  // Moves the live particles away from every stored position, so a read that reports success
  // without loading anything is caught.
  f.place(-100.0f, 0.0f);
  EXPECT_EQ(QKE_ptcache_read_frame(&f.pid, 10.0f, 25.0f), PTCACHE_READ_EXACT);
  EXPECT_FLOAT_EQ(f.psys.particles[1].state.co[0], 11.0f);

  /* Still velocities: the Hermite curve is P1 + (P2 - P1)(3t^2 - 2t^3) at t 0.25. */
  EXPECT_EQ(QKE_ptcache_read_frame(&f.pid, 12.5f, 25.0f), PTCACHE_READ_INTERPOLATED);
  // t is (12.5 - 10) / (20 - 10), and h is 0.1875 - 0.03125 = 0.15625. Particle 0 therefore lands
  // at 11.5625, where a straight line would give 12.5.
  const float t = 0.25f, h = 3 * t * t - 2 * t * t * t;
  EXPECT_NEAR(f.psys.particles[0].state.co[0], 10.0f + 10.0f * h, 1e-4);
  EXPECT_FLOAT_EQ(f.psys.particles[0].state.time, 12.5f);
}

TEST(PointCacheMemory, ReadAfterTheNewestContinuesFromIt)
{
  struct Case {
    int simframe;
    float frame;
    int result;
    int simframe_after;
  };
  const Case cases[] = {
      {5, 10.5f, PTCACHE_READ_OLD, 10}, /* continue from 10 */
      {10, 10.5f, 0, 10},               /* already ran past it */
      {0, 5.0f, 0, 0},                  /* before the first stored frame */
  };
  for (const Case &c : cases) {
    // Each row needs a new cache, since a read may change simframe. At 10.5 only frame 10 is there
    // to go back to: from simframe 5 it is loaded and simframe becomes 10, while from simframe 10
    // the live state is left as it is.
    ParticleFixture f(2);
    f.psys.pointcache->startframe = 10;
    f.write(10);
    f.psys.pointcache->simframe = c.simframe;
    EXPECT_EQ(QKE_ptcache_read_frame(&f.pid, c.frame, 25.0f), c.result) << c.frame;
    EXPECT_EQ(f.psys.pointcache->simframe, c.simframe_after) << c.frame;
  }
}

TEST(PointCacheMemory, SkippedFramesShowInTheInfo)
{
  ParticleFixture f(1);
  f.psys.pointcache->startframe = 5;
  f.write(5);
  EXPECT_EQ(f.psys.pointcache->last_exact, 5);
  // Frame 6 was never written, so the cache counts as exact only up to 5, and last_exact must not
  // move on to 7.
  f.write(7);
  EXPECT_TRUE(f.psys.pointcache->flag & PTCACHE_FRAMES_SKIPPED);
  EXPECT_EQ(f.psys.pointcache->last_exact, 5);
  const std::string info = f.psys.pointcache->info;
  EXPECT_NE(info.find(", not exact since frame 5."), std::string::npos) << info;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(info.rfind("2 frames in memory (", 0), 0u) << info;
}

TEST(PointCacheMemory, SizeTextUnits)
{
  struct Case {
    size_t bytes;
    const char *text;
  };
  // The unit changes above 1024 kb, not at it: 1048576 bytes still read as 1024.0 kb, and 2097152
  // as 2.0 Mb.
  const Case cases[] = {{2097152, "1 frames in memory (2.0 Mb)."},
                        {1048576, "1 frames in memory (1024.0 kb)."}};
  for (const Case &c : cases) {
    ParticleFixture f(1);
    // Built by hand to reach an exact size. Bit 1 of data_types (0x02) marks data[1] as filled.
    // Once on mem_cache, the frame is left for the fixture to free with the cache.
    PTCacheMem *pm = MEM_calloc_struct<PTCacheMem>("Pointcache mem");
    pm->data[1] = MEM_alloc_block_zeroed(c.bytes, "PTCache Data");
    pm->data_types = 0x02;
    QVI_list_push_back(&f.psys.pointcache->mem_cache, pm);
    QKE_ptcache_refresh_info(&f.pid);
    EXPECT_STREQ(f.psys.pointcache->info, c.text);
  }
}

TEST(PointCacheMemory, AFrameStoredInRangesOnWorkersHoldsTheBytesOfOneStoredInOrder)
{
  // With 64 points to a range, 1024 points make 16 ranges, 1000 make 15 and a last one of 40, and
  // 40 stay below a single range.
  const struct {
    const char *name;
    int points, grain;
  } rows[] = {
      {"whole ranges", 1024, 64},
      {"a shorter last range", 1000, 64},
      {"fewer points than one range", 40, 64},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Indexed by [more than one thread][velocity], so frames[0] is the single-threaded result the
    // other is held against.
    std::vector<float> frames[2][2];
    for (int threads : {1, 4}) {
      SoftBody *sb = QKE_softbody_new(nullptr);
      sb->totpoint = row.points;
      sb->bpoint = MEM_calloc_array<BodyPoint>(size_t(row.points), "test body points");
      for (int a = 0; a < row.points; a++) {
        for (int k = 0; k < 3; k++) {
          // No two points share values, so a range copied to the wrong place shows: point 3 has
          // pos 3, 3.25, 3.5 and vec -3, -3.5, -4.
          sb->bpoint[a].pos[k] = float(a) + 0.25f * float(k);
          sb->bpoint[a].vec[k] = -float(a) - 0.5f * float(k);
        }
      }
      Object ob = {};
      PTCacheID pid;
      QKE_ptcache_id_for_softbody(&pid, &ob, sb);
      // Set after the id is filled in, because pid is uninitialised until then.
      pid.store_threads = threads;
      pid.store_grain = row.grain;
      ASSERT_EQ(QKE_ptcache_write_frame(&pid, sb->pointcache->startframe), 1);
      const PTCacheMem *pm = static_cast<const PTCacheMem *>(sb->pointcache->mem_cache.last);
      ASSERT_NE(pm, nullptr);
      ASSERT_EQ(pm->totpoint, row.points);
      for (int slot : {PTCACHE_DATA_LOCATION, PTCACHE_DATA_VELOCITY}) {
        const float *data = static_cast<const float *>(pm->data[slot]);
        // Copied out because the cached frame goes away with the soft body below.
        frames[threads > 1][slot == PTCACHE_DATA_VELOCITY].assign(data, data + 3 * row.points);
      }
      // Two equal frames could both be incomplete, so the last number is checked by itself: the
      // index plus 2 * 0.25.
      EXPECT_EQ(frames[threads > 1][0][3 * (row.points - 1) + 2], float(row.points - 1) + 0.5f);
      QKE_softbody_free(sb);
    }
    EXPECT_EQ(frames[1][0], frames[0][0]);
    EXPECT_EQ(frames[1][1], frames[0][1]);
  }
}

// For a life from 50 to 80 and a step of 10, frames 40 to 90 are stored with both ends included;
// 39 and 91 give 0.
TEST(PointCacheParticles, StoredWithinOneStepOfLife)
{
  ParticleFixture f(1, 50.0f, 80.0f);
  PTCacheRecord rec = {};
  void *cells[8] = {&rec.index, rec.co, rec.vel, nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(f.pid.store_point(0, &f.psys, cells, 39), 0);
  EXPECT_NE(f.pid.store_point(0, &f.psys, cells, 40), 0);
  EXPECT_NE(f.pid.store_point(0, &f.psys, cells, 90), 0);
  EXPECT_EQ(f.pid.store_point(0, &f.psys, cells, 91), 0);
}

// Bit n of the mask stands for slot n. 0x07 is index, location and velocity; PART_ROT_DYN adds bit
// 3, a non-zero avefac bits 3 and 4, and boids bits 3, 4 and 7.
TEST(PointCacheParticles, SlotMasksFromSettings)
{
  struct Case {
    short phystype;
    int flag;
    unsigned int mask;
  };
  const Case cases[] = {{PART_PHYS_NEWTON, 0, 0x07},
                        {PART_PHYS_NEWTON, PART_ROT_DYN, 0x0F},
                        {PART_PHYS_BOIDS, 0, 0x9F}};
  for (const Case &c : cases) {
    ParticleFixture f(1);
    f.part.phystype = c.phystype;
    f.part.flag = c.flag;
    EXPECT_EQ(QKE_ptcache_particle_data_types(&f.psys), c.mask);
  }
  ParticleFixture spin(1);
  spin.part.avefac = 0.5f;
  EXPECT_EQ(QKE_ptcache_particle_data_types(&spin.psys), 0x1Fu);
}

TEST(PointCacheParticles, BornDuringTheLastStepIsAddedToTheKeptFrame)
{
  /* Frames 41 and 45 stored; writing 46 replaces 45 and adds newborns to 41. */
  ParticleFixture f(2, 0.0f, 1000.0f);
  f.psys.pointcache->startframe = 41;
  // Birth at 45.5 falls between prev_state.time 45 and state.time 46 of the last write, which
  // makes particle 1 a newborn of that step.
  f.psys.particles[1].time = 45.5f;
  f.psys.particles[1].dietime = 1000.0f;
  f.write(41);
  f.write(45);
  ASSERT_EQ(f.stored_frames(), (std::vector<int>{41, 45}));
  f.place(46.0f, 46.0f);
  f.psys.particles[1].prev_state.time = 45.0f;
  f.psys.particles[1].state.time = 46.0f;
  ASSERT_EQ(QKE_ptcache_write_frame(&f.pid, 46), 1);
  EXPECT_EQ(f.stored_frames(), (std::vector<int>{41, 46}));
  PTCacheMem *first = static_cast<PTCacheMem *>(f.psys.pointcache->mem_cache.first);
  ASSERT_TRUE(QKE_ptcache_mem_seek(first, 1));
  float co[3];
  memcpy(co, first->cur[PTCACHE_DATA_LOCATION], sizeof(co));
  // 47 is 46 + 1, the position at frame 46. Particle 1 stood at 42 when frame 41 was written, so
  // the value can only come from the later write.
  EXPECT_FLOAT_EQ(co[0], 47.0f);
}

TEST(PointCacheReset, BakedFramesStayAndModeZeroMarksOutdated)
{
  for (const bool baked : {false, true}) {
    ParticleFixture f(1);
    f.write(1);
    f.write(11);
    f.write(21);
    if (baked) {
      f.psys.pointcache->flag |= PTCACHE_BAKED;
    }
    // Clearing after frame 1 drops 11 and 21 and keeps 1 itself, unless the cache is baked.
    QKE_ptcache_clear(&f.pid, PTCACHE_CLEAR_AFTER, 1);
    EXPECT_EQ(f.stored_frames().size(), baked ? 3u : 1u);
    // This reset marks the cache outdated in both cases, but returns 1 only when it is not baked.
    // The second reset then takes the mark away, and deletes frames only from the unbaked cache.
    EXPECT_EQ(QKE_ptcache_reset(nullptr, &f.pid, PTCACHE_RESET_DEPSGRAPH), baked ? 0 : 1);
    EXPECT_TRUE(f.psys.pointcache->flag & PTCACHE_OUTDATED);
    EXPECT_EQ(QKE_ptcache_reset(nullptr, &f.pid, PTCACHE_RESET_OUTDATED), 1);
    EXPECT_EQ(f.stored_frames().empty(), !baked);
    EXPECT_FALSE(f.psys.pointcache->flag & PTCACHE_OUTDATED);
  }
}

// A duplicate keeps the name but neither flags nor frames, so it does not pass for baked or
// disk-cached although its source is both. It sits in a list of its own, which the test has to
// destroy.
TEST(PointCacheLists, DuplicateIsAnEmptyMemoryCache)
{
  ParticleFixture f(1);
  f.write(1);
  f.psys.pointcache->flag |= PTCACHE_BAKED | PTCACHE_DISK_CACHE;
  strcpy(f.psys.pointcache->name, "keep");
  ListBase copy = {};
  PointCache *c = QKE_ptcache_duplicate_list(&copy, &f.psys.ptcaches);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->flag, 0);
  EXPECT_EQ(c->mem_cache.first, nullptr);
  EXPECT_STREQ(c->name, "keep");
  QKE_ptcache_destroy_list(&copy);
}

}  // namespace
