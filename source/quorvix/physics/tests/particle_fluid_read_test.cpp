/* Fluid-solver particle files read back into a particle system. */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_particle_fluid_read.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"
#include "physics_test_emitter.h"
#include "physics_test_scene.h"

namespace fs = std::filesystem;

namespace {

// One particle as it lies in the file: a 4-byte type and seven floats, 32 bytes without padding,
// so that a record can be written as a single block.
struct FluidRecord {
  int32_t type;
  float size, co[3], vel[3];
};

class FluidParticles : public ::testing::Test {
 protected:
  fs::path root;
  TestScene s;
  TestObject o;
  FluidsimModifierData fmd = {};
  FluidsimSettings fss = {};
  ParticleSettings part = {};
  ParticleSystem psys = {};
  float frand[1024] = {};
  ParticleSimContext sim = {};

  void SetUp() override
  {
    // The process id keeps test processes that run at the same time out of each other's files.
    root = fs::temp_directory_path() / ("qphys_fluid_" + std::to_string(getpid()));
    fs::create_directories(root);
    fmd.modifier.type = MODIFIER_TYPE_FLUIDSIM;
    fmd.fss = &fss;
    // The path is a prefix and not a folder: the file name is appended straight after "run_".
    snprintf(fss.surfdataPath, sizeof(fss.surfdataPath), "%s/run_", root.c_str());
    // Bit 2 matches the default type of the records below. Types that do not share it, such as 4
    // or 4 | 8, are rejected.
    fss.typeFlags = 2;
    QVI_list_push_back(&o.ob.modifiers, &fmd.modifier);
    part.type = PART_FLUID;
    // A full display share, so that the counts are not cut unless a test asks for it.
    part.disp = 100;
    part.timetweak = 1.0f;
    psys.part = &part;
    psys.frand = frand;
    s.scene.r.cfra = 5;
    s.scene.r.efra = 80;
    sim = {&s.scene, &o.ob, &psys, nullptr, nullptr};
  }
  void TearDown() override
  {
    QKE_particle_free_particles(&psys);
    // This flag is global and would carry over into later tests. It is reset here because this
    // also runs when an assertion ends a test early.
    QKE_globals.rendering = 0;
    fs::remove_all(root);
  }
  /* The solver's file of frame (0-based) with count given apart from the records written. */
  void write(int frame, int32_t count, const std::vector<FluidRecord> &records)
  {
    char name[64];
    snprintf(name, sizeof(name), "run_fluidsurface_particles_%04d.gz", frame);
    gzFile gz = gzopen((root / name).c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, &count, sizeof(count));
    for (const FluidRecord &r : records) {
      gzwrite(gz, &r, sizeof(r));
    }
    gzclose(gz);
  }
  static std::vector<FluidRecord> records(int n, int type = 2)
  {
    std::vector<FluidRecord> out;
    for (int i = 0; i < n; i++) {
      // Sizes are written as 10, 20, 30 and are expected back as 1, 2, 3. The index also goes into
      // the position and velocity, which shows which record ended up in which particle.
      out.push_back(FluidRecord{type, 10.0f * float(i + 1), {float(i), 1, 2}, {0, 0, float(-i)}});
    }
    return out;
  }
};

}  // namespace

TEST_F(FluidParticles, TheFramesFileFillsTheSystemWithSizesReadOverTen)
{
  // Scene frame 5 belongs to file number 4, as the files count from 0.
  write(4, 3, records(3));
  readFsPartData(&sim);
  ASSERT_EQ(psys.totpart, 3);
  EXPECT_EQ(part.totpart, 3);
  EXPECT_EQ(part.sta, 1.0f);
  EXPECT_EQ(part.end, 1.0f);
  // One more than the scene's end frame, 80.
  EXPECT_EQ(part.lifetime, 81.0f);
  for (int i = 0; i < 3; i++) {
    const ParticleData &pa = psys.particles[i];
    EXPECT_FLOAT_EQ(pa.size, float(i + 1));
    EXPECT_EQ(pa.state.co[0], float(i));
    EXPECT_EQ(pa.state.vel[2], float(-i));
    EXPECT_EQ(pa.state.rot[0], 1.0f);
    EXPECT_EQ(pa.alive, PARS_ALIVE);
  }
}

TEST_F(FluidParticles, AMissingOrBadFileLeavesTheSystemEmpty)
{
  // Fill the system first, so that the next read has particles to throw away.
  write(4, 2, records(2));
  readFsPartData(&sim);
  ASSERT_EQ(psys.totpart, 2);
  struct Case {
    const char *what;
    int32_t count;
    int written;
  } cases[] = {{"missing", 0, -1}, {"negative count", -5, 2}, {"truncated", 4, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    s.scene.r.cfra = 9;
    if (c.written >= 0) {
      write(8, c.count, records(c.written));
    }
    readFsPartData(&sim);
    EXPECT_EQ(psys.totpart, 0);
    EXPECT_EQ(psys.particles, nullptr);
    // Clears the way for the next case; removing a file that does not exist is no error.
    fs::remove(root / "run_fluidsurface_particles_0008.gz");
  }
}

TEST_F(FluidParticles, ACountTheFileDoesNotHoldAllocatesNothing)
{
  /* Two million particles claimed by a file of two would size and initialise a system of
   * hundreds of megabytes before the reading fails. */
  write(4, 2000000, records(2));
  const size_t before = MEM_bytes_in_use();
  // The peak starts again from the present use, so the check at the end sees what this read
  // allocates. It may add up to 1 MiB.
  MEM_reset_peak_bytes();
  testing::internal::CaptureStderr();
  readFsPartData(&sim);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("run_fluidsurface_particles_0004.gz: fluid particle file holds fewer than "
                      "its 2000000 particles"),
            std::string::npos)
      << said;
  EXPECT_EQ(psys.totpart, 0);
  EXPECT_EQ(psys.particles, nullptr);
  EXPECT_LT(MEM_peak_bytes(), before + (size_t(1) << 20));
}

TEST_F(FluidParticles, TheViewportReadsItsDisplayShareRenderingReadsAll)
{
  write(4, 4, records(4));
  // Half of four records leaves two, and they are the first two of the file. The render read below
  // returns all four with the same setting.
  part.disp = 50;
  readFsPartData(&sim);
  ASSERT_EQ(psys.totpart, 2);
  EXPECT_EQ(psys.particles[1].state.co[0], 1.0f);
  QKE_globals.rendering = 1;
  readFsPartData(&sim);
  EXPECT_EQ(psys.totpart, 4);
}

TEST_F(FluidParticles, RejectedTypesArePackedOut)
{
  std::vector<FluidRecord> recs = records(4);
  // Records 0 and 2 drop out; 1 and 3 move up to slots 0 and 1, leaving no gaps.
  recs[0].type = 4;
  recs[2].type = 4 | 8;
  write(4, 4, recs);
  readFsPartData(&sim);
  ASSERT_EQ(psys.totpart, 2);
  EXPECT_EQ(psys.particles[0].state.co[0], 1.0f);
  EXPECT_EQ(psys.particles[1].state.co[0], 3.0f);
}

TEST_F(FluidParticles, WithoutAFluidModifierNothingIsRead)
{
  // The file is valid, so an empty result can only come from the missing modifier.
  write(4, 1, records(1));
  o.ob.modifiers = {};
  readFsPartData(&sim);
  EXPECT_EQ(psys.totpart, 0);
}

/* The driver reads a fluid-solver system's particles at every frame. */
class FluidDriver : public Simulation {};

TEST_F(FluidDriver, EachFrameReadsItsOwnFile)
{
  const fs::path root = fs::temp_directory_path() / ("qphys_fluid_drv_" + std::to_string(getpid()));
  fs::create_directories(root);
  FluidsimSettings fss = {};
  snprintf(fss.surfdataPath, sizeof(fss.surfdataPath), "%s/", root.c_str());
  fss.typeFlags = 2;
  FluidsimModifierData fmd = {};
  fmd.modifier.type = MODIFIER_TYPE_FLUIDSIM;
  fmd.fss = &fss;
  QVI_list_push_front(&ob->modifiers, &fmd.modifier);
  // The modifier lives on this function's stack but is linked into the fixture's object. The
  // destructor unlinks it even when an assertion returns early, and as the guard is declared after
  // the modifier and its settings, it runs before they are gone.
  struct Unlink {
    Object *ob;
    ModifierData *md;
    fs::path root;
    ~Unlink()
    {
      QVI_list_unlink(&ob->modifiers, md);
      fs::remove_all(root);
    }
  } unlink{ob, &fmd.modifier, root};
  part->type = PART_FLUID;
  part->disp = 100;
  // File 1 holds one particle and file 2 two, each with the file number as x and its own index as
  // y, so both the count and the positions tell which file was read.
  for (int frame : {1, 2}) {
    char name[64];
    snprintf(name, sizeof(name), "fluidsurface_particles_%04d.gz", frame);
    gzFile gz = gzopen((root / name).c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    const int32_t count = frame;
    gzwrite(gz, &count, sizeof(count));
    for (int i = 0; i < count; i++) {
      const FluidRecord r = {2, 1.0f, {float(frame), float(i), 0}, {0, 0, 0}};
      gzwrite(gz, &r, sizeof(r));
    }
    gzclose(gz);
  }
  go_to(2);
  ASSERT_EQ(psys->totpart, 1);
  EXPECT_EQ(psys->particles[0].state.co[0], 1.0f);
  go_to(3);
  ASSERT_EQ(psys->totpart, 2);
  EXPECT_EQ(psys->particles[1].state.co[1], 1.0f);
  // Frame 7 would need file 6, which was not written, so the particles of the previous frame must
  // go.
  go_to(7);
  EXPECT_EQ(psys->totpart, 0);
}
