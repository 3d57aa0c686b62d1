/* A 4 x 4 transformation of the fluid library: rows of four floats, points as column vectors,
 * the translation in the last column. */
#pragma once

#include "vector3.h"

#include <cmath>

struct lbxMatrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  void setIdentity() { *this = lbxMatrix4(); }
  /* this = this * other */
  void multiply(const lbxMatrix4 &other)
  {
    lbxMatrix4 r;
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        float s = 0.0f;
        for (int k = 0; k < 4; k++) {
          s += m[i][k] * other.m[k][j];
        }
        r.m[i][j] = s;
      }
    }
    *this = r;
  }
  /* Angles in degrees; the x rotation acts first, then y, then z, each turning by the negative of
   * its angle in a right-handed frame. */
  void setRotationXYZ(double rx, double ry, double rz)
  {
    setIdentity();
    lbxMatrix4 z, y, x;
    float c, s;
    angle(rz, c, s);
    z.m[0][0] = c; z.m[0][1] = s; z.m[1][0] = -s; z.m[1][1] = c;
    multiply(z);
    angle(ry, c, s);
    y.m[0][0] = c; y.m[0][2] = -s; y.m[2][0] = s; y.m[2][2] = c;
    multiply(y);
    angle(rx, c, s);
    x.m[1][1] = c; x.m[1][2] = s; x.m[2][1] = -s; x.m[2][2] = c;
    multiply(x);
  }
  lbxVec3f transformPoint(const lbxVec3f &v) const
  {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3],
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]};
  }

 private:
  static void angle(double degrees, float &r_cos, float &r_sin)
  {
    const double r = degrees / 360.0 * 2.0 * 3.1415926536;
    r_cos = float(std::cos(r));
    r_sin = float(std::sin(r));
  }
};
