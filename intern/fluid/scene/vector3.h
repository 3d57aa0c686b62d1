/* The three-component vectors of the fluid library: floats for every position, direction, normal
 * and vertex, doubles for attribute defaults and parametrizer values. */
#pragma once

#include <cmath>
#include <cstdio>
#include <ostream>

/* Three components that start at zero. A single number or a triple of another component type
   converts only explicitly, so a narrowing from double to float shows in the calling code. */
template <typename T> struct lbxTriple {
  T x = 0, y = 0, z = 0;

  constexpr lbxTriple() = default;
  constexpr lbxTriple(T vx, T vy, T vz) : x(vx), y(vy), z(vz) {}
  constexpr explicit lbxTriple(T v) : x(v), y(v), z(v) {}
  template <typename U>
  constexpr explicit lbxTriple(const lbxTriple<U> &v) : x(T(v.x)), y(T(v.y)), z(T(v.z))
  {
  }

  /* There is no range check: any index other than 0 or 1 yields z. */
  T &operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  const T &operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr lbxTriple operator+(const lbxTriple &o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr lbxTriple operator-(const lbxTriple &o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr lbxTriple operator-() const { return {-x, -y, -z}; }
  constexpr lbxTriple operator*(T s) const { return {x * s, y * s, z * s}; }
  constexpr lbxTriple operator/(T s) const { return {x / s, y / s, z / s}; }
  /* Component-wise: a scale applied to a vertex. */
  constexpr lbxTriple operator*(const lbxTriple &o) const { return {x * o.x, y * o.y, z * o.z}; }
  /* Divides component by component; with float or double, a zero in the divisor gives an infinity
     or NaN in that component alone. */
  constexpr lbxTriple operator/(const lbxTriple &o) const { return {x / o.x, y / o.y, z / o.z}; }
  lbxTriple &operator+=(const lbxTriple &o) { x += o.x; y += o.y; z += o.z; return *this; }
  lbxTriple &operator-=(const lbxTriple &o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  lbxTriple &operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
  /* Compares exactly, without a tolerance, so results that differ by rounding are unequal. */
  constexpr bool operator==(const lbxTriple &o) const { return x == o.x && y == o.y && z == o.z; }

  T squaredLength() const { return x * x + y * y + z * z; }
  /* Exactly 1 near unit length, so unit vectors stay unit without a square root. */
  T length() const
  {
    const T l = squaredLength();
    /* Floats next to 1 are about 6e-8 or more away, so a float vector passes only with a squared
       length of exactly 1; doubles pass within 1e-10. */
    if (std::fabs(double(l) - 1.0) < 1e-10) {
      return T(1);
    }
    return T(std::sqrt(l));
  }
  lbxTriple normalized() const
  {
    const T l = squaredLength();
    if (std::fabs(double(l) - 1.0) < 1e-10) {
      return *this;
    }
    /* The limit applies to the squared length, so vectors up to about 1e-5 long become zero
       instead of being blown up. (3, 4, 0) has 25 here and becomes (0.6, 0.8, 0). A NaN fails both
       tests and also gives zero. */
    if (double(l) > 1e-10) {
      return *this * (T(1) / T(std::sqrt(l)));
    }
    return lbxTriple();
  }
  /* Returns the former length: 1 for a vector left as it is, 0 for one set to zero. */
  T normalize()
  {
    const T l = squaredLength();
    if (std::fabs(double(l) - 1.0) < 1e-10) {
      return T(1);
    }
    if (double(l) > 1e-10) {
      /* The length is kept before the vector is overwritten, because it is the return value. */
      const T len = T(std::sqrt(l));
      *this = *this * (T(1) / len);
      return len;
    }
    *this = lbxTriple();
    return T(0);
  }
};

using lbxVec3f = lbxTriple<float>;
using lbxVec3d = lbxTriple<double>;

template <typename T> inline T dot(const lbxTriple<T> &a, const lbxTriple<T> &b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
/* Right-handed: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). Swapping the arguments flips the sign. */
template <typename T> inline lbxTriple<T> cross(const lbxTriple<T> &a, const lbxTriple<T> &b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <typename T> inline T normSquare(const lbxTriple<T> &v)
{
  return v.squaredLength();
}
template <typename T> inline T norm(const lbxTriple<T> &v)
{
  return v.length();
}
/* Changes its argument in place and returns the former length; use normalized() to keep the
   original. */
template <typename T> inline T normalize(lbxTriple<T> &v)
{
  return v.normalize();
}

template <typename T> inline std::ostream &operator<<(std::ostream &out, const lbxTriple<T> &v)
{
  char text[256];
  /* Prints six decimals whatever the stream's precision. The buffer holds three floats of any
     size; very large doubles are cut at 255 characters. */
  std::snprintf(text, sizeof(text), "V[%f,%f,%f]", double(v.x), double(v.y), double(v.z));
  return out << text;
}
