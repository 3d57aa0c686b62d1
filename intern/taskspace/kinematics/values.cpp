/*
 * Holds the joint value storage and the small vector, rotation, pose and motion operations that
 * the rest of the kinematics is written in. Rotations are converted to and from roll-pitch-yaw
 * angles, axis with angle, and rotation vectors, with separate branches where an angle or axis
 * becomes undefined. A default-constructed rotation is identity, and several builders set only the
 * elements that differ from it. Poses are composed and inverted from these rotation routines.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "KINE_pose_helpers.h"
#include "KINE_types.h"
#include "MEM_guardedalloc.h"

namespace KINE {

const Pose IdentityPose{};

JointValues::JointValues(const JointValues &other) { *this = other; }

JointValues &JointValues::operator=(const JointValues &other)
{
  if (this != &other) {
    // If the allocation fails the target is left empty, as resize has already released its old
    // values.
    if (resize(other.size_)) {
      copyValues(other);
    }
  }
  return *this;
}

// Old values are dropped even when n equals the current size; on success the new ones are zero.
// After a failure the object is empty.
bool JointValues::resize(unsigned n)
{
  release();
  if (n == 0) {
    return true;
  }
  // At 2^29 entries of eight bytes the request would reach 4 GiB, more than a 32-bit byte count
  // can hold.
  if (n >= (1u << 29)) {
    return false;
  }
  data_ = static_cast<double *>(MEM_alloc_block_zeroed(sizeof(double) * n, "KINE::JointValues"));
  if (data_ == nullptr) {
    return false;
  }
  size_ = n;
  return true;
}

void JointValues::setZero()
{
  for (unsigned i = 0; i < size_; i++) {
    data_[i] = 0.0;
  }
}

void JointValues::copyValues(const JointValues &other)
{
  if (size_ > 0) {
    std::memcpy(data_, other.data_, sizeof(double) * size_);
  }
}

void JointValues::release()
{
  if (data_ != nullptr) {
    MEM_free_block(data_);
  }
  data_ = nullptr;
  size_ = 0;
}

// The bounds are strict, so a tolerance of zero rejects even equal numbers, and NaN never compares
// as equal.
bool equalWithin(double a, double b, double tol)
{
  const double d = a - b;
  return -tol < d && d < tol;
}

double norm2(double x, double y)
{
  double a = std::fabs(x), b = std::fabs(y);
  const double L = a > b ? a : b, s = a > b ? b : a;
  if (L == 0.0) {
    return 0.0;
  }
  // Dividing by the larger part keeps the squares in range: 3e200 and 4e200 give 5e200, where
  // squaring them directly would overflow.
  const double r = s / L;
  return L * std::sqrt(1.0 + r * r);
}

double norm(const Vec3 &v)
{
  const double a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
  const double L = std::fmax(a, std::fmax(b, c));
  if (L == 0.0) {
    return 0.0;
  }
  const double x = a / L, y = b / L, z = c / L;
  return L * std::sqrt(x * x + y * y + z * z);
}

// Returns the length from before the change, which callers use as the angle. Below the threshold v
// becomes the x axis, so that a unit axis is still available.
double normalize(Vec3 &v, double threshold)
{
  const double n = norm(v);
  if (n < threshold) {
    v = Vec3{1.0, 0.0, 0.0};
  }
  else {
    v = v / n;
  }
  return n;
}

Rot3 multiplyRotation(const Rot3 &a, const Rot3 &b)
{
  Rot3 r;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    }
  }
  return r;
}

Rot3 transposeRotation(const Rot3 &a)
{
  Rot3 r;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      r(i, j) = a(j, i);
    }
  }
  return r;
}

Vec3 rotate(const Rot3 &M, const Vec3 &v)
{
  return {M(0, 0) * v.x + M(0, 1) * v.y + M(0, 2) * v.z,
          M(1, 0) * v.x + M(1, 1) * v.y + M(1, 2) * v.z,
          M(2, 0) * v.x + M(2, 1) * v.y + M(2, 2) * v.z};
}

// Multiplies by the transpose, which for a rotation is the inverse, without building a second
// matrix.
Vec3 rotateBack(const Rot3 &M, const Vec3 &v)
{
  return {M(0, 0) * v.x + M(1, 0) * v.y + M(2, 0) * v.z,
          M(0, 1) * v.x + M(1, 1) * v.y + M(2, 1) * v.z,
          M(0, 2) * v.x + M(1, 2) * v.y + M(2, 2) * v.z};
}

bool equalRotation(const Rot3 &a, const Rot3 &b, double tol)
{
  for (int i = 0; i < 9; i++) {
    if (!equalWithin(a.m[i], b.m[i], tol)) {
      return false;
    }
  }
  return true;
}

// Scales columns separately and does not make them perpendicular. A column no longer than 1e-10
// becomes zero instead of being divided by almost nothing.
void normalizeColumns(Rot3 &M)
{
  for (int c = 0; c < 3; c++) {
    const double n = norm(Vec3{M(0, c), M(1, c), M(2, c)});
    for (int r = 0; r < 3; r++) {
      M(r, c) = n <= 1e-10 ? 0.0 : M(r, c) / n;
    }
  }
}

// Equals Rz(yaw)·Ry(pitch)·Rx(roll), so roll is applied first, about the fixed x axis.
Rot3 fromRPY(double roll, double pitch, double yaw)
{
  const double cr = std::cos(roll), sr = std::sin(roll);
  const double cp = std::cos(pitch), sp = std::sin(pitch);
  const double cy = std::cos(yaw), sy = std::sin(yaw);
  Rot3 M;
  M(0, 0) = cp * cy;
  M(0, 1) = sr * sp * cy - cr * sy;
  M(0, 2) = cr * sp * cy + sr * sy;
  M(1, 0) = cp * sy;
  M(1, 1) = sr * sp * sy + cr * cy;
  M(1, 2) = cr * sp * sy - sr * cy;
  M(2, 0) = -sp;
  M(2, 1) = sr * cp;
  M(2, 2) = cp * cr;
  return M;
}

void getRPY(const Rot3 &M, double &roll, double &pitch, double &yaw)
{
  // With pitch near a quarter turn, roll and yaw act about the same line and only their
  // combination can be recovered. Yaw is set to zero and roll takes the rest: roll 0.5 and yaw 0.2
  // at pitch +π/2 come back as roll 0.3 and yaw 0.
  if (std::fabs(M(2, 0)) > 1.0 - Epsilon) {
    const double sign = M(2, 0) < 0.0 ? -1.0 : 1.0;
    roll = -sign * std::atan2(M(0, 1), M(1, 1));
    pitch = -sign * M_PI / 2.0;
    yaw = 0.0;
  }
  else {
    roll = std::atan2(M(2, 1), M(2, 2));
    pitch = std::atan2(-M(2, 0), std::sqrt(M(0, 0) * M(0, 0) + M(1, 0) * M(1, 0)));
    yaw = std::atan2(M(1, 0), M(0, 0));
  }
}

Rot3 fromAxisAngle(const Vec3 &axis, double angle)
{
  Vec3 a = axis;
  // The axis may have any length, so integrateMotion can pass an angular velocity directly; a
  // near-zero one falls back to x.
  normalize(a, Epsilon);
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = a.x, y = a.y, z = a.z;
  Rot3 M;
  M(0, 0) = t * x * x + c;
  M(0, 1) = t * x * y - s * z;
  M(0, 2) = t * x * z + s * y;
  M(1, 0) = t * x * y + s * z;
  M(1, 1) = t * y * y + c;
  M(1, 2) = t * y * z - s * x;
  M(2, 0) = t * x * z - s * y;
  M(2, 1) = t * y * z + s * x;
  M(2, 2) = t * z * z + c;
  return M;
}

Vec3 getRotationVector(const Rot3 &M)
{
  // This is the axis times the sine of the angle, and c below is the cosine. A quarter turn about
  // z gives (0, 0, 1) and c = 0, so atan2 returns π/2.
  const Vec3 a{(M(2, 1) - M(1, 2)) / 2.0, (M(0, 2) - M(2, 0)) / 2.0, (M(1, 0) - M(0, 1)) / 2.0};
  const double s = norm(a);
  const double c = (M(0, 0) + M(1, 1) + M(2, 2) - 1.0) / 2.0;
  if (s > Epsilon) {
    return a * (std::atan2(s, c) / s);
  }
  // The sine vanishes at zero and at a half turn alike; the sign of the cosine separates them.
  if (c >= 0.0) {
    return Vec3{};
  }
  if (M(0, 0) > 0.0) {
    return Vec3{M_PI, 0.0, 0.0};
  }
  if (M(1, 1) > 0.0) {
    return Vec3{0.0, M_PI, 0.0};
  }
  return Vec3{0.0, 0.0, M_PI};
}

void getXZRotation(const Rot3 &M, double &x, double &z)
{
  // Reverses a rotation whose vector has no y part: there M(2, 1) is sin·x, -M(0, 1) is sin·z and
  // M(1, 1) is the cosine.
  double wx = M(2, 1), wz = -M(0, 1);
  const double n = norm2(wx, wz);
  double angle;
  if (n < Epsilon) {
    wx = 1.0;
    wz = 0.0;
    angle = M(1, 1) < 0.0 ? M_PI : 0.0;
  }
  else {
    wx /= n;
    wz /= n;
    // Rounding can push the element slightly beyond 1, where acos would return NaN.
    angle = std::acos(std::fmax(-1.0, std::fmin(1.0, M(1, 1))));
  }
  x = angle * wx;
  z = angle * wz;
}

Pose inversePose(const Pose &T)
{
  Pose r;
  r.M = transposeRotation(T.M);
  // Undoing x → R·x + p gives Rᵀ·x - Rᵀ·p, so the position needs the already transposed rotation.
  r.p = -rotate(r.M, T.p);
  return r;
}

Motion transformMotion(const Pose &T, const Motion &t)
{
  Motion r;
  r.rot = rotate(T.M, t.rot);
  // Uses the rotated angular part, because T.p is in the outer axes. The velocity then refers to
  // the origin of those axes.
  r.vel = rotate(T.M, t.vel) + cross(T.p, r.rot);
  return r;
}

// Rows 0 to 2 hold velocity and rows 3 to 5 rotation; a matrix without six rows is refused
// untouched.
int transformMotionColumns(const Pose &T, Matrix &columns)
{
  if (columns.rows() != 6) {
    return -1;
  }
  for (int c = 0; c < columns.cols(); c++) {
    double *col = columns.column(c);
    Motion m{{col[0], col[1], col[2]}, {col[3], col[4], col[5]}};
    m = transformMotion(T, m);
    for (int i = 0; i < 6; i++) {
      col[i] = m[i];
    }
  }
  return 0;
}

// Rotational terms fill the upper left 3 by 3 part and the mass the lower right diagonal; the
// coupling parts keep their defaults.
Inertia6 makeInertia(double m, double Ixx, double Iyy, double Izz, double Ixy, double Ixz,
                     double Iyz)
{
  Inertia6 I;
  I(0, 0) = Ixx;
  I(1, 1) = Iyy;
  I(2, 2) = Izz;
  I(0, 1) = I(1, 0) = Ixy;
  I(0, 2) = I(2, 0) = Ixz;
  I(1, 2) = I(2, 1) = Iyz;
  for (int i = 3; i < 6; i++) {
    I(i, i) = m;
  }
  return I;
}

}  // namespace KINE

using namespace KINE;

Rot3 rotationAboutX(double a)
{
  Rot3 r;
  const double c = std::cos(a), s = std::sin(a);
  r(1, 1) = c;
  r(1, 2) = -s;
  r(2, 1) = s;
  r(2, 2) = c;
  return r;
}

Rot3 rotationAboutY(double a)
{
  Rot3 r;
  const double c = std::cos(a), s = std::sin(a);
  r(0, 0) = c;
  r(0, 2) = s;
  r(2, 0) = -s;
  r(2, 2) = c;
  return r;
}

Rot3 rotationAboutZ(double a)
{
  Rot3 r;
  const double c = std::cos(a), s = std::sin(a);
  r(0, 0) = c;
  r(0, 1) = -s;
  r(1, 0) = s;
  r(1, 1) = c;
  return r;
}

void identityRotation(Rot3 &rotation) { rotation = Rot3{}; }

Pose makePose(const Rot3 &rotation, const Vec3 &position)
{
  Pose p;
  p.M = rotation;
  p.p = position;
  return p;
}

// b is expressed in a's axes: if a turns a quarter about z and b sits at (1, 0, 0), b lands at (0,
// 1, 0) plus a.p. The result is built separately, so it may be assigned back to a or b.
Pose composePose(const Pose &a, const Pose &b)
{
  Pose r;
  r.p = rotate(a.M, b.p) + a.p;
  r.M = multiplyRotation(a.M, b.M);
  return r;
}

Pose &copyPose(Pose &destination, const Pose &source)
{
  std::memcpy(&destination, &source, sizeof(Pose));
  return destination;
}

Inertia6 zeroInertia() { return Inertia6{}; }
