/* The simulation object's start-up: the preview size, the cell statistics and the solver's
 * debug objects among the shown objects. */
#include "fluid_testing.h"
#include "lbx_simulation_interface.h"
#include "scene/fluid_world.h"
#include "scene/iso_surface.h"
#include "scene/particle_tracer.h"
#include "scene/simulation_object.h"

#include <string>
#include <vector>

// The tests change `settings` first and then call start(), because that is where they are handed
// to lbxAddDomain(). start() also fills `sim`, so shown() and solver() may only be used after it.
// TearDown() deletes the world the object was taken from, so a pointer kept from an earlier
// start() must not be used afterwards.
struct SimulationObjectStart : testing::Test {
  // Read when the fixture is constructed, before SetUp() sets the level to 0, so that TearDown()
  // can put back the level found at the start.
  int saved_level = debugLevel;
  LbxSettings settings;
  SimulationObject *sim = nullptr;
  void SetUp() override
  {
    setenv("LBX_FORCESTDOUT", "1", 1);
    lbxChangeDebugLevel(0);
    setLibraryState(0);
    lbxDefaultSettings(&settings);
    settings.resolutionxyz = 12;
    settings.viscosity = 0.01;
    settings.numFrames = 1;
    settings.maxRefine = 0;
  }
  void TearDown() override
  {
    lbxDeleteCurrentWorld();
    debugLevel = saved_level;
  }
  /* The domain's object, initialised; the messages of that at the given level. */
  std::string start(int level)
  {
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return without a value and
    // this function returns a string.
    EXPECT_EQ(lbxInit(), 0);
    lbxAddDomain(&settings);
    sim = (*lbxCurrentWorld()->getSimulations())[0];
    // Created after the domain is added, so the returned text covers the initialisation of the
    // simulation and not lbxInit() or lbxAddDomain().
    FluidMessages messages(level);
    EXPECT_EQ(sim->initializeLbmSimulation(lbxCurrentWorld()->getGlobals()), 0);
    return messages.text();
  }
  std::vector<lbxGeometryObject *> shown()
  {
    return std::vector<lbxGeometryObject *>(sim->objectsBegin(), sim->objectsEnd());
  }
  LbmFsgrSolver &solver() { return *static_cast<LbmFsgrSolver *>(sim->getSolver()); }
};

TEST_F(SimulationObjectStart, PreviewIsAShownDebugObject)
{
  settings.previewresxyz = 6;
  const std::string text = start(10);
  EXPECT_EQ(solver().mOutputSurfacePreview, 6);
  ASSERT_NE(solver().mpPreviewSurface, nullptr);
  const std::vector<lbxGeometryObject *> objects = shown();
  // Fatal on a wrong count, because objects[2] is read right after it. The preview comes last,
  // behind the surface and the particles.
  ASSERT_EQ(objects.size(), 3u) << "surface, particles, preview";
  EXPECT_EQ(objects[2], solver().mpPreviewSurface);
  EXPECT_EQ(objects[2]->mCastShadows, 0);
  EXPECT_EQ(objects[2]->mReceiveShadows, 0);
  EXPECT_NE(text.find("Added debug obj preview"), std::string::npos);
}

TEST_F(SimulationObjectStart, NoPreviewNoDebugObject)
{
  settings.previewresxyz = 0;
  const std::string text = start(10);
  EXPECT_EQ(solver().mpPreviewSurface, nullptr);
  EXPECT_EQ(shown().size(), 2u);
  EXPECT_EQ(text.find("Added debug obj"), std::string::npos);
}

TEST_F(SimulationObjectStart, CellStatistics)
{
  settings.previewresxyz = 0;
  const std::string text = start(5);
  /* the counts as the lattice holds them */
  const LevelData &lev = solver().mLevel[solver().mMaxRefine];
  // A cell is counted once in `cells` but once per set bit in `bits`, so the bit counts can add up
  // to more than the number of cells.
  int cells = 0, differing = 0, bits[32] = {};
  for (int i = 0; i < lev.cellCount; i++) {
    cells++;
    differing += lev.flags[0][i] != lev.flags[1][i];
    for (int b = 0; b < 32; b++) {
      bits[b] += (lev.flags[0][i] >> b) & 1u;
    }
  }
  EXPECT_NE(text.find("SimulationObject::initializeLbmSimulation celltype stats: "),
            std::string::npos);
  EXPECT_NE(text.find("no. of cells = " + std::to_string(cells) + ", "), std::string::npos);
  ASSERT_GT(bits[2], 0) << "the domain walls";
  for (int b = 0; b < 32; b++) {
    SCOPED_TRACE(b);
    const std::string line = std::to_string(bits[b]) + " x " + cellFlagsToText(1u << b) + ", ";
    // Works both ways: a bit carried by some cell must be listed with its exact count, and for a
    // bit no cell carries the "0 x ..." entry must be absent.
    EXPECT_EQ(text.find(line) != std::string::npos, bits[b] > 0);
  }
  EXPECT_EQ(text.find("celltype Warning: Diffinits=" + std::to_string(differing) + "!") !=
                std::string::npos,
            differing > 0);
  // Only the domain was added and no fluid object, so the whole lattice falls into the
  // empty/boundary share.
  EXPECT_NE(text.find("\tFractions: [empty/bnd - fluid - interface - ext. if]  =  [1 - 0 - 0] "),
            std::string::npos)
      << text;

  // The statistics appear at level 5 but not at 4, which pins the level from which they are
  // printed.
  const std::string quiet = start(4);
  EXPECT_EQ(quiet.find("celltype"), std::string::npos);
  EXPECT_EQ(quiet.find("Fractions"), std::string::npos);
}

TEST_F(SimulationObjectStart, DocumentCountsAreClampedToTheSettingsRanges)
{
  settings.previewresxyz = 0;
  struct Row {
    const char *name;
    int tracers;
    float amount;
    int tracersTaken;
    float amountTaken;
  } rows[] = {
      {"within", 20, 0.5f, 20, 0.5f},
      {"beyond", 50000000, 1e6f, 10000, 10.0f},
      {"negative", -5, -1.0f, 0, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a new world. SetUp() also resets the settings to their defaults, which is why
    // the preview size is set again below. The last SetUp() is matched by GoogleTest's own
    // TearDown().
    TearDown();
    SetUp();
    settings.previewresxyz = 0;
    settings.generateTracers = row.tracers;
    settings.generateParticles = row.amount;
    start(0);
    // Out-of-range values go to the nearer end: 50000000 tracers become 10000 and -5 becomes 0,
    // while an amount of 1e6 becomes 10 and -1 becomes 0.
    EXPECT_EQ(sim->getParticles()->mNumInitialParts, row.tracersTaken);
    EXPECT_EQ(solver().mPartGenProb, row.amountTaken);
    // Only an upper bound: fewer particles than requested may exist after the start.
    EXPECT_LE(sim->getParticles()->particleCount(), row.tracersTaken);
  }
}

TEST_F(SimulationObjectStart, GridLevelsOfTheDocumentAreKept)
{
  settings.previewresxyz = 0;
  settings.resolutionxyz = 16;
  settings.maxRefine = 1;
  start(0);
  EXPECT_EQ(solver().mMaxRefine, 1);
  const LevelData &coarse = solver().mLevel[0];
  EXPECT_EQ(coarse.sizeX, solver().mLevel[1].sizeX / 2);
}
