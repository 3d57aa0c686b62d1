/* Selection in curve and surface edit mode: the walks that stop at hidden points, more and
 * less, the row selection's remembered point, every nth point, the click step, hide and
 * reveal. */

#include "curve_tool_fixture.h"

using namespace curve_fixture;

namespace
{

class CurveSelect : public CurveToolFixture
{
};

TEST_F(CurveSelect, SelectAllStopsAtAHiddenPoint)
{
  edit(OB_CURVE, {point_spline(CU_POLY, 5), bezier_spline(4)});
  spline(0)->bp[2].hide = 1;
  spline(1)->bezt[0].hide = 1;
  spline(1)->bezt[3].f2 = 1;
  ED_curve_select_all(ob);
  EXPECT_EQ(bp_selection(spline(0)), "11000");
  /* A hidden first point starts nothing; a selected later point still spreads on. */
  EXPECT_EQ(bezt_selection(spline(1)), "0001");
  wmOperator *o = op("CURVE_OT_select_all");
  RNA_enum_set(o->ptr, "action", 0);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(bp_selection(spline(0)), "00000");
  EXPECT_EQ(bezt_selection(spline(1)), "0000");
}

TEST_F(CurveSelect, SelectMoreOnASurfaceTakesTheFourNeighbours)
{
  struct Case {
    const char *name, *before, *after;
  };
  const Case cases[] = {
      {"interior", "0000" "0100" "0000" "0000", "0100" "1110" "0100" "0000"},
      {"first of the second row", "0000" "1000" "0000" "0000", "1000" "1100" "1000" "0000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit(OB_SURFACE, {surface(4, 4, c.before)});
    curve_select_more(ob);
    EXPECT_EQ(bp_selection(spline(0)), c.after);
    ED_curve_edit_free(ob);
  }
}

TEST_F(CurveSelect, SelectLessOnBezierAndPolySplines)
{
  edit(OB_CURVE, {bezier_spline(5, "01100"), point_spline(CU_POLY, 5, "01100"),
                  point_spline(CU_POLY, 5, "01110")});
  curve_select_less(ob);
  EXPECT_EQ(bezt_selection(spline(0)), "00000");
  EXPECT_EQ(bp_selection(spline(1)), "00100");
  EXPECT_EQ(bp_selection(spline(2)), "00100");
}

TEST_F(CurveSelect, SelectLessOnASurfaceKeepsPointsWithFourSelectedNeighbours)
{
  edit(OB_SURFACE, {surface(3, 3, "111111110")});
  curve_select_less(ob);
  /* A missing border neighbour counts as selected; only the two beside the gap go. */
  EXPECT_EQ(bp_selection(spline(0)), "111110100");
}

TEST_F(CurveSelect, RowSelectionTwiceSwapsColumnAndRow)
{
  edit(OB_SURFACE, {surface(3, 3, "000010000")});
  cu->lastsel = &spline(0)->bp[4];
  wmOperator *o = op("CURVE_OT_select_row");
  const int start = curve_select_row_direction();
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  const std::string first = bp_selection(spline(0));
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  const std::string second = bp_selection(spline(0));
  const std::string column = "010010010", row = "000111000";
  EXPECT_EQ(first, start == 0 ? column : row);
  EXPECT_EQ(second, start == 0 ? row : column);
  EXPECT_EQ(curve_select_row_last(), &spline(0)->bp[4]);
  /* Freeing the edit list forgets the point; without an active point nothing runs. */
  ED_curve_edit_free(ob);
  EXPECT_EQ(curve_select_row_last(), nullptr);
  ED_curve_edit_make(ob);
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
}

TEST_F(CurveSelect, NthKeepsEveryThirdPointFromTheActiveOne)
{
  edit(OB_CURVE, {bezier_spline(10, "1111111111")});
  cu->lastsel = &spline(0)->bezt[4];
  wmOperator *o = op("CURVE_OT_select_nth");
  RNA_int_set(o->ptr, "nth", 3);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(bezt_selection(spline(0)), "0100100100");
  cu->lastsel = nullptr;
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Curve hasn't got active point");
}

TEST_F(CurveSelect, NthOnASurfaceCountsGridSteps)
{
  edit(OB_SURFACE, {surface(3, 3, "111111111")});
  ASSERT_EQ(curve_select_nth(ob, 2, &reports), 0);
  EXPECT_EQ(last_report(), "Surface hasn't got active point");
  cu->lastsel = &spline(0)->bp[0];
  EXPECT_EQ(curve_select_nth(ob, 2, &reports), 1);
  EXPECT_EQ(bp_selection(spline(0)), "101010101");
}

TEST_F(CurveSelect, ClickOnHandlesAndCentres)
{
  edit(OB_CURVE, {bezier_spline(3, "010"), bezier_spline(2)});
  Nurb *a = spline(0), *b = spline(1);
  /* Extend on the left handle of a selected point toggles f1 only. */
  curve_select_hit(ob, a, &a->bezt[1], nullptr, 0, 1);
  EXPECT_EQ(a->bezt[1].f1 & 1, 0);
  EXPECT_EQ(a->bezt[1].f2 & 1, 1);
  EXPECT_EQ(a->bezt[1].f3 & 1, 1);
  /* Without extend a centre selects the whole point alone, made active with its spline. */
  curve_select_hit(ob, b, &b->bezt[0], nullptr, 1, 0);
  EXPECT_EQ(bezt_selection(a), "000");
  EXPECT_EQ(b->bezt[0].f1 & b->bezt[0].f3 & 1, 1);
  EXPECT_EQ(cu->lastsel, &b->bezt[0]);
  EXPECT_EQ(cu->actnu, 1);
  /* Extend on the selected centre deselects it and forgets it as active. */
  curve_select_hit(ob, b, &b->bezt[0], nullptr, 1, 1);
  EXPECT_EQ(b->bezt[0].f2 & 1, 0);
  EXPECT_EQ(cu->lastsel, nullptr);
  /* A handle hit without extend selects only that handle. */
  curve_select_hit(ob, a, &a->bezt[2], nullptr, 2, 0);
  EXPECT_EQ(a->bezt[2].f3 & 1, 1);
  EXPECT_EQ(a->bezt[2].f2 & 1, 0);
  EXPECT_EQ(cu->lastsel, nullptr);
}

TEST_F(CurveSelect, HideAndRevealSelectedOrUnselected)
{
  edit(OB_CURVE, {point_spline(CU_POLY, 3, "110"), bezier_spline(2, "10")});
  wmOperator *hide = op("CURVE_OT_hide");
  RNA_boolean_set(hide->ptr, "unselected", 1);
  EXPECT_EQ(exec(hide), OPERATOR_FINISHED);
  EXPECT_EQ(spline(0)->bp[2].hide, 1);
  EXPECT_EQ(spline(1)->bezt[1].hide, 1);
  EXPECT_EQ(spline(0)->hide, 0);
  RNA_boolean_set(hide->ptr, "unselected", 0);
  EXPECT_EQ(exec(hide), OPERATOR_FINISHED);
  EXPECT_EQ(spline(0)->hide, 1);
  EXPECT_EQ(bp_selection(spline(0)), "000");
  EXPECT_EQ(exec(op("CURVE_OT_reveal")), OPERATOR_FINISHED);
  EXPECT_EQ(bp_selection(spline(0)), "111");
  EXPECT_EQ(bezt_selection(spline(1)), "11");
  EXPECT_EQ(spline(0)->hide, 0);
}

TEST_F(CurveSelect, EndPointsAndInvert)
{
  edit(OB_CURVE, {point_spline(CU_POLY, 3, "100"), bezier_spline(3, "001")});
  curve_select_end_points(ob, 1, 1, 1);
  EXPECT_EQ(bp_selection(spline(0)), "000");
  EXPECT_EQ(bezt_selection(spline(1)), "101");
  curve_select_swap(ob);
  EXPECT_EQ(bp_selection(spline(0)), "111");
  EXPECT_EQ(bezt_selection(spline(1)), "010");
}

} // namespace
