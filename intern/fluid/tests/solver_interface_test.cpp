#include "fluid_testing.h"

#include "core/lattice.h"

TEST_F(FluidSolverTest, AttributeDefaults)
{
  struct Row {
    const char *name;
    const char *key, *value;
    int sizes[3];
    unsigned int east;
  } rows[] = {
      {"no keys: every side empty", nullptr, nullptr, {10, 10, 10}, cCFEmpty},
      {"size truncates", "size", "20.7 10.2 5.9", {20, 10, 5}, cCFEmpty},
      {"free wall", "boundary_east", "bnd_free", {10, 10, 10}, cCFBnd},
      {"fluid side", "boundary_east", "fluid", {10, 10, 10}, cCFFluid},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AttributeList list;
    if (row.key) {
      list.set(row.key, row.value);
    }
    solver->mpSifAttrs = &list;
    solver->mSizeX = solver->mSizeY = solver->mSizeZ = 10;
    solver->parseAttrList();
    EXPECT_EQ(solver->mSizeX, row.sizes[0]);
    EXPECT_EQ(solver->mSizeY, row.sizes[1]);
    EXPECT_EQ(solver->mSizeZ, row.sizes[2]);
    EXPECT_EQ(solver->mBoundaryEast, row.east);
    for (unsigned int side : {solver->mBoundaryWest, solver->mBoundaryNorth, solver->mBoundarySouth,
                              solver->mBoundaryTop, solver->mBoundaryBottom}) {
      EXPECT_EQ(side, cCFEmpty);
    }
    EXPECT_EQ(param.mSizeX, row.sizes[0]) << "the parametrizer learns the size";
  }
}

TEST_F(FluidSolverTest, InvalidBoundaryTextKeepsTheDefault)
{
  FluidMessages messages(1);
  EXPECT_EQ(readBoundaryFlagInt("bnd_wobbly", cCFBnd), cCFBnd);
  EXPECT_NE(messages.text().find("Invalid value 'bnd_wobbly' "), std::string::npos);
}

TEST_F(FluidSolverTest, DumpVelocitiesFromTheEnvironment)
{
  struct Row {
    const char *name, *env;
    int expected;
  } rows[] = {{"2 is ignored", "2", 1}, {"0 overrides", "0", 0}, {"1 overrides", "1", 1}};
  attrs.set("dump_velocities", "1");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    setenv("LBX_DUMPVELOCITIES", row.env, 1);
    solver->parseAttrList();
    EXPECT_EQ(solver->mDumpVelocities, row.expected);
  }
  unsetenv("LBX_DUMPVELOCITIES");
}

TEST_F(FluidSolverTest, NoAttributeListIsFatal)
{
  solver->mpSifAttrs = nullptr;
  solver->mSizeX = 7;
  solver->parseAttrList();
  EXPECT_EQ(getSimulationState(), -1);
  EXPECT_EQ(lastFatalMessage(), "mpSifAttrs pointer not initialized!");
  EXPECT_EQ(solver->mSizeX, 7);
  EXPECT_EQ(solver->mBoundaryEast, cCFBnd);
}

TEST_F(FluidSolverTest, ZeroDomainTransformIsIdentity)
{
  const float zeros[16] = {};
  solver->setDomainTransform(zeros);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(solver->mpSimTrafo[i], i % 5 == 0 ? 1.0f : 0.0f);
  }
  float scale[16] = {};
  scale[0] = 2.0f;
  solver->setDomainTransform(scale);
  EXPECT_EQ(solver->mpSimTrafo[0], 2.0f);
  EXPECT_EQ(solver->mpSimTrafo[5], 0.0f);
}
