/* Sparse linear solver front end: assembles a square or least-squares system with
 * one to four right-hand sides and solves it by a direct sparse LU factorisation
 * (SuperLU, single precision). Variables can be locked to fixed values, and a
 * factorisation can be kept to solve the same matrix with new right-hand sides.
 *
 * The interface is a state machine on one current context, used by one thread at a
 * time. Calling order: create; set parameters; begin system; set and lock
 * variables; begin matrix; add matrix entries and right-hand sides; end matrix; end
 * system; solve; read variables; delete. To solve again (after a solve with the
 * solve-again flag): begin system, change variable values, begin matrix, add
 * right-hand sides (matrix entries are ignored), end matrix, end system, solve.
 *
 * A call in the wrong state, an index out of range or an unknown code prints a
 * "SparseNL ..." message to stderr, is ignored, and makes the next solve return 0.
 * Nothing here ends the program. Memory comes from the system heap. */
#pragma once

struct SparseNLContext;

enum {
  NL_PARAM_VARIABLE_COUNT = 0x101, /* > 0 */
  NL_PARAM_LEAST_SQUARES = 0x102,  /* 0 or 1 */
  NL_PARAM_SYMMETRIC = 0x106,      /* stored, not used by the direct solver */
  NL_PARAM_ROW_COUNT = 0x110,      /* > 0; without it the system has one row per free variable */
  NL_PARAM_RHS_COUNT = 0x112,      /* 1 to 4, default 1 */
};

enum {
  NL_BLOCK_SYSTEM = 0,
  NL_BLOCK_MATRIX = 1,
};

/* A new context, which becomes current; null when out of memory. */
SparseNLContext *nlContextCreate(void);
/* Frees the context and all it owns; clears the current context if it was this one.
 * Null is ignored. */
void nlContextDelete(SparseNLContext *context);
void nlContextMakeCurrent(SparseNLContext *context);
/* The current context, or null. */
SparseNLContext *nlContextCurrent(void);

/* Before the system block only. */
void nlSetParameter(int code, int value);

void nlBeginBlock(int block);
void nlEndBlock(int block);

/* Inside the system block, outside the matrix block. */
void nlSetVariable(int rhs, int index, float value);
void nlLockVariable(int index);
/* Any time after the system block began; 0 after an error. */
float nlGetVariable(int rhs, int index);

/* Inside the matrix block. For a square system a row is named by a variable index and
 * the rows of locked variables are dropped. */
void nlAddMatrixEntry(int row, int column, float value);
void nlAddRightHandSide(int rhs, int row, float value);

/* Solves the ended system; returns 1 on success (state: solved), 0 on failure (a
 * singular matrix, or an error reported before). permutation: null, or an int array
 * with one entry per free variable used as the column ordering; when its first
 * entry is -1 it is filled with the computed ordering for reuse. With solve_again the
 * factorisation is kept for later solves with new right-hand sides. */
int nlSolveSystemAdvanced(int *permutation, int solve_again);
/* nlSolveSystemAdvanced(nullptr, 0). */
int nlSolveSystem(void);

/* Ends the idle threads of a threaded BLAS (Debian's OpenBLAS starts one per core when the
 * program loads, and they spin for a while, taking processor time from the program's own
 * threads) and keeps it on the calling thread from then on: the solver runs the BLAS on one
 * thread anyway. Nothing when the system's BLAS has no threads or when the environment sets
 * its thread count (OPENBLAS_NUM_THREADS, GOTO_NUM_THREADS, OMP_NUM_THREADS). Call before
 * other threads use the BLAS; returns the number of BLAS threads the call ended. */
int nlBlasIdleThreadsEnd(void);
/* 1 when one of those variables sets the BLAS's thread count, else 0. */
int nlBlasThreadsSetByEnvironment(void);
/* The threads the threaded BLAS runs (counting the caller's), 0 when the system's BLAS has no
 * thread controls. */
int nlBlasThreads(void);
