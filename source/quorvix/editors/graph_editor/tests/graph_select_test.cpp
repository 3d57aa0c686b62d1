/* Graph editor selection: the nearest-vertex click cycling through overlapping keys, the click
 * distance, which handles can be picked, border select by value range and select all. The view
 * maps one frame and one value unit to a pixel. */
#include "graph_fixture.h"

#include "ED_keyframes_edit.h"

#include <vector>

namespace
{

// Checks which keys end up selected after clicks, border, column and left/right picks and the
// select all toggle. Some tests call the selection functions directly with a filter context,
// others run the whole operator through exec(). The curve tests place keys at frames and values
// that double as pixel positions and clear the selection before acting, so whatever is selected
// afterwards comes from the call under test. The vertex pick is also tried alone on a hand-built
// list, which shows the cycling rule without any view or curves.
class GraphSelect : public GraphOps
{
protected:
  void click(int x, int y, short mode = KEYFRAME_SELECT_REPLACE, bool curves = false)
  {
    // The context is gathered anew for each click, so every click works from the current state of
    // the animation and not from one taken before the previous click.
    AnimFilterContext ac = context();
    const int mval[2] = {x, y};
    graph_mouse_select(&ac, mval, mode, curves);
  }
  static bool key_selected(const FCurve *fcu, int i)
  {
    // Only the key itself counts here; the selection of its handles, in f1 and f3, is ignored.
    return fcu->bezt[i].f2 & BEZT_SELECT;
  }
};

TEST_F(GraphSelect, ClicksOnOverlappingKeysCycleThroughThem)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{20, 30}}, FCURVE_VISIBLE);
  FCurve *b = curve(act, nullptr, "location", 1, {{20, 30}}, FCURVE_VISIBLE);
  select_all(a, false);
  select_all(b, false);
  click(20, 30);
  EXPECT_TRUE(key_selected(a, 0));
  EXPECT_FALSE(key_selected(b, 0));
  EXPECT_TRUE(a->flag & FCURVE_ACTIVE) << "the clicked curve becomes active";
  // One pixel off on both axes still reaches both keys, so the click goes on to the next key
  // instead of starting over. Replace mode also takes the selection off the first curve.
  click(21, 31);
  EXPECT_FALSE(key_selected(a, 0));
  EXPECT_TRUE(key_selected(b, 0)) << "the second click takes the other key";
  EXPECT_FALSE(a->flag & FCURVE_SELECTED);
  EXPECT_TRUE(b->flag & (FCURVE_SELECTED | FCURVE_ACTIVE));
  click(20, 30);
  EXPECT_TRUE(key_selected(a, 0)) << "and round again";
}

TEST_F(GraphSelect, ClicksFartherThanTenPixelsChangeNothing)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{20, 30}, {60, 30}}, FCURVE_VISIBLE);
  select_all(fcu, false);
  fcu->bezt[1].f2 = BEZT_SELECT;
  click(20, 41); /* 11 pixels above the first key */
  EXPECT_FALSE(key_selected(fcu, 0));
  EXPECT_TRUE(key_selected(fcu, 1)) << "even a replacing click keeps the selection";
  // The distance is the straight line, sqrt(49 + 49) = 9.9. Adding up the two axes would give 14
  // and miss the key.
  click(27, 37); /* 9.9 pixels away: within reach */
  EXPECT_TRUE(key_selected(fcu, 0));
  EXPECT_FALSE(key_selected(fcu, 1));
}

TEST_F(GraphSelect, HandlesOfLinearOrConstantKeysAreNeverPicked)
{
  for (int ipo : {BEZT_IPO_LIN, BEZT_IPO_CONST, BEZT_IPO_BEZ}) {
    FCurve *fcu = curve(act, nullptr, "location", 0, {{20, 20}, {80, 80}}, FCURVE_VISIBLE);
    select_all(fcu, false);
    // Both keys get the same interpolation, so the segment between them is of one kind seen from
    // either end.
    fcu->bezt[0].ipo = fcu->bezt[1].ipo = short(ipo);
    /* handles set well away from the keys */
    fcu->bezt[0].vec[2][0] = 40, fcu->bezt[0].vec[2][1] = 60;
    // The left handle of the second key; vec[0] is the left handle, vec[1] the key and vec[2] the
    // right handle.
    fcu->bezt[1].vec[0][0] = 60, fcu->bezt[1].vec[0][1] = 40;
    AnimFilterContext ac = context();
    ListBase found = {};
    // The nearest key is about 45 pixels from this point and the other handle about 28, so
    // anything found here can only be the right handle itself.
    const int right_handle[2] = {40, 60};
    graph_nearest_verts_find(&ac, right_handle, &found);
    const int n = QVI_list_count(&found);
    auto *nvi = static_cast<NearestGraphVert *>(found.first);
    if (ipo == BEZT_IPO_BEZ) {
      ASSERT_EQ(n, 1);
      EXPECT_EQ(nvi->hpoint, 1);
      EXPECT_EQ(nvi->bezt, fcu->bezt);
    } else {
      EXPECT_EQ(n, 0) << ipo;
    }
    // The search fills a list the caller owns. It is emptied before the second search, or the next
    // count would include the first result.
    QVI_list_free_links(&found);
    const int left_handle[2] = {60, 40};
    graph_nearest_verts_find(&ac, left_handle, &found);
    EXPECT_EQ(QVI_list_count(&found), ipo == BEZT_IPO_BEZ ? 1 : 0) << ipo;
    QVI_list_free_links(&found);
    // The curve is taken out after each pass, so the next interpolation is searched with just its
    // own curve present.
    ANIM_fcurve_remove_from_animdata(nullptr, ob->adt, fcu);
  }
}

TEST_F(GraphSelect, PickingTakesTheVertexAfterTheFirstSelectedOne)
{
  struct Case {
    std::vector<short> sel;
    int chosen;
  };
  // With nothing selected the first entry is taken; otherwise the one after the first selected,
  // wrapping at the end. {0, 1, 0} gives index 2, {0, 0, 1} wraps to 0, and {1, 1, 0} gives 1
  // because counting starts at the first selected entry, not the last.
  const Case cases[] = {{{0}, 0}, {{0, 0, 0}, 0}, {{1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{0, 0, 1}, 0},
                        {{1, 1, 0}, 1}};
  for (const Case &c : cases) {
    ListBase list = {};
    std::vector<NearestGraphVert *> made;
    for (short s : c.sel) {
      auto *nvi = MEM_calloc_struct<NearestGraphVert>("Nearest Graph Vert Info - Bezt");
      nvi->sel = s;
      QVI_list_push_back(&list, nvi);
      made.push_back(nvi);
    }
    NearestGraphVert *picked = graph_nearest_vert_pick(&list);
    // The pick unlinks its result, frees the other entries and leaves the result to the caller.
    // The remaining pointers in made are dangling from here on, so only addresses are compared.
    EXPECT_EQ(picked, made[size_t(c.chosen)]);
    EXPECT_EQ(list.first, nullptr) << "the rest is freed";
    MEM_free_block(picked);
  }
  ListBase empty = {};
  // An empty list gives null, which callers have to expect when no vertex is in reach.
  EXPECT_EQ(graph_nearest_vert_pick(&empty), nullptr);
}

TEST_F(GraphSelect, TallAxisRangeBorderSelectsByValueAtAnyFrame)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{5, 50}, {95, 52}, {50, 10}}, FCURVE_VISIBLE);
  select_all(fcu, false);
  AnimFilterContext ac = context();
  // Frames 40 to 45 and values 40 to 60. In value range mode the frames are ignored: 50 and 52 are
  // inside although their keys lie at frames 5 and 95, and 10 is outside.
  const rcti tall = {40, 45, 40, 60};
  graph_keys_border_select(&ac, &tall, KEYTEST_VALUE_RANGE, KEYFRAME_SELECT_ADD, false);
  EXPECT_TRUE(key_selected(fcu, 0)) << "value 50 at frame 5";
  EXPECT_FALSE(key_selected(fcu, 1)) << "sorted: frame 50, value 10";
  EXPECT_TRUE(key_selected(fcu, 2)) << "value 52 at frame 95";
  EXPECT_TRUE(fcu->flag & FCURVE_SELECTED);

  wmOperator *o = op("GRAPH_OT_select_border");
  RNA_int_set(o->ptr, "xmin", 40);
  RNA_int_set(o->ptr, "xmax", 60);
  RNA_int_set(o->ptr, "ymin", 0);
  RNA_int_set(o->ptr, "ymax", 5);
  RNA_int_set(o->ptr, "gesture_mode", 3);
  // With this set the operator chooses the axis from the rectangle's shape. At 20 wide and 5 tall
  // it tests frames, so the key at frame 50 is taken although its value 10 lies above ymax.
  RNA_boolean_set(o->ptr, "axis_range", true);
  select_all(fcu, false);
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_TRUE(key_selected(fcu, 1)) << "a wide rectangle selects the frame range 40..60";
  EXPECT_FALSE(key_selected(fcu, 0));
}

TEST_F(GraphSelect, SelectAllWithSomethingSelectedClearsKeysAndActiveCurves)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{5, 50}, {30, 2}},
                    FCURVE_VISIBLE | FCURVE_ACTIVE | FCURVE_SELECTED);
  FCurve *b = curve(act, nullptr, "location", 1, {{5, 50}}, FCURVE_VISIBLE);
  select_all(a, false);
  select_all(b, false);
  // One selected key on one curve is enough to make the toggle clear everything; the second run
  // finds nothing selected and selects all keys.
  a->bezt[1].f2 = BEZT_SELECT;
  ASSERT_EQ(exec(op("GRAPH_OT_select_all_toggle")), OPERATOR_FINISHED);
  EXPECT_FALSE(key_selected(a, 1));
  EXPECT_FALSE(a->flag & (FCURVE_ACTIVE | FCURVE_SELECTED));
  ASSERT_EQ(exec(op("GRAPH_OT_select_all_toggle")), OPERATOR_FINISHED);
  EXPECT_TRUE(key_selected(a, 0) && key_selected(a, 1) && key_selected(b, 0));
}

TEST_F(GraphSelect, ColumnAndLeftRightPicksByFrame)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{10, 50}, {30, 2}}, FCURVE_VISIBLE);
  FCurve *b = curve(act, nullptr, "location", 1, {{10, 80}, {40, 2}}, FCURVE_VISIBLE);
  select_all(a, false);
  select_all(b, false);
  AnimFilterContext ac = context();
  // The click lands on the first curve's key at frame 10. Only that frame is carried over, so the
  // other curve's key is found although its value is 30 units away.
  const int mval[2] = {10, 50};
  graph_keys_column_select_at(&ac, mval, KEYFRAME_SELECT_REPLACE);
  EXPECT_TRUE(key_selected(a, 0));
  EXPECT_TRUE(key_selected(b, 0)) << "the same frame on the other curve";
  EXPECT_FALSE(key_selected(a, 1));

  scene->r.cfra = 30;
  // Replace mode drops the column picked above; the limit is 29.9, so the keys at 30 and 40 are in
  // and those at 10 are out.
  graph_keys_leftright_select(&ac, 2, KEYFRAME_SELECT_REPLACE);
  EXPECT_FALSE(key_selected(a, 0));
  EXPECT_TRUE(key_selected(a, 1)) << "from the current frame less a tenth";
  EXPECT_TRUE(key_selected(b, 1));
}

TEST_F(GraphSelect, ColumnsOfSelectedKeysOrOfTheCurrentFrameReachEveryCurve)
{
  FCurve *a = curve(act, nullptr, "location", 0, {{10, 50}, {20, 2}, {30, 2}}, FCURVE_VISIBLE);
  FCurve *b = curve(act, nullptr, "location", 1, {{10, 80}, {20, 2}, {25, 2}, {30, 1}},
                    FCURVE_VISIBLE);
  struct Row {
    const char *name;
    int mode;
    std::vector<int> selected_in_a;
    std::vector<bool> a_after, b_after;
  } rows[] = {
      {"selected keys", 0, {0, 2}, {true, false, true}, {true, false, false, true}},
      {"no selected key", 0, {}, {false, false, false}, {false, false, false, false}},
      {"current frame", 1, {}, {false, true, false}, {false, true, false, false}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    select_all(a, false);
    select_all(b, false);
    // In the first row frames 10 and 30 are gathered from one curve and matched on the other,
    // which skips its keys at 20 and 25.
    for (int i : row.selected_in_a) {
      a->bezt[i].f2 = BEZT_SELECT;
    }
    // The current frame is 20 in every row, so the rows of mode 0 also show that it plays no part
    // there.
    scene->r.cfra = 20;
    wmOperator *o = op("GRAPH_OT_select_column");
    RNA_enum_set(o->ptr, "mode", row.mode);
    ASSERT_EQ(exec(o), OPERATOR_FINISHED);
    for (int i = 0; i < a->totvert; i++) {
      EXPECT_EQ(key_selected(a, i), row.a_after[i]) << "a " << i;
    }
    for (int i = 0; i < b->totvert; i++) {
      EXPECT_EQ(key_selected(b, i), row.b_after[i]) << "b " << i;
    }
  }
}

} // namespace
