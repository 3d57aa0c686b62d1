/*
 * Provides the dense matrix and vector storage and the products used on it. Elements lie column by
 * column, so element (r, c) sits at r + c * rows, and the product kernel walks whole columns.
 * Matrix and Vector own a raw block and keep an aligned pointer into it, while a Block is a view
 * into a parent's storage. Most products take care of an output that is also an input, and the
 * exceptions are noted at the functions.
 */
#include "KINE_matrix.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "MEM_guardedalloc.h"

namespace KINE {

namespace {

/* 16-byte aligned block of count doubles; the raw block goes to raw. */
double *alignedDoubles(size_t count, const char *tag, void *&raw)
{
  raw = nullptr;
  if (count == 0) {
    return nullptr;
  }
  // Keeps count * 8 + 16 from wrapping around, which would yield a block far smaller than
  // requested.
  if (count > (SIZE_MAX - 16) / sizeof(double)) {
    throw std::bad_alloc();
  }
  raw = MEM_alloc_block(count * sizeof(double) + 16, tag);
  if (raw == nullptr) {
    throw std::bad_alloc();
  }
  uintptr_t p = reinterpret_cast<uintptr_t>(raw);
  // Rounds up to a multiple of 16: an address ending in 0x08 moves to the next one ending in 0x10.
  // The shift is at most 15 bytes, which the 16 extra bytes cover. The raw pointer must be kept,
  // since it is the one to free.
  return reinterpret_cast<double *>((p + 15) & ~uintptr_t(15));
}

void releaseBlock(void *&raw)
{
  if (raw != nullptr) {
    MEM_free_block(raw);
    raw = nullptr;
  }
}

}  // namespace

// Delegating to the default constructor first gives resize valid members to inspect, and lets the
// destructor run if the copy throws.
Matrix::Matrix(const Matrix &other) : Matrix() { *this = other; }

Matrix &Matrix::operator=(const Matrix &other)
{
  if (this != &other) {
    resize(other.rows_, other.cols_);
    if (rows_ * cols_ > 0) {
      std::memcpy(data_, other.data_, sizeof(double) * size_t(rows_) * size_t(cols_));
    }
  }
  return *this;
}

Matrix::~Matrix() { releaseBlock(block_); }

// Storage is reused when the element count stays the same, so going from 2 by 6 to 3 by 4 keeps
// the block and its old numbers. Callers that need zeros must clear the matrix themselves.
void Matrix::resize(int rows, int cols)
{
  if (rows < 0 || cols < 0) {
    throw std::bad_alloc();
  }
  const size_t count = size_t(rows) * size_t(cols);
  if (count != size_t(rows_) * size_t(cols_) || (count > 0 && data_ == nullptr)) {
    releaseBlock(block_);
    data_ = nullptr;
    // Emptied before allocating, so that a throw leaves a valid empty matrix instead of sizes
    // without storage.
    rows_ = cols_ = 0;
    data_ = alignedDoubles(count, "KINE::Matrix", block_);
  }
  rows_ = rows;
  cols_ = cols;
}

void Matrix::fill(double value)
{
  const int n = rows_ * cols_;
  for (int i = 0; i < n; i++) {
    data_[i] = value;
  }
}

void Matrix::setIdentity()
{
  setZero();
  // A non-square matrix gets ones only as far as its shorter side reaches.
  for (int i = 0; i < rows_ && i < cols_; i++) {
    (*this)(i, i) = 1.0;
  }
}

Vector::Vector(const Vector &other) : Vector() { *this = other; }

Vector &Vector::operator=(const Vector &other)
{
  if (this != &other) {
    resize(other.size_);
    if (size_ > 0) {
      std::memcpy(data_, other.data_, sizeof(double) * size_t(size_));
    }
  }
  return *this;
}

Vector::~Vector() { releaseBlock(block_); }

void Vector::resize(int size)
{
  if (size < 0) {
    throw std::bad_alloc();
  }
  if (size != size_ || (size > 0 && data_ == nullptr)) {
    releaseBlock(block_);
    data_ = nullptr;
    size_ = 0;
    data_ = alignedDoubles(size_t(size), "KINE::Vector", block_);
  }
  size_ = size;
}

void Vector::fill(double value)
{
  for (int i = 0; i < size_; i++) {
    data_[i] = value;
  }
}

// With a 6-row parent, row 2 and column 3 start at element 2 + 3 * 6 = 20, and the parent's row
// count is the step between columns. The view ends with the parent's storage, and the range is not
// checked here.
Block block(Matrix &parent, int row, int col, int rows, int cols)
{
  return Block{parent.data() + row + col * parent.rows(), rows, cols, parent.rows()};
}

namespace {

/* P(:, j) (+)= A * B(:, j) over the inner range, column by column so that A is read
 * contiguously; the inner loop is unrolled by four. */
void productColumns(const Matrix &A, const double *bcol, double *pcol, double sign)
{
  const int m = A.rows(), k = A.cols();
  for (int l = 0; l < k; l++) {
    const double b = sign * bcol[l];
    // For finite A a zero factor adds nothing, so the whole column is skipped. An infinity or NaN
    // in that column therefore does not reach the result.
    if (b == 0.0) {
      continue;
    }
    const double *a = A.column(l);
    int i = 0;
    for (; i + 4 <= m; i += 4) {
      pcol[i] += a[i] * b;
      pcol[i + 1] += a[i + 1] * b;
      pcol[i + 2] += a[i + 2] * b;
      pcol[i + 3] += a[i + 3] * b;
    }
    for (; i < m; i++) {
      pcol[i] += a[i] * b;
    }
  }
}

}  // namespace

void multiply(const Matrix &A, const Matrix &B, Matrix &P)
{
  // Clearing P would destroy an operand if P were A or B; that case goes through a temporary
  // below.
  if (&P != &A && &P != &B) {
    P.resize(A.rows(), B.cols());
    P.setZero();
    for (int j = 0; j < B.cols(); j++) {
      productColumns(A, B.column(j), P.column(j), 1.0);
    }
    return;
  }
  Matrix out(A.rows(), B.cols());
  out.setZero();
  for (int j = 0; j < B.cols(); j++) {
    productColumns(A, B.column(j), out.column(j), 1.0);
  }
  P = out;
}

// Q may be E, A or B, since the result is built in a copy of E. E must have the rows of A and at
// least the columns of B.
void subtractProduct(const Matrix &E, const Matrix &A, const Matrix &B, Matrix &Q)
{
  Matrix out(E);
  for (int j = 0; j < B.cols(); j++) {
    productColumns(A, B.column(j), out.column(j), -1.0);
  }
  Q = out;
}

void multiply(const Matrix &A, const Vector &x, Vector &y)
{
  if (&x != &y) {
    y.resize(A.rows());
    y.setZero();
    productColumns(A, x.data(), y.data(), 1.0);
    return;
  }
  Vector out(A.rows());
  out.setZero();
  productColumns(A, x.data(), out.data(), 1.0);
  y = out;
}

// Adds to what y already holds, so y must have A.rows() entries beforehand and must not be x.
void multiplyAdd(const Matrix &A, const Vector &x, Vector &y)
{
  productColumns(A, x.data(), y.data(), 1.0);
}

// T must not be A, because it is resized and written while A is still being read.
void transpose(const Matrix &A, Matrix &T)
{
  T.resize(A.cols(), A.rows());
  for (int c = 0; c < A.cols(); c++) {
    for (int r = 0; r < A.rows(); r++) {
      T(c, r) = A(r, c);
    }
  }
}

// The view sets the range, so src must be at least as large; its element (0, 0) lands in the
// view's first one.
void copyInto(const Block &dst, const Matrix &src)
{
  for (int c = 0; c < dst.cols; c++) {
    for (int r = 0; r < dst.rows; r++) {
      dst(r, c) = src(r, c);
    }
  }
}

void copyNegatedInto(const Block &dst, const Matrix &src)
{
  for (int c = 0; c < dst.cols; c++) {
    for (int r = 0; r < dst.rows; r++) {
      dst(r, c) = -src(r, c);
    }
  }
}

// The source is a 6 by 6 array stored by columns, so the view may have at most six rows and six
// columns.
void copyInto(const Block &dst, const double src[36])
{
  for (int c = 0; c < dst.cols; c++) {
    for (int r = 0; r < dst.rows; r++) {
      dst(r, c) = src[r + c * 6];
    }
  }
}

void subtractFrom(const Block &dst, const Matrix &src)
{
  for (int c = 0; c < dst.cols; c++) {
    for (int r = 0; r < dst.rows; r++) {
      dst(r, c) -= src(r, c);
    }
  }
}

void subtractColumn(Vector &y, const Matrix &A, int c, double s)
{
  const double *col = A.column(c);
  for (int r = 0; r < y.size() && r < A.rows(); r++) {
    y[r] -= col[r] * s;
  }
}

// Computes V·Uᵀ: element (r, c) is the dot product of row r of V and row c of U. P must not
// overlap either input, since both are reread for later elements.
void multiplyTransposed6(const double V[36], const double U[36], double P[36])
{
  for (int c = 0; c < 6; c++) {
    for (int r = 0; r < 6; r++) {
      double sum = 0.0;
      for (int k = 0; k < 6; k++) {
        sum += V[r + k * 6] * U[c + k * 6];
      }
      P[r + c * 6] = sum;
    }
  }
}

// x is read again for each row, so y must be separate storage.
void multiplyNegated6(const double M[36], const double x[6], double y[6])
{
  for (int r = 0; r < 6; r++) {
    double sum = 0.0;
    for (int k = 0; k < 6; k++) {
      sum += M[r + k * 6] * x[k];
    }
    y[r] = -sum;
  }
}

}  // namespace KINE
