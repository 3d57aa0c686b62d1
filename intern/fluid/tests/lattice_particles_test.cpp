/* Particles in the lattice and spray drops: where tracers are seeded, the tracer's clean-up,
 * drops on obstacles, floats over gas, and when an interface cell throws a drop. */
#include "fluid_testing.h"

#include "core/particle_kinds.h"
#include "scene/particle_tracer.h"

#include <cstdlib>

struct LatticeParticles : FluidSolverTest {
  ParticleTracer tracer;
  void start(int size)
  {
    allocate(size, 0);
    boxOfFluid(cCFBnd | cCFBndNoSlip);
    solver->mpParticleTracer = &tracer;
    solver->mKernelCutoff = 0;
  }
  // Overwrites the flags of the inner cells in the current set; the walls and the cell values stay
  // as they are.
  void setAll(CellFlagType flag)
  {
    LevelData &lev = fine();
    for (int z = 1; z < lev.sizeZ - 1; z++) {
      for (int y = 1; y < lev.sizeY - 1; y++) {
        for (int x = 1; x < lev.sizeX - 1; x++) {
          lev.flag(lev.currentSet, x, y, z) = flag;
        }
      }
    }
  }
  // Returns the stored particle itself, so a test can look at it after a step. The tests finish
  // with it before they clear or extend the list.
  ParticleObject &add(float x, float y, float z, int status, const lbxVec3f &vel = lbxVec3f())
  {
    tracer.addParticle(x, y, z);
    ParticleObject &p = tracer.lastParticle();
    p.mStatus = status;
    p.mVel = vel;
    return p;
  }
};

TEST_F(LatticeParticles, TracersAreSeededOnlyInOpenFluid)
{
  start(12);
  /* the lower half open fluid, the upper half fluid next to walls and unused cells */
  LevelData &lev = fine();
  for (int z = 1; z < lev.sizeZ - 1; z++) {
    for (int y = 1; y < lev.sizeY - 1; y++) {
      for (int x = 1; x < lev.sizeX - 1; x++) {
        CellFlagType f = cCFFluid;
        // One part of the lower half is fluid with the cCFNoBndFluid bit, the other is unused.
        // Both may take seeds, while the plain fluid from z = 6 upwards must get none.
        if (z < 6) {
          f = x < 6 ? cCFFluid | cCFNoBndFluid : cCFUnused;
        }
        lev.flag(lev.currentSet, x, y, z) = f;
      }
    }
  }
  tracer.mNumInitialParts = 0;
  EXPECT_EQ(solver->initParticles(), 0);
  EXPECT_EQ(tracer.particleCount(), 0);

  tracer.mNumInitialParts = 300;
  EXPECT_EQ(solver->initParticles(), 0);
  ASSERT_EQ(tracer.particleCount(), 300);
  int inUnused = 0;
  for (const ParticleObject &p : tracer.mParts) {
    // Adding 0.5 before the cast rounds a position to the nearest cell, so 4.6 belongs to cell 5.
    const CellFlagType f = lev.flag(lev.currentSet, int(p.mPos.x + 0.5f), int(p.mPos.y + 0.5f),
                                    int(p.mPos.z + 0.5f));
    ASSERT_TRUE(f & (cCFUnused | cCFNoBndFluid)) << cellFlagsToText(f);
    inUnused += (f & cCFUnused) ? 1 : 0;
    EXPECT_EQ(p.mStatus, cPtTracer | cPtInDomain);
    EXPECT_TRUE(p.mSize >= 0.5f && p.mSize < 1.5f) << p.mSize;
  }
  // Makes sure that unused cells do get seeds; the check in the loop would also pass if they got
  // none.
  EXPECT_GT(inUnused, 0);
  EXPECT_EQ(solver->initParticles(), 1) << "the tracer held particles before";
}

TEST_F(LatticeParticles, TheTracerCleansUpEveryFiftySteps)
{
  start(10);
  struct Row {
    int step;
    // Particles left after the step. A deleted one is dropped at steps 49 and 99, the last of a
    // block of fifty, and stays in the list at step 50.
    int left;
  } rows[] = {{49, 0}, {50, 1}, {99, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.step);
    tracer.mParts.clear();
    add(5.0f, 5.0f, 5.0f, cPtTracer | cPtInDomain | cPtDeleted);
    solver->mStepCount = row.step;
    solver->advanceParticles();
    EXPECT_EQ(tracer.particleCount(), row.left);
  }
}

TEST_F(LatticeParticles, ADropOnAnObstacleSlides)
{
  start(10);
  setAll(cCFEmpty);
  fine().gravity[2] = -0.5f;
  /* the floor (z = 0) is below the drop's next position */
  ParticleObject &drop = add(4.5f, 4.5f, 1.2f, cPtDrop | cPtInDomain, lbxVec3f(0.1f, 0.2f, -0.3f));
  solver->advanceParticles();
  // Contact takes a tenth off the sideways speed, 0.1 to 0.09 and 0.2 to 0.18, and stops the fall.
  // The move then uses the reduced speed: 4.5 + 0.09 = 4.59.
  EXPECT_FLOAT_EQ(drop.mVel.x, 0.09f);
  EXPECT_FLOAT_EQ(drop.mVel.y, 0.18f);
  EXPECT_EQ(drop.mVel.z, 0.0f);
  EXPECT_FLOAT_EQ(drop.mPos.x, 4.59f);
  EXPECT_FALSE(drop.mStatus & cPtDeleted);
}

TEST_F(LatticeParticles, AFloatOverGasFallsOrDies)
{
  start(10);
  fine().gravity[2] = -0.01f;
  struct Row {
    const char *name;
    CellFlagType below;
    bool deleted;
  } rows[] = {{"over gas", cCFEmpty, true}, {"over fluid", cCFFluid, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    tracer.mParts.clear();
    setAll(cCFEmpty);
    LevelData &lev = fine();
    // The one cell that differs between the rows, so it alone decides whether the float survives.
    lev.flag(lev.currentSet, 5, 5, 4) = row.below;
    ParticleObject &p = add(5.5f, 5.5f, 5.5f, cPtFloat | cPtInDomain, lbxVec3f(0.0f, 0.0f, -0.05f));
    solver->advanceParticles();
    EXPECT_EQ((p.mStatus & cPtDeleted) != 0, row.deleted);
    if (!row.deleted) {
      // -0.05 + 2 * -0.01 = -0.07.
      EXPECT_FLOAT_EQ(p.mVel.z, -0.07f) << "it sinks with twice the gravity";
    }
  }
}

struct SprayDrops : LatticeParticles {
  int before = 0;
  /* One call for an interface cell at (x, y, z) with mass M, speed u and stress Q. */
  void spray(int x, int y, int z, LbmFloat &M, LbmFloat Q, const LbmFloat u[3])
  {
    solver->mInitialised = 1;
    // The rows of a test share one tracer, so new drops are counted as the difference from this
    // number.
    before = tracer.particleCount();
    LbmFloat dst[cellValueCount] = {};
    // M is a reference all the way from the test, which can therefore see the mass that a drop
    // takes away.
    solver->sprayDrop(fine(), x, y, z, cCFInter, cCFInter, M, u, Q, lbxVec3f(0.0f, 0.0f, 1.0f),
                      dst);
  }
};

TEST_F(SprayDrops, NoProbabilityDrawsNothing)
{
  start(10);
  solver->mPartGenProb = 0.0f;
  std::srand(7);
  // The first number after seed 7. With the same seed set again, rand() returns it after the call
  // just if the call drew nothing itself.
  const int first = std::rand();
  std::srand(7);
  LbmFloat M = 1.0f;
  const LbmFloat u[3] = {0.1f, 0.0f, 0.0f};
  spray(5, 5, 5, M, 1.0f, u);
  EXPECT_EQ(std::rand(), first);
  EXPECT_EQ(tracer.particleCount(), 0);
  EXPECT_EQ(M, 1.0f);
}

TEST_F(SprayDrops, TheMassMustHoldADrop)
{
  start(10);
  solver->mPartGenProb = 100.0f;
  solver->mPartDropMassSub = 0.1f;
  // 4/3 pi times 0.1 cubed, about 0.00419: the volume of a drop with radius 0.1.
  const LbmFloat smallest = 4.1887902048f * 0.001f;
  const LbmFloat u[3] = {0.1f, 0.0f, 0.0f};
  struct Row {
    const char *name;
    LbmFloat mass;
    bool drop;
  } rows[] = {{"below one drop", 0.99f * smallest, false}, {"plenty", 1.0f, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LbmFloat M = row.mass;
    spray(5, 5, 5, M, 1.0f, u);
    EXPECT_EQ(tracer.particleCount() - before, row.drop ? 1 : 0);
    if (row.drop) {
      const ParticleObject &p = tracer.lastParticle();
      EXPECT_EQ(p.mStatus, cPtDrop | cPtInDomain);
      const LbmFloat r = p.mSize * 0.1f;
      // The cell loses the volume of the drop, with the radius worked out from the size that the
      // drop was given.
      EXPECT_NEAR(M, row.mass - 4.1887902048f * r * r * r, 1e-6f);
      EXPECT_NEAR(p.mPos.z, 5.1f, 0.03f) << "0.4 cells into the fluid, against the normal";
    }
    else {
      // Compared exactly: when no drop is thrown, the mass may not change at all.
      EXPECT_EQ(M, row.mass);
    }
  }
}

TEST_F(SprayDrops, ThePhysicalModelThrowsNearTheMiddle)
{
  start(64);
  // The x positions in the rows are chosen for this size, so the test stops if the grid has
  // another one.
  ASSERT_EQ(fine().sizeX, 64);
  solver->mPartUsePhysModel = 1;
  solver->mPartGenProb = 10.0f;
  fine().cellSizeParam = 100.0f;
  fine().timeStep = 1.0f;
  const LbmFloat u[3] = {0.05f, 0.0f, 0.0f};
  struct Row {
    const char *name;
    int x;
    bool drop;
  } rows[] = {{"at cx = 30", 30, true}, {"at 2 cx", 60, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Far more mass than a drop needs, so the position along x is what separates the two rows.
    LbmFloat M = 1000.0f;
    spray(row.x, 30, 10, M, 0.05f, u);
    EXPECT_EQ(tracer.particleCount() - before, row.drop ? 1 : 0);
  }
}
