/*
 * Checks what initializeSolverMemory() sets up: the cell arrays of the levels, the size of the
 * surface grid, and settings that are corrected on the way. Tests that call it directly first run
 * parseStdAttrList() and then overwrite members such as the size and mMaxRefine, since parsing
 * afterwards would replace those values. The call returns false on failure and reports the reason
 * through the fatal text or the library state.
 */
#include "fluid_testing.h"

#include "lbm_grid_sizing.h"
#include "scene/iso_surface.h"

TEST_F(FluidSolverTest, EveryCellStartsEmpty)
{
  allocate(32, 1);
  for (int i = 0; i <= 1; i++) {
    const LevelData &lev = solver->mLevel[i];
    EXPECT_EQ(lev.sizeX, i == 1 ? 32 : 16);
    for (int s = 0; s < 2; s++) {
      for (int n = 0; n < lev.cellCount; n++) {
        ASSERT_EQ(lev.flags[s][n], cCFEmpty) << "level " << i << " set " << s << " cell " << n;
      }
    }
  }
  const LevelData &lev = fine();
  EXPECT_EQ(lev.cell(lev.currentSet, 5, 5, 5)[valueMass], -1.0f);
  EXPECT_FLOAT_EQ(solver->mLevel[0].cellWidth, 2.0f * lev.cellWidth);
  // A coarse cell is twice as wide, so it has the volume of 2 * 2 * 2 = 8 fine ones.
  EXPECT_EQ(solver->mLevel[0].volumeFactor, 8.0f);
  // Both sets lie in one array. A slice has 32 * 32 cells of 22 values each, so two slices are 44
  // * 32 * 32 values.
  EXPECT_EQ(lev.cells[0] - lev.cells[1], 44 * 32 * 32) << "set 0 starts two slices later";
  // The surface grid has one extra layer on each side: 32 + 2.
  EXPECT_EQ(solver->mpIso->mSizeX, 34);
}

TEST_F(FluidSolverTest, OversizedGridShrinks)
{
  /* 285^3 cells need 2.0 GB for the finest cell array, 256^3 (factor 0.9) still 1.48 GB,
   * 230^3 (factor 0.81) 1.07 GB: under the 1100 MB limit */
  solver->parseStdAttrList();
  solver->mMaxRefine = 0;
  solver->mSizeX = solver->mSizeY = solver->mSizeZ = 285;
  solver->mGeoStart = lbxVec3f(0.0f);
  solver->mGeoEnd = lbxVec3f(1.0f);
  FluidMessages messages(3);
  // Each retry multiplies the size by 0.9 and truncates: 285 gives 256.5, so 256, and that gives
  // 230.4, so 230. Two retries are therefore expected in the messages.
  const bool ok = solver->initializeSolverMemory();
  const std::string out = messages.text();
  ASSERT_TRUE(ok);
  EXPECT_EQ(solver->mSizeX, 230);
  EXPECT_EQ(solver->mSizeZ, 230);
  size_t retries = 0;
  for (size_t at = out.find("initGridSizes: memory limit exceeded "); at != std::string::npos;
       at = out.find("initGridSizes: memory limit exceeded ", at + 1)) {
    retries++;
  }
  EXPECT_EQ(retries, 2u);
  EXPECT_NE(out.find("Warning!!!!!!!!!!!!!!! Original gridsize changed........."),
            std::string::npos);
  const LevelData &lev = fine();
  for (int s = 0; s < 2; s++) {
    EXPECT_EQ(lev.flags[s][0], cCFEmpty);
    // The first and last cell show that the flag arrays were allocated and filled for the shrunken
    // size.
    EXPECT_EQ(lev.flags[s][lev.cellCount - 1], cCFEmpty);
  }
}

TEST_F(FluidSolverTest, SurfaceSettingsAreMended)
{
  struct Row {
    const char *name;
    float smooth;
    float expected;
    int weightMethod;
    float centre, corner;
  } rows[] = {
      {"too large", 60.0f, 1.0f, 3, 1.0f, 0.0f},
      {"upper end", 50.0f, 50.0f, 0, 1.0f / 27.0f, 1.0f / 27.0f},
      {"negative", -0.5f, 1.0f, 3, 1.0f, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    solver->parseStdAttrList();
    solver->mSmoothSurface = row.smooth;
    solver->mIsoWeightMethod = row.weightMethod;
    solver->mFsSurfGenSetting = -1;
    solver->mMaxRefine = 0;
    solver->mSizeX = solver->mSizeY = solver->mSizeZ = 16;
    ASSERT_TRUE(solver->initializeSolverMemory());
    EXPECT_EQ(solver->mSmoothSurface, row.expected);
    // Index 13 is the middle of the 3x3x3 weights, 1 + 3 * 1 + 9 * 1, and index 0 a corner. Method
    // 3 puts the whole weight in the middle; method 0 gives every point 1/27.
    EXPECT_FLOAT_EQ(solver->mIsoWeight[13], row.centre);
    EXPECT_FLOAT_EQ(solver->mIsoWeight[0], row.corner);
    EXPECT_EQ(solver->mFsSurfGenSetting, 127);
  }
}

TEST_F(FluidSolverTest, FarFieldForcesOneSubdivision)
{
  solver->parseStdAttrList();
  solver->mFarFieldSize = 2.0f;
  solver->mIsoSubdivs = 3;
  solver->mMaxRefine = 0;
  solver->mSizeX = solver->mSizeY = solver->mSizeZ = 16;
  ASSERT_TRUE(solver->initializeSolverMemory());
  EXPECT_EQ(solver->mpIso->getSubdivs(), 1);
  EXPECT_TRUE(solver->mpIso->getUseFulledgeArrays());
}

TEST_F(FluidSolverTest, FailedParametersAreFatal)
{
  solver->parseStdAttrList();
  solver->mMaxRefine = 0;
  solver->mSizeX = solver->mSizeY = solver->mSizeZ = 16;
  // Marks the domain size as never given, which makes the parameter calculation fail.
  param.mSeenValues &= ~unsigned(PARAM_DOMAINSIZE);
  EXPECT_FALSE(solver->initializeSolverMemory());
  EXPECT_EQ(fatalText(), "Fatal: failed to init parameters! Aborting...");

  // Cleared so that the -1 checked at the end can only come from the second call.
  setLibraryState(0);
  solver->mpParametrizer = nullptr;
  EXPECT_FALSE(solver->initializeSolverMemory()) << "no parametrizer: refused, not a crash";
  EXPECT_EQ(getLibraryState(), -1);
}
