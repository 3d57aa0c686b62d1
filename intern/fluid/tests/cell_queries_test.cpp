/*
 * Drives the solver's cell iteration, position lookup and per-cell value queries on small grids
 * and compares the answers with the level data read directly. Each test allocates its grid first,
 * because the fixture's position helpers read the finest cell width. A cell that the solver
 * creates goes through hold, which gives back the previous one before it keeps the new one, and
 * TearDown gives back the last. Identifiers that a test builds itself are owned by that test and
 * bypass hold. The last test needs no solver and checks the identifier alone.
 */
#include "fluid_testing.h"
#include "lbm_cell_identifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

/* Identifiers are given back through the solver, as every caller does. */
struct CellQueries : FluidSolverTest {
  // The one identifier the fixture still owes the solver; null before the first hold and after a
  // lookup that found no cell.
  CellIdentifierInterface *held = nullptr;
  void TearDown() override
  {
    // The identifier goes back through the solver, so this stays ahead of the base class's
    // TearDown.
    solver->deleteCellIterator(&held);
    FluidSolverTest::TearDown();
  }
  CellIdentifierInterface *hold(CellIdentifierInterface *cell)
  {
    // The argument is evaluated before this line runs, so the new cell already exists when the old
    // one goes back. A pointer returned by an earlier hold must not be used after this. The
    // pointer in held can be null here, so the solver has to accept that.
    solver->deleteCellIterator(&held);
    held = cell;
    return cell;
  }
  int level(CellIdentifierInterface *cell) { return solver->getCellLevel(cell); }
  /* The world position of the centre of finest cell (x, y, z). */
  lbxVec3f centre(int x, int y, int z)
  {
    const float w = fine().cellWidth;
    // Half a cell is added to the index: cell 3 covers widths 3 to 4 from the grid's start, so its
    // centre is at 3.5.
    return solver->mGeoStart + lbxVec3f((x + 0.5f) * w, (y + 0.5f) * w, (z + 0.5f) * w);
  }
  /* A point that getCellAt, which adds half a finest cell, takes to finest cell (x, y, z). */
  lbxVec3f lookup(int x, int y, int z) { return centre(x, y, z) - lbxVec3f(0.25f * fine().cellWidth); }
};

TEST_F(CellQueries, IterationVisitsTheFinestLevelFirst)
{
  allocate(8, 1);
  const int fineCells = fine().sizeX * fine().sizeY * fine().sizeZ;
  const LevelData &coarse = solver->mLevel[0];
  const int coarseCells = coarse.sizeX * coarse.sizeY * coarse.sizeZ;
  // Without coarse cells the second half of the level check would compare zero with zero and prove
  // nothing.
  ASSERT_GT(coarseCells, 0);

  CellIdentifierInterface *cell = hold(solver->getFirstCell());
  std::vector<int> levels;
  bool xFastest = true;
  for (; solver->hasMoreCells(cell); solver->advanceCell(cell)) {
    levels.push_back(level(cell));
    // The static_cast checks nothing at run time; it relies on the solver handing out this
    // identifier type.
    const auto *u = static_cast<UniformFsgrCellIdentifier *>(cell);
    // The second cell visited tells the loop order: (1, 0, 0) means x is the innermost index.
    if (levels.size() == 2) {
      xFastest = u->x == 1 && u->y == 0 && u->z == 0;
    }
  }
  EXPECT_TRUE(xFastest);
  // Has to stop the test on failure, since the counts below add fineCells to begin() and would run
  // past the end of a shorter list.
  ASSERT_EQ(int(levels.size()), fineCells + coarseCells);
  EXPECT_EQ(std::count(levels.begin(), levels.begin() + fineCells, 1), fineCells);
  EXPECT_EQ(std::count(levels.begin() + fineCells, levels.end(), 0), coarseCells);
  // The exhausted identifier reports 6, which is neither of the two levels of this grid.
  EXPECT_EQ(level(cell), 6);
  /* past the end nothing moves */
  solver->advanceCell(cell);
  EXPECT_EQ(solver->hasMoreCells(cell), 0);
  EXPECT_EQ(level(cell), 6);
}

TEST_F(CellQueries, CellAtAPosition)
{
  allocate(8, 1);
  LevelData &coarse = solver->mLevel[0];
  // Both flag sets are cleared, so the lookups do not depend on which set is current.
  for (int s = 0; s < 2; s++) {
    for (int i = 0; i < fine().cellCount; i++) {
      fine().flags[s][i] = cCFEmpty;
    }
    for (int i = 0; i < coarse.cellCount; i++) {
      coarse.flags[s][i] = cCFEmpty;
    }
  }
  // In x this point lies before the grid and the next one lies past its end in z; both lookups
  // return null rather than the nearest cell.
  EXPECT_EQ(hold(solver->getCellAt(lbxVec3f(-0.5f, 0.5f, 0.5f))), nullptr);
  EXPECT_EQ(hold(solver->getCellAt(lbxVec3f(0.5f, 0.5f, 5.0f))), nullptr);

  // In cell widths lookup gives x = 3.25, and the half cell added by getCellAt makes 3.75, still
  // cell 3. The centre itself, 3.5, would become 4.0 and land on the border of the next cell.
  CellIdentifierInterface *cell = hold(solver->getCellAt(lookup(3, 4, 5)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(level(cell), 1);
  EXPECT_EQ(cell->getAsString(), "{ i3,j4,k5 }");

  /* an unused fine cell leaves the coarse one, which only counts when it is not gas */
  fine().flag(fine().currentSet, 3, 4, 5) = cCFUnused;
  // The fine cell no longer counts, and the coarse cells were set to gas above, so neither level
  // has an answer.
  EXPECT_EQ(hold(solver->getCellAt(lookup(3, 4, 5))), nullptr);
  for (int z = 0; z < coarse.sizeZ; z++) {
    for (int y = 0; y < coarse.sizeY; y++) {
      for (int x = 0; x < coarse.sizeX; x++) {
        coarse.flag(coarse.currentSet, x, y, z) = cCFFluid;
      }
    }
  }
  cell = hold(solver->getCellAt(lookup(3, 4, 5)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(level(cell), 0);
  // The same point in coarse cells, which are twice as wide: 3.75 / 2 = 1.875 gives 1, 4.75 / 2 =
  // 2.375 gives 2 and 5.75 / 2 = 2.875 gives 2.
  EXPECT_EQ(cell->getAsString(), "{ i1,j2,k2 }");
}

TEST_F(CellQueries, ValuesOfOneCell)
{
  allocate(8, 0);
  LevelData &lev = fine();
  const int set = lev.currentSet;
  struct Row {
    const char *name;
    CellFlagType flag;
    // The same 0.3 is stored in each row, but only the interface cell reports it; fluid counts as
    // full, gas and obstacle as empty.
    float storedFill;
    float density, fill;
  } rows[] = {
      {"fluid at rest", cCFFluid, 0.3f, 1.0f, 1.0f},
      {"interface keeps its fill", cCFInter, 0.3f, 1.0f, 0.3f},
      {"gas", cCFEmpty, 0.3f, 0.0f, 0.0f},
      {"obstacle", cCFBnd | cCFBndNoSlip, 0.3f, 0.0f, 0.0f},
  };
  // With these two values the factor from lattice to world units is 3 / 0.5 = 6, so a missing
  // conversion shows. Density is scaled around 1, which is why the fluid at rest still reports
  // exactly 1.
  lev.cellSizeParam = 3.0f;
  lev.timeStep = 0.5f;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    solver->initEmptyCell(0, 2, 3, 4, row.flag, 1.0f, 0.7f);
    // Written after the cell is initialised, so that the row's own value is the one stored.
    lev.cell(set, 2, 3, 4)[valueFill] = row.storedFill;
    // Built by hand and owned here. The level stays at its default, which suits this grid of a
    // single level.
    std::unique_ptr<UniformFsgrCellIdentifier> cell(new UniformFsgrCellIdentifier());
    cell->x = 2;
    cell->y = 3;
    cell->z = 4;
    EXPECT_NEAR(solver->getCellDensity(cell.get(), set), row.density, 1e-5f);
    EXPECT_FLOAT_EQ(solver->getCellFill(cell.get(), set), row.fill);
    EXPECT_FLOAT_EQ(solver->getCellMass(cell.get(), set), 0.7f);
    EXPECT_EQ(solver->getCellFlag(cell.get(), set), lev.flag(set, 2, 3, 4));
    EXPECT_EQ(solver->getCellDf(cell.get(), set, 5), lev.cell(set, 2, 3, 4)[5]);
    EXPECT_EQ(solver->getCellSet(cell.get()), set);
  }
  /* a moving fluid cell: density and momentum (of the incompressible equilibrium) in world units */
  solver->initVelocityCell(0, 2, 3, 4, cCFFluid, 1.2f, 1.0f, lbxVec3f(0.05f, 0.0f, 0.0f));
  std::unique_ptr<UniformFsgrCellIdentifier> cell(new UniformFsgrCellIdentifier());
  cell->x = 2;
  cell->y = 3;
  cell->z = 4;
  // (1.2 - 1) * 3 / 0.5 + 1 = 2.2: only the deviation from the rest density is scaled.
  EXPECT_NEAR(solver->getCellDensity(cell.get(), set), 0.2f * 3.0f / 0.5f + 1.0f, 1e-4f);
  const lbxVec3f v = solver->getCellVelocity(cell.get(), set);
  // 0.05 * 3 / 0.5 = 0.3 before the debug scale; the density of 1.2 does not enter.
  EXPECT_NEAR(v.x, solver->mDebugVelScale * 0.05f * 3.0f / 0.5f, 1e-6f);
  EXPECT_NEAR(v.y, 0.0f, 1e-7f);

  const lbxVec3f half = solver->getCellSize(cell.get());
  // getCellSize reports half the cell width, so callers that need the full edge have to double it.
  EXPECT_FLOAT_EQ(half.x, 0.5f * lev.cellWidth);
  const lbxVec3f origin = solver->getCellOrigin(cell.get());
  // The origin is the cell's centre, not its corner: y index 3 gives 3.5 widths from the start of
  // the grid.
  EXPECT_FLOAT_EQ(origin.y, solver->mGeoStart.y + 3.5f * lev.cellWidth);
}

TEST_F(CellQueries, VelocityNextToOneFluidCell)
{
  allocate(8, 0);
  LevelData &lev = fine();
  for (int i = 0; i < lev.cellCount; i++) {
    lev.flags[0][i] = lev.flags[1][i] = cCFEmpty;
  }
  EXPECT_EQ(solver->getVelocityAt(centre(4, 4, 4)), lbxVec3f(0.0f));
  solver->initVelocityCell(0, 4, 4, 4, cCFFluid, 1.0f, 1.0f, lbxVec3f(0.0f, 0.02f, 0.0f));
  // Turns a velocity in cells per step into world distance per frame: times the width, divided by
  // the step, times the length of the frame.
  const float scale = lev.cellWidth / lev.timeStep *
                      float(param.frameDurationAt(param.getCurrentFrame()));
  struct Row {
    const char *name;
    lbxVec3f at;
  } rows[] = {
      {"on the cell: its double weight cancels", centre(4, 4, 4)},
      {"beside it", centre(5, 4, 4)},
      {"diagonally", centre(5, 5, 4)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const lbxVec3f v = solver->getVelocityAt(row.at);
    // The full velocity is expected at the neighbours too. The average runs over the fluid cells
    // found, so the gas around does not dilute it.
    EXPECT_NEAR(v.y, 0.02f * scale, 1e-5f * scale);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f * scale);
  }
  // Three cells away the fluid cell is out of reach, and the answer is zero again.
  EXPECT_EQ(solver->getVelocityAt(centre(7, 4, 4)), lbxVec3f(0.0f));

  /* A surface vertex far out or not a number is no cell index: nothing is found there, while
   * one just outside the grid still sees the cell at its wall. */
  solver->initVelocityCell(0, 0, 4, 4, cCFFluid, 1.0f, 1.0f, lbxVec3f(0.0f, 0.02f, 0.0f));
  // Index -1 is not in the grid, but its neighbour 0 is. The cell at (4, 4, 4) is five cells off
  // and cannot supply this value.
  EXPECT_NEAR(solver->getVelocityAt(centre(-1, 4, 4)).y, 0.02f * scale, 1e-5f * scale);
  const float inf = std::numeric_limits<float>::infinity();
  // In C++ converting a float that does not fit into an int is undefined, so the range has to be
  // checked before the conversion. NaN makes each ordered comparison false, so the check must
  // accept what is inside rather than reject what is outside.
  for (const lbxVec3f &far : {lbxVec3f(-1e30f, 4.0f, 4.0f), lbxVec3f(4.0f, 1e30f, 4.0f),
                              lbxVec3f(-inf, 0.0f, 0.0f), lbxVec3f(std::nanf(""), 0.0f, 0.0f)}) {
    EXPECT_EQ(solver->getVelocityAt(far), lbxVec3f(0.0f));
  }
}

TEST(CellIdentifier, TextAndEquality)
{
  UniformFsgrCellIdentifier a, b;
  a.x = b.x = 1;
  a.y = b.y = 2;
  a.z = b.z = 3;
  EXPECT_EQ(a.getAsString(), "{ i1,j2,k3 }");
  EXPECT_TRUE(a.equal(&b));
  EXPECT_FALSE(a.equal(nullptr));
  // The position is still the same; a different level alone makes two identifiers unequal.
  b.level = 1;
  EXPECT_FALSE(a.equal(&b));
  EXPECT_EQ(a.mVec, lbxVec3f(0.0f));
  EXPECT_EQ(a.mEnd, 0);
}
