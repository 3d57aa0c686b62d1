/* The cell-identifier protocol through which the scene's statistics and the debug printer read
 * the lattice without touching the grids. */
#include "lbm_cell_identifier.h"
#include "lbm_fsgr_solver.h"

#include "scene/parametrizer.h"

#include <algorithm>

/* Past this level an identifier has finished. */
static constexpr int endLevel = 6;

// The cast is unchecked: identifiers passed to these methods must come from getFirstCell or
// getCellAt.
static UniformFsgrCellIdentifier &uniform(CellIdentifierInterface *cell)
{
  return *static_cast<UniformFsgrCellIdentifier *>(cell);
}

static bool fluidOrInterface(CellFlagType flag)
{
  return (flag & (cCFFluid | cCFInter)) != 0;
}

// The sum is not divided by the density, in keeping with the incompressible model of the
// collision.
static lbxVec3f momentum(const LbmFloat *values)
{
  lbxVec3f sum(0.0f);
  for (int l = 0; l < dfCount; l++) {
    sum += lbxVec3f(dfDvecX[l], dfDvecY[l], dfDvecZ[l]) * values[l];
  }
  return sum;
}

// Iteration starts on the finest level. The caller owns the identifier and gives it back through
// deleteCellIterator.
CellIdentifierInterface *LbmFsgrSolver::getFirstCell()
{
  UniformFsgrCellIdentifier *cell = new UniformFsgrCellIdentifier();
  if (cell) {
    cell->level = std::min(mMaxRefine, endLevel);
  }
  return cell;
}

// Walks x fastest, then y, then z, outer layers included, and then drops to the next coarser
// level. After level 0 the identifier is marked as ended, and further calls leave it unchanged.
void LbmFsgrSolver::advanceCell(CellIdentifierInterface *basic)
{
  UniformFsgrCellIdentifier &cell = uniform(basic);
  if (cell.mEnd) {
    return;
  }
  const LevelData &lev = mLevel[cell.level];
  if (++cell.x <= lev.sizeX - 1) {
    return;
  }
  cell.x = 0;
  if (++cell.y <= lev.sizeY - 1) {
    return;
  }
  cell.y = 0;
  if (++cell.z <= lev.sizeZ - 1) {
    return;
  }
  cell.z = 0;
  if (--cell.level < 0) {
    cell.level = endLevel;
    cell.mEnd = 1;
  }
}

int LbmFsgrSolver::hasMoreCells(CellIdentifierInterface *cell)
{
  return cell->mEnd ? 0 : 1;
}

// Accepts a null handle as well as a handle to null, and clears the caller's pointer so that it
// cannot be used after the delete.
void LbmFsgrSolver::deleteCellIterator(CellIdentifierInterface **cell)
{
  if (!cell) {
    return;
  }
  delete static_cast<UniformFsgrCellIdentifier *>(*cell);
  *cell = nullptr;
}

// Searches from the finest level down, so the finest level with a usable cell at the position
// wins. Returns null if there is none; otherwise the caller owns the new identifier.
CellIdentifierInterface *LbmFsgrSolver::getCellAt(const lbxVec3f &pos)
{
  /* every level takes the finest level's half-cell offset */
  const LbmFloat half = LbmFloat(0.5) * mLevel[mMaxRefine].cellWidth;
  for (int level = mMaxRefine; level >= 0; level--) {
    const LevelData &lev = mLevel[level];
    if (!lev.flags[lev.currentSet] || lev.cellWidth <= 0) {
      continue;
    }
    int index[3];
    for (int k = 0; k < 3; k++) {
      // With a finest width of 0.1, a position 0.27 from the start gives 0.32 / 0.1, index 3, on
      // the finest level and 0.32 / 0.2, index 1, on the next one.
      index[k] = int((pos[k] - mGeoStart[k] + half) / lev.cellWidth);
    }
    if (index[0] < 0 || index[0] >= lev.sizeX || index[1] < 0 || index[1] >= lev.sizeY ||
        index[2] < 0 || index[2] >= lev.sizeZ)
    {
      continue;
    }
    const CellFlagType flag = lev.flag(lev.currentSet, index[0], index[1], index[2]);
    // An empty cell is a valid answer only on the finest level; on a coarser one the search goes
    // on.
    if ((flag & cCFUnused) || (level != mMaxRefine && (flag & cCFEmpty))) {
      continue;
    }
    UniformFsgrCellIdentifier *cell = new UniformFsgrCellIdentifier();
    if (cell) {
      cell->level = level;
      cell->x = index[0];
      cell->y = index[1];
      cell->z = index[2];
    }
    return cell;
  }
  return nullptr;
}

int LbmFsgrSolver::getCellSet(CellIdentifierInterface *cell)
{
  return mLevel[uniform(cell).level].currentSet;
}

// Returns the centre of the cell, not its corner: getCellSize adds half a width to the corner
// position.
lbxVec3f LbmFsgrSolver::getCellOrigin(CellIdentifierInterface *basic)
{
  const UniformFsgrCellIdentifier &cell = uniform(basic);
  const LbmFloat width = mLevel[cell.level].cellWidth;
  return mGeoStart + lbxVec3f(width * cell.x, width * cell.y, width * cell.z) +
         getCellSize(basic);
}

// Half the cell width in each direction, which getCellOrigin relies on.
lbxVec3f LbmFsgrSolver::getCellSize(CellIdentifierInterface *cell)
{
  return lbxVec3f(LbmFloat(0.5) * mLevel[uniform(cell).level].cellWidth);
}

int LbmFsgrSolver::getCellLevel(CellIdentifierInterface *cell)
{
  return uniform(cell).level;
}

// Scales the deviation from 1 by cell size over time step: a lattice density of 1.02 with size
// 0.01 and step 0.001 gives 1.2. Cells that are neither fluid nor interface report 0.
float LbmFsgrSolver::getCellDensity(CellIdentifierInterface *basic, int set)
{
  const UniformFsgrCellIdentifier &cell = uniform(basic);
  const LevelData &lev = mLevel[cell.level];
  if (!fluidOrInterface(lev.flag(set, cell.x, cell.y, cell.z))) {
    return 0.0f;
  }
  const LbmFloat *values = lev.cell(set, cell.x, cell.y, cell.z);
  LbmFloat rho = 0;
  for (int l = 0; l < dfCount; l++) {
    rho += values[l];
  }
  return ((rho - LbmFloat(1)) * lev.cellSizeParam / lev.timeStep) + LbmFloat(1);
}

lbxVec3f LbmFsgrSolver::getCellVelocity(CellIdentifierInterface *basic, int set)
{
  const UniformFsgrCellIdentifier &cell = uniform(basic);
  const LevelData &lev = mLevel[cell.level];
  if (!fluidOrInterface(lev.flag(set, cell.x, cell.y, cell.z))) {
    return lbxVec3f(0.0f);
  }
  return momentum(lev.cell(set, cell.x, cell.y, cell.z)) *
         (mDebugVelScale * lev.cellSizeParam / lev.timeStep);
}

float LbmFsgrSolver::getEquilibrium(int l)
{
  return restEquilibrium[l];
}

// Reads the stored value whatever the cell's flag; l may also be one of the indices past the
// distributions, as getCellMass uses it.
float LbmFsgrSolver::getCellDf(CellIdentifierInterface *basic, int set, int l)
{
  const UniformFsgrCellIdentifier &cell = uniform(basic);
  return mLevel[cell.level].cell(set, cell.x, cell.y, cell.z)[l];
}

float LbmFsgrSolver::getCellMass(CellIdentifierInterface *cell, int set)
{
  return getCellDf(cell, set, valueMass);
}

// The stored fill is used for interface cells only. Fluid counts as full and everything else as
// empty, whatever their stored value says.
float LbmFsgrSolver::getCellFill(CellIdentifierInterface *basic, int set)
{
  const UniformFsgrCellIdentifier &cell = uniform(basic);
  const LevelData &lev = mLevel[cell.level];
  const CellFlagType flag = lev.flag(set, cell.x, cell.y, cell.z);
  if (flag & cCFInter) {
    return lev.cell(set, cell.x, cell.y, cell.z)[valueFill];
  }
  return (flag & cCFFluid) ? 1.0f : 0.0f;
}

lbxCellFlag LbmFsgrSolver::getCellFlag(CellIdentifierInterface *basic, int set)
{
  const UniformFsgrCellIdentifier &cell = uniform(basic);
  return mLevel[cell.level].flag(set, cell.x, cell.y, cell.z);
}

// Averages the momentum of the nearby fluid and interface cells on the finest level and converts
// it to a distance per frame. Outside the grid, or with no such cell around, the result is zero.
lbxVec3f LbmFsgrSolver::getVelocityAt(const lbxVec3f &pos)
{
  const LevelData &lev = mLevel[mMaxRefine];
  const LbmFloat width = lev.cellWidth;
  if (!lev.cells[lev.currentSet] || width <= 0) {
    return lbxVec3f(0.0f);
  }
  const int size[3] = {lev.sizeX, lev.sizeY, lev.sizeZ};
  int centre[3];
  for (int k = 0; k < 3; k++) {
    const LbmFloat at = (pos[k] - mGeoStart[k] - LbmFloat(0.5) * width) / width;
    /* Two cells or more outside, no neighbour is in the grid; a far or non-finite position has
     * no int cell index at all. */
    if (!(at > LbmFloat(-2) && at < LbmFloat(size[k] + 1))) {
      return lbxVec3f(0.0f);
    }
    centre[k] = int(at);
  }
  lbxVec3f sum(0.0f);
  int count = 0;
  for (int l = 0; l < dfCount; l++) {
    const int x = centre[0] + dfVecX[l], y = centre[1] + dfVecY[l], z = centre[2] + dfVecZ[l];
    if (x < 0 || y < 0 || z < 0 || x >= lev.sizeX || y >= lev.sizeY || z >= lev.sizeZ) {
      continue;
    }
    // Skipped cells add nothing to count either, so walls and empty cells do not slow the average
    // down.
    if (!fluidOrInterface(lev.flag(lev.currentSet, x, y, z))) {
      continue;
    }
    /* the cell itself counts twice */
    const int weight = l == 0 ? 2 : 1;
    sum += momentum(lev.cell(lev.currentSet, x, y, z)) * LbmFloat(weight);
    count += weight;
  }
  if (count == 0) {
    return lbxVec3f(0.0f);
  }
  // With width 0.01, step 0.001 and a frame of 0.04 the factor is 0.4 / count. If all 19 cells
  // hold 0.1, count is 20, the sum is 2 and the result 0.04. Without a parametrizer the velocity
  // is per unit of time.
  const LbmFloat frameTime =
      mpParametrizer ? LbmFloat(mpParametrizer->frameDurationAt(mpParametrizer->getCurrentFrame()))
                     : LbmFloat(1);
  return sum * (width / lev.timeStep * frameTime / LbmFloat(count));
}
