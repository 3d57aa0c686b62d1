/* Dense column-major matrices and vectors of doubles on 16-byte aligned storage. Storage
 * failures raise std::bad_alloc; the library's entry points turn that into a failure result. */
#pragma once

namespace KINE {

class Matrix {
public:
  Matrix() = default;
  Matrix(int rows, int cols) { resize(rows, cols); }
  Matrix(const Matrix &other);
  Matrix &operator=(const Matrix &other);
  ~Matrix();

  /* Reallocates only when the element count changes; contents undefined afterwards. */
  void resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  double *data() { return data_; }
  const double *data() const { return data_; }
  double &operator()(int r, int c) { return data_[r + c * rows_]; }
  double operator()(int r, int c) const { return data_[r + c * rows_]; }
  double *column(int c) { return data_ + c * rows_; }
  const double *column(int c) const { return data_ + c * rows_; }
  void fill(double value);
  void setZero() { fill(0.0); }
  void setIdentity();

private:
  double *data_ = nullptr;
  void *block_ = nullptr;
  int rows_ = 0, cols_ = 0;
};

class Vector {
public:
  Vector() = default;
  explicit Vector(int size) { resize(size); }
  Vector(const Vector &other);
  Vector &operator=(const Vector &other);
  ~Vector();

  void resize(int size);
  int size() const { return size_; }
  double *data() { return data_; }
  const double *data() const { return data_; }
  double &operator[](int i) { return data_[i]; }
  double operator[](int i) const { return data_[i]; }
  void fill(double value);
  void setZero() { fill(0.0); }

private:
  double *data_ = nullptr;
  void *block_ = nullptr;
  int size_ = 0;
};

/* A rectangle of a parent matrix; its column stride is the parent's row count. */
struct Block {
  double *first;
  int rows, cols;
  int stride;
  double &operator()(int r, int c) const { return first[r + c * stride]; }
};
Block block(Matrix &parent, int row, int col, int rows, int cols);

/* P = A * B (P resized). */
void multiply(const Matrix &A, const Matrix &B, Matrix &P);
/* Q = E - A * B (Q resized). */
void subtractProduct(const Matrix &E, const Matrix &A, const Matrix &B, Matrix &Q);
/* y = A * x (y resized). */
void multiply(const Matrix &A, const Vector &x, Vector &y);
/* y += A * x. */
void multiplyAdd(const Matrix &A, const Vector &x, Vector &y);
/* T = transpose(A) (T resized). */
void transpose(const Matrix &A, Matrix &T);
void copyInto(const Block &dst, const Matrix &src);
void copyNegatedInto(const Block &dst, const Matrix &src);
/* From a column-major 6x6 array. */
void copyInto(const Block &dst, const double src[36]);
void subtractFrom(const Block &dst, const Matrix &src);
/* y -= column c of A times s. */
void subtractColumn(Vector &y, const Matrix &A, int c, double s);
/* P = V * transpose(U) for column-major 6x6 arrays. */
void multiplyTransposed6(const double V[36], const double U[36], double P[36]);
/* y = -(M * x) for a column-major 6x6 array. */
void multiplyNegated6(const double M[36], const double x[6], double y[6]);

}  // namespace KINE
