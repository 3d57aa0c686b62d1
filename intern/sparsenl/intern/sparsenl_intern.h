/* Internals of the sparse solver front end: sparse matrix storage, the context
 * record and the error reports shared by this module's files. */
#pragma once

#include "NL_sparsenl.h"

#include <cstddef>

/* ---- Sparse rows and columns ---- */

struct NLCoeff {
  unsigned int index;
  float value;
};

/* Starts with room for 4 entries and doubles when full. */
struct NLRowColumn {
  unsigned int size;
  unsigned int capacity;
  NLCoeff *coeff;
};

/* Zero-initialised records are valid empty ones. The adders return false when out of
 * memory, leaving the record unchanged. */
void nl_row_column_init(NLRowColumn *c);
void nl_row_column_destroy(NLRowColumn *c);
/* Adds value to the entry of that index, appending one when there is none. */
bool nl_row_column_add(NLRowColumn *c, unsigned int index, float value);
/* Appends without looking for an existing entry. */
bool nl_row_column_append(NLRowColumn *c, unsigned int index, float value);
/* Frees the entries. */
void nl_row_column_clear(NLRowColumn *c);

/* ---- Sparse matrices ---- */

enum {
  NL_MATRIX_ROWS = 1,
  NL_MATRIX_COLUMNS = 2,
  NL_MATRIX_SYMMETRIC = 4, /* only the lower triangle is stored */
};

struct NLSparseMatrix {
  unsigned int m, n;
  unsigned int diag_size; /* min(m, n) */
  unsigned int storage;   /* NL_MATRIX_* bits */
  NLRowColumn *row;       /* m records with NL_MATRIX_ROWS */
  NLRowColumn *column;    /* n records with NL_MATRIX_COLUMNS */
  float *diag;
};

/* False when out of memory; the matrix is then empty and can be destroyed. */
bool nl_sparse_matrix_construct(NLSparseMatrix *M, unsigned int m, unsigned int n,
                                unsigned int storage);
void nl_sparse_matrix_destroy(NLSparseMatrix *M);
/* Adds value at (i, j); j > i is ignored for symmetric storage. False when out of memory. */
bool nl_sparse_matrix_add(NLSparseMatrix *M, unsigned int i, unsigned int j, float value);
/* Frees every row's and column's entries and zeroes the diagonal. */
void nl_sparse_matrix_clear(NLSparseMatrix *M);
/* Entries of the rows (row storage) or columns; 0 with a report for neither. */
size_t nl_sparse_matrix_nnz(const NLSparseMatrix *M);
/* y (m) = M x (n), for every storage kind. */
void nl_sparse_matrix_mult(const NLSparseMatrix *M, const float *x, float *y);
/* y (n) = M^T x (m); row storage. */
void nl_sparse_matrix_mult_transpose(const NLSparseMatrix *M, const float *x, float *y);
/* MtM (n x n, M's storage) = M^T M; row storage. False when out of memory. */
bool nl_sparse_matrix_mtm(const NLSparseMatrix *M, NLSparseMatrix *MtM);

/* ---- Context ---- */

enum {
  NL_STATE_INITIAL = 0,
  NL_STATE_SYSTEM = 1,
  NL_STATE_MATRIX = 2,
  NL_STATE_MATRIX_DONE = 3,
  NL_STATE_SYSTEM_DONE = 4,
  NL_STATE_SOLVED = 5,
};

/* One value per right-hand side. */
#define NL_MAX_RHS 4

struct NLVariable {
  float value[NL_MAX_RHS];
  unsigned char locked;
  int index;     /* among the free variables; -1 when locked */
  NLRowColumn a; /* locked: its matrix coefficients as (row, coefficient) */
};

struct NLSuperLUFactors;

struct SparseNLContext {
  int state;
  unsigned int n; /* free variables */
  unsigned int m; /* rows */
  NLVariable *variable;
  float *b;   /* nb_rhs blocks of m */
  float *Mtb; /* nb_rhs blocks of n, least squares */
  NLSparseMatrix M;
  NLSparseMatrix MtM;
  float *x; /* nb_rhs blocks of n */
  int nb_variables;
  int nb_rows; /* 0: m = n */
  unsigned char least_squares;
  unsigned char symmetric;
  int nb_rhs;
  unsigned char alloc_M, alloc_MtM, alloc_b, alloc_Mtb, alloc_x, alloc_variable, alloc_slu;
  void (*matrix_vector_prod)(const NLSparseMatrix *M, const float *x, float *y);
  NLSuperLUFactors *slu; /* L, U, perm_c, perm_r and statistics */
  unsigned char solve_again;
  /* An error was reported since the context was created or the last solve-again round
   * began; the solve fails. */
  unsigned char error;
};

extern SparseNLContext *nl_current_context;

/* ---- Error reports: print, mark the current context, and let the caller return ---- */

bool nl_report_assert(const char *condition, const char *file, int line);
bool nl_report_range(long long x, long long min_value, long long max_value, const char *file,
                     int line);
void nl_report_unreachable(const char *file, int line);

/* True when cond holds; otherwise reports "SparseNL assertion failed". */
#define nl_assert(cond) ((cond) ? true : nl_report_assert(#cond, __FILE__, __LINE__))
/* True when min <= x <= max; otherwise reports "SparseNL range assertion failed". */
#define nl_range_assert(x, min_value, max_value)                                                   \
  (((long long)(x) >= (long long)(min_value) && (long long)(x) <= (long long)(max_value))          \
       ? true                                                                                      \
       : nl_report_range((long long)(x), (long long)(min_value), (long long)(max_value), __FILE__, \
                         __LINE__))
#define nl_should_not_have_reached() nl_report_unreachable(__FILE__, __LINE__)

/* ---- Direct solver (SuperLU) ---- */

/* Factorises MtM (least squares) or M, which must be square with row storage, and
 * clears its entries. False on a report or a singular matrix. */
bool nl_superlu_factorize(SparseNLContext *context, int *permutation);
/* Solves every right-hand side with the factors into x. False when one fails. */
bool nl_superlu_solve(SparseNLContext *context);
void nl_superlu_free(SparseNLContext *context);
