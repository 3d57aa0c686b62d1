/*
 * Keeps a basis, an origin and a mask of the operations composed so far. Loading GL data marks the
 * transform GENERAL, composing only adds bits, and invert() relies on the mask to choose between
 * transpose and full inverse.
 */
#include "MT_Xform.h"

template <typename T>
static void mt_xform_set_from_gl(MT_Mat3 &basis, MT_Point3 &origin, const T *m)
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      basis[r][c] = double(m[4 * c + r]);
    }
  }
  // Elements 3, 7, 11 and 15, the bottom row, are not read.
  origin.setValue(double(m[12]), double(m[13]), double(m[14]));
}

void MT_Xform::set_from_gl_floats(const float *m)
{
  mt_xform_set_from_gl(m_basis, m_origin, m);
  m_type = GENERAL;
}

void MT_Xform::set_from_gl_doubles(const double *m)
{
  mt_xform_set_from_gl(m_basis, m_origin, m);
  m_type = GENERAL;
}

void MT_Xform::get_gl_floats(float *m) const
{
  m_basis.get_gl_columns(m);
  m_origin.getValue(m + 12);
  m[15] = 1.0f;
}

void MT_Xform::get_gl_doubles(double *m) const
{
  m_basis.get_gl_doubles(m);
  m_origin.getValue(m + 12);
  m[15] = 1.0;
}

void MT_Xform::set_identity()
{
  m_basis.set_identity();
  m_origin.setValue(0.0, 0.0, 0.0);
  m_type = IDENTITY;
}

void MT_Xform::translate(const MT_Vector3 &v)
{
  m_origin += m_basis * v;
  m_type |= TRANSLATION;
}

void MT_Xform::rotate(const MT_Quaternion &q)
{
  m_basis *= MT_Mat3(q);
  m_type |= ROTATION;
}

void MT_Xform::scale(double x, double y, double z)
{
  m_basis.scale(x, y, z);
  m_type |= SCALING;
}

void MT_Xform::invert(const MT_Xform &t)
{
  /* Read all of t before writing: t may be this transform. */
  const MT_Point3 t_origin = t.m_origin;
  const int32_t t_type = t.m_type;
  m_basis = (t_type & SCALING) ? t.m_basis.inverse() : t.m_basis.transposed();
  // Solves p = B^-1 * (q - o), whose constant part is -(B^-1 * o). The basis must already be the
  // inverted one.
  m_origin.setValue(-m_basis[0].dot(t_origin), -m_basis[1].dot(t_origin),
                    -m_basis[2].dot(t_origin));
  m_type = t_type;
}
