/* The object behind an IK_SolverHandle. Allocated from the guarded allocator. */
#pragma once

#include "IK_QChainSolver.h"

#include <cstddef>
#include <vector>

class IK_QSegment;
class IK_QTask;

struct IK_QSolver {
  /* Null when out of memory; the new-expression then constructs nothing. */
  static void *operator new(std::size_t size) noexcept;
  static void operator delete(void *block) noexcept;

  IK_QChainSolver solver;
  IK_QSegment *root = nullptr;
  /* Owned; in the order the goals were added. */
  std::vector<IK_QTask *> tasks;
};
