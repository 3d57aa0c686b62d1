/* The order and distances of elements for proportional editing: selected first, straight
 * distances in each element's space (directly and through the k-d tree), the sort, and
 * connected distances along a chain; and the dispatch for an unknown edit type. */

#include "transform_test_run.h"

#include "QVI_math_vector.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace
{

// Elements lie on the x axis, so distances can be read off as differences in x. The flag is
// overwritten, which clears marks left by earlier steps.
void set(TestRun &run, int i, float x, bool selected)
{
  TransData *td = &run.t->elements[i];
  td->center[0] = x;
  td->center[1] = td->center[2] = 0.0f;
  td->flag = selected ? TDF_SELECTED : 0;
}

TEST(TransformConversions, SelectedFirstPartitions)
{
  // Covers mixed order, already sorted, none selected, a single swap and a lone element, where an
  // index walking in from either end could overrun.
  const std::vector<bool> patterns[] = {
      {false, true, false, true, true}, {true, true, false}, {false, false}, {false, true}, {true},
  };
  for (const auto &pattern : patterns) {
    TestRun run(int(pattern.size()));
    int selected = 0;
    for (size_t i = 0; i < pattern.size(); i++) {
      set(run, int(i), float(i), pattern[i]);
      // The count is also the boundary: after sorting, the indices below it must be selected and
      // the rest not.
      selected += pattern[i] ? 1 : 0;
    }
    trans_elements_sort_selected_first(run.t);
    for (int i = 0; i < run.t->count; i++) {
      EXPECT_EQ((run.t->elements[i].flag & TDF_SELECTED) != 0, i < selected) << i;
    }
  }
}

TEST(TransformConversions, NearDistancesSharedAndOwnSpaces)
{
  for (bool own_space : {false, true}) {
    TestRun run(5);
    set(run, 0, 0.0f, true);
    set(run, 1, 10.0f, true);
    set(run, 2, 3.0f, false);
    set(run, 3, 8.0f, false);
    set(run, 4, -2.0f, false);
    for (int i = 0; i < 5; i++) {
      QVI_m3_identity(run.t->elements[i].to_global);
      /* Shared: every element scaled by 2 (through the tree); own: only one of them. */
      if (!own_space || i == 3) {
        run.t->elements[i].to_global[0][0] = 2.0f;
      }
    }
    // A marker value: with a second argument of 0 prop_dist must be left alone, and only the later
    // call with 1 copies near_dist into it.
    run.t->elements[2].prop_dist = 77.0f;
    trans_near_dist_set(run.t, 0);
    EXPECT_FLOAT_EQ(run.t->elements[0].near_dist, 0.0f);
    // Element 2 is 3 away from the selected one at 0. In the shared space that doubles to 6; in
    // its own unscaled space it stays 3. Element 3 is 2 away from the one at 10 and is scaled in
    // both runs, so it gives 4 each time.
    EXPECT_FLOAT_EQ(run.t->elements[2].near_dist, own_space ? 3.0f : 6.0f);
    EXPECT_FLOAT_EQ(run.t->elements[3].near_dist, 4.0f);
    EXPECT_FLOAT_EQ(run.t->elements[4].near_dist, own_space ? 2.0f : 4.0f);
    EXPECT_FLOAT_EQ(run.t->elements[2].prop_dist, 77.0f);
    trans_near_dist_set(run.t, 1);
    EXPECT_FLOAT_EQ(run.t->elements[2].prop_dist, run.t->elements[2].near_dist);
  }
}

TEST(TransformConversions, NearDistanceWithoutSelectionStaysMinusOne)
{
  TestRun run(2);
  set(run, 0, 0.0f, false);
  set(run, 1, 1.0f, false);
  // With nothing selected there is no distance to measure, so -1 marks "none found" and is copied
  // to prop_dist as well.
  trans_near_dist_set(run.t, 1);
  EXPECT_EQ(run.t->elements[0].near_dist, -1.0f);
  EXPECT_EQ(run.t->elements[1].prop_dist, -1.0f);
}

TEST(TransformConversions, SortByDistanceKeepsSelectedAndUsesKey)
{
  for (bool connected : {false, true}) {
    TestRun run(6);
    run.t->flag |= TF_PROP_EDIT | (connected ? TF_PROP_CONNECTED : 0);
    set(run, 0, 0.0f, true);
    // Holds a duplicate key, so the check below asks for a non-falling order and not a strictly
    // rising one.
    const float keys[5] = {5.0f, 1.0f, 4.0f, 1.0f, 2.0f};
    for (int i = 1; i < 6; i++) {
      set(run, i, float(i), false);
      // The unused distance is 100 minus the key, which sorts the opposite way, so reading the
      // wrong field would fail the order check.
      run.t->elements[i].near_dist = connected ? 100.0f - keys[i - 1] : keys[i - 1];
      run.t->elements[i].prop_dist = connected ? keys[i - 1] : 100.0f - keys[i - 1];
    }
    trans_elements_sort_by_distance(run.t);
    EXPECT_TRUE(run.t->elements[0].flag & TDF_SELECTED);
    float last = -1.0f;
    for (int i = 1; i < 6; i++) {
      const TransData *td = &run.t->elements[i];
      const float key = connected ? td->prop_dist : td->near_dist;
      EXPECT_GE(key, last) << i;
      last = key;
    }
  }
}

TEST(TransformConversions, ConnectedDistancesAlongChain)
{
  /* Points at x = 0 .. 5; the one at 2 is selected. */
  TestRun run(6);
  for (int i = 0; i < 6; i++) {
    set(run, i, float(i), i == 2);
  }
  // Point 5 is 1.5 from the selected point in a straight line, but point 4 before it already has
  // 2, so it is raised to 2.
  run.t->elements[5].center[0] = 3.5f; /* doubles back: never nearer than the point before */
  // Both pointers are inclusive: the second is the last point of the chain, not one past it.
  trans_curve_connected_distances(&run.t->elements[0], &run.t->elements[5]);
  const float expect[6] = {2.0f, 1.0f, 0.0f, 1.0f, 2.0f, 2.0f};
  for (int i = 0; i < 6; i++) {
    EXPECT_FLOAT_EQ(run.t->elements[i].prop_dist, expect[i]) << i;
    EXPECT_FALSE(run.t->elements[i].flag & TDF_NOTCONNECTED) << i;
  }

  TestRun none(3);
  for (int i = 0; i < 3; i++) {
    set(none, i, float(i), false);
  }
  // A chain with no selected point has no start to measure from. FLT_MAX puts its points beyond
  // any usual radius, and TDF_NOTCONNECTED excludes them outright.
  trans_curve_connected_distances(&none.t->elements[0], &none.t->elements[2]);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(none.t->elements[i].prop_dist, FLT_MAX);
    EXPECT_TRUE(none.t->elements[i].flag & TDF_NOTCONNECTED);
  }
}

TEST(TransformConversions, EditTypeWithoutConverterGivesNothing)
{
  TestRun run;
  Object ob = {};
  ob.type = 11; /* a font */
  run.t->obedit = &ob;
  run.t->flag |= TF_PROP_EDIT;
  // Capturing has to begin before the call, since the message goes to standard output.
  testing::internal::CaptureStdout();
  trans_data_create(nullptr, run.t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "edit type not implemented!\n");
  EXPECT_EQ(run.t->count, 0);
  // The edit flags are set even though no elements were made, so callers must look at the count
  // and not at the flags.
  EXPECT_EQ(run.t->flag & (TF_EDIT | TF_POINTS), TF_EDIT | TF_POINTS);

  Object arm = {};
  arm.type = OB_ARMATURE;
  run.t->obedit = &arm;
  trans_data_create(nullptr, run.t);
  // An armature ends with proportional editing switched off, although it was requested above.
  EXPECT_FALSE(run.t->flag & TF_PROP_EDIT);
}

} // namespace
