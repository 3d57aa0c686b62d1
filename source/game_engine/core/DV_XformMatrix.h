/* A rigid transform as a 4x4 matrix, [r][c] as the transform maps column vectors. */
#pragma once

#include "MT_Mat4.h"
#include "MT_Xform.h"

inline MT_Mat4 DV_XformToMat4(const MT_Xform &xform)
{
  double gl[16];
  xform.get_gl_doubles(gl);
  MT_Mat4 mat;
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      mat[r][c] = gl[4 * c + r];
    }
  }
  return mat;
}
