/*
 * Tests the dense matrix type and its free functions by comparing them with plain loops and
 * hand-computed entries. Operands come from one deterministic generator, so failures repeat
 * exactly.
 */
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "KINE_matrix.h"

using namespace KINE;

namespace {

Matrix filled(int rows, int cols, double seed)
{
  Matrix m(rows, cols);
  for (int c = 0; c < cols; c++) {
    for (int r = 0; r < rows; r++) {
      // Row and column enter with different factors, so a swapped index gives a different value.
      m(r, c) = std::sin(seed + 0.37 * r + 1.1 * c);
    }
  }
  return m;
}

}  // namespace

TEST(KineMatrix, ProductsAgreeWithPlainSums)
{
  /* Small and large operands, and a product written over one of its operands. */
  struct Case {
    int m, k, n;
  } cases[] = {{3, 2, 5}, {17, 20, 16}, {40, 7, 1}};
  for (const Case &c : cases) {
    const Matrix A = filled(c.m, c.k, 0.3), B = filled(c.k, c.n, 1.7), E = filled(c.m, c.n, 2.9);
    Matrix P, Q;
    multiply(A, B, P);
    subtractProduct(E, A, B, Q);
    ASSERT_EQ(P.rows(), c.m);
    ASSERT_EQ(P.cols(), c.n);
    for (int j = 0; j < c.n; j++) {
      for (int i = 0; i < c.m; i++) {
        double sum = 0;
        for (int l = 0; l < c.k; l++) {
          sum += A(i, l) * B(l, j);
        }
        EXPECT_NEAR(P(i, j), sum, 1e-12);
        EXPECT_NEAR(Q(i, j), E(i, j) - sum, 1e-12);
      }
    }
    // T keeps the operand before S is overwritten by its own square. The comparison is exact, so
    // the overlapping product must give the very same doubles as the separate one.
    Matrix S = filled(c.k, c.k, 0.1), T = S;
    multiply(S, S, S);
    Matrix ref;
    multiply(T, T, ref);
    for (int i = 0; i < c.k * c.k; i++) {
      EXPECT_EQ(S.data()[i], ref.data()[i]);
    }
  }
}

TEST(KineMatrix, StorageAndBlocks)
{
  Matrix m(4, 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m.data()) % 16, 0u);
  const double *before = m.data();
  // 2 * 8 equals 4 * 4, so nothing is reallocated.
  m.resize(2, 8);
  EXPECT_EQ(m.data(), before) << "same element count keeps the storage";
  m.resize(0, 3);
  EXPECT_EQ(m.data(), nullptr);
  Matrix parent(5, 5);
  parent.setZero();
  const Matrix two = filled(2, 2, 0.5);
  // Blocks write through to the parent. Copying and then subtracting the same values leaves zero,
  // and block row 1, column 1 at offset (3, 0) is parent(4, 1).
  copyInto(block(parent, 1, 2, 2, 2), two);
  subtractFrom(block(parent, 1, 2, 2, 2), two);
  copyNegatedInto(block(parent, 3, 0, 2, 2), two);
  EXPECT_EQ(parent(1, 2), 0.0);
  EXPECT_EQ(parent(4, 1), -two(1, 1));
  double V[36], U[36], P[36], x[6] = {1, 0, 0, 0, 0, 2}, y[6];
  for (int i = 0; i < 36; i++) {
    V[i] = i;
    U[i] = i % 6 == i / 6 ? 1.0 : 0.0;
  }
  multiplyTransposed6(V, U, P);
  EXPECT_EQ(P[7], V[7]);
  multiplyNegated6(V, x, y);
  // Storage is column by column, so row 1 of column 5 is index 1 + 30: -(1 + 2 * 31) = -63.
  EXPECT_EQ(y[1], -(V[1] + 2 * V[1 + 30]));
  Vector v(2);
  v.fill(1.0);
  subtractColumn(v, two, 1, 2.0);
  EXPECT_DOUBLE_EQ(v[0], 1.0 - 2.0 * two(0, 1));
}
