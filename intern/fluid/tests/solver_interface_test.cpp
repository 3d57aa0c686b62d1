/*
 * Checks how the solver takes its input: attributes, an environment variable, the domain transform
 * and the particle trail's time. Attribute texts go through the read functions of lbxAttrList,
 * which return the caller's default and print a message when a text does not parse;
 * parseAttrList() then stores the results in the solver and passes the size on to the
 * parametrizer. A missing attribute list is treated differently: it is fatal and leaves the
 * members as they were.
 */
#include "fluid_testing.h"

#include "core/lattice.h"
#include "scene/particle_tracer.h"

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
    lbxAttrList list;
    if (row.key) {
      // The row without a key leaves the list empty, so parsing falls back to the defaults
      // throughout.
      list.set(row.key, row.value);
    }
    solver->mpSifAttrs = &list;
    // Reset for each row, because parsing writes the size back into these members and the 20 of
    // the second row would otherwise carry over.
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
    EXPECT_EQ(param.mSizex, row.sizes[0]) << "the parametrizer learns the size";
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
  } rows[] = {{"2 is ignored", "2", 1},
              {"0 overrides", "0", 0},
              {"1 overrides", "1", 1},
              {"a text is no 0", "abc", 1},
              {"a number with more is refused", "0x", 1}};
  // The attribute says 1, so a refused environment text shows as 1 and an accepted "0" as 0.
  attrs.set("dump_velocities", "1");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    setenv("LBX_DUMPVELOCITIES", row.env, 1);
    solver->parseAttrList();
    EXPECT_EQ(solver->mDumpVelocities, row.expected);
  }
  // The environment belongs to the whole process, so the variable would otherwise reach tests that
  // run later.
  unsetenv("LBX_DUMPVELOCITIES");
}

TEST_F(FluidSolverTest, NoAttributeListIsFatal)
{
  solver->mpSifAttrs = nullptr;
  solver->mSizeX = 7;
  solver->parseAttrList();
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_EQ(fatalText(), "mpSifAttrs pointer not initialized!");
  EXPECT_EQ(solver->mSizeX, 7);
  // The value held before parsing. A parse of an empty list would have changed it to cCFEmpty.
  EXPECT_EQ(solver->mBoundaryEast, cCFBnd);
}

TEST_F(FluidSolverTest, ZeroDomainTransformIsIdentity)
{
  const float zeros[16] = {};
  solver->setDomainTransform(zeros);
  for (int i = 0; i < 16; i++) {
    // In a 4x4 matrix stored as 16 values the diagonal lies at 0, 5, 10 and 15, the multiples of
    // 5.
    EXPECT_EQ(solver->mpSimTrafo[i], i % 5 == 0 ? 1.0f : 0.0f);
  }
  float scale[16] = {};
  // One non-zero element is enough for the matrix to be taken as it stands, so element 5 remains 0
  // and is not filled from the identity.
  scale[0] = 2.0f;
  solver->setDomainTransform(scale);
  EXPECT_EQ(solver->mpSimTrafo[0], 2.0f);
  EXPECT_EQ(solver->mpSimTrafo[5], 0.0f);
}

TEST(ParticleTrail, KeepsEarlierListsAtItsInterval)
{
  ParticleTracer tracer;
  tracer.mTrailLength = 3;
  tracer.mTrailInterval = 0.1f;
  tracer.addParticle(1.0f, 2.0f, 3.0f);
  // Exactly one interval since time 0 is not enough; it has to be exceeded.
  tracer.updateTrailHistory(0.1f);
  EXPECT_TRUE(tracer.mPrevs.empty()) << "the interval has not passed";
  tracer.updateTrailHistory(0.15f);
  ASSERT_EQ(tracer.mPrevs.size(), 3u);
  ASSERT_EQ(tracer.mPrevs[0].size(), 1u);
  EXPECT_EQ(tracer.mPrevs[0][0].mPos, lbxVec3f(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(tracer.mPrevs[1].empty());
  // The last time advances by the interval, 0 + 0.1, and not to the current 0.15. The update at
  // 0.25 is then 0.15 later and clearly past the interval.
  EXPECT_FLOAT_EQ(tracer.mTrailTimeLast, 0.1f);
  tracer.addParticle(4.0f, 5.0f, 6.0f);
  tracer.updateTrailHistory(0.25f);
  EXPECT_EQ(tracer.mPrevs[0].size(), 2u);
  EXPECT_EQ(tracer.mPrevs[1].size(), 1u) << "the earlier list moved one place back";

  ParticleTracer none;
  none.updateTrailHistory(5.0f);
  EXPECT_TRUE(none.mPrevs.empty()) << "no trail length, no history";
}

/* Attribute values come from scene files: a text that is no number of the kind keeps the
 * default and says so, where atoi and atof read "abc" as 0 and "3x" as 3. */
TEST_F(FluidSolverTest, AttributeNumbersThatAreNoNumbersKeepTheDefault)
{
  struct Row {
    const char *text;
    int as_int;       /* 7, the default, when refused */
    double as_float;  /* 0.5, the default, when refused */
  } rows[] = {{"3", 3, 3.0},      {" -4 ", -4, -4.0}, {"abc", 7, 0.5},  {"3x", 7, 0.5},
              {"", 7, 0.5},       {"99999999999", 7, 99999999999.0},   {"2.5", 7, 2.5},
              {"1e999", 7, 0.5}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string("'") + row.text + "'");
    lbxAttrList list;
    list.set("value", row.text);
    {
      // Each read gets its own scope, so the messages of the two are captured separately.
      FluidMessages messages(1);
      EXPECT_EQ(list.readInt("value", 7, "", "", false), row.as_int);
      const bool said = messages.text().find("for 'value': not a whole number, the default "
                                             "is used") != std::string::npos;
      // A refusal is recognised by the default coming back, so no row may contain a valid 7 here,
      // nor a valid 0.5 for the float check.
      EXPECT_EQ(said, row.as_int == 7);
    }
    {
      FluidMessages messages(1);
      EXPECT_EQ(list.readFloat("value", 0.5, "", "", false), row.as_float);
      const bool said =
          messages.text().find("for 'value': not a number, the default is used") !=
          std::string::npos;
      EXPECT_EQ(said, row.as_float == 0.5);
    }
  }
}

TEST_F(FluidSolverTest, AttributeVectorsOfOtherThanThreeNumbersKeepTheDefault)
{
  const lbxVec3d def(1, 2, 3);
  struct Row {
    const char *text;
    bool taken;
  } rows[] = {{"4 5 6", true}, {"4 5", false}, {"4 5 6 7", false}, {"4 five 6", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    lbxAttrList list;
    list.set("size", row.text);
    FluidMessages messages(1);
    const lbxVec3d got = list.readVector("size", def, "", "", false);
    // Taken whole or not at all: "4 five 6" gives 1 for x although its first number is readable.
    EXPECT_EQ(got.x, row.taken ? 4.0 : 1.0);
    EXPECT_EQ(got.z, row.taken ? 6.0 : 3.0);
    EXPECT_EQ(messages.text().find("not three numbers") != std::string::npos, !row.taken);
  }
}
