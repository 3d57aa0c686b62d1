/* A free-surface solver on a small box with its attribute list and parametrizer, and the
 * capture of the fluid messages (written to the standard output for the tests). */
#pragma once

#include "lbm_fsgr_solver.h"
#include "scene/attribute_list.h"
#include "scene/fluid_messages.h"
#include "scene/parametrizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

/* The library's error text without its origin and run state. */
inline std::string fatalText()
{
  const std::string text = getLibraryErrorString();
  const size_t at = text.find("): ");
  return at == std::string::npos ? text : text.substr(at + 3);
}

struct FluidMessages {
  int saved_level = debugLevel;
  explicit FluidMessages(int level)
  {
    setenv("LBX_FORCESTDOUT", "1", 1);
    setLibraryErrorString("-");
    debugLevel = level;
    setLibraryState(0);
    testing::internal::CaptureStdout();
  }
  bool taken = false;
  std::string text()
  {
    taken = true;
    return testing::internal::GetCapturedStdout();
  }
  ~FluidMessages()
  {
    if (!taken) {
      testing::internal::GetCapturedStdout();
    }
    debugLevel = saved_level;
  }
};

struct FluidSolverTest : testing::Test {
  lbxAttrList attrs;
  Parametrizer param;
  LbmFsgrSolver *solver = nullptr;

  void SetUp() override
  {
    /* fatal messages are written at every level; keep them out of the working folder */
    setenv("LBX_FORCESTDOUT", "1", 1);
    setLibraryState(0);
    solver = static_cast<LbmFsgrSolver *>(createLbmSolver());
    ASSERT_NE(solver, nullptr);
    solver->mpSifAttrs = &attrs;
    solver->mpParametrizer = &param;
    /* a domain of unit size, steps of one frame of 0.01 s without gravity */
    param.setDomainSize(1.0);
    param.setViscosity(1e-6);
    param.setNormalizedGStar(0.005);
    param.setAniFrameTime(0.01);
  }
  void TearDown() override { delete solver; }

  /* A box of size^3 cells over the unit cube with maxRefine levels, allocated and empty. */
  void allocate(int size, int maxRefine)
  {
    solver->parseStdAttrList();
    solver->mMaxRefine = maxRefine;
    solver->mSizeX = solver->mSizeY = solver->mSizeZ = size;
    solver->mGeoStart = lbxVec3f(0.0f);
    solver->mGeoEnd = lbxVec3f(1.0f);
    ASSERT_TRUE(solver->initializeSolverMemory());
  }
  LevelData &fine() { return solver->mLevel[solver->mMaxRefine]; }

  /* Obstacles of the given kind on the border, fluid at rest inside. */
  void boxOfFluid(CellFlagType wall)
  {
    LevelData &lev = fine();
    for (int z = 0; z < lev.sizeZ; z++) {
      for (int y = 0; y < lev.sizeY; y++) {
        for (int x = 0; x < lev.sizeX; x++) {
          const bool border = x == 0 || y == 0 || z == 0 || x == lev.sizeX - 1 ||
                              y == lev.sizeY - 1 || z == lev.sizeZ - 1;
          solver->initEmptyCell(solver->mMaxRefine, x, y, z, border ? wall : cCFFluid, 1.0f,
                                border ? 0.0f : 1.0f);
        }
      }
    }
  }
  /* One kernel step followed by the exchange of the sets, as the step driver does it. */
  void step()
  {
    LevelData &lev = fine();
    solver->fineCollideStream(solver->mMaxRefine);
    std::swap(lev.currentSet, lev.otherSet);
    solver->mStepCount++;
  }
};
