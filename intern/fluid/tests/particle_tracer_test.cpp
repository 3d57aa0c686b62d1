/* The tracer's particle files: their layout in world units, removed particles left out, empty
 * files, when they are written; and the removal of marked particles. */
#include "fluid_testing.h"
#include "scene/particle_tracer.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ParticleFiles : testing::Test {
  fs::path folder;
  ParticleTracer tracer;
  void SetUp() override
  {
    // The process id keeps test runs that happen at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("lbx_particles_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The lattice from 0 to 10 is mapped to x 1..2, y 0..1 and z 0..2: factors of 0.1, 0.1 and
    // 0.2, with an offset in x only.
    tracer.setLatticeStart(lbxVec3f(0.0f));
    tracer.setLatticeEnd(lbxVec3f(10.0f));
    tracer.setWorldStart(lbxVec3f(1.0f, 0.0f, 0.0f));
    tracer.setWorldEnd(lbxVec3f(2.0f, 1.0f, 2.0f));
    tracer.mDumpParts = 1;
  }
  void TearDown() override { fs::remove_all(folder); }
  // Asks for a dump of frame 3 and returns the path the file would have. The path comes back even
  // if nothing was written, so that a test can check for its absence.
  std::string dump(int type = 1)
  {
    char frame[] = "0003";
    tracer.notifyOfDump(type, 3, frame, (folder / "fluidsurface").string(), 0.0);
    return (folder / "fluidsurface_particles_0003.gz").string();
  }
  static std::vector<unsigned char> contents(const std::string &path)
  {
    std::vector<unsigned char> bytes;
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz) {
      // An unreadable file gives no bytes, which differs from a file without particles: that one
      // has four.
      return bytes;
    }
    unsigned char buffer[256];
    int n;
    // gzread returns 0 at the end and -1 on an error, and both end the loop.
    while ((n = gzread(gz, buffer, sizeof(buffer))) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    gzclose(gz);
    return bytes;
  }
};

}  // namespace

TEST_F(ParticleFiles, EntriesInWorldUnits)
{
  tracer.addParticle(5.0f, 5.0f, 5.0f);
  tracer.lastParticle().mVel = lbxVec3f(1.0f, 2.0f, 3.0f);
  tracer.lastParticle().mStatus = 4 | 0x100;
  tracer.addParticle(1.0f, 1.0f, 1.0f);
  // The mark counts even with other status bits set beside it.
  tracer.lastParticle().mStatus = 2 | PART_REMOVED;
  const std::vector<unsigned char> bytes = contents(dump());
  // A count of four bytes, then per particle the status, the size, three floats of position and
  // three of velocity: 4 + 4 + 12 + 12 = 32.
  ASSERT_EQ(bytes.size(), 4u + 32u) << "one 32-byte entry; the removed one is left out";
  int count, status;
  float values[7];
  std::memcpy(&count, bytes.data(), 4);
  std::memcpy(&status, bytes.data() + 4, 4);
  std::memcpy(values, bytes.data() + 8, sizeof(values));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(status, 4 | 0x100);
  EXPECT_FLOAT_EQ(values[0], 1.0f) << "size";
  // x is 1 + 5 x 0.1 = 1.5, and z is 5 x 0.2 = 1.
  EXPECT_FLOAT_EQ(values[1], 1.5f);
  EXPECT_FLOAT_EQ(values[2], 0.5f);
  EXPECT_FLOAT_EQ(values[3], 1.0f);
  EXPECT_FLOAT_EQ(values[4], 0.1f) << "velocities are scaled, not moved";
  // Each axis has its own factor: 2 x 0.1 = 0.2 in y, 3 x 0.2 = 0.6 in z.
  EXPECT_FLOAT_EQ(values[5], 0.2f);
  EXPECT_FLOAT_EQ(values[6], 0.6f);
}

TEST_F(ParticleFiles, WhenFilesAreWritten)
{
  // Without particles a file is still written, holding just a count of zero.
  EXPECT_EQ(contents(dump()), (std::vector<unsigned char>{0, 0, 0, 0})) << "no particles";
  // Every dump uses the same file name, so the file just written has to go before its absence can
  // be tested.
  fs::remove_all(folder);
  fs::create_directories(folder);
  EXPECT_FALSE(fs::exists(dump(0))) << "only the file output's frames";
  tracer.mDumpParts = 0;
  EXPECT_FALSE(fs::exists(dump())) << "only with dumping on";
  tracer.mDumpParts = 1;
  fs::remove_all(folder);
  dump(); /* a folder that is gone: skipped */
  EXPECT_FALSE(fs::exists(folder));
}

// Neighbouring marks catch a loop that steps past the particle which has just moved into a freed
// place, and the marks at the end catch one that runs on beyond the shortened list.
TEST(ParticleTracer, CleanupRemovesEveryMarkedParticle)
{
  ParticleTracer tracer;
  for (int i = 0; i < 6; i++) {
    tracer.addParticle(float(i), 0.0f, 0.0f);
    /* two in a row in the middle and two at the end */
    if (i == 1 || i == 2 || i == 4 || i == 5) {
      tracer.lastParticle().mStatus = PART_REMOVED;
    }
  }
  // Noted before the cleanup, since positions in the list change and only the identifiers still
  // tell which particles survived. Their order is kept.
  const int kept0 = tracer.mParts[0].mId, kept3 = tracer.mParts[3].mId;
  tracer.cleanup();
  ASSERT_EQ(tracer.particleCount(), 2);
  EXPECT_EQ(tracer.mParts[0].mId, kept0);
  EXPECT_EQ(tracer.mParts[1].mId, kept3);
  EXPECT_GE(kept0, 1) << "identifiers count from 1";
}

TEST(ParticleTracer, ReadsItsSettings)
{
  ParticleTracer defaults;
  lbxAttrList none;
  // An empty list leaves each setting at its default.
  defaults.readAttributes(&none);
  EXPECT_EQ(defaults.mNumInitialParts, 0);
  EXPECT_FLOAT_EQ(defaults.mPartScale, 0.1f);
  EXPECT_FLOAT_EQ(defaults.mPartTailDist, -0.1f);
  EXPECT_EQ(defaults.mPartSegments, 4);
  EXPECT_EQ(defaults.mDumpParts, 0);
  EXPECT_EQ(defaults.mMaterialName, "default");
  EXPECT_FLOAT_EQ(defaults.mInitStart, -1.0f) << "no seeding window";
  EXPECT_FLOAT_EQ(defaults.mInitEnd, -1.0f);

  lbxAttrList attrs;
  // All values are given as text and converted on reading. Those whose defaults were checked above
  // differ from them here, so a key that is not read would be noticed.
  const std::pair<const char *, const char *> given[] = {
      {"particles", "12"},       {"part_scale", "0.5"},        {"part_headdist", "0.25"},
      {"part_taildist", "-0.75"}, {"part_segments", "6"},       {"part_valscale", "2"},
      {"part_valcutofftop", "3"}, {"part_valcutoffbottom", "1"}, {"part_dump", "1"},
      {"part_showonly", "8"},    {"material_part", "water"},   {"part_initstart", "0.5"},
      {"part_initend", "1.5"}};
  for (const auto &[key, value] : given) {
    attrs.set(key, value);
  }
  ParticleTracer tracer;
  tracer.readAttributes(&attrs);
  EXPECT_EQ(tracer.mNumInitialParts, 12);
  EXPECT_FLOAT_EQ(tracer.mPartScale, 0.5f);
  EXPECT_FLOAT_EQ(tracer.mPartHeadDist, 0.25f);
  EXPECT_FLOAT_EQ(tracer.mPartTailDist, -0.75f);
  EXPECT_EQ(tracer.mPartSegments, 6);
  EXPECT_EQ(tracer.mValueScale, 2);
  EXPECT_FLOAT_EQ(tracer.mValueCutoffTop, 3.0f);
  EXPECT_FLOAT_EQ(tracer.mValueCutoffBottom, 1.0f);
  EXPECT_EQ(tracer.mDumpParts, 1);
  EXPECT_EQ(tracer.mShowOnly, 8);
  EXPECT_EQ(tracer.mMaterialName, "water");
  EXPECT_FLOAT_EQ(tracer.mInitStart, 0.5f);
  EXPECT_FLOAT_EQ(tracer.mInitEnd, 1.5f);
}

TEST(ParticleTracer, ScaleVelocities)
{
  ParticleTracer tracer;
  EXPECT_EQ(tracer.scaleVelocities(2.0f), 0);
  tracer.addParticle(1.0f, 2.0f, 3.0f);
  tracer.lastParticle().mVel = lbxVec3f(1.0f, -2.0f, 0.5f);
  tracer.addParticle(0.0f, 0.0f, 0.0f);
  // The result is the number of particles handled, including the one whose velocity is zero.
  EXPECT_EQ(tracer.scaleVelocities(0.5f), 2);
  EXPECT_EQ(tracer.mParts[0].mVel, lbxVec3f(0.5f, -1.0f, 0.25f));
  EXPECT_EQ(tracer.mParts[0].mPos, lbxVec3f(1.0f, 2.0f, 3.0f)) << "positions stay";
  EXPECT_EQ(tracer.mParts[1].mVel, lbxVec3f(0.0f));
}
