/*
 * Tests the segment classes on their own: rotation helpers, parent links, global transforms, and
 * how a kind turns a solved step into a new pose. The step tests share one path: arm_steps
 * prepares a damped system with known steps, propose_step computes a new pose within the limits,
 * and commit_step makes it current. propose_step returns true when a limit was hit, with the
 * allowed step in clamped and the axes concerned in flags. Limits are set before a step is
 * proposed.
 */
#include "IK_QDampedSystem.h"
#include "IK_QRotation.h"
#include "IK_QSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct SegmentDeleter {
  void operator()(IK_QSegment *seg) const { delete seg; }
};
template <typename T> using Owned = std::unique_ptr<T, SegmentDeleter>;

MT_Mat3 identity()
{
  MT_Mat3 m;
  m.set_identity();
  return m;
}

MT_Xform identity_xform()
{
  MT_Xform xf;
  xf.set_identity();
  return xf;
}

/* A system whose solved steps are the given ones: identity columns and targets of
 * step / 0.8, small enough to stay undamped. */
void arm_steps(IK_QDampedSystem &sys, const MT_Vector3 &steps, int dof)
{
  sys.arm(dof, 3);
  // The inversion yields 0.8 of the plain solution, so a wanted step of 0.3 is entered as a target
  // of 0.375.
  sys.set_targets(0, 3, steps / 0.8);
  for (int j = 0; j < dof; j++) {
    MT_Vector3 col(0, 0, 0);
    // Column j acts on row j alone, so the steps do not mix. With dof below 3 the remaining rows
    // have no column, and their entries in steps have no effect.
    col[j] = 1.0;
    sys.set_column(0, j, col);
  }
  sys.invert();
}

void expect_mat_near(const MT_Mat3 &a, const MT_Mat3 &b, double tol)
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(a[r][c], b[r][c], tol) << r << "," << c;
    }
  }
}

}  // namespace

TEST(IKRotationHelpers, AnglesBackFromMatrices)
{
  EXPECT_NEAR(IK_euler_component(IK_axis_rotation(0, 0.3), 0), 0.3, 1e-15);
  EXPECT_NEAR(IK_euler_component(IK_axis_rotation(2, -0.7), 2), -0.7, 1e-15);
  EXPECT_NEAR(IK_twist(IK_axis_rotation(1, 0.3)), 0.3, 1e-15);
  const MT_Vector3 v = IK_rotation_vector(IK_axis_rotation(2, 0.5));
  EXPECT_NEAR(v.x(), 0.0, 1e-15);
  EXPECT_NEAR(v.y(), 0.0, 1e-15);
  EXPECT_NEAR(v.z(), 0.5, 1e-15);
  // The identity has no defined rotation axis, yet the result must be exactly the zero vector.
  EXPECT_EQ(IK_rotation_vector(identity()).length(), 0.0);
  /* A swing keeps no twist: split and rebuilt it is the same rotation. */
  const MT_Mat3 swing = IK_remove_twist(IK_axis_rotation(0, 0.4) * IK_axis_rotation(1, 0.9));
  EXPECT_NEAR(IK_twist(swing), 0.0, 1e-12);
  const MT_Vector3 split = IK_swing_twist_split(swing);
  expect_mat_near(IK_swing_matrix(split.x(), split.z()), swing, 1e-12);
}

TEST(IKSegmentTree, GlobalsAndLinks)
{
  Owned<IK_QSegment> root(new IK_QSphericalSegment());
  root->set_transform(MT_Vector3(0, 0, 0), identity(), identity(), 2.0);
  root->update_global(identity_xform());
  EXPECT_EQ(root->GlobalEnd()[0], 0.0);
  EXPECT_EQ(root->GlobalEnd()[1], 2.0);
  EXPECT_EQ(root->GlobalEnd()[2], 0.0);
  EXPECT_TRUE(root->basis_change()[0][0] == 1.0 && root->basis_change()[0][1] == 0.0);
  EXPECT_EQ(root->translation_change().length(), 0.0);

  Owned<IK_QSegment> a(new IK_QNullSegment()), b(new IK_QNullSegment()),
      c(new IK_QNullSegment()), other(new IK_QNullSegment());
  a->set_parent(root.get());
  b->set_parent(root.get());
  c->set_parent(root.get());
  /* Children are listed newest first: c, b, a. */
  ASSERT_EQ(root->Child(), c.get());
  c->set_parent(root.get());
  EXPECT_EQ(root->Child(), c.get()) << "the same parent changes nothing";
  EXPECT_EQ(c->Sibling(), b.get());
  // Taking b from the middle must join its neighbours, so c's sibling becomes a.
  b->set_parent(other.get());
  EXPECT_EQ(root->Child(), c.get());
  EXPECT_EQ(c->Sibling(), a.get());
  EXPECT_EQ(a->Sibling(), nullptr);
  EXPECT_EQ(other->Child(), b.get());

  /* Lengths double, rotations stay. */
  Owned<IK_QSegment> tip(new IK_QRevoluteSegment(2));
  tip->set_parent(root.get());
  tip->set_transform(MT_Vector3(0, 0.5, 0), identity(), IK_axis_rotation(2, 0.3), 1.0);
  root->update_global(identity_xform());
  const MT_Point3 end = tip->GlobalEnd();
  const double ext = tip->MaxExtension();
  // Rescaling has to cover the stored global positions too, because they are read before the next
  // update_global. Both segments are scaled, since the tip's end includes the root's length: its y
  // is 2 + 0.5 + cos(0.3) before and twice that after.
  tip->rescale(2.0f);
  root->rescale(2.0f);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(tip->GlobalEnd()[i], 2.0 * end[i], 1e-15);
  }
  EXPECT_EQ(tip->MaxExtension(), 2.0 * ext);
  expect_mat_near(tip->Basis(), IK_axis_rotation(2, 0.3), 1e-15);
  root->update_global(identity_xform());
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(tip->GlobalEnd()[i], 2.0 * end[i], 1e-12) << "the same after an update";
  }
}

TEST(IKSegmentKinds, RevoluteClampsFreezesAndCommits)
{
  IK_QRevoluteSegment seg(0);
  seg.set_transform(MT_Vector3(0, 0, 0), identity(), IK_axis_rotation(0, 0.4), 1.0);
  seg.set_axis_limits(0, -0.5, 0.5);
  seg.update_global(identity_xform());
  IK_QDampedSystem sys;
  // From 0.4 a step of 0.3 would reach 0.7; the limit of 0.5 leaves 0.1.
  arm_steps(sys, MT_Vector3(0.3, 0, 0), 1);
  ASSERT_NEAR(sys.step_of(0), 0.3, 1e-12);

  MT_Vector3 clamped(0, 0, 0);
  bool flags[3] = {false, false, false};
  ASSERT_TRUE(seg.propose_step(sys, clamped, flags));
  EXPECT_NEAR(clamped.x(), 0.1, 1e-12);
  EXPECT_TRUE(flags[0]);
  EXPECT_DOUBLE_EQ(seg.NewAngle(), 0.5);
  // After a hit the degree of freedom is frozen at its clamped step and the system is inverted
  // again. The locked segment then reports no further hit, while the proposed angle of 0.5 stays
  // ready for commit_step.
  seg.freeze_dof(0, sys, clamped);
  sys.invert();
  EXPECT_FALSE(seg.propose_step(sys, clamped, flags)) << "locked";
  seg.UnLock();
  seg.commit_step();
  EXPECT_DOUBLE_EQ(seg.Angle(), 0.5);
  expect_mat_near(seg.Basis(), IK_axis_rotation(0, 0.5), 1e-15);
}

TEST(IKSegmentKinds, AngleLimitsAsStored)
{
  struct Case {
    const char *what;
    double lo, hi;
    bool kept;
    double stored_lo, stored_hi;
  };
  // Angle limits are cut to half a turn either way, so -4 and 4 become -pi and pi. A range without
  // width is rejected and Limit returns false, unlike a translation, where equal bounds pin the
  // value.
  const Case cases[] = {
      {"beyond a half turn is clamped", -4, 4, true, -M_PI, M_PI},
      {"equal bounds are ignored", 0.2, 0.2, false, 0, 0},
      {"inverted bounds are ignored", 0.3, -0.3, false, 0, 0},
      {"plain", -0.25, 0.5, true, -0.25, 0.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IK_QRevoluteSegment seg(1);
    seg.set_axis_limits(1, c.lo, c.hi);
    double lo = 0, hi = 0;
    ASSERT_EQ(seg.Limit(1, &lo, &hi), c.kept);
    if (c.kept) {
      EXPECT_EQ(lo, c.stored_lo);
      EXPECT_EQ(hi, c.stored_hi);
    }
  }
  // A swing keeps its limits as the sine of half the angle: 90 degrees is stored as sin(45
  // degrees), about 0.707.
  IK_QSwingSegment swing;
  swing.set_axis_limits(0, -M_PI / 2, M_PI / 2);
  EXPECT_DOUBLE_EQ(swing.SwingMin(0), -std::sin(M_PI / 4));
  EXPECT_DOUBLE_EQ(swing.SwingMax(0), std::sin(M_PI / 4));
}

TEST(IKSegmentKinds, ElbowSplitsBendAndTwist)
{
  IK_QElbowSegment seg(2);
  seg.set_transform(MT_Vector3(0, 0, 0), identity(),
                    IK_axis_rotation(2, 0.4) * IK_axis_rotation(1, 0.3), 1.0);
  // The basis is the bend about Z times the twist about Y, in that order, and the two angles must
  // come back separately.
  EXPECT_NEAR(seg.Bend(), 0.4, 1e-12);
  EXPECT_NEAR(seg.Twist(), 0.3, 1e-12);
  MT_Xform above;
  above.set_identity();
  above.basis() = IK_axis_rotation(0, 0.7);
  seg.update_global(above);
  const MT_Vector3 axis = seg.dof_axis(0);
  // The global basis already contains the twist, so Z is first turned back by 0.3 about Y. The
  // product is then the bend axis in the parent's frame: with 0.7 about X above, (0, -sin 0.7, cos
  // 0.7).
  const MT_Vector3 expected =
      seg.GlobalTransform().basis() * MT_Vector3(-std::sin(0.3), 0, std::cos(0.3));
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(axis[i], expected[i], 1e-12);
  }
}

/* The Jacobian fill reads the axes through dof_axis_to, which takes basis columns in place:
 * it must give each kind's own dof_axis, for every axis set (an elbow's bend axis is no
 * column; a translation on two axes skips one). */
TEST(IKSegmentKinds, AxesReadInPlaceMatchTheKinds)
{
  const auto make = [](int which) -> IK_QSegment * {
    switch (which) {
    case 0: return new IK_QRevoluteSegment(0);
    case 1: return new IK_QRevoluteSegment(1);
    case 2: return new IK_QRevoluteSegment(2);
    case 3: return new IK_QSwingSegment();
    case 4: return new IK_QElbowSegment(0);
    case 5: return new IK_QElbowSegment(2);
    case 6: return new IK_QSphericalSegment();
    case 7: return new IK_QTranslateSegment(2);
    // Degree of freedom 1 of this segment is z, not y, so taking basis column k directly would
    // give the wrong axis.
    case 8: return new IK_QTranslateSegment(0, 2);
    case 9: return new IK_QTranslateSegment(1, 2);
    case 10: return new IK_QTranslateSegment();
    default: return new IK_QNullSegment();
    }
  };
  for (int which = 0; which < 12; which++) {
    Owned<IK_QSegment> seg(make(which));
    // Rest basis, pose and parent are all turned, so an axis read from the wrong frame differs
    // from the right one.
    seg->set_transform(MT_Vector3(0, 0, 0), IK_axis_rotation(1, 0.2),
                       IK_axis_rotation(2, 0.4) * IK_axis_rotation(1, 0.3), 1.0);
    MT_Xform above = identity_xform();
    above.basis() = IK_axis_rotation(0, 0.7);
    seg->update_global(above);
    for (int k = 0; k < seg->NumberOfDoF(); k++) {
      const MT_Vector3 expected = seg->dof_axis(k);
      double axis[3];
      seg->dof_axis_to(k, axis);
      for (int i = 0; i < 3; i++) {
        EXPECT_EQ(axis[i], expected[i]) << "kind " << which << " dof " << k << " row " << i;
      }
    }
  }
}

TEST(IKSegmentKinds, TranslationStaysAboveItsLowerLimit)
{
  IK_QTranslateSegment seg(1);
  seg.set_transform(MT_Vector3(0, 0, 0), identity(), identity(), 0.3);
  seg.set_axis_limits(1, 0.001, 1e10);
  // From 0.3 the length goes to 0.1, would then go to -0.4 but stops at 0.001, rises to 0.051 and
  // is stopped at 0.001 again.
  const double steps[] = {-0.2, -0.5, 0.05, -0.6};
  for (double step : steps) {
    SCOPED_TRACE(step);
    IK_QDampedSystem sys;
    // A segment with one degree of freedom reads its step from column 0, so the move along y is
    // passed as x.
    arm_steps(sys, MT_Vector3(step, 0, 0), 1);
    MT_Vector3 clamped(0, 0, 0);
    bool flags[3] = {false, false, false};
    const double before = seg.Translation().y();
    const bool hit = seg.propose_step(sys, clamped, flags);
    EXPECT_GE(seg.NewTranslation().y(), 0.001);
    if (hit) {
      // clamped holds the distance still allowed: from 0.1 that is -0.099.
      EXPECT_NEAR(before + clamped.x(), 0.001, 1e-15);
    }
    seg.commit_step();
  }
  EXPECT_EQ(seg.Translation().y(), 0.001);

  /* Equal bounds pin the coordinate; rescaling halves the limits with the lengths. */
  IK_QTranslateSegment pinned(0);
  pinned.set_axis_limits(0, 0.25, 0.25);
  pinned.rescale(0.5f);
  IK_QDampedSystem sys;
  arm_steps(sys, MT_Vector3(0.3, 0, 0), 1);
  MT_Vector3 clamped(0, 0, 0);
  bool flags[3] = {false, false, false};
  EXPECT_TRUE(pinned.propose_step(sys, clamped, flags));
  EXPECT_EQ(pinned.NewTranslation().x(), 0.125);
}

TEST(IKSegmentKinds, SphericalTwistLimit)
{
  IK_QSphericalSegment seg;
  seg.set_transform(MT_Vector3(0, 0, 0), identity(), identity(), 1.0);
  // Only the twist about y is limited, so only flags[1] may be set, and the step of 0.5 shrinks to
  // 0.2.
  seg.set_axis_limits(1, -0.2, 0.2);
  IK_QDampedSystem sys;
  arm_steps(sys, MT_Vector3(0, 0.5, 0), 3);
  MT_Vector3 clamped(0, 0, 0);
  bool flags[3] = {false, false, false};
  ASSERT_TRUE(seg.propose_step(sys, clamped, flags));
  EXPECT_FALSE(flags[0]);
  EXPECT_TRUE(flags[1]);
  EXPECT_FALSE(flags[2]);
  EXPECT_NEAR(clamped.x(), 0.0, 1e-12);
  EXPECT_NEAR(clamped.y(), 0.2, 1e-12);
  EXPECT_NEAR(clamped.z(), 0.0, 1e-12);
  expect_mat_near(seg.NewBasis(), IK_axis_rotation(1, 0.2), 1e-12);
}

TEST(IKSegmentKinds, SwingLimitsOnACircleStopAtTheBound)
{
  const double deg = M_PI / 180.0;
  /* From 40 degrees about X, a further 20 would reach 60: both kinds stop at 30. */
  for (int kind = 0; kind < 2; kind++) {
    SCOPED_TRACE(kind == 0 ? "spherical" : "swing");
    Owned<IK_QSegment> seg(kind == 0 ? static_cast<IK_QSegment *>(new IK_QSphericalSegment()) :
                                       new IK_QSwingSegment());
    seg->set_transform(MT_Vector3(0, 0, 0), identity(), IK_axis_rotation(0, 40 * deg), 1.0);
    seg->set_axis_limits(0, -30 * deg, 30 * deg);
    seg->set_axis_limits(2, -30 * deg, 30 * deg);
    IK_QDampedSystem sys;
    // The spherical kind has three degrees of freedom and the swing two, but x comes first in
    // both.
    arm_steps(sys, MT_Vector3(20 * deg, 0, 0), seg->NumberOfDoF());
    MT_Vector3 clamped(0, 0, 0);
    bool flags[3] = {false, false, false};
    ASSERT_TRUE(seg->propose_step(sys, clamped, flags));
    // The start already lies outside the limit, so the allowed step points backwards: 30 - 40 =
    // -10 degrees.
    EXPECT_NEAR(clamped.x(), -10 * deg, 1e-12);
    seg->commit_step();
    expect_mat_near(seg->Basis(), IK_axis_rotation(0, 30 * deg), 1e-12);
  }
}

TEST(IKSegmentKinds, EllipseClamp)
{
  struct Case {
    const char *what;
    double min[2], max[2];
    double x, z;
    bool moved;
    double to_x, to_z;
  };
  // The sign of a coordinate picks which bound applies to it. A point outside moves along its ray:
  // (0.6, 0.8) has length 1 and the radius is 0.5, giving (0.3, 0.4). With a zero bound there is
  // no ellipse to follow, and x and z are clamped separately.
  const Case cases[] = {
      {"inside", {-0.1, -0.3}, {0.3, 0.3}, 0.2, 0, false, 0.2, 0},
      {"the negative quadrant has its own bound", {-0.1, -0.3}, {0.3, 0.3}, -0.2, 0, true, -0.1,
       0},
      {"along its ray onto the circle", {-0.5, -0.5}, {0.5, 0.5}, 0.6, 0.8, true, 0.3, 0.4},
      {"on the z axis", {-0.5, -0.5}, {0.5, 0.5}, 0, -0.9, true, 0, -0.5},
      {"degenerate ellipse acts as a box", {-0.3, -0.3}, {0, 0.3}, 0.5, 0.1, true, 0, 0.1},
      {"degenerate, inside the box", {-0.3, -0.3}, {0, 0.3}, 0, 0.25, false, 0, 0.25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double x = c.x, z = c.z;
    EXPECT_EQ(IK_clamp_to_ellipse(x, z, c.min, c.max), c.moved);
    EXPECT_NEAR(x, c.to_x, 1e-12);
    EXPECT_NEAR(z, c.to_z, 1e-12);
  }
}

TEST(IKSegmentKinds, TinyStepsKeepTheBasis)
{
  IK_QSphericalSegment seg;
  const MT_Mat3 start = IK_axis_rotation(0, 0.3);
  seg.set_transform(MT_Vector3(0, 0, 0), identity(), start, 1.0);
  IK_QDampedSystem sys;
  // A step this small is not applied at all. Rebuilding the basis from it could add rounding, and
  // the check below wants the entries unchanged to the last digit.
  arm_steps(sys, MT_Vector3(1e-11, 0, 0), 3);
  MT_Vector3 clamped(0, 0, 0);
  bool flags[3] = {false, false, false};
  EXPECT_FALSE(seg.propose_step(sys, clamped, flags));
  seg.commit_step();
  expect_mat_near(seg.Basis(), start, 0.0);

  IK_QSwingSegment swing;
  // Setting the transform already drops the 0.5 twist about Y, since a swing has no degree of
  // freedom for it.
  swing.set_transform(MT_Vector3(0, 0, 0), identity(),
                      IK_axis_rotation(0, 0.3) * IK_axis_rotation(1, 0.5), 1.0);
  EXPECT_NEAR(IK_twist(swing.Basis()), 0.0, 1e-12) << "a swing keeps only its swing";
}
