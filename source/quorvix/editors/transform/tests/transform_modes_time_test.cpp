/* The bone, time and strip modes: whole runs in a hand-built dopesheet for the time modes (auto
 * snap, seconds, the snap-invert key, NLA tweak mapping, slide ranges, scaling about the current
 * frame) and element-level runs for the bone, bake-time and sequencer modes. */

#include "transform_test_anim.h"
#include "transform_test_run.h"

#include <cmath>

namespace
{

struct TimeRun : AnimEditorRun {
  /* One F-curve with keys at frames, every key point selected. */
  FCurve *selected_keys(std::initializer_list<float> frames)
  {
    FCurve *fcu = add_curve(frames);
    for (int i = 0; i < fcu->totvert; i++) {
      fcu->bezt[i].f2 = TEST_BEZT_SELECT;
    }
    return fcu;
  }
};

/* ---- Time translate ---- */

struct TranslateCase {
  const char *name;
  short autosnap;
  bool seconds;
  bool snap_invert; /* ctrl held */
  int drag_px;      /* 0.1 frames per pixel */
  float expect;     /* the key that started at frame 10 */
};

TEST_F(TimeRun, TranslateRoundsByTheEditorsAutoSnap)
{
  const TranslateCase cases[] = {
      {"step in seconds moves whole seconds", TRANS_AUTOSNAP_STEP, true, false, 300, 35.0f},
      {"step in seconds under half a second", TRANS_AUTOSNAP_STEP, true, false, 120, 10.0f},
      {"step in frames", TRANS_AUTOSNAP_STEP, false, false, 26, 13.0f},
      {"none moves freely", TRANS_AUTOSNAP_NONE, false, false, 26, 12.6f},
      {"ctrl with none snaps to frames", TRANS_AUTOSNAP_NONE, false, true, 26, 13.0f},
      {"frame snaps", TRANS_AUTOSNAP_FRAME, false, false, 26, 13.0f},
      {"ctrl with frame does not snap", TRANS_AUTOSNAP_FRAME, false, true, 26, 12.6f},
      {"marker snaps to the nearest marker", TRANS_AUTOSNAP_MARKER, false, false, 26, 12.0f},
  };
  add_markers({12, 30});
  for (const TranslateCase &c : cases) {
    SCOPED_TRACE(c.name);
    FCurve *fcu = selected_keys({10});
    saction.autosnap = c.autosnap;
    saction.flag = c.seconds ? TEST_SACTION_DRAWTIME : 0;
    ASSERT_EQ(begin(TFM_TIME_TRANSLATE), 1);
    if (c.snap_invert) {
      t->modifiers |= TM_SNAP_INVERT;
    }
    move(100 + c.drag_px);
    EXPECT_NEAR(fcu->bezt[0].vec[1][0], c.expect, 1e-4f);
    EXPECT_NEAR(fcu->bezt[0].vec[0][0], c.expect - 1.0f, 1e-4f) << "handles follow the key";
    EXPECT_NEAR(fcu->bezt[0].vec[2][0], c.expect + 1.0f, 1e-4f);
    EXPECT_EQ(finish(), 4);
    EXPECT_NEAR(fcu->bezt[0].vec[1][0], c.expect, 1e-4f);
    QKE_fcurve_destroy(fcu);
    curves.clear();
  }
}

TEST_F(TimeRun, TranslateHeaderShowsTheDelta)
{
  selected_keys({10});
  ASSERT_EQ(begin(TFM_TIME_TRANSLATE), 1);
  move(126);
  EXPECT_EQ(header_text(), "DeltaX: 2.6000");
  saction.autosnap = TRANS_AUTOSNAP_FRAME;
  move(127);
  EXPECT_EQ(header_text(), "DeltaX: 2.00 (2.7000)");
}

TEST_F(TimeRun, CancelPutsKeysAndHandlesBack)
{
  FCurve *fcu = selected_keys({10, 20});
  ASSERT_EQ(begin(TFM_TIME_TRANSLATE), 1);
  move(150);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 25.0f);
  EXPECT_EQ(finish(true), 2);
  for (int i = 0; i < 2; i++) {
    const float frame = 10.0f * float(i + 1);
    EXPECT_FLOAT_EQ(fcu->bezt[i].vec[0][0], frame - 1.0f);
    EXPECT_FLOAT_EQ(fcu->bezt[i].vec[1][0], frame);
    EXPECT_FLOAT_EQ(fcu->bezt[i].vec[2][0], frame + 1.0f);
  }
}

TEST_F(TimeRun, TweakedKeyMovesInSceneTime)
{
  /* The action plays at twice its length from frame 100: action frame 5 shows at 110. */
  tweak(100.0f, 2.0f);
  FCurve *fcu = selected_keys({5});
  ASSERT_EQ(begin(TFM_TIME_TRANSLATE), 1);
  move(200); /* ten scene frames */
  EXPECT_NEAR(fcu->bezt[0].vec[1][0], 10.0f, 1e-4f) << "scene frame 120 in action time";
  EXPECT_NEAR(fcu->bezt[0].vec[0][0], 9.0f, 1e-4f);
  EXPECT_EQ(finish(), 4);
}

TEST_F(TimeRun, TweakedKeySnapsToMarkersInSceneTime)
{
  tweak(100.0f, 2.0f);
  add_markers({121});
  saction.autosnap = TRANS_AUTOSNAP_MARKER;
  FCurve *fcu = selected_keys({5});
  ASSERT_EQ(begin(TFM_TIME_TRANSLATE), 1);
  move(200); /* to scene frame 120, the marker at 121 nearest */
  EXPECT_NEAR(fcu->bezt[0].vec[1][0], 10.5f, 1e-4f);
  EXPECT_EQ(finish(), 4);
}

/* ---- Time slide ---- */

struct SlideCase {
  const char *name;
  int start_px, end_px;
  float expect[3]; /* the keys that started at 10, 20, 30 */
};

TEST_F(TimeRun, SlideMovesKeysBetweenTheRangeEnds)
{
  const SlideCase cases[] = {
      {"from the middle a quarter along", 200, 250, {10.0f, 25.0f, 30.0f}},
      {"from a quarter in, back to the start", 150, 100, {10.0f, 16.666667f, 30.0f}},
      {"from outside the range", 50, 250, {10.0f, 20.0f, 30.0f}},
      {"from the range's end", 100, 250, {10.0f, 20.0f, 30.0f}},
  };
  for (const SlideCase &c : cases) {
    SCOPED_TRACE(c.name);
    FCurve *fcu = selected_keys({10, 20, 30});
    ASSERT_EQ(begin(TFM_TIME_SLIDE, c.start_px), 1);
    const float *range = static_cast<const float *>(t->mode_data);
    ASSERT_NE(range, nullptr);
    EXPECT_FLOAT_EQ(range[0], 10.0f);
    EXPECT_FLOAT_EQ(range[1], 30.0f);
    EXPECT_TRUE(saction.flag & 0x1) << "the dopesheet knows a slide runs";
    move(c.end_px);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(fcu->bezt[i].vec[1][0], c.expect[i], 1e-4f) << i;
    }
    EXPECT_EQ(finish(), 4);
    EXPECT_FALSE(saction.flag & 0x1);
    QKE_fcurve_destroy(fcu);
    curves.clear();
  }
}

TEST_F(TimeRun, SlideHeaderShowsTheFraction)
{
  selected_keys({10, 20, 30});
  ASSERT_EQ(begin(TFM_TIME_SLIDE, 200), 1);
  move(250);
  EXPECT_EQ(header_text(), "TimeSlide: 0.5000");
  EXPECT_FLOAT_EQ(saction.timeslide, 25.0f);
  move(900);
  EXPECT_EQ(header_text(), "TimeSlide: 1.0000") << "clamped to the range";
}

TEST_F(TimeRun, SlideOverAZeroRangeSlidesNothing)
{
  /* One key: the range's ends are one frame. */
  FCurve *fcu = selected_keys({20});
  ASSERT_EQ(begin(TFM_TIME_SLIDE, 200), 1);
  move(250);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 20.0f);
  EXPECT_TRUE(std::isfinite(t->values[0]));
  EXPECT_TRUE(std::isfinite(saction.timeslide));
  EXPECT_EQ(header_text(), "TimeSlide: 0.0000");
  EXPECT_EQ(finish(), 4);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 20.0f);
}

/* ---- Time scale ---- */

struct ScaleCase {
  const char *name;
  short autosnap;
  int end_px; /* the run starts 50 pixels right of the current frame */
  float expect[2];
};

TEST_F(TimeRun, ScaleStretchesAboutTheCurrentFrame)
{
  const ScaleCase cases[] = {
      {"factor 2 doubles distances", TRANS_AUTOSNAP_NONE, 200, {14.0f, 30.0f}},
      {"factor 1.6", TRANS_AUTOSNAP_NONE, 180, {13.2f, 26.0f}},
      {"step rounds the factor", TRANS_AUTOSNAP_STEP, 180, {14.0f, 30.0f}},
  };
  for (const ScaleCase &c : cases) {
    SCOPED_TRACE(c.name);
    FCurve *fcu = selected_keys({12, 20});
    saction.autosnap = c.autosnap;
    ASSERT_EQ(begin(TFM_TIME_SCALE, 150), 1);
    EXPECT_FLOAT_EQ(t->center[0], 10.0f);
    EXPECT_EQ(t->mouse.center[0], 100) << "the spring is centred on the current frame";
    move(c.end_px);
    EXPECT_NEAR(fcu->bezt[0].vec[1][0], c.expect[0], 1e-3f);
    EXPECT_NEAR(fcu->bezt[1].vec[1][0], c.expect[1], 1e-3f);
    EXPECT_EQ(finish(), 4);
    QKE_fcurve_destroy(fcu);
    curves.clear();
  }
}

/* ---- Bone, bake-time and strip modes on elements ---- */

struct ValueRun : TestRun {
  std::vector<float> values;
  explicit ValueRun(std::initializer_list<float> init) : TestRun(int(init.size()))
  {
    values.assign(init);
    for (int i = 0; i < t->count; i++) {
      t->elements[i].value = &values[size_t(i)];
      t->elements[i].value_init = values[size_t(i)];
    }
  }
};

TEST(TransformBoneModes, EnvelopeScalesDistancesAndSetsZeroOnes)
{
  ValueRun run({0.0f, 2.0f});
  trans_envelope_init(run.t);
  EXPECT_TRUE(run.t->flag & TF_NO_CONSTRAINT);
  run.t->values[0] = 1.5f;
  const short mval[2] = {0, 0};
  trans_envelope_apply(run.t, mval);
  EXPECT_FLOAT_EQ(run.values[0], 1.5f) << "a zero distance takes the ratio itself";
  EXPECT_FLOAT_EQ(run.values[1], 3.0f);
}

TEST(TransformBoneModes, RollTurnsAgainstTheAngle)
{
  ValueRun run({0.5f});
  trans_bone_roll_init(run.t);
  run.t->values[0] = 0.2f;
  const short mval[2] = {0, 0};
  trans_bone_roll_apply(run.t, mval);
  EXPECT_FLOAT_EQ(run.values[0], 0.3f);
}

TEST(TransformBoneModes, TypedRollIsInDegrees)
{
  ValueRun run({0.5f});
  trans_bone_roll_init(run.t);
  for (int key : {THREE, ZERO}) {
    wmEvent e = {};
    e.kind = short(key);
    e.state = WM_EVENT_PRESS;
    numeric_input_event(&run.t->numeric, &e);
  }
  run.t->values[0] = 0.2f; /* the mouse's angle gives way to what was typed */
  const short mval[2] = {0, 0};
  trans_bone_roll_apply(run.t, mval);
  EXPECT_NEAR(run.values[0], 0.5f - 0.5235988f, 1e-5f);
  EXPECT_NEAR(run.t->values[0], 0.5235988f, 1e-5f);
}

TEST(TransformBoneModes, BoneSizeKeepsTheLengthAxis)
{
  TestRun run(1);
  float *size = run.t->elements[0].loc;
  const float init[3] = {1.0f, 2.0f, 3.0f};
  for (int i = 0; i < 3; i++) {
    size[i] = run.t->elements[0].loc_init[i] = init[i];
  }
  trans_bonesize_init(run.t);
  EXPECT_EQ(run.t->numeric.index_max, 2);
  run.t->values[0] = 2.0f;
  const short mval[2] = {0, 0};
  trans_bonesize_apply(run.t, mval);
  EXPECT_FLOAT_EQ(size[0], 2.0f);
  EXPECT_FLOAT_EQ(size[1], 2.0f) << "Y is the bone's own length";
  EXPECT_FLOAT_EQ(size[2], 6.0f);
}

TEST(TransformBoneModes, BakeTimeFollowsTheMouseWithinItsBounds)
{
  struct Case {
    const char *name;
    float factor;
    bool bounded;
    float expect;
  };
  const Case cases[] = {
      {"free", 1.0f, false, 15.0f},
      {"weighted", 0.5f, false, 12.5f},
      {"held under the upper bound", 1.0f, true, 14.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ValueRun run({10.0f});
    TransExtension ext = {};
    float lower = 12.0f, upper = 14.0f;
    if (c.bounded) {
      ext.size = &lower;
      ext.quat = &upper;
      run.t->elements[0].extension = &ext;
    }
    run.t->elements[0].factor = c.factor;
    run.t->center_px[0] = 100;
    trans_bake_time_init(run.t);
    const short mval[2] = {50, 0}; /* 50 pixels left of the centre: 5 frames */
    trans_bake_time_apply(run.t, mval);
    EXPECT_FLOAT_EQ(run.values[0], c.expect);
    run.t->elements[0].extension = nullptr;
  }
}

TEST(TransformStripModes, SequenceSlideMovesWholeFramesAndChannels)
{
  TestRun run(2, TRANS_SPACE_SEQUENCER);
  run.t->elements[1].flag |= TDF_NOACTION;
  trans_seqslide_init(run.t);
  EXPECT_FLOAT_EQ(run.t->increments[1], 1.0f) << "no scene: one frame per second";
  run.t->values[0] = 2.4f;
  run.t->values[1] = 1.6f;
  const short mval[2] = {0, 0};
  trans_seqslide_apply(run.t, mval);
  EXPECT_FLOAT_EQ(run.t->elements[0].loc[0], 2.0f);
  EXPECT_FLOAT_EQ(run.t->elements[0].loc[1], 2.0f);
  EXPECT_FLOAT_EQ(run.t->elements[1].loc[0], 0.0f) << "elements past the radius stay";
}

} // namespace
