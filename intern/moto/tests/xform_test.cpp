/*
 * Checks the layout of exported matrices and the bookkeeping of MT_Xform. The transform tests
 * compare the basis, the origin and the type mask, because invert() picks its method from the mask
 * and not from the numbers. Results that floating point represents exactly are compared with
 * tolerance 0; those that pass through the quarter turn or a general inverse product get a small
 * margin.
 */
#include "MT_Mat4.h"
#include "MT_Xform.h"

#include "mt_testing.h"

#include <cmath>

// Sine and cosine of 45 degrees: a unit quaternion holds half the angle it turns by.
static const double mt_h = std::sqrt(0.5);
/* Quarter turn about z: x goes to y. */
static const MT_Quaternion mt_quarter_z(0, 0, mt_h, mt_h);

TEST(MTMat4, ColumnMajorFloats)
{
  double rows[16];
  for (int i = 0; i < 16; i++) {
    rows[i] = i; /* element [r][c] = 4r + c */
  }
  const MT_Mat4 m(rows);
  float out[16];
  m.getColumnMajorFloats(out);
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      // For c = 1 and r = 2, out[6] must be 9, the value stored at rows[4 * 2 + 1].
      EXPECT_EQ(out[4 * c + r], float(4 * r + c)) << "row " << r << " column " << c;
    }
  }
}

TEST(MTXform, GlIdentityCountsAsGeneral)
{
  const float gl_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  MT_Xform t;
  t.set_from_gl_floats(gl_identity);
  EXPECT_TRUE(MT_MatNear(t.basis(), mt_identity(), 0));
  EXPECT_TRUE(MT_VecNear(t.origin(), MT_Vector3(0, 0, 0), 0));
  EXPECT_EQ(t.type(), MT_Xform::GENERAL);

  t.set_identity();
  EXPECT_EQ(t.type(), MT_Xform::IDENTITY);
}

TEST(MTXform, GlRoundTripKeepsColumnOrder)
{
  /* Columns 0..2 hold the basis columns, column 3 the origin. */
  const double gl[16] = {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 10, 0, -1, -2, -3, 1};
  MT_Xform t;
  t.set_from_gl_doubles(gl);
  EXPECT_TRUE(MT_MatNear(t.basis(), MT_Mat3(1, 2, 3, 4, 5, 6, 7, 8, 10), 0));
  EXPECT_TRUE(MT_VecNear(t.origin(), MT_Vector3(-1, -2, -3), 0));

  float f[16];
  double d[16];
  t.get_gl_floats(f);
  t.get_gl_doubles(d);
  for (int i = 0; i < 16; i++) {
    SCOPED_TRACE(i);
    // Both output arrays start uninitialised, so this also proves that elements 3, 7 and 11 are
    // written as 0 and element 15 as 1.
    EXPECT_EQ(f[i], float(gl[i]));
    EXPECT_EQ(d[i], gl[i]);
  }

  float gl_f[16];
  for (int i = 0; i < 16; i++) {
    gl_f[i] = float(gl[i]);
  }
  MT_Xform u;
  u.set_from_gl_floats(gl_f);
  EXPECT_TRUE(MT_MatNear(u.basis(), t.basis(), 0));
  EXPECT_TRUE(MT_VecNear(u.origin(), t.origin(), 0));
}

TEST(MTXform, ComposingSetsTypeBits)
{
  MT_Xform t;
  t.set_identity();
  t.scale(2, 3, 4);
  EXPECT_EQ(t.type(), MT_Xform::SCALING);
  /* The translation is expressed in the scaled basis. */
  t.translate(MT_Vector3(1, 1, 1));
  EXPECT_TRUE(MT_VecNear(t.origin(), MT_Vector3(2, 3, 4), 0));
  EXPECT_EQ(t.type(), MT_Xform::SCALING | MT_Xform::TRANSLATION);
  /* Post-multiplied: the rotation acts before the scaling on a point. */
  t.rotate(mt_quarter_z);
  // diag(2, 3, 4) times the quarter turn scales the rows: -1 in row 0 becomes -2 and 1 in row 1
  // becomes 3.
  EXPECT_TRUE(MT_MatNear(t.basis(), MT_Mat3(0, -2, 0, 3, 0, 0, 0, 0, 4), 1e-15));
  EXPECT_EQ(t.type(), MT_Xform::GENERAL);
}

TEST(MTXform, InvertUndoesTheTransform)
{
  struct Row {
    const char *name;
    bool scaled;
  };
  const Row rows[] = {{"rigid (type 3)", false}, {"scaled (type 7)", true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MT_Xform t;
    t.set_identity();
    t.translate(MT_Vector3(1, 2, 3));
    t.rotate(mt_quarter_z);
    if (row.scaled) {
      // Scaling after the turn leaves columns of unequal length, so a transpose would no longer
      // undo the basis.
      t.scale(2, 0.5, 4);
    }
    MT_Xform inv;
    inv.invert(t);
    EXPECT_EQ(inv.type(), t.type());
    EXPECT_TRUE(MT_MatNear(inv.basis() * t.basis(), mt_identity(), 1e-15));
    /* inv(t(p)) = p */
    const MT_Vector3 p(0.5, -7, 2);
    const MT_Vector3 tp = t.basis() * p + t.origin();
    EXPECT_TRUE(MT_VecNear(inv.basis() * tp + inv.origin(), p, 1e-14));

    MT_Xform self = t;
    // Source and target are the same object here; the result must match the out-of-place inverse
    // exactly.
    self.invert(self);
    EXPECT_TRUE(MT_MatNear(self.basis(), inv.basis(), 0));
    EXPECT_TRUE(MT_VecNear(self.origin(), inv.origin(), 0));
  }
}

TEST(MTXform, InvertTrustsTheTypeMask)
{
  /* A basis that is not orthogonal under a mask without the scaling bit: the inverse takes
   * the transpose, as the mask says it may. */
  const MT_Mat3 stretched(2, 0, 0, 0, 1, 0, 0, 0, 1);
  MT_Xform t;
  t.set_identity();
  t.translate(MT_Vector3(4, 0, 0));
  t.rotate(MT_Quaternion(0, 0, 0, 1));
  ASSERT_EQ(t.type(), MT_Xform::TRANSLATION | MT_Xform::ROTATION);
  // Writing through basis() leaves the mask at translation and rotation.
  t.basis() = stretched;
  MT_Xform inv;
  inv.invert(t);
  EXPECT_TRUE(MT_MatNear(inv.basis(), stretched.transposed(), 0));
  // The transposed row (2, 0, 0) dotted with (4, 0, 0) gives 8, negated; a full inverse would give
  // -2.
  EXPECT_TRUE(MT_VecNear(inv.origin(), MT_Vector3(-8, 0, 0), 0));

  /* The scaling bit alone selects the full inverse. */
  MT_Xform s;
  s.set_identity();
  s.scale(2, 1, 1);
  ASSERT_EQ(s.type(), MT_Xform::SCALING);
  s.invert(s);
  EXPECT_TRUE(MT_MatNear(s.basis(), MT_Mat3(0.5, 0, 0, 0, 1, 0, 0, 0, 1), 0));
}
