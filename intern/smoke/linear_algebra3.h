/* Dense 3 x 3 solvers in single precision for the turbulence's texture Jacobians. Matrices
 * are 9 floats, row by row. */
#pragma once

struct LU3 {
  float lu[9]; /* unit-diagonal L below the diagonal, U on and above it */
  int sign;    /* +1 or -1, the parity of the row exchanges */
  int piv[3];  /* row i of the factors is row piv[i] of the matrix */
};

/* LU with partial pivoting (left-looking Doolittle). */
LU3 lu3_decompose(const float a[9]);
/* False when a diagonal element of U is exactly 0. */
bool lu3_is_nonsingular(const LU3 &lu);
/* x with A x = b; the zero vector for singular factors. */
void lu3_solve(const LU3 &lu, float x[3], const float b[3]);

/* Moduli of the three eigenvalues, in the order the algorithm delivers them. Symmetric
 * matrices (exactly) take tred2 + tql2, others orthes + hqr2 (EISPACK, as in JAMA). A
 * non-converging QR iteration gives 14142.136 (real and imaginary parts 10000) for all three. */
void eig3_moduli(const float a[9], float moduli[3]);

/* The stages, for tests. */
void eig3_tred2(float V[3][3], float d[3], float e[3]);
void eig3_tql2(float V[3][3], float d[3], float e[3]);
void eig3_orthes(float H[3][3]);
void eig3_hqr2(float H[3][3], float d[3], float e[3]);
