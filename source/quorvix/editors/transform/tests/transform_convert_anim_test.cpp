/* Elements from the animation editors, through whole runs in hand-built editors: which keys,
 * handles and strip ends become elements by mode, pivot and the mouse's side of the current
 * frame; the graph editor's write-back with snapping, NLA mapping and integer values; keys
 * dragged past their neighbours; NLA strip ends. */

#include "transform_test_anim.h"

#include <cfloat>

namespace
{

using AnimConvert = AnimEditorRun;

/* ---- Dopesheet ---- */

TEST_F(AnimConvert, DopesheetTakesSelectedKeyPointsWithTheirHandles)
{
  // The keys come with handles one frame to either side, so the key at 15 has its right handle at
  // 16.
  FCurve *fcu = add_curve({5, 10, 15});
  fcu->bezt[0].f2 = TEST_BEZT_SELECT;
  fcu->bezt[1].f1 = TEST_BEZT_SELECT; /* a handle alone moves nothing in the dopesheet */
  fcu->bezt[2].f2 = TEST_BEZT_SELECT;
  ASSERT_EQ(begin(TFM_TIME_TRANSLATE), 1);
  ASSERT_EQ(t->count, 2);
  // The element points straight at the key's frame number in the curve, so a drag writes the curve
  // without a copy in between.
  EXPECT_EQ(t->elements[0].value, &fcu->bezt[0].vec[1][0]);
  EXPECT_EQ(t->elements[1].value, &fcu->bezt[2].vec[1][0]);
  EXPECT_EQ(t->elements[0].flag & (TDF_MOVEHANDLE1 | TDF_MOVEHANDLE2),
            TDF_MOVEHANDLE1 | TDF_MOVEHANDLE2);
  // Starting the transform also selects both handles of a selected key, though only f2 was set
  // above.
  EXPECT_EQ(fcu->bezt[0].f1 & fcu->bezt[0].f3 & TEST_BEZT_SELECT, TEST_BEZT_SELECT);
  EXPECT_EQ(fcu->bezt[1].f3, 0);
  // A drag starts at pixel 100 unless told otherwise, and ten pixels make a frame, so pixel 150 is
  // five frames later.
  move(150);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 10.0f);
  // The handle started at 16 and moved by the same five frames as its key.
  EXPECT_FLOAT_EQ(fcu->bezt[2].vec[2][0], 21.0f);
}

TEST_F(AnimConvert, NothingSelectedIsNothingToTransform)
{
  add_curve({5, 10});
  // A start that finds no element returns 0; the check is repeated for each editor because each
  // collects its elements in its own way.
  EXPECT_EQ(begin(TFM_TIME_TRANSLATE), 0);
  use_space(TRANS_SPACE_GRAPH);
  EXPECT_EQ(begin(TFM_TRANSLATION), 0);
  use_space(SPACE_NLA);
  EXPECT_EQ(begin(TFM_TRANSLATION), 0);
}

TEST_F(AnimConvert, DopesheetExtendTakesTheMouseSideOfTheFrame)
{
  struct Case {
    const char *name;
    // Where the drag starts; compared with the current frame, 10, it decides the side.
    int mouse_px;
    char side;
    float expect[3]; /* keys 5, 10, 15 after a drag of 5 frames */
  };
  const Case cases[] = {
      {"right of the frame: at or after it", 150, 'R', {5.0f, 15.0f, 20.0f}},
      {"left of the frame: at or before it", 50, 'L', {10.0f, 15.0f, 15.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FCurve *fcu = add_curve({5, 10, 15});
    for (int i = 0; i < 3; i++) {
      fcu->bezt[i].f2 = TEST_BEZT_SELECT;
    }
    // The mouse position has to be given at the start, because the side is settled there and not
    // during the drag.
    ASSERT_EQ(begin(TFM_TIME_EXTEND, c.mouse_px), 1);
    EXPECT_EQ(t->side_of_frame, c.side);
    // The key at 10 lies on the current frame itself and is taken in both cases, together with one
    // of its neighbours.
    EXPECT_EQ(t->count, 2);
    // Extending only limits which keys are taken; from here on the run is an ordinary time
    // translation.
    EXPECT_EQ(t->mode, TFM_TIME_TRANSLATE);
    move(c.mouse_px + 50);
    EXPECT_EQ(finish(), 4);
    // Dragging the left side takes 5 to 10 and 10 to 15, where the untouched key already stands.
    // Both keys at 15 are still there after confirming, which is why three entries can be read.
    for (int i = 0; i < 3; i++) {
      EXPECT_FLOAT_EQ(fcu->bezt[i].vec[1][0], c.expect[i]) << i;
    }
    // The fixture outlives the loop, so the curve is freed and the list emptied before the next
    // case adds its own.
    QKE_fcurve_destroy(fcu);
    curves.clear();
  }
}

TEST_F(AnimConvert, OtherModesTakeBothSides)
{
  FCurve *fcu = add_curve({5, 15});
  fcu->bezt[0].f2 = fcu->bezt[1].f2 = TEST_BEZT_SELECT;
  // The mouse is right of the current frame, yet the key at 5 is taken as well: the side matters
  // to extending and not to this mode.
  ASSERT_EQ(begin(TFM_TIME_TRANSLATE, 150), 1);
  EXPECT_EQ(t->side_of_frame, 'B');
  EXPECT_EQ(t->count, 2);
}

TEST_F(AnimConvert, SlideRangeOfOneKeyIsItsFrame)
{
  FCurve *fcu = add_curve({5, 12});
  fcu->bezt[1].f2 = TEST_BEZT_SELECT;
  ASSERT_EQ(begin(TFM_TIME_SLIDE), 1);
  // Sliding keeps the first and last selected frame as two floats at the start of mode_data. The
  // unselected key at 5 must not widen the range.
  const float *range = static_cast<const float *>(t->mode_data);
  ASSERT_NE(range, nullptr);
  EXPECT_FLOAT_EQ(range[0], 12.0f);
  EXPECT_FLOAT_EQ(range[1], 12.0f);
}

TEST_F(AnimConvert, GreasePencilDopesheetKeepsItsBlocks)
{
  // The kind of data has to be set before the start, which lays out mode_data according to it.
  datatype = TRANS_ANIMCONT_GPENCIL;
  FCurve *fcu = add_curve({5, 12});
  fcu->bezt[0].f2 = fcu->bezt[1].f2 = TEST_BEZT_SELECT;
  ASSERT_EQ(begin(TFM_TIME_SLIDE), 1);
  const float *range = static_cast<const float *>(t->mode_data);
  ASSERT_NE(range, nullptr);
  EXPECT_FLOAT_EQ(range[0], 5.0f) << "the range leads the grease-pencil blocks";
  EXPECT_FLOAT_EQ(range[1], 12.0f);
}

/* ---- Graph editor ---- */

struct GraphRun : AnimEditorRun {
  void SetUp() override
  {
    // The base set-up goes first, since it prepares the editor that is then switched to the graph
    // space.
    AnimEditorRun::SetUp();
    use_space(TRANS_SPACE_GRAPH);
  }
};

TEST_F(GraphRun, ElementsByModeAndPivot)
{
  struct Case {
    const char *name;
    int mode;
    int around;
    bool h1, key, h2;
    // Zero stands for a start that is refused, in which case no element is looked at.
    int count;
    int first_flags; /* of the first element, among MOVEHANDLE and NOTIMESNAP */
  };
  // The bits that let a key's element carry its handles along; an element for a single handle has
  // TDF_NOTIMESNAP instead.
  const int moves = TDF_MOVEHANDLE1 | TDF_MOVEHANDLE2;
  const Case cases[] = {
      {"a moved key takes its handles", TFM_TRANSLATION, V3D_AROUND_MEDIAN, true, true, true, 1,
       moves},
      {"moved handles of an unselected key", TFM_TRANSLATION, V3D_AROUND_MEDIAN, true, false,
       true, 2, TDF_NOTIMESNAP},
      {"rotation turns each point", TFM_ROTATION, V3D_AROUND_MEDIAN, true, true, true, 3,
       TDF_NOTIMESNAP},
      {"a scaled key alone", TFM_RESIZE, V3D_AROUND_MEDIAN, false, true, false, 1, 0},
      {"individual origins turn the handles", TFM_ROTATION, TRANS_AROUND_INDIVIDUAL, true, true,
       true, 2, TDF_NOTIMESNAP},
      {"individual origins move no key", TFM_TRANSLATION, TRANS_AROUND_INDIVIDUAL, true, true,
       true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FCurve *fcu = add_curve({10});
    BezTriple *b = &fcu->bezt[0];
    b->f1 = c.h1 ? TEST_BEZT_SELECT : 0;
    b->f2 = c.key ? TEST_BEZT_SELECT : 0;
    b->f3 = c.h2 ? TEST_BEZT_SELECT : 0;
    // The pivot belongs to the editor and is read at the start, so it is set anew for each case
    // before begin.
    sipo.around = c.around;
    const int ok = begin(c.mode);
    ASSERT_EQ(ok, c.count > 0 ? 1 : 0);
    if (ok) {
      ASSERT_EQ(t->count, c.count);
      // Masking leaves the other flag bits out of the comparison, so the table needs to name just
      // these three.
      EXPECT_EQ(t->elements[0].flag & (moves | TDF_NOTIMESNAP), c.first_flags);
      for (int i = 0; i < t->count; i++) {
        // Each 2D record needs a target, the place in the curve that its result is written to.
        EXPECT_NE(t->elements_2d[i].target, nullptr) << i;
        // The element works on the 2D record's own location and not on the curve, which leaves
        // room for snapping and time mapping on the way back.
        EXPECT_EQ(t->elements[i].loc, t->elements_2d[i].loc) << i;
      }
      // Passing true cancels, which is reported as 2, while a confirmed run reports 4. A refused
      // start has no run to end.
      EXPECT_EQ(finish(true), 2);
    }
    QKE_fcurve_destroy(fcu);
    curves.clear();
  }
}

TEST_F(GraphRun, RotationAlignsAutomaticHandlesOfWholeKeysUntilCancelled)
{
  struct Case {
    const char *name;
    int mode;
    bool h2;
    // The type of both handles once the run has begun: 1 is automatic, 3 aligned. They change
    // together or not at all, so one number serves for both.
    int expect;
  };
  const Case cases[] = {
      {"rotation with both handles", TFM_ROTATION, true, 3},
      {"rotation with one handle", TFM_ROTATION, false, 1},
      {"translation", TFM_TRANSLATION, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FCurve *fcu = add_curve({10});
    BezTriple *b = &fcu->bezt[0];
    b->h1 = b->h2 = 1;
    b->f1 = b->f2 = TEST_BEZT_SELECT;
    // The key and its left handle are selected in every case, so this handle alone decides whether
    // the key counts as whole.
    b->f3 = c.h2 ? TEST_BEZT_SELECT : 0;
    ASSERT_EQ(begin(c.mode), 1);
    EXPECT_EQ(b->h1, c.expect);
    EXPECT_EQ(b->h2, c.expect);
    // The run is cancelled without a move, so whatever changed the handle types did so at the
    // start and must be undone here.
    EXPECT_EQ(finish(true), 2);
    EXPECT_EQ(b->h1, 1) << "cancel restores the automatic handles";
    EXPECT_EQ(b->h2, 1);
    QKE_fcurve_destroy(fcu);
    curves.clear();
  }
}

TEST_F(GraphRun, FlushSnapsTimesAndKeepsIntegerValues)
{
  struct Case {
    const char *name;
    short autosnap;
    bool seconds;
    bool int_values;
    float expect_x, expect_y; /* the key at (10, 100) dragged by (2.6, 1.5) */
  };
  // The drag leaves the key at 12.6 before snapping. Whole seconds give 25 because 12.6 is just
  // over half of 25, and the marker at 12 is nearer than the one at 30. With integer values 101.5
  // becomes 101, so the fraction is dropped and not rounded up.
  const Case cases[] = {
      {"no snapping", TRANS_AUTOSNAP_NONE, false, false, 12.6f, 101.5f},
      {"whole frames", TRANS_AUTOSNAP_FRAME, false, false, 13.0f, 101.5f},
      {"whole seconds", TRANS_AUTOSNAP_FRAME, true, false, 25.0f, 101.5f},
      {"integer values", TRANS_AUTOSNAP_NONE, false, true, 12.6f, 101.0f},
      {"nearest marker", TRANS_AUTOSNAP_MARKER, false, false, 12.0f, 101.5f},
  };
  add_markers({12, 30});
  region.v2d.cur.ymax = 50.0f; /* half a unit per pixel upwards */
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FCurve *fcu = add_curve({10});
    fcu->flag = c.int_values ? FCURVE_INT_VALUES : 0;
    fcu->bezt[0].f1 = fcu->bezt[0].f2 = fcu->bezt[0].f3 = TEST_BEZT_SELECT;
    sipo.autosnap = c.autosnap;
    sipo.flag = c.seconds ? TEST_SIPO_DRAWTIME : 0;
    ASSERT_EQ(begin(TFM_TRANSLATION), 1);
    // 26 pixels across are 2.6 frames, and 3 pixels up at half a unit each are 1.5 in value.
    move(126, 53);
    const BezTriple *b = &fcu->bezt[0];
    EXPECT_NEAR(b->vec[1][0], c.expect_x, 1e-4f);
    EXPECT_NEAR(b->vec[1][1], c.expect_y, 1e-4f);
    // Snapping shifts the handles by as much as the key: with whole seconds the key lands on 25
    // and its left handle on 24.
    EXPECT_NEAR(b->vec[0][0], c.expect_x - 1.0f, 1e-4f) << "handles keep their place by the key";
    // Holds for the integer case too: the key's value is cut to 101 while the handle keeps its
    // fraction.
    EXPECT_NEAR(b->vec[2][1], 101.5f, 1e-4f);
    EXPECT_EQ(finish(), 4);
    QKE_fcurve_destroy(fcu);
    curves.clear();
  }
}

TEST_F(GraphRun, TweakedKeysAreShownAndWrittenInTheirOwnTime)
{
  // The action is shown from scene frame 100 on at twice its length, so action frame 5 appears at
  // 100 + 5 * 2 = 110.
  tweak(100.0f, 2.0f);
  FCurve *fcu = add_curve({5});
  fcu->bezt[0].f2 = TEST_BEZT_SELECT;
  ASSERT_EQ(begin(TFM_TRANSLATION), 1);
  EXPECT_FLOAT_EQ(t->elements[0].loc[0], 110.0f) << "scene time";
  // Ten scene frames further is 120, and (120 - 100) / 2 gives 10 in the action.
  move(200);
  EXPECT_NEAR(fcu->bezt[0].vec[1][0], 10.0f, 1e-4f) << "scene frame 120 in action time";
  EXPECT_EQ(finish(), 4);
}

TEST_F(GraphRun, KeyDraggedPastItsNeighbourStaysTheElementsKey)
{
  FCurve *fcu = add_curve({1, 5, 9});
  fcu->bezt[0].f1 = fcu->bezt[0].f2 = fcu->bezt[0].f3 = TEST_BEZT_SELECT;
  ASSERT_EQ(begin(TFM_TRANSLATION), 1);
  ASSERT_EQ(t->count, 1);
  move(170); /* seven frames: from 1 to 8 */
  // Reordering must not merge or drop keys while the drag is still going on.
  ASSERT_EQ(fcu->totvert, 3);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 5.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 8.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], 10.0f) << "the moved key kept its value";
  // Sorting moved the key from index 0 to index 1, so the record's target has to follow it. With
  // the old target the next move would write into the key at frame 5.
  EXPECT_EQ(t->elements_2d[0].target, fcu->bezt[1].vec[1]);
  // Moves count from where the drag began and not from the last position: eight frames from 1 give
  // 9, exactly on the unselected key.
  move(180);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 9.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[0][0], 8.0f) << "handles came along unswapped";
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[2][0], 10.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 5.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[2].vec[1][0], 9.0f);
  EXPECT_EQ(finish(), 4);
}

TEST_F(GraphRun, KeysMirroredPastEachOtherKeepTheirPointsWithCrossedHandlesSwapped)
{
  FCurve *fcu = add_curve({1, 5, 9});
  for (int i = 0; i < 2; i++) {
    BezTriple *b = &fcu->bezt[i];
    b->f1 = b->f2 = b->f3 = TEST_BEZT_SELECT;
    b->h1 = b->h2 = 0; /* free handles stay where they are put */
  }
  sipo.around = V3D_AROUND_MEDIAN;
  /* The selection's centre is frame 3, value 30: pixel (30, 30). */
  ASSERT_EQ(begin(TFM_RESIZE, 60, 30), 1);
  // Both keys and their four handles are scaled as points of their own, so the handles can cross.
  ASSERT_EQ(t->count, 6);
  // Pressing X limits the scaling to time; otherwise the values 10 and 50 would be mirrored about
  // 30 as well.
  const wmEvent x_key = event(X, WM_EVENT_PRESS, 60, 30);
  trans_event_handle(t, &x_key);
  // The mouse goes from 30 pixels right of the centre to 30 pixels left of it, hence -1. Frame 1
  // becomes 5 and frame 5 becomes 1.
  move(0, 30); /* through the centre: a scale of -1 along X */
  ASSERT_NEAR(t->values[0], -1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 1.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][1], 50.0f) << "the key from frame 5";
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 5.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], 10.0f) << "the key from frame 1";
  for (int i = 0; i < 3; i++) {
    EXPECT_LT(fcu->bezt[i].vec[0][0], fcu->bezt[i].vec[2][0]) << "handles uncrossed " << i;
  }
  // Keys were sorted and handles swapped, so a target may now lie in another key or on the other
  // side of it. Each must still hold the location of its own record.
  for (int i = 0; i < t->count; i++) {
    EXPECT_FLOAT_EQ(t->elements_2d[i].target[0], t->elements_2d[i].loc[0]) << i;
    EXPECT_FLOAT_EQ(t->elements_2d[i].target[1], t->elements_2d[i].loc[1]) << i;
  }
  EXPECT_EQ(finish(), 4);
  // The key from frame 1 had handles at 0 and 2, which mirror to 6 and 4; the swap puts the
  // earlier one back on the left.
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[0][0], 4.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[2][0], 6.0f);
}

/* ---- NLA editor ---- */

struct NlaRun : AnimEditorRun {
  // The tests place strips by index in this list; the record order checked below follows the
  // tracks.
  std::vector<NlaTrack *> tracks;
  void SetUp() override
  {
    AnimEditorRun::SetUp();
    use_space(SPACE_NLA);
    for (int i = 0; i < 3; i++) {
      // Each new track is given the one before it, and null for the first, so they line up in the
      // order of the vector.
      tracks.push_back(QKE_nlatrack_create(&owner, tracks.empty() ? nullptr : tracks.back()));
    }
  }
};

TEST_F(NlaRun, BothEndsOfAStripMoveAsOneRecord)
{
  add_strip(tracks[0], 0.0f, 8.0f, false);
  NlaStrip *moved = add_strip(tracks[0], 20.0f, 40.0f, true);
  ASSERT_EQ(begin(TFM_TRANSLATION), 1);
  // Two elements, one for each end, share the single record of the selected strip; the unselected
  // strip adds none.
  ASSERT_EQ(t->count, 2);
  const auto *records = static_cast<const TransDataNla *>(t->mode_data);
  // 2 means that both ends move, 1 that a single end does.
  EXPECT_EQ(records[0].handle, 2);
  EXPECT_EQ(records[0].track_index, 1) << "its place in the track";
  EXPECT_FLOAT_EQ(records[0].start[1], 26.0f);
  // The elements work on the record, and the strip itself receives the result from there.
  EXPECT_EQ(t->elements[0].loc, records[0].start);
  EXPECT_EQ(t->elements[1].loc, records[0].end);
  move(150);
  EXPECT_EQ(finish(), 4);
  EXPECT_FLOAT_EQ(moved->start, 25.0f);
  EXPECT_FLOAT_EQ(moved->end, 45.0f);
}

TEST_F(NlaRun, ExtendMovesTheEndsOnTheMouseSide)
{
  // The current frame is 10: this strip ends before it, the next one spans it and the third starts
  // after it.
  NlaStrip *left = add_strip(tracks[0], 0.0f, 5.0f, true);
  NlaStrip *across = add_strip(tracks[1], 5.0f, 20.0f, true);
  NlaStrip *right = add_strip(tracks[2], 12.0f, 30.0f, true);
  ASSERT_EQ(begin(TFM_TIME_EXTEND, 150), 1);
  EXPECT_EQ(t->side_of_frame, 'R');
  // One end of the spanning strip and both ends of the right one.
  ASSERT_EQ(t->count, 3);
  const auto *records = static_cast<const TransDataNla *>(t->mode_data);
  EXPECT_EQ(records[0].handle, 1) << "only the end of the strip across the frame";
  // Records are counted by strip and not by element, so the second one already belongs to the
  // right strip.
  EXPECT_EQ(records[1].handle, 2);
  // The drag began at pixel 150, so this is five frames.
  move(200);
  EXPECT_EQ(finish(), 4);
  EXPECT_FLOAT_EQ(left->start, 0.0f);
  EXPECT_FLOAT_EQ(left->end, 5.0f);
  EXPECT_FLOAT_EQ(across->start, 5.0f);
  EXPECT_FLOAT_EQ(across->end, 25.0f);
  EXPECT_FLOAT_EQ(right->start, 17.0f);
  EXPECT_FLOAT_EQ(right->end, 35.0f);
}

TEST_F(NlaRun, TimeModesMoveTheFrames)
{
  NlaStrip *moved = add_strip(tracks[0], 20.0f, 40.0f, true);
  add_strip(tracks[1], 0.0f, 10.0f, false);
  ASSERT_EQ(begin(TFM_TIME_TRANSLATE), 1);
  ASSERT_EQ(t->count, 2);
  const auto *records = static_cast<const TransDataNla *>(t->mode_data);
  // Time modes change a single number, so the element points at the frame part of the record's
  // start and has no location.
  EXPECT_EQ(t->elements[0].value, &records[0].start[0]);
  EXPECT_EQ(t->elements[0].loc, nullptr);
  // Thirty pixels are three frames.
  move(130);
  EXPECT_EQ(finish(), 4);
  EXPECT_FLOAT_EQ(moved->start, 23.0f);
  EXPECT_FLOAT_EQ(moved->end, 43.0f);
}

} // namespace
