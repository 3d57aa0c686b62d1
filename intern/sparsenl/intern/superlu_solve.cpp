/* Direct solve through SuperLU (single precision).
 *
 * 1. The square matrix A (MtM for least squares, else M) is flattened row by row into
 *    compressed arrays and its entries are freed.
 * 2. SuperLU reads the arrays as compressed columns, so it factorises A^T.
 * 3. Columns are ordered by the caller's permutation or by COLAMD, preordered
 *    (elimination tree), and factorised with partial pivoting into L and U.
 * 4. Each right-hand side is solved with the transposed factors, which undoes the
 *    transposition of step 2: A x = b.
 *
 * SuperLU 5.3's pivot search indexes past a column's row list when elimination
 * leaves the column structurally empty, so a matrix without full structural rank
 * is found singular here before it reaches the factorisation.
 *
 * SuperLU hands the BLAS many small dense blocks (one supernode panel at a time). A threaded
 * BLAS (Debian's OpenBLAS) starting its threads for each of them is many times slower than one
 * thread (65 s against 0.8 s for 100k unknowns on a busy machine), so the factorisation and the
 * solves run the BLAS on the calling thread and give back its thread count afterwards. */

#include "sparsenl_intern.h"

#include <superlu/slu_sdefs.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

struct NLSuperLUFactors {
  SuperMatrix L;
  SuperMatrix U;
  int *perm_c;
  int *perm_r;
  SuperLUStat_t stat;
};

/* Keeps a threaded BLAS on one thread while it lives; nothing for a BLAS without threads. The
 * controls are looked up at run time because which BLAS serves libblas.so.3 is the system's
 * choice (Debian's alternatives). */
class NLBlasOneThread
{
public:
  NLBlasOneThread()
  {
    get_ = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
    set_ = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    if (get_ != nullptr && set_ != nullptr) {
      saved_ = get_();
      if (saved_ > 1) {
        set_(1);
      }
    }
  }
  ~NLBlasOneThread()
  {
    if (set_ != nullptr && saved_ > 1) {
      set_(saved_);
    }
  }
  NLBlasOneThread(const NLBlasOneThread &) = delete;
  NLBlasOneThread &operator=(const NLBlasOneThread &) = delete;

private:
  int (*get_)() = nullptr;
  void (*set_)(int) = nullptr;
  int saved_ = 0;
};

/* SuperLU's get_perm_c selector for approximate minimum degree column ordering. */
static constexpr int nl_colamd_ordering = 3;

/* True when perm holds each of 0 .. n-1 once; SuperLU would index out of its arrays
 * with anything else. */
static bool nl_is_permutation(const int *perm, unsigned int n)
{
  unsigned char *seen = static_cast<unsigned char *>(std::calloc(n, 1));
  if (!nl_assert(seen != nullptr)) {
    return false;
  }
  bool valid = true;
  for (unsigned int i = 0; i < n && valid; i++) {
    valid = nl_range_assert(perm[i], 0, int64_t(n) - 1) && nl_assert(!seen[perm[i]]);
    if (valid) {
      seen[perm[i]] = 1;
    }
  }
  std::free(seen);
  return valid;
}

/* True when the n x n pattern in compressed rows has a perfect matching of rows to
 * columns (full structural rank). Depth-first augmenting paths with a look-ahead for
 * free columns: Duff, "On algorithms for obtaining a maximum transversal", ACM TOMS
 * 7(3), 1981. Each row's look-ahead only moves forward, so the common case (a
 * matching close to the diagonal) costs about one pass over the entries. */
static bool nl_has_full_structural_rank(unsigned int n, const int *rowptr, const int *colind)
{
  int *col_match = static_cast<int *>(std::malloc(sizeof(int) * n));
  unsigned int *visited = static_cast<unsigned int *>(std::calloc(n, sizeof(unsigned int)));
  int *lookahead = static_cast<int *>(std::malloc(sizeof(int) * n));
  /* Each step down the path visits a new column: at most n + 1 levels. */
  int *stack_row = static_cast<int *>(std::malloc(sizeof(int) * (size_t(n) + 1)));
  int *stack_pos = static_cast<int *>(std::malloc(sizeof(int) * (size_t(n) + 1)));
  int *stack_col = static_cast<int *>(std::malloc(sizeof(int) * (size_t(n) + 1)));
  const bool allocated = col_match != nullptr && visited != nullptr && lookahead != nullptr &&
                         stack_row != nullptr && stack_pos != nullptr && stack_col != nullptr;
  bool full_rank = nl_assert(allocated);

  for (unsigned int i = 0; full_rank && i < n; i++) {
    col_match[i] = -1;
    lookahead[i] = rowptr[i];
  }
  for (unsigned int start = 0; full_rank && start < n; start++) {
    const unsigned int stamp = start + 1;
    int depth = 0;
    int free_col = -1;
    stack_row[0] = int(start);
    stack_pos[0] = rowptr[start];
    while (depth >= 0) {
      const int row = stack_row[depth];
      for (; lookahead[row] < rowptr[row + 1]; lookahead[row]++) {
        if (col_match[colind[lookahead[row]]] < 0) {
          free_col = colind[lookahead[row]];
          break;
        }
      }
      if (free_col >= 0) {
        break;
      }
      /* Every column of this row is matched: try to move one of their rows on. */
      bool descended = false;
      while (stack_pos[depth] < rowptr[row + 1]) {
        const int col = colind[stack_pos[depth]++];
        if (visited[col] == stamp) {
          continue;
        }
        visited[col] = stamp;
        depth++;
        stack_row[depth] = col_match[col];
        stack_pos[depth] = rowptr[col_match[col]];
        stack_col[depth] = col;
        descended = true;
        break;
      }
      if (!descended) {
        depth--;
      }
    }
    if (free_col < 0) {
      full_rank = false;
      break;
    }
    /* Flip the path: each row on it takes the column its successor gave up. */
    int col = free_col;
    for (int d = depth; d >= 0; d--) {
      col_match[col] = stack_row[d];
      col = d > 0 ? stack_col[d] : -1;
    }
  }

  std::free(col_match);
  std::free(visited);
  std::free(lookahead);
  std::free(stack_row);
  std::free(stack_pos);
  std::free(stack_col);
  return full_rank;
}

void nl_superlu_free(SparseNLContext *context)
{
  NLSuperLUFactors *slu = context->slu;
  if (slu == nullptr) {
    context->alloc_slu = 0;
    return;
  }
  if (context->alloc_slu) {
    Destroy_SuperNode_Matrix(&slu->L);
    Destroy_CompCol_Matrix(&slu->U);
    StatFree(&slu->stat);
  }
  std::free(slu->perm_c);
  std::free(slu->perm_r);
  std::free(slu);
  context->slu = nullptr;
  context->alloc_slu = 0;
}

bool nl_superlu_factorize(SparseNLContext *context, int *permutation)
{
  NLSparseMatrix *M = context->least_squares ? &context->MtM : &context->M;
  if (!nl_assert(!(M->storage & NL_MATRIX_SYMMETRIC)) || !nl_assert(M->storage & NL_MATRIX_ROWS) ||
      !nl_assert(M->m == M->n)) {
    return false;
  }
  const unsigned int n = M->n;
  const size_t nnz = nl_sparse_matrix_nnz(M);
  /* SuperLU counts entries and dimensions in int. */
  if (!nl_range_assert(nnz, 0, INT_MAX) || !nl_range_assert(n, 1, INT_MAX)) {
    return false;
  }
  const bool ordered_by_caller = permutation != nullptr && permutation[0] != -1;
  if (ordered_by_caller && !nl_is_permutation(permutation, n)) {
    return false;
  }

  NLSuperLUFactors *slu = static_cast<NLSuperLUFactors *>(std::calloc(1, sizeof(NLSuperLUFactors)));
  if (!nl_assert(slu != nullptr)) {
    return false;
  }
  context->slu = slu;
  slu->perm_c = static_cast<int *>(std::calloc(n, sizeof(int)));
  slu->perm_r = static_cast<int *>(std::calloc(n, sizeof(int)));
  int *rowptr = static_cast<int *>(std::calloc(size_t(n) + 1, sizeof(int)));
  int *colind = static_cast<int *>(std::calloc(nnz + 1, sizeof(int)));
  float *values = static_cast<float *>(std::calloc(nnz + 1, sizeof(float)));
  int *etree = static_cast<int *>(std::calloc(n, sizeof(int)));
  const bool allocated = slu->perm_c != nullptr && slu->perm_r != nullptr && rowptr != nullptr &&
                         colind != nullptr && values != nullptr && etree != nullptr;
  if (!nl_assert(allocated)) {
    std::free(rowptr);
    std::free(colind);
    std::free(values);
    std::free(etree);
    nl_superlu_free(context);
    return false;
  }

  /* Flatten the rows; the matrix entries are not needed again. */
  size_t count = 0;
  for (unsigned int i = 0; i < n; i++) {
    const NLRowColumn *r = &M->row[i];
    rowptr[i] = int(count);
    for (unsigned int k = 0; k < r->size; k++) {
      colind[count] = int(r->coeff[k].index);
      values[count] = r->coeff[k].value;
      count++;
    }
  }
  rowptr[n] = int(count);
  nl_sparse_matrix_clear(M);

  if (!nl_has_full_structural_rank(n, rowptr, colind)) {
    std::free(rowptr);
    std::free(colind);
    std::free(values);
    std::free(etree);
    nl_superlu_free(context);
    return false;
  }

  /* The row arrays read as compressed columns: A^T. */
  SuperMatrix At;
  sCreate_CompCol_Matrix(&At, int(n), int(n), int(nnz), values, colind, rowptr, SLU_NC, SLU_S,
                         SLU_GE);

  superlu_options_t options;
  set_default_options(&options);
  options.ColPerm = MY_PERMC;
  options.Fact = DOFACT;

  /* Column ordering, preordering and factorisation. */
  if (ordered_by_caller) {
    std::memcpy(slu->perm_c, permutation, sizeof(int) * n);
  } else {
    get_perm_c(nl_colamd_ordering, &At, slu->perm_c);
    if (permutation != nullptr) {
      std::memcpy(permutation, slu->perm_c, sizeof(int) * n);
    }
  }

  SuperMatrix AtC;
  sp_preorder(&options, &At, slu->perm_c, etree, &AtC);

  const int panel_size = sp_ienv(1);
  const int relax = sp_ienv(2);
  GlobalLU_t glu; /* bookkeeping of the factorisation only; L and U own the storage */
  int info = 0;
  StatInit(&slu->stat);
  const NLBlasOneThread one_thread;
  sgstrf(&options, &AtC, relax, panel_size, etree, nullptr, 0, slu->perm_c, slu->perm_r, &slu->L,
         &slu->U, &glu, &slu->stat, &info);

  Destroy_CompCol_Permuted(&AtC);
  Destroy_SuperMatrix_Store(&At);
  std::free(rowptr);
  std::free(colind);
  std::free(values);
  std::free(etree);

  if (info == 0) {
    context->alloc_slu = 1;
    return true;
  }
  /* A zero pivot (1 <= info <= n) still leaves complete factors to free; beyond n
   * SuperLU ran out of memory before building them. */
  if (info > 0 && unsigned(info) <= n) {
    Destroy_SuperNode_Matrix(&slu->L);
    Destroy_CompCol_Matrix(&slu->U);
  }
  StatFree(&slu->stat);
  context->alloc_slu = 0;
  nl_superlu_free(context);
  return false;
}

bool nl_superlu_solve(SparseNLContext *context)
{
  NLSuperLUFactors *slu = context->slu;
  if (!nl_assert(context->alloc_slu && slu != nullptr)) {
    return false;
  }
  const unsigned int n = context->n;
  const NLBlasOneThread one_thread;
  bool solved = true;
  for (int r = 0; r < context->nb_rhs && solved; r++) {
    const float *rhs = (context->least_squares ? context->Mtb : context->b) +
                       size_t(r) * (context->least_squares ? n : context->m);
    float *x = context->x + size_t(r) * n;
    /* Solved in place in x: the right-hand side stays for the next round. */
    std::memcpy(x, rhs, sizeof(float) * n);

    SuperMatrix B;
    sCreate_Dense_Matrix(&B, int(n), 1, x, int(n), SLU_DN, SLU_S, SLU_GE);
    int info = 0;
    sgstrs(TRANS, &slu->L, &slu->U, slu->perm_c, slu->perm_r, &B, &slu->stat, &info);
    Destroy_SuperMatrix_Store(&B);
    solved = info == 0;
  }
  return solved;
}
