/* Four-component double vectors: the plain tuple and the 4-vector.
 * Value types: the default constructors leave the components unset. */
#pragma once

/* Has no virtual function, so it carries no table pointer; the virtual destructor starts at
   MT_Vector4. Owned objects are therefore deleted through MT_Vector4 or a type derived from it,
   not through this base. */
class MT_Tuple4
{
public:
  MT_Tuple4() {}
  MT_Tuple4(double x, double y, double z, double w) { setValue(x, y, z, w); }
  /* Reads v[0] to v[3], so v must point to at least four values. Being explicit, it keeps a bare
     pointer from silently turning into a tuple. */
  explicit MT_Tuple4(const float *v) { setValue(v[0], v[1], v[2], v[3]); }
  explicit MT_Tuple4(const double *v) { setValue(v[0], v[1], v[2], v[3]); }

  /* The index is not checked: i must be 0 to 3. */
  double &operator[](int i) { return m_co[i]; }
  const double &operator[](int i) const { return m_co[i]; }

  double &x() { return m_co[0]; }
  double &y() { return m_co[1]; }
  double &z() { return m_co[2]; }
  double &w() { return m_co[3]; }
  const double &x() const { return m_co[0]; }
  const double &y() const { return m_co[1]; }
  const double &z() const { return m_co[2]; }
  const double &w() const { return m_co[3]; }

  void setValue(double x, double y, double z, double w)
  {
    m_co[0] = x;
    m_co[1] = y;
    m_co[2] = z;
    m_co[3] = w;
  }
  /* Writes four values to v; the float form rounds. */
  void getValue(float *v) const
  {
    for (int i = 0; i < 4; i++) {
      v[i] = float(m_co[i]);
    }
  }
  void getValue(double *v) const
  {
    for (int i = 0; i < 4; i++) {
      v[i] = m_co[i];
    }
  }

protected:
  double m_co[4];
};

class MT_Vector4 : public MT_Tuple4
{
public:
  MT_Vector4() {}
  MT_Vector4(double x, double y, double z, double w) : MT_Tuple4(x, y, z, w) {}
  explicit MT_Vector4(const float *v) : MT_Tuple4(v) {}
  explicit MT_Vector4(const double *v) : MT_Tuple4(v) {}
  MT_Vector4(const MT_Vector4 &) = default;
  MT_Vector4 &operator=(const MT_Vector4 &) = default;
  virtual ~MT_Vector4() = default;

  /* Divides once and multiplies four times, so a component can differ in its last bit from a
     direct division. Taking s by value keeps v /= v[0] correct while v[0] changes. With s = 4, (1,
     2, 3, 4) becomes (0.25, 0.5, 0.75, 1). A zero s makes inv infinite, and a zero component then
     becomes NaN. */
  MT_Vector4 &operator/=(double s)
  {
    const double inv = 1.0 / s;
    for (int i = 0; i < 4; i++) {
      m_co[i] *= inv;
    }
    return *this;
  }
  /* The fourth component counts like the others: (1, 2, 3, 4) with (-1, 0.5, 2, 8) gives -1 + 1 +
     6 + 32 = 38. */
  double dot(const MT_Vector4 &v) const
  {
    return m_co[0] * v[0] + m_co[1] * v[1] + m_co[2] * v[2] + m_co[3] * v[3];
  }
};

inline MT_Vector4 operator+(const MT_Vector4 &a, const MT_Vector4 &b)
{
  return MT_Vector4(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]);
}
inline MT_Vector4 operator-(const MT_Vector4 &a, const MT_Vector4 &b)
{
  return MT_Vector4(a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]);
}
inline MT_Vector4 operator*(const MT_Vector4 &a, double s)
{
  return MT_Vector4(a[0] * s, a[1] * s, a[2] * s, a[3] * s);
}
inline MT_Vector4 operator*(double s, const MT_Vector4 &a)
{
  return a * s;
}
inline double MT_dot(const MT_Vector4 &a, const MT_Vector4 &b)
{
  return a.dot(b);
}
