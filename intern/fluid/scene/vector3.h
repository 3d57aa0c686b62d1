/* The three-component vectors the solver computes with: floats for lattice and world values,
 * doubles for what travels through attribute lists and the parametrizer. */
#pragma once

#include <cmath>

template <typename T> struct lbxVec3 {
  T x = 0, y = 0, z = 0;

  constexpr lbxVec3() = default;
  constexpr lbxVec3(T vx, T vy, T vz) : x(vx), y(vy), z(vz) {}
  constexpr explicit lbxVec3(T v) : x(v), y(v), z(v) {}
  template <typename U> constexpr explicit lbxVec3(const lbxVec3<U> &v) : x(T(v.x)), y(T(v.y)), z(T(v.z)) {}

  T &operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  const T &operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr lbxVec3 operator+(const lbxVec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr lbxVec3 operator-(const lbxVec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr lbxVec3 operator-() const { return {-x, -y, -z}; }
  constexpr lbxVec3 operator*(T s) const { return {x * s, y * s, z * s}; }
  constexpr lbxVec3 operator/(T s) const { return {x / s, y / s, z / s}; }
  /* Component-wise division, used by the moving-obstacle code. */
  constexpr lbxVec3 operator/(const lbxVec3 &o) const { return {x / o.x, y / o.y, z / o.z}; }
  lbxVec3 &operator+=(const lbxVec3 &o) { x += o.x; y += o.y; z += o.z; return *this; }
  lbxVec3 &operator-=(const lbxVec3 &o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  lbxVec3 &operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const lbxVec3 &o) const { return x == o.x && y == o.y && z == o.z; }
};

using lbxVec3f = lbxVec3<float>;
using lbxVec3d = lbxVec3<double>;

template <typename T> inline T dot(const lbxVec3<T> &a, const lbxVec3<T> &b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <typename T> inline T normSquare(const lbxVec3<T> &v)
{
  return dot(v, v);
}
/* Exactly 1 when the squared length lies within 1e-10 of 1, so unit vectors stay unit. */
template <typename T> inline T norm(const lbxVec3<T> &v)
{
  const T l = normSquare(v);
  if (std::fabs(double(l) - 1.0) < 1e-10) {
    return T(1);
  }
  return T(std::sqrt(l));
}
/* Divides by the length and returns it; (near) zero vectors become zero and give 0. */
template <typename T> inline T normalize(lbxVec3<T> &v)
{
  const T l = normSquare(v);
  if (double(l) <= 1e-10) {
    v = lbxVec3<T>();
    return T(0);
  }
  if (std::fabs(double(l) - 1.0) < 1e-10) {
    return T(1);
  }
  const T len = T(std::sqrt(l));
  v = v * (T(1) / len);
  return len;
}
