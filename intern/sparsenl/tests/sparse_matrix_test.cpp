/*
 * Checks the sparse row/column lists and the matrix built on them against small products worked
 * out by hand. The list test covers merging, appending and growth; the matrix tests cover
 * products, transposed products and the normal matrix, then symmetric storage. The same numbers
 * are expected from row and column storage, so the layout must not show in the results. Each
 * matrix is constructed, filled, used and then destroyed by the test that declares it.
 */
#include "sparsenl_intern.h"

#include <gtest/gtest.h>
#include <vector>

TEST(NLRowColumn, AddMergesEqualIndicesAppendDoesNot)
{
  NLRowColumn c;
  nl_row_column_init(&c);
  ASSERT_TRUE(nl_row_column_add(&c, 3, 1.0f));
  ASSERT_TRUE(nl_row_column_add(&c, 5, 2.0f));
  // Index 3 is already present, so its value becomes 1.0 + 0.5 = 1.5 and the size stays 2.
  ASSERT_TRUE(nl_row_column_add(&c, 3, 0.5f));
  ASSERT_EQ(c.size, 2u);
  EXPECT_EQ(c.coeff[0].index, 3u);
  EXPECT_FLOAT_EQ(c.coeff[0].value, 1.5f);

  // Append does not look for an existing index 3, so a duplicate entry is stored.
  ASSERT_TRUE(nl_row_column_append(&c, 3, 4.0f));
  EXPECT_EQ(c.size, 3u);

  /* Growth past the first 4 entries keeps what is there. */
  for (unsigned int i = 10; i < 20; i++) {
    ASSERT_TRUE(nl_row_column_append(&c, i, float(i)));
  }
  // 3 entries plus the 10 appended for 10 .. 19; the last one sits at position 12 with value 19.
  EXPECT_EQ(c.size, 13u);
  EXPECT_GE(c.capacity, 13u);
  EXPECT_FLOAT_EQ(c.coeff[1].value, 2.0f);
  EXPECT_FLOAT_EQ(c.coeff[12].value, 19.0f);

  nl_row_column_clear(&c);
  EXPECT_EQ(c.size, 0u);
  nl_row_column_destroy(&c);
}

/* The 3 x 2 matrix A = [1 2; 0 3; 4 0] built with the given storage. */
static void build_a(NLSparseMatrix *A, unsigned int storage)
{
  // ASSERT_TRUE needs a function returning void, so the matrix comes back through the pointer.
  ASSERT_TRUE(nl_sparse_matrix_construct(A, 3, 2, storage));
  ASSERT_TRUE(nl_sparse_matrix_add(A, 0, 0, 1.0f));
  ASSERT_TRUE(nl_sparse_matrix_add(A, 0, 1, 2.0f));
  ASSERT_TRUE(nl_sparse_matrix_add(A, 1, 1, 3.0f));
  ASSERT_TRUE(nl_sparse_matrix_add(A, 2, 0, 4.0f));
}

TEST(NLSparseMatrix, ProductsOfAHandWorkedMatrix)
{
  const float x[2] = {1.0f, -1.0f};
  const float w[3] = {1.0f, 2.0f, 3.0f};
  struct Row {
    const char *name;
    unsigned int storage;
  };
  const Row rows[] = {{"rows", NL_MATRIX_ROWS}, {"columns", NL_MATRIX_COLUMNS}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    NLSparseMatrix A;
    build_a(&A, row.storage);
    EXPECT_EQ(nl_sparse_matrix_nnz(&A), 4u);
    float y[3];
    nl_sparse_matrix_mult(&A, x, y);
    // Row by row: 1 - 2 = -1, 0 - 3 = -3 and 4 - 0 = 4.
    EXPECT_FLOAT_EQ(y[0], -1.0f);
    EXPECT_FLOAT_EQ(y[1], -3.0f);
    EXPECT_FLOAT_EQ(y[2], 4.0f);
    // The diagonal is kept beside the entries; a 3 x 2 matrix has only two diagonal places.
    EXPECT_FLOAT_EQ(A.diag[0], 1.0f);
    EXPECT_FLOAT_EQ(A.diag[1], 3.0f);
    nl_sparse_matrix_destroy(&A);
  }

  NLSparseMatrix A;
  build_a(&A, NL_MATRIX_ROWS);
  /* A^T w = [1 + 12, 2 + 6]. */
  float z[2];
  nl_sparse_matrix_mult_transpose(&A, w, z);
  EXPECT_FLOAT_EQ(z[0], 13.0f);
  EXPECT_FLOAT_EQ(z[1], 8.0f);

  /* A^T A = [17 2; 2 13]. */
  NLSparseMatrix AtA;
  // AtA is constructed by this call and owns its storage, so it is destroyed apart from A.
  ASSERT_TRUE(nl_sparse_matrix_mtm(&A, &AtA));
  EXPECT_EQ(AtA.m, 2u);
  EXPECT_EQ(AtA.n, 2u);
  float p[2];
  const float e0[2] = {1.0f, 0.0f};
  const float e1[2] = {0.0f, 1.0f};
  // A unit vector picks out one column: 1 + 16 = 17 and 1 * 2 = 2.
  nl_sparse_matrix_mult(&AtA, e0, p);
  EXPECT_FLOAT_EQ(p[0], 17.0f);
  EXPECT_FLOAT_EQ(p[1], 2.0f);
  nl_sparse_matrix_mult(&AtA, e1, p);
  EXPECT_FLOAT_EQ(p[0], 2.0f);
  EXPECT_FLOAT_EQ(p[1], 13.0f);
  nl_sparse_matrix_destroy(&AtA);

  // Clearing drops the entries and zeroes the diagonal, but the matrix still has to be destroyed.
  nl_sparse_matrix_clear(&A);
  EXPECT_EQ(nl_sparse_matrix_nnz(&A), 0u);
  EXPECT_FLOAT_EQ(A.diag[0], 0.0f);
  nl_sparse_matrix_destroy(&A);
}

TEST(NLSparseMatrix, SymmetricStorageKeepsTheLowerTriangleAndActsAsTheFullMatrix)
{
  /* S = [2 1; 1 3], given in full. */
  const float x[2] = {1.0f, 2.0f};
  const unsigned int kinds[] = {NL_MATRIX_ROWS | NL_MATRIX_SYMMETRIC,
                                NL_MATRIX_COLUMNS | NL_MATRIX_SYMMETRIC};
  for (unsigned int storage : kinds) {
    SCOPED_TRACE(testing::Message() << "storage " << storage);
    NLSparseMatrix S;
    ASSERT_TRUE(nl_sparse_matrix_construct(&S, 2, 2, storage));
    ASSERT_TRUE(nl_sparse_matrix_add(&S, 0, 0, 2.0f));
    ASSERT_TRUE(nl_sparse_matrix_add(&S, 0, 1, 1.0f));
    ASSERT_TRUE(nl_sparse_matrix_add(&S, 1, 0, 1.0f));
    ASSERT_TRUE(nl_sparse_matrix_add(&S, 1, 1, 3.0f));
    // Of the four entries given, the one above the diagonal, (0, 1), is not stored.
    EXPECT_EQ(nl_sparse_matrix_nnz(&S), 3u);
    float y[2];
    nl_sparse_matrix_mult(&S, x, y);
    // The stored (1, 0) entry acts on both sides: 2 * 1 + 1 * 2 = 4 and 1 * 1 + 3 * 2 = 7.
    EXPECT_FLOAT_EQ(y[0], 4.0f);
    EXPECT_FLOAT_EQ(y[1], 7.0f);
    nl_sparse_matrix_destroy(&S);
  }
}
