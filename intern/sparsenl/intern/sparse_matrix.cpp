/*
 * Stores sparse matrices as growable lists of (index, value) pairs, one list per row, per column
 * or both, beside a dense copy of the diagonal. An add goes through the matrix to each list its
 * storage bits select, and a list merges repeated positions by summing. The products and M^T M
 * read these lists and write to arrays or a matrix given by the caller. A matrix has to be
 * constructed before other use, and destroying it leaves it zeroed. Memory failures come back as
 * false, while a call on unsuitable storage is reported to the current context.
 */
#include "sparsenl_intern.h"

#include <cstdlib>
#include <cstring>

/* ---- Rows and columns ---- */

void nl_row_column_init(NLRowColumn *c)
{
  // The old pointer is dropped, not freed, so this suits only a record that owns no entries.
  c->size = 0;
  c->capacity = 0;
  c->coeff = nullptr;
}

void nl_row_column_destroy(NLRowColumn *c)
{
  // Freeing null is harmless, and the reset afterwards makes a second destroy of the same record
  // harmless too.
  std::free(c->coeff);
  nl_row_column_init(c);
}

static bool nl_row_column_grow(NLRowColumn *c)
{
  // Capacities run 4, 8, 16 and so on, so appending stays cheap on average. Doubling 2^31 in 32
  // bits gives 0, which the next test catches.
  const unsigned int capacity = c->capacity == 0 ? 4 : c->capacity * 2;
  if (capacity <= c->capacity) {
    return false; /* the count would wrap */
  }
  // The result goes to a separate pointer because a failed realloc leaves the old block alive; the
  // record then still owns its entries. On a null block realloc allocates.
  void *grown = std::realloc(c->coeff, size_t(capacity) * sizeof(NLCoeff));
  if (grown == nullptr) {
    return false;
  }
  c->coeff = static_cast<NLCoeff *>(grown);
  c->capacity = capacity;
  return true;
}

bool nl_row_column_append(NLRowColumn *c, unsigned int index, float value)
{
  // Growth comes before any write, so a failure leaves both the entries and size as they were.
  if (c->size == c->capacity && !nl_row_column_grow(c)) {
    return false;
  }
  c->coeff[c->size].index = index;
  c->coeff[c->size].value = value;
  c->size++;
  return true;
}

bool nl_row_column_add(NLRowColumn *c, unsigned int index, float value)
{
  // A linear search: entries are kept in order of arrival, not sorted by index. The cost grows
  // with the length of the list, which is meant to be short.
  for (unsigned int i = 0; i < c->size; i++) {
    if (c->coeff[i].index == index) {
      c->coeff[i].value += value;
      return true;
    }
  }
  return nl_row_column_append(c, index, value);
}

void nl_row_column_clear(NLRowColumn *c)
{
  // The capacity goes as well, so the next add allocates from 4 entries again.
  nl_row_column_destroy(c);
}

/* ---- Matrices ---- */

bool nl_sparse_matrix_construct(NLSparseMatrix *M, unsigned int m, unsigned int n,
                                unsigned int storage)
{
  // Zeroing first leaves null pointers for whatever is not allocated, so destroy can follow a
  // failure at any step below.
  std::memset(M, 0, sizeof(*M));
  M->m = m;
  M->n = n;
  M->storage = storage;
  M->diag_size = m < n ? m : n;
  /* calloc of zero records may give null; one spare record keeps null meaning failure. */
  if (storage & NL_MATRIX_ROWS) {
    M->row = static_cast<NLRowColumn *>(std::calloc(size_t(m) + 1, sizeof(NLRowColumn)));
    if (M->row == nullptr) {
      return false;
    }
  }
  if (storage & NL_MATRIX_COLUMNS) {
    M->column = static_cast<NLRowColumn *>(std::calloc(size_t(n) + 1, sizeof(NLRowColumn)));
    if (M->column == nullptr) {
      return false;
    }
  }
  M->diag = static_cast<float *>(std::calloc(size_t(M->diag_size) + 1, sizeof(float)));
  return M->diag != nullptr;
}

void nl_sparse_matrix_destroy(NLSparseMatrix *M)
{
  if (M->row != nullptr) {
    // The entries of each record go before the array that holds their pointers.
    for (unsigned int i = 0; i < M->m; i++) {
      nl_row_column_destroy(&M->row[i]);
    }
    std::free(M->row);
  }
  if (M->column != nullptr) {
    for (unsigned int j = 0; j < M->n; j++) {
      nl_row_column_destroy(&M->column[j]);
    }
    std::free(M->column);
  }
  std::free(M->diag);
  std::memset(M, 0, sizeof(*M));
}

bool nl_sparse_matrix_add(NLSparseMatrix *M, unsigned int i, unsigned int j, float value)
{
  // Returning true makes a skipped upper entry count as success, so a caller may pass both halves
  // of a symmetric matrix.
  if ((M->storage & NL_MATRIX_SYMMETRIC) && j > i) {
    return true;
  }
  // The diagonal is kept twice: here and as an ordinary entry in the lists below.
  if (i == j) {
    M->diag[i] += value;
  }
  if ((M->storage & NL_MATRIX_ROWS) && !nl_row_column_add(&M->row[i], j, value)) {
    return false;
  }
  if ((M->storage & NL_MATRIX_COLUMNS) && !nl_row_column_add(&M->column[j], i, value)) {
    return false;
  }
  return true;
}

void nl_sparse_matrix_clear(NLSparseMatrix *M)
{
  if (M->storage & NL_MATRIX_ROWS) {
    for (unsigned int i = 0; i < M->m; i++) {
      nl_row_column_clear(&M->row[i]);
    }
  }
  if (M->storage & NL_MATRIX_COLUMNS) {
    for (unsigned int j = 0; j < M->n; j++) {
      nl_row_column_clear(&M->column[j]);
    }
  }
  // The records, sizes and storage bits stay, so the matrix can be filled again without a new
  // construct.
  std::memset(M->diag, 0, sizeof(float) * M->diag_size);
}

size_t nl_sparse_matrix_nnz(const NLSparseMatrix *M)
{
  size_t nnz = 0;
  // With both storages each entry is in a row and in a column, so only the rows are counted.
  // Symmetric storage counts the stored triangle alone.
  if (M->storage & NL_MATRIX_ROWS) {
    for (unsigned int i = 0; i < M->m; i++) {
      nnz += M->row[i].size;
    }
    return nnz;
  }
  if (M->storage & NL_MATRIX_COLUMNS) {
    for (unsigned int j = 0; j < M->n; j++) {
      nnz += M->column[j].size;
    }
    return nnz;
  }
  nl_should_not_have_reached();
  return 0;
}

/* ---- Products ----
 * Symmetric storage holds the lower triangle only, so each off-diagonal entry also
 * stands for its transpose. */

static void nl_mult_rows(const NLSparseMatrix *M, const float *x, float *y)
{
  for (unsigned int i = 0; i < M->m; i++) {
    const NLRowColumn *r = &M->row[i];
    float sum = 0.0f;
    for (unsigned int k = 0; k < r->size; k++) {
      sum += r->coeff[k].value * x[r->coeff[k].index];
    }
    // An empty row gives 0. Because y is written while x is still being read, the two arrays must
    // not overlap.
    y[i] = sum;
  }
}

static void nl_mult_rows_symmetric(const NLSparseMatrix *M, const float *x, float *y)
{
  // Row i also adds to y at other indices, so all of y has to be zero before the first row.
  std::memset(y, 0, sizeof(float) * M->m);
  for (unsigned int i = 0; i < M->m; i++) {
    const NLRowColumn *r = &M->row[i];
    for (unsigned int k = 0; k < r->size; k++) {
      const NLCoeff &c = r->coeff[k];
      y[i] += c.value * x[c.index];
      // A diagonal entry is its own transpose and must count once. An entry 5 at (2, 0) adds 5
      // x[0] to y[2] and 5 x[2] to y[0].
      if (c.index != i) {
        y[c.index] += c.value * x[i];
      }
    }
  }
}

static void nl_mult_columns(const NLSparseMatrix *M, const float *x, float *y)
{
  std::memset(y, 0, sizeof(float) * M->m);
  for (unsigned int j = 0; j < M->n; j++) {
    const NLRowColumn *col = &M->column[j];
    for (unsigned int k = 0; k < col->size; k++) {
      // Column j scatters x[j] over the rows it touches, so each y value is complete only after
      // the last column.
      y[col->coeff[k].index] += col->coeff[k].value * x[j];
    }
  }
}

static void nl_mult_columns_symmetric(const NLSparseMatrix *M, const float *x, float *y)
{
  std::memset(y, 0, sizeof(float) * M->m);
  for (unsigned int j = 0; j < M->n; j++) {
    const NLRowColumn *col = &M->column[j];
    for (unsigned int k = 0; k < col->size; k++) {
      const NLCoeff &c = col->coeff[k];
      y[c.index] += c.value * x[j];
      if (c.index != j) {
        y[j] += c.value * x[c.index];
      }
    }
  }
}

void nl_sparse_matrix_mult(const NLSparseMatrix *M, const float *x, float *y)
{
  const bool symmetric = (M->storage & NL_MATRIX_SYMMETRIC) != 0;
  if (M->storage & NL_MATRIX_ROWS) {
    symmetric ? nl_mult_rows_symmetric(M, x, y) : nl_mult_rows(M, x, y);
  } else if (M->storage & NL_MATRIX_COLUMNS) {
    symmetric ? nl_mult_columns_symmetric(M, x, y) : nl_mult_columns(M, x, y);
  } else {
    nl_should_not_have_reached();
  }
}

void nl_sparse_matrix_mult_transpose(const NLSparseMatrix *M, const float *x, float *y)
{
  if (!nl_assert(M->storage & NL_MATRIX_ROWS)) {
    return;
  }
  // The result has n values, not m. Row i of M is column i of M^T, so its entries are scattered by
  // their column index.
  std::memset(y, 0, sizeof(float) * M->n);
  for (unsigned int i = 0; i < M->m; i++) {
    const NLRowColumn *r = &M->row[i];
    for (unsigned int k = 0; k < r->size; k++) {
      y[r->coeff[k].index] += r->coeff[k].value * x[i];
    }
  }
}

bool nl_sparse_matrix_mtm(const NLSparseMatrix *M, NLSparseMatrix *MtM)
{
  // MtM is constructed before the storage check, so the caller has to destroy it even when this
  // returns false.
  if (!nl_sparse_matrix_construct(MtM, M->n, M->n, M->storage)) {
    return false;
  }
  if (!nl_assert(M->storage & NL_MATRIX_ROWS)) {
    return false;
  }
  const bool symmetric = (M->storage & NL_MATRIX_SYMMETRIC) != 0;
  /* (M^T M)[j][k] = sum over rows i of M[i][j] M[i][k]: every pair of one row's entries. */
  for (unsigned int i = 0; i < M->m; i++) {
    const NLRowColumn *r = &M->row[i];
    for (unsigned int a = 0; a < r->size; a++) {
      const NLCoeff &cj = r->coeff[a];
      for (unsigned int b = 0; b < r->size; b++) {
        const NLCoeff &ck = r->coeff[b];
        // The add would ignore these upper entries anyway; skipping them saves the product and the
        // call.
        if (symmetric && ck.index > cj.index) {
          continue;
        }
        // A row holding 2 in column 0 and 3 in column 1 adds 4 at (0, 0), 6 at (0, 1), 6 at (1, 0)
        // and 9 at (1, 1). Other rows sum into the same positions.
        if (!nl_sparse_matrix_add(MtM, cj.index, ck.index, cj.value * ck.value)) {
          return false;
        }
      }
    }
  }
  return true;
}
