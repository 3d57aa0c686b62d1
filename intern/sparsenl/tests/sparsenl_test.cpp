/*
 * Drives the solver through its public calls and compares the variables with systems solved by
 * hand, then checks what is reported when the calls are misused. A round creates a context, sets
 * parameters, begins the system, sets and locks variables, fills the matrix block, ends both
 * blocks, solves and reads the variables. The calls that take no context act on the current one, a
 * state shared by the whole process. Tests that create a second context therefore make the
 * fixture's context current again before they end. Solving again repeats the system block on the
 * same context with the factors kept from the first solve.
 */
#include "NL_sparsenl.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <dlfcn.h>

/* A = [4 1 0; 2 5 1; 0 3 6] is not symmetric, so solving A^T x = b by mistake gives
 * other values. A [1 2 3] = [6 15 24] and A [-1 0 2] = [-4 0 12]. */
static const float square_a[3][3] = {{4, 1, 0}, {2, 5, 1}, {0, 3, 6}};
static const float square_x_u[3] = {1, 2, 3};
static const float square_x_v[3] = {-1, 0, 2};
// Row by row: 4 + 2 = 6, 2 + 10 + 3 = 15 and 6 + 18 = 24.
static const float square_b_u[3] = {6, 15, 24};
static const float square_b_v[3] = {-4, 0, 12};

// Adds only the nonzero entries, 7 of 9, so the solver sees a truly sparse pattern. Calling it
// twice in one block gives every entry twice, which one test uses to offer 2A.
static void add_square_matrix()
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      if (square_a[i][j] != 0.0f) {
        nlAddMatrixEntry(i, j, square_a[i][j]);
      }
    }
  }
}

static void add_rhs(int rhs, const float b[3])
{
  for (int i = 0; i < 3; i++) {
    nlAddRightHandSide(rhs, i, b[i]);
  }
}

/* The whole system A x = b_u in the current context, ready to solve. */
static void build_square_system()
{
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlBeginBlock(NL_BLOCK_MATRIX);
  add_square_matrix();
  add_rhs(0, square_b_u);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
}

// Gives each test a fresh context that is also the current one.
class SparseNLTest : public testing::Test
{
protected:
  void SetUp() override
  {
    context = nlContextCreate();
    ASSERT_NE(context, nullptr);
    // Creating a context makes it current; the tests rely on this and never select a new context
    // themselves.
    ASSERT_EQ(nlContextCurrent(), context);
  }
  void TearDown() override
  {
    nlContextDelete(context);
    // Deleting the current context must leave none current rather than a dangling pointer.
    EXPECT_EQ(nlContextCurrent(), nullptr);
  }

  // The tolerance is absolute: near 3, where neighbouring floats lie about 2.4e-7 apart, 1e-5
  // allows some 40 steps of rounding.
  void expect_variables(int rhs, const float *expected, int count)
  {
    for (int i = 0; i < count; i++) {
      SCOPED_TRACE(testing::Message() << "rhs " << rhs << ", variable " << i);
      EXPECT_NEAR(nlGetVariable(rhs, i), expected[i], 1e-5f);
    }
  }

  SparseNLContext *context = nullptr;
};

TEST_F(SparseNLTest, SquareSystemSolvesToKnownValues)
{
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
  build_square_system();
  ASSERT_EQ(nlSolveSystem(), 1);
  expect_variables(0, square_x_u, 3);
}

// The factorisation and the solve each hold an NLBlasOneThread, which lowers the count to 1 and
// restores it on destruction. Both have to give the count back for the final comparison to hold.
TEST_F(SparseNLTest, ThreadedBlasGetsItsThreadCountBack)
{
  auto get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  auto set = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  if (get == nullptr || set == nullptr) {
    GTEST_SKIP() << "the system's BLAS is not OpenBLAS";
  }
  // The count belongs to the whole process, so it is put back at the end for the tests that
  // follow.
  const int before = get();
  set(3);
  const int threads = get(); /* fewer on a machine with fewer cores */
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
  build_square_system();
  ASSERT_EQ(nlSolveSystem(), 1);
  expect_variables(0, square_x_u, 3);
  EXPECT_EQ(get(), threads);
  set(before);
}

TEST_F(SparseNLTest, LockedVariableColumnMovesToTheRightHandSide)
{
  /* With variable 2 locked at 3, its row is dropped and its column times 3 leaves
   * [4 1; 2 5] [x0 x1] = [6 15] - [0 3] = [6 12]: x0 = 1, x1 = 2. */
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  // The value and the lock are given before the matrix block, so the variable is already known to
  // be fixed when its column's entries arrive.
  nlSetVariable(0, 2, 3.0f);
  nlLockVariable(2);
  nlBeginBlock(NL_BLOCK_MATRIX);
  add_square_matrix();
  add_rhs(0, square_b_u);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  ASSERT_EQ(nlSolveSystem(), 1);
  // The locked variable is read back as well and must still be 3.
  expect_variables(0, square_x_u, 3);
}

// nl_superlu_solve finds side r at b + r * m and writes it to x + r * n. With m = n = 3 the second
// side starts at element 3 in both arrays, so a wrong stride would mix the two solutions.
TEST_F(SparseNLTest, TwoRightHandSidesShareOneFactorisation)
{
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
  nlSetParameter(NL_PARAM_RHS_COUNT, 2);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlBeginBlock(NL_BLOCK_MATRIX);
  add_square_matrix();
  add_rhs(0, square_b_u);
  add_rhs(1, square_b_v);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  ASSERT_EQ(nlSolveSystem(), 1);
  expect_variables(0, square_x_u, 3);
  expect_variables(1, square_x_v, 3);
}

TEST_F(SparseNLTest, SolvingAgainReusesTheFactorisation)
{
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
  build_square_system();
  // The second argument, 1, asks for the factors to be kept, so that a later system block needs
  // only a new right-hand side.
  ASSERT_EQ(nlSolveSystemAdvanced(nullptr, 1), 1);
  expect_variables(0, square_x_u, 3);

  /* Second round: new right-hand side; the doubled matrix entries are ignored. */
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlBeginBlock(NL_BLOCK_MATRIX);
  add_square_matrix();
  // If these entries were used, the system would be 2A x = b_v and the answer half as large: [-0.5
  // 0 1].
  add_square_matrix();
  add_rhs(0, square_b_v);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  ASSERT_EQ(nlSolveSystemAdvanced(nullptr, 1), 1);
  expect_variables(0, square_x_v, 3);
}

// The second round gives no matrix entries at all, so the locked column from the first round has
// to be remembered. Its entry 1 in row 1 times the new value 2 turns the right-hand side [-4 0]
// into [-4 -2], which gives [-1 0]. Without that step the free values would be about -1.11 and
// 0.44.
TEST_F(SparseNLTest, SolvingAgainTakesNewLockedValues)
{
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlSetVariable(0, 2, 3.0f);
  nlLockVariable(2);
  nlBeginBlock(NL_BLOCK_MATRIX);
  add_square_matrix();
  add_rhs(0, square_b_u);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  ASSERT_EQ(nlSolveSystemAdvanced(nullptr, 1), 1);

  /* Locked at 2 with right-hand side A [-1 0 2]: the free values become -1 and 0. */
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlSetVariable(0, 2, 2.0f);
  nlLockVariable(2);
  nlBeginBlock(NL_BLOCK_MATRIX);
  add_rhs(0, square_b_v);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  ASSERT_EQ(nlSolveSystemAdvanced(nullptr, 1), 1);
  expect_variables(0, square_x_v, 3);
}

TEST_F(SparseNLTest, LeastSquaresFitsALine)
{
  /* y = a + b t through (0,0), (1,1), (2,1): the normal equations [3 3; 3 5] [a b] =
   * [2 3] give a = 1/6, b = 1/2. With a locked at 0, b = sum(t y) / sum(t^2) = 3/5. */
  const float t[3] = {0, 1, 2};
  const float y[3] = {0, 1, 1};
  struct Row {
    const char *name;
    bool lock_a;
    float a, b;
  };
  const Row rows[] = {
      {"both free", false, 1.0f / 6.0f, 0.5f},
      {"intercept locked at 0", true, 0.0f, 0.6f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // This context becomes the current one, so the calls below fill it and not the fixture's.
    SparseNLContext *fit = nlContextCreate();
    nlSetParameter(NL_PARAM_VARIABLE_COUNT, 2);
    nlSetParameter(NL_PARAM_LEAST_SQUARES, 1);
    nlSetParameter(NL_PARAM_ROW_COUNT, 3);
    nlBeginBlock(NL_BLOCK_SYSTEM);
    if (row.lock_a) {
      nlSetVariable(0, 0, 0.0f);
      nlLockVariable(0);
    }
    nlBeginBlock(NL_BLOCK_MATRIX);
    for (int i = 0; i < 3; i++) {
      nlAddMatrixEntry(i, 0, 1.0f);
      // For t = 0 this passes an explicit zero entry, which must not disturb the fit.
      nlAddMatrixEntry(i, 1, t[i]);
      nlAddRightHandSide(0, i, y[i]);
    }
    nlEndBlock(NL_BLOCK_MATRIX);
    nlEndBlock(NL_BLOCK_SYSTEM);
    EXPECT_EQ(nlSolveSystem(), 1);
    EXPECT_NEAR(nlGetVariable(0, 0), row.a, 1e-5f);
    EXPECT_NEAR(nlGetVariable(0, 1), row.b, 1e-5f);
    nlContextDelete(fit);
    // Deleting fit left no context current; the next round and TearDown start from the fixture's
    // again.
    nlContextMakeCurrent(context);
  }
}

// A first element of -1 asks nl_superlu_factorize to compute an ordering and write it back. The
// first pass takes that path; the second finds a real permutation in the array, which is checked
// and used as the caller's ordering. Both must give the same solution.
TEST_F(SparseNLTest, ComputedPermutationIsReturnedForReuse)
{
  int permutation[3] = {-1, -1, -1};
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    SparseNLContext *solver = nlContextCreate();
    nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
    build_square_system();
    ASSERT_EQ(nlSolveSystemAdvanced(permutation, 0), 1);
    expect_variables(0, square_x_u, 3);
    nlContextDelete(solver);
    nlContextMakeCurrent(context);

    // A copy is sorted, because the next pass needs the permutation in its own order. Sorted, it
    // must read 0, 1, 2: each index once.
    std::vector<int> sorted(permutation, permutation + 3);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
  }
}

// With no free variable there is nothing to factorise. nl_superlu_factorize refuses a dimension of
// 0, so the solve has to succeed without it.
TEST_F(SparseNLTest, EveryVariableLockedSolvesToTheLockedValues)
{
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 2);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlSetVariable(0, 0, 5.0f);
  nlSetVariable(0, 1, 7.0f);
  nlLockVariable(0);
  nlLockVariable(1);
  nlBeginBlock(NL_BLOCK_MATRIX);
  nlAddMatrixEntry(0, 0, 1.0f);
  nlAddMatrixEntry(1, 1, 1.0f);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  ASSERT_EQ(nlSolveSystem(), 1);
  EXPECT_FLOAT_EQ(nlGetVariable(0, 0), 5.0f);
  EXPECT_FLOAT_EQ(nlGetVariable(0, 1), 7.0f);
}

// The cases stop at different places. The first has a full matching of rows to columns, and fails
// only in SuperLU, where elimination leaves the pivot 2 - 0.5 * 4 = 0. The other two fail earlier,
// in nl_has_full_structural_rank: in the second, rows 0 and 1 both have only column 0; in the
// third, rows 1 and 2 both have only column 2.
TEST_F(SparseNLTest, SingularMatrixFailsAndLeavesTheSystemEnded)
{
  struct Entry {
    int row, column;
    float value;
  };
  struct Row {
    const char *name;
    int variables;
    std::vector<Entry> entries;
  };
  const Row rows[] = {
      /* The second row is twice the first. */
      {"numerically singular", 2, {{0, 0, 1}, {0, 1, 2}, {1, 0, 2}, {1, 1, 4}}},
      {"variable without entries", 3, {{0, 0, 1}, {1, 0, 1}, {2, 2, 1}}},
      /* Columns 0 and 1 share their only row, though no row or column is empty. */
      {"structurally singular", 3, {{0, 0, 1}, {0, 1, 1}, {1, 2, 1}, {2, 2, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SparseNLContext *solver = nlContextCreate();
    nlSetParameter(NL_PARAM_VARIABLE_COUNT, row.variables);
    nlBeginBlock(NL_BLOCK_SYSTEM);
    // A recognisable starting value; 0.25 is exact in binary, so the check after the failed solves
    // can ask for equality.
    nlSetVariable(0, 0, 0.25f);
    nlBeginBlock(NL_BLOCK_MATRIX);
    for (const Entry &e : row.entries) {
      nlAddMatrixEntry(e.row, e.column, e.value);
    }
    nlAddRightHandSide(0, 0, 1.0f);
    nlEndBlock(NL_BLOCK_MATRIX);
    nlEndBlock(NL_BLOCK_SYSTEM);

    testing::internal::CaptureStderr();
    EXPECT_EQ(nlSolveSystem(), 0);
    /* Still in the ended-system state: a second attempt is no misuse. */
    EXPECT_EQ(nlSolveSystem(), 0);
    // A singular matrix is a property of the input and not a misuse, so it is told by the return
    // value alone.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    /* Failed solves leave the variables as they were. */
    EXPECT_EQ(nlGetVariable(0, 0), 0.25f);
    nlContextDelete(solver);
  }
  nlContextMakeCurrent(context);
}

/* Each misuse prints its report, is ignored, and makes the solve fail; the program
 * goes on. The numbers print as integers. */
TEST_F(SparseNLTest, MisuseIsReportedAndFailsTheSolve)
{
  struct Row {
    const char *name;
    std::function<void()> before_system; /* parameters stage */
    std::function<void()> in_system;     /* after begin system */
    std::function<void()> in_matrix;     /* after the matrix entries */
    int *permutation;
    const char *message;
  };
  // The first element is not -1, so the array counts as the caller's ordering; nl_is_permutation
  // marks 0 as seen and stops at the second 0.
  static int repeated[3] = {0, 0, 2};
  // Fills the stages a case does not use, since calling an empty std::function throws.
  const auto none = [] {};
  const Row rows[] = {
      {"parameter inside the system", none, [] { nlSetParameter(NL_PARAM_RHS_COUNT, 1); }, none,
       nullptr, "SparseNL assertion failed: nl_current_context->state == state, file:"},
      {"unknown parameter", [] { nlSetParameter(0x999, 1); }, none, none, nullptr,
       "SparseNL should not have reached this point: file:"},
      {"too many right-hand sides", [] { nlSetParameter(NL_PARAM_RHS_COUNT, 5); }, none, none,
       nullptr, "SparseNL range assertion failed: 5 in [ 1 ... 4 ], file:"},
      {"variable count 0", [] { nlSetParameter(NL_PARAM_VARIABLE_COUNT, 0); }, none, none, nullptr,
       "SparseNL assertion failed: param > 0, file:"},
      {"variable index past the end", none, [] { nlSetVariable(0, 3, 1.0f); }, none, nullptr,
       "SparseNL range assertion failed: 3 in [ 0 ... 2 ], file:"},
      {"right-hand side index past nb_rhs", none, [] { nlSetVariable(1, 0, 1.0f); }, none, nullptr,
       "SparseNL range assertion failed: 1 in [ 0 ... 0 ], file:"},
      {"lock outside the system", none, [] { nlLockVariable(-2); }, none, nullptr,
       "SparseNL range assertion failed: -2 in [ 0 ... 2 ], file:"},
      {"matrix entry in a negative column", none, none, [] { nlAddMatrixEntry(0, -1, 1.0f); },
       nullptr, "SparseNL range assertion failed: -1 in [ 0 ... 2 ], file:"},
      {"right-hand side row past the end", none, none, [] { nlAddRightHandSide(0, 7, 1.0f); },
       nullptr, "SparseNL range assertion failed: 7 in [ 0 ... 2 ], file:"},
      {"unknown block", none, none, [] { nlEndBlock(7); }, nullptr,
       "SparseNL should not have reached this point: file:"},
      {"matrix entry after the matrix block", none, none,
       [] {
         // The entry comes while no matrix block is open. The begin call after it pairs with the
         // nlEndBlock that the loop makes for every case.
         nlEndBlock(NL_BLOCK_MATRIX);
         nlAddMatrixEntry(0, 0, 1.0f);
         nlBeginBlock(NL_BLOCK_MATRIX);
       },
       nullptr, "SparseNL assertion failed: nl_current_context->state == state, file:"},
      {"square system with another row count", [] { nlSetParameter(NL_PARAM_ROW_COUNT, 4); }, none,
       none, nullptr, "SparseNL assertion failed: M->m == M->n, file:"},
      {"permutation repeating an index", none, none, none, repeated,
       "SparseNL assertion failed: !seen[perm[i]], file:"},
  };
  // The reports quote the failing condition as it is written in the solver, so rewording a
  // condition such as M->m == M->n changes the text expected here. The message is searched for as
  // a substring that stops at "file:", which leaves the source location out of the comparison.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SparseNLContext *solver = nlContextCreate();
    testing::internal::CaptureStderr();
    nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
    // Runs after the variable count is set to 3, which is where the upper bound 2 in the range
    // messages comes from. A row count of 4 is accepted at this point and reported only when the
    // factorisation compares the matrix's dimensions.
    row.before_system();
    nlBeginBlock(NL_BLOCK_SYSTEM);
    row.in_system();
    nlBeginBlock(NL_BLOCK_MATRIX);
    add_square_matrix();
    add_rhs(0, square_b_u);
    row.in_matrix();
    nlEndBlock(NL_BLOCK_MATRIX);
    nlEndBlock(NL_BLOCK_SYSTEM);
    // A null permutation leaves the column ordering to the solver; only the last case passes an
    // array.
    const int solved = nlSolveSystemAdvanced(row.permutation, 0);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(solved, 0);
    EXPECT_NE(output.find(row.message), std::string::npos) << output;
    nlContextDelete(solver);
  }
  nlContextMakeCurrent(context);
}

// Covers three states in turn: reading a variable before any system, beginning a system with no
// variable count, and calling with no current context. The calls must return 0 or do nothing
// instead of crashing, and each state has its own message.
TEST_F(SparseNLTest, CallsWithoutAContextOrBeforeTheSystemAreReported)
{
  testing::internal::CaptureStderr();
  EXPECT_EQ(nlGetVariable(0, 0), 0.0f);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlContextMakeCurrent(nullptr);
  EXPECT_EQ(nlSolveSystem(), 0);
  nlAddMatrixEntry(0, 0, 1.0f);
  const std::string output = testing::internal::GetCapturedStderr();
  // TearDown deletes the fixture's context and expects none to be current afterwards, so it is
  // selected again first.
  nlContextMakeCurrent(context);

  EXPECT_NE(output.find("SparseNL assertion failed: nl_current_context->state != "
                        "NL_STATE_INITIAL, file:"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("SparseNL assertion failed: nl_current_context->nb_variables > 0, file:"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("SparseNL assertion failed: nl_current_context != nullptr, file:"),
            std::string::npos)
      << output;
}

// The kept factors were computed with all three variables free, and locking one would need a
// smaller matrix. A new value for a variable that was already locked is fine, as it changes only
// the right-hand side.
TEST_F(SparseNLTest, LockingAFreeVariableWhenSolvingAgainIsReported)
{
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 3);
  build_square_system();
  ASSERT_EQ(nlSolveSystemAdvanced(nullptr, 1), 1);

  testing::internal::CaptureStderr();
  nlBeginBlock(NL_BLOCK_SYSTEM);
  // The solver is now solving again and variable 1 was free in the first round, so both halves of
  // the quoted condition are false.
  nlLockVariable(1);
  nlBeginBlock(NL_BLOCK_MATRIX);
  add_rhs(0, square_b_v);
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  // The misuse is remembered until the solve, which returns 0 although factors and a right-hand
  // side are present.
  EXPECT_EQ(nlSolveSystemAdvanced(nullptr, 1), 0);
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("SparseNL assertion failed: !context->solve_again || v->locked"),
            std::string::npos)
      << output;
}
