/*
 * Checks the scalar field that prepareVisualization() builds from the cell flags and masses, from
 * which the surface is made. A test allocates a grid of gas with start(), places single cells with
 * make(), and only then prepares the field and reads points through value(). Settings that affect
 * allocation, such as the preview size, have to be set before start(); weights and gravity are set
 * after it, because start() clears gravity and allocation computes the weights.
 */
#include "fluid_testing.h"
#include "scene/iso_surface.h"

/* A 12^3 level of gas; cells are made by hand before the field is prepared. */
struct SurfaceField : FluidSolverTest {
  void start(int size)
  {
    allocate(size, 0);
    LevelData &lev = fine();
    for (int i = 0; i < lev.cellCount; i++) {
      lev.flags[0][i] = lev.flags[1][i] = cCFEmpty;
    }
    for (float &g : lev.gravity) {
      g = 0.0f;
    }
  }
  void make(int x, int y, int z, CellFlagType f, LbmFloat mass = 1.0f)
  {
    solver->initEmptyCell(0, x, y, z, f, 1.0f, mass);
  }
  /* Only the centre weight, so that each cell's own field point shows what it added itself. */
  void centreWeightOnly()
  {
    for (float &w : solver->mIsoWeight) {
      w = 0.0f;
    }
    solver->mIsoWeight[13] = 1.0f;
  }
  // The surface grid has a border layer around the cells, so cell (0, 0, 0) is found at (1, 1, 1).
  float value(int x, int y, int z) { return solver->mpIso->valueAt(x + 1, y + 1, z + 1); }
};

TEST_F(SurfaceField, GasAboveAnObstacleIsLiftedTowardsTheSurface)
{
  struct Row {
    const char *name;
    float gravity[3];
    int below; /* direction of the obstacle */
    int interfaces;
    // Seven interface neighbours lift the gas point just above mIsoValue, three leave it just
    // below, and none adds nothing.
    float gain; /* times mIsoValue */
  } rows[] = {
      {"no gravity: down is -z", {0.0f, 0.0f, 0.0f}, dB, 7, 1.05f},
      {"gravity -y", {0.0f, -9.8f, 0.0f}, dS, 7, 1.05f},
      {"gravity (1, 1, 0): the first of the largest", {1.0f, 1.0f, 0.0f}, dNE, 7, 1.05f},
      {"three interface neighbours", {0.0f, 0.0f, 0.0f}, dB, 3, 0.9f},
      {"none", {0.0f, 0.0f, 0.0f}, dB, 0, 0.0f},
      {"obstacle beside, not below", {0.0f, 0.0f, 0.0f}, dT, 7, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    start(12);
    centreWeightOnly();
    for (int k = 0; k < 3; k++) {
      fine().gravity[k] = row.gravity[k];
    }
    const int x = 5, y = 5, z = 5;
    make(x + dfVecX[row.below], y + dfVecY[row.below], z + dfVecZ[row.below],
         cCFBnd | cCFBndNoSlip);
    int placed = 0;
    for (int l = 1; l < dfCount && placed < row.interfaces; l++) {
      // The obstacle's direction is left out, since an interface cell there would overwrite it.
      if (l != row.below) {
        make(x + dfVecX[l], y + dfVecY[l], z + dfVecZ[l], cCFInter, 0.9f);
        placed++;
      }
    }
    solver->prepareVisualization();
    EXPECT_NEAR(value(x, y, z), row.gain * solver->mIsoValue, 1e-6f);
  }
}

TEST_F(SurfaceField, FullFluidCellSpreadsTheSurfaceWeights)
{
  start(12);
  make(5, 6, 7, cCFFluid | cCFNoBndFluid);
  solver->prepareVisualization();
  for (int dz = 0; dz < 3; dz++) {
    for (int dy = 0; dy < 3; dy++) {
      for (int dx = 0; dx < 3; dx++) {
        // The cell at (5, 6, 7) reaches one point to each side, 4 to 6 in x for example. x runs
        // fastest in the weight index, so the cell's own point takes 1 + 3 + 9 = 13.
        EXPECT_FLOAT_EQ(value(4 + dx, 5 + dy, 6 + dz), solver->mIsoWeight[dx + 3 * dy + 9 * dz]);
      }
    }
  }
  // Three cells away in x, outside the reach of the weights.
  EXPECT_EQ(value(8, 6, 7), 0.0f);
}

TEST_F(SurfaceField, OpenSideCopiesTheNeighbouringLayer)
{
  start(12);
  make(1, 4, 4, cCFFluid | cCFNoBndFluid);
  make(1, 8, 6, cCFInter, 0.3f);
  solver->mFsSurfGenSetting = 0x01;
  solver->prepareVisualization();
  for (int z = 0; z < 12; z++) {
    for (int y = 0; y < 12; y++) {
      ASSERT_EQ(value(0, y, z), value(1, y, z)) << y << " " << z;
    }
  }
  // Shows that the layers compared above are not equal merely because both are zero.
  EXPECT_GT(value(0, 4, 4), 0.0f);
}

TEST_F(SurfaceField, PreviewSamplesTheFullField)
{
  // Set before start(), as the preview surface and its scale, 32 / 64 = 0.5, come from the
  // allocation.
  solver->mOutputSurfacePreview = 32;
  start(64);
  ASSERT_FLOAT_EQ(solver->mPreviewScale, 0.5f);
  centreWeightOnly();
  make(6, 8, 10, cCFFluid | cCFNoBndFluid);
  solver->prepareVisualization();
  IsoSurface &preview = *solver->mpPreviewSurface;
  // Preview point (3, 4, 5) samples the full field at twice its coordinates, (6, 8, 10), where the
  // fluid cell is. The next point in x samples 8 and finds gas, since the centre weight alone
  // spreads nothing.
  EXPECT_EQ(preview.valueAt(3 + 1, 4 + 1, 5 + 1), 1.0f);
  EXPECT_EQ(preview.valueAt(4 + 1, 4 + 1, 5 + 1), 0.0f);
}
