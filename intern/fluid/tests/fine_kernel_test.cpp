/*
 * Runs the collide-and-stream kernel on a single level of 16 cells per axis and checks cell kinds,
 * mass accounting, wall handling and the distributions themselves. A test prepares the current
 * set, and step() computes the other set and swaps the two, so results are again read through
 * currentSet. The wall rules are tested by calling pullWithWalls directly, without a step. The
 * last test compares 100 steps with a separate calculation that a Python process writes to a file.
 */
#include "fluid_testing.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

struct FineKernel : FluidSolverTest {
  void SetUp() override
  {
    FluidSolverTest::SetUp();
    allocate(16, 0);
  }
  LbmFloat *cell(int set, int x, int y, int z) { return fine().cell(set, x, y, z); }
};

TEST_F(FineKernel, RestingFluidStaysAtRest)
{
  boxOfFluid(cCFBnd | cCFBndNoSlip);
  LevelData &lev = fine();
  // Without gravity the rest state must reproduce itself: opposite directions have equal weights,
  // so bouncing back at a wall changes nothing.
  for (float &g : lev.gravity) {
    g = 0.0f;
  }
  step();
  for (int l = 0; l < dfCount; l++) {
    EXPECT_NEAR(cell(lev.currentSet, 1, 1, 1)[l], dfLength[l], 1e-6f) << "next to the walls";
    EXPECT_NEAR(cell(lev.currentSet, 7, 8, 9)[l], dfLength[l], 1e-6f);
  }
  // The border is one cell thick, which leaves 14 cells per axis. The mass is a sum of rounded
  // values and gets a tolerance, while the volume must be exact.
  EXPECT_EQ(solver->mNumUsedCells, 14 * 14 * 14);
  EXPECT_NEAR(lev.mass, 14.0f * 14.0f * 14.0f, 0.05f);
  EXPECT_EQ(lev.volume, 14.0f * 14.0f * 14.0f);
}

TEST_F(FineKernel, EmptyDomainWritesOnlyFlags)
{
  LevelData &lev = fine();
  lev.flag(lev.currentSet, 3, 3, 3) = cCFBnd | cCFBndNoSlip;
  step();
  EXPECT_EQ(solver->mNumUsedCells, 0);
  EXPECT_EQ(lev.mass, 0.0f);
  // The obstacle was written into one set only and step() has swapped them, so finding it here
  // shows that the kernel carried the flag over.
  EXPECT_EQ(lev.flag(lev.currentSet, 3, 3, 3), cCFBnd | cCFBndNoSlip);
}

TEST_F(FineKernel, WallRules)
{
  LevelData &lev = fine();
  const int set = lev.currentSet;
  for (int n = 0; n < lev.cellCount; n++) {
    lev.flags[set][n] = cCFFluid;
  }
  for (int v = 0; v < lev.cellCount * cellValueCount; v++) {
    // The ramp gives nearby slots different values, so a pull from a wrong cell or direction shows
    // up in the comparison.
    lev.cells[set][v] = 0.001f * float(v % 977);
  }
  solver->mObjectPartslips.assign(2, 0.0f);
  // The top eight flag bits select the entry: (1u << 24) means object 1 with factor 1, and flags
  // without these bits mean object 0 with factor 0.
  solver->mObjectPartslips[1] = 1.0f;
  struct Row {
    const char *name;
    CellFlagType wall;
    float expectedFrom; /* 0: bounce-back, 1: mirrored from (x-1, y, z) */
  } rows[] = {
      {"free slip mirrors from the open side", cCFBnd | cCFBndFreeSlip, 1},
      {"no slip bounces back", cCFBnd | cCFBndNoSlip, 0},
      {"part slip with factor 0 is free slip", cCFBnd | cCFBndPartSlip, 1},
      {"part slip with factor 1 is no slip", (1u << 24) | cCFBnd | cCFBndPartSlip, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* a floor below the cell (8, 8, 8): (x, y-1) and (x-1, y-1) are obstacles */
    lev.flag(set, 8, 7, 8) = row.wall;
    lev.flag(set, 7, 7, 8) = row.wall;
    // The neighbour flags are collected again for each row because the wall kind has just changed.
    CellFlagType nbf[dfCount];
    for (int l = 0; l < dfCount; l++) {
      nbf[l] = lev.flag(set, 8 + dfVecX[l], 8 + dfVecY[l], 8 + dfVecZ[l]);
    }
    const LbmFloat got = solver->pullWithWalls(lev, cell(set, 8, 8, 8), &lev.flag(set, 8, 8, 8),
                                               nbf, dNE);
    // The value moving north-east would come from (7, 7, 8), which is an obstacle. A slipping
    // floor reflects only the y part, so the cell to the west supplies its south-east value; a
    // no-slip wall returns the cell's own south-west value.
    const LbmFloat mirrored = cell(set, 7, 8, 8)[dSE];
    const LbmFloat bounce = cell(set, 8, 8, 8)[dSW];
    EXPECT_FLOAT_EQ(got, row.expectedFrom ? mirrored : bounce);
    EXPECT_FLOAT_EQ(solver->pullWithWalls(lev, cell(set, 8, 8, 8), &lev.flag(set, 8, 8, 8), nbf,
                                          dN),
                    cell(set, 8, 8, 8)[dS])
        << "axis directions always bounce back";
  }
}

TEST_F(FineKernel, InflowGasBecomesInterface)
{
  LevelData &lev = fine();
  // Two entries make the object number 1 valid, while 200 lies outside the table.
  solver->mObjectVelocities.assign(2, lbxVec3f(0.05f, 0.0f, 0.0f));
  lev.flag(lev.currentSet, 5, 5, 5) = (1u << 24) | cCFMbndInflow;
  lev.flag(lev.otherSet, 5, 5, 5) = (1u << 24) | cCFMbndInflow;
  /* beyond the table (more objects than fit): moves with nothing */
  lev.flag(lev.currentSet, 9, 9, 9) = (200u << 24) | cCFMbndInflow;
  lev.flag(lev.otherSet, 9, 9, 9) = (200u << 24) | cCFMbndInflow;
  solver->mInitialMass = 0.0f;
  step();
  const int set = lev.currentSet;
  // The kernel adds the interface bit and has to keep the inflow bit and the object number.
  EXPECT_EQ(lev.flag(set, 5, 5, 5), (1u << 24) | cCFMbndInflow | cCFInter);
  EXPECT_EQ(cell(set, 5, 5, 5)[valueMass], 1.0f);
  EXPECT_EQ(cell(set, 5, 5, 5)[valueFill], 1.0f);
  // A new inflow cell starts in equilibrium at density 1 with the speed of its object. Cell (9, 9,
  // 9) has no table entry and gets the rest weights instead.
  EXPECT_FLOAT_EQ(cell(set, 5, 5, 5)[dE], equilibriumDf(dE, 1.0f, 0.05f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(cell(set, 9, 9, 9)[dE], dfLength[dE]);
  // Both new cells bring in a mass of 1, so the counter goes from 0 to 2.
  EXPECT_EQ(solver->mInitialMass, 2.0f);
}

TEST_F(FineKernel, OutflowFluidIsDrained)
{
  boxOfFluid(cCFBnd | cCFBndNoSlip);
  LevelData &lev = fine();
  lev.flag(lev.currentSet, 5, 5, 5) |= cCFMbndOutflow;
  lev.flag(lev.otherSet, 5, 5, 5) |= cCFMbndOutflow;
  solver->mInitialMass = 0.0f;
  step();
  // The drained cell was full, so its mass of 1 is taken off the counter.
  EXPECT_NEAR(solver->mInitialMass, -1.0f, 1e-6f);
  ASSERT_EQ(solver->mListEmpty.size(), 1u);
  // Exact equality also proves that the fluid bit is gone. The cell is an interface cell for now
  // and waits in the list of emptied cells.
  EXPECT_EQ(lev.flag(lev.currentSet, 5, 5, 5), cCFInter | cCFMbndOutflow);
  EXPECT_EQ(solver->mNumEmptiedCells, 1);
}

/* 100 steps of a 16^3 box of fluid in no-slip walls under gravity against a D3Q19 reference
 * written here in numpy from the published BGK-Smagorinsky formulas: pull streaming with
 * bounce-back, u = momentum + gravity, the stress norm of the non-equilibrium part and the
 * corrected rate. */
static const char *reference_script = R"PY(
import sys
import numpy as np
N, steps = 16, 100
nu, cs2 = float(sys.argv[1]), float(sys.argv[2])
g = np.array([float(v) for v in sys.argv[3:6]])
c = np.array([(0,0,0),(0,1,0),(0,-1,0),(1,0,0),(-1,0,0),(0,0,1),(0,0,-1),(1,1,0),(-1,1,0),
              (1,-1,0),(-1,-1,0),(0,1,1),(0,1,-1),(0,-1,1),(0,-1,-1),(1,0,1),(1,0,-1),(-1,0,1),
              (-1,0,-1)], dtype=np.float64)
w = np.array([1/3] + [1/18]*6 + [1/36]*12)
inv = [int(np.where((c == -c[l]).all(axis=1))[0][0]) for l in range(19)]
solid = np.ones((N, N, N), bool)
solid[1:-1, 1:-1, 1:-1] = False
f = np.zeros((19, N, N, N), np.float32)  # [l, z, y, x]
f[:, 1:-1, 1:-1, 1:-1] = w.astype(np.float32)[:, None, None, None]
inner = (slice(1, N - 1),) * 3
for _ in range(steps):
    m = np.empty((19, N - 2, N - 2, N - 2))
    for l in range(19):
        cx, cy, cz = (int(v) for v in c[l])
        src = (slice(1 - cz, N - 1 - cz), slice(1 - cy, N - 1 - cy), slice(1 - cx, N - 1 - cx))
        m[l] = np.where(solid[src], f[inv[l]][inner], f[l][src])
    rho = m.sum(axis=0)
    u = np.einsum('la,lzyx->azyx', c, m) + g[:, None, None, None]
    cu = np.einsum('la,azyx->lzyx', c, u)
    feq = w[:, None, None, None] * (rho - 1.5 * (u * u).sum(axis=0) + 3 * cu + 4.5 * cu * cu)
    d = (m - feq)[1:]
    P = np.einsum('la,lb,lzyx->abzyx', c[1:], c[1:], d)
    Q = np.sqrt((P * P).sum(axis=(0, 1)))
    S = np.sqrt(nu * nu + 18 * cs2 * Q)
    om = 1 / (3 * (nu + cs2 * (S / (6 * cs2) - nu)) + 0.5)
    f[(slice(None),) + inner] = ((1 - om) * m + om * feq).astype(np.float32)
np.ascontiguousarray(np.transpose(f[(slice(None),) + inner], (1, 2, 3, 0))).tofile(sys.argv[6])
)PY";

TEST_F(FineKernel, NoSlipBoxMatchesTheNumpyReference)
{
  boxOfFluid(cCFBnd | cCFBndNoSlip);
  LevelData &lev = fine();
  // This is the viscosity for a relaxation rate of 1.7: (2 / 1.7 - 1) / 6 = 0.0294, and the
  // script's 1 / (3 * 0.0294 + 0.5) gives 1.7 back.
  lev.viscosity = (2.0f / 1.7f - 1.0f) / 6.0f;
  lev.smagoConstSqr = 0.02f * 0.02f;
  lev.gravity[0] = 0.0002f;
  lev.gravity[1] = -0.0003f;
  lev.gravity[2] = -0.001f;
  // The count must equal the number of steps fixed in the script.
  for (int i = 0; i < 100; i++) {
    step();
  }

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("qv_fluid_ref_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = folder / "d3q19_reference.py", out = folder / "f.bin";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python reads it.
  std::ofstream(script) << reference_script;
  char command[1024];
  // Nine significant digits are enough to pass a float on without loss.
  std::snprintf(command, sizeof(command), "%s %s %.9g %.9g %.9g %.9g %.9g %s", QV_NUMPY_PYTHON,
                script.c_str(), double(lev.viscosity), double(lev.smagoConstSqr),
                double(lev.gravity[0]), double(lev.gravity[1]), double(lev.gravity[2]),
                out.c_str());
  ASSERT_EQ(std::system(command), 0) << command;
  // The script writes only the inner cells, with the direction running fastest, then x, y and z.
  // The loops below must keep this order, as i simply counts up.
  std::vector<float> ref(14 * 14 * 14 * 19);
  std::ifstream(out, std::ios::binary).read(reinterpret_cast<char *>(ref.data()),
                                            std::streamsize(ref.size() * sizeof(float)));
  std::filesystem::remove_all(folder);

  float largest = 0.0f, moved = 0.0f;
  size_t i = 0;
  for (int z = 1; z < 15; z++) {
    for (int y = 1; y < 15; y++) {
      for (int x = 1; x < 15; x++) {
        const LbmFloat *c = cell(lev.currentSet, x, y, z);
        for (int l = 0; l < dfCount; l++, i++) {
          largest = std::max(largest, std::fabs(c[l] - ref[i]));
          moved = std::max(moved, std::fabs(c[l] - dfLength[l]));
          // The script calculates in double precision and rounds to float after each step, so the
          // results agree closely but not bit for bit.
          ASSERT_NEAR(c[l], ref[i], 1e-5f) << "cell " << x << "," << y << "," << z << " l " << l;
        }
      }
    }
  }
  EXPECT_GT(moved, 1e-3f) << "the fluid has moved: the comparison is not of two resting boxes";
  // The largest difference goes into the test report, so it can be seen even when the test passes.
  RecordProperty("largest_difference", std::to_string(largest));
}
