/* Inside the implicit cloth solver: block-sparse matrices with one 3 x 3 block per vertex and
 * one per spring, the vectors they act on, the spring forces and the filtered conjugate
 * gradient. Shared with the tests and the benchmark only. */
#pragma once

#include <cstddef>

struct ClothModifierData;
struct ClothSpring;

/* One block; the first block of an array also holds the counts. A spring block stands for both
 * symmetric positions (row, column) and (column, row). */
struct MatrixBlock {
  float m[3][3];
  unsigned int column, row;
  unsigned int pinned;
  unsigned int vertex_blocks, spring_blocks;
};

/* The blocks acting on each row of a block matrix, for a product that gathers every row in
 * registers: entries [start[i], start[i + 1]) of row i hold the spring blocks touching vertex i,
 * by block index, with the vertex at the block's other end. Built once per matrix structure.
 * `packed` holds a copy of the matrix's blocks by columns padded to four floats (for the
 * conjugate gradient's vector product; the solver writes it as it assembles), `ends` each spring
 * block's (column, row). `acting` and `acting_ends` are the conjugate gradient's copy of the
 * spring blocks that are not zero (a spring that does not act, about half of a hanging sheet's,
 * has zero blocks), and the work vectors of the conjugate gradient are padded to four floats;
 * `terms` holds one float per row. */
struct BlockRowEntry {
  unsigned int block, other;
};
struct BlockRows {
  unsigned int *start;
  BlockRowEntry *entries;
  float (*packed)[3][4];
  unsigned int (*ends)[2];
  float (*acting)[3][4];
  unsigned int (*acting_ends)[2];
  /* Per row, its entries whose blocks are not zero (from start[row] on) and their count. */
  BlockRowEntry *acting_entries;
  unsigned int *acting_count;
  unsigned int span; /* the farthest any block's column is from its row */
  float (*residual)[4], (*direction)[4], (*product)[4];
  float *terms;
};

struct ImplicitSolverData {
  float (*positions)[3], (*velocities)[3];
  float (*next_positions)[3], (*next_velocities)[3];
  float (*forces)[3], (*right_side)[3], (*delta_v)[3];
  MatrixBlock *system_matrix, *dfdv_matrix, *dfdx_matrix, *mass_matrix;
  MatrixBlock *pin_filter; /* vertex_blocks = pinned vertices, their blocks zero */
  BlockRows *rows;         /* of the four matrices above, which share one structure */
  struct SpringTable *springs;     /* the cloth's springs in list order (block nv + u) */
  struct SpringState *spring_states; /* per spring, what summing a vertex's springs reads */
  struct SpringGeometry *spring_geometry; /* per spring, its direction and length this step */
};

/* Springs are evaluated eight at a time where the processor has AVX2 (chosen at run time), with
 * the same results as one at a time; false forces one at a time, for comparing the two. */
extern bool cloth_springs_use_avx2;

/* Vectors of n entries and matrices of vertex + spring blocks, zeroed; null on no memory or when
 * the count does not fit. */
float (*svec_alloc(size_t n))[3];
MatrixBlock *bmat_alloc(size_t vertex_blocks, size_t spring_blocks);

/* Row lists of A's structure with A's values packed; null on no memory. */
BlockRows *block_rows_build(const MatrixBlock *A);
/* Copies A's values into rows->packed (after A changed). */
void block_rows_pack(BlockRows *rows, const MatrixBlock *A);
void block_rows_free(BlockRows *rows);

/* r = A v (r must not alias v). Each row sums its blocks in block order, so the result is the
 * same with or without prebuilt rows (without, they are built for the call). */
void bmat_mul_svec(float (*r)[3], const MatrixBlock *A, const float (*v)[3],
                   const BlockRows *rows = nullptr);
/* Solves A dv = b for dv (start value taken) with the pinned entries of S held at zero; stops
 * at 0.01 of the start residual or after 100 iterations. Returns 1 when it converged before
 * the cap; r_iterations (may be null) gets the iterations run. Prebuilt rows must hold A's
 * values packed, and A's diagonal block i must act on vertex i. */
int cg_filtered_solve(float (*dv)[3], const MatrixBlock *A, const float (*b)[3],
                      const MatrixBlock *S, int *r_iterations, const BlockRows *rows = nullptr);

/* Spring force and its Jacobians at positions x and velocities v, at time t within the frame. */
void cloth_spring_force_compute(const ClothModifierData *clmd, ClothSpring *s,
                                const float (*x)[3], const float (*v)[3], float time);
float bend_force_star(float length, float rest, float kb, float cb);
float bend_force_star_jacobian(float length, float rest, float kb, float cb);

/* Velocity smoothing of hair over a 10 x 10 x 10 grid of the strands' bounds (smoothing s) and
 * collider friction (c) from the colliders' motion; adds to f. */
void hair_grid_smoothing(ClothModifierData *clmd, const float (*x)[3], const float (*v)[3],
                         float (*f)[3], unsigned int n, float smoothing, float friction);
/* Cell on one axis of the grid spanning [lo, hi]; -1 outside. A zero extent gives cell 0. */
int hair_grid_axis_cell(float co, float lo, float hi);
