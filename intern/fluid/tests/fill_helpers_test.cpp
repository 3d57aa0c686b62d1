/*
 * Checks the solver's helpers for fill levels on the cell (8, 8, 8) of a 16-cell box: the normal
 * taken from the axis neighbours, the mass weights derived from that normal, the fill recomputed
 * from mass and density, and the clearing of the finest level. The tests write neighbours into the
 * current set and pass the same set to the helper.
 */
#include "fluid_testing.h"

#include <cmath>

struct FillHelpers : FluidSolverTest {
  void SetUp() override
  {
    FluidSolverTest::SetUp();
    allocate(16, 0);
  }
  /* Kind and fill of one axis neighbour of the cell (8, 8, 8). */
  void neighbour(int dx, int dy, int dz, CellFlagType flag, float fill)
  {
    LevelData &lev = fine();
    lev.flag(lev.currentSet, 8 + dx, 8 + dy, 8 + dz) = flag;
    lev.cell(lev.currentSet, 8 + dx, 8 + dy, 8 + dz)[valueFill] = fill;
  }
  lbxVec3f normal()
  {
    LevelData &lev = fine();
    lbxVec3f n;
    // The pointers must point into the grid itself, since the normal depends on the neighbours
    // around them.
    solver->fillNormal(lev.cell(lev.currentSet, 8, 8, 8), &lev.flag(lev.currentSet, 8, 8, 8), n);
    return n;
  }
};

TEST_F(FillHelpers, Normal)
{
  struct Row {
    const char *name;
    CellFlagType below;
    float belowFill;
    CellFlagType above;
    int axis;
    float expected;
  } rows[] = {
      {"fluid left, gas right", cCFFluid, 1.0f, cCFEmpty, 0, 0.5f},
      {"stored fill of a fluid cell counts", cCFFluid, 0.8f, cCFEmpty, 0, 0.4f},
      {"an obstacle below counts as full", cCFBnd, 0.0f, cCFEmpty, 2, 0.5f},
      {"equal neighbours", cCFEmpty, 0.0f, cCFEmpty, 1, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new solver per row removes the neighbours that the previous row has set.
    TearDown();
    SetUp();
    const int d[3] = {row.axis == 0, row.axis == 1, row.axis == 2};
    neighbour(-d[0], -d[1], -d[2], row.below, row.belowFill);
    neighbour(d[0], d[1], d[2], row.above, 0.0f);
    const lbxVec3f n = normal();
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(n[k], k == row.axis ? row.expected : 0.0f);
    }
  }
}

TEST_F(FillHelpers, MassWeights)
{
  // This gives the normal (0.5, 0, 0) for all rows. The weight is its product with the unit
  // direction, 0.5 / sqrt(2) for the diagonal; an emptied cell uses the opposite sign, and
  // negative results become 0.
  neighbour(-1, 0, 0, cCFFluid, 1.0f);
  const int set = fine().currentSet;
  struct Row {
    const char *name;
    int filled, l;
    float expected;
  } rows[] = {
      {"full cell along the normal", 1, dE, 0.5f},
      {"full cell against the normal", 1, dW, 0.0f},
      {"full cell diagonal", 1, dNE, 0.5f / std::sqrt(2.0f)},
      {"emptied cell against the normal", 0, dW, 0.5f},
      {"emptied cell along the normal", 0, dE, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(solver->normalMassWeight(row.filled, 8, 8, 8, set, row.l), row.expected, 1e-6f);
  }
}

TEST_F(FillHelpers, NoNormalNoWeight)
{
  for (int l = 1; l < dfCount; l++) {
    EXPECT_EQ(solver->normalMassWeight(1, 8, 8, 8, fine().currentSet, l), 0.0f);
    EXPECT_EQ(solver->normalMassWeight(0, 8, 8, 8, fine().currentSet, l), 0.0f);
  }
}

TEST_F(FillHelpers, RecomputeFill)
{
  LevelData &lev = fine();
  LbmFloat *cell = lev.cell(lev.currentSet, 8, 8, 8);
  for (int l = 0; l < dfCount; l++) {
    // The weights add up to 1, so the density is 1.2 and the mass 0.3 gives a fill of 0.3 / 1.2 =
    // 0.25.
    cell[l] = 1.2f * dfLength[l];
  }
  cell[valueMass] = 0.3f;
  cell[valueFlux] = 0.0f;
  solver->recomputeFill(0, 8, 8, 8, lev.currentSet);
  EXPECT_NEAR(cell[valueFill], 0.25f, 1e-6f);
  EXPECT_EQ(cell[valueFlux], 9.5f);
}

TEST_F(FillHelpers, ClearFinestLevelKeepsTheSetIndices)
{
  LevelData &lev = fine();
  // Swapped indices differ from those after allocation, so a clear that reset them would be
  // noticed.
  std::swap(lev.currentSet, lev.otherSet);
  solver->clearFinestLevel();
  EXPECT_EQ(lev.currentSet, 1);
  EXPECT_EQ(lev.otherSet, 0);
  // The range goes past the last cell to cover the extra floats at the end of the array.
  const size_t floats = size_t(cellValueCount) * lev.cellCount + 44 * 16 * 16;
  for (size_t i = 0; i < floats; i++) {
    ASSERT_EQ(lev.cells[1][i], 0.0f) << i;
  }
  for (int n = 0; n < lev.cellCount; n++) {
    ASSERT_EQ(lev.flags[0][n], 0u);
    ASSERT_EQ(lev.flags[1][n], 0u);
  }
}
