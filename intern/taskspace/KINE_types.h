/* Value types of the kinematics library: vectors, rotations, rigid poses, twists, joint value
 * arrays and the spatial inertia. Everything is double precision. */
#pragma once

#include <cstddef>

#include "KINE_matrix.h"

namespace KINE {

/* Library-wide tolerance. */
constexpr double Epsilon = 1e-6;

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

/* Row-major 3x3 rotation. */
struct Rot3 {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double &operator()(int r, int c) { return m[r * 3 + c]; }
  double operator()(int r, int c) const { return m[r * 3 + c]; }
};

/* Maps x to M*x + p; position first in memory, 12 doubles. */
struct Pose {
  Vec3 p;
  Rot3 M;
};
static_assert(sizeof(Pose) == 12 * sizeof(double), "a pose is stored as 12 doubles");

/* Twist: linear velocity of the reference point, then angular velocity. */
struct Motion {
  Vec3 vel;
  Vec3 rot;
  double operator[](int i) const { return i < 3 ? (&vel.x)[i] : (&rot.x)[i - 3]; }
  double &operator[](int i) { return i < 3 ? (&vel.x)[i] : (&rot.x)[i - 3]; }
};

extern const Pose IdentityPose;

inline Motion zeroMotion() { return Motion{}; }
inline Motion makeMotion(const Vec3 &vel, const Vec3 &rot) { return Motion{vel, rot}; }

/* Joint values; sizes of 2^29 or more are refused. */
class JointValues {
public:
  JointValues() = default;
  explicit JointValues(unsigned n) { resize(n); }
  JointValues(const JointValues &other);
  JointValues &operator=(const JointValues &other);
  ~JointValues() { release(); }

  /* Discards the old values; the new ones are 0. False when the storage cannot be had (the
   * array is then empty). */
  bool resize(unsigned n);
  unsigned size() const { return size_; }
  double &operator()(unsigned i) { return data_[i]; }
  double operator()(unsigned i) const { return data_[i]; }
  double *address(unsigned i) { return data_ + i; }
  const double *address(unsigned i) const { return data_ + i; }
  void setZero();
  /* Same size expected (checked by the caller). */
  void copyValues(const JointValues &other);
  void release();

private:
  unsigned size_ = 0;
  double *data_ = nullptr;
};

/* 6x6 spatial inertia, column-major. */
struct Inertia6 {
  double m[36] = {};
  double operator()(int r, int c) const { return m[r + c * 6]; }
  double &operator()(int r, int c) { return m[r + c * 6]; }
};

/* Scalar and vector helpers. */
bool equalWithin(double a, double b, double tol);
double norm2(double x, double y);
double norm(const Vec3 &v);
double normalize(Vec3 &v, double threshold);

inline Vec3 operator+(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3 &a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator/(const Vec3 &a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3 cross(const Vec3 &a, const Vec3 &b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/* Rotations. */
Rot3 multiplyRotation(const Rot3 &a, const Rot3 &b);
Rot3 transposeRotation(const Rot3 &a);
Vec3 rotate(const Rot3 &M, const Vec3 &v);
Vec3 rotateBack(const Rot3 &M, const Vec3 &v);
bool equalRotation(const Rot3 &a, const Rot3 &b, double tol);
void normalizeColumns(Rot3 &M);
Rot3 fromRPY(double roll, double pitch, double yaw);
void getRPY(const Rot3 &M, double &roll, double &pitch, double &yaw);
Rot3 fromAxisAngle(const Vec3 &axis, double angle);
Vec3 getRotationVector(const Rot3 &M);
/* x and z components of the swing rotation vector. */
void getXZRotation(const Rot3 &M, double &x, double &z);

/* Poses and twists. */
Pose inversePose(const Pose &T);
Motion transformMotion(const Pose &T, const Motion &t);
/* Every column of a six-row matrix; -1 (matrix unchanged) for another row count. */
int transformMotionColumns(const Pose &T, Matrix &columns);

Inertia6 makeInertia(double m, double Ixx, double Iyy, double Izz, double Ixy, double Ixz,
                     double Iyz);

}  // namespace KINE
