/*
 * Drives a linear solve through a context whose state advances from parameters to variables,
 * matrix, ended system and solution. Each public call checks that state first, and a block changes
 * it only when its work succeeded. Beginning the matrix numbers the free variables and sizes the
 * arrays; ending it moves locked variables to the right-hand side and, for least squares, forms
 * the normal equations. The solve hands these to the SuperLU functions and copies the result back
 * into the variables. A kept factorisation sends later rounds through the same states while
 * reusing the matrix, numbering and locks.
 */
#include "NL_sparsenl.h"

#include "sparsenl_intern.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every report marks this context, and the public calls other than create and delete work on it.
// It does not own the context: replacing it frees nothing.
SparseNLContext *nl_current_context = nullptr;

/* ---- Error reports ----
 * A misuse is a caller's bug, but one that must not take the program down (an
 * unwrap with bad indices should fail, not quit): print, mark the context so that
 * its solve fails, and let the call return without effect. */

static void nl_mark_error(void)
{
  // With no current context the message is still printed, but there is nothing to mark.
  if (nl_current_context != nullptr) {
    nl_current_context->error = 1;
  }
}

bool nl_report_assert(const char *condition, const char *file, int line)
{
  std::fprintf(stderr, "SparseNL assertion failed: %s, file:%s, line:%d\n", condition, file, line);
  nl_mark_error();
  // The constant false is the value of the nl_assert expression, so a check can stand directly in
  // an if.
  return false;
}

bool nl_report_range(long long x, long long min_value, long long max_value, const char *file,
                     int line)
{
  std::fprintf(stderr,
               "SparseNL range assertion failed: %lld in [ %lld ... %lld ], file:%s, line:%d\n", x,
               min_value, max_value, file, line);
  nl_mark_error();
  return false;
}

void nl_report_unreachable(const char *file, int line)
{
  std::fprintf(stderr, "SparseNL should not have reached this point: file:%s, line:%d\n", file,
               line);
  nl_mark_error();
}

static bool nl_check_context(void)
{
  return nl_assert(nl_current_context != nullptr);
}

static bool nl_check_state(int state)
{
  // The order matters: the state is read only once the context is known not to be null.
  return nl_check_context() && nl_assert(nl_current_context->state == state);
}

/* Zero-filled system memory for count records; at least one so that null means failure. */
template <typename T> static T *nl_new_array(size_t count)
{
  return static_cast<T *>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
}

/* ---- Contexts ---- */

SparseNLContext *nlContextCreate(void)
{
  // Zero filling sets the alloc flags, error and solve_again to 0, so the context can be deleted
  // at any point from here on.
  SparseNLContext *context = nl_new_array<SparseNLContext>(1);
  if (context == nullptr) {
    return nullptr;
  }
  context->state = NL_STATE_INITIAL;
  // One right-hand side unless NL_PARAM_RHS_COUNT says otherwise; the other counts start at 0, and
  // the variable count must be set before the system block.
  context->nb_rhs = 1;
  context->matrix_vector_prod = nl_sparse_matrix_mult;
  nlContextMakeCurrent(context);
  return context;
}

void nlContextDelete(SparseNLContext *context)
{
  if (context == nullptr) {
    return;
  }
  // The alloc flags, not the state, tell what exists, so a context abandoned halfway through a
  // block is freed correctly.
  if (context->alloc_M) {
    nl_sparse_matrix_destroy(&context->M);
  }
  if (context->alloc_MtM) {
    nl_sparse_matrix_destroy(&context->MtM);
  }
  if (context->alloc_variable) {
    // Only locked variables gather entries here. The records of free ones are still empty, and
    // destroying those does nothing.
    for (int i = 0; i < context->nb_variables; i++) {
      nl_row_column_destroy(&context->variable[i].a);
    }
    std::free(context->variable);
  }
  if (context->alloc_b) {
    std::free(context->b);
  }
  if (context->alloc_Mtb) {
    std::free(context->Mtb);
  }
  if (context->alloc_x) {
    std::free(context->x);
  }
  nl_superlu_free(context);
  // Deleting another context leaves the current one in place.
  if (context == nl_current_context) {
    nl_current_context = nullptr;
  }
  std::free(context);
}

void nlContextMakeCurrent(SparseNLContext *context)
{
  nl_current_context = context;
}

SparseNLContext *nlContextCurrent(void)
{
  return nl_current_context;
}

/* ---- Parameters ---- */

void nlSetParameter(int code, int param)
{
  // The counts size the arrays allocated in the blocks, so they must not change once the system
  // block has begun.
  if (!nl_check_state(NL_STATE_INITIAL)) {
    return;
  }
  SparseNLContext *context = nl_current_context;
  switch (code) {
  case NL_PARAM_VARIABLE_COUNT:
    // A refused value leaves the earlier setting in place, but the report still makes the solve
    // fail.
    if (nl_assert(param > 0)) {
      context->nb_variables = param;
    }
    break;
  case NL_PARAM_LEAST_SQUARES:
    context->least_squares = param != 0;
    break;
  case NL_PARAM_SYMMETRIC:
    context->symmetric = param != 0;
    break;
  case NL_PARAM_ROW_COUNT:
    if (nl_assert(param > 0)) {
      context->nb_rows = param;
    }
    break;
  case NL_PARAM_RHS_COUNT:
    /* Each variable holds NL_MAX_RHS values. */
    if (nl_range_assert(param, 1, NL_MAX_RHS)) {
      context->nb_rhs = param;
    }
    break;
  default:
    nl_should_not_have_reached();
    break;
  }
}

/* ---- Variables ---- */

static NLVariable *nl_variable_at(int rhs, int index)
{
  SparseNLContext *context = nl_current_context;
  if (!nl_assert(context->alloc_variable)) {
    return nullptr;
  }
  // The upper bounds are inclusive: with two right-hand sides, rhs may be 0 or 1.
  if (!nl_range_assert(rhs, 0, context->nb_rhs - 1) ||
      !nl_range_assert(index, 0, context->nb_variables - 1)) {
    return nullptr;
  }
  return &context->variable[index];
}

void nlSetVariable(int rhs, int index, float value)
{
  if (!nl_check_state(NL_STATE_SYSTEM)) {
    return;
  }
  if (NLVariable *v = nl_variable_at(rhs, index)) {
    // For a locked variable this is the value it is fixed to; for a free one it is copied into x
    // when the matrix begins, and the solve replaces it.
    v->value[rhs] = value;
  }
}

float nlGetVariable(int rhs, int index)
{
  // The variable array is allocated by the first system block, so there is nothing to read in the
  // initial state.
  if (!nl_check_context() || !nl_assert(nl_current_context->state != NL_STATE_INITIAL)) {
    return 0.0f;
  }
  const NLVariable *v = nl_variable_at(rhs, index);
  return v != nullptr ? v->value[rhs] : 0.0f;
}

void nlLockVariable(int index)
{
  if (!nl_check_state(NL_STATE_SYSTEM)) {
    return;
  }
  SparseNLContext *context = nl_current_context;
  // Right-hand side 0 always exists and only serves the range check; the lock holds for all
  // right-hand sides.
  NLVariable *v = nl_variable_at(0, index);
  if (v == nullptr) {
    return;
  }
  /* A kept factorisation has this variable's column in it; locking it now would be
   * ignored silently. */
  if (!nl_assert(!context->solve_again || v->locked)) {
    return;
  }
  v->locked = 1;
}

/* ---- System block ---- */

static void nl_begin_system(void)
{
  SparseNLContext *context = nl_current_context;
  if (!nl_assert(nl_current_context->nb_variables > 0)) {
    return;
  }
  // A later round keeps the variable array with its values and locks, so a caller need only set
  // what changes.
  if (context->solve_again) {
    if (!nl_check_state(NL_STATE_SOLVED)) {
      return;
    }
    /* A new round gives every input again; earlier misuse does not carry over. */
    context->error = 0;
    context->state = NL_STATE_SYSTEM;
    return;
  }
  // Without a kept factorisation a solved context cannot begin again, because only the initial
  // state passes here.
  if (!nl_check_state(NL_STATE_INITIAL)) {
    return;
  }
  // Zero filling makes every variable start free, with value 0 and an empty coefficient list.
  context->variable = nl_new_array<NLVariable>(size_t(context->nb_variables));
  if (!nl_assert(context->variable != nullptr)) {
    return;
  }
  context->alloc_variable = 1;
  context->state = NL_STATE_SYSTEM;
}

static void nl_end_system(void)
{
  if (nl_check_state(NL_STATE_MATRIX_DONE)) {
    nl_current_context->state = NL_STATE_SYSTEM_DONE;
  }
}

/* ---- Matrix block ---- */

/* x[r n + index] = value[r] for every free variable. */
static void nl_variables_to_vector(SparseNLContext *context)
{
  for (int i = 0; i < context->nb_variables; i++) {
    const NLVariable *v = &context->variable[i];
    if (v->locked) {
      continue;
    }
    for (int r = 0; r < context->nb_rhs; r++) {
      // One block of n values per right-hand side: with n = 3, index 2 of right-hand side 1 lands
      // in x[5].
      context->x[size_t(r) * context->n + size_t(v->index)] = v->value[r];
    }
  }
}

static bool nl_begin_matrix(void)
{
  SparseNLContext *context = nl_current_context;
  if (context->solve_again) {
    // Right-hand side values are added up, so the last round's must be cleared. M, the numbering
    // and the locked coefficients stay as they were.
    std::memset(context->b, 0, sizeof(float) * size_t(context->nb_rhs) * context->m);
    nl_variables_to_vector(context);
    return true;
  }

  // Free variables are numbered without gaps in index order: of four variables with the second
  // locked, the indices are 0, -1, 1, 2 and n is 3. This has to wait until the locks are final.
  unsigned int n = 0;
  for (int i = 0; i < context->nb_variables; i++) {
    NLVariable *v = &context->variable[i];
    if (v->locked) {
      v->index = -1;
      nl_row_column_init(&v->a);
    } else {
      v->index = int(n++);
    }
  }
  context->n = n;
  context->m = context->nb_rows != 0 ? unsigned(context->nb_rows) : n;

  // Set before the construct, since a failed one may leave some arrays allocated and
  // nlContextDelete must then destroy the matrix.
  context->alloc_M = 1;
  if (!nl_assert(nl_sparse_matrix_construct(&context->M, context->m, context->n, NL_MATRIX_ROWS))) {
    return false;
  }
  context->b = nl_new_array<float>(size_t(context->nb_rhs) * context->m);
  context->alloc_b = context->b != nullptr;
  context->x = nl_new_array<float>(size_t(context->nb_rhs) * context->n);
  context->alloc_x = context->x != nullptr;
  if (!nl_assert(context->alloc_b) || !nl_assert(context->alloc_x)) {
    return false;
  }
  nl_variables_to_vector(context);
  return true;
}

static bool nl_end_matrix(void)
{
  SparseNLContext *context = nl_current_context;
  const size_t m = context->m;
  const size_t n = context->n;

  // The product needs all entries of M, so it is formed here, once. Later rounds keep the factors
  // and the Mtb array, and only Mtb's contents are renewed.
  if (context->least_squares && !context->solve_again) {
    context->alloc_MtM = 1;
    if (!nl_assert(nl_sparse_matrix_mtm(&context->M, &context->MtM))) {
      return false;
    }
    context->Mtb = nl_new_array<float>(size_t(context->nb_rhs) * n);
    context->alloc_Mtb = context->Mtb != nullptr;
    if (!nl_assert(context->alloc_Mtb)) {
      return false;
    }
  }

  for (int r = 0; r < context->nb_rhs; r++) {
    float *b = context->b + size_t(r) * m;
    /* A locked variable's column moves to the right-hand side. */
    for (int i = 0; i < context->nb_variables; i++) {
      const NLVariable *v = &context->variable[i];
      if (!v->locked) {
        continue;
      }
      for (unsigned int k = 0; k < v->a.size; k++) {
        // Example: coefficient 2 in row 5 of a variable locked to 3 takes 6 from b[5]. The
        // coefficients are kept, so a later round can use a new locked value.
        b[v->a.coeff[k].index] -= v->a.coeff[k].value * v->value[r];
      }
    }
    // This follows the subtraction above because M^T must be applied to the finished b. It also
    // reads M in later rounds, so M's entries have to outlive the factorisation.
    if (context->least_squares) {
      nl_sparse_matrix_mult_transpose(&context->M, b, context->Mtb + size_t(r) * n);
    }
  }
  return true;
}

void nlBeginBlock(int block)
{
  if (!nl_check_context()) {
    return;
  }
  switch (block) {
  case NL_BLOCK_SYSTEM:
    nl_begin_system();
    break;
  case NL_BLOCK_MATRIX:
    // On failure the state stays at the system block, so entries added afterwards are refused.
    if (nl_check_state(NL_STATE_SYSTEM) && nl_begin_matrix()) {
      nl_current_context->state = NL_STATE_MATRIX;
    }
    break;
  default:
    nl_should_not_have_reached();
    break;
  }
}

void nlEndBlock(int block)
{
  if (!nl_check_context()) {
    return;
  }
  switch (block) {
  case NL_BLOCK_SYSTEM:
    nl_end_system();
    break;
  case NL_BLOCK_MATRIX:
    // The state advances only after the right-hand sides are complete, which keeps a failed matrix
    // from reaching the solve.
    if (nl_check_state(NL_STATE_MATRIX) && nl_end_matrix()) {
      nl_current_context->state = NL_STATE_MATRIX_DONE;
    }
    break;
  default:
    nl_should_not_have_reached();
    break;
  }
}

/* ---- Entries ---- */

/* For a square system rows are named by variables: the row of a locked variable is
 * dropped (false) and the others are renumbered among the free ones. */
static bool nl_square_row(SparseNLContext *context, int *row)
{
  if (!nl_range_assert(*row, 0, context->nb_variables - 1)) {
    return false;
  }
  const NLVariable *v = &context->variable[*row];
  // Dropping the row is normal here and makes no report; its equation would determine a value that
  // is already fixed.
  if (v->locked) {
    return false;
  }
  *row = v->index;
  return true;
}

void nlAddMatrixEntry(int row, int column, float value)
{
  if (!nl_check_state(NL_STATE_MATRIX)) {
    return;
  }
  SparseNLContext *context = nl_current_context;
  // The kept factors already contain the matrix, so a caller may repeat its whole assembly and
  // only the right-hand sides count.
  if (context->solve_again) {
    return;
  }
  if (!context->least_squares && !nl_square_row(context, &row)) {
    return;
  }
  // The bound is computed in 64 bits: with m = 0, an unsigned m - 1 would wrap to a huge limit,
  // while here it is -1 and no row passes.
  if (!nl_range_assert(row, 0, int64_t(context->m) - 1) ||
      !nl_range_assert(column, 0, context->nb_variables - 1)) {
    return;
  }
  NLVariable *v = &context->variable[column];
  if (v->locked) {
    // Repeated rows need no merging, since nl_end_matrix subtracts each coefficient in turn. The
    // assertion turns a failed allocation into a failed solve.
    nl_assert(nl_row_column_append(&v->a, unsigned(row), value));
    return;
  }
  if (!nl_range_assert(v->index, 0, int64_t(context->n) - 1)) {
    return;
  }
  // Entries given twice for one position are summed, so contributions can be added piece by piece.
  nl_assert(nl_sparse_matrix_add(&context->M, unsigned(row), unsigned(v->index), value));
}

void nlAddRightHandSide(int rhs, int row, float value)
{
  if (!nl_check_state(NL_STATE_MATRIX)) {
    return;
  }
  SparseNLContext *context = nl_current_context;
  if (!nl_range_assert(rhs, 0, context->nb_rhs - 1)) {
    return;
  }
  // The row is renumbered as for matrix entries, so both refer to the same equation; a locked
  // variable's right-hand side is dropped.
  if (!context->least_squares && !nl_square_row(context, &row)) {
    return;
  }
  if (!nl_range_assert(row, 0, int64_t(context->m) - 1)) {
    return;
  }
  // Values for one row add up. With m = 4, row 1 of right-hand side 2 is b[9].
  context->b[size_t(rhs) * context->m + size_t(row)] += value;
}

/* ---- Solving ---- */

int nlSolveSystemAdvanced(int *permutation, int solve_again)
{
  if (!nl_check_state(NL_STATE_SYSTEM_DONE)) {
    return 0;
  }
  SparseNLContext *context = nl_current_context;
  /* The misuse was reported when it happened; the system it left is not solved. */
  if (context->error) {
    return 0;
  }
  if (!nl_assert(context->alloc_x) || !nl_assert(context->alloc_variable)) {
    return 0;
  }

  /* With every variable locked there is nothing to solve. */
  if (context->n > 0) {
    // Only the first round factorises; later ones go straight to the solve with the kept factors,
    // and the permutation is not used.
    if (!context->solve_again && !nl_superlu_factorize(context, permutation)) {
      return 0;
    }
    const bool solved = nl_superlu_solve(context);
    // The factors are freed unless this call or an earlier one asked to keep them. The result is
    // held in solved so that they are freed after a failed solve too.
    if (!solve_again && !context->solve_again) {
      nl_superlu_free(context);
    }
    if (!solved) {
      return 0;
    }
  }

  for (int i = 0; i < context->nb_variables; i++) {
    NLVariable *v = &context->variable[i];
    if (v->locked) {
      continue;
    }
    if (!nl_assert(v->index >= 0 && unsigned(v->index) < context->n)) {
      return 0;
    }
    for (int r = 0; r < context->nb_rhs; r++) {
      // This undoes the packing of nl_variables_to_vector. Locked variables were skipped above and
      // keep their set value.
      v->value[r] = context->x[size_t(r) * context->n + size_t(v->index)];
    }
  }
  // Set only after success, and nothing here clears it: once kept, the factors last until the
  // context is deleted.
  if (solve_again) {
    context->solve_again = 1;
  }
  context->state = NL_STATE_SOLVED;
  return 1;
}

int nlSolveSystem(void)
{
  return nlSolveSystemAdvanced(nullptr, 0);
}
