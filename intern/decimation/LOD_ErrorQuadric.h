/* Quadric error of a point against a set of planes (Garland and Heckbert, "Surface
 * Simplification Using Quadric Error Metrics", 1997): the distinct entries of the symmetric
 * 4x4 matrix, the 3x3 part A, the vector b and the constant dd. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Vector3.h"

class LOD_ErrorQuadric
{
public:
  LOD_ErrorQuadric() = default;
  /* The plane n.x + d = 0 (n unit length), every term times weight. */
  LOD_ErrorQuadric(const MT_Vector3 &n, double d, double weight = 1.0);

  LOD_ErrorQuadric &operator+=(const LOD_ErrorQuadric &q);
  friend LOD_ErrorQuadric operator+(LOD_ErrorQuadric a, const LOD_ErrorQuadric &b)
  {
    return a += b;
  }
  /* The squared plane distances summed at p. */
  double evaluate(const MT_Vector3 &p) const;
  MT_Mat3 matrix() const { return MT_Mat3(xx, xy, xz, xy, yy, yz, xz, yz, zz); }
  MT_Vector3 vector() const { return MT_Vector3(xd, yd, zd); }

  double xx = 0, xy = 0, xz = 0, xd = 0, yy = 0, yz = 0, yd = 0, zz = 0, zd = 0, dd = 0;
};
