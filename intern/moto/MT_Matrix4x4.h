/* A flat record of sixteen doubles, four consecutive groups of four, for uniforms and
 * interfaces that take plain arrays. */
#pragma once

struct MT_Matrix4x4 {
  double m[16];

  void setIdentity()
  {
    for (int i = 0; i < 16; i++) {
      m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
  }
  void setElement(int index, double value) { m[index] = value; }
  void copyFrom(const MT_Matrix4x4 &other)
  {
    for (int i = 0; i < 16; i++) {
      m[i] = other.m[i];
    }
  }
};
