/* Subdividing, deleting, joining and merging splines, cyclic closure and spline conversion. */

#include "curve_tool_fixture.h"

using namespace curve_fixture;

namespace
{

// Adds nothing to the fixture but a suite name for tests that change the number, order or type of
// splines. A test builds splines with the helpers, whose digit strings mark the selected points,
// hands them to edit(), runs a curve function or an operator and reads the result back through
// spline(i). Indices refer to the list after the operation, so a spline may sit at another index
// than it was given.
class CurveTopology : public CurveToolFixture
{
};

TEST_F(CurveTopology, OneCutSplitsABezierSegmentAtTheMiddle)
{
  Nurb *nu = bezier_spline(2, "11");
  /* A straight segment from 0 to 3 with handles at 1 and 2. */
  nu->bezt[0].vec[2][0] = 1.0f;
  nu->bezt[1].vec[1][0] = 3.0f;
  nu->bezt[1].vec[0][0] = 2.0f;
  nu->bezt[1].vec[2][0] = 4.0f;
  nu->bezt[0].vec[2][1] = 1.0f;
  nu->bezt[1].vec[0][1] = 1.0f;
  edit(OB_CURVE, {nu});
  curve_subdivide(ob, 1);
  nu = spline(0);
  ASSERT_EQ(nu->pntsu, 3);
  /* de Casteljau at t = 1/2: x 1.5, y three quarters of the handle height. */
  EXPECT_FLOAT_EQ(nu->bezt[1].vec[1][0], 1.5f);
  EXPECT_FLOAT_EQ(nu->bezt[1].vec[1][1], 0.75f);
  // Control points x 0, 1, 2, 3 halve to 0.5, 1.5, 2.5 and then to 1 and 2, which become the new
  // point's handles; 0.5 and 2.5 go to the neighbours.
  EXPECT_FLOAT_EQ(nu->bezt[1].vec[0][0], 1.0f);
  EXPECT_FLOAT_EQ(nu->bezt[1].vec[2][0], 2.0f);
  /* The neighbours' handles shrink to the halves. */
  EXPECT_FLOAT_EQ(nu->bezt[0].vec[2][0], 0.5f);
  EXPECT_FLOAT_EQ(nu->bezt[2].vec[0][0], 2.5f);
}

TEST_F(CurveTopology, TwoCutsStepEvenlyAlongTheSegment)
{
  Nurb *nu = bezier_spline(2, "11");
  nu->bezt[0].vec[2][0] = 1.0f;
  nu->bezt[1].vec[0][0] = 2.0f;
  nu->bezt[1].vec[1][0] = 3.0f;
  edit(OB_CURVE, {nu});
  curve_subdivide(ob, 2);
  nu = spline(0);
  ASSERT_EQ(nu->pntsu, 4);
  // Handles at 1 and 2 make x = 3t, so cuts at t = 1/3 and 2/3 land on 1 and 2. Thirds are inexact
  // in floats, hence the tolerance.
  EXPECT_NEAR(nu->bezt[1].vec[1][0], 1.0f, 1e-5f);
  EXPECT_NEAR(nu->bezt[2].vec[1][0], 2.0f, 1e-5f);
}

TEST_F(CurveTopology, ACyclicBezierOfFourWithOneCutStartsWithItsFormerLastPoint)
{
  edit(OB_CURVE, {bezier_spline(4, "1111", true)});
  curve_subdivide(ob, 1);
  Nurb *nu = spline(0);
  // Four points in a closed spline have four segments, the closing one included, and each gains a
  // point: 4 + 4 = 8.
  ASSERT_EQ(nu->pntsu, 8);
  // Index 0 holds the old last point and index 2 the old first, with the closing segment's new
  // point between them.
  EXPECT_FLOAT_EQ(nu->bezt[0].vec[1][0], 3.0f);
  EXPECT_FLOAT_EQ(nu->bezt[2].vec[1][0], 0.0f);
}

TEST_F(CurveTopology, PointSplinesAndSurfacesSubdivide)
{
  struct Case {
    const char *name;
    Nurb *(*make)();
    int pntsu, pntsv;
  };
  // A cut needs two neighbouring rows or columns selected over their whole length. In the 4 x 4
  // case rows 1 and 2 are full but no column is, so only pntsv grows, from 4 to 5; with all of 2 x
  // 2 selected both directions grow.
  const Case cases[] = {
      {"poly segment", [] { return point_spline(CU_POLY, 3, "110"); }, 4, 1},
      {"rows 1 and 2 of 4 x 4",
       [] { return surface(4, 4, "0000" "1111" "1111" "0000"); }, 4, 5},
      {"columns 0 and 1", [] { return surface(3, 2, "110" "110"); }, 4, 2},
      {"all of 2 x 2", [] { return surface(2, 2, "1111"); }, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A pntsv of 1 marks the case as a curve and picks the object type to go with it.
    edit(c.pntsv == 1 ? OB_CURVE : OB_SURFACE, {c.make()});
    curve_subdivide(ob, 1);
    EXPECT_EQ(spline(0)->pntsu, c.pntsu);
    EXPECT_EQ(spline(0)->pntsv, c.pntsv);
    ED_curve_edit_free(ob);
  }
  edit(OB_CURVE, {point_spline(CU_POLY, 3, "110")});
  curve_subdivide(ob, 1);
  EXPECT_FLOAT_EQ(spline(0)->bp[1].vec[0], 0.5f);
}

TEST_F(CurveTopology, DeletingASegmentOfAnOpenNurbsCurveSplitsIt)
{
  edit(OB_CURVE, {point_spline(CU_NURBS, 5, "01100", 2)});
  wmOperator *o = op("CURVE_OT_delete");
  // Type 1 deletes the segment between selected points, not the points: all five remain, as 0 and
  // 1 in one spline and 2 to 4 in the other.
  RNA_enum_set(o->ptr, "type", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_EQ(splines(), 2);
  // The tail keeps the place at index 0 and the split-off beginning follows it.
  Nurb *rest = spline(0), *first = spline(1);
  EXPECT_EQ(first->pntsu, 2);
  EXPECT_EQ(rest->pntsu, 3);
  ASSERT_NE(first->knotsu, nullptr);
  ASSERT_NE(rest->knotsu, nullptr);
  // The pieces differ in point count, so each must have a knot array of its own.
  EXPECT_NE(first->knotsu, rest->knotsu);
  EXPECT_FLOAT_EQ(rest->bp[0].vec[0], 2.0f);
}

TEST_F(CurveTopology, DeletingSelectedPointsAndWholeSplines)
{
  // The fully selected Bezier spline disappears, while the poly spline loses points 1 and 2 and
  // keeps 0 and 3.
  edit(OB_CURVE, {bezier_spline(3, "111"), point_spline(CU_POLY, 4, "0110")});
  curve_delete(ob, 0);
  ASSERT_EQ(splines(), 1);
  EXPECT_EQ(spline(0)->pntsu, 2);
  EXPECT_FLOAT_EQ(spline(0)->bp[1].vec[0], 3.0f);
  /* A surface whose rows and columns are partly selected stays. */
  ED_curve_edit_free(ob);
  edit(OB_SURFACE, {surface(3, 3, "111111110"), surface(3, 3, "111000000")});
  curve_delete(ob, 0);
  EXPECT_EQ(spline(0)->pntsv, 3);
  // Row 0 of the second surface was selected over its whole length, so that row alone goes: 3 - 1
  // = 2.
  EXPECT_EQ(spline(1)->pntsv, 2);
}

TEST_F(CurveTopology, JoiningTwoOpenSplines)
{
  edit(OB_CURVE, {point_spline(CU_POLY, 2, "01"), point_spline(CU_POLY, 3, "100")});
  // The height marks B's first point, so that it can be found again after the join.
  spline(1)->bp[0].vec[1] = 5.0f;
  wmOperator *o = op("CURVE_OT_make_segment");
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_EQ(splines(), 1);
  Nurb *nu = spline(0);
  EXPECT_EQ(nu->pntsu, 5);
  /* Both were reversed: B's points come first, ending at its formerly first point. */
  EXPECT_FLOAT_EQ(nu->bp[2].vec[1], 5.0f);
  EXPECT_FLOAT_EQ(nu->bp[3].vec[0], 1.0f);
  // The selected points now lie inside the one remaining spline, at indices 2 and 3, so there are
  // no two ends left to join.
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Can't make segment");
}

TEST_F(CurveTopology, SurfaceMergeRefusals)
{
  edit(OB_SURFACE, {surface(3, 3, "111111111")});
  wmOperator *o = op("CURVE_OT_make_segment");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Too few selections to merge.");
  ED_curve_edit_free(ob);
  // The selected edges are column 2 with three points and column 0 with four, which can't be
  // paired point by point.
  edit(OB_SURFACE, {surface(3, 3, "001001001"), surface(4, 4, "1000100010001000")});
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Resolution doesn't match");
}

TEST_F(CurveTopology, MergingTwoSurfacesAlongSelectedColumns)
{
  // Column 0 is selected in each of the three rows; the shift by 3 puts this surface beside the
  // other one, whose column 2 is selected.
  Nurb *b = surface(2, 3, "101010");
  for (int i = 0; i < 6; i++) {
    b->bp[i].vec[0] += 3.0f;
  }
  edit(OB_SURFACE, {surface(3, 3, "001001001"), b});
  EXPECT_EQ(exec(op("CURVE_OT_make_segment")), OPERATOR_FINISHED);
  ASSERT_EQ(splines(), 1);
  // The columns add up, 3 + 2, and the three rows are shared.
  EXPECT_EQ(spline(0)->pntsu, 5);
  EXPECT_EQ(spline(0)->pntsv, 3);
}

TEST_F(CurveTopology, SplineTypeConversion)
{
  edit(OB_CURVE, {point_spline(CU_NURBS, 7, "1111111"), point_spline(CU_NURBS, 5, "11111"),
                  point_spline(CU_POLY, 3, "100")});
  wmOperator *o = op("CURVE_OT_spline_type_set");
  RNA_enum_set(o->ptr, "type", CU_BEZIER);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // One spline that can't be converted leaves a report but does not stop the others or cancel the
  // operator.
  EXPECT_EQ(last_report(), "No conversion possible");
  EXPECT_EQ(spline(0)->type, CU_BEZIER);
  // Three NURBS points make one triple, so seven give two; five would give just one, and that
  // spline stays NURBS.
  EXPECT_EQ(spline(0)->pntsu, 2);
  EXPECT_EQ(spline(0)->knotsu, nullptr);
  EXPECT_EQ(spline(1)->type, CU_NURBS);
  EXPECT_EQ(spline(2)->type, CU_BEZIER);
  EXPECT_EQ(spline(2)->bezt[0].h1, HD_VECT);
  /* Back to poly: vector triples give their centre only. */
  RNA_enum_set(o->ptr, "type", CU_POLY);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(spline(2)->type, CU_POLY);
  EXPECT_EQ(spline(2)->pntsu, 3);
  // Triples without vector handles keep handles and centre as points: 2 x 3 = 6.
  EXPECT_EQ(spline(0)->pntsu, 6);
}

TEST_F(CurveTopology, CyclicToggleAndRotatingASurface)
{
  edit(OB_SURFACE, {surface(3, 2, "100000")});
  curve_cyclic_toggle(ob, 1);
  EXPECT_TRUE(spline(0)->flagv & CU_NURB_CYCLIC);
  curve_cyclic_toggle(ob, 0);
  EXPECT_TRUE(spline(0)->flagu & CU_NURB_CYCLIC);
  Nurb *nu = spline(0);
  // The surface is three points wide, so bp[3] is (0, 1) and bp[2] is (2, 0); after the turn the
  // width is 2 and (1, 2) is index 1 + 2 * 2 = 5.
  nu->bp[3].vec[2] = 7.0f;
  nu->bp[2].vec[2] = 5.0f;
  curve_surface_rotate_uv(nu);
  EXPECT_EQ(nu->pntsu, 2);
  EXPECT_EQ(nu->pntsv, 3);
  /* A quarter turn: the old (0, 1) is the new (0, 0), the old (2, 0) the new (1, 2). */
  EXPECT_FLOAT_EQ(nu->bp[0].vec[2], 7.0f);
  EXPECT_FLOAT_EQ(nu->bp[5].vec[2], 5.0f);
  float knots[4] = {0.0f, 1.0f, 3.0f, 6.0f};
  curve_knots_reverse(knots, 4);
  // Reversing swaps the order of the gaps, not of the values: gaps 1, 2, 3 become 3, 2, 1, which
  // gives 0, 3, 5, 6.
  EXPECT_FLOAT_EQ(knots[1], 3.0f);
  EXPECT_FLOAT_EQ(knots[2], 5.0f);
  EXPECT_FLOAT_EQ(knots[3], 6.0f);
}

} // namespace
