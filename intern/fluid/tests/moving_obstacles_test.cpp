/*
 * Checks how objects that move, stand still, fill or drain are written into the grid of a small
 * solver. A test adds objects with sample points, prepares the cells around them, and has
 * recalculateObjectSpeeds turn their speeds into lattice units before initMovingObstacles marks
 * the cells under the points. That call takes true for the objects that are not animated and false
 * for the animated ones. The results are read from the flags and values of the current set.
 */
#include "fluid_testing.h"
#include "geometry_object_double.h"

#include <memory>

struct MovingObstacles : FluidSolverTest {
  lbxGeometryObjectList objects;
  // The solver's list holds plain pointers, so ownership stays here. Each object has its own
  // allocation, and references returned by add() remain valid when the vector grows.
  std::vector<std::unique_ptr<GeometryObjectDouble>> owned;

  void SetUp() override
  {
    FluidSolverTest::SetUp();
    param.mTimestep = 0.01;
    allocate(16, 0);
    // The solver refers to this list itself, so objects added later in a test are seen without
    // registering them again.
    solver->mpGeoObjects = &objects;
  }
  GeometryObjectDouble &add()
  {
    owned.push_back(std::make_unique<GeometryObjectDouble>());
    objects.push_back(owned.back().get());
    return *owned.back();
  }
  /* The centre of a finest cell in world units. */
  lbxVec3f centre(int x, int y, int z) const
  {
    // Half a cell is added to reach the middle: cell 8 has its centre at 8.5 widths, well away
    // from its neighbours.
    const float w = solver->mLevel[0].cellWidth;
    return lbxVec3f((x + 0.5f) * w, (y + 0.5f) * w, (z + 0.5f) * w);
  }
  LbmFloat *cell(int x, int y, int z) { return fine().cell(fine().currentSet, x, y, z); }
  CellFlagType &flag(int x, int y, int z) { return fine().flag(fine().currentSet, x, y, z); }
};

TEST_F(MovingObstacles, ObjectLimit)
{
  // 254 objects are still accepted and give 255 velocities, the last one being for the domain
  // walls. One object more is refused before anything is resized.
  for (int i = 0; i < 254; i++) {
    add();
  }
  solver->recalculateObjectSpeeds();
  EXPECT_EQ(getLibraryState(), 0);
  EXPECT_EQ(solver->mObjectVelocities.size(), 255u);
  add();
  solver->recalculateObjectSpeeds();
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_EQ(fatalText(), "More than 256 objects currently not supported...");
  EXPECT_EQ(solver->mObjectVelocities.size(), 255u) << "left as they were";
}

TEST_F(MovingObstacles, SlipFactorsAndVelocities)
{
  struct Row {
    const char *name;
    float slip, timeStep, expected;
  } rows[] = {
      {"no slip", 0.0f, 0.02f, 1.0f},
      {"full slip", 1.0f, 0.02f, 0.0f},
      {"one hundredth of a second", 0.3f, 0.01f, 0.7f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Only the solver's list is emptied. Earlier objects live on in owned, and the new one gets
    // index 0 again.
    objects.clear();
    GeometryObjectDouble &obj = add();
    obj.mGeoPartSlipValue = row.slip;
    obj.mcInitialVelocity = lbxChannelVec3f(lbxVec3f(1.0f, 0.0f, 0.0f));
    solver->mDomainPartSlipValue = 0.0f;
    fine().timeStep = row.timeStep;
    solver->recalculateObjectSpeeds();
    EXPECT_NEAR(solver->mObjectPartslips[0], row.expected, 1e-6f);
    EXPECT_EQ(solver->mObjectPartslips[1], 1.0f) << "domain walls";
    // One unit per second is 0.01 x 16 = 0.16 cells per step. The level's own time step, 0.02 in
    // two of the rows, does not enter.
    EXPECT_FLOAT_EQ(solver->mObjectVelocities[0].x, float(0.01 * 16.0));
  }
}

TEST_F(MovingObstacles, StaticObstacleWritesZeroValues)
{
  GeometryObjectDouble &wall = add();
  wall.addPoint(centre(8, 8, 8));
  wall.addPoint(centre(0, 8, 8)); /* on the border: never touched */
  solver->initEmptyCell(0, 9, 8, 8, cCFFluid, 1.0f, 1.0f);
  // A value left over from before, next to a fluid cell, so that the zeros below must have been
  // written.
  cell(8, 8, 8)[dE] = 0.7f;
  solver->initMovingObstacles(true);
  EXPECT_EQ(flag(8, 8, 8), cCFBnd | cCFBndNoSlip);
  for (int l = 0; l < dfCount; l++) {
    EXPECT_EQ(cell(8, 8, 8)[l], 0.0f);
  }
  EXPECT_EQ(flag(0, 8, 8), cCFEmpty);
  // An obstacle cell has no flux; the slot holds the time at which an obstacle last covered it.
  EXPECT_EQ(cell(8, 8, 8)[valueFlux], solver->mLastMovingObstacleTime);
}

TEST_F(MovingObstacles, MovingObstaclePushesWithAClampedSpeed)
{
  const float w = fine().cellWidth;
  GeometryObjectDouble &wall = add();
  wall.mAnimated = 1;
  wall.setImpactFactor(1.0f);
  /* one step moves the point by (0.3, -0.2, 0) cells: 1.5 |u|^2 = 0.195 */
  wall.setMovement(lbxVec3f(0.3f, -0.2f, 0.0f) * (w / 0.01f));
  // In cell units the point goes from 8.25 to 8.55 in x and from 8.75 to 8.55 in y, so it is in
  // cell (8, 8, 8) before and after the step.
  wall.addPoint(centre(8, 8, 8) - lbxVec3f(0.25f * w, -0.25f * w, 0.0f));
  solver->initEmptyCell(0, 9, 8, 8, cCFFluid, 1.0f, 1.0f);
  solver->initEmptyCell(0, 8, 9, 8, cCFInter, 1.0f, 0.5f);
  flag(8, 9, 8) |= cCFNoBndFluid;
  solver->recalculateObjectSpeeds();
  solver->initMovingObstacles(false);
  EXPECT_EQ(flag(8, 8, 8), cCFBnd | cCFBndNoSlip | cCFBndInMotion);
  EXPECT_FALSE(flag(8, 9, 8) & cCFNoBndFluid) << "an obstacle is next to it now";
  EXPECT_NEAR(solver->mMxv.x, 0.3f, 1e-5f) << "the speed is noted before the clamp";
  // Each component is limited to 0.1666, keeping its sign. Along an axis with weight 1/18 this
  // gives 6 / 18 x 0.1666 x 1.2 = 0.0666, towards the fluid cell in the east and, negative,
  // towards the interface cell in the north.
  EXPECT_NEAR(cell(8, 8, 8)[dE], 6.0f * (1.0f / 18.0f) * 0.1666f * 1.2f, 1e-6f);
  EXPECT_NEAR(cell(8, 8, 8)[dN], 6.0f * (1.0f / 18.0f) * -0.1666f * 1.2f, 1e-6f);
  EXPECT_NEAR(cell(8, 8, 8)[dNE], 0.0f, 1e-7f) << "no fluid that way";
  EXPECT_EQ(cell(8, 8, 8)[dW], 0.0f);

  const float before = cell(8, 8, 8)[dE];
  // The solver's time has not advanced, so the push must not be added a second time.
  solver->initMovingObstacles(false);
  EXPECT_EQ(cell(8, 8, 8)[dE], before) << "the same step twice changes nothing";
}

TEST_F(MovingObstacles, UncoveredCellsRefill)
{
  // What an uncovered cell becomes depends on its neighbours: fluid with full mass if there is no
  // gas beside it, interface without mass if there are both, and empty if there is no fluid to
  // take values from.
  struct Row {
    const char *name;
    bool emptyNeighbour, fluidNeighbour;
    CellFlagType expected;
    float mass;
  } rows[] = {
      {"next to fluid only", false, true, cCFFluid | cCFNoInterpolSrc, 1.0f},
      {"next to fluid and gas", true, true, cCFInter | cCFNoInterpolSrc, 0.0f},
      {"no fluid near", true, false, cCFEmpty, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Every row needs an untouched grid, so the fixture is taken down and set up again by hand.
    TearDown();
    SetUp();
    LevelData &lev = fine();
    const float w = lev.cellWidth;
    GeometryObjectDouble &wall = add();
    wall.mAnimated = 1;
    wall.setMovement(lbxVec3f(0.0f, 0.0f, 2.0f * w / 0.01f)); /* two cells up per step */
    wall.addPoint(centre(8, 8, 8));
    solver->initEmptyCell(0, 8, 8, 8, cCFBnd | cCFBndNoSlip | cCFBndInMotion, 1.0f, 0.0f);
    // A time stamp older than the last obstacle pass tells the solver that nothing covers this
    // cell any more.
    cell(8, 8, 8)[valueFlux] = -5.0f;
    for (int l = 1; l < dfCount; l++) {
      const int x = 8 + dfVecX[l], y = 8 + dfVecY[l], z = 8 + dfVecZ[l];
      if (z == 10) {
        continue;
      }
      CellFlagType kind = row.fluidNeighbour ? cCFFluid : cCFEmpty;
      // A single gas cell in the west is enough to turn the result from fluid into interface.
      if (row.emptyNeighbour && l == dW) {
        kind = cCFEmpty;
      }
      solver->initEmptyCell(0, x, y, z, kind, 1.0f, kind == cCFFluid ? 1.0f : 0.0f);
    }
    solver->recalculateObjectSpeeds();
    solver->initMovingObstacles(false);
    EXPECT_EQ(flag(8, 8, 8), row.expected);
    EXPECT_FLOAT_EQ(cell(8, 8, 8)[valueMass], row.mass);
    EXPECT_EQ(flag(8, 8, 10), cCFBnd | cCFBndNoSlip | cCFBndInMotion) << "the new place";
  }
}

TEST_F(MovingObstacles, InflowFillsEmptyCells)
{
  GeometryObjectDouble &jet = add();
  jet.mGeoInitType = FGI_MBNDINFLOW;
  jet.mcInitialVelocity = lbxChannelVec3f(lbxVec3f(0.0f, 0.0f, 1.0f));
  jet.addPoint(centre(5, 5, 5));
  jet.addPoint(centre(6, 5, 5));
  flag(6, 5, 5) = cCFFluid;
  solver->recalculateObjectSpeeds();
  solver->initMovingObstacles(true);
  EXPECT_EQ(flag(5, 5, 5), cCFInter | cCFMbndInflow) << "filled, then marked with object 0";
  EXPECT_EQ(cell(5, 5, 5)[valueMass], 1.0f);
  // Only the cell that was empty adds mass. Its neighbour was fluid already and just receives the
  // inflow mark.
  EXPECT_EQ(solver->mInitialMass, 1.0f);
  const float uz = solver->mObjectVelocities[0].z;
  EXPECT_FLOAT_EQ(cell(5, 5, 5)[dT], equilibriumDf(dT, 1.0f, 0.0f, 0.0f, uz));
  EXPECT_EQ(flag(6, 5, 5), cCFFluid | cCFMbndInflow);

  GeometryObjectDouble &off = add();
  off.mGeoInitType = FGI_MBNDINFLOW;
  // The activity channel is constantly 0, so the object is off at any time.
  off.mcActive = lbxChannelFloat(0.0f);
  off.addPoint(centre(9, 9, 9));
  solver->mLastMovingObstacleTime = -1.0f;
  solver->initMovingObstacles(true);
  EXPECT_EQ(flag(9, 9, 9), cCFEmpty) << "an inactive inflow changes nothing";
}

TEST_F(MovingObstacles, OutflowDrainsFluid)
{
  GeometryObjectDouble &drain = add();
  drain.mGeoInitType = FGI_MBNDOUTFLOW;
  drain.mAnimated = 1;
  drain.addPoint(centre(5, 5, 5));
  solver->initEmptyCell(0, 5, 5, 5, cCFFluid, 1.0f, 1.0f);
  solver->recalculateObjectSpeeds();
  solver->initMovingObstacles(false);
  // The drained cell does not turn empty at once: it becomes interface and is queued in
  // mListEmpty. Its mass of 1 is taken off the initial mass, which started at 0.
  EXPECT_EQ(flag(5, 5, 5), cCFInter);
  EXPECT_NEAR(solver->mInitialMass, -1.0f, 1e-6f);
  ASSERT_EQ(solver->mListEmpty.size(), 1u);
  EXPECT_EQ(solver->mListEmpty[0].x, 5);
}
