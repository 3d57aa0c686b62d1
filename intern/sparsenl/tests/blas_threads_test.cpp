/* In a process of its own: ending the BLAS's idle threads changes the whole process. */
#include "NL_sparsenl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <filesystem>

#include <dlfcn.h>

namespace
{

// Linux lists one directory per thread under /proc/self/task, the calling thread included, so a
// process with 3 worker threads gives 4.
int process_threads()
{
  int n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    n++;
  }
  return n;
}

TEST(BlasThreads, IdleThreadsEndUnlessTheEnvironmentSetsTheirCount)
{
  // Looked up at run time, so the test links with whichever BLAS the system provides; null means
  // that no loaded library has the symbol.
  auto get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  if (get == nullptr) {
    GTEST_SKIP() << "the system's BLAS is not OpenBLAS";
  }
  if (std::getenv("OPENBLAS_NUM_THREADS") || std::getenv("GOTO_NUM_THREADS") ||
      std::getenv("OMP_NUM_THREADS")) {
    GTEST_SKIP() << "the environment sets the BLAS's thread count";
  }
  const int blas = get();
  if (blas <= 1) {
    GTEST_SKIP() << "one core: the BLAS has no threads";
  }
  // Kept as a baseline because the process may hold threads that are not the BLAS's.
  const int before = process_threads();

  /* The user's count is left alone, whatever its value. */
  for (const char *name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"}) {
    // The three variables were found unset above, so unsetenv restores the starting environment.
    setenv(name, "4", 1);
    EXPECT_EQ(nlBlasIdleThreadsEnd(), 0) << name;
    unsetenv(name);
  }
  EXPECT_EQ(get(), blas);
  EXPECT_EQ(process_threads(), before);

  // OpenBLAS counts the calling thread as one of its own: a count of 8 means 7 workers to end,
  // leaving a count of 1.
  EXPECT_EQ(nlBlasIdleThreadsEnd(), blas - 1);
  EXPECT_EQ(get(), 1);
  EXPECT_EQ(process_threads(), before - (blas - 1));
  EXPECT_EQ(nlBlasIdleThreadsEnd(), 0) << "nothing left to end";

  /* The solver still solves: [2 1; 1 3] x = [5 10] gives x = [1 3]. */
  SparseNLContext *context = nlContextCreate();
  ASSERT_NE(context, nullptr);
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 2);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlBeginBlock(NL_BLOCK_MATRIX);
  nlAddMatrixEntry(0, 0, 2.0f);
  nlAddMatrixEntry(0, 1, 1.0f);
  nlAddMatrixEntry(1, 0, 1.0f);
  nlAddMatrixEntry(1, 1, 3.0f);
  nlAddRightHandSide(0, 0, 5.0f);
  nlAddRightHandSide(0, 1, 10.0f);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  ASSERT_EQ(nlSolveSystem(), 1);
  EXPECT_NEAR(nlGetVariable(0, 0), 1.0f, 1e-5f);
  EXPECT_NEAR(nlGetVariable(0, 1), 3.0f, 1e-5f);
  nlContextDelete(context);
  // NLBlasOneThread reads a count of 1 here, so it neither lowers nor restores it.
  EXPECT_EQ(process_threads(), before - (blas - 1)) << "the solve started no BLAS thread";
}

}  // namespace
