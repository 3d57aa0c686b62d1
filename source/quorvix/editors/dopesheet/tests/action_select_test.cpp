/* Key selection in a dopesheet area: all and invert, borders by box and by axis range, columns,
 * more and less, clicks on a row's keys and on one side of the current frame. */
#include "action_intern.h"
#include "dopesheet_fixture.h"

#include "ED_keyframes_edit.h"
#include "WM_event_types.h"
#include "WM_types.h"

#include "windowmanager_types.h"

#include <vector>

// Adds to the operator fixture what selection tests need: reading the keys' flags, finding a
// channel's row and turning it into a pixel, and sending a click. Tests chain them as row_of,
// row_pixel_y, then invoke, so that a click lands on the wanted curve.
class DopesheetSelect : public DopesheetOps
{
protected:
  /* Which keys of fcu are selected, as 0 and 1. */
  static std::vector<int> selected(const FCurve *fcu)
  {
    std::vector<int> out;
    for (int i = 0; i < fcu->totvert; i++) {
      // Only f2, the key's own flag, is looked at. The handle flags f1 and f3 do not show in the
      // result.
      out.push_back(fcu->bezt[i].f2 & BEZT_SELECT ? 1 : 0);
    }
    return out;
  }
  /* The row index of channel as drawn. */
  int row_of(void *channel)
  {
    // The check is an EXPECT because ASSERT macros need a function that returns void.
    AnimFilterContext ac;
    EXPECT_TRUE(ANIM_filter_context_get(C, &ac));
    int index = 0;
    // Rows are counted in the order of this filtered list. The filter has to give the same rows as
    // the drawing, or clicks would land on another channel.
    for (bAnimListElem *ale : filter(&ac, ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS, ac.data,
                                     ac.datatype)) {
      if (ale->data == channel) {
        return index;
      }
      index++;
    }
    // A channel that is not listed gives -1, which is no valid row for row_pixel_y.
    return -1;
  }
  /* Region pixel y of a row's centre (one pixel per unit, the view's top at 100). */
  static int row_pixel_y(int row)
  {
    // Rows go down from the top, so a higher row index gives a smaller y. Each row lies
    // ACHANNEL_STEP pixels below the one before.
    return 100 + int(ACHANNEL_FIRST - ACHANNEL_STEP * float(row));
  }
  int invoke(const char *idname, int x, int y, std::initializer_list<std::pair<const char *, int>> props = {})
  {
    // The operator is called directly, with no event queue or keymap involved. If it cannot be
    // made the result is 0, which matches no expected status.
    wmOperator *o = op(idname);
    if (!o) {
      return 0;
    }
    for (auto [name, value] : props) {
      // Only integer properties fit here. Tests that set booleans or enums make the operator
      // themselves.
      RNA_int_set(o->ptr, name, value);
    }
    wmEvent event = {};
    event.region_x = x;
    event.region_y = y;
    return o->type->on_invoke(C, o, &event);
  }
};

TEST_F(DopesheetSelect, SelectAllTogglesAndInvertInverts)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {2, 0}, {3, 0}});
  select_all(fcu, false);
  // One selected key among three is enough for the toggle to clear them all. It selects only when
  // nothing is selected.
  fcu->bezt[1].f2 = BEZT_SELECT;
  run("ACTION_OT_select_all_toggle");
  EXPECT_EQ(selected(fcu), (std::vector<int>{0, 0, 0})) << "one selected: all go";
  run("ACTION_OT_select_all_toggle");
  EXPECT_EQ(selected(fcu), (std::vector<int>{1, 1, 1}));
  // From {1, 1, 1} the first key is cleared, so the inverse {1, 0, 0} can be told from both
  // results of a toggle.
  fcu->bezt[0].f1 = fcu->bezt[0].f2 = fcu->bezt[0].f3 = 0;
  wmOperator *o = op("ACTION_OT_select_all_toggle");
  RNA_boolean_set(o->ptr, "invert", true);
  exec(o);
  EXPECT_EQ(selected(fcu), (std::vector<int>{1, 0, 0}));
}

TEST_F(DopesheetSelect, WideAxisRangeBorderSelectsTheFramesOnEveryRow)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{5, 0}, {30, 0}});
  FCurve *b = curve(act, nullptr, "location", 1, {{5, 0}, {30, 0}});
  select_all(a, false);
  select_all(b, false);
  const int y = row_pixel_y(row_of(a));
  // This makes sure that b has a row, so its zeros below mean that the border missed it and not
  // that it was never listed.
  ASSERT_GE(row_of(b), 0);
  // Each call makes a new operator, so no property is left over from the call before. Gesture mode
  // 3 selects.
  auto border = [&](bool axis_range, int gesture_mode, int x0, int x1, int y0, int y1) {
    wmOperator *o = op("ACTION_OT_select_border");
    RNA_int_set(o->ptr, "gesture_mode", gesture_mode);
    RNA_int_set(o->ptr, "xmin", x0);
    RNA_int_set(o->ptr, "xmax", x1);
    RNA_int_set(o->ptr, "ymin", y0);
    RNA_int_set(o->ptr, "ymax", y1);
    RNA_boolean_set(o->ptr, "axis_range", axis_range);
    return exec(o);
  };
  // The box covers frames 2 to 10, so the key at 5 is in and the one at 30 out. It is 8 wide and 6
  // high, which counts as wide once axis_range is on.
  ASSERT_EQ(border(false, 3, 2, 10, y - 3, y + 3), OPERATOR_FINISHED);
  EXPECT_EQ(selected(a), (std::vector<int>{1, 0}));
  EXPECT_EQ(selected(b), (std::vector<int>{0, 0})) << "a box reaches its own rows";
  select_all(a, false);
  border(true, 3, 2, 10, y - 3, y + 3);
  EXPECT_EQ(selected(a), (std::vector<int>{1, 0}));
  EXPECT_EQ(selected(b), (std::vector<int>{1, 0})) << "a wide axis range: every row";
  border(true, 4, 2, 10, y - 3, y + 3);
  EXPECT_EQ(selected(b), (std::vector<int>{0, 0})) << "gesture mode 4 deselects";
  /* taller than wide: whole rows, every frame */
  border(true, 3, 2, 4, y - 8, y + 8);
  EXPECT_EQ(selected(a), (std::vector<int>{1, 1}));
  EXPECT_EQ(selected(b), (std::vector<int>{0, 0}));
}

TEST_F(DopesheetSelect, ColumnsMoreAndLess)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{1, 0}, {2, 0}, {3, 0}, {7, 0}});
  FCurve *b = curve(act, nullptr, "location", 1, {{2, 0}, {7, 0}});
  select_all(a, false);
  select_all(b, false);
  scene->r.cfra = 7;
  wmOperator *o = op("ACTION_OT_select_column");
  // Mode 1 takes the column at the current frame: frame 7 is a's fourth key and b's second.
  RNA_enum_set(o->ptr, "mode", 1);
  exec(o);
  EXPECT_EQ(selected(a), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(selected(b), (std::vector<int>{0, 1}));
  select_all(b, false);
  // Only a's key at frame 2 stays selected, and mode 0 uses that frame as the column. In b it is
  // the first key.
  a->bezt[3].f2 = 0;
  a->bezt[1].f2 = BEZT_SELECT;
  o = op("ACTION_OT_select_column");
  RNA_enum_set(o->ptr, "mode", 0);
  exec(o);
  EXPECT_EQ(selected(b), (std::vector<int>{1, 0})) << "the selected key's frame, every curve";

  // Sets a to {1, 1, 1, 0} for the next step. A key stays only if both neighbours are selected:
  // the first has none before it and the third has an unselected one after it, so just the second
  // remains.
  select_all(a, true);
  select_all(b, false);
  a->bezt[3].f2 = 0;
  a->bezt[3].f1 = a->bezt[3].f3 = 0;
  run("ACTION_OT_select_less");
  EXPECT_EQ(selected(a), (std::vector<int>{0, 1, 0, 0})) << "three in a row keep the middle";
  run("ACTION_OT_select_less");
  EXPECT_EQ(selected(a), (std::vector<int>{0, 0, 0, 0})) << "a single key goes";
  a->bezt[1].f2 = BEZT_SELECT;
  // Growing goes by one key on either side, judged by the selection before the run. Otherwise the
  // third key, once selected, would pull in the fourth.
  run("ACTION_OT_select_more");
  EXPECT_EQ(selected(a), (std::vector<int>{1, 1, 1, 0}));
}

TEST_F(DopesheetSelect, ClickSelectsTheRowsKeyAloneOrItsColumn)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{1, 0}, {10, 0}});
  FCurve *b = curve(act, nullptr, "location", 1, {{1, 0}, {10, 0}});
  // Everything starts selected, so a plain click has to clear the other keys, including those on
  // b's row.
  select_all(a, true);
  select_all(b, true);
  const int y = row_pixel_y(row_of(a));
  // Pixel 12 is 2 from the key at frame 10 and 11 from the one at 1. The pass-through bit lets
  // other handlers see the same click.
  EXPECT_EQ(invoke("ACTION_OT_clickselect", 12, y), OPERATOR_FINISHED | OPERATOR_PASS_THROUGH);
  EXPECT_EQ(selected(a), (std::vector<int>{0, 1})) << "the key within 7 pixels";
  EXPECT_EQ(selected(b), (std::vector<int>{0, 0}));
  EXPECT_TRUE(a->flag & FCURVE_SELECTED);
  EXPECT_TRUE(a->flag & FCURVE_ACTIVE);
  EXPECT_EQ(b->flag & FCURVE_SELECTED, 0);

  // Extend keeps a's key at 10 while the click at 2 adds the column of frame 1, so b gains only
  // its first key.
  wmOperator *o = op("ACTION_OT_clickselect");
  RNA_boolean_set(o->ptr, "column", true);
  RNA_boolean_set(o->ptr, "extend", true);
  wmEvent event = {};
  event.region_x = 2;
  event.region_y = y;
  o->type->on_invoke(C, o, &event);
  EXPECT_EQ(selected(a), (std::vector<int>{1, 1}));
  EXPECT_EQ(selected(b), (std::vector<int>{1, 0})) << "the column on every curve";

  invoke("ACTION_OT_clickselect", 50, y);
  EXPECT_EQ(selected(a), (std::vector<int>{0, 0})) << "a click beside every key clears";
  // The capture has to start before the click, as the message goes to standard output. Pixel 2 is
  // near the bottom of the view, on row 5, where no channel is.
  testing::internal::CaptureStdout();
  invoke("ACTION_OT_clickselect", 10, 2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "Error: animation channel (index = 5) not found in mouse_action_keys()"),
            std::string::npos);
}

TEST_F(DopesheetSelect, CheckRightOfTheFrameTakesKeysFromItMinusATenth)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{5, 0}, {9.95f, 0}, {10, 0}, {12, 0}});
  select_all(fcu, false);
  TimeMarker *before = MEM_calloc_struct<TimeMarker>("TimeMarker");
  TimeMarker *at = MEM_calloc_struct<TimeMarker>("TimeMarker");
  // The markers start in the wrong state for a click on the right: the one at 9 selected, the one
  // at 10 not. Both have to change.
  before->frame = 9;
  before->flag = 1;
  at->frame = 10;
  QVI_list_push_back(&scene->markers, before);
  QVI_list_push_back(&scene->markers, at);
  saction.flag |= SACTION_MARKERS_MOVE;
  scene->r.cfra = 10;
  wmOperator *o = op("ACTION_OT_clickselect");
  // With -1 the side comes from the mouse: x = 50 is right of frame 10. The choice is written back
  // into the property, where it is read below.
  RNA_enum_set(o->ptr, "left_right", -1);
  wmEvent event = {};
  event.region_x = 50;
  event.region_y = 50;
  o->type->on_invoke(C, o, &event);
  EXPECT_EQ(RNA_enum_get(o->ptr, "left_right"), 2) << "right";
  // The limit is 10 - 0.1 = 9.9, so the key at 9.95 is taken and the one at 5 is not.
  EXPECT_EQ(selected(fcu), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(before->flag & 1, 0) << "marker sync: left of the frame deselected";
  EXPECT_EQ(at->flag & 1, 1);

  // A new operator is needed because the first one now holds the side it settled on.
  o = op("ACTION_OT_clickselect");
  RNA_enum_set(o->ptr, "left_right", -1);
  event.region_x = 3;
  o->type->on_invoke(C, o, &event);
  // The limit is 10 + 0.1 = 10.1, so the keys at 9.95 and 10 are taken from either side. The
  // marker at 10 is not: it goes with the right side only.
  EXPECT_EQ(selected(fcu), (std::vector<int>{1, 1, 1, 0})) << "left: up to the frame + 0.1";
  EXPECT_EQ(before->flag & 1, 1);
  EXPECT_EQ(at->flag & 1, 0);
}
