/* The primitive shapes, extruding surface rows and columns, the spin, adding a point at a curve
 * end, duplicating into new splines and the refusals of separate and spin. */

#include "curve_tool_fixture.h"

#include "QKE_key.h"
#include "QVI_math_matrix.h"

#include "key_types.h"

#include <cmath>

using namespace curve_fixture;

namespace
{

// Tests the operations that add points or splines to a curve in edit mode, by calling the curve
// functions directly or running the registered operators. Most tests build small splines whose
// selection is written as a string of 0 and 1, hand them to edit, run an operation and compare
// point counts, positions and the new selection string. Primitives come back unlinked, so the test
// puts them on the edit list itself. The identity matrix kept here places them unrotated and
// unscaled.
class CurveAdd : public CurveToolFixture
{
protected:
  float mat[4][4];
  void SetUp() override
  {
    CurveToolFixture::SetUp();
    QVI_m4_identity(mat);
  }
};

TEST_F(CurveAdd, NurbsCircleOddPointsCarryTheQuarterRootTwoWeight)
{
  edit(OB_CURVE, {});
  Nurb *nu = ED_curve_primitive_add(C, mat, 0x204, 0);
  ASSERT_NE(nu, nullptr);
  QVI_list_push_back(cu->editnurb, nu);
  ASSERT_EQ(nu->pntsu, 8);
  EXPECT_EQ(nu->pntsv, 1);
  EXPECT_EQ(nu->orderu, 4);
  EXPECT_TRUE(nu->flagu & CU_NURB_CYCLIC);
  ASSERT_NE(nu->knotsu, nullptr);
  for (int i = 0; i < 8; i++) {
    // The odd weight is root two over four: 1.41421356 / 4 = 0.35355339.
    EXPECT_NEAR(nu->bp[i].vec[3], (i & 1) ? 0.35355339f : 1.0f, 1e-6f) << i;
    EXPECT_TRUE(nu->bp[i].f1 & 1);
  }
  /* The unit circle table starts at (0, -1). */
  EXPECT_FLOAT_EQ(nu->bp[0].vec[1], -1.0f);
}

TEST_F(CurveAdd, SphereIsEightCyclicRowsOfFiveAllSelected)
{
  edit(OB_SURFACE, {});
  Nurb *nu = ED_curve_primitive_add(C, mat, 0x504, 1);
  ASSERT_NE(nu, nullptr);
  QVI_list_push_back(cu->editnurb, nu);
  EXPECT_EQ(nu->pntsu, 5);
  EXPECT_EQ(nu->pntsv, 8);
  EXPECT_EQ(nu->orderv, 4);
  EXPECT_TRUE(nu->flagv & CU_NURB_CYCLIC);
  EXPECT_EQ(bp_selection(nu), std::string(40, '1'));
  EXPECT_STREQ(ob->id.name + 2, "SurfSphere");
  /* Each row is the first one turned about z; the poles stay on the axis. */
  for (int v = 0; v < 8; v++) {
    // A row holds five points, so v * 5 is the first point of row v, index 35 for the last row.
    EXPECT_NEAR(nu->bp[v * 5].vec[0], 0.0f, 1e-5f);
    EXPECT_NEAR(nu->bp[v * 5].vec[2], -1.0f, 1e-5f);
  }
}

TEST_F(CurveAdd, TubeAndDonutAreSurfacesOfTheirShape)
{
  edit(OB_SURFACE, {});
  Nurb *tube = ED_curve_primitive_add(C, mat, 0x404, 0);
  ASSERT_NE(tube, nullptr);
  // Linked before the donut is made, since the last check expects that second call to deselect the
  // tube.
  QVI_list_push_back(cu->editnurb, tube);
  EXPECT_EQ(tube->pntsu, 8);
  EXPECT_EQ(tube->pntsv, 2);
  EXPECT_FLOAT_EQ(tube->bp[0].vec[2], -1.0f);
  EXPECT_FLOAT_EQ(tube->bp[8].vec[2], 1.0f);
  Nurb *donut = ED_curve_primitive_add(C, mat, 0x604, 0);
  ASSERT_NE(donut, nullptr);
  QVI_list_push_back(cu->editnurb, donut);
  EXPECT_EQ(donut->pntsu, 8);
  EXPECT_EQ(donut->pntsv, 8);
  /* The first primitive was deselected by the second. */
  EXPECT_EQ(bp_selection(tube), std::string(16, '0'));
}

TEST_F(CurveAdd, ExtrudeTakesOnlyABorderRowOrColumn)
{
  struct Case {
    const char *name;
    const char *selected; /* 3 x 3, rows of three */
    int pntsu, pntsv;
    const char *after;
  };
  // A border row or column that is selected alone grows the grid from 9 to 12 points and the
  // selection ends on the new border; 001001001 becomes 0001 in each of three rows. A middle row
  // or two rows change nothing.
  const Case cases[] = {
      {"middle row", "000111000", 3, 3, "000111000"},
      {"last column", "001001001", 4, 3, "000100010001"},
      {"first row", "111000000", 3, 4, "111000000000"},
      {"two rows", "111111000", 3, 3, "111111000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListBase *list = edit(OB_SURFACE, {surface(3, 3, c.selected)});
    const bool made = curve_extrude_selected(list);
    Nurb *nu = spline(0);
    EXPECT_EQ(nu->pntsu, c.pntsu);
    EXPECT_EQ(nu->pntsv, c.pntsv);
    EXPECT_EQ(made, c.pntsu * c.pntsv != 9);
    EXPECT_EQ(bp_selection(nu), c.after);
    // edit replaces ob on the next pass and TearDown frees only the last one, so each pass frees
    // its own edit list.
    ED_curve_edit_free(ob);
  }
}

TEST_F(CurveAdd, SpinWithoutABorderRowReportsAndCancels)
{
  edit(OB_SURFACE, {surface(3, 3, "000111000")});
  ob->obmat[3][0] = 0.0f;
  wmOperator *o = op("CURVE_OT_spin");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Can't spin");
  EXPECT_EQ(spline(0)->pntsv, 3);
}

TEST_F(CurveAdd, SpinSweepsABorderRowAboutTheWorldPoint)
{
  edit(OB_SURFACE, {surface(3, 1, "111")});
  /* The object sits at x 10: the world point (10, 0, 0) is its own origin. */
  ob->obmat[3][0] = 10.0f;
  wmOperator *o = op("CURVE_OT_spin");
  const float centre[3] = {10.0f, 0.0f, 0.0f};
  RNA_float_set_array(o->ptr, "center", centre);
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  Nurb *nu = spline(0);
  EXPECT_EQ(nu->pntsv, 8);
  EXPECT_TRUE(nu->flagv & CU_NURB_CYCLIC);
  EXPECT_EQ(nu->orderv, 4);
  /* The point at the origin stays there; the point at x 2 goes round at the scaled radius. */
  EXPECT_NEAR(nu->bp[3 * 4].vec[0], 0.0f, 1e-5f);
  // Row 7 starts at index 21, so 23 is its third point, which began at x 2; its distance from the
  // axis must be 2 * 1.41421356 = 2.828.
  EXPECT_NEAR(std::hypot(nu->bp[3 * 7 + 2].vec[0], nu->bp[3 * 7 + 2].vec[1]), 2.0f * 1.41421356f,
              1e-4f);
}

TEST_F(CurveAdd, DuplicatingARunOfACyclicBezierGivesAnOpenActiveSpline)
{
  // Points 1 to 3 form the run, so the copy starts at x 1. It covers only part of the ring and
  // must not inherit the cyclic flag.
  edit(OB_CURVE, {bezier_spline(6, "011100", true)});
  curve_duplicate_selected(ob);
  ASSERT_EQ(splines(), 2);
  Nurb *copy = spline(1);
  EXPECT_EQ(copy->pntsu, 3);
  EXPECT_FALSE(copy->flagu & CU_NURB_CYCLIC);
  EXPECT_EQ(bezt_selection(copy), "111");
  EXPECT_FLOAT_EQ(copy->bezt[0].vec[1][0], 1.0f);
  EXPECT_EQ(cu->actnu, 1);
  EXPECT_EQ(bezt_selection(spline(0)), "000000");
}

TEST_F(CurveAdd, DuplicatingARectangleOfASurfaceKeepsItsShape)
{
  // The first selection is a 2 x 2 block in the corner, the second an L of three points.
  edit(OB_SURFACE, {surface(3, 3, "110110000"), surface(3, 3, "110100000")});
  curve_duplicate_selected(ob);
  /* The second surface's selection is no rectangle: skipped, still selected. */
  ASSERT_EQ(splines(), 3);
  EXPECT_EQ(spline(2)->pntsu, 2);
  EXPECT_EQ(spline(2)->pntsv, 2);
  EXPECT_EQ(bp_selection(spline(1)), "110100000");
  EXPECT_EQ(bp_selection(spline(0)), "000000000");
}

TEST_F(CurveAdd, AddingAPointAtTheFirstBezierPointKeepsItsHandleOffsets)
{
  edit(OB_CURVE, {bezier_spline(3, "100")});
  const float location[3] = {-2.0f, 1.0f, 0.0f};
  ASSERT_EQ(curve_vertex_add(ob, 0, location), 1);
  Nurb *nu = spline(0);
  ASSERT_EQ(nu->pntsu, 4);
  EXPECT_EQ(bezt_selection(nu), "1000");
  EXPECT_FLOAT_EQ(nu->bezt[0].vec[1][0], -2.0f);
  EXPECT_FLOAT_EQ(nu->bezt[0].vec[1][1], 1.0f);
  EXPECT_FLOAT_EQ(nu->bezt[0].vec[0][0], -2.25f);
  EXPECT_FLOAT_EQ(nu->bezt[0].vec[2][0], -1.75f);
  /* A middle point adds nothing; points selected in two splines find none. */
  curve_select_flags_set(cu->editnurb, 0);
  nu->bezt[2].f2 = 1;
  // The result is 1 here as well, so only the unchanged point count shows that nothing was added.
  EXPECT_EQ(curve_vertex_add(ob, 0, location), 1);
  EXPECT_EQ(nu->pntsu, 4);
}

TEST_F(CurveAdd, AddingAPointToANurbsEndGrowsItsKnots)
{
  edit(OB_CURVE, {point_spline(CU_NURBS, 4, "0001"), point_spline(CU_POLY, 2)});
  const float location[3] = {9.0f, 0.0f, 0.0f};
  wmOperator *o = op("CURVE_OT_vertex_add");
  RNA_float_set_array(o->ptr, "location", location);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(spline(0)->pntsu, 5);
  EXPECT_FLOAT_EQ(spline(0)->bp[4].vec[0], 9.0f);
  EXPECT_EQ(bp_selection(spline(0)), "00001");
  // Now each spline has one selected point, and with two candidates the operator must cancel.
  spline(1)->bp[0].f1 = 1;
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
}

TEST_F(CurveAdd, SeparatingACurveWithVertexKeysIsRefused)
{
  edit(OB_CURVE, {bezier_spline(2, "11")});
  Key key{};
  cu->key = &key;
  wmOperator *o = op("CURVE_OT_separate");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Can't separate a curve with vertex keys.");
  // The key lives on this test's stack, so the curve must drop the pointer before the teardown
  // runs.
  cu->key = nullptr;
  EXPECT_EQ(splines(), 1);
}

} // namespace
