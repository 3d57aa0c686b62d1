/* Handle types, smoothing of positions and radii, weight and radius, tilt and shading. */

#include "curve_tool_fixture.h"

using namespace curve_fixture;

namespace
{

// Runs the operators that change values on existing points and splines and leave the number of
// points alone. Each test builds splines with a chosen selection, sets the operator's property
// where it needs one, executes it and reads the result back from the edit splines. Several also
// check that an unselected point or an end point keeps its value.
class CurveAttributes : public CurveToolFixture
{
};

TEST_F(CurveAttributes, VectorOnALoneLeftHandleFreesTheAutomaticRight)
{
  edit(OB_CURVE, {bezier_spline(2)});
  BezTriple &b = spline(0)->bezt[0];
  b.h1 = b.h2 = HD_AUTO;
  // Only the left handle is selected; the automatic right handle beside it must not stay automatic
  // once the left becomes a vector handle.
  b.f1 = 1;
  wmOperator *o = op("CURVE_OT_handle_type_set");
  RNA_enum_set(o->ptr, "type", 2);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(b.h1, HD_VECT);
  EXPECT_EQ(b.h2, HD_FREE);
  EXPECT_EQ(spline(0)->bezt[1].h1, 0);
}

TEST_F(CurveAttributes, ToggleFreeAlignGoesBothWays)
{
  edit(OB_CURVE, {bezier_spline(2, "11")});
  wmOperator *o = op("CURVE_OT_handle_type_set");
  RNA_enum_set(o->ptr, "type", 3);
  exec(o);
  EXPECT_EQ(spline(0)->bezt[0].h1, HD_ALIGN);
  EXPECT_EQ(spline(0)->bezt[1].h2, HD_ALIGN);
  exec(o);
  EXPECT_EQ(spline(0)->bezt[0].h1, HD_FREE);
}

TEST_F(CurveAttributes, SmoothingMovesInnerSelectedPointsOnly)
{
  Nurb *bez = bezier_spline(3, "111");
  bez->bezt[1].vec[1][1] = 3.0f;
  Nurb *poly = point_spline(CU_POLY, 3, "111");
  poly->bp[1].vec[1] = 3.0f;
  edit(OB_CURVE, {bez, poly});
  EXPECT_EQ(exec(op("CURVE_OT_smooth")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(spline(0)->bezt[1].vec[1][0], 1.0f);
  // The neighbours' mean y is 0 and the point moves a sixth of the way to it, from 3 to 2.5. The
  // handles shift by the same -0.5, which takes the left one from 0 to -0.5.
  EXPECT_FLOAT_EQ(spline(0)->bezt[1].vec[1][1], 2.5f);
  EXPECT_FLOAT_EQ(spline(0)->bezt[1].vec[0][1], -0.5f);
  EXPECT_FLOAT_EQ(spline(1)->bp[1].vec[1], 2.5f);
  EXPECT_FLOAT_EQ(spline(1)->bp[0].vec[0], 0.0f);
  EXPECT_FLOAT_EQ(spline(1)->bp[2].vec[0], 2.0f);
}

TEST_F(CurveAttributes, SmoothingRadiiFillsRunsBetweenTheirNeighbours)
{
  struct Case {
    const char *name, *selected;
    float before[4], after[4];
  };
  // A run is filled in even steps between the radii beside it: 1 and 4 give 2 and 3. The last
  // point has only one neighbour, whose 5 is copied; a run from the first point keeps that point's
  // own radius as its start.
  const Case cases[] = {
      {"inner run", "0110", {1, 9, 9, 4}, {1, 2, 3, 4}},
      {"single last point", "0001", {1, 1, 5, 9}, {1, 1, 5, 5}},
      {"single inner point", "0100", {1, 9, 3, 9}, {1, 2, 3, 9}},
      {"run from the first point", "1110", {1, 9, 9, 4}, {1, 2, 3, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Nurb *nu = point_spline(CU_POLY, 4, c.selected);
    for (int i = 0; i < 4; i++) {
      nu->bp[i].radius = c.before[i];
    }
    edit(OB_CURVE, {nu});
    exec(op("CURVE_OT_smooth_radius"));
    for (int i = 0; i < 4; i++) {
      EXPECT_FLOAT_EQ(spline(0)->bp[i].radius, c.after[i]) << i;
    }
    ED_curve_edit_free(ob);
  }
}

TEST_F(CurveAttributes, WeightRadiusTiltAndShading)
{
  edit(OB_CURVE, {bezier_spline(2, "10"), point_spline(CU_POLY, 2, "01")});
  spline(0)->bezt[0].alfa = 1.0f;
  spline(1)->bp[1].alfa = 1.0f;
  wmOperator *radius = op("CURVE_OT_radius_set");
  RNA_float_set(radius->ptr, "radius", 3.0f);
  exec(radius);
  wmOperator *weight = op("CURVE_OT_spline_weight_set");
  RNA_float_set(weight->ptr, "weight", 0.5f);
  exec(weight);
  exec(op("CURVE_OT_tilt_clear"));
  exec(op("CURVE_OT_shade_flat"));
  EXPECT_FLOAT_EQ(spline(0)->bezt[0].radius, 3.0f);
  EXPECT_FLOAT_EQ(spline(0)->bezt[1].radius, 1.0f);
  EXPECT_FLOAT_EQ(spline(1)->bp[1].weight, 0.5f);
  EXPECT_FLOAT_EQ(spline(0)->bezt[0].alfa, 0.0f);
  EXPECT_FLOAT_EQ(spline(1)->bp[1].alfa, 0.0f);
  EXPECT_FALSE(spline(0)->flag & CU_SMOOTH);
  exec(op("CURVE_OT_shade_smooth"));
  EXPECT_TRUE(spline(1)->flag & CU_SMOOTH);
}

TEST_F(CurveAttributes, ShadingASurfaceIsCancelled)
{
  edit(OB_SURFACE, {surface(2, 2, "1111")});
  // Cleared first so that a flag set in spite of the cancel would show.
  spline(0)->flag = 0;
  EXPECT_EQ(exec(op("CURVE_OT_shade_smooth")), OPERATOR_CANCELLED);
  EXPECT_EQ(spline(0)->flag, 0);
}

} // namespace
