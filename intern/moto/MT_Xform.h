/* Affine transforms: a basis, an origin and a mask of what the transform does, so that
 * inversion can take the transpose when no scaling is involved. A point p maps to
 * basis * p + origin. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Point3.h"

#include <cstdint>

class MT_Xform
{
public:
  /* Type mask bits; 0 is the identity, all three a general affine transform. */
  enum : int32_t {
    IDENTITY = 0x00,
    TRANSLATION = 0x01,
    ROTATION = 0x02,
    SCALING = 0x04,
    GENERAL = 0x07,
  };

  MT_Xform() {}
  MT_Xform(const MT_Xform &) = default;
  MT_Xform &operator=(const MT_Xform &) = default;

  MT_Mat3 &basis() { return m_basis; }
  const MT_Mat3 &basis() const { return m_basis; }
  MT_Point3 &origin() { return m_origin; }
  const MT_Point3 &origin() const { return m_origin; }
  int32_t type() const { return m_type; }

  /* Sixteen values in OpenGL column order; the result counts as a general transform. */
  void set_from_gl_floats(const float *m);
  void set_from_gl_doubles(const double *m);
  /* Sixteen values in OpenGL column order, bottom row (0, 0, 0, 1). */
  void get_gl_floats(float *m) const;
  void get_gl_doubles(double *m) const;

  void set_identity();
  /* Moves the origin by v expressed in this transform's basis. */
  void translate(const MT_Vector3 &v);
  /* Post-multiplies the basis by the rotation of q. */
  void rotate(const MT_Quaternion &q);
  void scale(double x, double y, double z);
  /* Becomes the inverse of t (t may be this transform). The basis is transposed unless t
   * has the scaling bit, so a caller that changes the basis directly keeps the mask true. */
  void invert(const MT_Xform &t);

private:
  MT_Mat3 m_basis;
  MT_Point3 m_origin;
  int32_t m_type;
};
