/* The centre for each pivot and the proportional weights: falloff curves, elements leaving and
 * re-entering the radius, the mirror side, and the falloff names. */

#include "transform_test_run.h"

#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Gives element i the same point as centre, starting location and current location, so it begins
// unmoved. The flag argument replaces the element's former bits rather than adding to them. The
// location lives in run.locs, three floats per element, so run.locs[3] is the x of element 1.
void place(TestRun &run, int i, float x, float y, float z, int flag)
{
  TransData *td = &run.t->elements[i];
  const float p[3] = {x, y, z};
  QVI_v3_copy(td->center, p);
  QVI_v3_copy(td->loc_init, p);
  QVI_v3_copy(td->loc, p);
  td->flag = flag;
}

TEST(TransformCenter, FalloffCurves)
{
  // Here r is 1 at the centre and 0 at the edge of the radius, the reverse of a distance.
  struct Case {
    int falloff;
    float r, weight;
  };
  // The expected weights agree with 3r² - 2r³ for smooth (0.75 - 0.25 = 0.5), sqrt(2r - r²) for
  // sphere (sqrt(0.75) = 0.8660254), sqrt(r) for root and r² for sharp. Constant ignores r, and
  // the unknown falloff 17 also gives full weight.
  const Case cases[] = {
      {PROP_SMOOTH, 0.5f, 0.5f},     {PROP_SMOOTH, 1.0f, 1.0f},  {PROP_SPHERE, 1.0f, 1.0f},
      {PROP_SPHERE, 0.5f, 0.8660254f}, {PROP_ROOT, 0.25f, 0.5f}, {PROP_SHARP, 0.5f, 0.25f},
      {PROP_LIN, 0.3f, 0.3f},        {PROP_CONST, 0.1f, 1.0f},   {17, 0.2f, 1.0f},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(trans_falloff_weight(c.falloff, c.r), c.weight, 1e-6f)
        << c.falloff << " at " << c.r;
  }
  // A random weight has no fixed value, so only its range is checked: from 0 up to but not
  // including r. Several draws make a wrong range less likely to pass by luck.
  for (int i = 0; i < 20; i++) {
    const float w = trans_falloff_weight(PROP_RANDOM, 0.5f);
    EXPECT_GE(w, 0.0f);
    EXPECT_LT(w, 0.5f);
  }
}

TEST(TransformCenter, PivotCases)
{
  // The x values show which elements count. The median stops at the first unselected element, so
  // {selected, 0, selected} gives 1 and not (1 + 6) / 2; selected elements must therefore come
  // first. The bounds start from element 0 even when it has TDF_NOCENTER, giving (1 + 2) / 2 =
  // 1.5, while a later element with that flag is passed over.
  struct Case {
    const char *name;
    int around;
    int flags[3];
    float x;
  };
  /* Elements at x = 1, 2 and 6; the third is unselected unless the case says otherwise. */
  const Case cases[] = {
      {"median of selected", V3D_AROUND_MEDIAN, {TDF_SELECTED, TDF_SELECTED, 0}, 1.5f},
      {"median stops at unselected", V3D_AROUND_MEDIAN, {TDF_SELECTED, 0, TDF_SELECTED}, 1.0f},
      {"all without centre give origin", V3D_AROUND_MEDIAN,
       {TDF_SELECTED | TDF_NOCENTER, TDF_SELECTED | TDF_NOCENTER, 0}, 0.0f},
      {"individual uses median", TRANS_AROUND_INDIVIDUAL,
       {TDF_SELECTED, TDF_SELECTED, TDF_SELECTED}, 3.0f},
      {"bounds", TRANS_AROUND_BOUNDING_BOX, {TDF_SELECTED, TDF_SELECTED, TDF_SELECTED}, 3.5f},
      {"bounds: first counts without centre", TRANS_AROUND_BOUNDING_BOX,
       {TDF_SELECTED | TDF_NOCENTER, TDF_SELECTED, 0}, 1.5f},
      {"bounds: later without centre left out", TRANS_AROUND_BOUNDING_BOX,
       {TDF_SELECTED, TDF_SELECTED, TDF_SELECTED | TDF_NOCENTER}, 1.5f},
  };
  for (const Case &c : cases) {
    TestRun run(3);
    place(run, 0, 1.0f, 1.0f, 0.0f, c.flags[0]);
    place(run, 1, 2.0f, 1.0f, 0.0f, c.flags[1]);
    place(run, 2, 6.0f, 1.0f, 0.0f, c.flags[2]);
    run.t->around = short(c.around);
    trans_center_calculate(run.t);
    EXPECT_FLOAT_EQ(run.t->center[0], c.x) << c.name;
    // With no edit object the centre and the constraint's copy share one space, so they are equal;
    // EditDataCentreIsInObjectSpace covers the case where they differ.
    EXPECT_FLOAT_EQ(run.t->constraint.center[0], c.x) << c.name;
    /* The identity view puts x at pixel (x + 1) / 2 of the 200 pixel wide region. */
    EXPECT_EQ(run.t->center_px[0], int(100.0f + c.x * 100.0f)) << c.name;
  }
}

TEST(TransformCenter, ActiveElementInObjectModeCentresOnActiveObject)
{
  Scene scene = {};
  Base base = {};
  Object active = {};
  // The active object is reached through the scene's base, so both links must be set. Row 3 of
  // obmat holds its position, placed away from both elements so that a median could not pass for
  // it.
  scene.basact = &base;
  base.object = &active;
  QVI_m4_identity(active.obmat);
  active.obmat[3][0] = 0.5f;
  active.obmat[3][1] = -0.25f;
  TestRun run(2);
  run.t->scene = &scene;
  run.t->flag |= TF_OBJECT;
  place(run, 0, 0.0f, 0.0f, 0.0f, TDF_SELECTED);
  place(run, 1, 0.2f, 0.0f, 0.0f, TDF_SELECTED);
  run.t->around = TRANS_AROUND_ACTIVE;
  trans_center_calculate(run.t);
  EXPECT_FLOAT_EQ(run.t->center[0], 0.5f);
  EXPECT_FLOAT_EQ(run.t->center[1], -0.25f);
  EXPECT_EQ(run.t->center_px[0], 150);

  /* Without an active object: the median. */
  scene.basact = nullptr;
  // Clearing basact breaks the link, and the same run falls back to (0 + 0.2) / 2 = 0.1.
  trans_center_calculate(run.t);
  EXPECT_FLOAT_EQ(run.t->center[0], 0.1f);
}

TEST(TransformCenter, EditDataCentreIsInObjectSpace)
{
  Object ob = {};
  QVI_m4_identity(ob.obmat);
  // Scale 2 and offset 1 make the two spaces easy to tell apart: the local centre 0.25 becomes
  // 0.25 × 2 + 1 = 1.5 in the constraint's global copy.
  ob.obmat[0][0] = ob.obmat[1][1] = ob.obmat[2][2] = 2.0f;
  ob.obmat[3][0] = 1.0f;
  TestRun run(1);
  run.t->flag |= TF_EDIT;
  run.t->obedit = &ob;
  place(run, 0, 0.25f, 0.0f, 0.0f, TDF_SELECTED);
  run.t->around = V3D_AROUND_MEDIAN;
  trans_center_calculate(run.t);
  EXPECT_FLOAT_EQ(run.t->center[0], 0.25f);
  EXPECT_FLOAT_EQ(run.t->constraint.center[0], 1.5f);
}

TEST(TransformCenter, ProportionalRadiusDropsAndReadmits)
{
  TestRun run(3);
  run.t->flag |= TF_PROP_EDIT;
  run.t->prop_radius = 2.0f;
  run.t->falloff = PROP_LIN;
  place(run, 0, 0.0f, 0.0f, 0.0f, TDF_SELECTED);
  place(run, 1, 1.0f, 0.0f, 0.0f, 0);
  place(run, 2, 3.0f, 0.0f, 0.0f, 0);
  run.t->elements[1].near_dist = 1.0f;
  run.t->elements[2].near_dist = 3.0f;
  run.locs[3] = 9.0f; /* moved by a mode */
  // The linear weight is 1 - distance / radius, so element 1 gets 1 - 1 / 2 = 0.5. Element 2 lies
  // at 3, outside the radius of 2, and is switched off with TDF_NOACTION and a zero factor.
  trans_proportional_factors_calculate(run.t);
  EXPECT_EQ(run.t->elements[0].factor, 1.0f);
  EXPECT_FLOAT_EQ(run.t->elements[1].factor, 0.5f);
  EXPECT_EQ(run.t->elements[2].factor, 0.0f);
  EXPECT_TRUE(run.t->elements[2].flag & TDF_NOACTION);
  EXPECT_EQ(std::string(run.t->falloff_text), "(Linear)");

  /* A smaller radius drops element 1 and puts it back where it started. */
  run.t->prop_radius = 0.5f;
  trans_proportional_factors_calculate(run.t);
  EXPECT_TRUE(run.t->elements[1].flag & TDF_NOACTION);
  // Clearing the weight alone would leave the element at 9, where the mode had moved it, so the
  // location is restored from loc_init.
  EXPECT_EQ(run.locs[3], 1.0f);

  // The flag set by an earlier call must be cleared once the radius reaches the element again: 1 -
  // 3 / 4 = 0.25.
  run.t->prop_radius = 4.0f;
  trans_proportional_factors_calculate(run.t);
  EXPECT_FALSE(run.t->elements[2].flag & TDF_NOACTION);
  EXPECT_FLOAT_EQ(run.t->elements[2].factor, 0.25f);
}

TEST(TransformCenter, ConnectedDistancesAndNotConnected)
{
  TestRun run(3);
  run.t->flag |= TF_PROP_EDIT | TF_PROP_CONNECTED;
  run.t->prop_radius = 2.0f;
  run.t->falloff = PROP_CONST;
  place(run, 0, 0.0f, 0.0f, 0.0f, TDF_SELECTED);
  place(run, 1, 1.0f, 0.0f, 0.0f, 0);
  place(run, 2, 1.0f, 0.0f, 0.0f, TDF_NOTCONNECTED);
  // The two distances disagree on purpose: near_dist 5 is outside the radius and prop_dist 1
  // inside, so a full weight proves that connected editing reads prop_dist. Element 2 has a
  // prop_dist within the radius too, yet TDF_NOTCONNECTED still keeps it out.
  run.t->elements[1].prop_dist = 1.0f;
  run.t->elements[1].near_dist = 5.0f;
  run.t->elements[2].prop_dist = 0.5f;
  trans_proportional_factors_calculate(run.t);
  EXPECT_EQ(run.t->elements[1].factor, 1.0f);
  EXPECT_TRUE(run.t->elements[2].flag & TDF_NOACTION);
}

TEST(TransformCenter, MirrorSideSkipsOtherSide)
{
  struct Case {
    float x;
    bool skipped;
  };
  // With mirror_side 1 the negative x side is skipped. A point a hair below zero counts as lying
  // on the mirror plane and stays in, so rounding does not drop the middle points.
  const Case cases[] = {{-0.5f, true}, {0.0f, false}, {-0.000005f, false}, {0.5f, false}};
  for (const Case &c : cases) {
    TestRun run(2);
    run.t->flag |= TF_PROP_EDIT | TF_MIRROR;
    run.t->mirror_side = 1;
    run.t->prop_radius = 10.0f;
    place(run, 0, 1.0f, 0.0f, 0.0f, TDF_SELECTED);
    place(run, 1, c.x, 0.0f, 0.0f, 0);
    trans_proportional_factors_calculate(run.t);
    EXPECT_EQ((run.t->elements[1].flag & TDF_SKIP) != 0, c.skipped) << c.x;
    EXPECT_EQ(run.t->elements[1].factor == 0.0f, c.skipped) << c.x;
  }
}

TEST(TransformCenter, FalloffNamesAndOff)
{
  // The position in this table is the falloff number, so the order must follow the PROP_ values.
  // Number 7 has no name and gives an empty text.
  const char *names[] = {"(Smooth)", "(Sphere)", "(Root)", "(Sharp)",
                         "(Linear)", "(Constant)", "(Random)", ""};
  for (int falloff = 0; falloff < 8; falloff++) {
    TestRun run(1);
    run.t->flag |= TF_PROP_EDIT;
    run.t->prop_radius = 1.0f;
    run.t->falloff = short(falloff);
    trans_proportional_factors_calculate(run.t);
    EXPECT_EQ(std::string(run.t->falloff_text), names[falloff]);
  }
  // Without TF_PROP_EDIT, even an unselected element gets the full factor of 1. The old factor and
  // text are filled in first so that the reset can be seen.
  TestRun run(2);
  run.t->elements[1].flag = 0;
  run.t->elements[1].factor = 0.3f;
  QVI_str_copy_bounded(run.t->falloff_text, "(Smooth)", sizeof(run.t->falloff_text));
  trans_proportional_factors_calculate(run.t);
  EXPECT_EQ(run.t->elements[1].factor, 1.0f);
  EXPECT_EQ(run.t->falloff_text[0], '\0');
}

} // namespace
